/*
 * Weighs a period's price changes of one kind (reductions, price changes or automatic reductions)
 * against each shop's margin and sales, over the shops of the communication list. DOWODY_PRZECEN
 * asks for the period and visits every shop. For each one it sums the kind's documents from
 * DOWODY, and the day sales and margin (sales less purchase and VAT) from GODZINY. It then browses
 * one row per shop. From a row, Enter goes to the shop's documents and then to a document's
 * positions, while F4 and F5 go to rozbicie, which spreads the change over statistical groups or
 * suppliers and opens the goods of a row. Each step makes the shop current with ZMIENNE, puts back
 * the previous shop when there was one, and closes its tables with CLOSE_DATA before the next
 * screen.
 */
#include "statistics/price_change_effects.h"

#include "statistics/accent_list.h"
#include "statistics/period.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"
#include "statistics/shop_records.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/decimal.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "sales/goods_lookup.h"
#include "stock/analysis_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// One entry of kRodzaje per report kind, indexed by rodzaj - 1: the screen title, the KONTRAHENT
// value its documents carry in DOWODY, the shop table's column title, the document list's header
// and the heading word before the period.
struct Rodzaj {
    const char* tytul;
    const char* kontrahent;
    const char* kolumna;
    const char* dowody;
    const char* naglowek;  // the word before the period
};
// UTF-8 on purpose: converted by utf8_to_mazovia where they are shown.
const Rodzaj kRodzaje[] = {
    {" EFEKTY PRZECEN TOWARÓW ", "PRZEC", "PRZECENY", "   DATA        NR       PRZECENA", " PRZECENY "},
    {" EFEKTY ZMIAN CEN ", "ZM_CE", "ZMIANY CEN", "   DATA        NR      ZMIANA CEN", " ZMIANY CEN "},
    {" EFEKTY PRZECEN AUTOMATYCZNYCH ", "PAUTO", "PRZEC.AUTO.", "   DATA        NR      PRZEC.AUTO.", " PRZECENY AUTOM. "},
};
// Converts one of the UTF-8 texts of kRodzaje into the Mazovia encoding that the screen and
// printer text use.
std::string U(const char* t) { return text::utf8_to_mazovia(t); }

// Name shown for a code that no longer finds a card, both in a document's positions and in the
// goods of a breakdown row.
const std::string kBrakKarty = S("Kart. zlikwidowana / połączona"_mz);

Decimal liczba(const xbase::Table& t, int f) { return Decimal::from_field(t, f); }

// Opens a shared table only when its .DBF exists under the resolved path, so a shop without
// GODZINY or DOWODY keeps zero sums for that part.
bool otworz_jesli_jest(const std::string& plik, const std::string& alias) {
    return sys::file_exists(sys::resolve_path(plik + ".DBF")) && otworz_wspolnie(plik, alias);
}

// A document of the kind in one shop: date and number for the list, plus KONTRAHENT, RO and DOWOD
// to find its rows again, and its TOWARY_D value.
struct Dokument {
    std::string data, numer, kontrahent, ro, dowod;
    Decimal wartosc{0, 2};
};

// One shop row: zmiana sums its documents' values, marza and sprzedaz sum its GODZINY days, and
// dokumenty is sorted by date once filled.
struct SklepPrzecen {
    std::string nazwa, numer;
    Decimal zmiana{0, 2}, marza{0, 2}, sprzedaz{0, 2};
    std::vector<Dokument> dokumenty;
};

// a as a percentage of b to two places, e.g. a change of -150.00 against a margin of 3000.00 gives
// -15000 / 3000 = -5.00.
std::string procent(const Decimal& a, const Decimal& b) { return obraz_z(Decimal::divide(a * kSto, b, 2), "999.99"); }

// The five figures of a shop row: change, margin, sales, then the change as a percentage of the
// margin and of the sales.
std::string komorki(const Decimal& z, const Decimal& m, const Decimal& s) {
    return obraz_z(z, "999999999.99") + kK + obraz_z(m, "999999999.99") + kK + obraz_z(s, "999999999.99") + kK +
           procent(z, m) + kK + procent(z, s);
}

