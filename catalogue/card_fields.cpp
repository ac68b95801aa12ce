/*
 * Field routines for the goods-card forms. The checks (PELNY, SPR_V) accept or refuse a field's
 * value. The pickers read an open work area, show it through lista_w_ramce and write the chosen
 * value back through their reference parameter. The console's last key decides whether a picker
 * runs: Esc or Up skips some of them. Some pickers restore that key, or push a key back, so the
 * form moves on the way the operator pressed. W_KASIE is a small form of its own: it edits the
 * card's register names, then its group, logs a group change to ZM_GRUP and writes the card under
 * a record lock.
 */
#include "catalogue/card_fields.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::KOMUNIK;
using core::rs;
namespace key = console::key;
namespace ch = console::chooser;

namespace {

std::string T(std::string_view v) { return std::string(v); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }
// Column separator used in the list rows and headings of every picker here.
const std::string kKreska = T("│"_mz);
const std::string kSztuki = "SZTUKI";
const std::string kCzesci = T("CZĘŚCI"_mz);

console::Console& con() { return console::console(); }

// A framed list with a heading of one or two lines; the handler decides the
// keys (list-chooser protocol). Returns the chosen item or 0.
int lista_w_ramce(int top, int left, int bottom, int right, const std::vector<std::string>& naglowek,
                  const std::vector<std::string>& wiersze, int start, const console::ChooserHandler& obsluga) {
    // The covered area is saved before framing and restored after the chooser returns, so the list
    // leaves nothing on the form.
    core::SavedArea ekran = core::SAVE_EK(top, left, bottom, right);
    core::RamkaOptions o;
    o.colour = "W+/B";
    // The rule is set to the heading line count plus one. With one heading line that gives 2 and
    // items starting at top+3; with no heading the items start at top+1.
    o.header_rule = naglowek.empty() ? 0 : static_cast<int>(naglowek.size()) + 1;
    core::RAMKA(top, left, bottom, right, o);
    for (std::size_t i = 0; i < naglowek.size(); ++i)
        con().screen().put(top + 1 + static_cast<int>(i), left + 1, naglowek[i], kol("W+/B"));
    const int pierwszy = naglowek.empty() ? top + 1 : top + 2 + static_cast<int>(naglowek.size());
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    // The start item is clamped into 1..item count, and to 1 for an empty list; e.g. start 9 with
    // 4 rows gives 4.
    lo.start = std::clamp(start, 1, std::max<int>(1, static_cast<int>(wiersze.size())));
    // Puts the start item on its own row of the window, capped at the last visible row: top 4,
    // bottom 20, one heading gives first row 7 and cap 12, so start 15 sits on window row 12.
    lo.window_row = std::min(lo.start - 1, bottom - 1 - pierwszy);
    lo.handler_fn = obsluga;
    int wynik = console::list_chooser({pierwszy, left + 1, bottom - 1, right - 1}, wiersze, lo);
    core::REST_EK(ekran);
    return wynik;
}

// The moves past an end beep (top 2000 Hz, bottom 300 Hz).
bool koniec_listy(int tryb) {
    // Both end hits report true so that handlers answer GoOn and ignore the move.
    if (tryb == ch::HitTop) core::SOUND(2000, 1);
    if (tryb == ch::HitBottom) core::SOUND(300, 1);
    return tryb == ch::HitTop || tryb == ch::HitBottom;
}

// Any letter but S or s, a blank included, gives CZĘŚCI.
std::string jak_z_litery(std::string_view litera) { return litera == "S" || litera == "s" ? kSztuki : kCzesci; }

}  // namespace

bool PELNY(std::string_view wartosc) {
    // Only blanks count as empty.
    if (!ALLTRIM(wartosc).empty()) return true;
    KOMUNIK({T("Pole nie może pozostać puste"_mz)});
    return false;
}

bool U_SKROT(std::string_view nazwa, std::string& skrot) {
    // Only exactly 12 blanks are replaced; any other short name is kept, and the check always
    // passes.
    if (skrot == std::string(12, ' ')) skrot = core::pad_right(nazwa, 12);
    return true;
}

