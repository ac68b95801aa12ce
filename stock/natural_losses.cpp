/*
 * Keeps a shop's natural-loss groups in UBYTKI.DBF and ties goods groups to them through the STER1
 * byte of GRUPY, which holds the loss group's record number as a character. TabeleUbytkow opens
 * both tables after making UBYTKI and adding STER1 when missing. UBYTKI and przygotuj_ubytki then
 * clear assignments that point past the last loss group. From the UBYTKI list the user edits loss
 * groups (UBYTKI_N), their goods groups (TYP_UB) and the cards without a known group (brak_grup),
 * or opens the settlement (POKAZ_UBYTKI). The settlement is computed by rozlicz_ubytki and printed
 * by drukuj.
 */
#include "stock/natural_losses.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "stock/analysis_kit.h"
#include "stock/table_place.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);
constexpr const char* kGrupy = "U_GRUPY";
constexpr const char* kUbytki = "UBYTKI";

using core::pole;
// A field the table lacks reads as zero at the given scale. This is how ROZNICA, OPAKOW_Z and the
// other optional columns of older tables count as 0.
Decimal liczba(const xbase::Table& t, std::string_view n, int skala) {
    const int f = t.field_index(n);
    return f < 0 ? Decimal(0, skala) : Decimal::from_field(t, f);
}

// The shop chain that store::upgrade_table and store::create_table need: the run state's shop list
// plus the shop directories found under the current directory.
store::Chain lancuch() {
    store::Chain c;
    for (const auto& s : core::rs().LISTA_SKLEPOW) c.shops.push_back({s.numer, s.skomputeryzowany, s.inny});
    c.shop_directories = store::shop_directories(sys::resolve_path("."));
    return c;
}
// The shop whose number is NRMAG; when it is not on the list, a shop with that number and both
// flags false.
store::Shop biezacy_sklep() {
    const auto& r = core::rs();
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.numer == r.NRMAG) return {s.numer, s.skomputeryzowany, s.inny};
    return {r.NRMAG, false, false};
}

// The goods groups' table of the current shop, with STER1 added when missing.
bool grupy_z_ster1() {
    // An empty GR_ROZNICE means the groups live in the root directory; otherwise they live in that
    // shop directory.
    const std::string katalog = core::GR_ROZNICE();
    const bool sklepowe = !katalog.empty();
    const auto dom = sys::resolve_path(sklepowe ? katalog : std::string("."));
    const auto plik = dom / "GRUPY.DBF";
    // Unlike UBYTKI, a missing GRUPY.DBF is not created; the screens then stay closed.
    if (!sys::file_exists(plik)) return false;
    const auto pola = store::table_structure(plik);
    if (!pola) return false;
    if (std::any_of(pola->begin(), pola->end(), [](const store::Field& f) { return f.name == "STER1"; })) return true;
    const store::TableSpec* spec = store::find_table(sklepowe ? store::Home::Shop : store::Home::Root, "GRUPY");
    if (!spec) return false;
    // The table is only upgraded when STER1 is absent. Success is a rebuild or an already current
    // table; any other outcome blocks the screens.
    const auto u = store::upgrade_table(dom, *spec, store::Stage::Indexing, lancuch(), biezacy_sklep());
    return u.outcome == store::UpgradeOutcome::Rebuilt || u.outcome == store::UpgradeOutcome::UpToDate;
}

// The loss groups' table, made when missing.
bool ubytki_sa() {
    const auto& r = core::rs();
    const auto dom = sys::resolve_path(r.SCIEZKA);
    if (sys::file_exists(dom / "UBYTKI.DBF")) return true;
    const store::TableSpec* spec = store::find_table(store::Home::Shop, "UBYTKI");
    return spec && store::create_table(dom, *spec, lancuch(), biezacy_sklep());
}

// A goods group as read from GRUPY. ubytki is the first byte of STER1 taken as a number, so STER1
// "\x03" means loss group record 3, and blank or a space means none.
struct Grupa {
    std::uint32_t rekord = 0;
    std::string numer, nazwa;
    int ubytki = 0;  // record of its loss group, 0 none
};

