// The partial repricing: a quantity of a card's stock moved to a card for
// reduced goods at a lower price, the day's "PRZEC" document.
#include "stock/repricing.h"

#include "catalogue/codes.h"
#include "catalogue/repricing_document.h"
#include "catalogue/table_use.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/decimal.h"
#include "core/error_handler.h"
#include "core/goods_codes.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "devices/goods_sending.h"
#include "devices/session.h"
#include "stock/repricing_kit.h"
#include "stock/table_place.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace torva::stock {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::ustaw_pole;
using core::ALLTRIM;
using core::Decimal;
namespace key = console::key;

namespace {

std::string T(std::string_view v) { return std::string(v); }
const std::string kKreska = T("│"_mz);
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }

// The editing box spans rows 4 to 18, and lines are drawn on rows 7 to 17, so eleven lines are
// visible at once.
constexpr int kGora = 4, kLewa = 1, kDol = 18, kPrawa = 78;
constexpr int kPierwszy = kGora + 3, kOstatni = kDol - 1;

// One line of the day's partial repricings (P_CZESC).
struct LiniaCz {
    // Record number in P_CZESC, used by korekta and druk to return to the stored row.
    std::uint32_t rekord = 0;
    std::string kod, nazwa, po_przecen;
    Decimal cena_d, ilosc, nowa_cd;
};

// Column widths are 5, 30, 8, 9, 5 and 8, separated by one-character bars. nowa and korekta derive
// their input columns from these widths, so a change here must be matched there.
std::string wiersz(const LiniaCz& l) {
    return core::pad_right(l.kod, 5) + kKreska + core::pad_right(l.nazwa, 30) + kKreska + l.cena_d.str(8, 2) + kKreska +
           l.ilosc.str(9, 3) + kKreska + core::pad_right(l.po_przecen, 5) + kKreska + l.nowa_cd.str(8, 2);
}

// One run of the partial repricing for a chosen date. wczytaj loads that date's P_CZESC rows,
// PRZECENA_CZESCIOWA edits them through nowa and korekta, zamknij_dzien turns them into the
// document and turnover rows, and druk prints them. zamkniete_ is the caller's flag, set true only
// on the printing path.
class Czesciowa {
public:
    explicit Czesciowa(bool& zamkniete) : zamkniete_(zamkniete) {}
    void wykonaj();

private:
    bool& zamkniete_;
    TabeleRunu tab_;
    std::string data_;
    core::TabVatu vat_;
    int granica_ = 0;
    std::vector<LiniaCz> linie_;

    xbase::Table& karty() { return tab_.t(core::rs().KARTOTEKA); }
    // Moves the card table to the card whose code is kod, found through the KODY table; false when
    // not found.
    bool idz_do_kodu(std::string_view kod) {
        return catalogue::szukaj_kodu(karty(), core::rs().KODY, catalogue::wartosc_kodu(kod));
    }
    void wczytaj();
    void rysuj(int poz);
    void PRZECENA_CZESCIOWA();
    bool nowa(int wiersz);
    void korekta(const LiniaCz& l, int wiersz);
    bool WYBRANO(int tryb, std::uint32_t przeceniana);
    bool nowa_karta(std::uint32_t przeceniana);
    bool LL_TT(std::string& prefiks, int k);
    void cena_docelowej(std::string_view kod, Decimal cena);
    bool zamknij_dzien(std::string& numer);
    void druk(const std::string& numer);
};

// Soft seek on the date, then rows are read until DATA changes; a date with no rows leaves the
// list empty.
void Czesciowa::wczytaj() {
    linie_.clear();
    xbase::Table& p = tab_.t("P_CZESC");
    p.set_order("P_CZESC");
    if (p.seek(data_, true))
        for (; !p.eof() && pole(p, "DATA") == data_; p.skip())
            linie_.push_back({p.recno(), pole(p, "KOD"), pole(p, "NAZWA"), pole(p, "PO_PRZECEN"),
                              core::liczba(p, "CENA_D"), core::liczba(p, "ILOSC"), core::liczba(p, "NOWA_CD")});
}

void Czesciowa::rysuj(int poz) {
    const int widoczne = kOstatni - kPierwszy + 1;
    // Scrolls so the position stays on the bottom row once it passes the window. With 11 visible
    // rows and poz 14, rows 4 to 14 are shown and 14 is highlighted at the bottom. A poz equal to
    // the line count is the blank row for a new line.
    const int od = std::max(0, poz - widoczne + 1);
    for (int i = 0; i < widoczne; ++i) {
        const int n = od + i;
        std::string t = n < static_cast<int>(linie_.size()) ? wiersz(linie_[static_cast<std::size_t>(n)]) : "";
        ekran().put(kPierwszy + i, kLewa + 1, core::pad_right(t, kPrawa - kLewa - 1), kol(n == poz ? "N/W" : "W+/B"));
    }
}

// The target card's retail price: under a record lock, with its blank
// device flags raised to "3" when it changes.
void Czesciowa::cena_docelowej(std::string_view kod, Decimal cena) {
    auto& r = core::rs();
    // Nothing is locked or flagged when the code is unknown or the price is already equal.
    if (!idz_do_kodu(kod) || core::liczba(karty(), "CENA_D") == cena) return;
    Wybrany w(r.KARTOTEKA);
    // If the record lock is not obtained within the waiting time, the price stays as it was.
    if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) return;
    cena.to_field(karty(), karty().field_or_throw("CENA_D"));
    catalogue::ustaw_flagi(karty(), catalogue::ZmianaKarty::NowaCena);
    karty().commit();
    core::ODBLOK(r.KARTOTEKA);
}

