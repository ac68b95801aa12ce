/*
 * Builds the chain's combined statement of up to four chosen goods groups or suppliers, with one
 * row per shop and column totals. ZBIORCZO reads the candidates from GRUPY or DOSTAWCA and lets
 * wybierz fill four slots through przelacz_wybor. It then asks for the period and calls
 * zestawienie_zbiorcze, which walks the shop list through dla_sklepow and sums each shop's
 * turnover rows into the chosen columns. The rows are browsed in a ListaAkcentowana whose value
 * columns sort. F5 prints the rows in the order currently shown.
 */
#include "statistics/combined_statement.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/shops.h"
#include "core/screen_kit.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "purchasing/chain_screens.h"
#include "statistics/accent_list.h"
#include "statistics/choosers.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"
#include "statistics/shop_records.h"
#include "stock/analysis_kit.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_right;

// A pozycja already in a slot is removed first, so an entry can sit in at most one slot. An
// emptied slot in the middle is reused by the next choice.
bool przelacz_wybor(std::array<std::string, 4>& sloty, const std::string& pozycja) {
    for (auto& s : sloty)
        if (s == pozycja) {
            s.clear();
            return true;
        }
    for (auto& s : sloty)
        if (s.empty()) {
            s = pozycja;
            return true;
        }
    return false;
}

