// What the head office keeps about the programs it sends to its computerised
// shops: the list D_SKLEPU.DBF of what each shop has received, and the check
// that a fetched package comes from a shop program of the head office's
// version year.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::exchange {

// TWORZ_D_SKLEPU: D_SKLEPU.DBF in the root, created when missing, rebuilt
// when it lacks STER1, and a row appended for every computerised shop of the
// shop list whose short code has none. Called at the end of every common
// indexing.
void TWORZ_D_SKLEPU();

// The version rule: the shop program's file date (yyyymmdd) against the
// head office's version year in the month `miesiac` (today's). Nothing when
// no comparison is made (no date, or November to January); else whether the
// years agree (a program dated November or December counts as the next
// year's).
std::optional<bool> wersje_zgodne(std::string_view data_programu, int miesiac, std::string_view wersja_torvau);

// POPRAWNA_WERSJA_SKLEPU: the rule over the row "VEDUV.EXE" of the unpacked
// package's TORVA\DATY_PL.DBF of the selected shop. A mismatch is shown (not
// unattended; there it goes to the merge's log) and gives false; the merge
// goes on either way.
bool POPRAWNA_WERSJA_SKLEPU(bool bez_ekranu = false);

// TORVA_INFO: main item 17, every shop's hourly sales (GODZINY.DBF and
// KASY.DBF, whole or from a date on) packed into G:\S_<n>\GODZINY.QL of
// the carrier G.
void TORVA_INFO();

// CO_WYSLAC: the older dispatch of the shop program, for the shop whose
// short code is `skrot` (its row of D_SKLEPU.DBF). Not marking: VEDUV.EXE or
// LUNDIREX.EXE lying in the root clears its column (STER1, STER2) of every
// row and becomes VEDUV.KOP / LUNDIREX.KOP; the result is the first of
// WYSYLKA.QL, VEDUV.KOP, LUNDIREX.KOP that exists and the shop has not
// received, or an empty text. Marking: the shop's row gets "*" for the file
// named in `co` ("WYSYLKA", "LUNDIREX" or "VEDUV" in the text), and a file
// that no row still waits for is erased.
std::string CO_WYSLAC(const std::string& skrot, bool oznacz, std::string_view co = {});

// CO_WYSLAC2: the dispatch list NA_SKLEP.DBF over the files of NA_SKLEP\.
// Not marking, on the first call of a run (`pierwszy`): the operator picks a
// file and the shops it goes to (only the selected shop with `jeden_sklep`)
// and its target directory at the shop; every call then gives the selected
// shop's chosen file as "NA_SKLEP\<file>" with its target directory in
// `parametr`, or an empty text. Marking: the selected shop's chosen row is
// recorded as sent (DATA_P the file's date, DATA_W today).
std::string CO_WYSLAC2(bool oznacz, bool jeden_sklep, std::string& parametr, bool pierwszy = true);

// The target directory at the shop of a file sent by name: nothing when the
// operator chooses it.
std::optional<std::string> katalog_docelowy(std::string_view plik);

}  // namespace torva::exchange
