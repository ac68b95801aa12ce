// New goods cards: the new-card form of the card lists and the documents,
// and the code a new shop card gets.
#pragma once

#include "core/decimal.h"
#include "xbase/table.h"

#include <string>

namespace torva::catalogue {

// The document position a card is created for (the card picker inside a
// goods document): what the form starts from, and what the position takes
// back from the new card.
struct PozycjaNowejKarty {
    std::string nazwa, vat, pkwiu, kod;  // the position's name, rate, PKWiU and code
    core::Decimal cena_z;                // its purchase price
    std::string dostawca;                // the document's supplier short code (TOWARY)
    // Filled when the card is written:
    std::string kod_karty, kod_kasa, nazwa_karty;
};

// " (206) NOWA KARTOTEKA  ": a new card of the goods base open under "MA"
// (the common base, or with `karty_sklepu` the current shop's own cards of
// another shop), with KODY, GRUPY and JEDNOSTK open under their names. Kind,
// the fields of the card form, the per-shop retail prices; the code given
// by the operator, else a freed code (another shop), else the highest code
// plus one, never a service code. A card is never left without its KODY
// row: when that row cannot be appended the card is removed again. True,
// with MA on the new card, when a card was written.
bool NOWA_KARTOTEKA(PozycjaNowejKarty* pozycja = nullptr, bool karty_sklepu = false);

// The next internal code for a new card of the current shop, as five
// characters left-aligned: a freed code of its KODY_ZW (ZWOLNIONY_KOD),
// else the highest code of the shop's cards (rs().KARTOTEKA, open or opened
// here; for another shop only codes up to MAX_PLU) plus one, at least the
// code boundary plus one, never a service code (4999 is followed by 5011).
// Five blanks when the shop's cards cannot be opened.
std::string NASTEPNY_KOD();

// The highest code of the cards open under `alias` (order `tag`, keyed
// JUSTRIGHT(KOD), or read in file order without it), leaving out the
// service codes and, when `do_max_plu`, codes above MAX_PLU; 0 for none.
int najwyzszy_kod(const std::string& alias, const std::string& tag, bool do_max_plu);

// The creation stamp KIEDY of a goods card just appended (the record the
// table stands on): today as yyyymmdd and the creating operator as the
// character whose code is the operator's position in the operator table.
// A table without the field is left as it is.
void STEMPEL_KIEDY(xbase::Table& karty);

}  // namespace torva::catalogue
