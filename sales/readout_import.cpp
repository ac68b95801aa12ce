/*
 * Reads the registers' readout files into the shop's history and, from each line stored, the card
 * sales quantity (ILOSCK2), the shop-sales turnover row, the hourly table, the discount and
 * card-receipt records and the loyalty points. Przebieg holds every table of the run as a Tab with
 * cached field indices; wykonaj calls przygotuj (rates, registers, tables, locks), reads each
 * register, then zakoncz (hourly recount, card-system hook). Work is grouped into units
 * (core::Jednostka) covering the tables and the file's marker: committed at file end or at every
 * fifth commit point, undone by porzuc when the run is interrupted. The marker keeps the last line
 * read, so the next run resumes after it.
 */
#include "sales/readout_import.h"

#include "console/colour.h"
#include "console/console.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/stock_hook.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "sales/readout_run.h"
#include "sales/register_days.h"
#include "sales/vat_2019.h"
#include "sys/fault.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table_error.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace torva::sales {

using namespace text::literals;
using core::Decimal;
using core::Zaokraglenie;

namespace {

// In seconds; probuj turns it into milliseconds for its deadline.
constexpr double kCzekaj = 5;             // seconds every open, lock and append may wait
constexpr std::uint64_t kZnacznikCo = 20000;  // lines between two commit points
// Commit points in one unit at most: a run killed late in a long file
// undoes no more than this many lines' worth.
constexpr int kPunktowWJednostce = 5;

// The two hooks are function-local statics, empty until the ustaw_ functions set them; each use
// tests them first.
StanyKart& stany_kart() {
    static StanyKart f;
    return f;
}
ZapiszWKarcie& zapis_w_karcie() {
    static ZapiszWKarcie f;
    return f;
}

}  // namespace

void ustaw_stany_kart(StanyKart f) { stany_kart() = std::move(f); }
void ustaw_zapis_w_karcie(ZapiszWKarcie f) { zapis_w_karcie() = std::move(f); }

// Keeps the last four digits of a receipt number above 9999: 123456 becomes 3456; 9999 and below,
// negatives included, are unchanged.
std::int64_t OBETNIJ_NUMER(std::int64_t numer) { return numer > 9999 ? numer % 10000 : numer; }

