/*
 * Draws the indexing's screens around the work that index_root and index_shop do: a blue frame
 * with a 28-cell bar area, a heartbeat cell at row 23, T/N questions, and boxes for busy tables
 * and changed documents. INDE indexes the root's common tables. INDE_S asks which shops to index,
 * whether to index the root and whether to recount stock, holds the common lock while the root
 * runs, then indexes each chosen shop in turn. Both save the whole 24×80 screen first and put it
 * back at the end. Progress reaches the screen through callbacks handed to the indexing:
 * bar_builder, show_table and name_fill_box.
 */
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
#include "store/document_seals.h"
#include "store/index_journal.h"
#include "store/root_indexing.h"
#include "store/shop_indexing.h"
#include "store/tag_build.h"
#include "sys/mazovia.h"
#include "sys/files.h"

namespace torva::store {
namespace {

namespace fs = std::filesystem;
using namespace torva::text::literals;

// The bar area sits inside the frame at row 4. kBarWidth is the number of cells spanned by both
// the empty area and LINIA_INDE's bar, so a finished tag fills it exactly.
constexpr int kBarRow = 4, kBarCol = 5, kBarWidth = 28;

// Builds the empty bar as kBarWidth shade cells. Repainting it before each tag clears the previous
// tag's bar.
std::string bar_area() {
    std::string s;
    for (int i = 0; i < kBarWidth; ++i) s += "░"_mz;
    return s;
}

console::Screen& scr() { return console::console().screen(); }

// Colours are given as the program's colour strings (such as "W+/B") and parsed on every call.
void put(int row, int col, std::string_view text, std::string_view colour) {
    scr().put(row, col, text, console::parse_colour(colour));
}

// The frame's question line; true for "T"/"t" (and the key with code 10
// when `ctrl_enter` is wanted, reported through it), false for "N"/"n",
// Esc and F10.
bool ask(std::string_view question, bool* ctrl_enter = nullptr) {
    put(2, 2, question, "W+/B");
    for (;;) {
        // Waits with no timeout. Any key not listed below is ignored and the loop waits again.
        int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') return true;
        // `ctrl_enter` is written only when the caller passed it, and only ever set to true, so
        // the caller's own initial value stands for every other answer.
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
        // Each tag gets a pass of its own, so the bar restarts from empty for every tag instead of
        // one bar spanning the whole build.
        for (const Tag& tag : tags) {
            scr().put(kBarRow, kBarCol, bar_area(), console::parse_colour("W/B"));
            // The progress callback moves the cursor to the bar's start first, because LINIA_INDE
            // draws from wherever the cursor is.
            build_tags(table, {tag}, every, [](std::uint64_t done, std::uint64_t total) {
                scr().set_cursor(kBarRow, kBarCol);
                LINIA_INDE(done, total, kBarWidth);
            });
            // One extra heartbeat per finished tag, besides the one LINIA_INDE gives on each
            // progress step.
            ZNAK();
        }
    };
}

// The indexing reads no keys while it works, so each step of its progress
// is shown at once.
void show_table(const std::string& file) {
    std::string line = file;
    // resize pads a short name with blanks and cuts a long one to 28, so the previous table's name
    // is overwritten in full.
    line.resize(28, ' ');
    put(2, 5, line, "W+/B");
    console::console().refresh();
}

// While the goods cards get SKROT_2 filled from SKROT: a red "CZEKAJ" box
// with a 20-cell bar, shown from the first record and gone after the last.
core::Postep name_fill_box() {
    // The saved area lives in a shared_ptr so every copy of the returned callback sees the same
    // state. Each call to name_fill_box starts a fresh state.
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
        // Filled cells out of 20: done 7 of 28 gives 7*20/28 = 5. With total 0 the bar counts as
        // full.
        const std::uint64_t full = total ? done * 20 / total : 20;
        std::string bar;
        for (std::uint64_t i = 0; i < 20; ++i) bar += i < full ? "█"_mz : "░"_mz;
        put(top + 2, left + 2, bar, "W+/R");
        console::console().refresh();
        // Once done reaches total, the area under the box is restored and the state emptied, so a
        // later run through the same callback draws the box anew. With total 0 the box is drawn
        // and removed in the same call.
        if (done >= total) {
            core::REST_EK(**saved);
            saved->reset();
        }
    };
}

// Frames the screen, asks unless `no_question`, and runs index_root with the screen callbacks.
// Returns false on N, Esc or F10, or when a pass still fails once KOMUNIKAT returns false.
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

// The shop being indexed, centred on the frame's first inner row (the
// title keeps the top border); the whole row is written, so a shorter name
// leaves nothing of the one before.
void show_shop_name(const std::string& name) {
    // The frame's inner width, columns 1-36 between its borders at 0 and 37. A 10-character name
    // gets (36-10)/2 = 13 blanks before it and 13 after.
    constexpr std::size_t kInner = 36;
    std::string shown = name.substr(0, kInner);
    std::string row((kInner - shown.size()) / 2, ' ');
    row += shown;
    row.resize(kInner, ' ');
    put(1, 1, row, "W+/B");
    console::console().refresh();
}

// The shop's name from the shop list, else its directory.
std::string shop_label(const IndexingPlace& place, int number) {
    // shop_names is read by position alongside chain.shops, and the loop stops at the shorter of
    // the two. A shop without a name there falls back to "S_<number>", the same name its directory
    // gets in INDE_S.
    for (std::size_t i = 0; i < place.chain.shops.size() && i < place.shop_names.size(); ++i)
        if (place.chain.shops[i].number == number) return place.shop_names[i];
    return "S_" + std::to_string(number);
}

std::string dotted(const std::string& date) {
    // Expects eight characters as YYYYMMDD and puts dots after the year and the month. Any other
    // length is shown unchanged.
    if (date.size() != 8) return date;
    return date.substr(0, 4) + "." + date.substr(4, 2) + "." + date.substr(6, 2);
}

// Strips blanks only, not tabs, from both ends.
std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(0, 1);
    return s;
}

