#include "stock/collector_join.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "purchasing/document_notes.h"
#include "sales/goods_lookup.h"
#include "stock/collector_files.h"
#include "stock/running_stock.h"
#include "stock/table_place.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace torva::stock {

namespace fs = std::filesystem;
using core::ALLTRIM;
using core::Decimal;
using namespace text::literals;

namespace {

constexpr double kBlokada = 5;
// The unit of work of a whole join, journalled in the shop directory.
constexpr const char* kJednostkaKolektora = "KOLEKTOR";
const std::string kSpis = "SPIS ";

std::string T(std::string_view v) { return std::string(v); }

xbase::Table& tab(const std::string& alias) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) throw std::logic_error("collector join: table " + alias + " is not open");
    return *t;
}
std::string pole(const xbase::Table& t, const char* nazwa) { return catalogue::pole(t, nazwa); }
void ustaw(xbase::Table& t, const char* nazwa, std::string_view v) {
    int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, v);
}
void ustaw(xbase::Table& t, const char* nazwa, Decimal v) {
    int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}
Decimal liczba(std::string_view tekst, int skala) {
    auto d = Decimal::parse(ALLTRIM(tekst));
    return d ? *d : Decimal(0, skala);
}
Decimal liczba_pola(const xbase::Table& t, const char* nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? Decimal(0, 2) : Decimal::from_field(t, f);
}

// The sheet documents of the date: record of each number, and the highest
// internal number of counterpart "SPIS " on the date.
struct StronyDaty {
    std::map<std::string, std::uint32_t> numery;
    int ostatni_dowod = 0;
};
StronyDaty strony_daty(xbase::Table& d, std::string_view data) {
    StronyDaty w;
    Polozenie p(d);
    // A short read-only walk: one index lock for all of it.
    xbase::Table::ReadBatch odczyt(d);
    d.set_order("D_KONTRA");
    const std::string k = kSpis + std::string(data);
    d.set_scope(xbase::Value::of_text(k), xbase::Value::of_text(k));
    for (d.go_top(); !d.eof(); d.skip()) {
        if (d.deleted()) continue;
        w.ostatni_dowod = std::max(w.ostatni_dowod, catalogue::wartosc_kodu(pole(d, "DOWOD")));
        const std::string numer = ALLTRIM(pole(d, "NUMER"));
        if (pole(d, "RO") == "s" && !numer.empty()) w.numery.emplace(numer, d.recno());
    }
    return w;
}

}  // namespace

int arkusz_kolektora(const std::vector<std::string>& linie) {
    if (linie.empty()) return 0;
    const std::string a = ALLTRIM(kolumny(linie.front(), 101, 103));
    if (a.empty() || !std::all_of(a.begin(), a.end(), [](unsigned char c) { return std::isdigit(c); })) return 0;
    return std::stoi(a);
}

std::vector<StronaKolektora> strony_kolektora(const std::vector<std::string>& linie, int pierwsza) {
    std::vector<StronaKolektora> w;
    for (std::size_t i = 0; i < linie.size(); ++i) {
        if (i % kLiniiNaStronie == 0) w.push_back({pierwsza + static_cast<int>(w.size()), {}});
        w.back().linie.push_back(linie[i]);
    }
    return w;
}

std::string numer_strony(char terminal, int strona) {
    std::string t = ALLTRIM(std::string(1, terminal == '\0' ? ' ' : terminal));
    return core::pad_left(t, 3, '0') + "\\" + core::pad_left(std::to_string(strona), 6, '0');
}

void przelicz_od_spisu(const TabeleSpisu& t, std::string_view kod, std::string_view data) {
    xbase::Table& ob = tab(t.obroty);
    Polozenie p(ob);
    // The rows of the item in its main order (named after the table).
    ob.set_order(ob.path().stem().string());
    ob.clear_scope();
    const std::string k(kod);
    ob.seek(k + std::string(data), true);
    // A sheet row of the date when one is left, else the first later row:
    // the recomputation starts the new period there.
    std::uint32_t od = 0;
    for (; !ob.eof() && pole(ob, "KOD") == k; ob.skip()) {
        const std::string d = pole(ob, "DATA"), ro = pole(ob, "RO");
        if (d == data && (ro == "s" || ro == "S")) {
            od = ob.recno();
            break;
        }
        if (d > data) {
            od = ob.recno();
            break;
        }
    }
    if (!od) return;
    ob.go(od);
    core::OpcjeStanow o;
    o.obrot = t.obroty;
    o.maga = t.maga;
    ZMIENIAJ_STANY(o);
}

