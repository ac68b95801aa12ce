#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/error_handler.h"
#include "devices/session.h"
#include "invoicing/invoice_dialog.h"
#include "core/exit.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/start_password.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "core/who_works.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/shop_loop.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>
#include <utility>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::rs;

namespace {

constexpr int kSzerokosc = 36;

console::Screen& ekran() { return console::console().screen(); }

}  // namespace

bool jest_akcja(std::string_view nazwa) { return !nazwa.empty() && znajdz_akcje(nazwa) != nullptr; }

namespace {

// The alias of the table that the open menu keeps through its items (the
// register menu's locked record of LACZA.DBF), "" when none.
std::string& zachowany_w_menu() {
    static std::string alias;
    return alias;
}

// Runs a menu item's work. A full or failing disk, or a link that another
// station planted in the tree (refused without being followed; a link to a
// file, or a file, where a folder should be), ends the work, not the
// program: its unit of work has given back what it wrote, its
// tables are let go (what else fails there is logged) but the one the open
// menu keeps, and the operator is told and comes back to the menu. Any
// other error goes to the handler as before.
void z_bledem_dysku(const std::function<void()>& praca) {
    try {
        praca();
    } catch (const sys::SysError& e) {
        const int n = e.error_number();
        if (n != ENOSPC && n != EDQUOT && n != EIO && n != ELOOP && n != ENOTDIR) throw;
        core::zapisz_blad(core::blad_z_wyjatku(std::current_exception()));
        core::obszary().close_all_logged_except(zachowany_w_menu());
        core::KOMUNIK({core::opis_bledu_systemu(n), e.path().filename().string(),
                       std::string("Praca nie została zapisana."_mz)});
    }
}

}  // namespace

void wywolaj(std::string_view nazwa, std::string_view arg) {
    core::Wykonywana w(nazwa, __LINE__);
    z_bledem_dysku([&] {
        if (const Akcja* a = znajdz_akcje(nazwa)) (*a)(arg);
        else niedostepna();
    });
}

// The shop of the chooser made current; 0 when the operator left, 100 for all shops.
int wybierz_sklep(int maska, bool wszystkie) {
    core::RunState& r = rs();
    int start = (r.NR_SKLEPU >= 1 && r.NR_SKLEPU <= static_cast<int>(r.TAB_S.size())) ? r.NR_SKLEPU : 1;
    int n = core::WYBIERZ_SKLEP(false, wszystkie, maska, start);
    if (n == 0 || n == core::kWszystkieSklepy) return n;
    r.NR_SKLEPU = n;
    core::ZMIENNE(r.TAB_S[n - 1].numer);
    r.VEDUV = r.TAB_S[n - 1].nazwa;
    return n;
}

void sklepy_z_lacznoscia() {
    core::RunState& r = rs();
    r.CZYNNE_ZIREZU.clear();
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
        if (i < r.CZYNNE[2].size() && r.CZYNNE[2][i]) r.CZYNNE_ZIREZU.push_back(r.TAB_S[i]);
}

namespace {

void uruchom(const Pozycja& p) {
    if (!jest_akcja(p.akcja) && !(p.wszystkie && jest_akcja(p.akcja_wszystkie))) {
        niedostepna();
        return;
    }
    if (p.maska == 0) {
        wywolaj(p.akcja, p.arg);
        return;
    }
    int n = wybierz_sklep(p.maska, p.wszystkie);
    if (n == 0) return;
    if (n == core::kWszystkieSklepy) {
        rs().NR_SKLEPU = core::kWszystkieSklepy;
        wywolaj(p.akcja_wszystkie.empty() ? p.akcja : p.akcja_wszystkie, p.arg);
        return;
    }
    wywolaj(p.akcja, p.arg);
}

// The shop's record of LACZA.DBF held locked while this station talks to the
// shop: the table stays open in its own area under kAliasLacza until
// zwolnij_lacze, so that no other station can take the shop in between.
constexpr std::string_view kAliasLacza = "LACZA";

struct Lacze {
    bool ok = false;
    std::string zajete_przez;  // the record's STACJA as stored, when not ok
};

Lacze zablokuj_lacze(const std::string& numer) {
    Lacze l;
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("LACZA", true, 5)) return l;
    xbase::Table* t = wa.table();
    int f_v = t->field_index("VEDUV"), f_s = t->field_index("STACJA");
    for (t->go_top(); !t->eof(); t->skip()) {
        if (f_v < 0 || core::ALLTRIM(t->text(f_v)) != numer) continue;
        if (t->lock_record() != xbase::LockStatus::Ok) {
            t->reread();
            l.zajete_przez = f_s >= 0 ? core::ALLTRIM(t->text(f_s)) : std::string();
            wa.close();
            return l;
        }
        if (f_s >= 0) {
            t->set_text(f_s, rs().XSTACJA);
            t->commit();
        }
        l.ok = true;
        return l;
    }
    wa.close();
    return l;
}

