// Backup copies of the tables.
//
// The daily copy (KOPIUJ_NA_DYSK, at the end of work) packs the root's tables
// into <KOPIE>\K_<yyyymm>.<dd>\GLOWNE.QL and each shop's into
// S_<n>\S_<n>.QL, together with what lies beside them that a restore must
// bring back: the settings files of the root, and a shop's closed periods
// REMANENT\*.REM, its GRAFIKA and TOWARY tables, collector archives T*.IN and
// VESTRAN.QL, each under its path in the folder. Each table is taken under
// its file lock (the lock's wait and dialogue), so no station writes it
// meanwhile; a table that cannot be locked is named and the copy reported
// incomplete, and an incomplete copy holds NIEPELNA.TXT. The day's directory
// is built beside its name and takes it when whole (replacing an earlier copy
// of the same day, unless this one is incomplete and that one complete);
// only then are older copies removed, ILE_DNI of them kept besides today's.
// A failed or incomplete copy removes none.
//
// KOPIA_NOWA copies a directory's tables, all held exclusively, into an
// archive named by the date in the backup directories of KOPIE.DBF, and
// notes it in the backup history INFO_KOP\INFO_KOP.QL (POKAZ_KOPIE reads it).
//
// The restore (ODTWORZ_KOPIE) unpacks a chosen daily copy over the tables:
// every table to be replaced must be free first. Each part of the copy (the
// root's, each shop's) is unpacked into a scratch folder inside the folder
// it restores, and each restored table gets there the index its place has
// (the same tags, built on the restored rows); a table whose index cannot be
// built gets none (never the index of the table it replaced) and is named
// for the indexing. Only then are all the files put in place, as one unit of
// work journalled in the root: a restore stopped part way is undone (before
// the next restore, or by whoever meets its journal first), so the tree is
// as before the restore or as after it, never a mix. A part that cannot be
// unpacked stops the whole restore before anything is replaced.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::store {

// The daily copy; false when it was not made or is incomplete (after its message).
bool KOPIUJ_NA_DYSK();

// The copy of the tables <katalog>*.DBF; false when nothing was copied.
bool KOPIA_NOWA(std::string_view katalog = {}, std::string_view kolor = "BG");

// The backup history of <katalog>INFO_KOP\INFO_KOP.QL as rows of 40
// characters: 1-10 the date of the copy as the station shows dates, 12-19
// its start time, 21-28 its duration, 31 the kind ("K" disk, "D" diskettes;
// blank for a restoration), 33-40 a date as YYYYMMDD (the restored copy's
// date for a restoration, else the copy's own). With `jako_lista` the rows
// are only returned; otherwise they are shown too. "Brak danych o kopiach"
// when there is no history.
std::vector<std::string> POKAZ_KOPIE(std::string_view katalog = {}, bool jako_lista = true);

// Notes a copy in the history of <katalog>: kind, start time "HH:MM:SS"
// (the end is now) and, for a restoration, the restored copy's date.
void dopisz_kopie(std::string_view katalog, char rodzaj, std::string_view start,
                  std::string_view data_odtworzonej = {});

// The days of receipt history kept (CZAS_PAR.QL), and its editor.
int dni_historii();
void CZAS_HISTORII();

// This station's location of the daily copies and the days they are kept.
void KOPIE_DANYCH();

// The restore of main item 11; `indeksuj` rebuilds the indexes afterwards.
void ODTWORZ_KOPIE(const std::function<void()>& indeksuj);

}  // namespace torva::store
