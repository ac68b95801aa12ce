// The one-off conversion of stored names of an older installation to
// Mazovia, run at start while NAZWA_P.DBF exists.
#pragma once

#include <string>
#include <vector>

namespace torva::core {

// One table of the conversion: its path from the root without ".DBF", the
// text fields to convert, and whether its field NAZWA_POL goes.
struct TabelaKonwersji {
    std::string plik;
    std::vector<std::string> pola;
    bool usun_nazwa_pol = false;
};

// The tables of the root and of every shop of TAB_S, in the order they are
// converted (tables of DOWODY/ as they are on disk).
std::vector<TabelaKonwersji> tabele_konwersji();

// Converts the tables: each existing one loses its .CDX (rebuilt by the next
// indexing) and, through the rebuild helper, its NAZWA_POL field where listed;
// when the station's former code page SPOLSKA_TYP is 3 every listed field of
// every record goes from code page 852 to Mazovia (otherwise only the tables
// that drop NAZWA_POL are touched). Each finished table is noted in
// ZNAKI_MZ.QL, so a run stopped part-way goes on with the next table and never
// converts one twice. At the end NAZWA_P.DBF and the note are erased.
// False when a table is held by another program (the run is to be repeated).
bool ZNAKI_MAZOWII();

}  // namespace torva::core
