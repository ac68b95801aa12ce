/*
 * Keeps the published JPK marking texts for sales and purchase, turns a string of 'X' flags into
 * the comma-separated codes written to the file, and runs a framed list editor that toggles those
 * flags. Edytor is the shared base: uruchom draws the frame and rows and runs list_chooser, whose
 * handler calls the virtual obsluz, and each editor routes that back to the shared obsluga. The
 * sales editor also carries two dates after its flags for the KPO row; the purchase editor carries
 * flags only. OZNACZ_FAKTURE_JPK reads DOD_JPK and DATY_JPK of the current record of an open
 * table, runs the sales editor and writes both fields back.
 */
#include "invoicing/jpk_markings.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace torva::invoicing {

using namespace text::literals;
namespace key = console::key;
namespace ch = console::chooser;

// The file's own helpers, in a namespace of their own: the folder's sources
// are compiled in batches.
namespace jpk_oznaczenia {
namespace {

using O = OznaczenieJpk;

// The published texts of the markings of the sales part (JPK_V7M), in the
// order of FAKTURY.DOD_JPK.
const O kSprzedaz[kOznaczeniaSprzedazy] = {
    {"GTU_01", "Napoje alkoholowe"_mz,
     "Dostawa napojów alkoholowych - alkoholu etylowego, piwa, wina, napojów fermentowanych i wyrobów pośrednich, w "_mz
     "rozumieniu przepisów o podatku akcyzowym"_mz},
    {"GTU_02", "Paliwa"_mz, "Dostawa towarów, o których mowa w art. 103 ust. 5aa ustawy"_mz},
    {"GTU_03", "Oleje opałowe i smarowe"_mz,
     "Dostawa oleju opałowego w rozumieniu przepisów o podatku akcyzowym oraz olejów smarowych, pozostałych olejów "_mz
     "o kodach CN od 2710 19 71 do 2710 19 99, z wyłączeniem wyrobów o kodzie CN 2710 19 85 (oleje białe, parafina "_mz
     "ciekła) oraz smarów plastycznych zaliczanych do kodu CN 2710 19 99, olejów smarowych o kodzie CN 2710 20 90, "_mz
     "preparatów smarowych objętych pozycją CN 3403, z wyłączeniem smarów plastycznych objętych tą pozycją"_mz},
    {"GTU_04", "Wyroby tytoniowe"_mz,
     "Dostawa wyrobów tytoniowych, suszu tytoniowego, płynu do papierosów elektronicznych i wyrobów nowatorskich, w "_mz
     "rozumieniu przepisów o podatku akcyzowym"_mz},
    {"GTU_05", "Odpady"_mz, "Dostawa odpadów - wyłącznie określonych w poz. 79-91 załącznika nr 15 do ustawy"_mz},
    {"GTU_06", "Urządzenia elektroniczne"_mz,
     "Dostawa urządzeń elektronicznych oraz części i materiałów do nich, wyłącznie określonych w poz. 7-9, 59-63, "_mz
     "65, 66, 69 i 94-96 załącznika nr 15 do ustawy"_mz},
    {"GTU_07", "Pojazdy i części samochodowe"_mz,
     "Dostawa pojazdów oraz części samochodowych o kodach wyłącznie CN 8701 - 8708 oraz CN 8708 10"_mz},
    {"GTU_08", "Metale szlachetne i nieszlachetne"_mz,
     "Dostawa metali szlachetnych oraz nieszlachetnych - wyłącznie określonych w poz. 1-3 załącznika nr 12 do ustawy "_mz
     "oraz w poz. 12-25, 33-40, 45, 46, 56 i 78 załącznika nr 15 do ustawy"_mz},
    {"GTU_09", "Leki i wyroby medyczne"_mz,
     "Dostawa produktów leczniczych, środków spożywczych specjalnego przeznaczenia żywieniowego oraz wyrobów "_mz
     "medycznych, objętych obowiązkiem zgłoszenia, o którym mowa w art. 37av ust. 1 ustawy z dnia 6 września 2001 r. "_mz
     "- Prawo farmaceutyczne"_mz},
    {"GTU_10", "Budynki, budowle i grunty"_mz, "Dostawa budynków, budowli i gruntów"_mz},
    {"GTU_11", "Uprawnienia do emisji gazów"_mz,
     "Świadczenie usług w zakresie przenoszenia uprawnień do emisji gazów cieplarnianych, o których mowa w ustawie z "_mz
     "dnia 12 czerwca 2015 r. o systemie handlu uprawnieniami do emisji gazów cieplarnianych"_mz},
    {"GTU_12", "Usługi niematerialne"_mz,
     "Świadczenie usług o charakterze niematerialnym - wyłącznie: doradczych, księgowych, prawnych, zarządczych, "_mz
     "szkoleniowych, marketingowych, firm centralnych (head offices), reklamowych, badania rynku i opinii "_mz
     "publicznej, w zakresie badań naukowych i prac rozwojowych"_mz},
    {"GTU_13", "Usługi transportowe i magazynowe"_mz,
     "Świadczenie usług transportowych i gospodarki magazynowej - Sekcja H PKWiU 2015 symbol ex 49.4, ex 52.1"_mz},
    {"SW", "Sprzedaż wysyłkowa"_mz,
     "Dostawa w ramach sprzedaży wysyłkowej z terytorium kraju, o której mowa w art. 23 ustawy"_mz},
    {"EE", "Usługi telekomunikacyjne"_mz,
     "Świadczenie usług telekomunikacyjnych, nadawczych i elektronicznych, o których mowa w art. 28k ustawy"_mz},
    {"TP", "Powiązania nabywcy z dostawcą"_mz,
     "Istniejące powiązania między nabywcą a dokonującym dostawy towarów lub usługodawcą, o których mowa w art. 32 "_mz
     "ust. 2 pkt 1 ustawy"_mz},
    {"TT_WNT", "Transakcja trójstronna - WNT"_mz,
     "Wewnątrzwspólnotowe nabycie towarów dokonane przez drugiego w kolejności podatnika VAT w ramach transakcji "_mz
     "trójstronnej w procedurze uproszczonej, o której mowa w dziale XII rozdział 8 ustawy"_mz},
    {"TT_D", "Transakcja trójstronna - dostawa"_mz,
     "Dostawa towarów poza terytorium kraju dokonana przez drugiego w kolejności podatnika VAT w ramach transakcji "_mz
     "trójstronnej w procedurze uproszczonej, o której mowa w dziale XII rozdział 8 ustawy"_mz},
    {"MR_T", "Marża - usługi turystyki"_mz,
     "Świadczenie usług turystyki opodatkowane na zasadach marży zgodnie z art. 119 ustawy"_mz},
    {"MR_UZ", "Marża - towary używane"_mz,
     "Dostawa towarów używanych, dzieł sztuki, przedmiotów kolekcjonerskich i antyków, opodatkowana na zasadach "_mz
     "marży zgodnie z art. 120 ustawy"_mz},
    {"I_42", "Procedura celna 42"_mz,
     "Wewnątrzwspólnotowa dostawa towarów następująca po imporcie tych towarów w ramach procedury celnej 42 "_mz
     "(import)"_mz},
    {"I_63", "Procedura celna 63"_mz,
     "Wewnątrzwspólnotowa dostawa towarów następująca po imporcie tych towarów w ramach procedury celnej 63 "_mz
     "(import)"_mz},
    {"B_SPV", "Transfer bonu jednego przeznacz."_mz,
     "Transfer bonu jednego przeznaczenia dokonany przez podatnika działającego we własnym imieniu, opodatkowany "_mz
     "zgodnie z art. 8a ust. 1 ustawy"_mz},
    {"B_DOS", "Dostawa na podstawie bonu"_mz,
     "Dostawa towarów oraz świadczenie usług, których dotyczy bon jednego przeznaczenia na rzecz podatnika, który "_mz
     "wyemitował bon zgodnie z art. 8a ust. 4 ustawy"_mz},
    {"B_MPV", "Prowizja od bonu różnego przezn."_mz,
     "Świadczenie usług pośrednictwa oraz innych usług dotyczących transferu bonu różnego przeznaczenia, "_mz
     "opodatkowane zgodnie z art. 8b ust. 2 ustawy"_mz},
    {"MPP", "Podzielona płatność"_mz,
     "Transakcja objęta obowiązkiem stosowania mechanizmu podzielonej płatności"_mz},
    {"KPO", "Korekta podstawy opodatkowania"_mz,
     "Korekta podstawy opodatkowania oraz podatku należnego, o której mowa w art. 89a ust. 1 i 4 ustawy"_mz},
    {"RO", "Sprzedaż z kas rejestrujących"_mz,
     "Dokument zbiorczy wewnętrzny zawierający informację o sprzedaży z kas rejestrujących"_mz},
    {"WEW", "Dokument wewnętrzny"_mz, "Dokument wewnętrzny"_mz},
    {"FP", "Faktura do paragonu"_mz, "Faktura, o której mowa w art. 109 ust. 3d ustawy"_mz},
};

// Positions 14 and 15 of a document dated after 2021-12-31.
const O kSprzedazPo2021[2] = {
    {"WSTO_EE", "Sprzedaż na odległość, usługi EE"_mz,
     "Wewnątrzwspólnotowa sprzedaż na odległość towarów, które w momencie rozpoczęcia ich wysyłki lub transportu "_mz
     "znajdują się na terytorium kraju oraz świadczenie usług telekomunikacyjnych, nadawczych i elektronicznych, o "_mz
     "których mowa w art. 28k ustawy, na rzecz podmiotów niebędących podatnikami, posiadających siedzibę, stałe "_mz
     "miejsce zamieszkania lub miejsce pobytu na terytorium państwa członkowskiego innym niż terytorium kraju"_mz},
    {"IED", "Dostawa przez podatnika ułatwiającego"_mz,
     "Dostawa towarów, o której mowa w art. 7a ust. 1 i 2 ustawy, dokonana przez podatnika ułatwiającego tę dostawę, "_mz
     "który nie korzysta z procedury szczególnej, o której mowa w dziale XII w rozdziale 6a lub 9 ustawy lub w "_mz
     "odpowiednich przepisach innych państw członkowskich"_mz},
};

// The purchase part, in the order of DOWODY.DOD_JPK.
const O kZakup[kOznaczeniaZakupu] = {
    {"MPP", "Podzielona płatność"_mz,
     "Transakcja objęta obowiązkiem stosowania mechanizmu podzielonej płatności"_mz},
    {"IMP", "Import towarów"_mz,
     "Oznaczenie dotyczące podatku naliczonego z tytułu importu towarów, w tym importu towarów rozliczanego zgodnie "_mz
     "z art. 33a ustawy"_mz},
    {"WEW", "Dokument wewnętrzny"_mz, "Dokument wewnętrzny"_mz},
    {"MK", "Metoda kasowa"_mz,
     "Faktura wystawiona przez podatnika będącego dostawcą lub usługodawcą, który wybrał metodę kasową rozliczeń "_mz
     "określoną w art. 21 ustawy"_mz},
    {"RR", "Faktura VAT RR"_mz, "Faktura VAT RR, o której mowa w art. 116 ustawy"_mz},
};

// The exclusive rows: sales 28-30, purchase 3-5.
constexpr int kWylacznaSprzedazOd = 28, kWylacznaSprzedazDo = 30;
constexpr int kWylacznyZakupOd = 3, kWylacznyZakupDo = 5;

// A plain text comparison of the first eight characters, so dates are ordered correctly only when
// both sides are written year first at fixed width; a shorter string is compared as it stands.
bool po_2021(std::string_view data) { return std::string_view(data).substr(0, 8) > kOstatniDzienStarychNazw; }

// Positions are 1-based; position 0 wraps to a huge index and, like any position past the string's
// end, counts as unset.
bool ustawione(std::string_view znaki, int pozycja) {
    const auto i = static_cast<std::size_t>(pozycja - 1);
    return i < znaki.size() && (znaki[i] == 'X' || znaki[i] == 'x');
}

// Example: znaki "X X" with ile 3 gives "GTU_01,GTU_03" for sales, which is then padded with
// spaces or cut to szerokosc; a negative width gives an empty string.
std::string kody(std::string_view znaki, int ile, int szerokosc, const std::function<const O&(int)>& oznaczenie) {
    std::string out;
    for (int p = 1; p <= ile; ++p) {
        if (!ustawione(znaki, p)) continue;
        if (!out.empty()) out += ",";
        out += oznaczenie(p).kod;
    }
    // The cut can fall inside a code when the list is longer than szerokosc.
    return core::pad_right(out, static_cast<std::size_t>(std::max(szerokosc, 0))).substr(0, static_cast<std::size_t>(std::max(szerokosc, 0)));
}

// An empty date gives an empty string, so the label under the list shows nothing after it;
// otherwise zero-padded, e.g. 2022.03.05.
std::string data_kropki(const sys::Date& d) {
    if (d.empty()) return "";
    char b[16];
    std::snprintf(b, sizeof b, "%04d.%02d.%02d", d.year, d.month, d.day);
    return b;
}

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(const char* k) { return console::parse_colour(k); }

// The editor window: rows 3-21, columns 12-67.
constexpr int kGora = 3, kLewa = 12, kDol = 21, kPrawa = 67;
// Worked rows: the title is on 4 and the rule on 5, the list on 6-13, the rule at kOpisOd - 1 on
// 14, the description on 15-18 and the date lines on 19-20, just inside the bottom frame on 21.
constexpr int kListaOd = kGora + 3, kWidoczne = 8;
constexpr int kOpisOd = kListaOd + kWidoczne + 1;  // four lines, then two date lines

// What both editors share: the rows offered (positions), the markings and
// the drawing of a row and of the text under the list.
class Edytor {
public:
    // The flags are padded or cut to exactly ile_znakow, and every character other than 'X' or 'x'
    // becomes a space, so znaki_ only ever holds 'X' and ' '.
    Edytor(std::string znaki, int ile_znakow) : znaki_(std::move(znaki)) {
        znaki_.resize(static_cast<std::size_t>(ile_znakow), ' ');
        for (char& c : znaki_) c = c == 'X' || c == 'x' ? 'X' : ' ';
    }
    virtual ~Edytor() = default;

