// Customer cards through the menus: the card pattern and the group digits'
// discounts (settings item 11), and the card definition sent to the shop's
// registers (register menu item 11) through the register tools' stand-in.
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "devices/tool_files.h"
#include "store/creator.h"
#include "store/schema.h"

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty range, so a
// register that got no definition compares equal to "".
std::string czytaj_zirezu_customer_cards(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Each case in the table-driven tests calls TearDown and then SetUp, so every case starts from
// exactly what SetUp builds here.
class ZirezuKarty : public ZirezuTest {
protected:
    // Builds one shop with the settings tables the sending needs. LACZA gets one row whose first
    // field, VEDUV, holds "1". The shop's KONFIG and the server configuration are made under S_1.
    // The tool executable is linked into WINEXE under the name ZKARTRAB.EXE.
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("KL");
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "", false, "", false}};
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zarejestruj_akcje_programu();
        ::unsetenv("TORVA_SIM_NARZEDZIA");
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        fs::create_directories(dir_ / "S_1");
        store::Chain chain;
        chain.shops = {{1, false, false}};
        store::create_table(dir_ / "S_1", *store::find_table(store::Home::Shop, "KONFIG"), chain, {1, false, false});
        devices::TWORZ_SERWKONF("S_1/");
        fs::create_directories(dir_ / "WINEXE");
        fs::create_symlink(TORVA_SIM_NARZEDZIA, dir_ / "WINEXE" / "ZKARTRAB.EXE");
    }

    // The shop's registers: slot -> SIGMA_n ("" an ELZAB register of the tools).
    void kasy(const std::map<int, std::string>& rodzaje) {
        // Writes a single KONFIG record. For each slot it sets K_n to the slot number and SIGMA_n
        // to the kind. It also writes one line per register to TEST1.MOD, which RS names. The map
        // iterates in slot order, so {{1,""},{2,"P"}} gives K_1="1", SIGMA_1="", K_2="2",
        // SIGMA_2="P" and the line for $1 before the line for $2. Binary mode keeps the "\r\n"
        // endings exactly as written.
        auto k = xbase::Table::open(dir_ / "S_1/KONFIG.DBF", {});
        k.table->append_blank();
        std::string mod;
        for (const auto& [slot, rodzaj] : rodzaje) {
            const std::string n = std::to_string(slot);
            k.table->set_text(k.table->field_or_throw("K_" + n), n);
            k.table->set_text(k.table->field_or_throw("SIGMA_" + n), rodzaj);
            mod += "$" + n + "\tCOM1:9600:MUX0:1\t5\tKASA " + n + "\t\r\n";
        }
        k.table->set_text(k.table->field_or_throw("RS"), "TEST1");
        k.table->close();
        std::ofstream(dir_ / "S_1/TEST1.MOD", std::ios::binary) << mod;
    }

    // Creates CFGKART in the root with a single record. rabaty[i] goes to RABAT(i+1), so index 0
    // fills RABAT1, the field of digit 0, as the flag-file test shows.
    void cfgkart(const std::string& wzor, const std::array<int, 10>& rabaty) {
        store::create_table(dir_, *store::find_table(store::Home::Root, "CFGKART"), store::Chain{});
        auto t = xbase::Table::open(dir_ / "CFGKART.DBF", {});
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw("WZOR"), wzor);
        for (int i = 0; i < 10; ++i)
            t.table->set_scaled(t.table->field_or_throw("RABAT" + std::to_string(i + 1)), rabaty[static_cast<std::size_t>(i)]);
        t.table->close();
    }

    struct Cfg {
        std::string wzor;
        std::array<std::int64_t, 10> rabaty{};
    };
    // Reads the pattern and the ten discounts back from the first CFGKART record, in the same
    // index order that cfgkart writes them.
    Cfg cfg() {
        Cfg c;
        auto t = xbase::Table::open(dir_ / "CFGKART.DBF", {});
        t.table->go_top();
        c.wzor = t.table->text(t.table->field_or_throw("WZOR"));
        for (int i = 0; i < 10; ++i)
            c.rabaty[static_cast<std::size_t>(i)] = t.table->scaled(t.table->field_or_throw("RABAT" + std::to_string(i + 1)));
        return c;
    }

    // Register menu item 11 with shop 1: the six-line message seen or not.
    bool wyslij(const char* po_wyslaniu = "") {
        // Enter picks shop 1, and ten Downs move from item 1 to item 11 of the register menu. The
        // message check runs right after that item opens, before the optional keys. The three F10
        // presses back out to the main menu.
        bool komunikat = false;
        klawisze()
            .parse("{Enter}{wait 1}")  // shop 1; the session opens
            .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
            .then([&] { komunikat = widac("Przesłanie definicji kart rabatowych"); })
            .parse(po_wyslaniu)
            .parse("{wait 1}{F10}{F10}{F10}");
        wykonaj(menu_glowne(), 5);
        return komunikat;
    }
    // Reads the file where register `kasa` of shop 1 receives its definition. It is "" when that
    // register got nothing.
    std::string definicja(int kasa) { return czytaj_zirezu_customer_cards(dir_ / ("S_1/SIM_KASY/KASA" + std::to_string(kasa) + ".ZKARTRAB")); }
};

