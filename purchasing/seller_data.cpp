/*
 * Three console screens of the seller's data. DANE_FIRMOWE edits the shop's FIRMA record, filling
 * blank fields from the working directory's DANE_F and copying the filled fields back to it.
 * NUMERY_DOK lists the last invoice, repricing and correcting-invoice numbers and the VESTRAN.QL
 * short code of each shop that is not computerised, and F8 edits one row. KODY_DOSTAWCOW maps a
 * chosen shop's suppliers to the common DOSTAWCA table through the shop's KODY_DOS. Each screen
 * opens its tables through `otworz` and closes all work areas on every return path through a local
 * guard's destructor, while the line editors come from a function-local static set by
 * `ustaw_edytory_danych_firmy`.
 */
#include "purchasing/seller_data.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>

namespace torva::purchasing {

using namespace text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using catalogue::pole;

namespace {

// Turns a literal's view into an owned string so that it can be concatenated and stored.
std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// Writes only when the field exists, so a table with an older structure (for example FIRMA left
// unupgraded because it was busy) silently skips the newer fields.
void ustaw(xbase::Table& t, const char* nazwa, std::string_view v) {
    const int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, v);
}

// `wspolnie` chooses a shared open and `indeks` chooses whether indexes are opened. A false result
// makes every caller abandon its screen.
bool otworz(const std::string& plik, const char* alias, bool wspolnie, bool indeks) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = indeks;
    return core::OTWORZ_DBF(plik, wspolnie, 5, op);
}

// A shop number missing from LISTA_SKLEPOW is treated as not computerised and without the
// other-shop flag.
store::Shop sklep_magazynu(int numer) {
    for (const auto& s : core::rs().LISTA_SKLEPOW)
        if (s.numer == numer) return {numer, s.skomputeryzowany, s.inny};
    return {numer, false, false};
}

// The short code of a shop's VESTRAN.QL in its column; blank when the file
// is missing.
std::string skrot_sklepu(const std::string& katalog) { return core::skrot_z_vestran(katalog).substr(0, 5); }

// A single instance lives for the process, and `ustaw_edytory_danych_firmy` replaces all the
// editors at once.
EdytoryDanychFirmy& edytory() {
    static EdytoryDanychFirmy e;
    return e;
}

}  // namespace

void ustaw_edytory_danych_firmy(EdytoryDanychFirmy e) { edytory() = std::move(e); }

