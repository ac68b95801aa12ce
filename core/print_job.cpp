/*
 * Runs one print job at a time through a single static device. That device holds the destination,
 * the file writer, the printer row and column counters, and the screen saved at the start.
 * DRUKARKA opens the job and chooses where it goes: the station's .TXT for the Windows print
 * program when XDOS_WIN is 2, a numbered archive file when a description is given, DYSK.TXT on
 * F12, KORVEL.PRN when TLO is set, otherwise the port. druk_at, druk_tekst and druk_kod then write
 * through pisz, and KDRUK ends the job and hands the file on by destination. DRUK_WIN passes the
 * station's .TXT as .QQQ to an external program.
 */
#include "core/print_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <cctype>
#include <cerrno>

#include "console/keys.h"
#include "core/codepages.h"
#include "core/error_handler.h"
#include "core/print_choice.h"
#include "core/printer_styles.h"
#include "core/printout_viewer.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/share.h"

namespace torva::core {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// prow and pcol are the position that PROW and PCOL report; fcol adds the margin to the column and
// decides how many spaces druk_at writes.
struct Urzadzenie {
    CelDruku cel = CelDruku::Brak;
    fs::path plik;              // the file written (for a CUPS queue: the job file)
    std::unique_ptr<sys::FileWriter> out;  // written out when the job closes
    bool na_drukarke = false;   // SET DEVICE TO PRINT
    int prow = 0, pcol = 0, margines = 0;
    int fcol = 0;               // the print head's column on paper (margin included)
    SavedArea ekran;            // the screen when the job started
};

// Shared by every function here; reset_druku replaces it with a fresh one.
Urzadzenie& dev() {
    static Urzadzenie d;
    return d;
}

// When set, uruchom calls it instead of starting a real process.
Uruchamianie& uruchamianie() {
    static Uruchamianie u;
    return u;
}

// With no open writer the bytes are dropped, so output outside a job goes nowhere.
void pisz(std::string_view bytes) {
    auto& d = dev();
    if (d.out) *d.out << bytes;
}

// With STACJA "ST_3", ".TXT" gives "ST_3.TXT".
std::string stacja_plik(std::string_view ext) { return rs().STACJA + std::string(ext); }

std::string read_all(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The CUPS queue of a port setting "lp:QUEUE", or "".
std::string kolejka(std::string_view port) {
    return port.size() > 3 && port.substr(0, 3) == "lp:" ? std::string(port.substr(3)) : std::string();
}

bool otworz(CelDruku cel, const fs::path& plik, bool dopisz = false) {
    auto& d = dev();
    // Appending (Device mode) is used for a port device file; every other destination replaces the
    // file.
    d.out = std::make_unique<sys::FileWriter>(plik, dopisz ? sys::WriteMode::Device : sys::WriteMode::Replace);
    d.cel = cel;
    d.plik = plik;
    d.na_drukarke = true;
    return true;
}

// Sends a finished file to the station's printer port.
void na_port(const fs::path& plik) {
    const std::string& port = rs().DRUKARKA_PORT;
    std::string q = kolejka(port);
    if (!q.empty()) {
        // Sent raw and waited for, and a nonzero exit throws; wyslij_i_usun turns that into a
        // message.
        if (uruchom({"lp", "-d", q, "-o", "raw", plik.string()}, true) != 0)
            throw std::runtime_error("lp");
        return;
    }
    if (port.empty()) return;
    sys::write_to_device(port, sys::read_own_file(plik).value_or(std::string()));
}

// Writes the job's file out; a failure (a full disk, a link under its name)
// is shown with the file's name and the job goes nowhere.
bool zakoncz_plik() {
    // Moved out, so the device has no writer afterwards even when the finish fails, and later pisz
    // calls are dropped.
    auto out = std::move(dev().out);
    if (!out) return false;
    try {
        out->finish();
        return true;
    } catch (const sys::SysError& e) {
        KOMUNIK({"Nie zapisano wydruku", opis_bledu_systemu(e.error_number()), e.path().string()});
        return false;
    }
}

// Sends a finished file to the printer and erases it; when the printer
// refuses it, the file stays and a message says where.
void wyslij_i_usun(const fs::path& plik) {
    try {
        na_port(plik);
    } catch (const std::exception&) {
        KOMUNIK({"Drukarka " + rs().DRUKARKA_PORT, std::string("nie przyjęła wydruku"_mz),
                 std::string("Wydruk czeka w pliku"_mz), fs::absolute(plik).string()});
        return;
    }
    std::error_code ec;
    // Removal errors are swallowed through `ec`, because the job has already been handed on.
    sys::remove_file(plik, ec);
}

// Closes the job's file; output to a CUPS queue is submitted and its job file erased.
void zamknij() {
    auto& d = dev();
    // Only a queue job is submitted here. A background file is sent by KDRUK, and a disk or
    // archive file stays where it is.
    if (zakoncz_plik() && d.cel == CelDruku::Port && !kolejka(rs().DRUKARKA_PORT).empty()) wyslij_i_usun(d.plik);
    d.cel = CelDruku::Brak;
    d.plik.clear();
    d.na_drukarke = false;
}

// Opens the printer port for a job: a CUPS queue collects into a job file
// submitted at the end; a device file is written directly.
bool otworz_port() {
    const std::string& port = rs().DRUKARKA_PORT;
    // A queue collects into "<STACJA>.LPR", replaced at each job; a device name is opened for
    // appending.
    if (!kolejka(port).empty()) return otworz(CelDruku::Port, stacja_plik(".LPR"));
    return otworz(CelDruku::Port, port, true);
}

void zamknij_bazy() {
    obszary().close_all();
    obszary().select(1);
}

// The whole 25 x 80 screen.
SavedArea zapisz_ekran() { return SAVE_EK(0, 0, 24, 79); }

void komunikat_gdzie(const fs::path& plik) {
    KOMUNIK({std::string("Wydruk czeka w pliku"_mz), plik.string(),
             std::string("Stanowisko nie ma programu wydruku"_mz)});
}

// Empty when no KATALOG_FONTY is set, and callers treat that as a missing program.
fs::path program_w_fonty(std::string_view nazwa) {
    const std::string& k = rs().KATALOG_FONTY;
    if (k.empty()) return {};
    return sys::resolve_path(fs::path(k) / std::string(nazwa));
}

// An empty argv gives -1. Without waiting, the program is started detached and 0 is returned;
// otherwise its exit code is returned. Any exception gives -1.
int domyslne_uruchom(const std::vector<std::string>& argv, bool czekaj) {
    if (argv.empty()) return -1;
    try {
        if (!czekaj) {
            sys::start_detached(argv);
            return 0;
        }
        return sys::run_program(argv).exit_code;
    } catch (const std::exception&) {
        return -1;
    }
}

// The pattern leaves the status field alone: restored screens keep that
// field as it is, so a pattern drawn there would stay on them.
void ekran_nie_gotowa() {
    auto& s = console::console().screen();
    s.begin_update();
    auto a = console::parse_colour("W+/B");
    console::Region pole = pole_stanu();
    auto w_polu = [&](int r, int c) {
        return !pole.empty() && r >= pole.top && r <= pole.bottom && c >= pole.left && c <= pole.right;
    };
    for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c)
            if (!w_polu(r, c)) s.put_char(r, c, (r + c) % 4 == 0 ? "░"_mz[0] : ' ', a);
    auto m = console::parse_colour("W+/R");
    std::string_view t1 = "F10 - REZYGNACJA Z WYDRUKU"_mz;
    std::string_view t2 = "W Ł Ą C Z   D R U K A R K Ę  !!"_mz;
    s.put(10, (80 - static_cast<int>(t2.size())) / 2, t2, m);
    s.put(14, (80 - static_cast<int>(t1.size())) / 2, t1, m);
    s.end_update();
    console::console().refresh();
}

}  // namespace

