/*
 * Runs the price-promotion editor over two root tables: P_USTAW holds each promotion's name,
 * five-digit NUMER and BLOKADA mark, and P_KODY holds its items (barcode plus CENA_N), linked by
 * NUMER and retired by a "*" in STER rather than deleted. P_BAZY creates or upgrades both tables.
 * P_USTAWIENIA opens them with KODY and MA, lists the unblocked promotions and dispatches keys to
 * add, rename, block, remove, export, print labels or edit items through TOWARY_PRZECENY. Items
 * are read through pozycje, which joins P_KODY to the common card in MA by barcode.
 * KODY_W_PRZECENACH gathers the active items, and TOWAR_W_PROMOCJI looks a barcode up in the run
 * state's PROMOCJE list.
 */
#include "catalogue/promotions.h"

#include "catalogue/codes.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/price_labels.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/error_handler.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/shop_files.h"
#include "store/upgrades.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <set>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// The wait passed to every open, lock and append call in this file.
constexpr double kCzekaj = 5;
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
const console::Attr& kolor() {
    // Parsed once on first use and reused by every later call.
    static const console::Attr a = console::parse_colour("W+/B");
    return a;
}
std::string kreska() { return T("│"_mz); }

// The editor's tables, open under their names: P_USTAW, P_KODY (tag NUMER),
// the common KODY and MA (barcode order).
bool otworz(const char* alias, bool indeks) {
    // An alias that is already open counts as success, so calling this again for an open table
    // reopens nothing.
    auto& o = core::obszary();
    if (o.table(alias)) return true;
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = indeks;
    return core::OTWORZ_DBF(alias, true, kCzekaj, op);
}
xbase::Table& tab(const char* alias) { return *core::obszary().table(alias); }
void wybierz(const char* alias) { core::obszary().select(alias); }

struct Promocja {
    std::string nazwa, numer;
    std::uint32_t rekord = 0;
};

// LADUJ_P_UST: the promotions that are not blocked, in record order.
std::vector<Promocja> LADUJ_P_UST() {
    std::vector<Promocja> out;
    xbase::Table& u = tab("P_USTAW");
    // Order 0 is record order, so promotions show in the order they were appended, and a new one
    // comes last.
    u.set_order(0);
    for (u.go_top(); !u.eof(); u.skip()) {
        // A blocked promotion ("*" in BLOKADA) is left out of the editor's list, which is why
        // blocking with F7 or removing with F2 makes it disappear.
        if (u.deleted() || pole(u, "BLOKADA") == "*") continue;
        out.push_back({pole(u, "NAZWA"), pole(u, "NUMER"), u.recno()});
    }
    return out;
}

// One item of a promotion as the lists show it.
struct Pozycja {
    std::uint32_t rekord = 0;  // in P_KODY
    std::string kod, nazwa;
    Decimal cena, cena_karty;
    std::uint32_t karta = 0;  // record of the common card
};

// The common card of a barcode: MA positioned on it (order restored).
bool karta_po_kodzie(std::string_view kod) {
    xbase::Table& ma = tab("MA");
    // Field values come blank-padded, so they are trimmed first; an empty barcode returns false
    // without changing MA's order.
    const std::string k = core::ALLTRIM(kod);
    if (k.empty()) return false;
    // MA is left in KOD_KASA order, so a caller that browses MA by name sets NAZWA again
    // afterwards, as TOWAR_Z_LISTY does.
    ma.set_order("KOD_KASA");
    return ma.seek(k, false, true);
}

// LINIA_TOWAR: barcode, the common card's name and the promotion price.
std::string LINIA_TOWAR(const Pozycja& p) {
    // Row layout: 13-character barcode, separator, 30-character name and two blanks, separator,
    // then the price in 10 characters with 2 decimals; pokaz_pozycje pads the row to 76.
    return core::pad_right(p.kod, 13) + kreska() + core::pad_right(p.nazwa, 30) + "  " + kreska() + p.cena.str(10, 2);
}

