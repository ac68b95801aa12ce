/*
 * Runs the day's whole-card repricing of a shop. PRZECENA_1 asks a date and opens the tables. For
 * a date earlier than yesterday it only prints an existing document; otherwise it loads the day's
 * PRZECENY lines into a list. In the list loop each new line asks for a code, a price and a
 * quantity, then writes the price to the card, the devices, the common base MA and, at a
 * promotion's start, P_KODY; promotion items are fed into the same entry row one after another.
 * Closing the day writes the price-change document and its turnover rows, and DRUK_PRZECENA prints
 * it; WYDRUK_ZMIAN_CEN prints it shop after shop.
 */
#include "stock/repricing.h"

#include "catalogue/codes.h"
#include "catalogue/prices.h"
#include "catalogue/repricing_document.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/decimal.h"
#include "core/goods_codes.h"
#include "core/error_handler.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/goods_sending.h"
#include "devices/session.h"
#include "stock/promotion_feed.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using core::ALLTRIM;
using core::Decimal;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }
// The vertical bar between the columns of a list line.
const std::string kKreska = T("│"_mz);
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// One line of the day's whole-card repricings, as PRZECENY holds it.
struct Linia {
    std::uint32_t rekord = 0;
    std::string kod, kod_k, nazwa;
    Decimal cena_s, cena_n, ilosc_s, ilosc_n, dostawa;
    bool wyslana = false;  // STER "*"
};

// The list's geometry: the box, its rows and the columns of a line.
constexpr int kGora = 4, kLewa = 3, kDol = 21, kPrawa = 76;
// Rows 7 to 20 hold list lines, so 14 are visible. The columns follow wiersz_linii: a 13-character
// barcode, a space and a bar put the name at 19, then the old price at 48, the new price at 57 and
// the quantity at 66.
constexpr int kPierwszyWiersz = kGora + 3, kOstatniWiersz = kDol - 1;
constexpr int kKolNazwa = kLewa + 1 + 15, kKolCenaS = kKolNazwa + 29, kKolCenaN = kKolCenaS + 9,
              kKolIlosc = kKolCenaN + 9;
// The card box under the list, over its bottom border and above the hint
// line: one row of figures, the new margin (asked and shown) at its right.
constexpr int kPudloGora = kDol, kPudloWiersz = kDol + 1, kPudloDol = kDol + 2, kKolMarzyNowej = 61;

// The field widths here match the column constants above, so the in-place entry fields line up
// with the lines already saved.
std::string wiersz_linii(const Linia& l) {
    return core::pad_right(l.kod_k, 13) + " " + kKreska + core::pad_right(l.nazwa, 28) + kKreska +
           l.cena_s.str(8, 2) + kKreska + l.cena_n.str(8, 2) + kKreska + l.ilosc_n.str(9, 3);
}

// Quantities and margins without decimals when whole.
std::string liczba(Decimal v, int dec) {
    // 12.000 prints as "12", while 12.5 with dec 3 prints as "12.500".
    if (v.rounded(0) == v) return v.rounded(0).text();
    return ALLTRIM(v.str(14, dec));
}

// ---- the card look-up ---------------------------------------------------------

// Goes to the shop's card of a code (up to 5 characters) or a barcode (the
// shop's KODY, then the cards' own barcodes). False, at no card, when none.
bool karta_kodu(std::string_view wartosc) {
    // A value of five characters or fewer is a code. A longer value is first looked up in KODY by
    // KOD_K and its KOD_Z is then searched among the cards; failing that, it is looked up in the
    // cards' own KODY_KASA order. Each table's order is restored afterwards.
    auto& r = core::rs();
    xbase::Table& karty = *core::obszary().table(r.KARTOTEKA);
    const std::string w = ALLTRIM(wartosc);
    if (w.empty()) return false;
    if (w.size() <= 5) return catalogue::szukaj_kodu(karty, r.KODY, catalogue::wartosc_kodu(w));
    if (xbase::Table* kody = core::obszary().table("KODY")) {
        const int ord = kody->order();
        bool jest = kody->set_order("KOD_K") && kody->seek(core::pad_right(w, 13), false, true);
        std::string kod = jest ? pole(*kody, "KOD_Z") : std::string();
        kody->set_order(ord);
        if (jest && catalogue::szukaj_kodu(karty, r.KODY, catalogue::wartosc_kodu(kod))) return true;
    }
    const int ord = karty.order();
    bool jest = karty.set_order(r.KODY_KASA) && karty.seek(core::pad_right(w, 13), false, true);
    karty.set_order(ord);
    // After the order is restored, the found card is selected again by its record number.
    if (jest) {
        const std::uint32_t rec = karty.recno();
        karty.go(rec);
    }
    return jest;
}

// ---- the whole-card repricing -------------------------------------------------

class Przecena {
public:
    // zamkniete_ is the caller's flag, set true here just before KONIEC_POL is called ahead of
    // printing.
    explicit Przecena(bool& zamkniete) : zamkniete_(zamkniete) {}
    void wykonaj();

private:
    bool& zamkniete_;
    TabeleRunu tab_;
    std::string data_;
    core::TabVatu vat_;
    std::vector<Linia> linie_;
    std::vector<PozycjaPromocji> promocja_;
    bool start_promocji_ = false;
    // The screen under the card box; it is empty while no box is shown.
    core::SavedArea pudlo_karty_;

