// A shop whose devices have their goods read back: the device-link shop of
// tests/devices (goods cards, KODY, KONFIG, the tools' stand-in) reached
// through ZIREZU's menus (main item 5, the register menu), VESTRAND built
// beside the tests, and helpers to put goods into a simulated device and to
// read what the read-back left.
#pragma once

#include "core/shops.h"
#include "devices/goods_record.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "tests/devices/goods_fixture.h"
#include "tests/programs/program_runner.h"

#include <fstream>

namespace torva::devices::testing {

class OdczytTest : public SklepTest {
protected:
    void SetUp() override {
        SklepTest::SetUp();
        auto& r = core::rs();
        r.MOZLIWOSCI = "L";
        r.KARTOTEKA = "MA1";
        core::zbuduj_tab_s();
        core::oznacz_lacznosc(0);
        core::oznacz_lacznosc(1);
        zirezu::kursor() = {};
        zirezu::zarejestruj_akcje_programu();
        auto l = xbase::Table::create(dir_ / "LACZA.DBF", {{"VEDUV", 'C', 5, 0}, {"STACJA", 'C', 8, 0}});
        l.table->append_blank();
        l.table->set_text(0, "1");
        l.table->close();
        narzedzia({"TOWARMAX.EXE", "ODBARKOD.EXE", "MODSTOP.EXE"});
        ::setenv("TORVA_VESTRAND", peldar::testing::built("programs/vestrand/vestrand").c_str(), 1);
        ::unsetenv("TORVA_CZAS_ODCZYTU_TOWAROW");
    }
    void TearDown() override {
        ::unsetenv("TORVA_VESTRAND");
        ::unsetenv("TORVA_CZAS_ODCZYTU_TOWAROW");
        SklepTest::TearDown();
    }
    // The devices of shop 1 with their driver file as this station's.
    void urzadzenia(std::initializer_list<int> sloty, std::map<int, std::string> rodzaje = {},
                    std::map<int, std::pair<std::string, std::string>> adresy = {}) {
        konfig(sloty, rodzaje, adresy);
        pisz(dir_ / "S_1" / "TEST1.MOD", czytaj(dir_ / "S_1" / "KONFIG.TXT"));
    }
    // The goods record the sending would write for the card of `kod`,
    // with fields of the record replaced (field number -> value).
    std::string rekord(int kod, std::map<int, std::string> zmiany = {}) {
        auto t = xbase::Table::open(dir_ / "S_1" / "MA1.DBF", {true, true});
        KontekstRekordu kx = kontekst_sklepu();
        std::string r;
        for (t.table->go_top(); !t.table->eof(); t.table->skip())
            if (wartosc_cyfr(t.table->text(t.table->field_or_throw("KOD"))) == kod)
                r = rekord_towaru(karta_kasy(*t.table, kx.tab_vatu), kx);
        t.table->close();
        for (auto& [n, v] : zmiany) {
            std::vector<std::string> pola;
            std::string cur;
            for (char c : r.substr(1)) {
                if (c == '\t') {
                    pola.push_back(cur);
                    cur.clear();
                } else {
                    cur += c;
                }
            }
            pola.push_back(cur);
            pola[static_cast<std::size_t>(n - 1)] = v;
            r = "$";
            for (std::size_t i = 0; i < pola.size(); ++i) r += (i ? "\t" : "") + pola[i];
        }
        return r;
    }
    // What a simulated device holds: goods records and additional barcodes.
    void w_urzadzeniu(int slot, const std::vector<std::string>& towary, const std::vector<std::string>& kody = {}) {
        std::string t, b;
        for (const auto& l : towary) t += l + "\r\n";
        for (const auto& l : kody) b += l + "\r\n";
        pisz(dir_ / "S_1" / "SIM_KASY" / ("KASA" + std::to_string(slot) + ".TOW"), t);
        pisz(dir_ / "S_1" / "SIM_KASY" / ("KASA" + std::to_string(slot) + ".BAR"), b);
    }
    // VESTRAND for a slot of shop 1, waited for; its exit status.
    int vestrand(int slot, const std::map<std::string, std::string>& ustawienia = {},
                 std::vector<std::string> argumenty = {}) {
        if (argumenty.empty()) argumenty = {"3", "2", "1", "TEST1", std::to_string(slot), "S_1/"};
        peldar::testing::RunningProgram p(peldar::testing::built("programs/vestrand/vestrand"), argumenty, ustawienia,
                                          (dir_ / "vestrand.out").string());
        return p.wait(std::chrono::seconds(120));
    }
    struct Brak {
        std::string kod, kod_kasa, skrot, operacja, opis;
    };
    std::vector<Brak> braki(const std::string& plik = "S_1/BRAKI.DBF") {
        std::vector<Brak> w;
        auto t = xbase::Table::open(dir_ / plik, {true, true});
        if (t.status != sys::OpenStatus::Ok) return w;
        auto f = [&](const char* n) { return core::ALLTRIM(t.table->text(t.table->field_or_throw(n))); };
        for (t.table->go_top(); !t.table->eof(); t.table->skip())
            w.push_back({f("KOD"), f("KOD_KASA"), f("SKROT"), t.table->text(t.table->field_or_throw("OPERACJA")),
                         f("OPIS")});
        t.table->close();
        return w;
    }
    // The rows of one operation, by code.
    std::map<std::string, Brak> operacje(const std::vector<Brak>& b, const std::string& operacja) {
        std::map<std::string, Brak> m;
        for (const auto& x : b)
            if (x.operacja == core::pad_right(operacja, 11)) m[x.kod] = x;
        return m;
    }
    std::string plik(const std::string& nazwa) { return czytaj(dir_ / nazwa); }
    bool jest(const std::string& nazwa) { return std::filesystem::exists(dir_ / nazwa); }
};

}  // namespace torva::devices::testing
