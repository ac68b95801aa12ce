// The stocktaking flow of a shop: the choice of the counting method (marker
// files in the working directory), the stocktaking dispatcher BILANS with
// its three modes, the counting crews and the import from the separate
// counting system SPIS.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace torva::stock {

// " SPOSÓB PRZEPROWADZ. INWENTARYZACJI": plain sheets with the control strip,
// hand-held collectors (port and family), or the SPIS system.
void SPOSOB_INWENTARYZACJI();

// The stocktaking of the current shop: 0 register a stocktaking date and
// enter its sheets, 1 program the collectors, 2 import or collect without a
// new date. Every table it opened is closed at its end.
void BILANS(int tryb);

// Key handler (F2) of the date field: the date of the last stocktaking.
// True when the header holds one (it is then put into `data`).
bool DATA_REMANENTU(std::string& data);

// The crew list's key handler: 0 leave, 1 select, 2 go on.
int KOMISJE(int tryb, int pozycja, int wiersz);

// The crews of the stocktaking `data` listed to be typed or corrected
// (KOMISJE open under its name); true when the operator went on with F2.
bool SKLAD_KOMISJI(const std::string& data);

// The import of the counts of the SPIS system into the current shop.
void DOLACZ_INWENTARYZACJE();

// What the collector transfer (its own subsystem part) does inside BILANS;
// each empty hook is skipped. `przygotuj` prepares and sends the collector
// data (mode 1), `cenowki` the goods base for price labels, `odczytaj`
// reads the collected data (mode 2; false ends the stocktaking), `zbieraj`
// starts the continuous collection beside the sheet register.
struct PrzekazaniaKolektorow {
    std::function<void(const std::string& data)> przygotuj;
    std::function<void()> cenowki;
    std::function<bool(const std::string& data)> odczytaj;
    std::function<void(const std::string& data)> zbieraj;
};
PrzekazaniaKolektorow& przekazania_kolektorow();

// The stop file of the continuous collection: INFO\<station code>.KOL, the
// station code being the station's name without its leading character.
std::string plik_stopu();

}  // namespace torva::stock
