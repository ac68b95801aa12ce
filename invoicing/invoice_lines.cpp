/*
 * Computations for invoices made from receipts, with no screen or table access. They parse the
 * fixed-column receipt lines, compare line-by-line summing with grouped summing, and spread gross
 * values into VAT slots with their taxes. They also order the rate box, build the sale-date line
 * and form the invoice number. Sloty collects values through dodaj and reports each slot's tax
 * through vat, which takes either the summed line taxes or a tax recomputed from the slot's gross
 * sum, according to vat_z_linii.
 */
#include "invoicing/invoice_lines.h"

#include "core/dates.h"
#include "core/text_helpers.h"
#include "core/vat_amounts.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <map>
#include <utility>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;

namespace {

std::string kolumny(const std::string& w, std::size_t od, std::size_t ile) {
    // A start past the end gives an empty text, so short lines yield empty fields.
    return od < w.size() ? w.substr(od, ile) : std::string();
}

Decimal liczba(const std::string& tekst, int skala) {
    const auto d = Decimal::parse(ALLTRIM(tekst));
    // Unparseable or empty text becomes zero at the asked scale.
    return d ? d->rounded(skala) : Decimal(0, skala);
}

// The rate of a label as a whole number; nullopt for exempt or empty.
std::optional<long> stopa(std::string_view stawka) {
    const std::string s = ALLTRIM(stawka);
    // Only labels of plain digits count as rates, e.g. "23" gives 23, while "ZW" or "7%" give
    // nullopt.
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stol(s);
}

}  // namespace

std::vector<LiniaParagonu> linie_paragonow(const std::vector<std::string>& dbf,
                                           const std::vector<std::uint32_t>& rekordy) {
    std::vector<LiniaParagonu> out;
    for (std::size_t i = 0; i < dbf.size(); ++i) {
        const std::string& w = dbf[i];
        LiniaParagonu l;
        // Offsets here are 0-based: offset 0 is column 1.
        l.paragon = ALLTRIM(kolumny(w, 0, 4));
        l.wylaczona = kolumny(w, 4, 1) == "*";
        l.kod = ALLTRIM(kolumny(w, 6, 13));
        l.skrot = ALLTRIM(kolumny(w, 20, 11));
        l.ilosc = liczba(kolumny(w, 32, 10), 3);
        l.cena = liczba(kolumny(w, 44, 9), 2);
        // The discount is read from the last 9 characters only when the line is longer than 64
        // characters; shorter lines have no discount.
        l.rabat = liczba(w.size() >= 9 && w.size() > 64 ? w.substr(w.size() - 9) : std::string(), 2);
        // A line without a matching record number gets record 0.
        l.rekord = i < rekordy.size() ? rekordy[i] : 0;
        out.push_back(std::move(l));
    }
    return out;
}

Sumowanie porownaj_sumowanie(const std::vector<LiniaParagonu>& linie) {
    Sumowanie s;
    // Lines are grouped by code and price in hundredths; with ROUND, three lines of quantity 0.333
    // at 1.00 sum to 0.99 line by line, but their group gives 0.999 and so 1.00.
    std::map<std::pair<std::string, std::int64_t>, Decimal> grupy;
    for (const LiniaParagonu& l : linie) {
        if (l.wylaczona) continue;
        s.linie += l.wartosc();
        auto [it, nowa] = grupy.try_emplace({l.kod, l.cena.in(2)}, Decimal(0, 3));
        it->second += l.ilosc;
    }
    // The group's price is rebuilt from its hundredths at scale 2 before multiplying.
    for (const auto& [klucz, ilosc] : grupy) s.grupy += (ilosc * Decimal(klucz.second, 2)).rounded(2);
    return s;
}

Decimal podatek(Decimal brutto, std::string_view stawka) {
    const auto r = stopa(stawka);
    // Exempt, empty or non-numeric labels carry no tax.
    if (!r) return Decimal(0, 2);
    return core::vat_w_brutto(brutto, Decimal::whole(*r));
}

