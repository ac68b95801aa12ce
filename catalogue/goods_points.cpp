/*
 * Collects each shop's own goods card for the item the common "MA" table stands on, together with
 * its PUNKTY value, and lets the operator change those values in a framed list before writing them
 * back. karty_na_sklepach builds one PunktySklepu per shop that has the card. For each one it
 * stores the record number, the code and the value read, so the card can be found again and
 * checked later. PUNKTY_NA_SKLEPACH edits only that vector in memory across repeated chooser
 * rounds. POPRAW_PUNKTY writes back only the entries whose shown value differs from the one read,
 * and only after it has checked under a record lock that the stored record still holds the same
 * code.
 */
#include "catalogue/goods_points.h"

#include "catalogue/repairs.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;

namespace {

// Wait value passed to CHRON_REK when POPRAW_PUNKTY locks a shop's card record.
constexpr double kCzekaj = 5;
constexpr int kNajwiecej = 999;  // PUNKTY is three digits wide
// Turns the encoded string_view literals into std::string so they can be concatenated and put on
// screen.
std::string T(std::string_view v) { return std::string(v); }

// True only when both MA<numer> and KODY exist as DBF files in the shop's directory, so shops
// without them are skipped before any open is attempted.
bool sa_tabele(const core::SklepTab& s) {
    for (const std::string& t : {"MA" + s.numer, std::string("KODY")})
        if (!sys::file_exists(sys::resolve_path(s.katalog + t + ".DBF"))) return false;
    return true;
}

// The shops whose cards hold the item "MA" is on; shops whose tables cannot
// be opened are left out.
std::vector<PunktySklepu> karty_na_sklepach() {
    std::vector<PunktySklepu> out;
    for (const core::SklepTab& s : core::rs().TAB_S) {
        if (!sa_tabele(s)) continue;
        UzycieTabeli kody("P_KODY", s.katalog + "KODY", true);
        UzycieTabeli karty("P_MA", s.katalog + "MA" + s.numer, true);
        // A shop is dropped when either table fails to open or ZNAJDZ_NA_SKLEPIE does not place
        // P_MA on the item; on success the card is P_MA's current record.
        if (!kody.ok() || !karty.ok() || !ZNAJDZ_NA_SKLEPIE("P_MA", "P_KODY")) continue;
        const xbase::Table& t = karty.t();
        const int f = t.field_index("PUNKTY");
        PunktySklepu p;
        p.numer = s.numer;
        p.katalog = s.katalog;
        // The record number is kept so POPRAW_PUNKTY can go straight back to this card, and the
        // code stored next to it proves the record still holds it.
        p.rekord = t.recno();
        p.kod = core::ALLTRIM(pole(t, "KOD"));
        // A table without a PUNKTY field reads as 0, and atoi also gives 0 for blank text; punkty
        // and bylo start equal, so rows nobody touches are never written.
        p.punkty = p.bylo = f < 0 ? 0 : std::atoi(core::ALLTRIM(t.text(f)).c_str());
        // This flag decides both which rows the chooser lets the operator select and which values
        // F3 overwrites.
        p.zmienny = !s.skomputeryzowany && f >= 0;
        out.push_back(std::move(p));
    }
    return out;
}

// Builds one list row: the shop number right-aligned in 5 characters, a rule, then the points
// right-aligned in 6 characters and two spaces. For example, shop "3" with 12 points gives "
// 3", the rule, "    12" and two spaces.
std::string wiersz(const PunktySklepu& p) {
    return core::pad_left(p.numer, 5) + T("│"_mz) + core::pad_left(std::to_string(p.punkty), 6) + "  ";
}

// A number of points from 0 to 999 entered at (wiersz, kolumna); nothing on F10.
std::optional<int> wpisz_punkty(int wiersz_, int kolumna, int wartosc) {
    // The form edits a 64-bit integer, so the value is widened here; the validator keeps it within
    // 0..999, so the cast back to int loses nothing.
    std::int64_t n = wartosc;
    std::vector<console::Field> f{console::Field::numeric(wiersz_, kolumna, n, 0, "999")};
    f[0].valid = [&] { return n >= 0 && n <= kNajwiecej; };
    // If the form is not saved there is no value, and the caller keeps what it had.
    if (!console::read_form(f).saved) return std::nullopt;
    return static_cast<int>(n);
}

}  // namespace

// Skips entries that are not changeable or are unchanged, so these are neither written nor
// reported. The stored record is used only while it is still within record_count. wybierz makes
// the card table the selected one before CHRON_REK, and the write happens only when KOD still
// matches.
std::vector<std::string> POPRAW_PUNKTY(const std::vector<PunktySklepu>& sklepy) {
    std::vector<std::string> nie;
    auto& o = core::obszary();
    for (const PunktySklepu& p : sklepy) {
        if (!p.zmienny || p.punkty == p.bylo) continue;
        UzycieTabeli karty("P_MA", p.katalog + "MA" + p.numer, true);
        bool ok = false;
        if (karty.ok() && p.rekord <= karty.t().record_count()) {
            xbase::Table& t = karty.t();
            t.go(p.rekord);
            karty.wybierz();
            if (core::ALLTRIM(pole(t, "KOD")) == p.kod && core::CHRON_REK(kCzekaj, true)) {
                // PUNKTY is written right-aligned in three characters, which matches the 0..999
                // range enforced on input.
                t.set_text(t.field_or_throw("PUNKTY"), core::pad_left(std::to_string(p.punkty), 3));
                core::ODBLOK(karty.alias());
                ok = true;
            }
        }
        // Resets the selected work area after each shop, because wybierz changed it.
        o.select(0);
        // Any failure (no table, record out of range, code changed or no lock) reports the shop
        // number.
        if (!ok) nie.push_back(p.numer);
    }
    return nie;
}

