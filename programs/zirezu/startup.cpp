#include "programs/zirezu/startup.h"

#include "sales/menu_actions.h"
#include "sales/readout_import.h"
#include "sales/vat_2019.h"
#include "devices/sales_readback.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "catalogue/promotions.h"
#include "catalogue/repairs.h"
#include "devices/lundirex.h"
#include "devices/shop_config.h"
#include "devices/tool_files.h"
#include "invoicing/address_parts.h"
#include "core/background_tick.h"
#include "core/unit_of_work.h"
#include "core/calculator.h"
#include "core/calendar.h"
#include "core/diary.h"
#include "core/help_page.h"
#include "core/error_handler.h"
#include "core/exit.h"
#include "core/installation.h"
#include "core/key_functions.h"
#include "core/operators.h"
#include "core/presence.h"
#include "core/print_job.h"
#include "core/rights.h"
#include "core/printer_settings.h"
#include "core/run_state.h"
#include "core/screen_lock.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "core/station_settings.h"
#include "programs/zirezu/dispatch.h"
#include "programs/zirezu/menus.h"
#include "programs/zirezu/screens.h"
#include "programs/zirezu/start_steps.h"
#include "programs/zirezu/table_setup.h"
#include "store/creator.h"
#include "stock/running_stock.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/engine_log.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace torva::zirezu {

using namespace torva::text::literals;
namespace key = console::key;
namespace fs = std::filesystem;
using core::rs;

namespace {

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
fs::path korzen() { return sys::resolve_path("."); }

core::OpcjeOtwarcia bez_dialogu() {
    core::OpcjeOtwarcia o;
    o.interaktywnie = false;
    return o;
}
std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}
void zapisz(const fs::path& p, std::string_view tresc) {
    sys::write_whole(p, tresc);
}

std::vector<std::string> lista_z_pliku(const char* plik, std::vector<std::string> domyslna) {
    if (!sys::file_exists(plik)) return domyslna;
    std::vector<std::string> l;
    std::istringstream in(czytaj(sys::resolve_path(plik)));
    std::string w;
    while (std::getline(in, w)) {
        w = core::ALLTRIM(w);
        if (!w.empty() && w.back() == '\r') w.pop_back();
        if (!w.empty() && w[0] != '#') l.push_back(w);
    }
    return l;
}

// Help texts: the "=" letter escapes expanded once.
void teksty_pomocy() {
    if (sys::file_exists("OPIS000.TXT")) return;
    for (const auto& e : sys::list_files(korzen(), "OPIS*.TXT")) {
        fs::path p = korzen() / e.name;
        zapisz(p, text::expand_escapes(czytaj(p), text::CodePage::Mazovia));
    }
    zapisz(korzen() / "OPIS000.TXT", "WYKONANO " + data_tekst(sys::today()));
}

// Scratch files of earlier days: N*.CDX and T*.DBF (TOWARY.DBF stays).
void sprzatanie() {
    sys::Date dzis = sys::today();
    for (const char* wzor : {"N*.CDX", "T*.DBF"}) {
        for (const auto& e : sys::list_files(korzen(), wzor)) {
            if (sys::same_name(e.name, "TOWARY.DBF")) continue;
            auto info = sys::file_info(korzen() / e.name);
            if (!info || !(sys::local_time(info->modified).date < dzis)) continue;
            std::error_code ec;
            sys::remove_file(korzen() / e.name, ec);
        }
    }
}

std::string skrot_propozycja(int numer) {
    std::string n = std::to_string(numer);
    if (n.size() > 3) n.resize(3);
    n.resize(3, ' ');
    return "S-" + n;
}

