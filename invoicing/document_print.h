// The common blocks of the printouts of a saved document (the correcting
// invoice, the duplicate): 131 columns with the invoice's left margin at
// column 9 (the text 122 wide, right-hand texts ending at column 131), page
// breaks with the continuation
// head, the seller and buyer blocks, the column heading, a line, the rate
// box and the signatures. The seller is the positioned FIRMA record, the
// buyer the positioned ODBIORCA record.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "invoicing/invoice_lines.h"
#include "sys/clock.h"

#include <string>

namespace torva::invoicing {

class DrukFaktury {
public:
    static constexpr int kLewy = 9;           // the left margin
    static constexpr int kSzer = 131 - kLewy;  // the text's width from it

    explicit DrukFaktury(std::string numer) : numer_(std::move(numer)) {}

    // A new copy: row 0 of page 1.
    void poczatek(int odstep = 0);
    // A line; a page break first when `prog` lines are used.
    void linia(const std::string& t, int prog = 60);
    void pusta() { ++wiersz_; }
    void nastepna();
    void gdy_pelna(int prog) {
        if (wiersz_ >= prog) nastepna();
    }
    int wiersz() const { return wiersz_; }

    // `lewa` at the left, `prawa` ending at the last column.
    static std::string prawo(const std::string& lewa, const std::string& prawa);
    static std::string ilosc_tekst(core::Decimal q);

    // SPRZEDAWCA with the town and `data` at the right, the address with
    // `sprzedaz` (the sale-date text) at the right, the seller's other lines.
    void sprzedawca(sys::Date data, const std::string& sprzedaz);
    // NABYWCA with the payment method, the address with the due text, the
    // buyer's other lines and the recipient block when flagged.
    void nabywca(const std::string& sposob, int dni, sys::Date termin);
    // The column heading of the plain or the discount layout.
    void kolumny(sys::Date data, bool rabat, bool vat_pozycji);
    // One printed line: symbol, name, unit, quantity, price, value (and the
    // discount columns), rate, and with `vat_pozycji` the tax and net.
    void pozycja(sys::Date data, const std::string& pkwiu, const std::string& sww, const std::string& nazwa,
                 const std::string& jm, core::Decimal ilosc, core::Decimal cena, core::Decimal rabat,
                 const std::string& vat, bool rabat_kolumny, bool vat_pozycji);
    // The rate box of the slots; returns the sum of the slot taxes.
    core::Decimal ramka(const Sloty& s, const core::TabVatu& tab);
    // The two signature blocks with the receiving person and the operator.
    void podpisy(const std::string& lewa_tytul, const std::string& prawa_tytul, const std::string& odbiera);

private:
    std::string numer_;
    int wiersz_ = 0;
    int strona_ = 1;
};

}  // namespace torva::invoicing
