// The report rows of the shop package merge and their transfer to the
// sibling report system (its directory DO_RAPORTU of the station settings).
#pragma once

#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::exchange {

// The tables the report rows are made from and written to, held by the caller.
struct TabeleRaportu {
    xbase::Table* rap_kas = nullptr;
    xbase::Table* rap_fin = nullptr;
    xbase::Table* doby_vat = nullptr;  // the shop's tables; any may be missing
    xbase::Table* doby = nullptr;
    xbase::Table* dowody = nullptr;
    xbase::Table* kasa = nullptr;
};

// The rows of PLIK_DO_RAPORTU for the dates (ascending; "00000000" skipped)
// of the shop whose short code is `sklep`.
void wiersze_raportu(const TabeleRaportu& t, const std::vector<std::string>& daty, const std::string& sklep);

// W_RAPORCIE: the rows of RAP_FIN and RAP_KAS moved into FINANSE and KASY of
// the report system, when its directory holds Q.EXE, FINANSE.CDX and
// KASY.CDX. A report table is held exclusively and its index rebuilt in
// byte order before its first write; one that cannot be held is named in a
// message and the log, and its queue rows wait for the next merge.
// Returns false when a queue or a report table could not be held.
bool W_RAPORCIE();

}  // namespace torva::exchange
