/*
 * Lists the password journal ZMIANY_OP.DBF for the operator. `linie_zmian_operatorow` turns each
 * record into a fixed-width line and reports progress to the `Czekaj` box while reading.
 * `POKAZ_ZMIANY_OPERATOROW` opens the table in work area 0, collects the lines, and restores the
 * previous work area. It then shows the lines in a framed list chooser, whose handler prints them
 * with F8 and leaves with Esc or F10.
 */
#include "core/password_journal.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/error_handler.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;
namespace key = console::key;

namespace {

console::Attr kol(std::string_view k) { return console::parse_colour(k); }

std::string pad(std::string_view s, std::size_t n) {
    std::string r(s.substr(0, n));
    r.resize(n, ' ');
    return r;
}

// Maps the journal's operation codes to fixed-width labels; any other code gives "", and the line
// is dropped.
std::string tekst_operacji(char op) {
    switch (op) {
        case '1': return std::string("Dodanie operatora "_mz);
        case '2': return std::string("Próba zmiany hasła"_mz);
        case '3': return std::string("Zmiana hasła      "_mz);
        default: return {};
    }
}

// The wait box of the reading with its 20-cell bar.
class Czekaj {
public:
    // The frame is drawn on construction and the screen is restored by the destructor, so the box
    // goes even on an early exit.
    Czekaj() {
        RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        ekran_ = RAMKA(10, 28, 13, 51, o);
        console::console().screen().put(11, 33, "Proszę czekać"_mz, kol("W+/B"));
        pokaz(0, 1);
    }
    ~Czekaj() { REST_EK(ekran_); }
    Czekaj(const Czekaj&) = delete;
    Czekaj& operator=(const Czekaj&) = delete;
    void pokaz(std::uint64_t gotowe, std::uint64_t wszystkie) {
        // The bar is redrawn only when the number of filled cells changes. `pelne_` starts at -1,
        // so the first call always draws. For example, 37 of 100 gives 7 cells; 0 records gives a
        // full bar.
        int pelne = wszystkie ? static_cast<int>(gotowe * 20 / wszystkie) : 20;
        if (pelne == pelne_) return;
        pelne_ = pelne;
        std::string pasek;
        for (int i = 0; i < 20; ++i) pasek += i < pelne ? "█"_mz : "░"_mz;
        auto& c = console::console();
        c.screen().put(12, 30, pasek, kol("W+/B"));
        c.refresh();
    }

private:
    SavedArea ekran_;
    int pelne_ = -1;
};

}  // namespace

std::vector<std::string> linie_zmian_operatorow(xbase::Table& t,
                                                const std::function<void(std::uint64_t, std::uint64_t)>& postep) {
    const std::string kreska("│"_mz);
    int f_data = t.field_or_throw("DATA"), f_godz = t.field_or_throw("GODZ"), f_nazw = t.field_or_throw("NAZWISKO"),
        f_op = t.field_or_throw("OPERACJA");
    std::uint64_t wszystkie = t.record_count(), gotowe = 0;
    std::vector<std::string> out;
    for (t.go_top(); !t.eof(); t.skip()) {
        // Progress counts every record, including the ones skipped for an unknown operation.
        if (postep) postep(++gotowe, wszystkie);
        std::string_view r = t.raw(f_op);
        std::string op = r.empty() ? std::string() : tekst_operacji(r[0]);
        if (op.empty()) continue;
        std::string d(t.raw(f_data));
        // When the date field does not parse, its raw text is shown instead.
        auto data = STOD(d);
        // The widths are 10, 5 and 26. With the leading blank added later, the first column is 11
        // wide, which matches the 11-space first column of the frame.
        out.push_back(pad(data ? data_tekst(*data) : d, 10) + kreska + pad(t.raw(f_godz), 5) + kreska +
                      pad(t.raw(f_nazw), 26) + kreska + op);
    }
    return out;
}

void POKAZ_ZMIANY_OPERATOROW() {
    Wykonywana w("POKAZ_ZMIANY_OPERATOROW", __LINE__);
    std::vector<std::string> linie;
    if (sys::file_exists("ZMIANY_OP.DBF")) {
        auto& wa = obszary();
        int poprzedni = wa.selected();
        wa.select(0);
        // Work area 0 is selected for the opening and the previous selection is restored either
        // way. When the table exists but cannot be opened, the routine returns without a message.
        bool otwarta = OTWORZ_DBF("ZMIANY_OP", true, 5);
        if (otwarta) {
            Czekaj czekaj;
            linie = linie_zmian_operatorow(*wa.table(), [&](std::uint64_t g, std::uint64_t n) { czekaj.pokaz(g, n); });
            wa.close();
        }
        wa.select(poprzedni);
        if (!otwarta) return;
    }
    // A missing journal file also ends here, because `linie` stays empty.
    if (linie.empty()) {
        KOMUNIK({std::string("BRAK OPERACJI DLA OPERATORÓW"_mz)});
        return;
    }

    auto& c = console::console();
    auto& s = c.screen();
    auto ekran = SAVE_EK(0, 0, 24, 79);
    const std::string kreska("│"_mz);
    RamkaOptions r;
    r.colour = "W+/B";
    r.shadow = true;
    r.header_rule = 2;
    r.footer_rule = 2;
    r.columns = std::string(11, ' ') + kreska + std::string(5, ' ') + kreska + std::string(26, ' ') + kreska;
    r.heads.titles = {"DATA", "GODZ.", "OPERATOR", "OPERACJA"};
    r.heads.colour = "GR+/B";
    RAMKA(2, 7, 21, 72, r);
    std::string tytul(" ZMIANY HASEŁ OPERATORÓW "_mz);
    // Centres the title on column 40. Mazovia text is one byte per character, so the size in bytes
    // is its width.
    s.put(2, 40 - static_cast<int>(tytul.size()) / 2, tytul, kol("GR+/B"));
    s.put(20, 9, std::string("Ilość zarejestrowanych operacji:"_mz) + std::to_string(linie.size()), kol("W+/B"));
    PODPO("F8:Wydruk zestawienia na drukarce     :F10:Koniec zestawienia i powrót do MENU"_mz);

    std::vector<std::string> wiersze;
    for (const auto& l : linie) wiersze.push_back(" " + l + " ");
    constexpr int kGora = 5, kDol = 18;
    console::ListChooserOptions opcje;
    opcje.colours = "W+/B,N/W";
    // Starting at the row count puts the cursor on the last line.
    opcje.start = static_cast<int>(wiersze.size());
    opcje.window_row = kDol - kGora;
    opcje.handler_fn = [&](int tryb, int, int) {
        // Only the Exception mode reacts to keys; all other modes just continue.
        if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
        int k = c.last_key();
        if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
        if (k == key::F8) {
            auto przed = SAVE_EK(0, 0, 24, 79);
            TabelaDoDruku t;
            // The printout gets the lines without the blank padding the list adds, and the screen
            // is restored around the printing.
            t.wiersze = linie;
            t.tytul = std::string("ZMIANY HASEŁ OPERATORÓW"_mz);
            t.tytuly_kolumn = {{"DATA"}, {"GODZ."}, {"OPERATOR"}, {"OPERACJA"}};
            t.naglowek = {{"F"}};
            DRUKUJ_TAB(std::move(t));
            REST_EK(przed);
        }
        return int(console::chooser::GoOn);
    };
    console::list_chooser({kGora, 8, kDol, 71}, wiersze, opcje);
    REST_EK(ekran);
}

}  // namespace torva::core
