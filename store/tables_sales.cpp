// Shop tables of register sales and cash: the receipt history, the hourly
// and per-register sales, the day ends, VAT per register, the cash book and
// cash state, the register reports, receipt counts, loyalty gifts, and the
// card and discount tables with their returns.
#include "store/tables.h"

// Ten fields of one family for the register slots 1 to 9 and 0.
#define TORVA_SLOT(prefix, n, t, l, d) {prefix #n, t, l, d}
#define TORVA_SLOTS(p, t, l, d)                                                            \
    TORVA_SLOT(p, 1, t, l, d), TORVA_SLOT(p, 2, t, l, d), TORVA_SLOT(p, 3, t, l, d),       \
        TORVA_SLOT(p, 4, t, l, d), TORVA_SLOT(p, 5, t, l, d), TORVA_SLOT(p, 6, t, l, d),   \
        TORVA_SLOT(p, 7, t, l, d), TORVA_SLOT(p, 8, t, l, d), TORVA_SLOT(p, 9, t, l, d),   \
        TORVA_SLOT(p, 0, t, l, d)

// The pair of one hour: sales value and customers.
#define TORVA_HOUR(h, vl, vd, cl) {"GODZINA_" #h, 'N', vl, vd}, {"KLIENCI_" #h, 'N', cl, 0}
#define TORVA_HOURS_0_TO_23(vl, vd, cl)                                                     \
    TORVA_HOUR(0, vl, vd, cl), TORVA_HOUR(1, vl, vd, cl), TORVA_HOUR(2, vl, vd, cl),        \
        TORVA_HOUR(3, vl, vd, cl), TORVA_HOUR(4, vl, vd, cl), TORVA_HOUR(5, vl, vd, cl),    \
        TORVA_HOUR(6, vl, vd, cl), TORVA_HOUR(7, vl, vd, cl), TORVA_HOUR(8, vl, vd, cl),    \
        TORVA_HOUR(9, vl, vd, cl), TORVA_HOUR(10, vl, vd, cl), TORVA_HOUR(11, vl, vd, cl),  \
        TORVA_HOUR(12, vl, vd, cl), TORVA_HOUR(13, vl, vd, cl), TORVA_HOUR(14, vl, vd, cl), \
        TORVA_HOUR(15, vl, vd, cl), TORVA_HOUR(16, vl, vd, cl), TORVA_HOUR(17, vl, vd, cl), \
        TORVA_HOUR(18, vl, vd, cl), TORVA_HOUR(19, vl, vd, cl), TORVA_HOUR(20, vl, vd, cl), \
        TORVA_HOUR(21, vl, vd, cl), TORVA_HOUR(22, vl, vd, cl), TORVA_HOUR(23, vl, vd, cl)

// The receipt line, shared by HISTORIA and ZWROTY.
#define TORVA_RECEIPT_LINE                                                                   \
    {"KASA", 'C', 1}, {"DATA", 'C', 8}, {"GODZINA", 'C', 4}, {"KOD", 'C', 13},               \
        {"CENA", 'N', 9, 2}, {"ILOSC", 'N', 9, 3}, {"WARTOSC", 'N', 9, 2},                   \
        {"PARAGON", 'C', 4}, {"FISKALNY", 'C', 4}, {"NUMER_FA", 'C', 10},                    \
        {"DATA_FA", 'C', 8}, {"ODBIORCA", 'N', 5}, {"STER", 'C', 1}, {"STER_FA", 'C', 1},    \
        {"CZY_V", 'C', 1}, {"DATA_ZW", 'C', 8}, {"ILOSC_ZW", 'N', 9, 3},                     \
        {"STER_ZW", 'C', 1}, {"RABAT", 'N', 8, 2}, {"POZYCJA", 'N', 3}, {"KARTA", 'C', 1},   \
        {"BEZ_RABATU", 'N', 9, 2}, {"PLU", 'C', 5}, {"VAT", 'C', 2}, {"PUNKTY", 'N', 5}

