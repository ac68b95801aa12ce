/*
 * Lists receipt numbers missing from the receipt history, per shop, day and register, and shows a
 * day's cash report for registers 1 to 5. SPRAWDZ_BRAKI asks for a shop and a period. For each
 * shop it finds that shop's registers, opens HISTORIA in a free work area and asks BRAKI_PARAGONOW
 * for each day and register. It gathers the results into one summary list, and Enter on a row
 * opens that row's numbers. R_KASOWY keeps KASOWY open. It redraws the grid through LADUJ_DATE
 * each time INNA_DATA accepts a key, and closes every area once the operator leaves.
 */
#include "devices/receipt_checks.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace torva::devices {

using namespace torva::text::literals;
namespace key = console::key;
using core::rs;

namespace {

// Turns a view into an owned std::string, so that converted literals can be joined with + to other
// strings.
std::string mz(std::string_view s) { return std::string(s); }
const std::string kKreska("│"_mz);

// Gives the text of the named field in the current record. Gives an empty string when the field
// does not exist or the table is past its end, so callers can compare without checking first.
std::string tekst(const xbase::Table& t, std::string_view pole) {
    int f = t.field_index(pole);
    return f < 0 || t.eof() ? std::string() : t.text(f);
}

// Formats a stored time as hh:mm. The trimmed value is padded on the right with '0' to four
// characters and split two and two, so "0930" becomes "09:30".
std::string czas(const std::string& hhmm) {
    std::string g = core::pad_right(core::ALLTRIM(hhmm), 4, '0');
    return g.substr(0, 2) + ":" + g.substr(2, 2);
}

// Shows an eight-character YYYYMMDD date text as YYYY.MM.DD. Text of any other length is returned
// unchanged.
std::string data_tekst(const std::string& d) {
    return d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : d;
}

// The registers of the current shop: K_1..K_5 of KONFIG, for a computerised
// shop the ODCZYTY/KASA.* markers.
std::vector<std::string> kasy_sklepu(bool skomputeryzowany) {
    std::vector<std::string> k;
    if (skomputeryzowany) {
        // A computerised shop's register numbers come from the last character of each KASA.* file
        // name in ODCZYTY. Only a digit is kept, and the list is sorted so the summary lists
        // registers in ascending order.
        for (const auto& e : sys::list_files(sys::resolve_path(rs().SCIEZKA + "ODCZYTY"), "KASA.*")) {
            char c = e.name.back();
            if (std::isdigit(static_cast<unsigned char>(c))) k.push_back(std::string(1, c));
        }
        std::sort(k.begin(), k.end());
        return k;
    }
    // Otherwise the registers are the K_n fields of KONFIG's first record that are not blank. A
    // missing or unopened KONFIG gives no registers, and the caller then skips the shop.
    auto& wa = core::obszary();
    wa.select(0);
    if (!sys::file_exists(sys::resolve_path(rs().SCIEZKA + "KONFIG.DBF")) ||
        !core::OTWORZ_DBF(rs().SCIEZKA + "KONFIG", true, 5))
        return k;
    wa.table()->go_top();
    for (int n = 1; n <= 5; ++n)
        if (!core::ALLTRIM(tekst(*wa.table(), "K_" + std::to_string(n))).empty()) k.push_back(std::to_string(n));
    wa.close();
    return k;
}

// One summary row: shop name, YYYYMMDD day, register digit and the formatted rows of its missing
// numbers.
struct Brak {
    std::string sklep, data, kasa;
    std::vector<std::string> numery;
};

}  // namespace

