/*
 * Turns exceptions into Blad records and acts on them. Wykonywana markers keep a per-thread stack
 * of running routines, and while an exception unwinds they copy that stack into przerwane.
 * blad_z_wyjatku then takes that stack, or the live one if none was copied, and fills the
 * subsystem, code and text from the exception's type. zapisz_blad appends a short CR LF record to
 * VESTRAN.ERR. LOGERROR rewrites error.log with a full diagnostic including settings, work areas
 * and screen. DEFERROR picks the answer: it settles some kinds silently, and otherwise asks,
 * prints, logs and ends.
 */
#include "core/error_handler.h"

#include "console/console.h"
#include "console/memo.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "sys/files.h"
#include "xbase/table.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "sys/mazovia.h"
#include "xbase/table_error.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/utsname.h>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace torva::core {

using namespace torva::text::literals;

namespace {

// The live stack of marked routines, innermost last. Wykonywana pushes and pops it, and it is
// thread_local so each thread keeps its own.
std::vector<Wywolanie>& rejestr() {
    static thread_local std::vector<Wywolanie> r;
    return r;
}

std::string data_kropkami(const sys::Date& d) {
    char b[16];
    // "%04d.%02d.%02d" fills 10 characters, within the 16-byte buffer.
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

// One write of the whole text at the end of the file (O_APPEND), so that
// records of several stations never interleave. A symbolic link under the
// name is not followed (it would send the text, or the truncation, to
// whatever it points at): the file is named on the standard error instead.
// A full disk is named there too: the error being written down cannot
// raise another one.
void dopisz(const char* plik, const std::string& tekst, bool od_nowa) {
    try {
        if (od_nowa)
            sys::write_whole(plik, tekst);
        else
            sys::append_file(plik, tekst);
    } catch (const sys::SysError& e) {
        // A link under the file name is named in words of its own; every other failure repeats the
        // exception's text.
        const std::string t = std::string(plik) + ": " + (e.error_number() == ELOOP
            // The standard error goes to the terminal, not a table: UTF-8 on purpose.
            ? "dowiązanie symboliczne zamiast pliku, nie zapisano\n"
            : std::string(e.what()) + ", nie zapisano\n");
        // Writes straight to descriptor 2, with no further exception possible; the count written
        // is ignored.
        ssize_t n = ::write(2, t.data(), t.size());
        (void)n;
    }
}

}  // namespace

// The table is searched in order and the first entry matching both kind and phrase wins. For
// example, an Io error whose message contains "in use" gets 1023 before the general Io entry gives
// 1011. Phrases are matched as case-sensitive substrings. A kind that matches no entry gets 1000.
BladTabeli opis_bledu_tabeli(xbase::TableError::Kind rodzaj, std::string_view komunikat) {
    using K = xbase::TableError::Kind;
    // The more particular causes first: what the engine's message says of
    // the operation refines its kind.
    struct Przypadek {
        K rodzaj;
        std::string_view fraza;  // "" any
        int podkod;
        std::string_view opis;
    };
    static constexpr Przypadek kPrzypadki[] = {
        {K::Usage, "not locked", 1022, "Zapis bez blokady rekordu"},
        {K::Usage, "read-only", 1025, "Zapis do bazy otwartej tylko do odczytu"},
        {K::Usage, "exclusive", 1023, "Operacja wymaga wyłącznego dostępu do bazy"_mz},
        {K::Usage, "no field", 1003, "Brak pola w bazie"},
        {K::Usage, "no current record", 1021, "Brak bieżącego rekordu"_mz},
        {K::Io, "in use", 1023, "Plik używany przez inną stację"_mz},
        {K::NotFound, "", 1001, "Brak pliku"},
        {K::Corrupt, "", 1012, "Uszkodzony plik bazy danych lub indeksu"},
        {K::Io, "", 1011, "Błąd odczytu lub zapisu pliku"_mz},
        {K::Usage, "", 1020, "Niewłaściwe użycie bazy danych"_mz},
    };
    for (const auto& p : kPrzypadki)
        if (p.rodzaj == rodzaj && (p.fraza.empty() || komunikat.find(p.fraza) != std::string_view::npos))
            return {p.podkod, std::string(p.opis)};
    return {1000, std::string("Błąd bazy danych"_mz)};
}

// Maps errno values to operator texts; several codes share one text, and any other code gets the
// general system text.
std::string opis_bledu_systemu(int kod) {
    std::string_view opis;
    switch (kod) {
        case ENOENT: case ENOTDIR: opis = "Brak pliku lub katalogu"; break;
        case EACCES: case EPERM: case EROFS: opis = "Brak dostępu do pliku"_mz; break;
        case ENOSPC: case EDQUOT: opis = "Brak miejsca na dysku"; break;
        case EIO: opis = "Błąd odczytu lub zapisu na dysku"_mz; break;
        case EMFILE: case ENFILE: opis = "Zbyt wiele otwartych plików"_mz; break;
        case EBUSY: case ETXTBSY: case EAGAIN: opis = "Plik używany przez inny program"_mz; break;
        case ELOOP: opis = "Dowiązanie symboliczne zamiast pliku"_mz; break;
        default: opis = "Błąd systemu operacyjnego"_mz; break;
    }
    return std::string(opis);
}

// The routines running where the exception now in flight (or just caught)
// was raised, outermost first; taken by the innermost marked routine that it
// left. A routine that begins or ends normally outside any unwinding drops
// it: the exception was handled below.
std::vector<Wywolanie>& przerwane() {
    static thread_local std::vector<Wywolanie> p;
    return p;
}

// Remembers how many exceptions were in flight at entry. A routine starting with none in flight
// means any stack captured earlier belonged to a handled error, so it is dropped.
Wykonywana::Wykonywana(std::string_view procedura, int linia) : wyjatki_(std::uncaught_exceptions()) {
    if (wyjatki_ == 0) przerwane().clear();
    rejestr().push_back({std::string(procedura), linia});
}
Wykonywana::~Wykonywana() {
    int teraz = std::uncaught_exceptions();
    // More exceptions in flight than at entry means this routine is being left by unwinding. The
    // innermost marker to see this copies the stack while it still holds itself; the outer markers
    // find przerwane non-empty and leave it alone.
    if (teraz > wyjatki_) {
        if (przerwane().empty()) przerwane() = rejestr();
    } else if (teraz == 0) {
        przerwane().clear();
    }
    // The pop comes last, so the copy above still includes this routine.
    rejestr().pop_back();
}
void Wykonywana::linia(int l) {
    // Updates only the innermost routine's line; with no routine marked, nothing changes.
    if (!rejestr().empty()) rejestr().back().linia = l;
}

// Returns the live stack reversed, so the innermost routine comes first.
std::vector<Wywolanie> stos_wywolan() { return {rejestr().rbegin(), rejestr().rend()}; }

Blad blad_z_wyjatku(std::exception_ptr e) {
    Blad b;
    // The captured stack is reversed to match stos_wywolan's innermost-first order. It is then
    // cleared so the next error cannot reuse it.
    b.stos = przerwane().empty() ? stos_wywolan() : std::vector<Wywolanie>(przerwane().rbegin(), przerwane().rend());
    przerwane().clear();
    try {
        // The exception is rethrown only so the catch clauses below can sort it by type; a null
        // pointer gives "Unknown error".
        if (e) std::rethrow_exception(e);
        b.opis = "Unknown error";
    } catch (const xbase::TableError& t) {
        b.podsystem = "DBFCDX";
        BladTabeli opis = opis_bledu_tabeli(t.kind(), t.what());
        b.podkod = opis.podkod;
        b.opis = opis.opis;
        // A record number is appended only when it is positive.
        if (t.record() > 0) b.opis += " (rekord " + std::to_string(t.record()) + ")";
        b.plik = t.file();
        b.operacja = t.what();  // the engine's own words, for the log
    } catch (const sys::SysError& s) {
        b.podsystem = "SYS";
        b.podkod = s.error_number();
        b.opis = opis_bledu_systemu(s.error_number());
        b.plik = s.path().string();
        b.os_kod = s.error_number();
        b.operacja = s.what();
    } catch (const std::exception& x) {
        b.podsystem = "BASE";
        b.opis = "Błąd wewnętrzny programu"_mz;
        b.operacja = x.what();
    } catch (...) {
        b.opis = "Unknown error";
    }
    return b;
}

std::string ARGUMENTS(const Blad& b) {
    // No arguments gives an empty string, so ERRORMESSAGE adds nothing.
    if (b.argumenty.empty()) return {};
    std::string s = " Arguments: (";
    for (std::size_t i = 0; i < b.argumenty.size(); ++i) {
        const auto& a = b.argumenty[i];
        s += " [" + std::to_string(i + 1) + "] = Type: " + a.typ;
        // Arguments are numbered from 1. An argument marked tajny shows "***" in place of its
        // value, and one without a value shows only its type.
        if (a.wartosc) s += " Val: " + (a.tajny ? std::string("***") : *a.wartosc);
    }
    return s + ")";
}

std::string ERRORMESSAGE(const Blad& b) {
    // Only waga 2 or more reads "Error". For example, a table error for a missing file reads
    // "Error DBFCDX/1001  Brak pliku: " followed by the file. The file name is preferred to the
    // operation text.
    std::string s = b.waga > 1 ? "Error" : "Warning";
    s += " " + (b.podsystem.empty() ? std::string("???") : b.podsystem) + "/";
    s += b.podkod ? std::to_string(*b.podkod) : std::string("???");
    s += "  " + b.opis;
    if (!b.plik.empty())
        s += ": " + b.plik;
    else if (!b.operacja.empty())
        s += ": " + b.operacja;
    return s + ARGUMENTS(b);
}

std::string rekord_bledu(const Blad& b) {
    const auto& r = rs();
    auto teraz = sys::now();
    // Each record opens with date, time and system, adds version and station only when they are
    // known, and ends its lines with CR LF.
    std::string s = data_kropkami(teraz.date) + "  " + teraz.time_text() + "  system: " + r.SYSTEM_ + "(W32)";
    if (!r.XEXE.empty()) s += "  wersja z dnia " + r.XEXE;
    if (!r.STACJA.empty()) s += ", stacja robocza: " + r.STACJA;
    s += "\r\n     " + ERRORMESSAGE(b) + "\r\n";
    if (b.os_kod) s += "     (DOS Error " + std::to_string(*b.os_kod) + ")\r\n";
    for (const auto& w : b.stos) s += "          Called from " + w.procedura + "(" + std::to_string(w.linia) + ")\r\n";
    return s;
}

// Appended and never truncated, so VESTRAN.ERR gathers every error in turn.
void zapisz_blad(const Blad& b) { dopisz("VESTRAN.ERR", rekord_bledu(b), false); }

void zapisz_ostrzezenie(std::exception_ptr e) {
    Blad b = blad_z_wyjatku(e);
    // Weight 1 makes ERRORMESSAGE print "Warning" in place of "Error".
    b.waga = 1;
    zapisz_blad(b);
}

namespace {

// "NAME.......: value", the name filled with dots to 11 characters.
std::string wiersz_logu(std::string_view nazwa, std::string_view wartosc) {
    std::string n(nazwa);
    // For example, "Date" gets seven dots to make "Date.......". A name of 11 characters or more
    // is kept as it is.
    if (n.size() < 11) n.append(11 - n.size(), '.');
    return n + ": " + std::string(wartosc) + "\n";
}

std::string sciezka_programu() {
    std::error_code ec;
    // Reads the Linux /proc link to the running program; if it cannot be read, the result is "?".
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("?") : p.string();
}

std::string wolna_pamiec() {
    std::ifstream f("/proc/meminfo");
    std::string linia;
    while (std::getline(f, linia))
        if (linia.rfind("MemAvailable:", 0) == 0) {
            // Skips the blanks after the 13-character label; the value keeps the unit the file
            // gives.
            auto p = linia.find_first_not_of(' ', 13);
            return p == std::string::npos ? std::string("?") : linia.substr(p);
        }
    return "?";
}

std::string system_operacyjny() {
    struct utsname u {};
    if (::uname(&u) != 0) return "?";
    return std::string(u.sysname) + " " + u.release + " " + u.machine;
}

std::string nazwa_komputera() {
    char b[256] = {};
    // The buffer is zeroed and one byte is held back, so the name is always terminated.
    if (::gethostname(b, sizeof b - 1) != 0) return "?";
    return b;
}

// The run settings the log lists; the master and service codes and every
// password stay out of it.
std::string ustawienia() {
    const auto& r = rs();
    auto liczba = [](long long v) { return std::to_string(v); };
    // Logical values are written ".T." or ".F.".
    auto tak = [](bool v) { return std::string(v ? ".T." : ".F."); };
    std::string s;
    s += wiersz_logu("SYSTEM_", r.SYSTEM_);
    s += wiersz_logu("XEXE", r.XEXE);
    s += wiersz_logu("WERSJA", r.WERSJA_TORVAU);
    s += wiersz_logu("STACJA", r.STACJA);
    s += wiersz_logu("XSTACJA", r.XSTACJA);
    s += wiersz_logu("FIRMA", r.FIRMA);
    s += wiersz_logu("OPERATOR", liczba(r.OPERATOR));
    s += wiersz_logu("NAZWISKO_OP", r.NAZWISKO_OPERATORA);
    s += wiersz_logu("MOZLIWOSCI", r.MOZLIWOSCI.value_or("(brak)"));
    s += wiersz_logu("NR_SKLEPU", liczba(r.NR_SKLEPU));
    s += wiersz_logu("NRMAG", liczba(r.NRMAG));
    s += wiersz_logu("VEDUV", r.VEDUV);
    s += wiersz_logu("SCIEZKA", r.SCIEZKA);
    s += wiersz_logu("XXDATA", r.XXDATA);
    s += wiersz_logu("XCZAS", r.XCZAS);
    s += wiersz_logu("FORMAT_DATY", r.FORMAT_DATY);
    s += wiersz_logu("CZEKAC", tak(r.CZEKAC));
    s += wiersz_logu("CZAS_OCZEK", liczba(r.CZAS_OCZEKIWANIA));
    s += wiersz_logu("POLSKA_TYP", liczba(r.POLSKA_TYP));
    s += wiersz_logu("SPOLSKA_TYP", liczba(r.SPOLSKA_TYP));
    s += wiersz_logu("DRUKARKA_TY", liczba(r.DRUKARKA_TYP));
    s += wiersz_logu("_TRYB", liczba(r._TRYB));
    s += wiersz_logu("XDOS_WIN", liczba(r.XDOS_WIN));
    s += wiersz_logu("DRUKARKA", r.DRUKARKA_PORT);
    s += wiersz_logu("TLO", tak(r.TLO));
    s += wiersz_logu("DO_KADR", r.DO_KADR);
    s += wiersz_logu("DO_FAKTUR", r.DO_FAKTUR);
    s += wiersz_logu("DO_RAPORTU", r.DO_RAPORTU);
    s += wiersz_logu("DO_KARTY", r.DO_KARTY);
    s += wiersz_logu("PRODUCENT", tak(r.PRODUCENT));
    s += wiersz_logu("BEZ_CEN", tak(r.BEZ_CEN));
    s += wiersz_logu("WG_ROTACJI", tak(r.WG_ROTACJI));
    s += wiersz_logu("ZMIANA_VAT", tak(r.ZMIANA_VAT));
    s += wiersz_logu("POMOC_NR", liczba(r.POMOC_NR));
    s += wiersz_logu("ZADANIE", liczba(r.ZADANIA_KORVEL.rodzaj));
    return s;
}

// Every open work area: number, alias, record, filter, relation, order and key.
std::string obszary_robocze(int& biezacy) {
    // Each area is selected in turn to read its filter, and the selection in force at entry is
    // restored afterwards.
    auto& wa = obszary();
    biezacy = wa.selected();
    std::string s;
    constexpr int kObszarow = 1024;
    for (int n = 1; n <= kObszarow; ++n) {
        xbase::Table* t = wa.table(n);
        if (!t) continue;
        wa.select(n);
        std::string filtr = wa.filter();
        std::string porzadek = "0", klucz;
        try {
            // Order 0 means no index order. A key is taken only when the 1-based order number
            // falls within the order list. Any failure while reading the order marks it "(?)" and
            // does not stop the log.
            if (t->order() > 0) {
                porzadek = std::to_string(t->order()) + " " + t->order_name();
                auto o = t->orders();
                if (t->order() <= static_cast<int>(o.size())) klucz = o[static_cast<std::size_t>(t->order() - 1)].key;
            }
        } catch (...) {
            porzadek += " (?)";
        }
        s += "Area " + std::to_string(n) + (n == biezacy ? " (current)" : "") + ":\n";
        s += "  " + wiersz_logu("Alias", wa.alias(n));
        s += "  " + wiersz_logu("Record", std::to_string(t->recno()) + " / " + std::to_string(t->record_count()));
        // A filter that is set but has no text shows as "(set)".
        s += "  " + wiersz_logu("Filter", filtr.empty() && t->has_filter() ? std::string("(set)") : filtr);
        s += "  " + wiersz_logu("Relation", "");
        s += "  " + wiersz_logu("Order", porzadek);
        s += "  " + wiersz_logu("Key", klucz);
    }
    wa.select(biezacy);
    // With no area open, the section still gets a line.
    if (s.empty()) s = "(no table open)\n";
    return s;
}

std::string zrzut_ekranu() {
    if (!console::has_console()) return "(no screen)\n";
    const auto& ekran = console::console().screen();
    // The screen is framed by a border of kCols dashes, one row of text per screen row.
    std::string rama = "+" + std::string(console::kCols, '-') + "+\n";
    std::string s = rama;
    for (int r = 0; r < console::kRows; ++r) s += "|" + ekran.row_text(r) + "|\n";
    return s + rama;
}

}  // namespace

void LOGERROR(const Blad& b) {
    const auto teraz = sys::now();
    std::string modul = std::filesystem::path(sciezka_programu()).filename().string();
    // The log is built in full first and then written over error.log, so the file holds only the
    // latest error.
    std::string s = "TORVA - diagnostic log of an error\n";
    s += wiersz_logu("Date", data_kropkami(teraz.date));
    s += wiersz_logu("Time", teraz.time_text());
    s += wiersz_logu("Program", sciezka_programu());
    s += wiersz_logu("Station", rs().STACJA + " (" + nazwa_komputera() + ")");
    s += wiersz_logu("Free memory", wolna_pamiec());
    std::error_code ec;
    auto katalog = std::filesystem::current_path(ec);
    s += wiersz_logu("Directory", ec ? std::string("?") : katalog.string());
    try {
        s += wiersz_logu("Free disk", std::to_string(sys::disk_space(".").free / 1024) + " kB");
    } catch (...) {
        s += wiersz_logu("Free disk", "?");
    }
    s += wiersz_logu("System", system_operacyjny());
    s += wiersz_logu("Build", rs().XEXE + ", " + std::string(__VERSION__));
    int biezacy = 0;
    // The areas are walked before the header line is written, because the walk supplies the
    // current area number printed there.
    std::string obszary_tekst = obszary_robocze(biezacy);
    s += wiersz_logu("Work area", std::to_string(biezacy));
    s += "\nSettings:\n" + ustawienia();
    s += "\nWork areas:\n" + obszary_tekst;
    s += "\nError:\n";
    s += wiersz_logu("Message", ERRORMESSAGE(b));
    s += wiersz_logu("Subsystem", b.podsystem.empty() ? std::string("???") : b.podsystem);
    s += wiersz_logu("Code", b.podkod ? std::to_string(*b.podkod) : std::string("???"));
    s += wiersz_logu("Severity", std::to_string(b.waga));
    s += wiersz_logu("Default", b.mozna_domyslnie ? ".T." : ".F.");
    s += wiersz_logu("Retry", b.mozna_ponowic ? ".T." : ".F.");
    s += wiersz_logu("Description", b.opis);
    s += wiersz_logu("Operation", b.operacja);
    s += wiersz_logu("Arguments", ARGUMENTS(b));
    s += wiersz_logu("File", b.plik);
    s += wiersz_logu("OS code", b.os_kod ? std::to_string(*b.os_kod) : std::string());
    s += "\nTrace:\n";
    // Each trace line names the program file, taken from the running executable's path.
    for (const auto& w : b.stos) s += "  Called from " + w.procedura + "(" + std::to_string(w.linia) + ") in " + modul + "\n";
    s += "\nScreen:\n" + zrzut_ekranu();
    dopisz("error.log", s, true);
}

bool& BLAD_SIECI() {
    // A process-wide flag that DEFERROR raises when it settles an open or append lock error by the
    // default answer.
    static bool flaga = false;
    return flaga;
}

Odpowiedz DEFERROR(const Blad& b) {
    using R = Blad::Rodzaj;
    // Division by zero is answered with zero, and retryable lock errors are retried, both without
    // a word to the operator.
    if (b.rodzaj == R::DzieleniePrzezZero) return Odpowiedz::Zero;
    if (b.rodzaj == R::Blokada && b.mozna_ponowic) return Odpowiedz::Ponow;
    // An open failing with OS code 32, or an append lock failure, takes the default when the error
    // allows it and raises BLAD_SIECI.
    if ((b.rodzaj == R::Otwarcie && b.os_kod == 32 && b.mozna_domyslnie) ||
        (b.rodzaj == R::BlokadaDopisu && b.mozna_domyslnie)) {
        BLAD_SIECI() = true;
        return Odpowiedz::Domyslnie;
    }
    std::string komunikat = ERRORMESSAGE(b);
    if (console::has_console()) {
        console::console().refresh();
        // The error goes to VESTRAN.ERR before the operator is asked, so it is recorded even if
        // the choice leads to a retry.
        zapisz_blad(b);
        std::vector<std::string> linie{komunikat};
        if (b.os_kod) linie.push_back("(DOS Error " + std::to_string(*b.os_kod) + ")");
        std::vector<std::string> wybory{"Quit"};
        if (b.mozna_ponowic) wybory.push_back("Retry");
        if (b.mozna_domyslnie) wybory.push_back("Default");
        for (;;) {
            // alert returns 0 when no choice is made, and the question is asked again. Otherwise
            // it returns the 1-based choice, which indexes wybory. Quit falls through to the final
            // report.
            int w = console::alert(linie, wybory);
            if (w == 0) continue;
            if (wybory[w - 1] == "Retry") return Odpowiedz::Ponow;
            if (wybory[w - 1] == "Default") return Odpowiedz::Domyslnie;
            break;
        }
    }
    std::string tekst = komunikat + "\n";
    if (!b.stos.empty()) {
        // The innermost routine reads "Error at", and each outer one reads "Called from".
        tekst += "Error at " + b.stos[0].procedura + "(" + std::to_string(b.stos[0].linia) + "):\n";
        for (std::size_t i = 1; i < b.stos.size(); ++i)
            tekst += "Called from : " + b.stos[i].procedura + "(" + std::to_string(b.stos[i].linia) + ")\n";
    }
    if (console::has_console()) {
        // Written to the console as lines of output: the screen scrolls up
        // one row per line, so the screen dump of the exit keeps them.
        auto& s = console::console().screen();
        auto a = console::parse_colour("W/N");
        // A line longer than the screen goes on in the next row.
        std::size_t p = 0;
        // Each line of tekst ends in "\n", so the search always finds one. Every 80-character
        // piece scrolls the screen up one row and is written on row 24. An empty line still takes
        // one row, and a 170-character line takes three rows, at offsets 0, 80 and 160.
        while (p < tekst.size()) {
            auto e = tekst.find('\n', p);
            std::string linia = tekst.substr(p, e - p);
            p = e + 1;
            for (std::size_t od = 0; od == 0 || od < linia.size(); od += 80) {
                for (int r = 0; r < 24; ++r)
                    for (int k = 0; k < 80; ++k) s.set(r, k, s.at(r + 1, k));
                s.fill({24, 0, 24, 79}, ' ', a);
                s.put(24, 0, linia.substr(od, 80), a);
            }
        }
        console::console().refresh();
    } else {
        // Without a console the report goes to standard error.
        std::fputs(tekst.c_str(), stderr);
    }
    LOGERROR(b);
    // Leaves error level 1 in the run state, and Koniec tells the caller to end.
    rs().POZIOM_BLEDU = 1;
    return Odpowiedz::Koniec;
}

}  // namespace torva::core
