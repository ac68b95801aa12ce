/*
 * Runs the manual goods document screen for receipts or issues. It checks the invoicing link, lets
 * the user choose a shop and opens its tables, builds a work table named after the station, and
 * picks a counterpart. It then lists that counterpart's recent documents: F2 reopens one by
 * copying its turnover rows into the work table, and F8 changes its date, number or kind. Leaving
 * the list starts a new document, whose date and number are asked first. Both paths end in the
 * position editor, and a guard closes all tables and erases the work table on every return.
 */
#include "purchasing/manual_documents.h"

#include "catalogue/codes.h"
#include "catalogue/contractors.h"
#include "catalogue/promotions.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "purchasing/document_screen.h"
#include "purchasing/invoice_link.h"
#include "purchasing/position_editor.h"
#include "purchasing/purchase_register.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }
using catalogue::pole;
std::string tekst(const xbase::Table& t, std::string_view n) { return core::ALLTRIM(pole(t, n)); }
// A field the table lacks reads as a default Decimal rather than failing.
Decimal liczba(const xbase::Table& t, std::string_view n) {
    const int f = t.field_index(n);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}
void ustaw(xbase::Table& t, const char* n, std::string_view v) { catalogue::ustaw_pole(t, n, v); }
// Writing a number into a field the table lacks does nothing.
void ustaw(xbase::Table& t, const char* n, Decimal v) {
    const int f = t.field_index(n);
    if (f >= 0) v.to_field(t, f);
}

// The wait passed to every open, lock and append in this file.
constexpr double kCzekaj = 5;

// The next sequence number ("  1", "  2", ...) of a counterpart, date and
// direction among the headers (DOWODY open with its tag D_KONTRA).
std::string nastepny_dowod(xbase::Table& dw, std::string_view kontrahent, std::string_view data, char ro) {
    // The current order and record are saved and put back at the end, so the caller's position in
    // DOWODY survives.
    const int ord = dw.order();
    const std::uint32_t rec = dw.recno();
    int ost = 0;
    if (dw.set_order("D_KONTRA")) {
        // The key is the counterpart padded to 5, then the date text, then the direction
        // character; every header whose key starts with it counts.
        const std::string klucz = core::pad_right(kontrahent, 5) + std::string(data) + std::string(1, ro);
        for (dw.seek(xbase::Value::of_text(klucz), true); !dw.eof(); dw.skip()) {
            if (dw.current_key().compare(0, klucz.size(), klucz) != 0) break;
            // Keeps the highest DOWOD, with atoi reading non-numbers as 0. For example, DOWOD 1, 2
            // and 4 give 4 + 1, returned as "  5".
            ost = std::max(ost, std::atoi(tekst(dw, "DOWOD").c_str()));
        }
    }
    dw.set_order(ord);
    // Record 0, or one past the end, is not restored.
    if (rec > 0 && rec <= dw.record_count()) dw.go(rec);
    return core::pad_left(std::to_string(ost + 1), 3);
}

// The kind of a header as the list shows it.
std::string rodzaj_pokaz(std::string_view czy_v) {
    const std::string k = core::ALLTRIM(czy_v);
    if (k == "F" || k == "V") return "F-ra ";
    if (k == "M") return "Fa MP";
    if (k == "X") return "Fa RR";
    if (k == "R") return "R-k  ";
    if (k == "D") return T("Dowód"_mz);
    return core::pad_right(k, 5);
}

std::string data_pokaz(std::string_view yyyymmdd) {
    const std::string d(yyyymmdd);
    // Only an 8-character text is split: YYYYMMDD becomes YYYY.MM.DD; anything else is shown as it
    // is.
    return d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : d;
}

// " RODZAJ DOK.": "D" or "V", nothing on Esc.
std::optional<std::string> rodzaj_dokumentu(const std::string& biezacy) {
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(9, 33, 12, 47, ro);
    ekran().put(9, 34, " RODZAJ DOK.", kol("GR+/B"));
    const std::vector<std::string> poz{T(" DOWÓD DOST. "_mz), " F-RA VAT    "};
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // The cursor starts on the second entry for V, and on the first for anything else.
    lo.start = biezacy == "V" ? 2 : 1;
    const int w = console::list_chooser({10, 34, 11, 46}, poz, lo);
    core::REST_EK(ek);
    // Esc gives nothing; the first entry means D and the second V.
    if (w <= 0) return std::nullopt;
    return w == 1 ? "D" : "V";
}

