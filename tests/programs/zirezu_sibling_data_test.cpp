// The hand-over to the sibling data program: the statistics submenu's item
// 24, while KOLBAN_X.EXE is in the root.
#include "tests/programs/zirezu_fixture.h"

#include "programs/zirezu/sibling_data.h"

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

std::string czytaj_zirezu_sibling_data(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

class ZirezuKolban : public ZirezuTest {};

TEST_F(ZirezuKolban, TheHandOverFileAndTheHandShakeArgumentReachTheProgram) {
    zarejestruj_akcje_programu();
    core::rs().MOZLIWOSCI = "F";
    // The stand-in program notes its argument and the hand-over file it found.
    std::ofstream("KOLBAN_X.EXE") << "#!/bin/sh\nprintf '%s|' \"$@\" > WYNIK\ncat CHWILA >> WYNIK\n";
    fs::permissions("KOLBAN_X.EXE", fs::perms::owner_all);
    ekran();
    session_->screen().put(5, 5, "EKRAN PRZED", console::parse_colour("W/B"));
    Menu m = podmenu(6);
    ASSERT_EQ(m.pozycje.size(), 24u);
    wykonaj(m, 24);
    EXPECT_EQ(czytaj_zirezu_sibling_data("WYNIK"), std::string(kArgumentKolban) + "|" + kKodPartneraKolban + core::rs().WERSJA_TORVAU);
    EXPECT_NE(session_->row(5).find("EKRAN PRZED"), std::string::npos) << "the screen comes back";

    // Without its right letter nothing runs.
    fs::remove("WYNIK");
    core::rs().MOZLIWOSCI = "G";
    klawisze().parse("{Enter}");
    wykonaj(m, 24);
    EXPECT_FALSE(fs::exists("WYNIK"));
}

// A program that cannot be started: the message says why in Polish, with
// the error's number and the file, whole.
TEST_F(ZirezuKolban, AProgramThatCannotStartIsNamedInPolish) {
    zarejestruj_akcje_programu();
    core::rs().MOZLIWOSCI = "F";
    std::ofstream("KOLBAN_X.EXE") << "not a program";
    fs::permissions("KOLBAN_X.EXE", fs::perms::owner_read | fs::perms::owner_write);
    std::string pokazany;
    klawisze().then([&] { pokazany = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(6), 24);
    EXPECT_NE(pokazany.find("Error SYS/13"), std::string::npos) << pokazany;
    EXPECT_NE(pokazany.find("Brak dostępu do pliku"), std::string::npos) << pokazany;
    EXPECT_NE(pokazany.find("KOLBAN_X.EXE"), std::string::npos) << pokazany;
}

}  // namespace
}  // namespace torva::zirezu::testing
