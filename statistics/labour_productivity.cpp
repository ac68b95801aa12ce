/*
 * Builds labour productivity statistics from two sources: the staff table ETATY, with posts per
 * shop and month keyed by a five-character shop code plus YYYYMM, and each shop's hourly sales
 * table. DANE_Z_KADR fills ETATY month by month. In mode 2 it computes the posts from the
 * personnel table ETAT; in mode 3 it appends empty rows for missing months. It then opens
 * POKAZ_ETATY, where LICZYC can be corrected per shop month or per month across shops. WYDAJNOSC1
 * reads ETATY and every shop's hourly totals into memory, closes the tables and browses one month
 * at a time, with shop detail, printout and chart. ZMIENNE switches the current shop, so the
 * previous shop number is restored afterwards.
 */
#include "statistics/labour_productivity.h"

#include "statistics/accent_list.h"
#include "statistics/chart_file.h"
#include "statistics/choosers.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/codepages.h"
#include "core/dates.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "purchasing/chain_screens.h"
#include "stock/analysis_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;
using devices::obraz_z;

namespace {

// The name appears with its quotes in messages, list heads and the menu entry.
const std::string kKadry = "\"KADRY\"";

// ---- months as YYYYMM --------------------------------------------------------

std::string mc_plus(const std::string& rok_mc, int n) {
    // The month index counts from 0 and n is added to it: "202601" with n = -1 gives m = -1.
    int r = std::stoi(rok_mc.substr(0, 4)), m = std::stoi(rok_mc.substr(4, 2)) - 1 + n;
    // Floor division for a negative m: (-1 - 11) / 12 = -1, so the year becomes 2025, where plain
    // m / 12 would give 0.
    r += m >= 0 ? m / 12 : (m - 11) / 12;
    // Brings m back into 1..12: ((-1 % 12) + 12) % 12 + 1 = 12, giving "202512". Going the other
    // way, "202512" with n = 1 gives m = 12, so the year goes up by one and the month becomes 1.
    m = ((m % 12) + 12) % 12 + 1;
    return sys::Date{r, m, 1}.text().substr(0, 6);
}

sys::Date pierwszy_dnia(const std::string& rok_mc) {
    return sys::Date{std::stoi(rok_mc.substr(0, 4)), std::stoi(rok_mc.substr(4, 2)), 1};
}

std::string tytul_mc(const std::string& rok_mc) {
    return rok_mc.substr(0, 4) + " - " + core::NAZWA_MC(std::stoi(rok_mc.substr(4, 2)));
}

// The posts as the lists show them: "@Z 9999.99", whole numbers without ".00".
std::string etaty_t(const Decimal& e) { return core::CALKOWITE(obraz_z(e, "9999.99")); }

// ---- the staff table -----------------------------------------------------------

std::string klucz_sklepu(const std::string& skrot) { return core::pad_right(skrot, 5).substr(0, 5); }

// Opens ETATY shared under the alias ETATY; every helper here that calls etaty() needs it open.
bool otworz_etaty() { return otworz_wspolnie("ETATY", "ETATY"); }

xbase::Table& etaty() { return *core::obszary().table("ETATY"); }

// The posts that count: LICZYC when not zero, else ETATY.
Decimal liczone(const xbase::Table& t) {
    // LICZYC is the hand correction; zero means no correction, so the imported ETATY count is
    // used.
    const Decimal l = Decimal::from_field(t, t.field_or_throw("LICZYC"));
    return l.is_zero() ? Decimal::from_field(t, t.field_or_throw("ETATY")) : l;
}

// Positions the staff table on the shop's month; false when it has none.
bool szukaj_mc(const std::string& skrot, const std::string& rok_mc) {
    xbase::Table& t = etaty();
    // The order is set on each call because komorka_sklepu and the other walks switch it. The key
    // is the shop code padded or cut to 5 characters, followed by YYYYMM.
    t.set_order("ETATY");
    return t.seek(klucz_sklepu(skrot) + rok_mc) && t.found();
}

// The shop's department code: its first non-blank one in the KOMORKA order.
std::string komorka_sklepu(const std::string& skrot) {
    xbase::Table& t = etaty();
    // Seeks the shop's key and walks on while SKROT equals it, returning the first non-blank
    // department trimmed, or an empty string when there is none.
    t.set_order("KOMORKA");
    const int f_s = t.field_or_throw("SKROT"), f_k = t.field_or_throw("KOMORKA");
    const std::string k = klucz_sklepu(skrot);
    for (t.seek(k, true); !t.eof() && std::string(t.raw(f_s)) == k; t.skip())
        if (!core::ALLTRIM(t.raw(f_k)).empty()) return core::ALLTRIM(t.raw(f_k));
    return "";
}

// ---- the shops' hourly tables ------------------------------------------------------

// Opens the current shop's GODZINY shared (5 s); false when it is missing or held.
bool otworz_godziny() {
    const auto& r = core::rs();
    // Checked first, so a shop without an hourly file returns false without an open attempt; the
    // alias W_GODZINY lets callers find the table and close it.
    if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "GODZINY.DBF"))) return false;
    return otworz_wspolnie(r.SCIEZKA + "GODZINY", "W_GODZINY");
}

struct SumaMiesiaca {
    // Sales are kept with 2 decimals, customers as whole numbers.
    Decimal sprzedaz{0, 2}, klienci{0, 0};
};