// The shop name is cut or padded to exactly 18 characters, so the figures line up under the
// header.
std::string wiersz_sklepu(const SklepPrzecen& s) {
    return " " + core::pad_right(s.nazwa, 18).substr(0, 18) + kK + komorki(s.zmiana, s.marza, s.sprzedaz);
}

// The name of a goods item from the current shop's cards (open).
std::string nazwa_towaru(std::string_view kod) {
    // The name is then read from the card table's current record, so WG_PLU has to leave that
    // table on the found card, and the table must already be open.
    if (!sales::WG_PLU(kod)) return kBrakKarty;
    const xbase::Table* ma = core::obszary().table(core::rs().KARTOTEKA);
    return core::ALLTRIM(ma->text(ma->field_or_throw("NAZWA")));
}

// ---- positions of a document ---------------------------------------------------

void pozycje_dokumentu(const Dokument& d) {
    // Reads the positions of one document, choosing the source by its KONTRAHENT: PRZECENY for
    // price changes, the turnover rows of that exact document for automatic reductions, or P_CZESC
    // for reductions. It then lists name, quantity, old and new price and difference, with a
    // total.
    const auto& r = core::rs();
    struct Pozycja {
        std::string nazwa;
        Decimal ilosc{0, 3}, stara{0, 2}, nowa{0, 2}, roznica{0, 2};
    };
    std::vector<Pozycja> p;
    // The guard's destructor closes every table this function opened on each return, including the
    // early ones after a failed open.
    struct Zamknij {
        ~Zamknij() { core::CLOSE_DATA(); }
    } zamknij;
    if (!otworz_wspolnie(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA)) return;
    // KONTRAHENT comes padded from the table, so it is trimmed before the comparison; any value
    // other than ZM_CE and PAUTO is read as a reduction.
    const std::string k = core::ALLTRIM(d.kontrahent);
    if (k == "ZM_CE") {
        if (!otworz_wspolnie(r.SCIEZKA + "PRZECENY", "PC_PRZECENY")) return;
        xbase::Table& t = *core::obszary().table("PC_PRZECENY");
        const int f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC_N"), f_s = t.field_or_throw("CENA_S"),
                  f_n = t.field_or_throw("CENA_N");
        // Rows are picked by the document's date alone, as the range d.data to d.data.
        przeceny_dni(t, d.data, d.data, [&](const xbase::Table& x) {
            const Decimal il = liczba(x, f_il);
            // Rows with zero quantity add nothing and are left out of the list.
            if (il.is_zero()) return;
            const Decimal s = liczba(x, f_s), n = liczba(x, f_n);
            // Difference is quantity × (new - old), e.g. 4 at 2.50 now 2.00 gives 4 × -0.50 =
            // -2.00.
            p.push_back({nazwa_towaru(x.raw(f_kod)), il, s, n, (il * (n - s)).rounded(2)});
        });
    } else if (k == "PAUTO") {
        if (!otworz_wspolnie(r.SCIEZKA + r.OBROT, "PC_OBROT")) return;
        xbase::Table& t = *core::obszary().table("PC_OBROT");
        const int f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC"), f_z = t.field_or_throw("CENA_Z"),
                  f_c = t.field_or_throw("CENA_D");
        // The document's turnover key: date, RO and DOWOD joined, used as both ends of the range
        // so only this document's rows are read; the untrimmed KONTRAHENT is the TRESC.
        const std::string dokument = d.data + d.ro + d.dowod;
        obrot_tresci(t, d.kontrahent, dokument, dokument, [&](const xbase::Table& x) {
            const Decimal il = liczba(x, f_il);
            if (il.is_zero()) return;
            const Decimal z = liczba(x, f_z), c = liczba(x, f_c);
            // For automatic reductions the old price is CENA_Z and the new one CENA_D.
            p.push_back({nazwa_towaru(x.raw(f_kod)), il, z, c, (il * (c - z)).rounded(2)});
        });
    } else {
        if (!otworz_wspolnie(r.SCIEZKA + "P_CZESC", "PC_CZESC")) return;
        xbase::Table& t = *core::obszary().table("PC_CZESC");
        const int f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC"), f_c = t.field_or_throw("CENA_D"),
                  f_n = t.field_or_throw("NOWA_CD");
        czesciowe_przeceny_dni(t, d.data, d.data, [&](const xbase::Table& x) {
            const Decimal il = liczba(x, f_il);
            if (il.is_zero()) return;
            const Decimal c = liczba(x, f_c), n = liczba(x, f_n);
            // Each side is rounded before subtracting, e.g. 3 at 1.99 reduced to 1.49 gives 4.47 -
            // 5.97 = -1.50.
            p.push_back({nazwa_towaru(x.raw(f_kod)), il, c, n, (il * n).rounded(2) - (il * c).rounded(2)});
        });
    }
    // Tables are closed before the list is shown, so the browsing holds no table open.
    core::CLOSE_DATA();
    if (p.empty()) {
        core::KOMUNIK({S("Brak szczegółów"_mz)});
        return;
    }
    std::vector<std::string> w;
    Decimal suma{0, 2};
    for (const auto& x : p) {
        suma += x.roznica;
        w.push_back(core::pad_right(x.nazwa, 30).substr(0, 30) + kK + x.ilosc.str(9, 3) + kK + x.stara.str(8, 2) + kK +
                    x.nowa.str(8, 2) + kK + x.roznica.str(9, 2));
    }
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    // The total row is drawn below the frame first; lista_w_ramce then browses the lines until
    // F10.
    console::console().screen().put(22, 6, core::pad_right("RAZEM", 58) + kK + suma.str(9, 2),
                                    console::parse_colour("GR+/BG"));
    purchasing::lista_w_ramce(3, 5, 21, 75,
                              core::pad_right("NAZWA", 30) + kK + S("    ILOŚĆ"_mz) + kK + "  CENA_S" + kK + "  CENA_N" + kK +
                                  S("  RÓŻNICA"_mz),
                              w, S(":F10:Powrót"_mz));
    core::REST_EK(pod);
}

