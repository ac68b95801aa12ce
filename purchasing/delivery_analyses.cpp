/*
 * Three chain-wide purchasing reports. KONTROLA_DOSTAW reads one day's documents of kind p or P in
 * every active shop, marks rows whose delivered quantity or stock would last more than 14 days of
 * sales, and lets the user drill from shops to documents to rows. WARTOSC_DOSTAW totals goods
 * purchase value per common supplier over a period, either for one supplier shop by shop or for
 * all suppliers with per-shop and per-month breakdowns. KAUCJE_W_SKLEPACH totals deposits and
 * packaging buy-back per shop, with quantities per packaging item. Each report switches shops with
 * core::ZMIENNE, opens tables through otworz under a ZamknijAliasy guard and shows results through
 * lista_w_ramce.
 */
#include "purchasing/delivery_analyses.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "purchasing/chain_screens.h"
#include "purchasing/rotation.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;
using catalogue::pole;
using catalogue::liczba;

namespace {

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// Opens a table in work area 0 under the given alias, using an index only when an order tag is
// given; false when the open fails or the order can't be set.
bool otworz(const std::string& plik, const char* alias, const char* porzadek) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = porzadek != nullptr;
    if (!core::OTWORZ_DBF(plik, true, 5, op)) return false;
    return !porzadek || o.table(alias)->set_order(porzadek);
}

// The aliases of one shop's run are closed however it ends.
struct ZamknijAliasy {
    // The guard is built before the opens, so an early return still closes whatever did open.
    std::vector<std::string> aliasy;
    // Aliases that can't be selected are skipped, so the list may name tables whose open failed or
    // never ran.
    ~ZamknijAliasy() {
        auto& o = core::obszary();
        for (const auto& a : aliasy)
            if (o.select(a)) o.close_logged(o.selected());
    }
};

std::string data_pokaz(std::string_view yyyymmdd) {
    // Anything STOD can't parse, such as an empty field, is shown unchanged.
    if (auto d = core::STOD(yyyymmdd)) return core::data_tekst(*d);
    return std::string(yyyymmdd);
}

// The supplier table that a shop's documents name their suppliers by: the
// shop's own for a computerised shop, else the common one.
std::string tabela_dostawcow(const core::SklepTab& s) { return s.skomputeryzowany ? s.katalog + "DOSTAWCA" : "DOSTAWCA"; }

}  // namespace

char znacznik_dostawy(Decimal ilosc, Decimal stan, Decimal dziennie) {
    const Decimal granica = Decimal::whole(14);
    const bool dostawa = Decimal::divide(ilosc, dziennie, 1) > granica;
    const bool zapas = Decimal::divide(stan, dziennie, 1) > granica;
    return dostawa && zapas ? '3' : dostawa ? '1' : zapas ? '2' : '0';
}

// ---- control of delivered quantities ---------------------------------------------

