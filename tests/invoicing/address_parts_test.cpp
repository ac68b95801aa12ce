// Free address, bank and contact lines split into their parts and joined
// again, and the completeness rule of the structured address.
#include "invoicing/address_parts.h"

#include "sys/mazovia.h"

#include <gtest/gtest.h>

namespace torva::invoicing {
namespace {

std::string mz(std::string_view utf8) { return text::utf8_to_mazovia(utf8); }

// Input text and all five expected parts go through the same Mazovia conversion, so 'Długa' or
// 'Róż' are compared in the one encoding the splitter reads and writes.
TEST(AddressParts, SplitsFreeAddress) {
    struct Przypadek {
        const char* tekst;
        CzesciAdresu czesci;
    };
    // The postcode may come first, last or mid-line; a flat number follows '/', '\', 'm' or 'L',
    // with or without spaces. With the postcode last, as in 'Kolno, 12-345', the place stays empty
    // and 'Kolno' becomes the street.
    const Przypadek przypadki[] = {
        {"00-950 Warszawa, ul. Długa 15/3", {"00-950", "Warszawa", "Długa", "15", "3"}},
        {"ul. Polna 7m12, 12-345 Kolno", {"12-345", "Kolno", "Polna", "7", "12"}},
        {"12-345 Kolno ul. Polna 7", {"12-345", "Kolno", "Polna", "7", ""}},
        {"12-345 KOLNO PLAC WOLNOSCI 5 L 2", {"12-345", "KOLNO", "PLAC WOLNOSCI", "5", "2"}},
        {"12-345 Kolno Aleja Róż 5", {"12-345", "Kolno", "Aleja Róż", "5", ""}},
        {"12-345 Kolno", {"12-345", "Kolno", "", "", ""}},
        {"12-345 Kolno, Rynek 1\\4", {"12-345", "Kolno", "Rynek", "1", "4"}},
        {"Kolno, 12-345", {"12-345", "", "Kolno", "", ""}},
        // Without a postcode only the street rule finds something.
        {"ul. Polna 7/2", {"", "", "Polna", "7", "2"}},
        {"Polna", {"", "", "Polna", "", ""}},
        {"Polna 7 m 3", {"", "", "Polna", "7", "3"}},
        {"", {}},
    };
    for (const auto& p : przypadki) {
        // The struct's parts go in the order postcode, place, street, house, flat, so the
        // converted copy keeps that order.
        CzesciAdresu oczekiwane{mz(p.czesci.kod), mz(p.czesci.miejsce), mz(p.czesci.ulica), mz(p.czesci.dom),
                                mz(p.czesci.lokal)};
        const CzesciAdresu c = EWYODREBNIJ_ADRES(mz(p.tekst));
        // The parts are printed between bars so that an empty part shows as two bars side by side.
        EXPECT_EQ(c, oczekiwane) << p.tekst << ": [" << c.kod << "|" << c.miejsce << "|" << c.ulica << "|" << c.dom
                                 << "|" << c.lokal << "]";
    }
}

TEST(AddressParts, JoinedLineAndCompleteness) {
    struct Przypadek {
        CzesciAdresu czesci;
        const char* adres;
        const char* linia;
        bool kompletny;
    };
    // In these cases 'complete' needs postcode, place and house, and a free address that reads as
    // the joined line once its outer spaces are gone. The third case has every part, but its 'ul.'
    // makes the text differ, so it is not complete.
    const Przypadek przypadki[] = {
        {{"00-950", "Warszawa", "Długa", "15", "3"}, "00-950 Warszawa, Długa 15/3", "00-950 Warszawa, Długa 15/3", true},
        {{"12-345", " Kolno ", "", "7", ""}, "  12-345 Kolno 7 ", "12-345 Kolno 7", true},
        {{"12-345", "Kolno", "Polna", "7", ""}, "12-345 Kolno, ul. Polna 7", "12-345 Kolno, Polna 7", false},
        {{"12-345", "Kolno", "Polna", "", ""}, "12-345 Kolno, Polna ", "12-345 Kolno, Polna ", false},
        {{"", "Kolno", "", "7", ""}, " Kolno 7", " Kolno 7", false},
        {{"12-345", "", "", "7", ""}, "12-345  7", "12-345  7", false},
    };
    for (const auto& p : przypadki) {
        // The joined line trims the place (' Kolno ' gives 'Kolno') and adds a comma only before a
        // street. Empty parts keep their spaces: no postcode gives ' Kolno 7', no place gives
        // '12-345  7'.
        EXPECT_EQ(EFAKTURY_POLACZ_ADRES(p.czesci), p.linia);
        EXPECT_EQ(adres_kompletny(p.czesci, p.adres), p.kompletny) << p.adres;
    }
}

TEST(AddressParts, BankAndContactLines) {
    struct Przypadek {
        const char* linia;
        CzesciBanku czesci;
    };
    // The account may stand before or after the bank name, spaced or not. Digits that are not part
    // of the 20-digit run stay in the name, as in 'BS 1 Oddz.', and the trailing space is dropped.
    const Przypadek przypadki[] = {
        {"PKO BP 12 1020 1026 0000 1102 0012 3456", {"PKO BP", "12 1020 1026 0000 1102 0012 3456"}},
        {"12102010260000110200123456 PKO BP", {"PKO BP", "12102010260000110200123456"}},
        {"Bank 12102010260000110200123456", {"Bank", "12102010260000110200123456"}},
        {"BS 1 Oddz. 12 1020 1026 0000 1102 0012 3456 ", {"BS 1 Oddz.", "12 1020 1026 0000 1102 0012 3456"}},
        {"PKO 1234 5678", {"PKO 1234 5678", ""}},  // no run of 20: no account
        {"", {"", ""}},
    };
    for (const auto& p : przypadki) {
        const CzesciBanku c = EWYODREBNIJ_BANK(p.linia);
        EXPECT_EQ(c, p.czesci) << p.linia << ": [" << c.bank << "|" << c.rachunek << "]";
    }
    // The bank name is trimmed, and with no name the account stands alone with no leading space.
    EXPECT_EQ(linia_banku({" PKO BP ", "1234"}), "PKO BP 1234");
    EXPECT_EQ(linia_banku({"", "1234"}), "1234");
    EXPECT_EQ(linia_kontaktu("22 111", "a@b.pl"), "Tel.: 22 111, Email: a@b.pl");
    // An email of blanks counts as empty, and the comma appears only when both parts are present.
    EXPECT_EQ(linia_kontaktu("22 111", " "), "Tel.: 22 111");
    EXPECT_EQ(linia_kontaktu("", "a@b.pl"), "Email: a@b.pl");
    EXPECT_EQ(linia_kontaktu("", ""), "");
}

}  // namespace
}  // namespace torva::invoicing
