/*
 * Registers a purchase document as one invoice entry in a sibling invoicing system whose tables
 * (FAKTURY, DOSTAWCA, PLACOWKI, optional DALSZE) sit in the directory named by the link. The
 * overload that takes a Dokument builds the netto analysis and the number fields from the
 * registration result and hands them to the main overload. That overload finds the own supplier
 * and then the sibling's supplier, by account or by tax number. It then runs a dialog for the
 * dates, amount, term and payment, the VAT window, and the register and outlet lists, and finally
 * appends one record to F_FAKTURY. Two guards make every early return restore the screen and close
 * each sibling table opened so far.
 */
#include "purchasing/purchase_register.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/installation.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/seals.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <vector>

namespace torva::purchasing {

using namespace text::literals;
using core::Decimal;
namespace key = console::key;
namespace ch = console::chooser;
namespace fs = std::filesystem;

namespace {

// Turns a literal view (the `_mz` literals among them) into an owned string, so it can be
// concatenated or padded.
std::string T(std::string_view v) { return std::string(v); }
// The column separator drawn between the account and the name in the supplier rows.
const std::string kKreska = T("│"_mz);
console::Attr kol(const char* c) { return console::parse_colour(c); }
console::Screen& ekran() { return console::console().screen(); }
using catalogue::pole;

// Field text trimmed of padding, so that comparisons of account, name and number ignore field
// width.
std::string tekst(const xbase::Table& t, std::string_view nazwa) { return core::ALLTRIM(pole(t, nazwa)); }

// Writes a text value only when the table has the field, so a field missing from the sibling's
// table is skipped without error. Date fields ('D') take the raw text right-padded to 8
// characters; other fields go through set_text.
void ustaw(xbase::Table& t, const char* nazwa, std::string_view v) {
    const int f = t.field_index(nazwa);
    if (f < 0) return;
    if (t.fields()[static_cast<std::size_t>(f)].type == 'D') t.set_raw(f, core::pad_right(v, 8));
    else t.set_text(f, v);
}
// Same rule for amounts: an absent field is skipped, otherwise the Decimal writes itself into the
// field.
void ustaw(xbase::Table& t, const char* nazwa, Decimal v) {
    const int f = t.field_index(nazwa);
    if (f >= 0) v.to_field(t, f);
}

// The sibling's directory here, or nothing.
std::optional<fs::path> katalog_faktur(std::string_view katalog) {
    // A blank directory setting means there is no sibling; otherwise the trimmed name is resolved
    // through sciezka_dysku.
    if (core::ALLTRIM(katalog).empty()) return std::nullopt;
    return core::sciezka_dysku(core::ALLTRIM(katalog));
}

// Opens a table of the sibling under an alias of its own.
bool otworz(const fs::path& plik, const char* alias, bool indeks) {
    // Area 0 is selected before each sibling table is opened. Later code finds the table by its
    // alias, not by an area number.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = alias;
    o.indeks = indeks;
    return core::OTWORZ_DBF(plik.string(), true, 5, o);
}

// Closes the sibling's tables this entry opened.
struct Zamknij {
    std::vector<std::string> aliasy;
    ~Zamknij() {
        auto& o = core::obszary();
        for (const auto& a : aliasy)
            if (o.select(a)) o.close_logged(o.selected());
    }
};

// Red yes/no box. Only T or t answers yes; N, n, Esc and F10 answer no; every other key is
// ignored. The hint line and then the whole screen are restored in reverse order of saving.
bool tak_nie(const std::vector<std::string>& linie, std::string_view podpowiedz) {
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::SavedArea pp = core::PODPO(podpowiedz, true, true);
    const int szer = 34, gora = 9, lewa = 23;
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::RAMKA(gora, lewa, gora + static_cast<int>(linie.size()) + 1, lewa + szer, ro);
    for (std::size_t i = 0; i < linie.size(); ++i) {
        const std::string& l = linie[i];
        // Centres each line in the 33 usable columns. Example: a 10-character line gives
        // (34-1-10)/2 = 11, so x = 23+1+11 = 35. A line longer than 33 starts at the left edge.
        const int x = lewa + 1 + std::max(0, (szer - 1 - static_cast<int>(l.size())) / 2);
        ekran().put(gora + 1 + static_cast<int>(i), x, l, kol("W+/R"));
    }
    bool tak = false;
    for (;;) {
        const int k = console::console().wait_key(-1);
        if (k == 'T' || k == 't') {
            tak = true;
            break;
        }
        if (k == 'N' || k == 'n' || k == key::Esc || k == key::F10) break;
    }
    core::REST_EK(pp);
    core::REST_EK(ek);
    return tak;
}

// A framed list of items; the chosen one (1-based) or 0.
int lista(int gora, int lewa, const std::string& tytul, const std::vector<std::string>& pozycje,
          std::string_view podpowiedz, int start = 1) {
    // Framed list chooser. The frame width follows the longest of the title and the items, and the
    // bottom row is gora + count + 1. Example: 5 items at gora 8 give rows 7..14, with the items
    // on rows 9..13.
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::PODPO(podpowiedz);
    int szer = static_cast<int>(tytul.size());
    for (const auto& p : pozycje) szer = std::max(szer, static_cast<int>(p.size()));
    const int dol = gora + static_cast<int>(pozycje.size()) + 1;
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(gora - 1, lewa, dol, lewa + szer + 1, ro);
    ekran().put(gora, lewa + 1, core::pad_right(tytul, static_cast<std::size_t>(szer)), kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // The start item is clamped into 1..count, and to 1 for an empty list, so a stale start never
    // points past the list.
    lo.start = std::clamp(start, 1, std::max(1, static_cast<int>(pozycje.size())));
    lo.handler_fn = core::wybor_albo_wyjscie;
    const int w = console::list_chooser({gora + 1, lewa + 1, dol - 1, lewa + szer}, pozycje, lo);
    core::REST_EK(ek);
    return w;
}

// The numbers of the VAT rate slots of the document date.
struct Stawki {
    std::array<Decimal, 4> s{};  // first, second, third, fourth
    std::array<std::string, 4> etykiety{};
    bool czwarta = false;        // the table's flag: the fourth rate is in use
};
// Reads the VAT table for the date. Each rate label is trimmed and parsed, and a label that does
// not parse as a number gives a rate of zero while the label text is still shown.
Stawki stawki_na(std::string_view data) {
    const core::TabVatu t = core::U_TAB_VATU(data);
    Stawki s;
    for (std::size_t i = 0; i < 4; ++i) {
        s.etykiety[i] = core::ALLTRIM(t.stawki[i]);
        s.s[i] = Decimal::parse(s.etykiety[i]).value_or(Decimal());
    }
    s.czwarta = t.flaga;
    return s;
}
// The rate of a rated slot.
std::optional<Decimal> stawka_slotu(const Stawki& s, int slot) {
    // Only the four rated slots have a rate. The 0%, exempt and outside-VAT slots give nothing,
    // and the VAT window uses that to blank their VAT column and to skip the VAT field.
    switch (slot) {
        case kVat1: return s.s[0];
        case kVat2: return s.s[1];
        case kVat3: return s.s[2];
        case kVat4: return s.s[3];
        default: return std::nullopt;
    }
}

// VAT as netto × rate / 100, kept to 2 decimals by Decimal::divide. Example: 100.00 at rate 23
// gives 23.00.
Decimal vat_od(Decimal netto, Decimal stawka) { return Decimal::divide(netto * stawka, Decimal::whole(100), 2); }

// Gross total: the netto of the six listed slots plus the VAT of the four rated ones. The seventh
// netto slot is not counted.
Decimal brutto_z(const AnalizaVat& a) {
    Decimal b;
    for (int i : {kVat1, kVat2, kVat3, kVat0, kVatZw, kVat4}) b += a.netto[static_cast<std::size_t>(i)];
    for (int i : {kVat1, kVat2, kVat3, kVat4}) b += a.vat[static_cast<std::size_t>(i)];
    return b;
}
// Sum of every netto and VAT slot, all seven. The VAT window compares it with the gross, so an
// outside-VAT amount must also be contained in the dialog's gross. Example: gross 123.00 against
// netto 100.00 and VAT 23.00 gives a difference of 0.
Decimal suma_zapisow(const AnalizaVat& a) {
    Decimal b;
    for (std::size_t i = 0; i < 7; ++i) b += a.netto[i] + a.vat[i];
    return b;
}

std::string kwota(Decimal v, const char* obraz = "9 999 999.99") {
    // The amount is scaled to 2 decimal places before formatting with the picture.
    std::int64_t s = v.in(2);
    return console::field_display(console::Field::numeric(0, 0, s, 2, obraz));
}

// A day whose weekday number is 0 or 6, or that SWIETO reports for its date text. The due date is
// moved past such days.
bool wolny(const sys::Date& d) { return d.weekday() == 0 || d.weekday() == 6 || core::SWIETO(d.text()); }

// The sibling's supplier record (of the open F_DOSTAWCA) as the entry uses it.
struct Kontrahent {
    std::string konto, nazwa, adres;
    std::array<std::string, 6> bank{}, rachunek{};
    std::string ster1;
    std::uint32_t rekord = 0;
};
// Maps account slot 0..5 to the field holding the bank name of that slot.
const char* pole_banku(int i) {
    static const char* k[] = {"BANK", "BANK2", "BANK3", "BANK4", "BANK5", "BANK6"};
    return k[i];
}
// Maps account slot 0..5 to the field holding the account number of that slot.
const char* pole_rachunku(int i) {
    static const char* k[] = {"RACHUNEK", "RACHUNEK2", "RACHUNEK3", "RACHUNEK4", "RACHUNEK5", "RACHUNEK6"};
    return k[i];
}
// Snapshot of the current F_DOSTAWCA record. STER1 stays untrimmed because its first character is
// later read as the payment days. The record number is kept so that writes can return to this
// record.
Kontrahent kontrahent(const xbase::Table& t) {
    Kontrahent k;
    k.konto = tekst(t, "KONTO");
    k.nazwa = tekst(t, "NAZWA");
    k.adres = tekst(t, "ADRES");
    for (int i = 0; i < 6; ++i) {
        k.bank[static_cast<std::size_t>(i)] = tekst(t, pole_banku(i));
        k.rachunek[static_cast<std::size_t>(i)] = tekst(t, pole_rachunku(i));
    }
    k.ster1 = pole(t, "STER1");
    k.rekord = t.recno();
    return k;
}

// Step 5's choice among several suppliers of one tax number.
std::optional<std::uint32_t> wybierz_kontrahenta(xbase::Table& d, const std::vector<std::uint32_t>& rekordy) {
    // Each supplier takes two rows: a selectable row with account and name, and a non-selectable
    // address row. Chosen row w therefore maps to supplier (w-1)/2; for example, w = 3 is the
    // second supplier. Building the rows moves the table's record pointer.
    std::vector<std::string> wiersze;
    std::vector<bool> wybieralne;
    for (auto r : rekordy) {
        d.go(r);
        wiersze.push_back(" " + core::pad_right(tekst(d, "KONTO"), 11) + " " + kKreska + " " +
                          core::pad_right(tekst(d, "NAZWA"), 40));
        wybieralne.push_back(true);
        wiersze.push_back("   " + std::string(11, ' ') + kKreska + " " + core::pad_right(tekst(d, "ADRES"), 40));
        wybieralne.push_back(false);
    }
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::PODPO(T("ENTER - Wskazanie tego kontrahenta, F10 - Rezygnacja z rejestracji faktury"));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    // The frame grows with the rows but ends by row 21. Example: 3 suppliers make 6 rows, so the
    // bottom is 12.
    const int dol = std::min(21, 6 + static_cast<int>(wiersze.size()));
    core::RAMKA(4, 9, dol, 68, ro);
    ekran().put(5, 10, core::pad_right("   KONTO                 KONTRAHENT", 58), kol("GR+/B"));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W,,,W/B";
    lo.selectable = wybieralne;
    lo.handler_fn = core::wybor_albo_wyjscie;
    const int w = console::list_chooser({6, 10, dol - 1, 67}, wiersze, lo);
    core::REST_EK(ek);
    if (w <= 0) return std::nullopt;
    return rekordy[static_cast<std::size_t>((w - 1) / 2)];
}

// The hot keys "+" and "-" of the two date fields: they hand the key to the
// field's VALID through an Enter, which then moves the date and keeps the
// cursor in the field.
struct KlawiszeDaty {
    // The key waiting to be consumed by the VALID; 0 when none is pending.
    char czeka = 0;
    // The hot-key lambdas capture this object, so the keys are cleared by wylacz, and at the
    // latest by the destructor, before the object goes away.
    void wlacz() {
        auto& c = console::console();
        for (char z : {'+', '-'})
            c.set_hot_key(z, [this, z] {
                czeka = z;
                console::console().push_key(key::Enter);
            });
    }
    void wylacz() {
        auto& c = console::console();
        c.set_hot_key('+', nullptr);
        c.set_hot_key('-', nullptr);
        czeka = 0;
    }
    ~KlawiszeDaty() { wylacz(); }
    // In a VALID: true when the key moved the date (the field then stays).
    bool przesun(sys::Date& d) {
        if (!czeka) return false;
        // An empty date is not moved but still counts as handled, so the field keeps the cursor
        // and the pending key is dropped.
        if (!d.empty()) d = d.plus_days(czeka == '+' ? 1 : -1);
        czeka = 0;
        return true;
    }
};

// The payment: "G" cash, "P" transfer, with the split-payment flag and the
// bank slot ("" for the first). Nothing on Esc.
struct Zaplata {
    // sposob is "G" or "P"; podziel is "*" for the split payment and empty otherwise; bank_nr is
    // the 1-based slot as text, or empty for the first slot.
    std::string sposob, podziel, bank_nr;
};

// F5 of the payment: another of the supplier's six accounts. The slot chosen
// (0-based), or nothing when left with F10.
std::optional<int> inne_konto(xbase::Table& d, Kontrahent& k, int biezacy) {
    // Rows come in pairs, a selectable bank row over a non-selectable account row, so row v is
    // slot (v-1)/2. Enter returns the slot, F2 edits it in place and redraws the list, and Esc or
    // F10 returns nothing.
    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::PODPO(T("F2:Rejestracja konta bankowego :ENTER:Akceptacja tego konta :F10:Powrót bez zmiany konta"_mz));
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(5, 20, 19, 59, ro);
    ekran().put(6, 21, core::pad_right(" BANK NAZWA", 38), kol("GR+/B"));
    ekran().put(7, 21, core::pad_right("      KONTO", 38), kol("GR+/B"));
    auto wiersze = [&] {
        std::vector<std::string> w;
        for (int i = 0; i < 6; ++i) {
            w.push_back(" " + core::pad_right(k.bank[static_cast<std::size_t>(i)], 36));
            w.push_back(" " + core::pad_right(k.rachunek[static_cast<std::size_t>(i)], 36));
        }
        return w;
    };
    std::vector<bool> wyb;
    for (int i = 0; i < 6; ++i) {
        wyb.push_back(true);
        wyb.push_back(false);
    }
    std::optional<int> wynik;
    // The cursor starts on the current slot's bank row. Example: slot 2 gives row 5.
    int start = biezacy * 2 + 1;
    for (;;) {
        std::vector<std::string> w = wiersze();
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W,,,W+/B";
        lo.selectable = wyb;
        lo.start = start;
        bool edycja = false;
        lo.handler_fn = [&](int tryb, int, int) {
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int kk = console::console().last_key();
            if (kk == key::Enter) return int(ch::Select);
            if (kk == key::F2) {
                edycja = true;
                return int(ch::Select);
            }
            return kk == key::Esc || kk == key::F10 ? int(ch::Leave) : int(ch::GoOn);
        };
        const int v = console::list_chooser({8, 21, 18, 58}, w, lo);
        if (v <= 0) break;
        const int slot = (v - 1) / 2;
        start = v;
        if (edycja) {
            // F2: the bank and account of the slot written into the sibling's supplier.
            std::string bank = core::pad_right(k.bank[static_cast<std::size_t>(slot)], 36);
            std::string rach = core::pad_right(k.rachunek[static_cast<std::size_t>(slot)], 32);
            // The bank field sits on the chosen row at 8+(v-1), and the account field on the row
            // under it.
            const int wiersz = 8 + (v - 1);
            std::vector<console::Field> f{console::Field::character(wiersz, 22, bank),
                                          console::Field::character(wiersz + 1, 22, rach, "99 9999 9999 9999 9999 9999 9999")};
            f[0].when = [] {
                core::PODPO(T("Wpisz nazwę banku obsługującego tego kontrahenta"_mz));
                return true;
            };
            f[1].when = [] {
                core::PODPO(T("Wpisz numer konta bankowego tego kontrahenta"));
                return true;
            };
            const auto r = console::read_form(f);
            core::PODPO(T("F2:Rejestracja konta bankowego :ENTER:Akceptacja tego konta :F10:Powrót bez zmiany konta"_mz));
            // Only a saved and changed form is written. The supplier record is locked first, and
            // when the lock fails nothing is written and the shown values stay as they were. The
            // local copy is updated only after the write.
            if (r.saved && r.updated) {
                d.go(k.rekord);
                core::obszary().select("F_DOSTAWCA");
                if (core::CHRON_REK(5)) {
                    ustaw(d, pole_banku(slot), core::ALLTRIM(bank));
                    ustaw(d, pole_rachunku(slot), core::ALLTRIM(rach));
                    core::ODBLOK("F_DOSTAWCA");
                    k.bank[static_cast<std::size_t>(slot)] = core::ALLTRIM(bank);
                    k.rachunek[static_cast<std::size_t>(slot)] = core::ALLTRIM(rach);
                }
            }
            continue;
        }
        // Choosing an empty account in any slot but the first beeps and falls back to slot 0.
        if (slot > 0 && k.rachunek[static_cast<std::size_t>(slot)].empty()) {
            core::SOUND(1000, 1);
            wynik = 0;
        } else {
            wynik = slot;
        }
        break;
    }
    core::REST_EK(ek);
    return wynik;
}

std::optional<Zaplata> sposob_zaplaty(xbase::Table& d, Kontrahent& k, int wiersz) {
    static std::string_view kHint[] = {"Jeśli zapłata gotówką naciśnij ENTER"_mz,
                                  "Jeśli zapłata przelewem naciśnij ENTER, F5 - Przelew na inne konto"_mz,
                                  "Jeśli zapłata przelewem MPP naciśnij ENTER, F5 - Przelew na inne konto"_mz};
    const std::vector<std::string> poz{T(" GOTÓWKA "_mz), " PRZELEW ", "  MPP  "};
    int slot = 0;
    // The cursor starts on transfer when the first account is filled, and on cash when it is
    // empty.
    int biezaca = k.rachunek[0].empty() ? 1 : 2;
    // The field's own hint under the choice; each item's on the hint line.
    const std::string wskaz = T("Wskaż sposób zapłaty"_mz);
    ekran().put(wiersz + 1, 44, wskaz, kol("GR+/B"));
    // Clears the field's own hint on every return from the loop, whether the user chose or
    // cancelled.
    struct Zetrzyj {
        int w;
        std::size_t n;
        ~Zetrzyj() { ekran().put(w, 44, std::string(n, ' '), kol("W+/B")); }
    } zetrzyj{wiersz + 1, wskaz.size()};
    for (;;) {
        // The three items in a row; Left and Right move, Enter chooses.
        int x = 44;
        for (int i = 0; i < 3; ++i) {
            ekran().put(wiersz, x, T(poz[static_cast<std::size_t>(i)]), kol(i + 1 == biezaca ? "N/W" : "W+/B"));
            x += static_cast<int>(poz[static_cast<std::size_t>(i)].size()) + 1;
        }
        core::PODPO(T(kHint[biezaca - 1]));
        const int kk = console::console().wait_key(-1);
        if (kk == key::Esc || kk == key::F10) return std::nullopt;
        // Left and Up step backward, and Right, Down and Space step forward, each wrapping around
        // the three items.
        if (kk == key::Left || kk == key::Up) biezaca = biezaca == 1 ? 3 : biezaca - 1;
        else if (kk == key::Right || kk == key::Down || kk == key::Space) biezaca = biezaca == 3 ? 1 : biezaca + 1;
        else if (kk == key::F5 && biezaca > 1) {
            if (auto s = inne_konto(d, k, slot)) slot = *s;
        } else if (kk == key::Enter) {
            Zaplata z;
            z.sposob = biezaca == 1 ? "G" : "P";
            z.podziel = biezaca == 3 ? "*" : "";
            // Only a transfer to a slot other than the first carries a bank number. Example: slot
            // 2 gives "3".
            z.bank_nr = biezaca > 1 && slot > 0 ? std::to_string(slot + 1) : "";
            return z;
        }
    }
}

// The VAT window. True to go on (F12, Ctrl+F10), false to end (F10, Esc).
bool okno_vat(AnalizaVat& a, const Stawki& st, Decimal brutto) {
    // Display rows in slot order. The fourth rate, shown when the table flags it or when it
    // already carries netto, goes after the first rate when it is above 7 and after the second
    // when it is below 7. A fourth rate of exactly 7 gets no row.
    struct Wiersz {
        int slot;
        std::string etykieta;
    };
    std::vector<Wiersz> wiersze{{kVat1, st.etykiety[0]}};
    const bool czwarta = st.czwarta || !a.netto[kVat4].is_zero();
    if (czwarta && st.s[3] > Decimal::whole(7)) wiersze.push_back({kVat4, st.etykiety[3]});
    wiersze.push_back({kVat2, st.etykiety[1]});
    if (czwarta && st.s[3] < Decimal::whole(7)) wiersze.push_back({kVat4, st.etykiety[3]});
    wiersze.push_back({kVat3, st.etykiety[2]});
    wiersze.push_back({kVat0, "0"});
    wiersze.push_back({kVatZw, "ZW"});

    core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    const int gora = 7, lewa = 24;
    const int dol = gora + static_cast<int>(wiersze.size()) + 6;
    core::RAMKA(gora, lewa, dol, lewa + 33, ro);
    ekran().put(gora + 1, lewa + 1, core::pad_right("    NETTO    V.     VAT", 32), kol("GR+/B"));
    // First row of the rate lines. The totals row, a blank row and the outside-VAT row follow the
    // last rate line.
    const int pierwszy = gora + 2;
    auto rysuj_wiersz = [&](std::size_t i, bool biezacy) {
        const Wiersz& w = wiersze[i];
        const std::string t = kwota(a.netto[static_cast<std::size_t>(w.slot)]) + " " + core::pad_left(w.etykieta, 2) +
                              " " + (stawka_slotu(st, w.slot) ? kwota(a.vat[static_cast<std::size_t>(w.slot)], "999 999.99")
                                                             : std::string(10, ' '));
        ekran().put(pierwszy + static_cast<int>(i), lewa + 1, core::pad_right(t, 32), kol(biezacy ? "N/W" : "W+/B"));
    };
    // Redraws the totals without the outside-VAT slot, and redraws the top box green when the
    // gross equals the sum of every slot and red with the difference otherwise.
    auto rysuj = [&] {
        Decimal netto, vat;
        for (std::size_t i = 0; i < 7; ++i)
            if (i != kPozaVat) {
                netto += a.netto[i];
                vat += a.vat[i];
            }
        const int r = pierwszy + static_cast<int>(wiersze.size());
        ekran().put(r, lewa + 1, std::string(32, ' '), kol("W+/B"));
        ekran().put(r + 1, lewa + 1, core::pad_right(kwota(netto) + "    " + kwota(vat, "999 999.99"), 32), kol("GR+/B"));
        ekran().put(r + 2, lewa + 1, core::pad_right(kwota(a.netto[kPozaVat]) + T(" POZA VATem"), 32), kol("W+/B"));
        const Decimal roznica = brutto - suma_zapisow(a);
        core::RamkaOptions r2;
        r2.colour = roznica.is_zero() ? "W+/G" : "W+/R";
        core::RAMKA(2, 24, 5, 57, r2);
        if (roznica.is_zero()) {
            ekran().put(3, 25, core::pad_right("          ZAPISY ZGODNE", 32), kol("W+/G"));
            ekran().put(4, 25, core::pad_right(T("       MOŻNA ZAREJESTROWAĆ"_mz), 32), kol("W+/G"));
        } else {
            ekran().put(3, 25, core::pad_right(T("          BRAK ZGODNOŚCI"_mz), 32), kol("W+/R"));
            ekran().put(4, 25, core::pad_right("     " + T("RÓŻNICA : "_mz) + kwota(roznica), 32), kol("W+/R"));
        }
        for (std::size_t i = 0; i < wiersze.size(); ++i) rysuj_wiersz(i, false);
    };
    const std::string hint = T("ENTER:Zapis w tabeli VAT :F2:Poza f-rą VAT :F10:Rezygnacja z zapisu :F12:Do rejestru zakupu"_mz);
    bool dalej = false;
    int start = 1;
    for (;;) {
        rysuj();
        core::PODPO(hint);
        std::vector<std::string> pozycje;
        // The chooser gets blank items, and its handler draws the real rows, highlighting the row
        // under the cursor.
        for (std::size_t i = 0; i < wiersze.size(); ++i) pozycje.push_back(std::string(32, ' '));
        int akcja = 0;  // 1 edit the row, 2 outside VAT, 3 go on
        console::ListChooserOptions lo;
        lo.start = start;
        lo.handler_fn = [&](int tryb, int poz, int) {
            for (std::size_t i = 0; i < wiersze.size(); ++i) rysuj_wiersz(i, static_cast<int>(i) + 1 == poz);
            if (tryb != ch::Exception) return int(ch::GoOn);
            const int k = console::console().last_key();
            // A digit is pushed back as a key so that it becomes the first keystroke of the amount
            // field.
            if (k == key::Enter || (k >= '0' && k <= '9')) {
                if (k != key::Enter) console::console().push_key(k);
                akcja = 1;
                return int(ch::Select);
            }
            if (k == key::F2) {
                akcja = 2;
                return int(ch::Select);
            }
            if (k == key::F12 || k == key::CtrlF10) {
                akcja = 3;
                return int(ch::Select);
            }
            return k == key::Esc || k == key::F10 ? int(ch::Leave) : int(ch::GoOn);
        };
        const int v = console::list_chooser({pierwszy, lewa + 1, pierwszy + static_cast<int>(wiersze.size()) - 1, lewa + 32},
                                            pozycje, lo);
        // Esc or F10 leave the chooser with no choice and end the window with false.
        if (v <= 0) break;
        start = v;
        if (akcja == 3) {
            dalej = true;
            break;
        }
        if (akcja == 2) {
            // F2 edits the outside-VAT amount in place, on its row below the totals.
            std::int64_t poza = a.netto[kPozaVat].in(2);
            std::vector<console::Field> f{
                console::Field::numeric(pierwszy + static_cast<int>(wiersze.size()) + 2, lewa + 1, poza, 2, "9 999 999.99")};
            core::PODPO(T("Wpisz wartość poza vatem ( opakowania )"_mz));
            if (console::read_form(f).saved) a.netto[kPozaVat] = Decimal(poza, 2);
            continue;
        }
        const Wiersz& w = wiersze[static_cast<std::size_t>(v - 1)];
        const std::size_t s = static_cast<std::size_t>(w.slot);
        const int wiersz = pierwszy + v - 1;
        std::int64_t netto = a.netto[s].in(2);
        std::vector<console::Field> f{console::Field::numeric(wiersz, lewa + 1, netto, 2, "9 999 999.99")};
        core::PODPO(T("Wpisz właściwą kwotę"_mz));
        // For a rated slot, the VAT is first recomputed from the new netto and then offered for
        // manual correction. An unrated slot changes only its netto. A cancelled netto field
        // changes nothing.
        if (!console::read_form(f).saved) continue;
        a.netto[s] = Decimal(netto, 2);
        if (auto stawka = stawka_slotu(st, w.slot)) {
            a.vat[s] = vat_od(a.netto[s], *stawka);
            rysuj_wiersz(static_cast<std::size_t>(v - 1), false);
            std::int64_t vat = a.vat[s].in(2);
            std::vector<console::Field> g{console::Field::numeric(wiersz, lewa + 17, vat, 2, "999 999.99")};
            core::PODPO(T("Wpisz wartość podatku VAT"_mz));
            if (console::read_form(g).saved) a.vat[s] = Decimal(vat, 2);
        }
    }
    core::REST_EK(ek);
    return dalej;
}

// The register list: the fixed registers, then DALSZE's (code: the record number's character).
struct Rejestr {
    std::string nazwa;
    char kod = ' ';
};
// The last character of each fixed entry is the register code and the rest is the name. Example:
// "TOWARY       T" gives the code 'T'; the "SUROWCE" entry ends in a space, so its code is a
// space. Each DALSZE record adds an entry whose code is the character of its record number, and
// the table is closed again at once.
std::vector<Rejestr> rejestry(const fs::path& katalog) {
    std::vector<Rejestr> r;
    for (std::string_view n : {std::string_view("TOWARY       T"), std::string_view("SUROWCE       "), "MATERIAŁY    M"_mz, "WYPOSAŻENIE  W"_mz, "SRODKI TRWAŁES"_mz,
                          std::string_view("INWESTYCJE   I"), "USŁUGI-KOSZTYU"_mz}) {
        const std::string t = std::string(n);
        r.push_back({t.substr(0, t.size() - 1), t.back()});
    }
    if (sys::file_exists(katalog / "DALSZE.DBF") && otworz(katalog / "DALSZE", "F_DALSZE", false)) {
        xbase::Table* t = core::obszary().table("F_DALSZE");
        for (t->go_top(); !t->eof(); t->skip())
            r.push_back({core::pad_right(tekst(*t, "NAZWA"), 13), static_cast<char>(t->recno())});
        core::obszary().close();
    }
    return r;
}

// The last daily position of a register date, register and outlet (0 for none).
int ostatnia_pozycja(xbase::Table& f, const std::string& data, char rejestr, char placowka) {
    // With the POZYCJA order, a soft seek on date + register + outlet walks the records while
    // their key starts with that text and keeps the largest number. Example: positions 3 and 7
    // give 7. The earlier order is restored, and 0 comes back when no entry exists or the order is
    // missing.
    const int ord = f.order();
    int ost = 0;
    if (f.set_order("POZYCJA")) {
        const std::string klucz = data + std::string(1, rejestr) + std::string(1, placowka);
        for (f.seek(xbase::Value::of_text(klucz), true); !f.eof(); f.skip()) {
            if (f.current_key().compare(0, klucz.size(), klucz) != 0) break;
            ost = std::max(ost, std::atoi(core::ALLTRIM(pole(f, "POZYCJA")).c_str()));
        }
    }
    f.set_order(ord);
    return ost;
}

// Is the invoice already in the register (account, issue date, number)?
bool juz_jest(xbase::Table& f, const std::string& konto, const std::string& data, const std::string& numer) {
    // With the FAKTURY order, the key is the account padded to the KONTO width, the date, and the
    // number padded to the NUMER width, searched exactly. Without that order, every record is
    // compared on trimmed account, raw date and trimmed number. The earlier order is restored
    // either way.
    const int ord = f.order();
    bool jest = false;
    if (f.set_order("FAKTURY")) {
        const int fk = f.field_index("KONTO"), fn = f.field_index("NUMER");
        const std::string klucz = core::pad_right(konto, f.fields()[static_cast<std::size_t>(fk)].length) + data +
                                  core::pad_right(numer, f.fields()[static_cast<std::size_t>(fn)].length);
        jest = f.seek(xbase::Value::of_text(klucz), false, true);
    } else {
        for (f.go_top(); !f.eof() && !jest; f.skip())
            jest = tekst(f, "KONTO") == konto && pole(f, "DATA") == data && tekst(f, "NUMER") == numer;
    }
    f.set_order(ord);
    return jest;
}

void stempel(const fs::path& katalog) {
    // Writes the current date and time, ended by CR LF, to CONSULTS.CON in the sibling's
    // directory. It is called only when the outlet choice is cancelled.
    const sys::DateTime t = sys::now();
    sys::write_whole(katalog / "CONSULTS.CON", t.date.text() + " " + t.time_text() + "\r\n");
}

}  // namespace

void REJESTRUJ_ZAKUP(const LaczeFaktur& lacze, AnalizaVat& vat, const DokumentZakupu& dok, bool pytaj_rodzaj) {
    // Without a sibling directory the entry does nothing and shows nothing.
    if (core::ALLTRIM(lacze.katalog).empty()) return;
    auto kat = katalog_faktur(lacze.katalog);
    // A directory without FAKTURY.CDX gets a message and no entry.
    if (!kat || !sys::file_exists(*kat / "FAKTURY.CDX")) {
        core::KOMUNIK({T("Brak dostępu do systemu"_mz), "FAKTURY"});
        return;
    }
    const fs::path katalog = *kat;
    // The whole screen is saved here and restored by the guard below on every return, so the boxes
    // drawn later never outlive the entry.
    core::SavedArea ekran_przed = core::SAVE_EK(0, 0, 24, 79);
    struct Przywroc {
        core::SavedArea& e;
        ~Przywroc() { core::REST_EK(e); }
    } przywroc{ekran_przed};

    // 2. The kind of the document.
    static std::string_view kRodzaje[] = {" DOWÓD DOST. "_mz, " F-RA VAT    ", " F-RA \"ZPCHr\"", " F-RA \"RR\"   ",
                                     " F-RA \"MP\"   "};
    static const char* kPokaz[] = {"", "VAT", "\"ZPCHr\"", "\"RR\"", "\"MP\""};
    // The kind defaults to item 2. When asked, the list starts on item 2, and item 1 or a cancel
    // ends the entry. The value 2..5 then selects the title through kPokaz[rodzaj-1]; for example,
    // 2 gives "VAT".
    int rodzaj = 2;
    if (pytaj_rodzaj) {
        std::vector<std::string> p;
        for (std::string_view r : kRodzaje) p.push_back(std::string(r));
        rodzaj = lista(8, 33, T(" RODZAJ DOK."), p, "", 2);
        if (rodzaj <= 1) return;
    }

    // 3. The own supplier's account and tax number.
    catalogue::UzycieTabeli wlasni("DOSTAWCA", dok.tabela_dostawcow);
    if (!wlasni.ok()) return;
    xbase::Table& wl = wlasni.t();
    bool jest = false;
    if (wl.set_order("DOSTAWCA")) jest = wl.seek(xbase::Value::of_text(core::pad_right(dok.dostawca, 5)), false, true);
    else
        for (wl.go_top(); !wl.eof() && !jest; wl.skip())
            if (tekst(wl, "SKROT") == core::ALLTRIM(dok.dostawca)) {
                jest = true;
                break;
            }
    if (!jest) return;
    const std::uint32_t rek_wlasny = wl.recno();
    std::string konto = tekst(wl, "KONTO");
    std::string nip = tekst(wl, "NUMER");
    // Writes one field back to the own supplier: it returns to that record, selects its area,
    // locks it, writes and unlocks. A failed lock writes nothing.
    auto zapisz_wlasny = [&](const char* nazwa, const std::string& v) {
        wl.go(rek_wlasny);
        wlasni.wybierz();
        if (!core::CHRON_REK(5)) return;
        ustaw(wl, nazwa, v);
        core::ODBLOK(wlasni.alias());
    };
    // Without an account, a number that BEZ_KRESEK turns into ten spaces counts as no tax number.
    if (konto.empty() && core::BEZ_KRESEK(nip) == std::string(10, ' ')) nip.clear();
    // With neither an account nor a tax number, the user is asked for the number. A typed number
    // is saved to the own supplier; an empty or cancelled entry ends with a message.
    if (konto.empty() && nip.empty()) {
        core::SavedArea ek = core::SAVE_EK(0, 0, 24, 79);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(10, 30, 13, 50, ro);
        ekran().put(11, 31, core::pad_right(" NIP DOSTAWCY ", 19), kol("GR+/B"));
        core::SOUND(1000, 1);
        core::PODPO(T("Zarejestruj NIP dostawcy w systemie \"RAPORT\""));
        std::string wpis(13, ' ');
        std::vector<console::Field> f{console::Field::character(12, 33, wpis)};
        if (console::read_form(f).saved && !core::ALLTRIM(wpis).empty()) {
            nip = core::ALLTRIM(wpis);
            zapisz_wlasny("NUMER", nip);
        }
        core::REST_EK(ek);
        if (nip.empty()) {
            core::KOMUNIK({T("FAKTURA w rejestrze zakupu"), T("nie zostanie zarejetrowana")});
            return;
        }
    }

    // 4. The registers, the outlets and the sibling's tables.
    Zamknij zamknij;
    const std::vector<Rejestr> rej = rejestry(katalog);
    std::vector<std::string> placowki;
    if (!otworz(katalog / "PLACOWKI", "F_PLACOWKI", false)) return;
    zamknij.aliasy.push_back("F_PLACOWKI");
    {
        xbase::Table* t = core::obszary().table("F_PLACOWKI");
        for (t->go_top(); !t->eof(); t->skip()) placowki.push_back(core::pad_right(tekst(*t, "NAZWA"), 30));
    }
    // FAKTURY and DOSTAWCA are opened with their indexes for the seeks that follow, while PLACOWKI
    // is only read in natural order.
    if (!otworz(katalog / "FAKTURY", "F_FAKTURY", true)) return;
    zamknij.aliasy.push_back("F_FAKTURY");
    if (!otworz(katalog / "DOSTAWCA", "F_DOSTAWCA", true)) return;
    zamknij.aliasy.push_back("F_DOSTAWCA");
    xbase::Table& fa = *core::obszary().table("F_FAKTURY");
    xbase::Table& fd = *core::obszary().table("F_DOSTAWCA");

    // 5. The supplier in the sibling.
    if (!konto.empty()) {
        bool znal = false;
        if (fd.set_order("DOSTAWCA")) znal = fd.seek(xbase::Value::of_text(konto), false, false) && tekst(fd, "KONTO") == konto;
        if (!znal)
            for (fd.go_top(); !fd.eof(); fd.skip())
                if (tekst(fd, "KONTO") == konto) {
                    znal = true;
                    break;
                }
        if (!znal) {
            core::KOMUNIK({T("Dostawca w systemie \"RAPORT\""), T("ma przypisane konto ") + konto,
                           T("Brak tego konta w systemie \"FAKTURY\"")});
            return;
        }
    } else {
        // With only a tax number: every record's NUMER, passed through BEZ_KRESEK, is compared in
        // natural order. One match is taken as it is, and several go to the chooser. The matched
        // account is written back to the own supplier, so the next entry takes the account path.
        const std::string cyfry = core::BEZ_KRESEK(nip);
        std::vector<std::uint32_t> zgodni;
        fd.set_order(0);
        for (fd.go_top(); !fd.eof(); fd.skip())
            if (core::BEZ_KRESEK(pole(fd, "NUMER")) == cyfry) zgodni.push_back(fd.recno());
        if (zgodni.empty()) {
            core::KOMUNIK({T("W systemie \"FAKTURY\""), T("brak dostawcy o tym numerze NIP")});
            return;
        }
        std::uint32_t wybrany = zgodni.front();
        if (zgodni.size() > 1) {
            auto w = wybierz_kontrahenta(fd, zgodni);
            if (!w) return;
            wybrany = *w;
        }
        fd.go(wybrany);
        konto = tekst(fd, "KONTO");
        zapisz_wlasny("KONTO", konto);
    }
    Kontrahent k = kontrahent(fd);

    // 6. The supplier's box.
    int dni = 0;
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        core::RAMKA(0, 0, 6, 79, ro);
        auto a = kol("W+/B");
        ekran().put(1, 2, T("KONTO : ") + k.konto, a);
        ekran().put(2, 2, core::pad_right(k.nazwa, 76), kol("GR+/B"));
        ekran().put(3, 2, core::pad_right(k.adres, 76), a);
        ekran().put(4, 2, core::pad_right(k.bank[0], 40) + " " + k.rachunek[0], a);
        if (core::ALLTRIM(k.ster1).empty()) {
            ekran().put(5, 2, T("NIE WYNEGOCJOWANO TERMINU ZAPŁATY"_mz), kol("W+/R"));
        } else {
            // Payment days are the code of STER1's first character minus 32. Example: 'A' (65)
            // gives 33 days, and a space gives 0.
            dni = static_cast<unsigned char>(k.ster1[0]) - 32;
            ekran().put(5, 2, T("WYNEGOCJOWANY TERMIN ZAPŁATY"_mz) + " " + std::to_string(dni) + " dni", kol("GR+/B"));
        }
    }