namespace {

struct PozycjaDostawy {
    std::string nazwa;
    Decimal ilosc, stan, dni_dostawy, dni_zapasu;
    // Any mark but '0' counts as a difference and makes the row red.
    char znak = '0';
};
struct Dostawa {
    std::string dostawca, numer;
    Decimal wartosc;
    std::vector<PozycjaDostawy> pozycje;
    // rozne counts the rows whose mark isn't '0'.
    std::size_t rozne = 0;
};
struct SklepDostaw {
    std::string nazwa;
    std::vector<Dostawa> dostawy;
    // sprawdzony is true only when the shop could be switched to and all four tables opened;
    // otherwise the shop is listed as NIE SPRAWDZONO.
    bool sprawdzony = false;
};

// The receipts of `data` in the current shop with their rows marked.
std::optional<std::vector<Dostawa>> dostawy_sklepu(const core::SklepTab& s, const std::string& data, int dni) {
    auto& r = core::rs();
    auto& o = core::obszary();
    ZamknijAliasy z{{"DOWODY", "OBROT", "DOST_K", r.KARTOTEKA}};
    // If any table fails to open, the shop gets nullopt (unchecked) rather than an empty delivery
    // list.
    if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_DATA") || !otworz(r.SCIEZKA + r.OBROT, "OBROT", r.SS.c_str()) ||
        !otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA.c_str(), r.KODY.c_str()) || !otworz(tabela_dostawcow(s), "DOST_K", "DOSTAWCA"))
        return std::nullopt;
    xbase::Table& dw = *o.table("DOWODY");
    xbase::Table& ob = *o.table("OBROT");
    xbase::Table& ma = *o.table(r.KARTOTEKA);
    xbase::Table& dk = *o.table("DOST_K");
    const sys::Date dzien = *sys::Date::parse(data);
    std::vector<Dostawa> out;
    // Under D_DATA a soft seek lands on the day's first document, and the scan stops at the first
    // row with another DATA.
    for (dw.seek(xbase::Value::of_text(data), true); !dw.eof() && pole(dw, "DATA") == data; dw.skip()) {
        const std::string ro = pole(dw, "RO");
        // Only documents of kind p or P are kept.
        if (ro != "p" && ro != "P") continue;
        Dostawa d;
        // Counterpart codes are padded to 5 to match both the supplier key and the row key below;
        // an unknown code is shown in place of the supplier's name.
        const std::string kontr = core::pad_right(pole(dw, "KONTRAHENT"), 5);
        d.dostawca = dk.seek(xbase::Value::of_text(kontr), false, true) ? pole(dk, "NAZWA") : kontr;
        d.numer = pole(dw, "NUMER");
        d.wartosc = liczba(dw, "TOWARY_Z") + liczba(dw, "OPAKOW_Z");
        // The document's rows by counterpart, date, kind and number.
        const std::string klucz = kontr + data + ro + core::pad_right(pole(dw, "DOWOD"), 3);
        // Record numbers are gathered under the SS order first, and only afterwards is OBROT
        // switched to r.OBROT and handed to sprzedaz_w_oknie, so the key scan never interleaves
        // with the sales lookups on the same table.
        std::vector<std::uint32_t> wiersze;
        ob.set_order(r.SS);
        for (ob.seek(xbase::Value::of_text(klucz), true); !ob.eof(); ob.skip()) {
            // The scan stops at the first row whose composed key differs, which also covers a seek
            // that landed past a document with no rows.
            if (pole(ob, "TRESC") + pole(ob, "DATA") + pole(ob, "RO") + pole(ob, "DOWOD") != klucz) break;
            wiersze.push_back(ob.recno());
        }
        ob.set_order(r.OBROT);
        for (std::uint32_t rek : wiersze) {
            ob.go(rek);
            PozycjaDostawy p;
            const std::string kod = pole(ob, "KOD");
            p.ilosc = liczba(ob, "ILOSC");
            p.stan = liczba(ob, "STAN");
            p.nazwa = ma.seek(xbase::Value::of_text(core::klucz_numeru(kod)), false, true) ? pole(ma, "NAZWA") : kod;
            const SprzedazOkna w = sprzedaz_w_oknie(ob, kod, dzien, dni);
            // Daily sales are the window's sales over its days with stock, at 5 decimals; e.g. 45
            // sold over 30 such days gives 1.5, and a delivery of 30 then lasts 20.0 days.
            const Decimal dziennie = Decimal::divide(w.sprzedano, Decimal::whole(w.dni_ze_stanem), 5);
            p.dni_dostawy = Decimal::divide(p.ilosc, dziennie, 1);
            p.dni_zapasu = Decimal::divide(p.stan, dziennie, 1);
            p.znak = znacznik_dostawy(p.ilosc, p.stan, dziennie);
            if (p.znak != '0') ++d.rozne;
            d.pozycje.push_back(std::move(p));
        }
        out.push_back(std::move(d));
    }
    return out;
}

}  // namespace