// The short code of a new shop, asked until one is given.
std::string zapytaj_skrot(const core::SklepListy& s) {
    auto& con = console::console();
    auto& e = ekran();
    std::string skrot = skrot_propozycja(s.numer);
    while (true) {
        core::RamkaOptions o;
        o.colour = "B/W*";
        o.shadow = true;
        core::SavedArea zapis = core::RAMKA(0, 0, 3, 27, o);
        e.fill({1, 1, 2, 26}, ' ', kol("B/W*"));
        std::string n = core::ALLTRIM(s.nazwa);
        if (n.size() > 26) n.resize(26);
        e.put(1, 1 + static_cast<int>((26 - n.size()) / 2), n, kol("B/W*"));
        e.put(2, 1, "PODAJ SKRÓT SKLEPU "_mz, kol("B/W*"));
        std::string pole = skrot;
        console::EntryCursor kursor;
        while (true) {
            kursor.show();
            std::string w = pole;
            w.resize(5, ' ');
            e.put(2, 20, w, kol("W+/N"));
            e.set_cursor(2, 20 + static_cast<int>(std::min<std::size_t>(pole.size(), 4)));
            int k = con.wait_key(-1);
            if (k == key::Enter) break;
            if (k == key::Backspace) {
                if (!pole.empty()) pole.pop_back();
            } else if (k >= 32 && k < 256 && pole.size() < 5) {
                pole.push_back(static_cast<char>(k));
            }
        }
        core::REST_EK(zapis);
        pole = core::mz_upper(core::ALLTRIM(pole));
        if (!pole.empty()) return core::pad_right(pole, 5);
    }
}

bool ustaw_sklep(core::SklepListy& s);

// Every shop of the list set up; true when a shop was created.
bool ustaw_sklepy() {
    core::Wykonywana w("USTAW_SKLEPY", __LINE__);
    core::RunState& r = rs();
    bool nowy = false;
    for (auto& s : r.LISTA_SKLEPOW) {
        // A link in place of the shop's folder, header or one of its
        // folders is named in a box; the other shops are set up all the
        // same, and the station works on where it can.
        if (!core::bez_dowiazan([&] { nowy = ustaw_sklep(s) || nowy; })) core::obszary().close_all_logged();
    }
    return nowy;
}

// One shop of the list set up; true when it was created.
bool ustaw_sklep(core::SklepListy& s) {
    core::RunState& r = rs();
    bool nowy = false;
    core::ZMIENNE(s.numer);
    std::string n = std::to_string(s.numer);
    fs::path katalog = korzen() / ("S_" + n);
    // A header whose rebuild was stopped is whole again before the shop
    // could be taken for a new one.
    dokoncz_przebudowy_sklepu(korzen(), katalog, s);
    if (!sys::file_exists(fs::path("S_" + n) / ("XX" + n + ".DBF"))) {
        nowy = true;
        if (!utworz_tabele_wspolne(korzen())) core::QUIT1(1);
        sys::make_directories(katalog / "GRAFIKA");
        std::string skrot = zapytaj_skrot(s);
        r.TAB_S = {core::SklepTab{n, s.nazwa, "S_" + n + "/", skrot, s.skomputeryzowany, s.inny}};
        if (!utworz_tabele_sklepu(korzen(), skrot)) core::QUIT1(1);
        zapisz(katalog / "VESTRAN.QL", skrot);
        s.skrot = skrot;
    } else {
        auto& wa = core::obszary();
        wa.select(0);
        if (core::OTWORZ_DBF("S_" + n + "/XX" + n, true, 5)) {
            xbase::Table* t = wa.table();
            t->go_top();
            int f_m = t->field_index("MAGAZYN"), f_s = t->field_index("SKROT");
            if (!t->eof() && f_m >= 0 && static_cast<int>(t->number(f_m)) != s.numer) s.aktywny = false;
            else if (!t->eof() && f_s >= 0) s.skrot = t->text(f_s);
            wa.close();
        }
    }
    sys::make_directories(katalog / "ODCZYTY");
    sys::make_directories(katalog / "BLEDY");
    if (!s.skomputeryzowany) sales::NOWE_STAWKI_2019();
    return nowy;
}

// Shops with their communication configured: a non-empty TEL in KONFIG.
// True when a shop's KONFIG gained the LUNDIREX column.
bool lacznosc_sklepow() {
    core::Wykonywana w("LACZNOSC_SKLEPOW", __LINE__);
    core::RunState& r = rs();
    auto& wa = core::obszary();
    bool lundirex = false;
    // A link in place of a shop's KONFIG.DBF (or of its folder) is named in
    // a box: that shop is taken as one without communication.
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const auto& s = r.TAB_S[i];
        const bool ok = core::bez_dowiazan([&] {
            fs::path konfig = fs::path(s.katalog) / "KONFIG.DBF";
            if (!sys::file_exists(konfig)) return;
            wa.select(0);
            if (!core::OTWORZ_DBF(s.katalog + "KONFIG", true, 5, core::otwarcie_w_tle())) return;
            xbase::Table* t = wa.table();
            int f_tel = t->field_index("TEL");
            t->go_top();
            if (f_tel >= 0 && !t->eof() && !core::ALLTRIM(t->text(f_tel)).empty()) core::oznacz_lacznosc(i);
            wa.close();
            devices::uzupelnij_konfig(s.katalog, lundirex);
        });
        if (!ok) wa.close_all_logged();
    }
    // The register tools' service configuration of every shop that has no
    // program of its own.
    for (const auto& s : r.TAB_S)
        if (!s.skomputeryzowany) core::bez_dowiazan([&] { devices::TWORZ_SERWKONF(s.katalog); });
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.aktywny && s.skomputeryzowany) r.DUZE_ZIREZU.push_back(s);
    return lundirex;
}