bool zapisz_strone_kolektora(const StronaKolektora& s, std::string_view data, const TabeleSpisu& t,
                             ZapisanaStrona& wynik) {
    auto& r = core::rs();
    wynik = {};
    if (s.linie.empty()) return true;
    xbase::Table& ma = tab(t.karty);
    xbase::Table& d = tab(t.dowody);
    xbase::Table& ob = tab(t.obroty);
    const PolaKolektora pierwsza = pola_kolektora(s.linie.front());
    const std::string numer = numer_strony(pierwsza.terminal, s.numer);
    StronyDaty strony = strony_daty(d, data);
    std::string dowod;
    auto jest = strony.numery.find(numer);
    if (jest != strony.numery.end()) {
        d.go(jest->second);
        dowod = pole(d, "DOWOD");
    } else {
        dowod = core::pad_left(std::to_string(strony.ostatni_dowod + 1), 3);
        wynik.nowa = true;
    }
    const char zespol = pierwsza.zespol >= '0' && pierwsza.zespol <= '9' ? static_cast<char>(pierwsza.zespol - '0') : ' ';

    Decimal towary_z(0, 2), towary_d(0, 2), opakow_z(0, 2), opakow_d(0, 2);
    // The page's rows and the running stock of its items under one table
    // lock when it can be had at once: the rows then need no lock each and
    // their keys reach the index together. Else row by row.
    core::obszary().select(t.obroty);
    // Tables the caller holds whole (a join as one unit) stay held.
    const bool ob_trzymane = ob.file_locked(), d_trzymane = d.file_locked();
    const bool tabela = ob_trzymane || ob.lock_file() == xbase::LockStatus::Ok;
    auto zwolnij = [&] {
        if (tabela && !ob_trzymane) core::ODBLOK(t.obroty);
    };
    ob.set_order(t.tag_ss);
    ob.clear_scope();
    const std::string vat_pole = r.TAB_VATU.pole;
    for (std::size_t i = 0; i < s.linie.size(); ++i) {
        const PolaKolektora l = pola_kolektora(s.linie[i]);
        // The count row carries the card's own KOD, so that it joins the
        // item's other rows; a code without a card as the card form writes it.
        const int numer_kodu = catalogue::wartosc_kodu(l.kod);
        std::string kod = core::tekst_nowego_kodu(numer_kodu);
        const std::string lp = sales::PODAJ_LP(static_cast<long>(i) + 1);
        const Decimal ilosc = liczba(l.ilosc, 3), cena = liczba(l.cena, 2);
        Decimal cena_z(0, 2);
        std::string vat;
        bool opakowanie = false;
        if (catalogue::szukaj_kodu(ma, t.tag_kart, numer_kodu)) {
            kod = core::kod_karty(ma);
            cena_z = liczba_pola(ma, "CENA_Z");
            vat = vat_pole.empty() || pole(ma, vat_pole.c_str()).empty() ? pole(ma, "VAT") : pole(ma, vat_pole.c_str());
            const std::string rt = pole(ma, "RODZAJT");
            opakowanie = rt == "O" || rt == "o";
        }
        core::obszary().select(t.obroty);
        if (ob.seek(kSpis + std::string(data) + "s" + dowod + lp, false, true)) {
            if (!tabela && !core::CHRON_REK(kBlokada)) return false;
            const std::string byl = pole(ob, "KOD");
            if (!core::ten_sam_numer(byl, kod)) wynik.kody.push_back(byl);
        } else if (!core::APPEND_B(kBlokada)) {
            zwolnij();
            return false;
        } else if (tabela) {
            // The blank record's keys go in before its values, as on the
            // record-locked path (APPEND_B commits the blank record there):
            // the index takes the same shape either way.
            ob.go(ob.recno());
        }
        ustaw(ob, "KOD", kod);
        ustaw(ob, "DATA", data);
        ustaw(ob, "RO", "s");
        ustaw(ob, "TRESC", kSpis);
        ustaw(ob, "DOWOD", dowod);
        ustaw(ob, "LP", lp);
        ustaw(ob, "ILOSC", ilosc);
        ustaw(ob, "CENA_D", cena);
        ustaw(ob, "CENA_Z", cena_z);
        ustaw(ob, "VAT", vat);
        if (!tabela) {
            ob.commit();
            core::ODBLOK(t.obroty);
        }
        wynik.kody.push_back(kod);
        const Decimal wz = (ilosc * cena_z).rounded(2), wd = (ilosc * cena).rounded(2);
        (opakowanie ? opakow_z : towary_z) += wz;
        (opakowanie ? opakow_d : towary_d) += wd;
    }

    core::obszary().select(t.dowody);
    if (wynik.nowa) {
        if (!core::APPEND_B(kBlokada)) {
            zwolnij();
            return false;
        }
    } else {
        d.go(jest->second);
        if (!core::CHRON_REK(kBlokada)) {
            zwolnij();
            return false;
        }
    }
    ustaw(d, "RO", "s");
    ustaw(d, "DATA", data);
    ustaw(d, "KONTRAHENT", kSpis);
    ustaw(d, "NUMER", numer);
    ustaw(d, "DOWOD", dowod);
    const std::string data_r = data_kolektora(pierwsza.data);
    if (!data_r.empty()) ustaw(d, "DATA_R", data_r);
    ustaw(d, "TOWARY_Z", towary_z);
    ustaw(d, "TOWARY_D", towary_d);
    ustaw(d, "OPAKOW_Z", opakow_z);
    ustaw(d, "OPAKOW_D", opakow_d);
    ustaw(d, "KOSZTY", std::string(1, zespol));
    d.commit();
    wynik.dokument = d.recno();
    if (!d_trzymane) core::ODBLOK(t.dowody);

    std::sort(wynik.kody.begin(), wynik.kody.end());
    wynik.kody.erase(std::unique(wynik.kody.begin(), wynik.kody.end()), wynik.kody.end());
    // Under the table lock the recount writes each row straight; without
    // it ZMIENIAJ_STANY locks the rows it rewrites one by one.
    for (const auto& k : wynik.kody) przelicz_od_spisu(t, k, data);
    zwolnij();
    return true;
}

