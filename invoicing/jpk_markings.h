// The tax-audit markings of the documents (the monthly tax-audit file with
// declaration): how a sales header (FAKTURY.DOD_JPK, FAKTURY.DATY_JPK) and a
// purchase document (DOWODY.DOD_JPK) hold them, the codes the registers
// print, and the editors that set them.
//
// FAKTURY.DOD_JPK is 35 characters, DOWODY.DOD_JPK 10: one character per
// marking in the order of the tables below, "X" set, blank not set.
// FAKTURY.DATY_JPK is 16 characters: the payment term and the payment date
// of a tax-base correction (KPO), each "yyyymmdd" or eight blanks.
#pragma once

#include "sys/clock.h"

#include <array>
#include <string>
#include <string_view>

namespace torva::invoicing {

inline constexpr int kZnakiJpkSprzedazy = 35;
inline constexpr int kZnakiJpkZakupu = 10;
inline constexpr int kZnakiDatJpk = 16;
inline constexpr int kOznaczeniaSprzedazy = 30;  // positions 1-30 are in use
inline constexpr int kOznaczeniaZakupu = 5;
inline constexpr int kPozycjaKpo = 27;           // correction of the tax base
inline constexpr std::string_view kOstatniDzienStarychNazw = "20211231";

// One marking: the code the registers print, the short name the editor shows
// beside it and the published description of the marking.
struct OznaczenieJpk {
    std::string_view kod, nazwa, opis;
};

// The sales marking at `pozycja` (1-30) for a document dated `data`
// ("yyyymmdd"): positions 14 and 15 are SW and EE up to 2021-12-31, WSTO_EE
// and IED after it.
const OznaczenieJpk& oznaczenie_sprzedazy(int pozycja, std::string_view data);
// The purchase marking at `pozycja` (1-5): MPP, IMP, WEW, MK, RR.
const OznaczenieJpk& oznaczenie_zakupu(int pozycja);

// The codes of the set markings in table order joined by ",", padded with
// blanks or cut to `szerokosc` (15 in the registers, 25 in the review).
std::string DANE_DLA_JPK_SPRZEDAZ(std::string_view znaki, int szerokosc, std::string_view data);
std::string DANE_DLA_JPK_ZAKUP(std::string_view znaki, int szerokosc);

// A description split into four lines of at most 46 characters, words kept
// whole; when the text does not fit, the fourth line ends with "...".
std::array<std::string, 4> PODZIEL_OPIS_JPK(std::string_view tekst);

// The dates of a tax-base correction are right when at most one is given.
bool POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(const sys::Date& termin, const sys::Date& zaplata);

// The sales-marking editor over `znaki_i_daty` (the 35 markings followed by
// the 16 characters of the dates, shorter is padded) of a document dated
// `data`. `rodzaj` 0 offers every row, 1 (the invoice review) rows 1-27.
// ENTER, Esc and F10 accept; returns the 35 markings and the two dates
// (51 characters).
std::string DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ(std::string_view znaki_i_daty, int rodzaj, std::string_view data);

// The purchase-marking editor: rows MPP and IMP always, WEW and MK while
// `rodzaj` is below 2, RR when it is 0. Returns the markings padded to 10.
std::string DODATKOWE_OZNACZENIA_JPK_ZAKUP(std::string_view znaki, int rodzaj = 0);

// F8 of the invoice review: the sales-marking editor (rows 1-27) over the
// current record of the work area `alias` (a FAKTURY header: DATA, DOD_JPK,
// DATY_JPK), its result stored in DOD_JPK and DATY_JPK under a record lock
// (one record written). False when the table lacks the fields or the record
// stays locked by another station (the lock routine said so); the work area
// selected before is selected again.
bool OZNACZ_FAKTURE_JPK(std::string_view alias = "FAKTURY");

}  // namespace torva::invoicing
