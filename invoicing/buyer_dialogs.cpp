/*
 * Console dialogues over the ODBIORCA work area: the search, the chooser, and the new-buyer and
 * correction forms. POSZUKIWA_ loops asking for a name fragment or a tax number. F2 leads to
 * NOWY_ODBIORCA and F6 switches to tax-number mode; a filled answer goes to SZUKAJ_PO_FRAGMENCIE,
 * which collects matches and lets wybierz show them three at a time. NOWY_ODBIORCA and
 * KOREKTA_ODBIORCY share formularz, which asks for the e-invoice address parts after the address
 * field. Both then call DODATKOWE_DANE_ODBIORCY between CHRON_REK and ODBLOK, with ODBIORCA
 * selected. Each box saves the screen and restores it, and each hot-key change is undone before
 * returning.
 */
#include "invoicing/buyer_dialogs.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "invoicing/buyers.h"
#include "invoicing/firm_editors.h"
#include "invoicing/registry_lookup.h"
#include "invoicing/invoice_dialog.h"
#include "invoicing/tax_number.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>

namespace torva::invoicing {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::pad_right;
namespace key = console::key;

namespace {

// Null when no ODBIORCA area is open; every public entry returns early on it.
xbase::Table* odbiorcy() { return core::obszary().table("ODBIORCA"); }

// One field in a framed box; false after Esc or F10.
bool zapytaj(int wiersz, std::string_view tytul, std::string_view podpowiedz, std::string& wartosc, int dlugosc) {
    // The value is padded to the field width so the whole width can be edited; it comes back
    // padded and callers trim it.
    wartosc = pad_right(wartosc, static_cast<std::size_t>(dlugosc));
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    // Centres the box near column 36: for width 12 and the 15-character title "FRAGMENT NAZWY "
    // the left edge is 36 - 13 = 23 and the right edge 54.
    const int lewa = std::max(0, 36 - (dlugosc + static_cast<int>(tytul.size())) / 2);
    core::SavedArea pod = core::RAMKA(wiersz, lewa, wiersz + 2, lewa + static_cast<int>(tytul.size()) + dlugosc + 4, o);
    core::PODPO(podpowiedz);
    std::vector<console::Field> f{console::Field::character(wiersz + 1, lewa + 2, wartosc, "@!")};
    f[0].label = std::string(tytul);
    auto w = console::read_form(f);
    core::REST_EK(pod);
    // Any other ending counts as accepted. F2 and F6 handlers push Esc, so they also give false
    // here; POSZUKIWA_ looks at its own key record first.
    return !(w.last_key == key::Esc || w.last_key == key::F10);
}

// The chooser "DANE KONTRAHENTA": three buyers a page, five rows each, the
// fragment highlighted; the chosen record or 0.
std::uint32_t wybierz(const std::vector<std::uint32_t>& rekordy, const std::string& fragment, bool po_nip) {
    xbase::Table& t = *odbiorcy();
    struct Wpis {
        std::array<std::string, 4> wiersze;
        std::uint32_t rekord;
    };
    std::vector<Wpis> wpisy;
    for (std::uint32_t r : rekordy) {
        t.go(r);
        // Four rows per buyer, each cut or padded to 64: name, address, bank line, and "NIP " with
        // the number. The fifth row of each five-row block stays blank as a gap.
        wpisy.push_back({{pad_right(core::pole(t, "NAZWA"), 64).substr(0, 64),
                          pad_right(core::pole(t, "ADRES"), 64).substr(0, 64),
                          pad_right(core::pole(t, "BANK"), 64).substr(0, 64),
                          pad_right("NIP " + pad_right(core::pole(t, "NUMER"), 13).substr(0, 13), 64)},
                         r});
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(4, 5, 21, 72, o);
    pisz(4, 30, " DANE KONTRAHENTA ", "GR+/B");
    int biezacy = 0;
    const int ile = static_cast<int>(wpisy.size());
    std::uint32_t wynik = 0;
    for (;;) {
        // Three entries a page: with biezacy 4 the page is 1 and shows entries 3, 4 and 5 at rows
        // 5, 10 and 15.
        const int strona = biezacy / 3;
        for (int i = 0; i < 3; ++i) {
            const int n = strona * 3 + i;
            const int wiersz = 5 + i * 5;
            // All five rows are blanked first so a short last page keeps nothing of the page
            // before.
            for (int k = 0; k < 5; ++k) pisz(wiersz + k, 6, std::string(66, ' '));
            if (n >= ile) continue;
            const char* kolor = n == biezacy ? "N/W" : "W+/B";
            for (int k = 0; k < 4; ++k) {
                const std::string& w = wpisy[static_cast<std::size_t>(n)].wiersze[static_cast<std::size_t>(k)];
                pisz(wiersz + k, 7, w, kolor);
                // The fragment where it occurs.
                if (po_nip || fragment.empty()) continue;
                const std::string duze = core::mz_upper(w);
                // Finds are made in the upper-case copy but the original characters are repainted.
                // Searching again from p + 1 marks every occurrence, overlapping ones too.
                for (std::size_t p = duze.find(fragment); p != std::string::npos; p = duze.find(fragment, p + 1))
                    pisz(wiersz + k, 7 + static_cast<int>(p), w.substr(p, fragment.size()), "GR+/R");
            }
        }
        // The position as "current/total", for example "2/7".
        pisz(20, 7, pad_right(std::to_string(biezacy + 1) + "/" + std::to_string(ile), 12));
        // PO_FRAGMENCIE: the list's keys.
        const int k = console::console().wait_key(-1);
        if (k == key::Enter) {
            wynik = wpisy[static_cast<std::size_t>(biezacy)].rekord;
            break;
        }
        if (k == key::Esc || k == key::F10) break;
        // ile is at least 1 here, since SZUKAJ_PO_FRAGMENCIE returns before calling on no matches.
        // PgDn and PgUp move by one page of three and stop at the ends.
        if (k == key::Down && biezacy + 1 < ile) ++biezacy;
        else if (k == key::Up && biezacy > 0) --biezacy;
        else if (k == key::PgDn) biezacy = std::min(ile - 1, biezacy + 3);
        else if (k == key::PgUp) biezacy = std::max(0, biezacy - 3);
        else if (k == key::Home) biezacy = 0;
        else if (k == key::End) biezacy = ile - 1;
    }
    core::REST_EK(ekran);
    // With nothing chosen the table stays wherever the entry list left it; the caller restores its
    // earlier record.
    if (wynik) t.go(wynik);
    return wynik;
}

}  // namespace

std::uint32_t SZUKAJ_PO_FRAGMENCIE(std::string_view tekst, bool po_nip) {
    xbase::Table* t = odbiorcy();
    if (!t) return 0;
    const std::uint32_t byl = t->recno();
    const std::string fragment = core::mz_upper(ALLTRIM(tekst));
    // Tax-number mode matches the digits of the input anywhere in a buyer's number; the other mode
    // matches the upper-case fragment.
    const auto rekordy = po_nip ? odbiorcy_po_nip(*t, cyfry(tekst), false) : odbiorcy_po_fragmencie(*t, fragment);
    if (rekordy.empty()) return 0;
    const std::uint32_t r = wybierz(rekordy, fragment, po_nip);
    // The earlier record is restored only when nothing was chosen and it was a real record number
    // (from 1 to the count).
    if (!r && byl >= 1 && byl <= t->record_count()) t->go(byl);
    return r;
}

void DANE_ODB() {
    xbase::Table* t = odbiorcy();
    if (!t) return;
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(1, 0, 7, 79, o);
    pisz(2, 2, "NAZWA : " + pad_right(core::pole(*t, "NAZWA"), 64).substr(0, 64));
    pisz(3, 2, "ADRES : " + pad_right(core::pole(*t, "ADRES"), 64).substr(0, 64));
    pisz(4, 2, "        " + pad_right(core::pole(*t, "BANK"), 64).substr(0, 64));
    pisz(5, 2, "        " + pad_right(core::pole(*t, "INNE"), 64).substr(0, 64));
    // The identifier kind is cut or padded to 8 characters before ": " and the number.
    pisz(6, 2, pad_right(ALLTRIM(core::pole(*t, "IDENT")), 8).substr(0, 8) + ": " +
                   pad_right(core::pole(*t, "NUMER"), 14));
}

void DODATKOWE_DANE_ODBIORCY() {
    xbase::Table* t = odbiorcy();
    if (!t) return;
    // Unless both extra lines hold text, the flag is cleared to a blank without asking.
    if (ALLTRIM(core::pole(*t, "BANK")).empty() || ALLTRIM(core::pole(*t, "INNE")).empty()) {
        core::ustaw_pole(*t, "CZY_ODB", " ");
        return;
    }
    std::string odp = core::pole(*t, "CZY_ODB");
    odp = pad_right(odp, 1).substr(0, 1);
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    std::vector<console::Field> f{console::Field::character(22, 73, odp, "!")};
    f[0].label = S("Dodatkowe linie adresowe mają być traktowane jako dane odbiorcy [T/N]"_mz);
    f[0].row = 22;
    f[0].col = 1;
    // A blank, T or N is accepted; the "!" picture upper-cases the key.
    f[0].valid = [&] { return odp == " " || odp == "T" || odp == "N"; };
    const auto w = console::read_form(f);
    core::REST_EK(e);
    // Esc keeps the stored flag as it was.
    if (w.last_key == key::Esc) return;
    core::ustaw_pole(*t, "CZY_ODB", odp);
    // The second extra line as the recipient's address.
    if (odp == "T") {
        std::string inne = core::pole(*t, "INNE");
        // With T, the INNE line is passed to EFAKTURY_ODBIORCA with the table and the field name
        // "INNE", at row 12, column 10.
        EFAKTURY_ODBIORCA(t, inne, 12, 10, nullptr, "INNE");
    }
}

// The buyer's form: name, address, two extra lines, identifier kind and number.
namespace {
// Widths in the form: 64 for the four text lines, 23 for the kind, 14 for the number.
struct PolaOdbiorcy {
    std::string nazwa, adres, bank, inne, ident, numer;
};

// `t` at the buyer corrected, or nullptr with `czesci` for a new buyer.
bool formularz(PolaOdbiorcy& p, bool nowy, xbase::Table* t, CzesciAdresu* czesci) {
    p.nazwa = pad_right(p.nazwa, 64);
    p.adres = pad_right(p.adres, 64);
    p.bank = pad_right(p.bank, 64);
    p.inne = pad_right(p.inne, 64);
    p.ident = pad_right(p.ident, 23);
    p.numer = pad_right(p.numer, 14);
    core::SavedArea e = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(8, 2, 16, 77, o);
    std::vector<console::Field> f{
        console::Field::character(9, 4, p.nazwa),  console::Field::character(10, 4, p.adres),
        console::Field::character(11, 4, p.bank),  console::Field::character(12, 4, p.inne),
        console::Field::character(14, 4, p.ident, "@!"), console::Field::character(15, 4, p.numer)};
    // The when handlers only show the hint and return true, so every field can be entered.
    f[0].when = [nowy] {
        core::PODPO(nowy ? S("Wpisz nazwę odbiorcy ( kupującego ), F5 - Pobranie danych z GUS"_mz)
                         : S("Skoryguj nazwę odbiorcy"_mz));
        return true;
    };
    // The address's own line, also while its parts are asked for the e-invoices.
    f[1].when = [nowy] {
        core::PODPO(nowy ? S("Wpisz adres odbiorcy ( kupującego )"_mz) : S("Skoryguj adres odbiorcy"_mz));
        return true;
    };
    f[2].when = [] {
        core::PODPO(S("Miejsce do wpisania innych danych ( Nr telefonu, fax itp ) lub nazwy odbiorcy"_mz));
        return true;
    };
    f[3].when = [] {
        core::PODPO(S("Miejsce do wpisania dodatkowych danych lub adresu odbiorcy"_mz));
        return true;
    };
    f[4].when = [] {
        core::PODPO(S("Wpisz rodzaj identyfikatora odbiorcy ( np. NIP, PESEL )"_mz));
        return true;
    };
    f[5].when = [] {
        core::PODPO(S("Wpisz numer identyfikatora odbiorcy"_mz));
        return true;
    };
    // The tax-number check runs only when the trimmed kind is exactly "NIP"; any other kind takes
    // any number.
    f[5].valid = [&] { return core::ALLTRIM(p.ident) != "NIP" || POPRAWNY_NIP_VALID(p.numer); };
    // After the address its parts for the e-invoices.
    f[1].valid = [&] {
        EFAKTURY_ODBIORCA(t, p.adres, 11, 10, czesci);
        return true;
    };
    // F5 of a new buyer: the form filled from the registry and taken again.
    auto& con = console::console();
    // The hot keys are saved here and restored after the form, so F5 does not stay bound for later
    // dialogues.
    auto zachowane = con.hot_keys();
    bool pobrano = false;
    if (nowy)
        con.set_hot_key(key::F5, [&] {
            if (POBIERZ_KONTRAHENTA(p.nazwa, p.adres, p.numer, 14)) {
                pobrano = true;
                con.push_key(key::Esc);
            }
        });
    console::FormResult w;
    do {
        pobrano = false;
        w = console::read_form(f);
    } while (pobrano);
    con.set_hot_keys(zachowane);
    core::REST_EK(e);
    // Only Esc cancels; any other ending, F10 included, returns true.
    return w.last_key != key::Esc;
}
}  // namespace

std::uint32_t NOWY_ODBIORCA() {
    xbase::Table* t = odbiorcy();
    if (!t) return 0;
    PolaOdbiorcy p;
    p.ident = "NIP";
    CzesciAdresu czesci;
    if (!formularz(p, true, nullptr, &czesci)) return 0;
    // A form left with name, address and number all blank registers nothing.
    if (ALLTRIM(p.nazwa).empty() && ALLTRIM(p.adres).empty() && ALLTRIM(p.numer).empty()) return 0;
    const std::string c = cyfry(p.numer);
    if (!c.empty()) {
        // Matches the full digits exactly. When a duplicate is refused, the table is moved to the
        // first existing buyer and that buyer's record is returned.
        const auto jest = odbiorcy_po_nip(*t, c, true);
        // DODAC_KOLEJNEGO_ODBIORCE: a second buyer with this tax number?
        if (!jest.empty() &&
            !tak_nie({S("ISTNIEJE JUŻ ODBIORCA"_mz), "O TAKIM NUMERZE NIP !", S("Chcesz założyć tego odbiorcę [T/N] ?"_mz)})) {
            t->go(jest.front());
            return jest.front();
        }
    }
    NowyOdbiorca o{p.nazwa, p.adres, p.bank, p.inne, p.ident, p.numer, std::nullopt};
    // The parts are stored only while e-invoices are on and the postcode part was filled.
    if (efaktury_wlaczone() && !czesci.kod.empty()) o.czesci = czesci;
    if (!dopisz_odbiorce(o)) return 0;
    // dopisz_odbiorce leaves the table on the new record, so recno is the new buyer's record.
    const std::uint32_t r = t->recno();
    auto& wa = core::obszary();
    // ODBIORCA is selected so CHRON_REK and ODBLOK act on it; the earlier area is selected again
    // afterwards.
    const int przed = wa.selected();
    wa.select("ODBIORCA");
    // The recipient question is asked only while the record lock is held, and ODBLOK releases it.
    if (core::CHRON_REK(5)) {
        DODATKOWE_DANE_ODBIORCY();
        core::ODBLOK();
    }
    wa.select(przed);
    return r;
}

bool KOREKTA_ODBIORCY() {
    xbase::Table* t = odbiorcy();
    if (!t) return false;
    auto& wa = core::obszary();
    const int przed = wa.selected();
    wa.select("ODBIORCA");
    // Without the lock nothing is shown and the earlier area is selected again.
    if (!core::CHRON_REK(5)) {
        wa.select(przed);
        return false;
    }
    // The initialiser order follows PolaOdbiorcy: name, address, bank, other, kind, number.
    PolaOdbiorcy p{core::pole(*t, "NAZWA"), core::pole(*t, "ADRES"), core::pole(*t, "BANK"),
                   core::pole(*t, "INNE"),  core::pole(*t, "IDENT"), core::pole(*t, "NUMER")};
    const bool ok = formularz(p, false, t, nullptr);
    if (ok) {
        core::ustaw_pole(*t, "NAZWA", p.nazwa);
        core::ustaw_pole(*t, "ADRES", p.adres);
        core::ustaw_pole(*t, "BANK", p.bank);
        core::ustaw_pole(*t, "INNE", p.inne);
        core::ustaw_pole(*t, "IDENT", p.ident);
        core::ustaw_pole(*t, "NUMER", p.numer);
        // POSZUKAJ is rebuilt so the stored search text follows the corrected name and address.
        core::ustaw_pole(*t, "POSZUKAJ", tekst_poszukaj(p.nazwa, p.adres));
        DODATKOWE_DANE_ODBIORCY();
    }
    // The lock is released whether or not the form was accepted.
    core::ODBLOK();
    wa.select(przed);
    return ok;
}

std::uint32_t POSZUKIWA_(bool* gora) {
    // Cleared first, so only a cancelled or empty new-buyer form leaves it true.
    if (gora) *gora = false;
    xbase::Table* t = odbiorcy();
    if (!t) return 0;
    bool po_nip = false;
    for (;;) {
        core::PODPO(po_nip ? S("Wpisz numer NIP ( ustawienie kresek nie jest istotne )"_mz)
                           : S("F2:Rejestracja nowego odbiorcy :F6:Poszukiwanie po NIPie :F10:Rezygnacja i powrót"_mz));
        std::string tekst;
        auto& con = console::console();
        auto zachowane = con.hot_keys();
        int klawisz = 0;
        // F2 and F6 exist only in fragment mode. Their handlers record the key and push Esc to
        // close the question box.
        if (!po_nip) {
            con.set_hot_key(key::F2, [&] {
                klawisz = key::F2;
                console::console().push_key(key::Esc);
            });
            con.set_hot_key(key::F6, [&] {
                klawisz = key::F6;
                console::console().push_key(key::Esc);
            });
        }
        const bool ok = zapytaj(10, po_nip ? "WPISZ NUMER NIP " : "FRAGMENT NAZWY ",
                                po_nip ? S("Wpisz numer NIP ( ustawienie kresek nie jest istotne )"_mz)
                                       : S("F2:Rejestracja nowego odbiorcy :F6:Poszukiwanie po NIPie :F10:Rezygnacja i powrót"_mz),
                                tekst, po_nip ? 14 : 12);
        con.set_hot_keys(zachowane);
        // F2 goes straight to the new-buyer form; a 0 from it sets gora.
        if (klawisz == key::F2) {
            const std::uint32_t r = NOWY_ODBIORCA();
            if (!r && gora) *gora = true;
            return r;
        }
        if (klawisz == key::F6) {
            po_nip = true;
            continue;
        }
        // An empty answer or an exit in tax-number mode goes back to fragment mode. In fragment
        // mode Esc or F10 returns 0, and an empty Enter asks again.
        if (!ok || ALLTRIM(tekst).empty()) {
            if (po_nip) {
                po_nip = false;
                continue;
            }
            if (!ok) return 0;
            continue;
        }
        // No match, or a chooser left without a choice, loops back to the question.
        if (const std::uint32_t r = SZUKAJ_PO_FRAGMENCIE(tekst, po_nip)) return r;
    }
}

}  // namespace torva::invoicing
