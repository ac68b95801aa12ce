/*
 * Handles cost documents in two parts. DOWODY_KOSZTOWE lists, for a period, each cost kind
 * registered in KOSZTY with the purchase and retail totals of the "KOSZT" issue documents in
 * DOWODY booked to it. From there it drills down to a kind's documents and to a document's
 * turnover rows. DEKRETY_KOSZTY edits the list of kinds and writes it back to KOSZTY record by
 * record. The two meet by position: a document's KOSZTY byte holds the 1-based number of its kind,
 * so the record order of KOSZTY decides which kind a document counts under.
 */
#include "statistics/cost_documents.h"

#include "statistics/report_kit.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

struct WpisKosztow {
    // ubytki is a single character; pola_rodzaju stores it as "*" or a space.
    std::string nazwa, konto, ubytki;
};

// The registered kinds in record order.
std::optional<std::vector<WpisKosztow>> wpisy_kosztow(TabeleRaportu& tab) {
    xbase::Table* k = tab.otworz("KOSZTY", "R_KOSZTY", false);
    if (!k) return std::nullopt;
    std::vector<WpisKosztow> w;
    stock::Polozenie p(*k);
    k->set_order(0);
    for (k->go_top(); !k->eof(); k->skip())
        w.push_back({ALLTRIM(core::pole(*k, "NAZWA")), ALLTRIM(core::pole(*k, "KONTO")), core::pole(*k, "UBYTKI")});
    return w;
}

// "@R 999 999 999" over the account's digits.
std::string konto_pokaz(const std::string& konto) {
    // Nine positions with a space before each group of three: "40112" gives "401 12" followed by
    // spaces up to 11 characters.
    std::string w;
    for (std::size_t i = 0; i < 9; ++i) {
        if (i > 0 && i % 3 == 0) w += ' ';
        w += i < konto.size() ? konto[i] : ' ';
    }
    return w;
}

}  // namespace