    bool otworz_poczatek();
    bool otworz_reszte();
    void wczytaj_linie();
    void rysuj_liste(int start);
    void PRZECENIAJ();
    bool ZNAJDZ(const std::string& wartosc, int wiersz, Decimal dostawa);
    bool PODAJ_MARZE(Decimal& cena);
    void WYPISZ_MARZE(Decimal cena);
    enum class Wpis { Zapisany, Porzucony, Nieudany, Promocja };
    Wpis nowa_linia(int wiersz, const std::optional<PozycjaPromocji>& pozycja);
    void korekta_ilosci(const Linia& l, int wiersz);
    void zamknij_pudlo();
    bool zamknij_dzien();
};

// Opens only what the past-date path needs as well. The LOG lock taken here is held for the whole
// repricing, which keeps a second station out of the same shop.
bool Przecena::otworz_poczatek() {
    auto& r = core::rs();
    if (!tab_.otworz(r.MAGA, r.SCIEZKA + r.MAGA)) return false;
    if (!tab_.otworz("LOG", r.SCIEZKA + "GRAFIKA/LOG")) return false;
    {
        // One station at a time reprices a shop: the price log stays locked.
        Wybrany o("LOG");
        if (!core::CHRON_DBF(r.CZAS_OCZEKIWANIA)) return false;
    }
    return tab_.otworz("KODY", r.SCIEZKA + "KODY") && tab_.otworz("DOWODY", r.SCIEZKA + "DOWODY");
}

// przygotuj_promocje runs before P_USTAW and P_KODY are opened, because those tables and MA are
// opened by bare name in the working directory. The cards are set to code order for szukaj_kodu.
bool Przecena::otworz_reszte() {
    auto& r = core::rs();
    if (!tab_.otworz("PRZECENY", r.SCIEZKA + "PRZECENY")) return false;
    if (!przygotuj_promocje()) return false;
    if (!tab_.otworz("P_USTAW", "P_USTAW") || !tab_.otworz("P_KODY", "P_KODY")) return false;
    if (!tab_.otworz("MA", "MA") || !tab_.otworz(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA)) return false;
    tab_.t(r.KARTOTEKA).set_order(r.KODY);
    return tab_.otworz("NUMERY", r.SCIEZKA + "NUMERY") && tab_.otworz(r.OBROT, r.SCIEZKA + r.OBROT);
}

// The quantity of the barcode sold today by the registers (HISTORIA, H_10).
Decimal sprzedane_dzis(std::string_view kod_k) {
    auto& r = core::rs();
    catalogue::UzycieTabeli h("PRZEC_HIST", r.SCIEZKA + "HISTORIA", true);
    if (!h.ok() || !h.t().set_order("H_10")) return Decimal();
    const std::string klucz = sys::today().text() + core::pad_right(kod_k, 13);
    Decimal suma;
    const int f = h.t().field_or_throw("ILOSC");
    if (h.t().seek(klucz, true))
        for (; !h.t().eof() && h.t().current_key().substr(0, klucz.size()) == klucz; h.t().skip())
            suma += Decimal::from_field(h.t(), f);
    return suma;
}

// Record numbers are collected first, because the loop moves and rewrites PRZECENY rows. Only
// lines dated today or yesterday have their stock refreshed.
void Przecena::wczytaj_linie() {
    auto& r = core::rs();
    linie_.clear();
    xbase::Table& p = tab_.t("PRZECENY");
    xbase::Table& karty = tab_.t(r.KARTOTEKA);
    const std::string dzis = sys::today().text(), wczoraj = sys::today().plus_days(-1).text();
    const bool odswiez = data_ == dzis || data_ == wczoraj;
    p.set_order("PRZECENY");
    const int f_data = p.field_or_throw("DATA"), f_kod = p.field_or_throw("KOD"), f_kk = p.field_or_throw("KOD_K");
    std::vector<std::uint32_t> rekordy;
    if (p.seek(data_, true))
        for (; !p.eof() && p.raw(f_data) == data_; p.skip()) rekordy.push_back(p.recno());
    for (std::uint32_t rec : rekordy) {
        p.go(rec);
        Linia l;
        l.rekord = rec;
        std::string kod(p.raw(f_kod));
        // A line whose code no longer has a card is moved to the card that now carries its
        // barcode. A line without such a barcode, or whose lock fails, is left out of the list but
        // not deleted.
        if (!catalogue::szukaj_kodu(karty, r.KODY, catalogue::wartosc_kodu(kod))) {
            // The code left the cards: the card that now carries the barcode.
            if (ALLTRIM(p.raw(f_kk)).size() <= 5 || !karta_kodu(p.raw(f_kk))) continue;
            Wybrany o("PRZECENY");
            if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA, true)) continue;
            ustaw_pole(p, "KOD", pole(karty, "KOD"));
            p.commit();
            core::ODBLOK("PRZECENY");
        }
        l.kod = pole(p, "KOD");
        l.kod_k = pole(p, "KOD_K");
        // A line saved without a barcode shows the card's register barcode.
        if (ALLTRIM(l.kod_k).empty()) l.kod_k = pole(karty, "KOD_KASA");
        l.nazwa = pole(karty, "NAZWA");
        l.cena_s = core::liczba(p, "CENA_S");
        l.cena_n = core::liczba(p, "CENA_N");
        l.ilosc_n = core::liczba(p, "ILOSC_N");
        l.dostawa = core::liczba(p, "DOSTAWA");
        l.wyslana = pole(p, "STER") == "*";
        l.ilosc_s = core::liczba(p, "ILOSC_S");
        // For an unsent line, the stock before repricing is the card's ILOSCK2, less today's
        // register sales when the date is today: 20 on the card with 3 sold gives 17. If the lock
        // fails, the stored ILOSC_S is shown.
        if (odswiez && !l.wyslana) {
            Decimal stan = core::liczba(karty, "ILOSCK2");
            if (data_ == dzis) stan -= sprzedane_dzis(pole(karty, "KOD_KASA"));
            Wybrany o("PRZECENY");
            if (core::CHRON_REK(r.CZAS_OCZEKIWANIA, true)) {
                stan.to_field(p, p.field_or_throw("ILOSC_S"));
                p.commit();
                core::ODBLOK("PRZECENY");
                l.ilosc_s = stan;
            }
        }
        linie_.push_back(l);
    }
}

