/*
 * Picks a goods card for a document position, or makes one. PRZEG_KARTOTEK first tries to match a
 * supplier-file line (area NOWY) without a list through SPR_TOWAR, then runs the Wybor list over
 * area MA. Its keys choose a card, search by code or name, restrict it to the document's supplier,
 * add barcodes or create a card through NOWA_KARTOTEKA or the auxiliary-base DOPISZ routines. In
 * file mode the line then gets the card's barcode and name under its own record lock. Order names
 * come from Porzadki, the common base's fixed tags or the shop's tags from the run state. On
 * return MA is unscoped, in barcode order, and on the chosen card.
 */
#include "catalogue/card_picker.h"

#include "catalogue/auxiliary_base.h"
#include "catalogue/card_creation.h"
#include "catalogue/codes.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/clock.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::ALLTRIM;
using core::Decimal;

namespace {

// Wait passed to the lock and append helpers; times 5 it is also the count of 200 ms lock tries
// here, 25 in all.
constexpr double kCzekaj = 5;
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

// List geometry: a frame from row 5 with a heading and rule, then 8 card rows from row 8.
constexpr int kGora = 5, kLewa = 2, kPrawa = 77;
constexpr int kWiersze = 8;
constexpr int kPierwszy = kGora + 3;

// The card table's orders: the common base's tags, or the shop's own.
struct Porzadki {
    std::string nazwa, kod, kod_kasa, dostawca;
};
Porzadki porzadki(bool sklepu) {
    const auto& r = core::rs();
    if (sklepu) return {r.KARTOTEKA, r.KODY, r.KODY_KASA, r.DOSTAWCAMI};
    return {"NAZWA", "KOD", "KOD_KASA", "DOSTAWCA"};
}

xbase::Table* tab(const char* alias) { return core::obszary().table(alias); }

// NOWA_L: a card's line, barcode│name│purchase price│VAT.
std::string NOWA_L(const xbase::Table& ma) {
    // A row of 13+1+30+1+9+1+2 = 57 characters.
    return core::pad_right(pole(ma, "KOD_KASA"), 13) + kreska() + core::pad_right(pole(ma, "NAZWA"), 30) + kreska() +
           Decimal::from_field(ma, ma.field_or_throw("CENA_Z")).str(9, 2) + kreska() +
           core::pad_left(ALLTRIM(pole(ma, "VAT")), 2);
}

// A record lock on the file line taken beside the other locks of its table
// (the document's own locks stay), written, committed and let go.
bool zapisz_linie(xbase::Table& nowy, const std::string& kod, const std::string& nazwa) {
    const std::uint32_t n = nowy.recno();
    // A record already locked by the document is used as it is and not unlocked afterwards.
    const bool trzymany = nowy.record_locked(n);
    bool wziety = trzymany;
    // Up to kCzekaj*5 = 25 lock tries, 200 ms apart.
    for (int i = 0; !wziety && i < static_cast<int>(kCzekaj * 5); ++i) {
        wziety = nowy.lock_record(n) == xbase::LockStatus::Ok;
        if (!wziety) sys::sleep_ms(200);
    }
    if (!wziety) {
        // When no lock is obtained the line is left unchanged, after a tone.
        core::TON();
        return false;
    }
    nowy.go(n);
    ustaw_pole(nowy, "KOD", kod);
    ustaw_pole(nowy, "NAZWA", nazwa);
    nowy.commit();
    // Only a lock taken here is released.
    if (!trzymany) nowy.unlock_record(n);
    return true;
}

// The file line takes the barcode and name of the card MA is on.
bool linia_z_karty() {
    xbase::Table* nowy = tab("NOWY");
    xbase::Table& ma = *tab("MA");
    if (!nowy || nowy->eof()) return false;
    return zapisz_linie(*nowy, ALLTRIM(pole(ma, "KOD_KASA")), pole(ma, "NAZWA"));
}

// The supplier-goods mapping (supplier + the line's name) gets the card's
// code: its row corrected, or a new one appended.
void zapamietaj_towar(const DokumentWyboru& d, const std::string& nazwa_linii, const std::string& kod_karty) {
    xbase::Table* tw = tab("TOWARY");
    // The mapping needs TOWARY open and a non-blank supplier.
    if (!tw || ALLTRIM(d.dostawca).empty()) return;
    auto& o = core::obszary();
    const int poprzedni = o.selected();
    // TOWARY is selected for the CHRON_REK and APPEND_B calls; the earlier area is selected again
    // at the end.
    o.select("TOWARY");
    tw->set_order(1);
    // Key of order 1: the supplier padded to 5 plus the line name padded to 30, 35 characters.
    const std::string klucz = core::pad_right(d.dostawca, 5) + core::pad_right(nazwa_linii, 30);
    if (tw->seek(klucz, false, true)) {
        // An existing row is rewritten only when its code differs and its lock is obtained.
        if (ALLTRIM(pole(*tw, "KOD")) != kod_karty && core::CHRON_REK(kCzekaj)) {
            ustaw_pole(*tw, "KOD", kod_karty);
            core::ODBLOK("TOWARY");
        }
    } else if (core::APPEND_B(kCzekaj)) {
        ustaw_pole(*tw, "KOD", kod_karty);
        ustaw_pole(*tw, "NAZWA", nazwa_linii);
        ustaw_pole(*tw, "DOSTAWCA", d.dostawca);
        core::ODBLOK("TOWARY");
    }
    o.select(poprzedni);
}

// " ZNALEZIONA KARTOTEKA ": the card MA is on, accepted with T.
bool akceptacja_karty() {
    xbase::Table& ma = *tab("MA");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(8, 14, 15, 65, ro);
    const auto a = console::parse_colour("W+/B"), g = console::parse_colour("GR+/B");
    ekran().put(8, 29, " ZNALEZIONA KARTOTEKA ", g);
    ekran().put(9, 16, " Nazwa kartoteki:", a);
    ekran().put(10, 17, pole(ma, "NAZWA"), g);
    ekran().put(11, 16, T("Kod zakładowy kartoteki  "_mz) + ALLTRIM(pole(ma, "KOD")), a);
    ekran().put(12, 16, "Ostatnia cena zakupu " + Decimal::from_field(ma, ma.field_or_throw("CENA_Z")).str(9, 2), a);
    ekran().put(14, 16, "   AKCEPTACJA KARTOTEKI [T/N]", console::parse_colour("W+*/B"));
    console::console().refresh();
    bool tak = false;
    // Only T, N, Esc or F10 end the wait; other keys are ignored.
    for (;;) {
        const int k = core::INKEY_TRAP(0);
        if (k == 'T' || k == 't') {
            tak = true;
            break;
        }
        if (k == 'N' || k == 'n' || k == key::Esc || k == key::F10) break;
    }
    core::REST_EK(z);
    return tak;
}

// SPR_TOWAR: the supplier-file line matched before the list opens: a card
// made from the auxiliary base for its barcode, or the card the supplier's
// goods mapping names for its name, accepted by the operator. True when the
// line got its card.
bool SPR_TOWAR(const DokumentWyboru& d, const Porzadki& p, bool sklepu) {
    xbase::Table* nowy = tab("NOWY");
    xbase::Table& ma = *tab("MA");
    if (!nowy || nowy->eof()) return false;
    const std::string kod = ALLTRIM(pole(*nowy, "KOD"));
    const std::string nazwa = pole(*nowy, "NAZWA");
    // A code of 8 or more characters, with MA_2 open, is tried in the auxiliary base first; a card
    // made there is written into the line.
    if (kod.size() >= 8 && tab("MA_2") && DOPISZ2_KOD(kod, sklepu, d.data)) return linia_z_karty();
    xbase::Table* tw = tab("TOWARY");
    if (tw && !ALLTRIM(d.dostawca).empty()) {
        tw->set_order(1);
        if (tw->seek(core::pad_right(d.dostawca, 5) + core::pad_right(nazwa, 30), false, true)) {
            // The mapped code must be positive, present in MA under the code order and accepted by
            // the operator.
            const int k = wartosc_kodu(pole(*tw, "KOD"));
            if (k > 0 && szukaj_kodu(ma, p.kod, k) && akceptacja_karty()) return linia_z_karty();
        }
    }
    // A low beep when nothing matched; the list opens after it.
    core::SOUND(300, 1);
    return false;
}

// The card creation of F5 and of an empty table; in supplier-file mode the
// form starts from the file line, and a line without a barcode takes the new
// card's. True when a card was made (MA on it).
bool nowa_karta(const DokumentWyboru& d, bool karty_sklepu) {
    xbase::Table* nowy = d.z_pliku ? tab("NOWY") : nullptr;
    if (nowy && nowy->eof()) nowy = nullptr;
    PozycjaNowejKarty p;
    if (nowy) {
        p.nazwa = pole(*nowy, "NAZWA");
        p.vat = pole(*nowy, "VAT");
        p.pkwiu = pole(*nowy, "PKWIU");
        p.kod = ALLTRIM(pole(*nowy, "KOD"));
        if (int f = nowy->field_index("CENA_Z"); f >= 0) p.cena_z = core::Decimal::from_field(*nowy, f);
    }
    p.dostawca = d.dostawca;
    // The form starts from p when there is a file line or d.data is not empty; otherwise it starts
    // empty.
    if (!NOWA_KARTOTEKA(nowy || !d.data.empty() ? &p : nullptr, karty_sklepu)) return false;
    // A line code of 5 characters or fewer takes the new card's barcode and name; MA is kept on
    // the new card.
    if (nowy && p.kod.size() <= 5) {
        const std::uint32_t rek = tab("MA")->recno();
        linia_z_karty();
        tab("MA")->go(rek);
    }
    return true;
}

// F5: a new card, where the system and the document allow one.
bool zaloz_karte(const DokumentWyboru& d, bool baza_wspolna) {
    auto& r = core::rs();
    if (r.SYSTEM_ == "SPIS") {
        core::KOMUNIK({T("NOWE KARTOTEKI MOGĄ BYĆ ZAKŁADANE"_mz), T("TYLKO W SYSTEMIE \"TORVA\""_mz)});
        return false;
    }
    // nowe_karty_na_dzien may refuse new cards for the document.
    if (!nowe_karty_na_dzien(d.data)) return false;
    // In the common base while working as another shop, F5 makes the shop's card from the common
    // card under the cursor, keyed by its barcode, or by the file line's code when there is a
    // line.
    if (baza_wspolna && r.INNY_SKLEP) {
        // the shop's card made from the common card the list is on
        xbase::Table& ma = *tab("MA");
        if (ma.eof()) return false;
        std::string kod = ALLTRIM(pole(ma, "KOD_KASA"));
        if (d.z_pliku)
            if (xbase::Table* nowy = tab("NOWY"); nowy && !nowy->eof()) kod = ALLTRIM(pole(*nowy, "KOD"));
        // Codes under 8 characters are refused with a tone.
        if (kod.size() < 8) {
            core::TON();
            return false;
        }
        return DOPISZ3_KOD(kod, pole(ma, "NUMER"), pole(ma, "GRUPA"));
    }
    return nowa_karta(d, r.INNY_SKLEP && !baza_wspolna);
}

// F7 in supplier-file mode: the line's code becomes an additional barcode
// ("d") of the card MA is on. False when that does not apply.
bool kod_linii_do_karty() {
    xbase::Table* nowy = tab("NOWY");
    xbase::Table* kody = tab("KODY");
    xbase::Table& ma = *tab("MA");
    if (!nowy || nowy->eof() || !kody) return false;
    const std::string kod = ALLTRIM(pole(*nowy, "KOD"));
    // Both the line code and the card's barcode must be longer than 5 characters.
    if (kod.size() <= 5 || ALLTRIM(pole(ma, "KOD_KASA")).size() <= 5) return false;
    auto& o = core::obszary();
    const int poprzedni = o.selected();
    o.select("KODY");
    const bool ok = core::APPEND_B(kCzekaj);
    if (ok) {
        ustaw_pole(*kody, "KOD_Z", ALLTRIM(pole(ma, "KOD")));
        ustaw_pole(*kody, "KOD_K", kod);
        ustaw_pole(*kody, "W_KASIE", "d");
        core::ODBLOK("KODY");
    }
    o.select(poprzedni);
    return ok;
}

// The list of cards and its keys (PRZEG_11).
class Wybor {
public:
    // sklepu_ is worked out as in PRZEG_KARTOTEK; MA must be open when a Wybor is made.
    Wybor(const DokumentWyboru& d, bool baza_wspolna)
        : d_(d), wspolna_(baza_wspolna), sklepu_(core::rs().INNY_SKLEP && !baza_wspolna), p_(porzadki(sklepu_)),
          ma_(*tab("MA")) {}

