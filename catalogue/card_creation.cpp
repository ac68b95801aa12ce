/*
 * Registers a new goods or packaging card in the goods base MA, together with its KODY barcode
 * rows. NOWA_KARTOTEKA first asks whether the item is goods or packaging. It then runs one form
 * whose fields share local variables through their when and valid lambdas, and can be prefilled
 * from a document position. Under a file lock on MA it settles the code, appends the card, and
 * writes the KODY row; if that row cannot be written, the card is deleted again. najwyzszy_kod and
 * NASTEPNY_KOD find the next automatic code, and STEMPEL_KIEDY writes the date and operator mark
 * onto a card.
 */
#include "catalogue/card_creation.h"

#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "catalogue/prices.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/barcodes.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sys/clock.h"
#include "sys/mazovia.h"

#include <optional>
#include <vector>

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::Decimal;
using core::rs;
namespace key = console::key;

namespace {

// The wait handed to every lock and append call below.
constexpr double kCzekaj = 5;

std::string T(std::string_view v) { return std::string(v); }

// The shop price list of the form: one line per shop of the shop list.
struct CenaSklepu {
    // The shop's number from the shop list; it makes the label and the CENA_D<n> and MARZA<n>
    // field names.
    int numer;
    // Copied from the shop list; shops so flagged get no per-shop margin or price in the common
    // base.
    bool inny;
    Decimal cena;
};

// " VEDUV NR <n>" │ price of every shop; ENTER corrects one, F10 or Esc keeps the list.
void ceny_sklepow(std::vector<CenaSklepu>& ceny) {
    // With no active shop there is nothing to confirm and no box is drawn.
    if (ceny.empty()) return;
    core::SavedArea zapis = core::SAVE_EK(3, 44, 22, 75);
    core::RamkaOptions ro;
    ro.colour = "W+/BG";
    ro.shadow = true;
    core::RAMKA(3, 44, std::min(22, 5 + static_cast<int>(ceny.size())), 75, ro);
    core::SavedArea pod = core::PODPO(
        T("Potwierdź lub popraw cenę detaliczną na poszczególnych sklepach, F10 - Akceptacja"_mz), true, true);
    // Remembers the last corrected line, so the list reopens on it.
    int start = 1;
    for (;;) {
        std::vector<std::string> linie;
        for (const auto& c : ceny)
            linie.push_back(core::pad_right(" VEDUV NR " + std::to_string(c.numer), 16) + T("│"_mz) + c.cena.str(10, 2));
        console::ListChooserOptions lo;
        lo.colours = "W+/BG,N/W";
        lo.start = start;
        lo.handler_fn = core::wybor_albo_wyjscie;
        const int el = console::list_chooser({4, 45, std::min(21, 4 + static_cast<int>(ceny.size())), 74}, linie, lo);
        // Zero means the chooser was left (F10 or Esc), which keeps the list as it stands.
        if (el == 0) break;
        start = el;
        auto& c = ceny[static_cast<std::size_t>(el - 1)];
        std::int64_t v = c.cena.in(2);
        core::SavedArea p2 = core::PODPO(T("Wpisz cenę detaliczną na sklepie, F10 - Rezygnacja"_mz), true, true);
        // Over the last 9 of the line's 10 price columns, so that no digit
        // of the listed price stays beside the field.
        std::vector<console::Field> pole{console::Field::numeric(3 + el, 63, v, 2, "999999.99")};
        // Only a saved, positive price replaces the listed one; zero or an abandoned entry leaves
        // the old price in place.
        if (console::read_form(pole).saved && v > 0) c.cena = Decimal(v, 2);
        core::REST_EK(p2);
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

// The receipt name cleaned to letters, Polish capitals, digits and ",./\"
// with single blanks, 12 characters.
std::string nazwa_paragonu(std::string_view nazwa) {
    // The first 12 characters of the trimmed name, padded to 12, before the receipt-name check is
    // run on it.
    std::string n = core::pad_right(ALLTRIM(nazwa).substr(0, 12), 12);
    SPRAWDZ_SKROT(n);
    return n;
}

}  // namespace

// Gives the highest code that counts: positive, not a service, and, when do_max_plu is set, not
// above MAX_PLU. It gives 0 if the alias is not open or no code counts.
int najwyzszy_kod(const std::string& alias, const std::string& tag, bool do_max_plu) {
    xbase::Table* t = core::obszary().table(alias);
    if (!t) return 0;
    const int f = t->field_or_throw("KOD");
    const int max_plu = rs().MAX_PLU;
    auto liczy = [&](int n) { return n > 0 && !jest_usluga(n) && (!do_max_plu || n <= max_plu); };
    const int order = t->order();
    const std::uint32_t rec = t->recno();
    int wynik = 0;
    // With the tag set, the walk goes backwards from the last key, and the first code that counts
    // is the answer. Without a usable tag, every record is scanned for the maximum.
    if (!tag.empty() && t->set_order(tag)) {
        for (t->go_bottom(); !t->bof() && !t->eof(); t->skip(-1)) {
            int n = wartosc_kodu(t->raw(f));
            if (liczy(n)) {
                wynik = n;
                break;
            }
        }
    } else {
        t->set_order(0);
        for (t->go_top(); !t->eof(); t->skip()) {
            int n = wartosc_kodu(t->raw(f));
            if (liczy(n)) wynik = std::max(wynik, n);
        }
    }
    // Puts back the caller's order and record; a record number of 0 means there was none to return
    // to.
    t->set_order(order);
    if (rec) t->go(rec);
    return wynik;
}

bool NOWA_KARTOTEKA(PozycjaNowejKarty* pozycja, bool karty_sklepu) {
    auto& r = rs();
    auto& wa = core::obszary();
    auto& con = console::console();
    // Cards of another shop: the form may be left with no code, a released code may be reused, and
    // codes are capped at kLimitInnegoSklepu.
    const bool inny = karty_sklepu;
    const std::string alias_bazy = "MA";
    const std::string tag_kodu = inny ? r.KODY : "KOD";
    xbase::Table* baza = wa.table(alias_bazy);
    xbase::Table* kody = wa.table("KODY");
    if (!baza || !kody) return false;
    const int poprzedni = wa.selected();
    const int granica = r.XZAKRES;
    core::Pomoc pomoc(5, T(" (5) REJESTRACJA NOWEJ KARTOTEKI  "_mz));

    // 1. Goods or packaging.
    const int rodzaj = core::maly_wybor(T(" ( 205) TOWAR CZY OPAKOWANIE  "_mz),
                                        {"      TOWAR      ", "    OPAKOWANIE   "}, 1, 9,
                                        {T("Jeśli zakładasz kartotekę dla towaru naciśnij ENTER"_mz),
                                         T("Jeśli zakładasz kartotekę dla opakowania naciśnij ENTER"_mz)});
    // Zero means the choice was abandoned.
    if (rodzaj == 0) return false;
    const bool opakowanie = rodzaj == 2;

    // 2. The form's start.
    std::string nazwa(30, ' '), skrot(12, ' '), vat(2, ' '), jednostka(3, ' '), stoisko(1, ' '), numer_grupy(3, ' '),
        pkwiu(18, ' '), kasa(14, ' '), zbiorczy(14, ' '), kod(5, ' '), jak = "SZTUKI", jednostka_gram;
    std::int64_t zakup = 0, marza = 0, detal = 0, gram = 0, termin = 0;
    if (pozycja) {
        nazwa = core::pad_right(pozycja->nazwa, 30);
        vat = core::pad_right(ALLTRIM(pozycja->vat), 2);
        pkwiu = core::pad_right(pozycja->pkwiu, 18);
        zakup = pozycja->cena_z.in(2);
        const std::string k = ALLTRIM(pozycja->kod);
        if (!k.empty()) {
            // Example: "5901234123457" is at least XZAKRES and longer than 5, so it goes to the
            // barcode field. "123" goes to the internal code instead.
            if (wartosc_kodu(k) >= granica && k.size() > 5) kasa = core::pad_right(k, 14);
            else kod = core::pad_right(k.substr(0, 5), 5);
        }
    }

    // 3. The form.
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(1, 0, 19, 79, ro);
    auto& s = con.screen();
    const auto kol = console::parse_colour("W+/B");
    s.put(1, 2, T(" (206) NOWA KARTOTEKA  "_mz), console::parse_colour("GR+/B"));
    const bool c_zakup = tryb_zakupu();
    const std::vector<std::string> etykiety = {
        "Nazwa", "Na paragonie fiskalnym", "Stawka VAT", "J.M", "Stoisko", "Grupa stat.",
        sys::today().year <= 2002 ? "Symbol SWW" : "Symbol PKWiU/CN", "Cena zakupu netto",
        c_zakup ? T("Marża (% ceny zakupu)"_mz) : T("Marża (% ceny detalicznej)"_mz), "Cena detaliczna brutto",
        "Kod kreskowy towaru", "Kod opakow.zbiorczego", T("Nr kodu zakładowego"_mz), T("Sprzedaż na sztuki/części"_mz),
        "Gramatura towaru", T("Termin przydatności w dniach"_mz)};
    for (std::size_t i = 0; i < etykiety.size(); ++i) s.put(2 + static_cast<int>(i), 2, etykiety[i], kol);
    // Text fields start at column 34, where the unit picker shows its unit;
    // numbers end at column 36, where the margin and retail-price routines
    // write theirs (margin at row 10, column 30; retail price at row 11,
    // column 28).
    constexpr int K = 34, KONIEC_LICZB = 36;
    // Right-aligns a picture so that it ends at column 36. Examples: "999999.99" starts at 28,
    // "9999.99" at 30 and "999" at 34.
    auto kolumna_liczby = [](std::string_view obraz) { return KONIEC_LICZB + 1 - static_cast<int>(obraz.size()); };
    std::optional<core::SavedArea> pod;
    auto podpowiedz = [&](std::string_view t) {
        // Drops the previous hint's saved area before the next hint is put up.
        pod.reset();
        pod = core::PODPO(t, true, true);
    };
    std::vector<CenaSklepu> ceny;
    for (const auto& sk : r.LISTA_SKLEPOW)
        if (sk.aktywny) ceny.push_back({sk.numer, sk.inny, Decimal(0, 2)});
    auto dec = [](std::int64_t v) { return Decimal(v, 2); };
    std::vector<console::Field> pola;
    // name
    pola.push_back(console::Field::character(2, K, nazwa, "@!"));
    pola.back().when = [&] { return podpowiedz(T("Wpisz nazwę towaru, F10 - Rezygnacja z rejestracji"_mz)), true; };
    pola.back().valid = [&] { return PELNY(ALLTRIM(nazwa)); };
    // receipt name
    pola.push_back(console::Field::character(3, K, skrot, "@!"));
    pola.back().when = [&] {
        if (ALLTRIM(skrot).empty()) skrot = nazwa_paragonu(nazwa);
        podpowiedz(T("Skoryguj nazwę która będzie uwidoczniona na paragonie fiskalnym"_mz));
        return true;
    };
    pola.back().valid = [&] {
        U_SKROT(ALLTRIM(nazwa), skrot);
        return SPRAWDZ_SKROT(skrot);
    };
    // VAT
    pola.push_back(console::Field::character(4, K, vat, "@!"));
    pola.back().when = [&] { return podpowiedz(T("Zarejestruj właściwy wskaźnik VAT-u, F10 - Rezygnacja"_mz)), true; };
    pola.back().valid = [&] { return SPR_V(ALLTRIM(vat)); };
    // unit, department, group: pickers
    pola.push_back(console::Field::character(5, K, jednostka));
    // The picker runs on entry and fills the unit; returning false keeps the form from editing the
    // field itself.
    pola.back().when = [&] {
        podpowiedz(T("Wskaż odpowiednią jednostkę miary"_mz));
        OKRESL_JED(jednostka, false, true);
        s.put(5, K, jednostka, kol);
        return false;
    };
    pola.push_back(console::Field::character(6, K, stoisko));
    pola.back().when = [&] {
        podpowiedz(T("Wskaż stoisko na które trafi ten towar"_mz));
        // Always false: the picker fills the department, and the form never edits it.
        return OKRESL_STOISKO(stoisko, 6, K) && false;
    };
    pola.push_back(console::Field::character(7, K, numer_grupy));
    pola.back().when = [&] {
        podpowiedz(T("Wskaż odpowiednią grupę statystyczną"_mz));
        Decimal m(0, 2);
        std::string j = jak;
        GRUPA_STATYSTYCZNA(ALLTRIM(vat), m, 7, K + 4, numer_grupy, j);
        // If the picker leaves GRUPY on a record, the group number is taken from it. A zero margin
        // takes the group's MARZA, and the way of sale takes the picker's choice.
        if (xbase::Table* g = wa.table("GRUPY"); g && !g->eof()) {
            numer_grupy = core::pad_right(ALLTRIM(pole(*g, "NUMER")), 3);
            if (m.is_zero()) m = Decimal::from_field(*g, g->field_or_throw("MARZA"));
            jak = j;
        }
        marza = m.in(2);
        s.put(7, K, numer_grupy, kol);
        // The group sets the margin and the way of sale: the form shows
        // what it will store.
        s.put(10, kolumna_liczby("9999.99"), Decimal(marza, 2).str(7, 2), kol);
        if (!opakowanie) s.put(15, K, core::pad_right(jak, 6), kol);
        return false;
    };
    // PKWiU
    pola.push_back(console::Field::character(8, K, pkwiu, "@!"));
    pola.back().when = [&] {
        return podpowiedz(T("Wpisz symbol PKWiU/CN (dla stawki ZW musi być rejestrowany), F10 - Rezygnacja"_mz)), true;
    };
    // purchase price, margin, retail price
    pola.push_back(console::Field::numeric(9, kolumna_liczby("999999.99"), zakup, 2, "999999.99"));
    pola.back().when = [&] { return podpowiedz(T("Miejsce do wpisania jednostkowej ceny ceny zakupu netto"_mz)), true; };
    pola.back().valid = [&] {
        Decimal d(0, 2);
        // Shows the retail price that the purchase price and the current margin give, beside the
        // field; only a negative purchase price is refused.
        CENA_DETALICZNA(dec(zakup), dec(marza), d, ALLTRIM(vat));
        s.put(9, KONIEC_LICZB + 2, "-> " + d.str(9, 2), kol);
        return zakup >= 0;
    };
    pola.push_back(console::Field::numeric(10, kolumna_liczby("9999.99"), marza, 2, "9999.99"));
    pola.back().when = [&] {
        return podpowiedz(c_zakup ? T("Potwierdź lub skoryguj wysokość narzutu do ceny zakupu netto"_mz)
                                  : T("Potwierdź lub skoryguj wysokość marży w cenie detalicznej"_mz)),
               true;
    };
    // Not negative (a beep); the retail price it gives shows in its field.
    pola.back().valid = [&] { return USTAL_DETAL(dec(marza), dec(zakup), ALLTRIM(vat)); };
    pola.push_back(console::Field::numeric(11, kolumna_liczby("999999.99"), detal, 2, "999999.99"));
    // On each entry the retail price is worked out again from purchase price and margin, replacing
    // a value typed earlier.
    pola.back().when = [&] {
        Decimal d(0, 2);
        CENA_DETALICZNA(dec(zakup), dec(marza), d, ALLTRIM(vat));
        detal = d.in(2);
        return podpowiedz("Cena detaliczna brutto"), true;
    };
    pola.back().valid = [&] {
        Decimal m(0, 2);
        // The margin shows in its field and the retail price comes back
        // through ZAPISZ_DETAL, the form's retail-price routine below.
        USTAL_MARZE(dec(detal), dec(zakup), m, ALLTRIM(vat), true);
        marza = m.in(2);
        ceny_sklepow(ceny);
        return true;
    };
    // barcode
    pola.push_back(console::Field::character(12, K, kasa));
    pola.back().when = [&] {
        return podpowiedz(T("Jeżeli sprzedaż prowadzona będzie w oparciu o kod kreskowy to go podaj"_mz)), true;
    };
    pola.back().valid = [&] {
        const std::string k = ALLTRIM(kasa);
        if (k.empty()) return true;
        // Empty is allowed (sale by internal code). One to five characters are refused, as are
        // barcodes already in KODY, whose owner's code is named.
        if (k.size() < 6) {
            core::KOMUNIK({"Popraw kod kreskowy"});
            return false;
        }
        if (kody->set_order("KOD_K") && kody->seek(core::pad_right(k, 13), false, true)) {
            core::KOMUNIK({T("Kod kreskowy jest już zarejestrowany"_mz),
                           "dla towaru o numerze " + ALLTRIM(pole(*kody, "KOD_Z"))});
            return false;
        }
        return core::KOD_KRESKOWY(k, true, true);
    };
    pola.push_back(console::Field::character(13, K, zbiorczy));
    pola.back().when = [&] {
        return podpowiedz(T("Jeżeli opakowanie zbiorcze posiada inny kod kreskowy to go zarejestruj"_mz)), true;
    };
    pola.back().valid = [&] {
        const std::string k = ALLTRIM(zbiorczy);
        if (k.empty()) return true;
        // The bulk-pack barcode must also differ from the goods barcode.
        if (k.size() < 6 || k == ALLTRIM(kasa)) {
            core::KOMUNIK({"Popraw kod kreskowy"});
            return false;
        }
        if (kody->set_order("KOD_K") && kody->seek(core::pad_right(k, 13), false, true)) {
            core::KOMUNIK({T("Kod kreskowy jest już zarejestrowany"_mz),
                           "dla towaru o numerze " + ALLTRIM(pole(*kody, "KOD_Z"))});
            return false;
        }
        return core::KOD_KRESKOWY(k, true, true);
    };
    // internal code, F2 the next free one
    pola.push_back(console::Field::character(14, K, kod, "99999"));
    std::optional<console::HotKeys> klawisze;
    pola.back().when = [&] {
        // With a barcode the code is given when the card is saved: a code
        // typed (or proposed by F2) beside it would only be refused.
        if (!ALLTRIM(kasa).empty() && wartosc_kodu(kod) == 0) return false;
        podpowiedz(ALLTRIM(kasa).empty()
                       ? T("Sprzedaż bez kodu kreskowego wymaga wpisania kodu ( F2 następny wolny)"_mz)
                       : T("Nie zarejestrowano kodu kreskowego - wpisz kod zakładowy (F2 - kod wolny)"_mz));
        // Keeps the caller's hot keys so that F2 is active only inside this field. They are
        // restored on leaving it, or after the form if it ends while the field is open.
        auto hk = con.hot_keys();
        klawisze = hk;
        hk[key::F2] = [&] { NASTEPNY_WOLNY(kod); };
        con.set_hot_keys(hk);
        return true;
    };
    pola.back().valid = [&] {
        if (klawisze) con.set_hot_keys(*klawisze);
        klawisze.reset();
        // KOD_ZAKLADOWY works on a copy of the barcode; its result is padded back to the field's
        // 14 characters.
        std::string k = kasa;
        bool ok = KOD_ZAKLADOWY(k, kod);
        kasa = core::pad_right(k, 14);
        return ok;
    };
    // way of sale, grammage, best-before days
    pola.push_back(console::Field::character(15, K, jak));
    pola.back().when = [&] {
        if (opakowanie) {
            // Packaging is always sold by pieces; the field is never edited.
            jak = "SZTUKI";
        } else {
            podpowiedz(T("Wskaż sposób sprzedaży i naciśnij ENTER"_mz));
            JAK_SPRZEDAWAC(jak);
        }
        s.put(15, K, core::pad_right(jak, 6), kol);
        return false;
    };
    pola.push_back(console::Field::numeric(16, kolumna_liczby("99.999"), gram, 3, "99.999"));
    pola.back().when = [&] {
        // Grammage is asked only for the unit SZT; the unit WSKAZ_JEDN gives supplies the mark
        // written after the number in GRAM.
        if (ALLTRIM(jednostka) != "SZT") return false;
        return podpowiedz(T("Wpisz gramaturę towaru w KG, L., M lub SZT , F10 - Rezygnacja"_mz)), true;
    };
    pola.back().valid = [&] {
        std::string j;
        bool ok = WSKAZ_JEDN(Decimal(gram, 3), j, 16, K + 8);
        jednostka_gram = j;
        return ok;
    };
    pola.push_back(console::Field::numeric(17, kolumna_liczby("999"), termin, 0, "999"));
    pola.back().when = [&] {
        if (opakowanie) return false;
        return podpowiedz(T("Wpisz termin przydatności do spożycia w dniach"_mz)), true;
    };
    pola.back().valid = [&] { return termin >= 0; };

    // ZAPISZ_DETAL: the retail price that the margin routine hands back is
    // the form's, and every shop's price starts from it.
    struct OdpiecieDetalu {
        // Clears the hook on every return from here on, so the form's retail-price routine does
        // not outlive it.
        ~OdpiecieDetalu() { ustaw_zapisz_detal({}); }
    } odpiecie;
    ustaw_zapisz_detal([&](Decimal d) {
        detal = d.in(2);
        for (auto& c : ceny) c.cena = d;
    });
    const auto wynik = console::read_form(pola);
    // Restores the hot keys if the form ended while the code field was open.
    if (klawisze) con.set_hot_keys(*klawisze);
    pod.reset();
    core::REST_EK(zapis);
    wa.select(poprzedni);

    // 5. Nothing without a code or a barcode.
    const int k = con.last_key();
    // An unsaved form, or one left by Esc or F10, stores nothing.
    if (!wynik.saved || k == key::Esc || k == key::F10) return false;
    if (ALLTRIM(kasa).empty() && wartosc_kodu(kod) == 0 && !inny) {
        core::KOMUNIK({T("Kod kreskowy lub kod zakładowy"_mz), T("musi być zarejestrowany"_mz)});
        return false;
    }

    // 6. The code, under the goods base's file lock.
    wa.select(alias_bazy);
    if (!core::CHRON_DBF(kCzekaj)) {
        wa.select(poprzedni);
        return false;
    }
    int numer = wartosc_kodu(kod);
    // The code comes from, in order: the typed code, a released code (another shop only), or the
    // next automatic code after the highest counted one. For another shop, the highest code counts
    // only codes up to MAX_PLU.
    if (inny && numer == 0) numer = wartosc_kodu(ZWOLNIONY_KOD());
    if (numer == 0) numer = nastepny_kod_automatyczny(najwyzszy_kod(alias_bazy, tag_kodu, inny), granica);
    // 7. Another shop's registers take codes up to 20479.
    if (inny && numer > kLimitInnegoSklepu) {
        core::ODBLOK(alias_bazy);
        core::KOMUNIK({T("BRAK MIEJSCA NA KODY W KASIE"_mz)});
        wa.select(poprzedni);
        return false;
    }
    const std::string kod_karty = std::to_string(numer);
    // A card with no barcode uses its code as its till code.
    const std::string kasa_karty = ALLTRIM(kasa).empty() ? kod_karty : ALLTRIM(kasa);

    // 8. The card, then its KODY row.
    wa.select(alias_bazy);
    // A failed append leaves nothing written and gives up the file lock.
    if (baza->append_blank() != xbase::LockStatus::Ok) {
        core::ODBLOK(alias_bazy);
        wa.select(poprzedni);
        return false;
    }
    const std::uint32_t rek = baza->recno();
    STEMPEL_KIEDY(*baza);
    std::string grupa_kasy;
    // The group record the group picker left behind gives the till group.
    if (xbase::Table* g = wa.table("GRUPY"); g && !g->eof()) grupa_kasy = ALLTRIM(pole(*g, "GRUPA"));
    const std::string vat_karty = ALLTRIM(vat);
    ustaw_pole(*baza, "NAZWA", nazwa);
    Decimal(detal, 2).to_field(*baza, baza->field_or_throw("CENA_D"));
    ustaw_pole(*baza, "JEDNOSTKA", jednostka);
    ustaw_pole(*baza, "STOISKO", stoisko);
    ustaw_pole(*baza, "VAT", vat_karty);
    if (r.ZMIANA_VAT) ustaw_pole(*baza, "VAT_2010", core::S_VAT_2010(vat_karty));
    ustaw_pole(*baza, sys::today().year <= 2002 ? "SWW" : "PKWIU", pkwiu);
    ustaw_pole(*baza, "KOD", kod_karty);
    Decimal(zakup, 2).to_field(*baza, baza->field_or_throw("CENA_Z"));
    ustaw_pole(*baza, "KOD_KASA", kasa_karty);
    ustaw_pole(*baza, "SKROT", skrot);
    ustaw_pole(*baza, "SKROT_2", skrot);
    ustaw_pole(*baza, "NUMER", ALLTRIM(numer_grupy));
    ustaw_pole(*baza, "GRUPA", grupa_kasy);
    ustaw_pole(*baza, "JAK", jak == "SZTUKI" ? "S" : "W");
    // TERMIN is written only where the base has that field; a missing field is skipped, as with
    // MINIMUM, MAXIMUM and the per-shop fields below.
    if (int f = baza->field_index("TERMIN"); f >= 0) Decimal(termin, 0).to_field(*baza, f);
    if (r.WG_ROTACJI)
        if (xbase::Table* g = wa.table("GRUPY"); g && !g->eof()) {
            for (const char* n : {"MINIMUM", "MAXIMUM"})
                if (int f = baza->field_index(n), h = g->field_index(n); f >= 0 && h >= 0)
                    Decimal::from_field(*g, h).to_field(*baza, f);
        }
    // Grammage as a 6-wide number with 3 decimals, followed by the first character of the chosen
    // unit or a blank.
    if (gram != 0) ustaw_pole(*baza, "GRAM", Decimal(gram, 3).str(6, 3) + (jednostka_gram.empty() ? " " : jednostka_gram.substr(0, 1)));
    if (!inny) {
        ustaw_pole(*baza, "OPERA", std::string(1, static_cast<char>(r.OPERATOR + 32)));
        ustaw_pole(*baza, "STACJA_R", r.XSTACJA);
    } else {
        // Another shop's cards get "2" in K_1 to K_10 in place of the operator and station marks.
        for (int i = 1; i <= 10; ++i) ustaw_pole(*baza, "K_" + std::to_string(i), "2");
    }
    ustaw_pole(*baza, "RODZAJT", opakowanie ? "O" : "T");
    // 10. The shops' margins and prices in the common base.
    if (!inny)
        for (const auto& c : ceny) {
            if (c.inny) continue;
            if (int f = baza->field_index("MARZA" + std::to_string(c.numer)); f >= 0) Decimal(marza, 2).to_field(*baza, f);
            if (int f = baza->field_index("CENA_D" + std::to_string(c.numer)); f >= 0) c.cena.to_field(*baza, f);
        }
    baza->commit();

    // 11. The KODY rows; without its row the card does not stay.
    auto para = [&](const std::string& kod_k) {
        wa.select("KODY");
        if (!core::APPEND_B(kCzekaj)) return false;
        ustaw_pole(*kody, "KOD_Z", kod_karty);
        ustaw_pole(*kody, "KOD_K", kod_k);
        core::ODBLOK("KODY");
        return true;
    };
    // The first KODY row holds the barcode when the till code is longer than 5 characters. A
    // code-only card gets a row with an empty KOD_K, such as "123".
    if (!para(kasa_karty.size() > 5 ? kasa_karty : std::string())) {
        baza->go(rek);
        baza->delete_record();
        baza->commit();
        core::ODBLOK(alias_bazy);
        core::KOMUNIK({T("Kartoteka nie została zarejestrowana"_mz)});
        wa.select(poprzedni);
        return false;
    }
    // A failed bulk-pack row does not undo the card.
    if (!ALLTRIM(zbiorczy).empty()) para(ALLTRIM(zbiorczy));

    // 9. Inside a document: the supplier's goods list and the position.
    if (pozycja) {
        if (xbase::Table* tw = wa.table("TOWARY")) {
            wa.select("TOWARY");
            // When the supplier list has no current row, a new one is appended. Otherwise an
            // existing row with another code gets the new code under a record lock.
            if (tw->eof()) {
                if (core::APPEND_B(kCzekaj)) {
                    ustaw_pole(*tw, "KOD", kod_karty);
                    ustaw_pole(*tw, "DOSTAWCA", pozycja->dostawca);
                    ustaw_pole(*tw, "NAZWA", pozycja->nazwa);
                    core::ODBLOK("TOWARY");
                }
            } else if (wartosc_kodu(pole(*tw, "KOD")) != numer && core::CHRON_REK(kCzekaj)) {
                ustaw_pole(*tw, "KOD", kod_karty);
                core::ODBLOK("TOWARY");
            }
        }
        // The position gets the card's code, till code and trimmed name back.
        pozycja->kod_karty = kod_karty;
        pozycja->kod_kasa = kasa_karty;
        pozycja->nazwa_karty = ALLTRIM(nazwa);
    }
    // The file lock is held until the KODY and TOWARY rows are written; the base is then left on
    // the new card.
    core::ODBLOK(alias_bazy);
    baza->go(rek);
    wa.select(poprzedni);
    return true;
}

std::string NASTEPNY_KOD() {
    auto& r = rs();
    std::string zwolniony = ZWOLNIONY_KOD();
    // A released code is reused before any new one is worked out.
    if (!core::ALLTRIM(zwolniony).empty()) return zwolniony;
    UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
    // Five blanks when the cards table cannot be opened.
    if (!karty.ok()) return "     ";
    int najwyzszy = najwyzszy_kod(karty.alias(), r.KODY, r.INNY_SKLEP);
    int n = nastepny_kod_automatyczny(najwyzszy, r.XZAKRES);
    return core::pad_right(std::to_string(n), 5);
}

void STEMPEL_KIEDY(xbase::Table& karty) {
    const int f = karty.field_index("KIEDY");
    if (f < 0) return;
    const int op = core::rs().OPERATOR;
    // The date text followed by one character: the operator number when it is from 1 to 255,
    // otherwise a blank. Cards without a KIEDY field are left as they are.
    karty.set_text(f, sys::today().text() + std::string(1, op >= 1 && op <= 255 ? static_cast<char>(op) : ' '));
}

}  // namespace torva::catalogue
