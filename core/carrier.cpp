/*
 * Copies a delivery file onto removable media in three steps. WSKAZ_NOSNIK picks a drive letter,
 * czekaj_na_nosnik asks for the medium until the letter's directory exists and is writable, and
 * dowody_na_nosnik writes DOWODY.TXT there, either appending to it or replacing it. A letter is
 * turned into a directory through rs().DYSKI in katalog_nosnika. Every prompt is a framed box, and
 * the screen under it is restored before the function returns.
 */
#include "core/carrier.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/diskette_drive.h"
#include "core/error_handler.h"
#include "core/print_choice.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <iterator>
#include <unistd.h>

namespace torva::core {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace text::literals;

namespace {

char wielka(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// A framed box of centred lines from row `gora`; the screen under it comes back with the result.
SavedArea okno(int gora, const std::vector<std::string>& linie, std::string_view kolor = "W+/B") {
    std::size_t szer = 0;
    for (const auto& l : linie) szer = std::max(szer, l.size());
    // The box is two columns wider than the longest line on each side and is centred in 80
    // columns.
    int w = static_cast<int>(szer) + 4;
    int lewa = (80 - w) / 2;
    RamkaOptions o;
    o.colour = std::string(kolor);
    o.shadow = true;
    // Two rows more than there are lines, to make room for the frame.
    SavedArea pod = RAMKA(gora, lewa, gora + static_cast<int>(linie.size()) + 1, lewa + w - 1, o);
    auto& s = console::console().screen();
    for (std::size_t i = 0; i < linie.size(); ++i)
        s.put(gora + 1 + static_cast<int>(i), lewa + 2 + (static_cast<int>(szer) - static_cast<int>(linie[i].size())) / 2,
              linie[i], console::parse_colour(kolor));
    return pod;
}

std::string plik_czas(const fs::path& p, bool data) {
    auto info = sys::file_info(p);
    // A file whose details cannot be read gives an empty text after its label.
    if (!info) return {};
    std::time_t t = info->modified;
    std::tm tm{};
    localtime_r(&t, &tm);
    if (!data) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
        return buf;
    }
    // std::tm counts years from 1900 and months from 0, hence the corrections.
    return data_tekst(Date{std::chrono::year{tm.tm_year + 1900}, std::chrono::month{static_cast<unsigned>(tm.tm_mon + 1)},
                           std::chrono::day{static_cast<unsigned>(tm.tm_mday)}});
}

void brak_kopiowania() { KOMUNIK({std::string("Brak możliwości kopiowania"_mz)}); }

}  // namespace

std::string WSKAZ_NOSNIK() {
    const RunState& r = rs();
    // A station with no list of drive letters falls back to KTORA_ST and returns the DROGA that
    // rs() holds afterwards.
    if (r.LITERY_DYSKOW.empty()) {
        KTORA_ST();
        return rs().DROGA;
    }
    WyborDruku w;
    w.tytul = "GDZIE ?";
    for (const auto& d : r.LISTA_DYSKOW)
        if (!d.empty()) w.pozycje.push_back(std::string(" DYSK ") + d[0] + " ");
    w.podpowiedz = "Wskaż nośnik do skopiowania danych i naciśnij ENTER, F10 - Rezygnacja"_mz;
    w.top = 10;
    w.left = 33;
    int wybor = wybierz_pozycje(w);
    // 0 means the choice was cancelled.
    if (wybor == 0) return {};
    return std::string(1, w.pozycje[static_cast<std::size_t>(wybor - 1)][6]);
}

std::optional<fs::path> katalog_nosnika(char dysk) {
    // The letter is upper-cased, so "a" and "A" find the same directory.
    auto it = rs().DYSKI.find(wielka(dysk));
    if (it == rs().DYSKI.end()) return std::nullopt;
    return sys::resolve_path(it->second);
}

bool nosnik_gotowy(char dysk) {
    auto k = katalog_nosnika(dysk);
    std::error_code ec;
    // Both write and search permission on the directory are needed.
    return k && fs::is_directory(*k, ec) && ::access(k->c_str(), W_OK | X_OK) == 0;
}

bool czekaj_na_nosnik(char dysk, const std::vector<std::string>& linie) {
    std::vector<std::string> tekst = linie;
    if (tekst.empty())
        tekst = {std::string("Włóż nośnik do stacji "_mz) + wielka(dysk), std::string("i naciśnij ENTER"_mz)};
    auto& con = console::console();
    for (;;) {
        // The box is drawn again on every round, and keys other than Enter, Esc and F10 only beep.
        SavedArea pod = okno(10, tekst);
        int k = 0;
        for (;;) {
            k = con.wait_key(-1);
            if (k == key::Enter || k == key::Esc || k == key::F10) break;
            SOUND(1000, 1);
        }
        REST_EK(pod);
        // Each Enter checks the drive again. If it is still not ready, the box is shown again.
        if (k != key::Enter) return false;
        if (nosnik_gotowy(dysk)) return true;
    }
}

bool dowody_na_nosnik(const fs::path& nowy, char dysk) {
    auto katalog = katalog_nosnika(dysk);
    if (!katalog) {
        brak_kopiowania();
        return false;
    }
    const fs::path cel = *katalog / "DOWODY.TXT";
    std::error_code ec;
    bool dolacz = false;
    // An error while checking for the file counts as no file, so the new file is written whole.
    if (fs::exists(cel, ec)) {
        auto& s = console::console().screen();
        const auto kolor = console::parse_colour("W+/B");
        RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        SavedArea pod = RAMKA(7, 20, 16, 59, o);
        s.put(8, 22, "           NOŚNIK ZAWIERA DANE"_mz, kolor);
        s.put(10, 22, "MODYFIKOWANO DNIA " + plik_czas(cel, true), kolor);
        s.put(11, 22, "GODZINA           " + plik_czas(cel, false), kolor);
        WyborDruku w;
        w.pozycje = {std::string(" DOŁĄCZYĆ DO PLIKU "_mz), std::string(" ISTNIEJĄCY USUNĄĆ "_mz)};
        w.top = 12;
        w.left = 29;
        int wybor = wybierz_pozycje(w);
        REST_EK(pod);
        // Item 1 appends and item 2 replaces. Esc or F10 give 0 and copy nothing.
        if (wybor == 0) return false;
        dolacz = wybor == 1;
    }
    std::ifstream we(nowy, std::ios::binary);
    if (!we) {
        brak_kopiowania();
        return false;
    }
    // The whole new file is read into memory before anything is written.
    std::string nowe((std::istreambuf_iterator<char>(we)), {});
    if (dolacz) {
        // The old file's last line may lack its line end: the new lines begin on a line of their own.
        std::string stare;
        {
            std::ifstream f(cel, std::ios::binary);
            if (!f) {
                brak_kopiowania();
                return false;
            }
            stare.assign(std::istreambuf_iterator<char>(f), {});
        }
        sys::FileWriter wy(cel, sys::WriteMode::Append);
        // CR LF is added only when the old file is not empty and does not end with a line feed.
        if (!stare.empty() && stare.back() != '\n') wy << "\r\n";
        // Each new line ended by CR LF.
        std::size_t p = 0;
        while (p < nowe.size()) {
            std::size_t e = nowe.find('\n', p);
            std::string l = nowe.substr(p, e == std::string::npos ? std::string::npos : e - p);
            // Lines ended by LF or by CR LF are both written with CR LF. When the new file ends
            // with a line end, the loop stops there and adds no empty line.
            if (!l.empty() && l.back() == '\r') l.pop_back();
            wy << l << "\r\n";
            if (e == std::string::npos) break;
            p = e + 1;
        }
        try {
            // An error that appears only when the writer finishes is reported with the system's
            // error text and the path.
            wy.finish();
        } catch (const sys::SysError& e) {
            KOMUNIK({std::string("Brak możliwości kopiowania"_mz), opis_bledu_systemu(e.error_number()),
                     e.path().string()});
            return false;
        }
        return true;
    }
    try {
        // Replacing writes the new file's bytes unchanged, with its line ends as they are.
        sys::write_whole(cel, nowe);
    } catch (const std::exception&) {
        brak_kopiowania();
        return false;
    }
    return true;
}

bool kopiuj_dowody_na_nosnik(const fs::path& nowy) {
    std::string dysk = WSKAZ_NOSNIK();
    if (dysk.empty()) return false;
    if (!czekaj_na_nosnik(dysk[0])) return false;
    return dowody_na_nosnik(nowy, dysk[0]);
}

}  // namespace torva::core