// Walks the index from the first record at date + register. For each numeric receipt it compares
// the number with the previous one, and every number skipped in between becomes a row. Example:
// receipt 10 at 0930 followed by receipt 13 at 1005 yields rows for 11 and 12, each showing "09:30
// - 10:05". Nothing is reported before the first numeric receipt, so numbers missing at the start
// of the day go unseen.
std::vector<std::string> BRAKI_PARAGONOW(xbase::Table& h, const std::string& data, const std::string& kasa) {
    std::vector<std::string> out;
    long poprzedni = -1;
    std::string czas_poprzedni;
    for (h.seek(data + kasa, true); !h.eof(); h.skip()) {
        // The index keeps one day and register together, so the first record of another day or
        // register ends the run.
        if (tekst(h, "DATA") != data || tekst(h, "KASA") != kasa) break;
        std::string p = core::ALLTRIM(tekst(h, "PARAGON"));
        // Blank or non-numeric receipt numbers are skipped and leave the previous number and its
        // time as they were.
        if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            continue;
        long numer = std::stol(p);
        std::string godzina = tekst(h, "GODZINA");
        if (poprzedni >= 0 && numer > poprzedni + 1)
            for (long n = poprzedni + 1; n < numer; ++n)
                out.push_back(core::pad_left(std::to_string(n), 6) + " " + kKreska + " " + czas(czas_poprzedni) + " - " +
                              czas(godzina));
        // A repeated number keeps the time of its first occurrence. A lower number becomes the new
        // base without producing rows.
        if (numer != poprzedni) {
            poprzedni = numer;
            czas_poprzedni = godzina;
        }
    }
    return out;
}

