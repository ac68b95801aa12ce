/*
 * Joins a sheet read by a collector into a wholesale warehouse's tables and prints a control strip
 * for each of its pages. DO_HURTU opens the crew table KOMISJE and hands over to
 * ODCZYTAJ_TERMINAL, which for a warehouse joins through INWEH_DO_BAZ. INWEH_DO_BAZ opens the
 * goods, documents and count-line tables under the aliases TO, FF and SP. For every 25-line page
 * it makes sure one SPIS document exists and writes one SP row per line, then archives the file.
 * It then prints each page with JEDENH_DOWOD or JEDENHW_DOWOD. Both printers read the page back
 * from SP and TO through pozycje, so those aliases must still be open, and they take the crew from
 * the current KOMISJE record.
 */
#include "programs/rux/wholesale.h"

#include "console/console.h"
#include "core/codepages.h"
#include "core/print_job.h"
#include "core/printer_styles.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "programs/rux/printing.h"
#include "programs/rux/rux.h"
#include "programs/rux/sheet.h"
#include "programs/rux/shop_join.h"
#include "stock/collector_files.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <fstream>

namespace torva::rux {

using namespace torva::text::literals;
using core::Decimal;

namespace {

// The wholesale tables of the warehouse.
struct NazwyHurtu {
    std::string towary, zlecenia, dowody, porzadek_dowodow, porzadek_towarow;
};

// The names come from the trimmed warehouse number: warehouse "3" gives TO3, SP3, ff3, N_3 and
// TZ3.
NazwyHurtu nazwy_hurtu() {
    const std::string n = core::ALLTRIM(magazyn());
    return {"TO" + n, "SP" + n, "ff" + n, "N_" + n, "TZ" + n};
}

// The number is right-aligned in six columns, the width of the document number inside the SP and
// FF keys: 42 gives "    42".
std::string liczba6(int n) { return core::pad_left(std::to_string(n), 6); }

std::string pole(const xbase::Table& t, std::string_view nazwa) { return t.text(t.field_or_throw(nazwa)); }

// A date field of the wholesale tables holds yyyymmdd whether it is a date
// or a character field.
void pisz_date(xbase::Table& t, std::string_view nazwa, std::string_view data) {
    // The value is written raw and padded to 8, so a date field and a character field get the same
    // bytes.
    t.set_raw(t.field_or_throw(nazwa), core::pad_right(data, 8));
}

// Each table opens in a new work area, shared, waiting 5 seconds. The result is the outcome of
// setting the named order, or true with the first order when no name is given.
bool otworz(const std::string& plik, const std::string& alias, const std::string& porzadek) {
    auto& wa = core::obszary();
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = alias;
    o.indeks = true;
    if (!core::OTWORZ_DBF(plik, true, 5, o)) return false;
    if (!porzadek.empty()) return wa.table()->set_order(porzadek);
    wa.table()->set_order(1);
    return true;
}

// The crew's surnames 1 and 2 always, 3-8 when present.
std::vector<std::string> nazwiska_zespolu() {
    std::vector<std::string> out;
    xbase::Table* k = core::obszary().table("KOMISJE");
    for (int i = 1; i <= 8; ++i) {
        // When KOMISJE is not open or stands at eof, every surname is empty, so two empty entries
        // are still returned.
        std::string n = k && !k->eof() ? core::ALLTRIM(pole(*k, "NAZWISKO_" + std::to_string(i))) : std::string();
        if (i <= 2 || !n.empty()) out.push_back(n);
    }
    return out;
}

// The positions 1-25 of document `numer`: goods code, barcode, name and the
// quantity of each line with a non-zero quantity.
struct PozycjaHurtu {
    std::string kod, kod_k, nazwa;
    Decimal ilosc{0, 3};
};
// The result has 25 slots indexed by position minus one, and a slot stays empty when no row fills
// it. The loop compares the key prefix, so it stops at the first row of another date or document.
std::vector<std::optional<PozycjaHurtu>> pozycje(std::string_view data, int numer) {
    std::vector<std::optional<PozycjaHurtu>> out(25);
    xbase::Table& sp = *core::obszary().table("SP");
    xbase::Table& to = *core::obszary().table("TO");
    const std::string klucz = std::string(data) + liczba6(numer);
    sp.seek(klucz, true);
    for (; !sp.eof() && sp.current_key().substr(0, klucz.size()) == klucz; sp.skip()) {
        // LP_ holds the position as one character whose code is the number (position 3 is the
        // character with code 3), as INWEH_DO_BAZ writes it.
        const int lp = static_cast<unsigned char>(pole(sp, "LP_")[0]);
        Decimal ilosc = Decimal::from_field(sp, sp.field_or_throw("ILOSC"));
        // Positions outside 1-25 and zero quantities are skipped. A later row for the same
        // position overwrites an earlier one.
        if (lp < 1 || lp > 25 || ilosc.is_zero()) continue;
        PozycjaHurtu p;
        p.kod = pole(sp, "KOD_Z");
        p.ilosc = ilosc;
        // Goods missing from TO keep an empty barcode and name.
        if (to.seek(p.kod)) {
            p.kod_k = core::ALLTRIM(pole(to, "KOD_K"));
            p.nazwa = core::ALLTRIM(pole(to, "NAZWA"));
        }
        out[static_cast<std::size_t>(lp - 1)] = p;
    }
    return out;
}

// The name is filled with dots up to the width and is never cut: "ABC" at 8 gives "ABC.....".
std::string z_kropkami(std::string n, std::size_t do_) { return n + std::string(n.size() < do_ ? do_ - n.size() : 0, '.'); }

}  // namespace

std::string NUMER_Z_KOLEKTORA(int numer, int szerokosc) {
    // 30012 gives "3/12". Exactly 10000 stays "10000", because the test is strictly greater. The
    // padding width never shortens the text.
    std::string t = numer > 10000 ? std::to_string(numer / 10000) + "/" + std::to_string(numer % 10000) : std::to_string(numer);
    return core::pad_left(t, static_cast<std::size_t>(std::max<int>(szerokosc, static_cast<int>(t.size()))));
}

std::string pieczec_dokumentu(std::string_view data, int numer, std::string_view tresc, std::string_view ro,
                              std::string_view kwota) {
    const std::string tekst = std::string(data) + liczba6(numer) + core::ALLTRIM(tresc) + std::string(ro) +
                              core::ALLTRIM(kwota);
    std::uint32_t h = 0;
    // Each character is weighted by its position, and the hash is kept below 46656 = 36^3, so it
    // splits into three base-36 digits: h = 1297 gives "101".
    for (std::size_t i = 0; i < tekst.size(); ++i) h = (h * 31 + static_cast<unsigned char>(tekst[i]) * (i + 1)) % 46656;
    static constexpr char kZnaki[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return {kZnaki[h / 1296], kZnaki[h / 36 % 36], kZnaki[h % 36]};
}

void DO_HURTU() {
    auto& wa = core::obszary();
    wa.select(0);
    core::OpcjeOtwarcia o = core::otwarcie_w_tle();
    o.alias = "KOMISJE";
    if (!core::OTWORZ_DBF("KOMISJE", true, 0, o)) {
        // Without the crew table nothing is joined.
        bez_dolaczenia("Tabela KOMISJE nie otwiera się"_mz);
        return;
    }
    ODCZYTAJ_TERMINAL("KOMISJE");
}

bool INWEH_DO_BAZ() {
    auto& r = core::rs();
    auto& wa = core::obszary();
    const NazwyHurtu n = nazwy_hurtu();
    // The opens short-circuit, so the first table that fails stops the rest from being tried.
    if (!otworz(n.towary, "TO", n.porzadek_towarow) || !otworz(n.dowody, "FF", n.porzadek_dowodow) ||
        !otworz(n.zlecenia, "SP", "")) {
        bez_dolaczenia("Tabele magazynu " + core::ALLTRIM(magazyn()) + std::string(" nie otwierają się"_mz));
        return false;
    }
    xbase::Table& to = *wa.table("TO");
    xbase::Table& ff = *wa.table("FF");
    xbase::Table& sp = *wa.table("SP");
    std::optional<Arkusz> a = czytaj_arkusz("KOLEKTOR.RUX");
    if (!a) {
        bez_dolaczenia("numer arkusza nie został podany albo pliku nie można czytać"_mz);
        return false;
    }
    const std::string data = r.DT;
    std::vector<int> strony;
    int numer = 0;
    char zespol = 0;
    for (std::size_t i = 0; i < a->linie.size(); ++i) {
        const std::string& l = a->linie[i];
        const int poz = static_cast<int>(i % 25) + 1;
        if (poz == 1) {
            const int strona = a->numer + static_cast<int>(i / 25);
            const char term = stock::kolumny(l, 67, 67)[0];
            // Column 67 of a page's first line carries the terminal digit: digit 2 on page 14
            // gives 20014, and a non-digit gives just 14.
            numer = (std::isdigit(static_cast<unsigned char>(term)) ? term - '0' : 0) * 10000 + strona;
            zespol = zespol_z_linii(l);
            strony.push_back(numer);
            wa.select("FF");
            // The key matches FF's order of date, six-digit number, blank and kind. An existing
            // document is reused, so joining the sheet again adds no second document.
            if (!ff.seek(data + liczba6(numer) + " s")) {
                if (!core::APPEND_B(5)) {
                    bez_dolaczenia(std::string("nie można dopisać dokumentu "_mz) + std::to_string(numer) + " do " + n.dowody);
                    return false;
                }
                pisz_date(ff, "DATA_", data);
                ff.set_number(ff.field_or_throw("NUMER_"), numer);
                ff.set_text(ff.field_or_throw("TRESC_"), "SPIS");
                ff.set_text(ff.field_or_throw("WERYFIK"), "*");
                ff.set_text(ff.field_or_throw("RO"), "s");
                ff.set_text(ff.field_or_throw("HH"),
                            pieczec_dokumentu(data, numer, "SPIS", "s", pole(ff, "KWOTA_")));
                core::ODBLOK("FF");
            }
        }
        std::string kod = core::ALLTRIM(stock::kolumny(l, 15, 19));
        // The code is zero-padded to five characters, the form TO is sought by: "42" becomes
        // "00042".
        kod = core::pad_left(kod, 5, '0');
        const bool jest_towar = to.seek(kod);
        const std::string lp(1, static_cast<char>(poz));
        wa.select("SP");
        // An existing row for the same date, document and position is locked and overwritten, so a
        // rejoin replaces rows instead of adding new ones.
        if (sp.seek(data + liczba6(numer) + lp)) {
            if (!core::CHRON_REK(5)) {
                bez_dolaczenia("wiersz " + std::to_string(i + 1) + " w " + n.zlecenia + " jest zablokowany");
                return false;
            }
        } else if (!core::APPEND_B(5)) {
            bez_dolaczenia(std::string("nie można dopisać wiersza "_mz) + std::to_string(i + 1) + " do " + n.zlecenia);
            return false;
        }
        sp.set_text(sp.field_or_throw("KOD_Z"), kod);
        // Fields taken from TO are left empty, and prices set to zero with two decimals, when the
        // code has no goods record.
        sp.set_text(sp.field_or_throw("RODZAJT"), jest_towar ? pole(to, "RODZAJT") : std::string());
        sp.set_number(sp.field_or_throw("DOWOD"), numer);
        ilosc_z_linii(l).to_field(sp, sp.field_or_throw("ILOSC"));
        sp.set_text(sp.field_or_throw("TRESC"), "SPIS");
        sp.set_text(sp.field_or_throw("RO"), "s");
        pisz_date(sp, "DATA", data);
        for (const char* f : {"STATYS"})
            sp.set_text(sp.field_or_throw(f), jest_towar ? pole(to, f) : std::string());
        for (auto [cel, zrodlo] : {std::pair{"ZBYT", "C_ZBYT"}, std::pair{"DETAL", "DETAL"}}) {
            Decimal c = jest_towar ? Decimal::from_field(to, to.field_or_throw(zrodlo)) : Decimal(0, 2);
            c.to_field(sp, sp.field_or_throw(cel));
        }
        sp.set_text(sp.field_or_throw("LP_"), lp);
        // The crew letter comes from the page's first line, so all 25 lines of a page carry the
        // same letter.
        sp.set_text(sp.field_or_throw("CZY_V"), std::string(1, zespol));
        core::ODBLOK("SP");
    }
    // The file is archived only after every row is written. On failure the rows stay in the tables
    // and the file stays where it is.
    if (!archiwizuj("KOLEKTOR.RUX", "", data)) {
        bez_dolaczenia("plik KOLEKTOR.RUX nie daje się przenieść do archiwum"_mz);
        return false;
    }
    // Pages are printed only for a sheet that czytaj_arkusz marked as known.
    if (!a->znany) return true;
    for (int s : strony) {
        // The crew of the page: its first line's.
        const std::size_t pierwsza = static_cast<std::size_t>(s % 10000 - a->numer) * 25;
        const char ster = pierwsza < a->linie.size() ? zespol_z_linii(a->linie[pierwsza]) : 0;
        if (xbase::Table* k = wa.table("KOMISJE")) {
            // KOMISJE is left on the first record with this date and crew letter. Without a match
            // it ends at eof, and the strip then prints empty surname lines.
            for (k->go_top(); !k->eof(); k->skip())
                if (pole(*k, "DATA") == data && pole(*k, "STER") == std::string(1, ster)) break;
        }
        // XDOS_WIN equal to 2 selects the drawing-file printout; any other value selects the
        // character printer.
        if (r.XDOS_WIN == 2) JEDENHW_DOWOD(data, s);
        else JEDENH_DOWOD(data, s);
    }
    return true;
}

void JEDENH_DOWOD(std::string_view data, int numer) {
    auto& r = core::rs();
    const auto poz = pozycje(data, numer);
    // When DRUKARKA refuses, nothing is printed.
    if (!DRUKARKA()) return;
    auto drukuj = [&](int w, int k, std::string_view t) { core::druk_at(w, k, core::POL(t, 2, r.DRUKARKA_TYP)); };
    core::druk_margines(9);
    const std::string strona = "STRONA " + NUMER_Z_KOLEKTORA(numer);
    drukuj(0, 0, r.FIRMA);
    // The page label ends at column 75.
    drukuj(0, 75 - static_cast<int>(strona.size()), strona);
    drukuj(1, 0, nazwa_zakladu() + " (MAGAZYN NR " + core::ALLTRIM(magazyn()) + ")");
    const std::string tytul = "PASEK KONTROLNY - " + data_pokaz(data);
    core::druk_at(3, 0, "");
    core::druk_kod(core::EMUL("SZEROKO"));
    // The title is centred in 37 columns of wide print: a 30-character title gets 3 leading
    // spaces.
    core::druk_tekst(std::string(static_cast<std::size_t>(std::max(0, (37 - static_cast<int>(tytul.size())) / 2)), ' ') + tytul);
    core::druk_kod(core::EMUL("PICA"));
    const std::vector<core::KolumnaDruku> kol{{"Lp", 2}, {"KOD", 5}, {"KOD KRESKOWY", 13}, {"NAZWA", 30}, {std::string("ILOŚĆ"_mz), 11}};
    const auto ramka = core::RAMKA_DRUK(kol);
    int w = 5;
    core::druk_at(w++, 0, ramka[0]);
    core::druk_at(w++, 0, ramka[1]);
    core::druk_at(w++, 0, ramka[3]);
    const std::string pion = core::POL("│"_mz, 2, r.DRUKARKA_TYP);
    Decimal suma(0, 3);
    for (int i = 1; i <= 25; ++i) {
        const auto& p = poz[static_cast<std::size_t>(i - 1)];
        std::vector<std::string> kom{core::pad_left(std::to_string(i), 2), "", "", "", ""};
        if (p) {
            suma += p->ilosc;
            kom[1] = p->kod;
            kom[2] = p->kod_k;
            kom[3] = core::POL(p->nazwa, 2, r.DRUKARKA_TYP);
            kom[4] = p->ilosc.str(11, 3);
        }
        std::string wiersz = pion;
        for (std::size_t c = 0; c < kol.size(); ++c) {
            // Each cell is cut to its column width, then padded to it, so the frame lines stay
            // aligned.
            std::string t = kom[c].substr(0, static_cast<std::size_t>(kol[c].szerokosc));
            wiersz += core::pad_right(t, static_cast<std::size_t>(kol[c].szerokosc)) + pion;
        }
        core::druk_at(w++, 0, wiersz);
    }
    core::druk_at(w++, 0, ramka[4]);
    // The pre-increment leaves one blank line above the sum.
    core::druk_at(++w, 0, "SUMA KONTROLNA " + suma.str(12, 3));
    w += 2;
    const auto nazwiska = nazwiska_zespolu();
    // Surnames are printed in pairs, at columns 0 and 42, two lines apart.
    for (std::size_t i = 0; i < nazwiska.size(); i += 2) {
        drukuj(w, 0, z_kropkami(nazwiska[i], 35));
        if (i + 1 < nazwiska.size()) drukuj(w, 42, z_kropkami(nazwiska[i + 1], 35));
        w += 2;
    }
    KDRUK();
}

void JEDENHW_DOWOD(std::string_view data, int numer) {
    auto& r = core::rs();
    const auto poz = pozycje(data, numer);
    auto win = [](std::string_view t) { return text::convert_letters(t, text::CodePage::Mazovia, text::CodePage::Win1250); };
    core::Rysunek rys;
    rys.wierszy_na_stronie = 25;
    rys.szerokosci = {2, 5, 13, 30, 11, 8};
    rys.poziomo = false;
    rys.rozmiar = 10;
    rys.grubosc_ramki = 0;
    rys.linie_wierszy = true;
    rys.wiersz_zamykajacy = true;
    rys.ramka = core::Rysunek::Ramka{30, 60, 8, 8, false};
    rys.tytuly_kolumn = {{"Lp"}, {"KOD"}, {"KOD W KASACH"}, {"NAZWA"}, {win("ILOŚĆ"_mz)}, {"UWAGI"}};
    rys.naglowek = {win(r.FIRMA), "STRONA " + NUMER_Z_KOLEKTORA(numer), "PASEK KONTROLNY - " + data_pokaz(data),
                    win(nazwa_zakladu() + " (MAGAZYN NR " + core::ALLTRIM(magazyn()) + ")")};
    std::vector<core::WierszRysunku> wiersze;
    Decimal suma(0, 3);
    for (int i = 1; i <= 25; ++i) {
        const auto& p = poz[static_cast<std::size_t>(i - 1)];
        core::WierszRysunku w;
        if (!p) {
            // A position without a line is still drawn, showing only its number.
            w.komorki = {{std::to_string(i)}, {""}, {""}, {""}, {""}, {""}};
        } else {
            suma += p->ilosc;
            w.komorki = {{std::to_string(i)}, {core::DWK(p->kod)}, {core::DWK(p->kod_k)},
                         {core::DWK(win(p->nazwa))}, {p->ilosc.str(11, 3)}, {""}};
        }
        wiersze.push_back(std::move(w));
    }
    // The sums row puts its label in the name column and the total under the quantity.
    rys.sumy = {"", "", "", "               SUMY KONTROLNE", suma.str(11, 3), ""};
    std::string out = "0:\r\n";
    core::Z_WZORCA(rys, wiersze, out);
    const auto nazwiska = nazwiska_zespolu();
    int y = 0;
    for (std::size_t i = 0; i < nazwiska.size(); ++i) {
        std::string n = nazwiska[i];
        // An odd-length surname gets one space added, making it even in length before the dots are
        // appended.
        if (n.size() % 2) n += ' ';
        // Surnames alternate between x 22 and x 126. y starts at 243 and rises by 10 after each
        // pair: the third surname (i = 2) lands at 22, 253.
        out += core::linia_rysunku({core::DWK(win(z_kropkami(n, 38))), std::to_string(243 + y), i % 2 ? "126" : "22", "", "8", ""});
        if (i % 2) y += 10;
    }
    const std::string plik = r.STACJA + ".TXT";
    // The drawing goes to a file named after the station; when it cannot be written, DRUK_WIN is
    // not called.
    if (!core::zapisz_plik(sys::resolve_path(plik), out)) return;
    core::DRUK_WIN(false, 10);
}

}  // namespace torva::rux
