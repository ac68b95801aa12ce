// Supplier deliveries through ZIREZU's menus: receipts item 1 takes a
// delivery file in from a medium or from C:\DOWODY (an FA (2) e-invoice
// there converted for a shop first) when no supplier document is on disk,
// and with F5 of its table list; settings item 21 keeps the drives
// deliveries may come from.
#include "tests/programs/full_disk.h"
#include "tests/programs/zirezu_fixture.h"

#include "core/shops.h"
#include "core/text_helpers.h"
#include "core/station_settings.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "tests/core/file_contents.h"
#include "tests/purchasing/fa2_document.h"

namespace torva::zirezu::testing {
namespace {

using namespace text::literals;

class ZirezuDostawy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        stanowisko("AK");
        core::nowe_obszary();
        auto& r = core::rs();
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}, {2, "DWA", true, "SKL02", false, "", false}};
        core::zbuduj_tab_s();
        for (std::size_t i = 0; i < 2; ++i) core::oznacz_lacznosc(i);
        r.DYSKI['A'] = (dir_ / "a").string();
        r.DYSKI['C'] = (dir_ / "c").string();
        zarejestruj_akcje_programu();
        store::Chain chain;
        chain.shops = {{1}};
        for (const char* t : {"DOSTAWCA", "LOG_DOST", "OD_KOGO", "GRUPY", "MA", "KODY", "JEDNOSTK", "TOWARY", "MA_2",
                              "DOSTAWY", "ZAKRES", "P_USTAW", "P_KODY"})
            store::create_table(dir_, *store::find_table(store::Home::Root, t), chain, chain.shops[0]);
        dopisz(dir_ / "GRUPY.DBF", {{"NUMER", "1"}, {"NAZWA", "SPOZYWCZE"}});
        dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", "DOST1"}, {"SKROT_2", "ABCDE"}, {"NAZWA", "HURTOWNIA ABC"},
                                       {"NUMER", "526-025-02-74"}});
        xbase::Table::create(dir_ / "KTO.DBF", {{"NUMER", 'C', 13, 0}, {"DOSTAWCA", 'C', 5, 0}}).table->close();
        dopisz(dir_ / "KTO.DBF", {{"NUMER", "5260250274"}, {"DOSTAWCA", "OF001"}});
        dopisz(dir_ / "OD_KOGO.DBF", {{"KOD", "5901234123457"}, {"DOSTAWCA", "OF001"}, {"CENA", "3.00"}});
        session_->backend().on_present([this](const console::Screen&) { widziane_ += ekran(); });
    }
    static void dopisz(const std::filesystem::path& plik,
                       std::initializer_list<std::pair<const char*, std::string>> pola) {
        auto t = xbase::Table::open(plik, {true, false, true}).table;
        ASSERT_TRUE(t);
        t->append_blank();
        for (auto& [n, v] : pola) t->set_text(t->field_or_throw(n), v);
        t->close();
    }
    static std::vector<std::string> kolumna(const std::filesystem::path& p, const char* pole) {
        std::vector<std::string> out;
        auto t = xbase::Table::open(p, {true, false, false}).table;
        if (!t) return out;
        for (t->go_top(); !t->eof(); t->skip()) {
            out.push_back(core::ALLTRIM(t->text(t->field_or_throw(pole))));
        }
        return out;
    }
    void zapisz(const std::filesystem::path& p, const std::string& tresc) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << tresc;
    }
    bool widziano(std::string_view t) const { return widziane_.find(t) != std::string::npos; }
    std::string widziane_;
};