// LACZA.DBF: one record per active shop, filled only when held exclusively.
void tabela_laczy() {
    core::Wykonywana w("TABELA_LACZY", __LINE__);
    core::RunState& r = rs();
    fs::path p = korzen() / "LACZA.DBF";
    if (!sys::file_exists("LACZA.DBF")) {
        try {
            xbase::Table::create(p, {{"VEDUV", 'C', 5, 0},
                                     {"NAZWA", 'C', 20, 0},
                                     {"STACJA", 'C', 8, 0},
                                     {"KOD", 'C', 5, 0},
                                     {"DOLADUJ", 'C', 5, 0},
                                     {"AUTOMAT", 'C', 1, 0},
                                     {"STER", 'C', 1, 0}});
        } catch (const std::exception&) {
            return;
        }
    }
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("LACZA", false, 0, core::otwarcie_w_tle())) {
        wa.close_all();
        return;
    }
    std::vector<core::ZmianaPola> zmiany;
    for (const char* pole : {"KOD", "DOLADUJ", "AUTOMAT"})
        if (wa.table()->field_index(pole) < 0)
            zmiany.push_back(core::ZmianaPola::dodaj(pole, 'C', std::string_view(pole) == "AUTOMAT" ? 1 : 5));
    if (!zmiany.empty()) core::FIELDNOW(zmiany);
    xbase::Table* t = wa.table();
    int f_v = t->field_index("VEDUV"), f_n = t->field_index("NAZWA");
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        while (t->record_count() < i + 1) t->append_blank();
        t->go(static_cast<std::uint32_t>(i + 1));
        t->set_text(f_v, r.TAB_S[i].numer);
        t->set_text(f_n, r.TAB_S[i].nazwa);
        t->commit();
    }
    wa.close_all();
}

// The chain switches of PARAMETR.DBF, with its missing fields added.
void przelaczniki() {
    core::Wykonywana w("PRZELACZNIKI", __LINE__);
    core::RunState& r = rs();
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("PARAMETR", true, 5)) core::QUIT1(1);
    xbase::Table* t = wa.table();
    bool brak_rot = t->field_index("WG_ROTACJI") < 0, brak_vat = t->field_index("VAT_2010") < 0;
    if (brak_rot || brak_vat) {
        wa.close();
        if (core::OTWORZ_DBF("PARAMETR", false, 5, bez_dialogu())) {
            std::vector<core::ZmianaPola> z;
            if (brak_rot) z.push_back(core::ZmianaPola::dodaj("WG_ROTACJI", 'C', 1));
            if (brak_vat) z.push_back(core::ZmianaPola::dodaj("VAT_2010", 'C', 1));
            core::FIELDNOW(z);
            t = wa.table();
            if (brak_vat) {
                t->go_top();
                if (t->eof()) t->append_blank();
                t->set_text(t->field_index("VAT_2010"), "*");
                t->commit();
            }
        }
        wa.close();
        if (!core::OTWORZ_DBF("PARAMETR", true, 5)) core::QUIT1(1);
        t = wa.table();
    }
    t->go_top();
    auto gwiazdka = [&](const char* pole) {
        int f = t->field_index(pole);
        return f >= 0 && !t->eof() && core::ALLTRIM(t->text(f)) == "*";
    };
    r.PRODUCENT = gwiazdka("PRODUCENT");
    r.BEZ_CEN = gwiazdka("BEZ_CEN");
    r.WG_ROTACJI = gwiazdka("WG_ROTACJI");
    r.ZMIANA_VAT = gwiazdka("VAT_2010");
    wa.close_all();
}

