/*
 * Checks supplier and stock documents and browses import errors. SPRAWDZ_DOWODY takes every DOWODY
 * header of a period in the current shop's tables. For each one it sums its OBROT lines and
 * compares the sum with the header's goods, packaging and service totals. It returns one row per
 * mismatch, or nothing when a table cannot be opened. ZGODNOSC_DOWODOW switches to each active
 * shop in turn and runs that check. It lists the counts per shop, opens a shop's rows on Enter,
 * and switches back to the shop that was current before. BLEDY_DYSKIETKI pages through the
 * LOG_DOST entries of a period with their error kind, supplier and price difference.
 */
#include "purchasing/document_checks.h"

#include "catalogue/table_use.h"
#include "purchasing/chain_screens.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdint>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;
using catalogue::pole;

namespace {

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// Caps the rows SPRAWDZ_DOWODY collects for one shop; the loop stops at the 1000th mismatch.
constexpr std::size_t kNajwiecejWierszy = 1000;

Decimal kwota(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    // A field the table lacks counts as zero.
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}

// "yyyymmdd" as the station shows dates; the text itself when it is no date.
std::string data_pokaz(std::string_view yyyymmdd) {
    if (auto d = core::STOD(yyyymmdd)) return core::data_tekst(*d);
    return std::string(yyyymmdd);
}

bool otworz(const std::string& plik, const char* alias, bool indeks) {
    auto& o = core::obszary();
    // Work area 0 is selected before each open.
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = indeks;
    return core::OTWORZ_DBF(plik, true, 5, op);
}

// The progress bar on row 2 after `n` of `z` documents: blanks in N/GR*
// growing rightwards from column 1, or "░" in W/N ending at column 24.
void pasek(std::size_t n, std::size_t z, bool styl) {
    // The length is n*24/z capped at 24; 5 of 20 documents gives 6. While the product stays under
    // z, as with 1 of 30, the length is 0 and nothing is drawn.
    const int dl = z == 0 ? 24 : static_cast<int>(std::min<std::size_t>(n * 24 / z, 24));
    if (dl <= 0) return;
    if (styl) ekran().put(2, 1, std::string(static_cast<std::size_t>(dl), ' '), kol("N/GR*"));
    else {
        std::string p;
        for (int i = 0; i < dl; ++i) p += T("░"_mz);
        ekran().put(2, 25 - dl, p, kol("W/N"));
    }
    console::console().refresh();
}

}  // namespace

