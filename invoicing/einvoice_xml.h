// The small XML writer of the e-invoice documents and the conversions of
// their values: one element per line, one tab per level, lines ended by
// CR LF; values from the internal code page to UTF-8.
#pragma once

#include "core/decimal.h"
#include "sys/clock.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torva::invoicing {

using AtrybutyXml = std::vector<std::pair<std::string, std::string>>;

class DokumentXml {
public:
    // The declaration; the indentation starts again at the left.
    void XML_START();
    // An opening tag, then one level deeper.
    void XML_BLOK_P(std::string_view nazwa, const AtrybutyXml& atrybuty = {});
    // One level up, then the closing tag.
    void XML_BLOK_K(std::string_view nazwa);
    // One element; the value (internal code page) goes through the character
    // replacements, is trimmed and converted to UTF-8.
    void XML_ADD(std::string_view nazwa, std::string_view wartosc, const AtrybutyXml& atrybuty = {});
    // A date, year-month-day with dashes.
    void XML_ADD(std::string_view nazwa, const sys::Date& data);
    // One element with its value written as it is (numbers, codes, UTF-8).
    void XML_ADD1(std::string_view nazwa, std::string_view wartosc);

    const std::string& tekst() const { return tekst_; }

private:
    void wiersz(std::string_view s);
    std::string tekst_;
    int poziom_ = 0;
};

// "&" -> blank, "<" -> "(", ">" -> ")".
std::string XML_BLEDNE_ZNAKI(std::string_view tekst);
// ISO 8859-2 to UTF-8: the 18 Polish letters become their two-byte forms,
// every other byte above 127 a blank.
std::string UTF8(std::string_view iso);
// Letters between the system's code pages (1 plain ... 5 Windows-1250).
std::string POL_XML(std::string_view tekst, int z, int na);
// A value of the internal code page as an element's text: replacements,
// trimmed, ISO 8859-2, UTF-8.
std::string wartosc_xml(std::string_view tekst);
// An amount with 2 decimals, or a whole number, or a quantity with 3; no
// leading blanks, negative with a minus.
std::string E_LICZBA(const core::Decimal& wartosc, bool calkowita = false, bool trzy_miejsca = false);
// The text without blanks and dashes.
std::string BEZ_KRESEK_JPK(std::string_view tekst);
// "yyyy-mm-dd".
std::string data_xml(const sys::Date& d);

}  // namespace torva::invoicing
