// The files of the hand-held collectors: the goods base BAZA.TXT and the
// crew file PELDAR.TXT that the transfer programs send, the collected
// sheets KOLEKTOR.RUX read by column, the settings of the collector
// vendor's tools (DBF_SEND.INI, 232_READ.INI), the number of collectors
// (ILE_RUX.QL) and the archive names of joined collector files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::stock {

// --- KOLEKTOR.RUX ------------------------------------------------------------

// The lines of a collector file, each up to its CR LF (a last line without
// one counts too). A line keeps every byte but the CR LF: the line link
// leaves the data's terminator byte 0x00 after the 108 characters. Lines
// holding nothing but blanks and 0x00 are dropped.
std::vector<std::string> linie_kolektora(std::string_view zawartosc);

// The whole file read and split; nothing when it cannot be read.
std::optional<std::vector<std::string>> czytaj_kolektor(const std::filesystem::path& plik);

// Columns `od` to `do_` (1-based, inclusive) of a collector line; columns
// past the line's end read as blanks, and so does a 0x00 byte.
std::string kolumny(std::string_view linia, int od, int do_);

// The fields of a collector line, by column.
struct PolaKolektora {
    std::string kod;           // 15-19, goods code
    std::string cena;          // 42-52, retail price (sheet lines)
    std::string ilosc;         // 54-65, counted quantity (sheet lines)
    char terminal = ' ';       // 67
    char zespol = ' ';         // 69, crew digit
    std::string data;          // 81-90
    std::string arkusz;        // 101-103, sheet number (blank on older collectors)
};
PolaKolektora pola_kolektora(std::string_view linia);

// The date of a collector line (dd.mm.yyyy; also yyyy/mm/dd and yyyy.mm.dd)
// as yyyymmdd; empty when it is no date.
std::string data_kolektora(std::string_view dziesiec);

// --- archives ------------------------------------------------------------------

// The archive name of a joined collector file: T<mmdd><nnn>.IN, mmdd of the
// stocktaking date (yyyymmdd), nnn one more than the highest T<mmdd>???.IN
// already in the shop directory.
std::string archiwum_kolektora(const std::filesystem::path& sklep, std::string_view data);

// --- goods base and crews ----------------------------------------------------------

// A barcode of 12 characters (after trimming) with a leading "0"; any
// other argument unchanged.
std::string DOPISZ_ZERO(std::string_view kod);

// What the goods base is written from: the goods cards (KOD, KOD_KASA,
// NAZWA, CENA_D) walked in the order `porzadek`, and the shop's barcodes
// (KOD_Z, KOD_K; may be absent). The stocktaking's base turns "\" of the
// names into blanks as well as ",", the price labels' base only ",".
struct ZrodloBazy {
    xbase::Table& karty;
    std::string porzadek;
    xbase::Table* kody = nullptr;
    bool bez_ukosnikow = true;
    std::function<void(std::uint64_t zrobione, std::uint64_t wszystkie)> postep;
};

// One line of BAZA.TXT (without its CR LF).
std::string linia_bazy(std::string_view kod_kreskowy, std::string_view kod, std::string_view nazwa,
                       std::string_view cena, bool bez_ukosnikow);

// Writes BAZA.TXT; false when the file cannot be created.
bool zapisz_baze_towarowa(const std::filesystem::path& plik, ZrodloBazy zrodlo);

// One crew of PELDAR.TXT.
struct ZespolKolektora {
    std::string nazwisko_1, nazwisko_2;
};

// PELDAR.TXT: one line per crew of the stocktaking; `data` as shown on
// screen, the terminal number chosen on screen. Names are in the system's
// own letters and go out in plain ones.
std::string plik_zespolow(std::string_view sklep, std::string_view firma, std::string_view data, int terminal,
                          const std::vector<ZespolKolektora>& zespoly);

// --- vendor tool settings ------------------------------------------------------------

// DBF_SEND.INI for the goods base `baza` (its path as the tools see it).
std::string dbf_send_ini(std::string_view baza, int port);
// 232_READ.INI for the collector file `kolektor`.
std::string read_232_ini(std::string_view kolektor, int port);
// A tree path ("S_1/BAZA.TXT") as the vendor's tools write paths.
std::string sciezka_narzedzi(std::string_view sciezka);

// --- ILE_RUX.QL ------------------------------------------------------------------------

// The number of collectors: the file's first digit 1-9, 1 when it is
// missing or holds something else.
int ile_kolektorow(const std::filesystem::path& plik);
void zapisz_ile_kolektorow(const std::filesystem::path& plik, int ile);

// The port digit of KOLEKTOR.CFG, 0 when the file is missing or holds no digit.
int port_kolektora();

}  // namespace torva::stock
