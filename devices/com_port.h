// The serial-port routines COM_* of the parts of the system that drive a
// port themselves (the collector line link, the stage bytes of the shop
// package writer), on sys::SerialPort. They keep no state: the caller holds
// the handle, and an empty handle makes every routine a no-op with its
// neutral result.
//
// Every port is opened at 115200 baud whatever speed the caller passes: the
// collector line relies on it.
#pragma once

#include "sys/serial.h"

#include <memory>
#include <string>
#include <string_view>

namespace torva::devices {

using UchwytCom = std::shared_ptr<sys::SerialPort>;

inline constexpr int kPredkoscCom = 115200;

bool COM_OPEN(int port, int rozmiar);
// Opens "COM" + port (its device from TORVA_COM<n>) exclusively with the
// parity "N" (none, also for an unknown letter), "O" (odd), "M" (mark) or
// "E" (even), the data bits and the stop bits. True with the handle set;
// false (handle empty) when the port does not open or takes no such setting.
bool COM_INIT(UchwytCom& uchwyt, int port, int predkosc, char parzystosc = 'N', int bity = 8, int stop = 1);
bool COM_CLOSE(UchwytCom& uchwyt);
int COM_COUNT(const UchwytCom& uchwyt);
// Reads `ile` bytes (all waiting when below 0) one by one; a byte that does
// not come in time reads as 0x00.
std::string COM_READ(const UchwytCom& uchwyt, int ile = -1);
int COM_SEND(const UchwytCom& uchwyt, std::string_view tekst);
bool COM_RTS(const UchwytCom& uchwyt, bool wlacz);
bool COM_DTR(const UchwytCom& uchwyt, bool wlacz);
bool COM_FLUSH(const UchwytCom& uchwyt);
// Direct UART register access: nothing here.
bool INBYTE(int adres);
bool OUTBYTE(int adres, int wartosc);

}  // namespace torva::devices