bool stawka_biezaca(std::string_view vat) {
    const std::string v = ALLTRIM(vat);
    const auto& t = rs().TAB_VATU;
    // "0" and "ZW" always pass; then the first three table rates, and the fourth only while the
    // table flag is set. The empty-text guard keeps an empty slot of the table from matching an
    // empty entry.
    bool dobra = v == "0" || v == "ZW";
    for (int i = 0; i < 3 && !dobra; ++i) dobra = !v.empty() && v == ALLTRIM(t.stawki[static_cast<std::size_t>(i)]);
    if (!dobra && t.flaga) dobra = !v.empty() && v == ALLTRIM(t.stawki[3]);
    return dobra;
}

bool SPR_V(std::string_view vat) {
    // Leaving upwards is let through unchecked, so the operator can go back to an earlier field.
    if (con().last_key() == key::Up) return true;
    if (stawka_biezaca(vat)) return true;
    KOMUNIK({"Brak poprawnej stawki VAT !", "POPRAW"});
    return false;
}

bool GRUPA_STATYSTYCZNA(std::string_view vat, core::Decimal& marza, int wiersz, int kolumna,
                        std::string_view numer_grupy, std::string& jak, bool lewe_okno) {
    // Esc returns true without touching marza or jak.
    if (con().last_key() == key::Esc) return true;
    auto& o = core::obszary();
    // The margin comes from the DOSTAWCA record only when that area is open, not at its end and
    // has MARZA; otherwise marza keeps its value.
    if (xbase::Table* d = o.table("DOSTAWCA"); d && !d->eof() && d->field_index("MARZA") >= 0)
        marza = core::Decimal::from_field(*d, d->field_index("MARZA"));
    xbase::Table* g = o.table("GRUPY");
    if (!g) return true;
    struct Grupa {
        std::string numer, nazwa, jak;
        std::uint32_t rekord;
    };
    std::vector<Grupa> grupy;
    const int fn = g->field_or_throw("NUMER"), fp = g->field_or_throw("PELNA_NAZ"), fv = g->field_or_throw("VAT"),
              fj = g->field_or_throw("JAK");
    // Groups of the trimmed VAT text are collected in the current order of GRUPY, with their
    // record numbers so GRUPY can later be put on the chosen one.
    for (g->go_top(); !g->eof(); g->skip())
        if (ALLTRIM(g->raw(fv)) == ALLTRIM(vat))
            grupy.push_back({ALLTRIM(g->raw(fn)), g->text(fp), g->text(fj), g->recno()});
    // No group for the rate: a message, and an Esc pushed so the form drops the card, while the
    // field itself returns true.
    if (grupy.empty()) {
        KOMUNIK({T("Brak zarejestrowanych grup towarów"_mz), T("ze stawką "_mz) + ALLTRIM(vat),
                 "Kartoteka nie zostanie zarejestrowana"});
        con().push_key(key::Esc);
        return true;
    }
    // While the list is open (columns 40 to 71 of rows 4 to 20) a name that
    // would run under it is not shown there: the list shows it itself.
    bool lista_otwarta = false;
    auto pokaz_nazwe = [&](const Grupa& gr) {
        if (lewe_okno) return;
        // E.g. row 5, column 30 and a 15-character name: 30+15 = 45 > 40 and 30 ≤ 71, so the name
        // is hidden while the list is open.
        const bool pod_lista = wiersz >= 4 && wiersz <= 20 && kolumna + static_cast<int>(gr.nazwa.size()) > 40 &&
                               kolumna <= 71;
        if (!(lista_otwarta && pod_lista)) con().screen().put(wiersz, kolumna, gr.nazwa, con().colour());
    };
    std::size_t wybrana = 0;
    // The preselected group is the last one whose code value (wartosc_kodu, not the text) equals
    // numer_grupy, else the first.
    for (std::size_t i = 0; i < grupy.size(); ++i)
        if (wartosc_kodu(grupy[i].numer) == wartosc_kodu(numer_grupy)) wybrana = i;
    // A single group is taken without opening a list.
    if (grupy.size() > 1) {
        auto wiersze = [&] {
            std::vector<std::string> w;
            for (const auto& gr : grupy) w.push_back(core::pad_left(gr.numer, 3) + kKreska + gr.nazwa + kKreska + gr.jak);
            return w;
        };
        const int left = lewe_okno ? 0 : 40, right = lewe_okno ? 31 : 71;
        bool dalej = true;
        int start = static_cast<int>(wybrana) + 1;
        lista_otwarta = true;
        // The list is reopened after each search, starting on the group found, until it is left by
        // a choice, Esc or F10.
        while (dalej) {
            dalej = false;
            bool uciekl = false;
            int wynik = lista_w_ramce(4, left, 20, right, {"NR" + kKreska + "GRUPY STATYSTYCZNE"}, wiersze(), start,
                                      [&](int tryb, int item, int) -> int {
                                          // Every cursor move also moves GRUPY to the highlighted
                                          // group and shows its name, so the area follows the
                                          // cursor.
                                          if (koniec_listy(tryb)) return ch::GoOn;
                                          wybrana = static_cast<std::size_t>(item - 1);
                                          g->go(grupy[wybrana].rekord);
                                          pokaz_nazwe(grupy[wybrana]);
                                          if (tryb != ch::Exception) return ch::GoOn;
                                          const int k = con().last_key();
                                          if (k == key::Enter) return ch::Select;
                                          if (k == key::Esc || k == key::F10) {
                                              uciekl = true;
                                              return ch::Leave;
                                          }
                                          // A digit starts a search by number; any other printable
                                          // key below 256 starts a search by name; other keys are
                                          // ignored.
                                          const bool cyfra = k >= '0' && k <= '9';
                                          const bool litera = k > ' ' && k < 256 && !cyfra;
                                          if (!cyfra && !litera) return ch::GoOn;
                                          // A number or the beginning of a name: the list sorted by it.
                                          std::string tekst(cyfra ? 3 : 9, ' ');
                                          // The key is pushed back so that it becomes the first
                                          // character typed into the search field.
                                          con().push_key(k);
                                          core::SavedArea pod = core::PODPO(
                                              cyfra ? T("Wpisz Nr grupy statystycznej") :
                                                      T("Wpisz początkowy fragment nazwy grupy towarowej"_mz),
                                              true, true);
                                          // Typed in a box of its own over the list, not on its rows.
                                          std::optional<core::SavedArea> okienko;
                                          {
                                              core::RamkaOptions ro;
                                              ro.colour = "W+/R";
                                              ro.shadow = true;
                                              okienko = core::RAMKA(7, left + 1, 9, left + 25, ro);
                                              con().screen().fill({8, left + 2, 8, left + 24}, ' ',
                                                                  console::parse_colour("W+/R"));
                                          }
                                          std::vector<console::Field> pola{
                                              console::Field::character(8, left + 3, tekst, cyfra ? "999" : "@!")};
                                          pola[0].label = cyfra ? "NR GRUPY :" : "NAZWA :";
                                          console::read_form(pola);
                                          core::REST_EK(*okienko);
                                          core::REST_EK(pod);
                                          const std::string szukany = ALLTRIM(tekst);
                                          const std::string byla = grupy[wybrana].numer;
                                          // A stable sort by code value or by name; the new order
                                          // stays for the rest of this call's lists.
                                          std::stable_sort(grupy.begin(), grupy.end(), [&](const Grupa& a, const Grupa& b) {
                                              return cyfra ? wartosc_kodu(a.numer) < wartosc_kodu(b.numer) : a.nazwa < b.nazwa;
                                          });
                                          std::optional<std::size_t> znaleziona, dotad;
                                          for (std::size_t i = 0; i < grupy.size(); ++i) {
                                              // dotad finds where the previously highlighted group
                                              // went after sorting.
                                              if (grupy[i].numer == byla) dotad = i;
                                              // The first match wins: equal code value for digits,
                                              // or a trimmed name beginning with the text for
                                              // letters.
                                              if (!znaleziona && (cyfra ? wartosc_kodu(grupy[i].numer) == wartosc_kodu(szukany)
                                                                        : ALLTRIM(grupy[i].nazwa).rfind(szukany, 0) == 0))
                                                  znaleziona = i;
                                          }
                                          // An unknown group is said; the cursor stays on the group it was on.
                                          if (!znaleziona && !szukany.empty())
                                              KOMUNIK({cyfra ? T("Brak grupy nr "_mz) + szukany
                                                             : T("Brak grupy o nazwie zaczynającej się od "_mz) + szukany,
                                                       T("ze stawką "_mz) + ALLTRIM(vat)});
                                          // The next list starts on the found group, else on the
                                          // one that was highlighted, else on the first; plus one
                                          // because list items count from 1.
                                          start = static_cast<int>(znaleziona.value_or(dotad.value_or(0))) + 1;
                                          dalej = true;
                                          // Leave with dalej set closes this list only to reopen
                                          // it in the new order.
                                          return ch::Leave;
                                      });
            // A choice sets wybrana; after leaving, wybrana is the last highlighted group.
            if (wynik > 0) wybrana = static_cast<std::size_t>(wynik - 1);
            // Esc or F10 is passed on to the form as Esc; dalej stays false, so the loop ends.
            if (uciekl) con().push_key(key::Esc);
        }
        lista_otwarta = false;
    }
    // GRUPY is put back on the chosen group, and the sold-by answer comes from that group's JAK
    // letter.
    g->go(grupy[wybrana].rekord);
    jak = jak_z_litery(ALLTRIM(grupy[wybrana].jak));
    pokaz_nazwe(grupy[wybrana]);
    // False so that the field is filled here and never typed into.
    return false;
}