    // 7. The VAT of the rated slots and the gross.
    const Stawki st = stawki_na(dok.data);
    // VAT is recomputed from netto for the four rated slots, which always have a rate, and
    // replaces whatever VAT the caller passed.
    for (int s : {kVat1, kVat2, kVat3, kVat4})
        vat.vat[static_cast<std::size_t>(s)] = vat_od(vat.netto[static_cast<std::size_t>(s)], *stawka_slotu(st, s));
    Decimal brutto = brutto_z(vat);

    // 8. The dialog.
    const sys::Date dzien_dok = sys::Date::parse(dok.data).value_or(sys::today());
    sys::Date wystawienie = dzien_dok, wplyw = dzien_dok, termin;
    std::int64_t kw = brutto.in(2), ile_dni = dni;
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::RAMKA(8, 6, 17, 73, ro);
        const std::string tytul = "FAKTURA " + std::string(kPokaz[rodzaj - 1]) + " " + core::ALLTRIM(dok.numer);
        ekran().put(9, 7 + std::max(0, (66 - static_cast<int>(tytul.size())) / 2), tytul, kol("GR+/B"));
    }
    auto a = kol("W+/B");
    ekran().put(11, 8, T("DATA WYSTAWIENIA FAKTURY"), a);
    ekran().put(12, 8, T("DATA WPŁYWU FAKTURY"_mz), a);
    ekran().put(13, 8, T("KWOTA BRUTTO ( do zapłaty )"_mz), a);
    ekran().put(14, 8, T("TERMIN ZAPŁATY"_mz), a);
    ekran().put(14, 56, "dni", a);
    ekran().put(15, 8, T("SPOSÓB ZAPŁATY"_mz), a);
    bool koniec = false;
    KlawiszeDaty plus;
    // Field order: issue date, receipt date, gross, due date, days. The dates accept the +/- keys
    // until the amount field switches them off.
    std::vector<console::Field> f{console::Field::day(11, 44, wystawienie), console::Field::day(12, 44, wplyw),
                                  console::Field::numeric(13, 44, kw, 2, "9 999 999.99"),
                                  console::Field::day(14, 40, termin), console::Field::numeric(14, 52, ile_dni, 0, "999")};
    f[0].when = [&] {
        plus.wlacz();
        core::PODPO(T("Wpisz datę wystawienia faktury"_mz));
        return true;
    };
    f[0].valid = [&] {
        if (plus.przesun(wystawienie)) return false;
        // A duplicate invoice (same account, issue date and number) asks for confirmation.
        // Declining marks the end and pushes Esc to close the form, after which the entry returns.
        if (!wystawienie.empty() && juz_jest(fa, konto, wystawienie.text(), core::ALLTRIM(dok.numer))) {
            core::SOUND(1000, 1);
            core::SOUND(1000, 1);
            if (!tak_nie({T("Próba powtórnej rejestracji"_mz), T("tej faktury"), T("Rejestrować (T/N)?"_mz)},
                         T("Zdecyduj czy powtórnie zarejestrować tę fakturę"_mz))) {
                koniec = true;
                console::console().push_key(key::Esc);
            }
        }
        return true;
    };
    f[1].when = [&] {
        plus.wlacz();
        // On entering, the receipt date is raised to the issue date, so it never starts earlier.
        if (wystawienie > wplyw) wplyw = wystawienie;
        core::PODPO(T("Wpisz datę wpływu faktury"_mz));
        return true;
    };
    f[1].valid = [&] {
        if (plus.przesun(wplyw)) return false;
        if (wplyw < wystawienie) {
            core::KOMUNIK({T("Data wpływu nie jest poprawna"_mz), T("Skoryguj !")});
            return false;
        }
        return true;
    };
    f[2].when = [&] {
        plus.wylacz();
        core::PODPO(T("Wpisz kwotę do zapłaty"_mz));
        return true;
    };
    f[3].when = [&] {
        plus.wylacz();
        core::PODPO(T("Jeśli termin zapłaty jest w postaci daty - zapisz w tym polu"_mz));
        return true;
    };
    f[4].when = [&] {
        // A typed due date overrides the days, never going below 0. Example: issue on the 10th and
        // due on the 24th give 14.
        if (!termin.empty()) ile_dni = std::max<std::int64_t>(0, termin.day_number() - wystawienie.day_number());
        core::PODPO(T("Wpisz termin zapłaty ( w dniach )"_mz));
        return true;
    };
    const auto wynik = console::read_form(f);
    plus.wylacz();
    if (koniec || !wynik.saved) return;
    // The supplier is read again from the current F_DOSTAWCA record before the payment choice.
    k = kontrahent(fd);
    auto zaplata = sposob_zaplaty(fd, k, 15);
    if (!zaplata) return;

