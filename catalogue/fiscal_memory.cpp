/*
 * Builds the fiscal-memory report of the shops' registers. ZBIORCZE_INFO_O_KASACH makes each shop
 * current in turn and reads its RAP_FISK table through linie_kas, which gives one line per
 * register. It then shows the shop list, and on each highlight O_INFO_O_KASACH draws that shop's
 * lines in the right frame. The handler reaches the report only through the raport() pointer,
 * which is set just before the list and cleared after it. F2 turns all lines into a table of
 * expected end dates sorted by date, where F2 prints it.
 */
#include "catalogue/fiscal_memory.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_return.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace torva::catalogue {

using namespace torva::text::literals;

namespace {

// Reads the leading digits after trimming and stops at the first other character: "12a3" gives 12,
// while "-5" and "" give 0.
long long liczba(std::string_view t) {
    std::string s = core::ALLTRIM(t);
    long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + (c - '0');
    }
    return v;
}

std::string n10(long long v) { return core::pad_left(std::to_string(v), 10); }

// nazwy and linie are parallel, one entry per shop; biezacy is the 1-based shop last highlighted.
struct Raport {
    std::vector<std::string> nazwy;               // every shop of the list
    std::vector<std::vector<std::string>> linie;  // its registers' lines
    int biezacy = 1;
};

// The only way the list handler reaches the report; it is null outside ZBIORCZE_INFO_O_KASACH's
// list.
Raport*& raport() {
    static Raport* r = nullptr;
    return r;
}

void rysuj_ramke(const std::vector<std::string>& linie) {
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    // Always paints rows 6 to 17, each line cut or padded to 56, so a shop with fewer lines blanks
    // what the previous shop left.
    for (int i = 0; i < 12; ++i) {
        std::string w = static_cast<std::size_t>(i) < linie.size() ? linie[static_cast<std::size_t>(i)] : std::string();
        s.put(6 + i, 23, core::pad_right(w, 56).substr(0, 56), a);
    }
    console::console().refresh();
}

std::string data_z_kropkami(const core::Date& d) {
    std::string t = core::DTOS(d);
    // DTOS gives year, month and day as 8 digits; dots go after the year and the month.
    return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
}

// The expected-end table over all shops: shop, register, days left, date.
std::vector<std::string> wiersze_konca(const Raport& r) {
    core::Date dzis = core::STOD(sys::today().text()).value_or(core::Date{});
    std::vector<std::string> w;
    for (std::size_t i = 0; i < r.nazwy.size(); ++i) {
        for (const std::string& l : r.linie[i]) {
            // In linie_kas's layout, the first 4 characters are a blank, the 2-character register
            // and a blank; the 7 before the final blank are the tail of the 10-wide remaining
            // count.
            std::string kasa = l.substr(0, 4);
            std::string zostalo = l.size() >= 8 ? l.substr(l.size() - 8, 7) : std::string();
            // The remaining count is taken as days from today; a negative count reads as 0 through
            // liczba and gives today.
            long long dni = liczba(core::ALLTRIM(zostalo));
            core::Date koniec{std::chrono::sys_days{dzis} + std::chrono::days{dni}};
            const std::string k("│"_mz);
            w.push_back(core::pad_right(r.nazwy[i], 18).substr(0, 18) + k + kasa + k + zostalo + k +
                        data_z_kropkami(koniec));
        }
    }
    // By date, then by register (the date is written year first).
    std::stable_sort(w.begin(), w.end(), [](const std::string& a, const std::string& b) {
        // The date is the row's last 10 characters; the register follows the name (18).
        auto klucz = [](const std::string& x) { return x.substr(x.size() - 10) + x.substr(19, 4); };
        // The key is the date, then the register that follows the 18-character name and its
        // separator; stable_sort keeps shop order for equal keys.
        return klucz(a) < klucz(b);
    });
    return w;
}

