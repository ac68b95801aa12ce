/*
 * Merges product codes through the queue table ZAMIANY, whose rows pair an old code with a new
 * one. STER "*" marks that the old code has been deleted from the register devices, and STER_2 "*"
 * that the catalogue rows have been moved. POLACZ_KODY first deletes pending old codes from every
 * register and marks STER. Then, row by row, zamien moves barcodes, turnover, markdowns and
 * partial rows to the new code, retires the old card and marks STER_2. BLEDNE_KODY finds cards
 * that share a barcode or a code and appends the operator's choices to ZAMIANY, so it feeds the
 * queue that POLACZ_KODY works through.
 */
#include "devices/code_swaps.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/goods_record.h"
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <set>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using catalogue::UzycieTabeli;
using catalogue::wartosc_kodu;

namespace {

struct Zamiana {
    // The row's record number in ZAMIANY, used to set STER and STER_2 on it later.
    std::uint32_t rekord = 0;
    std::string stary, nowy;
    bool skasowany = false;  // STER "*"
};

// Every row of the alias's table whose KOD (or `pole_kodu`) is the old code
// gets the new one.
void przenies(UzycieTabeli& u, const std::string& pole_kodu, int stary, const std::string& nowy) {
    // An absent table is skipped; PRZECENY and P_CZESC may be missing.
    if (!u.ok()) return;
    xbase::Table& t = u.t();
    int porzadek = t.order();
    t.set_order(0);
    // Matching record numbers are collected first and written in a second pass, so no field
    // changes during the scan. The order in force is restored at the end.
    std::vector<std::uint32_t> wiersze;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && wartosc_kodu(pole(t, pole_kodu)) == stary) wiersze.push_back(t.recno());
    u.wybierz();
    for (std::uint32_t n : wiersze) {
        t.go(n);
        // A row that cannot be locked keeps the old code.
        if (!core::CHRON_REK(5)) continue;
        ustaw_pole(t, pole_kodu, nowy);
        core::ODBLOK(u.alias());
    }
    t.set_order(porzadek);
}

bool znajdz_karte(xbase::Table& karty, int kod) { return catalogue::szukaj_kodu(karty, core::rs().KODY, kod); }

