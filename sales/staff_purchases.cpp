/*
 * Shows the card purchases over a period, per shop of rs().TAB_S, either for the employees of the
 * personnel system (kind "P") or for the members of the card system, behind a control password.
 * KTO_CO_NA_KARTY first checks the password and reads the period. It then loads the people through
 * pracownicy or czlonkowie, sorts them by name, and lets zakupy fill each person's per-shop Zakupy
 * from every shop's KARTY_NR, matching rows by the padded person number. A two-pane screen browses
 * the names, optionally limited to one organisational unit. F4 and F5 pass the visible people to
 * LLLL for a list and printout, and Enter walks one person's shops down to Z_PAR's per-day totals.
 * ustaw_haslo_kontrolne rewrites the file that hasla reads.
 */
#include "sales/staff_purchases.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/decimal.h"
#include "core/installation.h"
#include "core/print_job.h"
#include "core/rights.h"
#include "core/run_state.h"
#include "core/scramble.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "sales/loyalty_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace torva::sales {

using namespace torva::text::literals;
using namespace lojalnosc;
namespace key = console::key;
namespace fs = std::filesystem;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// --- the control password ---------------------------------------------------------------

std::map<char, std::string> hasla() {
    // Reads the password file as "<kind>=<value>" lines with CR/LF trimmed. A line of fewer than
    // three characters, or one without '=' in second place, is ignored, and a later line for the
    // same kind wins. A missing file gives an empty map.
    std::map<char, std::string> w;
    std::ifstream f(sys::resolve_path(kPlikHaselKontrolnych), std::ios::binary);
    std::string linia;
    while (std::getline(f, linia)) {
        while (!linia.empty() && (linia.back() == '\r' || linia.back() == '\n')) linia.pop_back();
        if (linia.size() > 2 && linia[1] == '=') w[linia[0]] = linia.substr(2);
    }
    return w;
}

enum class Haslo { Zgodne, Niezgodne, Brak };

// The typed text against the kind's control password.
Haslo sprawdz_haslo(bool pracownicy, const std::string& wpisane) {
    // For employees, the file in the personnel directory decides alone when it exists: its
    // content, passed through ROZKODUJ, trimmed and lowered, must equal the typed text, and the
    // local password file is not read.
    if (pracownicy) {
        if (auto kadry = core::sciezka_dysku(core::ALLTRIM(core::rs().DO_KADR))) {
            const fs::path plik = *kadry / "VESTRAN.";
            if (sys::file_exists(plik)) {
                std::ifstream f(plik, std::ios::binary);
                std::string zapis((std::istreambuf_iterator<char>(f)), {});
                return core::mz_lower(core::ALLTRIM(core::ROZKODUJ(zapis))) == wpisane ? Haslo::Zgodne
                                                                                       : Haslo::Niezgodne;
            }
        }
    }
    const auto h = hasla();
    // 'P' holds the employees' password and 'C' the members'.
    auto it = h.find(pracownicy ? 'P' : 'C');
    if (it == h.end()) {
        // The employees' kind with no stored password yields Brak, which the caller reports; the
        // members' kind compares against a fixed text instead.
        if (pracownicy) return Haslo::Brak;
        return wpisane == "qv" ? Haslo::Zgodne : Haslo::Niezgodne;
    }
    return core::zgodne_haslo(wpisane, it->second) ? Haslo::Zgodne : Haslo::Niezgodne;
}

// The box "Hasło kontrolne": the typed text in lower case, nothing on leave.
std::optional<std::string> wpisz_haslo() {
    core::SavedArea ekran = core::SAVE_EK(9, 28, 13, 52);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(9, 28, 12, 50, o);
    console::console().screen().put(10, 31, T("Hasło kontrolne"_mz), console::parse_colour("GR+/B"));
    console::PasswordResult r = console::read_password(11, 31, 18, '*');
    core::REST_EK(ekran);
    // Esc or F10 gives nothing. The text is trimmed and lowered with mz_lower, the same form in
    // which ustaw_haslo_kontrolne stores it, so case does not matter.
    if (r.last_key == key::Esc || r.last_key == key::F10) return std::nullopt;
    return core::mz_lower(core::ALLTRIM(r.text));
}

