/*
 * Checks, allocates and records goods codes. The internal code lives in KOD and must fit under the
 * bound that czytaj_granice reads from ZAKRES into XZAKRES; KOD_ZAKLADOWY, NASTEPNY_WOLNY,
 * PRZECENA_WOLNY, POPRAWNY_ZAKLADOWY, DOPISZ3_KOD and DOD_KODY all read that value, so it must be
 * read first. Weighing-scale barcodes "29nnnn" are kept in KOD_KASA, and additional barcodes are
 * kept in KODY tables as KOD_Z/KOD_K/W_KASIE rows. For another shop, checks and appends go to the
 * shop's own cards under SCIEZKA. The per-shop flag fields K_n and I_n are set by ustaw_flagi, and
 * WOLNE_KODY draws a report of code use across the shops of TAB_S.
 */
#include "catalogue/codes.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/barcodes.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::KOMUNIK;
using core::rs;
namespace key = console::key;

namespace {

// Copies a string_view into an owned string, so that the "_mz" literals can be stored, joined and
// passed on as ordinary text.
std::string T(std::string_view v) { return std::string(v); }

const std::string kKreska = T("│"_mz);

// Turns a colour spec such as "W+/B" or "GR+/R" into a console attribute.
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// The cards a code is checked against: the common base, or the shop's own
// cards for another shop.
struct MiejsceKart {
    // alias and plik are the area name and the file to open; tag_kodu orders by the internal code
    // and tag_kasy by the KOD_KASA barcode.
    std::string alias, plik, tag_kodu, tag_kasy;
};
// Picks the cards that code checks run against. For another shop these are its own card file under
// SCIEZKA with its own tags; otherwise they are MA with the tags KOD and KOD_KASA.
MiejsceKart karty_bazy() {
    auto& r = rs();
    if (r.INNY_SKLEP) return {r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA, r.KODY, r.KODY_KASA};
    return {"MA", "MA", "KOD", "KOD_KASA"};
}
// Unlike karty_bazy, always returns the shop's card file, even when INNY_SKLEP is false.
MiejsceKart karty_sklepu() {
    auto& r = rs();
    return {r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA, r.KODY, r.KODY_KASA};
}

// Builds "29" followed by the number zero-padded to four digits, so 37 gives "290037".
std::string kod_wagowy(int n) {
    char b[8];
    std::snprintf(b, sizeof b, "29%04d", n);
    return b;
}

// A small box with centred lines.
core::SavedArea ramka_z_tekstem(const std::vector<std::string>& linie, std::string_view kolor) {
    // The box is four columns wider than the longest line, one border and one space on each side,
    // and is centred on an 80-column screen from row 10. Two lines of 10 and 16 characters give
    // width 20, left 30 and bottom 13.
    std::size_t w = 0;
    for (const auto& l : linie) w = std::max(w, l.size());
    int szer = static_cast<int>(w) + 4, top = 10, left = (80 - szer) / 2;
    int bottom = top + static_cast<int>(linie.size()) + 1;
    // The covered screen is saved before drawing; the caller must pass the returned area to
    // REST_EK to remove the box.
    core::SavedArea ekran = core::SAVE_EK(top, left, bottom, left + szer - 1);
    core::RamkaOptions o;
    o.colour = std::string(kolor);
    core::RAMKA(top, left, bottom, left + szer - 1, o);
    auto& s = console::console().screen();
    // Each line is centred inside the longest one by half the difference in length.
    for (std::size_t i = 0; i < linie.size(); ++i)
        s.put(top + 1 + static_cast<int>(i), left + 2 + static_cast<int>((w - linie[i].size()) / 2), linie[i],
              kol(kolor));
    return ekran;
}

// Types a number into the active field: four back-spaces, then its digits.
void wpisz_liczbe(int n) {
    // The keys go into the keyboard buffer, so the next form read sees them as typing. The four
    // back-spaces clear up to four characters already in the field. For n=12 the buffer receives
    // BS BS BS BS '1' '2', and a short beep follows.
    auto& con = console::console();
    for (int i = 0; i < 4; ++i) con.push_key(key::Backspace);
    for (char c : std::to_string(n)) con.push_key(static_cast<unsigned char>(c));
    core::SOUND(300, 1);
}

// True when KODY_P.QL cannot be found; KOD_ZAKLADOWY then refuses codes in the price-cut range.
bool niema_kodow_przecen() { return !sys::file_exists(sys::resolve_path("KODY_P.QL")); }

// The weighing goods of the cards: number and name, in barcode order.
struct Wagowy {
    int numer;
    std::string nazwa;
};
// Collects cards whose trimmed KOD_KASA is six characters from "290000" to "299983". The number
// comes from the digits after "29", so "290037" gives 37. With the barcode tag the table is
// already ordered; without it the whole table is scanned and then stably sorted by number.
std::vector<Wagowy> towary_wagowe(xbase::Table& t, std::string_view tag) {
    std::vector<Wagowy> out;
    // KOD_KASA is looked up with field_or_throw; NAZWA may be absent, in which case names stay
    // empty.
    const int kk = t.field_or_throw("KOD_KASA"), naz = t.field_index("NAZWA");
    auto wez = [&] {
        std::string k = ALLTRIM(t.raw(kk));
        if (k.size() == 6 && k >= "290000" && k <= "299983")
            out.push_back({wartosc_kodu(k.substr(2)), naz >= 0 ? t.text(naz) : std::string()});
    };
    if (t.set_order(tag)) {
        // Soft seek to the first key at or after "29". The loop stops once the first six raw
        // characters pass "299983", because equal-length digit strings compare in numeric order.
        t.seek("29", true);
        for (; !t.eof() && t.raw(kk).substr(0, 6) <= "299983"; t.skip()) wez();
    } else {
        for (t.go_top(); !t.eof(); t.skip()) wez();
        std::stable_sort(out.begin(), out.end(), [](const Wagowy& a, const Wagowy& b) { return a.numer < b.numer; });
    }
    return out;
}

// The wanted key is padded with spaces to 13 characters to match the raw field. With the tag it is
// an exact seek; otherwise every record is compared.
bool wagowy_zajety(xbase::Table& t, std::string_view tag, int n) {
    const int kk = t.field_or_throw("KOD_KASA");
    const std::string szukany = core::pad_right(kod_wagowy(n), 13);
    if (t.set_order(tag)) return t.seek(szukany, false, true);
    for (t.go_top(); !t.eof(); t.skip())
        if (t.raw(kk) == szukany) return true;
    return false;
}

// Returns the lowest number from 1 that no card uses. If 1 and 2 are taken and 3 is free, it
// returns 3; if every number up to kOstatniWagowy is taken, it returns kOstatniWagowy + 1.
int wolny_wagowy(xbase::Table& t, std::string_view tag) {
    int n = 1;
    while (n <= kOstatniWagowy && wagowy_zajety(t, tag, n)) ++n;
    return n;
}

// One number field in a small box; the number, or nothing on Esc / F10.
std::optional<std::int64_t> pole_liczby(int row, std::string_view etykieta, std::string_view podpowiedz,
                                        std::int64_t start, std::function<bool(std::int64_t)> dobra,
                                        std::function<void()> f2 = {}) {
    // The box is the label width plus ten columns, centred, and spans the row above and below the
    // field.
    int szer = static_cast<int>(etykieta.size()) + 10, left = (80 - szer) / 2;
    core::SavedArea ekran = core::SAVE_EK(row - 1, left, row + 1, left + szer - 1);
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(row - 1, left, row + 1, left + szer - 1, o);
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    std::int64_t n = start;
    // The picture "@Z 9999" shows zero as blank and takes at most four digits; the field writes
    // straight into n, which is returned.
    std::vector<console::Field> pola{console::Field::numeric(row, left + 2, n, 0, "@Z 9999")};
    pola[0].label = std::string(etykieta);
    // The value is refused whenever core::BARCODE() reports true; otherwise the caller's check
    // decides.
    pola[0].valid = [&] {
        if (core::BARCODE()) return false;
        return dobra(n);
    };
    auto& con = console::console();
    // The hot keys are saved and put back, so the optional F2 action exists only while this form
    // is open.
    console::HotKeys stare = con.hot_keys();
    if (f2) con.set_hot_key(key::F2, f2);
    auto w = console::read_form(pola);
    con.set_hot_keys(stare);
    core::REST_EK(pod);
    core::REST_EK(ekran);
    // Esc or F10 leaves the form unsaved and gives nullopt, so callers can tell a cancel from an
    // entered 0.
    if (!w.saved) return std::nullopt;
    return n;
}

}  // namespace

