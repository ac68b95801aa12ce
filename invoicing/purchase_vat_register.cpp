/*
 * Builds and prints the purchase VAT register. REJESTR_ZAKUPU asks for a period within one year
 * and opens DOWODY. dokumenty_zakupu reads the period's records through czytaj_dowod and keeps
 * those that w_rejestrze_zakupu accepts, and the suppliers are then loaded from DOSTAWCA into a
 * map keyed by SKROT. LISTA_ZAKUPU shows the documents and lets F8 rewrite a document's JPK marks
 * both in the table and in the copy in memory, so the printout shows the new marks. rejestr_zakupu
 * turns the copies into a Rejestr, with a left half for the document and supplier, a right half
 * for the amounts per rate slot, and the totals, which drukuj_rejestr prints after every work area
 * is closed.
 */
#include "invoicing/purchase_vat_register.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "invoicing/jpk_markings.h"
#include "invoicing/sales_register.h"
#include "purchasing/chain_screens.h"
#include "sales/loyalty_kit.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>

namespace torva::invoicing {

using namespace text::literals;
using core::Decimal;

// The file's own helpers (the folder's sources are compiled in batches).
namespace rejestr_zakupu_ {
namespace {

// The width of every amount cell and total in the right half.
constexpr int kKwota = 11;

// A zero amount gives an empty cell, so the register shows blanks instead of 0.00.
std::string kwota(const Decimal& d) { return d.is_zero() ? std::string() : d.str(kKwota, 2); }

// Keeps at most n leading characters: names and addresses are cut to 40 and identifiers to 13.
std::string cut(const std::string& s, std::size_t n) { return s.substr(0, std::min(s.size(), n)); }

// The rate slots of the printout: first, second, third, and the fourth
// while the VAT table enables it or a document has an amount at it.
std::vector<int> sloty(const core::TabVatu& tab, bool czwarta) {
    std::vector<int> s{0, 1, 2};
    // czwarta comes from rejestr_zakupu and is true when any document has a net or tax at slot 3.
    // With the flag off and no such document the slots are 0, 1 and 2, which gives six rate
    // columns.
    if (tab.flaga || czwarta) s.push_back(3);
    return s;
}

// The left half's columns. The fields are top head, bottom head, width, right alignment and
// drawing width. The first date's head depends on the period's start: a period from 20140101 on
// prints "dostawy", an earlier one "faktury".
std::vector<KolumnaRejestru> L(const sys::Date& od) {
    // From 2014 the first date is the delivery's.
    const bool dostawy = od.text() > "20131231";
    // The supplier column is 81 wide because its cell is the name padded to 40, a line break shown
    // as one blank, and an address of up to 40 characters: 40 + 1 + 40 = 81. In the drawing the
    // column is 36 wide.
    return {{"Lp", "", 5, true},
            {"Data", dostawy ? "dostawy" : "faktury", 10},
            {"Data", std::string("wpływu"_mz), 10},
            {"Nr faktury", "", 16},
            {"Dostawca", "", 81, false, 36},
            {"Nr identyf.", "", 13},
            {std::string("Wartość"_mz), "brutto", 12, true}};
}

// The right half's columns: Lp, packaging, gross, exempt and 0 %, then a net and a VAT column for
// each slot, headed with the slot's rate from the VAT table plus "%", and the 15-wide JPK column.
// With three slots that makes 5 + 6 + 1 = 12 columns.
std::vector<KolumnaRejestru> P(const core::TabVatu& tab, bool czwarta) {
    std::vector<KolumnaRejestru> k{{"Lp", "", 5, true},
                                   {"Zakup", std::string("opakowań"_mz), kKwota, true, 10},
                                   {std::string("Wartość"_mz), "brutto", kKwota, true, 10},
                                   {"Zwolnione", "", kKwota, true, 10},
                                   {"Stawka", "0%", kKwota, true, 10}};
    for (int s : sloty(tab, czwarta)) {
        const std::string st = core::ALLTRIM(tab.stawki[static_cast<std::size_t>(s)]) + "%";
        k.push_back({"Netto", st, kKwota, true, 10});
        k.push_back({"VAT", st, kKwota, true, 10});
    }
    k.push_back({"Dodatkowe ozn.", "dla JPK", 15});
    return k;
}

// One row per document, numbered from 1 in the documents' order. A supplier code missing from the
// map gives an empty DostawcaRejestru, so the name, address and number cells stay blank. The
// receipt date falls back to the document date when DATA_FA is empty.
std::vector<WierszRejestru> wiersze(const std::vector<DokumentZakupuRejestru>& dok,
                                    const std::map<std::string, DostawcaRejestru>& dostawcy, const core::TabVatu& tab,
                                    bool czwarta) {
    std::vector<WierszRejestru> out;
    int lp = 0;
    for (const auto& d : dok) {
        ++lp;
        DostawcaRejestru s;
        if (auto it = dostawcy.find(d.kontrahent); it != dostawcy.end()) s = it->second;
        WierszRejestru w;
        // LEWA_STRONA: the document and its supplier.
        w.lewe = {std::to_string(lp) + ".",
                  data_rejestru(d.data),
                  data_rejestru(d.data_fa.empty() ? d.data : d.data_fa),
                  (d.rodzaj == 'V' || d.rodzaj == 'v' ? "VAT " : "") + d.numer,
                  core::pad_right(cut(s.nazwa, 40), 40) + "\n" + cut(s.adres, 40),
                  cut(s.numer, 13),
                  d.brutto().str(12, 2)};
        // PRAWA_STRONA: the amounts.
        w.prawe = {std::to_string(lp) + ".", kwota(d.zakup_o), kwota(d.brutto()), kwota(d.POLE_XFAKTURA(5)),
                   kwota(d.POLE_XFAKTURA(4))};
        // This must use the same sloty call as P with the same czwarta, or the amounts would shift
        // under the wrong rate heads.
        for (int sl : sloty(tab, czwarta)) {
            w.prawe.push_back(kwota(d.POLE_XFAKTURA(sl)));
            w.prawe.push_back(kwota(d.vat[sl]));
        }
        // Width 15 matches the JPK column that P declares.
        w.prawe.push_back(DANE_DLA_JPK_ZAKUP(d.dod_jpk, 15));
        out.push_back(std::move(w));
    }
    return out;
}

// The trimmed name of the shop whose number equals NRMAG, or empty when no shop on the list
// matches.
std::string nazwa_sklepu() {
    const auto& r = core::rs();
    for (const auto& s : r.LISTA_SKLEPOW)
        if (s.numer == r.NRMAG) return core::ALLTRIM(s.nazwa);
    return {};
}

// The register's documents in a list before the printout: F8 sets the
// purchase marks of the document under the cursor (DOWODY.DOD_JPK, under a
// record lock of the table open as `alias`) and the list shows them; ENTER
// or F5 goes on to the printout; Esc or F10 leaves (false).
bool LISTA_ZAKUPU(std::vector<DokumentZakupuRejestru>& dok, const std::string& alias) {
    namespace key = console::key;
    auto& wa = core::obszary();
    int wybor = 0;
    for (;;) {
        // The rows are rebuilt on every pass, so after F8 the changed marks show at once.
        std::vector<std::string> wiersze;
        for (const auto& d : dok)
            wiersze.push_back(" " + data_rejestru(d.data) + " " + core::pad_right(d.numer, 14).substr(0, 14) + " " +
                              core::pad_right(d.kontrahent, 10).substr(0, 10) + " " + d.brutto().str(12, 2) + " " +
                              DANE_DLA_JPK_ZAKUP(d.dod_jpk, 15));
        const auto hint = core::PODPO("ENTER:Wydruk rejestru :F8:Dodatkowe oznaczenia dla JPK :F10:Rezygnacja i powrót"_mz,
                                      true, true);
        // lista returns the key that ended it and leaves the cursor position in wybor, so the list
        // reopens on the same document.
        const int k = sales::lojalnosc::lista(5, 2, 20, 77, "    DATA     NUMER          DOSTAWCA         BRUTTO  OZN. JPK",
                                              wiersze, wybor, {key::F8, key::F5, key::Enter});
        core::REST_EK(hint);
        if (k == key::F8 && wybor >= 0 && wybor < static_cast<int>(dok.size())) {
            DokumentZakupuRejestru& d = dok[static_cast<std::size_t>(wybor)];
            // The stored marks are padded to the full 10 characters before the editor gets them,
            // and row set 0 offers every purchase marking.
            const std::string wynik = DODATKOWE_OZNACZENIA_JPK_ZAKUP(core::pad_right(d.dod_jpk, kZnakiJpkZakupu), 0);
            // The list works on copies, so the DOWODY area is selected again by its alias and
            // moved to the document's own record number before anything is written.
            wa.select(alias);
            xbase::Table* t = wa.table();
            t->go(d.rekord);
            // The field and the copy are updated only when the lock succeeds. Otherwise the
            // document keeps its old marks and the list is simply shown again.
            if (core::CHRON_REK(5)) {
                core::ustaw_pole(*t, "DOD_JPK", wynik);
                core::ODBLOK();
                d.dod_jpk = wynik;
            }
            continue;
        }
        // F5 or ENTER goes on to the printout. Esc, F10 or any other ending key returns false.
        return k == key::F5 || k == key::Enter;
    }
}

}  // namespace
}  // namespace rejestr_zakupu_

namespace rz_ = rejestr_zakupu_;

// Slots 4 and 5 are the 0 % and exempt nets, and any other slot is clamped to 0-3, so -1 reads
// slot 0 and 9 reads slot 3. Example: faktura[1] = 0 and kwota[1] = 12.30 give 12.30, while
// faktura[1] = 12.00 gives 12.00.
Decimal DokumentZakupuRejestru::POLE_XFAKTURA(int slot) const {
    if (slot == 4) return faktura_0.is_zero() ? kwota_0 : faktura_0;
    if (slot == 5) return faktura_zw.is_zero() ? kwota_zw : faktura_zw;
    const auto i = static_cast<std::size_t>(std::clamp(slot, 0, 3));
    return faktura[i].is_zero() ? kwota[i] : faktura[i];
}

Decimal DokumentZakupuRejestru::brutto() const {
    Decimal b(0, 2);
    // Nets at slots 0-5 plus the four taxes. Example: a net of 100.00 at slot 0 and a VAT of 22.00
    // give 122.00.
    for (int s = 0; s < 6; ++s) b = b + POLE_XFAKTURA(s);
    for (int s = 0; s < 4; ++s) b = b + vat[s];
    return b.rounded(2);
}

DokumentZakupuRejestru czytaj_dowod(const xbase::Table& t) {
    DokumentZakupuRejestru d;
    d.rekord = t.recno();
    const std::string v = core::pole(t, "CZY_V");
    // An empty CZY_V becomes a blank kind, which no register kind matches.
    d.rodzaj = v.empty() ? ' ' : v[0];
    d.numer = core::ALLTRIM(core::pole(t, "NUMER"));
    d.kontrahent = core::ALLTRIM(core::pole(t, "KONTRAHENT"));
    d.dod_jpk = core::pole(t, "DOD_JPK");
    d.ster = core::pole(t, "STER");
    // A date that does not parse becomes an empty Date, and w_rejestrze_zakupu then leaves the
    // document out.
    d.data = sys::Date::parse(core::ALLTRIM(core::pole(t, "DATA"))).value_or(sys::Date{});
    d.data_fa = sys::Date::parse(core::ALLTRIM(core::pole(t, "DATA_FA"))).value_or(sys::Date{});
    d.zakup_t = core::liczba(t, "ZAKUP_T");
    d.zakup_o = core::liczba(t, "ZAKUP_O");
    // The field suffixes in slot order 0-3, the same order that POLE_XFAKTURA and the rate columns
    // use.
    const char* rate[4] = {"22", "7", "3", "17"};
    for (int i = 0; i < 4; ++i) {
        d.faktura[i] = core::liczba(t, std::string("FAKTURA_") + rate[i]);
        d.kwota[i] = core::liczba(t, std::string("KWOTA_") + rate[i]);
        d.vat[i] = core::liczba(t, std::string("VAT_") + rate[i]);
    }
    d.faktura_0 = core::liczba(t, "FAKTURA_0");
    d.kwota_0 = core::liczba(t, "KWOTA_0");
    d.faktura_zw = core::liczba(t, "FAKTURA_ZW");
    d.kwota_zw = core::liczba(t, "KWOTA_ZW");
    return d;
}

bool rodzaj_rejestru_zakupu(char rodzaj, const std::string& firma) {
    if (rodzaj == 'V') return true;
    // The firm name is compared after mz_upper, so the case of its letters does not matter.
    return rodzaj == 'D' && core::mz_upper(firma).find("VESTRAN") != std::string::npos;
}

bool w_rejestrze_zakupu(const DokumentZakupuRejestru& d, const sys::Date& od, const sys::Date& do_,
                        const std::string& firma) {
    return !d.data.empty() && d.data >= od && d.data <= do_ && core::ALLTRIM(d.ster).empty() &&
           (!d.zakup_t.is_zero() || !d.zakup_o.is_zero()) && rodzaj_rejestru_zakupu(d.rodzaj, firma);
}

std::vector<DokumentZakupuRejestru> dokumenty_zakupu(xbase::Table& t, const sys::Date& od, const sys::Date& do_,
                                                     const std::string& firma) {
    xbase::TagOptions o;
    // The period's bounds go into the filter expression as quoted text, so only that period's
    // records are walked, in DATA order. w_rejestrze_zakupu still checks each date along with the
    // other rules.
    o.condition = "DATA >= \"" + od.text() + "\" .AND. DATA <= \"" + do_.text() + "\"";
    const int przed = t.order();
    t.create_temporary_order("DATA", o);
    std::vector<DokumentZakupuRejestru> out;
    for (t.go_top(); !t.eof(); t.skip()) {
        DokumentZakupuRejestru d = czytaj_dowod(t);
        if (w_rejestrze_zakupu(d, od, do_, firma)) out.push_back(std::move(d));
    }
    t.drop_temporary_order();
    // The caller's order is restored after the temporary one is dropped.
    t.set_order(przed);
    return out;
}

Rejestr rejestr_zakupu(const std::vector<DokumentZakupuRejestru>& dok,
                       const std::map<std::string, DostawcaRejestru>& dostawcy, const sys::Date& od, const sys::Date& do_,
                       const core::TabVatu& tab, const std::string& podatnik) {
    bool czwarta = false;
    // Any net or tax at slot 3 turns on the fourth rate's columns even when the VAT table does not
    // enable them.
    for (const auto& d : dok) czwarta = czwarta || !d.POLE_XFAKTURA(3).is_zero() || !d.vat[3].is_zero();
    Rejestr r;
    r.podatnik = podatnik;
    r.tytul = "REJESTR ZAKUPU  ( " + data_rejestru(od) + " - " + data_rejestru(do_) + " )";
    r.lewe = rz_::L(od);
    r.prawe = rz_::P(tab, czwarta);
    r.wiersze = rz_::wiersze(dok, dostawcy, tab, czwarta);
    // K_L and K_P: the totals.
    Decimal brutto(0, 2), opak(0, 2), zw(0, 2), zero(0, 2), netto[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}},
        vat[4]{{0, 2}, {0, 2}, {0, 2}, {0, 2}};
    for (const auto& d : dok) {
        brutto = brutto + d.brutto();
        opak = opak + d.zakup_o;
        zw = zw + d.POLE_XFAKTURA(5);
        zero = zero + d.POLE_XFAKTURA(4);
        for (int i = 0; i < 4; ++i) {
            netto[i] = netto[i] + d.POLE_XFAKTURA(i);
            vat[i] = vat[i] + d.vat[i];
        }
    }
    r.zamkniecie = std::string("O  G  Ó  Ł  E  M"_mz);
    // The label covers the first six left columns (Lp up to Nr identyf.), so suma_lewa[0] lands
    // under the seventh column, the gross value.
    r.od_lewej = 6;
    r.suma_lewa = {brutto.str(12, 2)};
    auto s = [](const Decimal& d) { return d.str(rz_::kKwota, 2); };
    // The order must follow P after its Lp column: packaging, gross, exempt, 0 %, then net and VAT
    // per slot. The printout puts an empty cell under Lp itself.
    r.suma_prawa = {s(opak), s(brutto), s(zw), s(zero)};
    for (int i : rz_::sloty(tab, czwarta)) {
        r.suma_prawa.push_back(s(netto[i]));
        r.suma_prawa.push_back(s(vat[i]));
    }
    return r;
}