bool OKRESL_JED(std::string& jednostka, bool lewe_okno, bool dalej) {
    // The entering key is kept because the list changes the last key; it is restored below.
    const int wejscie = con().last_key();
    xbase::Table* j = core::obszary().table("JEDNOSTK");
    if (!j) return false;
    std::vector<std::string> jednostki, wiersze;
    const int f = j->field_or_throw("JEDNOSTKA");
    int start = 1;
    for (j->go_top(); !j->eof(); j->skip()) {
        jednostki.push_back(j->text(f));
        wiersze.push_back(" " + j->text(f) + " ");
        // The list starts on the unit equal to the current one after trimming, else on the first.
        if (ALLTRIM(j->text(f)) == ALLTRIM(jednostka)) start = static_cast<int>(jednostki.size());
    }
    const int left = lewe_okno ? 0 : 40;
    bool uciekl = false;
    int wynik = lista_w_ramce(4, left, 15, left + 6, {" JED "}, wiersze, start, [&](int tryb, int item, int) -> int {
        if (koniec_listy(tryb)) return ch::GoOn;
        // Unless the list is on the left, the highlighted unit is shown on row 5, at column 34
        // with dalej and at 22 without.
        if (!lewe_okno && item >= 1)
            con().screen().put(5, dalej ? 34 : 22, jednostki[static_cast<std::size_t>(item - 1)], con().colour());
        if (tryb != ch::Exception) return ch::GoOn;
        const int k = con().last_key();
        if (k == key::Enter) return ch::Select;
        if (k == key::Esc || k == key::F10) {
            uciekl = true;
            return ch::Leave;
        }
        return ch::GoOn;
    });
    // The chosen unit is padded to 3 characters; after Esc the unit is unchanged.
    if (wynik > 0) jednostka = core::pad_right(jednostki[static_cast<std::size_t>(wynik - 1)], 3);
    if (uciekl) con().push_key(key::Esc);
    // Up or Down is restored as the last key so the form moves on in that direction.
    if (wejscie == key::Up || wejscie == key::Down) con().set_last_key(wejscie);
    return false;
}