// The state of the screen.
struct Stan {
    bool przychod = true;
    bool prasa = false;
    std::string skrot, wymiana, nazwa, nip;  // the counterpart
    Decimal marza{0, 2};
    std::string robocza;                       // the work table's alias (the station's name)
    LaczeFaktur lacze;
};

// The work table is named after the station, so no two stations share one.
std::string plik_roboczy() { return core::rs().STACJA; }

void usun_robocza() {
    const std::string p = plik_roboczy();
    for (const char* ext : {".DBF", ".CDX"}) sys::erase_if_free(p + ext);
}

// <station>.DBF with its index, made anew and opened under the station's name.
bool robocza(Stan& s) {
    auto& o = core::obszary();
    // An open work table from an earlier run is closed first, so that its files can be erased.
    if (o.select(plik_roboczy())) o.close();
    usun_robocza();
    const std::string p = plik_roboczy();
    auto t = xbase::Table::create(sys::resolve_path(p + ".DBF"),
                                  {{"DATA", 'C', 8, 0},    {"DOWOD", 'C', 10, 0},  {"DOSTAWCA", 'C', 5, 0},
                                   {"VEDUV", 'C', 5, 0},   {"KOD", 'C', 13, 0},    {"NAZWA", 'C', 25, 0},
                                   {"RTOWAR", 'C', 1, 0},  {"CENA_Z", 'N', 9, 2},  {"CENA_D", 'N', 9, 2},
                                   {"ILOSC", 'N', 9, 3},   {"RO", 'C', 1, 0},      {"VAT", 'C', 2, 0},
                                   {"CZY_V", 'C', 1, 0},   {"SWW", 'C', 12, 0},    {"PKWIU", 'C', 18, 0},
                                   {"REKORD", 'N', 9, 0},  {"STACJA", 'C', 8, 0}})
                 .table;
    if (!t) return false;
    // The index orders positions by supplier, shop, date, document and direction.
    t->create_tag("STACJA", "DOSTAWCA + VEDUV + DATA + DOWOD + RO");
    t->close();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = p;
    op.indeks = true;
    if (!core::OTWORZ_DBF(p, true, kCzekaj, op)) return false;
    s.robocza = p;
    return true;
}

// Opens a shop table under an alias with a tag; false after its message.
bool otworz(const std::string& plik, const std::string& alias, const char* tag) {
    auto& o = core::obszary();
    // An alias already open is reused: true when its tag can be set, or when no tag was asked for.
    if (o.table(alias)) return o.table(alias)->set_order(tag) || !tag;
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = tag != nullptr;  // a table read in its natural order needs no index of ours
    if (!core::OTWORZ_DBF(plik, true, kCzekaj, op)) return false;
    if (tag) o.table(alias)->set_order(tag);
    return true;
}

// The counterpart window (contractor list of the catalogue). The record
// chosen, or 0.
std::uint32_t wybierz_kontrahenta(bool przychod) {
    auto& okno = catalogue::okno_kontrahentow();
    // The shared window state is cleared, then set for this use; for issues it shows recipients.
    okno = {};
    okno.tryb = 1;
    okno.odbiorcy = !przychod;
    xbase::Table* d = core::obszary().table("DOSTAWCA");
    // The window is loaded from DOSTAWCA in name order.
    d->set_order("NAZWADOS");
    d->go_top();
    catalogue::laduj_okno_kontrahentow();
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(7, 20, 15, 58, ro);
    core::PODPO(T("F2:Nowy dostawca:F6:Szukaj po NIPie:F7:Szukaj po nazwie:F8:Korekta  :F10:Rezygnacja"_mz));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [](int tryb, int element, int wiersz) { return catalogue::ODB(tryb, element, wiersz); };
    const int w = console::list_chooser({8, 21, 14, 57}, okno.wiersze, lo);
    core::REST_EK(ek);
    // The chosen record comes from okno.wybrany, which the handler sets while the chooser runs.
    return w > 0 ? okno.wybrany : 0;
}

