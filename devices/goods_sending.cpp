/*
 * Sends goods cards from the shop's card table to its registers and price checkers, driven by
 * per-device flag fields K_n on each card ("1", "2" or "3"). WERYFIKACJA runs menu items 1-3. It
 * builds the work list from those flags (in mode 3, after the " DO ZMIANY CEN " list is confirmed
 * with F2), and DO_ELZAB sends each card. Each accepted device has its flag cleared and its mark
 * set on a GRAFIKA/LOG row. ZM_CEN sends one card's new price to the devices flagged "3" and
 * updates CENA_KASA. With zapis, it also writes PRZECENY and OBROT rows, updates stocks and
 * rebuilds today's repricing document. NIE_LICZ gives the quantity that is left out of the
 * repriced stock.
 */
#include "devices/goods_sending.h"
#include "devices/register_settings.h"

#include "catalogue/repricing_document.h"

#include "catalogue/codes.h"
#include "catalogue/price_labels.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/closing_note.h"
#include "core/codepages.h"
#include "core/print_job.h"
#include "catalogue/table_use.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/goods_transfer.h"
#include "devices/tool_errors.h"
#include "devices/code_swaps.h"
#include "devices/extra_barcodes.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <optional>
#include <tuple>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using catalogue::UzycieTabeli;

namespace {

std::string dzis() { return sys::today().text(); }

// A field the table lacks is ignored.
void ustaw_liczbe(xbase::Table& t, std::string_view nazwa, core::Decimal v) {
    int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}
// A field the table lacks reads as a default Decimal.
core::Decimal liczba(const xbase::Table& t, std::string_view nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? core::Decimal() : core::Decimal::from_field(t, f);
}

// Appends a blank record to the alias's table, current and locked.
bool dopisz(const std::string& alias) {
    // Selecting the alias first makes APPEND_B add the record to that table.
    core::obszary().select(alias);
    return core::APPEND_B(5);
}

// The change-log row of the current card; its record number, 0 when it
// could not be written.
std::uint32_t dopisz_log(UzycieTabeli& log, const KartaKasy& k) {
    // Returns 0 when LOG is closed or the append fails; oznacz_log then does nothing.
    if (!log.ok() || !dopisz(log.alias())) return 0;
    xbase::Table& t = log.t();
    ustaw_pole(t, "KOD", k.kod);
    ustaw_pole(t, "DATA", dzis());
    ustaw_pole(t, "GODZINA", sys::time_text().substr(0, 5));
    ustaw_liczbe(t, "CENA_D", k.cena_d);
    // The record number is kept so that oznacz_log can return to this row after each device
    // accepts the card.
    std::uint32_t n = t.recno();
    core::ODBLOK(log.alias());
    return n;
}

void oznacz_log(UzycieTabeli& log, std::uint32_t rekord, int slot) {
    if (!log.ok() || rekord == 0) return;
    xbase::Table& t = log.t();
    t.go(rekord);
    log.wybierz();
    if (!core::CHRON_REK(5)) return;
    // The log row gets "*" in K_<slot> for each device that accepted the record.
    ustaw_pole(t, "K_" + std::to_string(slot), "*");
    core::ODBLOK(log.alias());
}

// Today's repricing document "ZM_CE" rebuilt over today's PRZECENY rows
// (the caller has PRZECENY, NUMERY and DOWODY open under those names).
void przelicz_dokument() {
    const core::RunState& r = core::rs();
    const auto roznice = catalogue::roznice_zmian_cen(dzis(), r.TAB_VATU);
    catalogue::zapisz_dokument_przeceny(catalogue::kZmianyCen, dzis(), roznice, r.TAB_VATU);
}

}  // namespace