// Shop choice, then the period form, then the per-shop scan, then a chooser over the summary with
// a nested chooser for the numbers. The screen saved at the start is restored on every exit path.
void SPRAWDZ_BRAKI() {
    core::RunState& r = rs();
    auto& con = console::console();
    auto& s = con.screen();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    int wybor = core::WYBIERZ_SKLEP(false, true, 1);
    if (wybor == 0) return core::REST_EK(zapis);
    core::SROD(0, mz(" BRAKUJĄCE PARAGONY "_mz));
    std::vector<std::size_t> sklepy;
    // The chooser returns 0 when cancelled, kWszystkieSklepy for every shop, or a 1-based index
    // into TAB_S. An out-of-range index selects nothing, and the run then ends with the "no gaps"
    // message.
    if (wybor == core::kWszystkieSklepy) {
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i) sklepy.push_back(i);
    } else if (wybor <= static_cast<int>(r.TAB_S.size())) {
        sklepy.push_back(static_cast<std::size_t>(wybor - 1));
    }
    // The period.
    sys::Date od = sys::today(), do_{};
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 25, 11, 54, ro);
    console::Attr a = console::parse_colour("W+/B");
    s.put(9, 26, " OKRES OD ", a);
    s.put(10, 26, " DO ", a);
    std::vector<console::Field> f{console::Field::day(9, 37, od), console::Field::day(10, 37, do_)};
    if (!console::read_form(f).saved) return core::REST_EK(zapis);
    // An empty or earlier end date collapses the period to the single start day.
    if (do_.empty() || do_ < od) do_ = od;
    // The gaps per shop, day and register.
    std::vector<Brak> braki;
    auto& wa = core::obszary();
    for (std::size_t i : sklepy) {
        const core::SklepTab& sk = r.TAB_S[i];
        // ZMIENNE is called for the shop before kasy_sklepu and the HISTORIA path read r.SCIEZKA.
        core::ZMIENNE(sk.numer);
        std::vector<std::string> kasy = kasy_sklepu(sk.skomputeryzowany);
        wa.select(0);
        // A shop with no registers or without HISTORIA.DBF is skipped silently.
        if (kasy.empty() || !sys::file_exists(sys::resolve_path(r.SCIEZKA + "HISTORIA.DBF")) ||
            !core::OTWORZ_DBF(r.SCIEZKA + "HISTORIA", true, 5))
            continue;
        xbase::Table* h = wa.table();
        // The HISTORIA order is what lets BRAKI_PARAGONOW seek on date text + register digit.
        h->set_order("HISTORIA");
        for (sys::Date d = od; d <= do_; d = d.plus_days(1))
            for (const std::string& k : kasy) {
                auto n = BRAKI_PARAGONOW(*h, d.text(), k);
                if (!n.empty()) braki.push_back({sk.nazwa, d.text(), k, std::move(n)});
            }
        wa.close_all();
    }
    if (braki.empty()) {
        core::KOMUNIK({mz("NIE MA BRAKUJĄCYCH PARAGONÓW"_mz), "W ZADANYM OKRESIE"});
        return core::REST_EK(zapis);
    }
    std::vector<std::string> wiersze;
    // Each row pads the shop name to 20 characters and ends with the count of missing numbers,
    // right-aligned in 6.
    for (const Brak& b : braki)
        wiersze.push_back(" " + core::pad_right(b.sklep, 20) + kKreska + " " + data_tekst(b.data) + " " + kKreska + "  " +
                          b.kasa + "  " + kKreska + core::pad_left(std::to_string(b.numery.size()), 6) + " ");
    core::RAMKA(4, 15, 21, 64, ro);
    s.put(5, 16, " " + core::pad_right("VEDUV", 20) + kKreska + "    DATA    " + kKreska + " KASA" + kKreska + mz(" ILOŚĆ"_mz),
          console::parse_colour("GR+/B"));
    core::PODPO(mz("Enter:Numery brakujących paragonów:F10:Powrót"_mz));
    // pozycja is updated by the handler on every move, so the list reopens on the row last used
    // after a detail view closes.
    int pozycja = 1;
    while (true) {
        console::ListChooserOptions lo;
        lo.start = pozycja;
        lo.handler_fn = [&](int tryb, int item, int row) {
            pozycja = item;
            return core::wybor_albo_wyjscie(tryb, item, row);
        };
        s.fill({7, 16, 20, 63}, ' ', a);
        int w = console::list_chooser({7, 16, 20, 63}, wiersze, lo);
        // 0 means the operator left the list. Any other value is the 1-based row, which indexes
        // braki because wiersze was built in the same order.
        if (w == 0) break;
        // The numbers of the row.
        core::SavedArea pod = core::RAMKA(6, 40, 20, 70, ro);
        s.put(7, 41, "NR PAR." + kKreska + "    GODZINA", console::parse_colour("GR+/B"));
        console::ListChooserOptions ln;
        // The detail list ignores every chooser mode except Exception. In that mode only Esc, F10
        // or Enter close the detail list, and every other key keeps it open.
        ln.handler_fn = [&](int tryb, int, int) {
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = con.last_key();
            return int(k == key::Esc || k == key::F10 || k == key::Enter ? console::chooser::Leave : console::chooser::GoOn);
        };
        s.fill({8, 41, 19, 69}, ' ', a);
        console::list_chooser({8, 41, 19, 69}, braki[static_cast<std::size_t>(w - 1)].numery, ln);
        core::REST_EK(pod);
    }
    core::REST_EK(zapis);
}

// ---- the registers' cash report ----

