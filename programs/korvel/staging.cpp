#include "programs/korvel/staging.h"

#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "programs/korvel/korvel.h"
#include "sales/readout_import.h"
#include "sales/register_days.h"
#include "stock/running_stock.h"
#include "store/creator.h"
#include "store/table_fields.h"
#include "store/tag_build.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <set>

namespace torva::korvel {

using namespace torva::text::literals;
using core::Decimal;
namespace fs = std::filesystem;

namespace {

constexpr const char* kAlias = "OBROTY_A";

std::function<void(int, int)>& przerwanie() {
    static std::function<void(int, int)> p;
    return p;
}

const store::TableSpec& opis() { return *store::find_table(store::Home::Shop, "OBROTY_A"); }

fs::path katalog() { return sys::resolve_path(core::rs().SCIEZKA); }

// Erases a file of the shop directory in any letter case.
void usun(const std::string& nazwa) {
    for (const auto& e : sys::list_files(katalog(), nazwa)) {
        std::error_code ec;
        sys::remove_file(katalog() / e.name, ec);
    }
}

std::string klucz_obrotu(std::string_view kod, std::string_view data, Decimal cena) {
    return core::pad_right(kod, 5) + std::string(data) + "r" + "VEDUV" + cena.str(8, 2);
}

Decimal liczba(const xbase::Table& t, const char* pole) { return Decimal::from_field(t, t.field_or_throw(pole)); }
std::string tekst(const xbase::Table& t, const char* pole) { return t.text(t.field_or_throw(pole)); }

// The progress bar under "Aktualizacja obrotów zbiorczych " in the red box.
void postep(std::uint32_t zrobione, std::uint32_t wszystkie) {
    if (!console::has_console() || wszystkie == 0) return;
    auto& s = console::console().screen();
    const int szer = 36;
    int ile = static_cast<int>(std::uint64_t{zrobione} * szer / wszystkie);
    s.put(13, 22, std::string("Aktualizacja obrotów zbiorczych "_mz), console::parse_colour("W+/R"));
    s.put(14, 22, std::string(static_cast<std::size_t>(ile), '\xDB') + std::string(static_cast<std::size_t>(szer - ile), '\xB0'),
          console::parse_colour("GR+/R"));
    console::console().refresh();
}

void przerwij(int linia, int krok) {
    if (przerwanie()) przerwanie()(linia, krok);
}

// The staging table left by an earlier run, its index made anew from its
// records (built beside it and put in place whole, on disk before the run
// writes): a run that died or a failing device may have left the index
// broken, and nothing of an index is trusted that another run wrote. False
// when the table itself does not open whole (a damaged header, fields
// missing or not readable); a table held by another run is left to it (the
// open below says so). A full disk or a failing device stops the run.
bool obroty_a_cale(const fs::path& dbf, const store::Shop& sklep) {
    std::unique_ptr<xbase::Table> t;
    try {
        t = store::open_for_indexing(dbf);
        if (!t) return true;
        for (const store::Field& f : store::structure(opis(), store::Stage::Create, {}, sklep)) {
            const int i = t->field_index(f.name);
            if (i < 0 || t->fields()[static_cast<std::size_t>(i)].type != f.type) return false;
        }
        for (t->go_top(); !t->eof(); t->skip())
            for (int i = 0; i < t->field_count(); ++i) (void)t->text(i);
        store::rebuild_index(*t, [&] { store::build_tags(*t, store::tags(opis(), store::Stage::Create, sklep)); });
        t->close();
        return true;
    } catch (const sys::SysError& e) {
        const int n = e.error_number();
        if (n == ENOSPC || n == EDQUOT || n == EIO || n == ELOOP) throw;
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

void ustaw_przerwanie(std::function<void(int, int)> p) { przerwanie() = std::move(p); }

bool otworz_obroty_a() {
    core::RunState& r = core::rs();
    const store::Shop sklep{r.NRMAG, false, false};
    const fs::path dbf = store::table_file(katalog(), opis());
    if (store::table_exists(katalog(), opis()) && !obroty_a_cale(dbf, sklep)) {
        // Records that cannot be read whole are no staged sales any more:
        // the table is set aside for whoever looks into it and made anew.
        const fs::path odlozony = katalog() / "OBROTY_A.USZ";
        sys::rename_replace(dbf, odlozony);
        do_logu(std::string("OBROTY_A.DBF uszkodzony, odłożony jako OBROTY_A.USZ"_mz));
    }
    if (!store::table_exists(katalog(), opis())) {
        usun("OBROTY_A.CDX");
        store::create_table(katalog(), opis(), {}, sklep);
    }
    auto& wa = core::obszary();
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = kAlias;
    if (!core::OTWORZ_DBF(r.SCIEZKA + "OBROTY_A", false, 5, o)) {
        do_logu("OBROTY_A.DBF nie otwiera się na wyłączność; aktualizacja przerwana"_mz);
        return false;
    }
    if (wa.table()->orders().empty()) {
        do_logu("OBROTY_A.DBF bez indeksu; aktualizacja przerwana"_mz);
        wa.close();
        return false;
    }
    wa.table()->set_order(1);
    return true;
}

bool dopisz_obrot(const SprzedazTowaru& s) {
    xbase::Table* t = core::obszary().table(kAlias);
    if (!t) return false;
    if (t->seek(" " + klucz_obrotu(s.kod, s.data, s.cena))) {
        (liczba(*t, "ILOSC") + s.ilosc).to_field(*t, t->field_or_throw("ILOSC"));
        t->commit();
        return true;
    }
    t->append_blank();
    t->set_text(t->field_or_throw("KOD"), s.kod);
    s.cena.to_field(*t, t->field_or_throw("CENA_D"));
    t->set_text(t->field_or_throw("RO"), "r");
    t->set_text(t->field_or_throw("DATA"), s.data);
    t->set_text(t->field_or_throw("DOWOD"), s.dowod);
    t->set_text(t->field_or_throw("VAT"), s.vat);
    s.cena_z.to_field(*t, t->field_or_throw("CENA_Z"));
    t->set_text(t->field_or_throw("TRESC"), "VEDUV");
    s.ilosc.to_field(*t, t->field_or_throw("ILOSC"));
    Decimal().to_field(*t, t->field_or_throw("ROZNICA"));
    if (core::ALLTRIM(s.kod_k).size() > 7) t->set_text(t->field_or_throw("KOD_K"), s.kod_k);
    t->commit();
    return true;
}

WynikAktualizacji AKTUAL_OBROTY() {
    core::RunState& r = core::rs();
    WynikAktualizacji w;
    auto& wa = core::obszary();
    xbase::Table* a = wa.table(kAlias);
    if (!a) return w;
    // The turnover and the shop header, shared.
    wa.select(0);
    if (!core::OTWORZ_DBF(r.SCIEZKA + r.OBROT, true, 5, core::otwarcie_w_tle())) {
        do_logu(r.OBROT + std::string(".DBF nie otwiera się; obroty zostają w OBROTY_A.DBF"_mz));
        for (a->go_top(); !a->eof(); a->skip()) w.pozostale += tekst(*a, "GOTOWE") == "*" ? 0 : 1;
        wa.close(wa.area_of(kAlias));
        return w;
    }
    xbase::Table* ob = wa.table();
    ob->set_order(r.OBROT);
    wa.select(0);
    core::OTWORZ_DBF(r.SCIEZKA + r.MAGA, true, 5, core::otwarcie_w_tle());
    const int obszar_ob = wa.area_of(r.OBROT);

    // The days a shop package brought: their staged lines are the package's
    // for the registers it covers (sales/register_days.h).
    const sales::DniPaczki dni_paczki = sales::dni_sprzedazy_z_paczki(
        sys::resolve_path(r.SCIEZKA + "DOWODY.DBF"), sys::resolve_path(r.SCIEZKA + r.OBROT + ".DBF"));
    std::set<std::string> pominiete_dni;
    // Of a day the package covers for some registers only, the import's row
    // holds what the history holds of the others: set to it, whenever the
    // line was staged (a merge between sets it so too).
    std::unique_ptr<xbase::Table> historia;
    std::map<std::string, sales::SprzedazKas> spoza_paczki;
    auto z_kas = [&](const std::string& data, const sales::DzienPaczki& dzien) -> const sales::SprzedazKas& {
        auto it = spoza_paczki.find(data);
        if (it != spoza_paczki.end()) return it->second;
        if (!historia) {
            historia = xbase::Table::open(sys::resolve_path(r.SCIEZKA + "HISTORIA.DBF"), {true, true, true}).table;
            if (!historia) throw std::runtime_error("HISTORIA.DBF");
            historia->set_hide_deleted(true);
        }
        return spoza_paczki.emplace(data, sales::sprzedaz_kas_spoza_paczki(*historia, data, dzien)).first->second;
    };

    // The staging table in record order.
    a->set_order(0);
    const std::uint32_t wszystkie = a->record_count();
    int linia = 0;
    for (std::uint32_t n = 1; n <= wszystkie; ++n) {
        a->go(n);
        postep(n, wszystkie);
        const std::string gotowe = tekst(*a, "GOTOWE");
        if (gotowe == "*") continue;
        const std::string kod = tekst(*a, "KOD"), data = tekst(*a, "DATA");
        const Decimal cena = liczba(*a, "CENA_D"), ilosc = liczba(*a, "ILOSC");
        const std::string klucz = klucz_obrotu(kod, data, cena);
        wa.select(obszar_ob);
        const bool jest = ob->seek(klucz);
        if (gotowe == "+") {
            // A run stopped in the middle of this line: did its quantity go in?
            bool weszlo = tekst(*a, "STER") == "N" ? jest
                                                   : jest && liczba(*ob, "ILOSC") != liczba(*a, "STAN");
            if (weszlo) {
                if (core::CHRON_REK(5, true)) {
                    stock::ZMIENIAJ_STANY();
                    core::ODBLOK();
                }
                a->set_text(a->field_or_throw("GOTOWE"), "*");
                a->commit();
                ++w.zastosowane;
                continue;
            }
        }
        // A line whose quantity did not go in, of a day a package brought.
        std::optional<Decimal> do_ilosci;  // the row's quantity to be, for a day the package covers in part
        if (auto dz = dni_paczki.find(data); dz != dni_paczki.end()) {
            if (dz->second.wszystkie) {
                a->set_text(a->field_or_throw("GOTOWE"), "*");
                a->commit();
                ++w.pominiete;
                if (pominiete_dni.insert(data).second)
                    do_logu("sklep " + std::to_string(r.NRMAG) + ": " + sales::dzien_z_obu_drog_log(data));
                continue;
            }
            const sales::SprzedazKas& kas = z_kas(data, dz->second);
            auto il = kas.ilosci.find(core::pad_left(core::ALLTRIM(kod), 5) + cena.str(8, 2));
            do_ilosci = il == kas.ilosci.end() ? Decimal(0, 3) : il->second;
            if (pominiete_dni.insert(data).second)
                do_logu("sklep " + std::to_string(r.NRMAG) + ": " +
                        sales::dzien_z_obu_drog_log(data, dz->second.kasy, kas.kasy));
            if (jest && liczba(*ob, "ILOSC") == *do_ilosci) {
                a->set_text(a->field_or_throw("GOTOWE"), "*");
                a->commit();
                ++w.pominiete;
                continue;
            }
        }
        ++linia;
        // Step 1: what the turnover record holds before.
        a->set_text(a->field_or_throw("GOTOWE"), "+");
        a->set_text(a->field_or_throw("STER"), jest ? "Z" : "N");
        (jest ? liczba(*ob, "ILOSC") : Decimal()).to_field(*a, a->field_or_throw("STAN"));
        a->commit();
        a->flush();
        przerwij(linia, 1);
        if (jest ? !core::CHRON_REK(5, true) : !core::APPEND_B(5)) {
            a->set_text(a->field_or_throw("GOTOWE"), " ");
            a->commit();
            ++w.pozostale;
            continue;
        }
        // Step 2: the turnover.
        if (jest) {
            (do_ilosci ? *do_ilosci : liczba(*ob, "ILOSC") + ilosc).to_field(*ob, ob->field_or_throw("ILOSC"));
        } else {
            for (const auto& f : a->fields()) {
                const std::string nazwa(f.name);
                int cel = ob->field_index(nazwa);
                if (cel < 0 || nazwa == "STAN" || nazwa == "STER") continue;
                if (f.type == 'N') Decimal::from_field(*a, a->field_index(nazwa)).to_field(*ob, cel);
                else ob->set_text(cel, a->text(a->field_index(nazwa)));
            }
            if (do_ilosci) do_ilosci->to_field(*ob, ob->field_or_throw("ILOSC"));
        }
        ob->commit();
        ob->flush();
        przerwij(linia, 2);
        stock::ZMIENIAJ_STANY();
        core::ODBLOK(r.OBROT);
        // Step 3: applied.
        a->set_text(a->field_or_throw("GOTOWE"), "*");
        a->commit();
        ++w.zastosowane;
    }
    wa.close(obszar_ob);
    if (int m = wa.area_of(r.MAGA)) wa.close(m);
    wa.close(wa.area_of(kAlias));
    if (w.pozostale == 0) {
        usun("OBROTY_A.DBF");
        usun("OBROTY_A.CDX");
    } else {
        do_logu(std::to_string(w.pozostale) +
                std::string(" pozycji obrotów zostaje w OBROTY_A.DBF do następnego przebiegu"_mz));
    }
    return w;
}

}  // namespace torva::korvel
