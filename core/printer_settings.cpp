/*
 * Reads and changes the station's printer settings. RekordStacji opens POLSKA.DBF, finds the
 * station's record by matching STANOWISKO against XSTACJA, and lets the dialogues read and write
 * numeric fields; its destructor restores the earlier area. ZMIEN_DRUKARKE changes only the run
 * state and never writes the record. ZMIEN_TR and ZMIEN_PO write fields only after CHRON_REK(5)
 * succeeds, end with ODBLOK, and copy their choices into the run state. The Windows kind needs
 * WYDRUK.EXE in the directory that TORVA_FONTY sets.
 */
#include "core/printer_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/keys.h"
#include "core/codepages.h"
#include "core/print_choice.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

// Upper-cases the text and pads it with spaces, or cuts it, to exactly 8 characters, so "st1" and
// "ST1     " compare equal.
std::string upper8(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    s.resize(8, ' ');
    return s;
}

// Opens POLSKA.DBF in a free area and stands on the station's record; the
// area is closed when the guard goes.
struct RekordStacji {
    // The area that was selected before the guard; the destructor selects it again.
    int area = 0;
    // Stays null when the table does not open or no record matches, so every caller checks it
    // before use.
    xbase::Table* t = nullptr;
    explicit RekordStacji(bool wspolnie) {
        area = obszary().selected();
        obszary().select(0);
        if (!OTWORZ_DBF("POLSKA", wspolnie, 5)) return;
        xbase::Table* tab = obszary().table();
        int name = tab->field_or_throw("STANOWISKO");
        std::string own = upper8(rs().XSTACJA);
        // The scan runs from the top and the first matching record wins; when nothing matches, t
        // stays null and the destructor still closes the table.
        for (tab->go_top(); !tab->eof(); tab->skip())
            if (upper8(tab->text(name)) == own) {
                t = tab;
                return;
            }
    }
    ~RekordStacji() noexcept(false) {
        // The area that is open now is read before the old one is selected again, and only that
        // area is closed.
        const int otwarty = obszary().selected();
        obszary().select(area);
        obszary().close_each({otwarty});
    }
    // A table without the field reads as 0 here, while zapisz throws through field_or_throw.
    int liczba(const char* pole) const {
        int i = t->field_index(pole);
        return i < 0 ? 0 : static_cast<int>(t->number(i));
    }
    void zapisz(const char* pole, double v) { t->set_number(t->field_or_throw(pole), v); }
};

// Returns 1 for DOS and 2 for Windows; callers treat 0 as no choice.
int wybierz_rodzaj(int start) {
    WyborDruku w;
    w.top = 8;
    w.left = 24;
    w.tytul = "RODZAJ DRUKARKI";
    w.pozycje = {" DRUKARKA DOS-owa             ", " DRUKARKA WINDOWS-owa         "};
    w.start = start;
    return wybierz_pozycje(w);
}

void ustawienia_windows(const RekordStacji& r) {
    RunState& s = rs();
    s._TRYB = 1;
    s.XSZAROSC = r.liczba("SZAROSC");
    // PLUS_MIN is held in tenths in the run state, so 1.25 becomes lround(12.5) = 13.
    s.XPLUS_MIN = static_cast<int>(std::lround(r.t->number(r.t->field_or_throw("PLUS_MIN")) * 10));
    // Only LASER 2 counts as a laser printer; every other value means inkjet.
    s.XLASER = r.liczba("LASER") == 2;
    s.I_WIERSZY = s.II_WW;
}

}  // namespace

void wczytaj_ustawienia_druku() {
    // Each variable replaces its setting only when it is set; otherwise the earlier value stays.
    if (const char* p = std::getenv("TORVA_DRUKARKA")) rs().DRUKARKA_PORT = p;
    if (const char* f = std::getenv("TORVA_FONTY")) rs().KATALOG_FONTY = f;
}

bool jest_wydruk_exe() {
    const std::string& k = rs().KATALOG_FONTY;
    // An empty directory gives false without checking the disk.
    return !k.empty() && sys::file_exists(std::filesystem::path(k) / "WYDRUK.EXE");
}

void ZMIEN_DRUKARKE() {
    RekordStacji r(true);
    if (!r.t) return;
    RunState& s = rs();
    int stored = r.liczba("DOS_WIN") == 2 ? 2 : 1;
    int wybor = wybierz_rodzaj(s.XDOS_WIN == 2 ? 2 : 1);
    // A cancelled menu falls back to the kind stored in the record, not to the run's current kind.
    if (wybor == 0) wybor = stored;
    if (wybor == 2 && !jest_wydruk_exe()) {
        KOMUNIK({"Brak systemu WYDRUK.EXE", "w katalogu FONTY", POL("Mo=zliwa tylko drukarka DOSowa", 2)});
        wybor = 1;
    }
    s.XDOS_WIN = wybor;
    if (wybor == 2) {
        ustawienia_windows(r);
    } else {
        // A stored mode of 0 or less keeps the run's mode; DOS printing uses 60 lines per page.
        s._TRYB = r.liczba("TRYB") > 0 ? r.liczba("TRYB") : s._TRYB;
        s.I_WIERSZY = {60, 60};
    }
}