void zamien(const Zamiana& z, UzycieTabeli& karty, UzycieTabeli& kody, UzycieTabeli& obrot, UzycieTabeli& przeceny,
            UzycieTabeli& czesciowe, UzycieTabeli& kody_zw) {
    const int stary = wartosc_kodu(z.stary), nowy = wartosc_kodu(z.nowy);
    xbase::Table& k = karty.t();
    std::string barkod_nowej;
    // The new code is looked up before the old one because the lookup moves the record pointer;
    // the old card's record is saved just below so it can be revisited later.
    if (znajdz_karte(k, nowy)) barkod_nowej = core::ALLTRIM(pole(k, "KOD_KASA"));
    // With no card for the old code, nothing is moved, but the caller still marks the row done.
    if (!znajdz_karte(k, stary)) return;
    const std::uint32_t stara_karta = k.recno();
    const std::string barkod_starej = core::ALLTRIM(pole(k, "KOD_KASA"));
    core::SavedArea ekran = core::RAMKA(9, 14, 13, 65);
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    s.put(10, 16, core::ALLTRIM(z.stary) + " - " + core::ALLTRIM(pole(k, "NAZWA")), a);
    s.put(11, 16, "ZAMIANA KODÓW TOWARU"_mz, a);
    console::console().refresh();

    // The barcodes the new code has already.
    xbase::Table& kd = kody.t();
    std::set<std::string> ma_nowy;
    std::vector<std::uint32_t> starego;
    for (kd.go_top(); !kd.eof(); kd.skip()) {
        if (kd.deleted()) continue;
        int kod = wartosc_kodu(pole(kd, "KOD_Z"));
        if (kod == nowy) ma_nowy.insert(core::ALLTRIM(pole(kd, "KOD_K")));
        if (kod == stary) starego.push_back(kd.recno());
    }
    kody.wybierz();
    for (std::uint32_t n : starego) {
        kd.go(n);
        if (!core::CHRON_REK(5)) continue;
        std::string kk = core::ALLTRIM(pole(kd, "KOD_K"));
        // For example, old code 120 has barcodes A and B, and new code 340 already has B. Row A
        // moves to 340; row B is cleared entirely so the barcode does not appear twice.
        if (kk.empty()) {
            ustaw_pole(kd, "KOD_Z", "");
            ustaw_pole(kd, "W_KASIE", "");
        } else if (ma_nowy.count(kk)) {
            ustaw_pole(kd, "KOD_Z", "");
            ustaw_pole(kd, "KOD_K", "");
            ustaw_pole(kd, "W_KASIE", "");
        } else {
            ustaw_pole(kd, "KOD_Z", z.nowy);
            // The old card's own barcode stays the main barcode of the code.
            ustaw_pole(kd, "W_KASIE", kk == barkod_starej && barkod_nowej.empty() ? "" : "d");
        }
        core::ODBLOK(kody.alias());
    }

    s.put(11, 16, "ZAMIANA OBROTÓW TOWARU"_mz, a);
    console::console().refresh();
    // Moved by the numeric code, so rows whose code text differs only in form also move.
    przenies(obrot, "KOD", stary, z.nowy);
    przenies(przeceny, "KOD", stary, z.nowy);
    przenies(czesciowe, "KOD", stary, z.nowy);

    k.go(stara_karta);
    karty.wybierz();
    if (core::CHRON_REK(5)) {
        // When the new code has no main barcode (including when it has no card), the old card is
        // renumbered and keeps its barcode. Otherwise the old card is blanked and deleted.
        if (barkod_nowej.empty()) {
            ustaw_pole(k, "KOD", z.nowy);
        } else {
            ustaw_pole(k, "KOD", "");
            ustaw_pole(k, "KOD_KASA", "");
            k.delete_record();
        }
        core::ODBLOK(karty.alias());
    }
    // The lambda selects KODY_ZW first so that APPEND_B appends there; the old code is recorded
    // only if the append succeeds.
    if (kody_zw.ok() && [&] { kody_zw.wybierz(); return core::APPEND_B(5); }()) {
        ustaw_pole(kody_zw.t(), "KOD", z.stary);
        core::ODBLOK(kody_zw.alias());
    }
    core::REST_EK(ekran);
}

}  // namespace