// The lambda's false return, when a table does not open, together with GdyNieOtwarta::Zakoncz ends
// the walk, and the whole result is then nullopt.
std::optional<Zbiorczo> zestawienie_zbiorcze(bool dostawcy, const std::vector<std::string>& wybrane, const sys::Date& od,
                                             const sys::Date& do_,
                                             const std::function<void(std::size_t, std::size_t, const std::string&)>& postep) {
    Zbiorczo z;
    const auto& r = core::rs();
    const std::string d_od = od.text(), d_do = do_.text();
    PetlaSklepow p;
    p.lista = ListaSklepow::Wszystkie;
    p.gdy_nie_otwarta = GdyNieOtwarta::Zakoncz;
    p.postep = postep;
    const auto wynik = dla_sklepow(p, [&](const SklepPetli& s) {
        const core::SklepListy& sl = r.LISTA_SKLEPOW[s.i];
        WierszZbiorczy w;
        w.skrot = sl.skrot;
        {
            // The block limits this shop's opened tables to its reading, before the row is stored
            // and the index file removed.
            TabeleRaportu tab;
            xbase::Table* dos = nullptr;
            if (dostawcy) {
                dos = tab.otworz(core::ROZNICE() + "DOSTAWCA", "ZB_DOSTAWCA", false);
                if (!dos) return false;
            }
            xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT, false);
            xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA, false);
            if (!ob || !ma) return false;
            const int f_ro = ob->field_or_throw("RO"),
                      f_il = ob->field_or_throw("ILOSC"), f_cd = ob->field_or_throw("CENA_D"),
                      f_roz = ob->field_index("ROZNICA");
            if (dostawcy) {
                // Each chosen supplier's code in the shop's table, its rows
                // of the period by counterpart and date.
                std::vector<std::pair<std::string, std::size_t>> kody;
                const int f_s2 = dos->field_or_throw("SKROT_2"), f_s = dos->field_or_throw("SKROT");
                stock::Polozenie pol(*dos);
                dos->set_order(0);
                // For each supplier record whose trimmed SKROT_2 equals a chosen one, its SKROT
                // code is kept once with the column of that choice. A code already collected is
                // not added again.
                for (dos->go_top(); !dos->eof(); dos->skip())
                    for (std::size_t i = 0; i < wybrane.size(); ++i)
                        if (ALLTRIM(dos->raw(f_s2)) == ALLTRIM(wybrane[i]) &&
                            std::none_of(kody.begin(), kody.end(), [&](const auto& k) { return k.first == dos->raw(f_s); }))
                            kody.emplace_back(std::string(dos->raw(f_s)), i);
                for (const auto& [kod, i] : kody)
                    obrot_tresci(
                        *ob, kod, d_od, d_do,
                        [&, i = i](const xbase::Table& x) {
                            // Every row handed over is counted here, including rows of other kinds
                            // that the next lines skip.
                            ++z.wierszy_obrotu;
                            const std::string_view ro = x.raw(f_ro);
                            const bool przychod = ro == "p" || ro == "P";
                            if (!przychod && ro != "r" && ro != "R") return;
                            // For example, a return row of 2 at 10.00 takes 20.00 off its column,
                            // while a delivery row of 3 at 2.50 adds 7.50.
                            const Decimal v = (Decimal::from_field(x, f_il) * Decimal::from_field(x, f_cd)).rounded(2);
                            w.wartosci[i] += przychod ? v : -v;
                        },
                        Kolejnosc::Rekordow);
            } else {
                // Each live card of the chosen groups, its rows of the
                // period by code and date. A code on two cards counts once,
                // in the column of the card first in the file.
                const int f_kod = ma->field_or_throw("KOD");
                std::vector<std::tuple<std::uint32_t, std::size_t, std::string>> znalezione;
                {
                    stock::Polozenie pol(*ma);
                    karty_grup(*ma, wybrane, [&](std::size_t i, const xbase::Table& t) {
                        znalezione.emplace_back(t.recno(), i, std::string(t.raw(f_kod)));
                    });
                }
                // The tuples sort by record number first, so the card nearer the start of the file
                // comes first for a shared code.
                std::sort(znalezione.begin(), znalezione.end());
                std::vector<std::pair<std::string, std::size_t>> karty;
                std::unordered_set<std::string> kody;
                for (auto& [rekord, i, kod] : znalezione)
                    if (kody.insert(kod).second) karty.emplace_back(std::move(kod), i);
                std::vector<std::string> kody_kart;
                for (const auto& k : karty) kody_kart.push_back(k.first);
                // The callback's k indexes kody_kart, which runs parallel to karty, so
                // karty[k].second gives the column of that card's group.
                sprzedaz_kart(
                    *ob, kody_kart, d_od, d_do,
                    [&](std::size_t k, const xbase::Table& x) {
                        ++z.wierszy_obrotu;
                        Decimal v = (Decimal::from_field(x, f_il) * Decimal::from_field(x, f_cd)).rounded(2);
                        if (f_roz >= 0) v += Decimal::from_field(x, f_roz);
                        w.wartosci[karty[k].second] += v;
                    },
                    ma->record_count());
            }
        }
        // The shop's four values go into the totals before the row is moved away.
        for (std::size_t i = 0; i < 4; ++i) z.razem[i] += w.wartosci[i];
        z.wiersze.push_back(std::move(w));
        // The station's temporary index file goes after each shop.
        std::error_code ec;
        // A failure to remove the file is only recorded in ec and does not stop the walk.
        sys::remove_file(sys::resolve_path(r.STACJA + ".CDX"), ec);
        return true;
    });
    if (wynik.zakonczona) return std::nullopt;
    return z;
}