// The picker's name search: letters build a prefix sought incrementally,
// Backspace shortens it; no match beeps. True when the key was taken.
bool Czesciowa::LL_TT(std::string& prefiks, int k) {
    xbase::Table& t = karty();
    std::string nowy = prefiks;
    if (k == key::Backspace) {
        if (nowy.empty()) return true;
        nowy.pop_back();
    } else if (k >= 32 && k < 256 && !(k >= '0' && k <= '9')) {
        // Digits are refused above because the picker uses them to open the code search. Letters
        // are upper-cased by mz_upper before joining the prefix.
        nowy += core::mz_upper(std::string(1, static_cast<char>(k)));
    } else {
        return false;
    }
    const std::uint32_t rec = t.recno();
    // An empty prefix is accepted without moving. Otherwise the seek must land on a key that
    // begins with the whole prefix; if it does not, a beep sounds and the old record and old
    // prefix are kept.
    if (nowy.empty() || t.seek(nowy, true, false)) {
        if (!nowy.empty() && t.current_key().compare(0, nowy.size(), nowy) != 0) {
            core::SOUND(300, 1);
            t.go(rec);
            return true;
        }
        prefiks = nowy;
        return true;
    }
    core::SOUND(300, 1);
    t.go(rec);
    return true;
}

// F5 of the target picker: a card for the reduced goods, a copy of the card
// being repriced under a new code in the range of the partial repricings.
bool Czesciowa::nowa_karta(std::uint32_t przeceniana) {
    auto& r = core::rs();
    auto& con = console::console();
    std::string kod(5, ' ');
    core::SavedArea zapis = core::SAVE_EK(8, 20, 16, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(8, 20, 10, 55, o);
    // A five-digit plant code, checked by POPRAWNY_ZAKLADOWY; F2 in this form fills it through
    // PRZECENA_WOLNY.
    std::vector<console::Field> f{console::Field::character(9, 22, kod, "99999")};
    f[0].label = T(" NR KODU ZAKŁADOWEGO "_mz);
    f[0].valid = [&] { return catalogue::POPRAWNY_ZAKLADOWY(kod); };
    core::SavedArea pod =
        core::PODPO(T("Wpisz Nr kodu zakładowego na towary przecenione, (F2 - Kod wolny)"_mz), true, true);
    // The previous hot keys are saved and restored so that F2 acts only inside this form.
    console::HotKeys stare = con.hot_keys();
    con.set_hot_key(key::F2, [&] { catalogue::PRZECENA_WOLNY(kod); });
    auto w = console::read_form(f);
    con.set_hot_keys(stare);
    core::REST_EK(pod);
    // Leaving the form, or a blank code, restores the screen and creates nothing.
    if (!w.saved || ALLTRIM(kod).empty()) {
        core::REST_EK(zapis);
        return false;
    }
    xbase::Table& k = karty();
    k.go(przeceniana);
    std::vector<std::string> wzor;
    // Every field of the repriced card is copied as text before the append, because appending
    // moves the table to the new record.
    for (int i = 0; i < k.field_count(); ++i) wzor.push_back(k.text(i));
    {
        Wybrany wy(r.KARTOTEKA);
        if (!core::APPEND_B(r.CZAS_OCZEKIWANIA)) {
            core::REST_EK(zapis);
            return false;
        }
        for (int i = 0; i < k.field_count(); ++i) k.set_text(i, wzor[static_cast<std::size_t>(i)]);
        const std::string nowy = core::tekst_nowego_kodu(catalogue::wartosc_kodu(kod));
        ustaw_pole(k, "KOD", nowy);
        ustaw_pole(k, "KOD_KASA", ALLTRIM(kod));
        // The copy gets its own code and till code, no remembered target, and zero book stock in
        // ILOSCK1, ILOSCP2 and ILOSCK2.
        ustaw_pole(k, "DO_PRZECEN", "");
        catalogue::ustaw_flagi(k, catalogue::ZmianaKarty::NowyTowar);
        for (const char* n : {"ILOSCK1", "ILOSCP2", "ILOSCK2"}) Decimal().to_field(k, k.field_or_throw(n));
        k.commit();
    }
    // The new record number is kept so the card can be made current again after the KODY append.
    const std::uint32_t nowa = k.recno();
    {
        Wybrany wy("KODY");
        // A plant-code to card-code entry is added to KODY. If it cannot be appended, the card
        // still exists without it.
        if (core::APPEND_B(r.CZAS_OCZEKIWANIA)) {
            xbase::Table& kody = tab_.t("KODY");
            ustaw_pole(kody, "KOD_Z", pole(k, "KOD"));
            ustaw_pole(kody, "KOD_K", ALLTRIM(kod));
            kody.commit();
            core::ODBLOK("KODY");
        }
    }
    k.go(nowa);
    std::string nazwa = pole(k, "NAZWA"), skrot = pole(k, "SKROT");
    // The price is edited in hundredths, e.g. 12.50 as 1250.
    std::int64_t cena = core::liczba(k, "CENA_D").in(2);
    core::RAMKA(11, 20, 15, 79, o);
    std::vector<console::Field> pola{console::Field::character(12, 22, nazwa, "@!"),
                                     console::Field::character(13, 22, skrot, "@!"),
                                     console::Field::numeric(14, 22, cena, 2, "99999.99")};
    pola[1].label = "NA PARAGON.";
    pola[2].label = T("CENA PO PRZECENIE"_mz);
    const std::string podpowiedzi[] = {T("Możliwość skorygowania nazwy nowej kartoteki ( na towary przecenione )"_mz),
                                       T("Możliwość skorygowania nazwy tego przecenionego towaru na paragonie"_mz),
                                       T("Wpisz nową cenę dataliczną tego towaru"_mz)};
    for (int i = 0; i < 3; ++i) {
        pola[static_cast<std::size_t>(i)].when = [i, &podpowiedzi] {
            core::PODPO(podpowiedzi[i]);
            return true;
        };
    }
    // The form's result is not consulted. Name, short name and price are written back as they
    // stand when it ends, then the card is committed and unlocked.
    console::read_form(pola);
    ustaw_pole(k, "NAZWA", nazwa);
    ustaw_pole(k, "SKROT", skrot);
    Decimal(cena, 2).to_field(k, k.field_or_throw("CENA_D"));
    k.commit();
    core::ODBLOK(r.KARTOTEKA);
    core::REST_EK(zapis);
    return true;
}

// The card picker: 1 the card to reprice (" TOWAR DO PRZECENY "), 2 the
// target card (" SPRZEDAŻ PO PRZECENIE ", F5 makes one). True with the
// chosen card current.
bool Czesciowa::WYBRANO(int tryb, std::uint32_t przeceniana) {
    auto& r = core::rs();
    xbase::Table& t = karty();
    // The caller's order is saved here and restored on return; the picker browses in the
    // card-table order.
    const int ord = t.order();
    t.set_order(r.KARTOTEKA);
    const int gora = 6, lewa = 8, dol = 14, prawa = 71;
    core::SavedArea zapis = core::SAVE_EK(gora, lewa, dol + 1, prawa + 2);
    core::SavedArea pod = core::PODPO(
        tryb == 1 ? T("Wskaż kartotekę do przeceny, F10 - Rezygnacja"_mz)
                  : T("Wskaż kartotekę docelową, F5 - Założenie nowej kartoteki, F10 - Rezygnacja"_mz),
        true, true);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    o.header_rule = 2;
    t.go_top();
    std::string prefiks;
    bool wybrany = false;
    while (true) {
        core::RAMKA(gora, lewa, dol, prawa, o);
        const std::string tytul = tryb == 1 ? T(" TOWAR DO PRZECENY "_mz) : T(" SPRZEDAŻ PO PRZECENIE "_mz);
        ekran().put(gora + 1, lewa + (prawa - lewa - static_cast<int>(tytul.size())) / 2, tytul, kol("GR+/B"));
        const std::uint32_t biezacy = t.recno();
        // Draws five rows starting at the current record, highlighting the first, then returns to
        // that record. If that record is no longer valid, the last record becomes current.
        for (int i = 0; i < 5; ++i) {
            std::string l;
            if (!t.eof()) {
                l = pole(t, "KOD") + kKreska + core::pad_right(pole(t, "KOD_KASA"), 13) + kKreska + pole(t, "NAZWA");
                t.skip();
            }
            ekran().put(gora + 3 + i, lewa + 1, core::pad_right(l, prawa - lewa - 1), kol(i == 0 ? "N/W" : "W+/B"));
        }
        if (biezacy > 0 && biezacy <= t.record_count()) t.go(biezacy);
        else t.go_bottom();
        const int k = core::INKEY_TRAP(0);
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Enter) {
            // ENTER selects only when the cursor is on a real record.
            wybrany = !t.eof();
            break;
        }
        if (k == key::Down) {
            t.skip();
            // Moving past either end parks on the last or first record and beeps.
            if (t.eof()) {
                t.go_bottom();
                core::TON();
            }
            continue;
        }
        if (k == key::Up) {
            t.skip(-1);
            if (t.bof()) {
                t.go_top();
                core::TON();
            }
            continue;
        }
        // F5 works only in the target picker; a new card ends the picker with that card current.
        if (k == key::F5 && tryb == 2) {
            if (nowa_karta(przeceniana)) {
                wybrany = true;
                break;
            }
            continue;
        }
        if (k >= '0' && k <= '9') {
            std::string szukany(13, ' ');
            std::vector<console::Field> f{console::Field::character(dol - 1, lewa + 2, szukany)};
            // The pressed digit is pushed back so it becomes the first character of the search
            // field.
            console::console().push_key(k);  // the digit starts the field
            core::SavedArea p2 = core::PODPO(
                T("Wpisz Nr kodu zakładowego lub kreskowego poszukiwanego towaru i naciśnij ENTER"_mz), true, true);
            auto wf = console::read_form(f);
            core::REST_EK(p2);
            if (!wf.saved) continue;
            const std::string w = ALLTRIM(szukany);
            bool jest = false;
            // Up to five characters are taken as a plant code. Longer input is a barcode, looked
            // up as KOD_K padded to 13 and mapped through KOD_Z to the card.
            if (w.size() <= 5) {
                jest = idz_do_kodu(w);
            } else {
                xbase::Table& kody = tab_.t("KODY");
                kody.set_order("KOD_K");
                if (kody.seek(core::pad_right(w, 13), false, true)) jest = idz_do_kodu(pole(kody, "KOD_Z"));
            }
            t.set_order(r.KARTOTEKA);
            // A failed search reports the code and goes back to the top.
            if (!jest) {
                core::KOMUNIK({"Brak kartoteki", "o kodzie \"" + w + "\""});
                t.go_top();
            }
            continue;
        }
        LL_TT(prefiks, k);
    }
    core::REST_EK(pod);
    core::REST_EK(zapis);
    // The current record is taken before the caller's order is restored, and reselected only when
    // a card was chosen.
    const std::uint32_t rec = t.recno();
    t.set_order(ord);
    if (wybrany) t.go(rec);
    return wybrany;
}

