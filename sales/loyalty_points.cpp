/*
 * Loyalty points for the chain. KONF_PUNKTY switches the system on or off and edits the single
 * settings record in KONF_PKT. POLICZ_PUNKTY rebuilds PUNKTY from every shop's KARTY_NR.
 * JAKIE_PUNKTY browses PUNKTY, with a card list on the left and the current card's shops on the
 * right. PUNKTY_S totals one shop's cards up to a chosen date and can print them. The browser
 * passes a shop row to WYDAJ_PREZENT and reloads PUNKTY when that reports a change. Every table is
 * opened through an Otwarte, which closes it when the routine returns.
 */
#include "sales/loyalty_points.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/print_job.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/loyalty_gifts.h"
#include "sales/loyalty_kit.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace torva::sales {

using namespace torva::text::literals;
using namespace lojalnosc;
namespace key = console::key;

namespace {

// Turns a literal's view into an owned string, so it can be concatenated and assigned.
std::string T(std::string_view v) { return std::string(v); }

// --- settings ----------------------------------------------------------------------

void edytuj_konfiguracje(xbase::Table& t) {
    auto& con = console::console();
    // The saved area is one row and two columns larger than the frame, to cover its shadow. It is
    // restored whether or not the form is saved.
    core::SavedArea ekran = core::SAVE_EK(6, 10, 17, 70);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(6, 10, 16, 68, o);
    con.screen().put(7, 12, T("       PARAMETRY SYSTEMU LOJALNOŚCIOWEGO"_mz), console::parse_colour("GR+/B"));
    std::int64_t wartosc = calkowita(t, "WARTOSC"), ilosc_min = calkowita(t, "ILOSC_MIN"),
                 ilosc = calkowita(t, "ILOSC");
    std::string komputer = core::pole(t, "KOMPUTER"), osoby = core::pole(t, "OSOBY");
    // Each flag is edited as exactly one character; a longer or empty field value is cut or
    // padded.
    komputer.resize(1, ' ');
    osoby.resize(1, ' ');
    std::vector<console::Field> f{
        console::Field::numeric(9, 12, wartosc, 0, "999"),
        console::Field::numeric(10, 12, ilosc_min, 0, "99999"),
        console::Field::numeric(11, 12, ilosc, 0, "99999"),
        console::Field::character(13, 12, komputer, "!"),
        console::Field::character(14, 12, osoby, "!"),
    };
    f[0].label = T(" Min. wartość zakupu do naliczenia punktów:"_mz);
    f[1].label = T(" Ilość punktów za min. wartość zakupów:"_mz);
    f[2].label = T(" Ilość punktów za każdy 1 złoty pow. min. :"_mz);
    f[3].label = T(" Centralne wydawanie nagród ze sklepu z komp."_mz);
    f[4].label = T(" Rejestracja danych osobowych w sklepie [T/N]"_mz);
    f[0].valid = [&] { return wartosc >= 0 && wartosc <= 999; };
    f[1].valid = [&] { return ilosc_min >= 0; };
    f[2].valid = [&] { return ilosc >= 0; };
    // KOMPUTER may stay blank or be T or N, while OSOBY must be T or N.
    f[3].valid = [&] { return komputer == " " || komputer == "T" || komputer == "N"; };
    f[4].valid = [&] { return osoby == "T" || osoby == "N"; };
    console::FormResult r = console::read_form(f);
    // Fields are written and committed only when the form is saved; otherwise the record stays as
    // it was.
    if (r.saved) {
        core::ustaw_pole(t, "WARTOSC", wartosc);
        core::ustaw_pole(t, "ILOSC_MIN", ilosc_min);
        core::ustaw_pole(t, "ILOSC", ilosc);
        core::ustaw_pole(t, "KOMPUTER", komputer);
        core::ustaw_pole(t, "OSOBY", osoby);
        t.commit();
    }
    core::REST_EK(ekran);
}

// --- the chain recount -------------------------------------------------------------

// One card met in the shops: its code, its full number and whether its
// PUNKTY row was written. Its points are kept per shop (see POLICZ_PUNKTY).
struct KartaPunkty {
    std::string kod, kod_k;
    // Set once the card's PUNKTY row has been written. A second row with the same code is then
    // zeroed, and the card is not appended again.
    bool zapisana = false;
};
// A card's points in one shop: collected, redeemed.
struct PunktySklepu {
    std::int64_t zebrane = 0, wydane = 0;
};


void pasek(int wiersz, std::size_t zrobione, std::size_t wszystkie) {
    auto& s = console::console().screen();
    // Bar length is 22 x done / all: 5 of 20 shops gives 5.5, cut to 5 cells. With no shops the
    // bar is full.
    const int dl = wszystkie ? static_cast<int>(22 * zrobione / wszystkie) : 22;
    // The whole 22-cell track is cleared first, so a shorter bar leaves no old cells behind.
    s.put(wiersz, 29, std::string(22, ' '), console::parse_colour("W/N"));
    if (dl > 0) s.put(wiersz, 29, std::string(static_cast<std::size_t>(dl), ' '), console::parse_colour("N/G"));
}


// --- the chain browser ---------------------------------------------------------------

struct SklepPunktow {
    // A shop shown in the browser, with the names of its collected (S_) and redeemed (P_) columns
    // in PUNKTY.
    std::string nazwa, kol_s, kol_p;
};
struct KartaWiersz {
    // One PUNKTY row. Entry i of its sklepy belongs to entry i of the shop list that LADUJ_PUNKTY
    // builds alongside it.
    std::string kod, kod_k;
    std::int64_t zostalo = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> sklepy;  // collected, redeemed
};

// LADUJ_PUNKTY: PUNKTY in memory, with the shops that have their columns.
bool LADUJ_PUNKTY(std::vector<SklepPunktow>& sklepy, std::vector<KartaWiersz>& karty) {
    Otwarte o;
    // Opened shared under its own alias, as a read-only copy into memory.
    xbase::Table* p = o.otworz("PUNKTY", "PUNKTY_L", true);
    if (!p) return false;
    sklepy.clear();
    karty.clear();
    // Only shops that have both an S_ and a P_ column are shown, in TAB_S order.
    for (const auto& s : core::rs().TAB_S)
        if (p->field_index("S_" + s.numer) >= 0 && p->field_index("P_" + s.numer) >= 0)
            sklepy.push_back({s.nazwa, "S_" + s.numer, "P_" + s.numer});
    p->set_hide_deleted(true);
    for (p->go_top(); !p->eof(); p->skip()) {
        KartaWiersz k{core::pole(*p, "KOD"), core::pole(*p, "KOD_K"), calkowita(*p, "ZOSTALO"), {}};
        // Each card's pairs are filled in the order of sklepy, so the two vectors line up index by
        // index.
        for (const auto& s : sklepy) k.sklepy.emplace_back(calkowita(*p, s.kol_s), calkowita(*p, s.kol_p));
        karty.push_back(std::move(k));
    }
    // Otwarte closes PUNKTY on return; everything needed has already been copied.
    return true;
}

std::string l(std::int64_t n, std::size_t szer) { return core::pad_left(std::to_string(n), szer); }

// The frame spans rows 3 to 21. The heads row, the totals row and the frame lines leave 15 list
// rows (21 - 3 - 3).
constexpr int kGora = 3, kDol = 21, kWierszy = kDol - kGora - 3;

struct Przegladarka {
    std::vector<SklepPunktow> sklepy;
    std::vector<KartaWiersz> karty;
    std::vector<std::size_t> kolejnosc;  // the left list's rows into karty
    bool wg_punktow = false;
    // poz is the highlighted place in kolejnosc, and gora is the first place shown.
    int poz = 0, gora = 0;
    int prawy = 0, kolumna = 0;  // the right part's row and sort column
    WzorKarty kod;

