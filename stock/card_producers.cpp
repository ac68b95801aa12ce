/*
 * The producer and extra-barcode maintenance of a stock card, plus two chain-wide switches.
 * przelacznik opens PARAMETR in its own area and toggles one flag field between "*" and blank,
 * then copies the result into the run-state flag. WSKAZ_PRODUCENTA runs a scrolling window over
 * PRODUKT in name order, with type-ahead search, correction (F8) and adding (F2); when not asked
 * only to return, it writes the chosen code into the current card's KOD_PROD. INNE_KODY lists the
 * KODY records whose KOD_Z equals the card's code, appends new barcodes through dopisz_kod and
 * retires codes with F8. Every write is wrapped in a record or table lock with a timeout of
 * kBlokada, followed by ODBLOK.
 */
#include "stock/card_producers.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/barcodes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "stock/table_place.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <vector>

namespace torva::stock {

using namespace text::literals;
namespace key = console::key;

namespace {

constexpr double kBlokada = 5;
const console::Attr kRamka = console::parse_colour("B/W*");

console::Screen& ekran() { return console::console().screen(); }

// The characters a name search takes, in Polish alphabetical order.
const std::string& ciag_znakow() {
    // Only characters found in this string start or extend the producer name search. Any other key
    // ends the search text.
    static const std::string s(
        "AaĄąBbCcĆćDdEeĘęFfGgHhIiJjKkLlŁłMmNnŃńOoÓóPpQqRrSsŚśTtUuWwZzŹźŻżXxYyVv/*1234567890\"+-. "_mz);
    return s;
}

// A row of a list: the text shown and the record it stands for.
struct Wiersz {
    std::string tekst;
    std::uint32_t rekord = 0;
};

std::string rekord7(std::uint32_t n) { return core::pad_left(std::to_string(n), 7); }

}  // namespace

// --- chain switches -------------------------------------------------------------------

namespace {

void przelacznik(const char* pole, bool& flaga, const std::array<std::string_view, 4>& objasnienie) {
    auto& wa = core::obszary();
    const int przed = wa.selected();
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "CZY_PARAM";
    if (!core::OTWORZ_DBF("PARAMETR", true, kBlokada, o)) {
        wa.select(przed);
        return;
    }
    const int obszar = wa.selected();
    // The destructor reselects the caller's area and closes PARAMETR on every way out, including
    // the early returns below.
    struct Zamknij {
        int obszar, przed;
        ~Zamknij() noexcept(false) {
            core::obszary().select(przed);
            core::obszary().close_each({obszar});
        }
    } zamknij{obszar, przed};
    xbase::Table* t = wa.table();
    // An empty PARAMETR first gets one blank record, so the flag always has a row to live in. If
    // that append fails, nothing is shown.
    if (t->record_count() == 0) {
        if (!core::APPEND_B(kBlokada)) return;
        core::ODBLOK();
    }
    t->go_top();
    const int f = t->field_or_throw(pole);

    core::RamkaOptions ro;
    ro.colour = "B/W*";
    core::SavedArea pod = core::RAMKA(0, 0, 8, 20, ro);
    auto& s = ekran();
    s.put(2, 0, "\xC3" + std::string(19, '\xC4') + "\xB4", kRamka);
    s.put(3, 1, "Wskazanie    \"TAK\"", kRamka);
    for (int i = 0; i < 4; ++i) s.put(4 + i, 1, objasnienie[static_cast<std::size_t>(i)], kRamka);
    // A "*" in the field means TAK. Left and Right toggle the highlighted answer, Enter settles
    // it, and Esc leaves the field and the flag untouched.
    bool tak = t->raw(f) == "*";
    const console::Attr jasny = console::parse_colour("W+/B");
    int wybor = 0;  // 1 TAK, 2 NIE
    while (wybor == 0) {
        s.put(1, 3, " TAK ", tak ? jasny : kRamka);
        s.put(1, 13, " NIE ", tak ? kRamka : jasny);
        int k = core::INKEY_TRAP(0);
        if (k == key::Left || k == key::Right) tak = !tak;
        else if (k == key::Enter) wybor = tak ? 1 : 2;
        else if (k == key::Esc) break;
    }
    core::REST_EK(pod);
    if (wybor == 0) return;
    if (!core::CHRON_REK(kBlokada)) return;
    t->set_text(f, wybor == 1 ? "*" : " ");
    core::ODBLOK();
    // The flag is read back from the field after the write, so it matches what was stored. If the
    // record lock fails, the flag keeps its old value.
    flaga = t->raw(f) == "*";
}

}  // namespace

void CZY_PRODUCENT() {
    przelacznik("PRODUCENT", core::rs().PRODUCENT,
                {"wymusi przypisanie", "kartoteki do produ-", "centa, dając dodat-"_mz, "kową statystykę"_mz});
}

void CZY_BEZ_CEN() {
    przelacznik("BEZ_CEN", core::rs().BEZ_CEN,
                {"zablokuje mozliwość"_mz, "zmian cen detalicz-", "nych podczas wyko-", "nywania przychodów."_mz});
}

// --- producer chooser ---------------------------------------------------------------------

std::string LADUJ_PROD() {
    xbase::Table* t = core::obszary().table("PRODUKT");
    // A row is the name padded to 20, a separator and the short code padded to 5 (26 columns),
    // then the record number in 7 columns. The list cuts rows to 26, so the number is kept but not
    // shown. An empty row is 27 spaces.
    if (!t || t->eof()) return std::string(27, ' ');
    return core::pad_right(t->raw(t->field_or_throw("NAZWA")), 20) + "\xB3" +
           core::pad_right(t->raw(t->field_or_throw("SKROT")), 5) + rekord7(t->recno());
}

namespace {

constexpr int kPierwszy = 3, kWierszy = 6, kWpis = 10;

class Producenci {
public:
    explicit Producenci(xbase::Table& t) : t_(t) {}

