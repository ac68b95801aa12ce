// Running one of the register maker's tools from WINEXE/ of the root: the
// argument vector {tool, "<S>in;[<S>out;]<S>SERWKONF.TXT"}, never a command
// line, waited for with a time-out. The setting TORVA_URUCHAMIACZ_NARZEDZI
// names a program that starts the tools (a loader of Windows programs, a
// wrapper script) and its fixed arguments, separated by blanks: they come
// first, then the tool's path and its argument. The time-out of a tool is the line
// "<TOOL> <seconds>" of the root file CZASY_NARZEDZI.QL, else the setting
// TORVA_CZAS_NARZEDZI (seconds), else 900 s.
#pragma once

#include "devices/tool_files.h"

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sys {
struct ProcessResult;
}

namespace torva::devices {

std::chrono::seconds czas_narzedzia(std::string_view narzedzie);

struct WywolanieNarzedzia {
    std::string narzedzie;                       // "OTOWAR.EXE", "MODHASLO"
    std::string wejscie;                         // input file name in the shop directory
    std::string wyjscie;                         // output file name in the shop directory, or ""
    std::string serwkonf = "SERWKONF.TXT";       // SERWK_P.TXT for the speed repair
};

// The argument of a tool: "<S>in;[<S>out;]<S>SERWKONF.TXT".
std::string argument_narzedzia(const WywolanieNarzedzia& w, const std::string& katalog);

// The argument vector that starts a tool: {tool path, argument}, or with the
// launcher set {launcher, its arguments..., tool path, argument}, the tool's
// path then as it is found on disk. Throws sys::SysError when the tool or
// the launcher is not there.
std::vector<std::string> wywolanie_narzedzia(std::string_view narzedzie, const std::string& argument);

// The device digit of an input file's first line ("#" + digit), else 0.
int slot_wejscia(const std::string& katalog, std::string_view plik);

// How a run ended, from what the process layer saw.
PrzebiegNarzedzia przebieg_procesu(std::string_view narzedzie, int slot, const sys::ProcessResult& r);

// Runs the tool for the shop directory and returns its result
// (ZAPISZ_RAPORT, which also logs it): 0 only for a tool that ended by
// itself with exit status 0 and a report whose code is 0. A report left by
// an earlier run is erased first.
int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w);
int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w, const std::string& katalog);

}  // namespace torva::devices