bool OKRESL_STOISKO(std::string& stoisko, int wiersz, int kolumna, bool do_dokumentu) {
    const int wejscie = con().last_key();
    if (wejscie == key::Esc) return true;
    auto zapisz = [&](const std::string& nr) {
        stoisko = nr;
        con().screen().put(wiersz, kolumna, nr, con().colour());
        if (!do_dokumentu) return;
        // With do_dokumentu the number also goes into DOWODY_D's current record, when that area is
        // open and not at its end.
        if (xbase::Table* d = core::obszary().table("DOWODY_D"); d && !d->eof()) ustaw_pole(*d, "STOISKO", nr);
    };
    // Without STOISKA.DBF every card gets department "1" and nothing is asked.
    if (!sys::file_exists(sys::resolve_path("STOISKA.DBF"))) {
        zapisz("1");
        return true;
    }
    UzycieTabeli st("STOISKA", "STOISKA", true);
    // A table that cannot be opened leaves the department unchanged and says so.
    if (!st.ok()) {
        KOMUNIK({T("W parametrach systemu należy"_mz), T("ustalić stoiska !"_mz)});
        return true;
    }
    std::vector<std::string> numery, wiersze;
    for (st.t().go_top(); !st.t().eof(); st.t().skip()) {
        numery.push_back(pole(st.t(), "NR"));
        wiersze.push_back(" " + pole(st.t(), "NR") + kKreska + pole(st.t(), "NAZWA"));
    }
    // A single department is taken at once, and its characters are pushed as keystrokes for the
    // form to read.
    if (numery.size() == 1) {
        zapisz(numery[0]);
        for (char c : numery[0]) con().push_key(static_cast<unsigned char>(c));
        return true;
    }
    int wynik = 0;
    // Only Enter chooses here, so the list is reopened until a department is picked.
    while (wynik == 0)
        wynik = lista_w_ramce(4, 40, 20, 61, {"NR" + kKreska + "STOISKO"}, wiersze, 1, [&](int tryb, int, int) -> int {
            if (koniec_listy(tryb) || tryb != ch::Exception) return ch::GoOn;
            return con().last_key() == key::Enter ? ch::Select : ch::GoOn;
        });
    zapisz(numery[static_cast<std::size_t>(wynik - 1)]);
    // The entering key, unless it was Enter or none, is pushed back so the form carries on with
    // it.
    if (wejscie != key::Enter && wejscie != 0) con().push_key(wejscie);
    return false;
}

