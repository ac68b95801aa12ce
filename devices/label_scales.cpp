/*
 * Builds the weighed-goods files for three kinds of label scale and hands them over. The bulk
 * transfers start from towary_wagowe, which reads the shop's card file into TowarWagowy values
 * sorted by barcode, while KOD_DO_WAG sends only the current card. rekord_wagi_elzab,
 * rekord_eco_print and rekord_dibal each turn one value into one line. ELZAB lines go through the
 * register tools (NAGLOWEK, then URUCHOM_NARZEDZIE). EcoPrint lines go into DO_WAGI.TXT for YRNA,
 * whose LOG.TXT is read back afterwards, and Dibal lines go into TX.TXT under VERURIDO after a
 * CTRL.TXT handshake. The KONF_ functions keep the per-shop settings files that the EcoPrint and
 * Dibal transfers check first.
 */
#include "devices/label_scales.h"

#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/file_lines.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/goods_record.h"
#include "devices/ip_address.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/error.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "xbase/table.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace torva::devices {

using namespace torva::text::literals;
using core::ALLTRIM;
namespace fs = std::filesystem;

namespace {

std::string S(std::string_view v) { return std::string(v); }

// Card text is held in Mazovia. The ELZAB line takes it in code page 852, and the EcoPrint and
// Dibal lines take it in Windows-1250.
std::string na_852(std::string_view t) {
    return text::convert_letters(t, text::CodePage::Mazovia, text::CodePage::Cp852);
}
std::string na_1250(std::string_view t) {
    return text::convert_letters(t, text::CodePage::Mazovia, text::CodePage::Win1250);
}
// Blanks every character listed in `znaki`, so a name cannot carry the separator of the EcoPrint
// line: a comma, and in the semicolon form a semicolon too.
std::string zamien(std::string t, std::string_view znaki) {
    for (char& c : t)
        if (znaki.find(c) != std::string_view::npos) c = ' ';
    return t;
}
// Left-pads with zeros to `szer` digits. A negative value is written as zero and a longer number
// is not cut: cyfry(1250, 6) is "001250", while cyfry(1234567, 6) stays "1234567".
std::string cyfry(std::int64_t v, std::size_t szer) {
    std::string s = std::to_string(v < 0 ? 0 : v);
    return s.size() >= szer ? s : std::string(szer - s.size(), '0') + s;
}
std::int64_t grosze(const core::Decimal& d) { return d.in(2); }

// Paints the hint across the whole bottom row (row 24, padded to 80 columns); each caller saves
// the screen under it first and restores it afterwards.
void podpowiedz(std::string_view tekst) {
    console::console().screen().put(24, 0, core::pad_right(std::string(tekst), 80), console::parse_colour("N/GR*"));
}

// Returns the whole file as raw bytes; a file that cannot be opened reads as an empty string.
std::string czytaj(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}


// Writes a whole file of CR LF lines; false when it cannot be written.
bool zapisz_linie(const fs::path& p, const std::vector<std::string>& l) {
    std::string t;
    for (const auto& s : l) t += s + "\r\n";
    return core::zapisz_plik(p, t);
}

bool zapisz_tekst(const fs::path& p, std::string_view t) { return core::zapisz_plik(p, t); }

// Returns the program named by the environment setting, resolved to a path. The result is empty
// when the setting is unset or empty, or when it does not name an existing regular file.
std::string program_z(const char* zmienna) {
    const char* e = std::getenv(zmienna);
    if (!e || !*e) return {};
    std::error_code ec;
    fs::path p = sys::resolve_path(e);
    return fs::is_regular_file(p, ec) ? p.string() : std::string();
}

// Joins the shop directory and the name as plain text, so `katalog` must already end with its
// separator.
fs::path w(const std::string& katalog, std::string_view nazwa) { return sys::resolve_path(katalog + std::string(nazwa)); }

}  // namespace

// ---- weighed goods -----------------------------------------------------------

