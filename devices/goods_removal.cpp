/*
 * Runs the register menu item that removes goods cards which have no stock operations.
 * KASUJ_W_KASACH asks for confirmation, optionally reindexes, and scans the cards with zbedne. It
 * then shows the list, where DO_KASOWANIA ends the chooser on the action keys. F8 hands the marked
 * rows, sorted by code, to LIKWIDUJ_Z_KASY. That function follows a fixed order: open-receipt
 * check, counter clearing, deletion from every device, read-back check, and only then card
 * deletion and freeing of the codes in KODY, KODY_ZW and ZAMIANY. Rows flagged blad survive each
 * later step.
 */
#include "devices/goods_removal.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/print_job.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/goods_posnet.h"
#include "devices/goods_record.h"
#include "devices/goods_transfer.h"
#include "devices/register_settings.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using catalogue::UzycieTabeli;
using catalogue::wartosc_kodu;

namespace {

// The box of the removal's steps, each marked "OK" when done.
struct KrokiLikwidacji {
    // This holds the screen under the box; the destructor restores it, so every return from
    // LIKWIDUJ_Z_KASY clears the box.
    core::SavedArea ekran;
    const std::string kKroki[5] = {std::string("Kontrola ustawień kas"_mz), std::string("Odczyt sprzedaży"_mz),
                                   std::string("Kasowanie towarów"_mz), "Kontrola kasowania", "Likwidacja kartotek"};
    KrokiLikwidacji() {
        ekran = core::RAMKA(8, 24, 15, 55);
        auto& s = console::console().screen();
        console::Attr a = console::parse_colour("W+/B");
        s.put(8, 30, " POSTĘP LIKWIDACJI "_mz, a);
        for (int i = 0; i < 5; ++i) s.put(9 + i, 26, kKroki[i], a);
        console::console().refresh();
    }
    void ok(int krok) {
        // Step krok (0-4) is marked on row 9+krok, beside its label.
        console::console().screen().put(9 + krok, 50, "OK", console::parse_colour("GR+/B"));
        console::console().refresh();
    }
    ~KrokiLikwidacji() { core::REST_EK(ekran); }
};

// The cards with a code and no stock operation; nothing when the scan was
// stopped with Esc.
std::optional<std::vector<KartaZbedna>> zbedne(xbase::Table& karty, xbase::Table& obrot, xbase::Table& kody) {
    // Any non-deleted OBROT row for a code excludes that code's card from the list.
    std::set<int> z_obrotem;
    obrot.set_order(0);
    for (obrot.go_top(); !obrot.eof(); obrot.skip())
        if (!obrot.deleted()) z_obrotem.insert(wartosc_kodu(pole(obrot, "KOD")));
    // This counts, per card code, the additional barcodes marked "d" or "D"; rows are sorted by
    // this count.
    std::map<int, int> dodatkowe;
    for (kody.go_top(); !kody.eof(); kody.skip()) {
        std::string w = pole(kody, "W_KASIE");
        if (!kody.deleted() && (w == "d" || w == "D")) ++dodatkowe[wartosc_kodu(pole(kody, "KOD_Z"))];
    }
    std::vector<KartaZbedna> l;
    core::SavedArea ekran = core::RAMKA(10, 20, 13, 59);
    auto& s = console::console().screen();
    s.put(10, 24, " LISTA TOWARÓW BEZ OBROTÓW "_mz, console::parse_colour("W+/B"));
    std::uint32_t wszystkie = karty.record_count(), n = 0;
    karty.set_order(0);
    for (karty.go_top(); !karty.eof(); karty.skip(), ++n) {
        // Every 200 records, the bar is redrawn and Esc is polled; Esc restores the screen and
        // discards the scan.
        if (n % 200 == 0) {
            // The bar is 36 cells wide: at record 400 of 1200 it is 12 cells long. The unsigned
            // long long multiplication keeps 36*n from overflowing.
            int szer = wszystkie ? static_cast<int>(36ull * n / wszystkie) : 0;
            s.put(12, 22, std::string(static_cast<std::size_t>(szer), ' '), console::parse_colour("N/GR*"));
            console::console().refresh();
            if (core::INKEY_TRAP() == console::key::Esc) {
                core::REST_EK(ekran);
                return std::nullopt;
            }
        }
        if (karty.deleted()) continue;
        int kod = wartosc_kodu(pole(karty, "KOD"));
        if (kod <= 0 || z_obrotem.count(kod)) continue;
        KartaZbedna k;
        k.kod = pole(karty, "KOD");
        // KOD_KASA is shown blank when it is just the card's own code, such as "00042" for code
        // 42. Real barcodes longer than 5 characters stay visible.
        k.kod_kasa = wartosc_kodu(pole(karty, "KOD_KASA")) == kod && core::ALLTRIM(pole(karty, "KOD_KASA")).size() <= 5
                         ? std::string()
                         : pole(karty, "KOD_KASA");
        k.nazwa = pole(karty, "NAZWA");
        k.rekord = karty.recno();
        // operator[] yields 0 for codes without additional barcodes.
        k.kody_d = dodatkowe[kod];
        l.push_back(k);
    }
    core::REST_EK(ekran);
    // Cards with the most additional barcodes come first, then cards by name.
    std::stable_sort(l.begin(), l.end(), [](const KartaZbedna& a, const KartaZbedna& b) {
        if (a.kody_d != b.kody_d) return a.kody_d > b.kody_d;
        return a.nazwa < b.nazwa;
    });
    return l;
}

void wydruk(const std::vector<KartaZbedna>& l) {
    // Choice 0 (cancel) prints nothing, 1 prints only marked rows, and 2 prints every row with
    // marked ones starred.
    int w = core::maly_wybor(" WYDRUK ", {" ZAZNACZONE DO LIKWIDACJI ", " KOMPLETNE ZESTAWIENIE    "});
    if (w == 0 || !core::DRUKARKA()) return;
    int wiersz = 0;
    auto naglowek = [&] {
        core::druk_at(0, 0, "KARTOTEKI DO LIKWIDACJI");
        core::druk_at(2, 0, "KOD   KOD KRESKOWY  NAZWA");
        wiersz = 3;
    };
    naglowek();
    for (const KartaZbedna& k : l) {
        if (w == 1 && !k.zaznaczona) continue;
        // The page breaks after 58 lines and the header is repeated.
        if (wiersz >= 58) {
            core::druk_eject();
            naglowek();
        }
        core::druk_at(wiersz++, 0, core::pad_left(core::ALLTRIM(k.kod), 5) + " " + core::pad_right(k.kod_kasa, 13) + " " +
                                       core::pad_right(k.nazwa, 30) + (k.zaznaczona ? " *" : ""));
    }
    core::KDRUK();
}

// The last column shows "B" for a row kept by the removal, "*" for a marked row, and a blank
// otherwise.
std::string wiersz_listy(const KartaZbedna& k) {
    const std::string b(std::string("│"_mz));
    return core::pad_left(core::ALLTRIM(k.kod), 5) + b + core::pad_right(k.kod_kasa, 13) + b +
           core::pad_right(k.nazwa, 30) + b + core::pad_left(std::to_string(k.kody_d), 3) + b +
           (k.blad ? "B" : k.zaznaczona ? "*" : " ");
}

}  // namespace

