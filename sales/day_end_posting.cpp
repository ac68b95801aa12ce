/*
 * Posts one shop's day into its turnover, driven by DO_MAG through one Ksiegowanie. wykonaj opens
 * the tables and stops before any write when a sales row of A111 has no goods card or a table
 * cannot be held. It then takes PARAGONY and the turnover exclusively, rebuilds the date's
 * sold-out list and receipt brackets, and reads the date's existing turnover rows. Next come the
 * sales pass over A111, which empties A111 at its end, and POLICZ_ZWROTY, which refills A111 with
 * the date's returns for the returns pass. The documents, shop header, top-ups and chart data
 * follow. Last, the turnover is reopened shared and KONIEC.NIE is removed. The passes share the
 * maps of existing rows, the header change naglowek_ and the pass totals d_, so their order
 * matters.
 */
#include "sales/day_end_posting.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_table.h"
#include "sales/day_end_tables.h"
#include "sales/goods_lookup.h"
#include "sales/register_days.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <map>
#include <optional>
#include <set>

namespace torva::sales {

using namespace torva::text::literals;
namespace fs = std::filesystem;
using core::Decimal;
using detail::Tabela;
using detail::tabela;

namespace {

// Copies a view into a std::string, so the `_mz` literals can be passed wherever a string is
// taken.
std::string mz(std::string_view s) { return std::string(s); }

// The four TRESC values whose rows of the date istniejace gathers, in the order it seeks them;
// "SKUP " keeps its trailing space to match the stored field text.
const std::array<std::string, 4> kTresci{"VEDUV", "ZWROT", "KAUCJ", "SKUP "};

// One row of A111.
struct Wiersz {
    // KOD stays padded as stored, because it is compared padded; VAT is trimmed.
    std::string kod, vat;
    // Quantity has three decimals; price and value have two.
    Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2};
};

// A turnover row of the date found before the posting.
struct Istniejacy {
    // The row's record number in the turnover.
    std::uint32_t rekord = 0;
    // Set when an A111 row of this run matched the row; zeruj zeroes the rows left unseen.
    bool widziany = false;
};

// One pass's totals, reset at the start of each przebieg. Goods are at sale prices and zakup at
// purchase prices. roznica and roznica_u are the register value less price × quantity, for goods
// and for services. kaucje and skup hold packaging with positive and negative quantities.
struct Dokumenty {
    Decimal towary{0, 2}, uslugi{0, 2}, uslugi_vat{0, 2}, zakup{0, 2};
    Decimal roznica{0, 2}, roznica_u{0, 2}, kaucje{0, 2}, skup{0, 2};
};

// One posting of one date, made afresh by each DO_MAG call; its fields carry the state between the
// steps of wykonaj.
class Ksiegowanie {
public:
    Ksiegowanie(std::string data, Decimal rabat, Decimal narzut) : data_(std::move(data)), rabat_(rabat), narzut_(narzut) {}
    // True once the day is posted, the turnover is shared again and KONIEC.NIE is removed.
    bool wykonaj(const Przedzialy& przedzialy);

private:
    bool otworz_wylacznie(Tabela& t, const std::string& alias, const std::string& plik);
    void istniejace();
    void przedzialy(const Przedzialy& p);
    std::vector<Wiersz> wiersze_a111();
    bool znajdz_karte(const std::string& kod_kasy);
    Decimal poprzednio_w_naglowku();
    void przebieg(bool sprzedaz, std::map<std::string, Istniejacy>& wlasne);
    void zeruj(std::map<std::string, Istniejacy>& wiersze, bool w_naglowku);
    void zmien_stany();
    void dokument(const std::string& kontrahent, const std::string& numer, const std::string& dowod,
                  const std::function<void(Tabela&)>& ustaw, bool dopisz = true, const std::string& ro = "r",
                  const std::string& data = {});
    void braki(const std::string& kod_kasy, Decimal ilosc);
    void doladowania();
    void wykres();
    void postep(int pasek, std::size_t zrobione, std::size_t razem);

    std::string data_;
    Decimal rabat_, narzut_;
    Tabela ob_, ma_, maga_, a111_, paragony_, braki_t_, dowody_, godziny_, historia_;
    // The date's existing turnover rows by kind. Sales and returns are keyed by KOD plus the price
    // written eight wide with two decimals; deposits and buy-backs are keyed by KOD alone.
    std::map<std::string, Istniejacy> sprzedaz_, zwroty_, kaucje_, skup_;
    // A package's day: the import's rows of the registers it does not cover.
    std::map<std::string, Istniejacy> odczytu_;
    // True when any row of the date existed, i.e. the day was posted before. Only then are rows
    // the history no longer has zeroed.
    bool powtorka_ = false;
    // The day's register-sales document: "  1", or the one a shop package
    // brought under its own number (sales/register_days.h), whose lines are
    // then the day's sales rows.
    std::string dowod_ = "  1";
    bool z_paczki_ = false;
    // The date's "VEDUV" document was there before this run: an earlier
    // posting put the date's sales rows into the header. Rows that only the
    // readout import made were never in it.
    bool zaksiegowany_ = false;
    // The last LP given. New rows continue after it.
    long lp_ = 0;
    // The change the passes make to the shop header's sale-price value, applied to MAGA once both
    // passes are done.
    Decimal naglowek_{0, 2};
    Dokumenty d_;
    // Register codes without a card, shown at the end.
    std::set<std::string> bez_kartotek_;
    // Register values of the sales pass per card NUMER, for the chart.
    std::map<std::string, Decimal> grupy_;
    bool pokazuj_ = false, bez_grup_ = false;
    std::string dostawcy_;  // the alias of the suppliers' table, "" when none opened
};

// The blue framed box with a shadow used for the progress bars.
core::RamkaOptions ramka_niebieska() {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    return o;
}

// A path in the shop directory, resolved from SCIEZKA.
fs::path w_sklepie(std::string_view plik) { return sys::resolve_path(core::rs().SCIEZKA) / std::string(plik); }

// Inside the end of day's unit of work a table the posting opens itself is
// held whole and covered by the unit before its first write; false when it
// stays held elsewhere. Outside a unit nothing.
bool w_jednostce(Tabela& t) {
    core::Jednostka* j = core::Jednostka::otwarta();
    if (!j || !t) return true;
    // A table open shared and not yet held as a whole is locked whole first; one already held goes
    // straight to the unit.
    if (t->shared() && !t->file_locked()) {
        core::obszary().select(t.alias);
        if (!core::CHRON_DBF(5)) return false;
    }
    j->obejmij(*t.t);
    return true;
}

// Any area open under the alias is closed first, so that the table can be reopened unshared. On
// success `t` points to the newly selected table.
bool Ksiegowanie::otworz_wylacznie(Tabela& t, const std::string& alias, const std::string& plik) {
    auto& wa = core::obszary();
    if (int n = wa.area_of(alias)) wa.close(n);
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    if (!core::OTWORZ_DBF(plik, false, 5, o)) return false;
    t = Tabela{};
    t.alias = alias;
    t.t = wa.table();
    return true;
}

// The date's rows of the four kinds, through the order TRESC + DATA + RO +
// DOWOD + LP (or a pass over the table where it is missing).
void Ksiegowanie::istniejace() {
    core::RunState& r = core::rs();
    xbase::Table& t = *ob_.t;
    auto wez = [&] {
        if (ob_.tekst("DATA") != data_ || ob_.tekst("RO") != "r") return;
        const std::string tresc = ob_.tekst("TRESC"), kod = ob_.tekst("KOD");
        const std::string cena = ob_.liczba("CENA_D").str(8, 2);
        if (tresc == "VEDUV") {
            // A package's day: lines of another number are not the day's
            // posting. The import's rows hold the sales of the registers the
            // package does not cover: the day posted whole into the
            // package's lines takes them over (they go to 0 below).
            if (z_paczki_ && wiersz_odczytu(t)) {
                // An import row is keyed with its record number, so each one stays separate. Only
                // rows with a quantity are taken.
                if (!ob_.liczba("ILOSC").is_zero()) odczytu_.emplace(kod + cena + std::to_string(t.recno()), Istniejacy{t.recno()});
                return;
            }
            if (z_paczki_ && ob_.tekst("DOWOD") != dowod_) return;
            sprzedaz_.try_emplace(kod + cena, Istniejacy{t.recno()});
        }
        else if (tresc == "ZWROT") zwroty_.try_emplace(kod + cena, Istniejacy{t.recno()});
        else if (tresc == "KAUCJ") kaucje_.try_emplace(kod, Istniejacy{t.recno()});
        else if (tresc == "SKUP ") skup_.try_emplace(kod, Istniejacy{t.recno()});
    };
    // With the SS order each kind is sought by TRESC + DATA; otherwise the whole table is passed
    // in natural order.
    if (t.set_order(r.SS)) {
        for (const std::string& tresc : kTresci)
            for (bool b = t.seek(tresc + data_, true); b && !t.eof() && ob_.tekst("TRESC") == tresc && ob_.tekst("DATA") == data_;
                 t.skip())
                wez();
    } else {
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) wez();
    }
    // The turnover is left in its OBROT order.
    t.set_order(r.OBROT);
    powtorka_ = !sprzedaz_.empty() || !zwroty_.empty() || !kaucje_.empty() || !skup_.empty() || !odczytu_.empty();
}

