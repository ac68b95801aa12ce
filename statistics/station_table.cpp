/*
 * Manages a scratch table for the current station, named by STACJA, or by XSTACJA when STACJA is
 * empty, under SCIEZKA. The constructor deletes any old file and its index before creating the
 * table, and leaves t_ empty when creation fails. The destructor closes the table and deletes both
 * the .DBF and the .CDX.
 */
#include "statistics/station_table.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::statistics {

using namespace torva::text::literals;

std::filesystem::path TabelaStacji::plik() {
    const auto& r = core::rs();
    return sys::resolve_path(r.SCIEZKA + core::ALLTRIM(r.STACJA.empty() ? r.XSTACJA : r.STACJA) + ".DBF");
}

TabelaStacji::TabelaStacji(const std::vector<xbase::FieldSpec>& pola) {
    usun();
    try {
        t_ = xbase::Table::create(plik(), pola).table;
    } catch (const std::exception& e) {
        // The report ends; the operator is told which file and why.
        t_.reset();
        core::KOMUNIK({std::string("Nie można utworzyć pliku "_mz) + plik().filename().string(), e.what()});
    }
}

TabelaStacji::~TabelaStacji() {
    zamknij();
    usun();
}

void TabelaStacji::zamknij() {
    if (t_) t_->close();
    t_.reset();
}

void TabelaStacji::usun() {
    // Errors from removing the files go into ec, so a file that is absent does not throw.
    std::error_code ec;
    const auto p = plik();
    sys::remove_file(p, ec);
    sys::remove_file(std::filesystem::path(p).replace_extension(".CDX"), ec);
}

}  // namespace torva::statistics
