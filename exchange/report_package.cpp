/*
 * Builds the selected shop's package for the "RAPORT" system over a date period. Documents of
 * DOWODY.DBF in the period are sorted by date, kind, number and contractor. Each document adds
 * rows to VEDUV.DOW and lines to VEDUV.OBR, shaped by its contractor: the shop's own sales, the
 * kinds of kRodzaje, repricings, or a known supplier with its stock operations. wiersze_raportu
 * then fills VEDUV.OB1 and VEDUV.OB2 for each day of the period. These four files and DATA_KOP.QL
 * are packed with the archive password into TORVA\VEDUV.QL, and VEDUV.TXT records the period.
 */
#include "exchange/report_package.h"

#include "console/console.h"
#include "core/archives.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "exchange/report_transfer.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace torva::exchange {

namespace fs = std::filesystem;
using namespace torva::text::literals;

namespace pakiet_raportu {

using Tabela = std::unique_ptr<xbase::Table>;

// The line table VEDUV.OBR. ZNAKI carries POLSKA_TYP and REKORD the line's own record number.
const std::vector<xbase::FieldSpec> kObr{
    {"DATA", 'C', 8, 0},   {"VEDUV", 'C', 5, 0},  {"DOSTAWCA", 'C', 5, 0}, {"NUMER", 'C', 13, 0}, {"NAZWA", 'C', 30, 0},
    {"RTOWAR", 'C', 1, 0}, {"CENA_Z", 'N', 8, 2}, {"ILOSC", 'N', 9, 3},    {"CENA_D", 'N', 9, 2}, {"DOWOD", 'C', 10, 0},
    {"VAT", 'C', 2, 0},    {"ZNAKI", 'N', 1, 0},  {"REKORD", 'N', 5, 0}};
// The document table VEDUV.DOW, with one row a document or report entry.
const std::vector<xbase::FieldSpec> kDow{
    {"RO", 'C', 1, 0},     {"VEDUV", 'C', 5, 0},   {"DATA", 'C', 8, 0},       {"DOSTAWCA", 'C', 5, 0},
    {"NAZWA", 'C', 20, 0}, {"NUMER", 'C', 13, 0},  {"DOWOD", 'C', 10, 0},     {"ZAKUP", 'N', 9, 2},
    {"MARZA", 'N', 9, 2},  {"VAT", 'N', 9, 2},     {"DETAL", 'N', 9, 2},      {"FAKTURA", 'C', 10, 0},
    {"OPAKOWANIA", 'N', 8, 2}, {"KOSZTY", 'C', 1, 0}, {"ROZNICA", 'N', 9, 2}};
const std::vector<xbase::FieldSpec> kOb1{
    {"DATA", 'C', 8, 0}, {"VEDUV", 'C', 5, 0}, {"LITERA", 'C', 1, 0}, {"KWOTA", 'N', 12, 2}};
const std::vector<xbase::FieldSpec> kOb2{
    {"DATA", 'C', 8, 0},     {"VEDUV", 'C', 5, 0},    {"KASA", 'C', 1, 0},    {"KWOTA_22", 'N', 8, 2},
    {"VAT_22", 'N', 8, 2},   {"KWOTA_12", 'N', 8, 2}, {"VAT_12", 'N', 8, 2},  {"KWOTA_7", 'N', 8, 2},
    {"VAT_7", 'N', 8, 2},    {"KWOTA_3", 'N', 8, 2},  {"VAT_3", 'N', 8, 2},   {"KWOTA_0", 'N', 8, 2},
    {"KWOTA_ZW", 'N', 8, 2}};

// tx and kw fall back to an empty text or a default Decimal when the column is missing. ust goes
// through field_or_throw instead.
std::string tx(const xbase::Table& t, const char* pole) {
    const int f = t.field_index(pole);
    return f < 0 ? std::string() : t.text(f);
}
core::Decimal kw(const xbase::Table& t, const char* pole) {
    const int f = t.field_index(pole);
    return f < 0 ? core::Decimal{} : core::Decimal::from_field(t, f);
}
void ust(xbase::Table& t, const char* pole, std::string_view v) { t.set_text(t.field_or_throw(pole), v); }
void ust(xbase::Table& t, const char* pole, core::Decimal v) { v.to_field(t, t.field_or_throw(pole)); }

// A missing file gives nullptr without an open attempt. Deleted records are hidden, so the loops
// over these tables need no deleted() test.
Tabela otworz(const fs::path& p) {
    if (!sys::file_exists(p)) return nullptr;
    auto o = xbase::Table::open(p, {.shared = true, .read_only = true});
    if (o.table) o.table->set_hide_deleted(true);
    return std::move(o.table);
}

// The special rows: the letter, the supplier text, the document text, the
// line text.
struct Rodzaj {
    const char* kontrahent;
    char litera;
    const char* dostawca;
    const char* dowod;
    std::string_view linia;
    bool opakowania;  // the packaging value with VAT "ZW"
};
// The contractor texts are compared with the untrimmed KONTRAHENT, so "SKUP " must match including
// its trailing space.
const Rodzaj kRodzaje[] = {
    {"ZWROT", 'Z', "--Z--", "ZWROTY/REK", "ZWROTY/REK", false},
    {"KAUCJ", 'O', "--O--", "KAUCJE OP.", "KAUCJE OP.", true},
    {"SKUP ", 'S', "--S--", "SKUP OPAK.", "SKUP OPAKOWAŃ"_mz, true},
    {"RABAT", 'R', "--R--", "RABAT", "RABATY W KASACH", true},
};

// Writes into the two output tables it does not own. `data` must be set to the current document's
// date before wiersz or linia is called.
struct Pakiet {
    xbase::Table *obr, *dow;
    std::string skrot, data;
    int znaki;
    Pakiet(xbase::Table* o, xbase::Table* d, std::string s, int z) : obr(o), dow(d), skrot(std::move(s)), znaki(z) {}

