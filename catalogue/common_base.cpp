/*
 * Clears unused internal-code cards out of the common base and lists the common cards' additional
 * barcodes. CZYSC_MA reads the root's ZAKRES boundary and gathers the common MA cards below it
 * that no shop in rs().TAB_S holds. It lets the operator mark some of them, then rebuilds MA and
 * KODY under exclusive hold without those cards and reindexes. POKAZ_KODY_DODATKOWE groups KODY
 * rows by internal code, matches each group to its MA card and browses the cards, those with the
 * most barcodes first. Both close every work area once their tables are read, before any browsing.
 */
#include "catalogue/common_base.h"

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "store/indexing_screens.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::rs;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// Accepts the answer key T in either case; any other key counts as no.
bool tak(int k) { return k == 'T' || k == 't'; }

console::Attr kolor(std::string_view k) { return console::parse_colour(k); }

// ZAKRES.GRANICA of the root (the common base's own boundary).
std::optional<int> granica_wspolna() {
    UzycieTabeli z("ZAKRES", "ZAKRES");
    if (!z.ok()) return std::nullopt;
    z.t().go_top();
    // An empty ZAKRES gives boundary 0, and nieuzywane then keeps no card, since every positive
    // code is at least 0.
    return z.t().eof() ? 0 : static_cast<int>(z.t().scaled(z.t().field_or_throw("GRANICA")));
}

// One candidate for removal: rekord is its MA record number, used at deletion to find the card
// again, and zaznaczona is the operator's mark.
struct DoLikwidacji {
    int kod = 0;
    std::uint32_t rekord = 0;
    std::string kod_kasa, nazwa;
    bool zaznaczona = false;
};

// The common cards below the boundary that no active shop has; nothing when
// a table cannot be read (its message has been shown).
std::optional<std::vector<DoLikwidacji>> nieuzywane(int granica) {
    // try_emplace keeps the first record in natural order when a code repeats, so each code is
    // listed once.
    std::map<int, DoLikwidacji> karty;  // in code order
    {
        UzycieTabeli ma("MA", "MA");
        if (!ma.ok()) return std::nullopt;
        xbase::Table& m = ma.t();
        const int fk = m.field_or_throw("KOD");
        m.set_order(0);
        for (m.go_top(); !m.eof(); m.skip()) {
            if (m.deleted()) continue;
            const int n = wartosc_kodu(m.raw(fk));
            // Only codes 1..B-1 that are not service codes are candidates; with B = 6000, code
            // 6000 and code 5005 are both left out.
            if (n <= 0 || n >= granica || jest_usluga(n)) continue;
            karty.try_emplace(n, DoLikwidacji{n, m.recno(), ALLTRIM(pole(m, "KOD_KASA")), pole(m, "NAZWA")});
        }
    }
    // Any record of a shop's card file keeps its code off the list, deleted ones included; a shop
    // file that cannot be opened ends the whole listing, so no code is offered merely because its
    // shop went unread.
    for (const auto& s : rs().TAB_S) {
        UzycieTabeli sk("C_MA", s.katalog + "MA" + s.numer);
        if (!sk.ok()) return std::nullopt;
        xbase::Table& k = sk.t();
        const int fk = k.field_or_throw("KOD");
        k.set_order(0);
        for (k.go_top(); !k.eof(); k.skip()) {
            const int n = wartosc_kodu(k.raw(fk));
            if (n < granica) karty.erase(n);
        }
    }
    std::vector<DoLikwidacji> out;
    for (auto& [n, k] : karty) out.push_back(std::move(k));
    return out;
}

// MA and KODY held exclusively, then rebuilt without the marked cards whose
// record still holds their code, without those codes' KODY rows and without
// deleted records. False when a table stayed in use elsewhere (nothing
// changed).
bool usun_zaznaczone(const std::vector<DoLikwidacji>& karty) {
    auto ma = core::trzymaj_wylacznie(sys::resolve_path("MA.DBF"));
    if (!ma) return false;
    auto kody = core::trzymaj_wylacznie(sys::resolve_path("KODY.DBF"));
    if (!kody) return false;
    // Record number mapped to listed code. A card is dropped only if its record still holds that
    // code, so a record whose code changed after the listing survives.
    std::map<std::uint32_t, int> rekordy;
    for (const auto& k : karty)
        if (k.zaznaczona) rekordy[k.rekord] = k.kod;
    std::set<int> usuniete;
    core::OpcjePrzebudowy o;
    // Drops deleted MA records as well as the marked cards, and notes each removed code for the
    // KODY pass.
    o.pomin = [&](const xbase::Table& t) {
        if (t.deleted()) return true;
        auto it = rekordy.find(t.recno());
        if (it == rekordy.end() || wartosc_kodu(t.raw(t.field_index("KOD"))) != it->second) return false;
        usuniete.insert(it->second);
        return true;
    };
    auto struktura = ma->structure();
    auto w = core::przebuduj_tabele(std::move(ma), struktura, o);
    if (w.tabela) w.tabela->close();
    // Has to run after the MA rebuild, which fills usuniete; KODY rows go when their KOD_Z is a
    // removed code.
    o.pomin = [&](const xbase::Table& t) {
        return t.deleted() || usuniete.count(wartosc_kodu(t.raw(t.field_index("KOD_Z")))) > 0;
    };
    struktura = kody->structure();
    w = core::przebuduj_tabele(std::move(kody), struktura, o);
    if (w.tabela) w.tabela->close();
    return true;
}

}  // namespace