// Sales and customers of a month of the open hourly table.
SumaMiesiaca suma_miesiaca(xbase::Table& g, const std::string& rok_mc) {
    SumaMiesiaca s;
    const int f_s = g.field_or_throw("GODZINA_24"), f_k = g.field_or_throw("KLIENCI_24");
    // Dates compare as YYYYMMDD text, so day "31" is not below any day of the month:
    // 20260201..20260231 takes all of February.
    dni_godzin(g, rok_mc + "01", rok_mc + "31", [&](const sys::Date&, const xbase::Table& t) {
        s.sprzedaz += Decimal::from_field(t, f_s);
        s.klienci += Decimal::from_field(t, f_k);
    });
    return s;
}

// The first date and the latest date up to today of the open hourly table.
std::pair<std::string, std::string> zakres_godzin(xbase::Table& g) {
    std::string pierwsza, ostatnia;
    // "0" sorts before any YYYYMMDD text, so the walk starts at the table's first date; records
    // dated after today are not reached.
    dni_godzin(g, "0", sys::today().text(), [&](const sys::Date& d, const xbase::Table&) {
        if (pierwsza.empty()) pierwsza = d.text();
        ostatnia = d.text();
    });
    // An empty pair means no dated record up to today, and DANE_Z_KADR then gives the shop no
    // months.
    if (ostatnia.empty()) return {"", ""};
    return {pierwsza, ostatnia};
}

// ---- import and correction ------------------------------------------------------------

struct SklepEtatow {
    // komorka is the department code used in the personnel system; mce gathers the months listed
    // during import, which the browse views show.
    std::string nazwa, skrot, komorka;
    std::vector<std::string> mce;  // YYYYMM
};

std::string wiersz_sklepu(const SklepEtatow& s) {
    // A row of the left box: a blank, the name padded or cut to 20, a column line, then the
    // department padded or cut to 8.
    return " " + core::pad_right(s.nazwa, 20).substr(0, 20) + kK + core::pad_right(s.komorka, 8).substr(0, 8);
}

// A month row: year, month, the imported posts and LICZYC.
std::string wiersz_mc(const std::string& skrot, const std::string& rok_mc) {
    // Both stay zero when the shop has no record for the month.
    Decimal e{0, 2}, l{0, 2};
    if (szukaj_mc(skrot, rok_mc)) {
        e = Decimal::from_field(etaty(), etaty().field_or_throw("ETATY"));
        l = Decimal::from_field(etaty(), etaty().field_or_throw("LICZYC"));
    }
    return rok_mc.substr(0, 4) + kK + rok_mc.substr(4, 2) + kK + obraz_z(e, "9999.99") + kK + obraz_z(l, "9999.99");
}

std::vector<std::string> wiersze_mc(const SklepEtatow& s) {
    std::vector<std::string> w;
    for (const auto& m : s.mce) w.push_back(wiersz_mc(s.skrot, m));
    return w;
}

void tlo_etatow() {
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    // Clears rows 1..23 and draws the shop box and the month box with their heads; pokaz_mce and
    // the lists fill them later.
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 2, 21, 33, ro);
    core::RAMKA(2, 45, 17, 70, ro);
    ekr.put(3, 3, core::pad_right(S(" NAZWA SKLEPU"), 21) + kK + S("KOMÓRKA"_mz), console::parse_colour("GR+/B"));
    ekr.put(3, 46, S(" ROK│MC│"_mz) + kKadry + S(" │LICZYĆ"_mz), console::parse_colour("GR+/B"));
}

// Draws the shop's months in the right box, `akcent` (from 0) highlighted.
void pokaz_mce(const std::vector<std::string>& w, int akcent = -1) {
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({5, 46, 16, 69}, ' ', tlo);
    const int z = static_cast<int>(w.size());
    // The window always ends at the last row, because max(akcent, z - 1) is z - 1 for any akcent
    // below z. So 20 rows show rows 8..19, and the highlight appears only when it falls inside.
    const int od = std::max(0, std::max(akcent, z - 1) - 11);
    for (int i = od; i < z && i < od + 12; ++i)
        ekr.put(5 + i - od, 47, w[static_cast<std::size_t>(i)],
                console::parse_colour(i == akcent ? "N/W" : "W+/B"));
    console::console().refresh();
}

// Enter on a month: its LICZYC edited under the record's lock; false when
// the record is missing or stays held (the value is left unchanged).
bool edytuj_liczyc(const std::string& skrot, const std::string& rok_mc, const std::string& komunikat) {
    // The record must be found first; select makes ETATY the current area so that CHRON_REK locks
    // this record, with the count 5.
    if (!szukaj_mc(skrot, rok_mc)) return false;
    core::obszary().select("ETATY");
    if (!core::CHRON_REK(5)) return false;
    xbase::Table& t = etaty();
    const int f_l = t.field_or_throw("LICZYC");
    // The value is edited in hundredths (12.50 posts become 1250) and written back with 2
    // decimals.
    std::int64_t l = Decimal::from_field(t, f_l).in(2);
    // The prompt line and the field line are saved before the form and restored in reverse order.
    core::SavedArea pod = core::PODPO(komunikat, true, true);
    core::SavedArea pole = core::SAVE_EK(22, 0, 22, 79);
    std::vector<console::Field> f{console::Field::numeric(22, 46, l, 2, "@Z 9999.99")};
    f[0].label = S("LICZYĆ:"_mz);
    const bool ok = console::read_form(f).saved;
    core::REST_EK(pole);
    core::REST_EK(pod);
    // Written only when the form was saved. The lock is released in both cases, and the return is
    // true even on a cancel.
    if (ok) Decimal(l, 2).to_field(t, f_l);
    core::ODBLOK("ETATY");
    return true;
}

