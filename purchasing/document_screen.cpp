/*
 * Runs the screen for supplier document tables kept under DOWODY: a list of tables (supplier,
 * date, margin), then the documents of the chosen table, then the position editor for one
 * document. Each table is opened under the one alias NOWY. Its records are grouped into documents
 * by date, number and recipient, and each document's offer deviations are collected from ZGODNE.
 * Opening a document makes the recipient shop current through ZMIENNE and reopens that shop's
 * goods tables with OTWORZ_SKLEP_DOWODU. It then locks the document's first position, checks
 * DOWODY for an earlier registration, builds the record list and hands it to EDYTOR_POZYCJI.
 * Afterwards the common tables are reopened and the document's totals are recomputed, and a
 * document whose totals come to zero leaves the list.
 */
#include "purchasing/document_screen.h"

#include "catalogue/card_picker.h"
#include "catalogue/codes.h"
#include "catalogue/prices.h"
#include "catalogue/promotions.h"
#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/goods_codes.h"
#include "core/date_dialog.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shop_chooser.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "core/vat_table.h"
#include "purchasing/delivery_file.h"
#include "purchasing/delivery_import.h"
#include "purchasing/document_kit.h"
#include "purchasing/invoice_link.h"
#include "purchasing/position_editor.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

namespace torva::purchasing {

namespace fs = std::filesystem;
namespace key = console::key;
using namespace text::literals;
using core::ALLTRIM;
using core::Decimal;
using catalogue::liczba;
using catalogue::pole;
using catalogue::ustaw_pole;
using okno::klawisz;
using okno::kolor;
using okno::ramka;
using okno::sklep_o_skrocie;
using okno::wartosc;

namespace {

// The wait passed to every open, append and lock call of this screen.
constexpr double kCzekaj = 5;
constexpr const char* kTabela = "NOWY";  // the supplier document table being looked at (the card picker reads its line there)
constexpr char kKreska = '\xB3';            // "│"_mz

// Closes only when the alias is in use, so that callers may call it for an alias that was never
// opened.
void zamknij(std::string_view alias) {
    if (core::obszary().select(alias)) core::obszary().close();
}

// Opens `plik` shared under `alias` in a free area (closing what the alias
// held), with the order named when given.
bool otworz(std::string_view plik, std::string_view alias, std::string_view tag = {}) {
    // Whatever the alias held is closed first, so that reopening under the same alias replaces the
    // old table instead of failing.
    zamknij(alias);
    core::OpcjeOtwarcia o;
    o.alias = std::string(alias);
    core::obszary().select(0);
    if (!core::OTWORZ_DBF(plik, true, kCzekaj, o)) return false;
    // The order is set only after a successful open, so the tag must exist in the table's indexes.
    if (!tag.empty()) core::obszary().table(alias)->set_order(tag);
    return true;
}

// One number field edited at (wiersz, kolumna); false on Esc or F10.
bool wpisz_liczbe(int wiersz, int kolumna, Decimal& v, int calosc, int dziesietne, std::string_view podpowiedz) {
    core::SavedArea pod = core::PODPO(podpowiedz, true, true);
    // The value is edited as a scaled integer: with two decimals, 12.50 becomes 1250 and is turned
    // back by Decimal(x, dziesietne).
    std::int64_t x = v.in(dziesietne);
    // The picture has calosc places in all, the point included: calosc 9 with dziesietne 2 gives
    // six nines, then ".99", that is "999999.99".
    std::string obraz = std::string(static_cast<std::size_t>(calosc - dziesietne - (dziesietne ? 1 : 0)), '9');
    if (dziesietne) obraz += "." + std::string(static_cast<std::size_t>(dziesietne), '9');
    std::vector<console::Field> f{console::Field::numeric(wiersz, kolumna, x, dziesietne, obraz)};
    auto w = console::read_form(f);
    core::REST_EK(pod);
    // Only an unsaved form left by Esc or F10 counts as a refusal; every other exit writes the
    // edited value back into v.
    if (!w.saved && (w.last_key == key::Esc || w.last_key == key::F10)) return false;
    v = Decimal(x, dziesietne);
    return true;
}

// --- the table list ----------------------------------------------------------------

// An entry of lista_tabel_dowodow: name (20) │ date │ margin (9.2), then the
// table name (8) and the supplier's record number (6).
struct Tabela {
    // The visible part is 41 characters with the margin at columns 32 to 40, followed by the
    // 8-character table name and the 6-character record number: 55 characters in all. So nazwa()
    // reads columns 41 to 48.
    std::string wiersz;
    std::string nazwa() const { return wiersz.substr(wiersz.size() - 14, 8); }
    std::uint32_t dostawca() const {
        return static_cast<std::uint32_t>(catalogue::wartosc_kodu(wiersz.substr(wiersz.size() - 6)));
    }
    std::string skrot() const {
        // The first five characters of the table name are the supplier's exchange code. Bytes 0xA0
        // are turned into spaces before trimming, so a name made only of padding gives an empty
        // code.
        std::string s = nazwa().substr(0, 5);
        for (char& c : s)
            if (static_cast<unsigned char>(c) == 0xA0) c = ' ';
        return ALLTRIM(s);
    }
    // Empty when the table name yields no date.
    std::string data() const { return data_tabeli_dowodow(nazwa()).value_or(""); }
    std::string nazwa_dostawcy() const { return ALLTRIM(wiersz.substr(0, 20)); }
};

// The list is rebuilt from the directory on each call; the screen calls this again after every
// change to a table.
std::vector<Tabela> tabele() {
    std::vector<Tabela> out;
    for (auto& w : lista_tabel_dowodow()) out.push_back({w});
    return out;
}

// --- the documents of a table ------------------------------------------------------

// A position with an offer deviation.
struct Odchylenie {
    std::uint32_t rekord = 0;
    int pozycja = 0;  // its number in the document
    std::string kod, nazwa;
    Decimal cena_z{0, 2}, c_oferta{0, 2};
    bool skreslona = false, obnizona = false;
};

// One document of a table. listy[0] to listy[3] hold the positions of ZGODNE '1' to '4', in the
// order of the labels in rodzaj_tekst.
struct DokumentListy {
    std::string data, numer, odbiorca;
    Decimal zakup{0, 2}, detal{0, 2};
    std::uint32_t pierwszy = 0;  // the first position's record
    std::array<std::vector<Odchylenie>, 4> listy;
    // Counts every collected position, fixed or not. A document with deviations therefore keeps
    // its "*" even after each one has been lowered or struck out.
    bool zgodny() const {
        for (const auto& l : listy)
            if (!l.empty()) return false;
        return true;
    }
    // Counts only the positions still open, neither struck out nor lowered; this is the "BŁĘDÓW"
    // figure of the offer review.
    int bledy(int rodzaj) const {
        int n = 0;
        for (const auto& o : listy[static_cast<std::size_t>(rodzaj)])
            if (!o.skreslona && !o.obnizona) ++n;
        return n;
    }
};

// Matches the trimmed codes in upper case, so "ab" finds "AB ". With no match, the code itself is
// shown.
std::string nazwa_sklepu(const std::string& skrot) {
    for (const auto& s : core::rs().TAB_S)
        if (core::mz_upper(ALLTRIM(s.skrot)) == core::mz_upper(ALLTRIM(skrot))) return s.nazwa;
    return skrot;
}

// The leading "*" marks a document with any deviation. The date is shown as text when STOD parses
// it, and otherwise as stored.
std::string wiersz_dokumentu(const DokumentListy& d) {
    auto data = core::STOD(d.data);
    return std::string(d.zgodny() ? " " : "*") + kKreska + core::pad_right(data ? core::data_tekst(*data) : d.data, 10) +
           kKreska + core::pad_right(d.numer, 10) + kKreska + core::pad_right(nazwa_sklepu(d.odbiorca), 20).substr(0, 20) +
           kKreska + d.zakup.str(11, 2) + kKreska + d.detal.str(11, 2);
}

// SWW is padded to 12 by the callers. Place 11 (the twelfth character) marks a position struck
// out, and place 10 marks one lowered to the offer price.
bool skreslona(const std::string& sww) { return sww.size() >= 12 && sww[11] == '*'; }
bool obnizona(const std::string& sww) { return sww.size() >= 11 && sww[10] == '*'; }

// Step 2 of the documents: runs of equal date, number and recipient over the
// records with a recipient, in that order.
std::vector<DokumentListy> dokumenty(xbase::Table& t) {
    struct Rek {
        std::string klucz;
        std::uint32_t rekord;
    };
    // Keys join the untrimmed fixed-width fields, so equal trimmed values with equal padding group
    // together. Records without a recipient never enter a document.
    std::vector<Rek> rek;
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted() || ALLTRIM(pole(t, "VEDUV")).empty()) continue;
        rek.push_back({pole(t, "DATA") + pole(t, "DOWOD") + pole(t, "VEDUV"), t.recno()});
    }
    // A stable sort keeps table order inside each document, so that nr below follows the order of
    // positions on the document.
    std::stable_sort(rek.begin(), rek.end(), [](const Rek& a, const Rek& b) { return a.klucz < b.klucz; });
    std::vector<DokumentListy> out;
    std::size_t i = 0;
    // Each pass of this loop takes one run of equal keys as one document.
    while (i < rek.size()) {
        DokumentListy d;
        int nr = 0;
        const std::string klucz = rek[i].klucz;
        for (; i < rek.size() && rek[i].klucz == klucz; ++i) {
            t.go(rek[i].rekord);
            // nr counts every record of the run, including the leading ones skipped below, so it
            // matches the position number the offer lists show.
            ++nr;
            const Decimal ilosc = liczba(t, "ILOSC"), cena_z = liczba(t, "CENA_Z");
            // Records before the first one with both a quantity and a purchase price are skipped
            // whole: they add nothing to the totals or the deviation lists, and they cannot become
            // the document's head.
            if (d.pierwszy == 0) {
                if (ilosc.is_zero() || cena_z.is_zero()) continue;
                d.pierwszy = t.recno();
                d.data = ALLTRIM(pole(t, "DATA"));
                d.numer = ALLTRIM(pole(t, "DOWOD"));
                d.odbiorca = ALLTRIM(pole(t, "VEDUV"));
            }
            d.zakup += wartosc(ilosc, cena_z);
            d.detal += wartosc(ilosc, liczba(t, "CENA_D"));
            const std::string z = ALLTRIM(pole(t, "ZGODNE"));
            // ZGODNE '1' goes to listy[0] and '4' to listy[3]; any other value, the blank
            // included, is not a deviation.
            if (z.size() == 1 && z[0] >= '1' && z[0] <= '4') {
                const std::string sww = core::pad_right(pole(t, "SWW"), 12);
                d.listy[static_cast<std::size_t>(z[0] - '1')].push_back(
                    {t.recno(), nr, ALLTRIM(pole(t, "KOD")), pole(t, "NAZWA"), cena_z, liczba(t, "C_OFERTA"),
                     skreslona(sww), obnizona(sww)});
            }
        }
        // A run with no usable first position, or with a purchase total of zero, is dropped. A
        // document whose quantities were all zeroed therefore does not appear.
        if (d.pierwszy != 0 && !d.zakup.is_zero()) out.push_back(std::move(d));
    }
    return out;
}