bool dolacz_strony(const std::vector<StronaKolektora>& strony, std::string_view data, const TabeleSpisu& t,
                   const fs::path& plik, const std::function<void(const ZapisanaStrona&)>& po_stronie,
                   std::vector<std::uint32_t>& dokumenty) {
    const fs::path sklep = sys::resolve_path(plik).parent_path();
    xbase::Table& d = tab(t.dowody);
    xbase::Table& ob = tab(t.obroty);
    core::obszary().select(t.dowody);
    if (!core::CHRON_DBF(kBlokada)) return false;
    core::obszary().select(t.obroty);
    if (!core::CHRON_DBF(kBlokada)) {
        core::ODBLOK(t.dowody);
        return false;
    }
    auto jednostka = core::Jednostka::zacznij(sklep, kJednostkaKolektora);
    bool ok = false;
    try {
        jednostka->obejmij(d);
        jednostka->obejmij(ob);
        jednostka->obejmij_plik(plik);
        ok = true;
        for (const auto& s : strony) {
            ZapisanaStrona w;
            if (!zapisz_strone_kolektora(s, data, t, w)) {
                ok = false;
                break;
            }
            if (po_stronie) po_stronie(w);
            dokumenty.push_back(w.dokument);
            sys::fault_point("INWE_DO_BAZ:strona", ob.path());
        }
        // The file goes into its archive; another station's archive may take
        // the name meanwhile: the next one then.
        bool w_archiwum = false;
        for (int proba = 0; ok && proba < 10 && !w_archiwum; ++proba) {
            const fs::path archiwum = sklep / archiwum_kolektora(sklep, data);
            jednostka->obejmij_plik(archiwum);
            w_archiwum = sys::rename_no_replace(sys::resolve_path(plik), archiwum);
        }
        ok = ok && w_archiwum;
        if (ok) {
            d.commit();
            ob.commit();
            sys::fault_point("INWE_DO_BAZ:archiwum", plik);
            jednostka->zakoncz();
        }
    } catch (...) {
        // Nothing of the join stays, and the failure goes on to be told: the
        // unit is undone first, its tables dropping what they held; then
        // they close.
        jednostka.reset();
        for (const std::string& a : {t.dowody, t.obroty}) core::obszary().close_logged(a);
        throw;
    }
    if (!ok) {
        // Nothing of the join stays: the tables get their bytes back, then close.
        jednostka->cofnij();
        for (const std::string& a : {t.dowody, t.obroty})
            if (int n = core::obszary().area_of(a)) core::obszary().close(n);
        return false;
    }
    core::ODBLOK(t.obroty);
    core::ODBLOK(t.dowody);
    return true;
}

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// " PODAJ NUMER WCZYTYWANEGO ARKUSZA " of an old collector's single page;
// nothing on Esc.
std::optional<int> zapytaj_o_arkusz() {
    core::SavedArea pod = core::SAVE_EK(8, 14, 17, 66);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(8, 14, 16, 65, o);
    ekran().fill({9, 15, 15, 64}, ' ', kol("W+/B"));
    ekran().put(10, 16, T(" Posiadasz starą wersję oprogramowania"_mz), kol("GR+/B"));
    ekran().put(11, 16, T(" kolektora. Nowa wersja automatycznie"_mz), kol("GR+/B"));
    ekran().put(12, 16, T(" odsyła numer arkusza. Przed kolejną"_mz), kol("GR+/B"));
    ekran().put(13, 16, T(" inwentaryzacją zaktualizuj ją."_mz), kol("GR+/B"));
    ekran().put(15, 16, " PODAJ NUMER WCZYTYWANEGO ARKUSZA ", kol("W+/B"));
    std::int64_t n = 0;
    std::vector<console::Field> f{console::Field::numeric(15, 51, n, 0, "999999")};
    f[0].valid = [&] { return n > 0; };
    auto w = console::read_form(f);
    core::REST_EK(pod);
    if (!w.saved || n <= 0) return std::nullopt;
    return static_cast<int>(n);
}