// F2 on a month: every shop's posts and LICZYC of that month.
void ZMIENIAJ_ETATY(const std::vector<SklepEtatow>& sklepy, const std::string& rok_mc) {
    // The whole screen is saved once and restored when the list is left.
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    int start = 1;
    for (;;) {
        // Rows are rebuilt on every pass, so a corrected LICZYC shows at once; jest records which
        // shops have a row for the month.
        std::vector<std::string> w;
        std::vector<bool> jest;
        for (const auto& s : sklepy) {
            const bool ma = szukaj_mc(s.skrot, rok_mc);
            jest.push_back(ma);
            Decimal e{0, 2}, l{0, 2};
            if (ma) {
                e = Decimal::from_field(etaty(), etaty().field_or_throw("ETATY"));
                l = Decimal::from_field(etaty(), etaty().field_or_throw("LICZYC"));
            }
            // Shops without the month get blank cells instead of zeros.
            w.push_back(core::pad_right(s.nazwa, 18).substr(0, 18) + kK + (ma ? obraz_z(e, "9999.99") : std::string(7, ' ')) +
                        kK + (ma ? obraz_z(l, "9999.99") : std::string(7, ' ')));
        }
        core::SROD(1, " " + rok_mc.substr(0, 4) + " / " + rok_mc.substr(4, 2) + " ");
        const auto wb = stock::lista(2, 20, 21, 56,
                                     core::pad_right(S("NAZWA SKLEPU"), 18) + kK + core::pad_right(kKadry, 7) + kK +
                                         S(" LICZYĆ"_mz),
                                     w, S("ENTER:Korekta ilości zatrudnionych    :F10:Koniec i powrót na poprzednią tebelę"_mz),
                                     {}, start);
        // Position 0 is the exit from the list; positions count from 1, hence the - 1 below.
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const auto& s = sklepy[static_cast<std::size_t>(wb.pozycja - 1)];
        // With no row to edit there is a beep, and the list reopens on the same shop.
        if (!jest[static_cast<std::size_t>(wb.pozycja - 1)]) {
            core::SOUND(1400, 20);
            continue;
        }
        edytuj_liczyc(s.skrot, rok_mc, S("Zarejestruj ilość etatów w tym miesiącu w tym sklepie"_mz));
    }
    core::REST_EK(pod);
}

// ETATY_MIESIACAMI: the months of one shop; Enter edits LICZYC, F2 the month
// in every shop.
void ETATY_MIESIACAMI(const std::vector<SklepEtatow>& sklepy, std::size_t i) {
    const SklepEtatow& s = sklepy[i];
    // The cursor starts on the last, latest month.
    int start = static_cast<int>(s.mce.size());
    for (;;) {
        const auto wb = stock::lista(2, 45, 17, 70, S(" ROK│MC│"_mz) + kKadry + S(" │LICZYĆ"_mz), wiersze_mc(s),
                                     S("ENTER:Rejestracja ilości etatów :F2:Etaty we wszystkich sklepach :F10:Rezygnacja"_mz),
                                     {key::F2}, start);
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        const std::string& m = s.mce[static_cast<std::size_t>(wb.pozycja - 1)];
        // F2 opens this month across every shop; Enter edits this shop's month.
        if (wb.klawisz == key::F2)
            ZMIENIAJ_ETATY(sklepy, m);
        else
            edytuj_liczyc(s.skrot, m, S("Wpisz ilość etatów dp obliczania wydajności"_mz));
    }
    // Redraws the right box without a highlight after leaving.
    pokaz_mce(wiersze_mc(s));
}

// POKAZ_ETATY: the shops on the left, the current shop's months on the right.
void POKAZ_ETATY(const std::vector<SklepEtatow>& sklepy, int tryb) {
    std::vector<std::string> w;
    for (const auto& s : sklepy) w.push_back(wiersz_sklepu(s));
    int start = 1;
    for (;;) {
        // Moving the cursor redraws the right box with that shop's months through the callback. In
        // mode 2 the list is view only; in mode 3 Enter goes to the months.
        const auto wb = stock::lista(
            2, 2, 21, 33, core::pad_right(S(" NAZWA SKLEPU"), 21) + kK + S("KOMÓRKA"_mz), w,
            tryb == 2 ? S("F10 - Koniec i powrót do MENU"_mz) : S("ENTER:Przejście na prawą tablicę        :F10:Koniec i powrót do MENU"_mz),
            {}, start, [&](int p) { pokaz_mce(wiersze_mc(sklepy[static_cast<std::size_t>(p - 1)])); });
        if (wb.pozycja == 0) break;
        start = wb.pozycja;
        if (tryb == 2) continue;
        const std::size_t i = static_cast<std::size_t>(wb.pozycja - 1);
        // A shop with no listed month has nothing to open, so it only beeps.
        if (sklepy[i].mce.empty()) {
            core::SOUND(1400, 30);
            continue;
        }
        ETATY_MIESIACAMI(sklepy, i);
    }
}