// The header box at the top.
void naglowek(const Stan& s, const std::string& data, const std::string& numer) {
    auto& r = core::rs();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(1, 0, 4, 79, ro);
    auto a = kol("W+/B"), b = kol("GR+/B");
    ekran().put(2, 2, "ODBIORCA ", a);
    // For receipts the shop receives and the counterpart supplies; for issues the two swap.
    ekran().put(2, 11, core::pad_right(s.przychod ? core::ALLTRIM(r.VEDUV) : s.nazwa, 30), b);
    ekran().put(3, 2, "DOSTAWCA ", a);
    ekran().put(3, 11, core::pad_right(s.przychod ? s.nazwa : core::ALLTRIM(r.VEDUV), 30), b);
    ekran().put(2, 50, "DATA ", a);
    ekran().put(2, 58, core::pad_right(data_pokaz(data), 10), b);
    ekran().put(3, 50, "F-RA Nr ", a);
    ekran().put(3, 58, core::pad_right(numer, 10), b);
}

// A registered document of the counterpart as the look-back list shows it.
struct Naglowek {
    std::uint32_t rekord = 0;
    std::string data, ro, dowod, numer, czy_v;
};

// Reads the counterpart's documents of the screen's direction from `od` on.
std::vector<Naglowek> dokumenty(xbase::Table& dw, const Stan& s, const std::string& od, std::vector<std::string>& wiersze) {
    std::vector<Naglowek> w;
    wiersze.clear();
    dw.set_order("D_KONTRA");
    const std::string klucz = core::pad_right(s.skrot, 5);
    // Receipts match p and issues r. The stored RO is lowered by setting bit 0x20, so P and p both
    // match.
    const char ro = s.przychod ? 'p' : 'r';
    for (dw.seek(xbase::Value::of_text(klucz + od), true); !dw.eof(); dw.skip()) {
        // Keys run counterpart first, so the first header of another counterpart ends the scan.
        if (pole(dw, "KONTRAHENT") != klucz) break;
        const std::string r = tekst(dw, "RO");
        if (r.empty() || (r[0] | 0x20) != ro) continue;
        Naglowek n{dw.recno(), pole(dw, "DATA"), pole(dw, "RO"), pole(dw, "DOWOD"), tekst(dw, "NUMER"), tekst(dw, "CZY_V")};
        w.push_back(n);
        // The purchase and retail values each add goods and packaging.
        const Decimal zakup = liczba(dw, "TOWARY_Z") + liczba(dw, "OPAKOW_Z");
        const Decimal detal = liczba(dw, "TOWARY_D") + liczba(dw, "OPAKOW_D");
        wiersze.push_back(" " + std::string(1, ro) + " " + kKreska + data_pokaz(n.data) + kKreska + rodzaj_pokaz(n.czy_v) +
                          kKreska + core::pad_right(n.numer, 10) + kKreska + zakup.str(10, 2) + kKreska + detal.str(10, 2));
    }
    return w;
}

// The shop's stocktaking date (DATAR of its header), empty when none.
std::string data_remanentu() {
    const auto& r = core::rs();
    // Opened without a tag, and closed again before returning.
    if (!otworz(r.SCIEZKA + r.MAGA, "MAGA", nullptr)) return {};
    xbase::Table& maga = *core::obszary().table("MAGA");
    maga.go_top();
    std::string d = maga.eof() ? std::string() : core::ALLTRIM(pole(maga, "DATAR"));
    core::obszary().select("MAGA");
    core::obszary().close();
    return d;
}