// These discounts appear in kLinia right-aligned to two characters ("\t 0\t 5" ... "\t45"),
// followed by six zero fields and the "\r\n" line end.
constexpr std::array<int, 10> kRabaty{0, 5, 10, 15, 20, 25, 30, 35, 40, 45};
const std::string kLinia = "$0\t3\t209\t3\t4\t7\t 0\t 5\t10\t15\t20\t25\t30\t35\t40\t45\t0\t0\t0\t0\t0\t0\r\n";

TEST_F(ZirezuKarty, DefinitionReachesTheToolRegistersAndSkipsTheOthersWithTheMessage) {
    struct Przypadek {
        const char* nazwa;
        std::map<int, std::string> kasy;
        std::vector<int> dostaja;
        bool komunikat;
    };
    // dostaja lists the slots expected to receive the definition. komunikat says whether the
    // skipped-register message is expected. In the second case, slots 2, 3 and 4 are left out
    // while 1 and 5 still receive it.
    const Przypadek przypadki[] = {
        {"tool registers only", {{1, ""}, {2, ""}}, {1, 2}, false},
        {"Posnet, SIGMA and ONLINE left out", {{1, ""}, {2, "P"}, {3, "*"}, {4, "+"}, {5, ""}}, {1, 5}, true},
        {"Posnet registers only", {{1, "P"}, {2, "P"}}, {}, true},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        cfgkart("209DDDDRNNNNN", kRabaty);
        kasy(p.kasy);
        EXPECT_EQ(wyslij(), p.komunikat);
        // Checks all five slots, including ones the case never configured: a slot outside dostaja
        // must have no definition file content at all.
        for (int slot = 1; slot <= 5; ++slot) {
            const bool dostaje = std::find(p.dostaja.begin(), p.dostaja.end(), slot) != p.dostaja.end();
            EXPECT_EQ(definicja(slot), dostaje ? kLinia : "") << "register " << slot;
        }
        // The expected KARTY.TXT names only the last receiving slot. For dostaja {1,5} it is
        // "#5\r\n#\r\n#\r\n" followed by kLinia. With no receiving register the file is empty or
        // absent.
        EXPECT_EQ(czytaj_zirezu_customer_cards(dir_ / "S_1/KARTY.TXT"),
                  p.dostaja.empty() ? "" : "#" + std::to_string(p.dostaja.back()) + "\r\n#\r\n#\r\n" + kLinia);
    }
}