    // Rebuilds kolejnosc over every card. With wg_punktow it sorts by remaining points, highest
    // first, with ties broken by code; otherwise it sorts by code alone. The stable sort keeps
    // PUNKTY's order among equal codes. poz is clamped only into range; callers move it back to
    // the same card by code.
    void sortuj() {
        kolejnosc.resize(karty.size());
        for (std::size_t i = 0; i < karty.size(); ++i) kolejnosc[i] = i;
        std::stable_sort(kolejnosc.begin(), kolejnosc.end(), [&](std::size_t a, std::size_t b) {
            if (wg_punktow && karty[a].zostalo != karty[b].zostalo) return karty[a].zostalo > karty[b].zostalo;
            return karty[a].kod < karty[b].kod;
        });
        poz = std::clamp(poz, 0, std::max(0, static_cast<int>(karty.size()) - 1));
    }
    // Null only when there are no cards; kolejnosc must already have been built by sortuj.
    const KartaWiersz* biezaca() const {
        return karty.empty() ? nullptr : &karty[kolejnosc[static_cast<std::size_t>(poz)]];
    }
    // The right part's rows of the current card, in the chosen order.
    std::vector<std::string> prawe(std::string& suma) const {
        std::vector<std::string> w;
        const KartaWiersz* k = biezaca();
        if (!k) return w;
        std::vector<std::size_t> idx(sklepy.size());
        for (std::size_t i = 0; i < idx.size(); ++i) idx[i] = i;
        // Sort key for kolumna: 1 is collected, 2 is redeemed, 3 is remaining. With 0 the shops
        // stay in list order, because no sort runs.
        auto wartosc = [&](std::size_t i) -> std::int64_t {
            const auto& [z, p] = k->sklepy[i];
            return kolumna == 1 ? z : kolumna == 2 ? p : z - p;
        };
        if (kolumna > 0)
            std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) { return wartosc(a) > wartosc(b); });
        // The totals cover every shop whatever the order, and fill suma as the RAZEM row.
        std::int64_t sz = 0, sp = 0;
        for (std::size_t i : idx) {
            const auto& [z, p] = k->sklepy[i];
            sz += z;
            sp += p;
            w.push_back(core::pad_right(sklepy[i].nazwa, 16).substr(0, 16) + " " + l(z, 10) + " " + l(p, 10) + " " +
                        l(z - p, 10));
        }
        suma = core::pad_right(T("RAZEM:"_mz), 16) + " " + l(sz, 10) + " " + l(sp, 10) + " " + l(sz - sp, 10);
        return w;
    }

    // POKAZ_PUNKTY: the cards with their points, the left part.
    void rysuj_lewa() {
        auto& s = console::console().screen();
        const auto zwykly = console::parse_colour("W+/B"), jasny = console::parse_colour("N/W");
        // Scrolls only as far as needed to keep poz visible. With 15 rows, gora 0 and poz 20, gora
        // becomes 20 - 15 + 1 = 6.
        if (poz < gora) gora = poz;
        if (poz >= gora + kWierszy) gora = poz - kWierszy + 1;
        std::int64_t razem = 0;
        // The total covers every card's remaining points, not just the rows on screen.
        for (const auto& k : karty) razem += k.zostalo;
        for (int r = 0; r < kWierszy; ++r) {
            const int i = gora + r;
            // Rows past the last card are blanked.
            std::string t(22, ' ');
            if (i < static_cast<int>(karty.size())) {
                const KartaWiersz& k = karty[kolejnosc[static_cast<std::size_t>(i)]];
                t = " " + core::pad_right(k.kod, 8).substr(0, 8) + " " + l(k.zostalo, 11) + " ";
            }
            s.put(kGora + 2 + r, 2, t, i == poz ? jasny : zwykly);
        }
        s.put(kDol - 1, 2, core::pad_right(" RAZEM:" + l(razem, 14), 22), console::parse_colour("GR+/B"));
    }
    void rysuj_prawa(bool aktywna) {
        auto& s = console::console().screen();
        const auto zwykly = console::parse_colour("W+/B"), jasny = console::parse_colour("N/W");
        std::string suma;
        const auto w = prawe(suma);
        // prawy is clamped into the rows shown, and is 0 when there are none.
        prawy = std::clamp(prawy, 0, std::max(0, static_cast<int>(w.size()) - 1));
        for (int r = 0; r < kWierszy; ++r) {
            const std::string t = r < static_cast<int>(w.size()) ? " " + w[static_cast<std::size_t>(r)] : "";
            // The highlight appears only while the right part is active.
            s.put(kGora + 2 + r, 27, core::pad_right(t, 50), aktywna && r == prawy ? jasny : zwykly);
        }
        s.put(kDol - 1, 27, core::pad_right(" " + suma, 50), console::parse_colour("GR+/B"));
    }
    void ramki() {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(kGora, 1, kDol, 24, o);
        core::RAMKA(kGora, 26, kDol, 78, o);
        auto& s = console::console().screen();
        const auto g = console::parse_colour("GR+/B");
        s.put(kGora + 1, 2, " KOD           PUNKTY ", g);
        s.put(kGora + 1, 27, T(" PLACWKA             ZEBRANE   PREZENTY DO WYKORZ."_mz), g);
    }
    // Finds the card of the typed text: 12 characters or more are a card
    // number, cut to its code; fewer are the beginning of a code.
    void szukaj(const std::string& wpisane) {
        const bool numer = wpisane.size() >= 12;
        const std::string k = numer ? kod_karty(kod, wpisane) : wpisane;
        for (std::size_t i = 0; i < kolejnosc.size(); ++i) {
            const std::string& kk = karty[kolejnosc[i]].kod;
            // A full number must equal the stored code once spaces are trimmed. Shorter text
            // matches as a prefix, in the list's current order: "12" finds the first code that
            // starts with 12.
            if (numer ? core::ALLTRIM(kk) == core::ALLTRIM(k) : kk.compare(0, k.size(), k) == 0) {
                poz = static_cast<int>(i);
                return;
            }
        }
    }
};

