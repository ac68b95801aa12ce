#include "exchange/program_dispatch.h"

#include "core/archives.h"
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

#include <cstdlib>
#include <set>
#include <vector>

namespace torva::exchange {

namespace fs = std::filesystem;
using namespace torva::text::literals;

void TWORZ_D_SKLEPU() {
    const fs::path root = sys::resolve_path(".");
    const store::TableSpec* spec = store::find_table(store::Home::Root, "D_SKLEPU");
    if (!spec) return;
    store::create_table(root, *spec, store::Chain{});
    const fs::path dbf = root / "D_SKLEPU.DBF";
    {
        auto o = xbase::Table::open(dbf, {.shared = true, .read_only = true});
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
    if (t.lock_file() != xbase::LockStatus::Ok) return;
    const int fv = t.field_index("VEDUV");
    std::set<std::string> sa;
    for (t.go_top(); !t.eof(); t.skip())
        if (!t.deleted()) sa.insert(core::ALLTRIM(t.text(fv)));
    for (const auto& s : core::rs().LISTA_SKLEPOW) {
        if (!s.aktywny || !s.skomputeryzowany || s.inny) continue;
        const std::string skrot = core::ALLTRIM(s.skrot);
        if (skrot.empty() || sa.count(skrot)) continue;
        if (t.append_blank() != xbase::LockStatus::Ok) break;
        t.set_text(fv, skrot);
        t.commit();
        sa.insert(skrot);
    }
    t.close();
}

std::optional<bool> wersje_zgodne(std::string_view data_programu, int miesiac, std::string_view wersja_torvau) {
    const auto d = sys::Date::parse(data_programu);
    if (!d || miesiac == 11 || miesiac == 12 || miesiac == 1) return std::nullopt;
    const int rok = d->year + (d->month >= 11 ? 1 : 0);
    return std::to_string(rok) == core::ALLTRIM(wersja_torvau);
}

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
    std::error_code ec;
    fs::remove(cel, ec);
    auto zr = xbase::Table::open(z, {.shared = true, .read_only = true});
    if (!zr.table) return;
    xbase::Table& t = *zr.table;
    auto nowa = xbase::Table::create(cel, t.structure());
    if (!nowa.table) return;
    const int fd = t.field_index("DATA");
    const auto n = t.fields().size();
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || fd < 0 || t.text(fd) < od) continue;
        nowa.table->append_blank();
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
    std::optional<core::ZachowanyObszar> zapis;
    const bool pokaz = console::has_console();
    if (pokaz) {
        zapis.emplace(10, 24, 13, 55);
        core::RamkaOptions o;
        o.colour = "W+/B";
        core::RAMKA(10, 24, 13, 55, o);
    }
    std::size_t i = 0;
    const std::size_t ile = r.LISTA_SKLEPOW.size();
    for (const auto& s : r.LISTA_SKLEPOW) {
        ++i;
        const std::string n = std::to_string(s.numer);
        const fs::path sklep = sys::resolve_path("S_" + n);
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
        if (od.empty()) {
            maski = {"S_" + n + "\\GODZINY.DBF", "S_" + n + "\\KASY.DBF"};
        } else {
            sys::make_directories(plus);
            od_daty(sklep / "GODZINY.DBF", plus / "GODZINY.DBF", od);
            od_daty(sklep / "KASY.DBF", plus / "KASY.DBF", od);
            maski = {"PLUS\\GODZINY.DBF", "PLUS\\KASY.DBF"};
        }
        core::R_CMPFILE(maski, (cel / "GODZINY.QL").string());
    }
}

}  // namespace torva::exchange
