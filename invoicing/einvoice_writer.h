// The FA (2) e-invoice document of a saved sales or correcting invoice:
// eFAKTURY\<year>\<kind>_<number with "_" for "/">.XML, then the offer to
// send it to the e-invoice service. E-invoices are on while KSEF_UST.DBF is
// in the working directory.
#pragma once

#include "core/decimal.h"
#include "invoicing/einvoice_handover.h"
#include "invoicing/einvoice_xml.h"
#include "sys/clock.h"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace torva::xbase {
class Table;
}

namespace torva::invoicing {

// The seller's data (FIRMA). Texts in the internal code page.
struct FirmaEfaktury {
    std::string nazwa, adres, numer, email, etel, erach, ebank, ekrs, eregon, ebdo;
};

// A buyer record (ODBIORCA).
struct OdbiorcaEfaktury {
    std::string nazwa, adres, numer, bank, inne, ekod_p, emiejsce, enr_domu;
};

// The invoice header (FAKTURY) as saved. Slots in the order of the VAT
// table: KWOTA_22/VAT_22, KWOTA_7/VAT_7, KWOTA_3/VAT_3, KWOTA_12/VAT_12.
struct NaglowekEfaktury {
    char czy_v = 'V';
    std::string numer;
    sys::Date data;
    std::array<core::Decimal, 4> netto{};
    std::array<core::Decimal, 4> vat{};
    core::Decimal kwota_0, kwota_zw, razem;
};

struct WejscieEfaktury {
    FirmaEfaktury firma;
    OdbiorcaEfaktury odbiorca;                        // the invoice's own buyer
    std::optional<OdbiorcaEfaktury> odbiorca_pozycji; // the buyer record named by hand-over item 8
    NaglowekEfaktury naglowek;
    std::array<std::string, 4> stawki{"23", "8", "5", "4"};  // labels of the four slots
    std::string miasto;                               // the shop's town
    DaneEfaktury dane;
};

// The input read from positioned records: FIRMA, ODBIORCA (at the invoice's
// buyer; the record of hand-over item 8 is read and the table put back) and
// the FAKTURY header; the rate labels of the invoice date, the shop's town
// from the run state.
WejscieEfaktury wejscie_z_tabel(xbase::Table& firma, xbase::Table& odbiorca, const xbase::Table& faktury,
                                const DaneEfaktury& dane);

struct DokumentEfaktury {
    std::string tekst;    // the whole file; empty when refused
    std::string blad;     // why no document was written (a screen message)
    std::string uwaga;    // a warning for the day log
};

// The document. `teraz` is the local time of its making.
DokumentEfaktury dokument_efaktury(const WejscieEfaktury& w, const sys::DateTime& teraz);

// eFAKTURY\<year>\<kind>_<number>.XML.
std::filesystem::path EFAKTURY_NAZWA_PLIKU_XML(const NaglowekEfaktury& n);

// The local time as UTC, "yyyy-mm-ddThh:mm:ssZ".
std::string czas_utc(const sys::DateTime& lokalny);

struct WynikEfaktury {
    bool zapisany = false;
    bool wyslany = false;  // the service took it
    std::filesystem::path plik;
    std::string blad;
};

// Writes the document (nothing when e-invoices are off) and hands it to the
// service client with the seller's number, asking first when `nAsk` is 1;
// `faktury` positioned at the invoice's header takes the service's answer.
// A refused document is shown and logged.
WynikEfaktury EFAKTURY_TWORZ_XML(const WejscieEfaktury& w, int nAsk, xbase::Table* faktury = nullptr);

// The buyer's identification ("DE 123456789" -> KodUE DE, NrVatUE ...).
void DODAJ_NIP_KONTRAHENTA(DokumentXml& x, const OdbiorcaEfaktury& o);
// The payment form of the method text.
void EFAKTURY_FORMA_PLATNOSCI(DokumentXml& x, std::string_view sposob);
// The footer: extra texts and the registers.
void EFAKTURY_STOPKA(DokumentXml& x, const FirmaEfaktury& f, const PlatnoscEfaktury& p);

}  // namespace torva::invoicing