void DANE_FIRMOWE() {
    auto& r = core::rs();
    auto& o = core::obszary();
    // Closes every work area when the function returns, including the early returns below.
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    core::Pomoc pomoc(509, T(" (509) REJESTROWANIE DANYCH \"SPRZEDAWCY\"  "_mz));
    const auto* spec = store::find_table(store::Home::Shop, "FIRMA");
    if (!spec) return;
    const std::filesystem::path katalog = sys::resolve_path(r.SCIEZKA);
    const store::Shop sklep = sklep_magazynu(r.NRMAG);
    // A missing FIRMA.DBF is created from its schema before the upgrade check runs.
    if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "FIRMA.DBF"))) store::create_table(katalog, *spec, store::Chain{}, sklep);
    // The newer fields of the seller's address and registers; a table held
    // elsewhere keeps its structure and the screen goes on without them.
    if (store::upgrade_table(katalog, *spec, store::Stage::Indexing, store::Chain{}, sklep).outcome ==
        store::UpgradeOutcome::Busy)
        core::KOMUNIK({T("Tabela danych sprzedawcy jest używana"_mz), T("na innej stacji"_mz)});
    if (!otworz("DANE_F", "DANE_F", false, false) || !otworz(r.SCIEZKA + "FIRMA", "FIRMA", false, false)) return;
    xbase::Table& df = *o.table("DANE_F");
    xbase::Table& fi = *o.table("FIRMA");
    // An empty table gets a blank record, so both tables always have a first record to read and
    // write.
    for (xbase::Table* t : {&df, &fi}) {
        t->go_top();
        if (t->eof()) t->append_blank();
        t->go_top();
    }
    // NAZWA is always overwritten with the running firm name. The other three fields are taken
    // from DANE_F only where FIRMA's own value is blank.
    ustaw(fi, "NAZWA", r.FIRMA);
    for (const char* p : {"ADRES", "IDENT", "NUMER"})
        if (core::ALLTRIM(pole(fi, p)).empty()) ustaw(fi, p, pole(df, p));
    fi.commit();

    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(5, 1, 18, 77, ro);
    core::SROD(6, T(" DANE DO FAKTUROWANIA SPRZEDAŻY "_mz), core::SrodStyle::Plain);
    const console::Attr a = kol("W+/B");
    ekran().put(8, 3, "NAZWA  " + core::pad_right(core::ALLTRIM(pole(fi, "NAZWA")), 64), a);
    // Values are padded to the widths the form edits: 64 for the lines, 23 for IDENT and 14 for
    // NUMER.
    std::string adres = core::pad_right(pole(fi, "ADRES"), 64), bank = core::pad_right(pole(fi, "BANK"), 64),
                inne = core::pad_right(pole(fi, "INNE"), 64), ident = core::pad_right(pole(fi, "IDENT"), 23),
                numer = core::pad_right(pole(fi, "NUMER"), 14);
    ekran().put(10, 3, "ADRES", a);
    ekran().put(11, 3, "BANK", a);
    ekran().put(12, 3, "INNE", a);
    ekran().put(14, 3, "IDENT.", a);
    ekran().put(15, 3, "NUMER", a);
    std::vector<console::Field> f{console::Field::character(10, 10, adres), console::Field::character(11, 10, bank),
                                  console::Field::character(12, 10, inne), console::Field::character(14, 10, ident),
                                  console::Field::character(15, 10, numer)};
    // Each field's own hint (the bank line's words on the bank line, the
    // telephone and e-mail on the other line).
    std::string_view podpowiedzi[] = {"Pole przewidziane do wpisania adresu firmy",
                                      "Miejsce do wpisania nazwy banku i nr konta bankowego",
                                      "Miejsce do wpisania innych danych ( Nr telefonu, e-mail itp )",
                                      "Wpisz nazwę numeru identyfikacyjnego swojej firmy"_mz,
                                      "Wpisz numer identyfikacyjny swojej firmy"};
    // The address, bank and other lines: their editor, when it takes the
    // line, instead of the field.
    std::string* linie[] = {&adres, &bank, &inne};
    const decltype(edytory().adres)* edytor[] = {&edytory().adres, &edytory().bank, &edytory().inne};
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::string h = std::string(podpowiedzi[i]);
        // The captured references point to locals that outlive read_form. For the first three
        // fields, a set editor is given the record, the line and its screen position (row 10 + i,
        // column 10, so the bank line is on row 11), and the field is refused when the editor
        // returns false.
        f[i].when = [h, i, &fi, &linie, &edytor] {
            core::PODPO(h);
            if (i < 3 && *edytor[i] && !(*edytor[i])(fi, *linie[i], 10 + static_cast<int>(i), 10)) return false;
            return true;
        };
    }
    // The saved hint line is restored after the form, whether it was saved or abandoned.
    core::SavedArea pod = core::PODPO("", true, true);
    const bool zapisano = console::read_form(f).saved;
    core::REST_EK(pod);
    // Nothing is written when the form is abandoned. The registers editor sees the record before
    // the commit.
    if (zapisano) {
        ustaw(fi, "ADRES", adres);
        ustaw(fi, "BANK", bank);
        ustaw(fi, "INNE", inne);
        ustaw(fi, "IDENT", ident);
        ustaw(fi, "NUMER", numer);
        if (edytory().rejestry) edytory().rejestry(fi);
        fi.commit();
    }
    // The chain's copy takes what the shop's record holds.
    for (const char* p : {"ADRES", "IDENT", "NUMER"})
        if (!core::ALLTRIM(pole(fi, p)).empty()) ustaw(df, p, pole(fi, p));
    // DANE_F is committed even after an abandoned form, taking FIRMA's non-blank address,
    // identifier and number.
    df.commit();
    core::REST_EK(zapis);
}

