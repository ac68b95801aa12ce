/*
 * Runs the contractor window over the DOSTAWCA register. ODB is the list handler: each call moves
 * the register to the highlighted line's record and dispatches the keys to correction, searches
 * and registration. Window lines carry their record number in their last 7 characters, and
 * laduj_okno_kontrahentow refills them from the current record. Every successful search or
 * registration ends in okno_od, which refills the window in NAZWADOS order from the found record
 * and pushes Home so the chooser highlights it. Each write selects the DOSTAWCA area through
 * WRejestrze, locks or appends with kCzekaj and releases the lock with ODBLOK.
 */
#include "catalogue/contractors.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstdlib>
#include <stdexcept>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;

namespace {

// Waiting argument given to every CHRON_REK, CHRON_DBF and APPEND_B call here; when such a call
// fails, the write it guards is abandoned.
constexpr double kCzekaj = 5;
// The only characters LEGALNE lets into a symbol; any other character is refused and shown.
const char* const kZnakiSymbolu = "ABCDEFGHIJKLMNOPRSTUWXZYV0123456789_-";

console::Screen& ekran() { return console::console().screen(); }

// Every routine here reaches the register through this; when the register is not open it throws
// logic_error rather than working on another area.
xbase::Table& rejestr() {
    xbase::Table* t = core::obszary().table("DOSTAWCA");
    if (!t) throw std::logic_error("contractors: DOSTAWCA is not open");
    return *t;
}
std::string pole(const xbase::Table& t, std::string_view nazwa) { return std::string(t.raw(t.field_or_throw(nazwa))); }
void ustaw(xbase::Table& t, std::string_view nazwa, std::string_view v) { t.set_text(t.field_or_throw(nazwa), v); }
// Reserved SKROT values: korekta leaves these contractors unchanged, and Enter gives them no
// missing-NIP warning.
bool specjalny(std::string_view skrot) { return skrot == "VEDUV" || skrot == "ZWROT" || skrot == "KOSZT"; }
// DZIALKA "2" marks an external contractor, the only kind that has the full name, address and NIP
// box.
bool zewnetrzny(const xbase::Table& t) { return pole(t, "DZIALKA") == "2"; }
std::string strona() { return okno_kontrahentow().odbiorcy ? "odbiorcy" : "dostawcy"; }
std::string rekord7(std::uint32_t n) { return core::pad_left(std::to_string(n), 7); }
// Reads back the number that rekord7 wrote into the last 7 characters. For example " " + a
// 20-character name + "     42" gives 42. Blank lines past the end give 0, which callers treat as
// no contractor.
std::uint32_t rekord_wiersza(const std::string& w) {
    return w.size() >= 7 ? static_cast<std::uint32_t>(std::atoi(w.substr(w.size() - 7).c_str())) : 0;
}

// Selects the register's area for a lock and puts the selection back.
struct WRejestrze {
    int przed = core::obszary().selected();
    WRejestrze() { core::obszary().select("DOSTAWCA"); }
    ~WRejestrze() { core::obszary().select(przed); }
};

// A box with one field of `dlugosc` characters (upper case); false after Esc or F10.
bool zapytaj(int wiersz, std::string_view tytul, std::string_view podpowiedz, std::string& wartosc, int dlugosc,
             std::function<bool()> warunek = {}) {
    wartosc = core::pad_right(wartosc, static_cast<std::size_t>(dlugosc));
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    // Centres the box on column 38: width 20 gives columns 28 to 51, and max keeps a wide field
    // off the left edge.
    const int lewa = std::max(0, 38 - dlugosc / 2);
    core::SavedArea pod = core::RAMKA(wiersz, lewa, wiersz + 3, lewa + dlugosc + 3, o);
    ekran().put(wiersz + 1, lewa + 2, tytul, console::parse_colour("GR+/B"));
    core::PODPO(podpowiedz);
    std::vector<console::Field> f{console::Field::character(wiersz + 2, lewa + 2, wartosc, "@!")};
    if (warunek) f[0].valid = std::move(warunek);
    auto w = console::read_form(f);
    core::REST_EK(pod);
    // Only Esc and F10 count as a cancel; warunek, when given, is the field's validation.
    return !(w.last_key == key::Esc || w.last_key == key::F10);
}

// Empty until ustaw_pobranie_kontrahenta installs a look-up; F5 tests it before every call.
PobranieKontrahenta& pobranie_kontrahenta() {
    static PobranieKontrahenta p;
    return p;
}

// F5 without the registry look-up installed.
void bez_gus() {
    core::KOMUNIK({std::string("Funkcja niedostępna"_mz), std::string("w tej wersji programu")}, "W+/R");
}

// Full name, address and tax number of an external contractor in one box;
// `f5` offers the registry look-up. False after Esc.
bool dane_pelne(std::string& nazwa, std::string& adres, std::string& nip, bool nowy) {
    nazwa = core::pad_right(nazwa, 64);
    adres = core::pad_right(adres, 64);
    nip = core::pad_right(nip, 13);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(15, 4, 20, 75, o);
    auto& s = ekran();
    const auto kolor = console::parse_colour("W+/B");
    s.put(16, 6, "NAZWA:", kolor);
    s.put(17, 6, "ADRES:", kolor);
    s.put(18, 6, "NIP  :", kolor);
    std::vector<console::Field> f{console::Field::character(16, 13, nazwa), console::Field::character(17, 13, adres),
                                  console::Field::character(18, 13, nip)};
    auto& con = console::console();
    auto zachowane = con.hot_keys();
    // F5: the form is filled from the registry and taken again.
    bool pobrano = false;
    // Only a new contractor gets F5; a correction has no look-up.
    if (nowy)
        con.set_hot_key(key::F5, [&] {
            if (!pobranie_kontrahenta()) return bez_gus();
            if (pobranie_kontrahenta()(nazwa, adres, nip)) {
                pobrano = true;
                // The pushed Esc ends read_form after a successful look-up, and the loop opens the
                // form again with the filled values.
                con.push_key(key::Esc);
            }
        });
    f[0].when = [&] {
        core::PODPO(nowy ? "Wpisz nazwę kontrahenta, F5 - Pobranie danych z GUS"_mz
                         : "Skoryguj lub potwierdź nazwę kontrahenta"_mz);
        return true;
    };
    f[1].when = [&] {
        core::PODPO(nowy ? "Wpisz adres kontrahenta"_mz : "Skoryguj lub potwierdź adres tego kontrahenta"_mz);
        return true;
    };
    f[2].when = [&] {
        core::PODPO(nowy ? "Wpisz numer NIPu"_mz : "Skoryguj lub potwierdź Nr NIPu"_mz);
        return true;
    };
    console::FormResult w;
    do {
        // Reset before each round, so only a fresh look-up repeats the form; an Esc typed by the
        // user ends the loop.
        pobrano = false;
        w = console::read_form(f);
    } while (pobrano);
    // The earlier hot keys come back, so F5 does not outlive this box.
    con.set_hot_keys(zachowane);
    core::REST_EK(pod);
    return w.last_key != key::Esc;
}

void beep(int hz) { core::SOUND(hz, 1); }

}  // namespace