bool towar_wagowy(const xbase::Table& t) {
    // The trimmed KOD_KASA must be six characters starting with "29", e.g. "291234" (scale item
    // "1234"); KOD is then read as a number and must stay below MAX_PLU.
    std::string kasa = ALLTRIM(t.text(t.field_index("KOD_KASA")));
    if (kasa.size() != 6 || kasa.rfind("29", 0) != 0) return false;
    return std::atoi(ALLTRIM(t.text(t.field_index("KOD"))).c_str()) < core::rs().MAX_PLU;
}

TowarWagowy czytaj_towar_wagowy(const xbase::Table& t) {
    TowarWagowy w;
    auto pole = [&](const char* n) {
        int f = t.field_index(n);
        return f >= 0 ? t.text(f) : std::string();
    };
    w.kod = ALLTRIM(pole("KOD"));
    w.kod_kasa = ALLTRIM(pole("KOD_KASA"));
    // SKROT is kept untrimmed, so the EcoPrint and Dibal lines carry the field's full width; only
    // the ELZAB line trims it.
    w.skrot = pole("SKROT");
    w.ster = ALLTRIM(pole("STER"));
    core::Decimal kasa = core::Decimal::from_field(t, t.field_index("CENA_KASA"));
    // A zero register price falls back to CENA_D.
    w.cena = kasa.is_zero() ? core::Decimal::from_field(t, t.field_index("CENA_D")) : kasa;
    int f_t = t.field_index("TERMIN");
    // A table without TERMIN gives 0, which the semicolon EcoPrint line writes as it is.
    w.termin = f_t >= 0 ? std::atoi(ALLTRIM(t.text(f_t)).c_str()) : 0;
    return w;
}

std::vector<TowarWagowy> towary_wagowe(const std::string& katalog, bool bez_n) {
    std::vector<TowarWagowy> out;
    // Remembers the current work area and selects area 0 for the open; `obszar` is the area the
    // card file lands in. The earlier selection is restored on the failure path and on the normal
    // path, and only `obszar` is closed.
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF(katalog + core::rs().KARTOTEKA, true, 5, {.alias = "KARTY_WAG"})) {
        wa.select(bylo);
        return out;
    }
    xbase::Table* t = wa.table();
    t->set_order(0);
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted() || ALLTRIM(t->text(t->field_index("KOD"))).empty() || !towar_wagowy(*t)) continue;
        TowarWagowy g = czytaj_towar_wagowy(*t);
        if (bez_n && g.ster == "N") continue;
        out.push_back(std::move(g));
    }
    wa.close(obszar);
    wa.select(bylo);
    // A stable sort, so cards with the same KOD_KASA keep their order in the card file.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.kod_kasa < b.kod_kasa; });
    return out;
}

// ---- the file lines ------------------------------------------------------------

std::string rekord_wagi_elzab(const TowarWagowy& t) {
    // Worked example: item "1234", barcode "291234" and price 12.50 give "$01234\t<name>
    // \t1\t1\t3\t4\t0\t0000000291234\t1250\t0". The barcode is zero-padded to 13 digits, here with
    // seven zeros.
    return "$0" + t.numer() + "\t" + na_852(ALLTRIM(t.skrot)) + " \t1\t1\t3\t4\t0\t" +
           std::string(13 - t.kod_kasa.size(), '0') + t.kod_kasa + "\t" + std::to_string(grosze(t.cena)) + "\t0";
}

std::string rekord_eco_print(const TowarWagowy& t, bool yrna) {
    // With YRNA the line is a run of space-separated fixed fields with a six-digit price; the item
    // number appears twice, once after "00" and once after "0000".
    if (yrna)
        return "T 01 00" + t.numer() + " 0 1 " + zamien(na_1250(t.skrot), ",") + "      " + " " +
               cyfry(grosze(t.cena), 6) + " 00 " + "0000" + t.numer() + " 0 0  ";
    // Without YRNA the line is a semicolon list: the item number without leading zeros ("0042"
    // gives "42"), the name with commas and semicolons blanked, the price with a decimal comma,
    // TERMIN, and the full four-digit number again.
    std::string nr = t.numer();
    std::string bez_zer = std::to_string(std::atoi(nr.c_str()));
    return bez_zer + ";" + zamien(na_1250(t.skrot), ",;") + std::string(10, ' ') + ";" + std::string(28, ' ') + ";" +
           LICZBA_ECO_PRINT(t.cena) + ";" + std::to_string(t.termin) + ";0;0;" + nr +
           ";0;0;;01.01.01;0;0;0;0;01.01.01";
}

