#include "sales/day_end.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_amounts.h"
#include "core/vat_table.h"
#include "sales/day_end_posting.h"
#include "sales/day_end_tables.h"
#include "sales/day_summary.h"
#include "sales/goods_lookup.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table_error.h"

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <unordered_map>

namespace torva::sales {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
using core::Decimal;
using core::Zaokraglenie;

// ---- the shared reach into the tables -----------------------------------------

namespace detail {

int Tabela::pole(std::string_view nazwa) {
    auto it = pola.find(nazwa);
    if (it != pola.end()) return it->second;
    const int f = t ? t->field_index(nazwa) : -1;
    pola.emplace(std::string(nazwa), f);
    return f;
}

std::string Tabela::tekst(std::string_view nazwa) {
    const int f = pole(nazwa);
    return f < 0 ? std::string() : t->text(f);
}

std::string Tabela::obciete(std::string_view nazwa) { return core::ALLTRIM(tekst(nazwa)); }

Decimal Tabela::liczba(std::string_view nazwa) {
    const int f = pole(nazwa);
    if (f < 0) return Decimal(0, 2);
    return Decimal::from_field(*t, f);
}

void Tabela::ustaw(std::string_view nazwa, std::string_view wartosc) {
    const int f = pole(nazwa);
    if (f >= 0) t->set_text(f, wartosc);
}

bool Tabela::ustaw(std::string_view nazwa, Decimal wartosc) {
    const int f = pole(nazwa);
    if (f < 0) return false;
    try {
        wartosc.to_field(*t, f);
        return true;
    } catch (const xbase::TableError&) {
        poza_zakresem().push_back(alias + "." + std::string(nazwa) + " " + wartosc.text());
        return false;
    }
}

Tabela tabela(std::string_view alias, const std::string& plik, bool indeks) {
    auto& wa = core::obszary();
    Tabela t;
    t.alias = std::string(alias);
    t.t = wa.table(alias);
    if (t.t) return t;
    const int bylo = wa.selected();
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = t.alias;
    o.indeks = indeks;
    if (core::OTWORZ_DBF(plik, true, 5, o)) t.t = wa.table();
    wa.select(bylo);
    return t;
}

std::vector<std::string>& poza_zakresem() {
    static std::vector<std::string> lista;
    return lista;
}

long przedzial(Decimal wartosc) {
    if (wartosc.sign() <= 0) return 0;
    return static_cast<long>(wartosc.in(0, Zaokraglenie::WDol) + (wartosc.rounded(0, Zaokraglenie::WDol) == wartosc ? 0 : 1));
}

bool usluga(std::string_view kod) {
    const std::string k = core::ALLTRIM(kod);
    std::size_t i = 0;
    long n = 0;
    while (i < k.size() && k[i] >= '0' && k[i] <= '9' && n < 100000) n = n * 10 + (k[i++] - '0');
    return i > 0 && n >= 5000 && n <= 5010;
}

Decimal vat_z_brutto(Decimal brutto, std::string_view stawka) {
    auto s = Decimal::parse(core::ALLTRIM(stawka));
    if (!s) return Decimal(0, 2);
    return core::vat_w_brutto(brutto, *s);
}

}  // namespace detail

using detail::Tabela;
using detail::tabela;

namespace {

std::string mz(std::string_view s) { return std::string(s); }

core::RamkaOptions ramka(const char* kolor) {
    core::RamkaOptions o;
    o.colour = kolor;
    o.shadow = true;
    return o;
}

// The rate slots of the day: first, second, third, fourth, "0", "ZW".
enum Slot { S1, S2, S3, S4, S0, SZW, kSloty };

Slot slot_stawki(const core::TabVatu& v, const std::string& etykieta, bool* nieznana = nullptr) {
    if (nieznana) *nieznana = false;
    if (etykieta == core::ALLTRIM(v.stawki[3])) return S4;
    if (etykieta == core::ALLTRIM(v.stawki[1])) return S2;
    if (etykieta == core::ALLTRIM(v.stawki[2])) return S3;
    if (etykieta == "0") return S0;
    if (etykieta == "ZW") return SZW;
    if (nieznana) *nieznana = etykieta != core::ALLTRIM(v.stawki[0]);
    return S1;
}

// A goods card as the end of day needs it.
struct Karta {
    std::uint32_t rekord = 0;
    std::string nazwa, vat, rodzajt;
    bool opakowanie() const { return rodzajt == "O"; }
};

// One history line of the date.
struct Linia {
    char kasa = ' ';
    std::string paragon, godzina, kod, plu, vat, karta;
    Decimal ilosc, cena, wartosc, rabat;
    // The line's value: WARTOSC, or quantity × price in grosze when it is 0.
    Decimal v() const {
        if (!wartosc.is_zero()) return wartosc.rounded(2);
        return (ilosc * cena).rounded(2);
    }
};

// One row of A111 held until it is written.
struct WierszA111 {
    std::string nazwa, kod, vat;
    Decimal ilosc{0, 3}, cena{0, 2}, wartosc{0, 2};
};

struct Przebieg {
    ~Przebieg();
    std::string data;
    // The end of day with its posting is one unit of work from the locks on:
    // a program that dies in it leaves nothing of it, KONIEC.NIE included,
    // so the shop shows the day not ended and the operator ends it again.
    std::unique_ptr<core::Jednostka> jednostka;
    core::TabVatu vat;
    Tabela doby, doby_vat, godziny, kasy, historia, dowody, ma, obrot, maga, a111;
    std::vector<std::string> zablokowane;  // aliases locked here, released at the end
    std::unordered_map<std::string, std::optional<Karta>> karty;
    std::vector<Linia> linie;
    std::vector<std::string> uwagi_vat;