// Brings the date's PARAGONY rows in line with the day's brackets. Each bracket is found by KWOTA,
// the zlotys right-aligned in seven characters, or appended. For example, bracket 12 with 3
// receipts of 38.40 becomes KWOTA "     12" with ILOSC 3 and WARTOSC 38.40. Stored brackets of the
// date that the day no longer has are set to 0. A failed append skips its bracket.
void Ksiegowanie::przedzialy(const Przedzialy& p) {
    xbase::Table& t = *paragony_.t;
    const bool porzadek = !t.orders().empty();
    if (porzadek) t.set_order(1);
    // Where a KWOTA repeats, emplace keeps the first record; the later ones are neither updated
    // nor zeroed.
    std::map<std::string, std::uint32_t> dnia;  // KWOTA -> record
    if (porzadek) {
        // The first order is sought by the date alone.
        for (bool b = t.seek(data_, true); b && !t.eof() && paragony_.tekst("DATA") == data_; t.skip())
            dnia.emplace(paragony_.tekst("KWOTA"), t.recno());
    } else {
        for (t.go_top(); !t.eof(); t.skip())
            if (paragony_.tekst("DATA") == data_) dnia.emplace(paragony_.tekst("KWOTA"), t.recno());
    }
    std::set<std::uint32_t> tkniete;
    for (const auto& [kwota, przedzial] : p) {
        const std::string k = core::pad_left(std::to_string(kwota), 7);
        auto it = dnia.find(k);
        if (it == dnia.end()) {
            if (t.append_blank() != xbase::LockStatus::Ok) continue;
            paragony_.ustaw("DATA", data_);
            paragony_.ustaw("KWOTA", k);
        } else {
            t.go(it->second);
        }
        tkniete.insert(t.recno());
        // Fields are written only when they differ.
        if (paragony_.liczba("ILOSC") != Decimal::whole(przedzial.ilosc) || paragony_.liczba("WARTOSC") != przedzial.wartosc) {
            paragony_.ustaw("ILOSC", Decimal::whole(przedzial.ilosc));
            paragony_.ustaw("WARTOSC", przedzial.wartosc);
        }
        t.commit();
    }
    for (const auto& [k, rek] : dnia) {
        if (tkniete.count(rek)) continue;
        t.go(rek);
        paragony_.ustaw("ILOSC", Decimal(0, 0));
        paragony_.ustaw("WARTOSC", Decimal(0, 2));
        t.commit();
    }
}

// All A111 rows are read into memory, in its first order when it has one (KOD + price), before the
// pass writes elsewhere.
std::vector<Wiersz> Ksiegowanie::wiersze_a111() {
    std::vector<Wiersz> w;
    xbase::Table& t = *a111_.t;
    t.set_order(t.orders().empty() ? 0 : 1);
    for (t.go_top(); !t.eof(); t.skip()) {
        Wiersz x;
        x.kod = a111_.tekst("KOD");
        x.vat = a111_.obciete("VAT");
        x.ilosc = a111_.liczba("ILOSC");
        x.cena = a111_.liczba("CENA");
        x.wartosc = a111_.liczba("WARTOSC");
        w.push_back(std::move(x));
    }
    return w;
}

// The card of an A111 row, found as the end of day found it: by the
// register code, else by the register's goods number (PLU) that the date's
// receipt lines give with that code (a code changed on the card since the
// sale). The cards stand on it.
bool Ksiegowanie::znajdz_karte(const std::string& kod_kasy) {
    // On success the card stands current in the goods cards, where przebieg reads and writes it.
    if (SZUKAJ_W_MA(kod_kasy)) return true;
    if (!historia_) return false;
    xbase::Table& h = *historia_.t;
    // Padded to 13 as HISTORIA's KOD is compared. The first line of the date with that code and a
    // non-blank PLU gives the PLU.
    const std::string kod = core::pad_right(core::ALLTRIM(kod_kasy), 13);
    const std::uint32_t rekord = h.recno();
    const int porzadek = h.order();
    std::string plu;
    auto wez = [&] {
        if (historia_.tekst("DATA") != data_ || historia_.tekst("KOD") != kod) return false;
        plu = historia_.tekst("PLU");
        return !core::ALLTRIM(plu).empty();
    };
    if (h.set_order("H_10")) {
        for (bool b = h.seek(data_ + kod, true); b && !h.eof() && historia_.tekst("DATA") == data_ &&
                                                 historia_.tekst("KOD") == kod;
             h.skip())
            if (wez()) break;
    } else {
        h.set_order(0);
        for (h.go_top(); !h.eof(); h.skip())
            if (wez()) break;
    }
    // The history's order and record are put back, since braki and other readers share it.
    h.set_order(porzadek);
    if (rekord) h.go(rekord);
    return !plu.empty() && WG_PLU(plu);
}

