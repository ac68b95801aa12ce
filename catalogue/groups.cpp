/*
 * Maintains the chain's goods-group register (GRUPY.DBF) and carries group changes onto the goods
 * cards, and also offers group-based views and printouts. rejestracja_grup upgrades or creates the
 * table and browses it with an empty last line for entering new groups. When a group is corrected,
 * it passes a new number, a new VAT rate and new stock days on to the common MA cards and, for VAT
 * and stock, to each non-computerised shop's MA<n>. ZGODNOSC_GRUP links each common group to the
 * computerised shops' own groups through the S<n> fields. W_GRUPIE sums each shop's sales for a
 * period and the group's share of them, and WYDR_ZAKLADOWYCH prints internal codes by group. Group
 * numbers are compared with ten_sam_numer throughout, so differently padded forms match.
 */
#include "catalogue/groups.h"

#include <algorithm>
#include <map>

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/decimal.h"
#include "core/goods_codes.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::KOMUNIK;
using core::rs;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

// Turns the encoded string_view literals into std::string.
std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
console::Console& con() { return console::console(); }

const std::string kKreska = T("│"_mz);

// Describes the chain for the store upgrade and create calls: each listed shop with its
// computerised and other flags, plus the shop directories found under the current directory.
store::Chain lancuch() {
    store::Chain c;
    for (const auto& s : rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    c.shop_directories = store::shop_directories(sys::resolve_path("."));
    return c;
}

// A small wait box with a title and a line of text under it.
class Czekaj {
public:
    // The area is saved before the frame is drawn so the destructor can restore it; refresh makes
    // the box visible before the long work starts.
    explicit Czekaj(std::string tytul) {
        ekran_ = core::SAVE_EK(9, 22, 13, 57);
        core::RamkaOptions o;
        o.colour = "W+/R";
        core::RAMKA(9, 22, 13, 57, o);
        con().screen().put(10, 24, tytul, kol("W+/R"));
        con().refresh();
    }
    ~Czekaj() { core::REST_EK(ekran_); }
    void tekst(std::string_view t) {
        // Padded to 32 so a shorter shop name fully covers a longer one shown before it.
        con().screen().put(11, 24, core::pad_right(t, 32), kol("GR+/R"));
        con().refresh();
    }

private:
    core::SavedArea ekran_;
};

}  // namespace

// The shops of the list that are not computerised.
std::vector<const core::SklepTab*> sklepy_bez_komputera() {
    // The pointers point into rs().TAB_S and stay valid only while that list is unchanged.
    std::vector<const core::SklepTab*> out;
    for (const auto& s : rs().TAB_S)
        if (!s.skomputeryzowany) out.push_back(&s);
    return out;
}

namespace {

// The records of the cards of a group, whatever form a card holds the
// number in ("1", "01", "  1" are one group as the GRUPY tag has it). The
// cards' group tag keys the raw text, so the table is read in full.
std::vector<std::uint32_t> karty_grupy(xbase::Table& t, std::string_view numer) {
    std::vector<std::uint32_t> out;
    const int fn = t.field_or_throw("NUMER");
    // Record order with a full pass, so every card is tested whatever tag was active.
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip())
        if (!core::ALLTRIM(t.raw(fn)).empty() && core::ten_sam_numer(t.raw(fn), numer)) out.push_back(t.recno());
    return out;
}

// Zero prints as blanks of the given width; for example, 7 at width 3 gives "  7".
std::string z_liczba(std::int64_t v, int szer) { return v == 0 ? std::string(static_cast<std::size_t>(szer), ' ') : core::pad_left(std::to_string(v), static_cast<std::size_t>(szer)); }

}  // namespace

// Maps a VAT rate to a till group code. The code is the rate's 1-based position in the list (first
// two configured rates, "0", configured rates three and four, "ZW"), plus 8 when JAK is W. For
// example, "0" sold by weight gives "11" and by the piece " 3". If a rate repeats, its first
// position wins. A blank or unlisted rate gives no value.
std::optional<std::string> grupa_kasy(std::string_view vat, std::string_view jak) {
    const auto& s = rs().TAB_VATU.stawki;
    const std::string lista[] = {ALLTRIM(s[0]), ALLTRIM(s[1]), "0", ALLTRIM(s[2]), ALLTRIM(s[3]), "ZW"};
    const std::string v = ALLTRIM(vat);
    for (int i = 0; i < 6; ++i)
        if (!v.empty() && lista[i] == v) {
            int n = i + 1 + (ALLTRIM(jak) == "W" || ALLTRIM(jak) == "w" ? 8 : 0);
            return core::pad_left(std::to_string(n), 2);
        }
    return std::nullopt;
}

// Validator for the number field: a blank number is refused, and without GRUPY open anything else
// passes. It counts records holding the same number in any padding. For a new group every match
// counts; for a correction the record being edited is excluded. commit runs first so pending
// writes are seen, and the order and record are restored so the browse is undisturbed.
bool D_NUMER(std::string_view numer, bool nowa) {
    if (ALLTRIM(numer).empty()) {
        KOMUNIK({T("Wpisz Nr grupy towarów"_mz)});
        return false;
    }
    xbase::Table* g = core::obszary().table("GRUPY");
    if (!g) return true;
    const std::uint32_t rek = g->recno();
    const int order = g->order();
    g->commit();
    g->set_order(0);
    const int fn = g->field_or_throw("NUMER");
    int ile = 0;
    for (g->go_top(); !g->eof(); g->skip())
        if (core::ten_sam_numer(g->raw(fn), numer) && (nowa || g->recno() != rek)) ++ile;
    g->set_order(order);
    g->go(rek);
    if (ile > 0) {
        KOMUNIK({"Ten Nr jest wykorzystany"});
        return false;
    }
    return true;
}

// Moves every common MA card of the old group to the new number. The list of records is taken
// before any write, so changing NUMER cannot disturb the scan. The result is no value only when MA
// cannot be opened; otherwise it holds the codes of the cards whose lock failed, which keep the
// old number.
std::optional<std::vector<std::string>> przenumeruj_karty(std::string_view stary, std::string_view nowy) {
    UzycieTabeli ma("MA_GR", "MA");
    if (!ma.ok()) return std::nullopt;
    xbase::Table& t = ma.t();
    std::vector<std::string> zostawione;
    for (std::uint32_t rek : karty_grupy(t, stary)) {
        // The card table is made the selected one before each lock attempt, as it is before every
        // CHRON_REK call here.
        ma.wybierz();
        t.go(rek);
        // The bounded wait with its dialogue: the operator may give up a card.
        if (!core::CHRON_REK(5)) {
            zostawione.push_back(ALLTRIM(pole(t, "KOD")));
            continue;
        }
        ustaw_pole(t, "NUMER", ALLTRIM(nowy));
        core::ODBLOK(ma.alias());
    }
    return zostawione;
}

