/*
 * Browses the card table MA, either every card in name order or one statistical group, and offers
 * key actions on the highlighted card; a PKWiU mode limits them to PKWiU and VAT changes. Each
 * change reads the card into a Wartosci, edits a copy with korekta or pole_liczby, and hands old
 * and new values to popraw. popraw writes the card under a lock and then copies the values onto
 * the matching cards of the shops without their own program. The browser keeps the record number
 * of its top row and its highlighted row and rebuilds the visible rows from them on every pass.
 * Actions move MA, so each one returns to the highlighted record before it writes.
 */
#include "catalogue/base_browser.h"

#include "catalogue/card_creation.h"
#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "core/choosers.h"
#include "catalogue/goods_browsers.h"
#include "catalogue/period_sales.h"
#include "catalogue/goods_points.h"
#include "catalogue/group_chooser.h"
#include "catalogue/groups.h"
#include "catalogue/repairs.h"
#include "catalogue/table_use.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// The wait passed to every open and every record lock here.
constexpr double kCzekaj = 5;
std::string T(std::string_view v) { return std::string(v); }
console::Screen& ekran() { return console::console().screen(); }
std::string kreska() { return T("│"_mz); }

// The values a correction may change.
struct Wartosci {
    // Held as read from the fields, so == in popraw compares the raw texts, padding included.
    std::string nazwa, vat, jednostka, rodzajt, jak, sww, pkwiu, skrot, numer, grupa, termin, gram;
    bool operator==(const Wartosci&) const = default;
};

Wartosci czytaj(const xbase::Table& t) {
    Wartosci w;
    w.nazwa = pole(t, "NAZWA");
    w.vat = pole(t, "VAT");
    w.jednostka = pole(t, "JEDNOSTKA");
    w.rodzajt = pole(t, "RODZAJT");
    w.jak = pole(t, "JAK");
    w.sww = pole(t, "SWW");
    w.pkwiu = pole(t, "PKWIU");
    w.skrot = pole(t, "SKROT");
    w.numer = pole(t, "NUMER");
    w.grupa = pole(t, "GRUPA");
    w.termin = pole(t, "TERMIN");
    w.gram = pole(t, "GRAM");
    return w;
}

void zapisz(xbase::Table& t, const Wartosci& w) {
    // The short name goes to both SKROT and SKROT_2, and VAT is trimmed and padded to two
    // characters.
    ustaw_pole(t, "SKROT", w.skrot);
    ustaw_pole(t, "SKROT_2", w.skrot);
    ustaw_pole(t, "NAZWA", w.nazwa);
    ustaw_pole(t, "JAK", w.jak);
    ustaw_pole(t, "VAT", core::pad_right(core::ALLTRIM(w.vat), 2));
    ustaw_pole(t, "JEDNOSTKA", w.jednostka);
    ustaw_pole(t, "RODZAJT", w.rodzajt);
    ustaw_pole(t, "SWW", w.sww);
    ustaw_pole(t, "PKWIU", w.pkwiu);
    ustaw_pole(t, "NUMER", w.numer);
    ustaw_pole(t, "GRUPA", w.grupa);
    ustaw_pole(t, "TERMIN", w.termin);
    ustaw_pole(t, "GRAM", w.gram);
}

// The registers need the whole record again when what they show changed.
bool dla_kas(const Wartosci& a, const Wartosci& b) {
    // Only the short name, sold-by, rate, unit and kind count. A change of NAZWA, PKWIU, SWW,
    // group, TERMIN or GRAM alone gives false, so the shop cards keep their K_ flags.
    return a.skrot != b.skrot || a.jak != b.jak || core::ALLTRIM(a.vat) != core::ALLTRIM(b.vat) ||
           a.jednostka != b.jednostka || a.rodzajt != b.rodzajt;
}

