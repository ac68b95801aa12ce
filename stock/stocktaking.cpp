/*
 * Runs the current shop's stocktaking: it chooses how counts are registered, takes the date and
 * counting crews, starts a new period and joins counts made by the outside SPIS system. The chosen
 * method lives in marker files (PASEK.QZT, PELDAR.QZT, SPIS.QZT, PT630.QL) that
 * SPOSOB_INWENTARYZACJI writes and BILANS reads. BILANS asks for the date with podaj_date and
 * confirms crews in KOMISJE through sklad_komisji and the list handler KOMISJE, which share state
 * through zespoly(). It may start a period via rozpocznij_okres and NOWYROK, then opens the sheet
 * tables and calls REJ_RUX. DOLACZ_INWENTARYZACJE copies SPIS's crews, sheet documents and sheet
 * lines of its date into this shop and recomputes running stock.
 */
#include "stock/stocktaking.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/field_copy.h"
#include "core/goods_codes.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/unit_of_work.h"
#include "core/text_helpers.h"
#include "stock/repricing_kit.h"
#include "stock/running_stock.h"
#include "stock/stocktaking_period.h"
#include "stock/stocktaking_sheets.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/programs.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace torva::stock {

using namespace text::literals;
using core::ALLTRIM;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

bool jest(const char* plik) { return sys::file_exists(sys::resolve_path(plik)); }
void zapisz(const char* plik, std::string_view tresc) { sys::write_whole(sys::resolve_path(plik), tresc); }
// The error code is swallowed, so removing a marker that does not exist is silent.
void usun(const fs::path& plik) {
    std::error_code ec;
    sys::remove_file(sys::resolve_path(plik), ec);
}

// A missing field gives an empty string instead of throwing, unlike field_or_throw.
std::string pole(const xbase::Table& t, const char* nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? std::string() : std::string(t.raw(f));
}

bool jest_rux() { return sys::outside_program_present(sys::OutsideProgram::Rux); }

// A shop number not found in LISTA_SKLEPOW gets both flags false.
store::Shop sklep_biezacy() {
    auto& r = core::rs();
    for (const auto& l : r.LISTA_SKLEPOW)
        if (l.numer == r.NRMAG) return {l.numer, l.skomputeryzowany, l.inny};
    return {r.NRMAG, false, false};
}

bool otworz(const std::string& plik, const std::string& alias, bool wspolnie, bool indeks) {
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    o.indeks = indeks;
    return core::OTWORZ_DBF(plik, wspolnie, 5, o);
}

// Only an alias with an area above 0 is closed, so closing an alias that is not open does nothing.
void zamknij(const std::string& alias) {
    int a = core::obszary().area_of(alias);
    if (a > 0) core::obszary().close(a);
}

// The crews of the stocktaking being entered (the list handler's state).
struct Zespoly {
    std::string data;
    std::vector<std::uint32_t> rekordy;  // record of each crew line; the last line is the new one
    // dalej is set by F2 in KOMISJE and is what sklad_komisji returns; przerysuj is set after a
    // crew is appended, so the list is rebuilt.
    bool dalej = false;
    bool przerysuj = false;
};
Zespoly& zespoly() {
    // KOMISJE is a plain function called by the chooser, so the state it shares with sklad_komisji
    // lives in this static object.
    static Zespoly z;
    return z;
}

// Example: two crews of the date give three lines with rekordy {r1, r2, 0}; the trailing blank
// line is where a new crew is entered.
std::vector<std::string> linie_zespolow(xbase::Table& k, const std::string& data) {
    auto& z = zespoly();
    z.rekordy.clear();
    std::vector<std::string> linie;
    const int fD = k.field_or_throw("DATA"), fS = k.field_or_throw("STER");
    k.set_order(0);
    for (k.go_top(); !k.eof(); k.skip()) {
        if (k.deleted() || std::string(k.raw(fD)) != data) continue;
        // The crew number is the character code of STER's first byte, with 0 when STER is empty;
        // KOMISJE writes it as the list position, so the third line's crew gets code 3.
        int nr = static_cast<unsigned char>(k.raw(fS).empty() ? 0 : k.raw(fS)[0]);
        linie.push_back(core::pad_right(T(" ZESPÓŁ NR "_mz) + std::to_string(nr), 16));
        z.rekordy.push_back(k.recno());
    }
    linie.push_back(std::string(16, ' '));
    z.rekordy.push_back(0);
    return linie;
}

// The members of a crew on rows 9 to 16 beside the list.
void pokaz_sklad(xbase::Table& k, std::uint32_t rekord) {
    for (int i = 0; i < 8; ++i) {
        std::string n;
        if (rekord) {
            // The table's record pointer is moved here, so callers reposition before writing.
            k.go(rekord);
            n = pole(k, ("NAZWISKO_" + std::to_string(i + 1)).c_str());
        }
        ekran().put(9 + i, 40, core::pad_right(n, 30), kol("W+/B"));
    }
}