// Reads the leading digits of the trimmed text and stops at the first non-digit: " 123A5" gives
// 123, and empty text or a non-digit start gives 0. It stops as soon as the value passes 99999999,
// so at most nine digits are read and the result fits an int.
int wartosc_kodu(std::string_view kod) {
    std::string t = ALLTRIM(kod);
    if (t.empty() || !(t[0] >= '0' && t[0] <= '9')) return 0;
    long v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
        if (v > 99999999) break;
    }
    return static_cast<int>(v);
}

// Right-aligns the code in five columns, so 42 gives "   42".
std::string klucz_kodu(int kod) { return core::pad_left(std::to_string(kod), 5); }

// Both ends of the service range count as services.
bool jest_usluga(int kod) { return kod >= kPierwszaUsluga && kod <= kOstatniaUsluga; }

// For another shop ZAKRES is opened under SCIEZKA. GRANICA comes from the first record, an empty
// table gives 0, and the value is stored in XZAKRES. If the table cannot be opened, the result is
// nullopt and XZAKRES keeps its old value.
std::optional<int> czytaj_granice() {
    auto& r = rs();
    UzycieTabeli z("ZAKRES", r.INNY_SKLEP ? r.SCIEZKA + "ZAKRES" : std::string("ZAKRES"));
    if (!z.ok()) return std::nullopt;
    z.t().go_top();
    int b = z.t().eof() ? 0 : static_cast<int>(z.t().scaled(z.t().field_or_throw("GRANICA")));
    r.XZAKRES = b;
    return b;
}

// One above the larger of the two inputs, jumping past the service range if it lands inside it.
// With ostatni 1200 and granica 1500 the result is 1501, or kOstatniaUsluga + 1 if 1501 is a
// service code.
int nastepny_kod_automatyczny(int ostatni, int granica) {
    int n = std::max(ostatni, granica) + 1;
    if (jest_usluga(n)) n = kOstatniaUsluga + 1;
    return n;
}

