/*
 * Lets the operator pick one of fifteen ranges of the shop's stock cards, browse them 13 lines at
 * a time in one of eleven views, edit card fields in place and mark cards for price labels.
 * wykonaj opens the tables, asks for a range (wybierz), turns it into a list of card record
 * numbers (zbuduj), then runs the key loop (przegladaj, which draws with rysuj and dispatches to
 * klawisz). The cards table is the shared cursor of all steps: drawing moves it line by line, so
 * each handler first returns it to the current card. Marks live both in a per-station table and in
 * the znaki_ map; labels are printed for them when the browser ends, before its tables are closed
 * and the station's marks files removed. Optional hooks (producers, margin analysis, sales
 * figures, other codes) come from outside through ustaw_uslugi_przegladu.
 */
#include "catalogue/shop_browser.h"

#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/group_chooser.h"
#include "catalogue/price_labels.h"
#include "catalogue/prices.h"
#include "catalogue/table_use.h"
#include "catalogue/turnover_card.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/error_handler.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unavailable.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// One hook set for the whole program, replaced by ustaw_uslugi_przegladu; every use in this file
// tests a hook for being set before calling it, falling back to FUNKCJA_NIEDOSTEPNA, a message, 14
// days or nothing.
UslugiPrzegladu& uslugi() {
    static UslugiPrzegladu u;
    return u;
}

// The wait given to every open and record lock in this file.
constexpr double kCzekaj = 5;
// The browser shows 13 card lines, on rows 6 to 18 inside the frame drawn from row 3 to row 20.
constexpr int kLinii = 13;
constexpr int kGora = 6;  // the first line's row

// Turns a view (mostly the _mz literals) into an owned string for concatenation.
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
// The column separator of a card line.
std::string kreska() { return T("│"_mz); }
// The colours of an ordinary line and of the current line; parsed once, on first use.
const console::Attr& kolor() {
    static const console::Attr a = console::parse_colour("W+/B");
    return a;
}
const console::Attr& jasny() {
    static const console::Attr a = console::parse_colour("N/W");
    return a;
}

// The stock shown and tested throughout: ILOSCK2 less DZISIAJ, e.g. 12 and 3 give 9.
Decimal stan_karty(const xbase::Table& ma) { return liczba(ma, "ILOSCK2") - liczba(ma, "DZISIAJ"); }

bool otworz(const std::string& plik, const std::string& alias, bool wspolnie = true) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = sys::file_exists(sys::resolve_path(plik + ".CDX"));
    return core::OTWORZ_DBF(plik, wspolnie, kCzekaj, op);
}

// The operator's right for a key; the program ZIREZU asks none.
bool prawo(std::string_view litera) { return core::rs().ZIREZU || core::DOPUSCIC(litera); }

// A record lock of the card of the area, quietly; false leaves it unchanged.
bool zablokuj(const std::string& alias) {
    // CHRON_REK takes no table, so the area of the alias is selected first.
    auto& o = core::obszary();
    o.select(o.area_of(alias));
    return core::CHRON_REK(kCzekaj, true);
}

// The view names offered by F5, indexed by widok_ - 1; the 11th only appears when KOD_DO_TORVAU is
// set and the range is 1 or 4.
const std::string_view kWidoki[] = {" WARTOŚCI SPRZEDAŻY   "_mz, " USTALONE OPTIMUM     ", " TERMINY PRZYDATNOŚCI "_mz,
                               " KART. DO LIKWIDACJI  ", " GRAMATURY TOWARÓW    "_mz, " PUNKTY SPECJALNE     ",
                               " STANY DO ZAMÓWIEŃ    "_mz, " ILOŚCI W OPAK. ZBIOR."_mz, " WYBIERANIE KARTOTEK  ",
                               " TOWARY POZA RABATEM  ", " DOD. KODY DLA TORVAU "};
// The heading tail of each view, in widok_ order, appended to the fixed heading of price and
// quantity in rysuj.
const std::string_view kNaglowki[] = {" WARTOŚĆ  K C"_mz, "  MIN    MAX ", " WARTOŚĆ  TER"_mz, " WARTOŚĆ  LIK"_mz,
                                 "J.M GRAM.  J.", " WARTOŚĆ  PKT"_mz, " STAN Z.  K C", " WARTOŚĆ  ZB."_mz,
                                 " WARTOŚĆ  K W"_mz, " WARTOŚĆ  K R"_mz, " KOD TRV. K C"};

// The range names, indexed by wybor - 1; NA_DOLE_ repeats the highlighted one at the bottom of the
// screen.
const std::string_view kWybory[] = {" Wszystkie kartoteki  ", " Kartoteki \"minusowe\" ", " Stany \"zerowe\"       ",
                               " Wg grup statystyczn. ", " Poniżej minimum      "_mz, " Poniżej minimum/grupa"_mz,
                               " Wg dostawców         "_mz, " Wg producentów       "_mz, " Poza zakresem marży  "_mz,
                               " Producenci towarów   "_mz, " Wg fragmentu nazwy   ", " Wagi metkujące       "_mz,
                               " Wybrane kartoteki    ", " Bez sprzedaży        "_mz, " Towary poza rabatem  "};

// A weighing-scale barcode: "29" and four digits, exactly 6 characters.
bool kod_wagowy(std::string_view kk) {
    // E.g. "290123" passes, while "29012", "2901234" and "29012A" do not.
    if (kk.size() != 6 || kk.substr(0, 2) != "29") return false;
    return std::all_of(kk.begin(), kk.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The seventh character of GRAM as a two-letter unit, e.g. 'K' gives "KG" and any other letter
// gives blanks.
std::string jednostka_gramatury(char c) {
    switch (c) {
    case 'K': return "KG";
    case 'L': return "L ";
    case 'M': return "M ";
    case 'S': return "SZ";
    default: return "  ";
    }
}

// One browsing session: wykonaj is its only public step and the object lives for one call of
// PRZEGL1.
class Przeglad {
public:
    explicit Przeglad(bool dostawcy_sklepu) : dostawcy_sklepu_(dostawcy_sklepu) {}
    void wykonaj();

private:
    bool otworz_tabele();
    int wybierz();
    bool zbuduj(int wybor);
    void przegladaj();
    std::string NOWA_LINIA(std::uint32_t rek);
    void rysuj();
    void klawisz(int k);
    void szukaj_kodu(int pierwszy);
    void szukaj_nazwy(int k);
    void ustaw_na(std::size_t i);
    void zaznacz();
    void zaznacz_grupe();
    void korekta();
    void korekta_karty();
    void korekta_optimum();
    void likwidacja();
    void producent_wg_kodu();
    bool zaznaczona(std::uint32_t rek) const { return znaki_.count(rek) != 0; }
    // Dereferenced without a check, so it is only valid once otworz_tabele has opened the cards
    // under their alias.
    xbase::Table& ma() { return *core::obszary().table(core::rs().KARTOTEKA); }
    // Record 0 stands for an empty list.
    std::uint32_t biezacy() const { return lista_.empty() ? 0 : lista_[poz_]; }

    bool dostawcy_sklepu_;
    // Card record numbers in display order; poz_ indexes it and gora_ is the index shown on the
    // top line.
    std::vector<std::uint32_t> lista_;
    std::size_t poz_ = 0, gora_ = 0;
    // Both 1-based: wybor_ is the last range chosen (the menu reopens on it), widok_ the view
    // picked by F5.
    int wybor_ = 1, widok_ = 1;
    // grupowa_ for ranges 4 and 6 (enables Shift+F9), nazwowa_ for 1 and 10 (the list is then
    // searched by bisection on the name), producenci_ for 10 (producers layout and keys).
    bool grupowa_ = false, nazwowa_ = false, producenci_ = false;
    // The Shift+F9 hint is shown only on the first F9 of a group list.
    bool pokazano_f9_ = false;
    // nazwa_ is the name prefix typed so far; dostawca_ the supplier name shown above the frame
    // for range 7.
    std::string nazwa_, dostawca_;
    std::map<std::uint32_t, std::uint32_t> znaki_;  // card record -> its entry in the marks
};

// Opens in order the stock header, turnover, a fresh marks table, cards, codes, suppliers, groups
// and the optional tables, stopping at the first failure; whatever was opened by then stays open
// until the closing guard in wykonaj closes everything.
bool Przeglad::otworz_tabele() {
    auto& r = core::rs();
    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA) || !otworz(r.SCIEZKA + r.OBROT, r.OBROT)) return false;
    // the label marks of this station, empty at every start
    const std::string znaki = r.SCIEZKA + r.STACJA;
    {
        // One numeric field of 5 digits holding a card record number; the table is closed at once
        // so that it is then opened shared under the alias CENOWKI_ZN like the others.
        auto t = xbase::Table::create(sys::resolve_path(znaki + ".DBF"), {{"REKORD", 'N', 5, 0}});
        if (t.status != sys::OpenStatus::Ok || !t.table) return false;
        t.table->close();
    }
    if (!otworz(znaki, "CENOWKI_ZN")) return false;
    if (!otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA) || !otworz(r.SCIEZKA + "KODY", "KODY")) return false;
    // The shop's own supplier table only when asked for and present; otherwise the one named
    // "DOSTAWCA" without the shop path.
    const std::string dostawcy = dostawcy_sklepu_ && sys::file_exists(sys::resolve_path(r.SCIEZKA + "DOSTAWCA.DBF"))
                                     ? r.SCIEZKA + "DOSTAWCA"
                                     : std::string("DOSTAWCA");
    if (!otworz(dostawcy, "DOSTAWCA") || !otworz("GRUPY", "GRUPY")) return false;
    // the producers and the code swaps only where the shop has them
    for (const char* t : {"PRODUKT", "ZAMIANY", "DOWODY"})
        if (sys::file_exists(sys::resolve_path(r.SCIEZKA + t + ".DBF")) && !otworz(r.SCIEZKA + t, t)) return false;
    // The units table is optional; korekta_karty tests for it to choose between a chooser and free
    // typing.
    if (sys::file_exists(sys::resolve_path("JEDNOSTK.DBF")) && !otworz("JEDNOSTK", "JEDNOSTK")) return false;
    return true;
}

