// How ZIREZU ends: in order through QUIT1, or after a crash; the exit
// procedure VESTRAN_ runs last in both cases. Also the station's scratch
// files, the run log BLEDY/START.TXT, the crash dumps in BLEDY and their
// list, and the F10 hot-key handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// Thrown by QUIT1: the program's entry catches it, runs VESTRAN_ and
// returns `poziom` as its exit status.
struct KoniecProgramu {
    int poziom = 0;
};

// The ordinary end: the clock and the background tick stopped, the screen
// scrolled away, the cursor on row 1; then throws KoniecProgramu{poziom}.
// A refusal during start-up ends with `poziom` 1, the end of work with 0;
// neither is a crash (POZIOM_BLEDU stays as it is).
[[noreturn]] void QUIT1(int poziom = 0);

// The F10 hot-key handler: Esc into the keyboard buffer.
void KONC();

// Erases every "*.TMP" and the station's <STACJA>.DBF and .CDX in the
// working directory.
void U_ZBEDNE();

// The run log BLEDY/START.TXT, only ever appended to (one write a line), so
// that stations starting or ending at once lose no line: the start line
// "<date>   <time>   <STACJA padded to 8>" (32 characters) of this run,
// written when the program starts (there is no launcher to do it), and at
// the end the same 32 characters again with "   <end time>" and, after a
// crash, "   <dump name>". A log that cannot be written (a link in its
// place, a full disk) is named in the error journal and, at the start, in a
// box; the run goes on. The start date and time are kept in the run state.
std::string linia_startu();
void zapisz_start();
void zakoncz_dziennik_startu(std::string_view czas_konca, std::string_view zrzut);
// A remark of this run in the run log: the start line's date, time and
// station, then the text (a line of its own, never taken for the start line).
void uwaga_w_dzienniku_startu(std::string_view tekst);

// The crash dumps "B0000001" ... in BLEDY: the next name, and room for it
// (with 20 or more dumps the oldest are erased so that 19 remain).
std::string nastepny_zrzut();
void przytnij_zrzuty();
// Writes the screen as text (25 rows, CR LF) to a new dump; its name.
std::string zapisz_zrzut();

// "hh:mm:ss" of a run time in seconds.
std::string czas_pracy(std::int64_t sekundy);

// The exit procedure: scratch files, the server's stop file, tables closed,
// the run log completed; after a crash (POZIOM_BLEDU not 0) the screen dump,
// the crash box and, when KONTAKT.QL exists, the mail program.
void VESTRAN_();

// The crash dumps for the crash list, sorted by date and time.
struct Zrzut {
    std::string nazwa;
    std::string data;   // "yyyy.mm.dd"
    std::string godzina;  // "hh:mm:ss"
};
std::vector<Zrzut> lista_zrzutow();

}  // namespace torva::core
