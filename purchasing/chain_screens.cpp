/*
 * Shared screen pieces for the reports that run over every shop: a two-date period question driven
 * by ZasadyOkresu, a progress box with a 22-cell bar, and a framed list chooser. okres redraws its
 * line and re-reads both fields until the dates pass the rules or the form is left. The progress
 * functions draw into rows 20..24, columns 25..54, an area callers save and restore around a run.
 * postep_sklepu draws a shop's bar empty and postep_rekordow fills it, and the two share one
 * static record of the bar last drawn. lista_w_ramce saves the frame area and the hint line, runs
 * the list and puts both back before returning.
 */
#include "purchasing/chain_screens.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }
namespace key = console::key;
namespace ch = console::chooser;

}  // namespace

bool okres(const ZasadyOkresu& z, std::string& od, std::string& do_) {
    const int szer = static_cast<int>(z.tekst.size());
    // The saved area covers only the period line, clipped at column 79, and it is put back only
    // when the question is left; after a valid answer the line stays on screen.
    core::SavedArea zapis = core::SAVE_EK(z.wiersz, z.lewa, z.wiersz, std::min(z.lewa + szer - 1, 79));
    // Empty or unparsable starting dates become empty Dates, so those fields open blank.
    sys::Date p = sys::Date::parse(z.od).value_or(sys::Date{}), k = sys::Date::parse(z.do_).value_or(sys::Date{});
    const std::string pod_od = z.podpowiedz_od.empty() ? T("Wpisz datę początkową, F10 - Koniec i powrót do MENU"_mz) : z.podpowiedz_od;
    const std::string pod_do = z.podpowiedz_do.empty() ? T("Wpisz datę końcową, F10 - Powrót"_mz) : z.podpowiedz_do;
    // A failed check loops back with p and k as the user left them, so the fields reopen holding
    // the rejected dates.
    for (;;) {
        ekran().put(z.wiersz, z.lewa, z.tekst, kol(z.kolor.c_str()));
        std::vector<console::Field> f{console::Field::day(z.wiersz, z.lewa + z.pole_od, p),
                                      console::Field::day(z.wiersz, z.lewa + z.pole_do, k)};
        core::SavedArea pod;
        // Only the start field's hint keeps its saved area in pod; the end hint is drawn over it,
        // so REST_EK(pod) restores what lay under the first hint.
        f[0].when = [&] {
            pod = core::PODPO(pod_od, true, true);
            return true;
        };
        f[1].when = [&] {
            core::PODPO(pod_do);
            return true;
        };
        const bool ok = console::read_form(f).saved;
        core::REST_EK(pod);
        if (!ok) {
            core::REST_EK(zapis);
            return false;
        }
        // The end is filled before the checks, so an empty end taken from the start always passes
        // the order and year checks.
        if (k.empty() && z.pusty_koniec) k = p;
        if (p.empty() || k.empty()) continue;
        if (z.kolejnosc && k < p) continue;
        if (z.ten_sam_rok && k.year != p.year) continue;
        // Only the start is compared with today; an end after today is accepted.
        if (z.do_dzis && sys::today() < p) {
            core::TON();
            continue;
        }
        od = p.text();
        do_ = k.text();
        return true;
    }
}

bool okres(int wiersz, std::string& od, std::string& do_, bool do_dzis) {
    ZasadyOkresu z;
    z.wiersz = wiersz;
    z.do_dzis = do_dzis;
    return okres(z, od, do_);
}

namespace {

// The progress box of the runs over the shops with the shop's name; the bar
// is the caller's.
void ramka_postepu(const std::string& nazwa) {
    core::RamkaOptions po;
    po.colour = "W+/B";
    core::RAMKA(20, 25, 24, 54, po);
    ekran().put(21, 26, "    WSZYSTKIE ZIREZU", kol("W+/B"));
    ekran().put(22, 26, core::pad_right(" " + nazwa, 28), kol("GR+/B"));
}

}  // namespace