// Scale "02" with item "1234" gives "02L200M001234000" before the name. The name keeps its field
// width and is followed by 54 spaces, then the price as eight digits (3.99 gives "00000399"), then
// 34 zeros.
std::string rekord_dibal(const TowarWagowy& t, std::string_view numer_wagi) {
    return std::string(numer_wagi) + "L2" + "00" + "M" + "00" + t.numer() + "000" + na_1250(t.skrot) +
           std::string(54, ' ') + cyfry(grosze(t.cena), 8) + std::string(34, '0');
}

// Splits hundredths into a whole part and two digits with a decimal comma: 1250 gives "12,50", 5
// gives "0,05", -1250 gives "-12,50". The sign is taken off first, so the remainder is never
// negative.
std::string LICZBA_ECO_PRINT(const core::Decimal& liczba) {
    std::int64_t g = grosze(liczba);
    std::string znak = g < 0 ? "-" : "";
    if (g < 0) g = -g;
    return znak + std::to_string(g / 100) + "," + cyfry(g % 100, 2);
}

std::string program_yrna() { return program_z("TORVA_YRNA"); }
std::string program_verurido() { return program_z("TORVA_VERURIDO"); }

// ---- ELZAB scales ----------------------------------------------------------------

void LADUJ_WAGI() {
    const std::string k = biezacy_katalog();
    auto lista = listy_urzadzen(k);
    if (!lista) return;
    if (lista->wagi.empty()) {
        core::KOMUNIK({"NA TYM SKLEPIE NIE MA WAG"});
        return;
    }
    std::vector<TowarWagowy> towary = towary_wagowe(k, false);
    if (towary.empty()) {
        core::KOMUNIK({S("Brak towarów wagowych"_mz)});
        return;
    }
    // Scale slots number from 6, so the operator sees the slot minus 5 (slot 6 is WAGA 1); with a
    // single scale no menu is shown.
    int slot = lista->wagi.front();
    if (lista->wagi.size() > 1) {
        core::SavedArea h = core::SAVE_EK(24, 0, 24, 79);
        podpowiedz(S("Wskaż wagę do zaprogramowania, F10 - Rezygnacja i powrót"_mz));
        std::vector<std::string> pozycje;
        for (int s : lista->wagi) pozycje.push_back("  WAGA  " + std::to_string(s - 5) + "  ");
        int wybor = core::maly_wybor(" KOMUNIKACJA Z WAGAMI", pozycje);
        core::REST_EK(h);
        // 0 from the menu is the cancel; any other choice is a 1-based index into `wagi`.
        if (wybor == 0) return;
        slot = lista->wagi[static_cast<std::size_t>(wybor - 1)];
    }
    const int n = slot - 5;
    const std::string plik = "WAGA_" + std::to_string(n) + ".TXT";
    {
        // The preparation window lives only in this block, so it is closed before the transmission
        // window opens.
        OknoUrzadzen okno({S("ILOŚĆ TOWARÓW DO PRZYGOTOW. "_mz) + std::to_string(towary.size()),
                           S("ILOŚĆ PRZYGOTOW. TOWARÓW "_mz) + "0"});
        // WAGA_n.TXT starts with three header lines ("#" plus the slot, then two bare "#"),
        // followed by one ELZAB record per goods card.
        std::vector<std::string> l{"#" + std::to_string(slot), "#", "#"};
        for (std::size_t i = 0; i < towary.size(); ++i) {
            l.push_back(rekord_wagi_elzab(towary[i]));
            okno.linia(1, S("ILOŚĆ PRZYGOTOW. TOWARÓW "_mz) + std::to_string(i + 1));
        }
        if (!zapisz_linie(w(k, plik), l)) {
            core::KOMUNIK({S("BRAK MOŻLIWOŚCI STWORZENIA"_mz), S("PLIKU WEJŚCIOWEGO DO WAGI"_mz)});
            return;
        }
    }
    OknoUrzadzen okno({S("TRANSMISJA TOWARÓW DO WAGI NR "_mz) + std::to_string(n)});
    // WEJSCIE.TXT carries the slot header for ZNRKASY.EXE. ZBPTOWAR.EXE loads WAGA_n.TXT only
    // after ZNRKASY returns 0, so the first non-zero result is the one reported.
    NAGLOWEK("WEJSCIE.TXT", std::to_string(slot), std::to_string(slot), k);
    int kod = URUCHOM_NARZEDZIE({"ZNRKASY.EXE", "WEJSCIE.TXT", ""}, k);
    if (kod == 0) kod = URUCHOM_NARZEDZIE({"ZBPTOWAR.EXE", plik, "WYJSCIE.TXT"}, k);
    if (kod != 0) BLEDY(kod, 0, "LADUJ_WAGI", __LINE__);
}

