// The sales VAT register of the current shop (main item 21): the invoices
// (kinds V, U, P) or the correcting invoices (K) of a period within one
// year, from the shop's FAKTURY or, when it is there with its index, the
// year copy S_<n>/ROK_<yyyy>/FAKTURY; printed in halves on a character
// printer or as wide pages through the Windows print program.
//
// The sales structure by VAT rate (submenu 2 item 27) reads the same
// documents.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/register_pages.h"
#include "sys/clock.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// One FAKTURY header as the registers read it.
struct DokumentSprzedazy {
    std::uint32_t rekord = 0;
    char rodzaj = ' ';          // CZY_V
    std::string numer;          // trimmed
    sys::Date data, data_pot;
    long odbiorca = 0;
    char kasa = ' ';            // the register field: "P" for a corrected simplified invoice
    std::string dod_jpk;
    bool do_paragonow = false;  // FP: its receipts are counted in their day's individual sales
    core::Decimal razem{0, 2}, poza_vat{0, 2};
    // Net and tax per slot: 0 first rate (_22), 1 second (_7), 2 third (_3),
    // 3 fourth (_12); then the 0 % and exempt nets.
    core::Decimal netto[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}}, vat[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    core::Decimal kwota_0{0, 2}, kwota_zw{0, 2};

    // Whether its amounts add to the registers' totals: not an invoice made
    // from receipts of an earlier day, whose sale is in that day's
    // individual sales.
    bool w_sumach() const { return !do_paragonow; }
    // A document takes part when any of its amounts is not zero (a
    // correction that only moves a line to another rate has a zero total).
    bool ma_kwoty() const;
    // The net fields plus the tax fields plus POZA_VAT.
    core::Decimal brutto() const;
    // The date it is registered under: a correction's confirmation date when
    // set, else the document's date.
    sys::Date data_rejestru() const;
};

// Reads the current record of a FAKTURY table (missing fields read as empty).
DokumentSprzedazy czytaj_dokument(const xbase::Table& t);

// The source of the year `rok`: "S_<n>/ROK_<yyyy>/FAKTURY" when that table and
// its index both exist, else the shop's "S_<n>/FAKTURY" (without extension).
std::string zrodlo_faktur(int rok);

// The period of a sales register screen, both dates in one year: the line
// " UWZGLĘDNIĆ OKRES OD ... DO ... " on row 5. False on Esc or F10.
bool okres_sprzedazy(sys::Date& od, sys::Date& do_);

// The FAKTURY of the year `rok` (zrodlo_faktur) opened shared in a fresh
// work area, every other table closed first. With `z_data_pot` a table
// without DATA_POT is closed again after "KONIECZNE INDEKSOWANIE !".
// Null when it is not open.
xbase::Table* faktury_roku(int rok, bool z_data_pot);

enum class RejestrSprzedazy { Faktury, Korekty };

// The documents of the register in the period, in the order of their
// register date, through a temporary order of the table.
std::vector<DokumentSprzedazy> dokumenty_rejestru(xbase::Table& faktury, RejestrSprzedazy rodzaj, const sys::Date& od,
                                                 const sys::Date& do_);

// A buyer as the register prints it.
struct OdbiorcaRejestru {
    std::string nazwa, adres, numer;
};

// The register's pages from its documents: the VAT table labels the rate
// columns, the fourth rate's only while the table enables it.
Rejestr rejestr_sprzedazy(const std::vector<DokumentSprzedazy>& dokumenty, const std::map<long, OdbiorcaRejestru>& odbiorcy,
                          RejestrSprzedazy rodzaj, const sys::Date& od, const sys::Date& do_, const core::TabVatu& tab,
                          const std::string& podatnik);

// "yyyy.mm.dd".
std::string data_rejestru(const sys::Date& d);

// VAT: the dialogue and the printout.
void VAT();

}  // namespace torva::invoicing