// F8 of the list: date, number and (receipts) kind of a registered document.
void popraw_numer(xbase::Table& dw, const Stan& s, const Naglowek& n, int wiersz) {
    // A date text that does not parse starts the form at today.
    sys::Date data = sys::Date::parse(n.data).value_or(sys::today());
    std::string numer = core::pad_right(n.numer, 10);
    std::string rodzaj = n.czy_v;
    std::vector<console::Field> f{console::Field::day(wiersz, 6, data), console::Field::character(wiersz, 24, numer, "@!")};
    f[0].when = [] {
        core::PODPO(T("Potwierdź lub skoryguj datę dokumentu, F10 - Rezygnacja"_mz));
        return true;
    };
    f[0].valid = [&] { return !data.empty(); };
    f[1].when = [] {
        core::PODPO(T("Potwierdź lub skoryguj numer dokumentu, F10 - Rezygnacja"_mz));
        return true;
    };
    f[1].valid = [&] {
        if (core::ALLTRIM(numer).empty()) return false;
        // For receipts, accepting the number also asks for the kind; Esc there keeps the old kind.
        if (s.przychod)
            if (auto r = rodzaj_dokumentu(rodzaj)) rodzaj = *r;
        return true;
    };
    if (!console::read_form(f).saved) return;
    const std::string nowa = data.text();
    // Nothing changed, so nothing is written.
    if (nowa == n.data && core::ALLTRIM(numer) == n.numer && rodzaj == n.czy_v) return;
    // With the same date, only the header's number and kind change, under a record lock; the rows
    // keep their DOWOD.
    if (nowa == n.data) {
        dw.go(n.rekord);
        core::obszary().select("DOWODY");
        if (!core::CHRON_REK(kCzekaj)) return;
        ustaw(dw, "NUMER", core::ALLTRIM(numer));
        ustaw(dw, "CZY_V", rodzaj);
        core::ODBLOK("DOWODY");
        return;
    }
    // The cards' stock counts the documents after the stocktaking date on top
    // of the count: a document moved across that date would leave it wrong.
    const std::string spis = data_remanentu();
    // Refused when the old and new dates lie on different sides of the stocktaking date, comparing
    // YYYYMMDD texts. For example, an old date after it and a new date on or before it differ.
    if (!spis.empty() && (n.data > spis) != (nowa > spis)) {
        core::KOMUNIK({T("DOKUMENTU NIE MOŻNA PRZENIEŚĆ"_mz),
                       T("PRZEZ DATĘ REMANENTU "_mz) + (core::STOD(spis) ? core::data_tekst(*core::STOD(spis)) : spis)});
        return;
    }
    // A missing RO is taken as p; the result of the move is not checked here.
    PRZENIES_DOKUMENT(s.skrot, n.data, n.ro.empty() ? 'p' : n.ro[0], n.dowod, nowa, core::ALLTRIM(numer), rodzaj);
}