// Eight surnames typed or corrected; false when the form was left.
bool nazwiska(std::vector<std::string>& n, const std::string& nad) {
    core::SavedArea pod = core::PODPO(nad, true, true);
    std::vector<console::Field> f;
    for (int i = 0; i < 8; ++i) {
        // Each name is padded or cut to 30 characters so every field has a fixed width.
        n[static_cast<std::size_t>(i)].resize(30, ' ');
        f.push_back(console::Field::character(9 + i, 40, n[static_cast<std::size_t>(i)], "@!"));
        // i is captured by value so each field's hint names its own member number.
        f.back().when = [i] {
            core::PODPO(T("Wpisz nazwisko członka "_mz) + std::to_string(i + 1) + T(" zespołu spisowego"_mz));
            return true;
        };
    }
    auto w = console::read_form(f);
    core::REST_EK(pod);
    return w.saved;
}

// The method markers and the port digit: what BILANS and the menu read.
void metoda_kolektory() {
    int port = 1;
    {
        std::ifstream f(sys::resolve_path("KOLEKTOR.CFG"), std::ios::binary);
        char c = 0;
        // The first byte of KOLEKTOR.CFG is the port digit 1 to 9; a missing file or any other
        // byte leaves port 1.
        if (f.get(c) && c >= '1' && c <= '9') port = c - '0';
    }
    const bool rux = jest_rux();
    std::vector<std::string> porty;
    if (rux) {
        for (int i = 1; i <= 9; ++i) porty.push_back(" NR COM:" + std::to_string(i) + " ");
    } else {
        for (int i = 1; i <= 4; ++i) porty.push_back(" COM_" + std::to_string(i) + " ");
        // Without Rux only ports 1 to 4 are offered, so a stored higher port falls back to 1.
        if (port > 4) port = 1;
    }
    // 0 means the choice was left, and no marker is touched.
    int wybor = core::maly_wybor(" WSKAŻ NUMER PORTU Z KOLEKTOREM "_mz.data(), porty, port);
    if (wybor == 0) return;
    zapisz("PASEK.QZT", "TAK");
    zapisz("PELDAR.QZT", "TAK");
    // Choices go up to 9 at most, so one digit is written, matching how the byte is read above.
    zapisz("KOLEKTOR.CFG", std::to_string(wybor));
    usun("SPIS.QZT");
    if (!rux) return;
    int rodzaj = core::maly_wybor(" WSKAŻ RODZAJ KOLEKTORÓW "_mz.data(),
                                  {" KOLEKTORY CIPHERLAB 720, 8300, 8400 ", " KOLEKTORY UNITECH MODEL PT(HT) 630D "},
                                  jest("PT630.QL") ? 2 : 1);
    // The PT630.QL marker exists only for the second collector kind; its presence also preselects
    // that kind.
    if (rodzaj == 1) usun("PT630.QL");
    if (rodzaj == 2) zapisz("PT630.QL", "TAK");
}

std::string data_ekranu_d(std::string_view d) { return data_ekranu(d); }

}  // namespace

PrzekazaniaKolektorow& przekazania_kolektorow() {
    static PrzekazaniaKolektorow p;
    return p;
}

std::string plik_stopu() {
    const std::string& s = core::rs().STACJA;
    // The station name loses its first character: a station X12 gives INFO/12.KOL, while a
    // one-character name is used whole.
    return "INFO/" + (s.size() > 1 ? s.substr(1) : s) + ".KOL";
}

void SPOSOB_INWENTARYZACJI() {
    core::Pomoc pomoc(558, T("(558) SPOSÓB REJESTRACJI INWENTARYZACJI"_mz));
    // The current method is highlighted: PELDAR.QZT first, then SPIS.QZT, otherwise the control
    // strip.
    int start = jest("PELDAR.QZT") ? 2 : jest("SPIS.QZT") ? 3 : 1;
    int w = core::maly_wybor(T("(558) SPOSÓB REJESTRACJI INWENTARYZACJI"_mz),
                             {T(" Z KOMPUTEROWYM \"PASKIEM KONTROLNYM\" "_mz), T(" ZA POMOCĄ INWENTARYZATORÓW          "_mz),
                              T(" ZA POMOCĄ SYSTEMU \"SPIS\"            "_mz)},
                             start);
    // Choice 1 removes both method markers and leaves PASEK.QZT as it was; choice 3 sets PASEK.QZT
    // and SPIS.QZT and drops PELDAR.QZT.
    switch (w) {
    case 1:
        usun("PELDAR.QZT");
        usun("SPIS.QZT");
        break;
    case 2: metoda_kolektory(); break;
    case 3:
        usun("PELDAR.QZT");
        zapisz("PASEK.QZT", "TAK");
        zapisz("SPIS.QZT", "TAK");
        break;
    default: break;
    }
}

// Reads DATAR from the first record of an already open header; fails when the header is not open
// or DATAR is blank. On success rs().DT gets the date too, which podaj_date's F2 relies on.
bool DATA_REMANENTU(std::string& data) {
    xbase::Table* h = core::obszary().table(core::rs().MAGA);
    if (!h) return false;
    h->go_top();
    std::string d = h->eof() ? std::string() : pole(*h, "DATAR");
    if (ALLTRIM(d).empty()) return false;
    data = d;
    core::rs().DT = d;
    return true;
}

