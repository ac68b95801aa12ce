/*
 * Groups a day's sale lines into receipts and counts them in seven value brackets per register,
 * per hour band and for the whole day. The counts are then shown on a browsable screen that can
 * switch to hour bands and be printed. paragony_wg_kwot builds the ParagonyWgKwot from the open
 * HISTORIA table. liczby and procenty turn one PrzedzialyParagonow into fixed-width text, and
 * komorki and na_kolumny cut that text back into printer cells using the widths in kSzerokosciPol.
 */
#include "statistics/value_brackets.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/dates.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_printer.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_view.h"
#include "statistics/accent_list.h"
#include "statistics/shop_records.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

// Compares the value in hundredths against each upper limit, inclusively: 10.00 is 1000 and falls
// in bracket 0, 10.01 is 1001 and goes to bracket 1, and 150.00 is 15000, past every limit, so it
// gets 6.
int przedzial_paragonu(const Decimal& w) {
    static const std::array<std::int64_t, 6> kGranice{1000, 2000, 3000, 4000, 5000, 10000};
    const std::int64_t g = w.in(2);
    for (std::size_t i = 0; i < kGranice.size(); ++i)
        if (g <= kGranice[i]) return static_cast<int>(i);
    return 6;
}

namespace {

// Adds one receipt to its bracket count, to the total count, and to the value that the basket is
// later divided from.
void dodaj_paragon(PrzedzialyParagonow& p, int przedzial, const Decimal& w) {
    ++p.ile[static_cast<std::size_t>(przedzial)];
    ++p.razem;
    p.wartosc += w;
}

// Lays out seven 6-wide counts each followed by a space, the 7-wide total and a space, then the
// average receipt value (KOSZYK) to 2 places. That is 7 × 7 + 8 + 7 characters, the layout that
// kSzerokosciPol reads back.
std::string liczby(const PrzedzialyParagonow& p) {
    std::string s;
    for (long n : p.ile) s += devices::obraz_z(Decimal::whole(n), "999999") + " ";
    return s + devices::obraz_z(Decimal::whole(p.razem), "9999999") + " " +
           devices::obraz_z(Decimal::divide(p.wartosc, Decimal::whole(p.razem), 2), "9999.99");
}

std::string procenty(const PrzedzialyParagonow& p) {
    std::string s;
    // Each bracket's share of all receipts in percent; 3 receipts out of 12 give 300/12 = 25.00.
    for (long n : p.ile) s += devices::obraz_z(Decimal::divide(Decimal::whole(n * 100), Decimal::whole(p.razem), 2), "999.99") + " ";
    return s;
}

// The cells of a row's numbers as liczby() and procenty() lay them out.
constexpr std::array<std::size_t, 9> kSzerokosciPol{7, 7, 7, 7, 7, 7, 7, 8, 7};

// The cells right-aligned in their printed widths.
std::vector<std::string> komorki(const std::string& etykieta, const std::string& liczby) {
    std::vector<std::string> out{etykieta};
    std::size_t i = 0;
    for (std::size_t s : kSzerokosciPol) {
        // Each cell is cut at its running offset, trimmed and right-aligned to one less than its
        // width, because the width includes the separating space; cells beyond the text come out
        // blank.
        out.push_back(core::pad_left(i < liczby.size() ? core::ALLTRIM(liczby.substr(i, s)) : std::string(), s - 1));
        i += s;
    }
    return out;
}

// A screen row (label in 5 characters, then the numbers) as a printed row.
std::string na_kolumny(const std::string& w) {
    // The first five characters are the label (register or hour band), since the screen rows pad
    // that label to 5.
    const std::vector<std::string> k = komorki(core::ALLTRIM(w.substr(0, 5)), w.size() > 5 ? w.substr(5) : std::string());
    std::string out = core::pad_right(k[0], 5);
    for (std::size_t i = 1; i < k.size(); ++i) out += std::string("│"_mz) + k[i];
    return out;
}

}  // namespace

ParagonyWgKwot paragony_wg_kwot(const std::string& data) {
    ParagonyWgKwot out;
    xbase::Table* h = core::obszary().table("HISTORIA");
    if (!h) return out;
    // The current record is noted and visited again at the end, because walking the day's lines
    // moves the table.
    const std::uint32_t rekord = h->recno();
    const int fk = h->field_or_throw("KASA"), fp = h->field_or_throw("PARAGON"), fg = h->field_or_throw("GODZINA"),
              fw = h->field_or_throw("WARTOSC");
    std::string kasa, paragon, godzina;
    Decimal wartosc;
    bool jest = false;
    // Files the receipt being gathered, if any, under its register, its hour band and the day's
    // total. The hour comes from the first two digits of GODZINA: "07:45" goes to band 0, "08:10"
    // to band 1, "19:59" to band 12 and "20:05" to band 13. A text shorter than two characters
    // counts as hour 0.
    auto zamknij = [&] {
        if (!jest) return;
        const int p = przedzial_paragonu(wartosc);
        const int hh = godzina.size() >= 2 ? (godzina[0] - '0') * 10 + (godzina[1] - '0') : 0;
        const std::size_t b = static_cast<std::size_t>(hh < 8 ? 0 : hh >= 20 ? 13 : hh - 7);
        dodaj_paragon(out.kasy[kasa], p, wartosc);
        dodaj_paragon(out.godziny[b], p, wartosc);
        dodaj_paragon(out.wszystkie, p, wartosc);
    };
    linie_dnia(*h, data, [&](const xbase::Table& x) {
        const std::string_view k = x.raw(fk), p = x.raw(fp);
        // A new receipt starts whenever the register or receipt number differs from the previous
        // line, so one receipt's lines must come together in the table's order; its hour is the
        // one on its first line.
        if (!jest || k != kasa || p != paragon) {
            zamknij();
            kasa = std::string(k);
            paragon = std::string(p);
            godzina = std::string(x.raw(fg));
            wartosc = Decimal();
            jest = true;
        }
        wartosc += Decimal::from_field(x, fw);
    });
    // The last receipt has no later line to close it, so it is closed here.
    zamknij();
    if (rekord != 0 && rekord <= h->record_count()) h->go(rekord);
    return out;
}