// A supplier's e-invoice left in C:\DOWODY is listed, converted for the
// chosen shop and taken in with its offer marks and log lines.
TEST_F(ZirezuDostawy, AnEinvoiceFromTheInboxComesInWithItsOfferMarks) {
    purchasing::testing::Fa2 f;
    f.wiersze = {{"Mleko", "5901234123457", "", "szt", "2", "3.50", "23"}, {"Bez kodu", "", "", "szt", "1", "1.00", "8"}};
    zapisz(dir_ / "c" / "DOWODY" / "FV1.XML", purchasing::testing::fa2_xml(f));
    zapisz(dir_ / "c" / "DOWODY" / "ZLY.TXT", "krotki:wiersz\r\n");
    bool lista = false;
    klawisze()
        .parse("{F2}")
        .then([&] {
            lista = widac("FV1.XML     │20241231│FV/1/2024 │5260250274") && widac("ZLY.TXT     │ ZŁY FORMAT (2)");
        })
        .parse("{Down}{Enter}{wait 100}{Enter}")   // ZLY.TXT: no date
        .parse("{Up}{Enter}")                      // FV1.XML
        .parse("{Down}{Enter}")                    // the shop chooser: shop 2
        .parse("T")
        .parse("{Esc}");                           // the supplier document screen's table list
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(lista) << ekran();
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(widziano("PLIK NIE POSIADA POPRAWNEJ STRUKTURY"));
    const auto tabela = dir_ / "DOWODY" / "ABCDECBU.DBF";
    EXPECT_EQ(kolumna(tabela, "VEDUV"), (std::vector<std::string>{"SKL02", "SKL02"}));
    EXPECT_EQ(kolumna(tabela, "ZGODNE"), (std::vector<std::string>{"1", ""}));
    EXPECT_EQ(kolumna(dir_ / "LOG_DOST.DBF", "STER"), (std::vector<std::string>{"4", "1"}));
    // The invoice and its delivery file stay in the inbox.
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c" / "DOWODY" / "FV1.XML"));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "c" / "DOWODY" / "FV1.TXT"));
}

