// The one run over the shops of the statistics: each shop of the chosen
// list made current (ZMIENNE) in list order, the screen's own progress box
// told before each shop, and the screen's own course when a shop's tables
// do not open.
//
//   PetlaSklepow p;
//   p.lista = ListaSklepow::Lacznosc;
//   p.gdy_nie_otwarta = GdyNieOtwarta::Pomin;
//   p.postep = purchasing::postep_sklepow;    // or a box of the screen's own
//   auto w = dla_sklepow(p, [&](const SklepPetli& s) {
//       if (!core::OTWORZ_DBF(core::rs().SCIEZKA + "HISTORIA", true, 5)) return false;
//       ...                                   // gather the shop's figures
//       return true;
//   });
//   if (w.zakonczona) return;                 // GdyNieOtwarta::Zakoncz
//
// A shop whose callback answers false has all tables closed; it is left out
// (Pomin: its index goes to `pominiete`), ends the run (Zakoncz) or is
// passed over with what it has (Przejdz: `przebyte`). At the end the shop
// current at the start is current again, and with `zamknij` every table is
// closed (a screen that keeps one table per shop open clears it).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace torva::statistics {

enum class ListaSklepow {
    Aktywne,    // TAB_S
    Lacznosc,   // TAB_S marked in list 3 of CZYNNE (communication configured)
    Zirezu,     // CZYNNE_ZIREZU
    Wszystkie,  // LISTA_SKLEPOW, the active entries and the others
};

enum class GdyNieOtwarta { Pomin, Zakoncz, Przejdz };

struct SklepPetli {
    std::size_t i = 0, z = 0;  // its place in the run (from 0) and the number of shops
    std::string numer;         // shop number as text
    std::string nazwa;
    std::size_t pozycja = 0;   // its place in TAB_S (from 1; 0 when not there)
};

struct PetlaSklepow {
    ListaSklepow lista = ListaSklepow::Aktywne;
    GdyNieOtwarta gdy_nie_otwarta = GdyNieOtwarta::Pomin;
    bool zamknij = true;
    std::function<void(std::size_t i, std::size_t z, const std::string& nazwa)> postep;
};

struct WynikPetli {
    bool zakonczona = false;
    std::vector<std::size_t> pominiete, przebyte;  // run places (from 0)
};

// The shops of a list, in its order.
std::vector<SklepPetli> sklepy_listy(ListaSklepow lista);

WynikPetli dla_sklepow(const PetlaSklepow& p, const std::function<bool(const SklepPetli&)>& sklep);

}  // namespace torva::statistics
