/*
 * Recomputes the purchase side of a period's shop sales from delivery prices, then runs that
 * computation for one shop or for every active shop. Tabele opens the three tables under their own
 * aliases and closes them on exit. pod_blokada wraps each write in a record lock, and Pasek draws
 * the progress bar. MARZE_OBLICZ first collects the record numbers of the period's "VEDUV" rows in
 * date order. For each row it asks Dostawy for the latest delivery price and rewrites CENA_Z where
 * it differs. It adds up each day's value and writes it when the date changes. Dostawy's
 * forward-only cache depends on that date order.
 */
#include "sales/sales_margin.h"

#include "sales/period.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/dates.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

namespace torva::sales {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// The three tables of the computation, opened shared under their own
// aliases and closed at the end.
class Tabele {
public:
    // The area selected on entry is kept so that the destructor can select it again after closing.
    Tabele() : bylo_(core::obszary().selected()) {}
    ~Tabele() {
        auto& wa = core::obszary();
        // Only the areas this object opened are closed, so areas that were open before the call
        // stay open.
        for (int o : nasze_) wa.close_logged(o);
        wa.select(bylo_);
    }
    Tabele(const Tabele&) = delete;
    Tabele& operator=(const Tabele&) = delete;
    xbase::Table* otworz(const std::string& plik, const std::string& alias) {
        auto& wa = core::obszary();
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = alias;
        if (!core::OTWORZ_DBF(plik, true, 5, o)) return nullptr;
        // A failed open records nothing, so the destructor never closes an area it did not open.
        nasze_.push_back(wa.selected());
        return wa.table();
    }

private:
    int bylo_;
    std::vector<int> nasze_;
};

// Locks the current record of the area `alias`, writes and releases it.
template <typename Zapis>
bool pod_blokada(const std::string& alias, Zapis zapis) {
    auto& wa = core::obszary();
    // The caller's selected area is restored whether or not the lock is taken. On failure the
    // write is skipped and false is returned.
    const int bylo = wa.selected();
    wa.select(wa.area_of(alias));
    const bool ok = core::CHRON_REK(5);
    if (ok) {
        zapis();
        core::ODBLOK(alias);
    }
    wa.select(bylo);
    return ok;
}

class Pasek {
public:
    Pasek(int wiersz, int kolumna, int szerokosc, bool cien, std::size_t razem)
        : wiersz_(wiersz), kolumna_(kolumna), szer_(std::max(0, szerokosc)), razem_(razem) {
        // With no console or a zero width, jest_ stays false and krok only counts steps.
        if (!console::has_console() || szer_ == 0) return;
        jest_ = true;
        console::console().screen().put(wiersz_, kolumna_, std::string(static_cast<std::size_t>(szer_), cien ? '\xb0' : ' '),
                                        console::parse_colour(cien ? "W/N" : "W+/B"));
    }
    void krok() {
        ++zrobione_;
        // A total of zero rows would divide by zero, so no cells are drawn.
        if (!jest_ || razem_ == 0) return;
        // Example: width 42 and 84 rows; after 10 steps n = 10·42/84 = 5 cells. The min keeps n
        // within the width.
        const int n = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(szer_), zrobione_ * static_cast<std::size_t>(szer_) / razem_));
        // The screen is written only when the number of filled cells changes.
        if (n == pokazane_) return;
        pokazane_ = n;
        console::console().screen().put(wiersz_, kolumna_, std::string(static_cast<std::size_t>(n), '\xdb'),
                                        console::parse_colour("W+/B"));
    }

private:
    int wiersz_, kolumna_, szer_;
    std::size_t razem_, zrobione_ = 0;
    int pokazane_ = 0;
    bool jest_ = false;
};

// The day after a date "yyyymmdd": the first key of a code past that date,
// whatever the order's key holds after the date.
std::string dzien_po(const std::string& data) {
    // Example: "20240131" gives "20240201". Seeking the code plus that date lands on the first key
    // past the whole date.
    const auto d = core::STOD(data);
    if (!d) return data + "\xff";
    return core::DTOS(std::chrono::year_month_day(std::chrono::sys_days(*d) + std::chrono::days(1)));
}

// The last delivery of one goods item up to a date, followed forward as the
// dates of the walk grow: one walk back to the first date, then only the
// rows after the last date looked at.
struct Dostawa {
    std::string do_dnia;  // the rows up to this date have been looked at
    std::optional<Decimal> cena;
};

class Dostawy {
public:
    Dostawy(xbase::Table& ob, const std::string& tag) : ob_(ob), tag_(tag) {
        f_kod_ = ob.field_or_throw("KOD");
        f_data_ = ob.field_or_throw("DATA");
        f_ro_ = ob.field_or_throw("RO");
        f_tresc_ = ob.field_or_throw("TRESC");
        f_ilosc_ = ob.field_or_throw("ILOSC");
        f_cena_z_ = ob.field_or_throw("CENA_Z");
    }