    // The saved area reaches one row and column past the frame to cover its shadow. Rows are built
    // only for the offered positions, and the flags come back whichever of Enter, Esc or F10 ended
    // the list, so Esc does not undo F2 presses.
    std::string uruchom() {
        core::ZachowanyObszar obszar(kGora, kLewa, kDol + 1, kPrawa + 1);
        const auto podpo = core::PODPO("F2:Zaznacz / odznacz pole dla pliku JPK  :ENTER:Akceptacja i kontynuacja korekty"_mz,
                                       true, true);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(kGora, kLewa, kDol, kPrawa, ro);
        ekran().put(kGora + 1, kLewa + 2, std::string(" ?   Oznaczenie w pliku JPK"), kol("GR+/B"));
        ekran().put(kGora + 2, kLewa + 1, kreska(), kol("W+/B"));
        ekran().put(kOpisOd - 1, kLewa + 1, kreska(), kol("W+/B"));
        for (int p : pozycje_) wiersze_.push_back(wiersz(p));
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // The handler goes through the virtual obsluz, so each editor's own named handler is the
        // one list_chooser reaches.
        lo.handler_fn = [this](int tryb, int element, int w) { return obsluz(tryb, element, w); };
        console::list_chooser({kListaOd, kLewa + 1, kListaOd + kWidoczne - 1, kPrawa - 1}, wiersze_, lo);
        core::REST_EK(podpo);
        return znaki_;
    }

protected:
    // The editor's key handler (each editor names its own).
    virtual int obsluz(int tryb, int element, int wiersz) = 0;
    virtual const O& oznaczenie(int pozycja) const = 0;
    // F2 on an unset row: true when it may be set (it may ask for more).
    virtual bool mozna_ustawic(int pozycja) = 0;
    // Called right after F2 clears a row; the sales editor uses it to drop the KPO dates.
    virtual void po_odznaczeniu(int) {}
    // The lines under the description of a row (the dates of KPO).
    virtual void dodatkowe(int) { czysc(kOpisOd + 4, 2); }
    // True for the rows of the group of which at most one may be set.
    virtual bool wylaczny(int pozycja) const = 0;

