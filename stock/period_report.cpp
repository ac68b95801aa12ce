/*
 * Builds a period stock report for a shop from its document table and shows it in an on-screen
 * preview or prints it. The period is first checked against the stocktaking dates and the optional
 * base stocks, which also set where the walk starts, its opening stocks and which stocktaking
 * sheets count. The walk then goes through the documents in date order and fills goods, packaging,
 * services and takings rows with running totals. Those results become framed 94-column lines
 * tagged by section, which are split into pages that each start with a section header. For preview
 * they go to a station text file and work table; for printing they go to the printer. A counting
 * mode reuses the same walk to leave stock figures in TAB_ROZLICZ.
 */
#include "stock/period_report.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_fields.h"
#include "core/text_helpers.h"
#include "stock/repricing_kit.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace torva::stock {

using namespace torva::text::literals;
using core::Decimal;
namespace key = console::key;
namespace fs = std::filesystem;

namespace {

// Turns a string_view, mostly a "_mz" literal, into a std::string so it can be joined with + or
// put into a message list.
std::string T(std::string_view v) { return std::string(v); }
// Every money total starts from a zero with two decimal places, so all later sums keep that scale.
Decimal zero() { return Decimal(0, 2); }

// The frame of the report: 94 columns, nine numbered columns.
constexpr int kSzerokosci[] = {3, 5, 9, 22, 10, 8, 10, 8, 9};
// The column widths sum to 84; the left border and the nine separators after each column add 10
// more, giving 94.
constexpr int kSzerokosc = 94;

// Returns the text of the following day. When the text does not parse, for example when it is
// empty, it is returned unchanged.
std::string dzien_po(const std::string& d) {
    auto x = sys::Date::parse(d);
    return x ? x->plus_days(1).text() : d;
}

// --- base stocks -------------------------------------------------------------

struct StanBazowy {
    std::string data;  // yyyymmdd
    Decimal towary = zero(), opakowania = zero();
};

// The file sits under rs().SCIEZKA, so each shop path has its own base stocks.
fs::path plik_stanu_p() { return sys::resolve_path(core::rs().SCIEZKA + "STAN_P.DBF"); }

// Only the first record is read. Returns nothing when the file is missing, fails to open, has no
// records or has a blank DATA.
std::optional<StanBazowy> czytaj_stan_p() {
    if (!sys::file_exists(plik_stanu_p())) return std::nullopt;
    auto t = xbase::Table::open(plik_stanu_p(), {true, true});
    if (t.status != sys::OpenStatus::Ok) return std::nullopt;
    t.table->go_top();
    if (t.table->eof()) return std::nullopt;
    StanBazowy s;
    s.data = core::ALLTRIM(t.table->text(t.table->field_or_throw("DATA")));
    s.towary = core::liczba(*t.table, "TOWARY");
    s.opakowania = core::liczba(*t.table, "OPAKOWANIA");
    // The blank-date test comes after the amounts are read, so a record with amounts but no date
    // still counts as no base stocks.
    if (s.data.empty()) return std::nullopt;
    return s;
}

// --- the period ----------------------------------------------------------------

// Which documents the walk takes and from which stocks it starts.
struct Zakres {
    std::string od, do_;       // the period
    std::string pierwszy;      // the first date walked ("" = the first document)
    std::string spisy_od;      // on this date only the sheets are taken
    std::string bez_spisow;    // the sheets of this date are left out
    Decimal g = zero(), k = zero();  // opening goods and packaging stock
};

// The period rules: false (after the message) when the period cannot be
// reported. `liczenie`: the counting mode, which accepts base stocks dated
// on or after the stocktaking.
bool ustal_zakres(Zakres& z, const std::string& datar, const std::string& poprzedni,
                  const std::optional<StanBazowy>& baza, bool liczenie) {
    // Dates are yyyymmdd strings, so string comparison orders them by date. D is the stocktaking
    // date and P the previous one; either may be empty.
    const std::string &S = z.od, &E = z.do_, &D = datar, &P = poprzedni;
    // With no stocktaking date, pierwszy stays empty, so the walk starts at the first document and
    // no stocktaking sheets are filtered.
    if (!D.empty()) {
        // A period that starts before the previous stocktaking and ends after it would mix two
        // stock bases, so it is refused.
        if (!P.empty() && S < P && E > P) {
            core::KOMUNIK({T("Raport musi być wykonany"_mz), T("do i po remanencie"_mz)});
            return false;
        }
        // The same rule applies to the current stocktaking. Only the first message line depends on
        // whether a previous stocktaking exists.
        if (S < D && E > D) {
            core::KOMUNIK({P.empty() ? T("Raport musi być wykonywany"_mz) : T("Raport musi być wykonany"_mz),
                           T("do i po remanencie"_mz)});
            return false;
        }
        // Reaching here with S <= D means the period either starts on D or ends on or before it.
        // The walk starts at P, where only sheets are taken as the opening stock, and the sheets
        // dated D are dropped so they do not enter the closing stock.
        if (S <= D) {
            z.pierwszy = P;
            z.spisy_od = P;
            z.bez_spisow = D;
        } else {
            // The period starts after D, so the walk starts at D and takes only D's sheets, which
            // make up the stock carried into the period.
            z.pierwszy = D;
            z.spisy_od = D;
        }
    }
    // Base stocks apply when they are dated on or after D, which holds for any base date when D is
    // empty. They also apply when the period lies up to D and the base is newer than P.
    if (baza && (baza->data >= D || (S <= D && baza->data > P))) {
        // A base dated on or after the period start cannot serve as its opening. The exception is
        // counting mode with a base dated on or after D. The message names the day after the base
        // as the first day allowed.
        if (S <= baza->data && !(liczenie && baza->data >= D)) {
            core::KOMUNIK({T("Raport można wykonać"_mz), "od dnia " + data_ekranu(dzien_po(baza->data))});
            return false;
        }
        // The base replaces the sheets as the opening stock. The walk starts the day after it, and
        // spisy_od is cleared so that every document of that day is taken.
        z.g = baza->towary;
        z.k = baza->opakowania;
        z.pierwszy = dzien_po(baza->data);
        z.spisy_od.clear();
    }
    return true;
}

// Days of the period with receipts in the history but no "VEDUV" issue
// document of their own.
std::vector<std::string> dni_bez_rozliczenia(xbase::Table& dowody, const std::string& od, const std::string& do_) {
    std::vector<std::string> wynik;
    const fs::path hist = sys::resolve_path(core::rs().SCIEZKA + "HISTORIA.DBF");
    if (!sys::file_exists(hist)) return wynik;
    auto h = xbase::Table::open(hist, {true, true});
    if (h.status != sys::OpenStatus::Ok || !h.table->set_order("HISTORIA")) return wynik;
    std::set<std::string> rozliczone;
    // The caller's index is saved and put back after the scan, because the scan needs D_KONTRA.
    const int ord = dowody.order();
    dowody.set_order("D_KONTRA");
    // The breaks on a different KONTRAHENT and on a date past do_ only work if D_KONTRA keeps each
    // contractor's records together in date order, as the key "VEDUV"+od assumes.
    for (dowody.seek("VEDUV" + od, true); !dowody.eof(); dowody.skip()) {
        if (std::string(dowody.raw(dowody.field_or_throw("KONTRAHENT"))) != "VEDUV") break;
        const std::string d(dowody.raw(dowody.field_or_throw("DATA")));
        if (d > do_) break;
        const std::string ro(dowody.raw(dowody.field_or_throw("RO")));
        // Only issue documents (RO r or R) mark a day as settled; a VEDUV record with any other RO
        // does not.
        if (ro == "r" || ro == "R") rozliczone.insert(d);
    }
    dowody.set_order(ord);
    auto d = sys::Date::parse(od), k = sys::Date::parse(do_);
    // Unparsable bounds give an empty list rather than a partial one.
    if (!d || !k) return wynik;
    const int fd = h.table->field_or_throw("DATA");
    // The loop runs through do_ inclusive. It stops once the day passes k, using only Date's <
    // operator.
    for (sys::Date x = *d; !(*k < x); x = x.plus_days(1)) {
        const std::string t = x.text();
        if (rozliczone.count(t)) continue;
        h.table->seek(t, true);
        // A day is listed only when HISTORIA holds a record whose DATA equals it exactly; days
        // with no history activity are never flagged.
        if (!h.table->eof() && std::string(h.table->raw(fd)) == t) wynik.push_back(t);
    }
    return wynik;
}

// At most ten days are listed, followed by five fixed lines. Example: three days give 8 lines, so
// wys = 10 and top = (23-10)/2 = 6, putting the box on rows 6 to 16.
void pokaz_bledy(const std::vector<std::string>& dni) {
    std::vector<std::string> linie;
    const std::size_t ile = std::min<std::size_t>(dni.size(), 10);
    for (std::size_t i = 0; i < ile; ++i) linie.push_back(T(" BRAK ROZLICZENIA DNIA "_mz) + data_ekranu(dni[i]) + " ");
    linie.push_back("");
    linie.push_back(T("Brak rozchodów magazynowych"_mz));
    linie.push_back(T("dla w/w dni."_mz));
    linie.push_back(T("Dla w/w dat wykonaj ponownie"_mz));
    linie.push_back(T("\"ZAKOŃCZENIE DNIA\""_mz));
    const int wys = static_cast<int>(linie.size()) + 2, top = std::max(1, (23 - wys) / 2), left = 20, right = 59;
    // The saved area reaches one row and two columns past the box so the shadow is covered. The
    // footer is restored before this area, the reverse of the order they were saved.
    core::SavedArea zapis = core::SAVE_EK(top, left, top + wys + 1, right + 2);
    core::SavedArea pod = core::PODPO(T("Naciśnij dowolny klawisz, aby kontynuować"_mz), true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/R";
    ro.shadow = true;
    core::RAMKA(top, left, top + wys, right, ro);
    auto& s = console::console().screen();
    const auto a = console::parse_colour("W+/R");
    const std::string tytul = T(" WYKRYTE BŁĘDY "_mz);
    // The title is centred over the box width of right-left+1 = 40 columns.
    s.put(top, left + (right - left + 1 - static_cast<int>(tytul.size())) / 2, tytul, console::parse_colour("GR+/R"));
    for (std::size_t i = 0; i < linie.size(); ++i) {
        // Each line is centred in the 38 inner columns. A line wider than that is pinned to left+1
        // instead of starting on the border.
        const int x = left + 1 + (right - left - 1 - static_cast<int>(linie[i].size())) / 2;
        s.put(top + 2 + static_cast<int>(i), std::max(left + 1, x), linie[i], a);
    }
    core::INKEY_TRAP(0);
    core::REST_EK(pod);
    core::REST_EK(zapis);
}

// --- the walk over the documents ---------------------------------------------------

struct Wiersz {
    // lp and dzien may stay empty; a goods row shows its day only when the day changes.
    std::string lp, dzien, numer, opis;
    bool razem = false;  // a total: its label spans the first four columns
    // An amount left empty prints as blanks in its column, not as zero.
    std::optional<Decimal> zakup, roznica, detal, vat, marza;
};

// The totals cover only documents dated inside the period. Documents before it only move g and k.
struct Wyniki {
    Zakres z;
    std::vector<Wiersz> towary, opakowania, uslugi, sprzedaz;
    Decimal zakup = zero(), roznice = zero(), detal = zero(), vat = zero();
    Decimal opak = zero();
    Decimal uslugi_w = zero(), uslugi_vat = zero();
    Decimal sprzedaz_t = zero(), sprzedaz_o = zero();
    Decimal brutto = zero(), zwroty = zero();
    bool sa_zwroty = false;
    bool sa_dokumenty = false;
    // the stocks before the period
    Decimal g = zero(), k = zero();
};

// Tests the first letter of an RO value against a set of letters. An empty RO never matches.
bool jest(std::string_view ro, std::string_view litery) { return !ro.empty() && litery.find(ro[0]) != std::string_view::npos; }

// Name lookups for rows. A missing table or a failed lookup falls back to the code itself, so the
// walk never stops for a missing name.
class Nazwy {
public:
    Nazwy(xbase::Table* dostawcy, xbase::Table* koszty) : d_(dostawcy), k_(koszty) {}
    std::string dostawca(const std::string& skrot) {
        if (!d_) return skrot;
        if (d_->seek(skrot, false, true)) return core::ALLTRIM(d_->text(d_->field_or_throw("NAZWA")));
        return skrot;
    }
    // "(" + account + ") " + the cost name, of the cost account whose record
    // number the header holds as a character.
    std::string koszt(std::string_view znak) {
        // The header character's byte value, read as unsigned, is the record number. Any value
        // from 1 to the record count is accepted.
        const unsigned n = znak.empty() ? 0 : static_cast<unsigned char>(znak[0]);
        std::string konto, nazwa;
        if (k_ && n >= 1 && n <= k_->record_count()) {
            k_->go(n);
            konto = core::ALLTRIM(k_->text(k_->field_or_throw("KONTO")));
            nazwa = core::ALLTRIM(k_->text(k_->field_or_throw("NAZWA")));
        }
        // When the table is missing or the number is out of range, both parts are empty and the
        // result is "() ".
        return "(" + konto + ") " + nazwa;
    }

private:
    xbase::Table* d_;
    xbase::Table* k_;
};

// Returns a field's raw text, or an empty string when the table has no field of that name, so
// absent optional columns read as blank.
std::string pole(const xbase::Table& t, const char* n) {
    const int f = t.field_index(n);
    return f < 0 ? std::string() : std::string(t.raw(f));
}

Wyniki przejdz(xbase::Table& dw, const Zakres& z, Nazwy& nazwy) {
    Wyniki w;
    w.z = z;
    // g and k begin at the range's opening stocks. Documents before z.od move them, so they end as
    // the stocks at the start of the period.
    Decimal g = z.g, k = z.k;
    dw.set_order("D_DATA");
    if (z.pierwszy.empty()) dw.go_top();
    else dw.seek(z.pierwszy, true);
    std::string ostatni_dzien;
    int lp = 0;
    for (; !dw.eof(); dw.skip()) {
        const std::string data = pole(dw, "DATA");
        // Records are in date order, so the first one past do_ ends the walk.
        if (data > z.do_) break;
        // A record with anything in STER is skipped entirely.
        if (!core::ALLTRIM(pole(dw, "STER")).empty()) continue;
        const std::string ro = pole(dw, "RO"), kontr = pole(dw, "KONTRAHENT"), numer = core::ALLTRIM(pole(dw, "NUMER"));
        const bool spis = jest(ro, "sS");
        // These two rules carry out the sheet choices made in ustal_zakres for the first walked
        // day and for the stocktaking day.
        if (!z.spisy_od.empty() && data == z.spisy_od && !spis) continue;
        if (!z.bez_spisow.empty() && data == z.bez_spisow && spis) continue;
        const Decimal tow_z = core::liczba(dw, "TOWARY_Z"), tow_d = core::liczba(dw, "TOWARY_D"),
                      op_d = core::liczba(dw, "OPAKOW_D"), roznica = core::liczba(dw, "ROZNICA");
        const bool przed = data < z.od;
        const bool rozchod = jest(ro, "rR");
        // A sale is an issue from VEDUV numbered "1" or from ZWROT. Other VEDUV documents are
        // handled below as ordinary goods rows.
        const bool sprzedaz = rozchod && ((kontr == "VEDUV" && numer == "1") || kontr == "ZWROT");
        if (sprzedaz) {
            const Decimal usl = core::liczba(dw, "USLUGI_D");
            if (przed) {
                // Before the period, a sale only lowers the opening stocks. Services never enter
                // the stocks.
                g -= tow_d + roznica;
                k -= op_d;
                continue;
            }
            w.sa_dokumenty = true;
            w.sprzedaz_t += tow_d + roznica;
            w.sprzedaz_o += op_d;
            Wiersz s;
            // For DATA held as yyyymmdd, characters 6-7 and 4-5 give the "dd/mm" label.
            s.dzien = data.substr(6, 2) + "/" + data.substr(4, 2);
            if (kontr == "ZWROT") {
                s.numer = "ZEST.ZWROT";
                s.opis = "ZWROTY/REKLAMACJE";
                // A return row shows goods plus packaging. Its difference does not appear in the
                // row, but sprzedaz_t above still includes it.
                s.detal = tow_d + op_d;
                w.zwroty += tow_d + op_d;
                w.sa_zwroty = true;
            } else {
                s.numer = "RAPORT F.";
                s.opis = "RAZEM KASY FISKAL";
                // The fiscal report row includes services. brutto leaves them out, because
                // services get their own section.
                s.detal = tow_d + op_d + usl + roznica;
                w.brutto += tow_d + op_d + roznica;
            }
            w.sprzedaz.push_back(s);
            if (!usl.is_zero()) {
                const Decimal uv = core::liczba(dw, "USLUGI_VAT");
                Wiersz u;
                u.dzien = s.dzien;
                u.numer = "RAPORT F.";
                u.opis = T("RAZEM USŁUGI"_mz);
                u.detal = usl;
                u.vat = uv;
                // The service margin is its value less its VAT, since services have no purchase
                // cost.
                u.marza = usl - uv;
                w.uslugi.push_back(u);
                w.uslugi_w += usl;
                w.uslugi_vat += uv;
            }
            continue;
        }
        const bool skup = kontr == "SKUP " || kontr == "KAUCJ";
        // Issues count negative except NARZU, which is booked as an issue but raises the stock.
        const int znak = rozchod && kontr != "NARZU" ? -1 : 1;
        Decimal opak = zero();
        if (!op_d.is_zero()) {
            // Packaging keeps its stored sign for buy-backs, deposits, repricing (*, c, C) and
            // sheets. Receipts (p, P) keep it too, and every other RO negates it.
            if (skup || jest(ro, "*cCsS")) opak = op_d;
            else opak = jest(ro, "pP") ? op_d : -op_d;
        }
        if (przed) {
            // Before the period, goods stock moves by the retail value, signed like the document.
            g += znak < 0 ? -tow_d : tow_d;
            k += opak;
            continue;
        }
        if (!op_d.is_zero()) {
            w.sa_dokumenty = true;
            Wiersz o;
            o.dzien = data.substr(6, 2) + "/" + data.substr(4, 2);
            o.numer = numer;
            if (kontr == "SKUP ") o.opis = T("SKUP OPAKOWAŃ       "_mz);
            else if (kontr == "KAUCJ") o.opis = T("ROZCHÓD - KAUCJE    "_mz);
            else if (jest(ro, "*cC")) o.opis = T("PRZECENA OPAKOWAŃ   "_mz);
            else o.opis = nazwy.dostawca(kontr);
            o.detal = opak;
            w.opakowania.push_back(o);
            w.opak += opak;
            // A buy-back produces only a packaging row. A deposit (KAUCJ) goes on to a goods row
            // when it has goods values.
            if (skup) continue;
        }
        // Documents with no goods value produce no goods row and take no number.
        if (tow_z.is_zero() && tow_d.is_zero()) continue;
        w.sa_dokumenty = true;
        Wiersz t;
        // lp numbers goods rows only. The day is shown only on the first goods row of each day,
        // since ostatni_dzien is set only here.
        t.lp = std::to_string(++lp);
        if (data != ostatni_dzien) t.dzien = data.substr(6, 2) + "/" + data.substr(4, 2);
        ostatni_dzien = data;
        t.numer = kontr == "KOSZT" ? numer + "/KOSZT" : numer;
        if (jest(ro, "cC")) {
            t.opis = kontr == "ZM_CE"   ? T("ZMIANA CEN            "_mz)
                     : kontr == "PAUTO" ? T("ZMIANA CEN AUTOM.     "_mz)
                                        : T("PRZECENA              "_mz);
        } else if (jest(ro, "pPrR")) {
            if (kontr == "VEDUV") t.opis = numer == "1" ? T("Sprzedaż              "_mz) : T("Zwroty / reklamacje   "_mz);
            else if (kontr == "ZWROT") t.opis = T("Zwroty/reklamacje    "_mz);
            else if (kontr == "RABAT" || kontr == "NARZU") t.opis = T("NA KASIE FISK.      "_mz);
            else if (kontr == "KOSZT") t.opis = nazwy.koszt(pole(dw, "KOSZTY"));
            else t.opis = nazwy.dostawca(kontr);
        } else {
            t.opis = T("ROZCHÓD (koszty)      "_mz);
        }
        Decimal roz = zero();
        // Only receipts carry a difference: the invoice total less the purchase values of goods
        // and packaging. Example: an invoice of 120.00 against 100.00 and 15.00 gives 5.00. A zero
        // invoice gives no difference.
        if (jest(ro, "pP")) {
            const Decimal faktura = core::liczba(dw, "ZAKUP_T") + core::liczba(dw, "ZAKUP_O");
            if (!faktura.is_zero()) roz = faktura - (tow_z + core::liczba(dw, "OPAKOW_Z"));
        }
        const Decimal zak = znak < 0 ? -tow_z : tow_z, det = znak < 0 ? -tow_d : tow_d;
        const Decimal vat = znak < 0 ? -core::liczba(dw, "VAT_D") : core::liczba(dw, "VAT_D");
        t.zakup = zak;
        t.roznica = roz;
        t.detal = det;
        t.vat = vat;
        // Margin = retail - purchase - difference - VAT. Example: 150.00 - 100.00 - 5.00 - 20.00 =
        // 25.00. roz is not sign-flipped for issues.
        t.marza = det - zak - roz - vat;
        w.towary.push_back(t);
        w.zakup += zak;
        w.roznice += roz;
        w.detal += det;
        w.vat += vat;
    }
    w.g = g;
    w.k = k;
    return w;
}

// --- the printed lines --------------------------------------------------------------

std::string kwota(const std::optional<Decimal>& v, int szer) {
    // An absent amount becomes szer blanks, so columns stay aligned.
    if (!v) return std::string(static_cast<std::size_t>(szer), ' ');
    return v->str(szer, 2);
}

// Cuts the text to the column width, then pads it on the right, or on the left for numbers such as
// lp.
std::string komorka(std::string_view t, int szer, bool prawo = false) {
    std::string s(t.substr(0, std::min<std::size_t>(t.size(), static_cast<std::size_t>(szer))));
    return prawo ? core::pad_left(s, static_cast<std::size_t>(szer)) : core::pad_right(s, static_cast<std::size_t>(szer));
}

// Builds one horizontal frame line: the left corner, each column's width in s, x between columns
// and p after the last, 94 characters in total.
std::string rama(std::string_view l, std::string_view s, std::string_view x, std::string_view p) {
    std::string r(l);
    for (std::size_t i = 0; i < std::size(kSzerokosci); ++i) {
        for (int j = 0; j < kSzerokosci[i]; ++j) r += s;
        r += i + 1 < std::size(kSzerokosci) ? x : p;
    }
    return r;
}
std::string rama_gora() { return rama("┌"_mz, "─"_mz, "┬"_mz, "┐"_mz); }
std::string rama_srodek() { return rama("├"_mz, "─"_mz, "┼"_mz, "┤"_mz); }
std::string rama_dol() { return rama("└"_mz, "─"_mz, "┴"_mz, "┘"_mz); }

std::string wiersz_ramki(const Wiersz& w) {
    const std::string k = T("│"_mz);
    // A total row merges the first four columns: 3+5+9+22 plus the 3 separators they drop equals
    // 42, so the line stays 94 wide.
    const std::string lewa = w.razem ? komorka(" " + w.opis, 3 + 5 + 9 + 22 + 3)
                                     : komorka(w.lp, 3, true) + k + komorka(w.dzien, 5) + k + komorka(w.numer, 9) + k +
                                           komorka(w.opis, 22);
    return k + lewa + k + kwota(w.zakup, 10) + k + kwota(w.roznica, 8) + k + kwota(w.detal, 10) + k + kwota(w.vat, 8) + k +
           kwota(w.marza, 9) + k;
}

// A line of the report body with the section it belongs to: 'T' goods,
// 'O' packaging, 'U' services, 'S' takings, 'P' the summary.
struct Linia {
    char sekcja;
    std::string tekst;
};

// The page header of a section (8 lines): firm and page ("{N}" stands for
// the page number), shop and the section's title, the period, the frame with
// the numbered columns.
std::vector<std::string> WYDR11(char sekcja, bool drukuj, std::string_view sklep, const Zakres& z) {
    auto& r = core::rs();
    std::vector<std::string> h;
    // The firm name is padded to 84 characters, and the 10-character "STRONA {N}" brings the line
    // to 94. strony later replaces {N}.
    h.push_back(core::pad_right(r.FIRMA, static_cast<std::size_t>(kSzerokosc - 10)) + "STRONA {N}");
    // Section 'T' and any unknown code get the plain title.
    const std::string tyt = sekcja == 'O'   ? T("RAPORT TOWAROWY - OPAKOWANIA"_mz)
                            : sekcja == 'U' ? T("RAPORT TOWAROWY - USŁUGI"_mz)
                            : sekcja == 'S' ? T("RAPORT TOWAROWY - SPRZEDAŻ"_mz)
                            : sekcja == 'P' ? T("RAPORT TOWAROWY - PODSUMOWANIE"_mz)
                                            : T("RAPORT TOWAROWY"_mz);
    h.push_back(core::pad_right(std::string(sklep), 50) + tyt);
    h.push_back("Okres od " + data_ekranu(z.od) + " do " + data_ekranu(z.do_));
    const std::string k = T("│"_mz);
    h.push_back(rama_gora());
    h.push_back(k + "Lp." + k + komorka(T("Dzień"_mz), 5) + k + komorka("Nr dowodu", 9) + k +
                komorka(T("Dostawca / odbiorca"_mz), 22) + k + komorka("Zakup", 10) + k + komorka(T("Różnice"_mz), 8) +
                k + komorka("Detal", 10) + k + komorka("VAT", 8) + k + komorka(T("Marża"_mz), 9) + k);
    h.push_back(k + "   " + k + "     " + k + "         " + k + std::string(22, ' ') + k + komorka("netto", 10) + k +
                komorka("i rabaty", 8) + k + komorka("brutto", 10) + k + komorka("detal", 8) + k +
                komorka("7-5-6-8", 9) + k);
    std::string nr = k;
    // Each column number starts after half the column width in spaces. Example: column 4, 22 wide,
    // gets 11 spaces and then "4".
    for (std::size_t i = 0; i < std::size(kSzerokosci); ++i)
        nr += komorka(std::string(static_cast<std::size_t>(kSzerokosci[i] / 2), ' ') + std::to_string(i + 1),
                      kSzerokosci[i]) + k;
    h.push_back(nr);
    h.push_back(rama_srodek());
    // Windows printing and the preview take the same lines: no control codes here.
    (void)drukuj;
    return h;
}

// A section: its heading row, its rows and the total row.
void sekcja_wierszy(std::vector<Linia>& out, char sekcja, std::string_view tytul, const std::vector<Wiersz>& wiersze,
                    const Wiersz& razem) {
    // The heading is drawn as a total row so the section title can span the first four columns.
    Wiersz t;
    t.opis = std::string(tytul);
    t.razem = true;
    out.push_back({sekcja, wiersz_ramki(t)});
    for (const auto& w : wiersze) out.push_back({sekcja, wiersz_ramki(w)});
    out.push_back({sekcja, rama_srodek()});
    out.push_back({sekcja, wiersz_ramki(razem)});
    out.push_back({sekcja, rama_srodek()});
}

std::string wiersz_sumy(std::string_view etykieta, Decimal razem, Decimal a, Decimal b) {
    // The label takes 24 characters and each amount 14, making 66 columns, narrower than the
    // frame, because the summary is printed outside it.
    return core::pad_right(etykieta, 24) + razem.str(14, 2) + a.str(14, 2) + b.str(14, 2);
}

// The summary of the report.
void PODLICZ(std::vector<Linia>& out, const Wyniki& w) {
    auto l = [&](std::string t) { out.push_back({'P', std::move(t)}); };
    l("");
    l("PODSUMOWANIE RAPORTU ZA OKRES OD " + data_ekranu(w.z.od) + " DO " + data_ekranu(w.z.do_));
    l("");
    // The goods margin uses the same formula as the total row in tresc, so the two agree.
    const Decimal marza = w.detal - w.zakup - w.vat - w.roznice;
    const std::string procent =
        w.detal.is_zero() ? std::string(7, ' ') : Decimal::divide(marza * Decimal(100, 0), w.detal, 2).str(7, 2);
    // VAT and margin both include the services figures, which the goods totals do not.
    l(core::pad_right(T("PODATEK VAT (zakup)"_mz), 38) + (w.vat + w.uslugi_vat).str(14, 2));
    l(core::pad_right(T("MARŻA - "_mz) + procent + " %", 38) + (marza + (w.uslugi_w - w.uslugi_vat)).str(14, 2));
    l("");
    l(std::string(24, ' ') + core::pad_left("RAZEM", 14) + core::pad_left("TOWARY", 14) + core::pad_left("OPAKOWANIA", 14));
    l(wiersz_sumy(T("STAN POCZĄTKOWY  "_mz), w.g + w.k, w.g, w.k));
    l(wiersz_sumy(T("DOSTAWY/PRZERZUTY"_mz), w.detal + w.opak, w.detal, w.opak));
    if (!w.uslugi_w.is_zero()) l(core::pad_right(T("WARTOŚĆ USŁUG    "_mz), 24) + w.uslugi_w.str(14, 2));
    l(wiersz_sumy(T("S P R Z E D A Ż  "_mz), w.sprzedaz_t + w.sprzedaz_o, w.sprzedaz_t, w.sprzedaz_o));
    // Closing stock = opening + deliveries - sales. Example: 500.00 + 300.00 - 200.00 = 600.00.
    // Packaging uses its own three figures.
    const Decimal kg = w.g + w.detal - w.sprzedaz_t, kk = w.k + w.opak - w.sprzedaz_o;
    l(wiersz_sumy(data_ekranu(w.z.do_) + " - STAN", kg + kk, kg, kk));
    l("");
    l("");
    l("  ........   .........................................");
    l("  data     podpis osoby materialnie odpow.");
}

// The packaging section.
void OPAKOWANIA(std::vector<Linia>& out, const Wyniki& w) {
    // The packaging section is always added, even with no rows, so its total row prints 0.00.
    Wiersz razem;
    razem.opis = "RAZEM OPAKOWANIA";
    razem.razem = true;
    razem.detal = w.opak;
    sekcja_wierszy(out, 'O', "OPAKOWANIA", w.opakowania, razem);
}

// The services (when there are any) and takings sections.
void GOTOWKA(std::vector<Linia>& out, const Wyniki& w) {
    if (!w.uslugi.empty()) {
        Wiersz razem;
        razem.opis = T("RAZEM USŁUGI"_mz);
        razem.razem = true;
        razem.detal = w.uslugi_w;
        razem.vat = w.uslugi_vat;
        razem.marza = w.uslugi_w - w.uslugi_vat;
        sekcja_wierszy(out, 'U', T("USŁUGI"_mz), w.uslugi, razem);
    }
    Wiersz razem;
    // When services exist, the takings total excludes them, and the label says so.
    razem.opis = T("RAZEM SPRZEDAŻ "_mz) + (w.uslugi.empty() ? std::string() : T("( - usługi )"_mz));
    razem.razem = true;
    razem.detal = w.sprzedaz_t + w.sprzedaz_o;
    sekcja_wierszy(out, 'S', T("SPRZEDAŻ"_mz), w.sprzedaz, razem);
    // The fiscal gross and returns rows appear only when a return was found, followed by their own
    // closing separator.
    if (w.sa_zwroty) {
        Wiersz b;
        b.opis = T("SPRZEDAŻ BRUTTO (raporty fisk.)"_mz);
        b.razem = true;
        b.detal = w.brutto;
        out.push_back({'S', wiersz_ramki(b)});
        Wiersz z;
        z.opis = T("ZWROTY / REKLAMACJE"_mz);
        z.razem = true;
        z.detal = w.zwroty;
        out.push_back({'S', wiersz_ramki(z)});
        out.push_back({'S', rama_srodek()});
    }
}

// Every line of the report body: goods, packaging, services, takings, then
// the summary (outside the frame).
std::vector<Linia> tresc(const Wyniki& w) {
    std::vector<Linia> out;
    // Goods rows have no heading row, because the goods page header already serves as one.
    for (const auto& t : w.towary) out.push_back({'T', wiersz_ramki(t)});
    out.push_back({'T', rama_srodek()});
    Wiersz razem;
    razem.opis = "RAZEM TOWARY";
    razem.razem = true;
    razem.zakup = w.zakup;
    razem.roznica = w.roznice;
    razem.detal = w.detal;
    razem.vat = w.vat;
    razem.marza = w.detal - w.zakup - w.vat - w.roznice;
    out.push_back({'T', wiersz_ramki(razem)});
    out.push_back({'T', rama_srodek()});
    OPAKOWANIA(out, w);
    GOTOWKA(out, w);
    // Every path through GOTOWKA ends with a middle separator. Replacing it with the bottom border
    // closes the frame before the summary.
    out.back().tekst = rama_dol();
    PODLICZ(out, w);
    return out;
}

// The report as pages of `na_strone` lines (0: one page); each page starts
// with the header of the section its first line belongs to.
std::vector<std::vector<std::string>> strony(const std::vector<Linia>& body, int na_strone, bool drukuj,
                                             std::string_view sklep, const Zakres& z) {
    std::vector<std::vector<std::string>> out;
    // Page numbers come from the number of pages at the moment each page is created, so they are
    // 1, 2, 3 and so on.
    auto nowa = [&](char sekcja) {
        out.emplace_back();
        const std::string n = std::to_string(out.size());
        for (std::string l : WYDR11(sekcja, drukuj, sklep, z)) {
            if (auto p = l.find("{N}"); p != std::string::npos) l.replace(p, 3, n);
            out.back().push_back(l);
        }
    };
    nowa(body.empty() ? 'T' : body.front().sekcja);
    for (const auto& l : body) {
        // A page breaks once it holds na_strone-1 lines, leaving room for the extra bottom border
        // line.
        if (na_strone > 0 && static_cast<int>(out.back().size()) >= na_strone - 1) {
            // a page that ends inside the frame closes it at its foot
            if (l.tekst.rfind(T("│"_mz), 0) == 0 || l.tekst.rfind(T("├"_mz), 0) == 0) out.back().push_back(rama_dol());
            // The new page's header follows the section of the line that starts it, so a summary
            // page gets the summary title.
            nowa(l.sekcja);
        }
        out.back().push_back(l.tekst);
    }
    return out;
}

// --- the preview -------------------------------------------------------------------

fs::path plik_podgladu() { return sys::resolve_path(core::rs().SCIEZKA + core::rs().STACJA + ".TXT"); }
fs::path tabela_podgladu() { return sys::resolve_path(core::rs().SCIEZKA + core::rs().STACJA + ".DBF"); }

// The station's text file into the work table, one record per line.
bool LAD_TAB() {
    std::error_code ec;
    sys::remove_file(tabela_podgladu(), ec);
    auto t = xbase::Table::create(tabela_podgladu(), {{"WIERSZ", 'C', 150, 0}});
    if (!t.table) return false;
    std::ifstream f(plik_podgladu(), std::ios::binary);
    std::string l;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        t.table->append_blank();
        t.table->set_text(0, l.substr(0, 150));
    }
    t.table->commit();
    t.table->close();
    return true;
}

struct Podglad {
    std::vector<std::string> wiersze;
    int gora = 8;       // the first scrolled line shown (index into wiersze)
    int kolumna = 0;    // 0..40: the first column shown
    std::string okres;  // the header's line 3
};

// Twelve scrolled rows fill screen rows 10 to 21, inside the frame drawn on rows 1 to 22.
constexpr int kOkno = 12;

void rysuj(const Podglad& p) {
    auto& s = console::console().screen();
    const auto a = console::parse_colour("W+/B"), n = console::parse_colour("GR+/B");
    auto pokaz = [&](int row, const std::string& l, console::Attr at) {
        // A line shorter than the horizontal offset shows blank. Otherwise it is padded or cut to
        // the 78 columns inside the frame.
        std::string t = l.size() > static_cast<std::size_t>(p.kolumna) ? l.substr(static_cast<std::size_t>(p.kolumna)) : "";
        s.put(row, 1, core::pad_right(t, 78).substr(0, 78), at);
    };
    for (int i = 0; i < 8; ++i) {
        const std::string l = i == 2 ? p.okres : (i < static_cast<int>(p.wiersze.size()) ? p.wiersze[static_cast<std::size_t>(i)] : "");
        pokaz(2 + i, l, n);
    }
    for (int i = 0; i < kOkno; ++i) {
        const int idx = p.gora + i;
        pokaz(10 + i, idx < static_cast<int>(p.wiersze.size()) ? p.wiersze[static_cast<std::size_t>(idx)] : "", a);
    }
    console::console().refresh();
}

// The preview's keys: true while the preview goes on.
bool PP_KK(Podglad& p, int k) {
    // The last top position keeps the window full. Example: 50 lines give 38, showing indices 38
    // to 49. With 20 lines or fewer it stays 8, so there is nothing to scroll.
    const int ostatni = std::max(8, static_cast<int>(p.wiersze.size()) - kOkno);
    switch (k) {
        case key::Esc:
        case key::F10: return false;
        case key::Left: p.kolumna = std::max(0, p.kolumna - 10); break;
        // Horizontal moves go in steps of 10, limited to 0 to 40.
        case key::Right: p.kolumna = std::min(40, p.kolumna + 10); break;
        case key::Up: p.gora = std::max(8, p.gora - 1); break;
        case key::Down: p.gora = std::min(ostatni, p.gora + 1); break;
        case key::PgUp: p.gora = std::max(8, p.gora - kOkno); break;
        case key::PgDn: p.gora = std::min(ostatni, p.gora + kOkno); break;
        case key::Home:
        case key::CtrlPgUp: p.gora = 8; break;
        case key::End:
        case key::CtrlPgDn: p.gora = ostatni; break;
        default: break;
    }
    return true;
}

void RAPORT_EKRAN(const Zakres& z) {
    Podglad p;
    {
        // The table is opened inside its own block, so it is closed before the preview starts
        // drawing. If it fails to open, the preview returns without showing anything.
        auto t = xbase::Table::open(tabela_podgladu(), {true, true});
        if (t.status != sys::OpenStatus::Ok) return;
        for (t.table->go_top(); !t.table->eof(); t.table->skip()) {
            std::string l = t.table->text(0);
            while (!l.empty() && l.back() == ' ') l.pop_back();
            p.wiersze.push_back(l);
        }
    }
    p.okres = "Okres od " + data_ekranu(z.od) + " - " + data_ekranu(z.do_);
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.header_rule = 9;
    core::RAMKA(1, 0, 22, 79, ro);
    core::SROD(0, T(" PODGLĄD RAPORTU "_mz), core::SrodStyle::Shadowed);
    core::PODPO(core::XCHR(27) + core::XCHR(26) + T(":Poziomy przesuw raportu:F10:Koniec podglądu i powrót"_mz));
    // The screen is redrawn before every key until Esc or F10.
    do rysuj(p);
    while (PP_KK(p, core::INKEY_TRAP(0)));
    core::REST_EK(zapis);
}

// --- the run -----------------------------------------------------------------------

// The period question; F2 in it edits the base stocks. False when left.
bool zapytaj_okres(bool drukuj, std::string& od, std::string& do_) {
    auto& con = console::console();
    auto& s = con.screen();
    core::SavedArea zapis = core::SAVE_EK(7, 22, 13, 58);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(8, 24, 11, 55, ro);
    const std::string tytul = drukuj ? T(" WYDRUK RAPORTU "_mz) : T(" PODGLĄD RAPORTU "_mz);
    s.put(8, 24 + (32 - static_cast<int>(tytul.size())) / 2, tytul, console::parse_colour("GR+/B"));
    const auto a = console::parse_colour("W+/B");
    s.put(9, 26, " OKRES OD ", a);
    s.put(10, 26, " DO ", a);
    // The start defaults to today and the end to blank. A blank end later means a one-day period.
    sys::Date p = sys::today(), k{};
    std::vector<console::Field> f{console::Field::day(9, 37, p), console::Field::day(10, 37, k)};
    core::SavedArea pod;
    f[0].when = [&] {
        core::PODPO(T("Wpisz początek okresu raportu, F2 - Ingerencja w stany komputerowe"_mz));
        return true;
    };
    f[0].valid = [&] { return !p.empty(); };
    f[1].when = [&] {
        core::PODPO(T("Wpisz datę określającą koniec raportu"_mz));
        return true;
    };
    // The end may be left blank; if given, it must not fall before the start. Both rules are
    // checked again after the form.
    f[1].valid = [&] { return k.empty() || !(k < p); };
    const console::HotKeys stare = con.hot_keys();
    // While the form is open, F2 runs the base stock editor. The previous hot keys are restored
    // right after the form, whichever way it ended.
    con.set_hot_key(key::F2, [] { STANY_RECZNE(); });
    const bool ok = console::read_form(f).saved;
    con.set_hot_keys(stare);
    core::REST_EK(zapis);
    if (!ok || p.empty()) return false;
    if (k.empty()) k = p;
    if (k < p) return false;
    od = p.text();
    do_ = k.text();
    return true;
}

// The shop's tables for one report, opened shared and closed at its end.
struct Tabele {
    TabeleRunu run;
    xbase::Table* dowody = nullptr;
    xbase::Table* dostawcy = nullptr;
    xbase::Table* koszty = nullptr;
    std::string datar, poprzedni;
    // Reads DATAR and POPRZEDNI from the first MAGA record, then requires DOWODY. Suppliers and
    // cost accounts are optional, and their pointers stay null when absent or unusable.
    bool otworz(bool dostawcy_sklepu) {
        auto& r = core::rs();
        if (!run.otworz(r.MAGA, r.SCIEZKA + r.MAGA)) return false;
        {
            xbase::Table& m = run.t(r.MAGA);
            m.go_top();
            datar = core::ALLTRIM(pole(m, "DATAR"));
            poprzedni = core::ALLTRIM(pole(m, "POPRZEDNI"));
        }
        if (!run.otworz("DOWODY", r.SCIEZKA + "DOWODY")) return false;
        dowody = &run.t("DOWODY");
        // Depending on the flag, the supplier table comes from the shop path or from a bare
        // relative name. KOSZTY always uses the bare name.
        const std::string dost = dostawcy_sklepu ? r.SCIEZKA + "DOSTAWCA" : std::string("DOSTAWCA");
        if (sys::file_exists(sys::resolve_path(dost + ".DBF")) && run.otworz("DOSTAWCA", dost)) {
            dostawcy = &run.t("DOSTAWCA");
            // A supplier table without its DOSTAWCA index is dropped, because name lookups seek on
            // it.
            if (!dostawcy->set_order("DOSTAWCA")) dostawcy = nullptr;
        }
        if (sys::file_exists(sys::resolve_path("KOSZTY.DBF")) && run.otworz("KOSZTY", "KOSZTY")) koszty = &run.t("KOSZTY");
        return true;
    }
};

}  // namespace

