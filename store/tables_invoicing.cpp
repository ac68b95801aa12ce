// Shop tables of the invoicing side: sales-invoice headers and lines, the
// receipts an invoice was made from, numbering, the seller's firm data and
// bank accounts, the shop's copy of the buyers and of the operators.
#include "store/tables.h"

namespace torva::store::detail {
namespace {

using S = Stage;
using K = ChangeKind;
using P = TagPhase;
using F = ShopFilter;

// ---- FAKTURY: sales-invoice headers ----
// The creator writes the first nineteen fields; the indexing adds the rest.
// Its F_DATA key reads KASA, which the created table lacks, so the creator
// makes no tags: a new FAKTURY marks the shop for a reindex.
constexpr FieldSpec kFaktury[] = {
    {"CZY_V", 'C', 1},      {"NUMER", 'C', 10},      {"DATA", 'D', 8},        {"ODBIORCA", 'N', 5},
    {"RAZEM", 'N', 9, 2},   {"POZA_VAT", 'N', 9, 2}, {"KWOTA_22", 'N', 9, 2}, {"KWOTA_12", 'N', 9, 2},
    {"KWOTA_7", 'N', 9, 2}, {"KWOTA_3", 'N', 9, 2},  {"KWOTA_0", 'N', 9, 2},  {"KWOTA_ZW", 'N', 9, 2},
    {"VAT_22", 'N', 9, 2},  {"VAT_12", 'N', 9, 2},   {"VAT_7", 'N', 9, 2},    {"VAT_3", 'N', 9, 2},
    {"SPOSOB", 'N', 1},     {"TERMIN", 'D', 8},      {"ZAPLATA", 'D', 8},
};
constexpr FieldChange kFakturyChanges[] = {
    {S::Indexing, K::Add, {"LACZNIE", 'C', 1}},
    {S::Indexing, K::Add, {"DATA_POT", 'D', 8}},
    {S::Indexing, K::Add, {"DOD_JPK", 'C', 35}},
    {S::Indexing, K::Add, {"KASA", 'C', 1}},
    {S::Indexing, K::Add, {"NUMER_I", 'C', 14}},
    {S::Indexing, K::Add, {"DATY_JPK", 'C', 16}},
    {S::Indexing, K::Add, {"N_SESJI", 'C', 40}},
    {S::Indexing, K::Add, {"N_ELEMENT", 'C', 40}},
    {S::Indexing, K::Add, {"NR_KSEF", 'C', 40}},
    {S::Indexing, K::Add, {"ESTATUS", 'C', 3}},
    {S::Indexing, K::Add, {"SERW_KSEF", 'C', 1}},
    {S::Indexing, K::Add, {"E_SKROT", 'C', 44}},
};
// F_DATA: the date, the kind (a "U" row sorts after every kind, as the
// character of code 160), the invoice number's sort key and the register.
constexpr TagSpec kFakturyTags[] = {
    {"F_DATA", "DTOS(DATA) + IIF(CZY_V <> \"U\", CZY_V, CHR(160)) + USTAW_(NUMER, CZY_V) + KASA", {},
     false, false, P::IndexingOnly},
    {"F_ODB", "STR(ODBIORCA,5,0)", {}, false, false, P::IndexingOnly},
    {"F_NUMER", "NUMER", {}, false, false, P::IndexingOnly},
};

// ---- SPRZEDAZ: sales-invoice lines ----
constexpr FieldSpec kSprzedaz[] = {
    {"NAZWA", 'C', 30},    {"RODZAJT", 'C', 1},     {"CENA", 'N', 9, 2},   {"ILOSC", 'N', 9, 3},
    {"VAT", 'C', 2},       {"TRESC", 'C', 5},       {"DOWOD", 'N', 5},     {"JAKI_DOWOD", 'C', 1},
    {"JEDNOSTKA", 'C', 3}, {"NUMER", 'C', 10},      {"DATA", 'D', 8},      {"KOD", 'C', 5},
    {"SWW", 'C', 12},      {"PKWIU", 'C', 18},      {"CZY_V", 'C', 1},     {"REKORD", 'N', 4},
    {"OPERATOR", 'N', 3},  {"JAKA_CENA", 'C', 1},   {"ODBIORCA", 'N', 5},  {"RABAT", 'N', 9, 2},
    {"KASA", 'C', 1},
};
// An older table (a goods code shorter than 13 characters, no goods kind) is
// brought up to date by the shop sales routine before it opens it, and by
// the indexing: the code takes barcodes, the quantity thousandths. The buyer
// number stays: the invoices write it and their review reads it.
constexpr FieldChange kSprzedazChanges[] = {
    {S::Indexing, K::Resize, {"KOD", 'C', 13}},
    {S::Indexing, K::Resize, {"ILOSC", 'N', 9, 3}},
    {S::Indexing, K::InsertAfter, {"RODZAJT", 'C', 1}, "NAZWA"},
    {S::Indexing, K::Add, {"RABAT", 'N', 9, 2}},
    {S::Indexing, K::Add, {"KASA", 'C', 1}},
};
constexpr TagSpec kSprzedazTags[] = {{"SP_NUMER", "CZY_V + NUMER + STR(YEAR(DATA),4,0) + KASA"}};

// ---- NUMERY_P: the receipts an invoice was made from ----
constexpr FieldSpec kNumeryP[] = {
    {"CZY_V", 'C', 1}, {"NUMER", 'C', 10}, {"ROK", 'C', 4}, {"PARAG", 'C', 30}};
constexpr TagSpec kNumeryPTags[] = {{"SP_NUMER", "CZY_V + NUMER + ROK"}};

// ---- NUMERY: the last numbers used; the indexing gives an empty table one blank record ----
constexpr FieldSpec kNumery[] = {
    {"FAKTURA", 'N', 5},  {"RACHUNEK", 'N', 5}, {"KW", 'N', 5},         {"KP", 'N', 5},
    {"DOWODY", 'N', 5},   {"PRZECENY", 'N', 5}, {"PRZECENY_2", 'N', 5}, {"KORYGUJACA", 'N', 5},
};
constexpr FieldChange kNumeryChanges[] = {{S::Indexing, K::Add, {"KORYGUJACA", 'N', 5}}};

// ---- FIRMA: the seller's data ----
constexpr FieldSpec kFirma[] = {
    {"NAZWA", 'C', 64},   {"ADRES", 'C', 64},   {"BANK", 'C', 64},    {"INNE", 'C', 64},
    {"IDENT", 'C', 23},   {"NUMER", 'C', 14},   {"F_NAZWA", 'C', 40}, {"F_ADRES", 'C', 40},
    {"S_NAZWA", 'C', 40}, {"S_ADRES", 'C', 40}, {"KONTO", 'C', 9},    {"INFO_1", 'C', 122},
    {"INFO_2", 'C', 122}, {"INFO_3", 'C', 122}, {"INFO_4", 'C', 122}, {"INFO_5", 'C', 122},
};
constexpr FieldChange kFirmaChanges[] = {
    {S::Indexing, K::Add, {"INFO_1", 'C', 122}}, {S::Indexing, K::Add, {"INFO_2", 'C', 122}},
    {S::Indexing, K::Add, {"INFO_3", 'C', 122}}, {S::Indexing, K::Add, {"INFO_4", 'C', 122}},
    {S::Indexing, K::Add, {"INFO_5", 'C', 122}},
    // The seller's structured address, bank and registers (the seller-data
    // screen adds them too).
    {S::Indexing, K::Add, {"EKOD_P", 'C', 6}},    {S::Indexing, K::Add, {"EMIEJSCE", 'C', 30}},
    {S::Indexing, K::Add, {"EULICA", 'C', 30}},   {S::Indexing, K::Add, {"ENR_DOMU", 'C', 6}},
    {S::Indexing, K::Add, {"ELOKAL", 'C', 6}},    {S::Indexing, K::Add, {"EBANK", 'C', 30}},
    {S::Indexing, K::Add, {"ERACH", 'C', 40}},    {S::Indexing, K::Add, {"ETEL", 'C', 15}},
    {S::Indexing, K::Add, {"EMAIL", 'C', 35}},    {S::Indexing, K::Add, {"EKRS", 'C', 12}},
    {S::Indexing, K::Add, {"EREGON", 'C', 12}},   {S::Indexing, K::Add, {"EBDO", 'C', 12}},
};

// ---- BANKI: the seller's bank accounts ----
constexpr FieldSpec kBanki[] = {{"BANK", 'C', 40}, {"KONTO", 'C', 40}, {"ILE", 'N', 1}};

// ---- OPERATOR (shop copy): a wider rights field than the common table ----
constexpr FieldSpec kOperator[] = {{"NAZWISKO", 'C', 26}, {"HASLO", 'C', 10}, {"XYZ", 'C', 75}};

}  // namespace

std::span<const TableSpec> shop_invoice_tables() {
    constexpr auto H = Home::Shop;
    static const TableSpec tables[] = {
        {"FAKTURY", H, "", Creator::ShopCreator, F::Any, kFaktury, kFakturyChanges, {}, kFakturyTags},
        {"SPRZEDAZ", H, "", Creator::ShopCreator, F::Any, kSprzedaz, kSprzedazChanges, {}, kSprzedazTags},
        {"NUMERY_P", H, "", Creator::ShopCreator, F::Any, kNumeryP, {}, {}, kNumeryPTags},
        {"NUMERY", H, "", Creator::ShopCreator, F::Any, kNumery, kNumeryChanges},
        {"ODBIORCA", H, "", Creator::ShopCreator, F::Any, buyer_fields(), buyer_changes(), {},
         buyer_tags()},
        {"FIRMA", H, "", Creator::ShopCreator, F::Any, kFirma, kFirmaChanges},
        {"BANKI", H, "", Creator::ShopCreator, F::Any, kBanki},
        {"OPERATOR", H, "", Creator::ShopCreator, F::Any, kOperator},
    };
    return tables;
}

}  // namespace torva::store::detail
