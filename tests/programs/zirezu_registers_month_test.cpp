// A month of one shop through ZIREZU's own menus: receipts invoiced with a
// VAT invoice (submenu 2 item 10) and with a simplified invoice (F3 there),
// on their own day and on a later one, before and after their day's end of
// day (submenu 2 item 11), across the end of a month, and every end of day
// run again. Whatever the order, each sale is counted once: the sales
// register (main item 21), the sales structure (submenu 2 item 27) and its
// tax-audit view give per month exactly what the registers sold, and an
// invoice whose receipts' day already holds its sale is listed outside the
// totals with its mark FP; the end of day and an invoice on two stations at
// once count the sale once in either order. Every figure below was worked
// out by hand.
#include "tests/programs/full_disk.h"
#include "tests/programs/zirezu_invoice_fixture.h"

#include "core/decimal.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "tests/tree_check/tree_check.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

namespace torva::zirezu::testing {
namespace {

namespace fs = std::filesystem;

class ZirezuMiesiacRejestru : public ZirezuFakturyTest {
protected:
    void SetUp() override {
        ZirezuFakturyTest::SetUp();
        sklep_mleko_chleb();
    }
    // A receipt line of register 1.
    void linia(const char* data, int paragon, int pozycja, const char* kod, const char* vat, const char* ilosc,
               const char* cena) {
        const core::Decimal w = (*core::Decimal::parse(ilosc) * *core::Decimal::parse(cena)).rounded(2);
        const std::string p = core::pad_left(std::to_string(paragon), 4);
        dopisz(sklep_ / "HISTORIA.DBF", {{"DATA", data}, {"KASA", "1"}, {"PARAGON", p},
                                         {"FISKALNY", core::pad_left(std::to_string(100 + paragon), 4)},
                                         {"POZYCJA", std::to_string(pozycja)}, {"GODZINA", "1000"}, {"KOD", kod},
                                         {"ILOSC", ilosc}, {"CENA", cena}, {"BEZ_RABATU", cena}, {"WARTOSC", w.text()},
                                         {"VAT", vat}});
    }
    void dzis(sys::Date d) { sys::freeze_clock({d, 12, 0, 0, 0}); }
    // The tax-audit marks of the last invoice header, as stored.
    std::string dod_jpk() {
        auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, true});
        if (!t.table || t.table->record_count() == 0) return {};
        t.table->go(t.table->record_count());
        return t.table->text(t.table->field_or_throw("DOD_JPK"));
    }
    // Submenu 2 item 10 with the keys given, which leave the screen.
    void fakturowanie(const std::string& keys) {
        klawisze().parse(keys);
        wykonaj(podmenu(2), 10);
        EXPECT_TRUE(klawisze().empty()) << keys << "\n" << ekran();
    }
    // The receipt `paragon` of `dni_wstecz` days before today chosen in the
    // invoicing screen (its date moved back with "-").
    static std::string paragon(int nr, int dni_wstecz) {
        return std::string(static_cast<std::size_t>(dni_wstecz), '-') + std::to_string(nr) + "{Enter}{Enter}";
    }
    // A VAT invoice of the receipt for buyer KOWAL, the proposed number, one copy.
    void faktura_vat(int nr, int dni_wstecz) {
        fakturowanie(paragon(nr, dni_wstecz) + "{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}"
                                               "{wait 1}{F10}");
    }
    // A simplified invoice of the receipt: the proposed number, the receipt's NIP.
    void faktura_uproszczona(int nr, int dni_wstecz) {
        fakturowanie(paragon(nr, dni_wstecz) + "{F3}{Enter}5260250274{Enter}{wait 1}T{F10}");
    }
    // The end of day of the shop for the day `dni_wstecz` days before
    // today (the date moved back with "-").
    void koniec_dnia(int dni_wstecz) {
        klawisze().parse(std::string(static_cast<std::size_t>(dni_wstecz), '-') + "{Enter}");
        wykonaj(podmenu(2), 11);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    }

    sys::FrozenClock zegar_{{{2026, 11, 26}, 12, 0, 0, 0}};
};