// Returns 2 on any failure and 0 on success. When no device lists, units or rates are passed in,
// they are read here; DO_ELZAB passes its own so that they are not read again for each card.
int ZM_CEN(const ListyUrzadzen* urzadzenia, bool zapis, core::Decimal ilosc_s, core::Decimal ilosc_n,
           const std::vector<std::string>* jednostki, std::string_view, const std::vector<std::string>* stawki) {
    core::RunState& r = core::rs();
    const std::string katalog = biezacy_katalog();
    std::optional<ListyUrzadzen> wlasne;
    if (!urzadzenia) {
        wlasne = listy_urzadzen(katalog);
        if (!wlasne) return 2;
        urzadzenia = &*wlasne;
    }
    KontekstRekordu kx;
    kx.po_zmianie_2019 = r.ZMIANA_VAT_2019;
    kx.stawki = stawki ? *stawki : lista_stawek(kx.po_zmianie_2019);
    kx.jednostki = jednostki ? *jednostki : jednostki_kas();
    kx.tab_vatu = r.TAB_VATU;
    kx.max_plu = r.MAX_PLU;

    auto& o = core::obszary();
    xbase::Table* karty = o.table(r.KARTOTEKA);
    // Requires the card table open with a current record.
    if (!karty || karty->eof()) return 2;
    KartaKasy k = karta_kasy(*karty, kx.tab_vatu);
    const std::string rekord = rekord_towaru(k, kx);

    UzycieTabeli log("LOG", r.SCIEZKA + "GRAFIKA/LOG");
    // The log row is written before any sending, so it exists even when no device accepts the
    // card.
    std::uint32_t wiersz_logu = dopisz_log(log, k);
    o.select(r.KARTOTEKA);
    // The card stays locked for the whole sending; every return after this point goes through
    // zwolnij.
    if (!core::CHRON_REK(5)) return 2;
    auto zwolnij = [&] { core::ODBLOK(r.KARTOTEKA); };

    for (const UrzadzenieKasowe& u : urzadzenia->kasy) {
        if (pole(*karty, u.flaga()) != "3") continue;
        WynikWysylki w = wyslij_cene(u, k, rekord, kx, katalog);
        // Any result other than Przyjete stops here. Flags already cleared for earlier devices
        // stay cleared, so those devices are not sent the card again.
        if (w != WynikWysylki::Przyjete) {
            zwolnij();
            return 2;
        }
        o.select(r.KARTOTEKA);
        // The flag is committed per device as soon as that device accepts the card.
        ustaw_pole(*karty, u.flaga(), " ");
        karty->commit();
        oznacz_log(log, wiersz_logu, u.slot);
    }

    // The old register price is read before CENA_KASA is overwritten, and becomes CENA_S and
    // CENA_Z below.
    const core::Decimal stara = liczba(*karty, "CENA_KASA");
    if (zapis) {
        UzycieTabeli przeceny("PRZECENY", r.SCIEZKA + "PRZECENY");
        UzycieTabeli obrot(r.OBROT, r.SCIEZKA + r.OBROT);
        UzycieTabeli maga(r.MAGA, r.SCIEZKA + r.MAGA);
        UzycieTabeli numery("NUMERY", r.SCIEZKA + "NUMERY");
        UzycieTabeli dowody("DOWODY", r.SCIEZKA + "DOWODY");
        // If any of these tables is missing, the function returns 2 after the devices have already
        // been updated, with CENA_KASA left unchanged.
        if (!przeceny.ok() || !obrot.ok() || !numery.ok() || !dowody.ok() || !maga.ok()) {
            zwolnij();
            return 2;
        }
        if (dopisz(przeceny.alias())) {
            xbase::Table& p = przeceny.t();
            ustaw_pole(p, "KOD", k.kod);
            ustaw_pole(p, "DATA", dzis());
            ustaw_liczbe(p, "ILOSC_S", ilosc_s);
            ustaw_liczbe(p, "ILOSC_N", ilosc_n);
            ustaw_liczbe(p, "CENA_S", stara);
            ustaw_liczbe(p, "CENA_N", k.cena_d);
            ustaw_pole(p, "STER", "*");
            core::ODBLOK(przeceny.alias());
        }
        // The OBROT row "ZM_CE" carries the repriced quantity at both prices and is followed by
        // the stock update. VAT comes straight from the card's VAT field.
        if (dopisz(obrot.alias())) {
            xbase::Table& ob = obrot.t();
            ustaw_pole(ob, "KOD", k.kod);
            ustaw_pole(ob, "DATA", dzis());
            ustaw_pole(ob, "TRESC", "ZM_CE");
            ustaw_pole(ob, "DOWOD", "  1");
            ustaw_liczbe(ob, "ILOSC", ilosc_n);
            ustaw_liczbe(ob, "CENA_D", k.cena_d);
            ustaw_liczbe(ob, "CENA_Z", stara);
            ustaw_pole(ob, "VAT", pole(*karty, "VAT"));
            ustaw_pole(ob, "RO", "c");
            core::ODBLOK(obrot.alias());
            core::OpcjeStanow os;
            os.obrot = obrot.alias();
            os.maga = maga.alias();
            core::zmien_stany(os);
        }
        o.select(r.KARTOTEKA);
        ustaw_liczbe(*karty, "CENA_KASA", k.cena_d);
        zwolnij();
        po_wysylce_karty();
        // The repricing document is rebuilt after every card, so it always covers all of today's
        // PRZECENY rows.
        przelicz_dokument();
        o.select(r.KARTOTEKA);
        return 0;
    }
    // Without zapis, only CENA_KASA changes.
    o.select(r.KARTOTEKA);
    ustaw_liczbe(*karty, "CENA_KASA", k.cena_d);
    zwolnij();
    po_wysylce_karty();
    o.select(r.KARTOTEKA);
    return 0;
}