    // Day values handed on.
    Przedzialy przedzialy;
    Decimal rabat{0, 2}, narzut{0, 2};
    std::array<Decimal, kSloty> rabat_stawki{}, narzut_stawki{};
    Decimal towary{0, 2}, uslugi{0, 2}, kaucje{0, 2}, skup{0, 2};
    std::map<std::string, WierszA111> a111_wiersze;  // key: KOD + STR(CENA,9,2) + sign mark

    fs::path koniec_nie() const { return sys::resolve_path(core::rs().SCIEZKA) / "KONIEC.NIE"; }

    bool otworz();
    bool zablokuj();
    // The unit ends (every locked table written and on disk), the locks go.
    void zwolnij();
    // The unit is undone (its tables as they were before it, KONIEC.NIE
    // there again), the locks go.
    void cofnij();
    void czytaj_linie();
    const std::optional<Karta>& karta(const Linia& l);
    std::optional<std::uint32_t> znajdz_lub_dopisz(Tabela& t, const std::string& klucz, bool* nowy = nullptr);
    bool kasa(const core::RunState::Kasa& k, int wiersz);
    void zapisz_a111();
    void ekran_kas();
};

bool Przebieg::otworz() {
    core::RunState& r = core::rs();
    const std::string s = r.SCIEZKA;
    doby = tabela("DOBY", s + "DOBY");
    doby_vat = tabela("DOBY_VAT", s + "DOBY_VAT");
    godziny = tabela("GODZINY", s + "GODZINY");
    kasy = tabela("KASY", s + "KASY");
    historia = tabela("HISTORIA", s + "HISTORIA");
    dowody = tabela("DOWODY", s + "DOWODY");
    ma = tabela(r.KARTOTEKA, s + r.KARTOTEKA);
    obrot = tabela(r.OBROT, s + r.OBROT);
    maga = tabela(r.MAGA, s + r.MAGA, false);
    a111 = tabela("A111", s + "A111", false);
    for (Tabela* t : {&doby, &doby_vat, &godziny, &kasy, &historia, &dowody, &ma, &obrot, &maga, &a111})
        if (!*t) return false;
    // The day's returns are posted with it: a shop's ZWROTY that does not
    // open (held exclusively elsewhere) fails the end of day here.
    if (sys::file_exists(sys::resolve_path(s) / "ZWROTY.DBF") && !tabela("ZWROTY", s + "ZWROTY")) return false;
    // KODY serves the card search by barcode; it is opened when missing.
    tabela("KODY", s + "KODY");
    doby->set_order(1);
    doby_vat->set_order(1);
    godziny->set_order(1);
    kasy->set_order(1);
    historia->set_order("HISTORIA");
    dowody->set_order("D_KONTRA");
    return true;
}

// The whole-file locks in their order, then the header record: the lock
// dialogue offers the longer wait. False when one was not had (every lock
// taken so far released).
bool Przebieg::zablokuj() {
    auto& wa = core::obszary();
    for (Tabela* t : {&doby_vat, &dowody, &ma, &obrot, &maga, &godziny, &kasy, &doby}) {
        wa.select(t->alias);
        // The shop header is locked whole as well: the unit covers only
        // tables held whole.
        if (t == &maga) (*t)->go_top();
        const bool ok = core::CHRON_DBF(5);
        if (!ok) {
            zwolnij();
            core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!",
                           mz("Tabela "_mz) + t->alias + mz(" jest zajęta przez inne stanowisko"_mz)});
            return false;
        }
        zablokowane.push_back(t->alias);
    }
    const fs::path katalog = sys::resolve_path(core::rs().SCIEZKA);
    jednostka = core::Jednostka::zacznij(katalog, "KONIEC");
    jednostka->obejmij_plik(koniec_nie());
    jednostka->obejmij_plik(katalog / "RABAT.DBF");  // made once per shop by ELZAB_RAPORT
    for (Tabela* t : {&doby_vat, &dowody, &ma, &obrot, &maga, &godziny, &kasy, &doby}) jednostka->obejmij(*t->t);
    // The day's work table (held exclusively, made anew at each end of day)
    // goes with the unit too: a failed end of day leaves it as it began.
    if (a111) jednostka->obejmij(*a111.t);
    return true;
}

