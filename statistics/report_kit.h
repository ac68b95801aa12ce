// What the statistics reports share at the top of their files: a text of
// the code page as a string, the column rule of their frames, the hundred
// of their shares, a number field read by name, the stretch of records read
// under one read lock, a table of the current shop opened shared, and the
// usual run over the shops with the chain screens' progress box.
//
//   PetlaSklepow p = petla_sklepow(ListaSklepow::Lacznosc, GdyNieOtwarta::Zakoncz);
//   dla_sklepow(p, [&](const SklepPetli& s) {
//       xbase::Table* t = tabela_sklepu("GODZINY");
//       if (!t) return false;
//       ... pole(*t, "GODZINA_24") ...
//   });
//
// They live in the namespace itself (inline), not in each file's anonymous
// one, so that the files of the folder can share a compile batch.
#pragma once

#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "purchasing/chain_screens.h"
#include "stock/analysis_kit.h"
#include "statistics/shop_loop.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace torva::statistics {

// A text of the code page (a "..."_mz literal) as a string.
inline std::string S(std::string_view v) { return std::string(v); }

// The column rule of the frames and lists ("│" in the code page).
inline const std::string kK = [] {
    using namespace text::literals;
    return std::string("│"_mz);
}();

// A hundred: shares in percent.
inline const core::Decimal kSto = core::Decimal::whole(100);

// Records read under one read lock of the index: other stations' writes
// wait at most that long.
inline constexpr std::size_t kPartia = 2000;

// The number in field `f` of the current record (a number of
// field_index); zero with two decimals when it is -1. For a loop over many
// records, the field found once before it.
inline core::Decimal pole(const xbase::Table& t, int f) {
    return f < 0 ? core::Decimal{0, 2} : core::Decimal::from_field(t, f);
}

// The number in field `nazwa` of the current record; zero with two
// decimals when the table has no such field.
inline core::Decimal pole(const xbase::Table& t, std::string_view nazwa) { return pole(t, t.field_index(nazwa)); }

// A table a report opened: its deleted records hidden from every walk and
// seek, so that a record deleted and not yet packed away counts nowhere,
// also where a report looks a card or a name up through another
// subsystem's routine. Null stays null.
inline xbase::Table* bez_usunietych(xbase::Table* t) {
    if (t) t->set_hide_deleted(true);
    return t;
}

// Opens `plik` (folder and name, no extension) shared in a free work area
// with the options given, waiting up to 5 s for it, its deleted records
// hidden; null when it does not open.
inline xbase::Table* otworz_raport(const std::string& plik, const core::OpcjeOtwarcia& o) {
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF(plik, true, 5, o)) return nullptr;
    return bez_usunietych(wa.table());
}

// Opens `plik` (folder and name, no extension) shared in a free work area
// under `alias`, waiting up to 5 s for it, with its index file when
// `indeks`, its deleted records hidden; false when it does not open.
inline bool otworz_wspolnie(const std::string& plik, const std::string& alias, bool indeks = true) {
    return otworz_raport(plik, {.alias = alias, .indeks = indeks}) != nullptr;
}

// The analyses' tables (stock/analysis_kit.h) opened as a report opens
// them: deleted records hidden.
class TabeleRaportu : public stock::TabeleAnalizy {
public:
    xbase::Table* otworz(const std::string& plik, const std::string& alias, bool indeks = true) {
        return bez_usunietych(stock::TabeleAnalizy::otworz(plik, alias, indeks));
    }
};

// Why the table `plik` (folder and name, no extension) cannot be read with
// its index, as the opening would say it ("Brak pliku HISTORIA.CDX"); empty
// when its table and index files are there. Says nothing on the screen: a
// chain screen leaves such a shop out with this reason.
inline std::string brak_pliku_tabeli(const std::string& plik) {
    const std::string nazwa = plik.substr(plik.find_last_of('/') + 1);
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return "Brak pliku " + nazwa + ".DBF";
    const auto cdx = sys::file_info(sys::resolve_path(plik + ".CDX"));
    if (!cdx || cdx->size < 1000) return "Brak pliku " + nazwa + ".CDX";
    return {};
}

// The current shop's table `nazwa` opened so, with its index, under its
// own name; null when it does not open.
inline xbase::Table* tabela_sklepu(const std::string& nazwa) {
    return otworz_wspolnie(core::rs().SCIEZKA + nazwa, nazwa) ? core::obszary().table(nazwa) : nullptr;
}

// The sort column of a list moved by an arrow among `ile` columns (from 0):
// at either end a tone (3100 Hz past the last, 1400 Hz before the first)
// and no move; true when it moved.
inline bool przesun_kolumne(int& kolumna, int ile, bool w_prawo) {
    const int nowa = kolumna + (w_prawo ? 1 : -1);
    if (nowa < 0 || nowa >= ile) {
        core::SOUND(w_prawo ? 3100 : 1400, 3);
        return false;
    }
    kolumna = nowa;
    return true;
}

// The run over the shops of `lista` with the chain screens' progress box.
inline PetlaSklepow petla_sklepow(ListaSklepow lista, GdyNieOtwarta gdy_nie_otwarta) {
    PetlaSklepow p;
    p.lista = lista;
    p.gdy_nie_otwarta = gdy_nie_otwarta;
    p.postep = purchasing::postep_sklepow;
    return p;
}

}  // namespace torva::statistics