// Stores the computed posts of a month (mode 2) or an empty row for a
// missing month (mode 3). False when the append or the lock fails: the month
// is left as it was, and the next import completes it.
bool zapisz_mc(int tryb, const SklepEtatow& s, const std::string& rok_mc) {
    // jest is taken before the mode checks. Mode 3 keeps any existing row, and mode 2 keeps a row
    // whose ETATY is already non-zero, so a repeated import only fills missing rows and rows with
    // zero posts.
    const bool jest = szukaj_mc(s.skrot, rok_mc);
    xbase::Table& t = etaty();
    const int f_e = t.field_or_throw("ETATY");
    if (tryb == 3 && jest) return true;
    if (tryb == 2 && jest && !Decimal::from_field(t, f_e).is_zero()) return true;
    Decimal posty{0, 2};
    // Mode 2 counts the posts from ETAT for the month's first day; mode 3 leaves them zero.
    if (tryb == 2) posty = ETATY_W_KADRACH(pierwszy_dnia(rok_mc), s.komorka);
    core::obszary().select("ETATY");
    // An existing row is locked and a missing one is appended with its shop code and month, both
    // with the count 5; on failure nothing is written.
    if (jest) {
        if (!core::CHRON_REK(5, true)) return false;
    } else {
        if (!core::APPEND_B(5)) return false;
        t.set_text(t.field_or_throw("SKROT"), s.skrot);
        t.set_text(t.field_or_throw("ROK_MC"), rok_mc);
    }
    // Mode 2 writes ETATY and KOMORKA; a mode 3 append keeps only the key fields.
    if (tryb == 2) {
        posty.to_field(t, f_e);
        t.set_text(t.field_or_throw("KOMORKA"), s.komorka);
    }
    core::ODBLOK("ETATY");
    return true;
}

}  // namespace

std::vector<std::string> miesiace_godzin(const std::string& pierwsza, const std::string& ostatnia) {
    std::vector<std::string> w;
    // Empty when either date is blank, which is what zakres_godzin returns for a shop without
    // dates.
    if (core::ALLTRIM(pierwsza).empty() || core::ALLTRIM(ostatnia).empty()) return w;
    std::string m = pierwsza.substr(0, 6);
    // A partial first month is dropped: a first date of 20250315 starts the list at 202504.
    if (pierwsza.substr(6, 2) != "01") m = mc_plus(m, 1);
    std::string koniec = ostatnia.substr(0, 6);
    const std::string biezacy = sys::today().text().substr(0, 6);
    // The current month and later are cut, so only finished months count. With a last date of
    // 20260410 and today in 202604 the end is 202603, giving 202504..202603.
    if (koniec >= biezacy) koniec = mc_plus(biezacy, -1);
    // YYYYMM text compares in month order; when the start is past the end, nothing is added.
    for (; m <= koniec; m = mc_plus(m, 1)) w.push_back(m);
    return w;
}

Decimal ETATY_W_KADRACH(const sys::Date& pierwszy, const std::string& komorka) {
    Decimal suma{0, 2};
    xbase::Table* t = core::obszary().table("ETAT");
    // Zero when ETAT is not open or the department is blank.
    if (!t || core::ALLTRIM(komorka).empty()) return suma;
    const sys::Date F = pierwszy;
    // L is the month's last day, the day before the next month's first; December rolls over to
    // January of the next year.
    const sys::Date L = (pierwszy.month == 12 ? sys::Date{pierwszy.year + 1, 1, 1} : sys::Date{pierwszy.year, pierwszy.month + 1, 1})
                            .plus_days(-1);
    const std::int64_t dni = L.day_number() - F.day_number() + 1;
    const int f_k = t->field_or_throw("KOMORKA"), f_od = t->field_or_throw("PRACUJEOD"), f_do = t->field_or_throw("PRACUJEDO"),
              f_nr = t->field_or_throw("NREWID"), f_w = t->field_or_throw("WYMIARZATR");
    // The department is padded to the KOMORKA field length so that it equals the stored key.
    const std::string klucz = core::pad_right(core::ALLTRIM(komorka), static_cast<std::size_t>(t->fields()[static_cast<std::size_t>(f_k)].length));
    t->set_order("ETATKOM");
    // The ETATKOM walk stops once KOMORKA differs from the key.
    for (t->seek(klucz, true); !t->eof() && std::string(t->raw(f_k)) == klucz; t->skip()) {
        if (t->deleted()) continue;
        const auto od = sys::Date::parse(core::ALLTRIM(t->raw(f_od)));
        // Records with an unreadable start date or a zero NREWID are passed over.
        if (!od || Decimal::from_field(*t, f_nr).is_zero()) continue;
        const std::string do_t = core::ALLTRIM(t->raw(f_do));
        // A blank end date means still employed, counted up to today.
        const auto do_ = do_t.empty() ? std::optional<sys::Date>(sys::today()) : sys::Date::parse(do_t);
        if (!do_) continue;
        // The span counted is the overlap of [od, do_] with [F, L]; when there is no overlap,
        // nothing is added.
        const sys::Date E = std::min(L, *do_);
        if (E < F) continue;
        const sys::Date Sd = std::max(F, *od);
        if (Sd > L || Sd > E) continue;
        // Each person adds days × WYMIARZATR / (month days × 8), rounded to 2 decimals per person.
        // In a 30-day month, 15 days at 8 give 120 / 240 = 0.50.
        const Decimal czesc = Decimal::whole(E.day_number() - Sd.day_number() + 1) * Decimal::from_field(*t, f_w);
        suma += Decimal::divide(czesc, Decimal::whole(dni * 8), 2);
    }
    return suma;
}

