/*
 * Converts the stored names of an older installation, table by table, and keeps a journal so a
 * stopped run can resume. `tabele_konwersji` builds the ordered worklist. `ZNAKI_MAZOWII` walks
 * that list and rebuilds each table through `przebuduj_tabele`. It hands the rebuild a per-record
 * callback that re-encodes the listed fields, and a completion callback that appends the table to
 * ZNAKI_MZ.QL. `finished` reads the journal at the start, so tables already noted are skipped.
 * `bar` draws the progress bars in the box that `ZNAKI_MAZOWII` opens: row 2 shows the count of
 * tables and row 4 the records of one table.
 */
#include "core/name_conversion.h"

#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_rebuild.h"
#include "core/text_helpers.h"
#include "console/colour.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <fstream>
#include <set>
#include <unistd.h>
#include <fcntl.h>

namespace torva::core {
namespace {

using namespace text::literals;
using V = std::vector<std::string>;

constexpr const char* kJournal = "ZNAKI_MZ.QL";

// Reads the journal into a set, one table per line, with CR stripped and names upper-cased so the
// lookup in `ZNAKI_MAZOWII` ignores case. A missing journal gives an empty set.
std::set<std::string> finished() {
    std::set<std::string> done;
    std::ifstream f(sys::resolve_path(kJournal), std::ios::binary);
    std::string line;
    while (std::getline(f, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) done.insert(mz_upper(line));
    }
    return done;
}

// Notes a finished table; on disk before the table's old copy goes.
void note_finished(const std::string& table) {
    sys::append_file(kJournal, mz_upper(table) + "\r\n", true);
}

// Draws a 17-cell bar in columns 2 to 18 of `row`, first all background cells, then `done * 17 /
// all` filled ones from column 2. For example, done 5 of 20 gives 4 cells, in columns 2 to 5. When
// `all` is 0 the bar is drawn full.
void bar(int row, std::size_t done, std::size_t all) {
    if (!console::has_console()) return;
    int cells = all == 0 ? 17 : static_cast<int>(done * 17 / all);
    auto& s = console::console().screen();
    s.fill({row, 2, row, 18}, 0xB0, console::parse_colour("B/W*"));
    s.fill({row, 2, row, 1 + cells}, 0xDB, console::parse_colour("B/W*"));
    console::console().refresh();
}

}  // namespace

// Order matters: root tables first, then every .DBF in DOWODY/ under that directory's own name
// without the 4-character extension, then the root's shared set, then each shop's tables.
std::vector<TabelaKonwersji> tabele_konwersji() {
    std::vector<TabelaKonwersji> out;
    // Adds the set shared by the root and the shops. DOSTAWCA and GRUPY are added for the root or
    // when `big_or_other` is set; TOWARY for the root or when `other` is set. For example, a shop
    // with skomputeryzowany true and inny false gets DZIALY, DOSTAWCA and GRUPY, but not TOWARY.
    auto both = [&](const std::string& dir, bool root, bool big_or_other, bool other) {
        if (root || big_or_other) {
            out.push_back({dir + "DOSTAWCA", V{"NAZWA", "NAZWAODB", "ADRES"}});
            out.push_back({dir + "GRUPY", V{"NAZWA", "PELNA_NAZ"}, true});
        }
        out.push_back({dir + "KOSZTY", V{"NAZWA"}});
        out.push_back({dir + "ODBIORCA", V{"NAZWA", "ADRES", "BANK", "INNE", "NAZWISKO", "POSZUKAJ"}});
        out.push_back({dir + "OPERATOR", V{"NAZWISKO"}});
        out.push_back({dir + "PREZENTY", V{"PREZENT", "ODBIERA"}});
        out.push_back({dir + "PRODUKT", V{"NAZWA"}});
        out.push_back({dir + "SWIETA_I", V{"INFO"}});
        if (root || other) out.push_back({dir + "TOWARY", V{"NAZWA"}});
    };
    out.push_back({"KTO", V{"NAZWA", "NAZWAODB", "ADRES"}});
    out.push_back({"LOG_DOST", V{"NAZWA"}});
    out.push_back({"OD_KOGO", V{"NAZWA"}, true});
    out.push_back({"OFERTY", V{"NAZWA"}});
    out.push_back({"STOISKA", V{"NAZWA"}});
    out.push_back({"SWIETA", V{"NAZWA"}});
    out.push_back({"DANE_F", V{"ADRES"}});
    out.push_back({"DOSTAWY", V{"NAZWA"}});
    out.push_back({"MA_2", V{"NAZWA", "SKROT_2"}});
    out.push_back({"MA", V{"NAZWA", "SKROT", "SKROT_2"}, true});
    auto docs = sys::resolve_path("DOWODY");
    for (const auto& e : sys::list_files(docs, "*.DBF"))
        out.push_back({docs.filename().string() + "/" + e.name.substr(0, e.name.size() - 4), V{"NAZWA"}});
    both("", true, false, false);
    for (const auto& shop : rs().TAB_S) {
        const std::string& d = shop.katalog;
        const std::string& n = shop.numer;
        out.push_back({d + "BANKI", V{"BANK"}});
        out.push_back({d + "BRAKI_T", V{"NAZWA", "DOSTAWCA"}});
        out.push_back({d + "FIRMA", V{"NAZWA", "ADRES", "BANK", "INNE", "F_NAZWA", "F_ADRES", "S_NAZWA", "S_ADRES"}});
        out.push_back({d + "KASA", V{"DOWOD", "TRESC"}});
        out.push_back({d + "MA" + n, V{"NAZWA", "SKROT", "SKROT_2"}, true});
        V names;
        for (int i = 1; i <= 8; ++i) names.push_back("NAZWISKO_" + std::to_string(i));
        out.push_back({d + "KOMISJE", names});
        out.push_back({d + "LISTA_P", V{"PREZENT"}});
        out.push_back({d + "P_CZESC", V{"NAZWA", "NOWA_NAZWA"}});
        out.push_back({d + "SPRZEDAZ", V{"NAZWA"}});
        out.push_back({d + "XX" + n, V{"NAZWA"}});
        out.push_back({d + "TOWARY/MA", V{"NAZWA", "SKROT", "SKROT_2"}});
        if (shop.skomputeryzowany || shop.inny) out.push_back({d + "DZIALY", V{"NAZWA"}});
        both(d, false, shop.skomputeryzowany || shop.inny, shop.inny);
    }
    return out;
}

bool ZNAKI_MAZOWII() {
    // The box is 5 rows tall when converting so that it holds the second, per-record bar on row 4.
    // Otherwise it is 3 rows, with only the table bar.
    const bool convert = rs().SPOLSKA_TYP == 3;
    std::vector<TabelaKonwersji> tables = tabele_konwersji();
    std::set<std::string> done = finished();

    std::optional<SavedArea> box;
    if (console::has_console()) {
        RamkaOptions o;
        o.colour = "B/W*";
        o.shadow = true;
        box = RAMKA(0, 0, convert ? 5 : 3, 20, o);
    }
    // "?" is never a directory prefix, so the heading is drawn for the very first table.
    std::string shown_dir = "?";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const TabelaKonwersji& t = tables[i];
        // Keeps everything up to and including the last '/'. For example, "DOWODY/X" gives
        // "DOWODY/". A root table such as "KTO" has no '/', so npos + 1 wraps to 0 and `dir` is
        // empty.
        std::string dir = t.plik.substr(0, t.plik.rfind('/') + 1);
        if (dir != shown_dir && console::has_console()) {
            shown_dir = dir;
            std::string title("Zbiory główne"_mz);
            // The heading is the name of the shop whose directory matches; the last match wins.
            // Otherwise the root title stays.
            for (const auto& s : rs().TAB_S)
                if (s.katalog == dir) title = s.nazwa;
            console::console().screen().put(1, 2, pad_right(title, 17), console::parse_colour("B/W*"));
            // A shop's stock-operation index goes with its names.
            for (const auto& s : rs().TAB_S)
                if (s.katalog == dir) FERASE_(sys::resolve_path(s.katalog + "OB" + s.numer + ".CDX"));
        }
        // The bar advances before the skip below, so skipped tables still count toward the total.
        bar(2, i, tables.size());
        // Without conversion, only tables that drop NAZWA_POL are rebuilt. All other tables are
        // left untouched.
        if (!convert && !t.usun_nazwa_pol) continue;
        auto dbf = sys::resolve_path(t.plik + ".DBF");
        auto db = sys::resolve_path(t.plik + ".DB");
        // Journal names are upper-cased on both sides, so the case of a path does not matter.
        if (done.count(mz_upper(t.plik))) {
            FERASE_(db);  // finished: a copy left beside it is the table before the conversion
            continue;
        }
        if (!sys::file_exists(dbf) && !sys::file_exists(db)) continue;
        // The index is erased before the rebuild so that no stale .CDX stays beside a changed
        // table.
        FERASE_(sys::resolve_path(t.plik + ".CDX"));

        std::vector<xbase::FieldSpec> structure;
        {
            // When a .DB exists, the structure is read from it rather than from the .DBF. The
            // handle is scoped so it is closed before the rebuild opens the table.
            auto probe = sys::file_exists(db) ? xbase::Table::open(db, {.shared = true})
                                              : xbase::Table::open(dbf, {.shared = true});
            if (probe.status != sys::OpenStatus::Ok) return false;
            structure = probe.table->structure();
        }
        if (t.usun_nazwa_pol)
            std::erase_if(structure, [](const xbase::FieldSpec& f) { return mz_upper(f.name) == "NAZWA_POL"; });

        OpcjePrzebudowy o;
        std::vector<int> fields;
        if (convert) {
            // Field indices are looked up once, in the first record of the fresh table. Listed
            // names that the table lacks are left out, and the lookup is tried again on each
            // record while none is found. Each found field's raw bytes are then re-encoded from
            // 852 to Mazovia.
            o.przeksztalc = [&t, &fields](xbase::Table& fresh, const xbase::Table&) {
                if (fields.empty())
                    for (const auto& name : t.pola)
                        if (int f = fresh.field_index(name); f >= 0) fields.push_back(f);
                for (int f : fields)
                    fresh.set_raw(f, text::convert_letters(fresh.raw(f), text::CodePage::Cp852,
                                                           text::CodePage::Mazovia));
            };
        }
        if (convert && console::has_console())
            o.postep = [](std::uint64_t d, std::uint64_t all) { bar(4, static_cast<std::size_t>(d), all); };
        o.gotowe = [&t] { note_finished(t.plik); };
        Przebudowa r = przebuduj_tabele(dbf, structure, o);
        // A failed rebuild stops the whole run with the journal kept, so the next run resumes at
        // this table.
        if (r.stan != Przebudowa::Stan::Ok) return false;
        r.tabela->close();
    }
    bar(2, tables.size(), tables.size());
    if (box) REST_EK(*box);
    // These files are erased only after every table has succeeded; any earlier `return false`
    // leaves the journal for the resume.
    FERASE_(sys::resolve_path("NAZWA_P.DBF"));
    FERASE_(sys::resolve_path(kJournal));
    return true;
}

}  // namespace torva::core
