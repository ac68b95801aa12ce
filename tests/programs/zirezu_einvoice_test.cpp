// End to end through ZIREZU: a VAT invoice from receipts (submenu 2 item 10)
// while e-invoices are on: its FA (2) document is written and valid, it is
// sent to the service's stand-in after the question, its confirmations are
// fetched from the history of the sendings and its national number lands on
// the invoice's header.
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "core/print_job.h"
#include "invoicing/address_parts.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/einvoice_history.h"
#include "sim/ksef_sim.h"
#include "sys/crypto.h"
#include "sys/clock.h"
#include "tests/purchasing/fa2_document.h"
#include "tests/sys/helpers.h"
#include "tests/tree_copy.h"
#include "tests/waits.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

const std::string kTokenFirmy = "5A3F8B2C4D6E1F7A9B0C2D4E6F8A1B3C5D7E9F0A2B4C6D8E0F1A3B5C7D9E1F2A3";

class ZirezuEfaktura : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_pierwszy();
        kasa_jeden();
        tabela_po_indeksowaniu({}, {1, false, false}, "FIRMA");
        const invoicing::CzesciAdresu c{"00-950", "WARSZAWA", "DLUGA", "15", ""};
        dopisz(sklep_ / "FIRMA.DBF", {{"NAZWA", "SKLEP"}, {"ADRES", invoicing::EFAKTURY_POLACZ_ADRES(c)},
                                      {"NUMER", "526-025-02-74"}, {"EKOD_P", c.kod}, {"EMIEJSCE", c.miejsce},
                                      {"EULICA", c.ulica}, {"ENR_DOMU", c.dom}});
        dopisz(sklep_ / "MA1.DBF", {{"KOD", "    1"}, {"KOD_KASA", "5900000000011"}, {"NAZWA", "MLEKO"},
                                    {"SKROT", "MLEKO 1L"}, {"VAT", "23"}, {"JEDNOSTKA", "SZT"}, {"PKWIU", "10.51"}});
        std::ofstream(sklep_ / "VESTRAN.QL") << "S1   ";
        const invoicing::CzesciAdresu o{"12-345", "KOLNO", "", "7", ""};
        dopisz(dir_ / "ODBIORCA.DBF", {{"KOD", "1"}, {"NAZWA", "JAN KOWALSKI"}, {"ADRES", invoicing::EFAKTURY_POLACZ_ADRES(o)},
                                       {"IDENT", "NIP"}, {"NUMER", "774-000-14-54"}, {"EKOD_P", o.kod},
                                       {"EMIEJSCE", o.miejsce}, {"ENR_DOMU", o.dom}});
        core::rs().FIRMA = "FIRMA TESTOWA";
        drukarka();
        sim_ = std::make_unique<sim::KsefSim>(dir_ / "serwer", kTokenFirmy, "5260250274");
        fs::copy_file(sim_->public_key(), dir_ / "publicKey_TEST.pem");
        fs::copy_file(sim_->public_key(), dir_ / "publicKey_DEMO.pem");
        ::setenv("TORVA_KSEF_SERWER_1", sim_->url().c_str(), 1);
        ::setenv("TORVA_CA_BUNDLE", sim_->ca().c_str(), 1);
        auto t = invoicing::otworz_ksef_ust(true);
        t->set_text(t->field_index("TOKEN"), invoicing::zaszyfruj_token(kTokenFirmy));
        t->set_text(t->field_index("SERWER"), "1");
        t->close();
    }
    void TearDown() override {
        core::reset_druku();
        sim_.reset();
        ::unsetenv("TORVA_KSEF_SERWER_1");
        ::unsetenv("TORVA_CA_BUNDLE");
        ::unsetenv("TORVA_DRUKARKA");
        ZirezuSklepTest::TearDown();
    }
    Rekord naglowek() {
        Rekord m;
        auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, true});
        if (!t.table || t.table->record_count() == 0) return m;
        t.table->go(1);
        for (int f = 0; f < t.table->field_count(); ++f) m[t.table->fields()[f].name] = core::ALLTRIM(t.table->text(f));
        return m;
    }

    std::unique_ptr<sim::KsefSim> sim_;
    sys::FrozenClock zegar_{{{2026, 3, 10}, 12, 0, 0, 0}};
};