// Lists a shop's documents by date and opens the positions of the chosen one, coming back to the
// same row each time until F10.
void dokumenty_sklepu(const SklepPrzecen& s, const Rodzaj& rd) {
    std::vector<std::string> w;
    for (const auto& d : s.dokumenty)
        w.push_back(" " + stock::data_pokaz(d.data) + kK + core::pad_right(core::ALLTRIM(d.numer), 10) + kK +
                    obraz_z(d.wartosc, "9 999 999.99"));
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    for (;;) {
        const int n = purchasing::lista_w_ramce(4, 20, 20, 59, U(rd.dowody), w, S("ENTER:Pozycje dowodu   :F10:Powrót"_mz), start);
        // lista_w_ramce returns the chosen 1-based row, or 0 on leaving; start keeps the cursor on
        // that row next time.
        if (n == 0) break;
        start = n;
        // Positions are read in the document's shop, so that shop is made current and, when one
        // was current before, that one is put back afterwards.
        const int byl = core::rs().NRMAG;
        core::ZMIENNE(s.numer);
        pozycje_dokumentu(s.dokumenty[static_cast<std::size_t>(n - 1)]);
        if (byl > 0) core::ZMIENNE(byl);
    }
    core::REST_EK(pod);
}

// ---- the breakdown -------------------------------------------------------------------

struct Towar {
    std::string kod, nazwa;
    Decimal ilosc{0, 3}, wartosc{0, 2};
};

// A breakdown row: klucz is the group number key or the trimmed supplier code ("" for goods
// without a card), and towary holds its goods summed by normalized code.
struct Grupa {
    std::string klucz, numer, nazwa;
    Decimal wartosc{0, 2};
    std::map<std::string, Towar> towary;  // by code
};

// The kind's items of the period in the current shop: {code, quantity, value}.
struct Pozycja {
    std::string kod;
    Decimal ilosc{0, 3}, wartosc{0, 2};
};

