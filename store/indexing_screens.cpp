#include "store/indexing_screens.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/routines.h"
#include "core/choosers.h"
#include "core/presence.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "store/index_journal.h"
#include "store/root_indexing.h"
#include "store/shop_indexing.h"
#include "store/tag_build.h"
#include "sys/mazovia.h"

namespace torva::store {
namespace {

namespace fs = std::filesystem;
using namespace torva::text::literals;

constexpr int kBarRow = 4, kBarCol = 5, kBarWidth = 28;

std::string bar_area() {
    std::string s;
    for (int i = 0; i < kBarWidth; ++i) s += "░"_mz;
    return s;
}

console::Screen& scr() { return console::console().screen(); }

void put(int row, int col, std::string_view text, std::string_view colour) {
    scr().put(row, col, text, console::parse_colour(colour));
}

// The frame's question line; true for "T"/"t" (and the key with code 10
// when `ctrl_enter` is wanted, reported through it), false for "N"/"n",
// Esc and F10.
bool ask(std::string_view question, bool* ctrl_enter = nullptr) {
    put(2, 2, question, "W+/B");
    for (;;) {
        int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') return true;
        if (ctrl_enter && k == console::key::CtrlEnter) {
            *ctrl_enter = true;
            return true;
        }
        if (k == 'N' || k == 'n' || k == console::key::Esc || k == console::key::F10) return false;
    }
}

// Tags built with the progress bar in the frame and a heartbeat after each.
TagBuilder bar_builder() {
    return [](xbase::Table& table, const std::vector<Tag>& tags, std::uint64_t every) {
        for (const Tag& tag : tags) {
            scr().put(kBarRow, kBarCol, bar_area(), console::parse_colour("W/B"));
            build_tags(table, {tag}, every, [](std::uint64_t done, std::uint64_t total) {
                scr().set_cursor(kBarRow, kBarCol);
                LINIA_INDE(done, total, kBarWidth);
            });
            ZNAK();
        }
    };
}

// The indexing reads no keys while it works, so each step of its progress
// is shown at once.
void show_table(const std::string& file) {
    std::string line = file;
    line.resize(28, ' ');
    put(2, 5, line, "W+/B");
    console::console().refresh();
}

// While the goods cards get SKROT_2 filled from SKROT: a red "CZEKAJ" box
// with a 20-cell bar, shown from the first record and gone after the last.
core::Postep name_fill_box() {
    auto saved = std::make_shared<std::optional<core::SavedArea>>();
    return [saved](std::uint64_t done, std::uint64_t total) {
        constexpr int top = 10, left = 28, bottom = 13, right = 51;
        if (!*saved) {
            *saved = core::SAVE_EK(top, left, bottom, right);
            core::RamkaOptions o;
            o.colour = "W+/R";
            core::RAMKA(top, left, bottom, right, o);
            put(top + 1, left + 9, "CZEKAJ", "W+/R*");
        }
        const std::uint64_t full = total ? done * 20 / total : 20;
        std::string bar;
        for (std::uint64_t i = 0; i < 20; ++i) bar += i < full ? "█"_mz : "░"_mz;
        put(top + 2, left + 2, bar, "W+/R");
        console::console().refresh();
        if (done >= total) {
            core::REST_EK(**saved);
            saved->reset();
        }
    };
}

bool run_root(const IndexingPlace& place, bool no_question, IndexJournal& journal) {
    ramka_indeksowania();
    if (!no_question && !ask(std::string("Kontynuować (T/N)?"_mz))) return false;
    RootIndexingOptions options;
    options.station = place.station;
    options.build_tags = bar_builder();
    options.on_table = show_table;
    options.name_fill = name_fill_box();
    // A table held elsewhere: the lock dialogue; waiting runs the pass again.
    RootIndexing r = index_root(place.root, place.chain, journal, options);
    while (!r.ok() && core::KOMUNIKAT(1, r.busy_table)) r = index_root(place.root, place.chain, journal, options);
    return r.ok();
}

enum class Scope { None, One, WithoutComputer, Computerised, All };

// The shop chooser: the shop list at rows 5-15, columns 1-18, with its
// legend. Sets `picked` (0-based) for one shop; the key with code 10 picks
// one and asks for the purchase recount.
Scope choose_shops(const IndexingPlace& place, std::size_t& picked, bool& purchase_recount) {
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < place.chain.shops.size(); ++i) {
        std::string name = i < place.shop_names.size() ? place.shop_names[i]
                                                        : std::to_string(place.chain.shops[i].number);
        name.resize(18, ' ');
        rows.push_back(name);
    }
    if (rows.empty()) return Scope::None;
    const std::vector<std::pair<std::string, std::string>> legend = {
        {"ENTER", "Ten sklep"}, {"F2", "Zirezu bez komp."}, {"F3", "Zirezu komputer."}, {"F4", "Wszystkie zirezu"}};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        put(17 + static_cast<int>(i), 1, legend[i].first, "GR+/B");
        put(17 + static_cast<int>(i), 7, legend[i].second, "W+/B");
    }
    Scope scope = Scope::None;
    console::register_routine<std::optional<int>(core::XchoiceState&)>(
        "INDE_S_SKLEPY", [&](core::XchoiceState& st) -> std::optional<int> {
            int k = console::console().wait_key(-1);
            switch (k) {
                case console::key::CtrlEnter: purchase_recount = true; [[fallthrough]];
                case console::key::Enter: scope = Scope::One; break;
                case console::key::F2: scope = Scope::WithoutComputer; break;
                case console::key::F3: scope = Scope::Computerised; break;
                case console::key::F4: scope = Scope::All; break;
                case console::key::Esc: case console::key::F10: scope = Scope::None; break;
                default: return k;
            }
            st.finish = true;
            return std::nullopt;
        });
    core::XchoiceOptions options;
    options.user_function = "INDE_S_SKLEPY";
    std::int64_t at = core::XCHOICE(5, 1, 15, 18, rows, options);
    console::unregister_routine<std::optional<int>(core::XchoiceState&)>("INDE_S_SKLEPY");
    if (scope == Scope::One) picked = static_cast<std::size_t>(std::max<std::int64_t>(at, 1) - 1);
    return scope;
}

}  // namespace

