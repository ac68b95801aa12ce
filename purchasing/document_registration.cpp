#include "purchasing/document_registration.h"

#include "purchasing/document_notes.h"

#include "catalogue/card_creation.h"
#include "catalogue/codes.h"
#include "catalogue/price_labels.h"
#include "console/chooser.h"
#include "catalogue/table_use.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_table.h"
#include "sys/clock.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

namespace torva::purchasing {

using namespace torva::text::literals;
using catalogue::liczba;
using catalogue::pole;
using catalogue::ustaw_pole;
using catalogue::UzycieTabeli;
using core::ALLTRIM;
using core::Decimal;
using core::rs;
namespace key = console::key;

namespace {

constexpr double kCzekaj = 5;
// The unit of work of a registration, journalled in the shop directory.
constexpr const char* kJednostkaRejestracji = "REJESTR";

std::string T(std::string_view v) { return std::string(v); }

bool jest_pole(const xbase::Table& t, std::string_view nazwa) { return t.field_index(nazwa) >= 0; }

// Kinds "T", "t" and blank are goods, the rest packaging.
bool towar(std::string_view rodzaj) {
    std::string r = ALLTRIM(rodzaj);
    return r.empty() || r == "T" || r == "t";
}

// The place of a rate in the VAT analysis (Rejestracja::netto), -1 outside.
int miejsce_stawki(std::string_view vat, const core::TabVatu& tab) {
    const std::string v = ALLTRIM(vat);
    if (v.empty()) return -1;
    if (v == ALLTRIM(tab.stawki[0])) return 0;
    if (v == ALLTRIM(tab.stawki[1])) return 1;
    if (v == ALLTRIM(tab.stawki[2])) return 2;
    if (v == "0") return 3;
    if (core::mz_upper(v) == "ZW") return 4;
    if (v == ALLTRIM(tab.stawki[3])) return 6;
    return -1;
}
// The detal index of an analysis place (first to fourth rate), -1 for none.
int miejsce_detalu(int m) { return m >= 0 && m <= 2 ? m : m == 6 ? 3 : -1; }

Decimal procent(std::string_view etykieta) {
    auto d = Decimal::parse(ALLTRIM(etykieta));
    return d ? *d : Decimal(0, 0);
}

// The tables of the registration, opened (or found open) for its run.
struct Tabele {
    std::vector<std::unique_ptr<UzycieTabeli>> uzyte;
    std::string baza, kody_bazy, tag_kodu_bazy, karty, kody_sklepu, obrot, maga;

