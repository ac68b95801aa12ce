/*
 * Runs the rights editor behind the service code. Before the screen opens, kod_przyjety checks the
 * code and z_polem_praw makes sure OPERATOR.DBF has its XYZ field; then the operator table is
 * opened in work area 0 and each record's letters read with CO_MOZE. The operator chooser shows
 * the highlighted operator's letters through UPO. Enter calls edytuj_prawa, whose chooser toggles
 * letters through MO_ZE and przelacz_prawo and, on leaving, stores them with nadaj_prawa and reads
 * them back. On exit the screen, the area and the previously selected area are restored.
 */
#include "core/choosers.h"
#include "core/rights_editor.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/operators.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstdint>
#include <vector>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

constexpr int kGora = 2, kDol = 21;
constexpr int kPierwszyWiersz = 5;  // rows 5-20: the operators and the sixteen letters
constexpr int kLewaOp = 6, kPrawaOp = 33;
constexpr int kLewaPr = 39, kPrawaPr = 74;

console::Attr kol(std::string_view k) { return console::parse_colour(k); }

// The service code: keys without echo until Enter, Esc or F10; true only for
// the code ended by Enter.
bool kod_przyjety() {
    Pomoc pomoc(851, std::string(" (851) UPRAWNIENIA W SYSTEMIE  "_mz));
    RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    auto ekran = RAMKA(10, 24, 13, 55, o);
    console::console().screen().put(11, 26, "WPISZ HASŁO I NACIŚNIJ ENTER"_mz, kol("W+/R"));
    auto w = console::read_password(12, 26, 64, '\0');
    REST_EK(ekran);
    return w.last_key == key::Enter && w.text == kod_serwisowy();
}

// An operator table without XYZ gets the field through a rebuild; false
// (after its message) when the table is held elsewhere.
bool z_polem_praw() {
    const std::filesystem::path plik = "OPERATOR.DBF";
    if (!sys::file_exists(plik)) return true;  // OTWORZ_DBF names the missing table
    std::vector<xbase::FieldSpec> stara;
    {
        auto o = xbase::Table::open(plik);
        if (o.status != sys::OpenStatus::Ok) return true;  // OTWORZ_DBF waits and asks
        stara = o.table->structure();
    }
    for (const auto& f : stara)
        if (f.name == "XYZ") return true;
    if (przebuduj_tabele(plik, struktura_operatora()).stan == Przebudowa::Stan::Ok) return true;
    KOMUNIK({"Baza OPERATOR.DBF", std::string("otwarta do wspólnego dostępu"_mz)});
    return false;
}

struct Osoba {
    std::uint32_t rekord = 0;
    std::string nazwisko;
    std::string litery;
};

// A mark and the right's text after a blank, e.g. a held 'A' gives a marked row for the first
// right text.
std::string linia_prawa(char litera, bool ma) {
    std::string s = " ";
    s += ma ? std::string("■"_mz) : std::string(" ");
    s += " ";
    s += tekst_prawa(litera);
    return s;
}

void pokaz_prawa(std::string_view litery) {
    auto& s = console::console().screen();
    for (int i = 0; i < 16; ++i) {
        char l = static_cast<char>('A' + i);
        std::string t = linia_prawa(l, litery.find(l) != std::string_view::npos);
        // Padded to the frame's inner width so a shorter text wipes the previous operator's longer
        // one.
        t.resize(kPrawaPr - kLewaPr - 1, ' ');
        s.put(kPierwszyWiersz + i, kLewaPr + 1, t, kol("B/W"));
    }
}

// The key handler of the operator list: the marks follow the highlight,
// Enter goes into the letters, F10 and Esc leave the editor.
int UPO(int tryb, int pozycja, const std::vector<Osoba>& osoby) {
    // Runs on every handler call, so the letter pane follows the highlight; positions outside the
    // list leave it as it was.
    if (pozycja >= 1 && pozycja <= static_cast<int>(osoby.size())) pokaz_prawa(osoby[pozycja - 1].litery);
    return wybor_albo_wyjscie(tryb, pozycja, 0);
}