void zwolnij_lacze() {
    auto& wa = core::obszary();
    if (wa.select(kAliasLacza)) wa.close();
}

std::string duze(std::string s) {
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 128) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void lacze_kasy(const Pozycja&) {
    if (!MOZNA_LACZYC()) return;
    int n = wybierz_sklep(2, false);
    if (n == 0 || n == core::kWszystkieSklepy) return;
    core::RunState& r = rs();
    Lacze l = zablokuj_lacze(r.TAB_S[n - 1].numer);
    if (!l.ok) {
        if (!l.zajete_przez.empty() || sys::file_exists("LACZA.DBF"))
            core::KOMUNIK({std::string("Sklep połączony ze stacją "_mz) + l.zajete_przez});
        return;
    }
    if (!devices::START_POL(std::nullopt, false, kAliasLacza)) {
        zwolnij_lacze();
        return;
    }
    r.POLACZENIE_PRZEKAZANE = false;
    PODMENU(5, kAliasLacza);
    zwolnij_lacze();
    // A session handed to a background job or a price change is closed by
    // whoever took it.
    if (!r.POLACZENIE_PRZEKAZANE) devices::KONIEC_POL();
}

void sklepy_skomputeryzowane(const Pozycja&) {
    if (!jest_akcja("KOPIUJ_ZIREZU")) {
        niedostepna();
        return;
    }
    if (!MOZNA_LACZYC()) return;
    int n = wybierz_sklep(4, true);
    if (n == 0) return;
    core::RunState& r = rs();
    if (n != core::kWszystkieSklepy) {
        Lacze l = zablokuj_lacze(r.TAB_S[n - 1].numer);
        if (!l.ok) {
            core::KOMUNIK({std::string("Trwa połączenie."_mz), "Stacja " + duze(l.zajete_przez)});
            return;
        }
        // The flags: ask, unattended, send, first (exchange/package_transfer.h).
        wywolaj("KOPIUJ_ZIREZU", "TFFT");
        core::obszary().close_all();
        return;
    }
    std::vector<std::string> co{std::string(" Bieżące dane   "_mz), std::string(" Wysyłka danych "_mz)};
    int wybor = core::maly_wybor(std::string("  CO DOŁĄCZYĆ? "_mz), co);
    if (wybor == 0) return;
    bool pierwszy = true;
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        if (!r.TAB_S[i].skomputeryzowany) continue;
        core::ZMIENNE(r.TAB_S[i].numer);
        Lacze l = zablokuj_lacze(r.TAB_S[i].numer);
        if (!l.ok) continue;
        if (sklep_osiagalny()) {
            wywolaj("KOPIUJ_ZIREZU", std::string("FF") + (wybor == 2 ? "T" : "F") + (pierwszy ? "T" : "F"));
            pierwszy = false;
        }
        core::obszary().close_all();
    }
}

void dostawca(const Pozycja&) {
    std::vector<std::string> co{" WYZNACZONEGO TOWARU  ", " DOPUSZCZONE TOWARY   "};
    while (true) {
        int w = core::maly_wybor("       DOSTAWCA", co);
        if (w == 0) return;
        wywolaj(w == 1 ? "KTO_DOSTARCZA" : "DOPUSZCZONE_TOWARY", "");
    }
}