// Collects the kind's items of the period in the current shop. Price changes (2) come from
// PRZECENY, one row per item. Reductions (1) and automatic reductions (3) come from turnover rows
// with TRESC PRZEC or PAUTO whose RO is p/P or c/C. Returns false only when the source table will
// not open.
bool pozycje_okresu(int rodzaj, const std::string& od, const std::string& do_, std::vector<Pozycja>& out) {
    const auto& r = core::rs();
    if (rodzaj == 2) {
        if (!otworz_wspolnie(r.SCIEZKA + "PRZECENY", "PC_ZRODLO")) return false;
        xbase::Table& t = *core::obszary().table("PC_ZRODLO");
        const int f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC_S"), f_s = t.field_or_throw("CENA_S"),
                  f_n = t.field_or_throw("CENA_N");
        przeceny_dni(t, od, do_, [&](const xbase::Table& x) {
            const Decimal il = liczba(x, f_il);
            if (il.is_zero()) return;
            // Value is ILOSC_S × (CENA_N - CENA_S), rounded to cents.
            out.push_back({std::string(x.raw(f_kod)), il, (il * (liczba(x, f_n) - liczba(x, f_s))).rounded(2)});
        });
        return true;
    }
    if (!otworz_wspolnie(r.SCIEZKA + r.OBROT, "PC_ZRODLO")) return false;
    xbase::Table& t = *core::obszary().table("PC_ZRODLO");
    const std::string tresc = rodzaj == 1 ? "PRZEC" : "PAUTO", ro = rodzaj == 1 ? "p" : "c";
    const int f_d = t.field_or_throw("DATA"), f_ro = t.field_or_throw("RO"), f_dw = t.field_or_throw("DOWOD"),
              f_kod = t.field_or_throw("KOD"), f_il = t.field_or_throw("ILOSC"), f_z = t.field_or_throw("CENA_Z"),
              f_c = t.field_or_throw("CENA_D");
    // A reduction's two lines follow each other within its document.
    struct Linia {
        std::string dokument, kod;
        Decimal ilosc{0, 3}, cena{0, 2};
    };
    std::optional<Linia> pierwsza;
    obrot_tresci(t, tresc, od, do_, [&](const xbase::Table& x) {
        const std::string r_(x.raw(f_ro));
        // Only rows whose RO is the kind's letter, in lower or upper case, are taken.
        if (r_ != ro && r_ != (ro == "p" ? "P" : "C")) return;
        const Decimal il = liczba(x, f_il);
        if (rodzaj == 3) {
            if (il.is_zero()) return;
            // An automatic reduction row is a whole item worth quantity × (CENA_D - CENA_Z).
            out.push_back({std::string(x.raw(f_kod)), il, (il * (liczba(x, f_c) - liczba(x, f_z))).rounded(2)});
            return;
        }
        // A reduction line's document is DATA and DOWOD joined; the first line of a document is
        // held until its partner arrives.
        Linia l{std::string(x.raw(f_d)) + std::string(x.raw(f_dw)), std::string(x.raw(f_kod)), il, liczba(x, f_c)};
        // A line that starts a new document replaces a held line that found no partner, and that
        // held line then counts nothing.
        if (!pierwsza || pierwsza->dokument != l.dokument) {
            pierwsza = l;
            return;
        }
        // The pair makes one item with the first line's code, the second line's quantity and both
        // lines' values added, e.g. -5 × 4.00 and 5 × 3.20 give -20.00 + 16.00 = -4.00. A second
        // line with zero quantity drops the pair.
        if (!l.ilosc.is_zero())
            out.push_back({pierwsza->kod, l.ilosc, (pierwsza->ilosc * pierwsza->cena).rounded(2) + (l.ilosc * l.cena).rounded(2)});
        // Cleared after each pair, so a third line of the same document starts a new pair.
        pierwsza.reset();
    });
    return true;
}

// Whole quantities lose their ".000" to four blanks, e.g. 12.000 shows as 12 with the width kept.
std::string ilosc_t(const Decimal& v) {
    std::string s = obraz_z(v, "999999.999");
    if (s.ends_with(".000")) s.replace(s.size() - 4, 4, "    ");
    return s;
}

