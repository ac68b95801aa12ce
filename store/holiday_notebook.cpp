/*
 * Runs the console holiday notebook: a list of holidays in SWIETA and, for each one, a list of
 * years in SWIETA_I with a memo note per year. INFO makes sure both tables exist, opens them with
 * their indexes, and runs SWIETA_OBS. SWIETA_OBS opens OBS_INFO for the chosen holiday, which in
 * turn opens OPIS for the chosen year. Each list is rebuilt from the table on every pass, so
 * changes made by other stations show up. Each write happens under a record, file or append lock
 * taken with the kCzekaj wait and released with ODBLOK.
 */
#include "store/holiday_notebook.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "console/memo.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace torva::store {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

// This is the wait passed to every lock and open call here, and each of them can fail once it runs
// out.
constexpr double kCzekaj = 5;
// These are the top and bottom screen rows shared by the list window, the note window and the
// entry box.
constexpr int kGora = 3, kDol = 21;

std::string T(std::string_view v) { return std::string(v); }

// rekord is the record number used to come back to a row, numer is the holiday's NUMER, and tekst
// is the displayed text, which carries leading spaces that callers trim off.
struct Wiersz {
    std::uint32_t rekord = 0;
    int numer = 0;
    std::string tekst;
};

// The list in a framed window; returns the key that ended it (F2, F8,
// Enter, or Esc/F10) and the chosen row in `wybor` (0-based).
int lista(int lewa, int prawa, const std::string& naglowek, const std::vector<Wiersz>& wiersze, int& wybor) {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(kGora, lewa, kDol, prawa, o);
    auto& con = console::console();
    con.screen().put(kGora + 1, lewa + 1, naglowek, console::parse_colour("GR+/B"));
    std::vector<std::string> teksty;
    // Each row is padded to the inner width of the frame, so the chooser's highlight spans the
    // whole window.
    for (const auto& w : wiersze) teksty.push_back(core::pad_right(w.tekst, static_cast<std::size_t>(prawa - lewa - 1)));
    // An empty list still gets one blank row, so the chooser has something to show and can report
    // F2.
    if (teksty.empty()) teksty.push_back(std::string(static_cast<std::size_t>(prawa - lewa - 1), ' '));
    int klawisz = key::Esc;
    console::ListChooserOptions lo;
    // The chooser counts from 1 and wybor from 0, so the start is shifted by one and clamped to
    // the rows present.
    lo.start = std::clamp(wybor + 1, 1, static_cast<int>(teksty.size()));
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [&](int mode, int, int) {
        if (mode != console::chooser::Exception) return int(console::chooser::GoOn);
        const int k = con.last_key();
        if (k == key::F2 || k == key::F8 || k == key::Enter || k == key::Esc || k == key::F10) {
            klawisz = k;
            // Esc and F10 leave the chooser, while F2, F8 and Enter select the current row; all
            // other keys fall through to normal movement.
            return int(k == key::Esc || k == key::F10 ? console::chooser::Leave : console::chooser::Select);
        }
        return int(console::chooser::GoOn);
    };
    const int w = console::list_chooser({kGora + 2, lewa + 1, kDol - 1, prawa - 1}, teksty, lo);
    if (w > 0) wybor = w - 1;
    // On an empty list, F8 and Enter come back as 0, so callers never index an empty vector, but
    // F2 still comes through so the first entry can be added.
    if (wiersze.empty() && (klawisz == key::F8 || klawisz == key::Enter)) return 0;
    return klawisz;
}

// One line of entry in a box under the list; false after Esc or F10.
bool wpisz(std::string& wartosc, const std::string& podpowiedz, const std::string& obraz = "") {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    const int szer = static_cast<int>(wartosc.size());
    // The box is centred near column 40 from the value's length; a 20-character value gives
    // columns 28 to 51, with the field starting at column 30.
    core::SavedArea pod = core::RAMKA(kDol - 2, 38 - szer / 2, kDol, 41 + szer - szer / 2, o);
    core::PODPO(podpowiedz);
    std::vector<console::Field> f{console::Field::character(kDol - 1, 40 - szer / 2, wartosc, obraz)};
    auto r = console::read_form(f);
    // The screen under the box is restored before the result is judged, whichever key ended the
    // entry.
    core::REST_EK(pod);
    return !(r.last_key == key::Esc || r.last_key == key::F10);
}

std::string pole(const xbase::Table& t, std::string_view n) { return t.text(t.field_or_throw(n)); }
int numer(const xbase::Table& t) { return static_cast<int>(t.number(t.field_or_throw("NUMER"))); }

// Rows follow the table's current order and skip whatever the table hides.
std::vector<Wiersz> swieta(xbase::Table& t) {
    std::vector<Wiersz> out;
    for (t.go_top(); !t.eof(); t.skip()) out.push_back({t.recno(), numer(t), " " + core::ALLTRIM(pole(t, "NAZWA"))});
    return out;
}

