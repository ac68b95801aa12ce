#include "stock/stocktaking_period.h"

#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "store/schema.h"
#include "store/tag_build.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/copy.h"
#include "xbase/table.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

namespace torva::stock {

using namespace text::literals;
namespace fs = std::filesystem;

namespace detail {
std::function<void(int)> krok_nowego_roku;
}

namespace {

void krok(int n) {
    if (detail::krok_nowego_roku) detail::krok_nowego_roku(n);
}

void tylko_jeden_komputer() {
    core::KOMUNIK({std::string("ROZPOCZĘCIE INWENTARYZACJI"_mz), std::string("MOŻE BYĆ WYKONANE"_mz),
                   std::string("TYLKO NA JEDNYM KOMPUTERZE"_mz)});
}

std::string pole(const xbase::Table& t, const char* nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? std::string() : std::string(t.raw(f));
}

// Releases the header's lock whatever way the start ends.
struct BlokadaNaglowka {
    xbase::Table& t;
    ~BlokadaNaglowka() {
        t.commit();
        t.unlock_all();
    }
};

void usun(const fs::path& p) {
    std::error_code ec;
    sys::remove_file(p, ec);
}


// The current columns of every card go to the previous period's, the
// current ones start from zero and the prices of the start are frozen.
void przesun_karty(xbase::Table& ma) {
    struct Para {
        int z, na;
    };
    std::vector<Para> przenies_pola;
    std::vector<int> zeruj;
    for (auto [z, na] : {std::pair{"ILOSCP2", "ILOSCP1"}, {"ILOSCK2", "ILOSCK1"}, {"ROZNICA2", "ROZNICA1"}}) {
        int fz = ma.field_index(z), fn = ma.field_index(na);
        if (fz >= 0 && fn >= 0) przenies_pola.push_back({fz, fn});
        if (fz >= 0) zeruj.push_back(fz);
    }
    std::vector<Para> ceny;
    for (auto [z, na] : {std::pair{"CENA_D", "CENA_ID"}, {"CENA_Z", "CENA_IZ"}}) {
        int fz = ma.field_index(z), fn = ma.field_index(na);
        if (fz >= 0 && fn >= 0) ceny.push_back({fz, fn});
    }
    ma.set_order(0);
    for (ma.go_top(); !ma.eof(); ma.skip()) {
        for (auto p : przenies_pola) ma.set_raw(p.na, ma.raw(p.z));
        for (int f : zeruj) ma.set_scaled(f, 0);
        for (auto p : ceny) ma.set_scaled(p.na, ma.scaled(p.z));
    }
    ma.commit();
}

}  // namespace

bool NOWYROK(std::string_view D, CzasyNowegoRoku* czasy) {
    auto& r = core::rs();
    const auto start = sys::ticks_ms();
    CzasyNowegoRoku c;
    xbase::Table* naglowek = core::obszary().table(r.MAGA);
    if (!naglowek) throw std::logic_error("NOWYROK: the shop header " + r.MAGA + " is not open");
    xbase::Table& h = *naglowek;
    core::obszary().select(r.MAGA);
    h.go_top();
    if (h.eof() || !core::CHRON_REK(5, true)) {
        tylko_jeden_komputer();
        return false;
    }
    BlokadaNaglowka blokada{h};
    h.reread();
    const std::string datar = pole(h, "DATAR");
    // Another station started the stocktaking meanwhile.
    if (!(std::string(D) > datar)) {
        tylko_jeden_komputer();
        return false;
    }

    const fs::path sklep = sys::resolve_path(r.SCIEZKA);
    const fs::path zywa = sklep / (r.OBROT + ".DBF");
    const fs::path indeks = sklep / (r.OBROT + ".CDX");
    const fs::path remanent = sklep / "REMANENT";
    const fs::path archiwum = remanent / (std::string(D) + ".REM");
    const fs::path budowana = remanent / (r.OBROT + ".DBF");
    const fs::path budowany_indeks = remanent / (r.OBROT + ".CDX");
    const fs::path karty_zrobione = remanent / (std::string(D) + ".KAR");
    sys::make_directories(remanent);

    // Both tables held exclusive before anything changes: a station that has
    // either open keeps its rows where it writes them.
    std::unique_ptr<xbase::Table> zrodlo;
    if (sys::file_exists(zywa)) {
        zrodlo = core::trzymaj_wylacznie(zywa);
    } else if (sys::file_exists(archiwum)) {
        // A start stopped after the table went to the archive: the archive is
        // the whole table of that moment.
        xbase::TableOptions o;
        o.shared = false;
        o.read_only = true;
        o.open_index = false;
        zrodlo = xbase::Table::open(archiwum, o).table;
    }
    if (!zrodlo) {
        tylko_jeden_komputer();
        return false;
    }
    auto karty = core::trzymaj_wylacznie(sklep / (r.KARTOTEKA + ".DBF"));
    if (!karty) {
        tylko_jeden_komputer();
        return false;
    }
    zrodlo->set_order(0);
    // What a start stopped while copying the archive left beside it.
    for (const sys::DirEntry& e : sys::list_files(remanent, ".*")) usun(remanent / e.name);

    // The new table: the stocktaking rows of the old date and every later row.
    usun(budowana);
    usun(budowany_indeks);
    {
        const int fDATA = zrodlo->field_or_throw("DATA"), fRO = zrodlo->field_or_throw("RO");
        auto t0 = sys::ticks_ms();
        c.wiersze = xbase::copy_to(*zrodlo, budowana, {}, [&](const xbase::Table& t) {
            std::string_view d = t.raw(fDATA);
            if (d > datar) return true;
            if (d != datar) return false;
            std::string_view ro = t.raw(fRO);
            return !ro.empty() && (ro[0] == 'S' || ro[0] == 's');
        });
        c.kopia_ms = sys::ticks_ms() - t0;
        krok(1);
        xbase::TableOptions o;
        o.shared = false;
        auto nowa = xbase::Table::open(budowana, o).table;
        if (!nowa) throw std::runtime_error("NOWYROK: cannot open " + budowana.string());
        store::Shop s{r.NRMAG};
        for (const auto& l : r.LISTA_SKLEPOW)
            if (l.numer == r.NRMAG) s = {l.numer, l.skomputeryzowany, l.inny};
        const store::TableSpec* spec = store::find_table(store::Home::Shop, "OB{n}");
        t0 = sys::ticks_ms();
        store::build_tags(*nowa, store::tags(*spec, store::Stage::Indexing, s));
        c.tagi_ms = sys::ticks_ms() - t0;
        nowa->close();
        krok(2);
    }

    // The archive of D is the table as it stood at the first start of D and
    // is never written again. The live table stays in place until the new
    // one replaces it, so nobody finds the shop without stock operations.
    // It is a copy of its own, written whole and renamed in: a link would
    // share its data with the live table, which a start stopped before the
    // rename below leaves in place to be written on.
    if (!sys::file_exists(archiwum)) sys::copy_replace(zywa, archiwum);
    krok(3);
    usun(indeks);
    krok(4);
    sys::rename_replace(budowana, zywa);
    sys::rename_replace(budowany_indeks, indeks);
    zrodlo.reset();
    krok(5);

    const std::string dzis = sys::today().text();
    if (datar != dzis || !(pole(h, "DATA") > std::string(D))) {
        // A mark beside the archive says the cards were moved, so that a
        // start stopped before the header was written does not move them twice.
        if (!sys::file_exists(karty_zrobione)) {
            auto t0 = sys::ticks_ms();
            przesun_karty(*karty);
            karty->close();
            c.karty_ms = sys::ticks_ms() - t0;
            sys::write_whole(karty_zrobione, "TAK");
        }
        krok(6);
        h.set_text(h.field_or_throw("POPRZEDNI"), datar);
        h.set_text(h.field_or_throw("DATAR"), D);
        if (h.field_index("DATA") >= 0) h.set_text(h.field_index("DATA"), D);
        if (h.field_index("STER") >= 0) h.set_text(h.field_index("STER"), "");
        h.commit();
        usun(karty_zrobione);
    }
    karty.reset();
    c.razem_ms = sys::ticks_ms() - start;
    if (czasy) *czasy = c;
    return true;
}

}  // namespace torva::stock
