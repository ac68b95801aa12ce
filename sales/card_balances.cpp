/*
 * Works out the running balances of customer cards in KARTY_NR over the NUMER order, either for
 * one card from its current record on (STANY_KART) or for the whole table (PRZELICZ_KARTY). Both
 * walk a card's records in that order: a receipt adds its points and value, a gift takes points
 * off, and STAN_P, STAN_W, PLU and the STER_2 mark are written. STANY_KART starts from the balance
 * held on the card's previous record and lets Polozenie put back the table's order, record and the
 * selected area. PRZELICZ_KARTY starts every card from zero, collects all balances in one pass,
 * then writes them in record order. Both look their fields up through Pola and return early when
 * any of the six is missing.
 */
#include "sales/card_balances.h"

#include "core/run_state.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/loyalty_kit.h"
#include "sys/files.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace torva::sales {

using namespace lojalnosc;

namespace {

// The indexes of the six fields both routines need; a field the table lacks gives a negative index
// and makes pelne() false.
struct Pola {
    int numer, stan_p, stan_w, plu, ster_2, wartosc;
    bool pelne() const { return numer >= 0 && stan_p >= 0 && stan_w >= 0 && plu >= 0 && ster_2 >= 0 && wartosc >= 0; }
};

Pola pola(const xbase::Table& t) {
    return {t.field_index("NUMER"), t.field_index("STAN_P"),  t.field_index("STAN_W"),
            t.field_index("PLU"),   t.field_index("STER_2"), t.field_index("WARTOSC")};
}

// Parses the leading digits of the trimmed PLU text, so " 00042" gives 42; a blank or non-numeric
// value leaves n at 0.
int numer_plu(std::string_view plu) {
    const std::string p = core::ALLTRIM(plu);
    int n = 0;
    std::from_chars(p.data(), p.data() + p.size(), n);
    return n;
}

// The five-digit form written to PLU: 42 becomes "00042".
std::string tekst_plu(int n) { return core::pad_left(std::to_string(n), 5, '0'); }

// The highest sequence number of the table.
int najwyzszy_plu(xbase::Table& t, int f_plu) {
    int n = 0;
    // With a PLU tag the bottom record in that order holds the highest number, and the tag is left
    // selected, so the caller sets its own order again. Without the tag every record is scanned
    // for the maximum; an empty table gives 0.
    if (t.set_order("PLU")) {
        t.go_bottom();
        if (!t.eof()) n = numer_plu(t.raw(f_plu));
        return n;
    }
    for (t.go_top(); !t.eof(); t.skip()) n = std::max(n, numer_plu(t.raw(f_plu)));
    return n;
}

// The record, order and selection put back when the scope ends.
class Polozenie {
public:
    // Remembers record, order and selected work area before selecting the alias; the destructor
    // sets the order before going back to the record, then reselects the old area.
    Polozenie(xbase::Table& t, std::string_view alias)
        : t_(t), rekord_(t.recno()), porzadek_(t.order()), obszar_(core::obszary().selected()) {
        core::obszary().select(alias);
    }
    ~Polozenie() {
        t_.set_order(porzadek_);
        t_.go(rekord_);
        core::obszary().select(obszar_);
    }

private:
    xbase::Table& t_;
    std::uint32_t rekord_;
    int porzadek_, obszar_;
};

}  // namespace