void NUMERY_DOK() {
    auto& r = core::rs();
    auto& o = core::obszary();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    struct Sklep {
        std::string nazwa, katalog;
    };
    std::vector<Sklep> sklepy;
    std::vector<std::string> wiersze;
    // Yields an empty string when the table lacks the field, so an old NUMERY shows blank columns
    // rather than failing.
    auto liczba = [](const xbase::Table& t, const char* p) {
        const int f = t.field_index(p);
        return f < 0 ? std::string() : core::ALLTRIM(t.raw(f));
    };
    // The column widths match the header drawn inside the frame below.
    auto wiersz = [&](const xbase::Table& t, const Sklep& s) {
        return " " + core::pad_right(s.nazwa, 20) + kKreska + core::pad_left(liczba(t, "FAKTURA"), 11) + " " + kKreska +
               core::pad_left(liczba(t, "PRZECENY"), 12) + " " + kKreska + core::pad_left(liczba(t, "KORYGUJACA"), 13) + " " +
               kKreska + " " + core::pad_right(skrot_sklepu(s.katalog), 5);
    };
    for (const auto& s : r.TAB_S) {
        if (s.skomputeryzowany) continue;
        // Any shop whose NUMERY cannot be opened, or gets no first record, abandons the whole
        // screen.
        if (!otworz(s.katalog + "NUMERY", "NUMERY", true, false)) return;
        xbase::Table& t = *o.table("NUMERY");
        t.go_top();
        if (t.eof()) {
            if (!core::APPEND_B(5)) return;
            core::ODBLOK();
            t.go_top();
        }
        // A table without KORYGUJACA has the old structure; the screen stops with the message and
        // shows no list.
        if (t.field_index("KORYGUJACA") < 0) {
            core::KOMUNIK({"KONIECZNE INDEKSOWANIE"});
            return;
        }
        sklepy.push_back({s.nazwa, s.katalog});
        wiersze.push_back(wiersz(t, sklepy.back()));
        // Each shop's table is closed before the next one opens, so the list keeps only text and
        // the shop's directory.
        o.close();
    }
    if (sklepy.empty()) return;
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(3, 2, 20, 77, ro);
    ekran().put(4, 3, T(" NAZWA SKLEPU        │ NR FAKTURY │ NR PRZECENY │ NR F-RY KOR. │ SKRÓT"_mz), kol("GR+/B"));
    core::PODPO(core::XCHR(24) + core::XCHR(25) +
                T(":Wybór sklepu     :F8:Korekta numerów i skrótu sklepu  :F10:Rezygnacja i powrót"_mz));
    int start = 1;
    for (;;) {
        int wiersz_okna = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        bool korekta = false;
        // The handler remembers the window row for placing the edit fields. F8 selects the row as
        // a correction, Esc or F10 leaves, and any other key goes on.
        lo.handler_fn = [&](int tryb, int, int w) {
            wiersz_okna = w;
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::F8) {
                korekta = true;
                return int(ch::Select);
            }
            return k == key::Esc || k == key::F10 ? int(ch::Leave) : int(ch::GoOn);
        };
        const int w = console::list_chooser({6, 3, 19, 76}, wiersze, lo);
        if (w == 0) break;
        start = w;
        // A plain Enter only re-shows the list on the chosen row.
        if (!korekta) continue;
        const Sklep& s = sklepy[static_cast<std::size_t>(w - 1)];
        // The table is reopened exclusively for the edit; a failed open returns to the list.
        if (!otworz(s.katalog + "NUMERY", "NUMERY", false, false)) continue;
        xbase::Table& t = *o.table("NUMERY");
        t.go_top();
        // The leading "0" makes a blank field parse as 0: for example "" becomes "0", which is 0,
        // and "123" becomes "0123", which is 123.
        auto skalowana = [&](const char* p) { return static_cast<std::int64_t>(std::stoll("0" + liczba(t, p))); };
        std::int64_t faktura = skalowana("FAKTURA"), przecena = skalowana("PRZECENY"), korygujaca = skalowana("KORYGUJACA");
        std::string skrot = core::pad_right(skrot_sklepu(s.katalog), 5);
        // The edit fields overlay the chosen list row (list top row 6 plus the reported window
        // row), at the columns of the number and short-code columns.
        const int rz = 6 + wiersz_okna;
        std::vector<console::Field> f{console::Field::numeric(rz, 25, faktura, 0, "99999"),
                                      console::Field::numeric(rz, 38, przecena, 0, "99999"),
                                      console::Field::numeric(rz, 53, korygujaca, 0, "99999"),
                                      console::Field::character(rz, 70, skrot, "@!")};
        std::string_view podpowiedzi[] = {"Wprowadź numer ostatniej wystawionej Faktury VAT, F10 - Rezygnacja i powrót"_mz,
                                     "Wprowadź numer ostatniego dokumentu przeceny , F10 - Rezygnacja i powrót"_mz,
                                     "Wprowadź numer ostatniej wystawionej faktury koryg., F10 - Rezygnacja"_mz,
                                     "Wprowadź skrót sklepu do oznaczenia Faktury VAT, F10 - Rezygnacja i powrót"_mz};
        std::int64_t* liczby[] = {&faktura, &przecena, &korygujaca};
        for (std::size_t i = 0; i < f.size(); ++i) {
            const std::string h = std::string(podpowiedzi[i]);
            f[i].when = [h] {
                core::PODPO(h);
                return true;
            };
            // Only the three numbers are validated, and a negative number is refused.
            if (i < 3) f[i].valid = [v = liczby[i]] { return *v >= 0; };
        }
        const bool ok = console::read_form(f).saved;
        // Puts back the list's hint, which the field hints replaced.
        core::PODPO(core::XCHR(24) + core::XCHR(25) +
                    T(":Wybór sklepu     :F8:Korekta numerów i skrótu sklepu  :F10:Rezygnacja i powrót"_mz));
        if (ok) {
            t.set_number(t.field_or_throw("FAKTURA"), static_cast<double>(faktura));
            t.set_number(t.field_or_throw("PRZECENY"), static_cast<double>(przecena));
            t.set_number(t.field_or_throw("KORYGUJACA"), static_cast<double>(korygujaca));
            t.commit();
            // The trimmed short code goes into the shop's VESTRAN.QL, and the row is rebuilt from
            // the committed record and that file.
            core::zapisz_plik(sys::resolve_path(s.katalog + "VESTRAN.QL"), core::ALLTRIM(skrot));
            wiersze[static_cast<std::size_t>(w - 1)] = wiersz(t, s);
        }
        o.close();
    }
    core::REST_EK(zapis);
}