void Przebieg::zwolnij() {
    // BRAKI_T is held whole by the posting for the unit.
    if (jednostka) zablokowane.push_back("BRAKI_T");
    if (jednostka) {
        for (const std::string& a : zablokowane)
            if (xbase::Table* t = core::obszary().table(a)) t->commit();
        jednostka->zakoncz();
        jednostka.reset();
    }
    for (const std::string& a : zablokowane)
        if (core::obszary().table(a)) core::ODBLOK(a);
    zablokowane.clear();
}

void Przebieg::cofnij() {
    if (jednostka) {
        zablokowane.push_back("BRAKI_T");
        jednostka->cofnij();
        jednostka.reset();
    }
    for (const std::string& a : zablokowane)
        if (core::obszary().table(a)) core::ODBLOK(a);
    zablokowane.clear();
}

// Left by an error on the way: the unit is undone first, its tables
// dropping what they held, then they close; nothing here throws over the
// error on its way.
Przebieg::~Przebieg() {
    if (!jednostka) return;
    jednostka.reset();
    for (const std::string& a : zablokowane) core::obszary().close_logged(a);
}

void Przebieg::czytaj_linie() {
    xbase::Table& h = *historia.t;
    const int fDATA = historia.pole("DATA");
    for (bool b = h.seek(data, true); b && !h.eof() && h.raw(fDATA) == data; h.skip()) {
        Linia l;
        const std::string k = historia.tekst("KASA");
        l.kasa = k.empty() ? ' ' : k[0];
        l.paragon = historia.tekst("PARAGON");
        l.godzina = historia.tekst("GODZINA");
        l.kod = historia.tekst("KOD");
        l.plu = historia.tekst("PLU");
        l.vat = historia.obciete("VAT");
        l.karta = historia.tekst("KARTA");
        l.ilosc = historia.liczba("ILOSC");
        l.cena = historia.liczba("CENA");
        l.wartosc = historia.liczba("WARTOSC");
        l.rabat = historia.liczba("RABAT");
        linie.push_back(std::move(l));
    }
}

const std::optional<Karta>& Przebieg::karta(const Linia& l) {
    const std::string klucz = l.kod + "|" + l.plu;
    auto it = karty.find(klucz);
    if (it != karty.end()) return it->second;
    std::optional<Karta> k;
    if (SZUKAJ_W_MA(l.kod) || WG_PLU(l.plu)) {
        k = Karta{};
        k->rekord = ma->recno();
        k->nazwa = ma.tekst("NAZWA");
        const std::string pole = core::rs().TAB_VATU.pole.empty() ? "VAT" : core::rs().TAB_VATU.pole;
        k->vat = ma.ma(pole) ? ma.obciete(pole) : ma.obciete("VAT");
        k->rodzajt = ma.tekst("RODZAJT");
    }
    return karty.emplace(klucz, std::move(k)).first->second;
}

// Positions `t` on the record of `klucz` in its current order, appending a
// blank one (with the key fields left to the caller) when there is none.
std::optional<std::uint32_t> Przebieg::znajdz_lub_dopisz(Tabela& t, const std::string& klucz, bool* nowy) {
    if (nowy) *nowy = false;
    if (t->seek(klucz, false, true)) return t->recno();
    if (t->append_blank() != xbase::LockStatus::Ok) return std::nullopt;
    if (nowy) *nowy = true;
    return t->recno();
}