// --- the offer review --------------------------------------------------------------

std::string rodzaj_tekst(int i) {
    // The index is the kind of deviation, and the same index as DokumentListy::listy.
    static const std::array<std::string, 4> t{std::string("Wyższe ceny"_mz), std::string("Poza ofertą"_mz), std::string("Pozycje awaryjne"_mz),
                                              std::string("Zawyżone poz.awar."_mz)};
    return t[static_cast<std::size_t>(i)];
}

// The box at the top right that follows the highlighted document.
void pokaz_zgodnosc(const DokumentListy& d) {
    auto& s = console::console().screen();
    const auto k = kolor("W+/B");
    // Rows 3 to 7 are blanked first, so that a shorter text leaves nothing of the previous
    // document.
    for (int r = 3; r <= 7; ++r) s.put(r, 52, std::string(26, ' '), k);
    s.put(2, 52, std::string("    ZGODNOŚĆ Z OFERTĄ"_mz), kolor("GR+/B"));
    s.put(3, 52, std::string("OPIS NIEZGODNOŚCI"_mz), kolor("GR+/B"));
    if (d.zgodny()) {
        s.put(4, 52, "DOKUMENT ZGODNY", k);
        return;
    }
    // Shows each kind's full list size, fixed positions included; the open errors are shown only
    // in the offer review.
    for (int i = 0; i < 4; ++i)
        s.put(4 + i, 52, core::pad_right(rodzaj_tekst(i), 19) + core::pad_left(std::to_string(d.listy[i].size()), 4), k);
}

// The cheapest offer of any supplier for a barcode (OD_KOGO), nothing when none.
std::optional<Decimal> najtansza_oferta(const std::string& kod) {
    // Scans all of OD_KOGO whatever its order, with an exact match on the trimmed barcode. The
    // lowest price wins, and on a tie the first one found is kept.
    xbase::Table* t = core::obszary().table("OD_KOGO");
    if (!t || kod.empty()) return std::nullopt;
    std::optional<Decimal> best;
    const int f_kod = t->field_index("KOD"), f_cena = t->field_index("CENA");
    if (f_kod < 0 || f_cena < 0) return std::nullopt;
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted() || ALLTRIM(t->raw(f_kod)) != kod) continue;
        Decimal c = Decimal::from_field(*t, f_cena);
        if (!best || c < *best) best = c;
    }
    return best;
}