// Validates the pair of barcode and internal code in a form and returns true to accept it. Where a
// dialogue ends in a choice, kod_kasa is filled with a weighing code. kod is blanked to five
// spaces when it holds no usable number.
bool KOD_ZAKLADOWY(std::string& kod_kasa, std::string& kod) {
    auto& con = console::console();
    // Moving up skips every check, so the user can always go back to the previous field.
    if (con.last_key() == key::Up) return true;
    const int b = rs().XZAKRES;
    int n = wartosc_kodu(kod);
    if (n == 0) kod = "     ";
    const bool jest_kasa = !ALLTRIM(kod_kasa).empty(), jest_kod = n != 0;
    // Exactly one of the two codes may be filled; both together are refused.
    if (jest_kasa && jest_kod) {
        KOMUNIK({std::string(T("NALEŻY ZAREJESTROWAĆ TYLKO JEDEN KOD"_mz)), T("KRESKOWY LUB ZAKŁADOWY"_mz)});
        return false;
    }
    // The 500 codes just below the bound are kept for price cuts while KODY_P.QL is absent. With
    // bound 5000, the codes 4500 to 4999 are refused.
    if (jest_kod && b > 0 && n >= b - 500 && n < b && niema_kodow_przecen()) {
        KOMUNIK({T("Wpisany numer kodu znajduje się"_mz), T("w zakresie kodów tylko dla przecen"_mz)});
        return false;
    }
    if (jest_kasa) return true;
    // With neither code filled, the user is asked whether the goods are sold through a labelling
    // scale. Only 'T' leads on to a weighing code; any other answer refuses the entry.
    if (!jest_kod) {
        // The weighing-scale dialogue.
        const std::vector<std::string> brak{T("Kod kreskowy lub kod zakładowy"_mz), T("musi być zarejestrowany"_mz)};
        int k = 0;
        {
            core::SavedArea e = ramka_z_tekstem({T("Sprzedaż przez wagę"_mz), T("metkującą ( t/n )"_mz)}, "W+/B");
            while (true) {
                k = core::INKEY_TRAP(0);
                // Only T, N, F10 and Esc end the wait; every other key beeps.
                if (k == 'T' || k == 't' || k == 'N' || k == 'n' || k == key::F10 || k == key::Esc) break;
                core::SOUND(300, 1);
            }
            core::REST_EK(e);
        }
        if (k != 'T' && k != 't') {
            KOMUNIK(brak);
            return false;
        }
        MiejsceKart m = karty_bazy();
        UzycieTabeli karty(m.alias, m.plik);
        if (!karty.ok()) return false;
        std::vector<Wagowy> lista = towary_wagowe(karty.t(), m.tag_kasy);
        // Only the upper limit is checked here; 0 or a cancel is handled after the form returns.
        auto dobry_numer = [](std::int64_t v) { return v <= kOstatniWagowy; };
        // When no weighing goods exist yet, the number is simply typed in. The code is padded to
        // the width of kod_kasa, but at least 6.
        if (lista.empty()) {
            auto v = pole_liczby(12, T("NR TOWARU W WADZE METKUJĄCEJ"_mz),
                                 T("Wpisz Nr towaru stosowany w wadze metkującej"_mz), 0, dobry_numer);
            if (!v || *v == 0) return false;
            kod_kasa = core::pad_right(kod_wagowy(static_cast<int>(*v)), std::max<std::size_t>(kod_kasa.size(), 6));
            return true;
        }
        std::vector<std::string> wiersze;
        // Each row holds the number right-aligned in four columns, a separator and the goods name.
        for (const auto& w : lista) wiersze.push_back(core::pad_left(std::to_string(w.numer), 4) + kKreska + w.nazwa);
        const int top = 4, left = 20, bottom = 20, right = 59;
        core::SavedArea ekran = core::SAVE_EK(top, left, bottom, right);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.header_rule = 2;
        o.columns = std::string(T("    │"_mz));
        core::RAMKA(top, left, bottom, right, o);
        auto& s = con.screen();
        s.put(top + 1, left + 1, " NR", kol("W+/B"));
        s.put(top + 1, left + 6, "NAZWA TOWARU", kol("W+/B"));
        core::SavedArea pod = core::PODPO(core::XCHR(24) + core::XCHR(25) +
                                              T(":Zmiana wskaźnika :F5:Rejestracja kodu wagowego :F10:Rezygnacja z rejestracji"_mz),
                                          true, true);
        std::optional<int> wybrany;
        console::ListChooserOptions lo;
        // The cursor starts on the last row, the highest number in use.
        lo.start = static_cast<int>(wiersze.size());
        lo.window_row = std::min(static_cast<int>(wiersze.size()), bottom - top - 3) - 1;
        lo.colours = "W+/B,N/W";
        // Reacts only in Exception mode. F10 or Esc leaves without a choice; F5 asks for a new
        // number, offering one above the highest listed, and F2 in that form types the first free
        // number.
        lo.handler_fn = [&](int mode, int, int) -> int {
            if (mode != console::chooser::Exception) return console::chooser::GoOn;
            int kl = con.last_key();
            if (kl == key::F10 || kl == key::Esc) return console::chooser::Leave;
            if (kl != key::F5) return console::chooser::GoOn;
            // WAGA_MET: a number for the new weighing goods.
            while (true) {
                auto v = pole_liczby(12, T("NUMER W WADZE METKUJĄCEJ"_mz),
                                     T("Zarejestruj Nr w wadze metkującej, F2 - Pierwszy wolny kod"_mz),
                                     lista.back().numer + 1, dobry_numer, [&] {
                                         int n = wolny_wagowy(karty.t(), m.tag_kasy);
                                         for (char c : std::to_string(n)) con.push_key(static_cast<unsigned char>(c));
                                     });
                // A cancel or 0 returns to the list rather than closing it.
                if (!v || *v == 0) return console::chooser::GoOn;
                // A taken number is announced and the list stays open.
                if (wagowy_zajety(karty.t(), m.tag_kasy, static_cast<int>(*v))) {
                    KOMUNIK({"Ten kod jest wykorzystany"});
                    return console::chooser::GoOn;
                }
                wybrany = static_cast<int>(*v);
                return console::chooser::Leave;
            }
        };
        console::list_chooser({top + 3, left + 1, bottom - 1, right - 1}, wiersze, lo);
        core::REST_EK(pod);
        core::REST_EK(ekran);
        // Leaving the list without a chosen number refuses the entry with the same message as
        // answering no.
        if (!wybrany) {
            KOMUNIK(brak);
            return false;
        }
        kod_kasa = core::pad_right(kod_wagowy(*wybrany), std::max<std::size_t>(kod_kasa.size(), 6));
        return true;
    }
    // With a bound set, a code above it is accepted only if it is a service code.
    if (b > 0 && n > b && !jest_usluga(n)) {
        KOMUNIK({T("Zakres dowolnie ustalanych kodów"_mz), "wynosi " + std::to_string(b)});
        return false;
    }
    // Codes within the bound must not already be on a card in karty_bazy. With bound 0 this is
    // skipped and any positive code passes.
    if (n <= b) {
        MiejsceKart m = karty_bazy();
        UzycieTabeli karty(m.alias, m.plik);
        if (!karty.ok()) return false;
        if (szukaj_kodu(karty.t(), m.tag_kodu, n)) {
            std::string nazwa = pole(karty.t(), "NAZWA");
            const std::string numer = " " + ALLTRIM(kod) + " ";
            std::string linia = "Kod" + numer + T("zajęty"_mz);
            core::SavedArea e = ramka_z_tekstem({linia, nazwa}, "W+/R");
            const int w = static_cast<int>(std::max(linia.size(), nazwa.size()));
            // Repeats the centring in ramka_z_tekstem and adds 3 for "Kod", so the number is
            // redrawn over its place in the first line (row 11). With a 14-character line and a
            // 20-character name the box starts at 28, and 28+2+3+3 gives column 36.
            const int x = (80 - (w + 4)) / 2 + 2 + (w - static_cast<int>(linia.size())) / 2 + 3;
            console::console().screen().put(11, x, numer, kol("GR+/R"));
            core::INKEY_TRAP(0);
            core::REST_EK(e);
            return false;
        }
    }
    return true;
}