// Only exception calls act. The listed keys end the chooser so that KASUJ_W_KASACH can read
// last_key and act on it, and all other keys keep browsing.
int DO_KASOWANIA(int tryb, int, int) {
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    int k = console::console().last_key();
    if (k == console::key::F2 || k == console::key::F4 || k == console::key::F5 || k == console::key::F6 ||
        k == console::key::F8 || k == console::key::F10 || k == console::key::Esc)
        return console::chooser::Leave;
    return console::chooser::GoOn;
}

void KASUJ_W_KASACH(const std::function<bool()>& indeksuj) {
    core::RunState& r = core::rs();
    int k = core::KOMUNIK({std::string(" USUWANIE Z KAS TOWARÓW ZBĘDNYCH "_mz), std::string("Kontynuować ( T/N )? "_mz)},
                          "W+/B");
    // Only "T" or "t" proceeds.
    if (k != 'T' && k != 't') return;
    // An empty function skips reindexing; a reindex that returns false stops before any table is
    // opened.
    if (indeksuj && !indeksuj()) return;
    std::vector<KartaZbedna> lista;
    {
        UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        UzycieTabeli obrot(r.OBROT, r.SCIEZKA + r.OBROT);
        UzycieTabeli kody("KODY_L", r.SCIEZKA + "KODY");
        if (!karty.ok() || !obrot.ok() || !kody.ok()) return;
        auto l = zbedne(karty.t(), obrot.t(), kody.t());
        if (!l) return;
        lista = std::move(*l);
    }
    if (lista.empty()) {
        core::KOMUNIK({"Brak kartotek do likwidacji"}, "W+/B");
        return;
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(2, 1, 21, 78);
    core::SROD(2, " LISTA TOWARÓW BEZ OBROTÓW "_mz);
    core::PODPO("F2:Wydruk :F4:Typuj całość:F5:Typow.ręczne:F6:Skasuj typ.:F8:Usuwaj kart.:F10:Bez usuwania"_mz);
    int start = 1;
    for (;;) {
        std::vector<std::string> wiersze;
        // The rows are rebuilt on each pass so that changed marks show.
        for (const KartaZbedna& z : lista) wiersze.push_back(wiersz_listy(z));
        console::ListChooserOptions lo;
        lo.start = start;
        lo.handler_fn = DO_KASOWANIA;
        int el = console::list_chooser(console::Region{3, 2, 20, 77}, wiersze, lo);
        int key = console::console().last_key();
        (void)el;
        // The cursor returns to the chosen row, never below 1.
        start = std::max(1, el);
        if (key == console::key::F4) {
            for (auto& z : lista) z.zaznaczona = true;
        } else if (key == console::key::F6) {
            for (auto& z : lista) z.zaznaczona = false;
        } else if (key == console::key::F5 && el >= 1) {
            lista[static_cast<std::size_t>(el - 1)].zaznaczona = !lista[static_cast<std::size_t>(el - 1)].zaznaczona;
            // After toggling, the cursor moves one row down, clamped to the last row, so repeated
            // F5 marks consecutive rows.
            start = std::min<int>(el + 1, static_cast<int>(lista.size()));
        } else if (key == console::key::F2) {
            wydruk(lista);
        } else if (key == console::key::F8) {
            std::vector<KartaZbedna> zaznaczone;
            for (const auto& z : lista)
                if (z.zaznaczona) zaznaczone.push_back(z);
            if (zaznaczone.empty()) {
                core::KOMUNIK({"Nie zaznaczono kartotek", "do likwidacji w kasach"});
                continue;
            }
            std::sort(zaznaczone.begin(), zaznaczone.end(),
                      [](const KartaZbedna& a, const KartaZbedna& b) { return wartosc_kodu(a.kod) < wartosc_kodu(b.kod); });
            // The list closes after one removal attempt, whatever the result.
            LIKWIDUJ_Z_KASY(zaznaczone);
            break;
        } else {
            // F10, Esc and any other ending key leave without removing.
            break;
        }
    }
    core::REST_EK(ekran);
}

bool LIKWIDUJ_Z_KASY(std::vector<KartaZbedna>& wiersze) {
    core::RunState& r = core::rs();
    const std::string katalog = r.SCIEZKA;
    std::optional<ListyUrzadzen> l = listy_urzadzen(katalog);
    // Nothing can be done without KONFIG's device list.
    if (!l) return false;
    KrokiLikwidacji kroki;
    // With a receipt open in a register, nothing is deleted.
    if (WYSTAWIONO_PARAGON(*l)) {
        core::KOMUNIK({std::string("OPERACJA MOŻE BYĆ WYKONANA"_mz), "PO RAPORCIE FISKALNYM"});
        return false;
    }
    kroki.ok(0);
    if (!CZYSC_LICZNIKI(*l)) return false;
    kroki.ok(1);

    UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!karty.ok()) return false;
    xbase::Table& kt = karty.t();
    // The highest code of the shop is never removed.
    int najwyzszy = 0;
    kt.set_order(0);
    for (kt.go_top(); !kt.eof(); kt.skip())
        if (!kt.deleted()) najwyzszy = std::max(najwyzszy, wartosc_kodu(pole(kt, "KOD")));
    std::vector<std::string> linie;
    std::vector<TowarDoUsuniecia> towary;
    for (KartaZbedna& w : wiersze) {
        // A marked card that has disappeared stops the removal before any device is touched.
        if (!catalogue::szukaj_kodu(kt, r.KODY, wartosc_kodu(w.kod)) || kt.deleted()) {
            core::KOMUNIK({"BRAK KARTOTEKI:" + core::ALLTRIM(w.kod)});
            return false;
        }
        if (wartosc_kodu(w.kod) == najwyzszy) {
            w.blad = true;
            continue;
        }
        linie.push_back("$" + core::ALLTRIM(w.kod));
        // A packaging record is found by the card's internal code.
        towary.push_back({w.kod, pole(kt, "RODZAJT") == "O" ? core::ALLTRIM(pole(kt, "KOD")) : std::string()});
    }
    // Once every row is excluded, no device is contacted.
    for (const UrzadzenieKasowe& u : l->kasy) {
        if (linie.empty()) break;
        // Posnet devices get the code pairs directly. Other devices run KTOWAR.EXE and then
        // KDBARKOD.EXE, each with a WEJSCIE.TXT rewritten from the same "$code" lines for that
        // slot.
        if (u.posnet()) {
            if (!usun_towary_posnet(u, towary)) return false;
            continue;
        }
        for (const char* narzedzie : {"KTOWAR.EXE", "KDBARKOD.EXE"}) {
            plik_wejscia(katalog, "WEJSCIE.TXT", u.slot, linie);
            WywolanieNarzedzia w;
            w.narzedzie = narzedzie;
            w.wejscie = "WEJSCIE.TXT";
            int wynik = URUCHOM_NARZEDZIE(w, katalog);
            // A failing tool ends the removal before any card is deleted.
            if (wynik != 0) {
                BLEDY(wynik, 0, "LIKWIDUJ_Z_KASY");
                return false;
            }
        }
        // Price checkers print nothing.
        if (u.slot <= 5 && !raport_skasowan(u, katalog)) return false;
    }
    kroki.ok(2);

    for (const UrzadzenieKasowe& u : l->kasy) {
        if (u.posnet()) continue;
        for (KartaZbedna& w : wiersze) {
            // Rows already kept and codes at or above MAX_PLU are not read back.
            if (w.blad || wartosc_kodu(w.kod) >= r.MAX_PLU) continue;
            std::string linia;
            const int wynik = odczytaj_towar(u, w.kod, linia, katalog);
            // Results 202 and -1 leave the row to be deleted. Result 0 is a successful read, so
            // the goods are still in the device and the card is kept.
            if (wynik == 202 || wynik == -1) continue;
            if (wynik == 0) {
                w.blad = true;
                continue;
            }
            // A read that failed cannot tell that the goods are gone: the
            // removal ends with every card kept.
            BLEDY(wynik, 0, "LIKWIDUJ_Z_KASY");
            return false;
        }
    }
    kroki.ok(3);

    UzycieTabeli kody("KODY_L", r.SCIEZKA + "KODY");
    UzycieTabeli kody_zw("KODY_ZW", r.SCIEZKA + "KODY_ZW");
    UzycieTabeli zamiany("ZAMIANY", r.SCIEZKA + "ZAMIANY", true);
    for (KartaZbedna& w : wiersze) {
        if (w.blad) continue;
        const int kod = wartosc_kodu(w.kod);
        // A card that can no longer be found, or cannot be locked within the retry count, is left
        // as it is.
        if (!catalogue::szukaj_kodu(kt, r.KODY, kod)) continue;
        karty.wybierz();
        if (!core::CHRON_REK(5)) continue;
        kt.delete_record();
        core::ODBLOK(karty.alias());
        // The freed code is appended to KODY_ZW.
        if (kody_zw.ok()) {
            kody_zw.wybierz();
            if (core::APPEND_B(5)) {
                ustaw_pole(kody_zw.t(), "KOD", w.kod);
                core::ODBLOK(kody_zw.alias());
            }
        }
        if (kody.ok()) {
            xbase::Table& kd = kody.t();
            // The matching KODY record numbers are collected first and then visited one by one to
            // be changed.
            std::vector<std::uint32_t> n;
            for (kd.go_top(); !kd.eof(); kd.skip())
                if (!kd.deleted() && wartosc_kodu(pole(kd, "KOD_Z")) == kod) n.push_back(kd.recno());
            kody.wybierz();
            for (std::uint32_t rec : n) {
                kd.go(rec);
                if (!core::CHRON_REK(5)) continue;
                std::string wk = pole(kd, "W_KASIE");
                // An additional barcode ("d"/"D") keeps its row: its barcode moves to KOD_USUN and
                // the row is marked "k". A row with blank W_KASIE is unlinked from the card. Other
                // rows are not changed.
                if (wk == "d" || wk == "D") {
                    ustaw_pole(kd, "KOD_USUN", pole(kd, "KOD_K"));
                    ustaw_pole(kd, "KOD_K", "");
                    ustaw_pole(kd, "W_KASIE", "k");
                } else if (core::ALLTRIM(wk).empty()) {
                    ustaw_pole(kd, "KOD_Z", "");
                    ustaw_pole(kd, "KOD_K", "");
                }
                core::ODBLOK(kody.alias());
            }
        }
        if (zamiany.ok()) {
            zamiany.wybierz();
            if (core::APPEND_B(5)) {
                // The removal is recorded in ZAMIANY with the old code, both STER markers set to
                // "*" and today's date.
                ustaw_pole(zamiany.t(), "KOD_STARY", w.kod);
                ustaw_pole(zamiany.t(), "STER", "*");
                ustaw_pole(zamiany.t(), "STER_2", "*");
                ustaw_pole(zamiany.t(), "DATA", sys::today().text());
                core::ODBLOK(zamiany.alias());
            }
        }
    }
    kroki.ok(4);
    return true;
}

}  // namespace torva::devices