// The documents a shop's indexing found changed behind the system's back:
// up to five in one message, more in a list; both name the file that keeps
// them.
void show_changed_documents(const std::string& shop, const fs::path& dir,
                            const std::vector<SealMismatch>& documents) {
    // Names the shop directory and the file the list was written to, such as "S_3/" followed by
    // kChangedDocumentsFile.
    const std::string kept = "Zapisano w " + dir.filename().string() + "/" + kChangedDocumentsFile;
    auto line = [](const SealMismatch& d) { return "Nr " + trimmed(d.numer) + " z dnia " + dotted(d.data); };
    const std::string head = std::string("Dokumenty zmienione poza systemem:"_mz);
    // Up to five documents fit in one KOMUNIK message together with the shop, heading and file
    // lines, eight lines at most. Beyond that the list goes in a chooser.
    if (documents.size() <= 5) {
        std::vector<std::string> lines = {"Sklep: " + trimmed(shop), head};
        for (const SealMismatch& d : documents) lines.push_back(line(d));
        lines.push_back(kept);
        core::KOMUNIK(lines);
        return;
    }
    // The saved area is one row and two columns larger than the drawn frame (rows 4-20, columns
    // 14-64), and all of it is put back at the end.
    const console::Region area{4, 14, 21, 66};
    auto saved = scr().save(area);
    core::RamkaOptions box;
    box.colour = "W+/R";
    box.shadow = true;
    core::RAMKA(4, 14, 20, 64, box);
    // Text is cut to 47 cells, the width from column 16 up to the frame's right border.
    put(5, 16, ("Sklep: " + trimmed(shop)).substr(0, 47), "W+/R");
    put(6, 16, head, "W+/R");
    put(19, 16, kept.substr(0, 47), "W+/R");
    std::vector<std::string> rows;
    for (const SealMismatch& d : documents) {
        std::string row = " " + line(d) + "  " + trimmed(d.kontrahent);
        // Each row holds the number, the dotted date and the trimmed counterparty field, padded or
        // cut to 47 cells.
        row.resize(47, ' ');
        rows.push_back(row);
    }
    core::XchoiceOptions options;
    options.colour = "W+/R";
    options.highlight = "N/W";
    options.enter_selects = true;  // Enter, Esc or F10 close the list
    // The chosen row is not used; the list only lets the operator read every document.
    core::XCHOICE(8, 16, 17, 62, rows, options);
    scr().restore(area, saved);
    console::console().refresh();
}

// None means the operator left; the other values select which shops INDE_S loops over.
enum class Scope { None, One, WithoutComputer, Computerised, All };