void Przecena::rysuj_liste(int start) {
    std::vector<std::string> w;
    for (const auto& l : linie_) w.push_back(wiersz_linii(l));
    // The blank entry is the entry row after the last line.
    w.push_back("");
    const int widoczne = kOstatniWiersz - kPierwszyWiersz + 1;
    // Scrolls so the row start is the bottom visible row once the list is longer than the window.
    // With 14 visible rows and start 20, rows 7 to 20 show.
    int od = std::max(0, start - widoczne + 1);
    for (int i = 0; i < widoczne; ++i) {
        int n = od + i;
        std::string tekst = n < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(n)] : std::string();
        ekran().put(kPierwszyWiersz + i, kLewa + 1, core::pad_right(tekst, kPrawa - kLewa - 1),
                    kol(n == start ? "N/W" : "W+/B"));
    }
}

void Przecena::zamknij_pudlo() {
    if (!pudlo_karty_.empty()) core::REST_EK(pudlo_karty_);
    pudlo_karty_.clear();
}

// Serves as the code field's validation: false for an empty value or a value with no card, so the
// field stays open. Otherwise it fills the name and the current price on the list row and opens
// the card box with the stock, the stock less dostawa and the current margin.
bool Przecena::ZNAJDZ(const std::string& wartosc, int wiersz, Decimal dostawa) {
    zamknij_pudlo();
    if (ALLTRIM(wartosc).empty()) return false;
    if (!karta_kodu(wartosc)) return false;
    auto& r = core::rs();
    xbase::Table& k = tab_.t(r.KARTOTEKA);
    ekran().put(wiersz, kKolNazwa, core::pad_right(pole(k, "NAZWA"), 28), kol("W+/B"));
    ekran().put(wiersz, kKolCenaS, core::liczba(k, "CENA_D").str(8, 2), kol("W+/B"));
    const Decimal stan = core::liczba(k, "ILOSCK2");
    Decimal marza;
    catalogue::USTAL_MARZE(core::liczba(k, "CENA_D"), core::liczba(k, "CENA_Z"), marza, pole(k, vat_.pole), false);
    pudlo_karty_ = core::SAVE_EK(kPudloGora, 0, kPudloDol, 79);
    core::RamkaOptions o;
    o.colour = "W+/BG";
    core::RAMKA(kPudloGora, 0, kPudloDol, 79, o);
    const std::string stan_tekst = T("Stan bieżący "_mz) + liczba(stan, 3) + T("  Do przeceny "_mz) +
                                   liczba(stan - dostawa, 3) + T("  Marża bieżąca "_mz) + liczba(marza, 2);
    ekran().put(kPudloWiersz, 2, core::pad_right(stan_tekst.substr(0, kKolMarzyNowej - 3), kKolMarzyNowej - 2),
                kol("W+/BG"));
    ekran().put(kPudloWiersz, kKolMarzyNowej, core::pad_right(T("Marża nowa"_mz), 78 - kKolMarzyNowej), kol("W+/BG"));
    return true;
}

// Offers the card's current margin in hundredths, so 25.50% is m = 2550. Esc or a margin of zero
// leaves cena unchanged and returns false; otherwise the new retail price is computed from the
// purchase price, the margin and the card's VAT column.
bool Przecena::PODAJ_MARZE(Decimal& cena) {
    auto& r = core::rs();
    xbase::Table& k = tab_.t(r.KARTOTEKA);
    const Decimal zakup = core::liczba(k, "CENA_Z");
    Decimal marza;
    catalogue::USTAL_MARZE(core::liczba(k, "CENA_D"), zakup, marza, pole(k, vat_.pole), false);
    std::int64_t m = marza.in(2);
    std::vector<console::Field> f{console::Field::numeric(kPudloWiersz, kKolMarzyNowej, m, 2, "@Z 9999.99")};
    f[0].label = T("Marża %"_mz);
    core::SavedArea zapis = core::SAVE_EK(kPudloWiersz, kKolMarzyNowej, kPudloWiersz, 78);
    // The field's label stands where "Marża nowa" stood: none of it left beside.
    ekran().put(kPudloWiersz, kKolMarzyNowej, std::string(static_cast<std::size_t>(79 - kKolMarzyNowej), ' '),
                kol("W+/BG"));
    core::SavedArea pod = core::PODPO(T("Wpisz nowy procent realizowanej marży na towarze"_mz), true, true);
    auto w = console::read_form(f);
    core::REST_EK(pod);
    core::REST_EK(zapis);
    if (!w.saved || m == 0) return false;
    catalogue::CENA_DETALICZNA(zakup, Decimal(m, 2), cena, pole(k, vat_.pole));
    return true;
}