// --- people and their purchases ----------------------------------------------------------

struct Zakupy {
    // One person's purchases in one shop: the count of card rows and their total value, both
    // overall and per date. The date key is "yyyymmdd", so the map iterates in date order.
    std::int64_t ile = 0;
    core::Decimal wartosc{0, 2};
    std::map<std::string, std::pair<std::int64_t, core::Decimal>> dni;  // date -> count, value
};

struct Osoba {
    std::string nazwa;      // surname, blank, first given name, padded to 29
    std::string numer;      // the person's number as KARTY_NR holds it
    std::string komorka;    // organisational unit
    int wymiar = 8;         // working time in eighths
    // zakupy sizes this to TAB_S, so index i is the shop TAB_S[i]; ile and wartosc sum over all
    // shops.
    std::vector<Zakupy> sklepy;  // per shop of TAB_S
    std::int64_t ile() const {
        std::int64_t n = 0;
        for (const auto& z : sklepy) n += z.ile;
        return n;
    }
    core::Decimal wartosc() const {
        core::Decimal n(0, 2);
        for (const auto& z : sklepy) n += z.wartosc;
        return n;
    }
};

// Uses only the first word of IMIONA after the surname, and pads or cuts the result to exactly 29
// characters so the list columns line up.
std::string nazwa_osoby(const xbase::Table& t) {
    std::string imie = core::ALLTRIM(core::pole(t, "IMIONA"));
    imie = imie.substr(0, imie.find(' '));
    return core::pad_right(core::ALLTRIM(core::pole(t, "NAZWISKO")) + " " + imie, 29).substr(0, 29);
}

// The employees of the personnel system still employed in the period, with
// their units; false when a table cannot be opened.
bool pracownicy(const fs::path& kadry, const std::string& od, std::vector<Osoba>& ludzie) {
    Otwarte o;
    const std::string k = kadry.string() + "/";
    xbase::Table* spis = o.otworz(k + "SPISKADR", "SPISKADR", true);
    // ETAT is required. ETATY in the current directory is optional and serves only to translate
    // unit codes.
    xbase::Table* etat = spis ? o.otworz(k + "ETAT", "ETAT", true, true) : nullptr;
    xbase::Table* etaty = etat && sys::file_exists(sys::resolve_path("ETATY.DBF")) ? o.otworz("ETATY", "ETATY", true)
                                                                                     : nullptr;
    // If either personnel table is missing, the listing ends without a message.
    if (!spis || !etat) return false;
    // The units by the short codes of ETATY (a unit's code and its shop).
    std::map<std::string, std::string> jednostki;
    if (etaty)
        for (etaty->go_top(); !etaty->eof(); etaty->skip())
            jednostki[core::ALLTRIM(core::pole(*etaty, "KOMORKA"))] = core::ALLTRIM(core::pole(*etaty, "SKROT"));
    std::map<int, std::string> zatrudnieni;  // NREWID -> unit
    etat->set_order(0);
    for (etat->go_top(); !etat->eof(); etat->skip()) {
        const std::string dokad = core::ALLTRIM(core::pole(*etat, "PRACUJEDO"));
        // A row whose PRACUJEDO is set and earlier than the period start is skipped; a blank
        // PRACUJEDO counts as still employed. When one NREWID has several kept rows, the last one
        // read sets the unit.
        if (!dokad.empty() && dokad < od) continue;
        zatrudnieni[static_cast<int>(calkowita(*etat, "NREWID"))] = core::ALLTRIM(core::pole(*etat, "KOMORKA"));
    }
    for (spis->go_top(); !spis->eof(); spis->skip()) {
        const int nr = static_cast<int>(calkowita(*spis, "NREWID"));
        auto it = zatrudnieni.find(nr);
        // Only people on the register who have a positive NREWID and a kept ETAT row are listed.
        if (nr <= 0 || it == zatrudnieni.end()) continue;
        Osoba p;
        p.nazwa = nazwa_osoby(*spis);
        // This text is the key that zakupy compares with the raw KARTY_NR field, so its width must
        // match that field; for example, number 37 becomes "  37". Members below are padded to 5.
        p.numer = core::pad_left(std::to_string(nr), 4);
        // ETAT's unit wins, and the register's KOMORKA is used only when ETAT's is blank. A code
        // found in ETATY with a non-empty SKROT is then replaced by that short code.
        p.komorka = it->second.empty() ? core::ALLTRIM(core::pole(*spis, "KOMORKA")) : it->second;
        if (auto j = jednostki.find(p.komorka); j != jednostki.end() && !j->second.empty()) p.komorka = j->second;
        // The working time in eighths, used by premia.
        p.wymiar = static_cast<int>(calkowita(*spis, "WYMIARZATR"));
        ludzie.push_back(std::move(p));
    }
    return true;
}

