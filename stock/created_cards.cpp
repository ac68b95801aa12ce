/*
 * Lists the goods cards the current shop created in a period, using the stamp field KIEDY of the
 * cards table: its first eight characters are the yyyymmdd date, and the byte after them gives the
 * creating operator's position in the operators table. karty_zalozone reads the cards once, files
 * each under the name looked up in the groups, suppliers or producers table, and sorts both the
 * groups and their cards by name. KIEDY_KARTOTEKI asks for the period and the grouping and shows
 * the groups with their counts. On ENTER it shows one group's cards, with the highlighted card's
 * operator on row 21.
 */
#include "stock/created_cards.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);

using core::pole;

// The key of a card's group (its number in the one form of the number,
// whatever form the card or the group holds it in), supplier or producer;
// empty for none.
std::string klucz_pola(std::string_view tekst, bool grupa) {
    const std::string k = ALLTRIM(tekst);
    // Only group numbers are normalised, so one group number written in different forms gives one
    // key. Supplier and producer keys are only trimmed, and a blank field stays empty so the card
    // falls into the unknown bucket.
    return grupa && !k.empty() ? core::klucz_numeru(k, 3) : k;
}

// The names of a table by key field, read whole.
std::map<std::string, std::string> slownik(TabeleAnalizy& tab, const std::string& plik, const std::string& alias,
                                           const char* klucz, const char* nazwa, bool grupy = false) {
    std::map<std::string, std::string> out;
    xbase::Table* t = tab.otworz(plik, alias, false);
    if (!t) return out;
    Polozenie p(*t);
    t->set_order(0);
    // emplace keeps the first record of a repeated key, so a duplicated key is named by its
    // earliest record in natural order.
    for (t->go_top(); !t->eof(); t->skip()) out.emplace(klucz_pola(pole(*t, klucz), grupy), pole(*t, nazwa));
    return out;
}

// The shop's operators in table order: a stamp names its creator by position.
std::vector<std::string> operatorzy(TabeleAnalizy& tab) {
    std::vector<std::string> out;
    const auto& r = core::rs();
    // The shop's own OPERATOR.DBF is used when it exists under the shop path; otherwise the bare
    // name OPERATOR is opened.
    const std::string plik = sys::file_exists(sys::resolve_path(r.SCIEZKA + "OPERATOR.DBF")) ? r.SCIEZKA + "OPERATOR"
                                                                                            : std::string("OPERATOR");
    xbase::Table* t = tab.otworz(plik, "K_OPERATOR", false);
    if (!t) return out;
    Polozenie p(*t);
    t->set_order(0);
    // Walked by record number rather than by an index, because the stamp's byte counts records in
    // physical order: a byte of 3 names record 3, stored here at index 2.
    for (std::uint32_t n = 1; n <= t->record_count(); ++n) {
        t->go(n);
        out.push_back(ALLTRIM(pole(*t, "NAZWISKO")));
    }
    return out;
}

}  // namespace

std::optional<std::vector<GrupaZalozonych>> karty_zalozone(const std::string& od, const std::string& do_, int uklad) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    if (!ma) return std::nullopt;
    const int f_kiedy = ma->field_index("KIEDY");
    // A cards table without KIEDY has no stamps, so this returns an empty list, which the caller
    // reports as no cards, rather than nothing, which it treats as a failure to open.
    if (f_kiedy < 0) return std::vector<GrupaZalozonych>{};
    const std::vector<std::string> ops = operatorzy(tab);
    std::map<std::string, std::string> nazwy;
    const char* pole_karty = "NUMER";
    std::string nieznana = "GRUPA NIEZNANA";
    if (uklad == 1) {
        nazwy = slownik(tab, core::GR_ROZNICE() + "GRUPY", "K_GRUPY", "NUMER", "PELNA_NAZ", true);
    } else if (uklad == 2) {
        nazwy = slownik(tab, core::ROZNICE() + "DOSTAWCA", "K_DOSTAWCA", "SKROT", "NAZWA");
        pole_karty = "DOSTAWCA";
        nieznana = "DOSTAWCA NIEZNANY";
    } else {
        nazwy = slownik(tab, core::ROZNICE() + "PRODUKT", "K_PRODUKT", "KOD", "NAZWA");
        pole_karty = "KOD_PROD";
        nieznana = "PRODUCENT NIEZNANY";
    }
    std::map<std::string, GrupaZalozonych> grupy;
    Polozenie p(*ma);
    ma->set_order(0);
    for (ma->go_top(); !ma->eof(); ma->skip()) {
        const std::string kiedy = ma->text(f_kiedy);
        const std::string data = kiedy.substr(0, 8);
        // The yyyymmdd text sorts like the dates it holds, so plain string comparison with od and
        // do_ selects the period; a blank date is never counted.
        if (ALLTRIM(data).empty() || data < od || data > do_) continue;
        ZalozonaKarta k{pole(*ma, "KOD"), pole(*ma, "NAZWA"), data, {}};
        if (kiedy.size() > 8) {
            // The ninth byte is read unsigned (0 to 255); 0, or a number past the operators read,
            // leaves the operator empty.
            const std::size_t n = static_cast<unsigned char>(kiedy[8]);
            if (n >= 1 && n <= ops.size()) k.operator_ = ops[n - 1];
        }
        const std::string klucz = klucz_pola(pole(*ma, pole_karty), uklad == 1);
        auto it = nazwy.find(klucz);
        const bool znana = !klucz.empty() && it != nazwy.end();
        // Every card whose key is blank or missing from the dictionary goes into one bucket under
        // the empty key, named with the grouping's unknown text.
        GrupaZalozonych& g = grupy[znana ? klucz : std::string()];
        g.klucz = znana ? klucz : std::string();
        g.nazwa = znana ? it->second : nieznana;
        g.karty.push_back(std::move(k));
    }
    std::vector<GrupaZalozonych> out;
    for (auto& [k, g] : grupy) {
        std::stable_sort(g.karty.begin(), g.karty.end(),
                         [](const ZalozonaKarta& a, const ZalozonaKarta& b) { return a.nazwa < b.nazwa; });
        out.push_back(std::move(g));
    }
    // Stable, so groups with equal names keep the key order the map gave them.
    std::stable_sort(out.begin(), out.end(),
                     [](const GrupaZalozonych& a, const GrupaZalozonych& b) { return a.nazwa < b.nazwa; });
    return out;
}