    // KOSZTY and ROZNICA are copied from `dokument` only when it is given; every call in this file
    // passes the current document.
    void wiersz(const std::string& ro, const std::string& dostawca, const std::string& dowod, core::Decimal detal,
                const xbase::Table* dokument) {
        dow->append_blank();
        ust(*dow, "RO", ro);
        ust(*dow, "VEDUV", skrot);
        ust(*dow, "DATA", data);
        ust(*dow, "DOSTAWCA", dostawca);
        ust(*dow, "DOWOD", dowod);
        ust(*dow, "DETAL", detal);
        if (dokument) {
            ust(*dow, "KOSZTY", tx(*dokument, "KOSZTY"));
            ust(*dow, "ROZNICA", kw(*dokument, "ROZNICA"));
        }
    }
    void linia(const std::string& dostawca, const std::string& numer, const std::string& nazwa, const std::string& rtowar,
               core::Decimal cena_z, core::Decimal ilosc, core::Decimal cena_d, const std::string& dowod,
               const std::string& vat) {
        obr->append_blank();
        ust(*obr, "DATA", data);
        ust(*obr, "VEDUV", skrot);
        ust(*obr, "DOSTAWCA", dostawca);
        ust(*obr, "NUMER", numer);
        ust(*obr, "NAZWA", nazwa);
        ust(*obr, "RTOWAR", rtowar);
        ust(*obr, "CENA_Z", cena_z);
        ust(*obr, "ILOSC", ilosc);
        ust(*obr, "CENA_D", cena_d);
        ust(*obr, "DOWOD", dowod);
        ust(*obr, "VAT", vat);
        ust(*obr, "ZNAKI", core::Decimal::whole(znaki));
        // REKORD is the record number of the row just appended, so the third line written carries
        // 3.
        ust(*obr, "REKORD", core::Decimal::whole(static_cast<std::int64_t>(obr->recno())));
    }
};

struct Dokument {
    std::string klucz;
    std::uint32_t rekord;
};

}  // namespace pakiet_raportu