// The month. Receipts (register 1; MLEKO at 23 %, CHLEB at 8 %):
//   26.11: r1 MLEKO 3 x 3.49 = 10.47, r2 CHLEB 7 x 0.99 = 6.93
//   27.11: r3 MLEKO 5 x 2.19 = 10.95
//   28.11: r4 MLEKO 1.00 + 1.00 (two lines) = 2.00, r5 CHLEB 2 x 4.15 = 8.30
//   29.11: r6 MLEKO 1.00 + 1.00 = 2.00
//   30.11: r7 CHLEB 4 x 2.35 = 9.40, r8 MLEKO 2 x 6.15 = 12.30
//   01.12: r9 MLEKO 4 x 2.49 = 9.96, r10 CHLEB 1.30 + 1.30 = 2.60, r11 MLEKO 1.00 + 1.00 = 2.00
// The day's VAT per rate, from the register's gross (rate / (100 + rate)):
//   26.11: 10.47 -> 1.96 (1.9578), 6.93 -> 0.51 (0.5133)    27.11: 10.95 -> 2.05 (2.0476)
//   28.11: 2.00 -> 0.37 (0.3740), 8.30 -> 0.61 (0.6148)     29.11: 2.00 -> 0.37
//   30.11: 9.40 -> 0.70 (0.6963), 12.30 -> 2.30             01.12: 11.96 -> 2.24 (2.2364), 2.60 -> 0.19 (0.1926)
// Sold in November 62.35: at 23 % 37.72, VAT 7.05, net 30.67; at 8 % 24.63,
// VAT 1.82, net 22.81; net 53.48, VAT 8.87. In December 14.56: at 23 % 11.96,
// VAT 2.24, net 9.72; at 8 % 2.60, VAT 0.19, net 2.41; net 12.13, VAT 2.43.
// A VAT invoice's tax is its slot's (1.96 of 10.47); a simplified invoice's
// is the sum of its lines' (1.00 -> 0.19 twice: 0.38 of 2.00; 1.30 -> 0.10
// twice: 0.20 of 2.60).
TEST_F(ZirezuMiesiacRejestru, EachSaleIsOnceInTheRegistersWhateverTheOrderOfTheEndOfDayAndTheInvoice) {
    using sys::Date;
    const char* const M = "5900000000011";
    const char* const C = "5900000000042";
    linia("20261126", 1, 1, M, "23", "3", "3.49");
    linia("20261126", 2, 1, C, "8", "7", "0.99");
    linia("20261127", 3, 1, M, "23", "5", "2.19");
    linia("20261128", 4, 1, M, "23", "1", "1.00");
    linia("20261128", 4, 2, M, "23", "1", "1.00");
    linia("20261128", 5, 1, C, "8", "2", "4.15");
    linia("20261129", 6, 1, M, "23", "1", "1.00");
    linia("20261129", 6, 2, M, "23", "1", "1.00");
    linia("20261130", 7, 1, C, "8", "4", "2.35");
    linia("20261130", 8, 1, M, "23", "2", "6.15");
    linia("20261201", 9, 1, M, "23", "4", "2.49");
    linia("20261201", 10, 1, C, "8", "1", "1.30");
    linia("20261201", 10, 2, C, "8", "1", "1.30");
    linia("20261201", 11, 1, M, "23", "1", "1.00");
    linia("20261201", 11, 2, M, "23", "1", "1.00");

    // What happens, in this order: the day it happens on, then an end of
    // day (of the day `wstecz` days before), a VAT invoice or a simplified
    // invoice (of receipt `paragon` of that day), with the invoice's number,
    // date and figures and whether its sale is already in its day's
    // individual sales (FP).
    enum Co { KoniecDnia, Vat, Uproszczona };
    struct Krok {
        Date dzien;
        Co co;
        int wstecz = 0, paragon = 0;
        const char *numer = "", *data = "", *razem = "", *kwota_22 = "", *vat_22 = "", *kwota_7 = "", *vat_7 = "";
        bool fp = false;
    };
    const Krok kroki[] = {
        // Same day, before its end of day: the end of day takes it off.
        {{2026, 11, 26}, Vat, 0, 1, "S1/1", "20261126", "10.47", "8.51", "1.96", "0.00", "0.00", false},
        {{2026, 11, 26}, KoniecDnia, 0},
        // Same day, after its end of day.
        {{2026, 11, 27}, KoniecDnia, 0},
        {{2026, 11, 27}, Vat, 0, 3, "S1/2", "20261127", "10.95", "8.90", "2.05", "0.00", "0.00", true},
        // A simplified invoice, dated with its receipt, before and after.
        {{2026, 11, 28}, Uproszczona, 0, 4, "0104/", "20261128", "2.00", "1.62", "0.38", "0.00", "0.00", false},
        {{2026, 11, 28}, KoniecDnia, 0},
        {{2026, 11, 29}, KoniecDnia, 0},
        {{2026, 11, 29}, Uproszczona, 0, 6, "0106/", "20261129", "2.00", "1.62", "0.38", "0.00", "0.00", true},
        // Receipts of the month's last day invoiced in the next month, before
        // and after that day's end of day.
        {{2026, 12, 1}, Vat, 1, 7, "S1/3", "20261201", "9.40", "0.00", "0.00", "8.70", "0.70", true},
        {{2026, 12, 1}, KoniecDnia, 1},
        {{2026, 12, 1}, Vat, 1, 8, "S1/4", "20261201", "12.30", "10.00", "2.30", "0.00", "0.00", true},
        // Simplified invoices of an earlier day, before and after its end of day.
        {{2026, 12, 2}, Uproszczona, 1, 10, "0110/", "20261201", "2.60", "0.00", "0.00", "2.40", "0.20", false},
        {{2026, 12, 2}, KoniecDnia, 1},
        {{2026, 12, 2}, Uproszczona, 1, 11, "0111/", "20261201", "2.00", "1.62", "0.38", "0.00", "0.00", true},
    };
    for (const Krok& k : kroki) {
        dzis(k.dzien);
        if (k.co == KoniecDnia) {
            SCOPED_TRACE(::testing::Message() << "end of day " << k.dzien.text() << " - " << k.wstecz);
            koniec_dnia(k.wstecz);
            continue;
        }
        SCOPED_TRACE(k.numer);
        if (k.co == Vat) {
            faktura_vat(k.paragon, k.wstecz);
        } else {
            faktura_uproszczona(k.paragon, k.wstecz);
        }
        const auto fa = rekordy(sklep_ / "FAKTURY.DBF");
        ASSERT_FALSE(fa.empty());
        const Rekord& f = fa.back();
        EXPECT_EQ(f.at("NUMER"), k.numer);
        EXPECT_EQ(f.at("DATA"), k.data);
        EXPECT_EQ(f.at("RAZEM"), k.razem);
        EXPECT_EQ(f.at("KWOTA_22"), k.kwota_22);
        EXPECT_EQ(f.at("VAT_22"), k.vat_22);
        EXPECT_EQ(f.at("KWOTA_7"), k.kwota_7);
        EXPECT_EQ(f.at("VAT_7"), k.vat_7);
        const std::string jpk = dod_jpk();
        EXPECT_EQ(jpk.size() > 29 && jpk[29] == 'X', k.fp) << "[" << jpk << "]";
    }

    // The days' individual sales: the day's gross less its invoices that
    // are not FP; per rate the day's net and VAT less theirs.
    struct Dzien {
        const char *data, *razem, *kwota_22, *vat_22, *kwota_7, *vat_7;
    };
    const Dzien dni[] = {
        {"20261126", "6.93", "0.00", "0.00", "6.42", "0.51"},    // 17.40 - S1/1 10.47; 23 %: 10.47 - 1.96 - 8.51
        {"20261127", "10.95", "8.90", "2.05", "0.00", "0.00"},   // S1/2 FP
        {"20261128", "8.30", "0.01", "-0.01", "7.69", "0.61"},   // 10.30 - 0104/ 2.00; 2.00 - 0.37 - 1.62, 0.37 - 0.38
        {"20261129", "2.00", "1.63", "0.37", "0.00", "0.00"},    // 0106/ FP
        {"20261130", "21.70", "10.00", "2.30", "8.70", "0.70"},  // S1/3, S1/4 FP
        {"20261201", "11.96", "9.72", "2.24", "0.01", "-0.01"},  // 14.56 - 0110/ 2.60; 8 %: 2.60 - 0.19 - 2.40, 0.19 - 0.20
    };
    auto indywidualne = [&] {
        std::map<std::string, Rekord> u;
        for (const auto& f : rekordy(sklep_ / "FAKTURY.DBF")) {
            if (f.at("CZY_V") != "U") continue;
            EXPECT_TRUE(u.emplace(f.at("DATA"), f).second) << "two records of " << f.at("DATA");
        }
        return u;
    };
    auto u = indywidualne();
    EXPECT_EQ(u.size(), std::size(dni));
    for (const Dzien& d : dni) {
        SCOPED_TRACE(d.data);
        ASSERT_TRUE(u.count(d.data));
        const Rekord& r = u[d.data];
        EXPECT_EQ(r.at("RAZEM"), d.razem);
        EXPECT_EQ(r.at("KWOTA_22"), d.kwota_22);
        EXPECT_EQ(r.at("VAT_22"), d.vat_22);
        EXPECT_EQ(r.at("KWOTA_7"), d.kwota_7);
        EXPECT_EQ(r.at("VAT_7"), d.vat_7);
    }

    // Per month: the register's totals with the FP invoices beside them,
    // and the structure's rows in both views (per group net and VAT, then
    // the total): the rows at 23 % and 8 % and their "Razem".
    auto wiersz = [](const char* etykieta, std::initializer_list<const char*> liczby) {
        std::string w = core::pad_right(std::string(" ") + etykieta, 7);
        int i = 0;
        for (const char* l : liczby) w += std::string(i++ % 2 ? " " : "│") + core::Decimal::parse(l)->str(10, 2);
        return w;
    };
    struct Miesiac {
        const char *od, *do_, *netto, *vat, *poza_sumami;
        std::vector<const char*> dokumenty;       // in the register, each once
        std::vector<std::string> rejestr, jpk;    // the structure's rows
    };
    const Miesiac miesiace[] = {
        // November: invoices S1/1 (23 %: 8.51 / 1.96) and 0104/ (1.62 / 0.38);
        // individual sales 23 %: 0.00 + 8.90 + 0.01 + 1.63 + 10.00 = 20.54 /
        // 0.00 + 2.05 - 0.01 + 0.37 + 2.30 = 4.71, 8 %: 6.42 + 7.69 + 8.70 =
        // 22.81 / 0.51 + 0.61 + 0.70 = 1.82. S1/2 10.95 and 0106/ 2.00 FP.
        {"20261101", "20261130", "53.48", "8.87", "12.95",
         {"F-RA S1/1", "F-RA S1/2", "F-RA UP.0104/", "F-RA UP.0106/"},
         {wiersz("23%", {"10.13", "2.34", "20.54", "4.71", "30.67", "7.05"}),
          wiersz("8%", {"0.00", "0.00", "22.81", "1.82", "22.81", "1.82"}),
          wiersz("Razem", {"10.13", "2.34", "43.35", "6.53", "53.48", "8.87"})},
         // The tax-audit view: S1/1 with the register sales (RO), 0104/ apart.
         {wiersz("23%", {"29.05", "6.67", "1.62", "0.38", "30.67", "7.05"}),
          wiersz("8%", {"22.81", "1.82", "0.00", "0.00", "22.81", "1.82"}),
          wiersz("Razem", {"51.86", "8.49", "1.62", "0.38", "53.48", "8.87"})}},
        // December: invoice 0110/ (8 %: 2.40 / 0.20); individual sales 23 %
        // 9.72 / 2.24, 8 % 0.01 / -0.01. S1/3 9.40, S1/4 12.30, 0111/ 2.00 FP.
        {"20261201", "20261231", "12.13", "2.43", "23.70",
         {"F-RA S1/3", "F-RA S1/4", "F-RA UP.0110/", "F-RA UP.0111/"},
         {wiersz("23%", {"0.00", "0.00", "9.72", "2.24", "9.72", "2.24"}),
          wiersz("8%", {"2.40", "0.20", "0.01", "-0.01", "2.41", "0.19"}),
          wiersz("Razem", {"2.40", "0.20", "9.73", "2.23", "12.13", "2.43"})},
         {wiersz("23%", {"9.72", "2.24", "0.00", "0.00", "9.72", "2.24"}),
          wiersz("8%", {"0.01", "-0.01", "2.40", "0.20", "2.41", "0.19"}),
          wiersz("Razem", {"9.73", "2.23", "2.40", "0.20", "12.13", "2.43"})}},
    };
    // The sales register of the month on single sheets, as printed.
    auto rejestr = [&](const Miesiac& m) {
        drukarka();
        klawisze().parse(std::string("{Enter}") + m.od + m.do_ + "{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}");
        wykonaj(menu_glowne(), 21);
        EXPECT_TRUE(klawisze().empty()) << ekran();
        return wydruk();
    };
    auto sprawdz = [&](const Miesiac& m) {
        SCOPED_TRACE(m.od);
        const std::string d = rejestr(m);
        for (const std::string& t : {"RAZEM NETTO : " + core::Decimal::parse(m.netto)->str(14, 2),
                                     "RAZEM VAT   : " + core::Decimal::parse(m.vat)->str(14, 2),
                                     std::string("POZA SUMAMI: ") + m.poza_sumami})
            EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
        for (const char* n : m.dokumenty) {
            const std::string numer = std::string(n) + " ";
            const auto p = d.find(numer);
            EXPECT_NE(p, std::string::npos) << n << "\n" << d;
            EXPECT_TRUE(p == std::string::npos || d.find(numer, p + 1) == std::string::npos) << n << " twice\n" << d;
        }
        for (int widok = 0; widok < 2; ++widok) {
            std::string widziane;
            klawisze()
                .parse(std::string(m.od) + m.do_ + (widok ? "{Down}{Enter}" : "{Enter}"))
                .then([&] { widziane = ekran(); })
                .parse("{F10}");
            wykonaj(podmenu(2), 27);
            for (const std::string& w : widok ? m.jpk : m.rejestr) EXPECT_NE(widziane.find(w), std::string::npos) << w << "\n" << widziane;
        }
        return d;
    };
    std::vector<std::string> wydruki;
    for (const Miesiac& m : miesiace) wydruki.push_back(sprawdz(m));

    // Every end of day run again: the individual sales, the marks and the
    // registers stay as they are.
    const auto przed = rekordy(sklep_ / "FAKTURY.DBF");
    dzis({2026, 12, 2});
    for (int wstecz = 6; wstecz >= 1; --wstecz) {
        SCOPED_TRACE(::testing::Message() << "again, " << wstecz << " days back");
        koniec_dnia(wstecz);
    }
    EXPECT_EQ(rekordy(sklep_ / "FAKTURY.DBF"), przed);
    for (std::size_t i = 0; i < std::size(miesiace); ++i) EXPECT_EQ(sprawdz(miesiace[i]), wydruki[i]);
}