std::optional<std::vector<std::string>> SPRAWDZ_DOWODY(std::string_view od, std::string_view do_, bool styl) {
    auto& r = core::rs();
    auto& o = core::obszary();
    struct Zamknij {
        // The destructor closes every open table on each return path, including the early
        // failures.
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    if (!otworz(r.SCIEZKA + r.MAGA, "MAGA", false) || !otworz(r.SCIEZKA + r.KARTOTEKA, "KARTOTEKA", false) ||
        !otworz(r.SCIEZKA + r.OBROT, "OBROT", true) || !otworz(r.SCIEZKA + "DOWODY", "DOWODY", true))
        return std::nullopt;
    xbase::Table& ob = *o.table("OBROT");
    xbase::Table& dw = *o.table("DOWODY");
    if (!ob.set_order(r.SS) || !dw.set_order("D_KONTRA")) return std::nullopt;
    // The documents of the period through a one-off conditional order on
    // the date, in a scratch index file of this run beside the table.
    xbase::TagOptions warunek;
    // The dates go into the condition text unchanged, so od and do_ must be in the table's DATA
    // form for the text comparison to select the period.
    warunek.condition = "DATA >= \"" + std::string(od) + "\" .AND. DATA <= \"" + std::string(do_) + "\"";
    dw.create_temporary_order("DATA", warunek);
    std::vector<std::uint32_t> dokumenty;
    // Record numbers are gathered first and the order is switched back to D_KONTRA. The check for
    // a replacing document then moves along D_KONTRA, not along the date order.
    for (dw.go_top(); !dw.eof(); dw.skip()) dokumenty.push_back(dw.recno());
    dw.set_order("D_KONTRA");

    const int f_ilosc = ob.field_or_throw("ILOSC"), f_cd = ob.field_or_throw("CENA_D"), f_cz = ob.field_or_throw("CENA_Z"),
              f_ro = ob.field_or_throw("RO");
    std::vector<std::string> wynik;
    std::string data_rabatu;
    Decimal rabat;
    std::size_t n = 0;
    for (std::uint32_t rek : dokumenty) {
        pasek(++n, dokumenty.size(), styl);
        dw.go(rek);
        const std::string kontrahent = core::pad_right(pole(dw, "KONTRAHENT"), 5), data = core::pad_right(pole(dw, "DATA"), 8),
                          ro = core::pad_right(pole(dw, "RO"), 1), dowod = core::pad_right(pole(dw, "DOWOD"), 3),
                          ster = core::pad_right(pole(dw, "STER"), 1);
        // The lines: ILOSC x CENA_D, or x (CENA_D - CENA_Z) for a price change.
        const std::string klucz = kontrahent + data + (kontrahent == "PRZEC" ? std::string("p") : ro) + dowod;
        Decimal linie;
        // Limits OBROT to the lines whose key is exactly this document's. A PRZEC document matches
        // lines with kind "p" rather than its own RO.
        ob.set_scope(xbase::Value::of_text(klucz), xbase::Value::of_text(klucz));
        for (ob.go_top(); !ob.eof(); ob.skip()) {
            const Decimal ilosc = Decimal::from_field(ob, f_ilosc);
            Decimal cena = Decimal::from_field(ob, f_cd);
            // A price change line counts quantity times the price difference. For example, 3 at
            // CENA_D 5.00 and CENA_Z 4.00 gives 3.00.
            if (ob.raw(f_ro) == "c") cena -= Decimal::from_field(ob, f_cz);
            linie += (ilosc * cena).rounded(2);
        }
        ob.clear_scope();
        linie = linie.rounded(2);
        // KAUCJ and SKUP line sums are negated before the comparison.
        if (kontrahent == "KAUCJ" || kontrahent == "SKUP ") linie = -linie;
        // A RABAT document is not checked itself. Its TOWARY_D is kept and added to a later VEDUV
        // header of the same date, so it counts only when it comes earlier in the date order.
        if (kontrahent == "RABAT") {
            data_rabatu = data;
            rabat = kwota(dw, "TOWARY_D");
            continue;
        }
        Decimal naglowek;
        // A document marked "*" keeps a zero header total, so it is a mismatch whenever its lines
        // sum to anything but zero.
        if (ster != "*") {
            naglowek = kwota(dw, "TOWARY_D") + kwota(dw, "OPAKOW_D") + kwota(dw, "USLUGI_D");
            if (kontrahent == "VEDUV" && data == data_rabatu) naglowek += rabat;
        }
        // Compares both amounts as formatted text with 2 decimals.
        if (naglowek.str(12, 2) == linie.str(12, 2)) continue;
        if (ster == "*") {
            // Replaced by a newer document of the same counterpart, date, kind and number.
            dw.skip();
            const bool zastapiony = !dw.eof() && core::pad_right(pole(dw, "KONTRAHENT"), 5) == kontrahent &&
                                    core::pad_right(pole(dw, "DATA"), 8) == data && core::pad_right(pole(dw, "RO"), 1) == ro &&
                                    core::pad_right(pole(dw, "DOWOD"), 3) == dowod;
            dw.go(rek);
            if (zastapiony) continue;
        }
        // Row: shown date, counterpart, kind, number, header total, line total, STER mark and
        // record number, separated by the box bar.
        wynik.push_back(data_pokaz(data) + kKreska + kontrahent + kKreska + ro + kKreska + pole(dw, "NUMER") + kKreska +
                        naglowek.str(10, 2) + kKreska + linie.str(10, 2) + kKreska + ster + kKreska +
                        core::pad_left(std::to_string(rek), 8));
        if (wynik.size() >= kNajwiecejWierszy) break;
    }
    dw.drop_temporary_order();
    return wynik;
}

}  // namespace torva::purchasing

