// A unit of work: several writes to tables that must come out whole or not
// at all, whatever stops the process between two of them (a kill, a closed
// terminal, a crash).
//
// The unit keeps a journal in the directory of the shop it writes (a file
// "<name>_XXXXXX.JRN"), written whole and flushed to disk before the unit's
// first table write: the files it covers with their sizes, then, before any
// byte of a covered file is overwritten for the first time in the unit, the
// bytes it held (the write watch of sys/write_watch.h hears every write of
// the table engine). zakoncz() brings the covered files to disk and removes the
// journal. A journal whose process is gone (its owner holds it open
// exclusively while it lives) is undone by odzyskaj_jednostki(): every covered
// file gets its bytes back and its size, the small files their content,
// then the unit's finisher, when its owner installed one, does the unit
// again from the data the journal carries. Stock and turnover therefore come
// out exactly once: the undone unit left nothing, the one done again counts
// once.
//
// Several stations. The covered tables are held whole by the unit (open
// exclusively or under the whole-file lock) from before their cover until
// zakoncz(): nobody else writes them meanwhile. When the unit's process
// dies its locks go with it, and any station could take them at once; so
// the undo is not left to the routines: the table layer itself
// (xbase/unit_guard.h, set by this module) looks for dead units of the
// table's folder whenever a table is opened or made and right after a
// write lock (a record's, the whole file's, the append lock) is taken,
// before anything is read or written under it, and undoes a dead unit
// whole there and then. What this guarantees:
// - Nobody writes a covered file between the death of its unit and its
//   undo: a write needs a lock, a lock on a covered table can only be had
//   once the unit is dead (or ended and its journal gone), and the look
//   comes after the lock. Nobody opens one to read through its index in
//   between either: the look comes before the open.
// - An undo gives back only what its unit wrote: before a byte goes back,
//   every covered file is checked to be the file the unit covered (device
//   and inode) and no larger than the unit could have made it (the unit
//   journals a bound before a write passes the last one). (After a restart
//   of the machine the size is not held against a journal written before it.)
// - No journal, whoever wrote it, reaches outside the tree. A journal is a
//   file of the tree, which every account of the tree's group may write (or
//   change while its unit lives), so the undo takes it as outside input and
//   acts on nothing of it before all of it is checked, under the undo's
//   lock: every record's form (a head first and once, known kinds, lengths
//   that fit, writes only of files covered before them and only within the
//   size the file had at its cover), and every path it names. A path must
//   lie below the tree's root (the working directory) by its names alone:
//   absolute through the root, no ".."; and it is opened from the root by
//   sys::open_beneath, which follows no link on the way or at the last name
//   and cannot leave the root. The file opened is then checked, through the
//   descriptor that the undo writes by: a regular file with no second name
//   (a hard link could name a file outside), its device and inode the ones
//   recorded. A small file is given back by a new file made in its folder
//   (held by descriptor) and renamed over whatever stands under its name,
//   or by removing the name: a link there is replaced, never followed, so no
//   link can block an undo either. So whatever a forged journal names, the
//   undo writes, truncates, replaces or removes only names and files that
//   the tree's own writers could reach. A journal that fails any check is
//   undone in nothing, renamed "<name>.ODRZUCONY" (no look takes it for a
//   journal again), its other names in the tree removed, and told once in
//   the log naming both names and the reason; the station goes on. An error
//   of the system on the way (a failing disk) leaves the journal for the
//   next look, as before. A unit covers only files of the tree, so its own
//   journal always passes.
// - A journal held by an undo at work is never taken for a living unit's,
//   nor one just made for a dead one: a unit makes and locks its journal
//   under the folder's journal lock (flock of the folder, shared), a look
//   at whether a journal lives takes it shared, and an undo takes it
//   exclusively in every folder that names the journal.
// - A unit covering a file of another folder (the root's tables beside a
//   shop's) names its journal there too (a hard link: the same file, held
//   by the same lock), so a station working only there finds it.
// What it costs: every name of a journal made or removed in a folder moves
// the folder's counter among the machine's shared counters
// (sys/shared_counters.h), before the unit covers a file of the folder; a
// unit that cannot make every watching station hear of its journal does
// not begin. A station remembers the counter of each folder it last saw
// without journals; while it stays there, and the system has told of no
// change of the counters' file, a look is one read of memory. (Where the
// counters cannot be had or trusted, the folder's times tell instead: one
// stat().) While another station's unit lives in the folder, a look is the
// same one read of memory: the station found its journal held under the
// folder's lock after it asked the system to tell it (a notice of the
// counters) when the last descriptor holding the journal for writing closes,
// which its unit's process's end does before the journal's lock is let go;
// where that cannot be asked, a look asks the unit's process through a pidfd
// (one poll()). An undo moves the counters before it gives back a byte, so a
// station that heard no end and then found the counter where it was knows no
// undo has begun. (The stations of a tree
// run on one machine in one space of process numbers.) A unit that dies
// between making a name and moving the counter covers nothing yet. Readers
// that opened a table before a unit began and read it while the unit
// lives see the table as the unit left it so far: its records appended
// and rewritten, its keys only as committed (in shared use under the
// whole-file lock the keys reach the index when the lock is let go).
// Once the unit is dead they never see its half: the table looks again
// wherever it takes its view from the files (a seek, a go, a skip, the
// count), undoes the dead unit first, and drops a view it took before an
// undo that another station did.
//
// While a unit is open, core's ODBLOK writes a covered table but keeps its
// whole-file lock (the routines a unit calls release their locks as usual):
// the unit's owner lets its tables go after zakoncz(), which writes what the
// covered tables still hold, their headers' record counts among it, before
// the unit ends.
//
// A unit that fails takes one path, whatever the failure: a write of a
// covered file or of the journal (a full or failing disk: the write watch
// and the engine's report of failed writes tell the unit), its owner's
// cofnij(), an error zakoncz() meets, or its destruction before its end.
// From the failure on nothing more of it reaches the files (the write watch
// refuses it); then, at the first of cofnij(), the destructor, zakoncz() or
// the close of one of its tables, every covered table still open is
// abandoned (what it holds unwritten is dropped: a changed record, held
// records and index pages, new records, its header), the journal is undone
// while the tables still hold their locks, and the tables take their view
// from the files again. Only then does any of them close, writing nothing.
// A close in a destructor logs what fails instead of throwing.
//
// One unit at a time in a process. The table formats are not touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::core {