// The items of a promotion that are not removed and whose barcode is on a
// common card; an item whose card is gone stays in the table unseen.
std::vector<Pozycja> pozycje(const std::string& numer) {
    std::vector<Pozycja> out;
    xbase::Table& k = tab("P_KODY");
    xbase::Table& ma = tab("MA");
    // The NUMER tag keeps a promotion's items together: the scan starts at the first key equal to
    // numer and stops at the first record with another number.
    k.set_order("NUMER");
    for (k.seek(numer, false, true); !k.eof() && pole(k, "NUMER") == numer; k.skip()) {
        if (k.deleted() || pole(k, "STER") == "*") continue;
        // The card lookup also leaves MA on the card, so NAZWA, CENA_D and recno below are read
        // from it.
        if (!karta_po_kodzie(pole(k, "KOD"))) continue;
        Pozycja p;
        p.rekord = k.recno();
        p.kod = core::ALLTRIM(pole(k, "KOD"));
        p.nazwa = pole(ma, "NAZWA");
        p.cena = Decimal::from_field(k, k.field_or_throw("CENA_N"));
        p.cena_karty = Decimal::from_field(ma, ma.field_or_throw("CENA_D"));
        p.karta = ma.recno();
        out.push_back(std::move(p));
    }
    return out;
}

// LIKWIDOWAC: "LIKWIDACJA POZYCJI PRZECENY !" answered with T (true), N,
// F10 or Esc; other keys are not taken.
bool LIKWIDOWAC() {
    // The frame's saved area is restored before returning, whichever answer is given.
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 24, 13, 55, ro);
    const auto a = console::parse_colour("W+/R");
    ekran().put(10, 26, "LIKWIDACJA POZYCJI PRZECENY !", a);
    ekran().put(12, 30, T("Kontynuować ? [T/N]"_mz), a);
    bool tak = false;
    for (;;) {
        // The loop only ends on T, N, F10 or Esc, in either letter case; other keys are read and
        // ignored.
        const int k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't') {
            tak = true;
            break;
        }
        if (k == 'N' || k == 'n' || k == key::F10 || k == key::Esc) break;
    }
    core::REST_EK(z);
    return tak;
}

// Marks an item of P_KODY removed under its record lock.
void usun_pozycje(std::uint32_t rekord) {
    // P_KODY is selected first because CHRON_REK and ODBLOK are given the current table; if the
    // lock is not had within kCzekaj the item stays as it was.
    wybierz("P_KODY");
    tab("P_KODY").go(rekord);
    if (core::CHRON_REK(kCzekaj)) {
        ustaw_pole(tab("P_KODY"), "STER", "*");
        core::ODBLOK("P_KODY");
    }
}

// The geometry of the editor: the promotions above, the items below.
constexpr int kGora = 3, kLewa = 21, kDol = 10, kPrawa = 56;  // promotions box
// The item rows are kPGora+3 to kPDol-1, rows 15 to 21, so seven items fit; the list chooser in
// TOWARY_PRZECENY uses the same rows.
constexpr int kPGora = 12, kPDol = 22;                         // items box, full width

void ramy() {
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(kGora, kLewa, kDol, kPrawa, ro);
    ekran().put(kGora + 1, kLewa + 2, "   NAZWA PROMOCJI CENOWEJ    ", console::parse_colour("GR+/B"));
    core::RAMKA(kPGora, 0, kPDol, 79, ro);
    ekran().put(kPGora + 1, 2, "     KOD        NAZWA KARTOTEKI DO PRZECENY    CENA NOWA",
                console::parse_colour("GR+/B"));
}

void pokaz_pozycje(const std::vector<Pozycja>& p, int od = 0) {
    for (int r = kPGora + 3; r < kPDol; ++r) {
        // od is the index of the first item shown: with od 0, row 15 shows item 0 and row 21 item
        // 6; rows past the end are blanked to 76 spaces.
        const std::size_t i = static_cast<std::size_t>(od + r - kPGora - 3);
        ekran().put(r, 2, core::pad_right(i < p.size() ? LINIA_TOWAR(p[i]) : "", 76), kolor());
    }
}