void inwentaryzacja(const Pozycja& p) {
    if (!jest_akcja(p.akcja)) {
        niedostepna();
        return;
    }
    int n = wybierz_sklep(3, false);
    if (n == 0 || n == core::kWszystkieSklepy) return;
    core::RunState& r = rs();
    std::filesystem::path sklep = sys::resolve_path(r.SCIEZKA);
    sys::make_directories(sklep / "REMANENT");
    for (const auto& f : sys::list_files(sklep, "*.REM")) {
        std::error_code ec;
        sys::rename_replace(sklep / f.name, sklep / "REMANENT" / f.name, ec);
    }
    wywolaj(p.akcja, p.arg);
}

// Every choice of the stocktaking menu leaves "111" in PASEK.QZT in the
// working directory and in the current shop's directory. Called as the
// choice ends (an error of its own may be on its way): a file that cannot be
// written (a link in its place, a full disk) is logged, and told unless
// another error is being told.
void zapisz_pasek() {
    const std::string& sciezka = rs().SCIEZKA;
    try {
        std::vector<std::filesystem::path> katalogi{"."};
        if (!sciezka.empty()) katalogi.push_back(sys::resolve_path(sciezka));
        for (const auto& d : katalogi) sys::write_whole(d / "PASEK.QZT", "111");
    } catch (const sys::SysError& e) {
        if (std::uncaught_exceptions() == 0) core::blad_zapisu(e);
        else core::zapisz_ostrzezenie(std::current_exception());
    }
}

// The submenu frame: the main menu dimmed to the left, the box with the title.
std::vector<std::string> teksty(const Menu& m) {
    std::vector<std::string> t;
    for (const auto& p : m.pozycje) t.push_back(p.tekst);
    return t;
}

void ramka_podmenu(const Menu& m, const std::string& tytul) {
    auto& s = ekran();
    s.begin_update();
    console::Attr ciemny = console::parse_colour("N+/N");
    for (int w = 6; w <= 21; ++w)
        for (int c = 0; c < 44; ++c) {
            console::Cell cell = s.at(w, 18 + c);
            cell.attr = ciemny;
            s.set(w, 1 + c, cell);
        }
    s.fill({6, 45, 21, 61}, ' ', console::parse_colour("N/W*"));
    int n = static_cast<int>(m.pozycje.size());
    int gora = n <= 3 ? 10 : 9;
    int pierwszy = n <= 3 ? 14 : 13;
    int dol = std::min(24, pierwszy + std::min(n, 10));
    core::RamkaOptions o;
    o.colour = "W/N";
    o.shadow = true;
    core::RAMKA(gora, 18, dol, 61, o);
    s.fill({gora + 1, 19, dol - 1, 60}, ' ', console::parse_colour("W/N"));
    std::string t = tytul.size() > 42 ? tytul.substr(0, 42) : tytul;
    bool kasy = m.numer == 5;
    s.put(gora + 1, 18 + static_cast<int>((44 - t.size()) / 2), t, console::parse_colour(kasy ? "RB/N" : "GR+/N"));
    s.end_update();
}

// The disk box of F12; where the current shop directory holds ZEGAR.QL the
// running clock on row 0 gives way to it and starts again afterwards.
void miejsce_na_dysku() {
    auto& con = console::console();
    const std::string& sciezka = rs().SCIEZKA;
    bool zegar = !sciezka.empty() && con.clock_running() &&
                 sys::file_exists(std::filesystem::path(sciezka) / "ZEGAR.QL");
    if (zegar) {
        con.stop_clock();
        ekran().fill({0, 72, 0, 79}, ' ', console::parse_colour("GR+/B"));
    }
    I_MIEJSC(true);
    if (zegar) con.start_clock(0, 72, console::parse_colour("GR+/B"));
}

// The keys that every menu of the program answers: a beep at either end of
// the list, Esc and F10 leave, Enter selects, F12 and Shift+F10 show the disk
// box; any other key goes to `inne`, the menu's own keys.
int klawisz_menu(int tryb, int kl, const std::function<void(int)>& inne) {
    if (tryb == ch::HitTop || tryb == ch::HitBottom) {
        core::TON();
        return static_cast<int>(ch::GoOn);
    }
    if (tryb != ch::Exception) return static_cast<int>(ch::GoOn);
    if (kl == key::Esc || kl == key::F10) return static_cast<int>(ch::Leave);
    if (kl == key::Enter) return static_cast<int>(ch::Select);
    if (kl == key::F12 || kl == key::ShiftF10) miejsce_na_dysku();
    inne(kl);
    return static_cast<int>(ch::GoOn);
}

}  // namespace

