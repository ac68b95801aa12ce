/*
 * Erases aged or matching files in a shop directory without failing on files in use. Each erase
 * goes through sys::erase_if_free. A file that cannot be erased has its name collected into the
 * list the function returns, for the caller to report.
 */
#include "store/shop_files.h"

#include "sys/files.h"
#include "sys/share.h"

namespace torva::store {
namespace {

void erase(const std::filesystem::path& file, const std::string& name, std::vector<std::string>& busy) {
    if (!sys::erase_if_free(file)) busy.push_back(name);
}

}  // namespace

std::vector<std::string> erase_old_register_logs(const std::filesystem::path& shop_dir, sys::Date today) {
    std::vector<std::string> busy;
    const std::filesystem::path dir = shop_dir / "BLEDY";
    // The comparison is strict, so a log dated exactly 14 days back is kept.
    const sys::Date limit = today.plus_days(-14);
    for (const sys::DirEntry& e : sys::list_files(dir, "*.QL"))
        if (sys::local_time(e.info.modified).date < limit) erase(dir / e.name, e.name, busy);
    return busy;
}

std::vector<std::string> erase_old_readout_copies(const std::filesystem::path& shop_dir, sys::Date today) {
    std::vector<std::string> busy;
    const std::filesystem::path dir = shop_dir / "ODCZYTY";
    // Age comes from the name, not the file date: the first eight characters of each name are
    // compared as text with the limit's text.
    const std::string limit = today.plus_days(-30).text();
    for (const sys::DirEntry& e : sys::list_files(dir, "20??????.*"))
        if (e.name.substr(0, 8) < limit) erase(dir / e.name, e.name, busy);
    return busy;
}

std::vector<std::string> erase_files(const std::filesystem::path& dir, const std::vector<std::string>& patterns) {
    std::vector<std::string> busy;
    for (const std::string& pattern : patterns)
        for (const sys::DirEntry& e : sys::list_files(dir, pattern)) erase(dir / e.name, e.name, busy);
    return busy;
}

}  // namespace torva::store