    // 9. The register date and the days.
    const sys::Date data_rejestru = lacze.sposob == "1" ? wplyw : wystawienie;
    // Recomputed after the form, so a due date entered after the days field still wins.
    if (!termin.empty()) ile_dni = std::max<std::int64_t>(0, termin.day_number() - wystawienie.day_number());
    // The gross typed in the dialog replaces the computed one for the VAT check and for the stored
    // amounts.
    brutto = Decimal(kw, 2);

    // 10. The VAT window.
    if (!okno_vat(vat, st, brutto)) return;

    // 11. The register and the outlet.
    std::vector<std::string> nazwy;
    for (const auto& r : rej) nazwy.push_back(" " + core::pad_right(r.nazwa, 13) + " ");
    const int nr_rej = lista(5, 30, T(" REJESTR ZAK."), nazwy,
                             T("ENTER:Przypisanie faktury do tego rejestru :F10:Rezygnacja z zapisu w rejestrach"));
    // The register's code character comes from the chosen entry.
    if (nr_rej <= 0) return;
    const char kod_rej = rej[static_cast<std::size_t>(nr_rej - 1)].kod;
    char placowka = ' ';
    if (!placowki.empty()) {
        std::vector<std::string> p;
        for (const auto& n : placowki) p.push_back(" " + n + " ");
        // The outlet code is the character of the 1-based list index, or a space when there are no
        // outlets. Cancelling this list writes the time stamp file and ends the entry.
        const int nr = lista(5, 22, T("   PLACÓWKA"_mz), p,
                             T("ENTER:Przypisanie do rejestru tej placówki :F10:Rezygnacja z zapisu w rejestrach"_mz));
        if (nr <= 0) {
            stempel(katalog);
            return;
        }
        placowka = static_cast<char>(nr);
    }

