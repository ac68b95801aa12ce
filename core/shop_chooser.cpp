/*
 * Serves the shops of TAB_S in two ways. WYBIERZ_SKLEP draws the list of all shops in a box on the
 * left edge, with the shops the chosen CZYNNE mask rejects shown but not selectable. It restores
 * the screen and then writes the chosen shop's name on row 0. DOBRY_SKLEP_OPERATORA and
 * ZIREZU_OPERATORA share the table OP_SKL. In it, each operator's record holds his record number
 * in OPER, right-aligned in 5 columns by prawo, and the numbers of his admitted shops in OP_ZIREZU
 * as ":1:3:". Missing OP_SKL records are appended by sklepy_operatora the first time an operator
 * is looked at in the editor.
 */
#include "core/choosers.h"
#include "core/shop_chooser.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

// Right-aligns in n columns, keeping only the first n characters of a longer text: prawo("12", 5)
// is "   12", the form OPER is compared in.
std::string prawo(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return std::string(n - s.size(), ' ') + s;
}

// Centred on row 0 between blanks, cut to 80 columns.
void nazwa_na_gorze(const std::string& nazwa) {
    auto& s = console::console().screen();
    std::string t = " " + ALLTRIM(nazwa) + " ";
    if (t.size() > 80) t.resize(80);
    s.put(0, static_cast<int>((80 - t.size()) / 2), t, console::parse_colour("GR+/RB"));
}

}  // namespace

