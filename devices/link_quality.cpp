/*
 * Builds the console reports on how well each shop's registers, info points and scales answered.
 * analiza_dziennika turns a day log into per-device counts of commands and errors, and keeps each
 * error's code, time, program, version and log line. The three screens then read those counts.
 * LACZNIE_BLEDY_TRANSMISJI picks a day with + and -, lists every shop of TAB_S with its totals,
 * and drills down to devices and their errors. BLEDY_TRANSMISJI works on the current shop's logs
 * date by date and lets the user page through the raw log around an error. KOMUNIKATY_BLEDOW lists
 * the recorded error texts.
 */
#include "devices/link_quality.h"

#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/file_lines.h"
#include "core/dates.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "sys/files.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

namespace torva::devices {

using namespace torva::text::literals;
namespace key = console::key;
namespace ch = console::chooser;
using core::ALLTRIM;
using core::rs;

namespace {

// Turns a view, such as a converted literal, into an owned string so that it can be joined with +.
std::string S(std::string_view v) { return std::string(v); }

// Reads a signed integer leniently: leading blanks, one optional sign, then digits up to the first
// non-digit. For example " -42x" gives -42, and an empty or non-numeric text gives 0. Digits stop
// being taken once the value reaches 100000000, which keeps the largest result, 999999999, inside
// an int.
int val(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    bool minus = i < t.size() && t[i] == '-';
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    long v = 0;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9' && v < 100000000) v = v * 10 + (t[i++] - '0');
    return static_cast<int>(minus ? -v : v);
}


// "@Z 999999": blanks for zero.
std::string z(int v, int szer) { return v == 0 ? std::string(szer, ' ') : core::pad_left(std::to_string(v), szer); }

console::Screen& ekran() { return console::console().screen(); }
console::Attr kol(std::string_view c) { return console::parse_colour(c); }

// Writes the key help on the bottom screen row, padded to the full 80 columns so no text from an
// earlier, longer help line remains.
void klawisze(const std::string& tekst) {
    ekran().put(24, 0, core::pad_right(tekst, 80), kol("N/GR*"));
}

// Draws a shadowed frame from row g, column l to row d, column p, and blanks its inside in the
// same colour. The returned SavedArea is what REST_EK needs to put the covered screen back.
core::SavedArea ramka(int g, int l, int d, int p, std::string_view kolor = "W+/B") {
    core::RamkaOptions o;
    o.colour = std::string(kolor);
    o.shadow = true;
    core::SavedArea z = core::RAMKA(g, l, d, p, o);
    ekran().fill({g + 1, l + 1, d - 1, p - 1}, ' ', kol(kolor));
    return z;
}

// A list in a window; the handler sees every move. Returns the chosen item
// or 0.
int lista(console::Region okno, const std::vector<std::string>& w, int start,
          std::function<void(int)> ruch = {}, std::function<int(int)> klawisz = {}) {
    console::ListChooserOptions lo;
    lo.colours = "W+/B,N/W";
    lo.start = start;
    // Opens the list with the start item in view: its row inside the window is start-1, clamped to
    // the window height. For a window from row 3 to 19 and start 30, that is min(29, 16) = 16, the
    // last row.
    lo.window_row = std::max(0, std::min(start - 1, okno.bottom - okno.top));
    // Every chooser call first passes the current item to ruch, so side panels follow the cursor.
    // Only keys the chooser reports as Exception are examined. Esc and F10 leave, which makes the
    // result 0, and Enter selects. Any other key goes to klawisz, whose value is handed back to
    // the chooser as its action.
    lo.handler_fn = [&](int st, int item, int) {
        if (ruch) ruch(item);
        if (st != ch::Exception) return static_cast<int>(ch::GoOn);
        int k = console::console().last_key();
        if (k == key::Esc || k == key::F10) return static_cast<int>(ch::Leave);
        if (k == key::Enter) return static_cast<int>(ch::Select);
        if (klawisz) return klawisz(item);
        return static_cast<int>(ch::GoOn);
    };
    return console::list_chooser(okno, w, lo);
}

// Splits the eight-character date text into 4+2+2 characters and joins the parts with dots for
// headings.
std::string data_kropki(const sys::Date& d) {
    std::string t = d.text();
    return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
}

// The comment's lines: words joined by single blanks into lines shorter
// than 30; a too long word is cut.
std::vector<std::string> zawin30(const std::string& tekst) {
    // A text already under 30 characters is one line, blanks and all. Longer texts are rebuilt
    // word by word, so runs of blanks collapse to one.
    if (tekst.size() < 30) return {tekst};
    std::vector<std::string> l;
    std::string biez;
    std::size_t i = 0;
    while (i < tekst.size()) {
        while (i < tekst.size() && tekst[i] == ' ') ++i;
        if (i >= tekst.size()) break;
        std::size_t k = tekst.find(' ', i);
        std::string slowo = tekst.substr(i, k == std::string::npos ? std::string::npos : k - i);
        i = k == std::string::npos ? tekst.size() : k;
        // A word of 30 or more characters is emitted in pieces of 29 after the open line is
        // flushed. A 65-character word gives 29, 29 and a 7-character remainder that then goes on
        // like any other word.
        while (slowo.size() >= 30) {
            if (!biez.empty()) l.push_back(biez);
            biez.clear();
            l.push_back(slowo.substr(0, 29));
            slowo.erase(0, 29);
        }
        if (slowo.empty()) continue;
        std::string z = biez.empty() ? slowo : biez + " " + slowo;
        // The else branch runs only with a non-empty open line, because a lone word here is always
        // under 30.
        if (z.size() < 30) {
            biez = z;
        } else {
            // When the word does not fit, the open line is closed. If the word plus the whole rest
            // of the text fits under 30, that becomes the final line at once. Example: words of
            // 20, 15 and 5 characters give 20+1+15 = 36, which is too long, so the 20 goes out and
            // 15+1+5 = 21 is the last line.
            l.push_back(biez);
            std::string reszta = ALLTRIM(tekst.substr(i));
            std::string cala = slowo + (reszta.empty() ? "" : " " + reszta);
            if (cala.size() < 30) {
                l.push_back(cala);
                return l;
            }
            // Otherwise the word starts the next line and the scan continues.
            biez = slowo;
        }
    }
    if (!biez.empty()) l.push_back(biez);
    return l;
}

}  // namespace

std::vector<Urzadzenie> analiza_dziennika(const std::vector<std::string>& linie) {
    std::vector<Urzadzenie> u;
    for (std::size_t i = 0; i < linie.size(); ++i) {
        const std::string& l = linie[i];
        if (l.find("\tCOM") == std::string::npos) continue;
        // A device is keyed by the number read after the first character of the command line. An
        // unseen number appends a new device, so the result keeps first-appearance order, and
        // later commands add to the same entry.
        int nr = val(std::string_view(l).substr(1));
        auto it = std::find_if(u.begin(), u.end(), [&](const Urzadzenie& x) { return x.numer == nr; });
        if (it == u.end()) {
            u.push_back({});
            u.back().numer = nr;
            it = u.end() - 1;
        }
        Urzadzenie& d = *it;
        ++d.rozkazy;
        // "COMn:speed:MUXm:channel"; a run the tools never made (our own
        // entry for a missing, stopped or killed tool) names no port: it
        // leaves the port and channel the device's own runs showed.
        std::string port = ELEMENT(l, 2);
        // Only a field of four or more characters is used. The character after "COM" becomes the
        // port and the last character the channel, so "COM2:...:MUX1:4" gives port 2 and channel
        // 4. A later command with such a field overwrites the earlier values.
        if (port.size() >= 4) {
            d.port = port.substr(3, 1);
            d.kanal = port.substr(port.size() - 1);
        }
        // A command on the last line, or one whose next line is not a "#" result, is counted but
        // adds no error and no identification.
        if (i + 1 >= linie.size()) continue;
        const std::string& w = linie[i + 1];
        if (w.empty() || w[0] != '#') continue;
        int kod = val(std::string_view(w).substr(1));
        // Code 0 is success. Codes 20 and 21 have their own counters, and any other non-zero code
        // goes to inne, so bledy equals b20 + b21 + inne. Each error keeps the first five
        // characters of field 5 as its time, fields 6 and 7 as program and version, and i, the
        // index of the command line, so the log can later be shown from there.
        if (kod != 0) {
            ++d.bledy;
            (kod == 20 ? d.b20 : kod == 21 ? d.b21 : d.inne)++;
            std::string czas = ELEMENT(l, 5);
            d.lista.push_back({kod, czas.substr(0, std::min<std::size_t>(5, czas.size())), ELEMENT(l, 6), ELEMENT(l, 7), i});
        }
        // The identification is taken once, from the first command whose third line starts with
        // "#" and lacks the default-identifier text. It is cut before "(", so "#ABC(x)" gives
        // "ABC".
        if (d.identyfikator.empty() && i + 2 < linie.size()) {
            const std::string& id = linie[i + 2];
            if (!id.empty() && id[0] == '#' && id.find("identyfikator domyslny") == std::string::npos)
                d.identyfikator = id.substr(1, id.find('(') == std::string::npos ? std::string::npos : id.find('(') - 1);
        }
    }
    return u;
}

// Numbers up to 10, zero and negatives included, are registers; 11 to 19 are info points shown as
// n-10; 20 and above are scales shown as n-20, so 23 gives "Waga nr  3".
std::string nazwa_urzadzenia(int n) {
    if (n <= 10) return "Kasa nr " + core::pad_left(std::to_string(n), 2);
    if (n < 20) return "Inf. nr " + core::pad_left(std::to_string(n - 10), 2);
    return "Waga nr " + core::pad_left(std::to_string(n - 20), 2);
}

std::vector<std::string> OPIS_BL(int kod) {
    // Nothing is returned unless the comment file exists. If it does, code 224 gets its fixed text
    // even without a comment, and any other comment is trimmed, upper-cased and wrapped into lines
    // under 30 characters.
    auto k = komentarz(kod);
    if (!sys::file_exists(sys::resolve_path("WINEXE/KOMENT.TXT"))) return {};
    std::string t;
    if (kod == 224) t = S("TO JEST NOWY TOWAR NA KASIE: OPERACJA MOŻLIWA DO WYKONANIA PO RAPORCIE FISKALNYM"_mz);
    else if (k) t = core::mz_upper(ALLTRIM(*k));
    else return {};
    return zawin30(t);
}

bool PLUS_MINUS(sys::Date& data, int klawisz, bool przyszle) {
    if (klawisz == '+') {
        sys::Date n = data.plus_days(1);
        // With future days forbidden, a step past today only sounds a tone. It still returns true,
        // so the caller treats the key as used and redraws the same date.
        if (!przyszle && n.day_number() > sys::today().day_number()) {
            console::console().sound(1400, 1);
            return true;
        }
        data = n;
        return true;
    }
    if (klawisz == '-') {
        data = data.plus_days(-1);
        return true;
    }
    return false;
}

bool PLUS_MINUS(int& liczba, int klawisz) {
    if (klawisz == '+') ++liczba;
    else if (klawisz == '-') --liczba;
    else return false;
    return true;
}

std::vector<KomunikatBledu> komunikaty_bledow(const std::vector<std::string>& linie) {
    std::vector<KomunikatBledu> k;
    for (const auto& l : linie) {
        if (l.empty()) break;
        std::size_t strz = l.find("-->");
        // Skipped are lines shorter than 10 characters, lines without "-->", and lines whose
        // characters 0-3, 5-6 and 8-9 do not form a date that STOD accepts.
        if (l.size() < 10 || strz == std::string::npos) continue;
        if (!core::STOD(l.substr(0, 4) + l.substr(5, 2) + l.substr(8, 2))) continue;
        KomunikatBledu b;
        // The date is the first ten characters. The time is characters 12-19 when the line reaches
        // 20. The message runs from character 21 up to the arrow, trimmed and padded to 50, and
        // the source follows the arrow. An arrow at or before column 21 leaves the message blank.
        b.data = l.substr(0, 10);
        b.czas = l.size() >= 20 ? l.substr(12, 8) : "";
        b.tresc = core::pad_right(ALLTRIM(l.size() > 21 ? l.substr(21, strz > 21 ? strz - 21 : 0) : ""), 50);
        b.zrodlo = l.substr(strz + 3);
        k.push_back(b);
    }
    return k;
}

void KOMUNIKATY_BLEDOW() {
    // The messages come from the current shop's BLEDY/KOM_BL.TXT. A missing file, or one with no
    // valid lines, shows only a notice.
    std::filesystem::path p = sys::resolve_path(rs().SCIEZKA + "BLEDY/KOM_BL.TXT");
    std::vector<KomunikatBledu> k = sys::file_exists(p) ? komunikaty_bledow(core::linie_pliku(p)) : std::vector<KomunikatBledu>{};
    if (k.empty()) {
        core::KOMUNIK({S("BRAK KOMUNIKATÓW BŁĘDÓW"_mz)});
        return;
    }
    core::SavedArea zapis = ramka(1, 0, 22, 79);
    ekran().put(1, 20, " ANALIZA KOMUNIKATÓW ŁĄCZNOŚCI Z KASAMI "_mz, kol("GR+/B"));
    ekran().put(2, 1, " DATA     │ GODZ.  │ KOMUNIKAT"_mz, kol("GR+/B"));
    klawisze(S("F10 - Rezygnacja i powrót"_mz));
    std::vector<std::string> w;
    for (const auto& b : k) w.push_back(b.data + S("│"_mz) + b.czas + S("│"_mz) + b.tresc.substr(0, 58));
    // The list opens on the last message. Each move writes the current message's source, cut to 50
    // characters, on row 21 below the list.
    lista({3, 1, 19, 78}, w, static_cast<int>(w.size()), [&](int i) {
        if (i < 1 || i > static_cast<int>(k.size())) return;
        ekran().put(21, 1, core::pad_right(S("źródło błędu:"_mz) + k[i - 1].zrodlo.substr(0, 50), 78), kol("W+/B"));
    });
    core::REST_EK(zapis);
}

void LACZNIE_BLEDY_TRANSMISJI() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    auto& con = console::console();
    // Starts on today's date. + and - move it, never past today, until Enter accepts it. Esc or
    // F10 restore the screen and leave without a report.
    sys::Date data = sys::today();
    ramka(2, 20, 6, 60);
    ekran().put(2, 28, " JAKOŚĆ ŁĄCZY Z KASAMI "_mz, kol("GR+/B"));
    while (true) {
        ekran().put(4, 26, " DANE Z DNIA " + data_kropki(data) + " ", kol("W+/B"));
        con.refresh();
        int k = con.wait_key(-1);
        if (k == key::Esc || k == key::F10) {
            core::REST_EK(zapis);
            return;
        }
        if (k == key::Enter) break;
        PLUS_MINUS(data, k, false);
    }
    struct Wynik {
        std::string nazwa;
        bool jest = false;
        int rozkazy = 0, bledy = 0;
        std::vector<Urzadzenie> u;
    };
    std::vector<Wynik> sklepy;
    int razem_r = 0, razem_b = 0;
    // Every shop of TAB_S gets a row, read from BLEDY/<date>.QL in its own directory. A shop
    // without that file keeps jest false and is shown with blank count columns.
    for (const auto& s : rs().TAB_S) {
        Wynik w;
        w.nazwa = ALLTRIM(s.nazwa);
        std::filesystem::path p = sys::resolve_path(s.katalog + "BLEDY/" + data.text() + ".QL");
        if (sys::file_exists(p)) {
            w.jest = true;
            w.u = analiza_dziennika(core::linie_pliku(p));
            for (const auto& d : w.u) {
                w.rozkazy += d.rozkazy;
                w.bledy += d.bledy;
            }
        }
        razem_r += w.rozkazy;
        razem_b += w.bledy;
        sklepy.push_back(std::move(w));
    }
    ramka(1, 0, 21, 36);
    ramka(1, 38, 21, 79);
    ekran().put(2, 1, S(" PLACÓWKA           │ILE POL│KIEDY"_mz), kol("GR+/B"));
    ekran().put(2, 39, S(" URZĄDZENIE│  B-20  │  B-21  │ INNE"_mz), kol("GR+/B"));
    ekran().put(20, 1, "Razem : " + z(razem_r, 9) + " " + z(razem_b, 8), kol("W+/B"));
    std::vector<std::string> w;
    for (const auto& s : sklepy)
        w.push_back(s.jest ? core::pad_right(s.nazwa, 20) + S("│"_mz) + z(s.rozkazy, 6) + S("│"_mz) + z(s.bledy, 5)
                           : core::pad_right(s.nazwa, 20) + S("│      │     "_mz));
    // Fills the right-hand panel for the shop under the cursor: one row per device from row 3,
    // stopping after row 19, and the sums per error kind on row 20. The sums add only the devices
    // that fit.
    auto urzadzenia = [&](int i) {
        ekran().fill({3, 39, 20, 78}, ' ', kol("W+/B"));
        if (i < 1 || i > static_cast<int>(sklepy.size())) return;
        int r = 3, s20 = 0, s21 = 0, si = 0;
        for (const auto& d : sklepy[i - 1].u) {
            if (r > 19) break;
            ekran().put(r++, 39, core::pad_right(nazwa_urzadzenia(d.numer), 11) + S("│"_mz) + z(d.b20, 6) + S("│"_mz) +
                                     z(d.b21, 6) + S("│"_mz) + z(d.inne, 5), kol("W+/B"));
            s20 += d.b20;
            s21 += d.b21;
            si += d.inne;
        }
        ekran().put(20, 39, core::pad_right("", 11) + S("│"_mz) + z(s20, 6) + S("│"_mz) + z(s21, 6) + S("│"_mz) + z(si, 5),
                    kol("W+/B"));
    };
    // poz keeps the chosen shop, so returning from the device list reopens the shop list on the
    // same row.
    int poz = 1;
    while (true) {
        klawisze(S("ENTER:Szczegóły błędów wybranego sklepu :F10:Rezygnacja z analizy i powrót do MENU"_mz));
        poz = lista({3, 1, 19, 35}, w, poz, urzadzenia);
        if (poz == 0) break;
        const auto& sk = sklepy[poz - 1];
        // z_bledami holds every device of the shop. The notice appears only for a shop with no
        // devices in its log, including a shop without a log.
        std::vector<const Urzadzenie*> z_bledami;
        for (const auto& d : sk.u) z_bledami.push_back(&d);
        if (z_bledami.empty()) {
            core::KOMUNIK({S("BRAK BŁĘDÓW NA TYM SKLEPIE"_mz)});
            continue;
        }
        std::vector<std::string> wu;
        for (const auto* d : z_bledami)
            wu.push_back(core::pad_right(nazwa_urzadzenia(d->numer), 11) + S("│"_mz) + z(d->b20, 6) + S("│"_mz) +
                         z(d->b21, 6) + S("│"_mz) + z(d->inne, 5));
        int pu = 1;
        while (true) {
            klawisze(S("ENTER:Szczegóły błędów wybranego urządzenia :F10:Powrót do listy sklepów"_mz));
            // Enter on a device opens its errors, one code and time per row. A device without
            // errors leaves the device list open.
            pu = lista({3, 39, 19, 78}, wu, pu);
            if (pu == 0) break;
            const Urzadzenie& d = *z_bledami[pu - 1];
            std::vector<std::string> wb;
            for (const auto& b : d.lista) wb.push_back(core::pad_left(std::to_string(b.kod), 4) + S(" │ "_mz) + b.czas);
            if (wb.empty()) continue;
            core::SavedArea zb = ramka(5, 50, 19, 66);
            ekran().put(6, 51, S("NR B.│ GODZ."_mz), kol("GR+/B"));
            klawisze(S("F2:Opis powstałego błędu:F10:Rezygnacja i powrót do wykazu błedów na urządzeniach"_mz));
            // In the error window, F2 shows the code's description from OPIS_BL in a message box
            // while the list stays open. Items are numbered from 1, hence i - 1.
            lista({7, 51, 18, 65}, wb, 1, {}, [&](int i) {
                if (console::console().last_key() != key::F2) return static_cast<int>(ch::GoOn);
                auto opis = OPIS_BL(d.lista[i - 1].kod);
                if (opis.empty()) core::KOMUNIK({S("BRAK INFORMACJI O BŁĘDZIE"_mz)}, "GR+/R");
                else core::KOMUNIK(opis, "GR+/R");
                return static_cast<int>(ch::GoOn);
            });
            core::REST_EK(zb);
        }
    }
    core::REST_EK(zapis);
}

