/*
 * Checks, shop by shop, whether a day's register receipts match the issues booked in the turnover,
 * and sums each shop's sales up to a chosen hour. zgodnosc_rozchodow and do_godziny are the
 * workers: they run over the shop loop, open each shop's tables, read one day through
 * linie_towaru, linie_godzin or obrot_tresci, close the areas they opened and return a record for
 * each shop handled. ZGODNE_ROZCHODY and DO_GODZINY ask for the day (and the hour), turn the
 * records into fixed-width rows and pass them to ListaAkcentowana for browsing. Rows and records
 * are built in the same order, so a list index also indexes the records.
 */
#include "statistics/receipts_issues.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"
#include "statistics/shop_records.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::statistics {

using namespace text::literals;

namespace {

namespace key = console::key;

console::Attr kolor_ri(const char* k) { return console::parse_colour(k); }

// Opens a shop table shared under its own name, quietly; with `indeks` its
// index file must be there.
xbase::Table* otworz_ri(const std::string& plik, const std::string& alias, bool indeks = false) {
    // Non-interactive, so callers take a null result to mean the table did not open.
    return otworz_raport(plik, {.alias = alias, .indeks = indeks, .interaktywnie = false});
}

core::Decimal kwota_ri(const xbase::Table& t, int f) { return core::Decimal::from_field(t, f); }


// The name is cut to 19 characters, followed by either the reason over 43 characters or the four
// amounts, in the order of the frame's heads: receipts for goods and packaging, then issues for
// goods and packaging.
std::string wiersz_zgodnosci(const ZgodnoscSklepu& z) {
    if (!z.powod.empty()) return " " + core::pad_right(z.nazwa, 19).substr(0, 19) + kK + core::pad_right(z.powod, 43).substr(0, 43);
    return " " + core::pad_right(z.nazwa, 19).substr(0, 19) + kK + devices::obraz_z(z.towary_paragony, "999 999.99") +
           kK + devices::obraz_z(z.opakowania_paragony, "999 999.99") + kK +
           devices::obraz_z(z.towary_rozchody, "999 999.99") + kK + devices::obraz_z(z.opakowania_rozchody, "999 999.99");
}

}  // namespace

bool ZgodnoscSklepu::zgodne() const {
    // A shop that could not be checked is never flagged as mismatching.
    if (!powod.empty()) return true;
    // Both sides are rounded to 2 places before comparing, so 10.004 against 10.001 counts as
    // equal.
    return towary_paragony.rounded(2) == towary_rozchody.rounded(2) &&
           opakowania_paragony.rounded(2) == opakowania_rozchody.rounded(2);
}