    xbase::Table* otworz(const std::string& alias, const std::string& plik, bool cicho = false) {
        auto u = std::make_unique<UzycieTabeli>(alias, plik, cicho);
        if (!u->ok()) return nullptr;
        xbase::Table* t = &u->t();
        uzyte.push_back(std::move(u));
        return t;
    }
    static xbase::Table& t(const std::string& alias) { return *core::obszary().table(alias); }
};

// A record lock of the alias's current record, taken for this position.
bool zablokuj(const std::string& alias) {
    core::obszary().select(alias);
    return core::CHRON_REK(kCzekaj);
}

// The work table's record written without disturbing the locks its owner
// keeps on it (the document screen holds the first position locked).
bool zapisz_pozycje(xbase::Table& p, const std::function<void()>& zapis) {
    const std::uint32_t n = p.recno();
    const bool byla = p.record_locked(n);
    if (!byla && p.lock_record(n) != xbase::LockStatus::Ok) {
        // a short retry; the position keeps its value when it stays held
        bool ok = false;
        for (int i = 0; i < 25 && !ok; ++i) {
            sys::sleep_ms(200);
            ok = p.lock_record(n) == xbase::LockStatus::Ok;
        }
        if (!ok) return false;
    }
    zapis();
    p.commit();
    if (!byla) p.unlock_record(n);
    return true;
}

struct Pozycja {
    std::uint32_t rekord = 0;
    std::string kod, nazwa, vat, rodzaj, pkwiu;
    Decimal cena_z, cena_d, ilosc;
    std::uint32_t obrot = 0;  // the turnover row of a corrected position
};

Pozycja czytaj(xbase::Table& p) {
    Pozycja x;
    x.rekord = p.recno();
    x.kod = ALLTRIM(pole(p, "KOD"));
    x.nazwa = pole(p, "NAZWA");
    x.vat = ALLTRIM(pole(p, "VAT"));
    x.rodzaj = pole(p, "RTOWAR");
    x.pkwiu = pole(p, "PKWIU");
    x.cena_z = liczba(p, "CENA_Z");
    x.cena_d = liczba(p, "CENA_D");
    x.ilosc = liczba(p, "ILOSC");
    x.obrot = static_cast<std::uint32_t>(std::max<std::int64_t>(0, liczba(p, "REKORD").in(0)));
    return x;
}

// The card's VAT rate valid on the document date.
std::string vat_karty(const xbase::Table& karta, const core::TabVatu& tab) {
    std::string v = ALLTRIM(pole(karta, tab.pole));
    if (v.empty() && tab.pole != "VAT") v = ALLTRIM(pole(karta, "VAT"));
    return v;
}

// "ZMIENIĆ VAT NA KARTOTECE ? [T/N]": true for T. A document without a
// rate has none to give the card: only N is taken then.
bool zmienic_vat(const std::string& nazwa, const std::string& kod, const std::string& na_karcie,
                 const std::string& na_dokumencie) {
    const bool tylko_n = ALLTRIM(na_dokumencie).empty();
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(8, 18, 15, 61, ro);
    auto& s = console::console().screen();
    const auto a = console::parse_colour("W+/R");
    s.put(9, 20, ALLTRIM(nazwa), a);
    s.put(10, 20, T("Kod towaru:"_mz) + " " + kod, a);
    s.put(11, 20, T("Stawka VAT na kartotece  : "_mz) + na_karcie, a);
    s.put(12, 20, T("Stawka VAT na przychodzie: "_mz) + na_dokumencie, a);
    s.put(14, 22, T("ZMIENIĆ VAT NA KARTOTECE ? [T/N]"_mz), a);
    bool tak = false;
    for (;;) {
        const int k = core::INKEY_TRAP(0);
        if ((k == 'T' || k == 't') && !tylko_n) {
            tak = true;
            break;
        }
        if (k == 'N' || k == 'n') break;
    }
    core::REST_EK(z);
    return tak;
}

// The item's turnover rows decide whether this document carries its latest
// delivery; `pozniejsza` gets the purchase price of a later one.
bool najnowsza_dostawa(xbase::Table& ob, const std::string& kod, const std::string& data, bool korekta,
                       std::uint32_t wlasny, Decimal& pozniejsza) {
    const int fK = ob.field_or_throw("KOD"), fD = ob.field_or_throw("DATA"), fR = ob.field_or_throw("RO"),
              fI = ob.field_or_throw("ILOSC");
    const std::uint32_t rec = ob.recno();
    ob.set_order(rs().OBROT);
    bool wynik = true;
    // the rows of the code: the last one first
    std::vector<std::uint32_t> wiersze;
    for (ob.seek(kod, true); !ob.eof() && ob.raw(fK) == kod; ob.skip()) wiersze.push_back(ob.recno());
    for (auto it = wiersze.rbegin(); it != wiersze.rend(); ++it) {
        ob.go(*it);
        char ro = ob.raw(fR)[0];
        if ((ro != 'p' && ro != 'P') || Decimal::from_field(ob, fI).sign() <= 0) continue;
        const std::string d(ob.raw(fD));
        if (d > data || (korekta && d == data && ob.recno() != wlasny)) {
            pozniejsza = liczba(ob, "CENA_Z");
            wynik = false;
        }
        break;
    }
    if (rec) ob.go(rec);
    return wynik;
}

// The barcodes of the base card (common KODY by KOD_Z) into the shop's KODY
// under the shop card's code: the card's own " ", the others "d"; `tylko_brak`
// leaves out those the shop has and those shorter than 6 characters.
void kody_do_sklepu(xbase::Table* kody_bazy, xbase::Table& kody_s, const std::string& alias_s,
                    const std::string& kod_bazy, const std::string& kasa, const std::string& kod_sklepu,
                    bool tylko_brak) {
    std::vector<std::string> kody;
    if (kody_bazy && kody_bazy != &kody_s && kody_bazy->set_order("KOD_Z")) {
        const std::string z = core::pad_right(ALLTRIM(kod_bazy), 5);
        const int fZ = kody_bazy->field_or_throw("KOD_Z"), fK = kody_bazy->field_or_throw("KOD_K");
        for (kody_bazy->seek(z, false, true); !kody_bazy->eof() && kody_bazy->raw(fZ) == z; kody_bazy->skip()) {
            std::string k = ALLTRIM(kody_bazy->raw(fK));
            if (!k.empty()) kody.push_back(k);
        }
    }
    if (ALLTRIM(kasa).size() > 5 && std::find(kody.begin(), kody.end(), ALLTRIM(kasa)) == kody.end())
        kody.insert(kody.begin(), ALLTRIM(kasa));
    kody_s.set_order("KOD_K");
    const int fZ = kody_s.field_or_throw("KOD_Z");
    for (const auto& k : kody) {
        if (tylko_brak) {
            if (k.size() < 6) continue;
            bool jest = false;
            for (kody_s.seek(core::pad_right(k, 13), false, true); !kody_s.eof() && ALLTRIM(pole(kody_s, "KOD_K")) == k;
                 kody_s.skip())
                if (ALLTRIM(kody_s.raw(fZ)) == ALLTRIM(kod_sklepu)) jest = true;
            if (jest) continue;
        }
        core::obszary().select(alias_s);
        if (!core::APPEND_B(kCzekaj)) continue;
        ustaw_pole(kody_s, "KOD_Z", ALLTRIM(kod_sklepu));
        ustaw_pole(kody_s, "KOD_K", k);
        ustaw_pole(kody_s, "W_KASIE", k == ALLTRIM(kasa) ? " " : "d");
        core::ODBLOK(alias_s);
    }
}

// The next sequence number of the supplier's documents of the date and
// direction ("  1" for the first).
std::string nastepny_dowod(xbase::Table& dowody, const std::string& klucz) {
    dowody.set_order("D_KONTRA");
    int n = 0;
    const int f = dowody.field_or_throw("DOWOD");
    for (dowody.seek(klucz, true); !dowody.eof() && dowody.current_key().compare(0, klucz.size(), klucz) == 0;
         dowody.skip())
        n = std::max(n, catalogue::wartosc_kodu(dowody.raw(f)));
    return core::pad_left(std::to_string(n + 1), 3);
}

// " DOKUMENT W CENACH ZAKUPU: ": the goods and packaging values confirmed.
void potwierdz_wartosci(Decimal& towary, Decimal& opakowania) {
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 24, 13, 56, ro);
    auto& s = console::console().screen();
    s.put(9, 26, T(" DOKUMENT W CENACH ZAKUPU: "_mz), console::parse_colour("GR+/B"));
    std::int64_t t = towary.in(2), o = opakowania.in(2);
    std::vector<console::Field> pola{console::Field::numeric(10, 27, t, 2, "999999.99"),
                                     console::Field::numeric(12, 27, o, 2, "999999.99")};
    pola[0].label = " TOWARY:    ";
    pola[1].label = " OPAKOWANIA:";
    pola[0].when = [] {
        core::PODPO(T("Popraw lub zaakceptuj wartość towarów w cenie zakupu netto"_mz));
        return true;
    };
    pola[1].when = [] {
        core::PODPO(T("Popraw lub zaakceptuj wartość opakowań w cenie zakupu netto"_mz));
        return true;
    };
    auto w = console::read_form(pola);
    if (w.saved) {
        towary = Decimal(t, 2);
        opakowania = Decimal(o, 2);
    }
    core::REST_EK(z);
}

// "Pełny numer dokumentu:"; Esc keeps it.
void potwierdz_numer(std::string& numer) {
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(10, 12, 12, 67, ro);
    std::string n = core::pad_right(numer, 30);
    std::vector<console::Field> pola{console::Field::character(11, 14, n, "@!")};
    pola[0].label = T("Pełny numer dokumentu:"_mz);
    core::SavedArea p = core::PODPO(T("Wpisz lub skoryguj pełny numer dokumentu zakupu, F10 - Rezygnacja"_mz), true, true);
    auto w = console::read_form(pola);
    if (w.saved) numer = ALLTRIM(n);
    core::REST_EK(p);
    core::REST_EK(z);
}


// " ZAMIANA KODÓW TOWARU": the shop card (current in `karty`) whose code lies
// above MAX_PLU takes a freed code of the shop (codes up to the boundary
// dropped on the way) or, without one, the next free code up to MAX_PLU;
// its barcodes, turnover, repricings, partial repricings and the graphic
// price log follow it. Nothing changes without a code.
bool zamien_kod(xbase::Table& karty, const std::string& alias_kart, xbase::Table& kody_s,
                const std::string& alias_kody, xbase::Table& ob, const std::string& alias_ob) {
    auto& r = rs();
    auto& wa = core::obszary();
    const std::string stary = pole(karty, "KOD");
    const int stary_n = catalogue::wartosc_kodu(stary);
    const std::uint32_t rek = karty.recno();
    int nowy = catalogue::wartosc_kodu(catalogue::ZWOLNIONY_KOD());
    if (nowy == 0) {
        int n = catalogue::nastepny_kod_automatyczny(catalogue::najwyzszy_kod(alias_kart, r.KODY, true), r.XZAKRES);
        if (n <= r.MAX_PLU) nowy = n;
    }
    karty.go(rek);
    if (nowy == 0) {
        core::KOMUNIK({"BRAK MIEJSCA NA KODY KRESKOWE"});
        return false;
    }
    const std::string kod = std::to_string(nowy);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(9, 20, 14, 59, ro);
    auto& s = console::console().screen();
    const auto a = console::parse_colour("W+/B");
    s.put(10, 22, ALLTRIM(stary) + " " + ALLTRIM(pole(karty, "NAZWA")), a);
    s.put(12, 22, T("ZAMIANA KODÓW TOWARU"_mz), console::parse_colour("GR+/B"));
    auto przepisz = [&](xbase::Table& t, const std::string& alias, std::string_view pole_kodu, bool flagi) {
        const int f = t.field_index(pole_kodu);
        if (f < 0) return;
        std::vector<std::uint32_t> wiersze;
        const int order = t.order();
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!ALLTRIM(t.raw(f)).empty() && catalogue::wartosc_kodu(t.raw(f)) == stary_n) wiersze.push_back(t.recno());
        for (std::uint32_t w : wiersze) {
            t.go(w);
            wa.select(alias);
            if (!core::CHRON_REK(kCzekaj)) continue;
            t.set_text(f, kod);
            if (flagi && ALLTRIM(pole(t, "W_KASIE")) == "d") {
                for (int k = 1; k <= 10; ++k) ustaw_pole(t, "K_" + std::to_string(k), " ");
                for (int k = 1; k <= 5; ++k) ustaw_pole(t, "I_" + std::to_string(k), " ");
            }
            core::ODBLOK(alias);
        }
        t.set_order(order);
    };
    przepisz(kody_s, alias_kody, "KOD_Z", true);
    s.put(12, 22, T("ZAMIANA OBROTÓW TOWARU"_mz) + "  ", console::parse_colour("GR+/B"));
    przepisz(ob, alias_ob, "KOD", false);
    for (const char* nazwa : {"PRZECENY", "P_CZESC"})
        if (xbase::Table* t = wa.table(nazwa)) przepisz(*t, nazwa, "KOD", false);
    if (sys::file_exists(sys::resolve_path(r.SCIEZKA + "GRAFIKA/LOG.DBF"))) {
        UzycieTabeli log("LOG_GRAF", r.SCIEZKA + "GRAFIKA/LOG", true);
        if (log.ok()) przepisz(log.t(), log.alias(), "KOD", false);
    }
    karty.go(rek);
    wa.select(alias_kart);
    bool ok = core::CHRON_REK(kCzekaj);
    if (ok) {
        ustaw_pole(karty, "KOD", kod);
        catalogue::ustaw_flagi(karty, catalogue::ZmianaKarty::NowyTowar);
        core::ODBLOK(alias_kart);
    }
    core::REST_EK(z);
    return ok;
}