// The stock hook is given the turnover and header aliases with bez_blokad set, as both tables are
// already held. It is called after each turnover row written or changed.
void Ksiegowanie::zmien_stany() {
    core::OpcjeStanow o;
    o.bez_blokad = true;
    o.obrot = ob_.alias;
    o.maga = maga_.alias;
    core::zmien_stany(o);
}

// Draws a bar of up to 40 cells on screen row 11 + pasek from column 20, redrawn every 200 rows
// and at the last. For 1000 rows, row 400 gives 40 × 400 / 1000 = 16 cells.
void Ksiegowanie::postep(int pasek, std::size_t zrobione, std::size_t razem) {
    if (!console::has_console() || razem == 0) return;
    if (zrobione % 200 != 0 && zrobione != razem) return;
    const int dl = static_cast<int>(40 * zrobione / razem);
    console::console().screen().put(11 + pasek, 20, std::string(static_cast<std::size_t>(dl), '\xdb'),
                                    console::parse_colour("W+/B"));
}

// A sold-out goods item: its BRAKI_T record of the date.
void Ksiegowanie::braki(const std::string& kod_kasy, Decimal ilosc) {
    if (!braki_t_) return;
    std::string godzina;
    if (historia_ && historia_->set_order("H_10")) {
        const std::string k = data_ + core::pad_right(core::ALLTRIM(kod_kasy), 13);
        for (bool b = historia_->seek(k, true); b && !historia_->eof() && historia_.tekst("DATA") == data_ &&
                                                historia_.tekst("KOD") == core::pad_right(core::ALLTRIM(kod_kasy), 13);
             historia_->skip())
            godzina = historia_.tekst("GODZINA");
    }
    std::string dostawca;
    if (!dostawcy_.empty()) {
        Tabela d = tabela(dostawcy_, "");
        if (d && d->seek(ma_.tekst("DOSTAWCA"), false, true)) dostawca = d.tekst("NAZWA");
    }
    auto& wa = core::obszary();
    wa.select(braki_t_.alias);
    if (!core::APPEND_B(5)) return;  // a failed append skips the record
    braki_t_.ustaw("KOD", ma_.tekst("KOD"));
    braki_t_.ustaw("NAZWA", ma_.tekst("NAZWA"));
    braki_t_.ustaw("DATA", data_);
    braki_t_.ustaw("DZIEN", ilosc);
    braki_t_.ustaw("DOSTAWCA", dostawca);
    if (godzina.size() >= 4) braki_t_.ustaw("GODZINA", godzina.substr(0, 2) + ":" + godzina.substr(2, 2));
    core::ODBLOK(braki_t_.alias);
}