int KOMISJE(int tryb, int pozycja, int) {
    auto& z = zespoly();
    xbase::Table* k = core::obszary().table("KOMISJE");
    // pozycja is a 1-based index into rekordy; any position outside it is ignored.
    if (!k || pozycja < 1 || pozycja > static_cast<int>(z.rekordy.size())) return console::chooser::GoOn;
    const std::uint32_t rekord = z.rekordy[static_cast<std::size_t>(pozycja - 1)];
    // While the list idles, the highlighted crew's members are shown beside it.
    if (tryb == console::chooser::Idle) {
        pokaz_sklad(*k, rekord);
        return console::chooser::GoOn;
    }
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    const int kl = console::console().last_key();
    // F2 confirms the crews; F10 and Esc leave with dalej still false.
    if (kl == key::F2) {
        z.dalej = true;
        return console::chooser::Leave;
    }
    if (kl == key::F10 || kl == key::Esc) return console::chooser::Leave;
    // Enter adds a crew only on the blank last line, where the record is 0; a form left or an
    // empty first surname adds nothing.
    if (kl == key::Enter && rekord == 0) {
        std::vector<std::string> n(8);
        if (!nazwiska(n, "")) return console::chooser::GoOn;
        if (ALLTRIM(n[0]).empty()) return console::chooser::GoOn;
        core::obszary().select("KOMISJE");
        if (!core::APPEND_B(5)) return console::chooser::GoOn;
        k->set_text(k->field_or_throw("DATA"), z.data);
        // STER takes the list position as a single character, which linie_zespolow reads back as
        // the crew number.
        k->set_text(k->field_or_throw("STER"), std::string(1, static_cast<char>(pozycja)));
        for (int i = 0; i < 8; ++i)
            k->set_text(k->field_or_throw("NAZWISKO_" + std::to_string(i + 1)), n[static_cast<std::size_t>(i)]);
        core::ODBLOK("KOMISJE");
        // Leaving with przerysuj set makes sklad_komisji rebuild the list so the new crew appears.
        z.przerysuj = true;
        return console::chooser::Leave;
    }
    if (kl == key::F8 && rekord != 0) {
        k->go(rekord);
        core::obszary().select("KOMISJE");
        // F8 edits an existing crew only once its record is locked; a failed lock leaves it
        // unchanged.
        if (!core::CHRON_REK(5)) return console::chooser::GoOn;
        std::vector<std::string> n(8);
        for (int i = 0; i < 8; ++i) n[static_cast<std::size_t>(i)] = pole(*k, ("NAZWISKO_" + std::to_string(i + 1)).c_str());
        std::string nr = std::to_string(pozycja);
        if (nazwiska(n, T("Możliwość skorygowania składu zespołu spisowgo nr "_mz) + nr)) {
            k->go(rekord);
            for (int i = 0; i < 8; ++i)
                k->set_text(k->field_or_throw("NAZWISKO_" + std::to_string(i + 1)), n[static_cast<std::size_t>(i)]);
        }
        core::ODBLOK("KOMISJE");
        // The members are redrawn whether or not the form was saved.
        pokaz_sklad(*k, rekord);
        return console::chooser::GoOn;
    }
    return console::chooser::GoOn;
}