// The shop chooser: the shop list at rows 5-15, columns 1-18, with its
// legend. Sets `picked` (0-based) for one shop; the key with code 10 picks
// one and asks for the purchase recount.
Scope choose_shops(const IndexingPlace& place, std::size_t& picked, bool& purchase_recount) {
    // Rows follow chain.shops in order, so a position in the list maps straight back to a shop
    // index.
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < place.chain.shops.size(); ++i) {
        std::string name = i < place.shop_names.size() ? place.shop_names[i]
                                                        : std::to_string(place.chain.shops[i].number);
        name.resize(18, ' ');
        rows.push_back(name);
    }
    // With no shops the chooser is not shown and the result is None.
    if (rows.empty()) return Scope::None;
    // The list in a box of its own over the frame's lower part, the legend
    // in a box under it; both go when the choice is made.
    const console::Region under{4, 0, 22, 23};
    // Rows 4-22, columns 0-23 cover both boxes drawn below.
    auto saved = scr().save(under);
    core::RamkaOptions box;
    box.colour = "W+/B";
    core::RAMKA(4, 0, 16, 19, box);
    core::RAMKA(17, 0, 22, 23, box);
    const std::vector<std::pair<std::string, std::string>> legend = {
        {"ENTER", "Ten sklep"}, {"F2", "Zirezu bez komp."}, {"F3", "Zirezu komputer."}, {"F4", "Wszystkie zirezu"}};
    for (std::size_t i = 0; i < legend.size(); ++i) {
        put(18 + static_cast<int>(i), 1, legend[i].first, "GR+/B");
        put(18 + static_cast<int>(i), 7, legend[i].second, "W+/B");
    }
    Scope scope = Scope::None;
    // The key handler is registered under a name that XCHOICE is given through user_function. It
    // captures `scope` and `purchase_recount` by reference, so it is unregistered before this
    // function returns.
    console::register_routine<std::optional<int>(core::XchoiceState&)>(
        "INDE_S_SKLEPY", [&](core::XchoiceState& st) -> std::optional<int> {
            int k = console::console().wait_key(-1);
            switch (k) {
                // Ctrl+Enter marks the purchase recount and then falls through to pick the
                // highlighted shop, as Enter does.
                case console::key::CtrlEnter: purchase_recount = true; [[fallthrough]];
                case console::key::Enter: scope = Scope::One; break;
                case console::key::F2: scope = Scope::WithoutComputer; break;
                case console::key::F3: scope = Scope::Computerised; break;
                case console::key::F4: scope = Scope::All; break;
                case console::key::Esc: case console::key::F10: scope = Scope::None; break;
                // Any other key is returned for the list to handle. The handled keys set `scope`
                // and end the list through `finish`.
                default: return k;
            }
            st.finish = true;
            return std::nullopt;
        });
    core::XchoiceOptions options;
    options.user_function = "INDE_S_SKLEPY";
    std::int64_t at = core::XCHOICE(5, 1, 15, 18, rows, options);
    console::unregister_routine<std::optional<int>(core::XchoiceState&)>("INDE_S_SKLEPY");
    scr().restore(under, saved);
    console::console().refresh();
    // XCHOICE's result is taken as a 1-based row: 3 gives index 2, and 0 or less gives index 0.
    if (scope == Scope::One) picked = static_cast<std::size_t>(std::max<std::int64_t>(at, 1) - 1);
    return scope;
}

}  // namespace

void ZNAK() {
    auto& s = scr();
    // The cursor position is read first and restored after the write, so a bar being drawn at the
    // cursor carries on where it was.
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
        // done above total is capped. For example, done 3 of 8 over 28 cells gives 84/8 = 10
        // cells, drawn over whatever is there.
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
        // The cursor goes back to the bar's start so the next step draws in the same place.
        s.set_cursor(row, col);
    }
    // The heartbeat is given on every call, also with tick_only or a zero total, when nothing else
    // is drawn.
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
    // The whole screen is saved before the frame is drawn and restored afterwards, whatever the
    // outcome.
    auto area = scr().save({0, 0, 23, 79});
    // An empty directory starts the root's journal; shop passes give their directory name instead.
    IndexJournal journal = IndexJournal::start(place.root, "");
    bool ok = run_root(place, no_question, journal);
    // The journal is ended whether or not the run went through; after_common runs only when it
    // did.
    journal.end();
    if (ok && place.after_common) place.after_common();
    scr().restore({0, 0, 23, 79}, area);
    return ok;
}