    // Gives " [X]  " plus the code padded to 8 and the name, all padded to the 54 inner columns
    // between kLewa and kPrawa.
    std::string wiersz(int p) const {
        const O& o = oznaczenie(p);
        return core::pad_right(std::string(" [") + znaki_[static_cast<std::size_t>(p - 1)] + "]  " +
                                   core::pad_right(o.kod, 8) + std::string(o.nazwa),
                               static_cast<std::size_t>(kPrawa - kLewa - 1));
    }
    // One line-drawing character per inner column, 54 in all, to split title, list and
    // description.
    static std::string kreska() {
        std::string k;
        for (int i = kLewa + 1; i < kPrawa; ++i) k += "─"_mz;
        return k;
    }
    // Blanks whole inner rows, so text left by a longer previous description or date line
    // disappears.
    void czysc(int od, int ile) {
        for (int r = od; r < od + ile; ++r)
            ekran().put(r, kLewa + 1, std::string(static_cast<std::size_t>(kPrawa - kLewa - 1), ' '), kol("W+/B"));
    }
    // Always writes all four lines padded to 46, so a shorter description covers the previous one.
    void opis(int p) {
        const auto linie = PODZIEL_OPIS_JPK(oznaczenie(p).opis);
        for (int i = 0; i < 4; ++i)
            ekran().put(kOpisOd + i, kLewa + 2, core::pad_right(linie[static_cast<std::size_t>(i)], 46), kol("W+/B"));
        dodatkowe(p);
    }
    // Another exclusive row set: the message, and true.
    bool inny_wylaczny(int p) {
        // The message lists every exclusive row of the table, including rows not offered, but is
        // shown only when a row other than p already holds 'X'. Example: sales row 29 set, F2 on
        // row 30 shows rows 28-30 and row 30 stays unset.
        std::vector<std::string> lista{std::string("Oznaczyć może być tylko jedną z opcji:"_mz)};
        bool inny = false;
        for (int q : pozycje_wszystkie_) {
            if (!wylaczny(q)) continue;
            lista.push_back(std::string(oznaczenie(q).kod) + " - " + std::string(oznaczenie(q).nazwa));
            if (q != p && znaki_[static_cast<std::size_t>(q - 1)] == 'X') inny = true;
        }
        if (inny) core::KOMUNIK(lista);
        return inny;
    }