    // 12. The daily position and the due date past free days.
    const int pozycja = ostatnia_pozycja(fa, data_rejestru.text(), kod_rej, placowka) + 1;
    while (wolny(wystawienie.plus_days(ile_dni))) ++ile_dni;

    // 13. The entry.
    core::obszary().select("F_FAKTURY");
    // A failed append shows a message, and nothing is written.
    if (!core::APPEND_B(5)) {
        core::KOMUNIK({T("Nie zarejestrowano"), T("w REJESTRZE ZAKUPU")});
        return;
    }
    ustaw(fa, "KONTO", konto);
    ustaw(fa, "DATA", wystawienie.text());
    ustaw(fa, "WPLYW", wplyw.text());
    ustaw(fa, "KWOTA", brutto);
    ustaw(fa, "DO_ZAPLATY", brutto);
    ustaw(fa, "NUMER", core::ALLTRIM(dok.numer));
    ustaw(fa, "RODZAJ", std::string(1, kod_rej));
    ustaw(fa, "TERMIN", wystawienie.plus_days(ile_dni).text());
    ustaw(fa, "SPOSOB", zaplata->sposob);
    // Each rated slot is stored as a netto field and a VAT field. The 0% and exempt slots store
    // only netto.
    ustaw(fa, "VAT_22", vat.netto[kVat1]);
    ustaw(fa, "V_22", vat.vat[kVat1]);
    ustaw(fa, "VAT_7", vat.netto[kVat2]);
    ustaw(fa, "V_7", vat.vat[kVat2]);
    ustaw(fa, "VAT_17", vat.netto[kVat3]);
    ustaw(fa, "V_17", vat.vat[kVat3]);
    ustaw(fa, "VAT_12", vat.netto[kVat4]);
    ustaw(fa, "V_12", vat.vat[kVat4]);
    ustaw(fa, "VAT_0", vat.netto[kVat0]);
    ustaw(fa, "VAT_ZW", vat.netto[kVatZw]);
    ustaw(fa, "PLACOWKA", std::string(1, placowka));
    ustaw(fa, "STER1", k.ster1);
    ustaw(fa, "STER2", lacze.operator_nr);
    // Kind 4 is stored as "Z"; every other kind as "M".
    ustaw(fa, "DOKUMENT", rodzaj == 4 ? "Z" : "M");
    ustaw(fa, "POZA_VAT", vat.netto[kPozaVat]);
    // The position is stored as text right-aligned in 4 characters.
    ustaw(fa, "POZYCJA", core::pad_left(std::to_string(pozycja), 4));
    ustaw(fa, "DATA_OPER", dok.data);
    ustaw(fa, "PODZIEL_P", zaplata->podziel);
    // The bank number is stored only for transfers.
    ustaw(fa, "BANK_NR", zaplata->sposob == "P" ? zaplata->bank_nr : "");
    ustaw(fa, "PELNY_NR", core::ALLTRIM(dok.pelny_nr));
    // FF is computed from the stored raw values of account, date, amount and number, so it must
    // follow the writes of those fields.
    ustaw(fa, "FF", core::F_F(pole(fa, "KONTO"), pole(fa, "DATA"), pole(fa, "KWOTA"), pole(fa, "NUMER")));
    core::ODBLOK("F_FAKTURY");