namespace {

// The crews of the date: the list run with KOMISJE until F2 (true) or a leave.
bool sklad_komisji(const std::string& data) {
    auto& z = zespoly();
    // The shared state is reset, so a previous run's flags and records never leak in; KOMISJE must
    // already be open.
    z = {};
    z.data = data;
    xbase::Table& k = *core::obszary().table("KOMISJE");
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(6, 10, 18, 71, o);
    ekran().fill({7, 11, 17, 70}, ' ', kol("W+/B"));
    ekran().put(7, 25, T(" SKŁAD KOMISJI INWENTARYZACYJNEJ "_mz), kol("GR+/B"));
    core::PODPO(T("Wpisz lub potwierdź zespoły spisowe, F2 - Dalej, F8 - Korekta, F10 - Powrót"_mz));
    while (true) {
        z.przerysuj = false;
        std::vector<std::string> linie = linie_zespolow(k, data);
        // With no crews, the single blank line is labelled crew 1 so the user sees where to add
        // the first one; its record stays 0.
        if (linie.size() == 1) linie[0] = core::pad_right(" ZESPÓŁ NR 1"_mz, 16);
        console::ListChooserOptions lo;
        lo.handler_fn = [](int t, int p, int w) { return KOMISJE(t, p, w); };
        // The highlight starts on the last line, the place for a new crew.
        lo.start = static_cast<int>(linie.size());
        lo.colours = "W+/B,N/W";
        console::list_chooser({9, 14, 16, 31}, linie, lo);
        // The loop repeats only after a crew was appended; any other leave ends it.
        if (!z.przerysuj) break;
    }
    core::REST_EK(pod);
    return z.dalej;
}

// " Podaj datę remanentu " with its check and confirmation; nothing when left.
std::optional<std::string> podaj_date(int tryb, const std::string& datar) {
    auto& con = console::console();
    sys::Date d = sys::today();
    core::TYT(4, tryb == 1 ? T(" PROGRAMOWANIE INWENTARYZATORÓW "_mz) : T(" REJESTRACJA STANÓW REMANENTOWYCH "_mz));
    while (true) {
        core::SavedArea pod = core::PODPO(
            T("F2 - Remanent z dnia "_mz) + data_ekranu_d(datar) + T(", F10 - Rezygnacja z rejestracji i powrót"_mz), true,
            true);
        bool f2 = false;
        console::HotKeys stare = con.hot_keys();
        // F2 takes the last stocktaking date: the handler fills rs().DT through DATA_REMANENTU and
        // pushes Esc to end the form. If there is no date, F2 does nothing.
        con.set_hot_key(key::F2, [&] {
            std::string s;
            if (!DATA_REMANENTU(s)) return;
            f2 = true;
            con.push_key(key::Esc);
        });
        ekran().put(12, 20, T(" Podaj datę remanentu "_mz), kol("W+/B"));
        std::vector<console::Field> f{console::Field::day(12, 43, d)};
        auto w = console::read_form(f);
        // The previous hot keys come back before anything else, so F2 does not stay bound outside
        // this form.
        con.set_hot_keys(stare);
        core::REST_EK(pod);
        if (f2) {
            // rs().DT was just set by DATA_REMANENTU inside the handler.
            d = *sys::Date::parse(core::rs().DT);
        } else if (!w.saved) {
            return std::nullopt;
        }
        std::string t = d.text();
        // The texts are compared: a date equal to DATAR is accepted, a later one means a new
        // period in BILANS, and an earlier or blank one beeps and asks again.
        if (ALLTRIM(t).empty() || t < datar) {
            core::TON();
            continue;
        }
        ekran().put(14, 20, T(" Czy data jest prawidłowa (T/N)? "_mz), kol("GR+/B"));
        int k = 0;
        while (true) {
            k = core::INKEY_TRAP(0);
            if (k == 'T' || k == 't' || k == 'N' || k == 'n' || k == key::Esc || k == key::F10) break;
        }
        ekran().fill({14, 20, 14, 60}, ' ', kol("W/B"));
        // T returns the date; N asks for the date again; Esc and F10 give up.
        if (k == 'T' || k == 't') return t;
        if (k == key::Esc || k == key::F10) return std::nullopt;
    }
}

// The shop header with DATA_STAN: added while the header is held
// exclusive; false (the stocktaking ends) when another station has it.
bool naglowek_z_data_stanu() {
    auto& r = core::rs();
    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA, true, false)) return false;
    // A header that already has DATA_STAN stays open shared.
    if (core::obszary().table(r.MAGA)->field_index("DATA_STAN") >= 0) return true;
    zamknij(r.MAGA);
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = r.MAGA;
    o.interaktywnie = false;
    o.cicho = true;
    // Adding the column needs the header opened exclusively and quietly; afterwards it is reopened
    // shared, so callers find it in the same state as on the quick path.
    if (!core::OTWORZ_DBF(r.SCIEZKA + r.MAGA, false, 5, o)) {
        core::KOMUNIK({T("Nagłówek sklepu jest używany"_mz), T("na innym stanowisku"_mz)});
        return false;
    }
    core::FIELDNOW({core::ZmianaPola::dodaj("DATA_STAN", 'D', 8)});
    zamknij(r.MAGA);
    return otworz(r.SCIEZKA + r.MAGA, r.MAGA, true, false);
}

// The announcement, the back-up warning and the question before a new
// period; on "T" the period of D starts. False when it did not.
bool rozpocznij_okres(const std::string& D, const std::string& datar, const std::string& data_h) {
    const std::string dzis = sys::today().text();
    std::string zapowiedz;
    // A DATAR other than today announces the removal of that stocktaking's records. When DATAR is
    // today, a header DATA on or before D announces a new period, and a later DATA announces
    // initial stocks.
    if (datar != dzis)
        zapowiedz = T(" Zapisy do remanentu z dnia "_mz) + data_ekranu_d(datar) + T(" zostaną zlikwidowane ! "_mz);
    else if (data_h <= D)
        zapowiedz = T(" Rejestracja rozpoczęcia nowego okresu rozliczeniowego "_mz);
    else
        zapowiedz = T(" Rejestracja stanów początkowych "_mz);
    if (!tak_nie({zapowiedz, "", T("Czy kopie zbiorów zostały wykonane ?"_mz), T("Jeśli NIE to odpowiedz \"N\" i wykonaj"_mz),
                  T("kopie.  W przeciwnym przypadku utra-"_mz), T("cisz możliwość  odtworzenia danych !"_mz), "",
                  T(" Kontynuować (t/n)   "_mz)}))
        return false;
    core::SavedArea pod = core::SAVE_EK(11, 25, 13, 55);
    core::RamkaOptions o;
    o.colour = "W+/R";
    core::RAMKA(11, 25, 13, 55, o);
    ekran().put(12, 27, T(" P r o s z ę  c z e k a ć "_mz), kol("W+*/R"));
    console::console().refresh();
    // NOWYROK runs behind a wait box that is removed whatever it returns.
    bool ok = NOWYROK(D);
    core::REST_EK(pod);
    return ok;
}

}  // namespace