// Posts every A111 row onto its card and into the turnover. A row matching an existing row of the
// date updates it; otherwise a row is appended. The totals for the pass's documents go into d_.
void Ksiegowanie::przebieg(bool sprzedaz, std::map<std::string, Istniejacy>& wlasne) {
    // Returns go under document "  2". Sales go under the day's sales document.
    const std::string tresc = sprzedaz ? "VEDUV" : "ZWROT", dowod = sprzedaz ? dowod_ : "  2";
    xbase::Table& ob = *ob_.t;
    xbase::Table& ma = *ma_.t;
    const std::vector<Wiersz> wiersze = wiersze_a111();
    d_ = Dokumenty{};
    std::size_t n = 0;
    for (const Wiersz& w : wiersze) {
        postep(sprzedaz ? 0 : 1, ++n, wiersze.size());
        if (pokazuj_ && console::has_console()) {
            auto& e = console::console().screen();
            e.put(6, 1, "REKORD->A111" + core::pad_left(std::to_string(n), 6), console::parse_colour("W+/R"));
            e.put(7, 1, "KOD - " + core::pad_right(core::ALLTRIM(w.kod), 13), console::parse_colour("W+/R"));
        }
        // A zero-quantity row is skipped without marking its existing row seen, so zeruj zeroes
        // that row.
        if (w.ilosc.is_zero()) continue;
        // For example, 2.49 × 3.000 gives 7.47.
        const Decimal p = (w.cena * w.ilosc).rounded(2);
        const bool usl = detail::usluga(w.kod);
        // wykonaj checked only the sales rows. Returns rows from POLICZ_ZWROTY can still land
        // here, and are listed at the end.
        if (!znajdz_karte(w.kod)) {
            bez_kartotek_.insert(core::ALLTRIM(w.kod));
            continue;
        }
        const std::string kod = ma_.tekst("KOD");
        // Packaging counts only in the sales pass. A positive quantity is a deposit (KAUCJ,
        // document "  4"), a negative one a buy-back (SKUP, "  3").
        const bool opak = ma_.tekst("RODZAJT") == "O" && sprzedaz;
        // The row posted before, when there is one.
        Istniejacy* jest = nullptr;
        if (powtorka_ || !wlasne.empty() || !kaucje_.empty() || !skup_.empty()) {
            std::map<std::string, Istniejacy>& gdzie = opak ? (w.ilosc.sign() > 0 ? kaucje_ : skup_) : wlasne;
            // The key is built from the card's KOD and the A111 price, as istniejace built it from
            // the turnover's KOD and CENA_D.
            auto it = gdzie.find(opak ? kod : kod + w.cena.str(8, 2));
            if (it != gdzie.end()) jest = &it->second;
        }
        // A new row takes the card's purchase price; an existing row keeps the purchase price it
        // was posted with.
        Decimal stara_ilosc(0, 3), cena_z = ma_.liczba("CENA_Z");
        if (jest) {
            ob.go(jest->rekord);
            stara_ilosc = ob_.liczba("ILOSC");
            cena_z = ob_.liczba("CENA_Z");
        }
        // The sales pass puts the day's whole value in (an earlier
        // posting's share is taken out once, see poprzednio_w_naglowku);
        // the returns pass moves the header by each row's change.
        const bool w_naglowku = !sprzedaz;
        // Sales pass: a row stored as 2 at 5.00 and now 3 adds 15.00, and the earlier share comes
        // out in wykonaj. Returns pass: stored −1 and now −2 at 5.00 adds −10.00 + 5.00 = −5.00.
        if (!usl) naglowek_ += p - (w_naglowku ? (stara_ilosc * w.cena).rounded(2) : Decimal(0, 2));
        // The card.
        if (!usl) {
            // A new row takes its whole quantity off the card. An existing row is moved by the
            // difference further on.
            if (!jest) ma_.ustaw("ILOSCK2", ma_.liczba("ILOSCK2") - w.ilosc);
            const std::string ost = ma_.tekst("OST_OPER");
            // OST_OPER only ever moves forward, or is set when blank.
            if (ost < data_ || core::ALLTRIM(ost).empty()) ma_.ustaw("OST_OPER", data_);
            if (opak) {
                if (w.ilosc.sign() > 0) d_.kaucje += p;
                else d_.skup += p;
            } else {
                d_.towary += p;
                d_.zakup += (w.ilosc * cena_z).rounded(2);
            }
        } else {
            // A service whose card has no price is taken at the register's value.
            const Decimal kwota = ma_.liczba("CENA_D").is_zero() ? w.wartosc : p;
            d_.uslugi += kwota;
            d_.uslugi_vat += detail::vat_z_brutto(kwota, ma_.obciete("VAT"));
        }
        ma.commit();
        // For example, a register value of 7.20 against 7.47 gives −0.27.
        const Decimal roznica = w.wartosc - p;
        if (detail::usluga(kod)) d_.roznica_u += roznica;
        else d_.roznica += roznica;
        if (!jest) {
            if (ob.append_blank() == xbase::LockStatus::Ok) {
                ob_.ustaw("KOD", kod);
                ob_.ustaw("CENA_D", w.cena);
                ob_.ustaw("RO", "r");
                ob_.ustaw("DATA", data_);
                ob_.ustaw("DOWOD", opak ? (w.ilosc.sign() > 0 ? "  4" : "  3") : dowod);
                ob_.ustaw("VAT", w.vat.empty() ? ma_.obciete("VAT") : w.vat);
                ob_.ustaw("CENA_Z", ma_.liczba("CENA_Z"));
                ob_.ustaw("TRESC", opak ? (w.ilosc.sign() > 0 ? "KAUCJ" : "SKUP ") : tresc);
                ob_.ustaw("ILOSC", w.ilosc);
                // LP continues after the highest LP of the date's documents.
                ob_.ustaw("LP", PODAJ_LP(++lp_));
                ob_.ustaw("ROZNICA", roznica);
                ob.commit();
                zmien_stany();
            }
        } else {
            jest->widziany = true;
            if (ob_.liczba("ROZNICA") != roznica) ob_.ustaw("ROZNICA", roznica);
            const bool zmiana = stara_ilosc != w.ilosc;
            if (zmiana) {
                ob_.ustaw("ILOSC", w.ilosc);
                if (!usl) {
                    // For example, a row stored as 2 and now 3 gives ILOSCK2 + 2 − 3, i.e. one
                    // more off the card.
                    ma_.ustaw("ILOSCK2", ma_.liczba("ILOSCK2") + stara_ilosc - w.ilosc);
                    ma.commit();
                }
            }
            ob.commit();
            if (zmiana) zmien_stany();
        }
        sys::fault_point("koniec_dnia:wiersz", ob_->path());
        // Goods whose card stock is exactly zero after the row get a sold-out record; packaging
        // and services never do.
        if (!usl && !opak && ma_.liczba("ILOSCK2").is_zero()) braki(w.kod, w.ilosc);
        if (sprzedaz && !bez_grup_) grupy_[ma_.tekst("NUMER")] += w.wartosc;
    }
    // The rows of this date that the history no longer has.
    if (powtorka_) {
        // Unseen sales rows leave the header alone, since the earlier share was taken out whole;
        // unseen returns rows move it.
        zeruj(wlasne, !sprzedaz);
        if (sprzedaz) {
            zeruj(kaucje_, false);
            zeruj(skup_, false);
            // Never in the header: the import writes none.
            zeruj(odczytu_, false);
        }
    }
    // A111 is emptied so that POLICZ_ZWROTY can fill it with the returns.
    a111_->zap();
}

// What the date's last posting put into the shop header with its sales
// pass: the value of its goods and packaging rows at their prices before
// discount. Its documents keep it: the "VEDUV" document's goods value and
// price difference together (the day's discount and surcharge cancel out)
// less the price differences it wrote on the rows, plus the deposits and
// buy-backs. The rows' quantities cannot tell it: an import after that
// posting raises them, and its lines were never in the header.
Decimal Ksiegowanie::poprzednio_w_naglowku() {
    // Worked case: goods 100.00, discount 2.00, price differences −1.50 and deposits 4.00 are
    // stored as TOWARY_D 98.00 and ROZNICA 0.50, giving 98.50. The deposits' OPAKOW_D of −4.00
    // raises it to 102.50. Taking off the rows' ROZNICA of −1.50 gives 104.00.
    Decimal w(0, 2);
    xbase::Table& d = *dowody_.t;
    d.set_order("D_KONTRA");
    if (d.seek(std::string("VEDUV") + data_ + "r" + dowod_, false, true))
        w += dowody_.liczba("TOWARY_D") + dowody_.liczba("ROZNICA");
    if (d.seek(std::string("KAUCJ") + data_ + "r" + "  4", false, true)) w -= dowody_.liczba("OPAKOW_D");
    if (d.seek(std::string("SKUP ") + data_ + "r" + "  3", false, true)) w -= dowody_.liczba("OPAKOW_D");
    xbase::Table& ob = *ob_.t;
    for (const auto* wiersze : {&sprzedaz_, &kaucje_, &skup_})
        for (const auto& [klucz, r] : *wiersze) {
            ob.go(r.rekord);
            if (!detail::usluga(ob_.tekst("KOD"))) w -= ob_.liczba("ROZNICA");
        }
    return w;
}

// Zeroes the quantity and difference of each unseen row and gives the quantity back to its card.
// With `w_naglowku` it also lowers the header by quantity × CENA_D. Rows already at zero are
// passed over.
void Ksiegowanie::zeruj(std::map<std::string, Istniejacy>& wiersze, bool w_naglowku) {
    xbase::Table& ob = *ob_.t;
    for (auto& [k, w] : wiersze) {
        if (w.widziany) continue;
        ob.go(w.rekord);
        const Decimal ilosc = ob_.liczba("ILOSC");
        if (ilosc.is_zero() && ob_.liczba("ROZNICA").is_zero()) continue;
        const std::string kod = ob_.tekst("KOD");
        const bool usl = detail::usluga(kod);
        if (!usl && w_naglowku) naglowek_ -= (ilosc * ob_.liczba("CENA_D")).rounded(2);
        if (!usl && WG_PLU(kod)) {
            ma_.ustaw("ILOSCK2", ma_.liczba("ILOSCK2") + ilosc);
            ma_->commit();
        }
        ob.go(w.rekord);
        ob_.ustaw("ILOSC", Decimal(0, 3));
        ob_.ustaw("ROZNICA", Decimal(0, 2));
        ob.commit();
        zmien_stany();
    }
}

