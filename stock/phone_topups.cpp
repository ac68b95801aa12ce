/*
 * Reads and writes the phone top-up settings kept per shop in LACZA, and totals the top-up card's
 * stock rows across the chain. doladowania visits each shop in the run-wide shop list. For each,
 * it makes that shop current with ZMIENNE, opens that shop's OBROT and KARTOTEKA, and sums the
 * rows of the top-up code. The Sklep guard makes the starting shop current again afterwards.
 * DOLADOWANIA shows those totals and prints them on F2. JAK_DOLADOWANIA lists every shop's
 * settings and lets one shop be corrected through ustaw_sklep, KTO_DOLADOWUJE and
 * zapisz_doladowania.
 */
#include "stock/phone_topups.h"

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
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>

namespace torva::stock {

using namespace torva::text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;
using core::pole;

namespace {

std::string S(std::string_view v) { return std::string(v); }
const std::string kKreska = S("│"_mz);

// The LACZA records by shop number.
std::map<std::string, UstawieniaDoladowan> lacza() {
    // Keyed by the trimmed VEDUV field. A repeated shop number keeps the later record's settings,
    // and a table that cannot be opened gives an empty map.
    std::map<std::string, UstawieniaDoladowan> out;
    TabeleAnalizy tab;
    xbase::Table* l = tab.otworz("LACZA", "D_LACZA", false);
    if (!l) return out;
    l->set_order(0);
    for (l->go_top(); !l->eof(); l->skip())
        out[ALLTRIM(pole(*l, "VEDUV"))] = {ALLTRIM(pole(*l, "AUTOMAT")), pole(*l, "DOLADUJ"), ALLTRIM(pole(*l, "KOD"))};
    return out;
}

// The current shop made current again when the scope ends.
struct Sklep {
    // Captures the shop current when the guard is made. A value of 0 or less means no shop was
    // current, and the destructor then switches nothing.
    int byl = core::rs().NRMAG;
    ~Sklep() {
        if (byl > 0) core::ZMIENNE(byl);
    }
};

}  // namespace

std::vector<DoladowaniaSklepu> doladowania(const std::string& od, const std::string& do_) {
    std::vector<DoladowaniaSklepu> out;
    const auto ustawienia = lacza();
    Sklep sklep;
    // Copied, so the loop does not read the run state that each ZMIENNE call changes.
    const auto sklepy = core::rs().TAB_S;
    for (const auto& s : sklepy) {
        auto it = ustawienia.find(s.numer);
        // Shops with no LACZA record or no top-up code are skipped, and so is any shop that cannot
        // be made current.
        if (it == ustawienia.end() || it->second.kod.empty() || !core::ZMIENNE(s.numer)) continue;
        const auto& r = core::rs();
        TabeleAnalizy tab;
        xbase::Table* ob = tab.otworz(r.SCIEZKA + r.OBROT, "D_" + r.OBROT);
        if (!ob || !ob->set_order(r.OBROT)) continue;
        // The top-up card's rows carry its own KOD (the code as the card holds it).
        std::string kod = pad_left(it->second.kod, 5);
        if (xbase::Table* ma = tab.otworz(r.SCIEZKA + r.KARTOTEKA, "D_" + r.KARTOTEKA);
            ma && ma->set_order(r.KODY) && ma->seek(core::klucz_numeru(it->second.kod), false, true))
            kod = core::kod_karty(*ma);
        const int fk = ob->field_or_throw("KOD"), fd = ob->field_or_throw("DATA"), ft = ob->field_or_throw("TRESC"),
                  fi = ob->field_or_throw("ILOSC");
        DoladowaniaSklepu d;
        d.sklep = s.nazwa;
        bool ruch = false;
        // The scan relies on OBROT's order putting rows of one code together by date. Dates are
        // compared as text, so od and do_ must have the same text form as DATA.
        for (ob->seek(kod + od, true); !ob->eof() && ob->raw(fk) == kod && ob->text(fd) <= do_; ob->skip()) {
            ruch = true;
            (ALLTRIM(ob->raw(ft)) == "VEDUV" ? d.sprzedane : d.przyjete) += Decimal::from_field(*ob, fi);
        }
        // A shop with no rows in the period gives no line, so an empty result means no movement
        // anywhere.
        if (ruch) out.push_back(std::move(d));
    }
    return out;
}

void DOLADOWANIA() {
    analiza_okresu(S(" OPERACJE DOŁADOWAŃ TELEFONÓW "_mz), [](const sys::Date& od, const sys::Date& do_) {
        const auto t = doladowania(od.text(), do_.text());
        if (t.empty()) {
            core::KOMUNIK({"Brak danych"});
            return;
        }
        std::vector<std::string> w;
        Decimal sprzedane(0, 3), przyjete(0, 3);
        for (const auto& d : t) {
            // Each line holds the name cut or padded to 20 characters, then sold, received, and
            // sold minus received. For example, 100.000 sold and 40.000 received gives 60.000.
            w.push_back(pad_right(d.sklep, 20).substr(0, 20) + kKreska + d.sprzedane.str(12, 3) + kKreska +
                        d.przyjete.str(12, 3) + kKreska + (d.sprzedane - d.przyjete).str(12, 3));
            sprzedane += d.sprzedane;
            przyjete += d.przyjete;
        }
        // Background, totals line and list are drawn again on every pass, so the list returns
        // after each printout. Any key other than F2 leaves.
        for (;;) {
            tlo_okresu(od, do_);
            console::console().screen().put(21, 12,
                                            pad_right("RAZEM", 20) + kKreska + sprzedane.str(12, 3) + kKreska +
                                                przyjete.str(12, 3) + kKreska + (sprzedane - przyjete).str(12, 3),
                                            console::parse_colour("GR+/N"));
            const WyborListy wb = lista(3, 11, 19, 72, S(" SKLEP                SPRZEDANE     PRZYJĘTE      RÓŻNICA"_mz),
                                        w, S("F2:Wydruk :F10:Koniec"), {key::F2});
            if (wb.klawisz != key::F2) break;
            core::TabelaDoDruku d;
            d.tytul = S("OPERACJE DOŁADOWAŃ TELEFONÓW ( "_mz) + data_pokaz(od) + " - " + data_pokaz(do_) + " )";
            d.naglowek = {{"F"}};
            d.tytuly_kolumn = {{"SKLEP"}, {"SPRZEDANE"}, {S("PRZYJĘTE"_mz)}, {S("RÓŻNICA"_mz)}};
            d.wiersze = w;
            d.sumy = {{"RAZEM", sprzedane.str(12, 3), przyjete.str(12, 3), (sprzedane - przyjete).str(12, 3)}};
            core::DRUKUJ_TAB(d);
        }
    });
}

bool zapisz_doladowania(const std::string& numer, const UstawieniaDoladowan& u) {
    auto& wa = core::obszary();
    const int bylo = wa.selected();
    // Work area 0 is selected before the open. The caller's selection is restored on every return
    // path.
    wa.select(0);
    core::OpcjeOtwarcia o;
    o.alias = "D_LACZA";
    // A missing LACZA.DBF or a failed open gives false with nothing written.
    if (!sys::file_exists(sys::resolve_path("LACZA.DBF")) || !core::OTWORZ_DBF("LACZA", true, 5, o)) {
        wa.select(bylo);
        return false;
    }
    xbase::Table* t = wa.table();
    const int obszar = wa.selected();
    bool zapisane = false;
    std::string zajete;
    bool zajety = false;
    // The first record whose VEDUV equals the shop number is the only one touched. No match gives
    // false with no message.
    for (t->go_top(); !t->eof(); t->skip()) {
        if (ALLTRIM(pole(*t, "VEDUV")) != numer) continue;
        // The record lock is also the mark of a station talking to the shop.
        if (t->lock_record() != xbase::LockStatus::Ok) {
            // Rereading fetches the current STACJA of the station holding the record, so the
            // message can name it.
            t->reread();
            zajety = true;
            zajete = ALLTRIM(pole(*t, "STACJA"));
            break;
        }
        t->set_text(t->field_or_throw("AUTOMAT"), u.automat);
        t->set_text(t->field_or_throw("DOLADUJ"), u.doladuj);
        t->set_text(t->field_or_throw("KOD"), u.kod);
        t->commit();
        t->unlock_record(t->recno());
        zapisane = true;
        break;
    }
    // The table is closed before the message, so no lock or open area stays held while the
    // operator reads it.
    wa.close(obszar);
    wa.select(bylo);
    if (zajety) core::KOMUNIK({S("Sklep połączony ze stacją "_mz) + zajete});
    return zapisane;
}

namespace {

// KTO_DOLADOWUJE: a supplier of the current shop chosen by name; `skrot`
// keeps its value when the operator leaves.
bool KTO_DOLADOWUJE(std::string& skrot) {
    TabeleAnalizy tab;
    xbase::Table* d = tab.otworz(core::ROZNICE() + "DOSTAWCA", "D_DOSTAWCA", false);
    if (!d) return false;
    struct Dost {
        std::string skrot, nazwa;
    };
    std::vector<Dost> t;
    d->set_order(0);
    for (d->go_top(); !d->eof(); d->skip())
        if (!ALLTRIM(pole(*d, "SKROT")).empty()) t.push_back({pole(*d, "SKROT"), pole(*d, "NAZWA")});
    // A stable sort keeps file order among suppliers with the same name.
    std::stable_sort(t.begin(), t.end(), [](const Dost& a, const Dost& b) { return a.nazwa < b.nazwa; });
    std::vector<std::string> w;
    int start = 1;
    for (std::size_t i = 0; i < t.size(); ++i) {
        w.push_back(pad_right(t[i].nazwa, 20) + kKreska + pad_right(t[i].skrot, 5));
        // The cursor starts on the current supplier, compared as 5-character padded codes.
        // Otherwise it starts on the first row.
        if (pad_right(t[i].skrot, 5) == pad_right(skrot, 5)) start = static_cast<int>(i + 1);
    }
    // P_ODBIORCOW: the suppliers' list and its keys.
    const WyborListy wb = lista(5, 24, 20, 53, S("SKRÓT W DOSTAWCACH (DOŁADOWAŃ)"_mz), w,
                                S("ENTER:Dostawca doładowań :F10:Bez zmiany"_mz), {}, start);
    if (wb.pozycja == 0) return false;
    skrot = t[static_cast<std::size_t>(wb.pozycja - 1)].skrot;
    return true;
}

// One shop's settings corrected.
void ustaw_sklep(const core::SklepTab& s, UstawieniaDoladowan u) {
    Sklep sklep;
    if (!core::ZMIENNE(s.numer)) return;
    auto& ekr = console::console().screen();
    core::SavedArea z = core::SAVE_EK(14, 8, 20, 73);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(14, 8, 19, 71, ro);
    const console::Attr a = console::parse_colour("W+/B");
    ekr.put(15, 10, " " + ALLTRIM(s.nazwa), console::parse_colour("GR+/B"));
    ekr.put(16, 10, S("WYKONYWAĆ AUTOMATYCZNE PRZYCHODY"_mz), a);
    ekr.put(17, 10, S("SKRÓT W DOSTAWCACH (DOŁADOWAŃ)"_mz), a);
    ekr.put(18, 10, S("NR KODU DOŁADOWAŃ W BAZIE TOWARÓW"_mz), a);
    // An empty setting is shown as N, and only the first character of a longer one is used.
    std::string automat = u.automat.empty() ? std::string("N") : u.automat.substr(0, 1);
    ekr.put(16, 46, automat, a);
    ekr.put(17, 46, pad_right(u.doladuj, 5), a);
    ekr.put(18, 46, pad_right(u.kod, 5), a);
    // Only a computerised shop has the automatic-receipts question. Cancelling it restores the
    // screen and saves nothing.
    if (s.skomputeryzowany) {
        std::vector<console::Field> f{console::Field::character(16, 46, automat, "!")};
        f[0].when = [] {
            core::PODPO(S("Zdecyduj [T/N] czy wykonywać automatyczne przychody sprzedanych doładowań"_mz));
            return true;
        };
        f[0].valid = [&] { return automat == "T" || automat == "N"; };
        if (!console::read_form(f).saved) {
            core::REST_EK(z);
            return;
        }
    }
    // The result is ignored: leaving the supplier list keeps the previous supplier.
    KTO_DOLADOWUJE(u.doladuj);
    ekr.put(17, 46, pad_right(u.doladuj, 5), a);
    std::string kod = pad_right(u.kod, 5);
    std::vector<console::Field> f{console::Field::character(18, 46, kod, "99999")};
    f[0].when = [] {
        core::PODPO(S("Wpisz nr kodu zakładowego kartoteki doładowań z terminala"_mz));
        return true;
    };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(z);
    if (!ok) return;
    // A shop that is not computerised keeps its stored automat value untouched.
    u.automat = s.skomputeryzowany ? automat : u.automat;
    u.kod = ALLTRIM(kod);
    zapisz_doladowania(s.numer, u);
}

}  // namespace

void JAK_DOLADOWANIA() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, S(" DOŁADOWANIA TELEFONÓW W SKLEPACH "_mz));
    const auto sklepy = core::rs().TAB_S;
    int start = 1;
    for (;;) {
        // LACZA is read again on each pass, so a saved change shows in the list at once.
        const auto l = lacza();
        std::vector<std::string> w;
        for (const auto& s : sklepy) {
            auto it = l.find(s.numer);
            const UstawieniaDoladowan u = it == l.end() ? UstawieniaDoladowan{} : it->second;
            // The automat column is blank for shops that are not computerised, whatever LACZA
            // holds.
            w.push_back(pad_right(s.nazwa, 20).substr(0, 20) + kKreska + pad_right(s.skomputeryzowany ? u.automat : "", 1) +
                        kKreska + pad_right(u.doladuj, 5) + kKreska + pad_left(u.kod, 5));
        }
        const WyborListy wb = lista(3, 20, 20, 58, S(" SKLEP                A DOST.   KOD"), w,
                                    S("ENTER:Ustawienia doładowań sklepu :F10:Koniec"_mz), {}, start);
        if (wb.pozycja == 0) break;
        // Keeps the cursor on the shop just edited.
        start = wb.pozycja;
        // Rows were built in shop-list order, so the 1-based position less one indexes the same
        // shop.
        const auto& s = sklepy[static_cast<std::size_t>(wb.pozycja - 1)];
        auto it = l.find(s.numer);
        ustaw_sklep(s, it == l.end() ? UstawieniaDoladowan{} : it->second);
    }
    core::REST_EK(zapis);
}

}  // namespace torva::stock