// Gives 1 when the cards cannot be opened.
int WOLNY_WAGA() {
    MiejsceKart m = karty_bazy();
    UzycieTabeli karty(m.alias, m.plik);
    if (!karty.ok()) return 1;
    return wolny_wagowy(karty.t(), m.tag_kasy);
}

// Starts at the typed number, or 1, and moves past each code already taken while still within the
// bound, then types the result into the field. With bound 3000, typed 10, and 10 and 11 taken, it
// types 12. With bound 0 the number is typed unchanged.
int NASTEPNY_WOLNY(std::string_view wpisany) {
    const int b = rs().XZAKRES;
    int n = wartosc_kodu(wpisany);
    if (n == 0) n = 1;
    MiejsceKart m = karty_bazy();
    UzycieTabeli karty(m.alias, m.plik);
    if (karty.ok())
        while (b > 0 && n <= b && szukaj_kodu(karty.t(), m.tag_kodu, n)) ++n;
    wpisz_liczbe(n);
    return n;
}

// Searches the shop's own cards, starting no lower than 1000 below the bound. With bound 5000 and
// nothing typed, the search starts at 4000. If every code up to the bound is taken, the result is
// the bound plus 1.
int PRZECENA_WOLNY(std::string_view wpisany) {
    const int b = rs().XZAKRES;
    int n = wartosc_kodu(wpisany);
    if (n == 0) n = 1;
    n = std::max(n, b - 1000);
    MiejsceKart m = karty_sklepu();
    UzycieTabeli karty(m.alias, m.plik);
    if (karty.ok())
        while (n <= b && szukaj_kodu(karty.t(), m.tag_kodu, n)) ++n;
    wpisz_liczbe(n);
    return n;
}

// Accepts a non-empty, free code from 2000 below the bound up to the bound itself, both included;
// with bound 5000 that is 3000 to 5000. Occupancy is checked in the shop's own cards.
bool POPRAWNY_ZAKLADOWY(std::string_view kod) {
    const int b = rs().XZAKRES;
    if (ALLTRIM(kod).empty()) {
        KOMUNIK({T("Wpisz Nr kodu zakładowego"_mz)});
        return false;
    }
    int n = wartosc_kodu(kod);
    if (n < b - 2000 || n > b) {
        KOMUNIK({T("Nr kodu musi mieścić się w zakresie"_mz), std::to_string(b - 2000) + " - " + std::to_string(b)});
        return false;
    }
    MiejsceKart m = karty_sklepu();
    UzycieTabeli karty(m.alias, m.plik);
    if (!karty.ok()) return false;
    if (szukaj_kodu(karty.t(), m.tag_kodu, n)) {
        KOMUNIK({T("Kod zajęty"_mz), pole(karty.t(), "NAZWA")});
        return false;
    }
    return true;
}

// Checks the KOD_TORVA value against the currently selected area. It accepts at once when the
// value is empty, when no table is selected or when the field is missing.
bool KOD_UNIKALNY(std::string_view kod, bool bezwarunkowo) {
    std::string szukany = ALLTRIM(kod);
    if (szukany.empty()) return true;
    xbase::Table* t = core::obszary().table();
    if (!t) return true;
    const int f = t->field_index("KOD_TORVA");
    if (f < 0) return true;
    // Unless forced, a card that already holds this value counts as unique. With bezwarunkowo the
    // current record gets no such exemption.
    if (!bezwarunkowo && ALLTRIM(t->raw(f)) == szukany) return true;
    // The order and record are saved and restored around the natural-order scan, so the caller's
    // position is unchanged.
    const int order = t->order();
    const std::uint32_t rec = t->recno();
    t->commit();
    t->set_order(0);
    std::string inny;
    bool jest = false;
    for (t->go_top(); !t->eof(); t->skip())
        if (ALLTRIM(t->raw(f)) == szukany) {
            jest = true;
            inny = ALLTRIM(pole(*t, "KOD"));
            break;
        }
    t->set_order(order);
    t->go(rec);
    if (jest) {
        // The message names the KOD of the first other card found with the value.
        KOMUNIK({T("TEN NUMER JEST JUŻ WYKORZYSTANY"_mz), "DLA TOWARU O KODZIE " + inny}, "GR+/R");
        return false;
    }
    return true;
}

// Takes a released code from KODY_Z that lies above the bound. It returns five spaces when the
// table cannot be opened or locked, or when no such code exists.
std::string ZWOLNIONY_KOD() {
    auto& r = rs();
    const int b = r.XZAKRES;
    UzycieTabeli zw("KODY_ZW", r.SCIEZKA + "KODY_ZW", true);
    if (!zw.ok()) return "     ";
    zw.wybierz();
    if (!core::CHRON_DBF(5)) return "     ";
    xbase::Table& t = zw.t();
    const int f = t.field_or_throw("KOD");
    std::string wynik = "     ";
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip()) {
        // A code taken (or dropped) before stays behind as a deleted record.
        if (t.deleted() || ALLTRIM(t.raw(f)).empty()) continue;
        int n = wartosc_kodu(t.raw(f));
        // Every non-blank record the scan reaches is deleted, the returned one included. With
        // bound 5000 and records 4100 then 5200, both are deleted and "5200 " is returned.
        t.delete_record();
        if (n > b) {
            wynik = core::pad_right(std::to_string(n), 5);
            break;
        }
    }
    core::ODBLOK(zw.alias());
    return wynik;
}