// A process of its own for each of two stations, on a running clock of the
// given day. The first works until the fault point `punkt` and is held
// there; the second then works until it finds what the first holds and asks
// the operator (the lock-conflict dialogue: `czeka` is called there). The
// first goes on, to its end or, when `potem` is named, to that point, where
// it is held again; only then does the operator of the second answer, and
// the second works to its end before the first goes on. Both must end well.
class DwieStacje {
public:
    DwieStacje(sys::Date dzien, const char* punkt, const char* potem, const std::function<void()>& pierwsza,
               const std::function<void(const std::function<void()>&)>& druga)
        : dzien_(dzien) {
        for (int* p : {stoi_, dalej_, czeka_, odpowiedz_}) EXPECT_EQ(::pipe(p), 0);
        core::nowe_obszary();
        pierwsza_ = ::fork();
        if (pierwsza_ == 0) {
            static int stoi, dalej;
            static std::string p1, p2;
            stoi = stoi_[1];
            dalej = dalej_[0];
            p1 = punkt;
            p2 = potem ? potem : "";
            sys::set_fault_hook([](std::string_view nazwa, const std::filesystem::path&) {
                std::string& p = !p1.empty() ? p1 : p2;
                if (p.empty() || nazwa != p) return;
                p.clear();
                char c = 1;
                if (::write(stoi, &c, 1) != 1 || ::read(dalej, &c, 1) != 1) ::_exit(4);
            });
            stacja(1, pierwsza);
        }
        if (!czekaj_na(stoi_[0])) return;
        druga_ = ::fork();
        if (druga_ == 0) {
            const int czeka = czeka_[1], odpowiedz = odpowiedz_[0];
            stacja(2, [&] {
                druga([czeka, odpowiedz] {
                    char c = 1;
                    if (::write(czeka, &c, 1) != 1 || ::read(odpowiedz, &c, 1) != 1) ::_exit(4);
                });
            });
        }
        if (!czekaj_na(czeka_[0])) return;
        pusc(dalej_[1]);
        if (potem) {
            if (!czekaj_na(stoi_[0])) return;
        } else {
            zakoncz(pierwsza_);
        }
        pusc(odpowiedz_[1]);
        zakoncz(druga_);
        if (potem) pusc(dalej_[1]);
        zakoncz(pierwsza_);
    }
    ~DwieStacje() {
        zakoncz(pierwsza_);
        zakoncz(druga_);
        for (int* p : {stoi_, dalej_, czeka_, odpowiedz_}) {
            ::close(p[0]);
            ::close(p[1]);
        }
    }

private:
    static void pusc(int fd) {
        char c = 1;
        EXPECT_EQ(::write(fd, &c, 1), 1);
    }
    void zakoncz(pid_t& p) {
        if (p <= 0) return;
        if (!ok_) ::kill(p, SIGKILL);
        int st = 0;
        ::waitpid(p, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "station " << (p == pierwsza_ ? 1 : 2) << " status " << st;
        p = -1;
    }
    // Up to a minute for the other process's signal.
    bool czekaj_na(int fd) {
        pollfd p{fd, POLLIN, 0};
        char c = 0;
        ok_ = ::poll(&p, 1, 60'000) == 1 && ::read(fd, &c, 1) == 1;
        EXPECT_TRUE(ok_) << "a station did not get there";
        return ok_;
    }
    [[noreturn]] void stacja(int nr, const std::function<void()>& praca) {
        auto& r = core::rs();
        r.STACJA = "_STAC" + std::to_string(nr);
        r.XSTACJA = "STAC" + std::to_string(nr);
        r.OPERATOR = nr;
        r.TYMCZASOWY = "T_" + std::to_string(nr);
        auto sekundy = [](const sys::DateTime& d) {
            return d.date.day_number() * 86400 + d.hour * 3600 + d.minute * 60 + d.second;
        };
        sys::unfreeze_clock();
        sys::set_clock_offset(std::chrono::seconds(0));
        sys::set_clock_offset(std::chrono::seconds(sekundy({dzien_, 12, 0, 0, 0}) - sekundy(sys::now())));
        int kod = 0;
        try {
            praca();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "station %d: %s\n", nr, e.what());
            kod = 2;
        }
        ::_exit(kod);
    }

    sys::Date dzien_;
    int stoi_[2]{-1, -1}, dalej_[2]{-1, -1}, czeka_[2]{-1, -1}, odpowiedz_[2]{-1, -1};
    pid_t pierwsza_ = -1, druga_ = -1;
    bool ok_ = false;
};

// The end of day and a same-day VAT invoice on two stations at once, in both
// orders. The end of day holds FAKTURY from reading the day's invoices to
// writing its individual sales, and the invoice's save holds it while it
// writes: whichever comes second waits for the first, and the sale is
// counted once. 26.11: r1 MLEKO 3 x 3.49 = 10.47 (VAT 1.96), r2 CHLEB 7 x
// 0.99 = 6.93 (VAT 0.51). The end of day first: the invoice is FP and the
// day's individual sales are the whole day (17.40; 23 %: 8.51 / 1.96, 8 %:
// 6.42 / 0.51). The invoice first: it is not FP and the end of day takes it
// off (6.93; 23 %: 0.00 / 0.00, 8 %: 6.42 / 0.51).
TEST_F(ZirezuMiesiacRejestru, TheEndOfDayAndAnInvoiceOnTwoStationsCountTheSaleOnce) {
    const char* const M = "5900000000011";
    const char* const C = "5900000000042";
    struct Przypadek {
        const char* nazwa;
        bool najpierw_koniec_dnia;
        sys::Date dzien;
        bool fp;
        const char *razem, *kwota_22, *vat_22, *kwota_7, *vat_7;
    };
    const Przypadek przypadki[] = {
        {"the end of day first", true, {2026, 11, 26}, true, "17.40", "8.51", "1.96", "6.42", "0.51"},
        {"the invoice first", false, {2026, 11, 27}, false, "6.93", "0.00", "0.00", "6.42", "0.51"},
    };
    const std::string faktura = paragon(1, 0) + "{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}{Enter}";
    for (const Przypadek& c : przypadki) {
        SCOPED_TRACE(c.nazwa);
        const std::string data = c.dzien.text();
        linia(data.c_str(), 1, 1, M, "23", "3", "3.49");
        linia(data.c_str(), 2, 1, C, "8", "7", "0.99");
        auto koniec = [&](const std::function<void()>& przy_czekaniu) {
            klawisze().parse("{Enter}{wait 1}");
            if (przy_czekaniu) klawisze().then(przy_czekaniu).parse("T");
            wykonaj(podmenu(2), 11);
        };
        auto fakturuj = [&](const std::function<void()>& przy_czekaniu) {
            klawisze().parse(faktura + "{wait 1}{wait 1}");
            if (przy_czekaniu) klawisze().then(przy_czekaniu).parse("T{wait 1}");
            klawisze().parse("{F10}");
            wykonaj(podmenu(2), 10);
        };
        {
            // The end of day first: held again before its posting, which
            // needs the turnover that the invoicing screen keeps open.
            DwieStacje s(c.dzien, c.najpierw_koniec_dnia ? "koniec_dnia:faktury" : "faktura:naglowek",
                         c.najpierw_koniec_dnia ? "koniec_dnia:przed_ksiegowaniem" : nullptr,
                         [&] { c.najpierw_koniec_dnia ? koniec({}) : fakturuj({}); },
                         [&](const std::function<void()>& czeka) { c.najpierw_koniec_dnia ? fakturuj(czeka) : koniec(czeka); });
        }
        EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE"));
        Rekord f, u;
        for (const auto& r : rekordy(sklep_ / "FAKTURY.DBF"))
            if (r.at("DATA") == data) (r.at("CZY_V") == "U" ? u : f) = r;
        ASSERT_FALSE(f.empty()) << "no invoice";
        ASSERT_FALSE(u.empty()) << "no individual sales";
        EXPECT_EQ(f.at("RAZEM"), "10.47");
        EXPECT_EQ(dod_jpk().size() > 29 && dod_jpk()[29] == 'X', c.fp);
        EXPECT_EQ(u.at("RAZEM"), c.razem);
        EXPECT_EQ(u.at("KWOTA_22"), c.kwota_22);
        EXPECT_EQ(u.at("VAT_22"), c.vat_22);
        EXPECT_EQ(u.at("KWOTA_7"), c.kwota_7);
        EXPECT_EQ(u.at("VAT_7"), c.vat_7);
    }
}

// A VAT invoice and a simplified invoice of one receipt on two stations at
// once. The VAT invoice's save is held after its header, before it marks
// the receipt; the simplified invoice's station finds nothing yet when it
// asks, and its save waits for the tables the first holds. Deciding again
// under its own holds, it finds the receipt on S1/1: it is saved FP and
// says so. 26.11: r1 MLEKO 3 x 3.49 = 10.47 (VAT 1.96, net 8.51), r2 CHLEB
// 7 x 0.99 = 6.93 (VAT 0.51, net 6.42). The day's individual sales 17.40 -
// 10.47 = 6.93; the month net 8.51 + 6.42 = 14.93, VAT 2.47, and 10.47
// outside the sums.
TEST_F(ZirezuMiesiacRejestru, AReceiptInvoicedOnTwoStationsAtOnceCountsOnce) {
    linia("20261126", 1, 1, "5900000000011", "23", "3", "3.49");
    linia("20261126", 2, 1, "5900000000042", "8", "7", "0.99");
    {
        // The second station ends with status 3 when it was not told.
        DwieStacje s(
            {2026, 11, 26}, "faktura:naglowek", nullptr,
            [&] {
                klawisze().parse(paragon(1, 0) + "{F2}KOWAL{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}{Enter}1{Enter}{Enter}"
                                                  "{Enter}{wait 1}{wait 1}{F10}");
                wykonaj(podmenu(2), 10);
            },
            [&](const std::function<void()>& czeka) {
                klawisze().parse(paragon(1, 0) + "{F3}{Enter}5260250274{Enter}{wait 1}T{wait 1}").then(czeka).parse("T{wait 1}");
                klawisze().then([&] {
                    if (!widac("JEST POZA SUMAMI REJESTRÓW (FP):") || !widac("F-RA VAT S1/1")) ::_exit(3);
                });
                klawisze().parse("{Enter}{wait 1}{F10}");
                wykonaj(podmenu(2), 10);
            });
    }
    std::map<std::string, bool> fp;
    {
        auto t = xbase::Table::open(sklep_ / "FAKTURY.DBF", {true, true});
        ASSERT_TRUE(t.table);
        for (std::uint32_t i = 1; i <= t.table->record_count(); ++i) {
            t.table->go(i);
            const std::string jpk = t.table->text(t.table->field_or_throw("DOD_JPK"));
            fp[core::ALLTRIM(t.table->text(t.table->field_or_throw("NUMER")))] = jpk.size() > 29 && jpk[29] == 'X';
        }
    }
    EXPECT_EQ(fp, (std::map<std::string, bool>{{"S1/1", false}, {"0101/", true}}));
    koniec_dnia(0);
    for (const auto& f : rekordy(sklep_ / "FAKTURY.DBF")) {
        if (f.at("CZY_V") == "U") {
            EXPECT_EQ(f.at("RAZEM"), "6.93");
        }
    }
    drukarka();
    klawisze().parse("{Enter}2026110120261130{Enter}{wait 1}N{wait 1}{Enter}{wait 1}{Enter}");
    wykonaj(menu_glowne(), 21);
    const std::string d = wydruk();
    for (const std::string& t : {"RAZEM NETTO : " + core::Decimal::parse("14.93")->str(14, 2),
                                 "RAZEM VAT   : " + core::Decimal::parse("2.47")->str(14, 2),
                                 std::string("POZA SUMAMI: 10.47")})
        EXPECT_NE(d.find(t), std::string::npos) << t << "\n" << d;
}

// The end of day (submenu 2 item 11) meets a full disk (staying full until
// its unit is undone) or a failing one (EIO, once) at each write of its unit
// in turn, its posting's and its journal's among them: the operator reads
// ZIREZU's box with the file's name, then the list of the shops whose day
// was not ended (this one), the submenu takes the next keys, every
// file of the shop and the root's tables are as before the end of day (the
// day still marked not ended), no journal is left and the tree check finds
// nothing. Run again, the end of day gives what a clean one gives: the day's
// DOBY row with 3 x 3.49 + 7 x 0.99 = 17.40 from register 1, stock of MLEKO
// 100 - 3 = 97 and of CHLEB 100 - 7 = 93.
// The cases run in 8 batches, side by side.
class ZirezuMiesiacRejestruDysk : public ZirezuMiesiacRejestru, public ::testing::WithParamInterface<int> {};
INSTANTIATE_TEST_SUITE_P(Partie, ZirezuMiesiacRejestruDysk, torva::testing::PelnyDysk::partie(8));

TEST_P(ZirezuMiesiacRejestruDysk, AFailingWriteDuringTheEndOfDayIsAMessageAndChangesNothing) {
    const torva::testing::PelnyDysk::Partia partia(GetParam(), 8);
    linia("20261126", 1, 1, "5900000000011", "23", "3", "3.49");
    linia("20261126", 2, 1, "5900000000042", "8", "7", "0.99");
    torva::testing::PelnyDysk dysk({{sklep_, true}, {dir_, false}}, {"LPT.OUT"});
    // Left out: the printer's output and the error log, meant to be written;
    // what the routine makes before the unit begins: the mark that the day
    // is not ended (kept by the unit), the work tables made anew at each end
    // of day (A111, the operator's ROB1) and the tables made where they are
    // missing (the shop sales routine's STAN, the transmissions' mark
    // TRANS.QL); the index journals' side files, which every open of an
    // index makes. And the day's individual-sales record in FAKTURY, which
    // the day summary writes outside the unit (invoices of other stations
    // are not kept waiting through the posting): a failed end of day leaves
    // it, and the next one writes it anew.
    auto pomin = [](const fs::path& p) {
        const std::string n = p.filename().string(), t = p.stem().string();
        return n == "LPT.OUT" || n == "VESTRAN.ERR" || n == "KONIEC.NIE" || n == "ROB1.DBF" || n == "TRANS.QL" ||
               t == "A111" || t == "STAN" || t == "FAKTURY" || p.extension() == ".CDJ";
    };
    const auto przed = dysk.pliki(pomin), przed_calosc = dysk.pliki();
    const std::string wybor = do_pozycji(podmenu(2), 11);
    std::string okno, potem;
    auto przebieg = [&] {
        // Once the disk has failed: the box, the list of the shops whose day
        // was not ended (after its tone, which drops keys typed ahead), the
        // submenu left.
        torva::testing::PelnyDysk::w_menu(klawisze(), wybor + "{Enter}{wait 500}{Esc}", okno, potem,
                                          [] { PODMENU(2); }, "{Enter}{wait 1}{Esc}");
        core::nowe_obszary();
    };
    const auto zapisy = dysk.policz(przebieg);
    ASSERT_EQ(zapisy.jednostki.size(), 1u);
    ASSERT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    const auto czysty = dysk.pliki(pomin);
    auto sprawdz = [&] {
        auto doby = rekordy(sklep_ / "DOBY.DBF");
        ASSERT_EQ(doby.size(), 1u);
        EXPECT_EQ(doby[0]["KASA_1"], "17.40");
        auto karty = rekordy(sklep_ / "MA1.DBF");
        ASSERT_EQ(karty.size(), 2u);
        EXPECT_EQ(karty[0]["ILOSCK2"], "97.000");
        EXPECT_EQ(karty[1]["ILOSCK2"], "93.000");
    };
    sprawdz();
    dysk.przypadki_zirezu(zapisy, przed_calosc, przed, pomin, przebieg, okno, potem, "NIE WYKONANO", [&] {
        EXPECT_TRUE(fs::exists(sklep_ / "KONIEC.NIE"));
        EXPECT_TRUE(rekordy(sklep_ / "DOBY.DBF").empty());
        for (const auto& b : torva::testing::sprawdz_drzewo(dir_, 1)) ADD_FAILURE() << b;
    });
    // Ended again on the tree the last failure left.
    przebieg();
    EXPECT_FALSE(fs::exists(sklep_ / "KONIEC.NIE")) << ekran();
    for (const auto& n : torva::testing::PelnyDysk::roznice(czysty, dysk.pliki(pomin))) ADD_FAILURE() << n;
    sprawdz();
}

}  // namespace
}  // namespace torva::zirezu::testing
