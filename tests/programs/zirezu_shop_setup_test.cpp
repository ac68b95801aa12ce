// A shop's tables at the start of ZIREZU and in main item 10: a new shop is
// made whole and indexed before first use; a rebuild of a shop table that a
// killed indexing left unfinished is finished before anything looks at the
// shop, so no record is lost and the shop is not taken for a new one.
#include "tests/programs/zirezu_fixture.h"

#include "core/table_rebuild.h"
#include "core/seals.h"
#include "core/text_helpers.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/root_indexing.h"
#include "store/schema.h"
#include "store/shop_indexing.h"
#include "sys/files.h"
#include "tests/store/index_check.h"

#include <sys/wait.h>

namespace torva::core::detail {
extern void (*krok_przebudowy)(int krok);
}

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuSklepy : public ZirezuTest {
protected:
    void SetUp() override {
        ZirezuTest::SetUp();
        std::ofstream("NARZEDZIA_KAS.QL");
        std::ofstream("PLIKI_INSTALACJI.QL");
    }
    // The start that logs in and ends from the main menu.
    void do_menu_i_koniec(const std::string& w_menu = "") {
        klawisze().parse("{Enter}{Enter}zep71{Enter}" + w_menu + koniec_pracy());
        ASSERT_EQ(uruchom_program(), 0) << ekran();
    }
};

bool czy_sklep_ma(const store::TableSpec& t) {
    switch (t.created_by) {
        case store::Creator::ShopCreator:
        case store::Creator::CardTables:
        case store::Creator::GoodsList:
        case store::Creator::ShopIndexing: return true;
        default: return false;
    }
}

TEST_F(ZirezuSklepy, ANewShopIsMadeWholeAndIndexedBeforeFirstUse) {
    instalacja({{1, "SKLEP PIERWSZY"}, {2, "SKLEP DRUGI"}});
    bool wybor = false;
    klawisze()
        .parse("{Enter}{Enter}")
        .then([&] { wybor = widac("INDEKSOWANIE BAZ DANYCH") && widac("Ten sklep") && widac("SKLEP DRUGI"); })
        .parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0) << "the start ends after making new shops";
    EXPECT_TRUE(wybor) << "the new shop's indexing asks which shop, as the indexing does";

    const store::Shop sklep{1};
    const fs::path katalog = dir_ / "S_1";
    for (const store::TableSpec& t : store::all_tables()) {
        if (t.home != store::Home::Shop || !czy_sklep_ma(t) || !store::applies(t.shops, sklep)) continue;
        const fs::path plik = store::table_file(katalog, t, sklep.number);
        ASSERT_TRUE(sys::file_exists(plik)) << plik;
        if (store::tags(t, store::Stage::Indexing, sklep).empty()) continue;
        EXPECT_EQ(store::testing::stale_tags(sys::resolve_path(plik)), std::vector<std::string>{}) << plik;
    }
    // The root was indexed with the shop, and the header's code is the one asked for.
    EXPECT_EQ(store::testing::stale_tags(dir_ / "MA.DBF"), std::vector<std::string>{});
    EXPECT_EQ(store::testing::stale_tags(dir_ / "DOSTAWCA.DBF"), std::vector<std::string>{});
    auto numery = xbase::Table::open(katalog / "NUMERY.DBF", {true, true});
    ASSERT_EQ(numery.status, sys::OpenStatus::Ok);
    EXPECT_EQ(numery.table->record_count(), 1u) << "the invoice numbers' blank record";
}

// ---- rebuilds stopped by a kill ----

// A table of the tree made again with an older structure, holding `ile`
// records marked 1, 2, ... in `znacznik`: the indexing rebuilds it.
void stara_tabela(const fs::path& dbf, const store::TableSpec& spec, const char* bez_pola, const char* znacznik,
                  int ile) {
    std::vector<xbase::FieldSpec> pola;
    for (const store::Field& f : store::structure(spec, store::Stage::Create, {}, {1}))
        if (f.name != bez_pola)
            pola.push_back({f.name, f.type, static_cast<std::uint32_t>(f.length),
                            static_cast<std::uint32_t>(f.decimals)});
    fs::remove(dbf);
    fs::remove(fs::path(dbf).replace_extension(".CDX"));
    auto t = xbase::Table::create(dbf, pola);
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    for (int i = 1; i <= ile; ++i) {
        t.table->append_blank();
        t.table->set_text(t.table->field_or_throw(znacznik), std::to_string(i));
    }
    t.table->close();
}

