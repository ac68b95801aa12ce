/*
 * Keeps a register of producers in PRODUC.DBF; each has a name and up to kNajwiecejPrefiksow
 * barcode prefixes, stored as one colon-delimited text in KOD. The register also reports
 * deliveries of those producers' goods across the shops. DOST_PROD opens the register, lists the
 * producers and acts on keys: edit, delete, import from an OFERTA.TXT offer file, or total the
 * deliveries of marked prefixes. Totals go through LACZNIE_DOSTAWY, which asks for a period and
 * calls dostawy_producenta. That function opens the supplier, card and turnover tables of each
 * shop in rs().TAB_S that has an OB index, and sums incoming lines from outside suppliers. Both
 * DOST_PROD and dostawy_producenta put back the work area that was selected when they started.
 */
#include "catalogue/producers.h"

#include "console/chooser.h"
#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/file_lines.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "store/creator.h"
#include "store/schema.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/expr_value.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>
#include <set>

namespace torva::catalogue {

using namespace text::literals;
namespace key = console::key;
using core::Decimal;

namespace {

// Passed as the wait to every open, append and record-lock call in this file.
constexpr double kCzekaj = 5;
console::Screen& ekran() { return console::console().screen(); }
const console::Attr kKolor = console::parse_colour("W+/B");
const console::Attr kJasny = console::parse_colour("N/W");

std::string pole(const xbase::Table& t, std::string_view n) { return std::string(t.raw(t.field_or_throw(n))); }

// PRODUC.DBF made when missing and opened shared under PRODUC.
bool otworz_produc() {
    const store::TableSpec* spec = store::find_table(store::Home::Root, "PRODUC");
    store::create_table(sys::resolve_path("."), *spec, {});
    // Work area 0 means a free area, so opening PRODUC does not close whatever table is currently
    // selected.
    core::obszary().select(0);
    core::OpcjeOtwarcia o;
    o.alias = "PRODUC";
    return core::OTWORZ_DBF("PRODUC", true, kCzekaj, o);
}

// Name and ten prefixes in a box; false after Esc (or an empty name or first prefix when `nowy`).
bool edytuj(std::string& nazwa, std::vector<std::string>& lista, bool nowy, std::string_view podpowiedz_nazwy,
            std::string_view podpowiedz_prefiksu) {
    // The padding gives the edit fields their widths: 30 for the name and 8 for each prefix.
    // Everything is trimmed again once the form is accepted.
    nazwa = core::pad_right(nazwa, 30);
    // There are always kNajwiecejPrefiksow prefix fields; entries of `lista` beyond that count are
    // dropped.
    std::vector<std::string> p(kNajwiecejPrefiksow);
    for (std::size_t i = 0; i < p.size(); ++i) p[i] = core::pad_right(i < lista.size() ? lista[i] : "", 8);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(10, 20, 23, 55, o);
    std::vector<console::Field> f{console::Field::character(12, 22, nazwa, "@!")};
    f[0].when = [&] {
        core::PODPO(podpowiedz_nazwy);
        return true;
    };
    // The name is refused while blank, but Up may still leave the field.
    f[0].valid = [&] { return !core::ALLTRIM(nazwa).empty() || console::console().last_key() == key::Up; };
    for (std::size_t i = 0; i < p.size(); ++i) {
        f.push_back(console::Field::character(13 + static_cast<int>(i), 22, p[i], "99999999"));
        std::string* w = &p[i];
        // The pointer into `p` stays valid because `p` is not resized after this loop.
        f.back().when = [w, podpowiedz_prefiksu, nowy] {
            if (nowy) core::PODPO(podpowiedz_prefiksu);
            else
                core::PODPO(core::ALLTRIM(*w).empty() ? "Możliwość dopisania kolejnego fragmentu kodu kreskowego"_mz
                                                       : "Możliwość skorygowania fragmentu kodu kreskowego"_mz);
            return true;
        };
        // DOBRY_KOD_PROD accepts a blank entry, so unused prefix fields pass.
        f.back().valid = [w] { return DOBRY_KOD_PROD(core::ALLTRIM(*w)); };
    }
    auto w = console::read_form(f);
    core::REST_EK(pod);
    if (w.last_key == key::Esc || w.last_key == key::F10) return false;
    if (core::ALLTRIM(nazwa).empty()) return false;
    // For a new producer only the first prefix field is tested: prefixes typed only in later
    // fields are refused.
    if (nowy && core::ALLTRIM(p[0]).empty()) return false;
    lista.clear();
    // Blank entries are kept here; zapis_prefiksow drops them when the KOD text is built.
    for (auto& x : p) lista.push_back(core::ALLTRIM(x));
    nazwa = core::ALLTRIM(nazwa);
    return true;
}

// Returns the new record number, or 0 when the append fails. PRODUC is selected first because
// APPEND_B works on the selected area, and ODBLOK then releases the lock taken by the append.
std::uint32_t dopisz_producenta(xbase::Table& t, const std::string& nazwa, const std::vector<std::string>& lista) {
    core::obszary().select("PRODUC");
    if (!core::APPEND_B(kCzekaj)) return 0;
    t.set_text(t.field_or_throw("NAZWA"), nazwa);
    t.set_text(t.field_or_throw("KOD"), zapis_prefiksow(lista));
    const std::uint32_t n = t.recno();
    core::ODBLOK("PRODUC");
    return n;
}

}  // namespace

// Splits on ':' and skips empty pieces, so ":5901234:590567:" gives {"5901234", "590567"} and an
// empty KOD gives an empty list.
std::vector<std::string> prefiksy(std::string_view kod) {
    std::vector<std::string> out;
    std::string k = core::ALLTRIM(kod);
    std::size_t i = 0;
    while (i < k.size()) {
        std::size_t j = k.find(':', i);
        if (j == std::string::npos) j = k.size();
        if (j > i) out.push_back(k.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// Entries are trimmed; blanks and repeats are dropped; the count stops at kNajwiecejPrefiksow. A
// non-empty result starts and ends with ':', e.g. {"5901234", " 5901234", "12"} gives
// ":5901234:12:". An empty list gives an empty text.
std::string zapis_prefiksow(const std::vector<std::string>& lista) {
    std::vector<std::string> bez_powtorzen;
    for (const auto& p : lista) {
        std::string x = core::ALLTRIM(p);
        if (x.empty() || std::find(bez_powtorzen.begin(), bez_powtorzen.end(), x) != bez_powtorzen.end()) continue;
        if (static_cast<int>(bez_powtorzen.size()) == kNajwiecejPrefiksow) break;
        bez_powtorzen.push_back(x);
    }
    if (bez_powtorzen.empty()) return {};
    std::string s = ":";
    for (const auto& x : bez_powtorzen) s += x + ":";
    return s;
}

// Blank input or any length of 7 or more passes. One to six characters is refused with a message;
// the "99999999" picture of the form caps the length at 8.
bool DOBRY_KOD_PROD(std::string_view prefiks) {
    const std::string p = core::ALLTRIM(prefiks);
    if (p.empty() || p.size() >= 7) return true;
    core::KOMUNIK({std::string("Fragment kodu musi mieć"_mz), std::string("7 albo 8 znaków !"_mz)});
    return false;
}

bool JEST_PLIK(const std::filesystem::path& katalog, std::string_view plik) {
    if (sys::file_exists(katalog / std::string(plik))) return true;
    core::KOMUNIK({katalog.string(), "Brak pliku " + std::string(plik)});
    return false;
}

// The producer name is the text between the first and second ':' of the first line, or from the
// first ':' to the end of the line. If there is no ':' the name stays empty. Each later line gives
// the trimmed code before its first ':'. Codes shorter than 12 are skipped, and the first 7
// characters of the rest are kept without repeats, up to kNajwiecejPrefiksow. For example,
// "5901234123457:..." yields "5901234".
ProducentOferty czytaj_oferte(const std::vector<std::string>& linie) {
    ProducentOferty p;
    if (linie.empty()) return p;
    const std::string& pierwsza = linie[0];
    const auto a = pierwsza.find(':');
    if (a != std::string::npos) {
        const auto b = pierwsza.find(':', a + 1);
        p.nazwa = core::ALLTRIM(pierwsza.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1));
    }
    for (std::size_t i = 1; i < linie.size() && static_cast<int>(p.prefiksy.size()) < kNajwiecejPrefiksow; ++i) {
        const std::string kod = core::ALLTRIM(linie[i].substr(0, linie[i].find(':')));
        if (kod.size() < 12) continue;
        const std::string pre = kod.substr(0, 7);
        if (std::find(p.prefiksy.begin(), p.prefiksy.end(), pre) == p.prefiksy.end()) p.prefiksy.push_back(pre);
    }
    return p;
}

std::uint32_t WCZYTAJ_OFERTE() {
    xbase::Table* t = core::obszary().table("PRODUC");
    if (!t) return 0;
    // A 60-character buffer gives the width of the path field; it keeps the typed path between
    // attempts.
    std::string katalog(60, ' ');
    std::filesystem::path kat;
    for (;;) {
        core::RamkaOptions o;
        o.colour = "W+/B";
        o.shadow = true;
        core::SavedArea pod = core::RAMKA(10, 6, 13, 73, o);
        ekran().put(11, 8, "Lokalizacja pliku OFERTA.TXT", console::parse_colour("GR+/B"));
        core::PODPO("Wpisz lokalizację pliku OFERTA.TXT, F10 - Rezygnacja i powrót"_mz);
        std::vector<console::Field> f{console::Field::character(12, 8, katalog)};
        auto w = console::read_form(f);
        core::REST_EK(pod);
        if (w.last_key == key::Esc || w.last_key == key::F10) return 0;
        // A blank path means the working directory. The loop asks again until OFERTA.TXT is found
        // there, or ends on Esc or F10.
        kat = sys::resolve_path(core::ALLTRIM(katalog).empty() ? "." : core::ALLTRIM(katalog));
        if (JEST_PLIK(kat, "OFERTA.TXT")) break;
    }
    std::ifstream plik(kat / "OFERTA.TXT", std::ios::binary);
    std::vector<std::string> linie;
    for (std::string l; std::getline(plik, l);) {
        // Strips the carriage return of CRLF line ends so that codes and names are not left with a
        // trailing '\r'.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        linie.push_back(l);
    }
    const ProducentOferty p = czytaj_oferte(linie);
    if (p.nazwa.empty() || p.prefiksy.empty()) {
        core::KOMUNIK({std::string("Brak kodów w pliku !"_mz)});
        return 0;
    }
    // The name is cut to 30 characters, the width used for names in the register.
    return dopisz_producenta(*t, p.nazwa.substr(0, 30), p.prefiksy);
}

// --- deliveries ---------------------------------------------------------------------------

std::vector<DostawySklepu> dostawy_producenta(const std::vector<std::string>& lista, const std::string& od,
                                              const std::string& do_) {
    auto& r = core::rs();
    std::vector<DostawySklepu> wynik;
    // The work area selected on entry is put back after all shops are processed.
    const int przed = core::obszary().selected();
    for (const auto& s : r.TAB_S) {
        const std::string kat = s.katalog;
        // A shop without its OB index is skipped and gets no entry in the result.
        if (!sys::file_exists(sys::resolve_path(kat + "OB" + s.numer + ".CDX"))) continue;
        std::vector<std::string> aliasy;
        // Each table is opened in a free area in background mode. Its alias is recorded so that
        // Zamknij can close it.
        auto otworz = [&](const std::string& plik, const std::string& alias, bool indeks) -> xbase::Table* {
            core::obszary().select(0);
            auto o = core::otwarcie_w_tle();
            o.alias = alias;
            o.indeks = indeks;
            if (!core::OTWORZ_DBF(plik, true, kCzekaj, o)) return nullptr;
            aliasy.push_back(alias);
            return core::obszary().table();
        };
        // Runs when each shop's iteration ends, `continue` included, and closes every table opened
        // for that shop. The fixed LD_ aliases are therefore free again for the next shop.
        struct Zamknij {
            std::vector<std::string>& a;
            ~Zamknij() {
                for (const auto& x : a)
                    if (int n = core::obszary().area_of(x)) core::obszary().close_logged(n);
            }
        } zamknij{aliasy};
        const bool wlasny = s.skomputeryzowany || s.inny;
        // Computerised and "other" shops have their own DOSTAWCA in the shop directory; the rest
        // use the one of the working directory. Each table is opened only if the one before it
        // opened. A shop where any open fails is skipped without an entry.
        xbase::Table* dost = otworz(wlasny ? kat + "DOSTAWCA" : "DOSTAWCA", "LD_DOST", false);
        xbase::Table* ma = dost ? otworz(kat + "MA" + s.numer, "LD_MA", true) : nullptr;
        xbase::Table* ob = ma ? otworz(kat + "OB" + s.numer, "LD_OB", true) : nullptr;
        if (!ob) continue;
        std::set<std::string> zewnetrzni;
        // Suppliers with DZIALKA "2" count as outside suppliers; their SKROT is matched against
        // the TRESC of turnover lines.
        for (dost->go_top(); !dost->eof(); dost->skip())
            if (pole(*dost, "DZIALKA") == "2") zewnetrzni.insert(pole(*dost, "SKROT"));
        ma->set_order("KK" + s.numer);
        ob->set_order("OB" + s.numer);
        const int oDATA = ob->field_or_throw("DATA"), oRO = ob->field_or_throw("RO"),
                  oTRESC = ob->field_or_throw("TRESC"), oIL = ob->field_or_throw("ILOSC"),
                  oCZ = ob->field_or_throw("CENA_Z"), oKOD = ob->field_or_throw("KOD");
        DostawySklepu d;
        d.sklep = s.nazwa;
        d.razem = Decimal(0, 2);
        // KK orders the cards by code so each prefix can be scoped. The inner loop relies on the
        // OB order running by code and then date: it seeks the first line of the code at or after
        // `od` and stops at another code or at a date past `do_`.
        for (const auto& pre : lista) {
            const std::string od_kodu = core::pad_right(pre, 13);
            // For prefix "5901234" the scope runs from "5901234" padded with blanks to 13
            // characters, up to "5901234999999".
            const std::string do_kodu = pre + std::string(13 - std::min<std::size_t>(13, pre.size()), '9');
            ma->set_scope(xbase::Value::of_text(od_kodu), xbase::Value::of_text(do_kodu));
            for (ma->go_top(); !ma->eof(); ma->skip()) {
                const std::string kod(ma->raw(ma->field_or_throw("KOD")));
                Decimal ilosc(0, 3), wartosc(0, 2);
                for (ob->seek(kod + od, true); !ob->eof() && ob->raw(oKOD) == kod && std::string(ob->raw(oDATA)) <= do_;
                     ob->skip()) {
                    // Only lines with RO "p" whose TRESC names an outside supplier are counted.
                    if (ob->raw(oRO) != "p" || !zewnetrzni.count(std::string(ob->raw(oTRESC)))) continue;
                    const Decimal q = Decimal::from_field(*ob, oIL);
                    ilosc += q;
                    // Each line's value is rounded to 2 decimals before it is added, so the total
                    // is a sum of rounded line values.
                    wartosc += (q * Decimal::from_field(*ob, oCZ)).rounded(2);
                }
                // Cards with no positive delivered quantity in the period are left out of the
                // shop's list.
                if (ilosc.sign() <= 0) continue;
                d.towary.push_back({core::pad_right(pole(*ma, "NAZWA"), 19).substr(0, 19), ilosc, wartosc,
                                    core::ALLTRIM(pole(*ma, "KOD_KASA")), pre});
                d.razem += wartosc;
            }
            // The scope is cleared before the next prefix sets its own range.
            ma->clear_scope();
        }
        wynik.push_back(std::move(d));
    }
    core::obszary().select(przed);
    return wynik;
}

namespace {

// Asks until a start date is given and the end is not before it; a blank end date takes the start
// date. Returns false on Esc or F10.
bool okres(sys::Date& od, sys::Date& do_) {
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::SavedArea pod = core::RAMKA(10, 20, 13, 59, o);
    ekran().put(11, 32, "UWZGLĘDNIĆ OKRES"_mz, console::parse_colour("GR+/B"));
    for (;;) {
        std::vector<console::Field> f{console::Field::day(12, 22, od), console::Field::day(12, 40, do_)};
        f[0].when = [] {
            core::PODPO("Wpisz początek okresu do zestawienia, F10 - Rezygnacja"_mz);
            return true;
        };
        f[1].when = [] {
            core::PODPO("Koniec okresu do zestawienia, F10 - Rezygnacja"_mz);
            return true;
        };
        ekran().put(12, 34, " do ", kKolor);
        auto w = console::read_form(f);
        if (w.last_key == key::Esc || w.last_key == key::F10) {
            core::REST_EK(pod);
            return false;
        }
        if (do_.empty()) do_ = od;
        if (!od.empty() && !(do_ < od)) break;
    }
    core::REST_EK(pod);
    return true;
}

std::string kwota(Decimal d) { return d.str(15, 2); }
// Splits the date text 4, 2 and 2 characters and joins the parts with dots for the report heading.
std::string data(const sys::Date& d) {
    const std::string t = d.text();
    return t.substr(0, 4) + "." + t.substr(4, 2) + "." + t.substr(6, 2);
}

}  // namespace

void LACZNIE_DOSTAWY(std::string_view producent, const std::vector<std::string>& lista) {
    sys::Date od, do_;
    if (!okres(od, do_)) return;
    std::vector<DostawySklepu> wynik;
    {
        core::RamkaOptions o;
        o.colour = "W+/R";
        core::SavedArea pod = core::RAMKA(10, 30, 12, 49, o);
        ekran().put(11, 36, "CZEKAJ", console::parse_colour("W+/R"));
        // The dates go in as text because they are compared with the raw DATA field text.
        wynik = dostawy_producenta(lista, od.text(), do_.text());
        core::REST_EK(pod);
    }
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::CZYSC_EKRAN(1, 0, 23, 79);
    auto& s = ekran();
    s.put(1, 2, std::string(producent) + "  " + data(od) + " - " + data(do_), kKolor);
    Decimal razem(0, 2);
    std::vector<std::string> sklepy;
    for (const auto& d : wynik) {
        sklepy.push_back(core::pad_right(d.sklep, 17).substr(0, 17) + "\xB3" + kwota(d.razem));
        razem += d.razem;
    }
    s.put(20, 2, "RAZEM            " + kwota(razem), kKolor);
    for (;;) {
        core::PODPO("ENTER:Na listę towarów tego sklepu :F5:Łączne dostawy towarów :F10:Koniec i powrót"_mz);
        // With no shop found, only F10 or Esc leaves the screen.
        if (sklepy.empty()) {
            int k = core::INKEY_TRAP(0);
            if (k == key::F10 || k == key::Esc) break;
            continue;
        }
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        // Redraws up to ten goods of the highlighted shop, and its item count, on the right. Enter
        // or F5 returns 1, ending the choice on that shop. F10 or Esc returns 0, which gives el 0
        // and ends the report loop. Any other key returns 2 and browsing goes on.
        lo.handler_fn = [&](int tryb, int el, int) {
            const auto& d = wynik[static_cast<std::size_t>(el - 1)];
            for (int i = 0; i < 11; ++i) s.put(4 + i, 40, std::string(39, ' '), kKolor);
            for (std::size_t i = 0; i < d.towary.size() && i < 10; ++i)
                s.put(4 + static_cast<int>(i), 40, d.towary[i].nazwa + d.towary[i].ilosc.str(10, 3), kKolor);
            s.put(15, 40, "POZYCJI: " + std::to_string(d.towary.size()), kKolor);
            if (tryb != console::chooser::Exception) return 2;
            const int k = console::console().last_key();
            if (k == key::Enter || k == key::F5 || k == key::F10 || k == key::Esc) return k == key::Enter || k == key::F5 ? 1 : 0;
            return 2;
        };
        const int el = console::list_chooser(console::Region{4, 2, 18, 35}, sklepy, lo);
        const int k = console::console().last_key();
        if (el == 0) break;
        if (k == key::Enter) {
            // A copy is sorted by name for the view, so the order in `wynik` is not changed. A
            // shop with no goods only beeps.
            auto towary = wynik[static_cast<std::size_t>(el - 1)].towary;
            if (towary.empty()) {
                core::SOUND(1400, 1);
                continue;
            }
            std::sort(towary.begin(), towary.end(), [](const auto& a, const auto& b) { return a.nazwa < b.nazwa; });
            std::vector<std::string> linie;
            for (const auto& t : towary) linie.push_back(t.nazwa + t.ilosc.str(10, 3) + kwota(t.wartosc));
            core::SavedArea pod = core::SAVE_EK(3, 0, 21, 79);
            core::PODPO("F10 - Koniec");
            console::ListChooserOptions l2;
            l2.handler_fn = [&](int tryb, int e, int) {
                // Shows the cash-register code of the highlighted line; only F10 or Esc closes
                // this list.
                s.put(20, 2, "KOD: " + core::pad_right(towary[static_cast<std::size_t>(e - 1)].kod_kasa, 13), kKolor);
                if (tryb != console::chooser::Exception) return 2;
                const int kk = console::console().last_key();
                return kk == key::F10 || kk == key::Esc ? 0 : 2;
            };
            console::list_chooser(console::Region{4, 2, 18, 77}, linie, l2);
            core::REST_EK(pod);
        } else if (k == key::F5) {
            std::vector<std::string> linie;
            // `pre` runs parallel to `linie`, so the chosen line number maps back to its prefix.
            // Prefixes with no positive quantity across all shops are not listed.
            std::vector<std::string> pre;
            for (const auto& p : lista) {
                Decimal il(0, 3), w(0, 2);
                for (const auto& d : wynik)
                    for (const auto& t : d.towary)
                        if (t.prefiks == p) {
                            il += t.ilosc;
                            w += t.wartosc;
                        }
                if (il.sign() <= 0) continue;
                linie.push_back(core::pad_right(p, 15) + il.str(12, 3) + kwota(w));
                pre.push_back(p);
            }
            if (linie.empty()) continue;
            core::SavedArea pod = core::SAVE_EK(2, 0, 23, 79);
            core::CZYSC_EKRAN(2, 0, 23, 79);
            s.put(2, 2, "TOWARY Z KODEM         ILOŚĆ        WARTOŚĆ"_mz, kKolor);
            core::PODPO("ENTER:Dostawy kodu z rozbiciem na zirezu   :F10:Rezygnacja z zestawienia i powrót"_mz);
            int e = console::list_chooser(console::Region{4, 2, 18, 60}, linie);
            if (e > 0) {
                std::vector<std::string> wg_sklepow;
                // The per-shop breakdown lists every shop found, including shops with nothing for
                // that prefix.
                for (const auto& d : wynik) {
                    Decimal il(0, 3), w(0, 2);
                    for (const auto& t : d.towary)
                        if (t.prefiks == pre[static_cast<std::size_t>(e - 1)]) {
                            il += t.ilosc;
                            w += t.wartosc;
                        }
                    wg_sklepow.push_back(core::pad_right(d.sklep, 17).substr(0, 17) + il.str(12, 3) + kwota(w));
                }
                core::CZYSC_EKRAN(2, 0, 23, 79);
                s.put(2, 2, "VEDUV                   ILOŚĆ        WARTOŚĆ"_mz, kKolor);
                core::PODPO("F10 - Rezygnacja i powrót"_mz);
                console::list_chooser(console::Region{4, 2, 18, 60}, wg_sklepow);
            }
            core::REST_EK(pod);
        }
    }
    core::REST_EK(calosc);
}

// --- the register ---------------------------------------------------------------------------

void DOST_PROD() {
    // Zamknij closes PRODUC and selects this area again on every exit path, including `break` and
    // early `return`.
    const int przed = core::obszary().selected();
    if (!otworz_produc()) {
        core::obszary().select(przed);
        return;
    }
    struct Zamknij {
        int przed;
        ~Zamknij() {
            if (int n = core::obszary().area_of("PRODUC")) core::obszary().close_logged(n);
            core::obszary().select(przed);
        }
    } zamknij{przed};
    xbase::Table* t = core::obszary().table("PRODUC");
    auto& s = ekran();
    core::SavedArea calosc = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    core::RAMKA(1, 0, 23, 26, o);
    core::RAMKA(1, 27, 23, 79, o);
    s.put(2, 2, "VEDUV      WARTOŚĆ"_mz, kKolor);
    s.put(2, 29, "NAZWA TOWARU        ILOŚĆ      WARTOŚĆ"_mz, kKolor);
    core::RAMKA(3, 3, 20, 60, o);
    s.put(4, 5, "NAZWA PRODUCENTA                │  ILE │KODY WYROBÓW"_mz, kKolor);

    // An empty register first asks for a new producer; cancelling that, or a failed append, leaves
    // the register.
    if (t->record_count() == 0) {
        std::string nazwa;
        std::vector<std::string> lista;
        if (!edytuj(nazwa, lista, true, "Wpisz nazwę producenta, F10 - Rezygnacja i powrót do MENU"_mz,
                    "Wpisz pierwszych 7 lub 8 znaków z kodu kreskowego dla wyrobów tego producenta"_mz) ||
            !dopisz_producenta(*t, nazwa, lista)) {
            core::REST_EK(calosc);
            return;
        }
    }
    // Keeps the highlighted position between rounds. It is clamped because deletions can shorten
    // the list.
    int start = 1;
    for (;;) {
        std::vector<std::string> wiersze;
        std::vector<std::uint32_t> rekordy;
        // The list is rebuilt each round so edits, imports and deletions show. Deleted records are
        // skipped, and `rekordy` maps list positions to record numbers.
        for (t->go_top(); !t->eof(); t->skip()) {
            if (t->deleted()) continue;
            const auto p = prefiksy(pole(*t, "KOD"));
            wiersze.push_back(core::pad_right(pole(*t, "NAZWA"), 30) + "\xB3" + core::pad_left(std::to_string(p.size()), 5));
            rekordy.push_back(t->recno());
        }
        if (wiersze.empty()) break;
        core::PODPO("ENTER:Zestaw dostawy:F2:Usuń:F5:Nowy producent:F7:Import z OFERT:F8:Korekta:F10:Koniec"_mz);
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = std::clamp(start, 1, static_cast<int>(wiersze.size()));
        lo.handler_fn = [&](int tryb, int el, int) {
            // Moves the table to the highlighted producer and shows its prefixes in the right-hand
            // column.
            t->go(rekordy[static_cast<std::size_t>(el - 1)]);
            const auto p = prefiksy(pole(*t, "KOD"));
            for (int i = 0; i < kNajwiecejPrefiksow; ++i)
                s.put(6 + i, 45, core::pad_right(i < static_cast<int>(p.size()) ? " " + p[static_cast<std::size_t>(i)] : "", 14),
                      kKolor);
            if (tryb != console::chooser::Exception) return 2;
            const int k = console::console().last_key();
            if (k == key::Enter || k == key::F2 || k == key::F5 || k == key::F7 || k == key::F8) return 1;
            if (k == key::F10 || k == key::Esc) return 0;
            return 2;
        };
        const int el = console::list_chooser(console::Region{6, 5, 18, 42}, wiersze, lo);
        if (el == 0) break;
        start = el;
        const int k = console::console().last_key();
        t->go(rekordy[static_cast<std::size_t>(el - 1)]);
        if (k == key::F2) {
            // Only an answer of 'T' or 't' goes on with the deletion.
            if (core::KOMUNIK({"LIKWIDACJA PRODUCENTA:", core::ALLTRIM(pole(*t, "NAZWA")), std::string("KONTYNUOWAĆ ? [T/N]  "_mz)},
                              "W+/B") != 'T' &&
                console::console().last_key() != 't')
                continue;
            // Deletion with pack needs the table open exclusively, so the shared open is closed
            // and the table reopened with sharing off. If that open fails, nothing is deleted.
            // Afterwards PRODUC is opened shared again in a free area; if that fails the register
            // loop ends. Pack renumbers records, which the rebuilt list takes into account.
            const std::uint32_t n = t->recno();
            core::obszary().select("PRODUC");
            core::obszary().close();
            core::OpcjeOtwarcia oo;
            oo.alias = "PRODUC";
            if (core::OTWORZ_DBF("PRODUC", false, kCzekaj, oo)) {
                t = core::obszary().table("PRODUC");
                t->go(n);
                t->delete_record();
                t->pack();
                core::obszary().close();
            }
            core::obszary().select(0);
            if (!core::OTWORZ_DBF("PRODUC", true, kCzekaj, oo)) break;
            t = core::obszary().table("PRODUC");
        } else if (k == key::F5 || k == key::F8) {
            // F8 prefills the form with the current producer; F5 starts blank.
            std::string nazwa = k == key::F8 ? pole(*t, "NAZWA") : "";
            std::vector<std::string> lista = k == key::F8 ? prefiksy(pole(*t, "KOD")) : std::vector<std::string>{};
            const bool nowy = k == key::F5;
            if (!edytuj(nazwa, lista, nowy,
                        nowy ? "Wpisz nazwę producenta, F10 - Rezygnacja"_mz : "Możliwość skorygowania nazwy producenta"_mz,
                        "Wpisz 7 lub 8 pierwszych znaków z kodu kreskowego"_mz))
                continue;
            if (nowy) {
                dopisz_producenta(*t, nazwa, lista);
            } else {
                core::obszary().select("PRODUC");
                // The record must be locked before writing; if the lock cannot be had, the edits
                // are dropped.
                if (core::CHRON_REK(kCzekaj)) {
                    t->set_text(t->field_or_throw("NAZWA"), nazwa);
                    t->set_text(t->field_or_throw("KOD"), zapis_prefiksow(lista));
                    core::ODBLOK("PRODUC");
                }
            }
        } else if (k == key::F7) {
            // The result is not used here; a successful import shows up when the list is rebuilt.
            WCZYTAJ_OFERTE();
        } else if (k == key::Enter) {
            const auto p = prefiksy(pole(*t, "KOD"));
            if (p.empty()) {
                core::KOMUNIK({std::string("Brak zdefiniowanych kodów"_mz)});
                continue;
            }
            // Enter toggles a mark and pushes Down to move to the next prefix. F2 marks all of
            // them. F5 needs at least one mark and then runs the report for the marked prefixes
            // after the list closes.
            std::vector<bool> znak(p.size(), false);
            std::vector<std::string> linie(p.size());
            auto odswiez = [&] {
                for (std::size_t i = 0; i < p.size(); ++i) linie[i] = std::string(znak[i] ? "\xFE" : " ") + p[i];
            };
            odswiez();
            core::PODPO("ENTER:Zaznacz / odznacz :F2:Wszystkie kody :F5:Wykonaj zestaw. :F10:Koniec i powrót"_mz);
            console::ListChooserOptions lz;
            lz.colours = "W+/B,N/W";
            bool wykonaj = false;
            lz.handler_fn = [&](int tryb, int e, int) {
                if (tryb != console::chooser::Exception) return 2;
                const int kk = console::console().last_key();
                if (kk == key::Enter) {
                    znak[static_cast<std::size_t>(e - 1)] = !znak[static_cast<std::size_t>(e - 1)];
                    odswiez();
                    console::console().push_key(key::Down);
                } else if (kk == key::F2) {
                    std::fill(znak.begin(), znak.end(), true);
                    odswiez();
                } else if (kk == key::F5) {
                    if (std::find(znak.begin(), znak.end(), true) == znak.end()) {
                        core::KOMUNIK({std::string("Nie wytypowano kodów do zestawienia"_mz)});
                        return 2;
                    }
                    wykonaj = true;
                    return 0;
                } else if (kk == key::F10 || kk == key::Esc) {
                    return 0;
                }
                return 2;
            };
            // The list box is as tall as the producer's number of prefixes.
            console::list_chooser(console::Region{6, 45, 5 + static_cast<int>(p.size()), 58}, linie, lz);
            if (wykonaj) {
                std::vector<std::string> wybrane;
                for (std::size_t i = 0; i < p.size(); ++i)
                    if (znak[i]) wybrane.push_back(p[i]);
                LACZNIE_DOSTAWY(core::ALLTRIM(pole(*t, "NAZWA")), wybrane);
            }
        }
    }
    core::REST_EK(calosc);
}

}  // namespace torva::catalogue
