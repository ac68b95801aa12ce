// A chain for the registration tests: the common goods base with its
// barcodes and the suppliers' price lists, shops 1 and 2 with their cards,
// turnover, documents and codes made from the store's description, code
// boundary 4000, a frozen clock on 2026-03-10, the running-stock routines
// installed, and a supplier document table open as the work table "POZ".
#pragma once

#include "console/headless.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "purchasing/delivery_file.h"
#include "purchasing/document_registration.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/core/temp_dir.h"
#include "xbase/table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace torva::purchasing::testing {

using Pola = std::map<std::string, std::string>;

// Builds the chain's root and shop tables in a temporary directory, sends every shown screen into
// widziane_, and gives helpers that append records, read them back and run REJESTRACJA with
// scripted keys. SetUp must run before any helper, since dopisz and rekordy work under dir_ and
// utworz needs chain_ already filled.
class RegistrationTest : public core::testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The clock stays at 10:00 on 20260310, the same date that pozycje and dokument use by
        // default, so stamped dates and document dates agree.
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{*sys::Date::parse("20260310"), 10, 0, 0});
        // Work areas are cleared here and again in TearDown, so a POZ alias left open by one test
        // is not found by the next test's rejestruj.
        core::nowe_obszary();
        core::reset_screen_kit();
        session_ = std::make_unique<console::HeadlessSession>();
        // Each presented screen appends all 25 rows, so widziane_ keeps every screen in order;
        // pokazano searches it, and rejestruj prints its last 6000 characters on a failure.
        session_->backend().on_present([this](const console::Screen& s) {
            for (int w = 0; w < 25; ++w) widziane_ += s.row_utf8(w) + "\n";
        });
        auto& r = core::rs();
        r.STACJA = "_TEST1";
        r.XSTACJA = "TEST1";
        r.OPERATOR = 7;
        r.TYMCZASOWY = "T_7";
        // The same two shops go into the run state's list before zbuduj_tab_s and into chain_
        // before any table is made, because utworz and utworz_w_sklepie pass chain_ to
        // create_table.
        r.LISTA_SKLEPOW = {{1, "JEDEN", true, "SKL01", false, "", false}, {2, "DWA", true, "SKL02", false, "", false}};
        core::zbuduj_tab_s();
        chain_.shops = {{1, false, false}, {2, false, false}};
        // A name missing from the schema fails the test through ASSERT_NE, which returns only from
        // utworz, so SetUp goes on with the next name.
        for (const char* t : {"MA", "KODY", "DOSTAWY", "KOSZTY", "DOSTAWCA", "ZAKRES", "GRUPY", "TOWARY", "BLEDY"})
            utworz(t);
        for (int n : {1, 2}) {
            std::filesystem::create_directories(dir_ / ("S_" + std::to_string(n)));
            // Names with {n} are passed to the schema as written, and create_table gets the shop
            // number; the files go into S_1 and S_2.
            for (const char* t : {"XX{n}", "MA{n}", "OB{n}", "DOWODY", "KODY", "KODY_ZW", "PRZECENY", "P_CZESC"})
                utworz_w_sklepie(t, n);
        }
        core::ZMIENNE(1);
        r.XZAKRES = 4000;
        // Stock and purchase changes made during registration go to the running-stock routines;
        // TearDown installs empty hooks so later tests do not reach them.
        core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
        core::ustaw_zmiane_zakupu([] { stock::ZMIEN_ZAKUP(); });
        std::filesystem::create_directories(dir_ / "DOWODY");
        // The work table is created empty with the supplier document structure and closed at once:
        // pozycje appends to it by file, and rejestruj opens it under the alias POZ.
        xbase::Table::create(dir_ / "DOWODY" / "TEST.DBF", struktura_dowodow_dostawcy()).table->close();
    }
    void TearDown() override {
        // Areas are closed and hooks emptied before the session and clock go, and all of them
        // before the temporary directory is removed.
        core::nowe_obszary();
        core::ustaw_zmiane_stanow({});
        core::ustaw_zmiane_zakupu({});
        session_.reset();
        zegar_.reset();
        TempDirTest::TearDown();
    }

