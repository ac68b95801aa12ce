// Saving a sales invoice made from receipts as one unit of work: its lines
// (SPRZEDAZ), the receipts it was made from (NUMERY_P), its header
// (FAKTURY), the counter (NUMERY) and the marks of the receipt lines
// (HISTORIA). Every table is held whole before the first write; a kill at
// any point leaves the invoice whole or absent.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/invoice_lines.h"
#include "sys/clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace torva::invoicing {

// One line of the invoice as written to SPRZEDAZ.
struct PozycjaFaktury {
    std::string nazwa, rodzajt, jednostka, kod, vat, sww, pkwiu;
    core::Decimal cena{0, 2};    // unit price before discount
    core::Decimal ilosc{0, 3};
    core::Decimal rabat{0, 2};
    bool opakowanie = false;     // returnable packaging (goods kind "O"/"o")
    core::Decimal wartosc() const { return (ilosc * cena).rounded(2) - rabat; }
};

struct Faktura {
    char rodzaj = 'V';             // 'V' VAT invoice, 'P' simplified
    long nr = 0;                   // the sequence number ('V')
    std::string numer;             // as stored
    sys::Date data;
    long odbiorca = 0;
    std::string kasa;              // the register ('P')
    std::string numer_i;           // the tax number on the receipt ('P')
    std::vector<PozycjaFaktury> pozycje;
    std::vector<std::string> paragony;        // the PARAGONY entries
    std::vector<std::uint32_t> rekordy;       // HISTORIA records to mark
    core::TabVatu tab;
    Sloty sloty;                              // goods lines, packaging apart
    core::Decimal poza_vat{0, 2};             // packaging total
    int sposob = 1;
    int dni = 0;
    sys::Date termin;                         // due date typed (empty: date + days)
    bool laczone = false;                     // equal goods summed
    bool powtorka = false;                    // a repeat: earlier rows get "*"
    core::Decimal razem() const { return sloty.razem + poza_vat; }
    bool gotowka() const { return sposob == 1 && dni == 0 && termin.empty(); }
};

// The invoice lines made from the chosen receipt lines and the shop's goods
// cards (alias KARTOTEKA; the register code read from each line's HISTORIA
// record): a line joins an earlier one of the same code and price when
// `sumuj`; with `rabat` the lines' discounts are carried. `brak` names the
// first line whose card is missing (then nothing else counts).
struct Pozycje {
    std::vector<PozycjaFaktury> pozycje;
    std::optional<LiniaParagonu> brak;
};
Pozycje zbuduj_pozycje(const std::vector<LiniaParagonu>& linie, bool sumuj, bool rabat, const core::TabVatu& tab);

enum class Zapis {
    Zapisano,
    Zajete,     // a table could not be held: nothing written
};

// What the saves of the invoicing documents share, over tables open under
// `aliasy`. trzymaj_tabele holds each whole (waits up to `sekundy` for
// each); false, with every hold it took let go, when one stays held or is
// not open. zapisz_jako_jednostke then runs `zapis` in one unit of work
// `nazwa` (its data `dane`) whose journal lies in `katalog` and which
// covers the tables: they are committed, the unit ends and the holds go.
// When `zapis` throws, the tables are closed, the unit gives back what it
// wrote and the throw goes on.
bool trzymaj_tabele(const std::vector<std::string>& aliasy, double sekundy);
void zapisz_jako_jednostke(const std::vector<std::string>& aliasy, const std::filesystem::path& katalog,
                           std::string_view nazwa, std::string_view dane, const std::function<void()>& zapis);

// The invoice that already holds the sale of one of the receipts, as
// "F-RA VAT <number>" or "F-RA UPR. <number>": a VAT invoice whose number
// marks the receipts' lines in HISTORIA (records `rekordy`, alias
// HISTORIA), or a simplified invoice in FAKTURY of a receipt's date,
// register and fiscal number (entries `paragony`). The invoice of kind
// `rodzaj` and number `numer` itself is not counted (a repeat, a simplified
// invoice saved again). Empty when none. Read from the tables as they are:
// the saves decide under FAKTURY held whole.
std::optional<std::string> faktura_paragonow(const std::vector<std::uint32_t>& rekordy,
                                             const std::vector<std::string>& paragony, char rodzaj,
                                             std::string_view numer);
// The fiscal number of a receipt entry of PARAGONY, four digits at least
// ("0032"): the number a simplified invoice of the receipt begins with.
std::string fiskalny_paragonu(const std::string& paragon);

// FAKTURY_ZAPISZ over the tables open under the aliases SPRZEDAZ, NUMERY_P,
// FAKTURY, NUMERY (kind 'V') and HISTORIA (kind 'V'): holds each whole
// (waits up to `sekundy`), then writes everything in one unit of work.
// Nothing is written when any of them stays held. A new invoice of receipts
// that another invoice holds already (faktura_paragonow, under the holds)
// is FP, outside the registers' sums, so that the sale counts once; that
// invoice is then named in `inna` when given.
Zapis FAKTURY_ZAPISZ(const Faktura& f, double sekundy = 5, std::string* inna = nullptr);

// The header of an invoice of the kind and number in the year, by tag
// F_NUMER of FAKTURY (alias FAKTURY); 0 when none.
std::uint32_t zapisana_faktura(char rodzaj, std::string_view numer, int rok);

}  // namespace torva::invoicing
