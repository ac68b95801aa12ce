/*
 * Checks whether the logged operator can register in the sibling invoicing system. It opens that
 * system's SPOSOB and OPERATOR tables read-only from the directory named in the station settings,
 * and looks the operator up by name. A match yields the link, with the operator's record number
 * coded as one character and the printing mode. Otherwise one or two messages are shown and the
 * link stays empty.
 */
#include "purchasing/invoice_link.h"

#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

namespace torva::purchasing {

using namespace text::literals;

namespace {

// Read-only and without its index. A missing file, or an exception from the open, gives null
// instead of an error.
std::unique_ptr<xbase::Table> otworz(const std::filesystem::path& katalog, const char* plik) {
    const auto p = sys::resolve_path(katalog / plik);
    if (!sys::file_exists(p)) return nullptr;
    xbase::TableOptions o;
    o.read_only = true;
    o.open_index = false;
    try {
        return xbase::Table::open(p, o).table;
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

SprawdzenieLacza SPRAWDZ_FAKTURY() {
    SprawdzenieLacza w;
    const auto& r = core::rs();
    // No directory is named: the result is empty, no message is shown, and klawisz stays 0.
    if (core::ALLTRIM(r.DO_FAKTUR).empty()) return w;
    const auto katalog = core::sciezka_dysku(core::ALLTRIM(r.DO_FAKTUR));
    bool jest = false;
    if (katalog) {
        auto sposob = otworz(*katalog, "SPOSOB.DBF");
        auto operatorzy = sposob ? otworz(*katalog, "OPERATOR.DBF") : nullptr;
        if (sposob && operatorzy) {
            const int f = operatorzy->field_index("NAZWISKO");
            for (operatorzy->go_top(); f >= 0 && !operatorzy->eof(); operatorzy->skip())
                if (!operatorzy->deleted() &&
                    core::ALLTRIM(operatorzy->raw(f)) == core::ALLTRIM(r.NAZWISKO_OPERATORA) &&
                    !core::ALLTRIM(r.NAZWISKO_OPERATORA).empty()) {
                    w.lacze.katalog = core::ALLTRIM(r.DO_FAKTUR);
                    // The record number itself becomes the character code; record 5 gives the
                    // character with code 5.
                    w.lacze.operator_nr = std::string(1, static_cast<char>(operatorzy->recno()));
                    sposob->go_top();
                    const int s = sposob->field_index("SPOSOB");
                    if (s >= 0 && !sposob->eof()) w.lacze.sposob = core::ALLTRIM(sposob->raw(s));
                    return w;
                }
            // Reached only when both tables opened but no record matched; this selects the
            // not-on-the-list message.
            jest = true;
        }
    }
    if (jest) {
        w.klawisz = core::KOMUNIK({std::string("Nie ma Cię na liście operatorów"_mz), "w systemie \"FAKTURY\""});
        // Esc on the first message skips the second.
        if (w.klawisz == 27) return w;
    }
    w.klawisz = core::KOMUNIK({std::string("Brak możliwości rejestracji"_mz), "w systemie \"FAKTURY\""});
    return w;
}

}  // namespace torva::purchasing