void CZYSC_MA(const store::IndexingPlace& miejsce) {
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    if (!tak(core::KOMUNIK({T("Przed rozpoczęciem procesu likwidacji,"_mz), T("opuść program na innych stanowiskach !"_mz),
                            T("Kontynuować [T/N] ?"_mz)})))
        return;
    // Nothing when ZAKRES cannot be opened; its message has been shown by then.
    auto granica = granica_wspolna();
    if (!granica) return;
    auto lista = nieuzywane(*granica);
    // Closed before the check on the listing, so a failed read also leaves no area open before the
    // tables are held exclusively.
    core::obszary().close_all();
    if (!lista) return;
    if (lista->empty()) {
        core::KOMUNIK({"BRAK KARTOTEK DO LIKWIDACJI"});
        return;
    }
    std::vector<DoLikwidacji>& karty = *lista;
    const std::string kreska = T("│"_mz);
    auto wiersz = [&](const DoLikwidacji& k) {
        return core::pad_left(std::to_string(k.kod), 5) + kreska + core::pad_right(k.kod_kasa, 13).substr(0, 13) +
               kreska + core::pad_right(k.nazwa, 30).substr(0, 30) + kreska + (k.zaznaczona ? "*" : " ");
    };
    std::vector<std::string> wiersze;
    for (const auto& k : karty) wiersze.push_back(wiersz(k));

    auto& c = console::console();
    core::TYT(1, "ZESTAWIENIE KARTOTEK DO LIKWIDACJI");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 13, 22, 66, ro);
    c.screen().put(3, 14, "  KOD" + kreska + core::pad_right(" KOD KRESKOWY", 13) + kreska + core::pad_right(" NAZWA", 30) +
                              kreska + "?",
                   kolor("W+/B"));
    core::PODPO(T("ENTER:Zaznaczenie kart. do likwidacji:F2:Usuwaj zaznaczone :F10:Rezygnacja i powrót "_mz), true);
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    int start = 1, klawisz = 0;
    while (true) {
        lo.start = start;
        // The list window has 17 rows, so the cursor row is kept on screen: start 5 shows at
        // window row 4, while start 30 is pinned to the bottom row, 16.
        lo.window_row = std::min(start - 1, 16);
        klawisz = 0;
        // Records the item and the key, then leaves, so the loop can act on Enter or F2 and call
        // the chooser again at the same place.
        lo.handler_fn = [&](int tryb, int item, int) -> int {
            if (tryb != ch::Exception || item < 1) return ch::GoOn;
            const int k = c.last_key();
            if (k == key::Esc || k == key::F10) return ch::Leave;
            if (k != key::Enter && k != key::F2) return ch::GoOn;
            start = item;
            klawisz = k;
            return ch::Leave;
        };
        console::list_chooser({5, 14, 21, 65}, wiersze, lo);
        // Enter toggles the mark and moves on one row: item 3 of 10 goes to 4, and the last item
        // stays put.
        if (klawisz == key::Enter) {
            auto& k = karty[static_cast<std::size_t>(start - 1)];
            k.zaznaczona = !k.zaznaczona;
            wiersze[static_cast<std::size_t>(start - 1)] = wiersz(k);
            if (start < static_cast<int>(karty.size())) ++start;
            continue;
        }
        // Esc, F10 or any other way out of the chooser leaves klawisz at 0 and returns with
        // nothing changed.
        if (klawisz != key::F2) return;
        if (std::none_of(karty.begin(), karty.end(), [](const DoLikwidacji& k) { return k.zaznaczona; })) {
            core::KOMUNIK({T("Nie wytypowano żadnych kartotek"_mz), "do likwidacji !"});
            // With nothing marked, or after a no answer below, the list is shown again at the same
            // item.
            continue;
        }
        if (!tak(core::KOMUNIK({T("Nastąpi usunięcie wszystkich"_mz), "wytypowanych kartotek !",
                                T("Kontynuować [T/N] ?"_mz)})))
            continue;
        break;
    }
    // Reindexing follows only when both tables were held exclusively.
    if (!usun_zaznaczone(karty)) return;
    store::INDE(miejsce, true);
}

