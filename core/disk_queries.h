// Folder and disk queries: the folder filter of a mask and the size, free
// space and readiness of a drive. Drive letters stand for the directories of
// the installation's DYSK lines (core/installation.h); no letter means the
// working directory's file system.
#pragma once

#include "sys/files.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace torva::core {

// The files of [folder\]prefix*[.extension] in listing order: a name is kept
// when it begins with the prefix and, unless the mask ends in ".*", ends with
// the extension (the text after the mask's first "."). Letter case does not count.
std::vector<sys::DirEntry> M_DIRECTORY(std::string_view maska);

// Free and total bytes of a drive (0 when the query fails or the drive is
// unknown), and whether it is there.
std::uint64_t FT_DSKFREE(std::optional<char> dysk = std::nullopt);
std::uint64_t M_DISKTOTAL(std::optional<char> dysk = std::nullopt);
bool M_DISKREADY(char dysk);

// The capacity and free space of a drive as a stand-in gives them (a
// test's diskette of a known size); nothing from it, or no stand-in: the
// file system is asked. Returns the stand-in before.
using PomiarDysku = std::function<std::optional<sys::DiskSpace>(char dysk)>;
PomiarDysku ustaw_pomiar_dysku(PomiarDysku pomiar);

// The network-shell queries of other systems: never here.
bool ISAT();
bool ISNT();
bool OL_ISNT();

}  // namespace torva::core