// Asks for one day, reads each active shop's documents of that day into memory behind a progress
// box, then browses them as nested lists; every exit restores the whole screen.
void KONTROLA_DOSTAW() {
    auto& r = core::rs();
    PowrotDoSklepu zamknij{r.NRMAG};
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" KONTROLA ILOŚCI DOSTARCZONYCH TOWARÓW "_mz));
    sys::Date dzien{};
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea z = core::RAMKA(4, 27, 6, 52, ro);
        ekran().put(4, 28, T(" WPISZ DATĘ DOSTAW "_mz), kol("W+/B"));
        core::SavedArea pod = core::PODPO(T("Wpisz datę, F10 - Powrót do MENU"_mz), true, true);
        std::vector<console::Field> f{console::Field::day(5, 35, dzien)};
        const bool ok = console::read_form(f).saved;
        core::REST_EK(pod);
        core::REST_EK(z);
        // Esc, F10 or an empty date leave before any shop is touched.
        if (!ok || dzien.empty()) {
            core::REST_EK(calosc);
            return;
        }
    }
    const std::string data = dzien.text();
    // The length of the sales window comes from ZAMOW_QL's dni.
    const int dni = ZAMOW_QL().dni;
    std::vector<SklepDostaw> sklepy;
    const std::vector<core::SklepTab> lista_sklepow = r.CZYNNE_ZIREZU;
    {
        // The progress box area is saved once for the whole run and restored after the last shop.
        core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
        for (std::size_t i = 0; i < lista_sklepow.size(); ++i) {
            const auto& s = lista_sklepow[i];
            postep_sklepow(i, lista_sklepow.size(), s.nazwa);
            SklepDostaw sk{s.nazwa, {}, false};
            // A shop that can't be switched to, or whose tables fail to open, is kept with no
            // deliveries and shown as NIE SPRAWDZONO.
            if (core::ZMIENNE(s.numer)) {
                if (auto d = dostawy_sklepu(s, data, dni)) {
                    sk.dostawy = std::move(*d);
                    sk.sprawdzony = true;
                }
            }
            sklepy.push_back(std::move(sk));
        }
        core::REST_EK(pudlo);
    }
    std::vector<std::string> wiersze;
    for (const auto& s : sklepy) {
        // dow counts the documents with at least one marked row; tow counts the marked rows over
        // all documents.
        std::size_t dow = 0, tow = 0;
        for (const auto& d : s.dostawy) {
            if (d.rozne) ++dow;
            tow += d.rozne;
        }
        wiersze.push_back(" " + core::pad_right(s.nazwa, 20) + kKreska +
                          (s.sprawdzony ? core::pad_left(std::to_string(s.dostawy.size()), 10) + " " + kKreska +
                                              core::pad_left(std::to_string(dow), 9) + " " + kKreska +
                                              core::pad_left(std::to_string(tow), 11) + " "
                                        : core::pad_right(" NIE SPRAWDZONO", 35)));
    }
    // The list is empty only when the active shop list is.
    if (wiersze.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(calosc);
        return;
    }
    // start and st keep the cursor on the row last opened whenever a list is shown again.
    int start = 1;
    for (;;) {
        const int w = lista_w_ramce(3, 8, 20, 71, T(" PLACÓWKA            │ ILE DOSTAW │ DOW.RÓŻN. │ TOW.RÓŻNICE"_mz), wiersze,
                            T("ENTER:Dowody dostaw tego sklepu :F10:Koniec i powrót do MENU"_mz), start);
        if (w == 0) break;
        start = w;
        const SklepDostaw& s = sklepy[static_cast<std::size_t>(w - 1)];
        // Enter on a shop without deliveries, including an unchecked one, just shows the shop list
        // again.
        if (s.dostawy.empty()) continue;
        std::vector<std::string> dowody;
        for (const auto& d : s.dostawy)
            dowody.push_back(" " + core::pad_right(d.dostawca, 20) + kKreska + core::pad_right(d.numer, 10) + kKreska +
                             d.wartosc.str(10, 2) + kKreska + core::pad_left(std::to_string(d.pozycje.size()), 5) + kKreska +
                             core::pad_left(std::to_string(d.rozne), 5));
        int st = 1;
        for (;;) {
            const int v = lista_w_ramce(3, 5, 20, 74, T(" DOSTAWCA            │  DOWÓD   │ WARTOŚĆ  │ POZ.│ RÓŻN."_mz), dowody,
                                T("ENTER:Na tebelę pozycji tego dowodu dostawy :F10:Powrót do poprzedniej tabeli"_mz), st);
            if (v == 0) break;
            st = v;
            const Dostawa& d = s.dostawy[static_cast<std::size_t>(v - 1)];
            std::vector<std::string> pozycje;
            std::vector<bool> czerwone;
            for (const auto& p : d.pozycje) {
                pozycje.push_back(" " + core::pad_right(p.nazwa, 30) + kKreska + p.ilosc.str(9, 3) + kKreska +
                                  p.dni_dostawy.str(7, 1) + kKreska + p.stan.str(9, 3) + kKreska + p.dni_zapasu.str(7, 1));
                // Red rows follow the same marks that were counted in rozne.
                czerwone.push_back(p.znak != '0');
            }
            // A document without rows shows the document list again.
            if (pozycje.empty()) continue;
            lista_w_ramce(3, 2, 20, 77, T(" NAZWA                         │  ILOŚĆ  │  DNI  │  STAN   │  DNI"_mz), pozycje,
                  T("F10 - Powrót na tabelę dowodów"_mz), 1, {}, nullptr, czerwone);
        }
    }
    core::REST_EK(calosc);
}

