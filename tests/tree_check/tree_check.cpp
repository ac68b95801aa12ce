/*
 * Works out each check of a test tree from the DBF records themselves and returns one text line
 * per fault, where an empty vector means the check holds. Every table is opened through czytaj,
 * read-only and shared, with deleted records left visible, so each check skips deleted rows
 * itself. The stock checks share one rule: the first record of the shop header XX<n> gives the
 * stocktaking date DATAR, and the rows dated after it, plus the count rows dated on it, form the
 * period since the count. sprawdz_drzewo runs the index, stock, history and document checks and
 * joins their lines in that order.
 */
#include "tests/tree_check/tree_check.h"

#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/text_helpers.h"
#include "purchasing/document_checks.h"
#include "sales/day_end_tables.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <set>
#include <unistd.h>

namespace torva::testing {

namespace fs = std::filesystem;
using core::Decimal;

namespace {

// Returns null when the table does not open. Deleted records stay visible so that index walks see
// every record the tags hold.
std::unique_ptr<xbase::Table> czytaj(const fs::path& p) {
    xbase::TableOptions o;
    o.shared = true;
    o.read_only = true;
    auto t = xbase::Table::open(p, o).table;
    if (t) t->set_hide_deleted(false);
    return t;
}

fs::path w(const fs::path& katalog, const std::string& nazwa) { return sys::resolve_path(katalog / (nazwa + ".DBF")); }

// The records of an order, walked top to bottom.
std::vector<std::uint32_t> przejdz(xbase::Table& t, int porzadek) {
    std::vector<std::uint32_t> r;
    // The scope is cleared first so that the walk covers every record in the order, not a range
    // left by an earlier walk of the same table.
    t.clear_scope();
    t.set_order(porzadek);
    for (t.go_top(); !t.eof(); t.skip()) r.push_back(t.recno());
    return r;
}

Decimal liczba(const xbase::Table& t, const char* pole) { return Decimal::from_field(t, t.field_or_throw(pole)); }
std::string tekst(const xbase::Table& t, const char* pole) { return t.text(t.field_or_throw(pole)); }

}  // namespace

// For each table with a production index, copies the DBF and its CDX into a scratch directory as
// T.DBF and T.CDX and reindexes the copy. It then compares, tag by tag, the record numbers each
// tag walks in the original and in the copy. Tables that do not open or have no production index
// are passed over without a line.
std::vector<std::string> sprawdz_indeksy(const fs::path& katalog) {
    std::vector<std::string> bledy;
    // mkdtemp fills in the trailing XXXXXX in place, so the array must be writable, and wzor then
    // holds the directory's real name.
    char wzor[] = "/tmp/torva_tree_check_XXXXXX";
    if (!::mkdtemp(wzor)) return {"no scratch directory"};
    const fs::path kopia = wzor;
    for (const auto& e : sys::list_files(katalog, "*.DBF")) {
        const fs::path dbf = katalog / e.name;
        auto t = czytaj(dbf);
        if (!t || !t->has_production_index()) continue;
        const std::string cdx = fs::path(e.name).replace_extension(".CDX").string();
        std::error_code ec;
        fs::copy_file(dbf, kopia / "T.DBF", fs::copy_options::overwrite_existing, ec);
        fs::copy_file(sys::resolve_path(katalog / cdx), kopia / "T.CDX", fs::copy_options::overwrite_existing, ec);
        if (ec) {
            bledy.push_back(e.name + ": cannot copy: " + ec.message());
            continue;
        }
        xbase::TableOptions o;
        o.shared = false;
        auto n = xbase::Table::open(kopia / "T.DBF", o).table;
        if (!n) {
            bledy.push_back(e.name + ": the copy does not open");
            continue;
        }
        n->set_hide_deleted(false);
        // Only the copy's tags are rebuilt from its records; the original t is only read, so its
        // tags stay as the tested code left them.
        n->reindex();
        const auto porzadki = t->orders();
        for (std::size_t i = 0; i < porzadki.size(); ++i) {
            if (porzadki[i].temporary) continue;
            // The tag at position i of orders() is walked as order i + 1. Temporary orders are
            // left out of the comparison.
            const int nr = static_cast<int>(i) + 1;
            if (przejdz(*t, nr) != przejdz(*n, nr))
                bledy.push_back(e.name + ": tag " + porzadki[i].name + " differs from a reindex");
        }
        n->close();
    }
    std::error_code ec;
    fs::remove_all(kopia, ec);
    return bledy;
}

// Walks OB<n> in its order OB<n>, which must bring each KOD's rows together, because both totals
// restart whenever KOD changes. Each item keeps one running total for the rows before the count
// and one for the rows since it. Each row's STAN must equal the total its own side has reached so
// far.
std::vector<std::string> sprawdz_stany(const fs::path& katalog_sklepu, int sklep) {
    std::vector<std::string> bledy;
    const std::string n = std::to_string(sklep);
    auto maga = czytaj(w(katalog_sklepu, "XX" + n));
    auto ob = czytaj(w(katalog_sklepu, "OB" + n));
    if (!maga || !ob) return {"OB" + n + " or XX" + n + " does not open"};
    maga->go_top();
    // With no header record, D is eight spaces. That sorts below any DATA text starting with a
    // character above a space, so such rows all fall after the count.
    const std::string D = maga->eof() ? std::string(8, ' ') : tekst(*maga, "DATAR");
    if (!ob->set_order("OB" + n)) return {"OB" + n + " has no order OB" + n};
    std::string kod;
    Decimal do_spisu(0, 3), po_spisie(0, 3);
    // P and S rows add ILOSC, and R rows subtract it. Any other kind changes nothing, but its STAN
    // is still checked against the running total.
    auto zmiana = [](char k, Decimal ilosc) {
        if (k == 'P' || k == 'p' || k == 'S' || k == 's') return ilosc;
        if (k == 'R' || k == 'r') return -ilosc;
        return Decimal(0, 3);
    };
    for (ob->go_top(); !ob->eof(); ob->skip()) {
        if (ob->deleted()) continue;
        const std::string k = tekst(*ob, "KOD"), data = tekst(*ob, "DATA"), ro = tekst(*ob, "RO");
        const char rodzaj = ro.empty() ? ' ' : ro[0];
        if (k != kod) {
            kod = k;
            do_spisu = po_spisie = Decimal(0, 3);
        }
        const bool spis = rodzaj == 'S' || rodzaj == 's';
        // A row dated D joins the period since the count only when it is a count row. Example:
        // rows P 10 and R 3 before D, then S 7 on D, must read STAN 10, 7, then 7.
        const bool po = data > D || (data == D && spis);
        Decimal& stan = po ? po_spisie : do_spisu;
        stan += zmiana(rodzaj, liczba(*ob, "ILOSC"));
        if (liczba(*ob, "STAN") != stan)
            bledy.push_back("OB" + n + " record " + std::to_string(ob->recno()) + " (" + k + " " + data + " " + ro +
                            "): STAN " + liczba(*ob, "STAN").text() + ", its rows give " + stan.text());
    }
    return bledy;
}

namespace {

// What an item's stock rows give since the stocktaking date `D`: the count
// rows of that date and every row after it.
struct StanKarty {
    std::string kod;  // the card's code text
    Decimal ksiegowy{0, 3}, spis{0, 3};
};

}  // namespace

// Matches each stock card in MA<n> to its rows in OB<n> by core::klucz_numeru of KOD, so a row
// whose code text differs in form from its card's still counts for that card, and the difference
// is reported. Each card's ILOSCK2 must equal its book stock since the count, and ILOSCP2 the sum
// of its count rows.
std::vector<std::string> sprawdz_karty(const fs::path& katalog_sklepu, int sklep) {
    const std::string n = std::to_string(sklep);
    auto maga = czytaj(w(katalog_sklepu, "XX" + n));
    auto ma = czytaj(w(katalog_sklepu, "MA" + n));
    auto ob = czytaj(w(katalog_sklepu, "OB" + n));
    if (!maga || !ma || !ob) return {"XX" + n + ", MA" + n + " or OB" + n + " does not open"};
    maga->go_top();
    const std::string D = maga->eof() ? std::string(8, ' ') : tekst(*maga, "DATAR");
    std::vector<std::string> bledy;
    std::map<std::string, StanKarty> karty;  // by the code's key
    for (ma->go_top(); !ma->eof(); ma->skip())
        if (!ma->deleted()) karty[core::klucz_numeru(tekst(*ma, "KOD"))].kod = tekst(*ma, "KOD");
    std::map<std::string, StanKarty> z_wierszy;
    ob->set_order(0);
    for (ob->go_top(); !ob->eof(); ob->skip()) {
        if (ob->deleted()) continue;
        const std::string kod = tekst(*ob, "KOD"), data = tekst(*ob, "DATA"), ro = tekst(*ob, "RO");
        const std::string klucz = core::klucz_numeru(kod);
        auto karta = karty.find(klucz);
        if (karta != karty.end() && kod != karta->second.kod)
            bledy.push_back("OB" + n + " record " + std::to_string(ob->recno()) + " has KOD '" + kod +
                            "', its card '" + karta->second.kod + "'");
        const char rodzaj = ro.empty() ? ' ' : ro[0];
        const bool spis = rodzaj == 'S' || rodzaj == 's';
        if (data < D || (data == D && !spis)) continue;
        StanKarty& s = z_wierszy[klucz];
        const Decimal ilosc = liczba(*ob, "ILOSC");
        if (spis) {
            // A count row adds to both figures, while P and R rows move only the book stock.
            // Example: S 7 then R 2 gives ILOSCK2 5 and ILOSCP2 7.
            s.ksiegowy += ilosc;
            s.spis += ilosc;
        } else if (rodzaj == 'P' || rodzaj == 'p') {
            s.ksiegowy += ilosc;
        } else if (rodzaj == 'R' || rodzaj == 'r') {
            s.ksiegowy -= ilosc;
        }
    }
    for (ma->go_top(); !ma->eof(); ma->skip()) {
        if (ma->deleted()) continue;
        const std::string kod = tekst(*ma, "KOD");
        // operator[] gives zeros for a card with no rows in the period, so such a card must show 0
        // in both fields.
        const StanKarty s = z_wierszy[core::klucz_numeru(kod)];
        if (liczba(*ma, "ILOSCK2") != s.ksiegowy)
            bledy.push_back("card " + core::ALLTRIM(kod) + ": ILOSCK2 " + liczba(*ma, "ILOSCK2").text() +
                            ", its rows give " + s.ksiegowy.text());
        if (liczba(*ma, "ILOSCP2") != s.spis)
            bledy.push_back("card " + core::ALLTRIM(kod) + ": ILOSCP2 " + liczba(*ma, "ILOSCP2").text() +
                            ", counted " + s.spis.text());
    }
    return bledy;
}

// Sums the VEDUV rows with RO r or R dated strictly after D, rounding each ILOSC x CENA_D to two
// places before adding it. ROZCHOD must equal that sum, and WARTOSCK must equal WARTOSCP +
// PRZYCHOD - ROZCHOD as read from the header. The sum is returned with the lines.
RozchodOkresu sprawdz_rozchod_okresu(const fs::path& katalog_sklepu, int sklep) {
    const std::string n = std::to_string(sklep);
    RozchodOkresu r;
    auto maga = czytaj(w(katalog_sklepu, "XX" + n));
    auto ob = czytaj(w(katalog_sklepu, "OB" + n));
    if (!maga || !ob) return {{"XX" + n + " or OB" + n + " does not open"}, Decimal(0, 2)};
    maga->go_top();
    if (maga->eof()) return {{"XX" + n + " has no header"}, Decimal(0, 2)};
    const std::string D = tekst(*maga, "DATAR");
    ob->set_order(0);
    for (ob->go_top(); !ob->eof(); ob->skip()) {
        // Unlike the stock checks, no row dated D counts here, count rows included.
        if (ob->deleted() || tekst(*ob, "DATA") <= D) continue;
        const std::string ro = tekst(*ob, "RO");
        if ((ro == "r" || ro == "R") && tekst(*ob, "TRESC") == "VEDUV")
            r.rozchod += (liczba(*ob, "ILOSC") * liczba(*ob, "CENA_D")).rounded(2);
    }
    const Decimal rozchod = liczba(*maga, "ROZCHOD"), wartoscp = liczba(*maga, "WARTOSCP"),
                  przychod = liczba(*maga, "PRZYCHOD"), wartosck = liczba(*maga, "WARTOSCK");
    if (rozchod != r.rozchod)
        r.bledy.push_back("XX" + n + " ROZCHOD " + rozchod.text() + ", posted sales " + r.rozchod.text());
    // The balance uses the header's own ROZCHOD, not the summed sales, so it can hold while the
    // first check fails.
    if (wartosck != wartoscp + przychod - rozchod)
        r.bledy.push_back("XX" + n + " WARTOSCK " + wartosck.text() + ", WARTOSCP + PRZYCHOD - ROZCHOD " +
                          (wartoscp + przychod - rozchod).text());
    return r;
}

// Builds each live record's key by joining the DATA, KASA, PARAGON and GODZINA texts and POZYCJA's
// number text without separators. set::insert returns false for a key already seen, and that
// record is reported.
std::vector<std::string> sprawdz_historie(const fs::path& katalog_sklepu) {
    std::vector<std::string> bledy;
    auto h = czytaj(w(katalog_sklepu, "HISTORIA"));
    if (!h) return {"HISTORIA does not open"};
    std::set<std::string> klucze;
    h->set_order(0);
    for (h->go_top(); !h->eof(); h->skip()) {
        if (h->deleted()) continue;
        const std::string k = tekst(*h, "DATA") + tekst(*h, "KASA") + tekst(*h, "PARAGON") + tekst(*h, "GODZINA") +
                              liczba(*h, "POZYCJA").text();
        if (!klucze.insert(k).second)
            bledy.push_back("HISTORIA record " + std::to_string(h->recno()) + ": line " + k + " twice");
    }
    return bledy;
}

std::vector<std::string> sprawdz_dokumenty() {
    // The date bounds span every date the check can meet, so every document is checked. A null
    // result is taken as the tables not opening.
    auto r = purchasing::SPRAWDZ_DOWODY("19000101", "29991231", false);
    if (!r) return {"the document check could not open its tables"};
    return *r;
}

// Reads the first record of XX<n>. A table that does not open, or is empty, leaves all three
// figures at zero, which looks the same as a header holding zeros.
NaglowekSklepu naglowek_sklepu(const fs::path& katalog_sklepu, int sklep) {
    NaglowekSklepu n;
    auto m = czytaj(w(katalog_sklepu, "XX" + std::to_string(sklep)));
    if (!m) return n;
    m->go_top();
    if (m->eof()) return n;
    n.rozchod = liczba(*m, "ROZCHOD");
    n.wartosck = liczba(*m, "WARTOSCK");
    n.prawda = liczba(*m, "PRAWDA");
    return n;
}

// Sums the day's rows with RO exactly "r" and one of the four TRESC kinds, leaves out codes that
// sales::detail::usluga picks, and rounds each ILOSC x CENA_D to two places. It then rereads the
// header: ROZCHOD must have risen, and WARTOSCK and PRAWDA each fallen, by exactly that sum since
// przed. przed must therefore be taken with naglowek_sklepu before the day is posted.
std::vector<std::string> sprawdz_naglowek_dnia(const fs::path& katalog_sklepu, int sklep, const std::string& data,
                                               const NaglowekSklepu& przed) {
    auto ob = czytaj(w(katalog_sklepu, "OB" + std::to_string(sklep)));
    if (!ob) return {"OB does not open"};
    Decimal sprzedaz(0, 2);
    ob->set_order(0);
    for (ob->go_top(); !ob->eof(); ob->skip()) {
        if (ob->deleted() || tekst(*ob, "DATA") != data || tekst(*ob, "RO") != "r") continue;
        const std::string tr = tekst(*ob, "TRESC");
        if (tr != "VEDUV" && tr != "ZWROT" && tr != "KAUCJ" && tr != "SKUP ") continue;
        if (sales::detail::usluga(tekst(*ob, "KOD"))) continue;
        sprzedaz += (liczba(*ob, "ILOSC") * liczba(*ob, "CENA_D")).rounded(2);
    }
    const NaglowekSklepu po = naglowek_sklepu(katalog_sklepu, sklep);
    std::vector<std::string> bledy;
    if (po.rozchod - przed.rozchod != sprzedaz)
        bledy.push_back("ROZCHOD moved by " + (po.rozchod - przed.rozchod).text() + ", the day's sales are " + sprzedaz.text());
    if (przed.wartosck - po.wartosck != sprzedaz)
        bledy.push_back("WARTOSCK moved by " + (przed.wartosck - po.wartosck).text() + ", the day's sales are " +
                        sprzedaz.text());
    if (przed.prawda - po.prawda != sprzedaz)
        bledy.push_back("PRAWDA moved by " + (przed.prawda - po.prawda).text() + ", the day's sales are " + sprzedaz.text());
    return bledy;
}

std::vector<std::string> sprawdz_drzewo(const fs::path& korzen, int sklep) {
    const fs::path s = sys::resolve_path(korzen / ("S_" + std::to_string(sklep)));
    std::vector<std::string> bledy;
    // The braced list runs every check left to right before any line is appended. karty,
    // rozchod_okresu and naglowek_dnia are not part of this whole-tree check.
    for (auto&& czesc : {sprawdz_indeksy(korzen), sprawdz_indeksy(s), sprawdz_stany(s, sklep), sprawdz_historie(s),
                         sprawdz_dokumenty()})
        bledy.insert(bledy.end(), czesc.begin(), czesc.end());
    return bledy;
}

}  // namespace torva::testing