// --- the print device ------------------------------------------------------

CelDruku cel_druku() { return dev().cel; }
fs::path plik_druku() { return dev().plik; }

// Moving to an earlier row starts a new page first. Each CR LF below advances one row: going from
// row 2 to row 5 writes three.
void druk_at(int row, int col, std::string_view text) {
    auto& d = dev();
    if (row < d.prow) druk_eject();
    while (d.prow < row) {
        pisz(kCrLf);
        ++d.prow;
        d.pcol = d.fcol = 0;
    }
    int target = d.margines + std::max(col, 0);
    // A column left of the head is reached by a CR followed by spaces. With margin 8 and the head
    // at 0, column 5 writes 13 spaces; a negative column counts as 0.
    if (target < d.fcol) {
        pisz("\r");
        d.fcol = 0;
    }
    pisz(std::string(static_cast<std::size_t>(target - d.fcol), ' '));
    d.fcol = target;
    d.pcol = std::max(col, 0);
    druk_tekst(text);
}

// Advances both columns by the byte count.
void druk_tekst(std::string_view text) {
    auto& d = dev();
    pisz(text);
    d.pcol += static_cast<int>(text.size());
    d.fcol += static_cast<int>(text.size());
}

// Control codes leave the counters alone, so they do not shift the tracked column.
void druk_kod(std::string_view codes) { pisz(codes); }

