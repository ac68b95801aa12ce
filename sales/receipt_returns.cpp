/*
 * Records returns of history receipt lines and prints the returns of a period. zapisz_zwrot locks
 * the HISTORIA record and then the ZWROTY file, writes the return date and quantity into the
 * history line, then finds or appends the matching ZWROTY record and copies every same-named field
 * into it; both locks are released on each way out, a thrown error included. WYDRUK_REKLAMACJI
 * opens ZWROTY when no area holds it, asks the period and layout through GORA_REKLAMACJE, walks
 * ZWROTY by return date and prints the kept rows with value, VAT and net totals.
 */
#include "sales/receipt_returns.h"

#include "console/console.h"
#include "console/form.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "core/vat_amounts.h"
#include "sales/goods_lookup.h"
#include "sales/receipt_lists.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <cstdlib>

namespace torva::sales {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::pad_left;
using core::pad_right;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// A field the table lacks reads as zero at the asked scale instead of throwing, so a ZWROTY
// without that column still sums.
Decimal liczba(const xbase::Table& t, std::string_view pole, int skala = 2) {
    const int f = t.field_index(pole);
    return f < 0 ? Decimal(0, skala) : Decimal::from_field(t, f);
}

std::string klucz_zwrotu(const LiniaParagonu& l) {
    // Date, register digit and receipt as stored, then the position right-aligned in 3 (position 7
    // gives "  7"); zapisz_zwrot seeks it exactly under the ZWROTY order.
    return l.data + l.kasa + l.paragon + pad_left(std::to_string(l.pozycja), 3);
}

// Every field of the history's current record into the same-named fields of
// the ZWROTY record.
void przepisz(const xbase::Table& h, xbase::Table& z) {
    for (int i = 0; i < h.field_count(); ++i) {
        // History fields ZWROTY lacks are skipped (index below 0); ZWROTY fields the history lacks
        // keep whatever they held.
        const int f = z.field_index(h.fields()[i].name);
        if (f >= 0) z.set_raw(f, h.raw(i));
    }
}

// The VAT in a gross value at the rate of a VAT label ("23", "8", "ZW": 0).
Decimal vat_w(Decimal brutto, const std::string& etykieta) {
    const int stawka = std::atoi(ALLTRIM(etykieta).c_str());
    // Any label without a positive leading number gives zero VAT.
    if (stawka <= 0) return Decimal(0, 2);
    return core::vat_w_brutto(brutto, Decimal::whole(stawka));
}

// GORA_REKLAMACJE: the period and the layout; false when the operator left.
// Layout 1 returns and complaints, 2 cashier errors, 3 all.
bool GORA_REKLAMACJE(std::string& od, std::string& do_, int& uklad) {
    auto& s = console::console().screen();
    // The whole screen is saved before the frame and restored right after the form, before the
    // layout chooser draws its own window.
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(6, 22, 10, 57, ro);
    const console::Attr a = console::parse_colour("W+/B");
    s.put(6, 25, S(" WYDRUK REKLAMACJI W OKRESIE "), console::parse_colour("GR+/B"));
    s.put(8, 24, "OD", a);
    s.put(8, 42, "DO", a);
    sys::Date p = sys::today(), k = sys::today();
    std::vector<console::Field> f{console::Field::day(8, 27, p), console::Field::day(8, 45, k)};
    f[0].when = [] {
        core::PODPO("Wpisz datę początkową okresu wydruku"_mz);
        return true;
    };
    f[1].when = [] {
        core::PODPO("Wpisz datę końcową okresu wydruku"_mz);
        return true;
    };
    f[0].valid = [&] { return !p.empty(); };
    // The end date may equal the start but not precede it.
    f[1].valid = [&] { return !k.empty() && !(k < p); };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(e);
    if (!ok) return false;
    od = p.text();
    do_ = k.text();
    uklad = core::maly_wybor(" WYDRUK ", {S(" ZWROTY, REKLAMACJE TOWARÓW  "_mz), S(" POMYŁKI NA KASIE FISKALNEJ  "_mz),
                                          S(" ZWROTY, REKLAMACJE, POMYŁKI "_mz)});
    // A layout of 0, nothing chosen, ends as if the operator left.
    return uklad != 0;
}

}  // namespace

bool zapisz_zwrot(std::uint32_t rekord, const std::string& data_zw, Decimal ilosc_zw, bool pomylka) {
    auto& wa = core::obszary();
    xbase::Table* h = wa.table("HISTORIA");
    xbase::Table* z = wa.table("ZWROTY");
    if (!h || !z) throw std::logic_error("a return needs the history and ZWROTY open");
    // The history is moved to the record before the lock is asked, so the record lock is taken
    // with that record current.
    h->go(rekord);
    wa.select("HISTORIA");
    bool mam = core::CHRON_REK(5);
    if (mam) {
        wa.select("ZWROTY");
        // The history's record lock comes first, then the ZWROTY file lock; when the second fails
        // the first is let go, so nothing stays held.
        mam = core::CHRON_DBF(5);
        if (!mam) core::ODBLOK("HISTORIA");
    }
    if (!mam) {
        core::KOMUNIK({S("Zwrot nie został zarejestrowany"_mz), S("dane są zajęte na innym stanowisku"_mz)});
        return false;
    }
    try {
        h->go(rekord);
        h->set_text(h->field_or_throw("DATA_ZW"), data_zw);
        ilosc_zw.to_field(*h, h->field_or_throw("ILOSC_ZW"));
        // Read after DATA_ZW and ILOSC_ZW are set, so the copy into ZWROTY carries the new return
        // values.
        const LiniaParagonu l = linia_historii(*h);
        z->set_order("ZWROTY");
        const bool jest = z->seek(klucz_zwrotu(l), false) && !z->eof();
        // An existing ZWROTY record is always rewritten, so a quantity of 0 zeroes its ILOSC_ZW; a
        // missing one is appended only for a nonzero quantity.
        if (jest || !ilosc_zw.is_zero()) {
            if (!jest && z->append_blank() != xbase::LockStatus::Ok)
                throw std::runtime_error("ZWROTY refused an append under its file lock");
            przepisz(*h, *z);
            z->set_text(z->field_or_throw("POMYLKA"), pomylka ? "*" : " ");
        }
    } catch (...) {
        core::ODBLOK("ZWROTY");
        core::ODBLOK("HISTORIA");
        throw;
    }
    core::ODBLOK("ZWROTY");
    core::ODBLOK("HISTORIA");
    return true;
}