// Sets the given VAT on every card of the group, first in the common MA and then in each
// non-computerised shop's MA<n>. A table that cannot be opened is skipped. Cards already at that
// rate are left alone, and a card whose lock fails is skipped without any report. Only the shops'
// cards get the VatGrupy change flag.
void zmien_vat_kart(std::string_view numer, std::string_view vat) {
    Czekaj czekaj("Zamieniam VAT - czekaj");
    auto zmien = [&](const std::string& alias, const std::string& plik, bool flagi) {
        UzycieTabeli u(alias, plik, true);
        if (!u.ok()) return;
        xbase::Table& t = u.t();
        for (std::uint32_t rek : karty_grupy(t, numer)) {
            t.go(rek);
            if (ALLTRIM(pole(t, "VAT")) == ALLTRIM(vat)) continue;
            if (t.lock_record() != xbase::LockStatus::Ok) continue;  // a card in use is skipped
            ustaw_pole(t, "VAT", ALLTRIM(vat));
            if (flagi) ustaw_flagi(t, ZmianaKarty::VatGrupy);
            core::ODBLOK(alias);
        }
    };
    czekaj.tekst(T("BAZA GŁÓWNA"_mz));
    zmien("MA_VAT", "MA", false);
    for (const core::SklepTab* s : sklepy_bez_komputera()) {
        czekaj.tekst(s->nazwa);
        zmien("MA_VAT", s->katalog + "MA" + s->numer, true);
    }
}

// Runs only with WG_ROTACJI set and at least one non-computerised shop present. A card counts as
// following the group when either value is 0 or both equal the old group values. Such cards not
// already at the new values are overwritten. For example, with old 7/14 and new 10/20, a card at
// 7/14 or 0/30 becomes 10/20 and one at 5/14 is untouched. Even with unchanged values, cards
// holding a 0 receive the group's values.
void ZAMIEN_MIN(std::string_view numer, int stare_min, int stare_max, int nowe_min, int nowe_max) {
    auto& r = rs();
    if (!r.WG_ROTACJI || sklepy_bez_komputera().empty()) return;
    Czekaj czekaj("Zapas minimalny i maksymalny");
    auto zmien = [&](const std::string& plik) {
        UzycieTabeli u("MA_MIN", plik, true);
        if (!u.ok()) return;
        xbase::Table& t = u.t();
        const int fmin = t.field_or_throw("MINIMUM"), fmax = t.field_or_throw("MAXIMUM");
        for (std::uint32_t rek : karty_grupy(t, numer)) {
            t.go(rek);
            const std::int64_t mn = t.scaled(fmin), mx = t.scaled(fmax);
            const bool za_grupa = mn == 0 || mx == 0 || (mn == stare_min && mx == stare_max);
            if (!za_grupa || (mn == nowe_min && mx == nowe_max)) continue;
            if (t.lock_record() != xbase::LockStatus::Ok) continue;
            t.set_scaled(fmin, nowe_min);
            t.set_scaled(fmax, nowe_max);
            core::ODBLOK(u.alias());
        }
    };
    czekaj.tekst(T("BAZA GŁÓWNA"_mz));
    zmien("MA");
    for (const core::SklepTab* s : sklepy_bez_komputera()) {
        czekaj.tekst(s->nazwa);
        zmien(s->katalog + "MA" + s->numer);
    }
}

// ---- the register ---------------------------------------------------------------

namespace {

// Text fields hold the fixed-width padded form that the entry form edits; the numbers are scaled
// integers, with marza carrying two decimals.
struct DaneGrupy {
    std::string numer = "   ", nazwa = std::string(24, ' '), vat = "  ", jak = " ";
    std::int64_t marza = 0, min = 0, max = 0;  // marza in grosze
};

// The number is trimmed and then right-padded to 3, so " 1" becomes "1  ", which is the form
// D_NUMER and the list compare.
DaneGrupy czytaj_grupe(const xbase::Table& g) {
    DaneGrupy d;
    d.numer = core::pad_right(ALLTRIM(pole(g, "NUMER")), 3);
    d.nazwa = core::pad_right(pole(g, "PELNA_NAZ"), 24);
    d.vat = core::pad_right(pole(g, "VAT"), 2);
    d.jak = core::pad_right(pole(g, "JAK"), 1);
    d.marza = g.scaled(g.field_or_throw("MARZA"));
    d.min = g.scaled(g.field_or_throw("MINIMUM"));
    d.max = g.scaled(g.field_or_throw("MAXIMUM"));
    return d;
}

// A zero margin or zero stock day count shows as blanks rather than 0.
std::string linia_grupy(const DaneGrupy& d) {
    return core::pad_right(d.numer, 3) + kKreska + d.nazwa + kKreska + d.vat + kKreska + d.jak + kKreska +
           (d.marza == 0 ? std::string(7, ' ') : Decimal(d.marza, 2).str(7, 2)) + kKreska + z_liczba(d.min, 3) +
           kKreska + z_liczba(d.max, 3);
}

// Accepts "0", "ZW" or any configured rate; anything else beeps and is refused.
bool dobry_vat(std::string_view v) {
    const std::string t = ALLTRIM(v);
    if (t == "0" || t == "ZW") return true;
    for (const auto& s : rs().TAB_VATU.stawki)
        if (!t.empty() && ALLTRIM(s) == t) return true;
    core::SOUND(300, 1);
    return false;
}

// The seven fields of a group on list row `w`; false on Esc (or F10).
bool pola_grupy(DaneGrupy& d, int w, int left, bool nowa) {
    std::vector<console::Field> pola{
        console::Field::character(w, left, d.numer, "999"),
        console::Field::character(w, left + 4, d.nazwa, "@!"),
        console::Field::character(w, left + 29, d.vat, "@!"),
        console::Field::character(w, left + 32, d.jak, "!"),
        console::Field::numeric(w, left + 34, d.marza, 2, "9999.99"),
        console::Field::numeric(w, left + 42, d.min, 0, "999"),
        console::Field::numeric(w, left + 46, d.max, 0, "999"),
    };
    // One prompt per field, in the same order as pola; the wording depends on whether a group is
    // being added or corrected.
    std::string_view podp[] = {
        nowa ? "Wpisz numer grupy towarowej" : "Możliwość skorygowania numeru grupy towarowej"_mz,
        nowa ? "Wpisz pełną nazwę grupy towarowej"_mz : "Możliwość skorygowania nazwy grupy towarowej"_mz,
        nowa ? "Wpisz wielkość VATu dla tej grupy"_mz : "Wielkość VATU dla tej grupy towarowej"_mz,
        "Litera \"S\" oznacza sprzedaż na sztuki, litera \"W\" sprzedaż na wagę"_mz,
        nowa ? "Zarejestruj wysokość marży w cenie detalicznej dla tej grupy towarowej"_mz
             : "Skoryguj wysokość marży w cenie detalicznej w tej grupie towarów"_mz,
        "Zarejestruj minimalny zapas w dniach, potrzebny do zamówień towarów tej grupy"_mz,
        "Zarejestruj maksymalny zapas w dniach, potrzebny do zamówień towarów tej grupy"_mz,
    };
    for (std::size_t i = 0; i < pola.size(); ++i) {
        std::string p = std::string(podp[i]);
        // Each field's when-hook shows its prompt and always lets the field be entered; the prompt
        // is copied into the lambda because p ends with the loop body.
        pola[i].when = [p] {
            core::PODPO(p);
            return true;
        };
    }
    // The validators hold d by reference and so check the values the form has just written into
    // it.
    pola[0].valid = [&] { return D_NUMER(d.numer, nowa); };
    pola[2].valid = [&] { return dobry_vat(d.vat); };
    // Negative margins and stock days are refused; the pictures limit the upper end.
    pola[4].valid = [&] { return d.marza >= 0; };
    pola[5].valid = [&] { return d.min >= 0; };
    pola[6].valid = [&] { return d.max >= 0; };
    auto wynik = console::read_form(pola);
    return wynik.saved;
}

// Writes to GRUPY's current record with the text fields trimmed. GRUPA is set only when grupa_kasy
// recognises the rate, so an unlisted rate leaves the previous GRUPA.
void zapisz_grupe(xbase::Table& g, const DaneGrupy& d) {
    ustaw_pole(g, "NUMER", ALLTRIM(d.numer));
    ustaw_pole(g, "PELNA_NAZ", ALLTRIM(d.nazwa));
    ustaw_pole(g, "VAT", ALLTRIM(d.vat));
    ustaw_pole(g, "JAK", d.jak);
    g.set_scaled(g.field_or_throw("MARZA"), d.marza);
    g.set_scaled(g.field_or_throw("MINIMUM"), d.min);
    g.set_scaled(g.field_or_throw("MAXIMUM"), d.max);
    if (auto gr = grupa_kasy(d.vat, d.jak)) ustaw_pole(g, "GRUPA", *gr);
}

// Asks for the layout: 1 sorts by wartosc_kodu of the number, 2 by name, and 0 (left) prints
// nothing. Groups with a blank number are left out.
void drukuj_grupy(xbase::Table& g) {
    int uklad = 0;
    {
        core::SavedArea e = core::SAVE_EK(9, 30, 14, 50);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(9, 30, 14, 50, o);
        con().screen().put(10, 31, T("      UKŁAD WYDRUKU"_mz), kol("W+/B"));
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.handler_fn = core::wybor_albo_wyjscie;
        uklad = console::list_chooser({12, 31, 13, 49}, {" WG NR GRUP ", " WG ALFABETU "}, lo);
        core::REST_EK(e);
    }
    if (uklad == 0) return;
    std::vector<DaneGrupy> grupy;
    g.commit();
    g.set_order(0);
    for (g.go_top(); !g.eof(); g.skip())
        if (!ALLTRIM(pole(g, "NUMER")).empty()) grupy.push_back(czytaj_grupe(g));
    std::stable_sort(grupy.begin(), grupy.end(), [uklad](const DaneGrupy& a, const DaneGrupy& b) {
        return uklad == 1 ? wartosc_kodu(a.numer) < wartosc_kodu(b.numer) : a.nazwa < b.nazwa;
    });
    if (!core::DRUKARKA()) return;
    // Each page has a four-row header, and a new page starts once w passes 60, so at most 57
    // groups (rows 4 to 60) fit on a page.
    int w = 0;
    auto strona = [&] {
        core::druk_at(0, 0, T("GRUPY TOWARÓW"_mz));
        core::druk_at(1, 0, std::string(52, '-'));
        core::druk_at(2, 0, T(" NR       NAZWA GRUPY        VAT   ?   MARŻA "_mz));
        core::druk_at(3, 0, std::string(52, '-'));
        w = 4;
    };
    strona();
    for (const auto& d : grupy) {
        if (w > 60) {
            core::druk_eject();
            strona();
        }
        core::druk_at(w++, 0, " " + d.numer + " " + d.nazwa + " " + d.vat + "   " + d.jak + " " +
                                  (d.marza == 0 ? std::string(7, ' ') : Decimal(d.marza, 2).str(7, 2)));
    }
    core::KDRUK();
}

}  // namespace