void POKAZ_KODY_DODATKOWE() {
    struct Karta {
        int kod = 0;
        std::string nazwa;
        std::vector<std::string> kody;
    };
    std::vector<Karta> karty;
    {
        UzycieTabeli ma("MA", "MA");
        UzycieTabeli kody("KODY", "KODY");
        if (!ma.ok() || !kody.ok()) return;
        std::map<int, std::vector<std::string>> dodatkowe;
        xbase::Table& kd = kody.t();
        const int fz = kd.field_or_throw("KOD_Z"), fk = kd.field_or_throw("KOD_K"), fw = kd.field_or_throw("W_KASIE");
        kd.set_order(0);
        for (kd.go_top(); !kd.eof(); kd.skip()) {
            // Only undeleted rows whose W_KASIE holds "d" and that have a positive code and a
            // non-blank barcode are collected, grouped by code in ascending order.
            if (kd.deleted() || kd.raw(fw) != "d") continue;
            const int n = wartosc_kodu(kd.raw(fz));
            const std::string kasa = ALLTRIM(kd.raw(fk));
            if (n <= 0 || kasa.empty()) continue;
            dodatkowe[n].push_back(kasa);
        }
        xbase::Table& m = ma.t();
        const int mk = m.field_or_throw("KOD");
        std::string tag;
        // The order keyed on JUSTRIGHT(KOD) is looked for by its key, not its name; if several
        // match, the last one wins.
        for (const auto& o : m.orders())
            if (!o.temporary && core::mz_upper(o.key) == "JUSTRIGHT(KOD)") tag = o.name;
        for (auto& [n, lista] : dodatkowe) {
            // A code is skipped when its card is missing, deleted, or holds a different code at
            // the found position.
            if (!szukaj_kodu(m, tag, n) || m.deleted() || wartosc_kodu(m.raw(mk)) != n) continue;
            karty.push_back({n, pole(m, "NAZWA"), std::move(lista)});
        }
    }
    core::obszary().close_all();
    if (karty.empty()) {
        core::KOMUNIK({T("BRAK KODÓW DODATKOWYCH"_mz)});
        return;
    }
    // Stable, so cards with equal barcode counts keep ascending code order.
    std::stable_sort(karty.begin(), karty.end(), [](const Karta& a, const Karta& b) { return a.kody.size() > b.kody.size(); });

    core::ZachowanyObszar ekran(0, 0, 24, 79);
    auto& c = console::console();
    auto& s = c.screen();
    const std::string kreska = T("│"_mz);
    core::TYT(1, T(" ZESTAWIENIE KODÓW DODATKOWYCH "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 4, 22, 50, ro);
    core::RAMKA(2, 54, 22, 70, ro);
    s.put(3, 5, "  KOD" + kreska + core::pad_right(" NAZWA", 30) + kreska + " ILE", kolor("W+/B"));
    s.put(3, 55, " KOD DODATKOWY ", kolor("W+/B"));
    core::PODPO("F10:Koniec", true);
    std::vector<std::string> wiersze;
    for (const auto& k : karty)
        wiersze.push_back(core::pad_left(std::to_string(k.kod), 5) + kreska + core::pad_right(k.nazwa, 30).substr(0, 30) +
                          kreska + core::pad_left(std::to_string(k.kody.size()), 4) + " ");
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [&](int tryb, int item, int) -> int {
        // On each idle pass the right frame is redrawn for the highlighted card: its first 17
        // barcodes on rows 5..21, and blanks on the remaining rows so no text of the previous card
        // stays behind.
        if (tryb == ch::Idle && item >= 1) {
            const auto& lista = karty[static_cast<std::size_t>(item - 1)].kody;
            for (int i = 0; i < 17; ++i) {
                const std::string t = static_cast<std::size_t>(i) < lista.size() ? lista[static_cast<std::size_t>(i)] : "";
                s.put(5 + i, 55, " " + core::pad_right(t, 13) + " ", kolor("W+/B"));
            }
            return ch::GoOn;
        }
        if (tryb != ch::Exception) return ch::GoOn;
        const int k = c.last_key();
        return k == key::Esc || k == key::F10 ? ch::Leave : ch::GoOn;
    };
    console::list_chooser({5, 5, 21, 49}, wiersze, lo);
}

}  // namespace torva::catalogue