    // element is the 1-based index in the offered list, mapped to a table position through
    // pozycje_. Idle and hitting either end redraw the description of the highlighted row; any key
    // other than Enter, Esc, F10 or F2 is ignored.
    int obsluga(int tryb, int element, int) {
        const int p = pozycje_[static_cast<std::size_t>(element - 1)];
        if (tryb == ch::Idle || tryb == ch::HitTop || tryb == ch::HitBottom) {
            opis(p);
            return ch::GoOn;
        }
        if (tryb != ch::Exception) return ch::GoOn;
        const int k = console::console().last_key();
        if (k == key::Enter || k == key::Esc || k == key::F10) return ch::Leave;
        if (k != key::F2) return ch::GoOn;
        char& z = znaki_[static_cast<std::size_t>(p - 1)];
        if (z == 'X') {
            z = ' ';
            po_odznaczeniu(p);
        } else if (!(wylaczny(p) && inny_wylaczny(p)) && mozna_ustawic(p)) {
            z = 'X';
        }
        // The row text is rebuilt in wiersze_, the vector list_chooser shows, so the new flag
        // appears at once.
        wiersze_[static_cast<std::size_t>(element - 1)] = wiersz(p);
        opis(p);
        return ch::GoOn;
    }

    // One flag per table position, indexed by position - 1, whether or not that row is offered.
    std::string znaki_;
    std::vector<int> pozycje_;             // the rows offered
    std::vector<int> pozycje_wszystkie_;   // every row of the table (the exclusive list names them all)
    // Row texts in the order of pozycje_, filled by uruchom.
    std::vector<std::string> wiersze_;
};

class EdytorSprzedazy : public Edytor {
public:
    // The input is the flags, then up to eight characters of due date and eight of payment date; a
    // missing or unparsable date becomes an empty date.
    EdytorSprzedazy(std::string_view wejscie, int rodzaj, std::string_view data)
        : Edytor(std::string(wejscie.substr(0, std::min<std::size_t>(wejscie.size(), kZnakiJpkSprzedazy))),
                 kZnakiJpkSprzedazy),
          data_(data) {
        const std::string daty = wejscie.size() > kZnakiJpkSprzedazy ? std::string(wejscie.substr(kZnakiJpkSprzedazy)) : "";
        termin_ = sys::Date::parse(daty.substr(0, std::min<std::size_t>(8, daty.size()))).value_or(sys::Date{});
        zaplata_ = sys::Date::parse(daty.size() > 8 ? daty.substr(8, 8) : "").value_or(sys::Date{});
        for (int p = 1; p <= kOznaczeniaSprzedazy; ++p) {
            pozycje_wszystkie_.push_back(p);
            // When rodzaj is not 0, the exclusive rows 28-30 (RO, WEW, FP) are not offered, yet
            // they stay in pozycje_wszystkie_ so a flag already set on one still blocks the
            // others.
            if (rodzaj == 0 || p < kWylacznaSprzedazOd) pozycje_.push_back(p);
        }
    }
    // The dates follow the flags, in the same order the constructor reads them.
    std::string wynik(std::string znaki) const { return znaki + termin_.text() + zaplata_.text(); }