// ---- value of deliveries ------------------------------------------------------------

namespace {

struct DostawcaWspolny {
    std::string nazwa, skrot, skrot_2;
};

struct Zliczenie {
    std::size_t ile = 0;
    Decimal wartosc;
};

// The documents of the shop's supplier `kontr` in the period with a goods
// purchase value; `kazdy` is told each one.
Zliczenie dostawy_dostawcy(xbase::Table& dw, const std::string& kontr, const std::string& od, const std::string& do_,
                           const std::function<void(const xbase::Table&)>& kazdy = {}) {
    Zliczenie z;
    // Under D_KONTRA a soft seek on code plus start date lands on the counterpart's first document
    // in the period; the scan ends at another counterpart or at a date past do_.
    for (dw.seek(xbase::Value::of_text(kontr + od), true); !dw.eof(); dw.skip()) {
        if (core::pad_right(pole(dw, "KONTRAHENT"), 5) != kontr || pole(dw, "DATA") > do_) break;
        const Decimal w = liczba(dw, "TOWARY_Z");
        // Documents with zero TOWARY_Z are neither counted nor passed to kazdy.
        if (w.is_zero()) continue;
        ++z.ile;
        z.wartosc += w;
        if (kazdy) kazdy(dw);
    }
    return z;
}

// The shop's code of a common supplier (through the shop's own supplier
// table for a computerised shop); nothing when that table lacks it.
std::optional<std::string> kod_w_sklepie(const core::SklepTab& s, const DostawcaWspolny& d) {
    // A non-computerised shop uses the common table's SKROT directly; a computerised one maps
    // SKROT_2 through its own supplier table to its own SKROT.
    if (!s.skomputeryzowany) return core::pad_right(d.skrot, 5);
    // DOST_S is closed on return, before the caller opens DOWODY in the same shop.
    ZamknijAliasy z{{"DOST_S"}};
    if (!otworz(s.katalog + "DOSTAWCA", "DOST_S", "SKROT_2")) return std::nullopt;
    xbase::Table& t = *core::obszary().table("DOST_S");
    if (!t.seek(xbase::Value::of_text(core::pad_right(d.skrot_2, 5)), false, true)) return std::nullopt;
    return core::pad_right(pole(t, "SKROT"), 5);
}

}  // namespace