// The box of missing files (rows 0-14, columns 0-30).
void pokaz_brakujace(const std::vector<std::string>& braki, bool ostrzezenie) {
    if (braki.empty()) return;
    auto& con = console::console();
    auto& e = ekran();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "B/W*";
    o.shadow = true;
    core::RAMKA(0, 0, 14, 30, o);
    e.fill({1, 1, 13, 29}, ' ', kol("B/W*"));
    e.put(1, 1, "   NAZWA BRAKUJĄCEGO PLIKU   "_mz, kol("B/W*"));
    int wiersze = ostrzezenie ? 6 : 9;
    std::vector<std::string> pozycje;
    for (const auto& b : braki) pozycje.push_back(" " + b);
    for (int i = 0; i < wiersze && i < static_cast<int>(pozycje.size()); ++i) {
        std::string w = pozycje[i];
        if (w.size() > 29) w.resize(29);
        e.put(3 + i, 1, w, kol("B/W*"));
    }
    if (ostrzezenie) {
        e.put(10, 1, "BEZ UZUPEŁNIENIA BRAKUJĄCYCH"_mz, kol("R/W*"));
        e.put(11, 1, "PLIKÓW SYSTEM NIE BĘDZIE"_mz, kol("R/W*"));
        e.put(12, 1, "DZIAŁAŁ POPRAWNIE !!!"_mz, kol("R/W*"));
    }
    e.put(13, 1, "F10 - Kontynuacja", kol("B/W*"));
    console::ListChooserOptions lo;
    lo.colours = "B/W*,W+/B";
    console::list_chooser({3, 1, 2 + wiersze, 29}, pozycje, lo);
    (void)con;
    core::REST_EK(zapis);
}

}  // namespace

// F10 is no hot key of the run: each screen that offers it handles it itself.
void klawisze_goraca() {
    auto& con = console::console();
    con.set_hot_key(key::Ins, [] { core::WSTAWIAJ(); });
    con.set_hot_key(key::AltB, [] { core::BLOKUJ_PROGRAM(); });
    con.set_hot_key(key::CtrlP, [] { core::EKRAN_DR(); });
    con.set_hot_key(key::AltW, [] { core::ZMIEN_DRUKARKE(); });
    con.set_hot_key(key::F1, [] { core::HELP(); });
    con.set_hot_key(key::F11, [] { core::TERMINY(); });
    con.set_hot_key(key::CtrlF9, [] { core::TERMINY(); });
    con.set_hot_key(key::AltK, [] { core::KALENDAR(); });
    con.set_hot_key(key::AltIns, [] { core::KALKULAT(); });
    con.set_hot_key(key::CtrlF8, [] { core::KALKULAT(); });
}