void druk_eject() {
    pisz("\f");
    dev().prow = dev().pcol = dev().fcol = 0;
}

int PROW() { return dev().prow; }
int PCOL() { return dev().pcol; }
void SETPRC(int row, int col) {
    dev().prow = row;
    dev().pcol = dev().fcol = col;
}
// A negative margin counts as 0.
void druk_margines(int margin) { dev().margines = std::max(0, margin); }

// The Windows mode and a CUPS queue always count as ready, and a missing port never does. Only a
// device file is actually probed.
bool drukarka_gotowa() {
    const std::string& port = rs().DRUKARKA_PORT;
    if (rs().XDOS_WIN == 2) return true;
    if (port.empty()) return false;
    if (!kolejka(port).empty()) return true;
    return sys::device_ready(port);
}

// --- jobs ------------------------------------------------------------------

bool DRUKARKA(std::optional<std::string> opis) {
    auto& con = console::console();
    auto& d = dev();
    // Saved so that the not-ready pattern and the F10 exit can put the caller's screen back.
    d.ekran = zapisz_ekran();
    con.clear_keys();
    con.screen().set_cursor_shape(console::CursorShape::Hidden);
    d.prow = d.pcol = d.fcol = 0;
    d.margines = 0;
    RunState& s = rs();
    if (s.XDOS_WIN == 2) {
        // The Windows job writes "<STACJA>.TXT" for DRUK_WIN. A failure leaves F10 as the last
        // key, so the caller reads it as a cancel.
        if (!otworz(CelDruku::Windows, stacja_plik(".TXT"))) {
            KOMUNIK({std::string("Brak możliwości stworzenia"_mz), "pliku " + stacja_plik(".TXT")});
            con.set_last_key(key::F10);
            return false;
        }
        druk_kod(EMUL("PICA"));
        return true;
    }
    if (opis) {
        // The archive name is kept in TLO_NAZWA, so that KDRUK can show the file later.
        s.TLO_NAZWA = ZAPISZ_WYDRUK(*opis);
        otworz(CelDruku::Archiwum, s.TLO_NAZWA);
        return true;
    }
    s.TLO_NAZWA.clear();
    bool ekran_pokazany = false;
    // The loop ends on F10 (cancel), F12 (DYSK.TXT) or a ready printer, and it polls every 210 ms.
    // The pattern and beep come only on the first pass that finds the printer not ready.
    for (;;) {
        int last = con.last_key();
        if (last == key::F10) {
            REST_EK(d.ekran);
            return false;
        }
        if (last == key::F12) {
            if (ekran_pokazany) REST_EK(d.ekran);
            otworz(CelDruku::Dysk, "DYSK.TXT");
            druk_kod(EMUL("START"));
            return true;
        }
        if (drukarka_gotowa()) {
            if (ekran_pokazany) REST_EK(d.ekran);
            bool ok = s.TLO ? otworz(CelDruku::Tlo, sys::resolve_path(s.SCIEZKA + "KORVEL.PRN")) : otworz_port();
            if (!ok) {
                // the port went away between the test and the open: test again
                con.wait_key(210);
                continue;
            }
            druk_kod(EMUL("START"));
            return true;
        }
        if (!ekran_pokazany) {
            ekran_nie_gotowa();
            SOUND(1000, 1);
            ekran_pokazany = true;
        }
        // Esc gives up as F10 does; the caller sees F10 as the last key.
        if (con.wait_key(210) == key::Esc) con.set_last_key(key::F10);
    }
}

