// The Posnet library calls over the local network: the device handle keeps
// the register's address and port, opening it connects over TCP, and each
// request is one line of devices/posnet_wire.h answered by one line. The
// register's loopback stand-in (sim/posnet) answers in this form.
#pragma once

#include "devices/posnet_library.h"

#include <map>
#include <memory>

namespace torva::sys {
class TcpLine;
}

namespace torva::devices {

class PosnetSiec : public PosnetBiblioteka {
public:
    PosnetSiec();
    ~PosnetSiec() override;

    PosnetUchwyt POS_CreateDeviceHandle(int typ) override;
    void POS_SetDebug(PosnetUchwyt urzadzenie, std::string_view plik, bool wszystko) override;
    long POS_SetDeviceParam(PosnetUchwyt urzadzenie, unsigned parametr, std::string_view wartosc) override;
    PosnetUchwyt POS_OpenDevice(PosnetUchwyt urzadzenie) override;
    void POS_CloseDevice(PosnetUchwyt lokalny) override;
    void POS_DestroyDeviceHandle(PosnetUchwyt urzadzenie) override;
    long POS_GetDeviceLastError(PosnetUchwyt lokalny) override;
    PosnetUchwyt POSS(PosnetUchwyt lokalny, PosnetZadanie zadanie, const std::vector<std::string>& argumenty) override;
    long POS_WaitForRequestCompleted(PosnetUchwyt zadanie, int ms) override;
    long POS_GetRequestStatus(PosnetUchwyt zadanie) override;
    long POSG(PosnetUchwyt zadanie, std::vector<std::string>& wartosci) override;
    void POS_DestroyRequest(PosnetUchwyt zadanie) override;

private:
    struct Urzadzenie {
        std::string adres, port, plik_debug;
        bool debug = false;
    };
    struct Polaczenie {
        std::unique_ptr<sys::TcpLine> linia;
        std::string plik_debug;
        bool debug = false;
        long ostatni_blad = 0;
    };
    struct Zadanie {
        PosnetUchwyt lokalny = 0;
        bool zakonczone = false;
        long status = kPosnetBrakOdpowiedzi;
        std::vector<std::string> wartosci;
    };
    void loguj(const Polaczenie& p, std::string_view kierunek, std::string_view linia);

    PosnetUchwyt nastepny_ = 1;
    std::map<PosnetUchwyt, Urzadzenie> urzadzenia_;
    std::map<PosnetUchwyt, Polaczenie> polaczenia_;
    std::map<PosnetUchwyt, Zadanie> zadania_;
};

}  // namespace torva::devices