void ZNAK() {
    auto& s = scr();
    int row = s.cursor_row(), col = s.cursor_col();
    s.put(23, 0, " ", console::parse_colour("W+/B"));
    s.set_cursor(row, col);
    console::console().refresh();
}

bool LINIA_INDE(std::uint64_t done, std::uint64_t total, int width, bool percent, bool tick_only,
                std::string_view colour) {
    if (!tick_only && total > 0) {
        auto& s = scr();
        int row = s.cursor_row(), col = s.cursor_col();
        std::string c(colour.empty() ? (percent ? "N/G" : "W/N") : colour);
        int cells = static_cast<int>(std::min(done, total) * static_cast<std::uint64_t>(width) / total);
        s.put(row, col, std::string(static_cast<std::size_t>(cells), ' '), console::parse_colour(c));
        if (percent) {
            // Two decimals of done/total in whole arithmetic.
            std::uint64_t hundredths = std::min(done, total) * 10000 / total;
            char buf[48];
            std::snprintf(buf, sizeof buf, "%3llu.%02llu%%", static_cast<unsigned long long>(hundredths / 100),
                          static_cast<unsigned long long>(hundredths % 100));
            s.put(row + 1, col, buf, console::parse_colour("RB/W*"));
        }
        s.set_cursor(row, col);
    }
    ZNAK();
    return true;
}

void ramka_indeksowania() {
    core::RamkaOptions frame;
    frame.colour = "W+/B";
    core::RAMKA(0, 0, 7, 37, frame);
    put(0, 6, " INDEKSOWANIE BAZ DANYCH ", "W+/B");
    scr().put(kBarRow, kBarCol, bar_area(), console::parse_colour("W/B"));
    console::console().refresh();
}

bool INDE(const IndexingPlace& place, bool no_question) {
    auto area = scr().save({0, 0, 23, 79});
    IndexJournal journal = IndexJournal::start(place.root, "");
    bool ok = run_root(place, no_question, journal);
    journal.end();
    scr().restore({0, 0, 23, 79}, area);
    return ok;
}