// The chooser starts on row 6, so row 5 + w is the row of element w; the same choice name also
// goes to the status row through NA_DOLE.
void NA_DOLE_(int w) {
    NA_DOLE(5 + w, 31, 22, std::string(kWybory[w - 1]), T("F10 - Rezgnacja z przeglądu i powrót do MENU"_mz));
}

// Returns the range chosen, 1 to 15, or 0 when the operator leaves; the frame is restored either
// way.
int Przeglad::wybierz() {
    std::vector<std::string> pozycje;
    for (std::string_view p : kWybory) pozycje.push_back(std::string(p));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(3, 29, 6 + 15, 54, ro);
    ekran().put(4, 31, "     Ustal zakres     ", console::parse_colour("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = wybor_;
    // While idle the hint of the highlighted element is redrawn; every other mode is decided by
    // wybor_albo_wyjscie.
    lo.handler_fn = [&](int tryb, int el, int row) {
        if (tryb == console::chooser::Idle) NA_DOLE_(el);
        return core::wybor_albo_wyjscie(tryb, el, row);
    };
    const int w = console::list_chooser({6, 30, 5 + 15, 53}, pozycje, lo);
    core::REST_EK(z);
    return w;
}

// Fills lista_ for range `wybor` and returns true only when browsing should start; false sends
// wykonaj back to the range menu, which is also what ranges 9 and 14 do after running their hook.
bool Przeglad::zbuduj(int wybor) {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table& m = ma();
    lista_.clear();
    // The flags are reset at each build, so a previous range leaves none behind.
    grupowa_ = wybor == 4 || wybor == 6;
    nazwowa_ = wybor == 1 || wybor == 10;
    producenci_ = wybor == 10;
    dostawca_.clear();
    const int f_numer = m.field_or_throw("NUMER"), f_kk = m.field_or_throw("KOD_KASA");
    // Walks the cards in the order of `tag` (only the keys beginning with
    // `poczatek` when given), keeping those `wez` takes. The walk holds the
    // cards' file lock when it can have it at once: the index is then read
    // without a lock of its own at every step, and other stations' writes
    // to the cards wait the moment it takes.
    auto zbierz = [&](const std::string& tag, const std::function<bool()>& wez, std::string_view poczatek = {}) {
        m.set_order(tag);
        if (!poczatek.empty()) m.set_scope(xbase::Value::of_text(poczatek), xbase::Value::of_text(poczatek));
        // The lock is taken only when the table is shared and not locked already, and only a lock
        // taken here is released here.
        const bool zamek = m.shared() && !m.file_locked() && m.lock_file() == xbase::LockStatus::Ok;
        for (m.go_top(); !m.eof(); m.skip())
            if (!m.deleted() && wez()) lista_.push_back(m.recno());
        if (zamek) m.unlock_all();
        m.clear_scope();
    };
    // Shows the message only for an empty list; the result is what zbuduj returns.
    auto brak = [&](std::vector<std::string> t) {
        if (lista_.empty()) core::KOMUNIK(t);
        return !lista_.empty();
    };
    auto wszystkie = [] { return true; };
    std::string grupa;
    // G_STATYSTYCZNA leaves GRUPY on the chosen group, whose NUMER is then compared with each
    // card's NUMER.
    if (grupowa_) {
        if (!G_STATYSTYCZNA(true)) return false;
        grupa = core::ALLTRIM(pole(*o.table("GRUPY"), "NUMER"));
    }
    auto w_grupie = [&] { return core::ALLTRIM(m.raw(f_numer)) == grupa; };
    // Below minimum means a positive MINIMUM above ILOSCK2 (not the stock less DZISIAJ): MINIMUM
    // 10 with ILOSCK2 4 is taken, MINIMUM 0 never.
    auto ponizej = [&] {
        const Decimal min = liczba(m, "MINIMUM");
        return min.sign() > 0 && min > liczba(m, "ILOSCK2");
    };
    switch (wybor) {
    case 1: zbierz(r.KARTOTEKA, wszystkie); return brak({"Brak kartotek"});
    case 2: {
        zbierz(r.KARTOTEKA, [&] { return stan_karty(m).sign() < 0; });
        std::vector<std::pair<Decimal, std::uint32_t>> s;
        for (auto rek : lista_) {
            m.go(rek);
            s.push_back({stan_karty(m), rek});
        }
        // Descending stock keeps the least negative first: -1, -5, -2 become -1, -2, -5, with ties
        // left in the order of the tag.
        std::stable_sort(s.begin(), s.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        for (std::size_t i = 0; i < s.size(); ++i) lista_[i] = s[i].second;
        return brak({"Brak kartotek ze stanami", "\"minusowymi\""});
    }
    case 3: zbierz(r.KARTOTEKA, [&] { return stan_karty(m).is_zero(); }); return brak({T("Brak stanów \"zerowych\""_mz)});
    case 4: {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea z = core::RAMKA(10, 33, 13, 47, ro);
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        const int w = console::list_chooser({11, 34, 12, 46}, {" WSZYSTKIE K ", " TYLKO STANY "}, lo);
        core::REST_EK(z);
        if (w == 0) return false;
        // Choice 1 takes every card of the group; choice 2 only those with stock above zero; 0
        // (leaving) builds nothing.
        zbierz(r.WG_GRUP, [&] { return w_grupie() && (w == 1 || stan_karty(m).sign() > 0); });
        return brak({"Brak takich kartotek"});
    }
    case 5: zbierz(r.MINIM, ponizej); return brak({"Brak kartotek ze stanami", T("poniżej ilości minimalnych"_mz)});
    case 6:
        zbierz(r.MINIM, [&] { return ponizej() && w_grupie(); });
        return brak({"Brak kartotek ze stanami", T("poniżej ilości minimalnych"_mz)});
    case 7: {
        if (!LISTA_DOSTAWCOW()) return false;
        xbase::Table& d = *o.table("DOSTAWCA");
        const std::string skrot = pole(d, "SKROT");
        dostawca_ = core::ALLTRIM(pole(d, "NAZWA"));
        const int f = m.field_or_throw("DOSTAWCA");
        // LISTA_DOSTAWCOW leaves DOSTAWCA on the chosen supplier; cards are matched on its SKROT.
        zbierz(r.DOSTAWCAMI, [&] { return m.text(f) == skrot; });
        return brak({"Brak takich kartotek"});
    }
    case 8: {
        // Needs both the producer hook and the PRODUKT table; the hook with true returns the
        // chosen producer code, blank when the operator left.
        if (!uslugi().producent || !o.table("PRODUKT")) {
            core::FUNKCJA_NIEDOSTEPNA();
            return false;
        }
        const std::string kod = core::ALLTRIM(uslugi().producent(true));
        if (kod.empty()) return false;
        const int f = m.field_or_throw("KOD_PROD");
        zbierz("KOD_PROD", [&] { return core::ALLTRIM(m.raw(f)) == kod; });
        return brak({"BRAK KARTOTEK OD TEGO PRODUCENTA"});
    }
    case 9:
    case 14: {
        // Ranges 9 and 14 build no list: they run their hook, if set, and return to the menu.
        const auto& f = wybor == 9 ? uslugi().analiza_marzy : uslugi().bez_sprzedazy;
        if (f) f();
        else core::FUNKCJA_NIEDOSTEPNA();
        return false;
    }
    case 10:
        // The producers layout needs producer handling switched on and the PRODUKT table open.
        if (!r.PRODUCENT || !o.table("PRODUKT")) {
            core::KOMUNIK({T("BRAK OBSŁUGI PRODUCENTÓW"_mz)});
            return false;
        }
        zbierz(r.KARTOTEKA, wszystkie);
        return brak({"Brak kartotek"});
    case 11: {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea z = core::RAMKA(10, 25, 12, 60, ro);
        ekran().put(10, 27, " WPISZ FRAGMENT NAZWY", console::parse_colour("GR+/B"));
        // A 20-character upper-case field; the trimmed fragment may match anywhere in NAZWA.
        std::string f(20, ' ');
        std::vector<console::Field> pola{console::Field::character(11, 33, f, "@!")};
        const auto wynik = console::read_form(pola);
        core::REST_EK(z);
        const std::string fr = core::ALLTRIM(f);
        if (!wynik.saved || fr.empty()) return false;
        const int fn = m.field_or_throw("NAZWA");
        zbierz(r.KARTOTEKA, [&] { return m.raw(fn).find(fr) != std::string_view::npos; });
        return brak({"Brak takich kartotek"});
    }
    case 12:
        // The scope narrows the walk to keys beginning "29"; kod_wagowy then keeps only exact
        // six-digit scale codes.
        zbierz(r.KODY_KASA, [&] { return kod_wagowy(core::ALLTRIM(m.raw(f_kk))); }, "29");
        return brak({T("Brak towarów do wag"_mz), T("metkujących"_mz)});
    case 13: {
        // A missing TYPUJ field gives -1, so no card is taken and the empty-list message follows;
        // GRUPA_15 in range 15 behaves the same.
        const int f = m.field_index("TYPUJ");
        zbierz(r.KARTOTEKA, [&] { return f >= 0 && m.raw(f) == "*"; });
        return brak({"Brak takich kartotek"});
    }
    case 15: {
        const int f = m.field_index("GRUPA_15");
        zbierz(r.KARTOTEKA, [&] { return f >= 0 && m.raw(f) == "*"; });
        return brak({"Brak takich kartotek"});
    }
    }
    return false;
}

// Moves the cards table to `rek` and builds one display line: stall, code and name, then either
// VAT, producer and producer code, or price, stock and the view's columns. The value is the stock
// times CENA_D rounded to 2 places, e.g. 1.25 x 3.99 = 4.9875 gives 4.99.
std::string Przeglad::NOWA_LINIA(std::uint32_t rek) {
    auto& o = core::obszary();
    xbase::Table& m = ma();
    m.go(rek);
    const Decimal stan = stan_karty(m), cena = liczba(m, "CENA_D");
    const std::string wartosc = (stan * cena).rounded(2).str(10, 2);
    const std::string ster_t = pole(m, "STER");
    // Only the flags N and O are shown; any other STER shows blank.
    const std::string ster = ster_t == "N" || ster_t == "O" ? ster_t : " ";
    const std::string znak = zaznaczona(rek) ? "*" : " ";
    std::string l = core::pad_right(pole(m, "STOISKO"), 1) + kreska() + core::pad_left(core::ALLTRIM(pole(m, "KOD")), 5) +
                    kreska() + core::pad_right(pole(m, "NAZWA"), 30) + kreska();
    if (producenci_) {
        std::string producent;
        const std::string kp = core::ALLTRIM(pole(m, "KOD_PROD"));
        if (xbase::Table* p = o.table("PRODUKT"); p && !kp.empty()) {
            p->set_order("PRO_KOD");
            // The key is padded to the width of PRODUKT's first field before the exact seek on
            // PRO_KOD; a card with no producer code shows a blank name.
            if (p->seek(core::pad_right(kp, static_cast<std::size_t>(p->fields()[0].length)), false, true))
                producent = core::ALLTRIM(pole(*p, "NAZWA"));
        }
        return l + core::pad_right(core::ALLTRIM(pole(m, "VAT")), 2) + kreska() + core::pad_right(producent, 20) + kreska() +
               core::pad_right(kp, 4);
    }
    l += cena.str(8, 2) + kreska() + stan.str(9, 3) + kreska();
    switch (widok_) {
    case 1: l += wartosc + " " + ster + " " + znak; break;
    case 2: l += liczba(m, "MINIMUM").str(6, 0) + " " + liczba(m, "MAXIMUM").str(6, 0); break;
    case 3: l += wartosc + " " + liczba(m, "TERMIN").str(3, 0); break;
    case 4: {
        bool lik = false;
        if (xbase::Table* z = o.table("ZAMIANY")) {
            z->set_order("KOD_STARY");
            // A card counts as listed for liquidation when ZAMIANY holds its KOD followed by one
            // space under KOD_STARY.
            lik = z->seek(pole(m, "KOD") + " ", false, true);
        }
        l += wartosc + "   " + (lik ? "*" : " ");
        break;
    }
    case 5: {
        // GRAM keeps the quantity in its first 6 characters and the unit letter in the 7th, as
        // korekta writes it: " 0.500K" shows " 0.500" and "KG".
        const std::string g = pole(m, "GRAM");
        l += core::pad_right(pole(m, "JEDNOSTKA"), 3) + " " + core::pad_right(g.substr(0, std::min<std::size_t>(6, g.size())), 6) +
             " " + jednostka_gramatury(g.size() >= 7 ? g[6] : ' ');
        break;
    }
    case 6: l += wartosc + " " + liczba(m, "PUNKTY").str(3, 0); break;
    // The stock for orders is the stock plus ROZNICA2, which korekta sets so that this sum equals
    // the figure typed.
    case 7: l += (stan + liczba(m, "ROZNICA2")).str(10, 3) + " " + ster + " " + znak; break;
    case 8: l += wartosc + " " + liczba(m, "ILOSC_ZB").str(3, 0); break;
    case 9: l += wartosc + " " + ster + " " + core::pad_right(pole(m, "TYPUJ"), 1); break;
    case 10: l += wartosc + " " + ster + " " + core::pad_right(pole(m, "GRUPA_15"), 1); break;
    case 11: l += core::pad_right(pole(m, "KOD_TORVA"), 5) + "      " + ster + " " + znak; break;
    }
    return l;
}

// Scrolls just enough to keep poz_ visible, draws the heading, the 13 lines and the status rows of
// the current card.
void Przeglad::rysuj() {
    auto& r = core::rs();
    xbase::Table& m = ma();
    // E.g. gora_ 0 and poz_ 13 make gora_ 1, so the current line becomes the bottom one.
    if (poz_ < gora_) gora_ = poz_;
    if (poz_ >= gora_ + kLinii) gora_ = poz_ - kLinii + 1;
    ekran().put(4, 1,
                core::pad_right(producenci_ ? T("S│ KOD │        NAZWA TOWARU          │V.│  NAZWA PRODUCENTA  │"_mz)
                                            : T("S│ KOD │        NAZWA TOWARU          │  CENA  │  ILOŚĆ  │"_mz) +
                                                  std::string(kNaglowki[widok_ - 1]),
                                78),
                console::parse_colour("GR+/B"));
    for (int i = 0; i < kLinii; ++i) {
        const std::size_t k = gora_ + static_cast<std::size_t>(i);
        const std::string l = k < lista_.size() ? NOWA_LINIA(lista_[k]) : "";
        ekran().put(kGora + i, 1, core::pad_right(l, 78), k == poz_ ? jasny() : kolor());
    }
    // Drawing the lines moved the cards table, so it goes back to the current card before the
    // status row is read.
    m.go(biezacy());
    // the status row of the current card
    const std::string kk = core::ALLTRIM(pole(m, "KOD_KASA"));
    // The card's margin unrounded, in the mode fixed when the browser
    // started; rounded only here, for the row.
    const Decimal marza = OBLICZ_MARZE().rounded(2);
    const std::string oper = core::ALLTRIM(pole(m, "OST_OPER"));
    // The barcode shows only when longer than 5 characters; an 8-character OST_OPER "yyyymmdd" is
    // shown as "yyyy.mm.dd", any other length as it is.
    ekran().put(21, 0,
                core::pad_right((kk.size() > 5 ? "KOD KR.: " + kk : std::string()), 24) + T("MARŻA: "_mz) + marza.str(7, 2) +
                    "  VAT: " + core::pad_right(core::ALLTRIM(pole(m, "VAT")), 2) + "  OST.OPER.: " +
                    (oper.size() == 8 ? oper.substr(0, 4) + "." + oper.substr(4, 2) + "." + oper.substr(6, 2) : oper),
                console::parse_colour("W+/N"));
    // an open price in a red box
    if (pole(m, "STER") == "O") {
        ekran().put(22, 60, T("┌─────────────┐"_mz), console::parse_colour("W+/R"));
        ekran().put(23, 60, T("│Cena \"OTWARTA\"│"_mz).substr(0), console::parse_colour("W+/R"));
    } else {
        // Blanks overwrite the open-price box left by a previous card.
        ekran().put(22, 60, std::string(16, ' '), console::parse_colour("W/N"));
        ekran().put(23, 60, std::string(16, ' '), console::parse_colour("W/N"));
    }
    (void)r;
    console::console().refresh();
}

// Unlike rysuj, a target outside the window becomes the top line rather than the bottom one.
void Przeglad::ustaw_na(std::size_t i) {
    poz_ = i;
    if (poz_ < gora_ || poz_ >= gora_ + kLinii) gora_ = poz_;
}

// Entered by a digit key, which becomes the first character of the code. Up to 5 characters is an
// internal code looked up through KODY; a longer one is a barcode found in KODY by KOD_K, whose
// KOD_Z leads to the card. A card found but not in the current list is reported like a missing
// one.
void Przeglad::szukaj_kodu(int pierwszy) {
    auto& r = core::rs();
    auto& o = core::obszary();
    const auto wpisany = wpisz_kod(pierwszy, 2, 40, 14, false);
    if (!wpisany) return;
    xbase::Table& m = ma();
    std::optional<std::uint32_t> rek;
    if (wpisany->size() <= 5) {
        const int kod = wartosc_kodu(*wpisany);
        // szukaj_kodu leaves the cards table on the card it finds, whose record number is then
        // looked for in the list.
        if (kod > 0 && catalogue::szukaj_kodu(m, r.KODY, kod)) rek = m.recno();
    } else {
        xbase::Table& kody = *o.table("KODY");
        kody.set_order("KOD_K");
        if (kody.seek(core::pad_right(*wpisany, 13), false, true) &&
            catalogue::szukaj_kodu(m, r.KODY, wartosc_kodu(pole(kody, "KOD_Z"))))
            rek = m.recno();
    }
    if (rek) {
        const auto it = std::find(lista_.begin(), lista_.end(), *rek);
        if (it != lista_.end()) {
            ustaw_na(static_cast<std::size_t>(it - lista_.begin()));
            return;
        }
    }
    brak_kartoteki(*wpisany);
}

// Incremental name search: Backspace drops the last character and any other key is appended
// upper-cased. The visible lines are tried first, then the list is bisected when it is in name
// order or scanned from the start otherwise; a prefix that matches nothing beeps and keeps the
// previous prefix.
void Przeglad::szukaj_nazwy(int k) {
    std::string nowy = nazwa_;
    if (k == key::Backspace) {
        if (!nowy.empty()) nowy.pop_back();
    } else {
        nowy += static_cast<char>(std::toupper(k));
    }
    // An emptied prefix just clears the search without moving.
    if (nowy.empty()) {
        nazwa_.clear();
        return;
    }
    xbase::Table& m = ma();
    const int fn = m.field_or_throw("NAZWA");
    auto pasuje = [&](std::uint32_t rek) {
        m.go(rek);
        return m.raw(fn).substr(0, nowy.size()) == nowy;
    };
    std::optional<std::size_t> znaleziony;
    // a visible line first
    for (std::size_t i = gora_; i < std::min(lista_.size(), gora_ + kLinii) && !znaleziony; ++i)
        if (pasuje(lista_[i])) znaleziony = i;
    if (!znaleziony && nazwowa_) {
        // Bisection compares only the first n characters of NAZWA, so it relies on lista_ being in
        // name order, which holds only for ranges 1 and 10.
        const auto it = std::lower_bound(lista_.begin(), lista_.end(), nowy, [&](std::uint32_t rek, const std::string& n) {
            m.go(rek);
            return m.raw(fn).substr(0, n.size()) < n;
        });
        if (it != lista_.end() && pasuje(*it)) znaleziony = static_cast<std::size_t>(it - lista_.begin());
    } else if (!znaleziony) {
        for (std::size_t i = 0; i < lista_.size() && !znaleziony; ++i)
            if (pasuje(lista_[i])) znaleziony = i;
    }
    if (!znaleziony) {
        core::SOUND(300, 1);
        return;
    }
    nazwa_ = nowy;
    // A match already on screen moves only the cursor; one elsewhere scrolls to it.
    if (*znaleziony >= gora_ && *znaleziony < gora_ + kLinii) poz_ = *znaleziony;
    else ustaw_na(*znaleziony);
}

// F9 toggles the mark of the current card. Unmarking sets REKORD to 0 in the card's row instead of
// deleting it; marking appends a row and remembers its record number in znaki_. A failed lock
// leaves the mark as it was and the cursor in place; otherwise the cursor steps down.
void Przeglad::zaznacz() {
    auto& o = core::obszary();
    xbase::Table& z = *o.table("CENOWKI_ZN");
    const std::uint32_t rek = biezacy();
    if (grupowa_ && !pokazano_f9_) {
        pokazano_f9_ = true;
        core::KOMUNIK({T("ISTNIEJE MOŻLIWOŚĆ ZAZNACZENIA"_mz), "WSZYSTKICH KARTOTEK W GRUPIE", T("POPRZEZ NACIŚNIĘCIA KLAWISZY"_mz),
                       "SHIFT+F9"});
    }
    const int f = z.field_or_throw("REKORD");
    if (const auto it = znaki_.find(rek); it != znaki_.end()) {
        z.go(it->second);
        if (z.lock_record() != xbase::LockStatus::Ok) return;
        z.set_scaled(f, 0);
        znaki_.erase(it);
    } else {
        if (z.append_blank() != xbase::LockStatus::Ok) return;
        z.set_scaled(f, rek);
        znaki_[rek] = z.recno();
    }
    z.unlock_all();
    if (poz_ + 1 < lista_.size()) ++poz_;
}

// Shift+F9 replaces all marks with the whole current list, under the file lock of the marks table;
// without that lock nothing changes.
void Przeglad::zaznacz_grupe() {
    xbase::Table& z = *core::obszary().table("CENOWKI_ZN");
    if (z.lock_file() != xbase::LockStatus::Ok) return;
    for (z.go_top(); !z.eof(); z.skip())
        if (!z.deleted()) z.delete_record();
    znaki_.clear();
    const int f = z.field_or_throw("REKORD");
    for (auto rek : lista_) {
        z.append_blank();
        z.set_scaled(f, rek);
        znaki_[rek] = z.recno();
    }
    z.unlock_all();
}

// F8 of view 2: edits MINIMUM and MAXIMUM on the current line (columns 59 and 66); the prompts
// speak of days when WG_ROTACJI is set. Each field is checked by NA_ILE_DNI, which also shows how
// many days of sales it covers.
void Przeglad::korekta_optimum() {
    auto& r = core::rs();
    xbase::Table& m = ma();
    const std::string kod = pole(m, "KOD");
    std::int64_t min = liczba(m, "MINIMUM").in(0), max = liczba(m, "MAXIMUM").in(0);
    const bool dni = r.WG_ROTACJI;
    // The screen row of the current line, used by every in-place edit.
    const int w = kGora + static_cast<int>(poz_ - gora_);
    std::vector<console::Field> pola{console::Field::numeric(w, 59, min, 0, "@Z 999999"),
                                     console::Field::numeric(w, 66, max, 0, "@Z 999999")};
    const std::string podp_min = dni ? "Wpisz / skoryguj minimalny zapas towaru w dniach" : T("Wpisz / skoryguj minimalną ilość tego towaru"_mz);
    const std::string podp_max = dni ? "Wpisz / skoryguj maksymalny zapas towaru w dniach" : "Wpisz / skoryguj ustalony maksymalny zapas tego towaru";
    pola[0].when = [&] {
        core::PODPO(podp_min);
        return true;
    };
    pola[1].when = [&] {
        core::PODPO(podp_max);
        return true;
    };
    pola[0].valid = [&] { return NA_ILE_DNI(kod, Decimal::whole(min), true); };
    pola[1].valid = [&] { return NA_ILE_DNI(kod, Decimal::whole(max), false); };
    const auto wynik = console::read_form(pola);
    if (!wynik.saved) return;
    // Either bound at zero clears both: minimum 5 with maximum 0 stores 0 and 0.
    if (min == 0 || max == 0) min = max = 0;
    if (!zablokuj(r.KARTOTEKA)) return;
    ustaw_pole(m, "MINIMUM", Decimal::whole(min));
    ustaw_pole(m, "MAXIMUM", Decimal::whole(max));
    core::ODBLOK(r.KARTOTEKA);
}

// F8 of view 4: lists the card's code in ZAMIANY for removal from the tills. It is refused for
// ZIREZU (silently), with a fiscal printer, for a code above MAX_PLU or whose ZAMIANY row has a
// STER, for a code below the limit read by czytaj_granice, and when the blokada_cen hook answers
// true. An existing row gets STER_2 "N"; otherwise a row with the code and today's date is
// appended.
void Przeglad::likwidacja() {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table& m = ma();
    if (r.ZIREZU) return;
    if (r.D_FISKALNA) {
        core::KOMUNIK({T("FUNKCJA LIKWIDACJI KODÓW"_mz), T("JEST NIEDOSTĘPNA DLA DRUKAREK FISK."_mz)});
        return;
    }
    xbase::Table* z = o.table("ZAMIANY");
    if (!z) return;
    const std::string kod = pole(m, "KOD");
    const int k = wartosc_kodu(kod);
    z->set_order("KOD_STARY");
    const bool jest = z->seek(kod + " ", false, true);
    if (k > r.MAX_PLU || (jest && !core::ALLTRIM(pole(*z, "STER")).empty())) {
        core::KOMUNIK({T("TEN TOWAR ZASTAŁ JUŻ ZLIKWIDOWANY"_mz), "Z KAS FISKALNYCH"});
        return;
    }
    const auto granica = czytaj_granice();
    if (granica && k < *granica) {
        core::KOMUNIK({T("LIKWIDACJA MOŻLIWA JEST TYLKO"_mz), T("DLA TOWARÓW Z KODAMI KRESKOWYMI"_mz)});
        return;
    }
    if (uslugi().blokada_cen && uslugi().blokada_cen()) return;
    // CHRON_REK and APPEND_B act on the selected area, so ZAMIANY is selected first.
    o.select(o.area_of("ZAMIANY"));
    if (jest) {
        if (!core::CHRON_REK(kCzekaj)) return;
        ustaw_pole(*z, "STER_2", "N");
    } else {
        if (!core::APPEND_B(kCzekaj)) return;
        ustaw_pole(*z, "KOD_STARY", kod);
        ustaw_pole(*z, "DATA", sys::today().text());
    }
    core::ODBLOK("ZAMIANY");
}

// F8 of view 1: edits name, VAT, PKWIU, unit and, when enabled, goods kind and way of selling,
// refused while NIE_LICZ is non-zero. After the save W_KASIE runs; if it or the form changed any
// field in the snapshot, every K_1 to K_10 and I_1 to I_5 flag that is not "2" is set to "1".
void Przeglad::korekta_karty() {
    auto& r = core::rs();
    xbase::Table& m = ma();
    if (!liczba(m, "NIE_LICZ").is_zero()) {
        core::KOMUNIK({T("Korektę danych można wykonać"_mz), "po zmianie cen w kasach"});
        return;
    }
    // The fields compared before and after, joined with "|" so that values cannot run into each
    // other.
    auto przed = [&] {
        std::string s;
        for (const char* p : {"SKROT", "SKROT_2", "VAT", "JEDNOSTKA", "JAK", "RODZAJT"}) s += pole(m, p) + "|";
        return s;
    };
    const std::string stare = przed();
    std::string nazwa = pole(m, "NAZWA"), vat = core::pad_right(pole(m, "VAT"), 2), pkwiu = pole(m, "PKWIU"),
                jedn = pole(m, "JEDNOSTKA"), rodzaj = core::pad_right(pole(m, "RODZAJT"), 1);
    // JAK "W" is edited as "CZĘŚCI", anything else as "SZTUKI"; on saving, "SZTUKI" stores "S" and
    // anything else "W".
    std::string jak = pole(m, "JAK") == "W" ? T("CZĘŚCI"_mz) : "SZTUKI";
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(8, 10, 16, 70, ro);
    std::vector<console::Field> pola;
    pola.push_back(console::Field::character(9, 12, nazwa, "@!"));
    pola.back().label = "NAZWA    ";
    pola.back().valid = [&] { return PELNY(core::ALLTRIM(nazwa)) && core::ZNAK_ROWNOSCI(nazwa, false); };
    pola.push_back(console::Field::character(10, 12, vat, "@!"));
    pola.back().label = "VAT      ";
    pola.back().valid = [&] { return SPR_V(core::ALLTRIM(vat)); };
    pola.push_back(console::Field::character(11, 12, pkwiu, "@!"));
    pola.back().label = "PKWIU    ";
    pola.push_back(console::Field::character(12, 12, jedn, "@!"));
    pola.back().label = "JEDNOSTKA";
    // With the units table open, OKRESL_JED picks the unit and the field itself is skipped;
    // without it the unit is typed.
    pola.back().when = [&] {
        if (core::obszary().table("JEDNOSTK")) OKRESL_JED(jedn);
        return !core::obszary().table("JEDNOSTK");
    };
    if (r.E_OPAKOW) {
        pola.push_back(console::Field::character(13, 12, rodzaj, "@!"));
        pola.back().label = "RODZAJ   ";
        pola.back().valid = [&] { return rodzaj == "T" || rodzaj == "O" || rodzaj == " "; };
    }
    if (!r.NCR) {
        pola.push_back(console::Field::character(14, 12, jak, "@!"));
        pola.back().label = "SPRZEDAZ ";
        // The field is never entered: JAK_SPRZEDAWAC sets `jak` and the when clause returns false.
        pola.back().when = [&] {
            JAK_SPRZEDAWAC(jak);
            return false;
        };
    }
    const auto wynik = console::read_form(pola);
    core::REST_EK(z);
    if (!wynik.saved) return;
    if (!zablokuj(r.KARTOTEKA)) return;
    core::ZNAK_ROWNOSCI(nazwa, false);
    ustaw_pole(m, "NAZWA", core::mz_upper(nazwa));
    ustaw_pole(m, "VAT", core::ALLTRIM(vat));
    ustaw_pole(m, "PKWIU", pkwiu);
    ustaw_pole(m, "JEDNOSTKA", jedn);
    if (r.E_OPAKOW) ustaw_pole(m, "RODZAJT", rodzaj);
    if (!r.NCR) ustaw_pole(m, "JAK", core::ALLTRIM(jak) == "SZTUKI" ? "S" : "W");
    core::ODBLOK(r.KARTOTEKA);
    // W_KASIE works on the selected area, so the cards are selected first.
    core::obszary().select(core::obszary().area_of(r.KARTOTEKA));
    W_KASIE();
    if (przed() != stare && zablokuj(r.KARTOTEKA)) {
        for (int i = 1; i <= 10; ++i)
            if (pole(m, "K_" + std::to_string(i)) != "2") ustaw_pole(m, "K_" + std::to_string(i), "1");
        for (int i = 1; i <= 5; ++i)
            if (pole(m, "I_" + std::to_string(i)) != "2") ustaw_pole(m, "I_" + std::to_string(i), "1");
        core::ODBLOK(r.KARTOTEKA);
    }
}

// F8 in the other views: the edit follows widok_, on the current line's row.
void Przeglad::korekta() {
    auto& r = core::rs();
    xbase::Table& m = ma();
    const int w = kGora + static_cast<int>(poz_ - gora_);
    // A number of `cyfr` digits, not below 0, edited in place.
    auto liczba_pola = [&](std::string_view nazwa, int cyfr, std::string_view podp) {
        std::int64_t v = liczba(m, nazwa).in(0);
        core::SavedArea p = core::PODPO(podp, true, true);
        std::vector<console::Field> pola{console::Field::numeric(w, 75, v, 0, std::string(static_cast<std::size_t>(cyfr), '9'))};
        pola[0].valid = [&] { return v >= 0; };
        const auto wynik = console::read_form(pola);
        core::REST_EK(p);
        if (!wynik.saved || v < 0) return;
        if (!zablokuj(r.KARTOTEKA)) return;
        ustaw_pole(m, nazwa, Decimal::whole(v));
        core::ODBLOK(r.KARTOTEKA);
    };
    auto przelacz = [&](std::string_view nazwa) {
        if (!zablokuj(r.KARTOTEKA)) return false;
        ustaw_pole(m, nazwa, pole(m, nazwa) == "*" ? " " : "*");
        return true;
    };
    switch (widok_) {
    case 1: korekta_karty(); break;
    case 2: korekta_optimum(); break;
    case 3: liczba_pola("TERMIN", 3, T("Wpisz / skoryguj ilość dni przydatności do spożycia"_mz)); break;
    case 4: likwidacja(); break;
    case 5: {
        if (core::ALLTRIM(pole(m, "JEDNOSTKA")) != "SZT") {
            core::KOMUNIK({T("GRAMATURĘ MOZNA USTALIĆ"_mz), T("TYLKO DLA TOWARÓW"_mz), "SPRZEDAWANYCH NA SZTUKI"});
            break;
        }
        const std::string g = pole(m, "GRAM");
        // The first 6 characters of GRAM are read as thousandths: " 0.500" gives 500, and text
        // that does not parse gives 0.
        std::int64_t v = Decimal::parse(core::ALLTRIM(g.substr(0, std::min<std::size_t>(6, g.size())))).value_or(Decimal()).in(3);
        core::SavedArea p = core::PODPO("Wpisz gramaturę towaru w KG, L, M lub SZT  , F10 - Rezygnacja"_mz, true, true);
        std::vector<console::Field> pola{console::Field::numeric(w, 62, v, 3, "99.999")};
        const auto wynik = console::read_form(pola);
        core::REST_EK(p);
        if (!wynik.saved) break;
        std::string jedn;
        if (!WSKAZ_JEDN(Decimal(v, 3), jedn)) break;
        if (!zablokuj(r.KARTOTEKA)) break;
        // The weight and the first letter of the chosen unit, e.g. 250 and "KG" store " 0.250K",
        // which view 5 reads back.
        ustaw_pole(m, "GRAM", Decimal(v, 3).str(6, 3) + jedn.substr(0, 1));
        core::ODBLOK(r.KARTOTEKA);
        break;
    }
    case 6: liczba_pola("PUNKTY", 3, "Wpisz / skoryguj punkty specjalne towaru"); break;
    // The stock for orders is shown clamped at 0; saving stores ROZNICA2 as the figure less the
    // stock, e.g. stock 12 and 10 typed store -2, so view 7 then shows 10. Here only Esc cancels,
    // not a missing save.
    case 7: {
        const Decimal stan = stan_karty(m);
        Decimal zam = stan + liczba(m, "ROZNICA2");
        if (zam.sign() < 0) zam = Decimal();
        std::int64_t v = zam.in(3);
        core::SavedArea p = core::PODPO("Wpisz / skoryguj stan faktyczny tego towaru, potrzebny do wykonania zamówień"_mz, true, true);
        std::vector<console::Field> pola{console::Field::numeric(w, 58, v, 3, "999999.999")};
        pola[0].valid = [&] { return v >= 0; };
        const auto wynik = console::read_form(pola);
        core::REST_EK(p);
        if (wynik.last_key == key::Esc || v < 0) break;
        if (!zablokuj(r.KARTOTEKA)) break;
        ustaw_pole(m, "ROZNICA2", Decimal(v, 3) - stan_karty(m));
        core::ODBLOK(r.KARTOTEKA);
        break;
    }
    case 8: liczba_pola("ILOSC_ZB", 3, T("Wpisz / skoryguj ilość w opakowaniu zbiorczym"_mz)); break;
    // Toggles TYPUJ between "*" and blank; range 13 lists the cards with "*".
    case 9:
        if (przelacz("TYPUJ")) core::ODBLOK(r.KARTOTEKA);
        break;
    // Toggles GRUPA_15 (range 15); only blank K_ flags are then set to "1", unlike korekta_karty,
    // which sets every flag but "2".
    case 10:
        if (przelacz("GRUPA_15")) {
            for (int i = 1; i <= 10; ++i)
                if (core::ALLTRIM(pole(m, "K_" + std::to_string(i))).empty()) ustaw_pole(m, "K_" + std::to_string(i), "1");
            core::ODBLOK(r.KARTOTEKA);
        }
        break;
    // The extra code is for cards whose barcode has at most 7 characters; KOD_UNIKALNY checks it,
    // an unchanged code writes nothing, and STER_1 is set to "*" except under ZIREZU.
    case 11: {
        if (core::ALLTRIM(pole(m, "KOD_KASA")).size() > 7) {
            core::KOMUNIK({"Pozycja posiada kod kreskowych.", "Kod dodatkowy dla systemu \"TORVA\"", "jest niepotrzebny."});
            break;
        }
        std::string kod = core::pad_right(pole(m, "KOD_TORVA"), 5);
        const std::string stary = core::ALLTRIM(kod);
        core::obszary().select(core::obszary().area_of(r.KARTOTEKA));
        std::vector<console::Field> pola{console::Field::character(w, 59, kod, "99999")};
        pola[0].valid = [&] { return KOD_UNIKALNY(kod); };
        const auto wynik = console::read_form(pola);
        if (!wynik.saved || core::ALLTRIM(kod) == stary) break;
        if (!zablokuj(r.KARTOTEKA)) break;
        ustaw_pole(m, "KOD_TORVA", core::ALLTRIM(kod));
        if (!r.ZIREZU) ustaw_pole(m, "STER_1", "*");
        core::ODBLOK(r.KARTOTEKA);
        break;
    }
    }
}

// F5 of the producers list: the producer of the card given to every card
// whose barcode begins with the same 7 characters.
void Przeglad::producent_wg_kodu() {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table& m = ma();
    const std::string kk = core::ALLTRIM(pole(m, "KOD_KASA")), kp = core::ALLTRIM(pole(m, "KOD_PROD"));
    // Only barcodes of at least 12 characters not starting with '2' qualify; e.g. "5901234123457"
    // shares its producer with every listed card starting "5901234".
    if (kk.size() < 12 || kk[0] == '2') return;
    std::string nazwa;
    if (xbase::Table* p = o.table("PRODUKT"); p && !kp.empty()) {
        p->set_order("PRO_KOD");
        if (p->seek(core::pad_right(kp, static_cast<std::size_t>(p->fields()[0].length)), false, true))
            nazwa = core::ALLTRIM(pole(*p, "NAZWA"));
    }
    if (nazwa.empty()) {
        core::KOMUNIK({"BRAK WSKAZANEGO PRODUCENTA"});
        return;
    }
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 18, 14, 61, ro);
    const auto a = console::parse_colour("W+/R");
    ekran().put(10, 20, T("NASTĄPI AUTOMATYCZNE PRZYPISANIE"_mz), a);
    ekran().put(11, 20, "PRODUCENTA: " + nazwa, a);
    ekran().put(12, 20, T("WG ANALIZY KODÓW KRESKOWYCH"_mz), a);
    ekran().put(13, 20, T("Kontynuować ? [T/N]"_mz), a);
    console::console().refresh();
    int k = 0;
    // Waits until one of T, N, F10 or Esc; only T confirms.
    for (;;) {
        k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't' || k == 'N' || k == 'n' || k == key::F10 || k == key::Esc) break;
    }
    core::REST_EK(z);
    if (k != 'T' && k != 't') return;
    const std::string prefiks = kk.substr(0, 7);
    const std::uint32_t rek = m.recno();
    const int fk = m.field_or_throw("KOD_KASA");
    // Only cards in the current list are touched; a card that cannot be locked is skipped and the
    // walk goes on.
    for (auto x : lista_) {
        m.go(x);
        if (core::ALLTRIM(m.raw(fk)).substr(0, 7) != prefiks) continue;
        if (!zablokuj(r.KARTOTEKA)) continue;
        ustaw_pole(m, "KOD_PROD", kp);
        core::ODBLOK(r.KARTOTEKA);
    }
    // The walk moved the table, so it returns to the card the operator was on.
    m.go(rek);
}

// PRZEG_1: the browser's key handler.
void Przeglad::klawisz(int k) {
    auto& r = core::rs();
    xbase::Table& m = ma();
    // Drawing left the table on the last drawn line, so the current card is restored before any
    // key acts on it.
    m.go(biezacy());
    const auto zwykly = [&] { return !producenci_; };
    // Digits start a code search and name keys extend the name prefix; any other key clears the
    // prefix.
    if (k >= '0' && k <= '9') {
        szukaj_kodu(k);
        return;
    }
    if (klawisz_nazwy(k)) {
        szukaj_nazwy(k);
        return;
    }
    nazwa_.clear();
    switch (k) {
    case key::Down:
        if (poz_ + 1 < lista_.size()) ++poz_;
        else core::SOUND(1400, 1);
        break;
    case key::Up:
        if (poz_ > 0) --poz_;
        else core::SOUND(3100, 1);
        break;
    // PgDn moves 13 lines down, stopping at the last card.
    case key::PgDn: poz_ = std::min(lista_.size() - 1, poz_ + kLinii); break;
    // E.g. from 20 PgUp goes to 7; from 10 it goes to 0.
    case key::PgUp: poz_ = poz_ > static_cast<std::size_t>(kLinii) ? poz_ - kLinii : 0; break;
    case key::Home: poz_ = 0; break;
    case key::End: poz_ = lista_.size() - 1; break;
    // In the producers list Enter hands the card to the producer hook; elsewhere a service code
    // beeps and any other card opens its turnover card.
    case key::Enter:
        if (producenci_) {
            if (uslugi().producent) {
                core::obszary().select(core::obszary().area_of(r.KARTOTEKA));
                uslugi().producent(false);
            }
        } else if (jest_usluga(wartosc_kodu(pole(m, "KOD")))) {
            core::TON();
        } else {
            OBROTOWKA();
        }
        break;
    // In the producers list F2 copies the producer of the line above; otherwise, with right K, it
    // edits the stall.
    case key::F2:
        if (producenci_) {
            if (poz_ == 0) break;
            m.go(lista_[poz_ - 1]);
            const std::string kp = pole(m, "KOD_PROD");
            m.go(biezacy());
            if (zablokuj(r.KARTOTEKA)) {
                ustaw_pole(m, "KOD_PROD", kp);
                core::ODBLOK(r.KARTOTEKA);
            }
        } else if (prawo("K")) {
            std::string st = pole(m, "STOISKO");
            if (OKRESL_STOISKO(st, 10, 30) && zablokuj(r.KARTOTEKA)) {
                ustaw_pole(m, "STOISKO", st);
                core::ODBLOK(r.KARTOTEKA);
            }
        }
        break;
    case key::F3:
        if (zwykly() && prawo("K")) {
            core::obszary().select(core::obszary().area_of(r.KARTOTEKA));
            W_KASIE();
        }
        break;
    case key::F5:
        if (producenci_) {
            producent_wg_kodu();
        } else {
            std::vector<std::string> w;
            // The 11th view is offered only with KOD_DO_TORVAU and range 1 or 4; the start is
            // clamped so that a previous 11th view stays in range.
            const bool z11 = r.KOD_DO_TORVAU && (wybor_ == 1 || wybor_ == 4);
            for (int i = 0; i < (z11 ? 11 : 10); ++i) w.push_back(std::string(kWidoki[i]));
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            ro.shadow = true;
            core::SavedArea z = core::RAMKA(5, 28, 7 + static_cast<int>(w.size()), 52, ro);
            ekran().put(5, 30, T("      CO POKAZAĆ"_mz), console::parse_colour("GR+/B"));
            console::ListChooserOptions lo;
            lo.colours = "W+/B,N/W";
            lo.start = std::min(widok_, static_cast<int>(w.size()));
            const int v = console::list_chooser({6, 29, 6 + static_cast<int>(w.size()) - 1, 51}, w, lo);
            core::REST_EK(z);
            if (v > 0) widok_ = v;
        }
        break;
    case key::F7:
        if (zwykly() && prawo("K")) {
            if (uslugi().inne_kody) {
                core::obszary().select(core::obszary().area_of(r.KARTOTEKA));
                uslugi().inne_kody();
            } else {
                core::FUNKCJA_NIEDOSTEPNA();
            }
        }
        break;
    case key::F8:
        if (zwykly() && prawo("J")) korekta();
        break;
    case key::F9:
        if (zwykly()) zaznacz();
        break;
    case key::ShiftF9:
        if (zwykly() && grupowa_) zaznacz_grupe();
        break;
    // Alt+N and Alt+O toggle STER between their letter and blank: "N" with Alt+O becomes "O", "N"
    // with Alt+N becomes blank.
    case key::AltN:
    case key::AltO:
        if (zwykly() && prawo("K") && zablokuj(r.KARTOTEKA)) {
            const std::string z = k == key::AltN ? "N" : "O";
            ustaw_pole(m, "STER", pole(m, "STER") == z ? " " : z);
            core::ODBLOK(r.KARTOTEKA);
            core::SOUND(300, 1);
        }
        break;
    }
}

// Fixes the margin mode used by rysuj, draws the title with the stock date of MAGA as "yyyy.mm.dd"
// and the frame, then draws and dispatches keys until F10 or Esc.
void Przeglad::przegladaj() {
    auto& r = core::rs();
    zapamietaj_tryb_marzy();
    const xbase::Table& xx = *core::obszary().table(r.MAGA);
    const std::string d = core::ALLTRIM(pole(xx, "DATA"));
    core::WZOR();
    core::TYT(1, T(" Kartoteki magazynowe stan na dzień "_mz) +
                     (d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : d) + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 0, 20, 79, ro);
    if (!dostawca_.empty()) ekran().put(2, 2, "DOSTAWCA : " + dostawca_, console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        producenci_ ? "ENTER:Zapis producenta :F2:Powtórz producenta :F5:Producent wg kodu :F10:Rezygnacja"_mz
                    : "ENTER:Kartoteka:F2:Stoisko:F3:Na parag.:F5:Inny ukł.:F7:K.kresk.:F8:Korekta :F9:Cenówki"_mz,
        true, true);
    for (;;) {
        rysuj();
        // The name prefix typed so far, redrawn after each key.
        ekran().put(2, 40, core::pad_right(nazwa_, 30), console::parse_colour("GR+/N"));
        const int k = core::INKEY_TRAP(0);
        if (k == key::F10 || k == key::Esc) break;
        klawisz(k);
    }
    core::REST_EK(pod);
}

void Przeglad::wykonaj() {
    auto& r = core::rs();
    auto& o = core::obszary();
    // Its destructor runs on every way out of wykonaj, failed opening included: it closes every
    // table and removes the station's marks files. A SysError from a removal is logged as a
    // warning instead of leaving the destructor.
    struct Koniec {
        ~Koniec() {
            auto& r = core::rs();
            core::obszary().close_all_logged();
            for (const char* e : {".DBF", ".CDX", ".CD"}) {
                std::error_code ec;
                try {
                    sys::remove_file(sys::resolve_path(r.SCIEZKA + r.STACJA + e), ec);
                } catch (const sys::SysError&) {
                    core::zapisz_ostrzezenie(std::current_exception());  // the folder became a link meanwhile
                }
            }
        }
    } koniec;
    if (!otworz_tabele()) return;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const int dni = uslugi().dni_sprzedazy ? uslugi().dni_sprzedazy() : 14;
    (void)dni;
    core::TYT(1, T(" PRZEGLĄD KARTOTEK "_mz));
    // A choice of 0 ends; a range that builds nothing asks again; one browse ends the loop.
    for (;;) {
        const int w = wybierz();
        if (w == 0) break;
        wybor_ = w;
        if (!zbuduj(w)) continue;
        // Each browse starts on the first card, in view 1.
        poz_ = gora_ = 0;
        widok_ = 1;
        przegladaj();
        break;
    }
    core::REST_EK(zapis);
    // the labels of the marked cards
    if (!znaki_.empty()) {
        o.select(o.area_of(r.KARTOTEKA));
        WYDRUK_CENOWEK();
    }
}

}  // namespace