// WPISZ_PRZECENE: a name in the field at `wiersz` of the promotions box; ""
// after Esc or an empty name.
std::string WPISZ_PRZECENE(int wiersz, std::string nazwa) {
    core::SavedArea pod =
        core::PODPO(T("Wpisz poprawną nazwę dla promocji cenowej, F10 - Rezygnacja"_mz), true, true);
    // The name is padded to 30 so the edit field is 30 wide; the field edits nazwa itself, which
    // is trimmed on return, so a name of blanks comes back as "" like a cancel.
    nazwa = core::pad_right(nazwa, 30);
    std::vector<console::Field> f{console::Field::character(wiersz, kLewa + 2, nazwa, "@!")};
    const auto w = console::read_form(f);
    core::REST_EK(pod);
    if (!w.saved) return {};
    return core::ALLTRIM(nazwa);
}

// A new promotion: its number, the last record's number + 1, is taken under
// the append lock, so that two stations never share one.
bool nowa_promocja(int wiersz) {
    const std::string nazwa = WPISZ_PRZECENE(wiersz, "");
    if (nazwa.empty()) return false;
    xbase::Table& u = tab("P_USTAW");
    wybierz("P_USTAW");
    std::string numer;
    // The last number is read inside APPEND_B's callback, so reading it and appending happen under
    // one lock: a last NUMER of "00041" gives "00042", an empty table "00001", and 99999 wraps to
    // "00000".
    const bool ok = core::APPEND_B(kCzekaj, [&] {
        u.set_order(0);
        u.go_bottom();
        const int ostatni = u.eof() ? 0 : std::atoi(pole(u, "NUMER").c_str());
        char buf[16];
        std::snprintf(buf, sizeof buf, "%05d", (ostatni + 1) % 100000);
        numer = buf;
        return true;
    });
    if (!ok) return false;
    // The appended record is current here; its fields are written before the append lock is
    // released.
    ustaw_pole(u, "NAZWA", nazwa);
    ustaw_pole(u, "NUMER", numer);
    core::ODBLOK("P_USTAW");
    return true;
}

// EKSPORT_PRZECENY: NA_SKLEP/PROMOCJA.POZ written anew with the shown items.
void EKSPORT_PRZECENY(const std::vector<Pozycja>& p) {
    if (p.empty()) {
        core::KOMUNIK({"BRAK POZYCJI PRZECENY !!!"});
        return;
    }
    // Replace mode writes the file anew; each line is "barcode:name:price:" ended with CR LF.
    sys::FileWriter f(sys::resolve_path("NA_SKLEP/PROMOCJA.POZ"), sys::WriteMode::Replace);
    for (const auto& x : p) {
        // A ":" of a name would split its field for the shop program.
        std::string nazwa = core::pad_right(x.nazwa, 30);
        std::replace(nazwa.begin(), nazwa.end(), ':', ' ');
        f << core::pad_right(x.kod, 13) << ":" << nazwa << ":" << x.cena.str(10, 2) << ":\r\n";
    }
    // The write error surfaces from finish; the message shows the path and the system's
    // description, and the success message is shown only when no error was thrown.
    try {
        f.finish();
    } catch (const sys::SysError& e) {
        core::KOMUNIK({T("BŁĄD TWORZENIA PLIKU !!!"_mz), e.path().string(), core::opis_bledu_systemu(e.error_number())});
        return;
    }
    core::KOMUNIK({"Plik z pozycjami przeceny,", "o nazwie \"PROMOCJA.POZ\",", T("został utworzony"_mz),
                   "w podkatalogu \"NA_SKLEP\".", "", T("Prześlij go na zirezu poprzez"_mz),
                   T("wysyłkę danych lub skopiuj"_mz), T("do katalogu głównego systemu VEDUV."_mz)},
                  "GR+/R");
}