// Adds one line on screen row w. Returns false only when the first picker is left without a card.
// Every other outcome, written or not, returns true so the caller reloads.
bool Czesciowa::nowa(int w) {
    auto& r = core::rs();
    auto& con = console::console();
    if (!WYBRANO(1, 0)) return false;
    xbase::Table& k = karty();
    const std::uint32_t przeceniana = k.recno();
    const std::string kod = pole(k, "KOD");
    std::string cel = pole(k, "DO_PRZECEN");
    core::SavedArea pudlo;
    // USTAL_DOCELOWA: the remembered target when it still exists.
    if (!ALLTRIM(cel).empty()) {
        // If the remembered target still exists, it is shown in a box. If not, DO_PRZECEN is
        // cleared on the repriced card under a record lock.
        if (idz_do_kodu(cel)) {
            pudlo = core::SAVE_EK(19, 40, 23, 79);
            core::RamkaOptions o;
            o.colour = "W+/BG";
            core::RAMKA(19, 40, 23, 79, o);
            ekran().put(20, 42, pole(k, "NAZWA"), kol("W+/BG"));
            ekran().put(21, 42, pole(k, "KOD") + "   VAT " + ALLTRIM(pole(k, "VAT")), kol("W+/BG"));
        } else {
            cel.clear();
            k.go(przeceniana);
            Wybrany wy(r.KARTOTEKA);
            if (core::CHRON_REK(r.CZAS_OCZEKIWANIA)) {
                ustaw_pole(k, "DO_PRZECEN", "");
                k.commit();
                core::ODBLOK(r.KARTOTEKA);
            }
        }
    }
    k.go(przeceniana);
    // Book stock less today's quantity, shown for information only; the entered quantity is not
    // checked against it.
    const Decimal stan = core::liczba(k, "ILOSCK2") - core::liczba(k, "DZISIAJ");
    ekran().put(20, 1, T("Aktualny stan kartoteki przecenianej:"_mz) + " " + ALLTRIM(stan.str(12, 3)), kol("W+/N"));
    // Restores the target box and blanks the stock line on every return from here on.
    struct Sprzatanie {
        core::SavedArea& p;
        ~Sprzatanie() {
            if (!p.empty()) core::REST_EK(p);
            console::console().screen().put(20, 1, std::string(40, ' '), console::parse_colour("W/N"));
        }
    } sprzatanie{pudlo};
    ekran().put(w, kLewa + 1, core::pad_right(wiersz({0, kod, pole(k, "NAZWA"), cel, core::liczba(k, "CENA_D"), {}, {}}),
                                              kPrawa - kLewa - 1),
                kol("W+/B"));
    // Columns of the quantity, target code and new price: 48, 58 and 64 with kLewa 1, matching
    // wiersz.
    const int kol_il = kLewa + 1 + 5 + 1 + 30 + 1 + 8 + 1, kol_cel = kol_il + 10, kol_cena = kol_cel + 6;
    // The quantity is held in thousandths, e.g. 2.5 as 2500.
    std::int64_t il = 0;
    std::vector<console::Field> fi{console::Field::numeric(w, kol_il, il, 3, "99999.999")};
    core::SavedArea pod = core::PODPO(T("Wpisz ilość przecenianą"_mz), true, true);
    auto wi = console::read_form(fi);
    core::REST_EK(pod);
    if (!wi.saved) return true;
    if (ALLTRIM(cel).empty()) {
        pod = core::PODPO(T("Wpisz kod kartoteki docelowej"_mz), true, true);
        const bool jest = WYBRANO(2, przeceniana);
        core::REST_EK(pod);
        if (!jest) return true;
        // Choosing the repriced card itself as its target is refused.
        if (k.recno() == przeceniana) {
            core::KOMUNIK({"Nie wskazuj tej samej", "kartoteki"});
            return true;
        }
        cel = pole(k, "KOD");
        // The chosen target is stored in DO_PRZECEN so the next repricing of this card offers it
        // directly.
        k.go(przeceniana);
        Wybrany wy(r.KARTOTEKA);
        if (core::CHRON_REK(r.CZAS_OCZEKIWANIA)) {
            ustaw_pole(k, "DO_PRZECEN", cel);
            k.commit();
            core::ODBLOK(r.KARTOTEKA);
        }
    }
    ekran().put(w, kol_cel, core::pad_right(cel, 5), kol("W+/B"));
    // PO_PRZECENIE: the price after repricing, preset to the target's price.
    if (!idz_do_kodu(cel)) return true;
    // Reached only when the target code was found, so the card table now stands on the target.
    const std::string nazwa_celu = pole(k, "NAZWA");
    // The new price starts at the target card's current price.
    std::int64_t cena = core::liczba(k, "CENA_D").in(2);
    bool korekta = false;
    std::vector<console::Field> fc{console::Field::numeric(w, kol_cena, cena, 2, "99999.99")};
    // A zero price is refused unless the form is left with Esc or F10.
    fc[0].valid = [&] { return cena > 0 || con.last_key() == key::Esc || con.last_key() == key::F10; };
    pod = core::PODPO(T("Wpisz cenę po przecenie, F8 - Korekta Nr kartoteki do przecen"_mz), true, true);
    console::HotKeys stare = con.hot_keys();
    // KOREKTA_DO_PRZECEN: F8 lets the card forget its target.
    con.set_hot_key(key::F8, [&] {
        // Once confirmed, F8 sets korekta and pushes Esc so the price form ends at once.
        if (tak_nie({T(" Umożliwić zmianę Nr kartoteki "_mz), "     na towary przecenione", "            ( T/N )"})) {
            korekta = true;
            con.push_key(key::Esc);
        }
    });
    auto wc = console::read_form(fc);
    con.set_hot_keys(stare);
    core::REST_EK(pod);
    // The card forgets its target and no line is written; the next attempt asks for a target
    // again.
    if (korekta) {
        k.go(przeceniana);
        Wybrany wy(r.KARTOTEKA);
        if (core::CHRON_REK(r.CZAS_OCZEKIWANIA)) {
            ustaw_pole(k, "DO_PRZECEN", "");
            k.commit();
            core::ODBLOK(r.KARTOTEKA);
        }
        return true;
    }
    // A line is written only when the form was saved with a positive quantity and a nonzero price.
    if (!wc.saved || il <= 0 || cena == 0) return true;
    const Decimal nowa_cena(cena, 2), ilosc(il, 3);
    k.go(przeceniana);
    {
        // The P_CZESC row keeps both sides. It holds the repriced card's code, VAT, till code,
        // name and both prices, the quantity, and the target's code, name and new price.
        Wybrany wy("P_CZESC");
        if (!core::APPEND_B(r.CZAS_OCZEKIWANIA)) return true;
        xbase::Table& p = tab_.t("P_CZESC");
        ustaw_pole(p, "DATA", data_);
        ustaw_pole(p, "KOD", pole(k, "KOD"));
        ustaw_pole(p, "VAT", pole(k, "VAT"));
        ustaw_pole(p, "KOD_K", pole(k, "KOD_KASA"));
        ustaw_pole(p, "NAZWA", pole(k, "NAZWA"));
        core::liczba(k, "CENA_Z").to_field(p, p.field_or_throw("CENA_Z"));
        core::liczba(k, "CENA_D").to_field(p, p.field_or_throw("CENA_D"));
        ilosc.to_field(p, p.field_or_throw("ILOSC"));
        ustaw_pole(p, "PO_PRZECEN", cel);
        ustaw_pole(p, "NOWA_NAZWA", nazwa_celu);
        nowa_cena.to_field(p, p.field_or_throw("NOWA_CD"));
        p.commit();
        core::ODBLOK("P_CZESC");
    }
    // The target card takes the new price before ZM_CEN is called with the target current.
    cena_docelowej(cel, nowa_cena);
    if (idz_do_kodu(cel)) {
        Wybrany wy(r.KARTOTEKA);
        devices::ZM_CEN(nullptr, false, Decimal(), Decimal());
    }
    return true;
}

