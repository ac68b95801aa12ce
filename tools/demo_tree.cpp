#include "tools/demo_tree.h"

#include "core/installation.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "programs/zirezu/startup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "programs/zirezu/table_setup.h"
#include "store/creators.h"
#include "sys/clock.h"
#include "sim/siblings/invoicing_system.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace torva::tools {

namespace fs = std::filesystem;

namespace {

// Tax numbers of the demo suppliers (valid check digits).
const char* const kDemoNip[] = {"7961002009", "9482003006", "5134005001", "5134005018", "5134005024"};

std::string mz(std::string_view utf8) { return text::utf8_to_mazovia(utf8); }

// A small deterministic generator, so every demo tree is the same.
struct Los {
    std::uint64_t s = 20231208;
    int operator()(int n) {
        s = s * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<int>((s >> 33) % static_cast<std::uint64_t>(n));
    }
};

class Zapis {
public:
    explicit Zapis(const fs::path& p) {
        auto o = xbase::Table::open(p, {.shared = false});
        if (!o.table) throw std::runtime_error("cannot open " + p.string());
        t_ = std::move(o.table);
    }
    ~Zapis() { t_->close(); }
    Zapis& nowy() {
        t_->append_blank();
        return *this;
    }
    Zapis& tekst(std::string_view pole, std::string_view w) {
        t_->set_text(t_->field_or_throw(pole), w);
        return *this;
    }
    Zapis& skala(std::string_view pole, std::int64_t w) {
        t_->set_scaled(t_->field_or_throw(pole), w);
        return *this;
    }
    xbase::Table& t() { return *t_; }

private:
    std::unique_ptr<xbase::Table> t_;
};

std::string ean13(std::string dwanascie) {
    int suma = 0;
    for (int i = 0; i < 12; ++i) suma += (dwanascie[i] - '0') * (i % 2 ? 3 : 1);
    dwanascie.push_back(static_cast<char>('0' + (10 - suma % 10) % 10));
    return dwanascie;
}

std::string z_zerami(int v, int n) {
    std::string s = std::to_string(v);
    return std::string(n > static_cast<int>(s.size()) ? n - s.size() : 0, '0') + s;
}

struct Towar {
    std::string kod, kod_kasa, nazwa, grupa, dostawca, vat;
    std::int64_t cena_z = 0, cena_d = 0;  // grosze
};

}  // namespace