void STANY_KART(std::string_view alias) {
    xbase::Table* tp = core::obszary().table(alias);
    if (!tp || tp->eof()) return;
    xbase::Table& t = *tp;
    const Pola f = pola(t);
    if (!f.pelne()) return;
    Polozenie polozenie(t, alias);
    // The lock is taken, and later released, only when the table is shared and not already
    // file-locked, so a lock the caller already holds is left in place.
    const bool moj_zamek = t.shared() && !t.file_locked();
    if (moj_zamek && !probuj(kCzekaj, [&] { return t.lock_file() == xbase::LockStatus::Ok; })) return;
    const std::uint32_t rekord = t.recno();
    // Without a NUMER tag nothing is worked out and only the lock taken here is released.
    if (t.set_order("NUMER")) {
        t.go(rekord);
        const std::string numer(t.raw(f.numer));
        std::int64_t stan_p = 0;
        Decimal stan_w(0, 2);
        int plu = 0;
        bool oznaczyc = false;
        // The record just before the start, in NUMER order, carries the card's balances so far
        // when it belongs to the same card. Its "*" is cleared and the card marked, so the mark
        // moves on to the card's new last record.
        t.skip(-1);
        if (!t.bof() && t.recno() != rekord && t.raw(f.numer) == numer) {
            stan_p = calkowita(t, "STAN_P");
            stan_w = Decimal::from_field(t, f.stan_w);
            plu = numer_plu(t.raw(f.plu));
            if (t.raw(f.ster_2) == "*") {
                t.set_text(f.ster_2, " ");
                oznaczyc = true;
            }
        } else {
            // Otherwise the start is the card's first record. A blank PLU gets the table's highest
            // plus one (highest 00041 gives 42) and marks the card; najwyzszy_plu left the order
            // on PLU, so NUMER is set again.
            t.go(rekord);
            if (core::ALLTRIM(t.raw(f.plu)).empty()) {
                plu = najwyzszy_plu(t, f.plu) + 1;
                oznaczyc = true;
                t.set_order("NUMER");
            } else {
                plu = numer_plu(t.raw(f.plu));
            }
        }
        t.go(rekord);
        std::uint32_t ostatni = rekord;
        // From the start to the card's last record, each record gets the running balance including
        // itself: a gift (prezent) takes its points off, any other record adds its points and
        // WARTOSC. A stored STAN_P that differs, or any "*" met, marks the card.
        for (; !t.eof() && t.raw(f.numer) == numer; t.skip()) {
            const std::int64_t pkt = punkty_rekordu(t);
            if (prezent(t)) {
                stan_p -= pkt;
            } else {
                stan_p += pkt;
                stan_w += Decimal::from_field(t, f.wartosc);
            }
            if (calkowita(t, "STAN_P") != stan_p) oznaczyc = true;
            core::ustaw_pole(t, "STAN_P", stan_p);
            core::ustaw_pole(t, "STAN_W", stan_w);
            // A blank PLU inside the card takes the card's number, so all its records share one.
            if (core::ALLTRIM(t.raw(f.plu)).empty()) t.set_text(f.plu, tekst_plu(plu));
            if (t.raw(f.ster_2) == "*") {
                t.set_text(f.ster_2, " ");
                oznaczyc = true;
            }
            ostatni = t.recno();
        }
        // Among the records walked only the last one gets the "*", since the loop cleared every
        // mark it met.
        if (oznaczyc) {
            t.go(ostatni);
            t.set_text(f.ster_2, "*");
        }
        t.commit();
    }
    if (moj_zamek) t.unlock_all();
}

