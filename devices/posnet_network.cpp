/*
 * Implements the Posnet library calls over TCP. A device handle only stores the address, port and
 * debug settings; opening it connects and creates a connection record. Each request is sent as one
 * encoded line with the request number first, and its answer is read on the first wait, then
 * decoded into a status and values kept on the request record. Device, connection and request
 * handles all come from one counter that starts at 1, so they never collide and 0 stays free to
 * mean "none". Answers carry no request number, so each wait takes the next line on the
 * connection.
 */
#include "devices/posnet_network.h"

#include "devices/posnet_wire.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/tcp.h"

#include <cstdlib>
#include <fstream>

namespace torva::devices {

namespace {
// The wait limit passed to TcpLine::connect when a device is opened.
constexpr int kCzasPolaczenia = 5000;
}

PosnetSiec::PosnetSiec() = default;
PosnetSiec::~PosnetSiec() = default;

// Only the local-network type gets a handle; any other type gets 0. The new entry stays empty
// until POS_SetDeviceParam fills in the address and port.
PosnetUchwyt PosnetSiec::POS_CreateDeviceHandle(int typ) {
    if (typ != kPosnetTypSiec) return 0;
    PosnetUchwyt h = nastepny_++;
    urzadzenia_[h] = {};
    return h;
}

void PosnetSiec::POS_SetDebug(PosnetUchwyt urzadzenie, std::string_view plik, bool wszystko) {
    auto it = urzadzenia_.find(urzadzenie);
    if (it == urzadzenia_.end()) return;
    it->second.plik_debug = plik;
    it->second.debug = wszystko;
}

// A parameter other than the address or the port is ignored, yet still returns 0.
long PosnetSiec::POS_SetDeviceParam(PosnetUchwyt urzadzenie, unsigned parametr, std::string_view wartosc) {
    auto it = urzadzenia_.find(urzadzenie);
    if (it == urzadzenia_.end()) return kPosnetBrakOdpowiedzi;
    if (parametr == kPosnetParamAdres) it->second.adres = wartosc;
    else if (parametr == kPosnetParamPort) it->second.port = wartosc;
    return 0;
}

// The port text goes through atoi, so text that is not a number connects to port 0. The debug
// settings are copied at open time, so a later POS_SetDebug on the device does not change an open
// connection.
PosnetUchwyt PosnetSiec::POS_OpenDevice(PosnetUchwyt urzadzenie) {
    auto it = urzadzenia_.find(urzadzenie);
    if (it == urzadzenia_.end()) return 0;
    int port = std::atoi(it->second.port.c_str());
    auto linia = sys::TcpLine::connect(it->second.adres, port, kCzasPolaczenia);
    if (!linia) return 0;
    PosnetUchwyt h = nastepny_++;
    Polaczenie& p = polaczenia_[h];
    p.linia = std::move(linia);
    p.plik_debug = it->second.plik_debug;
    p.debug = it->second.debug;
    loguj(p, "OPEN", it->second.adres + ":" + it->second.port);
    return h;
}

// Also drops the connection's pending requests, whose handles then give kPosnetBrakOdpowiedzi. The
// device handle lives on until POS_DestroyDeviceHandle.
void PosnetSiec::POS_CloseDevice(PosnetUchwyt lokalny) {
    polaczenia_.erase(lokalny);
    std::erase_if(zadania_, [&](const auto& z) { return z.second.lokalny == lokalny; });
}

void PosnetSiec::POS_DestroyDeviceHandle(PosnetUchwyt urzadzenie) { urzadzenia_.erase(urzadzenie); }

long PosnetSiec::POS_GetDeviceLastError(PosnetUchwyt lokalny) {
    auto it = polaczenia_.find(lokalny);
    return it == polaczenia_.end() ? kPosnetBrakOdpowiedzi : it->second.ostatni_blad;
}

// Once the link has been reset after a failed send or a timeout, every request on this connection
// returns 0 until it is reopened. For example, CenaPlu (6) with "12" and "199" sends
// "6\t12\t199\n".
PosnetUchwyt PosnetSiec::POSS(PosnetUchwyt lokalny, PosnetZadanie zadanie, const std::vector<std::string>& argumenty) {
    auto it = polaczenia_.find(lokalny);
    if (it == polaczenia_.end()) return 0;
    Polaczenie& p = it->second;
    if (!p.linia) {
        p.ostatni_blad = kPosnetBrakOdpowiedzi;
        return 0;
    }
    std::vector<std::string> pola{std::to_string(static_cast<int>(zadanie))};
    pola.insert(pola.end(), argumenty.begin(), argumenty.end());
    std::string linia = posnet_koduj(pola);
    loguj(p, ">", linia);
    if (!p.linia->send(linia + "\n")) {
        p.linia.reset();
        p.ostatni_blad = kPosnetBrakOdpowiedzi;
        return 0;
    }
    p.ostatni_blad = 0;
    PosnetUchwyt h = nastepny_++;
    zadania_[h].lokalny = lokalny;
    return h;
}

// An already answered request returns 0 without reading again. Otherwise one line is read and
// decoded: "0\t17" gives status 0 and values {"17"}. A return of 0 only means that an answer
// arrived; the register's status is kept separately.
long PosnetSiec::POS_WaitForRequestCompleted(PosnetUchwyt zadanie, int ms) {
    auto z = zadania_.find(zadanie);
    if (z == zadania_.end()) return kPosnetBrakOdpowiedzi;
    if (z->second.zakonczone) return 0;
    auto it = polaczenia_.find(z->second.lokalny);
    if (it == polaczenia_.end() || !it->second.linia) return kPosnetBrakOdpowiedzi;
    auto odp = it->second.linia->read_line(ms);
    if (!odp) {
        // An answer that comes later would answer the next request: the
        // connection is given up.
        it->second.linia.reset();
        return kPosnetBrakOdpowiedzi;
    }
    loguj(it->second, "<", *odp);
    auto pola = posnet_dekoduj(*odp);
    z->second.zakonczone = true;
    z->second.status = std::atol(pola[0].c_str());
    z->second.wartosci.assign(pola.begin() + 1, pola.end());
    return 0;
}

// An unanswered request is waited on for 0 ms. If no line is ready, the link is dropped and the
// status stays at its initial kPosnetBrakOdpowiedzi.
long PosnetSiec::POS_GetRequestStatus(PosnetUchwyt zadanie) {
    auto z = zadania_.find(zadanie);
    if (z == zadania_.end()) return kPosnetBrakOdpowiedzi;
    if (!z->second.zakonczone) POS_WaitForRequestCompleted(zadanie, 0);
    return z->second.status;
}

// Values come only from an answered request; they are copied out.
long PosnetSiec::POSG(PosnetUchwyt zadanie, std::vector<std::string>& wartosci) {
    auto z = zadania_.find(zadanie);
    if (z == zadania_.end() || !z->second.zakonczone) return kPosnetBrakOdpowiedzi;
    wartosci = z->second.wartosci;
    return z->second.status;
}

void PosnetSiec::POS_DestroyRequest(PosnetUchwyt zadanie) { zadania_.erase(zadanie); }

// Logs only when the connection was opened with both the full-debug flag and a file name. Each
// line holds the date, the time, the direction (">", "<" or "OPEN") and the text, and ends in
// CRLF.
void PosnetSiec::loguj(const Polaczenie& p, std::string_view kierunek, std::string_view linia) {
    if (!p.debug || p.plik_debug.empty()) return;
    sys::append_file(p.plik_debug, sys::today().text() + ' ' + sys::time_text() + ' ' + std::string(kierunek) + ' ' +
                                       std::string(linia) + "\r\n");
}

}  // namespace torva::devices