class Jednostka {
public:
    // Begins a unit named `nazwa` (letters and digits, up to 8) with its
    // journal in `katalog`; `dane` is the owner's own data, handed to its
    // finisher when a dead unit is done again. Throws sys::SysError when the
    // journal cannot be written, std::logic_error when a unit is open already.
    static std::unique_ptr<Jednostka> zacznij(const std::filesystem::path& katalog, std::string_view nazwa,
                                              std::string_view dane = {});
    Jednostka(const Jednostka&) = delete;
    Jednostka& operator=(const Jednostka&) = delete;
    // A unit not ended is undone here (its tables open or not); an undo
    // that fails is logged, never thrown: the journal stays for the next look.
    ~Jednostka();

    // Covers the table's files (the DBF and its production index) from now
    // on; the journal reaches the disk before this returns. The table must be
    // held whole (std::logic_error otherwise). Covering it again is nothing.
    // A table outside the tree is refused (SysError EXDEV): an undo would not
    // touch it.
    void obejmij(xbase::Table& t);
    // Covers a small file written whole (a marker, a setting): its content
    // now, or that it is missing, is given back by an undo. A link under its
    // name is read as nothing of the unit's (the undo removes the name).
    // A file outside the tree is refused (SysError EXDEV), as by obejmij().
    void obejmij_plik(const std::filesystem::path& plik);
    // True when the table's DBF is covered by this unit.
    bool obejmuje(const xbase::Table& t) const;

    // The unit ends: what the covered tables hold is written (headers too),
    // the covered files reach the disk, the journal goes. A unit that failed
    // before, or fails here, is undone instead and the failure thrown.
    void zakoncz();
    // Gives the covered files their bytes back now and removes the journal.
    // The unit's tables may stay open: what they hold is dropped first, and
    // they take the files again after. Throws when the undo cannot be done
    // (the journal then stays for the next look).
    void cofnij();

    const std::filesystem::path& plik() const;
    // The unit open in this process (nullptr: none), for a routine that a
    // unit's owner calls and that opens tables of its own: it covers them.
    static Jednostka* otwarta();

    struct Stan;

private:
    explicit Jednostka(std::unique_ptr<Stan> s);
    std::unique_ptr<Stan> s_;
};

// A dead unit found and undone by odzyskaj_jednostki().
struct JednostkaOdzyskana {
    std::string nazwa, stacja;
    bool dokonczona = false;  // its finisher did it again
    std::filesystem::path katalog;  // where its journal was found
};

// Undoes every journal in `katalog` whose process is gone (a unit of a
// living process is left alone), then calls the unit's finisher, when there
// is one, with its data. Returns the units undone, in the journals' order;
// a journal that fails its checks is set aside (see above), not returned.
// Throws sys::SysError when a covered file cannot be given its bytes back
// (the journal then stays for the next try).
std::vector<JednostkaOdzyskana> odzyskaj_jednostki(const std::filesystem::path& katalog);

// The stations of the living units named `nazwa` whose journals are in
// `katalog` (a dead one is undone first); nullopt when none lives there. A
// journal whose head is not written yet counts without a station.
std::optional<std::vector<std::string>> stacje_jednostek(const std::filesystem::path& katalog,
                                                         std::string_view nazwa);

// True: the table layer of this process looks for dead units at every
// table open and write lock (set when this module is linked in; a program
// that reaches tables only through the engine calls it to be sure).
bool straz_jednostek_ustawiona();

// Told of every dead unit undone in this process, by the table layer's
// guard or by odzyskaj_jednostki() (a program notes it in its log).
void ustaw_zgloszenie_odzyskania(std::function<void(const JednostkaOdzyskana&)> f);

// The finisher of the units named `nazwa`: does the unit again, whole,
// from its data, in the directory given (an empty function: none).
using Dokonczenie = std::function<void(const std::filesystem::path& katalog, const std::string& dane)>;
void ustaw_dokonczenie(std::string_view nazwa, Dokonczenie f);

}  // namespace torva::core
