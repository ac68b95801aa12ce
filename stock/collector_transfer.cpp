/*
 * Drives the collector program and the serial link for stocktakings and receipts. With choice 1,
 * DO_INWENTARYZATORA checks the port, stores the number of collectors, reads the day's crews from
 * KOMISJE into the shared programming state and prepares BAZA.TXT. It then opens a terminal list
 * whose Enter calls KTORY_TERMINAL, which writes PELDAR.TXT and runs the collector program's
 * tasks. With choice 2, ODCZYTAJ_TERMINAL polls the collector and joins each read with
 * INWE_DO_BAZ. KOLEKTOR_DO_PRZYJEC sends only the goods base, and
 * zainstaluj_przekazania_kolektorow hooks these entries into the shared transfer table. Once a
 * transfer has started, or the vendor program or ZMODEM has been launched, the whole program ends.
 */
#include "stock/collector_transfer.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/exit.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "stock/collector_files.h"
#include "stock/collector_join.h"
#include "stock/collector_link.h"
#include "stock/repricing_kit.h"
#include "stock/stocktaking.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/programs.h"
#include "xbase/table.h"

#include <ctime>
#include <fstream>
#include <iterator>

namespace torva::stock {

namespace fs = std::filesystem;
namespace key = console::key;
using core::ALLTRIM;
using namespace text::literals;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

bool jest(const fs::path& plik) { return sys::file_exists(sys::resolve_path(plik)); }
// The presence of PT630.QL selects the PT630 terminal; in every other setup a dock model is asked
// for.
bool pt630() { return jest("PT630.QL"); }
sys::OutsideProgram program_kolektora() { return pt630() ? sys::OutsideProgram::PeldarU : sys::OutsideProgram::Peldar; }
std::string nazwa_programu() { return pt630() ? "PELDAR_U.EXE" : "PELDAR.EXE"; }
// An empty shop path reaches the collector program as SYSTEM_SKLEP, so the directory argument is
// never empty.
std::string katalog_argument() { return core::rs().SCIEZKA.empty() ? "SYSTEM_SKLEP" : core::rs().SCIEZKA; }
// Shop file paths are SCIEZKA and the name joined with no separator added between them.
fs::path w_sklepie(std::string_view plik) { return sys::resolve_path(core::rs().SCIEZKA + std::string(plik)); }

enum class Model { Pt630, Cpt720, Cpt8300, Cpt8400 };

// What the programming of one stocktaking holds between the terminal list
// and its handler.
struct Programowanie {
    // Filled by DO_INWENTARYZATORA before the terminal list opens, and read by KTORY_TERMINAL when
    // it writes PELDAR.TXT.
    std::vector<ZespolKolektora> zespoly;
    bool przeslano = false;  // a transfer was started: ZIREZU ends afterwards
};
// A single instance for the whole run, because the chooser's handler lambda captures nothing and
// reaches the state through here; DO_INWENTARYZATORA resets it before each programming.
Programowanie& prog() {
    static Programowanie p;
    return p;
}

// A framed text; waits for one of `klawisze` and returns it (Esc always ends).
int okno(const std::vector<std::string>& linie, std::initializer_list<int> klawisze, std::string_view podpowiedz = {}) {
    int szer = 0;
    // Width is the byte length of each line's UTF-8 form plus 4 for frame and margins, capped at
    // 74 so the box fits in 80 columns; for example, a 30-byte line gives width 34 and left edge
    // 23.
    for (const auto& l : linie) szer = std::max(szer, static_cast<int>(text::mazovia_to_utf8(l).size()));
    szer = std::min(74, szer + 4);
    const int gora = 8, lewa = (80 - szer) / 2, dol = gora + static_cast<int>(linie.size()) + 1;
    // The saved area is one row and one column larger than the frame, so that it also covers the
    // shadow drawn with it.
    core::SavedArea pod = core::SAVE_EK(gora, lewa, dol + 1, lewa + szer + 1);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(gora, lewa, dol, lewa + szer, o);
    ekran().fill({gora + 1, lewa + 1, dol - 1, lewa + szer - 1}, ' ', kol("W+/B"));
    for (std::size_t i = 0; i < linie.size(); ++i) ekran().put(gora + 1 + static_cast<int>(i), lewa + 2, linie[i], kol("W+/B"));
    core::SavedArea pp;
    if (!podpowiedz.empty()) pp = core::PODPO(podpowiedz, true, true);
    int k = 0;
    while (true) {
        // Keys other than Esc and the listed ones are swallowed, and the loop goes on.
        k = core::INKEY_TRAP(0);
        if (k == key::Esc || std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) break;
    }
    // The hint is restored before the box, the reverse of the order in which they were saved, so
    // each SavedArea gives back what was under it.
    if (!podpowiedz.empty()) core::REST_EK(pp);
    core::REST_EK(pod);
    return k;
}

// INFO\BLAD.KOL left by the collector program: its text shown; true when there was one.
bool blad_kolektora() {
    const fs::path p = sys::resolve_path("INFO/BLAD.KOL");
    if (!sys::file_exists(p)) return false;
    std::ifstream f(p, std::ios::binary);
    std::string t((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    core::KOMUNIK({t});
    return true;
}

// Shows the message and returns false, so callers can return its result directly.
bool brak_programu(const std::vector<std::string>& linie) {
    core::KOMUNIK(linie);
    return false;
}

// Runs a task of the collector program and waits for it; then 2 s.
// False when INFO\BLAD.KOL tells of a failure.
bool uruchom_zadanie(int zadanie) {
    try {
        // A SysError while starting is reported as a missing program.
        uruchom_program_kolektora(polecenie_kolektora(zadanie));
    } catch (const sys::SysError&) {
        return brak_programu({T("BRAK PROGRAMU INWENTARYZACJI"_mz), nazwa_programu()});
    }
    // After the pause the window title is set again, and only then is BLAD.KOL checked.
    sys::sleep_ms(2000);
    core::TYTUL_OKNA();
    return !blad_kolektora();
}

// A program started on its own ("\FONTY\START.EXE /M"); false when it cannot start.
bool uruchom_osobno(const std::vector<std::string>& argv, const std::vector<std::string>& brak) {
    try {
        sys::start_detached(argv);
    } catch (const sys::SysError&) {
        return brak_programu(brak);
    }
    return true;
}

// Ends the whole program with code 0 through QUIT1.
[[noreturn]] void koniec_programu() { core::QUIT1(0); }

// The port of KOLEKTOR.CFG checked: 1-4, or 1-9 with RUX. 0 after the message.
int sprawdz_port() {
    if (!jest("KOLEKTOR.CFG")) {
        core::KOMUNIK({T("BRAK KONFIGURACJI KOLEKTORA"_mz)});
        return 0;
    }
    const int port = port_kolektora();
    // Ports 5-9 are accepted only when the RUX program is present; for example, port 6 without it
    // is reported as a bad configuration.
    const int najwiekszy = sys::outside_program_present(sys::OutsideProgram::Rux) ? 9 : 4;
    if (port < 1 || port > najwiekszy) {
        core::KOMUNIK({T("ZŁA KONFIGURACJA KOLEKTORA"_mz)});
        return 0;
    }
    return port;
}

// Writes the goods base, with its progress bar; false after the message.
bool napisz_baze(bool bez_ukosnikow) {
    auto& r = core::rs();
    core::SavedArea pod = core::SAVE_EK(9, 22, 14, 59);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(9, 22, 13, 58, o);
    ekran().fill({10, 23, 12, 57}, ' ', kol("W+/B"));
    ekran().put(10, 26, T("PRZYGOTOWANIE BAZY TOWAROWEJ"_mz), kol("GR+/B"));
    // Thirty cells of one character form the empty bar, and the progress callback below overwrites
    // them from the left with another character.
    ekran().put(12, 25, std::string(30, '\xB0'), kol("W/B"));
    console::console().refresh();
    bool ok = false;
    {
        core::OpcjeOtwarcia oo;
        oo.alias = "BAZA_KARTY";
        core::obszary().select(0);
        bool karty = core::OTWORZ_DBF(r.SCIEZKA + r.KARTOTEKA, true, 5, oo);
        bool kody = false;
        // The codes table is opened only when the card table opened and KODY.DBF exists; without
        // it the base is written with a null codes table.
        if (karty && sys::file_exists(w_sklepie("KODY.DBF"))) {
            oo.alias = "BAZA_KODY";
            core::obszary().select(0);
            kody = core::OTWORZ_DBF(r.SCIEZKA + "KODY", true, 5, oo);
        }
        if (karty) {
            ZrodloBazy z{*core::obszary().table("BAZA_KARTY"), r.KODY, kody ? core::obszary().table("BAZA_KODY") : nullptr,
                         bez_ukosnikow, [](std::uint64_t n, std::uint64_t w) {
                             // Maps n of w records onto 30 cells, so 150 of 600 gives 7 cells;
                             // when w is zero the bar is drawn full.
                             int ile = w ? static_cast<int>(n * 30 / w) : 30;
                             ekran().put(12, 25, std::string(static_cast<std::size_t>(ile), '\xDB'), kol("GR+/B"));
                             console::console().refresh();
                         }};
            ok = zapisz_baze_towarowa(w_sklepie("BAZA.TXT"), z);
        }
        // Both aliases are closed whether or not writing succeeded; an alias whose area is 0 is
        // skipped.
        for (const char* a : {"BAZA_KARTY", "BAZA_KODY"})
            if (int n = core::obszary().area_of(a)) core::obszary().close(n);
        // A failed open of the card table returns false without the creation message that a failed
        // write shows.
        if (!karty) {
            core::REST_EK(pod);
            return false;
        }
    }
    core::REST_EK(pod);
    if (!ok) core::KOMUNIK({T("NIEMOŻLIWE STWORZENIE PLIKU"_mz), T("DLA INWENTARYZATORA"_mz)});
    return ok;
}

// The goods base: kept (F2) or written anew (F5) when one exists; false on F10/Esc.
bool baza_towarowa(bool bez_ukosnikow) {
    const fs::path baza = w_sklepie("BAZA.TXT");
    // Without an existing BAZA.TXT no choice is offered, and a new base is written at once.
    if (auto info = sys::file_info(baza)) {
        std::tm tm{};
        localtime_r(&info->modified, &tm);
        char d[16], g[8];
        std::strftime(d, sizeof d, "%Y.%m.%d", &tm);
        std::strftime(g, sizeof g, "%H:%M", &tm);
        int k = okno({T("OBECNA BAZA TOWAROWA DO KOLEKTORA"_mz), T("ZOSTAŁA PRZYGOTOWANA PRZEZ SYSTEM"_mz),
                      T("DNIA: "_mz) + d + T("   O GODZINIE "_mz) + g},
                     {key::F2, key::F5, key::F10},
                     T(" F2:Wykorzystanie obecnej bazy :F5:Przygotowanie nowej bazy :F10:Rezygnacja i powrót"_mz));
        if (k == key::F2) return true;
        // Any other key, including F10 and Esc, leaves without a base.
        if (k != key::F5) return false;
    }
    return napisz_baze(bez_ukosnikow);
}

// " CPT-720  ", " CPT-8300 ", " CPT-8400 " (from `od`); nothing when left.
std::optional<Model> model_doku(int od) {
    std::vector<std::string> pozycje{" CPT-720  ", " CPT-8300 ", " CPT-8400 "};
    int w = core::maly_wybor("", pozycje, od);
    // maly_wybor gives 0 when the choice is left, and otherwise 1-3 by position, matching the
    // three dock models in order.
    if (w == 0) return std::nullopt;
    return w == 1 ? Model::Cpt720 : w == 2 ? Model::Cpt8300 : Model::Cpt8400;
}

// Writes DBF_SEND.INI with the tools' path to the shop's BAZA.TXT and the port; it always returns
// true.
bool zapisz_dbf_send(int port) {
    sys::write_whole(sys::resolve_path("DBF_SEND.INI"), dbf_send_ini(sciezka_narzedzi(core::rs().SCIEZKA + "BAZA.TXT"), port));
    return true;
}

std::vector<std::string> formatowanie() {
    return {T("PRZED ROZPOCZĘCIEM PROGRAMOWANIA KOLEKTORA"_mz), T("NALEŻY SFORMATOWAĆ JEGO PAMIĘĆ !!!"_mz)};
}

// F2 on the goods-base path: the vendor's download program through task 10;
// ZIREZU ends when it was started.
void program_dostawcy() {
    if (!sys::outside_program_present(sys::OutsideProgram::Dlookup)) {
        core::KOMUNIK({T("BRAK PLIKU DLOOKUP.EXE !"_mz), T("PRZEKOPIUJ GO Z PŁYTY KOLEKTORA"_mz),
                       T("DO BIEŻĄCEGO KATALOGU SKLEPU"_mz), T("I POWTÓRZ OPERACJĘ"_mz)});
        return;
    }
    // The chosen connection (1 direct, 2 through the dock) is passed to task 10 as its second
    // argument.
    int w = core::maly_wybor(T(" Wskaź sposób podłączenia kolektora"_mz),
                             {T("Bezpośrednie podłączenie kolektora  "_mz), T("Podłączenie przez dok komunikacyjny "_mz)});
    if (w == 0) return;
    if (!uruchom_osobno({sys::outside_program(sys::OutsideProgram::Peldar), "10", std::to_string(w)},
                        {T("BRAK PROGRAMU INWENTARYZACJI"_mz), "PELDAR.EXE"}))
        return;
    koniec_programu();
}

// Gives the menu path the operator must pick on the terminal to receive the goods base; PT630 has
// none and gets an empty text.
std::string sciezka_bazy(Model m) {
    switch (m) {
    case Model::Cpt720: return T("NARZĘDZIA/BAZA TOWAROWA/TOWARY (ZMODEM)"_mz);
    case Model::Cpt8300: return T("NARZĘDZIA/WGRYWANIE LOOKUP/TOWARY"_mz);
    case Model::Cpt8400: return T("Transmisja/Wgranie Bazy tow."_mz);
    default: return {};
    }
}

// The crews of the stocktaking `data` in KOMISJE of the shop (in the table's order).
std::vector<ZespolKolektora> zespoly_daty(const std::string& data) {
    std::vector<ZespolKolektora> w;
    const fs::path p = w_sklepie("KOMISJE.DBF");
    // A missing KOMISJE.DBF, or one that fails to open, gives an empty list, which the callers
    // treat as a stocktaking that was not prepared.
    if (!sys::file_exists(p)) return w;
    xbase::TableOptions o;
    o.read_only = true;
    o.open_index = false;
    auto k = xbase::Table::open(p, o).table;
    if (!k) return w;
    const int fD = k->field_or_throw("DATA"), f1 = k->field_or_throw("NAZWISKO_1"), f2 = k->field_or_throw("NAZWISKO_2");
    for (k->go_top(); !k->eof(); k->skip())
        if (!k->deleted() && std::string(k->raw(fD)) == data)
            w.push_back({std::string(k->raw(f1)), std::string(k->raw(f2))});
    return w;
}

// A framed notice of one or more lines, left on screen while the work runs.
core::SavedArea napis(const std::vector<std::string>& linie) {
    // The box height grows with the number of lines; for example, 4 lines use frame rows 10-15,
    // and the saved area reaches row 16 and column 73.
    core::SavedArea pod = core::SAVE_EK(10, 8, 11 + static_cast<int>(linie.size()) + 1, 73);
    core::RamkaOptions o;
    o.colour = "W+/R";
    core::RAMKA(10, 8, 11 + static_cast<int>(linie.size()), 72, o);
    ekran().fill({11, 9, 10 + static_cast<int>(linie.size()), 71}, ' ', kol("W+/R"));
    for (std::size_t i = 0; i < linie.size(); ++i) ekran().put(11 + static_cast<int>(i), 11, linie[i], kol("W+/R"));
    console::console().refresh();
    return pod;
}

// The background tick's register read-back is not collected while the
// collector link runs; back on every way out.
class BezOdczytuKas {
public:
    // The previous kind is kept and replaced by 0 for the object's lifetime; the destructor puts
    // it back. Copying is disabled so that the value is restored exactly once.
    BezOdczytuKas() : rodzaj_(core::rs().ZADANIA_KORVEL.rodzaj) { core::rs().ZADANIA_KORVEL.rodzaj = 0; }
    ~BezOdczytuKas() { core::rs().ZADANIA_KORVEL.rodzaj = rodzaj_; }
    BezOdczytuKas(const BezOdczytuKas&) = delete;
    BezOdczytuKas& operator=(const BezOdczytuKas&) = delete;

private:
    int rodzaj_;
};

}  // namespace

// Reads stocktaking data from collectors and joins it to the bases, looping while powtarzaj is
// set; it returns true when at least one read was joined.
bool ODCZYTAJ_TERMINAL(bool powtarzaj) {
    auto& r = core::rs();
    // A date with no crews in KOMISJE was never prepared, so nothing is read.
    if (zespoly_daty(r.DT).empty()) {
        core::KOMUNIK({T("INWENTARYZACJA Z DATĄ "_mz) + data_ekranu(r.DT), T("NIE BYŁA PRZYGOTOWANA"_mz)});
        return false;
    }
    const int port = port_kolektora();
    // Unlike sprawdz_port, only ports 1-4 are accepted here, whether or not RUX is present.
    if (port < 1 || port > 4) {
        core::KOMUNIK({T("ZŁA KONFIGURACJA KOLEKTORA"_mz)});
        return false;
    }
    {
        std::error_code ec;
        const fs::path ini = sys::resolve_path("232_READ.INI");
        // The old INI and any earlier KOLEKTOR.RUX are removed first, so only data read now is
        // joined; removal errors are absorbed by ec.
        sys::remove_file(ini, ec);
        sys::write_whole(ini, read_232_ini(sciezka_narzedzi(r.SCIEZKA + "KOLEKTOR.RUX"), port));
        sys::remove_file(w_sklepie("KOLEKTOR.RUX"), ec);
    }
    KONIEC_LUNDIREXA();
    bool dolaczono = false;
    while (true) {
        // Waiting for the collector: a probe every second until it answers.
        bool odpowiada = false;
        {
            core::SavedArea pod = napis({T("ODCZYT DANYCH Z INWENTARYZATORÓW"_mz), "",
                                         T("CAŁA INWENTARYZACJA: NA TERMINALU WYBIERZ \"TRANSMISJA\""_mz),
                                         T("JEDNA STRONA: PRZEGLĄD DANYCH I KLAWISZ F2"_mz)});
            core::SavedArea pp = core::PODPO(T("F10,Esc - Rezygnacja"_mz), true, true);
            while (!odpowiada) {
                // The one-second key wait sets the pace; each pass without F10 or Esc sends a
                // probe (third argument true) at 19200 baud.
                const int k = core::INKEY_TRAP(1.0);
                if (k == key::F10 || k == key::Esc) break;
                odpowiada = ODCZYTAJ_KOLEKTOR(port, 19200, true);
            }
            core::REST_EK(pp);
            core::REST_EK(pod);
        }
        // Leaving the wait returns what was joined so far, so F10 after an earlier successful join
        // still gives true.
        if (!odpowiada) return dolaczono;
        bool odczytane = false;
        {
            core::SavedArea pod = napis({T("TRWA ODCZYTYWANIE DANYCH O INWENTARYZACJI Z KOLEKTORA"_mz)});
            // The same call with false performs the full read.
            odczytane = ODCZYTAJ_KOLEKTOR(port, 19200, false);
            core::REST_EK(pod);
        }
        if (!odczytane) {
            core::KOMUNIK({T("DANE Z KOLEKTORA NIE ZOSTAŁY ODCZYTANE"_mz)});
            // What came stays out of the join.
            std::error_code ec;
            sys::remove_file(w_sklepie("KOLEKTOR.RUX"), ec);
            // After a failed read the loop goes back to waiting, even when powtarzaj is false.
            continue;
        }
        bool ok = false;
        {
            core::SavedArea pod = napis({T("TRWA DOŁĄCZANIE ODCZYTANYCH DANYCH DO BAZ"_mz)});
            ok = INWE_DO_BAZ();
            core::REST_EK(pod);
        }
        if (ok) {
            dolaczono = true;
        } else {
            core::KOMUNIK({T("ODCZYTANE DANE NIE ZOSTAŁY"_mz), T("POPRAWNIE DOŁĄCZONE"_mz), "",
                           T("WYKONAJ OPERACJĘ PONOWNIE"_mz)});
        }
        // Without powtarzaj, a single join attempt ends the loop, whether it succeeded or failed;
        // with it, the next collector can be read.
        if (!powtarzaj) return dolaczono;
    }
}

// Arguments are program, task, POLSKA_TYP and directory; task 5 always gets SYSTEM_SKLEP in place
// of the shop path.
std::vector<std::string> polecenie_kolektora(int zadanie) {
    return {sys::outside_program(program_kolektora()), std::to_string(zadanie), std::to_string(core::rs().POLSKA_TYP),
            zadanie == 5 ? std::string("SYSTEM_SKLEP") : katalog_argument()};
}

std::vector<std::string> polecenie_zbierania(const std::string& data) {
    auto& r = core::rs();
    // The mode is "10" when XDOS_WIN is 2; otherwise it is _TRYB padded to two digits, so 3 gives
    // "03".
    std::string tryb = r.XDOS_WIN == 2 ? "10" : core::pad_left(std::to_string(r._TRYB), 2, '0');
    // A STACJA longer than one character loses its first character, so "X12" gives "12".
    std::string stacja = r.STACJA.size() > 1 ? r.STACJA.substr(1) : r.STACJA;
    return {sys::outside_program(program_kolektora()),
            "2",
            std::to_string(r.POLSKA_TYP),
            katalog_argument(),
            std::to_string(r.DRUKARKA_TYP),
            tryb,
            data,
            std::to_string(r.NRMAG),
            r.SYSTEM_,
            stacja};
}

// Programs terminal n, its position in the list: it writes PELDAR.TXT with the crews and runs task
// 1, then sends the base by task 3, the vendor program or ZMODEM, depending on the model.
void KTORY_TERMINAL(int n) {
    auto& p = prog();
    const int port = port_kolektora();
    Model m = Model::Pt630;
    // A dock model is asked for only without PT630.QL; CPT-720 also needs ZMODEM and SMC_DBF.
    if (!pt630()) {
        auto wybrany = model_doku(1);
        if (!wybrany) return;
        m = *wybrany;
        if (m == Model::Cpt720) {
            if (!sys::outside_program_present(sys::OutsideProgram::Zmodem)) {
                core::KOMUNIK({T("BRAK PROGRAMU TRANSMISYJNEGO"_mz), T("DO TERMINALA  - ZMODEM.EXE"_mz)});
                return;
            }
            if (!sys::outside_program_present(sys::OutsideProgram::SmcDbf)) {
                core::KOMUNIK({T("BRAK BIBLIOTEKI TRANSMISYJNEJ"_mz), T("DO TERMINALA  - SMC_DBF.DLL"_mz)});
                return;
            }
        }
    }
    if (!sys::outside_program_present(program_kolektora())) {
        core::KOMUNIK({T("BRAK PROGRAMU INWENTARYZACJI"_mz), nazwa_programu()});
        return;
    }
    // Dock models need DBF_SEND.INI with the port; PT630 does not.
    if (m != Model::Pt630) zapisz_dbf_send(port);
    auto& r = core::rs();
    std::string sklep;
    for (const auto& s : r.TAB_S)
        if (s.numer == std::to_string(r.NRMAG)) sklep = ALLTRIM(s.nazwa);
    sys::write_whole(w_sklepie("PELDAR.TXT"), plik_zespolow(sklep, r.FIRMA, data_ekranu(r.DT), n, p.zespoly));

    if (m != Model::Pt630) {
        if (okno(formatowanie(), {key::Enter}) != key::Enter) return;
        std::string s = m == Model::Cpt720    ? T("NARZĘDZIA/BAZA TOWAROWA/KOMISJA"_mz)
                        : m == Model::Cpt8300 ? T("NARZĘDZIA/WGRYWANIE LOOKUP/KOMISJA"_mz)
                                              : T("Transmisja/Wgranie Komisji"_mz);
        if (okno({T("Wybierz na terminalu \""_mz) + s + "\""}, {key::Enter}) != key::Enter) return;
    } else if (okno({T("Włącz terminal i wejdź do MENU GŁÓWNEGO."_mz)}, {key::Enter}) != key::Enter) {
        return;
    }
    // The flag is set before task 1 runs, so even a failed transfer makes DO_INWENTARYZATORA end
    // the program once the list closes.
    p.przeslano = true;
    if (!uruchom_zadanie(1)) return;

    if (m != Model::Pt630) {
        // F2 (the vendor download) is offered only for CPT-8300 and CPT-8400.
        const bool f2 = m != Model::Cpt720;
        int k = okno({T("Wybierz opcję \""_mz) + sciezka_bazy(m) + "\""}, f2 ? std::initializer_list<int>{key::Enter, key::F2}
                                                                            : std::initializer_list<int>{key::Enter});
        if (k == key::Esc) return;
        if (k == key::F2) return program_dostawcy();
        // CPT-720 receives the base through ZMODEM started on its own, and then the program ends;
        // it never reaches task 3.
        if (m == Model::Cpt720) {
            if (uruchom_osobno({sys::outside_program(sys::OutsideProgram::Zmodem)},
                               {T("BRAK PROGRAMU TRANSMISYJNEGO"_mz), T("DO TERMINALA  - ZMODEM.EXE"_mz)}))
                koniec_programu();
            return;
        }
    }
    // Task 3 sends the goods base; any BLAD.KOL message has already been shown inside
    // uruchom_zadanie.
    uruchom_zadanie(3);
}

// Choice 1 prepares and programs the collectors, and choice 2 reads them back. The first argument
// is ignored, and every return gives false.
bool DO_INWENTARYZATORA(bool, int wybor) {
    auto& r = core::rs();
    if (wybor == 2) {
        if (zespoly_daty(r.DT).empty()) {
            core::KOMUNIK({T("DANE DO INWENTARYZATORÓW"_mz), T("NIE ZOSTAŁY PRZYGOTOWANE"_mz)});
            return false;
        }
        // The register read-back stays off for the whole read loop.
        BezOdczytuKas bez;
        ODCZYTAJ_TERMINAL(true);
        return false;
    }
    if (wybor != 1) return false;
    if (!sprawdz_port()) return false;

    const fs::path ile_plik = w_sklepie("ILE_RUX.QL");
    std::int64_t ile = ile_kolektorow(ile_plik);
    {
        ekran().put(12, 20, T("Podaj liczbę inwentaryzatorów: "_mz), kol("W+/B"));
        std::vector<console::Field> f{console::Field::numeric(12, 52, ile, 0, "9")};
        // The count must be 1-9, and the form is not saved otherwise.
        f[0].valid = [&] { return ile >= 1 && ile <= 9; };
        bool ok = console::read_form(f).saved;
        ekran().fill({12, 20, 12, 60}, ' ', kol("W/B"));
        if (!ok) return false;
    }
    // The accepted count is written back to ILE_RUX.QL to be offered next time.
    zapisz_ile_kolektorow(ile_plik, static_cast<int>(ile));

    auto& p = prog();
    // Clears the crews and the transfer flag left over from any earlier programming.
    p = {};
    {
        core::obszary().select(0);
        core::OpcjeOtwarcia o;
        o.alias = "KOMISJE";
        if (!core::OTWORZ_DBF(r.SCIEZKA + "KOMISJE", true, 5, o)) return false;
        // This local guard closes KOMISJE on every way out of the block, including the early
        // return after SKLAD_KOMISJI.
        struct Zamknij {
            ~Zamknij() noexcept(false) { core::obszary().close_each({core::obszary().area_of("KOMISJE")}); }
        } zamknij;
        // SKLAD_KOMISJI runs on the open table before the crews are read; when it returns false,
        // nothing is programmed.
        if (!SKLAD_KOMISJI(r.DT)) return false;
        xbase::Table& k = *core::obszary().table("KOMISJE");
        k.set_order(0);
        const int fD = k.field_or_throw("DATA");
        for (k.go_top(); !k.eof(); k.skip())
            if (!k.deleted() && std::string(k.raw(fD)) == r.DT)
                p.zespoly.push_back({std::string(k.raw(k.field_or_throw("NAZWISKO_1"))),
                                     std::string(k.raw(k.field_or_throw("NAZWISKO_2")))});
    }
    // Here the base is written with bez_ukosnikow set to true, unlike on the receipts path.
    if (!baza_towarowa(true)) return false;

    std::vector<std::string> terminale;
    for (int i = 1; i <= ile; ++i) terminale.push_back(" TERMINAL NR " + std::to_string(i) + " ");
    core::SavedArea pod = core::SAVE_EK(5, 10, 20, 72);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(5, 10, 19, 71, o);
    ekran().fill({6, 11, 18, 70}, ' ', kol("W+/B"));
    ekran().put(7, 14, T("KOLEKTOR MUSI MIEĆ WYBRANĄ PRĘDKOŚĆ TRANSMISJI "_mz) + (pt630() ? "57600" : "115200"),
                kol("GR+/B"));
    console::ListChooserOptions lo;
    // The handler acts only on Exception events: Esc or F10 leave, Enter programs the highlighted
    // terminal by its position, and any other key continues.
    lo.handler_fn = [](int tryb, int pozycja, int) {
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        const int kl = console::console().last_key();
        if (kl == key::Esc || kl == key::F10) return static_cast<int>(console::chooser::Leave);
        if (kl == key::Enter) KTORY_TERMINAL(pozycja);
        return static_cast<int>(console::chooser::GoOn);
    };
    lo.colours = "W+/B,N/W";
    // The list height follows the count, so 3 terminals use rows 9-11.
    console::list_chooser({9, 30, 9 + static_cast<int>(ile) - 1, 46}, terminale, lo);
    core::REST_EK(pod);
    // Once any transfer has started, the program ends here, after the message.
    if (p.przeslano) {
        core::KOMUNIK({T("PO ZAPROGRAMOWANIU KOLEKTORÓW"_mz), T("SYSTEM MUSI SIĘ PRZEINICJOWAĆ !"_mz), "",
                       T("PO PONOWNYM URUCHOMIENIU"_mz), T("MOŻNA ROZPOCZĄĆ REJESTRACJĘ SPISU."_mz)});
        koniec_programu();
    }
    return false;
}

// Sends the goods base to a collector for receipts and price labels; CPT-720 is refused.
void KOLEKTOR_DO_PRZYJEC() {
    const int port = sprawdz_port();
    if (!port) return;
    // On this path the base is written with bez_ukosnikow set to false.
    if (!baza_towarowa(false)) return;
    if (pt630()) {
        if (!sys::outside_program_present(sys::OutsideProgram::PeldarU)) {
            core::KOMUNIK({T("BRAK PROGRAMU INWENTARYZACJI"_mz), "PELDAR_U.EXE"});
            return;
        }
        if (okno({T("Włącz terminal i wejdź do MENU GŁÓWNEGO."_mz)}, {key::Enter}) != key::Enter) return;
    } else {
        auto m = model_doku(2);
        if (!m) return;
        if (*m == Model::Cpt720) {
            core::KOMUNIK({T("FUNKCJA JEST NIEDOSTĘPNA"_mz), T("DLA KOLEKTORA CPT-720"_mz)});
            return;
        }
        if (!sys::outside_program_present(sys::OutsideProgram::Peldar)) {
            core::KOMUNIK({T("BRAK PROGRAMU INWENTARYZACJI"_mz), "PELDAR.EXE"});
            return;
        }
        zapisz_dbf_send(port);
        if (okno(formatowanie(), {key::Enter}) != key::Enter) return;
        int k = okno({T("Wybierz opcję \""_mz) + sciezka_bazy(*m) + "\""}, {key::Enter, key::F2});
        if (k == key::Esc) return;
        if (k == key::F2) return program_dostawcy();
    }
    // Starts task 3 like uruchom_zadanie, but shows a success message when BLAD.KOL is absent.
    try {
        uruchom_program_kolektora(polecenie_kolektora(3));
    } catch (const sys::SysError&) {
        core::KOMUNIK({T("BRAK PROGRAMU INWENTARYZACJI"_mz), nazwa_programu()});
        return;
    }
    sys::sleep_ms(2000);
    core::TYTUL_OKNA();
    if (!blad_kolektora()) core::KOMUNIK({T("DANE ZOSTAŁY POPRAWNIE"_mz), T("PRZESŁANE DO KOLEKTORA"_mz)});
}

// Hooks this unit into the shared transfer entries: preparing and reading call DO_INWENTARYZATORA
// with choices 1 and 2, and labels call KOLEKTOR_DO_PRZYJEC. Collecting starts task 2 on its own
// without ending the program, and only it uses the date.
void zainstaluj_przekazania_kolektorow() {
    auto& p = przekazania_kolektorow();
    p.przygotuj = [](const std::string&) { DO_INWENTARYZATORA(false, 1); };
    p.cenowki = [] { KOLEKTOR_DO_PRZYJEC(); };
    p.odczytaj = [](const std::string&) { return DO_INWENTARYZATORA(false, 2); };
    p.zbieraj = [](const std::string& data) {
        uruchom_osobno(polecenie_zbierania(data), {T("BRAK PROGRAMU INWENTARYZACJI"_mz), nazwa_programu()});
    };
}

}  // namespace torva::stock
