#include "core/disk_queries.h"

#include "core/run_state.h"

#include <filesystem>

namespace torva::core {

namespace fs = std::filesystem;

namespace {

// Only ASCII letters are raised to upper case; every other byte is left as it is.
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool starts_with_nocase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (upper(s[i]) != upper(prefix[i])) return false;
    return true;
}

bool ends_with_nocase(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && starts_with_nocase(s.substr(s.size() - suffix.size()), suffix);
}

std::optional<fs::path> katalog_dysku(std::optional<char> dysk) {
    // With no letter, the working directory stands for the drive.
    if (!dysk) return fs::path(".");
    auto it = rs().DYSKI.find(upper(*dysk));
    // An unknown letter gives no directory, so the space queries return 0 and M_DISKREADY returns
    // false.
    if (it == rs().DYSKI.end()) return std::nullopt;
    return sys::resolve_path(it->second);
}

PomiarDysku& pomiar() {
    static PomiarDysku p;
    return p;
}

std::optional<sys::DiskSpace> z_pomiaru(std::optional<char> dysk) {
    if (!dysk || !pomiar()) return std::nullopt;
    return pomiar()(upper(*dysk));
}

}  // namespace

PomiarDysku ustaw_pomiar_dysku(PomiarDysku p) {
    PomiarDysku przed = std::move(pomiar());
    pomiar() = std::move(p);
    return przed;
}

// For "DANE\AB*.DBF", the folder is "DANE" and the prefix is "AB", so names beginning with AB and
// ending with DBF are kept. With no "." in the mask the extension is empty, and every name that
// has the prefix passes.
std::vector<sys::DirEntry> M_DIRECTORY(std::string_view maska) {
    std::size_t slash = maska.find_last_of("\\/");
    std::string folder = slash == std::string_view::npos ? std::string(".") : std::string(maska.substr(0, slash));
    std::string_view nazwa = slash == std::string_view::npos ? maska : maska.substr(slash + 1);
    std::size_t gwiazdka = nazwa.find('*');
    std::string_view prefiks = nazwa.substr(0, gwiazdka == std::string_view::npos ? nazwa.size() : gwiazdka);
    std::size_t kropka = nazwa.find('.');
    bool kazde = nazwa.size() >= 2 && nazwa.substr(nazwa.size() - 2) == ".*";
    std::string_view rozszerzenie = kropka == std::string_view::npos ? std::string_view() : nazwa.substr(kropka + 1);
    std::vector<sys::DirEntry> out;
    for (sys::DirEntry& e : sys::list_files(sys::normalize_path(folder), "*")) {
        if (!starts_with_nocase(e.name, prefiks)) continue;
        if (!kazde && !ends_with_nocase(e.name, rozszerzenie)) continue;
        out.push_back(std::move(e));
    }
    return out;
}

std::uint64_t FT_DSKFREE(std::optional<char> dysk) {
    if (auto m = z_pomiaru(dysk)) return m->free;
    auto k = katalog_dysku(dysk);
    if (!k) return 0;
    try {
        return sys::disk_space(*k).free;
    } catch (const std::exception&) {
        return 0;
    }
}

std::uint64_t M_DISKTOTAL(std::optional<char> dysk) {
    if (auto m = z_pomiaru(dysk)) return m->total;
    auto k = katalog_dysku(dysk);
    if (!k) return 0;
    try {
        return sys::disk_space(*k).total;
    } catch (const std::exception&) {
        return 0;
    }
}

bool M_DISKREADY(char dysk) {
    auto k = katalog_dysku(dysk);
    std::error_code ec;
    return k && fs::is_directory(*k, ec);
}

bool ISAT() { return false; }
bool ISNT() { return false; }
bool OL_ISNT() { return false; }

}  // namespace torva::core