// Copies the current MA card into the shop's cards under a new internal code and records the code
// and barcode pair in the shop's KODY.
bool DOPISZ3_KOD(std::string_view kod_kasa, std::string_view numer_grupy, std::string_view grupa_kasy) {
    auto& r = rs();
    const int b = r.XZAKRES;
    auto& o = core::obszary();
    xbase::Table* ma = o.table("MA");
    MiejsceKart m = karty_sklepu();
    UzycieTabeli karty(m.alias, m.plik);
    if (!ma || !karty.ok()) return false;
    xbase::Table& t = karty.t();
    int n = 0;
    // For another shop a released code is tried first.
    if (r.INNY_SKLEP) n = wartosc_kodu(ZWOLNIONY_KOD());
    // Otherwise the next code comes from the highest existing code from 1 to MAX_PLU that is not a
    // service code. With highest 5400 and bound 5000 it is 5401.
    if (n == 0) {
        int najwyzszy = 0;
        const int f = t.field_or_throw("KOD");
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            int v = wartosc_kodu(t.raw(f));
            if (v >= 1 && v <= r.MAX_PLU && !jest_usluga(v)) najwyzszy = std::max(najwyzszy, v);
        }
        n = nastepny_kod_automatyczny(najwyzszy, b);
    }
    if (r.INNY_SKLEP && n > kLimitInnegoSklepu) {
        KOMUNIK({"BRAK MIEJSCA NA KOD W KASIE"});
        return false;
    }
    karty.wybierz();
    if (!core::APPEND_B(5)) return false;
    // Every field of the common card that the shop's cards also have.
    for (int i = 0; i < ma->field_count(); ++i) {
        const auto& fi = ma->fields()[static_cast<std::size_t>(i)];
        const int g = t.field_index(fi.name);
        if (g < 0) continue;
        const auto& gi = t.fields()[static_cast<std::size_t>(g)];
        if (gi.type != fi.type) continue;
        if (fi.type == 'N') {
            if (gi.decimals == fi.decimals) {
                try {
                    t.set_scaled(g, ma->scaled(i));
                } catch (const std::exception&) {
                    // a value too wide for the shop's field stays blank there
                }
            }
        } else if (fi.type == 'C') {
            t.set_text(g, ma->text(i));
        } else if (gi.length == fi.length) {
            t.set_raw(g, ma->raw(i));
        }
    }
    // These fields overwrite what was copied from the common card. NowaWInnym sets K_1 to K_5 to
    // '2'.
    ustaw_pole(t, "KOD", core::tekst_nowego_kodu(n));
    ustaw_pole(t, "KOD_KASA", kod_kasa);
    ustaw_pole(t, "NUMER", ALLTRIM(numer_grupy));
    ustaw_pole(t, "GRUPA", ALLTRIM(grupa_kasy));
    ustaw_flagi(t, ZmianaKarty::NowaWInnym);
    if (r.ZMIANA_VAT && t.field_index("VAT_2010") >= 0)
        ustaw_pole(t, "VAT_2010", core::S_VAT_2010(pole(t, "VAT")));
    core::ODBLOK(m.alias);
    // Returns false here if the pair cannot be added, even though the card has already been
    // appended.
    UzycieTabeli kody("KODY_S", r.SCIEZKA + "KODY");
    if (!kody.ok()) return false;
    kody.wybierz();
    if (!core::APPEND_B(5)) return false;
    ustaw_pole(kody.t(), "KOD_Z", std::to_string(n));
    ustaw_pole(kody.t(), "KOD_K", kod_kasa);
    core::ODBLOK(kody.alias());
    return true;
}

// Records a shop number and code in BLEDY once; a pair already there returns true with nothing
// written. The two keys are padded to 6 and 5 characters to match the raw fields. It returns false
// only when the table cannot be opened or appended to.
bool BLAD_ZAPISU(std::string_view sklep, std::string_view kod) {
    UzycieTabeli bl("BLEDY", "BLEDY", true);
    if (!bl.ok()) return false;
    xbase::Table& t = bl.t();
    const std::string s = core::pad_right(sklep, 6), k = core::pad_right(kod, 5);
    const int fs = t.field_or_throw("VEDUV"), fk = t.field_or_throw("KOD");
    t.set_order(0);
    for (t.go_top(); !t.eof(); t.skip())
        if (t.raw(fs) == s && t.raw(fk) == k) return true;
    bl.wybierz();
    if (!core::APPEND_B(5)) return false;
    t.set_text(fs, s);
    t.set_text(fk, k);
    core::ODBLOK(bl.alias());
    return true;
}

void ustaw_flagi(xbase::Table& karta, ZmianaKarty zmiana) {
    // Walks the one-character fields prefix1 to prefixN, skips any the card does not have, and
    // writes only values that change.
    auto pisz = [&](const char* prefiks, int ile, auto&& nowa) {
        for (int i = 1; i <= ile; ++i) {
            int f = karta.field_index(std::string(prefiks) + std::to_string(i));
            if (f < 0) continue;
            char stara = karta.raw(f)[0];
            char v = nowa(stara);
            if (v != stara) karta.set_text(f, std::string(1, v));
        }
    };
    // procz2 writes w except where the flag is already '2'; gdy_puste writes w only into a blank
    // flag; zawsze always writes w. For VatGrupy, K_1='2' stays and K_2=' ' becomes '1'.
    auto procz2 = [](char w) { return [w](char s) { return s == '2' ? s : w; }; };
    auto gdy_puste = [](char w) { return [w](char s) { return s == ' ' ? w : s; }; };
    auto zawsze = [](char w) { return [w](char) { return w; }; };
    switch (zmiana) {
        case ZmianaKarty::VatGrupy: pisz("K_", 5, procz2('1')); break;
        case ZmianaKarty::NowaWInnym: pisz("K_", 5, zawsze('2')); break;
        case ZmianaKarty::NowaCena:
            pisz("K_", 10, gdy_puste('3'));
            pisz("I_", 5, gdy_puste('3'));
            break;
        case ZmianaKarty::NowyTowar:
            pisz("K_", 10, zawsze('2'));
            pisz("I_", 5, zawsze('2'));
            break;
        case ZmianaKarty::KorektaWspolna: pisz("K_", 10, zawsze('1')); break;
        case ZmianaKarty::KorektaSklepu:
            pisz("K_", 10, procz2('1'));
            pisz("I_", 5, procz2('1'));
            break;
        case ZmianaKarty::Rabaty: pisz("K_", 10, gdy_puste('1')); break;
    }
}


// ---- the code occupancy report ----------------------------------------------

