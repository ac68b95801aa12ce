#include "tools/demo_tree.h"

#include "catalogue/codes.h"
#include "catalogue/groups.h"
#include "core/installation.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/station.h"
#include "devices/driver_file.h"
#include "sales/vat_2019.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "programs/zirezu/startup.h"
#include "sales/day_end_posting.h"
#include "store/creator.h"
#include "store/schema.h"
#include "programs/zirezu/table_setup.h"
#include "store/creators.h"
#include "store/index_journal.h"
#include "store/root_indexing.h"
#include "store/shop_indexing.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sim/siblings/invoicing_system.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace torva::tools {

namespace fs = std::filesystem;

namespace {

// Tax numbers of the demo suppliers (valid check digits).
const char* const kDemoNip[] = {"7961002009", "9482003006", "5134005001", "5134005018", "5134005024"};

std::string mz(std::string_view utf8) { return text::utf8_to_mazovia(utf8); }

// A supplier's exchange code: five characters, as a delivery file's sender
// names it ("DMLEC").
std::string kod_wymiany(std::string_view skrot) { return "D" + std::string(skrot.substr(0, 4)); }

// An amount in grosze as a delivery file writes it ("2.50").
std::string kwota(std::int64_t grosze) {
    return std::to_string(grosze / 100) + "." + std::to_string(grosze % 100 / 10) + std::to_string(grosze % 10);
}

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
    int numer = 0;    // the code's number, the register's goods number
    std::string kod;  // the code as the cards hold it
    std::string kod_kasa, nazwa, grupa, grupa_kasy, dostawca, vat, jak;
    std::int64_t cena_z = 0, cena_d = 0;  // grosze
};

// The code in one of the three forms a tree meets, in turn: left-aligned
// ("4001"), zero-padded ("04002"), right-aligned (" 4003").
std::string forma_kodu(int numer, int ktora) {
    switch (ktora % 3) {
        case 0: return std::to_string(numer);
        case 1: return z_zerami(numer, 5);
        default: return core::pad_left(std::to_string(numer), 5);
    }
}

// A quantity in thousandths as a register writes it: "2", "0.750".
std::string ilosc_tekst(std::int64_t tysieczne) {
    std::string s = std::to_string(tysieczne / 1000);
    if (tysieczne % 1000) s += "." + z_zerami(static_cast<int>(tysieczne % 1000), 3);
    return s;
}

// The register's rate index of a rate: its place in the rate file that the
// import reads for a shop whose registers took the 2019 letters (every shop
// of the demo: its ZM_VAT record is the one the first start gives it).
int indeks_stawki(std::string_view vat) {
    const std::string fis = core::elzabnow_fis(core::rs().TAB_VATU);
    std::size_t p = fis.find(':', fis.find(':') + 1) + 1;  // after "1:VAT:"
    for (int i = 1; p < fis.size(); ++i) {
        const std::size_t q = fis.find(':', p);
        if (core::ALLTRIM(fis.substr(p, q - p)) == vat) return i;
        if (q == std::string::npos) break;
        p = q + 1;
    }
    return 1;
}

// The chain's rates as ZIREZU takes them at its start: the 2010 switch of
// PARAMETR on, the rate list of today.
void ustaw_stawki(const fs::path& root) {
    auto o = xbase::Table::open(root / "PARAMETR.DBF", {.shared = false});
    if (o.table) {
        o.table->go_top();
        if (o.table->eof()) o.table->append_blank();
        if (o.table->field_index("VAT_2010") >= 0) o.table->set_text(o.table->field_index("VAT_2010"), "*");
        o.table->close();
    }
    core::rs().ZMIANA_VAT = true;
    // The rate list and the registers' rate files, as the start writes them.
    core::ustaw_stawki_vat();
}

// The boundary B of internal codes (ZAKRES.GRANICA).
int granica_kodow(const fs::path& root) {
    auto o = xbase::Table::open(root / "ZAKRES.DBF", {.shared = true, .read_only = true});
    if (!o.table) throw std::runtime_error("cannot open ZAKRES.DBF");
    o.table->go_top();
    if (o.table->eof()) throw std::runtime_error("ZAKRES.DBF holds no boundary");
    return static_cast<int>(o.table->number(o.table->field_or_throw("GRANICA")));
}

