/*
 * Two browsing screens over the supplier offer tables. DOPUSZCZONE_TOWARY lists the common
 * suppliers that have offers in OD_KOGO, linked through their tax number in KTO, and lets the user
 * page through each supplier's offered goods. KTO_DOSTARCZA takes a barcode and lists the offers
 * for it, cheapest first. Each screen opens its tables through otworz in work area 0 and closes
 * them on every exit through a local object's destructor. OD_KOGO rows become Oferta values:
 * STER_1 "*" marks a designated offer, and "Z" or "z" marks an offer to use only in an emergency.
 * KTO maps an offer's supplier code to a tax number, and DOSTAWCA maps that number to a name.
 */
#include "purchasing/supplier_offers.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/barcodes.h"
#include "core/choosers.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/goods_lookup.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;
using catalogue::pole;

namespace {

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
// Turns a colour text such as "W+/B" into a screen attribute.
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// Selects area 0, then opens the file under the alias with its index. Passing nullptr leaves the
// order as it is; otherwise it fails when the named order can't be set.
bool otworz(const char* plik, const char* alias, const char* porzadek) {
    auto& o = core::obszary();
    o.select(0);
    core::OpcjeOtwarcia op;
    op.alias = alias;
    op.indeks = true;
    if (!core::OTWORZ_DBF(plik, true, 5, op)) return false;
    return !porzadek || o.table(alias)->set_order(porzadek);
}

// One offer of OD_KOGO: STER_1 is read where the table has it.
struct Oferta {
    std::string kod, nazwa, dostawca, znak;
    Decimal cena;
};
// CENA is read with field_or_throw, so a table without that field throws instead of giving zero.
Oferta oferta(const xbase::Table& t) {
    return {pole(t, "KOD"), pole(t, "NAZWA"), pole(t, "DOSTAWCA"), pole(t, "STER_1"),
            Decimal::from_field(t, t.field_or_throw("CENA"))};
}
bool wyznaczony(const Oferta& o) { return o.znak == "*"; }
bool awaryjny(const Oferta& o) { return o.znak == "Z" || o.znak == "z"; }

// The offers of one barcode, cheapest first (OD_KOGO in its CENA order).
std::vector<Oferta> oferty_kodu(xbase::Table& od_kogo, const std::string& kod) {
    std::vector<Oferta> out;
    // Codes are padded to 13 characters to match KOD. This leaves OD_KOGO in CENA order, so every
    // DOSTAWCA scan below sets its own order first.
    const std::string k = core::pad_right(kod, 13);
    od_kogo.set_order("CENA");
    for (od_kogo.seek(xbase::Value::of_text(k)); !od_kogo.eof() && pole(od_kogo, "KOD") == k; od_kogo.skip())
        out.push_back(oferta(od_kogo));
    return out;
}

// The name of the supplier behind an offer code: KTO gives its tax number,
// the common supplier table the name (KTO's own name when it is not there).
std::string nazwa_dostawcy(xbase::Table& kto, xbase::Table& dostawca, const std::string& kod) {
    kto.set_order("DOSTAWCA");
    if (!kto.seek(xbase::Value::of_text(kod), false, true)) return std::string();
    const std::string nip = core::BEZ_KRESEK(pole(kto, "NUMER"));
    dostawca.set_order("NIP");
    if (!nip.empty() && dostawca.seek(xbase::Value::of_text(nip), false, true)) return pole(dostawca, "NAZWA");
    return pole(kto, "NAZWA");
}

}  // namespace

