// The shops' device and link settings screen KONFIG_KAS: mode "K" the
// devices and links of every shop (" PARAMETRY KOMUNIKACJI Z KASAMI "),
// mode "G" the trading hours (" GODZINY HANDLU "), with this station's
// modem dialogue POCZATEK. Saving writes each changed shop's KONFIG.DBF and
// its driver file.
#pragma once

#include "devices/driver_file.h"

#include <functional>
#include <string>
#include <string_view>

namespace torva::devices {

// The station's modem settings (COM port, speed, dialling, loudness);
// false when left with Esc.
bool POCZATEK(ModemStacji& m);

void KONFIG_KAS(std::string_view tryb);

// F8 offers the scale settings afterwards: the label-scale dialogues hook in
// here (called with the shop directory).
void ustaw_ustawienia_wag(std::function<void(const std::string& katalog)> hak);

}  // namespace torva::devices
