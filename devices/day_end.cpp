/*
 * Builds, shows and automatically runs the end-of-day settlement of a shop's registers.
 * RAPORT_KONCOWY writes one RAPORT_K row per date and register, setting the receipt history of
 * HISTORIA beside the registers' own day files in ODCZYTY. WYSWIETL_RAPORT draws a date's rows as
 * a grid of up to five registers and marks them viewed. PAR_ROZLICZENIA edits PAR_KON, which holds
 * per shop a switch and a delay in minutes after closing. KONIEC_DNIA turns those rows into due
 * times and lets the operator adjust them. It then polls every ten seconds, reading the shops,
 * settling each due one and writing a report, until none remains.
 */
#include "devices/day_end.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/file_lines.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/goods_record.h"
#include "devices/goods_sending.h"
#include "devices/register_settings.h"
#include "devices/sales_readback.h"
#include "devices/session.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "devices/trading_hours.h"
#include "core/exit.h"
#include "store/creator.h"
#include "store/schema.h"
#include "store/upgrades.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <array>
#include <fstream>
#include <sstream>

namespace torva::devices {

using namespace torva::text::literals;
using core::Decimal;
namespace fs = std::filesystem;
namespace key = console::key;

namespace {

// mz only copies its argument into a std::string, so a _mz literal can be joined with other
// strings.
std::string mz(std::string_view s) { return std::string(s); }
const std::string kKreska("│"_mz);

using core::linie_pliku;

// An amount in grosze of a "$" line's field.
Decimal grosze_pola(const std::string& linia, int n) {
    // The trimmed field is rounded half away from zero to a whole number and taken as grosze, so "
    // 1999 " gives 1999 grosze; an unparsable field gives Decimal().
    auto v = Decimal::parse(core::ALLTRIM(ELEMENT(linia, n)));
    return v ? Decimal::grosze(v->in(0, core::Zaokraglenie::PolowaOdZera)) : Decimal();
}

// A file of the shop's ODCZYTY, found in any letter case.
std::optional<fs::path> plik_odczytu(const std::string& nazwa) {
    // The exact name is tried first; only when that misses is the directory listed and each entry
    // compared case-blind via mz_upper. A missing directory gives nullopt.
    fs::path katalog = sys::resolve_path(core::rs().SCIEZKA) / "ODCZYTY";
    fs::path p = katalog / nazwa;
    if (sys::file_exists(p)) return p;
    if (!sys::file_exists(katalog)) return std::nullopt;
    for (const auto& e : sys::list_files(katalog, nazwa))
        if (core::mz_upper(e.name) == core::mz_upper(nazwa)) return katalog / e.name;
    return std::nullopt;
}

// These four helpers tolerate a table that lacks the named field: reads give Decimal() or an empty
// string, and writes do nothing.
Decimal pole(const xbase::Table& t, std::string_view nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? Decimal() : Decimal::from_field(t, f);
}
void zapisz(xbase::Table& t, std::string_view nazwa, Decimal v) {
    int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}
void zapisz(xbase::Table& t, std::string_view nazwa, std::string_view v) {
    int f = t.field_index(nazwa);
    if (f >= 0) t.set_text(f, v);
}
std::string tekst(const xbase::Table& t, std::string_view nazwa) {
    int f = t.field_index(nazwa);
    return f < 0 ? std::string() : core::ALLTRIM(t.text(f));
}

// The name must exist in the schema, because the lookup result is dereferenced without a check.
const store::TableSpec& opis(store::Home h, const char* nazwa) { return *store::find_table(h, nazwa); }

// RAPORT_K of the current shop, made when missing and upgraded when older,
// then open shared in the selected area.
bool otworz_raport_k(bool utworz) {
    core::RunState& r = core::rs();
    fs::path katalog = sys::resolve_path(r.SCIEZKA);
    const store::TableSpec& spec = opis(store::Home::Shop, "RAPORT_K");
    // With utworz false, a missing table is not created and the caller gets false. An existing
    // table is upgraded to the current spec before it is opened.
    if (!store::table_exists(katalog, spec)) {
        if (!utworz) return false;
        store::create_table(katalog, spec, {}, {r.NRMAG, false, false});
    } else {
        store::upgrade_table(katalog, spec, store::Stage::Start, {}, {r.NRMAG, false, false});
    }
    return core::OTWORZ_DBF(r.SCIEZKA + "RAPORT_K", true, 5);
}

// The goods cards whose RODZAJT marks returnable packaging, by code.
bool opakowanie(xbase::Table* karty, const std::string& kod) {
    if (!karty) return false;
    // The seek uses whatever order the caller set on karty (RAPORT_KONCOWY sets r.KODY); a code
    // not found counts as not packaging.
    if (!karty->seek(core::klucz_numeru(kod))) return false;
    std::string rodzaj = core::mz_upper(tekst(*karty, "RODZAJT"));
    return rodzaj == "O";
}

}  // namespace

bool RAPORT_KONCOWY(const std::vector<int>& kasy, std::string data) {
    core::RunState& r = core::rs();
    // An empty date means today, in the text form also used as the DATA key and the ODCZYTY file
    // names.
    if (data.empty()) data = sys::today().text();
    auto& wa = core::obszary();
    // Each table is opened in a fresh area (select(0)), so RAPORT_K, HISTORIA and the goods cards
    // stay open side by side.
    wa.select(0);
    if (!otworz_raport_k(true)) return false;
    xbase::Table* raport = wa.table();
    wa.select(0);
    core::OpcjeOtwarcia o;
    if (!core::OTWORZ_DBF(r.SCIEZKA + "HISTORIA", true, 5, o)) {
        wa.close_all();
        return false;
    }
    xbase::Table* historia = wa.table();
    historia->set_order("HISTORIA");
    wa.select(0);
    xbase::Table* karty = nullptr;
    // The goods cards are optional. Without the file, or without the r.KODY order, karty stays
    // null and every "$" line of the .T file counts as goods.
    if (sys::file_exists(sys::resolve_path(r.SCIEZKA) / (r.KARTOTEKA + ".DBF")) &&
        core::OTWORZ_DBF(r.SCIEZKA + r.KARTOTEKA, true, 5)) {
        karty = wa.table();
        if (!karty->set_order(r.KODY)) karty = nullptr;
    }
    for (int n : kasy) {
        const std::string kasa = std::to_string(n);
        // The row of the date and register, appended when missing.
        bool jest = false;
        // A linear scan keeps one row per date and register. A found row is locked for rewriting,
        // a missing one is appended, and when either fails that register is skipped.
        for (raport->go_top(); !raport->eof(); raport->skip())
            if (tekst(*raport, "DATA") == data && tekst(*raport, "KASA") == kasa) {
                jest = true;
                break;
            }
        // CHRON_REK and APPEND_B take no table, so the RAPORT_K area is selected first.
        wa.select(wa.area_of("RAPORT_K"));
        if (jest ? !core::CHRON_REK(5) : !core::APPEND_B(5)) continue;
        zapisz(*raport, "DATA", data);
        zapisz(*raport, "KASA", kasa);
        // The receipt history of the day and register.
        Decimal hist_t, hist_o_s, hist_o_k, hist_rab, hist_narz;
        // A soft seek on date plus register, stopping at the first row of another date or
        // register, relies on the HISTORIA order grouping rows that way. Rows with zero ILOSC are
        // ignored.
        for (historia->seek(data + kasa, true); !historia->eof(); historia->skip()) {
            if (tekst(*historia, "DATA") != data || tekst(*historia, "KASA") != kasa) break;
            if (pole(*historia, "ILOSC").is_zero()) continue;
            Decimal rabat = pole(*historia, "RABAT"), wartosc = pole(*historia, "WARTOSC");
            // A negative RABAT counts as a surcharge with its sign turned, so -2.50 adds 2.50 to
            // hist_narz.
            if (rabat.sign() >= 0) hist_rab += rabat;
            else hist_narz -= rabat;
            // Rows with STER "O" are packaging: negative values sum into the buy-backs, the rest
            // into deposits. All other rows sum into goods.
            if (tekst(*historia, "STER") == "O") {
                if (wartosc.sign() < 0) hist_o_s += wartosc;
                else hist_o_k += wartosc;
            } else {
                hist_t += wartosc;
            }
        }
        zapisz(*raport, "HIST_T", hist_t);
        zapisz(*raport, "HIST_O_S", hist_o_s);
        zapisz(*raport, "HIST_O_K", hist_o_k);
        zapisz(*raport, "HIST_RAB", hist_rab);
        zapisz(*raport, "HIST_NARZ", hist_narz);
        // The registers' own files of the day.
        Decimal kasa_t, kasa_o_k, kasa_o_s;
        if (auto p = plik_odczytu(data + ".T" + kasa)) {
            for (const auto& l : linie_pliku(*p)) {
                if (!l.starts_with("$")) continue;
                Decimal w = grosze_pola(l, 3);
                // In the .T file, field 1 is the goods code and field 3 the amount. R_TOWARY is
                // set whenever the file exists, even with no "$" lines.
                if (opakowanie(karty, ELEMENT(l, 1))) kasa_o_k += w;
                else kasa_t += w;
            }
            zapisz(*raport, "R_TOWARY", "*");
        }
        if (auto p = plik_odczytu(data + ".O" + kasa)) {
            for (const auto& l : linie_pliku(*p))
                if (l.starts_with("$")) kasa_o_s += grosze_pola(l, 3);
            zapisz(*raport, "R_OPAKOW", "*");
        }
        zapisz(*raport, "KASA_T", kasa_t);
        zapisz(*raport, "KASA_O_K", kasa_o_k);
        zapisz(*raport, "KASA_O_S", kasa_o_s);
        // Only the first "$" line of the .S file is used. For sales 1000.00, discounts 20.00,
        // surcharges 5.00 and kasa_o_s 15.00, FISKALNY is 1000 - 20 + 5 - 15 = 970.00.
        if (auto p = plik_odczytu(data + ".S" + kasa)) {
            for (const auto& l : linie_pliku(*p)) {
                if (!l.starts_with("$")) continue;
                Decimal sprzedaz = grosze_pola(l, 1), rabaty = grosze_pola(l, 2), narzuty = grosze_pola(l, 3);
                zapisz(*raport, "R_KASY", "*");
                zapisz(*raport, "FISKALNY", sprzedaz - rabaty + narzuty - kasa_o_s);
                zapisz(*raport, "KASA_RAB", rabaty);
                zapisz(*raport, "KASA_NARZ", narzuty);
                break;
            }
        }
        // Releases the row lock taken by CHRON_REK or APPEND_B before the next register's row is
        // locked.
        core::ODBLOK("RAPORT_K");
    }
    wa.close_all();
    return true;
}

namespace {

// The grid's frame starts at row 3, column 1, with a 20-column label and 11 columns per register.
constexpr int kGora = 3, kLewa = 1, kSzerEtykiety = 20, kSzerKolumny = 11;

// One figure of the grid: the value, or "   j.w.  " when it equals the one
// it is compared with; "*" after it when it differs from that one or from
// the fiscal sales where that counts too.
std::string komorka(Decimal v, const Decimal* jak_wyzej, bool roznica_fiskalna) {
    // The value takes 9 characters plus a 1-character marker, matching the 10 blanks of a register
    // without a row. With 12.50 against 12.50 the cell is "   j.w.   "; with 12.40 against 12.50
    // it is the figure followed by "*".
    std::string s;
    bool rozne = false;
    if (jak_wyzej && *jak_wyzej == v) s = "   j.w.  ";
    else {
        s = v.str(9, 2);
        rozne = jak_wyzej != nullptr;
    }
    return s + ((rozne || roznica_fiskalna) ? "*" : " ");
}

}  // namespace

// RYSUJ_RAPORT: the grid of the date's rows (one per register) of the open
// RAPORT_K; the rows shown are marked viewed.
static void RYSUJ_RAPORT(xbase::Table& t, const std::string& data) {
    auto& s = console::console().screen();
    struct Kolumna {
        bool jest = false;
        std::string towary, kasy, opakow;
        Decimal fiskalny, kasa_t, hist_t, kasa_o_k, hist_o_k, kasa_o_s, hist_o_s, kasa_rab, hist_rab, kasa_narz,
            hist_narz;
    };
    // Columns exist for registers 1 to 5 only; rows with any other KASA are skipped.
    std::array<Kolumna, 5> k{};
    for (t.go_top(); !t.eof(); t.skip()) {
        if (tekst(t, "DATA") != data) continue;
        int n = std::atoi(tekst(t, "KASA").c_str());
        if (n < 1 || n > 5) continue;
        Kolumna& c = k[static_cast<std::size_t>(n - 1)];
        c.jest = true;
        c.towary = tekst(t, "R_TOWARY");
        c.kasy = tekst(t, "R_KASY");
        c.opakow = tekst(t, "R_OPAKOW");
        c.fiskalny = pole(t, "FISKALNY");
        c.kasa_t = pole(t, "KASA_T");
        c.hist_t = pole(t, "HIST_T");
        c.kasa_o_k = pole(t, "KASA_O_K");
        c.hist_o_k = pole(t, "HIST_O_K");
        // KASA_O_S is shown negated because HIST_O_S sums only negative values, so the pair is
        // compared in one sign.
        c.kasa_o_s = -pole(t, "KASA_O_S");
        c.hist_o_s = pole(t, "HIST_O_S");
        c.kasa_rab = pole(t, "KASA_RAB");
        c.hist_rab = pole(t, "HIST_RAB");
        c.kasa_narz = pole(t, "KASA_NARZ");
        c.hist_narz = pole(t, "HIST_NARZ");
        // A row is marked viewed only when its record lock is obtained; otherwise it is still
        // shown, just unmarked.
        if (t.lock_record() == xbase::LockStatus::Ok) {
            zapisz(t, "STER", "*");
            t.commit();
            t.unlock_all();
        }
    }
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    // dol is 22 and prawa is 1 + 20 + 55 + 1 = 77.
    const int dol = kGora + 19, prawa = kLewa + kSzerEtykiety + 5 * kSzerKolumny + 1;
    core::RAMKA(kGora, kLewa, dol, prawa, ro);
    console::Attr a = console::parse_colour("W+/B"), zolty = console::parse_colour("GR+/B");
    // An 8-character YYYYMMDD date is shown as YYYY.MM.DD; any other length is shown as it is.
    std::string d = data.size() == 8 ? data.substr(0, 4) + "." + data.substr(4, 2) + "." + data.substr(6, 2) : data;
    std::string tytul = "RAPORT ROZLICZENIA DNIA: " + d;
    s.put(kGora + 1, kLewa + (prawa - kLewa + 1 - static_cast<int>(tytul.size())) / 2, tytul, zolty);
    for (int i = 0; i < 5; ++i)
        s.put(kGora + 3, kLewa + 1 + kSzerEtykiety + i * kSzerKolumny, "   KASA " + std::to_string(i + 1) + "  ", zolty);
    int w = kGora + 4;
    // wiersz draws the label and then one cell per register, blank where the register has no row,
    // and moves down one line.
    auto wiersz = [&](std::string_view etykieta, auto komorka_kasy) {
        s.put(w, kLewa + 1, core::pad_right(std::string(etykieta), kSzerEtykiety), a);
        for (int i = 0; i < 5; ++i) {
            const Kolumna& c = k[static_cast<std::size_t>(i)];
            std::string tekst_k = c.jest ? komorka_kasy(c) : std::string(10, ' ');
            s.put(w, kLewa + 1 + kSzerEtykiety + i * kSzerKolumny, " " + tekst_k, a);
        }
        ++w;
    };
    // "+" means the corresponding register file was found when the report was written.
    auto znak = [](const std::string& v) { return std::string(v == "*" ? "    +     " : "    -     "); };
    wiersz("RAPORT TOWAROWY", [&](const Kolumna& c) { return znak(c.towary); });
    wiersz("RAPORT KASOWY", [&](const Kolumna& c) { return znak(c.kasy); });
    wiersz(mz("RAPORT OPAKOWAŃ"_mz), [&](const Kolumna& c) { return znak(c.opakow); });
    ++w;
    wiersz(mz("WARTOŚĆ SPRZEDAŻY"_mz), [&](const Kolumna& c) { return komorka(c.fiskalny, nullptr, false); });
    wiersz(mz("WARTOŚĆ TOWARÓW"_mz), [&](const Kolumna& c) { return komorka(c.kasa_t, nullptr, c.kasa_t != c.fiskalny); });
    // Receipts are shown as "j.w." when equal to the register's goods value, and starred when they
    // differ from it or from the fiscal sales.
    wiersz(mz("WARTOŚĆ PARAGONÓW"_mz),
           [&](const Kolumna& c) { return komorka(c.hist_t, &c.kasa_t, c.hist_t != c.fiskalny); });
    ++w;
    // para draws the register's figure and then the history figure compared against it.
    auto para = [&](std::string_view e1, std::string_view e2, Decimal Kolumna::*kasa, Decimal Kolumna::*hist) {
        wiersz(e1, [&](const Kolumna& c) { return komorka(c.*kasa, nullptr, false); });
        wiersz(e2, [&](const Kolumna& c) { return komorka(c.*hist, &(c.*kasa), false); });
    };
    para("KAUCJE Z KASY", mz("KAUCJE Z PARAGONÓW"_mz), &Kolumna::kasa_o_k, &Kolumna::hist_o_k);
    para("SKUPY Z KASY", mz("SKUPY Z PARAGONÓW"_mz), &Kolumna::kasa_o_s, &Kolumna::hist_o_s);
    para("RABATY Z KASY", mz("RABATY Z PARAGONÓW"_mz), &Kolumna::kasa_rab, &Kolumna::hist_rab);
    para("NARZUTY Z KASY", "NARZYTY Z PARAG.", &Kolumna::kasa_narz, &Kolumna::hist_narz);
}

void WYSWIETL_RAPORT() {
    core::RunState& r = core::rs();
    core::Date dzien = core::STOD(sys::today().text()).value();
    if (!core::USTAL_DATE(dzien, "RAPORT ROZLICZENIA DNIA")) return;
    // The chooser returns a 1-based index into TAB_S; 0 or anything out of range means cancel.
    int n = core::WYBIERZ_SKLEP(false, false, 2);
    if (n <= 0 || n > static_cast<int>(r.TAB_S.size())) return;
    core::ZMIENNE(r.TAB_S[static_cast<std::size_t>(n - 1)].numer);
    const std::string data = core::DTOS(dzien);
    auto& wa = core::obszary();
    wa.select(0);
    // The report is only shown, never built here, so a missing RAPORT_K ends with a message rather
    // than being created.
    if (!store::table_exists(sys::resolve_path(r.SCIEZKA), opis(store::Home::Shop, "RAPORT_K"))) {
        core::KOMUNIK({"AUTOMATYCZNE ROZLICZENIE DNIA", "NA TYM SKLEPIE", mz("NIE BYŁO WYKONYWANE"_mz)});
        return;
    }
    if (!otworz_raport_k(false)) return;
    xbase::Table* t = wa.table();
    bool jest = false;
    for (t->go_top(); !t->eof() && !jest; t->skip()) jest = tekst(*t, "DATA") == data;
    if (!jest) {
        wa.close_all();
        std::string d = data.substr(0, 4) + "." + data.substr(4, 2) + "." + data.substr(6, 2);
        core::KOMUNIK({mz("ROZLICZENIE DNIA Z DATĄ "_mz) + d, mz("NIE ZOSTAŁO WYKONANE"_mz)});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    RYSUJ_RAPORT(*t, data);
    // The tables are closed before the key wait, so no RAPORT_K area stays open while the grid is
    // on screen.
    wa.close_all();
    core::PODPO(mz("Esc:Powrót"_mz));
    console::console().wait_key(-1);
    core::REST_EK(zapis);
}

// ---- the settings of the automatic end of day ----

namespace {

// PAR_KON.DBF with one row per shop of the shop list, open shared.
bool otworz_par_kon() {
    core::RunState& r = core::rs();
    const store::TableSpec& spec = opis(store::Home::Root, "PAR_KON");
    fs::path korzen = sys::resolve_path(".");
    // PAR_KON lives in the program's root directory, not in a shop's directory.
    if (!store::table_exists(korzen, spec)) store::create_table(korzen, spec, {});
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("PAR_KON", true, 5)) return false;
    xbase::Table* t = wa.table();
    // Each shop of LISTA_SKLEPOW without a row (matched on VEDUV) gets one. A failed append is
    // skipped, and the row is tried again on the next opening.
    for (const auto& sk : r.LISTA_SKLEPOW) {
        std::string numer = std::to_string(sk.numer);
        bool jest = false;
        for (t->go_top(); !t->eof() && !jest; t->skip()) jest = tekst(*t, "VEDUV") == numer;
        if (jest) continue;
        if (!core::APPEND_B(5)) continue;
        zapisz(*t, "VEDUV", numer);
        core::ODBLOK();
    }
    return true;
}

std::string nazwa_sklepu(const std::string& numer) {
    for (const auto& sk : core::rs().LISTA_SKLEPOW)
        if (std::to_string(sk.numer) == numer) return sk.nazwa;
    return {};
}

// One row of the settings list.
std::string wiersz_par(xbase::Table& t) {
    // Column widths 7, 30, 1 and 4 line up with the header drawn in PAR_ROZLICZENIA.
    std::string numer = tekst(t, "VEDUV");
    return core::pad_left(numer, 7) + kKreska + core::pad_right(nazwa_sklepu(numer), 30) + kKreska + " " +
           core::pad_right(tekst(t, "STER"), 1) + " " + kKreska + pole(t, "MINUTY").str(4, 0) + " ";
}

// POPRAW_PAR: F8 on the row of record `rekord`: "*" or blank, and the
// minutes after closing for "*". Written under the record's lock.
void POPRAW_PAR(xbase::Table& t, std::uint32_t rekord, int wiersz) {
    t.go(rekord);
    std::string ster = core::pad_right(tekst(t, "STER"), 1);
    std::int64_t minuty = pole(t, "MINUTY").in(0);
    core::SavedArea pod = core::PODPO(
        mz("Jeżeli ten sklep ma być rozliczany automatycznie, wpisz \"*\" , F10 - Rezygnacja"_mz), true, true);
    std::vector<console::Field> f{console::Field::character(wiersz, 47, ster, "X")};
    f[0].valid = [&] { return ster == "*" || ster == " "; };
    auto w = console::read_form(f);
    // F10 or an unsaved form leaves the record untouched.
    if (!w.saved) {
        core::REST_EK(pod);
        return;
    }
    // Minutes (0 to 999) are asked only when the switch is "*".
    if (ster == "*") {
        core::PODPO(mz("Wpisz ile minut po zamknięciu sklepu ma się rozpocząć jego rozliczanie"_mz));
        std::vector<console::Field> m{console::Field::numeric(wiersz, 51, minuty, 0, "999")};
        m[0].valid = [&] { return minuty >= 0; };
        if (!console::read_form(m).saved) {
            core::REST_EK(pod);
            return;
        }
    }
    core::REST_EK(pod);
    t.go(rekord);
    if (!core::CHRON_REK(5)) return;
    zapisz(t, "STER", ster == "*" ? "*" : " ");
    // Setting the switch blank keeps the stored minutes, so turning it on again later offers the
    // old delay.
    zapisz(t, "MINUTY", Decimal::whole(ster == "*" ? minuty : pole(t, "MINUTY").in(0)));
    core::ODBLOK();
}

}  // namespace

void PAR_ROZLICZENIA() {
    auto& con = console::console();
    auto& s = con.screen();
    auto& wa = core::obszary();
    if (!otworz_par_kon()) {
        wa.close_all();
        return;
    }
    xbase::Table* t = wa.table();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(4, 14, 21, 63, ro);
    console::Attr a = console::parse_colour("W+/B");
    s.put(5, 15, "NR SKL." + kKreska + core::pad_right("NAZWA", 30) + kKreska + " ? " + kKreska + "MIN.", console::parse_colour("GR+/B"));
    int pozycja = 1;
    // The rows are rebuilt after each edit, and pozycja carries the cursor back to the edited row.
    while (true) {
        std::vector<std::string> wiersze;
        std::vector<std::uint32_t> rekordy;
        for (t->go_top(); !t->eof(); t->skip()) {
            wiersze.push_back(wiersz_par(*t));
            rekordy.push_back(t->recno());
        }
        core::PODPO(mz(" F8:Korekta danych sklepu  :F10:Rezygnacja i powrót"_mz));
        bool edycja = false;
        console::ListChooserOptions lo;
        // The start is clamped to the range 1 to row count, with 1 for an empty table.
        lo.start = std::min<int>(pozycja, std::max<int>(1, static_cast<int>(wiersze.size())));
        int wiersz_ekranu = 0;
        lo.handler_fn = [&](int tryb, int item, int row) {
            pozycja = item;
            wiersz_ekranu = row;
            // Keys are examined only in Exception mode; F8 leaves the chooser with edycja set, so
            // the loop opens the editor.
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            int k = con.last_key();
            if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
            if (k == key::F8) {
                edycja = true;
                return int(console::chooser::Leave);
            }
            return int(console::chooser::GoOn);
        };
        s.fill({7, 15, 20, 62}, ' ', a);
        console::list_chooser({7, 15, 20, 62}, wiersze, lo);
        if (!edycja || wiersze.empty()) break;
        // pozycja is 1-based into rekordy. The list begins at screen row 7, so 7 + wiersz_ekranu
        // puts the edit field on the chosen row.
        POPRAW_PAR(*t, rekordy[static_cast<std::size_t>(pozycja - 1)], 7 + wiersz_ekranu);
    }
    wa.close_all();
    core::REST_EK(zapis);
}

}  // namespace torva::devices

