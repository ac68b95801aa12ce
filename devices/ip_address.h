// The registers' LAN addresses as KONFIG.DBF keeps them: "nnn.nnn.nnn.nnn",
// each group right-aligned in three characters (groups at characters 1, 5,
// 9 and 13), and the entry guards of the address, channel and port fields.
#pragma once

#include <string>
#include <string_view>

namespace torva::devices {

inline constexpr std::string_view kPustyAdres = "   .   .   .   ";

// 0 all four groups blank, -1 some blank, 1 complete.
int STATUS_IP(std::string_view adres);
// The address with each group as a plain number ("010.000.001.005" -> "10.0.1.5").
std::string UPROSC_IP(std::string_view adres);

// Entry guards: each blanks the field that depends on another when that one
// is empty (the channel without a COM digit, the address without a channel,
// the port without an address); always true.
bool CZYSC_IP_KANAL(std::string_view com, std::string& kanal);
bool CZYSC_IP_ADRES(std::string_view kanal, std::string& adres);
bool CZYSC_IP_PORT(std::string_view adres, std::string& port);

}  // namespace torva::devices
