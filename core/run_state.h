// The run state: the variables that the start-up declares and every routine
// of the run reads and writes, under the names the business code uses.
//
// One instance serves the whole process; `rs()` reaches it from anywhere.
// Tests call `RunState::reset()` for a fresh one. Later subsystems add their
// members here, each with the value it starts with.
#pragma once

#include "core/decimal.h"
#include "sys/process.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace torva::core {

// One entry of the installation's shop list.
struct SklepListy {
    int numer = 0;                  // 1 shop number
    std::string nazwa;              // 2 shop name
    bool aktywny = true;            // 3 active (cleared when the header belongs to another number)
    std::string skrot;              // 4 short code, from the shop header
    bool skomputeryzowany = false;  // 5 runs its own shop program and sends data packages
    std::string miasto;             // 6 city
    bool inny = false;              // 7 other shop
};

// One entry of the table of active shops.
struct SklepTab {
    std::string numer;              // 1 number as text, no blanks
    std::string nazwa;              // 2 name
    std::string katalog;            // 3 "S_<n>/"
    std::string skrot;              // 4 short code
    bool skomputeryzowany = false;  // 5
    bool inny = false;              // 6
};

// The VAT table in force on a date.
struct TabVatu {
    std::array<std::string, 4> stawki{"22", "7", "3", "4"};  // labels of the four rate slots
    bool flaga = false;
    std::string data_zmiany = "20110101";  // "yyyymmdd"
    std::string pole = "VAT";              // goods-card field that holds the rate to use
};

// One goods item of a running price promotion: its barcode and price.
struct TowarWPromocji {
    std::string kod;
    Decimal cena;
};

struct RunState {
    // Work station (its own name with a leading "_", and without it).
    std::string STACJA;
    std::string XSTACJA;

    // Code pages: of the screen and tables (2 after start), the station's
    // printer code page from its record, the printer's Polish letters, printer mode.
    int POLSKA_TYP = 2;
    int SPOLSKA_TYP = 2;
    int DRUKARKA_TYP = 1;
    int _TRYB = 1;
    int XDOS_WIN = 1;
    int XSZAROSC = 1;
    int XPLUS_MIN = 0;      // vertical print offset in tenths
    bool XLASER = false;
    std::string DO_KADR, DO_FAKTUR, DO_RAPORTU, DO_KARTY;
    std::vector<std::string> LISTA_DYSKOW{"A:\\"};
    // The drive letters of the station's record (DYSKI), "" when it names
    // none (LISTA_DYSKOW then holds drive A alone).
    std::string LITERY_DYSKOW;
    // The diskette drive the operator picked for copying ("A", "B" or "").
    std::string DROGA;
    // Drive letters of Windows paths in settings and the directories they
    // stand for here (installation data, lines "DYSK:<letter>:<directory>").
    std::map<char, std::string> DYSKI;
    std::string FORMAT_DATY = "yyyy.mm.dd";
    // The date of the date entry that "+" and "-" change.
    std::chrono::year_month_day XDATA{std::chrono::year{2000}, std::chrono::month{1}, std::chrono::day{1}};

    // Installation data.
    std::string FIRMA;
    std::vector<SklepListy> LISTA_SKLEPOW;

    // Shops.
    std::vector<SklepTab> TAB_S;
    std::array<std::vector<bool>, 4> CZYNNE;
    std::vector<SklepTab> CZYNNE_ZIREZU;
    std::vector<SklepListy> DUZE_ZIREZU;
    int NR_SKLEPU = 0;

    // The current shop, set by ZMIENNE.
    std::string SCIEZKA, KARTOTEKA, OBROT, MAGA, WG_SKROTU, KODY, KODY_KASA, WG_GRUP, ZAKUPY,
        MINUSY, DOSTAWCAMI, CENA, MINIM, SS, K_STOISKO, A_STOISKO;
    int NRMAG = 0;
    bool INNY_SKLEP = false;
    // The current shop's registers for its sales routine: one entry per
    // register configured in its KONFIG (K_1..K_5) or holding a readout file
    // ODCZYTY/Z_KASY.<n>, sorted by the register digit.
    struct Kasa {
        std::string plik;   // file name (filled by the routine that reads it)
        std::string kasa;   // the register digit as text
        bool flaga = false;
    };
    std::vector<Kasa> KASA_PLIKI, KASA_PORT;
    std::string MIASTO;
    std::string VEDUV;
    bool ZMIANA_VAT_2019 = false;

    // VAT.
    TabVatu TAB_VATU;
    std::string STAWKI;
    bool ZMIANA_VAT = false;
    int VA = 4;

    // Table access.
    bool CZEKAC = true;          // table opening waits
    int CZAS_OCZEKIWANIA = 5;    // default lock wait in seconds
    long XREKORDOW = 0;          // records carried over by the last structure upgrade
    std::optional<std::uint64_t> ostatni_zapis_ms;  // ticks of the last forced write of all tables
    bool ZIREZU = true;

    // Operator, set by the login. MOZLIWOSCI stays empty (no value) in the
    // unattended programs: every right is then granted.
    std::string OPERA;
    std::string NAZWISKO_OPERATORA;
    int OPERATOR = 0;
    std::optional<std::string> MOZLIWOSCI;
    // The master code accepted at every operator's password prompt, and the
    // service access code of the rights editor ("" = the default for the firm).
    std::string KOD_GLOWNY = "ZEP71";
    std::string KOD_SERWISOWY;

    // The help page of the screen in front: its number and title.
    int POMOC_NR = 0;
    std::string POMOC_TYTUL;
    // Rows 1-5 of the main screen as the start-up painted them (a saved
    // screen area), for the screens that write over the top to put back.
    std::string EKRAN_GORA;

