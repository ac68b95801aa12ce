// The indexing journal I_K.DBF in the root: one record per indexing run, of
// the root or of a shop, naming the table whose tags are being built, so
// that a run that died there is repaired by the next one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace torva::store {

class IndexJournal {
 public:
    // Mode 0 of the journal: creates I_K.DBF in `root` when missing; when
    // its last record names a table (PLIK not blank) that exists in that
    // run's directory (SCIEZKA: "" for the root, "S_4/" for a shop), the run
    // died while building that table's tags: the table is held exclusively,
    // its index file erased and its header's record count set to the records
    // the file holds (no record is added). A table another station holds is
    // left alone. Then appends this run's record: today, the time "HH:MM"
    // and SCIEZKA = `dir`, this run's directory. Modes 1 and 2 write this
    // run's own record, whatever other stations' runs append meanwhile.
    static IndexJournal start(const std::filesystem::path& root, std::string_view dir);

    // Mode 1: the table (its alias) whose tags are built now and its record
    // count, in this run's directory.
    void table(std::string_view alias, std::uint32_t records);
    // Mode 1 for a table elsewhere: `dir` is the table's own directory as
    // SCIEZKA names it ("" the root, "S_4/GRAFIKA/"), so that the repair of
    // a dead run finds the file (PLIK holds 8 characters: the alias alone).
    void table(std::string_view dir, std::string_view alias, std::uint32_t records);
    // Mode 2: the run ended; PLIK blank and REKORD 0.
    void end();

    // This run's directory ("" the root, "S_4/").
    const std::string& dir() const { return dir_; }

    // The table that start() repaired, if any.
    const std::optional<std::string>& repaired() const { return repaired_; }

 private:
    IndexJournal(std::filesystem::path file, std::uint32_t record, std::string dir)
        : file_(std::move(file)), record_(record), dir_(std::move(dir)) {}
    void write(std::string_view sciezka, std::string_view plik, std::uint32_t rekord);

    std::filesystem::path file_;
    std::uint32_t record_;  // this run's record
    std::string dir_;
    std::optional<std::string> repaired_;
};

}  // namespace torva::store