void tabela_konca(const Raport& r) {
    std::vector<std::string> w = wiersze_konca(r);
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(3, 18, 21, 61);
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    s.put(4, 19, "PLACWKA           │KASA│DNI KAL│ DO DNIA"_mz, a);
    core::SavedArea hint = core::PODPO("ESC - Powrót do poprzedniej tabeli"_mz, true, true);
    // One blank row, so the chooser always has an item.
    if (w.empty()) w.push_back("");
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    // Acts only on key exceptions: Esc or F10 leave, and F2 prints the rows under four column
    // titles with the table left open.
    o.handler_fn = [&](int tryb, int, int) {
        if (tryb != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        int k = console::console().last_key();
        if (k == console::key::Esc || k == console::key::F10) return static_cast<int>(console::chooser::Leave);
        if (k == console::key::F2) {
            core::TabelaDoDruku t;
            t.wiersze = w;
            t.tytul = "PRZEWIDYWANY CZAS PRACY KAS FISK.";
            t.tytuly_kolumn = {{"PLACWKA"}, {"KASA"}, {"DNI KAL"}, {"DO DNIA"}};
            core::DRUKUJ_TAB(t);
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({5, 19, 20, 60}, w, o);
    core::REST_EK(hint);
    core::REST_EK(ekran);
}

}  // namespace

std::vector<std::string> linie_kas(xbase::Table& t) {
    struct Rek {
        std::string kasa, data;
        long long nr_rap = 0, rekord = 0;
        int pojemnosc = kPamiecInna;
    };
    std::vector<Rek> rek;
    std::string ostatnia;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        Rek r;
        r.kasa = pole(t, "KASA");
        r.data = pole(t, "DATA");
        r.nr_rap = liczba(pole(t, "NR_RAP"));
        r.rekord = liczba(pole(t, "REKORD"));
        // GENER "1" selects the kPamiecGeneracji1 capacity; any other value selects kPamiecInna.
        r.pojemnosc = core::ALLTRIM(pole(t, "GENER")) == "1" ? kPamiecGeneracji1 : kPamiecInna;
        // The latest DATA by text comparison; only records of that date are used below.
        ostatnia = std::max(ostatnia, r.data);
        rek.push_back(r);
    }
    // Per register of the latest date: the record with the smallest remaining count.
    std::map<std::string, std::pair<long long, Rek>> kasy;
    for (const Rek& r : rek) {
        if (r.data != ostatnia) continue;
        long long zostalo = r.pojemnosc - r.rekord;
        auto it = kasy.find(r.kasa);
        // Keeps the smallest capacity minus REKORD per register, and on a tie the first record
        // read. std::map puts the lines in register order.
        if (it == kasy.end() || zostalo < it->second.first) kasy[r.kasa] = {zostalo, r};
    }
    std::vector<std::string> linie;
    for (const auto& [kasa, w] : kasy) {
        const Rek& r = w.second;
        long long maks = r.pojemnosc, zostalo = w.first;
        // When REKORD is at least three times NR_RAP, the report limit replaces the capacity:
        // NR_RAP 100 with REKORD 350 gives kLimitRaportow and kLimitRaportow - 100. With NR_RAP 0
        // this always applies.
        if (r.rekord >= 3 * r.nr_rap) {
            maks = kLimitRaportow;
            zostalo = kLimitRaportow - r.nr_rap;
        }
        const std::string k(" │ "_mz);
        linie.push_back(" " + core::pad_right(kasa, 2) + k + n10(r.nr_rap) + k + n10(r.rekord) + k + n10(maks) + k +
                        n10(zostalo) + " ");
    }
    return linie;
}

int O_INFO_O_KASACH(int tryb, int pozycja, int) {
    Raport& r = *raport();
    // Needs raport() to be set; every move of the highlight redraws the right frame with that
    // shop's lines.
    if (pozycja >= 1 && pozycja != r.biezacy) r.biezacy = pozycja;
    if (pozycja >= 1) rysuj_ramke(r.linie[static_cast<std::size_t>(pozycja - 1)]);
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    int k = console::console().last_key();
    if (k == console::key::Esc || k == console::key::F10) return console::chooser::Leave;
    if (k == console::key::F2) tabela_konca(r);
    return console::chooser::GoOn;
}

void ZBIORCZE_INFO_O_KASACH() {
    core::RunState& r = core::rs();
    Raport rap;
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    // The run over the shops leaves the shop that was current at the start.
    core::PowrotDoSklepu powrot{r.NRMAG};
    {
        core::SavedArea ramka = core::RAMKA(10, 24, 13, 55);
        const std::size_t ile = r.TAB_S.size();
        for (std::size_t i = 0; i < ile; ++i) {
            const core::SklepTab& sklep = r.TAB_S[i];
            s.put(11, 25, core::pad_right(sklep.nazwa, 30).substr(0, 30), a);
            // The bar is 27*i/ile cells wide: with 10 shops, the sixth shop (i = 5) shows 13.
            s.put(12, 25, std::string(27 * i / std::max<std::size_t>(ile, 1), ' '), console::parse_colour("N/GR*"));
            console::console().refresh();
            // The shop is made current before its RAP_FISK path is built from r.SCIEZKA.
            core::ZMIENNE(sklep.numer);
            rap.nazwy.push_back(sklep.nazwa);
            rap.linie.emplace_back();
            // A shop without RAP_FISK.DBF stays in the list with no lines.
            if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "RAP_FISK.DBF"))) continue;
            UzycieTabeli t("RAP_FISK", r.SCIEZKA + "RAP_FISK", false, 1);
            // When a table cannot be opened, all areas are closed and the report ends before any
            // list is shown.
            if (!t.ok()) {
                core::obszary().close_all();
                core::REST_EK(ekran);
                return;
            }
            rap.linie.back() = linie_kas(t.t());
        }
    }
    core::TYT(0, " ZAJĘTOŚĆ PAMIĘCI FISKALNEJ KAS"_mz);
    core::RAMKA(3, 0, 19, 21);
    core::RAMKA(3, 22, 19, 79);
    s.put(4, 2, "VEDUV", a);
    s.put(4, 24, "KASA  NR RAPORTU   NR REKORDU    MAX NUMER    POZOSTAŁO"_mz, a);
    core::SavedArea hint = core::PODPO(
        std::string("\x19\x18") + std::string(":Pokaż dane kas innego sklepu :F2:Wg kolejności wymiany kas :F10:Koniec i powrót do MENU"_mz),
        true, true);
    raport() = &rap;
    std::vector<std::string> nazwy;
    for (const auto& n : rap.nazwy) nazwy.push_back(core::pad_right(n, 20).substr(0, 20));
    if (nazwy.empty()) nazwy.push_back("");
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    o.handler_fn = O_INFO_O_KASACH;
    // With no shops no list is shown.
    if (!rap.nazwy.empty()) console::list_chooser({6, 1, 18, 20}, nazwy, o);
    // Cleared so the handler is never used after rap is gone.
    raport() = nullptr;
    core::REST_EK(hint);
    core::REST_EK(ekran);
}

}  // namespace torva::catalogue