// Shows the margin of the price being typed, but only while the card box is open.
void Przecena::WYPISZ_MARZE(Decimal cena) {
    if (pudlo_karty_.empty()) return;
    auto& r = core::rs();
    xbase::Table& k = tab_.t(r.KARTOTEKA);
    Decimal marza;
    catalogue::USTAL_MARZE(cena, core::liczba(k, "CENA_Z"), marza, pole(k, vat_.pole), false);
    const std::string t = T("Marża nowa "_mz) + liczba(marza, 2);
    ekran().put(kPudloWiersz, kKolMarzyNowej, core::pad_right(t.substr(0, 78 - kKolMarzyNowej), 78 - kKolMarzyNowej),
                kol("GR+/BG"));
}

// A promotion item skips the code and margin questions and brings its own price, but is dropped
// when no card has its barcode. In manual entry, F2 works only while the code field is empty. It
// stores the chosen promotion's items and pushes Esc to end the form, and the caller then feeds
// those items one by one.
Przecena::Wpis Przecena::nowa_linia(int wiersz, const std::optional<PozycjaPromocji>& pozycja) {
    auto& r = core::rs();
    auto& con = console::console();
    xbase::Table& karty = tab_.t(r.KARTOTEKA);
    std::string kod(13, ' ');
    Decimal cena;
    if (pozycja) {
        if (!karta_kodu(pozycja->kod)) return Wpis::Porzucony;
        kod = core::pad_right(pozycja->kod, 13);
        ZNAJDZ(kod, wiersz, Decimal());
        cena = pozycja->cena;
    } else {
        bool promocja = false;
        std::vector<console::Field> f{console::Field::character(wiersz, kLewa + 1, kod, "@K")};
        f[0].valid = [&] { return ZNAJDZ(kod, wiersz, Decimal()); };
        core::SavedArea pod =
            core::PODPO(T("Podaj Nr kodu zakładowego lub kreskowego, F2 - Promocje, F10 - Rezygnacja"_mz), true, true);
        console::HotKeys stare = con.hot_keys();
        con.set_hot_key(key::F2, [&] {
            if (!ALLTRIM(kod).empty() || promocja) return;
            zamknij_pudlo();
            auto wynik = KTORY_AUTOMAT();
            if (wynik.pozycje.empty()) return;
            promocja_ = std::move(wynik.pozycje);
            start_promocji_ = wynik.start;
            promocja = true;
            con.push_key(key::Esc);
        });
        auto w = console::read_form(f);
        con.set_hot_keys(stare);
        core::REST_EK(pod);
        if (promocja) return Wpis::Promocja;
        if (!w.saved || w.last_key == key::Up) {
            zamknij_pudlo();
            return Wpis::Porzucony;
        }
        cena = core::liczba(karty, "CENA_D");
        PODAJ_MARZE(cena);
    }
    // Kept because later forms and look-ups move the card table; the card is reselected by this
    // record before each use.
    const std::uint32_t karta = karty.recno();
    // The price, then the quantity.
    std::int64_t c = cena.in(2);
    std::vector<console::Field> fc{console::Field::numeric(wiersz, kKolCenaN, c, 2, "99999.99")};
    fc[0].valid = [&] {
        WYPISZ_MARZE(Decimal(c, 2));
        return true;
    };
    core::SavedArea pod = core::PODPO(T("Podaj nową cenę detaliczną,  F10 - Rezygnacja"_mz), true, true);
    auto wc = console::read_form(fc);
    core::REST_EK(pod);
    if (!wc.saved || wc.last_key == key::Up) {
        zamknij_pudlo();
        return Wpis::Porzucony;
    }
    cena = Decimal(c, 2);
    karty.go(karta);
    const int kod_n = catalogue::wartosc_kodu(pole(karty, "KOD"));
    // A zero price is accepted only for a service code, and only after the operator confirms
    // registering the price directly at the fiscal register.
    if (cena.is_zero()) {
        if (!catalogue::jest_usluga(kod_n) ||
            !tak_nie({T("      Cena do rejestracji"_mz), T(" bezpośrednio w kasie fiskalnej"_mz),
                      T("    Zarejestrować ? ( T/N )"_mz)},
                     T("Zdecyduj Tak lub Nie"_mz))) {
            zamknij_pudlo();
            return Wpis::Porzucony;
        }
    }
    const Decimal stan = core::liczba(karty, "ILOSCK2");
    // The proposed quantity is the card's stock, with a negative stock shown as zero.
    std::int64_t il = std::max<std::int64_t>(stan.in(3), 0);
    std::vector<console::Field> fi{console::Field::numeric(wiersz, kKolIlosc, il, 3, "99999.999")};
    pod = core::PODPO(T("Wpisz przecenioną ilość,  F10 - Rezygnacja"_mz), true, true);
    auto wi = console::read_form(fi);
    core::REST_EK(pod);
    zamknij_pudlo();
    if (!wi.saved || wi.last_key == key::Up) return Wpis::Porzucony;
    const Decimal ilosc(il, 3);

    // Accepted: the card's new price and its flags, then at once to the devices.
    karty.go(karta);
    // przed is kept, because a promotion's start stores it. CENA_D and the new-price flags are
    // written only when the price really changes.
    const Decimal przed = core::liczba(karty, "CENA_D");
    if (przed != cena) {
        Wybrany o(r.KARTOTEKA);
        if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) return Wpis::Nieudany;
        cena.to_field(karty, karty.field_or_throw("CENA_D"));
        catalogue::ustaw_flagi(karty, catalogue::ZmianaKarty::NowaCena);
        karty.commit();
        core::ODBLOK(r.KARTOTEKA);
    }
    int wynik = 0;
    {
        Wybrany o(r.KARTOTEKA);
        // Any non-zero result from the device change makes the line Nieudany, after the LOG lock
        // is restored.
        wynik = devices::ZM_CEN(nullptr, true, stan, ilosc);
    }
    {
        // The price change writes its row into the price log and releases the
        // log's locks with it: the lock of the whole action is taken again.
        Wybrany o("LOG");
        if (!tab_.t("LOG").file_locked()) core::CHRON_DBF(r.CZAS_OCZEKIWANIA);
    }
    if (wynik != 0) return Wpis::Nieudany;
    // The common base's price column of this shop.
    karty.go(karta);
    xbase::Table& ma = tab_.t("MA");
    const std::string kk = ALLTRIM(pole(karty, "KOD_KASA"));
    const int ord = ma.order();
    // A barcode longer than five characters finds the MA row by KOD_KASA, and a shorter one by its
    // code. The shop's column is CENA_D followed by NRMAG, so shop 3 writes CENA_D3, and a missing
    // column is skipped.
    bool jest = kk.size() > 5 ? ma.set_order("KOD_KASA") && ma.seek(core::pad_right(kk, 13), false, true)
                              : catalogue::szukaj_kodu(ma, "KOD", kod_n);
    const std::string kolumna = "CENA_D" + std::to_string(r.NRMAG);
    if (jest && ma.field_index(kolumna) >= 0) {
        Wybrany o("MA");
        if (core::CHRON_REK(r.CZAS_OCZEKIWANIA)) {
            cena.to_field(ma, ma.field_or_throw(kolumna));
            ma.commit();
            core::ODBLOK("MA");
        }
    }
    ma.set_order(ord);
    // A promotion's start remembers the shop's price before it.
    if (pozycja && start_promocji_ && przed.sign() > 0) {
        xbase::Table& pk = tab_.t("P_KODY");
        pk.go(pozycja->rekord);
        if (pk.field_index(kolumna) >= 0) {
            Wybrany o("P_KODY");
            if (core::CHRON_REK(r.CZAS_OCZEKIWANIA)) {
                przed.to_field(pk, pk.field_or_throw(kolumna));
                pk.commit();
                core::ODBLOK("P_KODY");
            }
        }
    }
    return Wpis::Zapisany;
}