// Shows a breakdown row's goods sorted by name: code, name, quantity and value. The row's name and
// total go in the footer, and the arrows pick the sort column.
void towary_grupy(const Grupa& g) {
    std::vector<Towar> t;
    Decimal suma{0, 2};
    for (const auto& [k, x] : g.towary) {
        t.push_back(x);
        suma += x.wartosc;
    }
    // The map is ordered by code; the stable sort by name keeps that order among equal names.
    std::stable_sort(t.begin(), t.end(), [](const Towar& a, const Towar& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    for (const auto& x : t)
        w.push_back(core::pad_right(core::ALLTRIM(x.kod), 5).substr(0, 5) + kK + core::pad_right(x.nazwa, 30).substr(0, 30) +
                    kK + ilosc_t(x.ilosc) + kK + obraz_z(x.wartosc, "9999999.99"));
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(3, 6, 21, 73, ro);
    ekr.put(4, 7, S(" KOD │NAZWA                         │     ILOŚĆ│   WARTOŚĆ"_mz), console::parse_colour("GR+/B"));
    ekr.put(20, 7, core::pad_right(" " + g.nazwa, 47).substr(0, 47) + kK + obraz_z(suma, "9999999.99"),
            console::parse_colour("GR+/BG"));
    core::PODPO(S("←→:Inna kolumna   :F10:Powrót"_mz));
    UkladListy u;
    u.gora = 6;
    u.lewa = 7;
    u.wierszy = 13;
    u.szerokosc = 58;
    u.kolor = "W+/B";
    u.kolumny = {{0, 5, Porzadek::Rosnaco}, {6, 30}, {37, 10, Porzadek::Malejaco, true}, {48, 10, Porzadek::Rosnaco, true}};
    u.kolumna = 2;
    ListaAkcentowana lista(u, w);
    lista.przegladaj();
    core::REST_EK(pod);
}

// Spreads one shop's change over statistical groups or, with dostawcy, over suppliers, then
// browses them; Enter on a row shows its goods. The shop is current only while its tables are
// read, and the previous shop is put back before browsing.
void rozbicie(const SklepPrzecen& s, int rodzaj, bool dostawcy, const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    const int byl = r.NRMAG;
    core::ZMIENNE(s.numer);
    std::vector<Pozycja> poz;
    std::map<std::string, Grupa> grupy;
    bool ok = otworz_wspolnie(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    // The dictionary is the DOSTAWCA table under ROZNICE() or the GRUPY table under GR_ROZNICE();
    // ok stays false from the first failed open on.
    const std::string tabela = dostawcy ? core::ROZNICE() + "DOSTAWCA" : core::GR_ROZNICE() + "GRUPY";
    ok = ok && otworz_wspolnie(tabela, "PC_SLOWNIK") && pozycje_okresu(rodzaj, od, do_, poz);
    if (ok) {
        xbase::Table& ma = *core::obszary().table(r.KARTOTEKA);
        xbase::Table& sl = *core::obszary().table("PC_SLOWNIK");
        const int f_nazwa = ma.field_or_throw("NAZWA"), f_klucz = ma.field_or_throw(dostawcy ? "DOSTAWCA" : "NUMER");
        const int s_k = sl.field_or_throw(dostawcy ? "SKROT" : "NUMER"), s_n = sl.field_or_throw(dostawcy ? "NAZWA" : "PELNA_NAZ");
        // The dictionary by its key as the cards hold it.
        std::map<std::string, std::string> nazwy;
        sl.set_order(0);
        // Keys are the trimmed SKROT for suppliers and the three-place number key for groups, so
        // they match the keys built from the cards below; on a duplicate key the first undeleted
        // record wins.
        for (sl.go_top(); !sl.eof(); sl.skip())
            if (!sl.deleted())
                nazwy.emplace(dostawcy ? core::ALLTRIM(sl.raw(s_k)) : core::klucz_numeru(sl.raw(s_k), 3),
                              core::ALLTRIM(sl.text(s_n)));
        for (const auto& p : poz) {
            // WG_PLU places the card table on the item's card; without a card the item goes to the
            // "" row under the kBrakKarty name.
            const bool karta = sales::WG_PLU(p.kod);
            const std::string k = karta ? core::ALLTRIM(ma.raw(f_klucz)) : "";
            // Group numbers are normalized with klucz_numeru(k, 3) so that a card's number and the
            // dictionary's compare equal; an empty number stays "".
            const std::string klucz = dostawcy ? k : (k.empty() ? "" : core::klucz_numeru(k, 3));
            Grupa& g = grupy[klucz];
            g.klucz = klucz;
            g.numer = klucz;
            g.wartosc += p.wartosc;
            // Items of the same card are merged by normalized code, adding their quantities and
            // values.
            Towar& t = g.towary[core::klucz_numeru(p.kod)];
            t.kod = p.kod;
            t.nazwa = karta ? core::ALLTRIM(ma.text(f_nazwa)) : kBrakKarty;
            t.ilosc += p.ilosc;
            t.wartosc += p.wartosc;
        }
        for (auto& [k, g] : grupy) {
            auto it = nazwy.find(k);
            g.nazwa = it != nazwy.end() ? it->second : "";
        }
    }
    // Tables are closed and the shop put back before any screen, also when an open failed.
    core::CLOSE_DATA();
    if (byl > 0) core::ZMIENNE(byl);
    if (!ok) return;
    std::vector<Grupa> lista;
    for (auto& [k, g] : grupy) {
        // Rows with no dictionary name, the "" row included, are dropped when their value is zero;
        // otherwise they show under a no-supplier or no-group label.
        if (g.nazwa.empty()) {
            if (g.wartosc.is_zero()) continue;
            g.nazwa = dostawcy ? "BRAK OZNACZENIA DOSTAWCY" : "BRAK NR GRUPY           ";
        }
        lista.push_back(g);
    }
    // Suppliers are ordered by name, while groups keep the map's key order.
    if (dostawcy)
        std::stable_sort(lista.begin(), lista.end(), [](const Grupa& a, const Grupa& b) { return a.nazwa < b.nazwa; });
    Decimal suma{0, 2};
    for (const auto& g : lista) suma += g.wartosc;
    // Builds the rows in the given order, or in list order for nullptr. For suppliers the number
    // column is the row's position in that order, so Lp counts down the screen.
    auto wiersze = [&](const std::vector<std::size_t>* kolejnosc) {
        std::vector<std::string> w;
        for (std::size_t i = 0; i < lista.size(); ++i) {
            const std::size_t n = kolejnosc ? (*kolejnosc)[i] : i;
            const Grupa& g = lista[n];
            const std::string nr = dostawcy ? std::to_string(i + 1) : core::ALLTRIM(g.numer);
            w.push_back(core::pad_left(nr, 3).substr(0, 3) + kK + core::pad_right(g.nazwa, 24).substr(0, 24) + kK +
                        g.wartosc.str(10, 2));
        }
        return w;
    };
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(3, 18, 21, 59, ro);
    ekr.put(4, 19, dostawcy ? S(" Lp         DOSTAWCA          WARTOŚĆ"_mz) : S(" NR      GRUPA TOWARÓW        WARTOŚĆ"_mz),
            console::parse_colour("GR+/B"));
    ekr.put(20, 19, std::string(3, ' ') + kK + core::pad_right("RAZEM", 24) + kK + suma.str(10, 2),
            console::parse_colour("GR+/BG"));
    core::PODPO(S("ENTER:Towary   :←→:Inna kolumna   :F10:Powrót"_mz));
    // The columns: number (not in the supplier breakdown), name, value.
    const KolumnaListy kolumny[] = {{0, 3, Porzadek::Rosnaco, true}, {4, 24, Porzadek::Rosnaco}, {29, 10, Porzadek::Rosnaco, true}};
    // Columns are 1-based; the supplier breakdown starts at the name column, since its Lp is only
    // a position.
    const int pierwsza = dostawcy ? 2 : 1;
    int kolumna = pierwsza;
    std::size_t na = 0;
    for (;;) {
        const std::vector<std::string> w0 = wiersze(nullptr);
        // Rows are sorted by the chosen column and rebuilt in that order; kolejnosc maps a screen
        // row back to its entry in lista.
        std::vector<std::size_t> kolejnosc = sortuj_wiersze(w0, kolumny[kolumna - 1]);
        const std::vector<std::string> w = wiersze(&kolejnosc);
        UkladListy u;
        u.gora = 6;
        u.lewa = 19;
        u.wierszy = 13;
        u.szerokosc = 39;
        u.kolor = "W+/B";
        u.kolumny = {kolumny[kolumna - 1]};
        u.kolumny[0].porzadek = Porzadek::Lista;
        u.klawisze = {key::Enter, key::Left, key::Right};
        ListaAkcentowana l(u, w);
        l.na_wiersz(na);
        const int k = l.przegladaj();
        na = l.biezacy();
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Left || k == key::Right) {
            const int nowa = kolumna + (k == key::Right ? 1 : -1);
            // Moving past the first or last allowed column beeps (higher for right) and keeps the
            // column; either way the cursor goes back to the top.
            if (nowa < pierwsza || nowa > 3)
                core::SOUND(k == key::Right ? 3100 : 1400, 3);
            else
                kolumna = nowa;
            na = 0;
            continue;
        }
        // Any other key returned, which is Enter, opens the goods of the row under the cursor,
        // mapped through kolejnosc.
        if (!lista.empty()) towary_grupy(lista[kolejnosc[l.biezacy()]]);
    }
    core::REST_EK(pod);
}

}  // namespace

void DOWODY_PRZECEN(int rodzaj) {
    // A kind outside 1 to 3 does nothing.
    if (rodzaj < 1 || rodzaj > 3) return;
    const Rodzaj& rd = kRodzaje[rodzaj - 1];
    // Without a shop in the communication list there is nothing to count.
    if (sklepy_listy(ListaSklepow::Lacznosc).empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, U(rd.tytul));
    ZasadyOkresu z;
    z.podpowiedz_od = S("Wpisz początek okresu, F10 - Rezygnacja z zestawienia"_mz);
    z.podpowiedz_do = S("Wpisz koniec okresu, ENTER - zestawienia dla jednego dnia"_mz);
    std::string od, do_;
    // Leaving the period question restores the screen and ends the report.
    if (!okres(z, od, do_)) {
        core::REST_EK(caly);
        return;
    }
    const std::string naglowek = U(rd.naglowek) + stock::data_pokaz(od) + " - " + stock::data_pokaz(do_) + " ";
    const std::string glowa = S(" VEDUV             │"_mz) + core::pad_left(U(rd.kolumna), 12) + kK + S("       MARŻA│    SPRZEDAŻ│%MARŻY│%SPRZ."_mz);
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, naglowek);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(3, 2, 21, 77, ro);
    ekr.put(4, 3, glowa, console::parse_colour("GR+/B"));
    std::vector<SklepPrzecen> sklepy;
    const PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Przejdz);
    dla_sklepow(p, [&](const SklepPetli& sp) {
        const auto& r = core::rs();
        SklepPrzecen s;
        s.nazwa = sp.nazwa;
        s.numer = sp.numer;
        if (otworz_jesli_jest(r.SCIEZKA + "GODZINY", "PC_GODZINY")) {
            xbase::Table& g = *core::obszary().table("PC_GODZINY");
            const int f_s = g.field_or_throw("GODZINA_24"), f_z = g.field_or_throw("ZAKUP"), f_v = g.field_or_throw("VAT");
            // Per day of the period, sprzedaz adds GODZINA_24 and marza adds GODZINA_24 less ZAKUP
            // and VAT, e.g. 1000.00, 700.00 and 80.00 add 1000.00 and 220.00.
            dni_godzin(g, od, do_, [&](const sys::Date&, const xbase::Table& t) {
                const Decimal sp_ = liczba(t, f_s);
                s.sprzedaz += sp_;
                s.marza += sp_ - liczba(t, f_z) - liczba(t, f_v);
            });
        }
        if (otworz_jesli_jest(r.SCIEZKA + "DOWODY", "PC_DOWODY")) {
            xbase::Table& d = *core::obszary().table("PC_DOWODY");
            const int f_k = d.field_or_throw("KONTRAHENT"), f_d = d.field_or_throw("DATA"), f_n = d.field_or_throw("NUMER"),
                      f_t = d.field_or_throw("TOWARY_D"), f_ro = d.field_or_throw("RO"), f_dw = d.field_or_throw("DOWOD");
            // Every document of the kind in the period adds its TOWARY_D to zmiana; documents
            // worth zero are skipped.
            dowody_kontrahenta(d, rd.kontrahent, od, do_, [&](const xbase::Table& x) {
                const Decimal w = liczba(x, f_t);
                if (w.is_zero()) return;
                s.zmiana += w;
                s.dokumenty.push_back({std::string(x.raw(f_d)), std::string(x.raw(f_n)), std::string(x.raw(f_k)),
                                       std::string(x.raw(f_ro)), std::string(x.raw(f_dw)), w});
            });
            std::stable_sort(s.dokumenty.begin(), s.dokumenty.end(),
                             [](const Dokument& a, const Dokument& b) { return a.data < b.data; });
        }
        // Each shop's tables are closed before the next shop is visited.
        core::CLOSE_DATA();
        sklepy.push_back(std::move(s));
        // The last ten rows while counting.
        ekr.fill({5, 3, 19, 76}, ' ', tlo);
        // Only the latest ten shop rows fit, e.g. with 13 shops rows 4 to 13 are shown.
        const std::size_t pocz = sklepy.size() > 10 ? sklepy.size() - 10 : 0;
        for (std::size_t i = pocz; i < sklepy.size(); ++i)
            ekr.put(5 + static_cast<int>(i - pocz), 3, wiersz_sklepu(sklepy[i]), tlo);
        console::console().refresh();
        // Returning true goes on to the next shop.
        return true;
    });
    Decimal rz{0, 2}, rm{0, 2}, rs{0, 2};
    std::vector<std::string> w;
    for (const auto& s : sklepy) {
        rz += s.zmiana;
        rm += s.marza;
        rs += s.sprzedaz;
        w.push_back(wiersz_sklepu(s));
    }
    const std::string razem = " " + core::pad_right("RAZEM", 18) + kK + komorki(rz, rm, rs);
    ekr.fill({5, 3, 19, 76}, ' ', tlo);
    ekr.put(20, 3, razem, console::parse_colour("GR+/BG"));
    core::PODPO(S("ENTER:Dowody  ←→:Inna kolumna :F2:Wydruk :F4:Wg grup towarow. :F5:Dostawcami :F10:Koniec"_mz));
    UkladListy u;
    u.gora = 5;
    u.lewa = 3;
    u.wierszy = 15;
    u.szerokosc = 72;
    u.kolor = "W+/B";
    u.kolumny = {{0, 19},
                 {20, 12, Porzadek::Rosnaco, true},
                 {33, 12, Porzadek::Malejaco, true},
                 {46, 12, Porzadek::Malejaco, true},
                 {59, 6, Porzadek::Rosnaco, true},
                 {66, 6, Porzadek::Rosnaco, true}};
    u.klawisze = {key::Enter, key::F2, key::F4, key::F5};
    ListaAkcentowana lista(u, w);
    for (;;) {
        const int k = lista.przegladaj();
        // Esc or F10 leaves; every other key works on the shop row under the cursor.
        if (k == key::Esc || k == key::F10) break;
        if (k == key::F2) {
            core::TabelaDoDruku d;
            d.szerokosc = 72;
            d.tytul = naglowek;
            d.tytuly_kolumn = {{"VEDUV"}, {U(rd.kolumna)}, {S("MARŻA"_mz)}, {S("SPRZEDAŻ"_mz)}, {S("%MARŻY"_mz)}, {"%SPRZ."}};
            // F2 prints the rows in the order the list shows them, with the totals row.
            for (std::size_t i : lista.kolejnosc()) d.wiersze.push_back(w[i]);
            d.sumy = {{"RAZEM", obraz_z(rz, "999999999.99"), obraz_z(rm, "999999999.99"), obraz_z(rs, "999999999.99"),
                       procent(rz, rm), procent(rz, rs)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        if (sklepy.empty()) continue;
        const SklepPrzecen& s = sklepy[lista.biezacy()];
        // A shop whose total change is zero only beeps, whatever the key.
        if (s.zmiana.is_zero()) {
            core::SOUND(1400, 3);
            continue;
        }
        // Enter lists the shop's documents; F4 breaks the change down by group and F5 by supplier.
        if (k == key::Enter)
            dokumenty_sklepu(s, rd);
        else
            rozbicie(s, rodzaj, k == key::F5, od, do_);
    }
    core::CLOSE_DATA();
    core::REST_EK(caly);
}

}  // namespace torva::statistics