// The trimmed account must have 3 to 5 characters, start with '4' and be all digits. "4011"
// passes, while "40", "501" and an empty string fail.
bool dobre_konto(std::string_view konto) {
    const std::string k = ALLTRIM(konto);
    if (k.size() < 3 || k.size() > 5 || k[0] != '4') return false;
    return std::all_of(k.begin(), k.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::vector<RodzajKosztow>> dowody_kosztowe(const sys::Date& od, const sys::Date& do_) {
    const auto& r = core::rs();
    TabeleRaportu tab;
    const auto wpisy = wpisy_kosztow(tab);
    xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "K_DOWODY", false);
    if (!wpisy || !dw) return std::nullopt;
    std::vector<RodzajKosztow> rodzaje;
    // One kind per KOSZTY record, numbered from 1 in record order, with both totals starting at
    // zero with 2 decimals.
    for (std::size_t i = 0; i < wpisy->size(); ++i)
        rodzaje.push_back({static_cast<int>(i + 1), (*wpisy)[i].nazwa, (*wpisy)[i].konto, {0, 2}, {0, 2}, {}});
    // This collects documents whose kind number is outside 1..count; it is appended at the end
    // only when it received any.
    RodzajKosztow bez{0, S("BEZ RODZAJU KOSZTÓW"_mz), "", {0, 2}, {0, 2}, {}};
    const int f_k = dw->field_or_throw("KONTRAHENT"), f_d = dw->field_or_throw("DATA"), f_ro = dw->field_or_throw("RO"),
              f_dw = dw->field_or_throw("DOWOD"), f_nr = dw->field_or_throw("NUMER"), f_ko = dw->field_or_throw("KOSZTY"),
              f_z = dw->field_or_throw("TOWARY_Z"), f_t = dw->field_or_throw("TOWARY_D"), f_s = dw->field_index("STER");
    const std::string k_od = od.text(), k_do = do_.text();
    std::vector<std::pair<std::string, std::uint32_t>> kolejnosc;  // counterpart-date order
    {
        stock::Polozenie p(*dw);
        dw->set_order(0);
        for (dw->go_top(); !dw->eof(); dw->skip()) {
            // Only undeleted documents with counterpart exactly "KOSZT" and kind exactly "r" are
            // taken.
            if (dw->deleted() || dw->raw(f_k) != "KOSZT" || dw->raw(f_ro) != "r") continue;
            if (f_s >= 0 && dw->raw(f_s) == "*") continue;
            const std::string_view d = dw->raw(f_d);
            // The date field is compared as text with both ends of the period, each end included.
            if (d < k_od || d > k_do) continue;
            kolejnosc.push_back({std::string(d), dw->recno()});
        }
        // Pairs sort by date and then by record number, so documents of one day stay in file
        // order.
        std::stable_sort(kolejnosc.begin(), kolejnosc.end());
        for (const auto& [d, rec] : kolejnosc) {
            dw->go(rec);
            const std::string_view ko = dw->raw(f_ko);
            // The kind number is the first byte's value, not a digit: byte value 3 selects the
            // third kind. An empty field gives 0, which goes to the catch-all kind.
            const int n = ko.empty() ? 0 : static_cast<unsigned char>(ko[0]);
            RodzajKosztow& rk = n >= 1 && n <= static_cast<int>(rodzaje.size()) ? rodzaje[static_cast<std::size_t>(n - 1)] : bez;
            // The document's purchase value comes from TOWARY_Z and its retail value from
            // TOWARY_D.
            DowodKosztowy dk{d, std::string(dw->raw(f_ro)), std::string(dw->raw(f_dw)), ALLTRIM(dw->raw(f_nr)),
                             Decimal::from_field(*dw, f_z), Decimal::from_field(*dw, f_t)};
            rk.zakup += dk.zakup;
            rk.detal += dk.detal;
            rk.dowody.push_back(std::move(dk));
        }
    }
    if (!bez.dowody.empty()) rodzaje.push_back(std::move(bez));
    return rodzaje;
}

namespace {

// A document's turnover rows: counterpart "KOSZT", its date, kind and number.
void pozycje_dowodu(const DowodKosztowy& d) {
    const auto& r = core::rs();
    std::vector<std::string> w;
    {
        TabeleRaportu tab;
        xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
        xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
        if (!ob || !ma) return;
        std::unordered_map<std::string, std::string> nazwy;
        {
            stock::Polozenie p(*ma);
            ma->set_order(0);
            const int f_kod = ma->field_or_throw("KOD"), f_n = ma->field_or_throw("NAZWA");
            // The map is keyed by trimmed code. A turnover code missing from it gets an empty name
            // through operator[].
            for (ma->go_top(); !ma->eof(); ma->skip()) nazwy.emplace(ALLTRIM(ma->raw(f_kod)), ma->text(f_n));
        }
        stock::Polozenie p(*ob);
        ob->set_order(0);
        const int f_t = ob->field_or_throw("TRESC"), f_d = ob->field_or_throw("DATA"), f_ro = ob->field_or_throw("RO"),
                  f_dw = ob->field_or_throw("DOWOD"), f_kod = ob->field_or_throw("KOD"), f_il = ob->field_or_throw("ILOSC"),
                  f_cz = ob->field_or_throw("CENA_Z"), f_cd = ob->field_or_throw("CENA_D");
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            // Rows match on counterpart "KOSZT", date, kind and document type; the document number
            // is not compared.
            if (ob->raw(f_t) != "KOSZT" || ob->raw(f_d) != d.data || ob->raw(f_ro) != d.ro || ob->raw(f_dw) != d.dowod)
                continue;
            w.push_back(pad_right(nazwy[ALLTRIM(ob->raw(f_kod))], 30).substr(0, 30) + kK +
                        Decimal::from_field(*ob, f_il).str(10, 3) + kK + Decimal::from_field(*ob, f_cz).str(9, 2) +
                        kK + Decimal::from_field(*ob, f_cd).str(9, 2));
        }
    }
    if (w.empty()) {
        core::KOMUNIK({S("Brak szczegółów"_mz), S("tego dowodu")});
        return;
    }
    stock::lista(8, 6, 20, 73, S("            NAZWA                  ILOŚĆ    CENA_Z.   CENA D."_mz), w,
                 S("F10 - Powrót do zestawienia dowodów kosztowych"_mz));
}

// KOSZTY_SZCZEGOLY: the documents of a kind.
void KOSZTY_SZCZEGOLY(const RodzajKosztow& rk, const std::string& okres) {
    std::vector<std::string> w;
    for (const auto& d : rk.dowody)
        w.push_back(stock::data_pokaz(d.data) + kK + pad_right(d.numer, 10) + kK + d.zakup.str(12, 2) + kK +
                    d.detal.str(12, 2));
    int start = 1;
    for (;;) {
        core::SROD(3, " " + ALLTRIM(rk.nazwa) + " ");
        console::console().screen().put(20, 26, rk.zakup.str(12, 2) + kK + rk.detal.str(12, 2),
                                        console::parse_colour("GR+/N"));
        const auto wb = stock::lista(
            4, 12, 18, 67, S("   DATA     DOWÓD         ZAKUP        DETAL"_mz), w,
            S("ENTER:Pozycje tego dowodu    :F2:Wydruk zestawienia     :F10:Koniec i powrót"_mz), {key::F2}, start);
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.naglowek = {{"Z"}};
            d.tytul = ALLTRIM(rk.nazwa) + " " + okres;
            d.tytuly_kolumn = {{"DATA"}, {S("DOWÓD"_mz)}, {"ZAKUP"}, {"DETAL"}};
            d.wiersze = w;
            d.sumy = {{"RAZEM", "", rk.zakup.str(12, 2), rk.detal.str(12, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        // Enter on a document shows its turnover rows, and the list then reopens on that document.
        pozycje_dowodu(rk.dowody[static_cast<std::size_t>(wb.pozycja - 1)]);
    }
}

}  // namespace

void DOWODY_KOSZTOWE() {
    {
        TabeleRaportu tab;
        // The kinds are read here only to refuse an empty register before the period is asked for;
        // dowody_kosztowe reads them again.
        const auto wpisy = wpisy_kosztow(tab);
        if (!wpisy) return;
        if (wpisy->empty()) {
            core::KOMUNIK({S("Nie zarejestrowano"), S("rodzajów kosztów"_mz)});
            return;
        }
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" DOWODY \"KOSZTOWE\" "));
    sys::Date od, do_;
    if (!stock::okres(3, od, do_)) {
        core::REST_EK(zapis);
        return;
    }
    auto rodzaje = dowody_kosztowe(od, do_);
    if (!rodzaje) {
        core::REST_EK(zapis);
        return;
    }
    // sa is true when any kind, including the catch-all, has documents. The totals add up every
    // kind.
    bool sa = false;
    Decimal zakup{0, 2}, detal{0, 2};
    for (const auto& rk : *rodzaje) {
        sa = sa || !rk.dowody.empty();
        zakup += rk.zakup;
        detal += rk.detal;
    }
    if (!sa) {
        core::KOMUNIK({S("Brak danych")});
        core::REST_EK(zapis);
        return;
    }
    const std::string okres = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    std::vector<std::string> w;
    for (const auto& rk : *rodzaje)
        w.push_back(pad_right(rk.nazwa, 20).substr(0, 20) + kK + konto_pokaz(rk.konto) + kK +
                    stock::obraz(rk.zakup, 2, "@Z 9 999 999.99") + kK + stock::obraz(rk.detal, 2, "@Z 9 999 999.99"));
    auto& s = console::console().screen();
    int start = 1;
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" ROZCHODY \"KOSZTOWE\" ") + okres + " ");
        s.put(20, 42, stock::obraz(zakup, 2, "@Z 9 999 999.99") + kK + stock::obraz(detal, 2, "@Z 9 999 999.99"),
              console::parse_colour("GR+/N"));
        const auto wb = stock::lista(
            2, 8, 18, 72, S("    NAZWA KOSZTÓW       KONTO          ZAKUP        DETAL"_mz), w,
            S("ENTER:Zestawienie dowodów   :F2:Wydruk zestawienia    :F10:Koniec i powrót do MENU"_mz), {key::F2}, start);
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.naglowek = {{"Z"}};
            d.tytul = S("ROZCHODY \"KOSZTOWE\" ") + okres;
            d.tytuly_kolumn = {{S("NAZWA KOSZTÓW"_mz)}, {"KONTO"}, {"ZAKUP"}, {"DETAL"}};
            d.wiersze = w;
            d.sumy = {{"RAZEM", "", stock::obraz(zakup, 2, "@Z 9 999 999.99"), stock::obraz(detal, 2, "@Z 9 999 999.99")}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const auto& rk = (*rodzaje)[static_cast<std::size_t>(wb.pozycja - 1)];
        // Enter on a kind with no documents does nothing.
        if (!rk.dowody.empty()) KOSZTY_SZCZEGOLY(rk, okres);
    }
    core::REST_EK(zapis);
}

