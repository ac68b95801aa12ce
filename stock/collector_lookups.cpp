/*
 * Fetches the collector's sheets through an outside transfer program and uses them in two ways: as
 * price labels for the goods they name, and as a stock check that compares counted quantities with
 * book stock. DANE_Z_KOLEKTORA is the shared first step. It checks KOLEKTOR.CFG and the needed
 * programs, shows the instructions, runs the transfer, and then requires a fresh KOLEKTOR.RUX.
 * CENOWKI_Z_KOLEKTORA turns the lines into a temporary table of card records and prices and hands
 * it to label printing. STAN_Z_KOLEKTORA sums the counts per card and shows a list with a value
 * total, which F5 prints.
 */
#include "stock/collector_lookups.h"

#include "catalogue/price_labels.h"
#include "console/console.h"
#include "stock/collector_link.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "stock/analysis_kit.h"
#include "stock/collector_files.h"
#include "stock/table_place.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/programs.h"
#include "xbase/table.h"

#include <fstream>
#include <iterator>
#include <map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;

namespace {

std::string S(std::string_view v) { return std::string(v); }

constexpr const char* kPlikKolektora = "KOLEKTOR.RUX";
// Caps the number of distinct cards in the stock check; lines for a card already listed still add
// their counts after the cap is reached.
constexpr std::size_t kNajwiecejWierszy = 4000;

// A file that cannot be opened reads as an empty string.
std::string czytaj(const std::filesystem::path& p) {
    std::ifstream f(sys::resolve_path(p), std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::string program_do_zadania(const std::string& nazwa) {
    // The setting's name, as the operator would look for it.
    const auto ukosnik = nazwa.find_last_of('/');
    // Keeps only what follows the last '/', e.g. "a/b/PROG" gives "PROG"; a name without '/' is
    // returned whole.
    return ukosnik == std::string::npos ? nazwa : nazwa.substr(ukosnik + 1);
}

// Waits for Enter under the instructions: false on Esc or F10.
bool instrukcje(bool pt630) {
    std::vector<std::string> l = {S("W CELU ODEBRANIA DANYCH ZAREJESTROWANYCH W KOLEKTORZE:"_mz), "",
                                  S("Włącz terminal i wejdź do MENU GŁÓWNEGO."_mz)};
    if (pt630) {
        l.push_back(S("Połącz kolektor z komputerem."_mz));
    } else {
        l.push_back(S("Wejdź do punktu TRANSMISJA na kolektorze i wybierz funkcję"_mz));
        l.push_back(S("\"PELDAR/DOKUMENT\" lub \"Wysłanie Dokumentu\""_mz));
    }
    l.push_back("");
    l.push_back(S("ENTER - dalej,  ESC - rezygnacja"_mz));
    devices::OknoUrzadzen okno(l);
    while (true) {
        // Keys other than Enter, Esc and F10 are ignored and the wait goes on.
        const int k = core::INKEY_TRAP(0);
        if (k == key::Enter) return true;
        if (k == key::Esc || k == key::F10) return false;
    }
}

// The lines of the fetched file.
std::vector<std::string> linie_pobrane() {
    // A file that cannot be read gives no lines, so callers find no cards and report no data.
    return czytaj_kolektor(sys::resolve_path(kPlikKolektora)).value_or(std::vector<std::string>{});
}

using core::pole;

using core::liczba;

// The card of a collector line's goods code (columns 15-19), made current.
bool karta(xbase::Table& ma, const std::string& linia) {
    // A blank code never seeks, so such lines count as not found.
    const std::string kod = ALLTRIM(kolumny(linia, 15, 19));
    return !kod.empty() && ma.seek(core::klucz_numeru(kod), false, true);
}

// One row of the stock check.
struct StanKarty {
    std::string kod, nazwa;
    Decimal ksiegowy, policzony, cena;
};

// A quantity right-aligned in 10 without the trailing zeros of its fraction.
std::string ilosc(Decimal d) {
    // The quantity is formatted with 3 decimals and trimmed, then its trailing fraction zeros are
    // dropped: 12.500 becomes "12.5" and 3.000 becomes "3", both then right-aligned in 10.
    std::string t = ALLTRIM(d.str(10, 3));
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return core::pad_left(t, 10);
}

const std::string kKreska = S("│"_mz);

std::string wiersz(const StanKarty& k) {
    // The difference is counted minus book. Its value at the card price fills the last column, 11
    // wide with 2 decimals.
    const Decimal roznica = k.policzony - k.ksiegowy;
    return core::pad_right(k.kod, 5) + kKreska + core::pad_right(k.nazwa, 24).substr(0, 24) + kKreska +
           ilosc(k.ksiegowy) + kKreska + ilosc(k.policzony) + kKreska + ilosc(roznica) + kKreska +
           (roznica * k.cena).str(11, 2);
}

std::string tytul_stanu() { return S(" KONTROLA STANÓW W DNIU "_mz) + data_pokaz(sys::today()) + " "; }

// The list's keys: F5 prints the list and it goes on (true); anything else
// leaves it.
bool POKAZ_STAN(int klawisz, const std::vector<std::string>& wiersze, const Decimal& razem) {
    // Any key other than F5 ends the list loop in STAN_Z_KOLEKTORA.
    if (klawisz != key::F5) return false;
    core::TabelaDoDruku d;
    d.tytul = ALLTRIM(tytul_stanu());
    d.naglowek = {{"F"}, {core::rs().VEDUV}};
    d.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {"STAN KS."}, {"STAN FAKT."}, {S("RÓŻ. IL."_mz)}, {S("RÓŻ. WART."_mz)}};
    d.wiersze = wiersze;
    d.sumy = {{"RAZEM:", "", "", "", "", razem.str(11, 2)}};
    core::DRUKUJ_TAB(d);
    return true;
}

}  // namespace

bool DANE_Z_KOLEKTORA() {
    const std::string cfg = czytaj("KOLEKTOR.CFG");
    // Only the file's existence decides here; a missing file would already have read as empty
    // content above.
    if (!sys::file_exists(sys::resolve_path("KOLEKTOR.CFG"))) {
        core::KOMUNIK({"BRAK KONFIGURACJI KOLEKTORA", "", "USTAW KOLEKTOR W PUNKCIE",
                       S("SPOSÓB PRZEPROWADZENIA INWENTARYZACJI"_mz)});
        return false;
    }
    const std::string port = ALLTRIM(cfg);
    // Only a single digit 1 to 9 passes after trimming: " 3 " is accepted, "10" and "0" are
    // refused.
    if (port.size() != 1 || port[0] < '1' || port[0] > '9') {
        core::KOMUNIK({S("ZŁA KONFIGURACJA KOLEKTORA"_mz)});
        return false;
    }
    const bool pt630 = sys::file_exists(sys::resolve_path("PT630.QL"));
    const sys::OutsideProgram kolektor = pt630 ? sys::OutsideProgram::PeldarU : sys::OutsideProgram::Peldar;
    // The collector's own program and the Rux program must both be present before the operator is
    // asked anything.
    for (sys::OutsideProgram p : {kolektor, sys::OutsideProgram::Rux}) {
        if (!sys::outside_program_present(p)) {
            core::KOMUNIK({"BRAK PROGRAMU DO INWENTARYZACJI", "\"" + program_do_zadania(sys::outside_program(p)) + "\""});
            return false;
        }
    }
    if (!instrukcje(pt630)) return false;
    {
        devices::OknoUrzadzen okno({"TRWA TRANSMISJA DANYCH Z KOLEKTORA"});
        console::console().refresh();
        std::error_code ec;
        // The old file is removed first, so its presence after the program ends shows that this
        // transfer wrote it.
        sys::remove_file(sys::resolve_path(kPlikKolektora), ec);
        try {
            uruchom_program_kolektora({sys::outside_program(kolektor), "5", std::to_string(core::rs().POLSKA_TYP), "SYSTEM_SKLEP"});
        } catch (const sys::SysError&) {
            // Not started: no file arrives, which is said below.
        }
        console::console().sleep_ms(500);
    }
    if (!sys::file_exists(sys::resolve_path(kPlikKolektora))) {
        core::KOMUNIK({S("DANE Z KOLEKTORA NIE ZOSTAŁY PRZESŁANE"_mz)});
        return false;
    }
    return true;
}

void CENOWKI_Z_KOLEKTORA() {
    if (!DANE_Z_KOLEKTORA()) return;
    auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    const std::vector<std::string> linie = linie_pobrane();
    // The fetched file is erased once read, even when the card table failed to open.
    core::FERASE_(sys::resolve_path(kPlikKolektora));
    if (!ma) return;
    const std::string plik = r.SCIEZKA + r.TYMCZASOWY;
    int wierszy = 0;
    {
        Polozenie p(*ma);
        ma->set_order(r.KODY);
        // Each temporary row holds a card's record number and the price to print.
        auto t = xbase::Table::create(sys::resolve_path(plik + ".DBF"), {{"REKORD", 'N', 7, 0}, {"CENA_AUTO", 'N', 9, 2}});
        // A table that cannot be created is reported as the operator being logged in on another
        // station.
        if (t.status != sys::OpenStatus::Ok || !t.table) {
            core::KOMUNIK({"OPERATOR JEST ZALOGOWANY", "NA INNYM STANOWISKU !!!", S("CENÓWEK NIE MOŻNA DRUKOWAĆ."_mz)});
            return;
        }
        // The till price is used when the card table has that field, otherwise CENA_D.
        const bool kasa = ma->field_index("CENA_KASA") >= 0;
        for (const std::string& l : linie) {
            // Lines under 20 characters or with an unknown code are skipped. A code read twice
            // gives two rows, and so two labels.
            if (l.size() < 20 || !karta(*ma, l)) continue;
            t.table->append_blank();
            t.table->set_scaled(0, ma->recno());
            liczba(*ma, kasa ? "CENA_KASA" : "CENA_D").to_field(*t.table, 1);
            ++wierszy;
        }
        t.table->close();
    }
    // An empty temporary table is erased, not left for the next run.
    if (wierszy == 0) {
        core::FERASE_(sys::resolve_path(plik + ".DBF"));
        core::KOMUNIK({"BRAK DANYCH DO WYDRUKU"});
        return;
    }
    core::obszary().select(0);
    core::OpcjeOtwarcia op;
    op.alias = r.TYMCZASOWY;
    // If the temporary table does not open, its file is erased and nothing is printed.
    if (!core::OTWORZ_DBF(plik, false, 5, op)) {
        core::FERASE_(sys::resolve_path(plik + ".DBF"));
        return;
    }
    catalogue::WYDRUK_CENOWEK(true, r.KARTOTEKA);
}

void STAN_Z_KOLEKTORA() {
    if (!DANE_Z_KOLEKTORA()) return;
    auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    const std::vector<std::string> linie = linie_pobrane();
    if (!ma) return;
    std::vector<StanKarty> karty;
    std::map<std::uint32_t, std::size_t> ktora;  // card record -> row
    {
        Polozenie p(*ma);
        ma->set_order(r.KODY);
        for (const std::string& l : linie) {
            // The counted quantity comes from columns 42 to 53, so shorter lines are skipped. Text
            // that does not parse counts as zero.
            if (l.size() < 53 || !karta(*ma, l)) continue;
            const Decimal policzono = Decimal::parse(kolumny(l, 42, 53)).value_or(Decimal());
            // Repeated scans of one card are merged by its record number into a single row,
            // summing the counts.
            auto it = ktora.find(ma->recno());
            if (it != ktora.end()) {
                karty[it->second].policzony += policzono;
                continue;
            }
            if (karty.size() >= kNajwiecejWierszy) continue;
            ktora[ma->recno()] = karty.size();
            // Book stock is ILOSCK2 less DZISIAJ.
            karty.push_back({ALLTRIM(pole(*ma, "KOD")), pole(*ma, "NAZWA"), liczba(*ma, "ILOSCK2") - liczba(*ma, "DZISIAJ"),
                             policzono, liczba(*ma, "CENA_D")});
        }
    }
    if (karty.empty()) {
        core::KOMUNIK({"BRAK DANYCH"});
        return;
    }
    std::vector<std::string> wiersze;
    Decimal razem(0, 2);
    for (const StanKarty& k : karty) {
        wiersze.push_back(wiersz(k));
        // Each row's value is rounded to 2 decimals before it is added, so the total matches the
        // printed rows. For example, a difference of -2 at price 1.255 adds -2.51.
        razem += ((k.policzony - k.ksiegowy) * k.cena).rounded(2);
    }
    // The whole screen is saved here and restored after the list closes.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, tytul_stanu());
    const std::string naglowek = " KOD  " + core::pad_right("NAZWA", 25) + "  STAN KS. STAN FAKT.  " +
                                 S("RÓŻ. IL.   RÓŻ. WART."_mz);
    console::console().screen().put(22, 2, core::pad_left(S("RAZEM: "_mz) + razem.str(11, 2), 76),
                                    console::console().colour());
    int start = 1;
    while (true) {
        const WyborListy wb = lista(2, 1, 21, 78, naglowek, wiersze, "F5:Wydruk :F10:Koniec", {key::F5}, start);
        if (!POKAZ_STAN(wb.klawisz, wiersze, razem)) break;
        // After printing, the list reopens at the row that was selected, or at the first row when
        // none was.
        start = wb.pozycja > 0 ? wb.pozycja : 1;
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
