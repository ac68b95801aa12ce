/*
 * Loads this station's record of POLSKA.DBF into the run state. POL_T creates the table with
 * struktura_polska when it is absent and rebuilds a structure that does not match. It opens the
 * table shared in work area 0 and finds the record whose STANOWISKO matches the upper-cased
 * station name, or appends one with default values. It then copies the fields into RunState. Every
 * way out goes through leave, which closes area 0, selects the earlier area again and puts back
 * the file's modification time.
 */
#include "core/station_settings.h"

#include "core/installation.h"
#include "core/notices.h"
#include "core/printer_settings.h"
#include "core/run_state.h"
#include "core/table_access.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::core {
namespace {
using namespace text::literals;
using xbase::Table;

// True for empty or all-blank raw text, so an unfilled numeric field reads as absent.
bool blank(std::string_view raw) { return raw.find_first_not_of(' ') == std::string_view::npos; }

// A field missing from the table or holding only blanks gives the fallback; any other value is its
// scaled number cut to an int.
int number_or(const Table& t, const char* field, int fallback) {
    int i = t.field_index(field);
    if (i < 0 || blank(t.raw(i))) return fallback;
    return static_cast<int>(t.scaled(i));
}

std::string text_of(const Table& t, const char* field) {
    int i = t.field_index(field);
    return i < 0 ? std::string() : ALLTRIM(t.raw(i));
}

}  // namespace

const std::vector<xbase::FieldSpec>& struktura_polska() {
    static const std::vector<xbase::FieldSpec> k = {
        {"STANOWISKO", 'C', 8, 0}, {"POLSKA_TYP", 'N', 1, 0}, {"DRUKARKA_T", 'N', 1, 0}, {"BAZY_T", 'N', 1, 0},
        {"TRYB", 'N', 1, 0},       {"DOS_WIN", 'N', 1, 0},    {"LASER", 'N', 1, 0},      {"SZAROSC", 'N', 1, 0},
        {"PLUS_MIN", 'N', 4, 1},   {"DATA", 'N', 1, 0},       {"FK", 'C', 30, 0},        {"KASA", 'C', 30, 0},
        {"KADRY", 'C', 30, 0},     {"PLACE", 'C', 30, 0},     {"MAJATEK", 'C', 30, 0},   {"FAKTURY", 'C', 30, 0},
        {"RAPORT", 'C', 30, 0},    {"SPRZEDAZ", 'C', 500, 0}, {"HURT", 'C', 500, 0},     {"PRODUKCJA", 'C', 500, 0},
        {"VEDUV", 'C', 30, 0},     {"ZIREZU", 'C', 30, 0},    {"OFERTY", 'C', 30, 0},    {"DOWODY", 'C', 30, 0},
        {"STER", 'C', 1, 0},       {"KOPIE", 'C', 20, 0},     {"ILE_DNI", 'N', 3, 0},    {"DYSKI", 'C', 12, 0},
    };
    return k;
}