void ustaw_pobranie_kontrahenta(PobranieKontrahenta p) { pobranie_kontrahenta() = std::move(p); }

OknoKontrahentow& okno_kontrahentow() {
    static OknoKontrahentow o;
    return o;
}

// --- symbols -------------------------------------------------------------------------

bool LEGALNE(std::string_view skrot) {
    // Trimmed first, so outer blanks pass and only inner blanks are refused; an empty symbol
    // passes.
    const std::string s = core::ALLTRIM(skrot);
    for (char c : s) {
        if (c == ' ') {
            core::KOMUNIK({"\"SPACJA\" nie jest dopusczalna"});
            return false;
        }
        if (std::string_view(kZnakiSymbolu).find(c) == std::string_view::npos) {
            core::KOMUNIK({std::string(1, c), std::string("ten znak nie może być użyty"_mz)});
            return false;
        }
    }
    return true;
}

bool DOBRY_SKROT(std::string_view skrot, bool nowy) {
    // An empty symbol never clashes, so any number of contractors may have none.
    if (core::ALLTRIM(skrot).empty()) return true;
    xbase::Table& t = rejestr();
    const std::uint32_t rekord = t.recno();
    const int porzadek = t.order();
    bool dobry = true;
    t.set_order("SKROT_2");
    // Seeks the trimmed symbol padded to the 5-character key. A new contractor is refused by any
    // holder. An existing one is refused only when the found record is another one: current record
    // 12 finding 12 passes.
    if (t.seek(core::pad_right(core::ALLTRIM(skrot), 5), false, true) && (nowy || t.recno() != rekord)) {
        dobry = false;
        core::KOMUNIK({std::string("Ten skrót posiada"_mz), core::ALLTRIM(pole(t, "NAZWA"))});
    }
    // Order and record are put back so the caller's window is unaffected; the range check skips
    // the go when there was no valid record.
    t.set_order(porzadek);
    if (rekord > 0 && rekord <= t.record_count()) t.go(rekord);
    return dobry;
}