// CENOWKI_AUTO: labels of the shown items at their promotion prices, from
// the common base.
void CENOWKI_AUTO(const std::vector<Pozycja>& p) {
    if (p.empty()) {
        core::KOMUNIK({T("BRAK TOWARÓW W PRZECENIE"_mz)});
        return;
    }
    std::vector<CenowkaKarty> lista;
    // Each card is found again by barcode and its record taken from MA; an item whose card cannot
    // be found is left out of the label list.
    for (const auto& x : p)
        if (karta_po_kodzie(x.kod)) lista.push_back({tab("MA").recno(), x.cena});
    WYDRUK_CENOWEK_LISTY(lista, "MA");
}

// --- goods picker -------------------------------------------------------------

// DODAJ_TOWAR: an item (barcode, promotion) appended under the append lock.
std::uint32_t DODAJ_TOWAR(const std::string& kod, const std::string& numer) {
    wybierz("P_KODY");
    // Only NUMER and KOD are written, so the new item has no promotion price; TOWARY_PRZECENY
    // takes a zero CENA_N as the sign of a just added item. A failed append returns 0.
    if (!core::APPEND_B(kCzekaj)) return 0;
    xbase::Table& k = tab("P_KODY");
    ustaw_pole(k, "NUMER", numer);
    ustaw_pole(k, "KOD", kod);
    const std::uint32_t r = k.recno();
    core::ODBLOK("P_KODY");
    return r;
}