void Przebieg::ekran_kas() {
    if (!console::has_console()) return;
    auto& ekr = console::console().screen();
    const auto kolor = console::parse_colour("W+/B");
    const auto& kasy_sklepu = core::rs().KASA_PORT;
    const int dol = 4 + static_cast<int>(kasy_sklepu.size());
    core::RAMKA(2, 50, dol, 75, ramka("W+/B"));
    ekr.put(3, 52, "Nr KASY  KOMPUTER", kolor);
    for (std::size_t i = 0; i < kasy_sklepu.size(); ++i)
        ekr.put(4 + static_cast<int>(i), 52, "KASA " + kasy_sklepu[i].kasa, kolor);
}

// The work of one register (step 7): false when a line has no goods card.
bool Przebieg::kasa(const core::RunState::Kasa& k, int wiersz) {
    const char nr = k.kasa.empty() ? '1' : k.kasa[0];
    const std::string nr_txt(1, nr);
    // KASY and DOBY_VAT records of the date and register.
    bool nowy = false;
    if (!znajdz_lub_dopisz(kasy, data + nr_txt, &nowy)) return true;
    kasy.ustaw("DATA", data);
    kasy.ustaw("KASA", nr_txt);
    for (int h = 0; h <= 24; ++h) {
        kasy.ustaw("GODZINA_" + std::to_string(h), Decimal(0, 2));
        kasy.ustaw("KLIENCI_" + std::to_string(h), Decimal(0, 0));
    }
    kasy->commit();
    const std::uint32_t rek_kasy = kasy->recno();
    const std::string kasa2 = core::pad_left(nr_txt, 2);
    if (!znajdz_lub_dopisz(doby_vat, data + kasa2)) return true;
    const std::uint32_t rek_vat = doby_vat->recno();

    std::array<Decimal, kSloty> sumy{};
    Decimal razem(0, 2), rabat_kasy(0, 2), narzut_kasy(0, 2);
    std::array<Decimal, 24> godz{};
    std::array<long, 24> klienci{};
    Decimal karty_wartosc(0, 2);
    long karty_ile = 0;

    // Receipt by receipt: consecutive lines of one receipt number and time.
    std::size_t i = 0;
    while (i < linie.size()) {
        if (linie[i].kasa != nr) {
            ++i;
            continue;
        }
        const std::string par = linie[i].paragon, czas = linie[i].godzina;
        const bool kartowy = linie[i].karta == "*";
        Decimal wartosc_par(0, 2), towary_par(0, 2);
        bool byla_linia = false;
        for (; i < linie.size() && linie[i].kasa == nr && linie[i].paragon == par && linie[i].godzina == czas; ++i) {
            const Linia& l = linie[i];
            if (l.ilosc.is_zero()) continue;
            const auto& kk = karta(l);
            if (!kk) {
                core::KOMUNIK({mz("BRAK KARTOTEKI DLA TOWARU !"_mz), "KOD: " + core::ALLTRIM(l.kod),
                               "PLU: " + core::ALLTRIM(l.plu), "", mz("ZAKOŃCZENIE DNIA NIE MOŻE BYĆ WYKONANE"_mz)});
                return false;
            }
            byla_linia = true;
            const Decimal v = l.v();
            wartosc_par += v;
            bool nieznana = false;
            const Slot s = slot_stawki(vat, l.vat, &nieznana);
            if (l.rabat.sign() > 0) {
                rabat += l.rabat;
                rabat_kasy += l.rabat;
                rabat_stawki[s] += l.rabat;
            } else {
                narzut -= l.rabat;
                narzut_kasy -= l.rabat;
                narzut_stawki[s] -= l.rabat;
            }
            if (detail::usluga(l.kod)) uslugi += v;
            else if (!kk->opakowanie()) towary += v;
            // The unit price before the discount.
            const Decimal cena = l.rabat.is_zero() ? l.cena.rounded(2) : Decimal::divide(l.wartosc + l.rabat, l.ilosc, 2);
            std::string klucz = core::pad_right(l.kod, 13) + cena.str(9, 2);
            if (kk->opakowanie()) klucz += v.sign() < 0 ? "-" : "+";
            auto [it, dopisany] = a111_wiersze.try_emplace(klucz);
            if (dopisany) {
                it->second.nazwa = kk->nazwa;
                it->second.kod = l.kod;
                it->second.vat = l.vat;
                it->second.cena = cena;
            }
            it->second.ilosc += l.ilosc;
            it->second.wartosc += v;
            if (kk->opakowanie()) {
                if (v.sign() > 0) kaucje += v;
                else skup += v;
                continue;
            }
            if (!l.vat.empty() && l.vat != kk->vat)
                uwagi_vat.push_back(core::ALLTRIM(l.kod) + " " + core::ALLTRIM(kk->nazwa) + mz("  VAT W KASIE "_mz) + l.vat +
                                    mz("  VAT W SYSTEMIE "_mz) + kk->vat);
            if (nieznana)
                uwagi_vat.push_back(core::ALLTRIM(l.kod) + " " + core::ALLTRIM(kk->nazwa) + mz("  VAT W KASIE "_mz) + l.vat +
                                    mz("  NIE MA TAKIEJ STAWKI, LICZONA JAKO "_mz) + core::ALLTRIM(vat.stawki[0]));
            razem += v;
            towary_par += v;
            sumy[s] += v;
        }
        if (!byla_linia) continue;
        int h = std::atoi(czas.substr(0, 2).c_str());
        if (h < 0 || h > 23) h = 0;
        godz[h] += towary_par;
        klienci[h] += 1;
        if (kartowy) {
            karty_wartosc += towary_par;
            ++karty_ile;
        }
        Przedzial& p = przedzialy[detail::przedzial(wartosc_par)];
        p.ilosc += 1;
        p.wartosc += wartosc_par;
    }

    // DOBY_VAT of the register and its total in DOBY.
    doby_vat->go(rek_vat);
    doby_vat.ustaw("DATA", data);
    doby_vat.ustaw("KASA", kasa2);
    doby_vat.ustaw("KWOTA_22", sumy[S1]);
    doby_vat.ustaw("KWOTA_7", sumy[S2]);
    doby_vat.ustaw("KWOTA_3", sumy[S3]);
    doby_vat.ustaw("KWOTA_12", sumy[S4]);
    doby_vat.ustaw("KWOTA_0", sumy[S0]);
    doby_vat.ustaw("KWOTA_ZW", sumy[SZW]);
    Decimal sprzedaz(0, 2);
    for (const Decimal& s : sumy) sprzedaz += s;
    doby_vat.ustaw("SPRZEDAZ", sprzedaz);
    doby_vat.ustaw("VAT_22", detail::vat_z_brutto(sumy[S1], vat.stawki[0]));
    doby_vat.ustaw("VAT_7", detail::vat_z_brutto(sumy[S2], vat.stawki[1]));
    doby_vat.ustaw("VAT_3", detail::vat_z_brutto(sumy[S3], vat.stawki[2]));
    doby_vat.ustaw("VAT_12", detail::vat_z_brutto(sumy[S4], vat.stawki[3]));
    doby_vat.ustaw("RABAT", rabat_kasy);
    doby_vat.ustaw("NARZUT", narzut_kasy);
    doby_vat->commit();
    doby.ustaw("KASA_" + nr_txt, sprzedaz);
    doby->commit();

    // The hours into GODZINY and the register's KASY record.
    kasy->go(rek_kasy);
    Decimal suma_godz(0, 2);
    long suma_klientow = 0;
    for (int h = 0; h < 24; ++h) {
        const std::string g = "GODZINA_" + std::to_string(h), c = "KLIENCI_" + std::to_string(h);
        godziny.ustaw(g, godziny.liczba(g) + godz[h]);
        godziny.ustaw(c, godziny.liczba(c) + Decimal::whole(klienci[h]));
        kasy.ustaw(g, godz[h]);
        kasy.ustaw(c, Decimal::whole(klienci[h]));
        suma_godz += godz[h];
        suma_klientow += klienci[h];
    }
    godziny.ustaw("GODZINA_24", godziny.liczba("GODZINA_24") + suma_godz);
    godziny.ustaw("KLIENCI_24", godziny.liczba("KLIENCI_24") + Decimal::whole(suma_klientow));
    godziny.ustaw("KARTY", godziny.liczba("KARTY") + karty_wartosc);
    godziny.ustaw("ILE_KART", godziny.liczba("ILE_KART") + Decimal::whole(karty_ile));
    godziny->commit();
    kasy.ustaw("GODZINA_24", suma_godz);
    kasy.ustaw("KLIENCI_24", Decimal::whole(suma_klientow));
    kasy->commit();
    if (console::has_console())
        console::console().screen().put(wiersz, 61, razem.str(12, 2), console::parse_colour("W+/B"));
    return true;
}

