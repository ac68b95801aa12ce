#include "programs/zirezu/peers.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
using core::rs;

namespace {

// The master code accepted at every password prompt (a setting; this is its default).
constexpr std::string_view kKodGlowny = "ZEP71";

std::string duze(std::string_view s) {
    std::string t(s);
    for (char& c : t)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

// Masked entry of up to 10 characters, one "*" per key.
std::string haslo(int wiersz, int kolumna, int& ostatni) {
    auto& con = console::console();
    std::string t;
    ostatni = 0;
    while (t.size() < 10) {
        int k = con.wait_key(-1);
        ostatni = k;
        if (k == key::Enter || k == key::Esc || k == key::F10) break;
        if (k >= 32 && k < 256) {
            t.push_back(static_cast<char>(k));
            con.screen().put(wiersz, kolumna + static_cast<int>(t.size()) - 1, "*", console::parse_colour("GR+/N"));
        }
    }
    return t;
}

}  // namespace

void QUIT1(int kod) { throw KoniecProgramu(kod); }

void niedostepna() {
    core::KOMUNIK({std::string("Funkcja niedostępna"_mz), std::string("w tej wersji programu"), ""}, "W+/R");
}

bool DOPUSCIC(std::string_view litery, bool cicho) {
    const std::string m = rs().MOZLIWOSCI.value_or("");
    std::string pytane(litery);
    pytane.push_back(static_cast<char>(160));
    for (char c : pytane)
        if (m.find(c) != std::string::npos) return true;
    if (!cicho)
        core::KOMUNIK({std::string("Nie posiadasz uprawnień"_mz), std::string("do wykonywania tych czynności"_mz)},
                      "W+/R");
    return false;
}

void START_UPRAWNIEN() {}

// The login until the operators' own joins: the operator list of OPERATOR.DBF
// and the master code.
bool OPERA() {
    auto& con = console::console();
    auto& s = con.screen();
    std::vector<std::string> nazwiska;
    std::vector<int> numery;
    if (sys::file_exists("OPERATOR.DBF")) {
        auto& wa = core::obszary();
        wa.select(0);
        if (core::OTWORZ_DBF("OPERATOR", true, 5)) {
            xbase::Table* t = wa.table();
            int f_n = t->field_index("NAZWISKO"), f_x = t->field_index("XYZ");
            for (t->go_top(); !t->eof(); t->skip())
                if (f_n >= 0 && (f_x < 0 || !core::ALLTRIM(t->text(f_x)).empty())) {
                    nazwiska.push_back(" " + t->text(f_n));
                    numery.push_back(static_cast<int>(t->recno()));
                }
        }
        wa.close_all();
    }
    if (nazwiska.empty()) {
        core::KOMUNIK({std::string("Brak operatorów"_mz), std::string("w tej wersji programu"), ""});
        return false;
    }
    s.fill({0, 0, 24, 79}, ' ', console::parse_colour("W/B"));
    core::RamkaOptions o;
    o.colour = "B/W";
    o.shadow = true;
    core::RAMKA(3, 26, 20, 53, o);
    s.put(4, 27, std::string("IMIĘ I NAZWISKO OPERATORA"_mz), console::parse_colour("B/W"));
    core::PODPO("Enter:Akceptacja osoby :F10:Koniec");
    console::ListChooserOptions lo;
    lo.colours = "B/W,W+/B";
    int wybor = console::list_chooser({6, 27, 18, 52}, nazwiska, lo);
    if (wybor == 0) return false;
    core::PODPO("Wpisz hasło kontrolne i naciśnij ENTER"_mz);
    s.put(19, 27, "Hasło kontrolne"_mz, console::parse_colour("B/W"));
    int ostatni = 0;
    std::string t = haslo(19, 43, ostatni);
    if (ostatni != key::Enter || duze(t) != kKodGlowny) return false;
    core::RunState& r = rs();
    r.OPERATOR = numery[wybor - 1];
    r.NAZWISKO_OPERATORA = core::ALLTRIM(nazwiska[wybor - 1]);
    r.MOZLIWOSCI = "ABCDEFGHIJKLMNOP";
    return true;
}

void KTO_UPRAWNIONY() { niedostepna(); }
void POKAZ_ZMIANY_OPERATOROW() { niedostepna(); }
void HASLO_SYSTEMOWE() { niedostepna(); }
void BLOKUJ_PROGRAM() { niedostepna(); }

bool haslo_startowe_zgodne(std::string_view) { return false; }

void uruchom_tick() {}
void zapisz_start() {}

}  // namespace torva::zirezu
