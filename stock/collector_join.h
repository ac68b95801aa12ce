// The join of collected stocktaking sheets (KOLEKTOR.RUX) to a shop's
// sheet documents and stock operations: lines grouped 25 to a page, each
// page one sheet document (kind "s", counterpart "SPIS ") numbered
// terminal\page, each line the row at its position on the page. A page
// collected again keeps its internal document number and its rows are
// overwritten position by position. The running stock of every item the
// rows held before or hold now is recomputed.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::stock {

inline constexpr int kLiniiNaStronie = 25;

// One page of a collector file.
struct StronaKolektora {
    int numer = 0;                   // page number
    std::vector<std::string> linie;  // up to 25 lines
};

// The sheet number the first line carries (columns 101-103), 0 when blank.
int arkusz_kolektora(const std::vector<std::string>& linie);

// The lines grouped 25 to a page, pages numbered from `pierwsza`.
std::vector<StronaKolektora> strony_kolektora(const std::vector<std::string>& linie, int pierwsza);

// The document number of a page: the terminal right-aligned in 3 digits
// with leading zeros, "\", the page in 6 digits ("001\000012").
std::string numer_strony(char terminal, int strona);

// The open tables a page is written into, by their work-area aliases, and
// the tags used on them.
struct TabeleSpisu {
    std::string karty = "IKARTOTEKA";  // goods cards, tag `tag_kart` on the goods code
    std::string dowody = "IDOWODY";    // documents
    std::string obroty = "IOBROT";     // stock operations, tag `tag_ss` (counterpart, date, kind, document, line)
    std::string maga;                  // shop header (its DATAR), for the running stock
    std::string tag_kart;
    std::string tag_ss;
};

// What a written page left.
struct ZapisanaStrona {
    std::uint32_t dokument = 0;  // its record in the documents
    bool nowa = false;
    std::vector<std::string> kody;  // goods codes whose rows were written or overwritten
};

// Writes one page of the stocktaking of `data` (yyyymmdd): the rows, then
// the document with its values; the running stock of the items touched.
// Tables the caller holds whole stay held.
// False at the first record that cannot be locked or appended (what was
// written before stays).
bool zapisz_strone_kolektora(const StronaKolektora& strona, std::string_view data, const TabeleSpisu& t,
                             ZapisanaStrona& wynik);

// The pages of a collector file `plik` (KOLEKTOR.RUX of the shop) joined as
// one unit of work: the documents and the stock operations are held whole
// (with the lock dialogue), every page written and the file moved into its
// archive T<mmdd><nnn>.IN under a journal in the shop directory. A process
// stopped part way leaves none of it (the unit is undone when the
// stocktaking or RUX opens the shop again, and the file is there to be
// joined again). `po_stronie` runs after each page, the tables still held;
// `dokumenty` gets the pages' document records. False, with nothing
// written (the documents and stock operations then closed), when a table
// stays held, a page cannot be written or the file cannot be archived.
bool dolacz_strony(const std::vector<StronaKolektora>& strony, std::string_view data, const TabeleSpisu& t,
                   const std::filesystem::path& plik, const std::function<void(const ZapisanaStrona&)>& po_stronie,
                   std::vector<std::uint32_t>& dokumenty);

// The running stock of one item from the stocktaking date on, after its
// sheet rows of `data` changed (a row written, or overwritten with another
// item).
void przelicz_od_spisu(const TabeleSpisu& t, std::string_view kod, std::string_view data);

// ZIREZU's join of KOLEKTOR.RUX of the current shop to the stocktaking of
// rs().DT; the joined file becomes T<mmdd><nnn>.IN. True when done.
bool INWE_DO_BAZ();

}  // namespace torva::stock