namespace {

// The wait box of a walk over the shops: the shop's name and a 20-cell bar.
class PudloPostepu {
public:
    // Draws the box at rows 9 to 14 and columns 27 to 52, with the title centred in its 24 inner
    // columns.
    explicit PudloPostepu(std::string tytul) : tytul_(std::move(tytul)) {
        ekran_ = core::SAVE_EK(9, 27, 14, 52);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(9, 27, 14, 52, o);
        console::console().screen().put(10, 28 + (24 - static_cast<int>(tytul_.size())) / 2, tytul_, kol("W+/B"));
    }
    // The box disappears when the object goes out of scope, including on early returns.
    ~PudloPostepu() { core::REST_EK(ekran_); }
    void krok(std::string_view nazwa, std::size_t zrobione, std::size_t wszystkie) {
        auto& s = console::console().screen();
        s.put(11, 28, core::pad_right(std::string(" ") + std::string(nazwa), 24), kol("GR+/B"));
        // Filled cells are done times 20 divided by the total, so 3 of 8 gives 7 cells; a total of
        // zero gives a full bar.
        std::size_t pelne = wszystkie ? zrobione * 20 / wszystkie : 20;
        std::string pasek;
        for (std::size_t i = 0; i < 20; ++i) pasek += i < pelne ? T("█"_mz) : T("░"_mz);
        s.put(13, 30, pasek, kol("W+/B"));
        console::console().refresh();
    }

private:
    std::string tytul_;
    core::SavedArea ekran_;
};

}  // namespace

// Shows, for each shop of TAB_S, how many codes of its MA<number> are internal, service, barcode
// and additional. The bound is read from the local ZAKRES. If any shop's table fails to open, it
// returns with no report.
void WOLNE_KODY() {
    auto& r = rs();
    int b = 0;
    {
        UzycieTabeli z("ZAKRES", "ZAKRES");
        if (!z.ok()) return;
        z.t().go_top();
        if (!z.t().eof()) b = static_cast<int>(z.t().scaled(z.t().field_or_throw("GRANICA")));
    }
    struct Linia {
        std::string nazwa;
        int zakl = 0, usl = 0, kresk = 0, dod = 0;
    };
    std::vector<Linia> linie;
    {
        PudloPostepu pudlo(T("Proszę czekać"_mz));
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
            const auto& sk = r.TAB_S[i];
            pudlo.krok(sk.nazwa, i, r.TAB_S.size());
            Linia l;
            l.nazwa = sk.nazwa;
            {
                UzycieTabeli ma("WK_MA", sk.katalog + "MA" + sk.numer);
                if (!ma.ok()) return;
                xbase::Table& t = ma.t();
                const int f = t.field_or_throw("KOD");
                int wszystkie_nad = 0;
                t.set_order(0);
                for (t.go_top(); !t.eof(); t.skip()) {
                    if (ALLTRIM(t.raw(f)).empty()) continue;
                    int n = wartosc_kodu(t.raw(f));
                    // Internal codes run from 1 to the bound. Service codes are counted by range,
                    // and everything above the bound up to 99999 is counted together.
                    if (n >= 1 && n <= b) ++l.zakl;
                    if (jest_usluga(n)) ++l.usl;
                    if (n > b && n <= 99999) ++wszystkie_nad;
                }
                // When the service range lies above the bound, the services were counted among the
                // codes above it and are taken out. With bound 5000, 40 codes above it and 6
                // services, that gives 34 barcode codes.
                l.kresk = wszystkie_nad - (b < kPierwszaUsluga ? l.usl : 0);
            }
            {
                UzycieTabeli kody("WK_KODY", sk.katalog + "KODY");
                if (!kody.ok()) return;
                xbase::Table& t = kody.t();
                const int w = t.field_or_throw("W_KASIE"), k = t.field_or_throw("KOD_K");
                t.set_order(0);
                for (t.go_top(); !t.eof(); t.skip())
                    if (t.raw(w) == "d" && !ALLTRIM(t.raw(k)).empty()) ++l.dod;
            }
            linie.push_back(l);
        }
        pudlo.krok("", r.TAB_S.size(), r.TAB_S.size());
    }

    const std::vector<std::string> naglowki{T("ZAKŁADOWE"_mz), T(" USŁUGI "_mz), "KRESKOWE", " RAZEM ", "DODATKOWE"};
    // A number right-aligned in five columns and two spaces, then right-aligned again to its
    // header's width.
    auto komorka = [](int n, std::size_t szer) { return core::pad_left(core::pad_left(std::to_string(n), 5) + "  ", szer); };
    std::vector<std::string> wiersze;
    for (const auto& l : linie) {
        std::string w = " " + core::pad_right(l.nazwa, 15);
        const int liczby[] = {l.zakl, l.usl, l.kresk, l.zakl + l.usl + l.kresk, l.dod};
        for (std::size_t i = 0; i < 5; ++i) w += kKreska + komorka(liczby[i], naglowki[i].size());
        wiersze.push_back(w);
    }
    // 16 columns for the shop name, plus each header and its separator.
    std::size_t szer = 16;
    for (const auto& h : naglowki) szer += 1 + h.size();
    const int left = (80 - static_cast<int>(szer) - 2) / 2, right = left + static_cast<int>(szer) + 1;
    // At least one row of space is kept, and the box never goes below row 22.
    const int top = 4, bottom = std::min(22, top + 4 + static_cast<int>(std::max<std::size_t>(wiersze.size(), 1)));
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(2, T(" ZAJĘTOŚĆ KODÓW NA SKLEPACH "_mz), core::SrodStyle::Shadowed);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    core::RAMKA(top, left, bottom, right, o);
    std::string glowa = " VEDUV          ";
    for (const auto& h : naglowki) glowa += kKreska + h;
    auto& s = console::console().screen();
    s.put(top + 1, left + 1, glowa, kol("W+/B"));
    core::PODPO(T("F10 - Rezygnacja i powrót do MENU"_mz));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [](int mode, int, int) -> int {
        // NoItem is handled too, so F10 or Esc can still leave when there are no shops.
        if (mode != console::chooser::Exception && mode != console::chooser::NoItem) return console::chooser::GoOn;
        int k = console::console().last_key();
        return k == key::F10 || k == key::Esc ? console::chooser::Leave : console::chooser::GoOn;
    };
    console::list_chooser({top + 3, left + 1, bottom - 1, right - 1}, wiersze, lo);
    core::REST_EK(ekran);
}