// The name (KTO) of the first supplier, in order of price, whose offer for
// the barcode is marked "J" or "*" in STER_1.
std::string dostawca_oferty(const std::string& kod) {
    // Works in two steps: the cheapest marked offer gives a supplier code, and KTO is searched for
    // that code's name. Either table missing, or no marked offer, gives an empty name.
    xbase::Table* t = core::obszary().table("OD_KOGO");
    xbase::Table* kto = core::obszary().table("KTO");
    if (!t || !kto || kod.empty()) return {};
    const int f_ster = t->field_index("STER_1");
    if (f_ster < 0) return {};
    std::optional<std::pair<Decimal, std::string>> best;
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted() || ALLTRIM(pole(*t, "KOD")) != kod) continue;
        const std::string s = pole(*t, "STER_1");
        if (s != "J" && s != "*") continue;
        Decimal c = liczba(*t, "CENA");
        if (!best || c < best->first) best = std::make_pair(c, pole(*t, "DOSTAWCA"));
    }
    if (!best) return {};
    for (kto->go_top(); !kto->eof(); kto->skip())
        if (pole(*kto, "DOSTAWCA") == best->second) return ALLTRIM(pole(*kto, "NAZWA"));
    return {};
}

std::string wiersz_odchylenia(const Odchylenie& o, int rodzaj) {
    // Kind 1 (outside the offer) has no offer price, so its difference column stays blank. For
    // other kinds, a price of 12.40 against an offer of 11.90 shows 0.50.
    std::string roznica = rodzaj == 1 ? std::string(9, ' ') : (o.cena_z - o.c_oferta).str(9, 2);
    return core::pad_right(o.kod, 13) + kKreska + core::pad_right(o.nazwa, 30).substr(0, 30) + kKreska +
           o.cena_z.str(9, 2) + kKreska + (o.skreslona ? "*" : " ") + roznica + (o.obnizona ? "*" : " ");
}

// The position's SWW with one mark set or cleared (place 10 lowered, 11 struck out).
bool oznacz(std::uint32_t rekord, int miejsce, bool on, std::optional<Decimal> cena = std::nullopt) {
    xbase::Table* t = core::obszary().table(kTabela);
    core::obszary().select(kTabela);
    t->go(rekord);
    if (t->eof() || !core::CHRON_REK(kCzekaj)) return false;
    std::string sww = core::pad_right(pole(*t, "SWW"), 12);
    sww[static_cast<std::size_t>(miejsce)] = on ? '*' : ' ';
    ustaw_pole(*t, "SWW", sww);
    if (cena) ustaw_pole(*t, "CENA_Z", *cena);
    core::ODBLOK(kTabela);
    return true;
}

// The list of one kind: F5 the price lowered to the offer, F8 struck out or back.
void lista_odchylen(DokumentListy& d, int rodzaj) {
    // A reference into the document, so a change made here also changes the counts shown by the
    // review and the document list.
    auto& lista = d.listy[static_cast<std::size_t>(rodzaj)];
    auto& s = console::console().screen();
    core::SavedArea pod = ramka(8, 1, 21, 78, "N/W");
    s.put(9, 3, "KOD", kolor("N/W"));
    s.put(9, 17, "NAZWA TOWARU", kolor("N/W"));
    s.put(9, 48, "CENA Z.", kolor("N/W"));
    s.put(9, 58, std::string("RÓŻNICA"_mz), kolor("N/W"));
    core::SavedArea hint = core::PODPO(std::string("F5:Zmiana ceny do ceny ofertowej  :F8:Likwidacja pozycji  :F10:Rezygnacja i powrót"_mz),
                                       true, true);
    std::vector<std::string> wiersze;
    for (const auto& o : lista) wiersze.push_back(wiersz_odchylenia(o, rodzaj));
    console::ListChooserOptions lo;
    lo.colours = "N/W,W+/B";
    // nr is 1-based. Calls that are not key exceptions only redraw the caption line at row 22 for
    // the highlighted position.
    lo.handler_fn = [&](int tryb, int nr, int) {
        Odchylenie& o = lista[static_cast<std::size_t>(nr - 1)];
        auto podpis = [&] {
            std::string t = "Poz. na dowodzie " + std::to_string(o.pozycja);
            if (o.skreslona) t += " POZYCJA ZLIKWIDOWANA Z DOWODU";
            else if (rodzaj >= 1) t += "  " + dostawca_oferty(o.kod);
            s.put(22, 1, core::pad_right(t, 78).substr(0, 78), kolor("GR+/N"));
        };
        if (tryb != console::chooser::Exception) {
            podpis();
            return int(console::chooser::GoOn);
        }
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
        if (k == key::F5) {
            // A struck-out position is not repriced; it has to be brought back with F8 first.
            if (o.skreslona) {
                core::KOMUNIK({"POZYCJA ZLIKWIDOWANA Z DOWODU"});
                return int(console::chooser::GoOn);
            }
            auto oferta = najtansza_oferta(o.kod);
            if (!oferta) return int(console::chooser::GoOn);
            // Lowering happens only when the offer is cheaper. Example: at 10.00 against an offer
            // of 10.50 the price is "correct"; at 11.00, 10.50 is written and the position is
            // marked lowered.
            if (o.cena_z <= *oferta) {
                core::KOMUNIK({"CENA JEST POPRAWNA"});
                return int(console::chooser::GoOn);
            }
            // The in-memory entry and the row text change only after the table write succeeded, so
            // the screen keeps matching the table.
            if (!oznacz(o.rekord, 10, true, oferta->rounded(2))) return int(console::chooser::GoOn);
            o.cena_z = oferta->rounded(2);
            o.obnizona = true;
            wiersze[static_cast<std::size_t>(nr - 1)] = wiersz_odchylenia(o, rodzaj);
        } else if (k == key::F8) {
            // F8 flips the mark, so a second F8 on the same position brings it back.
            if (!oznacz(o.rekord, 11, !o.skreslona)) return int(console::chooser::GoOn);
            o.skreslona = !o.skreslona;
            wiersze[static_cast<std::size_t>(nr - 1)] = wiersz_odchylenia(o, rodzaj);
            podpis();
        }
        return int(console::chooser::GoOn);
    };
    console::list_chooser({10, 2, 20, 77}, wiersze, lo);
    s.put(22, 1, std::string(78, ' '), kolor("W/N"));
    core::REST_EK(hint);
    core::REST_EK(pod);
}

