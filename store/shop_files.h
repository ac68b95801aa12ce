// The file housekeeping of the shop indexing: old register logs, old
// readout copies, and the index and scratch files of a directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "sys/clock.h"

namespace torva::store {

// Each returns the names of the files it had to leave because another
// holder had them open.

// BLEDY\*.QL whose file date is more than 14 days before today.
std::vector<std::string> erase_old_register_logs(const std::filesystem::path& shop_dir, sys::Date today);

// ODCZYTY\20??????.* whose name begins with a date before today minus 30 days.
std::vector<std::string> erase_old_readout_copies(const std::filesystem::path& shop_dir, sys::Date today);

// Every file of the directory matching one of the patterns ("*.CDX", "*.TMP").
std::vector<std::string> erase_files(const std::filesystem::path& dir, const std::vector<std::string>& patterns);

}  // namespace torva::store