void wykonaj(const Menu& m, int nr) {
    if (nr < 1 || nr > static_cast<int>(m.pozycje.size())) return;
    if (!m.dostepne[nr - 1]) return;
    const Pozycja& p = m.pozycje[nr - 1];
    struct Pasek {
        bool inwentaryzacja;
        ~Pasek() {
            if (inwentaryzacja) zapisz_pasek();
        }
    } pasek{m.numer == 3};
    if (p.prawo && !core::DOPUSCIC(std::string(1, p.prawo))) return;
    // What an item does before its routine (a folder it makes, files it
    // moves) fails as the routine itself would: in a box, back to the menu.
    z_bledem_dysku([&] {
        switch (p.rodzaj) {
        case Rodzaj::Akcja: uruchom(p); break;
        case Rodzaj::Podmenu: PODMENU(p.podmenu); break;
        case Rodzaj::Koniec: KONIEC_PRACY(); break;
        case Rodzaj::LaczeKasy: lacze_kasy(p); break;
        case Rodzaj::Skomputeryzowane: sklepy_skomputeryzowane(p); break;
        case Rodzaj::Odtworzenie: wywolaj("ODTWORZ_KOPIE", ""); break;
        case Rodzaj::Dostawca: dostawca(p); break;
        case Rodzaj::PetlaSklepow: petla_sklepow(p); break;
        case Rodzaj::OdczytSklepow: odczyt_sklepow(p); break;
        case Rodzaj::Punkty: punkty(p); break;
        case Rodzaj::BledyTransmisji: bledy_transmisji(p); break;
        case Rodzaj::Inwentaryzacja: inwentaryzacja(p); break;
        case Rodzaj::Nic: niedostepna(); break;
        }
    });
}

void PODMENU(int numer, std::string_view zachowany) {
    core::Wykonywana w("PODMENU", __LINE__);
    KursorMenu& k = kursor();
    k.P_KURSOR_1 = 1;
    k.P_KURSOR_2 = 0;
    std::string tytul = menu_glowne().pozycje[numer - 1].tekst;
    if (numer == 5) {
        bool modem = devices::sesja_otwarta() && !devices::XCZY_RS();
        tytul = " " + core::ALLTRIM(rs().VEDUV) + (modem ? " - KOMUNIKACJA MODEMOWA " : " - KOMUNIKACJA Z KASAMI ");
    }
    auto& con = console::console();
    // The kept table stays open with its locks through a failing item, until
    // the operator leaves this menu.
    struct Zachowany {
        std::string byl;
        explicit Zachowany(std::string_view alias) : byl(std::exchange(zachowany_w_menu(), std::string(alias))) {}
        ~Zachowany() { zachowany_w_menu() = std::move(byl); }
    } zachowany_obszar(zachowany);
    while (true) {
        if (zachowany.empty()) core::obszary().close_all();
        else core::obszary().close_all_except(zachowany);
        if (numer == 2) sklepy_z_lacznoscia();
        Menu m = podmenu(numer);
        core::Pomoc pomoc(m.hnr, m.htytul);
        core::SavedArea zapis = core::SAVE_EK(1, 0, 24, 79);
        ramka_podmenu(m, core::ALLTRIM(tytul));
        int n = static_cast<int>(m.pozycje.size());
        int pierwszy = n <= 3 ? 14 : 13;
        int widoczne = std::min(n, 10);
        console::ListChooserOptions lo;
        lo.colours = "W/N,N/GR*,,,N+/N";
        lo.selectable = m.dostepne;
        lo.start = k.P_KURSOR_1;
        lo.window_row = k.P_KURSOR_2;
        lo.handler_fn = [&](int tryb, int poz, int wiersz) {
            k.P_KURSOR_1 = poz;
            k.P_KURSOR_2 = wiersz;
            return klawisz_menu(tryb, con.last_key(), [](int) {});
        };
        int wybor = console::list_chooser({pierwszy, 22, pierwszy + widoczne - 1, 22 + kSzerokosc + 1},
                                          teksty(m), lo);
        if (wybor == 0) {
            core::REST_EK(zapis);
            return;
        }
        wykonaj(m, wybor);
        if (numer == 5 || numer == 9) ekran().fill({0, 20, 0, 58}, ' ', console::parse_colour("W/B"));
        core::REST_EK(zapis);
        // An item that ended the register session (a repricing before its
        // printout) or handed it on closes the register menu.
        if (numer == 5 && rs().POLACZENIE_PRZEKAZANE) return;
    }
}

