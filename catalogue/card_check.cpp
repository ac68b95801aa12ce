/*
 * Collects wrong data on the current shop's goods cards and barcodes shared by KODY rows, then
 * shows the findings in a framed list that F5 can print. zbierz_bledy reads three tables in turn:
 * the unit names from JEDNOSTK, then each card (checking VAT rate, barcode, register name and
 * unit), then the KODY pairs. Any table that fails to open stops the whole check with no list. The
 * card pass also fills a code-to-name map that the pair pass uses to name the card owning a shared
 * barcode.
 */
#include "catalogue/card_check.h"

#include "catalogue/card_fields.h"
#include "catalogue/codes.h"
#include "catalogue/table_use.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/barcodes.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace torva::catalogue {

using namespace torva::text::literals;
using core::ALLTRIM;
using core::rs;

namespace {

std::string T(std::string_view v) { return std::string(v); }

// The cap on listed findings; both passes stop adding rows once it is reached.
constexpr std::size_t kNajwiecej = 4000;

struct Blad {
    std::string kod, kreskowy, nazwa, opis;
};

// The numeric value of a barcode as text (the leading digits, leading zeros
// dropped), so that "0590" and "590" are the same barcode.
std::string wartosc_kreskowego(std::string_view kod) {
    std::string v = ALLTRIM(kod);
    // Keeps only the leading digits: "  0590AB" becomes "0590" and then "590". A value with no
    // leading digit, or only zeros, gives "0".
    std::size_t n = 0;
    while (n < v.size() && v[n] >= '0' && v[n] <= '9') ++n;
    v.resize(n);
    std::size_t z = v.find_first_not_of('0');
    return z == std::string::npos ? std::string("0") : v.substr(z);
}

// Orders digit strings by numeric value: a shorter string comes first, so "99" sorts before "100";
// strings of equal length compare as text.
bool mniejsza(const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// The findings over the cards and the barcode pairs of the current shop;
// nothing when a table cannot be opened (its message has been shown).
std::optional<std::vector<Blad>> zbierz_bledy() {
    auto& r = rs();
    // Trimmed unit names of JEDNOSTK, deleted rows left out; a card whose trimmed unit is not
    // among them gets a unit finding.
    std::set<std::string> jednostki;
    {
        UzycieTabeli j("JEDNOSTK", "JEDNOSTK");
        if (!j.ok()) return std::nullopt;
        xbase::Table& t = j.t();
        const int f = t.field_or_throw("JEDNOSTKA");
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted()) jednostki.insert(ALLTRIM(t.raw(f)));
    }
    std::vector<Blad> out;
    // Keyed by code value, so a KODY row's KOD_Z finds its card whatever its padding.
    std::map<int, std::string> nazwy;  // code -> card name, for the barcode pairs
    {
        UzycieTabeli karty("S_MA", r.SCIEZKA + r.KARTOTEKA);
        if (!karty.ok()) return std::nullopt;
        xbase::Table& k = karty.t();
        k.set_order(0);
        for (k.go_top(); !k.eof(); k.skip()) {
            if (k.deleted()) continue;
            const std::string kod = ALLTRIM(pole(k, "KOD")), kasa = ALLTRIM(pole(k, "KOD_KASA"));
            nazwy.emplace(wartosc_kodu(kod), pole(k, "NAZWA"));
            // Past the cap the scan still goes on, so that the map still covers every later card
            // for the pair pass.
            if (out.size() >= kNajwiecej) continue;
            std::string opis;
            // Each later check replaces opis, so of the VAT, barcode and register-name findings
            // only the last one found is kept. The unit finding is appended to whatever is already
            // there.
            if (!stawka_biezaca(pole(k, "VAT"))) opis = T("BŁĘDNA STAWKA VAT  "_mz);
            if (!core::KOD_KRESKOWY(kasa)) opis = T("BŁĘDNY KOD KRESKOWY"_mz);
            const std::string skrot = pole(k, "SKROT_2");
            // The register name counts as wrong when DOSTOSUJ_NAZWE changes it; the result is
            // padded back to the field's length before comparing.
            if (core::pad_right(core::DOSTOSUJ_NAZWE(skrot), skrot.size()) != skrot) opis = T("BŁĘDNA NAZWA DLA KASY"_mz);
            if (!jednostki.count(ALLTRIM(pole(k, "JEDNOSTKA"))))
                opis = opis.empty() ? T("BŁĘDNA JEDNOSTKA MIARY"_mz) : ALLTRIM(opis) + " " + T("BŁĘDNA JEDNOSTKA MIARY"_mz);
            if (!opis.empty()) out.push_back({kod, kasa, pole(k, "NAZWA"), opis});
        }
    }
    UzycieTabeli kody("S_KODY", r.SCIEZKA + "KODY");
    if (!kody.ok()) return std::nullopt;
    xbase::Table& kd = kody.t();
    struct Para {
        std::string wartosc, kod, kreskowy;
    };
    std::vector<Para> pary;
    const int fz = kd.field_or_throw("KOD_Z"), fk = kd.field_or_throw("KOD_K");
    kd.set_order(0);
    for (kd.go_top(); !kd.eof(); kd.skip()) {
        // A blanked row (a removed pair) holds no barcode to share.
        if (kd.deleted() || ALLTRIM(kd.raw(fk)).empty()) continue;
        pary.push_back({wartosc_kreskowego(kd.raw(fk)), ALLTRIM(kd.raw(fz)), ALLTRIM(kd.raw(fk))});
    }
    // A stable sort by numeric value puts equal barcodes side by side and keeps their table order.
    std::stable_sort(pary.begin(), pary.end(), [](const Para& a, const Para& b) { return mniejsza(a.wartosc, b.wartosc); });
    auto dodaj = [&](const Para& p) {
        auto it = nazwy.find(wartosc_kodu(p.kod));
        out.push_back({p.kod, p.kreskowy, it == nazwy.end() ? std::string() : it->second,
                       T("ZDUBLOWANY KOD KRESKOWY"_mz)});
    };
    // Worked example: for values a,a,a, step 1 adds rows 0 and 1. Step 2 adds only row 2, because
    // rows 1 and 0 already match.
    for (std::size_t i = 1; i < pary.size() && out.size() < kNajwiecej; ++i) {
        if (pary[i].wartosc != pary[i - 1].wartosc) continue;
        // A run of three or more lists each of its rows once.
        if (i == 1 || pary[i - 1].wartosc != pary[i - 2].wartosc) dodaj(pary[i - 1]);
        if (out.size() < kNajwiecej) dodaj(pary[i]);
    }
    return out;
}

std::string kolumna(std::string_view tekst, std::size_t szerokosc) {
    // Pads the text, then cuts it, so each column has exactly the given width.
    return core::pad_right(tekst, szerokosc).substr(0, szerokosc);
}

void pokaz(const std::vector<Blad>& bledy) {
    const std::string kreska = T("│"_mz);
    std::vector<std::string> w;
    for (const auto& b : bledy)
        w.push_back(kolumna(b.kod, 5) + kreska + kolumna(b.kreskowy, 13) + kreska + kolumna(b.nazwa, 13) + kreska +
                    kolumna(b.opis, 44));
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = false;
    core::RAMKA(2, 0, 22, 79, o);
    auto& e = console::console().screen();
    e.put(3, 1,
          kolumna("KOD  " + kreska + kolumna("KOD KRESKOWY", 13) + kreska + kolumna("NAZWA", 13) + kreska +
                      T("BŁĄD NA KARTOTECE"_mz),
                  78),
          console::parse_colour("GR+/B"));
    e.put(24, 0, core::pad_right("F5 - Wydruk listy, F10 - Kontynuacja", 80), console::parse_colour("N/GR*"));
    // The list is shown again after each F5 print; any other key ends the view.
    for (;;) {
        core::XchoiceOptions x;
        x.colour = "W+/B";
        core::XCHOICE(4, 1, 21, 78, w, x);
        if (console::console().last_key() != console::key::F5) break;
        core::TabelaDoDruku t;
        t.tytul = T("BŁĘDNE KARTOTEKI"_mz);
        t.wiersze = w;
        t.tytuly_kolumn = {{"KOD"}, {"KOD KRESKOWY"}, {"NAZWA"}, {T("BŁĄD NA KARTOTECE"_mz)}};
        t.naglowek = {{"F"}, {"Z"}};
        core::DRUKUJ_TAB(t);
    }
    core::REST_EK(zapis);
}

}  // namespace

void POPRAWNOSC_KARTOTEK() {
    auto bledy = zbierz_bledy();
    // A failed table has already shown its message, so nothing more is shown here.
    if (!bledy) return;
    if (bledy->empty()) {
        core::KOMUNIK({T("KARTOTEKI SĄ POPRAWNE !"_mz)});
        return;
    }
    pokaz(*bledy);
}

}  // namespace torva::catalogue
