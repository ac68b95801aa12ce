/*
 * Shared helpers for the repricing screens. A run-scoped set of tables closes, on destruction,
 * only the tables it opened itself. A dated prompt and a T/N box each save and restore the screen
 * areas they draw over. Numbers are formatted through a numeric field's display. A lookup finds a
 * day's document rows in the turnover and leaves the table's order and record as it found them.
 */
#include "stock/repricing_kit.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::stock {

namespace key = console::key;

// Tables close in reverse of their opening order, and an alias that no longer has an area (area_of
// gives 0) is skipped.
TabeleRunu::~TabeleRunu() {
    auto& o = core::obszary();
    for (auto it = aliasy_.rbegin(); it != aliasy_.rend(); ++it)
        if (int a = o.area_of(*it)) o.close_logged(a);
}

bool TabeleRunu::otworz(const std::string& alias, const std::string& plik) {
    auto& o = core::obszary();
    // An alias that is already open is reused without being recorded, so the destructor leaves it
    // open.
    if (o.table(alias)) return true;
    const int przed = o.selected();
    // The open runs with area 0 selected, and the caller's selected area is put back afterwards
    // whether or not it succeeded.
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    // The index is requested only when its .CDX file exists and has at least 1000 bytes; otherwise
    // the table opens without it.
    if (auto info = sys::file_info(sys::resolve_path(plik + ".CDX")); info && info->size >= 1000) op.indeks = true;
    const bool ok = core::OTWORZ_DBF(plik, true, core::rs().CZAS_OCZEKIWANIA, op);
    if (ok) aliasy_.push_back(alias);
    o.select(przed);
    return ok;
}

xbase::Table& TabeleRunu::t(std::string_view alias) { return *core::obszary().table(alias); }

std::optional<sys::Date> data_przeceny(const std::string& tytul, int lewa, int prawa, const std::string& etykieta,
                                       const std::string& podpowiedz) {
    core::SROD(2, tytul, core::SrodStyle::Shadowed);
    sys::Date d = sys::today();
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(9, lewa, 11, prawa, o);
    std::vector<console::Field> f{console::Field::day(10, lewa + 2, d)};
    f[0].label = etykieta;
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    const bool zapisano = console::read_form(f).saved;
    core::REST_EK(pod);
    // A day left empty is treated as a cancel.
    if (!zapisano || d.empty()) return std::nullopt;
    return d;
}

bool tak_nie(const std::vector<std::string>& linie, std::string_view podpowiedz) {
    std::size_t w = 0;
    for (const auto& l : linie) w = std::max(w, l.size());
    // Width is the longest line plus 4, and left centres the box in 80 columns: a 30-character
    // line gives szer 34 and left 23. Bottom leaves one row below the last line.
    const int szer = static_cast<int>(w) + 4, top = 10, left = (80 - szer) / 2,
              bottom = top + static_cast<int>(linie.size()) + 1;
    // The saved area reaches one row and one column past the frame, which covers the shadow.
    core::SavedArea zapis = core::SAVE_EK(top, left, bottom + 1, left + szer + 1);
    core::SavedArea pod = podpowiedz.empty() ? core::SavedArea() : core::PODPO(podpowiedz, true, true);
    core::RamkaOptions o;
    o.colour = "W+/R";
    o.shadow = true;
    core::RAMKA(top, left, bottom, left + szer - 1, o);
    auto& s = console::console().screen();
    for (std::size_t i = 0; i < linie.size(); ++i)
        s.put(top + 1 + static_cast<int>(i), left + 2, linie[i], console::parse_colour("W+/R"));
    bool tak = false;
    // Only T, N, F10 or Esc end the wait; any other key beeps and waits again.
    while (true) {
        const int k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't') {
            tak = true;
            break;
        }
        if (k == 'N' || k == 'n' || k == key::F10 || k == key::Esc) break;
        core::TON();
    }
    if (!pod.empty()) core::REST_EK(pod);
    core::REST_EK(zapis);
    return tak;
}

std::string obraz(core::Decimal v, int dec, const char* picture) {
    // The numeric field takes the value as an integer scaled by dec digits, so 12.5 with dec 2
    // goes in as 1250.
    std::int64_t s = v.in(dec);
    console::Field f = console::Field::numeric(0, 0, s, dec, picture);
    return console::field_display(f);
}

std::string data_ekranu(std::string_view yyyymmdd) {
    auto d = core::STOD(yyyymmdd);
    return d ? core::data_tekst(*d) : std::string(yyyymmdd);
}

std::vector<std::uint32_t> wiersze_dokumentu(std::string_view tresc, std::string_view data, std::string_view ro) {
    auto& r = core::rs();
    std::vector<std::uint32_t> w;
    xbase::Table* ob = core::obszary().table(r.OBROT);
    if (!ob) return w;
    const int ord = ob->order();
    const std::uint32_t rec = ob->recno();
    if (ob->set_order(r.SS)) {
        // Keys start with the counterpart padded to 5, then the date, the kind and "  1". Every
        // row whose key begins with this prefix is collected in index order.
        const std::string klucz = core::pad_right(tresc, 5) + std::string(data) + std::string(ro) + "  1";
        if (ob->seek(klucz, true))
            for (; !ob->eof() && ob->current_key().compare(0, klucz.size(), klucz) == 0; ob->skip())
                w.push_back(ob->recno());
    }
    // The order is always put back, but the record is restored only when the saved number is
    // within the table.
    ob->set_order(ord);
    if (rec > 0 && rec <= ob->record_count()) ob->go(rec);
    return w;
}

}  // namespace torva::stock