bool POL_T(std::string_view /*pierwsza*/) {
    RunState& r = rs();
    r.LISTA_DYSKOW = {"A:\\"};
    std::filesystem::path path = sys::resolve_path("POLSKA.DBF");
    // The table's time is kept across the start's own writes (never a link's target's).
    const std::optional<std::timespec> kept_time = sys::modification_time(path);
    // An absent time also means the file does not exist yet; any creation failure ends the start
    // before an area is touched.
    if (!kept_time) {
        auto created = Table::create(path, struktura_polska());
        if (created.status != sys::OpenStatus::Ok) return false;
        created.table->close();
    }
    // A record count of another era, or a table without DYSKI, is upgraded.
    odzyskaj_przebudowe(path, struktura_polska());

    // The selected area is noted so that leave can select it again after closing area 0.
    int area = obszary().selected();
    obszary().select(0);
    auto leave = [&](bool result) {
        obszary().close();
        obszary().select(area);
        // Only a table that existed before gets its old time back; a newly created one keeps its
        // new time.
        if (kept_time) sys::set_modification_time(path, *kept_time);
        return result;
    };
    if (!OTWORZ_DBF("POLSKA", true, 5)) return leave(false);
    Table* t = obszary().table();
    bool grey_missing = false;
    // A structure with a field count other than struktura_polska's 28, or one without DYSKI, is
    // rebuilt.
    if (t->field_count() != static_cast<int>(struktura_polska().size()) || t->field_index("DYSKI") < 0) {
        // This is noted before the rebuild, so that a station whose record already exists gets
        // SZAROSC 1 written below.
        grey_missing = t->field_index("SZAROSC") < 0;
        // The table is closed before the rebuild; a failed rebuild is reported as the file being
        // used by another station.
        obszary().close();
        Przebudowa p = przebuduj_tabele(path, struktura_polska());
        if (p.stan != Przebudowa::Stan::Ok) {
            pokaz_komunikat({"POLSKA.DBF", std::string("Zbiór używany przez inne stanowisko"_mz)});
            return leave(false);
        }
        p.tabela->close();
        if (!OTWORZ_DBF("POLSKA", true, 5)) return leave(false);
        t = obszary().table();
    }

    // Names are compared upper-cased and padded to the field's 8 characters: "kasa1" becomes
    // "KASA1   ".
    std::string own = pad_right(mz_upper(r.XSTACJA), 8);
    int name = t->field_or_throw("STANOWISKO");
    bool found = false;
    for (t->go_top(); !t->eof(); t->skip())
        if (mz_upper(t->raw(name)) == own) {
            found = true;
            break;
        }
    if (!found) {
        // A new record gets POLSKA_TYP 2, DRUKARKA_T 2 and SZAROSC 1. Its other fields stay blank
        // and take number_or's fallbacks below.
        if (!APPEND_B(5)) return leave(false);
        t->set_text(name, own);
        t->set_scaled(t->field_or_throw("POLSKA_TYP"), 2);
        t->set_scaled(t->field_or_throw("DRUKARKA_T"), 2);
        t->set_scaled(t->field_or_throw("SZAROSC"), 1);
        ODBLOK();
    } else if (grey_missing) {
        // If the lock fails within 5 s, SZAROSC just stays unset and the start goes on.
        if (CHRON_REK(5)) {
            t->set_scaled(t->field_or_throw("SZAROSC"), 1);
            ODBLOK();
        }
    }

    r.POLSKA_TYP = number_or(*t, "POLSKA_TYP", 1);
    // The printer value falls back to the POLSKA_TYP just read: POLSKA_TYP 2 with DRUKARKA_T blank
    // gives 2.
    r.DRUKARKA_TYP = number_or(*t, "DRUKARKA_T", r.POLSKA_TYP);
    r._TRYB = number_or(*t, "TRYB", r._TRYB);
    r.XDOS_WIN = number_or(*t, "DOS_WIN", r.XDOS_WIN);
    r.XSZAROSC = number_or(*t, "SZAROSC", r.XSZAROSC);
    r.XPLUS_MIN = number_or(*t, "PLUS_MIN", 0);
    // Only a LASER value of 2 sets the flag; 0, 1 or blank leave it false.
    r.XLASER = number_or(*t, "LASER", 0) == 2;
    r.DO_KADR = text_of(*t, "SPRZEDAZ");
    r.DO_KARTY = text_of(*t, "KADRY");
    r.DO_FAKTUR = text_of(*t, "FAKTURY");
    r.DO_RAPORTU = text_of(*t, "RAPORT");
    std::string drives = text_of(*t, "DYSKI");
    r.LITERY_DYSKOW = drives;
    if (!drives.empty()) {
        // The letters are sorted in descending order: DYSKI "ACD" gives D:\, C:\, A:\, while
        // LITERY_DYSKOW keeps the trimmed "ACD".
        std::sort(drives.begin(), drives.end(), std::greater<>());
        r.LISTA_DYSKOW.clear();
        for (char c : drives) r.LISTA_DYSKOW.push_back(std::string(1, c) + ":\\");
    }
    wczytaj_ustawienia_druku();
    // DOS_WIN 2 needs WYDRUK.EXE. Without the file the notice is shown and the mode drops to 1;
    // with it, _TRYB is set to 1.
    if (r.XDOS_WIN == 2) {
        if (!jest_wydruk_exe()) {
            pokaz_komunikat({std::string("Wskazano drukarkę windowsową!"_mz), "", "Wydruk na takiej drukarce",
                             std::string("nie jest możliwy"_mz), "Brak pliku \"WYDRUK.EXE\""});
            r.XDOS_WIN = 1;
        } else {
            r._TRYB = 1;
        }
    }
    // DATA 2 selects day-first dates; any other value, blank included, gives year-first.
    r.FORMAT_DATY = number_or(*t, "DATA", 0) == 2 ? "dd.mm.yyyy" : "yyyy.mm.dd";
    return leave(true);
}

}  // namespace torva::core
