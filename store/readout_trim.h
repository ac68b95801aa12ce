// The trim of a register's readout file (ODCZYTY\Z_KASY.<n>) by the shop
// indexing: receipt lines dated on or before the cutoff (today minus 30
// days) are dropped from the front of the file, up to the first later one.
//
// A file is trimmed only when the readout import has read it to its end:
// its last line (empty lines aside) is the one the import read last (its
// marker). Until then it stays as it is, whatever its dates. The file
// is held exclusively while it is trimmed, since register readings and
// KORVEL append to it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sys/clock.h"

namespace torva::store {

// Whether the import has read the file up to this line.
using InHistory = std::function<bool(std::string_view line)>;
// The same for a file given by its path (the import's view of every readout file).
using ReadByImport = std::function<bool(const std::filesystem::path& file, std::string_view line)>;

enum class TrimAction { Keep, Cut, Erase };

struct TrimPlan {
    TrimAction action = TrimAction::Keep;
    std::size_t first_kept = 0;  // Cut: the index of the first line kept
};

// What the trim does with a file of these lines (without their CR LF).
TrimPlan plan_readout_trim(const std::vector<std::string>& lines, sys::Date cutoff,
                           const InHistory& in_history);

enum class TrimOutcome { Unchanged, Trimmed, Erased, Busy, Missing };

// Trims one readout file: the kept lines are copied to AAA.AAA beside it,
// which then takes the file's name. Busy when another holder has the file.
TrimOutcome trim_readout_file(const std::filesystem::path& file, sys::Date cutoff,
                              const InHistory& in_history);

}  // namespace torva::store