// Asks for a period that may not start after today, lists the common suppliers that have a
// SKROT_2, and on Enter or F5 scans DOWODY in every shop for their documents.
void WARTOSC_DOSTAW() {
    auto& r = core::rs();
    auto& o = core::obszary();
    PowrotDoSklepu zamknij{r.NRMAG};
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" WARTOŚĆ DOSTAW TOWARÓW "_mz));
    std::string od, do_;
    if (!okres(3, od, do_, true)) {
        core::REST_EK(calosc);
        return;
    }
    // The months of the period.
    std::vector<std::string> miesiace;
    // yyyymm strings have a fixed width and so compare in date order, which lets the loop step
    // month by month up to the end's month; month 12 rolls over to 01 of the next year.
    for (std::string m = od.substr(0, 6); m <= do_.substr(0, 6);) {
        miesiace.push_back(m);
        int rok = std::stoi(m.substr(0, 4)), mies = std::stoi(m.substr(4, 2)) + 1;
        if (mies > 12) {
            mies = 1;
            ++rok;
        }
        m = std::to_string(rok) + (mies < 10 ? "0" : "") + std::to_string(mies);
    }
    std::string opis = T(" MIESIĄCE:"_mz);
    // The month list only labels row 2; the per-month totals below come from the documents' own
    // dates.
    for (const auto& m : miesiace) opis += " " + m.substr(0, 4) + "." + m.substr(4, 2);
    ekran().put(2, 0, core::pad_right(T(opis), 80), kol("GR+/N"));
    // The common supplier table is read in name order and closed before any shop is visited.
    if (!otworz("DOSTAWCA", "DOSTAWCA", "NAZWADOS")) {
        core::REST_EK(calosc);
        return;
    }
    std::vector<DostawcaWspolny> dostawcy;
    {
        xbase::Table& d = *o.table("DOSTAWCA");
        // Suppliers without SKROT_2 are left out, since kod_w_sklepie finds a supplier in a
        // computerised shop by that code.
        for (d.go_top(); !d.eof(); d.skip())
            if (!core::ALLTRIM(pole(d, "SKROT_2")).empty())
                dostawcy.push_back({pole(d, "NAZWA"), pole(d, "SKROT"), pole(d, "SKROT_2")});
        o.select("DOSTAWCA");
        o.close();
    }
    if (dostawcy.empty()) {
        core::KOMUNIK({"Brak danych o dostawcach"});
        core::REST_EK(calosc);
        return;
    }
    core::TYT(1, " DOSTAWY " + data_pokaz(od) + " - " + data_pokaz(do_) + " ");
    std::vector<std::string> nazwy;
    for (const auto& d : dostawcy) nazwy.push_back(" " + core::pad_right(d.nazwa, 20) + " ");
    const std::vector<core::SklepTab> sklepy = r.TAB_S;
    int start = 1;
    for (;;) {
        int klawisz = 0;
        const int w = lista_w_ramce(3, 27, 21, 52, " DOSTAWCA", nazwy,
                            T("ENTER:Dostawy tego dostawcy :F5:Od wszystkich dostawców :F10:Rezygnacja i powrót"_mz), start,
                            {key::F5}, &klawisz);
        if (w == 0) break;
        start = w;
        // lista_w_ramce reports Enter as key::Enter; the only other selecting key here is F5.
        if (klawisz == key::Enter) {
            // One supplier: its documents in every shop that knows it.
            const DostawcaWspolny& d = dostawcy[static_cast<std::size_t>(w - 1)];
            std::vector<std::string> wiersze;
            core::SavedArea z = core::SAVE_EK(4, 50, 20, 79);
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            core::RAMKA(4, 50, 20, 79, ro);
            ekran().put(5, 51, T("   DATA   │DOWÓD │ WARTOŚĆ"_mz), kol("GR+/B"));
            // linia counts the documents shown, and linia % 14 wraps them over rows 6..19 of the
            // side box, overwriting the oldest.
            int linia = 0;
            for (const auto& s : sklepy) {
                if (!core::ZMIENNE(s.numer)) continue;
                // Shops that can't be switched to or don't know the supplier are skipped; shops
                // that know it but had no documents still get a row with 0.
                const auto kod = kod_w_sklepie(s, d);
                if (!kod) continue;
                ZamknijAliasy zz{{"DOWODY"}};
                if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_KONTRA")) continue;
                const Zliczenie zl = dostawy_dostawcy(*o.table("DOWODY"), *kod, od, do_, [&](const xbase::Table& dw) {
                    ekran().put(6 + linia % 14, 51,
                                core::pad_right(data_pokaz(pole(dw, "DATA")) + kKreska + core::pad_right(pole(dw, "DOWOD"), 6) +
                                                    kKreska + liczba(dw, "TOWARY_Z").str(10, 2),
                                                28),
                                kol("W+/B"));
                    ++linia;
                    console::console().refresh();
                });
                wiersze.push_back(" " + core::pad_right(s.skrot, 5) + " " + kKreska + core::pad_left(std::to_string(zl.ile), 6) + " " +
                                  kKreska + zl.wartosc.str(13, 2) + " ");
            }
            core::REST_EK(z);
            if (wiersze.empty()) {
                core::KOMUNIK({"Brak danych"});
                continue;
            }
            lista_w_ramce(4, 18, 20, 61, T(" VEDUV │ DOSTAW │  WARTOŚĆ ZAK. "_mz), wiersze, T("F10 - Koniec i powrót"_mz));
            continue;
        }
        // F5: every supplier, with the shops and the months of each.
        struct Wynik {
            std::string nazwa;
            Zliczenie razem;
            std::vector<std::pair<std::string, Zliczenie>> sklepy;
            // Month keys are yyyymm strings, so the map lists them in time order.
            std::map<std::string, Decimal> miesiace;
        };
        std::vector<Wynik> wyniki;
        {
            core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
            for (std::size_t i = 0; i < dostawcy.size(); ++i) {
                const auto& d = dostawcy[i];
                postep_sklepow(i, dostawcy.size(), d.nazwa);
                Wynik wy{d.nazwa, {}, {}, {}};
                for (const auto& s : sklepy) {
                    if (!core::ZMIENNE(s.numer)) continue;
                    const auto kod = kod_w_sklepie(s, d);
                    if (!kod) continue;
                    ZamknijAliasy zz{{"DOWODY"}};
                    if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_KONTRA")) continue;
                    const Zliczenie zl = dostawy_dostawcy(*o.table("DOWODY"), *kod, od, do_, [&](const xbase::Table& dw) {
                        wy.miesiace[pole(dw, "DATA").substr(0, 6)] += liczba(dw, "TOWARY_Z");
                    });
                    if (zl.ile == 0) continue;
                    wy.razem.ile += zl.ile;
                    wy.razem.wartosc += zl.wartosc;
                    wy.sklepy.emplace_back(s.skrot, zl);
                }
                if (wy.razem.ile) wyniki.push_back(std::move(wy));
            }
            core::REST_EK(pudlo);
        }
        if (wyniki.empty()) {
            core::KOMUNIK({"Brak danych"});
            continue;
        }
        int kolumna = 0, st = 1;
        for (;;) {
            // Re-sorted on each pass: column 0 by name ascending, 1 by document count descending,
            // 2 by value descending; stable_sort keeps ties in their previous order.
            std::stable_sort(wyniki.begin(), wyniki.end(), [kolumna](const Wynik& a, const Wynik& b) {
                if (kolumna == 1) return a.razem.ile > b.razem.ile;
                if (kolumna == 2) return a.razem.wartosc > b.razem.wartosc;
                return a.nazwa < b.nazwa;
            });
            std::vector<std::string> wiersze;
            Zliczenie suma;
            for (const auto& wy : wyniki) {
                wiersze.push_back(" " + core::pad_right(wy.nazwa, 20) + kKreska + core::pad_left(std::to_string(wy.razem.ile), 6) +
                                  kKreska + wy.razem.wartosc.str(13, 2));
                suma.ile += wy.razem.ile;
                suma.wartosc += wy.razem.wartosc;
            }
            // The total row on row 22 is redrawn on every pass and cleared when the sorted list is
            // left.
            ekran().put(22, 5,
                        core::pad_right(" RAZEM               " + kKreska + core::pad_left(std::to_string(suma.ile), 6) + kKreska +
                                            suma.wartosc.str(13, 2),
                                        50),
                        kol("GR+/N"));
            int k = 0;
            const int v = lista_w_ramce(3, 4, 21, 50, T(" DOSTAWCA            │ ILE D│    WARTOŚĆ"_mz), wiersze,
                                T("ENTER:Tabela sklepów :"_mz) + core::XCHR(27) + core::XCHR(26) +
                                    T(":Zmiana kolumny :F5:Dostawy m-cami :F10:Koniec i powrót"_mz),
                                st, {key::F5, key::Left, key::Right}, &k);
            if (v == 0) break;
            st = v;
            const Wynik& wy = wyniki[static_cast<std::size_t>(v - 1)];
            if (k == key::Left || k == key::Right) {
                // Right steps 0, 1, 2 and back to 0; Left adds 2, stepping 2, 1, 0 and back to 2;
                // the cursor returns to the top after a re-sort.
                kolumna = (kolumna + (k == key::Right ? 1 : 2)) % 3;
                st = 1;
            } else if (k == key::F5) {
                std::vector<std::string> m;
                for (const auto& [mies, wart] : wy.miesiace)
                    m.push_back(" " + mies.substr(0, 4) + "." + mies.substr(4, 2) + " " + kKreska + wart.str(13, 2));
                lista_w_ramce(5, 52, 20, 77, T(" MIESIĄC │    WARTOŚĆ"_mz), m, T("F10 - Koniec i powrót"_mz));
            } else {
                std::vector<std::string> s;
                for (const auto& [skrot, zl] : wy.sklepy)
                    s.push_back(" " + core::pad_right(skrot, 5) + " " + kKreska + core::pad_left(std::to_string(zl.ile), 6) + kKreska +
                                zl.wartosc.str(13, 2));
                lista_w_ramce(5, 50, 20, 79, T(" VEDUV │ ILE D│    WARTOŚĆ"_mz), s, T("F10 - Koniec i powrót"_mz));
            }
        }
        ekran().put(22, 0, std::string(80, ' '), kol("W/N"));
    }
    core::REST_EK(calosc);
}