    // 14.
    core::KOMUNIK({T("Zarejestrowano"), T("w REJESTRZE ZAKUPU"), T("Nr pozycji w rejestrze dziennym"),
                   std::to_string(pozycja)},
                  "W+/B");
}

// Takes the netto analysis of the registration result, leaving its VAT to be computed by the main
// entry. Number and full number come from the result and fall back to the document's when empty.
// The own supplier table is read from the other shop's path when INNY_SKLEP is set.
void REJESTRUJ_ZAKUP(const LaczeFaktur& lacze, const Dokument& dokument, const Rejestracja& wynik, bool pytaj_rodzaj) {
    auto& r = core::rs();
    AnalizaVat vat;
    vat.netto = wynik.netto;
    DokumentZakupu d;
    d.numer = wynik.numer.empty() ? dokument.numer : wynik.numer;
    d.pelny_nr = wynik.pelny_nr.empty() ? dokument.pelny_nr : wynik.pelny_nr;
    d.data = dokument.data;
    d.dostawca = dokument.dostawca;
    d.tabela_dostawcow = r.INNY_SKLEP ? r.SCIEZKA + "DOSTAWCA" : std::string("DOSTAWCA");
    REJESTRUJ_ZAKUP(lacze, vat, d, pytaj_rodzaj);
}

}  // namespace torva::purchasing