std::vector<Grupa> grupy(xbase::Table& g) {
    std::vector<Grupa> out;
    Polozenie p(g);
    g.set_order(0);
    const int fs = g.field_or_throw("STER1");
    for (g.go_top(); !g.eof(); g.skip()) {
        // Rows with a blank NUMER are not groups and are left out of every list.
        if (ALLTRIM(pole(g, "NUMER")).empty()) continue;
        const std::string_view s = g.raw(fs);
        out.push_back({g.recno(), pole(g, "NUMER"), pole(g, "PELNA_NAZ"),
                       s.empty() || s[0] == ' ' ? 0 : static_cast<unsigned char>(s[0])});
    }
    // Stable sort by full name, so groups with equal names keep their record order.
    std::stable_sort(out.begin(), out.end(), [](const Grupa& a, const Grupa& b) { return a.nazwa < b.nazwa; });
    return out;
}

// One entry per record in record order, so entry n-1 belongs to record n. STER1 and rozlicz_ubytki
// index the loss groups by this.
std::vector<GrupaUbytkow> grupy_ubytkow(xbase::Table& u) {
    std::vector<GrupaUbytkow> out;
    Polozenie p(u);
    u.set_order(0);
    for (std::uint32_t n = 1; n <= u.record_count(); ++n) {
        u.go(n);
        out.push_back({pole(u, "NAZWA"), liczba(u, "PROCENT", 4)});
    }
    return out;
}

// Writes STER1 of a goods group: the loss group's record number as a
// character, blank for none.
void przydziel(xbase::Table& g, std::uint32_t rekord, int ubytki) {
    Wybrany w(kGrupy);
    g.go(rekord);
    // If the record lock fails, the assignment is left unchanged without a message.
    if (!core::CHRON_REK(5)) return;
    g.set_text(g.field_or_throw("STER1"), ubytki ? std::string(1, static_cast<char>(ubytki)) : std::string(" "));
    core::ODBLOK(kGrupy);
}

// The loss groups' own tables, opened for the screens.
struct TabeleUbytkow {
    TabeleAnalizy tab;
    xbase::Table* g = nullptr;
    xbase::Table* u = nullptr;
    TabeleUbytkow() {
        if (!grupy_z_ster1() || !ubytki_sa()) return;
        const auto& r = core::rs();
        g = tab.otworz(core::GR_ROZNICE() + "GRUPY", kGrupy, false);
        u = tab.otworz(r.SCIEZKA + "UBYTKI", kUbytki, false);
    }
    bool ok() const { return g && u; }
};

// A group assignment pointing past the last loss group is cleared.
void wyczysc_przydzialy(TabeleUbytkow& t) {
    // Example: with 3 loss groups, a goods group whose STER1 byte is 5 is set back to blank.
    const int ile = static_cast<int>(t.u->record_count());
    for (const Grupa& gr : grupy(*t.g))
        if (gr.ubytki > ile) przydziel(*t.g, gr.rekord, 0);
}

// NIE_PRZYDZIELONE: the goods groups without a loss group; the chosen one's
// record, or 0.
std::uint32_t NIE_PRZYDZIELONE(xbase::Table& g, const std::string& podpowiedz, bool wybor) {
    std::vector<Grupa> t;
    for (const Grupa& gr : grupy(g))
        if (gr.ubytki == 0) t.push_back(gr);
    std::vector<std::string> w;
    for (const Grupa& gr : t) w.push_back(pad_right(gr.nazwa, 24) + kKreska + pad_left(ALLTRIM(gr.numer), 3));
    const WyborListy wb = lista(4, 24, 20, 55, S(" GRUPY NIE PRZYDZIELONE"), w, podpowiedz);
    // With wybor false the list serves as a confirmation: 1 when ENTER was pressed, 0 on any other
    // key.
    if (!wybor) return wb.klawisz == key::Enter ? 1 : 0;
    // pozycja is 1-based into the unassigned groups shown; 0 means none was chosen.
    return wb.pozycja == 0 ? 0 : t[static_cast<std::size_t>(wb.pozycja - 1)].rekord;
}