namespace {

std::string wiersz_sklepu(const WierszZbiorczy& w) {
    // The shop code is padded or cut to 5 characters, and each of the four values follows after a
    // kK separator.
    std::string t = pad_right(w.skrot, 5).substr(0, 5);
    for (const auto& v : w.wartosci) t += kK + stock::obraz(v, 2, "@Z 999 999 999.99");
    return t;
}

// The chosen names as the column heads: the first 14 characters, trimmed
// and centred in 14.
std::string glowki(const std::array<std::string, 4>& sloty) {
    std::string t = "VEDUV";
    for (const auto& s : sloty) {
        const std::string n = ALLTRIM(s.substr(0, std::min<std::size_t>(14, s.size())));
        // A 4-character name such as "SERY" gets (14 - 4) / 2 = 5 leading spaces.
        const std::size_t l = (14 - n.size()) / 2;
        t += kK + pad_right(std::string(l, ' ') + n, 14);
    }
    return t;
}

// WYB_22: the candidates, Enter choosing and unchoosing, F2 going on.
std::optional<std::array<std::string, 4>> wybierz(const std::vector<std::string>& kandydaci) {
    std::array<std::string, 4> sloty;
    auto& s = console::console().screen();
    int start = 1;
    for (;;) {
        std::vector<std::string> w;
        for (const auto& k : kandydaci) {
            const bool wybrany = std::find(sloty.begin(), sloty.end(), k) != sloty.end();
            // Each line shows the candidate's first 24 characters, which hold its padded name,
            // plus "*" when it sits in a slot.
            w.push_back(k.substr(0, 24) + (wybrany ? "*" : " "));
        }
        // The headings are redrawn on each pass, so they follow the slots as they change.
        s.put(7, 6, glowki(sloty), console::parse_colour("W+/B"));
        const auto wb = stock::lista(1, 1, 6, 28, "", w,
                                     S("ENTER:Typowanie do zestawienia :F2:Wykonaj zestawienie   :F10:Powrót do MENU"_mz),
                                     {key::F2}, start);
        // F2 returns the slots even when all are empty, and ZBIORCZO reports that case.
        if (wb.klawisz == key::F2) return sloty;
        if (wb.pozycja == 0) return std::nullopt;
        start = wb.pozycja;
        // przelacz_wybor refuses a fifth entry, and the user is told so; the list then reopens on
        // the same item.
        if (!przelacz_wybor(sloty, kandydaci[static_cast<std::size_t>(wb.pozycja - 1)]))
            core::KOMUNIK({S("Więcej wytypować nie można"_mz)}, "W+/R");
    }
}

void drukuj(const Zbiorczo& z, const std::vector<std::string>& wiersze, const std::array<std::string, 4>& sloty,
            bool dostawcy, const std::string& okres) {
    core::TabelaDoDruku d;
    d.naglowek = {{"F"}};
    d.tytul = (dostawcy ? S("DOSTAWY W OKRESIE ") : S("SPRZEDAŻ W OKRESIE "_mz)) + okres;
    d.tytuly_kolumn = {{"VEDUV"}};
    // The column titles come from the same first 14 characters, trimmed, that glowki shows on
    // screen.
    for (const auto& s : sloty) d.tytuly_kolumn.push_back({ALLTRIM(s.substr(0, std::min<std::size_t>(14, s.size())))});
    d.wiersze = wiersze;
    std::vector<std::string> razem{"RAZEM"};
    for (const auto& v : z.razem) razem.push_back(stock::obraz(v, 2, "@Z 999 999 999.99"));
    d.sumy = {razem};
    core::DRUKUJ_TAB(d);
}

}  // namespace