bool czlonkowie(const fs::path& karta, std::vector<Osoba>& ludzie) {
    Otwarte o;
    xbase::Table* adres = o.otworz(karta.string() + "/ADRES", "ADRES", true);
    if (!adres) return false;
    adres->set_order("NR_CZLON");
    for (adres->go_top(); !adres->eof(); adres->skip()) {
        const int nr = static_cast<int>(calkowita(*adres, "NR_CZLON"));
        if (nr <= 0) continue;
        Osoba p;
        p.nazwa = nazwa_osoby(*adres);
        p.numer = core::pad_left(std::to_string(nr), 5);
        ludzie.push_back(std::move(p));
    }
    return true;
}

// Every shop's card purchases of the people in the period; false when a
// shop's KARTY_NR cannot be opened.
bool zakupy(std::vector<Osoba>& ludzie, bool pracownicy, const std::string& od, const std::string& do_) {
    const auto& r = core::rs();
    std::map<std::string, std::size_t> kto;
    for (std::size_t i = 0; i < ludzie.size(); ++i) {
        // Maps each padded number to the person's index. If two people share a number, the later
        // one gets all the purchases.
        kto[ludzie[i].numer] = i;
        // Resets every person's totals to one zeroed slot per shop.
        ludzie[i].sklepy.assign(r.TAB_S.size(), {});
    }
    const char* pole = pracownicy ? "PRACOWNIK" : "CZLONEK";
    for (std::size_t s = 0; s < r.TAB_S.size(); ++s) {
        const std::string plik = r.TAB_S[s].katalog + "KARTY_NR";
        // A shop without KARTY_NR is skipped and its column stays zero, but a file that exists and
        // fails to open aborts the whole listing.
        if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) continue;
        Otwarte o;
        xbase::Table* k = o.otworz(plik, "KARTY_NR_K", true);
        if (!k) return false;
        const int f = k->field_index(pole), fd = k->field_index("DATA"), fw = k->field_index("WARTOSC");
        // A shop table that lacks the person field, DATA or WARTOSC is skipped.
        if (f < 0 || fd < 0 || fw < 0) continue;
        k->set_order(pole);
        k->set_hide_deleted(true);
        for (k->go_top(); !k->eof(); k->skip()) {
            const std::string data(k->raw(fd));
            // DATA is compared as raw "yyyymmdd" text, with both ends inclusive; rows for which
            // prezent is true are not counted.
            if (data < od || data > do_ || prezent(*k)) continue;
            // The raw field text, padding included, is the lookup key.
            auto it = kto.find(std::string(k->raw(f)));
            if (it == kto.end()) continue;
            Zakupy& z = ludzie[it->second].sklepy[s];
            const core::Decimal w = core::Decimal::from_field(*k, fw);
            ++z.ile;
            z.wartosc += w;
            auto& d = z.dni[data];
            ++d.first;
            d.second += w;
        }
    }
    return true;
}

std::string kwota(core::Decimal d, int szer) { return core::pad_left(d.str(szer, 2), static_cast<std::size_t>(szer)); }
std::string ile(std::int64_t n, int szer) { return core::pad_left(std::to_string(n), static_cast<std::size_t>(szer)); }