    // Run: its start (ticks of the system clock, and the start journal's
    // date and time texts) and the error level the program ends with.
    std::uint64_t NSTART = 0;
    std::string START_DATA, START_CZAS;
    int POZIOM_BLEDU = 0;

    // Background job whose result the tick collects: kind 3 = the goods
    // read-back of register `kasa` into `katalog`; kind 0 = none. `program`:
    // the program this station started for it, collected once it has ended.
    struct ZadanieKorvel {
        int rodzaj = 0;
        std::string kasa = "0";
        std::string katalog;
        std::shared_ptr<sys::DetachedProcess> program;
    };
    ZadanieKorvel ZADANIA_KORVEL;
    // Set by an action of the register menu that handed the open register
    // session to a background job or a price change: leaving the menu then
    // does not close it (whoever took it does).
    bool POLACZENIE_PRZEKAZANE = false;
    // The Posnet register connected now: the library's device handle and the
    // opened device's handle (0 = none).
    std::uint64_t HDEVICE = 0;
    std::uint64_t HLOCALDEVICE = 0;

    std::string SYSTEM_ = "TORVA";

    // Printing. The unattended programs have no printer language of their
    // own (TRYB_ZNANY false): their styles are those of language 3.
    bool TRYB_ZNANY = true;
    bool TLO = false;                     // the printout goes to the shop's background file
    std::string TLO_NAZWA;                // the archived printout file of the current job, or ""
    std::array<int, 2> II_WW{72, 92};     // printable lines per page, Windows printing
    std::array<int, 2> I_WIERSZY{60, 60}; // printable lines per page now
    // The station's printer port: a device file ("/dev/usb/lp0") or a CUPS
    // queue taking raw bytes ("lp:QUEUE"); empty when the station has none.
    std::string DRUKARKA_PORT;
    // The directory of the outside print and chart programs (WYDRUK.EXE,
    // ZELK_PDF.EXE, ZELK_XLS.EXE, WYKRESY.EXE); empty when the station has
    // none, and the hand-over files then stay where they are.
    std::string KATALOG_FONTY;
    // Header lines of printouts: the shop's name line and the sign line.
    std::string ZAKLAD;
    std::string SZYLD1;

    // The start of the run and the chain switches (ZIREZU's start-up).
    std::string XXDATA;   // start date "yyyymmdd"
    std::string XCZAS;    // start time "hh:mm:ss"
    std::string XEXE = "20231208";        // build date "yyyymmdd"
    std::string WERSJA_TORVAU = "2024";   // version year
    std::string AUTOR;                    // "OPERATOR - " + name
    std::string TYMCZASOWY;               // "T_" + operator number, stem of scratch tables
    std::vector<std::string> KATALOGI;    // shop directories on disk, by number
    bool PRODUCENT = false, BEZ_CEN = false, WG_ROTACJI = false, UKRYJ_ZAKUP = false;

    // Stock operations: the shop header alias the last running-stock walk
    // used; the registration's offer check (on while it works with supplier
    // offers) and the barcode read for the current line.
    std::string XMAGA;
    bool JEST_OFERTA = false;
    // The stocktaking date of the sheets being entered ("yyyymmdd").
    std::string DT;
    std::string KOD_WCZYTANY;

    // Goods codes: the code boundary ZAKRES.GRANICA as last read, the highest
    // code sent to the registers, and the switch of 12-character names for
    // the older registers.
    int XZAKRES = 0;
    int MAX_PLU = 29999;
    bool NCR = false;
    // The additional TORVA code of a card (view 11 of the shop browser), the
    // packaging handling and the fiscal printer in place of registers.
    bool KOD_DO_TORVAU = true, E_OPAKOW = true, D_FISKALNA = false;

    // The state of the register read-out screens: the seconds of the day when
    // a barcode entry last opened, whether a computed list is on screen, and
    // the read-out screens' own counters.
    struct OdczytKas {
        int sekundy = 0;
        bool lista = false;
        std::array<int, 4> liczniki{};
    } ODCZYT_KAS;

    // The receipts chosen for an invoice in the shop's invoicing screen, as
    // the invoice reads them: one entry per receipt (":" fiscal number " ("
    // receipt number ")" ":" date ":" register ":" invoice number ":" invoice
    // date), the history record of each chosen line with its display line
    // (mark "*" in column 5: the line is left out), the chosen lines' value
    // before discount and their discount, and the value of the last receipt.
    std::vector<std::string> PARAGONY;
    std::vector<std::uint32_t> REKORDY;
    std::vector<std::string> DBF;
    Decimal RAZEM{0, 2}, XRABAT{0, 2}, RAZEM_PARAGON{0, 2};

    // The goods of the running promotions, which the document entries load
    // before they open their tables and the promotion hint reads.
    std::vector<TowarWPromocji> PROMOCJE;

    static void reset();  // a fresh run state (tests)
};

// The run state of this process.
RunState& rs();

// Sets the help page for a screen's lifetime and puts the previous one back.
class Pomoc {
public:
    Pomoc(int nr, std::string tytul) : nr_(rs().POMOC_NR), tytul_(std::move(rs().POMOC_TYTUL)) {
        rs().POMOC_NR = nr;
        rs().POMOC_TYTUL = std::move(tytul);
    }
    ~Pomoc() {
        rs().POMOC_NR = nr_;
        rs().POMOC_TYTUL = std::move(tytul_);
    }
    Pomoc(const Pomoc&) = delete;
    Pomoc& operator=(const Pomoc&) = delete;

private:
    int nr_;
    std::string tytul_;
};

}  // namespace torva::core