void rejestracja_grup() {
    core::Pomoc pomoc(184, T(" (184) REJESTRACJA GRUP TOWAROWYCH  "));
    // The table spec is dereferenced below without a check, so GRUPY must be found in the Root
    // spec list.
    const std::filesystem::path plik = sys::resolve_path("GRUPY.DBF");
    const store::TableSpec* spec = store::find_table(store::Home::Root, "GRUPY");
    const store::Chain chain = lancuch();
    // The register's own upgrade: a register without MARZA is rebuilt with it
    // (the rebuild keeps every record).
    if (sys::file_exists(plik) || sys::file_exists(core::plik_db(plik))) {
        // The upgrade also runs when only the file named by plik_db exists and the DBF itself is
        // missing.
        auto pola = sys::file_exists(plik) ? store::table_structure(plik) : std::nullopt;
        bool bez_marzy = pola && std::none_of(pola->begin(), pola->end(), [](const store::Field& f) { return f.name == "MARZA"; });
        if (bez_marzy || !sys::file_exists(plik)) store::upgrade_table(sys::resolve_path("."), *spec, store::Stage::Indexing, chain);
    }
    // An empty register is created when there is still no DBF after the upgrade step.
    if (!sys::file_exists(plik)) store::create_table(sys::resolve_path("."), *spec, chain);
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia oo;
    oo.alias = "GRUPY";
    // If the register cannot be opened, the function returns before any screen is saved.
    if (!core::OTWORZ_DBF("GRUPY", false, 5, oo)) return;
    xbase::Table& g = *o.table("GRUPY");

    const int top = 3, left = 13, bottom = 21, right = 66;
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, " GRUPY TOWAROWE ", core::SrodStyle::Shadowed);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(top, left, bottom, right, ro);
    con().screen().put(top + 1, left + 1,
                       "NR " + kKreska + core::pad_right(T("NAZWA GRUPY TOWARÓW"_mz), 24) + kKreska + "V." + kKreska + "?" +
                           kKreska + T(" MARŻA "_mz) + kKreska + "MIN" + kKreska + "MAX",
                       kol("W+/B"));
    const std::string podpowiedz = core::XCHR(24) + core::XCHR(25) +
                                   T("Zmiana położenia :F6:Wydruk listy :F8:Korekta pozycji :F10: Rezygnacja i powrót"_mz);
    // The list starts at row 6 and its window is 15 rows high (rows 6 to 20).
    const int pierwszy = top + 3, wysokosc = bottom - 1 - pierwszy + 1;
    int start = 0;  // 0: the empty last line
    while (true) {
        std::vector<std::uint32_t> rekordy;
        std::vector<std::string> wiersze;
        g.set_order(0);
        for (g.go_top(); !g.eof(); g.skip()) {
            rekordy.push_back(g.recno());
            wiersze.push_back(linia_grupy(czytaj_grupe(g)));
        }
        // The entry line is appended only while there are fewer than 999 rows, so a full register
        // has no line for a new group.
        const bool z_pusta = wiersze.size() < 999;
        if (z_pusta) wiersze.push_back(std::string(52, ' '));
        const int n = static_cast<int>(wiersze.size());
        // A start of 0 or past the end goes to the last row, which is the entry line when there is
        // one.
        if (start <= 0 || start > n) start = n;
        core::PODPO(podpowiedz);
        enum class Dalej { Koniec, Nowa, Korekta, Wydruk } dalej = Dalej::Koniec;
        int wiersz_ekranu = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        // Places the highlighted item as low in the window as it can go; for example, start 20 in
        // the 15-row window puts it on row 14.
        lo.window_row = std::min(start - 1, wysokosc - 1);
        lo.handler_fn = [&](int tryb, int item, int row) -> int {
            // Every handler call records the item and its screen row, so after leaving, start and
            // wiersz_ekranu give the group and the row the form is drawn on.
            start = item;
            wiersz_ekranu = pierwszy + row;
            if (tryb == ch::HitTop) core::SOUND(2000, 1);
            if (tryb == ch::HitBottom) core::SOUND(300, 1);
            // Moving onto the entry line leaves the chooser at once to add a new group; no key is
            // needed.
            if (z_pusta && item == n && tryb == ch::Idle) {
                dalej = Dalej::Nowa;
                return ch::Leave;
            }
            if (tryb != ch::Exception) return ch::GoOn;
            const int k = con().last_key();
            if (k == key::Esc || k == key::F10) return ch::Leave;
            // F8 works only on a real record, not on the entry line.
            if (k == key::F8 && item <= static_cast<int>(rekordy.size())) {
                dalej = Dalej::Korekta;
                return ch::Leave;
            }
            if (k == key::F6) {
                dalej = Dalej::Wydruk;
                return ch::Leave;
            }
            return ch::GoOn;
        };
        console::list_chooser({pierwszy, left + 1, bottom - 1, right - 1}, wiersze, lo);
        if (dalej == Dalej::Koniec) break;
        if (dalej == Dalej::Wydruk) {
            drukuj_grupy(g);
            continue;
        }
        if (dalej == Dalej::Nowa) {
            DaneGrupy d;
            const bool ok = pola_grupy(d, wiersz_ekranu, left + 1, true);
            if (!ok || ALLTRIM(d.numer).empty() || ALLTRIM(d.nazwa).empty() || ALLTRIM(d.vat).empty() ||
                ALLTRIM(d.jak).empty()) {
                if (n == 1) break;  // nothing above the empty line: the register is left
                // The cursor goes to the last real group, because start = n would reopen new-group
                // entry straight away.
                start = n - 1;
                continue;
            }
            // A group is saved only with number, name, VAT and JAK all filled in.
            g.append_blank();
            zapisz_grupe(g, d);
            g.commit();
            // The cursor returns to the entry line, so entry continues with the next new group
            // until the operator abandons one.
            start = 0;
            continue;
        }
        // F8: the group corrected.
        g.go(rekordy[static_cast<std::size_t>(start - 1)]);
        const DaneGrupy stara = czytaj_grupe(g);
        DaneGrupy d = stara;
        if (!pola_grupy(d, wiersz_ekranu, left + 1, false)) continue;
        // The record is selected again after the form, whose number validator scans GRUPY.
        g.go(rekordy[static_cast<std::size_t>(start - 1)]);
        if (ALLTRIM(d.numer) != ALLTRIM(stara.numer)) {
            auto zostawione = przenumeruj_karty(stara.numer, d.numer);
            // When MA cannot be opened, the group keeps its old number, the other edits are saved,
            // and the VAT and stock-day steps are skipped.
            if (!zostawione) {
                d.numer = stara.numer;
                zapisz_grupe(g, d);
                g.commit();
                continue;
            }
            if (!zostawione->empty()) {
                std::string kody;
                // At most eight codes are listed, with " ..." when more were left behind.
                for (std::size_t i = 0; i < zostawione->size() && i < 8; ++i) kody += (i ? " " : "") + (*zostawione)[i];
                if (zostawione->size() > 8) kody += " ...";
                KOMUNIK({T("Kartoteki z poprzednim numerem grupy "_mz) + ALLTRIM(stara.numer) + ":", kody,
                         T("Popraw je w kontroli przypisania do grup"_mz)});
            }
        }
        zapisz_grupe(g, d);
        g.commit();
        // The offer to change the cards is made only when the VAT changed to a rate that is not
        // blank.
        if (ALLTRIM(d.vat) != ALLTRIM(stara.vat) && !ALLTRIM(d.vat).empty()) {
            core::SavedArea e = core::SAVE_EK(5, 18, 16, 61);
            core::RamkaOptions ko;
            ko.colour = "GR+/R";
            core::RAMKA(5, 18, 16, 61, ko);
            std::string_view linie[] = {"Zmieniono stawkę VAT w grupie towarowej !"_mz, "System może automatycznie zamienić"_mz,
                                   "stawki VAT na kartotekach przypisanych", "do tej grupy towarowej.",
                                   "Towary ze zmienioną stawką VAT zostaną"_mz, "zaznaczone do weryfikacji, a nastepnie",
                                   "trzeba je zaktualizować na kasach,"_mz, "w punkcie \"WERYFIKACJA TOWARÓW\"."_mz,
                                   "ZMIENIĆ VAT NA KARTOTEKACH ? [T/N]"_mz};
            // The question line is printed one row lower, leaving a blank row above it.
            for (int i = 0; i < 9; ++i)
                con().screen().put(6 + i + (i == 8 ? 1 : 0), 20, std::string(linie[i]), kol("GR+/R"));
            int k = 0;
            // Waits for T or N in either case, or Esc; only T changes the cards.
            do k = core::INKEY_TRAP(0);
            while (k != 'T' && k != 't' && k != 'N' && k != 'n' && k != key::Esc);
            core::REST_EK(e);
            if (k == 'T' || k == 't') zmien_vat_kart(d.numer, d.vat);
        }
        // Runs after every correction that gets this far, so cards holding a 0 pick up the group's
        // values even when the stock days did not change.
        ZAMIEN_MIN(d.numer, static_cast<int>(stara.min), static_cast<int>(stara.max), static_cast<int>(d.min),
                   static_cast<int>(d.max));
    }
    // Groups without a number go.
    g.set_order(0);
    // Groups left with a blank number are deleted on leaving; pack runs only when something was
    // deleted.
    bool puste = false;
    for (g.go_top(); !g.eof(); g.skip())
        if (ALLTRIM(pole(g, "NUMER")).empty()) {
            g.delete_record();
            puste = true;
        }
    if (puste) g.pack();
    o.close(o.area_of("GRUPY"));
    core::REST_EK(ekran);
}