// The bonus: value x percent / 100 x eighths / 8, to a whole number.
core::Decimal premia(core::Decimal wartosc, core::Decimal procent, int wymiar) {
    // Example: value 1000.00 at 2.50 percent with 6 eighths gives 1000.00 × 2.50 × 6 / 800 =
    // 18.75, which divide then gives at 0 decimals.
    return core::Decimal::divide(wartosc * procent * core::Decimal::whole(wymiar), core::Decimal::whole(800), 0);
}

// F4 / F5: the people without or with purchases; for the employees F5
// works out the bonus of those above an amount.
void LLLL(const std::vector<const Osoba*>& osoby, bool z_zakupami, bool pracownicy, const std::string& okres) {
    core::Decimal procent(0, 2), powyzej(0, 2);
    // The percent and the threshold are asked only for F5 on employees; leaving the form ends LLLL
    // without a list.
    if (z_zakupami && pracownicy) {
        core::SavedArea e = core::SAVE_EK(9, 15, 14, 66);
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::RAMKA(9, 15, 12, 64, o);
        std::int64_t p = 0, k = 0;
        // Both fields are read into integers scaled by two decimals and become Decimals of scale 2
        // below.
        std::vector<console::Field> f{console::Field::numeric(10, 17, p, 2, "99.99"),
                                      console::Field::numeric(11, 17, k, 2, "999999.99")};
        f[0].label = T("% WARTOŚCI ZAKUPÓW"_mz);
        f[1].label = T("POWYŻEJ KWOTY     "_mz);
        core::PODPO(T("Jaki procent zakupów obliczać ( np do celów premiowych )"_mz));
        const bool ok = console::read_form(f).saved;
        core::REST_EK(e);
        if (!ok) return;
        procent = core::Decimal(p, 2);
        powyzej = core::Decimal(k, 2);
    }
    std::vector<std::string> wiersze, druk;
    std::int64_t suma_ile = 0;
    core::Decimal suma_w(0, 2), suma_p(0, 0);
    for (const Osoba* p : osoby) {
        const std::int64_t n = p->ile();
        const core::Decimal w = p->wartosc();
        // F4 keeps the people with no purchases, and F5 those with at least one.
        if (z_zakupami != (n > 0)) continue;
        // A zero threshold keeps everyone with purchases; otherwise the value must exceed the
        // threshold strictly.
        if (z_zakupami && w <= powyzej && !powyzej.is_zero()) continue;
        std::string t = " " + p->nazwa;
        if (z_zakupami) {
            // KOSZYK is the mean value per purchase; n is at least 1 here, so the division is
            // defined.
            t += " " + ile(n, 5) + " " + kwota(w, 10) + " " + kwota(core::Decimal::divide(w, core::Decimal::whole(n), 2), 9);
            // The bonus column and its scale-0 total appear only when a non-zero percent was
            // given.
            if (pracownicy && !procent.is_zero()) {
                const core::Decimal b = premia(w, procent, p->wymiar);
                suma_p += b;
                t += " " + ile(b.units(), 7) + " " + std::to_string(p->wymiar) + "/8";
            }
        }
        suma_ile += n;
        suma_w += w;
        wiersze.push_back(t);
    }
    if (wiersze.empty()) {
        core::KOMUNIK({T("Brak danych"_mz)});
        return;
    }
    std::string naglowek = T(" NAZWISKO I IMIĘ              "_mz);
    std::string stopka;
    if (z_zakupami) {
        naglowek += T(" ILE Z.    WARTOŚĆ    KOSZYK"_mz);
        stopka = core::pad_right(T(" RAZEM:"_mz), 30) + " " + ile(suma_ile, 5) + " " + kwota(suma_w, 10);
        if (pracownicy && !procent.is_zero()) {
            naglowek += "  PREMIA";
            stopka += std::string(10, ' ') + " " + ile(suma_p.units(), 7);
        }
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    int wybor = 0;
    for (;;) {
        core::PODPO(T("F2 - Wydruk, F10 - Rezygnacja i powrót"_mz));
        // The list stays until a key other than F2 ends it. F2 prints the period, header, rows and
        // footer one line each; if the printer is refused, the list is simply shown again.
        const int k = lista(2, 0, 22, 79, naglowek, wiersze, wybor, {key::F2}, stopka);
        if (k != key::F2) break;
        if (!core::DRUKARKA()) continue;
        int r = 0;
        core::druk_at(r++, 0, okres);
        core::druk_at(r++, 0, naglowek);
        for (const auto& w : wiersze) core::druk_at(r++, 0, w);
        if (!stopka.empty()) core::druk_at(r, 0, stopka);
        core::KDRUK();
    }
    core::REST_EK(ekran);
}

// The days of one person's purchases in one shop.
void Z_PAR(const Osoba& p, std::size_t sklep) {
    const Zakupy& z = p.sklepy[sklep];
    std::vector<std::string> wiersze;
    // Days come out in ascending date order because the keys are "yyyymmdd".
    for (const auto& [d, v] : z.dni) {
        const auto dz = core::STOD(d);
        wiersze.push_back(" " + (dz ? core::data_tekst(*dz) : d) + " " + ile(v.first, 5) + " " + kwota(v.second, 11));
    }
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::PODPO(T("ENTER - Zakupy w tym sklepie, F10 - Powrót na listę nazwisk"_mz));
    int wybor = 0;
    // The key and choice returned by lista are not used.
    lista(5, 40, 20, 72, T("    DNIA       ILE     WARTOŚĆ"_mz), wiersze, wybor, {});
    core::REST_EK(ekran);
}

}  // namespace

