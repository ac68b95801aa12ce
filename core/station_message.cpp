/*
 * Finds the other running stations and sends them a message. stacje_odbiorcow scans the *.VVV
 * marker files of the working directory, skips this station's own markers and erases the ones no
 * program holds. POINFORMUJ shows the remaining stations with wybierz_stacje, asks for the text
 * with tresc_komunikatu and passes it to wyslij_przekaz, naming either one station or none for
 * all. The background tick is stopped during the dialogue. The whole screen, the cursor and the
 * hot keys are put back afterwards.
 */
#include "core/station_message.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/background_tick.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"

#include <fstream>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

std::string stem_of(const std::string& name) {
    // Only the last dot counts: "ANNA.X.VVV" gives "ANNA.X", and a name with no dot is kept whole.
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

std::string czytaj(const std::string& plik) {
    // The whole file is read in binary; a file that cannot be opened gives "".
    std::ifstream f(sys::resolve_path(plik), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The list of running stations: the chosen row and the key that chose it
// (Enter: this station, F2: all), or 0 when the operator left.
std::pair<int, int> wybierz_stacje(const std::vector<StacjaOdbiorcy>& stacje) {
    auto& con = console::console();
    auto& s = con.screen();
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    o.header_rule = 2;
    o.footer_rule = 2;
    RAMKA(0, 0, 10, 34, o);
    auto a = console::parse_colour("W+/B");
    s.put(1, 1, " STACJA          OPERATOR", a);
    auto klucz = console::parse_colour("N/W");
    s.put(9, 2, " ENTER ", klucz);
    s.put(9, 9, " Ta stacja  ", a);
    s.put(9, 22, " F2 ", klucz);
    s.put(9, 26, " Wszystkie", a);
    std::vector<std::string> wiersze;
    for (const auto& st : stacje)
        wiersze.push_back(" " + pad_right(st.nazwa, 8) + std::string("│"_mz) + pad_right(st.operator_, 23));
    int wybor_klawisz = 0;
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // KTORA_STACJA: Enter and F2 choose, Esc and F10 leave.
    lo.handler_fn = [&](int mode, int, int) {
        // Calls in any mode but the exception mode just go on; only keys in that mode are judged
        // here.
        if (mode != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        int k = con.last_key();
        if (k == key::Enter || k == key::F2) {
            wybor_klawisz = k;
            return static_cast<int>(console::chooser::Select);
        }
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        return static_cast<int>(console::chooser::GoOn);
    };
    int w = console::list_chooser({3, 1, 7, 33}, wiersze, lo);
    // Rows count from 1, as POINFORMUJ's nr - 1 relies on. A row of 0 (left) always carries key 0,
    // whatever key was stored before.
    return {w, w == 0 ? 0 : wybor_klawisz};
}

// The text to send, trimmed; empty when the operator left or typed nothing.
std::string tresc_komunikatu() {
    auto& s = console::console().screen();
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(12, 22, 16, 55, o);
    auto a = console::parse_colour("W+/B");
    std::string tytul = "KOMUNIKAT DO PRZEKAZANIA";
    // The title is centred in the 34 columns from column 22: (34 - 24) / 2 = 5, so it starts at
    // column 27.
    s.put(13, 22 + (34 - static_cast<int>(tytul.size())) / 2, tytul, a);
    PODPO("Wpisz treść komunikatu do wyświetlenia na stanowiskach"_mz);
    // The field is 30 blanks wide and tekst is read back after the form, so 30 characters is the
    // longest text.
    std::string tekst(30, ' ');
    std::vector<console::Field> pola{console::Field::character(15, 24, tekst)};
    auto wynik = console::read_form(pola);
    if (!wynik.saved || wynik.last_key == key::Esc || wynik.last_key == key::F10) return {};
    return ALLTRIM(tekst);
}

}  // namespace

std::vector<StacjaOdbiorcy> stacje_odbiorcow() {
    std::vector<StacjaOdbiorcy> out;
    // Own markers are recognised both by the first 8 characters of STACJA and by the full name.
    const std::string wlasna = rs().STACJA.substr(0, 8);
    for (const auto& e : sys::list_files(sys::resolve_path("."), "*.VVV")) {
        std::string stem = stem_of(e.name);
        if (sys::same_name(stem, wlasna) || sys::same_name(stem, rs().STACJA)) continue;
        // The text is read before the erase attempt, because a free marker vanishes; when it is
        // erased, the text read is dropped.
        std::string tresc = czytaj(e.name);
        // A marker that can be erased is held by nobody: its station ended.
        if (sys::erase_if_free(sys::resolve_path(e.name))) continue;
        // The stem loses its first character ("_POS3" becomes "POS3"). The operator is the text
        // before the first ":", or all of it when there is none.
        out.push_back({stem.substr(1), tresc.substr(0, tresc.find(':'))});
    }
    return out;
}

void POINFORMUJ() {
    auto stacje = stacje_odbiorcow();
    if (stacje.empty()) {
        KOMUNIK({std::string("Inne stacje nie pracują"_mz)});
        return;
    }
    auto& con = console::console();
    auto& s = con.screen();
    // The cursor position is kept so it can be set back after the dialogue's boxes have moved it.
    const int wiersz = s.cursor_row(), kolumna = s.cursor_col();
    // With no arguments this stops the background tick for the time of the dialogue.
    FT_ONTICK();
    SavedArea ekran = SAVE_EK(0, 0, 24, 79);
    // The hot keys in force are kept and set back right after the chooser, before the text entry.
    console::HotKeys klawisze = C_SETKEY();
    auto [nr, klawisz] = wybierz_stacje(stacje);
    con.set_hot_keys(klawisze);
    if (nr > 0) {
        std::string tekst = tresc_komunikatu();
        if (!tekst.empty()) {
            std::vector<std::string> nazwy;
            for (const auto& st : stacje) nazwy.push_back(st.nazwa);
            // Enter names the chosen row's station. F2 leaves the name empty, which means every
            // station listed in nazwy.
            std::string wybrana = klawisz == key::Enter ? stacje[static_cast<std::size_t>(nr - 1)].nazwa : std::string();
            wyslij_przekaz(tekst, nazwy, wybrana);
        }
    }
    REST_EK(ekran);
    s.set_cursor(wiersz, kolumna);
    // The tick comes back running BLOKUJ_PRACE every 18 ticks.
    FT_ONTICK(BLOKUJ_PRACE, 18);
    con.refresh();
}

}  // namespace torva::core