WynikRaportu KOPIUJ_RAPORT(bool podany, const std::string& od_, const std::string& do__) {
    using namespace pakiet_raportu;
    core::RunState& r = core::rs();
    // ZAMYKAJ_BAZY: the tables opened here are closed on every way out and
    // the caller's work area is selected again.
    struct ZAMYKAJ_BAZY {
        // The work area selected on entry is selected again by the destructor on every return
        // below.
        int obszar = core::obszary().selected();
        ~ZAMYKAJ_BAZY() { core::obszary().select(obszar); }
    } zamykaj;
    std::optional<core::ZachowanyObszar> zapis;
    const bool ekran = console::has_console();
    if (ekran) {
        zapis.emplace(0, 0, 24, 79);
        console::console().screen().put(1, 20, " (66) KOPIOWANIE DO SYSTEMU \"RAPORT\"  ", console::parse_colour("W+/R"));
    }
    std::string od = od_, do_ = do__;
    if (!podany) {
        if (ekran) {
            core::RamkaOptions o;
            o.colour = "W+/B";
            core::RAMKA(4, 18, 6, 60, o);
            console::console().screen().put(4, 20, " KOPIOWANIE DANYCH DO SYSTEMU \"RAPORT\" ", console::parse_colour("W+/B"));
            console::console().screen().put(5, 20, " OKRES OD            DO            ", console::parse_colour("W+/B"));
        }
        core::Date p = *core::STOD(sys::today().text());
        if (!core::USTAL_DATE(p, "OKRES OD")) return WynikRaportu::Rezygnacja;
        core::Date k = p;
        if (!core::USTAL_DATE(k, "DO")) return WynikRaportu::Rezygnacja;
        // An end before the start is raised to the start: 20240310 to 20240305 becomes 20240310 to
        // 20240310.
        if (k < p) k = p;
        od = core::DTOS(p);
        do_ = core::DTOS(k);
    }
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const std::string n = std::to_string(r.NRMAG);
    std::string skrot;
    bool komputer = false;
    // When several entries share the number the last wins; with none, `skrot` stays empty and the
    // root supplier list is used.
    for (const auto& s : r.TAB_S)
        if (s.numer == n) {
            skrot = core::ALLTRIM(s.skrot);
            komputer = s.skomputeryzowany;
        }

    Tabela dowody = otworz(sklep / "DOWODY.DBF");
    std::vector<Dokument> lista;
    if (dowody) {
        xbase::Table& t = *dowody;
        for (t.go_top(); !t.eof(); t.skip()) {
            const std::string data = tx(t, "DATA");
            if (data < od || data > do_) continue;
            // The order D_DATA: DATA + RO + JUSTRIGHT(NUMER) + KONTRAHENT.
            const std::string numer = core::ALLTRIM(tx(t, "NUMER"));
            // NUMER is padded on the left to 10 places, so within one date and RO "45" sorts
            // before "120" as numbers do. stable_sort keeps file order for equal keys.
            lista.push_back({data + tx(t, "RO") + core::pad_left(numer, 10) + tx(t, "KONTRAHENT"), t.recno()});
        }
        std::stable_sort(lista.begin(), lista.end(),
                         [](const Dokument& a, const Dokument& b) { return a.klucz < b.klucz; });
    }
    // Without documents in the period nothing is created and no package is made.
    if (lista.empty()) {
        core::KOMUNIK({"Brak danych z tego okresu"});
        return WynikRaportu::BrakDanych;
    }
    Tabela obroty = otworz(sklep / ("OB" + n + ".DBF"));
    Tabela karty = otworz(sklep / ("MA" + n + ".DBF"));
    Tabela dostawcy = otworz(komputer ? sklep / "DOSTAWCA.DBF" : sys::resolve_path("DOSTAWCA.DBF"));
    Tabela przeceny = otworz(sklep / "PRZECENY.DBF");
    Tabela czesciowe = otworz(sklep / "P_CZESC.DBF");

    // Card names by trimmed KOD; a later duplicate code replaces the earlier name.
    std::map<std::string, std::string> nazwy_kart;
    if (karty)
        for (karty->go_top(); !karty->eof(); karty->skip())
            nazwy_kart[core::ALLTRIM(tx(*karty, "KOD"))] = tx(*karty, "NAZWA");
    auto nazwa_karty = [&](const std::string& kod) {
        auto it = nazwy_kart.find(core::ALLTRIM(kod));
        return it == nazwy_kart.end() ? std::string() : it->second;
    };
    struct Dostawca {
        std::string skrot_2, nazwa, numer;
    };
    std::map<std::string, Dostawca> znani;
    if (dostawcy)
        for (dostawcy->go_top(); !dostawcy->eof(); dostawcy->skip())
            znani[core::ALLTRIM(tx(*dostawcy, "SKROT"))] = {core::ALLTRIM(tx(*dostawcy, "SKROT_2")),
                                                          tx(*dostawcy, "NAZWA"), tx(*dostawcy, "NUMER")};

    const fs::path p_obr = sklep / "VEDUV.OBR", p_dow = sklep / "VEDUV.DOW", p_ob1 = sklep / "VEDUV.OB1",
                   p_ob2 = sklep / "VEDUV.OB2", p_kop = sklep / "DATA_KOP.QL";
    // Removes all five work files; used on each failure and after packing, whether or not packing
    // succeeded.
    auto sprzatnij = [&] {
        std::error_code ec;
        for (const auto& p : {p_obr, p_dow, p_ob1, p_ob2, p_kop}) sys::remove_file(p, ec);
    };
    auto obr = xbase::Table::create(p_obr, kObr);
    auto dow = xbase::Table::create(p_dow, kDow);
    auto ob1 = xbase::Table::create(p_ob1, kOb1);
    auto ob2 = xbase::Table::create(p_ob2, kOb2);
    // If any of the four tables cannot be created, the ones already made are removed.
    if (!obr.table || !dow.table || !ob1.table || !ob2.table) {
        sprzatnij();
        return WynikRaportu::Blad;
    }
    // The stock operations of a document and the repricing lines of a day,
    // found by one pass each.
    std::map<std::string, std::vector<std::uint32_t>> operacje;  // DATA + TRESC + DOWOD
    if (obroty)
        for (obroty->go_top(); !obroty->eof(); obroty->skip()) {
            const std::string data = tx(*obroty, "DATA");
            if (data < od || data > do_) continue;
            operacje[data + tx(*obroty, "TRESC") + core::ALLTRIM(tx(*obroty, "DOWOD"))].push_back(obroty->recno());
        }
    struct Przecena {
        std::string kod;
        core::Decimal ilosc, stara, nowa;
    };
    // The "|" and "#" separators keep a repricing's OBROT_D keys apart from a partial repricing's
    // NUMER keys for the same date.
    std::map<std::string, std::vector<Przecena>> przecenione;  // DATA + "|" + OBROT_D, DATA + "#" + NUMER
    if (przeceny)
        for (przeceny->go_top(); !przeceny->eof(); przeceny->skip()) {
            const std::string data = tx(*przeceny, "DATA");
            if (data < od || data > do_) continue;
            przecenione[data + "|" + core::ALLTRIM(tx(*przeceny, "OBROT_D"))].push_back(
                {tx(*przeceny, "KOD"), kw(*przeceny, "ILOSC_S"), kw(*przeceny, "CENA_S"), kw(*przeceny, "CENA_N")});
        }
    if (czesciowe)
        for (czesciowe->go_top(); !czesciowe->eof(); czesciowe->skip()) {
            const std::string data = tx(*czesciowe, "DATA");
            if (data < od || data > do_) continue;
            przecenione[data + "#" + core::ALLTRIM(tx(*czesciowe, "NUMER"))].push_back(
                {tx(*czesciowe, "KOD"), kw(*czesciowe, "ILOSC"), kw(*czesciowe, "CENA_D"), kw(*czesciowe, "NOWA_CD")});
        }
    Pakiet pk(obr.table.get(), dow.table.get(), skrot, r.POLSKA_TYP);
    std::vector<std::string> daty;
    for (const Dokument& d : lista) {
        xbase::Table& t = *dowody;
        t.go(d.rekord);
        pk.data = tx(t, "DATA");
        if (daty.empty() || daty.back() != pk.data) daty.push_back(pk.data);
        const std::string kontrahent = tx(t, "KONTRAHENT");
        if (kontrahent == "VEDUV") {
            // The shop's own sales give the goods value plus the difference as row W; services add
            // row Y only when non-zero.
            const core::Decimal towary = kw(t, "TOWARY_D") + kw(t, "ROZNICA");
            pk.wiersz("W", "--W--", "RAP.FISKAL", towary, &t);
            pk.linia("--W--", "", std::string("SPRZEDAŻ TOWARÓW"_mz), "", {}, core::Decimal::whole(1), towary,
                     "RAP.FISKAL", "");
            const core::Decimal uslugi = kw(t, "USLUGI_D");
            if (!uslugi.is_zero()) {
                pk.wiersz("Y", "--Y--", "RAP.SPRZED", uslugi, &t);
                pk.linia("--Y--", "", std::string("SPRZEDAŻ USŁUG"_mz), "", {}, core::Decimal::whole(1), uslugi,
                         "RAP.SPRZED", "");
            }
            continue;
        }
        const Rodzaj* rodzaj = nullptr;
        for (const Rodzaj& x : kRodzaje)
            if (kontrahent == x.kontrahent) rodzaj = &x;
        if (rodzaj) {
            // The packaging kinds take OPAKOW_D and mark their line VAT "ZW"; ZWROT takes TOWARY_D
            // plus ROZNICA.
            const core::Decimal wartosc =
                rodzaj->opakowania ? kw(t, "OPAKOW_D") : kw(t, "TOWARY_D") + kw(t, "ROZNICA");
            pk.wiersz(std::string(1, rodzaj->litera), rodzaj->dostawca, rodzaj->dowod, wartosc, &t);
            pk.linia(rodzaj->dostawca, "", std::string(rodzaj->linia), "", {},
                     core::Decimal::whole(1), wartosc, rodzaj->dowod, rodzaj->opakowania ? "ZW" : "");
            continue;
        }
        if (kontrahent == "ZM_CE" || kontrahent == "PRZEC") {
            // One line a repriced item, ILOSC x (new - old price) to the grosz.
            const std::string dowod = tx(t, "DOWOD"), numer = core::ALLTRIM(tx(t, "NUMER"));
            core::Decimal suma;
            using Linia = Przecena;
            std::vector<Linia> linie;
            for (const std::string& k : {pk.data + "|" + core::ALLTRIM(dowod), pk.data + "#" + numer})
                if (auto it = przecenione.find(k); it != przecenione.end())
                    linie.insert(linie.end(), it->second.begin(), it->second.end());
            // Each line is rounded to the grosz before summing: 3 x (2.80 - 2.50) = 0.90. Lines
            // from both key kinds are gathered, and the old and new prices go into CENA_Z and
            // CENA_D.
            for (const Linia& l : linie) suma = suma + (l.ilosc * (l.nowa - l.stara)).rounded(2);
            pk.wiersz("*", "--*--", numer, suma, &t);
            for (const Linia& l : linie)
                pk.linia("--*--", "", nazwa_karty(l.kod), "T", l.stara, l.ilosc, l.nowa, numer, "");
            continue;
        }
        auto it = znani.find(core::ALLTRIM(kontrahent));
        if (it == znani.end()) continue;  // no document of the report ("NARZU", "KOSZT", ...)
        const Dostawca& ds = it->second;
        // A supplier without SKROT_2 stops the whole package: the four tables are closed, the work
        // files removed, and nothing is packed.
        if (ds.skrot_2.empty()) {
            core::KOMUNIK({ds.nazwa, "Brak oznaczenia stosowanego", "w systemie \"RAPORT\""});
            obr.table->close();
            dow.table->close();
            ob1.table->close();
            ob2.table->close();
            sprzatnij();
            return WynikRaportu::BrakOznaczenia;
        }
        const std::string numer = core::ALLTRIM(tx(t, "NUMER"));
        const core::Decimal zakup = kw(t, "ZAKUP_T"), vat = kw(t, "VAT_D"), detal = kw(t, "TOWARY_D");
        dow.table->append_blank();
        xbase::Table& w = *dow.table;
        ust(w, "RO", tx(t, "RO"));
        ust(w, "VEDUV", skrot);
        ust(w, "DATA", pk.data);
        ust(w, "DOSTAWCA", ds.skrot_2);
        // Name and number are cut to the widths of NAZWA (20) and NUMER (13).
        ust(w, "NAZWA", ds.nazwa.substr(0, std::min<std::size_t>(20, ds.nazwa.size())));
        ust(w, "NUMER", ds.numer.substr(0, std::min<std::size_t>(13, ds.numer.size())));
        ust(w, "DOWOD", numer);
        ust(w, "ZAKUP", zakup);
        ust(w, "VAT", vat);
        ust(w, "DETAL", detal);
        // The margin is what is left of the retail value: 123.00 - 90.00 - 23.00 = 10.00.
        ust(w, "MARZA", detal - zakup - vat);
        ust(w, "FAKTURA", numer);
        ust(w, "OPAKOWANIA", kw(t, "OPAKOW_D"));
        ust(w, "KOSZTY", tx(t, "KOSZTY"));
        ust(w, "ROZNICA", kw(t, "ROZNICA"));
        // `operacje` has entries only when OB<n>.DBF was opened, so `obroty` is non-null whenever
        // a key is found.
        if (auto it = operacje.find(pk.data + kontrahent + core::ALLTRIM(tx(t, "DOWOD"))); it != operacje.end())
            for (const std::uint32_t rek : it->second) {
                obroty->go(rek);
                const xbase::Table& o = *obroty;
                pk.linia(ds.skrot_2, ds.numer.substr(0, std::min<std::size_t>(13, ds.numer.size())), nazwa_karty(tx(o, "KOD")),
                         "T", kw(o, "CENA_Z"), kw(o, "ILOSC"), kw(o, "CENA_D"), numer, tx(o, "VAT"));
            }
    }
    // The report rows of the period's days by the merge's rules.
    {
        Tabela doby_vat = otworz(sklep / "DOBY_VAT.DBF"), doby = otworz(sklep / "DOBY.DBF"), kasa = otworz(sklep / "KASA.DBF");
        TabeleRaportu tr;
        tr.rap_fin = ob1.table.get();
        tr.rap_kas = ob2.table.get();
        tr.doby_vat = doby_vat.get();
        tr.doby = doby.get();
        tr.dowody = dowody.get();
        tr.kasa = kasa.get();
        std::vector<std::string> dni;
        if (auto p = sys::Date::parse(od), k = sys::Date::parse(do_); p && k)
            for (sys::Date d = *p; d.day_number() <= k->day_number(); d = d.plus_days(1)) dni.push_back(d.text());
        wiersze_raportu(tr, dni, skrot);
    }
    // All four tables are committed and closed before spakuj_pliki reads their files.
    obr.table->commit();
    dow.table->commit();
    ob1.table->commit();
    ob2.table->commit();
    obr.table->close();
    dow.table->close();
    ob1.table->close();
    ob2.table->close();
    // For example, 20240301 to 20240331 with POLSKA_TYP 1 writes "20240301202403311".
    sys::write_whole(p_kop, od + do_ + std::to_string(r.POLSKA_TYP));
    const fs::path torva = sklep / "TORVA";
    sys::make_directories(torva);
    const int w = core::spakuj_pliki({{"VEDUV.OBR", p_obr}, {"VEDUV.DOW", p_dow}, {"VEDUV.OB1", p_ob1},
                                      {"VEDUV.OB2", p_ob2}, {"DATA_KOP.QL", p_kop}},
                                     (sklep / "VEDUV.QL").string(), {}, core::haslo_archiwum());
    sprzatnij();
    // Any non-zero result of the packing counts as a failure, and the work files are already gone.
    if (w != 0) return WynikRaportu::Blad;
    // The archive is built in the shop folder and then replaces any earlier VEDUV.QL in TORVA.
    sys::rename_replace(sklep / "VEDUV.QL", torva / "VEDUV.QL");
    auto pokaz = [](const std::string& d) {
        const auto x = core::STOD(d);
        return x ? core::data_tekst(*x) : d;
    };
    // Shows the period in display form; a date that does not parse is written as it stands.
    sys::write_whole(torva / "VEDUV.TXT", pokaz(od) + " - " + pokaz(do_));
    return WynikRaportu::Gotowe;
}

}  // namespace torva::exchange