// The corrected values onto the common card (MA current) and the matching
// cards of the shops without their own program; a shop that cannot be
// reached is noted by BLAD_ZAPISU.
void popraw(const Wartosci& stare, const Wartosci& nowe) {
    // Equal values write nothing and take no lock.
    if (stare == nowe) return;
    auto& o = core::obszary();
    xbase::Table& ma = *o.table("MA");
    o.select("MA");
    // When MA's lock is refused, the whole correction is dropped and no shop is touched.
    if (!core::CHRON_REK(kCzekaj)) return;
    zapisz(ma, nowe);
    core::ODBLOK("MA");
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    // The "Czekaj" frame is drawn and refreshed before the slow pass over the shops, and restored
    // at the end.
    core::SavedArea z = core::RAMKA(11, 32, 13, 47, ro);
    ekran().put(12, 35, "Czekaj ...", console::parse_colour("W+/R*"));
    console::console().refresh();
    const bool flagi = dla_kas(stare, nowe);
    const std::string kod = core::ALLTRIM(pole(ma, "KOD"));
    // Cards whose register code is shorter than 6 characters after trimming are not sent to the
    // shops marked inny, and no note is made for those shops.
    const bool krotki = core::ALLTRIM(pole(ma, "KOD_KASA")).size() < 6;
    for (const core::SklepTab* s : sklepy_bez_komputera()) {
        if (krotki && s->inny) continue;
        bool sa = true;
        // Both KODY and the shop's card table MA plus its number must exist in the shop's folder.
        // Otherwise BLAD_ZAPISU notes the shop and card code, and the loop moves on.
        for (const std::string& t : {s->katalog + "KODY", s->katalog + "MA" + s->numer})
            sa = sa && sys::file_exists(sys::resolve_path(t + ".DBF"));
        if (!sa) {
            BLAD_ZAPISU(s->numer, kod);
            continue;
        }
        UzycieTabeli sk_kody("S_KODY", s->katalog + "KODY", true);
        UzycieTabeli karty("S_MA", s->katalog + "MA" + s->numer, true);
        if (!karty.ok() || !sk_kody.ok()) {
            BLAD_ZAPISU(s->numer, kod);
            continue;
        }
        // A card not found at the shop is skipped with no BLAD_ZAPISU.
        if (!ZNAJDZ_NA_SKLEPIE("S_MA", "S_KODY")) continue;
        karty.wybierz();
        if (!core::CHRON_REK(kCzekaj, true)) {
            BLAD_ZAPISU(s->numer, kod);
            continue;
        }
        zapisz(karty.t(), nowe);
        // A change the registers show sets K_1 to K_10 to "1" on the shop's card.
        if (flagi)
            for (int i = 1; i <= 10; ++i) ustaw_pole(karty.t(), "K_" + std::to_string(i), "1");
        core::ODBLOK("S_MA");
    }
    core::REST_EK(z);
}

// A hint on row 24 while a field is being filled.
std::function<bool()> podpowiedz(std::string tekst) {
    // The hint text moves into the closure; the clause shows it on each entry to the field and
    // always allows the entry.
    return [t = std::move(tekst)] {
        core::PODPO(t);
        return true;
    };
}