// TYP_UB: the goods groups of one loss group; F2 adds one of the unassigned
// groups, F8 takes the highlighted one out.
void TYP_UB(TabeleUbytkow& t, int ubytki, const std::string& nazwa) {
    int start = 1;
    for (;;) {
        // The groups are read anew on each pass, so an F2 or F8 change shows at once. start keeps
        // the highlight near the row last used.
        std::vector<Grupa> nasze;
        for (const Grupa& gr : grupy(*t.g))
            if (gr.ubytki == ubytki) nasze.push_back(gr);
        std::vector<std::string> w;
        for (const Grupa& gr : nasze) w.push_back(pad_right(gr.nazwa, 24) + kKreska + pad_left(ALLTRIM(gr.numer), 3));
        const WyborListy wb = lista(4, 22, 20, 53, " " + ALLTRIM(nazwa), w,
                                    S("F2:Dopisanie grupy :F8:Usunięcie grupy :F10:Powrót"_mz), {key::F2, key::F8}, start);
        if (wb.klawisz == key::F2) {
            const std::uint32_t r = NIE_PRZYDZIELONE(*t.g, S("ENTER:Przydziel tę grupę :F10:Powrót"_mz), true);
            if (r) przydziel(*t.g, r, ubytki);
            continue;
        }
        if (wb.klawisz == key::F8 && wb.pozycja > 0) {
            przydziel(*t.g, nasze[static_cast<std::size_t>(wb.pozycja - 1)].rekord, 0);
            start = wb.pozycja;
            continue;
        }
        if (wb.klawisz == key::Esc || wb.klawisz == key::F10 || wb.pozycja == 0) return;
        start = wb.pozycja;
    }
}

// UBYTKI_N (new) and UBYTKI_ (correction): the name and the percent of a
// loss group typed; record 0 appends a new one.
void UBYTKI_N(TabeleUbytkow& t, std::uint32_t rekord) {
    std::string nazwa(20, ' ');
    // The percent is edited as an integer scaled by 10^4 for the "999.9999" picture, so 2.5% is
    // held as 25000.
    std::int64_t procent = 0;
    if (rekord) {
        t.u->go(rekord);
        nazwa = pad_right(pole(*t.u, "NAZWA"), 20);
        procent = liczba(*t.u, "PROCENT", 4).in(4);
    }
    core::SavedArea z = core::SAVE_EK(20, 0, 24, 79);
    auto& s = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(20, 14, 22, 65, ro);
    std::vector<console::Field> f{console::Field::character(21, 16, nazwa, "@!"),
                                  console::Field::numeric(21, 40, procent, 4, "999.9999")};
    f[0].when = [&] {
        core::PODPO(rekord ? S("Skoryguj nazwę grupy ubytków"_mz) : S("Wpisz nazwę grupy \"ubytków\""_mz));
        return true;
    };
    f[1].when = [&] {
        core::PODPO(rekord ? S("Skoryguj procent ubytków naturalnych w tej grupie"_mz)
                           : S("Wpisz procent dla tej grupy ubytków"_mz));
        return true;
    };
    s.put(21, 38, "%", console::parse_colour("W+/B"));
    // Nothing is written when the form is left without saving or the name is blank.
    const bool zapisz = console::read_form(f).saved && !ALLTRIM(nazwa).empty();
    core::REST_EK(z);
    if (!zapisz) return;
    Wybrany w(kUbytki);
    if (rekord) {
        t.u->go(rekord);
        if (!core::CHRON_REK(5)) return;
    } else if (!core::APPEND_B(5)) {
        return;
    }
    t.u->set_text(t.u->field_or_throw("NAZWA"), nazwa);
    Decimal(procent, 4).to_field(*t.u, t.u->field_or_throw("PROCENT"));
    core::ODBLOK(kUbytki);
}

// F4: the cards whose group is missing from the groups' table (at most 4000).
void brak_grup(TabeleUbytkow& t) {
    const auto& r = core::rs();
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    if (!ma) return;
    std::set<std::string> znane;
    // Group numbers and card numbers are compared through klucz_numeru with width 3, so different
    // paddings of the same number match.
    for (const Grupa& gr : grupy(*t.g)) znane.insert(core::klucz_numeru(gr.numer, 3));
    std::vector<std::string> w;
    Polozenie p(*ma);
    ma->set_order(0);
    // At most 4000 rows are listed; cards past that are not looked at.
    for (ma->go_top(); !ma->eof() && w.size() < 4000; ma->skip()) {
        const std::string g = ALLTRIM(pole(*ma, "NUMER"));
        if (znane.count(core::klucz_numeru(g, 3))) continue;
        w.push_back(pad_left(g, 5) + "   " + kKreska + pad_left(ALLTRIM(pole(*ma, "KOD")), 5) + kKreska +
                    pad_right(pole(*ma, "NAZWA"), 30));
    }
    lista(3, 15, 21, 64, S("GRUPA   KOD   NAZWA"), w, S("F10 - Powrót"_mz));
    (void)kKreska;
    core::SROD(2, S(" BRAK GRUP ! "));
}