Slot slot_stawki(std::string_view etykieta, const core::TabVatu& tab) {
    const std::string e = ALLTRIM(etykieta);
    if (e.empty()) return kBrak;
    // Any "Z" in the label makes the line exempt before the table's rates are tried.
    if (e.find('Z') != std::string::npos || e.find('z') != std::string::npos) return kZwolniona;
    // Tried in order first, second, fourth, third, so when the third and fourth rates have the
    // same label the fourth slot wins.
    for (int s : {0, 1, 3, 2})
        if (e == ALLTRIM(tab.stawki[static_cast<std::size_t>(s)])) return static_cast<Slot>(s);
    // "0" or "00" reach the zero slot only when no table rate has that label.
    if (e == "0" || e == "00") return kZero;
    return kBrak;
}

void Sloty::dodaj(std::string_view etykieta, Decimal wartosc, const core::TabVatu& tab) {
    // Every value goes into the total, even one whose label matches no slot.
    razem += wartosc;
    const Slot s = slot_stawki(etykieta, tab);
    if (s == kBrak) return;
    brutto[s] += wartosc;
    // Line taxes are kept only for the four table rates; zero and exempt slots carry none.
    if (s <= kStawka4) podatki_linii[s] += podatek(wartosc, tab.stawki[static_cast<std::size_t>(s)]);
}

Decimal Sloty::vat(int slot, const core::TabVatu& tab) const {
    if (slot > kStawka4) return Decimal(0, 2);
    if (vat_z_linii) return podatki_linii[static_cast<std::size_t>(slot)];
    // A VAT invoice taxes the slot's gross sum once, e.g. 123.00 at rate 23 gives 23.00.
    return podatek(brutto[static_cast<std::size_t>(slot)], tab.stawki[static_cast<std::size_t>(slot)]);
}

std::vector<int> kolejnosc_ramki(const Sloty& s, const core::TabVatu& tab) {
    // A non-numeric fourth rate counts as 0 and is placed after the second.
    const long czwarta = stopa(tab.stawki[3]).value_or(0);
    std::vector<int> k{kStawka1};
    // e.g. with a fourth rate of 8 the order starts first, fourth, second.
    if (czwarta > 7) k.push_back(kStawka4);
    k.push_back(kStawka2);
    if (czwarta < 7) k.push_back(kStawka4);
    k.insert(k.end(), {kStawka3, kZero, kZwolniona});
    std::vector<int> out;
    for (int x : k)
        if (!s.brutto[static_cast<std::size_t>(x)].is_zero()) out.push_back(x);
    return out;
}

std::string data_kropki(sys::Date d) {
    const std::string t = d.text();
    // Inserts dots into the "yyyymmdd" text of the date, giving "yyyy.mm.dd".
    return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
}

std::vector<sys::Date> daty_paragonow(const std::vector<std::string>& paragony) {
    std::vector<sys::Date> out;
    for (const std::string& p : paragony)
        if (auto d = sys::Date::parse(core::CZESC(p, 2))) out.push_back(*d);
    return out;
}

std::string SP_CIAGLA(sys::Date faktura, const std::vector<sys::Date>& paragony) {
    if (paragony.empty()) return {};
    // Invoices dated up to the cut-off in the code get a month-of-sale line, and only when a
    // receipt is more than 7 days older than the invoice.
    if (faktura <= sys::Date{2013, 12, 31}) {
        const sys::Date najwczesniejsza = std::min(faktura, *std::min_element(paragony.begin(), paragony.end()));
        // e.g. a receipt 10 days before the invoice gives the line with that receipt's month in
        // the genitive and its year.
        if (faktura.day_number() - najwczesniejsza.day_number() <= 7) return {};
        return std::string("Miesiąc sprzedaży : "_mz) + core::NAZWA_MC(najwczesniejsza.month, 'D') + " " +
               std::to_string(najwczesniejsza.year);
    }
    // Later invoices list the distinct receipt dates: one date gives a delivery date, several give
    // the last one as the end of delivery.
    std::vector<sys::Date> rozne = paragony;
    std::sort(rozne.begin(), rozne.end());
    rozne.erase(std::unique(rozne.begin(), rozne.end()), rozne.end());
    if (rozne.size() == 1) return "Data dostawy " + data_kropki(rozne[0]);
    return std::string("Data zakończenia dostawy "_mz) + data_kropki(rozne.back());
}

std::optional<std::string> numer_faktury(std::string_view prefiks, long numer) {
    std::string n = ALLTRIM(prefiks) + "/" + std::to_string(numer);
    // e.g. prefix "ABC" with number 1234567 gives 11 characters and so nullopt.
    if (n.size() > 10) return std::nullopt;
    return n;
}

}  // namespace torva::invoicing