    // Loads the window from the current record onward.
    void laduj() {
        wiersze_.clear();
        const std::uint32_t od = t_.recno();
        // Up to six rows are read by skipping forward, then the table goes back to the starting
        // record. The highlight returns to the top if the new window is shorter than the
        // highlighted row.
        for (int i = 0; i < kWierszy && !t_.eof(); ++i, t_.skip()) wiersze_.push_back({LADUJ_PROD(), t_.recno()});
        if (od > 0 && od <= t_.record_count()) t_.go(od);
        if (wiersz_ >= static_cast<int>(wiersze_.size())) wiersz_ = 0;
    }
    void rysuj() const {
        auto& s = ekran();
        const console::Attr jasny = console::parse_colour("W+/B");
        for (int i = 0; i < kWierszy; ++i) {
            std::string txt = i < static_cast<int>(wiersze_.size()) ? wiersze_[static_cast<std::size_t>(i)].tekst.substr(0, 26)
                                                                    : std::string(26, ' ');
            s.put(kPierwszy + i, 1, txt, i == wiersz_ ? jasny : kRamka);
        }
    }
    void od_nowa() {
        wiersz_ = 0;
        laduj();
    }
    std::uint32_t biezacy() const {
        return wiersze_.empty() ? 0 : wiersze_[static_cast<std::size_t>(wiersz_)].rekord;
    }
    // Moves the highlight; past the window the window scrolls by one producer.
    void ruch(int kierunek) {
        if (wiersze_.empty()) return;
        int nowy = wiersz_ + kierunek;
        if (nowy >= 0 && nowy < static_cast<int>(wiersze_.size())) {
            wiersz_ = nowy;
            return;
        }
        // Past the window edge, the table steps one record beyond the first or last row. At either
        // end of the table it beeps and returns to the first row without changing the window.
        t_.go(kierunek < 0 ? wiersze_.front().rekord : wiersze_.back().rekord);
        t_.skip(kierunek);
        if (kierunek < 0 ? t_.bof() : t_.eof()) {
            core::SOUND(kierunek < 0 ? 3100 : 1400, 1);
            t_.go(wiersze_.front().rekord);
            return;
        }
        // Scrolling up reloads from the record before the old first row and highlights the top
        // row. Scrolling down reloads from the old second row and highlights the bottom row, so
        // the window moves by exactly one producer.
        if (kierunek < 0) {
            laduj();
            wiersz_ = 0;
        } else {
            t_.go(wiersze_.front().rekord);
            t_.skip();
            laduj();
            wiersz_ = static_cast<int>(wiersze_.size()) - 1;
        }
    }
    // Highlights a visible row beginning with `tekst`, else reloads the
    // window from the first producer whose name begins with it.
    bool szukaj(const std::string& tekst) {
        for (std::size_t i = 0; i < wiersze_.size(); ++i)
            if (wiersze_[i].tekst.compare(0, tekst.size(), tekst) == 0) {
                wiersz_ = static_cast<int>(i);
                return true;
            }
        // A failed seek puts the table back on the record it was on, so the window and the table
        // stay in step.
        const std::uint32_t byl = t_.recno();
        if (!t_.seek(tekst)) {
            if (byl > 0 && byl <= t_.record_count()) t_.go(byl);
            return false;
        }
        wiersz_ = 0;
        laduj();
        return true;
    }

private:
    xbase::Table& t_;
    std::vector<Wiersz> wiersze_;
    int wiersz_ = 0;
};

// Name and short code of a producer entered on row 10; false after Esc or F10.
bool dane_producenta(std::string& nazwa, std::string& skrot, bool korekta) {
    // The values are padded to the 20 and 5 columns of the input fields. The name is asked again
    // until it is not blank.
    nazwa = core::pad_right(nazwa, 20);
    skrot = core::pad_right(skrot, 5);
    auto& s = ekran();
    for (;;) {
        core::PODPO("Wpisz poprawną nazwę producenta towaru, F10 Rezygnacja i powrót"_mz);
        std::vector<console::Field> f1{console::Field::character(kWpis, 1, nazwa, "@!")};
        auto w = console::read_form(f1);
        if (w.last_key == key::Esc || w.last_key == key::F10) return false;
        if (!core::ALLTRIM(nazwa).empty()) break;
    }
    core::PODPO(korekta ? "Wpisz poprawny skrót producenta w systemie TORVA, F10 Rezygnacja i powrót"_mz
                        : "Wpisz skrót producenta w systemie TORVA, F10 Rezygnacja i powrót"_mz);
    std::vector<console::Field> f2{console::Field::character(kWpis, 22, skrot, "@!")};
    auto w = console::read_form(f2);
    // Row 10 is cleared whether the short code was entered or the operator left.
    s.put(kWpis, 1, std::string(26, ' '), kRamka);
    return !(w.last_key == key::Esc || w.last_key == key::F10);
}

// A new producer: under the table lock the next code (the last in code
// order + 1, four digits) and the record. Returns its record or 0.
std::uint32_t nowy_producent(xbase::Table& t, const std::string& nazwa, const std::string& skrot) {
    Wybrany w("PRODUKT");
    if (!core::CHRON_DBF(kBlokada)) return 0;
    // The code order is used only to find the highest code and is restored before the append. If
    // the last KOD is "0041", the new one is "0042"; an empty table gives "0001".
    const int porzadek = t.order();
    t.set_order("PRO_KOD");
    t.go_bottom();
    int ostatni = t.eof() ? 0 : std::atoi(core::ALLTRIM(t.raw(t.field_or_throw("KOD"))).c_str());
    t.set_order(porzadek);
    // A failed append still releases the table lock taken above.
    if (!core::APPEND_B(kBlokada)) {
        core::ODBLOK("PRODUKT");
        return 0;
    }
    t.set_text(t.field_or_throw("NAZWA"), nazwa);
    t.set_text(t.field_or_throw("SKROT"), skrot);
    t.set_text(t.field_or_throw("KOD"), core::pad_left(std::to_string(ostatni + 1), 4, '0'));
    std::uint32_t n = t.recno();
    core::ODBLOK("PRODUKT");
    return n;
}

}  // namespace

std::string WSKAZ_PRODUCENTA(bool tylko_zwroc) {
    auto& r = core::rs();
    auto& wa = core::obszary();
    xbase::Table* pt = wa.table("PRODUKT");
    if (!pt) return {};
    xbase::Table& t = *pt;
    xbase::Table* karta = wa.table(r.KARTOTEKA);
    // fKP is -1 when the card table is not open or has no KOD_PROD field. In that case the card is
    // neither read nor written below.
    const int fKP = karta ? karta->field_index("KOD_PROD") : -1;
    const int przed = wa.selected();
    // Przywroc is declared before the screen saves, so it is destroyed after them. The screen is
    // put back first (hint line, then frame), and the area is reselected last.
    struct Przywroc {
        int przed;
        ~Przywroc() { core::obszary().select(przed); }
    } przywroc{przed};

    core::RamkaOptions ro;
    ro.colour = "B/W*";
    core::SavedArea pod = core::RAMKA(0, 0, 11, 27, ro);
    core::SavedArea podpo = core::SAVE_EK(24, 0, 24, 79);
    struct Odloz {
        core::SavedArea& a;
        core::SavedArea& b;
        ~Odloz() {
            core::REST_EK(b);
            core::REST_EK(a);
        }
    } odloz{pod, podpo};
    auto& s = ekran();
    s.put(1, 1, "  NAZWA PRODUCENTA   SKRÓT"_mz, kRamka);
    s.put(2, 0, "\xC3" + std::string(26, '\xC4') + "\xB4", kRamka);
    s.put(9, 0, "\xC3" + std::string(26, '\xC4') + "\xB4", kRamka);

    t.set_order("PRO_NAZ");
    // A PRODUKT table with no records makes the operator enter the first producer before any list
    // is shown; leaving or a failed write returns an empty code.
    if (t.record_count() == 0) {
        std::string nazwa, skrot;
        if (!dane_producenta(nazwa, skrot, false)) return {};
        if (!nowy_producent(t, core::ALLTRIM(nazwa), skrot)) return {};
    }
    t.go_top();
    // The window opens on the card's current producer. The code is looked up in code order, the
    // record number is kept across the switch back to name order, and the window starts at the top
    // when the code is not found.
    if (!tylko_zwroc && karta && fKP >= 0 && !karta->eof()) {
        const std::string kp(karta->raw(fKP));
        if (!core::ALLTRIM(kp).empty()) {
            t.set_order("PRO_KOD");
            bool jest = t.seek(kp, false, true);
            std::uint32_t n = t.recno();
            t.set_order("PRO_NAZ");
            if (jest) t.go(n);
            else t.go_top();
        }
    }
    Producenci okno(t);
    okno.laduj();
    std::string szukany;
    for (;;) {
        core::PODPO(" ENTER:Wybór producenta   :F2:Nowy producet   :F8:Korekta danych   :F10:Rezygnacja"_mz);
        okno.rysuj();
        s.put(kWpis, 1, core::pad_right(szukany, 26), kRamka);
        const int k = core::INKEY_TRAP(0);
        const bool znak = k > 0 && k < 256 && ciag_znakow().find(static_cast<char>(k)) != std::string::npos;
        // Search text that would find no producer beeps and stays as it was. Backspace to an empty
        // text is accepted without a seek.
        if (znak || (k == key::Backspace && !szukany.empty())) {
            std::string nowy = szukany;
            if (znak) nowy += static_cast<char>(k);
            else nowy.pop_back();
            if (nowy.empty() || okno.szukaj(nowy)) szukany = nowy;
            else core::SOUND(3100, 1);
            continue;
        }
        // Any key other than a search character or Backspace drops the search text.
        szukany.clear();
        if (k == key::Up || k == key::Down) {
            okno.ruch(k == key::Up ? -1 : 1);
        } else if (k == key::Enter && okno.biezacy()) {
            t.go(okno.biezacy());
            const std::string kod = core::ALLTRIM(t.raw(t.field_or_throw("KOD")));
            // The card's KOD_PROD is rewritten only when it differs from the chosen code. The code
            // is returned even if the record lock fails.
            if (!tylko_zwroc && karta && fKP >= 0 && !karta->eof() && karta->raw(fKP) != kod) {
                Wybrany w(r.KARTOTEKA);
                if (core::CHRON_REK(kBlokada)) {
                    karta->set_text(fKP, kod);
                    core::ODBLOK(r.KARTOTEKA);
                }
            }
            return kod;
        } else if (k == key::F8 && okno.biezacy()) {
            t.go(okno.biezacy());
            std::string nazwa(t.raw(t.field_or_throw("NAZWA"))), skrot(t.raw(t.field_or_throw("SKROT")));
            const std::string n0 = nazwa, s0 = skrot;
            // The record is locked and written only when the name or the short code actually
            // changed; the window then reloads to show the new text.
            if (dane_producenta(nazwa, skrot, true) && (nazwa != n0 || skrot != s0)) {
                Wybrany w("PRODUKT");
                if (core::CHRON_REK(kBlokada)) {
                    t.set_text(t.field_or_throw("NAZWA"), core::ALLTRIM(nazwa));
                    t.set_text(t.field_or_throw("SKROT"), skrot);
                    core::ODBLOK("PRODUKT");
                    okno.laduj();
                }
            }
        } else if (k == key::F2) {
            std::string nazwa, skrot;
            if (dane_producenta(nazwa, skrot, true)) {
                // A new producer becomes the top row of a reloaded window, and the highlight moves
                // to it.
                if (std::uint32_t n = nowy_producent(t, core::ALLTRIM(nazwa), skrot)) {
                    t.go(n);
                    okno.od_nowa();
                }
            }
        } else if (k == key::Esc || k == key::F10) {
            return {};
        }
    }
}

// --- extra barcodes of a card ------------------------------------------------------------

namespace {

constexpr int kKodyPierwszy = 3, kKodyWierszy = 8, kKodyWpis = 12;

// Barcodes waiting to be sent to the registers: the keys of the shop's tag
// KOD_D. The common KODY has no such tag, and its barcodes reach the
// registers only through the shops' tables: nothing is counted there.
std::uint32_t oczekujace(xbase::Table& kody) {
    // With no KOD_D tag the count is 0, so the limit check in INNE_KODY always lets a new code
    // through for such a table.
    Polozenie p(kody);
    if (!kody.set_order("KOD_D")) return 0;
    std::uint32_t n = 0;
    for (kody.go_top(); !kody.eof(); kody.skip()) ++n;
    return n;
}

}  // namespace

Dopisanie dopisz_kod(xbase::Table& kody, std::string_view kod_k, std::string_view kod_z, std::string_view w_kasie) {
    Wybrany w("KODY");
    const int porzadek = kody.order();
    // The barcode is trimmed and padded to 13 columns to match KOD_K, so "590123" is stored as
    // "590123" followed by seven spaces.
    const std::string k = core::pad_right(core::ALLTRIM(kod_k), 13);
    bool zarejestrowany = false;
    // The lambda records whether the code is already in KOD_K. A false append with that flag set
    // reports Zarejestrowany; otherwise it reports Zablokowany.
    const bool dopisany = core::APPEND_B(kBlokada, [&] {
        kody.set_order("KOD_K");
        zarejestrowany = kody.seek(k, false, true);
        return !zarejestrowany;
    });
    // The caller's order is restored before any return, so a refused append leaves the order as it
    // was.
    kody.set_order(porzadek);
    if (!dopisany) return zarejestrowany ? Dopisanie::Zarejestrowany : Dopisanie::Zablokowany;
    kody.set_text(kody.field_or_throw("KOD_K"), k);
    kody.set_text(kody.field_or_throw("KOD_Z"), kod_z);
    kody.set_text(kody.field_or_throw("W_KASIE"), w_kasie);
    core::ODBLOK("KODY");
    return Dopisanie::Dopisany;
}

void INNE_KODY() {
    auto& r = core::rs();
    auto& wa = core::obszary();
    xbase::Table* kt = wa.table("KODY");
    xbase::Table* karta = wa.table(r.KARTOTEKA);
    if (!kt || !karta || karta->eof()) return;
    xbase::Table& kody = *kt;
    const int przed = wa.selected();
    struct Przywroc {
        int przed;
        ~Przywroc() { core::obszary().select(przed); }
    } przywroc{przed};
    Polozenie polozenie(kody);
    const std::string kod(karta->raw(karta->field_or_throw("KOD")));
    const int fZ = kody.field_or_throw("KOD_Z"), fK = kody.field_or_throw("KOD_K"),
              fW = kody.field_or_throw("W_KASIE"), fU = kody.field_or_throw("KOD_USUN");

    auto wiersz_kodu = [&] {
        return Wiersz{std::string(kody.raw(fK)) + "\xB3" + (kody.raw(fW) == "*" ? "*" : " "), kody.recno()};
    };
    std::vector<Wiersz> lista;
    // Only records with a non-blank KOD_K are listed, because a code retired with F8 keeps its
    // KOD_Z but has KOD_K cleared.
    if (kody.set_order("KOD_Z")) {
        const std::string z = core::pad_right(kod, 5);
        for (kody.seek(z, false, true); !kody.eof() && kody.raw(fZ) == z; kody.skip())
            if (!core::ALLTRIM(kody.raw(fK)).empty()) lista.push_back(wiersz_kodu());
    }
    kody.set_order("KOD_K");

    core::RamkaOptions ro;
    ro.colour = "B/W*";
    core::SavedArea pod = core::RAMKA(0, 0, 13, 16, ro);
    core::SavedArea podpo = core::SAVE_EK(24, 0, 24, 79);
    auto& s = ekran();
    s.put(1, 1, std::string("KOD ZAKŁ. "_mz) + core::ALLTRIM(kod), kRamka);
    s.put(2, 0, "\xC3" + std::string(15, '\xC4') + "\xB4", kRamka);
    s.put(11, 0, "\xC3" + std::string(15, '\xC4') + "\xB4", kRamka);
    const console::Attr jasny = console::parse_colour("W+/B");
    int wybrany = 0, gora = 0;
    for (;;) {
        core::PODPO(":Wpisz / odczytaj kod towaru :F8:Likwidacja tego kodu  :F10:Koniec i powrót"_mz);
        // The highlight is clamped to the list, and the top row is clamped so the highlight stays
        // among the eight visible rows. With wybrany 10, gora must lie between 3 and 10.
        wybrany = std::clamp(wybrany, 0, std::max(0, static_cast<int>(lista.size()) - 1));
        gora = std::clamp(gora, std::max(0, wybrany - kKodyWierszy + 1), wybrany);
        for (int i = 0; i < kKodyWierszy; ++i) {
            const int n = gora + i;
            std::string txt = n < static_cast<int>(lista.size()) ? lista[static_cast<std::size_t>(n)].tekst
                                                                 : std::string(15, ' ');
            s.put(kKodyPierwszy + i, 1, txt, n == wybrany && !lista.empty() ? jasny : kRamka);
        }
        const int k = core::INKEY_TRAP(0);
        if (k == key::Up || k == key::Down) {
            const int nowy = wybrany + (k == key::Up ? -1 : 1);
            if (nowy < 0 || nowy >= static_cast<int>(lista.size())) core::SOUND(k == key::Up ? 2000 : 300, 1);
            else wybrany = nowy;
        } else if (k >= '0' && k <= '9') {
            // The ceiling on barcodes waiting in KOD_D is 4600 when GENER_2. exists in the
            // resolved path and 2560 when it does not.
            const std::uint32_t limit = sys::file_exists(sys::resolve_path("GENER_2.")) ? 4600 : 2560;
            if (oczekujace(kody) >= limit) {
                core::KOMUNIK({std::string("Limit dodatkowych kodów"_mz), "wyczerpany"});
                continue;
            }
            std::string kk(13, ' '), znak(1, ' ');
            const sys::DateTime teraz = sys::now();
            // The time of day in seconds, so 10:15:30 stores 36930.
            core::rs().ODCZYT_KAS.sekundy = teraz.hour * 3600 + teraz.minute * 60 + teraz.second;
            // The digit that opened the entry is pushed back, so the form starts with it already
            // typed.
            console::console().push_key(k);
            std::vector<console::Field> pola{console::Field::character(kKodyWpis, 1, kk)};
            pola[0].valid = [&] { return core::KOD_KRESKOWY(kk, true); };
            core::PODPO("Odczytaj czytnikiem kod kreskowy, F10 - Rezygnacja i powrót"_mz);
            auto w = console::read_form(pola);
            if (w.last_key == key::Esc || w.last_key == key::F10) {
                s.put(kKodyWpis, 1, std::string(15, ' '), kRamka);
                continue;
            }
            std::vector<console::Field> pz{console::Field::character(kKodyWpis, 15, znak)};
            pz[0].valid = [&] { return znak == " " || znak == "*"; };
            core::PODPO("Jeśli ten kod nie będzie miał zastosowania w kasach naciśnij \"*\""_mz);
            w = console::read_form(pz);
            s.put(kKodyWpis, 1, std::string(15, ' '), kRamka);
            if (w.last_key == key::Esc || w.last_key == key::F10) continue;
            const std::string kreskowy = core::ALLTRIM(kk);
            // Codes of five characters or fewer are dropped without a message.
            if (kreskowy.size() <= 5) continue;
            if (std::atoi(core::ALLTRIM(kod).c_str()) > r.MAX_PLU) {
                core::KOMUNIK({std::string("Towar został zlikwidowany z kas"_mz), std::string("dopisanie kodu jest niemożliwe"_mz)});
                continue;
            }
            switch (dopisz_kod(kody, kreskowy, kod, znak == "*" ? "*" : "d")) {
                case Dopisanie::Dopisany:
                    // The new row goes just below the highlighted one, or at the end if the
                    // highlight is on the last row. The highlight then moves onto it, except when
                    // it is the only row.
                    lista.insert(lista.begin() + std::min<std::ptrdiff_t>(wybrany + (lista.empty() ? 0 : 1),
                                                                          static_cast<std::ptrdiff_t>(lista.size())),
                                 wiersz_kodu());
                    if (lista.size() > 1) ++wybrany;
                    break;
                case Dopisanie::Zarejestrowany:
                    core::KOMUNIK({std::string("Kod jest już zarejestrowany"_mz)});
                    break;
                case Dopisanie::Zablokowany:
                    break;
            }
        } else if (k == key::F8 && !lista.empty()) {
            kody.go(lista[static_cast<std::size_t>(wybrany)].rekord);
            // A code whose W_KASIE is blank is left as it is and stays in the list.
            if (core::ALLTRIM(kody.raw(fW)).empty()) continue;
            Wybrany w("KODY");
            if (!core::CHRON_REK(kBlokada)) continue;
            // The barcode moves into KOD_USUN, W_KASIE becomes "k", and KOD_K is cleared, so the
            // record stays in KOD_Z order but is no longer listed. The highlight is clamped at the
            // top of the next pass.
            kody.set_text(fU, kody.raw(fK));
            kody.set_text(fW, "k");
            kody.set_text(fK, "");
            core::ODBLOK("KODY");
            lista.erase(lista.begin() + wybrany);
        } else if (k == key::Esc || k == key::F10) {
            break;
        }
    }
    core::REST_EK(podpo);
    core::REST_EK(pod);
}

}  // namespace torva::stock
