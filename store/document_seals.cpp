/*
 * Detects DOWODY documents whose DD seal no longer matches their fields and appends a dated line
 * for each one to a text file in the shop's directory. check_document_seals recomputes each
 * non-blank seal from the raw fields and collects the mismatches. note_changed_documents formats
 * them with changed_document_line and appends them. The caller reads its false result as a signal
 * to keep the seal column.
 */
#include "store/document_seals.h"

#include <fstream>

#include "core/seals.h"
#include "sys/files.h"

namespace torva::store {

std::vector<SealMismatch> check_document_seals(xbase::Table& t) {
    std::vector<SealMismatch> out;
    const int dd = t.field_index("DD");
    // A table without DD gives an empty list, while one with DD but missing any of the other five
    // fields throws.
    if (dd < 0) return out;
    const int data = t.field_or_throw("DATA"), kontrahent = t.field_or_throw("KONTRAHENT"),
              numer = t.field_or_throw("NUMER"), ro = t.field_or_throw("RO"),
              towary_d = t.field_or_throw("TOWARY_D");
    t.set_hide_deleted(false);
    for (std::uint32_t n = 1; n <= t.record_count(); ++n) {
        t.go(n);
        const std::string_view seal = t.raw(dd);
        if (seal.find_first_not_of(' ') == std::string_view::npos) continue;
        // The raw field texts are sealed and compared, but the report keeps the text() forms of
        // the fields.
        if (seal != core::KODUJ_DOWODY(t.raw(data), t.raw(kontrahent), t.raw(numer), t.raw(ro), t.raw(towary_d)))
            out.push_back({n, t.text(data), t.text(kontrahent), t.text(numer), t.text(ro)});
    }
    return out;
}

namespace {

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// "yyyymmdd" as "yyyy.mm.dd"; anything else as it stands.
std::string dotted(const std::string& date) {
    // Any value that is not exactly 8 characters long is trimmed and returned as it stands; for
    // example, "12345678" becomes "1234.56.78".
    if (date.size() != 8) return trimmed(date);
    return date.substr(0, 4) + "." + date.substr(4, 2) + "." + date.substr(6, 2);
}

}  // namespace

std::string changed_document_line(const sys::Date& today, int shop_number, const SealMismatch& d) {
    return dotted(today.text()) + " sklep " + std::to_string(shop_number) + " dokument " + trimmed(d.numer) +
           " z dnia " + dotted(d.data) + " kontrahent " + trimmed(d.kontrahent) + " RO " + trimmed(d.ro) +
           " rekord " + std::to_string(d.record);
}

bool note_changed_documents(const std::filesystem::path& shop_dir, int shop_number, const sys::Date& today,
                            const std::vector<SealMismatch>& documents) {
    // An empty list returns true without opening or creating the file.
    if (documents.empty()) return true;
    const std::filesystem::path file =
        sys::file_exists(shop_dir / kChangedDocumentsFile) ? sys::resolve_path(shop_dir / kChangedDocumentsFile)
                                                           : shop_dir / kChangedDocumentsFile;
    sys::FileWriter out(file, sys::WriteMode::Append);
    // Each line ends with CR LF.
    for (const SealMismatch& d : documents) out << changed_document_line(today, shop_number, d) << "\r\n";
    try {
        // Only a failure while finishing the write is turned into false; an error raised while
        // opening the writer propagates to the caller.
        out.finish();
        return true;
    } catch (const sys::SysError&) {
        return false;  // the caller keeps the seals and says why
    }
}

}  // namespace torva::store