// Changes only the repriced quantity of a saved line. The box shows the stock less the line's
// delivery, and Esc or a quantity of zero or less leaves the line as it was.
void Przecena::korekta_ilosci(const Linia& l, int wiersz) {
    auto& r = core::rs();
    if (!ZNAJDZ(l.kod, wiersz, l.dostawa)) return;
    xbase::Table& karty = tab_.t(r.KARTOTEKA);
    std::int64_t il = l.ilosc_n.in(3);
    std::vector<console::Field> f{console::Field::numeric(kDol + 3, 40, il, 3, "99999.999")};
    f[0].label = T("Wpisz ilość "_mz) + ALLTRIM(pole(karty, "JEDNOSTKA")) + T(" objętych przeceną"_mz);
    f[0].col = 12;
    auto w = console::read_form(f);
    zamknij_pudlo();
    if (!w.saved || il <= 0) return;
    xbase::Table& p = tab_.t("PRZECENY");
    p.go(l.rekord);
    Wybrany o("PRZECENY");
    if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) return;
    Decimal(il, 3).to_field(p, p.field_or_throw("ILOSC_N"));
    p.commit();
    core::ODBLOK("PRZECENY");
}

// poz is the selected line, and poz equal to linie_.size() is the entry row. On the entry row, the
// next promotion item, if any, is taken off the front of the queue and entered.
void Przecena::PRZECENIAJ() {
    auto& con = console::console();
    int poz = static_cast<int>(linie_.size());  // 0-based; the empty line is last
    const int widoczne = kOstatniWiersz - kPierwszyWiersz + 1;
    while (true) {
        rysuj_liste(poz);
        const int wiersz = kPierwszyWiersz + std::min(poz, widoczne - 1);
        const bool pusta = poz == static_cast<int>(linie_.size());
        if (pusta) {
            std::optional<PozycjaPromocji> pozycja;
            if (!promocja_.empty()) {
                pozycja = promocja_.front();
                promocja_.erase(promocja_.begin());
            }
            const bool z_promocji = pozycja.has_value();
            Wpis w = nowa_linia(wiersz, pozycja);
            // A saved line reloads the list, and the cursor stays on the new entry row for the
            // next entry.
            if (w == Wpis::Zapisany) {
                wczytaj_linie();
                poz = static_cast<int>(linie_.size());
                continue;
            }
            if (w == Wpis::Nieudany) {
                // The line stays as the device link left it; no new empty line.
                wczytaj_linie();
                poz = std::max(0, static_cast<int>(linie_.size()) - 1);
                if (linie_.empty()) return;
                continue;
            }
            // While a promotion is being fed, an abandoned item moves straight on to the next one.
            // Leaving manual entry moves the cursor to the last line, and the loop ends when there
            // is none.
            if (w == Wpis::Promocja || z_promocji || !promocja_.empty()) continue;
            if (linie_.empty()) return;
            poz = static_cast<int>(linie_.size()) - 1;
            continue;
        }
        core::PODPO(T("F8 - Korekta ilości,  F10 - Koniec i powrót"_mz));
        int k = core::INKEY_TRAP(0);
        // Leaving is refused while promotion items are still queued.
        if (k == key::Esc || k == key::F10) {
            if (promocja_.empty()) return;
            continue;
        }
        // Down from the last line reaches the entry row again.
        if (k == key::Up && poz > 0) --poz;
        else if (k == key::Down) ++poz;
        else if (k == key::F8 && !linie_[static_cast<std::size_t>(poz)].wyslana) {
            korekta_ilosci(linie_[static_cast<std::size_t>(poz)], wiersz);
            wczytaj_linie();
        }
        (void)con;
    }
}

