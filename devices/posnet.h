// Posnet registers on the local network (kind "P" in KONFIG.DBF): connect and
// disconnect, the error texts, the sales-buffer read into ODCZYTY/Z_KASYP.<n>
// and the wrapper operations, each of which turns one library request into a
// line "$" + status, then TAB-separated fields, read with ELEMENT like the
// register tools' output. Status 0 is success.
//
// One register connection at a time per run: INICJUJ_POSNET keeps the
// handles in the run state (HDEVICE, HLOCALDEVICE; the wrappers take the
// latter first), ZAKONCZ_POSNET closes them.
#pragma once

#include "devices/posnet_library.h"

#include <memory>
#include <string>
#include <string_view>

namespace torva::devices {

struct KonfigSklepu;

// A register as the callers build it from KONFIG.DBF.
struct KasaPosnet {
    std::string slot;    // the slot digit "1".."5"
    std::string rodzaj;  // SIGMA_n ("P")
    std::string adres;   // "nnn.nnn.nnn.nnn"
    std::string port;    // TCP port text
};
// Register `slot` (1-5) of a shop's configuration.
KasaPosnet kasa_posnet(const KonfigSklepu& konfig, int slot);

// The library the layer calls; the network client unless the program chose
// another one.
PosnetBiblioteka& biblioteka_posnet();
void ustaw_biblioteke_posnet(std::shared_ptr<PosnetBiblioteka> biblioteka);

// Connects (debug log when POS_LOG.QL exists in the working directory) and,
// unless `tylkoPolacz`, checks that the register answers with its slot
// number. False, disconnected and with the message shown, on any failure.
bool INICJUJ_POSNET(const KasaPosnet& kasa, bool tylkoPolacz = false);
void ZAKONCZ_POSNET();

// Shows (unless status == statusNiePokazywany) and logs the text of a status
// (POSNET_PL.LNG of the working directory, else "<status> -  NIEZNANY BŁĄD").
void BLEDY_POSNET(long status, long statusNiePokazywany = 0, std::string_view procedura = "BRAK NAZWY",
                  int linia = 0);

// Appends the register's sales buffer to <katalog>ODCZYTY/Z_KASYP.<slot>:
// 0 done, -1 no connection, -2 the file cannot be opened, else the status.
long CZYTAJ_BUFOR_POSNET(const KasaPosnet& kasa, const std::string& katalog = {});

// The packaging record of a code on the connected register, else the next
// free one; 0 after a failing status (shown).
long PODAJ_NUMER_REKORDU_OPAK(std::string_view kod);

// Results of the three short calls: `status` -1 no connection (already
// shown), another non-zero number the register's status (shown), 0 success.
struct NumerKasyPosnet {
    long status = 0;
    long numer = 0;
};
NumerKasyPosnet SPRAWDZ_NR_KASY_POSNET(const KasaPosnet& kasa);
// Clears the goods counters.
long KSPROP_POSNET(const KasaPosnet& kasa);
struct UrzadzeniePosnet {
    long status = 0;
    std::string nazwa;    // padded to 25
    long tryb = 0;
    std::string opis;
    long paragon = 0;     // > 0: a receipt is open
};
UrzadzeniePosnet URZADZENIE_POSNET(const KasaPosnet& kasa);

// --- wrapper operations ---------------------------------------------------
// Connection handling: the device handle (0 = failure), the local handle
// (0 = failure), close, destroy.
PosnetUchwyt POSNET_START_TRANSMISJI(std::string_view adres, std::string_view port, bool debug);
PosnetUchwyt POSNET_OTWORZ_PORT(PosnetUchwyt urzadzenie);
void POSNET_ZAMKNIJ_PORT(PosnetUchwyt lokalny);
void POSNET_KONIEC_TRANSMISJI(PosnetUchwyt urzadzenie);

// Prices are texts in grosze. Fields after "$" + status:
std::string POSNET_NUMER_KASY(PosnetUchwyt h);  // TAB number
std::string POSNET_STATUS(PosnetUchwyt h);      // TAB number TAB text TAB text TAB number
std::string POSNET_JEDNOSTKI(PosnetUchwyt h, int numer, std::string_view nazwa);
std::string POSNET_ZAPIS_PLU(PosnetUchwyt h, long plu, std::string_view nazwa, std::string_view kod_kreskowy,
                             std::string_view cena, int jednostka, int grupa, int vat, int precyzja, int grupa15);
// TAB plu TAB name TAB barcode TAB price TAB unit TAB VAT TAB precision TAB flag TAB group TAB text
std::string POSNET_ODCZYT_PLU(PosnetUchwyt h, long plu);
std::string POSNET_CENA_PLU(PosnetUchwyt h, long plu, std::string_view cena);
std::string POSNET_KASUJ_PLU(PosnetUchwyt h, long plu);          // no TAB; not found = "$0"
std::string POSNET_KASUJ_OPAK(PosnetUchwyt h, std::string_view kod);  // no TAB; not found = "$0"
std::string POSNET_GRUPY(PosnetUchwyt h, int numer, std::string_view nazwa);
std::string POSNET_INICJUJ_KONTEKSTOWE_PLU(PosnetUchwyt h);
std::string POSNET_INICJUJ_KONTEKSTOWE_OPAK(PosnetUchwyt h);
std::string POSNET_ZAPIS_OPAK(PosnetUchwyt h, long rekord, std::string_view nazwa, std::string_view kod,
                              std::string_view cena);
std::string POSNET_WOLNY_OPAK(PosnetUchwyt h);                    // TAB record
std::string POSNET_ODCZYT_OPAK(PosnetUchwyt h, std::string_view kod);  // TAB "0" TAB name TAB code TAB price
std::string POSNET_ODCZYT_OPAK_PO_REKORDZIE(PosnetUchwyt h, long rekord);
std::string POSNET_NUMER_OPAK(PosnetUchwyt h, std::string_view kod);  // TAB record (0 = none)
std::string POSNET_KASUJ_WSZYSTKIE_OPAK(PosnetUchwyt h);
std::string POSNET_KASUJ_WSZYSTKIE_PLU(PosnetUchwyt h);
// Several barcodes joined by two line feeds; no TAB.
std::string POSNET_ZAPIS_BARCODE(PosnetUchwyt h, long plu, std::string_view kody);
std::string POSNET_KASUJ_BARCODE(PosnetUchwyt h, std::string_view kod);  // no TAB; not found = "$0"
std::string POSNET_ODCZYT_BARCODE(PosnetUchwyt h, long plu);  // TAB count TAB barcodes
std::string POSNET_CENA_W_BUFORZE(PosnetUchwyt h);
std::string POSNET_KASUJ_LICZNIKI(PosnetUchwyt h);
// `nastepny` 0 the first record, 1 the next: TAB type, then the fields of the
// type (types 0-5, 10-23 and 36; others only the type).
std::string POSNET_BUFOR_TYP_REKORDU(PosnetUchwyt h, int nastepny);

}  // namespace torva::devices