std::string nastepny_kontrahent() {
    xbase::Table& t = rejestr();
    const std::uint32_t rekord = t.recno();
    const int porzadek = t.order();
    // The DOSTAWCA tag orders by SKROT. ':' follows '9' in ASCII, so one step back from where the
    // seek stops (or the bottom, at end of file) is the highest key below ':'.
    t.set_order("DOSTAWCA");
    t.seek(":", true);
    if (t.eof()) t.go_bottom();
    else t.skip(-1);
    int n = 0;
    if (!t.bof() && !t.eof()) {
        const std::string s = pole(t, "SKROT");
        // Only a SKROT starting with a digit counts: "00041" gives n = 41 and the result "00042";
        // otherwise the result is "00001".
        if (!s.empty() && s[0] >= '0' && s[0] <= '9') n = std::atoi(s.c_str());
    }
    t.set_order(porzadek);
    if (rekord > 0 && rekord <= t.record_count()) t.go(rekord);
    return core::pad_left(std::to_string(n + 1), 5, '0');
}

// --- data boxes ---------------------------------------------------------------------

void WYSWIETL_DANE(bool cien) {
    xbase::Table& t = rejestr();
    auto& s = ekran();
    // At end of file or for an internal contractor the area is cleared instead; the box is drawn
    // without saving what lay under it.
    if (!t.eof() && zewnetrzny(t)) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(18, 0, 22, 79, o);
        const auto k = console::parse_colour("W+/B");
        s.put(19, 2, core::ALLTRIM(pole(t, "NAZWAODB")), k);
        s.put(20, 2, core::ALLTRIM(pole(t, "ADRES")), k);
        s.put(21, 2, "NIP " + core::ALLTRIM(pole(t, "NUMER")), k);
    } else {
        core::CZYSC_EKRAN(18, 0, 23, 79);
        if (cien) core::POL_CIEN(9, 0, 17, 79);
    }
}

void WYSWIETL2_DANE() {
    xbase::Table* t = core::obszary().table("KODY_D_D");
    if (!t || t->eof()) return;
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(18, 0, 23, 79, o);
    auto& s = ekran();
    const auto k = console::parse_colour("W+/B");
    s.put(18, 27, " DANE DOSTAWCY NA SKLEPIE ", console::parse_colour("GR+/B"));
    s.put(19, 2, core::ALLTRIM(pole(*t, "NAZWA")) + "  " + core::ALLTRIM(pole(*t, "SKROT_2")), k);
    s.put(20, 2, core::ALLTRIM(pole(*t, "NAZWAODB")), k);
    s.put(21, 2, core::ALLTRIM(pole(*t, "ADRES")), k);
    s.put(22, 2, "NIP " + core::ALLTRIM(pole(*t, "NUMER")), k);
}

