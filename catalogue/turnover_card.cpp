/*
 * Builds the turnover card of the current KARTOTEKA card and shows it. wiersze_obrotow reads the
 * card's OBROT rows of one settlement period into a running stock and may add a row of today's
 * sales summed from HISTORIA. OBROTOWKA opens HISTORIA and DOSTAWCA when they are missing and lets
 * the operator pick the period. When the stored stock ILOSCK2 disagrees and wolno_naprawiac_stan
 * allows it, OBROTOWKA rewrites that stock. It then lists the rows, with keys for the counterpart,
 * the printout, the retail prices, the deliveries and the sales by day. Each key view works only
 * on the KartaObrotow already built.
 */
#include "catalogue/turnover_card.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cctype>
#include <map>
#include <optional>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

// S and P in either case are the incoming kinds: wiersze_obrotow adds them to the stock and the
// screen shows them in the incoming columns; spis picks S alone.
bool przychodowy(char ro) { return ro == 'S' || ro == 's' || ro == 'P' || ro == 'p'; }
bool spis(char ro) { return ro == 'S' || ro == 's'; }

// An 8-character text is split 4, 2, 2 with dots between. Any other length, empty included, is
// padded to 10 unchanged so the column keeps its width.
std::string data_tekst(const std::string& d) {
    if (d.size() != 8) return core::pad_right(d, 10);
    return d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2);
}

// The document number as the card shows it: a sheet number holding "\" as
// "STR." with its characters 2 to 4 and its last 3, a stocktaking page as
// "STRONA " with the number.
std::string numer_dowodu(const std::string& dowod, char ro) {
    const std::string d = core::ALLTRIM(dowod);
    if (d.find('\\') != std::string::npos) {
        const std::string srodek = d.size() > 1 ? d.substr(1, 3) : "";
        // Example: "A123\45678" gives middle "123" and tail "678", so "STR.123678". A text of 3
        // characters or fewer is appended whole as the tail.
        return "STR." + srodek + (d.size() > 3 ? d.substr(d.size() - 3) : d);
    }
    // Cut to 10 characters, the width of the document column.
    if (spis(ro)) return ("STRONA " + d).substr(0, 10);
    return d;
}

std::string dzis() { return sys::today().text(); }

// The supplier's name of a short code (area DOSTAWCA), or the code.
std::string nazwa_dostawcy(const std::string& skrot) {
    // Uses the DOSTAWCA area only if it is already open; without it the code itself is shown. The
    // key is padded to 5, and the seek moves that area's order and record.
    xbase::Table* d = core::obszary().table("DOSTAWCA");
    if (!d) return skrot;
    d->set_order("DOSTAWCA");
    if (d->seek(core::pad_right(skrot, 5), false, true)) return core::ALLTRIM(pole(*d, "NAZWA"));
    return skrot;
}

// True only when this call opened the table, so the caller knows it must close it. An alias
// already open or a missing .DBF gives false. The index is opened only when the .CDX exists.
bool otworz_jesli_brak(const std::string& plik, const std::string& alias) {
    auto& o = core::obszary();
    if (o.table(alias)) return false;
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return false;
    o.select(0);
    core::OpcjeOtwarcia op = core::otwarcie_w_tle();
    op.alias = alias;
    op.indeks = sys::file_exists(sys::resolve_path(plik + ".CDX"));
    return core::OTWORZ_DBF(plik, true, 5, op);
}