namespace torva::store::detail {
namespace {

using S = Stage;
using K = ChangeKind;
using P = TagPhase;
using F = ShopFilter;

// ---- HISTORIA: one record per receipt line ----
constexpr FieldSpec kHistoria[] = {TORVA_RECEIPT_LINE};
constexpr FieldChange kHistoriaChanges[] = {
    {S::Indexing, K::Add, {"VAT", 'C', 2}},
    {S::Indexing, K::Add, {"PUNKTY", 'N', 5}},
};
constexpr TagSpec kHistoriaTags[] = {
    {"HISTORIA", "DATA + KASA + PARAGON + GODZINA + STR(POZYCJA,3)"},
    {"H_10", "DATA + KOD + GODZINA"},
    {"PARAGONY", "DATA + GODZINA + KASA + PARAGON"},
};

// ---- ZWROTY: receipt lines with a return (made by the shop sales routine, or empty by the shop indexing) ----
// The structure of HISTORIA plus POMYLKA.
constexpr FieldSpec kZwroty[] = {TORVA_RECEIPT_LINE, {"POMYLKA", 'C', 1}};
constexpr FieldChange kZwrotyChanges[] = {{S::Indexing, K::Add, {"POMYLKA", 'C', 1}}};
constexpr TagSpec kZwrotyTags[] = {
    {"ZWROTY", "DATA + KASA + PARAGON + STR(POZYCJA,3)"},
    {"ZWROT_ZW", "DATA_ZW"},
};

// ---- GODZINY: one record per day; hour 24 holds the day's totals ----
constexpr FieldSpec kGodziny[] = {
    {"DATA", 'C', 8},
    TORVA_HOURS_0_TO_23(9, 2, 4),
    TORVA_HOUR(24, 9, 2, 4),
    {"ZAKUP", 'N', 9, 2},
    {"VAT", 'N', 9, 2},
    {"KARTY", 'N', 9, 2},
    {"ILE_KART", 'N', 7},
    {"GODZINA", 'C', 4},
};
constexpr FieldChange kGodzinyChanges[] = {
    {S::Indexing, K::Add, {"ZAKUP", 'N', 9, 2}},
    {S::Indexing, K::Add, {"VAT", 'N', 9, 2}},
    {S::Indexing, K::Add, {"KARTY", 'N', 9, 2}},
    {S::Indexing, K::Add, {"ILE_KART", 'N', 7}},
    {S::Indexing, K::Add, {"GODZINA", 'C', 4}},
};
constexpr TagSpec kGodzinyTags[] = {{"GODZINY", "DATA"}};

// ---- KASY: sales per register and hour; created by the shop indexing ----
constexpr FieldSpec kKasy[] = {
    {"DATA", 'C', 8},
    {"KASA", 'C', 1},
    TORVA_HOURS_0_TO_23(8, 2, 3),
    TORVA_HOUR(24, 8, 2, 4),
};
constexpr TagSpec kKasyTags[] = {{"", "DATA + KASA"}};

// ---- DOBY: one day-end settlement per day ----
constexpr FieldSpec kDoby[] = {
    {"PODSTAWA", 'C', 1},   {"DATA", 'C', 8},      {"FAKTURY", 'N', 9, 2}, {"INDYWID", 'N', 9, 2},
    {"TOWARY", 'N', 9, 2},  {"USLUGI", 'N', 9, 2}, {"ZWROTY", 'N', 9, 2},
    TORVA_SLOTS("KASA_", 'N', 9, 2),
    TORVA_SLOTS("START_", 'N', 9, 2),
    TORVA_SLOTS("WYPLATY_", 'N', 9, 2),
    TORVA_SLOTS("UTARGG_", 'N', 9, 2),
    TORVA_SLOTS("UTARGC_", 'N', 9, 2),
    TORVA_SLOTS("UTARGK_", 'N', 9, 2),
    TORVA_SLOTS("WYPLATAG_", 'N', 9, 2),
    TORVA_SLOTS("WYPLATAC_", 'N', 9, 2),
    TORVA_SLOTS("WYPLATAK_", 'N', 9, 2),
    TORVA_SLOTS("WPLATAG_", 'N', 9, 2),
    TORVA_SLOTS("WPLATAC_", 'N', 9, 2),
    TORVA_SLOTS("WPLATAK_", 'N', 9, 2),
    {"RABAT_1", 'N', 8, 2}, {"RABAT_2", 'N', 8, 2}, {"RABAT_3", 'N', 8, 2}, {"RABAT_4", 'N', 8, 2},
    {"RABAT_5", 'N', 8, 2}, {"RABAT_6", 'N', 8, 2}, {"RABAT_7", 'N', 9, 2}, {"RABAT_8", 'N', 9, 2},
    {"RABAT_9", 'N', 9, 2}, {"RABAT_0", 'N', 9, 2},
    {"KWOTA_22", 'N', 9, 2},  {"VAT_22", 'N', 9, 2},  {"KWOTA_17", 'N', 9, 2}, {"VAT_17", 'N', 9, 2},
    {"KWOTA_7", 'N', 9, 2},   {"VAT_7", 'N', 9, 2},   {"KWOTA_3", 'N', 9, 2},  {"VAT_3", 'N', 9, 2},
    {"KWOTA_0", 'N', 9, 2},   {"KWOTA_ZW", 'N', 9, 2},
    {"ZKWOTA_22", 'N', 9, 2}, {"ZVAT_22", 'N', 9, 2}, {"ZKWOTA_17", 'N', 9, 2}, {"ZVAT_17", 'N', 9, 2},
    {"ZKWOTA_7", 'N', 9, 2},  {"ZVAT_7", 'N', 9, 2},  {"ZKWOTA_3", 'N', 9, 2},  {"ZVAT_3", 'N', 9, 2},
    {"ZKWOTA_0", 'N', 9, 2},  {"ZKWOTA_ZW", 'N', 9, 2},
};
constexpr TagSpec kDataOrder[] = {{"", "DATA"}};

// ---- DOBY_VAT: daily sales per register by VAT rate slot ----
constexpr FieldSpec kDobyVat[] = {
    {"DATA", 'C', 8},        {"KASA", 'C', 2},       {"SPRZEDAZ", 'N', 9, 2}, {"KWOTA_22", 'N', 9, 2},
    {"KWOTA_7", 'N', 9, 2},  {"KWOTA_12", 'N', 9, 2}, {"KWOTA_3", 'N', 9, 2}, {"KWOTA_0", 'N', 9, 2},
    {"KWOTA_ZW", 'N', 9, 2}, {"VAT_22", 'N', 9, 2},  {"VAT_7", 'N', 9, 2},    {"VAT_12", 'N', 9, 2},
    {"VAT_3", 'N', 9, 2},    {"RABAT", 'N', 9, 2},   {"NARZUT", 'N', 9, 2},
};
constexpr FieldChange kDobyVatChanges[] = {{S::Indexing, K::Add, {"NARZUT", 'N', 9, 2}}};
constexpr TagSpec kDataKasaOrder[] = {{"", "DATA + KASA"}};

// ---- KASA: the cash book ----
// The day end creates it with the flag STER_1 before OPERACJA; this creator
// does the same, so that the table has one structure whoever made it.
constexpr FieldSpec kKasa[] = {
    {"POZYCJA", 'N', 5},     {"DATA", 'C', 8},        {"DOWOD", 'C', 9},   {"TRESC", 'C', 26},
    {"PRZYCHOD", 'N', 9, 2}, {"ROZCHOD", 'N', 9, 2},  {"WYDRUK", 'C', 1},  {"FAKTURA", 'C', 10},
    {"STER_1", 'C', 1},      {"OPERACJA", 'C', 1},
};
constexpr FieldChange kKasaChanges[] = {{S::Indexing, K::Add, {"OPERACJA", 'C', 1}}};

// ---- STAN: cash state per day (made by the shop sales routine) ----
constexpr FieldSpec kStan[] = {{"DATA", 'C', 8}, {"POCZATEK", 'N', 9, 2}, {"KONIEC", 'N', 9, 2}};

// ---- KASOWY: register day report; created by the shop indexing ----
constexpr FieldSpec kKasowy[] = {
    {"DATA", 'C', 8},         {"KASA", 'C', 1},         {"GODZ_ROZ", 'C', 5},     {"GODZ_ODC", 'C', 5},
    {"STAN_P", 'N', 9, 2},    {"SPRZEDAZ", 'N', 9, 2},  {"WPLATY", 'N', 9, 2},    {"WYPLATY", 'N', 9, 2},
    {"ILOSC_PAR", 'N', 6},    {"ILOSC_KOR", 'N', 3},    {"KWOTA_KOR", 'N', 9, 2}, {"RABAT_CAL", 'N', 9, 2},
    {"RABAT_POZ", 'N', 9, 2}, {"OPAK_ZW", 'N', 9, 2},   {"OPAK_SP", 'N', 9, 2},
};

// ---- RAP_FISK: daily fiscal reports per register; created by the shop indexing ----
constexpr FieldSpec kRapFisk[] = {
    {"KASA", 'C', 2},      {"DATA", 'C', 8},        {"REKORD", 'C', 4}, {"NR_RAP", 'C', 4},
    {"PARAGONY", 'N', 6},  {"WARTOSC", 'N', 11, 2}, {"GENER", 'C', 1},  {"STER_1", 'C', 1},
};
constexpr TagSpec kRapFiskTags[] = {{"", "DATA + KASA + NR_RAP"}};

// ---- RAPORT_K: the end-of-day settlement per date and register, registers'
// totals against the receipt history; made by the settlement when missing ----
constexpr FieldSpec kRaportK[] = {
    {"DATA", 'C', 8},         {"KASA", 'C', 1},         {"R_TOWARY", 'C', 1},     {"R_KASY", 'C', 1},
    {"R_OPAKOW", 'C', 1},     {"HIST_T", 'N', 9, 2},    {"HIST_O_S", 'N', 9, 2},  {"HIST_O_K", 'N', 9, 2},
    {"KASA_T", 'N', 9, 2},    {"KASA_O_S", 'N', 9, 2},  {"KASA_O_K", 'N', 9, 2},  {"FISKALNY", 'N', 9, 2},
    {"HIST_RAB", 'N', 9, 2},  {"KASA_RAB", 'N', 9, 2},  {"HIST_NARZ", 'N', 9, 2}, {"KASA_NARZ", 'N', 9, 2},
    {"STER", 'C', 1},
};
// Tables of older versions lack the surcharges and the viewed mark.
constexpr FieldChange kRaportKChanges[] = {
    {S::Start, K::Add, {"HIST_NARZ", 'N', 9, 2}},
    {S::Start, K::Add, {"KASA_NARZ", 'N', 9, 2}},
    {S::Start, K::Add, {"STER", 'C', 1}},
};

// ---- OBROTY_A: KORVEL's staged register sales, applied to OB<n> afterwards ----
// The structure of OB<n> plus GOTOWE ("*" = applied).
constexpr FieldSpec kObrotyA[] = {
    {"KOD", 'C', 5},       {"CENA_D", 'N', 9, 2}, {"VAT", 'C', 2},        {"DOWOD", 'C', 3},
    {"TRESC", 'C', 5},     {"ILOSC", 'N', 9, 3},  {"DATA", 'C', 8},       {"CENA_Z", 'N', 9, 2},
    {"RO", 'C', 1},        {"LP", 'C', 4},        {"ROZNICA", 'N', 7, 2}, {"STAN", 'N', 12, 3},
    {"STER", 'C', 1},      {"KOD_K", 'C', 13},    {"GOTOWE", 'C', 1},
};
constexpr TagSpec kObrotyATags[] = {{"", "GOTOWE + KOD + DATA + RO + TRESC + STR(CENA_D,8,2)"}};

// ---- PARAGONY: receipt counts per day and value band; created by the shop indexing ----
constexpr FieldSpec kParagony[] = {
    {"DATA", 'C', 8}, {"KWOTA", 'C', 7}, {"ILOSC", 'N', 6}, {"WARTOSC", 'N', 10, 2}};
constexpr TagSpec kParagonyTags[] = {{"", "DATA + KWOTA"}};

// ---- A111: the end of day's work table, one row per register code and
// price of the day; made afresh by the shop sales routine for each end of
// day and opened exclusively ----
constexpr FieldSpec kA111[] = {
    {"NAZWA", 'C', 30}, {"KOD", 'C', 13},      {"ILOSC", 'N', 11, 3},
    {"CENA", 'N', 9, 2}, {"WARTOSC", 'N', 11, 2}, {"VAT", 'C', 2},
};
constexpr TagSpec kA111Tags[] = {{"", "KOD + STR(CENA,9,2)"}};

// ---- RABAT: the mark that the discount documents of earlier dates were
// written once for the shop (made by the end of day) ----
constexpr FieldSpec kRabatMark[] = {{"RABAT", 'C', 1}};

// ---- PREZENTY: loyalty gifts handed out ----
constexpr FieldSpec kPrezenty[] = {
    {"NR_KARTY", 'C', 5}, {"KOD_K", 'C', 13},    {"DATA", 'C', 8},    {"GODZINA", 'C', 4},
    {"PUNKTY", 'N', 9},   {"PREZENT", 'C', 20},  {"ODBIERA", 'C', 30}, {"NUMER", 'N', 4},
    {"OPERATOR", 'N', 2}, {"STER_1", 'C', 1},    {"SEKUNDA", 'C', 2},
};
constexpr FieldChange kPrezentyChanges[] = {{S::Indexing, K::Add, {"SEKUNDA", 'C', 2}}};
constexpr TagSpec kPrezentyTags[] = {
    {"NR_KARTY", "NR_KARTY + DATA + GODZINA + SEKUNDA"},
    {"NUMER", "STR(NUMER,4)"},
};

// ---- LISTA_P: gifts available for points ----
constexpr FieldSpec kListaP[] = {{"PREZENT", 'C', 20}, {"PUNKTY", 'N', 9}, {"STER_1", 'C', 1}};
constexpr TagSpec kListaPTags[] = {{"", "PREZENT"}};

// ---- SALDO: one date, one empty record ----
constexpr FieldSpec kSaldo[] = {{"DATA", 'D', 8}};
constexpr SeedRow kOneBlankRecord[] = {SeedRow{}};

// ---- Card and discount tables (made by SPRAWDZ_RABATY, first step of the shop creator) ----
constexpr FieldSpec kKartyNr[] = {
    {"DATA", 'C', 8},        {"GODZINA", 'C', 4}, {"KASA", 'C', 1},        {"PARAGON", 'C', 4},
    {"WARTOSC", 'N', 8, 2},  {"RABAT_PR", 'N', 2}, {"RABAT_KW", 'N', 8, 2}, {"NUMER", 'C', 13},
};
constexpr FieldChange kKartyNrChanges[] = {
    {S::Indexing, K::Add, {"STAN_P", 'N', 10}},
    {S::Indexing, K::Add, {"STAN_W", 'N', 12, 2}},
    {S::Indexing, K::Add, {"PLU", 'C', 5}},
    {S::Indexing, K::Add, {"STER_2", 'C', 1}},
    {S::Indexing, K::Add, {"GODZINA", 'C', 4}},
    {S::Indexing, K::Add, {"PRACOWNIK", 'C', 4}},
    {S::Indexing, K::Add, {"CZLONEK", 'C', 5}},
    {S::Indexing, K::Add, {"STER", 'C', 1}},
    {S::Indexing, K::Add, {"PUNKTY_W", 'N', 5}},
    {S::Indexing, K::Add, {"PUNKTY_S", 'N', 5}},
    {S::Indexing, K::Add, {"SEKUNDA", 'C', 2}},
};
// The card tables' own creator gives one unnamed order; the indexing builds
// the named tags (DO_KASY among them, which the card transfer to the
// registers reads).
constexpr TagSpec kKartyNrTags[] = {
    {"", "DATA + GODZINA + KASA + PARAGON", {}, false, false, P::CreationOnly},
    {"KARTY_NR", "DATA + GODZINA + KASA + PARAGON + SEKUNDA", {}, false, false, P::IndexingOnly},
    {"PRACOWNIK", "PRACOWNIK + DATA", "!EMPTY(PRACOWNIK)", false, false, P::IndexingOnly},
    {"CZLONEK", "CZLONEK + DATA", "!EMPTY(CZLONEK)", false, false, P::IndexingOnly},
    {"BRAKI", "DATA", "EMPTY(STER)", false, false, P::IndexingOnly},
    {"NUMER", "NUMER", {}, false, false, P::IndexingOnly},
    {"PLU", "JUSTRIGHT(PLU)", {}, false, false, P::IndexingOnly},
    {"DO_KASY", "PLU", "STER_2 = \"*\"", false, false, P::IndexingOnly},
};

constexpr FieldSpec kKarty[] = {
    {"DATA", 'C', 8},       {"GODZINA", 'C', 4},     {"KASA", 'C', 1},       {"PARAGON", 'C', 4},
    {"KOD", 'C', 13},       {"CENA", 'N', 8, 2},     {"ILOSC", 'N', 8, 3},   {"WARTOSC", 'N', 8, 2},
    {"RABAT_KW", 'N', 8, 2}, {"POZYCJA", 'C', 3},
};
constexpr FieldChange kKartyChanges[] = {
    {S::Indexing, K::Add, {"GODZINA", 'C', 4}},
    {S::Indexing, K::Add, {"POZYCJA", 'C', 3}},
    {S::Indexing, K::Add, {"PUNKTY", 'N', 5}},
};
constexpr FieldChange kRabatyChanges[] = {{S::Indexing, K::Resize, {"POZYCJA", 'C', 3}}};
constexpr TagSpec kReceiptLineOrder[] = {{"", "DATA + GODZINA + KASA + PARAGON + POZYCJA"}};

constexpr FieldSpec kRabatNr[] = {
    {"DATA", 'C', 8},       {"GODZINA", 'C', 4},     {"KASA", 'C', 1}, {"PARAGON", 'C', 4},
    {"WARTOSC", 'N', 8, 2}, {"RABAT_KW", 'N', 8, 2},
};
constexpr TagSpec kReceiptOrder[] = {{"", "DATA + GODZINA + KASA + PARAGON"}};

// ---- ZM_VAT: the moment the shop's registers took the 2019 letter order ----
// One record, made by NOWE_STAWKI_2019 at the start; no index.
constexpr FieldSpec kZmVat[] = {{"DATA", 'C', 8}, {"GODZ", 'C', 5}};

}  // namespace

std::span<const TableSpec> shop_sales_tables() {
    constexpr auto H = Home::Shop;
    static const TableSpec tables[] = {
        {"KARTY_NR", H, "", Creator::CardTables, F::Any, kKartyNr, kKartyNrChanges, {}, kKartyNrTags},
        {"KARTY", H, "", Creator::CardTables, F::Any, kKarty, kKartyChanges, {}, kReceiptLineOrder},
        {"RABATY", H, "", Creator::CardTables, F::Any, kKarty, kRabatyChanges, {}, kReceiptLineOrder},
        {"RABAT_NR", H, "", Creator::CardTables, F::Any, kRabatNr, {}, {}, kReceiptOrder},
        {"HISTORIA", H, "", Creator::ShopCreator, F::Any, kHistoria, kHistoriaChanges, {}, kHistoriaTags},
        {"ZWROTY", H, "", Creator::Elsewhere, F::Any, kZwroty, kZwrotyChanges, {}, kZwrotyTags},
        {"GODZINY", H, "", Creator::ShopCreator, F::Any, kGodziny, kGodzinyChanges, {}, kGodzinyTags},
        {"KASY", H, "", Creator::ShopIndexing, F::Any, kKasy, {}, {}, kKasyTags},
        {"DOBY", H, "", Creator::ShopCreator, F::Any, kDoby, {}, {}, kDataOrder},
        {"DOBY_VAT", H, "", Creator::ShopCreator, F::Any, kDobyVat, kDobyVatChanges, {}, kDataKasaOrder},
        {"KASA", H, "", Creator::ShopCreator, F::Any, kKasa, kKasaChanges, {}, kDataOrder},
        {"STAN", H, "", Creator::Elsewhere, F::Any, kStan, {}, {}, kDataOrder},
        {"KASOWY", H, "", Creator::ShopIndexing, F::Any, kKasowy, {}, {}, kDataKasaOrder},
        {"RAP_FISK", H, "", Creator::ShopIndexing, F::Any, kRapFisk, {}, {}, kRapFiskTags},
        {"PARAGONY", H, "", Creator::ShopIndexing, F::Any, kParagony, {}, {}, kParagonyTags},
        {"A111", H, "", Creator::Elsewhere, F::Any, kA111, {}, {}, kA111Tags},
        {"RABAT", H, "", Creator::Elsewhere, F::Any, kRabatMark},
        {"RAPORT_K", H, "", Creator::Elsewhere, F::Any, kRaportK, kRaportKChanges},
        {"OBROTY_A", H, "", Creator::Elsewhere, F::Any, kObrotyA, {}, {}, kObrotyATags},
        {"PREZENTY", H, "", Creator::ShopCreator, F::Any, kPrezenty, kPrezentyChanges, {}, kPrezentyTags},
        {"LISTA_P", H, "", Creator::ShopCreator, F::Any, kListaP, {}, {}, kListaPTags},
        {"SALDO", H, "", Creator::ShopCreator, F::Any, kSaldo, {}, {}, {}, kOneBlankRecord},
        {"ZM_VAT", H, "", Creator::Elsewhere, F::Any, kZmVat},
    };
    return tables;
}

}  // namespace torva::store::detail