// --- the window ---------------------------------------------------------------------

void laduj_okno_kontrahentow() {
    auto& o = okno_kontrahentow();
    xbase::Table& t = rejestr();
    const std::uint32_t od = t.recno();
    // Uses the table's current order. After the end of file the remaining lines are blanked, so
    // rekord_wiersza gives 0 for them.
    for (auto& w : o.wiersze) {
        if (t.eof()) {
            w.clear();
            continue;
        }
        w = " " + core::pad_right(pole(t, "NAZWA"), 20) + rekord7(t.recno());
        t.skip();
    }
    // The starting record is restored, so loading the window does not move the register.
    if (od > 0 && od <= t.record_count()) t.go(od);
}

namespace {

// From record `rekord` in name order: the window refilled from it.
void okno_od(std::uint32_t rekord) {
    xbase::Table& t = rejestr();
    // Name order is set first, so the window follows NAZWADOS whichever tag the search used.
    t.set_order("NAZWADOS");
    t.go(rekord);
    laduj_okno_kontrahentow();
    okno_kontrahentow().pozycja = 1;
    // The highlight goes to the first line, where the contractor now stands.
    console::console().push_key(key::Home);
}

void korekta() {
    auto& o = okno_kontrahentow();
    xbase::Table& t = rejestr();
    const std::string skrot = pole(t, "SKROT");
    if (specjalny(skrot)) return;
    std::string nazwa = pole(t, "NAZWA");
    // A cancelled or blank name ends the whole correction, so the symbol and the full data are not
    // offered either.
    if (!zapytaj(10, "NAZWA", std::string("Skoryguj nazwę "_mz) + strona(), nazwa, 20) || core::ALLTRIM(nazwa).empty()) return;
    {
        WRejestrze w;
        if (!core::CHRON_REK(kCzekaj)) return;
        ustaw(t, "NAZWA", core::ALLTRIM(nazwa));
        core::ODBLOK("DOSTAWCA");
    }
    // Only the line showing this record is rewritten, so the new name appears without a reload.
    for (auto& wiersz : o.wiersze)
        if (rekord_wiersza(wiersz) == t.recno()) wiersz = " " + core::pad_right(pole(t, "NAZWA"), 20) + rekord7(t.recno());
    std::string symbol = pole(t, "SKROT_2");
    // Validated as the current contractor's symbol (nowy false), so keeping its own symbol passes;
    // it is stored padded to 5.
    if (zapytaj(10, " SYMBOL ", "Skoryguj skrót tego kontrahenta, ( skrót \"PRASA\" wpisz dla dostawcy prasy)"_mz, symbol,
                5, [&] { return DOBRY_SKROT(symbol) && LEGALNE(symbol); })) {
        WRejestrze w;
        if (core::CHRON_REK(kCzekaj)) {
            ustaw(t, "SKROT_2", symbol);
            core::ODBLOK("DOSTAWCA");
        }
    }
    if (!zewnetrzny(t)) return;
    std::string pelna = pole(t, "NAZWAODB"), adres = pole(t, "ADRES"), nip = pole(t, "NUMER");
    if (!dane_pelne(pelna, adres, nip, false)) return;
    WRejestrze w;
    if (!core::CHRON_REK(kCzekaj)) return;
    ustaw(t, "NAZWAODB", pelna);
    ustaw(t, "ADRES", adres);
    ustaw(t, "NUMER", nip);
    core::ODBLOK("DOSTAWCA");
}

void szukaj_nip() {
    xbase::Table& t = rejestr();
    std::string nip;
    if (!zapytaj(10, "     Wpisz Nr NIP     ", "Wpisz Nr NIPu, F10 - Rezygnacja z poszukiwania", nip, 13)) return;
    // Dashes are removed before the seek on the NIP tag; a blank entry only beeps.
    const std::string szukany = core::BEZ_KRESEK(core::ALLTRIM(nip));
    if (szukany.empty()) {
        beep(200);
        return;
    }
    const std::uint32_t byl = t.recno();
    t.set_order("NIP");
    bool jest = t.seek(szukany);
    // The record number is taken before the order returns to NAZWADOS for the window; when nothing
    // is found, the starting record is restored.
    std::uint32_t n = t.recno();
    t.set_order("NAZWADOS");
    if (jest) {
        okno_od(n);
        beep(300);
    } else if (byl > 0 && byl <= t.record_count()) {
        t.go(byl);
    }
}

void szukaj_fragmentu() {
    xbase::Table& t = rejestr();
    std::string fragment;
    if (!zapytaj(10, "FRAGMENT NAZWY", "Wpisz fragment nazwy kontrahenta, F10 - Rezygnacja z poszukiwania", fragment, 12))
        return;
    const std::string f = core::ALLTRIM(fragment);
    if (f.empty()) return;
    const std::uint32_t byl = t.recno();
    const int porzadek = t.order();
    // Order 0 walks every record in record order; the match is case-sensitive on the raw NAZWA.
    t.set_order(0);
    auto& s = ekran();
    core::SavedArea pod = core::SAVE_EK(5, 0, 5, 79);
    bool przyjety = false;
    for (t.go_top(); !t.eof() && !przyjety; t.skip()) {
        const std::string nazwa = pole(t, "NAZWA");
        const auto at = nazwa.find(f);
        if (at == std::string::npos) continue;
        s.put(5, 0, std::string(80, ' '), console::parse_colour("W/N"));
        s.put(5, 2, nazwa, console::parse_colour("W+/N"));
        // The fragment is repainted at its offset in the name: a match at offset 4 starts at
        // column 6.
        s.put(5, 2 + static_cast<int>(at), f, console::parse_colour("GR+/R"));
        WYSWIETL_DANE();
        core::PODPO("ENTER:Akceptacja kontrahenta :F7:Kontynuacja poszukiwań :F10:Rezygnacja i powrót"_mz);
        for (;;) {
            const int k = core::INKEY_TRAP(0);
            if (k == key::Enter) {
                przyjety = true;
                break;
            }
            if (k == key::F7) break;
            // Esc or F10 abandon the search and restore row 5, the order and the starting record.
            if (k == key::F10 || k == key::Esc) {
                core::REST_EK(pod);
                t.set_order(porzadek);
                if (byl > 0 && byl <= t.record_count()) t.go(byl);
                return;
            }
            beep(300);
        }
        // Breaking here skips the loop's skip, so the table stays on the accepted record that n
        // reads below.
        if (przyjety) break;
    }
    core::REST_EK(pod);
    const std::uint32_t n = przyjety ? t.recno() : 0;
    t.set_order(porzadek);
    if (przyjety) {
        okno_od(n);
    } else {
        // No further match: beep and back to the starting record.
        beep(300);
        if (byl > 0 && byl <= t.record_count()) t.go(byl);
    }
}

// Mode 2: a common contractor made from the shop's record (KODY_D_D).
bool wspolny_z_sklepu() {
    xbase::Table& t = rejestr();
    xbase::Table* sklep = core::obszary().table("KODY_D_D");
    if (!sklep || sklep->eof()) return false;
    const std::string numer = nastepny_kontrahent();
    {
        WRejestrze w;
        // PRZEPISZ_POLA fills the appended record from the shop's record; SKROT is then
        // overwritten with the new number.
        if (!core::APPEND_B(kCzekaj)) return false;
        core::MapaPol mapa;
        core::PRZEPISZ_POLA("DOSTAWCA", "KODY_D_D", mapa);
        ustaw(t, "SKROT", numer);
        core::ODBLOK("DOSTAWCA");
    }
    std::string symbol = pole(t, "SKROT_2");
    // Asked again when the copied symbol is blank or held by another contractor. A cancelled box
    // keeps the copied symbol, and the contractor is still chosen.
    if (core::ALLTRIM(symbol).empty() || !DOBRY_SKROT(symbol)) {
        if (zapytaj(10, "SYMBOL", "Uzupełnij lub skoryguj skrót tego kontrahenta"_mz, symbol, 5,
                    [&] { return DOBRY_SKROT(symbol) && LEGALNE(symbol); })) {
            WRejestrze w;
            if (core::CHRON_REK(kCzekaj)) {
                ustaw(t, "SKROT_2", symbol);
                core::ODBLOK("DOSTAWCA");
            }
        }
    }
    okno_kontrahentow().wybrany = t.recno();
    return true;
}

}  // namespace