// ---- the evening run ----

namespace torva::devices {

namespace {

// One shop of the run.
struct DoRozliczenia {
    std::string numer, nazwa;
    // For example, closing at 21:00 with a 30-minute delay gives 75600 + 1800 = 77400.
    int termin = 0;  // seconds of the day
    bool rozliczony = false;
};

std::string godzina_tekst(int sekundy) {
    // Seconds are dropped and hours are not wrapped: 77400 gives "21:30" and 90000 gives "25:00".
    int g = sekundy / 3600, m = sekundy % 3600 / 60;
    return (g < 10 ? "0" : "") + std::to_string(g) + ":" + (m < 10 ? "0" : "") + std::to_string(m);
}

// The shops of PAR_KON with the switch on, trading hours set and a closing
// hour today: their due times.
std::vector<DoRozliczenia> sklepy_do_rozliczenia() {
    core::RunState& r = core::rs();
    std::vector<DoRozliczenia> lista;
    auto& wa = core::obszary();
    wa.select(0);
    if (!core::OTWORZ_DBF("PAR_KON", true, 5)) return lista;
    std::vector<std::pair<std::string, int>> wiersze;
    for (xbase::Table* t = wa.table(); t && !t->eof(); t->skip())
        if (tekst(*t, "STER") == "*") wiersze.push_back({tekst(*t, "VEDUV"), static_cast<int>(pole(*t, "MINUTY").in(0))});
    wa.close_all();
    const sys::Date dzis = sys::today();
    for (const auto& [numer, minuty] : wiersze) {
        const core::SklepTab* sk = nullptr;
        for (const auto& s : r.TAB_S)
            if (s.numer == numer) sk = &s;
        if (!sk || !core::ZMIENNE(numer)) continue;
        wa.select(0);
        if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "KONFIG.DBF")) ||
            !core::OTWORZ_DBF(r.SCIEZKA + "KONFIG", true, 5))
            continue;
        wa.table()->go_top();
        // Trading hours come from KONFIG's first row for today's date. A shop with no hours today
        // is left out of the run.
        auto g = godziny_handlu(*wa.table(), dzis);
        wa.close_all();
        if (!g) continue;
        lista.push_back({numer, sk->nazwa, g->do_ + minuty * 60, false});
    }
    return lista;
}