// PUNKTY_ZIREZU: the right part of the browser; false when the points
// changed (the caller reloads them).
bool PUNKTY_ZIREZU(Przegladarka& b) {
    // The key hint replaces the bottom line and is restored on return.
    core::SavedArea hint = core::PODPO(std::string(" ") + core::XCHR(27) + core::XCHR(26) +
                                           T(":Sortowanie :F2:Wydane prezenty :F5:Wydanie prezentu :F10:Powrót"_mz),
                                       true, true);
    bool zmiana = false;
    for (;;) {
        b.rysuj_prawa(true);
        const int k = core::INKEY_TRAP(0);
        std::string suma;
        // The rows are rebuilt after every key, because kolumna changes their order and w[prawy]
        // is the row handed on.
        const auto w = b.prawe(suma);
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Up && b.prawy > 0) --b.prawy;
        else if (k == key::Down && b.prawy + 1 < static_cast<int>(w.size())) ++b.prawy;
        else if (k == key::Left) b.kolumna = (b.kolumna + 3) % 4;
        else if (k == key::Right) b.kolumna = (b.kolumna + 1) % 4;
        else if ((k == key::F2 || k == key::F5) && !w.empty()) {
            const KartaWiersz* karta = b.biezaca();
            // F5 hands out a gift (mode 1) and F2 lists the gifts handed out (mode 2). The row
            // passed starts with the shop's 16-character name. A change ends the loop at once, so
            // the caller reloads PUNKTY before anything else is shown.
            if (WYDAJ_PREZENT(k == key::F5 ? 1 : 2, w[static_cast<std::size_t>(b.prawy)], {karta->kod, karta->kod_k})) {
                zmiana = true;
                break;
            }
        }
    }
    // Redrawn without the highlight once the left part takes over again.
    b.rysuj_prawa(false);
    core::REST_EK(hint);
    return zmiana;
}


