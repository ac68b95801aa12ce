/*
 * Keeps the head office's record of which program files its computerised shops still have to
 * receive, and packs shop sales for a diskette. D_SKLEPU.DBF holds the older dispatch, with one
 * row a shop and one mark column a file. NA_SKLEP.DBF holds the newer dispatch, with one row for
 * each shop and file of the NA_SKLEP folder. Both lists are changed only while their whole file is
 * locked, which trzymana waits for. Every function reads the shared run state core::rs(): the shop
 * lists, the selected shop NRMAG and its folder. CO_WYSLAC2 must run first with `pierwszy` set to
 * record the operator's choice; later calls read that choice, and a marking call records it as
 * sent.
 */
#include "exchange/program_dispatch.h"

#include "core/archives.h"
#include "core/print_choice.h"
#include "devices/driver_file.h"
#include "stock/analysis_kit.h"
#include "console/keys.h"
#include "core/carrier.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "console/console.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "exchange/package_merge.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace torva::exchange {

namespace fs = std::filesystem;
using namespace torva::text::literals;

// Returns quietly when the schema has no D_SKLEPU entry. The table is opened twice: first
// read-only, to test its structure, then shared and locked, to append the missing rows.
void TWORZ_D_SKLEPU() {
    const fs::path root = sys::resolve_path(".");
    const store::TableSpec* spec = store::find_table(store::Home::Root, "D_SKLEPU");
    if (!spec) return;
    store::create_table(root, *spec, store::Chain{});
    const fs::path dbf = root / "D_SKLEPU.DBF";
    {
        // The read-only handle lives only in this scope and is closed before przebuduj_tabele. The
        // rebuilt structure takes the schema's fields in the schema's order.
        auto o = xbase::Table::open(dbf, {.shared = true, .read_only = true});
        // A missing STER1 is the only sign of an old structure here. A table that has STER1 but
        // lacks another schema column is not rebuilt.
        if (o.table && o.table->field_index("STER1") < 0) {
            o.table->close();
            std::vector<xbase::FieldSpec> struktura;
            for (const auto& f : spec->fields)
                struktura.push_back({std::string(f.name), f.type, f.length, f.decimals});
            core::przebuduj_tabele(dbf, struktura);
        }
    }
    auto o = xbase::Table::open(dbf, {.shared = true});
    if (!o.table) return;
    xbase::Table& t = *o.table;
    // Without the file lock no row is added, so two stations cannot both append the same shop.
    if (t.lock_file() != xbase::LockStatus::Ok) return;
    const int fv = t.field_index("VEDUV");
    // Holds the trimmed codes of the live rows and of each row appended below, so every code gets
    // one row. For example, two shops sharing the code "AB" add a single row.
    std::set<std::string> sa;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted()) sa.insert(core::ALLTRIM(t.text(fv)));
    for (const auto& s : core::rs().LISTA_SKLEPOW) {
        if (!s.aktywny || !s.skomputeryzowany || s.inny) continue;
        const std::string skrot = core::ALLTRIM(s.skrot);
        if (skrot.empty() || sa.count(skrot)) continue;
        // A failed append ends the loop; the rows already committed stay.
        if (t.append_blank() != xbase::LockStatus::Ok) break;
        t.set_text(fv, skrot);
        t.commit();
        sa.insert(skrot);
    }
    t.close();
}

// Gives no answer for a date that does not parse, or while today's month is 11, 12 or 1. Example:
// "20231115" checked in May gives 2023 + 1 = 2024, which matches a trimmed version of "2024";
// "20230610" in May gives 2023 and no match.
std::optional<bool> wersje_zgodne(std::string_view data_programu, int miesiac, std::string_view wersja_torvau) {
    const auto d = sys::Date::parse(data_programu);
    if (!d || miesiac == 11 || miesiac == 12 || miesiac == 1) return std::nullopt;
    const int rok = d->year + (d->month >= 11 ? 1 : 0);
    return std::to_string(rok) == core::ALLTRIM(wersja_torvau);
}

