#include "stock/turnover_pass.h"

#include "core/goods_codes.h"
#include "core/run_state.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace torva::stock {

using core::Decimal;

PolaObrotu pola_obrotu(const xbase::Table& ob) {
    PolaObrotu p{ob.field_or_throw("KOD"),   ob.field_or_throw("DATA"),   ob.field_or_throw("RO"),
                 ob.field_or_throw("ILOSC"), ob.field_or_throw("CENA_D"), ob.field_or_throw("STAN"),
                 ob.field_or_throw("TRESC"), ob.field_index("ROZNICA"),   true};
    const std::string& nazwa = core::rs().OBROT;
    for (const auto& o : ob.orders())
        if (o.name == nazwa) p.pelny_klucz = o.key.find("RO") != std::string::npos;
    return p;
}

WierszRuchu wiersz_ruchu(const xbase::Table& ob, const PolaObrotu& p) {
    WierszRuchu w;
    const std::string_view data = ob.raw(p.data), ro = ob.raw(p.ro);
    std::memcpy(w.m.klucz.data(), data.data(), std::min<std::size_t>(8, data.size()));
    if (p.pelny_klucz) {
        const std::string_view tresc = ob.raw(p.tr), cena = ob.raw(p.cd);
        w.m.klucz[8] = ro.empty() ? ' ' : ro[0];
        std::memcpy(w.m.klucz.data() + 9, tresc.data(), std::min<std::size_t>(5, tresc.size()));
        // STR(CENA_D,8,2): the stored N9.2 without its first position when it is blank.
        const std::string c = cena.size() == 9 && cena[0] == ' ' ? std::string(cena.substr(1))
                                                                 : Decimal::from_field(ob, p.cd).str(8, 2);
        std::memcpy(w.m.klucz.data() + 14, c.data(), std::min<std::size_t>(8, c.size()));
    }
    w.m.rekord = ob.recno();
    w.data = std::string(data);
    w.ro = ro.empty() ? ' ' : ro[0];
    w.stan = Decimal::from_field(ob, p.st);
    w.cena = Decimal::from_field(ob, p.cd);
    return w;
}

std::uint32_t pierwszy_rekord_okresu(xbase::Table& ob, std::string_view od, std::string_view do_) {
    // The order's keys alone: no record is read, and a date whose first
    // record is deleted still counts from where that record lies.
    std::uint32_t pierwszy = ob.record_count() + 1;
    if (!ob.scan_keys("DATA", od, do_, [&](std::string_view, std::uint32_t n) { pierwszy = std::min(pierwszy, n); }))
        return 1;
    return pierwszy;
}

std::vector<std::vector<KartaZakresu>> karty_zakresu(xbase::Table& ma, int uklad,
                                                      const std::vector<catalogue::PozycjaZakresu>& zakres) {
    std::vector<std::vector<std::pair<std::uint32_t, KartaZakresu>>> grupy(zakres.size());
    const int f_kod = ma.field_or_throw("KOD"), f_naz = ma.field_or_throw("NAZWA"), f_num = ma.field_or_throw("NUMER"),
              f_dos = ma.field_or_throw("DOSTAWCA"), f_p2 = ma.field_or_throw("ILOSCP2"),
              f_cid = ma.field_or_throw("CENA_ID");
    const int f_klucz = uklad == 2 ? f_dos : f_num;
    // A group number in whatever form the card or the group register holds
    // it; a supplier's short code as stored.
    const int szer = static_cast<int>(ma.fields()[static_cast<std::size_t>(f_num)].length);
    auto klucz = [&](std::string_view k) { return uklad == 2 ? std::string(k) : core::klucz_numeru(k, szer); };
    std::unordered_map<std::string, std::size_t> gdzie;
    for (std::size_t i = 0; i < zakres.size(); ++i) gdzie.emplace(klucz(zakres[i].klucz), i);
    Polozenie p(ma);
    ma.set_order(0);
    for (ma.go_top(); !ma.eof(); ma.skip()) {
        // A removed card (not yet packed away) takes no part: its code may
        // already stand on a new card, whose rows would then count twice.
        if (ma.deleted()) continue;
        auto it = gdzie.find(klucz(ma.raw(f_klucz)));
        if (it == gdzie.end() || kod_uslugi(ma.raw(f_kod))) continue;
        grupy[it->second].push_back({ma.recno(),
                                     {ma.text(f_kod), ma.text(f_naz), ma.text(f_num), ma.text(f_dos),
                                      Decimal::from_field(ma, f_p2), Decimal::from_field(ma, f_cid)}});
    }
    std::vector<std::vector<KartaZakresu>> out(zakres.size());
    for (std::size_t i = 0; i < grupy.size(); ++i) {
        auto& g = grupy[i];
        std::stable_sort(g.begin(), g.end(), [](const auto& a, const auto& b) {
            return a.second.nazwa != b.second.nazwa ? a.second.nazwa < b.second.nazwa : a.first < b.first;
        });
        out[i].reserve(g.size());
        for (auto& [rekord, k] : g) out[i].push_back(std::move(k));
    }
    return out;
}

}  // namespace torva::stock
