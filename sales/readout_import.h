// The readout import: the registers' readout files of one shop
// (ODCZYTY\Z_KASY.<n> of ELZAB registers, ODCZYTY\Z_KASYP.<n> of Posnet
// registers) into the receipt history and, line by line, into the goods
// cards' counters, the shop-sales turnover with its running stock, the
// hourly sales, the Posnet fiscal reports, the card and discount tables and
// the chain's loyalty points.
//
// The import is incremental and counts every line once. Each register has a
// marker beside its readout file (ODCZYTY\OSTATNI.<n>, OSTATNIP.<n> for
// Posnet) that holds the last line the import read, as text; a run resumes
// after that line wherever it now stands in the file, so the history's
// retention, the readout trim of the shop indexing (which keeps the marker
// line) and a file made anew (by the package merge: the marker is not in it)
// never bring a line in twice. A register without a marker yet (a file
// imported by an earlier version) finds its resume point in the history:
// after its last line there of a day the registers brought (the receipts a
// shop package brought say nothing of how far the import read). A receipt
// line the history already holds (a package brought it) is never stored
// again, and a day whose register sales a package brought goes to the
// history only (sales/register_days.h).
//
// ODCZYT2_PLIKOW needs the shop's names set (core::ZMIENNE). It never shows
// a message of its own: the caller says its result (ZIREZU through
// POKAZ_WYNIK_ODCZYTU, KORVEL in its log).
#pragma once

#include "core/decimal.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::sales {

enum class StanOdczytu {
    Wykonany,        // every register was read (a missing readout file is no fault)
    BrakTabeli,      // a table could not be opened: nothing of the run stored
    TabelaZajeta,    // HISTORIA or GODZINY could not be locked within 5 s
};

struct WynikOdczytu {
    StanOdczytu stan = StanOdczytu::Wykonany;
    std::string tabela;           // the table that stopped the run
    int kasy = 0;                 // registers whose file was read
    std::int64_t linie = 0;       // history lines stored
    std::int64_t paragony = 0;    // receipts begun by them
    std::set<std::string> dni;    // their dates ("yyyymmdd")
    // Days whose register sales a shop package brought before, with the
    // registers whose lines of them this run met: lines the package had
    // brought were passed over, the others went to the history only, the
    // package's document holding the day's stock and turnover
    // (dzien_z_obu_drog says it; sales/register_days.h has the rule).
    std::map<std::string, std::set<int>> dni_z_paczki;
    // Lines left out and said: Posnet entries out of range, a Posnet
    // register stopped at a receipt of today with an unknown goods number.
    // Each is also written to the shop's BLEDY\ODCZYT.LOG.
    std::vector<std::string> uwagi;
    // Registers whose new lines held not one usable record line (also in uwagi).
    std::vector<int> bez_danych;
    bool ok() const { return stan == StanOdczytu::Wykonany; }
};

// The result as one text line (Mazovia): "Odczyt kas: ..." for the logs.
std::string opis(const WynikOdczytu& w);

// Imports every register of the current shop that its KONFIG lists, in the
// order 1 to 5. `panel` picks the progress panel at rows 1-6 (KORVEL's
// screen) instead of the frame at rows 0-3; `wiersz_listy` (the length of
// the caller's progress list) the panel row, 0 to 2 from its top, on which
// the register's line stands highlighted.
WynikOdczytu ODCZYT2_PLIKOW(std::string_view sklep, bool panel = false, int wiersz_listy = 0);

// KORVEL's run of the import: its own rate list instead of the tools' rate
// file, each register sale of the turnover handed to `obrot` (staged there,
// without a stock update) instead of being written to OB<n>, and no beep.
struct SprzedazDoObrotu {
    std::string kod, data, vat, kod_k;
    core::Decimal cena, cena_z, ilosc;
};
struct OpcjeKorvela {
    std::vector<std::string> stawki;
    std::function<bool(const SprzedazDoObrotu&)> obrot;
    // The aliases of the tables `obrot` writes, held whole by the caller:
    // each unit of the run covers them (a run that dies leaves them as the
    // end of its last unit did).
    std::vector<std::string> tabele;
};
WynikOdczytu ODCZYT2_PLIKOW(std::string_view sklep, const OpcjeKorvela& korvel);

// ZIREZU's word on a run: what it stored (receipts, lines, days, or that
// nothing new waited), the lines left out, or the table that stopped it.
void POKAZ_WYNIK_ODCZYTU(const WynikOdczytu& w);

// A day's register sales that came both ways, read from the registers and
// sent in a shop package, counted once from the package (date "yyyymmdd";
// the registers whose readout met the day, when known): the operator's
// three lines, and the log's line. The log names too the registers of the
// day that the package does not cover, counted from their readout.
std::vector<std::string> dzien_z_obu_drog(const std::string& data, const std::set<int>& kasy = {});
std::string dzien_z_obu_drog_log(const std::string& data, const std::set<int>& kasy = {},
                                 const std::set<int>& z_odczytu = {});

// The hourly figures of a date worked out from the whole stored day of the
// shop's open history (in its order HISTORIA): per hour 0 to 23 and for the
// day (24) the value of the receipts without packaging lines and their
// count, a receipt being a run of lines of one register, number and time.
void godziny_z_historii(xbase::Table& historia, const std::string& data, std::array<core::Decimal, 25>& wartosc,
                        std::array<std::int64_t, 25>& klienci);

// OBETNIJ_NUMER: a receipt number above 9999 taken modulo 10000.
std::int64_t OBETNIJ_NUMER(std::int64_t numer);

// The readout trim's view (store::ShopIndexingOptions::in_history): true
// when `linia` is the line the import last read from this readout file, so
// that nothing after it waits for the import.
bool linia_wczytana(const std::filesystem::path& plik_odczytu, std::string_view linia);

// Calls out, installed by the programs; empty until their subsystems exist.
// STANY_KART("KARTY_NR") after every card line: brings the card balances up
// to date from the current KARTY_NR record.
using StanyKart = std::function<void(std::string_view alias)>;
void ustaw_stany_kart(StanyKart f);
// ZAPISZ_W_KARCIE(card-system directory) once at the end of a run.
using ZapiszWKarcie = std::function<void(const std::string& katalog)>;
void ustaw_zapis_w_karcie(ZapiszWKarcie f);

}  // namespace torva::sales
