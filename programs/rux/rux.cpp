/*
 * Runs RUX from its argument list. MAIN makes a console when none exists and fills the run state
 * from the arguments and INFO\DANE.QL; with mode "222" it only paints the instruction screen.
 * Otherwise it takes INFO\PELDAR.QL exclusively, joins the waiting KOLEKTOR.RUX to a wholesale
 * warehouse (DO_HURTU) or, through the shop's KOMISJE crews, to the shop's tables, and then
 * repaints the instruction screen. The Przebieg record is reset at the start of MAIN and holds the
 * flags and names that the accessors read. Every early stop goes through bez_dolaczenia, which
 * speaks only when a sheet waits.
 */
#include "programs/rux/rux.h"

#include "console/console.h"
#include "console/terminal.h"
#include "core/error_handler.h"
#include "core/key_functions.h"
#include "core/print_job.h"
#include "core/printer_settings.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "programs/rux/shop_join.h"
#include "programs/rux/wholesale.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "xbase/table.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <unistd.h>

namespace torva::rux {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace {

// Per-run facts taken from the arguments: wlasny for the system name TORVA, hurt for the
// SYSTEM_HURT directory argument, the shop or warehouse text as given, and the plant name from
// INFO\DANE.QL.
struct Przebieg {
    bool wlasny = false;
    bool hurt = false;
    std::string magazyn;
    std::string zaklad;
    std::string katalog;   // the data directory, "" the working directory
    sys::File blokada;     // INFO\PELDAR.QL, held for the whole run
};
// There is one instance per process, and MAIN assigns a fresh Przebieg to it before filling it, so
// a later call starts from empty fields.
Przebieg& przebieg() {
    static Przebieg p;
    return p;
}

console::Screen& ekran() { return console::console().screen(); }

// Centres text on an 80-column row: a 40-byte text starts at column 20, and a text of 80 bytes or
// more starts at column 0 and is not cut here.
void srodkiem(int wiersz, std::string_view t, console::Attr a) {
    ekran().put(wiersz, std::max(0, (80 - static_cast<int>(t.size())) / 2), t, a);
}

// The data-directory argument: "SYSTEM_SKLEP" and "SYSTEM_HURT" the working
// directory; otherwise a directory prefix with backslashes as separators.
std::string katalog_danych(std::string_view arg) {
    if (arg == "SYSTEM_SKLEP" || arg == "SYSTEM_HURT") return "";
    std::string k(arg);
    // Backslashes become slashes and one trailing slash is ensured, so "DANE\SKLEP1" becomes
    // "DANE/SKLEP1/"; an empty argument stays empty, which also means the working directory.
    for (char& c : k)
        if (c == '\\') c = '/';
    if (!k.empty() && k.back() != '/') k += '/';
    return k;
}

// Step 8: INFO\PELDAR.QL written and held exclusively. Another RUX of this
// working directory holds it while it joins its sheet: wait for it (the
// collector program has already received the next sheet, which would be
// lost), up to the bound.
bool zablokuj() {
    const fs::path plik = sys::resolve_path("INFO") / "PELDAR.QL";
    std::error_code ec;
    fs::create_directories(plik.parent_path(), ec);
    // Real time: the other RUX is another process, whatever the run's clock says.
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(opcje().sekundy_blokady);
    bool pokazane = false;
    // Each pass tries an exclusive open and, on failure, sleeps 200 ms before the next try, so the
    // default 60 seconds gives about 300 attempts before the run gives up.
    for (;;) {
        sys::OpenResult o = sys::open_file(plik, sys::Access::ReadWrite, sys::Share::Exclusive, true);
        if (o.status == sys::OpenStatus::Ok) {
            const sys::DateTime t = sys::now();
            const std::string tresc = t.date.text() + "-" + t.time_text();
            // The old content is cut before the stamp is written, so a shorter stamp leaves no
            // tail of an earlier one.
            o.file.truncate(0);
            o.file.write_at(0, tresc);
            // Moving the open file into przebieg keeps the handle, and with it the exclusive hold,
            // until zakoncz closes it.
            przebieg().blokada = std::move(o.file);
            return true;
        }
        if (std::chrono::steady_clock::now() >= koniec) return false;
        // The waiting notice is painted once, on the first failed attempt, not on every retry.
        if (!pokazane) {
            srodkiem(12, "TRWA DOŁĄCZANIE POPRZEDNIEJ STRONY - CZEKAJ"_mz, console::parse_colour("W+/R"));
            console::console().refresh();
            pokazane = true;
        }
        ::usleep(200 * 1000);
    }
}

void zakoncz() {
    // The table areas are closed before the lock file is released, so PELDAR.QL is held until this
    // run's tables are shut.
    core::obszary().close_all();
    przebieg().blokada.close();
}

// Step 10 for a shop: the shop's tables by its number, the crews of the date
// listed, the join.
void do_sklepu() {
    auto& r = core::rs();
    auto& wa = core::obszary();
    const std::string n = std::to_string(r.NRMAG);
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = "IKOMISJE";
    // KOMISJE opens under the alias IKOMISJE, the name that ODCZYTAJ_TERMINAL and the document
    // print look up; if it will not open, the sheet is left waiting with a reason.
    if (!core::OTWORZ_DBF(r.SCIEZKA + "KOMISJE", true, 0, o)) {
        bez_dolaczenia("Tabela KOMISJE sklepu " + n + std::string(" nie otwiera się"_mz));
        return;
    }
    xbase::Table& k = *wa.table("IKOMISJE");
    int i = 0;
    auto a = console::parse_colour("W+/B");
    // At most nine crews of the stocktaking date are listed, on rows 3 to 11, each with its
    // running number and its KOMISJE record number; records of other dates are skipped without
    // being counted.
    for (k.go_top(); !k.eof() && i < 9; k.skip()) {
        if (k.text(k.field_or_throw("DATA")) != r.DT) continue;
        ++i;
        ekran().put(2 + i, 2, std::string(" ZESPÓŁ NR "_mz) + std::to_string(i) + "  " + std::to_string(k.recno()), a);
    }
    console::console().refresh();
    ODCZYTAJ_TERMINAL("IKOMISJE");
}

}  // namespace

Opcje& opcje() {
    static Opcje o;
    return o;
}

bool wlasny_system() { return przebieg().wlasny; }
bool hurt() { return przebieg().hurt; }
const std::string& magazyn() { return przebieg().magazyn; }
const std::string& nazwa_zakladu() { return przebieg().zaklad; }

// Reads at most 4096 bytes. The firm is everything before the first CR LF, and the plant is the
// text between the first and the second CR LF; with no CR LF at all the whole text is the firm and
// the plant stays empty.
std::optional<DaneQl> czytaj_dane_ql() {
    const std::optional<std::string> tresc = sys::read_plain_start(std::filesystem::path("INFO") / "DANE.QL", 4096);
    if (!tresc) return std::nullopt;
    DaneQl d;
    const std::size_t nl = tresc->find("\r\n");
    d.firma = tresc->substr(0, nl);
    if (nl != std::string::npos) {
        d.zaklad = tresc->substr(nl + 2);
        if (std::size_t k = d.zaklad.find("\r\n"); k != std::string::npos) d.zaklad.resize(k);
    }
    return d;
}

// Works on fixed positions: characters 0-3, 4-5 and 6-7 are joined by dots, anything past the
// eighth character is dropped, and a text under eight characters comes back unchanged.
std::string data_pokaz(std::string_view d) {
    if (d.size() < 8) return std::string(d);
    std::string t(d.substr(0, 4));
    t += '.';
    t += d.substr(4, 2);
    t += '.';
    t += d.substr(6, 2);
    return t;
}

// Code-page type 3 is set only around the RAMKA call and the caller's type is restored right
// after, so later text keeps the type the arguments chose.
void XRAMKA(int gora, int lewo, int dol, int prawo, std::string_view kolor) {
    auto& r = core::rs();
    const int typ = r.POLSKA_TYP;
    r.POLSKA_TYP = 3;
    core::RamkaOptions o;
    o.colour = std::string(kolor);
    core::RAMKA(gora, lewo, dol, prawo, o);
    r.POLSKA_TYP = typ;
}

void TWORZ_EKRAN() {
    auto& s = ekran();
    const auto tlo = console::parse_colour("W+/B");
    const auto jasny = console::parse_colour("GR+/B");
    s.fill({0, 0, 24, 79}, ' ', tlo);
    s.put(0, 0, data_pokaz(sys::today().text()), tlo);
    XRAMKA(2, 4, 21, 75, "W+/B");
    srodkiem(3, "ODCZYT DANYCH Z INWENTARYZATORÓW"_mz, jasny);
    std::vector<std::pair<std::string_view, bool>> linie;
    // PT630.QL in the working directory selects the PT630 steps; without it the dock terminal's
    // steps are shown.
    if (sys::file_exists(sys::resolve_path("PT630.QL"))) {
        linie = {{"W CELU ODCZYTANIA STRONY Z KOLEKTORA I JEJ WYDRUKOWANIA"_mz, true},
                 {"Utwórz zakończoną stronę klawiszem F4."_mz, false},
                 {"Podłącz kolektor do komputera."_mz, false},
                 {std::string_view(), false},
                 {"W CELU ODCZYTANIA DOWOLNEJ STRONY I JEJ WYDRUKOWANIA"_mz, true},
                 {"Wybierz w menu kolektora punkt PODGLĄD/DANE."_mz, false},
                 {"Wyszukaj konkretną stronę i przygotuj arkusz (F4)."_mz, false},
                 {"Podłącz kolektor do komputera."_mz, false}};
    } else {
        linie = {{"W CELU ODCZYTANIA STRONY Z KOLEKTORA I JEJ WYDRUKOWANIA"_mz, true},
                 {"Umieść terminal w doku i wejdź do przeglądu danych."_mz, false},
                 {"Wskaż wybraną stronę i naciśnij klawisz F2."_mz, false},
                 {std::string_view(), false},
                 {"W CELU ODCZYTANIA CAŁEJ INWENTARYZACJI Z KOLEKTORA"_mz, true},
                 {"Dotyczy tylko odczytu wszystkich stron raz na końcy spisu!"_mz, false},
                 {"Umieść terminal w doku komunikacyjnym i załącz go."_mz, false},
                 {"Wybierz na terminalu punkt \"TRANSMISJA\" i naciśnij ENTER."_mz, false}};
    }
    // Headers take two rows and plain lines one, so from row 6 the lines land on rows 6, 8, 9, 10,
    // 11, 13, 14 and 15, inside the frame of rows 2-21.
    int w = 6;
    for (const auto& [t, naglowek] : linie) {
        if (naglowek) srodkiem(w, t, jasny);
        else s.put(w, 8, t, tlo);
        w += naglowek ? 2 : 1;
    }
    const std::string_view podpowiedz = "F10 - Rezygnacja z odczytów danych i powrót do MENU"_mz;
    s.fill({24, 0, 24, 79}, ' ', console::parse_colour("N/W"));
    srodkiem(24, podpowiedz, console::parse_colour("N/W"));
    console::console().refresh();
}

void bez_dolaczenia(std::string_view powod) {
    // The sheet is looked for in the data directory; when it is absent the function returns at
    // once, and neither a box nor a journal entry is produced.
    const fs::path plik = sys::resolve_path(przebieg().katalog + "KOLEKTOR.RUX");
    if (!sys::file_exists(plik)) return;
    const std::string tekst = std::string("ARKUSZ Z KOLEKTORA NIE ZOSTAŁ DOŁĄCZONY: "_mz) + std::string(powod);
    if (console::has_console()) {
        auto a = console::parse_colour("W+/R");
        core::RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        core::RAMKA(9, 4, 13, 75, o);
        ekran().fill({10, 5, 12, 74}, ' ', a);
        srodkiem(10, "ARKUSZ Z KOLEKTORA NIE ZOSTAŁ DOŁĄCZONY"_mz, a);
        // The box is 70 columns wide inside, so the reason is cut to 68 characters and the path to
        // 60.
        srodkiem(11, powod.substr(0, 68), a);
        srodkiem(12, "PLIK " + plik.string().substr(0, 60), a);
        console::console().refresh();
        // A key takes it away sooner.
        console::console().wait_key(opcje().ms_komunikatu);
    }
    // The journal entry is written with or without a console, so a run without a screen still
    // records why the sheet stayed.
    core::Blad b;
    b.waga = 1;
    b.podsystem = "RUX";
    b.opis = tekst;
    b.plik = plik.string();
    b.operacja = "KOLEKTOR.RUX";
    b.stos = core::stos_wywolan();
    core::zapisz_blad(b);
}

void MAIN(const std::vector<std::string>& argumenty) {
    // Missing arguments read as empty text and every argument is trimmed, so a short argument list
    // behaves as if the remaining arguments were blank.
    auto arg = [&](std::size_t i) { return i < argumenty.size() ? core::ALLTRIM(argumenty[i]) : std::string(); };
    // 1. Without the mode and the code page nothing is done.
    if (arg(0).empty() || arg(1).empty()) return;
    // Without a console RUX makes its own: a terminal when standard output is a terminal, an
    // unseen one otherwise; wlasna keeps it alive until MAIN returns.
    std::unique_ptr<console::Console> wlasna;
    if (!console::has_console()) {
        std::unique_ptr<console::Backend> b;
        if (::isatty(1)) b = std::make_unique<console::TerminalBackend>();
        else b = std::make_unique<console::UnseenBackend>();
        wlasna = std::make_unique<console::Console>(std::move(b));
        console::make_current(*wlasna);
    }
    core::RunState& r = core::rs();
    przebieg() = Przebieg{};
    // The shop's indexes are keyed with the system's own functions.
    core::zarejestruj_funkcje_kluczy();
    core::screen_kit().unattended = true;
    r.FORMAT_DATY = "yyyy.mm.dd";
    r.ZIREZU = false;
    r.TRYB_ZNANY = false;
    r.MOZLIWOSCI.reset();
    // 2. The instruction screen alone.
    if (arg(0) == "222") {
        TWORZ_EKRAN();
        r.SYSTEM_ = "INWENTARYZACJA";
        console::console().set_title(r.SYSTEM_);
        return;
    }
    // 3. System, directory, background run.
    r.SYSTEM_ = arg(7).empty() ? "VEDUV" : arg(7);
    // SYSTEM_HURT selects the wholesale join and, through katalog_danych, also the working
    // directory as the data directory.
    przebieg().hurt = arg(2) == "SYSTEM_HURT";
    przebieg().katalog = katalog_danych(arg(2));
    // Only the system name TORVA counts as the system's own; for any other name, INWE_DO_BAZ marks
    // the documents it writes.
    przebieg().wlasny = r.SYSTEM_ == "TORVA";
    r.TLO = true;
    // 4. The collector port (kept for the collector program), the station.
    r.STACJA = core::NAZWA_ST();
    r.XSTACJA = r.STACJA.substr(1);
    if (arg(6).empty()) {
        bez_dolaczenia("brak numeru sklepu w wywołaniu programu"_mz);
        return;
    }
    // 5. Shop, code page, printer, print mode, date.
    const std::string sklep = arg(6);
    przebieg().magazyn = sklep;
    int numer = 0;
    try {
        // A shop text that is not a number gives 0, while przebieg keeps the text as typed.
        numer = std::stoi(sklep);
    } catch (const std::exception&) {
        numer = 0;
    }
    // The code-page type is the digit value of the first character: "2" gives 2.
    r.POLSKA_TYP = arg(1)[0] - '0';
    // The printer type is the first character's digit with a floor of 1, so "0" gives 1; an empty
    // argument keeps the type already in the run state.
    if (!arg(3).empty()) r.DRUKARKA_TYP = std::max(1, arg(3)[0] - '0');
    const std::string tryb = arg(4);
    // Print mode "10" means mode 2 with XDOS_WIN 2. Any other text goes through atoi with a floor
    // of 1, so "0" or "x" gives 1, and an empty argument leaves _TRYB as it was.
    if (tryb == "10") {
        r._TRYB = 2;
        r.XDOS_WIN = 2;
    } else if (!tryb.empty()) {
        r._TRYB = std::max(1, std::atoi(tryb.c_str()));
    }
    r.DT = arg(5);
    core::wczytaj_ustawienia_druku();
    // 6. INFO\DANE.QL: the firm and the shop (plant).
    {
        const std::optional<DaneQl> dane = czytaj_dane_ql();
        if (!dane) {
            bez_dolaczenia("brak pliku INFO\\DANE.QL");
            return;
        }
        r.FIRMA = dane->firma;
        const std::string& druga = dane->zaklad;
        przebieg().zaklad = druga;
        r.VEDUV = druga;
        r.ZAKLAD = druga;
        // A wholesale run clears TLO, which was set true above, so its printout does not take the
        // background route.
        if (przebieg().hurt) r.TLO = false;
    }
    // 7. The fourth VAT rate, the fiscal printer.
    r.VA = 5;
    r.D_FISKALNA = sys::file_exists(sys::resolve_path("DRUKARKA.FIS"));
    // The shop's names (lower case as the shop program writes them).
    r.LISTA_SKLEPOW = {{numer, przebieg().zaklad, true, "", false, "", false}};
    // A shop run needs ZMIENNE to accept the number, and the table names are then built from it:
    // shop 12 gives ma12, ob12, ce12 and ss12.
    if (!przebieg().hurt) {
        if (!core::ZMIENNE(numer)) {
            bez_dolaczenia(std::string("zły numer sklepu "_mz) + sklep);
            return;
        }
        const std::string t = std::to_string(numer);
        r.KARTOTEKA = "ma" + t;
        r.OBROT = "ob" + t;
        r.CENA = "ce" + t;
        r.SS = "ss" + t;
    }
    // SCIEZKA is set after every argument check and prefixes each table and sheet path the join
    // uses.
    r.SCIEZKA = przebieg().katalog;
    // 8. One RUX at a time.
    if (!zablokuj()) {
        bez_dolaczenia("inny program RUX trzyma INFO\\PELDAR.QL");
        return;
    }
    // 9/10. The join, then the instruction screen again. A join that
    // breaks off leaves the sheet waiting: said like any other reason.
    try {
        if (przebieg().hurt) DO_HURTU();
        else do_sklepu();
    } catch (const std::exception& e) {
        // The tables are closed before the message, so the box and the journal entry come with
        // this run's tables already released.
        core::obszary().close_all();
        bez_dolaczenia(std::string("błąd dołączania: "_mz) + e.what());
    }
    // Reached after a join, after a refused join and after a caught error alike: the lock is
    // released and the instruction screen is repainted for the next sheet.
    zakoncz();
    TWORZ_EKRAN();
}

}  // namespace torva::rux