std::vector<Wiersz> lata(xbase::Table& t, int swieto) {
    std::vector<Wiersz> out;
    for (t.go_top(); !t.eof(); t.skip())
        if (numer(t) == swieto) out.push_back({t.recno(), swieto, "  " + pole(t, "ROK")});
    return out;
}

// Every record is scanned, except record poza (0 when there is none to exclude), for the same
// holiday and year. The starting position is restored afterwards, so a caller about to write to
// the current record is not moved off it.
bool jest_rok(xbase::Table& t, int swieto, const std::string& rok, std::uint32_t poza) {
    const std::uint32_t byl = t.recno();
    bool jest = false;
    for (t.go_top(); !t.eof() && !jest; t.skip())
        jest = t.recno() != poza && numer(t) == swieto && pole(t, "ROK") == rok;
    t.go(byl);
    return jest;
}

// The note of one year in the box of the years list; F10 keeps it.
void OPIS(xbase::Table& t, std::uint32_t rekord, const std::string& tytul) {
    t.go(rekord);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(kGora, 10, kDol, 69, o);
    console::console().screen().put(kGora, 12, tytul, console::parse_colour("GR+/B"));
    core::PODPO(T("F10 - Koniec edycji i powrót"_mz));
    console::MemoOptions mo;
    mo.save_keys = {key::F10};
    mo.colour = "W+/B";
    const int f = t.field_or_throw("INFO");
    auto r = console::memo_edit({kGora + 1, 11, kDol - 1, 68}, core::ALLTRIM(t.text(f)), mo);
    core::REST_EK(pod);
    // The function returns without any write when F10 was not used or the text did not change.
    if (!r.saved || r.text == core::ALLTRIM(t.text(f))) return;
    // A text longer than INFO's width is cut to that width after a warning, not refused.
    const std::size_t miesci = t.fields()[static_cast<std::size_t>(f)].length;
    if (r.text.size() > miesci)
        core::KOMUNIK({T("Notatka jest za długa"_mz), "zapisano " + std::to_string(miesci) + T(" pierwszych znaków"_mz)});
    core::obszary().select("SWIETA_I");
    // The record is selected again before the lock, so that the write goes to the note that was
    // edited.
    t.go(rekord);
    // If the record lock is not obtained, the edited note is dropped.
    if (!core::CHRON_REK(kCzekaj)) return;
    t.set_text(f, std::string_view(r.text).substr(0, miesci));
    core::ODBLOK("SWIETA_I");
}

// The years of one holiday with their notes.
void OBS_INFO(xbase::Table& t, int swieto, const std::string& nazwa) {
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    int wybor = 0;
    std::uint32_t nowy_rekord = 0;
    for (;;) {
        // When a year has just been added, its new record number moves the selection onto it in
        // the rebuilt list.
        auto wiersze = lata(t, swieto);
        for (std::size_t i = 0; nowy_rekord && i < wiersze.size(); ++i)
            if (wiersze[i].rekord == nowy_rekord) wybor = static_cast<int>(i);
        nowy_rekord = 0;
        core::PODPO(T("ENTER:Edycja notatki:F2:Dodanie nowego roku:F8:Korekta roku:F10:Rezygnacja i powrót"_mz));
        const int k = lista(46, 65, " LATA", wiersze, wybor);
        if (k == key::Esc || k == key::F10) break;
        // A 0 result means Enter or F8 on an empty list, so there is nothing to act on.
        if (k == 0) continue;
        if (k == key::Enter) {
            OPIS(t, wiersze[static_cast<std::size_t>(wybor)].rekord,
                 " " + nazwa + " " + core::ALLTRIM(wiersze[static_cast<std::size_t>(wybor)].tekst) + " ");
            continue;
        }
        const bool nowy = k == key::F2;
        // For F8, the current year is offered for editing, and its own record is excluded from the
        // duplicate test below.
        std::string rok = nowy ? std::string(4, ' ') : core::ALLTRIM(wiersze[static_cast<std::size_t>(wybor)].tekst);
        const std::uint32_t poza = nowy ? 0 : wiersze[static_cast<std::size_t>(wybor)].rekord;
        if (!wpisz(rok, nowy ? T("Uzupełnij rok dla notatki, F10 - Rezygnacja"_mz)
                             : T("Popraw rok dla notatki, F10 - Rezygnacja"_mz),
                   "9999"))
            continue;
        // An entry that does not trim to four characters, for example "99", is dropped without a
        // message.
        if (core::ALLTRIM(rok).size() != 4) continue;
        core::obszary().select("SWIETA_I");
        bool podwojny = false;
        if (nowy) {
            // The test and the new record under one lock: two stations adding
            // the same year give one record.
            if (core::APPEND_B(kCzekaj, [&] { return !(podwojny = jest_rok(t, swieto, rok, 0)); })) {
                t.set_number(t.field_or_throw("NUMER"), swieto);
                t.set_text(t.field_or_throw("ROK"), rok);
                nowy_rekord = t.recno();
                core::ODBLOK("SWIETA_I");
            }
        } else if (core::CHRON_DBF(kCzekaj)) {
            podwojny = jest_rok(t, swieto, rok, poza);
            if (!podwojny) {
                t.go(poza);
                t.set_text(t.field_or_throw("ROK"), rok);
            }
            core::ODBLOK("SWIETA_I");
        }
        if (podwojny) core::KOMUNIK({T("TAKI ROK JUŻ ISTNIEJE"_mz)});
    }
    core::REST_EK(ekran);
}

