// Station presence and the markers through which the stations see each
// other: the running station's `<STACJA>.VVV`, the common indexing lock
// `BLOKUJ.ABC`, the per-directory indexing markers `INDE/ST_*.IND` and the
// server answer `SERWER.YG`. A marker held open by a running program cannot
// be opened exclusively by another; a marker that can is stale.
#pragma once

#include "sys/share.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace torva::core {

// A running station as its marker shows it.
struct PracujacaStacja {
    std::string plik;    // marker file name without extension ("_KASA1", "ST_3")
    std::string tresc;   // the marker's content ("" when empty)
};

// The stations whose markers `*.VVV` in the working directory are held by a
// running program, in name order; the own marker (`STACJA`) left out unless
// asked for.
std::vector<PracujacaStacja> pracujace_stacje(bool z_wlasna = false);

// --- the own presence marker -------------------------------------------------

// Writes the station's presence marker "<operator>:N:  :" and holds it open,
// denying writes, until the program ends (the marker lives in the run state's
// keeping). Refuses, with its message box, when this station already runs
// (its marker is held) or when a station working with an XP server runs
// while the server is not one. True when the marker is held.
bool PRACUJE(std::string_view operator_name);

// Releases the presence marker (the exit; the next start finds it stale).
void zwolnij_obecnosc();

// --- the common indexing lock BLOKUJ.ABC -------------------------------------

// The lock held while this station indexes the common tables.
class BlokadaIndeksowania {
public:
    BlokadaIndeksowania() = default;
    explicit BlokadaIndeksowania(sys::File f) : file_(std::move(f)) {}
    bool trzymana() const { return file_.is_open(); }
    void zwolnij();  // closes and erases the lock file
private:
    sys::File file_;
};

// Writes BLOKUJ.ABC with the station's name and holds it. Nothing when
// another station holds it.
std::optional<BlokadaIndeksowania> zablokuj_indeksowanie(std::string_view stacja);

// Erases a stale BLOKUJ.ABC; when another station holds it, its content (the
// indexing station's name), else nothing.
std::optional<std::string> kto_indeksuje();

// --- indexing markers of a table directory ------------------------------------

// True when another station indexes the directory (a held "ST_*.IND" in its
// INDE sub-directory other than the own station's); shows "Stacja <name>" /
// "indeksuje dane". Stale markers are erased on the way.
bool INDEKSOWANIE(std::string_view katalog = "");

}  // namespace torva::core
