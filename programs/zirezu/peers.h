// The routines of the operators, the error handler and the background tick
// that the start-up and the menus call. They are reached through here, one
// function each, so the program has one place to join them.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace torva::zirezu {

// The program ends (QUIT1): the run's end travels up to the entry as this
// exception, which releases what the run holds and leaves with the code.
class KoniecProgramu : public std::exception {
public:
    explicit KoniecProgramu(int kod) : kod_(kod) {}
    int kod() const { return kod_; }
    const char* what() const noexcept override { return "end of the program"; }
private:
    int kod_;
};

[[noreturn]] void QUIT1(int kod = 0);

// The rights check: true when any of the letters is among the operator's.
bool DOPUSCIC(std::string_view litery, bool cicho = false);

// The one-time grant and the login; OPERA is true when an operator was accepted.
void START_UPRAWNIEN();
bool OPERA();

// Rights editor, password journal view, start password, screen lock.
void KTO_UPRAWNIONY();
void POKAZ_ZMIANY_OPERATOROW();
void HASLO_SYSTEMOWE();
void BLOKUJ_PROGRAM();

// The start password of MORDIX.VOL: true when `wpisane` (upper case) matches.
bool haslo_startowe_zgodne(std::string_view wpisane);

// The background tick on the console's idle task and the run log line of this start.
void uruchom_tick();
void zapisz_start();

// "Not available in this version" for an action whose routine has not joined.
void niedostepna();

}  // namespace torva::zirezu
