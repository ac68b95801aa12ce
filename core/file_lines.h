// Line-oriented reading and writing of text files (CR LF between lines, none
// after the last), and erase and rename that respect files held by others.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// An open file for the line routines. Movable, closes itself.
class PlikTekstowy {
public:
    enum class Tryb { Odczyt, Zapis, OdczytZapis };

    // Opens an existing file (nothing when it cannot be opened: !ok()).
    static PlikTekstowy otworz(const std::filesystem::path& path, Tryb tryb = Tryb::Odczyt);
    // Creates the file anew (truncated), open for reading and writing.
    static PlikTekstowy utworz(const std::filesystem::path& path);

    PlikTekstowy() = default;
    PlikTekstowy(PlikTekstowy&& o) noexcept;
    PlikTekstowy& operator=(PlikTekstowy&& o) noexcept;
    PlikTekstowy(const PlikTekstowy&) = delete;
    PlikTekstowy& operator=(const PlikTekstowy&) = delete;
    ~PlikTekstowy();

    bool ok() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    long pozycja() const;                // current position
    void przesun(long pozycja);          // set the position
    long koniec();                       // move to the end; returns the position
    void zamknij();

private:
    friend long F_WRITELN(PlikTekstowy&, std::string_view);
    int fd_ = -1;
    bool wpisano_wiersz_ = false;  // a line went out through this handle
};

// The text before the next CR LF, leaving the position just after it; lines
// of any length come back whole (`bajty` is the size of each read). Without a
// CR LF the rest of the file; at the end of the file "".
std::string F_READLN(PlikTekstowy& f, std::size_t bajty = 512);

// Writes a line: CR LF first when a line precedes it in the file (the position
// is past the start, or a line, even an empty one, was written through this
// handle), then the text. Returns the bytes written, -1 on a write error.
long F_WRITELN(PlikTekstowy& f, std::string_view text);
long F_WRITE(PlikTekstowy& f, std::string_view text);

// Is the position at the end of the file?
bool F_EOF(PlikTekstowy& f);

// Reads backwards: the line that ends at the current position (a CR LF just
// before the position is skipped), leaving the position at its start.
std::string F_OD_EOF(PlikTekstowy& f, std::size_t bajty = 512);

// Erases a file: 0 when it does not exist, -1 when another program holds it
// (it cannot be opened exclusively) or the erase fails, 0 when erased.
int FERASE_(const std::filesystem::path& path);

// Renames a file, replacing `nowa` in one step (the old target stays whole
// until the new one takes its name). -1 when `nowa` is held by another program
// or the rename fails; 0 when done.
int FRENAME_(const std::filesystem::path& stara, const std::filesystem::path& nowa);

// Can the file be opened exclusively right now (nobody holds it)?
// False also for a file that does not exist.
bool wolny_na_wylacznosc(const std::filesystem::path& path);

// The lines of a small text file without their line ends (CR LF or LF);
// nothing for a file that cannot be read.
std::vector<std::string> linie_pliku(const std::filesystem::path& path);

}  // namespace torva::core
