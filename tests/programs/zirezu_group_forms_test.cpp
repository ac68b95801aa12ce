// One goods group whose cards hold its number in each form a tree holds it
// in (left-aligned as the card form writes it, zero-padded as older trees
// hold it, right-aligned as some writers make it), through the reports'
// own menu rows: every report that sums or lists cards by group shows the
// three cards under their group, and the group 70 beside it (its number
// begins with the same digit) keeps its own card.
#include "tests/programs/zirezu_fixture.h"

#include "sys/clock.h"

namespace torva::zirezu::testing {
namespace {

// One report: its submenu and item, the keys up to the screen taken, the
// keys that leave it, what the screen shows and what it does not.
struct Raport {
    const char* nazwa;
    int menu, pozycja;
    std::string klawisze, koniec;
    std::vector<std::string> widac, nie_widac;
};
void PrintTo(const Raport& r, std::ostream* os) { *os << r.nazwa; }

class ZirezuFormyGrupy : public ZirezuTest, public ::testing::WithParamInterface<Raport> {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("ABCDEFGHIJKLMNOP");
        sklepy({{1, "JEDEN", true, "SKL01", false, "RADOM", false}}, 1);
        core::oznacz_lacznosc(0);
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1, false, false}};
        tabele_sklepu(chain, chain.shops[0], {"XX{n}", "KODY", "UBYTKI"}, "SKL01");
        for (const char* t : {"MA{n}", "OB{n}", "DOWODY"}) tabela_po_indeksowaniu(chain, chain.shops[0], t);
        tabele_wspolne(chain, {"GRUPY", "DOSTAWCA", "KOSZTY"});
        // The group register as its editor writes it (the number trimmed);
        // the dairy group carries loss group 1.
        dopisz("GRUPY.DBF", {{"NUMER", "7"}, {"NAZWA", "NABIAL"}, {"PELNA_NAZ", "NABIAL"}, {"STER1", std::string(1, '\x01')}});
        dopisz("GRUPY.DBF", {{"NUMER", " 70"}, {"NAZWA", "SLODYCZE"}, {"PELNA_NAZ", "SLODYCZE"}});
        dopisz("DOSTAWCA.DBF", {{"SKROT", "HURT "}, {"NAZWA", "HURTOWNIA"}, {"SKROT_2", "H0001"}});
        dopisz("S_1/UBYTKI.DBF", {{"NAZWA", "NABIAL UB"}, {"PROCENT", "2.5"}});
        // Group 7 in its three forms, group 70 left-aligned. Book and
        // counted stock for the stocktaking's differences.
        karta("    1", "MLEKO", "7  ", "3.00", "6", "5");
        karta("    2", "SER", "007", "10.00", "3", "3");
        karta("    3", "JOGURT", "  7", "2.00", "3", "4");
        karta("    4", "CUKIERKI", "70 ", "5.00", "7", "7");
        // March 2024: a delivery on the 2nd and a sale of each card.
        ruch("    1", "20240302", "p", "HURT ", "10", "10", "3.00", "2.00");
        ruch("    2", "20240302", "p", "HURT ", "5", "5", "10.00", "8.00");
        ruch("    3", "20240302", "p", "HURT ", "6", "6", "2.00", "1.50");
        ruch("    4", "20240302", "p", "HURT ", "8", "8", "5.00", "4.00");
        ruch("    1", "20240305", "r", "VEDUV", "4", "6", "3.00", "2.00");
        ruch("    2", "20240306", "r", "VEDUV", "2", "3", "10.00", "8.00");
        ruch("    3", "20240307", "r", "VEDUV", "3", "3", "2.00", "1.50");
        ruch("    4", "20240308", "r", "VEDUV", "1", "7", "5.00", "4.00");
    }
    void karta(const char* kod, const char* nazwa, const char* grupa, const char* cena, const char* stan,
               const char* spisany) {
        dopisz("S_1/MA1.DBF", {{"KOD", kod},         {"NAZWA", nazwa},    {"NUMER", grupa},      {"DOSTAWCA", "HURT "},
                               {"CENA_D", cena},     {"CENA_ID", cena},   {"ILOSCK2", stan},     {"ILOSCK1", stan},
                               {"ILOSCP2", spisany}, {"VAT", "0"},        {"KIEDY", "20240302"}});
    }
    void ruch(const char* kod, const char* data, const char* ro, const char* tresc, const char* ilosc, const char* stan,
              const char* cena_d, const char* cena_z) {
        dopisz("S_1/OB1.DBF", {{"KOD", kod},       {"DATA", data},     {"RO", ro},         {"TRESC", tresc},
                               {"ILOSC", ilosc},   {"STAN", stan},     {"CENA_D", cena_d}, {"CENA_Z", cena_z},
                               {"VAT", "0"},       {"DOWOD", "  1"}});
    }
    // Runs the report through its menu row, checks what it shows and does
    // not show, and gives back the screen taken.
    std::string raport(const Raport& r) {
        std::string e;
        klawisze().parse(r.klawisze).then([&] { e = ekran(); }).parse(r.koniec);
        wykonaj(podmenu(r.menu), r.pozycja);
        EXPECT_TRUE(klawisze().empty()) << r.nazwa << ": the keys did not all run\n" << ekran();
        for (const auto& w : r.widac) EXPECT_NE(e.find(w), std::string::npos) << r.nazwa << ": no \"" << w << "\"\n" << e;
        for (const auto& w : r.nie_widac) EXPECT_EQ(e.find(w), std::string::npos) << r.nazwa << ": \"" << w << "\"\n" << e;
        return e;
    }
    sys::FrozenClock zegar_{{{2024, 4, 30}, 12, 0, 0, 0}};
};