std::vector<std::string> narzedzia_kas() {
    static const char* const kNarzedzia[] = {
        "DRUKRAP", "DRUKRAPD", "KDBARKOD", "KDBARMAX", "KDEFKLAW", "KGRUPA", "KGRUPMAX", "KKASJER", "KKLAWISZ",
        "KSDBAMAX", "KSPRAWDZ", "KSPROP", "KSTOWAR", "KSTOWMAX", "KTBARKOD", "KTOWAR", "KTOWMAX", "KUCHDRUK",
        "KWALUTA", "KWIAZ", "MODHASLO", "MODILDZW", "MODNRWER", "MODSTART", "MODSTOP", "OBAJTMAX", "OBAJTY",
        "OBARPODS", "OBARTOW", "ODANEARG", "ODANEPRG", "ODANEREK", "ODANEUZ", "ODATAARG", "ODATAPRG", "ODBAJTY",
        "ODBARKOD", "ODEFKLAW", "ODKBAJTY", "ODNBAJTY", "ODSPRZED", "OETYK", "OGRUPA", "OHALO", "OIKAS",
        "OIKASOTW", "OIKASWLA", "OIKASZAM", "OIKASZZ", "OILZAPLU", "OJEDNOST", "OKARTRAB", "OKASJER", "OKLAWISZ",
        "OKRABMAX", "OKSPRZED", "OLINIA", "ONARZUT", "ONKASWLA", "ONNAZWA", "ONRDODPA", "ONRKASY", "ONRPARAG",
        "ONRRAP", "ONRREKOR", "ONRSPRAW", "ONRTOWAR", "ONRUNIK", "OOBRRAB", "OOPAK", "OOSPRZED", "OPBARKOD",
        "OPLAT", "OPODATEK", "OPOJEMN", "OPSPROZ", "OPSPROZN", "OPSPROZX", "OPSPRZED", "ORABAT", "ORABNPOD",
        "OSBAJTY", "OSJEDNOS", "OSPBARKO", "OSPOPMAX", "OSPRZED", "OSPRZPOD", "OSREKLAM", "OSTATUS", "OSTOWAR",
        "OSTOWMAX", "OSYGPARA", "OSZUFMAX", "OTOWAR", "OTPOJEMN", "OTSPMAX", "OTSPRZED", "OTWAGA", "OTWAGMAX",
        "OTYPURZ", "OUPRKAS", "OWALUTA", "OWERSJA", "OWIAZ", "OWIERSZ", "OZEGAR", "PAKER", "POSEKWST",
        "POSLPLIK", "REKORMAX", "RSTEST", "SORTER", "SORTPAK", "TOWARMAX", "WYPLGOT", "ZBAJTMAX", "ZBAJTY",
        "ZBLOK", "ZBPTOWAR", "ZCTOWAR", "ZDATAAKT", "ZDBAJTY", "ZDBARKOD", "ZDEFKLAW", "ZDKBAJTY", "ZDNBAJTY",
        "ZDSPRZED", "ZGRUPA", "ZHALO", "ZJEDNOST", "ZKARTRAB", "ZKASJER", "ZKLAWISZ", "ZKRABMAX", "ZLINIA",
        "ZNARZUT", "ZNRDODPA", "ZNRKASY", "ZNRSPRAW", "ZPBARKOD", "ZPLAT", "ZPOJEMN", "ZRABAT", "ZSBAJTY",
        "ZSBLOK", "ZSJEDNOS", "ZSPBARKO", "ZSREKLAM", "ZSTOWAR", "ZSYGPARA", "ZSZUFMAX", "ZTOWAR", "ZTPOJEMN",
        "ZTWAGA", "ZUPRKAS", "ZWALUTA", "ZWIAZ", "ZWIERSZ"};
    std::vector<std::string> l;
    for (const char* n : kNarzedzia) l.push_back(std::string("WINEXE/") + n + ".EXE");
    l.push_back("WINEXE/NORLIP.DLL");
    l.push_back("WINEXE/KOMENT.TXT");
    if (rs().XDOS_WIN == 2) l.push_back("FONTY/WYDRUK.EXE");
    l.push_back("FONTY/START.EXE");
    l.push_back("FONTY/WYKRESY.EXE");
    return lista_z_pliku("NARZEDZIA_KAS.QL", l);
}

std::vector<std::string> pliki_instalacji() {
    return lista_z_pliku("PLIKI_INSTALACJI.QL",
                         {"ZIREZU.EXE", "RUX.EXE", "PELDAR.EXE", "PELDAR_U.EXE", "SORVIK_A.EXE", "SORVIK_B.EXE",
                          "TELVIR_E.EXE", "POCZTA.EXE", "VESTRAND.EXE", "KORVEL.EXE", "FONTY/WYDRUK.EXE",
                          "FONTY/ZELK_PDF.EXE", "FONTY/ZELK_XLS.EXE", "FONTY/START.EXE", "FONTY/WYKRESY.EXE",
                          "FONTY/WYKRES.EXE"});
}

std::vector<std::string> brakujace(const std::vector<std::string>& lista) {
    std::vector<std::string> b;
    for (const auto& n : lista)
        if (!sys::file_exists(n)) b.push_back(n);
    return b;
}

void SPRAWDZ_EXEKI() { pokaz_brakujace(brakujace(narzedzia_kas()), true); }
void POPRAWNOSC_INSTALACJI() { pokaz_brakujace(brakujace(pliki_instalacji()), false); }