void DANE_Z_KADR(int tryb) {
    auto& r = core::rs();
    // Import needs the personnel folder with ETAT.DBF; correction (mode 3) does not.
    if (tryb == 2 && (core::ALLTRIM(r.DO_KADR).empty() ||
                      !sys::file_exists(sys::resolve_path(core::ALLTRIM(r.DO_KADR) + "/ETAT.DBF")))) {
        core::KOMUNIK({S("Brak dostępu do systemu"_mz), kKadry}, "W+/R");
        return;
    }
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    // NRMAG is saved because ZMIENNE below switches the current shop for each row; it is restored
    // only when it was positive.
    const int byl = r.NRMAG;
    if (!otworz_etaty()) {
        core::REST_EK(caly);
        return;
    }
    std::vector<SklepEtatow> sklepy;
    // sklepy is built in TAB_S order, so sklepy[i] and TAB_S[i] are the same shop in the loop
    // below.
    for (const auto& s : r.TAB_S) {
        SklepEtatow e;
        e.nazwa = s.nazwa;
        e.skrot = s.skrot;
        e.komorka = komorka_sklepu(s.skrot);
        sklepy.push_back(e);
    }
    if (tryb == 2) {
        // On failure CLOSE_DATA also closes the ETATY opened above.
        if (!otworz_wspolnie(core::ALLTRIM(r.DO_KADR) + "/ETAT", "ETAT")) {
            core::CLOSE_DATA();
            core::REST_EK(caly);
            return;
        }
    }
    tlo_etatow();
    auto& ekr = console::console().screen();
    int niezapisane = 0;
    for (std::size_t i = 0; i < sklepy.size(); ++i) {
        SklepEtatow& s = sklepy[i];
        const auto& tab = r.TAB_S[i];
        core::ZMIENNE(tab.numer);
        std::pair<std::string, std::string> zakres;
        // The hourly table is closed as soon as its range is read, so only one shop's table is
        // open at a time.
        if (otworz_godziny()) {
            zakres = zakres_godzin(*core::obszary().table("W_GODZINY"));
            core::obszary().close(core::obszary().area_of("W_GODZINY"));
        }
        // The shop's row at the bottom of the left box, the list scrolling.
        const std::size_t od = i > 15 ? i - 15 : 0;
        for (std::size_t j = od; j <= i; ++j)
            ekr.put(5 + static_cast<int>(j - od), 3, wiersz_sklepu(sklepy[j]), console::parse_colour("W+/B"));
        const int wiersz = 5 + static_cast<int>(i - od);
        console::console().refresh();
        // A shop with no hourly dates gets no months.
        if (zakres.first.empty()) continue;
        // Without a department the posts cannot be found, so the code is asked for. A cancel or
        // blank skips the shop, but a typed code is kept even on cancel.
        if (tryb == 2 && s.komorka.empty()) {
            std::string k(8, ' ');
            core::SavedArea pod = core::PODPO(S("Zarejestruj stosowany w \"KADRACH\" skrót tego sklepu"_mz), true, true);
            std::vector<console::Field> f{console::Field::character(wiersz, 25, k, "@!")};
            const bool ok = console::read_form(f).saved;
            core::REST_EK(pod);
            s.komorka = core::ALLTRIM(k);
            ekr.put(wiersz, 3, wiersz_sklepu(s), console::parse_colour("W+/B"));
            if (!ok || s.komorka.empty()) continue;
        }
        const auto mce = miesiace_godzin(zakres.first, zakres.second);
        for (std::size_t j = 0; j < mce.size(); ++j) {
            // A failed write is counted, but the month is still listed and shown.
            if (!zapisz_mc(tryb, s, mce[j])) ++niezapisane;
            s.mce.push_back(mce[j]);
            pokaz_mce(wiersze_mc(s), static_cast<int>(j));
        }
    }
    if (byl > 0) core::ZMIENNE(byl);
    if (niezapisane > 0)
        core::KOMUNIK({S("Nie zapisano miesięcy: "_mz) + std::to_string(niezapisane) + S(" (zajęte przez inną stację)."_mz),
                       S("Powtórz import, aby je uzupełnić."_mz)});
    // The browse runs with ETATY (and ETAT in mode 2) still open; CLOSE_DATA then closes
    // everything.
    POKAZ_ETATY(sklepy, tryb);
    core::CLOSE_DATA();
    core::REST_EK(caly);
}

// ---- the comparison ------------------------------------------------------------------