    // The handler under its own name; it only forwards to the shared obsluga.
    int OBSLUGA_OZNACZENIA_JPK_SPRZEDAZ(int tryb, int element, int wiersz) { return obsluga(tryb, element, wiersz); }

protected:
    int obsluz(int tryb, int element, int wiersz) override { return OBSLUGA_OZNACZENIA_JPK_SPRZEDAZ(tryb, element, wiersz); }
    const O& oznaczenie(int p) const override { return oznaczenie_sprzedazy(p, data_); }
    bool wylaczny(int p) const override { return p >= kWylacznaSprzedazOd && p <= kWylacznaSprzedazDo; }
    // Dates are shown and asked for only on the KPO row and only for documents dated after the
    // cut-off.
    bool z_datami(int p) const { return p == kPozycjaKpo && po_2021(data_); }
    void dodatkowe(int p) override {
        czysc(kOpisOd + 4, 2);
        if (!z_datami(p)) return;
        ekran().put(kOpisOd + 4, kLewa + 2, std::string("Termin zapłaty faktury: "_mz) + data_kropki(termin_), kol("GR+/B"));
        ekran().put(kOpisOd + 5, kLewa + 2, std::string("Data zapłaty faktury  : "_mz) + data_kropki(zaplata_), kol("GR+/B"));
    }
    // Clearing KPO drops both dates whatever the document's date, so a cleared row carries no
    // stale date.
    void po_odznaczeniu(int p) override {
        if (p == kPozycjaKpo) termin_ = zaplata_ = sys::Date{};
    }
    // KPO after the cut-off is set only when pytaj_daty ends with a date entered; every other row
    // is set at once.
    bool mozna_ustawic(int p) override {
        if (!z_datami(p)) return true;
        return pytaj_daty();
    }

private:
    // The two dates of KPO: at most one; Esc clears both; none leaves the
    // row unset.
    bool pytaj_daty() {
        core::ZachowanyObszar obszar(kOpisOd + 4, kLewa, kOpisOd + 5, kPrawa);
        const auto podpo = core::PODPO("Uzupełnij termin zapłaty lub datę zapłaty faktury dla JPK (tylko jedna data)"_mz,
                                       false, true);
        // The form works on copies, so the editor's dates change only when the form ends.
        sys::Date t = termin_, z = zaplata_;
        for (;;) {
            czysc(kOpisOd + 4, 2);
            std::vector<console::Field> f{console::Field::day(kOpisOd + 4, kLewa + 26, t),
                                          console::Field::day(kOpisOd + 5, kLewa + 26, z)};
            ekran().put(kOpisOd + 4, kLewa + 2, std::string("Termin zapłaty faktury: "_mz), kol("GR+/B"));
            ekran().put(kOpisOd + 5, kLewa + 2, std::string("Data zapłaty faktury  : "_mz), kol("GR+/B"));
            // The payment date can be typed only while the due date is empty, which keeps the
            // entry to one date.
            f[1].when = [&t] { return t.empty(); };
            const bool ok = console::read_form(f).saved;
            // Esc in the form clears both dates and leaves the row unset.
            if (!ok) {
                termin_ = zaplata_ = sys::Date{};
                core::REST_EK(podpo);
                return false;
            }
            // Both dates filled (possible when both came in with the input) gives a message, drops
            // the payment date and shows the form again.
            if (!POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(t, z)) {
                core::KOMUNIK({std::string("Uzupełnij termin zapłaty lub datę zapłaty faktury dla JPK (tylko jedna data)"_mz)});
                z = sys::Date{};
                continue;
            }
            core::REST_EK(podpo);
            termin_ = t;
            zaplata_ = z;
            // Saving with both dates empty stores the empty dates and returns false, so the row
            // stays unset.
            return !(t.empty() && z.empty());
        }
    }

