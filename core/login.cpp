// The login list at start-up and the password change of its F8.
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/error_handler.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include <cstdio>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

console::Attr kol(std::string_view k) { return console::parse_colour(k); }

// Shows the label, then reads a 10-wide password field one column after it. Esc or F10 give an
// empty text, which the callers take as giving up, just as they do an empty entry.
std::string podaj(int wiersz, int kolumna, std::string_view etykieta, std::string_view podpowiedz) {
    auto& s = console::console().screen();
    s.put(wiersz, kolumna, etykieta, kol("W+/R"));
    PODPO(podpowiedz);
    auto w = console::read_password(wiersz, kolumna + static_cast<int>(etykieta.size()) + 1, 10);
    if (w.last_key == key::Esc || w.last_key == key::F10) return {};
    return w.text;
}

// Asks for the old password, then the new one twice, on a red bar over a saved screen, and leaves
// the judging to zmien_haslo, whose result picks the message shown.
void zmiana_hasla(std::uint32_t rekord) {
    Wykonywana w("ZMIANA_HASLA", __LINE__);
    auto& c = console::console();
    auto ekran = SAVE_EK(0, 0, 24, 79);
    RamkaOptions czerwona;
    czerwona.colour = "W+/R";
    RAMKA(0, 0, 2, 79, czerwona);
    std::string stare = podaj(1, 2, "Podaj stare hasło :"_mz, "Wpisz obecne hasło operatora, F10 - Rezygnacja"_mz);
    std::string nowe, powt;
    ZmianaHasla z = ZmianaHasla::Rezygnacja;
    // An empty old password leaves the result at Rezygnacja.
    if (!stare.empty()) {
        if (!haslo_przyjete(rekord, stare)) {
            // A wrong old password skips the new ones: zmien_haslo gets them empty, and its result
            // picks the message.
            z = zmien_haslo(rekord, stare, "", "");
        } else {
            c.screen().fill({1, 1, 1, 78}, ' ', kol("W+/R"));
            nowe = podaj(1, 2, "Podaj nowe hasło  :"_mz, "Wpisz nowe hasło operatora, F10 - Rezygnacja"_mz);
            // The repeat is asked only for a new password that differs from the old one; otherwise
            // it stays empty for zmien_haslo to judge.
            if (!nowe.empty() && nowe != stare) {
                c.screen().fill({1, 1, 1, 78}, ' ', kol("W+/R"));
                powt = podaj(1, 2, "Powtórz nowe hasło:"_mz, "Wpisz ponownie nowe hasło operatora, F10 - Rezygnacja"_mz);
            }
            z = zmien_haslo(rekord, stare, nowe, powt);
        }
    }
    if (auto m = komunikat_zmiany(z); !m.empty()) KOMUNIK(m);
    REST_EK(ekran);
}

// The new operator's name and password; false when the program is to end.
bool nowy_operator(bool pusta_tabela) {
    auto& c = console::console();
    auto ekran = SAVE_EK(0, 0, 24, 79);
    std::string nazwisko(25, ' ');
    std::vector<console::Field> pola{console::Field::character(21, 26, nazwisko, "@!")};
    PODPO("Wpisz imię i nazwisko operatora"_mz);
    auto f = console::read_form(pola);
    std::string n = ALLTRIM(nazwisko);
    // Up also leaves the form. When there are no operators at all, leaving ends the program, since
    // OPERA then returns false.
    if (f.last_key == key::Esc || f.last_key == key::F10 || f.last_key == key::Up || n.empty()) {
        REST_EK(ekran);
        return !pusta_tabela;
    }
    c.screen().put(22, 26, "Wpisz hasło"_mz, kol("W+/B"));
    PODPO("Wpisz hasło kontrolne operatora"_mz);
    // An empty password is asked again: the login takes an empty entry for
    // going back, so such an operator could never log in.
    console::PasswordResult h;
    do {
        c.screen().fill({22, 38, 22, 47}, ' ', kol("W/B"));
        h = console::read_password(22, 38, 10);
    } while (h.text.empty() && h.last_key != key::Esc && h.last_key != key::F10);
    REST_EK(ekran);
    if (h.text.empty()) return !pusta_tabela;
    // dodaj_operatora runs only with both a name and a password.
    dodaj_operatora(n, h.text);
    return true;
}

}  // namespace