void KOD_DO_WAG(const std::vector<int>& wagi, const xbase::Table& karty) {
    // Nothing is sent without scales, without a current card (at end of file), or for a card that
    // is not weighed.
    if (wagi.empty() || karty.eof() || !towar_wagowy(karty)) return;
    const std::string k = biezacy_katalog();
    const std::string rekord = rekord_wagi_elzab(czytaj_towar_wagowy(karty));
    for (int slot : wagi) {
        OknoUrzadzen okno({S("TRANSMISJA TOWARU DO WAGI NR "_mz) + std::to_string(slot - 5)});
        // The "$" that opens the ELZAB record is dropped for the WEJSCIE.TXT line. WEJSCIE.TXT is
        // rewritten with each scale's own slot, and an error on one scale is reported without
        // stopping the next.
        NAGLOWEK("WEJSCIE.TXT", std::to_string(slot), rekord.substr(1), k);
        int kod = URUCHOM_NARZEDZIE({"ZTOWAR.EXE", "WEJSCIE.TXT", ""}, k);
        if (kod != 0) BLEDY(kod, 0, "KOD_DO_WAG", __LINE__);
    }
}

// ---- EcoPrint ------------------------------------------------------------------------

void KONF_ECO_PRINT(const std::string& katalog) {
    const fs::path plik = w(katalog, "KONFIGURACJA.TXT");
    std::array<std::string, 2> adres{std::string(kPustyAdres), std::string(kPustyAdres)};
    // Reads back the lines this function writes ("Scale1 : address"): the address starts 9
    // characters after the tag and is cut or padded to 15. A scale missing from the file keeps a
    // blank address.
    for (const auto& l : core::linie_pliku(plik))
        for (int n = 1; n <= 2; ++n) {
            std::string znak = "Scale" + std::to_string(n);
            std::size_t p = l.find(znak);
            if (p != std::string::npos && l.size() > p + 9) {
                std::string a = core::pad_right(l.substr(p + 9), 15).substr(0, 15);
                adres[static_cast<std::size_t>(n - 1)] = a;
            }
        }
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(9, 22, 14, 57, o);
    auto& ekran = console::console().screen();
    ekran.fill({10, 23, 13, 56}, ' ', console::parse_colour("W+/B"));
    ekran.put(10, 23, core::pad_right("ADRESY IP WAG EcoPrint", 34), console::parse_colour("GR+/B"));
    podpowiedz("Wpisz poprawny adres IP wagi EcoPrint w sieci, F10 - Rezygnacja");
    std::vector<console::Field> f{console::Field::character(11, 25, adres[0], "@ 999.999.999.999"),
                                  console::Field::character(12, 25, adres[1], "@ 999.999.999.999")};
    f[0].label = " WAGA 1 ";
    f[1].label = " WAGA 2 ";
    // Each field's check reads the text that field edits. A blank or complete address passes; a
    // partly filled one (STATUS_IP -1) does not.
    for (auto& p : f) {
        std::string* a = p.text;
        p.valid = [a] { return STATUS_IP(*a) != -1; };
    }
    auto r = console::read_form(f);
    core::REST_EK(zapis);
    if (!r.saved) return;
    // Only complete addresses are written, under the fixed first line. When none is complete the
    // file is removed, and TRANSMISJA_ECO_PRINT then reports that the shop has no EcoPrint scales.
    std::vector<std::string> l{"Baza:do_wagi.txt"};
    for (int n = 1; n <= 2; ++n)
        if (STATUS_IP(adres[static_cast<std::size_t>(n - 1)]) == 1)
            l.push_back("Scale" + std::to_string(n) + " : " + adres[static_cast<std::size_t>(n - 1)]);
    if (l.size() == 1) {
        std::error_code ec;
        sys::remove_file(plik, ec);
        return;
    }
    if (!zapisz_linie(plik, l)) core::KOMUNIK({S("BŁĄD TWORZENIA PLIKU KONFIGURACJI"_mz)});
}