// The date's document of a contractor, found or (with `dopisz`) appended,
// then `ustaw` on it. DOWODY is locked as a whole by the end of day.
void Ksiegowanie::dokument(const std::string& kontrahent, const std::string& numer, const std::string& dowod,
                           const std::function<void(Tabela&)>& ustaw, bool dopisz, const std::string& ro,
                           const std::string& data) {
    // The key is the contractor padded to 5, the date, RO and the number padded to 3. For example,
    // "RABAT" with "" gives "RABAT" + date + "r" + three blanks.
    const std::string dz = data.empty() ? data_ : data;
    xbase::Table& d = *dowody_.t;
    d.set_order("D_KONTRA");
    const std::string klucz = core::pad_right(kontrahent, 5) + dz + ro + core::pad_right(dowod, 3);
    // When the document is missing and `dopisz` is false, nothing is written and `ustaw` is not
    // called.
    if (!d.seek(klucz, false, true)) {
        if (!dopisz || d.append_blank() != xbase::LockStatus::Ok) return;
        dowody_.ustaw("KONTRAHENT", kontrahent);
        dowody_.ustaw("DATA", dz);
        dowody_.ustaw("RO", ro);
        dowody_.ustaw("NUMER", numer);
        dowody_.ustaw("DOWOD", dowod);
    }
    ustaw(dowody_);
    d.commit();
}

// Books the day's phone top-ups. The shop's first LACZA entry with AUTOMAT "T" gives the top-up
// code and the contractor. The quantities of all the date's sales rows of that code are summed
// into one "p" row, which is appended or overwritten. The card moves by the change, and the
// contractor's document gets the VAT split.
void Ksiegowanie::doladowania() {
    core::RunState& r = core::rs();
    auto& wa = core::obszary();
    // Opened by wykonaj before anything was written, when the chain has it.
    if (!wa.table("LACZA_DM")) return;
    Tabela l;
    l.alias = "LACZA_DM";
    l.t = wa.table("LACZA_DM");
    std::string kod, doladuj;
    bool jest = false;
    for (l->go_top(); !l->eof(); l->skip())
        if (l.obciete("VEDUV") == std::to_string(r.NRMAG) && l.tekst("AUTOMAT") == "T") {
            kod = l.obciete("KOD");
            doladuj = l.obciete("DOLADUJ");
            jest = !kod.empty() && !doladuj.empty();
            break;
        }
    // LACZA_DM is closed here whether or not an entry was found.
    wa.close(wa.area_of("LACZA_DM"));
    if (!jest) return;
    xbase::Table& ob = *ob_.t;
    // The top-up card's rows carry its own KOD.
    const std::string kod5 = WG_PLU(kod) ? ma_.tekst("KOD") : core::pad_left(kod, 5);
    ob.set_order(r.OBROT);
    Decimal sprzedane(0, 3);
    bool sprzedany = false;
    for (bool b = ob.seek(kod5 + data_ + "r" + "VEDUV", true); b && !ob.eof() && ob_.tekst("KOD") == kod5 &&
                                                            ob_.tekst("DATA") == data_ && ob_.tekst("RO") == "r" &&
                                                            ob_.tekst("TRESC") == "VEDUV";
         ob.skip()) {
        sprzedane += ob_.liczba("ILOSC");
        sprzedany = true;
    }
    if (!sprzedany) return;
    const core::TabVatu v = core::U_TAB_VATU(data_);
    Decimal stara(0, 3);
    // The date's "p" row for this contractor is found and overwritten, so a repeated run does not
    // append a second one.
    if (ob.seek(kod5 + data_ + "p" + core::pad_right(doladuj, 5), true) && ob_.tekst("KOD") == kod5 &&
        ob_.tekst("DATA") == data_ && ob_.tekst("RO") == "p" && ob_.tekst("TRESC") == core::pad_right(doladuj, 5)) {
        stara = ob_.liczba("ILOSC");
    } else {
        if (ob.append_blank() != xbase::LockStatus::Ok) return;
        ob_.ustaw("DATA", data_);
        ob_.ustaw("RO", "p");
        ob_.ustaw("KOD", kod5);
        ob_.ustaw("TRESC", doladuj);
        // CENA_D is 1.00 per unit, with the first VAT rate of the date.
        ob_.ustaw("CENA_D", Decimal(100, 2));
        ob_.ustaw("CENA_Z", cena_doladowania());
        ob_.ustaw("VAT", core::ALLTRIM(v.stawki[0]));
        ob_.ustaw("DOWOD", "  1");
        ob_.ustaw("KOD_K", kod5);
    }
    ob_.ustaw("ILOSC", sprzedane);
    ob.commit();
    zmien_stany();
    // The card takes only the change, e.g. a stored 40 and now 50 takes 10 more off.
    if (stara != sprzedane && WG_PLU(kod5)) {
        ma_.ustaw("ILOSCK2", ma_.liczba("ILOSCK2") + sprzedane - stara);
        ma_->commit();
    }
    const Decimal vat = detail::vat_z_brutto(sprzedane, v.stawki[0]);
    dokument(doladuj, mz("SP.DOŁADOW"_mz), "  1",
             [&](Tabela& d) {
                 d.ustaw("VAT_22", vat);
                 d.ustaw("KWOTA_22", sprzedane - vat);
                 d.ustaw("ZAKUP_T", sprzedane - vat);
                 d.ustaw("TOWARY_Z", sprzedane - vat);
                 d.ustaw("CZY_V", "D");
                 d.ustaw("DATA_R", sys::today().text());
             },
             true, "p");
}