// Reopening a registered document: its turnover rows become positions of the
// work table. The number of positions written.
int pozycje_z_obrotu(Stan& s, const Naglowek& n) {
    auto& r = core::rs();
    // The turnover table is opened under its own name with the tag named by r.SS, the same tag
    // PRZENIES_DOKUMENT seeks by.
    if (!otworz(r.SCIEZKA + r.OBROT, r.OBROT, r.SS.c_str())) return 0;
    // The cards table, whose record for each row supplies the cash code, the name and the kind.
    catalogue::UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    if (!karty.ok()) return 0;
    xbase::Table& ob = *core::obszary().table(r.OBROT);
    xbase::Table& w = *core::obszary().table(s.robocza);
    std::string sklep;
    for (const auto& t : r.TAB_S)
        if (t.numer == std::to_string(r.NRMAG)) sklep = t.skrot;
    // The row key is the counterpart padded to 5, the date, the direction and the document number.
    const std::string klucz = core::pad_right(s.skrot, 5) + n.data + n.ro + n.dowod;
    std::vector<std::uint32_t> wiersze;
    ob.set_order(r.SS);
    // Record numbers are gathered first so that the loop below can step through them in pairs.
    if (ob.seek(xbase::Value::of_text(klucz), true))
        for (; !ob.eof() && ob.current_key().compare(0, klucz.size(), klucz) == 0; ob.skip()) wiersze.push_back(ob.recno());
    int ile = 0;
    for (std::size_t i = 0; i < wiersze.size(); ++i) {
        ob.go(wiersze[i]);
        const Decimal il = liczba(ob, "ILOSC");
        // In press mode two rows make one item: the delivery and its return.
        const bool para = s.prasa && i + 1 < wiersze.size();
        // Outside press mode, rows with zero quantity are skipped.
        if (!s.prasa && il.is_zero()) continue;
        // A row whose code has no card is skipped, and in a pair its partner is skipped with it.
        if (!catalogue::szukaj_kodu(karty.t(), r.KODY, std::atoi(tekst(ob, "KOD").c_str()))) {
            if (para) ++i;
            continue;
        }
        for (int k = 0; k < (para ? 2 : 1); ++k) {
            if (k == 1) ob.go(wiersze[++i]);
            core::obszary().select(s.robocza);
            // A failed append stops and returns the count written so far.
            if (!core::APPEND_B(kCzekaj)) return ile;
            ustaw(w, "DOSTAWCA", s.skrot);
            ustaw(w, "VEDUV", sklep);
            ustaw(w, "DOWOD", n.numer);
            ustaw(w, "CZY_V", n.czy_v);
            ustaw(w, "KOD", tekst(karty.t(), "KOD_KASA"));
            ustaw(w, "NAZWA", tekst(karty.t(), "NAZWA"));
            ustaw(w, "ILOSC", liczba(ob, "ILOSC"));
            ustaw(w, "CENA_Z", liczba(ob, "CENA_Z"));
            ustaw(w, "CENA_D", liczba(ob, "CENA_D"));
            ustaw(w, "VAT", tekst(ob, "VAT"));
            // A direction of p or P becomes +; anything else becomes -.
            ustaw(w, "RO", tekst(ob, "RO") == "p" || tekst(ob, "RO") == "P" ? "+" : "-");
            const std::string rodzaj = tekst(karty.t(), "RODZAJT");
            ustaw(w, "RTOWAR", rodzaj.empty() ? "T" : rodzaj);
            ustaw(w, "DATA", n.data);
            // REKORD keeps the turnover row's record number, which ties the position to its row.
            ustaw(w, "REKORD", Decimal::whole(ob.recno()));
            // The station name drops its first character when it is longer than one.
            ustaw(w, "STACJA", r.STACJA.size() > 1 ? r.STACJA.substr(1) : r.STACJA);
            core::ODBLOK(s.robocza);
            ++ile;
        }
    }
    return ile;
}

// The position editor over the work table (its records in order): a new
// document takes its first position at once.
void edytuj(Stan& s, DokumentEdytora& d) {
    auto& r = core::rs();
    d.dok.pozycje = s.robocza;
    d.dok.dostawca = s.skrot;
    d.dok.wymiana = s.wymiana;
    d.dok.przychod = s.przychod;
    d.dok.prasa = s.prasa;
    d.dok.z_faktury = s.lacze.aktywne();
    d.nazwa_dostawcy = s.nazwa;
    d.nip = s.nip;
    d.marza = s.marza;
    for (const auto& t : r.TAB_S)
        if (t.numer == std::to_string(r.NRMAG)) d.odbiorca = t.skrot;
    d.lacze = s.lacze;
    xbase::Table& w = *core::obszary().table(s.robocza);
    w.set_order(0);
    d.dok.rekordy.clear();
    // The editor gets the work table's record numbers in natural order.
    for (w.go_top(); !w.eof(); w.skip()) d.dok.rekordy.push_back(w.recno());
    // The VAT table is chosen by the document's date.
    r.TAB_VATU = core::U_TAB_VATU(d.dok.data);
    // The look-back's DOWODY is closed: the registration opens the headers of
    // the shop it writes, and an issue taken in by another shop must not find
    // this shop's table open under that name.
    if (core::obszary().select("DOWODY")) core::obszary().close();
    OpcjeEdytora o;
    o.podpowiedz = s.prasa ? T("F2:Zapis na sklepie :F5:Dopisanie kartoteki :F8:Korekta danych :F10:Koniec i powrót"_mz)
                   : s.przychod
                       ? T("ENTER:Cena det.:F2:Zapis:F4:Zwroty :F5:Dopisanie:F7:Kod kresk.:F8:Korekta :F9:Marża :F10:Koniec"_mz)
                       : T("ENTER:Cena zakupu   :F2:Zapis dokumentu :F5:Dopisanie towaru :F8:Korekta :F10:Koniec"_mz);
    // Only a new document starts straight at its first position.
    o.pierwsza_pozycja = d.dok.nowy;
    // The purchase register is hooked in only when the invoicing link is active.
    if (s.lacze.aktywne())
        o.rejestr_zakupow = [](const DokumentEdytora& de, const Rejestracja& w) { REJESTRUJ_ZAKUP(de.lacze, de.dok, w); };
    EDYTOR_POZYCJI(d, o);
}

}  // namespace