// Edits the quantity and new price of a stored line, at the same columns as nowa (48 and 64). A
// quantity set to zero stays in P_CZESC, but zamknij_dzien and druk skip it. The target's price
// changes only when the new price differs.
void Czesciowa::korekta(const LiniaCz& l, int w) {
    auto& r = core::rs();
    std::int64_t il = l.ilosc.in(3), cena = l.nowa_cd.in(2);
    const int kol_il = kLewa + 1 + 5 + 1 + 30 + 1 + 8 + 1, kol_cena = kol_il + 16;
    std::vector<console::Field> f{console::Field::numeric(w, kol_il, il, 3, "99999.999"),
                                  console::Field::numeric(w, kol_cena, cena, 2, "99999.99")};
    f[0].when = [] {
        core::PODPO(T("Zmień lub potwierdź ilość przecenioną"_mz));
        return true;
    };
    f[1].when = [] {
        core::PODPO(T("Możliwość skorygowania ceny po przecenie"_mz));
        return true;
    };
    auto wf = console::read_form(f);
    if (!wf.saved) return;
    xbase::Table& p = tab_.t("P_CZESC");
    p.go(l.rekord);
    {
        Wybrany wy("P_CZESC");
        if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) return;
        Decimal(il, 3).to_field(p, p.field_or_throw("ILOSC"));
        Decimal(cena, 2).to_field(p, p.field_or_throw("NOWA_CD"));
        p.commit();
        core::ODBLOK("P_CZESC");
    }
    if (Decimal(cena, 2) != l.nowa_cd) cena_docelowej(l.po_przecen, Decimal(cena, 2));
}