// The argument is not used; the menu offers the register or the check against the computerised
// shops.
void GRUPY(std::string_view) {
    core::SavedArea e = core::SAVE_EK(8, 24, 13, 55);
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(8, 24, 13, 55, o);
    con().screen().put(9, 25, "          WYBIERZ", kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = core::wybor_albo_wyjscie;
    int w = console::list_chooser({11, 25, 12, 54}, {" REJESTRACJA GRUP TOWAROWYCH ", T(" ZGODNOŚĆ Z DUŻYMI SKLEPAMI  "_mz)}, lo);
    core::REST_EK(e);
    if (w == 1) rejestracja_grup();
    if (w == 2) ZGODNOSC_GRUP();
}

// ---- agreement with the computerised shops' groups ---------------------------

void ZGODNOSC_GRUP() {
    // Each computerised shop n has a field S<n> in the common GRUPY: blank means the shop uses the
    // same number, "*" means it is left out of the combined statements, and any other value is the
    // shop's own group number. The shops' groups are read from S_<n>/GRUPY.
    core::Pomoc pomoc(1841, T(" (1841) ZGODNOŚĆ GRUP Z DUŻYMI SKLEPAMI  "_mz));
    auto& r = rs();
    struct Sklep {
        std::string numer, pole;
        std::vector<std::string> numery, linie;  // its own groups
    };
    std::vector<Sklep> sklepy;
    for (const auto& s : r.TAB_S)
        if (s.skomputeryzowany) sklepy.push_back({s.numer, "S" + s.numer, {}, {}});
    if (sklepy.empty()) {
        KOMUNIK({T("Brak sklepów skomputeryzowanych"_mz)});
        return;
    }
    UzycieTabeli g("GRUPY", "GRUPY");
    if (!g.ok()) return;
    xbase::Table& t = g.t();
    std::vector<std::uint32_t> rekordy;
    std::vector<std::string> wiersze;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        rekordy.push_back(t.recno());
        wiersze.push_back(core::pad_right(ALLTRIM(pole(t, "NUMER")), 3) + kKreska + core::pad_right(pole(t, "PELNA_NAZ"), 24) +
                          kKreska + pole(t, "VAT"));
    }
    if (rekordy.empty()) {
        KOMUNIK({T("GRUPY NIE SĄ ZAREJESTROWANE"_mz)});
        return;
    }
    for (auto& sk : sklepy) {
        // A shop whose GRUPY cannot be opened keeps empty lists, so its row shows only the shop
        // and F5 is refused for it.
        UzycieTabeli w("GR_S" + sk.numer, "S_" + sk.numer + "/GRUPY", true);
        if (!w.ok()) continue;
        for (w.t().go_top(); !w.t().eof(); w.t().skip()) {
            sk.numery.push_back(ALLTRIM(pole(w.t(), "NUMER")));
            sk.linie.push_back(core::pad_right(ALLTRIM(pole(w.t(), "NUMER")), 3) + kKreska +
                               core::pad_right(pole(w.t(), "PELNA_NAZ"), 23) + kKreska + pole(w.t(), "VAT"));
        }
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, T(" ZGODNOŚĆ GRUP Z DUŻYMI SKLEPAMI "_mz), core::SrodStyle::Shadowed);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 0, 21, 33, ro);
    core::RAMKA(3, 34, 21, 79, ro);
    auto& s = con().screen();
    s.put(4, 1, "NR " + kKreska + core::pad_right("NAZWA GRUPY", 24) + kKreska + "V.", kol("W+/B"));
    s.put(4, 35, "VEDUV" + kKreska + "NR " + kKreska + core::pad_right("NAZWA", 23) + kKreska + "V.", kol("W+/B"));
    // The shops' lines for the common group on record `rek`.
    auto linie_sklepow = [&](std::uint32_t rek, std::vector<const Sklep*>& ktore) {
        t.go(rek);
        std::vector<std::string> out;
        ktore.clear();
        const std::string wspolny = ALLTRIM(pole(t, "NUMER"));
        for (const auto& sk : sklepy) {
            if (t.field_index(sk.pole) < 0) continue;
            const std::string przypisany = ALLTRIM(pole(t, sk.pole));
            std::string l = core::pad_right("S-" + sk.numer, 5) + kKreska;
            if (przypisany == "*") {
                l += core::pad_right(wspolny, 3) + T("│Bez udziału w zest. zb.│  "_mz);
            } else {
                // A blank assignment looks up the common number; for example, common "5" finds a
                // shop group stored as "05" through ten_sam_numer. If nothing is found, the line
                // shows only the shop.
                const std::string szukany = przypisany.empty() ? wspolny : przypisany;
                auto it = std::find_if(sk.numery.begin(), sk.numery.end(), [&](const std::string& n) { return core::ten_sam_numer(n, szukany); });
                if (it != sk.numery.end()) l += sk.linie[static_cast<std::size_t>(it - sk.numery.begin())];
            }
            out.push_back(l);
            ktore.push_back(&sk);
        }
        return out;
    };
    auto rysuj_sklepy = [&](const std::vector<std::string>& l) {
        for (int w = 6; w < 21; ++w) {
            const std::size_t i = static_cast<std::size_t>(w - 6);
            // Fills rows 6 to 20 and blanks the rows past the last shop.
            s.put(w, 35, core::pad_right(i < l.size() ? l[i] : std::string(), 44), kol("W+/B"));
        }
    };
    auto obsluga_listy = [](int tryb) {
        if (tryb == ch::HitTop) core::SOUND(2000, 1);
        if (tryb == ch::HitBottom) core::SOUND(300, 1);
    };
    int start = 1;
    while (true) {
        core::PODPO(T("ENTER - Na okno grup w sklepach, F10 - Koniec i powrót do MENU"_mz));
        std::vector<const Sklep*> ktore;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = [&](int tryb, int item, int row) -> int {
            obsluga_listy(tryb);
            start = item;
            // The shops pane is redrawn on every handler call, so it follows the highlighted
            // common group.
            rysuj_sklepy(linie_sklepow(rekordy[static_cast<std::size_t>(item - 1)], ktore));
            return core::wybor_albo_wyjscie(tryb, item, row);
        };
        if (console::list_chooser({6, 1, 20, 32}, wiersze, lo) == 0) break;
        // GR_SKL: the shops of the highlighted common group.
        const std::uint32_t rek = rekordy[static_cast<std::size_t>(start - 1)];
        int start_s = 1;
        while (true) {
            std::vector<std::string> l = linie_sklepow(rek, ktore);
            // When no shop has an S<n> field, control goes back to the list of common groups.
            if (l.empty()) break;
            core::PODPO(T(":F5:Przypisanie innej grupy :F8:Uwzględniać / nie uwzględniać :F10:Koniec i powrót"_mz));
            bool dalej = false;
            console::ListChooserOptions ls;
            ls.colours = "W+/B,N/W";
            ls.start = start_s;
            ls.handler_fn = [&](int tryb, int item, int) -> int {
                obsluga_listy(tryb);
                start_s = item;
                if (tryb != ch::Exception) return ch::GoOn;
                const int k = con().last_key();
                if (k == key::Esc || k == key::F10) return ch::Leave;
                const Sklep& sk = *ktore[static_cast<std::size_t>(item - 1)];
                if (k == key::F8) {
                    // WYLACZAC: in or out of the combined statements.
                    g.wybierz();
                    t.go(rek);
                    if (core::CHRON_REK(5)) {
                        // F8 toggles between "*" and blank. A shop group assigned with F5 is
                        // therefore replaced: excluding it gives "*", and including it again gives
                        // blank, which means the common number.
                        ustaw_pole(t, sk.pole, ALLTRIM(pole(t, sk.pole)) == "*" ? "" : "*");
                        core::ODBLOK(g.alias());
                        core::SOUND(1400, 1);
                    }
                    // Leaving with dalej set rebuilds the shops' lines so the new value shows.
                    dalej = true;
                    return ch::Leave;
                }
                if (k == key::F5 && !sk.linie.empty()) {
                    // ZM_GRUPE: another of the shop's groups.
                    t.go(rek);
                    // The current assignment (or the common number when blank) selects where the
                    // picker opens.
                    const std::string biezacy = ALLTRIM(pole(t, sk.pole)).empty() ? ALLTRIM(pole(t, "NUMER"))
                                                                                   : ALLTRIM(pole(t, sk.pole));
                    auto it = std::find_if(sk.numery.begin(), sk.numery.end(), [&](const std::string& n) { return core::ten_sam_numer(n, biezacy); });
                    core::SavedArea pod = core::PODPO(T("F2 - Przypisanie tej grupy towarów, F10 - Powrót be zmiany grupy"_mz),
                                                      true, true);
                    core::SavedArea e = core::SAVE_EK(8, 36, 20, 78);
                    core::RAMKA(8, 36, 20, 78, ro);
                    s.put(9, 37, "NR " + kKreska + core::pad_right("NAZWA", 23) + kKreska + "V.", kol("W+/B"));
                    console::ListChooserOptions lg;
                    lg.colours = "GR+/B,N/W";
                    lg.start = it == sk.numery.end() ? 1 : static_cast<int>(it - sk.numery.begin()) + 1;
                    int wybrana = 0;
                    lg.handler_fn = [&](int tg, int ig, int) -> int {
                        obsluga_listy(tg);
                        // Shows the group under the picker's highlight in place of the shop's line
                        // at column 41 as a preview.
                        s.put(6 + item - 1, 41, core::pad_right(sk.linie[static_cast<std::size_t>(ig - 1)], 38), kol("N/W"));
                        if (tg != ch::Exception) return ch::GoOn;
                        const int kg = con().last_key();
                        if (kg == key::F2) {
                            wybrana = ig;
                            return ch::Leave;
                        }
                        return kg == key::Esc || kg == key::F10 ? ch::Leave : ch::GoOn;
                    };
                    console::list_chooser({11, 37, 19, 77}, sk.linie, lg);
                    core::REST_EK(e);
                    core::REST_EK(pod);
                    if (wybrana > 0) {
                        g.wybierz();
                        t.go(rek);
                        if (core::CHRON_REK(5)) {
                            // Stores the shop's group number as read from the shop's table,
                            // trimmed.
                            ustaw_pole(t, sk.pole, sk.numery[static_cast<std::size_t>(wybrana - 1)]);
                            core::ODBLOK(g.alias());
                        }
                    }
                    dalej = true;
                    return ch::Leave;
                }
                return ch::GoOn;
            };
            console::list_chooser({6, 35, 20, 78}, l, ls);
            if (!dalej) break;
        }
    }
    core::REST_EK(ekran);
}