void zrob_demo(const fs::path& korzen, const DemoOpcje& opcje) {
    if (fs::exists(korzen / "INSTALACJA.TXT")) throw std::runtime_error(korzen.string() + " already holds a tree");
    fs::create_directories(korzen);
    fs::path stary = fs::current_path();
    fs::current_path(korzen);
    struct Powrot {
        fs::path p;
        ~Powrot() { fs::current_path(p); }
    } powrot{stary};
    const fs::path root = fs::current_path();

    core::RunState::reset();
    core::DaneInstalacji dane;
    dane.firma = mz("Sieć Sklepów \"Demo\"");
    dane.sklepy = {{1, mz("Sklep przy Rynku"), true, "", false, "Radom", false},
                   {2, mz("Sklep Centrum"), true, "", false, "Kielce", false},
                   {3, "Hurtownia", true, "", false, "Opole", false}};
    core::zapisz_instalacje(dane);
    core::wczytaj_instalacje();

    for (const char* d : {"BLEDY", "INFO", "NA_SKLEP"}) fs::create_directories(root / d);
    zirezu::utworz_tabele_wspolne(root);
    const char* skroty[] = {"RYNEK", "CENTR", "HURT "};
    for (std::size_t i = 0; i < dane.sklepy.size(); ++i) {
        const auto& s = core::rs().LISTA_SKLEPOW[i];
        fs::path k = root / ("S_" + std::to_string(s.numer));
        for (const char* d : {"GRAFIKA", "ODCZYTY", "BLEDY"}) fs::create_directories(k / d);
        store::create_shop_tables(root, k, zirezu::lancuch(root), {s.numer, s.skomputeryzowany, s.inny}, skroty[i]);
        std::ofstream(k / "VESTRAN.QL", std::ios::binary) << skroty[i];
        // The shop's link: a register line number, so the shop can be reached.
        store::create_table(k, *store::find_table(store::Home::Shop, "KONFIG"), {}, {s.numer, false});
        Zapis(k / "KONFIG.DBF").nowy().tekst("TEL", "COM1").tekst("K_1", "1").tekst("K_2", "2");
    }
#ifdef TORVA_SIM_NARZEDZIA
    // The register maker's tools: the stand-in under each of their names,
    // with and without ".EXE", so that the registers answer.
    fs::create_directories(root / "WINEXE");
    for (const std::string& n : zirezu::narzedzia_kas()) {
        if (n.rfind("WINEXE/", 0) != 0 || n.size() < 12 || n.substr(n.size() - 4) != ".EXE") continue;
        std::string nazwa = n.substr(7);
        for (const std::string& w : {nazwa, nazwa.substr(0, nazwa.size() - 4)}) {
            std::error_code ec;
            fs::create_symlink(TORVA_SIM_NARZEDZIA, root / "WINEXE" / w, ec);
        }
    }
#endif
    // Nothing of the outside programs is part of the demo: the lists of files
    // the checks look for hold only what the tree has.
    std::ofstream(root / "PLIKI_INSTALACJI.QL") << "# files of a complete installation, one a line\n";
    std::ofstream(root / "NARZEDZIA_KAS.QL") << "# the register maker's tools, one a line\n";

    // Suppliers and goods groups.
    const char* dostawcy[][2] = {{"MLECZ", "Mleczarnia Radomka"}, {"PIEKA", "Piekarnia Kłos"},
                                 {"HURTO", "Hurtownia Spożywcza"}, {"NAPOJ", "Napoje Źródło"},
                                 {"CHEMI", "Chemia Domowa"}};
    {
        Zapis z(root / "DOSTAWCA.DBF");
        int n = 0;
        for (auto& d : dostawcy) {
            ++n;
            z.nowy().tekst("SKROT", d[0]).tekst("NAZWA", mz(d[1])).tekst("NAZWAODB", mz(d[1]))
                .tekst("NUMER", kDemoNip[n - 1]).tekst("KONTO", n % 2 ? "201 000 00" + std::to_string(n) : "");
        }
    }
    // The sibling invoicing system "FAKTURY" with the same suppliers (the odd ones
    // matched by account, the even ones by tax number) and the demo operator:
    // its directory is named for a station in the location screen.
    {
        sim::SystemFaktur f;
        f.operatorzy = {kDemoOperator};
        f.placowki = {"SKLEP PRZY RYNKU", "SKLEP CENTRUM", "HURTOWNIA"};
        int n = 0;
        for (auto& d : dostawcy) {
            ++n;
            sim::DostawcaFaktur s;
            s.konto = "201 000 00" + std::to_string(n);
            s.nip = kDemoNip[n - 1];
            s.nazwa = mz(d[1]);
            s.adres = "RADOM";
            if (n % 2) s.banki[0] = {"BANK DEMO", "10 1010 1010 0000 0000 0000 000" + std::to_string(n)};
            if (n == 3) s.dni = 14;
            f.dostawcy.push_back(s);
        }
        sim::utworz_system_faktur(root / "FAKTURY", f);
    }
    const char* grupy[][2] = {{"NABIAŁ", "NABIAŁ"}, {"PIECZYWO", "PIECZYWO"}, {"NAPOJE", "NAPOJE"},
                              {"SŁODYCZE", "SŁODYCZE"}, {"CHEMIA", "CHEMIA GOSPODARCZA"}, {"SYPKIE", "ARTYKUŁY SYPKIE"}};
    {
        Zapis z(root / "GRUPY.DBF");
        int n = 0;
        for (auto& g : grupy) {
            ++n;
            z.nowy().tekst("NUMER", std::to_string(n)).tekst("NAZWA", mz(g[0])).tekst("GRUPA", z_zerami(n, 2))
                .tekst("PELNA_NAZ", mz(g[1])).tekst("VAT", n == 5 ? "23" : "5");
        }
    }

    // The goods: the common base with barcodes, and every shop's cards.
    const char* rzeczy[][3] = {
        {"MLEKO", "1", "MLECZ"},      {"JOGURT", "1", "MLECZ"},     {"SER ŻÓŁTY", "1", "MLECZ"},
        {"MASŁO", "1", "MLECZ"},      {"CHLEB", "2", "PIEKA"},      {"BUŁKA", "2", "PIEKA"},
        {"ROGAL", "2", "PIEKA"},      {"WODA", "3", "NAPOJ"},       {"SOK", "3", "NAPOJ"},
        {"HERBATA", "3", "HURTO"},    {"CZEKOLADA", "4", "HURTO"},  {"CUKIERKI", "4", "HURTO"},
        {"PŁYN DO NACZYŃ", "5", "CHEMI"}, {"PROSZEK", "5", "CHEMI"}, {"MĄKA", "6", "HURTO"},
        {"CUKIER", "6", "HURTO"},     {"RYŻ", "6", "HURTO"},        {"KASZA", "6", "HURTO"}};
    const char* odmiany[] = {"MAŁY", "DUŻY", "LIGHT", "EXTRA", "BIO", "KLASYCZNY", "PROMO", "RODZINNY",
                             "MINI", "MAXI", "NATURALNY", "SMAKOWY", "PREMIUM", "OSZCZĘDNY", "ŚWIEŻY",
                             "DOMOWY", "WIEJSKI"};
    Los los;
    std::vector<Towar> towary;
    for (int i = 0; i < opcje.towary; ++i) {
        const auto& r = rzeczy[i % std::size(rzeczy)];
        Towar t;
        t.kod = z_zerami(i + 1, 5);
        t.kod_kasa = ean13("590" + z_zerami(1000 + i, 9));
        t.nazwa = mz(std::string(r[0]) + " " + odmiany[(i / std::size(rzeczy)) % std::size(odmiany)]);
        t.grupa = z_zerami(std::atoi(r[1]), 2);
        t.dostawca = r[2];
        t.vat = t.grupa == "05" ? "23" : "5";
        t.cena_z = 80 + los(2000);
        t.cena_d = t.cena_z * (120 + los(30)) / 100;
        towary.push_back(t);
    }
    {
        Zapis ma(root / "MA.DBF"), kody(root / "KODY.DBF");
        for (const auto& t : towary) {
            ma.nowy().tekst("KOD", t.kod).tekst("KOD_KASA", t.kod_kasa).tekst("NAZWA", t.nazwa)
                .tekst("VAT", t.vat).tekst("GRUPA", t.grupa).tekst("DOSTAWCA", t.dostawca)
                .tekst("JEDNOSTKA", "SZT").skala("CENA_D", t.cena_d).skala("CENA_Z", t.cena_z);
            kody.nowy().tekst("KOD_Z", t.kod).tekst("KOD_K", t.kod_kasa);
        }
    }
    sys::Date dzis = sys::today();
    for (const auto& s : core::rs().LISTA_SKLEPOW) {
        std::string n = std::to_string(s.numer);
        fs::path k = root / ("S_" + n);
        {
            Zapis ma(k / ("MA" + n + ".DBF")), kody(k / "KODY.DBF");
            for (const auto& t : towary) {
                ma.nowy().tekst("KOD", t.kod).tekst("KOD_KASA", t.kod_kasa).tekst("NAZWA", t.nazwa)
                    .tekst("VAT", t.vat).tekst("GRUPA", t.grupa).tekst("DOSTAWCA", t.dostawca)
                    .tekst("JEDNOSTKA", "SZT").skala("CENA_D", t.cena_d).skala("CENA_Z", t.cena_z)
                    .skala("CENA_KASA", t.cena_d).skala("STAN", (5 + los(95)) * 1000);
                kody.nowy().tekst("KOD_Z", t.kod).tekst("KOD_K", t.kod_kasa);
            }
        }
        // A few days of register sales: receipts of one to six lines.
        Zapis h(k / "HISTORIA.DBF");
        for (int d = opcje.dni; d >= 1; --d) {
            std::string data = dzis.plus_days(-d).text();
            for (int kasa = 1; kasa <= 2; ++kasa) {
                int paragonow = 20 + los(20);
                for (int p = 1; p <= paragonow; ++p) {
                    int godzina = 8 + p * 12 / paragonow;
                    std::string czas = z_zerami(godzina, 2) + z_zerami(los(60), 2);
                    int linie = 1 + los(6);
                    for (int l = 1; l <= linie; ++l) {
                        const Towar& t = towary[los(static_cast<int>(towary.size()))];
                        int ilosc = 1 + los(3);
                        h.nowy().tekst("KASA", std::to_string(kasa)).tekst("DATA", data).tekst("GODZINA", czas)
                            .tekst("KOD", t.kod).skala("CENA", t.cena_d).skala("ILOSC", ilosc * 1000)
                            .skala("WARTOSC", t.cena_d * ilosc).tekst("PARAGON", z_zerami(p, 4))
                            .tekst("FISKALNY", "*").skala("POZYCJA", l).tekst("PLU", t.kod).tekst("VAT", t.vat);
                    }
                }
            }
        }
    }

    // The demo operator, registered as the login registers one, with every right.
    if (core::przygotuj_operatorow() != core::StanOperatorow::Ok)
        throw std::runtime_error("the operator tables cannot be made");
    std::uint32_t nr = core::dodaj_operatora(kDemoOperator, kDemoHaslo);
    if (nr == 0 || !core::nadaj_prawa(nr, core::WSZYSTKIE_PRAWA))
        throw std::runtime_error("the demo operator cannot be registered");
}

}  // namespace torva::tools