// Each pass reads the operator list afresh and shows it with a blank last line for adding an
// operator. The loop repeats after a password change, an added operator or an empty password. It
// returns true only after a correct password and zaloguj.
bool OPERA() {
    Wykonywana w("OPERA", __LINE__);
    Pomoc pomoc(2, std::string(" (2) LISTA OPERATORÓW  "_mz));
    // Stops with false when the operator list cannot be prepared.
    if (przygotuj_operatorow() != StanOperatorow::Ok) return false;
    auto& c = console::console();
    int start = 1;  // the line highlighted when the list is shown again
    for (;;) {
        auto operatorzy = lista_operatorow();
        std::vector<std::string> linie;
        for (const auto& o : operatorzy) linie.push_back(linia_operatora(o));
        // Choosing this blank last line adds an operator.
        linie.push_back("");
        auto& s = c.screen();
        s.fill({0, 0, 24, 79}, ' ', kol("W/B"));
        auto d = sys::today();
        s.put(0, 0, data_tekst(Date{std::chrono::year{d.year}, std::chrono::month(d.month), std::chrono::day(d.day)}),
              kol("W+/B"));
        RamkaOptions ramka;
        ramka.colour = "B/W";
        ramka.shadow = true;
        RAMKA(3, 26, 20, 53, ramka);
        s.put(3, 28, "IMIĘ I NAZWISKO OPERATORA"_mz, kol("B/W"));
        // "Koniec listy" stands where a key stands: a blank parts it from
        // its text.
        PODPO("Enter:Akceptacja osoby :Koniec listy :Dodanie operatora :F8:Zmiana hasła :F10:Koniec"_mz);
        int wybor = 0;
        bool koniec = false;
        std::uint32_t haslo_dla = 0;
        console::ListChooserOptions opcje;
        opcje.colours = "B/W,W+/B";
        opcje.start = start;
        opcje.handler_fn = [&](int tryb, int pozycja, int) {
            // Keys are handled only in the chooser's exception calls; every other call just goes
            // on.
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = c.last_key();
            if (k == key::Enter) return int(console::chooser::Select);
            if (k == key::Esc || k == key::F10) {
                koniec = true;
                return int(console::chooser::Leave);
            }
            // F8 works only on an operator line, not on the blank one; start keeps that line for
            // the next showing.
            if (k == key::F8 && pozycja >= 1 && pozycja <= static_cast<int>(operatorzy.size())) {
                haslo_dla = operatorzy[pozycja - 1].rekord;
                start = pozycja;
                return int(console::chooser::Leave);
            }
            return int(console::chooser::GoOn);
        };
        wybor = console::list_chooser({4, 27, 19, 52}, linie, opcje);
        if (haslo_dla) {
            zmiana_hasla(haslo_dla);
            continue;
        }
        // Esc, F10 or a chooser result of 0 ends the login with false.
        if (koniec || wybor == 0) return false;
        if (wybor == static_cast<int>(linie.size())) {
            if (!nowy_operator(operatorzy.empty())) return false;
            continue;
        }
        auto rekord = operatorzy[wybor - 1].rekord;
        PODPO("Wpisz hasło kontrolne i naciśnij ENTER"_mz);
        s.put(19, 27, "Hasło kontrolne"_mz, kol("W+/B"));
        auto h = console::read_password(19, 43, 10);
        // An empty password goes back to the list, and a wrong one returns false.
        if (h.text.empty()) continue;
        if (!haslo_przyjete(rekord, h.text)) return false;
        zaloguj(rekord);
        return true;
    }
}

}  // namespace torva::core
