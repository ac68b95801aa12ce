// Stand-in for the outside Windows print program (WYDRUK.EXE and its PDF and
// spreadsheet converters ZELK_PDF.EXE, ZELK_XLS.EXE) and the chart program
// WYKRESY.EXE. Install it under those names in the station's program
// directory. It is started as
//     <program> <STACJA>.QQQ <code page> <choice> <mode> [<lines>]
//     <program> <STACJA>.QQQ 10 <choice>                 (a drawing-command file)
//     <program> <STACJA>.GRA                              (the chart program)
// in the station's working directory.
//
// What it does, so that tests can read and wait on it:
//  1. opens the hand-over file exclusively and holds it while it "prints";
//  2. copies its content to SIM_WYDRUK.OUT and appends one line to
//     SIM_WYDRUK.LOG: the program's file name and the arguments, separated
//     by TAB (the log is replaced whole, so a reader never sees half a line);
//  3. prints it (choice 0) or shows it and prints it (choice 1, the
//     preview) on the station's printer: appends it to the port or file
//     that TORVA_DRUKARKA names, when it names one (not a CUPS queue);
//     the converters' choices (2 and 3) print nothing;
//  4. when the environment variable TORVA_SIM_WYDRUK_TRZYMAJ is set, keeps
//     holding the file until a file of that name appears in the working
//     directory (the test's release), then erases the file and ends.
// The chart program only records its arguments.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "sys/files.h"
#include "sys/share.h"

namespace fs = std::filesystem;
using namespace torva;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_all(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << s;
}

void log_call(int argc, char** argv) {
    std::string line = fs::path(argv[0]).filename().string();
    for (int i = 1; i < argc; ++i) line += "\t" + std::string(argv[i]);
    std::string log = read_all("SIM_WYDRUK.LOG") + line + "\n";
    write_all("SIM_WYDRUK.LOG.tmp", log);
    fs::rename("SIM_WYDRUK.LOG.tmp", "SIM_WYDRUK.LOG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " FILE [code page] [choice] [mode] [lines]\n";
        return 2;
    }
    fs::path file = sys::resolve_path(argv[1]);
    if (argc == 2) {  // the chart program
        log_call(argc, argv);
        return 0;
    }
    auto opened = sys::open_file(file, sys::Access::Read, sys::Share::Exclusive);
    if (opened.status != sys::OpenStatus::Ok) {
        std::cerr << argv[0] << ": cannot take " << file << "\n";
        return 1;
    }
    std::string content = opened.file.read_at(0, static_cast<std::size_t>(opened.file.size()));
    write_all("SIM_WYDRUK.OUT", content);
    const std::string choice = argc > 3 ? argv[3] : "";
    const char* printer = std::getenv("TORVA_DRUKARKA");
    if ((choice == "0" || choice == "1") && printer && *printer && std::string_view(printer).rfind("lp:", 0) != 0) {
        try {
            sys::write_to_device(printer, content);
        } catch (const std::exception& e) {
            std::cerr << argv[0] << ": " << e.what() << "\n";
        }
    }
    log_call(argc, argv);
    if (const char* release = std::getenv("TORVA_SIM_WYDRUK_TRZYMAJ")) {
        while (!fs::exists(release)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The file is erased while still held, as the print program does when done.
    std::error_code ec;
    fs::remove(file, ec);
    opened.file.close();
    return 0;
}