void ustaw_haslo_kontrolne(char rodzaj, std::string_view haslo) {
    auto h = hasla();
    // Stores the hash of the trimmed, lowered password under its kind, keeps the other kinds, and
    // rewrites the whole file with CRLF lines.
    h[rodzaj] = core::hash_hasla(core::mz_lower(core::ALLTRIM(haslo)));
    sys::FileWriter f(sys::resolve_path(kPlikHaselKontrolnych), sys::WriteMode::Replace);
    for (const auto& [k, v] : h) f << k << '=' << v << "\r\n";
    f.finish();
}

void KTO_CO_NA_KARTY(std::string_view rodzaj) {
    // Any kind other than "P" gives the members' listing.
    const bool prac = rodzaj == "P";
    const std::string tytul = prac ? T(" ZAKUPY PRACOWNIKÓW "_mz) : T(" ZAKUPY CZŁONKÓW "_mz);
    auto& r = core::rs();
    // 1. The control password.
    auto wpisane = wpisz_haslo();
    if (!wpisane) return;
    // A wrong password returns without a message.
    switch (sprawdz_haslo(prac, *wpisane)) {
    case Haslo::Zgodne: break;
    case Haslo::Niezgodne: return;
    case Haslo::Brak:
        core::KOMUNIK({T("NIE USTALONO HASŁA KONTROLNEGO"_mz), T("DLA ZESTAWIENIA ZAKUPÓW PRACOWNIKÓW"_mz)});
        return;
    }
    // 2. The period.
    core::ZachowanyObszar ekran(0, 0, 24, 79);
    core::SROD(1, tytul, core::SrodStyle::Shadowed);
    // The period starts at today with an empty end. An empty end, or one before the start, becomes
    // the start, so a single day is listed.
    sys::Date od = sys::today(), do_{};
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::SavedArea e = core::RAMKA(8, 25, 11, 54, ro);
        auto& s = console::console().screen();
        const auto a = console::parse_colour("W+/B");
        s.put(9, 26, " OKRES OD ", a);
        s.put(10, 26, " DO ", a);
        core::PODPO(T("Wpisz datę początkową, F2 - "_mz) + core::data_tekst(*core::STOD(sys::today().text())) +
                    T(", F10 - Rezygnacja i powrót"_mz));
        std::vector<console::Field> f{console::Field::day(9, 37, od), console::Field::day(10, 37, do_)};
        const bool ok = console::read_form(f).saved;
        core::REST_EK(e);
        if (!ok) return;
        if (do_.empty() || do_ < od) do_ = od;
    }
    const std::string okres = tytul + T(" OKRES OD "_mz) + core::data_tekst(*core::STOD(od.text())) + " DO " +
                              core::data_tekst(*core::STOD(do_.text()));
    // 3, 4. The people and their purchases.
    std::vector<Osoba> ludzie;
    if (prac) {
        auto kadry = core::sciezka_dysku(core::ALLTRIM(r.DO_KADR));
        // The employees' listing needs both ETAT.DBF and ETAT.CDX in the personnel directory.
        if (!kadry || !sys::file_exists(*kadry / "ETAT.DBF") || !sys::file_exists(*kadry / "ETAT.CDX")) {
            core::KOMUNIK({T("Brak dostępu do systemu \"KADRY\""_mz)});
            return;
        }
        if (!pracownicy(*kadry, od.text(), ludzie)) return;
    } else {
        auto karta = core::sciezka_dysku(core::ALLTRIM(r.DO_KARTY));
        if (!karta || !sys::file_exists(*karta / "ADRES.DBF")) {
            core::KOMUNIK({T("Brak dostępu do systemu \"KARTA\""_mz)});
            return;
        }
        if (!czlonkowie(*karta, ludzie)) return;
    }
    // Sorted before zakupy, because the number-to-index map built there would not survive a later
    // reordering.
    std::stable_sort(ludzie.begin(), ludzie.end(), [](const Osoba& a, const Osoba& b) { return a.nazwa < b.nazwa; });
    if (!zakupy(ludzie, prac, od.text(), do_.text())) return;

    // 5. The screen.
    core::SROD(1, okres, core::SrodStyle::Shadowed);
    std::string komorka;
    int poz = 0, gora = 0;
    // Returns pointers into ludzie, which is not changed after this point, so the pointers stay
    // valid.
    auto widoczni = [&] {
        std::vector<const Osoba*> w;
        for (const auto& p : ludzie)
            if (komorka.empty() || p.komorka == komorka) w.push_back(&p);
        return w;
    };
    auto& s = console::console().screen();
    const auto zwykly = console::parse_colour("W+/B"), jasny = console::parse_colour("N/W"),
               glowka = console::parse_colour("GR+/B");
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(3, 0, 21, 31, ro);
    core::RAMKA(3, 33, 21, 78, ro);
    s.put(4, 1, prac ? T("         PRACOWNIK"_mz) : T("        CZŁONKOWIE"_mz), glowka);
    s.put(4, 34, T(" PLACÓWKA              ILOŚĆ Z.     WARTOŚĆ"_mz), glowka);
    constexpr int kWierszy = 15;
    // Draws up to 15 of the person's shops in the right pane, highlighting row `wybrany` (-1 for
    // none), with their totals on row 20. A null person blanks the rows and shows zero totals;
    // shops after the 15th are neither shown nor counted in RAZEM.
    auto prawa = [&](const Osoba* p, int wybrany) {
        core::Decimal razem(0, 2);
        std::int64_t n = 0;
        for (std::size_t i = 0; i < r.TAB_S.size() && static_cast<int>(i) < kWierszy; ++i) {
            std::string t(44, ' ');
            if (p) {
                const Zakupy& z = p->sklepy[i];
                t = " " + core::pad_right(r.TAB_S[i].nazwa, 20).substr(0, 20) + " " + ile(z.ile, 8) + " " +
                    kwota(z.wartosc, 12);
                n += z.ile;
                razem += z.wartosc;
            }
            s.put(5 + static_cast<int>(i), 34, core::pad_right(t, 44), static_cast<int>(i) == wybrany ? jasny : zwykly);
        }
        s.put(20, 34, core::pad_right(" RAZEM" + std::string(16, ' ') + ile(n, 8) + " " + kwota(razem, 12), 44), glowka);
    };
    for (;;) {
        const auto w = widoczni();
        // Clamps the cursor after the visible list changes, then scrolls the window so the cursor
        // stays among the 15 rows.
        poz = std::clamp(poz, 0, std::max(0, static_cast<int>(w.size()) - 1));
        if (poz < gora) gora = poz;
        if (poz >= gora + kWierszy) gora = poz - kWierszy + 1;
        for (int i = 0; i < kWierszy; ++i) {
            const int n = gora + i;
            const std::string t = n < static_cast<int>(w.size()) ? w[static_cast<std::size_t>(n)]->nazwa : "";
            s.put(5 + i, 1, core::pad_right(t, 30), n == poz ? jasny : zwykly);
        }
        // An empty filtered list shows blank shop rows.
        prawa(w.empty() ? nullptr : w[static_cast<std::size_t>(poz)], -1);
        core::PODPO(T("LITERA:Inna pozycja :ENTER:Na prawo :F2:Komórka  :F4:Bez zakup.:F5:Z zakup.:F10:Koniec"_mz));
        const int k = core::INKEY_TRAP(0);
        const int ilu = static_cast<int>(w.size());
        if (k == key::Esc || k == key::F10) break;
        // On an empty list, Down and End set the cursor to -1; the clamp at the top of the loop
        // brings it back to 0.
        if (k == key::Up) poz = std::max(0, poz - 1);
        else if (k == key::Down) poz = std::min(ilu - 1, poz + 1);
        else if (k == key::PgUp) poz = std::max(0, poz - kWierszy);
        else if (k == key::PgDn) poz = std::min(ilu - 1, poz + kWierszy);
        else if (k == key::Home) poz = 0;
        else if (k == key::End) poz = ilu - 1;
        else if (k == key::F4 || k == key::F5) LLLL(w, k == key::F5, prac, okres);
        else if (k == key::F2) {
            // KOMBINUJA: the list limited to one organisational unit.
            core::SavedArea e = core::SAVE_EK(10, 25, 13, 56);
            core::RamkaOptions o;
            o.colour = "W+/B";
            core::RAMKA(10, 25, 12, 54, o);
            // The unit symbol is typed upper-case into an 8-character field. An empty symbol shows
            // everyone again, and a saved entry returns the cursor to the top.
            std::string sym = core::pad_right(komorka, 8);
            std::vector<console::Field> f{console::Field::character(11, 27, sym, "@!")};
            f[0].label = T("Symbol komórki "_mz);
            core::PODPO(T("Wpisz lub potwierdź symbol komórki organizacyjnej"_mz));
            if (console::read_form(f).saved) {
                komorka = core::ALLTRIM(sym);
                poz = gora = 0;
            }
            core::REST_EK(e);
        } else if (k == key::Enter && !w.empty()) {
            // The shops of the person: Enter lists the days of purchases.
            int wiersz = 0;
            for (;;) {
                prawa(w[static_cast<std::size_t>(poz)], wiersz);
                core::PODPO(T("ENTER - Zakupy w tym sklepie, F10 - Powrót na listę nazwisk"_mz));
                const int kk = core::INKEY_TRAP(0);
                // The shop cursor is limited to the rows that prawa shows.
                const int sklepow = std::min<int>(kWierszy, static_cast<int>(r.TAB_S.size()));
                if (kk == key::Esc || kk == key::F10) break;
                if (kk == key::Up) wiersz = std::max(0, wiersz - 1);
                else if (kk == key::Down) wiersz = std::min(sklepow - 1, wiersz + 1);
                else if (kk == key::Enter && sklepow > 0) Z_PAR(*w[static_cast<std::size_t>(poz)], static_cast<std::size_t>(wiersz));
            }
        } else if (k > 32 && k < 256 && k != 127 && ilu > 0) {
            // A letter: the next person whose name starts with it.
            const char c = core::mz_upper(std::string(1, static_cast<char>(k)))[0];
            for (int i = 1; i <= ilu; ++i) {
                const int n = (poz + i) % ilu;
                if (w[static_cast<std::size_t>(n)]->nazwa[0] == c) {
                    poz = n;
                    break;
                }
            }
        }
    }
}

}  // namespace torva::sales