// The payment term of a purchase invoice: issue and receipt dates, days and
// the due date into the header (current record of `h`, locked).
void termin_zaplaty(xbase::Table& h, const std::string& data) {
    auto dzien = [&](std::string_view pole_daty) {
        auto d = sys::Date::parse(ALLTRIM(pole(h, pole_daty)));
        if (!d) d = sys::Date::parse(data);
        return d ? *d : sys::today();
    };
    sys::Date wystawienie = dzien("DATA_FAK"), wplyw = dzien("DATA_FA");
    std::int64_t dni = std::max<std::int64_t>(0, liczba(h, "DNI").in(0));
    sys::Date do_dnia{};
    if (dni > 0) do_dnia = wystawienie.plus_days(dni);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(8, 26, 15, 53, ro);
    auto& s = console::console().screen();
    s.put(8, 28, T("    TERMIN ZAPŁATY"_mz), console::parse_colour("GR+/B"));
    std::vector<console::Field> pola{console::Field::day(10, 28, wystawienie), console::Field::day(11, 28, wplyw),
                                     console::Field::numeric(12, 28, dni, 0, "999"),
                                     console::Field::day(13, 28, do_dnia)};
    pola[0].label = T(" Data  F-ry"_mz);
    pola[1].label = T(" Wpływ F-ry"_mz);
    pola[2].label = " ile dni";
    pola[3].label = " do dnia";
    std::optional<core::SavedArea> pod;
    auto podpowiedz = [&](std::string_view t) {
        pod.reset();
        pod = core::PODPO(t, true, true);
        return true;
    };
    pola[0].when = [&] { return podpowiedz(T("Wpisz lub potwierdź datę wystawienia tej faktury"_mz)); };
    pola[1].when = [&] { return podpowiedz(T("Wpisz lub potwierdź datę wpływu tej faktury do sklepu"_mz)); };
    pola[2].when = [&] { return podpowiedz(T("Zarejestruj ilość dni na dokonanie zapłaty"_mz)); };
    pola[2].valid = [&] {
        if (dni < 0) return false;
        if (dni > 0) do_dnia = wystawienie.plus_days(dni);
        return true;
    };
    pola[3].when = [&] {
        return podpowiedz(T("Miejsce do wpisania daty jeśli termin zapłaty f-ry tak jest określony"_mz));
    };
    pola[3].valid = [&] {
        if (do_dnia.empty()) return true;
        if (do_dnia < wystawienie || !(do_dnia < sys::today().plus_days(730))) return false;
        dni = do_dnia.day_number() - wystawienie.day_number();
        return true;
    };
    console::read_form(pola);
    pod.reset();
    core::REST_EK(z);
    ustaw_pole(h, "DATA_FAK", wystawienie.text());
    ustaw_pole(h, "DATA_FA", wplyw.text());
    ustaw_pole(h, "DNI", Decimal(dni, 0));
}

// " WSKAŻ RODZAJ KOSZTÓW ": the cost kind of an issue into costs (header
// current in `h`, locked): the character whose code is the chosen position.
void rodzaj_kosztow(xbase::Table& h, const std::vector<std::string>& nazwy) {
    if (nazwy.empty()) {
        core::KOMUNIK({T("Należy zarejestrować rodzaje"_mz), T("kosztów"_mz)});
        return;
    }
    core::TON();
    const int ile = static_cast<int>(nazwy.size());
    const int dol = std::min(20, 6 + ile);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(4, 27, dol + 1, 52, ro);
    console::console().screen().put(4, 28, T(" WSKAŻ RODZAJ KOSZTÓW "_mz), console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        T("Wskaż rodzaj kosztów do których zaliczyć ten rozchód i naciśnij ENTER"_mz), true, true);
    console::ListChooserOptions lo;
    const std::string teraz = pole(h, "KOSZTY");
    const int obecny = teraz.empty() ? 0 : static_cast<unsigned char>(teraz[0]);
    lo.start = obecny >= 1 && obecny <= ile ? obecny : 1;
    lo.colours = "W+/B,N/W";
    const int wybor = console::list_chooser({5, 28, dol, 51}, nazwy, lo);
    core::REST_EK(pod);
    core::REST_EK(z);
    if (wybor > 0) ustaw_pole(h, "KOSZTY", std::string(1, static_cast<char>(wybor)));
}

// " Możliwość wydruku ": the queued cards (scratch table under TYMCZASOWY,
// each once); F2 prints graphic shelf labels of those left.
void cenowki(xbase::Table& skrot, xbase::Table& karty, const std::string& alias_kart) {
    const int f = skrot.field_or_throw("REKORD");
    std::vector<std::uint32_t> rekordy;
    std::vector<std::string> linie;
    std::vector<std::int64_t> byly;
    for (skrot.go_top(); !skrot.eof(); skrot.skip()) {
        const std::int64_t nr = skrot.scaled(f);
        if (nr <= 0 || std::find(byly.begin(), byly.end(), nr) != byly.end()) {
            if (nr > 0) skrot.set_scaled(f, 0);
            continue;
        }
        byly.push_back(nr);
        karty.go(static_cast<std::uint32_t>(nr));
        rekordy.push_back(skrot.recno());
        linie.push_back(core::pad_right(ALLTRIM(pole(karty, "NAZWA")), 30) + T("│"_mz) +
                        liczba(karty, "CENA_D").str(10, 2));
    }
    skrot.commit();
    if (linie.empty()) return;
    core::SavedArea zapis = core::SAVE_EK(2, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 17, 22, 61, ro);
    auto& s = console::console().screen();
    s.put(3, 30, T(" Możliwość wydruku "_mz), console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        T("F2:Wydruk cenówek na półkę  :F8:Likwidacja pozycji  :F10:Powrót bez wydruku cenówek"_mz), true, true);
    int klawisz = key::F10, start = 1;
    for (;;) {
        int ostatni = key::F10;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            ostatni = console::console().last_key();
            if (ostatni == key::F2 || ostatni == key::F8) return int(console::chooser::Select);
            if (ostatni == key::F10 || ostatni == key::Esc) return int(console::chooser::Leave);
            return int(console::chooser::GoOn);
        };
        for (int w = 5; w <= 21; ++w) s.put(w, 18, std::string(43, ' '), console::parse_colour("W+/B"));
        const int el = console::list_chooser({5, 18, 21, 60}, linie, lo);
        if (el == 0 || ostatni != key::F8) {
            klawisz = el == 0 ? key::F10 : ostatni;
            break;
        }
        const auto i = static_cast<std::size_t>(el - 1);
        skrot.go(rekordy[i]);
        skrot.set_scaled(f, 0);
        skrot.commit();
        linie.erase(linie.begin() + static_cast<std::ptrdiff_t>(i));
        rekordy.erase(rekordy.begin() + static_cast<std::ptrdiff_t>(i));
        if (linie.empty()) break;
        start = std::min(el, static_cast<int>(linie.size()));
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
    if (klawisz == key::F2) catalogue::CENOWKI_WIN(alias_kart);
}