void Przebieg::zapisz_a111() {
    xbase::Table& t = *a111.t;
    for (auto& [klucz, w] : a111_wiersze) {
        if (t.append_blank() != xbase::LockStatus::Ok) continue;
        a111.ustaw("NAZWA", w.nazwa);
        a111.ustaw("KOD", w.kod);
        a111.ustaw("VAT", w.vat);
        a111.ustaw("CENA", w.cena);
        a111.ustaw("ILOSC", w.ilosc);
        a111.ustaw("WARTOSC", w.wartosc);
    }
    t.commit();
}

}  // namespace

Decimal cena_doladowania() {
    if (const char* c = std::getenv("TORVA_CENA_DOLADOWANIA"))
        if (auto d = Decimal::parse(c)) return d->rounded(2);
    return Decimal(76, 2);
}

int OBS_ROZNIC(int tryb, int, int) {
    using namespace console::chooser;
    switch (tryb) {
        case HitTop:
        case HitBottom:
            core::TON();
            return GoOn;
        case Exception: {
            const int k = console::console().last_key();
            if (k == key::F2) return Select;
            if (k == key::F10 || k == key::Esc) return Leave;
            return GoOn;
        }
        default:
            return GoOn;
    }
}

bool WYKONAC_ZAKONCZENIE(const std::vector<std::string>& linie) {
    const int n = std::min<int>(static_cast<int>(linie.size()), 10);
    const int gora = 6, dol = gora + 4 + n;
    core::SavedArea zapis = core::SAVE_EK(gora - 2, 14, dol + 4, 66);
    core::RAMKA(gora, 20, dol, 60, ramka("W+/R"));
    auto& ekr = console::console().screen();
    const auto kolor = console::parse_colour("W+/R");
    ekr.put(gora + 1, 22, mz(" Wykonanie zakończenia dnia"_mz), kolor);
    ekr.put(gora + 2, 22, mz(" zmieni wartości rozchodów"_mz), kolor);
    ekr.put(gora + 3, 22, mz("K.    OBECNA WAR.  NOWA WARTOŚĆ"_mz), kolor);
    core::SavedArea podpo = core::PODPO(mz(" F2  : - Kontunuacja: F10  : - Rezygnacja"_mz), true, true);
    console::ListChooserOptions o;
    o.handler_fn = [](int m, int i, int r) { return OBS_ROZNIC(m, i, r); };
    o.colours = "W+/R,N/W";
    const int wynik = console::list_chooser({gora + 4, 22, dol - 1, 58}, linie, o);
    core::REST_EK(zapis);
    if (!podpo.empty()) core::REST_EK(podpo);
    return wynik > 0 && console::console().last_key() != key::F10 && console::console().last_key() != key::Esc;
}