// TOWAR_Z_LISTY with its keys (P_TOWARY): a common card chosen for the
// promotion and appended as an item without a price; its P_KODY record, or
// 0 when nothing was added.
std::uint32_t TOWAR_Z_LISTY(const std::string& numer) {
    auto& con = console::console();
    xbase::Table& ma = tab("MA");
    constexpr int kWiersze = 6, kG = 6, kL = 1, kP = 78;
    // The picker is six card rows in a box from row 6 to 15; rows 6 to 16 are saved and restored
    // on every exit.
    core::SavedArea zapis = core::SAVE_EK(kG, 0, kG + kWiersze + 4, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/BG";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(kG, kL - 1, kG + kWiersze + 3, kP, ro);
    const auto a = console::parse_colour("W+/BG"), jasny = console::parse_colour("N/W");
    ekran().put(kG + 1, kL, " KOD  KOD KRESKOWY             NAZWA                CENA D.", a);
    core::SavedArea pod = core::PODPO(
        T("Znajdź towar po kodzie lub nazwie i zatwierdź klawiszem ENTER, F10- Rezygnacja"_mz), true, true);
    ma.set_order("NAZWA");
    ma.go_top();
    // gora is the record shown on the top row, 0 when MA is empty, which keeps the window blank.
    std::uint32_t gora = ma.eof() ? 0 : ma.recno();
    int w = 0;
    std::string prefiks;
    std::uint32_t wynik = 0;
    std::vector<std::uint32_t> widoczne;
    // Walks up to kWiersze records from gora in the current order, remembers their record numbers
    // in widoczne, and highlights row w.
    auto rysuj = [&] {
        widoczne.clear();
        if (gora) {
            ma.go(gora);
            for (int i = 0; i < kWiersze && !ma.eof(); ++i, ma.skip()) widoczne.push_back(ma.recno());
        }
        // The cursor is clamped to the last shown row: with three rows shown and w 5, w becomes 2;
        // with none it becomes 0.
        w = std::min(w, std::max(0, static_cast<int>(widoczne.size()) - 1));
        for (int i = 0; i < kWiersze; ++i) {
            std::string l;
            if (static_cast<std::size_t>(i) < widoczne.size()) {
                ma.go(widoczne[static_cast<std::size_t>(i)]);
                l = core::pad_right(pole(ma, "KOD"), 5) + kreska() + core::pad_right(pole(ma, "KOD_KASA"), 13) +
                    kreska() + core::pad_right(pole(ma, "NAZWA"), 30) + kreska() +
                    Decimal::from_field(ma, ma.field_or_throw("CENA_D")).str(10, 2);
            }
            ekran().put(kG + 3 + i, kL, core::pad_right(l, kP - kL), i == w ? jasny : a);
        }
        con.refresh();
    };
    auto ustaw = [&](std::uint32_t rekord) {
        gora = rekord;
        w = 0;
    };
    for (;;) {
        rysuj();
        const int k = core::INKEY_TRAP(0);
        if (k == key::F10 || k == key::Esc) break;
        // When przesun_okno takes the key, no other branch runs for it.
        if (przesun_okno(ma, k, widoczne, w, gora)) {
        } else if (k >= '0' && k <= '9') {
            // A digit starts barcode entry on the box's bottom line; NAZWA order is set again
            // after the entry and after the search so the window keeps browsing by name.
            const auto wpisany = wpisz_kod(k, kG + kWiersze + 3, kL + 2, 13, false);
            ma.set_order("NAZWA");
            if (wpisany) {
                const std::uint32_t stary = gora;
                if (znajdz_karte_wspolna(*wpisany)) {
                    const std::uint32_t rek = tab("MA").recno();
                    ma.set_order("NAZWA");
                    ustaw(rek);
                } else {
                    ma.set_order("NAZWA");
                    // A barcode without a card leaves the window where it was and shows
                    // brak_kartoteki's message.
                    gora = stary;
                    brak_kartoteki(*wpisany);
                }
            }
            // Clearing prefiks makes the next letter start a new name search.
            prefiks.clear();
        } else if (klawisz_nazwy(k)) {
            // Letters accumulate in prefiks, so each key narrows the name search begun by the
            // previous ones.
            if (const auto rek = szukaj_po_nazwie(ma, k, prefiks)) {
                ustaw(*rek);
            }
        } else if (k == key::Enter && !widoczne.empty()) {
            ma.go(widoczne[static_cast<std::size_t>(w)]);
            const std::string kod = core::ALLTRIM(pole(ma, "KOD_KASA"));
            bool juz = false;
            // Duplicates are checked against pozycje, which shows only items not marked removed,
            // so a barcode once removed from the promotion can be added again.
            for (const auto& p : pozycje(numer))
                if (p.kod == kod) juz = true;
            if (juz) {
                core::KOMUNIK({T("Ten towar już występuje"_mz), "w przygotowywanej przecenie"});
                // After the message the picker stays open; nothing is appended.
                continue;
            }
            wynik = DODAJ_TOWAR(kod, numer);
            break;
        }
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return wynik;
}

// The price field of an item: the price given (positive), or nothing after Esc.
std::optional<Decimal> cena_pozycji(Decimal od) {
    core::SavedArea pod = core::PODPO(
        T("Wpisz  nową cenę detaliczną obowiązującą w czasie przeceny"_mz), true, true);
    // The price is edited as whole grosze: 12.50 is held as 1250; the picture takes at most
    // 99999.99.
    std::int64_t grosze = od.in(2);
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(17, 26, 19, 53, ro);
    ekran().put(18, 28, "CENA PROMOCYJNA:", console::parse_colour("W+/R"));
    std::vector<console::Field> f{console::Field::numeric(18, 44, grosze, 2, "@K 99999.99")};
    // The form refuses a zero or negative price; the check after the form also turns such a value
    // into "no price".
    f[0].valid = [&] { return grosze > 0; };
    const auto w = console::read_form(f);
    core::REST_EK(z);
    core::REST_EK(pod);
    if (!w.saved || grosze <= 0) return std::nullopt;
    return Decimal::grosze(grosze);
}

// Stores a promotion price under the item's record lock.
bool zapisz_cene(std::uint32_t rekord, Decimal cena) {
    wybierz("P_KODY");
    xbase::Table& k = tab("P_KODY");
    k.go(rekord);
    if (!core::CHRON_REK(kCzekaj)) return false;
    cena.to_field(k, k.field_or_throw("CENA_N"));
    core::ODBLOK("P_KODY");
    return true;
}

// A just added item asks its price; Esc (or a failed lock) removes it.
void cena_nowej(const Pozycja& p) {
    auto c = cena_pozycji(p.cena_karty);
    // Removing the item when no price was stored keeps a zero-priced item from staying in the
    // promotion.
    if (!c || !zapisz_cene(p.rekord, *c)) usun_pozycje(p.rekord);
}

// TOWARY_PRZECENY with its keys (NOWE_W_PRZECENIE).
void TOWARY_PRZECENY(const std::string& numer) {
    auto lista = pozycje(numer);
    // A promotion without items opens the picker first; when nothing is chosen the item list is
    // not shown.
    if (lista.empty()) {
        const std::uint32_t nowy = TOWAR_Z_LISTY(numer);
        if (!nowy) return;
    }
    core::SavedArea pod = core::PODPO(
        T("F2:Likwidacja towaru  :F5:Nowy towar  :F8:Korekta pozycji  :F10:Koniec i powrót"_mz), true, true);
    int start = 1;
    for (;;) {
        // Items are read anew on every pass, so each change made below shows on the next one.
        lista = pozycje(numer);
        // An item without a price was just added: its price first.
        bool byla_nowa = false;
        for (const auto& p : lista)
            if (p.cena.is_zero()) {
                pokaz_pozycje(lista);
                cena_nowej(p);
                byla_nowa = true;
                break;
            }
        if (byla_nowa) continue;
        // When every item has been removed the editor ends.
        if (lista.empty()) break;
        std::vector<std::string> linie;
        for (const auto& p : lista) linie.push_back(LINIA_TOWAR(p));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // start is 1-based and clamped to the current count, so after removals the cursor lands on
        // the last line instead of past it.
        lo.start = std::min(start, static_cast<int>(linie.size()));
        // F2, F5 and F8 select the highlighted item and record the key; Esc, F10 and an empty list
        // leave.
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb == console::chooser::NoItem) return static_cast<int>(console::chooser::Leave);
            if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
            const int k = console::console().last_key();
            if (k == key::F2 || k == key::F5 || k == key::F8) {
                klawisz = k;
                return static_cast<int>(console::chooser::Select);
            }
            if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
            return static_cast<int>(console::chooser::GoOn);
        };
        // The item rows are blanked before the chooser draws its own lines over them.
        pokaz_pozycje({});
        const int el = console::list_chooser({kPGora + 3, 2, kPDol - 1, 77}, linie, lo);
        // Only a selection made through F2, F5 or F8 sets klawisz; any other ending leaves the
        // editor.
        if (el == 0 || klawisz == 0) break;
        start = el;
        const Pozycja& p = lista[static_cast<std::size_t>(el - 1)];
        if (klawisz == key::F5) {
            // The new record is not needed here: the next pass finds the new item by its zero
            // price and asks it.
            TOWAR_Z_LISTY(numer);
        } else if (klawisz == key::F8) {
            // A correction starts from the item's current price; Esc leaves it unchanged.
            if (auto c = cena_pozycji(p.cena)) zapisz_cene(p.rekord, *c);
        } else if (klawisz == key::F2) {
            if (LIKWIDOWAC()) usun_pozycje(p.rekord);
        }
    }
    core::REST_EK(pod);
}

}  // namespace

