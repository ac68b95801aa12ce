// A check of a shop's tables after a test's run, worked out from the rows
// alone and independently of the routines that wrote them: the running
// stock of every stock operation and the cards' book stock recomputed from
// the operations, every row carrying its card's own code text, and the
// shop header's issue value recomputed from the posted sales rows.
//
// Until the shared tree check of the units of work lands, the program tests
// of goods codes and stock figures use this one; it reads the tables through
// the engine only (no business routine).
#pragma once

#include "core/decimal.h"
#include "core/goods_codes.h"
#include "core/text_helpers.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace torva::zirezu::testing {

struct WynikDrzewa {
    std::vector<std::string> bledy;  // one line per disagreement
    core::Decimal rozchod{0, 2};     // the posted sales' value (VEDUV rows after DATAR)
    std::string raport() const {
        std::string r;
        for (const auto& b : bledy) r += b + "\n";
        return r;
    }
};

// `sklep` the shop's folder, `n` its number. `naglowek`: also compare the
// header's ROZCHOD with the posted sales since the stocktaking date (for
// trees whose only issues are register sales).
inline WynikDrzewa sprawdz_drzewo(const std::filesystem::path& sklep, int n, bool naglowek = true) {
    using core::Decimal;
    WynikDrzewa w;
    auto otworz = [&](const std::string& plik) {
        auto o = xbase::Table::open(sklep / plik, {.shared = true, .read_only = true});
        if (!o.table) w.bledy.push_back("cannot open " + plik);
        return std::move(o.table);
    };
    const std::string nr = std::to_string(n);
    auto xx = otworz("XX" + nr + ".DBF");
    auto ma = otworz("MA" + nr + ".DBF");
    auto ob = otworz("OB" + nr + ".DBF");
    if (!xx || !ma || !ob) return w;
    auto pole = [](const xbase::Table& t, const char* p) { return t.text(t.field_or_throw(p)); };
    auto liczba = [](const xbase::Table& t, const char* p) { return Decimal::from_field(t, t.field_or_throw(p)); };
    xx->go_top();
    const std::string D = pole(*xx, "DATAR");

    struct Karta {
        std::string kod;
        Decimal k2{0, 3}, p2{0, 3};
    };
    std::map<std::string, Karta> karty;  // by the code's key
    for (ma->go_top(); !ma->eof(); ma->skip())
        if (!ma->deleted())
            karty[core::klucz_numeru(pole(*ma, "KOD"))] = {pole(*ma, "KOD"), liczba(*ma, "ILOSCK2"), liczba(*ma, "ILOSCP2")};

    // The rows of each item in the order the main tag sorts them (code text,
    // date, kind, content, price); the record number keeps equal keys apart.
    struct Wiersz {
        std::uint32_t rekord;
        std::string kod, data, ro, tresc;
        Decimal cena{0, 2}, ilosc{0, 3}, stan{0, 3};
    };
    std::map<std::string, std::vector<Wiersz>> pozycje;
    for (ob->go_top(); !ob->eof(); ob->skip()) {
        if (ob->deleted()) continue;
        Wiersz r{ob->recno(), pole(*ob, "KOD"), pole(*ob, "DATA"), pole(*ob, "RO"), pole(*ob, "TRESC"),
                 liczba(*ob, "CENA_D"), liczba(*ob, "ILOSC"), liczba(*ob, "STAN")};
        pozycje[core::klucz_numeru(r.kod)].push_back(std::move(r));
    }
    for (auto& [klucz, wiersze] : pozycje) {
        std::stable_sort(wiersze.begin(), wiersze.end(), [](const Wiersz& a, const Wiersz& b) {
            return std::tie(a.data, a.ro, a.tresc, a.cena) < std::tie(b.data, b.ro, b.tresc, b.cena);
        });
        auto karta = karty.find(klucz);
        Decimal stan(0, 3), spis(0, 3);
        for (const Wiersz& r : wiersze) {
            if (karta != karty.end() && r.kod != karta->second.kod)
                w.bledy.push_back("row " + std::to_string(r.rekord) + " has KOD '" + r.kod + "', its card '" +
                                  karta->second.kod + "'");
            const char ro = r.ro.empty() ? ' ' : r.ro[0];
            const bool licz = ro == 's' || ro == 'S';
            // The new period: counts from the stocktaking date, other rows after it.
            if (r.data < D || (r.data == D && !licz)) continue;
            if (licz) {
                stan += r.ilosc;
                spis += r.ilosc;
            } else if (ro == 'p' || ro == 'P') {
                stan += r.ilosc;
            } else if (ro == 'r' || ro == 'R') {
                stan -= r.ilosc;
                if (r.tresc == "VEDUV") w.rozchod += (r.ilosc * r.cena).rounded(2);
            }
            if (r.stan != stan)
                w.bledy.push_back("row " + std::to_string(r.rekord) + " of " + core::ALLTRIM(r.kod) + " " + r.data + " " +
                                  r.ro + ": STAN " + r.stan.text() + ", recomputed " + stan.text());
        }
        if (karta == karty.end()) continue;
        if (karta->second.k2 != stan)
            w.bledy.push_back("card " + core::ALLTRIM(karta->second.kod) + ": ILOSCK2 " + karta->second.k2.text() +
                              ", recomputed " + stan.text());
        if (karta->second.p2 != spis)
            w.bledy.push_back("card " + core::ALLTRIM(karta->second.kod) + ": ILOSCP2 " + karta->second.p2.text() +
                              ", counted " + spis.text());
    }
    if (naglowek) {
        const Decimal rozchod = liczba(*xx, "ROZCHOD"), wartoscp = liczba(*xx, "WARTOSCP"),
                      przychod = liczba(*xx, "PRZYCHOD"), wartosck = liczba(*xx, "WARTOSCK");
        if (rozchod != w.rozchod)
            w.bledy.push_back("header ROZCHOD " + rozchod.text() + ", posted sales " + w.rozchod.text());
        if (wartosck != wartoscp + przychod - rozchod)
            w.bledy.push_back("header WARTOSCK " + wartosck.text() + ", WARTOSCP + PRZYCHOD - ROZCHOD " +
                              (wartoscp + przychod - rozchod).text());
    }
    return w;
}

}  // namespace torva::zirezu::testing