// --- points of one shop on a date ----------------------------------------------------------

struct PunktyKlienta {
    std::string kod;
    std::int64_t zebrane = 0, zrealizowane = 0;
};

// The layout shared by the list, the printout and the RAZEM total: the code in 13 columns, then
// collected, redeemed and their difference.
std::string wiersz_punktow(const PunktyKlienta& p) {
    return " " + core::pad_right(p.kod, 13) + " " + l(p.zebrane, 11) + " " + l(p.zrealizowane, 13) + " " +
           l(p.zebrane - p.zrealizowane, 14);
}

// DRUK_PKT: the list printed with its heads, page after page.
void DRUK_PKT(const std::vector<PunktyKlienta>& lista, const PunktyKlienta& suma, const std::string& data) {
    // Nothing is printed when DRUKARKA returns false.
    if (!core::DRUKARKA()) return;
    constexpr int kNaStronie = 55;
    int strona = 0, wiersz = 0;
    auto naglowek = [&] {
        ++strona;
        // Every page but the first is preceded by an eject.
        if (strona > 1) core::druk_eject();
        core::druk_at(0, 0, T(" ZGROMADZONE PUNKTY NA DZIEŃ "_mz) + data);
        core::druk_at(0, 60, "STRONA " + std::to_string(strona));
        core::druk_at(1, 0, core::rs().VEDUV);
        core::druk_at(3, 0, " KLIENT            ZEBRANE  ZREALIZOWANE  DO REALIZACJI");
        core::druk_at(4, 0, std::string(56, '-'));
        wiersz = 5;
    };
    naglowek();
    for (const auto& p : lista) {
        if (wiersz >= kNaStronie) naglowek();
        core::druk_at(wiersz++, 0, wiersz_punktow(p));
        // PRZERWAC is checked after each row. Breaking off still closes the job with KDRUK, but
        // prints no totals.
        if (core::PRZERWAC(true)) {
            core::KDRUK();
            return;
        }
    }
    core::druk_at(wiersz++, 0, std::string(56, '-'));
    core::druk_at(wiersz, 0, wiersz_punktow(suma));
    core::KDRUK();
}

}  // namespace

void KONF_PUNKTY() {
    const bool jest = sys::file_exists(sys::resolve_path("KONF_PKT.DBF"));
    // The preselected answer shows the current state: TAK when KONF_PKT.DBF exists, NIE when it
    // does not.
    const int w = core::maly_wybor(T(" SYSTEM LOJALNOŚCIOWY ?"_mz), {"  TAK  ", "  NIE  "}, jest ? 1 : 2);
    // 0 cancels and leaves everything as it was.
    if (w == 0) return;
    if (w == 2) {
        std::error_code ec;
        // NIE switches the system off by deleting the settings table and its index; errors from
        // the removals are ignored.
        sys::remove_file(sys::resolve_path("KONF_PKT.DBF"), ec);
        sys::remove_file(sys::resolve_path("KONF_PKT.CDX"), ec);
        return;
    }
    if (!jest) {
        const store::TableSpec* spec = store::find_table(store::Home::Root, "KONF_PKT");
        // A missing table is created from its schema entry; if that fails, nothing is edited.
        if (!spec || !store::create_table(sys::resolve_path("."), *spec, store::Chain{})) return;
    }
    Otwarte o;
    if (!o.otworz("KONF_PKT", "KONF_PKT", false)) return;
    xbase::Table* t = core::obszary().table("KONF_PKT");
    if (t->field_index("KOMPUTER") < 0) {
        // An older table gets the field in place, its record kept.
        core::obszary().select("KONF_PKT");
        core::FIELDNOW({core::ZmianaPola::dodaj("KOMPUTER", 'C', 1)});
        t = core::obszary().table("KONF_PKT");
    }
    // The settings live in one record. An empty table gets a blank one, and the first record is
    // edited.
    if (t->record_count() == 0) t->append_blank();
    t->go_top();
    edytuj_konfiguracje(*t);
}