bool SKLAD_KOMISJI(const std::string& data) { return sklad_komisji(data); }

void BILANS(int tryb) {
    auto& r = core::rs();
    core::Pomoc pomoc(201, T(" (201) INWENTARYZACJA  "_mz));
    struct Zamknij {
        // Every area opened during the register is closed on every return path.
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij_wszystko;
    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const bool peldar = jest("PELDAR.QZT"), spis = jest("SPIS.QZT");

    // The control strip needs KOMISJE, so it is created in the shop directory when missing.
    if (jest("PASEK.QZT") && !sys::file_exists(sklep / "KOMISJE.DBF"))
        store::create_table(sklep, *store::find_table(store::Home::Shop, "KOMISJE"), {}, sklep_biezacy());
    // Reading with SPIS chosen means joining SPIS's data instead of the steps below.
    if (tryb == 2 && spis) {
        DOLACZ_INWENTARYZACJE();
        return;
    }
    if (tryb == 1) {
        // Programming offers sheets or price labels; labels go straight to their hook, which may
        // be unset.
        int w = core::maly_wybor("CO WYKONAĆ ?"_mz.data(), {T(" PROGRAMOWANIE KOLEKTORA DO SPISU   "_mz),
                                                             T(" PROGRAMOWANIE KOLEKTORA DO CENÓWEK "_mz)});
        if (w == 0) return;
        if (w == 2) {
            if (przekazania_kolektorow().cenowki) przekazania_kolektorow().cenowki();
            return;
        }
    }
    // Both collector modes need the collector marker.
    if ((tryb == 1 || tryb == 2) && !peldar) {
        core::KOMUNIK({T("Nie wskazano że inwentaryzacja"_mz), T("odbywać się będzie przy pomocy"_mz),
                       T("inwentaryzatorów"_mz)});
        return;
    }

    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA, true, false)) return;
    xbase::Table& h = *core::obszary().table(r.MAGA);
    h.go_top();
    const std::string datar = pole(h, "DATAR"), data_h = pole(h, "DATA");
    const std::string dzis = sys::today().text();
    {
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(6, 24, 9, 55, o);
        ekran().fill({7, 25, 8, 54}, ' ', kol("W+/B"));
        // DATAR set to today while DATA is not today means the initial stock has not been
        // registered yet.
        if (datar == dzis && data_h != dzis) {
            ekran().put(7, 26, T("Remanent początkowy"_mz), kol("W+/B"));
            ekran().put(8, 26, T("nie został zarejestrony"_mz), kol("W+/B"));
        } else {
            ekran().put(7, 26, T("Ostatni remanent"_mz), kol("W+/B"));
            ekran().put(8, 26, T("z dnia "_mz) + data_ekranu_d(datar), kol("W+/B"));
        }
    }
    auto D = podaj_date(tryb, datar);
    if (!D) return;
    r.DT = *D;
    // A date later than DATAR starts a new period; the texts are compared.
    const bool nowy = *D > datar;
    // Registering by hand with SPIS chosen is refused for a new date until SPIS's data has been
    // joined.
    if (tryb == 0 && spis && nowy) {
        core::KOMUNIK({T("Dane z systemu SPIS"_mz), T("nie zostały odczytane"_mz)});
        return;
    }
    if (tryb == 1) {
        // Sheet programming ends after handing the date to the preparing hook.
        if (przekazania_kolektorow().przygotuj) przekazania_kolektorow().przygotuj(*D);
        return;
    }
    if (peldar) {
        bool jest_zespol = false;
        if (otworz(r.SCIEZKA + "KOMISJE", "KOMISJE", true, false)) {
            xbase::Table& k = *core::obszary().table("KOMISJE");
            // With collectors, at least one crew not deleted must be recorded for D, which shows
            // that data was prepared and sent.
            for (k.go_top(); !k.eof() && !jest_zespol; k.skip()) jest_zespol = pole(k, "DATA") == *D && !k.deleted();
            zamknij("KOMISJE");
        }
        if (!jest_zespol) {
            core::KOMUNIK({T("Najpierw przygotuj"_mz), T("i prześlij dane do kolektorów"_mz)});
            return;
        }
    }
    if (nowy && !rozpocznij_okres(*D, datar, data_h)) return;
    // The period starts before collectors are read; a failed reading stops before any table is
    // opened.
    if (tryb == 2 && peldar && przekazania_kolektorow().odczytaj && !przekazania_kolektorow().odczytaj(*D)) return;

    // The tables of the sheet entry, open for the whole register.
    zamknij(r.MAGA);
    if (!naglowek_z_data_stanu()) return;
    if (!otworz("JEDNOSTK", "JEDNOSTK", true, false)) return;
    if (!otworz("DOSTAWCA", "DOSTAWCA", true, true)) return;
    if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", true, true)) return;
    core::obszary().table("DOWODY")->set_order("D_KONTRA");
    if (!otworz(r.SCIEZKA + "KODY", "KODY_S", true, true)) return;
    core::obszary().table("KODY_S")->set_order("KOD_Z");
    core::obszary().table("KODY_S")->set_hide_deleted(true);
    if (!otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA, true, true)) return;
    // A card file without PKWIU is refused with a message that indexing is needed.
    if (core::obszary().table(r.KARTOTEKA)->field_index("PKWIU") < 0) {
        core::KOMUNIK({T("Konieczne indeksowanie"_mz)});
        return;
    }
    if (!otworz(r.SCIEZKA + r.OBROT, r.OBROT, true, true)) return;
    if (sys::file_exists(sklep / "KOMISJE.DBF") && !otworz(r.SCIEZKA + "KOMISJE", "KOMISJE", true, false)) return;
    // With the control strip, the crews of D must be confirmed with F2; any other leave ends the
    // register.
    if (jest("PASEK.QZT") && core::obszary().table("KOMISJE")) {
        if (!sklad_komisji(*D)) return;
    }
    {
        // At least one goods group must be registered; a GRUPY table that cannot be opened counts
        // as empty.
        catalogue::UzycieTabeli g("GRUPY", "GRUPY", false);
        bool puste = !g.ok();
        if (g.ok()) {
            g.t().go_top();
            puste = g.t().eof();
        }
        if (puste) {
            core::KOMUNIK({T("Zarejestruj grupy statystyczne"_mz), T("towarów"_mz)});
            return;
        }
    }
    if (peldar) {
        sys::make_directories(sys::resolve_path("INFO"));
        // DANE.QL gets the firm and the first TAB_S name, then is rewritten for each entry whose
        // number matches NRMAG, so the last match wins.
        zapisz("INFO/DANE.QL", r.FIRMA + "\r\n" + ALLTRIM(r.TAB_S.empty() ? std::string() : r.TAB_S[0].nazwa));
        for (const auto& s : r.TAB_S)
            if (s.numer == std::to_string(r.NRMAG)) zapisz("INFO/DANE.QL", r.FIRMA + "\r\n" + ALLTRIM(s.nazwa));
        // The station's stop file is removed before collecting and written with KONIEC after
        // registering, each step followed by a short wait.
        usun(plik_stopu());
        if (przekazania_kolektorow().zbieraj) {
            przekazania_kolektorow().zbieraj(*D);
            sys::sleep_ms(200);
        }
    }
    // REJ_RUX runs with every sheet table opened above; the closing guard closes them afterwards.
    REJ_RUX();
    if (peldar) {
        zapisz(plik_stopu().c_str(), "KONIEC");
        sys::sleep_ms(500);
    }
}

}  // namespace torva::stock

