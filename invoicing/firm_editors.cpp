/*
 * Address, bank, contact and registry editors for e-invoices. Each one acts only while
 * efaktury_wlaczone() holds. It fills fixed-width buffers from stored parts or from splitting the
 * free line, shows them in a framed form through forma_czesci, and on acceptance writes the
 * trimmed parts and the rebuilt free line back. The address editor can send its parts to the
 * caller's CzesciAdresu instead of the current record. The bank, contact and address editors
 * return true only while e-invoices are off, which lets the caller have the free field typed;
 * after a form, accepted or not, they return false. The form's valid lambdas capture the local
 * buffers by reference, so the buffers must stay alive until read_form returns.
 */
#include "invoicing/firm_editors.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/screen_kit.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "invoicing/invoice_dialog.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::pad_right;
namespace key = console::key;

namespace {

// A framed form titled `tytul` whose top-left corner is near (wiersz,
// kolumna), kept on the screen; true unless left with Esc or F10.
bool forma_czesci(std::string_view tytul, int wiersz, int kolumna, std::vector<console::Field>& f, int szerokosc) {
    // Height of the frame: one row per field plus the top and bottom frame rows, e.g. five fields
    // give seven rows.
    const int wys = static_cast<int>(f.size()) + 2;
    // Keeps the frame's bottom row (gora + wys - 1) at most row 22, e.g. wys 7 and wiersz 20 give
    // gora 16 and a bottom row of 22.
    const int gora = std::clamp(wiersz, 0, 23 - wys);
    // Keeps the right edge (lewa + szerokosc) at most column 78, e.g. width 48 asked at column 60
    // starts at column 30.
    const int lewa = std::clamp(kolumna, 0, 79 - szerokosc - 1);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    // The returned SavedArea holds the screen under the frame and shadow; REST_EK puts it back
    // once the form ends, whatever key ended it.
    core::SavedArea e = core::RAMKA(gora, lewa, gora + wys - 1, lewa + szerokosc, o);
    pisz(gora, lewa + 2, " " + std::string(tytul) + " ", "GR+/B");
    // Callers build their fields at (0, 0); the real positions are set only here, one row per
    // field under the title row and two columns inside the frame.
    for (std::size_t i = 0; i < f.size(); ++i) {
        f[i].row = gora + 1 + static_cast<int>(i);
        f[i].col = lewa + 2;
    }
    const auto w = console::read_form(f);
    core::REST_EK(e);
    // Any ending key other than Esc or F10 counts as acceptance, so the caller writes the edited
    // values.
    return w.last_key != key::Esc && w.last_key != key::F10;
}

// Trims the text, then pads or cuts it to exactly n characters, so each form field has a fixed
// width, e.g. "  12 " with n 6 becomes "12    ".
std::string szer(const std::string& t, std::size_t n) { return pad_right(ALLTRIM(t), n).substr(0, n); }

void pisz_pole(xbase::Table& t, std::string_view nazwa, const std::string& wartosc) {
    core::ustaw_pole(t, nazwa, wartosc);
}

// Width for the rebuilt free line: the old line's length, or the default when it was empty
// (callers pass 64).
std::size_t szerokosc(const std::string& s, std::size_t domyslna) { return s.empty() ? domyslna : s.size(); }

}  // namespace

bool EFAKTURY_ODBIORCA(xbase::Table* t, std::string& adres, int wiersz, int kolumna, CzesciAdresu* czesci,
                       std::string_view pole) {
    // True tells the caller to let the free field be typed as before; nothing is shown or written.
    if (!efaktury_wlaczone()) return true;
    // Only the main address field uses the unsuffixed E... fields; any other field name selects
    // the fields ending in "2".
    const bool glowny = pole == "ADRES";
    CzesciAdresu c;
    // Source of the parts: the caller's parts when they hold a postal code or a house number; for
    // the main address, the record's stored parts when both code and house number are stored;
    // otherwise a split of the free address text.
    if (czesci && !(ALLTRIM(czesci->kod).empty() && ALLTRIM(czesci->dom).empty())) c = *czesci;
    else if (glowny && t && !ALLTRIM(core::pole(*t, "EKOD_P")).empty() && !ALLTRIM(core::pole(*t, "ENR_DOMU")).empty())
        c = czesci_rekordu(*t);
    else c = EWYODREBNIJ_ADRES(adres);
    std::string kod = szer(c.kod, 6), miejsce = szer(c.miejsce, 30), ulica = szer(c.ulica, 30), dom = szer(c.dom, 6),
                lokal = szer(c.lokal, 6);
    // The postal code field uses the picture "99-999"; the others take free text of their buffer's
    // width.
    std::vector<console::Field> f{console::Field::character(0, 0, kod, "99-999"),
                                  console::Field::character(0, 0, miejsce), console::Field::character(0, 0, ulica),
                                  console::Field::character(0, 0, dom), console::Field::character(0, 0, lokal)};
    f[0].label = "Kod pocztowy:";
    f[1].label = S("Miejscowość :"_mz);
    f[2].label = "Ulica       :";
    f[3].label = "Nr domu     :";
    f[4].label = "Nr lokalu   :";
    // The postal code needs at least one character other than a space or dash, so an untouched "
    // -   " is refused.
    f[0].valid = [&] { return kod.find_first_not_of(" -") != std::string::npos; };
    f[1].valid = [&] { return !ALLTRIM(miejsce).empty(); };
    f[3].valid = [&] { return !ALLTRIM(dom).empty(); };
    if (!forma_czesci("DANE ADRESOWE", wiersz, kolumna, f, 48)) return false;
    // Parts are stored trimmed; the padded form buffers are used only for editing.
    const CzesciAdresu nowe{ALLTRIM(kod), ALLTRIM(miejsce), ALLTRIM(ulica), ALLTRIM(dom), ALLTRIM(lokal)};
    // The free line is rebuilt from the new parts and padded to its former width, so the field
    // keeps its length.
    adres = pad_right(EFAKTURY_POLACZ_ADRES(nowe), szerokosc(adres, 64));
    // With caller-held parts the record is left untouched; the caller writes them later.
    if (czesci) {
        *czesci = nowe;
        return false;
    }
    if (!t) return false;
    // Suffix of the part fields: empty for ADRES, "2" for the buyer's second line, e.g. EKOD_P2.
    const std::string k = glowny ? "" : "2";
    // The free line and every part field are written, so they agree afterwards.
    pisz_pole(*t, pole, adres);
    pisz_pole(*t, "EKOD_P" + k, nowe.kod);
    pisz_pole(*t, "EMIEJSCE" + k, nowe.miejsce);
    pisz_pole(*t, "EULICA" + k, nowe.ulica);
    pisz_pole(*t, "ENR_DOMU" + k, nowe.dom);
    pisz_pole(*t, "ELOKAL" + k, nowe.lokal);
    return false;
}

