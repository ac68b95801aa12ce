/*
 * Starts one register tool as a child process and turns how it ended into a result code.
 * URUCHOM_NARZEDZIE first erases the old RAPORT.TXT. It then takes the time-out from
 * czas_narzedzia and the slot from the input file's first line, and builds the argument and the
 * argument vector. It runs the tool through sys::run_program and passes the resulting
 * PrzebiegNarzedzia to ZAPISZ_RAPORT. A start failure thrown as sys::SysError becomes a run marked
 * as not started instead of an exception.
 */
#include "devices/tool_runner.h"

#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/process.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace torva::devices {

namespace fs = std::filesystem;

namespace {

// The fallback time-out of 15 minutes.
constexpr std::chrono::seconds kDomyslnyCzas{900};

std::string bez_exe(std::string_view n) {
    std::string s = core::mz_upper(core::ALLTRIM(n));
    // " otowar.exe" becomes "OTOWAR". The size check keeps a bare ".EXE" as it is.
    if (s.size() > 4 && s.compare(s.size() - 4, 4, ".EXE") == 0) s.resize(s.size() - 4);
    return s;
}

std::optional<long> liczba(std::string_view t) {
    std::string s = core::ALLTRIM(t);
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    // Trailing text or a non-positive value is refused, so "30s" and "0" both give nothing and a
    // zero time-out cannot be configured.
    if (*end != '\0' || v <= 0) return std::nullopt;
    return v;
}

}  // namespace

std::chrono::seconds czas_narzedzia(std::string_view narzedzie) {
    std::string nazwa = bez_exe(narzedzie);
    std::ifstream f(sys::resolve_path("CZASY_NARZEDZI.QL"), std::ios::binary);
    std::string l;
    // A missing file just skips the loop. The first line whose name matches and whose number is
    // valid wins; a matching line with a bad number is passed over. "OTOWAR.EXE 120" matches the
    // tool "otowar".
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
    // With k "S_1/", input "IN.TXT" and no output, this gives "S_1/IN.TXT;S_1/SERWKONF.TXT".
    std::string a = k + w.wejscie + ";";
    if (!w.wyjscie.empty()) a += k + w.wyjscie + ";";
    return a + k + w.serwkonf;
}

int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w) { return URUCHOM_NARZEDZIE(w, biezacy_katalog()); }

std::vector<std::string> wywolanie_narzedzia(std::string_view narzedzie, const std::string& argument) {
    const std::string sciezka = "WINEXE/" + std::string(narzedzie);
    std::vector<std::string> v;
    if (const char* e = std::getenv("TORVA_URUCHAMIACZ_NARZEDZI")) {
        std::string s = e;
        std::size_t i = 0;
        // The launcher setting is split on blanks and TABs with no quoting, so none of its
        // arguments can contain a blank.
        while ((i = s.find_first_not_of(" \t", i)) != std::string::npos) {
            std::size_t k = s.find_first_of(" \t", i);
            v.push_back(s.substr(i, k == std::string::npos ? std::string::npos : k - i));
            i = k;
        }
    }
    // Without a launcher (unset, or only blanks), the relative tool path is passed on unresolved.
    if (v.empty()) return {sciezka, argument};
    // The launcher gets the tool as a plain argument: it is found here, as
    // a tool started directly would be.
    fs::path p = sys::resolve_path(sciezka);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) throw sys::SysError("start the tool", p, ENOENT);
    v.push_back(p.string());
    v.push_back(argument);
    return v;
}

int slot_wejscia(const std::string& katalog, std::string_view plik) {
    std::ifstream f(sys::resolve_path(katalog + std::string(plik)), std::ios::binary);
    std::string l;
    // atoi stops at the first non-digit, so "#3\r" gives 3. A line that is only "#", or a missing
    // file, gives 0.
    if (!std::getline(f, l) || l.size() < 2 || l[0] != '#') return 0;
    return std::atoi(l.c_str() + 1);
}

PrzebiegNarzedzia przebieg_procesu(std::string_view narzedzie, int slot, const sys::ProcessResult& r) {
    PrzebiegNarzedzia p;
    p.narzedzie = bez_exe(narzedzie);
    p.slot = slot;
    p.przerwany = r.timed_out;
    p.kod_wyjscia = r.exit_code;
    // A kill at the time-out is reported only as przerwany, so ZAPISZ_RAPORT does not also count
    // it as kNarzedzieZabite.
    p.sygnal = r.timed_out ? 0 : r.signal;
    return p;
}

int URUCHOM_NARZEDZIE(const WywolanieNarzedzia& w, const std::string& katalog) {
    std::error_code ec;
    // A missing old report is not an error. Erasing it means a tool that writes none yields
    // kBrakRaportu rather than a stale result.
    sys::remove_file(sys::resolve_path(katalog + "RAPORT.TXT"), ec);
    sys::ProcessOptions o;
    o.timeout = std::chrono::duration_cast<std::chrono::milliseconds>(czas_narzedzia(w.narzedzie));
    // The slot is read before the start, so it is also known when the start fails.
    const int slot = slot_wejscia(katalog, w.wejscie);
    PrzebiegNarzedzia p;
    try {
        p = przebieg_procesu(w.narzedzie, slot, sys::run_program(wywolanie_narzedzia(w.narzedzie, argument_narzedzia(w, katalog)), o));
    } catch (const sys::SysError&) {
        p.narzedzie = bez_exe(w.narzedzie);
        p.slot = slot;
        p.uruchomiony = false;
    }
    return ZAPISZ_RAPORT(katalog, p);
}

}  // namespace torva::devices