// Moves a registered document to a new date. It finds the header by its full key, takes the next
// sequence number under the new date, and rewrites every row. It then recounts running stock from
// the earlier of the two dates, and rewrites the header last.
bool PRZENIES_DOKUMENT(std::string_view kontrahent, std::string_view data, char ro, std::string_view dowod,
                       std::string_view nowa_data, std::string_view numer, std::string_view rodzaj) {
    auto& r = core::rs();
    if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_KONTRA")) return false;
    if (!otworz(r.SCIEZKA + r.OBROT, r.OBROT, r.SS.c_str())) return false;
    xbase::Table& dw = *core::obszary().table("DOWODY");
    xbase::Table& ob = *core::obszary().table(r.OBROT);
    dw.set_order("D_KONTRA");
    const std::string klucz = core::pad_right(kontrahent, 5) + std::string(data) + std::string(1, ro) + std::string(dowod);
    // Exact seek; a missing header gives false before anything is locked.
    if (!dw.seek(xbase::Value::of_text(klucz), false, true)) return false;
    const std::uint32_t hdr = dw.recno();
    // nastepny_dowod moves the cursor, so the header is reached again by its record number.
    const std::string nowy = nastepny_dowod(dw, kontrahent, nowa_data, ro);
    dw.go(hdr);
    core::obszary().select("DOWODY");
    // The header record is locked first, then the whole turnover table; the header lock is
    // released if the second lock fails.
    if (!core::CHRON_REK(kCzekaj)) return false;
    core::obszary().select(r.OBROT);
    if (!core::CHRON_DBF(kCzekaj)) {
        core::ODBLOK("DOWODY");
        return false;
    }
    // The rows take the new date and number.
    ob.set_order(r.SS);
    std::vector<std::uint32_t> wiersze;
    if (ob.seek(xbase::Value::of_text(klucz), true))
        for (; !ob.eof() && ob.current_key().compare(0, klucz.size(), klucz) == 0; ob.skip()) wiersze.push_back(ob.recno());
    std::set<std::string> kody;
    for (std::uint32_t w : wiersze) {
        ob.go(w);
        ustaw(ob, "DATA", nowa_data);
        ustaw(ob, "DOWOD", nowy);
        kody.insert(pole(ob, "KOD"));
    }
    ob.commit();
    // The running stock of each item from the earlier of the two dates on.
    const std::string od = std::min(std::string(data), std::string(nowa_data));
    bool stany = true;
    if (ob.set_order(r.OBROT))
        for (const auto& kod : kody) {
            // Seeks the code's first row from od on; a seek that lands on another code, or at the
            // end, skips this code.
            if (!ob.seek(xbase::Value::of_text(kod + od), true) || ob.eof()) {
                if (ob.eof() || pole(ob, "KOD") != kod) continue;
            }
            if (pole(ob, "KOD") != kod) continue;
            core::OpcjeStanow o;
            o.bez_blokad = true;
            o.obrot = r.OBROT;
            // Every code is recounted even after a failure, and stany stays false once any recount
            // fails.
            stany = core::zmien_stany(o) && stany;
        }
    // The turnover lock is released before the header is written.
    core::ODBLOK(r.OBROT);
    // The header.
    dw.go(hdr);
    ustaw(dw, "DATA", nowa_data);
    ustaw(dw, "NUMER", numer);
    ustaw(dw, "DOWOD", nowy);
    // An empty kind leaves CZY_V as it was.
    if (!rodzaj.empty()) ustaw(dw, "CZY_V", rodzaj);
    core::ODBLOK("DOWODY");
    // True only when every stock recount succeeded; the header is written either way.
    return stany;
}

