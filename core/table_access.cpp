/*
 * Work-area layer over the xbase engine: one process-wide WorkAreas set, and routines that act on
 * its selected area or an alias. Opening, record and file locks and appends all go through retry.
 * retry polls every 200 ms and, on an interactive console, falls back to KOMUNIKAT's wait
 * dialogue. ODBLOK commits, unlocks unless an open unit of work covers the table, and flushes
 * every area at most once per 5 s. FIELDNOW and INDEKSY rebuild a table's structure or attach its
 * index. The rest copy fields and records and keep lists of visited records.
 */
#include "core/table_access.h"

#include "core/unit_of_work.h"

#include "core/notices.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "console/colour.h"
#include "console/keys.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/cdx_file.h"
#include "xbase/table_error.h"

#include <functional>
#include <memory>

namespace torva::core {
namespace {

using namespace text::literals;
using xbase::LockStatus;
using xbase::Table;

// The pause between attempts in retry; in the extended wait it is a key wait instead of a sleep.
constexpr std::uint64_t kPauseMs = 200;
// Seconds of each round of waiting after the operator answers T.
constexpr double kExtendedWait = 600;
// ODBLOK flushes every area only when more than this has passed since the last flush.
constexpr std::uint64_t kCommitEveryMs = 5000;
// flush_all checks area numbers 1 through 255.
constexpr int kMaxAreas = 255;

std::unique_ptr<xbase::WorkAreas>& areas_holder() {
    // The set is held through a pointer so that nowe_obszary can replace it whole; references from
    // obszary() refer to the set in place at the time of the call.
    static std::unique_ptr<xbase::WorkAreas> a = std::make_unique<xbase::WorkAreas>();
    return a;
}

// An unattended run counts as having no console, so no dialogue waits on a key.
bool interactive_console() { return console::has_console() && !screen_kit().unattended; }

// The retry loop of every open and lock: tries until `attempt` succeeds or
// the time runs out; then the dialogue (unless quiet), whose "T" extends the
// wait to 600 s, during which F10 gives up.
bool retry(double seconds, bool quiet, int mode, std::string_view file, const std::function<bool()>& attempt) {
    // When quiet or without an interactive console, retry returns false as soon as the first time
    // limit passes.
    bool dialogue_allowed = !quiet && interactive_console();
    bool extended = false;
    std::optional<SavedArea> under_note;
    // Every return restores the screen under the note, if a note was drawn.
    auto finish = [&](bool result) {
        if (under_note) REST_EK(*under_note);
        return result;
    };
    std::uint64_t start = sys::ticks_ms();
    // 5 s gives 5000 ms. With 0 s there is one attempt, then the dialogue or false.
    auto limit_ms = static_cast<std::uint64_t>(seconds * 1000);
    for (;;) {
        for (;;) {
            if (attempt()) return finish(true);
            if (sys::ticks_ms() - start >= limit_ms) break;
            // Only in the extended wait is the pause a key wait, so that F10 can end it; before
            // the dialogue it is a plain sleep.
            if (extended && dialogue_allowed) {
                if (console::console().wait_key(static_cast<std::int64_t>(kPauseMs)) == console::key::F10)
                    return finish(false);
            } else {
                sys::sleep_ms(kPauseMs);
            }
        }
        if (!dialogue_allowed) return finish(false);
        // The area under the note is saved once, before the first dialogue; later rounds reuse it.
        if (!under_note) under_note = SAVE_EK(0, 0, 4, 40);
        // A false answer gives up. A true one starts a fresh 600 s round, after which the dialogue
        // comes back.
        if (!KOMUNIKAT(mode, file)) return finish(false);
        extended = true;
        start = sys::ticks_ms();
        limit_ms = static_cast<std::uint64_t>(kExtendedWait * 1000);
    }
}

Table* current() { return obszary().table(); }

Table* of_alias(std::string_view alias) {
    // An empty alias means the selected area; any other alias is trimmed first.
    return alias.empty() ? obszary().table() : obszary().table(ALLTRIM(alias));
}

std::string base_name(const std::filesystem::path& p) { return p.stem().string(); }

void flush_all() {
    for (int n = 1; n <= kMaxAreas; ++n)
        if (Table* t = obszary().table(n)) t->flush();
}

void put_centred(int row, int left, int width, std::string_view text, std::string_view colour) {
    auto& s = console::console().screen();
    // Integer halving, never left of `left`, and text wider than the box is cut: 13 characters in
    // 35 columns start at left + 11.
    int col = left + std::max(0, (width - static_cast<int>(text.size())) / 2);
    s.put(row, col, text.substr(0, static_cast<std::size_t>(width)), console::parse_colour(colour));
}

}  // namespace

xbase::WorkAreas& obszary() { return *areas_holder(); }

void nowe_obszary() {
    // The old set's tables are closed before the empty set replaces it.
    areas_holder()->close_all();
    areas_holder() = std::make_unique<xbase::WorkAreas>();
}

bool OTWORZ_DBF(std::string_view plik, bool wspolnie, double sekundy, const OpcjeOtwarcia& o) {
    std::filesystem::path given = sys::normalize_path(plik);
    bool with_extension = given.has_extension();
    // A name without an extension gets ".DBF"; dir is the name's directory with a trailing "/", or
    // "" for none.
    std::filesystem::path dbf = with_extension ? given : std::filesystem::path(given.string() + ".DBF");
    std::string dir = given.has_parent_path() ? given.parent_path().string() + "/" : std::string();
    // A true answer from INDEKSOWANIE for that directory refuses the open before the file is even
    // looked for.
    if (INDEKSOWANIE(dir)) return false;

    std::filesystem::path real = sys::resolve_path(dbf);
    // The notice names the file as given, upper-cased, with ".DBF" added when it had no extension.
    if (!sys::file_exists(real)) {
        pokaz_komunikat({"Brak pliku " + mz_upper(std::string(plik)) + (with_extension ? "" : ".DBF")});
        return false;
    }
    std::filesystem::path cdx = real;
    cdx.replace_extension(".CDX");
    cdx = sys::resolve_path(cdx);
    if (o.indeks) {
        auto info = sys::file_info(cdx);
        // When an index is required, one under 1000 bytes counts as missing.
        if (!info || info->size < 1000) {
            std::string name = mz_upper(std::string(plik));
            if (with_extension) name = name.substr(0, name.rfind('.'));
            pokaz_komunikat({"Brak pliku " + name + ".CDX", "Konieczne indeksowanie."});
            return false;
        }
    }
    // Files that came with a read-only attribute get their normal one back.
    if (auto info = sys::file_info(real); info && info->read_only) sys::set_read_only(real, false);
    if (o.indeks)
        if (auto info = sys::file_info(cdx); info && info->read_only) sys::set_read_only(cdx, false);

    // The alias is the stem of o.alias when given, else the table's own stem, upper-cased:
    // "S_1/ma1.dbf" gives "MA1".
    std::string alias = o.alias.empty() ? base_name(given) : base_name(sys::normalize_path(o.alias));
    alias = mz_upper(alias);
    // The table's own index opens with it whenever it has one, so that no
    // write leaves it stale; the index check also takes an index file the
    // header does not name, and a damaged one is then said. Without the
    // check a damaged index leaves the table open for reading only (writes
    // are refused until the indexing makes it again).
    auto attempt = [&] {
        xbase::TableOptions to;
        to.shared = wspolnie;
        sys::OpenStatus st;
        try {
            st = obszary().use(real, to, alias);
        } catch (const xbase::CdxError&) {
            // With a required index the CDX error goes to the catch around retry; without one, the
            // table is opened again with its index left shut.
            if (o.indeks) throw;
            to.open_index = false;
            st = obszary().use(real, to, alias);
        }
        // Any status but Ok, busy or not, is one failed attempt, tried again until time runs out.
        if (st != sys::OpenStatus::Ok) return false;
        if (o.indeks) {
            try {
                current()->open_production_index();
            } catch (...) {
                // The area just opened is closed so that a failed index leaves no table behind,
                // then the error is rethrown to the catch below.
                obszary().close_logged(obszary().selected());
                throw;
            }
        }
        return true;
    };
    bool quiet = o.cicho || !o.interaktywnie;
    try {
        // Mode 1 shows the note as "<FILE> - ZBIOR ZABLOKOWANY".
        if (!retry(sekundy, quiet, 1, plik, attempt)) return false;
    } catch (const xbase::CdxError& e) {
        std::string name = mz_upper(std::string(plik));
        if (with_extension) name = name.substr(0, name.rfind('.'));
        pokaz_komunikat({"Uszkodzony plik " + name + ".CDX", "Konieczne indeksowanie."});
        return false;
    }
    Table* t = current();
    // With an index, its first order is selected; otherwise the table stays in record order.
    if (o.indeks && !t->orders().empty()) t->set_order(1);
    t->go_top();
    // dotknij writes record 1's first field back unchanged under a record lock; a failed lock
    // skips this without a notice.
    if (o.dotknij && t->record_count() > 0) {
        t->go(1);
        if (t->lock_record() == LockStatus::Ok) {
            t->set_raw(0, t->raw(0));
            t->unlock_all();
        }
        t->go_top();
    }
    return true;
}

bool CHRON_REK(double sekundy, bool cicho) {
    Table* t = current();
    if (!t) return false;
    // Mode 2 shows "BRAK MOŻLIWOŚCI ZAPISU" with no file name.
    return retry(sekundy, cicho, 2, {}, [&] { return t->lock_record() == LockStatus::Ok; });
}

bool TRZYMAJ_REK(double sekundy) {
    Table* t = current();
    if (!t || t->eof()) return false;
    // The record number is taken once, so every attempt keeps the same record even if the pointer
    // moves meanwhile.
    const std::uint32_t n = t->recno();
    return retry(sekundy, false, 2, {}, [&] { return t->keep_record_lock(n) == LockStatus::Ok; });
}

void PUSC_REK(std::string_view alias, std::uint32_t rekord) {
    // An alias with no table does nothing.
    if (Table* t = of_alias(alias)) t->release_kept_lock(rekord);
}

bool CHRON_DBF(double sekundy) {
    Table* t = current();
    if (!t) return false;
    return retry(sekundy, false, 2, {}, [&] { return t->lock_file() == LockStatus::Ok; });
}

bool APPEND_B(double sekundy) {
    Table* t = current();
    if (!t) return false;
    // An empty table, a table whose file is already locked, or one opened exclusively is appended
    // to directly. If that fails, the semaphore path below is tried.
    if (t->record_count() == 0 || t->file_locked() || !t->shared()) {
        if (t->append_blank() == LockStatus::Ok) return true;
    }
    return retry(sekundy, false, 2, {}, [&] {
        // Each attempt locks record 1 and rewrites it, then appends. The commit and reread follow;
        // a failed append drops the locks before the next try.
        t->go(1);
        if (t->lock_record() != LockStatus::Ok) return false;
        // Record 1 is the append semaphore: its first field is written back.
        t->set_raw(0, t->raw(0));
        if (t->append_blank() != LockStatus::Ok) {
            t->unlock_all();
            return false;
        }
        t->commit();
        t->reread();
        return true;
    });
}

bool APPEND_B(double sekundy, const std::function<bool()>& wolno) {
    Table* t = current();
    if (!t) return false;
    // The semaphore of record 1 goes with the append itself, before the new
    // record holds its values: the whole table's lock guards the test, the
    // append and the caller's writing until ODBLOK.
    const bool wziety = t->shared() && !t->file_locked();
    if (wziety && !retry(sekundy, false, 2, {}, [&] { return t->lock_file() == LockStatus::Ok; })) return false;
    if (!wolno()) {
        if (wziety) t->unlock_all();
        return false;
    }
    // On success the table lock stays for the caller's writing until ODBLOK.
    return t->append_blank() == LockStatus::Ok;
}

std::string ODBLOK(std::string_view alias) {
    Table* t = of_alias(alias);
    if (!t) return {};
    // At end of file the pointer steps back onto the last record before the commit.
    if (t->eof()) t->skip(-1);
    t->commit();
    t->reread();
    const Jednostka* j = Jednostka::otwarta();
    // The locks are kept only when an open unit of work covers a file-locked table; otherwise all
    // of them are released.
    if (!(j && t->file_locked() && j->obejmuje(*t))) t->unlock_all();
    std::uint64_t now = sys::ticks_ms();
    auto& last = rs().ostatni_zapis_ms;
    // The first call flushes at once; then at most once per 5 s. Calls at 0, 3 and 6 s flush at 0
    // and 6.
    if (!last || now - *last > kCommitEveryMs) {
        flush_all();
        last = now;
    }
    return {};
}

std::unique_ptr<xbase::Table> trzymaj_wylacznie(const std::filesystem::path& plik, sys::OpenStatus* stan) {
    xbase::TableOptions o;
    o.shared = false;
    o.open_index = true;
    std::unique_ptr<xbase::Table> t;
    sys::OpenStatus ostatni = sys::OpenStatus::Busy;
    // Only a table held by another station is waited for; any other failure
    // ends the wait at once.
    retry(5, false, 1, plik.filename().string(), [&] {
        auto r = xbase::Table::open(plik, o);
        ostatni = r.status;
        t = std::move(r.table);
        // Stops on success or on any status other than Busy, such as a missing file.
        return t || ostatni != sys::OpenStatus::Busy;
    });
    // stan gets Ok or the last failing status; a null stan is skipped.
    if (stan) *stan = t ? sys::OpenStatus::Ok : ostatni;
    return t;
}

bool KOMUNIKAT(int tryb, std::string_view plik) {
    if (!console::has_console()) return false;
    auto& con = console::console();
    // Noted before the dialogue: a timeout with no answer counts as T only when no key had been
    // read before.
    bool key_read_before = con.last_key() != 0;
    RamkaOptions box;
    box.colour = "W+/R";
    box.shadow = true;
    SavedArea under = RAMKA(0, 0, 3, 36, box);
    std::string line1 = tryb == 1 ? mz_upper(std::string(plik)) + " - ZBIOR ZABLOKOWANY"
                                  : std::string("BRAK MOŻLIWOŚCI ZAPISU"_mz);
    put_centred(1, 1, 35, line1, "W+/R");
    put_centred(2, 1, 35, "CZEKAĆ (T/N)?"_mz, "GR+/R");

    auto stations = pracujace_stacje();
    bool any_content = false;
    for (const auto& s : stations) any_content = any_content || !s.tresc.empty();
    std::optional<SavedArea> station_box;
    int n = static_cast<int>(stations.size());
    // When some station has text, a table of stations and operators is shown. When none has text,
    // a narrow list of names is shown. With no stations, there is no second box.
    if (n > 0 && any_content) {
        RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        o.header_rule = 2;
        // The box grows with the station count, spanning rows 5 to 8 + n.
        station_box = RAMKA(5, 0, 8 + n, 36, o);
        auto& s = con.screen();
        auto a = console::parse_colour("W+/R");
        put_centred(5, 1, 35, n == 1 ? " BLOKUJE " : " BLOKUJĄ "_mz, "W+/R");
        s.put(6, 1, "STACJA  " + std::string("│"_mz) + " OPERATOR", a);
        for (int i = 0; i < n; ++i) {
            std::string line = pad_right(stations[static_cast<std::size_t>(i)].plik, 8);
            if (!stations[static_cast<std::size_t>(i)].tresc.empty())
                line += std::string("│ "_mz) + stations[static_cast<std::size_t>(i)].tresc;
            s.put(8 + i, 1, pad_right(line, 34), a);
        }
    } else if (n > 0) {
        RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        o.header_rule = 3;
        station_box = RAMKA(5, 0, 9 + n, 11, o);
        auto& s = con.screen();
        auto a = console::parse_colour("W+/R");
        s.put(6, 1, n == 1 ? " PRACUJE" : " PRACUJĄ"_mz, a);
        s.put(7, 1, n == 1 ? "STANOWISKO" : "STANOWISKA", a);
        for (int i = 0; i < n; ++i) s.put(9 + i, 1, pad_right(stations[static_cast<std::size_t>(i)].plik, 8), a);
    }
    TON();
    int k = 0;
    for (;;) {
        // A key read of 0 (nothing pressed within INKEY_TRAP's wait) ends the loop like an answer;
        // any key but T, N, Esc and F10 is ignored.
        k = INKEY_TRAP(20);
        if (k == 0 || k == 'T' || k == 't' || k == 'N' || k == 'n' || k == console::key::Esc ||
            k == console::key::F10)
            break;
    }
    // On T the station box goes and the note turns into the waiting message; `under` is not
    // restored here, so retry's own saved area removes the note later.
    if (k == 'T' || k == 't') {
        if (station_box) REST_EK(*station_box);
        auto& s = con.screen();
        auto a = console::parse_colour("W+/R");
        s.fill({1, 1, 2, 35}, ' ', a);
        put_centred(1, 1, 35, "OCZEKIWANIE NA DOSTĘP DO DANYCH"_mz, "W+/R");
        put_centred(2, 1, 35, "F10 - REZYGNACJA", "W+/R");
        con.refresh();
        return true;
    }
    if (station_box) REST_EK(*station_box);
    REST_EK(under);
    con.refresh();
    // A timeout counts as T only when no key had been read before; the wait then goes on with the
    // note already gone.
    return k == 0 && !key_read_before;
}

bool FIELDNOW(const std::vector<ZmianaPola>& zmiany) {
    Table* t = current();
    if (!t) return false;
    // Works on a copy of the structure. Names match case-insensitively. No pole drops the field,
    // an unknown name is added upper-cased, and a known one is resized when its length or decimals
    // differ; the type is not compared.
    std::vector<xbase::FieldSpec> fields = t->structure();
    bool changed = false;
    for (const auto& z : zmiany) {
        std::string name = mz_upper(ALLTRIM(z.nazwa));
        auto it = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return mz_upper(f.name) == name; });
        if (!z.pole) {
            if (it != fields.end()) {
                fields.erase(it);
                changed = true;
            }
        } else if (it == fields.end()) {
            xbase::FieldSpec f = *z.pole;
            f.name = name;
            fields.push_back(f);
            changed = true;
        } else if (it->length != z.pole->length || it->decimals != z.pole->decimals) {
            it->length = z.pole->length;
            it->decimals = z.pole->decimals;
            changed = true;
        }
    }
    // With no change, false is returned and the table is left open and untouched.
    if (!changed) return false;
    std::string alias = obszary().alias();
    // A shared table is refused with a notice and stays open.
    if (t->shared()) {
        pokaz_komunikat({"Baza " + alias + ".DBF", std::string("otwarta do wspólnego dostępu"_mz)});
        return false;
    }
    std::filesystem::path path = t->path();
    // The area is closed for the rebuild; it is reopened by adopt or on the mismatch path below.
    obszary().close();

    std::optional<SavedArea> box;
    Postep progress;
    if (console::has_console()) {
        RamkaOptions o;
        o.colour = "W+/R";
        o.shadow = true;
        box = RAMKA(0, 0, 4, 13, o);
        put_centred(1, 1, 12, alias, "W+/R");
        progress = [](std::uint64_t done, std::uint64_t all) {
            // A bar of 12 cells: 250 of 1000 records gives 3 cells, and an empty table fills all
            // 12.
            int cells = all == 0 ? 12 : static_cast<int>(done * 12 / all);
            console::console().screen().put(3, 1, std::string(static_cast<std::size_t>(cells), '\xDB'),
                                            console::parse_colour("W+/R"));
        };
    }
    Przebudowa r;
    try {
        r = przebuduj_tabele(path, fields, progress);
    } catch (const NiePasuje& e) {
        if (box) REST_EK(*box);
        pokaz_komunikat({"Baza " + alias + ".DBF", e.what()});
        // After a mismatch the old file is reopened exclusively under the same alias.
        obszary().use(path, xbase::TableOptions{.shared = false}, alias);
        return false;
    }
    if (box) REST_EK(*box);
    // With any other failed state, false is returned and the area stays closed.
    if (r.stan != Przebudowa::Stan::Ok) return false;
    r.tabela->flush();
    // XREKORDOW gets the number of records the rebuild copied.
    rs().XREKORDOW = static_cast<long>(r.rekordy);
    obszary().adopt(std::move(r.tabela), alias);
    return true;
}