IndeS INDE_S(const IndexingPlace& place, bool ask_first, bool loop_shops, bool current_shop) {
    IndeS result;
    const console::Region whole{0, 0, 23, 79};
    auto area = scr().save(whole);
    ramka_indeksowania();
    bool purchase_recount = false;
    if (!ask_first && !current_shop) {
        if (!ask(std::string("Kontynuować (T/N)?"_mz), &purchase_recount)) {
            result.left = true;
            scr().restore(whole, area);
            return result;
        }
    }
    std::error_code ec;
    if (!place.current_shop_dir.empty()) fs::remove(place.current_shop_dir / "TYDZIEN.DBF", ec);

    Scope scope = Scope::All;
    std::size_t picked = 0;
    bool with_root = !current_shop;
    if (ask_first && !current_shop) scope = choose_shops(place, picked, purchase_recount);
    if (!current_shop && loop_shops) {
        if (scope == Scope::None) {
            result.left = true;
            scr().restore(whole, area);
            return result;
        }
        if (scope == Scope::One) {
            put(2, 2, std::string("Indeksować bazę główną  (T/N)?"_mz), "W+/B");
            for (;;) {
                int k = console::console().wait_key(-1);
                if (k == console::key::Esc || k == console::key::F10) {
                    result.left = true;
                    scr().restore(whole, area);
                    return result;
                }
                if (k == 'T' || k == 't') break;
                if (k == 'N' || k == 'n') {
                    with_root = false;
                    break;
                }
            }
        }
    }

    if (with_root) {
        // The root: every table free, then the lock held for the whole run.
        HeldTables held = hold_root_tables(place.root);
        if (!held.busy.empty()) {
            held.tables.clear();
            result.root_busy = held.busy;
            core::KOMUNIK({std::string("Pracują na innych"_mz), "stanowiskach - indeksowanie", std::string("nie jest możliwe."_mz), held.busy});
            ramka_indeksowania();
        } else {
            held.tables.clear();
            auto lock = core::zablokuj_indeksowanie(place.station);
            if (!lock) {
                result.root_busy = "BLOKUJ.ABC";
            } else {
                IndexJournal journal = IndexJournal::start(place.root, "");
                result.root_indexed = run_root(place, ask_first, journal);
                journal.end();
                lock->zwolnij();
                ramka_indeksowania();
            }
        }
    }

    // The shops.
    struct Pass {
        Shop shop;
        fs::path dir;
        std::string name;
    };
    std::vector<Pass> passes;
    if (loop_shops && !current_shop) {
        for (std::size_t i = 0; i < place.chain.shops.size(); ++i) {
            const Shop& s = place.chain.shops[i];
            if (scope == Scope::One && i != picked) continue;
            if (scope == Scope::WithoutComputer && s.computerised) continue;
            if (scope == Scope::Computerised && !s.computerised) continue;
            passes.push_back({s, place.root / ("S_" + std::to_string(s.number)),
                              i < place.shop_names.size() ? place.shop_names[i] : std::string()});
        }
    } else {
        passes.push_back({place.current_shop, place.current_shop_dir, {}});
    }
    // Each shop's name over the one before it, however long that was.
    std::size_t name_width = 0;
    for (const Pass& p : passes) name_width = std::max(name_width, p.name.size());
    for (const Pass& p : passes) {
        if (!p.name.empty()) {
            std::string name = p.name;
            name.resize(name_width, ' ');
            put(0, 1, name, "W+/B");
        }
        std::string dir = p.dir.filename().string() + "/";
        IndexJournal journal = IndexJournal::start(place.root, dir);
        ShopIndexingOptions options;
        options.today = place.today;
        options.station = place.station;
        options.purchase_recount = purchase_recount;
        options.build_tags = bar_builder();
        options.on_table = show_table;
        options.name_fill = name_fill_box();
        ShopIndexing r = index_shop(place.root, p.dir, place.chain, p.shop, journal, options);
        while (!r.ok() && core::KOMUNIKAT(1, r.busy_table))
            r = index_shop(place.root, p.dir, place.chain, p.shop, journal, options);
        journal.end();
        if (!r.ok()) {
            result.busy_table = r.busy_table;
            break;
        }
        result.shops_done.push_back(p.shop.number);
    }
    scr().restore(whole, area);
    return result;
}

}  // namespace torva::store