void POLACZ_KODY() {
    core::RunState& r = core::rs();
    const std::string katalog = r.SCIEZKA;
    // Without the queue table there is nothing to do, and nothing is shown.
    if (!sys::file_exists(katalog + "ZAMIANY.DBF")) return;
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = "ZAMIANY";
    // The index is requested only when its file exists.
    op.indeks = sys::file_exists(katalog + "ZAMIANY.CDX");
    if (!core::OTWORZ_DBF(katalog + "ZAMIANY", false, 5, op)) return;
    xbase::Table& zt = *o.table();
    std::vector<Zamiana> zamiany;
    zt.set_order(0);
    for (zt.go_top(); !zt.eof(); zt.skip()) {
        // Rows already finished, and rows with either code blank, are left out; STER is carried
        // into skasowany.
        if (zt.deleted() || pole(zt, "STER_2") == "*") continue;
        if (core::ALLTRIM(pole(zt, "KOD_STARY")).empty() || core::ALLTRIM(pole(zt, "KOD_NOWY")).empty()) continue;
        zamiany.push_back({zt.recno(), pole(zt, "KOD_STARY"), pole(zt, "KOD_NOWY"), pole(zt, "STER") == "*"});
    }
    // Every exit after the open goes through here so ZAMIANY is closed.
    auto koniec = [&] {
        if (o.select("ZAMIANY")) o.close();
    };
    if (zamiany.empty()) return koniec();

    // The old codes deleted from the devices first.
    if (std::any_of(zamiany.begin(), zamiany.end(), [](const Zamiana& z) { return !z.skasowany; })) {
        std::optional<ListyUrzadzen> l = listy_urzadzen(katalog);
        if (!l) return koniec();
        std::vector<std::string> kody;
        for (const Zamiana& z : zamiany)
            if (!z.skasowany) kody.push_back(z.stary);
        for (const UrzadzenieKasowe& u : l->kasy)
            if (!usun_towary(u, kody, katalog)) return koniec();
        // STER is set and committed row by row only after every device succeeded.
        for (Zamiana& z : zamiany) {
            if (z.skasowany) continue;
            zt.go(z.rekord);
            ustaw_pole(zt, "STER", "*");
            zt.commit();
            z.skasowany = true;
        }
        // If this fails the catalogue is not touched, but STER is already set, so the next run
        // does not delete from the devices again.
        if (!raporty_skasowan(*l, katalog)) return koniec();
    }

    {
        UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        UzycieTabeli kody("KODY_P", r.SCIEZKA + "KODY");
        UzycieTabeli obrot(r.OBROT, r.SCIEZKA + r.OBROT);
        UzycieTabeli przeceny("PRZECENY", r.SCIEZKA + "PRZECENY");
        UzycieTabeli czesciowe("P_CZESC", r.SCIEZKA + "P_CZESC");
        UzycieTabeli kody_zw("KODY_ZW", r.SCIEZKA + "KODY_ZW");
        // Cards, barcodes and turnover are required; the other three tables are optional.
        if (!karty.ok() || !kody.ok() || !obrot.ok()) return koniec();
        for (const Zamiana& z : zamiany) {
            zamien(z, karty, kody, obrot, przeceny, czesciowe, kody_zw);
            xbase::Table& t = *o.table("ZAMIANY");
            t.go(z.rekord);
            // STER_2 is committed after each row, so an interruption leaves only unfinished rows
            // for the next run.
            ustaw_pole(t, "STER_2", "*");
            t.commit();
        }
    }
    koniec();
}