void KDRUK(std::optional<bool> menu, int tryb, std::optional<int> wiersze) {
    auto& con = console::console();
    auto& d = dev();
    RunState& s = rs();
    d.margines = 0;
    CelDruku cel = d.cel;
    if (cel == CelDruku::Brak) return;
    // On Windows the reset codes go before the form feed; on every other destination they go after
    // it, as the start of the next page.
    if (cel == CelDruku::Windows) {
        druk_kod(EMUL("ELITE"));
        druk_eject();
    } else {
        druk_eject();
        druk_kod(EMUL("START") + EMUL("ELITE"));
    }
    // The path is copied because zamknij clears it.
    fs::path plik = d.plik;
    zamknij();
    if (cel == CelDruku::Windows) {
        DRUK_WIN(menu.value_or(true), tryb, wiersze);
    } else if (cel == CelDruku::Archiwum) {
        TEKST_NA_EKRAN(s.TLO_NAZWA);
        zamknij_bazy();
    } else if (cel == CelDruku::Tlo) {
        // A background job is sent only when the printer is ready; otherwise KORVEL.PRN stays in
        // place.
        if (drukarka_gotowa()) wyslij_i_usun(plik);
    }
    con.clear_keys();
}

// "WYDRUK.EXE", "ST_3.QQQ", type 1, choice 0, mode 0 and 60 rows give {program, "ST_3.QQQ", "1",
// "0", "0", "60"}. Mode 10 drops the type and the rows: {program, qqq, "10", "0"}.
std::vector<std::string> polecenie_druku(const fs::path& program, std::string_view plik_qqq, int drukarka_typ,
                                         int wybor, int tryb, std::optional<int> wiersze) {
    std::vector<std::string> argv{program.string(), std::string(plik_qqq)};
    if (tryb == 10) {
        argv.push_back("10");
        argv.push_back(std::to_string(wybor));
        return argv;
    }
    argv.push_back(std::to_string(drukarka_typ));
    argv.push_back(std::to_string(wybor));
    argv.push_back(std::to_string(tryb));
    if (wiersze) argv.push_back(std::to_string(*wiersze));
    return argv;
}

