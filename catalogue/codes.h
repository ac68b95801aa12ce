// Internal goods codes and barcodes: the code space, the checks and
// proposals of the card forms, the weighing-scale codes, the code pairs of
// KODY with their marks, the device flags of a changed card and the code
// occupancy report.
//
// The code space, with B = ZAKRES.GRANICA (rs().XZAKRES once read):
//   1 .. B            internal codes typed for goods without a barcode;
//   B-500 .. B-1      within them, kept for the targets of partial repricings
//                     (typed only while KODY_P.QL exists);
//   B-2000 .. B       where a partial repricing registers its target card;
//   5000 .. 5010      service codes: may be typed, never counted, filled or
//                     given out automatically;
//   B+1 .. MAX_PLU    given automatically to barcode cards (skipping services);
//   20479             the highest code the register of another shop takes.
// A code is a text of digits; keys and look-ups use its number right-aligned
// in 5 (klucz_kodu), so " 12" and "12" are one code.
//
// What other modules use:
//   czytaj_granice()          B from ZAKRES into rs().XZAKRES;
//   wartosc_kodu, klucz_kodu, jest_usluga, nastepny_kod_automatyczny;
//   KOD_ZAKLADOWY, NASTEPNY_WOLNY, PRZECENA_WOLNY, POPRAWNY_ZAKLADOWY (forms);
//   ZWOLNIONY_KOD, DOPISZ3_KOD (new shop cards), BLAD_ZAPISU (failed writes);
//   ustaw_flagi (device flags K_1..K_10, I_1..I_5 as the catalogue sets them);
//   DOD_KODY, WOLNE_KODY (screens).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace torva::xbase {
class Table;
}

namespace torva::catalogue {

inline constexpr int kPierwszaUsluga = 5000;
inline constexpr int kOstatniaUsluga = 5010;
inline constexpr int kLimitInnegoSklepu = 20479;  // highest code of another shop's register
inline constexpr int kOstatniWagowy = 9983;       // highest goods number of a label scale

// The number a code text holds (blanks around; 0 for an empty or non-numeric text).
int wartosc_kodu(std::string_view kod);
// The key form of a code number: right-aligned in 5 ("   12").
std::string klucz_kodu(int kod);
bool jest_usluga(int kod);

// Reads ZAKRES.GRANICA (the root's table; the shop's own for another shop)
// into rs().XZAKRES. Nothing, after the opening routine's message, when the
// table cannot be opened.
std::optional<int> czytaj_granice();

// The automatic code that follows `ostatni` (the highest code handed out so
// far): at least B+1, and 5011 in place of a service code.
int nastepny_kod_automatyczny(int ostatni, int granica);

// Check of the two code fields of the new-card form (barcode, internal code).
// The barcode is written when the operator picks a weighing-scale code; an
// internal code of value 0 comes back as five blanks.
bool KOD_ZAKLADOWY(std::string& kod_kasa, std::string& kod);

// F2 of the new-card form on the internal-code field: the next free internal
// code from the typed one, typed into the field (four back-spaces and the
// digits) with a beep. Returns the number.
int NASTEPNY_WOLNY(std::string_view wpisany);
// F2 of the partial-repricing form on the target-code field: the next free
// code of the shop's cards from the typed one, at least B-1000.
int PRZECENA_WOLNY(std::string_view wpisany);
// The target code of a partial repricing: within B-2000..B and free on the
// shop's cards (open under the shop's card alias, or opened here).
bool POPRAWNY_ZAKLADOWY(std::string_view kod);

// The first free goods number of a label scale (no card has "29" + it).
int WOLNY_WAGA();

// The product-level code KOD_TORVA of the current card of the shop's cards
// (selected area): unique among the shop's cards. Without `bezwarunkowo`
// the card's own value passes unexamined.
bool KOD_UNIKALNY(std::string_view kod, bool bezwarunkowo = false);

// A freed code of the current shop (its KODY_ZW, under a file lock): codes
// up to B are dropped, the first above B is taken. Five blanks when none.
std::string ZWOLNIONY_KOD();

// A shop card made from the current common card (area "MA") in another
// shop's base (the shop's cards open under rs().KARTOTEKA): the next code,
// the barcode, the group, flags K_1..K_5 "2", and the KODY pair. False,
// after a message, when no code is left or a table cannot be written.
bool DOPISZ3_KOD(std::string_view kod_kasa, std::string_view numer_grupy, std::string_view grupa_kasy);

// Notes a failed write for the start-up repair: BLEDY gets (shop padded to
// 6, code) unless it holds that pair already. False when BLEDY cannot be
// opened or written.
bool BLAD_ZAPISU(std::string_view sklep, std::string_view kod);

// The device flags of a card, as the catalogue raises them.
enum class ZmianaKarty {
    VatGrupy,        // K_1..K_5 "1", except where "2" (the group's rate taken over)
    NowaWInnym,      // K_1..K_5 "2" (a card new in another shop)
    NowaCena,        // K_1..K_10, I_1..I_5 "3" where blank (repricing)
    NowyTowar,       // K_1..K_10, I_1..I_5 "2" (the reduced goods of a partial repricing)
    KorektaWspolna,  // K_1..K_10 "1" whatever they held (common card corrected)
    KorektaSklepu,   // K_1..K_10, I_1..I_5 "1", except where "2" (shop card corrected)
    Rabaty,          // K_1..K_10 "1" where blank (into or out of the goods outside discounts)
};
// Writes the flags into the table's current record (locked by the caller);
// fields the table lacks are passed over.
void ustaw_flagi(xbase::Table& karta, ZmianaKarty zmiana);

// The additional barcodes of the current common card (area "MA"): list,
// add (F: a digit) and remove (F7). `cudza_baza`: the browser works on
// another shop's own base (the shops then get no copy).
void DOD_KODY(bool cudza_baza = false);

// " ZAJĘTOŚĆ KODÓW NA SKLEPACH ": the counts of every shop's codes.
void WOLNE_KODY();

}  // namespace torva::catalogue
