// The background tick: the one periodic task of ZIREZU, run on the console's
// idle time between key reads. It shows the progress line of a job running
// in another program, collects the result of a finished register read-back,
// holds the station while another station indexes, and shows the messages
// that operators of other stations send (PRZEKAZ.INF).
#pragma once

#include "core/run_state.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// The tick's status field: row 23, columns 0-16, where it shows the progress
// line of a background job; the screen kit keeps it when it restores areas.
inline constexpr int kStatusRow = 23, kStatusWidth = 17;
// Whether the field holds the tick's progress line now: only then do
// restored and cleared screens keep it (else they keep their own row 23).
bool postep_w_polu_stanu();
// Installs `blok` as the idle-time task run every ticks/18 seconds (9 ticks
// = 500 ms, 18 ticks = 1 s) when no task exists; when one exists it stays as
// it is. Without a block: stops and removes the task.
void FT_ONTICK(std::function<bool()> blok, int ticks = 9);
void FT_ONTICK();
bool tick_dziala();

// The tick's routine.
bool BLOKUJ_PRACE();

// Collecting a finished register read-back (its message, differences, goods
// to remove, closing the register link) belongs to the register link; it
// installs its routine here. Called by the tick with the finished job.
using OdbiorOdczytu = std::function<void(const RunState::ZadanieKorvel&)>;
void ustaw_odbior_odczytu(OdbiorOdczytu odbior);

// --- messages between stations -----------------------------------------------

// The text of PRZEKAZ.INF: "<operator>:<text>:" followed by "<name>:" of
// each station that is not to show it.
std::string tresc_przekazu(std::string_view nadawca, std::string_view tekst,
                           const std::vector<std::string>& bez_stacji);
// True when the message file's text is still to be shown by the station
// `xstacja` (its name without the leading "_").
bool do_pokazania(std::string_view tresc, std::string_view xstacja);
// The sender and the text of a message file's content.
struct Przekaz {
    std::string nadawca;
    std::string tekst;
};
Przekaz czytaj_przekaz(std::string_view tresc);

// Writes PRZEKAZ.INF for the running stations (all, or only `wybrana`
// among `stacje`) and erases it after 2 s.
void wyslij_przekaz(std::string_view tekst, const std::vector<std::string>& stacje, std::string_view wybrana);

}  // namespace torva::core