void Czesciowa::PRZECENA_CZESCIOWA() {
    // Starts on the blank row after the last line, ready for a new one.
    int poz = static_cast<int>(linie_.size());
    const int widoczne = kOstatni - kPierwszy + 1;
    while (true) {
        rysuj(poz);
        core::PODPO(T("F8 - Korekta tej pozycji, F10 - Koniec i powrót"_mz));
        // Screen row of the position, by the same arithmetic as rysuj: min(poz, 10) rows below the
        // first.
        const int w = kPierwszy + std::min(poz, widoczne - 1);
        const int k = core::INKEY_TRAP(0);
        if (k == key::Esc || k == key::F10) return;
        if (k == key::Up) {
            if (poz > 0) --poz;
            continue;
        }
        if (k == key::Down) {
            if (poz < static_cast<int>(linie_.size())) ++poz;
            continue;
        }
        // On the blank row, any key other than the arrows, Esc and F10 starts a new line.
        if (poz == static_cast<int>(linie_.size())) {
            if (!nowa(w)) {
                // With the picker cancelled, the editor ends if there are no lines; otherwise it
                // moves to the last line.
                if (linie_.empty()) return;
                poz = static_cast<int>(linie_.size()) - 1;
                continue;
            }
            wczytaj();
            poz = static_cast<int>(linie_.size());
            continue;
        }
        // F8 corrects only an existing line; other keys on a line do nothing.
        if (k == key::F8) {
            korekta(linie_[static_cast<std::size_t>(poz)], w);
            wczytaj();
        }
    }
}

