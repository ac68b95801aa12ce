// Table access of the business code: every table is opened with OTWORZ_DBF,
// every write to a shared table is bracketed by CHRON_REK, CHRON_DBF or
// APPEND_B and by ODBLOK. Waits retry every 200 ms; when the time runs out an
// interactive caller gets the lock-conflict dialogue naming the running
// stations, and "T" extends the wait to 600 s (F10 then gives up).
#pragma once

#include "core/field_copy.h"
#include "xbase/work_area.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace torva::core {

// The work areas of the run.
xbase::WorkAreas& obszary();
// Closes every table and starts with fresh work areas (tests, program start).
void nowe_obszary();

struct OpcjeOtwarcia {
    std::string alias;          // default: the file name without directory and extension
    bool indeks = false;        // the table's .CDX must exist (1000 bytes at least) and is opened with it
    bool interaktywnie = true;  // the lock-conflict dialogue when the wait runs out
    bool dotknij = false;       // rewrite field 1 of record 1 with its own value after opening
    bool cicho = false;         // no dialogue when the wait runs out (a quiet background open)
};
// The quiet background open: neither the dialogue nor a message when the wait runs out.
inline OpcjeOtwarcia otwarcie_w_tle() {
    OpcjeOtwarcia o;
    o.interaktywnie = false;
    o.cicho = true;
    return o;
}

// Opens the table in the selected work area, shared or exclusive, waiting up
// to `sekundy`. The file is given with its directory and without extension
// (".DBF" implied), or with an extension used as given. False, after its
// message, when the table or its index is missing, when another station
// indexes its directory, or when it stays held.
bool OTWORZ_DBF(std::string_view plik, bool wspolnie, double sekundy, const OpcjeOtwarcia& opcje = {});

// Locks the current record / the whole table of the selected area. A quiet
// lock (`cicho`) gives up without the dialogue when the wait runs out.
bool CHRON_REK(double sekundy, bool cicho = false);
bool CHRON_DBF(double sekundy);
// Keeps the current record of the selected area locked apart from the
// locks above: CHRON_REK, CHRON_DBF, APPEND_B and ODBLOK leave it held
// until PUSC_REK or the table's close (a document held by one station for
// the whole of its editing). Same wait and dialogue as CHRON_REK.
bool TRZYMAJ_REK(double sekundy);
void PUSC_REK(std::string_view alias, std::uint32_t rekord);
// Appends a blank record to the selected area's table, current and locked
// (record 1 serves as the append semaphore of other stations).
bool APPEND_B(double sekundy);
// The same with a test made under the lock before the blank record is
// appended (is the row there already?): the whole table is locked from the
// test until ODBLOK, so the new record holds its values before another
// station can test. When `wolno` answers false nothing is appended, the lock
// is released and the result is false. Two stations adding one row give one.
bool APPEND_B(double sekundy, const std::function<bool()>& wolno);
// Releases the locks of the alias (default: the selected area) after a write;
// at most every 5 s all open tables are written to disk.
std::string ODBLOK(std::string_view alias = {});

// A table held exclusive with its index outside the work areas, for a
// rebuild that must start before anybody can take it (core/table_rebuild.h)
// or a setting one station uses at a time: waits 5 s, then, after the
// lock-conflict dialogue, 600 s while the operator asks to wait (F10 gives
// up). Nothing when the table stays held or cannot be opened; `stan` then
// tells which (Busy: held by another station).
std::unique_ptr<xbase::Table> trzymaj_wylacznie(const std::filesystem::path& plik, sys::OpenStatus* stan = nullptr);

// The lock-conflict dialogue: mode 1 for an open of `plik`, 2 for a lock or
// an append. True when the caller should wait on ("T"); the waiting note then
// stays on rows 1-2 until the caller restores its screen.
bool KOMUNIKAT(int tryb, std::string_view plik = {});

// --- structure change of an open table ---------------------------------------

// One item of a structure change: add or change {name, type, length,
// decimals}, or remove {name}.
struct ZmianaPola {
    std::string nazwa;
    std::optional<xbase::FieldSpec> pole;  // nothing: remove the field
    static ZmianaPola dodaj(std::string n, char typ, std::uint32_t dl, std::uint32_t dec = 0) {
        return {n, xbase::FieldSpec{n, typ, dl, dec}};
    }
    static ZmianaPola usun(std::string n) { return {std::move(n), std::nullopt}; }
};

// Completes or changes the structure of the table of the selected area (open
// exclusive) through the rebuild helper, reopening it in the same area under
// the same alias. False when nothing changes, and with its message when the
// table is open shared. The records carried over are left in XREKORDOW.
bool FIELDNOW(const std::vector<ZmianaPola>& zmiany);

// Attaches index files (names without ".CDX") to the table of the selected
// area and selects order 1 on the first record. A missing file (or, of
// several, an empty one) is refused with its message, all tables closed first
// when `zamknij`. The engine keeps one compound index per table, its own
// (same name, ".CDX"); other names are refused.
bool INDEKSY(const std::vector<std::string>& pliki, bool zamknij = true);

// Copies the fields of the same name from the source alias's current record
// into the target alias's current record; `mapa` is built on the first call
// (empty) and reused afterwards.
std::string PRZEPISZ_POLA(std::string_view cel, std::string_view zrodlo, MapaPol& mapa,
                          const std::vector<std::string>& bez = {});

// --- records as rows ------------------------------------------------------------

using Wiersz = std::vector<std::string>;  // field values as the record stores them

// Appends the alias's current record to `wiersze` and returns them.
std::vector<Wiersz>& REK_DO_TAB(std::vector<Wiersz>& wiersze, std::string_view alias);
// Writes the row into the alias's current record, element i into field i.
std::string TAB_DO_REK(const Wiersz& wiersz, std::string_view alias);

// "=" turned into "-"; with `zapisz` the result goes into field NAZWA of the
// selected area's current record. Always true (an entry validation).
bool ZNAK_ROWNOSCI(std::string& nazwa, bool zapisz);

// --- visited marks ----------------------------------------------------------------

// The records of an alias in its current order, each with a visited mark.
struct Odwiedziny {
    std::vector<std::uint32_t> rekordy;
    std::vector<bool> byl;
    std::size_t dalej = 0;  // first place that may be unvisited
};
Odwiedziny R_TABELA(std::string_view alias);
// The next unvisited record (0 when every one was visited).
std::uint32_t NIE_BYLEM(Odwiedziny& o);
void BYLEM(Odwiedziny& o, std::uint32_t rekord);
std::size_t LEN_TABELA(const Odwiedziny& o);

}  // namespace torva::core