std::string wiersz_rozliczenia(const DoRozliczenia& d) {
    // The switch column always shows "*", because only switched-on shops reach the list.
    return core::pad_left(d.numer, 7) + kKreska + core::pad_right(d.nazwa, 30) + kKreska + " * " + kKreska + " " +
           godzina_tekst(d.termin) + " ";
}

// POPRAW2_PAR: F8 on a row of the run: "*" or blank, and the time.
// False when the row is set blank (it leaves the run).
bool POPRAW2_PAR(DoRozliczenia& d, int wiersz) {
    std::string ster = "*";
    core::SavedArea pod = core::PODPO(mz("Jeżeli ten sklep ma być rozliczany automatycznie, wpisz \"*\" , F10 - Rezygnacja"_mz),
                                      true, true);
    std::vector<console::Field> f{console::Field::character(wiersz, 47, ster, "X")};
    f[0].valid = [&] { return ster == "*" || ster == " "; };
    bool zapis = console::read_form(f).saved;
    // Cancelling keeps the shop in the run unchanged.
    if (!zapis) {
        core::REST_EK(pod);
        return true;
    }
    if (ster != "*") {
        core::REST_EK(pod);
        return false;
    }
    core::PODPO(mz("Wpisz o której godzinie ma się rozpocząć rozliczanie sklepu"_mz));
    std::string czas = godzina_tekst(d.termin);
    std::vector<console::Field> g{console::Field::character(wiersz, 51, czas, "@ 99:99")};
    g[0].valid = [&] {
        int h = std::atoi(czas.substr(0, 2).c_str()), m = std::atoi(czas.substr(3, 2).c_str());
        return h >= 0 && h < 24 && m >= 0 && m < 60;
    };
    if (console::read_form(g).saved)
        d.termin = std::atoi(czas.substr(0, 2).c_str()) * 3600 + std::atoi(czas.substr(3, 2).c_str()) * 60;
    core::REST_EK(pod);
    return true;
}