namespace {

// The master code, the service code and the archive passwords of the shop
// packages and the invoicing package left at their public defaults (their
// settings unset): said once in the run log and, to an operator who may
// change the system's settings, on the main screen (two rows when one is
// too short for the names).
void kody_publiczne() {
    std::vector<std::string> jakie;
    if (!std::getenv("TORVA_KOD_GLOWNY") && !rs().KOD_GLOWNY.empty()) jakie.push_back("TORVA_KOD_GLOWNY");
    for (const char* u : {"TORVA_KOD_SERWISOWY", "TORVA_HASLO_ARCHIWUM", "TORVA_HASLO_FAKTUR"})
        if (!std::getenv(u)) jakie.push_back(u);
    // The key of the e-invoice token matters while e-invoices are on.
    if (!std::getenv("TORVA_KSEF_KLUCZ") && invoicing::efaktury_wlaczone()) jakie.push_back("TORVA_KSEF_KLUCZ");
    if (jakie.empty()) return;
    std::string lista;
    for (const auto& j : jakie) lista += (lista.empty() ? "" : ", ") + j;
    core::uwaga_w_dzienniku_startu(std::string("UWAGA: publiczna wartość domyślna, nieustawione: "_mz) + lista);
    if (!core::DOPUSCIC("K", true)) return;
    // Left of the main screen's key legend (columns 63 on): lines of at
    // most 62 characters, the last on row 23, each centred in columns 0-61.
    std::vector<std::string> wiersze{std::string(" Publiczna wartość domyślna: "_mz)};
    for (std::size_t i = 0; i < jakie.size(); ++i) {
        const std::string n = jakie[i] + (i + 1 < jakie.size() ? ", " : " ");
        if (wiersze.back().size() + n.size() > 62) wiersze.push_back(" ");
        wiersze.back() += n;
    }
    for (std::size_t i = 0; i < wiersze.size(); ++i) {
        const std::string& t = wiersze[i];
        const int wiersz = 24 - static_cast<int>(wiersze.size() - i);
        ekran().put(wiersz, std::max(0, (62 - static_cast<int>(t.size())) / 2), t.substr(0, 62), kol("W+/R"));
    }
    console::console().refresh();
}

}  // namespace

void start_up() {
    core::Wykonywana w("START_UP", __LINE__);
    auto& con = console::console();
    core::RunState& r = rs();
    // Console: cursor off, bright backgrounds, arrows replaced on hint lines.
    core::screen_kit().BRAK_STRZALEK = true;
    core::screen_kit().KOLOR_PODPO = {"N/GR*", "N/BG", "B"};
    ekran().set_cursor_shape(console::CursorShape::Hidden);
    ekran().fill({0, 0, 24, 79}, ' ', console::kDefaultAttr);
    con.refresh();

    // A link in place of a file or folder the start writes is named in a box
    // (core::bez_dowiazan). The start goes on without the help texts, the
    // server mark, the link table, a shop's folders and settings: the
    // station works without them, and what needs them later says so. It
    // ends on the files it cannot work without: the station's settings
    // (POLSKA.DBF), the chain's switches (PARAMETR.DBF), the common tables,
    // the operators (OPERATOR.DBF) and the station's presence marker.
    core::bez_dowiazan(teksty_pomocy);
    sprzatanie();
    r.XXDATA = sys::today().text();
    r.XCZAS = sys::time_text();
    // The master code and the service access code are settings of the station.
    if (const char* k = std::getenv("TORVA_KOD_GLOWNY")) r.KOD_GLOWNY = k;
    if (const char* k = std::getenv("TORVA_KOD_SERWISOWY")) r.KOD_SERWISOWY = k;
    r.STACJA = core::NAZWA_ST();
    r.XSTACJA = r.STACJA.substr(1);
    bool ustawienia = false;
    if (!core::bez_dowiazan([&] { ustawienia = core::POL_T("MA.DBF"); }) || !ustawienia) core::QUIT1(1);
    r.SPOLSKA_TYP = r.POLSKA_TYP;
    r.POLSKA_TYP = 2;
    TYTUL_OKNA();
    program_kart();
    r.I_WIERSZY = r.XDOS_WIN == 2 ? r.II_WW : std::array<int, 2>{60, 60};
    // The error folder that cannot be made (a link another station put in
    // its place) is logged: the run log's write below names it in its box.
    // The other folders are named in a box at once.
    try {
        sys::make_directories(korzen() / "BLEDY");
    } catch (const sys::SysError&) {
        core::zapisz_ostrzezenie(std::current_exception());
    }
    for (const char* d : {"INFO", "NA_SKLEP"}) core::bez_dowiazan([&] { sys::make_directories(korzen() / d); });
    core::zapisz_start();

    try {
        core::wczytaj_instalacje();
    } catch (const core::BladInstalacji& e) {
        core::KOMUNIK({"Dane instalacji:", e.what()});
        core::QUIT1(1);
    }
    if (core::ALLTRIM(r.FIRMA).empty()) core::QUIT1(1);

    TYTUL();
    if (ustaw_sklepy()) core::QUIT1(0);

    core::zbuduj_tab_s();
    bool lundirex = lacznosc_sklepow();
    r.KATALOGI = store::shop_directories(korzen());
    std::sort(r.KATALOGI.begin(), r.KATALOGI.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 2) < std::atoi(b.c_str() + 2);
    });
    if (lundirex) devices::CZY_LUNDIREX();
    if (!core::bez_dowiazan(tabela_laczy)) core::obszary().close_all_logged();
    core::obszary().close_all();
    bool wspolne = false;
    if (!core::bez_dowiazan([&] { wspolne = utworz_tabele_wspolne(korzen()); }) || !wspolne) core::QUIT1(1);
    r.VEDUV.clear();
    r.MIASTO.clear();

    I_MIEJSC();
    terminarz_dnia();
    klawisze_goraca();

    if (auto kto = core::kto_indeksuje()) {
        core::KOMUNIK({" Stacja \"" + core::mz_upper(*kto) + "\"", "wykonuje indeksowanie danych"});
        if (core::kto_indeksuje()) core::QUIT1(1);
    }
    data_w_wierszu_0();
    con.start_clock(0, 72, kol("GR+/B"));
    konwersja_nazw();

    r.OPERATOR = 0;
    r.MOZLIWOSCI = std::string();
    r.NAZWISKO_OPERATORA.clear();
    r.SCIEZKA.clear();
    if (!core::bez_dowiazan(przelaczniki)) core::QUIT1(1);
    core::ustaw_stawki_vat();
    SPRAWDZ_EXEKI();
    if (!core::bez_dowiazan(core::START_UPRAWNIEN)) core::QUIT1(1);
    bool operator_ = false;
    if (!core::bez_dowiazan([&] { operator_ = core::OPERA(); }) || !operator_) core::QUIT1(1);
    POPRAWNOSC_INSTALACJI();
    r.TYMCZASOWY = "T_" + std::to_string(r.OPERATOR);
    bool obecny = false;
    if (!core::bez_dowiazan([&] { obecny = core::PRACUJE(r.NAZWISKO_OPERATORA); }) || !obecny) core::QUIT1(1);
    catalogue::NAPRAW_BLEDY();
    catalogue::P_BAZY();
    core::FT_ONTICK(core::BLOKUJ_PRACE, 9);
    EKRAN_GLOWNY();
    kody_publiczne();
}