Przekazanie DRUK_WIN(bool menu, int tryb, std::optional<int> wiersze) {
    auto& con = console::console();
    std::string qqq = stacja_plik(".QQQ");
    std::string txt = stacja_plik(".TXT");
    // The print program holds the previous job's file while it prints.
    if (sys::file_exists(qqq) && !sys::erase_if_free(qqq)) {
        RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        SavedArea box = RAMKA(9, 28, 14, 51, o);
        auto a = console::parse_colour("W+/R");
        auto& scr = con.screen();
        scr.put(10, 37, "Czekaj", a);
        scr.put(11, 32, "Drukarka zajęta"_mz, a);
        scr.put(12, 31, "ESC - Rezygnuję"_mz, a);
        con.refresh();
        bool rezygnacja = false;
        // Polls every 200 ms until the previous .QQQ can be erased; Esc gives up and leaves that
        // file alone.
        while (!sys::erase_if_free(qqq)) {
            int k = con.wait_key(200);
            if (k == key::Esc) {
                rezygnacja = true;
                break;
            }
        }
        REST_EK(box);
        if (rezygnacja) return Przekazanie::Zrezygnowano;
    }
    auto info = sys::file_info(txt);
    // A missing file or one under 10 bytes counts as having no data.
    if (!info || info->size < 10) {
        KOMUNIK({"Brak danych do wydruku"});
        return Przekazanie::BrakDanych;
    }
    sys::rename_replace(sys::resolve_path(txt), qqq);

    bool pdf = !program_w_fonty("ZELK_PDF.EXE").empty() && sys::file_exists(program_w_fonty("ZELK_PDF.EXE"));
    // The XLS item is offered only when the PDF program exists too, so items 3 and 4 keep their
    // numbers.
    bool xls = pdf && sys::file_exists(program_w_fonty("ZELK_XLS.EXE"));
    int wybor = 1;
    if (menu) {
        WyborDruku w;
        w.top = 8;
        w.left = 24;
        w.tytul = "ZDECYDUJ";
        w.pozycje = {std::string(" DRUKOWAĆ NATYCHMIAST"_mz), std::string(" PODGLĄD PRZED WYDRUKIEM"_mz)};
        if (pdf) w.pozycje.push_back(" KONWERTUJ DO PLIKU \"PDF\"");
        if (xls) w.pozycje.push_back(" KONWERTUJ DO PLIKU \"XLS\"");
        w.podpowiedz = std::string("Wskaż co wykonać i naciśnij ENTER"_mz);
        wybor = wybierz_pozycje(w);
        if (wybor == 0) return Przekazanie::Zrezygnowano;
    }
    if (rs().KATALOG_FONTY.empty()) {
        komunikat_gdzie(fs::absolute(qqq));
        return Przekazanie::Pozostawiono;
    }
    // Items 3 and 4 pick the converters, and items 1 and 2 both run WYDRUK.EXE. The choice goes to
    // the program 0-based, as wybor - 1.
    std::string nazwa = wybor == 3 ? "ZELK_PDF.EXE" : wybor == 4 ? "ZELK_XLS.EXE" : "WYDRUK.EXE";
    fs::path program = program_w_fonty(nazwa);
    if (!sys::file_exists(program)) {
        KOMUNIK({"Brak pliku " + nazwa, std::string("Wydruk nie jest możliwy"_mz)});
        return Przekazanie::BrakProgramu;
    }
    // Started without waiting, so the console comes back while the program prints.
    uruchom(polecenie_druku(program, qqq, rs().DRUKARKA_TYP, wybor - 1, tryb, wiersze), false);
    con.sleep_ms(200);
    return Przekazanie::Przekazano;
}

bool PRZERWAC(bool zostaw_bazy) {
    auto& con = console::console();
    // Takes a key only if one is waiting. Keys other than F10 are pushed back, so the caller still
    // receives them.
    int k = con.wait_key(0);
    if (k == 0) return false;
    if (k != key::F10) {
        con.push_key(k);
        return false;
    }
    return C_DRUK(zostaw_bazy);
}

bool C_DRUK(bool zostaw_bazy) {
    auto& con = console::console();
    auto& d = dev();
    bool bylo = d.na_drukarke;
    // Device output is off while the dialogue shows; F2 puts back the earlier setting.
    d.na_drukarke = false;
    SavedArea ekran = zapisz_ekran();
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(8, 6, 14, 73, o);
    auto a = console::parse_colour("W+/B");
    std::string_view t1 = "PRZESYŁANIE DANYCH DO WYDRUKU ZOSTAŁO WSTRZYMANE"_mz;
    std::string_view t2 = "F2 - KONTYNUACJA WYDRUKU,  F10 - REZYGNACJA I POWRÓT DO MENU"_mz;
    con.screen().put(10, (80 - static_cast<int>(t1.size())) / 2, t1, a);
    con.screen().put(12, (80 - static_cast<int>(t2.size())) / 2, t2, a);
    SOUND(1000, 1);
    int k = 0;
    do k = con.wait_key(-1);
    while (k != key::F2 && k != key::F10);
    REST_EK(ekran);
    if (k == key::F10) {
        if (!zostaw_bazy) zamknij_bazy();
        return true;
    }
    // On F2, port and background jobs first wait for the printer. The result is true when D_1 was
    // left with F10.
    if (d.cel == CelDruku::Port || d.cel == CelDruku::Tlo) D_1();
    d.na_drukarke = bylo;
    return con.last_key() == key::F10;
}

void D_1() {
    auto& con = console::console();
    // Does nothing in the Windows mode or when the printer is already ready.
    if (rs().XDOS_WIN == 2 || drukarka_gotowa()) return;
    SavedArea ekran = zapisz_ekran();
    RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    RAMKA(9, 18, 14, 61, o);
    auto a = console::parse_colour("W+/R");
    con.screen().put(11, 22, "W Ł Ą C Z   \"O N   L I N E\"  !!"_mz, a);
    con.screen().put(12, 22, "W Ł Ą C Z   D R U K A R K Ę !!"_mz, a);
    // F10 gives up waiting: the caller then stops the printout.
    while (!drukarka_gotowa()) {
        int k = con.wait_key(210);
        if (k == key::F10) break;
    }
    REST_EK(ekran);
}