// ---- the register menu's items 1-3 -------------------------------------------

namespace {

// One card of the work list.
struct DoWyslania {
    std::uint32_t rekord = 0;
    // grupa holds NUMER in mode 3 only, so in other modes the sort falls back to code order.
    std::string kod, grupa;
};

// All 15 flag fields are cleared on a card that no longer matches its work-list entry, so the card
// leaves later lists.
const char* const kFlagi[] = {"K_1", "K_2", "K_3", "K_4", "K_5", "K_6", "K_7", "K_8", "K_9", "K_10",
                              "I_1", "I_2", "I_3", "I_4", "I_5"};

bool do_listy(const xbase::Table& t, const ListyUrzadzen& l, int tryb) {
    for (const UrzadzenieKasowe& u : l.kasy) {
        std::string f = pole(t, u.flaga());
        // Mode 1 takes flags "1" and "2", mode 2 only "2", and mode 3 only "3". One matching
        // device is enough.
        if (tryb == 1 && (f == "1" || f == "2")) return true;
        if (tryb == 2 && f == "2") return true;
        if (tryb == 3 && f == "3") return true;
    }
    return false;
}

// The cards to send, in code order (mode 3: by group, then code).
std::vector<DoWyslania> lista_do_wyslania(xbase::Table& karty, const ListyUrzadzen& l, int tryb) {
    std::vector<DoWyslania> lista;
    const int max_plu = core::rs().MAX_PLU;
    karty.set_order(0);
    for (karty.go_top(); !karty.eof(); karty.skip()) {
        if (karty.deleted() || pole(karty, "STER") == "N") continue;
        int kod = catalogue::wartosc_kodu(pole(karty, "KOD"));
        // Deleted cards, cards with STER "N" and codes outside 1..MAX_PLU-1 are never sent.
        if (kod <= 0 || kod >= max_plu || !do_listy(karty, l, tryb)) continue;
        lista.push_back({karty.recno(), pole(karty, "KOD"), tryb == 3 ? pole(karty, "NUMER") : std::string()});
    }
    std::stable_sort(lista.begin(), lista.end(), [](const DoWyslania& a, const DoWyslania& b) {
        if (a.grupa != b.grupa) return a.grupa < b.grupa;
        return catalogue::wartosc_kodu(a.kod) < catalogue::wartosc_kodu(b.kod);
    });
    return lista;
}

core::Decimal stan_karty(const xbase::Table& karty) { return liczba(karty, "ILOSCK2"); }

// The progress box of the sending.
struct Postep {
    core::SavedArea ekran;
    Postep() {
        ekran = core::RAMKA(8, 10, 17, 69);
        auto& s = console::console().screen();
        console::Attr a = console::parse_colour("W+/B");
        s.put(9, 12, "NUMER KASY                  :", a);
        s.put(10, 12, "ILOŚĆ TOWARÓW DO PRZEKAZANIA:"_mz, a);
        s.put(11, 12, "ILOŚĆ PRZEKAZANYCH TOWARÓW  :"_mz, a);
        s.put(13, 12, "NR KODU :", a);
        s.put(14, 12, "NAZWA   :", a);
        s.put(15, 12, "CENA    :", a);
        console::console().refresh();
    }
    ~Postep() { core::REST_EK(ekran); }
    void pokaz(int slot, std::size_t wszystkie, std::size_t gotowe, const xbase::Table& k) {
        auto& s = console::console().screen();
        console::Attr a = console::parse_colour("GR+/B");
        // Slot 0 shows a blank device number; it is used while the card is being prepared.
        s.put(9, 42, core::pad_right(slot ? std::to_string(slot) : std::string(), 5), a);
        s.put(10, 42, core::pad_right(std::to_string(wszystkie), 8), a);
        s.put(11, 42, core::pad_right(std::to_string(gotowe), 8), a);
        s.put(13, 22, core::pad_right(core::ALLTRIM(pole(k, "KOD")), 8), a);
        s.put(14, 22, core::pad_right(pole(k, "NAZWA"), 30), a);
        s.put(15, 22, liczba(k, "CENA_D").str(10, 2), a);
        console::console().refresh();
    }
};

// A card's additional barcodes sent again to a tool-served register after its
// record was written anew; the result is only logged.
void dodatkowe_kody_karty(UzycieTabeli& kody, const UrzadzenieKasowe& u, const std::string& kod,
                          const std::string& katalog) {
    if (!kody.ok()) return;
    xbase::Table& t = kody.t();
    std::vector<std::string> linie;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || catalogue::wartosc_kodu(pole(t, "KOD_Z")) != catalogue::wartosc_kodu(kod)) continue;
        // Only rows of this card with W_KASIE exactly "d", K_<slot> set to "*" and a barcode of at
        // least 6 characters are sent again.
        if (pole(t, "W_KASIE") != "d" || pole(t, u.flaga()) != "*") continue;
        std::string kk = core::ALLTRIM(pole(t, "KOD_K"));
        if (kk.size() < 6) continue;
        linie.push_back("$" + pole(t, "KOD_Z") + "\t" + kk);
    }
    if (linie.empty()) return;
    plik_wejscia(katalog, "D_KODY.TXT", u.slot, linie);
    WywolanieNarzedzia w;
    w.narzedzie = "ZDBARKOD.EXE";
    w.wejscie = "D_KODY.TXT";
    // The tool's result is not checked, and the input file is removed either way.
    URUCHOM_NARZEDZIE(w, katalog);
    std::error_code ec;
    sys::remove_file(sys::resolve_path(katalog + "D_KODY.TXT"), ec);
}

