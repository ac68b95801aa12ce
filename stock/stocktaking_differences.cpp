/*
 * Builds and shows the quantity and value differences of the current shop's last stocktaking.
 * roznice_w_grupach reads each goods card with a book or a counted quantity, works out counted
 * minus book and its value at CENA_ID, and files the card under its goods group or under a
 * catch-all group. ROZNICE_REMANENTOWE asks for the layout and then either lists the groups
 * (ROZNICE_W_GRUPIE, where ENTER opens a group's cards) or joins every group's cards into one
 * list. POZ_ROZNIC sorts, shows and prints such a list, or opens a card's turnover card. The whole
 * screen is saved first and restored on each of the three ways out.
 */
#include "stock/stocktaking_differences.h"

#include "catalogue/turnover_card.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

// Turns a string view, such as the suffixed literals, into an owning std::string so that it can be
// joined with +.
std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);
const std::string kBezGrupy = "TOWARY BEZ GRUPY";

using core::pole;

// One row of the cards' list: the code right-aligned to 5, the name padded and cut to 30, the
// book, counted and difference quantities at 3 decimals and the value at 2, joined by kKreska. The
// screen list and the F2 printout both use it, so their columns match.
std::string wiersz(const RoznicaKarty& k) {
    return pad_left(ALLTRIM(k.kod), 5) + kKreska + pad_right(k.nazwa, 30).substr(0, 30) + kKreska +
           k.ksiegowa.str(9, 3) + kKreska + k.spisana.str(9, 3) + kKreska + k.roznica.str(9, 3) + kKreska +
           k.wartosc.str(9, 2);
}

// The turnover card of one card.
void obroty_karty(const RoznicaKarty& k) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* xx = tab.otworz(r.SCIEZKA + r.MAGA, r.MAGA, false);
    // When any of the three tables cannot be opened the function returns and ENTER shows nothing.
    if (!ma || !ob || !xx) return;
    // A header with no current record is put on its first record before the card is shown.
    if (xx->recno() == 0) xx->go_top();
    // OBROTOWKA takes no arguments, so the chosen card reaches it only through this positioning on
    // the record number kept in RoznicaKarty.
    ma->go(k.rekord);
    catalogue::OBROTOWKA();
}