// The columns are 20, 8, 12 and 11 wide and match the list header and the printout titles.
std::string wiersz_ubytkow(const GrupaUbytkow& g) {
    return pad_right(g.nazwa, 20) + kKreska + g.procent.str(8, 4) + kKreska + g.sprzedaz.str(12, 2) + kKreska +
           g.kwota.str(11, 2);
}

void drukuj(const RozliczenieUbytkow& w, const std::string& od, const std::string& do_) {
    core::TabelaDoDruku d;
    d.tytul = "UBYTKI ( " + data_pokaz(od) + " - " + data_pokaz(do_) + " )";
    d.naglowek = {{"F"}, {"Z"}};
    d.bez_numerow = true;
    d.tytuly_kolumn = {{S("GRUPA UBYTKÓW"_mz)}, {"%"}, {S("SPRZEDAŻ"_mz)}, {"KWOTA"}};
    for (const auto& g : w.grupy) d.wiersze.push_back(wiersz_ubytkow(g));
    d.wiersze.push_back(pad_right("RAZEM", 20) + kKreska + std::string(8, ' ') + kKreska + w.sprzedaz.str(12, 2) +
                        kKreska + w.kwota.str(11, 2));
    // The cost section appears only when some cost document was charged. Only its purchase values
    // are totalled.
    if (!w.koszty.empty()) {
        d.wiersze.push_back(std::string(20, ' ') + kKreska + std::string(8, ' ') + kKreska + std::string(12, ' ') +
                            kKreska + std::string(11, ' '));
        d.wiersze.push_back(S("ZALICZONO W CIĘŻAR UBYTKÓW NATURALNYCH"_mz));
        d.wiersze.push_back(S("   DATA    NR DOWODU   WARTOŚĆ ZAKUPU  WARTOŚĆ DETAL "_mz));
        for (const auto& k : w.koszty)
            d.wiersze.push_back(pad_right(data_pokaz(k.data), 11) + pad_right(k.numer, 10) + k.zakup.str(15, 2) +
                                k.detal.str(15, 2));
        d.wiersze.push_back(pad_right("RAZEM", 21) + w.koszty_zakup.str(15, 2));
    }
    core::DRUKUJ_TAB(d);
}

}  // namespace

bool przygotuj_ubytki() {
    TabeleUbytkow t;
    if (!t.ok()) return false;
    wyczysc_przydzialy(t);
    return true;
}