// Replaces every hook at once.
void ustaw_uslugi_przegladu(UslugiPrzegladu u) { uslugi() = std::move(u); }
const UslugiPrzegladu& uslugi_przegladu() { return uslugi(); }

// Shows the hint, the title at the given place and width, and the title again at the start of row
// 23 in blinking colours, 30 wide.
void NA_DOLE(int wiersz, int kolumna, int szerokosc, std::string_view tytul, std::string_view podpowiedz) {
    core::PODPO(podpowiedz);
    ekran().put(wiersz, kolumna, core::pad_right(tytul, static_cast<std::size_t>(szerokosc)), console::parse_colour("N/W"));
    ekran().put(24 - 1, 0, core::pad_right(tytul, 30), console::parse_colour("B/W*"));
}

void PRZEGL1(bool dostawcy_sklepu) {
    Przeglad p(dostawcy_sklepu);
    p.wykonaj();
}

// Field check for the optimum edit: a negative quantity is refused with a message, zero passes
// silently. Otherwise it shows sales over the hook's number of days (14 without it) and the days
// of stock the quantity covers, waits for a key and accepts.
bool NA_ILE_DNI(std::string_view kod, Decimal ilosc, bool minimum) {
    (void)minimum;
    if (ilosc.sign() < 0) {
        core::KOMUNIK({T("Ilość nie może być ujemna !"_mz)});
        return false;
    }
    if (ilosc.is_zero()) return true;
    auto& r = core::rs();
    const int dni = uslugi().dni_sprzedazy ? uslugi().dni_sprzedazy() : 14;
    OknoSprzedazy s;
    if (xbase::Table* ob = core::obszary().table(r.OBROT); ob && uslugi().sprzedaz) {
        ob->set_order(r.OBROT);
        s = uslugi().sprzedaz(*ob, kod, sys::today(), dni);
    }
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 25, 12, 54, ro);
    const auto a = console::parse_colour("W+/B");
    ekran().put(10, 27, T("Sprzedaż w "_mz) + std::to_string(dni) + " dniach " + s.sprzedano.str(10, 3), a);
    // With no sales the coverage is shown as "ZERO !" and 99999.
    if (s.sprzedano.sign() <= 0) {
        ekran().put(11, 27, " ZERO ! ", console::parse_colour("W+/R"));
        ekran().put(11, 36, "99999 ", a);
    } else {
        // quantity / (sales / days with stock)
        const Decimal na = Decimal::divide(ilosc * Decimal::whole(s.dni_ze_stanem), s.sprzedano, 1);
        ekran().put(11, 27, na.str(7, 1), na > Decimal::whole(14) ? console::parse_colour("W+/R") : a);
        ekran().put(11, 34, " to zapas na dni", a);
    }
    console::console().refresh();
    core::INKEY_TRAP(0);
    core::REST_EK(z);
    return true;
}

