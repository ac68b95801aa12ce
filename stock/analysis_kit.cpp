/*
 * Shared helpers for the stock analyses. TabeleAnalizy remembers the selected work area when it is
 * built, records each area that otworz itself opens, and on destruction closes those areas and
 * reselects the remembered one. okres, analiza_okresu and tlo_okresu build the period step: the
 * screen is saved, the dates are read, and the screen is drawn for the results. lista and
 * male_menu draw framed choosers and put back what was under them. The range question is kept in
 * one function-local callable that ustaw_zakres_danych replaces and zakres_danych calls.
 */
#include "stock/analysis_kit.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::stock {

namespace key = console::key;
namespace ch = console::chooser;

namespace {
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
// A function-local static, so the question installed by ustaw_zakres_danych outlives any caller
// and starts empty until one is installed.
PytanieZakresu& pytanie_zakresu() {
    static PytanieZakresu p;
    return p;
}
}  // namespace

TabeleAnalizy::TabeleAnalizy() : bylo_(core::obszary().selected()) {}

TabeleAnalizy::~TabeleAnalizy() {
    auto& wa = core::obszary();
    for (int o : nasze_) wa.close_logged(o);
    wa.select(bylo_);
}

xbase::Table* TabeleAnalizy::otworz(const std::string& plik, const std::string& alias, bool indeks) {
    auto& wa = core::obszary();
    // A table already open under the alias is returned as it is and not added to nasze_, so the
    // destructor leaves it open.
    if (xbase::Table* t = wa.table(alias)) return t;
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return nullptr;
    const int byl = wa.selected();
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    // The index is asked for only when the .CDX file exists beside the .DBF, so a table without
    // one still opens.
    o.indeks = indeks && sys::file_exists(sys::resolve_path(plik + ".CDX"));
    if (!core::OTWORZ_DBF(plik, true, 5, o)) {
        wa.select(byl);
        return nullptr;
    }
    // The area holding the new table is read after the open and recorded for closing; the caller's
    // selection is then restored.
    nasze_.push_back(wa.selected());
    xbase::Table* t = wa.table();
    wa.select(byl);
    return t;
}

bool okres(int wiersz, sys::Date& od, sys::Date& do_, const std::string& tekst_od, const std::string& tekst_do) {
    // Each date slot is 11 columns wide. With the default texts " OKRES OD " (10) and " DO " (4)
    // the width is 36 and lewa is 22, so the start date sits at column 32 and the end date at 32 +
    // 11 + 4 = 47.
    const int szer = static_cast<int>(tekst_od.size() + tekst_do.size()) + 22;
    const int lewa = std::max(0, (80 - szer) / 2);
    core::SavedArea zapis = core::SAVE_EK(wiersz, lewa, wiersz, lewa + szer);
    auto& s = console::console().screen();
    for (;;) {
        const int k_od = lewa + static_cast<int>(tekst_od.size());
        const int k_do = k_od + 11 + static_cast<int>(tekst_do.size());
        s.put(wiersz, lewa, core::pad_right(tekst_od, tekst_od.size() + 11) + core::pad_right(tekst_do, tekst_do.size() + 11),
              kol("W+/B"));
        std::vector<console::Field> f{console::Field::day(wiersz, k_od, od), console::Field::day(wiersz, k_do, do_)};
        const bool ok = console::read_form(f).saved;
        // The saved strip is put back only on leaving. After a valid period the line stays on
        // screen, and the caller's own saved screen covers it.
        if (!ok) {
            core::REST_EK(zapis);
            return false;
        }
        if (do_.empty()) do_ = od;
        // An empty start, or an end before the start, asks for both dates again with the values as
        // entered.
        if (od.empty() || do_ < od) continue;
        return true;
    }
}

void analiza_okresu(const std::string& tytul, const std::function<void(const sys::Date&, const sys::Date&)>& pokaz,
                    const std::string& tekst_od, const std::string& tekst_do) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, tytul);
    sys::Date od, do_;
    if (okres(3, od, do_, tekst_od, tekst_do)) pokaz(od, do_);
    core::REST_EK(zapis);
}

void tlo_okresu(const sys::Date& od, const sys::Date& do_) {
    console::console().screen().fill({1, 0, 23, 79}, ' ', kol("W/N"));
    core::SROD(1, " " + data_pokaz(od) + " - " + data_pokaz(do_) + " ");
}