// A service invoice: its unit "usł." and its name are written into the
// delivery file in the station's letters, as the file's code page says.
TEST_F(ZirezuDostawy, AnEinvoicesTextsComeInTheStationsLetters) {
    purchasing::testing::Fa2 f;
    f.wiersze = {{"Usługa łączności", "", "", "usł.", "1", "100.00", "23"}};
    zapisz(dir_ / "c" / "DOWODY" / "FV1.XML", purchasing::testing::fa2_xml(f));
    klawisze().parse("{F2}{Enter}{Down}{Enter}T{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    std::ifstream t(dir_ / "c" / "DOWODY" / "FV1.TXT", std::ios::binary);
    const std::string linia((std::istreambuf_iterator<char>(t)), {});
    EXPECT_NE(linia.find(":" + std::string("Usługa łączności"_mz) + ":T:100.00::" + std::string("usł."_mz) + ":1:23:"),
              std::string::npos) << linia;
    EXPECT_EQ(linia.find("\xC5"), std::string::npos) << "no UTF-8 byte is left";
    const auto tabela = dir_ / "DOWODY" / "ABCDECBU.DBF";
    EXPECT_EQ(kolumna(tabela, "NAZWA"), std::vector<std::string>{std::string("USŁUGA ŁĄCZNOŚCI"_mz)});
    EXPECT_EQ(kolumna(tabela, "CENA_Z"), std::vector<std::string>{"100.00"});
}

// ENTER takes the first allowed drive that holds DOWODY.TXT. With a table
// on disk the import is F5 of the table list.
TEST_F(ZirezuDostawy, TheFileFromAMedium) {
    core::rs().LISTA_DYSKOW = {"C:\\", "A:\\"};
    zapisz(dir_ / "a" / "DOWODY.TXT",
           "ABCDE:20241231:5901234123457::MLEKO:T:2.50:4.99:szt:2:23:W1:+:V:SKL01:2:\r\n");
    bool lista = false;
    klawisze().parse("{Enter}T").then([&] { lista = widac("HURTOWNIA ABC"); }).parse("{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(lista) << ekran();
    EXPECT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), std::vector<std::string>{"W1"});
    std::filesystem::remove(dir_ / "a" / "DOWODY.TXT");
    widziane_.clear();
    klawisze().parse("{F5}{Enter}{wait 100}{Esc}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(widziano("Brak danych"));
    klawisze().parse("{F5}{F10}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
}

// Links another station planted: one at the name of this station's work
// copy (DOWODY\<station>.DOW, a name anybody can tell) pointing at shop 2's
// goods cards, and one in place of the folder DOWODY. The work copy goes
// under a name of its own, so the import goes through and the goods cards
// keep their bytes; the folder is refused with its name in a box, nothing is
// written where it leads, and the menu goes on.
TEST_F(ZirezuDostawy, LinksPlantedAtTheWorkCopyOrItsFolderLeadNoWriteElsewhere) {
    namespace fs = std::filesystem;
    core::rs().LISTA_DYSKOW = {"C:\\", "A:\\"};
    const std::string plik = "ABCDE:20241231:5901234123457::MLEKO:T:2.50:4.99:szt:2:23:W1:+:V:SKL01:2:\r\n";
    const std::string karty(106087, 'k');
    zapisz(dir_ / "S_2" / "MA2.DBF", karty);
    zapisz(dir_ / "a" / "DOWODY.TXT", plik);
    fs::create_directories(dir_ / "DOWODY");
    const fs::path link = dir_ / "DOWODY" / (core::rs().STACJA + ".DOW");
    fs::create_symlink(dir_ / "S_2" / "MA2.DBF", link);
    klawisze().parse("{Enter}T{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), std::vector<std::string>{"W1"});
    EXPECT_EQ(core::testing::contents(dir_ / "S_2" / "MA2.DBF"), karty);
    EXPECT_TRUE(fs::is_symlink(link));

    fs::remove_all(dir_ / "DOWODY");
    fs::create_directories(dir_ / "GDZIE_INDZIEJ");
    fs::create_directory_symlink(dir_ / "GDZIE_INDZIEJ", dir_ / "DOWODY");
    std::string okno;
    klawisze().parse("{wait 10}").then([&] { okno = ekran(); }).parse("{Enter}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    EXPECT_NE(okno.find("Dowiązanie symboliczne zamiast pliku"), std::string::npos) << okno;
    EXPECT_NE(okno.find("DOWODY"), std::string::npos) << okno;
    EXPECT_TRUE(fs::is_empty(dir_ / "GDZIE_INDZIEJ"));
    // The menu goes on: with the folder back, the file comes in.
    fs::remove(dir_ / "DOWODY");
    klawisze().parse("{Enter}T{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), std::vector<std::string>{"W1"});
}

// A supplier's file of two documents taken in from a medium (receipts item
// 1) meets a full disk (staying full until the unit is undone) or a failing
// one (EIO, once) at each write of its unit in turn, its journal's among
// them: ZIREZU's box names the file, the item ends, the documents table and
// its index, the offers' log and everything else of the tree are as before
// the file (the table holds the earlier document W1 only), no journal is
// left. Taken in again, the file brings both documents whole, each once.
TEST_F(ZirezuDostawy, AFailingWriteDuringADeliveryImportIsAMessageAndChangesNothing) {
    core::rs().LISTA_DYSKOW = {"C:\\", "A:\\"};
    const std::string linia = "ABCDE:20241231:5901234123457::MLEKO:T:2.50:4.99:szt:";
    // An earlier file: the supplier's documents table is there.
    zapisz(dir_ / "a" / "DOWODY.TXT", linia + "2:23:W1:+:V:SKL01:2:\r\n");
    klawisze().parse("{Enter}T{Esc}");
    wykonaj(podmenu(1), 1);
    ASSERT_TRUE(klawisze().empty()) << ekran();
    ASSERT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), std::vector<std::string>{"W1"});
    zapisz(dir_ / "a" / "DOWODY.TXT", linia + "3:23:W2:+:V:SKL01:2:\r\n" + linia + "1:23:W2:+:V:SKL01:2:\r\n" +
                                          linia + "5:23:W3:+:V:SKL01:2:\r\n");
    torva::testing::PelnyDysk dysk({{dir_ / "DOWODY", true}, {dir_, false}});
    // Left out: the error log, meant to be written; the index journals'
    // side files, which every open of an index makes.
    auto pomin = [](const std::filesystem::path& p) {
        return p.filename() == "VESTRAN.ERR" || p.extension() == ".CDJ";
    };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    std::string okno, potem;
    auto przebieg = [&] {
        torva::testing::PelnyDysk::w_menu(klawisze(), "{F5}{Enter}T{Esc}", okno, potem, [] { wykonaj(podmenu(1), 1); },
                                          "");
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    const std::vector<std::string> wszystkie{"W1", "W2", "W2", "W3"};
    ASSERT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), wszystkie);
    const auto czysty = dysk.pliki(pomin);
    dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "", [] {});
    przebieg();
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    EXPECT_EQ(kolumna(dir_ / "DOWODY" / "ABCDECBU.DBF", "DOWOD"), wszystkie);
}

// Delivery files as suppliers' programs write them, each taken in from a
// medium: what the document table holds afterwards (nothing at all for a
// refused file) and what the operator is told.
TEST_F(ZirezuDostawy, OutsideFilesAreReadWholeOrRefusedWithTheirReason) {
    // A supplier without an exchange code, after another one without a code.
    dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", "VEDUV"}, {"NAZWA", "SPRZEDAZ PRZEZ KASY"}});
    dopisz(dir_ / "DOSTAWCA.DBF", {{"SKROT", "MLEKR"}, {"NAZWA", "MLECZARNIA RADOMKA"}, {"NUMER", "796-000-11-22"}});
    core::rs().LISTA_DYSKOW = {"A:\\"};
    const std::string w = "ABCDE:20241231:";
    struct Przypadek {
        const char* nazwa;
        std::string plik;
        const char* klawisze;
        std::vector<std::string> widac;              // said to the operator
        std::vector<std::string> pelny_nr, cena_z, ilosc, vat;  // the table's rows; none: no table
    };
    const std::vector<Przypadek> przypadki = {
        {"decimal commas, CR line ends, a byte-order mark, lower-case zw",
         "\xEF\xBB\xBF" + w + "5901234123457::MLEKO:T:3,50:4,99::2,5:23:W1:+:V:SKL01:2:\r" + w +
             "::CHLEB:T:2.10:::1: zw:W1:+:V:SKL01:2:\r",
         "{Enter}T{Esc}", {}, {"W1", "W1"}, {"3.50", "2.10"}, {"2.500", "1.000"}, {"23", "ZW"}},
        {"LF line ends; every other line refused and counted by its reason",
         w + "::A:T:1.00:::1:23:W2:+:V:SKL01:2:\n" +             // taken
             w + "::B:T:3.5zl:::1:23:W2:+:V:SKL01::\n" +           // not a number
             w + "::C:T:1.00:::1e3:23:W2:+:V:SKL01::\n" +          // not a number
             w + "::D:T:1.00:::-2:23:W2:+:V:SKL01::\n" +           // negative
             w + "::E:T:-3.50:::2:23:W2:+:V:SKL01::\n" +           // negative
             "ABCDE:20241399:::F:T:1.00:::1:23:W2:+:V:SKL01::\n" +  // no date
             w + "::G:T:1.00:::1\n" +                              // cut short in its quantity
             w + "::H:T:1.00:::1:23:W2:+:V:OBCY1::\n",             // another recipient
         "{Enter}T{wait 100}{Enter}{Esc}",
         {"Pominięto pozycji: 7", "błędne liczby: 2", "ujemna ilość lub cena: 2", "błędna data: 1",
          "wiersz niepełny: 1", "odbiorca spoza sieci: 1"},
         {"W2"}, {"1.00"}, {"1.000"}, {"23"}},
        {"documents told apart by their full numbers; a clash of 10 characters refused",
         w + "::A:T:1.00:::1:23:FV/12/2024/0001:+:V:SKL01:2:\r\n" + w +
             "::B:T:2.00:::1:23:FV/12/2024/0002:+:V:SKL01::\r\n" + w +
             "::C:T:3.00:::1:23:FV/12/2024/0001:+:V:SKL01::\r\n",
         "{Enter}T{wait 100}{Enter}{Esc}", {"w 10 znakach ma już inny dowód", "FV/12/2024/0002 (FV/12/2024/0001)"},
         {"FV/12/2024/0001", "FV/12/2024/0001"}, {"1.00", "3.00"}, {"1.000", "1.000"}, {"23", "23"}},
        {"a supplier without an exchange code", "796-000-11-22:20241231:::A:T:1.00:::1:23:W3:+:V:SKL01:2:\r\n",
         "{Enter}{wait 100}{Enter}",
         {"Dostawca MLECZARNIA RADOMKA", "nie ma skrótu do wymiany dokumentów", "Wpisz go (SYMBOL) w kartotece"},
         {}, {}, {}, {}},
        {"no line to take", w + "::A:T:1,2,3:::1:23:W4:+:V:SKL01:2:\r\n", "{Enter}T{wait 100}{Enter}",
         {"Brak pozycji do wczytania.", "błędne liczby: 1"}, {}, {}, {}, {}},
    };
    for (const auto& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        std::filesystem::remove_all(dir_ / "DOWODY");
        widziane_.clear();
        zapisz(dir_ / "a" / "DOWODY.TXT", p.plik);
        klawisze().parse(p.klawisze);
        try {
            wykonaj(podmenu(1), 1);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "waits for a key:\n" << ekran() << "\nseen:\n" << widziane_;
        }
        EXPECT_TRUE(klawisze().empty());
        for (const auto& t : p.widac) EXPECT_TRUE(widziano(t)) << t << "\n" << widziane_.substr(0, 4000);
        const auto tabela = dir_ / "DOWODY" / "ABCDECBU.DBF";
        if (p.pelny_nr.empty()) {
            // Nothing written: no table under any name.
            EXPECT_TRUE(!std::filesystem::exists(dir_ / "DOWODY") ||
                        sys::list_files(dir_ / "DOWODY", "*.DBF").empty());
            continue;
        }
        EXPECT_EQ(kolumna(tabela, "PELNY_NR"), p.pelny_nr) << widziane_.substr(widziane_.size() > 8000 ? widziane_.size() - 8000 : 0);
        EXPECT_EQ(kolumna(tabela, "CENA_Z"), p.cena_z);
        EXPECT_EQ(kolumna(tabela, "ILOSC"), p.ilosc);
        EXPECT_EQ(kolumna(tabela, "VAT"), p.vat);
    }
}

// A file taken in again brings nothing twice; a later document whose
// number differs from one on disk only after its 10th character is
// refused, not taken for the one on disk.
TEST_F(ZirezuDostawy, ALaterDocumentIsNotTakenForOneOnDisk) {
    core::rs().LISTA_DYSKOW = {"A:\\"};
    const std::string w = "ABCDE:20241231:::A:T:1.00:::1:23:FV/12/2024/";  // goods "A", one at 1.00
    zapisz(dir_ / "a" / "DOWODY.TXT", w + "0001:+:V:SKL01:2:\r\n" + w + "0002:+:V:SKL02:2:\r\n");
    klawisze().parse("{Enter}T{Esc}");
    wykonaj(podmenu(1), 1);
    const auto tabela = dir_ / "DOWODY" / "ABCDECBU.DBF";
    ASSERT_EQ(kolumna(tabela, "PELNY_NR"), (std::vector<std::string>{"FV/12/2024/0001", "FV/12/2024/0002"}));
    zapisz(dir_ / "a" / "DOWODY.TXT", w + "0001:+:V:SKL01:2:\r\n" + w + "0003:+:V:SKL01:2:\r\n");
    widziane_.clear();
    klawisze().parse("{F5}{Enter}T{wait 100}{Enter}{Esc}");
    wykonaj(podmenu(1), 1);
    EXPECT_TRUE(klawisze().empty());
    EXPECT_TRUE(widziano("Pominięto dowodów już wczytanych: 1"));
    EXPECT_TRUE(widziano("FV/12/2024/0003 (FV/12/2024/0001)"));
    EXPECT_EQ(kolumna(tabela, "PELNY_NR"), (std::vector<std::string>{"FV/12/2024/0001", "FV/12/2024/0002"}));
}

// Settings item 21: the letters typed, each once; the list runs from Z to
// A and the station's record keeps them from A to Z. Esc changes nothing.
TEST_F(ZirezuDostawy, AllowedDrives) {
    ASSERT_TRUE(core::POL_T());
    klawisze().parse("KJAK{Enter}");
    wykonaj(podmenu(9), 21);
    EXPECT_EQ(core::rs().LISTA_DYSKOW, (std::vector<std::string>{"K:\\", "J:\\", "A:\\"}));
    EXPECT_EQ(kolumna(dir_ / "POLSKA.DBF", "DYSKI"), std::vector<std::string>{"AJK"});
    klawisze().parse("Z{Esc}");
    wykonaj(podmenu(9), 21);
    EXPECT_EQ(core::rs().LISTA_DYSKOW, (std::vector<std::string>{"K:\\", "J:\\", "A:\\"}));
    EXPECT_EQ(kolumna(dir_ / "POLSKA.DBF", "DYSKI"), std::vector<std::string>{"AJK"});
    EXPECT_TRUE(klawisze().empty());
}

}  // namespace
}  // namespace torva::zirezu::testing
