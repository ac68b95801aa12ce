// The import's marker of one readout file, and the backward reading of a
// readout file.
//
// The marker lies beside the readout file (Z_KASY.<n> -> OSTATNI.<n>,
// Z_KASYP.<n> -> OSTATNIP.<n>) and holds the last line the import read, as
// its bytes, then the offset just past that line's CR LF where it last
// stood. The line is what counts: the offset only spares the search when the
// file has not been rewritten since.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sys/share.h"

namespace torva::sales {

struct Znacznik {
    std::string linia;
    std::uint64_t koniec = 0;  // the offset after the line's CR LF when it was read
};

std::filesystem::path plik_znacznika(const std::filesystem::path& plik_odczytu);
// Nothing when there is no marker (or it holds no line).
std::optional<Znacznik> czytaj_znacznik(const std::filesystem::path& plik_odczytu);
// Written whole (a new file that takes the marker's name).
void zapisz_znacznik(const std::filesystem::path& plik_odczytu, const Znacznik& z);

// The longest line a readout file may hold here; a register writes at most
// 178 characters. A longer line is passed over without being read whole.
inline constexpr std::size_t kNajdluzszaLinia = 1024;

// Reads a file's lines from its end towards its start, in blocks. A line is
// the text between two CR LF (a lone LF ends a line too); the text after the
// last line end, a line still being written, is not given. A line longer
// than kNajdluzszaLinia is given empty, its bytes not kept.
class CzytnikWstecz {
public:
    explicit CzytnikWstecz(const sys::File& plik);
    struct Linia {
        std::string tekst;
        std::uint64_t poczatek = 0;  // offset of its first byte
        std::uint64_t koniec = 0;    // offset after its line end
    };
    std::optional<Linia> poprzednia();
    // The offset after the last complete line (where a forward read ends).
    std::uint64_t koniec_pelnych() const { return koniec_pelnych_; }

private:
    const sys::File& plik_;
    std::uint64_t koniec_pelnych_ = 0;
    std::uint64_t pozycja_ = 0;  // bytes [0, pozycja_) not yet scanned
    std::string bufor_;          // bytes [pozycja_ - ..., granica_) kept
    std::uint64_t poczatek_bufora_ = 0;
};

// Where reading resumes: the offset after the marker line as it stands in
// the file (its last occurrence), or nothing when the file does not hold it.
std::optional<std::uint64_t> po_znaczniku(const sys::File& plik, const Znacznik& z);

// True when the readout file holds a record line ("$" at its start) that the
// import has not read: one after its marker's line, or any when it has no
// marker or the marker's line is not in it. False for a missing file, an
// empty one, or one read to its end. What waits must never be cut or reset.
bool odczyt_czeka(const std::filesystem::path& plik_odczytu);

}  // namespace torva::sales
