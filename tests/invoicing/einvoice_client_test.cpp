// The e-invoice client against the stand-in of the service (sim/ksef_sim.h):
// sessions opened, reused, terminated and replaced, the sending of a written
// document, the confirmations, the download of a period, the faults, and the
// day log that never holds a token.
#include "console/headless.h"
#include "console/keys.h"
#include "core/menu_actions.h"
#include "core/text_helpers.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/einvoice_history.h"
#include "invoicing/einvoice_log.h"
#include "invoicing/einvoice_writer.h"
#include "invoicing/menu_actions.h"
#include "sim/ksef_sim.h"
#include "sys/crypto.h"
#include "sys/fault.h"
#include "tests/invoicing/einvoice_fixture.h"
#include "tests/sys/helpers.h"
#include "xbase/table.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace torva::invoicing::testing {
namespace {

const std::string kToken = "5A3F8B2C4D6E1F7A9B0C2D4E6F8A1B3C5D7E9F0A2B4C6D8E0F1A3B5C7D9E1F2A3";  // 65
const std::string kNip = "5260250274";

class KsefTest : public EfakturyTest {
protected:
    void SetUp() override {
        EfakturyTest::SetUp();
        std::filesystem::remove("KSEF_UST.DBF");
        sim_ = std::make_unique<sim::KsefSim>(dir_ / "serwer", kToken, kNip);
        std::filesystem::copy_file(sim_->public_key(), "publicKey_TEST.pem");
        std::filesystem::copy_file(sim_->public_key(), "PUBLICKEY_DEMO.PEM");
        ::setenv("TORVA_KSEF_SERWER_1", sim_->url().c_str(), 1);
        ::setenv("TORVA_CA_BUNDLE", sim_->ca().c_str(), 1);
        // The service's own time-out; the transfer time-out of the file
        // downloads stays long and must not be the one that ends a request.
        ::setenv("TORVA_KSEF_CZAS", "2", 1);
        ::setenv("TORVA_CZAS_TRANSFERU", "600", 1);
        zegar_ = std::make_unique<sys::FrozenClock>(sys::DateTime{{2024, 5, 6}, 12, 0, 0, 0});
        sesja_ = std::make_unique<console::HeadlessSession>();
        ustaw(zaszyfruj_token(kToken), "1", "");
        faktury_ = xbase::Table::create(dir_ / "FAKTURY.DBF", {{"CZY_V", 'C', 1, 0}, {"NUMER", 'C', 10, 0}, {"DATA", 'D', 8, 0},
                                                              {"N_SESJI", 'C', 40, 0}, {"N_ELEMENT", 'C', 40, 0},
                                                              {"NR_KSEF", 'C', 40, 0}, {"ESTATUS", 'C', 3, 0},
                                                              {"SERW_KSEF", 'C', 1, 0}, {"E_SKROT", 'C', 44, 0}})
                       .table;
        ASSERT_TRUE(faktury_);
    }
    void TearDown() override {
        faktury_.reset();
        sesja_.reset();
        zegar_.reset();
        sim_.reset();
        for (const char* n : {"TORVA_KSEF_SERWER_1", "TORVA_CA_BUNDLE", "TORVA_CZAS_TRANSFERU", "TORVA_KSEF_CZAS", "TORVA_SCHOWEK"})
            ::unsetenv(n);
        EfakturyTest::TearDown();
    }

    void ustaw(const std::string& token, const std::string& serwer, const std::string& sesja) {
        auto t = otworz_ksef_ust(true);
        ASSERT_TRUE(t);
        t->set_text(t->field_index("TOKEN"), token);
        t->set_text(t->field_index("SERWER"), serwer);
        t->set_text(t->field_index("SESJA"), sesja);
        t->close();
    }
    std::string pole_ust(const char* nazwa) {
        auto t = otworz_ksef_ust(false);
        EXPECT_TRUE(t) << "KSEF_UST is held";
        return t ? core::ALLTRIM(t->text(t->field_index(nazwa))) : "";
    }
    // A new invoice header, current.
    void nowa_faktura(const std::string& numer) {
        ASSERT_EQ(faktury_->append_blank(), xbase::LockStatus::Ok);
        faktury_->set_text(faktury_->field_index("CZY_V"), "V");
        faktury_->set_text(faktury_->field_index("NUMER"), numer);
        faktury_->set_text(faktury_->field_index("DATA"), "20240506");
        faktury_->commit();
        faktury_->unlock_all();
    }
    std::string pole(const char* nazwa) { return core::ALLTRIM(faktury_->text(faktury_->field_index(nazwa))); }
    // The invoice written and handed to the client, as the invoice's save does.
    WynikEfaktury wyslij(const std::string& numer) {
        nowa_faktura(numer);
        return wyslij_biezaca(numer);
    }
    // The same for the header that is current.
    WynikEfaktury wyslij_biezaca(const std::string& numer) {
        WejscieEfaktury w = faktura();
        w.naglowek.numer = numer;
        return EFAKTURY_TWORZ_XML(w, 0, faktury_.get());
    }
    // The screens shown at each key wait, each answered with Enter.
    void zbieraj_komunikaty(int ile = 6) {
        for (int i = 0; i < ile; ++i)
            sesja_->script().then([this] { komunikaty_ += sesja_->dump() + "\n"; }).key(console::key::Enter);
    }
    std::vector<std::string> sciezki() {
        std::vector<std::string> out;
        for (const auto& r : sim_->requests()) out.push_back(r.method + " " + r.path());
        return out;
    }