void WYDRUK_REKLAMACJI() {
    const auto& r = core::rs();
    auto& wa = core::obszary();
    // The selected area is kept; otwarta stays 0 when ZWROTY was open already.
    const int bylo = wa.selected();
    int otwarta = 0;
    if (!wa.table("ZWROTY")) {
        wa.select(0);
        core::OpcjeOtwarcia o;
        o.alias = "ZWROTY";
        if (!core::OTWORZ_DBF(r.SCIEZKA + "ZWROTY", true, 5, o)) return;
        otwarta = wa.selected();
    }
    struct Zamknij {
        int obszar, bylo;
        // On each way out, early returns included, the remembered area is selected again and
        // close_each gets the area opened here.
        ~Zamknij() noexcept(false) {
            core::obszary().select(bylo);
            core::obszary().close_each({obszar});
        }
    } zamknij{otwarta, bylo};
    std::string od, do_;
    int uklad = 0;
    if (!GORA_REKLAMACJE(od, do_, uklad)) return;
    xbase::Table& z = *wa.table("ZWROTY");
    const int fdata = z.field_or_throw("DATA_ZW");
    z.set_order("ZWROT_ZW");
    // Soft seek: on the first return dated at or after od; the loop ends at the first record dated
    // after do_, so it reads only the period when ZWROT_ZW leads with DATA_ZW.
    z.seek(od, true);
    core::TabelaDoDruku t;
    Decimal wartosc(0, 2), vat(0, 2);
    const std::string k = S("│"_mz);
    for (; !z.eof() && z.text(fdata) <= do_; z.skip()) {
        if (z.deleted()) continue;
        const Decimal ilosc = liczba(z, "ILOSC_ZW", 3);
        // Lines whose returned quantity is zero are left out.
        if (ilosc.is_zero()) continue;
        const bool pomylka = core::pole(z, "POMYLKA") == "*";
        // Layout 1 skips cashier errors, layout 2 keeps only them, layout 3 keeps every row.
        if ((uklad == 1 && pomylka) || (uklad == 2 && !pomylka)) continue;
        // Value is quantity times price rounded to 2 places: 1.234 × 2.00 = 2.468 gives 2.47.
        const Decimal cena = liczba(z, "CENA"), w = (ilosc * cena).rounded(2), v = vat_w(w, core::pole(z, "VAT"));
        wartosc += w;
        vat += v;
        const std::string kod = core::pole(z, "KOD");
        xbase::Table* ma = wa.table(r.KARTOTEKA);
        // The name is read only when the goods cards and KODY are open and the code is found;
        // otherwise it stays blank.
        const std::string nazwa =
            ma && wa.table("KODY") && SZUKAJ_W_MA(kod) ? ALLTRIM(core::pole(*ma, "NAZWA")) : std::string();
        t.wiersze.push_back(data_pokaz(z.text(fdata)) + k + pad_left(kasa_pokaz(core::pole(z, "KASA")), 2) + k +
                            pad_left(ALLTRIM(core::pole(z, "PARAGON")), 4) + k + pad_right(core::pole(z, "NUMER_FA"), 10) + k +
                            pad_right(ALLTRIM(kod), 13) + k + pad_right(nazwa, 24) + k + ilosc.str(9, 3) + k +
                            cena.str(9, 2) + k + w.str(10, 2) + k + pad_left(ALLTRIM(core::pole(z, "VAT")), 3));
    }
    if (t.wiersze.empty()) {
        core::KOMUNIK({"BRAK DANYCH"});
        return;
    }
    const std::string_view tytuly[] = {"ZWROTY, REKLAMACJE TOWARÓW"_mz, "POMYŁKI NA KASIE FISKALNEJ"_mz,
                                       "ZWROTY, REKLAMACJE, POMYŁKI"_mz};
    // uklad picks the title in the order the chooser offered the layouts.
    t.tytul = S(tytuly[uklad - 1]) + " " + data_pokaz(od) + " - " + data_pokaz(do_);
    t.tytuly_kolumn = {{"DATA"},  {"K"},     {"PARAG"},  {"FAKTURA"}, {"KOD"}, {"NAZWA"},
                       {S("ILOŚĆ"_mz)}, {"CENA"}, {S("WARTOŚĆ"_mz)}, {"VAT"}};
    auto suma = [](const std::string& etykieta, Decimal x) {
        // Ten cells match the ten columns: the label under DATA and the amount under WARTOŚĆ
        // (index 8).
        std::vector<std::string> w(10);
        w[0] = etykieta;
        w[8] = x.str(10, 2);
        return w;
    };
    // Net is the gross total less the VAT total.
    t.sumy = {suma("RAZEM", wartosc), suma("VAT", vat), suma("NETTO", wartosc - vat)};
    t.naglowek = {{"F"}, {"Z"}};
    core::DRUKUJ_TAB(t);
}

}  // namespace torva::sales
