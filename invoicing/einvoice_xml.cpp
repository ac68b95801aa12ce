/*
 * A small XML writer that puts one element on each line, plus the value conversions it uses. Every
 * write goes through wiersz, which indents by the current level with tabs and ends each line with
 * CR LF. XML_BLOK_P and XML_BLOK_K raise and lower that level; callers must pair them by name,
 * because nothing checks the names. XML_ADD sends its value through wartosc_xml, while XML_ADD1
 * writes its value unchanged.
 */
#include "invoicing/einvoice_xml.h"

#include "core/codepages.h"
#include "core/text_helpers.h"

#include <cstdio>

namespace torva::invoicing {

namespace {

// The Polish letters of ISO 8859-2 and their code points.
constexpr std::pair<unsigned char, char32_t> kIsoPl[] = {
    {0xA1, U'Ą'}, {0xB1, U'ą'}, {0xC6, U'Ć'}, {0xE6, U'ć'}, {0xCA, U'Ę'}, {0xEA, U'ę'},
    {0xA3, U'Ł'}, {0xB3, U'ł'}, {0xD1, U'Ń'}, {0xF1, U'ń'}, {0xD3, U'Ó'}, {0xF3, U'ó'},
    {0xA6, U'Ś'}, {0xB6, U'ś'}, {0xAF, U'Ż'}, {0xBF, U'ż'}, {0xAC, U'Ź'}, {0xBC, U'ź'},
};

// Each attribute is written with a leading blank, and its value is not converted.
std::string atrybuty_tekst(const AtrybutyXml& a) {
    std::string s;
    for (const auto& [k, v] : a) s += " " + k + "=\"" + v + "\"";
    return s;
}

}  // namespace

void DokumentXml::wiersz(std::string_view s) {
    tekst_.append(static_cast<std::size_t>(poziom_), '\t');
    tekst_ += s;
    tekst_ += "\r\n";
}

void DokumentXml::XML_START() {
    tekst_.clear();
    poziom_ = 0;
    wiersz("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

void DokumentXml::XML_BLOK_P(std::string_view nazwa, const AtrybutyXml& atrybuty) {
    wiersz("<" + std::string(nazwa) + atrybuty_tekst(atrybuty) + ">");
    ++poziom_;
}

void DokumentXml::XML_BLOK_K(std::string_view nazwa) {
    // The level never goes below zero, so a surplus closing tag is written at the left margin.
    if (poziom_ > 0) --poziom_;
    wiersz("</" + std::string(nazwa) + ">");
}

void DokumentXml::XML_ADD(std::string_view nazwa, std::string_view wartosc, const AtrybutyXml& atrybuty) {
    const std::string n(nazwa);
    wiersz("<" + n + atrybuty_tekst(atrybuty) + ">" + wartosc_xml(wartosc) + "</" + n + ">");
}

void DokumentXml::XML_ADD(std::string_view nazwa, const sys::Date& data) { XML_ADD1(nazwa, data_xml(data)); }

void DokumentXml::XML_ADD1(std::string_view nazwa, std::string_view wartosc) {
    const std::string n(nazwa);
    wiersz("<" + n + ">" + std::string(wartosc) + "</" + n + ">");
}

std::string XML_BLEDNE_ZNAKI(std::string_view tekst) {
    std::string s(tekst);
    for (char& c : s) {
        if (c == '&') c = ' ';
        else if (c == '<') c = '(';
        else if (c == '>') c = ')';
    }
    return s;
}

// Bytes below 128 are copied. A listed letter gets the two-byte UTF-8 form of its code point; for
// example, code point 0x105 gives 0xC4 0x85. Any other high byte becomes a blank.
std::string UTF8(std::string_view iso) {
    std::string out;
    out.reserve(iso.size() + 8);
    for (char ch : iso) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        char32_t cp = 0;
        // The last matching entry wins, and cp 0 means the byte is not listed.
        for (const auto& [k, u] : kIsoPl)
            if (k == b) cp = u;
        if (cp == 0) {
            out += ' ';
            continue;
        }
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string POL_XML(std::string_view tekst, int z, int na) { return core::POL(tekst, z, na); }

std::string wartosc_xml(std::string_view tekst) {
    std::string s = core::ALLTRIM(XML_BLEDNE_ZNAKI(tekst));
    // Control characters have no place in an element's text.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    // After the replacements, trimming and blanking of control characters, letters go from code
    // page 2 to 4; UTF8 reads its input as ISO 8859-2.
    return UTF8(POL_XML(s, 2, 4));
}

std::string E_LICZBA(const core::Decimal& wartosc, bool calkowita, bool trzy_miejsca) {
    // calkowita takes precedence over trzy_miejsca. The number is formatted 24 wide, then trimmed.
    const int miejsca = calkowita ? 0 : trzy_miejsca ? 3 : 2;
    return core::ALLTRIM(wartosc.str(24, miejsca));
}

std::string BEZ_KRESEK_JPK(std::string_view tekst) {
    std::string s;
    for (char c : tekst)
        if (c != ' ' && c != '-') s += c;
    return s;
}

std::string data_xml(const sys::Date& d) {
    char b[16];
    // The fields are not range-checked, so a default date is printed with whatever numbers it
    // holds.
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", d.year, d.month, d.day);
    return b;
}

}  // namespace torva::invoicing
