// The shop side of the shop data package: what a computerised shop's own
// program writes for the head office. It is the reference producer of the
// package (its directory TORVA, its members and control files) and the
// fixture maker of the merge's tests and benchmark.
//
// The shop's tables lie in one directory under the head office's names
// (MA<n>, OB<n>, XX<n>, HISTORIA, ...), each with the change mark STER_1
// that the shop program sets to "*" when it writes a record. The package
// directory is TORVA under it, or any directory given (the unpacked variant
// straight into the head office's S_<n>/TORVA, as a transfer would leave it).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::sim {

// Makes the shop-side tables named (head-office names, "{n}" for the shop
// number) with their head-office structure plus STER_1 where it lacks it.
// Existing tables are left as they are.
void utworz_tabele_sklepu(const std::filesystem::path& sklep, int numer, const std::vector<std::string>& tabele);

struct OpcjePaczki {
    // The unpacked variant: members left in the package directory, no
    // archive and no control files; it adds KODY_MA.DBF and the device logs.
    bool rozpakowana = false;
    // The package directory (default: <shop>/TORVA).
    std::filesystem::path katalog;
    // Over a serial link the stages go as single bytes (0x0B to 0x0E)
    // instead of the text "11" to "14" in TORVA/POSTEP.QL.
    std::function<void(unsigned char)> wyslij_bajt;
    // The work station building it (its temporary index is "T" + station).
    std::string stacja = "SKLEP";
    // The shop program's directory for DATY_PL.DBF (default: the shop's).
    std::filesystem::path katalog_programu;
    // The members that only some shop programs supply.
    bool odbiorcy = false;  // KODY_ODB.DBF from ODBIORCA
    bool faktury = false;   // FAKTURY.DBF (marked records)
    bool braki = false;     // BRAKI_T.DBF (marked records)
    // Called with a table's name once its record count is taken, before its
    // marked records are copied (a test's writer appends there meanwhile).
    std::function<void(const std::string& tabela)> po_policzeniu;
};

enum class WynikPaczki {
    Zbudowana,   // a new package
    Blokada,     // BLOKADA.TXT was there: the package holds only that file
    Powtorzona,  // a repeat: KOPIA.QL became ZIREZU.QL again
};

// Builds the package of the shop of `numer` whose tables lie in `sklep`.
// With `powtorka` and a kept KOPIA.QL the kept copy is sent again.
WynikPaczki zbuduj_paczke(const std::filesystem::path& sklep, int numer, const OpcjePaczki& opcje = {},
                          bool powtorka = false);

// The shop program's intake of the files the head office sent over the
// network into NA_SKLEP/ (each with its note <name>.INF: the target
// directory, "ROZMIAR <bytes>" and "SHA256 <hex>"): a file whose size and
// digest agree with its note goes to its target directory (blank: the
// shop's directory); one that does not, or whose note lacks them, is
// refused: renamed to <file>.ZLE and not installed. Each is written to
// PROGRAMY.LOG of the shop's directory ("PRZYJETY <file>" or
// "ODRZUCONY <file>: <reason>"), and its note removed.
void przyjmij_programy(const std::filesystem::path& sklep);

}  // namespace torva::sim
