/*
 * Works out retail prices and margins from the purchase price, the margin and a VAT text, and
 * picks the formula by tryb_zakupu() on each call. USTAL_MARZE and USTAL_DETAL are form-field
 * routines that also paint their result on screen. The retail-price callback from
 * ustaw_zapisz_detal lives in a function-local static and is called by USTAL_MARZE only when
 * `pokaz` is set. OBLICZ_MARZE reads the current card of rs().KARTOTEKA and uses the mode stored
 * by zapamietaj_tryb_marzy, so that must run first; until then the retail formula is used.
 */
#include "catalogue/prices.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"

namespace torva::catalogue {

using core::Decimal;
using core::Zaokraglenie;

namespace {

const Decimal kSto = Decimal::whole(100);
ZapiszDetal& hak() {
    static ZapiszDetal h;
    return h;
}
bool& tryb_przegladarki() {
    static bool zakup = false;
    return zakup;
}

// "@Z" pictures: a zero shows as blanks.
std::string z_obrazek(Decimal v, int szer) { return v.is_zero() ? std::string(static_cast<std::size_t>(szer), ' ') : v.str(szer, 2); }

// VAT held in the gross price is detal*v/(100+v), and the profit is what is left after the
// purchase price and that VAT. It is divided by the purchase price (mark-up) or by the retail
// price (share). Example: detal 123, zakup 80, v 23 gives VAT 23 and profit 20, so 16.26 on retail
// at scale 2, or 25.00 on purchase.
Decimal marza_z(Decimal detal, Decimal zakup, Decimal v, bool zakupu, int skala) {
    Decimal vat_w_cenie = Decimal::divide(detal * v, kSto + v, 9);
    Decimal zysk = detal - zakup - vat_w_cenie;
    return Decimal::divide(zysk * kSto, zakupu ? zakup : detal, skala);
}

}  // namespace

bool tryb_zakupu() { return sys::file_exists(sys::resolve_path("C_ZAKUP.DBF")); }

Decimal wartosc_vat(std::string_view vat) {
    // A text that does not parse, such as "ZW", counts as zero VAT.
    auto v = Decimal::parse(core::ALLTRIM(vat));
    return v ? *v : Decimal();
}

bool CENA_DETALICZNA(Decimal zakup, Decimal marza, Decimal& detal, std::string_view vat) {
    const Decimal v = wartosc_vat(vat);
    if (tryb_zakupu()) {
        // Purchase mode rounds twice, to the net price and then to the gross price: zakup 80 and
        // marza 25 give netto 100.00; with v 23 that gives detal 123.00.
        Decimal netto = Decimal::divide(zakup * (kSto + marza), kSto, 2);
        detal = Decimal::divide(netto * (kSto + v), kSto, 2);
    } else {
        // Retail mode grosses the purchase price up so that the VAT share (from
        // core::udzial_vat_w_cenie) and the margin together are taken out of the retail price.
        detal = Decimal::divide(zakup * kSto, kSto - core::udzial_vat_w_cenie(v) - marza, 2);
    }
    return true;
}

bool USTAL_MARZE(Decimal detal, Decimal zakup, Decimal& marza, std::string_view vat, bool pokaz) {
    const Decimal v = wartosc_vat(vat);
    if (tryb_zakupu()) {
        Decimal netto = Decimal::divide(detal * kSto, kSto + v, 2);
        marza = Decimal::divide((netto - zakup) * kSto, zakup, 2);
    } else {
        marza = marza_z(detal, zakup, v, false, 2);
    }
    if (pokaz) {
        console::console().screen().put(10, 30, z_obrazek(marza, 7), console::parse_colour("GR+/N"));
        if (hak()) hak()(detal);
    }
    return true;
}

bool USTAL_DETAL(Decimal marza, Decimal zakup, std::string_view vat) {
    auto& con = console::console();
    // Up lets the operator leave the field backwards without the check or the redraw.
    if (con.last_key() == console::key::Up) return true;
    if (marza.sign() < 0) {
        core::SOUND(300, 1);
        return false;
    }
    Decimal detal;
    CENA_DETALICZNA(zakup, marza, detal, vat);
    con.screen().put(11, 28, z_obrazek(detal, 9), con.colour());
    return true;
}

void ustaw_zapisz_detal(ZapiszDetal f) { hak() = std::move(f); }

void zapamietaj_tryb_marzy() { tryb_przegladarki() = tryb_zakupu(); }

Decimal OBLICZ_MARZE() {
    xbase::Table* t = core::obszary().table(core::rs().KARTOTEKA);
    if (!t || t->eof()) return {};
    const Decimal detal = Decimal::from_field(*t, t->field_or_throw("CENA_D"));
    const Decimal zakup = Decimal::from_field(*t, t->field_or_throw("CENA_Z"));
    const Decimal v = wartosc_vat(t->text(t->field_or_throw("VAT")));
    // The mode stored when the browser started is used, not the file's current presence, and the
    // result is kept at 6 decimals so the browser can show it unrounded.
    return marza_z(detal, zakup, v, tryb_przegladarki(), 6);
}

}  // namespace torva::catalogue