int ODB(int tryb_listy, int element, int /*wiersz*/) {
    auto& o = okno_kontrahentow();
    xbase::Table& t = rejestr();
    t.set_order("NAZWADOS");
    // Clamped to 1..7, so an element outside the window still picks a line.
    const std::size_t i = static_cast<std::size_t>(std::clamp(element, 1, OknoKontrahentow::kWierszy) - 1);
    if (std::uint32_t n = rekord_wiersza(o.wiersze[i])) t.go(n);
    WYSWIETL_DANE(o.tryb == 2);

    switch (tryb_listy) {
        // At the top: when a record precedes the first line, the window is reloaded from it, one
        // line back; at the start of file it beeps and stays.
        case console::chooser::HitTop: {
            const std::uint32_t pierwszy = rekord_wiersza(o.wiersze.front());
            if (!pierwszy) return 2;
            t.go(pierwszy);
            t.skip(-1);
            if (t.bof()) {
                beep(2000);
                t.go(pierwszy);
            } else {
                laduj_okno_kontrahentow();
            }
            return 2;
        }
        // At the bottom: when a record follows the highlighted one, the window reloads from the
        // second line's record (one line forward) and the highlighted record stays current;
        // otherwise it beeps.
        case console::chooser::HitBottom: {
            const std::uint32_t ostatni = rekord_wiersza(o.wiersze[i]);
            if (!ostatni) return 2;
            t.go(ostatni);
            t.skip();
            if (t.eof()) {
                beep(300);
                t.go(ostatni);
                return 2;
            }
            t.go(rekord_wiersza(o.wiersze.front()));
            t.skip();
            laduj_okno_kontrahentow();
            t.go(rekord_wiersza(o.wiersze[i]));
            return 2;
        }
        case console::chooser::Exception:
            break;
        default:
            return 2;
    }

    const int k = console::console().last_key();
    if (k == key::Enter) {
        if (!rekord_wiersza(o.wiersze[i])) return 2;
        // A missing NIP of an external contractor is only a warning; the choice still goes
        // through.
        if (zewnetrzny(t) && !specjalny(pole(t, "SKROT")) && core::ALLTRIM(pole(t, "NUMER")).empty())
            core::KOMUNIK({"Brak zarejestrowanego", "numeru NIP dostawcy"});
        o.wybrany = t.recno();
        return 1;
    }
    if (k == key::Esc || k == key::F10) {
        // Mode 2 cannot be left without a choice; mode 1 clears the data box and returns 0.
        if (o.tryb == 2) return 2;
        core::CZYSC_EKRAN(18, 0, 23, 79);
        return 0;
    }
    if (k == key::F8) {
        if (rekord_wiersza(o.wiersze[i])) korekta();
        return 2;
    }
    if (k == key::F6 && o.tryb == 1) {
        szukaj_nip();
        return 2;
    }
    if (k == key::F7) {
        szukaj_fragmentu();
        return 2;
    }
    if (k == key::F2) {
        // In mode 1 a new contractor is registered and the list goes on; in mode 2 the contractor
        // made from the shop's record is selected at once.
        if (o.tryb == 1) {
            bool zarejestrowany = false;
            ODBIOR_1(zarejestrowany);
        } else if (wspolny_z_sklepu()) {
            return 1;
        }
        return 2;
    }
    // A printable key above the blank is upper-cased with mz_upper and sought in NAZWADOS; when it
    // is not found, the handler beeps and goes back to the record.
    if (k > 32 && k < 256) {
        const std::string litera = core::mz_upper(std::string(1, static_cast<char>(k)));
        const std::uint32_t byl = t.recno();
        if (t.seek(litera)) okno_od(t.recno());
        else {
            beep(1000);
            if (byl > 0 && byl <= t.record_count()) t.go(byl);
        }
    }
    return 2;
}