TEST_F(ZirezuEfaktura, AnInvoiceFromReceiptsIsSentAndGetsItsNationalNumber) {
    dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", "   7"}, {"FISKALNY", "  17"},
                                     {"POZYCJA", "1"}, {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "2"},
                                     {"CENA", "3.00"}, {"BEZ_RABATU", "3.00"}, {"WARTOSC", "6.00"}});
    // The invoice as the sales-invoice tests make it; after its printout the
    // question of sending is answered "T" and the message closed.
    klawisze().parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}"
                     "{wait 1}T{wait 1}{Enter}{wait 1}{F10}");
    wykonaj(podmenu(2), 10);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const fs::path plik = dir_ / "eFAKTURY" / "2026" / "V_S1_1.XML";
    ASSERT_TRUE(fs::exists(plik)) << ekran();
    TORVA_FA2_WAZNY(plik.string());
    Rekord n = naglowek();
    ASSERT_FALSE(n["N_SESJI"].empty()) << ekran() << "\n" << ::testing::PrintToString(sim_->refusal_reasons());
    EXPECT_EQ(n["ESTATUS"], "100");
    EXPECT_EQ(n["SERW_KSEF"], "1");
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());

    // The history: into the session, F8 fetches the confirmations.
    klawisze().parse("{Enter}{F8}{wait 1}{Esc}{wait 1}{Esc}");
    {
        auto fa = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, false, true}).table;
        invoicing::EFAKTURY_ANALIZA_KSEF(*fa, {2026, 3, 1}, {2026, 3, 10}, "5260250274");
    }
    n = naglowek();
    ASSERT_EQ(sim_->elements().size(), 1u);
    EXPECT_EQ(n["NR_KSEF"], sim_->elements()[0].ksef_number);
    EXPECT_EQ(n["ESTATUS"], "200");
}

// An invoice printed while e-invoices are on reaches the paper whichever
// way the station prints: straight to its printer port, or through the
// outside print program (the stand-in of sim/ as WYDRUK.EXE in the FONTY
// directory, printing to the station's printer file) chosen in the print box
// as " DRUKOWAĆ NATYCHMIAST" or " PODGLĄD PRZED WYDRUKIEM". Its e-invoice is
// written each time.
TEST_F(ZirezuEfaktura, AnInvoicePrintsWhicheverWayTheStationPrints) {
    struct Przypadek {
        const char* nazwa;
        bool windows;       // through the print program
        const char* wybor;  // the keys of the print box
        const char* opcja;  // the print program's choice argument
    };
    const Przypadek przypadki[] = {
        {"the printer port", false, "", ""},
        {"the print program, printed at once", true, "{Enter}", "0"},
        {"the print program, after the preview", true, "{Down}{Enter}", "1"},
    };
    const fs::path fonty = dir_ / "FONTY", drukarka_programu = dir_ / "DRUKARKA.PRN";
    fs::create_directories(fonty);
    fs::create_symlink(std::string(TORVA_BINARY_DIR) + "/sim/torva_sim_wydruk", fonty / "WYDRUK.EXE");
    ::setenv("TORVA_DRUKARKA", drukarka_programu.c_str(), 1);
    dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", "   7"}, {"FISKALNY", "  17"},
                                     {"POZYCJA", "1"}, {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "2"},
                                     {"CENA", "3.00"}, {"BEZ_RABATU", "3.00"}, {"WARTOSC", "6.00"}});
    drukarka();
    std::ofstream(drukarka_programu).flush();
    const torva::testing::KopiaDrzewa kopia(dir_);
    auto czytaj = [](const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        return text::mazovia_to_utf8(std::string(std::istreambuf_iterator<char>(f), {}));
    };
    for (const Przypadek& p : przypadki) {
        SCOPED_TRACE(p.nazwa);
        core::nowe_obszary();
        kopia.przywroc();
        core::reset_druku();
        core::rs().XDOS_WIN = p.windows ? 2 : 1;
        core::rs().KATALOG_FONTY = p.windows ? fonty.string() : "";
        // The invoice as the first test makes it, in one copy; after its
        // printout the question of sending is answered "N".
        std::string pudelko;
        session_->backend().on_present([&](const console::Screen&) {
            if (pudelko.empty() && ekran().find("ZDECYDUJ") != std::string::npos) pudelko = ekran();
        });
        klawisze().parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}");
        // (a key wait while the invoice prints takes no key across a wait)
        klawisze().parse(std::string("{wait 1}") + p.wybor);
        klawisze().parse("{wait 1}N{wait 1}{F10}");
        wykonaj(podmenu(2), 10);
        session_->backend().on_present(nullptr);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_TRUE(fs::exists(dir_ / "eFAKTURY" / "2026" / "V_S1_1.XML")) << ekran();
        std::string papier;
        if (p.windows) {
            EXPECT_NE(pudelko.find("DRUKOWAĆ NATYCHMIAST"), std::string::npos) << pudelko;
            EXPECT_NE(pudelko.find("PODGLĄD PRZED WYDRUKIEM"), std::string::npos) << pudelko;
            // The print program works on its own; its log line comes last.
            ASSERT_TRUE(torva::testing::eventually([&] { return fs::exists(dir_ / "SIM_WYDRUK.LOG"); }));
            EXPECT_EQ(czytaj(dir_ / "SIM_WYDRUK.LOG"), "WYDRUK.EXE\t_TEST1.QQQ\t" +
                                                          std::to_string(core::rs().DRUKARKA_TYP) + "\t" + p.opcja +
                                                          "\t0\n");
            papier = czytaj(drukarka_programu);
            EXPECT_EQ(wydruk(), "");
        } else {
            papier = wydruk();
            EXPECT_EQ(czytaj(drukarka_programu), "");
        }
        for (const char* t : {"FAKTURA VAT NR S1/1", "NABYWCA :  JAN KOWALSKI",
                              "MLEKO                          SZT      2            3.00        6.00 23%"})
            EXPECT_NE(papier.find(t), std::string::npos) << t << "\n" << papier;
    }
}