bool JAK_SPRZEDAWAC(std::string& jak) {
    const std::vector<std::string> pozycje{" SZTUKI ", " " + kCzesci + " "};
    // The list starts on parts only when the value is CZĘŚCI; anything else starts on pieces.
    int start = jak == kCzesci ? 2 : 1;
    int wynik = lista_w_ramce(10, 33, 15, 48, {T("   SPRZEDAŻ NA"_mz)}, pozycje, start, [](int tryb, int item, int row) -> int {
        koniec_listy(tryb);
        return core::wybor_albo_wyjscie(tryb, item, row);
    });
    // Item 1 gives SZTUKI; any other result, 0 included, gives CZĘŚCI.
    jak = wynik == 1 ? kSztuki : kCzesci;
    return false;
}

bool WSKAZ_JEDN(core::Decimal gramatura, std::string& jednostka, std::optional<int> wiersz, std::optional<int> kolumna) {
    // A negative grammage fails and leaves the unit as it is.
    if (gramatura.sign() < 0) return false;
    const bool podane = wiersz && kolumna;
    // Zero grammage: the unit becomes one blank and, without a position, the cell at row 19,
    // column 27 is blanked.
    if (gramatura.is_zero()) {
        jednostka = " ";
        if (!podane) con().screen().put(19, 27, "          ", con().colour());
        return true;
    }
    const std::vector<std::string> jedn{"KG", "L ", "M ", "SZ"};
    int start = 1;
    for (std::size_t i = 0; i < jedn.size(); ++i)
        if (jedn[i] == core::pad_right(jednostka, 2)) start = static_cast<int>(i) + 1;
    // The list goes 3 columns right of the given position, or at row 18, column 34.
    const int top = podane ? *wiersz : 18, left = podane ? *kolumna + 3 : 34;
    core::SavedArea pod = core::PODPO(T("Wskaż jednostkę miary dla dla wskazanej gramatury"_mz), true, true);
    int wynik = 0;
    // Only Enter chooses, so the list repeats until a unit is picked.
    while (wynik == 0)
        wynik = lista_w_ramce(top, left, top + 5, left + 3, {}, jedn, start, [](int tryb, int, int) -> int {
            if (koniec_listy(tryb) || tryb != ch::Exception) return ch::GoOn;
            return con().last_key() == key::Enter ? ch::Select : ch::GoOn;
        });
    core::REST_EK(pod);
    jednostka = jedn[static_cast<std::size_t>(wynik - 1)];
    if (!podane) con().screen().put(19, 35, jednostka, con().colour());
    return true;
}

