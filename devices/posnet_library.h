// The calls of the Posnet vendor's libraries that the Posnet layer
// (devices/posnet.h) makes: the device handle, its parameters, open and
// close (the POS_ calls), requests (POSS_) and the getters of their results
// (POSG_). The layer works through one object of this interface, chosen by
// the program with `ustaw_biblioteke_posnet`: the network client of
// devices/posnet_network.h by default, the in-process simulator of
// sim/posnet_sim.h in tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

using PosnetUchwyt = std::uint64_t;  // 0 = none

// Statuses the layer itself gives meaning to.
inline constexpr long kPosnetBrakRekordu = 4391815;   // record not found (0x430387)
inline constexpr long kPosnetKoniecBufora = 4391713;  // no further record (0x430321)
inline constexpr long kPosnetKoniecKontekstu = 4391887;  // a read context has no further record (0x4303CF)
// Our own status for a request that got no answer (not issued, the link
// broke or the wait ran out).
inline constexpr long kPosnetBrakOdpowiedzi = 4390913;

// Device parameters of POS_SetDeviceParam.
inline constexpr unsigned kPosnetParamAdres = 0x20005;
inline constexpr unsigned kPosnetParamPort = 0x20006;
// The device type of a register on the local network.
inline constexpr int kPosnetTypSiec = 3;

// The requests, with the arguments each is given (all as text):
enum class PosnetZadanie : int {
    NumerKasy = 1,       // -> register number
    Status,              // -> number, text, text, number (open-receipt state)
    ZapisJednostki,      // unit, name, name
    ZapisPlu,            // plu, name, barcode, price, "0", unit, group, VAT index, precision, group-15 flag
    OdczytPlu,           // plu (0 = next in the context) -> plu, name, barcode, price, unit, VAT, precision, flag, group,
                         // the further barcodes joined by line feeds
    CenaPlu,             // plu, price
    KasujPlu,            // plu
    KasujOpak,           // barcode
    ZapisGrupy,          // group, name
    KontekstPlu,         //
    KontekstOpak,        //
    ZapisOpak,           // record, name, code, price, "0", "1", "1", "1"
    WolnyOpak,           // -> record
    OdczytOpak,          // code -> name, code, price
    OdczytOpakRekord,    // record (0 = next in the context) -> name, code, price
    NumerOpak,           // code -> record (0 = none)
    KasujWszystkieOpak,  //
    KasujWszystkiePlu,   //
    ZapisBarcode,        // plu, barcodes joined by two line feeds
    KasujBarcode,        // barcode
    OdczytBarcode,       // plu -> count, barcodes joined by two line feeds
    CenaWBuforze,        //
    KasujLiczniki,       //
    RekordSprzedazy,     // "0" first, "1" next -> type, then the record's fields
};

class PosnetBiblioteka {
public:
    virtual ~PosnetBiblioteka() = default;

    virtual PosnetUchwyt POS_CreateDeviceHandle(int typ) = 0;
    // The library's debug log: its file and whether everything is logged.
    virtual void POS_SetDebug(PosnetUchwyt urzadzenie, std::string_view plik, bool wszystko) = 0;
    virtual long POS_SetDeviceParam(PosnetUchwyt urzadzenie, unsigned parametr, std::string_view wartosc) = 0;
    // The local handle of the opened device (0 = failure).
    virtual PosnetUchwyt POS_OpenDevice(PosnetUchwyt urzadzenie) = 0;
    virtual void POS_CloseDevice(PosnetUchwyt lokalny) = 0;
    virtual void POS_DestroyDeviceHandle(PosnetUchwyt urzadzenie) = 0;
    // The status of the last call on the device (a request that was not issued).
    virtual long POS_GetDeviceLastError(PosnetUchwyt lokalny) = 0;

    // Issues a request; 0 when it could not be issued.
    virtual PosnetUchwyt POSS(PosnetUchwyt lokalny, PosnetZadanie zadanie,
                              const std::vector<std::string>& argumenty) = 0;
    // 0 when the request completed within `ms`, else a status.
    virtual long POS_WaitForRequestCompleted(PosnetUchwyt zadanie, int ms) = 0;
    virtual long POS_GetRequestStatus(PosnetUchwyt zadanie) = 0;
    // The values of a completed request (POSG_ getters); a status.
    virtual long POSG(PosnetUchwyt zadanie, std::vector<std::string>& wartosci) = 0;
    virtual void POS_DestroyRequest(PosnetUchwyt zadanie) = 0;
};

}  // namespace torva::devices
