/*
 * Builds day and month turnover rankings for the shops listed in OBROTY_R, a table with one row
 * per date, a RAZEM total and one S_ column per shop. OBROTY_MAX opens the table through
 * otworz_obroty, which refreshes it from each shop's GODZINY.DBF via aktualizuj_obroty_r. It then
 * runs MC_MAX for kind 4 or ranking_dni for any other kind. Both read the whole table into memory
 * and call CLOSE_DATA before drawing, so lists and drill-downs work on copies. pokaz_sklepy
 * redraws the shops panel beside the list on each cursor move.
 */
#include "statistics/turnover_rankings.h"

#include "statistics/accent_list.h"
#include "statistics/chain_rankings.h"
#include "statistics/shop_records.h"
#include "statistics/report_kit.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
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

namespace torva::statistics {

using namespace torva::text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// pole is the field index. katalog is the field name, used both as the shop's directory path and
// as the source of its label.
struct Kolumna {
    int pole = 0;
    std::string katalog;
};

std::vector<Kolumna> kolumny_sklepow(const xbase::Table& t) {
    std::vector<Kolumna> out;
    for (int i = 0; i < t.field_count(); ++i) {
        const std::string n = t.fields()[static_cast<std::size_t>(i)].name;
        // A shop column is any field named S_ or s_ followed by at least one character. Every
        // value vector built from it keeps this field order, so position i means the same shop
        // everywhere.
        if (n.size() > 2 && (n[0] == 'S' || n[0] == 's') && n[1] == '_') out.push_back({i, n});
    }
    return out;
}

using Wartosci = std::vector<std::pair<std::string, Decimal>>;  // shop label, value

// The shops of a row with a value, largest first.
Wartosci wartosci_sklepow(const Wartosci& w) {
    Wartosci out;
    // Zero values are dropped. The stable sort leaves shops with equal values in field order.
    for (const auto& p : w)
        if (!p.second.is_zero()) out.push_back(p);
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return out;
}

// The shops' values beside the list (at most ten).
void pokaz_sklepy(const Wartosci& w, const char* obraz) {
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    // The panel is cleared first, so a day with fewer shops leaves no old rows. Only the first ten
    // are written.
    ekr.fill({5, 44, 14, 77}, ' ', tlo);
    const Wartosci s = wartosci_sklepow(w);
    for (std::size_t i = 0; i < s.size() && i < 10; ++i)
        ekr.put(5 + static_cast<int>(i), 44, s[i].first + kK + devices::obraz_z(s[i].second, obraz), tlo);
}

void tlo_rankingu(const std::string& tytul, const std::string& kolumny, const std::string& obrot) {
    auto& ekr = console::console().screen();
    const auto tlo = console::parse_colour("W+/B");
    ekr.fill({1, 0, 23, 79}, ' ', tlo);
    core::SROD(1, tytul);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(2, 0, 22, 38, ro);
    core::RAMKA(2, 43, 16, 78, ro);
    ekr.put(3, 1, kolumny, tlo);
    ekr.put(3, 44, core::pad_right(S("PLACÓWKA"_mz), 17) + kK + core::pad_left(obrot, 13), tlo);
}

// Opens OBROTY_R and brings it up to date; false when it does not open.
bool otworz_obroty() {
    if (!otworz_wspolnie("OBROTY_R", "OBROTY_R")) return false;
    // The ranking runs whether or not the refresh got its lock.
    aktualizuj_obroty_r();
    return true;
}

struct Dzien {
    std::string data;
    Decimal razem;
    Wartosci sklepy;
};

void dni_sklepu(const std::vector<Dzien>& dni, std::size_t sklep, const std::string& wybrany) {
    std::vector<std::pair<std::string, Decimal>> l;
    // Lists the days on which shop index sklep had turnover, largest first. The cursor starts on
    // the row of wybrany, 1-based, or on row 1 when that date is absent.
    for (const auto& d : dni)
        if (!d.sklepy[sklep].second.is_zero()) l.push_back({d.data, d.sklepy[sklep].second});
    std::stable_sort(l.begin(), l.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<std::string> w;
    int start = 1;
    for (std::size_t i = 0; i < l.size(); ++i) {
        w.push_back(" " + stock::data_pokaz(l[i].first) + " " + kK + devices::obraz_z(l[i].second, "9 999 999.99"));
        if (l[i].first == wybrany) start = static_cast<int>(i) + 1;
    }
    if (w.empty()) return;
    core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
    purchasing::lista_w_ramce(4, 44, 20, 71, " DATA       " + kK + S("       OBRÓT"_mz), w,
                              S(":F10:Powrót"_mz), start);
    core::REST_EK(pod);
}

void ranking_dni() {
    xbase::Table* t = core::obszary().table("OBROTY_R");
    const auto kol = kolumny_sklepow(*t);
    const int f_data = t->field_or_throw("DATA"), f_razem = t->field_or_throw("RAZEM");
    std::vector<Dzien> dni;
    t->set_order("RAZEM");
    // Walks the RAZEM order backwards from its end, keeping at most 3999 days.
    for (t->go_bottom(); !t->bof() && !t->eof() && dni.size() < 3999; t->skip(-1)) {
        Dzien d;
        d.data = t->text(f_data);
        // Rows with a blank DATA are skipped.
        if (core::ALLTRIM(d.data).empty()) continue;
        d.razem = Decimal::from_field(*t, f_razem);
        for (const auto& k : kol) d.sklepy.push_back({etykieta_kolumny(k.katalog), Decimal::from_field(*t, k.pole)});
        dni.push_back(std::move(d));
    }
    // Every table is closed here; t must not be used after this line.
    core::CLOSE_DATA();
    if (dni.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    std::vector<std::string> wiersze;
    for (const auto& d : dni) {
        const auto data = sys::Date::parse(d.data);
        wiersze.push_back(stock::data_pokaz(d.data) + kK +
                          core::pad_right(data ? nazwa_dnia_obrotow(*data) : "", 12).substr(0, 12) + kK +
                          devices::obraz_z(d.razem, "9 999 999.99"));
    }
    tlo_rankingu(S(" OBROTY DZIENNE "_mz), S("   DATA   │ DZIEŃ TYG. │ OBRÓT RAZEM"_mz), S("OBRÓT"_mz));
    core::PODPO(S("ENTER:Tabela sprzedaży sklepów   :F2:Konkretny dzień   :F10:Koniec i powrót do MENU"_mz));
    UkladListy u;
    u.gora = 4;
    u.lewa = 1;
    u.wierszy = 18;
    u.szerokosc = 36;
    u.kolor = "W+/B";
    u.kolumny = {{0, 10, Porzadek::Malejaco}, {24, 12, Porzadek::Lista}};
    u.kolumna = 2;
    u.klawisze = {key::Enter, key::F2};
    u.przy_ruchu = [&](std::size_t i) { pokaz_sklepy(dni[i].sklepy, "999 999.99"); };
    ListaAkcentowana lista(u, wiersze);
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) return;
        if (k == key::F2) {
            // F2 asks for a date starting from today. Esc restores the hint and entry rows and
            // goes back to the list.
            core::SavedArea podp = core::PODPO(S("Wpisz dzień, ESC - Rezygnacja"_mz), true, true);
            core::SavedArea pole = core::SAVE_EK(23, 0, 23, 79);
            sys::Date dzien = sys::today();
            std::vector<console::Field> f{console::Field::day(23, 30, dzien)};
            f[0].label = S("DZIEŃ"_mz);
            const bool ok = console::read_form(f).saved;
            core::REST_EK(pole);
            core::REST_EK(podp);
            if (!ok) continue;
            // The match is exact on yyyymmdd text; the cursor moves to that day's index in dni.
            auto it = std::find_if(dni.begin(), dni.end(), [&](const Dzien& d) { return d.data == dzien.text(); });
            if (it == dni.end())
                core::KOMUNIK({"Brak danych dla tego dnia"});
            else
                lista.na_wiersz(static_cast<std::size_t>(it - dni.begin()));
            continue;
        }
        // The shops of the day; Enter on one lists its days.
        const Dzien& d = dni[lista.biezacy()];
        const Wartosci s = wartosci_sklepow(d.sklepy);
        std::vector<std::string> w;
        for (const auto& p : s) w.push_back(p.first + kK + devices::obraz_z(p.second, "999 999.99"));
        if (w.empty()) continue;
        int start = 1;
        for (;;) {
            const int n = purchasing::lista_w_ramce(2, 43, 16, 78,
                                                    core::pad_right(S("PLACÓWKA"_mz), 17) + kK + S("     OBRÓT"_mz), w,
                                                    S("ENTER:Dni sklepu   :F10:Powrót"_mz), start);
            if (n == 0) break;
            start = n;
            for (std::size_t i = 0; i < d.sklepy.size(); ++i)
                if (d.sklepy[i].first == s[static_cast<std::size_t>(n - 1)].first) dni_sklepu(dni, i, d.data);
        }
    }
}

struct Miesiac {
    std::string rok_mc;  // YYYYMM
    Decimal razem;
    Wartosci sklepy;
};

void MC_MAX() {
    xbase::Table* t = core::obszary().table("OBROTY_R");
    const auto kol = kolumny_sklepow(*t);
    const int f_data = t->field_or_throw("DATA"), f_razem = t->field_or_throw("RAZEM");
    std::map<std::string, Miesiac> mce;
    t->set_order("DATA");
    for (t->go_top(); !t->eof(); t->skip()) {
        const std::string d(t->raw(f_data));
        if (core::ALLTRIM(d).size() < 6) continue;
        // A month's first row sets its yyyymm key and one zero entry per shop column, so sklepy
        // lines up with kol.
        Miesiac& m = mce[d.substr(0, 6)];
        if (m.rok_mc.empty()) {
            m.rok_mc = d.substr(0, 6);
            for (const auto& k : kol) m.sklepy.push_back({etykieta_kolumny(k.katalog), Decimal{0, 2}});
        }
        m.razem += Decimal::from_field(*t, f_razem);
        for (std::size_t i = 0; i < kol.size(); ++i) m.sklepy[i].second += Decimal::from_field(*t, kol[i].pole);
    }
    core::CLOSE_DATA();
    // Back from the last complete month while months have rows.
    std::vector<Miesiac> lista;
    const sys::Date dzis = sys::today();
    int rok = dzis.year, mc = dzis.month;
    // Steps back one month before each lookup, starting from the previous month, and stops at the
    // first month with no rows. In March 2024 the walk starts at 202402; in January it wraps to
    // December of the year before.
    for (;;) {
        if (--mc == 0) {
            mc = 12;
            --rok;
        }
        const std::string klucz = sys::Date{rok, mc, 1}.text().substr(0, 6);
        auto it = mce.find(klucz);
        if (it == mce.end()) break;
        lista.push_back(it->second);
    }
    if (lista.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    // Sorted by total, largest first. This order is kolumna 3, the identity permutation built
    // below.
    std::stable_sort(lista.begin(), lista.end(), [](const Miesiac& a, const Miesiac& b) { return a.razem > b.razem; });
    auto wiersz = [](const Miesiac& m) {
        const int n = std::stoi(m.rok_mc.substr(4, 2));
        return m.rok_mc.substr(0, 4) + kK + core::pad_right(core::NAZWA_MC(n), 11) + kK +
               devices::obraz_z(m.razem, "99 999 999.99");
    };
    tlo_rankingu(S(" OBROTY MIESIĘCZNE "_mz), S("ROK │  MIESIĄC  │       OBRÓT"_mz), S("OBRÓT"_mz));
    core::PODPO(S("ENTER:Tabela sprzedaży sklepów   :F10:Koniec i powrót do MENU"_mz));
    // The three orders: calendar, calendar month with the totals down, total.
    int kolumna = 3;
    std::size_t na = 0;
    for (;;) {
        std::vector<std::size_t> kolejnosc(lista.size());
        for (std::size_t i = 0; i < kolejnosc.size(); ++i) kolejnosc[i] = i;
        // Column 1 sorts by yyyymm. Column 2 sorts by month digits only, and being stable it keeps
        // the total order within each month, so all Januaries come together with the largest
        // first.
        if (kolumna == 1)
            std::stable_sort(kolejnosc.begin(), kolejnosc.end(),
                             [&](std::size_t a, std::size_t b) { return lista[a].rok_mc < lista[b].rok_mc; });
        if (kolumna == 2)
            std::stable_sort(kolejnosc.begin(), kolejnosc.end(), [&](std::size_t a, std::size_t b) {
                return lista[a].rok_mc.substr(4) < lista[b].rok_mc.substr(4);
            });
        std::vector<std::string> w;
        for (std::size_t i : kolejnosc) w.push_back(wiersz(lista[i]));
        UkladListy u;
        u.gora = 4;
        u.lewa = 1;
        u.wierszy = 18;
        u.szerokosc = 30;
        u.kolor = "W+/B";
        const KolumnaListy kolumny[] = {{0, 4}, {5, 11}, {17, 13}};
        // Only the active column is passed to the list, chosen by kolumna − 1.
        u.kolumny = {kolumny[kolumna - 1]};
        u.klawisze = {key::Enter, key::Left, key::Right};
        u.przy_ruchu = [&](std::size_t i) { pokaz_sklepy(lista[kolejnosc[i]].sklepy, "99 999 999.99"); };
        ListaAkcentowana l(u, w);
        l.na_wiersz(na);
        for (;;) {
            const int k = l.przegladaj();
            if (k == key::Esc || k == key::F10) return;
            if (k == key::Left || k == key::Right) {
                const int nowa = kolumna + (k == key::Right ? 1 : -1);
                // Past either end the key only beeps and kolumna stays the same.
                if (nowa < 1 || nowa > 3) {
                    core::SOUND(k == key::Right ? 3100 : 1400, 3);
                    continue;
                }
                kolumna = nowa;
                // The year column: the cursor on the newest month.
                na = 0;
                // In yyyymm order the newest month is the last row.
                if (kolumna == 1) na = lista.size() - 1;
                break;
            }
            const Miesiac& m = lista[kolejnosc[l.biezacy()]];
            // na keeps the cursor row for when the list is rebuilt after a column change.
            na = l.biezacy();
            const Wartosci s = wartosci_sklepow(m.sklepy);
            std::vector<std::string> ws;
            for (const auto& p : s) ws.push_back(p.first + kK + devices::obraz_z(p.second, "99 999 999.99"));
            if (ws.empty()) continue;
            int start = 1;
            for (;;) {
                const int n = purchasing::lista_w_ramce(2, 43, 16, 78,
                                                        core::pad_right(S("PLACÓWKA"_mz), 17) + kK + S("        OBRÓT"_mz),
                                                        ws, S("ENTER:Miesiące sklepu   :F10:Powrót"_mz), start);
                if (n == 0) break;
                start = n;
                const std::string& etykieta = s[static_cast<std::size_t>(n - 1)].first;
                // Collects every month, in yyyymm map order, where that label has turnover. A
                // month appears once for each matching column.
                std::vector<const Miesiac*> kal;
                for (const auto& [k2, mm] : mce)
                    for (const auto& p : mm.sklepy)
                        if (p.first == etykieta && !p.second.is_zero()) kal.push_back(&mm);
                std::vector<std::string> wk;
                for (const Miesiac* mm : kal)
                    for (const auto& p : mm->sklepy)
                        if (p.first == etykieta)
                            wk.push_back(mm->rok_mc.substr(0, 4) + kK +
                                         core::pad_right(core::NAZWA_MC(std::stoi(mm->rok_mc.substr(4, 2)), 'D'), 11) + kK +
                                         devices::obraz_z(p.second, "99 999 999.99"));
                if (wk.empty()) continue;
                core::SavedArea pod = core::SAVE_EK(0, 0, 24, 79);
                // The cursor opens on the last row, the newest month.
                purchasing::lista_w_ramce(4, 44, 20, 77, S("ROK │  MIESIĄC  │        OBRÓT"_mz), wk, S(":F10:Powrót"_mz),
                                          static_cast<int>(wk.size()));
                core::REST_EK(pod);
            }
        }
    }
}

}  // namespace

std::string etykieta_kolumny(const std::string& katalog) {
    // Drops the first two characters when the name is longer than two, then pads or cuts the
    // result to 17. "S_7" becomes "VEDUV NR 7" followed by 7 spaces.
    const std::string nr = katalog.size() > 2 ? katalog.substr(2) : katalog;
    return core::pad_right("VEDUV NR " + nr, 17).substr(0, 17);
}

bool aktualizuj_obroty_r() {
    xbase::Table* t = core::obszary().table("OBROTY_R");
    if (!t) return false;
    const int f_data = t->field_or_throw("DATA"), f_razem = t->field_or_throw("RAZEM");
    t->set_order("DATA");
    t->go_bottom();
    const std::string najnowsza = t->eof() ? "" : core::ALLTRIM(t->raw(f_data));
    // Nothing is done when the newest DATA text is today or later.
    if (!najnowsza.empty() && najnowsza >= sys::today().text()) return true;
    const auto start = sys::ticks_ms();
    // The file lock is retried every 200 ms; after 5 s the function gives up with false and
    // changes nothing.
    while (t->lock_file() != xbase::LockStatus::Ok) {
        if (sys::ticks_ms() - start >= 5000) return false;
        sys::sleep_ms(200);
    }
    const auto d = sys::Date::parse(najnowsza);
    // Re-reads the 14 days before the newest date, so recent days are recomputed. When there is no
    // date the fixed lower bound "19" is used.
    const std::string od = d ? d->plus_days(-14).text() : "19";
    // Maps each date to its record number, so that each date is sought or appended only once
    // across all shops.
    std::map<std::string, std::uint32_t> wiersze;
    for (const auto& k : kolumny_sklepow(*t)) {
        const auto plik = sys::resolve_path(k.katalog) / "GODZINY.DBF";
        if (!sys::file_exists(plik)) continue;
        auto g = xbase::Table::open(plik, {.shared = true, .read_only = true});
        if (!g.table) continue;
        xbase::Table& h = *g.table;
        const int h_suma = h.field_or_throw("GODZINA_24");
        dni_godzin(h, od, "99999999", [&](const sys::Date& data, const xbase::Table& g) {
            const std::string dzien = data.text();
            const Decimal wartosc = Decimal::from_field(g, h_suma);
            auto it = wiersze.find(dzien);
            if (it == wiersze.end()) {
                // The seek runs on the DATA order set above. A missing date gets a blank record
                // with DATA filled in.
                if (t->seek(dzien) && t->found()) {
                    it = wiersze.emplace(dzien, t->recno()).first;
                } else {
                    t->append_blank();
                    t->set_text(f_data, dzien);
                    it = wiersze.emplace(dzien, t->recno()).first;
                }
            }
            t->go(it->second);
            const Decimal stara = Decimal::from_field(*t, k.pole);
            (Decimal::from_field(*t, f_razem) - stara + wartosc).to_field(*t, f_razem);
            wartosc.to_field(*t, k.pole);
        });
    }
    t->unlock_all();
    return true;
}

void OBROTY_MAX(int rodzaj) {
    core::SavedArea caly = core::SAVE_EK(0, 0, 24, 79);
    if (otworz_obroty()) {
        // rodzaj 4 shows the months; any other value shows the days. CLOSE_DATA and the screen
        // restore run even when the table did not open.
        if (rodzaj == 4)
            MC_MAX();
        else
            ranking_dni();
    }
    core::CLOSE_DATA();
    core::REST_EK(caly);
}

}  // namespace torva::statistics