// The chart data: the day's sales per goods group, and the month rebuilt.
void Ksiegowanie::wykres() {
    const fs::path dni = w_sklepie("GRAFIKA") / "GR_DNI.DBF";
    if (bez_grup_ || !sys::file_exists(dni)) return;
    auto& wa = core::obszary();
    const std::string s = core::rs().SCIEZKA;
    Decimal razem(0, 2);
    std::string pole = ":";
    for (const auto& [numer, w] : grupy_) {
        razem += w;
        pole += "[" + core::ALLTRIM(numer) + "]" + w.text() + ":";
    }
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "GR_DNI";
    if (!core::OTWORZ_DBF(s + "GRAFIKA/GR_DNI", true, 5, o)) return;
    Tabela d;
    d.alias = "GR_DNI";
    d.t = wa.table();
    if (!w_jednostce(d)) {
        wa.close(wa.area_of("GR_DNI"));
        return;
    }
    d->set_order(0);
    std::optional<std::uint32_t> rek;
    std::map<std::string, Decimal> miesiac;
    Decimal miesiac_razem(0, 2);
    const std::string mc = data_.substr(0, 6);
    // The date's record is overwritten, or a record is appended. When the date repeats, the last
    // record found is taken.
    for (d->go_top(); !d->eof(); d->skip()) {
        const std::string dz = d.tekst("DATA");
        if (dz == data_) rek = d->recno();
    }
    bool ok = rek ? (d->go(*rek), core::CHRON_REK(5, true)) : core::APPEND_B(5);
    if (ok) {
        d.ustaw("DATA", data_);
        d.ustaw("RAZEM", razem);
        d.ustaw("POLE", pole);
        core::ODBLOK("GR_DNI");
    }
    // The month from all its days.
    for (d->go_top(); !d->eof(); d->skip()) {
        if (d.tekst("DATA").substr(0, 6) != mc) continue;
        miesiac_razem += d.liczba("RAZEM");
        const std::string p = d.tekst("POLE");
        std::size_t i = 0;
        // Each "[group]value:" pair is read. Parsing of a record stops at a ':' before the ']', or
        // when either sign is missing. A value that does not parse is passed over.
        while ((i = p.find('[', i)) != std::string::npos) {
            const std::size_t z = p.find(']', i), k = p.find(':', i);
            if (z == std::string::npos || k == std::string::npos || k < z) break;
            if (auto w = Decimal::parse(p.substr(z + 1, k - z - 1))) miesiac[p.substr(i + 1, z - i - 1)] += *w;
            i = k;
        }
    }
    wa.close(wa.area_of("GR_DNI"));
    if (!sys::file_exists(w_sklepie("GRAFIKA") / "GR_MCE.DBF")) return;
    wa.select(0);
    o.alias = "GR_MCE";
    if (!core::OTWORZ_DBF(s + "GRAFIKA/GR_MCE", true, 5, o)) return;
    Tabela m;
    m.alias = "GR_MCE";
    m.t = wa.table();
    if (!w_jednostce(m)) {
        wa.close(wa.area_of("GR_MCE"));
        return;
    }
    m->set_order(0);
    std::optional<std::uint32_t> rm;
    // The last record of the month is rewritten with its DATA kept; a new one gets the posting
    // date.
    for (m->go_top(); !m->eof(); m->skip())
        if (core::ALLTRIM(m.tekst("DATA")).substr(0, 6) == mc) rm = m->recno();
    ok = rm ? (m->go(*rm), core::CHRON_REK(5, true)) : core::APPEND_B(5);
    if (ok) {
        std::string pm = ":";
        for (const auto& [numer, w] : miesiac) pm += "[" + numer + "]" + w.text() + ":";
        m.ustaw("DATA", rm ? m.tekst("DATA") : data_);
        m.ustaw("RAZEM", miesiac_razem);
        m.ustaw("POLE", pm);
        core::ODBLOK("GR_MCE");
    }
    wa.close(wa.area_of("GR_MCE"));
    std::error_code ec;
    // The GRAFIKA index file is removed once both tables are rewritten.
    sys::remove_file(w_sklepie("GRAFIKA") / "GR.CDX", ec);
}