// ---- additional barcodes of a common card -------------------------------------

namespace {

// Dopisany means added, Zajety means the barcode was already there, and Blokada means the table
// could not be selected, locked or appended to.
enum class Dopisanie { Dopisany, Zajety, Blokada };

// Appends the pair (code, barcode, mark) to the open code table of `alias`
// unless the barcode is there already. The look-up and the append happen
// under the table's lock, so that two stations adding one barcode at the
// same time give one record.
Dopisanie dopisz_pare(std::string_view alias, std::string_view kod_z, std::string_view kod_k, std::string_view znak) {
    auto& o = core::obszary();
    o.select(alias);
    xbase::Table* t = o.table();
    if (!t || !core::CHRON_DBF(5)) return Dopisanie::Blokada;
    const int fk = t->field_or_throw("KOD_K");
    // Padded to 13 characters to match the raw KOD_K field. The KOD_K tag is used when present,
    // otherwise a linear scan, and the caller's order is restored either way.
    const std::string szukany = core::pad_right(kod_k, 13);
    bool jest = false;
    const int order = t->order();
    if (t->set_order("KOD_K")) {
        jest = t->seek(szukany, false, true);
    } else {
        t->set_order(0);
        for (t->go_top(); !t->eof() && !jest; t->skip()) jest = t->raw(fk) == szukany;
    }
    t->set_order(order);
    if (jest) {
        core::ODBLOK(alias);
        return Dopisanie::Zajety;
    }
    // A failed append still releases the lock before reporting Blokada.
    if (t->append_blank() != xbase::LockStatus::Ok) {
        core::ODBLOK(alias);
        return Dopisanie::Blokada;
    }
    ustaw_pole(*t, "KOD_Z", kod_z);
    t->set_text(fk, kod_k);
    ustaw_pole(*t, "W_KASIE", znak);
    core::ODBLOK(alias);
    return Dopisanie::Dopisany;
}

}  // namespace