// Step 8's card lock: bounded, with the lock dialogue's way out (F10).
bool zablokuj_karte(const std::string& alias) {
    Wybrany o(alias);
    return core::CHRON_REK(core::rs().CZAS_OCZEKIWANIA);
}

// The wait box is restored on every way out by the Koniec guard. It returns false when the day has
// no price differences or a lock or the document fails, and wykonaj then skips printing.
bool Przecena::zamknij_dzien() {
    auto& r = core::rs();
    core::SavedArea czekaj = core::SAVE_EK(10, 30, 12, 49);
    {
        core::RamkaOptions o;
        o.colour = "W+/R";
        core::RAMKA(10, 30, 12, 49, o);
        ekran().put(11, 33, T("PROSZĘ CZEKAĆ"_mz), kol("W+/R"));
        console::console().refresh();
    }
    struct Koniec {
        core::SavedArea& s;
        ~Koniec() { core::REST_EK(s); }
    } koniec{czekaj};
    const catalogue::RoznicePrzeceny roznice = catalogue::roznice_zmian_cen(data_, vat_);
    if (roznice.linie == 0) return false;
    xbase::Table& ob = tab_.t(r.OBROT);
    {
        Wybrany o(r.OBROT);
        if (!core::CHRON_DBF(r.CZAS_OCZEKIWANIA)) return false;
    }
    {
        Wybrany o("DOWODY");
        if (!core::CHRON_DBF(r.CZAS_OCZEKIWANIA)) {
            core::ODBLOK(r.OBROT);
            return false;
        }
    }
    auto numer = catalogue::zapisz_dokument_przeceny(catalogue::kZmianyCen, data_, roznice, vat_);
    if (!numer) {
        core::ODBLOK("DOWODY");
        core::ODBLOK(r.OBROT);
        return false;
    }
    // The document's turnover lines as they stand, in order.
    const std::vector<std::uint32_t> stare = wiersze_dokumentu(catalogue::kZmianyCen, data_, "c");
    std::size_t uzyte = 0;
    xbase::Table& p = tab_.t("PRZECENY");
    xbase::Table& karty = tab_.t(r.KARTOTEKA);
    core::OpcjeStanow stany;
    stany.bez_blokad = true;
    p.set_order("PRZECENY");
    std::vector<std::uint32_t> dnia;
    if (p.seek(data_, true))
        for (; !p.eof() && pole(p, "DATA") == data_; p.skip()) dnia.push_back(p.recno());
    for (std::uint32_t rec : dnia) {
        p.go(rec);
        const Decimal cena_s = core::liczba(p, "CENA_S"), cena_n = core::liczba(p, "CENA_N"),
                      ilosc = core::liczba(p, "ILOSC_N");
        const std::string kod = pole(p, "KOD");
        // Each line sets the card's old and new price, even when its quantity is zero; only lines
        // with a quantity get a turnover row.
        if (!catalogue::szukaj_kodu(karty, r.KODY, catalogue::wartosc_kodu(kod))) continue;
        if (zablokuj_karte(r.KARTOTEKA)) {
            cena_s.to_field(karty, karty.field_or_throw("CENA_STARA"));
            cena_n.to_field(karty, karty.field_or_throw("CENA_D"));
            karty.commit();
            core::ODBLOK(r.KARTOTEKA);
        }
        if (ilosc.is_zero()) continue;
        if (uzyte < stare.size()) ob.go(stare[uzyte]);
        else ob.append_blank();
        ++uzyte;
        ustaw_pole(ob, "KOD", core::kod_karty(karty));  // the card's own KOD
        cena_n.to_field(ob, ob.field_or_throw("CENA_D"));
        cena_s.to_field(ob, ob.field_or_throw("CENA_Z"));
        std::string vat = pole(karty, vat_.pole);
        if (ALLTRIM(vat).empty()) vat = pole(karty, "VAT");
        ustaw_pole(ob, "VAT", vat);
        // DOWOD "  1" with RO "c" is the tail of the key that DRUK_PRZECENA seeks in DOWODY.
        ustaw_pole(ob, "DOWOD", "  1");
        ustaw_pole(ob, "TRESC", catalogue::kZmianyCen);
        ilosc.to_field(ob, ob.field_or_throw("ILOSC"));
        ustaw_pole(ob, "DATA", data_);
        ustaw_pole(ob, "RO", "c");
        ob.commit();
        Wybrany o(r.OBROT);
        // Stocks are applied after each row, without taking locks, because the turnover is already
        // file-locked.
        core::zmien_stany(stany);
    }
    for (; uzyte < stare.size(); ++uzyte) {
        ob.go(stare[uzyte]);
        for (const char* n : {"ILOSC", "CENA_D", "CENA_Z"}) Decimal().to_field(ob, ob.field_or_throw(n));
        ob.commit();
        Wybrany o(r.OBROT);
        core::zmien_stany(stany);
    }
    core::ODBLOK("DOWODY");
    core::ODBLOK(r.OBROT);
    return true;
}