// The quantity repriced of the current card (mode 3): nothing when skipped.
std::optional<core::Decimal> ilosc_przeceniona(const xbase::Table& k, core::Decimal stan) {
    core::SavedArea ekran = core::RAMKA(9, 12, 16, 67);
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    s.put(10, 14, core::pad_right(pole(k, "NAZWA"), 30), a);
    s.put(11, 14, "KOD: " + core::ALLTRIM(pole(k, "KOD")) + "   " + core::ALLTRIM(pole(k, "KOD_KASA")), a);
    s.put(13, 14, "STAN DO PRZECENY  : " + stan.str(10, 3), a);
    core::SavedArea podpo = core::PODPO("Ilość do przeceny, F10 - Pozostaje bez zmian"_mz, true, true);
    // The quantity is edited in thousandths and starts at the repricing stock, floored at 0. The
    // result 12500 becomes 12.500.
    std::int64_t ilosc = std::max<std::int64_t>(0, stan.in(3));
    for (;;) {
        std::vector<console::Field> f{console::Field::numeric(14, 14, ilosc, 3, "999999.999")};
        f[0].label = std::string("ILOŚĆ PRZECENIONA "_mz);
        console::FormResult w = console::read_form(f);
        // Esc skips this card, and DO_ELZAB moves on without repricing it.
        if (w.last_key == console::key::Esc) {
            core::REST_EK(podpo);
            core::REST_EK(ekran);
            return std::nullopt;
        }
        // F10 puts the full stock back.
        if (w.last_key == console::key::F10) ilosc = std::max<std::int64_t>(0, stan.in(3));
        if (ilosc >= 0) break;
    }
    core::REST_EK(podpo);
    core::REST_EK(ekran);
    return core::Decimal(ilosc, 3);
}

// The list " DO ZMIANY CEN " of mode 3; true when F2 sends the changes.
bool pokaz_do_zmiany_cen(xbase::Table& karty, UzycieTabeli& obrot, std::vector<DoWyslania>& lista);

}  // namespace