// F8: name, rate, unit, kind, sold-by; the additional information; the
// group of the new rate. Nothing on Esc anywhere.
std::optional<Wartosci> korekta(const Wartosci& stare) {
    // Row 24 is saved for the whole correction, as each field writes its own hint there.
    core::ZachowanyObszar podpowiedzi(24, 0, 24, 79);
    Wartosci w = stare;
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(7, 10, 14, 69, ro);
    const auto a = console::parse_colour("W+/B");
    ekran().put(8, 12, "Nazwa:", a);
    ekran().put(9, 12, "VAT:", a);
    ekran().put(10, 12, "J-M:", a);
    ekran().put(11, 12, "T/O:", a);
    ekran().put(12, 12, "W/S:", a);
    // Padded to the field widths so the form edits fixed-width buffers.
    w.nazwa = core::pad_right(w.nazwa, 30);
    w.vat = core::pad_right(w.vat, 2);
    w.jednostka = core::pad_right(w.jednostka, 3);
    w.rodzajt = core::pad_right(w.rodzajt, 1);
    w.jak = core::pad_right(w.jak, 1);
    std::vector<console::Field> f{
        console::Field::character(8, 20, w.nazwa, "@K!"), console::Field::character(9, 20, w.vat, "@K!"),
        console::Field::character(10, 20, w.jednostka), console::Field::character(11, 20, w.rodzajt, "!"),
        console::Field::character(12, 20, w.jak, "!")};
    f[0].when = podpowiedz(T("Wpisz praidłową nazwę towaru, F10 -Rezygnacja"_mz));
    f[0].valid = [&] { return PELNY(w.nazwa); };
    f[1].when = podpowiedz(T("Wpisz prawidłową stawkę VAT towaru, F10 - Rezygnacja"_mz));
    f[1].valid = [&] { return SPR_V(w.vat); };
    f[2].when = [&] { return OKRESL_JED(w.jednostka); };
    // With the "!" picture the letter is upper-cased, so only T or O passes here and S or W below.
    f[3].valid = [&] { return w.rodzajt == "T" || w.rodzajt == "O"; };
    f[4].valid = [&] { return w.jak == "S" || w.jak == "W"; };
    if (!console::read_form(f).saved) return std::nullopt;

    core::SavedArea z2 = core::RAMKA(9, 14, 13, 65, ro);
    ekran().put(10, 16, "   DODATKOWE  INFORMACJE", console::parse_colour("GR+/B"));
    ekran().put(11, 16, " PKWIU ", a);
    ekran().put(12, 16, " NA KASIE F.", a);
    w.pkwiu = core::pad_right(w.pkwiu, 18);
    w.skrot = core::pad_right(w.skrot, 18);
    std::vector<console::Field> g{console::Field::character(11, 30, w.pkwiu, "@!"),
                                  console::Field::character(12, 30, w.skrot, "@!")};
    g[0].when = podpowiedz("Wpisz poprawny symbol PKWIU/CN towaru");
    g[1].when = podpowiedz(T("Wpisz prawidłową nazwę towaru, która będzie umieszczona na paragonie"_mz));
    g[1].valid = [&] { return SPRAWDZ_SKROT(w.skrot); };
    const bool dalej = console::read_form(g).saved;
    core::REST_EK(z2);
    if (!dalej) return std::nullopt;

    Decimal marza;
    std::string jak = w.jak;
    // Last key is set to Enter before the picker, so a cancel left over from the forms is not read
    // as giving up the group.
    console::console().set_last_key(key::Enter);
    GRUPA_STATYSTYCZNA(core::ALLTRIM(w.vat), marza, 8, 40, w.numer, jak, true);
    if (console::console().last_key() == key::Esc || console::console().last_key() == key::F10) return std::nullopt;
    // The group comes from GRUPY's current record; at end of file the old number and name stay.
    if (xbase::Table* gr = core::obszary().table("GRUPY"); gr && !gr->eof()) {
        w.numer = pole(*gr, "NUMER");
        w.grupa = pole(*gr, "GRUPA");
    }
    core::REST_EK(z);
    // The rate is trimmed and padded to two again before it is returned.
    w.vat = core::pad_right(core::ALLTRIM(w.vat), 2);
    return w;
}

std::optional<std::string> pole_liczby(const std::string& tekst, std::string wartosc, const std::string& obraz,
                                       int decimals) {
    core::SavedArea pod = core::PODPO(tekst, true, true);
    // Text that does not parse counts as zero. The value becomes an integer at the given places,
    // so "1.5" with 3 places is 1500.
    std::int64_t n = Decimal::parse(wartosc).value_or(Decimal()).in(decimals);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::SavedArea z = core::RAMKA(11, 30, 13, 49, ro);
    std::vector<console::Field> f{console::Field::numeric(12, 33, n, decimals, obraz)};
    // Negative amounts are refused.
    f[0].valid = [&] { return n >= 0; };
    const bool ok = console::read_form(f).saved;
    core::REST_EK(z);
    core::REST_EK(pod);
    if (!ok) return std::nullopt;
    // Three places give a result of width 6, as the GRAM number needs; no places give width 3, as
    // for TERMIN.
    return Decimal(n, decimals).str(decimals ? 6 : 3, decimals);
}

}  // namespace