void DOPUSZCZONE_TOWARY() {
    auto& o = core::obszary();
    struct Zamknij {
        // The destructor closes the logged areas on every return, including a failed open.
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    if (!otworz("DOSTAWCA", "DOSTAWCA", nullptr) || !otworz("KTO", "KTO", "KTO") || !otworz("OD_KOGO", "OD_KOGO", "DOSTAWCA"))
        return;
    xbase::Table& dost = *o.table("DOSTAWCA");
    xbase::Table& kto = *o.table("KTO");
    xbase::Table& od_kogo = *o.table("OD_KOGO");
    struct Dostawca {
        std::string wiersz, kod;
    };
    std::vector<Dostawca> dostawcy;
    // Walks DOSTAWCA in record order. Suppliers are left out when NUMER has no digits, when KTO
    // doesn't know the tax number, or when they have no offers.
    dost.set_order(0);
    for (dost.go_top(); !dost.eof(); dost.skip()) {
        std::string nip;
        for (char c : pole(dost, "NUMER"))
            if (c >= '0' && c <= '9') nip += c;
        if (nip.empty()) continue;
        kto.set_order("KTO");
        if (!kto.seek(xbase::Value::of_text(nip), false, true)) continue;
        const std::string kod = pole(kto, "DOSTAWCA");
        std::size_t ile = 0;
        // Counts the offers by supplier code, relying on the DOSTAWCA order set when OD_KOGO was
        // opened.
        for (od_kogo.seek(xbase::Value::of_text(kod)); !od_kogo.eof() && pole(od_kogo, "DOSTAWCA") == kod; od_kogo.skip()) ++ile;
        if (ile == 0) continue;
        // The row shows the name padded to 20, a rule and the offer count right-aligned to 5; e.g.
        // 7 offers show as "    7".
        dostawcy.push_back({core::pad_right(pole(dost, "NAZWA"), 20) + kKreska + core::pad_left(std::to_string(ile), 5), kod});
    }
    if (dostawcy.empty()) {
        core::KOMUNIK({"Brak danych"});
        return;
    }
    std::stable_sort(dostawcy.begin(), dostawcy.end(),
                     [](const Dostawca& a, const Dostawca& b) { return a.wiersz.substr(0, 3) < b.wiersz.substr(0, 3); });
    std::vector<std::string> wiersze;
    for (const auto& d : dostawcy) wiersze.push_back(d.wiersz);

    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 0, 21, 27, ro);
    ekran().put(3, 1, core::pad_right(" DOSTAWCA", 26), kol("GR+/B"));
    core::RAMKA(2, 28, 21, 79, ro);
    ekran().put(3, 29, core::pad_right(T(" KOD          │ NAZWA TOWARU U DOSTAWCY"_mz), 50), kol("GR+/B"));
    core::PODPO(T("ENTER:Na listę dopuszczonych towarów tego dostawcy :F10:Koniec i powrót do MENU"_mz));
    // The first ten offers of a supplier in the right box.
    auto pokaz_oferty = [&](const std::string& kod) {
        od_kogo.set_order("DOSTAWCA");
        // Shows at most ten offers on rows 5 to 14, with designated offers highlighted, then
        // blanks the rows up to 20 to clear the previous supplier's rows.
        int w = 0;
        for (od_kogo.seek(xbase::Value::of_text(kod)); !od_kogo.eof() && pole(od_kogo, "DOSTAWCA") == kod && w < 10;
             od_kogo.skip(), ++w) {
            const Oferta of = oferta(od_kogo);
            ekran().put(5 + w, 29, core::pad_right(" " + of.kod + kKreska + " " + of.nazwa, 50),
                        wyznaczony(of) ? kol("GR+/B") : kol("W+/B"));
        }
        for (; w < 16; ++w) ekran().put(5 + w, 29, std::string(50, ' '), kol("W+/B"));
    };
    int start = 1;
    for (;;) {
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        // Each chooser call redraws the right box for the highlighted supplier before the shared
        // helper decides whether to go on or leave.
        lo.handler_fn = [&](int tryb, int poz, int row) {
            if (poz >= 1 && poz <= static_cast<int>(dostawcy.size())) pokaz_oferty(dostawcy[static_cast<std::size_t>(poz - 1)].kod);
            return core::wybor_albo_wyjscie(tryb, poz, row);
        };
        const int w = console::list_chooser({5, 1, 20, 26}, wiersze, lo);
        // A zero result leaves the screen; otherwise the chosen row becomes the start row when the
        // list reopens.
        if (w == 0) break;
        start = w;
        // The supplier's offers by name, with the other suppliers of the highlighted barcode.
        const std::string kod = dostawcy[static_cast<std::size_t>(w - 1)].kod;
        std::vector<Oferta> oferty;
        od_kogo.set_order("DOSTAWCA");
        for (od_kogo.seek(xbase::Value::of_text(kod)); !od_kogo.eof() && pole(od_kogo, "DOSTAWCA") == kod; od_kogo.skip())
            oferty.push_back(oferta(od_kogo));
        std::vector<std::string> linie;
        for (const auto& of : oferty) linie.push_back(" " + of.kod + kKreska + " " + core::pad_right(of.nazwa, 30));
        // Saves the screen before drawing the offer view and restores it on F10, then redraws the
        // right box and footer for the same supplier.
        core::SavedArea okno = core::SAVE_EK(0, 0, 24, 79);
        core::RamkaOptions r2;
        r2.colour = "W+/B";
        r2.header_rule = 2;
        core::RAMKA(2, 0, 17, 48, r2);
        ekran().put(3, 1, core::pad_right(T(" KOD          │ NAZWA TOWARU U DOSTAWCY"_mz), 47), kol("GR+/B"));
        core::RAMKA(2, 49, 8, 79, r2);
        ekran().put(3, 50, core::pad_right(" DOSTAWCA", 29), kol("GR+/B"));
        core::PODPO(T("LITERA:Skok na pierwszą literę :"_mz) + core::XCHR(24) + core::XCHR(25) +
                    T(":Inna pozycja na liście :F10:Na listę dostawców"_mz));
        auto pokaz = [&](const Oferta& of) {
            // The line on row 19 comes only from the highlighted offer's STER_1 mark; any offer
            // that is not "*", "Z" or "z" shows as the only supplier.
            const std::string opis = wyznaczony(of) ? std::string("Dobra oferta")
                                     : awaryjny(of) ? T("Tylko awaryjnie - jeli inni nie mają"_mz)
                                                    : std::string("Jedyny dostawca");
            ekran().put(19, 0, core::pad_right(" " + opis, 80), kol("GR+/N"));
            // Shows up to three offers for the same barcode, cheapest first, marked "+", "A" or
            // "J", with the supplier name in 16 columns and the price.
            const std::vector<Oferta> inni = oferty_kodu(od_kogo, of.kod);
            for (int i = 0; i < 3; ++i) {
                std::string t;
                if (static_cast<std::size_t>(i) < inni.size()) {
                    const Oferta& x = inni[static_cast<std::size_t>(i)];
                    const std::string znak = wyznaczony(x) ? " + " : awaryjny(x) ? " A " : " J ";
                    t = znak + core::pad_right(nazwa_dostawcy(kto, dost, x.dostawca), 16) + x.cena.str(9, 2);
                }
                ekran().put(5 + i, 50, core::pad_right(t, 29), kol("W+/B"));
            }
        };
        int st = 1;
        for (;;) {
            console::ListChooserOptions l2;
            l2.colours = "W+/B,N/W";
            l2.start = st;
            int skok = 0;
            l2.handler_fn = [&](int tryb, int poz, int) {
                if (poz >= 1 && poz <= static_cast<int>(oferty.size())) pokaz(oferty[static_cast<std::size_t>(poz - 1)]);
                // Only exception calls are handled here. Esc and F10 leave, and a letter, digit,
                // "." or '"' jumps only when the list has more than ten offers.
                if (tryb != ch::Exception) return int(ch::GoOn);
                const int k = console::console().last_key();
                if (k == key::Esc || k == key::F10) return int(ch::Leave);
                const bool znak = (k >= '0' && k <= '9') || (k >= 'A' && k <= 'Z') || (k >= 'a' && k <= 'z') || k == '.' ||
                                  k == '"' || (k >= 128 && k < 256);
                if (znak && oferty.size() > 10) {
                    // Lower-case ASCII letters are upper-cased by subtracting 32; codes 128 to 255
                    // are compared as they are.
                    const char c = static_cast<char>(k >= 'a' && k <= 'z' ? k - 32 : k);
                    for (std::size_t i = 0; i < oferty.size(); ++i)
                        if (!oferty[i].nazwa.empty() && oferty[i].nazwa[0] == c) {
                            skok = static_cast<int>(i) + 1;
                            // Select ends the chooser with the first offer whose name starts with
                            // the typed character, and skok (1-based) becomes the next start row.
                            return int(ch::Select);
                        }
                }
                return int(ch::GoOn);
            };
            const int v = console::list_chooser({5, 1, 16, 47}, linie, l2);
            if (v == 0) break;
            // After a jump the list reopens at the jumped-to offer; after Enter it reopens at the
            // chosen row.
            st = skok > 0 ? skok : v;
        }
        core::REST_EK(okno);
        pokaz_oferty(kod);
        core::PODPO(T("ENTER:Na listę dopuszczonych towarów tego dostawcy :F10:Koniec i powrót do MENU"_mz));
    }
    core::REST_EK(calosc);
}