// Returns false, leaving turnover untouched, when the date has no nonzero lines, the turnover
// table cannot be locked, or the document is not written. Otherwise numer receives the document
// number.
bool Czesciowa::zamknij_dzien(std::string& numer) {
    auto& r = core::rs();
    xbase::Table& p = tab_.t("P_CZESC");
    xbase::Table& ob = tab_.t(r.OBROT);
    xbase::Table& k = karty();
    std::vector<std::uint32_t> dnia;
    catalogue::RoznicePrzeceny roznice;
    p.set_order("P_CZESC");
    if (p.seek(data_, true))
        for (; !p.eof() && pole(p, "DATA") == data_; p.skip()) {
            const Decimal il = core::liczba(p, "ILOSC");
            if (il.is_zero()) continue;
            dnia.push_back(p.recno());
            // Retail value difference per line, with each side rounded first. 2 at 5.00 repriced
            // to 3.50 gives 7.00 - 10.00 = -3.00, which is added by VAT rate and packaging flag.
            const Decimal roznica = (core::liczba(p, "NOWA_CD") * il).rounded(2) - (core::liczba(p, "CENA_D") * il).rounded(2);
            std::string vat;
            bool opakowanie = false;
            const std::uint32_t rec = p.recno();
            if (idz_do_kodu(pole(p, "KOD"))) {
                vat = pole(k, "VAT");
                opakowanie = pole(k, "RODZAJT") == "O";
            }
            p.go(rec);
            roznice.dodaj(roznica, vat, opakowanie, vat_);
        }
    if (dnia.empty()) return false;
    {
        Wybrany w(r.OBROT);
        // The turnover table's lock taken here is released only by the ODBLOK calls below,
        // including the one on failure at the next step.
        if (!core::CHRON_DBF(r.CZAS_OCZEKIWANIA)) return false;
    }
    auto nr = catalogue::zapisz_dokument_przeceny(catalogue::kPrzecenaCzesciowa, data_, roznice, vat_);
    if (!nr) {
        core::ODBLOK(r.OBROT);
        return false;
    }
    numer = *nr;
    for (std::uint32_t rec : dnia) {
        p.go(rec);
        Wybrany w("P_CZESC");
        // A row that cannot be locked keeps its previous NUMER.
        if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) continue;
        ustaw_pole(p, "NUMER", numer);
        p.commit();
        core::ODBLOK("P_CZESC");
    }
    xbase::Table& maga = tab_.t(r.MAGA);
    maga.go_top();
    // DATAR of the first MAGA record decides which book stock a row counts in; an empty MAGA gives
    // an empty DATAR.
    const std::string datar = maga.eof() ? std::string() : pole(maga, "DATAR");
    // The card's book stock that a row of the date counts in.
    auto pole_stanu = [&](std::string_view data_wiersza) {
        // A text comparison: a row dated after DATAR counts in ILOSCK2, otherwise in ILOSCK1.
        return std::string(data_wiersza) > datar ? "ILOSCK2" : "ILOSCK1";
    };
    auto do_stanu = [&](std::string_view kod, Decimal ilosc, std::string_view data_wiersza) {
        if (ilosc.is_zero() || !idz_do_kodu(kod)) return;
        Wybrany w(r.KARTOTEKA);
        if (!core::CHRON_REK(r.CZAS_OCZEKIWANIA)) return;
        const char* f = pole_stanu(data_wiersza);
        (core::liczba(k, f) + ilosc).to_field(k, k.field_or_throw(f));
        k.commit();
        core::ODBLOK(r.KARTOTEKA);
    };
    core::OpcjeStanow stany;
    stany.bez_blokad = true;
    // The document's old lines reversed and blanked, kept for reuse.
    const std::vector<std::uint32_t> stare = wiersze_dokumentu(catalogue::kPrzecenaCzesciowa, data_, "p");
    // Rows from an earlier closing of the same date are undone one by one. Each has its quantity
    // taken back from the card's stock, its ILOSC zeroed and zmien_stany run, then its KOD
    // blanked. Rows with a blank KOD are already free and are skipped.
    for (std::uint32_t rec : stare) {
        ob.go(rec);
        const std::string kod = pole(ob, "KOD");
        const Decimal il = core::liczba(ob, "ILOSC");
        if (ALLTRIM(kod).empty()) continue;
        do_stanu(kod, -il, pole(ob, "DATA"));
        ob.go(rec);
        Decimal().to_field(ob, ob.field_or_throw("ILOSC"));
        ob.commit();
        {
            Wybrany w(r.OBROT);
            core::zmien_stany(stany);
        }
        ustaw_pole(ob, "KOD", "");
        ob.commit();
    }
    // Counts the rows written: old rows are reused in order, then new ones appended. With 3 old
    // rows and 2 lines, 4 rows are needed, so 3 are reused and 1 appended; any extra old rows stay
    // blank.
    std::size_t uzyte = 0;
    auto zapisz = [&](std::string_view kod, Decimal ilosc, Decimal cena_d, Decimal cena_z, std::string_view vat) {
        // The row carries the card's own KOD.
        const std::string kod_wiersza = idz_do_kodu(kod) ? core::kod_karty(k) : std::string(kod);
        if (uzyte < stare.size()) ob.go(stare[uzyte]);
        else ob.append_blank();
        ++uzyte;
        ustaw_pole(ob, "KOD", kod_wiersza);
        ilosc.to_field(ob, ob.field_or_throw("ILOSC"));
        cena_d.to_field(ob, ob.field_or_throw("CENA_D"));
        cena_z.to_field(ob, ob.field_or_throw("CENA_Z"));
        ustaw_pole(ob, "VAT", vat);
        ustaw_pole(ob, "TRESC", catalogue::kPrzecenaCzesciowa);
        ustaw_pole(ob, "DATA", data_);
        ustaw_pole(ob, "RO", "p");
        ustaw_pole(ob, "DOWOD", "  1");
        ob.commit();
        const std::uint32_t rec = ob.recno();
        // The card's stock moves by the row's quantity, in the stock chosen by the repricing date.
        do_stanu(kod, ilosc, data_);
        ob.go(rec);
        Wybrany w(r.OBROT);
        core::zmien_stany(stany);
    };
    for (std::uint32_t rec : dnia) {
        p.go(rec);
        const Decimal il = core::liczba(p, "ILOSC"), cz = core::liczba(p, "CENA_Z");
        const std::string vat = pole(p, "VAT"), kod = pole(p, "KOD"), cel = pole(p, "PO_PRZECEN");
        const Decimal cd = core::liczba(p, "CENA_D"), ncd = core::liczba(p, "NOWA_CD");
        // Each line makes two rows. The quantity leaves the repriced card at its old retail price
        // and enters the target at the new one. Both rows carry the same purchase price, so the
        // purchase values cancel.
        zapisz(kod, -il, cd, cz, vat);
        zapisz(cel, il, ncd, cz, vat);
    }
    core::ODBLOK("DOWODY");
    core::ODBLOK(r.OBROT);
    return true;
}