// F2 on a document: the four kinds, each with its count of open errors.
void przeglad_oferty(DokumentListy& d) {
    // A document with no deviations at all gets only a message; otherwise the four kinds are
    // listed with their sizes.
    if (d.zgodny()) {
        core::KOMUNIK({std::string("Dokument zgodny z ofertą"_mz)});
        return;
    }
    auto& s = console::console().screen();
    std::vector<std::string> wiersze;
    for (int i = 0; i < 4; ++i)
        wiersze.push_back(core::pad_right(rodzaj_tekst(i), 19) + core::pad_left(std::to_string(d.listy[i].size()), 4));
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.handler_fn = [&](int tryb, int nr, int) {
        const int r = nr - 1;
        // The open-error count of the highlighted kind is redrawn at row 8 on every call, so it
        // follows both the cursor and the fixes made in the kind's list.
        const int b = d.bledy(r);
        s.put(8, 52, core::pad_right(b == 0 ? std::string("BRAK BŁEDÓW"_mz) : std::string("BŁĘDÓW: "_mz) + std::to_string(b), 26),
              kolor("GR+/B"));
        if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
        const int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
        // Enter opens a kind only when it has positions.
        if (k == key::Enter && !d.listy[static_cast<std::size_t>(r)].empty()) lista_odchylen(d, r);
        return int(console::chooser::GoOn);
    };
    console::list_chooser({4, 52, 7, 77}, wiersze, lo);
    s.put(8, 52, std::string(26, ' '), kolor("W+/B"));
}

// --- opening a document ----------------------------------------------------------------

struct StanEkranu {
    // The invoice link found at the screen's start, copied into each document's editor.
    LaczeFaktur lacze;
    bool koniec = false;  // the whole screen ends
};

// Step 6 for one position with a barcode: the supplier's price list.
void cennik(DokumentEdytora& d, xbase::Table& poz, const std::string& kod, Decimal detal_bazy) {
    // The price list is searched by supplier code padded to 5 plus barcode padded to 13. It uses a
    // seek when DOSTAWY has an order and a scan otherwise.
    xbase::Table* t = core::obszary().table("DOSTAWY");
    if (!t) return;
    const std::string klucz = core::pad_right(d.dok.dostawca, 5) + core::pad_right(kod, 13);
    bool jest = false;
    if (t->order() != 0) jest = t->seek(klucz, false, true);
    else
        for (t->go_top(); !t->eof(); t->skip())
            if (!t->deleted() && pole(*t, "DOSTAWCA") + pole(*t, "KOD") == klucz) {
                jest = true;
                break;
            }
    const Decimal cena_z = liczba(poz, "CENA_Z"), ilosc = liczba(poz, "ILOSC");
    // A barcode new to this supplier is appended with the position's purchase price. Its retail
    // price is the position's, or the base's retail price when the position has none.
    if (!jest) {
        core::obszary().select("DOSTAWY");
        // When the append fails, the position goes on without a price-list entry and no message is
        // shown.
        if (!core::APPEND_B(kCzekaj)) return;
        ustaw_pole(*t, "DOSTAWCA", d.dok.dostawca);
        ustaw_pole(*t, "KOD", kod);
        ustaw_pole(*t, "NAZWA", pole(poz, "NAZWA"));
        ustaw_pole(*t, "CENA_Z", cena_z);
        Decimal cd = liczba(poz, "CENA_D");
        ustaw_pole(*t, "CENA_D", cd.is_zero() ? detal_bazy : cd);
        core::ODBLOK("DOSTAWY");
        return;
    }
    const Decimal stara = liczba(*t, "CENA_Z");
    // Prices are compared at two decimals, so 1.234 against 1.23 is no change. A real difference
    // is not written here but collected in zmiany for the editor, whose hint then offers F6.
    if (stara.rounded(2) == cena_z.rounded(2)) return;
    d.zmiany.push_back({kod, ALLTRIM(pole(poz, "NAZWA")), stara, cena_z, ilosc, poz.recno()});
}

// The card of a barcode: in the goods base by barcode, else through KODY.
bool karta_kodu(const std::string& kod) {
    // MA's order is switched to the barcode index of the current or the other shop and restored
    // before returning. otworz_dokument reads MA's current record right after this call.
    if (kod.empty()) return false;
    xbase::Table* b = core::obszary().table("MA");
    if (!b) return false;
    const int stary = b->order();
    const bool z_innego = core::rs().INNY_SKLEP;
    b->set_order(z_innego ? core::rs().KODY_KASA : std::string("KOD_KASA"));
    bool jest = b->seek(core::pad_right(kod, 13), false, true);
    if (!jest) {
        xbase::Table* k = core::obszary().table("KODY");
        // A barcode not on any card is looked up in KODY, and the card is then sought by its
        // number KOD_Z through the number order.
        if (k && k->set_order("KOD_K") && k->seek(core::pad_right(kod, 13), false, true)) {
            b->set_order(z_innego ? core::rs().KODY : std::string("KOD"));
            jest = b->seek(core::klucz_numeru(pole(*k, "KOD_Z")), false, true);
        }
    }
    b->set_order(stary);
    return jest;
}

// " BRAK KARTOTEKI ": the position without a card; true when the operator
// gives it one.
bool brak_kartoteki(const DokumentEdytora& d, xbase::Table& poz, int nr) {
    // Shows the position's name, number, barcode, purchase price and VAT, and lets the operator
    // pick a card for it. The picker is told the document's supplier and date.
    auto& s = console::console().screen();
    // below the picker's window (rows 5 to 16), so that both stay in sight
    core::SavedArea pod = ramka(17, 15, 22, 64, "W+/R");
    const auto k = kolor("W+/R");
    s.put(17, 32, " BRAK KARTOTEKI ", kolor("GR+/R"));
    s.put(18, 17, ALLTRIM(pole(poz, "NAZWA")), k);
    s.put(19, 17, "POZYCJA : " + std::to_string(nr), k);
    s.put(20, 17, "KOD : " + ALLTRIM(pole(poz, "KOD")), k);
    s.put(21, 17, "CENA ZAKUPU : " + ALLTRIM(liczba(poz, "CENA_Z").str(10, 2)), k);
    s.put(21, 45, "VAT : " + ALLTRIM(pole(poz, "VAT")), k);
    catalogue::DokumentWyboru w;
    w.dostawca = d.dok.dostawca;
    w.data = d.dok.data;
    w.z_pliku = true;
    const bool karta = catalogue::PRZEG_KARTOTEK(w);
    core::REST_EK(pod);
    return karta;
}