bool INDEKSY(const std::vector<std::string>& pliki, bool zamknij) {
    Table* t = current();
    auto refuse = [&](std::vector<std::string> lines) {
        if (zamknij) obszary().close_all();
        pokaz_komunikat(lines);
        return false;
    };
    std::vector<std::filesystem::path> found;
    // Every name must have an existing .CDX, and the notices differ slightly for one name and for
    // several. With several names, an empty file counts as damaged.
    for (const auto& name : pliki) {
        std::string upper = mz_upper(ALLTRIM(name));
        auto path = sys::resolve_path(sys::normalize_path(ALLTRIM(name) + ".CDX"));
        auto info = sys::file_info(path);
        if (!info) {
            if (pliki.size() == 1) return refuse({"Brak pliku \"" + upper + ".CDX\"", "Konieczne indeksowanie"});
            return refuse({"Brak pliku " + upper + ".CDX", "Konieczne indeksowanie!"});
        }
        if (pliki.size() > 1 && info->size == 0) return refuse({"Uszkodzony plik " + upper + ".CDX"});
        found.push_back(path);
    }
    // The files are checked before the table test, so a missing file is reported even with no
    // table selected.
    if (!t) return false;
    // The engine keeps a table's own compound index: a file of another name
    // cannot be attached to it.
    std::filesystem::path own = t->path();
    own.replace_extension(".CDX");
    // Only the table's own CDX passes: for MA1.DBF, only MA1.CDX.
    for (const auto& f : found)
        if (!sys::same_name(sys::resolve_path(own).string(), f.string()))
            return refuse({"Plik " + mz_upper(f.string()), "nie jest indeksem tabeli " + obszary().alias()});
    // A production index already open is kept; otherwise it is opened, and damage is reported.
    if (!t->has_production_index()) {
        try {
            t->open_production_index();
        } catch (const xbase::CdxError&) {
            return refuse({"Uszkodzony plik " + mz_upper(base_name(own)) + ".CDX", "Konieczne indeksowanie"});
        }
    }
    if (!t->orders().empty()) t->set_order(1);
    t->go_top();
    return true;
}