bool POLICZ_PUNKTY() {
    auto kod = wzor_kart();
    // Nothing can be counted without a card pattern that has a code.
    if (!kod || kod->kod_dl == 0) return false;
    auto& r = core::rs();
    Otwarte o;
    // Opened exclusive, because every row is rewritten below.
    xbase::Table* p = o.otworz("PUNKTY", "PUNKTY", false);
    if (!p) return false;

    // Every shop read first, aside, under the code as KOD holds it.
    const int f_kod = p->field_index("KOD");
    if (f_kod < 0) return false;
    const std::size_t szer_kodu = p->fields()[static_cast<std::size_t>(f_kod)].length;
    // The shops with a column pair in PUNKTY, in the list's order.
    struct Kolumny {
        std::size_t sklep;
        int s, p;
    };
    std::vector<Kolumny> kolumny;
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const int fs = p->field_index("S_" + r.TAB_S[i].numer), fp = p->field_index("P_" + r.TAB_S[i].numer);
        if (fs >= 0 && fp >= 0) kolumny.push_back({i, fs, fp});
    }
    std::vector<KartaPunkty> karty;
    // Marks a code that has no place in karty yet.
    constexpr std::uint32_t kBrak = static_cast<std::uint32_t>(-1);
    // Per shop (in the order of `kolumny`) the points of each card by its
    // place in `karty`: small arrays walked by every record of the shop.
    std::vector<std::vector<PunktySklepu>> w_sklepach(kolumny.size());
    std::unordered_map<std::string, std::uint32_t> wg_kodu;
    // The "N" positions of the pattern; a code of up to 7 of them that fits
    // KOD whole is looked up by its number when it is all digits.
    std::vector<std::size_t> pozycje;
    for (std::size_t n = 0; n < kod->wzor.size(); ++n)
        if (kod->wzor[n] == 'N') pozycje.push_back(n);
    // With at most 7 N positions, the code's number indexes a direct table of 10^n slots: 4
    // positions give 10000 slots, and 7 give 10 million.
    const bool cyfrowy = pozycje.size() <= 7 && pozycje.size() <= szer_kodu;
    std::vector<std::uint32_t> wg_numeru;
    if (cyfrowy) {
        std::size_t ile = 1;
        for (std::size_t n = 0; n < pozycje.size(); ++n) ile *= 10;
        wg_numeru.assign(ile, kBrak);
    }
    // Holds the code of the record being read, reused across records.
    std::string klucz;
    core::SavedArea ekran = core::SAVE_EK(8, 15, 15, 66);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 15, 13, 64, ro);
    auto& s = console::console().screen();
    s.put(9, 17, T(" PRZELICZENIE PUNKTÓW NA KARTACH"_mz), console::parse_colour("GR+/B"));
    for (std::size_t j = 0; j < kolumny.size(); ++j) {
        const std::size_t i = kolumny[j].sklep;
        const core::SklepTab& sklep = r.TAB_S[i];
        const std::string plik = sklep.katalog + "KARTY_NR";
        // A shop without a KARTY_NR file is skipped, so its columns are written as zero.
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) continue;
        s.put(11, 17, core::pad_right(sklep.nazwa, 46), console::parse_colour("W+/B"));
        // The bar shows this shop's place among all of TAB_S before the shop is read.
        pasek(12, i, r.TAB_S.size());
        xbase::Table* k = o.otworz(plik, "KARTY_NR_S", true, false, true);
        // One shop whose table cannot be opened stops the whole recount before PUNKTY is touched,
        // so no partial result is written.
        if (!k) {
            core::REST_EK(ekran);
            core::KOMUNIK({T("PUNKTY NIE ZOSTAŁY PRZELICZONE"_mz), T("TABELA KART JEST ZAJĘTA NA SKLEPIE"_mz),
                           sklep.nazwa});
            return false;
        }
        // Read under the table's lock when it can be had at once: the shop's
        // points as of one moment, and its index read without a lock per step.
        const bool zamek = k->lock_file() == xbase::LockStatus::Ok;
        k->set_hide_deleted(true);
        const int f_numer = k->field_index("NUMER"), f_kasa = k->field_index("KASA"),
                  f_w = k->field_index("PUNKTY_W"), f_s = k->field_index("PUNKTY_S");
        std::vector<PunktySklepu>& tu = w_sklepach[j];
        // Sized to the cards known so far; cards first met in this shop make it grow below.
        tu.assign(karty.size(), {});
        // The sums do not depend on the order the records are read in; the
        // full number a new card keeps does: the number of its first record
        // in the table's order in the first shop that has it. Unless that
        // order is a plain ascending tag over every record, the records are
        // read in it; otherwise in the file's order (far quicker), each new
        // card keeping the number whose key comes first.
        const std::uint32_t nowe_od = static_cast<std::uint32_t>(karty.size());
        std::vector<std::string> klucze_nowych;
        bool po_pliku = true;
        // po_pliku stays true with no active order (0), or with an ascending, non-unique tag that
        // has no condition.
        if (const int porz = k->order(); porz > 0) {
            const xbase::OrderInfo info = k->orders()[static_cast<std::size_t>(porz - 1)];
            po_pliku = info.condition.empty() && !info.descending && !info.unique;
        }
        const int dec_w = f_w < 0 ? 0 : static_cast<int>(k->fields()[static_cast<std::size_t>(f_w)].decimals),
                  dec_s = f_s < 0 ? 0 : static_cast<int>(k->fields()[static_cast<std::size_t>(f_s)].decimals);
        // The whole points of an N field (decimals cut off).
        auto cale = [](std::int64_t scaled, int dec) {
            // E.g. scaled 1275 with 2 decimals is 12.75, cut to 12.
            return dec == 0 ? scaled : Decimal(scaled, dec).rounded(0, core::Zaokraglenie::WDol).units();
        };
        // The current record of the shop's table.
        auto przyjmij = [&]() {
            // A blank KASA, or no KASA field at all, makes the record a gift, whose points are
            // packed as W x 10000 + S.
            const bool dar = f_kasa < 0 || k->raw(f_kasa).find_first_not_of(' ') == std::string_view::npos;
            const std::int64_t w = f_w < 0 ? 0 : cale(k->scaled(f_w), dec_w);
            const std::int64_t ps = f_s < 0 ? 0 : cale(k->scaled(f_s), dec_s);
            const std::int64_t pkt = dar ? w * 10000 + ps : w + ps;
            const std::string_view numer = k->raw(f_numer);
            // Records with no points or a blank number are ignored.
            if (pkt == 0 || numer.find_first_not_of(' ') == std::string_view::npos) return;
            // A code of digits only is found by its number, any other through the map.
            std::int64_t nr = 0;
            bool cyfry = cyfrowy;
            klucz.clear();
            // The characters at the pattern's N positions form the code. With positions 2, 3 and
            // 4, the number "AB123XY" gives "123" and nr 123. A number too short for a position
            // sends the code through the map.
            for (std::size_t n : pozycje) {
                if (n >= numer.size()) {
                    cyfry = false;
                    continue;
                }
                const char c = numer[n];
                klucz += c;
                cyfry = cyfry && c >= '0' && c <= '9';
                nr = nr * 10 + (c - '0');
            }
            std::uint32_t* miejsce = nullptr;
            // A digit code indexes wg_numeru directly. Any other code is padded to KOD's width and
            // found in wg_kodu, which gets kBrak on first sight.
            if (cyfry) {
                miejsce = &wg_numeru[static_cast<std::size_t>(nr)];
            } else {
                klucz.resize(szer_kodu, ' ');
                miejsce = &wg_kodu.try_emplace(klucz, kBrak).first->second;
            }
            if (*miejsce == kBrak) {
                // A new card gets its code padded to KOD's width, digit codes included, and the
                // full number of this record. In file order its index key is kept too.
                klucz.resize(szer_kodu, ' ');
                *miejsce = static_cast<std::uint32_t>(karty.size());
                karty.push_back({klucz, std::string(numer)});
                if (po_pliku) klucze_nowych.push_back(k->current_key());
            } else if (po_pliku && *miejsce >= nowe_od) {
                std::string& najlepszy = klucze_nowych[*miejsce - nowe_od];
                std::string biezacy = k->current_key();
                if (biezacy < najlepszy) {
                    najlepszy = std::move(biezacy);
                    karty[*miejsce].kod_k = std::string(numer);
                }
            }
            // tu may be shorter than karty when this record's card was added while reading this
            // shop.
            if (*miejsce >= tu.size()) tu.resize(karty.size());
            PunktySklepu& x = tu[*miejsce];
            // Gift points count as redeemed; receipt points count as collected.
            if (dar) x.wydane += pkt;
            else x.zebrane += pkt;
        };
        // Reads by record number from 1 to the count, skipping deleted records here.
        if (f_numer >= 0 && po_pliku) {
            const std::uint32_t ile = k->record_count();
            for (std::uint32_t n = 1; n <= ile; ++n) {
                k->go(n);
                if (!k->deleted()) przyjmij();
            }
        } else if (f_numer >= 0) {
            // Otherwise the active order is walked; without a NUMER field nothing is read.
            for (k->go_top(); !k->eof(); k->skip()) przyjmij();
        }
        // Unlocked only if the lock was taken.
        if (zamek) k->unlock_all();
        o.zamknij("KARTY_NR_S");
    }
    pasek(12, 1, 1);

    // Then PUNKTY: every value from the third field on set anew (a field
    // that holds its value already is left as it is).
    std::vector<int> liczbowe;
    // Every N field from index 2 on is reset for each row, unless zapisz sets a value for it
    // below.
    for (int f = 2; f < p->field_count(); ++f)
        if (p->fields()[static_cast<std::size_t>(f)].type == 'N') liczbowe.push_back(f);
    const int f_razem = p->field_index("RAZEM"), f_prezenty = p->field_index("PREZENTY"),
              f_zostalo = p->field_index("ZOSTALO");
    std::vector<std::int64_t> wartosci(static_cast<std::size_t>(p->field_count()), 0);
    std::vector<bool> pisz(static_cast<std::size_t>(p->field_count()), false);
    // Writes one PUNKTY row. With kp null, every numeric field from the third is set to 0. With a
    // card, its shop columns get their sums, and so do RAZEM, PREZENTY and ZOSTALO: 500 and 200
    // collected with 300 redeemed give 700, 300 and 400.
    auto zapisz = [&](const KartaPunkty* kp) {
        std::fill(wartosci.begin(), wartosci.end(), 0);
        std::fill(pisz.begin(), pisz.end(), false);
        for (int f : liczbowe) pisz[static_cast<std::size_t>(f)] = true;
        auto ustal = [&](int f, std::int64_t v) {
            if (f < 0) return;
            wartosci[static_cast<std::size_t>(f)] = v;
            pisz[static_cast<std::size_t>(f)] = true;
        };
        if (kp) {
            const std::size_t i = static_cast<std::size_t>(kp - karty.data());
            std::int64_t razem = 0, prezenty = 0;
            for (std::size_t j = 0; j < kolumny.size(); ++j) {
                // A card never seen in this shop has no slot in that shop's vector and gets zeros.
                const PunktySklepu x = i < w_sklepach[j].size() ? w_sklepach[j][i] : PunktySklepu{};
                ustal(kolumny[j].s, x.zebrane);
                ustal(kolumny[j].p, x.wydane);
                razem += x.zebrane;
                prezenty += x.wydane;
            }
            ustal(f_razem, razem);
            ustal(f_prezenty, prezenty);
            ustal(f_zostalo, razem - prezenty);
        }
        for (int f = 0; f < p->field_count(); ++f) {
            const std::size_t u = static_cast<std::size_t>(f);
            if (!pisz[u]) continue;
            const Decimal d = Decimal::whole(wartosci[u]);
            const int dec = static_cast<int>(p->fields()[u].decimals);
            // A blank N field is always written, so it holds 0 rather than staying blank.
            if (p->fields()[u].type == 'N' && p->raw(f).find_first_not_of(' ') != std::string_view::npos &&
                p->scaled(f) == d.in(dec))
                continue;
            d.to_field(*p, f);
        }
    };
    // With order 0 the rows are walked in record order.
    p->set_order(0);
    // The keys view the kod strings inside karty, which is no longer resized from here on.
    std::unordered_map<std::string_view, std::size_t> wszystkie;
    wszystkie.reserve(karty.size());
    for (std::size_t i = 0; i < karty.size(); ++i) wszystkie.emplace(karty[i].kod, i);
    for (p->go_top(); !p->eof(); p->skip()) {
        // The raw KOD compares directly, because every card code was padded to KOD's width.
        auto it = wszystkie.find(p->raw(f_kod));
        // A row whose code got no points, or a second row of a code already written, has its
        // numeric fields zeroed.
        if (it == wszystkie.end() || karty[it->second].zapisana) {
            zapisz(nullptr);
            continue;
        }
        zapisz(&karty[it->second]);
        karty[it->second].zapisana = true;
    }
    // New cards in the order of their codes.
    std::vector<const KartaPunkty*> nowe;
    for (const auto& kp : karty)
        if (!kp.zapisana) nowe.push_back(&kp);
    // Cards with no PUNKTY row yet are appended in order of their codes.
    std::sort(nowe.begin(), nowe.end(), [](const KartaPunkty* a, const KartaPunkty* b) { return a->kod < b->kod; });
    for (const KartaPunkty* kp : nowe) {
        p->append_blank();
        core::ustaw_pole(*p, "KOD_K", kp->kod_k);
        core::ustaw_pole(*p, "KOD", kp->kod);
        zapisz(kp);
    }
    // All writes are committed once, at the end.
    p->commit();
    core::REST_EK(ekran);
    return true;
}

