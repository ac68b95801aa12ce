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

std::string prawo(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return std::string(n - s.size(), ' ') + s;
}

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
    maska = std::clamp(maska, 1, 4);
    const auto& czynne = r.CZYNNE[maska - 1];
    auto dopuszczony = [&](int i) { return i < static_cast<int>(czynne.size()) && czynne[i]; };

    if (n <= 1 && !ograniczaj) return n;
    if (ograniczaj) {
        int ile = 0, pierwszy = 0;
        for (int i = 0; i < n; ++i)
            if (dopuszczony(i)) {
                if (ile++ == 0) pierwszy = i + 1;
            }
        if (ile <= 1) return pierwszy;
    }

    auto& con = console::console();
    auto& s = con.screen();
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
    for (int c = 1; c < 18; ++c) s.put_char(legenda - 1, c, 0xC4, ramka);
    s.put(legenda, 1, " ENTER ", klucz);
    s.put(legenda, 8, "ten sklep", ramka);
    int wiersz = legenda + 1;
    if (wszystkie) {
        s.put(wiersz, 1, "CTRL+F2", klucz);
        s.put(wiersz, 8, "wszystkie", ramka);
        ++wiersz;
    }
    s.put(wiersz, 1, "  F10  ", klucz);
    s.put(wiersz, 8, "powrót"_mz, ramka);

    std::vector<std::string> pozycje;
    std::vector<bool> wybieralne;
    for (int i = 0; i < n; ++i) {
        pozycje.push_back(" VEDUV NR " + prawo(r.TAB_S[i].numer, 6) + " ");
        wybieralne.push_back(dopuszczony(i));
    }
    int wynik = -1;
    console::ListChooserOptions lo;
    lo.selectable = wybieralne;
    lo.start = std::clamp(start, 1, std::max(n, 1));
    lo.colours = "W+/B,N/W,,,N+/B";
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
    if (wynik == kWszystkieSklepy) return wynik;
    if (wybor > 0) {
        nazwa_na_gorze(r.TAB_S[wybor - 1].nazwa);
        con.refresh();
    }
    return wybor;
}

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
    if (!sys::file_exists("OP_SKL.DBF")) return true;
    auto& wa = obszary();
    int poprzedni = wa.selected();
    wa.select(0);
    bool wynik = false;
    OpcjeOtwarcia o;
    o.alias = "OP_SKL_D";
    bool otwarte = OTWORZ_DBF("OP_SKL", true, 5, o);
    if (otwarte) {
        xbase::Table* t = wa.table();
        std::string oper = prawo(std::to_string(rs().OPERATOR), 5);
        int f_oper = t->field_index("OPER"), f_skl = t->field_index("OP_ZIREZU");
        bool jest = false;
        for (t->go_top(); !t->eof(); t->skip()) {
            if (f_oper >= 0 && t->text(f_oper) == oper) {
                jest = true;
                std::string lista = f_skl >= 0 ? t->text(f_skl) : std::string();
                wynik = lista.find(":" + ALLTRIM(numer) + ":") != std::string::npos;
                break;
            }
        }
        if (!jest) wynik = true;
        wa.close();
        if (!wynik)
            KOMUNIK({std::string("PRZYCHODY TEGO SKLEPU"), std::string("NIE MOGĄ BYĆ WYKONYWANE"_mz),
                     std::string("PRZEZ OBECNIE ZALOGOWANEGO OPERATORA !")},
                    "GR+/R");
    }
    wa.select(poprzedni);
    return wynik;
}

}  // namespace torva::core