std::string PRZEPISZ_POLA(std::string_view cel, std::string_view zrodlo, MapaPol& mapa,
                          const std::vector<std::string>& bez) {
    Table* to = obszary().table(ALLTRIM(cel));
    Table* from = obszary().table(ALLTRIM(zrodlo));
    // The error names the alias that has no table, the source's when the target exists.
    if (!to || !from)
        throw xbase::TableError(xbase::TableError::Kind::Usage, std::string(to ? zrodlo : cel),
                                "PRZEPISZ_POLA: no table under this alias");
    // An empty map is built once and left in the caller's mapa, so later calls with it skip the
    // building.
    if (mapa.empty()) mapa = mapa_pol(*to, *from, bez);
    kopiuj_pola(*to, *from, mapa);
    return {};
}

std::vector<Wiersz>& REK_DO_TAB(std::vector<Wiersz>& wiersze, std::string_view alias) {
    Table* t = of_alias(alias);
    if (!t) return wiersze;
    Wiersz w;
    // The row holds every field's raw text, in field order.
    for (int i = 0; i < t->field_count(); ++i) w.emplace_back(t->raw(i));
    wiersze.push_back(std::move(w));
    return wiersze;
}

std::string TAB_DO_REK(const Wiersz& wiersz, std::string_view alias) {
    Table* t = of_alias(alias);
    if (!t) return {};
    // Only as many fields as both sides have are written; extra values or fields are left as they
    // are.
    int n = std::min(t->field_count(), static_cast<int>(wiersz.size()));
    for (int i = 0; i < n; ++i) t->set_raw(i, wiersz[static_cast<std::size_t>(i)]);
    return {};
}