IndeS INDE_S(const IndexingPlace& place, bool ask_first, bool loop_shops, bool current_shop) {
    IndeS result;
    const console::Region whole{0, 0, 23, 79};
    auto area = scr().save(whole);
    ramka_indeksowania();
    bool purchase_recount = false;
    // The plain question is asked only when neither the chooser nor the current-shop mode follows.
    // Ctrl+Enter here also turns on the purchase recount.
    if (!ask_first && !current_shop) {
        if (!ask(std::string("Kontynuować (T/N)?"_mz), &purchase_recount)) {
            result.left = true;
            scr().restore(whole, area);
            return result;
        }
    }
    std::error_code ec;
    // TYDZIEN.DBF is removed from the current shop's directory before any indexing. An error from
    // the removal is left in `ec` and not acted on.
    if (!place.current_shop_dir.empty()) sys::remove_file(place.current_shop_dir / "TYDZIEN.DBF", ec);

    // Without the chooser every shop is indexed, and the root is indexed unless only the current
    // shop is.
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
        // For a single shop the root is decided separately: T indexes it, N leaves only the shop,
        // and Esc or F10 leave with `left` set.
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

    // The stock recount after each shop's indexing, when the program has one.
    bool recount = false;
    if (!current_shop && place.recount) {
        core::SavedArea q = core::SAVE_EK(9, 20, 15, 60);
        int k = core::KOMUNIK({std::string("CZY DODATKOWO WYKONAĆ"_mz), std::string("KONTROLĘ STANÓW KARTOTEKOWYCH ?"_mz),
                               "ZDECUDUJ [T/N]"},
                              "W+/B");
        core::REST_EK(q);
        // Only T or t turns the recount on; the frame is then drawn again.
        recount = k == 'T' || k == 't';
        ramka_indeksowania();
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
                // With the lock not taken, root_busy names the lock file instead of a table, and
                // the shops are still indexed.
                result.root_busy = "BLOKUJ.ABC";
            } else {
                IndexJournal journal = IndexJournal::start(place.root, "");
                // `ask_first` serves as no_question, so after the chooser the root is not asked
                // about again.
                result.root_indexed = run_root(place, ask_first, journal);
                journal.end();
                if (result.root_indexed && place.after_common) place.after_common();
                lock->zwolnij();
                ramka_indeksowania();
            }
        }
    }

    // The shops.
    struct Pass {
        // One shop pass. The name is empty for the current-shop pass, so no name is shown in the
        // frame.
        Shop shop;
        fs::path dir;
        std::string name;
    };
    std::vector<Pass> passes;
    if (loop_shops && !current_shop) {
        for (std::size_t i = 0; i < place.chain.shops.size(); ++i) {
            const Shop& s = place.chain.shops[i];
            // One keeps only the chosen index, WithoutComputer drops the computerised shops,
            // Computerised keeps only them, and All keeps every shop.
            if (scope == Scope::One && i != picked) continue;
            if (scope == Scope::WithoutComputer && s.computerised) continue;
            if (scope == Scope::Computerised && !s.computerised) continue;
            passes.push_back({s, place.root / ("S_" + std::to_string(s.number)),
                              i < place.shop_names.size() ? place.shop_names[i] : std::string()});
        }
    } else {
        // Without the loop, or in current-shop mode, a single pass runs over the current shop.
        passes.push_back({place.current_shop, place.current_shop_dir, {}});
    }
    for (const Pass& p : passes) {
        if (!p.name.empty()) show_shop_name(p.name);
        // The shop's journal is keyed by its directory name with a slash, such as "S_3/".
        std::string dir = p.dir.filename().string() + "/";
        IndexJournal journal = IndexJournal::start(place.root, dir);
        ShopIndexingOptions options;
        options.today = place.today;
        options.station = place.station;
        options.purchase_recount = purchase_recount;
        options.build_tags = bar_builder();
        options.on_table = show_table;
        options.name_fill = name_fill_box();
        options.in_history = place.in_history;
        ShopIndexing r = index_shop(place.root, p.dir, place.chain, p.shop, journal, options);
        while (!r.ok() && core::KOMUNIKAT(1, r.busy_table))
            r = index_shop(place.root, p.dir, place.chain, p.shop, journal, options);
        journal.end();
        // Changed documents are reported even when the pass then stops on a busy table.
        if (!r.changed_documents.empty())
            show_changed_documents(p.name.empty() ? shop_label(place, p.shop.number) : p.name, p.dir,
                                   r.changed_documents);
        // A pass that still fails records its busy table and ends the loop; the shops after it are
        // not indexed.
        if (!r.ok()) {
            result.busy_table = r.busy_table;
            break;
        }
        result.shops_done.push_back(p.shop.number);
        // card_balances and the optional recount run only after a pass that went through.
        if (place.card_balances) place.card_balances(p.shop);
        if (recount) {
            auto top = scr().save({0, 0, 0, 79});
            std::string name = p.name.empty() ? shop_label(place, p.shop.number) : p.name;
            name = name.substr(0, 80);
            // The shop name is centred on the 80-column top row, which is saved and restored
            // around the recount.
            std::string row((80 - name.size()) / 2, ' ');
            row += name;
            row.resize(80, ' ');
            put(0, 0, row, "GR+/RB");
            place.recount(p.shop);
            scr().restore({0, 0, 0, 79}, top);
            ramka_indeksowania();
        }
    }
    scr().restore(whole, area);
    return result;
}

}  // namespace torva::store