    std::string data_;
    sys::Date termin_, zaplata_;
};

class EdytorZakupu : public Edytor {
public:
    EdytorZakupu(std::string_view znaki, int rodzaj)
        : Edytor(std::string(znaki.substr(0, std::min<std::size_t>(znaki.size(), kZnakiJpkZakupu))), kZnakiJpkZakupu) {
        for (int p = 1; p <= kOznaczeniaZakupu; ++p) {
            pozycje_wszystkie_.push_back(p);
            // Rows 1-2 are always offered, 3-4 when rodzaj is below 2, row 5 only when rodzaj is
            // 0; e.g. rodzaj 1 offers rows 1-4, rodzaj 2 only rows 1-2.
            if (p <= 2 || (p <= 4 && rodzaj < 2) || (p == 5 && rodzaj == 0)) pozycje_.push_back(p);
        }
    }

    int OBSLUGA_OZNACZENIA_JPK_ZAKUP(int tryb, int element, int wiersz) { return obsluga(tryb, element, wiersz); }

protected:
    int obsluz(int tryb, int element, int wiersz) override { return OBSLUGA_OZNACZENIA_JPK_ZAKUP(tryb, element, wiersz); }
    const O& oznaczenie(int p) const override { return oznaczenie_zakupu(p); }
    bool wylaczny(int p) const override { return p >= kWylacznyZakupOd && p <= kWylacznyZakupDo; }
    // Purchase rows need nothing more than the exclusive check.
    bool mozna_ustawic(int) override { return true; }
};

}  // namespace
}  // namespace jpk_oznaczenia