void DOKUMENTY_RECZNE(bool przychod) {
    auto& r = core::rs();
    struct Koniec {
        // Runs on every return: closes all tables and erases the work table.
        ~Koniec() {
            core::obszary().close_all_logged();
            usun_robocza();
        }
    } koniec;
    Stan s;
    s.przychod = przychod;
    // 1. The link to the sibling invoicing system.
    {
        const auto l = SPRAWDZ_FAKTURY();
        // Esc on an invoicing-link message ends the screen; any other key goes on with whatever
        // link was found.
        if (l.klawisz == key::Esc) return;
        s.lacze = l.lacze;
    }
    // 2. The shop, the promotions and the first internal code before any table.
    const int n = core::WYBIERZ_SKLEP(false, false, 2, r.NR_SKLEPU >= 1 ? r.NR_SKLEPU : 1);
    // Both refusal and the all-shops choice end the screen.
    if (n <= 0 || n == core::kWszystkieSklepy) return;
    const auto& sklep = r.TAB_S[static_cast<std::size_t>(n - 1)];
    if (!core::ZMIENNE(sklep.numer)) return;
    r.NR_SKLEPU = n;
    r.VEDUV = sklep.nazwa;
    r.PROMOCJE = catalogue::KODY_W_PRZECENACH();  // its reader closes every table: before ours open
    if (!catalogue::czytaj_granice()) return;
    if (!OTWORZ_SKLEP_DOWODU("", false)) return;
    // Optional tables are opened only when present and not already open; one that exists but fails
    // to open ends the screen.
    for (const char* t : {"MA_2", "DOSTAWY", "OD_KOGO"})
        if (!core::obszary().table(t) && sys::file_exists(std::string(t) + ".DBF") && !otworz(t, t, nullptr)) return;
    // 3. The work table.
    if (!robocza(s)) return;

    // 4. The counterpart.
    naglowek(s, "", "");
    const std::uint32_t kto = wybierz_kontrahenta(przychod);
    if (kto == 0) return;
    {
        xbase::Table& d = *core::obszary().table("DOSTAWCA");
        d.go(kto);
        s.skrot = tekst(d, "SKROT");
        s.wymiana = tekst(d, "SKROT_2");
        s.nazwa = tekst(d, "NAZWA");
        s.nip = tekst(d, "NUMER");
        s.marza = liczba(d, "MARZA");
    }
    // 5. Press mode; no issues to a press supplier.
    s.prasa = s.wymiana.rfind("PRASA", 0) == 0 || s.wymiana.rfind("PRASB", 0) == 0;
    if (s.prasa && !przychod) {
        core::KOMUNIK({T("Zwroty prasy należy"_mz), T("rejestrować w przychodach"_mz)});
        return;
    }
    naglowek(s, "", "");

    // 6. The counterpart's recent documents.
    if (!otworz(r.SCIEZKA + "DOWODY", "DOWODY", "D_KONTRA")) return;
    xbase::Table& dw = *core::obszary().table("DOWODY");  // closed by edytuj: not used after it
    // The look-back is 30 days when the firm's name contains a certain text, otherwise 21.
    const int wstecz = r.FIRMA.find("Morvela Sp.") != std::string::npos ? 30 : 21;
    const std::string od = sys::today().plus_days(-wstecz).text();
    std::optional<Naglowek> poprawiany;
    {
        std::vector<std::string> wiersze;
        std::vector<Naglowek> lista = dokumenty(dw, s, od, wiersze);
        // The cursor starts on the last document listed.
        int start = static_cast<int>(lista.size());
        while (!lista.empty()) {
            core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
            core::RamkaOptions ro;
            ro.colour = "W+/B";
            ro.shadow = true;
            core::RAMKA(6, 5, 20, 74, ro);
            ekran().put(7, 6, core::pad_right(" " + s.nazwa, 68), kol("GR+/B"));
            ekran().put(8, 6, core::pad_right(T(" O │   DATA   │ DOK │  NUMER   │   ZAKUP  │   DETAL"_mz), 68), kol("GR+/B"));
            core::PODPO(T(" F2:Ponownie ten dokument :F5:Nowy dokument  :F8:Korekta numeru :F10:Koniec i powrót"_mz));
            int akcja = 0;
            console::ListChooserOptions lo;
            lo.colours = "W+/B,N/W";
            lo.start = start;
            lo.window_row = 10;
            // F2 and F8 select the row and record which key did it. F5, F10 and Esc leave with
            // akcja at 0.
            lo.handler_fn = [&](int tryb, int, int) {
                if (tryb != ch::Exception) return int(ch::GoOn);
                const int k = console::console().last_key();
                if (k == key::F2 || k == key::F8) {
                    akcja = k;
                    return int(ch::Select);
                }
                return k == key::F5 || k == key::F10 || k == key::Esc ? int(ch::Leave) : int(ch::GoOn);
            };
            const int w = console::list_chooser({9, 6, 19, 73}, wiersze, lo);
            core::REST_EK(ek);
            // Any way of leaving the list, F10 included, goes on to a new document.
            if (w <= 0 || akcja == 0) break;
            start = w;
            if (akcja == key::F2) {
                poprawiany = lista[static_cast<std::size_t>(w - 1)];
                break;
            }
            // The form opens on the chosen row's screen line, capped at row 19.
            popraw_numer(dw, s, lista[static_cast<std::size_t>(w - 1)], 9 + std::min(w - 1, 10));
            // The list is reread, since the change may move the document, and the cursor is kept
            // within the new length.
            lista = dokumenty(dw, s, od, wiersze);
            start = std::min(start, static_cast<int>(lista.size()));
        }
    }

    // 7. A new document: its date and number.
    std::string rodzaj = "D";
    if (!poprawiany) {
        sys::Date data = sys::today();
        std::string numer(10, ' ');
        // A new document's date may lie at most 21 days back; later dates are allowed.
        const sys::Date najwczesniej = sys::today().plus_days(-21);
        std::vector<console::Field> f{console::Field::day(2, 58, data), console::Field::character(3, 58, numer, "@!")};
        f[0].when = [&] {
            core::PODPO(T("Wpisz prawidłową datę "_mz) + (przychod ? "dostawy" : "dokumentu") + ", F10 - Rezygnacja");
            return true;
        };
        f[0].valid = [&] { return !data.empty() && !(data < najwczesniej); };
        f[1].when = [] {
            core::PODPO(T("Wpisz prawidłowy numer dokumentu, F10 - Rezygnacja"_mz));
            return true;
        };
        f[1].valid = [&] { return !core::ALLTRIM(numer).empty(); };
        if (!console::read_form(f).saved) return;
        const std::string d = data.text(), nr = core::ALLTRIM(numer);
        // A receipt registered already with that date, number and counterpart is reopened.
        if (przychod) {
            const int ord = dw.order();
            dw.set_order("D_DATA");
            // The D_DATA key is the date, p, the number right-justified to 10, and the counterpart
            // padded to 5.
            if (dw.seek(xbase::Value::of_text(d + "p" + core::JUSTRIGHT(nr, 10) + core::pad_right(s.skrot, 5)), false, true))
                poprawiany = Naglowek{dw.recno(), pole(dw, "DATA"), pole(dw, "RO"), pole(dw, "DOWOD"), tekst(dw, "NUMER"),
                                      tekst(dw, "CZY_V")};
            dw.set_order(ord);
        }
        if (!poprawiany) {
            naglowek(s, d, nr);
            if (przychod) {
                auto k = rodzaj_dokumentu("D");
                // Esc on the kind ends the screen.
                if (!k) return;
                rodzaj = *k;
            }
            DokumentEdytora de;
            de.dok.numer = nr;
            de.dok.data = d;
            de.dok.rodzaj = rodzaj;
            de.dok.nowy = true;
            edytuj(s, de);
            return;
        }
    }
    naglowek(s, poprawiany->data, poprawiany->numer);
    // A document with no rows written ends the screen without opening the editor.
    if (pozycje_z_obrotu(s, *poprawiany) == 0) return;
    DokumentEdytora de;
    de.dok.numer = poprawiany->numer;
    // DOWODY is still open at this point, because edytuj closes it only after this read of
    // PELNY_NR.
    dw.go(poprawiany->rekord);
    de.dok.pelny_nr = tekst(dw, "PELNY_NR");
    de.dok.data = poprawiany->data;
    de.dok.rodzaj = poprawiany->czy_v;
    de.dok.korekta = true;
    edytuj(s, de);
}

}  // namespace torva::purchasing