bool ZNAK_ROWNOSCI(std::string& nazwa, bool zapisz) {
    // The text is always replaced; NAZWA of the current record is written only with zapisz and a
    // selected table. The result is always true.
    nazwa = znak_rownosci_tekst(nazwa);
    if (zapisz)
        if (Table* t = current()) t->set_text(t->field_or_throw("NAZWA"), nazwa);
    return true;
}

Odwiedziny R_TABELA(std::string_view alias) {
    Odwiedziny o;
    Table* t = of_alias(alias);
    if (!t) return o;
    std::uint32_t here = t->recno();
    // Record numbers are taken in the current order, and the pointer is put back afterwards.
    for (t->go_top(); !t->eof(); t->skip()) o.rekordy.push_back(t->recno());
    o.byl.assign(o.rekordy.size(), false);
    t->go(here);
    return o;
}

std::uint32_t NIE_BYLEM(Odwiedziny& o) {
    while (o.dalej < o.rekordy.size() && o.byl[o.dalej]) ++o.dalej;
    return o.dalej < o.rekordy.size() ? o.rekordy[o.dalej] : 0;
}

void BYLEM(Odwiedziny& o, std::uint32_t rekord) {
    // Every entry with that number is marked; an unknown number changes nothing.
    for (std::size_t i = 0; i < o.rekordy.size(); ++i)
        if (o.rekordy[i] == rekord) o.byl[i] = true;
}

// The count includes every listed record, visited or not.
std::size_t LEN_TABELA(const Odwiedziny& o) { return o.rekordy.size(); }

}  // namespace torva::core