void JAKIE_PUNKTY() {
    if (!sys::file_exists(sys::resolve_path("CFGKART.DBF"))) {
        core::KOMUNIK({T("Brak konfiguracji kart"_mz)});
        return;
    }
    auto kod = wzor_kart();
    if (!kod || kod->kod_dl == 0) {
        core::KOMUNIK({T("Błędna konfiguracja kart"_mz)});
        return;
    }
    if (!sys::file_exists(sys::resolve_path("KONF_PKT.DBF"))) {
        core::KOMUNIK({T("Nie zdefiniowano systemu"_mz), T("lojalnościowego"_mz)});
        return;
    }
    Przegladarka b;
    b.kod = *kod;
    // If PUNKTY cannot be opened, the browser does not start.
    if (!LADUJ_PUNKTY(b.sklepy, b.karty)) return;
    if (b.karty.empty()) {
        core::KOMUNIK({T("Brak danych"_mz)});
        return;
    }
    b.sortuj();
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, T(" ZGROMADZONE PUNKTY NA KARTY "_mz), core::SrodStyle::Shadowed);
    b.ramki();
    std::string wpisane;
    for (;;) {
        core::PODPO(T(" CZYTNIK:Szukanie karty :"_mz) + core::XCHR(27) + core::XCHR(26) +
                    T(":Zmiana sortowania :ENTER:Prawa strona :F10:Rezygnacja"_mz));
        b.rysuj_lewa();
        b.rysuj_prawa(false);
        const int k = core::INKEY_TRAP(0);
        const int n = static_cast<int>(b.karty.size());
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Enter) {
            // Enter first ends a typed search, the reader's closing Enter; only with no text does
            // it open the right part.
            if (!wpisane.empty()) {
                wpisane.clear();
                continue;
            }
            if (PUNKTY_ZIREZU(b)) {
                // After a change PUNKTY is reloaded, and the cursor goes back to the same card by
                // its code; karty is never empty here.
                const std::string byla = b.biezaca()->kod;
                if (!LADUJ_PUNKTY(b.sklepy, b.karty)) break;
                b.sortuj();
                for (std::size_t i = 0; i < b.kolejnosc.size(); ++i)
                    if (b.karty[b.kolejnosc[i]].kod == byla) b.poz = static_cast<int>(i);
            }
            continue;
        }
        // n is at least 1 here, since an empty PUNKTY was rejected above.
        if (k == key::Up) b.poz = std::max(0, b.poz - 1);
        else if (k == key::Down) b.poz = std::min(n - 1, b.poz + 1);
        else if (k == key::PgUp) b.poz = std::max(0, b.poz - kWierszy);
        else if (k == key::PgDn) b.poz = std::min(n - 1, b.poz + kWierszy);
        else if (k == key::Home) b.poz = 0;
        else if (k == key::End) b.poz = n - 1;
        else if (k == key::Left || k == key::Right) {
            // Switching the sort keeps the same card highlighted.
            const std::string byla = b.biezaca()->kod;
            b.wg_punktow = !b.wg_punktow;
            b.sortuj();
            for (std::size_t i = 0; i < b.kolejnosc.size(); ++i)
                if (b.karty[b.kolejnosc[i]].kod == byla) b.poz = static_cast<int>(i);
        } else if (k == key::Backspace && !wpisane.empty()) {
            wpisane.pop_back();
        } else if (k > 32 && k < 256 && k != key::CtrlBackspace) {
            // A card reader types the whole number and Enter: the list
            // follows the text as it grows; Enter ends it.
            wpisane.push_back(static_cast<char>(k));
            b.szukaj(wpisane);
        }
    }
    core::REST_EK(ekran);
}