namespace jo = jpk_oznaczenia;

// Out-of-range positions are clamped, so 0 or a negative position gives the first row. Rows 14 and
// 15 take their texts from kSprzedazPo2021 when the document is dated after the cut-off.
const OznaczenieJpk& oznaczenie_sprzedazy(int pozycja, std::string_view data) {
    const int p = std::clamp(pozycja, 1, kOznaczeniaSprzedazy);
    if ((p == 14 || p == 15) && jo::po_2021(data)) return jo::kSprzedazPo2021[p - 14];
    return jo::kSprzedaz[p - 1];
}

const OznaczenieJpk& oznaczenie_zakupu(int pozycja) { return jo::kZakup[std::clamp(pozycja, 1, kOznaczeniaZakupu) - 1]; }

std::string DANE_DLA_JPK_SPRZEDAZ(std::string_view znaki, int szerokosc, std::string_view data) {
    // The document's date also decides which codes rows 14 and 15 give in the output.
    return jo::kody(znaki, kOznaczeniaSprzedazy, szerokosc, [&](int p) -> const OznaczenieJpk& { return oznaczenie_sprzedazy(p, data); });
}

std::string DANE_DLA_JPK_ZAKUP(std::string_view znaki, int szerokosc) {
    return jo::kody(znaki, kOznaczeniaZakupu, szerokosc, [](int p) -> const OznaczenieJpk& { return oznaczenie_zakupu(p); });
}

