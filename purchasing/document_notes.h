// The printout of one document: the receipt and issue notes of a registered
// goods document (the press suppliers' deliveries with their returns on a
// layout of their own), and the stocktaking's sheet pages and control strips
// (purchasing/sheet_pages.h). Character printers and Windows printing.
#pragma once

#include "core/decimal.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::purchasing {

// The aliases the printout reads; empty ones take the current shop's names
// (goods cards KARTOTEKA, stock operations OBROT).
struct AliasyDowodu {
    std::string karty;
    std::string komisje;
    std::string dowody = "DOWODY";
    std::string obroty;
};

// Prints the current document of the documents alias: "S" a stocktaking
// sheet page, "K" a control strip (with Windows printing as drawing
// commands), "P" a receipt note, another letter an issue note. With `pytaj` the
// number of copies (0 cancels) and, for a character printer, the style (plain
// or box-drawing rules) are asked; without it one plain copy. "Brak danych"
// when the document has no lines. True when something was printed.
bool JEDEN_DOWOD(char rodzaj, std::string_view data = {}, bool pytaj = true, const AliasyDowodu& aliasy = {});

// The VAT contained in 100 of a gross price at rate v: ROUND(100 / (100 + v) * v, 2).
core::Decimal UPROSC_VAT(core::Decimal v);

}  // namespace torva::purchasing
