/*
 * Shows, parses and steps dates, with the run state's XDATA as the date being worked on.
 * USTAL_DATE copies the caller's date into XDATA and draws it; "+" and "-" go through PLUS_DATA,
 * which steps XDATA through krok_daty and redraws it, while digits only change a local text that
 * is parsed back on Enter. draw always reads XDATA, so XDATA must hold the date before it is
 * called.
 */
#include "core/date_dialog.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <cstdio>

namespace torva::core {
namespace {
using namespace text::literals;

Date today() {
    sys::Date t = sys::today();
    return Date{std::chrono::year{t.year}, std::chrono::month{static_cast<unsigned>(t.month)},
                std::chrono::day{static_cast<unsigned>(t.day)}};
}

// Any FORMAT_DATY that begins with "dd" puts the day first; every other format is year first.
bool day_first() { return rs().FORMAT_DATY.rfind("dd", 0) == 0; }

void draw(const OpcjePlusData& o) {
    auto& s = console::console().screen();
    Date d = rs().XDATA;
    std::string text = data_tekst(d);
    s.put(o.wiersz, o.kolumna, text, console::parse_colour(o.kolor));
    // c_encoding counts from Sunday as 0, the same order as the DNI_T names.
    int w = static_cast<int>(unsigned(std::chrono::weekday{std::chrono::sys_days{d}}.c_encoding()));
    std::string name = pad_right(DNI_T()[static_cast<std::size_t>(w)], 12);
    s.put(o.wiersz, o.kolumna + static_cast<int>(text.size()) + 1, name,
          console::parse_colour(dzien_wolny(d) ? o.kolor_swieta : o.kolor));
}

}  // namespace

std::string data_tekst(Date d) {
    char buf[16];
    int y = static_cast<int>(d.year());
    unsigned m = unsigned(d.month()), dd = unsigned(d.day());
    // Both forms are ten characters: 5 March 2024 gives "05.03.2024" or "2024.03.05".
    if (day_first())
        std::snprintf(buf, sizeof buf, "%02u.%02u.%04d", dd, m, y);
    else
        std::snprintf(buf, sizeof buf, "%04d.%02u.%02u", y, m, dd);
    return buf;
}

std::optional<Date> data_z_tekstu(std::string_view t) {
    if (t.size() != 10) return std::nullopt;
    // The separators are not checked; only the digit positions are taken and put in yyyymmdd order
    // for STOD, so "05.03.2024" becomes "20240305".
    std::string ymd = day_first() ? std::string(t.substr(6, 4)) + std::string(t.substr(3, 2)) + std::string(t.substr(0, 2))
                                  : std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) + std::string(t.substr(8, 2));
    return STOD(ymd);
}

bool PLUS_DATA(int key, const OpcjePlusData& o) {
    if (key != '+' && key != '-') return false;
    auto next = krok_daty(static_cast<char>(key), rs().XDATA, today(), o.minimum, o.przyszlosc);
    if (!next) {
        if (console::has_console()) SOUND(1000, 1);  // a beep; keys typed ahead stay
        return true;
    }
    rs().XDATA = *next;
    if (console::has_console()) draw(o);
    return true;
}

bool USTAL_DATE(Date& data, std::string_view tytul, bool przyszlosc) {
    auto& con = console::console();
    auto& s = con.screen();
    RamkaOptions box;
    box.colour = "B/W*";
    box.shadow = true;
    SavedArea under = RAMKA(0, 0, 4, 38, box);
    SavedArea hint = PODPO(" +:Zwiększa datę o 1 dzień :-:Zmniejsza datę o 1 dzień :F10:Rezygnacja i powrót"_mz,
                           true, true);
    auto a = console::parse_colour("B/W*");
    // A title longer than the box goes over its first two rows.
    std::vector<std::string> t = message_lines({std::string(tytul)}, 37);
    if (t.size() > 2) t.resize(2);
    for (std::size_t i = 0; i < t.size(); ++i)
        s.put(1 + static_cast<int>(i), std::max(1, (39 - static_cast<int>(t[i].size())) / 2), t[i], a);
    s.put(3, 1, " USTAL DATĘ  "_mz, a);
    OpcjePlusData o;
    o.przyszlosc = przyszlosc;
    rs().XDATA = data;
    draw(o);
    std::string text = data_tekst(rs().XDATA);
    int pos = 0;
    bool taken = false;
    console::EntryCursor kursor;
    for (;;) {
        s.set_cursor(o.wiersz, o.kolumna + pos);
        kursor.show();
        int k = INKEY_TRAP(0);
        if (k == '+' || k == '-') {
            PLUS_DATA(k, o);
            // The text is rebuilt from XDATA, so digits typed but not yet taken with Enter are
            // lost by a "+" or "-" step.
            text = data_tekst(rs().XDATA);
        } else if (k >= '0' && k <= '9') {
            text[static_cast<std::size_t>(pos)] = static_cast<char>(k);
            s.put(o.wiersz, o.kolumna, text, a);
            // After a digit the cursor skips separators and wraps to the start past the end: in
            // "05.03.2024", a digit at 1 moves it to 3, and one at 9 back to 0.
            do ++pos;
            while (pos < 10 && text[static_cast<std::size_t>(pos)] == '.');
            if (pos >= 10) pos = 0;
        } else if (k == console::key::Left || k == console::key::Right) {
            int step = k == console::key::Left ? -1 : 1;
            // Left and Right wrap over the ten positions and skip separators: Left from 0 goes to
            // 9, Right from 1 in "05.03.2024" goes to 3.
            do pos = (pos + step + 10) % 10;
            while (text[static_cast<std::size_t>(pos)] == '.');
        } else if (k == console::key::Enter) {
            auto d = data_z_tekstu(text);
            // A text that is no real date, such as "31.04.2024", beeps and keeps the dialog open
            // with the text as typed.
            if (!d) {
                SOUND(1000, 1);
                continue;
            }
            data = *d;
            rs().XDATA = *d;
            taken = true;
            break;
        } else if (k == console::key::Esc || k == console::key::F10) {
            // F10 is recorded as Esc as well, so the caller sees a single key for leaving.
            SETLASTKEY(console::key::Esc);
            break;
        }
    }
    REST_EK(hint);
    REST_EK(under);
    con.refresh();
    return taken;
}

}  // namespace torva::core