void PUNKTY_S() {
    if (!sys::file_exists(sys::resolve_path("CFGKART.DBF"))) {
        core::KOMUNIK({T("KARTY NIE ZOSTAŁY SKONFIGUROWANE"_mz)});
        return;
    }
    auto kod = wzor_kart();
    if (!kod || kod->kod_dl == 0) {
        core::KOMUNIK({T("KARTY BŁĘDNIE SKONFIGUROWANE"_mz)});
        return;
    }
    auto& r = core::rs();
    const int n = core::WYBIERZ_SKLEP();
    // 0 or a number outside TAB_S cancels.
    if (n <= 0 || n > static_cast<int>(r.TAB_S.size())) return;
    core::ZMIENNE(r.TAB_S[static_cast<std::size_t>(n) - 1].numer);
    // The shop's name goes to VEDUV, which DRUK_PKT prints under the title.
    r.VEDUV = r.TAB_S[static_cast<std::size_t>(n) - 1].nazwa;
    // The date defaults to today.
    core::Date data = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(data, T("ZGOMADZONE PUNKTY NA DZIEŃ"_mz))) return;
    // Raw DATE values compared as text against this: a record dated after the chosen day is left
    // out.
    const std::string granica = core::DTOS(data);
    std::vector<PunktyKlienta> pozycje;
    PunktyKlienta suma{T("RAZEM:"_mz)};
    {
        // The scope closes KARTY_NR before the list is shown.
        Otwarte o;
        xbase::Table* k = o.otworz(r.SCIEZKA + "KARTY_NR", "KARTY_NR_D", true);
        if (!k) return;
        // std::map keeps the cards sorted by code for the list.
        std::map<std::string, PunktyKlienta> karty;
        k->set_hide_deleted(true);
        const int f_numer = k->field_index("NUMER"), f_data = k->field_index("DATA");
        if (f_numer >= 0 && f_data >= 0)
            for (k->go_top(); !k->eof(); k->skip()) {
                // Records after the chosen date or with a blank number are skipped. Gift points
                // add to redeemed, others to collected.
                if (std::string(k->raw(f_data)) > granica || core::ALLTRIM(k->raw(f_numer)).empty()) continue;
                const std::string kk = kod_karty(*kod, k->raw(f_numer));
                PunktyKlienta& p = karty[kk];
                p.kod = kk;
                (prezent(*k) ? p.zrealizowane : p.zebrane) += punkty_rekordu(*k);
            }
        for (auto& [kk, p] : karty) {
            // Cards with nothing collected and nothing redeemed are left out of the list and the
            // totals.
            if (p.zebrane == 0 && p.zrealizowane == 0) continue;
            suma.zebrane += p.zebrane;
            suma.zrealizowane += p.zrealizowane;
            pozycje.push_back(p);
        }
    }
    if (pozycje.empty()) {
        core::KOMUNIK({T("BRAK PUNKTÓW NA SKLEPIE"_mz)});
        return;
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(1, T(" ZGROMADZONE PUNKTY NA DZIEŃ "_mz) + core::data_tekst(data) + " ", core::SrodStyle::Shadowed);
    std::vector<std::string> wiersze;
    for (const auto& p : pozycje) wiersze.push_back(wiersz_punktow(p));
    // wybor survives printing, so the list comes back on the same row.
    int wybor = 0;
    // OBS_PKT: the list's keys (F5 prints it).
    for (;;) {
        core::PODPO(std::string(" ") + core::XCHR(25) + core::XCHR(24) +
                    T(":Zmiana numeru karty :F5:Wydruk zestawienia punktowego :F10:Rezygnacja i powrót"_mz));
        const int k = lista(3, 8, 21, 70, " KLIENT            ZEBRANE  ZREALIZOWANE  DO REALIZACJI", wiersze, wybor,
                            {key::F5}, wiersz_punktow(suma));
        // Any key but F5 ends the listing; F5 prints and then shows the list again.
        if (k != key::F5) break;
        DRUK_PKT(pozycje, suma, core::data_tekst(data));
    }
    core::REST_EK(ekran);
}

}  // namespace torva::sales