// The root's and every shop's indexing, run as the service menu runs it.
void indeksuj(const fs::path& root, const sys::Date& dzis) {
    const store::Chain lancuch = zirezu::lancuch(root);
    {
        store::IndexJournal dziennik = store::IndexJournal::start(root, "");
        store::RootIndexingOptions o;
        o.station = "DEMO";
        const store::RootIndexing r = store::index_root(root, lancuch, dziennik, o);
        if (!r.ok()) throw std::runtime_error("the root's indexing stopped at " + r.busy_table);
        dziennik.end();
    }
    for (const store::Shop& s : lancuch.shops) {
        const std::string katalog = "S_" + std::to_string(s.number);
        store::IndexJournal dziennik = store::IndexJournal::start(root, katalog + "/");
        store::ShopIndexingOptions o;
        o.today = dzis;
        o.station = "DEMO";
        const store::ShopIndexing r = store::index_shop(root, root / katalog, lancuch, s, dziennik, o);
        if (!r.ok()) throw std::runtime_error("the indexing of " + katalog + " stopped at " + r.busy_table);
        dziennik.end();
    }
}

// A register's daily fiscal report.
struct RaportDobowy {
    int kasa = 0;
    std::string data;
    int numer = 0, paragony = 0;
    std::int64_t wartosc = 0;  // grosze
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
    // UTF-8 on purpose: the demo's names here and below go through mz() at run time.
    dane.firma = mz("Sieć Sklepów \"Demo\"");
    dane.sklepy = {{1, mz("Sklep przy Rynku"), true, "", false, "Radom", false},
                   {2, mz("Sklep Centrum"), true, "", false, "Kielce", false},
                   {3, "Hurtownia", true, "", false, "Opole", false}};
    // Drive C of the stations' Windows paths: the delivery files' inbox C:\DOWODY.
    dane.dyski['C'] = (fs::current_path() / "C").string();
    core::zapisz_instalacje(dane);
    core::wczytaj_instalacje();

    for (const char* d : {"BLEDY", "INFO", "NA_SKLEP"}) fs::create_directories(root / d);
    zirezu::utworz_tabele_wspolne(root);
    const char* skroty[] = {"RYNEK", "CENTR", "HURT "};
    for (std::size_t i = 0; i < dane.sklepy.size(); ++i) {
        const auto& s = core::rs().LISTA_SKLEPOW[i];
        fs::path k = root / ("S_" + std::to_string(s.numer));
        for (const char* d : {"GRAFIKA", "ODCZYTY", "BLEDY"}) fs::create_directories(k / d);
        // The chart data that the end of day keeps and the day comparison reads.
        for (const char* t : {"GR_DNI.DBF", "GR_MCE.DBF"}) xbase::Table::create(k / "GRAFIKA" / t, sales::struktura_wykresu()).table->close();
        store::create_shop_tables(root, k, zirezu::lancuch(root), {s.numer, s.skomputeryzowany, s.inny}, skroty[i]);
        sys::write_whole(k / "VESTRAN.QL", skroty[i]);
        // The shop's link: its two registers on the serial lines, set up for
        // the station that makes the tree (as 9.7 leaves them), so that
        // their readouts can be read and imported at once.
        store::create_table(k, *store::find_table(store::Home::Shop, "KONFIG"), {}, {s.numer, false});
        const std::string stacja = core::NAZWA_ST().substr(1);
        {
            Zapis konfig(k / "KONFIG.DBF");
            konfig.nowy().tekst("TEL", "COM1").tekst("K_1", "1").tekst("K_2", "2").tekst("RS", stacja)
                .tekst("PREDKOSC", "9600");
            devices::ZAPISZ_STEROWNIK("S_" + std::to_string(s.numer) + "/", stacja,
                                      devices::czytaj_konfig(konfig.t(), core::pole_stacji(stacja)), {});
        }
        // The registers' 2019 rate letters, recorded as the first start records them.
        if (!core::ZMIENNE(s.numer) || !sales::NOWE_STAWKI_2019())
            throw std::runtime_error("the rate change of S_" + std::to_string(s.numer) + " cannot be recorded");
    }
    core::rs().SCIEZKA.clear();
    core::rs().NRMAG = 0;
    // The printer port of `./dev run`: a file that takes the printouts.
    if (!fs::exists(root / "DRUKARKA.PRN")) sys::write_whole(root / "DRUKARKA.PRN", "");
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
    sys::write_whole(root / "PLIKI_INSTALACJI.QL", "# files of a complete installation, one a line\n");
    sys::write_whole(root / "NARZEDZIA_KAS.QL", "# the register maker's tools, one a line\n");

