// Settings item 27 (" USTAWIENIA KSEF"): the token typed or taken from the
// clipboard helper and the server chosen go into KSEF_UST.DBF, the token
// sealed; the table is readable by the group only; an emptied token erases
// the table and switches e-invoices off.
#include "tests/programs/zirezu_fixture.h"

#include "core/key_functions.h"
#include "core/text_helpers.h"
#include "invoicing/einvoice_client.h"

#include <sys/stat.h>

#include <fstream>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kToken = "5A3F8B2C4D6E1F7A9B0C2D4E6F8A1B3C5D7E9F0A2B4C6D8E0F1A3B5C7D9E1F2A3";

class ZirezuUstawieniaKsef : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KC");
        core::zarejestruj_funkcje_kluczy();
        zarejestruj_akcje_programu();
        ::unsetenv("TORVA_SCHOWEK");
    }
    void TearDown() override {
        ::unsetenv("TORVA_SCHOWEK");
        ZirezuTest::TearDown();
    }
    std::pair<std::string, std::string> ustawienia() {
        auto t = invoicing::otworz_ksef_ust(false);
        if (!t) return {};
        return {invoicing::odszyfruj_token(t->text(t->field_index("TOKEN"))).value_or("?"),
                core::ALLTRIM(t->text(t->field_index("SERWER")))};
    }
};

TEST_F(ZirezuUstawieniaKsef, TheTokenAndServerAreStoredSealed) {
    klawisze().type(kToken).parse("{wait 1}{Enter}");  // the full field ends the form
    wykonaj(podmenu(9), 27);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(ustawienia(), (std::pair<std::string, std::string>{kToken, "1"}));
    struct stat st;
    ASSERT_EQ(::stat("KSEF_UST.DBF", &st), 0);
    EXPECT_EQ(st.st_mode & 07, 0u) << "readable by others";
    auto t = invoicing::otworz_ksef_ust(false);
    const std::string zapis = core::ALLTRIM(t->text(t->field_index("TOKEN")));
    t.reset();
    EXPECT_EQ(zapis.find(kToken), std::string::npos);
    EXPECT_LE(zapis.size(), 160u);

    // F5 takes the clipboard helper's text; the demonstration server.
    std::ofstream("schowek.sh") << "#!/bin/sh\n[ \"$1\" = wklej ] && printf 'TOKEN-ZE-SCHOWKA'\n";
    fs::permissions("schowek.sh", fs::perms::owner_all);
    ::setenv("TORVA_SCHOWEK", (dir_ / "schowek.sh").c_str(), 1);
    klawisze().parse("{F5}{wait 1}{Enter}{wait 1}{Down}{Enter}");
    wykonaj(podmenu(9), 27);
    EXPECT_EQ(ustawienia(), (std::pair<std::string, std::string>{"TOKEN-ZE-SCHOWKA", "2"}));

    // Without a helper F5 says so; an emptied token switches e-invoices off.
    ::unsetenv("TORVA_SCHOWEK");
    std::string komunikat;
    klawisze().parse("{F5}{wait 1}").then([&] { komunikat = ekran(); }).parse("{Enter}{wait 1}");
    for (int i = 0; i < 65; ++i) klawisze().parse("{Del}");
    klawisze().parse("{Enter}");
    wykonaj(podmenu(9), 27);
    EXPECT_NE(komunikat.find("SCHOWEK NIE JEST DOSTĘPNY"), std::string::npos) << komunikat;
    EXPECT_FALSE(fs::exists("KSEF_UST.DBF"));
}

// A token sealed under another key (TORVA_KSEF_KLUCZ set or changed since):
// the screen says so above the field, which shows empty; typed again, the
// token is sealed under the key now set and opens.
TEST_F(ZirezuUstawieniaKsef, ATokenSealedUnderAnotherKeyIsAskedForAgain) {
    klawisze().type(kToken).parse("{wait 1}{Enter}");
    wykonaj(podmenu(9), 27);
    ::setenv("TORVA_KSEF_KLUCZ", "klucz-ustawiony-potem", 1);
    EXPECT_EQ(ustawienia().first, "?");
    std::string widok;
    klawisze().then([&] { widok = ekran(); }).type(kToken).parse("{wait 1}{Enter}");
    wykonaj(podmenu(9), 27);
    const auto po = ustawienia();
    ::unsetenv("TORVA_KSEF_KLUCZ");
    EXPECT_NE(widok.find("Token zapisany pod innym kluczem TORVA_KSEF_KLUCZ: wpisz go ponownie"), std::string::npos)
        << widok;
    EXPECT_EQ(po, (std::pair<std::string, std::string>{kToken, "1"}));
    // Sealed under that key: the default one no longer opens it.
    EXPECT_EQ(ustawienia().first, "?");
}

}  // namespace
}  // namespace torva::zirezu::testing
