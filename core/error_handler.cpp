#include "core/error_handler.h"

#include "console/console.h"
#include "console/memo.h"
#include "core/run_state.h"
#include "sys/clock.h"
#include "sys/error.h"
#include "xbase/table_error.h"

#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace torva::core {

namespace {

std::vector<Wywolanie>& rejestr() {
    static thread_local std::vector<Wywolanie> r;
    return r;
}

std::string data_kropkami(const sys::Date& d) {
    char b[16];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

// One write of the whole text at the end of the file (O_APPEND), so that
// records of several stations never interleave.
void dopisz(const char* plik, const std::string& tekst, bool od_nowa) {
    int fd = ::open(plik, O_WRONLY | O_CREAT | (od_nowa ? O_TRUNC : O_APPEND), 0666);
    if (fd < 0) return;
    ssize_t n = ::write(fd, tekst.data(), tekst.size());
    (void)n;
    ::close(fd);
}

}  // namespace

// The routines running where the exception now in flight (or just caught)
// was raised, outermost first; taken by the innermost marked routine that it
// left. A routine that begins or ends normally outside any unwinding drops
// it: the exception was handled below.
std::vector<Wywolanie>& przerwane() {
    static thread_local std::vector<Wywolanie> p;
    return p;
}

Wykonywana::Wykonywana(std::string_view procedura, int linia) : wyjatki_(std::uncaught_exceptions()) {
    if (wyjatki_ == 0) przerwane().clear();
    rejestr().push_back({std::string(procedura), linia});
}
Wykonywana::~Wykonywana() {
    int teraz = std::uncaught_exceptions();
    if (teraz > wyjatki_) {
        if (przerwane().empty()) przerwane() = rejestr();
    } else if (teraz == 0) {
        przerwane().clear();
    }
    rejestr().pop_back();
}
void Wykonywana::linia(int l) {
    if (!rejestr().empty()) rejestr().back().linia = l;
}

std::vector<Wywolanie> stos_wywolan() { return {rejestr().rbegin(), rejestr().rend()}; }

Blad blad_z_wyjatku(std::exception_ptr e) {
    Blad b;
    b.stos = przerwane().empty() ? stos_wywolan() : std::vector<Wywolanie>(przerwane().rbegin(), przerwane().rend());
    przerwane().clear();
    try {
        if (e) std::rethrow_exception(e);
        b.opis = "Unknown error";
    } catch (const xbase::TableError& t) {
        b.podsystem = "DBFCDX";
        b.opis = t.what();
        b.plik = t.file();
    } catch (const sys::SysError& s) {
        b.podsystem = "SYS";
        b.opis = s.what();
        b.plik = s.path().string();
        b.os_kod = s.error_number();
    } catch (const std::exception& x) {
        b.podsystem = "BASE";
        b.opis = x.what();
    } catch (...) {
        b.opis = "Unknown error";
    }
    return b;
}

std::string ARGUMENTS(const Blad& b) {
    if (b.argumenty.empty()) return {};
    std::string s = " Arguments: (";
    for (std::size_t i = 0; i < b.argumenty.size(); ++i) {
        const auto& a = b.argumenty[i];
        s += " [" + std::to_string(i + 1) + "] = Type: " + a.typ;
        if (a.wartosc) s += " Val: " + (a.tajny ? std::string("***") : *a.wartosc);
    }
    return s + ")";
}

std::string ERRORMESSAGE(const Blad& b) {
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
    std::string s = data_kropkami(teraz.date) + "  " + teraz.time_text() + "  system: " + r.SYSTEM_ + "(W32)";
    if (!r.XEXE.empty()) s += "  wersja z dnia " + r.XEXE;
    if (!r.STACJA.empty()) s += ", stacja robocza: " + r.STACJA;
    s += "\r\n     " + ERRORMESSAGE(b) + "\r\n";
    if (b.os_kod) s += "     (DOS Error " + std::to_string(*b.os_kod) + ")\r\n";
    for (const auto& w : b.stos) s += "          Called from " + w.procedura + "(" + std::to_string(w.linia) + ")\r\n";
    return s;
}

void zapisz_blad(const Blad& b) { dopisz("VESTRAN.ERR", rekord_bledu(b), false); }

void LOGERROR(const Blad& b) {
    std::string s = "Date: " + data_kropkami(sys::now().date) + "  Time: " + sys::now().time_text() + "\n";
    s += "Station: " + rs().STACJA + "\n";
    s += ERRORMESSAGE(b) + "\n";
    if (b.os_kod) s += "OS error: " + std::to_string(*b.os_kod) + "\n";
    for (const auto& w : b.stos) s += "Called from: " + w.procedura + "(" + std::to_string(w.linia) + ")\n";
    dopisz("error.log", s, true);
}

bool& BLAD_SIECI() {
    static bool flaga = false;
    return flaga;
}

Odpowiedz DEFERROR(const Blad& b) {
    using R = Blad::Rodzaj;
    if (b.rodzaj == R::DzieleniePrzezZero) return Odpowiedz::Zero;
    if (b.rodzaj == R::Blokada && b.mozna_ponowic) return Odpowiedz::Ponow;
    if ((b.rodzaj == R::Otwarcie && b.os_kod == 32 && b.mozna_domyslnie) ||
        (b.rodzaj == R::BlokadaDopisu && b.mozna_domyslnie)) {
        BLAD_SIECI() = true;
        return Odpowiedz::Domyslnie;
    }
    std::string komunikat = ERRORMESSAGE(b);
    if (console::has_console()) {
        console::console().refresh();
        zapisz_blad(b);
        std::vector<std::string> linie{komunikat};
        if (b.os_kod) linie.push_back("(DOS Error " + std::to_string(*b.os_kod) + ")");
        std::vector<std::string> wybory{"Quit"};
        if (b.mozna_ponowic) wybory.push_back("Retry");
        if (b.mozna_domyslnie) wybory.push_back("Default");
        for (;;) {
            int w = console::alert(linie, wybory);
            if (w == 0) continue;
            if (wybory[w - 1] == "Retry") return Odpowiedz::Ponow;
            if (wybory[w - 1] == "Default") return Odpowiedz::Domyslnie;
            break;
        }
    }
    std::string tekst = komunikat + "\n";
    if (!b.stos.empty()) {
        tekst += "Error at " + b.stos[0].procedura + "(" + std::to_string(b.stos[0].linia) + "):\n";
        for (std::size_t i = 1; i < b.stos.size(); ++i)
            tekst += "Called from : " + b.stos[i].procedura + "(" + std::to_string(b.stos[i].linia) + ")\n";
    }
    if (console::has_console()) {
        // Written to the console as lines of output: the screen scrolls up
        // one row per line, so the screen dump of the exit keeps them.
        auto& s = console::console().screen();
        auto a = console::parse_colour("W/N");
        std::size_t p = 0;
        while (p < tekst.size()) {
            auto e = tekst.find('\n', p);
            std::string linia = tekst.substr(p, e - p);
            p = e + 1;
            for (int r = 0; r < 24; ++r)
                for (int k = 0; k < 80; ++k) s.set(r, k, s.at(r + 1, k));
            s.fill({24, 0, 24, 79}, ' ', a);
            s.put(24, 0, linia.substr(0, 80), a);
        }
        console::console().refresh();
    } else {
        std::fputs(tekst.c_str(), stderr);
    }
    LOGERROR(b);
    rs().POZIOM_BLEDU = 1;
    return Odpowiedz::Koniec;
}

}  // namespace torva::core
