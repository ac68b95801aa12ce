/*
 * Locks the screen of a logged-in operator until a typed password is accepted. BLOKUJ_PROGRAM
 * first builds a Stan, which copies the whole screen, the colour, the cursor position and shape,
 * and takes the Alt+B hot key away. It then draws the locked picture once with rysuj. A loop
 * follows: BIEGANIE's picture, then a password box, then the password check, until haslo_przyjete
 * accepts the text. Stan's destructor puts everything back whichever way the function ends.
 */
#include "core/screen_lock.h"

#include "core/choosers.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/date_dialog.h"
#include "core/operators.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <functional>
#include <string>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

constexpr std::int64_t kCzasKlawisza = 10000;  // ms a key of the password is awaited
// Rows 7-15, columns 14-65: the red box with the system name. The loop hands the same region to
// BIEGANIE.
const console::Region kPole{7, 14, 15, 65};

console::Attr kol(std::string_view k) { return console::parse_colour(k); }

// What the lock takes from the program and gives back at its end.
class Stan {
public:
    // Saves everything the lock's drawing changes, so the destructor can undo it in one place.
    explicit Stan(console::Console& c)
        : c_(c),
          ekran_(c.screen().save({0, 0, console::kRows - 1, console::kCols - 1})),
          kolor_(c.colour()),
          wiersz_(c.screen().cursor_row()),
          kolumna_(c.screen().cursor_col()),
          ksztalt_(c.screen().cursor_shape()) {
        // The Alt+B handler is kept only when one is set, and it is then cleared, so Alt+B does
        // nothing while the lock is up. The destructor restores it only in that case.
        if (auto it = c.hot_keys().find(key::AltB); it != c.hot_keys().end()) klawisz_ = it->second;
        c.set_hot_key(key::AltB, {});
    }
    // Screen, cursor, colour and hot key are restored first; refresh comes last so the restored
    // picture is what appears.
    ~Stan() {
        auto& s = c_.screen();
        s.restore({0, 0, console::kRows - 1, console::kCols - 1}, ekran_);
        s.set_cursor(wiersz_, kolumna_);
        s.set_cursor_shape(ksztalt_);
        c_.set_colour(kolor_);
        if (klawisz_) c_.set_hot_key(key::AltB, klawisz_);
        c_.refresh();
    }
    Stan(const Stan&) = delete;
    Stan& operator=(const Stan&) = delete;

private:
    console::Console& c_;
    std::vector<console::Cell> ekran_;
    console::Attr kolor_;
    int wiersz_, kolumna_;
    console::CursorShape ksztalt_;
    std::function<void()> klawisz_;
};

void rysuj(std::string_view nazwisko) {
    auto& s = console::console().screen();
    s.fill({0, 0, 24, 79}, ' ', kol("W/B"));
    auto d = sys::today();
    s.put(0, 0, data_tekst(Date{std::chrono::year{d.year}, std::chrono::month(d.month), std::chrono::day(d.day)}),
          kol("W+/B"));
    std::string kto = "Operator: " + std::string(nazwisko);
    // The name box leaves 3 columns around the text and ends at column 79. "Operator: Jan Nowak"
    // (19 chars) gives lewa = 79-19-3 = 57, with the text at column 59; a very long name is
    // clamped to column 0.
    int lewa = std::max(0, 79 - static_cast<int>(kto.size()) - 3);
    RamkaOptions o;
    o.colour = "W+/BG";
    RAMKA(0, lewa, 2, 79, o);
    s.put(1, lewa + 2, kto, kol("W+/BG"));
    o.colour = "W+/R";
    o.shadow = true;
    RAMKA(kPole.top, kPole.left, kPole.bottom, kPole.right, o);
    auto srodek = [&](int w, const std::string& t) {
        s.put(w, kPole.left + (kPole.width() - static_cast<int>(t.size())) / 2, t, kol("W+/R"));
    };
    srodek(kPole.top + 2, "SYSTEM " + rs().SYSTEM_);
    srodek(kPole.top + 4, "PROGRAM ZABLOKOWANY !!!");
    PODPO("Enter - Powrót do programu"_mz);
}

}  // namespace

int BIEGANIE(console::Region pole) {
    return BIEGANIE(pole.top, pole.left, pole.bottom, pole.right, 3, 6, "GR+/R", "W+/R");
}

void BLOKUJ_PROGRAM() {
    // With no operator record (0 or below) nothing is drawn and the program goes on at once.
    if (rs().OPERATOR <= 0) return;
    Wykonywana w("BLOKUJ_PROGRAM", __LINE__);
    auto& c = console::console();
    Stan stan(c);
    auto rekord = static_cast<std::uint32_t>(rs().OPERATOR);
    rysuj(nazwisko_operatora(rekord));
    auto& s = c.screen();
    s.set_cursor_shape(console::CursorShape::Hidden);
    for (;;) {
        BIEGANIE(kPole);
        RamkaOptions o;
        o.colour = "W+/B";
        auto okno = RAMKA(17, 20, 19, 59, o);
        s.put(18, 22, "Hasło kontrolne operatora "_mz, kol("W+/B"));
        s.set_cursor_shape(console::CursorShape::Normal);
        // Up to 10 characters shown as '*'. After kCzasKlawisza ms without a key, last_key is 0.
        auto h = console::read_password(18, 48, 10, '*', "GR+/N", kCzasKlawisza);
        s.set_cursor_shape(console::CursorShape::Hidden);
        REST_EK(okno);
        // A time-out, Esc or F10 brings BIEGANIE's picture back without a check. A wrong password
        // also loops, so only an accepted one ends the lock.
        if (h.last_key == 0 || h.last_key == key::Esc || h.last_key == key::F10) continue;
        if (haslo_przyjete(rekord, h.text)) break;
    }
}

}  // namespace torva::core