void TRANSMISJA_ECO_PRINT() {
    const std::string k = biezacy_katalog();
    if (!sys::file_exists(w(k, "KONFIGURACJA.TXT"))) {
        core::KOMUNIK({"NA TYM SKLEPIE NIE MA WAG EcoPrint"});
        return;
    }
    // Cards with STER "N" are left out of the EcoPrint file.
    std::vector<TowarWagowy> towary = towary_wagowe(k, true);
    if (towary.empty()) {
        core::KOMUNIK({S("Brak towarów wagowych"_mz)});
        return;
    }
    // The YRNA setting decides both the line layout and whether a program is started; without it
    // the file is only prepared for the operator.
    const std::string yrna = program_yrna();
    {
        OknoUrzadzen okno({S("TRANSMISJA TOWARÓW DO WAG ECO-PRINT."_mz), S("Proszę czekać ..."_mz)});
        std::error_code ec;
        // The old LOG.TXT is removed first, so the error check at the end reads only a log written
        // during this transfer.
        sys::remove_file(w(k, "LOG.TXT"), ec);
        std::vector<std::string> l;
        for (const auto& t : towary) l.push_back(rekord_eco_print(t, !yrna.empty()));
        if (!zapisz_linie(w(k, "DO_WAGI.TXT"), l)) {
            core::KOMUNIK({S("BŁĄD TWORZENIA PLIKU DO WAGI"_mz)});
            return;
        }
        if (!yrna.empty()) {
            sys::ProcessOptions o;
            o.working_directory = sys::resolve_path(k);
            try {
                sys::start_detached({yrna}, o);
            } catch (const sys::SysError&) {
                core::KOMUNIK({S("NIE MOŻNA URUCHOMIĆ PROGRAMU YRNA"_mz)});
                return;
            }
            // It works on its own: its log is looked at after a second.
            const std::uint64_t start = sys::ticks_ms();
            while (sys::ticks_ms() - start < 1000 && !sys::file_exists(w(k, "LOG.TXT"))) sys::sleep_ms(50);
        }
    }
    // Without YRNA the operator is told where the file is. The log check still runs, and it finds
    // nothing when no log was written.
    if (yrna.empty()) core::KOMUNIK({"Dane do wagi EcoPrint", S("zostały przygotowane w pliku:"_mz), "DO_WAGI.TXT"}, "W+/B");
    BLEDY_DO_ECO_PRINT(k);
}

std::vector<std::string> bledy_eco_print(const fs::path& log) {
    std::vector<std::string> l;
    // The file is read whole once to look for "Error" (case-sensitive), then again line by line; a
    // missing log gives no lines.
    if (czytaj(log).find("Error") == std::string::npos) return l;
    for (const auto& s : core::linie_pliku(log))
        if (!ALLTRIM(s).empty()) l.push_back(s);
    return l;
}

void BLEDY_DO_ECO_PRINT(const std::string& katalog) {
    const std::vector<std::string> l = bledy_eco_print(w(katalog, "LOG.TXT"));
    if (!l.empty()) SZCZEGOLY_ECO_PRINT(l);
}