void PRZEG_K2(bool pkwiu) {
    auto& o = core::obszary();
    // Every return from the browser closes all the areas it opened, through this guard.
    struct Zamknij {
        ~Zamknij() { core::obszary().close_all_logged(); }
    } zamknij;
    // Choice 0 means the operator gave up; choice 2 is the list by group.
    const int zakres = core::maly_wybor("     Ustal zakres     ", {" Wszystkie kartoteki  ", T(" Wg grup statystyczn. ")});
    if (zakres == 0) return;
    const bool wg_grup = zakres == 2;
    auto otworz = [&](const char* alias, bool indeks) {
        o.select(0);
        core::OpcjeOtwarcia op;
        op.alias = alias;
        op.indeks = indeks;
        return core::OTWORZ_DBF(alias, true, kCzekaj, op);
    };
    // MA, KODY, GRUPY and JEDNOSTK are all required; OPERATOR is opened only when its file exists.
    if (!otworz("MA", true) || !otworz("KODY", true) || !otworz("GRUPY", false) || !otworz("JEDNOSTK", false)) return;
    // the creating operator's name, where the operators' table is there
    if (sys::file_exists(sys::resolve_path("OPERATOR.DBF"))) otworz("OPERATOR", false);
    if (!czytaj_granice()) return;
    xbase::Table& ma = *o.table("MA");
    std::string tytul = pkwiu ? T(" UZUPEŁNIANIE - KOREKTA PKWiU/CN "_mz) : T(" PRZEGLĄD KARTOTEK MAGAZYNOWYCH "_mz);
    if (wg_grup) {
        xbase::Table& gr = *o.table("GRUPY");
        gr.go_top();
        if (gr.eof()) {
            core::KOMUNIK({"Zarejestruj grupy statystyczne"});
            return;
        }
        // The list scoped to the chosen group.
        if (!G_STATYSTYCZNA()) return;
        tytul = " KARTOTEKI-" + core::ALLTRIM(pole(gr, "PELNA_NAZ")) + " ";
    } else {
        // The list of all cards runs in NAZWA order.
        ma.set_order("NAZWA");
    }
    ma.go_top();
    if (ma.eof()) {
        core::KOMUNIK({"Brak kartotek"});
        return;
    }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::WZOR();
    core::TYT(1, tytul);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 2;
    core::RAMKA(2, 0, 19, 79, ro);
    const auto kol = console::parse_colour("W+/B"), jasny = console::parse_colour("N/W");
    ekran().put(3, 1,
                pkwiu ? T(" KOD │NAZWA_TOWARU                  │VAT│    SWW     │ PKWiU/CN"_mz)
                      : T(" KOD │NAZWA                         │ CENA Z. │VAT│J-M│T/O│W/S│T-W"_mz),
                console::parse_colour("GR+/B"));
    core::SavedArea pod = core::PODPO(
        pkwiu ? T(" ENTER:Korekta PKWiU/CN :F2:Powtórka PKWiU/CN :F8:Korekta stawki VAT:F10:Rezygnacja"_mz)
              : T("F2:Punkty:F3:Operator:F4:Gram.:F5:Nowa kart.:F6:Termin:F7:Dod.kody:F8:Korekta:F10:Koniec"),
        true, true);
    constexpr int kWiersze = 13;
    // gora is the record number of the top row, and 0 leaves the list empty. w is the highlighted
    // row, counted from 0.
    std::uint32_t gora = ma.recno();
    int w = 0;
    std::string prefiks;
    std::vector<std::uint32_t> widoczne;
    auto& con = console::console();
    auto linia = [&]() {
        const std::string kod = core::pad_left(core::ALLTRIM(pole(ma, "KOD")), 5);
        if (pkwiu)
            return kod + kreska() + core::pad_right(pole(ma, "NAZWA"), 30) + kreska() + core::pad_left(core::ALLTRIM(pole(ma, "VAT")), 3) +
                   kreska() + core::pad_right(pole(ma, "SWW"), 12) + kreska() + pole(ma, "PKWIU");
        return kod + kreska() + core::pad_right(pole(ma, "NAZWA"), 30) + kreska() +
               Decimal::from_field(ma, ma.field_or_throw("CENA_Z")).str(9, 2) + kreska() +
               core::pad_left(core::ALLTRIM(pole(ma, "VAT")), 3) + kreska() + core::pad_right(pole(ma, "JEDNOSTKA"), 3) +
               kreska() + " " + core::pad_right(pole(ma, "RODZAJT"), 1) + " " + kreska() + " " +
               core::pad_right(pole(ma, "JAK"), 1) + " " + kreska() + core::pad_left(core::ALLTRIM(pole(ma, "TERMIN")), 3);
    };
    for (;;) {
        // Each pass rebuilds the visible rows by skipping up to 13 records from gora in the
        // current order.
        widoczne.clear();
        if (gora) {
            ma.go(gora);
            for (int i = 0; i < kWiersze && !ma.eof(); ++i, ma.skip()) widoczne.push_back(ma.recno());
        }
        // w is clamped to the last visible row. For example, with w at 12 and only 5 rows left, w
        // becomes 4.
        w = std::min(w, std::max(0, static_cast<int>(widoczne.size()) - 1));
        for (int i = 0; i < kWiersze; ++i) {
            std::string l;
            if (static_cast<std::size_t>(i) < widoczne.size()) {
                ma.go(widoczne[static_cast<std::size_t>(i)]);
                l = linia();
            }
            ekran().put(5 + i, 1, core::pad_right(l, 78), i == w ? jasny : kol);
        }
        if (widoczne.empty()) break;
        ma.go(widoczne[static_cast<std::size_t>(w)]);
        if (!pkwiu) {
            const std::string gram = pole(ma, "GRAM");
            // GRAM's last character is the unit letter and its first 6 are the number.
            const char u = gram.empty() ? ' ' : gram.back();
            const std::string jm = u == 'K' ? "KG" : u == 'L' ? "L." : u == 'M' ? "M " : u == 'S' ? "SZ" : "  ";
            ekran().put(20, 0,
                        core::pad_right("      Gramatura: " + core::pad_right(gram.substr(0, std::min<std::size_t>(6, gram.size())), 6) + " " + jm +
                                            "      KOD W KASIE: " + pole(ma, "KOD_KASA"),
                                        80),
                        console::parse_colour("GR+/N"));
        }
        con.refresh();
        const int k = core::INKEY_TRAP(0);
        if (k == key::F10 || k == key::Esc) break;
        // The highlighted record is kept, since the actions below move MA.
        const std::uint32_t biezacy = widoczne[static_cast<std::size_t>(w)];
        // przesun_okno handles the movement keys itself, updating the rows, the highlight and the
        // top; the empty branch stops the other cases.
        if (przesun_okno(ma, k, widoczne, w, gora)) {
        } else if (k >= '0' && k <= '9') {
            // A digit starts a search by code and clears the name prefix that name keys build up.
            prefiks.clear();
            if (const auto rek = szukaj_kodem(k, 12, 30)) {
                gora = *rek;
                w = 0;
            }
        } else if (klawisz_nazwy(k)) {
            if (const auto rek = szukaj_po_nazwie(ma, k, prefiks)) {
                gora = *rek;
                w = 0;
            }
        } else if (!pkwiu && k == key::F3) {
            const std::string opera = pole(ma, "OPERA");
            std::string nazwisko = "BRAK DANYCH";
            if (xbase::Table* opt = o.table("OPERATOR"); opt && !opera.empty() && static_cast<unsigned char>(opera[0]) > 32) {
                xbase::Table& op = *opt;
                // The first character of OPERA stores the operator's record number plus 32, so
                // character code 33 means record 1. Numbers past the table's end show BRAK DANYCH.
                const std::uint32_t nr = static_cast<unsigned char>(opera[0]) - 32u;
                if (nr <= op.record_count()) {
                    op.go(nr);
                    nazwisko = core::ALLTRIM(pole(op, "NAZWISKO"));
                }
            }
            const std::string stacja = core::ALLTRIM(pole(ma, "STACJA_R"));
            core::KOMUNIK({T("Kartoteka założona przez operatora:"_mz), nazwisko,
                           "na stacji roboczej: " + (stacja.empty() ? std::string("BRAK DANYCH") : stacja), "",
                           T("Naciśnij dowolny klawisz, aby kontynuować"_mz)});
        } else if (!pkwiu && k == key::F2) {
            PUNKTY_NA_SKLEPACH();
        } else if (!pkwiu && k == key::F7) {
            DOD_KODY();
        } else if (!pkwiu && k == key::F5 && wg_grup) {
            core::KOMUNIK({T("Operacja zakładania kartotek"_mz), T("jest możliwa tylko w przeglądzie"_mz), "wszystkich kartotek."});
        } else if (!pkwiu && k == key::F5) {
            // After a new card, the list switches to NAZWA order and starts at that card;
            // otherwise MA returns to the highlighted card.
            if (NOWA_KARTOTEKA()) {
                ma.set_order("NAZWA");
                gora = ma.recno();
                w = 0;
            } else {
                ma.go(biezacy);
            }
        } else if (!pkwiu && k == key::Enter) {
            ASORT_SZCZEGOLY();
        } else if (!pkwiu && k == key::F4) {
            const Wartosci stare = czytaj(ma);
            // The starting value is the first 6 characters of GRAM, trimmed. After WSKAZ_JEDN,
            // GRAM is stored as the number text plus the chosen unit's first letter, or a blank.
            if (auto g = pole_liczby(T("Wpisz gramaturę towaru w KG, L., M lub SZT , F10 - Rezygnacja"_mz),
                                     core::ALLTRIM(stare.gram.substr(0, std::min<std::size_t>(6, stare.gram.size()))),
                                     "99.999", 3)) {
                std::string jedn;
                if (WSKAZ_JEDN(Decimal::parse(core::ALLTRIM(*g)).value_or(Decimal()), jedn)) {
                    Wartosci nowe = stare;
                    nowe.gram = *g + (jedn.empty() ? std::string(" ") : jedn.substr(0, 1));
                    // popraw writes MA's current record, so MA must be back on the highlighted
                    // card after the pickers.
                    ma.go(biezacy);
                    popraw(stare, nowe);
                }
            }
        } else if (!pkwiu && k == key::F6) {
            const Wartosci stare = czytaj(ma);
            if (auto t = pole_liczby(T("Wpisz termin przydatności do spożycia w dniach, F10 - Rezygnacja"_mz), stare.termin,
                                     "999", 0)) {
                Wartosci nowe = stare;
                nowe.termin = *t;
                ma.go(biezacy);
                popraw(stare, nowe);
            }
        } else if (k == key::F8) {
            const Wartosci stare = czytaj(ma);
            std::optional<Wartosci> nowe;
            if (pkwiu) {
                Wartosci n = stare;
                core::SavedArea pod2 =
                    core::PODPO(T("Wpisz prawidłową stawkę VAT towaru, F10 - Rezygnacja"_mz), true, true);
                n.vat = core::pad_right(n.vat, 2);
                // In PKWiU mode F8 edits only the rate, in place on the highlighted row under the
                // VAT column.
                std::vector<console::Field> f{console::Field::character(5 + w, 38, n.vat, "@K!")};
                f[0].valid = [&] { return SPR_V(n.vat); };
                if (console::read_form(f).saved) nowe = n;
                core::REST_EK(pod2);
            } else {
                nowe = korekta(stare);
            }
            ma.go(biezacy);
            if (nowe) popraw(stare, *nowe);
        } else if (pkwiu && (k == key::Enter || k == key::F2)) {
            const Wartosci stare = czytaj(ma);
            Wartosci n = stare;
            if (k == key::F2) {
                // F2 copies PKWiU from the card above. On the top row the previous record in order
                // is used; at the beginning of file nothing is changed.
                if (w == 0 && gora == biezacy) {
                    ma.skip(-1);
                    if (ma.bof()) continue;
                } else {
                    ma.go(widoczne[static_cast<std::size_t>(std::max(0, w - 1))]);
                }
                n.pkwiu = pole(ma, "PKWIU");
            } else {
                n.pkwiu = core::pad_right(n.pkwiu, 18);
                std::vector<console::Field> f{console::Field::character(5 + w, 60, n.pkwiu, "@!")};
                // Esc leaves the card unchanged.
                if (!console::read_form(f).saved) continue;
            }
            ma.go(biezacy);
            popraw(stare, n);
        }
    }
    // The hint row and then the whole screen are put back.
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

}  // namespace torva::catalogue