StanyRaportu& TAB_ROZLICZ() {
    // A function-local static, so there is one instance for the program, created on first use and
    // shared by both RAPORT overloads and any other callers.
    static StanyRaportu s;
    return s;
}

void STANY_RECZNE() {
    core::Wykonywana wyk("STANY_RECZNE", __LINE__);
    auto& con = console::console();
    auto& s = con.screen();
    const auto baza = czytaj_stan_p();
    sys::Date data = baza ? sys::Date::parse(baza->data).value_or(sys::Date{}) : sys::Date{};
    // Amounts are edited as integers in hundredths, so 1234.56 is held as 123456 and rebuilt with
    // scale 2 when saved.
    std::int64_t towary = baza ? baza->towary.in(2) : 0, opak = baza ? baza->opakowania.in(2) : 0;
    core::SavedArea zapis = core::SAVE_EK(12, 20, 18, 62);
    core::SavedArea pod = core::PODPO("", true, true);
    core::RamkaOptions ro;
    ro.colour = "W+/RB";
    ro.shadow = true;
    core::RAMKA(12, 20, 17, 60, ro);
    const auto a = console::parse_colour("W+/RB");
    s.put(12, 22, T("    STANY BAZOWE"_mz), console::parse_colour("GR+/RB"));
    s.put(13, 22, "DATA", a);
    s.put(14, 22, "TOWARY", a);
    s.put(15, 22, "OPAKOWANIA", a);
    std::vector<console::Field> f{console::Field::day(13, 34, data),
                                  console::Field::numeric(14, 34, towary, 2, "9999999.99"),
                                  console::Field::numeric(15, 34, opak, 2, "9999999.99")};
    std::string_view komunikaty[] = {"Wpisz datę rejestrowanych stanów bazowych"_mz, "Wpisz stan towarów na ten dzień"_mz,
                                "Wpisz stan opakowań na ten dzień"_mz};
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::string m = std::string(komunikaty[i]);
        f[i].when = [m] {
            core::PODPO(m);
            return true;
        };
    }
    const console::HotKeys stare = con.hot_keys();
    // Hot keys are cleared during this form, so the F2 binding set in zapytaj_okres cannot open
    // the editor again on top of itself.
    con.set_hot_keys({});
    const bool ok = console::read_form(f, {"W+/RB", "N/W", "W+/RB"}).saved;
    con.set_hot_keys(stare);
    core::REST_EK(pod);
    core::REST_EK(zapis);
    if (!ok) return;
    std::error_code ec;
    // A blank date deletes the base stock file, and every later report runs without base stocks.
    if (data.empty()) {
        sys::remove_file(plik_stanu_p(), ec);
        return;
    }
    // A missing file is first created with its three fields, then reopened through the work areas
    // so it can be locked.
    if (!sys::file_exists(plik_stanu_p())) {
        auto t = xbase::Table::create(plik_stanu_p(),
                                      {{"DATA", 'D', 8, 0}, {"TOWARY", 'N', 10, 2}, {"OPAKOWANIA", 'N', 10, 2}});
        if (!t.table) return;
        t.table->close();
    }
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "STAN_P";
    if (!core::OTWORZ_DBF(core::rs().SCIEZKA + "STAN_P", true, core::rs().CZAS_OCZEKIWANIA, o)) return;
    xbase::Table& t = *core::obszary().table("STAN_P");
    t.go_top();
    bool zapisano = false;
    // An empty table gets a new record; otherwise the first record is locked. If neither succeeds
    // within the wait time, nothing is written.
    if (t.eof()) zapisano = core::APPEND_B(core::rs().CZAS_OCZEKIWANIA);
    else zapisano = core::CHRON_REK(core::rs().CZAS_OCZEKIWANIA);
    if (zapisano) {
        t.set_text(t.field_or_throw("DATA"), data.text());
        Decimal(towary, 2).to_field(t, t.field_or_throw("TOWARY"));
        Decimal(opak, 2).to_field(t, t.field_or_throw("OPAKOWANIA"));
        core::ODBLOK();
    }
    core::obszary().close(core::obszary().area_of("STAN_P"));
}

