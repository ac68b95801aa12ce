// Two chain screens of one day: the receipts against the stock issues that
// the end of day posted from them, and the sales up to an hour.
#pragma once

#include "core/decimal.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace torva::statistics {

// One shop's day: goods and packaging on the receipts, goods and packaging
// issued in the turnover.
struct ZgodnoscSklepu {
    std::string nazwa;
    core::Decimal towary_paragony, opakowania_paragony, towary_rozchody, opakowania_rozchody;
    std::string powod;  // a shop left out: why ("Brak pliku HISTORIA.CDX"); its amounts are none
    // The amounts compared at two decimals (a shop left out compares nothing).
    bool zgodne() const;
};

// The shops of the communication list in list order; a shop whose OB<n> or
// HISTORIA does not open with its index is left out of the amounts with its
// reason. `zrobiony` is told each shop's figures as soon as they are read.
std::vector<ZgodnoscSklepu> zgodnosc_rozchodow(const std::string& dzien,
                                               const std::function<void(const ZgodnoscSklepu&)>& zrobiony = {});

// ZGODNE_ROZCHODY: the comparison screen (AABBCCDD its list handler).
void ZGODNE_ROZCHODY();

// One shop's receipts of a day up to a time.
struct DoGodzinySklepu {
    std::string nazwa;
    std::size_t pozycja = 0;  // its place in TAB_S, from 1
    core::Decimal sprzedaz{0, 2};
    long paragony = 0;
    std::string ostatnia;     // "hhmm" of the day's last line when none follows the time, else ""
};

// The active shops whose HISTORIA opens, in list order: the goods lines of
// `dzien` up to `hhmm` (that minute included).
std::vector<DoGodzinySklepu> do_godziny(const std::string& dzien, const std::string& hhmm,
                                        const std::function<void(std::size_t, std::size_t, const std::string&)>& postep = {});

// DO_GODZINY: the hour screen (DO_G its list handler).
void DO_GODZINY();

}  // namespace torva::statistics