bool PRZELICZ_KARTY(bool cicho) {
    const std::string plik = core::rs().SCIEZKA + "KARTY_NR";
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return false;
    Otwarte o;
    xbase::Table* tp = o.otworz(plik, "KARTY_NR_P", false, true, cicho);
    if (!tp) return false;
    xbase::Table& t = *tp;
    const Pola f = pola(t);
    // Deleted records are hidden so they neither add to a balance nor split a card's run of
    // records.
    if (!f.pelne() || !t.set_order("NUMER")) return false;
    t.set_hide_deleted(true);
    const int f_kasa = t.field_index("KASA"), f_w = t.field_index("PUNKTY_W"), f_s = t.field_index("PUNKTY_S");
    const int f_stan_p = f.stan_p;
    // The whole part of a numeric field rounded down, e.g. 12.9 gives 12; a missing field counts
    // 0.
    auto cale = [&](int pole) {
        if (pole < 0) return std::int64_t{0};
        return Decimal::from_field(t, pole).rounded(0, core::Zaokraglenie::WDol).units();
    };
    // First the walk in the order NUMER works every record's balances out;
    // then they are written in the table's own order, a record only where
    // something differs.
    struct Saldo {
        std::uint32_t rekord;
        std::int64_t stan_p;
        Decimal stan_w;
        int plu;
        // True on a card's last record in NUMER order.
        bool ostatni;
    };
    std::vector<Saldo> salda;
    salda.reserve(t.record_count());
    std::string numer;
    std::int64_t stan_p = 0;
    Decimal stan_w(0, 2);
    int plu = 0;
    for (t.go_top(); !t.eof(); t.skip()) {
        // A new card starts when NUMER changes, and also on the very first record because plu is
        // still 0. The previous entry is then marked as its card's last and both balances restart,
        // so PLU numbers the cards 1, 2, 3 in NUMER order.
        if (plu == 0 || t.raw(f.numer) != numer) {
            if (!salda.empty()) salda.back().ostatni = true;
            numer = t.raw(f.numer);
            stan_p = 0;
            stan_w = Decimal(0, 2);
            ++plu;
        }
        // A record with blank KASA, or every record when the table has no KASA field, counts as a
        // gift and takes PUNKTY_W times 10000 plus PUNKTY_S off. Any other record adds PUNKTY_W
        // plus PUNKTY_S and its WARTOSC: a balance of 10 followed by a receipt with 3 and 2 points
        // gives 15.
        const bool dar = f_kasa < 0 || t.raw(f_kasa).find_first_not_of(' ') == std::string_view::npos;
        const std::int64_t w = cale(f_w), ps = cale(f_s);
        if (dar) {
            stan_p -= w * 10000 + ps;
        } else {
            stan_p += w + ps;
            stan_w += Decimal::from_field(t, f.wartosc);
        }
        salda.push_back({t.recno(), stan_p, stan_w, plu, false});
    }
    if (!salda.empty()) salda.back().ostatni = true;
    // The table's last record in its natural order is marked too.
    t.set_order(0);
    t.go_bottom();
    // xBase record numbers start at 1, so 0 for an empty table matches no entry.
    const std::uint32_t ostatni_w_tabeli = t.eof() ? 0 : t.recno();
    // Sorting by record number makes the writes go through the file in its own order.
    std::sort(salda.begin(), salda.end(), [](const Saldo& a, const Saldo& b) { return a.rekord < b.rekord; });
    // The fields' decimals let the computed balances be compared at the scale the fields store
    // them.
    const int dec_p = static_cast<int>(t.fields()[static_cast<std::size_t>(f_stan_p)].decimals),
              dec_w = static_cast<int>(t.fields()[static_cast<std::size_t>(f.stan_w)].decimals);
    // A blank field always counts as differing, so it is written even when the balance is 0;
    // otherwise the field's scaled value is compared with the computed one at the same scale.
    auto rozne = [&](int pole, std::int64_t wartosc) {
        return t.raw(pole).find_first_not_of(' ') == std::string_view::npos || t.scaled(pole) != wartosc;
    };
    for (const Saldo& s : salda) {
        t.go(s.rekord);
        const Decimal p = Decimal::whole(s.stan_p);
        if (rozne(f_stan_p, p.in(dec_p))) p.to_field(t, f_stan_p);
        if (rozne(f.stan_w, s.stan_w.in(dec_w))) s.stan_w.to_field(t, f.stan_w);
        const std::string plu_t = tekst_plu(s.plu);
        if (t.raw(f.plu) != plu_t) t.set_text(f.plu, plu_t);
        // A record is marked when it ends its card or is the last record of the table; every other
        // record gets a blank, and a field is written only when it differs.
        const char* ster = s.ostatni || s.rekord == ostatni_w_tabeli ? "*" : " ";
        if (t.raw(f.ster_2) != ster) t.set_text(f.ster_2, ster);
    }
    t.commit();
    return true;
}

}  // namespace torva::sales