namespace torva::purchasing {

namespace {

// A framed list under its heading with a hint line; Enter selects, Esc and
// F10 leave. The chosen item, or 0.
int lista(int gora, int lewa, int dol, int prawa, const std::string& naglowek, const std::vector<std::string>& wiersze,
          const std::string& podpowiedz, int start = 1) {
    core::SavedArea zapis = core::SAVE_EK(gora, lewa, dol, prawa);
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    // With a heading, two rows are taken for it and its rule, so the items start three rows below
    // the top.
    ro.header_rule = naglowek.empty() ? 0 : 2;
    core::RAMKA(gora, lewa, dol, prawa, ro);
    if (!naglowek.empty()) ekran().put(gora + 1, lewa + 1, naglowek, kol("W+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // Start is kept at least 1 even for an empty list.
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(wiersze.size())));
    lo.handler_fn = core::wybor_albo_wyjscie;
    const int w = console::list_chooser({naglowek.empty() ? gora + 1 : gora + 3, lewa + 1, dol - 1, prawa - 1}, wiersze, lo);
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return w;
}

struct Bledy {
    std::string_view lista;
    std::string_view opis;
};
// The error kinds of LOG_DOST.STER "1".."4".
const Bledy kBledy[] = {
    {"BRAK KODU KR.", "BRAK KODU KRESKOWEGO NA DYSKIETCE"},
    {"BŁĘDNY KOD   "_mz, "NIEPOPRAWNY KOD KRESKOWY NA DYSKIETCE"},
    {"BRAK OFERTY  ", "BRAK TOWARU W OFERCIE DOSTAWCY"},
    {"WYŻSZA CENA  "_mz, "CENA WYŻSZA O "_mz},
};

}  // namespace

// Asks for the period with okres(4, ...). For each active shop it runs SPRAWDZ_DOWODY once,
// alternating the bar style. It then shows one row per shop and, on Enter, that shop's mismatch
// rows.
void ZGODNOSC_DOWODOW() {
    auto& r = core::rs();
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    std::string od, do_;
    if (!okres(4, od, do_)) return;
    core::TYT(1, od == do_ ? T(" ZGODNOŚĆ DOWODÓW "_mz) + data_pokaz(od) + T(" - Różnice w dowodach "_mz)
                           : T(" ZGODNOŚĆ DOWODÓW "_mz) + data_pokaz(od) + " - " + data_pokaz(do_) +
                                 T(" różnice w dowodach "_mz));
    // Remembers the current shop so it can be restored after the loop has switched through all of
    // them.
    const int poprzedni = r.NRMAG;
    struct Sklep {
        std::string nazwa;
        std::optional<std::vector<std::string>> rozne;
    };
    std::vector<Sklep> sklepy;
    const std::vector<core::SklepTab> lista_sklepow = r.CZYNNE_ZIREZU;
    {
        core::SavedArea pudlo = core::SAVE_EK(20, 25, 24, 54);
        for (std::size_t i = 0; i < lista_sklepow.size(); ++i) {
            const auto& s = lista_sklepow[i];
            postep_sklepow(i, lista_sklepow.size(), s.nazwa);
            Sklep sk{s.nazwa, std::nullopt};
            // When switching to the shop fails, the shop keeps no result and is shown as "NIE
            // SPRAWDZONO".
            if (core::ZMIENNE(s.numer)) sk.rozne = SPRAWDZ_DOWODY(od, do_, i % 2 == 0);
            sklepy.push_back(std::move(sk));
        }
        core::REST_EK(pudlo);
    }
    if (poprzedni > 0) core::ZMIENNE(poprzedni);
    std::vector<std::string> wiersze;
    std::size_t razem = 0;
    bool wszystkie_sprawdzone = true;
    for (const auto& sk : sklepy) {
        wszystkie_sprawdzone = wszystkie_sprawdzone && sk.rozne.has_value();
        // "■" marks a checked shop without mismatches; otherwise the row shows the count.
        std::string ile = !sk.rozne ? std::string("NIE SPRAWDZONO")
                          : sk.rozne->empty() ? T("■"_mz)
                                              : std::to_string(sk.rozne->size());
        if (sk.rozne) razem += sk.rozne->size();
        wiersze.push_back(" " + core::pad_right(sk.nazwa, 20) + kKreska + core::pad_left(ile, 14) + " ");
    }
    if (wiersze.empty()) wiersze.push_back("");
    // "Dowody zgodne" appears only when the total is 0 and every shop was checked. Otherwise the
    // total of rows found is shown.
    ekran().put(21, 18, core::pad_right(razem == 0 && wszystkie_sprawdzone ? std::string("Dowody zgodne") : " RAZEM: " + std::to_string(razem), 40),
                kol("GR+/B"));
    int start = 1;
    for (;;) {
        const int w = lista(3, 18, 20, 57, T(" VEDUV               │     RÓŻNICE    "_mz), wiersze,
                            T("ENTER:Podgląd dowodów z różnicami        :F10:Koniec i powrót do MENU"_mz), start);
        if (w == 0) break;
        start = w;
        // An index past the shops can only be the blank placeholder row and is ignored.
        if (static_cast<std::size_t>(w) > sklepy.size()) continue;
        const Sklep& sk = sklepy[static_cast<std::size_t>(w - 1)];
        // Shops that were not checked or have no mismatches open nothing.
        if (!sk.rozne || sk.rozne->empty()) continue;
        lista(3, 0, 21, 79, T("   DATA    │KONTR│R│  NUMER   │ NAGŁÓWEK │  POZYCJE │S│  REKORD"_mz), *sk.rozne,
              T("F10 - Powrót do poprzedniej tabeli"_mz));
    }
    core::REST_EK(calosc);
}

void BLEDY_DYSKIETKI() {
    auto& o = core::obszary();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    // Both tables are opened by bare name, without r.SCIEZKA.
    if (!otworz("DOSTAWCA", "DOSTAWCA", true) || !otworz("LOG_DOST", "LOG_DOST", true)) return;
    xbase::Table& dost = *o.table("DOSTAWCA");
    xbase::Table& log = *o.table("LOG_DOST");
    if (!dost.set_order("DOSTAWCA")) return;
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, T(" BŁĘDY W DOSTAWACH DYSKIETKOWYCH "_mz));
    std::string od, do_;
    if (!okres(3, od, do_)) {
        core::REST_EK(calosc);
        return;
    }
    log.set_order(1);
    // Scopes LOG_DOST's first order to the period from od to do_.
    log.set_scope(xbase::Value::of_text(od), xbase::Value::of_text(do_));
    std::vector<std::uint32_t> rekordy;
    for (log.go_top(); !log.eof(); log.skip()) rekordy.push_back(log.recno());
    if (rekordy.empty()) {
        core::KOMUNIK({T("BRAK BŁĘDÓW W DOSTAWACH"_mz)});
        core::REST_EK(calosc);
        return;
    }
    const int f_data = log.field_or_throw("DATA"), f_dost = log.field_or_throw("DOSTAWCA"),
              f_dowod = log.field_or_throw("DOWOD"), f_veduv = log.field_or_throw("VEDUV"),
              f_nazwa = log.field_or_throw("NAZWA"), f_ster = log.field_or_throw("STER"), f_kod = log.field_or_throw("KOD"),
              f_cena = log.field_or_throw("CENA"), f_oferta = log.field_or_throw("C_OFERTA");
    auto dostawca = [&](std::string_view skrot) -> bool { return dost.seek(xbase::Value::of_text(skrot), false, true); };
    // Maps STER "1" to "4" onto kBledy by position; any other value gives no error kind and a
    // blank description.
    auto rodzaj = [&]() -> const Bledy* {
        const std::string s(log.raw(f_ster));
        return s.size() == 1 && s[0] >= '1' && s[0] <= '4' ? &kBledy[s[0] - '1'] : nullptr;
    };
    auto wiersz = [&] {
        const Bledy* b = rodzaj();
        // Shows SKROT_2 of the supplier found by code, or "BRAK " when the seek fails.
        const std::string skrot = dostawca(log.raw(f_dost)) ? core::pad_right(pole(dost, "SKROT_2"), 5) : std::string("BRAK ");
        return " " + data_pokaz(log.raw(f_data)) + " " + skrot + " " + core::pad_right(log.raw(f_dowod), 10) + " " +
               core::pad_right(log.raw(f_veduv), 5) + " " + core::pad_right(log.raw(f_nazwa), 25) + " " +
               (b ? T(b->lista) : std::string(13, ' '));
    };
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(6, 2, 21, 76, ro);
    ekran().put(7, 3, T("   DATA    DOST.   DOWóD    VEDUV       NAZWA TOWARU         OPIS BŁĘDU"_mz), kol("GR+/B"));
    core::SavedArea pod = core::PODPO(T("F10 - Rezygnacja z przeglądu i powrót do MENU"_mz), true, true);
    // Nine rows are visible. gora is the first shown entry and biezacy is the highlighted one.
    constexpr int kWiersze = 9;
    std::size_t gora = 0, biezacy = 0;
    auto& con = console::console();
    for (;;) {
        for (int i = 0; i < kWiersze; ++i) {
            const std::size_t n = gora + static_cast<std::size_t>(i);
            std::string t;
            if (n < rekordy.size()) {
                log.go(rekordy[n]);
                t = wiersz();
            }
            ekran().put(9 + i, 3, core::pad_right(t, 73), n == biezacy ? kol("N/W") : kol("W+/B"));
        }
        log.go(rekordy[biezacy]);
        const Bledy* b = rodzaj();
        ekran().put(19, 3, std::string(73, ' '), kol("W+/B"));
        if (b) {
            std::string opis = std::string(b->opis), kwota_tekst;
            // For kind "4" the description is followed by CENA minus C_OFERTA in yellow and then
            // the closing text, all centred together. For example, CENA 10.50 against an offer of
            // 10.00 shows 0.50.
            if (log.raw(f_ster) == "4") {
                kwota_tekst = core::ALLTRIM((Decimal::from_field(log, f_cena) - Decimal::from_field(log, f_oferta)).str(12, 2));
                const std::string reszta = T(" ZŁ. W STOSUNKU DO OFERTY"_mz);
                const int dl = static_cast<int>(opis.size() + kwota_tekst.size() + reszta.size());
                const int kol0 = 3 + std::max(0, (73 - dl) / 2);
                ekran().put(19, kol0, opis, kol("W+/B"));
                ekran().put(19, kol0 + static_cast<int>(opis.size()), kwota_tekst, kol("GR+/B"));
                ekran().put(19, kol0 + static_cast<int>(opis.size() + kwota_tekst.size()), reszta, kol("W+/B"));
            } else {
                ekran().put(19, 3 + std::max(0, (73 - static_cast<int>(opis.size())) / 2), opis, kol("W+/B"));
            }
        }
        const std::string nazwa = dostawca(log.raw(f_dost)) ? core::ALLTRIM(pole(dost, "NAZWA")) : std::string();
        // The bottom line gives the supplier's name cut to 28 characters, the logged price and the
        // barcode as logged.
        ekran().put(20, 3,
                    core::pad_right("DOSTAWCA:" + core::pad_right(nazwa.substr(0, std::min<std::size_t>(nazwa.size(), 28)), 28) +
                                        " CENA:" + Decimal::from_field(log, f_cena).str(9, 2) +
                                        " KOD TOWARU:" + std::string(log.raw(f_kod)),
                                    73),
                    kol("W+/B"));
        con.refresh();
        const int k = core::INKEY_TRAP(0);
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Down) {
            // Down on the last entry beeps at 300 and Up on the first at 2000. Moving past the
            // window's edge scrolls it by one entry.
            if (biezacy + 1 >= rekordy.size()) {
                core::SOUND(300, 1);
                continue;
            }
            ++biezacy;
            if (biezacy >= gora + kWiersze) ++gora;
        } else if (k == key::Up) {
            if (biezacy == 0) {
                core::SOUND(2000, 1);
                continue;
            }
            --biezacy;
            if (biezacy < gora) --gora;
        }
    }
    core::REST_EK(pod);
    core::REST_EK(calosc);
}

}  // namespace torva::purchasing