namespace {

struct MiesiacWydajnosci {
    std::string rok_mc;
    Decimal etaty{0, 2}, sprzedaz{0, 2}, klienci{0, 0};
};

struct SklepWydajnosci {
    std::string nazwa;
    std::size_t pozycja = 0;  // in TAB_S, from 1
    std::vector<MiesiacWydajnosci> mce;
};

struct Liczby {
    Decimal sprzedaz{0, 2}, etaty{0, 2}, klienci{0, 0};
};

// Six cells: sales, posts, customers, sales per post, customers per post, and basket value (sales
// per customer with d_kosz decimals); o_sp, o_kl and o_kosz are the pictures.
std::string komorki(const Liczby& l, const char* o_sp, const char* o_kl, const char* o_kosz, int d_kosz) {
    return obraz_z(l.sprzedaz, o_sp) + kK + etaty_t(l.etaty) + kK + obraz_z(l.klienci, o_kl) + kK +
           obraz_z(Decimal::divide(l.sprzedaz, l.etaty, 0), "999 999") + kK +
           obraz_z(Decimal::divide(l.klienci, l.etaty, 0), "999 999") + kK +
           obraz_z(Decimal::divide(l.sprzedaz, l.klienci, d_kosz), o_kosz);
}

// Zeros when the shop lacks the month; if several entries match, the last one wins.
Liczby liczby_mc(const SklepWydajnosci& s, const std::string& rok_mc) {
    Liczby l;
    for (const auto& m : s.mce)
        if (m.rok_mc == rok_mc) {
            l.sprzedaz = m.sprzedaz;
            l.etaty = m.etaty;
            l.klienci = m.klienci;
        }
    return l;
}

// LADUJ_WYDAJNOSC: the rows of a month, one a shop (zeros without its
// month), and the totals line.
std::vector<std::string> LADUJ_WYDAJNOSC(const std::vector<SklepWydajnosci>& sklepy, const std::string& rok_mc,
                                         std::string& razem) {
    std::vector<std::string> w;
    Liczby suma;
    for (const auto& s : sklepy) {
        const Liczby l = liczby_mc(s, rok_mc);
        suma.sprzedaz += l.sprzedaz;
        suma.etaty += l.etaty;
        suma.klienci += l.klienci;
        // The row ends with the shop's position in TAB_S, right-aligned in 5 characters.
        w.push_back(core::pad_right(s.nazwa, 19).substr(0, 19) + kK + komorki(l, "99999999.99", "9999999", "9999.9", 1) +
                    core::pad_left(std::to_string(s.pozycja), 5));
    }
    // The totals line goes out through razem; its per-post figures come from the summed values,
    // not from an average of the rows.
    razem = komorki(suma, "99999999.99", "9999999", "9999.9", 1);
    return w;
}

// SORTUJ_WYDAJNOSC: the comparison rows ordered by the column the cursor
// stands in (each column's order as the list takes it).
const std::vector<KolumnaListy> kKolumnyPorownania{{0, 19},
                                                  {20, 11, Porzadek::Malejaco, true},
                                                  {32, 7, Porzadek::Malejaco, true},
                                                  {40, 7, Porzadek::Malejaco, true},
                                                  {48, 7, Porzadek::Malejaco, true},
                                                  {56, 7, Porzadek::Malejaco, true},
                                                  {64, 6, Porzadek::Malejaco, true}};

// UTF-8 on purpose: converted by utf8_to_mazovia where they are printed.
const char* const kKolejnosc[] = {"", "SPRZEDAŻY", "ZATRUDNIENIA W ETATACH", "ILOŚCI KLIENTÓW", "SPRZEDAŻY NA 1 ETAT",
                                  "ILOŚCI KLIENTÓW NA 1 PRACOWNIKA", "WARTOŚCI \"KOSZYKA\""};

std::string glowa_porownania() {
    return S("NAZWA SKLEPU       │  SPRZEDAŻ │ ETATY │KLIENCI│SP/ETAT│KL/ETAT│KOSZYK"_mz);
}

// A rule under the heads as the row's column lines give it.
std::string regula(const std::string& wzor, const char* lewy, const char* krzyz, const char* prawy) {
    // Each column line in wzor becomes the crossing and every other character the horizontal line:
    // a 3-character pattern with a line in the middle gives left, line, cross, line, right.
    std::string w = S(text::utf8_to_mazovia(lewy));
    const char kreska = S("│"_mz)[0], pozioma = S("─"_mz)[0];
    for (char c : wzor) w += c == kreska ? S(text::utf8_to_mazovia(krzyz)) : std::string(1, pozioma);
    return w + S(text::utf8_to_mazovia(prawy));
}

void drukuj_porownanie(const std::vector<std::string>& widoczne, const std::string& razem, const std::string& rok_mc,
                       int kolumna) {
    auto& r = core::rs();
    if (!core::DRUKARKA()) return;
    core::SavedArea pudlo = CZEKAJ(12, " WYDRUK");
    auto P = [&](const std::string& t) { return core::POL(t, 2, r.DRUKARKA_TYP); };
    const std::string grubo = core::EMUL("GRUBO"), pica = core::EMUL("PICA");
    core::druk_margines(4);
    core::druk_kod(pica);
    core::druk_at(0, 0, P(r.FIRMA));
    core::druk_at(0, 62, stock::data_pokaz(sys::today()));
    const std::string tytul = S("WYDAJNOŚĆ PRACY ( "_mz) + tytul_mc(rok_mc) + " )";
    // Centres the title in 72 columns: a 36-character title starts at 18.
    const int lewo = std::max(0, (72 - static_cast<int>(tytul.size())) / 2);
    core::druk_at(2, lewo, "");
    core::druk_kod(grubo);
    core::druk_tekst(P(tytul));
    core::druk_kod(pica);
    // The first printed row sets the column positions so the rules meet its lines; with no rows
    // the head is used.
    const std::string wzor = widoczne.empty() ? glowa_porownania() : widoczne.front().substr(0, 70);
    core::druk_at(4, 0, P(regula(std::string(70, ' '), "┌", "─", "┐")));  // UTF-8 on purpose
    core::druk_at(5, 0, P(S("│"_mz)));
    core::druk_kod(grubo);
    core::druk_tekst(P(glowa_porownania()));
    core::druk_kod(pica);
    core::druk_tekst(P(S("│"_mz)));
    core::druk_at(6, 0, P(regula(wzor, "├", "┼", "┤")));  // UTF-8 on purpose
    // Each row, cut to 70, is printed between two column lines on the next printer row.
    for (const auto& w : widoczne) core::druk_at(core::PROW() + 1, 0, P(kK + w.substr(0, 70) + kK));
    core::druk_at(core::PROW() + 1, 0, P(regula(wzor, "├", "┴", "┤")));  // UTF-8 on purpose
    core::druk_at(core::PROW() + 1, 0, P(S("│"_mz) + std::string(9, ' ')));
    core::druk_kod(grubo);
    core::druk_tekst(P(std::string(11, ' ') + razem));
    core::druk_kod(pica);
    core::druk_tekst(P(kK));
    core::druk_at(core::PROW() + 1, 0, P(regula(std::string(70, ' '), "└", "─", "┘")));  // UTF-8 on purpose
    // Column 1 is the name; columns 2..7 map to kKolejnosc[1..6], and that order is named under
    // the table.
    if (kolumna >= 2)
        core::druk_at(core::PROW() + 1, 0, P(S("Kolejność wg "_mz) + text::utf8_to_mazovia(kKolejnosc[kolumna - 1])));
    core::druk_margines(0);
    core::druk_eject();
    core::KDRUK();
    core::REST_EK(pudlo);
}

// SKLEP_WYDAJNOSC: the months of one shop, any column sorted, F5 the chart.
void SKLEP_WYDAJNOSC(const SklepWydajnosci& s) {
    // Nothing is shown for a shop without months.
    if (s.mce.empty()) return;
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> w;
    for (const auto& m : s.mce)
        w.push_back(m.rok_mc.substr(0, 4) + kK + m.rok_mc.substr(4, 2) + kK +
                    komorki({m.sprzedaz, m.etaty, m.klienci}, "9999999.99", "999 999", "9999.99", 2));
    auto& ekr = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(5, 9, 18, 69, ro);
    ekr.put(5, 10, " " + s.nazwa + " ", console::parse_colour("GR+/B"));
    ekr.put(6, 10, S(" ROK│MC│ SPRZEDAŻ │ ETATY │KLIENCI│SP/ETAT│KL/ETAT│ KOSZYK"_mz), console::parse_colour("GR+/B"));
    core::PODPO(S("→"_mz) + ":Kolumna z prawej  :" + S("←"_mz) + S(":kolumna z lewej  :F5:Wykres graficzny  :F10:Koniec i powrót"_mz));
    UkladListy u;
    u.gora = 8;
    u.lewa = 11;
    u.wierszy = 9;
    u.szerokosc = 58;
    u.kolor = "W+/B";
    u.kolumny = {{0, 7, Porzadek::Rosnaco},
                 {8, 10, Porzadek::Malejaco, true},
                 {19, 7, Porzadek::Malejaco, true},
                 {27, 7, Porzadek::Malejaco, true},
                 {35, 7, Porzadek::Malejaco, true},
                 {43, 7, Porzadek::Malejaco, true},
                 {51, 7, Porzadek::Malejaco, true}};
    u.pozycja_wiersz = 17;
    u.pozycja_kolumna = 11;
    u.ton_dlugosc = 10;
    u.klawisze = {key::F5};
    ListaAkcentowana lista(u, w);
    // The cursor starts on the latest month, the last row.
    lista.na_wiersz(w.size() - 1);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k != key::F5) continue;
        // The chart data: a title line, the shop's title, how many months to show (at most 12),
        // the month count, the name and the column head, then one line per month.
        std::vector<std::string> l{"TORVA", s.nazwa + S(" - WYDAJNOŚĆ PRACY"_mz),
                                   std::to_string(std::min<std::size_t>(12, s.mce.size())), std::to_string(s.mce.size()),
                                   s.nazwa, S("ROK  MC  SPRZEDAŻ WYDAJN"_mz)};
        for (const auto& m : s.mce) {
            const std::string wyd = obraz_z(Decimal::divide(m.sprzedaz, m.etaty, 0), "99 999");
            // Each line carries year, month, sales and sales per post, then that figure again and
            // an MM/YY label: 202603 gives "03/26".
            l.push_back(m.rok_mc.substr(0, 4) + kK + m.rok_mc.substr(4, 2) + kK + obraz_z(m.sprzedaz, "9 999 999") + kK + wyd +
                        ":" + wyd + ":" + m.rok_mc.substr(4, 2) + "/" + m.rok_mc.substr(2, 2) + ":");
        }
        WYKRES(l);
    }
    core::REST_EK(pod);
}

}  // namespace

