// The run-time error handler: what an error carries, the error journal
// VESTRAN.ERR shared by all stations, the diagnostic log error.log, and the
// registry of the routines being run, which stands in for a call stack in
// the journal ("Called from <routine>(<line>)").
//
// Neither the journal nor the log ever holds a password: an error's
// arguments are written by type only when they are marked secret.
#pragma once

#include "xbase/table_error.h"

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::core {

// --- the routines being run ---------------------------------------------------

struct Wywolanie {
    std::string procedura;
    int linia = 0;
};

// Marks a routine as running for its scope:
//     Wykonywana w("OPERA", __LINE__);
// When an exception leaves the scope, the routines running where it was
// raised are kept for the error made from it (blad_z_wyjatku), since the
// handler catches it only after the scopes have ended.
class Wykonywana {
public:
    Wykonywana(std::string_view procedura, int linia);
    ~Wykonywana();
    Wykonywana(const Wykonywana&) = delete;
    Wykonywana& operator=(const Wykonywana&) = delete;
    void linia(int l);  // the line reached now
private:
    int wyjatki_;  // exceptions in flight when the routine began
};
// The running routines, the innermost first.
std::vector<Wywolanie> stos_wywolan();

// --- an error -------------------------------------------------------------------

struct Argument {
    std::string typ;                     // "C", "N", "L", "D", "U", ...
    std::optional<std::string> wartosc;  // nothing: the argument has no value
    bool tajny = false;                  // a password or another secret: never written
};

struct Blad {
    enum class Rodzaj {
        Inny,
        DzieleniePrzezZero,
        Blokada,        // a lock that may be retried
        Otwarcie,       // an open (os_kod 32: sharing violation)
        BlokadaDopisu,  // the append lock
    };
    Rodzaj rodzaj = Rodzaj::Inny;
    int waga = 2;                    // above 1: "Error", else "Warning"
    std::string podsystem;           // "" -> "???"
    std::optional<int> podkod;       // nothing -> "???"
    std::string opis;
    std::string plik;
    std::string operacja;
    std::optional<int> os_kod;       // the operating system's code
    std::vector<Argument> argumenty;
    bool mozna_ponowic = false;
    bool mozna_domyslnie = false;
    std::vector<Wywolanie> stos;     // taken when the error is made
};

// The table engine's error as the handler shows it: the DBFCDX subcode and
// a Polish description (Mazovia) for the kind of error and what the
// engine's message says of the operation.
struct BladTabeli {
    int podkod = 0;
    std::string opis;
};
BladTabeli opis_bledu_tabeli(xbase::TableError::Kind rodzaj, std::string_view komunikat);
// The Polish description (Mazovia) of an operating-system error number; the
// system layer's errors show it with the number as their SYS subcode.
std::string opis_bledu_systemu(int kod);

// An error of the run from a caught exception (table engine, system layer or
// any other), with the routines that were running where it was raised (the
// running ones now, when it left no marked routine).
Blad blad_z_wyjatku(std::exception_ptr e);

std::string ERRORMESSAGE(const Blad& b);
std::string ARGUMENTS(const Blad& b);

// The journal record of an error: the lines, each ended with CR LF.
std::string rekord_bledu(const Blad& b);
// Appends the record to VESTRAN.ERR in the working directory with one write
// (created when missing). A failure here is ignored.
void zapisz_blad(const Blad& b);
// An error met and passed over (a file of the tree refused, a log that
// cannot be written): its record goes to VESTRAN.ERR as a warning.
void zapisz_ostrzezenie(std::exception_ptr e);
// Writes the diagnostic log error.log (replaced on every crash).
void LOGERROR(const Blad& b);

// The handler's answer.
enum class Odpowiedz {
    Zero,       // a division by zero: the result is 0, the program goes on
    Ponow,      // retry
    Domyslnie,  // soft failure
    Koniec,     // the program ends with error level 1 (after the exit procedure)
};
// The network-error flag: set when a sharing conflict failed softly.
bool& BLAD_SIECI();

// Handles a run-time error: zero division, retryable locks and sharing
// conflicts are absorbed; anything else is journaled and shown in an alert
// ("Quit", "Retry", "Default"); "Quit" writes the log, sets error level 1
// and answers Koniec.
Odpowiedz DEFERROR(const Blad& b);

}  // namespace torva::core
