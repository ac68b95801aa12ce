/*
 * Decides and carries out the trim of one readout file. split_lines cuts the file's bytes at CR
 * LF, plan_readout_trim picks Keep, Cut or Erase from those lines, and trim_readout_file applies
 * the plan while holding the file exclusively. field, is_receipt_line and line_date read the
 * tab-separated fields of lines that start with "$".
 */
#include "store/readout_trim.h"

#include <optional>

#include "sys/files.h"
#include "sys/share.h"

namespace torva::store {
namespace {

// Field k (1-based) of a record line: the text between "$" or the
// (k-1)-th TAB and the next TAB.
std::string_view field(std::string_view line, int k) {
    // Position 0 is the "$", so field 1 starts at 1. For "$1\tA\tB", field 1 is "1" and field 2 is
    // "A". Asking past the last tab gives an empty view.
    std::size_t start = 1;
    for (int i = 1; i < k; ++i) {
        std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) return {};
        start = tab + 1;
    }
    std::size_t end = line.find('\t', start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

bool is_receipt_line(std::string_view line) {
    if (line.empty() || line[0] != '$') return false;
    std::string_view kind = field(line, 1);
    while (!kind.empty() && kind.front() == ' ') kind.remove_prefix(1);
    while (!kind.empty() && kind.back() == ' ') kind.remove_suffix(1);
    // Receipts are the lines whose first field, with blanks trimmed, is "0" or "1".
    return kind == "0" || kind == "1";
}

// Field 9: "yy-mm-dd", the year in the 2000s. Nothing when it is no date.
std::optional<sys::Date> line_date(std::string_view line) {
    std::string_view d = field(line, 9);
    // Only positions 0-1, 3-4 and 6-7 are read, so "yy-mm-dd" becomes "20yymmdd". The separators
    // are not checked; Date::parse decides whether the result is a date.
    if (d.size() < 8) return std::nullopt;
    std::string text = "20";
    text += d.substr(0, 2);
    text += d.substr(3, 2);
    text += d.substr(6, 2);
    return sys::Date::parse(text);
}

std::vector<std::string> split_lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // A last line without CR LF is still kept. A file that ends in CR LF gives no empty line
        // after it.
        std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(bytes.substr(start));
            break;
        }
        lines.push_back(bytes.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

TrimPlan plan_readout_trim(const std::vector<std::string>& lines, sys::Date cutoff,
                           const InHistory& in_history) {
    // Read to its end: the last line that is not empty is the import's last.
    std::optional<std::size_t> last;
    for (std::size_t i = lines.size(); i-- > 0;)
        if (!lines[i].empty()) {
            last = i;
            break;
        }
    // An empty file skips this check.
    if (last && !in_history(lines[*last])) return {TrimAction::Keep, 0};

    bool first_examined = true;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!is_receipt_line(lines[i])) continue;
        auto date = line_date(lines[i]);
        // A receipt with no readable date counts as old and is dropped with the others.
        bool recent = date && *date > cutoff;
        // If the very first receipt is already recent, nothing is dropped. Otherwise the cut
        // starts at the first recent receipt, so any non-receipt lines before it go too.
        if (recent) return first_examined ? TrimPlan{TrimAction::Keep, 0} : TrimPlan{TrimAction::Cut, i};
        first_examined = false;
    }
    // No recent receipt at all, which includes a file with no receipts, erases the whole file.
    return {TrimAction::Erase, 0};
}

TrimOutcome trim_readout_file(const std::filesystem::path& file, sys::Date cutoff,
                              const InHistory& in_history) {
    auto held = sys::open_file(file, sys::Access::ReadWrite, sys::Share::Exclusive);
    if (held.status == sys::OpenStatus::NotFound) return TrimOutcome::Missing;
    if (held.status == sys::OpenStatus::Busy) return TrimOutcome::Busy;
    const std::filesystem::path path = sys::resolve_path(file);
    const std::vector<std::string> lines = split_lines(held.file.read_at(0, held.file.size()));
    const TrimPlan plan = plan_readout_trim(lines, cutoff, in_history);
    switch (plan.action) {
        case TrimAction::Keep:
            return TrimOutcome::Unchanged;
        case TrimAction::Erase:
            sys::remove_file(path);  // held by us alone until it is gone
            return TrimOutcome::Erased;
        case TrimAction::Cut:
            break;
    }
    std::string copy;
    for (std::size_t i = plan.first_kept; i < lines.size(); ++i) copy += lines[i] + "\r\n";
    // An empty line closes the copy.
    copy += "\r\n";
    const std::filesystem::path scratch = path.parent_path() / "AAA.AAA";
    {
        auto out = sys::open_file(scratch, sys::Access::ReadWrite, sys::Share::Exclusive, true);
        // If the scratch file cannot be opened, the trim reports Busy and the readout file stays
        // as it was.
        if (out.status != sys::OpenStatus::Ok) return TrimOutcome::Busy;
        out.file.truncate(0);
        out.file.write_at(0, copy);
        out.file.sync();
    }
    // The whole copy is on disk before it takes the file's name.
    sys::rename_replace(scratch, path);
    return TrimOutcome::Trimmed;
}

}  // namespace torva::store