void WG_KWOT_PARAGONY(const std::string& data) {
    const ParagonyWgKwot p = paragony_wg_kwot(data);
    const auto cd = core::STOD(data);
    const std::string pokaz = cd ? core::data_tekst(*cd) : data;
    if (p.wszystkie.razem == 0) {
        core::KOMUNIK({"Brak danych o paragonach", "z dnia " + pokaz});
        return;
    }
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& e = console::console().screen();
    const auto sd = sys::Date::parse(data);
    e.fill({1, 0, 23, 79}, ' ', console::parse_colour("W/N"));
    // The weekday name is put in front only when the date parses.
    const std::string tytul = (sd ? core::DNI_T()[static_cast<std::size_t>(sd->weekday())] + " " : std::string()) + pokaz +
                              std::string(" - PARAGONY WG WARTOŚCI "_mz);
    core::SROD(1, tytul);
    bool godzinami = false;
    for (;;) {
        std::vector<std::string> w;
        // Hour bands list all 14 rows, empty bands included; registers get one row each for those
        // met, in the map's text order.
        if (godzinami) {
            static const std::array<const char*, 14> kCzas{"do 8", " 8-9", "9-10", "10-11", "11-12", "12-13", "13-14",
                                                           "14-15", "15-16", "16-17", "17-18", "18-19", "19-20", "po20"};
            for (std::size_t b = 0; b < 14; ++b) w.push_back(core::pad_right(kCzas[b], 5) + liczby(p.godziny[b]));
        } else {
            for (const auto& [k, x] : p.kasy) w.push_back(core::pad_right(" " + core::ALLTRIM(k), 5) + liczby(x));
        }
        core::RamkaOptions ro;
        ro.colour = "B/W*";
        core::RAMKA(3, 0, 21, 79, ro);
        std::string naglowek = godzinami ? "Czas " : "KASA ";
        naglowek += "Do 10   10-20   20-30   30-40   40-50  50-100  100->    RAZEM  KOSZYK";
        e.put(4, 1, naglowek, console::parse_colour("B/W*"));
        // The day's total counts and bracket shares stay at the foot whichever grouping is listed.
        e.put(19, 1, "R-m  " + liczby(p.wszystkie), console::parse_colour("GR+/B"));
        e.put(20, 1, "%    " + procenty(p.wszystkie), console::parse_colour("GR+/B"));
        core::PODPO(godzinami ? "F2:Wydruk :F10:Koniec" : "F2:Wydruk :F5:Wg godzin :F10:Koniec");
        UkladListy u;
        u.gora = 5;
        u.lewa = 1;
        u.wierszy = 14;
        u.szerokosc = 78;
        u.klawisze = {console::key::F2, console::key::F5};
        ListaAkcentowana l(u, w);
        const int k = l.przegladaj();
        // F5 switches to hour bands once and redraws, with no key back to registers. Any other key
        // ends the screen, F2 printing first.
        if (k == console::key::F5 && !godzinami) {
            godzinami = true;
            continue;
        }
        if (k == console::key::F2) {
            // The view ends and goes to paper: its rows, the counts of all
            // registers and the brackets' shares.
            core::TabelaDoDruku d;
            if (const std::string sklep = core::ALLTRIM(core::rs().VEDUV); !sklep.empty()) d.naglowek = {{sklep}};
            d.tytul = core::ALLTRIM(tytul);
            d.tytuly_kolumn = {{godzinami ? "Czas" : "KASA"}, {"Do 10"}, {"10-20"}, {"20-30"}, {"30-40"}, {"40-50"},
                               {"50-100"}, {"100->"}, {"RAZEM"}, {"KOSZYK"}};
            d.bez_numerow = true;
            for (const auto& x : w) d.wiersze.push_back(na_kolumny(x));
            // The total rows are cut with komorki as well, so their cells line up with those of
            // the printed rows.
            d.sumy = {komorki("R-m", liczby(p.wszystkie)), komorki("%", procenty(p.wszystkie))};
            core::DRUKUJ_TAB(d);
        }
        return;
    }
}

}  // namespace torva::statistics