// Words are split on spaces, several spaces counting as one, then packed greedily into at most
// four lines of 46 characters. A word longer than a line is cut to 46 on a line of its own and its
// rest is dropped.
std::array<std::string, 4> PODZIEL_OPIS_JPK(std::string_view tekst) {
    constexpr std::size_t kSzer = 46;
    std::vector<std::string> slowa;
    std::string s;
    for (char c : tekst) {
        if (c == ' ') {
            if (!s.empty()) slowa.push_back(std::move(s));
            s.clear();
        } else {
            s += c;
        }
    }
    if (!s.empty()) slowa.push_back(std::move(s));
    std::array<std::string, 4> linie;
    std::size_t i = 0;
    for (std::size_t l = 0; l < 4 && i < slowa.size(); ++l) {
        std::string& w = linie[l];
        while (i < slowa.size()) {
            const std::string& sl = slowa[i];
            const std::size_t dl = w.empty() ? sl.size() : w.size() + 1 + sl.size();
            // A word that does not fit ends the current line and starts the next one.
            if (dl > kSzer) {
                if (w.empty()) {  // a word longer than a line is cut
                    w = sl.substr(0, kSzer);
                    ++i;
                }
                break;
            }
            w += (w.empty() ? "" : " ") + sl;
            ++i;
        }
    }
    if (i < slowa.size()) {
        // The text goes on: the fourth line gives up words until "..." fits.
        std::string& w = linie[3];
        // Whole words are dropped until the line plus "..." fits in 46; a line with no space left
        // is cut to 43. Example: a fourth line of 45 characters loses its last word, since 45 + 3
        // exceeds 46.
        while (w.size() + 3 > kSzer) {
            const auto b = w.rfind(' ');
            w = b == std::string::npos ? w.substr(0, kSzer - 3) : w.substr(0, b);
        }
        w += "...";
    }
    return linie;
}

// At most one of the two dates may be filled; both empty passes.
bool POPRAWNOSC_DAT_DLA_KOREKTY_PODSTAWY(const sys::Date& termin, const sys::Date& zaplata) {
    return termin.empty() || zaplata.empty();
}

// The result is the flags followed by the two dates; it reflects the edits even when the editor
// was left with Esc.
std::string DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ(std::string_view znaki_i_daty, int rodzaj, std::string_view data) {
    jo::EdytorSprzedazy e(znaki_i_daty, rodzaj, data);
    return e.wynik(e.uruchom());
}

std::string DODATKOWE_OZNACZENIA_JPK_ZAKUP(std::string_view znaki, int rodzaj) {
    jo::EdytorZakupu e(znaki, rodzaj);
    return e.uruchom();
}

// Returns false, touching nothing, when the alias is not open, lacks DOD_JPK or DATY_JPK, or is at
// end of file with no current record.
bool OZNACZ_FAKTURE_JPK(std::string_view alias) {
    auto& wa = core::obszary();
    const int przed = wa.selected();
    xbase::Table* t = wa.table(alias);
    if (!t || t->field_index("DOD_JPK") < 0 || t->field_index("DATY_JPK") < 0 || t->eof()) return false;
    // DOD_JPK is padded to the flag count so the dates always start at kZnakiJpkSprzedazy; rodzaj
    // 1 keeps rows 28-30 out of the list.
    const std::string wynik = DODATKOWE_OZNACZENIA_JPK_SPRZEDAZ(
        core::pad_right(core::pole(*t, "DOD_JPK"), kZnakiJpkSprzedazy) + core::pole(*t, "DATY_JPK"), 1,
        core::pole(*t, "DATA"));
    // The editor runs before CHRON_REK, and the table is selected again first because the editor
    // may have changed the selected area.
    wa.select(alias);
    // When CHRON_REK(5) fails, nothing is written and false comes back; the earlier selection is
    // restored in both cases.
    const bool ok = core::CHRON_REK(5);
    if (ok) {
        core::ustaw_pole(*t, "DOD_JPK", wynik.substr(0, kZnakiJpkSprzedazy));
        // The result is split back at the flag count: the flags, then kZnakiDatJpk characters of
        // dates.
        core::ustaw_pole(*t, "DATY_JPK", wynik.substr(kZnakiJpkSprzedazy, kZnakiDatJpk));
        core::ODBLOK();
    }
    wa.select(przed);
    return ok;
}

}  // namespace torva::invoicing
