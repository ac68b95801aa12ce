/*
 * Implements the COM_* routines on a sys::SerialPort handle that the caller holds. COM_INIT builds
 * and configures a port and hands it over only when both steps succeed. The other routines forward
 * to the port, or return their neutral value when the handle is empty. Reads go byte by byte under
 * the short timeouts set at init.
 */
#include "devices/com_port.h"

#include <cctype>

namespace torva::devices {

bool COM_OPEN(int, int) { return true; }

bool COM_INIT(UchwytCom& uchwyt, int port, int /*predkosc*/, char parzystosc, int bity, int stop) {
    // The parity codes 0-3 of "N", "O", "M", "E"; anything else is none.
    static constexpr std::string_view kParzystosci = "NOME";
    // The letter is upper-cased first, so "e" and "E" both select even parity.
    char p_kod = static_cast<char>(std::toupper(static_cast<unsigned char>(parzystosc)));
    if (kParzystosci.find(p_kod) == std::string_view::npos) p_kod = 'N';
    auto p = std::make_shared<sys::SerialPort>();
    if (p->open(sys::serial_device_for_port(port)) != 0) return false;
    if (p->configure(kPredkoscCom, p_kod, bity, stop) != 0) return false;
    // With a 100 ms total read constant, each one-byte read in COM_READ gives up after about that
    // long, and the missing byte becomes 0x00.
    sys::SerialTimeouts t;
    t.read_interval_ms = 50;
    t.read_total_constant_ms = 100;
    t.write_total_constant_ms = 1000;
    t.write_total_multiplier_ms = 1;
    p->set_timeouts(t);
    // The caller's handle is replaced only here, once open and configure have both succeeded.
    uchwyt = std::move(p);
    return true;
}

bool COM_CLOSE(UchwytCom& uchwyt) {
    if (!uchwyt) return false;
    uchwyt->close();
    uchwyt.reset();
    return true;
}

int COM_COUNT(const UchwytCom& uchwyt) {
    if (!uchwyt) return 0;
    // A negative count from the port is clamped to 0, so COM_READ(-1) then reads nothing.
    return std::max(uchwyt->waiting(), 0);
}

std::string COM_READ(const UchwytCom& uchwyt, int ile) {
    if (!uchwyt) return {};
    if (ile < 0) ile = COM_COUNT(uchwyt);
    std::string wynik, bajt;
    for (int i = 0; i < ile; ++i) {
        sys::SerialIo r = uchwyt->read(bajt, 1);
        wynik.push_back(r.ok() && r.count == 1 ? bajt[0] : '\0');
    }
    return wynik;
}

int COM_SEND(const UchwytCom& uchwyt, std::string_view tekst) {
    if (!uchwyt) return 0;
    return static_cast<int>(uchwyt->write(tekst).count);
}

bool COM_RTS(const UchwytCom& uchwyt, bool wlacz) {
    if (!uchwyt) return false;
    uchwyt->set_rts(wlacz);
    // Returns the requested line state, not one read back from the port.
    return wlacz;
}

bool COM_DTR(const UchwytCom& uchwyt, bool wlacz) {
    if (!uchwyt) return false;
    uchwyt->set_dtr(wlacz);
    return wlacz;
}

bool COM_FLUSH(const UchwytCom& uchwyt) {
    // Flushing reads all waiting bytes and discards them; it returns true even for an empty
    // handle.
    COM_READ(uchwyt);
    return true;
}

bool INBYTE(int) { return false; }
bool OUTBYTE(int, int) { return false; }

}  // namespace torva::devices
