// Posnet registers, simulated: the state behind the requests of
// devices/posnet_library.h (goods, packaging, barcodes, units, groups, status,
// counters, the sales buffer and the read contexts). `PosnetSymulator` is the
// library in process (registers by address and port), `PosnetSerwer` answers
// one register's requests on a loopback TCP port in the network client's line
// form (the stand-in program sim/posnet/main.cpp runs one).
//
// The sales buffer yields the readout records:
//   10       goods line: PLU, VAT index (0-based), name, unit price, quantity (thousandths), value
//            paid (the receipt's discount already taken off the goods lines, in proportion to
//            their values, the rounding remainder off the last one)
//   0 / 1    packaging sold / returned: record, packaging code, quantity (thousandths), value
//   21 / 22  discount / surcharge of the receipt: receipt number, "RABAT"/"NARZUT", percent, amount
//            (negative for a discount; the receipt's total, its lines carry it already), customer
//            card
//   17       end of receipt: fiscal number, "yyyy-mm-dd hh:mm", total, three further numbers,
//            cashier, receipt number
//   16       daily report: date "yyyy-mm-dd", report number, receipts, cancelled receipts, then
//            the five totals (A-E) as one value whose lines are the amounts
// Amounts in grosze.
#pragma once

#include "devices/posnet_library.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace torva::sim {

using devices::PosnetUchwyt;
using devices::PosnetZadanie;

// The status of a request the register refuses (a wrong argument, no room).
inline constexpr long kPosnetZleDane = 4391701;
inline constexpr int kPosnetOpakowan = 100;  // packaging records 1..100

struct PosnetPlu {
    std::string nazwa, kod_kreskowy, cena;
    int jednostka = 0, grupa = 0, vat = 0, precyzja = 0, grupa15 = 0;
    long sprzedano = 0;  // thousandths, cleared by the counter reset
};

struct PosnetOpakowanie {
    std::string nazwa, kod, cena;
};

struct PosnetRekord {
    int typ = 0;
    std::vector<std::string> pola;
};

class PosnetKasa {
public:
    explicit PosnetKasa(std::string numer = "1") : numer(std::move(numer)) {}

    // One request: its status; the values of a reading request in `wyniki`.
    long wykonaj(PosnetZadanie z, const std::vector<std::string>& a, std::vector<std::string>& wyniki);

    struct Pozycja {
        long plu = 0;
        long ilosc = 1000;  // thousandths
    };
    struct Opak {
        long rekord = 0;
        long ilosc = 1000;  // thousandths; negative = returned
    };
    struct Paragon {
        std::vector<Pozycja> towary;
        std::vector<Opak> opakowania;
        long rabat = 0;     // grosze taken off the receipt (off its goods lines)
        std::string karta;  // customer card
        std::string data_czas;  // "yyyy-mm-dd hh:mm", now when empty
    };
    // Sells a receipt into the sales buffer (prices from the PLU records);
    // returns its number.
    long sprzedaj(const Paragon& p);
    // The daily report of `data` ("yyyy-mm-dd") over the receipts sold since the last one.
    void raport_dobowy(const std::string& data);

    std::string numer;  // what the register answers for its number
    std::map<long, PosnetPlu> plu;
    std::map<long, PosnetOpakowanie> opakowania;
    std::map<long, std::vector<std::string>> kody;  // further barcodes by PLU
    std::map<int, std::string> jednostki, grupy;
    bool nazwa_jako_cena = false;  // the sale-field configuration
    std::string nazwa_kasy = "POSNET THERMAL HD";
    std::string unikatowy = "ABC12345678";
    long tryb = 1;
    long stan_paragonu = 0;  // > 0: a receipt is open
    std::vector<PosnetRekord> bufor;
    // The next request of a kind fails with the status given (once).
    std::map<PosnetZadanie, long> bledy;
    // Requests served, by kind.
    std::map<PosnetZadanie, int> wywolania;

private:
    std::size_t kursor_bufora_ = 0;
    bool bufor_otwarty_ = false;
    std::map<long, PosnetPlu>::iterator kontekst_plu_;
    bool kontekst_plu_otwarty_ = false;
    long kontekst_opak_ = 0;  // last record read in the packaging context; -1 none
    long nr_paragonu_ = 0, nr_fiskalny_ = 0, nr_raportu_ = 0;
    long paragony_dnia_ = 0;
    std::array<long, 5> sumy_dnia_{};
};

class PosnetSymulator : public devices::PosnetBiblioteka {
public:
    // A register answering at `adres` ("192.168.1.10") and `port`.
    PosnetKasa& dodaj_kase(const std::string& adres, const std::string& port, const std::string& numer);
    PosnetKasa* kasa(const std::string& adres, const std::string& port);

    // What the layer did: the debug settings of the last device handle and
    // how many devices are open now.
    std::string plik_debug;
    bool debug = false;
    int otwarte() const { return static_cast<int>(otwarte_.size()); }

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
        std::string adres, port;
    };
    struct Wynik {
        long status = 0;
        std::vector<std::string> wartosci;
    };
    PosnetUchwyt nastepny_ = 1;
    std::map<std::string, std::unique_ptr<PosnetKasa>> kasy_;
    std::map<PosnetUchwyt, Urzadzenie> urzadzenia_;
    std::map<PosnetUchwyt, PosnetKasa*> otwarte_;
    std::map<PosnetUchwyt, Wynik> zadania_;
};

// Answers the requests of one register on 127.0.0.1:`port` (0 = any free
// port) in a thread of its own, one connection at a time, until destroyed.
class PosnetSerwer {
public:
    PosnetSerwer(PosnetKasa& kasa, int port = 0);
    ~PosnetSerwer();
    int port() const { return port_; }
    // Guards the register's state against the serving thread.
    std::mutex& blokada() { return blokada_; }

private:
    void obsluguj();
    PosnetKasa& kasa_;
    int gniazdo_ = -1;
    int port_ = 0;
    int przerwij_[2] = {-1, -1};
    std::mutex blokada_;
    std::thread watek_;
};

}  // namespace torva::sim