namespace {

// One report row: the label shown on screen and the KASOWY field it reads.
struct Pozycja {
    std::string_view etykieta;
    const char* pole;
};
// The array order is the row order of the grid: entry i is drawn on screen row 7 + i.
const std::array<Pozycja, 12> kPozycje{{
    {"GODZINA ROZPOCZĘCIA "_mz, "GODZ_ROZ"},
    {"STAN POCZĄTKOWY     "_mz, "STAN_P"},
    {"SPRZEDAŻ NA KASIE   "_mz, "SPRZEDAZ"},
    {"WPŁATY DO KASY      "_mz, "WPLATY"},
    {"WYPŁATY Z KASY      "_mz, "WYPLATY"},
    {"ILOŚĆ PARAGONÓW     "_mz, "ILOSC_PAR"},
    {"ILOŚĆ ANULOWAŃ      "_mz, "ILOSC_KOR"},
    {"KWOTA ANUL. POZYCJI "_mz, "KWOTA_KOR"},
    {"RABATÓW NA PARAGON  "_mz, "RABAT_CAL"},
    {"RABATÓW NA POZYCJĘ  "_mz, "RABAT_POZ"},
    {"SPRZEDAŻ OPAKOWAŃ   "_mz, "OPAK_SP"},
    {"ZWROTÓW OPAKOWAŃ    "_mz, "OPAK_ZW"},
}};

// LADUJ_DATE: the grid of the day from the open KASOWY.
void LADUJ_DATE(xbase::Table& t, sys::Date dzien) {
    // Draws the day's grid. Register k occupies column 23 + k*11 (23, 34, 45, 56, 67), and for
    // each register the record keyed by the date text followed by the register digit is sought
    // once.
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B"), z = console::parse_colour("GR+/B");
    s.fill({3, 1, 20, 78}, ' ', a);
    std::string tytul = mz(" RAPORT KASOWY NA DZIEŃ "_mz) + data_tekst(dzien.text()) + " ";
    s.put(3, (80 - static_cast<int>(tytul.size())) / 2, tytul, z);
    s.put(5, 2, std::string(21, ' '), z);
    for (int k = 0; k < 5; ++k) s.put(5, 23 + k * 11, "   KASA " + std::to_string(k + 1) + " ", z);
    std::array<std::vector<std::string>, 5> kolumny;
    for (int k = 0; k < 5; ++k) {
        const std::string klucz = dzien.text() + std::to_string(k + 1);
        bool jest = t.seek(klucz);
        for (const Pozycja& p : kPozycje) {
            std::string v;
            if (jest) {
                int f = t.field_index(p.pole);
                if (f >= 0) {
                    // Numeric fields are formatted by Decimal to width 10 with the field's own
                    // number of decimals. Other fields are trimmed and right-aligned.
                    if (t.fields()[static_cast<std::size_t>(f)].type == 'N') {
                        const auto& fi = t.fields()[static_cast<std::size_t>(f)];
                        v = core::Decimal::from_field(t, f).str(10, static_cast<int>(fi.decimals));
                    } else {
                        v = core::pad_left(core::ALLTRIM(t.text(f)), 10);
                    }
                }
            }
            // A register without a record, or a field missing from the table, still gets a blank
            // 10-character cell, so every column holds exactly kPozycje.size() entries.
            kolumny[static_cast<std::size_t>(k)].push_back(core::pad_left(v, 10));
        }
    }
    for (std::size_t i = 0; i < kPozycje.size(); ++i) {
        s.put(7 + static_cast<int>(i), 2, std::string(kPozycje[i].etykieta), a);
        for (int k = 0; k < 5; ++k) s.put(7 + static_cast<int>(i), 23 + k * 11, kolumny[static_cast<std::size_t>(k)][i], a);
    }
    console::console().refresh();
}

// INNA_DATA: "-" and "+" move the day; Esc or F10 leave (false).
bool INNA_DATA(int klawisz, sys::Date& dzien) {
    // Any key other than Esc or F10 returns true. The day is unchanged, so the caller simply
    // redraws the same grid.
    if (klawisz == '-') dzien = dzien.plus_days(-1);
    else if (klawisz == '+') dzien = dzien.plus_days(1);
    else return !(klawisz == key::Esc || klawisz == key::F10);
    return true;
}

}  // namespace

// Opens KASOWY in a free area and uses its first order when one exists, because LADUJ_DATE seeks
// on it. It shows today's grid and loops on keys until INNA_DATA returns false.
void R_KASOWY() {
    core::RunState& r = rs();
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(r.SCIEZKA + "KASOWY", true, 5)) return;
    xbase::Table* t = wa.table();
    if (!t->orders().empty()) t->set_order(1);
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(2, 0, 21, 79, ro);
    core::PODPO(mz("-+:Zmiana dnia do tyłu/przodu :F10:Rezygnacja i powrót"_mz));
    sys::Date dzien = sys::today();
    do {
        LADUJ_DATE(*t, dzien);
    } while (INNA_DATA(console::console().wait_key(-1), dzien));
    wa.close_all();
    core::REST_EK(zapis);
}

}  // namespace torva::devices