// One pass after another: all tables closed, the menu shown, the item done.
void PETLA_GLOWNA() {
    core::Wykonywana w("PETLA_GLOWNA", __LINE__);
    auto& con = console::console();
    core::RunState& r = rs();
    KursorMenu& k = kursor();
    while (true) {
        r.TAB_VATU = core::U_TAB_VATU();
        sklepy_z_lacznoscia();
        data_w_wierszu_0();
        ekran().fill({0, 10, 0, 69}, ' ', console::parse_colour("W/B"));
        core::obszary().close_all();
        for (const char* ext : {".DBF", ".CDX"}) {
            std::error_code ec;
            sys::remove_file(sys::resolve_path(r.STACJA + ext), ec);
        }
        Menu m = menu_glowne();
        r.POMOC_NR = m.hnr;
        r.POMOC_TYTUL = m.htytul;
        console::ListChooserOptions lo;
        lo.colours = "N/W,GR+/N";
        lo.start = k.POZ;
        lo.window_row = k.OKNO;
        lo.handler_fn = [&](int tryb, int poz, int wiersz) {
            k.POZ = poz;
            k.OKNO = wiersz;
            return klawisz_menu(tryb, con.last_key(), [](int kl) {
                if (kl == key::AltU) core::KTO_TERAZ_PRACUJE();
                if (kl == key::F8) core::HASLO_SYSTEMOWE();
            });
        };
        int wybor = console::list_chooser({10, 22, 19, 22 + kSzerokosc - 1}, teksty(m), lo);
        if (wybor == 0) wybor = 25;
        core::SavedArea zapis = core::SAVE_EK(1, 0, 24, 79);
        wykonaj(m, wybor);
        core::REST_EK(zapis);
    }
}

void KONIEC_PRACY() {
    core::Wykonywana w("KONIEC_PRACY", __LINE__);
    auto& con = console::console();
    auto& s = ekran();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::WZOR();
    core::PODPO("F2:Powrót do dalszej pracy systemu     :F10:Rezygnacja z kopiowania i koniec pracy"_mz);
    core::SROD(10, " KONIEC PRACY SYSTEMU \"TORVA\" ", core::SrodStyle::Shadowed);
    core::SROD(15, " TWORZYSZ KOPIE ZAPASOWE (t/n)? ", core::SrodStyle::Shadowed);
    int kl = 0;
    while (true) {
        kl = con.wait_key(-1);
        if (kl == 't' || kl == 'T' || kl == 'n' || kl == 'N' || kl == key::F2 || kl == key::F10 || kl == key::Esc)
            break;
    }
    // F10 is "back" everywhere else: here it ends the work without a copy
    // only when asked once more. "N", F10 or Esc to that question is the
    // operator who wanted back, and back is the menu (as F2).
    if (kl == key::F10) {
        core::PODPO("T:Koniec pracy bez kopii     :N:Powrót do menu"_mz);
        if (!invoicing::tak_nie({std::string("ZAKOŃCZYĆ PRACĘ BEZ KOPII ZAPASOWEJ ?"_mz), "[T/N]"})) kl = key::F2;
    }
    if (kl == key::F2) {
        core::REST_EK(zapis);
        return;
    }
    if (kl == 't' || kl == 'T') {
        s.fill({24, 0, 24, 79}, ' ', console::parse_colour("W/N"));
        wywolaj("KOPIUJ_NA_DYSK", "");
    }
    for (const char* ext : {".0", ".1", ".2"}) {
        std::error_code ec;
        sys::remove_file(sys::resolve_path(rs().STACJA + ext), ec);
    }
    core::QUIT1(0);
}

}  // namespace torva::zirezu
