#include "devices/tool_runner.h"

#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/process.h"

#include <cstdlib>
#include <fstream>

namespace torva::devices {

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::seconds kDomyslnyCzas{900};

std::string bez_exe(std::string_view n) {
    std::string s = core::mz_upper(core::ALLTRIM(n));
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".EXE") == 0) s.resize(s.size() - 4);
    return s;
}

std::optional<long> liczba(std::string_view t) {
    std::string s = core::ALLTRIM(t);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (*end != '\0' || v <= 0) return std::nullopt;
    return v;
}

// The device digit of an input file's first line ("#" + digit).
int slot_wejscia(const fs::path& wejscie) {
    std::ifstream f(wejscie, std::ios::binary);
    std::string l;
    if (!std::getline(f, l) || l.size() < 2 || l[0] != '#') return 0;
    return std::atoi(l.c_str() + 1);
}

// A report in the tools' form for a run that gave none of its own.
void raport_wlasny(const WywolanieNarzedzia& w, const std::string& katalog, int kod) {
    int slot = slot_wejscia(sys::resolve_path(katalog + w.wejscie));
    std::string r = "#" + std::to_string(numer_w_raporcie(slot)) + "\tCOM\t\t\t" + sys::time_text() + "\t" +
                    bez_exe(w.narzedzie) + "\t\r\n#" + std::to_string(kod) + "\t" + tekst_bledu(kod) + "\r\n";
    std::ofstream(sys::resolve_path(katalog + "RAPORT.TXT"), std::ios::binary | std::ios::trunc) << r;
}

}  // namespace

std::chrono::seconds czas_narzedzia(std::string_view narzedzie) {
    std::string nazwa = bez_exe(narzedzie);
    std::ifstream f(sys::resolve_path("CZASY_NARZEDZI.QL"), std::ios::binary);
    std::string l;
    while (f && std::getline(f, l)) {
        std::string t = core::ALLTRIM(l);
        if (t.empty() || t[0] == '#') continue;
        std::size_t sp = t.find_first_of(" \t");
        if (sp == std::string::npos || bez_exe(t.substr(0, sp)) != nazwa) continue;
        if (auto v = liczba(t.substr(sp + 1))) return std::chrono::seconds(*v);
    }
    if (const char* e = std::getenv("TORVA_CZAS_NARZEDZI"))
        if (auto v = liczba(e)) return std::chrono::seconds(*v);
    return kDomyslnyCzas;
}

std::string argument_narzedzia(const WywolanieNarzedzia& w, const std::string& k) {
    std::string a = k + w.wejscie + ";";
    if (!w.wyjscie.empty()) a += k + w.wyjscie + ";";
    return a + k + w.serwkonf;
}

int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w) { return URUCHOM_NARZEDZIE(w, biezacy_katalog()); }

int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w, const std::string& katalog) {
    std::error_code ec;
    fs::remove(sys::resolve_path(katalog + "RAPORT.TXT"), ec);
    sys::ProcessOptions o;
    o.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(czas_narzedzia(w.narzedzie));
    try {
        sys::ProcessResult r = sys::run_program({"WINEXE/" + w.narzedzie, argument_narzedzia(w, katalog)}, o);
        if (r.timed_out) raport_wlasny(w, katalog, kNarzedziePrzerwane);
    } catch (const sys::SysError&) {
        raport_wlasny(w, katalog, kBrakNarzedzia);
    }
    return ZAPISZ_RAPORT(katalog);
}

}  // namespace torva::devices