WyborListy lista(int gora, int lewa, int dol, int prawa, const std::string& naglowek,
                 const std::vector<std::string>& wiersze, const std::string& podpowiedz,
                 const std::vector<int>& klawisze, int start, const std::function<void(int)>& przy_ruchu) {
    auto& con = console::console();
    auto& s = con.screen();
    // The save reaches one row below and two columns to the right of the frame, to hold the
    // shadow, clipped to the screen edge at row 24 and column 79.
    core::SavedArea zapis = core::SAVE_EK(gora, lewa, std::min(dol + 1, 24), std::min(prawa + 2, 79));
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = naglowek.empty() ? 0 : 2;
    core::RAMKA(gora, lewa, dol, prawa, ro);
    const int pierwszy = naglowek.empty() ? gora + 1 : gora + 3;
    if (!naglowek.empty())
        s.put(gora + 1, lewa + 1, core::pad_right(naglowek, static_cast<std::size_t>(prawa - lewa - 1)), kol("GR+/B"));
    WyborListy w;
    console::ListChooserOptions lo;
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(wiersze.size())));
    lo.colours = "W+/B,N/W";
    // The handler captures w by reference, so the key that ended the chooser reaches the result.
    // Keys 33 to 255 that are not in klawisze jump to the next row that starts with that letter.
    lo.handler_fn = [&](int tryb, int pozycja, int) {
        if (tryb == ch::Idle && przy_ruchu && pozycja > 0) przy_ruchu(pozycja);
        if (tryb != ch::Exception) return int(ch::GoOn);
        const int k = con.last_key();
        if (k == key::Esc || k == key::F10) return int(ch::Leave);
        if (k == key::Enter || std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) {
            w.klawisz = k;
            return int(ch::Select);
        }
        if (k > 32 && k < 256) return int(ch::GoToLetter);
        return int(ch::GoOn);
    };
    const console::Region okno{pierwszy, lewa + 1, dol - 1, prawa - 1};
    s.fill(okno, ' ', kol("W+/B"));
    w.pozycja = wiersze.empty() ? 0 : console::list_chooser(okno, wiersze, lo);
    // With no rows there is nothing to choose, so only Esc, F10 or a key of klawisze ends the
    // wait. Enter is ignored.
    if (wiersze.empty()) {
        for (;;) {
            const int k = core::INKEY_TRAP(0);
            if (k == key::Esc || k == key::F10) break;
            if (std::find(klawisze.begin(), klawisze.end(), k) != klawisze.end()) {
                w.klawisz = k;
                break;
            }
        }
    }
    // Leaving without a choice reports Esc, so callers test the key alone. Esc, F10, and a key on
    // an empty list all give position 0.
    if (w.pozycja == 0 && w.klawisz == 0) w.klawisz = key::Esc;
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return w;
}

int male_menu(int gora, int lewa, const std::string& tytul, const std::vector<std::string>& pozycje, int start) {
    std::size_t szer = tytul.size();
    for (const auto& p : pozycje) szer = std::max(szer, p.size());
    const int prawa = lewa + static_cast<int>(szer) + 1;
    // The title row, the rule and the two frame rows add 3 to the item count. At gora 5 with three
    // items, dol is 11 and the items fill rows 8 to 10.
    const int dol = gora + static_cast<int>(pozycje.size()) + 3;
    core::SavedArea zapis = core::SAVE_EK(gora, lewa, std::min(dol + 1, 24), std::min(prawa + 2, 79));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(gora, lewa, dol, prawa, ro);
    console::console().screen().put(gora + 1, lewa + 1, core::pad_right(tytul, szer), kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(pozycje.size())));
    const int n = console::list_chooser({gora + 3, lewa + 1, dol - 1, prawa - 1}, pozycje, lo);
    core::REST_EK(zapis);
    return n;
}

void ustaw_zakres_danych(PytanieZakresu pytanie) { pytanie_zakresu() = std::move(pytanie); }

std::optional<catalogue::ZakresDanych> zakres_danych() {
    if (!pytanie_zakresu()) return std::nullopt;
    return pytanie_zakresu()();
}

std::string data_pokaz(std::string_view yyyymmdd) {
    const auto d = core::STOD(yyyymmdd);
    // A text that STOD cannot read as a date is shown trimmed, as it stands.
    return d ? core::data_tekst(*d) : core::ALLTRIM(yyyymmdd);
}
std::string data_pokaz(const sys::Date& d) { return d.empty() ? std::string() : data_pokaz(d.text()); }

bool kod_uslugi(std::string_view kod) {
    const std::string k = core::ALLTRIM(kod);
    // At most five digits with no sign, so v cannot overflow. For example "05005" gives 5005 and
    // is true, "5011" is false, and "50a" is false.
    if (k.empty() || k.size() > 5) return false;
    int v = 0;
    for (char c : k) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v >= 5000 && v <= 5010;
}

}  // namespace torva::stock
