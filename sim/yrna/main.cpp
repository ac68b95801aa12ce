// Stand-in for the EcoPrint scales' transfer program YRNA (the setting
// TORVA_YRNA names it). It is started detached, without arguments, in the
// shop directory, and does what the system relies on:
//  1. reads the scale list KONFIGURACJA.TXT ("Scale<n> : <address>" lines)
//     and the base DO_WAGI.TXT;
//  2. copies the base to SIM_YRNA.OUT (what the scales would get);
//  3. writes its transfer log LOG.TXT whole (through a scratch name and a
//     rename, so a reader never sees half of it): one line per scale, each
//     "Scale<n> <address>: <count> records OK", or, when the environment
//     variable TORVA_SIM_YRNA_BLAD is set, "Scale<n> <address>: Error " +
//     its value.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const fs::path& p) {
    std::vector<std::string> l;
    std::ifstream f(p, std::ios::binary);
    std::string s;
    while (std::getline(f, s)) {
        if (!s.empty() && s.back() == '\r') s.pop_back();
        l.push_back(s);
    }
    return l;
}

}  // namespace

int main() {
    std::vector<std::string> base = lines("DO_WAGI.TXT");
    {
        std::ifstream in("DO_WAGI.TXT", std::ios::binary);
        std::ofstream out("SIM_YRNA.OUT", std::ios::binary | std::ios::trunc);
        out << std::string(std::istreambuf_iterator<char>(in), {});
    }
    const char* blad = std::getenv("TORVA_SIM_YRNA_BLAD");
    std::string log;
    for (const auto& l : lines("KONFIGURACJA.TXT")) {
        if (l.rfind("Scale", 0) != 0) continue;
        std::string scale = l.substr(0, l.find(' '));
        std::string address = l.size() > 9 ? l.substr(9) : "";
        log += scale + " " + address + ": ";
        if (blad && *blad) log += std::string("Error ") + blad + "\r\n";
        else log += std::to_string(base.size()) + " records OK\r\n";
    }
    {
        std::ofstream f("LOG.TXT.tmp", std::ios::binary | std::ios::trunc);
        f << log;
    }
    fs::rename("LOG.TXT.tmp", "LOG.TXT");
    return 0;
}