// Walks the connection list and gives each shop a record, with a reason when a file is missing or
// the tables will not open. The reference handed to zrobiony is good only during that call, since
// later push_backs may move the vector.
std::vector<ZgodnoscSklepu> zgodnosc_rozchodow(const std::string& dzien,
                                               const std::function<void(const ZgodnoscSklepu&)>& zrobiony) {
    std::vector<ZgodnoscSklepu> out;
    PetlaSklepow p;
    p.lista = ListaSklepow::Lacznosc;
    dla_sklepow(p, [&](const SklepPetli& s) {
        const auto& r = core::rs();
        ZgodnoscSklepu z;
        z.nazwa = s.nazwa;
        // The first missing file supplies the reason, so HISTORIA's reason is used only when the
        // turnover file is there.
        for (const std::string& plik : {r.SCIEZKA + r.OBROT, r.SCIEZKA + "HISTORIA"})
            if (z.powod.empty()) z.powod = brak_pliku_tabeli(plik);
        xbase::Table* ob = z.powod.empty() ? otworz_ri(r.SCIEZKA + r.OBROT, r.OBROT, true) : nullptr;
        // HISTORIA is opened only after the turnover opened, so a null h covers either failure.
        xbase::Table* h = ob ? otworz_ri(r.SCIEZKA + "HISTORIA", "HISTORIA", true) : nullptr;
        if (!h) {
            // Closes the turnover area for the case where it opened but HISTORIA did not.
            core::obszary().close(core::obszary().area_of(r.OBROT));
            if (z.powod.empty()) z.powod = S("Zbiory sklepu nie otwierają się"_mz);
            out.push_back(std::move(z));
            if (zrobiony) zrobiony(out.back());
            return true;
        }
        {
            const int fs = h->field_or_throw("STER"), fw = h->field_or_throw("WARTOSC");
            // A blank STER marks a goods line; any other STER value marks packaging.
            linie_towaru(*h, dzien, "", [&](const xbase::Table& x) {
                (core::ALLTRIM(x.raw(fs)).empty() ? z.towary_paragony : z.opakowania_paragony) += kwota_ri(x, fw);
            });
        }
        {
            const int fi = ob->field_or_throw("ILOSC"), fc = ob->field_or_throw("CENA_D"), fr = ob->field_or_throw("ROZNICA");
            // VEDUV goes to goods issues and the other two counterparts go to packaging. Each line
            // adds ROUND(ILOSC x CENA_D, 2) + ROZNICA, for example 2 x 1.25 = 2.50 plus -0.10
            // gives 2.40.
            for (const char* tresc : {"VEDUV", "SKUP ", "KAUCJ"}) {
                core::Decimal& cel = std::string_view(tresc) == "VEDUV" ? z.towary_rozchody : z.opakowania_rozchody;
                obrot_tresci(
                    *ob, tresc, dzien, dzien,
                    [&](const xbase::Table& x) { cel += (kwota_ri(x, fi) * kwota_ri(x, fc)).rounded(2) + kwota_ri(x, fr); },
                    Kolejnosc::Rekordow);
            }
        }
        // Both areas are closed before the next shop opens its tables under the same aliases.
        core::obszary().close(core::obszary().area_of("HISTORIA"));
        core::obszary().close(core::obszary().area_of(r.OBROT));
        out.push_back(std::move(z));
        if (zrobiony) zrobiony(out.back());
        return true;
    });
    return out;
}

void ZGODNE_ROZCHODY() {
    auto& ekran = console::console().screen();
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    ekran.fill({6, 0, 24, 79}, ' ', kolor_ri("W+/B"));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    ro.footer_rule = 2;
    ro.columns = std::string("                    │          │          │          │          "_mz);
    core::RAMKA(7, 7, 20, 72, ro);
    ekran.put(8, 8, std::string("       VEDUV        │PARAG.TOW.│PARAG.OPAK│ROZCHODY T│ROZCHODY O"_mz), kolor_ri("GR+/B"));
    // The day defaults to today. Cancelling the date question leaves the screen before any shop is
    // read.
    core::Date d = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(d, std::string("ZGODNOŚĆ ROZCHODÓW"_mz))) return;
    const std::string dzien = core::DTOS(d);
    std::vector<ZgodnoscSklepu> sklepy;
    std::vector<std::string> wiersze;
    core::Decimal suma[4];
    auto pokaz_sumy = [&] {
        // Column 29 is the list's left edge 8 plus 21, so the totals sit under the first amount
        // column.
        ekran.put(19, 29, devices::obraz_z(suma[0], "999 999.99") + kK + devices::obraz_z(suma[1], "999 999.99") + kK +
                              devices::obraz_z(suma[2], "999 999.99") + kK + devices::obraz_z(suma[3], "999 999.99"),
                  kolor_ri("GR+/N"));
    };
    // Each shop's row as soon as it is done, the list scrolled to its end,
    // and the totals so far.
    sklepy = zgodnosc_rozchodow(dzien, [&](const ZgodnoscSklepu& z) {
        wiersze.push_back(wiersz_zgodnosci(z));
        // Shops with a reason add nothing to the totals.
        if (z.powod.empty()) {
            suma[0] += z.towary_paragony;
            suma[1] += z.opakowania_paragony;
            suma[2] += z.towary_rozchody;
            suma[3] += z.opakowania_rozchody;
        }
        // Only the last eight rows fit. With 11 rows, od = 3, so rows 3 to 10 are shown; when
        // there are fewer than 8 rows, blank lines fill the rest.
        const std::size_t n = wiersze.size(), od = n > 8 ? n - 8 : 0;
        for (std::size_t i = 0; i < 8; ++i)
            ekran.put(10 + static_cast<int>(i), 8, core::pad_right(od + i < n ? wiersze[od + i] : "", 64), kolor_ri("W+/B"));
        pokaz_sumy();
        console::console().refresh();
    });
    core::PODPO("F10 - Rezygnacja i powrót do MENU"_mz);
    UkladListy u;
    u.gora = 10;
    u.lewa = 8;
    u.wierszy = 8;
    u.szerokosc = 64;
    u.kolor = "W+/B";
    u.kolor_kursora = "N/W";
    u.ton_gora = 2000;
    u.ton_dol = 300;
    // AABBCCDD: the current shop's amounts compared on every move.
    u.przy_ruchu = [&](std::size_t i) {
        // Index i matches sklepy because each record got exactly one row, in the same order. An
        // index outside the records is not flagged.
        const bool brak = i < sklepy.size() && !sklepy[i].zgodne();
        ekran.put(19, 8, brak ? std::string(" BRAK ZGODNOŚCI "_mz) : std::string(16, ' '),
                  kolor_ri(brak ? "W+/R" : "W+/B"));
    };
    ListaAkcentowana lista(u, wiersze);
    lista.przegladaj();
}

