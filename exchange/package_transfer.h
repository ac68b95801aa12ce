// The transfer of a computerised shop's data package to the head office (or
// of a file to the shop), for the shop selected by ZMIENNE: the link of this
// station in the shop's KONFIG.DBF ("SIE" over the network, "DYSK", "INTERNET"
// through the mail program, else a modem through TELVIR_E/TELVIR_S), the
// request and progress files, the unpacking and the merge.
#pragma once

#include "sys/process.h"
#include "sys/share.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva::exchange {

struct OpcjeTransferu {
    bool pytaj = false;       // the choice of current data, back data or sending
    bool bez_ekranu = false;  // unattended: no screen, the merge handed to KORVEL
    bool wysylka = false;     // send a file instead of fetching
    bool pierwszy = false;    // the first shop of a run over several
};

// KOPIUJ_ZIREZU. True when a package was fetched and its merge (attended) or
// its first steps (unattended) ran to the end, or a file was sent. Every way
// out closes the work areas (the shop's LACZA record among them).
bool KOPIUJ_ZIREZU(const OpcjeTransferu& o);

// The shop-reading loop's turn of a computerised shop (the current one):
// a shop reached over the network ("SIE") or by an automatic modem link (a
// number with DZWONKI 1) sends its package; a carrier link ("DYSK") and a
// modem link that dials by hand are passed over. `bez_ekranu`: unattended.
void pobierz_w_odczycie(bool bez_ekranu);

// The mark of a shop's package intake under way (the fetch with its merge,
// or KORVEL's merge of a package fetched for it): the file PACZKA.AKT of the
// shop directory, held exclusively by the station doing it, so that no
// second station fetches into TORVA while the first fetches or merges from
// it. Waits up to `czekaj_s` seconds for it; nullopt when another holds it.
std::optional<sys::File> zajmij_przyjecie_paczki(const std::filesystem::path& sklep, int czekaj_s = 0);

// The menu's argument of KOPIUJ_ZIREZU: up to four flags "T"/"F" in the
// order ask, unattended, send, first.
OpcjeTransferu opcje_z_argumentu(std::string_view arg);

// The request TORVA\START.QL as one line: "1" (or "2" for a repeat), the shop
// number right-aligned in 5, the period's start and end (8 blanks each when
// there is no period).
std::string tresc_startu(bool powtorka, int sklep, std::string_view od = {}, std::string_view do_ = {});

// The back-data period's end check: not before the start, at most 7 days after.
bool okres_dozwolony(std::string_view od, std::string_view do_);

// The note NA_SKLEP\<name>.INF of a file sent to a shop over the network:
// the parameter text (its target directory) as its first line, then
// "ROZMIAR <bytes>" and "SHA256 <64 hex digits>" of the file, each line ended
// by CR LF, so that the shop can refuse a copy that did not arrive whole.
std::string nota_programu(std::string_view parametr, const std::filesystem::path& plik);

// The end of a watched modem or mail transfer.
enum class KoniecTransmisji { Koniec, Blad };

// POSTEP_TRANSMISJI: watches the progress file TORVA\POSTEP.QL of the shop
// directory until it holds "KONIEC" or "BLAD"; "P" + a number shows a
// percentage, a plain number highlights that step. When the program started
// for the transfer has ended (`program`), the file is read once more and the
// watch ends as "BLAD" when it holds no end code. The message of
// TORVA\POSTEP.BL is shown at the end (not unattended).
// What one look at TORVA\POSTEP.QL shows, from its first line (blanks
// around it and the line's end left out: a program may end it with CR LF):
// an end code, "P" + a percentage (taken between 0 and 100; not a number
// shows 0), or a number: the step to highlight (none when it is out of
// range). Anything else shows nothing.
struct StanPostepu {
    std::optional<KoniecTransmisji> koniec;
    std::optional<double> procent;
    std::optional<int> krok;
};
StanPostepu stan_postepu(std::string_view tekst);

KoniecTransmisji POSTEP_TRANSMISJI(bool pokaz, bool wysylka, const sys::DetachedProcess* program = nullptr,
                                   bool powtorka = false);

// The outside transfer programs (settings TORVA_TELVIR_E, TORVA_TELVIR_S,
// TORVA_MERSAL_D, defaults TELVIR_E.EXE, TELVIR_S.EXE, MERSAL_D.EXE on PATH).
std::string program_telvir_e();
std::string program_telvir_s();
std::string program_mersal_d();

}  // namespace torva::exchange