int WYBIERZ_SKLEP(bool ograniczaj, bool wszystkie, int maska, int start) {
    RunState& r = rs();
    const int n = static_cast<int>(r.TAB_S.size());
    // A mask out of range is clamped: 0 counts as 1, 7 as 4.
    maska = std::clamp(maska, 1, 4);
    const auto& czynne = r.CZYNNE[maska - 1];
    // A shop beyond the end of the mask's list counts as not admitted.
    auto dopuszczony = [&](int i) { return i < static_cast<int>(czynne.size()) && czynne[i]; };

    // Zero or one shop without restriction returns n directly (0 or the only shop), skipping both
    // the mask check and the window.
    if (n <= 1 && !ograniczaj) return n;
    // No shop the action may take: said in one line instead of a chooser
    // that would close at once.
    bool jest = false;
    for (int i = 0; i < n; ++i) jest = jest || dopuszczony(i);
    if (!jest) {
        KOMUNIK({maska == 4 ? std::string("Brak sklepów skomputeryzowanych"_mz)
                            : std::string("Brak sklepów dostępnych dla tej funkcji"_mz)});
        return 0;
    }
    if (ograniczaj) {
        int ile = 0, pierwszy = 0;
        for (int i = 0; i < n; ++i)
            if (dopuszczony(i)) {
                // Records the first admitted shop's 1-based index. Since the check above found
                // one, ile is at least 1 here and a single admitted shop returns without a window.
                if (ile++ == 0) pierwszy = i + 1;
            }
        if (ile <= 1) return pierwszy;
    }

    Pomoc pomoc(999, std::string(" (999) WYBÓR PLACÓWKI  "_mz));
    auto& con = console::console();
    auto& s = con.screen();
    // Both layouts end on row 21. With CTRL+F2 and 14 or more shops, the legend is on 3+14+1 = 18
    // and the bottom on 21; without it, 3+15+1 = 19 and 21.
    const int widoczne = std::min(n, wszystkie ? 14 : 15);
    const int gora = 1;
    const int lista = gora + 2;
    const int legenda = lista + widoczne + 1;
    const int dol = legenda + (wszystkie ? 3 : 2);
    SavedArea zapis = SAVE_EK(0, 0, 24, 79);

    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(gora, 0, dol, 18, o);
    console::Attr ramka = console::parse_colour("W+/B");
    console::Attr klucz = console::parse_colour("GR+/B");
    s.put(gora + 1, 1, "    PLACÓWKA"_mz, console::parse_colour("GR+/B"));
    // The separator row above the legend, across the box's inner columns 1-17.
    for (int c = 1; c < 18; ++c) s.put_char(legenda - 1, c, 0xC4, ramka);
    // Each key in a cell of 7 columns, its text one blank after it (the
    // "CTRL+F2" key fills its cell).
    s.put(legenda, 1, " ENTER ", klucz);
    s.put(legenda, 9, "ten sklep", ramka);
    int wiersz = legenda + 1;
    if (wszystkie) {
        s.put(wiersz, 1, "CTRL+F2", klucz);
        s.put(wiersz, 9, "wszystkie", ramka);
        ++wiersz;
    }
    s.put(wiersz, 1, "  F10  ", klucz);
    s.put(wiersz, 9, "powrót"_mz, ramka);

    std::vector<std::string> pozycje;
    std::vector<bool> wybieralne;
    for (int i = 0; i < n; ++i) {
        pozycje.push_back(" VEDUV NR " + prawo(r.TAB_S[i].numer, 6) + " ");
        wybieralne.push_back(dopuszczony(i));
    }
    // Stays -1 unless CTRL+F2 was taken, which is how the all-shops answer gets past list_chooser.
    int wynik = -1;
    console::ListChooserOptions lo;
    lo.selectable = wybieralne;
    // Clamped to 1..n, and to 1 when the list is empty.
    lo.start = std::clamp(start, 1, std::max(n, 1));
    lo.colours = "W+/B,N/W,,,N+/B";
    // Only Exception events look at the key: Enter selects, Esc and F10 leave, and CTRL+F2 counts
    // only when `wszystkie` allows it.
    lo.handler_fn = [&](int tryb, int, int) {
        if (tryb == console::chooser::NoItem) return static_cast<int>(console::chooser::Leave);
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        int k = con.last_key();
        if (k == key::Enter) return static_cast<int>(console::chooser::Select);
        if (k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
        if (k == key::CtrlF2 && wszystkie) {
            wynik = kWszystkieSklepy;
            return static_cast<int>(console::chooser::Leave);
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    int wybor = console::list_chooser({lista, 1, lista + widoczne - 1, 17}, pozycje, lo);
    REST_EK(zapis);
    // The all-shops answer comes back before the name line, so row 0 is left unchanged.
    if (wynik == kWszystkieSklepy) return wynik;
    // The name is written after REST_EK; written before, the restore would wipe it.
    if (wybor > 0) {
        nazwa_na_gorze(r.TAB_S[wybor - 1].nazwa);
        con.refresh();
    }
    return wybor;
}

// Fields OPER (5) and OP_ZIREZU (100). A failed create still returns true if the file exists after
// the failure.
bool utworz_op_skl() {
    if (sys::file_exists("OP_SKL.DBF")) return true;
    try {
        xbase::Table::create(sys::resolve_path(".") / "OP_SKL.DBF",
                             {{"OPER", 'C', 5, 0}, {"OP_ZIREZU", 'C', 100, 0}});
        return true;
    } catch (const std::exception&) {
        return sys::file_exists("OP_SKL.DBF");
    }
}

bool DOBRY_SKLEP_OPERATORA(std::string_view numer) {
    // Without the table, every operator may take every shop.
    if (!sys::file_exists("OP_SKL.DBF")) return true;
    auto& wa = obszary();
    int poprzedni = wa.selected();
    wa.select(0);
    bool wynik = false;
    OpcjeOtwarcia o;
    o.alias = "OP_SKL_D";
    // When the table cannot be opened, false comes back and no box is shown.
    bool otwarte = OTWORZ_DBF("OP_SKL", true, 5, o);
    if (otwarte) {
        xbase::Table* t = wa.table();
        // Operator 7 is looked up as "    7".
        std::string oper = prawo(std::to_string(rs().OPERATOR), 5);
        int f_oper = t->field_index("OPER"), f_skl = t->field_index("OP_ZIREZU");
        bool jest = false;
        for (t->go_top(); !t->eof(); t->skip()) {
            if (f_oper >= 0 && t->text(f_oper) == oper) {
                jest = true;
                std::string lista = f_skl >= 0 ? t->text(f_skl) : std::string();
                // The number is wrapped in colons, so shop 1 is not found inside ":12:".
                wynik = lista.find(":" + ALLTRIM(numer) + ":") != std::string::npos;
                break;
            }
        }
        // An operator without a record is admitted to every shop.
        if (!jest) wynik = true;
        wa.close();
        if (!wynik)
            KOMUNIK({std::string("PRZYCHODY TEGO SKLEPU"), std::string("NIE MOGĄ BYĆ WYKONYWANE"_mz),
                     std::string("PRZEZ OBECNIE ZALOGOWANEGO OPERATORA !")},
                    "GR+/R");
    }
    // The area selected before the call is selected again whether or not the table opened.
    wa.select(poprzedni);
    return wynik;
}

namespace {

struct OperatorOp {
    std::string nazwisko;
    std::uint32_t rekord = 0;
};

// The operator's record of OP_SKL (open in its own area), appended with all
// the shops admitted when he has none yet.
std::string sklepy_operatora(xbase::Table& op_skl, std::uint32_t rekord, const std::string& wszystkie) {
    // Returns the trimmed list of the first matching record. Without one, it appends a record
    // admitting every shop in `wszystkie` and commits it at once.
    std::string oper = prawo(std::to_string(rekord), 5);
    int f_o = op_skl.field_index("OPER"), f_s = op_skl.field_index("OP_ZIREZU");
    for (op_skl.go_top(); !op_skl.eof(); op_skl.skip())
        if (op_skl.text(f_o) == oper) return ALLTRIM(op_skl.text(f_s));
    op_skl.append_blank();
    op_skl.set_text(f_o, oper);
    op_skl.set_text(f_s, wszystkie);
    op_skl.commit();
    return wszystkie;
}

// Only an existing record is changed; with none, nothing is written.
void zapisz_sklepy_operatora(xbase::Table& op_skl, std::uint32_t rekord, const std::string& lista) {
    std::string oper = prawo(std::to_string(rekord), 5);
    int f_o = op_skl.field_index("OPER"), f_s = op_skl.field_index("OP_ZIREZU");
    for (op_skl.go_top(); !op_skl.eof(); op_skl.skip())
        if (op_skl.text(f_o) == oper) {
            op_skl.set_text(f_s, lista);
            op_skl.commit();
            return;
        }
}

}  // namespace

void ZIREZU_OPERATORA() {
    RunState& r = rs();
    auto& con = console::console();
    auto& s = con.screen();
    std::vector<const SklepTab*> sklepy;
    // Only shops that are not computerised can be edited: shops 1 and 3 give ":1:3:".
    std::string wszystkie = ":";
    for (const auto& t : r.TAB_S)
        if (!t.skomputeryzowany) {
            sklepy.push_back(&t);
            wszystkie += t.numer + ":";
        }
    if (sklepy.empty()) {
        KOMUNIK({std::string("DLA SKLEPÓW SKOMPUTERYZOWANYCH"_mz), std::string("FUNKCJA JEST NIEDOSTĘPNA !!!"_mz)},
                "GR+/R");
        return;
    }
    if (!utworz_op_skl()) return;
    auto& wa = obszary();
    wa.select(0);
    // Opened for writing and kept as op_skl until close_all at the end. OPERATOR is opened after
    // the next select(0) and closed again.
    if (!OTWORZ_DBF("OP_SKL", false, 5)) return;
    xbase::Table* op_skl = wa.table();
    std::vector<OperatorOp> operatorzy;
    wa.select(0);
    if (OTWORZ_DBF("OPERATOR", true, 5)) {
        xbase::Table* t = wa.table();
        int f_n = t->field_index("NAZWISKO"), f_x = t->field_index("XYZ");
        // Only operators with a non-blank XYZ field are listed, each keyed by his record number.
        for (t->go_top(); !t->eof(); t->skip())
            if (f_n >= 0 && f_x >= 0 && !ALLTRIM(t->text(f_x)).empty())
                operatorzy.push_back({t->text(f_n), t->recno()});
        wa.close();
    }
    if (operatorzy.empty()) {
        KOMUNIK({std::string("Brak aktywnych operatorów"_mz)});
        wa.close_all();
        return;
    }
    // By surname: the last word of "first name and surname".
    auto nazwisko = [](const std::string& imie_nazwisko) {
        std::string n = ALLTRIM(imie_nazwisko);
        auto spacja = n.rfind(' ');
        return spacja == std::string::npos ? n : n.substr(spacja + 1);
    };
    // Ties on the surname fall back to the whole text; the sort is stable, so equal names keep
    // table order.
    std::stable_sort(operatorzy.begin(), operatorzy.end(), [&](const OperatorOp& a, const OperatorOp& b) {
        std::string na = nazwisko(a.nazwisko), nb = nazwisko(b.nazwisko);
        return na != nb ? na < nb : a.nazwisko < b.nazwisko;
    });

    SavedArea zapis = SAVE_EK(0, 0, 24, 79);
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    RAMKA(3, 2, 20, 31, o);
    s.fill({4, 3, 19, 30}, ' ', console::parse_colour("W+/B"));
    s.put(4, 3, "OPERATOR", console::parse_colour("GR+/B"));
    RAMKA(3, 40, 19, 60, o);
    s.fill({4, 41, 18, 59}, ' ', console::parse_colour("W+/B"));
    s.put(4, 41, "VEDUV", console::parse_colour("GR+/B"));
    s.put(4, 58, "?", console::parse_colour("GR+/B"));
    // The right box shows at most 12 shops, and pokaz_sklepy draws only those.
    const int widoczne = std::min<int>(static_cast<int>(sklepy.size()), 12);
    auto wiersze_sklepow = [&](const std::string& lista) {
        std::vector<std::string> w;
        for (const SklepTab* t : sklepy) {
            std::string n = t->nazwa;
            n.resize(15, ' ');
            bool jest = lista.find(":" + t->numer + ":") != std::string::npos;
            // Each row: the name cut or padded to 15, a column line, then '*' when the shop is in
            // the list.
            w.push_back(n + std::string("│"_mz) + " " + (jest ? "*" : " "));
        }
        return w;
    };
    auto pokaz_sklepy = [&](const std::string& lista) {
        auto w = wiersze_sklepow(lista);
        for (int i = 0; i < widoczne; ++i) s.put(6 + i, 41, w[i], console::parse_colour("W+/B"));
    };
    std::vector<std::string> nazwiska;
    for (const auto& op : operatorzy) nazwiska.push_back(" " + op.nazwisko);
    int poz = 1;
    while (true) {
        PODPO("ENTER:Przejście na listę sklepów          :F10:Koniec i powrót do MENU"_mz);
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = poz;
        // On Idle events the right box shows the shops of the operator under the cursor. This call
        // also appends his record when it is missing.
        lo.handler_fn = [&](int tryb, int item, int row) {
            if (tryb == console::chooser::Idle)
                pokaz_sklepy(sklepy_operatora(*op_skl, operatorzy[item - 1].rekord, wszystkie));
            return wybor_albo_wyjscie(tryb, item, row);
        };
        poz = console::list_chooser({6, 3, 19, 30}, nazwiska, lo);
        if (poz == 0) break;
        std::uint32_t rekord = operatorzy[poz - 1].rekord;
        std::string lista = sklepy_operatora(*op_skl, rekord, wszystkie);
        int sklep = 1;
        // The chooser is rebuilt on each pass so the hint line fits the shop under the cursor.
        // Moving to another item leaves the chooser, records the item in `sklep`, and redraws with
        // the matching hint.
        while (true) {
            bool jest = lista.find(":" + sklepy[sklep - 1]->numer + ":") != std::string::npos;
            PODPO(jest ? "ENTER:Wyłączenie sklepu z przyjęć tego operatora  :F10:Powrót do listy operatorów"_mz
                       : "ENTER:Włączenie sklepu do przyjęć tego operatora  :F10:Powrót do listy operatorów"_mz);
            console::ListChooserOptions ls;
            ls.colours = "W+/B,N/W";
            ls.start = sklep;
            int wybrany = 0;
            ls.handler_fn = [&](int tryb, int item, int) {
                if (item != sklep) {
                    sklep = item;
                    return static_cast<int>(console::chooser::Leave);  // the hint follows the cursor
                }
                if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
                int k = con.last_key();
                if (k == key::Enter) wybrany = item;
                if (k == key::Enter || k == key::Esc || k == key::F10) return static_cast<int>(console::chooser::Leave);
                return static_cast<int>(console::chooser::GoOn);
            };
            int kl_przed = con.last_key();
            console::list_chooser({6, 41, 5 + widoczne, 59}, wiersze_sklepow(lista), ls);
            (void)kl_przed;
            // Toggles the shop. Removing erases one colon less than the match: ":1:3:" without
            // ":3:" becomes ":1:". Adding to "" gives ":3:", and a list left as ":" is emptied.
            if (wybrany) {
                std::string nr = ":" + sklepy[wybrany - 1]->numer + ":";
                auto p = lista.find(nr);
                if (p != std::string::npos) lista.erase(p, nr.size() - 1);
                else lista = (lista.empty() ? std::string(":") : lista) + sklepy[wybrany - 1]->numer + ":";
                if (lista == ":") lista.clear();
                // Reopens the chooser on the same shop with the changed marks.
                continue;
            }
            // The handler also left because the cursor moved; only Esc or F10 end the editing of
            // this operator.
            int k = con.last_key();
            if (k == key::Esc || k == key::F10) break;
        }
        // Changes are written only here, when the operator's shop list is left.
        zapisz_sklepy_operatora(*op_skl, rekord, lista);
        pokaz_sklepy(lista);
    }
    REST_EK(zapis);
    wa.close_all();
}

}  // namespace torva::core