std::vector<std::string> znaczniki(const fs::path& dbf, const char* znacznik) {
    std::vector<std::string> out;
    auto t = xbase::Table::open(dbf, {true, true});
    EXPECT_EQ(t.status, sys::OpenStatus::Ok) << dbf;
    if (!t.table) return out;
    t.table->set_hide_deleted(false);
    for (std::uint32_t n = 1; n <= t.table->record_count(); ++n) {
        t.table->go(n);
        out.push_back(core::ALLTRIM(t.table->text(t.table->field_or_throw(znacznik))));
    }
    return out;
}

struct Zabity {
    const char* tabela;   // the file without ".DBF", relative to the root
    const char* znacznik; // the field that tells its records apart
    const char* bez_pola; // the field the older structure lacks
    enum { Sklep, Korzen, Naglowek } kto;  // the shop's or the root's indexing, or any rebuild of the header
};

// A child process runs the indexing (or the header's rebuild) and is killed
// at step `krok` of the rebuild of `z.tabela`: 1 renamed to ".DB", 2 made
// anew, 3 half the records carried over, 4 all, the ".DB" not yet erased.
void zabij(const fs::path& korzen, const Zabity& z, int krok) {
    pid_t dziecko = ::fork();
    ASSERT_GE(dziecko, 0);
    if (dziecko == 0) {
        static fs::path db;
        static int przy;
        db = korzen / (std::string(z.tabela) + ".DB");
        przy = krok;
        core::detail::krok_przebudowy = [](int k) {
            if (k == przy && fs::exists(db)) ::_exit(0);
        };
        try {
            store::Chain lancuch;
            lancuch.shops = {{1}};
            lancuch.shop_directories = {"S_1"};
            if (z.kto == Zabity::Naglowek) {
                const fs::path dbf = korzen / "S_1/XX1.DBF";
                std::vector<xbase::FieldSpec> pola;
                {
                    auto t = xbase::Table::open(dbf, {true, true});
                    pola = t.table->structure();
                }
                core::przebuduj_tabele(dbf, pola);
            } else if (z.kto == Zabity::Korzen) {
                store::IndexJournal dziennik = store::IndexJournal::start(korzen, "");
                store::index_root(korzen, lancuch, dziennik, {});
            } else {
                store::IndexJournal dziennik = store::IndexJournal::start(korzen, "S_1/");
                store::ShopIndexingOptions o;
                o.today = sys::today();
                o.station = "ZABITA";
                store::index_shop(korzen, korzen / "S_1", lancuch, {1}, dziennik, o);
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(1);  // the step was never reached
    }
    int stan = 0;
    ASSERT_EQ(::waitpid(dziecko, &stan, 0), dziecko);
    ASSERT_TRUE(WIFEXITED(stan) && WEXITSTATUS(stan) == 0) << "exit " << WEXITSTATUS(stan);
    ASSERT_TRUE(fs::exists(korzen / (std::string(z.tabela) + ".DB")));
}

const std::vector<std::string> kPiec = {"1", "2", "3", "4", "5"};

class ZirezuPrzerwane : public ZirezuSklepy {
protected:
    // A shop set up by its first start, then one of its tables made older
    // with five records, so that the indexing rebuilds it.
    void sklep_ze_stara_tabela(const Zabity& z) {
        instalacja({{1, "SKLEP PIERWSZY"}});
        klawisze().parse("{Enter}" + nowy_sklep());
        ASSERT_EQ(uruchom_program(), 0);
        operator_();
        core::RunState::reset();
        if (z.kto == Zabity::Naglowek) return;  // the header keeps its one record
        const bool w_korzeniu = z.kto == Zabity::Korzen;
        const std::string nazwa = fs::path(z.tabela).filename().string();
        stara_tabela(dir_ / (std::string(z.tabela) + ".DBF"),
                     *store::find_table(w_korzeniu ? store::Home::Root : store::Home::Shop, nazwa), z.bez_pola,
                     z.znacznik, 5);
    }
    std::vector<std::string> oczekiwane(const Zabity& z) const {
        return z.kto == Zabity::Naglowek ? std::vector<std::string>{"S-1"} : kPiec;
    }
};

// Killed in the shop's indexing (or, for the header, in any rebuild), then
// ZIREZU starts: the table is whole again and the shop is no new shop.
TEST_F(ZirezuPrzerwane, TheStartFinishesAShopTablesStoppedRebuild) {
    const Zabity przypadki[] = {
        {"S_1/DOWODY", "NUMER", "", Zabity::Sklep},             // passed over by the indexing when missing
        {"S_1/PREZENTY", "PREZENT", "SEKUNDA", Zabity::Sklep},  // made anew, empty, by the indexing when missing
        {"S_1/XX1", "SKROT", "", Zabity::Naglowek},             // the header: missing, the shop looked new
    };
    for (const Zabity& z : przypadki) {
        for (int krok = 1; krok <= 4; ++krok) {
            if (z.kto == Zabity::Naglowek && krok == 3) continue;  // one record has no half-way step
            SCOPED_TRACE(std::string(z.tabela) + " killed at step " + std::to_string(krok));
            TearDown();
            SetUp();
            sklep_ze_stara_tabela(z);
            zabij(dir_, z, krok);
            bool menu = false;
            klawisze()
                .parse("{Enter}{Enter}zep71{Enter}")
                .then([&] { menu = widac("M E N U    S Y S T E M U"); })
                .parse(koniec_pracy());
            ASSERT_EQ(uruchom_program(), 0) << ekran();
            EXPECT_TRUE(menu) << "the shop was not taken for a new one: no short code asked, the login came";
            EXPECT_FALSE(fs::exists(dir_ / (std::string(z.tabela) + ".DB")));
            EXPECT_EQ(znaczniki(dir_ / (std::string(z.tabela) + ".DBF"), z.znacznik), oczekiwane(z));
        }
    }
}

// Killed while ZIREZU runs elsewhere; main item 10 then indexes the shop (and
// the root): every record is back.
TEST_F(ZirezuPrzerwane, ItemTenFinishesAStoppedRebuildBeforeItIndexes) {
    const Zabity przypadki[] = {
        {"S_1/DOWODY", "NUMER", "", Zabity::Sklep},
        {"S_1/PREZENTY", "PREZENT", "SEKUNDA", Zabity::Sklep},
        {"DOSTAWCA", "SKROT", "EMAIL_1", Zabity::Korzen},
    };
    for (const Zabity& z : przypadki) {
        for (int krok = 1; krok <= 4; ++krok) {
            SCOPED_TRACE(std::string(z.tabela) + " killed at step " + std::to_string(krok));
            TearDown();
            SetUp();
            sklep_ze_stara_tabela(z);
            bool menu = false;
            // Item 10, Enter on the shop, the root too.
            klawisze()
                .parse("{Enter}{Enter}zep71{Enter}")
                .then([&] { zabij(dir_, z, krok); })
                .parse("{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}t")
                .parse("{wait 10}n")  // no stock recount
                .then([&] { menu = widac("M E N U    S Y S T E M U") && !widac("Ten sklep"); })
                .parse(koniec_pracy());
            ASSERT_EQ(uruchom_program(), 0) << ekran();
            EXPECT_TRUE(menu) << ekran();
            EXPECT_FALSE(fs::exists(dir_ / (std::string(z.tabela) + ".DB")));
            EXPECT_EQ(znaczniki(dir_ / (std::string(z.tabela) + ".DBF"), z.znacznik), kPiec);
            EXPECT_EQ(store::testing::stale_tags(dir_ / (std::string(z.tabela) + ".DBF")), std::vector<std::string>{});
        }
    }
}

// ---- documents changed behind the system's back ----

// DOWODY as a new shop's creator makes it, with the seal column DD: `zle`
// documents whose seal does not match, then one whose seal does.
void dowody_z_pieczeciami(const fs::path& dbf, int zle) {
    stara_tabela(dbf, *store::find_table(store::Home::Shop, "DOWODY"), "", "NUMER", zle + 1);
    auto t = xbase::Table::open(dbf, {false, false});
    ASSERT_EQ(t.status, sys::OpenStatus::Ok);
    xbase::Table& d = *t.table;
    for (std::uint32_t n = 1; n <= d.record_count(); ++n) {
        d.go(n);
        d.set_text(d.field_or_throw("DATA"), "202612" + std::string(n < 10 ? "0" : "") + std::to_string(n));
        d.set_text(d.field_or_throw("KONTRAHENT"), "HURT");
        d.set_text(d.field_or_throw("RO"), "R");
        const std::string pieczec =
            n <= static_cast<std::uint32_t>(zle)
                ? std::string("XYZ")
                : core::KODUJ_DOWODY(d.raw(d.field_or_throw("DATA")), d.raw(d.field_or_throw("KONTRAHENT")),
                                     d.raw(d.field_or_throw("NUMER")), d.raw(d.field_or_throw("RO")),
                                     d.raw(d.field_or_throw("TOWARY_D")));
        d.set_text(d.field_or_throw("DD"), pieczec);
    }
    d.close();
}

std::vector<std::string> wiersze_pliku(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream f(p, std::ios::binary);
    for (std::string w; std::getline(f, w);) {
        if (!w.empty() && w.back() == '\r') w.pop_back();
        out.push_back(w);
    }
    return out;
}

// Main item 10 on a shop whose documents were changed: after the shop's
// indexing they are shown (one message, or a list when there are many) and
// kept in the shop's file, which the next run appends to; the seals go.
TEST_F(ZirezuSklepy, ChangedDocumentsAreShownAndKeptInTheShopsFile) {
    instalacja({{1, "SKLEP PIERWSZY"}});
    klawisze().parse("{Enter}" + nowy_sklep());
    ASSERT_EQ(uruchom_program(), 0);
    operator_();
    const fs::path plik = dir_ / "S_1" / "DOWODY_Z.TXT";
    struct Przebieg {
        int zle;
        std::vector<std::string> widac;  // on the screen after the shop's indexing
        std::size_t wierszy;             // lines of the file afterwards
    } przebiegi[] = {
        {1, {"Sklep: SKLEP PIERWSZY", "Nr 1 z dnia 2026.12.01", "Zapisano w S_1/DOWODY_Z.TXT"}, 1},
        {7, {"Sklep: SKLEP PIERWSZY", "Nr 1 z dnia 2026.12.01  HURT", "Nr 7 z dnia 2026.12.07  HURT"}, 8},
    };
    for (const Przebieg& p : przebiegi) {
        SCOPED_TRACE(p.zle);
        core::RunState::reset();
        kursor() = {};  // the menus start at their first item again
        dowody_z_pieczeciami(dir_ / "S_1" / "DOWODY.DBF", p.zle);
        std::vector<std::string> nie_widac;
        std::string po_indeksowaniu;
        klawisze()
            .parse("{Enter}{Enter}zep71{Enter}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Enter}{Enter}n")
            .parse("{wait 10}n")  // no stock recount
            .parse("{wait 100}")  // the message's tone drops the keys typed ahead
            .then([&] {
                po_indeksowaniu = ekran();
                for (const std::string& w : p.widac)
                    if (!widac(w)) nie_widac.push_back(w);
                if (p.zle == 1 && widac("Nr 2 ")) nie_widac.push_back("the document whose seal matches is shown");
            })
            .parse("{Esc}" + koniec_pracy());
        ASSERT_EQ(uruchom_program(), 0) << ekran();
        EXPECT_EQ(nie_widac, std::vector<std::string>{}) << po_indeksowaniu;
        const auto wiersze = wiersze_pliku(plik);
        ASSERT_EQ(wiersze.size(), p.wierszy);
        EXPECT_EQ(wiersze.back(), "2026.12.13 sklep 1 dokument " + std::to_string(p.zle) + " z dnia 2026.12.0" +
                                      std::to_string(p.zle) + " kontrahent HURT RO R rekord " +
                                      std::to_string(p.zle));
        auto d = xbase::Table::open(dir_ / "S_1" / "DOWODY.DBF", {true, true});
        EXPECT_LT(d.table->field_index("DD"), 0) << "the seals are dropped once written down";
        EXPECT_EQ(d.table->record_count(), static_cast<std::uint32_t>(p.zle + 1)) << "every document kept";
    }
}

}  // namespace
}  // namespace torva::zirezu::testing