    // The purchase price of the item's last delivery up to `data`.
    std::optional<Decimal> cena(const std::string& kod, const std::string& data) {
        // operator[] creates an empty entry on an item's first lookup. An empty do_dnia means no
        // row of the item has been read yet.
        Dostawa& d = znane_[kod];
        ob_.set_order(tag_);
        if (d.do_dnia.empty()) {
            // From the end of the item's rows up to the date backwards.
            ob_.seek(kod + dzien_po(data), true);
            // A seek past the end of the table starts from the last row. Otherwise the walk steps
            // back onto the last key at or before the date.
            if (ob_.eof()) ob_.go_bottom();
            else ob_.skip(-1);
            // The walk ends at the first row of another code, or at either end of the table.
            for (; !ob_.bof() && !ob_.eof() && ob_.raw(f_kod_) == kod; ob_.skip(-1)) {
                if (ob_.text(f_data_) > data) continue;
                // Walking backwards, the first delivery found is the latest one, so the walk stops
                // there. If none is found, cena stays empty.
                if (dostawa()) {
                    d.cena = Decimal::from_field(ob_, f_cena_z_);
                    break;
                }
            }
        } else if (data > d.do_dnia) {
            // Forward through the dates after the last one looked at.
            ob_.seek(kod + dzien_po(d.do_dnia), true);
            // Each later delivery overwrites the price, so the last one on or before the date
            // wins.
            for (; !ob_.eof() && ob_.raw(f_kod_) == kod && ob_.text(f_data_) <= data; ob_.skip())
                if (dostawa()) d.cena = Decimal::from_field(ob_, f_cena_z_);
        }
        // do_dnia only grows, so a row is never read twice.
        if (data > d.do_dnia) d.do_dnia = data;
        return d.cena;
    }

private:
    bool dostawa() const {
        // A delivery row is not deleted, has RO "p" or "P", is not a "PRZEC" row, and has a
        // nonzero quantity and a positive purchase price.
        const std::string_view ro = ob_.raw(f_ro_);
        return !ob_.deleted() && (ro == "p" || ro == "P") && ob_.raw(f_tresc_) != "PRZEC" && ob_.scaled(f_ilosc_) != 0 &&
               ob_.scaled(f_cena_z_) > 0;
    }

    xbase::Table& ob_;
    std::string tag_;
    int f_kod_, f_data_, f_ro_, f_tresc_, f_ilosc_, f_cena_z_;
    std::map<std::string, Dostawa> znane_;
};

}  // namespace