void KTO_DOSTARCZA() {
    auto& o = core::obszary();
    auto& r = core::rs();
    // The card finder works on the common base here: its names for the run.
    struct Nazwy {
        std::string kartoteka, kody_kasa, kody;
        // Restores the three run-state names captured before any table opened and closes the areas
        // on every exit, including a failed open.
        ~Nazwy() {
            auto& rr = core::rs();
            rr.KARTOTEKA = kartoteka;
            rr.KODY_KASA = kody_kasa;
            rr.KODY = kody;
            core::obszary().close_all_logged();
        }
    } nazwy{r.KARTOTEKA, r.KODY_KASA, r.KODY};
    if (!otworz("KODY", "KODY", "KOD_K") || !otworz("MA", "MA", "KOD_KASA") || !otworz("KTO", "KTO", "DOSTAWCA") ||
        !otworz("OD_KOGO", "OD_KOGO", "CENA") || !otworz("DOSTAWCA", "DOSTAWCA", "NIP"))
        return;
    r.KARTOTEKA = "MA";
    r.KODY_KASA = "KOD_KASA";
    r.KODY = "KOD";
    xbase::Table& kto = *o.table("KTO");
    xbase::Table& dost = *o.table("DOSTAWCA");
    xbase::Table& od_kogo = *o.table("OD_KOGO");
    xbase::Table& ma = *o.table("MA");
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::TYT(1, " KTO DOSTARCZA ");
    for (;;) {
        // The 15-character buffer with a picture of fifteen 9s takes digits only.
        std::string kod(15, ' ');
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea pole_kodu = core::RAMKA(3, 27, 5, 52, ro);
        ekran().put(3, 28, "    WPISZ KOD", kol("W+/B"));
        core::SavedArea pod =
            core::PODPO(T("Wpisz kod zakładowy lub odczytaj kod kreskowy, F10 - Rezygnacja i powrót"_mz), true, true);
        std::vector<console::Field> f{console::Field::character(4, 32, kod, "999999999999999")};
        // A form left without saving, e.g. by F10, ends the screen.
        const bool ok = console::read_form(f).saved;
        core::REST_EK(pod);
        if (!ok) break;
        // Trims the code and cuts it to 13 characters. A code shorter than 8 characters or failing
        // KOD_KRESKOWY beeps and asks again.
        kod = core::ALLTRIM(kod).substr(0, 13);
        kod = core::ALLTRIM(kod);
        if (kod.size() < 8 || !core::KOD_KRESKOWY(kod)) {
            core::TON();
            continue;
        }
        // Clears rows 7 to 22 so that no earlier result stays on screen.
        for (int w = 7; w <= 22; ++w) ekran().put(w, 0, std::string(80, ' '), kol("W/N"));
        const std::vector<Oferta> oferty = oferty_kodu(od_kogo, kod);
        if (oferty.empty()) {
            core::KOMUNIK({"Brak oferty"});
        } else {
            core::RamkaOptions r2;
            r2.colour = "W+/B";
            r2.header_rule = 2;
            core::RAMKA(7, 0, 19, 79, r2);
            ekran().put(8, 1, core::pad_right(T(" KOD          │ DOSTAWCA             │ NAZWA TOWARU U DOSTAWCY"_mz), 78),
                        kol("GR+/B"));
            // Lists at most ten offers. The barcode appears only on the first row, and emergency
            // offers are drawn in red.
            for (std::size_t i = 0; i < oferty.size() && i < 10; ++i) {
                const Oferta& of = oferty[i];
                const std::string t = " " + (i == 0 ? core::pad_right(of.kod, 13) : std::string(13, ' ')) + kKreska + " " +
                                      core::pad_right(nazwa_dostawcy(kto, dost, of.dostawca), 21) + kKreska + " " + of.nazwa;
                ekran().put(10 + static_cast<int>(i), 1, core::pad_right(t, 78), awaryjny(of) ? kol("R+/B") : kol("W+/B"));
            }
        }
        // When the code is found, "our name" on row 21 is read from MA's current record after the
        // search.
        if (sales::SZUKAJ_W_MA(kod)) {
            ekran().put(21, 1, "NASZA NAZWA", kol("GR+/N"));
            ekran().put(21, 13, pole(ma, "NAZWA"), kol("W+/N"));
        }
        console::console().refresh();
    }
    core::REST_EK(calosc);
}

}  // namespace torva::purchasing