void Czesciowa::druk(const std::string& numer) {
    auto& r = core::rs();
    // Nothing is printed when DRUKARKA returns false.
    if (!core::DRUKARKA()) return;
    const std::string naglowek =
        T(" KOD   KOD KRESKOWY            NAZWA                ILOŚĆ     CENA   WARTOŚĆ   KOD   NOWA C. WARTOŚĆ  ROŻNICA "_mz);
    const std::size_t szer = naglowek.size();
    // A rule as long as the header, between two corner characters.
    auto linia = [&](const std::string& l, const std::string& p) {
        std::string t = l;
        for (std::size_t i = 0; i < szer; ++i) t += T("─"_mz);
        return t + p;
    };
    int w = 0, strona = 0;
    // Prints the firm, the page number aligned to the rule's right end, the document title and the
    // framed header, then sets the next print row to 8.
    auto glowa = [&] {
        ++strona;
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_at(0, 0, r.FIRMA);
        const std::string s = "STRONA " + std::to_string(strona);
        core::druk_at(0, static_cast<int>(szer) + 2 - static_cast<int>(s.size()), s);
        core::druk_at(1, 0, r.VEDUV);
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_at(3, 20, T("DOWÓD PRZECEN Nr "_mz) + numer + " Z DNIA " + data_ekranu(data_));
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_at(5, 0, linia(T("┌"_mz), T("┐"_mz)));
        core::druk_at(6, 0, kKreska);
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(naglowek);
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_tekst(kKreska);
        core::druk_at(7, 0, linia(T("├"_mz), T("┤"_mz)));
        w = 8;
    };
    glowa();
    Decimal stara, nowa;
    for (const LiniaCz& l : linie_) {
        // Zero-quantity lines are skipped, as in zamknij_dzien.
        if (l.ilosc.is_zero()) continue;
        xbase::Table& p = tab_.t("P_CZESC");
        p.go(l.rekord);
        const Decimal ws = (l.cena_d * l.ilosc).rounded(2), wn = (l.nowa_cd * l.ilosc).rounded(2);
        stara += ws;
        nowa += wn;
        core::druk_at(w, 0, kKreska + core::pad_right(l.kod, 5) + " " + core::pad_right(pole(p, "KOD_K"), 13) + " " +
                                core::pad_right(l.nazwa, 26).substr(0, 26) + obraz(l.ilosc, 3, "99999.999") + " " +
                                obraz(l.cena_d, 2, "9999.99") + obraz(ws, 2, "999999.99") + " ");
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_tekst(core::pad_right(l.po_przecen, 5));
        core::druk_kod(core::EMUL("WASKO"));
        core::druk_tekst(" " + obraz(l.nowa_cd, 2, "9999.99") + obraz(wn, 2, "999999.99") + obraz(wn - ws, 2, "99999.99") +
                         " " + kKreska);
        ++w;
        // Past printer row 60, the frame is closed, the page ejected and the header repeated.
        if (core::PROW() > 60) {
            core::druk_at(w, 0, linia(T("└"_mz), T("┘"_mz)));
            core::druk_eject();
            glowa();
        }
    }
    core::druk_at(w++, 0, linia(T("└"_mz), T("┘"_mz)));
    xbase::Table& d = tab_.t("DOWODY");
    Decimal vat_d;
    // The VAT difference comes from the document's DOWODY record, keyed by the name padded to
    // five, the date, "c" and "  1". It prints as zero when no such record is found.
    if (d.set_order("D_KONTRA") &&
        d.seek(core::pad_right(catalogue::kPrzecenaCzesciowa, 5) + data_ + "c" + "  1", false, true))
        vat_d = core::liczba(d, "VAT_D");
    core::druk_at(w++, 0, "      RAZEM" + std::string(50, ' ') + obraz(stara, 2, "9999999.99") + "        " +
                              obraz(nowa, 2, "9999999.99") + obraz(nowa - stara, 2, "99999.99"));
    core::druk_at(w++, 0, T("      Różnica VAT"_mz) + std::string(78, ' ') + obraz(vat_d, 2, "99999.99"));
    core::KDRUK();
}