// The list of the due shops until F2 (true) or F10 / Esc (false).
bool lista_rozliczen(std::vector<DoRozliczenia>& lista) {
    auto& con = console::console();
    auto& s = con.screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(4, 14, 21, 64, ro);
    console::Attr a = console::parse_colour("W+/B");
    s.put(5, 15, "NR SKL." + kKreska + core::pad_right("NAZWA", 30) + kKreska + " ? " + kKreska + " GODZ. ",
          console::parse_colour("GR+/B"));
    int pozycja = 1;
    while (true) {
        // Sorting again on every pass reorders edited times. The sort is stable, so shops with
        // equal times keep their previous order.
        std::stable_sort(lista.begin(), lista.end(),
                         [](const DoRozliczenia& x, const DoRozliczenia& y) { return x.termin < y.termin; });
        std::vector<std::string> wiersze;
        for (const auto& d : lista) wiersze.push_back(wiersz_rozliczenia(d));
        core::PODPO(mz(" F2:Uruchom zakończenie dnia  :F8:Korekta danych sklepu  :F10:Rezygnacja i powrót"_mz));
        enum class Ruch { Nic, Start, Edycja } ruch = Ruch::Nic;
        int wiersz_ekranu = 0;
        console::ListChooserOptions lo;
        lo.start = std::min<int>(pozycja, std::max<int>(1, static_cast<int>(wiersze.size())));
        lo.handler_fn = [&](int tryb, int item, int row) {
            // item can be 0 when the list is empty (NoItem), so pozycja is held at 1 or more.
            pozycja = std::max(1, item);
            wiersz_ekranu = row;
            // NoItem is handled too, so F2, F10 and Esc still work on an empty list.
            if (tryb != console::chooser::Exception && tryb != console::chooser::NoItem)
                return int(console::chooser::GoOn);
            int k = con.last_key();
            if (k == key::F2) ruch = Ruch::Start;
            else if (k == key::F8) ruch = Ruch::Edycja;
            else if (k != key::Esc && k != key::F10) return int(console::chooser::GoOn);
            return int(console::chooser::Leave);
        };
        s.fill({7, 15, 20, 63}, ' ', a);
        console::list_chooser({7, 15, 20, 63}, wiersze, lo);
        // F2 on an empty list returns false, so the run does not start.
        if (ruch == Ruch::Start) return !lista.empty();
        if (ruch != Ruch::Edycja || lista.empty()) return false;
        auto it = lista.begin() + (pozycja - 1);
        // A shop set blank is removed from the run.
        if (!POPRAW2_PAR(*it, 7 + wiersz_ekranu)) lista.erase(it);
    }
}