namespace {

// The three fields of a kind on screen row `wiersz`; false on Esc, F10 or
// the up arrow.
bool pola_rodzaju(int wiersz, WpisKosztow& w, bool korekta) {
    // The fields edit padded copies, and the results are trimmed afterwards; any ubytki other than
    // "*" becomes a space.
    std::string nazwa = pad_right(w.nazwa, 20), konto = pad_right(w.konto, 5), ubytki = pad_right(w.ubytki, 1);
    core::SavedArea pod = core::PODPO(korekta ? S("Skoryguj nazwę rodzaju kosztów"_mz) : S("Wpisz nazwę rozchodów"_mz), true, true);
    std::vector<console::Field> f{console::Field::character(wiersz, 11, nazwa, "@!"),
                                  console::Field::character(wiersz, 33, konto, "99999"),
                                  console::Field::character(wiersz, 47, ubytki, "!")};
    const auto wynik = console::read_form(f);
    core::REST_EK(pod);
    // The up arrow counts as a cancel, the same as Esc or F10.
    if (!wynik.saved || wynik.last_key == key::Up) return false;
    w = {ALLTRIM(nazwa), ALLTRIM(konto), ubytki == "*" ? "*" : " "};
    return true;
}

// A kind needs a name and an account that passes dobre_konto.
bool dobry_wpis(const WpisKosztow& w) { return !w.nazwa.empty() && dobre_konto(w.konto); }

// Row n of the list into record n of KOSZTY, each under its record lock (a
// record that cannot be locked is passed over).
void zapisz_wpisy(const std::vector<WpisKosztow>& wpisy) {
    TabeleRaportu tab;
    xbase::Table* k = tab.otworz("KOSZTY", "R_KOSZTY_Z", false);
    if (!k) return;
    const int f_n = k->field_or_throw("NAZWA"), f_k = k->field_or_throw("KONTO"), f_u = k->field_or_throw("UBYTKI");
    for (std::size_t i = 0; i < wpisy.size(); ++i) {
        // Existing records are overwritten in place, and rows beyond the record count are
        // appended. A failed append stops the remaining rows, while a record that cannot be locked
        // skips only its own row.
        const std::uint32_t n = static_cast<std::uint32_t>(i + 1);
        if (n <= k->record_count()) {
            k->go(n);
            if (k->lock_record() != xbase::LockStatus::Ok) continue;
        } else if (k->append_blank() != xbase::LockStatus::Ok) {
            break;
        }
        k->set_text(f_n, wpisy[i].nazwa);
        // The account is cut to 5 characters, the width of the edit field.
        k->set_text(f_k, wpisy[i].konto.substr(0, 5));
        k->set_text(f_u, wpisy[i].ubytki);
        k->commit();
        k->unlock_all();
    }
}

}  // namespace