bool otworz(const std::string& plik, const std::string& alias) {
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    return core::OTWORZ_DBF(plik, true, 5, o);
}

// The aliases this join opened, closed again on every way out.
struct Otwarte {
    std::vector<std::string> aliasy;
    int obszar = core::obszary().selected();
    ~Otwarte() noexcept(false) {
        std::vector<int> n;
        for (const auto& a : aliasy) n.push_back(core::obszary().area_of(a));
        core::obszary().select(obszar);
        core::obszary().close_each(n);
    }
};

}  // namespace

bool INWE_DO_BAZ() {
    auto& r = core::rs();
    const std::string data = r.DT;
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    Otwarte otwarte;
    TabeleSpisu t;
    t.tag_kart = r.KODY;
    t.tag_ss = r.SS;
    t.maga = r.MAGA;
    if (!core::obszary().table(r.MAGA)) {
        t.maga = "IMAGA";
        if (!otworz(r.SCIEZKA + r.MAGA, t.maga)) return false;
        otwarte.aliasy.push_back(t.maga);
    }
    for (const auto& [plik, alias] : {std::pair{r.KARTOTEKA, t.karty}, std::pair{std::string("KOMISJE"), std::string("IKOMISJE")},
                                      std::pair{std::string("DOWODY"), t.dowody}, std::pair{r.OBROT, t.obroty}}) {
        if (alias == "IKOMISJE" && !sys::file_exists(sklep / "KOMISJE.DBF")) continue;
        if (!otworz(r.SCIEZKA + plik, alias)) return false;
        otwarte.aliasy.push_back(alias);
    }

    const fs::path plik = sys::resolve_path(r.SCIEZKA + "KOLEKTOR.RUX");
    auto linie = czytaj_kolektor(plik);
    if (!linie) {
        core::KOMUNIK({T("NIEMOŻLIWE OTWARCIE PLIKU"_mz), T("Z DANYMI TERMINALA"_mz)});
        return false;
    }
    const auto info = sys::file_info(plik);
    const bool jedna = info && info->size < 2700;
    int pierwsza = arkusz_kolektora(*linie);
    bool znany = pierwsza > 0;
    if (!znany && jedna) {
        auto n = zapytaj_o_arkusz();
        if (!n) return false;
        pierwsza = *n;
        znany = true;
    }
    if (pierwsza <= 0) pierwsza = 1;

    std::vector<std::uint32_t> dokumenty;
    if (!dolacz_strony(strony_kolektora(*linie, pierwsza), data, t, plik, {}, dokumenty)) {
        core::KOMUNIK({T("DANE TERMINALA NIE ZOSTAŁY DOŁĄCZONE"_mz), T("kartoteka lub zapisy są zablokowane"_mz)});
        return false;
    }

    if (znany) {
        purchasing::AliasyDowodu a;
        a.karty = t.karty;
        a.komisje = core::obszary().table("IKOMISJE") ? "IKOMISJE" : "";
        a.dowody = t.dowody;
        a.obroty = t.obroty;
        for (auto rek : dokumenty) {
            tab(t.dowody).go(rek);
            purchasing::JEDEN_DOWOD('K', data, false, a);
        }
    }
    return true;
}

}  // namespace torva::stock