// POZ_ROZNIC: the cards' list; the arrows choose the sort order (code, name,
// book, counted, difference, value), ENTER opens a card's rows, F2 prints.
void POZ_ROZNIC(std::vector<RoznicaKarty> karty, const std::string& tytul) {
    // Returning on an empty list means karty[pozycja - 1] below is never read from an empty
    // vector.
    if (karty.empty()) {
        core::KOMUNIK({S("BRAK RÓŻNIC"_mz)});
        return;
    }
    // The total is worked out once; re-sorting never changes it.
    Decimal razem(0, 2);
    for (const auto& k : karty) razem += k.wartosc;
    auto& s = console::console().screen();
    // kolumna 1 is the name order (the default case); start is the 1-based row the list opens on.
    int kolumna = 1, start = 1;
    for (;;) {
        // The list is sorted again on every pass. The sort is stable, so cards with equal keys
        // keep the previous order: after the name order, cards of equal value stay in name order.
        // Codes and names go ascending, the four amounts descending.
        std::stable_sort(karty.begin(), karty.end(), [&](const RoznicaKarty& a, const RoznicaKarty& b) {
            switch (kolumna) {
                case 0: return core::klucz_numeru(a.kod) < core::klucz_numeru(b.kod);
                case 2: return a.ksiegowa > b.ksiegowa;
                case 3: return a.spisana > b.spisana;
                case 4: return a.roznica > b.roznica;
                case 5: return a.wartosc > b.wartosc;
                default: return a.nazwa < b.nazwa;
            }
        });
        std::vector<std::string> w;
        for (const auto& k : karty) w.push_back(wiersz(k));
        // Rows 1 to 23 are cleared before each redraw, because the turnover card and the printout
        // draw over the screen.
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, " " + ALLTRIM(tytul) + " ");
        s.put(21, 2, pad_right("RAZEM:", 67) + razem.str(9, 2), console::parse_colour("GR+/N"));
        const WyborListy wb =
            lista(2, 1, 19, 78, S(" KOD          NAZWA TOWARU           ILOŚĆ KA. ILOŚĆ SP. RÓŻN. IL. RÓŻN.WAR."_mz), w,
                  S("ENTER:Obroty kartoteki :") + core::XCHR(27) + core::XCHR(26) +
                      S(":Zmiana kolejności :F2:Wydruk :F10:Powrót"_mz),
                  {key::F2, key::Left, key::Right}, start);
        if (wb.pozycja > 0) {
            const auto& k = karty[static_cast<std::size_t>(wb.pozycja - 1)];
            s.put(22, 2, pad_right(S("Cena: "_mz) + k.cena.str(9, 2), 40), console::parse_colour("W/N"));
        }
        if (wb.klawisz == key::Left || wb.klawisz == key::Right) {
            // The order cycles through six columns: Right adds 1 and Left adds 5, which is one
            // step back modulo 6. From 0 (code), Left gives (0 + 5) % 6 = 5 (value); from 5, Right
            // gives 0. The list then reopens at its top.
            kolumna = (kolumna + (wb.klawisz == key::Right ? 1 : 5)) % 6;
            start = 1;
            continue;
        }
        // F2 prints the cards in the order now shown, with the same rows and the total, and then
        // returns to the list.
        if (wb.klawisz == key::F2) {
            core::TabelaDoDruku d;
            d.tytul = S("RÓŻNICE REMANENTOWE - "_mz) + ALLTRIM(tytul);
            d.naglowek = {{"F"}, {"Z"}};
            d.tytuly_kolumn = {{"KOD"}, {"NAZWA TOWARU"}, {S("ILOŚĆ KA."_mz)}, {S("ILOŚĆ SP."_mz)}, {S("RÓŻN. IL."_mz)},
                               {S("RÓŻN.WAR."_mz)}};
            for (const auto& k : karty) d.wiersze.push_back(wiersz(k));
            d.sumy = {{"RAZEM:", "", "", "", "", razem.str(9, 2)}};
            core::DRUKUJ_TAB(d);
            continue;
        }
        // A position of 0 with no handled key leaves the list.
        if (wb.pozycja == 0) return;
        // The list reopens on the card just opened.
        start = wb.pozycja;
        obroty_karty(karty[static_cast<std::size_t>(wb.pozycja - 1)]);
    }
}

// WYBIERZ_GRUPE / ROZNICE_W_GRUPIE: the groups with their differences.
void ROZNICE_W_GRUPIE(const std::vector<GrupaRoznic>& g) {
    // The rows and both totals are built once: ile adds the groups' counts of cards with a
    // difference, and razem adds their values.
    std::vector<std::string> w;
    int ile = 0;
    Decimal razem(0, 2);
    for (const auto& x : g) {
        w.push_back(pad_left(ALLTRIM(x.numer), 3) + kKreska + pad_right(x.nazwa, 24).substr(0, 24) + kKreska +
                    pad_left(std::to_string(x.ile), 5) + kKreska + x.wartosc.str(11, 2));
        ile += x.ile;
        razem += x.wartosc;
    }
    auto& s = console::console().screen();
    int start = 1;
    // Redrawn on every pass because POZ_ROZNIC clears and fills the same screen area.
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" OBLICZANIE RÓŻNIC REMANENTOWYCH "_mz));
        s.put(21, 17, pad_right("Razem:", 28) + kKreska + pad_left(std::to_string(ile), 5) + kKreska + razem.str(11, 2),
              console::parse_colour("GR+/N"));
        const WyborListy wb = lista(2, 16, 19, 64, S(" NR│NAZWA GRUPY              │  ILE│ RÓŻN.WART."_mz), w,
                                    S("ENTER:Kartoteki grupy :F10:Powrót"_mz), {}, start);
        if (wb.pozycja == 0) return;
        start = wb.pozycja;
        const auto& x = g[static_cast<std::size_t>(wb.pozycja - 1)];
        // POZ_ROZNIC takes its vector by value, so its sorting never reorders the group's own
        // cards.
        POZ_ROZNIC(x.karty, x.nazwa);
    }
}

}  // namespace