// A list in a framed window; Esc and F10 leave. `klawisz` gets the other keys.
int lista(int gora, int lewa, int dol, int prawa, const std::string& tytul, const std::string& naglowek,
          const std::vector<std::string>& linie, const std::function<int(int k, int el)>& klawisz = {},
          int start = 1) {
    // The saved region reaches one row below and two columns right of the frame to cover its
    // shadow, and it is restored before returning.
    core::SavedArea z = core::SAVE_EK(gora, lewa, dol + 1, prawa + 2);
    core::RamkaOptions ro;
    ro.colour = "W+/BG";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(gora, lewa, dol, prawa, ro);
    if (!tytul.empty()) ekran().put(gora, lewa + 2, tytul, console::parse_colour("GR+/BG"));
    ekran().put(gora + 1, lewa + 1, naglowek, console::parse_colour("W+/BG"));
    console::ListChooserOptions lo;
    lo.colours = "W+/BG,N/W";
    // For an empty list start becomes 1; the handler then leaves on NoItem.
    lo.start = std::max(1, std::min(start, static_cast<int>(linie.size())));
    int wynik = 0;
    lo.handler_fn = [&](int tryb, int el, int) {
        if (tryb == console::chooser::NoItem) return static_cast<int>(console::chooser::Leave);
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        // The callback returns the value lista is to give back, or a negative number to stay in
        // the list. A return of 0 is indistinguishable from Esc, so callers return nonzero key
        // codes.
        if (klawisz) {
            const int w = klawisz(k, el);
            if (w >= 0) {
                wynik = w;
                return static_cast<int>(console::chooser::Leave);
            }
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({gora + 3, lewa + 1, dol - 1, prawa - 1}, linie, lo);
    core::REST_EK(z);
    // 0 when left by Esc, F10 or NoItem; otherwise the callback's value.
    return wynik;
}

// F5: the deliveries of the card.
void dostawy(const KartaObrotow& k) {
    std::vector<std::string> linie;
    // Only 'p'/'P' rows are listed, and their tresc is taken as the supplier's short code. The
    // list opens on its last line.
    for (const auto& w : k.wiersze)
        if (w.ro == 'p' || w.ro == 'P')
            linie.push_back(data_tekst(w.data) + kreska() + core::pad_right(w.dowod, 10) + kreska() + w.ilosc.str(9, 3) +
                            kreska() + w.cena.str(9, 2) + kreska() + core::pad_right(nazwa_dostawcy(w.tresc), 20));
    if (linie.empty()) {
        core::KOMUNIK({T("Brak przychodów"_mz)});
        return;
    }
    lista(5, 3, 20, 70, "", T("   DATA   │   F-RA   │  ILOŚĆ  │C.ZAKUPU │     DOSTAWCA"_mz), linie, {},
          static_cast<int>(linie.size()));
}

// F4: the retail prices of the sales rows where they changed.
void ceny_detaliczne(const KartaObrotow& k) {
    std::vector<std::string> linie;
    std::optional<Decimal> poprzednia;
    for (const auto& w : k.wiersze) {
        if (w.ro != 'r' && w.ro != 'R') continue;
        // Only a sales row whose price differs from the previous sales row is listed, so prices 5,
        // 5, 6, 5 give three lines: 5, 6, 5.
        if (poprzednia && *poprzednia == w.cena) continue;
        poprzednia = w.cena;
        linie.push_back(data_tekst(w.data) + kreska() + w.cena.str(9, 2));
    }
    if (linie.empty()) {
        core::KOMUNIK({T("Brak rozchodów"_mz)});
        return;
    }
    lista(5, 25, 20, 50, "", T("   DATA   │ CENA D."_mz), linie, {}, static_cast<int>(linie.size()));
}

// F7: sales by day, marked days summed and printed.
void sprzedaz_dniami(const KartaObrotow& k, const std::string& nazwa) {
    struct Dzien {
        std::string data;
        Decimal ilosc, wartosc;
        bool zaznaczony = false;
    };
    std::vector<Dzien> dni;
    for (const auto& w : k.wiersze) {
        // A sales row is either today's summed row or a stored 'r'/'R' row with tresc VEDUV.
        // Today's row has no stored date, so it is filed under today's date.
        const bool sprzedaz = w.dzis || (core::ALLTRIM(w.tresc) == "VEDUV" && (w.ro == 'r' || w.ro == 'R'));
        if (!sprzedaz) continue;
        const std::string d = w.dzis ? dzis() : w.data;
        // Consecutive rows of one date merge into one day. The same date appearing again after
        // another date starts a new line.
        if (dni.empty() || dni.back().data != d) dni.push_back({d, {}, {}});
        dni.back().ilosc += w.ilosc;
        // Each row adds its quantity times its price, rounded to 2 places, plus its ROZNICA: 3 ×
        // 1.99 = 5.97, plus 0.02, gives 5.99.
        dni.back().wartosc += (w.ilosc * w.cena).rounded(2) + w.roznica;
    }
    if (dni.empty()) {
        core::KOMUNIK({T("Brak danych o sprzedaży"_mz)});
        return;
    }
    const auto tygodnia = core::DNI_T();
    // The lines are rebuilt on each pass so the mark column follows the latest toggles.
    auto linie = [&] {
        std::vector<std::string> l;
        for (const auto& d : dni) {
            const auto data = sys::Date::parse(d.data);
            l.push_back(std::string(d.zaznaczony ? "*" : " ") + kreska() + data_tekst(d.data) + kreska() +
                        (data ? core::pad_right(tygodnia[static_cast<std::size_t>(data->weekday())], 3) : "   ") +
                        kreska() + d.ilosc.str(10, 3) + kreska() + d.wartosc.str(11, 2));
        }
        return l;
    };
    // The list opens first on the last day, then on the line last acted on.
    int start = static_cast<int>(dni.size());
    for (;;) {
        // Only marked days are summed, and the sums are recomputed each pass, so the RAZEM line
        // and the printout totals always match the marks.
        Decimal il, wa;
        for (const auto& d : dni)
            if (d.zaznaczony) {
                il += d.ilosc;
                wa += d.wartosc;
            }
        ekran().put(22, 20, "RAZEM: " + il.str(10, 3) + " " + wa.str(11, 2), console::parse_colour("GR+/B"));
        core::SavedArea pod = core::PODPO(
            T("ENTER:Zaznacz dzień :F2:Wydruk :F7:Zaznacz wszystkie :F8:Odznacz wszystkie :F10:Koniec"_mz), true, true);
        int el_k = 0;
        const int k = lista(4, 20, 20, 60, "", T(" │   DATA   │D.T│  ILOŚĆ   │  WARTOŚĆ"_mz), linie(),
                            [&](int kk, int el) {
                                el_k = el;
                                // These four keys end the list and come back as the result; all
                                // are nonzero, so they are told apart from leaving. el_k keeps the
                                // line they were pressed on.
                                if (kk == key::Enter || kk == key::F2 || kk == key::F7 || kk == key::F8) return kk;
                                return -1;
                            },
                            start);
        core::REST_EK(pod);
        // 0 means Esc or F10.
        if (k == 0) break;
        start = el_k;
        if (k == key::Enter) {
            dni[static_cast<std::size_t>(el_k - 1)].zaznaczony = !dni[static_cast<std::size_t>(el_k - 1)].zaznaczony;
        } else if (k == key::F7 || k == key::F8) {
            for (auto& d : dni) d.zaznaczony = k == key::F7;
        } else if (k == key::F2) {
            core::TabelaDoDruku t;
            t.tytul = nazwa;
            t.tytuly_kolumn = {{"DATA SPRZ."}, {T("ILOŚĆ"_mz)}, {T("WARTOŚĆ"_mz)}};
            for (const auto& d : dni)
                if (d.zaznaczony) t.wiersze.push_back(data_tekst(d.data) + "  " + d.ilosc.str(12, 3) + "  " + d.wartosc.str(12, 2));
            // With nothing marked, a message is shown and the list returns without printing.
            if (t.wiersze.empty()) {
                core::KOMUNIK({"Klawiszem \"ENTER\" zaznacz", "pozycje do wydruku"});
                continue;
            }
            t.sumy = {{"RAZEM", il.str(12, 3), wa.str(12, 2)}};
            t.wierszy_na_stronie = 60;
            core::DRUKUJ_TAB(t);
        }
    }
}

// F2: the card's printout.
void wydruk_karty(const KartaObrotow& k) {
    auto& r = core::rs();
    // The KARTOTEKA area is dereferenced without a check; OBROTOWKA returns before its keys are
    // handled when that area is missing.
    const xbase::Table& ma = *core::obszary().table(r.KARTOTEKA);
    core::TabelaDoDruku t;
    t.tytul = core::ALLTRIM(pole(ma, "KOD")) + " " + core::ALLTRIM(pole(ma, "NAZWA")) + " " + core::ALLTRIM(pole(ma, "KOD_KASA"));
    t.naglowek = {{"F"}, {"Aktualna cena detaliczna " + liczba(ma, "CENA_D").str(9, 2)}};
    t.tytuly_kolumn = {{"Data"}, {"Nr"}, {"Dostawca"}, {T("Przychód"_mz)}, {"Cena zak."}, {T("Rozchód"_mz)}, {"Cena det."}, {"Stan"}};
    Decimal poczatek, przychody, sprzedaz;
    for (const auto& w : k.wiersze) {
        // Today's summed row counts as outgoing. Stocktaking rows go to the opening stock, and
        // every other row goes to the incoming total.
        const bool rozchod = w.ro == 'r' || w.ro == 'R' || w.dzis;
        if (spis(w.ro)) poczatek += w.ilosc;
        else if (rozchod) sprzedaz += w.ilosc;
        else przychody += w.ilosc;
        const std::string pusty9(9, ' ');
        t.wiersze.push_back(data_tekst(w.data) + " " + core::pad_right(w.dowod, 10) + " " +
                            core::pad_right(w.dzis ? "VEDUV" : core::ALLTRIM(w.tresc), 5) + " " +
                            (rozchod ? pusty9 : w.ilosc.str(9, 3)) + " " + (rozchod ? pusty9 : w.cena.str(9, 2)) + " " +
                            (rozchod ? w.ilosc.str(9, 3) : pusty9) + " " + (rozchod ? w.cena.str(9, 2) : pusty9) + " " +
                            w.stan.str(10, 3));
    }
    t.sumy = {{T("Stan początkowy"_mz), poczatek.str(10, 3)}, {"Przychody", przychody.str(10, 3)},
              {T("Sprzedaż"_mz), sprzedaz.str(10, 3)}};
    // Lines per page are the first entry of I_WIERSZY less two, never fewer than 10.
    t.wierszy_na_stronie = std::max(10, r.I_WIERSZY[0] - 2);
    core::DRUKUJ_TAB(t);
}

}  // namespace

// Reads the OBROT rows of the current KARTOTEKA card in the order of the OBROT tag and keeps a
// running stock in k.stan. Rows of kind C and rows with zero quantity are skipped. When MAGA's
// DATAR is set it splits the two periods: biezacy takes rows dated after it, the other choice
// takes the rest.
KartaObrotow wiersze_obrotow(bool biezacy) {
    auto& r = core::rs();
    auto& o = core::obszary();
    KartaObrotow k;
    xbase::Table& ma = *o.table(r.KARTOTEKA);
    xbase::Table& ob = *o.table(r.OBROT);
    const xbase::Table* xx = o.table(r.MAGA);
    const std::string datar = xx ? core::ALLTRIM(pole(*xx, "DATAR")) : "";
    const std::string kod = pole(ma, "KOD");
    const std::string d60 = sys::today().plus_days(-60).text(), dz = dzis();
    const int f_kod = ob.field_or_throw("KOD"), f_data = ob.field_or_throw("DATA"), f_ro = ob.field_or_throw("RO"),
              f_il = ob.field_or_throw("ILOSC"), f_cz = ob.field_or_throw("CENA_Z"), f_cd = ob.field_or_throw("CENA_D"),
              f_tr = ob.field_or_throw("TRESC"), f_dw = ob.field_or_throw("DOWOD");
    // ROZNICA is optional; without it each row's roznica stays zero.
    const int f_roz = ob.field_index("ROZNICA");
    ob.set_order(r.OBROT);
    bool sprzedaz_dzis = false;
    // The loop stops at the first row whose raw KOD differs from the card's, so only this card's
    // rows are read.
    for (ob.seek(kod, true); !ob.eof() && ob.raw(f_kod) == kod; ob.skip()) {
        const std::string ro_t = ob.text(f_ro);
        const char ro = ro_t.empty() ? ' ' : ro_t[0];
        if (ro == 'C' || ro == 'c') continue;
        const std::string data = ob.text(f_data);
        if (!datar.empty()) {
            // A stocktaking row dated exactly DATAR opens the current period; any other row on
            // that date belongs to the previous one. Dates compare as text.
            const bool w_biezacym = data > datar || (data == datar && spis(ro));
            if (w_biezacym != biezacy) continue;
        }
        const Decimal ilosc = Decimal::from_field(ob, f_il);
        if (ilosc.is_zero()) continue;
        WierszObrotu w;
        w.data = data;
        w.ro = ro;
        w.tresc = ob.text(f_tr);
        w.ilosc = ilosc;
        w.przychod = przychodowy(ro);
        if (w.przychod) {
            k.stan += ilosc;
            // With UKRYJ_ZAKUP set the purchase price is kept as zero, so the screen and printout
            // show no purchase price.
            w.cena = r.UKRYJ_ZAKUP ? Decimal() : Decimal::from_field(ob, f_cz);
            w.dowod = numer_dowodu(ob.text(f_dw), ro);
        } else {
            // 'u' rows are listed as outgoing but change neither the stock nor the 60-day sales.
            if (ro != 'u') {
                k.stan -= ilosc;
                // Only the current period feeds sprzedaz_60, the divisor of the days-of-supply
                // figure.
                if (biezacy && data >= d60) k.sprzedaz_60 += ilosc;
            }
            w.cena = Decimal::from_field(ob, f_cd);
            const std::string tr = core::ALLTRIM(w.tresc);
            w.dowod = tr == "VEDUV" ? T("Sprzedaż  "_mz) : tr == "ZWROT" ? "Zwrot/rekl" : core::ALLTRIM(ob.text(f_dw));
            if (tr == "VEDUV" && data == dz) sprzedaz_dzis = true;
            if (f_roz >= 0) w.roznica = Decimal::from_field(ob, f_roz);
        }
        // Each row keeps the stock after it, so the last stored row's stan equals k.stan.
        w.stan = k.stan;
        k.wiersze.push_back(std::move(w));
    }
    // k.stan stays the sum of stored rows and is compared with ILOSCK2. stan_koncowy also
    // subtracts today's HISTORIA sales.
    k.stan_koncowy = k.stan;
    xbase::Table* h = o.table("HISTORIA");
    const std::string kk = core::ALLTRIM(pole(ma, "KOD_KASA"));
    // Today's HISTORIA sales are added only in the current period, only when no VEDUV row dated
    // today is stored, and only for a card with a KOD_KASA.
    if (biezacy && !sprzedaz_dzis && h && !kk.empty()) {
        h->set_order("H_10");
        // The H_10 key is today's date followed by KOD_KASA padded to 13. Rows are summed while
        // DATA followed by KOD equals it.
        const std::string klucz = dz + core::pad_right(kk, 13);
        Decimal il, wa;
        const int fd = h->field_or_throw("DATA"), fk = h->field_or_throw("KOD"), fi = h->field_or_throw("ILOSC"),
                  fw = h->field_or_throw("WARTOSC");
        for (h->seek(klucz, true); !h->eof() && h->text(fd) + h->text(fk) == klucz; h->skip()) {
            il += Decimal::from_field(*h, fi);
            wa += Decimal::from_field(*h, fw);
        }
        if (!il.is_zero()) {
            WierszObrotu w;
            w.dzis = true;
            w.ro = 'r';
            w.tresc = "VEDUV";
            w.dowod = T("Sprzedaż  "_mz);
            w.ilosc = il;
            // The price shown is the mean: a value of 10.00 over 4 units gives 2.50.
            w.cena = Decimal::divide(wa, il, 2);
            k.stan_koncowy -= il;
            w.stan = k.stan_koncowy;
            k.wiersze.push_back(std::move(w));
        }
    }
    return k;
}

// Allows the stock to be rewritten only when HISTORIA, if it exists, can be locked as a whole, and
// that lock is released at once. OBROTY_A, if it exists, must have no undeleted line with GOTOWE
// blank. Any failure to open or lock answers false.
bool wolno_naprawiac_stan() {
    auto& r = core::rs();
    auto& o = core::obszary();
    // The import holds the shop's HISTORIA as a whole for its whole run.
    if (xbase::Table* h = o.table("HISTORIA")) {
        if (h->lock_file() != xbase::LockStatus::Ok) return false;
        h->unlock_all();
    } else if (sys::file_exists(sys::resolve_path(r.SCIEZKA + "HISTORIA.DBF"))) {
        xbase::TableOptions op;
        op.open_index = false;
        op.read_only = true;
        auto t = xbase::Table::open(sys::resolve_path(r.SCIEZKA + "HISTORIA.DBF"), op);
        if (t.status != sys::OpenStatus::Ok || !t.table) return false;
        if (t.table->lock_file() != xbase::LockStatus::Ok) return false;
        t.table->unlock_all();
    }
    // KORVEL holds its staging table exclusively while it runs and leaves
    // the lines it could not apply for its next run.
    const auto a = sys::resolve_path(r.SCIEZKA + "OBROTY_A.DBF");
    if (!sys::file_exists(a)) return true;
    xbase::TableOptions op;
    op.open_index = false;
    op.read_only = true;
    auto t = xbase::Table::open(a, op);
    if (t.status != sys::OpenStatus::Ok || !t.table) return false;
    const int f = t.table->field_index("GOTOWE");
    for (t.table->go_top(); !t.table->eof(); t.table->skip())
        if (!t.table->deleted() && (f < 0 || core::ALLTRIM(t.table->raw(f)).empty())) return false;
    return true;
}

void OBROTOWKA() {
    auto& r = core::rs();
    auto& o = core::obszary();
    xbase::Table* ma = o.table(r.KARTOTEKA);
    const xbase::Table* xx = o.table(r.MAGA);
    // Without KARTOTEKA, OBROT and MAGA open, the function returns with no message.
    if (!ma || !o.table(r.OBROT) || !xx) return;
    const int obszar = o.selected();
    // Only tables this call opened are closed at the end. DOSTAWCA is tried first in the shop's
    // directory and then in the root's.
    const bool moja_historia = otworz_jesli_brak(r.SCIEZKA + "HISTORIA", "HISTORIA");
    const bool moj_dostawca = otworz_jesli_brak(r.SCIEZKA + "DOSTAWCA", "DOSTAWCA") ||
                              otworz_jesli_brak("DOSTAWCA", "DOSTAWCA");
    // The destructor runs on every return below. It closes the areas opened here and reselects the
    // area that was current on entry.
    struct Sprzatanie {
        bool h, d;
        int obszar;
        ~Sprzatanie() {
            auto& o = core::obszary();
            if (h)
                if (const int n = o.area_of("HISTORIA")) o.close_logged(n);
            if (d)
                if (const int n = o.area_of("DOSTAWCA")) o.close_logged(n);
            o.select(obszar);
        }
    } sprzatanie{moja_historia, moj_dostawca, obszar};

    bool biezacy = true;
    // The period is asked for only when DATAR is set. Otherwise the current period is used, and
    // wiersze_obrotow then takes every row.
    if (!core::ALLTRIM(pole(*xx, "DATAR")).empty()) {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea z = core::RAMKA(9, 24, 13, 55, ro);
        ekran().put(9, 26, T(" Okres obrotów kartotekowych"_mz), console::parse_colour("GR+/B"));
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        const int w = console::list_chooser({11, 25, 12, 54},
                                            {T(" Bieżący okres rozliczeniowy "_mz), " Poprzedni okres rozlicz.    "}, lo);
        core::REST_EK(z);
        if (w == 0) return;
        biezacy = w == 1;
    }
    KartaObrotow k = wiersze_obrotow(biezacy);
    if (k.wiersze.empty()) {
        core::KOMUNIK({T("Brak obrotów"_mz)});
        return;
    }
    const int f_il = ma->field_or_throw("ILOSCK2");
    // The stock is compared at 3 places. A repair is tried only for the current period and only
    // when wolno_naprawiac_stan allows it.
    if (biezacy && Decimal::from_field(*ma, f_il).rounded(3) != k.stan.rounded(3) && wolno_naprawiac_stan()) {
        o.select(o.area_of(r.KARTOTEKA));
        // When the record cannot be locked nothing is written, and the card shows the rows already
        // read.
        if (core::CHRON_REK(5, true)) {
            // Compared again under the card's lock: the rows may have moved on.
            k = wiersze_obrotow(true);
            const bool inny = Decimal::from_field(*ma, f_il).rounded(3) != k.stan.rounded(3);
            // ILOSCK2 is overwritten with the stock summed from the stored rows, not with
            // stan_koncowy.
            if (inny) k.stan.to_field(*ma, f_il);
            core::ODBLOK(r.KARTOTEKA);
            if (inny)
                core::KOMUNIK({T("Stwierdzono brak spójności"_mz), T("w bazach danych."_mz), "Wskazane wykonanie \"KONTROLI",
                               T("STANÓW KARTOTEKOWYCH\""_mz)});
        }
    }

    const std::string nazwa = core::ALLTRIM(pole(*ma, "NAZWA"));
    // The whole screen is saved here and restored at the end, after PODPO's hint row.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::CZYSC_EKRAN(0, 0, 23, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = false;
    // The card's figures take rows 0 to 2 (row 0 up to column 71, the clock
    // stands right of it); the box's titles and rule follow, then the rows.
    ro.header_rule = 2;
    core::RAMKA(3, 1, 21, 76, ro);
    const auto kol = console::parse_colour("W+/B");
    const auto zolty = console::parse_colour("GR+/B");
    ekran().put(0, 2, core::pad_right(core::ALLTRIM(pole(*ma, "KOD")) + " " + nazwa, 50), zolty);
    if (biezacy) {
        const Decimal cena = liczba(*ma, "CENA_D");
        const std::string oper = core::ALLTRIM(pole(*ma, "OST_OPER"));
        // Days of supply are the stock × 60 ÷ the 60-day sales, to one place: a stock of 30 with
        // 45 sold gives 40.0.
        const Decimal zapas = Decimal::divide(k.stan * Decimal::whole(60), k.sprzedaz_60, 1);
        ekran().put(1, 2, T("Cena detalicz. "_mz) + cena.str(9, 2), kol);
        ekran().put(2, 2, "Ostatnia oper. " + data_tekst(oper), kol);
        ekran().put(1, 40, T("Sprzedaż (60 dni)      "_mz) + k.sprzedaz_60.str(9, 3), kol);
        ekran().put(2, 40, T("Zapas na dni sprzedaży "_mz) + zapas.str(9, 1), kol);
    }
    ekran().put(4, 2, T("   DATA   │NR DOWODU │PRZYCHÓD │  CENA   │ ROZCHÓD │  CENA   │   STAN"_mz), kol);
    ekran().put(21, 3, T("Stan aktualny "_mz) + k.stan_koncowy.str(11, 3), zolty);
    std::vector<std::string> linie;
    for (const auto& w : k.wiersze) {
        const std::string pusty(9, ' ');
        // Incoming rows fill the first quantity and price pair and other rows fill the second.
        // Today's summed row shows a label instead of a date.
        linie.push_back((w.dzis ? T("Dziś sprz."_mz) : data_tekst(w.data)) + kreska() + core::pad_right(w.dowod, 10) +
                        kreska() + (w.przychod ? w.ilosc.str(9, 3) : pusty) + kreska() +
                        (w.przychod ? w.cena.str(9, 2) : pusty) + kreska() + (w.przychod ? pusty : w.ilosc.str(9, 3)) +
                        kreska() + (w.przychod ? pusty : w.cena.str(9, 2)) + kreska() + w.stan.str(11, 3));
    }
    core::SavedArea pod = core::PODPO(
        T(" ENTER:Kontrahent :F2:Wydruk  :F4:C. detal.:F5:Hist.dostaw :F7:Sprzedaż :F10:Koniec"_mz), true, true);
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // The list opens on the last row.
    lo.start = static_cast<int>(linie.size());
    lo.handler_fn = [&](int tryb, int el, int) {
        // While idle, the position "row/total" is written on the box's bottom line.
        if (tryb == console::chooser::Idle) {
            ekran().put(21, 60, core::pad_left(std::to_string(el) + "/" + std::to_string(linie.size()), 12), zolty);
            return static_cast<int>(console::chooser::GoOn);
        }
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int kl = console::console().last_key();
        if (kl == key::Esc || kl == key::F10) return static_cast<int>(console::chooser::Leave);
        if (kl == key::Enter) {
            // POKAZ_DOSTAWCE: the counterpart of the row in a pop-up for 5 s.
            const WierszObrotu& w = k.wiersze[static_cast<std::size_t>(el - 1)];
            const std::string tr = core::ALLTRIM(w.tresc);
            // In every other case tresc is taken as a supplier's short code.
            const std::string t = w.dzis         ? T("Sprzedaż bieżąca"_mz)
                                  : tr == "PRZEC" ? T("Częściowa przecena"_mz)
                                  : spis(w.ro)   ? "Pozycja spisu z natury"
                                                 : nazwa_dostawcy(tr);
            core::RamkaOptions po;
            po.colour = "W+/R";
            po.shadow = true;
            core::SavedArea z = core::RAMKA(10, 20, 12, 59, po);
            ekran().put(11, 22, core::pad_right(t, 36), console::parse_colour("W+/R"));
            console::console().refresh();
            core::INKEY_TRAP(5);
            core::REST_EK(z);
        } else if (kl == key::F2) {
            // The key views work on k as built, including a stock that was just repaired; the list
            // stays open after each view.
            wydruk_karty(k);
        } else if (kl == key::F4) {
            ceny_detaliczne(k);
        } else if (kl == key::F5) {
            dostawy(k);
        } else if (kl == key::F7) {
            sprzedaz_dniami(k, nazwa);
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({6, 2, 20, 75}, linie, lo);
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::catalogue