void SZCZEGOLY_ECO_PRINT(const std::vector<std::string>& linie_logu) {
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::PODPO(S(" v^:Zmiana wiersza  : F10:Koniec i powrót "_mz));
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(3, 2, 21, 77, o);
    console::console().screen().put(3, 4, S(" SZCZEGÓŁY TRANSMISJI DO WAG "_mz), console::parse_colour("GR+/B"));
    std::vector<std::string> w;
    // Each line is padded or cut to 74 characters, the width of the list from column 3 to 76
    // inside the frame.
    for (const auto& l : linie_logu) w.push_back(core::pad_right(l, 74).substr(0, 74));
    core::XchoiceOptions x;
    x.colour = "W+/B";
    core::XCHOICE(4, 3, 20, 76, w, x);
    core::REST_EK(zapis);
}

// ---- Dibal ---------------------------------------------------------------------------

bool POPRAWNY_NUMER_DIBAL(std::string& numer) {
    std::string t = ALLTRIM(numer);
    // A blank number passes; KONF_DIBAL_500 treats a saved blank as removing the setting.
    if (t.empty()) return true;
    if (!std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        // Anything other than digits is blanked and refused.
        numer = "  ";
        return false;
    }
    int n = std::atoi(t.c_str());
    // An even number is written back as two digits ("4" becomes "04") and accepted. An odd one,
    // e.g. "7", becomes "08" and is refused, so the operator sees the correction before confirming
    // it.
    if (n % 2 == 0) {
        numer = cyfry(n, 2);
        return true;
    }
    // Two digits: 99 has no next even number, so it comes round to 00.
    numer = cyfry((n + 1) % 100, 2);
    return false;
}

void KONF_DIBAL_500(const std::string& katalog) {
    const fs::path plik = w(katalog, "DIBAL.WAG");
    // Trims the stored number and keeps its first two characters, padded to the field's width of
    // two; a missing file gives a blank field.
    std::string numer = core::pad_right(ALLTRIM(czytaj(plik)).substr(0, 2), 2);
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(10, 28, 12, 52, o);
    podpowiedz("Wpisz parzysty numer wagi dla programu VerurIdo, np. 00,02,itd., F10-Rezygnacja");
    std::vector<console::Field> f{console::Field::character(11, 30, numer, "99")};
    f[0].label = "Numer wagi Dibal ";
    f[0].valid = [&numer] { return POPRAWNY_NUMER_DIBAL(numer); };
    auto r = console::read_form(f);
    core::REST_EK(zapis);
    if (!r.saved) return;
    // A saved blank number removes DIBAL.WAG, which DIBAL_SERIA_500 then reports as no Dibal scale
    // defined.
    if (ALLTRIM(numer).empty()) {
        std::error_code ec;
        sys::remove_file(plik, ec);
        return;
    }
    if (!zapisz_tekst(plik, numer)) {
        core::KOMUNIK({S("BŁĄD TWORZENIA PLIKU KONFIGURACJI"_mz)});
        return;
    }
    // The VERURIDO directory sits in the working directory, not the shop directory; the control
    // file and TX.TXT go there.
    sys::make_directories(sys::resolve_path("VERURIDO"));
}

namespace {

// "S" or "s" into CTRL.TXT of the working directory, copied to
// VERURIDO/CTRL.TXT; true once VerurIdo has taken (deleted) it within the
// wait. Nothing when the file cannot be made.
std::optional<bool> sygnal(std::string_view znak) {
    const fs::path ctrl = sys::resolve_path("CTRL.TXT");
    if (!zapisz_tekst(ctrl, znak)) return std::nullopt;
    const fs::path cel = sys::resolve_path("VERURIDO") / "CTRL.TXT";
    try {
        sys::make_directories(cel.parent_path());
        // Whole: VerurIdo never finds it half written.
        sys::copy_replace(ctrl, cel);
    } catch (const sys::SysError&) {
        return std::nullopt;
    }
    // The copy is checked before the first sleep and then every 100 ms; once kCzasCtrl (5000)
    // milliseconds have passed, the answer is false.
    const std::uint64_t start = sys::ticks_ms();
    for (;;) {
        if (!sys::file_exists(cel)) return true;
        if (sys::ticks_ms() - start >= kCzasCtrl) return false;
        sys::sleep_ms(100);
    }
}

void dibal_nie_dziala() {
    core::KOMUNIK({S("Program DibaCom nie działa !"_mz), S("Towary nie zostaną przesłane."_mz)});
}

}  // namespace