void KOPIUJ_DO_DRUKARKI(const fs::path& plik) {
    std::string text = sys::file_exists(plik) ? read_all(sys::resolve_path(plik)) : std::string();
    if (text.empty()) {
        KOMUNIK({std::string("NIE MOŻNA DRUKOWAĆ Z PLIKU"_mz), plik.string()});
        return;
    }
    RunState& s = rs();
    bool tlo = s.TLO;
    // TLO is switched off only for this job, so the copy goes to the port (or to DYSK.TXT on F12);
    // the caller's setting comes back afterwards.
    s.TLO = false;
    bool ok = DRUKARKA();
    s.TLO = tlo;
    if (!ok) return;
    // The whole file goes out as one text at row 0, column 0, with no page codes added.
    druk_at(0, 0, text);
    if (cel_druku() == CelDruku::Windows) {
        zamknij();
        DRUK_WIN(false);
        return;
    }
    zamknij();
}

// No spooler exists here, so SPOOLADD prints the file at once through KOPIUJ_DO_DRUKARKI.
bool SPOOLACTIV() { return false; }
void SPOOLADD(const fs::path& plik) { KOPIUJ_DO_DRUKARKI(plik); }

std::string ZAPISZ_WYDRUK(std::string_view opis) {
    sys::make_directories("WYDRUKI");
    fs::path dir = sys::resolve_path("WYDRUKI");
    // One more than the highest number there; of two stations taking the
    // same number only one creates the file, the other tries the next.
    long n = 0;
    // Names whose seven characters after "W" are not all digits are ignored. If W0000041.PRN is
    // the highest, the first try is W0000042.PRN.
    for (const auto& e : sys::list_files(dir, "W???????.PRN")) {
        std::string digits = e.name.substr(1, 7);
        if (std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c); }))
            n = std::max(n, std::stol(digits));
    }
    for (;;) {
        ++n;
        char num[24];
        std::snprintf(num, sizeof num, "%07ld", n);
        std::string nazwa = std::string("W") + num + ".PRN";
        if (auto f = sys::create_new(dir / nazwa)) {
            f->close();
            // The description goes into the matching "O" file, for example O0000042.PRN.
            sys::write_whole(dir / (std::string("O") + num + ".PRN"), opis);
            return "WYDRUKI/" + nazwa;
        }
    }
}

std::string WIERSZ(int row) {
    std::string t = console::console().screen().row_text(row);
    for (char& c : t) {
        unsigned char b = static_cast<unsigned char>(c);
        // Control bytes and the block characters become spaces, so frames and bars do not reach
        // the printer.
        if (b < 32 || c == "█"_mz[0] || c == "▄"_mz[0] || c == "▀"_mz[0]) c = ' ';
    }
    return t;
}