// ---- sales in a group -----------------------------------------------------------

namespace {

struct SprzedazSklepu {
    std::string sklep;
    // razem is the shop's total from its documents for the period; w_grupie is the sum of the
    // values of the group's goods.
    Decimal razem, w_grupie;
    struct Pozycja {
        std::string kod, nazwa;
        Decimal ilosc, wartosc;
    };
    std::vector<Pozycja> pozycje;
};

// Converts a sys::Date into core::Date so it can be formatted as text.
std::string dzien(const sys::Date& d) {
    return core::data_tekst(core::Date{std::chrono::year{d.year}, std::chrono::month{static_cast<unsigned>(d.month)},
                                       std::chrono::day{static_cast<unsigned>(d.day)}});
}

// Returns the share as a percentage with two decimals, shown blank when it is zero; for example,
// 250 of 1000 gives "25.00".
std::string ulamek(Decimal w_grupie, Decimal razem) {
    Decimal u = Decimal::divide(w_grupie * Decimal::whole(100), razem, 2);
    return u.is_zero() ? std::string(6, ' ') : u.str(6, 2);
}

// OBLICZ_GRUPE: every shop's sales and the group's share of them.
std::vector<SprzedazSklepu> oblicz_grupe(xbase::Table& grupy, const std::string& od, const std::string& do_) {
    std::vector<SprzedazSklepu> out;
    Czekaj czekaj("RAZEM ZIREZU");
    const std::string wspolny = ALLTRIM(pole(grupy, "NUMER"));
    for (const auto& sk : rs().TAB_S) {
        const std::string pole_s = "S" + sk.numer;
        // Shops without an S<n> field, or marked "*", are left out.
        if (grupy.field_index(pole_s) < 0 || ALLTRIM(pole(grupy, pole_s)) == "*") continue;
        czekaj.tekst(sk.nazwa);
        SprzedazSklepu wynik;
        wynik.sklep = sk.numer;
        {
            UzycieTabeli d("W_DOWODY", sk.katalog + "DOWODY", true);
            if (!d.ok()) continue;
            xbase::Table& t = d.t();
            const int fk = t.field_or_throw("KONTRAHENT"), fd = t.field_or_throw("DATA"), ft = t.field_or_throw("TOWARY_D");
            t.set_order(0);
            for (t.go_top(); !t.eof(); t.skip())
                if (t.raw(fk) == "VEDUV" && t.text(fd) >= od && t.text(fd) <= do_) wynik.razem += Decimal::from_field(t, ft);
        }
        // A shop with a zero total is left out of the result entirely.
        if (wynik.razem.is_zero()) continue;
        // The shop's own assigned group is used, or the common number when the field is blank.
        const std::string numer = ALLTRIM(pole(grupy, pole_s)).empty() ? wspolny : ALLTRIM(pole(grupy, pole_s));
        UzycieTabeli ma("W_MA", sk.katalog + "MA" + sk.numer, true);
        UzycieTabeli ob("W_OB", sk.katalog + "OB" + sk.numer, true);
        if (!ma.ok() || !ob.ok()) continue;
        xbase::Table& o = ob.t();
        const int ok_ = o.field_or_throw("KOD"), od_ = o.field_or_throw("DATA"), oi = o.field_or_throw("ILOSC"),
                  oc = o.field_or_throw("CENA_D"), otr = o.field_or_throw("TRESC");
        // With the SPRZEDAZ tag it seeks the code padded to 5 followed by the start date, then
        // reads while the code matches and the date is not past the end. Otherwise it scans every
        // movement and filters on TRESC, the code's value and both dates.
        const bool z_tagiem = o.set_order("SPRZEDAZ");
        for (std::uint32_t rek : karty_grupy(ma.t(), numer)) {
            ma.t().go(rek);
            const std::string kod = pole(ma.t(), "KOD");
            SprzedazSklepu::Pozycja p{ALLTRIM(kod), pole(ma.t(), "NAZWA"), {}, {}};
            auto wez = [&] {
                p.ilosc += Decimal::from_field(o, oi);
                // Each movement's value is rounded to two decimals before it is added, so the sum
                // is built from rounded lines.
                p.wartosc += (Decimal::from_field(o, oi) * Decimal::from_field(o, oc)).rounded(2);
            };
            if (z_tagiem) {
                const std::string k5 = core::pad_right(kod, 5);
                for (o.seek(k5 + od, true); !o.eof() && o.raw(ok_) == k5 && o.text(od_) <= do_; o.skip()) wez();
            } else {
                for (o.go_top(); !o.eof(); o.skip())
                    if (o.raw(otr) == "VEDUV" && wartosc_kodu(o.raw(ok_)) == wartosc_kodu(kod) && o.text(od_) >= od &&
                        o.text(od_) <= do_)
                        wez();
            }
            // Only goods with a positive total quantity count towards the group and appear in the
            // detail list.
            if (p.ilosc.sign() > 0) {
                wynik.w_grupie += p.wartosc;
                wynik.pozycje.push_back(p);
            }
        }
        out.push_back(std::move(wynik));
    }
    return out;
}

}  // namespace