// Returns true, as if the versions agreed, whenever no comparison can be made: the package table
// cannot be opened, it lacks NAZWA or DATA, or wersje_zgodne gives nothing. Only a proven mismatch
// gives false.
bool POPRAWNA_WERSJA_SKLEPU(bool bez_ekranu) {
    core::RunState& r = core::rs();
    std::string data;
    {
        auto o = xbase::Table::open(sys::resolve_path(r.SCIEZKA) / "TORVA" / "DATY_PL.DBF",
                                    {.shared = true, .read_only = true});
        if (!o.table) return true;
        xbase::Table& t = *o.table;
        const int fn = t.field_index("NAZWA"), fd = t.field_index("DATA");
        if (fn < 0 || fd < 0) return true;
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted() && core::ALLTRIM(t.text(fn)) == "VEDUV.EXE") {
                data = core::ALLTRIM(t.text(fd));
                break;
            }
    }
    const auto w = wersje_zgodne(data, sys::today().month, r.WERSJA_TORVAU);
    if (!w || *w) return true;
    // When running without a screen, the mismatch is written to the merge log with the shop
    // number, so no message waits for a key.
    if (bez_ekranu || core::screen_kit().unattended) {
        do_logu_scalania("Sklep " + std::to_string(r.NRMAG) + std::string(": brak zgodności wersji"_mz));
        return false;
    }
    core::KOMUNIK({std::string("Brak zgodności wersji"_mz), "systemu \"VEDUV\" i systemu \"TORVA\" !",
                   std::string("Nie wszystkie dane będą poprawnie"_mz), "aktualizowane !",
                   std::string("Aby zapewnić poprawność transmisji"_mz), std::string("należy ujednolicić wersje systemów."_mz),
                   std::string("Naciśnij dowolny klawisz"_mz)});
    return false;
}

namespace {

// The records of a table dated `od` or later, into a table of the same
// structure made anew at `cel`.
void od_daty(const fs::path& z, const fs::path& cel, const std::string& od) {
    // The old target is removed first, so a source that cannot be opened leaves no stale copy
    // behind.
    std::error_code ec;
    sys::remove_file(cel, ec);
    auto zr = xbase::Table::open(z, {.shared = true, .read_only = true});
    if (!zr.table) return;
    xbase::Table& t = *zr.table;
    auto nowa = xbase::Table::create(cel, t.structure());
    if (!nowa.table) return;
    // A source without a DATA column yields an empty table of its structure.
    const int fd = t.field_index("DATA");
    const auto n = t.fields().size();
    for (t.go_top(); !t.eof(); t.skip()) {
        // A plain text comparison works as a date test for yyyymmdd texts of the same width:
        // "20240301" passes for od "20240215", while "20240214" does not.
        if (t.deleted() || fd < 0 || t.text(fd) < od) continue;
        nowa.table->append_blank();
        // Every field is copied as text by its index; the new table was created from the source's
        // structure, so the indexes match.
        for (std::size_t i = 0; i < n; ++i) nowa.table->set_text(static_cast<int>(i), t.text(static_cast<int>(i)));
        nowa.table->commit();
    }
    nowa.table->close();
}

}  // namespace