int sekundy_teraz() {
    const sys::DateTime t = sys::now();
    return t.hour * 3600 + t.minute * 60 + t.second;
}

// One due shop settled: its registers' day totals, the counters, the goods
// sent again. The registers of its session, or nothing when the session
// did not open or the counters were not cleared.
std::optional<std::vector<int>> rozlicz(const DoRozliczenia& d) {
    core::RunState& r = core::rs();
    // r.VEDUV is set to the shop's name before the session starts.
    if (!core::ZMIENNE(d.numer)) return std::nullopt;
    r.VEDUV = d.nazwa;
    if (!START_POL(std::nullopt, true)) return std::nullopt;
    std::vector<int> kasy;
    auto& wa = core::obszary();
    wa.select(0);
    if (core::OTWORZ_DBF(r.SCIEZKA + "KONFIG", true, 5)) {
        wa.table()->go_top();
        // The registers are those with a non-empty K_1 to K_5 in KONFIG's first row.
        for (int n = 1; n <= 5; ++n)
            if (!tekst(*wa.table(), "K_" + std::to_string(n)).empty()) kasy.push_back(n);
        wa.close();
    }
    const std::string dzis = sys::today().text();
    for (int n : kasy) {
        // Each register's sales summary is written to ODCZYTY/<date>.S<n>, which is the file
        // RAPORT_KONCOWY reads. A non-zero exit code is reported through BLEDY, and the remaining
        // registers still run.
        NAGLOWEK("WEJSCIE.TXT", std::to_string(n));
        int kod = URUCHOM_NARZEDZIE({"OOBRRAB.EXE", "WEJSCIE.TXT", "ODCZYTY/" + dzis + ".S" + std::to_string(n)});
        if (kod != 0) BLEDY(kod, 0, "KONIEC_DNIA", __LINE__);
    }
    auto listy = listy_urzadzen(biezacy_katalog());
    // Without device lists, or when the counters are not cleared, the session is closed and
    // nullopt is returned. The shop then stays unsettled and is tried again on the next pass.
    if (!listy || !CZYSC_LICZNIKI(*listy)) {
        KONIEC_POL(std::nullopt, true);
        return std::nullopt;
    }
    WERYFIKACJA("1");
    KONIEC_POL(std::nullopt, true);
    // The goods cards checked once, held alone with their index.
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.indeks = true;
    if (core::OTWORZ_DBF(r.SCIEZKA + r.KARTOTEKA, false, 5, o)) wa.close();
    wa.close_all();
    return kasy;
}

}  // namespace