void W_GRUPIE() {
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, T(" SPRZEDAŻ W GRUPIE TOWARÓW "_mz), core::SrodStyle::Shadowed);
    sys::Date od, do_;
    while (true) {
        auto& s = con().screen();
        s.put(3, 20, " W OKRESIE OD            DO            ", kol("W+/B"));
        std::vector<console::Field> pola{console::Field::day(3, 34, od), console::Field::day(3, 48, do_)};
        pola[0].when = [] {
            core::PODPO(T("Wpisz początek okresu zestawienia, F10 - Rezygnacja"_mz));
            return true;
        };
        pola[1].when = [] {
            core::PODPO(T("Wpisz koniec okresu zestawienia, F10 - Rezygnacja"_mz));
            return true;
        };
        auto w = console::read_form(pola);
        if (!w.saved) {
            core::REST_EK(ekran);
            return;
        }
        // A blank end date takes the start date, and the form repeats until the start is filled in
        // and the end is not before it, compared as text.
        if (do_.text() == std::string(8, ' ')) do_ = od;
        if (od.text() != std::string(8, ' ') && do_.text() >= od.text()) break;
    }
    UzycieTabeli g("GRUPY", "GRUPY");
    if (!g.ok()) {
        core::REST_EK(ekran);
        return;
    }
    xbase::Table& t = g.t();
    struct Grupa {
        std::uint32_t rek;
        std::string linia, nazwa;
    };
    std::vector<Grupa> grupy;
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip())
        grupy.push_back({t.recno(),
                         core::pad_right(ALLTRIM(pole(t, "NUMER")), 3) + kKreska + core::pad_right(pole(t, "PELNA_NAZ"), 24) +
                             kKreska + pole(t, "VAT"),
                         pole(t, "PELNA_NAZ")});
    if (grupy.empty()) {
        KOMUNIK({T("BRAK GRUP TOWARÓW"_mz)});
        core::REST_EK(ekran);
        return;
    }
    // Groups are listed by name; the records keep their numbers through rek.
    std::stable_sort(grupy.begin(), grupy.end(), [](const Grupa& a, const Grupa& b) { return a.nazwa < b.nazwa; });
    const std::string od_t = od.text(), do_t = do_.text();
    const std::string okres = dzien(od) + " - " + dzien(do_);
    auto& s = con().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(4, 0, 21, 33, ro);
    core::RAMKA(4, 34, 21, 79, ro);
    s.put(5, 1, "NR " + kKreska + core::pad_right("NAZWA", 24) + kKreska + "V.", kol("W+/B"));
    s.put(5, 35, T("VEDUV│  S-Ż RAZEM   │ S-Ż W GRUPIE  │ %UDZ "_mz), kol("W+/B"));
    s.put(3, 34, T(" SPRZEDAŻ W GRUPIE "_mz) + okres + " ", kol("GR+/B"));
    int start = 1;
    // The group whose statement the shops' table shows; the arrows move the
    // accent between the groups and that table.
    const Grupa* gr = nullptr;
    std::vector<SprzedazSklepu> wynik;
    std::vector<std::string> wiersze;
    Decimal razem, w_grupie;
    bool do_sklepow = false;
    while (true) {
        if (!do_sklepow) {
            core::PODPO(core::XCHR(27) + core::XCHR(26) +
                        T(":Akcent na sąsiednią kolumnę :ENTER:Wykonaj zestawienie  :F10:Koniec i powrót"_mz));
            bool w_prawo = false;
            console::ListChooserOptions lo;
            lo.colours = "W+/B,N/W";
            lo.start = start;
            lo.handler_fn = [&](int tryb, int item, int) -> int {
                start = item;
                if (tryb != ch::Exception) return ch::GoOn;
                const int k = con().last_key();
                if (k == key::Enter) return ch::Select;
                // Right moves to the shops' table only once a statement has been computed.
                if (k == key::Right && !wiersze.empty()) {
                    w_prawo = true;
                    return ch::Leave;
                }
                return k == key::Esc || k == key::F10 ? ch::Leave : ch::GoOn;
            };
            std::vector<std::string> linie;
            for (const auto& g_ : grupy) linie.push_back(g_.linia);
            const int wybor = console::list_chooser({7, 1, 20, 32}, linie, lo);
            // Enter recomputes for the highlighted group, while Right skips this and reopens the
            // previous statement; Esc or F10 ends the whole view.
            if (!w_prawo) {
                if (wybor == 0) break;
                gr = &grupy[static_cast<std::size_t>(start - 1)];
                t.go(gr->rek);
                std::vector<SprzedazSklepu> nowy = oblicz_grupe(t, od_t, do_t);
                // When no shop has data, a message is shown and the previous statement is kept.
                if (nowy.empty()) {
                    KOMUNIK({"Brak danych"});
                    continue;
                }
                wynik = std::move(nowy);
                razem = Decimal();
                w_grupie = Decimal();
                wiersze.clear();
                for (const auto& w : wynik) {
                    razem += w.razem;
                    w_grupie += w.w_grupie;
                    wiersze.push_back(core::pad_right("S-" + w.sklep, 5) + kKreska + w.razem.str(15, 2) + kKreska +
                                      (w.w_grupie.is_zero() ? std::string(15, ' ') : w.w_grupie.str(15, 2)) + kKreska +
                                      ulamek(w.w_grupie, w.razem));
                }
                const std::string suma = "RAZEM" + kKreska + razem.str(15, 2) + kKreska + w_grupie.str(15, 2) +
                                         kKreska + ulamek(w_grupie, razem);
                // The totals line sits under the shops' table on row 22.
                s.put(22, 35, suma, kol("GR+/B"));
            }
        }
        do_sklepow = false;
        // FW_GRUPIE: the shops' table; Enter shows a shop's goods, F2 prints.
        int start_s = 1;
        while (true) {
            core::PODPO(T("ENTER:Pozycje sklepu :F2:Wydruk :F10:Koniec i powrót"_mz));
            int akcja = 0;
            console::ListChooserOptions ls;
            ls.colours = "W+/B,N/W";
            ls.start = start_s;
            ls.handler_fn = [&](int tryb, int item, int) -> int {
                start_s = item;
                if (tryb != ch::Exception) return ch::GoOn;
                const int k = con().last_key();
                if (k == key::Enter) akcja = 1;
                if (k == key::F2) akcja = 2;
                // Left, Esc and F10 all return to the list of groups; Enter and F2 set the action
                // first.
                return akcja || k == key::Esc || k == key::F10 || k == key::Left ? ch::Leave : ch::GoOn;
            };
            console::list_chooser({7, 35, 20, 78}, wiersze, ls);
            if (akcja == 0) break;
            if (akcja == 2) {
                core::TabelaDoDruku d;
                d.wiersze = wiersze;
                d.tytul = ALLTRIM(gr->nazwa) + " (" + dzien(od) + "-" + dzien(do_) + ")";
                d.tytuly_kolumn = {{"VEDUV"}, {T("S-Ż RAZEM"_mz)}, {T("S-Ż W GRUPIE"_mz)}, {"%UDZ"}};
                d.sumy = {{"RAZEM", razem.str(15, 2), w_grupie.str(15, 2), ulamek(w_grupie, razem)}};
                core::DRUKUJ_TAB(d);
                continue;
            }
            // F_SZCZ: the shop's goods of the group by value.
            auto poz = wynik[static_cast<std::size_t>(start_s - 1)].pozycje;
            if (poz.empty()) {
                core::SOUND(300, 1);
                continue;
            }
            std::stable_sort(poz.begin(), poz.end(), [](const auto& a, const auto& b) { return a.wartosc > b.wartosc; });
            const Decimal grupa_sklepu = wynik[static_cast<std::size_t>(start_s - 1)].w_grupie;
            std::vector<std::string> szcz;
            for (const auto& p : poz) {
                // Whole quantities print without decimals but padded to the same width as those
                // with two decimals.
                const bool cale = p.ilosc.rounded(0) == p.ilosc;
                szcz.push_back(core::pad_left(p.kod, 5) + kKreska + core::pad_right(p.nazwa, 30) + kKreska +
                               (cale ? p.ilosc.str(10, 0) + "   " : p.ilosc.str(13, 2)) + kKreska + p.wartosc.str(12, 2) +
                               kKreska + ulamek(p.wartosc, grupa_sklepu));
            }
            core::SavedArea e = core::SAVE_EK(4, 0, 24, 79);
            core::RAMKA(4, 0, 21, 79, ro);
            s.put(5, 1, T(" KOD │NAZWA                         │    ILOŚĆ    │  WARTOŚĆ   │ %UDZ "_mz), kol("W+/B"));
            core::PODPO(T("F10 - Koniec i powrót na poprzednią tabelę"_mz));
            console::ListChooserOptions lsz;
            lsz.colours = "W+/B,N/W";
            lsz.handler_fn = [](int tryb, int, int) -> int {
                if (tryb != ch::Exception) return ch::GoOn;
                const int k = con().last_key();
                return k == key::Esc || k == key::F10 ? ch::Leave : ch::GoOn;
            };
            console::list_chooser({7, 1, 20, 78}, szcz, lsz);
            core::REST_EK(e);
        }
    }
    core::REST_EK(ekran);
}