bool TRANSMISJA(bool start) {
    auto& wa = core::obszary();
    if (!start) {
        if (wa.table("TRANS")) wa.close(wa.area_of("TRANS"));
        return true;
    }
    const std::string plik = core::rs().SCIEZKA + "TRANS.QL";
    const fs::path p = sys::resolve_path(plik);
    if (!sys::file_exists(p)) {
        // Made once for the shop; a station making it at the same moment
        // holds it (the open below waits for it), and a disk that cannot
        // take it is an error of the end of day.
        auto t = xbase::Table::create(p, {{"STER", 'C', 1, 0}});
        if (t.table) t.table->close();
    }
    const int bylo = wa.selected();
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "TRANS";
    const bool ok = core::OTWORZ_DBF(plik, false, 5, o);
    wa.select(bylo);
    return ok;
}

namespace {

// The date's document of a contractor (DOWODY in order D_KONTRA, locked as a
// whole): found, or appended with its heading.
bool dokument(Tabela& d, const std::string& kontrahent, const std::string& data, const std::string& numer,
              const std::string& dowod, bool dopisz = true) {
    const std::string klucz = core::pad_right(kontrahent, 5) + data + "r" + core::pad_right(dowod, 3);
    if (d->seek(klucz, false, true)) return true;
    if (!dopisz || d->append_blank() != xbase::LockStatus::Ok) return false;
    d.ustaw("KONTRAHENT", kontrahent);
    d.ustaw("DATA", data);
    d.ustaw("RO", "r");
    d.ustaw("NUMER", numer);
    d.ustaw("DOWOD", dowod);
    return true;
}

}  // namespace