void DEKRETY_KOSZTY() {
    std::vector<WpisKosztow> wpisy;
    {
        TabeleRaportu tab;
        auto w = wpisy_kosztow(tab);
        if (!w) return;
        wpisy = std::move(*w);
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto& s = console::console().screen();
    // The cursor starts on the blank row after the last kind, the row that adds a new one.
    int start = static_cast<int>(wpisy.size()) + 1;
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(0, S(" (506) DEKRETOWANIE ROZCHDÓW W KOSZTY  "_mz));
        core::RamkaOptions ro;
        ro.colour = "W+/R";
        core::RAMKA(18, 20, 22, 59, ro);
        s.put(19, 22, S("Kolejność poszczególnych pozycji"_mz), console::parse_colour("W+/R"));
        s.put(20, 22, S("kosztów musi być zgodna z syste-"_mz), console::parse_colour("W+/R"));
        s.put(21, 22, S("mem \"RAPORT\" !!!"), console::parse_colour("W+/R"));
        std::vector<std::string> w;
        for (const auto& x : wpisy)
            w.push_back(pad_right(x.nazwa, 20) + kK + konto_pokaz(x.konto) + kK + pad_right(x.ubytki, 1));
        // The trailing blank row is where a new kind is entered.
        w.push_back(std::string(20, ' ') + kK + std::string(11, ' ') + kK + " ");
        const auto wb = stock::lista(2, 9, 16, 52, S("   NAZWA KOSZTÓW      KONTO"_mz), w,
                                     S(" F8 Korekta zapisu  F10 Koniec      "), {key::F8}, start);
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const std::size_t i = static_cast<std::size_t>(wb.pozycja - 1);
        // The edit row on screen is 5 plus the list index, capped at 15: the 3rd row edits on row
        // 7, and the 12th or any later one on row 15.
        const int wiersz = 5 + std::min(wb.pozycja - 1, 10);
        if (i == wpisy.size()) {
            WpisKosztow nowy;
            if (pola_rodzaju(wiersz, nowy, false) && dobry_wpis(nowy)) {
                wpisy.push_back(nowy);
                start = static_cast<int>(wpisy.size()) + 1;
            } else if (wpisy.empty()) {
                break;
            } else {
                // After a cancelled or invalid new entry, the cursor goes back to the last kind.
                start = static_cast<int>(wpisy.size());
            }
            continue;
        }
        // Existing kinds change only through F8; Enter on them redraws the list.
        if (wb.klawisz != key::F8) continue;
        WpisKosztow k = wpisy[i];
        if (!pola_rodzaju(wiersz, k, true)) continue;
        // An invalid correction is dropped with a message, and the kind keeps its earlier values.
        if (dobry_wpis(k)) wpisy[i] = k;
        else core::KOMUNIK({S("Korekta nie zostanie uwzgledniona")});
    }
    // The whole list is written back only on leaving the editor.
    zapisz_wpisy(wpisy);
    core::REST_EK(zapis);
}

}  // namespace torva::statistics