void DIBAL_SERIA_500() {
    const std::string k = biezacy_katalog();
    const fs::path wag = w(k, "DIBAL.WAG");
    if (!sys::file_exists(wag)) {
        core::KOMUNIK({"NIE ZDEFINIOWANO WAGI DIBAL !"});
        return;
    }
    // DIBAL.WAG must hold one or two digits forming an even number, the same rule KONF_DIBAL_500
    // applies; the number is then normalised to two digits, so "4" becomes "04".
    std::string numer = ALLTRIM(czytaj(wag));
    if (numer.empty() || numer.size() > 2 || !std::all_of(numer.begin(), numer.end(), ::isdigit) ||
        std::atoi(numer.c_str()) % 2 != 0) {
        core::KOMUNIK({S("BŁĘDNY NUMER WAGI DIBAL !"_mz)});
        return;
    }
    numer = cyfry(std::atoi(numer.c_str()), 2);
    std::vector<TowarWagowy> towary = towary_wagowe(k, true);
    if (towary.empty()) {
        core::KOMUNIK({S("Brak towarów wagowych"_mz)});
        return;
    }
    OknoUrzadzen okno({"PRZYGOTOWYWANIE DANYCH DO WAG DIBAL", S("proszę czekać ..."_mz)});
    std::vector<std::string> l;
    // DIBAL500.TXT in the shop directory holds all the records; it is copied to TX.TXT only at the
    // end of the handshake.
    for (const auto& t : towary) l.push_back(rekord_dibal(t, numer));
    if (!zapisz_linie(w(k, "DIBAL500.TXT"), l)) {
        core::KOMUNIK({S("BŁĄD TWORZENIA PLIKU DO WAGI"_mz)});
        return;
    }
    const std::string blad_ctrl = S("Błąd tworzenia pliku CTRL.TXT"_mz);
    // nullopt means the control file could not be made or copied; false means VerurIdo did not
    // take it in time.
    std::optional<bool> wziety = sygnal("S");
    if (!wziety) {
        core::KOMUNIK({blad_ctrl});
        return;
    }
    if (!*wziety) {
        // Not running: started once from the setting, then asked again.
        const std::string verurido = program_verurido();
        if (verurido.empty()) {
            dibal_nie_dziala();
            return;
        }
        sys::ProcessOptions o;
        o.working_directory = sys::resolve_path("VERURIDO");
        try {
            sys::start_detached({verurido}, o);
        } catch (const sys::SysError&) {
            dibal_nie_dziala();
            return;
        }
        wziety = sygnal("S");
        if (!wziety) {
            core::KOMUNIK({blad_ctrl});
            return;
        }
        if (!*wziety) {
            dibal_nie_dziala();
            return;
        }
    }
    // The steps must run in this order: "S" taken, the old TX.TXT removed and checked gone, "s"
    // taken, then the new TX.TXT copied, each file step after a 200 ms pause. A failure at any
    // step ends the transfer with a message.
    sys::sleep_ms(200);
    const fs::path tx = sys::resolve_path("VERURIDO") / "TX.TXT";
    std::error_code ec;
    sys::remove_file(tx, ec);
    if (sys::file_exists(tx)) {
        core::KOMUNIK({S("Nie można usunąć pliku TX.TXT"_mz)});
        return;
    }
    wziety = sygnal("s");
    if (!wziety) {
        core::KOMUNIK({blad_ctrl});
        return;
    }
    if (!*wziety) {
        dibal_nie_dziala();
        return;
    }
    sys::sleep_ms(200);
    try {
        sys::copy_replace(w(k, "DIBAL500.TXT"), tx);
    } catch (const sys::SysError&) {
        core::KOMUNIK({S("BŁĄD TWORZENIA PLIKU DO WAGI"_mz)});
        return;
    }
    core::KOMUNIK({"Dane do wagi Dibal (seria 500)", S("zostały przygotowane w pliku:"_mz), "TX.TXT"}, "W+/B");
}

}  // namespace torva::devices
