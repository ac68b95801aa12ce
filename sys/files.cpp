#include "sys/files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <optional>

namespace torva::sys {

namespace {

char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string_view without_trailing_dots(std::string_view name) {
    if (name == "." || name == "..") return name;
    while (name.size() > 1 && name.back() == '.') name.remove_suffix(1);
    return name;
}

bool exists_no_follow(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry of `dir` that matches `name` case-insensitively, the smallest in
// byte order when several do.
std::optional<std::string> find_in_directory(const std::string& dir, std::string_view name) {
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> best;
    while (dirent* e = ::readdir(d)) {
        std::string_view entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        if (same_name(entry, name) && (!best || entry < *best)) best = std::string(entry);
    }
    ::closedir(d);
    return best;
}

}  // namespace

bool same_name(std::string_view a, std::string_view b) {
    a = without_trailing_dots(a);
    b = without_trailing_dots(b);
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_upper(a[i]) != ascii_upper(b[i])) return false;
    return true;
}

std::filesystem::path normalize_path(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    std::size_t start = 0;
    auto flush_name = [&](std::size_t end) {
        out += without_trailing_dots(path.substr(start, end - start));
    };
    for (std::size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '/' || path[i] == '\\') {
            flush_name(i);
            out += '/';
            start = i + 1;
        }
    }
    flush_name(path.size());
    return out;
}

std::filesystem::path resolve_path(const std::filesystem::path& path) {
    std::string text = normalize_path(path.native()).native();
    std::string out;
    std::size_t pos = 0;
    if (!text.empty() && text[0] == '/') {
        out = "/";
        pos = 1;
    }
    bool found_so_far = true;
    while (pos <= text.size()) {
        std::size_t slash = text.find('/', pos);
        if (slash == std::string::npos) slash = text.size();
        std::string_view name(text.data() + pos, slash - pos);
        if (!name.empty()) {
            std::string candidate = out + std::string(name);
            if (found_so_far && name != "." && name != ".." && !exists_no_follow(candidate)) {
                if (auto actual = find_in_directory(out, name))
                    candidate = out + *actual;
                else
                    found_so_far = false;
            }
            out = std::move(candidate);
        }
        if (slash < text.size() && (out.empty() || out.back() != '/')) out += '/';
        pos = slash + 1;
    }
    return out;
}

}  // namespace torva::sys