bool Ksiegowanie::wykonaj(const Przedzialy& przedzialy_dnia) {
    core::RunState& r = core::rs();
    const std::string s = r.SCIEZKA;
    auto& wa = core::obszary();
    a111_ = tabela("A111", s + "A111", false);
    ma_ = tabela(r.KARTOTEKA, s + r.KARTOTEKA);
    maga_ = tabela(r.MAGA, s + r.MAGA, false);
    dowody_ = tabela("DOWODY", s + "DOWODY");
    godziny_ = tabela("GODZINY", s + "GODZINY");
    historia_ = tabela("HISTORIA", s + "HISTORIA");
    // HISTORIA may be missing; znajdz_karte and braki then work without it.
    if (!a111_ || !ma_ || !maga_ || !dowody_ || !godziny_) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!"});
        return false;
    }
    // An empty A111 means nothing was read, and the day stays open.
    a111_->go_top();
    if (a111_->eof()) {
        core::KOMUNIK({"Brak danych"});
        return false;
    }
    // Every sale needs its card before anything is written: a day posted
    // without one would lose that sale from stock and documents and still
    // be closed. The day stays open instead.
    for (const Wiersz& w : wiersze_a111())
        if (!w.ilosc.is_zero() && !znajdz_karte(w.kod)) {
            core::KOMUNIK({mz("BRAK KARTOTEKI DLA TOWARU !"_mz), "KOD: " + core::ALLTRIM(w.kod), "",
                           mz("ZAKOŃCZENIE DNIA NIE MOŻE BYĆ WYKONANE"_mz)});
            return false;
        }
    braki_t_ = tabela("BRAKI_T", s + "BRAKI_T");
    if (!braki_t_) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!", mz("(brak dostępu do BRAKI_T)"_mz)});
        return false;
    }
    // PARAGONY must be held alone for the bracket rewrite.
    if (!otworz_wylacznie(paragony_, "PARAGONY", s + "PARAGONY")) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!",
                       mz("PARAGONY są otwarte na innym stanowisku"_mz)});
        return false;
    }
    // The turnover held by this station alone for the posting.
    if (!otworz_wylacznie(ob_, r.OBROT, s + r.OBROT)) {
        wa.close(wa.area_of("PARAGONY"));
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = r.OBROT;
        core::OTWORZ_DBF(s + r.OBROT, true, 5, o);
        core::KOMUNIK({mz("Zakończenia dnia nie zostało"_mz), "wykonane !!",
                       mz("Obroty sklepu są otwarte na innym stanowisku"_mz)});
        return false;
    }
    ob_->set_order(r.OBROT);
    // A table the posting cannot have once it holds PARAGONY and the
    // turnover alone: both given back (the turnover shared again, as the
    // rest of the end of day reads it) and the day not ended.
    auto bez_dostepu = [&](std::string_view powod) {
        wa.close(wa.area_of("PARAGONY"));
        wa.close(wa.area_of(r.OBROT));
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = r.OBROT;
        core::OTWORZ_DBF(s + r.OBROT, true, 5, o);
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!", std::string(powod)});
        return false;
    };
    // All three tables are covered by the unit before the first write.
    if (!w_jednostce(ob_) || !w_jednostce(paragony_) || !w_jednostce(braki_t_))
        return bez_dostepu(mz("(brak dostępu do BRAKI_T)"_mz));
    // The phone top-ups' settings: the posting writes their purchase from
    // them, so a LACZA that stays held fails it before anything is written.
    if (sys::file_exists(sys::resolve_path("LACZA.DBF"))) {
        const int przed = wa.selected();
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = "LACZA_DM";
        const bool ok = wa.table("LACZA_DM") || core::OTWORZ_DBF("LACZA", true, 5, o);
        wa.select(przed);
        if (!ok) return bez_dostepu(mz("(brak dostępu do LACZA)"_mz));
    }
    // Either case of a marker file counts.
    pokazuj_ = sys::file_exists(w_sklepie("pokazuj.")) || sys::file_exists(w_sklepie("POKAZUJ."));
    bez_grup_ = sys::file_exists(w_sklepie("BEZ_GRUP.")) || sys::file_exists(w_sklepie("bez_grup."));
    {
        bool wlasny = false;
        // The shop's own suppliers' table is used when its TAB_S entry is marked skomputeryzowany
        // or inny, otherwise the common one. When the number repeats, the last matching entry
        // wins.
        for (const auto& sk : r.TAB_S)
            if (sk.numer == std::to_string(r.NRMAG)) wlasny = sk.skomputeryzowany || sk.inny;
        Tabela d = tabela("DOSTAWCA", wlasny ? s + "DOSTAWCA" : "DOSTAWCA");
        if (d && d->set_order("DOSTAWCA")) dostawcy_ = d.alias;
    }

    // BRAKI_T: the date's sold-out list is made anew.
    {
        xbase::Table& b = *braki_t_.t;
        std::vector<std::uint32_t> dnia;
        b.set_order(0);
        for (b.go_top(); !b.eof(); b.skip())
            if (braki_t_.tekst("DATA") == data_) dnia.push_back(b.recno());
        wa.select(braki_t_.alias);
        for (std::uint32_t rek : dnia) {
            b.go(rek);
            if (!core::CHRON_REK(5, true)) continue;
            braki_t_.ustaw("DATA", "");
            core::ODBLOK(braki_t_.alias);
        }
    }

    {
        const auto z_paczki = dokumenty_z_paczki(*dowody_.t, ob_.t, data_);
        if (auto it = z_paczki.find(data_); it != z_paczki.end()) {
            z_paczki_ = true;
            dowod_ = it->second.dowod;
        }
    }
    // istniejace must run before both passes. The count of existing returns then starts the
    // returns' LP.
    istniejace();
    const long zwrotow = static_cast<long>(zwroty_.size());
    // The brackets are written before PARAGONY is let go.
    przedzialy(przedzialy_dnia);
    wa.close(wa.area_of("PARAGONY"));

    std::optional<core::SavedArea> ramka;
    if (console::has_console()) {
        ramka = core::RAMKA(10, 18, 13, 61, ramka_niebieska());
        console::console().screen().put(10, 20, " SPRZEDAŻ / ZWROTY "_mz, console::parse_colour("W+/B"));
    }

    // The sales pass.
    dowody_->set_order("D_KONTRA");
    // Tells whether an earlier posting's sales document exists, and so whether
    // poprzednio_w_naglowku has an earlier share to take out.
    zaksiegowany_ = dowody_->seek(std::string("VEDUV") + data_ + "r" + dowod_, false, true);
    const Decimal poprzednio = zaksiegowany_ ? poprzednio_w_naglowku() : Decimal(0, 2);
    lp_ = powtorka_ ? OSTATNIE_LP(data_, dowod_) : 0;
    przebieg(true, sprzedaz_);
    naglowek_ -= poprzednio;
    // The deposit and buy-back documents are appended only for a non-zero total; an existing one
    // is overwritten even with zero. TOWARY_D is net of discount and surcharge, and ROZNICA takes
    // them back, so together they still hold goods plus differences.
    if (!d_.towary.is_zero() || !d_.uslugi.is_zero() || !d_.kaucje.is_zero() || !d_.skup.is_zero()) {
        const Decimal kaucje = d_.kaucje, skup = d_.skup;
        dokument("KAUCJ", "KAUCJE", "  4", [&](Tabela& d) { d.ustaw("OPAKOW_D", -kaucje); }, !kaucje.is_zero());
        dokument("SKUP ", "SKUP", "  3", [&](Tabela& d) { d.ustaw("OPAKOW_D", -skup); }, !skup.is_zero());
        dokument("VEDUV", "1", dowod_, [&](Tabela& d) {
            d.ustaw("TOWARY_D", d_.towary - rabat_ + narzut_);
            d.ustaw("OPAKOW_D", Decimal(0, 2));
            d.ustaw("USLUGI_D", d_.uslugi);
            d.ustaw("USLUGI_VAT", d_.uslugi_vat);
            d.ustaw("ROZNICA", d_.roznica + rabat_ - narzut_);
            d.ustaw("ROZNICA_U", d_.roznica_u);
            d.ustaw("TOWARY_Z", d_.zakup);
        });
        // GODZINY's date record gets the day's purchase value, when it exists.
        if (godziny_->seek(data_, false, true)) {
            godziny_.ustaw("ZAKUP", d_.zakup);
            godziny_->commit();
        }
    }

    sys::fault_point("koniec_dnia:sprzedaz", ob_->path());
    // The returns pass.
    Decimal rabat_zw(0, 2), narzut_zw(0, 2);
    // The returns' discount shares are added to zeros here; A111 is refilled with the returns.
    POLICZ_ZWROTY(data_, rabat_zw, narzut_zw);
    // New returns rows are numbered after the count of the date's existing returns rows.
    lp_ = zwrotow;
    przebieg(false, zwroty_);
    if (!d_.towary.is_zero() || !d_.uslugi.is_zero() || !d_.kaucje.is_zero() || !d_.skup.is_zero()) {
        dokument("ZWROT", "2", "  2", [&](Tabela& d) {
            d.ustaw("TOWARY_D", d_.towary);
            d.ustaw("USLUGI_D", d_.uslugi);
            d.ustaw("USLUGI_VAT", d_.uslugi_vat);
            d.ustaw("ROZNICA", Decimal(0, 2));
            d.ustaw("ROZNICA_U", Decimal(0, 2));
            d.ustaw("TOWARY_Z", Decimal(0, 2));
        });
    }
    // The returns' discount lowers the day's "RABAT" document (made afresh
    // by this end of day when the day had discounts, else it holds the
    // returns' share alone); a surcharge makes a missing "NARZU".
    if (!rabat_zw.is_zero() || !rabat_.is_zero())
        dokument("RABAT", "RABAT", "", [&](Tabela& d) {
            // For example, a day's RABAT of 10.00 with 1.50 of returns' discount becomes 8.50.
            d.ustaw("TOWARY_D", rabat_.is_zero() ? rabat_zw : d.liczba("TOWARY_D") - rabat_zw);
        }, !rabat_zw.is_zero());
    if (!narzut_zw.is_zero())
        dokument("NARZU", "NARZUT", "", [&](Tabela& d) {
            // An existing surcharge document is left as it is when the day had a surcharge.
            if (narzut_.is_zero()) d.ustaw("TOWARY_D", narzut_zw);
        });

    // The shop header.
    maga_->go_top();
    // Only the header's first record is moved, and its DATA only forward.
    if (!maga_->eof()) {
        maga_.ustaw("ROZCHOD", maga_.liczba("ROZCHOD") + naglowek_);
        maga_.ustaw("WARTOSCK", maga_.liczba("WARTOSCK") - naglowek_);
        maga_.ustaw("PRAWDA", maga_.liczba("PRAWDA") - naglowek_);
        if (maga_.tekst("DATA") < data_ || core::ALLTRIM(maga_.tekst("DATA")).empty()) maga_.ustaw("DATA", data_);
        maga_->commit();
    }
    sys::fault_point("koniec_dnia:naglowek", ob_->path());
    doladowania();
    if (ramka) core::REST_EK(*ramka);
    // Two heading lines and at most 16 codes are listed.
    if (!bez_kartotek_.empty()) {
        std::vector<std::string> l{"KODY W KASACH", "BRAK KARTOTEK"};
        for (const std::string& k : bez_kartotek_) {
            if (l.size() >= 18) break;
            l.push_back(k);
        }
        core::KOMUNIK(l);
    }
    wykres();

    // The turnover shared again; the day is closed.
    wa.close(wa.area_of(r.OBROT));
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = r.OBROT;
    if (!core::OTWORZ_DBF(s + r.OBROT, true, 5, o)) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!"});
        return false;
    }
    std::error_code ec;
    sys::remove_file(w_sklepie("KONIEC.NIE"), ec);
    return true;
}

}  // namespace

