// The files of a goods read-back that the unattended read-back program
// handles while a register tool writes them: the barcode and size helpers,
// the result of the tool's run, and the output file read while it grows.
#pragma once

#include "devices/tool_files.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torva::devices {

// A barcode read from a device as the cards hold it: trimmed, leading zeros
// removed, an 11-digit result gets one "0" in front, padded to 13.
std::string POPRAW_KOD(std::string_view kod);

// The size of the file in bytes; -1 when the name does not match exactly
// one file (names are matched without regard to case).
std::int64_t FILESIZE(const std::filesystem::path& plik);

// `tekst` with the characters from `pozycja` (1-based) replaced by `kawalek`;
// the text grows when the piece reaches past its end.
std::string POSREPL(std::string_view tekst, std::string_view kawalek, std::size_t pozycja);

namespace odczyt {

// The read-back's result of a tool run: the same judgement as every tool
// run (ZAPISZ_RAPORT, which also logs the report), so a tool that died, was
// stopped, or left no report or a bad one is never a success.
int NR_BLEDU(const std::string& katalog, const PrzebiegNarzedzia& przebieg);

}  // namespace odczyt

// How long a tool's output may stay without growing before the read-back
// gives the tool up: the setting TORVA_CZAS_ODCZYTU_TOWAROW (seconds),
// default 300.
std::chrono::milliseconds czas_bez_przyrostu();

// Reads a file that another program is still writing: each call reads from
// where the last one stopped up to the file's end and returns the whole
// lines only (without CR LF); an unfinished last line is kept for the next
// call. A missing file gives nothing.
class CzytnikPrzyrostu {
public:
    explicit CzytnikPrzyrostu(std::filesystem::path plik) : plik_(std::move(plik)) {}
    std::vector<std::string> czytaj();
    // The rest that never ended with a line end (read once the writer ended).
    std::string reszta();
    // True when the last call found new bytes.
    bool urosl() const { return urosl_; }

private:
    std::filesystem::path plik_;
    std::uint64_t pozycja_ = 0;
    std::string niepelna_;
    bool urosl_ = false;
};

}  // namespace torva::devices