// ---- deposits and buy-back in every shop -----------------------------------------------

void KAUCJE_W_SKLEPACH() {
    auto& r = core::rs();
    auto& o = core::obszary();
    PowrotDoSklepu zamknij{r.NRMAG};
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" KAUCJE I SKUP OPAKOWAŃ "_mz));
    std::string od, do_;
    // The period uses the default rules, so unlike WARTOSC_DOSTAW it may start after today.
    if (!okres(3, od, do_)) {
        core::REST_EK(calosc);
        return;
    }
    struct Sklep {
        core::SklepTab sklep;
        Decimal kaucje, skup;
        // kolejnosc keeps the shop's index in TAB_S, the order that column 0 restores.
        std::size_t kolejnosc = 0;
    };
    std::vector<Sklep> wiersze_sklepow;
    const std::vector<core::SklepTab> sklepy = r.TAB_S;
    {
        core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
        for (std::size_t i = 0; i < sklepy.size(); ++i) {
            const auto& s = sklepy[i];
            postep_sklepow(i, sklepy.size(), s.nazwa);
            if (!core::ZMIENNE(s.numer)) continue;
            ZamknijAliasy zz{{"DOWODY"}};
            if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_KONTRA")) continue;
            xbase::Table& dw = *o.table("DOWODY");
            Sklep sk{s, {}, {}, i};
            // Sums OPAKOW_D over one counterpart's documents in the period, by the same soft-seek
            // scan as dostawy_dostawcy but without skipping any document.
            auto suma = [&](const std::string& kontr) {
                Decimal w;
                for (dw.seek(xbase::Value::of_text(kontr + od), true); !dw.eof(); dw.skip()) {
                    if (core::pad_right(pole(dw, "KONTRAHENT"), 5) != kontr || pole(dw, "DATA") > do_) break;
                    w += liczba(dw, "OPAKOW_D");
                }
                return w;
            };
            // Deposit sums are negated for display: a sum of -120.00 shows as 120.00, and
            // SKUP-KAUCJE then subtracts that figure from buy-back.
            sk.kaucje = -suma("KAUCJ");
            sk.skup = suma("SKUP ");
            // Shops with both totals zero are left out of the list and so also out of the F2
            // quantities.
            if (!sk.kaucje.is_zero() || !sk.skup.is_zero()) wiersze_sklepow.push_back(sk);
        }
        core::REST_EK(pudlo);
    }
    if (wiersze_sklepow.empty()) {
        core::KOMUNIK({"Brak danych"});
        core::REST_EK(calosc);
        return;
    }
    int kolumna = 0, st = 1;
    for (;;) {
        // Column 0 restores TAB_S order; columns 1, 2 and 3 sort descending by deposits, buy-back
        // and buy-back minus deposits.
        std::stable_sort(wiersze_sklepow.begin(), wiersze_sklepow.end(), [kolumna](const Sklep& a, const Sklep& b) {
            if (kolumna == 1) return a.kaucje > b.kaucje;
            if (kolumna == 2) return a.skup > b.skup;
            if (kolumna == 3) return a.skup - a.kaucje > b.skup - b.kaucje;
            return a.kolejnosc < b.kolejnosc;
        });
        std::vector<std::string> wiersze;
        Decimal kaucje, skup;
        for (const auto& s : wiersze_sklepow) {
            kaucje += s.kaucje;
            skup += s.skup;
            wiersze.push_back(" " + core::pad_right(s.sklep.nazwa, 20) + kKreska + s.kaucje.str(12, 2) + kKreska + s.skup.str(12, 2) +
                              kKreska + (s.skup - s.kaucje).str(12, 2));
        }
        ekran().put(22, 5,
                    core::pad_right(" RAZEM               " + kKreska + kaucje.str(12, 2) + kKreska + skup.str(12, 2) + kKreska +
                                        (skup - kaucje).str(12, 2),
                                    62),
                    kol("GR+/N"));
        int k = 0;
        const int v = lista_w_ramce(3, 4, 21, 66, T(" PLACÓWKA            │    KAUCJE  │      SKUP  │ SKUP-KAUCJE"_mz), wiersze,
                            core::XCHR(26) + T(":Przesuń w prawo :"_mz) + core::XCHR(27) +
                                T(":Przesuń w lewo :F2:Szczegóły ilościowe :F10:Koniec i powrót"_mz),
                            st, {key::F2, key::Left, key::Right}, &k);
        if (v == 0) break;
        st = v;
        if (k == key::Left || k == key::Right) {
            // Right steps 0, 1, 2, 3 and back to 0; Left steps 3, 2, 1, 0, and from 0 the value 4
            // % 5 % 4 keeps it at 0.
            kolumna = (kolumna + (k == key::Right ? 1 : 4)) % 5 % 4;
            st = 1;
            continue;
        }
        if (k != key::F2) continue;
        // F2: the quantities per packaging item over every listed shop.
        struct Ilosci {
            std::string nazwa;
            Decimal kaucje, skup;
        };
        // Quantities are keyed by trimmed goods code and summed over every listed shop; the name
        // is looked up only in the first shop where the code appears, falling back to the code.
        std::map<std::string, Ilosci> opakowania;
        for (const auto& s : wiersze_sklepow) {
            // Each listed shop is switched to again because F2 reads that shop's OBROT and goods
            // tables.
            if (!core::ZMIENNE(s.sklep.numer)) continue;
            ZamknijAliasy zz{{"OBROT", r.KARTOTEKA}};
            if (!otworz(r.SCIEZKA + r.OBROT, "OBROT", r.SS.c_str()) ||
                !otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA.c_str(), r.KODY.c_str()))
                continue;
            xbase::Table& ob = *o.table("OBROT");
            xbase::Table& ma = *o.table(r.KARTOTEKA);
            for (const std::string& kontr : {std::string("KAUCJ"), std::string("SKUP ")})
                for (ob.seek(xbase::Value::of_text(kontr + od), true); !ob.eof(); ob.skip()) {
                    if (pole(ob, "TRESC") != kontr || pole(ob, "DATA") > do_) break;
                    const std::string kod = core::ALLTRIM(pole(ob, "KOD"));
                    Ilosci& il = opakowania[kod];
                    if (il.nazwa.empty())
                        il.nazwa = ma.seek(xbase::Value::of_text(core::klucz_numeru(kod)), false, true) ? pole(ma, "NAZWA") : kod;
                    (kontr == "KAUCJ" ? il.kaucje : il.skup) += liczba(ob, "ILOSC");
                }
        }
        std::vector<std::string> linie;
        for (const auto& [kod, il] : opakowania)
            linie.push_back(" " + core::pad_right(il.nazwa, 30) + kKreska + il.kaucje.str(11, 3) + kKreska + il.skup.str(11, 3));
        if (linie.empty()) {
            core::KOMUNIK({T("Brak danych szczegółowych"_mz)});
            continue;
        }
        lista_w_ramce(3, 8, 21, 71, T(" OPAKOWANIE                    │ KAUCJE IL.│  SKUP IL."_mz), linie, T("F10 - Koniec i powrót"_mz));
    }
    core::REST_EK(calosc);
}

}  // namespace torva::purchasing
