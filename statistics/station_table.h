// The station's scratch table of a shop report: <station>.DBF in the shop
// directory, erased before it is made and again when the report ends.
#pragma once

#include "xbase/table.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace torva::statistics {

class TabelaStacji {
public:
    explicit TabelaStacji(const std::vector<xbase::FieldSpec>& pola);
    ~TabelaStacji();
    TabelaStacji(const TabelaStacji&) = delete;
    TabelaStacji& operator=(const TabelaStacji&) = delete;

    // Open exclusively until zamknij(); nothing when it could not be made
    // (the operator has been told).
    xbase::Table* tabela() { return t_.get(); }
    void zamknij();
    static std::filesystem::path plik();

private:
    void usun();
    std::unique_ptr<xbase::Table> t_;
};

}  // namespace torva::statistics