// Sums goods sales and receipt counts on `dzien` up to `hhmm` for each active shop. A shop whose
// HISTORIA will not open gets no record.
std::vector<DoGodzinySklepu> do_godziny(const std::string& dzien, const std::string& hhmm,
                                        const std::function<void(std::size_t, std::size_t, const std::string&)>& postep) {
    std::vector<DoGodzinySklepu> out;
    PetlaSklepow p;
    p.lista = ListaSklepow::Aktywne;
    p.postep = postep;
    dla_sklepow(p, [&](const SklepPetli& s) {
        xbase::Table* h = otworz_ri(core::rs().SCIEZKA + "HISTORIA", "HISTORIA");
        if (!h) return false;
        DoGodzinySklepu w;
        w.nazwa = s.nazwa;
        w.pozycja = s.pozycja;
        const int fg = h->field_or_throw("GODZINA"), fs = h->field_or_throw("STER"), fw = h->field_or_throw("WARTOSC"),
                  fp = h->field_or_throw("PARAGON");
        std::string ostatni_paragon, ostatnia;
        bool byl = false;
        linie_godzin(*h, dzien, "", hhmm, [&](const xbase::Table& x) {
            // The time is taken from every line, packaging lines included, before the STER test.
            ostatnia = std::string(x.raw(fg));
            if (!core::ALLTRIM(x.raw(fs)).empty()) return;
            w.sprzedaz += kwota_ri(x, fw);
            // A receipt is counted whenever its number differs from the last one counted, so one
            // receipt's lines must be adjacent. For example, PARAGON values 7, 7, 8, 7 count 3.
            if (!byl || x.raw(fp) != ostatni_paragon) {
                ++w.paragony;
                ostatni_paragon = std::string(x.raw(fp));
                byl = true;
            }
        });
        // The day's last line: its time shows when nothing follows the time.
        bool dalej = false;
        // Asks for at most one line after the hour. Times beginning with hhmm sort below hhmm +
        // "\xFF", so a line within the chosen minute does not count as following.
        linie_godzin(*h, dzien, hhmm + "\xFF", "", [&](const xbase::Table&) { dalej = true; }, 1);
        // If the day goes on past the hour, the last time stays blank.
        if (!dalej) w.ostatnia = ostatnia;
        core::obszary().close(core::obszary().area_of("HISTORIA"));
        out.push_back(std::move(w));
        return true;
    });
    return out;
}

