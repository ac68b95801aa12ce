// Look-ups with a collector outside a stocktaking: the collector's free data
// fetched through the collector transfer program (PELDAR_U for PT630
// terminals, else PELDAR), then price labels of the scanned goods or a check
// of the counted quantities against the book stock of the current shop.
#pragma once

namespace torva::stock {

// Runs the collector program with task 5 into KOLEKTOR.RUX of the working
// directory after the operator's Enter; true when the file arrived. False
// (after its message) without KOLEKTOR.CFG, with a port outside 1-9, without
// the collector program or RUX, on Esc or F10, or when no file came.
bool DANE_Z_KOLEKTORA();

// Receipts item 31: the scanned goods of the current shop (columns 15-19 of
// lines of at least 20 characters) into the operator's scratch table with
// their register prices, then the labels' choice window.
void CENOWKI_Z_KOLEKTORA();

// Receipts item 32: per scanned goods card the book stock (ILOSCK2 - DZISIAJ)
// against the counted quantity (columns 42-53 of lines of at least 53
// characters, one code's lines added up), the difference and its value at
// the retail price, with the total; F5 prints the list.
void STAN_Z_KOLEKTORA();

}  // namespace torva::stock
