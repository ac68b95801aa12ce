/*
 * Reads sales and fiscal reports from shop registers into files and tables under the current
 * shop's directory. ODCZYT_SKLEPOW picks the shops, switches to each with ZMIENNE, locks the
 * shop's LACZA row and decides whether the shop can be read. It then draws the plan, opens the
 * link with START_POL and calls ODCZYT_HISTORII. ODCZYT_HISTORII reads each register's sales into
 * ODCZYTY and, for tool-served registers, calls CZYTAJ_RAPORTY, which stores daily fiscal reports
 * in RAP_FISK through RAPORTY_DO_BAZY. Two process-wide hooks, set by ustaw_import_odczytow and
 * ustaw_pobranie_paczki, do the follow-up import and the computerised shops' package fetch. Every
 * helper reads the shop path from rs().SCIEZKA, so ZMIENNE must run first.
 */
#include "devices/sales_readback.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/station.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/driver_file.h"
#include "devices/posnet.h"
#include "devices/session.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "devices/trading_hours.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "xbase/table.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace torva::devices {

using namespace torva::text::literals;
namespace fs = std::filesystem;
namespace key = console::key;
using core::rs;

namespace {

// Owned string from a converted literal, for concatenation.
std::string mz(std::string_view s) { return std::string(s); }

// A function-local static holds the import hook. It stays empty, and is then skipped, until
// ustaw_import_odczytow assigns one.
ImportOdczytow& import_odczytow() {
    static ImportOdczytow i;
    return i;
}

// Resolves a file name inside the current shop's directory.
fs::path w_sklepie(std::string_view nazwa) { return sys::resolve_path(rs().SCIEZKA + std::string(nazwa)); }

// Whole file as bytes. A missing file gives an empty string.
std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Lines with a trailing CR removed. A missing file gives no lines.
std::vector<std::string> linie(const fs::path& p) {
    std::vector<std::string> out;
    std::ifstream f(p, std::ios::binary);
    std::string l;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// Trimmed field text, or an empty string when the field is missing or the table is past its end.
std::string tekst(const xbase::Table& t, std::string_view pole) {
    int f = t.field_index(pole);
    return f < 0 || t.eof() ? std::string() : core::ALLTRIM(t.text(f));
}

// The current shop's registers 1-5 present in its KONFIG (K_n not blank),
// with their kinds (SIGMA_n) and, for a Posnet register, its address.
// Nothing when KONFIG does not open.
struct Rejestr {
    // Register number 1 to 5. rodzaj is the first character of SIGMA_n, or ' ' when that field is
    // blank.
    int numer = 0;
    char rodzaj = ' ';
    KasaPosnet posnet;
};
// The area selected on entry is restored on both the failure and the success path, so callers keep
// their current table.
std::optional<std::vector<Rejestr>> kasy_sklepu() {
    auto& wa = core::obszary();
    int obszar = wa.selected();
    wa.select(0);
    if (!sys::file_exists(w_sklepie("KONFIG.DBF")) ||
        !core::OTWORZ_DBF(rs().SCIEZKA + "KONFIG", true, 5, core::otwarcie_w_tle())) {
        wa.select(obszar);
        return std::nullopt;
    }
    xbase::Table* t = wa.table();
    t->go_top();
    const KonfigSklepu konfig = czytaj_konfig(*t, "");
    std::vector<Rejestr> k;
    for (int n = 1; n <= 5; ++n) {
        if (tekst(*t, "K_" + std::to_string(n)).empty()) continue;
        std::string s = tekst(*t, "SIGMA_" + std::to_string(n));
        k.push_back({n, s.empty() ? ' ' : s[0], kasa_posnet(konfig, n)});
    }
    wa.close();
    wa.select(obszar);
    return k;
}

// Whether the current shop is excluded from the regular readings (CZYNNY "*").
bool wylaczony() {
    // False also when KONFIG is missing or does not open.
    auto& wa = core::obszary();
    int obszar = wa.selected();
    wa.select(0);
    bool w = false;
    if (sys::file_exists(w_sklepie("KONFIG.DBF")) &&
        core::OTWORZ_DBF(rs().SCIEZKA + "KONFIG", true, 5, core::otwarcie_w_tle())) {
        wa.table()->go_top();
        w = tekst(*wa.table(), "CZYNNY") == "*";
        wa.close();
    }
    wa.select(obszar);
    return w;
}

// Whether this station has a modem record with a port (KONF_MOD).
bool stacja_ma_modem() {
    // The first KONF_MOD record whose upper-cased STACJA matches this station decides the result.
    // The station has a modem only when that record's COM is not blank.
    auto& wa = core::obszary();
    int obszar = wa.selected();
    wa.select(0);
    bool jest = false;
    if (sys::file_exists(sys::resolve_path("KONF_MOD.DBF")) &&
        core::OTWORZ_DBF("KONF_MOD", true, 5, core::otwarcie_w_tle())) {
        xbase::Table* t = wa.table();
        std::string ja = core::mz_upper(core::ALLTRIM(rs().XSTACJA));
        for (t->go_top(); !t->eof(); t->skip())
            if (core::mz_upper(tekst(*t, "STACJA")) == ja) {
                jest = !tekst(*t, "COM").empty();
                break;
            }
        wa.close();
    }
    wa.select(obszar);
    return jest;
}

// The shop's driver file names a modem link.
bool przez_modem() {
    // False when this station's .MOD file is absent from the shop directory.
    fs::path mod = w_sklepie(core::ALLTRIM(rs().XSTACJA) + ".MOD");
    return sys::file_exists(mod) && lacze_modemowe(czytaj(mod));
}

// Uses the console's sleep when a console exists, otherwise a plain process sleep.
void pauza(int ms) {
    if (console::has_console()) console::console().sleep_ms(ms);
    else sys::sleep_ms(static_cast<std::uint64_t>(ms));
}

// A mark at the start of a plan row.
void znak(int wiersz, std::string_view z1, std::string_view z2, bool cicho) {
    // Quiet mode, a negative row or a missing console draw nothing. ODCZYT_HISTORII passes -1 when
    // it has no plan rows.
    if (wiersz < 0 || cicho || !console::has_console()) return;
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("B/GR*");
    s.put(wiersz, kKolumnaZnaku, std::string(z1), a);
    s.put(wiersz, kKolumnaZnaku + 3, std::string(z2), a);
    console::console().refresh();
}

}  // namespace

// Replaces the import hook that ODCZYT_HISTORII calls after a non-quiet read.
void ustaw_import_odczytow(ImportOdczytow import) { import_odczytow() = std::move(import); }

namespace {
// Holds the hook that ODCZYT_SKLEPOW calls for computerised shops. It stays empty until set.
PobraniePaczki& pobranie_paczki() {
    static PobraniePaczki p;
    return p;
}
}  // namespace

void ustaw_pobranie_paczki(PobraniePaczki pobranie) { pobranie_paczki() = std::move(pobranie); }

// TORVA_KORVEL overrides the program name only when it is set and not empty.
std::string program_korvel() {
    const char* p = std::getenv("TORVA_KORVEL");
    return p && *p ? std::string(p) : std::string("korvel");
}

// Starts the program detached with the station, the shop number and "F". A start failure is
// reported unless quiet and turns into false.
bool uruchom_korvel(const std::string& sklep, bool cicho) {
    try {
        sys::start_detached({program_korvel(), rs().STACJA, sklep, "F"});
        return true;
    } catch (const std::exception& e) {
        if (!cicho) core::KOMUNIK({mz("Nie można uruchomić programu KORVEL"_mz), e.what()});
        return false;
    }
}

// Merges data saved after a failed read: ODC_KASY.n is appended to Z_KASY.n and then deleted. Both
// files must exist. When the append fails the leftover stays for a later call. Returns true only
// when the data was merged.
bool DANE_Z_AWARII(int kasa) {
    const std::string n = std::to_string(kasa);
    fs::path awaria = w_sklepie("ODCZYTY/ODC_KASY." + n), odczyt = w_sklepie("ODCZYTY/Z_KASY." + n);
    if (!sys::file_exists(awaria) || !sys::file_exists(odczyt)) return false;
    {
        std::ifstream z(awaria, std::ios::binary);
        const std::string kopia((std::istreambuf_iterator<char>(z)), {});
        if (!core::zapisz_plik(odczyt, kopia, sys::WriteMode::Append)) return false;  // the copy stays for the next run
    }
    std::error_code ec;
    sys::remove_file(awaria, ec);
    return true;
}

std::string PODAJ_DANE(const fs::path& plik) {
    std::vector<std::string> l = linie(plik);
    // The fourth line is the tool's data line. Fewer than four lines, or a fourth line not
    // starting with "$", give an empty string.
    return l.size() >= 4 && l[3].starts_with("$") ? l[3] : std::string();
}

// Adds report lines from WYJSCIE.TXT to the open RAP_FISK table. It returns true when a line's
// date is already stored for this register, which tells the caller to stop going back. It also
// returns true when the file or table is missing. ostatnia carries the last appended date across
// calls.
bool RAPORTY_DO_BAZY(int kasa, std::string& ostatnia) {
    fs::path plik = w_sklepie("WYJSCIE.TXT");
    if (!sys::file_exists(plik)) {
        core::KOMUNIK({mz("NIE MOŻNA OTWORZYĆ PLIKU RAPORTÓW"_mz)});
        return true;
    }
    xbase::Table* t = core::obszary().table("RAP_FISK");
    if (!t) return true;
    const std::string dzis = sys::today().text(), k = core::pad_left(std::to_string(kasa), 2);
    bool koniec = false;
    for (const std::string& l : linie(plik)) {
        // Only "$" lines whose element 2 is "1" are report lines. Element 4 holds the date as
        // YY?MM?DD.
        if (!l.starts_with("$") || core::ALLTRIM(ELEMENT(l, 2)) != "1") continue;
        std::string d = core::ALLTRIM(ELEMENT(l, 4));
        if (d.size() < 8) continue;
        int rr = std::atoi(d.substr(0, 2).c_str());
        // Years below 80 belong to the 2000s and the rest to the 1900s: "79" becomes 2079 and "80"
        // becomes 1980. Today's report is skipped, as it may still change.
        std::string data = (rr < 80 ? "20" : "19") + d.substr(0, 2) + d.substr(3, 2) + d.substr(6, 2);
        if (data == dzis) continue;
        bool zapisany = false;
        // A line dated the same as the last appended one is not looked up, so several reports of
        // one day are all appended.
        if (data != ostatnia) {
            // The key is the YYYYMMDD date plus the register number padded to two characters, so
            // register 3 becomes " 3".
            t->seek(data + k, true);
            zapisany = !t->eof() && t->text(t->field_or_throw("DATA")) == data && t->text(t->field_or_throw("KASA")) == k;
        }
        if (zapisany) {
            koniec = true;
            continue;
        }
        core::obszary().select("RAP_FISK");
        // A line whose record cannot be appended within the retry count is dropped, and later
        // lines are still processed.
        if (!core::APPEND_B(5)) continue;
        core::Decimal suma;
        // WARTOSC is the sum of elements 6 to 12 divided by 100 to two decimals: elements summing
        // to 12345 store 123.45. Elements that do not parse are left out of the sum.
        for (int f = 6; f <= 12; ++f)
            if (auto v = core::Decimal::parse(core::ALLTRIM(ELEMENT(l, f)))) suma += *v;
        t->set_text(t->field_or_throw("KASA"), k);
        t->set_text(t->field_or_throw("DATA"), data);
        t->set_text(t->field_or_throw("NR_RAP"), core::ALLTRIM(ELEMENT(l, 3)));
        t->set_text(t->field_or_throw("REKORD"), core::ALLTRIM(ELEMENT(l, 1)));
        if (auto p = core::Decimal::parse(core::ALLTRIM(ELEMENT(l, 5)))) p->to_field(*t, t->field_or_throw("PARAGONY"));
        core::Decimal::divide(suma, core::Decimal::whole(100), 2).to_field(*t, t->field_or_throw("WARTOSC"));
        t->set_text(t->field_or_throw("GENER"), "2");
        core::ODBLOK("RAP_FISK");
        ostatnia = data;
    }
    return koniec;
}

// Reads one register's fiscal reports into RAP_FISK, creating the table first when it does not
// exist. An empty table pulls everything with REKORMAX. A filled table asks ONRREKOR for the
// newest record number and then reads backwards with ODANEREK until RAPORTY_DO_BAZY meets an
// already stored day or a tool fails. Every path releases the table and closes its area.
void CZYTAJ_RAPORTY(int kasa, bool cicho) {
    core::RunState& r = rs();
    const std::string n = std::to_string(kasa), dzis = sys::today().text();
    // 1. The modem that refused the fiscal memory: tried again on Mondays.
    fs::path zly = w_sklepie("ZLY_MOD.QL");
    if (sys::file_exists(zly)) {
        // While the marker file exists, the read is skipped except on a weekday() of 1 that is not
        // the day the marker was written. On such a day the marker is removed and the read is
        // tried again.
        if (sys::today().weekday() != 1 || core::ALLTRIM(czytaj(zly)).substr(0, 8) == dzis) return;
        std::error_code ec;
        sys::remove_file(zly, ec);
    }
    auto& wa = core::obszary();
    const store::TableSpec& spec = *store::find_table(store::Home::Shop, "RAP_FISK");
    fs::path katalog = sys::resolve_path(r.SCIEZKA);
    if (!store::table_exists(katalog, spec)) store::create_table(katalog, spec, {}, {r.NRMAG, false, false});
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = "RAP_FISK";
    if (!core::OTWORZ_DBF(r.SCIEZKA + "RAP_FISK", true, 5, o)) return;
    xbase::Table* t = wa.table();
    if (!t->orders().empty()) t->set_order(1);
    // Closes RAP_FISK wherever it was opened. Each early return goes through it after the table
    // has been opened.
    auto zamknij = [&] {
        if (int a = wa.area_of("RAP_FISK")) wa.close(a);
    };
    std::string ostatnia;
    if (t->record_count() == 0) {
        // 2. First use: every record the register holds.
        if (!core::CHRON_DBF(5)) return zamknij();
        std::optional<core::SavedArea> box;
        // Each call replaces the previous box with a new centred two-line box. Quiet mode or no
        // console shows nothing.
        auto okno = [&](const std::string& l1, const std::string& l2) {
            if (cicho || !console::has_console()) return;
            if (box) core::REST_EK(*box);
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            ro.shadow = true;
            box = core::RAMKA(10, 20, 13, 59, ro);
            auto& s = console::console().screen();
            s.put(11, 20 + (40 - static_cast<int>(l1.size())) / 2, l1, console::parse_colour("W+/B"));
            s.put(12, 20 + (40 - static_cast<int>(l2.size())) / 2, l2, console::parse_colour("W+/B"));
            console::console().refresh();
        };
        okno(mz("ODCZYT PAMIĘCI FISKALNEJ Z KASY "_mz) + n, mz("Proszę czekać..."_mz));
        NAGLOWEK("WEJSCIE.TXT", n);
        int kod = URUCHOM_NARZEDZIE({"REKORMAX.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"});
        if (kod == 0) {
            okno(mz("AKTUALIZACJA ZAPISÓW Z KASY "_mz) + n, "");
            RAPORTY_DO_BAZY(kasa, ostatnia);
        } else if (kod == 45) {
            try {
                sys::write_whole(zly, dzis);
            } catch (const std::exception&) {
            }
            if (box) core::REST_EK(*box);
            box.reset();
            if (!cicho)
                core::KOMUNIK({"OPROGRAMOWANIE MODEMU KASOWEGO", mz("NIE ZEZWALA NA ODCZYT PAMIĘCI"_mz),
                               "FISKALNEJ KASY !", "", mz("SKONTAKTUJ SIĘ Z SERWISEM ELZABU"_mz),
                               "W CELU ZAKTUALIZOWANIA OPROGRAMOWANIA", "MODEMU KASOWEGO.",
                               mz("( BŁĄD MODEMU KASOWEGO NR 45 )"_mz)});
        } else {
            BLEDY(kod, cicho ? kod : 0, "CZYTAJ_RAPORTY", __LINE__);
        }
        if (box) core::REST_EK(*box);
        core::ODBLOK("RAP_FISK");
        return zamknij();
    }
    // 3. Later reads: nothing once the hourly sales hold today.
    wa.select(0);
    if (sys::file_exists(w_sklepie("GODZINY.DBF")) &&
        core::OTWORZ_DBF(r.SCIEZKA + "GODZINY", true, 5, core::otwarcie_w_tle())) {
        xbase::Table* g = wa.table();
        if (!g->orders().empty()) g->set_order(1);
        // A record for today in GODZINY means today's hourly sales are already there, and the
        // reports are not read again.
        bool dzisiaj = g->seek(dzis);
        wa.close();
        if (dzisiaj) return zamknij();
    }
    wa.select("RAP_FISK");
    if (!core::CHRON_DBF(5)) return zamknij();
    NAGLOWEK("WEJSCIE.TXT", n);
    int kod = URUCHOM_NARZEDZIE({"ONRREKOR.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"});
    // A failing ONRREKOR leaves ostatni at 0, so the loop below does not run.
    int ostatni = kod == 0 ? std::atoi(core::ALLTRIM(ELEMENT(PODAJ_DANE(w_sklepie("WYJSCIE.TXT")), 1)).c_str()) : 0;
    if (kod != 0) BLEDY(kod, cicho ? kod : 0, "CZYTAJ_RAPORTY", __LINE__);
    // Starts at the record before the newest, so the newest record is not read.
    for (int rekord = ostatni - 1; rekord >= 1; --rekord) {
        NAGLOWEK("WEJSCIE.TXT", n, std::to_string(rekord));
        kod = URUCHOM_NARZEDZIE({"ODANEREK.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT"});
        if (kod != 0) {
            BLEDY(kod, cicho ? kod : 0, "CZYTAJ_RAPORTY", __LINE__);
            break;
        }
        if (RAPORTY_DO_BAZY(kasa, ostatnia)) break;
    }
    core::ODBLOK("RAP_FISK");
    zamknij();
}

// wiersz is the plan row of the first register, with row i below it for the i-th register read;
// without it a centred box is used. lista limits the read to the given register numbers. On the
// first failing register it closes everything except LACZA, ends the link if zamknij is set and
// returns false, so later registers are not read.
bool ODCZYT_HISTORII(std::optional<int> wiersz, bool zamknij, bool cicho, const std::vector<int>* lista) {
    core::RunState& r = rs();
    auto kasy = kasy_sklepu();
    if (!kasy || kasy->empty()) {
        if (!cicho) core::KOMUNIK({"Brak konfiguracji kas dla sklepu"});
        return false;
    }
    std::optional<core::SavedArea> box;
    if (!wiersz && !cicho && console::has_console()) {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        box = core::RAMKA(10, 18, 12, 61, ro);
    }
    bool dobrze = true;
    int i = 0;
    for (const Rejestr& k : *kasy) {
        if (lista && std::find(lista->begin(), lista->end(), k.numer) == lista->end()) continue;
        const int w = wiersz ? *wiersz + i : -1;
        ++i;
        const std::string n = std::to_string(k.numer);
        if (box) {
            // In box mode, data left by a failed earlier read is merged before the register is
            // read again. ODCZYT_SKLEPOW already does this itself before calling with a plan row.
            if (!wiersz) DANE_Z_AWARII(k.numer);
            std::string t = mz("ODCZYT POZYCJI SPRZEDAŻY Z KASY NUMER "_mz) + n;
            console::console().screen().put(11, 20, core::pad_right(t, 40), console::parse_colour("W+/B"));
            console::console().refresh();
        }
        znak(w, "   ", " ->", cicho);
        int kod = 0;
        if (k.rodzaj == 'P') {
            // The register's sales buffer into ODCZYTY/Z_KASYP.<n>; its layer
            // shows its own errors.
            kod = CZYTAJ_BUFOR_POSNET(k.posnet, r.SCIEZKA);
        } else {
            NAGLOWEK("WEJSCIE.TXT", n);
            kod = URUCHOM_NARZEDZIE({"OPSPROZN.EXE", "WEJSCIE.TXT", "ODCZYTY/Z_KASY." + n});
        }
        if (kod != 0) {
            dobrze = false;
            znak(w, " X ", " ->", cicho);
            // The error is shown here only for tool-served registers, and only for a positive
            // code.
            if (kod > 0 && k.rodzaj != 'P' && !cicho) BLEDY(kod, 0, "ODCZYT_HISTORII", __LINE__);
            if (box) core::REST_EK(*box);
            core::obszary().close_all_except("LACZA");
            if (zamknij) {
                pauza(1200);
                KONIEC_POL(wiersz, cicho);
            }
            return false;
        }
        znak(w, " ■ "_mz, "   ", cicho);
        // A Posnet register's daily reports come with its sales buffer.
        if (k.rodzaj != 'P') CZYTAJ_RAPORTY(k.numer, cicho);
    }
    if (box) core::REST_EK(*box);
    core::obszary().close_all_except("LACZA");
    if (zamknij) {
        pauza(1200);
        // The row after the last register read is the plan's disconnect row: with three registers
        // starting at 10 it is row 13.
        KONIEC_POL(wiersz ? std::optional<int>(*wiersz + i) : std::nullopt, cicho);
    }
    const std::string sklep = std::to_string(r.NRMAG);
    // A non-quiet read runs the import hook in-process. A quiet read starts the external program
    // instead and pauses briefly.
    if (!cicho) {
        if (import_odczytow()) import_odczytow()(sklep);
    } else {
        uruchom_korvel(sklep, true);
        pauza(200);
    }
    return dobrze;
}

// Draws the top-right link banner. rodzaj 3 selects the double-line arrow, and rodzaj 1 selects
// the register label.
void Z_KASAMI(int rodzaj) {
    if (!console::has_console()) return;
    auto& s = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(0, 56, 4, 79, ro);
    console::Attr a = console::parse_colour("GR+/B"), b = console::parse_colour("W+/B");
    s.fill({1, 57, 3, 78}, ' ', b);
    s.put(1, 58, "TORVA", a);
    s.put(2, 57, " CENTRUM ", a);
    s.put(2, 66, rodzaj == 3 ? mz("═══>"_mz) : mz("───>"_mz), b);
    s.put(1, 72, rodzaj == 1 ? "  Kasa" : "VEDUV", a);
    console::console().refresh();
}

namespace {

// The shop's LACZA row locked and this station written into it; the table
// stays open under LACZA. False when the row is held by another station.
bool zablokuj_lacze(const std::string& numer) {
    auto& wa = core::obszary();
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = "LACZA";
    if (!sys::file_exists(sys::resolve_path("LACZA.DBF")) || !core::OTWORZ_DBF("LACZA", true, 5, o)) return false;
    xbase::Table* t = wa.table();
    for (t->go_top(); !t->eof(); t->skip()) {
        // The row is matched on VEDUV equal to the shop number. If the row is locked elsewhere, or
        // no row matches, the table is closed and the result is false.
        if (tekst(*t, "VEDUV") != numer) continue;
        if (t->lock_record() != xbase::LockStatus::Ok) break;
        int f = t->field_index("STACJA");
        if (f >= 0) {
            // The station name is written and committed, which records who holds the link while
            // the row lock is kept.
            t->set_text(f, rs().XSTACJA);
            t->commit();
        }
        return true;
    }
    wa.close();
    return false;
}

// Releases the row lock and closes LACZA if it is open. Calling it with LACZA closed does nothing.
void zwolnij_lacze() {
    auto& wa = core::obszary();
    if (int a = wa.area_of("LACZA")) {
        wa.table(a)->unlock_all();
        wa.close(a);
    }
}

// The plan of a shop's reading (interactive): its rows from row 8; the row
// of the first register is 10.
core::SavedArea plan(const std::string& sklep, const std::vector<Rejestr>& kasy) {
    auto& s = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    // The frame's last inner row is 10 + registers + 2. With three registers, row 8 is the title,
    // 9 the connect step, 10 to 12 the registers, 13 the disconnect step and 14 the update step,
    // and the fill reaches row 15.
    const int dol = 10 + static_cast<int>(kasy.size()) + 2;
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    Z_KASAMI(1);
    core::RAMKA(7, 0, dol + 1, 44, ro);
    console::Attr a = console::parse_colour("W+/B");
    s.fill({8, 1, dol, 43}, ' ', a);
    s.put(8, 1, mz(" KOMUNIKACJA ZE SKLEPEM NR  "_mz) + sklep, console::parse_colour("GR+/B"));
    // Inside the frame: a step's mark (3 columns), its arrow (3), a blank
    // and its text.
    const std::string odstep(7, ' ');
    s.put(9, 1, mz("    -> NAWIĄZYWANIE POŁĄCZENIA"_mz), a);
    int w = 10;
    for (const Rejestr& k : kasy) s.put(w++, 1, odstep + mz("ODCZYT SPRZEDAŻY Z KASY "_mz) + std::to_string(k.numer), a);
    s.put(w++, 1, odstep + mz("ROZŁĄCZANIE POŁĄCZENIA"_mz), a);
    s.put(w, 1, odstep + mz("AKTUALIZACJA SPRZEDAŻY"_mz), a);
    console::console().refresh();
    return pod;
}

// KONIEC.QL in the working directory stops a run even without a console. Otherwise Esc or F10 stop
// it.
bool przerwano() {
    if (sys::file_exists(sys::resolve_path("KONIEC.QL"))) return true;
    if (!console::has_console()) return false;
    int k = console::console().wait_key(0);
    return k == key::Esc || k == key::F10;
}

}  // namespace

// Reads every chosen shop in turn. automat takes the list from CZYNNE_ZIREZU. The chooser's "all"
// option takes only the shops flagged in CZYNNE[1]. po_sklepie is called after each shop actually
// read, and only in quiet mode.
void ODCZYT_SKLEPOW(bool automat, bool cicho, const std::function<void(const std::string& numer)>& po_sklepie) {
    core::RunState& r = rs();
    std::vector<core::SklepTab> sklepy;
    if (automat) {
        sklepy = r.CZYNNE_ZIREZU;
    } else {
        int n = core::WYBIERZ_SKLEP(false, true, 2);
        if (n == 0) return;
        if (n == core::kWszystkieSklepy) {
            for (std::size_t i = 0; i < r.TAB_S.size(); ++i)
                if (i < r.CZYNNE[1].size() && r.CZYNNE[1][i]) sklepy.push_back(r.TAB_S[i]);
        } else if (n <= static_cast<int>(r.TAB_S.size())) {
            sklepy.push_back(r.TAB_S[static_cast<std::size_t>(n - 1)]);
        }
    }
    const bool modem = stacja_ma_modem();
    // A shop chosen alone that cannot be read is said; the loop over all
    // shops passes such shops over in silence.
    const bool jeden = !automat && sklepy.size() == 1;
    bool pierwszy = true;
    for (const core::SklepTab& sklep : sklepy) {
        // The stop check runs only between shops, never before the first.
        if (!pierwszy && przerwano()) break;
        pierwszy = false;
        // ZMIENNE switches the current shop. When it fails, the shop is skipped before LACZA is
        // touched.
        if (!core::ZMIENNE(sklep.numer)) continue;
        r.VEDUV = sklep.nazwa;
        if (!zablokuj_lacze(sklep.numer)) {
            if (jeden && !cicho) core::KOMUNIK({mz("Trwa połączenie."_mz)});
            continue;
        }
        if (sklep.skomputeryzowany) {
            // A computerised shop sends its package instead.
            if (pobranie_paczki()) pobranie_paczki()(cicho);
            zwolnij_lacze();
            core::obszary().close_all();
            continue;
        }
        auto kasy = kasy_sklepu();
        if ((!kasy || kasy->empty()) && jeden && !cicho) core::KOMUNIK({"Brak konfiguracji kas dla sklepu"});
        bool pomin = !LACZYC_SKLEP(r.SCIEZKA) || wylaczony() || !kasy || kasy->empty() || sklep.skomputeryzowany;
        // Only a shop reached through the modem needs this station's modem.
        if (!pomin && przez_modem() && !modem) {
            if (!cicho) core::KOMUNIK({"Z tego stanowiska odczyt", mz("sprzedaży nie jest możliwy"_mz)});
            pomin = true;
        }
        if (pomin) {
            zwolnij_lacze();
            continue;
        }
        bool awaria = false;
        // DANE_Z_AWARII is written first so that it runs for every register. With the operands
        // reversed, || would skip every call after the first true result.
        for (const Rejestr& k : *kasy) awaria = DANE_Z_AWARII(k.numer) || awaria;
        std::optional<core::SavedArea> pod;
        if (!cicho && console::has_console()) pod = plan(sklep.numer, *kasy);
        if (!START_POL(10, cicho, "LACZA")) {
            // When the link cannot be opened but leftover data was merged, the program is still
            // started so the merged data gets processed.
            if (awaria) uruchom_korvel(sklep.numer, cicho);
        } else {
            pauza(1200);
            std::vector<int> numery;
            for (const Rejestr& k : *kasy) numery.push_back(k.numer);
            core::obszary().close_all_except("LACZA");
            // The plan's first register row is 10, so ODCZYT_HISTORII marks rows that match the
            // screen drawn by plan.
            ODCZYT_HISTORII(10, true, cicho, &numery);
        }
        if (pod) core::REST_EK(*pod);
        zwolnij_lacze();
        core::obszary().close_all();
        if (cicho && po_sklepie) po_sklepie(sklep.numer);
    }
}

// Switches to each listed shop to check whether its driver file names a modem link. It then
// switches back to the shop current on entry when that number was above 0. The result is true when
// no listed shop needs a modem or when this station has one.
bool modem_wystarczy(const std::vector<std::string>& numery) {
    const int byl = rs().NRMAG;
    bool modem = false;
    for (const std::string& n : numery)
        if (core::ZMIENNE(n) && przez_modem()) modem = true;
    if (byl > 0) core::ZMIENNE(byl);
    return !modem || stacja_ma_modem();
}

}  // namespace torva::devices
