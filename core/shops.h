// The chain's shops in the run: the table of active shops, the flag lists of
// the shops each kind of action offers, and the current shop's names.
#pragma once

#include <string>
#include <string_view>

namespace torva::core {

// Makes shop n current: SCIEZKA "S_<n>/", the table names MA<n>, OB<n>,
// XX<n>, the tag names, NRMAG, INNY_SKLEP and MIASTO from the shop list,
// ZMIANA_VAT_2019 from the shop's S_<n>/ZM_VAT.DBF. False (and nothing
// changed) when n is not a shop number of the shop list.
bool ZMIENNE(int n);
bool ZMIENNE(std::string_view n);

// The shop's short code as the one-value file VESTRAN.QL of its directory
// (`katalog`, e.g. "S_1/") holds it, the prefix of its invoice numbers: the
// file's first line, blanks around it left out. Blank when the file is
// missing or is no plain file (a FIFO is never waited on) or a link; only
// the file's first 512 bytes are read.
std::string skrot_z_vestran(const std::string& katalog);

// Rebuilds TAB_S and the four CZYNNE lists from the active entries of the
// shop list. A shop marked both computerised and other shop loses the
// computerised mark (in the shop list too). Lists 2 and 3 (communication
// configured) start false; `oznacz_lacznosc` sets them.
void zbuduj_tab_s();

// Shop `i` of TAB_S (from 0) has communication configured (a non-empty TEL in
// its KONFIG table): list 3, and list 2 unless it is computerised.
void oznacz_lacznosc(std::size_t i);

// Marks the shops of TAB_S whose S_<n>/KONFIG.DBF opens shared within 5 s
// and holds a non-empty TEL; a table missing or held elsewhere leaves its
// shop unmarked. Also fills DUZE_ZIREZU with the computerised shops and
// CZYNNE_ZIREZU with the shops marked in list 3.
void wczytaj_lacznosc();

// The location switches of the current shop: the directory whose supplier,
// receiver, producer and some group tables a routine reads. ROZNICE is the
// shop directory ("S_<n>/") when the shop is computerised or another shop,
// else "" (the root); GR_ROZNICE, for the groups table, is the shop
// directory only when the shop is computerised.
std::string ROZNICE();
std::string GR_ROZNICE();

}  // namespace torva::core