// One VAT rate changed on a base card, for every shop.
struct ZmianaVat {
    std::string kod, kasa, vat;
};

// The VAT changes onto the cards of every shop that runs no program of its
// own; a shop whose tables cannot be opened gets a note in BLEDY.
void vat_na_sklepy(const std::vector<ZmianaVat>& zmiany, const core::TabVatu& tab) {
    if (zmiany.empty()) return;
    auto& r = rs();
    for (const auto& sk : r.TAB_S) {
        if (sk.skomputeryzowany) continue;
        const std::string karty_plik = sk.katalog + "MA" + sk.numer;
        UzycieTabeli kody("VAT_KODY", sk.katalog + "KODY", true);
        UzycieTabeli karty("VAT_MA", karty_plik, true);
        if (!kody.ok() || !karty.ok()) {
            for (const auto& z : zmiany) catalogue::BLAD_ZAPISU(sk.numer, z.kod);
            continue;
        }
        for (const auto& z : zmiany) {
            bool jest = false;
            const int n = catalogue::wartosc_kodu(z.kod);
            if (!sk.inny && n > 0 && n <= r.XZAKRES) {
                jest = catalogue::szukaj_kodu(karty.t(), "KO" + sk.numer, n);
            } else if (ALLTRIM(z.kasa).size() >= 6 && kody.t().set_order("KOD_K") &&
                       kody.t().seek(core::pad_right(ALLTRIM(z.kasa), 13), false, true)) {
                jest = catalogue::szukaj_kodu(karty.t(), "KO" + sk.numer,
                                              catalogue::wartosc_kodu(pole(kody.t(), "KOD_Z")));
            }
            if (!jest) continue;
            if (vat_karty(karty.t(), tab) == z.vat) continue;
            karty.wybierz();
            if (!core::CHRON_REK(kCzekaj)) {
                catalogue::BLAD_ZAPISU(sk.numer, z.kod);
                continue;
            }
            ustaw_pole(karty.t(), "VAT", z.vat);
            if (tab.pole != "VAT") ustaw_pole(karty.t(), tab.pole, z.vat);
            catalogue::ustaw_flagi(karty.t(), catalogue::ZmianaKarty::KorektaWspolna);
            core::ODBLOK(karty.alias());
        }
    }
}

}  // namespace