// Lists and edits the additional barcodes of the current card. With cudza_baza in another shop it
// works on that shop's cards and its KODY under SCIEZKA; otherwise it uses MA and the local KODY.
void DOD_KODY(bool cudza_baza) {
    auto& r = rs();
    const bool w_innym = cudza_baza && r.INNY_SKLEP;
    auto& o = core::obszary();
    const std::string alias_kart = w_innym ? r.KARTOTEKA : std::string("MA");
    xbase::Table* karta = o.table(alias_kart);
    // the card picker of a document holds another shop's cards under MA
    if (!karta && w_innym) karta = o.table("MA");
    if (!karta || karta->eof()) return;
    const int b = r.XZAKRES;
    const std::string kod = ALLTRIM(pole(*karta, "KOD"));
    const std::string kasa_karty = pole(*karta, "KOD_KASA");
    // Cards whose code is below the bound get no additional barcodes.
    if (wartosc_kodu(kod) < b) {
        KOMUNIK({T("Towar z kodem zakładowym"_mz)});
        return;
    }
    UzycieTabeli kody("DOD_KODY", w_innym ? r.SCIEZKA + "KODY" : std::string("KODY"));
    if (!kody.ok()) return;
    xbase::Table& t = kody.t();
    const int fz = t.field_or_throw("KOD_Z"), fk = t.field_or_throw("KOD_K"), fw = t.field_or_throw("W_KASIE"),
              fu = t.field_index("KOD_USUN");

    struct Pozycja {
        std::uint32_t rekord;
        std::string kod_k, znak;
    };
    // Rereads on each round the KODY rows whose KOD_Z number matches the card and whose KOD_K is
    // filled. Each row's record number is kept for F7.
    auto czytaj = [&] {
        std::vector<Pozycja> out;
        const std::string klucz = core::pad_right(kod, 5);
        t.commit();
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (wartosc_kodu(t.raw(fz)) == wartosc_kodu(kod) && !ALLTRIM(t.raw(fk)).empty())
                out.push_back({t.recno(), t.text(fk), t.text(fw)});
        (void)klucz;
        return out;
    };
    // Every shop of the list that is not computerised, in order.
    auto sklepy = [&] {
        std::vector<const core::SklepTab*> out;
        for (const auto& s : r.TAB_S)
            if (!s.skomputeryzowany) out.push_back(&s);
        return out;
    };

    const int top = 5, left = 24, bottom = 19, right = 45;
    core::SavedArea ekran = core::SAVE_EK(top, left, 24, 79);
    auto& con = console::console();
    auto& s = con.screen();
    int start = 1;
    bool pierwszy_raz = true;
    // Each change sets odswiez, so the list is rebuilt from the table; leaving without a change
    // ends the loop.
    while (true) {
        std::vector<Pozycja> lista = czytaj();
        std::vector<std::string> wiersze;
        for (const auto& p : lista) wiersze.push_back(p.kod_k + kKreska + (p.znak == "*" ? "*" : " "));
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.header_rule = 2;
        core::RAMKA(top, left, bottom, right, ro);
        s.put(top + 1, left + 2, T("KOD ZAKŁ. "_mz) + kod, kol("W+/B"));
        core::PODPO(T(":Wpisz / odczytaj kod towaru :F7:Likwidacja tego kodu  :F10:Rezygnacja i powrót"_mz));
        // The empty-list message appears only on the first display.
        if (lista.empty() && pierwszy_raz) KOMUNIK({T("Brak kodów kreskowych"_mz)});
        pierwszy_raz = false;
        bool odswiez = false;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // The remembered item is clamped into the new list, which may have become shorter.
        lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(wiersze.size())));
        lo.handler_fn = [&](int mode, int item, int row) -> int {
            if (mode != console::chooser::Exception && mode != console::chooser::NoItem) return console::chooser::GoOn;
            const int k = con.last_key();
            if (k == key::F10 || k == key::Esc) return console::chooser::Leave;
            // The item under the cursor is remembered so the rebuilt list opens on it.
            start = item;
            // A digit starts a new barcode. The key is pushed back so it becomes the first
            // character of the field.
            if (k >= '0' && k <= '9') {
                // A new additional barcode of the card.
                std::string nowy(13, ' '), znak = " ";
                // The form opens on the row below the cursor, capped to the last row inside the
                // box.
                const int w = top + 3 + std::min(row + 1, bottom - top - 4);
                std::vector<console::Field> pola{console::Field::character(w, left + 1, nowy),
                                                 console::Field::character(w, left + 15, znak)};
                pola[0].valid = [&] {
                    core::PODPO("Wpisz kolejny kod kreskowy towaru, F10 - Rezygnacja");
                    return core::KOD_KRESKOWY(nowy, true);
                };
                pola[1].when = [&] {
                    core::PODPO(T("Jeśli ten kod nie ma być wysyłany do kasy wpisz \"*\", F10 - Rezygnacja"_mz));
                    return true;
                };
                pola[1].valid = [&] { return znak == "*" || znak == " "; };
                con.push_key(k);
                core::PODPO("Wpisz kolejny kod kreskowy towaru, F10 - Rezygnacja");
                auto wynik = console::read_form(pola);
                odswiez = true;
                if (!wynik.saved || ALLTRIM(nowy).empty()) return console::chooser::Leave;
                const std::string kod_k = ALLTRIM(nowy);
                // A '*' mark is stored as "*"; otherwise "d", the mark WOLNE_KODY counts as an
                // additional code.
                Dopisanie d = dopisz_pare(kody.alias(), kod, kod_k, znak == "*" ? "*" : "d");
                if (d == Dopisanie::Zajety) {
                    KOMUNIK({T("Taki kod jest już zarejestrowany"_mz)});
                    return console::chooser::Leave;
                }
                if (d == Dopisanie::Blokada) return console::chooser::Leave;
                // Only for common cards is the barcode copied to each shop in sklepy(). A shop's
                // own code is found as the KOD_Z of its row whose KOD_K equals this card's
                // KOD_KASA. Shops without that row are skipped, and shops that cannot be opened or
                // written are logged through BLAD_ZAPISU.
                if (!(cudza_baza && r.INNY_SKLEP)) {
                    for (const core::SklepTab* sk : sklepy()) {
                        UzycieTabeli sk_kody("DK_" + sk->numer, sk->katalog + "KODY", true);
                        if (!sk_kody.ok()) {
                            BLAD_ZAPISU(sk->numer, kod);
                            continue;
                        }
                        xbase::Table& st = sk_kody.t();
                        const int sk_k = st.field_or_throw("KOD_K"), sk_z = st.field_or_throw("KOD_Z");
                        const std::string wlasny = core::pad_right(ALLTRIM(kasa_karty), 13);
                        std::string kod_sklepu;
                        bool znaleziony = false;
                        if (st.set_order("KOD_K")) {
                            znaleziony = !ALLTRIM(wlasny).empty() && st.seek(wlasny, false, true);
                        } else {
                            for (st.go_top(); !st.eof() && !znaleziony; st.skip())
                                znaleziony = !ALLTRIM(wlasny).empty() && st.raw(sk_k) == wlasny;
                            if (znaleziony) st.skip(-1);
                        }
                        if (!znaleziony) continue;
                        kod_sklepu = ALLTRIM(st.raw(sk_z));
                        if (dopisz_pare(sk_kody.alias(), kod_sklepu, kod_k, "d") == Dopisanie::Blokada)
                            BLAD_ZAPISU(sk->numer, kod_sklepu);
                    }
                }
                return console::chooser::Leave;
            }
            // F7 acts only on rows that carry a mark; rows with a blank mark are left alone.
            if (k == key::F7 && item >= 1 && item <= static_cast<int>(lista.size())) {
                const Pozycja& p = lista[static_cast<std::size_t>(item - 1)];
                if (ALLTRIM(p.znak).empty()) return console::chooser::GoOn;
                kody.wybierz();
                t.go(p.rekord);
                if (!core::CHRON_REK(5)) return console::chooser::GoOn;
                // The row is kept, not deleted. The barcode moves to KOD_USUN when that field
                // exists, KOD_K is blanked and the mark becomes "k".
                if (fu >= 0) t.set_text(fu, p.kod_k);
                t.set_text(fk, "");
                t.set_text(fw, "k");
                const std::string wz = t.text(fz), wu = fu >= 0 ? t.text(fu) : std::string();
                core::ODBLOK(kody.alias());
                // Every shop of TAB_S is updated, not only those without a computer.
                for (const auto& sk : r.TAB_S) {
                    UzycieTabeli sk_kody("DK_" + sk.numer, sk.katalog + "KODY", true);
                    if (!sk_kody.ok()) {
                        BLAD_ZAPISU(sk.numer, kod);
                        continue;
                    }
                    xbase::Table& st = sk_kody.t();
                    const int sk_k = st.field_or_throw("KOD_K");
                    const std::string szukany = core::pad_right(p.kod_k, 13);
                    std::vector<std::uint32_t> rekordy;
                    st.set_order(0);
                    // Matching record numbers are collected first, so blanking KOD_K during the
                    // edits cannot disturb the scan.
                    for (st.go_top(); !st.eof(); st.skip())
                        if (st.raw(sk_k) == szukany) rekordy.push_back(st.recno());
                    for (std::uint32_t rek : rekordy) {
                        sk_kody.wybierz();
                        st.go(rek);
                        if (!core::CHRON_REK(5)) {
                            BLAD_ZAPISU(sk.numer, kod);
                            continue;
                        }
                        // The shop's record keeps its own goods code.
                        st.set_text(sk_k, "");
                        ustaw_pole(st, "W_KASIE", "k");
                        ustaw_pole(st, "KOD_USUN", wu);
                        core::ODBLOK(sk_kody.alias());
                    }
                    (void)wz;
                }
                odswiez = true;
                return console::chooser::Leave;
            }
            return console::chooser::GoOn;
        };
        console::list_chooser({top + 3, left + 1, bottom - 1, right - 1}, wiersze, lo);
        // A round that ends without odswiez restores the screen and leaves.
        if (!odswiez) break;
    }
    core::REST_EK(ekran);
}

}  // namespace torva::catalogue
