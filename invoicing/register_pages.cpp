/*
 * Lays out a Rejestr for printing in one of two ways. On a character printer each page becomes a
 * left-half sheet and a right-half sheet, each with its own head and rows, and the totals close
 * the last page. For Windows printing the result is one wide drawing that joins the left columns
 * with the right ones after Lp, its text converted from Mazovia to Windows-1250. drukuj_rejestr
 * chooses the way by XDOS_WIN. With 2 it writes the drawing to the station's .TXT file and calls
 * DRUK_WIN. Otherwise it asks for the paper and an optional title page, then sends the sheets to
 * the printer row by row, waiting for a fresh sheet on single-sheet paper.
 */
#include "invoicing/register_pages.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/choosers.h"
#include "core/codepages.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "invoicing/invoice_dialog.h"
#include "sys/codepage.h"
#include "sys/mazovia.h"

#include <algorithm>
#include <fstream>

namespace torva::invoicing {

using namespace text::literals;
namespace key = console::key;

// The file's own helpers (the folder's sources are compiled in batches).
namespace strony_rejestru {
namespace {

// Cuts the text to the width, then pads it on the left (right-aligned) or on the right; a negative
// width gives an empty string. Example: "12.50" at width 8 aligned right gives "   12.50".
std::string dopasuj(std::string_view t, int szer, bool do_prawej) {
    const auto w = static_cast<std::size_t>(std::max(szer, 0));
    std::string s(t.substr(0, std::min(t.size(), w)));
    return do_prawej ? core::pad_left(s, w) : core::pad_right(s, w);
}

// The width of the columns `od`..`do_` (exclusive) with the lines between.
int szerokosc(const std::vector<KolumnaRejestru>& k, std::size_t od, std::size_t do_) {
    int s = 0;
    for (std::size_t i = od; i < do_ && i < k.size(); ++i) s += k[i].szerokosc + 1;
    // Example: widths 5 and 10 give 6 + 11 - 1 = 16, one divider between them. An empty range
    // gives -1.
    return s - 1;
}

std::string bez_nowej_linii(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}

std::vector<std::string> glowa(const Rejestr& r, const std::vector<KolumnaRejestru>& k, int strona) {
    // Adding 2 to the inner width gives the full length of a rule, the outer bars included, so the
    // page number ends exactly at the rule's right end.
    const int szer = szerokosc(k, 0, k.size()) + 2;
    const std::string nr = "STRONA " + std::to_string(strona);
    std::vector<std::string> g;
    g.push_back(r.podatnik);
    // The padding is at least one character even when the page number is wider than the sheet.
    g.push_back(core::pad_right(r.tytul, static_cast<std::size_t>(std::max<int>(szer - static_cast<int>(nr.size()), 1))) + nr);
    g.push_back(regula(k));
    std::vector<std::string> gora, dol;
    for (const auto& c : k) {
        gora.push_back(c.gora);
        dol.push_back(c.dol);
    }
    // The heads are centred in their columns.
    auto srodek = [&](std::vector<std::string> v) {
        for (std::size_t i = 0; i < v.size(); ++i) {
            const int w = k[i].szerokosc;
            // A head is shifted by half its spare width, rounded down. A head longer than the
            // column starts at the left and is cut by dopasuj.
            const int l = std::max(0, (w - static_cast<int>(v[i].size())) / 2);
            v[i] = std::string(static_cast<std::size_t>(l), ' ') + v[i];
        }
        return v;
    };
    auto linia = [&](const std::vector<std::string>& v) {
        std::string s = "|";
        for (std::size_t i = 0; i < k.size(); ++i) s += dopasuj(v[i], k[i].szerokosc, false) + "|";
        return s;
    };
    g.push_back(linia(srodek(gora)));
    g.push_back(linia(srodek(dol)));
    g.push_back(regula(k));
    return g;
}

// One half of one page: its head, the rows parted by rules, and the closing
// totals on the last page.
std::vector<std::string> polowa(const Rejestr& r, bool lewa, std::size_t od, std::size_t do_, int strona,
                                bool ostatnia) {
    const auto& k = lewa ? r.lewe : r.prawe;
    std::vector<std::string> s = glowa(r, k, strona);
    for (std::size_t i = od; i < do_; ++i) {
        // Rows on the same page are parted by thin rules, none before the first.
        if (i > od) s.push_back(regula(k, '|', '-'));
        const auto& w = r.wiersze[i];
        std::vector<std::string> komorki;
        for (const auto& c : lewa ? w.lewe : w.prawe) komorki.push_back(bez_nowej_linii(c));
        s.push_back(linia_komorek(k, komorki));
    }
    if (ostatnia) {
        s.push_back(regula(k, '+', '='));
        if (lewa) {
            // The label is merged across the first n columns, so its width includes their n-1
            // dividers, and suma_lewa fills the columns from n on.
            const auto n = static_cast<std::size_t>(std::max(r.od_lewej, 1));
            std::string l = "|" + dopasuj(r.zamkniecie, szerokosc(k, 0, n), false) + "|";
            for (std::size_t i = n; i < k.size(); ++i) {
                const std::size_t j = i - n;
                l += dopasuj(j < r.suma_lewa.size() ? r.suma_lewa[j] : "", k[i].szerokosc, k[i].do_prawej) + "|";
            }
            s.push_back(l);
        } else {
            // The empty first cell sits under the Lp column, so the right totals start under
            // packaging.
            std::vector<std::string> komorki{""};
            for (const auto& c : r.suma_prawa) komorki.push_back(c);
            s.push_back(linia_komorek(k, komorki));
        }
        s.push_back(regula(k));
        // Extra notes appear only under the right half of the last page.
        if (!lewa)
            for (const auto& d : r.dopiski) s.push_back(d);
    } else {
        s.push_back(regula(k));
    }
    return s;
}

std::string dla_windows(std::string_view t) {
    return text::convert_letters(t, text::CodePage::Mazovia, text::CodePage::Win1250);
}

}  // namespace
}  // namespace strony_rejestru

namespace sr = strony_rejestru;

// Missing cells print blank, and cells beyond the column count are ignored.
std::string linia_komorek(const std::vector<KolumnaRejestru>& k, const std::vector<std::string>& komorki) {
    std::string s = "|";
    for (std::size_t i = 0; i < k.size(); ++i)
        s += sr::dopasuj(i < komorki.size() ? komorki[i] : "", k[i].szerokosc, k[i].do_prawej) + "|";
    return s;
}

// ODDZIELAJACA (the sales registers) and ODDZIEL_ZAKUP (the purchase
// register): a rule across the columns.
std::string regula(const std::vector<KolumnaRejestru>& k, char rog, char znak) {
    // Example: widths 3 and 2 with corner '+' and fill '-' give "+---+--+".
    std::string s(1, rog);
    for (const auto& c : k) s += std::string(static_cast<std::size_t>(c.szerokosc), znak) + rog;
    return s;
}

std::vector<std::vector<std::string>> arkusze_znakowe(const Rejestr& r, int na_stronie) {
    std::vector<std::vector<std::string>> out;
    const std::size_t n = r.wiersze.size(), per = static_cast<std::size_t>(std::max(na_stronie, 1));
    int strona = 0;
    // Rows are split into pages of at least one row, each page giving its left sheet and then its
    // right sheet. Example: 100 rows at 45 a page give pages of 45, 45 and 10, six sheets, with
    // totals on the third page. An empty register still gives one page with its heads and totals.
    for (std::size_t od = 0; od < n || (n == 0 && od == 0); od += per) {
        const std::size_t do_ = std::min(n, od + per);
        const bool ostatnia = do_ >= n;
        ++strona;
        out.push_back(sr::polowa(r, true, od, do_, strona, ostatnia));
        out.push_back(sr::polowa(r, false, od, do_, strona, ostatnia));
        if (n == 0) break;
    }
    return out;
}

std::string rysunek_rejestru(const Rejestr& r, int na_stronie) {
    auto szer_rysunku = [](const KolumnaRejestru& k) { return k.na_rysunku > 0 ? k.na_rysunku : k.szerokosc; };
    core::Rysunek rys;
    rys.wierszy_na_stronie = std::max(na_stronie, 1);
    std::vector<const KolumnaRejestru*> kol;
    for (const auto& k : r.lewe) kol.push_back(&k);
    // The right half's Lp column is skipped, since the left half already numbers the rows.
    for (std::size_t i = 1; i < r.prawe.size(); ++i) kol.push_back(&r.prawe[i]);
    int szer = 0;
    for (const auto* k : kol) {
        rys.szerokosci.push_back(szer_rysunku(*k));
        core::TytulKolumny t;
        for (const auto& l : {k->gora, k->dol})
            if (!core::ALLTRIM(l).empty()) t.push_back(sr::dla_windows(core::ALLTRIM(l)));
        rys.tytuly_kolumn.push_back(t);
        szer += szer_rysunku(*k) + 1;
    }
    // The page size is chosen from the drawing's total width; the drawing is always landscape.
    const core::UkladStrony u = core::uklad_dla(szer);
    rys.poziomo = true;
    rys.rozmiar = u.rozmiar;
    rys.odstep = 0.2;
    rys.linie_wierszy = true;
    rys.naglowek = {sr::dla_windows(r.podatnik), "", sr::dla_windows(r.tytul)};
    // A cell's lines (name and address stacked); amounts keep their place
    // at the right of the column.
    auto komorka = [&](std::string t, const KolumnaRejestru& k) {
        std::vector<std::string> linie;
        std::size_t p;
        while ((p = t.find('\n')) != std::string::npos) {
            linie.push_back(core::DWK(sr::dla_windows(core::ALLTRIM(t.substr(0, p)))));
            t.erase(0, p + 1);
        }
        // Only the last line of a cell is padded to the column width, so right-aligned amounts
        // stay at the right edge.
        linie.push_back(core::DWK(sr::dla_windows(sr::dopasuj(core::ALLTRIM(t), szer_rysunku(k), k.do_prawej))));
        return linie;
    };
    std::vector<core::WierszRysunku> wiersze;
    for (const auto& w : r.wiersze) {
        core::WierszRysunku x;
        for (std::size_t i = 0; i < r.lewe.size(); ++i)
            x.komorki.push_back(komorka(i < w.lewe.size() ? w.lewe[i] : "", r.lewe[i]));
        for (std::size_t i = 1; i < r.prawe.size(); ++i)
            x.komorki.push_back(komorka(i < w.prawe.size() ? w.prawe[i] : "", r.prawe[i]));
        wiersze.push_back(std::move(x));
    }
    // The closing rows: the label, then the totals from the gross column on.
    std::vector<core::WierszRysunku> koniec;
    {
        core::WierszRysunku z;
        z.specjalny = true;
        z.etykieta = sr::dla_windows(r.zamkniecie);
        const auto n = static_cast<std::size_t>(std::max(r.od_lewej, 1));
        for (std::size_t i = n; i < r.lewe.size(); ++i)
            z.komorki.push_back(komorka(i - n < r.suma_lewa.size() ? r.suma_lewa[i - n] : "", r.lewe[i]));
        // suma_prawa[i] goes under prawe[i + 1], the same Lp offset that polowa makes with its
        // empty first cell.
        for (std::size_t i = 0; i < r.suma_prawa.size() && i + 1 < r.prawe.size(); ++i)
            z.komorki.push_back(komorka(r.suma_prawa[i], r.prawe[i + 1]));
        koniec.push_back(std::move(z));
        for (const auto& d : r.dopiski) {
            core::WierszRysunku e;
            e.specjalny = true;
            e.wypelnienie = false;
            e.etykieta = core::DWK(sr::dla_windows(core::ALLTRIM(d)));
            koniec.push_back(std::move(e));
        }
    }
    // The closing rows follow the last rows, on a page of their own when
    // the last page is full.
    wiersze.insert(wiersze.end(), koniec.begin(), koniec.end());
    std::string out = "1:\r\n";
    const std::size_t per = static_cast<std::size_t>(rys.wierszy_na_stronie);
    // Each page after the first is preceded by an EJECT: line, and the closing rows count toward
    // the rows of a page.
    for (std::size_t od = 0; od < wiersze.size(); od += per) {
        std::vector<core::WierszRysunku> strona(wiersze.begin() + static_cast<std::ptrdiff_t>(od),
                                                wiersze.begin() + static_cast<std::ptrdiff_t>(std::min(od + per, wiersze.size())));
        if (od > 0) out += "EJECT:\r\n";
        core::Z_WZORCA(rys, strona, out);
    }
    return out;
}

std::optional<int> PAPIER1() {
    const int w = core::maly_wybor(" RODZAJ PAPIERU", {std::string(" POJEDYNCZE KARTKI  "_mz), " PAPIER  PERFOROWANY "});
    // Cancelling gives no value. Otherwise 1 means single sheets and 2 perforated paper.
    if (w == 0) return std::nullopt;
    return w;
}

std::optional<std::string> CZY_TYTUL(const std::string&) {
    // Answering no, or leaving the 20-character field without saving, gives no title page. A saved
    // blank field gives an empty title.
    if (!tak_nie({std::string("DRUKOWAĆ STRONĘ TYTUŁOWĄ (T/N)"_mz)})) return std::nullopt;
    core::ZachowanyObszar obszar(10, 24, 14, 56);
    core::RamkaOptions ro;
    ro.colour = "W+/B";
    ro.shadow = true;
    core::RAMKA(10, 24, 14, 55, ro);
    std::string tytul(20, ' ');
    pisz(11, 26, std::string("TYTUŁ REJESTRU"_mz), "GR+/B");
    std::vector<console::Field> f{console::Field::character(12, 26, tytul)};
    if (!console::read_form(f).saved) return std::nullopt;
    return core::ALLTRIM(tytul);
}

bool KARTKA() {
    // Any key other than ENTER, F10 or Esc shows the request again. After D_1, a last key of F10
    // also cancels.
    for (;;) {
        const int k = core::KOMUNIK({std::string("ZAŁÓŻ NOWĄ KARTKĘ PAPIERU"_mz), "ENTER - DRUK, F10 - REZYGNACJA"}, "W+/B");
        if (k == key::F10 || k == key::Esc) return false;
        if (k != key::Enter) continue;
        core::D_1();
        if (console::console().last_key() == key::F10) return false;
        return true;
    }
}

void drukuj_rejestr(const Rejestr& r, const std::string& rodzaj_rejestru, const std::string& od,
                    const std::string& do_) {
    auto& s = core::rs();
    if (s.XDOS_WIN == 2) {
        // Windows printing: the page length of the print job, two lines a row.
        const std::string out = rysunek_rejestru(r, std::max(10, s.I_WIERSZY[1] / 2));
        const std::string plik = s.STACJA + ".TXT";
        if (!core::zapisz_plik(plik, out)) return;
        core::DRUK_WIN(true, 10);
        return;
    }
    const auto papier = PAPIER1();
    if (!papier) return;
    const bool kartki = *papier == 1;
    std::optional<std::string> tytul;
    if (kartki) tytul = CZY_TYTUL(rodzaj_rejestru);
    // 45 rows a page on single sheets, 33 on perforated paper.
    const auto arkusze = arkusze_znakowe(r, kartki ? 45 : 33);
    // The first sheet is asked for before the printer is opened.
    if (kartki && !KARTKA()) return;
    if (!core::DRUKARKA()) return;
    bool pierwszy = true;
    // The first call only clears the flag. Each later call either finishes the sheet and waits for
    // the next one (single sheets) or ejects the page (perforated).
    auto nowy = [&]() {
        if (!pierwszy) {
            if (kartki) {
                core::KDRUK();  // the sheet goes out
                if (!KARTKA() || !core::DRUKARKA()) return false;
            } else {
                core::druk_eject();
            }
        }
        pierwszy = false;
        return true;
    };
    // Text goes to the printer in its code page. The sheets' rows are the
    // system's letters already, the buyers' names among them: a "=" there is
    // printed as it stands (the closing rule is made of them), not taken as a
    // letter escape.
    auto dla_drukarki = [&](const std::string& t) { return core::POL(t, 2, s.DRUKARKA_TYP); };
    auto wiersz_dla_drukarki = [&](const std::string& t) {
        return text::valid_code_page(s.DRUKARKA_TYP)
                   ? text::convert_letters(t, text::CodePage::Mazovia, static_cast<text::CodePage>(s.DRUKARKA_TYP))
                   : t;
    };
    if (tytul) {
        // The first call of nowy always returns true, so its result is not checked here.
        nowy();
        core::druk_kod(core::EMUL("GRUBO"));
        core::druk_at(10, 20, dla_drukarki(*tytul));
        core::druk_at(12, 20, dla_drukarki(rodzaj_rejestru));
        core::druk_at(14, 20, "OKRES OD " + od + " - " + do_);
        // The firm's name is printed on the title page only when it is 30 characters or fewer
        // after trimming.
        if (core::ALLTRIM(s.FIRMA).size() <= 30) core::druk_at(16, 20, dla_drukarki(core::ALLTRIM(s.FIRMA)));
        core::druk_kod(core::EMUL("START"));
    }
    for (const auto& a : arkusze) {
        if (!nowy()) return;
        std::size_t szer = 0;
        for (const auto& l : a) szer = std::max(szer, l.size());
        // A sheet wider than 130 characters uses the B_WASKO code instead of WASKO.
        core::druk_kod(core::EMUL(szer > 130 ? "B_WASKO" : "WASKO"));
        for (std::size_t i = 0; i < a.size(); ++i) {
            core::druk_at(static_cast<int>(i), 0, wiersz_dla_drukarki(a[i]));
            // An interruption ends the print job at once with KDRUK.
            if (core::PRZERWAC()) {
                core::KDRUK();
                return;
            }
        }
    }
    core::KDRUK();
}

}  // namespace torva::invoicing