std::optional<std::vector<GrupaRoznic>> roznice_w_grupach() {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    // Only a missing cards table gives nothing. When the groups table cannot be opened, every card
    // goes to "TOWARY BEZ GRUPY".
    if (!ma) return std::nullopt;
    // Groups and cards are both looked up through core::klucz_numeru with width 3, so the two
    // sides compare in the same form. When two group records give the same key, emplace keeps the
    // first.
    std::map<std::string, GrupaRoznic> grupy;  // by the one form of the number
    if (xbase::Table* g = tab.otworz(core::GR_ROZNICE() + "GRUPY", "R_GRUPY", false)) {
        Polozenie p(*g);
        g->set_order(0);
        for (g->go_top(); !g->eof(); g->skip()) {
            const std::string n = ALLTRIM(pole(*g, "NUMER"));
            if (!n.empty()) grupy.emplace(core::klucz_numeru(n, 3), GrupaRoznic{n, pole(*g, "PELNA_NAZ"), 0, Decimal(0, 2), {}});
        }
    }
    // Collects the cards with an empty group number and those whose number matches no group.
    GrupaRoznic bez{"", kBezGrupy, 0, Decimal(0, 2), {}};
    Polozenie p(*ma);
    ma->set_order(0);
    const int fk = ma->field_or_throw("KOD"), fn = ma->field_or_throw("NAZWA"), fg = ma->field_or_throw("NUMER"),
              fc = ma->field_or_throw("CENA_ID"), fb = ma->field_or_throw("ILOSCK1"), fs = ma->field_or_throw("ILOSCP2");
    for (ma->go_top(); !ma->eof(); ma->skip()) {
        RoznicaKarty k;
        k.ksiegowa = Decimal::from_field(*ma, fb);
        k.spisana = Decimal::from_field(*ma, fs);
        // Cards with both quantities zero are skipped. Cards whose equal quantities are non-zero
        // are listed with a difference of 0.
        if (k.ksiegowa.is_zero() && k.spisana.is_zero()) continue;
        k.rekord = ma->recno();
        k.kod = ma->text(fk);
        k.nazwa = ma->text(fn);
        k.grupa = ALLTRIM(ma->raw(fg));
        k.cena = Decimal::from_field(*ma, fc);
        // Worked example: book 10.000, counted 8.250 and price 2.37 give a difference of -1.750
        // and a value of -4.1475, rounded to -4.15.
        k.roznica = k.spisana - k.ksiegowa;
        k.wartosc = (k.roznica * k.cena).rounded(2);
        auto it = k.grupa.empty() ? grupy.end() : grupy.find(core::klucz_numeru(k.grupa, 3));
        GrupaRoznic& g = it == grupy.end() ? bez : it->second;
        // ile counts only cards with a non-zero difference, while the value and the card list take
        // every listed card.
        if (!k.roznica.is_zero()) ++g.ile;
        g.wartosc += k.wartosc;
        g.karty.push_back(std::move(k));
    }
    std::vector<GrupaRoznic> out;
    // Groups come out in key order and groups with no cards are dropped; the catch-all group, when
    // it has cards, comes last.
    for (auto& [n, g] : grupy)
        if (!g.karty.empty()) out.push_back(std::move(g));
    if (!bez.karty.empty()) out.push_back(std::move(bez));
    return out;
}

void ROZNICE_REMANENTOWE() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" OBLICZANIE RÓŻNIC REMANENTOWYCH "_mz));
    // 0 is a cancelled menu, 1 the list by groups, 2 all goods.
    const int uklad = male_menu(7, 27, S("JAKI UKŁAD ?"_mz), {S(" WG GRUP TOWARÓW  "_mz), S(" WSZYSTKIE TOWARY "_mz)});
    if (uklad == 0) {
        core::REST_EK(zapis);
        return;
    }
    const auto g = roznice_w_grupach();
    if (!g) {
        core::REST_EK(zapis);
        return;
    }
    // Empty only when no card has any book or counted quantity.
    if (g->empty()) {
        core::KOMUNIK({S("BRAK RÓŻNIC"_mz)});
    } else if (uklad == 1) {
        ROZNICE_W_GRUPIE(*g);
    } else {
        // POZYCJE_ROZNIC: every card with a quantity, of all groups.
        std::vector<RoznicaKarty> wszystkie;
        // The cards are joined in group order; POZ_ROZNIC then sorts them by name.
        for (const auto& x : *g) wszystkie.insert(wszystkie.end(), x.karty.begin(), x.karty.end());
        POZ_ROZNIC(std::move(wszystkie), S(" WSZYSTKIE TOWARY "_mz));
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