// Asks the date and builds the VAT table for it. A date earlier than yesterday can only be
// printed, and only when its document exists; otherwise the list is run, the day is closed and
// printing is offered.
void Przecena::wykonaj() {
    auto& con = console::console();
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    const auto d = data_przeceny(T(" ZMIANY CEN TOWARÓW "_mz), 24, 55, T(" DATA ZMIANY CEN "_mz),
                                 T("F10 - Rezygnacja i powrót do MENU"_mz));
    if (!d) return;
    data_ = d->text();
    vat_ = core::U_TAB_VATU(data_);
    if (!otworz_poczatek()) return;
    if (*d < sys::today().plus_days(-1)) {
        if (catalogue::numer_dokumentu(catalogue::kZmianyCen, data_).empty()) {
            core::KOMUNIK({T("Przecen z datą wsteczną"_mz), T("nie można wykonywać."_mz)});
            return;
        }
        if (!tak_nie({T("Przeceny z datą wsteczną "_mz), T("można już tylko drukować."_mz), T("DRUKOWAĆ ( t/n )?"_mz)}))
            return;
        devices::KONIEC_POL();
        zamkniete_ = true;
        DRUK_PRZECENA(data_);
        return;
    }
    if (!otworz_reszte()) return;
    wczytaj_linie();
    core::SROD(2, T(" PRZECENY TOWARÓW - "_mz) + data_ekranu(data_) + " ", core::SrodStyle::Shadowed);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    core::RAMKA(kGora, kLewa, kDol, kPrawa, o);
    ekran().put(kGora + 1, kLewa + 1,
                T("      Kod               Nazwa towaru           Cena d.  Cena n.  Ilość  "_mz), kol("W+/B"));
    PRZECENIAJ();
    con.refresh();
    if (!zamknij_dzien()) return;
    if (!tak_nie({T("WYDRUK DOWODU ZMIAN CEN"_mz), T("CZY DRUKOWAĆ ? (T/N)"_mz)})) {
        core::SOUND(300, 1);
        return;
    }
    devices::KONIEC_POL();
    zamkniete_ = true;
    DRUK_PRZECENA(data_);
}

}  // namespace

// polaczenie_zamkniete is set when the device link has been ended before printing.
void PRZECENA_1(bool& polaczenie_zamkniete) {
    core::Wykonywana w("PRZECENA_1", __LINE__);
    Przecena p(polaczenie_zamkniete);
    p.wykonaj();
}