void BLEDY_TRANSMISJI() {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    std::vector<std::string> co{S(" BŁĘDY KOMUNIKACJI "_mz), S(" KOMUNIKATY BŁĘDÓW "_mz)};
    core::SavedArea zw = ramka(9, 28, 14, 50);
    ekran().put(10, 30, S("CO WYŚWIETLIĆ ?"_mz), kol("GR+/B"));
    // Two-item menu: 0 (Esc or F10) returns, 2 shows the error messages, and 1 goes on to the
    // current shop's day logs.
    int w = lista({12, 29, 13, 49}, co, 1);
    core::REST_EK(zw);
    if (w == 0) return;
    if (w == 2) {
        KOMUNIKATY_BLEDOW();
        return;
    }
    std::filesystem::path katalog = sys::resolve_path(rs().SCIEZKA + "BLEDY");
    std::vector<std::string> pliki;
    if (sys::file_exists(katalog))
        for (const auto& e : sys::list_files(katalog, "20*.QL")) pliki.push_back(e.name);
    // File names start with the yyyymmdd date, so sorting by name orders the days, and the list
    // opens on the last one.
    std::sort(pliki.begin(), pliki.end());
    if (pliki.empty()) {
        core::KOMUNIK({"BRAK HISTORII TRANSMISJI"});
        return;
    }
    ramka(0, 0, 23, 79);
    ekran().put(1, 1, S(" ANALIZA KOMUNIKACJI Z KASAMI W DNIU            "_mz), kol("GR+/B"));
    ekran().put(2, 14, S(" NR URZ.  ILE ROZK. BŁĘDY COM MUX"_mz), kol("GR+/B"));
    ekran().put(2, 50, S("NR B GODZ.  PROGRAM   WERSJA"_mz), kol("GR+/B"));
    std::vector<std::string> daty;
    for (const auto& p : pliki) daty.push_back(" " + p.substr(0, 4) + "." + p.substr(4, 2) + "." + p.substr(6, 2) + " ");
    int pd = static_cast<int>(daty.size());
    while (true) {
        klawisze(S("ENTER:Analiza transmisji dla wybranej daty   :F10:Rezygnacja i powrót do menu"_mz));
        // Each move copies the highlighted date into the heading on row 1.
        pd = lista({3, 1, 20, 12}, daty, pd, [&](int i) {
            if (i >= 1 && i <= static_cast<int>(daty.size())) ekran().put(1, 37, daty[i - 1], kol("GR+/B"));
        });
        if (pd == 0) break;
        std::vector<std::string> log = core::linie_pliku(katalog / pliki[pd - 1]);
        std::vector<Urzadzenie> u = analiza_dziennika(log);
        // Devices are listed by number. The group word appears only on the first device of each
        // group, so numbers 1, 2 and 11 give "KASA  1", five blanks before "2", then "INF.  1".
        std::sort(u.begin(), u.end(), [](const Urzadzenie& a, const Urzadzenie& b) { return a.numer < b.numer; });
        // In this report a result counts as an error unless its code starts with "0".
        std::vector<std::string> wu;
        std::string grupa;
        int suma_r = 0, suma_b = 0;
        for (const auto& d : u) {
            std::string g = d.numer <= 10 ? "KASA " : d.numer < 20 ? "INF. " : "WAGA ";
            int nr = d.numer <= 10 ? d.numer : d.numer < 20 ? d.numer - 10 : d.numer - 20;
            wu.push_back(" " + (g != grupa ? g : std::string(5, ' ')) + core::pad_left(std::to_string(nr), 2) + S(" │"_mz) +
                         core::pad_left(std::to_string(d.rozkazy), 8) + S("│"_mz) + z(d.bledy, 6) + S("│ "_mz) +
                         core::pad_right(d.port, 1) + S(" │ "_mz) + core::pad_right(d.kanal, 1) + " ");
            grupa = g;
            suma_r += d.rozkazy;
            suma_b += d.bledy;
        }
        // The day's totals go on row 14, just under the device window, which ends at row 13.
        ekran().put(14, 14, S(" RAZEM:"_mz) + z(suma_r, 10) + " " + z(suma_b, 6), kol("W+/B"));
        // Side panel for the device under the cursor: its identification over up to two rows of 33
        // characters, its first seven errors on rows 3 to 9, and a count per error code in
        // ascending code order.
        auto pokaz = [&](int i) {
            ekran().fill({16, 14, 22, 78}, ' ', kol("W+/B"));
            ekran().fill({3, 50, 10, 78}, ' ', kol("W+/B"));
            if (i < 1 || i > static_cast<int>(u.size())) return;
            const auto& d = u[i - 1];
            ekran().put(16, 14, d.identyfikator.substr(0, 33), kol("W+/B"));
            if (d.identyfikator.size() > 33) ekran().put(17, 14, d.identyfikator.substr(33, 33), kol("W+/B"));
            for (std::size_t j = 0; j < d.lista.size() && j < 7; ++j) {
                const auto& b = d.lista[j];
                ekran().put(3 + static_cast<int>(j), 50,
                            (" " + core::pad_right(std::to_string(b.kod), 3) + S("│"_mz) + b.czas + S("│"_mz) +
                             core::pad_right(b.program, 8) + S("│"_mz) + b.wersja).substr(0, 29),
                            kol("W+/B"));
            }
            std::map<int, int> ile;
            for (const auto& b : d.lista) ++ile[b.kod];
            int n = 0;
            for (const auto& [kod, c] : ile) {
                // The counts fill four rows, then move ten columns right, starting at column 14. A
                // column past 70 ends the tally, so at most 24 codes appear (six columns of four).
                int r = 18 + n % 4, k = 14 + (n / 4) * 10;
                if (k > 70) break;
                ekran().put(r, k, core::pad_left(std::to_string(kod), 4) + core::pad_left(std::to_string(c), 3) + "x",
                            kol("W+/B"));
                ++n;
            }
        };
        int pu = 1;
        // An empty day log gives no device list and goes straight back to the date list.
        while (!wu.empty()) {
            klawisze(S("ENTER:Szczegóły błędów wybranego urządzenia :F10:Rezygnacja i zmiana dnia analizy"_mz));
            pu = lista({3, 14, 13, 48}, wu, pu, pokaz);
            if (pu == 0) break;
            const auto& d = u[pu - 1];
            // A device without errors has nothing to open, so the device list just reopens.
            if (d.lista.empty()) continue;
            std::vector<std::string> wb;
            for (const auto& b : d.lista)
                wb.push_back(" " + core::pad_right(std::to_string(b.kod), 3) + S("│"_mz) + b.czas + S("│"_mz) +
                             core::pad_right(b.program, 8) + S("│"_mz) + b.wersja);
            ekran().put(11, 50, S("OPIS BŁĘDU :"_mz), kol("GR+/B"));
            klawisze(S("ENTER:Szczegółowe informacje o powstałym błędzie  :F10:Rezygnacja i powrót"_mz));
            int pb = 1;
            while (true) {
                // Each move in the error list shows up to three lines of the code's description,
                // cut to 29 characters, on rows 12 to 14.
                pb = lista({3, 50, 9, 78}, wb, pb, [&](int i) {
                    ekran().fill({12, 50, 14, 78}, ' ', kol("W+/B"));
                    if (i < 1 || i > static_cast<int>(d.lista.size())) return;
                    auto opis = OPIS_BL(d.lista[i - 1].kod);
                    for (std::size_t j = 0; j < opis.size() && j < 3; ++j)
                        ekran().put(12 + static_cast<int>(j), 50, opis[j].substr(0, 29), kol("W+/B"));
                });
                if (pb == 0) break;
                // The command's three log lines, and Up/Down through the log.
                std::size_t od = d.lista[pb - 1].wiersz;
                klawisze(S("\x18\x19:Poprzedni/następny rozkaz z pliku błędów :F10:Rezygnacja ze szczegółów i powrót"_mz));
                auto& con = console::console();
                while (true) {
                    for (int j = 0; j < 3; ++j)
                        ekran().put(20 + j, 1, core::pad_right(od + j < log.size() ? log[od + j] : "", 78).substr(0, 78),
                                    kol("N/BG"));
                    con.refresh();
                    int k = con.wait_key(-1);
                    if (k == key::Esc || k == key::F10) break;
                    // Up and Down move the view by three lines. A step that would go before the
                    // first line, or leave no line to show, sounds a tone and keeps the view. With
                    // od at 5 and a 10-line log, Down goes to 8, and a second Down beeps because
                    // 11 >= 10.
                    if (k == key::Up) {
                        if (od < 3) con.sound(3100, 1);
                        else od -= 3;
                    } else if (k == key::Down) {
                        if (od + 3 >= log.size()) con.sound(3100, 1);
                        else od += 3;
                    }
                }
                // Clears the three log rows before the error list is shown again.
                ekran().fill({20, 1, 22, 78}, ' ', kol("W+/B"));
            }
        }
    }
    core::REST_EK(zapis);
}

}  // namespace torva::devices
