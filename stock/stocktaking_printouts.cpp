/*
 * Prints and shows the results of the last stocktaking, whose date is the DATAR field of the shop
 * header. WYDR1 prints either from the sheet pages or alphabetically from the cards' counted
 * quantities at the frozen prices. strony_spisu gathers each page's lines from the stock-operation
 * rows of that date, with the card data looked up by code. From those pages come the full listing
 * with its VAT settlement, the page summary and the control strips. WYNIK_INWENTARYZACJI shows
 * counted against book values from two RAPORT runs, and WYDR6 chooses between it and the
 * quantity-differences printout. Every printout goes through Wydruk, which repeats its header
 * callback on each page and reports an operator's interruption.
 */
#include "stock/stocktaking_printouts.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/decimal.h"
#include "core/error_handler.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "purchasing/sheet_pages.h"
#include "stock/period_report.h"
#include "stock/repricing_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <vector>

namespace torva::stock {

using namespace torva::text::literals;
using core::Decimal;
using purchasing::NUMER_RUX;
namespace key = console::key;

namespace {

// Turns a string view, such as the suffixed literals, into an owning std::string.
std::string T(std::string_view v) { return std::string(v); }
// A zero with two decimals, the start value of every money sum here.
Decimal zero2() { return Decimal(0, 2); }

// A missing field reads as an empty string instead of failing.
std::string pole(const xbase::Table& t, const char* n) {
    const int f = t.field_index(n);
    return f < 0 ? std::string() : std::string(t.raw(f));
}

// --- the sheets of the stocktaking ----------------------------------------------

struct LiniaSpisu {
    std::string kod, kod_kasa, nazwa, jm, vat, lp;
    bool opakowanie = false;
    Decimal ilosc{0, 3}, cena_z = zero2(), cena_d = zero2();
    // Each line's value is rounded to 2 decimals, and the page sums add these rounded values:
    // 0.333 x 1.99 = 0.66267 gives 0.66.
    Decimal zakup() const { return (ilosc * cena_z).rounded(2); }
    Decimal detal() const { return (ilosc * cena_d).rounded(2); }
};

struct StronaSpisu {
    std::string numer;  // as stored
    std::vector<LiniaSpisu> linie;
    // Purchase and retail sums of the page, kept apart for goods (_t) and packaging (_o).
    Decimal zakup_t = zero2(), zakup_o = zero2(), detal_t = zero2(), detal_o = zero2();
};

// The header's last stocktaking date, "" when none (or the header cannot be read).
std::string data_remanentu() {
    auto& r = core::rs();
    catalogue::UzycieTabeli m(r.MAGA, r.SCIEZKA + r.MAGA);
    if (!m.ok()) return {};
    m.t().go_top();
    // Trimmed DATAR of the header's first record.
    return core::ALLTRIM(pole(m.t(), "DATAR"));
}

// The sheet pages of the date in page order, each with its lines of a
// non-zero quantity; pages without such lines are left out. False when a
// table cannot be opened.
bool strony_spisu(const std::string& data, std::vector<StronaSpisu>& out) {
    auto& r = core::rs();
    catalogue::UzycieTabeli d("DOWODY", r.SCIEZKA + "DOWODY");
    catalogue::UzycieTabeli o(r.OBROT, r.SCIEZKA + r.OBROT);
    catalogue::UzycieTabeli k(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!d.ok() || !o.ok() || !k.ok()) return false;
    struct Dok {
        std::string numer, ro, dowod;
    };
    std::vector<Dok> doki;
    d.t().set_order("D_DATA");
    // Walks the D_DATA order from the date and stops at the first record of another date.
    for (d.t().seek(data, true); !d.t().eof() && pole(d.t(), "DATA") == data; d.t().skip()) {
        const std::string ro = pole(d.t(), "RO");
        // Only documents of kind s or S with an empty STER are taken as sheet pages.
        if (ro != "s" && ro != "S") continue;
        if (!core::ALLTRIM(pole(d.t(), "STER")).empty()) continue;
        doki.push_back({pole(d.t(), "NUMER"), ro, pole(d.t(), "DOWOD")});
    }
    // Numbers are compared right-justified to 10, so they sort by value: "9" becomes "         9",
    // which is less than "        10".
    std::stable_sort(doki.begin(), doki.end(), [](const Dok& a, const Dok& b) {
        return core::JUSTRIGHT(core::ALLTRIM(a.numer), 10) < core::JUSTRIGHT(core::ALLTRIM(b.numer), 10);
    });
    o.t().set_order(r.SS);
    for (const auto& dk : doki) {
        StronaSpisu s;
        s.numer = core::ALLTRIM(dk.numer);
        // The SS key of one document's rows. The loop below breaks at the first row whose TRESC,
        // DATA, RO and DOWOD joined differ from it, so only this document's rows are read.
        const std::string klucz = "SPIS " + data + dk.ro + dk.dowod;
        for (o.t().seek(klucz, true); !o.t().eof(); o.t().skip()) {
            if (pole(o.t(), "TRESC") + pole(o.t(), "DATA") + pole(o.t(), "RO") + pole(o.t(), "DOWOD") != klucz) break;
            LiniaSpisu l;
            l.ilosc = core::liczba(o.t(), "ILOSC");
            // Lines of zero quantity are neither printed, numbered nor summed.
            if (l.ilosc.is_zero()) continue;
            l.kod = pole(o.t(), "KOD");
            l.vat = core::ALLTRIM(pole(o.t(), "VAT"));
            l.lp = pole(o.t(), "LP");
            l.cena_z = core::liczba(o.t(), "CENA_Z");
            l.cena_d = core::liczba(o.t(), "CENA_D");
            // When no card matches the code, the line keeps empty names and counts as goods, since
            // opakowanie stays false.
            if (catalogue::szukaj_kodu(k.t(), r.KODY, catalogue::wartosc_kodu(l.kod))) {
                l.kod_kasa = pole(k.t(), "KOD_KASA");
                l.nazwa = pole(k.t(), "NAZWA");
                l.jm = pole(k.t(), "JEDNOSTKA");
                const std::string rodzaj = pole(k.t(), "RODZAJT");
                l.opakowanie = rodzaj == "O" || rodzaj == "o";
            }
            (l.opakowanie ? s.zakup_o : s.zakup_t) += l.zakup();
            (l.opakowanie ? s.detal_o : s.detal_t) += l.detal();
            s.linie.push_back(std::move(l));
        }
        // Pages without any line are left out.
        if (!s.linie.empty()) out.push_back(std::move(s));
    }
    return true;
}

// The position 1..25 of a line: its position code's number.
int pozycja(const LiniaSpisu& l) {
    // The digits of LP are read in order and all other characters are skipped: " 7" gives 7 and
    // "A12" gives 12. An LP without digits gives 0, which matches no position from 1 to 25.
    int n = 0;
    for (char c : l.lp)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

// --- printing helpers ---------------------------------------------------------------

// Rules of a printout: plain ASCII for the fast style, box drawing for the
// slow one.
struct Kreski {
    std::string poziom, pion, krzyz;
};
Kreski kreski(bool ramki) {
    if (ramki) return {T("─"_mz), T("│"_mz), T("┼"_mz)};
    return {"-", "|", "+"};
}
std::string powtorz(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Writes a page's lines one row after another, with a page break (and the
// header again) past the page length. False when the operator stops.
class Wydruk {
public:
    // The header callback writes through naglowek_linia, which checks neither the page length nor
    // an interruption.
    explicit Wydruk(std::function<void(Wydruk&)> naglowek) : naglowek_(std::move(naglowek)) {}
    void start() {
        strona_ = 0;
        nowa_strona();
    }
    void nowa_strona() {
        // The first page is not ejected, so the printout starts without a blank sheet.
        if (strona_ > 0) core::druk_eject();
        ++strona_;
        wiersz_ = 0;
        naglowek_(*this);
    }
    bool linia(const std::string& t) {
        // A break comes when the row reaches the page length minus 2: with 60 rows, body lines go
        // to rows 0..57 and the next line opens a page.
        if (wiersz_ >= dlugosc() - 2) nowa_strona();
        core::druk_at(wiersz_++, 0, t);
        // The line is printed before the interruption is checked, so false comes after it.
        return !core::PRZERWAC();
    }
    void naglowek_linia(const std::string& t) { core::druk_at(wiersz_++, 0, t); }
    int strona() const { return strona_; }
    // The configured page length counts only above 10; otherwise 60 rows are used.
    static int dlugosc() { return core::rs().I_WIERSZY[0] > 10 ? core::rs().I_WIERSZY[0] : 60; }

private:
    std::function<void(Wydruk&)> naglowek_;
    int strona_ = 0, wiersz_ = 0;
};

std::string prawo(std::string_view t, int szer) { return core::pad_left(t, static_cast<std::size_t>(szer)); }
// The text is cut to szer before padding, so a long name cannot push the later columns out.
std::string lewo(std::string_view t, int szer) {
    return core::pad_right(t.substr(0, std::min<std::size_t>(t.size(), static_cast<std::size_t>(szer))),
                           static_cast<std::size_t>(szer));
}

// --- WYDR1: the stocktaking by pages ---------------------------------------------------

void rozliczenie_vat(Wydruk& w, const std::vector<StronaSpisu>& strony, const std::string& data) {
    const core::TabVatu v = core::U_TAB_VATU(data);
    std::vector<std::string> stawki{v.stawki[0], v.stawki[1], v.stawki[2]};
    // A fourth rate is listed only when the table's flag is set and its number is above 7. Then
    // come 0 and ZW. Sums of VAT texts outside this list are neither printed nor part of RAZEM.
    if (v.flaga && std::atoi(v.stawki[3].c_str()) > 7) stawki.push_back(v.stawki[3]);
    stawki.push_back("0");
    stawki.push_back("ZW");
    std::map<std::string, Decimal> brutto;
    for (const auto& s : strony)
        for (const auto& l : s.linie) brutto[l.vat] += l.detal();
    w.linia("");
    w.linia("ROZLICZENIE VAT");
    w.linia(lewo("STAWKA", 8) + prawo("BRUTTO", 16) + prawo("VAT", 16) + prawo("NETTO", 16));
    Decimal rb = zero2(), rv = zero2();
    for (const auto& st : stawki) {
        // Read through count first, so that a rate with no lines does not add an entry to the map.
        const Decimal b = brutto.count(st) ? brutto[st] : zero2();
        Decimal vat = zero2();
        if (st != "ZW") {
            const Decimal stawka = Decimal::parse(st).value_or(Decimal(0, 0));
            // The VAT is taken out of the gross amount: 123.00 at 23 gives 123.00 x 23 / 123 =
            // 23.00, leaving a net of 100.00. A rate that does not parse counts as 0, giving no
            // VAT.
            vat = Decimal::divide(b * stawka, Decimal(100, 0) + stawka, 2);
        }
        rb += b;
        rv += vat;
        w.linia(lewo(st == "ZW" ? "ZW" : st + " %", 8) + b.str(16, 2) + vat.str(16, 2) + (b - vat).str(16, 2));
    }
    w.linia(lewo("RAZEM", 8) + rb.str(16, 2) + rv.str(16, 2) + (rb - rv).str(16, 2));
}

void pelny_wydruk(const std::vector<StronaSpisu>& strony, const std::string& data, bool ramki) {
    auto& r = core::rs();
    const Kreski k = kreski(ramki);
    const std::string p = k.pion;
    const std::string tytuly = p + " Lp" + p + lewo("KOD", 5) + p + lewo("KOD W KASIE", 13) + p +
                               lewo("NAZWA TOWARU", 30) + p + "J.M" + p + prawo(T("ILOŚĆ"_mz), 10) + p +
                               prawo("CENA ZAK.", 9) + p + prawo(T("WART. ZAK."_mz), 11) + p + prawo("CENA DET.", 9) +
                               p + prawo(T("WART. DET."_mz), 11) + p;
    const int szer = static_cast<int>(tytuly.size());
    // Set before each page starts, so that the header callback prints that page's number in "DO
    // PASKA NR".
    const StronaSpisu* biezaca = nullptr;
    Wydruk w([&](Wydruk& x) {
        core::druk_kod(core::EMUL("WASKO"));
        x.naglowek_linia(lewo(r.VEDUV, szer - 12) + prawo("STRONA " + std::to_string(x.strona()), 12));
        x.naglowek_linia(prawo("DO PASKA NR " + (biezaca ? NUMER_RUX(biezaca->numer) : std::string()), szer));
        x.naglowek_linia(T("STAN REMANENTOWY TOWARÓW NA DZIEŃ "_mz) + data_ekranu(data));
        x.naglowek_linia(powtorz(k.poziom, szer));
        x.naglowek_linia(tytuly);
        x.naglowek_linia(powtorz(k.poziom, szer));
    });
    bool pierwsza = true;
    for (const auto& s : strony) {
        biezaca = &s;
        // Each sheet page opens a new printed page; a long sheet page breaks on its own with the
        // same header.
        if (pierwsza) w.start();
        else w.nowa_strona();
        pierwsza = false;
        Decimal ilosc(0, 3), zakup = zero2(), detal = zero2();
        int lp = 0;
        for (const auto& l : s.linie) {
            ilosc += l.ilosc;
            zakup += l.zakup();
            detal += l.detal();
            const std::string t = p + prawo(std::to_string(++lp), 3) + p + lewo(l.kod, 5) + p + lewo(l.kod_kasa, 13) +
                                  p + lewo(l.nazwa, 30) + p + lewo(l.jm, 3) + p + l.ilosc.str(10, 3) + p +
                                  l.cena_z.str(9, 2) + p + l.zakup().str(11, 2) + p + l.cena_d.str(9, 2) + p +
                                  l.detal().str(11, 2) + p;
            // An interruption leaves at once, without the page sums or the VAT settlement; WYDR1
            // still calls KDRUK afterwards.
            if (!w.linia(t)) return;
        }
        w.linia(powtorz(k.poziom, szer));
        // The label spans the Lp, code, till code, name and unit columns and their inner rules:
        // 3+1+5+1+13+1+30+1+3 = 58.
        w.linia(p + lewo(" RAZEM STRONA", 3 + 1 + 5 + 1 + 13 + 1 + 30 + 1 + 3) + p + ilosc.str(10, 3) + p +
                std::string(9, ' ') + p + zakup.str(11, 2) + p + std::string(9, ' ') + p + detal.str(11, 2) + p);
        w.linia(powtorz(k.poziom, szer));
    }
    // The settlement covers every page and follows the last page's sums on the same Wydruk, so it
    // can start a page of its own.
    rozliczenie_vat(w, strony, data);
}

// The page summary through the station's page table in the shop directory.
void zestawienie_stron(const std::vector<StronaSpisu>& strony, const std::string& data, bool ramki) {
    auto& r = core::rs();
    // A table named after the station in the shop directory. Any old copy is removed first; the
    // table is filled with the page sums, read back for the printout and removed at the end.
    const std::filesystem::path plik = sys::resolve_path(r.SCIEZKA + r.STACJA + ".DBF");
    std::error_code ec;
    sys::remove_file(plik, ec);
    {
        auto t = xbase::Table::create(plik, {{"NUMER", 'C', 10, 0},
                                             {"ZAKUP_T", 'N', 12, 2},
                                             {"ZAKUP_O", 'N', 12, 2},
                                             {"DETAL_T", 'N', 12, 2},
                                             {"DETAL_O", 'N', 12, 2}});
        // When the table cannot be created nothing is printed at all, not even a header.
        if (!t.table) return;
        for (const auto& s : strony) {
            t.table->append_blank();
            t.table->set_text(0, s.numer);
            s.zakup_t.to_field(*t.table, 1);
            s.zakup_o.to_field(*t.table, 2);
            s.detal_t.to_field(*t.table, 3);
            s.detal_o.to_field(*t.table, 4);
        }
        t.table->close();
    }
    const Kreski k = kreski(ramki);
    const std::string p = k.pion;
    // 78 columns: the number column, the four amounts and five rules.
    const int szer = 1 + 12 + 1 + 15 + 1 + 15 + 1 + 15 + 1 + 15 + 1;
    Wydruk w([&](Wydruk& x) {
        x.naglowek_linia(lewo(r.VEDUV, szer - 12) + prawo("STRONA " + std::to_string(x.strona()), 12));
        x.naglowek_linia(T("ZESTAWIENIE STRON SPISU Z NATURY Z DNIA "_mz) + data_ekranu(data));
        x.naglowek_linia(powtorz(k.poziom, szer));
        x.naglowek_linia(p + lewo("", 12) + p + lewo("          R A Z E M", 31) + p + lewo("           OPAKOWANIA", 31) + p);
        x.naglowek_linia(p + lewo(" NR STR", 12) + p + " WG CEN ZAKUPU " + p + " WG CEN DETAL. " + p +
                         " WG CEN ZAKUPU " + p + " WG CEN DETAL. " + p);
        x.naglowek_linia(powtorz(k.poziom, szer));
    });
    w.start();
    Decimal zr = zero2(), dr = zero2(), zo = zero2(), dz = zero2();
    {
        auto t = xbase::Table::open(plik, {true, true});
        if (t.status == sys::OpenStatus::Ok) {
            for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
                const Decimal a = core::liczba(*t.table, "ZAKUP_T"), b = core::liczba(*t.table, "ZAKUP_O"),
                              c = core::liczba(*t.table, "DETAL_T"), d = core::liczba(*t.table, "DETAL_O");
                // zr and dr are the purchase and retail totals of goods and packaging together; zo
                // and dz are those of packaging alone.
                zr += a + b;
                dr += c + d;
                zo += b;
                dz += d;
                // An interruption stops the rows but still prints the totals of the rows printed
                // so far, and the table is still removed.
                if (!w.linia(p + lewo(" " + NUMER_RUX(core::ALLTRIM(t.table->text(0))), 12) + p + (a + b).str(15, 2) +
                             p + (c + d).str(15, 2) + p + b.str(15, 2) + p + d.str(15, 2) + p))
                    break;
            }
            t.table->close();
        }
    }
    w.linia(powtorz(k.poziom, szer));
    w.linia(p + lewo(" RAZEM ", 12) + p + zr.str(15, 2) + p + dr.str(15, 2) + p + zo.str(15, 2) + p + dz.str(15, 2) + p);
    w.linia(powtorz(k.poziom, szer));
    sys::remove_file(plik, ec);
}

// Five pages side by side: each page's quantity and price per position.
void paski_kontrolne(const std::vector<StronaSpisu>& strony, const std::string& data, bool ramki) {
    auto& r = core::rs();
    const Kreski k = kreski(ramki);
    const std::string p = k.pion;
    // Width of a full block of five pages. Each page takes 20 columns (a rule, a quantity of 10
    // and a price of 9): 12 pages print as blocks of 5, 5 and 2, and the last block is 4 + 2 x 20
    // + 1 = 45 wide.
    const int szer = 4 + 5 * 20 + 1;
    Wydruk w([&](Wydruk& x) {
        core::druk_kod(core::EMUL("WASKO"));
        x.naglowek_linia(lewo(r.VEDUV, szer - 12) + prawo("STRONA " + std::to_string(x.strona()), 12));
        x.naglowek_linia(T("PASKI KONTROLNE SPISU Z NATURY Z DNIA "_mz) + data_ekranu(data));
    });
    w.start();
    for (std::size_t od = 0; od < strony.size(); od += 5) {
        const std::size_t ile = std::min<std::size_t>(5, strony.size() - od);
        std::string h1 = p + "   ", h2 = p + "Lp ";
        for (std::size_t i = 0; i < ile; ++i) {
            h1 += p + lewo(" STRONA " + NUMER_RUX(strony[od + i].numer), 19);
            h2 += p + prawo(T("Ilość"_mz), 10) + prawo("Cena", 9);
        }
        w.linia(powtorz(k.poziom, 4 + static_cast<int>(ile) * 20 + 1));
        w.linia(h1 + p);
        w.linia(h2 + p);
        w.linia(powtorz(k.poziom, 4 + static_cast<int>(ile) * 20 + 1));
        // Positions run from 1 to 25. A line whose LP number lies outside that range is not shown,
        // and of two lines with the same position only the first is printed.
        for (int poz = 1; poz <= 25; ++poz) {
            std::string t = p + prawo(std::to_string(poz), 3);
            for (std::size_t i = 0; i < ile; ++i) {
                const auto& linie = strony[od + i].linie;
                auto it = std::find_if(linie.begin(), linie.end(), [&](const LiniaSpisu& l) { return pozycja(l) == poz; });
                t += p + (it == linie.end() ? std::string(19, ' ') : it->ilosc.str(10, 3) + it->cena_d.str(9, 2));
            }
            if (!w.linia(t + p)) return;
        }
        w.linia(powtorz(k.poziom, 4 + static_cast<int>(ile) * 20 + 1));
    }
}

// Alphabetically: every counted card at the chosen frozen price.
void alfabetycznie(const std::string& data, bool detaliczne) {
    auto& r = core::rs();
    struct Karta {
        std::string kod, nazwa, jm;
        Decimal cena = zero2(), ilosc{0, 3};
    };
    std::vector<Karta> karty;
    {
        catalogue::UzycieTabeli k(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        if (!k.ok()) return;
        // Follows the cards' own order and skips deleted records and cards with no counted
        // quantity. CENA_ID is used for retail prices and CENA_IZ for purchase prices.
        k.t().set_order(r.KARTOTEKA);
        for (k.t().go_top(); !k.t().eof(); k.t().skip()) {
            if (k.t().deleted()) continue;
            Karta c;
            c.ilosc = core::liczba(k.t(), "ILOSCP2");
            if (c.ilosc.is_zero()) continue;
            c.kod = pole(k.t(), "KOD");
            c.nazwa = pole(k.t(), "NAZWA");
            c.jm = pole(k.t(), "JEDNOSTKA");
            c.cena = core::liczba(k.t(), detaliczne ? "CENA_ID" : "CENA_IZ");
            karty.push_back(c);
        }
    }
    // Reported before any printer is chosen.
    if (karty.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    // Without a printer the function returns without KDRUK.
    if (!core::DRUKARKA()) return;
    // Rules here are always plain, whatever style was chosen elsewhere.
    const std::string p = "|";
    const int szer = 1 + 5 + 1 + 30 + 1 + 9 + 1 + 3 + 1 + 11 + 1 + 13 + 1;
    Wydruk w([&](Wydruk& x) {
        x.naglowek_linia(lewo(r.VEDUV, szer - 12) + prawo("STRONA " + std::to_string(x.strona()), 12));
        x.naglowek_linia(T("STAN REMANENTOWY NA DZIEŃ "_mz) + data_ekranu(data) +
                         (detaliczne ? T(" - CENY DETALICZNE"_mz) : T(" - CENY ZAKUPU"_mz)));
        x.naglowek_linia(powtorz("-", szer));
        x.naglowek_linia(p + lewo("KOD", 5) + p + lewo("NAZWA TOWARU", 30) + p + prawo("CENA", 9) + p + "J.M" + p +
                         prawo(T("ILOŚĆ"_mz), 11) + p + prawo(T("WARTOŚĆ"_mz), 13) + p);
        x.naglowek_linia(powtorz("-", szer));
    });
    w.start();
    Decimal razem = zero2();
    for (const auto& c : karty) {
        const Decimal wartosc = (c.ilosc * c.cena).rounded(2);
        razem += wartosc;
        if (!w.linia(p + lewo(c.kod, 5) + p + lewo(c.nazwa, 30) + p + c.cena.str(9, 2) + p + lewo(c.jm, 3) + p +
                     c.ilosc.str(11, 3) + p + wartosc.str(13, 2) + p)) {
            core::KDRUK();
            return;
        }
    }
    w.linia(powtorz("-", szer));
    // The label is right-aligned to 63 columns and the total takes 14, ending one column before
    // the right rule.
    w.linia(prawo("RAZEM :", szer - 15) + razem.str(14, 2));
    core::KDRUK();
}

// --- the settlement -----------------------------------------------------------------

struct Rozliczenie {
    StanyRaportu spis, ksiegi;
};

std::vector<std::string> wiersze_rozliczenia(const Rozliczenie& r) {
    auto wiersz = [](std::string_view etykieta, Decimal t, Decimal o, Decimal razem) {
        return std::string(etykieta) + T("│"_mz) + t.str(14, 2) + T("│"_mz) + o.str(14, 2) + T("│"_mz) + razem.str(14, 2);
    };
    // Negative amounts become zero, so each column shows either a surplus or a shortage. The RAZEM
    // column comes from the sums: goods +200 with packaging -50 give a RAZEM surplus of 150 and no
    // RAZEM shortage, while the packaging shortage shows 50.
    auto dodatnie = [](Decimal a) { return a.sign() > 0 ? a : zero2(); };
    const Decimal st = r.spis.towary, so = r.spis.opakowania, kt = r.ksiegi.towary, ko = r.ksiegi.opakowania;
    std::vector<std::string> w;
    w.push_back(std::string(20, ' ') + T("│"_mz) + prawo("TOWARY", 14) + T("│"_mz) + prawo("OPAKOWANIA", 14) + T("│"_mz) +
                prawo("RAZEM", 14));
    w.push_back(wiersz(T(" WARTOŚĆ WG SPISU   "_mz), st, so, st + so));
    w.push_back(wiersz(T(" WARTOŚĆ KSIĘGOWA   "_mz), kt, ko, kt + ko));
    w.push_back(wiersz(T(" NADWYŻKI           "_mz), dodatnie(st - kt), dodatnie(so - ko), dodatnie((st + so) - (kt + ko))));
    w.push_back(wiersz(T(" BRAKI              "_mz), dodatnie(kt - st), dodatnie(ko - so), dodatnie((kt + ko) - (st + so))));
    return w;
}

// --- the differences printout --------------------------------------------------------

void wydruk_roznic(const std::string& data) {
    auto& r = core::rs();
    // Nothing is read until the operator confirms.
    if (!tak_nie({T(" WYDRUK RÓŻNIC ILOŚCIOWYCH REMANENTU "_mz), T(" KONTYNUOWAĆ (T/N)? "_mz)})) return;
    struct Roznica {
        std::string kod, nazwa;
        Decimal cena = zero2(), spis{0, 3}, ksiegi{0, 3};
    };
    std::vector<Roznica> roznice;
    {
        catalogue::UzycieTabeli k(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        if (!k.ok()) return;
        k.t().set_order(r.KARTOTEKA);
        k.t().go_top();
        if (k.t().eof()) {
            core::KOMUNIK({"Brak danych"});
            return;
        }
        for (; !k.t().eof(); k.t().skip()) {
            if (k.t().deleted()) continue;
            Roznica x;
            x.spis = core::liczba(k.t(), "ILOSCP2");
            x.ksiegi = core::liczba(k.t(), "ILOSCK1");
            // Cards with neither quantity are skipped, as in roznice_w_grupach.
            if (x.spis.is_zero() && x.ksiegi.is_zero()) continue;
            // quantities that differ only past the second decimal are equal here
            if (x.spis.str(12, 2) == x.ksiegi.str(12, 2)) continue;
            x.kod = pole(k.t(), "KOD");
            x.nazwa = pole(k.t(), "NAZWA");
            // Both the counted and the book values are priced at CENA_ID.
            x.cena = core::liczba(k.t(), "CENA_ID");
            roznice.push_back(x);
        }
    }
    if (!core::DRUKARKA()) return;
    core::druk_margines(8);
    const std::string p = "|";
    // 126 columns: code, name, price, then quantity and value for the counted, book and difference
    // columns.
    const int szer = 1 + 5 + 1 + 30 + 1 + 9 + 1 + 11 + 1 + 13 + 1 + 11 + 1 + 13 + 1 + 11 + 1 + 13 + 1;
    Wydruk w([&](Wydruk& x) {
        core::druk_kod(core::EMUL("WASKO"));
        x.naglowek_linia(lewo(r.FIRMA, szer - 12) + prawo("STRONA " + std::to_string(x.strona()), 12));
        x.naglowek_linia(r.VEDUV);
        x.naglowek_linia(T("ROZLICZENIE INWENTARYZACJI"_mz));
        x.naglowek_linia(T("RÓŻNICE ILOŚCIOWE Z DNIA "_mz) + data_ekranu(data));
        x.naglowek_linia(powtorz("-", szer));
        x.naglowek_linia(p + std::string(5 + 1 + 30 + 1 + 9, ' ') + p + lewo("     STAN FAKTYCZNY", 25) + p +
                         lewo("    STAN KARTOTEKOWY", 25) + p + lewo(T("        RÓŻNICA"_mz), 25) + p);
        x.naglowek_linia(p + lewo("KOD", 5) + p + lewo("NAZWA KARTOTEKI", 30) + p + prawo("CENA", 9) + p +
                         prawo(T("ILOŚĆ"_mz), 11) + p + prawo(T("WARTOŚĆ"_mz), 13) + p + prawo(T("ILOŚĆ"_mz), 11) + p +
                         prawo(T("WARTOŚĆ"_mz), 13) + p + prawo(T("ILOŚĆ"_mz), 11) + p + prawo(T("WARTOŚĆ"_mz), 13) +
                         p);
        x.naglowek_linia(powtorz("-", szer));
    });
    w.start();
    Decimal wf = zero2(), wk = zero2();
    for (const auto& x : roznice) {
        // Each value is rounded on its own, and the value difference is the difference of the
        // rounded values. When no card differs, only the header and zero totals are printed.
        const Decimal a = (x.spis * x.cena).rounded(2), b = (x.ksiegi * x.cena).rounded(2);
        wf += a;
        wk += b;
        if (!w.linia(p + lewo(x.kod, 5) + p + lewo(x.nazwa, 30) + p + x.cena.str(9, 2) + p + x.spis.str(11, 3) + p +
                     a.str(13, 2) + p + x.ksiegi.str(11, 3) + p + b.str(13, 2) + p + (x.spis - x.ksiegi).str(11, 3) +
                     p + (a - b).str(13, 2) + p)) {
            core::KDRUK();
            return;
        }
    }
    w.linia(powtorz("-", szer));
    w.linia(p + lewo(" RAZEM", 5 + 1 + 30 + 1 + 9) + p + std::string(11, ' ') + p + wf.str(13, 2) + p +
            std::string(11, ' ') + p + wk.str(13, 2) + p + std::string(11, ' ') + p + (wf - wk).str(13, 2) + p);
    core::KDRUK();
}

}  // namespace

void WYDR1() {
    core::Wykonywana wyk("WYDR1", __LINE__);
    const std::string data = data_remanentu();
    if (data.empty()) {
        core::KOMUNIK({"BRAK DANYCH DO WYDRUKU"});
        return;
    }
    const std::string tytul = T(" WYDRUK STANÓW REMANENTOWYCH Z DNIA "_mz) + data_ekranu(data) + " ";
    // 1 prints by sheet pages, 2 alphabetically, and 0 cancels.
    const int kolejnosc = core::maly_wybor(tytul, {" WG STRON SPISU Z NATURY ", T(" KOLEJNOŚĆ ALFABETYCZNA "_mz)});
    if (kolejnosc == 0) return;
    if (kolejnosc == 2) {
        const int ceny = core::maly_wybor(tytul, {" CENY DETALICZNE ", " CENY Z A K U P U "});
        if (ceny == 0) return;
        // Choice 1 means retail prices, 2 purchase prices.
        alfabetycznie(data, ceny == 1);
        return;
    }
    const int co = core::maly_wybor(T("    CO DRUKOWAĆ    "_mz),
                                    {T(" PEŁNY WYDRUK      "_mz), " ZESTAWIENIE STRON ", " PASEK KONTROLNY   "});
    if (co == 0) return;
    const int styl = core::maly_wybor(tytul, {" SZYBKO            ", " WOLNO-GRAF. RAMKI "});
    if (styl == 0) return;
    std::vector<StronaSpisu> strony;
    // A table that cannot be opened ends the printout without a message.
    if (!strony_spisu(data, strony)) return;
    if (strony.empty()) {
        core::KOMUNIK({"BRAK DANYCH DO WYDRUKU"});
        return;
    }
    // The printer is chosen only once there are pages to print, and KDRUK below closes the job for
    // all three printouts.
    if (!core::DRUKARKA()) return;
    const bool ramki = styl == 2;
    if (co == 1) pelny_wydruk(strony, data, ramki);
    else if (co == 2) zestawienie_stron(strony, data, ramki);
    else paski_kontrolne(strony, data, ramki);
    core::KDRUK();
}

void WYNIK_INWENTARYZACJI() {
    core::Wykonywana wyk("WYNIK_INWENTARYZACJI", __LINE__);
    const std::string data = data_remanentu();
    if (data.empty()) {
        core::KOMUNIK({"NIE WYKONANO INWENTARYZACJI"});
        return;
    }
    Rozliczenie r;
    // TAB_ROZLICZ takes no arguments, so each call follows its own RAPORT run: the first gives the
    // counted values, the second the book values. A failed run returns before the screen is saved.
    if (!RAPORT(1)) return;
    r.spis = TAB_ROZLICZ();
    if (!RAPORT(2)) return;
    r.ksiegi = TAB_ROZLICZ();
    auto& con = console::console();
    auto& s = con.screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const std::string tytul =
        " " + core::ALLTRIM(core::rs().VEDUV) + " - " + T("ROZLICZENIE INWENTARYZACJI Z DNIA "_mz) + data_ekranu(data) + " ";
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(6, 5, 16, 74, ro);
    // The title is centred on column 40, never starts before column 6 and is cut to 68 characters.
    s.put(6, std::max(6, 40 - static_cast<int>(tytul.size()) / 2), tytul.substr(0, 68), console::parse_colour("GR+/B"));
    const auto w = wiersze_rozliczenia(r);
    const auto a = console::parse_colour("W+/B");
    // The five rows go on every second screen line: 8, 10, 12, 14 and 16.
    for (std::size_t i = 0; i < w.size(); ++i) s.put(8 + 2 * static_cast<int>(i), 8, w[i], a);
    core::PODPO("F5:Wydruk ekranu:F10:Koniec");
    // F5 prints the screen as often as pressed; only F10 or Esc leave.
    while (true) {
        const int k = core::INKEY_TRAP(0);
        if (k == key::F10 || k == key::Esc) break;
        if (k == key::F5) core::EKRAN_DR();
    }
    core::REST_EK(zapis);
}

void WYDR6(int x, int y, std::optional<int> wybor) {
    core::Wykonywana wyk("WYDR6", __LINE__);
    // A given choice skips the menu.
    int co = wybor.value_or(0);
    if (co == 0) {
        co = core::maly_wybor(T("       CO WYKONAĆ ?"_mz),
                              {T(" WYNIK INWENTARYZACJI     "_mz), T(" WYDR. RÓŻNIC ILOŚCIOWYCH "_mz)}, 1, x);
        (void)y;
        if (co == 0) return;
    }
    // Choice 1 is the settlement on screen; any other choice goes on to the quantity-differences
    // printout.
    if (co == 1) {
        WYNIK_INWENTARYZACJI();
        return;
    }
    const std::string data = data_remanentu();
    if (data.empty()) {
        core::KOMUNIK({"NIE WYKONANO INWENTARYZACJI"});
        return;
    }
    wydruk_roznic(data);
}

}  // namespace torva::stock