// Runs the steps in order and stops at the first failure: the date and its VAT table,
// czytaj_granice, the P_CZESC file, the LOG table opened and locked, the other tables opened, the
// editor, the closing, then an optional print.
void Czesciowa::wykonaj() {
    auto& r = core::rs();
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    const auto d = data_przeceny(T(" PRZECENY CZĘŚCI STANÓW KARTOTEKOWYCH  "_mz), 22, 57, T(" PODAJ DATĘ PRZECENY "_mz),
                                 T("Wpisz datę przeceny, F10 - Rezygnacja i powrót"_mz));
    if (!d) return;
    data_ = d->text();
    vat_ = core::U_TAB_VATU(data_);
    auto b = catalogue::czytaj_granice();
    if (!b) return;
    granica_ = *b;
    if (!sys::file_exists(sys::resolve_path(r.SCIEZKA + "P_CZESC.DBF"))) {
        core::KOMUNIK({"Brak pliku P_CZESC.DBF"});
        return;
    }
    // The run stops if LOG cannot be opened or locked.
    if (!tab_.otworz("LOG", r.SCIEZKA + "GRAFIKA/LOG")) return;
    {
        Wybrany w("LOG");
        if (!core::CHRON_DBF(r.CZAS_OCZEKIWANIA)) return;
    }
    for (auto [alias, plik] : {std::pair<std::string, std::string>{"NUMERY", "NUMERY"}, {r.MAGA, r.MAGA},
                               {"P_CZESC", "P_CZESC"}, {"KODY", "KODY"}, {r.OBROT, r.OBROT}, {"DOWODY", "DOWODY"},
                               {r.KARTOTEKA, r.KARTOTEKA}})
        if (!tab_.otworz(alias, r.SCIEZKA + plik)) return;
    // The lines are loaded before the box is drawn because the editor reads linie_.
    karty().set_order(r.KARTOTEKA);
    wczytaj();
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.header_rule = 2;
    core::RAMKA(kGora, kLewa, kDol, kPrawa, o);
    ekran().put(kGora + 1, kLewa + 1, T(" KOD             NAZWA                 CENA    ILOŚĆ   KOD N  CENA N."_mz),
                kol("W+/B"));
    PRZECENA_CZESCIOWA();
    std::string numer;
    // Without a successful closing, nothing is offered for printing.
    if (!zamknij_dzien(numer)) return;
    // druk prints from linie_, so the lines are reloaded after the closing.
    wczytaj();
    if (!tak_nie({T(" WYDRUK DOWODU PRZECENY TOWARÓW"_mz), T("        Drukować ( T/N )"_mz)})) return;
    devices::KONIEC_POL();
    // The caller's flag is set only here, after KONIEC_POL and before printing.
    zamkniete_ = true;
    druk(numer);
}

}  // namespace

// Entry point; polaczenie_zamkniete is set true only when the print path is taken.
void PRZECENA_2(bool& polaczenie_zamkniete) {
    core::Wykonywana w("PRZECENA_2", __LINE__);
    Czesciowa c(polaczenie_zamkniete);
    c.wykonaj();
}

}  // namespace torva::stock
