// Stands in for the sibling ZIP unpacker SORVIK_B: started as
//     SORVIK_B 2 '<archive>',{'<name>',...},'<target folder>',<bar>,<row>,<col>,'<fill>','<colour>','<password>'
// it unpacks the archive (our ZIP layer, members without their folders, within
// its bounds) into a scratch folder inside the target and moves the files that
// the list names ({} or no list: all;
// each name with "*" a pattern) into the target folder; members the list does
// not ask for are not left anywhere. Paths are taken relative to the working
// directory, "\" as a separator. Exit status 0 when done, 1 on a bad command,
// 2 when the archive could not be unpacked (the reason, naming the member, as
// the last line on standard error; its scratch folder removed). The password goes through our
// layer (set in upper case); with TORVA_SIM_SORVIK_DOSLOWNIE set it is taken
// as written, as the sibling unpacker itself takes it. With
// TORVA_SIM_SORVIK_PRZERWIJ=N it stops (status 2) after placing N files, as an
// unpacker that fails part way.
#include "sys/files.h"
#include "sys/zip.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
namespace zp = torva::sys::zip;

namespace {

// The arguments at the top level: split on commas outside quotes and braces.
std::vector<std::string> split(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    char quote = 0;
    int braces = 0;
    for (char c : s) {
        if (quote) {
            if (c == quote) quote = 0;
            cur += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            cur += c;
        } else if (c == '{') {
            ++braces;
            cur += c;
        } else if (c == '}') {
            --braces;
            cur += c;
        } else if (c == ',' && braces == 0) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string unquote(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    if (s.size() >= 2 && (s.front() == '\'' || s.front() == '"') && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || std::string(argv[1]) != "2") {
        std::fprintf(stderr, "usage: SORVIK_B 2 '<archive>',{names},'<target>',...\n");
        return 1;
    }
    std::vector<std::string> args = split(argv[2]);
    if (args.size() < 3) {
        std::fprintf(stderr, "SORVIK_B: too few arguments\n");
        return 1;
    }
    fs::path archive = torva::sys::resolve_path(torva::sys::normalize_path(unquote(args[0])));
    std::vector<std::string> names;
    std::string list = unquote(args[1]);
    if (list.size() >= 2 && list.front() == '{' && list.back() == '}') {
        for (const std::string& n : split(list.substr(1, list.size() - 2)))
            if (!unquote(n).empty()) names.push_back(unquote(n));
    }
    fs::path target = unquote(args[2]).empty() ? fs::path(".") : torva::sys::normalize_path(unquote(args[2]));
    std::string password = args.size() > 8 ? unquote(args[8]) : std::string();
    fs::path scratch;
    try {
        torva::sys::make_directories(target);
        scratch = torva::sys::resolve_path(target) / ".SORVIK_B.TMP";
        fs::remove_all(scratch);
        fs::create_directory(scratch);
        const char* as_written = std::getenv("TORVA_SIM_SORVIK_DOSLOWNIE");
        std::vector<std::string> got = as_written && *as_written ? zp::unpack_as_written(archive, scratch, password)
                                                                 : zp::unpack(archive, scratch, password);
        // A test's unpacker that stops part way: after this many files placed.
        const char* stop = std::getenv("TORVA_SIM_SORVIK_PRZERWIJ");
        int left = stop && *stop ? std::atoi(stop) : -1;
        for (const std::string& n : got) {
            if (!zp::wanted(n, names)) continue;
            if (left == 0) throw std::runtime_error("stopped part way before \"" + n + "\"");
            if (left > 0) --left;
            // Moved from the scratch folder, which lies in the target: the
            // members take their space once, and no copy is left beside.
            torva::sys::rename_replace(scratch / n, torva::sys::resolve_path(target / n));
        }
        fs::remove_all(scratch);
    } catch (const std::exception& e) {
        std::error_code ec;
        if (!scratch.empty()) fs::remove_all(scratch, ec);
        std::fprintf(stderr, "SORVIK_B: %s\n", e.what());
        return 2;
    }
    return 0;
}