namespace torva::stock {

namespace {

// PARAMETR with its SPIS column: added while the table is held exclusive;
// while another station has it open the column waits for a later run.
std::string lokalizacja_spisu() {
    // Returns the SPIS location stored in PARAMETR's first record, or empty when the table will
    // not open or has no records.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "PARAMETR";
    if (!core::OTWORZ_DBF("PARAMETR", true, 5, o)) return {};
    xbase::Table* t = core::obszary().table("PARAMETR");
    // The start-up adds SPIS as a one-character switch; the location needs 30.
    const int f = t->field_index("SPIS");
    // A missing or short SPIS column is added as character 30 through a background exclusive open;
    // if that open fails, the table is reopened shared and the narrow value, or nothing, is read.
    if (f < 0 || t->fields()[static_cast<std::size_t>(f)].length < 30) {
        zamknij("PARAMETR");
        core::OpcjeOtwarcia w = core::otwarcie_w_tle();
        w.alias = "PARAMETR";
        core::obszary().select(0);
        if (core::OTWORZ_DBF("PARAMETR", false, 1, w)) {
            core::FIELDNOW({core::ZmianaPola::dodaj("SPIS", 'C', 30)});
            zamknij("PARAMETR");
        }
        core::obszary().select(0);
        if (!core::OTWORZ_DBF("PARAMETR", true, 5, o)) return {};
        t = core::obszary().table("PARAMETR");
    }
    t->go_top();
    return t->eof() ? std::string() : pole(*t, "SPIS");
}

void zapisz_lokalizacje(const std::string& v) {
    xbase::Table* t = core::obszary().table("PARAMETR");
    if (!t || t->field_index("SPIS") < 0) return;
    // A switch not yet widened keeps its value: the location waits for a later run.
    if (t->fields()[static_cast<std::size_t>(t->field_index("SPIS"))].length < 30) return;
    core::obszary().select("PARAMETR");
    t->go_top();
    // An empty PARAMETR gets its first record; otherwise the first record is locked before
    // writing.
    if (t->eof()) {
        if (!core::APPEND_B(5)) return;
    } else if (!core::CHRON_REK(5)) {
        return;
    }
    t->set_text(t->field_index("SPIS"), v);
    core::ODBLOK("PARAMETR");
}

std::unique_ptr<xbase::Table> otworz_obca(const fs::path& p) {
    xbase::TableOptions o;
    o.read_only = true;
    o.open_index = false;
    // The file is opened read-only without its index; callers treat a null result as absent.
    return xbase::Table::open(p, o).table;
}

// One step of the copy: its name and a bar of 20 cells.
void postep(const char* nazwa, std::uint64_t zrobione, std::uint64_t wszystkie) {
    ekran().put(11, 30, core::pad_right(nazwa, 20), kol("GR+/B"));
    // The bar is done × 20 / total cells: 5 of 20 records gives 5 cells, and a zero total shows a
    // full bar.
    int ile = wszystkie ? static_cast<int>(zrobione * 20 / wszystkie) : 20;
    ekran().put(13, 30, std::string(static_cast<std::size_t>(ile), '\xDB') + std::string(static_cast<std::size_t>(20 - ile), '\xB0'),
                kol("W/B"));
    console::console().refresh();
}

}  // namespace

void DOLACZ_INWENTARYZACJE() {
    auto& r = core::rs();
    std::string stara = lokalizacja_spisu();
    // Padded to 30 characters so the field has the column's width; the form's valid check rejects
    // a blank location.
    std::string lok = core::pad_right(ALLTRIM(stara), 30);
    {
        ekran().put(12, 10, T("Podaj lokalizację systemu SPIS"_mz), kol("W+/B"));
        std::vector<console::Field> f{console::Field::character(12, 42, lok, "@!")};
        f[0].valid = [&] { return !ALLTRIM(lok).empty(); };
        if (!console::read_form(f).saved) return;
    }
    // The location is stored only when it differs from the stored one.
    if (ALLTRIM(lok) != ALLTRIM(stara)) zapisz_lokalizacje(ALLTRIM(lok));
    std::string katalog = ALLTRIM(lok);
    // A trailing separator is added, so a typed C:\SPIS becomes C:\SPIS\; the folder must hold
    // SPIS.EXE.
    if (katalog.back() != '\\' && katalog.back() != '/') katalog += "\\";
    auto dir = core::sciezka_dysku(katalog, "SPIS");
    if (!dir || !sys::file_exists(sys::resolve_path(*dir / "SPIS.EXE"))) {
        core::KOMUNIK({T("Błędna lokalizacja systemu SPIS"_mz)});
        return;
    }
    // SPIS keeps this shop under the same relative path SCIEZKA inside its own folder.
    const fs::path obcy = sys::resolve_path(*dir / r.SCIEZKA);
    auto naglowek = otworz_obca(obcy / (r.MAGA + ".DBF"));
    if (!naglowek) {
        core::KOMUNIK({T("Brak danych z inwentaryzacji"_mz)});
        return;
    }
    naglowek->go_top();
    // D is SPIS's last stocktaking date; its header is closed before anything is written here.
    const std::string D = naglowek->eof() ? std::string() : pole(*naglowek, "DATAR");
    naglowek.reset();
    if (ALLTRIM(D).empty()) {
        core::KOMUNIK({T("Bak danych z inwentaryzacji"_mz)});
        return;
    }
    if (!tak_nie({T("OSTATNIA INWENTARYZACJA W SYSTEMIE SPIS"_mz), T("ZOSTAŁA WYKONANA POD DATĄ "_mz) + data_ekranu_d(D),
                  T("DOŁĄCZYĆ DANE [T/N]"_mz)}))
        return;
    if (!otworz(r.SCIEZKA + r.MAGA, r.MAGA, true, false)) return;
    xbase::Table& h = *core::obszary().table(r.MAGA);
    h.go_top();
    const std::string datar = pole(h, "DATAR");
    // A SPIS date later than this shop's DATAR starts a new period first; a refusal ends the join.
    if (D > datar && !rozpocznij_okres(D, datar, pole(h, "DATA"))) return;
    r.DT = D;

    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    if (!sys::file_exists(sklep / "KOMISJE.DBF"))
        store::create_table(sklep, *store::find_table(store::Home::Shop, "KOMISJE"), {}, sklep_biezacy());
    if (!otworz(r.SCIEZKA + "KOMISJE", "KOMISJE", true, false) || !otworz(r.SCIEZKA + "DOWODY", "DOWODY", true, true) ||
        !otworz(r.SCIEZKA + r.OBROT, r.OBROT, true, true))
        return;
    // All three tables are locked whole for the copy; the guard below releases every one still
    // open on each later exit.
    for (const char* a : {"KOMISJE", "DOWODY"}) {
        core::obszary().select(a);
        if (!core::CHRON_DBF(5)) return;
    }
    core::obszary().select(r.OBROT);
    if (!core::CHRON_DBF(5)) return;
    struct Odblokuj {
        ~Odblokuj() {
            for (const std::string& a : {std::string("KOMISJE"), std::string("DOWODY"), core::rs().OBROT})
                if (core::obszary().table(a)) core::ODBLOK(a);
        }
    } odblokuj;
    core::SavedArea pod = core::SAVE_EK(9, 28, 15, 52);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(9, 28, 14, 51, ro);
    ekran().fill({10, 29, 13, 50}, ' ', kol("W+/B"));

    // Crews of D: those of the date in this shop are overwritten in order.
    if (auto z = otworz_obca(obcy / "KOMISJE.DBF")) {
        xbase::Table& k = *core::obszary().table("KOMISJE");
        std::vector<std::uint32_t> nasze;
        // This shop's crews of D are listed by record, then overwritten in order by SPIS's crews
        // of D. Example: two here and three in SPIS gives two overwritten and one appended; crews
        // beyond SPIS's count stay as they were.
        for (k.go_top(); !k.eof(); k.skip())
            if (!k.deleted() && pole(k, "DATA") == D) nasze.push_back(k.recno());
        std::size_t i = 0;
        std::uint64_t n = 0, wszystkie = z->record_count();
        // The field map is built once per table and reused for every copied record.
        core::MapaPol mapa = core::mapa_pol(k, *z);
        for (z->go_top(); !z->eof(); z->skip(), ++n) {
            postep("Komisje spisowe", n, wszystkie);
            if (z->deleted() || pole(*z, "DATA") != D) continue;
            if (i < nasze.size()) {
                k.go(nasze[i++]);
            } else {
                k.append_blank();
            }
            core::kopiuj_pola(k, *z, mapa);
            k.commit();
        }
    }
    // Sheet documents of D: found by date, kind and number, else appended.
    if (auto z = otworz_obca(obcy / "DOWODY.DBF")) {
        xbase::Table& d = *core::obszary().table("DOWODY");
        d.set_order("D_DATA");
        core::MapaPol mapa = core::mapa_pol(d, *z);
        std::uint64_t n = 0, wszystkie = z->record_count();
        for (z->go_top(); !z->eof(); z->skip(), ++n) {
            postep("Strony spisowe", n, wszystkie);
            // Only documents of D with counterpart SPIS and kind 's' or 'S' are copied.
            if (z->deleted() || pole(*z, "DATA") != D || pole(*z, "KONTRAHENT") != "SPIS ") continue;
            std::string ro_ = pole(*z, "RO");
            if (ro_ != "s" && ro_ != "S") continue;
            // The D_DATA key is date, kind, number right-justified to 10, then SPIS; number 7 gets
            // nine leading spaces. A miss appends a new record.
            std::string klucz = D + ro_ + core::JUSTRIGHT(pole(*z, "NUMER"), 10) + "SPIS ";
            if (!d.seek(klucz)) d.append_blank();
            core::kopiuj_pola(d, *z, mapa);
            d.commit();
        }
    }
    // Sheet lines of D: found by counterpart, date, kind, document and line.
    if (auto z = otworz_obca(obcy / (r.OBROT + ".DBF"))) {
        xbase::Table& o = *core::obszary().table(r.OBROT);
        o.set_order(r.SS);
        core::MapaPol mapa = core::mapa_pol(o, *z);
        // The lines carry the shop card's own KOD, whatever form the other
        // side wrote the code in, so that they join the item's rows.
        const std::string aKarty = "SPIS_MA";
        const bool karty = otworz(r.SCIEZKA + r.KARTOTEKA, aKarty, true, true);
        xbase::Table* ma = karty ? core::obszary().table(aKarty) : nullptr;
        if (ma && !ma->set_order(r.KODY)) ma = nullptr;
        std::map<std::string, std::uint32_t> wiersz_spisu;  // KOD -> a sheet line of D
        std::uint64_t n = 0, wszystkie = z->record_count();
        for (z->go_top(); !z->eof(); z->skip(), ++n) {
            postep("Pozycje spisowe", n, wszystkie);
            // Only lines marked SPIS and dated D are copied; each is matched in the SS order by
            // SPIS, date, kind, document and line number.
            if (z->deleted() || pole(*z, "TRESC") != "SPIS " || pole(*z, "DATA") != D) continue;
            std::string klucz = "SPIS " + D + pole(*z, "RO") + pole(*z, "DOWOD") + pole(*z, "LP");
            if (!o.seek(klucz, false, true)) o.append_blank();
            core::kopiuj_pola(o, *z, mapa);
            // When the card is found by the number key of SPIS's code, the line takes the card's
            // own KOD; otherwise the copied code stays.
            if (ma && ma->seek(core::klucz_numeru(pole(*z, "KOD")), false, true)) o.set_text(o.field_or_throw("KOD"), core::kod_karty(*ma));
            o.commit();
            // emplace keeps the first line per KOD, so each item is recomputed once, in code
            // order.
            wiersz_spisu.emplace(pole(o, "KOD"), o.recno());
        }
        if (karty) zamknij(aKarty);
        core::obszary().select(r.OBROT);
        // The running stock of every item written, from its count on the
        // stocktaking date on (the date's sales stay in the closed period).
        o.set_order(r.OBROT);
        core::OpcjeStanow s;
        s.bez_blokad = true;
        s.obrot = r.OBROT;
        s.maga = r.MAGA;
        bool stany = true;
        for (const auto& [kod, rekord] : wiersz_spisu) {
            o.go(rekord);
            // ZMIENIAJ_STANY is called before the &&, so one item's failure still lets every later
            // item be recomputed; the combined result is reported once.
            stany = ZMIENIAJ_STANY(s) && stany;
        }
        ZGLOS_STANY(stany);
    }
    core::REST_EK(pod);
}

}  // namespace torva::stock