void ZMIEN_TR(int pomoc, std::optional<int> x) {
    (void)pomoc;  // the help topic of the dialogue
    // The record is opened non-shared here, because this dialogue writes to it.
    RekordStacji r(false);
    if (!r.t) return;
    RunState& s = rs();
    int wybor = wybierz_rodzaj(r.liczba("DOS_WIN") == 2 ? 2 : 1);
    // Cancelling the kind menu, or failing to lock the record, leaves both the record and the run
    // state unchanged.
    if (wybor == 0) return;
    if (!CHRON_REK(5)) return;
    r.zapisz("DOS_WIN", wybor);
    s.XDOS_WIN = wybor;
    auto& scr = console::console().screen();
    auto a = console::parse_colour("W+/B");
    if (wybor == 2) {
        r.zapisz("TRYB", 1);
        SavedArea box;
        {
            RamkaOptions o;
            o.colour = "W+/B";
            o.shadow = true;
            box = RAMKA(6, 14, 12, 65, o);
        }
        scr.put(7, 16, "STOPNIE SZAROŚCI"_mz, a);
        scr.put(8, 16, "0 - BEZ, 1,2,3,4,5 - SZAROŚĆ"_mz, a);
        scr.put(9, 16, "TEKST NIŻEJ/WYŻEJ (w mm)"_mz, a);
        std::optional<std::string> got;
        int grey = r.liczba("SZAROSC");
        for (;;) {
            PODPO("Ustal stopień szarości akcentowanych wierszy na wydruku"_mz);
            got = wpisz_pole(7, 45, 1, std::to_string(grey));
            // The prompt repeats until it gets exactly one digit from 0 to 5, or until F10 returns
            // nothing.
            if (!got || (got->size() == 1 && (*got)[0] >= '0' && (*got)[0] <= '5')) break;
        }
        // Cancelling any later prompt skips the remaining prompts and writes no grey level, offset
        // or laser flag, but DOS_WIN and TRYB are already written.
        if (got) {
            grey = (*got)[0] - '0';
            std::string offset = r.t->text(r.t->field_or_throw("PLUS_MIN"));
            PODPO("Standardowo 0, wartość dodatnia obniża, ujemna podnosi tekst w wierszu"_mz);
            got = wpisz_pole(9, 45, 4, offset);
            if (got) {
                // atof gives 0 for text that is not a number; the value is then clamped, so "120"
                // is stored as 99.9.
                double v = std::atof(got->c_str());
                if (v < -9.9) v = -9.9;
                if (v > 99.9) v = 99.9;
                WyborDruku w;
                w.top = 10;
                w.left = 30;
                w.tytul = "DRUKARKA: ";
                w.pozycje = {" ATRAMENT. ", " LASEROWA "};
                w.start = r.liczba("LASER") == 2 ? 2 : 1;
                int laser = wybierz_pozycje(w);
                r.zapisz("SZAROSC", grey);
                r.zapisz("PLUS_MIN", v);
                // The grey level and offset are written even when the printer menu is cancelled;
                // only the laser flag needs a choice.
                if (laser) r.zapisz("LASER", laser);
            }
        }
        REST_EK(box);
        // Reloads the run state from the record, including any values just written.
        ustawienia_windows(r);
    } else {
        WyborDruku w;
        w.top = 8;
        w.left = 22;
        w.tytul = " TRYB PRACY DRUKARKI ";
        w.pozycje = {" E P S O N    ( STANDARD )    ", " I B M                        ",
                     " E P S O N    I I             "};
        // The HP entry is added as choice 4 only when `x` is passed; its value is never read.
        if (x) w.pozycje.push_back(" H E W L E T T   P A C K A R D");
        // A stored mode of 0 or less starts the menu on the first entry.
        w.start = std::max(1, r.liczba("TRYB"));
        int tryb = wybierz_pozycje(w);
        if (tryb) {
            r.zapisz("TRYB", tryb);
            s._TRYB = tryb;
        }
    }
    ODBLOK();
}

void ZMIEN_PO(int pomoc) {
    (void)pomoc;  // the help topic of the dialogue
    if (rs().XDOS_WIN == 2) {
        KOMUNIK({std::string("Wskazano drukarkę WINDOWSOWĄ"_mz)});
        return;
    }
    RekordStacji r(true);
    if (!r.t) return;
    WyborDruku w;
    w.top = 8;
    w.left = 22;
    w.tytul = "LITERY NA DRUKARCE";
    w.pozycje = {std::string(" BRAK POLSKICH ZNAKÓW         "_mz), " POLSKIE ZNAKI - KOD MAZOWIA  ",
                 " POLSKIE ZNAKI - KOD LATIN 2  "};
    // Stored values outside 1 to 3 start the menu on the nearest end of that range.
    w.start = std::clamp(rs().DRUKARKA_TYP, 1, 3);
    int typ = wybierz_pozycje(w);
    if (typ == 0 || !CHRON_REK(5)) return;
    r.zapisz("DRUKARKA_T", typ);
    ODBLOK();
    // The run state changes only after the record has been written.
    rs().DRUKARKA_TYP = typ;
}

}  // namespace torva::core