void ZBIORCZO() {
    const int rodzaj = WYBOR_MENU(S("ZESTAWIENIE ZBIORCZE"),
                                  {S(" DLA WYTYPOWANYCH GRUP TOWAROWYCH "), S(" DLA WSKAZANYCH DOSTAWCÓW         "_mz)}, 34);
    if (rodzaj == 0) return;
    const bool dostawcy = rodzaj == 2;
    std::vector<std::string> kandydaci;
    {
        TabeleRaportu tab;
        xbase::Table* t = tab.otworz(dostawcy ? "DOSTAWCA" : "GRUPY", "ZB_KANDYDACI", false);
        if (!t) return;
        const int f_n = t->field_or_throw(dostawcy ? "NAZWA" : "PELNA_NAZ"),
                  f_k = t->field_or_throw(dostawcy ? "SKROT_2" : "NUMER");
        // A group number in several forms is one group, named by its first record.
        std::unordered_set<std::string> numery;
        t->set_order(0);
        for (t->go_top(); !t->eof(); t->skip()) {
            if (t->deleted()) continue;
            // klucz_numeru(..., 3) puts the number into one comparable form, so only the first
            // record read for a number becomes a candidate.
            if (!dostawcy && !numery.insert(core::klucz_numeru(t->raw(f_k), 3)).second) continue;
            // Each candidate is its name padded or cut to 24 characters followed by its key;
            // substr(24) later recovers the key.
            kandydaci.push_back(pad_right(t->text(f_n), 24).substr(0, 24) + t->text(f_k));
        }
        // The sort compares names only, and stable_sort keeps equal names in the order they were
        // read.
        std::stable_sort(kandydaci.begin(), kandydaci.end(),
                         [](const std::string& a, const std::string& b) { return a.substr(0, 24) < b.substr(0, 24); });
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    const auto sloty = wybierz(kandydaci);
    if (!sloty) {
        core::REST_EK(zapis);
        return;
    }
    std::vector<std::string> wybrane;
    std::array<std::string, 4> kolumny;
    // Emptied slots are skipped, so the chosen entries pack into columns 0..k-1 in slot order. An
    // index into wybrane is therefore also a column index.
    for (const auto& s : *sloty)
        if (!s.empty()) {
            kolumny[wybrane.size()] = s;
            wybrane.push_back(s.substr(24));
        }
    if (wybrane.empty()) {
        core::KOMUNIK({S("Nie wytypowano do zestawienia")}, "W+/R");
        core::REST_EK(zapis);
        return;
    }
    sys::Date od, do_;
    if (!stock::okres(4, od, do_, " OKRES CZASU ", " DO ")) {
        core::REST_EK(zapis);
        return;
    }
    const std::string okres = stock::data_pokaz(od) + " - " + stock::data_pokaz(do_);
    // The shop-progress callback is passed on to dla_sklepow.
    const auto z = zestawienie_zbiorcze(dostawcy, wybrane, od, do_, purchasing::postep_sklepow);
    if (!z) {
        core::REST_EK(zapis);
        return;
    }
    auto& s = console::console().screen();
    s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    core::SROD(4, (dostawcy ? S(" DOSTAWY ") : S(" SPRZEDAŻ "_mz)) + okres + " ");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(6, 5, 21, 71, ro);
    s.put(8, 6, std::string(65, '-'), console::parse_colour("W+/B"));
    s.put(7, 6, glowki(kolumny), console::parse_colour("W+/B"));
    std::string razem = std::string(5, ' ');
    for (const auto& v : z->razem) razem += kK + stock::obraz(v, 2, "@Z 999 999 999.99");
    s.put(20, 6, razem, console::parse_colour("GR+/B"));
    std::vector<std::string> wiersze;
    for (const auto& w : z->wiersze) wiersze.push_back(wiersz_sklepu(w));
    // WYB_222: the shop column keeps the list order, a value column sorts
    // largest first with ties in list order.
    UkladListy u;
    u.gora = 9;
    u.lewa = 6;
    u.wierszy = 10;
    // 65 columns: the 5-character shop code plus four 15-character blocks, each a separator and a
    // 14-wide value.
    u.szerokosc = 5 + 4 * 15;
    u.kolumny = {{0, 5}};
    for (std::size_t i = 0; i < wybrane.size(); ++i)
        u.kolumny.push_back({6 + static_cast<int>(i) * 15, 14, Porzadek::Malejaco, true});
    u.klawisze = {key::F5};
    ListaAkcentowana lista(u, wiersze);
    core::SavedArea pod = core::PODPO(S("→←:Akcent na sąsiednią kolumnę :F5:Wydruk zestawienia   :F10:Powrót do MENU"_mz), true, true);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::F5) {
            std::vector<std::string> w;
            // The rows go to the printer in the list's current order, so a sorted view prints
            // sorted. The totals stay the same.
            for (std::size_t i : lista.kolejnosc()) w.push_back(wiersze[i]);
            drukuj(*z, w, kolumny, dostawcy, okres);
            continue;
        }
        break;
    }
    // The hint line's area is restored before the full-screen save, the reverse of the order they
    // were taken.
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::statistics