void KONIEC_DNIA() {
    core::RunState& r = core::rs();
    auto& con = console::console();
    // The run needs PAR_KON; it is created only by the settings screen.
    if (!sys::file_exists(sys::resolve_path("PAR_KON.DBF"))) {
        core::KOMUNIK({"Ustaw parametry rozliczenia dnia"});
        return;
    }
    std::vector<DoRozliczenia> lista = sklepy_do_rozliczenia();
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    if (!lista_rozliczen(lista)) return core::REST_EK(zapis);
    // CZYNNE_ZIREZU is copied here so it can be restored after each reading, which is limited to
    // the unsettled shops of the run.
    const std::vector<core::SklepTab> czynne = r.CZYNNE_ZIREZU;
    while (true) {
        core::SROD(24, mz("Trwa wykonywanie zakoczenia dnia na sklepach, F10 - Rezygnacja"_mz));
        // The reading of every listed shop not yet settled.
        r.CZYNNE_ZIREZU.clear();
        for (const auto& d : lista)
            for (const auto& s : r.TAB_S)
                if (s.numer == d.numer && !d.rozliczony) r.CZYNNE_ZIREZU.push_back(s);
        ODCZYT_SKLEPOW(true, false);
        r.CZYNNE_ZIREZU = czynne;
        std::optional<std::vector<int>> ostatni;
        for (auto& d : lista) {
            // A shop is settled only once its due time has passed. With a due time of 77400, at
            // 21:29:59 (77399) the shop waits for the next pass.
            if (d.rozliczony || d.termin > sekundy_teraz()) continue;
            if (auto kasy = rozlicz(d)) {
                d.rozliczony = true;
                ostatni = std::move(kasy);
            }
        }
        // The report of the shop settled last, with the registers of its session.
        if (ostatni) RAPORT_KONCOWY(*ostatni);
        // Settled shops leave the list, so the next pass reads and tries only the remaining ones.
        std::erase_if(lista, [](const DoRozliczenia& d) { return d.rozliczony; });
        if (lista.empty()) break;
        // The wait lasts up to 10 seconds. Any other key, or the timeout, starts the next pass;
        // Esc or F10 leaves without QUIT1.
        int k = con.wait_key(10000);
        if (k == key::Esc || k == key::F10) return core::REST_EK(zapis);
    }
    core::REST_EK(zapis);
    // QUIT1 is reached only when every listed shop has been settled.
    core::QUIT1(kKoniecDniaWykonany);
}

}  // namespace torva::devices