void TORVA_INFO() {
    core::RunState& r = core::rs();
    const int w = core::maly_wybor("  ZAKRES PRZEKAZU DANYCH",
                                   {" DANE OD DNIA ????       ", " KOMPLET DANYCH          "});
    // Choice 0 cancels. Choice 1 asks for a start date, beginning at today. Choice 2 leaves `od`
    // empty, which means the whole tables.
    if (w == 0) return;
    std::string od;
    if (w == 1) {
        core::Date d = *core::STOD(sys::today().text());
        if (!core::USTAL_DATE(d, "DANE OD DNIA")) return;
        od = core::DTOS(d);
    }
    if (!core::czekaj_na_nosnik('G', {std::string("WŁÓŻ DYSKIETKĘ DO \"G\""_mz), std::string("NACIŚNIJ ENTER"_mz)}))
        return;
    const auto g = core::katalog_nosnika('G');
    if (!g) return;
    const fs::path plus = sys::resolve_path("PLUS");
    // The saved screen area and the frame exist only when there is a console; without one the loop
    // runs silently.
    std::optional<core::ZachowanyObszar> zapis;
    const bool pokaz = console::has_console();
    if (pokaz) {
        zapis.emplace(10, 24, 13, 55);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(10, 24, 13, 55, o);
    }
    // `i` counts every shop of the list, skipped ones included, so the bar shows the position in
    // the list. For example, the 3rd of 12 shops fills 28*3/12 = 7 cells, and max(…,1) keeps the
    // divisor non-zero.
    std::size_t i = 0;
    const std::size_t ile = r.LISTA_SKLEPOW.size();
    for (const auto& s : r.LISTA_SKLEPOW) {
        ++i;
        const std::string n = std::to_string(s.numer);
        const fs::path sklep = sys::resolve_path("S_" + n);
        // A shop whose folder S_<n> has no GODZINY.DBF gets nothing on the carrier.
        if (!sys::file_exists(sklep / "GODZINY.DBF")) continue;
        if (pokaz) {
            auto& ekr = console::console().screen();
            ekr.put(11, 26, core::pad_right(s.nazwa, 28), console::parse_colour("W+/B"));
            ekr.put(12, 26, std::string(28 * i / std::max<std::size_t>(ile, 1), '\xDB'), console::parse_colour("W+/B"));
            console::console().refresh();
        }
        const fs::path cel = *g / ("S_" + n);
        sys::make_directories(cel);
        std::vector<std::string> maski;
        // With the whole tables, the masks name the shop's own files. With a start date, filtered
        // copies go into the shared PLUS folder and are packed in the same pass, before the next
        // shop's copies overwrite them.
        if (od.empty()) {
            maski = {"S_" + n + "\\GODZINY.DBF", "S_" + n + "\\KASY.DBF"};
        } else {
            sys::make_directories(plus);
            od_daty(sklep / "GODZINY.DBF", plus / "GODZINY.DBF", od);
            od_daty(sklep / "KASY.DBF", plus / "KASY.DBF", od);
            maski = {"PLUS\\GODZINY.DBF", "PLUS\\KASY.DBF"};
        }
        // Each shop's archive is G:\S_<n>\GODZINY.QL, holding GODZINY.DBF and KASY.DBF.
        core::R_CMPFILE(maski, (cel / "GODZINY.QL").string());
    }
}

}  // namespace torva::exchange