void REJESTR_ZAKUPU() {
    core::Wykonywana wyk("REJESTR_ZAKUPU", __LINE__);
    auto& r = core::rs();
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::SROD(2, std::string("  WYDRUK REJESTRU ZAKUPÓW  "_mz), core::SrodStyle::Shadowed);
    purchasing::ZasadyOkresu z;
    z.wiersz = 5;
    z.lewa = 22;
    z.tekst = " OD DNIA " + std::string(10, ' ') + " DO " + std::string(10, ' ') + " ";
    z.pole_od = 9;
    z.pole_do = 23;
    z.ten_sam_rok = true;
    std::string od_t, do_t;
    if (!purchasing::okres(z, od_t, do_t)) return;
    const sys::Date od = *sys::Date::parse(od_t), do_ = *sys::Date::parse(do_t);
    // The VAT rates are taken for the period's start date.
    const core::TabVatu tab = core::U_TAB_VATU(od.text());
    auto& wa = core::obszary();
    wa.close_all();
    wa.select(0);
    if (!core::OTWORZ_DBF(r.SCIEZKA + "DOWODY", true, 5)) return;
    auto dok = dokumenty_zakupu(*wa.table(), od, do_, r.FIRMA);
    // With no documents the message is shown and DOSTAWCA is never opened.
    if (dok.empty()) {
        core::KOMUNIK({"Brak danych"});
        wa.close_all();
        return;
    }
    // DOWODY's alias is kept so that LISTA_ZAKUPU can select that area again after DOSTAWCA has
    // been opened in another one.
    const std::string dowody = wa.alias();
    std::map<std::string, DostawcaRejestru> dostawcy;
    wa.select(0);
    if (!core::OTWORZ_DBF(core::ROZNICE() + "DOSTAWCA", true, 5)) {
        wa.close_all();
        return;
    }
    xbase::Table* t = wa.table();
    // The map is keyed by the trimmed SKROT. When two records share a SKROT, the one read last
    // wins.
    for (t->go_top(); !t->eof(); t->skip())
        dostawcy[core::ALLTRIM(core::pole(*t, "SKROT"))] = {core::ALLTRIM(core::pole(*t, "NAZWAODB")),
                                                          core::ALLTRIM(core::pole(*t, "ADRES")),
                                                          core::ALLTRIM(core::pole(*t, "NUMER"))};
    if (!rz_::LISTA_ZAKUPU(dok, dowody)) {
        wa.close_all();
        return;
    }
    // The printout works only from memory, so every table is closed before it starts.
    wa.close_all();
    const std::string podatnik = "PODATNIK : " + core::ALLTRIM(r.FIRMA) + " " + rz_::nazwa_sklepu();
    drukuj_rejestr(rejestr_zakupu(dok, dostawcy, od, do_, tab, podatnik), "REJESTR ZAKUPU", data_rejestru(od),
                   data_rejestru(do_));
}

}  // namespace torva::invoicing