void DO_GODZINY() {
    auto& ekran = console::console().screen();
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    ekran.fill({6, 0, 24, 79}, ' ', kolor_ri("W+/B"));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    ro.footer_rule = 2;
    // The rules and the heads stand over the row's columns: name 20, sales
    // 11, receipts 6, basket 6 and the time 5, inside the frame's 52.
    ro.columns = std::string("                    │           │      │      │     "_mz);
    core::RAMKA(7, 13, 20, 66, ro);
    ekran.put(8, 14, std::string("       VEDUV        │   OBRÓT   │ ?KL. │KOSZYK│PARAG"_mz), kolor_ri("GR+/B"));
    core::Date d = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(d, std::string("SPRZEDAŻ"_mz))) return;
    const std::string dzien = core::DTOS(d);
    std::string czas = "    ";
    {
        core::RamkaOptions rb;
        rb.colour = "N/BG";
        core::ZachowanyObszar pudlo(0, 0, 4, 35);
        core::RAMKA(0, 0, 4, 35, rb);
        ekran.put(1, 2, std::string("SPRZEDAŻ "_mz) + core::data_tekst(d), kolor_ri("N/BG"));
        ekran.put(3, 2, "Godz.", kolor_ri("N/BG"));
        core::PODPO("Wpisz godzinę do której obliczyć sprzedaż, F10 - Rezygnacja"_mz);
        std::vector<console::Field> f{console::Field::character(3, 8, czas, "99:99")};
        // Cancelling the hour form leaves the screen before any shop is read.
        if (!console::read_form(f).saved) return;
    }
    std::string hhmm;
    // Only digits are kept, then they are padded on the left with zeros, so "930" becomes "0930".
    // If no digits were typed, the screen is left.
    for (char c : czas)
        if (c >= '0' && c <= '9') hhmm += c;
    if (hhmm.empty()) return;
    hhmm = core::pad_left(hhmm, 4, '0');
    const std::vector<DoGodzinySklepu> sklepy = do_godziny(dzien, hhmm);
    std::vector<std::string> wiersze;
    core::Decimal suma(0, 2);
    long paragony = 0;
    for (const auto& s : sklepy) {
        // The time is shown as HH:MM only when it has 4 characters, for example "1427" becomes
        // "14:27"; otherwise five blanks are shown.
        const std::string t = s.ostatnia.size() == 4 ? s.ostatnia.substr(0, 2) + ":" + s.ostatnia.substr(2) : "     ";
        // Columns of 20, 11, 6 and 6 characters, with the basket being sales divided by receipts
        // at 2 places. Then comes the time, and the shop's position in 5 characters beyond the 52
        // shown.
        wiersze.push_back(" " + core::pad_right(s.nazwa, 19).substr(0, 19) + kK + devices::obraz_z(s.sprzedaz, "9999 999.99") +
                          kK + devices::obraz_z(core::Decimal::whole(s.paragony), "999999") + kK +
                          devices::obraz_z(core::Decimal::divide(s.sprzedaz, core::Decimal::whole(s.paragony), 2), "999.99") +
                          kK + t + core::pad_left(std::to_string(s.pozycja), 5));
        suma += s.sprzedaz;
        paragony += s.paragony;
    }
    // Column 35 is the list's left edge 14 plus 21, under the sales column. The basket here comes
    // from the totals, not from an average of the shops' baskets.
    ekran.put(19, 35, devices::obraz_z(suma, "9999 999.99") + kK + devices::obraz_z(core::Decimal::whole(paragony), "999999") +
                          kK + devices::obraz_z(core::Decimal::divide(suma, core::Decimal::whole(paragony), 2), "999.99"),
              kolor_ri("GR+/BG"));
    core::PODPO(core::XCHR(26) + ":Kolumna z prawej strony  :" + core::XCHR(27) + std::string(":Kolumna z lewej strony  :F10:Rezygnacja i powrót"_mz));
    UkladListy u;
    u.gora = 10;
    u.lewa = 14;
    u.wierszy = 8;
    u.szerokosc = 52;
    // The offsets match the row built above: name 0 to 19, sales from 21, receipts from 33, basket
    // from 40, with a kK at 20, 32 and 39. The three numeric columns are ordered descending.
    u.kolumny = {{0, 20}, {21, 11, Porzadek::Malejaco, true}, {33, 6, Porzadek::Malejaco, true}, {40, 6, Porzadek::Malejaco, true}};
    u.pozycja_wiersz = 19;
    u.pozycja_kolumna = 15;
    ListaAkcentowana lista(u, wiersze);
    lista.przegladaj();
}

}  // namespace torva::statistics
