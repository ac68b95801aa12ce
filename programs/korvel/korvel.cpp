#include "programs/korvel/korvel.h"

#include "console/console.h"
#include "console/terminal.h"
#include "core/dates.h"
#include "core/error_handler.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/station_settings.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/unit_of_work.h"
#include "core/vat_table.h"
#include "exchange/package_merge.h"
#include "exchange/package_transfer.h"
#include "programs/korvel/staging.h"
#include "sales/menu_actions.h"
#include "sales/readout_import.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/engine_log.h"
#include "xbase/table.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

namespace torva::korvel {

using namespace torva::text::literals;
namespace fs = std::filesystem;

namespace {

// INFO/ODCZYT.KAS: the progress line ZIREZU's tick shows while this runs.
fs::path plik_postepu() { return sys::resolve_path("INFO") / "ODCZYT.KAS"; }

// KORVEL$: the progress line goes. Called as the run ends, also while an
// error is on its way out: a folder that cannot be reached (a link in place
// of INFO) is logged, never thrown.
void KORVEL_() noexcept {
    try {
        std::error_code ec;
        sys::remove_file(plik_postepu(), ec);
    } catch (const std::exception& e) {
        do_logu(std::string("INFO/ODCZYT.KAS: ") + e.what());
    }
}

// The newest date among the .DBF files of the working directory, or today.
std::string data_konsultacji() {
    std::string dzis = sys::today().text(), najnowsza = dzis;
    for (const auto& e : sys::list_files(sys::resolve_path("."), "*.DBF")) {
        std::string d = sys::local_time(e.info.modified).date.text();
        if (d > najnowsza) najnowsza = d;
    }
    return najnowsza;
}

// QUIT1 of KORVEL: CONSULTS.CON, the screen scrolled away, the exit procedure.
void QUIT1() {
    core::obszary().close_all();
    try {
        sys::write_whole(sys::resolve_path("CONSULTS.CON"), data_konsultacji() + sys::time_text());
    } catch (const std::exception& e) {
        do_logu(std::string("CONSULTS.CON: ") + e.what());
    }
    if (console::has_console()) {
        auto& s = console::console().screen();
        for (int i = 0; i < 25; ++i) {
            s.fill({i, 0, i, 79}, ' ', console::parse_colour("W/N"));
            console::console().sleep_ms(10);
        }
    }
}

// The red box of the run.
void ramka(int sklep) {
    auto& s = console::console().screen();
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(9, 20, 15, 59, o);
    console::Attr a = console::parse_colour("W+/R");
    s.fill({10, 21, 14, 58}, ' ', a);
    std::string t1 = " VEDUV NR " + std::to_string(sklep) + " ", t2 = "AKTUALIZACJA BAZ DANYCH";
    s.put(10, 20 + (40 - static_cast<int>(t1.size())) / 2, t1, console::parse_colour("GR+/R"));
    s.put(11, 20 + (40 - static_cast<int>(t2.size())) / 2, t2, a);
    console::console().refresh();
}

struct Wyjscie {
    ~Wyjscie() { KORVEL_(); }
};

}  // namespace

Stawki stawki_korvela(bool vat_2010, bool zm_vat) {
    Stawki s;
    s.stawki = vat_2010 ? std::array<std::string, 4>{"23", "8", "5", "4"} : std::array<std::string, 4>{"22", "7", "3", "4"};
    s.data_zmiany = core::data_zmiany_vat();
    const auto& r = s.stawki;
    s.tekst = zm_vat ? r[0] + ":" + r[1] + ":" + r[2] + ":0:" + r[3] + ":ZW:" : r[0] + ":" + r[1] + ":0:" + r[2] + ":" + r[3] + ":ZW:";
    return s;
}

void do_logu(std::string_view tekst) {
    try {
        fs::path katalog = sys::resolve_path("BLEDY");
        fs::create_directories(katalog);
        const sys::DateTime t = sys::now();
        const std::string d = t.date.text();
        sys::append_log(katalog / "KORVEL.LOG", d.substr(0, 4) + '.' + d.substr(4, 2) + '.' + d.substr(6, 2) + ' ' +
                                                    t.time_text() + ' ' + core::rs().STACJA + ' ' + std::string(tekst) +
                                                    "\r\n");
    } catch (const std::exception&) {
        // A log that cannot be written leaves nowhere else to say it.
    }
}

int program(const std::vector<std::string>& argumenty) {
    // What the engine cannot tell a caller (a table that could not be closed
    // while an error ended the run) goes to the log too.
    xbase::set_log_sink([](std::string_view linia) { do_logu(linia); });
    std::string blad;
    try {
        return uruchom(argumenty);
    } catch (const std::exception& e) {
        blad = e.what();
    } catch (...) {
        blad = "nieznany błąd"_mz;
    }
    std::fprintf(stderr, "korvel: %s\n", blad.c_str());
    do_logu("przerwano: " + blad);
    // The unit of the run was undone on the way out; what else fails as
    // the tables go is logged.
    core::obszary().close_all_logged();
    return 1;
}

int uruchom(const std::vector<std::string>& argumenty) {
    if (argumenty.size() < 2 || argumenty[0].empty() || argumenty[1].empty()) {
        // Started by hand or by a caller that lost its arguments: said where
        // the caller looks, the standard error and the log.
        std::fprintf(stderr, "korvel: missing arguments; KORVEL STATION SHOP [MODE]\n");
        do_logu("złe parametry wejściowe: potrzebne stanowisko i numer sklepu"_mz);
        return 1;
    }
    // 1. The run state.
    std::unique_ptr<console::Console> wlasna;
    if (!console::has_console()) {
        std::unique_ptr<console::Backend> b;
        if (::isatty(1)) b = std::make_unique<console::TerminalBackend>();
        else b = std::make_unique<console::UnseenBackend>();
        wlasna = std::make_unique<console::Console>(std::move(b));
        console::make_current(*wlasna);
    }
    core::RunState& r = core::rs();
    core::screen_kit().unattended = true;
    r.FORMAT_DATY = "yyyy.mm.dd";
    r.SYSTEM_ = "AKTUALIZACJA";
    r.WERSJA_TORVAU = "2012";
    r.ZIREZU = false;
    sales::ustaw_wywolania_importu();
    // A unit of work of a run that died is undone by the table layer before
    // anything here reads or writes what it covered: the log says so.
    core::ustaw_zgloszenie_odzyskania([](const core::JednostkaOdzyskana& j) {
        do_logu(j.katalog.filename().string() + ": " + std::string("cofnięta przerwana praca "_mz) + j.nazwa + " (" +
                j.stacja + ")");
    });
    std::string stacja = argumenty[0];
    if (!stacja.empty() && stacja[0] == '_') stacja.erase(0, 1);
    r.XSTACJA = core::nazwa_stacji_wlasna(stacja);
    r.STACJA = "_" + r.XSTACJA;
    if (!core::POL_T()) do_logu("POLSKA.DBF nie otwiera się; ustawienia stanowiska domyślne"_mz);
    // 2. PARAMETR.DBF and the rate set.
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("PARAMETR", true, 5, core::otwarcie_w_tle())) {
        do_logu("PARAMETR.DBF nie otwiera się; koniec"_mz);
        return 1;
    }
    bool vat_2010 = false;
    {
        xbase::Table* t = wa.table();
        t->go_top();
        int f = t->field_index("VAT_2010");
        vat_2010 = f >= 0 && !t->eof() && core::ALLTRIM(t->text(f)) == "*";
    }
    wa.close_all();
    // 3. The shop.
    int numer = 0;
    const std::string& n = argumenty[1];
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), numer);
    if (ec != std::errc{} || p != n.data() + n.size() || numer < 1 || numer > store::kMaxShopNumber ||
        !sys::file_exists(sys::resolve_path("S_" + std::to_string(numer)))) {
        do_logu("nie ma sklepu " + n);
        return 1;
    }
    r.LISTA_SKLEPOW = {{numer, "", true, "", false, "", false}};
    core::ZMIENNE(numer);
    r.NR_SKLEPU = numer;
    const Stawki stawki = stawki_korvela(vat_2010, r.ZMIANA_VAT_2019);
    r.ZMIANA_VAT = vat_2010;
    r.TAB_VATU.stawki = stawki.stawki;
    r.TAB_VATU.data_zmiany = stawki.data_zmiany;
    r.STAWKI = stawki.tekst;
    // 4. The box and the progress line.
    Wyjscie wyjscie;
    ramka(numer);
    if (!sys::file_exists(sys::resolve_path("INFO") / "BEZ_INFO.QL")) {
        try {
            fs::create_directories(sys::resolve_path("INFO"));
            sys::write_whole(plik_postepu(), "AKTUAL. SKL. " + std::to_string(numer), sys::Flush::Cached);
        } catch (const std::exception& e) {
            do_logu(std::string("INFO/ODCZYT.KAS: ") + e.what());
        }
    }
    // 5. The work of the mode.
    const std::string tryb = argumenty.size() > 2 ? core::mz_upper(core::ALLTRIM(argumenty[2])) : std::string();
    if (tryb == "F") {
        if (otworz_obroty_a()) {
            // The readout files into the history, the turnover staged.
            sales::OpcjeKorvela o;
            for (std::size_t p = 0; p < stawki.tekst.size();) {
                std::size_t q = stawki.tekst.find(':', p);
                o.stawki.push_back(stawki.tekst.substr(p, q == std::string::npos ? std::string::npos : q - p));
                if (q == std::string::npos) break;
                p = q + 1;
            }
            o.tabele = {"OBROTY_A"};
            o.obrot = [](const sales::SprzedazDoObrotu& s) {
                return dopisz_obrot({s.kod, s.data, s.cena, s.ilosc, s.vat, "  1", s.cena_z, s.kod_k});
            };
            const sales::WynikOdczytu odczyt = sales::ODCZYT2_PLIKOW(std::to_string(numer), o);
            if (!odczyt.ok() || !odczyt.uwagi.empty()) do_logu("sklep " + std::to_string(numer) + ": " + sales::opis(odczyt));
            for (const auto& [d, kasy] : odczyt.dni_z_paczki)
                do_logu("sklep " + std::to_string(numer) + ": " + sales::dzien_z_obu_drog_log(d, kasy));
            WynikAktualizacji w = AKTUAL_OBROTY();
            if (w.pozostale > 0)
                do_logu("sklep " + std::to_string(numer) + ": " + std::to_string(w.pozostale) +
                        std::string(" pozycji obrotów niezastosowanych"_mz));
        }
    } else {
        // The unpacked package merged; BLAD.QL goes on success, and the
        // package's files go from TORVA whatever the end.
        // The intake mark first: the station that fetched the package for
        // this run lets it go as soon as it has started it. Another
        // station's intake of the shop meanwhile owns what TORVA holds: it
        // is left to it (the package stays kept for the next fetch).
        const fs::path sc = sys::resolve_path(r.SCIEZKA);
        std::error_code ec;
        const auto przyjecie = exchange::zajmij_przyjecie_paczki(sc, 120);
        if (!przyjecie) {
            do_logu("sklep " + std::to_string(numer) +
                    std::string(": paczka sklepu nie dołączona, pobieranie w toku na innym stanowisku"_mz));
        } else {
            if (exchange::scal_paczke_korvela()) {
                sys::remove_file(sys::resolve_path(sc / "BLAD.QL"), ec);
            } else {
                do_logu("sklep " + std::to_string(numer) + std::string(": paczka sklepu nie dołączona"_mz));
            }
            for (const std::string& p : exchange::pliki_paczki_korvela(numer, r.STACJA))
                sys::remove_file(sys::resolve_path(sc / "TORVA" / p), ec);
            // A header of another shop's package, refused, goes as well.
            for (const auto& e : sys::list_files(sc / "TORVA", "XX*.DBF")) sys::remove_file(sc / "TORVA" / e.name, ec);
        }
    }
    // 6. The end.
    QUIT1();
    return 0;
}

}  // namespace torva::korvel