// ENTER on a document. False when the whole screen must end.
bool otworz_dokument(StanEkranu& st, const Tabela& tab, DokumentListy& dl) {
    // Returns false only when the shop code is unknown, a shop's data cannot be opened, or the
    // common data cannot be reopened afterwards. Every other way out returns to the document list.
    auto& r = core::rs();
    const core::SklepTab* sklep = sklep_o_skrocie(dl.odbiorca);
    if (!sklep) {
        core::KOMUNIK({std::string("Skrót sklepu : "_mz) + dl.odbiorca, "nie jest poprawny"});
        return false;
    }
    // An operator without rights to the recipient shop goes back to the list without ending the
    // screen.
    if (!core::DOBRY_SKLEP_OPERATORA(sklep->numer)) return true;
    if (tab.skrot().empty()) {
        // A table of an earlier version filed under a blank code: a blank
        // code names no one supplier.
        core::KOMUNIK({std::string("Zbiór dowodów bez skrótu dostawcy."_mz),
                       std::string("Wpisz skrót (SYMBOL) dostawcy w kartotece kontrahentów"_mz),
                       std::string("i wczytaj jego plik ponownie."_mz)});
        return true;
    }
    xbase::Table* t = core::obszary().table(kTabela);
    t->go(dl.pierwszy);
    // The document's first position no longer exists, so nothing is opened.
    if (t->eof()) return true;

    // The shop of the document becomes current and its data opened.
    if (!core::ZMIENNE(sklep->numer)) return false;
    r.VEDUV = sklep->nazwa;
    if (!OTWORZ_SKLEP_DOWODU(tab.skrot(), true)) {
        // a shop that cannot be opened ends the screen
        OTWORZ_SKLEP_DOWODU(tab.skrot(), false, true);
        return false;
    }
    DokumentEdytora d;
    d.dok.pozycje = kTabela;
    d.lacze = st.lacze;
    d.dok.wymiana = tab.skrot();
    {
        // The exchange code, padded to 12, finds the supplier in SKROT_2 order, giving its short
        // code, name, tax number and margin. Without a match the short code stays empty, and the
        // name is taken from the table list.
        xbase::Table* ds = core::obszary().table("DOSTAWCA");
        if (ds && ds->set_order("SKROT_2") && ds->seek(core::pad_right(tab.skrot(), 12), false, false)) {
            d.dok.dostawca = ALLTRIM(pole(*ds, "SKROT"));
            d.nazwa_dostawcy = ALLTRIM(pole(*ds, "NAZWA"));
            d.nip = ALLTRIM(pole(*ds, "NUMER"));
            d.marza = liczba(*ds, "MARZA");
        } else {
            d.nazwa_dostawcy = tab.nazwa_dostawcy();
        }
    }
    t->go(dl.pierwszy);
    d.dok.numer = ALLTRIM(pole(*t, "DOWOD"));
    d.dok.pelny_nr = ALLTRIM(pole(*t, "PELNY_NR"));
    d.dok.data = ALLTRIM(pole(*t, "DATA"));
    d.odbiorca = dl.odbiorca;
    // Only "-" makes an issue; any other RO, blank included, is a receipt.
    d.dok.przychod = ALLTRIM(pole(*t, "RO")) != "-";
    d.dok.rodzaj = ALLTRIM(pole(*t, "CZY_V"));

    // The first position stays locked for this station until the editor
    // ends: a second station opening the document meanwhile waits here.
    core::obszary().select(kTabela);
    t->go(dl.pierwszy);
    if (!core::TRZYMAJ_REK(kCzekaj)) {
        OTWORZ_SKLEP_DOWODU(tab.skrot(), false, true);
        return true;
    }
    struct Pusc {
        std::uint32_t n;
        ~Pusc() { core::PUSC_REK(kTabela, n); }
    } pusc{dl.pierwszy};

    // Registered already: a receipt of the same date, number and supplier.
    {
        bool jest = false;
        // DOWODY is read from the shop's own path under a separate alias, in D_DATA order. The key
        // is the date (8), "p", the number right-justified to 10 and the supplier code (5): number
        // "123" becomes seven spaces then "123".
        if (otworz(r.SCIEZKA + "DOWODY", "DOWODY_S", "D_DATA")) {
            xbase::Table* dw = core::obszary().table("DOWODY_S");
            jest = dw->seek(core::pad_right(d.dok.data, 8) + "p" + core::JUSTRIGHT(d.dok.numer, 10) +
                                core::pad_right(d.dok.dostawca, 5),
                            false, true);
            zamknij("DOWODY_S");
        }
        t->go(dl.pierwszy);
        // A first position with no quantity also counts as registered, since registration leaves
        // positions without quantities.
        if (jest || liczba(*t, "ILOSC").is_zero()) {
            core::KOMUNIK({std::string("Ten dowód jest już zarejestrowany"_mz)});
            OTWORZ_SKLEP_DOWODU(tab.skrot(), false, true);
            return true;
        }
    }
    // The VAT table is the one in force on the document's date.
    core::rs().TAB_VATU = core::U_TAB_VATU(d.dok.data);

    // Step 6: the positions of the document, in order.
    std::vector<std::uint32_t> run;
    // The run is rebuilt from trimmed fields in table order, and it includes the leading records
    // that dokumenty() skipped.
    for (t->go_top(); !t->eof(); t->skip())
        if (!t->deleted() && ALLTRIM(pole(*t, "DATA")) == dl.data && ALLTRIM(pole(*t, "DOWOD")) == dl.numer &&
            ALLTRIM(pole(*t, "VEDUV")) == dl.odbiorca)
            run.push_back(t->recno());
    int nr = 0;
    bool rodzaj = false;
    for (std::uint32_t rek : run) {
        ++nr;
        t->go(rek);
        if (skreslona(core::pad_right(pole(*t, "SWW"), 12))) {
            // A struck-out position has its quantity zeroed under a lock, so that it is neither
            // registered nor counted. If the lock is not had, the quantity stays.
            if (!liczba(*t, "ILOSC").is_zero()) {
                core::obszary().select(kTabela);
                if (core::CHRON_REK(kCzekaj)) {
                    ustaw_pole(*t, "ILOSC", Decimal(0, 3));
                    core::ODBLOK(kTabela);
                }
            }
            continue;
        }
        // Positions without a quantity are left out of the editor's list.
        if (liczba(*t, "ILOSC").is_zero()) continue;
        std::string kod = ALLTRIM(pole(*t, "KOD"));
        // A position whose barcode finds no card is offered to the card picker. If the operator
        // refuses, the position stays out of the list but keeps its quantity.
        if (!karta_kodu(kod)) {
            if (!brak_kartoteki(d, *t, nr)) continue;
            t->go(rek);
            kod = ALLTRIM(pole(*t, "KOD"));  // the card's barcode the picker gave the line
        }
        t->go(rek);
        // Only positions with a barcode go through the supplier's price list.
        if (!kod.empty()) {
            Decimal detal_bazy(0, 2);
            xbase::Table* b = core::obszary().table("MA");
            if (b && !b->eof()) {
                // The other shop's base holds CENA_D; the local base holds one field per store
                // number, for example CENA_D2 for NRMAG 2.
                const std::string pole = r.INNY_SKLEP ? std::string("CENA_D") : "CENA_D" + std::to_string(r.NRMAG);
                detal_bazy = liczba(*b, pole);
            }
            cennik(d, *t, kod, detal_bazy);
        }
        // The document kind comes from the first listed position, replacing the value read from
        // the head record.
        if (!rodzaj) {
            d.dok.rodzaj = ALLTRIM(pole(*t, "CZY_V"));
            rodzaj = true;
        }
        d.dok.rekordy.push_back(rek);
    }

    OpcjeEdytora o;
    // The F6 (differences) key appears in the hint only when the price list check found changed
    // prices.
    o.podpowiedz = d.zmiany.empty()
                       ? std::string("ENTER:Cena d.:F2:Zapis:F3:Auto d.:F4:Zwroty:F5:Dopisanie:F7:Kod k.:F8:Korekta:F9:Marża:F10:Koniec"_mz)
                       : std::string("ENTER:Cena:F2:Zapis:F3:Auto d:F4:Zwroty:F5:Dopisz:F6:Różnice:F7:Kod k:F8:Korek.:F9:Marża:F10:Koniec"_mz);
    EDYTOR_POZYCJI(d, o);

    // Step 9: the common data again, and the entry's values from what is left.
    if (!OTWORZ_SKLEP_DOWODU(tab.skrot(), false, true)) return false;
    // The totals are recomputed over the whole run from the quantities left. A registered document
    // sums to zero, and the caller removes it from the list.
    dl.zakup = Decimal(0, 2);
    dl.detal = Decimal(0, 2);
    for (std::uint32_t rek : run) {
        t->go(rek);
        const Decimal il = liczba(*t, "ILOSC");
        if (il.is_zero()) continue;
        dl.zakup += wartosc(il, liczba(*t, "CENA_Z"));
        dl.detal += wartosc(il, liczba(*t, "CENA_D"));
    }
    return !st.koniec;
}