namespace {

// The common run: the period worked out and the documents walked. Nothing
// when the report ends (after its message).
std::optional<Wyniki> policz(Tabele& t, Zakres z, int tryb) {
    // Base stocks are read again on each run, so edits made through F2 take effect at once. Any
    // nonzero mode counts as counting mode.
    if (!ustal_zakres(z, t.datar, t.poprzedni, czytaj_stan_p(), tryb != 0)) return std::nullopt;
    Nazwy n(t.dostawcy, t.koszty);
    return przejdz(*t.dowody, z, n);
}

}  // namespace

void RAPORT(bool drukuj, std::string_view sklep, bool dostawcy_sklepu) {
    core::Wykonywana wyk("RAPORT", __LINE__);
    std::string od, do_;
    if (!zapytaj_okres(drukuj, od, do_)) return;
    std::optional<Wyniki> w;
    {
        Tabele t;
        if (!t.otworz(dostawcy_sklepu)) return;
        const std::string dzis = sys::today().text();
        // A report for today only skips the unsettled-day check, since today may not have been
        // closed yet.
        if (!(od == dzis && do_ == dzis)) {
            const auto dni = dni_bez_rozliczenia(*t.dowody, od, do_);
            if (!dni.empty()) {
                pokaz_bledy(dni);
                return;
            }
        }
        // Tables close when this block ends, after the results have been copied out and before the
        // report is drawn or printed.
        Zakres z;
        z.od = od;
        z.do_ = do_;
        w = policz(t, z, 0);
        if (!w) return;
        // A period with no document in any section gives a message instead of an empty report.
        if (!w->sa_dokumenty) {
            core::KOMUNIK({"Brak danych"});
            return;
        }
    }
    const std::vector<Linia> body = tresc(*w);
    if (!drukuj) {
        // The preview is a single page with one header, matching RAPORT_EKRAN's fixed eight header
        // lines. Both preview files are deleted whether or not it was shown.
        const auto str = strony(body, 0, false, sklep, w->z);
        sys::FileWriter f(plik_podgladu(), sys::WriteMode::Replace);
        for (const auto& s : str)
            for (const auto& l : s) f << l << "\r\n";
        if (core::zapisz_plik(f) && LAD_TAB()) RAPORT_EKRAN(w->z);
        std::error_code ec;
        sys::remove_file(plik_podgladu(), ec);
        sys::remove_file(tabela_podgladu(), ec);
        return;
    }
    if (!core::DRUKARKA()) return;
    // Page length depends on the print target: 79 lines for Windows printing, 60 otherwise.
    const int na_strone = core::cel_druku() == core::CelDruku::Windows ? 79 : 60;
    const auto str = strony(body, na_strone, true, sklep, w->z);
    bool pierwsza = true;
    for (const auto& s : str) {
        if (!pierwsza) core::druk_eject();
        pierwsza = false;
        // Every page gets an eject before it except the first, and the EMUL("WASKO") code at its
        // start.
        core::druk_kod(core::EMUL("WASKO"));
        for (std::size_t i = 0; i < s.size(); ++i) {
            core::druk_at(static_cast<int>(i), 0, s[i]);
            // The stop request is checked after each line. KDRUK runs both on a stop and after the
            // last page.
            if (core::PRZERWAC()) {
                core::KDRUK();
                return;
            }
        }
    }
    core::KDRUK();
}

