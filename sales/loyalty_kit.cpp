/*
 * Helpers the loyalty routines share. Otwarte records the alias of each table it opens, so one
 * object per action closes all of them when it is destroyed. The field helpers turn KARTY_NR
 * records into points: a gift packs its points as PUNKTY_W x 10000 + PUNKTY_S, a receipt adds the
 * two fields, and punkty_rekordu and zapisz_punkty_prezentu read and write that rule. lista, tak
 * and probuj give the framed list, the yes/no question and the timed retry.
 */
#include "sales/loyalty_kit.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"

#include <algorithm>

namespace torva::sales::lojalnosc {

// Collects the work areas of the aliases recorded by otworz and not removed by zamknij, then
// closes them in one call.
Otwarte::~Otwarte() noexcept(false) {
    std::vector<int> n;
    for (const auto& a : aliasy_) n.push_back(core::obszary().area_of(a));
    core::obszary().close_each(n);
}

xbase::Table* Otwarte::otworz(const std::string& plik, const std::string& alias, bool wspolnie, bool indeks,
                              bool cicho) {
    auto& wa = core::obszary();
    // An area already open under this alias is closed before the new open, so the alias never
    // names two tables.
    if (int n = wa.area_of(alias)) wa.close(n);
    wa.select(0);
    core::OpcjeOtwarcia o = cicho ? core::otwarcie_w_tle() : core::OpcjeOtwarcia{};
    o.alias = alias;
    auto cdx = sys::file_info(sys::resolve_path(plik + ".CDX"));
    // The index is opened when the caller asks for it, or when the .CDX exists and has at least
    // 1000 bytes; otherwise the table opens without it.
    o.indeks = indeks || (cdx && cdx->size >= 1000);
    if (!core::OTWORZ_DBF(plik, wspolnie, kCzekaj, o)) return nullptr;
    // Only a successful open records the alias, so the destructor closes only what this object
    // opened.
    aliasy_.push_back(alias);
    return wa.table();
}

void Otwarte::zamknij(const std::string& alias) {
    if (int n = core::obszary().area_of(alias)) core::obszary().close(n);
    std::erase(aliasy_, alias);
}

std::int64_t calkowita(const xbase::Table& t, std::string_view pole) {
    // Rounded down to 0 decimals, e.g. a field holding 12.7 gives 12.
    return core::liczba(t, pole).rounded(0, core::Zaokraglenie::WDol).units();
}

std::optional<WzorKarty> wzor_kart() {
    auto u = czytaj_cfgkart();
    if (!u) return std::nullopt;
    return rozbierz_wzor(u->wzor);
}

std::string kod_w_polu(const WzorKarty& w, std::string_view numer, std::size_t szer) {
    std::string k = kod_karty(w, numer);
    // Padded with spaces or cut to szer, so it compares equal to the fixed-width KOD value.
    k.resize(szer, ' ');
    return k;
}

bool prezent(const xbase::Table& karty_nr) { return core::ALLTRIM(core::pole(karty_nr, "KASA")).empty(); }

std::int64_t punkty_rekordu(const xbase::Table& k) {
    const std::int64_t w = calkowita(k, "PUNKTY_W"), s = calkowita(k, "PUNKTY_S");
    // E.g. PUNKTY_W 3 and PUNKTY_S 250 make 30250 points on a gift record, but 253 on a receipt.
    return prezent(k) ? w * 10000 + s : w + s;
}

void zapisz_punkty_prezentu(xbase::Table& k, std::int64_t punkty) {
    // The reverse of the gift packing: 30250 points store PUNKTY_W 3 and PUNKTY_S 250.
    core::ustaw_pole(k, "PUNKTY_W", punkty / 10000);
    core::ustaw_pole(k, "PUNKTY_S", punkty % 10000);
}

int lista(int top, int left, int bottom, int right, const std::string& naglowek,
          const std::vector<std::string>& wiersze, int& wybor, const std::vector<int>& klawisze,
          const std::string& stopka, const std::string& kolor) {
    namespace key = console::key;
    core::RamkaOptions o;
    o.colour = kolor;
    o.shadow = true;
    core::RAMKA(top, left, bottom, right, o);
    auto& con = console::console();
    // Inner width between the frame's sides, columns left+1 to right-1.
    const std::size_t szer = static_cast<std::size_t>(right - left - 1);
    con.screen().put(top + 1, left + 1, core::pad_right(naglowek, szer).substr(0, szer), console::parse_colour("GR+/B"));
    int dol = bottom - 1;
    if (!stopka.empty()) {
        con.screen().put(bottom - 1, left + 1, core::pad_right(stopka, szer).substr(0, szer), console::parse_colour("GR+/B"));
        // The footer takes the last inner row, so the list ends one row higher.
        --dol;
    }
    std::vector<std::string> teksty;
    for (const auto& w : wiersze) teksty.push_back(core::pad_right(w, szer).substr(0, szer));
    // An empty list still shows one blank row for the chooser to run on; the return below keeps a
    // key of klawisze from acting on it.
    if (teksty.empty()) teksty.push_back(std::string(szer, ' '));
    int klawisz = key::Esc;
    console::ListChooserOptions lo;
    // wybor is 0-based and the chooser's start is 1-based; the value is clamped into the rows
    // shown.
    lo.start = std::clamp(wybor + 1, 1, static_cast<int>(teksty.size()));
    lo.colours = kolor + ",N/W";
    // Only exception keys are handled here. Esc and F10 leave, any key of klawisze selects the
    // current row and is recorded, and every other key keeps the chooser going.
    lo.handler_fn = [&](int mode, int, int) {
        if (mode != console::chooser::Exception) return int(console::chooser::GoOn);
        const int k = con.last_key();
        if (k == key::Esc || k == key::F10) {
            klawisz = k;
            return int(console::chooser::Leave);
        }
        for (int x : klawisze)
            if (k == x) {
                klawisz = k;
                return int(console::chooser::Select);
            }
        return int(console::chooser::GoOn);
    };
    const int w = console::list_chooser({top + 2, left + 1, dol, right - 1}, teksty, lo);
    // Only a positive result, a chosen row, updates wybor; leaving keeps the previous position.
    if (w > 0) wybor = w - 1;
    if (wiersze.empty() && klawisz != key::Esc && klawisz != key::F10) return 0;
    return klawisz;
}

bool tak(const std::vector<std::string>& linie) {
    const int k = core::KOMUNIK(linie, "W+/B");
    // Only 'T' or 't' counts as yes.
    return k == 'T' || k == 't';
}

bool probuj(double sekundy, const std::function<bool()>& proba) {
    // proba always runs at least once, even for 0 seconds. One more attempt follows the last sleep
    // before the deadline is checked, so 5 s gives roughly 26 tries.
    const std::uint64_t koniec = sys::ticks_ms() + static_cast<std::uint64_t>(sekundy * 1000);
    for (;;) {
        if (proba()) return true;
        if (sys::ticks_ms() >= koniec) return false;
        sys::sleep_ms(200);
    }
}

}  // namespace torva::sales::lojalnosc
