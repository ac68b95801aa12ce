// Common tables of the root: goods, codes, groups, partners, offers and
// orders; chain switches, payment methods, loyalty points, buyers, chain
// totals, staff and the indexing journal; and the root tables of other
// owners that the creator or the indexing handles.
#include "store/tables.h"
#include "sys/mazovia.h"

namespace torva::store::detail {
namespace {

using namespace torva::text::literals;
using S = Stage;
using K = ChangeKind;
using P = TagPhase;

// ---- MA: the common goods base ----
// Created without SKROT_2; the indexing inserts it after SKROT.
constexpr FieldSpec kMa[] = {
    {"KOD", 'C', 5},        {"KOD_KASA", 'C', 13},   {"DO_PRZECEN", 'C', 5}, {"RODZAJT", 'C', 1},
    {"STOISKO", 'C', 1},    {"NAZWA", 'C', 30},      {"VAT", 'C', 2},        {"SWW", 'C', 12},
    {"PKWIU", 'C', 18},     {"SKROT", 'C', 18},      {"STER", 'C', 1},       {"GRUPA", 'C', 2},
    {"CENA_D", 'N', 9, 2},  {"JEDNOSTKA", 'C', 3},   {"ILOSCP1", 'N', 10, 3}, {"ILOSCK1", 'N', 10, 3},
    {"ILOSCP2", 'N', 10, 3}, {"ILOSCK2", 'N', 10, 3}, {"MINIMUM", 'N', 6},   {"MAXIMUM", 'N', 6},
    {"OST_OPER", 'D', 8},   {"CENA_Z", 'N', 9, 2},   {"CENA_STARA", 'N', 9, 2}, {"NUMER", 'C', 3},
    {"DO_KASY", 'C', 1},    {"CENA_KASA", 'N', 9, 2}, {"CENA_ID", 'N', 8, 2}, {"CENA_IZ", 'N', 8, 2},
    {"JAK", 'C', 1},        {"DOSTAWCA", 'C', 5},    {"STAN", 'N', 10, 3},   {"OPERA", 'C', 1},
    {"STACJA_R", 'C', 8},   {"TERMIN", 'N', 3},      {"KOD_PROD", 'C', 4},   {"GRAM", 'C', 7},
    {"VAT_2010", 'C', 2},
};
constexpr FieldChange kMaChanges[] = {
    {S::Start, K::Add, {"OPERA", 'C', 1}},
    {S::Start, K::Add, {"STACJA_R", 'C', 8}},
    {S::Indexing, K::InsertAfter, {"SKROT_2", 'C', 12}, "SKROT"},
    {S::Indexing, K::Add, {"PKWIU", 'C', 18}},
    {S::Indexing, K::Add, {"TERMIN", 'N', 3}},
    {S::Indexing, K::Add, {"KOD_PROD", 'C', 4}},
    {S::Indexing, K::Add, {"GRAM", 'C', 7}},
};
constexpr FieldSpec kMaShopColumns[] = {{"MARZA{n}", 'N', 7, 2}, {"CENA_D{n}", 'N', 9, 2}};
constexpr TagSpec kMaTags[] = {
    {"NAZWA", "NAZWA"},
    {"KOD_KASA", "KOD_KASA"},
    {"KOD", "JUSTRIGHT(KOD)"},
    {"WG_GRUP", "NUMER + NAZWA"},
    {"DOSTAWCA", "DOSTAWCA + NAZWA"},
};

// ---- MA_2: auxiliary goods base keyed by barcode ----
constexpr FieldSpec kMa2[] = {
    {"KOD_KASA", 'C', 13}, {"RODZAJT", 'C', 1},  {"STOISKO", 'C', 1},   {"NAZWA", 'C', 30},
    {"VAT", 'C', 2},       {"SWW", 'C', 12},     {"SKROT_2", 'C', 12},  {"GRUPA", 'C', 2},
    {"CENA_D", 'N', 9, 2}, {"JEDNOSTKA", 'C', 3}, {"CENA_Z", 'N', 9, 2}, {"NUMER", 'C', 3},
    {"JAK", 'C', 1},       {"PKWIU", 'C', 18},   {"GRAM", 'C', 7},      {"VAT_2010", 'C', 2},
};
constexpr FieldChange kMa2Changes[] = {{S::Indexing, K::Add, {"GRAM", 'C', 7}}};
constexpr TagSpec kMa2Tags[] = {{"", "KOD_KASA"}};

// ---- KODY (common): additional barcodes; the shop's has the last two the other way ----
constexpr FieldSpec kKody[] = {
    {"KOD_Z", 'C', 5}, {"KOD_K", 'C', 13}, {"W_KASIE", 'C', 1}, {"KOD_USUN", 'C', 13}};
constexpr TagSpec kKodyTags[] = {{"KOD_Z", "KOD_Z"}, {"KOD_K", "KOD_K"}};

// ---- JEDNOSTK: units of measure ----
constexpr FieldSpec kJednostk[] = {{"JEDNOSTKA", 'C', 3}};
constexpr SeedValue kJedn1[] = {{"JEDNOSTKA", "SZT"}};
constexpr SeedValue kJedn2[] = {{"JEDNOSTKA", "KG "}};
constexpr SeedValue kJedn3[] = {{"JEDNOSTKA", "OP."}};
constexpr SeedValue kJedn4[] = {{"JEDNOSTKA", "M2 "}};
constexpr SeedValue kJedn5[] = {{"JEDNOSTKA", "M3"}};
constexpr SeedValue kJedn6[] = {{"JEDNOSTKA", "L  "}};
constexpr SeedValue kJedn7[] = {{"JEDNOSTKA", "KPL"}};
constexpr SeedRow kJednostkSeeds[] = {kJedn1, kJedn2, kJedn3, kJedn4, kJedn5, kJedn6, kJedn7};

// ---- STOISKA: departments ----
constexpr FieldSpec kStoiska[] = {{"NR", 'C', 1}, {"NAZWA", 'C', 15}};
constexpr SeedValue kStoiska1[] = {{"NR", "1"}, {"NAZWA", "STOISKO NR 1"}};
constexpr SeedRow kStoiskaSeeds[] = {kStoiska1};

// ---- ZAKRES: the code boundary ----
constexpr FieldSpec kZakres[] = {{"GRANICA", 'N', 5}};
constexpr SeedValue kZakres1[] = {{"GRANICA", "4000"}};
constexpr SeedRow kZakresSeeds[] = {kZakres1};

// ---- PRODUKT (common): producers ----
constexpr FieldSpec kProdukt[] = {{"KOD", 'C', 4}, {"NAZWA", 'C', 20}, {"SKROT", 'C', 5}};
constexpr TagSpec kProduktTags[] = {{"PRO_KOD", "KOD"}, {"PRO_NAZ", "NAZWA"}};

// ---- TOWARY (common): goods per supplier ----
constexpr FieldSpec kTowary[] = {{"KOD", 'C', 5}, {"NAZWA", 'C', 30}, {"DOSTAWCA", 'C', 5}};
constexpr TagSpec kTowaryTags[] = {{"", "DOSTAWCA + NAZWA"}};

// ---- GRUPY (common): goods groups ----
// Both creators make it with MINIMUM and MAXIMUM, so that the table has one
// structure whichever creator made it; the indexing adds them to older
// tables, and the S<n>/P<n> pairs of the shop list.
constexpr FieldSpec kGrupy[] = {
    {"NUMER", 'C', 3},  {"NAZWA", 'C', 9}, {"GRUPA", 'C', 2},  {"VAT", 'C', 2},
    {"PELNA_NAZ", 'C', 24}, {"STER", 'C', 1}, {"JAK", 'C', 1}, {"MARZA", 'N', 7, 2},
    {"MINIMUM", 'N', 3}, {"MAXIMUM", 'N', 3}, {"VAT_2010", 'C', 2}, {"STER1", 'C', 1},
};
constexpr FieldChange kGrupyChanges[] = {
    // A register of the oldest form gets its margin (the register does it
    // when it opens, the indexing too).
    {S::Indexing, K::InsertAfter, {"MARZA", 'N', 7, 2}, "JAK"},
    {S::Indexing, K::Add, {"MINIMUM", 'N', 3}},
    {S::Indexing, K::Add, {"MAXIMUM", 'N', 3}},
    // The loss group of a goods group (its record number in the shop's
    // UBYTKI as a character); the natural losses add it when missing too.
    {S::Indexing, K::Add, {"STER1", 'C', 1}},
};
constexpr FieldSpec kGrupyShopColumns[] = {{"S{n}", 'C', 5}, {"P{n}", 'C', 1}};
constexpr TagSpec kGrupyTags[] = {
    {"", "JUSTRIGHT(NUMER)", {}, false, false, P::CreationOnly},
    {"NUMER", "JUSTRIGHT(NUMER)", {}, false, false, P::IndexingOnly},
    {"NAZWA", "PELNA_NAZ", {}, false, false, P::IndexingOnly},
};

// ---- DOSTAWCA (common): suppliers and the four pseudo-counterparts ----
constexpr FieldSpec kDostawca[] = {
    {"SKROT", 'C', 5},     {"NAZWA", 'C', 20},  {"DZIALKA", 'C', 1},      {"KONTO", 'C', 11},
    {"NAZWAODB", 'C', 64}, {"ADRES", 'C', 64},  {"NUMER", 'C', 13},       {"ROZCHOD", 'N', 12, 2},
    {"SKROT_2", 'C', 5},   {"MARZA", 'N', 9, 2}, {"EMAIL_1", 'C', 50},    {"EMAIL_2", 'C', 50},
};
constexpr FieldChange kDostawcaChanges[] = {
    {S::Indexing, K::Add, {"EMAIL_1", 'C', 50}},
    {S::Indexing, K::Add, {"EMAIL_2", 'C', 50}},
};
constexpr TagSpec kDostawcaTags[] = {
    {"DOSTAWCA", "SKROT"},
    {"PASECZEK", "DZIALKA + SKROT"},
    {"NAZWADOS", "NAZWA"},
    {"NIP", "BEZ_KRESEK(NUMER)"},
    {"SKROT_2", "SKROT_2"},
};
constexpr SeedValue kDost1[] = {{"NAZWA", "SPRZEDAŻ PRZEZ KASY"_mz}, {"SKROT", "VEDUV"}};
constexpr SeedValue kDost2[] = {{"NAZWA", "ZWROTY / REKLAMACJE"}, {"SKROT", "ZWROT"}};
constexpr SeedValue kDost3[] = {{"NAZWA", "ROZCHODY W KOSZTY"}, {"SKROT", "KOSZT"}};
constexpr SeedValue kDost4[] = {{"NAZWA", "INWENTARYZACJA"}, {"SKROT", "SPIS "}};
constexpr SeedRow kDostawcaSeeds[] = {kDost1, kDost2, kDost3, kDost4};

// ---- DOSTAWY: supplier goods with prices; created without index ----
constexpr FieldSpec kDostawy[] = {
    {"DOSTAWCA", 'C', 5}, {"KOD", 'C', 13}, {"NAZWA", 'C', 24}, {"CENA_Z", 'N', 8, 2},
    {"CENA_D", 'N', 8, 2}};
constexpr TagSpec kDostawyTags[] = {{"", "DOSTAWCA + KOD", {}, false, false, P::IndexingOnly}};

// ---- OD_KOGO: approved supplier per barcode ----
constexpr FieldSpec kOdKogo[] = {
    {"KOD", 'C', 13}, {"NAZWA", 'C', 30}, {"DOSTAWCA", 'C', 5}, {"CENA", 'N', 8, 2}};
constexpr TagSpec kOdKogoTags[] = {
    {"KOD", "KOD + DOSTAWCA"},
    {"DOSTAWCA", "DOSTAWCA + NAZWA"},
    {"CENA", "KOD + STR(CENA,8,2)", {}, false, false, P::IndexingOnly},
};

// ---- OFERTY (common): supplier offers; the indexing does not rebuild its tags ----
constexpr FieldSpec kOferty[] = {
    {"KOD", 'C', 13},  {"NAZWA", 'C', 30},   {"DOSTAWCA", 'C', 5}, {"CENA", 'N', 8, 2},
    {"DATA", 'C', 8},  {"ROZNICA", 'N', 7, 2}, {"DO_KIEDY", 'C', 8}, {"STER", 'C', 1},
    {"STER_1", 'C', 1},
};
constexpr TagSpec kOfertyTags[] = {
    {"KOD", "KOD + DOSTAWCA", {}, false, false, P::CreationOnly},
    {"DOSTAWCA", "DOSTAWCA", {}, false, false, P::CreationOnly},
    {"STER_1", "STER_1 + DOSTAWCA", {}, false, false, P::CreationOnly},
};

// ---- ZAMOW: goods orders per shop and supplier ----
constexpr FieldSpec kZamow[] = {
    {"DATA", 'C', 8}, {"VEDUV", 'C', 5},    {"SKROT_2", 'C', 5},    {"KOD", 'C', 13},
    {"NAZWA", 'C', 30}, {"ILOSC", 'N', 9, 3}, {"REALIZACJA", 'N', 9, 3},
};
constexpr TagSpec kZamowTags[] = {
    {"ZAMOW", "DATA + SKROT_2 + KOD + VEDUV"},
    {"SKLEPAMI", "DATA + SKROT_2 + VEDUV", {}, true},
};

// ---- LOG_DOST: delivery price against offer ----
constexpr FieldSpec kLogDost[] = {
    {"DATA", 'C', 8},  {"DOWOD", 'C', 10},     {"DOSTAWCA", 'C', 5},  {"KOD", 'C', 13},
    {"NAZWA", 'C', 25}, {"CENA", 'N', 9, 2},    {"C_OFERTA", 'N', 9, 2}, {"VEDUV", 'C', 5},
    {"STER", 'C', 1},
};
constexpr TagSpec kLogDostTags[] = {{"", "DATA + DOSTAWCA"}};

// ---- KOSZTY, DANE_F: no index ----
constexpr FieldSpec kKoszty[] = {{"NAZWA", 'C', 20}, {"KONTO", 'C', 9}, {"UBYTKI", 'C', 1}};
constexpr FieldSpec kDaneF[] = {{"ADRES", 'C', 64}, {"IDENT", 'C', 23}, {"NUMER", 'C', 14}};

// ---- KTO: tax number to supplier; no creator exists, indexed when present ----
constexpr std::string_view kKtoRead[] = {"NUMER", "DOSTAWCA", "NAZWA", "SKROT_2", "NAZWAODB", "ADRES"};
constexpr TagSpec kKtoTags[] = {
    {"KTO", "BEZ_KRESEK(NUMER)", {}, false, false, P::IndexingOnly},
    {"DOSTAWCA", "DOSTAWCA", {}, false, false, P::IndexingOnly},
};

// ---- BLEDY (common): goods codes found wrong per shop ----
constexpr FieldSpec kBledy[] = {{"VEDUV", 'C', 6}, {"KOD", 'C', 5}, {"STER", 'C', 1}};
constexpr TagSpec kBledyTags[] = {{"", "VEDUV + KOD"}};

// ---- PARAMETR: chain switches, one empty record; the start-up adds two ----
constexpr FieldSpec kParametr[] = {{"PRODUCENT", 'C', 1}, {"BEZ_CEN", 'C', 1}, {"WG_ROTACJI", 'C', 1}};
constexpr FieldChange kParametrChanges[] = {
    {S::Start, K::Add, {"VAT_2010", 'C', 1}},
    {S::Start, K::Add, {"SPIS", 'C', 1}},
};
constexpr SeedRow kOneBlankRecord[] = {SeedRow{}};

// ---- ZAPLATY: payment methods ----
constexpr FieldSpec kZaplaty[] = {{"SPOSOB", 'C', 16}};
constexpr SeedValue kZapl1[] = {{"SPOSOB", "GOTÓWKĄ"_mz}};
constexpr SeedValue kZapl2[] = {{"SPOSOB", "PRZELEWEM"}};
constexpr SeedValue kZapl3[] = {{"SPOSOB", "KARTĄ"_mz}};
constexpr SeedRow kZaplatySeeds[] = {kZapl1, kZapl2, kZapl3};

// ---- KONF_MOD: modem settings per work station ----
constexpr FieldSpec kKonfMod[] = {
    {"STACJA", 'C', 8}, {"COM", 'C', 1}, {"PREDKOSC", 'C', 5}, {"WYBIERANIE", 'C', 1},
    {"GLOSNOSC", 'C', 1}};
constexpr FieldChange kKonfModChanges[] = {{S::Start, K::Add, {"GLOSNOSC", 'C', 1}}};

// ---- PUNKTY: loyalty points per card, chain-wide ----
constexpr FieldSpec kPunkty[] = {
    {"KOD_K", 'C', 13}, {"KOD", 'C', 5}, {"PREZENTY", 'N', 10}, {"RAZEM", 'N', 10},
    {"ZOSTALO", 'N', 10}};
constexpr FieldSpec kPunktyShopColumns[] = {{"S_{n}", 'N', 10}, {"P_{n}", 'N', 10}};
constexpr TagSpec kPunktyTags[] = {
    {"KOD", "KOD"},
    {"ZOSTALO", "STR(ZOSTALO,10,0)", {}, false, true},
};

// ---- OBROTY_R: daily sales of the whole chain, one column per shop directory ----
constexpr FieldSpec kObrotyR[] = {{"DATA", 'C', 8}, {"RAZEM", 'N', 10, 2}};
constexpr FieldSpec kObrotyRShopColumns[] = {{"{dir}", 'N', 9, 2}};
constexpr TagSpec kObrotyRTags[] = {{"DATA", "DATA"}, {"RAZEM", "STR(RAZEM,10,2)"}};

// ---- ETATY: staff numbers; created by the common indexing ----
constexpr FieldSpec kEtaty[] = {
    {"SKROT", 'C', 5}, {"KOMORKA", 'C', 8}, {"ROK_MC", 'C', 6}, {"ETATY", 'N', 6, 2},
    {"LICZYC", 'N', 6, 2}};
constexpr TagSpec kEtatyTags[] = {
    {"ETATY", "SKROT + ROK_MC"},
    {"KOMORKA", "SKROT + KOMORKA", {}, true},
};

// ---- I_K: the indexing journal ----
constexpr FieldSpec kIK[] = {
    {"DATA", 'C', 8}, {"GODZINA", 'C', 5}, {"PLIK", 'C', 8}, {"REKORD", 'N', 8},
    {"SCIEZKA", 'C', 20}};
constexpr FieldChange kIKChanges[] = {{S::Indexing, K::Add, {"SCIEZKA", 'C', 20}}};

// ---- KONF_PKT: loyalty settings (made by the loyalty settings screen) ----
constexpr FieldSpec kKonfPkt[] = {
    {"WARTOSC", 'N', 5}, {"ILOSC", 'N', 5}, {"ILOSC_MIN", 'N', 5}, {"OSOBY", 'C', 1},
    {"KOMPUTER", 'C', 1}};
constexpr FieldChange kKonfPktChanges[] = {{S::Indexing, K::Add, {"ILOSC_MIN", 'N', 5}}};

// ---- CFGKART: the chain's customer-card pattern (made by the card settings) ----
// One record: WZOR one character per position of the 13-digit card barcode
// (digits the issuer, "DDDD" the expiry, "R" the discount group, "N" the
// customer's number), RABAT1 .. RABAT10 the discounts of group digits 0 to 9.
// ---- KSEF_UST: the e-invoice service settings, one record; its presence in
// the working directory switches e-invoices on. TOKEN holds the firm's token
// sealed (nonce, ciphertext and tag in Base64: 124 characters for the
// 65-character token), wider than the 100 characters of older tables, which
// the settings screen and the client widen on opening. Readable and writable
// by the system's group only. ----
constexpr FieldSpec kKsefUst[] = {{"TOKEN", 'C', 160}, {"SERWER", 'C', 1}, {"SESJA", 'C', 100}};

constexpr FieldSpec kCfgKart[] = {
    {"WZOR", 'C', 13},   {"RABAT1", 'N', 2}, {"RABAT2", 'N', 2}, {"RABAT3", 'N', 2}, {"RABAT4", 'N', 2},
    {"RABAT5", 'N', 2},  {"RABAT6", 'N', 2}, {"RABAT7", 'N', 2}, {"RABAT8", 'N', 2}, {"RABAT9", 'N', 2},
    {"RABAT10", 'N', 2}};

// ---- SWIETA: holidays (made by the holiday notebook) ----
// Its maker speaks of "an index on NUMER" and the indexing builds
// STR(NUMER,3,0): one character order for both, so that a seek means the
// same before and after an indexing (the two sort alike for 0 to 999).
constexpr FieldSpec kSwieta[] = {{"NUMER", 'N', 3}, {"NAZWA", 'C', 20}};
constexpr TagSpec kSwietaTags[] = {{"", "STR(NUMER,3,0)"}};
constexpr SeedValue kSw1[] = {{"NUMER", "1"}, {"NAZWA", "NOWY ROK"}};
constexpr SeedValue kSw2[] = {{"NUMER", "2"}, {"NAZWA", "WIELKANOC"}};
constexpr SeedValue kSw3[] = {{"NUMER", "3"}, {"NAZWA", "ŚWIĘTO PRACY"_mz}};
constexpr SeedValue kSw4[] = {{"NUMER", "4"}, {"NAZWA", "ŚWIĘTO 3 MAJA"_mz}};
constexpr SeedValue kSw5[] = {{"NUMER", "5"}, {"NAZWA", "BOŻE CIAŁO"_mz}};
constexpr SeedValue kSw6[] = {{"NUMER", "6"}, {"NAZWA", "WNIEBOWZIĘCIE NMP"_mz}};
constexpr SeedValue kSw7[] = {{"NUMER", "7"}, {"NAZWA", "WSZYSTKICH ŚWIĘTYCH"_mz}};
// The holiday's name as written by its maker is 22 characters; NAZWA holds
// 20, so the row stores the name cut to the field, as a REPLACE would.
constexpr SeedValue kSw8[] = {{"NUMER", "8"}, {"NAZWA", "ŚWIETO NIEPODLEGŁOŚS"_mz}};
constexpr SeedValue kSw9[] = {{"NUMER", "9"}, {"NAZWA", "BOŻE NARODZENIE"_mz}};
constexpr SeedRow kSwietaSeeds[] = {kSw1, kSw2, kSw3, kSw4, kSw5, kSw6, kSw7, kSw8, kSw9};

// ---- P_KODY: promotion goods (made at start-up by the promotions) ----
constexpr FieldSpec kPKody[] = {
    {"NUMER", 'C', 5}, {"KOD", 'C', 13}, {"CENA_N", 'N', 9, 2}, {"STER", 'C', 1}};
constexpr FieldSpec kPKodyShopColumns[] = {{"CENA_D{n}", 'N', 9, 2}};
constexpr TagSpec kPKodyTags[] = {{"NUMER", "NUMER"}};

// ---- P_USTAW: price promotions (made with P_KODY; the whole-card repricing
// makes it when missing, since it offers the promotions to start or end) ----
constexpr FieldSpec kPUstaw[] = {{"NAZWA", 'C', 30}, {"NUMER", 'C', 5}, {"BLOKADA", 'C', 1}};

// ---- PRODUC: producers known by the barcode prefixes of their goods ----
// Made by the producer register when missing. KOD holds up to ten prefixes
// as ":" + prefix + ":" + prefix + ... + ":"; no index.
constexpr FieldSpec kProduc[] = {{"NAZWA", 'C', 30}, {"KOD", 'C', 44000}};

// ---- ZM_GRUP: the log of group changes made on shop cards ----
// Made by the register-names dialogue of a shop card when missing; no index.
constexpr FieldSpec kZmGrup[] = {
    {"VEDUV", 'C', 5}, {"DATA", 'C', 8},   {"OPERATOR", 'C', 20}, {"TOWAR", 'C', 30},
    {"STARA_G", 'C', 3}, {"NOWA_G", 'C', 3}, {"GODZINA", 'C', 8}};

// ---- PAR_KON: which shops the automatic end of day settles, and how long
// after closing; made by the end-of-day settings when missing ----
constexpr FieldSpec kParKon[] = {{"VEDUV", 'C', 5}, {"MINUTY", 'N', 3}, {"STER", 'C', 1}};

// ---- D_SKLEPU: shops waiting for programs (made at the end of the common indexing) ----
constexpr FieldSpec kDSklepu[] = {
    {"VEDUV", 'C', 5}, {"STER", 'C', 1}, {"STER1", 'C', 1}, {"STER2", 'C', 1}};

// ---- ODBIORCA: invoice buyers, common and shop copy ----
// Created with the first eleven fields; the indexing adds the rest.
constexpr FieldSpec kOdbiorca[] = {
    {"DOKUMENT", 'C', 1}, {"NAZWA", 'C', 64}, {"ADRES", 'C', 64}, {"BANK", 'C', 64},
    {"INNE", 'C', 64},    {"IDENT", 'C', 23}, {"NUMER", 'C', 14}, {"KOD", 'N', 5},
    {"SKROT", 'C', 5},    {"NAZWISKO", 'C', 25}, {"KONTO", 'C', 9},
};
constexpr FieldChange kOdbiorcaChanges[] = {
    {S::Indexing, K::Add, {"CZY_ODB", 'C', 1}},
    {S::Indexing, K::Add, {"EKOD_P", 'C', 6}},
    {S::Indexing, K::Add, {"EMIEJSCE", 'C', 30}},
    {S::Indexing, K::Add, {"EULICA", 'C', 30}},
    {S::Indexing, K::Add, {"ENR_DOMU", 'C', 6}},
    {S::Indexing, K::Add, {"ELOKAL", 'C', 6}},
    {S::Indexing, K::Add, {"EKOD_P2", 'C', 6}},
    {S::Indexing, K::Add, {"EMIEJSCE2", 'C', 30}},
    {S::Indexing, K::Add, {"EULICA2", 'C', 30}},
    {S::Indexing, K::Add, {"ENR_DOMU2", 'C', 6}},
    {S::Indexing, K::Add, {"ELOKAL2", 'C', 6}},
    {S::Indexing, K::Add, {"POSZUKAJ", 'C', 128}},
};
constexpr TagSpec kOdbiorcaTags[] = {{"ODBIORCA", "KOD"}, {"WG_NIP", "BEZ_KRESEK(NUMER)"}};

constexpr auto R = Home::Root;
constexpr auto Any = ShopFilter::Any;

// ---- RAP_KAS and RAP_FIN: the report rows that the package merge leaves
// for the report system's transfer (work queues, no index) ----
constexpr FieldSpec kRapKas[] = {
    {"DATA", 'C', 8},        {"KASA", 'C', 1},        {"VEDUV", 'C', 5},       {"KWOTA_22", 'N', 8, 2},
    {"KWOTA_12", 'N', 8, 2}, {"KWOTA_7", 'N', 8, 2},  {"KWOTA_3", 'N', 8, 2},  {"KWOTA_0", 'N', 8, 2},
    {"KWOTA_ZW", 'N', 8, 2}, {"VAT_22", 'N', 8, 2},   {"VAT_12", 'N', 8, 2},   {"VAT_7", 'N', 8, 2},
    {"VAT_3", 'N', 8, 2},    {"STER", 'C', 1},
};
constexpr FieldSpec kRapFin[] = {
    {"DATA", 'C', 8}, {"VEDUV", 'C', 5}, {"LITERA", 'C', 1}, {"KWOTA", 'N', 12, 2}, {"STER", 'C', 1}};

constexpr TableSpec kCommon[] = {
    {"MA", R, "", Creator::CommonCreator, Any, kMa, kMaChanges,
     {ColumnSet::EveryShop, kMaShopColumns, true, S::Start}, kMaTags},
    {"MA_2", R, "", Creator::CommonCreator, Any, kMa2, kMa2Changes, {}, kMa2Tags},
    {"KODY", R, "", Creator::CommonCreator, Any, kKody, {}, {}, kKodyTags},
    {"JEDNOSTK", R, "", Creator::CommonCreator, Any, kJednostk, {}, {}, {}, kJednostkSeeds},
    {"STOISKA", R, "", Creator::CommonCreator, Any, kStoiska, {}, {}, {}, kStoiskaSeeds},
    {"ZAKRES", R, "", Creator::CommonCreator, Any, kZakres, {}, {}, {}, kZakresSeeds},
    {"PRODUKT", R, "", Creator::CommonCreator, Any, kProdukt, {}, {}, kProduktTags},
    {"TOWARY", R, "", Creator::CommonCreator, Any, kTowary, {}, {}, kTowaryTags},
    {"GRUPY", R, "", Creator::CommonCreator, Any, kGrupy, kGrupyChanges,
     {ColumnSet::EveryShop, kGrupyShopColumns, false, S::Indexing}, kGrupyTags},
    {"DOSTAWCA", R, "", Creator::CommonCreator, Any, kDostawca, kDostawcaChanges, {},
     kDostawcaTags, kDostawcaSeeds},
    {"DOSTAWY", R, "", Creator::CommonCreator, Any, kDostawy, {}, {}, kDostawyTags},
    {"OD_KOGO", R, "", Creator::CommonCreator, Any, kOdKogo, {}, {}, kOdKogoTags},
    {"OFERTY", R, "", Creator::CommonCreator, Any, kOferty, {}, {}, kOfertyTags},
    {"ZAMOW", R, "", Creator::CommonCreator, Any, kZamow, {}, {}, kZamowTags},
    {"LOG_DOST", R, "", Creator::CommonCreator, Any, kLogDost, {}, {}, kLogDostTags},
    {"KOSZTY", R, "", Creator::CommonCreator, Any, kKoszty},
    {"DANE_F", R, "", Creator::CommonCreator, Any, kDaneF},
    {"KTO", R, "", Creator::Elsewhere, Any, {}, {}, {}, kKtoTags, {}, kKtoRead},
    {"BLEDY", R, "", Creator::CommonCreator, Any, kBledy, {}, {}, kBledyTags},
    {"PARAMETR", R, "", Creator::CommonCreator, Any, kParametr, kParametrChanges, {}, {},
     kOneBlankRecord},
    {"ZAPLATY", R, "", Creator::CommonCreator, Any, kZaplaty, {}, {}, {}, kZaplatySeeds},
    {"KONF_MOD", R, "", Creator::CommonCreator, Any, kKonfMod, kKonfModChanges},
    {"PUNKTY", R, "", Creator::CommonCreator, Any, kPunkty, {},
     {ColumnSet::EveryShop, kPunktyShopColumns, true, S::Start}, kPunktyTags},
    {"ODBIORCA", R, "", Creator::CommonCreator, Any, kOdbiorca, kOdbiorcaChanges, {},
     kOdbiorcaTags},
    {"OBROTY_R", R, "", Creator::CommonCreator, Any, kObrotyR, {},
     {ColumnSet::ShopDirectories, kObrotyRShopColumns, true, S::Indexing}, kObrotyRTags},
    {"ETATY", R, "", Creator::CommonIndexing, Any, kEtaty, {}, {}, kEtatyTags},
    {"I_K", R, "", Creator::CommonIndexing, Any, kIK, kIKChanges},
    {"KONF_PKT", R, "", Creator::Elsewhere, Any, kKonfPkt, kKonfPktChanges},
    {"CFGKART", R, "", Creator::Elsewhere, Any, kCfgKart},
    {"KSEF_UST", R, "", Creator::Elsewhere, Any, kKsefUst, {}, {}, {}, {}, {}, true},
    {"RAP_KAS", R, "", Creator::Elsewhere, Any, kRapKas},
    {"RAP_FIN", R, "", Creator::Elsewhere, Any, kRapFin},
    {"SWIETA", R, "", Creator::Elsewhere, Any, kSwieta, {}, {}, kSwietaTags, kSwietaSeeds},
    {"P_KODY", R, "", Creator::Elsewhere, Any, kPKody, {},
     {ColumnSet::ShopsWithoutComputer, kPKodyShopColumns, true, S::Start}, kPKodyTags},
    {"P_USTAW", R, "", Creator::Elsewhere, Any, kPUstaw},
    {"D_SKLEPU", R, "", Creator::Elsewhere, Any, kDSklepu},
    {"PRODUC", R, "", Creator::Elsewhere, Any, kProduc},
    {"ZM_GRUP", R, "", Creator::Elsewhere, Any, kZmGrup},
    {"PAR_KON", R, "", Creator::Elsewhere, Any, kParKon},
};

}  // namespace

std::span<const FieldSpec> buyer_fields() { return kOdbiorca; }
std::span<const FieldChange> buyer_changes() { return kOdbiorcaChanges; }
std::span<const TagSpec> buyer_tags() { return kOdbiorcaTags; }
std::span<const FieldSpec> group_fields() { return kGrupy; }
std::span<const FieldChange> group_changes() { return kGrupyChanges; }
std::span<const FieldSpec> supplier_fields() { return kDostawca; }
std::span<const FieldSpec> producer_fields() { return kProdukt; }
std::span<const FieldSpec> goods_per_supplier_fields() { return kTowary; }
std::span<const TagSpec> goods_per_supplier_tags() { return kTowaryTags; }
std::span<const TagSpec> producer_tags() { return kProduktTags; }

std::span<const TableSpec> common_tables() { return kCommon; }

}  // namespace torva::store::detail