void PUNKTY_NA_SKLEPACH() {
    std::vector<PunktySklepu> sklepy = karty_na_sklepach();
    if (sklepy.empty()) {
        core::KOMUNIK({"Brak kartoteki na sklepach"});
        return;
    }
    constexpr int kGora = 4, kLewa = 30, kPrawa = 47;
    // The frame grows with the number of shops: its bottom row is 4 + 3 + count, capped at row 22;
    // for example, 5 shops put the bottom at row 12.
    const int dol = std::min(22, kGora + 3 + static_cast<int>(sklepy.size()));
    // Saves one row and two columns beyond the frame so the shadow is also restored.
    core::SavedArea zapis = core::SAVE_EK(kGora, kLewa, dol + 1, kPrawa + 2);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(kGora, kLewa, dol, kPrawa, ro);
    auto& con = console::console();
    con.screen().put(kGora + 1, kLewa + 1, T("VEDUV│ PUNKTY  "_mz), console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO("ENTER:Korekta na sklepie :F3:Punkty zbiorcze :F5:Akceptacja :F10:Rezygnacja ze zmian",
                                      true, true);
    std::vector<bool> wolno;
    for (const auto& p : sklepy) wolno.push_back(p.zmienny);
    // When no row can be changed, any selection simply ends the loop (see the check after
    // list_chooser).
    const bool jest_zmienny = std::find(wolno.begin(), wolno.end(), true) != wolno.end();
    // The highlight and the window row carry over between chooser rounds, so after an edit the
    // cursor comes back on the same shop.
    int start = 1, w_oknie = 0;
    for (;;) {
        std::vector<std::string> linie;
        for (const auto& p : sklepy) linie.push_back(wiersz(p));
        int klawisz = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W,,,W/B";
        lo.selectable = wolno;
        lo.start = start;
        lo.window_row = w_oknie;
        lo.handler_fn = [&](int tryb, int, int w) {
            namespace ch = console::chooser;
            // Acts only on key exceptions and the no-item state; Esc and F10 leave even when no
            // row is selectable.
            if (tryb != ch::Exception && tryb != ch::NoItem) return static_cast<int>(ch::GoOn);
            const int k = con.last_key();
            if (k == key::Esc || k == key::F10) return static_cast<int>(ch::Leave);
            if (tryb == ch::NoItem) return static_cast<int>(ch::GoOn);
            if (k == key::Enter || k == key::F3 || k == key::F5) {
                klawisz = k;
                // The highlighted row's position in the window is remembered so the edit field can
                // be drawn over that row's points column.
                w_oknie = w;
                return static_cast<int>(ch::Select);
            }
            return static_cast<int>(ch::GoOn);
        };
        const int el = console::list_chooser({kGora + 3, kLewa + 1, dol - 1, kPrawa - 1}, linie, lo);
        // el is 0 when the chooser was left without a choice.
        if (el == 0 || !jest_zmienny) break;
        start = el;
        PunktySklepu& p = sklepy[static_cast<std::size_t>(el - 1)];
        if (klawisz == key::Enter) {
            core::SavedArea p2 = core::PODPO(T("Wpisz ilość punktów za towar na sklepie, F10 - Rezygnacja"_mz), true, true);
            const auto n = wpisz_punkty(kGora + 3 + w_oknie, kLewa + 9, p.punkty);
            core::REST_EK(p2);
            // The value stays only in the vector until F5 writes it; F10 in the field leaves it as
            // it was.
            if (n) p.punkty = *n;
        } else if (klawisz == key::F3) {
            core::RamkaOptions okno;
            okno.colour = "W+/B";
            okno.shadow = true;
            core::SavedArea z = core::RAMKA(12, 25, 14, 54, okno);
            con.screen().put(13, 27, T("ILOŚĆ PUNKTÓW:"_mz), console::parse_colour("W+/B"));
            const auto n = wpisz_punkty(13, 43, 0);
            core::REST_EK(z);
            // F3 starts the input from 0 and gives the value to every changeable shop;
            // computerised shops keep theirs.
            if (n)
                for (auto& s : sklepy)
                    if (s.zmienny) s.punkty = *n;
        } else if (klawisz == key::F5) {
            const auto nie = POPRAW_PUNKTY(sklepy);
            if (!nie.empty()) {
                std::string lista;
                // The shop numbers that failed are joined with ", " for the message.
                for (const auto& n : nie) lista += (lista.empty() ? "" : ", ") + n;
                core::KOMUNIK({T("NIE ZAPISANO PUNKTÓW NA SKLEPACH:"_mz), lista});
            }
            // F5 closes the browser whether or not every write succeeded; leaving by Esc or F10
            // earlier drops the edits, since nothing was written.
            break;
        }
    }
    // Screen areas are restored in the reverse order of saving.
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::catalogue