namespace torva::exchange {

namespace {

// A root table held under its file lock (5 s to get it); nullptr otherwise.
std::unique_ptr<xbase::Table> trzymana(const fs::path& p) {
    // Retries every 100 ms for up to 5 s, about 50 tries. It stops at once when the file does not
    // exist. A handle that opened but did not get the lock is closed before the next try, and the
    // caller receives the table already locked.
    const auto koniec = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto o = xbase::Table::open(p, {.shared = true});
        if (o.table && o.table->lock_file() == xbase::LockStatus::Ok) return std::move(o.table);
        if (o.table) o.table->close();
        if (!sys::file_exists(p) || std::chrono::steady_clock::now() >= koniec) return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// One file of the older dispatch. `plik` is the name sent to the shops. `program` is the file
// whose arrival in the root replaces it. `kolumna` is the D_SKLEPU column where a shop's "*" marks
// receipt. `slowo` is the word looked for in CO_WYSLAC's `co`. The array's order sets which file
// is offered first.
struct PlikStarejWysylki {
    const char* plik;
    const char* program;  // the new version lying in the root, or nullptr
    const char* kolumna;
    const char* slowo;
};
constexpr PlikStarejWysylki kStaraWysylka[] = {
    {"WYSYLKA.QL", nullptr, "STER", "WYSYLKA"},
    {"VEDUV.KOP", "VEDUV.EXE", "STER1", "VEDUV"},
    {"LUNDIREX.KOP", "LUNDIREX.EXE", "STER2", "LUNDIREX"},
};

// The owner's write permission given back to a file of the root (the file
// itself: a link there is refused with its name).
void zapisywalny(const fs::path& p) {
    // A file that does not exist is left alone, so the removals and renames below can call this
    // unconditionally.
    if (sys::file_exists(p)) sys::set_read_only(p, false);
}

}  // namespace

// Gives an empty text when D_SKLEPU.DBF cannot be locked within 5 s or has no VEDUV column.
std::string CO_WYSLAC(const std::string& skrot, bool oznacz, std::string_view co) {
    const fs::path root = sys::resolve_path(".");
    auto t = trzymana(root / "D_SKLEPU.DBF");
    if (!t) return {};
    const int fv = t->field_index("VEDUV");
    if (fv < 0) return {};
    // On success the table is left on the shop's row, so the text and set_text calls that follow
    // act on that row; on failure it is at eof.
    auto wiersz_sklepu = [&]() -> bool {
        for (t->go_top(); !t->eof(); t->skip())
            if (!t->deleted() && core::ALLTRIM(t->text(fv)) == core::ALLTRIM(skrot)) return true;
        return false;
    };
    std::string wynik;
    if (!oznacz) {
        // A program lying in the root starts a new round. Its column is blanked in every row, so
        // every shop waits again, and the program replaces the old file. For example, VEDUV.EXE
        // blanks STER1 and becomes VEDUV.KOP. WYSYLKA.QL has no program and is never replaced
        // here.
        for (const auto& s : kStaraWysylka) {
            if (!s.program || !sys::file_exists(root / s.program)) continue;
            const int f = t->field_index(s.kolumna);
            if (f >= 0) {
                for (t->go_top(); !t->eof(); t->skip())
                    if (!t->deleted()) t->set_text(f, " ");
                t->commit();
            }
            std::error_code ec;
            zapisywalny(root / s.plik);
            sys::remove_file(root / s.plik, ec);
            zapisywalny(root / s.program);
            sys::rename_replace(root / s.program, root / s.plik);
        }
        if (wiersz_sklepu())
            for (const auto& s : kStaraWysylka) {
                const int f = t->field_index(s.kolumna);
                // The result is the first file in array order that the shop has not marked "*" and
                // that still exists; a column missing from the table skips its file.
                if (f >= 0 && t->text(f) != "*" && sys::file_exists(root / s.plik)) {
                    wynik = s.plik;
                    break;
                }
            }
    } else {
        // Only the first word found, checked in the order WYSYLKA, LUNDIREX, VEDUV, is marked. For
        // example, "lundirex.kop" upper-cased marks STER2.
        const std::string c = core::mz_upper(std::string(co));
        for (const char* slowo : {"WYSYLKA", "LUNDIREX", "VEDUV"}) {
            if (c.find(slowo) == std::string::npos) continue;
            const PlikStarejWysylki* s = nullptr;
            for (const auto& x : kStaraWysylka)
                if (std::string_view(x.slowo) == slowo) s = &x;
            const int f = t->field_index(s->kolumna);
            // When the column or the shop's row is missing, nothing is marked and no file is
            // erased.
            if (f < 0 || !wiersz_sklepu()) break;
            t->set_text(f, "*");
            t->commit();
            bool czeka = false;
            // The file is erased only when every live row carries "*", that is, when every shop
            // has received it.
            for (t->go_top(); !t->eof(); t->skip())
                if (!t->deleted() && t->text(f) != "*") czeka = true;
            if (!czeka) {
                std::error_code ec;
                zapisywalny(root / s->plik);
                sys::remove_file(root / s->plik, ec);
            }
            break;
        }
    }
    t->close();
    return wynik;
}

// An empty text is the shop program's current directory, which is also what the operator's first
// menu choice gives. The name is trimmed and upper-cased first, so " veduv.exe " gives "".
std::optional<std::string> katalog_docelowy(std::string_view plik) {
    const std::string p = core::mz_upper(core::ALLTRIM(std::string(plik)));
    for (const char* n : {"VEDUV.EXE", "VESTRAN.EXE", "PELDAR.EXE", "LUNDIREX.EXE", "WYSYLKA.QL"})
        if (p == n) return std::string();
    if (p == "NORLIP.DLL") return std::string("WINEXE");
    if (p == "WYDRUK.EXE" || p == "START.EXE") return std::string("\\FONTY");
    return std::nullopt;
}

namespace {

// Built once, on first use. DATA_P and DATA_W hold 8-character dates, and STER holds "*" for a
// file chosen for sending.
const std::vector<xbase::FieldSpec>& struktura_na_sklep() {
    static const std::vector<xbase::FieldSpec> s{{"VEDUV", 'C', 5, 0},   {"PROGRAM", 'C', 12, 0},
                                                 {"DATA_P", 'C', 8, 0},  {"DATA_W", 'C', 8, 0},
                                                 {"KATALOG", 'C', 30, 0}, {"STER", 'C', 1, 0}};
    return s;
}

// An empty table is created and closed when the file is missing, then taken under the file lock.
// The result is nullptr when the lock is not obtained within 5 s.
std::unique_ptr<xbase::Table> na_sklep() {
    const fs::path p = sys::resolve_path("NA_SKLEP.DBF");
    if (!sys::file_exists(p)) {
        auto n = xbase::Table::create(p, struktura_na_sklep());
        if (n.table) n.table->close();
    }
    return trzymana(p);
}

struct Pola {
    int veduv, program, data_p, data_w, katalog, ster;
};
// Resolves the six column indexes once for each opened table, so the loops below use them
// directly.
Pola pola(const xbase::Table& t) {
    return {t.field_or_throw("VEDUV"),  t.field_or_throw("PROGRAM"), t.field_or_throw("DATA_P"),
            t.field_or_throw("DATA_W"), t.field_or_throw("KATALOG"), t.field_or_throw("STER")};
}

// The row of the shop and file (ALLTRIM compared); false when none.
bool znajdz(xbase::Table& t, const Pola& f, const std::string& sklep, const std::string& plik) {
    // On a match the cursor stays on the row found, for the caller's reads and writes. The shop
    // code must equal the trimmed VEDUV text exactly, while the file name is compared without
    // regard to case.
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted() && core::ALLTRIM(t.text(f.veduv)) == sklep &&
            core::mz_upper(core::ALLTRIM(t.text(f.program))) == core::mz_upper(plik))
            return true;
    return false;
}

// A shop this station can send to: a modem dialled on its own (DZWONKI 1),
// the mail link, or the network.
bool sklep_do_wysylki(const std::string& katalog) {
    // Reads only the first record of the shop's KONFIG.DBF, taking the column of this station
    // (XSTACJA).
    auto o = xbase::Table::open(sys::resolve_path(katalog) / "KONFIG.DBF", {.shared = true, .read_only = true});
    if (!o.table) return false;
    xbase::Table& t = *o.table;
    t.go_top();
    if (t.eof()) return false;
    const std::string l = core::mz_upper(devices::czytaj_konfig(t, core::rs().XSTACJA).kolumna_stacji);
    const int fd = t.field_index("DZWONKI");
    const int dzwonki = fd >= 0 ? std::atoi(core::ALLTRIM(t.text(fd)).c_str()) : 0;
    // An empty link or one containing "DYSK" refuses the shop even with DZWONKI 1. For example,
    // "INTERNET" gives true, and a modem link gives true with DZWONKI 1 but false with 2 or a
    // non-numeric value.
    if (l.empty() || l.find("DYSK") != std::string::npos) return false;
    return l.find("INTERNET") != std::string::npos || l.find("SIE") != std::string::npos || dzwonki == 1;
}

std::string data_pliku(const fs::path& p) {
    const auto i = sys::file_info(p);
    // Empty when the file's information cannot be read, for example when the file is gone.
    return i ? sys::local_time(i->modified).date.text() : std::string();
}

std::string data_pokaz(const std::string& dtos) {
    const auto d = core::STOD(core::ALLTRIM(dtos));
    // "b.d." stands in the lists for a date that is empty or does not parse.
    return d && !core::ALLTRIM(dtos).empty() ? core::data_tekst(*d) : std::string("b.d.");
}

// Step 5: the selected shop's chosen row.
std::string wybrany_dla_sklepu(std::string& parametr) {
    auto t = na_sklep();
    if (!t) return {};
    const Pola f = pola(*t);
    const std::string n = std::to_string(core::rs().NRMAG);
    std::string w;
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted() && core::ALLTRIM(t->text(f.veduv)) == n && t->text(f.ster) == "*") {
            // Only a plain file name of the folder NA_SKLEP: it names paths here and at the shop.
            const std::string plik = core::ALLTRIM(t->text(f.program));
            // A name holding a separator is skipped, not returned: "..\X" or "C:X" is passed over
            // for the next chosen row.
            if (plik.empty() || plik == "." || plik == ".." || plik.find_first_of("\\/:") != std::string::npos) continue;
            w = "NA_SKLEP\\" + plik;
            // `parametr` is set only when a row is found; otherwise the caller's value stays.
            parametr = core::ALLTRIM(t->text(f.katalog));
            break;
        }
    t->close();
    return w;
}

}  // namespace

