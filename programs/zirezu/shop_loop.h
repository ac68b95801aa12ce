// The per-shop work of the sales details submenu: the shop loop that runs
// the shop sales routine SKLEP_ for one shop or for every shop of a mask,
// the current shop's register lists, and the test that no background
// register job runs.
#pragma once

#include "devices/session.h"

#include "programs/zirezu/menus.h"

#include <string>
#include <vector>

namespace torva::zirezu {

// The current shop's register lists KASA_PLIKI and KASA_PORT (equal): one
// entry for each of K_1..K_5 of its KONFIG.DBF that is not blank and one for
// each further register digit that ends the name of a readout file
// ODCZYTY/Z_KASY.*, sorted by the digit. False, with both lists empty, when
// the shop's KONFIG.DBF does not open.
bool listy_kas();

// MOZNA_LACZYC: the device link's (devices/session.h).
using devices::MOZNA_LACZYC;

// The shop loop of an item of the sales details submenu: the shop chooser
// (from the shop chosen last), then for each chosen shop its register lists
// and SKLEP_ with "<item>,<T for the first shop, else F>". Item 11 (the day's
// summary printout) marks each shop in KONIEC.NIE and lists at the end the
// shops whose mark survived. After several shops the chooser comes again.
// Item 10 takes one shop and passes F.
void petla_sklepow(const Pozycja& p);

// Items 2 and 14 (the reading of the shops' sales, once or continuously):
// the routine only while no background register job runs; the continuous
// reading's marker <STACJA>.AKT is erased when it ends.
void odczyt_sklepow(const Pozycja& p);

// Items 17-19 (customers' loyalty points): the routine only while the
// points are switched on (KONF_PKT.DBF), else "BRAK SYSTEMU PUNKTOWEGO".
void punkty(const Pozycja& p);

// Whether the current computerised shop is served in the pass over all
// computerised shops (main item 14): an automatic modem link (DZWONKI 1)
// with the station's column of its KONFIG.DBF set, or a network link
// (DZWONKI 0, the station's column holding "SIE") whose location for this
// station in the shop's LOKALIZ.DBF holds _SKLEP.DBF.
bool sklep_osiagalny();

// The report of register link errors (service submenu item 8): the shop
// chooser again after each shop's report; all shops give the chain's report
// and back to the submenu.
void bledy_transmisji(const Pozycja& p);

// The red box "NIE WYKONANO" with the shops' names; waits for a key.
void pokaz_niewykonane(const std::vector<std::string>& nazwy);

}  // namespace torva::zirezu