// ENTER on a table: its documents. False when the whole screen must end.
bool dokumenty_tabeli(StanEkranu& st, const Tabela& tab) {
    const fs::path plik = sys::resolve_path("DOWODY") / (tab.nazwa() + ".DBF");
    // When the table cannot be opened, the screen returns to the table list.
    if (!otworz("DOWODY/" + tab.nazwa(), kTabela)) return true;
    // A table of the old structure is closed, adapted in its file and opened again. If either step
    // fails, the table list comes back.
    if (tabela_dowodow_stara(core::obszary().table(kTabela)->structure())) {
        zamknij(kTabela);
        if (!dostosuj_tabele_dowodow(plik, true) || !otworz("DOWODY/" + tab.nazwa(), kTabela)) return true;
    }
    struct Zamknij {
        // Closes NOWY on every return from this function.
        ~Zamknij() { zamknij(kTabela); }
    } zamknij_tabele;
    xbase::Table* t = core::obszary().table(kTabela);
    bool z_odbiorca = false;
    // A table with no recipient in any undeleted record has no documents to show.
    for (t->go_top(); !t->eof() && !z_odbiorca; t->skip())
        z_odbiorca = !t->deleted() && !ALLTRIM(pole(*t, "VEDUV")).empty();
    if (!z_odbiorca) {
        core::KOMUNIK({"Brak danych"});
        return true;
    }
    std::vector<DokumentListy> lista = dokumenty(*t);
    auto& s = console::console().screen();
    core::SavedArea hint =
        core::PODPO(std::string("ENTER:Szczegóły dowodu/rejestracja:F2:Różnice do oferty:F10:Powrót do wykazu dostaw"_mz), true, true);
    core::SavedArea prawa = ramka(1, 50, 9, 79);
    bool dalej = true;
    // Keeps the cursor on the last document opened when the list is shown again.
    int start = 1;
    for (bool jeszcze = true; jeszcze;) {
        jeszcze = false;
        std::vector<std::string> wiersze;
        for (const auto& d : lista) wiersze.push_back(wiersz_dokumentu(d));
        for (int w = 12; w <= 21; ++w) s.put(w, 1, std::string(78, ' '), kolor("N/W"));
        // With no documents left, the box still shows the heading with an empty document, which
        // counts as in agreement.
        if (lista.empty()) pokaz_zgodnosc(DokumentListy{});
        console::ListChooserOptions lo;
        lo.colours = "N/W,W+/B";
        lo.start = start;
        int akcja = 0;
        lo.handler_fn = [&](int tryb, int nr, int) {
            // NoItem comes only from an empty list, where just Esc and F10 do anything.
            if (tryb == console::chooser::NoItem) {
                const int k = console::console().last_key();
                return k == key::Esc || k == key::F10 ? int(console::chooser::Leave) : int(console::chooser::GoOn);
            }
            pokaz_zgodnosc(lista[static_cast<std::size_t>(nr - 1)]);
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
            if (k == key::F2) {
                przeglad_oferty(lista[static_cast<std::size_t>(nr - 1)]);
                pokaz_zgodnosc(lista[static_cast<std::size_t>(nr - 1)]);
                return int(console::chooser::GoOn);
            }
            // Enter leaves the chooser, so that the document is opened outside the chooser's loop
            // with the whole screen saved.
            if (k == key::Enter) {
                akcja = nr;
                return int(console::chooser::Leave);
            }
            return int(console::chooser::GoOn);
        };
        console::list_chooser({12, 1, 21, 78}, wiersze, lo);
        if (akcja) {
            start = akcja;
            core::SavedArea cale = core::SAVE_EK(0, 0, 24, 79);
            dalej = otworz_dokument(st, tab, lista[static_cast<std::size_t>(akcja - 1)]);
            core::REST_EK(cale);
            if (!dalej) break;
            // a document registered has no quantities left and leaves the list
            if (lista[static_cast<std::size_t>(akcja - 1)].zakup.is_zero())
                lista.erase(lista.begin() + (akcja - 1));
            jeszcze = true;
        }
    }
    core::REST_EK(prawa);
    core::REST_EK(hint);
    return dalej;
}