// Each call posts with a fresh Ksiegowanie, so no state is carried between days.
bool DO_MAG(const std::string& data, Decimal rabat, Decimal narzut, const Przedzialy& przedzialy) {
    Ksiegowanie k(data, rabat, narzut);
    return k.wykonaj(przedzialy);
}

// Fills A111 with the date's returns (DATA_ZW), one row per KOD padded to 13 plus the price nine
// wide. Lines with no returned quantity and service lines are passed over. Quantities and values
// go in negative, and the card's name is read when the card is found. A failed append drops its
// row.
void POLICZ_ZWROTY(const std::string& data, Decimal& rabat, Decimal& narzut) {
    core::RunState& r = core::rs();
    Tabela z = tabela("ZWROTY", r.SCIEZKA + "ZWROTY");
    Tabela a = tabela("A111", r.SCIEZKA + "A111", false);
    if (!z || !a) return;
    std::map<std::string, std::pair<Wiersz, std::string>> wiersze;  // key -> row, name
    const bool porzadek = z->set_order("ZWROT_ZW");
    auto wez = [&] {
        const Decimal ilosc_zw = z.liczba("ILOSC_ZW");
        if (ilosc_zw.is_zero() || detail::usluga(z.tekst("KOD"))) return;
        const Decimal cena = z.liczba("CENA").rounded(2);
        const std::string klucz = core::pad_right(z.tekst("KOD"), 13) + cena.str(9, 2);
        auto [it, nowy] = wiersze.try_emplace(klucz);
        if (nowy) {
            it->second.first.kod = z.tekst("KOD");
            it->second.first.vat = z.obciete("VAT");
            it->second.first.cena = cena;
            if (SZUKAJ_W_MA(z.tekst("KOD"))) it->second.second = tabela(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA).tekst("NAZWA");
        }
        it->second.first.ilosc -= ilosc_zw;
        it->second.first.wartosc -= (ilosc_zw * cena).rounded(2);
        const Decimal rb = z.liczba("RABAT");
        // The line's discount is shared by the returned part. For example, a RABAT of 3.00 on
        // ILOSC 4 with 1 returned gives 0.75. A negative RABAT is a surcharge and is added to
        // `narzut` as a positive value.
        const Decimal udzial = Decimal::divide(rb * ilosc_zw, z.liczba("ILOSC"), 2);
        if (rb.sign() > 0) rabat += udzial;
        else narzut -= udzial;
    };
    if (porzadek) {
        for (bool b = z->seek(data, false); b && !z->eof() && z.tekst("DATA_ZW") == data; z->skip()) wez();
    } else {
        for (z->go_top(); !z->eof(); z->skip())
            if (z.tekst("DATA_ZW") == data) wez();
    }
    for (auto& [k, w] : wiersze) {
        if (a->append_blank() != xbase::LockStatus::Ok) continue;
        a.ustaw("NAZWA", w.second);
        a.ustaw("KOD", w.first.kod);
        a.ustaw("VAT", w.first.vat);
        a.ustaw("CENA", w.first.cena);
        a.ustaw("ILOSC", w.first.ilosc);
        a.ustaw("WARTOSC", w.first.wartosc);
    }
    a->commit();
}

// The highest LP among the date's rows of the sales document `dowod`, deposits "  4" and buy-backs
// "  3"; 0 when there are none or the turnover is not open. The turnover's order and record are
// put back afterwards.
long OSTATNIE_LP(const std::string& data, const std::string& dowod) {
    core::RunState& r = core::rs();
    Tabela ob = tabela(r.OBROT, r.SCIEZKA + r.OBROT);
    if (!ob) return 0;
    long lp = 0;
    const std::uint32_t bylo = ob->recno();
    const int porzadek = ob->order();
    auto wez = [&] {
        const std::string t = ob.tekst("TRESC"), d = ob.tekst("DOWOD");
        if (ob.tekst("DATA") != data) return;
        if ((t == "VEDUV" && d == dowod) || (t == "KAUCJ" && d == "  4") || (t == "SKUP " && d == "  3"))
            lp = std::max(lp, PODAJ_LP(ob.tekst("LP")));
    };
    if (ob->set_order(r.SS)) {
        for (const std::string& t : {std::string("VEDUV"), std::string("KAUCJ"), std::string("SKUP ")})
            for (bool b = ob->seek(t + data, true); b && !ob->eof() && ob.tekst("TRESC") == t && ob.tekst("DATA") == data;
                 ob->skip())
                wez();
    } else {
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) wez();
    }
    ob->set_order(porzadek);
    ob->go(bylo);
    return lp;
}

// The layout of GR_DNI and GR_MCE: the date, the total, and the "[group]value:" list, which holds
// at most 200 characters.
std::vector<xbase::FieldSpec> struktura_wykresu() { return {{"DATA", 'C', 8, 0}, {"RAZEM", 'N', 12, 2}, {"POLE", 'C', 200, 0}}; }

}  // namespace torva::sales