// Lets the operator choose a supplier from those with a name, in NAZWADOS order, and leaves
// DOSTAWCA on it; false when there is none or the operator leaves.
bool LISTA_DOSTAWCOW() {
    auto& o = core::obszary();
    xbase::Table* d = o.table("DOSTAWCA");
    if (!d) return false;
    d->set_order("NAZWADOS");
    std::vector<std::uint32_t> rek;
    std::vector<std::string> linie;
    const int fn = d->field_or_throw("NAZWA");
    for (d->go_top(); !d->eof(); d->skip())
        if (!d->deleted() && !core::ALLTRIM(d->raw(fn)).empty()) {
            rek.push_back(d->recno());
            linie.push_back(core::pad_right(d->raw(fn), 20));
        }
    if (linie.empty()) {
        core::KOMUNIK({T("Brak dostawców"_mz)});
        return false;
    }
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::SavedArea z = core::RAMKA(4, 28, 20, 51, ro);
    ekran().put(5, 29, "       DOSTAWCA", console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO("ENTER:Akceptacja dostawcy  :F7:Inne poszukiwania   :F10:Rezygnacja i powrót"_mz, true, true);
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    int skok = 0;
    // WG_DOSTAWCOW
    lo.handler_fn = [&](int tryb, int el, int) {
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Enter) return static_cast<int>(console::chooser::Select);
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        if (k == key::F7) {
            core::SavedArea p = core::PODPO("Wpisz fragment nazwy kontrahenta, F10 - Rezygnacja i powrót"_mz, true, true);
            std::string f(12, ' ');
            std::vector<console::Field> pola{console::Field::character(21, 30, f, "@!")};
            const auto w = console::read_form(pola);
            core::REST_EK(p);
            const std::string fr = core::ALLTRIM(f);
            if (!w.saved || fr.empty()) return static_cast<int>(console::chooser::GoOn);
            // Each name containing the fragment is shown in turn on row 22: Enter takes it, F7
            // goes on to the next, any other key stops the search.
            for (std::size_t i = 0; i < linie.size(); ++i) {
                if (linie[i].find(fr) == std::string::npos) continue;
                ekran().put(22, 28, core::pad_right(linie[i], 22), console::parse_colour("GR+/R"));
                core::SavedArea p2 = core::PODPO("F7 - Kontynuacja poszukiwań, ENTER - Akceptacja, F10 - Rezygnacja"_mz, true, true);
                const int k2 = core::INKEY_TRAP(0);
                core::REST_EK(p2);
                if (k2 == key::Enter) {
                    // Kept 1-based like the chooser's result, which it replaces after the chooser
                    // returns.
                    skok = static_cast<int>(i) + 1;
                    return static_cast<int>(console::chooser::Select);
                }
                if (k2 != key::F7) break;
            }
            return static_cast<int>(console::chooser::GoOn);
        }
        // A letter with no name starting with it only beeps.
        if (k > 32 && k < 256 && std::isalpha(k)) {
            const char c = static_cast<char>(std::toupper(k));
            for (const auto& l : linie)
                if (!l.empty() && l[0] == c) return static_cast<int>(console::chooser::GoToLetter);
            core::TON();
        }
        (void)el;
        return static_cast<int>(console::chooser::GoOn);
    };
    int w = console::list_chooser({7, 29, 19, 50}, linie, lo);
    core::REST_EK(pod);
    core::REST_EK(z);
    if (skok) w = skok;
    if (w == 0) return false;
    // The chooser's 1-based result indexes the records collected with the lines.
    d->go(rek[static_cast<std::size_t>(w - 1)]);
    return true;
}

}  // namespace torva::catalogue