// Returns the quantity of the newest receipt day at the card's current price, or a default Decimal
// when there is none or when that receipt's price differs from CENA_D. Example: 10 received on D1
// at 5.00 and 4+6 on D2 at 5.20, with the card at 5.20, gives 10; with the card at 5.00 it gives
// nothing.
core::Decimal NIE_LICZ() {
    const core::RunState& r = core::rs();
    auto& o = core::obszary();
    xbase::Table* karty = o.table(r.KARTOTEKA);
    xbase::Table* ob = o.table(r.OBROT);
    if (!karty || !ob || karty->eof()) return {};
    const int kod = catalogue::wartosc_kodu(pole(*karty, "KOD"));
    const core::Decimal cena = liczba(*karty, "CENA_D");
    struct Wiersz {
        std::string data;
        std::uint32_t rekord;
        core::Decimal ilosc, cena;
    };
    std::vector<Wiersz> przyjecia;
    int porzadek = ob->order();
    std::uint32_t rekord = ob->recno();
    auto bierz = [&] {
        // Only "p"/"P" rows with a positive quantity count as receipts.
        std::string ro = pole(*ob, "RO");
        core::Decimal il = liczba(*ob, "ILOSC");
        if ((ro == "p" || ro == "P") && il.sign() > 0)
            przyjecia.push_back({pole(*ob, "DATA"), ob->recno(), il, liczba(*ob, "CENA_D")});
    };
    // The OBROT index is used when it can be set and the code is found; otherwise every row is
    // scanned.
    if (ob->set_order(r.OBROT) && ob->seek(pole(*karty, "KOD"), true)) {
        for (; !ob->eof() && catalogue::wartosc_kodu(pole(*ob, "KOD")) == kod; ob->skip()) bierz();
    } else {
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip())
            if (!ob->deleted() && catalogue::wartosc_kodu(pole(*ob, "KOD")) == kod) bierz();
    }
    // OBROT's order and position are restored because the caller may be browsing it.
    ob->set_order(porzadek);
    ob->go(rekord);
    if (przyjecia.empty()) return {};
    const Wiersz* najnowszy = &przyjecia[0];
    for (const Wiersz& w : przyjecia)
        if (std::tie(w.data, w.rekord) > std::tie(najnowszy->data, najnowszy->rekord)) najnowszy = &w;
    if (najnowszy->cena != cena) return {};
    core::Decimal suma;
    for (const Wiersz& w : przyjecia)
        if (w.data == najnowszy->data && w.cena == cena) suma += w.ilosc;
    return suma;
}