// F4: a new date for the table. A date for which the supplier has a table
// already is refused: neither table is lost.
bool nowa_data(const Tabela& tab, int wiersz) {
    // Starts from the table's current date; when the name holds no date, an empty date is edited.
    auto d0 = sys::Date::parse(tab.data());
    sys::Date data = d0.value_or(sys::Date{});
    {
        core::SavedArea pod = core::PODPO(std::string("Wpisz prawidłową datę dla dowodów z dyskietki, F10 - Rezygnacja"_mz), true, true);
        std::vector<console::Field> f{console::Field::day(wiersz, 23, data)};
        auto w = console::read_form(f);
        core::REST_EK(pod);
        if (!w.saved && (w.last_key == key::Esc || w.last_key == key::F10)) return false;
    }
    // An empty date, or the same date as before, changes nothing.
    if (data.empty() || (d0 && data == *d0)) return false;
    // A blank code is turned into five spaces, so that the new name keeps the width of the old
    // one.
    const auto nowa = nazwa_tabeli_dowodow(tab.skrot().empty() ? std::string(5, ' ') : tab.skrot(), data.text());
    if (!nowa) return false;
    const fs::path katalog = sys::resolve_path("DOWODY");
    const fs::path stary = sys::resolve_path(katalog / (tab.nazwa() + ".DBF"));
    const fs::path cel = katalog / (*nowa + ".DBF");
    if (sys::file_exists(sys::resolve_path(cel))) {
        core::KOMUNIK({std::string("Dostawca ma już dowody z dnia "_mz) + core::data_tekst(*core::STOD(data.text())),
                       std::string("Zmiana daty nie zostanie wykonana"_mz)});
        return false;
    }
    // The table is held exclusively while it takes its new name, so that
    // no station works in it meanwhile; its dates are rewritten only when
    // the name is its new one (a failed rename leaves both as they were).
    xbase::TableOptions o;
    // An exclusive open fails while any station has the table open, and the change is refused.
    o.shared = false;
    auto r = xbase::Table::open(stary, o);
    if (!r.table) {
        core::KOMUNIK({std::string("Zbiór jest używany przez inną stację"_mz), std::string("Zmiana daty nie zostanie wykonana"_mz)});
        return false;
    }
    bool nazwana = false;
    try {
        // An exception from the rename is treated like a refused rename.
        nazwana = sys::rename_no_replace(stary, cel);
    } catch (const sys::SysError&) {
    }
    if (!nazwana) {
        r.table->close();
        core::KOMUNIK({std::string("Brak możliwości zmiany nazwy zbioru"_mz)});
        return false;
    }
    // Each record's DATA is rewritten, deleted ones included. A table without DATA throws here,
    // after the rename.
    const int f = r.table->field_or_throw("DATA");
    for (r.table->go_top(); !r.table->eof(); r.table->skip()) r.table->set_text(f, data.text());
    r.table->close();
    return true;
}

// F8: the table erased after the operator's yes.
bool usun_tabele(const Tabela& tab) {
    auto& s = console::console().screen();
    int k = 0;
    {
        core::SavedArea pod = ramka(9, 20, 14, 59, "W+/R");
        s.put(10, 22, tab.nazwa_dostawcy(), kolor("W+/R"));
        auto d = core::STOD(tab.data());
        s.put(11, 22, d ? core::data_tekst(*d) : tab.data(), kolor("W+/R"));
        s.put(13, 27, std::string("USUNĄĆ Z WYKAZU ( T/N )"_mz), kolor("GR+/R"));
        core::SavedArea hint = core::PODPO(std::string("Zdecyduj co zrobić"_mz), true, true);
        // Only 'T' erases; 'N', Esc and F10 leave the table as it is.
        k = klawisz({'T', 'N', key::Esc, key::F10});
        core::REST_EK(hint);
        core::REST_EK(pod);
    }
    if (k != 'T') return false;
    const fs::path plik = sys::resolve_path(sys::resolve_path("DOWODY") / (tab.nazwa() + ".DBF"));
    std::error_code ec;
    // Any failure to remove the file is reported as the table being in use.
    if (!sys::remove_file(plik, ec) || ec) {
        core::KOMUNIK({std::string("Zbiór jest używany przez inną stację"_mz)});
        return false;
    }
    return true;
}

// The common tables of the screen; false (after the opening routine's message) on a failure.
bool otworz_wspolne() {
    // KTO is opened only when its file exists. Without it, the offer lists show no supplier name.
    if (sys::file_exists(sys::resolve_path("KTO.DBF")) && !otworz("KTO", "KTO")) return false;
    if (!otworz("GRUPY", "GRUPY") || !otworz("MA_2", "MA_2") || !otworz("DOSTAWY", "DOSTAWY")) return false;
    // the price list's one order (supplier + barcode), when the indexing has built it
    xbase::Table* dostawy = core::obszary().table("DOSTAWY");
    // Order 1 is used when any index exists; otherwise cennik() searches the price list by
    // scanning.
    if (!dostawy->orders().empty()) dostawy->set_order(1);
    // OD_KOGO is opened in KOD order. The last call opens the goods tables as common data, with no
    // supplier to check.
    return otworz("LOG_DOST", "LOG_DOST") && otworz("OD_KOGO", "OD_KOGO", "KOD") && OTWORZ_SKLEP_DOWODU("", false, true);
}

// GRUPY.DBF there and holding a record.
bool sa_grupy() {
    // The file is opened read-only without its indexes. A single undeleted record is enough.
    const fs::path p = sys::resolve_path("GRUPY.DBF");
    bool sa = false;
    if (sys::file_exists(p)) {
        xbase::TableOptions o;
        o.read_only = true;
        o.open_index = false;
        if (auto t = xbase::Table::open(p, o).table) {
            for (t->go_top(); !t->eof() && !sa; t->skip()) sa = !t->deleted();
        }
    }
    if (!sa) core::KOMUNIK({"Zarejestruj grupy statystyczne"});
    return sa;
}

}  // namespace

bool OTWORZ_SKLEP_DOWODU(const std::string& wymiana, bool pytaj, bool wspolne) {
    auto& r = core::rs();
    if (!sa_grupy()) return false;
    // The other shop's tables are used only when the current shop is another one and common data
    // were not asked for.
    const bool inny = r.INNY_SKLEP && !wspolne;
    zamknij("MA");
    const std::string kat = inny ? r.SCIEZKA : std::string();
    bool ok;
    // The other shop's card table comes from its path under the name KARTOTEKA, in the order named
    // by KODY_KASA. The local base is MA in KOD_KASA order. Either way it is reopened under the
    // alias MA.
    ok = inny ? otworz(kat + r.KARTOTEKA, "MA", r.KODY_KASA) : otworz("MA", "MA", "KOD_KASA");
    ok = ok && otworz(kat + "KODY", "KODY", "KOD_K") && otworz(kat + "JEDNOSTK", "JEDNOSTK") &&
         otworz(kat + "TOWARY", "TOWARY") && otworz(kat + "DOSTAWCA", "DOSTAWCA", "SKROT_2");
    if (!ok) return false;
    // An empty exchange code is refused only when asking is wanted and the shop is another one;
    // otherwise the open counts as done.
    if (ALLTRIM(wymiana).empty()) {
        if (pytaj && inny) {
            core::KOMUNIK({"BRAK SYMBOLU DOSTAWCY"});
            return false;
        }
        return true;
    }
    xbase::Table* d = core::obszary().table("DOSTAWCA");
    // The code is sought in upper case, padded to 12, in the SKROT_2 order set when DOSTAWCA was
    // opened. A missing supplier is refused only when asking for another shop; otherwise the
    // result is still true.
    const bool jest = d->seek(core::pad_right(core::mz_upper(ALLTRIM(wymiana)), 12), false, false);
    if (!jest && pytaj && inny) {
        core::KOMUNIK({"BRAK DOSTAWCY NA SKLEPIE !", "", std::string("ZAŁÓŻ DOSTAWCĘ NA SKLEPIE"_mz), std::string("I PONÓW OPERACJĘ"_mz)});
        return false;
    }
    return true;
}