bool SPRAWDZ_SKROT(std::string& nazwa, bool stara) {
    // The normalised name is padded back to the field's length to compare with it. When
    // normalising changes nothing the name passes; otherwise the field holds the new text, beeps
    // and fails, and the next exit with that text passes.
    const std::string n = core::pad_right(stara ? core::DOSTOSUJ_STARA(nazwa) : core::DOSTOSUJ_NAZWE(nazwa), nazwa.size());
    if (n == nazwa) return true;
    nazwa = n;
    core::SOUND(300, 1);
    core::SOUND(1000, 1);
    return false;
}

void W_KASIE() {
    auto& r = rs();
    auto& o = core::obszary();
    xbase::Table* karta = o.table(r.KARTOTEKA);
    xbase::Table* g = o.table("GRUPY");
    // The card area and GRUPY must be open and the card area must be on a record.
    if (!karta || !g || karta->eof()) return;
    struct Grupa {
        std::string numer, nazwa, jak, grupa;
    };
    std::vector<Grupa> grupy;
    const std::string vat = ALLTRIM(pole(*karta, "VAT"));
    for (g->go_top(); !g->eof(); g->skip())
        if (ALLTRIM(pole(*g, "VAT")) == vat)
            grupy.push_back({ALLTRIM(pole(*g, "NUMER")), pole(*g, "PELNA_NAZ"), pole(*g, "JAK"), pole(*g, "GRUPA")});
    // No group for the card's VAT rate: nothing is shown or changed.
    if (grupy.empty()) return;
    const std::string stara_g = ALLTRIM(pole(*karta, "NUMER"));
    std::size_t biezaca = 0;
    // The current group is the one whose code value equals the card's NUMER, else the first.
    for (std::size_t i = 0; i < grupy.size(); ++i)
        if (wartosc_kodu(grupy[i].numer) == wartosc_kodu(stara_g)) biezaca = i;

    // The first register name is 12 characters wide with NCR, else 18.
    const std::size_t szer1 = r.NCR ? 12 : 18;
    std::string nazwa1 = core::pad_right(pole(*karta, "SKROT"), szer1);
    // An empty SKROT starts from the card's NAZWA.
    if (ALLTRIM(nazwa1).empty()) nazwa1 = core::pad_right(pole(*karta, "NAZWA"), szer1);
    std::string nazwa2 = core::pad_right(pole(*karta, "SKROT_2"), 12);

    core::SavedArea ekran = core::SAVE_EK(6, 14, 13, 65);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    core::RAMKA(6, 14, 13, 65, ro);
    auto& s = con().screen();
    s.put(6, 28, " NA PARAGONIE FISKALNYM ", kol("GR+/B"));
    s.put(8, 16, "NAZWA  ", kol("W+/B"));
    s.put(9, 16, "NAZWA 2", kol("W+/B"));
    s.put(11, 16, "GRUPA  ", kol("W+/B"));
    s.put(11, 24, grupy[biezaca].nazwa, kol("W+/B"));
    std::vector<console::Field> pola{console::Field::character(8, 24, nazwa1, "@!"),
                                     console::Field::character(9, 24, nazwa2, "@!")};
    pola[0].when = [] {
        core::PODPO(T("Skrót do stosowania w kasach starszej generacji"_mz));
        return true;
    };
    // The field is refused while core::BARCODE() is true, and otherwise as long as SPRAWDZ_SKROT
    // changes the name.
    pola[0].valid = [&] { return !core::BARCODE() && SPRAWDZ_SKROT(nazwa1, true); };
    pola[1].when = [] {
        core::PODPO(T("Skrót do stosowania w kasach nowszej generacji"_mz));
        return true;
    };
    pola[1].valid = [&] { return !core::BARCODE() && SPRAWDZ_SKROT(nazwa2); };
    auto w = console::read_form(pola);
    // A form not saved, or an empty first name, restores the screen and writes nothing.
    if (!w.saved || ALLTRIM(nazwa1).empty()) {
        core::REST_EK(ekran);
        return;
    }
    std::vector<std::string> wiersze;
    for (const auto& gr : grupy) wiersze.push_back(core::pad_left(gr.numer, 3) + kKreska + gr.nazwa + kKreska + gr.jak);
    core::SavedArea pod = core::PODPO(T("Wskaż grupę towarów i naciśnij ENTER"_mz), true, true);
    std::size_t wybrana = biezaca;
    // The handler leaves on Enter, Esc or F10 alike. The group taken is whatever was highlighted
    // last, and the chooser's result is not used.
    lista_w_ramce(4, 40, 20, 73, {"NR " + kKreska + core::pad_right(T("NAZWA GRUPY TOWARÓW"_mz), 24) + kKreska + "?"},
                  wiersze, static_cast<int>(biezaca) + 1, [&](int tryb, int item, int) -> int {
                      if (koniec_listy(tryb)) return ch::GoOn;
                      if (item >= 1) wybrana = static_cast<std::size_t>(item - 1);
                      if (tryb != ch::Exception) return ch::GoOn;
                      const int k = con().last_key();
                      return k == key::Enter || k == key::Esc || k == key::F10 ? ch::Leave : ch::GoOn;
                  });
    core::REST_EK(pod);
    const Grupa& gr = grupy[wybrana];
    // Only a group with another code value is logged.
    if (wartosc_kodu(gr.numer) != wartosc_kodu(stara_g)) {
        // The group-change log, made when missing.
        const store::TableSpec* spec = store::find_table(store::Home::Root, "ZM_GRUP");
        store::create_table(sys::resolve_path("."), *spec, store::Chain{});
        UzycieTabeli log("ZM_GRUP", "ZM_GRUP");
        if (log.ok()) {
            log.wybierz();
            // The log row is written only when the append succeeds; the card is updated either
            // way.
            if (core::APPEND_B(5)) {
                xbase::Table& t = log.t();
                // VEDUV takes the card alias from its third character on, e.g. "KA12" gives "12";
                // a shorter alias gives an empty text.
                ustaw_pole(t, "VEDUV", r.KARTOTEKA.size() > 2 ? r.KARTOTEKA.substr(2) : std::string());
                ustaw_pole(t, "DATA", sys::today().text());
                ustaw_pole(t, "TOWAR", pole(*karta, "NAZWA"));
                ustaw_pole(t, "STARA_G", stara_g);
                ustaw_pole(t, "NOWA_G", gr.numer);
                ustaw_pole(t, "GODZINA", sys::time_text());
                ustaw_pole(t, "OPERATOR", r.NAZWISKO_OPERATORA);
                core::ODBLOK(log.alias());
            }
        }
    }
    // The card area is selected again, since the log's use selected ZM_GRUP.
    o.select(r.KARTOTEKA);
    // The names and group are written only when the card's record lock is obtained.
    if (core::CHRON_REK(5)) {
        const std::string n1 = ALLTRIM(nazwa1);
        ustaw_pole(*karta, "SKROT", n1);
        ustaw_pole(*karta, "SKROT_2", nazwa2);
        ustaw_pole(*karta, "GRUPA", ALLTRIM(gr.grupa));
        ustaw_pole(*karta, "NUMER", gr.numer);
        core::ODBLOK(r.KARTOTEKA);
    }
    core::REST_EK(ekran);
}

}  // namespace torva::catalogue