void MAIN() {
    core::Wykonywana w("MAIN", __LINE__);
    zarejestruj_akcje_programu();
    sales::ustaw_wywolania_importu();
    core::ustaw_zmiane_stanow([](const core::OpcjeStanow& o) { return stock::ZMIENIAJ_STANY(o); });
    core::ustaw_zmiane_zakupu([] { stock::ZMIEN_ZAKUP(); });
    // The sales read-back hands the readout files to the import at once.
    devices::ustaw_import_odczytow(
        [](const std::string& sklep) { sales::POKAZ_WYNIK_ODCZYTU(sales::ODCZYT2_PLIKOW(sklep)); });
    w.linia(__LINE__);
    start_up();
    w.linia(__LINE__);
    PETLA_GLOWNA();
}

int uruchom_program() {
    int kod = 0;
    // A hang-up or SIGTERM ends the run in order: every table committed and
    // closed, the presence marker released.
    console::console().set_ending_handler([] { core::QUIT1(0); });
    // Index keys of the tree use the system's own functions; what the table
    // engine cannot report to a caller goes to the run's error journal.
    core::zarejestruj_funkcje_kluczy();
    xbase::set_log_sink([](std::string_view linia) {
        core::Blad b;
        b.waga = 1;
        b.podsystem = "DBFCDX";
        b.opis = std::string(linia);
        core::zapisz_blad(b);
    });
    try {
        MAIN();
    } catch (const core::KoniecProgramu& k) {
        kod = k.poziom;
    } catch (...) {
        // An error that no routine absorbed: journaled, logged and shown by
        // the handler, whose only choice for it is to quit. The tick stops
        // first: nothing of the run goes on under the crash's boxes.
        core::FT_ONTICK();
        core::DEFERROR(core::blad_z_wyjatku(std::current_exception()));
        core::rs().POZIOM_BLEDU = 1;
        kod = 1;
    }
    core::VESTRAN_();
    core::obszary().close_all();
    core::zwolnij_obecnosc();
    return kod;
}

}  // namespace torva::zirezu
