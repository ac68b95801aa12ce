/*
 * Builds the list of shops for one run and walks it, making each shop current with core::ZMIENNE
 * before calling back. All tables are closed after any shop that fails, and the starting shop is
 * made current again at the end.
 */
#include "statistics/shop_loop.h"

#include "core/close_data.h"
#include "core/run_state.h"
#include "core/shops.h"

namespace torva::statistics {

std::vector<SklepPetli> sklepy_listy(ListaSklepow lista) {
    const auto& r = core::rs();
    auto pozycja = [&](const std::string& numer) -> std::size_t {
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
            if (r.TAB_S[i].numer == numer) return i + 1;
        return 0;
    };
    std::vector<SklepPetli> out;
    auto dodaj = [&](const std::string& numer, const std::string& nazwa) {
        // i is the shop's place in the list so far. z is filled in only once the whole list is
        // built.
        out.push_back({out.size(), 0, numer, nazwa, pozycja(numer)});
    };
    switch (lista) {
        case ListaSklepow::Aktywne:
            for (const auto& s : r.TAB_S) dodaj(s.numer, s.nazwa);
            break;
        case ListaSklepow::Lacznosc:
            for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
                if (i < r.CZYNNE[2].size() && r.CZYNNE[2][i]) dodaj(r.TAB_S[i].numer, r.TAB_S[i].nazwa);
            break;
        case ListaSklepow::Zirezu:
            for (const auto& s : r.CZYNNE_ZIREZU) dodaj(s.numer, s.nazwa);
            break;
        case ListaSklepow::Wszystkie:
            for (const auto& s : r.LISTA_SKLEPOW) dodaj(std::to_string(s.numer), s.nazwa);
            break;
    }
    for (auto& s : out) s.z = out.size();
    return out;
}

WynikPetli dla_sklepow(const PetlaSklepow& p, const std::function<bool(const SklepPetli&)>& sklep) {
    const int byl = core::rs().NRMAG;
    WynikPetli w;
    for (const SklepPetli& s : sklepy_listy(p.lista)) {
        if (p.postep) p.postep(s.i, s.z, s.nazwa);
        // When ZMIENNE fails, the callback is not called. Either failure closes every table before
        // the chosen course is taken.
        const bool ok = core::ZMIENNE(s.numer) && sklep(s);
        if (ok) continue;
        core::CLOSE_DATA();
        if (p.gdy_nie_otwarta == GdyNieOtwarta::Zakoncz) {
            w.zakonczona = true;
            break;
        }
        (p.gdy_nie_otwarta == GdyNieOtwarta::Pomin ? w.pominiete : w.przebyte).push_back(s.i);
    }
    if (p.zamknij) core::CLOSE_DATA();
    // A starting shop number of 0 or less is not switched back to.
    if (byl > 0) core::ZMIENNE(byl);
    return w;
}

}  // namespace torva::statistics