// Every table, DOWODY included, must open, or there is no settlement even when no cost kind counts
// as a loss.
std::optional<RozliczenieUbytkow> rozlicz_ubytki(const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    TabeleUbytkow tu;
    if (!tu.ok()) return std::nullopt;
    TabeleAnalizy tab;
    xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, r.KARTOTEKA);
    xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, r.OBROT);
    xbase::Table* dw = tab.otworz(r.SCIEZKA + "DOWODY", "DOWODY");
    if (!ma || !ob || !dw) return std::nullopt;
    RozliczenieUbytkow w;
    w.grupy = grupy_ubytkow(*tu.u);
    // A group number keyed in the one form of the number, whatever form the
    // card and the group hold it in.
    std::map<std::string, int> przydzial;  // group number -> loss group record
    // Maps a normalised goods-group number to its loss-group record; 0 means none.
    for (const Grupa& g : grupy(*tu.g)) przydzial[core::klucz_numeru(g.numer, 3)] = g.ubytki;
    // Keyed by the normalised card code. A card with a blank NUMER maps to an empty string, so it
    // counts as having no group.
    std::unordered_map<std::string, std::string> grupa_karty;  // code -> group number, empty for none
    {
        Polozenie p(*ma);
        ma->set_order(0);
        const int fk = ma->field_or_throw("KOD"), fn = ma->field_or_throw("NUMER");
        for (ma->go_top(); !ma->eof(); ma->skip())
            grupa_karty[core::klucz_numeru(ma->raw(fk))] =
                ALLTRIM(ma->raw(fn)).empty() ? std::string() : core::klucz_numeru(ma->raw(fn), 3);
    }
    {
        Polozenie p(*ob);
        // The loop needs the order named by SS, which runs by TRESC and then DATA. Each kind is
        // read from tresc+od until the kind changes or the date passes do_.
        if (!ob->set_order(r.SS)) return std::nullopt;
        const int fk = ob->field_or_throw("KOD"), fd = ob->field_or_throw("DATA"), ft = ob->field_or_throw("TRESC"),
                  fi = ob->field_or_throw("ILOSC"), fc = ob->field_or_throw("CENA_D"), fr = ob->field_index("ROZNICA");
        std::set<std::string> bez;
        for (const std::string tresc : {"VEDUV", "ZWROT"}) {
            for (ob->seek(tresc + od, true); !ob->eof() && ob->raw(ft) == tresc && ob->text(fd) <= do_; ob->skip()) {
                // The row's value is ILOSC × CENA_D rounded to the grosz, plus ROZNICA when that
                // column exists. Example: 2.000 × 3.99 = 7.98, and with ROZNICA -0.50 it is 7.48.
                Decimal v = (Decimal::from_field(*ob, fi) * Decimal::from_field(*ob, fc)).rounded(2);
                if (fr >= 0) v += Decimal::from_field(*ob, fr);
                const std::string kod = core::klucz_numeru(ob->raw(fk));
                auto k = grupa_karty.find(kod);
                if (k == grupa_karty.end() || k->second.empty()) {
                    // The set reports each code once, in the order first met. Such rows are left
                    // out of the totals.
                    if (bez.insert(kod).second) w.bez_grupy.push_back(ALLTRIM(kod));
                    continue;
                }
                auto g = przydzial.find(k->second);
                // Goods groups with no loss group, or one pointing past the last, are dropped
                // without a report.
                if (g == przydzial.end() || g->second < 1 || g->second > static_cast<int>(w.grupy.size())) continue;
                w.grupy[static_cast<std::size_t>(g->second - 1)].sprzedaz += v;
            }
        }
    }
    for (auto& g : w.grupy) {
        // Example: sales 1234.56 at 2.5000% gives 30.864, which is 30.86.
        g.kwota = Decimal::divide(g.sprzedaz * g.procent, Decimal::whole(100), 2);
        w.sprzedaz += g.sprzedaz;
        w.kwota += g.kwota;
    }
    // The cost kinds that count as natural losses, by record number.
    std::set<int> rodzaje;
    // Without a KOSZTY table no cost kind counts, and the cost section stays empty.
    if (xbase::Table* k = tab.otworz("KOSZTY", "U_KOSZTY", false)) {
        Polozenie p(*k);
        k->set_order(0);
        for (std::uint32_t n = 1; n <= k->record_count(); ++n) {
            k->go(n);
            // A cost kind counts as a natural loss when its UBYTKI field is "*". It is known by
            // its record number.
            if (ALLTRIM(pole(*k, "UBYTKI")) == "*") rodzaje.insert(static_cast<int>(n));
        }
    }
    if (!rodzaje.empty()) {
        Polozenie p(*dw);
        if (dw->set_order("D_KONTRA")) {
            // D_KONTRA runs by contractor and then date, so the scan starts at "KOSZT"+od and
            // stops at the first date after do_.
            for (dw->seek("KOSZT" + od, true); !dw->eof() && pole(*dw, "KONTRAHENT") == "KOSZT"; dw->skip()) {
                const std::string data = pole(*dw, "DATA");
                if (data > do_) break;
                const std::string rodzaj = pole(*dw, "KOSZTY");
                // Documents with a non-blank STER are skipped. So are those whose KOSZTY byte,
                // read as a record number like STER1, is not a loss kind.
                if (!ALLTRIM(pole(*dw, "STER")).empty() || rodzaj.empty() ||
                    !rodzaje.count(static_cast<unsigned char>(rodzaj[0])))
                    continue;
                // Purchase and retail values each add goods and packaging.
                KosztUbytkow kz{data, pole(*dw, "NUMER"), liczba(*dw, "TOWARY_Z", 2) + liczba(*dw, "OPAKOW_Z", 2),
                                liczba(*dw, "TOWARY_D", 2) + liczba(*dw, "OPAKOW_D", 2)};
                w.koszty_zakup += kz.zakup;
                w.koszty.push_back(std::move(kz));
            }
        }
    }
    return w;
}