void postep_sklepow(std::size_t i, std::size_t z, const std::string& nazwa) {
    ramka_postepu(nazwa);
    // Example: shop i = 1 of z = 4 gives (1+1)*22/4 = 11 cells, and the last shop gives z*22/z =
    // 22; z = 0 shows a full bar.
    const std::size_t dl = z == 0 ? 22 : std::min<std::size_t>((i + 1) * 22 / z, 22);
    std::string p;
    for (std::size_t j = 0; j < dl; ++j) p += T("█"_mz);
    ekran().put(23, 29, core::pad_right(p, 22), kol("W+/B"));
    console::console().refresh();
}

namespace {

// The bar of postep_sklepu / postep_rekordow: its shop and its filled cells.
struct PasekSklepu {
    // sklep is the shop index and komorki the cells last drawn in that shop's pattern; both start
    // at 0.
    std::size_t sklep = 0, komorki = 0;
};
PasekSklepu& pasek_sklepu() {
    static PasekSklepu p;
    return p;
}

// Even shops fill with the full block and odd shops with the shaded one, so neighbouring shops
// always differ.
std::string wzor_sklepu(std::size_t i) { return i % 2 == 0 ? T("█"_mz) : T("░"_mz); }

void rysuj_pasek(std::size_t i, std::size_t komorki) {
    std::string p;
    // Cells below komorki take shop i's pattern; the rest show the previous shop's pattern (its
    // finished bar) or blanks for shop 0, so each shop visibly fills over the one before.
    for (std::size_t j = 0; j < 22; ++j) p += j < komorki ? wzor_sklepu(i) : i > 0 ? wzor_sklepu(i - 1) : std::string(" ");
    ekran().put(23, 29, p, kol("W+/B"));
    // The drawn state is recorded here, so postep_rekordow can tell whether a new call would add a
    // cell.
    pasek_sklepu() = {i, komorki};
}

}  // namespace

void postep_sklepu(std::size_t i, std::size_t, const std::string& nazwa) {
    ramka_postepu(nazwa);
    rysuj_pasek(i, 0);
    console::console().refresh();
}

void postep_rekordow(std::size_t i, std::uint64_t czesc, std::uint64_t calosc) {
    // Example: czesc = 50 of calosc = 200 gives 50*22/200 = 5 cells; calosc = 0 counts as a full
    // bar.
    const std::size_t komorki = calosc == 0 ? 22 : static_cast<std::size_t>(std::min<std::uint64_t>(czesc * 22 / calosc, 22));
    const PasekSklepu& p = pasek_sklepu();
    // A call for the same shop that wouldn't add a cell skips both drawing and refresh; a
    // different shop index always redraws.
    if (p.sklep == i && komorki <= p.komorki) return;
    rysuj_pasek(i, komorki);
    console::console().refresh();
}

int lista_w_ramce(int gora, int lewa, int dol, int prawa, const std::string& naglowek, const std::vector<std::string>& wiersze,
                  const std::string& podpowiedz, int start, const std::vector<int>& wyjscia, int* klawisz,
                  const std::vector<bool>& czerwone) {
    core::SavedArea zapis = core::SAVE_EK(gora, lewa, dol, prawa);
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(gora, lewa, dol, prawa, ro);
    ekran().put(gora + 1, lewa + 1, naglowek, kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W,,,R+/B";
    lo.marked = czerwone;
    // start is clamped into 1..row count; an empty list still gets 1.
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(wiersze.size())));
    // klawisz is reset so that leaving reports 0; Enter itself is reported as key::Enter.
    if (klawisz) *klawisz = 0;
    lo.handler_fn = [&](int tryb, int, int) {
        // Only events the chooser passes up as exceptions are examined; every other mode just
        // continues the list.
        if (tryb != ch::Exception) return int(ch::GoOn);
        const int k = console::console().last_key();
        if (k == key::Enter || std::find(wyjscia.begin(), wyjscia.end(), k) != wyjscia.end()) {
            if (klawisz) *klawisz = k;
            return int(ch::Select);
        }
        return k == key::Esc || k == key::F10 ? int(ch::Leave) : int(ch::GoOn);
    };
    // The heading sits on gora + 1 and the list area starts at gora + 3, one column and one row
    // inside the frame.
    const int w = console::list_chooser({gora + 3, lewa + 1, dol - 1, prawa - 1}, wiersze, lo);
    // The hint line is restored before the frame area.
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return w;
}

}  // namespace torva::purchasing
