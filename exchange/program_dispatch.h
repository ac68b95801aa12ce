// What the head office keeps about the programs it sends to its computerised
// shops: the list D_SKLEPU.DBF of what each shop has received, and the check
// that a fetched package comes from a shop program of the head office's
// version year.
#pragma once

#include <optional>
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

}  // namespace torva::exchange
