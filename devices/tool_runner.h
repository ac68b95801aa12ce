// Running one of the register maker's tools from WINEXE/ of the root: the
// argument vector {tool, "<S>in;[<S>out;]<S>SERWKONF.TXT"}, never a command
// line, waited for with a time-out. The time-out of a tool is the line
// "<TOOL> <seconds>" of the root file CZASY_NARZEDZI.QL, else the setting
// TORVA_CZAS_NARZEDZI (seconds), else 900 s.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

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

// Runs the tool for the shop directory and returns the result code of its
// report (ZAPISZ_RAPORT, which also logs it). A report left by an earlier run
// is erased first. A tool stopped at its time-out gives kNarzedziePrzerwane,
// one that cannot be started kBrakNarzedzia: for both a report of our own is
// written in the tools' form, so that the day log and the link-quality
// reports carry them like the tools' codes.
int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w);
int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w, const std::string& katalog);

}  // namespace torva::devices