    // The chosen card's record, or nothing.
    std::optional<std::uint32_t> pokaz();

private:
    void wszystkie() {
        wg_dostawcy_ = false;
        ma_.set_order(p_.nazwa);
    }
    // The supplier view is a scope on the supplier order with the supplier padded to 5. It fails
    // without a supplier or that order, and falls back to all cards when the supplier has none.
    bool tylko_dostawcy() {
        const std::string s = core::pad_right(d_.dostawca, 5);
        if (ALLTRIM(d_.dostawca).empty() || !ma_.set_order(p_.dostawca)) return false;
        ma_.set_scope(xbase::Value::of_text(s), xbase::Value::of_text(s));
        ma_.go_top();
        if (ma_.eof()) {
            wszystkie();
            return false;
        }
        wg_dostawcy_ = true;
        return true;
    }
    void rysuj();
    std::optional<int> PRZEG_11(int k);

    const DokumentWyboru& d_;
    bool wspolna_, sklepu_;
    Porzadki p_;
    xbase::Table& ma_;
    bool wg_dostawcy_ = false;
    // gora_ is the record at the window's top (0 for none); w_ is the cursor row; widoczne_ holds
    // the shown rows' record numbers; prefiks_ is the name typed so far.
    std::uint32_t gora_ = 0;
    int w_ = 0;
    std::string prefiks_;
    std::vector<std::uint32_t> widoczne_;
    std::optional<std::uint32_t> wynik_;
};

void Wybor::rysuj() {
    const auto a = console::parse_colour("W+/B"), jasny = console::parse_colour("N/W");
    widoczne_.clear();
    if (gora_) {
        ma_.go(gora_);
        for (int i = 0; i < kWiersze && !ma_.eof(); ++i, ma_.skip()) widoczne_.push_back(ma_.recno());
    }
    // The cursor stays on a shown row: with 3 rows a cursor of 6 becomes 2, and with none it
    // becomes 0.
    w_ = std::min(w_, std::max(0, static_cast<int>(widoczne_.size()) - 1));
    for (int i = 0; i < kWiersze; ++i) {
        std::string l;
        if (static_cast<std::size_t>(i) < widoczne_.size()) {
            ma_.go(widoczne_[static_cast<std::size_t>(i)]);
            l = NOWA_L(ma_);
        }
        // Each row is padded to 74 characters, the width inside the frame; the cursor row is drawn
        // in N/W.
        ekran().put(kPierwszy + i, kLewa + 1, core::pad_right(l, kPrawa - kLewa - 1), i == w_ ? jasny : a);
    }
    ekran().put(kGora + kWiersze + 3, kLewa + 2, wg_dostawcy_ ? " F3 Wg dostawcy " : T(" F3 Wszystkie k. "),
                console::parse_colour("GR+/B"));
    // MA is left on the highlighted card, so the key handling reads that card.
    if (!widoczne_.empty()) ma_.go(widoczne_[static_cast<std::size_t>(w_)]);
    console::console().refresh();
}

// One key of the list: nothing to go on, else 1 chosen, 0 left.
std::optional<int> Wybor::PRZEG_11(int k) {
    const bool jest = !widoczne_.empty();
    // The highlighted card is remembered to put MA back on it after actions that move MA.
    const std::uint32_t biezacy = jest ? widoczne_[static_cast<std::size_t>(w_)] : 0;
    if (k == key::Esc || k == key::F10) return 0;
    // Moving keys are handled by przesun_okno before the others.
    if (przesun_okno(ma_, k, widoczne_, w_, gora_)) {
    } else if (k >= '0' && k <= '9') {
        prefiks_.clear();
        const auto wpisany = wpisz_kod(k, kGora + kWiersze + 3, 30);
        if (!wpisany) return std::nullopt;
        // A code search always runs over all cards, so supplier mode is dropped first.
        if (wg_dostawcy_) wszystkie();
        const bool znaleziony = znajdz_karte_wspolna(*wpisany, p_.kod) ||
                                (tab("MA_2") && DOPISZ2_KOD(*wpisany, sklepu_, d_.data));
        // The found record is taken before switching back to the name order, and becomes the
        // window's top.
        const std::uint32_t rek = ma_.recno();
        ma_.set_order(p_.nazwa);
        if (znaleziony) {
            gora_ = rek;
            w_ = 0;
        } else {
            brak_kartoteki(*wpisany);
        }
    } else if (klawisz_nazwy(k)) {
        // In supplier mode the name search is prefixed with the supplier key, so it stays inside
        // the scope.
        const std::string przed = wg_dostawcy_ ? core::pad_right(d_.dostawca, 5) : std::string();
        if (const auto rek = szukaj_po_nazwie(ma_, k, prefiks_, przed)) {
            gora_ = *rek;
            w_ = 0;
        }
    } else if (k == key::F3) {
        prefiks_.clear();
        if (wg_dostawcy_) {
            wszystkie();
            if (jest) ma_.go(biezacy);
            else ma_.go_top();
        } else if (!tylko_dostawcy()) {
            core::TON();
            if (jest) ma_.go(biezacy);
            return std::nullopt;
        }
        // After F3 the window restarts at MA's current record.
        gora_ = ma_.eof() ? 0 : ma_.recno();
        w_ = 0;
    } else if (k == key::F7 && jest) {
        // In file mode F7 adds the line code to the card and chooses it; otherwise DOD_KODY edits
        // that card's extra codes.
        if (d_.z_pliku && kod_linii_do_karty()) {
            ma_.go(biezacy);
            wynik_ = biezacy;
            return 1;
        }
        ma_.go(biezacy);
        DOD_KODY(sklepu_);
    } else if (k == key::F5) {
        if (zaloz_karte(d_, wspolna_)) {
            wynik_ = ma_.recno();
            return 1;
        }
        if (jest) ma_.go(biezacy);
    } else if (k == key::Enter && jest) {
        ma_.go(biezacy);
        if (d_.z_pliku) {
            xbase::Table* nowy = tab("NOWY");
            if (nowy && !nowy->eof()) {
                // A line that has a barcode is not matched with Enter; the message points to the
                // additional codes (F7).
                if (ALLTRIM(pole(*nowy, "KOD")).size() > 5) {
                    core::KOMUNIK({"Ten towar posiada kod kreskowy", T("Możesz go dopisać do kodów dodatkowych"_mz)});
                    return std::nullopt;
                }
                // The supplier mapping is stored first; if the line cannot be locked and written
                // the list stays open.
                zapamietaj_towar(d_, pole(*nowy, "NAZWA"), ALLTRIM(pole(ma_, "KOD")));
                ma_.go(biezacy);
                if (!linia_z_karty()) return std::nullopt;
            }
        }
        wynik_ = biezacy;
        return 1;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> Wybor::pokaz() {
    wszystkie();
    ma_.go_top();
    // An empty table goes straight to card creation, with no list.
    if (ma_.eof()) {
        // an empty table: straight to a new card
        if (zaloz_karte(d_, wspolna_)) return ma_.recno();
        return std::nullopt;
    }
    core::SavedArea zapis = core::SAVE_EK(kGora, 0, kGora + kWiersze + 5, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    ro.header_rule = 2;
    core::RAMKA(kGora, kLewa, kGora + kWiersze + 3, kPrawa, ro);
    ekran().put(kGora + 1, kLewa + 1, T("    KOD      │         NAZWA TOWARU         │  CENA   │VAT"_mz),
                console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        "ENTER:Wybór kartoteki :F3:Wg dostawcy :F5:Nowa kartoteka :F7:Dodatkowe kody :F10:Rezygnacja"_mz, true, true);
    gora_ = ma_.recno();
    for (;;) {
        rysuj();
        // Any value (0 left, 1 chosen) ends the loop; nothing means the next key.
        if (PRZEG_11(core::INKEY_TRAP(0))) break;
    }
    ma_.clear_scope();
    core::REST_EK(pod);
    core::REST_EK(zapis);
    return wynik_;
}

}  // namespace

bool PRZEG_KARTOTEK(const DokumentWyboru& dokument, bool baza_wspolna) {
    xbase::Table* ma = tab("MA");
    // MA and KODY must both be open.
    if (!ma || !tab("KODY")) return false;
    const bool sklepu = core::rs().INNY_SKLEP && !baza_wspolna;
    const Porzadki p = porzadki(sklepu);
    const auto koniec = [&](bool wybrany) {
        // The record is taken before the order change and restored only when a card was chosen.
        const std::uint32_t rek = ma->recno();
        ma->clear_scope();
        ma->set_order(p.kod_kasa);
        if (wybrany) ma->go(rek);
        return wybrany;
    };
    if (dokument.z_pliku && SPR_TOWAR(dokument, p, sklepu)) return koniec(true);
    Wybor w(dokument, baza_wspolna);
    const auto rek = w.pokaz();
    if (rek) ma->go(*rek);
    return koniec(rek.has_value());
}

}  // namespace torva::catalogue