// Two stations, one invoice, each station a process of its own. Station A
// has printed the invoice and asks "Wysłać fakturę na serwer KSEF ? [T/N]";
// meanwhile station B sends it from the history of the sendings (F2), or
// B's sending dies after the service took the document and before B wrote
// its numbers. Then A answers "T": the service holds the document once, the
// header keeps the element the service gave it, and A reads "FAKTURA
// ZOSTAŁA JUŻ PRZESŁANA DO KSEF!".
TEST_F(ZirezuEfaktura, TheSendQuestionAnsweredAfterAnotherStationSentSendsNothing) {
    struct Przypadek {
        const char* nazwa;
        const char* paragon;
        const char* smierc_b;  // the fault point B is killed at ("": B ends its work)
        const char* status;    // the header's status after A's answer
    };
    const Przypadek przypadki[] = {
        {"B sent it", "7", "", "100"},
        {"B died after the service took it", "8", "efaktura:odpowiedz", "200"},
    };
    for (const char* p : {"7", "8"})
        dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", core::pad_left(p, 4)},
                                         {"FISKALNY", core::pad_left(std::string("1") + p, 4)}, {"POZYCJA", "1"},
                                         {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "2"}, {"CENA", "3.00"},
                                         {"BEZ_RABATU", "3.00"}, {"WARTOSC", "6.00"}});
    auto jako_stacja = [](int nr) {
        auto& r = core::rs();
        r.STACJA = "_STAC" + std::to_string(nr);
        r.XSTACJA = "STAC" + std::to_string(nr);
        r.OPERATOR = nr;
        r.TYMCZASOWY = "T_" + std::to_string(nr);
    };
    int n = 0;
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        ++n;
        const fs::path ekran_a = dir_ / ("EKRAN_A" + std::to_string(n) + ".TXT");
        int do_rodzica[2], od_rodzica[2];
        ASSERT_EQ(::pipe(do_rodzica), 0);
        ASSERT_EQ(::pipe(od_rodzica), 0);
        core::nowe_obszary();
        const pid_t a = ::fork();
        ASSERT_GE(a, 0);
        if (a == 0) {
            // Station A: the invoice of the receipt, printed, then the
            // question waits until B is done.
            ::close(do_rodzica[0]);
            ::close(od_rodzica[1]);
            jako_stacja(1);
            drukarka_w_pliku("LPT1.OUT");
            klawisze()
                .parse(std::string(c.paragon) + "{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1"
                                                "{Enter}{Enter}{Enter}{wait 1}")
                .then([&] {
                    std::ofstream(ekran_a) << ekran() << "\n";
                    char z = 'Q';
                    if (::write(do_rodzica[1], &z, 1) != 1 || ::read(od_rodzica[0], &z, 1) != 1) ::_exit(4);
                })
                .parse("T{wait 1}")
                .then([&] { std::ofstream(ekran_a, std::ios::app) << ekran() << "\n"; })
                .parse("{Enter}{wait 1}{F10}");
            try {
                wykonaj(podmenu(2), 10);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(klawisze().empty() ? 0 : 1);
        }
        ::close(do_rodzica[1]);
        ::close(od_rodzica[0]);
        char z = 0;
        ASSERT_EQ(::read(do_rodzica[0], &z, 1), 1) << "station A never reached the question";
        // Station B: the unsent invoices of the month, the first sent with F2.
        const bool zabita = zabity_w_punkcie(c.smierc_b, 1, [&] {
            jako_stacja(2);
            drukarka_w_pliku("LPT2.OUT");
            klawisze().parse("2026030120260331{Down}{Enter}{Enter}{Enter}{F2}{wait 1}T{wait 1}{Enter}{wait 1}{Esc}");
            wykonaj(podmenu(2), 26);
        });
        EXPECT_EQ(zabita, *c.smierc_b != 0);
        ASSERT_EQ(sim_->elements().size(), static_cast<std::size_t>(n)) << "B's sending did not reach the service";
        const auto element = sim_->elements().back();
        ASSERT_EQ(::write(od_rodzica[1], &z, 1), 1);
        int st = 0;
        ::waitpid(a, &st, 0);
        ::close(do_rodzica[0]);
        ::close(od_rodzica[1]);
        std::ifstream f(ekran_a);
        const std::string ekrany((std::istreambuf_iterator<char>(f)), {});
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "station A status " << st << "\n" << ekrany;
        EXPECT_NE(ekrany.find("Wysłać fakturę na serwer KSEF ? [T/N]"), std::string::npos) << ekrany;
        EXPECT_NE(ekrany.find("FAKTURA ZOSTAŁA JUŻ PRZESŁANA DO KSEF!"), std::string::npos) << ekrany;
        EXPECT_EQ(ekrany.find("FAKTURA ZOSTAŁA PRZESŁANA DO KSEF."), std::string::npos) << ekrany;
        EXPECT_EQ(sim_->elements().size(), static_cast<std::size_t>(n)) << "sent twice";
        int wysylki = 0;
        for (const auto& r : sim_->requests()) wysylki += r.method == "PUT" && r.path() == "/api/online/Invoice/Send";
        EXPECT_EQ(wysylki, n);
        const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
        ASSERT_EQ(fa.size(), static_cast<std::size_t>(n));
        EXPECT_EQ(fa.back().at("NUMER"), "S1/" + std::to_string(n));
        EXPECT_EQ(fa.back().at("N_ELEMENT"), element.element_reference);
        EXPECT_EQ(fa.back().at("N_SESJI"), element.session_reference);
        EXPECT_EQ(fa.back().at("ESTATUS"), c.status);
    }
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// F8 in the history of the sendings, reached through the menus (submenu 2
// item 26, the period, "ANALIZA WYSYŁEK DO KSEF", the session), for every
// code the service may give a sent invoice: the header stores the code and
// national number that the list then shows, and a second F8 changes
// nothing.
TEST_F(ZirezuEfaktura, F8ThroughTheMenuStoresWhatItShows) {
    const int kody[] = {200, 100, 410, 440, 450};
    dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", "   7"}, {"FISKALNY", "  17"},
                                     {"POZYCJA", "1"}, {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "2"},
                                     {"CENA", "3.00"}, {"BEZ_RABATU", "3.00"}, {"WARTOSC", "6.00"}});
    const torva::testing::KopiaDrzewa kopia(dir_);
    for (const int kod : kody) {
        SCOPED_TRACE(kod);
        kopia.przywroc();
        core::nowe_obszary();
        drukarka();
        sim_->next_code(kod);
        klawisze().parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}"
                         "{wait 1}T{wait 1}{Enter}{wait 1}{F10}");
        wykonaj(podmenu(2), 10);
        ASSERT_TRUE(klawisze().empty()) << ekran();
        const auto element = sim_->elements().back();
        ASSERT_EQ(naglowek()["N_ELEMENT"], element.element_reference);
        ASSERT_EQ(naglowek()["ESTATUS"], "100");
        core::nowe_obszary();
        std::string po_f8, po_drugim;
        Rekord po_pierwszym;
        klawisze()
            .parse("2026030120260331{Down}{Enter}{Enter}{Enter}{F8}{wait 1}")
            .then([&] {
                po_f8 = ekran();
                po_pierwszym = naglowek();
            })
            .parse("{F8}{wait 1}")
            .then([&] { po_drugim = ekran(); })
            .parse("{Esc}{wait 1}{Esc}");
        wykonaj(podmenu(2), 26);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        // By hand: the code given, the national number only when accepted.
        const std::string status = std::to_string(kod);
        const std::string nr_ksef = kod == 200 ? element.ksef_number : "";
        ASSERT_EQ(kod == 200, !element.ksef_number.empty() && nr_ksef == element.ksef_number);
        EXPECT_EQ(po_pierwszym["ESTATUS"], status);
        EXPECT_EQ(po_pierwszym["NR_KSEF"], nr_ksef);
        EXPECT_EQ(po_pierwszym["N_ELEMENT"], element.element_reference);
        const std::string wiersz = "2026.03.10 V S1/1       " + status + " " + nr_ksef;
        EXPECT_NE(po_f8.find(wiersz), std::string::npos) << wiersz << "\n" << po_f8;
        EXPECT_NE(po_drugim.find(wiersz), std::string::npos) << wiersz << "\n" << po_drugim;
        EXPECT_EQ(naglowek(), po_pierwszym);
    }

    // The header held by another station (a process) at F8: F8 says that it
    // stored nothing, and the list shows the header as it stays; let go, the
    // next F8 stores the refusal and shows it.
    kopia.przywroc();
    core::nowe_obszary();
    drukarka();
    sim_->next_code(450);
    klawisze().parse("7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}"
                     "{wait 1}T{wait 1}{Enter}{wait 1}{F10}");
    wykonaj(podmenu(2), 10);
    ASSERT_TRUE(klawisze().empty()) << ekran();
    core::nowe_obszary();
    std::unique_ptr<xbase::Table> trzymana;
    torva::sys::testing::Child druga([&](char c) {
        if (c == 'l') {
            trzymana = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, false, true}).table;
            trzymana->go(1);
            return trzymana->lock_record() == xbase::LockStatus::Ok ? 'T' : 'N';
        }
        trzymana.reset();
        return 'T';
    });
    ASSERT_EQ(druga.ask('l'), 'T');
    std::string komunikat, zajeta, po_zwolnieniu;
    klawisze()
        .parse("2026030120260331{Down}{Enter}{Enter}{Enter}{F8}{wait 1}")
        .then([&] { komunikat = ekran(); })
        .parse("{Enter}{wait 1}")
        .then([&] {
            zajeta = ekran();
            EXPECT_EQ(naglowek()["ESTATUS"], "100");
            EXPECT_EQ(druga.ask('u'), 'T');
        })
        .parse("{F8}{wait 1}")
        .then([&] { po_zwolnieniu = ekran(); })
        .parse("{Esc}{wait 1}{Esc}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    for (const char* t : {"FAKTURA S1/1", "ZAJĘTA NA INNYM STANOWISKU,", "POTWIERDZENIE NIE ZAPISANE."})
        EXPECT_NE(komunikat.find(t), std::string::npos) << t << "\n" << komunikat;
    EXPECT_NE(zajeta.find("2026.03.10 V S1/1       100 "), std::string::npos) << zajeta;
    EXPECT_NE(po_zwolnieniu.find("2026.03.10 V S1/1       450 "), std::string::npos) << po_zwolnieniu;
    EXPECT_EQ(naglowek()["ESTATUS"], "450");
    EXPECT_EQ(naglowek()["NR_KSEF"], "");
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// Every path that sends one invoice, on two and three stations (each a
// process of its own) waiting at their questions together, answered in every
// order, one station done before the next answers. The paths: the question
// after the invoice's save (the station that made it), F2 in the history's
// list of an unsent invoice or of one whose sending was never answered, the
// sending again of a refused invoice ("Kontynuować [T/N] ?"), F8's settling
// of the session's confirmations. Whatever the order: the service holds one
// accepted document of the invoice, the header holds that document's
// element, a station that sends reads "FAKTURA ZOSTAŁA PRZESŁANA DO KSEF.",
// and every later station that meant to send reads "FAKTURA ZOSTAŁA JUŻ
// PRZESŁANA DO KSEF!".
TEST_F(ZirezuEfaktura, EveryPathThatSendsOneInvoiceOnSeveralStationsSendsItOnce) {
    enum class Sciezka { PoZapisie, F2, Ponownie, F8 };
    enum class Stan { Nowa, Odrzucona, Wysylana };  // the invoice when the stations begin
    struct Przypadek {
        const char* nazwa;
        Stan stan;
        std::vector<Sciezka> stacje;
        bool wysyla;  // the first sending station sends (else the service has it already)
    };
    using S = Sciezka;
    const Przypadek przypadki[] = {
        {"new: saved / F2", Stan::Nowa, {S::PoZapisie, S::F2}, true},
        {"new: F2 / F2", Stan::Nowa, {S::F2, S::F2}, true},
        {"refused: again / again", Stan::Odrzucona, {S::Ponownie, S::Ponownie}, true},
        {"refused: again / F8", Stan::Odrzucona, {S::Ponownie, S::F8}, true},
        {"unanswered: F2 / F2", Stan::Wysylana, {S::F2, S::F2}, false},
        {"unanswered: F2 / F8", Stan::Wysylana, {S::F2, S::F8}, false},
        {"new: saved / F2 / F2", Stan::Nowa, {S::PoZapisie, S::F2, S::F2}, true},
        {"refused: again / again / again", Stan::Odrzucona, {S::Ponownie, S::Ponownie, S::Ponownie}, true},
        {"refused: again / again / F8", Stan::Odrzucona, {S::Ponownie, S::Ponownie, S::F8}, true},
        {"unanswered: F2 / F2 / F8", Stan::Wysylana, {S::F2, S::F2, S::F8}, false},
    };
    dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", "20260310"}, {"KASA", "1"}, {"PARAGON", "   7"}, {"FISKALNY", "  17"},
                                     {"POZYCJA", "1"}, {"GODZINA", "0910"}, {"KOD", "5900000000011"}, {"ILOSC", "2"},
                                     {"CENA", "3.00"}, {"BEZ_RABATU", "3.00"}, {"WARTOSC", "6.00"}});
    auto jako_stacja = [](int nr) {
        auto& r = core::rs();
        r.STACJA = "_STAC" + std::to_string(nr);
        r.XSTACJA = "STAC" + std::to_string(nr);
        r.OPERATOR = nr;
        r.TYMCZASOWY = "T_" + std::to_string(nr);
    };
    const std::string faktura_z_paragonu =
        "7{Enter}{Enter}{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}{wait 1}";
    const fs::path plik = dir_ / "eFAKTURY" / "2026" / "V_S1_1.XML";
    const torva::testing::KopiaDrzewa kopia(dir_);
    auto ustaw_naglowek = [&](const Rekord& r) {
        auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, false, true}).table;
        ASSERT_TRUE(t);
        t->go(1);
        ASSERT_EQ(t->lock_record(), xbase::LockStatus::Ok);
        for (const auto& [pole, wartosc] : r) t->set_text(t->field_or_throw(pole), wartosc);
        t->commit();
        t->close();
    };
    auto hex = [](int n, int w) {
        char b[16];
        std::snprintf(b, sizeof b, "%0*X", w, n);
        return std::string(b);
    };
    int przebieg = 0;
    for (const Przypadek& c : przypadki) {
        std::vector<int> kolejnosc(c.stacje.size());
        for (std::size_t i = 0; i < kolejnosc.size(); ++i) kolejnosc[i] = static_cast<int>(i);
        do {
            std::string opis = c.nazwa;
            opis += ", answered";
            for (int i : kolejnosc) opis += " " + std::string(1, static_cast<char>('A' + i));
            SCOPED_TRACE(opis);
            ++przebieg;
            kopia.przywroc();
            core::nowe_obszary();
            const std::size_t przed = sim_->elements().size();
            // The invoice made and not sent, then marked as the case has it.
            std::string sesja, element_stary;
            if (std::find(c.stacje.begin(), c.stacje.end(), S::PoZapisie) == c.stacje.end()) {
                drukarka();
                klawisze().parse(faktura_z_paragonu + "N{wait 1}{F10}");
                wykonaj(podmenu(2), 10);
                ASSERT_TRUE(klawisze().empty()) << ekran();
                core::nowe_obszary();
            }
            if (c.stan != Stan::Nowa) {
                std::ifstream f(plik, std::ios::binary);
                const std::string xml((std::istreambuf_iterator<char>(f)), {});
                const std::string skrot = sys::crypto::base64(sys::crypto::sha256(xml));
                sesja = "20260310-SE-" + hex(przebieg, 10) + "-" + hex(przebieg * 7, 10) + "-" + hex(przebieg % 256, 2);
                element_stary = "20260310-EE-" + hex(przebieg, 10) + "-" + hex(przebieg * 5, 10) + "-0A";
                sim::KsefSim::Element e;
                e.session_reference = sesja;
                e.element_reference = element_stary;
                e.invoice_number = "S1/1";
                e.hash = skrot;
                if (c.stan == Stan::Odrzucona) {
                    // Refused: settled by F8 earlier.
                    e.code = 450;
                    ustaw_naglowek({{"N_SESJI", sesja}, {"N_ELEMENT", element_stary}, {"ESTATUS", "450"}, {"E_SKROT", skrot}});
                } else {
                    // Taken by the service, its answer lost.
                    e.code = 200;
                    e.ksef_number = "5260250274-20260310-" + hex(przebieg, 6) + "-" + hex(przebieg * 3, 6) + "-0B";
                    e.acquired = "2026-03-10T11:00:00.000Z";
                    ustaw_naglowek({{"N_SESJI", sesja}, {"ESTATUS", invoicing::kWysylana}, {"E_SKROT", skrot}});
                }
                sim_->add_element(e);
            }
            struct Stacja {
                pid_t pid = -1;
                int gotowa = -1, start = -1;
                fs::path ekrany;
            };
            std::vector<Stacja> stacje(c.stacje.size());
            for (std::size_t i = 0; i < c.stacje.size(); ++i) {
                Stacja& st = stacje[i];
                st.ekrany = dir_ / ("EKRANY_" + std::to_string(przebieg) + "_" + std::to_string(i) + ".TXT");
                int do_rodzica[2], od_rodzica[2];
                ASSERT_EQ(::pipe(do_rodzica), 0);
                ASSERT_EQ(::pipe(od_rodzica), 0);
                core::nowe_obszary();
                st.pid = ::fork();
                ASSERT_GE(st.pid, 0);
                if (st.pid == 0) {
                    ::close(do_rodzica[0]);
                    ::close(od_rodzica[1]);
                    jako_stacja(static_cast<int>(i) + 1);
                    drukarka_w_pliku(("LPT" + std::to_string(i + 1) + ".OUT").c_str());
                    const fs::path ekrany = st.ekrany;
                    auto zapisz = [&, ekrany] { std::ofstream(ekrany, std::ios::app) << ekran() << "\n"; };
                    // At its question (or, for F8, in the session's list): ready,
                    // then the parent's word.
                    auto czekaj = [&, zapisz] {
                        zapisz();
                        char z = 'Q';
                        if (::write(do_rodzica[1], &z, 1) != 1 || ::read(od_rodzica[0], &z, 1) != 1) ::_exit(4);
                    };
                    // After the parent's word the station goes on as its
                    // screens ask: "T" at a question, Enter at a message, out
                    // of the lists; what it meets depends on the others.
                    std::function<void()> reaguj;
                    int kroki = 0;
                    reaguj = [&, zapisz] {
                        zapisz();
                        if (++kroki > 20) ::_exit(5);
                        const std::string e = ekran();
                        auto jest = [&](const char* t) { return e.find(t) != std::string::npos; };
                        std::string k = "{F10}";
                        if (jest("[T/N]")) k = "T";
                        else if (jest("PRZESŁANA") || jest("Naciśnij dowolny klawisz")) k = "{Enter}";
                        else if (jest("Wysłanie faktury do KSEF") || jest("Lista faktur w danej sesji")) k = "{Esc}";
                        klawisze().parse(k + "{wait 1}").then(reaguj);
                    };
                    const Sciezka s = c.stacje[i];
                    int pozycja = 10;
                    if (s == S::PoZapisie) {
                        klawisze().parse(faktura_z_paragonu).then(czekaj).then(reaguj);
                    } else {
                        pozycja = 26;
                        klawisze().parse("2026030120260331{Down}{Enter}{Enter}{Enter}");
                        if (s == S::F8) klawisze().then(czekaj).parse("{F8}{wait 1}").then(reaguj);
                        else klawisze().parse("{F2}{wait 1}").then(czekaj).then(reaguj);
                    }
                    try {
                        wykonaj(podmenu(2), pozycja);
                    } catch (...) {
                        zapisz();
                        ::_exit(3);
                    }
                    zapisz();
                    ::_exit(0);
                }
                ::close(do_rodzica[1]);
                ::close(od_rodzica[0]);
                st.gotowa = do_rodzica[0];
                st.start = od_rodzica[1];
                char z = 0;
                ASSERT_EQ(::read(st.gotowa, &z, 1), 1) << "station " << i << " never reached its question";
            }
            std::vector<std::string> ekrany(stacje.size());
            for (int i : kolejnosc) {
                Stacja& st = stacje[static_cast<std::size_t>(i)];
                char z = 'G';
                ASSERT_EQ(::write(st.start, &z, 1), 1);
                int wynik = 0;
                ::waitpid(st.pid, &wynik, 0);
                ::close(st.gotowa);
                ::close(st.start);
                std::ifstream f(st.ekrany);
                ekrany[static_cast<std::size_t>(i)].assign(std::istreambuf_iterator<char>(f), {});
                EXPECT_TRUE(WIFEXITED(wynik) && WEXITSTATUS(wynik) == 0)
                    << "station " << i << " status " << wynik << "\n" << ekrany[static_cast<std::size_t>(i)];
            }
            // The service: one accepted document of the invoice.
            std::vector<sim::KsefSim::Element> przyjete;
            for (const auto& e : sim_->elements())
                if (e.invoice_number == "S1/1" && e.code == 200) przyjete.push_back(e);
            const auto wszystkie = sim_->elements();
            std::vector<sim::KsefSim::Element> nowe;
            for (std::size_t i = przed; i < wszystkie.size(); ++i)
                if (wszystkie[i].element_reference != element_stary) nowe.push_back(wszystkie[i]);
            std::size_t przyjete_teraz = 0;
            for (const auto& e : nowe) przyjete_teraz += e.invoice_number == "S1/1" && e.code == 200;
            for (std::size_t i = przed; i < wszystkie.size(); ++i)
                if (wszystkie[i].invoice_number == "S1/1" && wszystkie[i].code == 200 &&
                    wszystkie[i].element_reference == element_stary)
                    ++przyjete_teraz;
            ASSERT_EQ(przyjete_teraz, 1u) << "accepted documents of the invoice";
            EXPECT_EQ(nowe.size(), c.wysyla ? 1u : 0u) << "documents sent";
            const sim::KsefSim::Element& przyjety = c.wysyla ? nowe.back() : wszystkie[przed];
            // The header: the accepted document's element.
            const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
            ASSERT_EQ(fa.size(), 1u);
            EXPECT_EQ(fa[0].at("N_ELEMENT"), przyjety.element_reference);
            EXPECT_EQ(fa[0].at("N_SESJI"), przyjety.session_reference);
            EXPECT_TRUE(fa[0].at("ESTATUS") == "100" || fa[0].at("ESTATUS") == "200") << fa[0].at("ESTATUS");
            // The stations: the one that sent is told so, the later ones that
            // meant to send that it is there already.
            int wyslaly = 0;
            bool pierwsza = true;
            for (int i : kolejnosc) {
                const std::string& e = ekrany[static_cast<std::size_t>(i)];
                const bool wyslala = e.find("FAKTURA ZOSTAŁA PRZESŁANA DO KSEF.") != std::string::npos;
                const bool juz = e.find("FAKTURA ZOSTAŁA JUŻ PRZESŁANA DO KSEF!") != std::string::npos;
                wyslaly += wyslala;
                if (c.stacje[static_cast<std::size_t>(i)] == S::F8) {
                    EXPECT_FALSE(wyslala || juz) << "station " << i << "\n" << e;
                } else if (pierwsza && c.wysyla) {
                    EXPECT_TRUE(wyslala && !juz) << "station " << i << "\n" << e;
                    pierwsza = false;
                } else {
                    EXPECT_TRUE(juz && !wyslala) << "station " << i << "\n" << e;
                    pierwsza = false;
                }
            }
            EXPECT_EQ(wyslaly, c.wysyla ? 1 : 0);
        } while (std::next_permutation(kolejnosc.begin(), kolejnosc.end()));
    }
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// A correcting invoice made in the invoice review (submenu 2 item 26) while
// e-invoices are on: its FA (2) document of kind KOR, with the rows before
// and after and the corrected invoice's number, is valid and is sent.
TEST_F(ZirezuEfaktura, ACorrectionFromTheReviewIsAValidCorrectingDocument) {
    dopisz(sklep_ / "FAKTURY.DBF", {{"CZY_V", "V"}, {"NUMER", "S1/1"}, {"DATA", "20260305"}, {"ODBIORCA", "1"},
                                    {"RAZEM", "9.00"}, {"KWOTA_22", "7.32"}, {"VAT_22", "1.68"}, {"SPOSOB", "1"},
                                    {"TERMIN", "20260305"}, {"ZAPLATA", "20260305"}});
    dopisz(sklep_ / "SPRZEDAZ.DBF", {{"NAZWA", "MLEKO"}, {"ILOSC", "3"}, {"CENA", "3.00"}, {"VAT", "23"},
                                     {"NUMER", "S1/1"}, {"DATA", "20260305"}, {"CZY_V", "V"}, {"JAKI_DOWOD", "V"},
                                     {"ODBIORCA", "1"}, {"KOD", "5900000000011"}, {"JEDNOSTKA", "SZT"},
                                     {"PKWIU", "10.51"}, {"JAKA_CENA", "D"}});
    dopisz(sklep_ / "NUMERY_P.DBF", {{"CZY_V", "V"}, {"NUMER", "S1/1"}, {"ROK", "2026"}, {"PARAG", ":17 (7):20260305:1:          :"}});
    {
        auto t = xbase::Table::open(sklep_ / "NUMERY.DBF", {false, false}).table;
        ASSERT_TRUE(t);
        if (t->record_count() == 0) t->append_blank();
        t->close();
    }
    klawisze().parse("2026030120260331{Enter}{Enter}{Enter}{Enter}1.{Enter}{Enter}{F2}ZWROT TOWARU{Enter}{Enter}"
                     "{Enter}{Enter}{Enter}{Enter}1{wait 1}T{wait 1}T{wait 1}{Enter}{wait 1}{F10}{F10}");
    wykonaj(podmenu(2), 26);
    EXPECT_TRUE(klawisze().empty()) << ekran();
    const fs::path plik = dir_ / "eFAKTURY" / "2026" / "K_S1_1.XML";
    ASSERT_TRUE(fs::exists(plik)) << ekran();
    TORVA_FA2_WAZNY(plik.string());
    std::ifstream f(plik, std::ios::binary);
    const std::string xml((std::istreambuf_iterator<char>(f)), {});
    for (const char* t : {"<RodzajFaktury>KOR</RodzajFaktury>", "<NrFaKorygowanej>S1/1</NrFaKorygowanej>",
                          "<PrzyczynaKorekty>ZWROT TOWARU</PrzyczynaKorekty>", "<StanPrzed>1</StanPrzed>"})
        EXPECT_NE(xml.find(t), std::string::npos) << t << "\n" << xml;
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
    EXPECT_EQ(sim_->elements().size(), 1u);
}

}  // namespace
}  // namespace torva::zirezu::testing