TEST_P(ZirezuFormyGrupy, TheGroupsCardsInEveryForm) { raport(GetParam()); }

// The figures: group 7 sells 4 x 3.00 + 2 x 10.00 + 3 x 2.00 = 38.00 at a
// margin of 4 x 1.00 + 2 x 2.00 + 3 x 0.50 = 9.50 (25.00%), group 70 sells
// 5.00 at 1.00 (20.00%); of the 43.00 sold group 7 has 88.37%, of the 10.50
// margin 90.48%. Received at sale prices 10 x 3.00 + 5 x 10.00 + 6 x 2.00 =
// 92.00 and 8 x 5.00 = 40.00; in stock 6 x 3.00 + 3 x 10.00 + 3 x 2.00 =
// 54.00 and 7 x 5.00 = 35.00 (60.67% of 89.00). Counted against the books:
// MLEKO -1 x 3.00, JOGURT +1 x 2.00, two cards and -1.00. The losses at 2.5%
// of 38.00: 0.95.
const Raport kRaporty[] = {
    {"realised margin", 6, 8, "{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}", "{F10}",
     {"  7│NABIAL                │       38.00│ 88.37│       9.50│ 25.00│ 90.48",
      " 70│SLODYCZE              │        5.00│ 11.63│       1.00│ 20.00│  9.52",
      "│       43.00│100.00│      10.50│ 24.42│100.00"},
     {}},
    {"realised margin by suppliers", 6, 8,
     "{wait 1}2024030120240331{wait 1}{Down}{Enter}{wait 1}{F2}{wait 1}", "{F10}",
     {"W ILU GRUPACH TOWARY 2"},
     {}},
    {"realised margin of a supplier by groups", 6, 8,
     "{wait 1}2024030120240331{wait 1}{Down}{Enter}{wait 1}{F2}{wait 1}G{wait 1}", "{F10}{wait 1}{F10}",
     {"NABIAL              │     38.00│      9.50│  90.48", "SLODYCZE            │      5.00│      1.00│   9.52"},
     {}},
    {"deliveries of goods", 6, 23, "{wait 1}2024030120240331{wait 1}{Enter}{wait 1}{F2}{wait 1}", "{F10}",
     {"│NABIAL                  │      92.00│         │      38.00│",
      "│SLODYCZE                │      40.00│         │       5.00│", "1/2          TOWARÓW     3"},
     {}},
    {"passive goods", 6, 10, "{Enter}{wait 1}30{Enter}{wait 1}{Enter}{wait 1}", "{F10}",
     {"  7│NABIAL                  │     3│       54.00│ 60.67", " 70│SLODYCZE                │     1│       35.00│ 39.33"},
     {}},
    {"sales by groups", 6, 5, "{wait 1}2024030120240331{wait 1}{Enter}{wait 1}", "{F10}",
     {"7  │NABIAL                  │       38.00│ 88.37", "70 │SLODYCZE                │        5.00│ 11.63"},
     {}},
    {"combined statement", 6, 20, "{wait 1}{Enter}{wait 1}{Enter}{wait 1}{Down}{Enter}{wait 1}{F2}{wait 1}2024030120240331{wait 1}",
     "{F10}", {"│SKL01│         38.00│          5.00│"}, {}},
    {"stock on a date", 6, 17, "{wait 1}20240331{Enter}{wait 1}{Enter}{wait 1}{F2}{wait 1}", "{F10}",
     {"│NABIAL                  │         54.00│  60.67", "│SLODYCZE                │         35.00│  39.33"}, {}},
    {"cards created", 6, 21, "{wait 1}2024030120240331{wait 1}{Enter}{wait 1}", "{F10}",
     {"│NABIAL                  │          3", "│SLODYCZE                │          1"}, {"NIEZNANA"}},
    {"stocktaking differences", 3, 8, "{wait 1}{Enter}{wait 1}", "{F10}",
     {"  7│NABIAL                  │    2│      -1.00", " 70│SLODYCZE                │    0│       0.00"},
     {"BEZ GRUPY"}},
    {"natural losses", 3, 9, "{wait 1}{F5}{wait 1}{Enter}{wait 1}2024030120240331{wait 1}", "{F10}{wait 1}{F10}",
     {"│NABIAL UB           │  2.5000│       38.00│       0.95"}, {}},
    {"cards of groups missing from the register", 3, 9, "{wait 1}{F4}{wait 1}", "{F10}{wait 1}{F10}", {"GRUPA   KOD   NAZWA"},
     {"MLEKO", "SER", "JOGURT", "CUKIERKI"}},
    {"purchase prices of a group", 1, 23, "{wait 1}{Enter}{wait 1}", "{F10}{wait 1}{F10}", {"JOGURT", "MLEKO", "SER"},
     {"CUKIERKI"}},
};

