/*
 * Reads and normalises the fixed-width "nnn.nnn.nnn.nnn" register addresses, and blanks a LAN
 * field when the field it depends on is empty.
 */
#include "devices/ip_address.h"

#include "core/text_helpers.h"

namespace torva::devices {

namespace {

std::string grupa(std::string_view adres, int i) {
    std::size_t od = static_cast<std::size_t>(i) * 4;
    return od < adres.size() ? core::ALLTRIM(adres.substr(od, 3)) : std::string();
}

}  // namespace

int STATUS_IP(std::string_view adres) {
    int puste = 0;
    for (int i = 0; i < 4; ++i)
        if (grupa(adres, i).empty()) ++puste;
    return puste == 4 ? 0 : puste > 0 ? -1 : 1;
}

std::string UPROSC_IP(std::string_view adres) {
    std::string w;
    for (int i = 0; i < 4; ++i) {
        std::string g = grupa(adres, i);
        std::size_t z = g.find_first_not_of('0');
        if (i) w += ".";
        // Leading zeros go, an all-zero group stays "0" and a blank group stays empty, so a wholly
        // blank address gives "...".
        w += z == std::string::npos ? (g.empty() ? "" : "0") : g.substr(z);
    }
    return w;
}

bool CZYSC_IP_KANAL(std::string_view com, std::string& kanal) {
    if (core::ALLTRIM(com).empty()) kanal = std::string(kanal.size() ? kanal.size() : 1, ' ');
    return true;
}

bool CZYSC_IP_ADRES(std::string_view kanal, std::string& adres) {
    if (core::ALLTRIM(kanal).empty()) adres = std::string(kPustyAdres);
    return true;
}

bool CZYSC_IP_PORT(std::string_view adres, std::string& port) {
    if (STATUS_IP(adres) == 0) port = std::string(port.size() ? port.size() : 4, ' ');
    return true;
}

}  // namespace torva::devices
