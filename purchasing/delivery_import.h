// The import of a delivery file DOWODY.TXT from a medium or from the inbox
// C:\DOWODY into the supplier document tables under DOWODY\, each line
// checked against the supplier's offer on the way in (marks ZGODNE "1".."4",
// lines logged in LOG_DOST). Each document is one unit of work: its lines
// and log lines are written with both tables held whole under a journal in
// DOWODY\; a process stopped part way leaves nothing of the document (the
// unit is undone by the next import or look at the list of tables), so the
// file imported again brings the document in whole.
#pragma once

#include "core/decimal.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace torva::purchasing {

// The whole import: the source (a medium of the station's allowed drives,
// or F2 the files of C:\DOWODY), then the file. True when a file was taken
// in (also when its documents were on disk already); false on cancel or
// failure.
bool WCZYTAJ_DOWODY();

// The import of one chosen file: its work copy DOWODY\<station>.DOW, the
// checks, the supplier, the operator's yes, the table, the documents not
// yet there. A document whose tables stay held elsewhere (the lock
// dialogue given up) is not taken, nor any after it. The work copy is
// erased at the end whatever happens.
bool wczytaj_plik_dowodow(const std::filesystem::path& plik);

// The list of the supplier document tables under DOWODY\, one entry per
// table: supplier name (20) │ date │ the supplier's margin (9.2), then the
// table's name (8) and the supplier's record number (6); sorted by name and
// date. A table whose exchange code names no supplier is listed without.
std::vector<std::string> lista_tabel_dowodow();

// --- the offer check ----------------------------------------------------------------

// One approved offer of OD_KOGO.
struct Oferta {
    std::string dostawca;  // offer supplier code
    core::Decimal cena;
    bool awaryjna = false;  // STER_1 "Z": emergency supply
};

// The offers by barcode (trimmed), read once per import.
class Oferty {
public:
    void dodaj(const std::string& kod, Oferta o);
    // The offer of this supplier for the barcode.
    const Oferta* dostawcy(const std::string& kod, const std::string& dostawca) const;
    // The cheapest offer of any supplier for the barcode.
    const Oferta* najtansza(const std::string& kod) const;
    bool ma_dostawce(const std::string& dostawca) const;

private:
    std::unordered_map<std::string, std::vector<Oferta>> kody_;
    std::unordered_map<std::string, bool> dostawcy_;
};

// The outcome of the check of one line: ZGODNE ("" none), the offer price
// for C_OFERTA (0 when none was found), the LOG_DOST code (0 none).
struct WynikOferty {
    std::string zgodne;
    core::Decimal c_oferta;
    int log = 0;
};
// `kod_pliku`: the barcode as the file gave it; `kod`: the same when valid.
WynikOferty sprawdz_oferte(const Oferty& oferty, const std::string& dostawca_oferty, const std::string& kod_pliku,
                           const std::string& kod, core::Decimal cena_z);

}  // namespace torva::purchasing