TEST_F(ZirezuKarty, ToolFailureOnTheSecondRegisterEndsTheSending) {
    cfgkart("209DDDDRNNNNN", kRabaty);
    kasy({{1, ""}, {2, ""}, {3, ""}});
    // Tells the tool run to fail for register 2 with the given code, while registers 1 and 3 would
    // succeed on their own.
    std::ofstream(dir_ / "SIM_NARZEDZIA.TXT") << "ZKARTRAB 2 kod=21\n";
    bool blad = false;
    klawisze()
        .parse("{Enter}{wait 1}")
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
        .then([&] { blad = widac("TIMEOUT") || widac("ODBIER"); })
        .parse("{wait 1}{Enter}{F10}{F10}{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(blad) << ekran();
    EXPECT_EQ(definicja(1), kLinia) << "the first register keeps the new definition";
    EXPECT_EQ(definicja(2), "");
    EXPECT_EQ(definicja(3), "") << "the sending ended at the failing register";
}

// No cfgkart call is made, so CFGKART does not exist. The sending then asks for the cards to be
// configured, and no register gets a definition.
TEST_F(ZirezuKarty, NoCardSettingsNoSending) {
    kasy({{1, ""}});
    bool komunikat = false;
    klawisze()
        .parse("{Enter}{wait 1}")
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
        .then([&] { komunikat = widac("SKONFIGURUJ KARTY RABATOWE"); })
        .parse("{wait 1}{Enter}{F10}{F10}{F10}");
    wykonaj(menu_glowne(), 5);
    EXPECT_TRUE(komunikat);
    EXPECT_EQ(definicja(1), "");
}

// Settings item 11: the discounts form (PgDn keeps it), then the pattern.
TEST_F(ZirezuKarty, PatternEditor) {
    struct Przypadek {
        const char* nazwa;
        const char* klawisze;  // after the discounts form
        const char* wzor;      // stored afterwards
    };
    const Przypadek przypadki[] = {
        {"the default pattern built again", "{Enter}209{Enter}{Enter}{Enter}{Enter}{Enter}{wait 1}T", "209DDDDRNNNNN"},
        // Each of the first four once: Home goes to the first element still free.
        {"each element once", "{Enter}12{Enter}{Home}{Enter}{Home}{Enter}{Home}{Enter}{Enter}{Home}{Enter}{wait 1}T",
         "12DDDDRNNNNN "},
        // Below position 10 the customer's number offers 5 ...
        {"number offered 5 below position 10", "{Enter}209{Enter}{End}{Up}{Enter}{Enter}{Home}{Enter}{Home}{Enter}{wait 1}T",
         "209NNNNNDDDDR"},
        // ... from position 10 on, the positions left (here 4).
        {"number offered the rest from position 10",
         "{Enter}209{Enter}{End}{Enter}{End}{Enter}{End}{Enter}{End}{Enter}{End}{Enter}{End}{Enter}{End}{Up}{Enter}{Enter}{wait 1}T",
         "209      NNNN"},
        // More than offered is refused (Esc leaves the question, then 5 is taken).
        {"number above the offer refused",
         "{Enter}209{Enter}{End}{Up}{Enter}6{Enter}{Esc}{End}{Up}{Enter}{Enter}{Home}{Enter}{Home}{Enter}{wait 1}T",
         "209NNNNNDDDDR"},
        {"Esc keeps the old pattern", "{Enter}209{Enter}{Esc}", "ABCDEFGHIJKLM"},
        {"N keeps the old pattern", "{Enter}209{Enter}{Enter}{Enter}{Enter}{Enter}{wait 1}N", "ABCDEFGHIJKLM"},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        TearDown();
        SetUp();
        // The seed pattern "ABCDEFGHIJKLM" has all 13 positions filled with letters the editor
        // never builds. Any change made by the editor therefore shows in the stored WZOR. PgDn
        // leaves the discounts form unchanged, and "T" or "N" answers the save question.
        cfgkart("ABCDEFGHIJKLM", kRabaty);
        klawisze()
            .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
            .parse("{PgDn}")
            .parse(p.klawisze)
            .parse("{wait 1}{F10}{F10}");
        wykonaj(menu_glowne(), 9);
        EXPECT_EQ(cfg().wzor, p.wzor);
    }
}

TEST_F(ZirezuKarty, DiscountsStoredAsTypedAndDigitZeroOffUnderTheFlagFile) {
    // The empty file RABAT_0. in the working directory is the flag: under it, digit 0 gets no
    // field on the form and the message is shown instead.
    std::ofstream(dir_ / "RABAT_0.") << "";
    cfgkart("209DDDDRNNNNN", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    bool bez_pola = false;
    klawisze()
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
        .then([&] { bez_pola = widac("BRAK Rabatu dla cyfry 0 w kodzie !!"); })
        .parse("15{Enter}33{PgDn}{Esc}{wait 1}{F10}{F10}");  // a full field moves on by itself
    wykonaj(menu_glowne(), 9);
    EXPECT_TRUE(bez_pola);
    const Cfg c = cfg();
    EXPECT_EQ(c.rabaty[0], 7) << "digit 0 has no field";
    EXPECT_EQ(c.rabaty[1], 15);
    EXPECT_EQ(c.rabaty[3], 33);
    EXPECT_EQ(c.wzor, "209DDDDRNNNNN") << "Esc in the pattern keeps it";
}

TEST_F(ZirezuKarty, NewSettingsTableGetsTheDefaultPattern) {
    // Opening settings item 11 with no CFGKART creates the table. Esc at the pattern then keeps
    // whatever the new table was given.
    klawisze()
        .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{wait 1}")
        .parse("{PgDn}{Esc}{wait 1}{F10}{F10}");
    wykonaj(menu_glowne(), 9);
    ASSERT_TRUE(fs::exists(dir_ / "CFGKART.DBF"));
    EXPECT_EQ(cfg().wzor, "209DDDDRNNNNN");
}

}  // namespace
}  // namespace torva::zirezu::testing