int ELZAB_RAPORT(const std::string& data, Decimal rabat, Decimal narzut) {
    core::RunState& r = core::rs();
    Tabela d = tabela("DOWODY", r.SCIEZKA + "DOWODY");
    if (!d) return 0;
    d->set_order("D_KONTRA");
    const bool trans = TRANSMISJA(true);
    if (!rabat.is_zero() && dokument(d, "RABAT", data, "RABAT", "")) {
        d.ustaw("TOWARY_D", rabat);
        d->commit();
    }
    if (!narzut.is_zero() && dokument(d, "NARZU", data, "NARZUT", "")) {
        d.ustaw("TOWARY_D", narzut);
        d->commit();
    }
    // Once per shop: the discount documents of the earlier dates.
    const fs::path znacznik = sys::resolve_path(r.SCIEZKA) / "RABAT.DBF";
    Tabela dv = tabela("DOBY_VAT", r.SCIEZKA + "DOBY_VAT");
    if (!sys::file_exists(znacznik) && dv) {
        std::map<std::string, Decimal> sumy;
        const std::uint32_t bylo = dv->recno();
        for (dv->go_top(); !dv->eof(); dv->skip()) {
            const std::string dz = dv.tekst("DATA");
            if (dz < data) sumy[dz] += dv.liczba("RABAT");
        }
        dv->go(bylo);
        bool wszystkie = true;
        for (auto& [dz, suma] : sumy) {
            if (suma.is_zero() || dokument(d, "RABAT", dz, "RABAT", "", false)) continue;
            if (dokument(d, "RABAT", dz, "RABAT", "")) {
                d.ustaw("TOWARY_D", suma);
                d->commit();
            } else {
                wszystkie = false;
            }
        }
        if (wszystkie) {
            // The mark is the end of day's (its unit keeps it): a disk that
            // cannot take it fails the end of day.
            auto t = xbase::Table::create(znacznik, {{"RABAT", 'C', 1, 0}});
            if (t.table) t.table->close();
        }
    }
    if (trans) TRANSMISJA(false);
    return 0;
}