std::string CO_WYSLAC2(bool oznacz, bool jeden_sklep, std::string& parametr, bool pierwszy) {
    core::RunState& r = core::rs();
    const fs::path katalog = sys::resolve_path("NA_SKLEP");
    // Every chosen row of the selected shop is recorded as sent and its "*" cleared. A file no
    // longer in NA_SKLEP leaves DATA_P empty, which later shows as "b.d.".
    if (oznacz) {
        auto t = na_sklep();
        if (!t) return {};
        const Pola f = pola(*t);
        const std::string n = std::to_string(r.NRMAG);
        for (t->go_top(); !t->eof(); t->skip())
            if (!t->deleted() && core::ALLTRIM(t->text(f.veduv)) == n && t->text(f.ster) == "*") {
                t->set_text(f.data_p, data_pliku(katalog / core::ALLTRIM(t->text(f.program))));
                t->set_text(f.data_w, sys::today().text());
                t->set_text(f.ster, " ");
            }
        t->commit();
        t->close();
        return {};
    }
    // Later calls of a run skip the dialogue and read the choice recorded by the first call.
    if (!pierwszy) return wybrany_dla_sklepu(parametr);
    const std::vector<sys::DirEntry> pliki = sys::list_files(katalog, "*.*");
    if (pliki.empty()) {
        core::KOMUNIK({std::string("BRAK PROGRAMÓW DO WYSYŁKI"_mz)});
        return {};
    }
    {
        // Every previous choice, for all shops, is cleared before the dialogue, so leaving it
        // later sends nothing.
        auto t = na_sklep();
        if (!t) return {};
        const Pola f = pola(*t);
        for (t->go_top(); !t->eof(); t->skip())
            if (!t->deleted()) {
                t->set_text(f.ster, " ");
                t->set_text(f.katalog, "");
            }
        t->commit();
        t->close();
    }
    std::vector<const core::SklepTab*> sklepy;
    // Candidates are computerised shops this station can reach. With `jeden_sklep` only the
    // selected shop qualifies, its number compared as text with NRMAG.
    for (const auto& s : r.TAB_S)
        if (s.skomputeryzowany && (!jeden_sklep || s.numer == std::to_string(r.NRMAG)) && sklep_do_wysylki(s.katalog))
            sklepy.push_back(&s);
    if (sklepy.empty()) {
        core::KOMUNIK({std::string("BRAK SKLEPÓW DO TRANSMISJI"_mz)});
        return {};
    }
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    std::vector<std::string> wiersze_plikow;
    for (const auto& p : pliki)
        wiersze_plikow.push_back(core::pad_right(p.name, 12) + " " + core::data_tekst(*core::STOD(sys::local_time(p.info.modified).date.text())));
    int start_pliku = 1;
    for (;;) {
        const auto wp = stock::lista(2, 2, 20, 27, std::string(" DO WYSŁANIA  DATA UTW."_mz), wiersze_plikow,
                                     std::string("Wskaż plik do przesłania na sklep, F10 - Rezygnacja"_mz), {}, start_pliku);
        // Position 0 means the list was left; otherwise it is the 1-based index into `pliki`.
        if (wp.pozycja == 0) return {};
        start_pliku = wp.pozycja;
        const std::string plik = pliki[static_cast<std::size_t>(wp.pozycja - 1)].name;
        std::vector<bool> znak(sklepy.size(), false);
        // Each shop's earlier DATA_P and DATA_W for this file are shown; a shop without a row
        // shows "b.d." twice.
        std::vector<std::pair<std::string, std::string>> daty(sklepy.size(), {"", ""});
        {
            auto t = na_sklep();
            if (!t) return {};
            const Pola f = pola(*t);
            for (std::size_t i = 0; i < sklepy.size(); ++i)
                if (znajdz(*t, f, sklepy[i]->numer, plik)) daty[i] = {t->text(f.data_p), t->text(f.data_w)};
            t->close();
        }
        int start = 1;
        bool dalej = false;
        for (;;) {
            std::vector<std::string> w;
            for (std::size_t i = 0; i < sklepy.size(); ++i)
                w.push_back(core::pad_right(sklepy[i]->nazwa, 15).substr(0, 15) + " " +
                            core::pad_right(data_pokaz(daty[i].first), 10) + " " +
                            core::pad_right(data_pokaz(daty[i].second), 10) + " " + (znak[i] ? "*" : " "));
            const auto ws = stock::lista(2, 30, 20, 70, "     VEDUV      DATA PROG. DATA WYS.  ?", w,
                                         std::string("ENTER:Typowanie do wysyłki :F2:Wysyłaj plik  :F5:Typuj wszystkie  :F10:Rezygnacja"_mz),
                                         {console::key::F2, console::key::F5}, start);
            if (ws.pozycja == 0) break;
            start = ws.pozycja;
            // F5 marks every shop, F2 goes on to send, and Enter toggles the current shop. Leaving
            // the list without F2 ends the dispatch with nothing recorded.
            if (ws.klawisz == console::key::F5) {
                std::fill(znak.begin(), znak.end(), true);
            } else if (ws.klawisz == console::key::F2) {
                dalej = true;
                break;
            } else {
                znak[static_cast<std::size_t>(ws.pozycja - 1)] = !znak[static_cast<std::size_t>(ws.pozycja - 1)];
            }
        }
        if (!dalej) return {};
        // The target directory at the shop.
        std::string cel;
        // A file known by name skips the question. Choice 1 leaves `cel` empty, the same as
        // katalog_docelowy's empty text.
        if (const auto k = katalog_docelowy(plik)) {
            cel = *k;
        } else {
            const int w = core::maly_wybor(" KATALOG DOCELOWY ", {std::string(" BIEŻĄCY KATALOG SYSTEMU VEDUV"_mz),
                                                                  " PODKATALOG \"WINEXE\" SYSTEMU",
                                                                  std::string(" KATALOG GŁÓWNY \"FONTY\""_mz), " INNY KATALOG"});
            if (w == 0) return {};
            if (w == 2) cel = "WINEXE";
            else if (w == 3) cel = "\\FONTY";
            else if (w == 4) {
                core::PODPO(std::string("Wpisz nazwę katalogu docelowego dla pliku na sklepie"_mz));
                const auto t = core::wpisz_pole(12, 20, 30, "", "W+/B");
                if (!t) return {};
                cel = core::ALLTRIM(*t);
                // A trailing backslash is removed: "C:\PROG\" becomes "C:\PROG".
                if (!cel.empty() && cel.back() == '\\') cel.pop_back();
            }
        }
        {
            auto t = na_sklep();
            if (!t) return {};
            const Pola f = pola(*t);
            // A marked shop reuses its row for the file or gets a new one; when the append fails,
            // that shop is skipped. The dates are left unchanged until the marking call.
            for (std::size_t i = 0; i < sklepy.size(); ++i) {
                if (!znak[i]) continue;
                if (!znajdz(*t, f, sklepy[i]->numer, plik)) {
                    if (t->append_blank() != xbase::LockStatus::Ok) continue;
                    t->set_text(f.veduv, sklepy[i]->numer);
                    t->set_text(f.program, plik);
                }
                t->set_text(f.ster, "*");
                t->set_text(f.katalog, cel);
            }
            t->commit();
            t->close();
        }
        break;
    }
    // Empty when the selected shop was not among those marked.
    return wybrany_dla_sklepu(parametr);
}

}  // namespace torva::exchange