void POKAZ_UBYTKI() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 24, 12, 54, ro);
    console::console().screen().put(9, 25, S("         PODAJ OKRES         "), console::parse_colour("GR+/B"));
    sys::Date od, do_;
    // The period box is removed before the settlement is built. Cancelling it returns without
    // computing anything.
    const bool ok = okres(11, od, do_, "OD ", " DO ");
    core::REST_EK(zapis);
    if (!ok) return;
    const auto w = rozlicz_ubytki(od.text(), do_.text());
    if (!w) return;
    // Each card sold without a goods group gets its own message before the list appears.
    for (const auto& kod : w->bez_grupy)
        core::KOMUNIK({"KARTOTEKA O KODZIE " + kod, S("NIE ZOSTANIE UJĘTA W ROZLICZENIU."_mz), S("POWÓD:"_mz),
                       S("BRAK PRZYPISANIA DO GRUPY TOWAROWEJ."_mz)});
    std::vector<std::string> wiersze;
    for (const auto& g : w->grupy) wiersze.push_back(wiersz_ubytkow(g));
    auto& s = console::console().screen();
    // The screen is redrawn after each F5 printout, so the list comes back until ESC, F10 or an
    // empty choice.
    for (;;) {
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, " UBYTKI ( " + data_pokaz(od) + " - " + data_pokaz(do_) + " ) ");
        s.put(21, 15, pad_right("RAZEM", 29) + kKreska + w->sprzedaz.str(12, 2) + kKreska + w->kwota.str(11, 2),
              console::parse_colour("GR+/N"));
        const WyborListy wb = lista(3, 14, 19, 71, S("   GRUPA UBYTKÓW       UBYTKI      SPRZEDAŻ      KWOTA"_mz), wiersze,
                                    S("F5:Wydruk :F10:Koniec"), {key::F5});
        if (wb.klawisz == key::F5) {
            drukuj(*w, od.text(), do_.text());
            continue;
        }
        if (wb.klawisz == key::Esc || wb.klawisz == key::F10 || wb.pozycja == 0) break;
    }
    core::REST_EK(zapis);
}

void UBYTKI() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    TabeleUbytkow t;
    if (!t.ok()) {
        core::REST_EK(zapis);
        return;
    }
    wyczysc_przydzialy(t);
    int start = 1;
    auto& s = console::console().screen();
    for (;;) {
        const auto g = grupy_ubytkow(*t.u);
        std::vector<std::string> w;
        for (const auto& x : g) w.push_back(pad_right(x.nazwa, 20) + kKreska + x.procent.str(9, 4));
        // The extra blank row stands for a new loss group; ENTER on it acts like F2.
        w.push_back(std::string(20, ' ') + kKreska + std::string(9, ' '));  // the line for a new loss group
        s.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
        core::SROD(1, S(" UBYTKI NATURALNE "));
        // UUU: the keys of the loss groups' list.
        const WyborListy wb = lista(3, 24, 20, 56, S("       NAZWA           PROCENT"), w,
                                    S("ENTER:Grupy tow. :F2:Dopisanie :F4:Zgodność grup:F5:Obliczanie :F8:Korekta  :F10:Rezygnacja"_mz),
                                    {key::F2, key::F4, key::F5, key::F8}, start);
        // Leaving with no row chosen ends the screen, except for F4, which needs no row.
        if (wb.pozycja == 0 && wb.klawisz != key::F4) break;
        start = std::max(1, wb.pozycja);
        const bool nowa = wb.pozycja == static_cast<int>(w.size());
        if (wb.klawisz == key::F2 || (wb.klawisz == key::Enter && nowa)) {
            UBYTKI_N(t, 0);
        } else if (wb.klawisz == key::F8 && !nowa) {
            // Row n is corrected as record n, which holds because the list is built in record
            // order.
            UBYTKI_N(t, static_cast<std::uint32_t>(wb.pozycja));
        } else if (wb.klawisz == key::F4) {
            brak_grup(t);
        } else if (wb.klawisz == key::F5) {
            bool bez = false;
            for (const Grupa& gr : grupy(*t.g)) bez = bez || gr.ubytki == 0;
            // When some goods group has no loss group, the unassigned ones are shown first. Only
            // ENTER goes on to the settlement; any other key returns to the list.
            if (bez && !NIE_PRZYDZIELONE(*t.g, S("ENTER - Zestawiaj, F10 - Nie zestawiaj i wróć"_mz), false)) continue;
            POKAZ_UBYTKI();
        } else if (wb.klawisz == key::Enter) {
            // The chosen row is also the loss group's record number, which is the value TYP_UB
            // matches STER1 against.
            TYP_UB(t, wb.pozycja, g[static_cast<std::size_t>(wb.pozycja - 1)].nazwa);
        }
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