// Builds the shop chain from the run state's shop list and the shop directories under the root,
// then makes each of P_USTAW and P_KODY from its root schema entry when its DBF is missing, or
// upgrades it at the Start stage when present.
bool P_BAZY() {
    store::Chain c;
    for (const auto& s : core::rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    const auto korzen = sys::resolve_path(".");
    c.shop_directories = store::shop_directories(korzen);
    for (const char* nazwa : {"P_USTAW", "P_KODY"}) {
        const store::TableSpec& spec = *store::find_table(store::Home::Root, nazwa);
        try {
            if (!sys::file_exists(korzen / (std::string(nazwa) + ".DBF"))) store::create_table(korzen, spec, c);
            else store::upgrade_table(korzen, spec, store::Stage::Start, c);  // busy: the next start
        } catch (const std::exception& e) {
            // Any failure shows the table's name with the error and returns false at once, so
            // P_KODY is not tried when P_USTAW fails.
            core::KOMUNIK({T("Nie można utworzyć pliku "_mz) + nazwa, e.what()});
            return false;
        }
    }
    return true;
}

// Makes two passes: the first collects the numbers of unblocked, undeleted promotions, the second
// takes in record order the trimmed barcode and CENA_N of every live item of those numbers. A
// barcode in two active promotions appears twice, and TOWAR_W_PROMOCJI uses the first.
std::vector<PozycjaPromocji> KODY_W_PRZECENACH() {
    std::vector<PozycjaPromocji> out;
    auto& o = core::obszary();
    if (otworz("P_USTAW", false) && otworz("P_KODY", false)) {
        std::set<std::string> czynne;
        xbase::Table& u = tab("P_USTAW");
        for (u.go_top(); !u.eof(); u.skip())
            if (!u.deleted() && pole(u, "BLOKADA") != "*") czynne.insert(pole(u, "NUMER"));
        xbase::Table& k = tab("P_KODY");
        k.set_order(0);
        for (k.go_top(); !k.eof(); k.skip()) {
            if (k.deleted() || pole(k, "STER") == "*" || !czynne.count(pole(k, "NUMER"))) continue;
            out.push_back({core::ALLTRIM(pole(k, "KOD")), Decimal::from_field(k, k.field_or_throw("CENA_N"))});
        }
    }
    // All work areas are closed on the way out, also when an open failed, in which case the list
    // is empty.
    o.close_all();
    return out;
}

void P_USTAWIENIA() {
    auto& o = core::obszary();
    // The guard closes every area through close_all_logged on each return path, including the
    // early ones.
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    if (!otworz("P_USTAW", false) || !otworz("P_KODY", true) || !otworz("KODY", true) || !otworz("MA", true)) return;
    (void)o;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::WZOR();
    core::TYT(1, " USTAWIENIA PROMOCJI CENOWYCH ");
    ramy();
    // The list rows are 6 to 9, so four promotions show at once.
    const int pierwszy = kGora + 3, ostatni = kDol - 1;
    auto lista = LADUJ_P_UST();
    // With no promotions a new one is asked on the first row; if none is made the screen is
    // restored and the editor ends.
    if (lista.empty()) {
        nowa_promocja(pierwszy);
        lista = LADUJ_P_UST();
        if (lista.empty()) {
            core::REST_EK(zapis);
            return;
        }
    }
    core::SavedArea pod = core::PODPO(
        "F2:Likwidacja przec.:F5:Nowa przec.:F6:Eksport tow.:F8:Korekta :F9:Cenówki :F10:Koniec"_mz, true, true);
    int start = 1;
    for (;;) {
        lista = LADUJ_P_UST();
        if (lista.empty()) break;
        start = std::min(start, static_cast<int>(lista.size()));
        std::vector<std::string> linie;
        for (const auto& p : lista) linie.push_back(" " + core::pad_right(p.nazwa, 30) + " ");
        for (int r = pierwszy; r <= ostatni; ++r) ekran().put(r, kLewa + 1, std::string(32, ' '), kolor());
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        // O_PRZECEN: the promotion list's keys.
        lo.handler_fn = [&](int tryb, int el, int) {
            // When the chooser is idle, the highlighted promotion's items are shown in the lower
            // box from their first item; el is 1-based.
            if (tryb == console::chooser::Idle) {
                pokaz_pozycje(pozycje(lista[static_cast<std::size_t>(el - 1)].numer));
                return static_cast<int>(console::chooser::GoOn);
            }
            if (tryb == console::chooser::NoItem) return static_cast<int>(console::chooser::Leave);
            if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
            const int k = console::console().last_key();
            for (int x : {int(key::F2), int(key::F5), int(key::F6), int(key::F7), int(key::F8), int(key::F9),
                          int(key::Enter)})
                if (k == x) {
                    klawisz = k;
                    return static_cast<int>(console::chooser::Select);
                }
            if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
            return static_cast<int>(console::chooser::GoOn);
        };
        const int el = console::list_chooser({pierwszy, kLewa + 1, ostatni, kPrawa - 1}, linie, lo);
        if (el == 0 || klawisz == 0) break;
        start = el;
        const Promocja& p = lista[static_cast<std::size_t>(el - 1)];
        xbase::Table& u = tab("P_USTAW");
        if (klawisz == key::F5) {
            const int n = static_cast<int>(lista.size());
            // The new name's field goes on the row after the last promotion, kept within the box:
            // two promotions give row 8, five give row 9.
            nowa_promocja(std::min(pierwszy + n, ostatni));
        } else if (klawisz == key::F8) {
            const std::string nazwa = WPISZ_PRZECENE(pierwszy + lo.window_row + (el - start), p.nazwa);
            // A cancelled or empty name keeps the old one; the new name is written only under the
            // record lock.
            if (!nazwa.empty()) {
                wybierz("P_USTAW");
                u.go(p.rekord);
                if (core::CHRON_REK(kCzekaj)) {
                    ustaw_pole(u, "NAZWA", nazwa);
                    core::ODBLOK("P_USTAW");
                }
            }
        } else if (klawisz == key::F7) {
            wybierz("P_USTAW");
            u.go(p.rekord);
            if (core::CHRON_REK(kCzekaj)) {
                // F7 toggles BLOKADA between "*" and a blank; since LADUJ_P_UST skips blocked
                // promotions, the promotion leaves the list.
                ustaw_pole(u, "BLOKADA", pole(u, "BLOKADA") == "*" ? " " : "*");
                core::ODBLOK("P_USTAW");
            }
        } else if (klawisz == key::F2) {
            if (!LIKWIDOWAC()) continue;
            wybierz("P_KODY");
            // Removal locks the whole P_KODY file before the promotion's record; if the record
            // lock fails, the file lock is released and nothing is changed.
            if (!core::CHRON_DBF(kCzekaj)) continue;
            wybierz("P_USTAW");
            u.go(p.rekord);
            if (!core::CHRON_REK(kCzekaj)) {
                core::ODBLOK("P_KODY");
                continue;
            }
            xbase::Table& k = tab("P_KODY");
            k.set_order("NUMER");
            // Every item with this number gets "*" in STER and the promotion is blocked; records
            // are marked, not deleted, and both locks are released after.
            for (k.seek(p.numer, false, true); !k.eof() && pole(k, "NUMER") == p.numer; k.skip())
                ustaw_pole(k, "STER", "*");
            ustaw_pole(u, "BLOKADA", "*");
            core::ODBLOK("P_KODY");
            core::ODBLOK("P_USTAW");
        } else if (klawisz == key::F6) {
            // Export and labels both take the promotion's items read at that moment.
            EKSPORT_PRZECENY(pozycje(p.numer));
        } else if (klawisz == key::F9) {
            CENOWKI_AUTO(pozycje(p.numer));
        } else if (klawisz == key::Enter) {
            TOWARY_PRZECENY(p.numer);
        }
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::catalogue

namespace torva::catalogue {

// Looks the trimmed barcode up in the run state's PROMOCJE and takes the first match; a missing or
// empty barcode returns "" and draws nothing. Otherwise a box is drawn on rows 18 to 21, on the
// left half or, with prawa, from column 34, and the area RAMKA saved under it is returned.
std::string TOWAR_W_PROMOCJI(std::string_view kod, bool prawa) {
    const std::string k = core::ALLTRIM(kod);
    if (k.empty()) return {};
    const auto& lista = core::rs().PROMOCJE;
    const auto it = std::find_if(lista.begin(), lista.end(), [&](const PozycjaPromocji& p) { return p.kod == k; });
    if (it == lista.end()) return {};
    // the price as the picture "99999 999.99": a blank after the fifth place
    const std::string c = it->cena.str(11, 2);
    // An 11-character "    1234.50" becomes "    1 234.50": the first five characters, a blank,
    // then the rest.
    const std::string cena = c.substr(0, 5) + " " + c.substr(5);
    const int lewa = prawa ? 34 : 0;
    core::RamkaOptions ro;
    ro.colour = "GR+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(18, lewa, 21, lewa + 31, ro);
    const auto a = console::parse_colour("GR+/R");
    ekran().put(19, lewa + 2, "TOWAR W PROMOCJI CENOWEJ !!!", a);
    ekran().put(20, lewa + 2, "CENA PROMOCYJNA:" + cena, a);
    console::console().refresh();
    return z;
}

}  // namespace torva::catalogue
