// RUX: one collected stocktaking sheet (KOLEKTOR.RUX) joined to a shop's
// stocktaking tables or to a wholesale warehouse's count lines and printed
// as a control strip; or, with mode "222", the collector instruction screen.
//
// The run state (rs()) carries what the arguments say: DT the stocktaking
// date, NRMAG the shop, SCIEZKA its data directory, TLO the background run
// (the printout goes into KORVEL.PRN), SYSTEM_ the system name.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::rux {

// What a run may change beside its arguments (tests shorten the waits).
struct Opcje {
    // How long a run waits for another RUX to release INFO\PELDAR.QL.
    int sekundy_blokady = 60;
    // How long a reason for leaving a sheet unjoined stays on screen.
    int ms_komunikatu = 3000;
};
Opcje& opcje();

// The whole run for the arguments {mode, code page, directory, printer
// type, print mode, date yyyymmdd, shop or warehouse, system name}.
void MAIN(const std::vector<std::string>& argumenty);

// The collector instruction screen: the PT630 terminals' steps when
// PT630.QL exists, the dock collectors' otherwise.
void TWORZ_EKRAN();

// A date "yyyymmdd" as "yyyy.mm.dd"; a shorter text as it stands.
std::string data_pokaz(std::string_view yyyymmdd);

// A frame drawn as for code-page type 3.
void XRAMKA(int gora, int lewo, int dol, int prawo, std::string_view kolor);

// The run counts as this system's own (system name "TORVA").
bool wlasny_system();
// The working directory's sheets are a wholesale warehouse's.
bool hurt();
// The warehouse number as the argument gave it.
const std::string& magazyn();
// The chain's firm name and the shop's (the warehouse's plant's) name from
// INFO\DANE.QL.
const std::string& nazwa_zakladu();

// INFO\DANE.QL of the working directory as ZIREZU writes it: the chain's
// firm name, CR LF, the shop's (the plant's) name, CR LF. Only its first
// 4 KB are read; nothing when it is missing, a link or no plain file (a
// FIFO is never waited on).
struct DaneQl {
    std::string firma, zaklad;
};
std::optional<DaneQl> czytaj_dane_ql();

// Ends the run without joining the waiting sheet: the reason in a red box
// on screen for a moment and in the error journal VESTRAN.ERR. Nothing is
// said when no sheet waits.
void bez_dolaczenia(std::string_view powod);

}  // namespace torva::rux