// Returns false when the tables cannot be opened, when there is no stocktaking date, or when
// ustal_zakres refuses the period.
bool RAPORT(int tryb_liczenia, bool dostawcy_sklepu) {
    core::Wykonywana wyk("RAPORT", __LINE__);
    Tabele t;
    if (!t.otworz(dostawcy_sklepu)) return false;
    if (t.datar.empty()) return false;
    Zakres z;
    // Mode 1 reports the single day after the stocktaking. ustal_zakres then starts the walk at
    // DATAR with only its sheets, unless base stocks move the start, so the opening stocks hold
    // the stocktaking result.
    z.od = z.do_ = tryb_liczenia == 1 ? dzien_po(t.datar) : t.datar;
    const auto w = policz(t, z, tryb_liczenia);
    if (!w) return false;
    StanyRaportu& s = TAB_ROZLICZ();
    if (tryb_liczenia == 1) {
        s.towary = w->g;
        s.opakowania = w->k;
    } else {
        // Other modes report the stocktaking day itself with its sheets left out. Opening +
        // deliveries - sales gives the stock at the close of that day.
        s.towary = w->g + w->detal - w->sprzedaz_t;
        s.opakowania = w->k + w->opak - w->sprzedaz_o;
    }
    return true;
}

}  // namespace torva::stock
