#include "store/index_journal.h"

#include "store/creator.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/share.h"
#include "xbase/dbf_file.h"
#include "xbase/table.h"
#include "xbase/table_error.h"

namespace torva::store {
namespace {

using xbase::Table;
using xbase::TableError;

constexpr std::uint64_t kWaitMs = 5000;

std::unique_ptr<Table> open_journal(const std::filesystem::path& file) {
    const std::uint64_t until = sys::ticks_ms() + kWaitMs;
    for (;;) {
        auto opened = Table::open(file, {true, false});
        if (opened.status == sys::OpenStatus::Ok) return std::move(opened.table);
        if (opened.status == sys::OpenStatus::NotFound || sys::ticks_ms() >= until)
            throw TableError(TableError::Kind::Io, file.string(), "the indexing journal cannot be opened");
        sys::sleep_ms(50);
    }
}

template <typename Try>
void wait_for(Try attempt, const std::filesystem::path& file, const char* what) {
    const std::uint64_t until = sys::ticks_ms() + kWaitMs;
    while (attempt() != xbase::LockStatus::Ok) {
        if (sys::ticks_ms() >= until) throw TableError(TableError::Kind::Io, file.string(), what);
        sys::sleep_ms(50);
    }
}

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return std::string(s);
}

// The table of a run that died while its tags were built: held exclusively,
// its index erased and its record count made that of the file.
bool repair(const std::filesystem::path& dbf) {
    auto opened = xbase::DbfFile::open(dbf, false);
    if (opened.status != sys::OpenStatus::Ok) return false;  // gone, or another station works on it
    std::filesystem::path cdx = dbf;
    cdx.replace_extension(".CDX");
    if (sys::file_exists(cdx)) sys::remove_file(sys::resolve_path(cdx));
    // The count taken from the file's size, a torn last record cut off.
    opened.file->truncate(opened.file->count());
    opened.file->sync();
    return true;
}

}  // namespace

IndexJournal IndexJournal::start(const std::filesystem::path& root, std::string_view dir) {
    const TableSpec* spec = find_table(Home::Root, "I_K");
    create_table(root, *spec, {});
    // A journal of an older version gets SCIEZKA, every record kept; held by
    // another station's run at this moment, it gets it at a later start.
    upgrade_table(root, *spec, Stage::Indexing, {});
    const std::filesystem::path file = sys::resolve_path(table_file(root, *spec));
    auto journal = open_journal(file);

    std::optional<std::string> repaired;
    journal->set_hide_deleted(false);
    if (journal->record_count() > 0) {
        journal->go(journal->record_count());
        const std::string plik = trimmed(journal->raw(journal->field_or_throw("PLIK")));
        // The dead run's own directory, which the journal keeps for this.
        const int sciezka_field = journal->field_index("SCIEZKA");
        const std::string last_dir = sciezka_field < 0 ? std::string(dir) : trimmed(journal->raw(sciezka_field));
        const std::filesystem::path rel = sys::normalize_path(last_dir + plik + ".DBF");
        const std::filesystem::path dbf = root / rel;
        // A record that names a file outside the tree (an absolute SCIEZKA,
        // a ".." above the root) or a directory is not followed.
        const auto info = plik.empty() || !sys::stays_below(rel) ? std::nullopt : sys::file_info(dbf);
        if (info && !info->directory && repair(sys::resolve_path(dbf))) repaired = plik;
    }

    wait_for([&] { return journal->append_blank(); }, file, "no record could be added to the indexing journal");
    const std::uint32_t record = journal->recno();
    journal->set_text(journal->field_or_throw("DATA"), sys::today().text());
    journal->set_text(journal->field_or_throw("GODZINA"), sys::time_text().substr(0, 5));
    if (int f = journal->field_index("SCIEZKA"); f >= 0) journal->set_text(f, dir);
    journal->unlock_all();
    journal->close();

    IndexJournal j(file, record, std::string(dir));
    j.repaired_ = std::move(repaired);
    return j;
}

void IndexJournal::write(std::string_view sciezka, std::string_view plik, std::uint32_t rekord) {
    auto journal = open_journal(file_);
    journal->set_hide_deleted(false);
    journal->go(record_);
    wait_for([&] { return journal->lock_record(); }, file_, "the indexing journal's record is locked");
    journal->set_text(journal->field_or_throw("PLIK"), plik);
    journal->set_scaled(journal->field_or_throw("REKORD"), rekord);
    if (int f = journal->field_index("SCIEZKA"); f >= 0) journal->set_text(f, sciezka);
    journal->unlock_all();
    journal->close();
}

void IndexJournal::table(std::string_view alias, std::uint32_t records) { write(dir_, alias, records); }

void IndexJournal::table(std::string_view dir, std::string_view alias, std::uint32_t records) {
    write(dir, alias, records);
}

void IndexJournal::end() { write(dir_, "", 0); }

}  // namespace torva::store