void WYDAJNOSC1() {
    auto& r = core::rs();
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    const int byl = r.NRMAG;
    if (!otworz_etaty()) {
        core::REST_EK(caly);
        return;
    }
    xbase::Table& t = etaty();
    // An empty staff table means neither import nor correction has been run.
    t.go_top();
    if (t.eof()) {
        core::CLOSE_DATA();
        core::KOMUNIK({"Brak danych o zatrudnieniu.", "Wykonaj pkt 2 lub 3"}, "W+/R");
        core::REST_EK(caly);
        return;
    }
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, S(" WYDAJNOŚĆ PRACY "_mz));
    std::vector<SklepWydajnosci> sklepy;
    std::string najwczesniejszy, najpozniejszy;
    const int f_s = t.field_or_throw("SKROT"), f_m = t.field_or_throw("ROK_MC");
    for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
        const auto& tab = r.TAB_S[i];
        SklepWydajnosci s;
        s.nazwa = tab.nazwa;
        s.pozycja = i + 1;
        purchasing::postep_sklepow(i, r.TAB_S.size(), tab.nazwa);
        const std::string k = klucz_sklepu(tab.skrot);
        std::vector<std::pair<std::string, Decimal>> mce;
        // ETATY order is shop key plus YYYYMM, so the shop's months come in month order and
        // mce.front() is its earliest.
        t.set_order("ETATY");
        for (t.seek(k, true); !t.eof() && std::string(t.raw(f_s)) == k; t.skip()) {
            const std::string m = core::ALLTRIM(t.raw(f_m));
            // Only six-character months are kept, each with its counted posts (LICZYC, else
            // ETATY).
            if (m.size() == 6) mce.push_back({m, liczone(t)});
        }
        // najwczesniejszy comes from the staff rows, najpozniejszy only from shops whose hourly
        // table opened; together they bound the + and - keys.
        if (!mce.empty() && (najwczesniejszy.empty() || mce.front().first < najwczesniejszy)) najwczesniejszy = mce.front().first;
        if (!mce.empty()) {
            core::ZMIENNE(tab.numer);
            // A shop whose hourly table is missing or held keeps an empty month list and shows
            // zeros.
            if (otworz_godziny()) {
                xbase::Table& g = *core::obszary().table("W_GODZINY");
                for (const auto& [m, e] : mce) {
                    if (m > najpozniejszy) najpozniejszy = m;
                    const SumaMiesiaca sm = suma_miesiaca(g, m);
                    s.mce.push_back({m, e, sm.sprzedaz, sm.klienci});
                }
                core::obszary().close(core::obszary().area_of("W_GODZINY"));
            }
        }
        sklepy.push_back(std::move(s));
    }
    // Every figure is now in sklepy, so all tables are closed before browsing.
    core::CLOSE_DATA();
    if (byl > 0) core::ZMIENNE(byl);
    if (najpozniejszy.empty()) {
        // Staff rows without any shop's sales: there is no month to compare.
        core::KOMUNIK({S("Brak danych o sprzedaży sklepów."_mz), S("Nie ma miesiąca do porównania."_mz)}, "W+/R");
        core::REST_EK(caly);
        return;
    }
    // The comparison opens on the latest month.
    std::string mc = najpozniejszy;
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(0, S(" WYDAJNOŚĆ PRACY "_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(0, 0, 2, 20, ro);
    core::RAMKA(3, 4, 21, 75, ro);
    ekr.put(4, 5, glowa_porownania(), console::parse_colour("GR+/B"));
    auto tytul = [&] {
        ekr.put(1, 1, core::pad_right("", 19), tlo);
        const std::string tt = tytul_mc(mc);
        // The 19-character title box is cleared, then the month title is centred in it.
        ekr.put(1, 1 + std::max(0, (19 - static_cast<int>(tt.size())) / 2), tt.substr(0, 19), tlo);
    };
    std::string razem;
    auto pokaz_razem = [&] { ekr.put(20, 25, razem, console::parse_colour("GR+/BG")); };
    tytul();
    std::vector<std::string> w = LADUJ_WYDAJNOSC(sklepy, mc, razem);
    pokaz_razem();
    core::PODPO(S("ENTER:Ten sklep :"_mz) + core::XCHR(26) + ":W prawo :" + core::XCHR(27) +
                S(":W lewo :+:M-c następ.:-:M-c poprz.:F5:Wydruk :F10:Koniec"_mz));
    UkladListy u;
    u.gora = 6;
    u.lewa = 5;
    u.wierszy = 10;
    u.szerokosc = 70;
    u.kolor = "W+/B";
    u.kolumny = kKolumnyPorownania;
    u.pozycja_wiersz = 20;
    u.pozycja_kolumna = 5;
    u.ton_dlugosc = 10;
    u.klawisze = {key::Enter, key::F5, '+', '-'};
    ListaAkcentowana lista(u, w);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == '+' || k == '-') {
            // + and - stop with a beep beyond the latest month with sales or before the earliest
            // staff month.
            const std::string nowy = mc_plus(mc, k == '+' ? 1 : -1);
            if (k == '+' && nowy > najpozniejszy) {
                core::SOUND(3100, 20);
                continue;
            }
            if (k == '-' && nowy < najwczesniejszy) {
                core::SOUND(1400, 20);
                continue;
            }
            mc = nowy;
            tytul();
            // Rows and totals are rebuilt for the new month.
            lista.wiersze(LADUJ_WYDAJNOSC(sklepy, mc, razem));
            pokaz_razem();
            continue;
        }
        if (k == key::F5) {
            std::vector<std::string> widoczne;
            // The printout follows the order the list shows at that moment.
            for (std::size_t i : lista.kolejnosc()) widoczne.push_back(lista.wiersze()[i]);
            drukuj_porownanie(widoczne, razem, mc, lista.kolumna());
            continue;
        }
        // Rows were loaded one per shop in sklepy order, so the current row index picks the shop.
        if (!sklepy.empty()) SKLEP_WYDAJNOSC(sklepy[lista.biezacy()]);
    }
    core::CLOSE_DATA();
    core::REST_EK(caly);
}

void WYDAJNOSC() {
    // n keeps the last choice so the menu reopens on it; 0 leaves.
    int n = 1;
    for (;;) {
        n = WYBOR_MENU(S("        MOŻLIWOŚCI"_mz),
                       {S(" PORÓWNANIE WYDAJNOŚCI    "_mz), " IMPORT Z SYSTEMU " + kKadry + "  ",
                        S(" KOREKTA DO OBLICZEŃ      "_mz)},
                       26, n);
        if (n == 0) return;
        if (n == 1) WYDAJNOSC1();
        // Choice 2 imports posts from the personnel system; choice 3 only adds missing months for
        // correction.
        if (n == 2) DANE_Z_KADR(2);
        if (n == 3) DANE_Z_KADR(3);
    }
}

}  // namespace torva::statistics