public:
    void utworz(const char* nazwa) {
        const store::TableSpec* spec = store::find_table(store::Home::Root, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_, *spec, chain_);
    }
    void utworz_w_sklepie(const char* nazwa, int n) {
        const store::TableSpec* spec = store::find_table(store::Home::Shop, nazwa);
        ASSERT_NE(spec, nullptr) << nazwa;
        store::create_table(dir_ / ("S_" + std::to_string(n)), *spec, chain_, {n, false, false});
    }

    // Appends a record (numbers as text) to a table file relative to the root.
    std::uint32_t dopisz(const std::string& plik, const Pola& pola) {
        // The index is opened only when a .CDX with the same stem exists, so tables made without
        // one can still be appended to.
        std::filesystem::path cdx = dir_ / plik;
        cdx.replace_extension(".CDX");
        auto t = xbase::Table::open(dir_ / plik, {true, false, std::filesystem::exists(cdx)});
        EXPECT_EQ(t.status, sys::OpenStatus::Ok) << plik;
        // After a failed open the expectation has already failed; 0 is returned in place of a
        // record number.
        if (!t.table) return 0;
        EXPECT_EQ(t.table->append_blank(), xbase::LockStatus::Ok);
        // Fields are set in the map's key order; numeric fields are parsed as Decimal and written
        // to the field's width, and all others are stored as text.
        for (const auto& [k, v] : pola) {
            const int f = t.table->field_or_throw(k);
            const auto& fi = t.table->fields()[static_cast<std::size_t>(f)];
            if (fi.type == 'N') core::Decimal::parse(v)->to_field(*t.table, f);
            else t.table->set_text(f, v);
        }
        std::uint32_t n = t.table->recno();
        t.table->close();
        return n;
    }
    // The records of a table file: trimmed values of the fields asked.
    std::vector<Pola> rekordy(const std::string& plik, std::initializer_list<const char*> pola) {
        std::vector<Pola> out;
        auto t = xbase::Table::open(dir_ / plik, {true, true, false});
        // A file that is missing or cannot be opened gives an empty list and no failure.
        if (t.status != sys::OpenStatus::Ok) return out;
        // Deleted records are hidden, so records removed by the code under test are not returned.
        t.table->set_hide_deleted(true);
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            Pola p;
            for (const char* f : pola) p[f] = core::ALLTRIM(t.table->text(t.table->field_or_throw(f)));
            out.push_back(p);
        }
        return out;
    }
    Pola rekord(const std::string& plik, std::uint32_t n, std::initializer_list<const char*> pola) {
        auto w = rekordy(plik, pola);
        // n counts the listed, non-deleted records from 1, not raw record numbers; with three
        // listed records n = 2 gives the second one, and n = 0 or 4 gives an empty map.
        return n >= 1 && n <= w.size() ? w[n - 1] : Pola{};
    }

    // A common card with its barcode pair: code, barcode, name, VAT, purchase
    // price, shop 1's retail price.
    void karta_bazy(const std::string& kod, const std::string& kasa, const std::string& nazwa, const std::string& vat,
                    const std::string& cena_z, const std::string& cena_d1) {
        dopisz("MA.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", vat}, {"CENA_Z", cena_z},
                          {"CENA_D", cena_d1}, {"CENA_D1", cena_d1}, {"RODZAJT", "T"}, {"JEDNOSTKA", "SZT"},
                          {"NUMER", "1"}});
        // The barcode pair is written only for barcodes longer than five characters:
        // "5900000000011" gets a KODY row, "123" gets none.
        if (kasa.size() > 5) dopisz("KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
    }
    // A card of shop 1.
    void karta_sklepu(const std::string& kod, const std::string& kasa, const std::string& nazwa, const std::string& vat,
                      const std::string& cena_z, const std::string& cena_d, const std::string& stan) {
        dopisz("S_1/MA1.DBF", {{"KOD", kod}, {"KOD_KASA", kasa}, {"NAZWA", nazwa}, {"VAT", vat}, {"CENA_Z", cena_z},
                               {"CENA_D", cena_d}, {"ILOSCK2", stan}});
        if (kasa.size() > 5) dopisz("S_1/KODY.DBF", {{"KOD_Z", kod}, {"KOD_K", kasa}});
    }
    // A turnover row of shop 1.
    std::uint32_t obrot(const std::string& kod, const std::string& data, const std::string& ro, const std::string& ilosc,
                        const std::string& cena_z, const std::string& cena_d, const std::string& tresc = "HURT ",
                        const std::string& stan = "0") {
        // Returns the row's record number in OB1; every row carries document "  1".
        return dopisz("S_1/OB1.DBF", {{"KOD", kod}, {"DATA", data}, {"RO", ro}, {"ILOSC", ilosc}, {"CENA_Z", cena_z},
                                      {"CENA_D", cena_d}, {"TRESC", tresc}, {"DOWOD", "  1"}, {"STAN", stan}});
    }

    // In a key list: a second's wait (a dialogue that beeps drops the keys typed before it).
    static constexpr int kCzekaj = -1;

    // One work-table position, with the goods kind "T" and record "0" unless set otherwise.
    struct Poz {
        std::string kod, nazwa, vat, ilosc, cena_z, cena_d, rodzaj = "T";
        std::string rekord = "0";
    };
    // The positions into the work table; returns their records.
    std::vector<std::uint32_t> pozycje(const std::vector<Poz>& lista, const std::string& data = "20260310") {
        std::vector<std::uint32_t> out;
        for (const auto& p : lista)
            out.push_back(dopisz("DOWODY/TEST.DBF", {{"DATA", data}, {"DOWOD", "FV/1"}, {"DOSTAWCA", "HURT"},
                                                     {"VEDUV", "SKL01"}, {"KOD", p.kod}, {"NAZWA", p.nazwa},
                                                     {"RTOWAR", p.rodzaj}, {"CENA_Z", p.cena_z}, {"CENA_D", p.cena_d},
                                                     {"ILOSC", p.ilosc}, {"RO", "+"}, {"VAT", p.vat}, {"CZY_V", "V"},
                                                     {"REKORD", p.rekord}}));
        return out;
    }
    // The positions are referred to through the alias POZ, which rejestruj opens; numer, data and
    // dostawca match what pozycje writes.
    Dokument dokument(std::vector<std::uint32_t> rekordy, const std::string& data = "20260310") {
        Dokument d;
        d.pozycje = "POZ";
        d.rekordy = std::move(rekordy);
        d.dostawca = "HURT";
        d.wymiana = "HURT1";
        d.numer = "FV/1";
        d.data = data;
        d.rodzaj = "V";
        d.z_faktury = true;
        return d;
    }
    // Opens the work table and registers; `klawisze` answer the dialogues
    // (default: the values box and the full number confirmed, the note's
    // printout left with F10).
    bool rejestruj(const Dokument& d, Rejestracja& w, std::vector<int> klawisze = {console::key::Enter,
                                                                                   console::key::Enter,
                                                                                   console::key::Enter,
                                                                                   console::key::F10}) {
        // POZ is opened only when it is not open yet, so calling rejestruj again in the same test
        // reuses it.
        if (!core::obszary().table("POZ")) {
            core::OpcjeOtwarcia o;
            o.alias = "POZ";
            EXPECT_TRUE(core::OTWORZ_DBF("DOWODY/TEST", true, 5, o));
        }
        // All keys are queued before REJESTRACJA runs; kCzekaj becomes a one-second pause in the
        // script.
        for (int k : klawisze) {
            if (k == kCzekaj) session_->script().wait_ms(1000);
            else session_->script().key(k);
        }
        try {
            return REJESTRACJA(d, w);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "the registration waits for a key:\n" << widziane_.substr(widziane_.size() > 6000 ? widziane_.size() - 6000 : 0);
            return false;
        }
    }
    bool pokazano(std::string_view t) const { return widziane_.find(t) != std::string::npos; }

    store::Chain chain_;
    std::unique_ptr<sys::FrozenClock> zegar_;
    std::unique_ptr<console::HeadlessSession> session_;
    std::string widziane_;
};

}  // namespace torva::purchasing::testing