void KIEDY_KARTOTEKI() {
    analiza_okresu(S(" ZESTAWIENIE ZAKŁADANYCH KARTOTEK "_mz), [](const sys::Date& od, const sys::Date& do_) {
        const int uklad = male_menu(6, 28, "  ZESTAWIENIE",
                                    {S(" WG GRUP TOWARÓW   "_mz), S(" WG DOSTAWCÓW      "_mz), S(" WG PRODUCENTÓW    "_mz)});
        // 0 means the menu was left without a choice.
        if (uklad == 0) return;
        const auto g = karty_zalozone(od.text(), do_.text(), uklad);
        if (!g) return;
        if (g->empty()) {
            core::KOMUNIK({S("BRAK ZAŁOŻONYCH KARTOTEK"_mz), "W ZADANYM OKRESIE"});
            return;
        }
        const char* nagl = uklad == 1   ? "         GRUPA           ILE KARTOTEK"
                           : uklad == 2 ? "        DOSTAWCA         ILE KARTOTEK"
                                        : "        PRODUCENT        ILE KARTOTEK";
        std::vector<std::string> w;
        for (const auto& x : *g)
            w.push_back(pad_right(x.nazwa, 24).substr(0, 24) + kKreska + pad_left(std::to_string(x.karty.size()), 11));
        auto& s = console::console().screen();
        int start = 1;
        for (;;) {
            tlo_okresu(od, do_);
            const WyborListy wb = lista(3, 20, 20, 59, S(nagl), w, S("ENTER:Lista kartotek :F10:Koniec"), {}, start);
            if (wb.pozycja == 0) break;
            // Remembered so the highlight returns to the same group after its cards are closed.
            start = wb.pozycja;
            // KODY2_ZALOZONE: the group's cards, the operator of the highlighted one below.
            const auto& x = (*g)[static_cast<std::size_t>(wb.pozycja - 1)];
            std::vector<std::string> k;
            for (const auto& c : x.karty)
                k.push_back(pad_left(ALLTRIM(c.kod), 5) + kKreska + pad_right(c.nazwa, 30).substr(0, 30) + kKreska +
                            data_pokaz(c.data));
            int start_k = 1;
            for (;;) {
                const WyborListy wk = lista(3, 12, 19, 67, S("  KOD NAZWA TOWARU                     ZAŁOŻONO"_mz), k,
                                            S("F10:Powrót"_mz), {}, start_k, [&](int n) {
                                                const auto& c = x.karty[static_cast<std::size_t>(n - 1)];
                                                s.put(21, 12, pad_right("Operator: " + c.operator_, 56),
                                                      console::parse_colour("GR+/N"));
                                            });
                if (wk.pozycja == 0) break;
                start_k = wk.pozycja;
            }
            // Blanks the operator line once the cards list is left, before the groups list is
            // drawn again.
            s.put(21, 12, std::string(56, ' '), console::parse_colour("W/N"));
        }
    });
}

}  // namespace torva::stock
