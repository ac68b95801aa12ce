/*
 * Works on the current shop's RAP_FISK table, which is opened through the RapFisk guard; the guard
 * closes the table and reselects the earlier work area when it goes out of scope. POKAZ_RAPORTY
 * asks for a period, builds rows with wiersze_raportow and lists them, showing repeated reports in
 * red. INFO_O_KASACH lists the registers' fiscal memory lines from catalogue::linie_kas.
 * JAK_CENOWKI stores the price-label printer choice as the presence or absence of the file
 * WYDR_WIN.QL.
 */
#include "statistics/fiscal_reports.h"

#include "catalogue/fiscal_memory.h"
#include "console/colour.h"
#include "console/console.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/choosers.h"
#include "statistics/period.h"
#include "statistics/report_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <fstream>

namespace torva::statistics {

using namespace text::literals;

namespace {

constexpr std::size_t kNajwiecejRaportow = 4000;

// A missing field gives an empty string rather than an exception, so tables without KASA, NR_RAP
// or REKORD can still be listed.
std::string pole_rf(const xbase::Table& t, const char* n) {
    const int f = t.field_index(n);
    return f < 0 ? std::string() : t.text(f);
}

// RAP_FISK of the current shop opened shared under its name, closed when
// this goes.
struct RapFisk {
    // Members initialise in declaration order, so the earlier work area is captured before the
    // constructor opens RAP_FISK.
    int bylo = core::obszary().selected();
    xbase::Table* t = nullptr;
    RapFisk() {
        t = otworz_raport(core::rs().SCIEZKA + "RAP_FISK", {.alias = "RAP_FISK", .indeks = true});
        // When the table opens with no active order, order 1 is set so that the seek in
        // wiersze_raportow runs on an index.
        if (t && t->order() == 0) t->set_order(1);
    }
    ~RapFisk() {
        if (int n = core::obszary().area_of("RAP_FISK")) core::obszary().close_logged(n);
        core::obszary().select(bylo);
    }
};

}  // namespace

std::vector<std::string> wiersze_raportow(const std::string& od, const std::string& do_) {
    std::vector<std::string> out;
    xbase::Table* t = core::obszary().table("RAP_FISK");
    if (!t) return out;
    const int fd = t->field_or_throw("DATA");
    const std::string k("│"_mz);
    std::string data_bylo, kasa_byla;
    // The soft seek starts at the first key not below od. The loop stops once the raw DATA text
    // passes do_, which compares raw text, so do_ must be in the same form as the stored field. It
    // also stops at 4000 rows.
    for (t->seek(od, true); !t->eof() && std::string(t->raw(fd)) <= do_ && out.size() < kNajwiecejRaportow; t->skip()) {
        if (t->deleted()) continue;
        const std::string data = t->text(fd), kasa = core::ALLTRIM(pole_rf(*t, "KASA"));
        const auto d = core::STOD(data);
        // The date is printed only on the first row of a run of equal dates; the following rows
        // get 10 blanks.
        const std::string pokaz = data == data_bylo ? std::string(10, ' ') : core::pad_right(d ? core::data_tekst(*d) : data, 10);
        const int fp = t->field_index("PARAGONY"), fw = t->field_index("WARTOSC");
        const core::Decimal par = fp < 0 ? core::Decimal() : core::Decimal::from_field(*t, fp);
        const core::Decimal wart = fw < 0 ? core::Decimal() : core::Decimal::from_field(*t, fw);
        // Only the previous row is compared. For example, rows for one date with registers 1, 1
        // mark the second row with '*', but registers 1, 2, 1 mark none.
        const bool drugi = data == data_bylo && kasa == kasa_byla;
        // A zero value is written out as 0.00, padded to the picture's width.
        const std::string wartosc = wart.is_zero() ? std::string("       0.00") : devices::obraz_z(wart, "9999 999.99");
        out.push_back(pokaz + k + " " + core::pad_left(kasa, 2) + " " + k + " " + core::pad_right(pole_rf(*t, "NR_RAP"), 4) + " " + k +
                      " " + core::pad_right(pole_rf(*t, "REKORD"), 4) + " " + k + par.str(5, 0) + " " + k + wartosc +
                      (drugi ? "*" : " "));
        data_bylo = data;
        kasa_byla = kasa;
    }
    return out;
}

void POKAZ_RAPORTY() {
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    core::TYT(0, std::string(" ZESTAWIENIE RAPORTÓW FISKALNYCH "_mz));
    ZasadyOkresu z;
    z.podpowiedz_od = std::string("Wpisz datę początkową, F10 - Rezygnacja i powrót"_mz);
    z.podpowiedz_do = std::string("Wpisz datę końcową"_mz);
    std::string od, do_;
    // If the period question is left, nothing is opened or shown.
    if (!okres(z, od, do_)) return;
    RapFisk rf;
    if (!rf.t) return;
    const std::vector<std::string> wiersze = wiersze_raportow(od, do_);
    if (wiersze.empty()) {
        core::KOMUNIK({"BRAK DANYCH Z ZADANEGO OKRESU"});
        return;
    }
    auto& ekran = console::console().screen();
    ekran.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.header_rule = 2;
    core::RAMKA(4, 10, 17, 69, ro);
    const auto dp = [](const std::string& s) { return core::data_tekst(*core::STOD(s)); };
    core::SROD(2, std::string(" ZESTAWIENIE RAPORTÓW FISKALNYCH "_mz) + dp(od) + " - " + dp(do_) + " ");
    ekran.put(5, 11, std::string("   DATA    KASA N.RAP. N.REK. IL.PAR.  SPRZEDAŻ"_mz), console::parse_colour("B/W*"));
    core::PODPO(std::string("F10 - Koniec zestawienia i powrót"_mz));
    // O_FISKALNE: the rows, a repeated report in red.
    UkladListy u;
    u.gora = 7;
    u.lewa = 11;
    u.wierszy = 10;
    u.szerokosc = 58;
    // Rows ending in the '*' marker get the red colour R/W*, and all other rows get the list's
    // default colour.
    u.kolor_wiersza = [&](std::size_t i) { return !wiersze[i].empty() && wiersze[i].back() == '*' ? "R/W*" : ""; };
    ListaAkcentowana lista(u, wiersze);
    lista.przegladaj();
}

void INFO_O_KASACH() {
    if (core::rs().D_FISKALNA) return;
    RapFisk rf;
    if (!rf.t) return;
    // An empty table and a table that yields no register lines get different messages.
    if (rf.t->record_count() == 0) {
        core::KOMUNIK({"BRAK DANYCH O RAPORTACH FISKALNYCH"});
        return;
    }
    const std::vector<std::string> linie = catalogue::linie_kas(*rf.t);
    if (linie.empty()) {
        core::KOMUNIK({"BRAK DANYCH"});
        return;
    }
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& ekran = console::console().screen();
    core::TYT(0, std::string(" ZAJĘTOŚĆ PAMIĘCI FISKALNEJ KAS "_mz));
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.header_rule = 2;
    core::RAMKA(4, 10, 17, 70, ro);
    ekran.put(5, 11, std::string("KASA │ NR RAPORTU │ NR REKORDU │  MAX NUMER │  POZOSTAŁO"_mz), console::parse_colour("B/W*"));
    core::PODPO(std::string("F10 - Koniec zestawienia i powrót"_mz));
    UkladListy u;
    u.gora = 7;
    u.lewa = 11;
    u.wierszy = 10;
    u.szerokosc = 59;
    ListaAkcentowana lista(u, linie);
    lista.przegladaj();
}

void JAK_CENOWKI() {
    // The item highlighted by default follows the current setting: item 2 when WYDR_WIN.QL exists.
    // Choice 1 deletes the file and ignores any error, choice 2 writes "TAK", and any other result
    // leaves things unchanged.
    const bool windows = sys::file_exists("WYDR_WIN.QL");
    const int w = WYBOR_MENU(std::string("  DRUKOWANIE CENÓWEK"_mz), {" DRUKARKA DOS-owa     ", " DRUKARKA WINDOWS-owa "}, 22, windows ? 2 : 1);
    if (w == 1) {
        std::error_code ec;
        sys::remove_file("WYDR_WIN.QL", ec);
    } else if (w == 2) {
        core::zapisz_plik("WYDR_WIN.QL", "TAK");
    }
}

}  // namespace torva::statistics