void DOWODY_OD_DOSTAWCOW() {
    core::Pomoc pomoc(92, std::string(" (92) DOWODY OD OBCYCH DOSTAWCÓW  "_mz));
    std::error_code ec;
    // The directory is created when missing, and any error here is ignored.
    fs::create_directories(sys::resolve_path("DOWODY"), ec);
    StanEkranu st;
    // The invoice link is checked once, for the whole screen.
    st.lacze = SPRAWDZ_FAKTURY().lacze;
    if (!sa_grupy()) return;
    // The promotion list first: its reader closes every table.
    core::rs().PROMOCJE = catalogue::KODY_W_PRZECENACH();  // its reader closes every table: before ours open
    // When the limits cannot be read, the screen ends before any table is opened.
    if (!catalogue::czytaj_granice()) return;
    struct Sprzatanie {
        // Closes every table of the screen on every return, the document table and MA included.
        ~Sprzatanie() {
            for (const char* a : {"KTO", "GRUPY", "MA_2", "DOSTAWY", "LOG_DOST", "OD_KOGO", "KODY", "JEDNOSTK", "TOWARY",
                                  "DOSTAWCA", kTabela})
                zamknij(a);
            zamknij("MA");
        }
    } sprzatanie;
    if (!otworz_wspolne()) return;

    auto& s = console::console().screen();
    core::SavedArea cale = core::SAVE_EK(0, 0, 24, 79);
    core::SROD(0, std::string(" DOŁĄCZANIE DOWODÓW "_mz), core::SrodStyle::Shadowed);
    {
        core::RamkaOptions o;
        o.colour = "N/W";
        core::RAMKA(10, 0, 22, 79, o);
        s.put(11, 4, "DATA", kolor("N/W"));
        s.put(11, 14, "NUMER", kolor("N/W"));
        s.put(11, 25, "ODBIORCA", kolor("N/W"));
        s.put(11, 54, "ZAKUP", kolor("N/W"));
        s.put(11, 66, "DETAL", kolor("N/W"));
    }
    std::vector<Tabela> lista = tabele();
    // With no tables in the directory, they are read from the medium first. If still none exist,
    // the screen ends.
    if (lista.empty()) {
        if (!WCZYTAJ_DOWODY()) {
            core::REST_EK(cale);
            return;
        }
        lista = tabele();
        if (lista.empty()) {
            core::REST_EK(cale);
            return;
        }
    }
    core::SavedArea lewa = ramka(1, 1, 9, 45);
    s.put(1, 3, "DOSTAWCA", kolor("GR+/B"));
    s.put(1, 25, "DATA", kolor("GR+/B"));
    s.put(1, 35, std::string("MARŻA [%]"_mz), kolor("GR+/B"));
    int start = 1;
    for (bool jeszcze = true; jeszcze;) {
        jeszcze = false;
        // The hint is redrawn on each pass, because the document screens cover it.
        core::PODPO(std::string("ENTER:Dowody:F2:Korekta marży:F4:Data dok.:F5:Z nośnika :F8:Likwidacja:F10:Rezygnacja"_mz));
        std::vector<std::string> wiersze;
        for (const auto& t : lista) wiersze.push_back(t.wiersz.substr(0, 41));
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // The remembered cursor is clamped to the list, which may have shrunk, and is at least 1.
        lo.start = std::min<int>(start, static_cast<int>(std::max<std::size_t>(lista.size(), 1)));
        int akcja = 0, ktory = 0, wiersz_okna = 0;
        // w is the window row of the highlighted item; since the list starts at screen row 2, 2 +
        // w is the screen row used for editing in place.
        lo.handler_fn = [&](int tryb, int nr, int w) {
            if (tryb == console::chooser::NoItem) {
                const int k = console::console().last_key();
                if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
                if (k == key::F5) {
                    akcja = key::F5;
                    return int(console::chooser::Leave);
                }
                return int(console::chooser::GoOn);
            }
            if (tryb != console::chooser::Exception) return int(console::chooser::GoOn);
            const int k = console::console().last_key();
            if (k == key::Esc || k == key::F10) return int(console::chooser::Leave);
            Tabela& t = lista[static_cast<std::size_t>(nr - 1)];
            if (k == key::F2) {
                // The margin is read back from columns 32 to 40 of the row; a row that does not
                // parse gives 0.
                Decimal m = Decimal::parse(ALLTRIM(t.wiersz.substr(32, 9))).value_or(Decimal(0, 2));
                const Decimal przed = m;
                if (!wpisz_liczbe(2 + w, 34, m, 9, 2, std::string("Wpisz lub skoryguj marżę stosowaną dla dostawcy, F10 - Rezygnacja"_mz)))
                    return int(console::chooser::GoOn);
                // An unchanged margin, or a row with supplier record 0, writes nothing.
                if (m == przed || t.dostawca() == 0) return int(console::chooser::GoOn);
                xbase::Table* d = core::obszary().table("DOSTAWCA");
                core::obszary().select("DOSTAWCA");
                // The supplier is reached by the record number kept in the row's last six
                // characters.
                d->go(t.dostawca());
                if (d->eof() || !core::CHRON_REK(kCzekaj)) return int(console::chooser::GoOn);
                ustaw_pole(*d, "MARZA", m);
                core::ODBLOK("DOSTAWCA");
                // The row is changed in place, so the list shows the new margin without being
                // rebuilt.
                t.wiersz.replace(32, 9, m.str(9, 2));
                wiersze[static_cast<std::size_t>(nr - 1)] = t.wiersz.substr(0, 41);
                return int(console::chooser::GoOn);
            }
            // These keys leave the chooser and are handled below, after which the list is shown
            // again at the same item.
            if (k == key::Enter || k == key::F4 || k == key::F5 || k == key::F8) {
                akcja = k;
                ktory = nr;
                wiersz_okna = w;
                return int(console::chooser::Leave);
            }
            return int(console::chooser::GoOn);
        };
        console::list_chooser({2, 2, 8, 42}, wiersze, lo);
        if (!akcja) break;
        jeszcze = true;
        start = std::max(ktory, 1);
        if (akcja == key::F5) {
            // The list is rebuilt only when something was read from the medium.
            if (WCZYTAJ_DOWODY()) lista = tabele();
            continue;
        }
        // A copy is taken, because each action below may replace or shorten the list.
        const Tabela t = lista[static_cast<std::size_t>(ktory - 1)];
        if (akcja == key::F4) {
            if (nowa_data(t, 2 + wiersz_okna)) lista = tabele();
        } else if (akcja == key::F8) {
            if (usun_tabele(t)) lista.erase(lista.begin() + (ktory - 1));
        } else if (akcja == key::Enter) {
            // A false result from the documents ends the screen. Otherwise the list is rebuilt,
            // since registrations and adapted tables may have changed it.
            if (!dokumenty_tabeli(st, t)) break;
            lista = tabele();
        }
    }
    core::REST_EK(lewa);
    core::REST_EK(cale);
}

}  // namespace torva::purchasing
