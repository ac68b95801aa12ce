/*
 * Helpers for reading goods back from a device while a tool writes its output: barcode
 * normalising, file size, positional replace, the run result and the no-growth timeout.
 * CzytnikPrzyrostu keeps a byte offset and a buffer of the unfinished line across calls, so a
 * growing file comes out in whole lines.
 */
#include "devices/readback_files.h"

#include "core/text_helpers.h"
#include "devices/tool_files.h"
#include "sys/files.h"

#include <cstdlib>
#include <fstream>

namespace torva::devices {

namespace fs = std::filesystem;

std::string POPRAW_KOD(std::string_view kod) {
    std::string k = core::ALLTRIM(kod);
    std::size_t a = k.find_first_not_of('0');
    k = a == std::string::npos ? std::string() : k.substr(a);
    // " 00012345678901" is trimmed and loses its zeros to "12345678901"; being 11 digits, it
    // becomes "012345678901" and is then padded to 13. An all-zero code gives only padding.
    if (k.size() == 11) k = "0" + k;
    return core::pad_right(k, 13);
}

std::int64_t FILESIZE(const fs::path& plik) {
    fs::path p = sys::resolve_path(plik);
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) return -1;
    auto n = fs::file_size(p, ec);
    return ec ? -1 : static_cast<std::int64_t>(n);
}

std::string POSREPL(std::string_view tekst, std::string_view kawalek, std::size_t pozycja) {
    std::string t(tekst);
    // Position 0 is treated as 1. POSREPL("AB", "XYZ", 2) pads the text to "AB  " and returns
    // "AXYZ".
    std::size_t od = pozycja == 0 ? 0 : pozycja - 1;
    if (t.size() < od + kawalek.size()) t.resize(std::max(t.size(), od + kawalek.size()), ' ');
    t.replace(od, kawalek.size(), kawalek);
    return t;
}

namespace odczyt {

int NR_BLEDU(const std::string& katalog, const PrzebiegNarzedzia& przebieg) {
    return ZAPISZ_RAPORT(katalog, przebieg);
}

}  // namespace odczyt

std::chrono::milliseconds czas_bez_przyrostu() {
    if (const char* e = std::getenv("TORVA_CZAS_ODCZYTU_TOWAROW")) {
        char* end = nullptr;
        long v = std::strtol(e, &end, 10);
        // Only a fully numeric positive value counts; "30s", "0" or "abc" fall back to 300
        // seconds.
        if (end != e && *end == '\0' && v > 0) return std::chrono::seconds(v);
    }
    return std::chrono::seconds(300);
}

std::vector<std::string> CzytnikPrzyrostu::czytaj() {
    std::vector<std::string> linie;
    urosl_ = false;
    // Binary mode keeps CR bytes, so the characters counted match the file offset used by seekg.
    std::ifstream f(sys::resolve_path(plik_), std::ios::binary);
    if (!f) return linie;
    f.seekg(static_cast<std::streamoff>(pozycja_));
    std::string kawalek(std::istreambuf_iterator<char>(f), {});
    if (kawalek.empty()) return linie;
    urosl_ = true;
    pozycja_ += kawalek.size();
    niepelna_ += kawalek;
    std::size_t od = 0;
    // Each LF ends a line; od finishes just past the last LF, so the erase keeps only the trailing
    // partial line.
    for (std::size_t k; (k = niepelna_.find('\n', od)) != std::string::npos; od = k + 1) {
        std::string l = niepelna_.substr(od, k - od);
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linie.push_back(std::move(l));
    }
    niepelna_.erase(0, od);
    return linie;
}

std::string CzytnikPrzyrostu::reszta() {
    // Moving out and then clearing leaves the buffer empty, so a second call returns nothing.
    std::string r = std::move(niepelna_);
    niepelna_.clear();
    if (!r.empty() && r.back() == '\r') r.pop_back();
    return r;
}

}  // namespace torva::devices