    // Suppliers and goods groups (UTF-8 on purpose: mz() converts the names).
    const char* dostawcy[][2] = {{"MLECZ", "Mleczarnia Radomka"}, {"PIEKA", "Piekarnia Kłos"},
                                 {"HURTO", "Hurtownia Spożywcza"}, {"NAPOJ", "Napoje Źródło"},
                                 {"CHEMI", "Chemia Domowa"}};
    {
        Zapis z(root / "DOSTAWCA.DBF");
        int n = 0;
        for (auto& d : dostawcy) {
            ++n;
            // Every supplier but the last has the exchange code its delivery
            // files name it by.
            z.nowy().tekst("SKROT", d[0]).tekst("NAZWA", mz(d[1])).tekst("NAZWAODB", mz(d[1]))
                .tekst("NUMER", kDemoNip[n - 1]).tekst("KONTO", n % 2 ? "201 000 00" + std::to_string(n) : "")
                .tekst("SKROT_2", n < static_cast<int>(std::size(dostawcy)) ? kod_wymiany(d[0]) : std::string());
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
    // Goods groups, each with its way of sale (pieces "S" or parts "W",
    // weighed) and the register group that its rate and way give.
    struct Grupa {
        const char *nazwa, *pelna, *vat, *jak;
    };
    const Grupa grupy[] = {{"NABIAŁ", "NABIAŁ", "5", "S"},           {"PIECZYWO", "PIECZYWO", "5", "S"},
                           {"NAPOJE", "NAPOJE", "5", "S"},           {"SŁODYCZE", "SŁODYCZE", "5", "S"},
                           {"CHEMIA", "CHEMIA GOSPODARCZA", "23", "S"}, {"SYPKIE", "ARTYKUŁY SYPKIE NA WAGĘ", "5", "W"}};
    ustaw_stawki(root);
    auto grupa_kasy = [](const Grupa& g) { return catalogue::grupa_kasy(g.vat, g.jak).value_or(""); };
    {
        Zapis z(root / "GRUPY.DBF");
        int n = 0;
        for (const Grupa& g : grupy) {
            ++n;
            z.nowy().tekst("NUMER", std::to_string(n)).tekst("NAZWA", mz(g.nazwa)).tekst("GRUPA", grupa_kasy(g))
                .tekst("PELNA_NAZ", mz(g.pelna)).tekst("VAT", g.vat).tekst("JAK", g.jak);
        }
    }

    // The goods: barcoded goods get codes above the boundary B of ZAKRES
    // (past the service codes), goods sold by weight internal codes from 1
    // with the code as their register code. The cards hold the code in the
    // three forms a tree meets: left-aligned, zero-padded, right-aligned
    // (UTF-8 on purpose: mz() converts the names).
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
    const int granica = granica_kodow(root);
    Los los;
    std::vector<Towar> towary;
    int wewnetrzny = 0, automatyczny = 0;
    for (int i = 0; i < opcje.towary; ++i) {
        const auto& r = rzeczy[i % std::size(rzeczy)];
        const Grupa& g = grupy[std::atoi(r[1]) - 1];
        Towar t;
        t.jak = g.jak;
        if (t.jak == "W") {
            t.numer = ++wewnetrzny;
            t.kod_kasa = std::to_string(t.numer);
        } else {
            t.numer = automatyczny = catalogue::nastepny_kod_automatyczny(automatyczny, granica);
            t.kod_kasa = ean13("590" + z_zerami(1000 + i, 9));
        }
        t.kod = forma_kodu(t.numer, i);
        t.nazwa = mz(std::string(r[0]) + " " + odmiany[(i / std::size(rzeczy)) % std::size(odmiany)]);
        t.grupa = r[1];
        t.grupa_kasy = grupa_kasy(g);
        t.dostawca = r[2];
        t.vat = g.vat;
        t.cena_z = 80 + los(2000);
        t.cena_d = t.cena_z * (120 + los(30)) / 100;
        towary.push_back(t);
    }
    auto karta = [](Zapis& z, const Towar& t) -> Zapis& {
        return z.nowy().tekst("KOD", t.kod).tekst("KOD_KASA", t.kod_kasa).tekst("NAZWA", t.nazwa)
            .tekst("VAT", t.vat).tekst("NUMER", t.grupa).tekst("GRUPA", t.grupa_kasy).tekst("JAK", t.jak)
            .tekst("DOSTAWCA", t.dostawca).tekst("JEDNOSTKA", t.jak == "W" ? "KG" : "SZT")
            .skala("CENA_D", t.cena_d).skala("CENA_Z", t.cena_z);
    };
    {
        Zapis ma(root / "MA.DBF"), kody(root / "KODY.DBF");
        for (const auto& t : towary) {
            karta(ma, t);
            if (t.jak != "W") kody.nowy().tekst("KOD_Z", t.kod).tekst("KOD_K", t.kod_kasa);
        }
    }
    sys::Date dzis = sys::today();
    // A delivery of the dairy to the first shop waiting in C:\DOWODY (item
    // 1.1, F2): four of its barcoded goods, the names in Mazovia (code page 2).
    {
        fs::create_directories(root / "C" / "DOWODY");
        std::ostringstream f;
        int linie = 0;
        for (const Towar& t : towary) {
            if (t.dostawca != "MLECZ" || t.jak == "W" || linie == 4) continue;
            ++linie;
            f << kod_wymiany("MLECZ") << ":" << dzis.text() << ":" << t.kod_kasa << "::" << t.nazwa << ":T:"
              << kwota(t.cena_z) << ":" << kwota(t.cena_d) << ":szt:" << 10 * linie << ":" << t.vat << ":WZ "
              << dzis.text().substr(4) << ":+:V:" << skroty[0] << ":2:\r\n";
        }
        sys::write_whole(root / "C" / "DOWODY" / "DOWODY.TXT", f.str());
    }
    const std::string otwarcie = dzis.plus_days(-opcje.dni - 1).text();
    std::vector<std::vector<RaportDobowy>> raporty(core::rs().LISTA_SKLEPOW.size());
    for (std::size_t nr_sklepu = 0; nr_sklepu < core::rs().LISTA_SKLEPOW.size(); ++nr_sklepu) {
        const auto& s = core::rs().LISTA_SKLEPOW[nr_sklepu];
        std::string n = std::to_string(s.numer);
        fs::path k = root / ("S_" + n);
        // The cards with their opening stock, counted on the day before the
        // first day of sales: one count row each, the count's document, and
        // the header's stocktaking date and opening value.
        std::int64_t wartosc = 0, wartosc_z = 0;
        {
            Zapis ma(k / ("MA" + n + ".DBF")), kody(k / "KODY.DBF"), ob(k / ("OB" + n + ".DBF"));
            int lp = 0;
            for (const auto& t : towary) {
                const std::int64_t ilosc = (20 + los(60)) * 1000;
                karta(ma, t).skala("CENA_KASA", t.cena_d).skala("ILOSCP2", ilosc).skala("ILOSCK2", ilosc)
                    .tekst("OST_OPER", otwarcie);
                if (t.jak != "W") kody.nowy().tekst("KOD_Z", t.kod).tekst("KOD_K", t.kod_kasa);
                ob.nowy().tekst("KOD", t.kod).tekst("DATA", otwarcie).tekst("RO", "s").tekst("TRESC", "SPIS ")
                    .tekst("DOWOD", "  1").tekst("LP", z_zerami(++lp, 4)).tekst("VAT", t.vat)
                    .skala("ILOSC", ilosc).skala("STAN", ilosc).skala("CENA_D", t.cena_d).skala("CENA_Z", t.cena_z);
                wartosc += t.cena_d * ilosc / 1000;
                wartosc_z += t.cena_z * ilosc / 1000;
            }
        }
        Zapis(k / "DOWODY.DBF").nowy().tekst("RO", "s").tekst("DATA", otwarcie).tekst("KONTRAHENT", "SPIS ")
            .tekst("NUMER", "1").tekst("DOWOD", "  1").tekst("DATA_R", otwarcie).skala("TOWARY_D", wartosc)
            .skala("TOWARY_Z", wartosc_z);
        {
            Zapis xx(k / ("XX" + n + ".DBF"));
            xx.t().go_top();
            xx.tekst("DATAR", otwarcie).tekst("DATA", otwarcie).skala("WARTOSCP", wartosc).skala("WARTOSCK", wartosc)
                .skala("PRAWDA", wartosc);
        }
        // A few days of register readouts, as the registers leave them for
        // the import: receipts of one to six lines, now and then a discount.
        for (int kasa = 1; kasa <= 2; ++kasa) {
            sys::FileWriter f(k / "ODCZYTY" / ("Z_KASY." + std::to_string(kasa)), sys::WriteMode::Replace);
            f << "#" << kasa << "\tCOM" << kasa << "\r\n";
            int paragon = 100 * kasa, fiskalny = 1000 * kasa, raport = 10 * kasa;
            for (int d = opcje.dni; d >= 1; --d) {
                const sys::Date dzien = dzis.plus_days(-d);
                RaportDobowy rd{kasa, dzien.text(), ++raport, 0, 0};
                int paragonow = 20 + los(20);
                for (int p = 1; p <= paragonow; ++p) {
                    ++paragon;
                    ++fiskalny;
                    int godzina = 8 + p * 12 / paragonow;
                    std::string czas = z_zerami(godzina, 2) + ":" + z_zerami(los(60), 2);
                    int linie = 1 + los(6);
                    for (int l = 1; l <= linie; ++l) {
                        const Towar& t = towary[los(static_cast<int>(towary.size()))];
                        const std::int64_t ilosc = t.jak == "W" ? 250 * (1 + los(8)) : 1000 * (1 + los(3));
                        const std::int64_t przed = (t.cena_d * ilosc + 500) / 1000;
                        const std::int64_t w = los(9) == 0 ? przed - przed / 10 : przed;
                        f << "$0\t" << paragon << "\t" << fiskalny << "\t" << l << "\t0\t" << t.numer << "\t"
                          << ilosc_tekst(ilosc) << "\t" << w << "\t" << z_zerami(dzien.year % 100, 2) << "-"
                          << z_zerami(dzien.month, 2) << "-" << z_zerami(dzien.day, 2) << "\t" << czas << "\t"
                          << indeks_stawki(t.vat) << "\t\t\t" << przed << "\r\n";
                        rd.wartosc += w;
                    }
                    ++rd.paragony;
                }
                raporty[nr_sklepu].push_back(rd);
            }
            f.finish();
        }
    }

    // The demo operator, registered as the login registers one, with every right.
    if (core::przygotuj_operatorow() != core::StanOperatorow::Ok)
        throw std::runtime_error("the operator tables cannot be made");
    std::uint32_t nr = core::dodaj_operatora(kDemoOperator, kDemoHaslo);
    if (nr == 0 || !core::nadaj_prawa(nr, core::WSZYSTKIE_PRAWA))
        throw std::runtime_error("the demo operator cannot be registered");

    // The tree indexed as the indexing of the service menu leaves it, so
    // that the main road needs no indexing by hand.
    indeksuj(root, dzis);
    // The registers' daily fiscal reports of the days sold.
    for (std::size_t i = 0; i < raporty.size(); ++i) {
        Zapis rf(root / ("S_" + std::to_string(core::rs().LISTA_SKLEPOW[i].numer)) / "RAP_FISK.DBF");
        for (const RaportDobowy& r : raporty[i])
            rf.nowy().tekst("KASA", core::pad_left(std::to_string(r.kasa), 2)).tekst("DATA", r.data)
                .tekst("NR_RAP", std::to_string(r.numer)).tekst("REKORD", std::to_string(r.numer * 4))
                .skala("PARAGONY", r.paragony).skala("WARTOSC", r.wartosc).tekst("GENER", "2");
    }
}

}  // namespace torva::tools