namespace detail {

// Retries `proba` every 200 ms for up to 5 s.
template <class F>
bool probuj(F&& proba) {
    // The first try happens at once; with an instant try this gives about 26 attempts before
    // false.
    const std::uint64_t koniec = sys::ticks_ms() + static_cast<std::uint64_t>(kCzekaj * 1000);
    for (;;) {
        if (proba()) return true;
        if (sys::ticks_ms() >= koniec) return false;
        sys::sleep_ms(200);
    }
}

// Locks the current record, quietly.
bool zablokuj(xbase::Table& t) {
    // No record lock is needed on an exclusive table, one held whole, or a record already locked.
    if (!t.shared() || t.file_locked() || t.record_locked(t.recno())) return true;
    return probuj([&] { return t.lock_record() == xbase::LockStatus::Ok; });
}

// Appends a blank record, current and locked: straight on a table held as a
// whole, else under the append semaphore of record 1.
bool dopisz_rekord(xbase::Table& t) {
    // The direct append is used on an exclusive or held table, or when the table has no record 1
    // to lock; if it fails, the locked path below is tried.
    if (!t.shared() || t.file_locked() || t.record_count() == 0)
        if (t.append_blank() == xbase::LockStatus::Ok) return true;
    return probuj([&] {
        t.go(1);
        if (t.lock_record() != xbase::LockStatus::Ok) return false;
        // Record 1's first field is written back unchanged while record 1 is locked, and the
        // commit below writes it together with the new record.
        t.set_raw(0, t.raw(0));
        if (t.append_blank() != xbase::LockStatus::Ok) {
            // A failed append drops every lock this table holds, so the next attempt starts clean.
            t.unlock_all();
            return false;
        }
        t.commit();
        // The current record is read again from disk before it is filled.
        t.reread();
        return true;
    });
}

// Writes the record and releases its lock; a table held as a whole keeps
// its lock, and the record for the run's next commit point.
void zwolnij_rekord(xbase::Table& t) {
    // The commit of a table held whole is left to zatwierdz and the end of the unit.
    if (t.file_locked()) return;
    t.commit();
    t.unlock_all();
}

void zapisz_rekord(xbase::Table& t) {
    // Writes without unlocking; on a table held whole it does nothing, as zatwierdz commits it.
    if (!t.file_locked()) t.commit();
}


// --- Tab -----------------------------------------------------------------------

int Tab::pole(std::string_view nazwa) {
    // Misses are cached as -1 too, so a field the table lacks costs one lookup; the cache must be
    // cleared whenever t changes, as przygotuj does when it reopens the history.
    auto it = pola.find(nazwa);
    if (it != pola.end()) return it->second;
    int i = t->field_index(nazwa);
    pola.emplace(std::string(nazwa), i);
    return i;
}

std::string Tab::tekst(std::string_view nazwa) {
    int i = pole(nazwa);
    // A field the table lacks reads as empty text.
    return i < 0 ? std::string() : t->text(i);
}

Decimal Tab::liczba(std::string_view nazwa) {
    int i = pole(nazwa);
    // A missing field reads as 0 with no decimals.
    return i < 0 ? Decimal(0, 0) : Decimal::from_field(*t, i);
}

void Tab::ustaw(std::string_view nazwa, std::string_view wartosc) {
    int i = pole(nazwa);
    // Writing to a missing field is a silent no-op.
    if (i >= 0) t->set_text(i, wartosc);
}

// True for a missing field; false only when the table refuses the value (a TableError), which
// callers gather to drop the whole line.
bool Tab::ustaw(std::string_view nazwa, Decimal wartosc) {
    int i = pole(nazwa);
    if (i < 0) return true;
    try {
        wartosc.to_field(*t, i);
        return true;
    } catch (const xbase::TableError&) {
        return false;
    }
}

// The same read and write by a field index resolved beforehand; -1 behaves as a missing field.
Decimal Tab::liczba(int i) const { return i < 0 ? Decimal(0, 0) : Decimal::from_field(*t, i); }

bool Tab::ustaw(int i, Decimal wartosc) {
    if (i < 0) return true;
    try {
        wartosc.to_field(*t, i);
        return true;
    } catch (const xbase::TableError&) {
        return false;
    }
}

// Resolved once the tables are final (end of przygotuj); an absent field stays -1 and every write
// to it is skipped.
PolaHistorii::PolaHistorii(Tab& t)
    : ILOSC(t.pole("ILOSC")), CENA(t.pole("CENA")), KASA(t.pole("KASA")), PARAGON(t.pole("PARAGON")),
      DATA(t.pole("DATA")), POZYCJA(t.pole("POZYCJA")), VAT(t.pole("VAT")), GODZINA(t.pole("GODZINA")),
      FISKALNY(t.pole("FISKALNY")), WARTOSC(t.pole("WARTOSC")), RABAT(t.pole("RABAT")),
      BEZ_RABATU(t.pole("BEZ_RABATU")), KOD(t.pole("KOD")), PLU(t.pole("PLU")), PUNKTY(t.pole("PUNKTY")),
      STER(t.pole("STER")) {}

PolaKarty::PolaKarty(Tab& t)
    : KOD(t.pole("KOD")), KOD_KASA(t.pole("KOD_KASA")), CENA_Z(t.pole("CENA_Z")), RODZAJT(t.pole("RODZAJT")),
      PUNKTY(t.pole("PUNKTY")), ILOSCK2(t.pole("ILOSCK2")), CENA_KASA(t.pole("CENA_KASA")) {}

PolaObrotu::PolaObrotu(Tab& t)
    : KOD(t.pole("KOD")), DATA(t.pole("DATA")), RO(t.pole("RO")), TRESC(t.pole("TRESC")), CENA_D(t.pole("CENA_D")),
      CENA_Z(t.pole("CENA_Z")), DOWOD(t.pole("DOWOD")), VAT(t.pole("VAT")), ILOSC(t.pole("ILOSC")),
      ROZNICA(t.pole("ROZNICA")), KOD_K(t.pole("KOD_K")) {}

// --- fields ----------------------------------------------------------------------

std::string_view ELEMENT(std::string_view linia, int k) {
    // Fields are tab-separated and start at position 1, after the line's leading marker character;
    // k is 1-based. Example: for "$1\t23\t4", k 2 gives "23", k 1 gives "1", and k 4 gives an
    // empty view.
    std::size_t od = 1;
    for (int i = 1; i < k; ++i) {
        std::size_t tab = linia.find('\t', od);
        if (tab == std::string_view::npos) return {};
        od = tab + 1;
    }
    if (od > linia.size()) return {};
    std::size_t tab = linia.find('\t', od);
    return linia.substr(od, tab == std::string_view::npos ? std::string_view::npos : tab - od);
}

namespace {
std::string_view przytnij(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}
}  // namespace

std::int64_t calkowita(std::string_view pole) {
    pole = przytnij(pole);
    std::int64_t v = 0;
    const char* p = pole.data();
    // A leading "+" is skipped because from_chars does not accept it; a leading "-" is parsed.
    if (!pole.empty() && *p == '+') ++p;
    // Digits are read up to the first other character and anything unparsable leaves 0: "12abc"
    // gives 12, "abc" gives 0.
    std::from_chars(p, pole.data() + pole.size(), v);
    return v;
}

Decimal dziesietna(std::string_view pole) {
    // Text Decimal::parse cannot read counts as 0.
    auto d = Decimal::parse(przytnij(pole));
    return d ? *d : Decimal(0, 0);
}

// True when the value, written with the field's decimals, fits the field's width; a missing field
// (-1) always fits. Example: -1234.5 in a field of length 8 with 2 decimals is 123450 units, 6
// digits plus the point and the sign, width 8, so it fits.
bool miesci_w_polu(const xbase::Table& t, int pole, const Decimal& wartosc) {
    if (pole < 0) return true;
    const xbase::FieldInfo& f = t.fields()[static_cast<std::size_t>(pole)];
    std::int64_t jednostki = 0;
    try {
        jednostki = wartosc.in(static_cast<int>(f.decimals));
    } catch (const std::overflow_error&) {
        return false;
    }
    // As the field writes it: the digits (at least one before the point),
    // the point and the decimals, the sign.
    const std::uint64_t v = jednostki < 0 ? 0 - static_cast<std::uint64_t>(jednostki) : static_cast<std::uint64_t>(jednostki);
    std::size_t cyfry = std::to_string(v).size();
    // At least decimals + 1 digits, so 0.05 with 2 decimals counts as "0.05", width 4.
    cyfry = std::max<std::size_t>(cyfry, f.decimals + 1);
    const std::size_t szerokosc = cyfry + (f.decimals ? 1 : 0) + (jednostki < 0 ? 1 : 0);
    return szerokosc <= f.length;
}

// --- the run -----------------------------------------------------------------------

Przebieg::Przebieg(std::string sklep, bool panel, int wiersz_listy, const OpcjeKorvela* korvel)
    : sklep_(std::move(sklep)), panel_(panel), korvel_(korvel), wiersz_listy_(wiersz_listy) {
    // Today is fixed once for the whole run: the history retention limit and the default VAT table
    // use it.
    dzis_ = sys::today();
    dzis_tekst_ = dzis_.text();
}

Przebieg::~Przebieg() {
    // A unit still open (an error on the way) is undone first, its tables
    // dropping what they held; then they close. Nothing here throws over
    // the error on its way.
    jednostka_.reset();
    auto& wa = core::obszary();
    for (int a : obszary_) wa.close_logged(a);
    if (pod_ramka_ && console::has_console()) core::REST_EK(*pod_ramka_);
}

std::filesystem::path Przebieg::katalog_sklepu() const {
    const std::string& s = core::rs().SCIEZKA;
    // An empty shop path means the current directory.
    return sys::resolve_path(s.empty() ? "." : s);
}

void Przebieg::uwaga(int kasa, std::string_view tekst, std::string_view linia) {
    // Each note is kept in the run's result and also appended to BLEDY\ODCZYT.LOG under the shop
    // directory, with date, time and station; the directory is created when missing.
    std::string zapis = "kasa " + std::to_string(kasa) + ": " + std::string(tekst);
    if (!linia.empty()) zapis += ": " + std::string(linia);
    wynik_.uwagi.push_back(zapis);
    const std::filesystem::path katalog = katalog_sklepu() / "BLEDY";
    sys::make_directories(katalog);
    const sys::DateTime t = sys::now();
    sys::append_file(katalog / "ODCZYT.LOG",
                     t.date.text() + ' ' + t.time_text() + ' ' + core::rs().XSTACJA + ' ' + zapis + "\r\n");
}

void Przebieg::za_dluga_linia(int kasa, const CzytnikNaprzod& czytnik) {
    uwaga(kasa,
          std::string("linia za długa ("_mz) + std::to_string(czytnik.dlugosc_za_dlugiej()) +
              std::string(" bajtów), pominięta"_mz),
          czytnik.poczatek_za_dlugiej() + "...");
}

void Przebieg::bez_dobrej_linii(int kasa, const Uzytecznosc& u) {
    // Only a file that had new lines, none of them valid, is reported: an empty file or one with a
    // valid line is not.
    if (u.linie == 0 || u.dobre > 0) return;
    wynik_.bez_danych.push_back(kasa);
    uwaga(kasa, std::string("plik odczytu bez żadnej poprawnej linii ("_mz) + std::to_string(u.linie) +
                        std::string(" nowych linii)"_mz),
              "");
}

std::string Przebieg::paragon_tekst(std::int64_t numer) {
    return core::pad_left(std::to_string(OBETNIJ_NUMER(numer)), 4);
}

std::string Przebieg::fiskalny_tekst(std::string_view pole) {
    // Numbers longer than four characters, a minus sign included, are shown as "****": 12345 gives
    // "****", 7 gives "   7".
    const std::int64_t n = calkowita(pole);
    const std::string s = std::to_string(n);
    return s.size() > 4 ? std::string("****") : core::pad_left(s, 4);
}

std::string Przebieg::etykieta_vat(std::size_t i) const {
    // A 1-based index into the rates read from the .FIS file; an index out of range or an empty
    // entry gives the first rate of the VAT table.
    std::string e = i >= 1 && i <= stawki_.size() ? stawki_[i - 1] : std::string();
    return e.empty() ? pierwsza_stawka_ : e;
}

bool Przebieg::CZY2_POPRAWNE(std::string_view linia) {
    // A line equal to one of the last four accepted lines is refused and does not enter the
    // window; the window holds at most four lines, the oldest dropped first.
    for (const auto& l : okno_)
        if (l == linia) return false;
    if (okno_.size() >= 4) okno_.pop_front();
    okno_.emplace_back(linia);
    return true;
}

std::optional<std::string> Przebieg::czas_paragonu(const std::string& klucz3) {
    // The receipt stored last answers from memory; any other receipt is sought only when it can be
    // in the history, and its first line's GODZINA is returned.
    if (klucz3 == klucz_paragonu_) return czas_paragonu_;
    if (!moze_w_historii(klucz3)) return std::nullopt;
    xbase::Table& h = *historia_.t;
    if (!h.seek(klucz3)) return std::nullopt;
    return h.text(pola_historii_->GODZINA);
}

bool Przebieg::w_historii(const std::string& klucz) { return historia_.t->seek(klucz); }

const std::optional<std::string>& Przebieg::gorna_historii() {
    // Returned when the top cannot be known: the caller then treats every key as possibly in the
    // history.
    static const std::optional<std::string> nieznana;
    xbase::Table& h = *historia_.t;
    // Only while no other station can add lines, and not in the receipt
    // verification (it takes lines back).
    if (!data_weryfikacji_.empty() || (h.shared() && !h.file_locked())) return nieznana;
    const PolaHistorii& f = *pola_historii_;
    if (!historia_gorna_ustalona_) {
        // The flag is set before any test, so a history without the usable order or fields is not
        // examined again in this run.
        historia_gorna_ustalona_ = true;
        if (h.order_name() != "HISTORIA" || f.DATA < 0 || f.KASA < 0 || f.PARAGON < 0) return nieznana;
        h.go_bottom();
        // An empty string means the history has no line at all; otherwise the key is the bottom
        // record's raw DATA, KASA and PARAGON.
        historia_gorna_ = h.eof() ? std::string()
                                  : std::string(h.raw(f.DATA)) + std::string(h.raw(f.KASA)) +
                                        std::string(h.raw(f.PARAGON));
    }
    return historia_gorna_;
}

bool Przebieg::moze_w_historii(const std::string& klucz3) {
    // With no known top every key may be present; with an empty history none can; a key after the
    // top cannot.
    const std::optional<std::string>& g = gorna_historii();
    if (!g) return true;
    if (g->empty()) return false;
    // A key of a different length cannot be compared with the top, so it is sought anyway.
    return klucz3.size() != g->size() || klucz3 <= *g;
}

bool Przebieg::odloz(std::unordered_map<std::uint32_t, Decimal>& gdzie, Tab& t, std::uint32_t rekord, int pole,
                     Decimal ilosc) {
    // Adds a quantity to a record only in memory while a unit is open, summed per record, to be
    // written at the next commit point. Returns false when the caller must write it itself:
    // outside a unit, with a missing field, or when the quantity has more decimals than the field.
    if (!jednostka_ || pole < 0) return false;
    // Example: a field with 0 decimals takes 2 deferred (scale 0) but not 1.5 (scale 1).
    if (ilosc.scale() <= static_cast<int>(t.t->fields()[static_cast<std::size_t>(pole)].decimals)) {
        auto [it, nowy] = gdzie.try_emplace(rekord, ilosc);
        if (!nowy) it->second += ilosc;
        return true;
    }
    xbase::Table& tab = *t.t;
    // A quantity too fine to defer: any sum already waiting for the record is written first, so
    // the caller's write adds to an up-to-date value.
    if (tab.eof() || tab.recno() != rekord) tab.go(rekord);
    if (auto it = gdzie.find(rekord); it != gdzie.end()) {
        if (zablokuj(tab)) {
            t.ustaw(pole, t.liczba(pole) + it->second);
            zapisz_rekord(tab);
        }
        gdzie.erase(it);
    }
    return false;
}

void Przebieg::zapisz_odlozone() {
    // The waiting sums are taken out of the map first, sorted by record number and then each
    // record is locked, increased and released.
    auto zapisz = [&](std::unordered_map<std::uint32_t, Decimal>& gdzie, Tab& t, int pole) {
        if (gdzie.empty()) return;
        std::vector<std::pair<std::uint32_t, Decimal>> po_kolei(gdzie.begin(), gdzie.end());
        gdzie.clear();
        std::sort(po_kolei.begin(), po_kolei.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        xbase::Table& tab = *t.t;
        for (const auto& [rekord, ilosc] : po_kolei) {
            tab.go(rekord);
            if (!zablokuj(tab)) continue;
            t.ustaw(pole, t.liczba(pole) + ilosc);
            zwolnij_rekord(tab);
        }
    };
    // Card sales go to ILOSCK2 of the goods cards, turnover quantities to ILOSC of the turnover
    // rows.
    if (pola_karty_) zapisz(sprzedaz_kart_, ma_, pola_karty_->ILOSCK2);
    if (pola_obrotu_) zapisz(ilosc_obrotow_, obrot_, pola_obrotu_->ILOSC);
}

void Przebieg::zapomnij_rekordy() {
    // Record numbers remembered within a unit; cleared at each unit's start and end and at every
    // commit point.
    karty_rek_.clear();
    obroty_rek_.clear();
}

bool Przebieg::karta(const std::string& numer) {
    xbase::Table& ma = *ma_.t;
    // Outside a unit this is a plain seek. Inside, each card number is sought once per unit; a
    // miss is cached as 0, so the same missing card is not sought again.
    if (!jednostka_) return ma.seek(numer, false, true);
    auto [it, nowa] = karty_rek_.try_emplace(numer, 0u);
    if (nowa) {
        if (ma.seek(numer, false, true)) it->second = ma.recno();
        return it->second != 0;
    }
    if (it->second == 0) return false;
    // A cached hit moves the table back to the card's record only when it is elsewhere.
    if (ma.eof() || ma.recno() != it->second) ma.go(it->second);
    return true;
}

bool Przebieg::wiersz_obrotu(const std::string& klucz) {
    xbase::Table& ob = *obrot_.t;
    if (!ob.seek(klucz, false, true)) return false;
    // A row appended after a miss is sought once more before it is
    // remembered: the record remembered is the one a seek finds.
    if (jednostka_ && !korvel_) obroty_rek_.emplace(klucz, ob.recno());
    return true;
}

// The panel (rows 1-6, columns 43-71): the register's line on the row of
// the caller's progress list that is current, highlighted, among rows 2-4,
// and the bar on row 5 across the panel's whole width. The frame (rows 0-3,
// columns 0-41): the line on row 1, the bar on row 2.
namespace {
constexpr int kPanelGora = 1, kPanelLewa = 43, kPanelDol = 6, kPanelPrawa = 71;
// The caller's list row is clamped to 0-2, giving panel rows 2-4.
int wiersz_panelu(int wiersz_listy) { return kPanelGora + 1 + std::clamp(wiersz_listy, 0, 2); }
}  // namespace

void Przebieg::postep(std::uint64_t zrobione, std::uint64_t razem) {
    if (!console::has_console() || !pod_ramka_) return;
    // The panel's bar is 29 columns (43 to 71), the frame's 38.
    const int dlugosc = panel_ ? kPanelPrawa - kPanelLewa + 1 : 38;
    // Example: 500 of 2000 bytes on the panel draws 29 * 500 / 2000 = 7 blocks; a total of 0 draws
    // the full bar.
    const int p = razem == 0 ? dlugosc : static_cast<int>(zrobione * static_cast<std::uint64_t>(dlugosc) / razem);
    // The screen is touched only when the bar length changes.
    if (p == pasek_) return;
    pasek_ = p;
    auto& ekran = console::console().screen();
    const int wiersz = panel_ ? kPanelDol - 1 : 2, kolumna = panel_ ? kPanelLewa : 2;
    const std::string pelne(static_cast<std::size_t>(std::min(p, dlugosc)), static_cast<char>(0xDB));
    ekran.put(wiersz, kolumna, pelne, console::parse_colour("GR+/B"));
    console::console().refresh();
}

void Przebieg::ramka(int kasa) {
    kasa_w_toku_ = kasa;
    // -1 forces the first postep call to draw.
    pasek_ = -1;
    if (!console::has_console()) return;
    core::RamkaOptions o;
    o.colour = "W+/B";
    const std::string numer = std::to_string(kasa);
    auto& ekran = console::console().screen();
    if (panel_) {
        pod_ramka_ = core::RAMKA(kPanelGora, kPanelLewa, kPanelDol, kPanelPrawa, o);
        const std::string tekst = std::string("Zapis danych z kasy "_mz) + numer;
        ekran.put(wiersz_panelu(wiersz_listy_), kPanelLewa + 1,
                  core::pad_right(" " + tekst, static_cast<std::size_t>(kPanelPrawa - kPanelLewa - 1)),
                  console::parse_colour("B/W"));
    } else {
        // Without the panel a small frame at the top left is used, and its bar is on row 2.
        pod_ramka_ = core::RAMKA(0, 0, 3, 41, o);
        ekran.put(1, 2, std::string("Aktualizacja obrotów na kasie "_mz) + numer, console::parse_colour("W+/B"));
    }
    console::console().refresh();
}

void Przebieg::koniec_ramki() {
    if (pod_ramka_ && console::has_console()) core::REST_EK(*pod_ramka_);
    pod_ramka_.reset();
}

// The goods cards and the turnover (not KORVEL's: it stages its turnover)
// held as whole files while no station holds one of their records: every
// line then writes its card and its turnover row without a lock of its own,
// and no other station can write them meanwhile. A table that a station is
// working in right now keeps the record locks, one line at a time.
void Przebieg::wez_calosci() {
    // Tables already held whole are skipped, and only locks this run took are listed, so
    // pusc_calosci releases only those.
    for (Tab* t : {&ma_, korvel_ ? nullptr : &obrot_}) {
        if (!t || !t->t || t->t->file_locked()) continue;
        if (t->t->lock_file() == xbase::LockStatus::Ok) calosci_.push_back(t->t);
    }
}

void Przebieg::pusc_calosci() {
    // The stocks are recounted while the whole-file locks still hold, so the recount sees no other
    // station's changes.
    przelicz_stany();
    for (xbase::Table* t : calosci_) t->unlock_all();
    calosci_.clear();
}

void Przebieg::do_przeliczenia(const std::string& kod, const std::string& data, std::uint32_t rekord) {
    // The recount of a row up to the stocktaking date walks the rows up to
    // it, that of a later row the rows after it: the first changed row of
    // each part stands for the others.
    Przeliczenie& p = przeliczenia_[kod];
    // Example: stocktaking on 20240110; rows of 20240105 (record 40) and then 20240103 (record 52)
    // leave 20240103 and 52 in the first part; a row of 20240112 goes to the second. A blank
    // stocktaking date puts every row in the second part.
    const bool do_spisu = data <= data_spisu_;
    std::string& d = do_spisu ? p.data_do : p.data_po;
    std::uint32_t& r = do_spisu ? p.rekord_do : p.rekord_po;
    if (r == 0 || data < d) {
        d = data;
        r = rekord;
    }
}

void Przebieg::przelicz_stany() {
    if (przeliczenia_.empty()) return;
    xbase::Table& ob = *obrot_.t;
    core::OpcjeStanow o;
    o.obrot = obrot_.alias;
    o.maga = maga_.alias;
    // In the order of the items' codes.
    std::vector<const std::pair<const std::string, Przeliczenie>*> kolejnosc;
    kolejnosc.reserve(przeliczenia_.size());
    for (const auto& e : przeliczenia_) kolejnosc.push_back(&e);
    std::sort(kolejnosc.begin(), kolejnosc.end(), [](auto* a, auto* b) { return a->first < b->first; });
    for (const auto* e : kolejnosc)
        for (std::uint32_t r : {e->second.rekord_do, e->second.rekord_po}) {
            if (r == 0) continue;
            ob.go(r);
            core::zmien_stany(o);
        }
    przeliczenia_.clear();
}

void Przebieg::zatwierdz() {
    // The deferred quantities are written before the recount so it sees them; then the cached
    // record numbers are dropped and tables held whole reach the disk.
    zapisz_odlozone();
    przelicz_stany();
    zapomnij_rekordy();
    for (Tab* t : {&historia_, &godziny_, &ma_, &obrot_})
        if (t->t && t->t->file_locked()) t->t->commit();
}

// --- units of work -------------------------------------------------------------------

bool Przebieg::trzymaj(xbase::Table& t, const std::string& alias) {
    // Outside a unit nothing is held; a table already covered by this unit is not taken twice.
    if (!jednostka_ || objete_.count(&t)) return true;
    if (t.shared() && !t.file_locked()) {
        // A shared table is locked whole, retrying for up to 5 s; failing, the run is marked
        // interrupted with the table's alias, and the caller stops.
        if (!probuj([&] { return t.lock_file() == xbase::LockStatus::Ok; })) {
            przerwany_ = true;
            wynik_.stan = StanOdczytu::TabelaZajeta;
            wynik_.tabela = alias;
            return false;
        }
        // Only locks taken here are listed, to be released when the unit ends.
        trzymane_.push_back(&t);
    }
    jednostka_->obejmij(t);
    objete_.insert(&t);
    return true;
}

// A Tab never opened counts as held.
bool Przebieg::trzymaj(Tab& t) { return !t.t || trzymaj(*t.t, t.alias); }

bool Przebieg::zacznij_jednostke(const std::filesystem::path& plik_odczytu) {
    zapomnij_rekordy();
    jednostka_ = core::Jednostka::zacznij(katalog_sklepu(), "ODCZYT");
    objete_.clear();
    // The marker file is covered too, so undoing the unit puts the marker back with the tables.
    jednostka_->obejmij_plik(plik_znacznika(plik_odczytu));
    // The turnover is left out under KORVEL, whose own listed tables are held instead.
    for (Tab* t : {&historia_, &godziny_, &ma_, korvel_ ? nullptr : &obrot_})
        if (t && !trzymaj(*t)) return false;
    if (korvel_)
        for (const std::string& a : korvel_->tabele)
            if (xbase::Table* t = core::obszary().table(a); t && !trzymaj(*t, a)) return false;
    sys::fault_point("odczyt:jednostka", plik_odczytu);
    return true;
}

void Przebieg::zakoncz_jednostke(const std::filesystem::path& plik_odczytu, const Znacznik* znacznik) {
    // The order matters: deferred and recounted values first, then the hourly totals, then the
    // marker, and only then are the covered tables committed and the unit closed.
    zatwierdz();
    POL_GODZINY();
    if (znacznik) zapisz_znacznik(plik_odczytu, *znacznik);
    for (xbase::Table* t : objete_) t->commit();
    sys::fault_point("odczyt:zatwierdzony", plik_odczytu);
    jednostka_->zakoncz();
    jednostka_.reset();
    zapomnij_rekordy();
    objete_.clear();
    // Stations waiting for a goods card, a turnover row, get their turn.
    for (xbase::Table* t : trzymane_) t->unlock_all();
    trzymane_.clear();
}

void Przebieg::porzuc() {
    // The unit undone first, its tables still holding their locks; then
    // they close.
    if (jednostka_) jednostka_->cofnij();
    // Every piece of run state is reset afterwards, so nothing is left for the destructor to undo
    // or close twice.
    jednostka_.reset();
    auto& wa = core::obszary();
    for (int a : obszary_) wa.close(a);
    obszary_.clear();
    objete_.clear();
    trzymane_.clear();
    calosci_.clear();
    zapomnij_rekordy();
    sprzedaz_kart_.clear();
    ilosc_obrotow_.clear();
    // After this the top of the history is unknown, and any later lookup seeks.
    historia_gorna_.reset();
    historia_gorna_ustalona_ = false;
}

// --- storing a line ---------------------------------------------------------------

std::optional<std::uint32_t> Przebieg::zapisz_linie(const LiniaParagonu& l, bool nowy_paragon, int kasa_nr) {
    xbase::Table& h = *historia_.t;
    xbase::Table& ma = *ma_.t;
    const PolaHistorii& fh = *pola_historii_;
    const PolaKarty& fm = *pola_karty_;
    const PolaObrotu& fo = *pola_obrotu_;
    // The goods card.
    const bool znana = szukana_karta_ && szukana_karta_->first == l.numer_towaru &&
                       (szukana_karta_->second == 0 || (!ma.eof() && ma.recno() == szukana_karta_->second));
    const bool jest_karta = znana ? szukana_karta_->second != 0 : karta(l.numer_towaru);
    szukana_karta_.reset();
    std::string kod, kod_kasa;
    Decimal cena_z(0, 2), pkt_karty(0, 0);
    bool opakowanie = l.opakowanie;
    if (jest_karta) {
        kod = ma_.surowe(fm.KOD);
        kod_kasa = ma_.surowe(fm.KOD_KASA);
        cena_z = ma_.liczba(fm.CENA_Z);
        opakowanie = opakowanie || ma_.surowe(fm.RODZAJT) == "O";
        pkt_karty = ma_.liczba(fm.PUNKTY);
    }
    const Decimal cena = l.cena;

    // A negative value on a positive quantity: the stored quantity turns
    // negative (the stock and the turnover take the quantity as read).
    const Decimal ilosc = l.wartosc.sign() < 0 && l.ilosc.sign() > 0 ? -l.ilosc : l.ilosc;
    // Points are the card's PUNKTY times the quantity, rounded down: 1.5 times 3 gives 4.
    const Decimal punkty = (pkt_karty * l.ilosc).rounded(0, Zaokraglenie::WDol);
    // Every number must fit its field before anything of the line is
    // written: a line that does not is left out whole, said with the field.
    {
        // Missing history fields pass the check, as they are never written.
        const std::pair<int, Decimal> liczby[] = {{fh.ILOSC, ilosc},          {fh.CENA, cena},
                                                  {fh.POZYCJA, Decimal::whole(l.pozycja)},
                                                  {fh.WARTOSC, l.wartosc},    {fh.RABAT, l.rabat},
                                                  {fh.BEZ_RABATU, l.bez_rabatu},
                                                  {fh.PUNKTY, jest_karta && punkty_ ? punkty : Decimal(0, 0)}};
        for (const auto& [pole, wartosc] : liczby)
            if (!miesci_w_polu(h, pole, wartosc)) {
                uwaga(kasa_nr,
                      "liczba " + wartosc.text() + std::string(" nie mieści się w polu HISTORIA."_mz) +
                          h.fields()[static_cast<std::size_t>(pole)].name + std::string(", pozycja pominięta"_mz),
                      l.data + " " + l.paragon + " " + std::to_string(l.pozycja));
                return std::nullopt;
            }
    }

    // The history record, written once.
    if (h.append_blank() != xbase::LockStatus::Ok) return std::nullopt;
    const std::uint32_t rekord = h.recno();
    bool miesci = true;
    miesci &= historia_.ustaw(fh.ILOSC, ilosc);
    miesci &= historia_.ustaw(fh.CENA, cena);
    // KASA holds the register's single character.
    historia_.ustaw(fh.KASA, std::string_view(&l.kasa, 1));
    historia_.ustaw(fh.PARAGON, l.paragon);
    historia_.ustaw(fh.DATA, l.data);
    miesci &= historia_.ustaw(fh.POZYCJA, Decimal::whole(l.pozycja));
    historia_.ustaw(fh.VAT, l.vat);
    historia_.ustaw(fh.GODZINA, l.godzina);
    historia_.ustaw(fh.FISKALNY, l.fiskalny);
    miesci &= historia_.ustaw(fh.WARTOSC, l.wartosc);
    miesci &= historia_.ustaw(fh.RABAT, l.rabat);
    miesci &= historia_.ustaw(fh.BEZ_RABATU, l.bez_rabatu);
    if (jest_karta) {
        historia_.ustaw(fh.KOD, kod_kasa);
        historia_.ustaw(fh.PLU, kod);
        if (punkty_) miesci &= historia_.ustaw(fh.PUNKTY, punkty);
    }
    if (opakowanie) historia_.ustaw(fh.STER, "O");
    // The top key moves forward with each stored line, so the lines of receipts after the old top
    // are still looked for correctly.
    if (historia_gorna_ && fh.DATA >= 0 && fh.KASA >= 0 && fh.PARAGON >= 0) {
        // The line's receipt as the record holds it (the fields cut or pad);
        // a record deleted again below still counts for a seek.
        std::string zapisany(h.raw(fh.DATA));
        zapisany.append(h.raw(fh.KASA)).append(h.raw(fh.PARAGON));
        if (zapisany > *historia_gorna_) *historia_gorna_ = std::move(zapisany);
    }
    if (!miesci) {
        // A value the history cannot hold: the record goes again, said.
        h.delete_record();
        zapisz_rekord(h);
        uwaga(kasa_nr, "pozycja poza zakresem pól HISTORIA, pominięta"_mz,
              l.data + " " + l.paragon + " " + std::to_string(l.pozycja));
        return std::nullopt;
    }
    zapisz_rekord(h);
    // Remembered so czas_paragonu and the duplicate test treat this receipt's next lines as part
    // of the receipt being stored.
    klucz_paragonu_.assign(l.data).append(1, l.kasa).append(l.paragon);
    czas_paragonu_ = l.godzina;
    ++wynik_.linie;
    if (nowy_paragon) ++wynik_.paragony;
    wynik_.dni.insert(l.data);
    // A day whose register sales the shop's package brought: its document
    // holds the day's stock and turnover, the line only its receipt.
    const bool z_paczki = sales::z_paczki(dni_paczki_, l.data, kasa_nr);
    // The line is stored, but the day is reported as brought both by the package and by the
    // registers.
    if (z_paczki) wynik_.dni_z_paczki[l.data].insert(kasa_nr);
    // A line with no goods card goes to the history only: no stock, turnover or hourly effect.
    if (!jest_karta) return rekord;
    // The card's register sales, unless the cards hold them already.
    const bool w_kartach = sprzedaz_w_kartach(l.data, kasa_nr, data_kart_, dni_paczki_);
    // ILOSCK2 decreases by the quantity, so a return (negative quantity) raises it; deferred when
    // possible, otherwise the card record is locked and written at once.
    if (!w_kartach && !odloz(sprzedaz_kart_, ma_, ma.recno(), fm.ILOSCK2, -l.ilosc) && zablokuj(ma)) {
        ma_.ustaw(fm.ILOSCK2, ma_.liczba(fm.ILOSCK2) - l.ilosc);
        zwolnij_rekord(ma);
    }
    // The shop-sales row of the item, day and price.
    xbase::Table& ob = *obrot_.t;
    // KOD_K gets the register code only when it is longer than 7 characters after trimming;
    // otherwise it is written blank.
    const std::string kod_k = core::ALLTRIM(kod_kasa).size() > 7 ? kod_kasa : std::string();
    // The key follows the row written below: code, date, "r", "VEDUV" and the price as 8.2 text.
    const std::string klucz = kod + l.data + "r" + "VEDUV" + cena.str(8, 2);
    bool zapisany = false;
    if (z_paczki) {
        // The row is the package document's.
    } else if (korvel_ && korvel_->obrot) {
        korvel_->obrot({kod, l.data, l.vat, kod_k, cena, cena_z, l.ilosc});
    } else if (const auto znany = jednostka_ ? obroty_rek_.find(klucz) : obroty_rek_.end();
               znany != obroty_rek_.end()) {
        // A row this unit found before (its KOD_K written then).
        const std::uint32_t r = znany->second;
        // The row's recount is marked whether the quantity was deferred or written.
        if (!odloz(ilosc_obrotow_, obrot_, r, fo.ILOSC, l.ilosc)) {
            if (ob.eof() || ob.recno() != r) ob.go(r);
            if (zablokuj(ob)) {
                obrot_.ustaw(fo.ILOSC, obrot_.liczba(fo.ILOSC) + l.ilosc);
                obrot_.ustaw(fo.KOD_K, kod_k);
                zapisz_rekord(ob);
                zwolnij_rekord(ob);
            }
        }
        do_przeliczenia(kod, l.data, r);
    } else if (wiersz_obrotu(klucz)) {
        if (zablokuj(ob)) {
            obrot_.ustaw(fo.ILOSC, obrot_.liczba(fo.ILOSC) + l.ilosc);
            obrot_.ustaw(fo.KOD_K, kod_k);
            zapisany = true;
        }
    } else if (dopisz_rekord(ob)) {
        obrot_.ustaw(fo.KOD, kod);
        obrot_.ustaw(fo.DATA, l.data);
        obrot_.ustaw(fo.RO, "r");
        obrot_.ustaw(fo.TRESC, "VEDUV");
        obrot_.ustaw(fo.CENA_D, cena);
        obrot_.ustaw(fo.CENA_Z, cena_z);
        // A new row starts with DOWOD "  1", the sold quantity and a zero ROZNICA.
        obrot_.ustaw(fo.DOWOD, "  1");
        obrot_.ustaw(fo.VAT, l.vat);
        obrot_.ustaw(fo.ILOSC, l.ilosc);
        obrot_.ustaw(fo.ROZNICA, Decimal(0, 2));
        obrot_.ustaw(fo.KOD_K, kod_k);
        zapisany = true;
    }
    if (zapisany) {
        zapisz_rekord(ob);
        // The row is marked for the stock recount before its lock is released.
        do_przeliczenia(kod, l.data, ob.recno());
        zwolnij_rekord(ob);
    }
    daty_.insert(l.data);
    // The date's hourly record.
    xbase::Table& g = *godziny_.t;
    // Hourly records are remembered per date for the whole run, not per unit.
    auto it = godziny_rek_.find(l.data);
    if (it == godziny_rek_.end()) {
        if (g.seek(l.data, false, true)) {
            it = godziny_rek_.emplace(l.data, g.recno()).first;
        } else if (g.append_blank() == xbase::LockStatus::Ok) {
            godziny_.ustaw("DATA", l.data);
            zapisz_rekord(g);
            it = godziny_rek_.emplace(l.data, g.recno()).first;
        }
    }
    // Only a receipt's first stored line may move GODZINA, which keeps the latest receipt time of
    // the day.
    if (it != godziny_rek_.end() && nowy_paragon) {
        g.go(it->second);
        if (l.godzina > godziny_.tekst("GODZINA")) {
            godziny_.ustaw("GODZINA", l.godzina);
            zapisz_rekord(g);
        }
    }
    // Left on the line written (nothing above moved it unless a card was there).
    if (h.recno() != rekord) h.go(rekord);
    return rekord;
}

// --- discounted receipts ---------------------------------------------------------

namespace {
// The position as 3-wide text, the way it is stored in the discount and card records and used in
// their keys.
std::string pozycja3(Decimal p) { return p.str(3, 0); }
}  // namespace

// Copies the line into RABATY, adds it to the receipt's RABAT_NR record (key date, time, register,
// receipt), and marks the history line KARTA "R". Does nothing unless both tables can be held by
// the unit.
void Przebieg::rabat_linii(std::uint32_t rekord) {
    if (!trzymaj(rabaty_) || !trzymaj(rabat_nr_)) return;
    xbase::Table& h = *historia_.t;
    h.go(rekord);
    const std::string data = historia_.tekst("DATA"), godzina = historia_.tekst("GODZINA"),
                      kasa = historia_.tekst("KASA"), paragon = historia_.tekst("PARAGON");
    const Decimal wartosc = historia_.liczba("WARTOSC"), rabat = historia_.liczba("RABAT");
    if (dopisz_rekord(*rabaty_.t)) {
        rabaty_.ustaw("DATA", data);
        rabaty_.ustaw("GODZINA", godzina);
        rabaty_.ustaw("KASA", kasa);
        rabaty_.ustaw("PARAGON", paragon);
        rabaty_.ustaw("KOD", historia_.tekst("KOD"));
        rabaty_.ustaw("CENA", historia_.liczba("CENA"));
        rabaty_.ustaw("ILOSC", historia_.liczba("ILOSC"));
        rabaty_.ustaw("WARTOSC", wartosc);
        rabaty_.ustaw("RABAT_KW", rabat);
        rabaty_.ustaw("POZYCJA", pozycja3(historia_.liczba("POZYCJA")));
        zwolnij_rekord(*rabaty_.t);
    }
    xbase::Table& rn = *rabat_nr_.t;
    const std::string klucz = data + godzina + kasa + paragon;
    if (rn.seek(klucz, false, true)) {
        if (zablokuj(rn)) {
            rabat_nr_.ustaw("WARTOSC", rabat_nr_.liczba("WARTOSC") + wartosc);
            rabat_nr_.ustaw("RABAT_KW", rabat_nr_.liczba("RABAT_KW") + rabat);
            zwolnij_rekord(rn);
        }
    } else if (dopisz_rekord(rn)) {
        rabat_nr_.ustaw("KASA", kasa);
        rabat_nr_.ustaw("DATA", data);
        rabat_nr_.ustaw("PARAGON", paragon);
        rabat_nr_.ustaw("GODZINA", godzina);
        rabat_nr_.ustaw("WARTOSC", wartosc);
        rabat_nr_.ustaw("RABAT_KW", rabat);
        zwolnij_rekord(rn);
    }
    h.go(rekord);
    historia_.ustaw("KARTA", "R");
    zapisz_rekord(h);
}

// A line first taken for a discounted receipt and then found to be a card
// receipt's: its discount records go, so that it counts once, as a card line.
void Przebieg::cofnij_rabat(std::uint32_t rekord) {
    if (!trzymaj(rabaty_) || !trzymaj(rabat_nr_)) return;
    xbase::Table& h = *historia_.t;
    h.go(rekord);
    const std::string data = historia_.tekst("DATA"), godzina = historia_.tekst("GODZINA"),
                      kasa = historia_.tekst("KASA"), paragon = historia_.tekst("PARAGON");
    const Decimal wartosc = historia_.liczba("WARTOSC"), rabat = historia_.liczba("RABAT");
    const std::string klucz = data + godzina + kasa + paragon;
    xbase::Table& r = *rabaty_.t;
    // The line's own RABATY record is found by the receipt key and its 3-wide position.
    if (r.seek(klucz + pozycja3(historia_.liczba("POZYCJA")), false, true) && zablokuj(r)) {
        r.delete_record();
        zwolnij_rekord(r);
    }
    // Sought after the delete; deleted records are hidden, so only other lines of the receipt
    // count.
    const bool zostaly = r.seek(klucz);
    xbase::Table& rn = *rabat_nr_.t;
    if (rn.seek(klucz, false, true) && zablokuj(rn)) {
        if (zostaly) {
            rabat_nr_.ustaw("WARTOSC", rabat_nr_.liczba("WARTOSC") - wartosc);
            rabat_nr_.ustaw("RABAT_KW", rabat_nr_.liczba("RABAT_KW") - rabat);
        } else {
            rn.delete_record();
        }
        zwolnij_rekord(rn);
    }
    h.go(rekord);
    historia_.ustaw("KARTA", " ");
    zapisz_rekord(h);
}

// --- card lines ---------------------------------------------------------------------

void Przebieg::karta_linii(std::uint32_t rekord, bool licz_klienta, const std::string& numer, int rabat_pr) {
    // Records one card line: the day's card totals, the line's KARTY record, the receipt's
    // KARTY_NR record, then the points change. licz_klienta is true only for the receipt's first
    // card line, so ILE_KART counts receipts, not lines.
    if (!trzymaj(karty_) || !trzymaj(karty_nr_)) return;
    xbase::Table& h = *historia_.t;
    h.go(rekord);
    const std::string data = historia_.tekst("DATA"), godzina = historia_.tekst("GODZINA"),
                      kasa = historia_.tekst("KASA"), paragon = historia_.tekst("PARAGON");
    const Decimal wartosc = historia_.liczba("WARTOSC"), rabat = historia_.liczba("RABAT");
    const Decimal pkt = historia_.liczba("PUNKTY");

    // 1. The day's card sales.
    auto it = godziny_rek_.find(data);
    xbase::Table& g = *godziny_.t;
    if (it == godziny_rek_.end()) {
        if (g.seek(data, false, true))
            it = godziny_rek_.emplace(data, g.recno()).first;
        else if (g.append_blank() == xbase::LockStatus::Ok) {
            godziny_.ustaw("DATA", data);
            g.commit();
            it = godziny_rek_.emplace(data, g.recno()).first;
        }
    }
    if (it != godziny_rek_.end()) {
        g.go(it->second);
        godziny_.ustaw("KARTY", godziny_.liczba("KARTY") + wartosc);
        if (licz_klienta) godziny_.ustaw("ILE_KART", godziny_.liczba("ILE_KART") + Decimal::whole(1));
        zapisz_rekord(g);
    }

    // 2. The line.
    h.go(rekord);
    historia_.ustaw("KARTA", "*");
    zapisz_rekord(h);
    if (!dopisz_rekord(*karty_.t)) return;
    karty_.ustaw("DATA", data);
    karty_.ustaw("GODZINA", godzina);
    karty_.ustaw("KASA", kasa);
    karty_.ustaw("PARAGON", paragon);
    karty_.ustaw("KOD", historia_.tekst("KOD"));
    karty_.ustaw("CENA", historia_.liczba("CENA"));
    karty_.ustaw("ILOSC", historia_.liczba("ILOSC"));
    karty_.ustaw("WARTOSC", wartosc);
    karty_.ustaw("RABAT_KW", rabat);
    karty_.ustaw("POZYCJA", pozycja3(historia_.liczba("POZYCJA")));
    if (punkty_) karty_.ustaw("PUNKTY", pkt);
    zwolnij_rekord(*karty_.t);

    // 3. The receipt's card record.
    xbase::Table& kn = *karty_nr_.t;
    const std::string klucz = data + godzina + kasa + paragon;
    Decimal przed(0, 0);
    bool jest;
    if (kn.seek(klucz)) {
        if (!zablokuj(kn)) return;
        // The receipt's points before this line, so only the change goes to the card's balance.
        przed = karty_nr_.liczba("PUNKTY_W") + karty_nr_.liczba("PUNKTY_S");
        karty_nr_.ustaw("WARTOSC", karty_nr_.liczba("WARTOSC") + wartosc);
        karty_nr_.ustaw("RABAT_KW", karty_nr_.liczba("RABAT_KW") + rabat);
        jest = true;
    } else {
        if (!dopisz_rekord(kn)) return;
        karty_nr_.ustaw("KASA", kasa);
        karty_nr_.ustaw("DATA", data);
        karty_nr_.ustaw("PARAGON", paragon);
        karty_nr_.ustaw("GODZINA", godzina);
        karty_nr_.ustaw("NUMER", numer);
        karty_nr_.ustaw("RABAT_PR", Decimal::whole(rabat_pr));
        karty_nr_.ustaw("WARTOSC", wartosc);
        karty_nr_.ustaw("RABAT_KW", rabat);
        jest = false;
    }
    (void)jest;
    if (punkty_) {
        karty_nr_.ustaw("PUNKTY_S", karty_nr_.liczba("PUNKTY_S") + pkt);
        const Decimal w = karty_nr_.liczba("WARTOSC");
        // Below the minimum the receipt has no value points, whichever
        // register family it came from.
        if (w >= pkt_minimum_)
            karty_nr_.ustaw("PUNKTY_W", Decimal::whole(pkt_ilosc_min_ +
                                                       (w - pkt_minimum_).rounded(0, Zaokraglenie::WDol).units() *
                                                           pkt_ilosc_));
        else
            karty_nr_.ustaw("PUNKTY_W", Decimal::whole(0));
    }
    const Decimal po = karty_nr_.liczba("PUNKTY_W") + karty_nr_.liczba("PUNKTY_S");
    const std::string numer_karty = karty_nr_.tekst("NUMER");
    zwolnij_rekord(kn);

    // 4, 5. The chain's points of the card and its balances.
    kn.seek(klucz);
    punkty_karty(numer_karty, po - przed);
}

// KARTY_NR stands on the receipt's record.
void Przebieg::punkty_karty(const std::string& numer_karty, Decimal zmiana) {
    // Only when points are configured, the card pattern gives a code and the PUNKTY table is open;
    // a new card gets a record with its number and code.
    if (punkty_ && wzor_karty_.kod_dl > 0 && punkty_tab_.t) {
        if (!trzymaj(punkty_tab_)) return;
        xbase::Table& p = *punkty_tab_.t;
        const std::string kod = kod_karty(wzor_karty_, numer_karty);
        bool mam = false;
        if (p.seek(kod, false, true)) {
            mam = zablokuj(p);
        } else if (dopisz_rekord(p)) {
            punkty_tab_.ustaw("KOD_K", numer_karty);
            punkty_tab_.ustaw("KOD", kod);
            mam = true;
        }
        if (mam) {
            if (!kolumna_sklepu_.empty())
                punkty_tab_.ustaw(kolumna_sklepu_, punkty_tab_.liczba(kolumna_sklepu_) + zmiana);
            punkty_tab_.ustaw("RAZEM", punkty_tab_.liczba("RAZEM") + zmiana);
            // ZOSTALO is recomputed from the new total less PREZENTY.
            punkty_tab_.ustaw("ZOSTALO", punkty_tab_.liczba("RAZEM") - punkty_tab_.liczba("PREZENTY"));
            zwolnij_rekord(p);
        }
    }
    // The hook receives the KARTY_NR alias with that table selected.
    if (stany_kart()) {
        core::obszary().select(karty_nr_.alias);
        stany_kart()(karty_nr_.alias);
    }
}

// --- hourly recount --------------------------------------------------------------------

}  // namespace detail

// Totals one date's history by hour: entries 0-23 hold each hour, entry 24 the day. A customer is
// counted when register, receipt and time change from the line before; packaging lines (STER "O")
// add no value but still count customers.
void godziny_z_historii(xbase::Table& h, const std::string& data, std::array<Decimal, 25>& wartosc,
                        std::array<std::int64_t, 25>& klienci) {
    const int fKASA = h.field_index("KASA"), fPAR = h.field_index("PARAGON"), fGODZ = h.field_index("GODZINA"),
              fDATA = h.field_index("DATA"), fSTER = h.field_index("STER"), fWART = h.field_index("WARTOSC");
    wartosc.fill(Decimal(0, 2));
    klienci.fill(0);
    if (fKASA < 0 || fPAR < 0 || fGODZ < 0 || fDATA < 0 || fWART < 0) return;
    std::string poprzedni;
    bool jest = false;
    // The seek relies on the current order putting the date first; the walk stops at the first
    // line of another date.
    for (bool b = h.seek(data); b && !h.eof() && h.raw(fDATA) == data; h.skip()) {
        std::string paragon = std::string(h.raw(fKASA)) + std::string(h.raw(fPAR)) + std::string(h.raw(fGODZ));
        const std::string_view godz = h.raw(fGODZ);
        int godzina = 0;
        std::from_chars(godz.data(), godz.data() + std::min<std::size_t>(2, godz.size()), godzina);
        // The hour is read from the first two characters of GODZINA; anything outside 0-23 counts
        // as hour 0.
        if (godzina < 0 || godzina > 23) godzina = 0;
        if (!jest || paragon != poprzedni) {
            ++klienci[godzina];
            ++klienci[24];
            poprzedni = std::move(paragon);
            jest = true;
        }
        if (fSTER < 0 || h.raw(fSTER) != "O") {
            const Decimal w = Decimal::from_field(h, fWART);
            wartosc[godzina] += w;
            wartosc[24] += w;
        }
    }
}

namespace detail {

// Rewrites GODZINA_0..24 and KLIENCI_0..24 from the history for each date touched since the last
// recount, then forgets those dates; it also arms the tone played when the run ends.
void Przebieg::POL_GODZINY() {
    if (daty_.empty()) return;
    dzwiek_ = true;
    xbase::Table& h = *historia_.t;
    xbase::Table& g = *godziny_.t;
    for (const std::string& data : daty_) {
        std::array<Decimal, 25> wartosc;
        std::array<std::int64_t, 25> klienci{};
        godziny_z_historii(h, data, wartosc, klienci);
        auto it = godziny_rek_.find(data);
        if (it != godziny_rek_.end()) {
            g.go(it->second);
        } else if (g.seek(data, false, true)) {
        } else {
            if (g.append_blank() != xbase::LockStatus::Ok) continue;
            godziny_.ustaw("DATA", data);
        }
        for (int i = 0; i <= 24; ++i) {
            godziny_.ustaw("GODZINA_" + std::to_string(i), wartosc[i]);
            godziny_.ustaw("KLIENCI_" + std::to_string(i), Decimal::whole(klienci[i]));
        }
        g.commit();
    }
    daty_.clear();
}

// --- ELZAB registers ---------------------------------------------------------------------

namespace {

// The receipt line's date ("yy-mm-dd" -> "20yymmdd") and time ("hh:mm" -> "hhmm").
std::string data_elzab(std::string_view p) {
    // Example: "24-03-15" gives "20240315"; a shorter field is padded with spaces to 8.
    std::string d = "20";
    d += p.substr(0, std::min<std::size_t>(2, p.size()));
    if (p.size() >= 5) d += p.substr(3, 2);
    if (p.size() >= 8) d += p.substr(6, 2);
    d.resize(8, ' ');
    return d;
}
std::string czas_elzab(std::string_view p) {
    // Example: "09:41" gives "0941"; a shorter field is padded with spaces to 4.
    std::string c(p.substr(0, std::min<std::size_t>(2, p.size())));
    if (p.size() >= 5) c += p.substr(3, 2);
    c.resize(4, ' ');
    return c;
}

int rodzaj(std::string_view linia) { return static_cast<int>(calkowita(ELEMENT(linia, 1))); }
int rodzaj(const Pola& pole) { return static_cast<int>(calkowita(pole(1))); }

}  // namespace

// Builds a receipt line from an ELZAB line's fields: 2 receipt, 3 fiscal number, 4 position, 5 the
// sign flag, 6 item, 7 quantity, 8 value, 9 date, 10 time, 11 VAT index, 14 value before discount.
LiniaParagonu Przebieg::linia_elzab(const Pola& pole, char kasa) {
    LiniaParagonu l;
    l.kasa = kasa;
    l.data = data_elzab(pole(9));
    l.paragon = paragon_tekst(calkowita(pole(2)));
    l.godzina = czas_elzab(pole(10));
    l.pozycja = static_cast<int>(calkowita(pole(4)));
    l.fiskalny = fiskalny_tekst(pole(3));
    const std::int64_t indeks_vat = calkowita(pole(11));
    // VAT indices 5 and 7 give "ZW"; others are looked up in the rate list.
    l.vat = indeks_vat == 5 || indeks_vat == 7 ? std::string("ZW") : etykieta_vat(static_cast<std::size_t>(indeks_vat));
    // Values come in hundredths: a field of "1250" gives 12.50.
    const Decimal wartosc = Decimal::divide(dziesietna(pole(8)), Decimal::whole(100), 2);
    const Decimal ilosc = dziesietna(pole(7)).rounded(3);
    const Decimal przed_rabatem = Decimal::divide(dziesietna(pole(14)), Decimal::whole(100), 2);
    l.rabat = przed_rabatem - wartosc;
    const Decimal cena_przed = Decimal::divide(przed_rabatem, ilosc, 2);
    l.wartosc = wartosc;
    l.ilosc = ilosc;
    // A field 5 of "1" turns value and quantity negative.
    if (core::ALLTRIM(pole(5)) == "1") {
        l.wartosc = -wartosc;
        l.ilosc = -ilosc;
    }
    l.numer_towaru = core::pad_left(std::to_string(calkowita(pole(6))), 5);
    // The price: the card's register price when it makes the value, else value / quantity.
    Decimal cena = Decimal::divide(l.wartosc, l.ilosc, 2).abs();
    const bool jest = karta(l.numer_towaru);
    // The lookup is kept for zapisz_linie, which then skips a second seek.
    szukana_karta_.emplace(l.numer_towaru, jest ? ma_.t->recno() : 0u);
    if (jest) {
        const Decimal ck = ma_.liczba(pola_karty_->CENA_KASA);
        if ((ck * l.ilosc).rounded(2) == l.wartosc) cena = ck.rounded(2);
    }
    l.cena = cena;
    // Without a discount the undiscounted price is the price itself; otherwise the pre-discount
    // value divided by the quantity.
    l.bez_rabatu = l.rabat.is_zero() ? cena : cena_przed;
    return l;
}

void Przebieg::elzab(const Kasa& k) {
    // The register's file is ODCZYTY\Z_KASY.<n>; a missing or unopenable file skips the register
    // without counting it.
    const std::filesystem::path plik = katalog_sklepu() / "ODCZYTY" / ("Z_KASY." + std::to_string(k.numer));
    if (!sys::file_exists(plik)) return;
    auto otwarty = sys::open_file(plik, sys::Access::Read, sys::Share::DenyWrite);
    if (otwarty.status != sys::OpenStatus::Ok) return;
    const sys::File& f = otwarty.file;
    ++wynik_.kasy;
    // The register's character is its number as a digit, registers being 1-5 from KONFIG.
    const char kasa = static_cast<char>('0' + k.numer);

    // The receipt line's keys.
    struct Klucz {
        std::string data, paragon, godzina;
        int pozycja = 0;
        bool znany = false;  // the history holds lines of this receipt
    };
    // The time is replaced by the time of the receipt's first line in the history when the receipt
    // is known, so every line of a receipt shares one key.
    auto klucz_linii = [&](const Pola& pole) {
        Klucz c;
        c.data = data_elzab(pole(9));
        c.paragon = paragon_tekst(calkowita(pole(2)));
        c.godzina = czas_elzab(pole(10));
        c.pozycja = static_cast<int>(calkowita(pole(4)));
        if (auto t = czas_paragonu(c.data + kasa + c.paragon)) {
            c.godzina = *t;
            c.znany = true;
        }
        return c;
    };
    // The history key of one line: date, register, receipt, time and the 3-wide position.
    auto pelny_klucz = [&](const Klucz& c) {
        return c.data + kasa + c.paragon + c.godzina + Decimal::whole(c.pozycja).str(3, 0);
    };

    std::string karta_paragon;  // the current card receipt
    int karta_rabat = 0;
    std::string karta_numer;
    std::string rabat_paragon;  // the current discounted receipt
    bool rabat_traktowany = false;
    std::optional<Klucz> ostatnia;  // the last receipt line read (its receipt's key)

    // Where reading resumes.
    CzytnikWstecz wstecz(f);
    // Reading stops at the end of the last complete line, so a line still being written is left
    // for the next run.
    const std::uint64_t koniec = wstecz.koniec_pelnych();
    std::uint64_t od = 0;
    // The last receipt line read was not stored by this run: it was here
    // already, or its day's effects are the package's. A "+" register's
    // card record after it has nothing to treat.
    bool bez_skutkow = false;
    std::optional<std::string> linia_wznowienia;
    // Refills the duplicate window with up to four "$" lines ending at or before the resume point,
    // oldest first, so a repeated line right after the resume is still refused.
    auto okno_przed = [&](std::uint64_t do_) {
        // The line ending at do_ and up to three "$" lines before it.
        CzytnikWstecz w(f);
        std::vector<std::string> linie;
        while (auto l = w.poprzednia()) {
            if (l->koniec > do_) continue;
            if (l->tekst.empty() || l->tekst[0] != '$') continue;
            linie.push_back(l->tekst);
            if (linie.size() == 4) break;
        }
        for (auto i = linie.rbegin(); i != linie.rend(); ++i) CZY2_POPRAWNE(*i);
    };
    // With a marker, reading resumes right after its line; that line was handled by an earlier
    // run, so a card record that follows it has nothing to treat.
    if (auto z = czytaj_znacznik(plik)) {
        if (auto po = po_znaczniku(f, *z)) {
            od = *po;
            linia_wznowienia = z->linia;
            bez_skutkow = true;
        }
    } else if (const auto& g = gorna_historii(); g && g->empty()) {
        // No marker and no line in the history: the whole file is new.
    } else {
        // No marker yet: the last line of the file the history holds, of a
        // day whose sales the registers brought. The receipts of a day a
        // package brought say nothing of how far this import read: days
        // before them may still wait.
        CzytnikWstecz w(f);
        // Scans back from the file's end for the last receipt line (kind 0 or 1) of a non-package
        // day whose receipt and exact line the history holds.
        while (auto l = w.poprzednia()) {
            if (l->tekst.empty() || l->tekst[0] != '$') continue;
            const int r = rodzaj(l->tekst);
            if (r != 0 && r != 1) continue;
            // A receipt the history holds no line of has none of its lines there.
            const Klucz c = klucz_linii(Pola(l->tekst));
            if (sales::z_paczki(dni_paczki_, c.data, k.numer)) continue;
            if (c.znany && w_historii(pelny_klucz(c))) {
                od = l->koniec;
                linia_wznowienia = l->tekst;
                break;
            }
        }
    }
    // The card receipt and discounted receipt open at the resume point are restored from KARTY_NR
    // and the history's KARTA, so their continuing lines are treated as before.
    if (linia_wznowienia) {
        if (od > 0) okno_przed(od);
        const std::string& l = *linia_wznowienia;
        if (!l.empty() && l[0] == '$' && (rodzaj(l) == 0 || rodzaj(l) == 1)) {
            const Klucz c = klucz_linii(Pola(l));
            ostatnia = c;
            // KARTY_NR's key is date, time, register, receipt.
            if (karty_nr_.t->seek(c.data + c.godzina + kasa + c.paragon)) {
                karta_paragon = c.paragon;
                karta_numer = karty_nr_.tekst("NUMER");
                karta_rabat = static_cast<int>(karty_nr_.liczba("RABAT_PR").units());
            }
            if (historia_.t->seek(pelny_klucz(c)) && historia_.tekst("KARTA") == "R") {
                rabat_paragon = c.paragon;
                rabat_traktowany = true;
            }
        }
    }

    ramka(k.numer);
    // A table that cannot be held interrupts the run; wykonaj then undoes everything.
    if (!zacznij_jednostke(plik)) return;

    CzytnikNaprzod czytnik(f, od, koniec);
    std::string_view linia;
    std::uint64_t po = od;
    Znacznik znacznik;
    std::uint64_t od_zapisu = 0;
    int punkty = 0;  // commit points in the open unit
    bool przeczytana = false;
    Uzytecznosc uzytecznosc;
    while (czytnik.nastepna(linia, po)) {
        if (przerwany_) return;
        // The bar shows bytes read of the bytes from the resume point to the end of the complete
        // lines.
        postep(po - od, koniec - od);
        // A line too long is noted and counted among the file's lines, never among its good ones.
        if (czytnik.za_dluga()) {
            za_dluga_linia(k.numer, czytnik);
            ++uzytecznosc.linie;
            continue;
        }
        if (!linia.empty()) {
            // Every 20000 non-empty lines is a commit point and every fifth one ends the unit, so
            // a unit spans 100000 lines; the marker written then is the line before the current
            // one, so the unit holds whole lines.
            if (od_zapisu >= kZnacznikCo) {
                // A commit point: the running stock worked out, the gathered
                // records and keys written; every fifth ends the unit too
                // (the marker moves to it, the tables reach the disk).
                od_zapisu = 0;
                if (++punkty < kPunktowWJednostce) {
                    zatwierdz();
                } else {
                    zakoncz_jednostke(plik, &znacznik);
                    punkty = 0;
                    if (!zacznij_jednostke(plik)) return;
                }
            }
            // The marker follows each non-empty line with its end offset, but is written only when
            // a unit ends.
            znacznik.linia.assign(linia);
            znacznik.koniec = po;
            przeczytana = true;
            ++od_zapisu;
        }
        if (!linia.empty()) ++uzytecznosc.linie;
        // Only lines starting with "$" carry data; others are counted but ignored.
        if (linia.empty() || linia[0] != '$') continue;
        if (!CZY2_POPRAWNE(linia)) continue;
        const Pola pole(linia);
        // A malformed line is noted with its text and skipped; the rest of the file is still read.
        if (auto blad = blad_linii_elzab(pole)) {
            uwaga(k.numer, *blad + std::string(", linia pominięta"_mz), linia);
            continue;
        }
        ++uzytecznosc.dobre;
        const int r = rodzaj(pole);
        // Kind 3 is a card record: it names the card receipt, its discount percent and the card
        // number for the lines that follow.
        if (r == 3) {
            karta_paragon = paragon_tekst(calkowita(pole(2)));
            karta_rabat = static_cast<int>(calkowita(pole(4)));
            karta_numer = core::ALLTRIM(pole(5));
            // A "+" register writes the card record after the receipt's lines.
            if (!bez_skutkow && k.sigma == '+' && ostatnia) {
                const std::string klucz4 = ostatnia->data + kasa + karta_paragon + ostatnia->godzina;
                std::vector<std::uint32_t> rekordy;
                xbase::Table& h = *historia_.t;
                for (bool b = h.seek(klucz4); b && !h.eof(); h.skip()) {
                    const std::string klucz = historia_.tekst("DATA") + historia_.tekst("KASA") +
                                              historia_.tekst("PARAGON") + historia_.tekst("GODZINA");
                    if (klucz != klucz4) break;
                    rekordy.push_back(h.recno());
                }
                bool pierwsza = true;
                for (std::uint32_t rek : rekordy) {
                    h.go(rek);
                    if (historia_.liczba("ILOSC").is_zero()) continue;
                    if (historia_.tekst("KARTA") == "R") cofnij_rabat(rek);
                    karta_linii(rek, pierwsza, karta_numer, karta_rabat);
                    pierwsza = false;
                }
                // The receipt's lines are card lines now, so no later line of it is treated as
                // discounted.
                if (rabat_paragon == karta_paragon) rabat_paragon.clear();
            }
            continue;
        }
        // Only kinds 0 and 1 are receipt lines; every other kind is skipped.
        if (r != 0 && r != 1) continue;

        // A receipt line. One the history holds already (a package brought
        // it, or a run read it before) is here: never stored again. Only a
        // receipt known from before is looked for, at its first line read
        // here: the lines that follow one this run stored are new.
        const Klucz c = klucz_linii(pole);
        ostatnia = c;
        // The receipt being stored now is never sought, so its later lines are not mistaken for
        // stored ones.
        if (c.znany && c.data + kasa + c.paragon != klucz_paragonu_ && w_historii(pelny_klucz(c))) {
            bez_skutkow = true;
            if (sales::z_paczki(dni_paczki_, c.data, k.numer)) wynik_.dni_z_paczki[c.data].insert(k.numer);
            continue;
        }
        LiniaParagonu l = linia_elzab(pole, kasa);
        l.godzina = c.godzina;
        // Only a receipt's first line is new: once it is stored, czas_paragonu finds the receipt
        // from memory and its next lines come back as known.
        const bool nowy = !c.znany;
        const auto rekord = zapisz_linie(l, nowy, k.numer);
        if (!rekord) continue;
        // A day whose sales a package brought: the line goes to the history
        // only, its card and discount records came with the package too.
        bez_skutkow = sales::z_paczki(dni_paczki_, l.data, k.numer);
        if (bez_skutkow) continue;

        // A line of the current card receipt becomes a card line; any other receipt may be a
        // discounted one.
        if (l.paragon != karta_paragon) {
            // Discounted receipts.
            if (l.paragon != rabat_paragon) rabat_traktowany = false;
            if (!l.rabat.is_zero()) rabat_paragon = l.paragon;
            if (l.paragon == rabat_paragon) {
                if (!rabat_traktowany) {
                    // At the first discounted line, every earlier line of the receipt up to this
                    // one gets its discount record; after that each line gets one on its own.
                    std::vector<std::uint32_t> rekordy;
                    xbase::Table& h = *historia_.t;
                    const std::string klucz4 = l.data + kasa + l.paragon + l.godzina;
                    for (bool b = h.seek(klucz4); b && !h.eof(); h.skip()) {
                        if (historia_.tekst("DATA") + historia_.tekst("KASA") + historia_.tekst("PARAGON") +
                                historia_.tekst("GODZINA") !=
                            klucz4)
                            break;
                        rekordy.push_back(h.recno());
                        if (h.recno() == *rekord) break;
                    }
                    for (std::uint32_t rek : rekordy) rabat_linii(rek);
                    rabat_traktowany = true;
                } else {
                    rabat_linii(*rekord);
                }
            }
        } else {
            karta_linii(*rekord, nowy, karta_numer, karta_rabat);
        }
    }
    // An interrupted file ends here with its unit still open, for porzuc to undo.
    if (przerwany_) return;
    // The marker moves only when at least one line was read.
    zakoncz_jednostke(plik, przeczytana ? &znacznik : nullptr);
    bez_dobrej_linii(k.numer, uzytecznosc);
    koniec_ramki();
}

// --- preparation and the run ---------------------------------------------------------------

namespace {

std::string czytaj_plik(const std::filesystem::path& p) {
    // A missing file reads as an empty string.
    std::ifstream f(sys::resolve_path(p), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

}  // namespace

WynikOdczytu Przebieg::wykonaj() {
    // A failed preparation returns its state (missing or busy table) with nothing read.
    if (!przygotuj()) return wynik_;
    // Each unit takes the holds it needs.
    pusc_calosci();
    for (std::size_t i = 0; i < kasy_.size() && !przerwany_; ++i) {
        // Registers marked "P" are read as Posnet, every other one as ELZAB; the loop stops at the
        // first interruption.
        if (kasy_[i].sigma == 'P')
            ODCZYT_PLIKOW_POSNET(i);
        else
            elzab(kasy_[i]);
    }
    if (przerwany_) {
        porzuc();
        return wynik_;
    }
    zakoncz();
    return wynik_;
}

void Przebieg::zakoncz() {
    // The whole-file locks go after their recount, then the hourly totals are rewritten; the tone
    // sounds only with a console, without KORVEL and when the hourly recount ran.
    pusc_calosci();
    POL_GODZINY();
    if (dzwiek_ && console::has_console() && !korvel_) core::TON();
    historia_.t->unlock_all();
    godziny_.t->unlock_all();
    // The card-system hook is given the station's KADRY directory.
    if (zapis_w_karcie()) zapis_w_karcie()(kadry_);
}

bool Przebieg::przygotuj() {
    core::RunState& rs = core::rs();
    auto& wa = core::obszary();
    const std::string sc = rs.SCIEZKA;
    auto otworz = [&](Tab& tab, const std::string& plik, const std::string& alias, bool indeks,
                      const std::string& porzadek) {
        wa.select(0);
        core::OpcjeOtwarcia o = core::otwarcie_w_tle();
        o.alias = alias;
        o.indeks = indeks;
        if (!core::OTWORZ_DBF(plik, true, kCzekaj, o)) {
            wynik_.stan = StanOdczytu::BrakTabeli;
            wynik_.tabela = std::filesystem::path(plik).filename().string();
            return false;
        }
        obszary_.push_back(wa.selected());
        tab.t = wa.table();
        tab.alias = alias;
        if (!porzadek.empty()) tab.t->set_order(porzadek);
        return true;
    };

    // 1. The rate list and today's VAT table.
    {
        // A day verified before the shop's registers took the 2019 letters
        // reads the old rate list.
        const bool stare = !data_weryfikacji_.empty() && PRZED_ZMIANA_VAT_2019(data_weryfikacji_);
        const std::string fis =
            korvel_ ? std::string() : czytaj_plik(rs.ZMIANA_VAT_2019 && !stare ? "ELZABNOW.FIS" : "ELZAB.FIS");
        if (korvel_) stawki_ = korvel_->stawki;
        // The rate list follows the first six characters of the .FIS file up to the line end,
        // colon-separated and trimmed: "A : B" gives "A" and "B".
        std::string reszta = fis.size() > 6 ? fis.substr(6) : std::string();
        reszta = reszta.substr(0, reszta.find_first_of("\r\n"));
        std::size_t p = 0;
        while (p < reszta.size()) {
            std::size_t q = reszta.find(':', p);
            stawki_.push_back(core::ALLTRIM(reszta.substr(p, q == std::string::npos ? std::string::npos : q - p)));
            if (q == std::string::npos) break;
            p = q + 1;
        }
        pierwsza_stawka_ = core::U_TAB_VATU(data_weryfikacji_.empty() ? dzis_tekst_ : data_weryfikacji_).stawki[0];
    }
    // 2. The registers.
    {
        Tab konfig;
        if (!otworz(konfig, sc + "KONFIG", "KONFIG_ODCZYT", false, "")) return false;
        konfig.t->go_top();
        if (!konfig.t->eof())
            for (int n = 1; n <= 5; ++n) {
                const std::string kn = core::ALLTRIM(konfig.tekst("K_" + std::to_string(n)));
                if (kn.empty()) continue;
                const std::string s = konfig.tekst("SIGMA_" + std::to_string(n));
                kasy_.push_back({n, s.empty() ? ' ' : s[0]});
            }
        wa.close(obszary_.back());
        obszary_.pop_back();
    }
    // 3. The station's card-system directory.
    {
        Tab polska;
        if (!otworz(polska, "POLSKA", "POLSKA_ODCZYT", false, "")) return false;
        // The station's KADRY comes from the first POLSKA row naming it; no row leaves it empty.
        for (polska.t->go_top(); !polska.t->eof(); polska.t->skip())
            if (core::ALLTRIM(polska.tekst("STANOWISKO")) == rs.XSTACJA) {
                kadry_ = core::ALLTRIM(polska.tekst("KADRY"));
                break;
            }
        wa.close(obszary_.back());
        obszary_.pop_back();
    }
    // 4. The history, and its retention.
    if (!otworz(historia_, sc + "HISTORIA", "HISTORIA", true, "HISTORIA")) return false;
    {
        // Lines are kept 14 days, or the number in CZAS_PAR.QL when larger.
        int dni = 14;
        if (sys::file_exists("CZAS_PAR.QL"))
            dni = std::max<int>(14, static_cast<int>(calkowita(czytaj_plik("CZAS_PAR.QL"))));
        const std::string granica = dzis_.plus_days(-dni).text();
        historia_.t->go_top();
        // When the first history record by the HISTORIA order is older than the limit, the history
        // is reopened exclusively, older lines are deleted and packed, and it is opened shared
        // again; an exclusive open that fails skips the purge.
        if (data_weryfikacji_.empty() && !historia_.t->eof() && historia_.tekst("DATA") < granica) {
            wa.close(obszary_.back());
            obszary_.pop_back();
            historia_.t = nullptr;
            historia_.pola.clear();
            wa.select(0);
            core::OpcjeOtwarcia o = core::otwarcie_w_tle();
            o.indeks = true;
            if (core::OTWORZ_DBF(sc + "HISTORIA", false, 0, o)) {
                xbase::Table* t = wa.table();
                const int fd = t->field_or_throw("DATA");
                t->set_order(0);
                for (t->go_top(); !t->eof(); t->skip())
                    if (t->text(fd) < granica) t->delete_record();
                t->pack();
                wa.close();
            }
            if (!otworz(historia_, sc + "HISTORIA", "HISTORIA", true, "HISTORIA")) return false;
        }
    }
    // 5, 6. Cards and points.
    if (!otworz(karty_, sc + "KARTY", "KARTY", true, "")) return false;
    if (!otworz(karty_nr_, sc + "KARTY_NR", "KARTY_NR", true, "KARTY_NR")) return false;
    if (sys::file_exists("KONF_PKT.DBF")) {
        Tab k;
        if (!otworz(k, "KONF_PKT", "KONF_PKT_ODCZYT", false, "")) return false;
        k.t->go_top();
        // The presence of KONF_PKT turns points on, even when it holds no record.
        punkty_ = true;
        if (!k.t->eof()) {
            pkt_minimum_ = k.liczba("WARTOSC");
            pkt_ilosc_ = k.liczba("ILOSC").rounded(0).units();
            pkt_ilosc_min_ = k.liczba("ILOSC_MIN").rounded(0).units();
        }
        wa.close(obszary_.back());
        obszary_.pop_back();
    }
    if (sys::file_exists("CFGKART.DBF")) {
        Tab k;
        if (!otworz(k, "CFGKART", "CFGKART_ODCZYT", false, "")) return false;
        k.t->go_top();
        if (!k.t->eof()) wzor_karty_ = rozbierz_wzor(k.tekst("WZOR"));
        wa.close(obszary_.back());
        obszary_.pop_back();
    }
    if (!otworz(punkty_tab_, "PUNKTY", "PUNKTY", true, "KOD")) return false;
    kolumna_sklepu_ = "S_" + sklep_;
    // The shop's own column in PUNKTY is S_<shop>; without it only RAZEM and ZOSTALO change.
    if (punkty_tab_.pole(kolumna_sklepu_) < 0) kolumna_sklepu_.clear();
    // 7. The rest.
    const std::string n = std::to_string(rs.NRMAG);
    if (!otworz(rabaty_, sc + "RABATY", "RABATY", true, "")) return false;
    rabaty_.t->set_hide_deleted(true);
    if (!otworz(maga_, sc + rs.MAGA, rs.MAGA, false, "")) return false;
    maga_.t->go_top();
    // The stocktaking date is DATAR of the stock table's first record; without it eight spaces, so
    // every row counts as after it.
    data_spisu_ = maga_.t->eof() || maga_.pole("DATAR") < 0 ? std::string(8, ' ') : maga_.tekst("DATAR");
    if (!otworz(rap_fisk_, sc + "RAP_FISK", "RAP_FISK", true, "")) return false;
    if (!otworz(godziny_, sc + "GODZINY", "GODZINY", true, "GODZINY")) return false;
    if (!otworz(obrot_, sc + rs.OBROT, rs.OBROT, true, rs.OBROT)) return false;
    if (!otworz(rabat_nr_, sc + "RABAT_NR", "RABAT_NR", true, "")) return false;
    // A discounted receipt's record that a card or a verification took back
    // is deleted: it is found no more.
    rabat_nr_.t->set_hide_deleted(true);
    // The goods cards use the order "KO" plus the store number.
    if (!otworz(ma_, sc + rs.KARTOTEKA, "MA", true, "KO" + n)) return false;
    // Orders of the tables opened with their unnamed single order.
    for (Tab* t : {&karty_, &rabaty_, &rap_fisk_, &rabat_nr_})
        if (t->t->order() == 0 && !t->t->orders().empty()) t->t->set_order(1);
    // 8. The history and the hourly table held for the run.
    if (!probuj([&] { return godziny_.t->lock_file() == xbase::LockStatus::Ok; })) {
        wynik_.stan = StanOdczytu::TabelaZajeta;
        wynik_.tabela = "GODZINY";
        return false;
    }
    if (!probuj([&] { return historia_.t->lock_file() == xbase::LockStatus::Ok; })) {
        wynik_.stan = StanOdczytu::TabelaZajeta;
        wynik_.tabela = "HISTORIA";
        return false;
    }
    // Read while the history is held: no merge of the shop is half way.
    if (data_weryfikacji_.empty()) {
        dni_paczki_ = dni_sprzedazy_z_paczki(sys::resolve_path(sc + "DOWODY.DBF"), sys::resolve_path(sc + rs.OBROT + ".DBF"));
        data_kart_ = data_stanu_kart(sys::resolve_path(sc + rs.MAGA + ".DBF"));
    }
    // Field indices are resolved only now, after the history may have been reopened.
    pola_historii_.emplace(historia_);
    pola_karty_.emplace(ma_);
    pola_obrotu_.emplace(obrot_);
    wez_calosci();
    return true;
}

}  // namespace detail

// The run lives in its own scope, so every table is closed before the result is returned.
WynikOdczytu ODCZYT2_PLIKOW(std::string_view sklep, bool panel, int wiersz_listy) {
    WynikOdczytu w;
    {
        detail::Przebieg p(core::ALLTRIM(sklep), panel, wiersz_listy);
        w = p.wykonaj();
    }  // every table of the run closed
    return w;
}

WynikOdczytu ODCZYT2_PLIKOW(std::string_view sklep, const OpcjeKorvela& korvel) {
    WynikOdczytu w;
    {
        // KORVEL's runs always use the panel, on list row 0.
        detail::Przebieg p(core::ALLTRIM(sklep), true, 0, &korvel);
        w = p.wykonaj();
    }  // every table of the run closed
    return w;
}

std::string opis(const WynikOdczytu& w) {
    std::string s = "Odczyt kas: ";
    switch (w.stan) {
        case StanOdczytu::Wykonany:
            s += "wykonany, kas " + std::to_string(w.kasy) + ", linii " + std::to_string(w.linie);
            // The days are a sorted set, so the first and last give the range.
            if (w.linie > 0)
                s += std::string(", paragonów "_mz) + std::to_string(w.paragony) + ", dni " + *w.dni.begin() +
                     (w.dni.size() > 1 ? "-" + *w.dni.rbegin() : std::string());
            if (!w.uwagi.empty()) s += std::string(", pominięto "_mz) + std::to_string(w.uwagi.size()) + " (BLEDY\\ODCZYT.LOG)";
            for (int k : w.bez_danych) s += std::string(", kasa "_mz) + std::to_string(k) + std::string(": plik bez poprawnych linii"_mz);
            break;
        case StanOdczytu::BrakTabeli:
            s += std::string("przerwany, nie można otworzyć "_mz) + w.tabela;
            break;
        case StanOdczytu::TabelaZajeta:
            s += std::string("przerwany, tabela zajęta: "_mz) + w.tabela;
            break;
    }
    return s;
}

namespace {
std::string data_kropkami(const std::string& d) {
    // "yyyymmdd" becomes "dd.mm.yyyy"; text of another length is returned as is.
    return d.size() == 8 ? d.substr(6, 2) + "." + d.substr(4, 2) + "." + d.substr(0, 4) : d;
}

// "kas", "kasy 2" or "kas 1, 2" and the date.
std::string ktore_kasy(const std::string& data, const std::set<int>& kasy) {
    // One register gives "kasy 2", several "kas 1, 2", an empty set just "kas".
    std::string k = kasy.size() == 1 ? std::string("kasy") : std::string("kas");
    bool pierwsza = true;
    for (int n : kasy) {
        k += (pierwsza ? " " : ", ") + std::to_string(n);
        pierwsza = false;
    }
    return k + " z dnia " + data_kropkami(data);
}
}  // namespace

std::vector<std::string> dzien_z_obu_drog(const std::string& data, const std::set<int>& kasy) {
    return {std::string("Sprzedaż "_mz) + ktore_kasy(data, kasy), std::string("wczytana z kas i przysłana w paczce:"_mz),
            std::string("liczona raz (dane z paczki)"_mz)};
}

std::string dzien_z_obu_drog_log(const std::string& data, const std::set<int>& kasy, const std::set<int>& z_odczytu) {
    std::string w = std::string("sprzedaż "_mz) + ktore_kasy(data, kasy) +
                    std::string(" wczytana z kas i przysłana w paczce, liczona raz (z paczki)"_mz);
    if (!z_odczytu.empty()) {
        w += z_odczytu.size() == 1 ? "; kasy" : "; kas";
        bool pierwsza = true;
        for (int n : z_odczytu) {
            w += (pierwsza ? " " : ", ") + std::to_string(n);
            pierwsza = false;
        }
        w += std::string(" liczona z odczytu kas (poza paczką)"_mz);
    }
    return w;
}

void POKAZ_WYNIK_ODCZYTU(const WynikOdczytu& w) {
    switch (w.stan) {
        case StanOdczytu::Wykonany: {
            std::vector<std::string> t;
            if (w.linie == 0) {
                t.push_back(std::string("Odczyt kas: brak nowych pozycji sprzedaży"_mz));
            } else {
                t.push_back(std::string("Odczyt kas: paragonów "_mz) + std::to_string(w.paragony) + ", pozycji " +
                            std::to_string(w.linie));
                const auto dzien = [](const std::string& d) {
                    return d.size() == 8 ? d.substr(0, 4) + "." + d.substr(4, 2) + "." + d.substr(6, 2) : d;
                };
                t.push_back(w.dni.size() == 1 ? "z dnia " + dzien(*w.dni.begin())
                                              : "z dni " + dzien(*w.dni.begin()) + " - " + dzien(*w.dni.rbegin()) +
                                                    " (" + std::to_string(w.dni.size()) + ")");
            }
            if (!w.uwagi.empty()) {
                t.push_back(std::string("pominięto "_mz) + std::to_string(w.uwagi.size()) + " poz.");
                for (int k : w.bez_danych)
                    t.push_back("Kasa " + std::to_string(k) + std::string(": plik bez poprawnych linii"_mz));
                t.push_back(std::string("szczegóły w BLEDY\\ODCZYT.LOG"_mz));
            }
            t.push_back("");
            core::KOMUNIK(t);
            // After the summary, one message for each day that both the registers and a package
            // brought.
            for (const auto& [d, kasy] : w.dni_z_paczki) core::KOMUNIK(dzien_z_obu_drog(d, kasy));
            return;
        }
        case StanOdczytu::BrakTabeli:
            core::KOMUNIK({std::string("Odczyt kas przerwany"), std::string("nie można otworzyć tabeli"_mz), w.tabela}, "W+/R");
            return;
        case StanOdczytu::TabelaZajeta:
            core::KOMUNIK({std::string("Odczyt kas przerwany"), std::string("tabela zajęta na innym stanowisku"_mz),
                           w.tabela},
                          "W+/R");
            return;
    }
}

bool linia_wczytana(const std::filesystem::path& plik_odczytu, std::string_view linia) {
    // True only when a marker exists and its last line equals the given line.
    auto z = czytaj_znacznik(plik_odczytu);
    return z && z->linia == linia;
}

}  // namespace torva::sales