bool MARZE_OBLICZ(int wiersz, int kolumna, int szerokosc, bool cien, const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    Tabele tab;
    xbase::Table* godziny = tab.otworz(r.SCIEZKA + "GODZINY", "GODZINY_M");
    // Each open runs only if the previous one succeeded, and Tabele closes whatever did open.
    xbase::Table* dowody = godziny ? tab.otworz(r.SCIEZKA + "DOWODY", "DOWODY_M") : nullptr;
    xbase::Table* ob = dowody ? tab.otworz(r.SCIEZKA + r.OBROT, "OBROT_M") : nullptr;
    if (!ob) return false;
    // The orders the computation seeks in: without them the shop needs indexing.
    if (!godziny->set_order("GODZINY") || !dowody->set_order("D_KONTRA") || !ob->set_order(r.OBROT)) {
        core::KOMUNIK({"Konieczne indeksowanie"});
        return false;
    }
    const int f_kod = ob->field_or_throw("KOD"), f_data = ob->field_or_throw("DATA"),
              f_tresc = ob->field_or_throw("TRESC"), f_ilosc = ob->field_or_throw("ILOSC"),
              f_cena_z = ob->field_or_throw("CENA_Z"), f_ster_1 = ob->field_index("STER_1");
    // The shop-sales rows of the period, in the order of content and date.
    std::vector<std::uint32_t> wiersze;
    // Under the r.SS order the rows run by content, then by date. The walk starts at "VEDUV" plus
    // the start date and stops past the end date.
    if (ob->set_order(r.SS)) {
        ob->seek("VEDUV" + od, true);
        for (; !ob->eof() && ob->raw(f_tresc) == "VEDUV" && ob->text(f_data) <= do_; ob->skip())
            if (!ob->deleted()) wiersze.push_back(ob->recno());
    } else {
        std::vector<std::pair<std::string, std::uint32_t>> w;
        ob->set_order(0);
        for (ob->go_top(); !ob->eof(); ob->skip()) {
            const std::string d = ob->text(f_data);
            if (!ob->deleted() && ob->raw(f_tresc) == "VEDUV" && d >= od && d <= do_) w.push_back({d, ob->recno()});
        }
        // The stable sort orders the rows by date and keeps record order within a day, matching
        // the indexed path.
        std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [d, n] : w) wiersze.push_back(n);
    }
    Dostawy dostawy(*ob, r.OBROT);
    Pasek pasek(wiersz, kolumna, szerokosc, cien, wiersze.size());

    // The day's purchase value into GODZINY and the day's "VEDUV" document.
    auto zapisz_dzien = [&](const std::string& data, Decimal zakup) {
        const bool jest_godzina = godziny->seek(data, false, true);
        const int f_zakup = godziny->field_index("ZAKUP");
        // An unchanged day total leaves both GODZINY and DOWODY untouched.
        if (jest_godzina && f_zakup >= 0 && Decimal::from_field(*godziny, f_zakup) == zakup) return;
        if (jest_godzina && f_zakup >= 0)
            pod_blokada("GODZINY_M", [&] { zakup.to_field(*godziny, f_zakup); });
        // The day's document is sought under "VEDUV", the date, "r" and "  1".
        if (dowody->seek(std::string("VEDUV") + data + "r" + "  1", false, true))
            pod_blokada("DOWODY_M", [&] { zakup.to_field(*dowody, dowody->field_or_throw("ZAKUP_T")); });
    };

    std::string dzien;
    Decimal zakup(0, 2);
    for (std::uint32_t n : wiersze) {
        // Dostawy changes the order and the record, so each row is reached again by record number.
        ob->set_order(0);
        ob->go(n);
        const std::string data = ob->text(f_data), kod = ob->text(f_kod);
        // A new date writes the previous day's total and starts the next day from zero.
        if (!dzien.empty() && data != dzien) {
            zapisz_dzien(dzien, zakup);
            zakup = Decimal(0, 2);
        }
        dzien = data;
        const Decimal ilosc = Decimal::from_field(*ob, f_ilosc);
        Decimal cena_z = Decimal::from_field(*ob, f_cena_z);
        const std::optional<Decimal> c = dostawy.cena(kod, data);
        // A missing or zero delivery price leaves the row's CENA_Z as it is.
        if (c && !c->is_zero() && *c != cena_z) {
            // The price lookup moved the cursor, so the row is repositioned before it is locked.
            ob->set_order(0);
            ob->go(n);
            if (pod_blokada("OBROT_M", [&] {
                    c->to_field(*ob, f_cena_z);
                    if (f_ster_1 >= 0) ob->set_text(f_ster_1, "*");
                }))
                cena_z = *c;
        }
        // Each row is rounded before it is added. Example: 3 × 1.333 = 3.999 adds 4.00.
        zakup += (ilosc * cena_z).rounded(2);
        pasek.krok();
    }
    // The period's last day has no change of date after it.
    if (!dzien.empty()) zapisz_dzien(dzien, zakup);
    return true;
}

void MARZA_ZREALIZOWANA(const ObliczMarze& oblicz) {
    auto& r = core::rs();
    std::string od, do_;
    // A cancelled period dialogue returns before the screen is touched.
    if (!zapytaj_okres({S(" POPRAWNOŚĆ MARŻY ZREALIZOWANEJ "_mz), {}, {}}, od, do_)) return;
    // The whole screen is saved here and restored at the end.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(9, 17, 13, 62, ro);
    auto& s = console::console().screen();
    if (r.NR_SKLEPU != core::kWszystkieSklepy) {
        s.put(10, 19, core::pad_right(ALLTRIM(r.VEDUV), 42), console::parse_colour("GR+/B"));
        oblicz(11, 19, 42, true, od, do_);
    } else {
        // The shop that was current before the loop is made current again after it.
        const int byl = r.NRMAG;
        bool cien = true;
        const auto& czynne = r.CZYNNE[0];
        for (std::size_t i = 0; i < r.TAB_S.size(); ++i) {
            // Shops beyond the active flags, or not flagged as active, are skipped.
            if (i >= czynne.size() || !czynne[i]) continue;
            // ZMIENNE makes the shop current; a shop it fails for is skipped.
            if (!core::ZMIENNE(r.TAB_S[i].numer)) continue;
            s.put(10, 19, core::pad_right(ALLTRIM(r.TAB_S[i].nazwa), 42), console::parse_colour("GR+/B"));
            oblicz(11, 19, 42, cien, od, do_);
            // The bar's background alternates so that successive shops can be told apart.
            cien = !cien;
        }
        if (byl > 0) core::ZMIENNE(byl);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::sales