namespace {
std::string rtrim(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The screen-print's printer row survives between screen prints, so that two
// screens share a page.
int& prow_ekranu() {
    static int r = 0;
    return r;
}
}  // namespace

void EKRAN_DR() {
    auto& con = console::console();
    RunState& s = rs();
    std::vector<std::string> rows;
    // Rows 0-23 only; row 24 is not printed.
    for (int r = 0; r <= 23; ++r) rows.push_back(WIERSZ(r));
    if (s.XDOS_WIN == 2) {
        std::string txt = stacja_plik(".TXT");
        RodzajDrukarki w = rodzaj_drukarki();
        // Each screen row is indented by 8 spaces and followed by a footer with the system name, a
        // rule of 96 characters and a form feed. DRUK_WIN then runs without its menu, with 60
        // rows.
        std::string out = "        " + EMUL("ELITE", w) + std::string(kCrLf);
        for (const auto& r : rows) out += "        " + r + std::string(kCrLf);
        out += kCrLf;
        out += EMUL("B_WASKO", w) + "SYSTEM \"" + s.SYSTEM_ + "\" Vestran" + EMUL("ELITE", w) + std::string(kCrLf);
        for (int i = 0; i < 96; ++i) out += "─"_mz;
        out += kCrLf;
        out += "\f";
        try {
            sys::write_whole(txt, out);
        } catch (const sys::SysError& e) {
            KOMUNIK({std::string("Brak możliwości stworzenia"_mz), "pliku " + txt, opis_bledu_systemu(e.error_number())});
            return;
        }
        DRUK_WIN(false, 0, 60);
        return;
    }
    auto& d = dev();
    // A screen print never interrupts an open job.
    if (d.cel != CelDruku::Brak) return;  // a job is printing
    CelDruku cel = CelDruku::Port;
    if (!drukarka_gotowa()) {
        KOMUNIK({std::string("WŁĄCZ DRUKARKĘ !!"_mz)});
        if (con.last_key() != key::F12) return;
        cel = CelDruku::Dysk;
    }
    fs::path plik = cel == CelDruku::Dysk ? fs::path("DYSK.TXT") : fs::path("KORVEL.PRN");
    otworz(cel, plik);
    d.prow = prow_ekranu();
    d.pcol = d.fcol = 0;
    druk_margines(8);
    druk_kod(EMUL("START") + EMUL("ELITE"));
    int start = d.prow;
    // Screen row i goes to printer row start + i + 1, followed by a gap of two rows. From 0, rows
    // 1-24 are printed and the row ends at 26; a second screen uses rows 27-50 and ends at 52.
    // Since 52 is over 50, the page is ejected and the next screen starts at 0.
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        druk_at(start + i + 1, 0, POL(rtrim(rows[i]), 2, s.DRUKARKA_TYP));
    druk_margines(0);
    druk_at(d.prow + 2, 0, "");
    druk_kod(EMUL("PICA"));
    if (d.prow > 50) druk_eject();
    prow_ekranu() = d.prow;
    const bool zapisany = zakoncz_plik();
    d.cel = CelDruku::Brak;
    d.na_drukarke = false;
    // Both KORVEL.PRN and DYSK.TXT are written the same way, but only the port file is sent and
    // erased; DYSK.TXT stays.
    if (zapisany && cel == CelDruku::Port) wyslij_i_usun(plik);
    con.clear_keys();
}

void P_WYKRES() {
    auto& con = console::console();
    fs::path program = program_w_fonty("WYKRESY.EXE");
    if (program.empty() || !sys::file_exists(program)) {
        KOMUNIK({"Brak pliku WYKRESY.EXE", "w katalogu FONTY"});
        return;
    }
    SavedArea ekran = zapisz_ekran();
    CZYSC_EKRAN(0, 0, 24, 79);
    // Waits for the chart program, which gets "<STACJA>.GRA", on a cleared screen, then restores
    // the screen.
    uruchom({program.string(), stacja_plik(".GRA")}, true);
    con.sleep_ms(200);
    REST_EK(ekran);
}

// Returns the earlier setting. With no argument it only asks; printing can be switched on only
// while a job is open.
bool CSETDEVI(std::optional<bool> do_drukarki) {
    bool bylo = dev().na_drukarke;
    if (do_drukarki) dev().na_drukarke = *do_drukarki && dev().cel != CelDruku::Brak;
    return bylo;
}

int CSETMARG() { return dev().margines; }

// 2 when FORMAT_DATY starts with 'y' or 'Y', otherwise 5, including when it is empty.
int CSETDATE() {
    const std::string& f = rs().FORMAT_DATY;
    return !f.empty() && (f[0] == 'y' || f[0] == 'Y') ? 2 : 5;
}

void ustaw_uruchamianie(Uruchamianie u) { uruchamianie() = std::move(u); }

int uruchom(const std::vector<std::string>& argv, bool czekaj) {
    if (uruchamianie()) return uruchamianie()(argv, czekaj);
    return domyslne_uruchom(argv, czekaj);
}

void reset_druku() {
    auto& d = dev();
    // Drops the whole device state, the open writer included, and the screen-print row, so the
    // next screen print starts a fresh page at row 0.
    d = Urzadzenie{};
    prow_ekranu() = 0;
}

}  // namespace torva::core
