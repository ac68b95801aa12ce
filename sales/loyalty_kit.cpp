#include "sales/loyalty_kit.h"

#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"

namespace torva::sales::lojalnosc {

Otwarte::~Otwarte() {
    for (const auto& a : aliasy_)
        if (int n = core::obszary().area_of(a)) core::obszary().close(n);
}

xbase::Table* Otwarte::otworz(const std::string& plik, const std::string& alias, bool wspolnie, bool indeks,
                              bool cicho) {
    auto& wa = core::obszary();
    if (int n = wa.area_of(alias)) wa.close(n);
    wa.select(0);
    core::OpcjeOtwarcia o = cicho ? core::otwarcie_w_tle() : core::OpcjeOtwarcia{};
    o.alias = alias;
    auto cdx = sys::file_info(sys::resolve_path(plik + ".CDX"));
    o.indeks = indeks || (cdx && cdx->size >= 1000);
    if (!core::OTWORZ_DBF(plik, wspolnie, kCzekaj, o)) return nullptr;
    aliasy_.push_back(alias);
    return wa.table();
}

void Otwarte::zamknij(const std::string& alias) {
    if (int n = core::obszary().area_of(alias)) core::obszary().close(n);
    std::erase(aliasy_, alias);
}

std::string tekst(const xbase::Table& t, std::string_view pole) {
    const int f = t.field_index(pole);
    return f < 0 ? std::string() : t.text(f);
}

Decimal liczba(const xbase::Table& t, std::string_view pole) {
    const int f = t.field_index(pole);
    return f < 0 ? Decimal(0, 0) : Decimal::from_field(t, f);
}

std::int64_t calkowita(const xbase::Table& t, std::string_view pole) {
    return liczba(t, pole).rounded(0, core::Zaokraglenie::WDol).units();
}

void ustaw(xbase::Table& t, std::string_view pole, std::int64_t wartosc) { ustaw(t, pole, Decimal::whole(wartosc)); }

void ustaw(xbase::Table& t, std::string_view pole, Decimal wartosc) {
    const int f = t.field_index(pole);
    if (f >= 0) wartosc.to_field(t, f);
}

void ustaw(xbase::Table& t, std::string_view pole, std::string_view wartosc) {
    const int f = t.field_index(pole);
    if (f >= 0) t.set_text(f, wartosc);
}

bool prezent(const xbase::Table& karty_nr) { return core::ALLTRIM(tekst(karty_nr, "KASA")).empty(); }

std::int64_t punkty_rekordu(const xbase::Table& k) {
    const std::int64_t w = calkowita(k, "PUNKTY_W"), s = calkowita(k, "PUNKTY_S");
    return prezent(k) ? w * 10000 + s : w + s;
}

void zapisz_punkty_prezentu(xbase::Table& k, std::int64_t punkty) {
    ustaw(k, "PUNKTY_W", punkty / 10000);
    ustaw(k, "PUNKTY_S", punkty % 10000);
}

bool probuj(double sekundy, const std::function<bool()>& proba) {
    const std::uint64_t koniec = sys::ticks_ms() + static_cast<std::uint64_t>(sekundy * 1000);
    for (;;) {
        if (proba()) return true;
        if (sys::ticks_ms() >= koniec) return false;
        sys::sleep_ms(200);
    }
}

}  // namespace torva::sales::lojalnosc