namespace {

// One pair of cards found with one barcode (or one code).
struct Para {
    // The _l fields are the left card of the list and the _p fields the right one.
    std::string kod_l, kod_p, kk_l, kk_p, nazwa_l, nazwa_p;
    core::Decimal cena_l, cena_p;
};

struct Kolejka {
    std::vector<std::pair<std::string, std::string>> wiersze;  // old, new (STER_2 blank)
    // stary tells whether kod is queued as an old code; docelowy returns the old code whose target
    // is kod, or nullptr.
    bool stary(int kod) const {
        return std::any_of(wiersze.begin(), wiersze.end(), [&](auto& w) { return wartosc_kodu(w.first) == kod; });
    }
    const std::string* docelowy(int kod) const {
        for (auto& w : wiersze)
            if (wartosc_kodu(w.second) == kod) return &w.first;
        return nullptr;
    }
    bool w_kolejce(int kod) const { return stary(kod) || docelowy(kod); }
};

Kolejka czytaj_kolejke(xbase::Table& z) {
    Kolejka k;
    z.set_order(0);
    for (z.go_top(); !z.eof(); z.skip())
        if (!z.deleted() && pole(z, "STER_2") != "*") k.wiersze.push_back({pole(z, "KOD_STARY"), pole(z, "KOD_NOWY")});
    return k;
}

// The numeric value of the first 13 (12) characters of a barcode, as text
// comparable in order.
std::string wartosc_kodu_kreskowego(std::string_view kk, std::size_t dlugosc) {
    // With length 12, "005901234123" strips to "5901234123" and pads to "00000000005901234123". A
    // first non-digit cuts the text, and no digits or only zeros give "0".
    std::string s = core::ALLTRIM(kk.substr(0, std::min(kk.size(), dlugosc)));
    std::size_t i = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    s.resize(i);
    std::size_t zera = s.find_first_not_of('0');
    s = zera == std::string::npos ? "0" : s.substr(zera);
    return core::pad_left(s, 20, '0');
}

std::vector<Para> znajdz_pary(xbase::Table& karty, const Kolejka& kolejka, bool obetnij) {
    struct Karta {
        std::string klucz, kod, kk, nazwa;
        core::Decimal cena;
    };
    std::vector<Karta> wszystkie;
    // Without a CENA_D field every price is Decimal().
    int f_cena = karty.field_index("CENA_D");
    karty.set_order(0);
    for (karty.go_top(); !karty.eof(); karty.skip()) {
        if (karty.deleted()) continue;
        Karta k{"", pole(karty, "KOD"), pole(karty, "KOD_KASA"), pole(karty, "NAZWA"),
                f_cena >= 0 ? core::Decimal::from_field(karty, f_cena) : core::Decimal()};
        wszystkie.push_back(k);
    }
    std::vector<Para> pary;
    auto przebieg = [&](bool po_kodzie_kreskowym) {
        std::vector<Karta> l;
        for (Karta k : wszystkie) {
            if (po_kodzie_kreskowym) {
                if (core::ALLTRIM(k.kk).empty()) continue;
                k.klucz = wartosc_kodu_kreskowego(k.kk, obetnij ? 12 : 13);
            } else {
                if (core::ALLTRIM(k.kod).empty()) continue;
                // The code key is the numeric value padded to 8 digits, so 42 becomes "00000042".
                k.klucz = core::pad_left(std::to_string(wartosc_kodu(k.kod)), 8, '0');
            }
            l.push_back(k);
        }
        // Only neighbours after sorting are paired, so three cards with one key give two pairs,
        // 1-2 and 2-3. The stable sort keeps table order among equal keys.
        std::stable_sort(l.begin(), l.end(), [](const Karta& a, const Karta& b) { return a.klucz < b.klucz; });
        for (std::size_t i = 1; i < l.size(); ++i) {
            const Karta &a = l[i - 1], &b = l[i];
            if (a.klucz != b.klucz) continue;
            // A pair is skipped if either code is already queued, as old or as target.
            if (kolejka.w_kolejce(wartosc_kodu(a.kod)) || kolejka.w_kolejce(wartosc_kodu(b.kod))) continue;
            pary.push_back({a.kod, b.kod, a.kk, b.kk, a.nazwa, b.nazwa, a.cena, b.cena});
        }
    };
    // The barcode pass runs before the code pass, so the same two cards can be listed twice.
    przebieg(true);
    przebieg(false);
    return pary;
}

std::string wiersz_pary(const Para& p) {
    // Each side is code 5, barcode 13 and name cut to 16, separated by blanks: 36 characters per
    // side.
    return core::pad_left(core::ALLTRIM(p.kod_l), 5) + " " + core::pad_right(p.kk_l, 13) + " " +
           core::pad_right(p.nazwa_l, 16).substr(0, 16) + std::string("│"_mz) + core::pad_left(core::ALLTRIM(p.kod_p), 5) + " " +
           core::pad_right(p.kk_p, 13) + " " + core::pad_right(p.nazwa_p, 16).substr(0, 16);
}

}  // namespace

int POPRAW_KODY(int tryb, int, int) {
    // Only the exception call looks at the key; F2, F4, F10 and Esc end the chooser, and any other
    // key keeps it running.
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    int k = console::console().last_key();
    if (k == console::key::F2 || k == console::key::F4 || k == console::key::F10 || k == console::key::Esc)
        return console::chooser::Leave;
    return console::chooser::GoOn;
}