bool EFAKTURY_BANK(xbase::Table& t, std::string& bank, int wiersz, int kolumna) {
    if (!efaktury_wlaczone()) return true;
    CzesciBanku c;
    // The record's stored bank name and account are used when an account number is stored;
    // otherwise the free bank line is split.
    if (!ALLTRIM(core::pole(t, "ERACH")).empty()) c = {ALLTRIM(core::pole(t, "EBANK")), ALLTRIM(core::pole(t, "ERACH"))};
    else c = EWYODREBNIJ_BANK(bank);
    std::string nazwa = szer(c.bank, 30), rachunek = szer(c.rachunek, 40);
    std::vector<console::Field> f{console::Field::character(0, 0, nazwa), console::Field::character(0, 0, rachunek)};
    f[0].label = "Nazwa banku :";
    f[1].label = "Nr rachunku :";
    if (!forma_czesci("DANE BANKOWE", wiersz, kolumna, f, 58)) return false;
    // Rebuilt from the padded buffers, then padded to the free line's former width before storing
    // in BANK.
    bank = pad_right(linia_banku({nazwa, rachunek}), szerokosc(bank, 64));
    pisz_pole(t, "BANK", bank);
    pisz_pole(t, "EBANK", ALLTRIM(nazwa));
    pisz_pole(t, "ERACH", ALLTRIM(rachunek));
    return false;
}

bool EFAKTURY_TELEFON(xbase::Table& t, std::string& inne, int wiersz, int kolumna) {
    if (!efaktury_wlaczone()) return true;
    // Telephone and e-mail come from their own fields only; the free "other" line is not split.
    std::string tel = szer(core::pole(t, "ETEL"), 15), email = szer(core::pole(t, "EMAIL"), 35);
    std::vector<console::Field> f{console::Field::character(0, 0, tel), console::Field::character(0, 0, email)};
    f[0].label = "Numer tel.  :";
    f[1].label = "Adres email :";
    if (!forma_czesci("DANE KONTAKTOWE", wiersz, kolumna, f, 53)) return false;
    // The "other" line is rebuilt from both values and padded to its former width.
    inne = pad_right(linia_kontaktu(tel, email), szerokosc(inne, 64));
    pisz_pole(t, "INNE", inne);
    pisz_pole(t, "ETEL", ALLTRIM(tel));
    pisz_pole(t, "EMAIL", ALLTRIM(email));
    return false;
}

void EFAKTURY_REJESTRY(xbase::Table& t) {
    if (!efaktury_wlaczone()) return;
    std::string bdo = szer(core::pole(t, "EBDO"), 12), regon = szer(core::pole(t, "EREGON"), 12),
                krs = szer(core::pole(t, "EKRS"), 12);
    std::vector<console::Field> f{console::Field::character(0, 0, bdo), console::Field::character(0, 0, regon),
                                  console::Field::character(0, 0, krs)};
    f[0].label = "NUMER BDO   :";
    f[1].label = "NUMER REGON :";
    f[2].label = "NUMER KRS   :";
    // A BDO number must be shorter than 10 characters after trimming; an empty one passes.
    f[0].valid = [&] { return ALLTRIM(bdo).size() < 10; };
    // Unlike the other editors the form always sits near row 9, column 20, and nothing is returned
    // to the caller.
    if (!forma_czesci("REJESTRY DLA eFAKTURY", 9, 20, f, 30)) return;
    pisz_pole(t, "EBDO", ALLTRIM(bdo));
    pisz_pole(t, "EREGON", ALLTRIM(regon));
    pisz_pole(t, "EKRS", ALLTRIM(krs));
}

}  // namespace torva::invoicing