bool REJESTRACJA(const Dokument& d, Rejestracja& wynik) {
    auto& r = rs();
    auto& wa = core::obszary();
    wynik = Rejestracja{};
    wynik.numer = d.numer;
    const int poprzedni = wa.selected();
    const core::TabVatu tab = core::U_TAB_VATU(d.data);
    const std::string ro = d.przychod ? "p" : "r";
    const std::string dostawca = core::pad_right(core::mz_upper(ALLTRIM(d.dostawca)), 5);
    const bool prasa_dostawca = ALLTRIM(d.wymiana) == "PRASA" || ALLTRIM(d.wymiana) == "PRASB";
    const int granica = r.XZAKRES;

    xbase::Table* poz = wa.table(d.pozycje);
    if (!poz) return false;
    // A registration that a dead process left part way is undone first.
    core::odzyskaj_jednostki(sys::resolve_path(r.SCIEZKA));

    // 1. The tables.
    Tabele tb;
    tb.karty = r.KARTOTEKA;
    tb.obrot = r.OBROT;
    tb.maga = r.MAGA;
    if (r.INNY_SKLEP) {
        tb.baza = r.KARTOTEKA;
        tb.kody_bazy = "KODY";
        tb.kody_sklepu = "KODY";
        tb.tag_kodu_bazy = r.KODY;
    } else {
        tb.baza = "MA";
        tb.kody_bazy = "KODY";
        tb.kody_sklepu = "KODY_S";
        tb.tag_kodu_bazy = "KOD";
    }
    xbase::Table* karty = tb.otworz(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    xbase::Table* maga = karty ? tb.otworz(r.MAGA, r.SCIEZKA + r.MAGA) : nullptr;
    xbase::Table* przeceny = maga ? tb.otworz("PRZECENY", r.SCIEZKA + "PRZECENY") : nullptr;
    xbase::Table* p_czesc = przeceny ? tb.otworz("P_CZESC", r.SCIEZKA + "P_CZESC") : nullptr;
    xbase::Table* kody_s = p_czesc ? tb.otworz(tb.kody_sklepu, r.SCIEZKA + "KODY") : nullptr;
    xbase::Table* ob = kody_s ? tb.otworz(r.OBROT, r.SCIEZKA + r.OBROT) : nullptr;
    xbase::Table* zw = ob ? tb.otworz("KODY_ZW", r.SCIEZKA + "KODY_ZW") : nullptr;
    xbase::Table* koszty = zw ? tb.otworz("KOSZTY", "KOSZTY") : nullptr;
    xbase::Table* dowody = koszty ? tb.otworz("DOWODY", r.SCIEZKA + "DOWODY") : nullptr;
    xbase::Table* baza = dowody ? (r.INNY_SKLEP ? karty : tb.otworz("MA", "MA")) : nullptr;
    xbase::Table* kody_b = baza ? (r.INNY_SKLEP ? kody_s : tb.otworz("KODY", "KODY")) : nullptr;
    xbase::Table* dostawy = kody_b ? tb.otworz("DOSTAWY", "DOSTAWY") : nullptr;
    if (!dostawy) {
        wa.select(poprzedni);
        return false;
    }
    if (sys::file_exists(sys::resolve_path(r.SCIEZKA + "GODZINY.DBF")))
        tb.otworz("GODZINY", r.SCIEZKA + "GODZINY", true);
    std::vector<std::string> nazwy_kosztow;
    for (koszty->go_top(); !koszty->eof(); koszty->skip()) nazwy_kosztow.push_back(pole(*koszty, "NAZWA"));
    // The operator's scratch table of the cards queued for the registers.
    const std::string tymczasowy = r.TYMCZASOWY.empty() ? "T_" + std::to_string(r.OPERATOR) : r.TYMCZASOWY;
    const std::filesystem::path plik_tym = sys::resolve_path(r.SCIEZKA + tymczasowy + ".DBF");
    xbase::Table* kolejka = nullptr;
    {
        std::error_code ec;
        sys::remove_file(plik_tym, ec);
        auto nowa = xbase::Table::create(plik_tym, {{"REKORD", 'N', 7, 0}});
        if (nowa.table) {
            nowa.table->close();
            core::OpcjeOtwarcia o;
            o.alias = tymczasowy;
            wa.select(0);
            if (core::OTWORZ_DBF(r.SCIEZKA + tymczasowy, false, kCzekaj, o)) kolejka = wa.table(tymczasowy);
        }
    }
    if (!kolejka) {
        tb.uzyte.clear();
        wa.select(poprzedni);
        return false;
    }
    auto zamknij_kolejke = [&] {
        if (int a = wa.area_of(tymczasowy)) wa.close(a);
        std::error_code ec;
        sys::remove_file(plik_tym, ec);
    };
    karty->set_order(r.KODY);
    ob->set_order(r.OBROT);
    if (kody_b->field_index("KOD_K") >= 0) kody_b->set_order("KOD_K");
    if (!dostawy->orders().empty()) dostawy->set_order(1);
    const bool dostawy_tag = dostawy->order() != 0;

    // 2. Retail prices.
    std::vector<Pozycja> lista;
    for (std::uint32_t rek : d.rekordy) {
        poz->go(rek);
        if (poz->eof()) continue;
        lista.push_back(czytaj(*poz));
    }
    for (const auto& p : lista)
        if (towar(p.rodzaj) && !p.ilosc.is_zero() && p.cena_d.sign() <= 0) {
            core::KOMUNIK({"Brak wszystkich cen", T("detalicznych."_mz), "Rejestracja nie zostanie wykonana"});
            zamknij_kolejke();
            tb.uzyte.clear();
            wa.select(poprzedni);
            return false;
        }

    // The registration is one unit of work: every table it writes is held
    // whole (with the lock dialogue) from here until its header is written,
    // under a journal in the shop directory. A process stopped part way
    // (even at a question) leaves nothing of it: the unit is undone before
    // the next registration or when ZIREZU starts for the shop, the
    // positions keep their quantities and the document is registered again
    // from its list. The notes, labels and VAT changes of other shops that
    // follow are not part of it.
    std::vector<std::string> trzymane;
    // The records of the work table its screen keeps locked are locked again
    // when the unit lets the table go.
    const std::vector<std::uint32_t> zablokowane_pozycje = poz->locked_records();
    {
        std::vector<const xbase::Table*> byly;
        for (const std::string& a : {tb.karty, tb.kody_sklepu, tb.obrot, std::string("DOWODY"), tb.baza, tb.kody_bazy,
                                     std::string("DOSTAWY"), std::string("PRZECENY"), std::string("P_CZESC"),
                                     std::string("KODY_ZW"), std::string("GODZINY"), d.pozycje}) {
            const xbase::Table* t = wa.table(a);
            if (!t || std::find(byly.begin(), byly.end(), t) != byly.end()) continue;
            byly.push_back(t);
            wa.select(a);
            if (!core::CHRON_DBF(kCzekaj)) {
                for (const std::string& z : trzymane) core::ODBLOK(z);
                core::KOMUNIK({"Rejestracja nie zostanie wykonana", T("(zbiory zajęte)"_mz)});
                zamknij_kolejke();
                tb.uzyte.clear();
                wa.select(poprzedni);
                return false;
            }
            trzymane.push_back(a);
        }
    }
    auto jednostka = core::Jednostka::zacznij(sys::resolve_path(r.SCIEZKA), kJednostkaRejestracji);
    // Whatever way the unit is left before its end, it is undone first (its
    // tables drop what they held), then the tables close; nothing here
    // throws over the error on its way.
    struct Niedokonczona {
        std::function<void()> zamknij;
        ~Niedokonczona() {
            if (zamknij) zamknij();
        }
    } niedokonczona{[&] {
                        jednostka.reset();
                        wa.close_logged(tymczasowy);
                        std::error_code ec;
                        sys::remove_file(plik_tym, ec);
                        tb.uzyte.clear();
                        wa.close_logged(d.pozycje);
                    }};
    for (const std::string& a : trzymane) jednostka->obejmij(*wa.table(a));

    // 3. The sequence number.
    std::string numer_dowodu;
    if (d.korekta && !lista.empty() && lista.front().obrot) {
        ob->go(lista.front().obrot);
        numer_dowodu = pole(*ob, "DOWOD");
    }
    // A new document's header is appended first, its number worked out under
    // the very lock of that append: two stations registering documents of one
    // supplier, date and direction at once get two numbers.
    std::uint32_t zarezerwowany = 0;
    if (ALLTRIM(numer_dowodu).empty()) {
        wa.select("DOWODY");
        const bool dopisany = core::APPEND_B(kCzekaj, [&] {
            numer_dowodu = nastepny_dowod(*dowody, dostawca + d.data + ro);
            return true;
        });
        if (!dopisany) {
            core::ODBLOK("DOWODY");
            zamknij_kolejke();
            tb.uzyte.clear();
            wa.select(poprzedni);
            return false;
        }
        ustaw_pole(*dowody, "KONTRAHENT", dostawca);
        ustaw_pole(*dowody, "DATA", d.data);
        ustaw_pole(*dowody, "RO", ro);
        ustaw_pole(*dowody, "CZY_V", d.rodzaj);
        ustaw_pole(*dowody, "NUMER", d.numer);
        ustaw_pole(*dowody, "DOWOD", numer_dowodu);
        ustaw_pole(*dowody, "DATA_R", sys::today().text());
        zarezerwowany = dowody->recno();
        core::ODBLOK("DOWODY");
    }
    wynik.dowod = numer_dowodu;

    std::vector<ZmianaVat> zmiany_vat;
    int zapisane = 0;  // positions written
    // The work records of the positions written: their quantities are zeroed
    // as the unit's last writes, after every question, so that a station
    // that lists the document before the dead unit is undone still finds
    // every position of it.
    std::vector<std::uint32_t> zapisane_pozycje;

    // 4. The positions.
    for (std::size_t i = 0; i < lista.size(); ++i) {
        Pozycja& p = lista[i];
        const bool zwrot_prasy = d.prasa && (i % 2 == 1);
        const bool jest_towar = towar(p.rodzaj);
        poz->go(p.rekord);

        // 4.3 The card in the goods base.
        bool jest_baza = false;
        if (p.kod.size() > 5) {
            if (kody_b->set_order("KOD_K") && kody_b->seek(core::pad_right(p.kod, 13), false, true)) {
                int kz = catalogue::wartosc_kodu(pole(*kody_b, "KOD_Z"));
                jest_baza = kz > 0 && catalogue::szukaj_kodu(*baza, tb.tag_kodu_bazy, kz);
            }
        } else if (int kz = catalogue::wartosc_kodu(p.kod); kz > 0) {
            jest_baza = catalogue::szukaj_kodu(*baza, tb.tag_kodu_bazy, kz);
        }
        if (!jest_baza) {
            core::KOMUNIK({"Brak kartoteki dla kodu ", p.kod});
            continue;
        }
        const std::uint32_t rek_bazy = baza->recno();
        const std::string kod_bazy = ALLTRIM(pole(*baza, "KOD"));
        const int kod_bazy_n = catalogue::wartosc_kodu(kod_bazy);
        const std::string kasa_bazy = ALLTRIM(pole(*baza, "KOD_KASA"));

        // 4.5 VAT mismatch.
        bool zmiana_vat = false;
        {
            // A goods position with an empty label, or one the VAT table
            // does not know, is asked as one with a differing label is.
            const std::string vk = vat_karty(*baza, tab);
            const bool znana = !p.vat.empty() && miejsce_stawki(p.vat, tab) >= 0;
            const bool pytaj = vk != p.vat && ((!znana && towar(p.rodzaj)) || (!vk.empty() && !p.vat.empty()));
            if (pytaj) {
                if (zmienic_vat(p.nazwa, p.kod, vk, p.vat)) {
                    zmiana_vat = true;
                    zmiany_vat.push_back({kod_bazy, kasa_bazy, p.vat});
                }
                else
                    p.vat = vk;
            }
        }

        // 4.6 The shop card.
        bool jest_karta = false;
        if (r.INNY_SKLEP) {
            jest_karta = true;
        } else if (kod_bazy_n > granica) {
            if (!kasa_bazy.empty() && karty->set_order(r.KODY_KASA))
                jest_karta = karty->seek(core::pad_right(kasa_bazy, 13), false, true);
            karty->set_order(r.KODY);
        } else {
            jest_karta = catalogue::szukaj_kodu(*karty, r.KODY, kod_bazy_n);
        }
        const std::uint32_t rek_karty = jest_karta ? karty->recno() : 0;

        // 4.7 The turnover row of a corrected position.
        const bool popraw_wiersz = d.korekta && p.obrot != 0;
        Decimal stara_ilosc(0, 3), stara_cena_d(0, 2), stara_cena_z(0, 2);
        if (popraw_wiersz) {
            ob->go(p.obrot);
            if (ob->eof()) {
                core::KOMUNIK({T("Brak zapisu obrotu pozycji"_mz), ALLTRIM(p.nazwa)});
                continue;
            }
            char k = pole(*ob, "RO")[0];
            stara_ilosc = liczba(*ob, "ILOSC");
            if (k == 'r' || k == 'R') stara_ilosc = -stara_ilosc;
            stara_cena_d = liczba(*ob, "CENA_D");
            stara_cena_z = liczba(*ob, "CENA_Z");
        }
        const bool cena_bez_zmian = popraw_wiersz && stara_cena_d == p.cena_d;

        // The position's locks, all of them before anything is written.
        auto zwolnij = [&] {
            for (const auto& a : {tb.karty, tb.baza, tb.obrot, std::string("DOSTAWY")}) core::ODBLOK(a);
        };
        bool blokady = true;
        if (jest_karta) {
            karty->go(rek_karty);
            blokady = zablokuj(tb.karty);
        } else {
            wa.select(tb.karty);
            blokady = core::CHRON_DBF(kCzekaj);
        }
        if (blokady && tb.baza != tb.karty) {
            baza->go(rek_bazy);
            blokady = zablokuj(tb.baza);
        }
        // 4.2 the supplier's price list
        bool cennik = false;
        if (blokady && d.przychod && p.kod.size() > 5 && !p.cena_z.is_zero()) {
            bool jest = false;
            if (dostawy_tag) {
                jest = dostawy->seek(dostawca + core::pad_right(p.kod, 13), false, true);
            } else {
                dostawy->set_order(0);
                for (dostawy->go_top(); !dostawy->eof(); dostawy->skip())
                    if (pole(*dostawy, "DOSTAWCA") == dostawca && ALLTRIM(pole(*dostawy, "KOD")) == p.kod) {
                        jest = true;
                        break;
                    }
            }
            if (jest && liczba(*dostawy, "CENA_Z") != p.cena_z) {
                cennik = true;
                blokady = zablokuj("DOSTAWY");
            }
        }
        if (blokady) {
            wa.select(tb.obrot);
            if (popraw_wiersz) {
                ob->go(p.obrot);
                blokady = core::CHRON_REK(kCzekaj);
            } else {
                blokady = core::APPEND_B(kCzekaj);
            }
        }
        // 4.1 The totals and the analysis.
        auto dolicz = [&](Decimal ilosc, Decimal cena_z, Decimal cena_d, const std::string& vat) {
            const Decimal wz = (ilosc * cena_z).rounded(2), wd = (ilosc * cena_d).rounded(2);
            if (jest_towar) {
                wynik.towary_z += wz;
                wynik.towary_d += wd;
                int m = miejsce_stawki(vat, tab);
                if (m >= 0) {
                    wynik.netto[static_cast<std::size_t>(m)] += wz;
                    if (int md = miejsce_detalu(m); md >= 0) wynik.detal[static_cast<std::size_t>(md)] += wd;
                }
            } else {
                wynik.opakow_z += wz;
                wynik.opakow_d += wd;
            }
        };
        if (!blokady) {
            zwolnij();
            wynik.pominiete.push_back(std::to_string(i + 1) + " " + ALLTRIM(p.nazwa));
            // A corrected position left out keeps its row as registered: the
            // header counts it as it stands.
            if (popraw_wiersz) {
                ob->go(p.obrot);
                dolicz(liczba(*ob, "ILOSC"), liczba(*ob, "CENA_Z"), liczba(*ob, "CENA_D"), ALLTRIM(pole(*ob, "VAT")));
            }
            continue;
        }
        const std::uint32_t rek_obrotu = ob->recno();
        ++zapisane;
        dolicz(p.ilosc, p.cena_z, p.cena_d, p.vat);

        if (cennik) ustaw_pole(*dostawy, "CENA_Z", p.cena_z);

        // 4.4 The base card.
        baza->go(rek_bazy);
        if (ALLTRIM(pole(*baza, "PKWIU")).empty() && !ALLTRIM(p.pkwiu).empty()) ustaw_pole(*baza, "PKWIU", p.pkwiu);
        const Decimal zakup_bazy = liczba(*baza, "CENA_Z");
        if (!zwrot_prasy && !p.cena_z.is_zero() && p.cena_z != zakup_bazy) ustaw_pole(*baza, "CENA_Z", p.cena_z);
        if (zmiana_vat) {
            ustaw_pole(*baza, tab.pole, p.vat);
            if (tab.pole != "VAT" && ALLTRIM(pole(*baza, "VAT")).empty()) ustaw_pole(*baza, "VAT", p.vat);
            if (r.INNY_SKLEP) catalogue::ustaw_flagi(*baza, catalogue::ZmianaKarty::KorektaWspolna);
        }

        // Whether this is the item's latest delivery.
        Decimal pozniejsza(0, 2);
        bool najnowsza = true;
        const Decimal ilosc_ze_znakiem = d.przychod ? p.ilosc : -p.ilosc;

        if (!jest_karta) {
            // 4.8 A new shop card.
            std::string kod = kod_bazy_n <= granica ? kod_bazy : ALLTRIM(catalogue::NASTEPNY_KOD());
            wa.select(tb.karty);
            karty->append_blank();
            catalogue::STEMPEL_KIEDY(*karty);
            for (int f = 0; f < baza->field_count(); ++f) {
                const auto& fi = baza->fields()[static_cast<std::size_t>(f)];
                static const char* kPola[] = {"GRAM",  "KOD",     "KOD_KASA", "RODZAJT", "STOISKO", "NAZWA",   "VAT",
                                              "SWW",   "PKWIU",   "SKROT",    "SKROT_2", "GRUPA",   "JEDNOSTKA",
                                              "CENA_Z", "NUMER",  "JAK",      "MINIMUM", "MAXIMUM", "TERMIN",
                                              "VAT_2010"};
                if (std::find_if(std::begin(kPola), std::end(kPola), [&](const char* n) { return fi.name == n; }) ==
                    std::end(kPola))
                    continue;
                if (fi.name == "VAT_2010" && !r.ZMIANA_VAT) continue;
                const int g = karty->field_index(fi.name);
                if (g < 0 || karty->fields()[static_cast<std::size_t>(g)].type != fi.type) continue;
                if (fi.type == 'N') Decimal::from_field(*baza, f).to_field(*karty, g);
                else karty->set_text(g, baza->text(f));
            }
            ustaw_pole(*karty, "KOD", kod);
            ustaw_pole(*karty, "VAT", p.vat);
            Decimal cena = p.cena_d;
            if (cena.is_zero()) {
                const std::string kol = "CENA_D" + std::to_string(r.NRMAG);
                cena = jest_pole(*baza, kol) ? liczba(*baza, kol) : liczba(*baza, "CENA_D");
                if (cena.is_zero()) cena = liczba(*baza, "CENA_D");
            }
            ustaw_pole(*karty, "CENA_D", cena);
            ustaw_pole(*karty, "DOSTAWCA", dostawca);
            ustaw_pole(*karty, "ILOSCK2", ilosc_ze_znakiem);
            for (int k = 1; k <= 10; ++k) ustaw_pole(*karty, "K_" + std::to_string(k), "2");
            karty->commit();
            if (!r.INNY_SKLEP && (kasa_bazy.size() > 5 || p.kod.size() > 5))
                kody_do_sklepu(kody_b, *kody_s, tb.kody_sklepu, kod_bazy, kasa_bazy, kod, false);
        } else {
            // 4.9 A shop card found.
            karty->go(rek_karty);
            najnowsza = najnowsza_dostawa(*ob, pole(*karty, "KOD"), d.data, popraw_wiersz, p.obrot, pozniejsza);
            Decimal stan = liczba(*karty, "ILOSCK2");
            if (popraw_wiersz) stan -= stara_ilosc;
            ustaw_pole(*karty, "ILOSCK2", stan + ilosc_ze_znakiem);
            if (!ALLTRIM(pole(*baza, "PKWIU")).empty()) ustaw_pole(*karty, "PKWIU", pole(*baza, "PKWIU"));
            if (zmiana_vat && !r.INNY_SKLEP) {
                // the shop's card follows in step 11 for every shop
            }
            if (d.przychod && !zwrot_prasy) {
                const Decimal stara = liczba(*karty, "CENA_Z"), nowa = liczba(*baza, "CENA_Z");
                if (najnowsza && !d.korekta && !r.INNY_SKLEP)
                    ustaw_pole(*karty, "CENA_STARA", stara != nowa ? stara : Decimal(0, 2));
                ustaw_pole(*karty, "CENA_Z", nowa);
                ustaw_pole(*karty, "DOSTAWCA", dostawca);
                if (!p.cena_d.is_zero() && p.cena_d != liczba(*karty, "CENA_D") && najnowsza && !cena_bez_zmian) {
                    ustaw_pole(*karty, "CENA_D", p.cena_d);
                    catalogue::ustaw_flagi(*karty, catalogue::ZmianaKarty::NowaCena);
                }
                if (!najnowsza) ustaw_pole(*karty, "CENA_Z", pozniejsza);
                karty->commit();
                if (!r.INNY_SKLEP && p.kod.size() > 5)
                    kody_do_sklepu(kody_b, *kody_s, tb.kody_sklepu, kod_bazy, kasa_bazy, pole(*karty, "KOD"), true);
            }
            karty->go(rek_karty);
        }
        const std::uint32_t karta_teraz = karty->recno();
        const std::string kod_karty = pole(*karty, "KOD");

        // 4.11 The base card's supplier and the shop's price column.
        baza->go(rek_bazy);
        if (d.przychod && !zwrot_prasy && !r.INNY_SKLEP) {
            const std::string kol = "CENA_D" + std::to_string(r.NRMAG);
            const bool inna_cena = !p.cena_d.is_zero() && jest_pole(*baza, kol) && p.cena_d != liczba(*baza, kol);
            if (inna_cena || pole(*baza, "DOSTAWCA") != dostawca) {
                ustaw_pole(*baza, "DOSTAWCA", dostawca);
                if (najnowsza && !cena_bez_zmian && inna_cena) ustaw_pole(*baza, kol, p.cena_d);
            }
        }
        // 4.12 An older delivery gives the base card its purchase price back.
        if (!najnowsza && !zakup_bazy.is_zero() && zakup_bazy != liczba(*baza, "CENA_Z"))
            ustaw_pole(*baza, "CENA_Z", zakup_bazy);

        // 4.13 The turnover row.
        ob->go(rek_obrotu);
        if (!popraw_wiersz) {
            ustaw_pole(*ob, "KOD", kod_karty);
            ustaw_pole(*ob, "DATA", d.data);
            ustaw_pole(*ob, "TRESC", dostawca);
            ustaw_pole(*ob, "VAT", p.vat);
            ustaw_pole(*ob, "RO", ro);
            ustaw_pole(*ob, "DOWOD", numer_dowodu);
            if (d.przychod && p.kod.size() > 5) ustaw_pole(*ob, "KOD_K", p.kod);
        }
        ustaw_pole(*ob, "ILOSC", p.ilosc);
        ustaw_pole(*ob, "CENA_Z", p.cena_z);
        ustaw_pole(*ob, "CENA_D", p.cena_d);
        zwolnij();
        ob->go(rek_obrotu);
        wa.select(tb.obrot);
        core::zmien_stany();
        if (popraw_wiersz && stara_cena_z != p.cena_z && d.przychod) {
            ob->go(rek_obrotu);
            core::zmien_zakup();
        }
        zapisane_pozycje.push_back(p.rekord);

        // 4.14 The place for a later return of a press delivery.
        if (d.przychod && prasa_dostawca && !d.prasa && !popraw_wiersz) {
            wa.select(tb.obrot);
            if (core::APPEND_B(kCzekaj)) {
                ustaw_pole(*ob, "KOD", kod_karty);
                ustaw_pole(*ob, "DATA", d.data);
                ustaw_pole(*ob, "TRESC", dostawca);
                ustaw_pole(*ob, "VAT", p.vat);
                ustaw_pole(*ob, "RO", ro);
                ustaw_pole(*ob, "DOWOD", numer_dowodu);
                core::ODBLOK(tb.obrot);
                wa.select(tb.obrot);
                core::zmien_stany();
            }
        }
        // 4.10 A card waiting for the registers goes on the label list.
        karty->go(karta_teraz);
        if (!ALLTRIM(pole(*karty, "K_1")).empty()) {
            wa.select(tymczasowy);
            if (kolejka->append_blank() == xbase::LockStatus::Ok) {
                kolejka->set_scaled(kolejka->field_or_throw("REKORD"), karta_teraz);
                kolejka->commit();
            }
        }
        // 4.16 A code above the registers' largest one is swapped.
        karty->go(karta_teraz);
        if (catalogue::wartosc_kodu(pole(*karty, "KOD")) > r.MAX_PLU)
            zamien_kod(*karty, tb.karty, *kody_s, tb.kody_sklepu, *ob, tb.obrot);
        sys::fault_point("REJESTRACJA:pozycja", ob->path());
    }

    // 5. The header. A new document none of whose positions was written is
    // not written at all: an empty header would only stand in the way of
    // the document typed again.
    const bool pusty = !d.korekta && zapisane == 0;
    bool naglowek = false;
    Decimal zakup_t = wynik.towary_z, zakup_o = wynik.opakow_z;
    std::string pelny = d.pelny_nr;
    wa.select("DOWODY");
    const std::string klucz = dostawca + d.data + ro + numer_dowodu;
    // The header to write: a corrected document's own, the one taken for the
    // number, or (a corrected document that lost its header) a new one. The
    // values and the full number are asked before the header is locked, so
    // that other stations may append their headers meanwhile.
    std::uint32_t rek_naglowka = 0;
    if (d.korekta && dowody->set_order("D_KONTRA") && dowody->seek(klucz, false, true)) {
        rek_naglowka = dowody->recno();
        zakup_t = liczba(*dowody, "ZAKUP_T");
        zakup_o = liczba(*dowody, "ZAKUP_O");
        if (!ALLTRIM(pole(*dowody, "PELNY_NR")).empty()) pelny = ALLTRIM(pole(*dowody, "PELNY_NR"));
    } else if (zarezerwowany) {
        rek_naglowka = zarezerwowany;
    }
    if (pusty) {
        if (zarezerwowany) {
            // The header taken for the number goes again, its key blanked.
            dowody->go(zarezerwowany);
            if (core::CHRON_REK(kCzekaj)) {
                for (const char* f : {"KONTRAHENT", "DATA", "RO", "NUMER", "DOWOD"}) ustaw_pole(*dowody, f, "");
                dowody->delete_record();
                core::ODBLOK("DOWODY");
            }
        }
    } else {
        potwierdz_wartosci(zakup_t, zakup_o);
        if (d.przychod) {
            if (ALLTRIM(pelny).empty()) pelny = d.numer;
            potwierdz_numer(pelny);
        }
        wa.select("DOWODY");
        if (rek_naglowka) {
            dowody->go(rek_naglowka);
            naglowek = core::CHRON_REK(kCzekaj);
        } else {
            naglowek = core::APPEND_B(kCzekaj);
            rek_naglowka = dowody->recno();
        }
    }
    if (naglowek) {
        wynik.zakup_t = zakup_t;
        wynik.zakup_o = zakup_o;
        wynik.pelny_nr = pelny;
        dowody->go(rek_naglowka);
        xbase::Table& h = *dowody;
        ustaw_pole(h, "KONTRAHENT", dostawca);
        ustaw_pole(h, "DATA", d.data);
        ustaw_pole(h, "RO", ro);
        ustaw_pole(h, "CZY_V", d.rodzaj);
        ustaw_pole(h, "NUMER", d.numer);
        ustaw_pole(h, "DOWOD", numer_dowodu);
        ustaw_pole(h, "ZAKUP_T", zakup_t);
        ustaw_pole(h, "ZAKUP_O", zakup_o);
        ustaw_pole(h, "DATA_R", sys::today().text());
        ustaw_pole(h, "TOWARY_Z", wynik.towary_z);
        ustaw_pole(h, "OPAKOW_Z", wynik.opakow_z);
        ustaw_pole(h, "TOWARY_D", wynik.towary_d);
        ustaw_pole(h, "OPAKOW_D", wynik.opakow_d);
        static const char* kKwoty[] = {"KWOTA_22", "KWOTA_7", "KWOTA_3", "KWOTA_0", "KWOTA_ZW", nullptr, "KWOTA_17"};
        for (std::size_t m = 0; m < 7; ++m)
            if (kKwoty[m]) ustaw_pole(h, kKwoty[m], wynik.netto[m]);
        static const char* kVat[] = {"VAT_22", "VAT_7", "VAT_3", "VAT_17"};
        static const std::size_t kNetto[] = {0, 1, 2, 6};
        Decimal vat_d(0, 2);
        for (std::size_t s = 0; s < 4; ++s) {
            const Decimal st = procent(tab.stawki[s]);
            ustaw_pole(h, kVat[s], Decimal::divide(wynik.netto[kNetto[s]] * st, Decimal(100, 0), 2));
            vat_d += Decimal::divide(wynik.detal[s] * st, Decimal(100, 0) + st, 2);
        }
        ustaw_pole(h, "VAT_D", vat_d);
        if (d.przychod) ustaw_pole(h, "PELNY_NR", pelny);
        h.commit();
        // 6. The payment term of a purchase invoice without the sibling link.
        if (d.przychod && !d.z_faktury && ALLTRIM(d.rodzaj) == "V") termin_zaplaty(h, d.data);
        // 7. The cost kind of an issue into costs.
        if (!d.przychod && dostawca == "KOSZT") rodzaj_kosztow(h, nazwy_kosztow);
        core::ODBLOK("DOWODY");
        wynik.zapisany = true;
    }
    // The written positions leave the work table's list, in the unit.
    for (std::uint32_t rek : zapisane_pozycje) {
        poz->go(rek);
        zapisz_pozycje(*poz, [&] { ustaw_pole(*poz, "ILOSC", Decimal(0, 3)); });
    }
    // The unit ends: its tables reach the disk and are let go.
    sys::fault_point("REJESTRACJA:koniec", dowody->path());
    jednostka->zakoncz();
    niedokonczona.zamknij = nullptr;
    for (const std::string& a : trzymane) core::ODBLOK(a);
    for (std::uint32_t n : zablokowane_pozycje) poz->lock_record(n);

    // 8. The receipt or issue note of the document just written.
    if (wynik.zapisany && dowody->recno() > 0) {
        wa.select("DOWODY");
        AliasyDowodu a;
        a.karty = tb.karty;
        a.obroty = tb.obrot;
        a.dowody = "DOWODY";
        JEDEN_DOWOD(d.przychod ? 'P' : 'R', {}, true, a);
    }

    // 9. Shelf labels of the queued cards, when printing goes through Windows.
    if (r.XDOS_WIN == 2 || sys::file_exists(sys::resolve_path("WYDR_WIN.QL"))) {
        kolejka->go_top();
        if (!kolejka->eof()) cenowki(*kolejka, *karty, tb.karty);
    }

    if (!wynik.pominiete.empty()) {
        std::vector<std::string> linie{T("POZYCJE NIE ZAREJESTROWANE (ZAJĘTE):"_mz)};
        for (std::size_t i = 0; i < wynik.pominiete.size() && i < 8; ++i) linie.push_back(wynik.pominiete[i]);
        linie.push_back(pusty ? std::string("Rejestracja nie zostanie wykonana") : T("Zarejestruj je korektą dokumentu"_mz));
        core::KOMUNIK(linie);
    } else if (pusty) {
        core::KOMUNIK({"Rejestracja nie zostanie wykonana"});
    }

    // 10. Everything closed, the scratch files erased.
    zamknij_kolejke();
    tb.uzyte.clear();
    std::error_code ec;
    sys::remove_file(sys::resolve_path(r.STACJA + ".TYM"), ec);
    // 11. VAT changes onto every shop's card.
    vat_na_sklepy(zmiany_vat, tab);
    wa.select(poprzedni);
    return wynik.zapisany;
}

}  // namespace torva::purchasing
