// A new goods card made quickly from the auxiliary barcode base MA_2.
#pragma once

#include <string_view>

namespace torva::catalogue {

// For a barcode of 8 characters or more held in MA_2 (open under that
// alias): the entry is shown; F8 corrects it (stored back into MA_2), F2
// makes a card of it in the card table the caller opened under "MA" with
// its pair in KODY (open under "KODY"), F10 gives up. The card's code: the
// last code of the cards plus one, at least ZAKRES.GRANICA + 1; for another
// shop (`inny_sklep`) the first freed code, else the next code up to the
// register's limit, and flags K_1..K_5 "2". Refused, with the message,
// while the VAT rates have been converted and the document's date
// ("yyyymmdd"; empty outside a document) is before the change. True when
// the card was made (the card table is left on it).
// Whether new cards may be made on a document of this date ("yyyymmdd";
// empty outside a document): not while the VAT rates have been converted and
// the date is before the change ("Wykonano konwersję stawek VAT !" ... told).
bool nowe_karty_na_dzien(std::string_view data_dokumentu);

bool DOPISZ2_KOD(std::string_view kod_kasa, bool inny_sklep, std::string_view data_dokumentu = {});

}  // namespace torva::catalogue