void ODBIOR_1(bool& zarejestrowany) {
    auto& o = okno_kontrahentow();
    xbase::Table& t = rejestr();
    std::string nazwa;
    if (!zapytaj(10, "NAZWA", std::string("Wpisz nazwę "_mz) + strona(), nazwa, 20) || core::ALLTRIM(nazwa).empty()) return;
    const std::vector<std::string> pozycje = o.odbiorcy
        ? std::vector<std::string>{std::string("ODBIORCA WEWNĘTRZNY"_mz), std::string("ODBIORCA ZEWNĘTRZNY"_mz)}
        : std::vector<std::string>{std::string("DOSTAWCA WEWNĘTRZNY"_mz), std::string("DOSTAWCA ZEWNĘTRZNY"_mz)};
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea pod = core::RAMKA(9, 28, 13, 50, ro);
    ekran().put(10, 29, "     ZDECYDUJ      ", console::parse_colour("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    const int dzialka = console::list_chooser(console::Region{11, 30, 12, 48}, pozycje, lo);
    core::REST_EK(pod);
    // 0 means the choice was cancelled; 1 and 2 are stored as DZIALKA "1" (internal) and "2"
    // (external).
    if (dzialka == 0) return;
    {
        WRejestrze w;
        // The table lock is held while the symbol is asked for and the record is appended; each
        // exit from this block calls ODBLOK.
        if (!core::CHRON_DBF(kCzekaj)) return;
        std::string symbol;
        if (!zapytaj(10, "WPISZ SYMBOL", "Zarejestruj symbol stosowany w innych systemach komputerowych", symbol, 5,
                     [&] { return DOBRY_SKROT(symbol, true) && LEGALNE(symbol); })) {
            core::ODBLOK("DOSTAWCA");
            return;
        }
        // Taken under the table lock, just before the append.
        const std::string numer = nastepny_kontrahent();
        if (!core::APPEND_B(kCzekaj)) {
            core::ODBLOK("DOSTAWCA");
            return;
        }
        ustaw(t, "NAZWA", core::ALLTRIM(nazwa));
        ustaw(t, "SKROT", numer);
        ustaw(t, "DZIALKA", dzialka == 1 ? "1" : "2");
        ustaw(t, "SKROT_2", symbol);
        core::ODBLOK("DOSTAWCA");
    }
    if (dzialka == 2) {
        std::string pelna, adres, nip;
        // A cancelled box leaves the full data empty, but the contractor stays registered and
        // zarejestrowany is still set.
        if (dane_pelne(pelna, adres, nip, true)) {
            WRejestrze w;
            if (core::CHRON_REK(kCzekaj)) {
                ustaw(t, "NAZWAODB", pelna);
                ustaw(t, "ADRES", adres);
                ustaw(t, "NUMER", nip);
                core::ODBLOK("DOSTAWCA");
            }
        }
    }
    zarejestrowany = true;
    okno_od(t.recno());
}

}  // namespace torva::catalogue
