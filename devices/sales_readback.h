// The sales read-back: each register's sales of one shop, or of every shop
// in turn, into the shop's readout files ODCZYTY/Z_KASY.<n>, the fiscal
// memory's daily records into RAP_FISK.DBF, and the readout files handed to
// the import (at once) or to KORVEL (in the background). Also the receipt
// gap check and the register cash report over the data read.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace torva::devices {

// The readout import of the current shop (its number as text) belongs to
// the register sales, above this folder: the program installs it at start.
using ImportOdczytow = std::function<void(const std::string& sklep)>;
void ustaw_import_odczytow(ImportOdczytow import);

// The package fetch of a computerised shop (the current one, its LACZA
// record held by the loop) belongs to the shop data exchange, above this
// folder: the program installs it. `cicho`: the periodic reading.
using PobraniePaczki = std::function<void(bool cicho)>;
void ustaw_pobranie_paczki(PobraniePaczki pobranie);

// The program KORVEL: the setting TORVA_KORVEL, else "korvel" on the PATH.
std::string program_korvel();
// Starts KORVEL on its own for the shop with the arguments {program, STACJA,
// shop, "F"} and returns at once. False (with a message unless `cicho`)
// when it cannot be started.
bool uruchom_korvel(const std::string& sklep, bool cicho = false);

// DANE_Z_AWARII: when both ODCZYTY/ODC_KASY.<n> and ODCZYTY/Z_KASY.<n> of
// the current shop exist, the first (an emergency copy left by an
// interrupted run) is appended to the second and erased; true then.
bool DANE_Z_AWARII(int kasa);

// PODAJ_DANE: the fourth line of a tools' output file when it starts with
// "$", else "".
std::string PODAJ_DANE(const std::filesystem::path& plik);

// RAPORTY_DO_BAZY: the daily reports of the current shop's WYJSCIE.TXT into
// the open RAP_FISK (alias RAP_FISK) for register n. True when a report of
// an earlier date was already stored (no older record need be asked).
// `ostatnia` is the date this run added last; it is updated.
bool RAPORTY_DO_BAZY(int kasa, std::string& ostatnia);

// CZYTAJ_RAPORTY: the fiscal memory's daily records of register n of the
// current shop into RAP_FISK, after a successful read.
void CZYTAJ_RAPORTY(int kasa, bool cicho = false);

// ODCZYT_HISTORII: reads the current shop's present registers (all of
// them, or those listed). `wiersz`: the row of the first register in the
// caller's plan (marks " ■ " done, " ->" now, " X " failed); `zamknij`
// closes the session at the end. Interactive runs then import the files at
// once, quiet ones start KORVEL. False when a register failed.
bool ODCZYT_HISTORII(std::optional<int> wiersz = std::nullopt, bool zamknij = false, bool cicho = false,
                     const std::vector<int>* kasy = nullptr);

// ODCZYT_SKLEPOW: the shop loop. `automat`: the shops of CZYNNE_ZIREZU,
// else the shop chooser (one shop or all of the reading list); `cicho`:
// the compact progress of the periodic reading, no messages; there
// `po_sklepie` hears each shop read (by number), once its link is closed:
// the monitor of the chain's sales refreshes its row.
void ODCZYT_SKLEPOW(bool automat = false, bool cicho = false,
                    const std::function<void(const std::string& numer)>& po_sklepie = {});

// False when a shop of `numery` is reached through a modem (its driver file
// for this station says so) and this station has no modem record.
bool modem_wystarczy(const std::vector<std::string>& numery);

// Z_KASAMI: the link picture in the top-right corner: 1 head office and a
// register, 2 head office and a shop, 3 the same for a network copy.
void Z_KASAMI(int rodzaj);

}  // namespace torva::devices
