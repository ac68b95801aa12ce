// Stand-in for the Dibal scales' program VerurIdo (the setting
// TORVA_VERURIDO names it). It is started detached, without arguments, in
// the VERURIDO directory of the tree, and watches its control file there:
//  - every CTRL.TXT that appears is taken: its content is appended to
//    SIM_VERURIDO.LOG as one line, and after TORVA_SIM_VERURIDO_ZWLOKA
//    milliseconds (default 0) the file is deleted; with the value "nigdy"
//    it is never deleted (a program that hangs);
//  - when it takes "s" (the base is to be read), the TX.TXT it finds later
//    is copied to SIM_VERURIDO.TX;
//  - the line "start" is logged when it starts; it ends after
//    TORVA_SIM_VERURIDO_KONIEC milliseconds (default 20000) without a
//    control file, or when a file KONIEC appears.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono;

namespace {

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void log(const std::string& line) {
    std::string all = read_all("SIM_VERURIDO.LOG") + line + "\n";
    {
        std::ofstream f("SIM_VERURIDO.LOG.tmp", std::ios::binary | std::ios::trunc);
        f << all;
    }
    fs::rename("SIM_VERURIDO.LOG.tmp", "SIM_VERURIDO.LOG");
}

long setting(const char* name, long fallback) {
    const char* e = std::getenv(name);
    return e && *e ? std::atol(e) : fallback;
}

}  // namespace

int main() {
    const char* z = std::getenv("TORVA_SIM_VERURIDO_ZWLOKA");
    const bool never = z && std::string(z) == "nigdy";
    const long delay = never ? 0 : setting("TORVA_SIM_VERURIDO_ZWLOKA", 0);
    const long idle_end = setting("TORVA_SIM_VERURIDO_KONIEC", 20000);
    log("start");
    auto last = steady_clock::now();
    bool read_base = false;
    std::string taken;  // the content of a control file left in place
    while (!fs::exists("KONIEC") && steady_clock::now() - last < milliseconds(idle_end)) {
        std::this_thread::sleep_for(milliseconds(10));
        if (read_base && fs::exists("TX.TXT")) {
            std::this_thread::sleep_for(milliseconds(50));
            // Whole under its name, so that a reader never sees half of it.
            std::ofstream("SIM_VERURIDO.TX.tmp", std::ios::binary | std::ios::trunc) << read_all("TX.TXT");
            fs::rename("SIM_VERURIDO.TX.tmp", "SIM_VERURIDO.TX");
            read_base = false;
        }
        if (!fs::exists("CTRL.TXT")) {
            taken.clear();
            continue;
        }
        last = steady_clock::now();
        std::string c = read_all("CTRL.TXT");
        if (never) {
            if (c != taken) log(c);
            taken = c;
            continue;
        }
        log(c);
        if (c == "s") read_base = true;
        std::this_thread::sleep_for(milliseconds(delay));
        std::error_code ec;
        fs::remove("CTRL.TXT", ec);
    }
    return 0;
}
