// The merge of a computerised shop's data package (its members unpacked in
// the shop directory's TORVA/) into the head office's copy of the shop's
// tables, for the shop selected by ZMIENNE, and the report rows that it
// leaves for the report system.
//
// The merge of one package is one unit of work (core/unit_of_work.h): every
// table it writes is held under its file lock from its first step to the
// end, and a merge that fails or is killed leaves the tables as they were;
// the package stays, and the shop's BLAD.QL asks the shop to send it again.
// The transfer to the card system and to the report system follow the unit:
// both only write rows they can write again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::exchange {

// DANE2_ZE_SKLEPU: the whole merge (`tylko_pierwsze` false) or only its
// first steps, buyers, invoices and suppliers (true; then the result is
// true unless those fail). Unattended: no screen; a shop supplier that no
// rule maps is left unmapped and named in the log. False, after the abort
// message, when a table could not be opened or a record locked.
bool DANE2_ZE_SKLEPU(bool bez_ekranu, bool tylko_pierwsze = false);

// KORVEL's merge: the unattended merge without its first steps (ZIREZU runs
// them before it starts KORVEL), matching the card receipts and gifts
// without their seconds.
bool scal_paczke_korvela();

// The time of each step of the merges that follow (a benchmark's view):
// called with the step's name and its seconds as each step ends. Empty: none.
void ustaw_pomiar_krokow(std::function<void(const std::string& krok, double sekundy)> f);

// The name of the merge step under way (NAZWA_BAZY) and its progress
// display: with `start` the box "Aktualizacja: " + name and a bar of 35
// cells (attended), or "Zapis " + name with a bar of 29 cells at row 3,
// column 43 (unattended); without it the bar filled to rekord / ile.
std::string& NAZWA_BAZY();
void WSKAZNIK(bool start, bool bez_ekranu, std::uint32_t rekord = 0, std::uint32_t ile = 0);

// PRZERWANO: the merge's abort message (not shown unattended).
void PRZERWANO(bool bez_ekranu);

// PLIK_DO_RAPORTU: the report rows of RAP_FIN and RAP_KAS for the dates
// (ascending, "00000000" skipped) of the selected shop, whose short code is
// `sklep`. False when the queues could not be held.
bool PLIK_DO_RAPORTU(const std::vector<std::string>& daty, const std::string& sklep);

// The letters of the cash-book rows of the report: "U", "W", "V" or "Z" for
// an entry's text and document (compared in upper case).
char litera_kasy(std::string_view tresc, std::string_view dowod);

// The file the merge writes its notes to (BLEDY/SCALANIE.LOG of the working
// directory): a supplier left unmapped, a sibling table refused.
void do_logu_scalania(std::string_view tekst);

}  // namespace torva::exchange

namespace torva::exchange {

// The members of an unpacked package that KORVEL erases from TORVA/ after
// its merge, whatever its end (`stacja`: the work station, whose table is
// among them).
std::vector<std::string> pliki_paczki_korvela(int sklep, const std::string& stacja);

// The package path of the transfer after unpacking, for the selected shop:
// attended, the whole merge, BLAD.QL erased on success and the members
// erased in every case; unattended, the first steps only, then KORVEL is
// started with mode "T" (the setting TORVA_KORVEL names its program) and
// merges the rest. True when the merge (or its first steps) ran to its end.
bool scal_paczke_sklepu(bool bez_ekranu);

// The members of an unpacked package erased from the selected shop's
// TORVA/ (those KORVEL erases, those the first steps take, and any table or
// device log no step knows).
void usun_czlonkow_paczki();

// An unpacked package that the merges refuse whole: one without its header
// member XX<n>.DBF (no shop can be told from it), or one of another shop
// than the selected one (its header member, or the shop number MAGAZYN in
// it, names another). The message naming what is missing or both shops,
// also written to the merge's log; nothing when the package may be merged.
struct OdmowaPaczki {
    bool obca = false;  // another shop's (else: no header)
    std::vector<std::string> linie;
};
std::optional<OdmowaPaczki> paczka_odrzucona();

}  // namespace torva::exchange
