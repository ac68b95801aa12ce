/*
 * Shows who is working now: one line per station from pracujace_stacje(true), named from a
 * POLSKA.DBF record or from the marker file name. It can also list the *.DBF tables held by
 * someone else, found by trying to open each one exclusively. KTO_TERAZ_PRACUJE alternates the two
 * views through show_list. F2 in the station view opens the table list, after which the station
 * view comes back; F10 or Esc there leaves.
 */
#include "core/who_works.h"

#include "core/presence.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "console/colour.h"
#include "console/keys.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <charconv>

namespace torva::core {
namespace {
using namespace text::literals;

std::string station_of_record(std::uint32_t n) {
    xbase::TableOptions o;
    o.shared = true;
    o.read_only = true;
    auto t = xbase::Table::open(sys::resolve_path("POLSKA.DBF"), o);
    // A table that does not open, or a record number of 0 or past the end, gives an empty name.
    // The shared, read-only open leaves the table usable by others.
    if (t.status != sys::OpenStatus::Ok || n == 0 || n > t.table->record_count()) return {};
    t.table->go(n);
    return ALLTRIM(t.table->raw(0));
}

// A box of lines under a heading, the screen restored after a key.
int show_list(const std::string& heads, const std::vector<std::string>& lines, std::string_view title,
              std::string_view hints) {
    auto& con = console::console();
    auto& s = con.screen();
    // At most 16 lines are shown, and any further ones are not displayed. The frame ends at row 5
    // + n, so 3 lines give frame rows 2 to 8, with the lines on rows 5 to 7.
    int n = std::min<int>(static_cast<int>(lines.size()), 16);
    RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    o.header_rule = 2;
    SavedArea under = RAMKA(2, 20, 5 + n, 57, o);
    SavedArea hint = PODPO(hints, true, true);
    auto a = console::parse_colour("W+/B");
    if (!title.empty()) s.put(2, 22, title, a);
    s.put(3, 21, heads, a);
    // Padding to 36 blanks out the whole inner width, columns 21 to 56.
    for (int i = 0; i < n; ++i) s.put(5 + i, 21, pad_right(lines[static_cast<std::size_t>(i)], 36), a);
    int k = 0;
    do {
        k = INKEY_TRAP(0);
    } while (k != console::key::F10 && k != console::key::Esc && k != console::key::F2);
    // The hint is restored before the frame, in the reverse order of saving.
    REST_EK(hint);
    REST_EK(under);
    con.refresh();
    return k;
}

}  // namespace

std::vector<std::string> kto_pracuje_wiersze() {
    std::vector<std::string> out;
    for (const auto& st : pracujace_stacje(true)) {
        std::string name;
        // The "ST_" prefix is matched without regard to case. The digits after it are the record
        // number, so "ST_12" reads record 12; with no digits n stays 0 and the name comes back
        // empty.
        if (st.plik.size() > 3 && sys::same_name(st.plik.substr(0, 3), "ST_")) {
            std::uint32_t n = 0;
            std::string num = st.plik.substr(3);
            std::from_chars(num.data(), num.data() + num.size(), n);
            name = station_of_record(n);
        } else {
            // Any other marker is named by dropping its first character: "XKASA1" gives "KASA1".
            name = st.plik.substr(1);
        }
        std::string op = st.tresc.empty() ? std::string("Brak danych") : CZESC(st.tresc, 0);
        out.push_back(pad_right(name, 15) + std::string("│"_mz) + op);
    }
    return out;
}

std::vector<std::string> otwarte_bazy() {
    std::vector<std::string> held;
    for (const auto& e : sys::list_files(".", "*.DBF")) {
        xbase::TableOptions o;
        o.shared = false;
        auto t = xbase::Table::open(e.name, o);
        // Only Busy counts as held; a table that fails to open for another reason is not listed.
        if (t.status == sys::OpenStatus::Busy) held.push_back(e.name);
    }
    return held;
}

void KTO_TERAZ_PRACUJE() {
    auto lines = kto_pracuje_wiersze();
    if (lines.empty()) {
        KOMUNIK({"W TEJ CHWILI NIKT NIE PRACUJE !"});
        return;
    }
    for (;;) {
        int k = show_list(pad_right("KOMPUTER", 15) + std::string("│"_mz) + "OPERATOR", lines, "",
                          "F2:Lista aktualnie otwartych baz danych      :F10:Rezygnacja z funkcji i powrót"_mz);
        if (k != console::key::F2) return;
        auto held = otwarte_bazy();
        if (held.empty()) {
            KOMUNIK({std::string("WSZYSTKIE BAZY GŁÓWNE SĄ POZAMYKANE !"_mz)});
            // With nothing held open, the station list is shown again.
            continue;
        }
        show_list("OTWARTE BAZY", held, "", "F10:Powrót"_mz);
    }
}

}  // namespace torva::core