    std::unique_ptr<sim::KsefSim> sim_;
    std::unique_ptr<sys::FrozenClock> zegar_;
    std::unique_ptr<console::HeadlessSession> sesja_;
    std::unique_ptr<xbase::Table> faktury_;
    std::string komunikaty_;
};

const std::string kStatus = "GET /api/online/Session/Status";

TEST_F(KsefTest, FirstSendOpensASessionWaitsForItAndStoresTheAnswer) {
    sim_->status_script({310, 310, 315});
    zbieraj_komunikaty();
    const WynikEfaktury r = wyslij("AB/1");
    ASSERT_TRUE(r.zapisany);
    EXPECT_TRUE(r.wyslany) << komunikaty_;
    EXPECT_EQ(sciezki(), (std::vector<std::string>{"POST /api/online/Session/AuthorisationChallenge",
                                                   "POST /api/online/Session/InitToken", kStatus, kStatus, kStatus,
                                                   "PUT /api/online/Invoice/Send"}));
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
    ASSERT_EQ(sim_->elements().size(), 1u);
    const auto e = sim_->elements()[0];
    EXPECT_EQ(e.invoice_number, "AB/1");
    EXPECT_EQ(pole("N_SESJI"), e.session_reference);
    EXPECT_EQ(pole("N_ELEMENT"), e.element_reference);
    EXPECT_EQ(pole("ESTATUS"), "100");
    EXPECT_EQ(pole("SERW_KSEF"), "1");
    EXPECT_EQ(pole_ust("SESJA"), sim_->last_session_token());
    EXPECT_NE(komunikaty_.find("FAKTURA ZOSTAŁA PRZESŁANA DO KSEF."), std::string::npos);
    // The body carries the Base64 of the 32-byte digest and the size.
    const auto send = sim_->requests().back();
    const auto j = nlohmann::json::parse(send.body);
    const std::string doc = czytaj(r.plik);
    EXPECT_EQ(j["invoiceHash"]["hashSHA"]["value"], sys::crypto::base64(sys::crypto::sha256(doc)));
    EXPECT_EQ(j["invoiceHash"]["fileSize"], doc.size());
    // Neither token reaches the day log; every step and answer does.
    const std::string log = czytaj(plik_logu_efaktur());
    EXPECT_EQ(log.find(kToken), std::string::npos);
    EXPECT_EQ(log.find(sim_->last_session_token()), std::string::npos);
    EXPECT_NE(log.find("Odpowiedź serwera: 201"_mz), std::string::npos);
    EXPECT_NE(log.find("Odpowiedź serwera: 202"_mz), std::string::npos);
    // KSEF_UST is free again, and readable by the group only.
    struct stat st;
    ASSERT_EQ(::stat("KSEF_UST.DBF", &st), 0);
    EXPECT_EQ(st.st_mode & 07, 0u);

    // A second invoice reuses the live session: no challenge.
    sim_->status_script({315});
    EXPECT_TRUE(wyslij("AB/2").wyslany);
    EXPECT_EQ(sim_->sessions_opened(), 1);
    EXPECT_EQ(sim_->elements().size(), 2u);
    EXPECT_EQ(sim_->refusals(), 0);
}

TEST_F(KsefTest, AStoredSessionOfYesterdayIsTerminatedAndReplaced) {
    sim_->known_session("STARY-TOKEN-SESJI", "20240505-SE-0000000001-0000000001-01");
    ustaw(zaszyfruj_token(kToken), "1", "STARY-TOKEN-SESJI");
    EXPECT_TRUE(wyslij("AB/3").wyslany);
    EXPECT_EQ(sim_->terminated(), 1);
    EXPECT_EQ(sim_->sessions_opened(), 1);
    EXPECT_EQ(pole_ust("SESJA"), sim_->last_session_token());
    EXPECT_EQ(sim_->refusals(), 0);
}

TEST_F(KsefTest, ASessionTheServiceNoLongerKnowsIsReplacedWithoutAMessage) {
    ustaw(zaszyfruj_token(kToken), "1", "NIEZNANY-TOKEN-SESJI");
    zbieraj_komunikaty();
    EXPECT_TRUE(wyslij("AB/4").wyslany);
    EXPECT_EQ(sim_->sessions_opened(), 1);
    EXPECT_EQ(komunikaty_.find("BŁĄD"), std::string::npos) << komunikaty_;
}

TEST_F(KsefTest, ASessionStillBeingAuthorisedAfter20SecondsGivesUp) {
    sim_->status_script({310});
    zbieraj_komunikaty();
    EXPECT_FALSE(wyslij("AB/5").wyslany);
    EXPECT_NE(komunikaty_.find("PRZEKROCZONY CZAS OCZEKIWANIA !"), std::string::npos);
    EXPECT_TRUE(sim_->elements().empty());
    EXPECT_EQ(pole("N_SESJI"), "");
    EXPECT_GT(sesja_->elapsed_ms(), 20000);
}

TEST_F(KsefTest, AnInvoiceAlreadySentSendsNothing) {
    nowa_faktura("AB/6");
    faktury_->lock_record();
    faktury_->set_text(faktury_->field_index("N_SESJI"), "20240506-SE-0000000001-0000000001-01");
    faktury_->set_text(faktury_->field_index("N_ELEMENT"), "20240506-EE-0000000001-0000000001-01");
    faktury_->commit();
    faktury_->unlock_all();
    std::ofstream("F.XML") << "<x/>";
    EXPECT_FALSE(EFAKTURY_START_POLACZENIA(kNip, "F.XML", 0, nullptr, std::nullopt, faktury_.get()));
    EXPECT_TRUE(sim_->requests().empty());
}

TEST_F(KsefTest, EachFaultEndsInItsMessageWithTheInvoiceUnchanged) {
    struct {
        sim::KsefSim::Fault usterka;
        const char* komunikat;
    } przypadki[] = {
        {sim::KsefSim::Fault::Refuse, "SERWER KSEF NIE ODPOWIADA"},
        {sim::KsefSim::Fault::ServerError, "BŁĄD NAWIĄZYWANIA POŁĄCZENIA:"},
        {sim::KsefSim::Fault::NotJson, "BŁĄD NAWIĄZYWANIA POŁĄCZENIA:"},
        {sim::KsefSim::Fault::Slow, "SERWER KSEF NIE ODPOWIADA"},
    };
    int n = 10;
    for (const auto& c : przypadki) {
        SCOPED_TRACE(c.komunikat);
        komunikaty_.clear();
        sim_->fault(c.usterka);
        zbieraj_komunikaty();
        EXPECT_FALSE(wyslij("AB/" + std::to_string(++n)).wyslany);
        EXPECT_NE(komunikaty_.find(c.komunikat), std::string::npos) << komunikaty_;
        EXPECT_EQ(pole("N_SESJI"), "");
        EXPECT_EQ(pole("ESTATUS"), "");
        EXPECT_TRUE(otworz_ksef_ust(false)) << "KSEF_UST left held";
    }
    sim_->fault(sim::KsefSim::Fault::None);
    EXPECT_TRUE(wyslij("AB/20").wyslany);
}

// No failure of a sending is left to the day log alone: KSEF_UST held by
// another station's exchange (the lock-conflict dialogue, answered "N" or
// waited on with "T" and left with F10, then its own message), a token
// sealed under another key than TORVA_KSEF_KLUCZ, no token, a server
// setting without an address, the invoice's header held by another
// station. Each is said on the screen and in the log; no document reaches
// the service and the header stays as it was. Once the cause is gone, the
// invoice is sent.
TEST_F(KsefTest, EveryFailureOfASendingIsSaidOnTheScreenAndInTheLog) {
    using Trzymane = std::unique_ptr<xbase::Table>;
    struct Przypadek {
        const char* nazwa;
        std::function<void()> ustaw;                 // the settings of the case (none: as set up)
        std::function<Trzymane()> druga_stacja;      // what another station holds meanwhile
        std::vector<int> klawisze;                   // the keys answered in turn, each after a look at the screen
        std::vector<std::string> na_ekranie;
        std::string w_logu;
    };
    const std::string rekord_naglowka = "FV/1";
    const Przypadek przypadki[] = {
        {"KSEF_UST held, not waited for", nullptr, [] { return otworz_ksef_ust(false); }, {'N', console::key::Enter},
         {"KSEF_UST.DBF - ZBIOR ZABLOKOWANY", "CZEKAĆ (T/N)?", "KSEF UŻYWANY NA INNYM STANOWISKU,", "SPRÓBUJ PÓŹNIEJ"},
         "Błąd otwarcia zbioru KSEF_UST - "},
        {"KSEF_UST held, the wait left", nullptr, [] { return otworz_ksef_ust(false); },
         {'T', console::key::F10, console::key::Enter},
         {"OCZEKIWANIE NA DOSTĘP DO DANYCH", "F10 - REZYGNACJA", "KSEF UŻYWANY NA INNYM STANOWISKU,", "SPRÓBUJ PÓŹNIEJ"},
         "używany na innym stanowisku"},
        {"a token sealed under another key",
         [this] {
             ustaw(zaszyfruj_token(kToken), "1", "");
             ::setenv("TORVA_KSEF_KLUCZ", "klucz-ustawiony-potem", 1);
         },
         nullptr, {console::key::Enter},
         {"TOKENA FIRMY NIE MOŻNA ODCZYTAĆ", "innym kluczem", "TORVA_KSEF_KLUCZ.", "Wpisz token ponownie:", "USTAWIENIA KSEF"},
         "Token firmy nie otwiera się kluczem TORVA_KSEF_KLUCZ"},
        {"no token", [this] { ustaw("", "1", ""); }, nullptr, {console::key::Enter},
         {"BRAK UZUPEŁNIONEGO TOKENA FIRMY", "USTAWIENIA KSEF"}, "Brak uzupełnionego Tokena firmy - "},
        {"the production server, without an address", [this] { ustaw(zaszyfruj_token(kToken), "3", ""); }, nullptr,
         {console::key::Enter}, {"BŁĘDNE USTAWIENIE SERWERA KSEF"}, "Błędne ustawienie serwera KSEF - "},
        {"the header locked by another station", nullptr,
         [this] {
             auto t = xbase::Table::open(dir_ / "FAKTURY.DBF").table;
             if (!t) return t;
             t->go(t->record_count());
             if (t->lock_record() != xbase::LockStatus::Ok) t.reset();
             return t;
         },
         {console::key::Enter}, {"FAKTURA ZAJĘTA NA INNYM STANOWISKU"}, "Błąd ochrony zbioru FAKTURY - "},
    };
    // Shared, as the stations keep it, so that the other station can lock its header.
    faktury_.reset();
    faktury_ = xbase::Table::open(dir_ / "FAKTURY.DBF").table;
    ASSERT_TRUE(faktury_);
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        ustaw(zaszyfruj_token(kToken), "1", "");
        if (c.ustaw) c.ustaw();
        nowa_faktura(rekord_naglowka);
        const std::size_t zapytania = sim_->requests().size();
        std::filesystem::remove(plik_logu_efaktur());
        std::unique_ptr<sys::testing::Child> druga;
        if (c.druga_stacja) {
            auto trzymane = std::make_shared<Trzymane>();
            auto wez = c.druga_stacja;
            druga = std::make_unique<sys::testing::Child>([trzymane, wez](char) {
                *trzymane = wez();
                return *trzymane ? 'T' : 'N';
            });
            ASSERT_EQ(druga->ask('w'), 'T') << "the other station got nothing";
        }
        std::string ekrany;
        // A pause before each key: the dialogue's tone drops keys typed ahead.
        for (int k : c.klawisze) sesja_->script().wait_ms(1).then([&] { ekrany += sesja_->dump() + "\n"; }).key(k);
        WynikEfaktury r;
        try {
            r = wyslij_biezaca(rekord_naglowka);
        } catch (const console::ScriptEnded&) {
            ADD_FAILURE() << "the screen waited on:\n" << sesja_->dump() << "\nafter:\n" << ekrany;
        }
        druga.reset();
        ::unsetenv("TORVA_KSEF_KLUCZ");
        EXPECT_TRUE(r.zapisany);
        EXPECT_FALSE(r.wyslany);
        for (const std::string& t : c.na_ekranie) EXPECT_NE(ekrany.find(t), std::string::npos) << t << "\n" << ekrany;
        EXPECT_NE(czytaj(plik_logu_efaktur()).find(std::string(text::utf8_to_mazovia(c.w_logu, '?'))), std::string::npos)
            << c.w_logu;
        // A session may be opened; no document is sent.
        for (std::size_t i = zapytania; i < sim_->requests().size(); ++i)
            EXPECT_NE(sim_->requests()[i].method, "PUT") << "a document was sent";
        EXPECT_TRUE(sim_->elements().empty());
        faktury_->reread();
        EXPECT_EQ(pole("N_SESJI"), "");
        EXPECT_EQ(pole("ESTATUS"), "");
    }
    // Each cause gone: the last invoice goes.
    ustaw(zaszyfruj_token(kToken), "1", "");
    zbieraj_komunikaty();
    EXPECT_TRUE(wyslij_biezaca(rekord_naglowka).wyslany) << komunikaty_;
    EXPECT_EQ(sim_->elements().size(), 1u);
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// What each sending sent to the service, counted by its requests.
int wysylki(const std::vector<std::string>& sciezki) {
    return static_cast<int>(std::count(sciezki.begin(), sciezki.end(), "PUT /api/online/Invoice/Send"));
}

// A 202 without its numbers: the service took the document, the client
// cannot say where. It is an error of its own; the invoice stays marked as
// being sent with the document's hash, and the next sending finds it at the
// service instead of sending it a second time.
TEST_F(KsefTest, AnAnswerWithoutNumbersIsAnErrorAndTheNextSendingFindsTheInvoice) {
    sim_->fault(sim::KsefSim::Fault::NoNumbers);
    zbieraj_komunikaty();
    const WynikEfaktury r = wyslij("AB/30");
    EXPECT_FALSE(r.wyslany);
    EXPECT_NE(komunikaty_.find("BRAK NUMERÓW W ODPOWIEDZI KSEF !"), std::string::npos) << komunikaty_;
    EXPECT_EQ(komunikaty_.find("FAKTURA ZOSTAŁA PRZESŁANA DO KSEF."), std::string::npos) << komunikaty_;
    ASSERT_EQ(sim_->elements().size(), 1u);
    const auto e = sim_->elements()[0];
    EXPECT_EQ(pole("ESTATUS"), kWysylana);
    EXPECT_EQ(pole("N_SESJI"), e.session_reference);
    EXPECT_EQ(pole("N_ELEMENT"), "");
    EXPECT_EQ(pole("E_SKROT"), e.hash);

    sim_->fault(sim::KsefSim::Fault::None);
    komunikaty_.clear();
    zbieraj_komunikaty();
    EXPECT_TRUE(EFAKTURY_START_POLACZENIA(kNip, r.plik, 0, nullptr, std::nullopt, faktury_.get()));
    EXPECT_NE(komunikaty_.find("FAKTURA ZOSTAŁA JUŻ PRZESŁANA DO KSEF!"), std::string::npos) << komunikaty_;
    EXPECT_EQ(sim_->elements().size(), 1u) << "sent once";
    EXPECT_EQ(wysylki(sciezki()), 1);
    EXPECT_EQ(pole("N_ELEMENT"), e.element_reference);
    EXPECT_EQ(pole("ESTATUS"), "200");
    EXPECT_EQ(pole("NR_KSEF"), e.ksef_number);
    // Sent now: a third call does nothing.
    EXPECT_FALSE(EFAKTURY_START_POLACZENIA(kNip, r.plik, 0, nullptr, std::nullopt, faktury_.get()));
    EXPECT_EQ(sim_->elements().size(), 1u);
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// The process killed between the service's answer and the write of its
// numbers: the mark written before the request survives, and the next
// sending asks the service and records the element it already holds. A
// marked invoice the service does not know is sent.
TEST_F(KsefTest, AKillAfterTheAnswerLeavesAnInvoiceTheNextSendingFindsNotSendsAgain) {
    sim_->fault(sim::KsefSim::Fault::Refuse);
    zbieraj_komunikaty();
    const WynikEfaktury r = wyslij("AB/31");
    ASSERT_TRUE(r.zapisany);
    ASSERT_FALSE(r.wyslany);
    sim_->fault(sim::KsefSim::Fault::None);
    const std::uint32_t rekord = faktury_->recno();
    EXPECT_EXIT(
        {
            sys::set_fault_hook([](std::string_view punkt, const std::filesystem::path&) {
                if (punkt == "efaktura:odpowiedz") ::_exit(9);
            });
            EFAKTURY_START_POLACZENIA(kNip, r.plik, 0, nullptr, std::nullopt, faktury_.get());
            ::_exit(0);
        },
        ::testing::ExitedWithCode(9), "");
    ASSERT_EQ(sim_->elements().size(), 1u);
    const auto e = sim_->elements()[0];
    faktury_.reset();
    faktury_ = xbase::Table::open(dir_ / "FAKTURY.DBF").table;
    ASSERT_TRUE(faktury_);
    faktury_->go(rekord);
    EXPECT_EQ(pole("ESTATUS"), kWysylana);
    EXPECT_EQ(pole("N_ELEMENT"), "");
    EXPECT_EQ(pole("E_SKROT"), e.hash);
    zbieraj_komunikaty();
    EXPECT_TRUE(EFAKTURY_START_POLACZENIA(kNip, r.plik, 0, nullptr, std::nullopt, faktury_.get()));
    EXPECT_EQ(sim_->elements().size(), 1u) << "sent once";
    EXPECT_EQ(pole("N_ELEMENT"), e.element_reference);
    EXPECT_EQ(pole("N_SESJI"), e.session_reference);

    // Marked, but the service holds nothing of it (the request never left):
    // asked first, then sent.
    faktury_->lock_record();
    faktury_->set_text(faktury_->field_index("N_ELEMENT"), "");
    faktury_->set_text(faktury_->field_index("ESTATUS"), kWysylana);
    faktury_->set_text(faktury_->field_index("N_SESJI"), "20240506-SE-00000000BB-00000000BB-BB");
    faktury_->commit();
    faktury_->unlock_all();
    zbieraj_komunikaty();
    EXPECT_TRUE(EFAKTURY_START_POLACZENIA(kNip, r.plik, 0, nullptr, std::nullopt, faktury_.get()));
    EXPECT_EQ(sim_->elements().size(), 2u);
    EXPECT_EQ(pole("N_ELEMENT"), sim_->elements()[1].element_reference);
    EXPECT_EQ(pole("E_SKROT"), e.hash);
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// A service that takes the document and never answers: the request ends at
// the service's own time-out (TORVA_KSEF_CZAS, 2 s here, where the transfer
// time-out is 600 s) with its message, KSEF_UST is free for the other
// stations, and the invoice is left marked for the next sending to ask.
TEST_F(KsefTest, AServiceThatNeverAnswersEndsAtItsTimeOutWithTheLockFreed) {
    sim_->fault(sim::KsefSim::Fault::SendHangs);
    zbieraj_komunikaty();
    EXPECT_FALSE(wyslij("AB/32").wyslany);
    EXPECT_NE(komunikaty_.find("SERWER KSEF NIE ODPOWIADA"), std::string::npos) << komunikaty_;
    EXPECT_TRUE(otworz_ksef_ust(false)) << "KSEF_UST left held";
    EXPECT_EQ(pole("ESTATUS"), kWysylana);
    sim_->fault(sim::KsefSim::Fault::None);
    EXPECT_EQ(sim_->elements().size(), 1u);
}

// F8 of the history settles a sending that was never answered ("WYS", the
// session known, no element) as the next sending would: by the invoice's
// number and its document's hash in the session's status list. A row of
// that number with another document's hash, and an invoice the service
// does not hold, stay as they were.
TEST_F(KsefTest, F8SettlesASendingLeftUnansweredByItsNumberAndHash) {
    sim_->fault(sim::KsefSim::Fault::NoNumbers);
    zbieraj_komunikaty(2);  // "BRAK NUMERÓW W ODPOWIEDZI KSEF !" each
    for (const char* n : {"AB/40", "AB/41"}) ASSERT_FALSE(wyslij(n).wyslany);
    ASSERT_EQ(sim_->elements().size(), 2u);
    const auto e = sim_->elements();
    const std::string sesja = e[0].session_reference;
    // AB/41's header names another document than the one the service holds.
    faktury_->go(2);
    faktury_->set_text(faktury_->field_index("E_SKROT"), sys::crypto::base64(sys::crypto::sha256("inny dokument")));
    // AB/42: marked, the request never left.
    nowa_faktura("AB/42");
    for (auto [f, w] : {std::pair{"ESTATUS", kWysylana}, {"N_SESJI", sesja.c_str()}}) faktury_->set_text(faktury_->field_index(f), w);
    faktury_->commit();
    sim_->fault(sim::KsefSim::Fault::None);
    sesja_->script().parse("{Enter}{F8}{wait 100}{Esc}{Esc}");
    try {
        EFAKTURY_ANALIZA_KSEF(*faktury_, {2024, 5, 1}, {2024, 5, 6}, kNip);
    } catch (const console::ScriptEnded&) {
        FAIL() << "the screen waited on: " << sesja_->dump();
    }
    struct {
        std::uint32_t rekord;
        std::string element, status, nr_ksef;
    } oczekiwane[] = {{1, e[0].element_reference, "200", e[0].ksef_number}, {2, "", kWysylana, ""}, {3, "", kWysylana, ""}};
    for (const auto& o : oczekiwane) {
        SCOPED_TRACE(o.rekord);
        faktury_->go(o.rekord);
        EXPECT_EQ(pole("N_ELEMENT"), o.element);
        EXPECT_EQ(pole("ESTATUS"), o.status);
        EXPECT_EQ(pole("NR_KSEF"), o.nr_ksef);
        EXPECT_EQ(pole("N_SESJI"), sesja);
    }
    EXPECT_EQ(wysylki(sciezki()), 2) << "F8 sent nothing";
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
}

// F8's confirmations: the status of a session over two pages, merged into
// the invoices by their element references.
TEST_F(KsefTest, ConfirmationsOfASessionOverTwoPagesAreMergedByElement) {
    sim_->known_session("ZYWA-SESJA-0001", "20240506-SE-0000000002-0000000002-02");
    ustaw(zaszyfruj_token(kToken), "1", "ZYWA-SESJA-0001");
    sim_->max_page(10);
    const std::string sesja = "20240506-SE-00000000AA-00000000AA-AA";
    for (int i = 1; i <= 12; ++i) {
        char el[64], nr[64];
        std::snprintf(el, sizeof el, "20240506-EE-%010d-%010d-%02d", i, i, i);
        std::snprintf(nr, sizeof nr, "5260250274-20240506-%06X-%06X-%02X", i, i, i);
        sim_->add_element({sesja, el, "FV/" + std::to_string(i), nr, "2024-05-06T12:00:00.000Z", i == 7 ? 450 : 200, ""});
        nowa_faktura("FV/" + std::to_string(i));
        faktury_->lock_record();
        faktury_->set_text(faktury_->field_index("N_SESJI"), sesja);
        faktury_->set_text(faktury_->field_index("N_ELEMENT"), el);
        faktury_->set_text(faktury_->field_index("ESTATUS"), "100");
        faktury_->commit();
        faktury_->unlock_all();
    }
    std::string wynik = sesja;
    ASSERT_TRUE(EFAKTURY_START_POLACZENIA(kNip, {}, 0, &wynik));
    const auto wiersze = EFAKTURY_UPO_DO_TABLICY(wynik);
    ASSERT_EQ(wiersze.size(), 12u);
    EXPECT_EQ(EFAKTURY_SCAL_UPO(*faktury_, sesja, wiersze), 12);
    faktury_->go(7);
    EXPECT_EQ(pole("ESTATUS"), "450");
    EXPECT_EQ(pole("NR_KSEF"), "");
    faktury_->go(12);
    EXPECT_EQ(pole("ESTATUS"), "200");
    EXPECT_EQ(pole("NR_KSEF"), "5260250274-20240506-00000C-00000C-0C");
    EXPECT_EQ(EFAKTURY_SCAL_UPO(*faktury_, sesja, wiersze), 0) << "nothing differs the second time";
    // Two pages were asked for.
    int strony = 0;
    for (const auto& r : sim_->requests())
        if (r.path() == "/api/online/Session/Status/" + sesja && r.query("PageSize") == "12") ++strony;
    EXPECT_EQ(strony, 2);
    EXPECT_EQ(sim_->refusals(), 0);

    // A malformed national number never reaches a table.
    sim_->fault(sim::KsefSim::Fault::BadNumber);
    wynik = sesja;
    ASSERT_TRUE(EFAKTURY_START_POLACZENIA(kNip, {}, 0, &wynik));
    for (const auto& w : EFAKTURY_UPO_DO_TABLICY(wynik)) EXPECT_EQ(w.nr_ksef, "");
    EXPECT_NE(czytaj(plik_logu_efaktur()).find("Niepoprawny numer KSEF"_mz), std::string::npos);
}

TEST_F(KsefTest, TheDownloadOfAPeriodStoresEachDocumentAsItCame) {
    sim_->known_session("ZYWA-SESJA-0002", "20240506-SE-0000000003-0000000003-03");
    ustaw(zaszyfruj_token(kToken), "1", "ZYWA-SESJA-0002");
    std::vector<sim::KsefSim::Received> dokumenty;
    for (int i = 1; i <= 23; ++i) {
        char nr[64];
        std::snprintf(nr, sizeof nr, "7740001454-20240503-%06X-%06X-%02X", i, i + 100, i);
        purchasing::testing::Fa2 f;
        f.nip = "7740001454";
        f.p2 = "FZ/" + std::to_string(i);
        f.p1 = "2024-05-03";
        f.wiersze = {{"Żółć gęślą jaźń", "I" + std::to_string(i)}};
        sim::KsefSim::Received r{nr, f.p2, "Dostawca", "Sklep Łąka", "123.00", "2024-05-03", purchasing::testing::fa2_xml(f)};
        sim_->add_received(r);
        dokumenty.push_back(r);
    }
    ASSERT_TRUE(EFAKTURY_START_POLACZENIA(kNip, {}, 0, nullptr, OkresKsef{{2024, 5, 1}, {2024, 5, 6}}));
    int zapytania = 0;
    for (const auto& r : sim_->requests()) zapytania += r.path() == "/api/online/Query/Invoice/Sync";
    EXPECT_EQ(zapytania, 3);
    EXPECT_EQ(sim_->refusals(), 0) << ::testing::PrintToString(sim_->refusal_reasons());
    for (const auto& d : dokumenty)
        EXPECT_EQ(czytaj(dir_ / "EFAKTURY" / "202405" / (d.ksef_number + ".XML")), d.xml) << d.ksef_number;
    const std::string linie = czytaj("Faktury_KSEF.txt");
    EXPECT_EQ(std::count(linie.begin(), linie.end(), '\n'), 23);
    EXPECT_EQ(linie.substr(0, linie.find("\r\n")), "7740001454:Dostawca:Ulica 1:2:FZ/23:V:20240503:20240503:20240503:::::::::");
    const std::string dane = czytaj("DANE.TXT");
    EXPECT_NE(dane.find("\"acquisitionTimestampThresholdTo\": \"2024-05-06T12:00:00\""), std::string::npos) << dane;

    // A malformed national number is skipped and logged.
    sim_->fault(sim::KsefSim::Fault::BadNumber);
    ASSERT_TRUE(EFAKTURY_START_POLACZENIA(kNip, {}, 0, nullptr, OkresKsef{{2024, 5, 1}, {2024, 5, 5}}));
    const std::string po = czytaj("Faktury_KSEF.txt");
    EXPECT_EQ(std::count(po.begin(), po.end(), '\n'), 22);
    EXPECT_NE(czytaj(plik_logu_efaktur()).find("Niepoprawny numer KSEF"_mz), std::string::npos);
}

// The history of the sendings: a session's confirmations fetched with F8, a
// rejected invoice sent again after the question, a never-sent one sent.
TEST_F(KsefTest, TheHistorySendsAgainAndFetchesConfirmations) {
    sim_->known_session("ZYWA-SESJA-0003", "20240506-SE-0000000004-0000000004-04");
    ustaw(zaszyfruj_token(kToken), "1", "ZYWA-SESJA-0003");
    const std::string sesja = "20240506-SE-00000000AA-00000000AA-AA";
    for (int i = 1; i <= 3; ++i) {
        const std::string numer = "FV/" + std::to_string(i);
        nowa_faktura(numer);
        WejscieEfaktury w = faktura();
        w.naglowek.numer = numer;
        w.naglowek.data = {2024, 5, 6};
        const auto plik = EFAKTURY_NAZWA_PLIKU_XML(w.naglowek);
        std::filesystem::create_directories(plik.parent_path());
        std::ofstream(plik, std::ios::binary) << dokument_efaktury(w, sys::now()).tekst;
        if (i == 1) continue;
        char el[64];
        std::snprintf(el, sizeof el, "20240506-EE-%010d-%010d-%02d", i, i, i);
        sim_->add_element({sesja, el, numer, "5260250274-20240506-00000" + std::to_string(i) + "-00000" + std::to_string(i) + "-0" +
                                                 std::to_string(i),
                           "2024-05-06T12:00:00.000Z", i == 3 ? 450 : 200, ""});
        faktury_->lock_record();
        faktury_->set_text(faktury_->field_index("N_SESJI"), sesja);
        faktury_->set_text(faktury_->field_index("N_ELEMENT"), el);
        faktury_->set_text(faktury_->field_index("ESTATUS"), "100");
        faktury_->commit();
        faktury_->unlock_all();
    }
    std::string ekrany;
    auto zrzut = [&] { ekrany += sesja_->dump() + "\n"; };
    // Sessions: the unsent row, then the session. Into the session, F8, down
    // to the rejected invoice, F2, "T" to the question and to sending, the
    // message; back in the sessions, up to the unsent row, its invoice sent.
    sesja_->script()
        .then(zrzut).parse("{Down}{Enter}{F8}")
        .then(zrzut).parse("{Down}{F2}{wait 100}T{wait 100}T{wait 100}{Enter}{Up}{Enter}{F2}{wait 100}T{wait 100}{Enter}")
        .then(zrzut).parse("{Esc}");
    try {
        EFAKTURY_ANALIZA_KSEF(*faktury_, {2024, 5, 1}, {2024, 5, 6}, kNip);
    } catch (const console::ScriptEnded&) {
        FAIL() << "the screen waited on: " << sesja_->dump() << "\nafter:\n" << ekrany;
    }
    EXPECT_NE(ekrany.find("FAKTURY NIE WYSŁANE DO KSEF"), std::string::npos) << ekrany;
    faktury_->go(2);
    EXPECT_EQ(pole("ESTATUS"), "200");
    EXPECT_EQ(pole("NR_KSEF"), "5260250274-20240506-000002-000002-02");
    faktury_->go(3);
    EXPECT_EQ(pole("ESTATUS"), "100") << "sent again";
    EXPECT_NE(pole("N_SESJI"), sesja);
    EXPECT_FALSE(pole("N_SESJI").empty());
    faktury_->go(1);
    EXPECT_EQ(pole("ESTATUS"), "100") << "the never-sent invoice went";
    EXPECT_EQ(sim_->elements().size(), 4u);
    EXPECT_EQ(sim_->refusals(), 0);
}

TEST(KsefKroki, TokenTextHashAndJsonReading) {
    EXPECT_EQ(TEKST_DO_SZYFROWANIA("T", "2024-05-06T10:11:12.345Z"), "T|1714990272345");
    EXPECT_EQ(ZAMIEN_SHA_32_16(sys::crypto::sha256_hex("faktura")), sys::crypto::sha256("faktura"));
    EXPECT_EQ(ZAMIEN_DATE_XML("2024-05-06"), "20240506");
    EXPECT_EQ(JPK_ELEMENT("P_2", "<a><P_2>FV/1</P_2></a>"), "FV/1");
    EXPECT_EQ(JPK_ELEMENT("P_3", "<a><P_2>FV/1</P_2></a>"), "");
    const std::string odp = R"({"timestamp":"2024-05-06T10:11:12.345Z","referenceNumber":"R1",)"
                            R"("sessionToken":{"token":"abc","context":{}},"processingCode":310,"n":null,)"
                            R"("invoiceStatusList":[{"processingCode":200,"opis":"a \"b\" c"}]})";
    struct {
        const char* klucz;
        const char* wynik;
    } przypadki[] = {
        {"token", "abc"}, {"processingCode", "310"}, {"n", ""}, {"brak", ""}, {"opis", "a 'b' c"},
        {"referenceNumber", "R1"},
    };
    for (const auto& c : przypadki) EXPECT_EQ(ODCZYTAJ_ELEMENT_JSON(odp, c.klucz), c.wynik) << c.klucz;
    EXPECT_EQ(ODCZYTAJ_ELEMENT_JSON(R"({"invoiceStatusList":[{"processingCode":450}],"processingCode":200})",
                                    "processingCode"),
              "450");
    EXPECT_EQ(ODCZYTAJ_ELEMENT_JSON("<html>", "token"), "");
    EXPECT_EQ(EFAKTURY_OPIS_BLEDU(R"({"exception":{"exceptionDetailList":[{"exceptionCode":21170,)"
                                  R"("exceptionDescription":"Sesja wygasła lub nie istnieje i to jest długi opis"}]}})"),
              std::string("Sesja wygasła lub nie istnieje i to je"_mz).substr(0, 38));
    struct {
        const char* numer;
        bool dobry;
    } numery[] = {{"5260250274-20240506-0A1B2C-3D4E5F-6A", true}, {"5260250274-20240506-0A1B2C3D4E5F-6A", true},
                  {"../5260250274-20240506-0A1B2C-3D4E5F-6A", false}, {"5260250274-20241306-0A1B2C-3D4E5F-6A", false},
                  {"5260250274-20240506-0a1b2c-3d4e5f-6a", false}, {"", false}};
    for (const auto& c : numery) EXPECT_EQ(numer_ksef_poprawny(c.numer), c.dobry) << c.numer;
}

}  // namespace
}  // namespace torva::invoicing::testing