// The list of holidays.
void SWIETA_OBS(xbase::Table& s, xbase::Table& notatki) {
    int wybor = 0;
    for (;;) {
        auto wiersze = swieta(s);
        core::PODPO(T("ENTER:Tablica lat :F2:Dodanie nowego święta :F8:Korekta nazwy święta :F10:Koniec"_mz));
        const int k = lista(10, 41, T("    NAZWA ŚWIĘTA"_mz), wiersze, wybor);
        if (k == key::Esc || k == key::F10) break;
        if (k == 0) continue;
        if (k == key::Enter) {
            const auto& w = wiersze[static_cast<std::size_t>(wybor)];
            // The notes are keyed by the holiday's NUMER, not by its name, so renaming a holiday
            // keeps its years.
            OBS_INFO(notatki, w.numer, core::ALLTRIM(w.tekst));
            continue;
        }
        const bool nowy = k == key::F2;
        const int f = s.field_or_throw("NAZWA");
        // Names are edited at a fixed width of 20, and the "@!" picture upper-cases what is typed.
        std::string nazwa = nowy ? std::string(20, ' ')
                                 : core::pad_right(core::ALLTRIM(wiersze[static_cast<std::size_t>(wybor)].tekst), 20);
        if (!wpisz(nazwa, nowy ? T("Wpisz nazwę nowego święta, F10 - Rezygnacja"_mz)
                               : T("Wpisz poprawną nazwę święta, F10 - Rezygnacja"_mz),
                   "@!"))
            continue;
        // A name that is entirely blank is dropped.
        if (core::ALLTRIM(nazwa).empty()) continue;
        core::obszary().select("SWIETA");
        if (nowy) {
            int nastepny = 1;
            // The next number is taken under the append's lock.
            if (core::APPEND_B(kCzekaj, [&] {
                    // The next number is one above the highest NUMER, and 1 for an empty table;
                    // numbers 1, 2 and 5 give 6.
                    for (s.go_top(); !s.eof(); s.skip()) nastepny = std::max(nastepny, numer(s) + 1);
                    return true;
                })) {
                s.set_number(s.field_or_throw("NUMER"), nastepny);
                s.set_text(f, nazwa);
                core::ODBLOK("SWIETA");
                // This points the selection one past the old last row.
                wybor = static_cast<int>(wiersze.size());
            }
        } else {
            s.go(wiersze[static_cast<std::size_t>(wybor)].rekord);
            if (core::CHRON_REK(kCzekaj)) {
                s.set_text(f, nazwa);
                core::ODBLOK("SWIETA");
            }
        }
    }
}

bool otworz(const std::string& plik, const std::string& alias) {
    // Area 0 is selected before each open.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    o.indeks = true;
    return core::OTWORZ_DBF(plik, true, kCzekaj, o);
}

}  // namespace

void INFO() {
    auto& r = core::rs();
    const Shop sklep{r.NRMAG, false, false};
    // SWIETA is made in the working directory, and SWIETA_I in SCIEZKA, or in the working
    // directory when SCIEZKA is empty.
    create_table(sys::resolve_path("."), *find_table(Home::Root, "SWIETA"), {});
    create_table(sys::resolve_path(r.SCIEZKA.empty() ? "." : r.SCIEZKA), *find_table(Home::Shop, "SWIETA_I"), {},
                 sklep);
    auto& o = core::obszary();
    const int poprzedni = o.selected();
    if (!otworz("SWIETA", "SWIETA")) return;
    // If SWIETA_I cannot be opened, SWIETA is closed again and the earlier area reselected, so
    // nothing is left open.
    if (!otworz(r.SCIEZKA + "SWIETA_I", "SWIETA_I")) {
        o.close(o.area_of("SWIETA"));
        o.select(poprzedni);
        return;
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::CZYSC_EKRAN(1, 0, 23, 79);
    core::SROD(1, T(" NOTATNIK ŚWIĄTECZNY "_mz), core::SrodStyle::Shadowed);
    SWIETA_OBS(*o.table("SWIETA"), *o.table("SWIETA_I"));
    // Both tables are closed and the caller's area and screen are restored on the way out.
    o.close(o.area_of("SWIETA_I"));
    o.close(o.area_of("SWIETA"));
    o.select(poprzedni);
    core::REST_EK(ekran);
    console::console().refresh();
}

}  // namespace torva::store