// ---- internal codes by group ---------------------------------------------------

void WYDR_ZAKLADOWYCH() {
    // The upper limit for F5 comes from GRANICA of the first ZAKRES record, or 0 when the table is
    // empty.
    auto b = std::optional<int>();
    {
        UzycieTabeli z("ZAKRES", "ZAKRES");
        if (!z.ok()) return;
        z.t().go_top();
        b = z.t().eof() ? 0 : static_cast<int>(z.t().scaled(z.t().field_or_throw("GRANICA")));
    }
    UzycieTabeli ma("MA", "MA");
    UzycieTabeli g("GRUPY", "GRUPY");
    if (!ma.ok() || !g.ok()) return;
    struct Grupa {
        std::string numer, nazwa;
    };
    std::vector<Grupa> grupy;
    for (g.t().go_top(); !g.t().eof(); g.t().skip())
        if (!ALLTRIM(pole(g.t(), "NUMER")).empty())
            grupy.push_back({ALLTRIM(pole(g.t(), "NUMER")), pole(g.t(), "PELNA_NAZ")});
    if (grupy.empty()) {
        KOMUNIK({"Brak grup towarowych"});
        return;
    }
    std::stable_sort(grupy.begin(), grupy.end(), [](const Grupa& a, const Grupa& c) { return a.nazwa < c.nazwa; });
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, T(" TOWARY Z KODAMI ZAKŁADOWYMI "_mz), core::SrodStyle::Shadowed);
    core::SROD(2, " WYDRUK ", core::SrodStyle::Plain);
    auto& s = con().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(4, 25, 20, 54, ro);
    s.put(5, 26, T("      GRUPY TOWARÓW"_mz), kol("W+/B"));
    s.put(21, 25, "ENTER", kol("GR+/N"));
    s.put(21, 31, " Grupa    ", kol("W/N"));
    s.put(21, 41, "F5", kol("GR+/N"));
    s.put(21, 44, "Komplet", kol("W/N"));
    std::vector<std::string> linie;
    for (const auto& gr : grupy) linie.push_back(core::pad_right(gr.nazwa, 10));
    int akcja = 0, wybrana = 0;
    while (true) {
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // wybrana is 0 before the first chooser round, so the list starts at row 1.
        lo.start = std::max(1, wybrana);
        lo.handler_fn = [&](int tryb, int item, int) -> int {
            wybrana = item;
            if (tryb != ch::Exception) return ch::GoOn;
            const int k = con().last_key();
            if (k == key::Enter) akcja = 1;
            if (k == key::F5) akcja = 2;
            return akcja || k == key::Esc || k == key::F10 ? ch::Leave : ch::GoOn;
        };
        // The action is reset before each round, so leaving with Esc or F10 ends the loop.
        akcja = 0;
        console::list_chooser({7, 26, 19, 53}, linie, lo);
        if (akcja == 0) break;
        // WYZNACZ_GRUPE: the cards chosen, by name.
        struct Karta {
            std::string kod, nazwa;
        };
        std::vector<Karta> karty;
        xbase::Table& t = ma.t();
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            const int kod = wartosc_kodu(pole(t, "KOD"));
            // F5 takes every card whose code value is between 1 and the limit. Enter takes the
            // chosen group's cards whose KOD_KASA, trimmed, is shorter than 6 characters.
            const bool wybrana_karta =
                akcja == 2 ? kod >= 1 && kod <= *b
                           : core::ten_sam_numer(pole(t, "NUMER"), grupy[static_cast<std::size_t>(wybrana - 1)].numer) &&
                                 ALLTRIM(pole(t, "KOD_KASA")).size() < 6;
            if (wybrana_karta) karty.push_back({pole(t, "KOD"), pole(t, "NAZWA")});
        }
        std::stable_sort(karty.begin(), karty.end(), [](const Karta& a, const Karta& c) { return a.nazwa < c.nazwa; });
        if (karty.empty()) {
            KOMUNIK({T("Brak kodów zakładowych"_mz)});
            continue;
        }
        if (!core::DRUKARKA()) continue;
        const std::string tytul = akcja == 2 ? T("ZESTAWIENIE KODÓW ZAKŁADOWYCH"_mz)
                                             : ALLTRIM(grupy[static_cast<std::size_t>(wybrana - 1)].nazwa) +
                                                   T(" - KODY ZAKŁADOWE"_mz);
        int w = 0;
        const std::string ramka = "+" + std::string(40, '-') + "+";
        auto strona = [&] {
            core::druk_kod(core::EMUL("ELITE"));
            core::druk_at(0, 0, tytul);
            core::druk_at(1, 0, ramka);
            core::druk_at(2, 0, T("│  KOD               NAZWA               │"_mz));
            core::druk_at(3, 0, ramka);
            w = 4;
        };
        strona();
        for (const auto& k : karty) {
            // The closing rule is printed before each page break, so every page of the table is
            // boxed; at most 57 codes fit on a page.
            if (w > 60) {
                core::druk_at(w, 0, ramka);
                core::druk_eject();
                strona();
            }
            core::druk_at(w++, 0, T("│ "_mz) + core::pad_right(k.kod, 5) + T(" │ "_mz) + core::pad_right(k.nazwa, 30) + T(" │"_mz));
        }
        // Closes the last page's box before the printout ends.
        core::druk_at(w, 0, ramka);
        core::KDRUK();
    }
    core::REST_EK(ekran);
}

}  // namespace torva::catalogue