INSTANTIATE_TEST_SUITE_P(Raporty, ZirezuFormyGrupy, ::testing::ValuesIn(kRaporty),
                         [](const ::testing::TestParamInfo<Raport>& p) { return std::to_string(p.index); });

// The group register holds number 7 a second time, right-aligned, under
// another name (as a register merged from two writers holds it): the two
// records are one group, named by the first. Every report shows the same
// figures as above (a second row of group 7 would show its 38.00 again and
// halve the shares), and the second name nowhere.
class ZirezuGrupaDwaRazy : public ZirezuFormyGrupy {
protected:
    void SetUp() override {
        ZirezuFormyGrupy::SetUp();
        dopisz("GRUPY.DBF", {{"NUMER", "  7"}, {"NAZWA", "MLECZNE"}, {"PELNA_NAZ", "MLECZNE"}});
    }
};

TEST_P(ZirezuGrupaDwaRazy, OneGroupWhateverTheRegistersForm) {
    const Raport& r = GetParam();
    const std::string e = raport(r);
    EXPECT_EQ(e.find("MLECZNE"), std::string::npos) << r.nazwa << ": the group's second record shows\n" << e;
}

INSTANTIATE_TEST_SUITE_P(Raporty, ZirezuGrupaDwaRazy, ::testing::ValuesIn(kRaporty),
                         [](const ::testing::TestParamInfo<Raport>& p) { return std::to_string(p.index); });

}  // namespace
}  // namespace torva::zirezu::testing
