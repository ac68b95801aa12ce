#include "statistics/station_table.h"

#include "core/run_state.h"
#include "core/text_helpers.h"
#include "sys/files.h"

namespace torva::statistics {

std::filesystem::path TabelaStacji::plik() {
    const auto& r = core::rs();
    return sys::resolve_path(r.SCIEZKA + core::ALLTRIM(r.STACJA.empty() ? r.XSTACJA : r.STACJA) + ".DBF");
}

TabelaStacji::TabelaStacji(const std::vector<xbase::FieldSpec>& pola) {
    usun();
    t_ = xbase::Table::create(plik(), pola).table;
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
    std::error_code ec;
    const auto p = plik();
    std::filesystem::remove(p, ec);
    std::filesystem::remove(std::filesystem::path(p).replace_extension(".CDX"), ec);
}

}  // namespace torva::statistics