// The key handler of the letters: Enter marks or unmarks the letter and
// moves down; F10 and Esc leave them.
int MO_ZE(int tryb, int pozycja, std::string& litery, std::vector<std::string>& linie) {
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    auto& c = console::console();
    int k = c.last_key();
    if (k == key::Esc || k == key::F10) return console::chooser::Leave;
    // Row n is letter 'A' + n - 1. After a toggle, a pushed Down key moves the highlight, so Enter
    // walks down the list.
    if (k == key::Enter && pozycja >= 1 && pozycja <= 16) {
        char l = static_cast<char>('A' + pozycja - 1);
        litery = przelacz_prawo(litery, l);
        linie[static_cast<std::size_t>(pozycja - 1)] = linia_prawa(l, litery.find(l) != std::string::npos);
        c.push_key(key::Down);
    }
    return console::chooser::GoOn;
}

void edytuj_prawa(Osoba& o) {
    std::vector<std::string> linie;
    for (int i = 0; i < 16; ++i) {
        char l = static_cast<char>('A' + i);
        linie.push_back(linia_prawa(l, o.litery.find(l) != std::string::npos));
    }
    auto podpowiedz = PODPO("ENTER - Wskazanie / likwidacja, F10 - Koniec ", true, true);
    console::ListChooserOptions opcje;
    opcje.colours = "B/W,W+/B";
    opcje.handler_fn = [&](int tryb, int pozycja, int) { return MO_ZE(tryb, pozycja, o.litery, linie); };
    console::list_chooser({kPierwszyWiersz, kLewaPr + 1, kPierwszyWiersz + 15, kPrawaPr - 1}, linie, opcje);
    REST_EK(podpowiedz);
    // A record held elsewhere keeps what it had.
    nadaj_prawa(o.rekord, o.litery);
    o.litery = CO_MOZE(o.rekord);
}

}  // namespace

// The result is rebuilt in WSZYSTKIE_PRAWA order, so toggling 'B' in "CA" gives "ABC" and toggling
// 'A' in "ABC" gives "BC". Characters outside 'A' to 'P' are dropped.
std::string przelacz_prawo(std::string_view litery, char litera) {
    std::string out;
    bool bylo = litery.find(litera) != std::string_view::npos;
    for (char l : WSZYSTKIE_PRAWA)
        if (l == litera ? !bylo : litery.find(l) != std::string_view::npos) out += l;
    return out;
}

void KTO_UPRAWNIONY() {
    Wykonywana w("KTO_UPRAWNIONY", __LINE__);
    if (!kod_przyjety()) return;
    if (!z_polem_praw()) return;
    auto& wa = obszary();
    int poprzedni = wa.selected();
    wa.select(0);
    // Area 0 is used, and the caller's selected area is put back on every way out.
    if (!OTWORZ_DBF("OPERATOR", true, 5)) {
        wa.select(poprzedni);
        return;
    }
    std::vector<Osoba> osoby;
    {
        xbase::Table* t = wa.table();
        int n = t->field_or_throw("NAZWISKO");
        for (t->go_top(); !t->eof(); t->skip())
            osoby.push_back({t->recno(), t->text(n), {}});
    }
    // Letters are read only after the walk over the table has finished, one record number at a
    // time.
    for (auto& o : osoby) o.litery = CO_MOZE(o.rekord);

    Pomoc pomoc(852, std::string(" (852) SPOSÓB NADAWANIA UPRAWNIEŃ  "_mz));
    auto ekran = SAVE_EK(0, 0, 24, 79);
    RamkaOptions r;
    r.colour = "B/W";
    r.shadow = true;
    r.header_rule = 2;
    r.heads.titles = {"OPERATOR"};
    RAMKA(kGora, kLewaOp, kDol, kPrawaOp, r);
    r.heads.titles = {"UPRAWNIONY DO"};
    RAMKA(kGora, kLewaPr, kDol, kPrawaPr, r);

    std::vector<std::string> nazwiska;
    for (const auto& o : osoby) nazwiska.push_back(o.nazwisko);
    // Each pass starts the chooser on the last chosen operator; a choice of 0 (F10 or Esc) ends
    // the editor.
    int start = 1;
    for (;;) {
        console::ListChooserOptions opcje;
        opcje.colours = "B/W,W+/B";
        opcje.start = start;
        opcje.handler_fn = [&](int tryb, int pozycja, int) { return UPO(tryb, pozycja, osoby); };
        int wybor = console::list_chooser({kPierwszyWiersz, kLewaOp + 1, kDol - 1, kPrawaOp - 1}, nazwiska, opcje);
        if (wybor == 0) break;
        start = wybor;
        edytuj_prawa(osoby[static_cast<std::size_t>(wybor - 1)]);
    }
    REST_EK(ekran);
    wa.close();
    wa.select(poprzedni);
}

}  // namespace torva::core
