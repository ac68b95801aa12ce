// Shop tables of goods, stock and documents: the shop header, the goods
// cards, the stock operations, the document headers, the code tables, the
// repricing logs, the shop's copies of dictionaries, the goods list of the
// TOWARY sub-directory; and the shop tables of other owners that the
// indexing handles (stocktaking crews, departments, holiday notes).
#include "store/tables.h"

#define TORVA_K_FLAGS(prefix, n) {prefix #n, 'C', 1}
#define TORVA_K_1_TO_9(p)                                                                    \
    TORVA_K_FLAGS(p, 1), TORVA_K_FLAGS(p, 2), TORVA_K_FLAGS(p, 3), TORVA_K_FLAGS(p, 4),     \
        TORVA_K_FLAGS(p, 5), TORVA_K_FLAGS(p, 6), TORVA_K_FLAGS(p, 7), TORVA_K_FLAGS(p, 8), \
        TORVA_K_FLAGS(p, 9)

namespace torva::store::detail {
namespace {

using S = Stage;
using K = ChangeKind;
using P = TagPhase;
using F = ShopFilter;

// ---- XX<n>: the shop header, exactly one record ----
// Its single record is written by the creator: "{n}" is the shop number and
// "{short}" the short code entered for the new shop.
constexpr FieldSpec kXX[] = {
    {"MAGAZYN", 'N', 6},       {"SKROT", 'C', 5},         {"SYMBOL", 'C', 5},
    {"NAZWA", 'C', 30},        {"WARTOSCP", 'N', 16, 2},  {"PRZYCHOD", 'N', 16, 2},
    {"ROZCHOD", 'N', 16, 2},   {"WARTOSCK", 'N', 16, 2},  {"PRAWDA", 'N', 16, 2},
    {"DATAR", 'D', 8},         {"DATA", 'D', 8},          {"POPRZEDNI", 'D', 8},
    {"WERSJA", 'N', 3},        {"DATA_STAN", 'D', 8},     {"D_RABAT", 'C', 1},
};
constexpr SeedValue kXXRow[] = {
    {"MAGAZYN", "{n}"}, {"NAZWA", "VEDUV Nr {n}"}, {"WERSJA", "6"}, {"SKROT", "{short}"}};
constexpr SeedRow kXXSeeds[] = {kXXRow};

// ---- MA<n>: the goods cards ----
constexpr FieldSpec kMaN[] = {
    {"KOD", 'C', 5},         {"KOD_KASA", 'C', 13},    {"DO_PRZECEN", 'C', 5},  {"RODZAJT", 'C', 1},
    {"STOISKO", 'C', 1},     {"NAZWA", 'C', 30},       {"VAT", 'C', 2},         {"SWW", 'C', 12},
    {"PKWIU", 'C', 18},      {"SKROT", 'C', 18},       {"SKROT_2", 'C', 12},    {"STER", 'C', 1},
    {"GRUPA", 'C', 2},       {"CENA_D", 'N', 9, 2},    {"JEDNOSTKA", 'C', 3},   {"ILOSCP1", 'N', 10, 3},
    {"ILOSCK1", 'N', 10, 3}, {"ILOSCP2", 'N', 10, 3},  {"ILOSCK2", 'N', 10, 3}, {"STAN", 'N', 10, 3},
    {"MINIMUM", 'N', 6},     {"MAXIMUM", 'N', 6},      {"OST_OPER", 'D', 8},    {"CENA_Z", 'N', 9, 2},
    {"CENA_STARA", 'N', 9, 2}, {"NUMER", 'C', 3},      {"DO_KASY", 'C', 1},     {"CENA_KASA", 'N', 9, 2},
    {"CENA_ID", 'N', 8, 2},  {"CENA_IZ", 'N', 8, 2},   {"JAK", 'C', 1},         {"DOSTAWCA", 'C', 5},
    TORVA_K_1_TO_9("K_"),    {"K_10", 'C', 1},
    {"I_1", 'C', 1},         {"I_2", 'C', 1},          {"I_3", 'C', 1},         {"I_4", 'C', 1},
    {"I_5", 'C', 1},         {"DZISIAJ", 'N', 9, 3},   {"NIE_LICZ", 'N', 9, 3}, {"TERMIN", 'N', 3},
    {"GRAM", 'C', 7},        {"KOD_PROD", 'C', 4},     {"ILOSC_ZB", 'N', 3},    {"GRUPA_15", 'C', 1},
    {"VAT_2010", 'C', 2},
};
constexpr FieldChange kMaNChanges[] = {
    {S::Indexing, K::Add, {"PKWIU", 'C', 18}},
    {S::Indexing, K::Add, {"TERMIN", 'N', 3}},
    {S::Indexing, K::Add, {"GRAM", 'C', 7}},
    {S::Indexing, K::Add, {"PUNKTY", 'N', 3}},
    {S::Indexing, K::Add, {"KOD_PROD", 'C', 4}},
    {S::Indexing, K::Add, {"ILOSC_ZB", 'N', 3}},
    {S::Indexing, K::Add, {"ROZNICA1", 'N', 10, 3}},
    {S::Indexing, K::Add, {"ROZNICA2", 'N', 10, 3}},
    {S::Indexing, K::Add, {"KOD_TORVA", 'C', 5}},
    {S::Indexing, K::Add, {"TYPUJ", 'C', 1}},
    {S::Indexing, K::Add, {"GRUPA_15", 'C', 1}},
    {S::Indexing, K::Add, {"KIEDY", 'C', 9}},
    {S::Indexing, K::Remove, {"TYDZIEN", 'C', 0}},
    {S::Indexing, K::InsertAfter, {"SKROT_2", 'C', 12}, "SKROT"},
};
// Tag names carry the shop number: KARTOTEKA = "MA"+n, KODY = "KO"+n, ...
constexpr TagSpec kMaNTags[] = {
    {"MA{n}", "NAZWA + STR(CENA_D,9,2)"},
    {"KO{n}", "JUSTRIGHT(KOD)"},
    {"KK{n}", "KOD_KASA"},
    {"GG{n}", "NUMER + NAZWA"},
    {"ZA{n}", "STR(CENA_Z,9,2) + NAZWA"},
    {"MM{n}", "IIF(MINIMUM > 0 .AND. MINIMUM > ILOSCK2, \" \", \"*\") + NUMER + NAZWA"},
    {"SK{n}", "SKROT"},
    {"WG{n}", "DOSTAWCA + NAZWA"},
    {"CE{n}", "STR(CENA_D,9,2) + NAZWA"},
    {"KOD_PROD", "KOD_PROD"},
};

// ---- OB<n>: stock operations ----
constexpr FieldSpec kObN[] = {
    {"KOD", 'C', 5},       {"CENA_D", 'N', 9, 2}, {"VAT", 'C', 2},        {"DOWOD", 'C', 3},
    {"TRESC", 'C', 5},     {"ILOSC", 'N', 9, 3},  {"DATA", 'C', 8},       {"CENA_Z", 'N', 9, 2},
    {"RO", 'C', 1},        {"LP", 'C', 4},        {"ROZNICA", 'N', 7, 2}, {"STAN", 'N', 12, 3},
    {"STER", 'C', 1},      {"KOD_K", 'C', 13},
};
constexpr FieldChange kObNChanges[] = {
    {S::Indexing, K::Add, {"STAN", 'N', 12, 3}},
    {S::Indexing, K::Add, {"STER", 'C', 1}},
    {S::Indexing, K::Add, {"KOD_K", 'C', 13}},
    {S::Indexing, K::Resize, {"LP", 'C', 4}},
};
// The main order differs between shops with and without a computer of
// their own; an "other" shop that is not computerised takes the first.
constexpr TagSpec kObNTags[] = {
    {"OB{n}", "KOD + DATA + RO + TRESC + STR(CENA_D,8,2)", {}, false, false, P::Always,
     F::WithoutComputer},
    {"OB{n}", "KOD + DATA", {}, false, false, P::Always, F::Computerised},
    {"DATA", "DATA", {}, true},
    {"SS{n}", "TRESC + DATA + RO + DOWOD + LP"},
    {"SPRZEDAZ", "KOD + DATA", "TRESC = \"VEDUV\""},
    {"DOSTAWY", "KOD_K + DATA", "RO = \"p\" .AND. !EMPTY(KOD_K)"},
};

// ---- DOWODY: document headers ----
// The creator appends the seal column DD; the indexing removes it and adds
// the flags and invoice fields.
constexpr FieldSpec kDowody[] = {
    {"RO", 'C', 1},           {"DATA", 'C', 8},          {"KONTRAHENT", 'C', 5},
    {"KOSZTY", 'C', 1},       {"CZY_V", 'C', 1},         {"NUMER", 'C', 10},
    {"DOWOD", 'C', 3},        {"ZAKUP_T", 'N', 9, 2},    {"ZAKUP_O", 'N', 9, 2},
    {"DATA_R", 'C', 8},       {"TOWARY_Z", 'N', 9, 2},   {"OPAKOW_Z", 'N', 9, 2},
    {"TOWARY_D", 'N', 9, 2},  {"OPAKOW_D", 'N', 9, 2},   {"USLUGI_D", 'N', 9, 2},
    {"USLUGI_VAT", 'N', 9, 2}, {"VAT_D", 'N', 9, 2},     {"KWOTA_22", 'N', 9, 2},
    {"KWOTA_17", 'N', 9, 2},  {"KWOTA_7", 'N', 9, 2},    {"KWOTA_3", 'N', 9, 2},
    {"KWOTA_0", 'N', 9, 2},   {"KWOTA_ZW", 'N', 9, 2},   {"FAKTURA_22", 'N', 9, 2},
    {"FAKTURA_17", 'N', 9, 2}, {"FAKTURA_7", 'N', 9, 2}, {"FAKTURA_3", 'N', 9, 2},
    {"FAKTURA_0", 'N', 9, 2}, {"FAKTURA_ZW", 'N', 9, 2}, {"VAT_22", 'N', 9, 2},
    {"VAT_17", 'N', 9, 2},    {"VAT_7", 'N', 9, 2},      {"VAT_3", 'N', 9, 2},
    {"ROZNICA", 'N', 9, 2},   {"DNI", 'N', 3},           {"DATA_FA", 'C', 8},
    {"ROZNICA_U", 'N', 8, 2}, {"DD", 'C', 3},
};
constexpr FieldChange kDowodyChanges[] = {
    {S::Indexing, K::Remove, {"DD", 'C', 0}},
    {S::Indexing, K::Add, {"STER", 'C', 1}},
    {S::Indexing, K::Add, {"STER_1", 'C', 1}},
    {S::Indexing, K::Add, {"DATA_FAK", 'C', 8}},
    {S::Indexing, K::Add, {"PELNY_NR", 'C', 30}},
    {S::Indexing, K::Add, {"DOD_JPK", 'C', 10}},
};
constexpr TagSpec kDowodyTags[] = {
    {"D_DATA", "DATA + RO + JUSTRIGHT(NUMER) + KONTRAHENT"},
    {"D_KONTRA", "KONTRAHENT + DATA + RO + DOWOD"},
    {"D_WPLYW", "DATA_FA", "CZY_V = \"V\" .OR. CZY_V = \"v\""},
};

// ---- KODY (shop): additional barcodes of the shop's cards ----
constexpr FieldSpec kKodyShop[] = {
    {"KOD_Z", 'C', 5}, {"KOD_K", 'C', 13}, {"KOD_USUN", 'C', 13}, {"W_KASIE", 'C', 1}};
constexpr FieldChange kKodyShopChanges[] = {
    {S::Indexing, K::Add, {"KOD_USUN", 'C', 13}},
    {S::Indexing, K::RemoveRepeats, {"KOD_USUN", 'C', 13}},  // an old upgrade could append it twice
};
constexpr TagSpec kKodyShopTags[] = {
    {"KOD_Z", "KOD_Z"},
    {"KOD_K", "KOD_K"},
    {"KOD_D", "KOD_Z", "W_KASIE = \"d\" .AND. !EMPTY(KOD_K)"},
};

// ---- PRODUKT (shop): created with KOD C7, narrowed by the indexing ----
constexpr FieldSpec kProduktShop[] = {{"KOD", 'C', 7}, {"NAZWA", 'C', 20}, {"SKROT", 'C', 5}};
constexpr FieldChange kProduktShopChanges[] = {
    {S::Indexing, K::Resize, {"KOD", 'C', 4}},
    {S::Indexing, K::Resize, {"NAZWA", 'C', 20}},
    {S::Indexing, K::Resize, {"SKROT", 'C', 5}},
};

// ---- GRUPY (shop, computerised shops): the common structure ----
// The per-shop S<n>/P<n> pairs are added by the common indexing to the
// root's table only; a shop's copy keeps the common fields.
constexpr TagSpec kGrupyShopTags[] = {
    {"NUMER", "JUSTRIGHT(NUMER)"},
    {"NAZWA", "PELNA_NAZ"},
};

// ---- DOSTAWCA (shop, computerised and other shops) ----
// The common structure without EMAIL_1 and EMAIL_2; an other shop gets
// MARZA when missing and the NIP tag.
constexpr FieldChange kDostawcaShopChanges[] = {
    {S::Indexing, K::Add, {"MARZA", 'N', 9, 2}, {}, F::OtherType}};
constexpr TagSpec kDostawcaShopTags[] = {
    {"DOSTAWCA", "SKROT"},
    {"PASECZEK", "DZIALKA + SKROT"},
    {"NAZWADOS", "NAZWA"},
    {"SKROT_2", "SKROT_2"},
    {"NIP", "BEZ_KRESEK(NUMER)", {}, false, false, P::Always, F::OtherType},
};

// ---- ZMIANY_C: price changes for the price checkers ----
constexpr FieldSpec kZmianyC[] = {
    {"DATA", 'C', 8}, {"GODZINA", 'C', 5}, {"KOD_KASA", 'C', 13}, {"CENA_D", 'N', 9, 2}};
constexpr TagSpec kZmianyCTags[] = {{"", "KOD_KASA + DATA"}};

// ---- PRZECENY: repricing log ----
constexpr FieldSpec kPrzeceny[] = {
    {"DATA", 'C', 8},       {"KOD", 'C', 5},       {"KOD_K", 'C', 13},     {"CENA_S", 'N', 9, 2},
    {"ILOSC_S", 'N', 9, 3}, {"DOSTAWA", 'N', 9, 2}, {"CENA_N", 'N', 9, 2}, {"ILOSC_N", 'N', 9, 3},
    {"DATA_ZM", 'C', 8},    {"OBROT_D", 'C', 3},   {"DOSTAWCA", 'C', 5},   {"STER", 'C', 1},
};
constexpr TagSpec kPrzecenyTags[] = {{"PRZECENY", "DATA"}, {"KOD", "KOD"}};

// ---- P_CZESC: partial repricings to a new card ----
constexpr FieldSpec kPCzesc[] = {
    {"DATA", 'C', 8},      {"NUMER", 'C', 6},       {"KOD", 'C', 5},        {"KOD_K", 'C', 13},
    {"VAT", 'C', 2},       {"NAZWA", 'C', 30},      {"CENA_Z", 'N', 8, 2},  {"CENA_D", 'N', 8, 2},
    {"ILOSC", 'N', 8, 3},  {"PO_PRZECEN", 'C', 5},  {"NOWA_NAZWA", 'C', 30}, {"NOWA_CD", 'N', 8, 2},
};
constexpr TagSpec kPCzescTags[] = {{"P_CZESC", "DATA"}, {"KOD", "KOD"}};

// ---- KODY_DOS, KODY_ZW, WAGI_ZW ----
constexpr FieldSpec kKodyDos[] = {{"SKROT", 'C', 5}, {"SKROT_2", 'C', 5}};
constexpr TagSpec kKodyDosTags[] = {{"SKROT", "SKROT"}, {"SKROT_2", "SKROT_2"}};
constexpr FieldSpec kKodyZw[] = {{"KOD", 'C', 5}, {"STER", 'C', 1}};
constexpr FieldSpec kWagiZw[] = {{"KOD_Z", 'C', 5}, {"KOD_K", 'C', 13}, TORVA_K_1_TO_9("K_")};

// ---- ZAPASY: stock value per day ----
constexpr FieldSpec kZapasy[] = {{"DATA", 'C', 8}, {"TOWARY", 'N', 12, 2}, {"OPAKOWANIA", 'N', 12, 2}};
constexpr TagSpec kDataOrder[] = {{"", "DATA"}};

// ---- BRAKI_T: goods out of stock ----
constexpr FieldSpec kBrakiT[] = {
    {"KOD", 'C', 5},      {"NAZWA", 'C', 30},    {"DATA", 'C', 8},      {"GODZINA", 'C', 5},
    {"DZIEN", 'N', 8, 3}, {"DNI_7", 'N', 8, 3},  {"DOSTAWCA", 'C', 20},
};
constexpr TagSpec kBrakiTTags[] = {
    {"BRAKI_T", "DATA + NAZWA"},
    {"DATA", "DATA", "!EMPTY(DATA)", true},
};

// ---- GRAFIKA\LOG: price-change log per device ----
constexpr FieldSpec kLog[] = {
    {"KOD", 'C', 5}, {"DATA", 'C', 8}, {"GODZINA", 'C', 5}, {"CENA_D", 'N', 8, 2},
    TORVA_K_1_TO_9("K_"), {"K_10", 'C', 1},
};
constexpr TagSpec kLogTags[] = {
    {"", "KOD", {}, false, false, P::CreationOnly},
    {"", "DATA", {}, false, false, P::IndexingOnly},
};

// ---- ZAMIANY: goods-code swaps; created by the shop indexing ----
constexpr FieldSpec kZamiany[] = {
    {"KOD_STARY", 'C', 5}, {"KOD_NOWY", 'C', 5}, {"STER", 'C', 1}, {"STER_2", 'C', 1},
    {"DATA", 'C', 8}};
constexpr FieldChange kZamianyChanges[] = {{S::Indexing, K::Add, {"DATA", 'C', 8}}};
constexpr TagSpec kZamianyTags[] = {
    {"KOD_STARY", "KOD_STARY + STER_2"},
    {"KOD_NOWY", "KOD_NOWY + STER_2"},
};

// ---- TOWARY\MA and TOWARY\KODY_D: goods list with 6-character codes ----
constexpr FieldSpec kTowaryMa[] = {
    {"KOD", 'C', 6},       {"KOD_KASA", 'C', 13}, {"RODZAJT", 'C', 1},    {"STOISKO", 'C', 1},
    {"NAZWA", 'C', 30},    {"VAT", 'C', 2},       {"SWW", 'C', 12},       {"PKWIU", 'C', 18},
    {"SKROT", 'C', 18},    {"SKROT_2", 'C', 12},  {"GRUPA", 'C', 2},      {"CENA_D", 'N', 9, 2},
    {"JEDNOSTKA", 'C', 3}, {"CENA_Z", 'N', 9, 2}, {"NUMER", 'C', 3},      {"JAK", 'C', 1},
    {"VAT_2010", 'C', 2},
};
constexpr TagSpec kKodOrder[] = {{"", "KOD"}};
constexpr FieldSpec kTowaryKodyD[] = {{"KOD_Z", 'C', 6}, {"KOD_K", 'C', 13}};
constexpr TagSpec kTowaryKodyDTags[] = {{"KOD_Z", "KOD_Z"}, {"KOD_K", "KOD_K"}};

// ---- KOMISJE: stocktaking crews (made by the stocktaking) ----
constexpr FieldSpec kKomisje[] = {
    {"DATA", 'C', 8},        {"STER", 'C', 1},        {"NAZWISKO_1", 'C', 30}, {"NAZWISKO_2", 'C', 30},
    {"NAZWISKO_3", 'C', 30}, {"NAZWISKO_4", 'C', 30}, {"NAZWISKO_5", 'C', 30}, {"NAZWISKO_6", 'C', 30},
    {"NAZWISKO_7", 'C', 30}, {"NAZWISKO_8", 'C', 30},
};
constexpr TagSpec kKomisjeTags[] = {{"", "DATA + STER", {}, false, false, P::Always}};

// ---- DZIALY: departments of a computerised or other shop; never made here ----
constexpr std::string_view kDzialyRead[] = {"ZNAK", "NAZWA"};
constexpr TagSpec kDzialyTags[] = {{"", "ZNAK", {}, false, false, P::IndexingOnly}};

// ---- BUFOR: retail prices from receipts waiting to be carried out ----
// Made by the card browser's removal from the registers when missing; STER
// blank = waiting, REKORD_OB the receipt row's record number in 7
// characters, ILOSC and CENA_D at the stock operations' widths.
constexpr FieldSpec kBufor[] = {
    {"STER", 'C', 1}, {"KOD", 'C', 5}, {"REKORD_OB", 'C', 7}, {"ILOSC", 'N', 9, 3}, {"CENA_D", 'N', 9, 2}};
constexpr TagSpec kBuforTags[] = {{"KOD", "STER + KOD"}};

// ---- SWIETA_I: holiday notes of a shop (made by the holiday notebook) ----
constexpr FieldSpec kSwietaI[] = {{"NUMER", 'N', 3}, {"ROK", 'C', 4}, {"INFO", 'C', 2000}};
constexpr TagSpec kSwietaITags[] = {{"", "STR(NUMER,3) + ROK"}};

// ---- KONFIG: the shop's device and link settings, exactly one record ----
// Made by the device configuration screen; each work station adds its own
// column (the telephone number it dials, or the link kind) when it first
// works with the shop. HASLO is the register modem's password that the
// register tools read from the driver file: the table is kept group-only.
#define TORVA_SLOTY(p)                                                                          \
    {p "1", 'C', 1}, {p "2", 'C', 1}, {p "3", 'C', 1}, {p "4", 'C', 1}, {p "5", 'C', 1},     \
        {p "6", 'C', 1}, {p "7", 'C', 1}, {p "8", 'C', 1}, {p "9", 'C', 1}, {p "10", 'C', 1}
constexpr FieldSpec kKonfig[] = {
    TORVA_SLOTY("K_"),       TORVA_SLOTY("COM_"),
    {"TEL", 'C', 12},        {"HASLO", 'C', 8},       {"DZWONKI", 'N', 1},     {"GP_OD", 'N', 5, 2},
    {"GP_DO", 'N', 5, 2},    {"GS_OD", 'N', 5, 2},    {"GS_DO", 'N', 5, 2},    {"GN_OD", 'N', 5, 2},
    {"GN_DO", 'N', 5, 2},    {"STER", 'C', 1},        {"RS", 'C', 8},          {"PREDKOSC", 'C', 5},
    {"CZYNNY", 'C', 1},      {"LUNDIREX", 'C', 1},
    {"IP_1", 'C', 15},       {"IP_2", 'C', 15},       {"IP_3", 'C', 15},       {"IP_4", 'C', 15},
    {"IP_5", 'C', 15},       {"PORT_1", 'C', 4},      {"PORT_2", 'C', 4},      {"PORT_3", 'C', 4},
    {"PORT_4", 'C', 4},      {"PORT_5", 'C', 4},      {"SIGMA_1", 'C', 1},     {"SIGMA_2", 'C', 1},
    {"SIGMA_3", 'C', 1},     {"SIGMA_4", 'C', 1},     {"SIGMA_5", 'C', 1},     {"SMTP", 'C', 20},
    {"POP3", 'C', 20},       {"KONTO", 'C', 20},      {"HASLO_I", 'C', 20},
};
#undef TORVA_SLOTY

// ---- UBYTKI: the shop's loss groups, made by the natural losses when
// missing; a goods group names its loss group by record number (STER1) ----
constexpr FieldSpec kUbytki[] = {{"NAZWA", 'C', 20}, {"PROCENT", 'N', 8, 4}};

// ---- LOKALIZ: per work station, where a computerised shop's program lies ----
constexpr FieldSpec kLokaliz[] = {{"STACJA", 'C', 8}, {"LOKAL", 'C', 40}};

}  // namespace

std::span<const TableSpec> shop_goods_tables() {
    constexpr auto H = Home::Shop;
    static const TableSpec tables[] = {
        {"XX{n}", H, "", Creator::ShopCreator, F::Any, kXX, {}, {}, {}, kXXSeeds},
        {"MA{n}", H, "", Creator::ShopCreator, F::Any, kMaN, kMaNChanges, {}, kMaNTags},
        {"OB{n}", H, "", Creator::ShopCreator, F::Any, kObN, kObNChanges, {}, kObNTags},
        {"DOWODY", H, "", Creator::ShopCreator, F::Any, kDowody, kDowodyChanges, {}, kDowodyTags},
        {"KODY", H, "", Creator::ShopCreator, F::Any, kKodyShop, kKodyShopChanges, {}, kKodyShopTags},
        {"PRODUKT", H, "", Creator::ShopCreator, F::Any, kProduktShop, kProduktShopChanges, {},
         producer_tags()},
        {"GRUPY", H, "", Creator::Elsewhere, F::Computerised, group_fields(), group_changes(), {},
         kGrupyShopTags},
        {"DOSTAWCA", H, "", Creator::Elsewhere, F::ComputerisedOrOther,
         supplier_fields().first(10), kDostawcaShopChanges, {}, kDostawcaShopTags},
        {"TOWARY", H, "", Creator::ShopIndexing, F::OtherType, goods_per_supplier_fields(), {}, {},
         goods_per_supplier_tags()},
        {"ZMIANY_C", H, "", Creator::ShopCreator, F::Any, kZmianyC, {}, {}, kZmianyCTags},
        {"PRZECENY", H, "", Creator::ShopCreator, F::Any, kPrzeceny, {}, {}, kPrzecenyTags},
        {"P_CZESC", H, "", Creator::ShopCreator, F::Any, kPCzesc, {}, {}, kPCzescTags},
        {"KODY_DOS", H, "", Creator::ShopCreator, F::Any, kKodyDos, {}, {}, kKodyDosTags},
        {"KODY_ZW", H, "", Creator::ShopCreator, F::Any, kKodyZw},
        {"WAGI_ZW", H, "", Creator::ShopCreator, F::Any, kWagiZw},
        {"ZAPASY", H, "", Creator::ShopCreator, F::Any, kZapasy, {}, {}, kDataOrder},
        {"BRAKI_T", H, "", Creator::ShopCreator, F::Any, kBrakiT, {}, {}, kBrakiTTags},
        {"LOG", H, "GRAFIKA", Creator::ShopCreator, F::Any, kLog, {}, {}, kLogTags},
        {"ZAMIANY", H, "", Creator::ShopIndexing, F::Any, kZamiany, kZamianyChanges, {}, kZamianyTags},
        {"MA", H, "TOWARY", Creator::GoodsList, F::Any, kTowaryMa, {}, {}, kKodOrder},
        {"KODY_D", H, "TOWARY", Creator::GoodsList, F::Any, kTowaryKodyD, {}, {}, kTowaryKodyDTags},
        {"KOMISJE", H, "", Creator::Elsewhere, F::Any, kKomisje, {}, {}, kKomisjeTags},
        {"DZIALY", H, "", Creator::Elsewhere, F::ComputerisedOrOther, {}, {}, {}, kDzialyTags, {},
         kDzialyRead},
        {"SWIETA_I", H, "", Creator::Elsewhere, F::Any, kSwietaI, {}, {}, kSwietaITags},
        {"BUFOR", H, "", Creator::Elsewhere, F::Any, kBufor, {}, {}, kBuforTags},
        {"KONFIG", H, "", Creator::Elsewhere, F::Any, kKonfig, {}, {}, {}, {}, {}, true},
        {"LOKALIZ", H, "", Creator::Elsewhere, F::Any, kLokaliz},
        {"UBYTKI", H, "", Creator::Elsewhere, F::Any, kUbytki},
    };
    return tables;
}

}  // namespace torva::store::detail