int POPRAWNOSC(const std::string& data, bool* wydrukowano) {
    core::RunState& r = core::rs();
    Przebieg p;
    p.data = data;
    detail::poza_zakresem().clear();
    if (!core::zapisz_plik(p.koniec_nie(), sys::today().text())) return 1;
    p.vat = core::U_TAB_VATU(data);
    if (!p.otworz()) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!"});
        return 1;
    }
    if (!p.zablokuj()) return 1;

    // The date's DOBY record.
    bool nowy = false;
    if (!p.znajdz_lub_dopisz(p.doby, data, &nowy)) {
        p.zwolnij();
        return 1;
    }
    p.doby.ustaw("DATA", data);
    p.doby->commit();
    const std::uint32_t rek_doby = p.doby->recno();

    p.ekran_kas();
    p.czytaj_linie();

    // The registers' sums against those stored before.
    if (!nowy) {
        std::vector<std::string> zmiany;
        for (const auto& k : r.KASA_PORT) {
            const char nr = k.kasa.empty() ? '1' : k.kasa[0];
            Decimal suma(0, 2);
            for (const Linia& l : p.linie) {
                if (l.kasa != nr || l.ilosc.is_zero()) continue;
                const auto& kk = p.karta(l);
                if (kk && kk->opakowanie()) continue;
                suma += l.v();
            }
            p.doby->go(rek_doby);
            const Decimal bylo = p.doby.liczba("KASA_" + std::string(1, nr));
            if (bylo != suma)
                zmiany.push_back(core::pad_left(std::string(1, nr), 2) + mz("│"_mz) + bylo.str(12, 2) + mz("│"_mz) +
                                 suma.str(12, 2));
        }
        if (!zmiany.empty() && !WYKONAC_ZAKONCZENIE(zmiany)) {
            p.zwolnij();
            return 1;
        }
    }

    // GODZINY of the date cleared, then register after register.
    if (!p.znajdz_lub_dopisz(p.godziny, data)) {
        p.zwolnij();
        return 1;
    }
    p.godziny.ustaw("DATA", data);
    for (int h = 0; h <= 24; ++h) {
        p.godziny.ustaw("GODZINA_" + std::to_string(h), Decimal(0, 2));
        p.godziny.ustaw("KLIENCI_" + std::to_string(h), Decimal(0, 0));
    }
    p.godziny.ustaw("KARTY", Decimal(0, 2));
    p.godziny.ustaw("ILE_KART", Decimal(0, 0));
    p.godziny->commit();
    const std::uint32_t rek_godzin = p.godziny->recno();
    int wiersz = 4;
    for (const auto& k : r.KASA_PORT) {
        p.doby->go(rek_doby);
        p.godziny->go(rek_godzin);
        if (!p.kasa(k, wiersz++)) {
            p.zwolnij();
            return 1;
        }
        sys::fault_point("koniec_dnia:kasa", p.koniec_nie());
    }
    if (!p.uwagi_vat.empty()) {
        std::vector<std::string> l{mz("POZYCJE Z INNĄ STAWKĄ VAT NIŻ W KARTOTECE"_mz)};
        for (std::size_t i = 0; i < p.uwagi_vat.size() && i < 16; ++i) l.push_back(p.uwagi_vat[i]);
        if (p.uwagi_vat.size() > 16) l.push_back("... (" + std::to_string(p.uwagi_vat.size() - 16) + ")");
        core::KOMUNIK(l);
    }
    p.zapisz_a111();

    // The discount and surcharge documents, with the VAT of both.
    WartosciDnia w;
    for (Slot s : {S1, S4, S2, S3}) {
        const std::string& st = p.vat.stawki[s == S1 ? 0 : s == S2 ? 1 : s == S3 ? 2 : 3];
        w.vat_rabatu += detail::vat_z_brutto(p.rabat_stawki[s], st);
        w.vat_narzutu += detail::vat_z_brutto(p.narzut_stawki[s], st);
    }
    ELZAB_RAPORT(data, p.rabat, p.narzut);

    // The day summary: DOBY's totals and the individual-sales record always,
    // the printout when a printer is chosen.
    w.towary = p.towary;
    w.uslugi = p.uslugi;
    w.kaucje = p.kaucje;
    w.skup = p.skup;
    w.rabat = p.rabat;
    w.narzut = p.narzut;
    p.doby->go(rek_doby);
    const Podsumowanie podsumowanie = WYDRUK_SKROCONY(data, w);
    if (podsumowanie == Podsumowanie::NieZapisane) {
        // The day's individual sales are not written: the day is not ended
        // at all, and the next end of day writes every record of it.
        p.cofnij();
        detail::poza_zakresem().clear();
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!",
                       mz("Tabela FAKTURY jest zajęta przez inne stanowisko"_mz)});
        return 1;
    }
    if (wydrukowano) *wydrukowano = podsumowanie == Podsumowanie::Wydrukowane;

    p.doby->go(rek_doby);
    p.doby.ustaw("PODSTAWA", " ");
    p.doby->commit();
    p.godziny->go(rek_godzin);
    p.godziny.ustaw("VAT", p.doby.liczba("VAT_22") + p.doby.liczba("VAT_17") + p.doby.liczba("VAT_7") +
                               p.doby.liczba("VAT_3"));
    p.godziny->commit();
    sys::fault_point("koniec_dnia:przed_ksiegowaniem", p.koniec_nie());
    const bool zaksiegowany = DO_MAG(data, p.rabat, p.narzut, p.przedzialy);
    // A posting that did not get its tables (it said why) leaves the day
    // not ended as a whole: the day tables go back with it.
    if (zaksiegowany) p.zwolnij();
    else p.cofnij();
    if (!detail::poza_zakresem().empty()) {
        std::vector<std::string> l{mz("WARTOŚCI POZA ZAKRESEM PÓL, NIE ZAPISANE:"_mz)};
        for (std::size_t i = 0; i < detail::poza_zakresem().size() && i < 16; ++i) l.push_back(detail::poza_zakresem()[i]);
        core::KOMUNIK(l);
        detail::poza_zakresem().clear();
    }
    return zaksiegowany ? 0 : 1;
}

int ZAKONCZENIE_DNIA(const std::string& data, bool* wydrukowano) {
    core::RunState& r = core::rs();
    auto& wa = core::obszary();
    tabela("RAP_FISK", r.SCIEZKA + "RAP_FISK", false);
    if (int n = wa.area_of("A111")) wa.close(n);
    const fs::path katalog = sys::resolve_path(r.SCIEZKA);
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "A111");
    if (!spec) return 1;
    std::error_code ec;
    sys::remove_file(katalog / "A111.DBF", ec);
    sys::remove_file(katalog / "A111.CDX", ec);
    try {
        store::create_table(katalog, *spec, {}, store::Shop{r.NRMAG});
    } catch (const std::exception&) {
        // held by another station: the open below says so
    }
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "A111";
    if (!core::OTWORZ_DBF(r.SCIEZKA + "A111", false, 5, o)) {
        core::KOMUNIK({mz("Zakończenie dnia nie zostało"_mz), "wykonane !!"});
        return 1;
    }
    wa.table()->zap();
    return POPRAWNOSC(data, wydrukowano);
}

}  // namespace torva::sales
