/*
 * Provides what Session relies on: a step log that appends each line to its file by path, a plain
 * screen writing UTF-8 to stdout, and mapping of tree names to local paths. Session's methods
 * build file paths from `files`, keep the failure note and finish the data file writer.
 */
#include "programs/peldar/session.h"

#include "sys/files.h"
#include "sys/mazovia.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace torva::peldar {

using namespace torva::text::literals;

// The log keeps only a path, so closing it just clears that path.
StepLog::~StepLog() { close(); }

bool StepLog::open(const std::string& path) {
    close();
    try {
        // Appending nothing checks at open time that the file can be created and appended to. On
        // failure the reason goes to stderr and the log stays closed.
        sys::append_file(path, "");
    } catch (const sys::SysError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return false;
    }
    path_ = path;
    return true;
}

void StepLog::close() { path_.clear(); }

// Each line goes out in one append: it is in the file as soon as it is
// logged, and a line that cannot be written is named on the standard error.
void StepLog::line(std::string_view text) {
    // A closed log drops lines without error.
    if (path_.empty()) return;
    sys::append_log(path_, std::string(text) + "\r\n");
}

void TerminalScreen::message(std::string_view text) {
    std::cout << text::mazovia_to_utf8(text) << std::endl;
}

void TerminalScreen::at(int column, int row, std::string_view text, bool red) {
    // Example: column 40, row 21 becomes ESC[22;41H, since the escape sequence counts from 1.
    if (!::isatty(STDOUT_FILENO)) return;
    std::cout << "\x1b[" << row + 1 << ';' << column + 1 << 'H';
    if (red) std::cout << "\x1b[31m";
    std::cout << text::mazovia_to_utf8(text);
    if (red) std::cout << "\x1b[0m";
    std::cout << std::flush;
}

std::string data_directory(std::string_view argument) {
    // Any occurrence counts, so "D:\SYSTEM_A" gives "" (the working directory).
    if (argument.find("SYSTEM_") != std::string_view::npos) return "";
    std::string dir(argument);
    for (char& c : dir)
        if (c == '\\') c = '/';
    return dir;
}

std::string tree_path(std::string_view name) {
    return sys::resolve_path(sys::normalize_path(name)).string();
}

std::string Session::source_path() const {
    // `data_dir` is joined without a separator, so "DANE/" gives "DANE/BAZA.TXT".
    return tree_path(files.data_dir + (files.task == 1 ? "PELDAR.TXT" : "BAZA.TXT"));
}

std::string Session::data_file_path(std::string_view name) const {
    return tree_path(files.data_dir + std::string(name));
}

void Session::erase_failure_note() const {
    std::error_code ec;
    // The error code keeps a missing note from being an error.
    sys::remove_file(tree_path("INFO\\BLAD.KOL"), ec);
}

void Session::write_failure_note() const {
    const std::string path = tree_path("INFO\\BLAD.KOL");
    std::error_code ec;
    // Directory creation errors are ignored; a failing write is then caught and logged.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::string_view text = files.task == 1 ? "NIE PRZESŁANO KOMISJI"_mz : "NIE PRZESŁANO BAZY TOWAROWEJ"_mz;
    try {
        sys::write_whole(path, text);
    } catch (const sys::SysError& e) {
        log.line("Nie utworzono pliku INFO\\BLAD.KOL"_mz);
        log.line(e.what());
    }
}

bool Session::store_data_file(sys::FileWriter& out) {
    try {
        out.finish();
        return true;
    } catch (const sys::SysError& e) {
        log.line("Błąd zapisu pliku odczytu"_mz);
        log.line(e.what());
        return false;
    }
}

std::string number_text(long n) { return std::to_string(n); }

}  // namespace torva::peldar