void KODY_DOSTAWCOW() {
    auto& r = core::rs();
    auto& o = core::obszary();
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    const int n = core::WYBIERZ_SKLEP(false, false, 4, 1);
    // Cancelling the choice, or choosing all shops, leaves the screen.
    if (n == 0 || n == core::kWszystkieSklepy) return;
    const core::SklepTab sklep = r.TAB_S[static_cast<std::size_t>(n - 1)];
    // The common DOSTAWCA opens under its own alias, the shop's DOSTAWCA as DOST_S, and the shop's
    // KODY_DOS; all three are shared and indexed.
    if (!otworz("DOSTAWCA", "DOSTAWCA", true, true) || !otworz(sklep.katalog + "DOSTAWCA", "DOST_S", true, true) ||
        !otworz(sklep.katalog + "KODY_DOS", "KODY_DOS", true, true))
        return;
    xbase::Table& glowny = *o.table("DOSTAWCA");
    xbase::Table& sklepowy = *o.table("DOST_S");
    xbase::Table& kody = *o.table("KODY_DOS");
    if (!glowny.set_order("DOSTAWCA") || !sklepowy.set_order("NAZWADOS") || !kody.set_order("SKROT")) return;
    std::vector<std::uint32_t> rekordy;
    std::vector<std::string> nazwy;
    // Shop suppliers are listed in name order, and their record numbers are kept so that a list
    // position maps back to its record.
    for (sklepowy.go_top(); !sklepowy.eof(); sklepowy.skip()) {
        rekordy.push_back(sklepowy.recno());
        nazwy.push_back(core::pad_right(pole(sklepowy, "NAZWA"), 20));
    }
    if (rekordy.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    // The common supplier a shop supplier is mapped to (the table left on it).
    auto przypisany = [&](const std::string& skrot) {
        if (!kody.seek(xbase::Value::of_text(skrot), false, true)) return false;
        return glowny.seek(xbase::Value::of_text(pole(kody, "SKROT_2")), false, true);
    };
    // Blanks four rows of 49 columns first, so a shorter entry leaves no trace of the previous
    // one. A null table prints BRAK DANYCH.
    auto panel = [&](int gora, const xbase::Table* t) {
        for (int i = 0; i < 4; ++i) ekran().put(gora + i, 29, std::string(49, ' '), kol("W+/B"));
        if (!t) {
            ekran().put(gora, 29, "BRAK DANYCH", kol("W+/B"));
            return;
        }
        ekran().put(gora, 29, pole(*t, "NAZWAODB").substr(0, 49), kol("W+/B"));
        ekran().put(gora + 1, 29, pole(*t, "ADRES").substr(0, 49), kol("W+/B"));
        ekran().put(gora + 2, 29, "NIP: " + pole(*t, "NUMER"), kol("W+/B"));
        ekran().put(gora + 3, 29, T("NAZWA SKRÓCONA: "_mz) + pole(*t, "NAZWA"), kol("W+/B"));
    };
    // Moves the shop table to the record of the list position, then shows it above its mapped
    // common supplier.
    auto pokaz = [&](int poz) {
        sklepowy.go(rekordy[static_cast<std::size_t>(poz - 1)]);
        panel(5, &sklepowy);
        panel(14, przypisany(pole(sklepowy, "SKROT")) ? &glowny : nullptr);
    };
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(0, T(" KOREKTA OZNACZEŃ DOSTAWCÓW "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 0, 21, 26, ro);
    ekran().put(3, 1, "  DOSTAWCA - VEDUV", kol("GR+/B"));
    core::RAMKA(2, 27, 10, 79, ro);
    ekran().put(3, 28, "DANE ADRESOWE DOSTAWCY NA SKLEPIE " + sklep.numer, kol("GR+/B"));
    core::RAMKA(11, 27, 18, 79, ro);
    ekran().put(12, 28, T("DANE DOSTAWCY PRZYPISANEGO W GŁÓWNEJ BAZIE DOSTAWCÓW"_mz), kol("GR+/B"));
    const std::string podpowiedz = T(" F8:Korekta dostawcy w bazie głównej  :F10:Rezygnacja i powrót"_mz);
    core::PODPO(podpowiedz);
    int start = 1;
    for (;;) {
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        bool korekta = false;
        // Every cursor move refreshes both panels. Printable keys jump to the first name starting
        // with that letter.
        lo.handler_fn = [&](int tryb, int poz, int) {
            if (poz >= 1) pokaz(poz);
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::F8) {
                korekta = true;
                return int(ch::Select);
            }
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            return k > ' ' && k < 256 ? int(ch::GoToLetter) : int(ch::GoOn);
        };
        const int w = console::list_chooser({5, 1, 20, 25}, nazwy, lo);
        if (w == 0) break;
        start = w;
        if (!korekta) continue;
        // The common suppliers by name, on the mapped one.
        sklepowy.go(rekordy[static_cast<std::size_t>(w - 1)]);
        const std::string skrot_s = pole(sklepowy, "SKROT");
        // The mapping is read while `glowny` still has its DOSTAWCA order, which the seek in
        // `przypisany` relies on.
        const bool byl = przypisany(skrot_s);
        const std::string mapowany = byl ? pole(glowny, "SKROT") : std::string();
        std::vector<std::uint32_t> glowne;
        std::vector<std::string> glowne_nazwy;
        // The common list is built in name order, and `na` is the position of the mapped supplier.
        // For example, if the mapped supplier is fifth by name, the list opens on 5. The DOSTAWCA
        // order is put back afterwards for later seeks.
        glowny.set_order("NAZWADOS");
        int na = 1;
        for (glowny.go_top(); !glowny.eof(); glowny.skip()) {
            glowne.push_back(glowny.recno());
            glowne_nazwy.push_back(core::pad_right(pole(glowny, "NAZWA"), 20));
            if (byl && pole(glowny, "SKROT") == mapowany) na = static_cast<int>(glowne.size());
        }
        glowny.set_order("DOSTAWCA");
        // The common list is drawn in the same left frame, and the shop list's area is restored
        // after it.
        core::SavedArea okno = core::SAVE_EK(2, 0, 24, 26);
        core::RAMKA(2, 0, 21, 26, ro);
        ekran().put(3, 1, T("  DOSTAWCA  GŁÓWNY"_mz), kol("GR+/B"));
        core::PODPO(T(" F2:Przypisanie wskazanego dostawcy z głównej bazy   :F10:Rezygnacja i powrót"_mz));
        console::ListChooserOptions l2;
        l2.colours = "W+/B,N/W";
        l2.start = na;
        bool przypisz = false;
        l2.handler_fn = [&](int tryb, int, int) {
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            if (k == key::F2) {
                przypisz = true;
                return int(ch::Select);
            }
            if (k == key::Esc || k == key::F10) return int(ch::Leave);
            return k > ' ' && k < 256 ? int(ch::GoToLetter) : int(ch::GoOn);
        };
        const int g = glowne.empty() ? 0 : console::list_chooser({5, 1, 20, 25}, glowne_nazwy, l2);
        core::REST_EK(okno);
        core::PODPO(podpowiedz);
        // Leaving the list, or choosing without F2, keeps the mapping unchanged.
        if (g == 0 || !przypisz) continue;
        glowny.go(glowne[static_cast<std::size_t>(g - 1)]);
        const std::string skrot_g = pole(glowny, "SKROT");
        // The KODY_DOS area is selected so that the lock and append act on it.
        o.select("KODY_DOS");
        // An existing mapping row is locked and rewritten; otherwise a new row is appended. A
        // failure to lock or append goes back to the list without writing.
        if (kody.seek(xbase::Value::of_text(skrot_s), false, true)) {
            if (!core::CHRON_REK(5)) continue;
        } else if (!core::APPEND_B(5)) {
            continue;
        }
        ustaw(kody, "SKROT", skrot_s);
        ustaw(kody, "SKROT_2", skrot_g);
        // The row is unlocked after both fields are written, and the panels are redrawn with the
        // new mapping.
        core::ODBLOK("KODY_DOS");
        pokaz(w);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::purchasing
