/*
 * Runs one shop's register connection session. START_POL clears a stale BLOKADA.QL in the shop
 * directory, reopens it exclusively and keeps that handle in the process-wide Sesja, then copies
 * the station's .MOD driver text to the shop's KONFIG.TXT and, for a modem link, dials through
 * MODSTART.EXE. KONIEC_POL hangs up through MODSTOP.EXE unless XCZY_RS is set, and then calls
 * zwolnij_blokade, which closes every work area and the lock handle and deletes the lock file.
 * START_POL sets XCZY_RS to false for a modem link, and KONIEC_POL sets it back to true. Any
 * START_POL failure after the lock is taken has already released it before returning false.
 */
#include "devices/session.h"

#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "xbase/table.h"

#include <fstream>
#include <iterator>

namespace torva::devices {

using namespace torva::text::literals;
namespace fs = std::filesystem;
using core::rs;

namespace {

// MOZNA_LACZYC compares ZADANIA_KORVEL.rodzaj with this; a kind of 0 means no background job.
constexpr int kOdczytTowarow = 3;  // the background goods read-back

// The state of the one session of this process: the held lock handle, whether the link is direct,
// and the directory the lock was taken in. KONIEC_POL prefers that directory to SCIEZKA.
struct Sesja {
    sys::File PLIK_BLOKADY;
    bool XCZY_RS = true;
    std::string katalog;
};

// A function-local static, so the state is built on first use and shared by every call in the run.
Sesja& sesja() {
    static Sesja s;
    return s;
}

// Raw bytes of the whole file. A file that cannot be opened gives an empty string, which
// lacze_modemowe treats as a direct link.
std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// The name is appended as plain text, so katalog must already end with its separator.
fs::path w_sklepie(const std::string& katalog, std::string_view nazwa) {
    return sys::resolve_path(katalog + std::string(nazwa));
}

// The work areas are closed first, including any table the caller kept open in START_POL. The lock
// handle is closed before the file is deleted. With no recorded directory nothing is deleted, and
// deletion errors are swallowed.
void zwolnij_blokade() {
    core::obszary().close_all();
    Sesja& s = sesja();
    s.PLIK_BLOKADY.close();
    if (!s.katalog.empty()) {
        std::error_code ec;
        sys::remove_file(w_sklepie(s.katalog, "BLOKADA.QL"), ec);
    }
    s.katalog.clear();
}

void komunikat(bool cicho, std::vector<std::string> linie) {
    if (!cicho) core::KOMUNIK(linie);
}

// This station's modem record of KONF_MOD has a COM digit.
bool jest_modem() {
    auto& wa = core::obszary();
    // Uses work area 0 and closes it afterwards. A missing KONF_MOD, a failed open or a missing
    // STACJA or COM field gives false. Station names are compared trimmed and upper-cased on both
    // sides, and the first matching record decides.
    wa.select(0);
    if (!sys::file_exists("KONF_MOD.DBF") || !core::OTWORZ_DBF("KONF_MOD", true, 5)) return false;
    xbase::Table* t = wa.table();
    int f_st = t->field_index("STACJA"), f_com = t->field_index("COM");
    bool jest = false;
    std::string ja = core::mz_upper(core::ALLTRIM(rs().XSTACJA));
    for (t->go_top(); !t->eof() && f_st >= 0 && f_com >= 0; t->skip())
        if (core::mz_upper(core::ALLTRIM(t->text(f_st))) == ja) {
            jest = !core::ALLTRIM(t->text(f_com)).empty();
            break;
        }
    wa.close();
    return jest;
}

std::string numer_sklepu() { return std::to_string(rs().NRMAG); }

// A box with one line in the middle of the screen, taken down by the caller.
core::SavedArea okienko(const std::string& tekst) {
    auto& s = console::console().screen();
    // Width is the text plus two blanks on each side. For a 30-character text, szer = 34 and lewa
    // = (80-34)/2 = 23, so the frame spans columns 23 to 56 on rows 10 to 12, with the text at
    // column 25 of row 11.
    int szer = static_cast<int>(tekst.size()) + 4, lewa = (80 - szer) / 2;
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea zapis = core::RAMKA(10, lewa, 12, lewa + szer - 1, o);
    s.put(11, lewa + 2, tekst, console::parse_colour("W+/B"));
    console::console().refresh();
    return zapis;
}

}  // namespace

bool lacze_modemowe(const std::string& sterownik) {
    std::size_t m = sterownik.find("MUX");
    // m+3 is the character just after "MUX". For "MUX2" it is '2' and the result is true; "MUX" at
    // the very end gives m+3 == size and false.
    return m != std::string::npos && m + 3 < sterownik.size() && sterownik[m + 3] == '2';
}

bool sesja_otwarta() { return sesja().PLIK_BLOKADY.is_open(); }
bool XCZY_RS() { return sesja().XCZY_RS; }

bool KASUJ_BL2(const std::string& katalog) {
    return sys::erase_if_free(w_sklepie(katalog, "BLOKADA.QL"));
}

bool START_POL(std::optional<int> wiersz, bool cicho, std::string_view zachowany) {
    core::RunState& r = rs();
    const std::string k = r.SCIEZKA;
    std::error_code ec;
    sys::remove_file(sys::resolve_path("KONFIG.TXT"), ec);
    const std::vector<std::string> zajete{std::string("Inne stanowisko korzysta z połączenia."_mz),
                                         std::string("Spróbuj później"_mz)};

    bool wolne = false;
    // Up to five tries, 200 ms apart, about 0.8 s of waiting in all, to remove a lock file that no
    // open handle holds.
    for (int proba = 0; proba < 5 && !wolne; ++proba) {
        if (proba > 0) sys::sleep_ms(200);
        wolne = KASUJ_BL2(k);
    }
    if (!wolne) {
        komunikat(cicho, zajete);
        return false;
    }
    // The lock is taken by creating and holding the file in one step, so
    // two stations cannot both find it free.
    Sesja& s = sesja();
    s.PLIK_BLOKADY.close();
    // Six tries, 200 ms apart. A non-Ok status or a thrown exception counts as a failed try. On
    // success the file is truncated and given the content "AA" before the handle moves into the
    // session.
    for (int proba = 0; proba < 6 && !s.PLIK_BLOKADY.is_open(); ++proba) {
        if (proba > 0) sys::sleep_ms(200);
        try {
            sys::OpenResult o = sys::open_file(w_sklepie(k, "BLOKADA.QL"), sys::Access::ReadWrite,
                                               sys::Share::Exclusive, true);
            if (o.status == sys::OpenStatus::Ok) {
                o.file.truncate(0);
                o.file.write_at(0, "AA");
                s.PLIK_BLOKADY = std::move(o.file);
            }
        } catch (const std::exception&) {
        }
    }
    if (!s.PLIK_BLOKADY.is_open()) {
        komunikat(cicho, {zajete[0], std::string("Spróbuj poźniej"_mz)});
        return false;
    }
    // Recorded only once the lock is held, so zwolnij_blokade on any later failure deletes the
    // file in this directory.
    s.katalog = k;

    // The driver file first: only a modem link needs this station's modem.
    fs::path mod = w_sklepie(k, core::ALLTRIM(r.XSTACJA) + ".MOD");
    // The driver file is named after the trimmed station name and looked up in the shop directory.
    if (!sys::file_exists(mod)) {
        komunikat(cicho, {"Brak konfiguracji kas dla sklepu"});
        zwolnij_blokade();
        return false;
    }
    std::string sterownik = czytaj(mod);
    bool modem = lacze_modemowe(sterownik);
    if (modem && !jest_modem()) {
        komunikat(cicho, {std::string("Brak ustawień modemu"_mz), "dla tego stanowiska"});
        zwolnij_blokade();
        return false;
    }
    try {
        // The driver text becomes the shop's KONFIG.TXT. A write failure is reported the same way
        // as a missing driver file.
        zapisz_plik_grupy(w_sklepie(k, "KONFIG.TXT"), sterownik);
    } catch (const std::exception&) {
        komunikat(cicho, {"Brak konfiguracji kas dla sklepu"});
        zwolnij_blokade();
        return false;
    }
    // Set before dialling, so a later KONIEC_POL on a direct link skips the hang-up tool.
    s.XCZY_RS = !modem;

    if (modem) {
        // The second character of the driver text is passed to NAGLOWEK as the device; a text of
        // one character or less passes "1".
        std::string urzadzenie = sterownik.size() > 1 ? sterownik.substr(1, 1) : "1";
        NAGLOWEK("MODSTART.TXT", urzadzenie, {}, k);
        std::optional<core::SavedArea> box;
        // The box appears only when messages are allowed and no row was given. It is taken down as
        // soon as the tool returns, whatever the result.
        if (!cicho && !wiersz) box = okienko(std::string("NAWIĄZYWANIE POŁĄCZENIA ZE SKLEPEM "_mz) + numer_sklepu());
        int kod = URUCHOM_NARZEDZIE({"MODSTART.EXE", "MODSTART.TXT", ""}, k);
        if (box) core::REST_EK(*box);
        if (kod != 0) {
            // When quiet, kodNiePokazywany equals kod, so BLEDY only logs; otherwise it also shows
            // the message.
            BLEDY(kod, cicho ? kod : 0, "START_POL", __LINE__);
            zwolnij_blokade();
            return false;
        }
    }
    // On success every work area is closed except the caller's table named by zachowany, and keys
    // typed during the dial-up are discarded.
    if (zachowany.empty()) core::obszary().close_all();
    else core::obszary().close_all_except(zachowany);
    if (console::has_console()) console::console().clear_keys();
    return true;
}

bool KONIEC_POL(std::optional<int> wiersz, bool cicho, const std::vector<std::string>* lista) {
    Sesja& s = sesja();
    // A direct link needs no hang-up: an open lock is released and the result is always true.
    if (s.XCZY_RS) {
        if (s.PLIK_BLOKADY.is_open()) zwolnij_blokade();
        return true;
    }
    // Falls back to SCIEZKA only when no session directory was recorded.
    const std::string k = s.katalog.empty() ? rs().SCIEZKA : s.katalog;
    std::optional<core::SavedArea> box;
    if (!cicho && console::has_console()) {
        auto& scr = console::console().screen();
        if (!wiersz) {
            box = okienko(std::string("ROZŁĄCZANIE POŁĄCZENIA ZE SKLEPEM "_mz) + numer_sklepu());
        } else {
            console::Attr a = console::parse_colour("B/GR*");
            scr.put(*wiersz, kKolumnaZnaku, " ■ "_mz, a);
            scr.put(*wiersz, kKolumnaZnaku + 3, " ->", a);
            console::console().refresh();
        }
    } else if (cicho && lista && console::has_console()) {
        auto& scr = console::console().screen();
        // Quiet closing with a list recolours rows 1 to 6, columns 17 to 41, and highlights row 3
        // + list size. With 4 rows that is row 7; a row past 24 is left alone.
        scr.colour({1, 17, 6, 41}, console::parse_colour("N/BG"));
        int w = 3 + static_cast<int>(lista->size());
        if (w <= 24) scr.colour({w, 17, w, 41}, console::parse_colour("B/W"));
        console::console().refresh();
    }
    int kod = URUCHOM_NARZEDZIE({"MODSTOP.EXE", "MODSTART.TXT", ""}, k);
    if (box) core::REST_EK(*box);
    // The lock is released and the link marked direct whatever the hang-up tool returned, so a
    // failed hang-up still ends the session.
    zwolnij_blokade();
    s.XCZY_RS = true;
    if (kod != 0) {
        BLEDY(kod, cicho ? kod : 0, "KONIEC_POL", __LINE__);
        return false;
    }
    return true;
}

bool MOZNA_LACZYC() {
    int rodzaj = rs().ZADANIA_KORVEL.rodzaj;
    // Any non-zero job kind blocks connecting, but only the goods read-back (3) explains why.
    if (rodzaj == kOdczytTowarow)
        core::KOMUNIK({std::string("TRWA ODCZYT LISTY TOWARÓW Z KASY"_mz), std::string("POŁĄCZENIE NIE MOŻE BYĆ WYKONANE"_mz)},
                      "GR+/R");
    return rodzaj == 0;
}

}  // namespace torva::devices