void BLEDNE_KODY() {
    core::RunState& r = core::rs();
    int n = core::WYBIERZ_SKLEP();
    // One shop at a time: no choice, or the all-shops choice, returns.
    if (n == 0 || n == core::kWszystkieSklepy) return;
    // Called with the chosen shop's number before r.SCIEZKA is read below.
    core::ZMIENNE(r.TAB_S[static_cast<std::size_t>(n - 1)].numer);
    if (!sys::file_exists(r.SCIEZKA + "ZAMIANY.DBF")) {
        core::KOMUNIK({"BRAK PLIKU ZAMIANY", "KONIECZNE INDEKSOWANIE"});
        return;
    }
    UzycieTabeli zamiany("ZAMIANY", r.SCIEZKA + "ZAMIANY");
    if (!zamiany.ok()) return;
    std::vector<Para> pary;
    Kolejka kolejka = czytaj_kolejke(zamiany.t());
    {
        UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        if (!karty.ok()) return;
        core::SavedArea ekran = core::RAMKA(10, 24, 12, 55);
        console::console().screen().put(11, 26, "Sprawdzanie kodów - czekaj..."_mz, console::parse_colour("W+/B"));
        console::console().refresh();
        pary = znajdz_pary(karty.t(), kolejka, sys::file_exists(r.SCIEZKA + "OBETNIJ.QL"));
        core::REST_EK(ekran);
    }
    if (pary.empty()) {
        core::KOMUNIK({std::string("BRAK BŁĘDNYCH KODÓW"_mz)}, "W+/B");
        return;
    }
    // The whole screen is saved here and restored when the loop ends.
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(3, 1, 21, 78);
    core::SROD(3, " ZDUBLOWANE KODY NA SKLEPIE ");
    core::PODPO("F2:Likwidacja kodu z lewej strony:F4:Likwidacja kodu z prawej strony:F10:Rezygnacja");
    int start = 1;
    while (!pary.empty()) {
        std::vector<std::string> wiersze;
        for (const Para& p : pary) wiersze.push_back(wiersz_pary(p));
        console::ListChooserOptions lo;
        // Clamped because pairs are removed as the operator goes.
        lo.start = std::min<int>(start, static_cast<int>(wiersze.size()));
        // Shows both prices of the highlighted pair on row 20, then leaves the key handling to
        // POPRAW_KODY.
        lo.handler_fn = [&](int tryb, int element, int wiersz) {
            if (element >= 1 && element <= static_cast<int>(pary.size())) {
                const Para& p = pary[static_cast<std::size_t>(element - 1)];
                auto& s = console::console().screen();
                console::Attr a = console::parse_colour("W+/B");
                s.put(20, 3, core::pad_right("CENA:" + p.cena_l.str(10, 2), 37), a);
                s.put(20, 41, core::pad_right("CENA:" + p.cena_p.str(10, 2), 36), a);
            }
            return POPRAW_KODY(tryb, element, wiersz);
        };
        int el = console::list_chooser(console::Region{5, 2, 18, 77}, wiersze, lo);
        int k = console::console().last_key();
        if (k != console::key::F2 && k != console::key::F4) break;
        // A result of 0 falls back to the starting element.
        if (el == 0) el = lo.start;
        start = el;
        const Para& p = pary[static_cast<std::size_t>(el - 1)];
        // F2 retires the left code into the right one, and F4 the right into the left: on pair 120
        // and 340, F2 queues 120 to 340.
        std::string stary = k == console::key::F2 ? p.kod_l : p.kod_p;
        std::string nowy = k == console::key::F2 ? p.kod_p : p.kod_l;
        // A refused choice keeps the pair in the list.
        if (kolejka.stary(wartosc_kodu(stary))) {
            core::KOMUNIK({"KOD " + core::ALLTRIM(stary), "JEST PRZYGOTOWANY DO ZLIKWIDOWANIA"});
            continue;
        }
        if (const std::string* inny = kolejka.docelowy(wartosc_kodu(stary))) {
            core::KOMUNIK({"KOD " + core::ALLTRIM(stary), "JEST KODEM DOCELOWYM", "DLA KODU " + core::ALLTRIM(*inny)});
            continue;
        }
        zamiany.wybierz();
        // If no record can be appended, the pair stays and nothing is queued.
        if (!core::APPEND_B(5)) continue;
        ustaw_pole(zamiany.t(), "KOD_STARY", stary);
        ustaw_pole(zamiany.t(), "KOD_NOWY", nowy);
        ustaw_pole(zamiany.t(), "DATA", sys::today().text());
        core::ODBLOK(zamiany.alias());
        // The local queue is updated so that later choices on the same codes are refused.
        kolejka.wiersze.push_back({stary, nowy});
        pary.erase(pary.begin() + (el - 1));
    }
    core::REST_EK(ekran);
}

}  // namespace torva::devices
