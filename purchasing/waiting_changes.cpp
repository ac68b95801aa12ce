/*
 * Counts and lists, for one shop or for all, the goods cards whose device flag marks them as
 * waiting. STATYS_ZMIAN lets the user pick one shop or all shops. A single shop is made current
 * with ZMIENNE and shown by jeden_sklep; all shops are shown by wszystkie_sklepy. Both read the
 * shop's KONFIG with czytaj_konfig to find the first filled device slot. zbierz then sorts the
 * MA<number> cards whose K_<slot> holds 1, 2 or 3 into the three lists of ListyZmian, ordered by
 * code key. pokaz_liste shows any one list for viewing only.
 */
#include "purchasing/waiting_changes.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/choosers.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace torva::purchasing {

using namespace torva::text::literals;
using catalogue::UzycieTabeli;
using core::ALLTRIM;
namespace key = console::key;

namespace {

// One card waiting: code, barcode, name, retail price (as the list shows them).
struct KartaCzekajaca {
    // Fields hold display text already: the price is formatted to 9 places with 2 decimals when
    // the card is read.
    std::string kod, kod_kasa, nazwa, cena;
};
// The cards of a shop by what waits: [0] verify, [1] new goods, [2] new price.
using ListyZmian = std::array<std::vector<KartaCzekajaca>, 3>;

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// The 12-cell bar of a walk over the cards, on row 12 under a small box.
class Pasek {
public:
    // Saves the area before drawing, and the destructor puts it back, so the box lasts exactly as
    // long as the object.
    Pasek() {
        ekran_ = core::SAVE_EK(10, 32, 14, 47);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(10, 32, 14, 47, o);
        console::console().screen().put(11, 34, T("PROSZĘ CZEKAĆ"_mz), kol("W+/B"));
    }
    ~Pasek() { core::REST_EK(ekran_); }
    // The number of filled cells is done*12/all, and the line is redrawn only when that number
    // changes: 50 of 200 gives 3. A zero total shows a full bar.
    void krok(std::uint32_t zrobione, std::uint32_t wszystkie) {
        std::uint32_t pelne = wszystkie ? zrobione * 12 / wszystkie : 12;
        if (pelne == pokazane_) return;
        pokazane_ = pelne;
        std::string p;
        for (std::uint32_t i = 0; i < 12; ++i) p += i < pelne ? T("█"_mz) : T("░"_mz);
        console::console().screen().put(13, 34, p, kol("W+/B"));
        console::console().refresh();
    }

private:
    core::SavedArea ekran_;
    // 99 never equals a cell count of 0 to 12, so the first step always draws.
    std::uint32_t pokazane_ = 99;
};

// The first device slot n (1..10) whose K_n of the open KONFIG is filled; 0 none.
int pierwsze_urzadzenie(xbase::Table& konfig) {
    // Only the first record is read. A slot whose K_n field is missing is passed over like an
    // empty one.
    konfig.go_top();
    if (konfig.eof()) return 0;
    for (int n = 1; n <= 10; ++n) {
        int f = konfig.field_index("K_" + std::to_string(n));
        if (f >= 0 && !ALLTRIM(konfig.raw(f)).empty()) return n;
    }
    return 0;
}

// KONFIG of the shop read: whether communication is switched off (CZYNNY
// "*") and the first device. False when the table cannot be opened.
bool czytaj_konfig(const std::string& katalog, bool cicho, bool& wylaczony, int& urzadzenie) {
    // When KONFIG opens but has no record, the switch stays off and the device is 0.
    UzycieTabeli k("SZ_KONFIG", katalog + "KONFIG", cicho);
    if (!k.ok()) return false;
    wylaczony = false;
    urzadzenie = pierwsze_urzadzenie(k.t());
    if (!k.t().eof()) wylaczony = ALLTRIM(catalogue::pole(k.t(), "CZYNNY")) == "*";
    return true;
}

bool zbierz(const std::string& katalog, const std::string& numer, int urzadzenie, ListyZmian& listy) {
    // Clearing first means a shop that fails, or has no field for its device, shows zero counts.
    for (auto& l : listy) l.clear();
    UzycieTabeli ma("SZ_MA", katalog + "MA" + numer);
    if (!ma.ok()) return false;
    xbase::Table& t = ma.t();
    const int f_k = t.field_index("K_" + std::to_string(urzadzenie));
    // A card table with no K_ field for the device counts as read, with all three lists empty.
    if (f_k < 0) return true;
    const int f_kod = t.field_or_throw("KOD"), f_kasa = t.field_or_throw("KOD_KASA"),
              f_nazwa = t.field_or_throw("NAZWA"), f_cena = t.field_or_throw("CENA_D");
    std::array<std::vector<std::pair<std::string, KartaCzekajaca>>, 3> z;
    {
        // The progress box is scoped to the walk, so it is gone before sorting.
        Pasek pasek;
        const std::uint32_t n = t.record_count();
        // Natural record order, so the counter runs from 1 to record_count for the bar.
        t.set_order(0);
        std::uint32_t i = 0;
        for (t.go_top(); !t.eof(); t.skip()) {
            pasek.krok(++i, n);
            const std::string flaga(t.raw(f_k));
            // Only flags 1, 2 and 3 are collected, and cards with a blank code are skipped.
            if (flaga != "1" && flaga != "2" && flaga != "3") continue;
            if (ALLTRIM(t.raw(f_kod)).empty()) continue;
            KartaCzekajaca k{t.text(f_kod), t.text(f_kasa), t.text(f_nazwa),
                             core::Decimal::from_field(t, f_cena).str(9, 2)};
            z[flaga[0] - '1'].push_back({core::klucz_numeru(k.kod), std::move(k)});
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        // Sorts by the klucz_numeru key of the code. The stable sort keeps record order among
        // equal keys.
        std::stable_sort(z[i].begin(), z[i].end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [klucz, k] : z[i]) listy[i].push_back(std::move(k));
    }
    return true;
}

// Only Esc and F10 leave, also when the list is empty. Nothing is ever selected, so the list is
// for viewing only.
int tylko_f10(int tryb, int, int) {
    if (tryb != console::chooser::Exception && tryb != console::chooser::NoItem) return console::chooser::GoOn;
    int k = console::console().last_key();
    return k == key::F10 || k == key::Esc ? console::chooser::Leave : console::chooser::GoOn;
}

// The cards of one list: KOD │ KOD W KASIE │ NAZWA │ CENA.
void pokaz_liste(const std::vector<KartaCzekajaca>& lista, const std::string& tytul, const std::string& podpowiedz) {
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(2, tytul, core::SrodStyle::Shadowed);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    const int top = 4, left = 3, bottom = 22, right = 76;
    core::RAMKA(top, left, bottom, right, o);
    console::console().screen().put(top + 1, left + 1,
                                    T(" KOD  │ KOD W KASIE   │ NAZWA                          │   CENA"_mz), kol("W+/B"));
    core::PODPO(podpowiedz);
    if (lista.empty()) {
        console::console().screen().put(top + 4, left + 20, T("Brak pozycji do przekazania"_mz), kol("GR+/B"));
        // An empty list shows a notice and closes after one key.
        core::INKEY_TRAP(0);
    } else {
        std::vector<std::string> wiersze;
        for (const auto& k : lista)
            wiersze.push_back(core::pad_right(k.kod, 5) + " " + kKreska + " " + core::pad_right(k.kod_kasa, 13) + " " +
                              kKreska + " " + core::pad_right(k.nazwa, 30) + " " + kKreska + k.cena);
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.handler_fn = tylko_f10;
        console::list_chooser({top + 3, left + 1, bottom - 1, right - 1}, wiersze, lo);
    }
    core::REST_EK(ekran);
}

void jeden_sklep() {
    auto& r = core::rs();
    bool wylaczony = false;
    int n = 0;
    // This path works on the current shop's SCIEZKA and NRMAG, and does not act on the
    // switched-off flag.
    if (!czytaj_konfig(r.SCIEZKA, false, wylaczony, n)) return;
    if (n == 0) {
        core::KOMUNIK({T("Brak wskazań kas"_mz)});
        return;
    }
    ListyZmian listy;
    if (!zbierz(r.SCIEZKA, std::to_string(r.NRMAG), n, listy)) return;
    if (listy[0].empty() && listy[1].empty() && listy[2].empty()) {
        core::KOMUNIK({T("Listy towarów są zgodne"_mz)}, "W+/B");
        return;
    }
    const std::string nazwy[3] = {T(" WERYFIKACJA │ "_mz), T(" NOWE TOWARY │ "_mz), T(" ZMIANY CEN  │ "_mz)};
    const int top = 8, left = 26, bottom = 15, right = 53;
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    core::RAMKA(top, left, bottom, right, o);
    console::console().screen().put(top + 1, left + 1, T("  OPERACJA   │  ILOŚĆ"_mz), kol("W+/B"));
    std::vector<std::string> wiersze;
    std::vector<bool> wolno;
    for (int i = 0; i < 3; ++i) {
        wiersze.push_back(nazwy[i] + core::pad_left(std::to_string(listy[i].size()), 7) + " ");
        wolno.push_back(true);
    }
    core::PODPO(T("ENTER:Lista towarów do zmiany         :F10:Rezygnacja i powrót"_mz));
    int start = 1;
    while (true) {
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = core::wybor_albo_wyjscie;
        // The chooser is three rows high, one row per operation, and w is the operation's index
        // plus 1.
        int w = console::list_chooser({top + 3, left + 1, top + 5, right - 1}, wiersze, lo);
        if (w == 0) break;
        start = w;
        // Choosing an operation with no cards does nothing.
        if (listy[w - 1].empty()) continue;
        // The title is the row's first 13 characters, trimmed: " NOWE TOWARY │ 7" gives "NOWE
        // TOWARY".
        pokaz_liste(listy[w - 1], ALLTRIM(wiersze[w - 1].substr(0, 13)), T("F10 - Rezygnacja i powrót"_mz));
        // The hint line is drawn again because pokaz_liste replaced it with its own.
        core::PODPO(T("ENTER:Lista towarów do zmiany         :F10:Rezygnacja i powrót"_mz));
    }
    core::REST_EK(ekran);
}

void wszystkie_sklepy() {
    auto& r = core::rs();
    struct Sklep {
        std::string numer, nazwa, katalog;
        ListyZmian listy;
    };
    std::vector<Sklep> sklepy;
    // Skips shops marked skomputeryzowany, shops without KONFIG.DBF in their folder, and shops
    // whose KONFIG cannot be read or is switched off.
    for (const auto& s : r.TAB_S) {
        if (s.skomputeryzowany) continue;
        if (!sys::file_exists(sys::resolve_path(s.katalog + "KONFIG.DBF"))) continue;
        bool wylaczony = false;
        int n = 0;
        if (!czytaj_konfig(s.katalog, true, wylaczony, n) || wylaczony) continue;
        sklepy.push_back({s.numer, s.nazwa, s.katalog, {}});
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(2, T(" OCZEKUJĄ NA TRANSMISJĘ "_mz), core::SrodStyle::Shadowed);
    const int top = 4, left = 9, bottom = 19, right = 70;
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    core::RAMKA(top, left, bottom, right, o);
    auto& s = console::console().screen();
    s.put(top + 1, left + 1, T(" VEDUV               │ WERYFIKACJA │ NOWE TOWARY │ NOWE CENY"_mz), kol("W+/B"));
    auto wiersz = [&](const Sklep& sk) {
        return " " + core::pad_right(sk.nazwa, 20) + kKreska + core::pad_left(std::to_string(sk.listy[0].size()), 12) +
               " " + kKreska + core::pad_left(std::to_string(sk.listy[1].size()), 12) + " " + kKreska +
               core::pad_left(std::to_string(sk.listy[2].size()), 10);
    };
    std::vector<std::string> wiersze;
    {
        core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
        for (std::size_t i = 0; i < sklepy.size(); ++i) {
            Sklep& sk = sklepy[i];
            core::RamkaOptions po;
            po.colour = "W+/B";
            core::RAMKA(20, 25, 24, 54, po);
            s.put(21, 26, T("   WSZYSTKIE ZIREZU"_mz), kol("W+/B"));
            s.put(22, 26, core::pad_right(" " + sk.nazwa, 28), kol("GR+/B"));
            std::string p;
            // The bar gains one cell per shop, up to 22. Even and odd shop indexes use different
            // glyphs.
            for (std::size_t j = 0; j <= i && j < 22; ++j) p += (i % 2 == 0) ? T("█"_mz) : T("▓"_mz);
            s.put(23, 29, core::pad_right(p, 22), kol("W+/B"));
            console::console().refresh();
            bool wylaczony = false;
            int n = 0;
            // KONFIG is read again here. A shop with no device, or one that now reads as switched
            // off, keeps empty lists.
            if (czytaj_konfig(sk.katalog, true, wylaczony, n) && !wylaczony && n > 0)
                zbierz(sk.katalog, sk.numer, n, sk.listy);
            wiersze.push_back(wiersz(sk));
            // While the rows are built, only the last 12 are shown, so the table scrolls as shops
            // are read.
            const std::size_t od = wiersze.size() > 12 ? wiersze.size() - 12 : 0;
            for (std::size_t j = od; j < wiersze.size(); ++j)
                s.put(top + 3 + static_cast<int>(j - od), left + 1, core::pad_right(wiersze[j], 60), kol("W+/B"));
        }
        core::REST_EK(pudlo);
    }
    // One empty row gives the chooser an item when no shop qualifies. The guard below then ignores
    // what is picked.
    if (sklepy.empty()) wiersze.push_back("");
    core::PODPO(T("F2:Towary do weryfikacji :F4:Lista nowych towarów :F5:Lista nowych cen :F10:Koniec"_mz));
    int start = 1;
    while (true) {
        int wybrany = 0, rodzaj = -1;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        // F2, F4 and F5 select the highlighted shop and set the list kind to 0, 1 or 2.
        lo.handler_fn = [&](int tryb, int poz, int) {
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = console::console().last_key();
            if (k == key::F2 || k == key::F4 || k == key::F5) {
                wybrany = poz;
                rodzaj = k == key::F2 ? 0 : k == key::F4 ? 1 : 2;
                return int(console::chooser::Select);
            }
            return k == key::F10 || k == key::Esc ? int(console::chooser::Leave) : int(console::chooser::GoOn);
        };
        int w = console::list_chooser({top + 3, left + 1, bottom - 1, right - 1}, wiersze, lo);
        // A selection made without F2, F4 or F5 leaves rodzaj at -1, which also ends the screen.
        if (w == 0 || rodzaj < 0) break;
        start = w;
        if (sklepy.empty()) continue;
        const Sklep& sk = sklepy[wybrany - 1];
        const char* tytuly[3] = {"DO WERYFIKACJI", "NOWE TOWARY", "NOWE CENY"};
        pokaz_liste(sk.listy[rodzaj], ALLTRIM(sk.nazwa) + " - " + tytuly[rodzaj],
                    T("F10 - Powrót na poprzednie zestawienie"_mz));
        core::PODPO(T("F2:Towary do weryfikacji :F4:Lista nowych towarów :F5:Lista nowych cen :F10:Koniec"_mz));
    }
    core::REST_EK(ekran);
}

}  // namespace

void STATYS_ZMIAN() {
    auto& r = core::rs();
    core::Pomoc pomoc(41, T(" (41) OCZEKUJĄ NA TRANSMISJĘ  "_mz));
    // Starts at the last chosen shop when that number is still within the shop table, otherwise at
    // 1.
    int start = (r.NR_SKLEPU >= 1 && r.NR_SKLEPU <= static_cast<int>(r.TAB_S.size())) ? r.NR_SKLEPU : 1;
    int n = core::WYBIERZ_SKLEP(false, true, 2, start);
    if (n == 0) return;
    if (n == core::kWszystkieSklepy) {
        wszystkie_sklepy();
        return;
    }
    // Remembers the shop for the next call, and makes it current before jeden_sklep reads it.
    r.NR_SKLEPU = n;
    core::ZMIENNE(r.TAB_S[n - 1].numer);
    r.VEDUV = r.TAB_S[n - 1].nazwa;
    jeden_sklep();
}

}  // namespace torva::purchasing