// Finds the document number and its VAT difference in DOWODY under the D_KONTRA key. Each line's
// difference is (new - old) × repriced quantity, rounded to 2 places: 5.00 to 4.50 over 10 units
// gives -5.00. The totals are printed at the end.
void DRUK_PRZECENA(std::string_view data) {
    core::Wykonywana wyk("DRUK_PRZECENA", __LINE__);
    auto& r = core::rs();
    catalogue::UzycieTabeli p("PRZECENY", r.SCIEZKA + "PRZECENY");
    catalogue::UzycieTabeli d("DOWODY", r.SCIEZKA + "DOWODY");
    catalogue::UzycieTabeli k(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!p.ok() || !d.ok() || !k.ok()) return;
    std::string numer;
    Decimal vat_d;
    {
        const int ord = d.t().order();
        const std::string klucz = core::pad_right(catalogue::kZmianyCen, 5) + std::string(data) + "c" + "  1";
        if (d.t().set_order("D_KONTRA") && d.t().seek(klucz, false, true)) {
            numer = ALLTRIM(pole(d.t(), "NUMER"));
            vat_d = core::liczba(d.t(), "VAT_D");
        }
        d.t().set_order(ord);
    }
    std::vector<std::uint32_t> rekordy;
    p.t().set_order("PRZECENY");
    if (p.t().seek(std::string(data), true))
        for (; !p.t().eof() && pole(p.t(), "DATA") == data; p.t().skip()) rekordy.push_back(p.t().recno());
    if (!core::DRUKARKA()) return;
    const std::string dzis = data_ekranu(sys::today().text());
    const std::string tytul = T("DOWÓD ZMIAN CEN TOWARÓW Nr "_mz) + numer + " z dnia " + data_ekranu(data);
    const std::string naglowek =
        T("       Kod             Nazwa towaru           Stara cena    Ilość ks.    Nowa cena   Il. przec.    Różnica wart."_mz);
    // szer is the header's width, so every border and line pads to it.
    const std::size_t szer = naglowek.size();
    auto linia = [&](std::string_view l, std::string_view s, std::string_view p) {
        std::string t(l);
        for (std::size_t i = 0; i < szer; ++i) t += s;
        return t + std::string(p);
    };
    int w = 0;
    auto glowa = [&] {
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_at(0, 0, r.FIRMA);
        core::druk_at(0, 113 - static_cast<int>(dzis.size()), dzis);
        core::druk_at(1, 0, r.VEDUV);
        core::druk_kod(core::EMUL("GRUBO"));
        // Centres the title within the header width, never left of column 0.
        core::druk_at(3, std::max(0, static_cast<int>(szer + 2 - tytul.size()) / 2), tytul);
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_at(5, 0, linia(T("┌"_mz), T("─"_mz), T("┐"_mz)));
        core::druk_at(6, 0, T("│"_mz));
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(naglowek);
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_tekst(T("│"_mz));
        core::druk_at(7, 0, linia(T("├"_mz), T("─"_mz), T("┤"_mz)));
        w = 8;
    };
    glowa();
    Decimal razem;
    for (std::uint32_t rec : rekordy) {
        p.t().go(rec);
        const Decimal cs = core::liczba(p.t(), "CENA_S"), cn = core::liczba(p.t(), "CENA_N"),
                      is = core::liczba(p.t(), "ILOSC_S"), in = core::liczba(p.t(), "ILOSC_N");
        const Decimal roznica = ((cn - cs) * in).rounded(2);
        razem += roznica;
        std::string nazwa, kod_k = pole(p.t(), "KOD_K");
        if (catalogue::szukaj_kodu(k.t(), r.KODY, catalogue::wartosc_kodu(pole(p.t(), "KOD")))) {
            nazwa = pole(k.t(), "NAZWA");
            if (ALLTRIM(kod_k).empty()) kod_k = pole(k.t(), "KOD_KASA");
        }
        std::string t = T("│"_mz) + " " + core::pad_right(kod_k, 13) + " " +
                        core::pad_right(nazwa, 25).substr(0, 25) + "  " + obraz(cs, 2, "999 999.99") + "   " +
                        obraz(is, 2, "999 999.99") + "   " + obraz(cn, 2, "999 999.99") + "   " +
                        obraz(in, 2, "999 999.99") + "   " + obraz(roznica, 2, "@Z 99 999 999.99");
        core::druk_at(w++, 0, core::pad_right(t, szer + 1) + T("│"_mz));
        // Past row 60 the frame is closed, the page is ejected and the heading is printed again.
        if (core::PROW() > 60) {
            core::druk_at(w, 0, linia(T("└"_mz), T("─"_mz), T("┘"_mz)));
            core::druk_eject();
            glowa();
        }
        // An interrupt ends the printout at once, without the totals.
        if (core::PRZERWAC()) {
            core::KDRUK();
            return;
        }
    }
    core::druk_at(w++, 0, linia(T("└"_mz), T("─"_mz), T("┘"_mz)));
    core::druk_at(w++, 60, T("R A Z E M :"_mz) + "        " + obraz(razem, 2, "@Z 99 999 999.99"));
    core::druk_at(w++, 60, T("Różnica VATU :"_mz) + "     " + obraz(vat_d, 2, "@Z 99 999 999.99"));
    core::KDRUK();
}

// Prints the document of one date for each chosen shop. Choosing no shop or every shop ends it,
// and a shop without lines or without a document says so. The chooser is shown again while there
// is more than one shop.
void WYDRUK_ZMIAN_CEN() {
    core::Wykonywana wyk("WYDRUK_ZMIAN_CEN", __LINE__);
    auto& r = core::rs();
    core::Date d = *core::STOD(sys::today().text());
    if (!core::USTAL_DATE(d, T("WYDRUK DOWODÓW ZMIAN CEN"_mz))) return;
    const std::string data = core::DTOS(d);
    while (true) {
        int n = core::WYBIERZ_SKLEP(false, false, 1, r.NR_SKLEPU >= 1 ? r.NR_SKLEPU : 1);
        if (n == 0 || n == core::kWszystkieSklepy) return;
        r.NR_SKLEPU = n;
        // Switches the current shop's paths and name before its tables are opened.
        core::ZMIENNE(r.TAB_S[static_cast<std::size_t>(n - 1)].numer);
        r.VEDUV = r.TAB_S[static_cast<std::size_t>(n - 1)].nazwa;
        bool jest = false;
        {
            catalogue::UzycieTabeli p("PRZECENY", r.SCIEZKA + "PRZECENY");
            catalogue::UzycieTabeli dw("DOWODY", r.SCIEZKA + "DOWODY");
            if (!p.ok() || !dw.ok()) return;
            p.t().set_order("PRZECENY");
            jest = p.t().seek(data, false, true) && !catalogue::numer_dokumentu(catalogue::kZmianyCen, data).empty();
        }
        if (!jest) {
            core::KOMUNIK({T("BRAK DOWODU ZMIANY CEN"_mz), T("DLA PODANEJ DATY !"_mz)}, "GR+/R");
            if (r.TAB_S.size() <= 1) return;
            continue;
        }
        DRUK_PRZECENA(data);
        // With one shop the chooser asks nothing: one pass.
        if (r.TAB_S.size() <= 1) return;
    }
}

}  // namespace torva::stock