namespace {

void wydruk_do_zmiany_cen(xbase::Table& karty, const std::vector<DoWyslania>& lista) {
    if (!core::DRUKARKA()) return;
    int wiersz = 0;
    auto naglowek = [&] {
        core::druk_at(0, 0, "ZESTAWIENIE TOWARÓW DO ZMIANY CEN W CIĄGU DNIA"_mz);
        core::druk_at(1, 0, sys::today().text());
        core::druk_at(3, 0, "KOD   KOD KRESK.    NAZWA                           CENA S.  ILOŚĆ S.   CENA N.     ILOŚĆ"_mz);
        wiersz = 4;
    };
    naglowek();
    // A value no group holds, so the first row always prints its group heading.
    std::string grupa = "\x01";
    for (const DoWyslania& w : lista) {
        karty.go(w.rekord);
        if (wiersz >= 58) {
            core::druk_eject();
            naglowek();
        }
        if (w.grupa != grupa) {
            grupa = w.grupa;
            core::druk_at(++wiersz, 0, "GRUPA " + core::ALLTRIM(grupa));
            ++wiersz;
        }
        core::Decimal stan = stan_karty(karty);
        core::druk_at(wiersz++, 0,
                      core::pad_right(core::ALLTRIM(pole(karty, "KOD")), 6) + core::pad_right(pole(karty, "KOD_KASA"), 14) +
                          core::pad_right(pole(karty, "NAZWA"), 30) + liczba(karty, "CENA_KASA").str(10, 2) +
                          stan.str(10, 3) + liczba(karty, "CENA_D").str(10, 2) + (stan - NIE_LICZ()).str(10, 3));
        // The operator can stop the printout early; the job is closed either way.
        if (core::PRZERWAC(true)) break;
    }
    core::KDRUK();
}

// The list " DO ZMIANY CEN ": F2 sends the changes, F5 prints the list,
// F9 the price labels, Esc leaves without sending.
bool pokaz_do_zmiany_cen(xbase::Table& karty, UzycieTabeli&, std::vector<DoWyslania>& lista) {
    std::vector<std::string> wiersze;
    for (const DoWyslania& w : lista) {
        karty.go(w.rekord);
        const std::string k(std::string("│"_mz));
        wiersze.push_back(core::pad_right(core::ALLTRIM(pole(karty, "KOD")), 5) + k + core::pad_right(pole(karty, "NAZWA"), 30) +
                          k + liczba(karty, "CENA_KASA").str(9, 2) + k + liczba(karty, "CENA_D").str(9, 2) + k +
                          (stan_karty(karty) - NIE_LICZ()).str(10, 3));
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(2, 1, 19, 78);
    core::SROD(2, " DO ZMIANY CEN ");
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    s.put(3, 2, "KOD   NAZWA                           CENA S.   CENA N.      ILOŚĆ"_mz, a);
    const std::string legenda[][2] = {{"F2  ", "Wykonaj zmiany cen"},
                                      {"F5  ", "Wydruk zestawienia"},
                                      {"F9  ", std::string("Wydruk cenówek    "_mz)},
                                      {"ESC ", std::string("Rezygnacja i powrót"_mz)}};
    for (int i = 0; i < 4; ++i) {
        s.put(20 + i, 50, legenda[i][0], console::parse_colour("N/W"));
        s.put(20 + i, 55, legenda[i][1], a);
    }
    console::ListChooserOptions lo;
    bool wyslij = false;
    // The flag is reset on each handler call and set only after the chooser ends on F2.
    lo.handler_fn = [&](int tryb, int, int) {
        wyslij = false;
        return DO_ZMIANY_CEN(tryb, 0, 0);
    };
    // F5 and F9 print and show the list again. F2 sends, and any other key leaves without sending.
    for (;;) {
        int wybor = console::list_chooser(console::Region{4, 2, 18, 77}, wiersze, lo);
        (void)wybor;
        int k = console::console().last_key();
        if (k == console::key::F2) {
            wyslij = true;
            break;
        }
        if (k == console::key::F5) {
            wydruk_do_zmiany_cen(karty, lista);
            continue;
        }
        if (k == console::key::F9) {
            // The listed cards' labels at their new prices.
            std::vector<catalogue::CenowkaKarty> cenowki;
            for (const DoWyslania& w : lista) {
                karty.go(w.rekord);
                // The labels are printed at CENA_D, the new price.
                if (!karty.eof()) cenowki.push_back({w.rekord, liczba(karty, "CENA_D")});
            }
            catalogue::WYDRUK_CENOWEK_LISTY(cenowki, core::rs().KARTOTEKA);
            continue;
        }
        break;
    }
    core::REST_EK(ekran);
    return wyslij;
}

}  // namespace

int DO_ZMIANY_CEN(int tryb, int, int) {
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    int k = console::console().last_key();
    if (k == console::key::F2 || k == console::key::F5 || k == console::key::F9 || k == console::key::Esc ||
        k == console::key::F10)
        return console::chooser::Leave;
    return console::chooser::GoOn;
}

namespace {

// The state of one run, shared by DO_ELZAB and the mode-3 ZM_CEN calls.
struct Praca {
    int tryb = 1;
    std::string katalog;
    ListyUrzadzen listy;
    KontekstRekordu kx;
};

// Mode 1 first deletes, from every tool-served register, the listed cards
// flagged "1" for it, and prints the register's deletion report; not while a
// register has a receipt open, and only after the goods counters are
// cleared. The register's printer is waited for after its report.
bool oproznij_kasy(const ListyUrzadzen& l, const std::vector<DoWyslania>& lista, xbase::Table& karty,
                   const std::string& katalog) {
    if (WYSTAWIONO_PARAGON(l)) {
        core::KOMUNIK({std::string("OPERACJA MOŻE BYĆ WYKONANA"_mz), "PO RAPORCIE FISKALNYM"});
        return false;
    }
    if (!CZYSC_LICZNIKI(l)) return false;
    for (const UrzadzenieKasowe& u : l.kasy) {
        // Only tool-served registers (slots 1-5, not Posnet) are emptied.
        if (u.slot > 5 || u.posnet()) continue;
        std::vector<std::string> kody;
        for (const DoWyslania& w : lista) {
            karty.go(w.rekord);
            // A register is emptied only of the cards flagged "1" for it.
            if (!karty.eof() && pole(karty, u.flaga()) == "1") kody.push_back(w.kod);
        }
        if (!usun_towary(u, kody, katalog)) return false;
        if (!raport_skasowan(u, katalog)) return false;
        if (int kod = STAN_DRUKARKI(u.slot); kod != 0) {
            BLEDY(kod, 0, "DO_ELZAB");
            return false;
        }
    }
    return true;
}

// Sends the work list to the devices. False when it stopped.
bool DO_ELZAB(Praca& p, xbase::Table& karty, UzycieTabeli& log, UzycieTabeli& kody, std::vector<DoWyslania>& lista) {
    core::RunState& r = core::rs();
    auto& o = core::obszary();
    // Mode 1 sends nothing unless every register was emptied first.
    if (p.tryb == 1 && !oproznij_kasy(p.listy, lista, karty, p.katalog)) return false;
    Postep postep;
    std::size_t gotowe = 0;
    for (const DoWyslania& w : lista) {
        o.select(r.KARTOTEKA);
        karty.set_order(0);
        karty.go(w.rekord);
        // A record that is gone or now holds another code has all its flags cleared and is
        // skipped.
        if (karty.eof() || karty.deleted() || catalogue::wartosc_kodu(pole(karty, "KOD")) !=
                                                  catalogue::wartosc_kodu(w.kod)) {
            if (!karty.eof() && core::CHRON_REK(5)) {
                for (const char* f : kFlagi) ustaw_pole(karty, f, " ");
                core::ODBLOK(r.KARTOTEKA);
            }
            continue;
        }
        // The card completed for the registers.
        if (!core::CHRON_REK(5)) return false;
        // KOD_KASA defaults to the trimmed code and CENA_KASA to CENA_D. SKROT_2 is filled from
        // NAZWA when blank and adjusted to the register form.
        if (core::ALLTRIM(pole(karty, "KOD_KASA")).empty()) ustaw_pole(karty, "KOD_KASA", core::ALLTRIM(w.kod));
        if (liczba(karty, "CENA_KASA").is_zero()) ustaw_liczbe(karty, "CENA_KASA", liczba(karty, "CENA_D"));
        std::string skrot = pole(karty, "SKROT_2");
        std::string forma = core::DOSTOSUJ_NAZWE(core::ALLTRIM(skrot).empty() ? pole(karty, "NAZWA") : skrot);
        if (forma != skrot) ustaw_pole(karty, "SKROT_2", forma);
        core::ODBLOK(r.KARTOTEKA);
        ++gotowe;
        postep.pokaz(0, lista.size(), gotowe, karty);

        if (p.tryb == 3) {
            o.select(r.KARTOTEKA);
            core::Decimal stan = stan_karty(karty);
            // The stock to reprice excludes the newest receipt at the current price.
            core::Decimal do_przeceny = stan - NIE_LICZ();
            std::optional<core::Decimal> ilosc = ilosc_przeceniona(karty, do_przeceny);
            if (!ilosc) continue;
            o.select(r.KARTOTEKA);
            // A failed price change stops the whole run.
            if (ZM_CEN(&p.listy, true, stan, *ilosc, &p.kx.jednostki, "", &p.kx.stawki) != 0) return false;
            continue;
        }

        KartaKasy k = karta_kasy(karty, p.kx.tab_vatu);
        const std::string rekord = rekord_towaru(k, p.kx);
        bool flagi = false;
        // A log row is written only when at least one device flag is set.
        for (const UrzadzenieKasowe& u : p.listy.kasy) flagi = flagi || !core::ALLTRIM(pole(karty, u.flaga())).empty();
        std::uint32_t wiersz_logu = flagi ? dopisz_log(log, k) : 0;
        o.select(r.KARTOTEKA);
        if (!core::CHRON_REK(5)) return false;
        for (const UrzadzenieKasowe& u : p.listy.kasy) {
            std::string f = core::ALLTRIM(pole(karty, u.flaga()));
            // Mode 2 sends only to devices flagged "2"; mode 1 sends to any device with a
            // non-blank flag.
            if (f.empty() || (p.tryb == 2 && f != "2")) continue;
            postep.pokaz(u.slot, lista.size(), gotowe, karty);
            WynikWysylki wynik = wyslij_towar(u, k, rekord, p.kx, p.katalog);
            // Stop ends the run with the card unlocked. Other rejections leave that device's flag
            // set for a later run.
            if (wynik == WynikWysylki::Stop) {
                core::ODBLOK(r.KARTOTEKA);
                return false;
            }
            if (wynik != WynikWysylki::Przyjete) continue;
            o.select(r.KARTOTEKA);
            ustaw_pole(karty, u.flaga(), " ");
            karty.commit();
            oznacz_log(log, wiersz_logu, u.slot);
            // In mode 1, the record written anew in a tool-served register needs the card's
            // additional barcodes sent again.
            if (p.tryb == 1 && !u.posnet()) dodatkowe_kody_karty(kody, u, k.kod, p.katalog);
        }
        o.select(r.KARTOTEKA);
        // CENA_KASA takes CENA_D once all devices have been tried, including when some of them
        // rejected the card.
        ustaw_liczbe(karty, "CENA_KASA", liczba(karty, "CENA_D"));
        core::ODBLOK(r.KARTOTEKA);
        po_wysylce_karty();
    }
    return true;
}

}  // namespace

void WERYFIKACJA(std::string_view tryb_tekst) {
    core::RunState& r = core::rs();
    Praca p;
    // Any text other than "2" or "3" runs mode 1.
    p.tryb = tryb_tekst == "2" ? 2 : tryb_tekst == "3" ? 3 : 1;
    p.katalog = biezacy_katalog();
    std::optional<ListyUrzadzen> listy = listy_urzadzen(p.katalog);
    if (!listy) return;
    p.listy = *listy;
    p.kx = kontekst_sklepu();
    bool dalej = true;
    std::size_t wyslane = 0;
    {
        UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        UzycieTabeli log("LOG", r.SCIEZKA + "GRAFIKA/LOG");
        UzycieTabeli kody("KODY_S", r.SCIEZKA + "KODY");
        UzycieTabeli kody_zw("KODY_ZW", r.SCIEZKA + "KODY_ZW");
        std::optional<UzycieTabeli> przeceny, numery, obrot, dowody, maga;
        // Mode 3 calls ZM_CEN with zapis, so the tables it writes must open first.
        if (p.tryb == 3) {
            przeceny.emplace("PRZECENY", r.SCIEZKA + "PRZECENY");
            numery.emplace("NUMERY", r.SCIEZKA + "NUMERY");
            obrot.emplace(r.OBROT, r.SCIEZKA + r.OBROT);
            dowody.emplace("DOWODY", r.SCIEZKA + "DOWODY");
            maga.emplace(r.MAGA, r.SCIEZKA + r.MAGA);
            dalej = przeceny->ok() && numery->ok() && obrot->ok() && dowody->ok() && maga->ok();
        }
        if (!dalej || !karty.ok() || !log.ok() || !kody.ok() || !kody_zw.ok()) return;
        std::vector<DoWyslania> lista = lista_do_wyslania(karty.t(), p.listy, p.tryb);
        if (lista.empty()) {
            core::KOMUNIK({std::string("Listy towarów są zgodne"_mz)}, "W+/B");
        } else if (p.tryb != 3 || pokaz_do_zmiany_cen(karty.t(), *obrot, lista)) {
            dalej = DO_ELZAB(p, karty.t(), log, kody, lista);
            if (dalej) wyslane = lista.size();
        } else {
            return;
        }
    }
    if (!dalej) return;
    if (p.tryb <= 3) KODY_ELZAB(p.tryb);
    if (p.tryb == 1) POLACZ_KODY();
    // The count is shown only when cards were sent in modes 1 and 2.
    if (wyslane > 0 && p.tryb != 3)
        core::KONIEC_AKCJI(std::string("Wysłano do urządzeń sklepu towarów: "_mz) + std::to_string(wyslane));
}

}  // namespace torva::devices
