/*
 * Fully replaces a price checker's goods database by means of the external register tools.
 * NAPRAW2_TOWARY asks for confirmation and picks a checker. It stops if any card has an unknown
 * VAT rate, a failing barcode or a name unfit for the register; otherwise NAPRAW_SPRAWDZARKE runs.
 * That function resets the checker and waits for it, lowers a speed of 19200 to 9600 and sets the
 * device number. It then sends every card and the additional barcodes, and updates each record's
 * flag for that checker. Each step writes an input file with `wejscie`, runs a tool with
 * `narzedzie` and reads its exit code, plus an output file where there is one. KonfiguracjaP keeps
 * a temporary KONFIG_P.TXT and SERWK_P.TXT pair for the reset and speed steps, so KONFIG.TXT is
 * never changed.
 */
#include "devices/price_checker.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/error_handler.h"
#include "core/file_lines.h"
#include "core/barcodes.h"
#include "core/choosers.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/table_printer.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/goods_record.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/codepage.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <optional>

namespace torva::devices {

using namespace torva::text::literals;
using core::ALLTRIM;
namespace fs = std::filesystem;

namespace {

std::string S(std::string_view v) { return std::string(v); }
// Expands the escapes of its text in the Mazovia code page.
std::string Z(std::string_view v) { return text::expand_escapes(v, text::CodePage::Mazovia); }

// Limits how many faulty cards bledne_kartoteki collects; the scan stops once it reaches this
// count.
constexpr std::size_t kNajwiecejBledow = 4000;


void blad_nr(const std::string& tekst, int kod) { core::KOMUNIK({tekst, S("BŁĄD NR "_mz) + std::to_string(kod)}); }

// The input file: "#" + device, "#", "#", then the "$" lines given (without "$").
bool wejscie(const std::string& katalog, std::string_view plik, int urzadzenie, const std::vector<std::string>& dane) {
    // For device 8 and data {"6\t1"} this writes "#8\r\n#\r\n#\r\n$6\t1\r\n". It returns false
    // when the file cannot be written.
    std::string t = "#" + std::to_string(urzadzenie) + "\r\n#\r\n#\r\n";
    for (const auto& d : dane) t += "$" + d + "\r\n";
    return core::zapisz_plik(sys::resolve_path(katalog + std::string(plik)), t);
}

int narzedzie(const std::string& katalog, const std::string& tool, const std::string& we, const std::string& wy = {},
              const std::string& serwkonf = "SERWKONF.TXT") {
    // Returns the tool's exit code, where 0 means success. The server configuration defaults to
    // SERWKONF.TXT; SERWK_P.TXT selects the temporary configuration.
    return URUCHOM_NARZEDZIE({tool, we, wy, serwkonf}, katalog);
}

// The checker's line of the shop's KONFIG.TXT; nothing, after the message,
// when the file or the line is missing.
std::optional<std::string> linia_sprawdzarki(const std::string& katalog, int slot) {
    fs::path p = sys::resolve_path(katalog + "KONFIG.TXT");
    if (!sys::file_exists(p)) {
        core::KOMUNIK({S("Błąd otwarcia pliku konfikuracji kas"_mz)});
        return std::nullopt;
    }
    // A line belongs to a slot when it starts with "$<slot>\t", for example "$8\t". rfind at
    // position 0 is a prefix test, and the first matching line wins.
    const std::string znak = "$" + std::to_string(slot) + "\t";
    for (const auto& l : core::linie_pliku(p))
        if (l.rfind(znak, 0) == 0) return l;
    core::KOMUNIK({S("Brak urządzenia w pliku konfikuracji"_mz)});
    return std::nullopt;
}

// KONFIG_P.TXT (the line at 9600) and SERWK_P.TXT, erased when it ends.
class KonfiguracjaP {
public:
    // Both files exist from construction until destruction; errors from the removal are collected
    // in `ec` and otherwise ignored.
    KonfiguracjaP(const std::string& katalog, const std::string& linia) : katalog_(katalog) { zapisz(linia); }
    ~KonfiguracjaP() {
        std::error_code ec;
        try {
            sys::remove_file(sys::resolve_path(katalog_ + "KONFIG_P.TXT"), ec);
            sys::remove_file(sys::resolve_path(katalog_ + "SERWK_P.TXT"), ec);
        } catch (const sys::SysError&) {
            core::zapisz_ostrzezenie(std::current_exception());  // the folder became a link meanwhile
        }
    }
    KonfiguracjaP(const KonfiguracjaP&) = delete;
    KonfiguracjaP& operator=(const KonfiguracjaP&) = delete;
    // KONFIG_P.TXT gets only this one line, with its speed switched to 9600. SERWK_P.TXT is the
    // folder's SERWKONF.TXT when it can be read, else tresc_serwkonf's text, with every
    // "KONFIG.TXT" renamed so that tools run with it read KONFIG_P.TXT. NAPRAW_PREDKOSC calls this
    // again to replace the line.
    void zapisz(const std::string& linia) {
        zapisz_plik_grupy(sys::resolve_path(katalog_ + "KONFIG_P.TXT"), linia_9600(linia) + "\r\n");
        std::string serw = tresc_serwkonf(katalog_);
        if (std::ifstream f(sys::resolve_path(katalog_ + "SERWKONF.TXT"), std::ios::binary); f)
            serw = std::string(std::istreambuf_iterator<char>(f), {});
        // Stepping 12, the length of "KONFIG_P.TXT", resumes the search after the inserted text.
        for (std::size_t p = 0; (p = serw.find("KONFIG.TXT", p)) != std::string::npos; p += 12)
            serw.replace(p, 10, "KONFIG_P.TXT");
        sys::write_whole(sys::resolve_path(katalog_ + "SERWK_P.TXT"), serw);
    }

private:
    std::string katalog_;
};

// A field the table lacks reads as empty text.
std::string pole_karty(const xbase::Table& t, const char* n) {
    int f = t.field_index(n);
    return f >= 0 ? t.text(f) : std::string();
}

struct Blad {
    std::string kod, nazwa, opis;
};

// The cards that cannot go to a checker: a rate the VAT table does not know,
// a barcode failing the check, a register name not in the register form.
std::vector<Blad> bledne_kartoteki(const std::string& katalog) {
    // The table is opened in the area that select(0) chooses, and the previous selection is
    // restored on every return. If it cannot be opened, the list is empty. Deleted cards and cards
    // without KOD are skipped. For each card only the first failing check is recorded, in this
    // order: VAT rate, barcode, name.
    std::vector<Blad> out;
    auto& r = core::rs();
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF(katalog + r.KARTOTEKA, true, 5, {.alias = "KARTY_SPR"})) {
        wa.select(bylo);
        return out;
    }
    xbase::Table* t = wa.table();
    t->set_order(0);
    const core::TabVatu& vat = r.TAB_VATU;
    for (t->go_top(); !t->eof() && out.size() < kNajwiecejBledow; t->skip()) {
        if (t->deleted() || ALLTRIM(pole_karty(*t, "KOD")).empty()) continue;
        KartaKasy k = karta_kasy(*t, vat);
        Blad b{ALLTRIM(k.kod), ALLTRIM(pole_karty(*t, "NAZWA")), {}};
        // A rate is valid when it is "0", "ZW" or equal to a non-blank rate of TAB_VATU.
        bool stawka = k.vat == "0" || k.vat == "ZW";
        for (const auto& s : vat.stawki) stawka = stawka || (!ALLTRIM(s).empty() && k.vat == ALLTRIM(s));
        std::string kasa = ALLTRIM(k.kod_kasa);
        // The barcode is checked only when KOD_KASA is set and differs from KOD. The name fails
        // when DOSTOSUJ_NAZWE changes SKROT_2 padded to 12.
        if (!stawka) b.opis = "BŁĘDNA STAWKA VAT  "_mz;
        else if (!kasa.empty() && kasa != ALLTRIM(k.kod) && !core::KOD_KRESKOWY(kasa)) b.opis = "BŁĘDNY KOD KRESKOWY"_mz;
        else if (core::pad_right(k.skrot_2, 12) != core::DOSTOSUJ_NAZWE(k.skrot_2)) b.opis = "BŁĘDNA NAZWA DLA KASY"_mz;
        if (!b.opis.empty()) out.push_back(std::move(b));
    }
    wa.close(obszar);
    wa.select(bylo);
    return out;
}

// Each row reads code (5) │ name (cut to 30) │ error (22). F5 prints the list and reopens the
// chooser; any other key ends the loop, and the saved screen is then restored.
void pokaz_bledy(const std::vector<Blad>& bledy) {
    std::vector<std::string> w;
    for (const auto& b : bledy)
        w.push_back(core::pad_right(b.kod, 5) + S("│"_mz) + core::pad_right(b.nazwa, 30).substr(0, 30) + S("│"_mz) +
                    core::pad_right(b.opis, 22));
    core::SavedArea zapis = core::SAVE_EK(0, 0, 24, 79);
    core::RamkaOptions o;
    o.colour = "W+/B";
    o.shadow = true;
    core::RAMKA(3, 9, 21, 70, o);
    auto& e = console::console().screen();
    e.put(4, 10, core::pad_right(S("KOD  │NAZWA                         │BŁĄD NA KARTOTECE"_mz), 60), console::parse_colour("GR+/B"));
    e.put(24, 0, core::pad_right("F5 - Wydruk listy, F10 - Kontynuacja", 80), console::parse_colour("N/GR*"));
    for (;;) {
        core::XchoiceOptions x;
        x.colour = "W+/B";
        core::XCHOICE(5, 10, 20, 69, w, x);
        int k = console::console().last_key();
        if (k != console::key::F5) break;
        core::TabelaDoDruku t;
        t.tytul = S("BŁĘDNE KARTOTEKI"_mz);
        t.wiersze = w;
        t.tytuly_kolumn = {{"KOD"}, {"NAZWA"}, {S("BŁĄD NA KARTOTECE"_mz)}};
        t.naglowek = {{"F"}, {"Z"}};
        core::DRUKUJ_TAB(t);
    }
    core::REST_EK(zapis);
}

// Field 8 of a checker's record: the barcode in 13 digits, or zeros.
std::string rekord_sprawdzarki(const KartaKasy& k, const KontekstRekordu& kx) {
    // The record from rekord_towaru is split on TABs and rejoined. When it has at least 8 fields,
    // the 8th becomes the register barcode left-padded to 13 with zeros, but only if its digit
    // value exceeds max_plu. With max_plu 9999, "5901234" becomes "0000005901234", while "123"
    // becomes 13 zeros.
    std::string r = rekord_towaru(k, kx);
    std::vector<std::string> pola;
    std::size_t od = 0;
    for (std::size_t t; (t = r.find('\t', od)) != std::string::npos; od = t + 1) pola.push_back(r.substr(od, t - od));
    pola.push_back(r.substr(od));
    if (pola.size() >= 8) {
        std::string kasa = ALLTRIM(k.kod_kasa);
        pola[7] = wartosc_cyfr(kasa) > kx.max_plu ? core::pad_left(kasa, 13, '0') : std::string(13, '0');
    }
    std::string out;
    for (std::size_t i = 0; i < pola.size(); ++i) out += (i ? "\t" : "") + pola[i];
    return out;
}

}  // namespace

// Reads the text in the second TAB field between its first ':' and the next ':' or TAB.
// "$8\tCOM1:19200:8\t..." gives "19200". The result is empty when there is no TAB or the field has
// no ':'.
std::string predkosc_linii(std::string_view linia) {
    std::size_t t = linia.find('\t');
    if (t == std::string_view::npos) return {};
    std::size_t a = linia.find(':', t + 1), tab = linia.find('\t', t + 1);
    if (a == std::string_view::npos || a > tab) return {};
    std::size_t b = linia.find(':', a + 1);
    return std::string(linia.substr(a + 1, (b == std::string_view::npos || b > tab ? tab : b) - a - 1));
}

// Uses the same span as predkosc_linii and replaces it only when it is exactly "19200".
// "$8\tCOM1:19200:8" becomes "$8\tCOM1:9600:8"; any other line is returned unchanged.
std::string linia_9600(std::string_view linia) {
    std::string l(linia);
    std::size_t t = l.find('\t');
    if (t == std::string::npos) return l;
    std::size_t a = l.find(':', t + 1), tab = l.find('\t', t + 1);
    if (a == std::string::npos || a > tab) return l;
    std::size_t b = l.find(':', a + 1);
    std::size_t koniec = b == std::string::npos || b > tab ? tab : b;
    if (l.compare(a + 1, koniec - a - 1, "19200") == 0) l.replace(a + 1, koniec - a - 1, "9600");
    return l;
}

namespace {

// Sets a device's flag field on the given records of a table (opened shared
// for the while, each record under its lock). False when the table cannot be
// opened or a record cannot be locked.
bool ustaw_flagi(const std::string& plik, const char* alias, const std::vector<std::uint32_t>& rekordy,
                 const std::string& flaga, const char* wartosc) {
    // Records beyond the end of the table are skipped. A missing flag field changes nothing and
    // still returns true. A failed lock stops the loop, leaving the earlier records already set.
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF(plik, true, 5, {.alias = alias})) {
        wa.select(bylo);
        return false;
    }
    xbase::Table* t = wa.table();
    const int f = t->field_index(flaga);
    bool dobrze = true;
    for (std::uint32_t rec : rekordy) {
        if (f < 0) break;
        t->go(rec);
        if (t->eof()) continue;
        if (!core::CHRON_REK(5)) {
            dobrze = false;
            break;
        }
        t->set_text(f, wartosc);
        core::ODBLOK();
    }
    wa.close(obszar);
    wa.select(bylo);
    return dobrze;
}

}  // namespace

// The number is the first element of the fourth output line, trimmed. Its digit value must be
// between 1 and INT_MAX.
std::optional<std::string> numer_sprawdzarki(const std::vector<std::string>& wyjscie) {
    if (wyjscie.size() < 4) return std::nullopt;
    const std::string numer = ALLTRIM(ELEMENT(wyjscie[3], 1));
    const long long v = wartosc_cyfr(numer);
    if (v <= 0 || v > std::numeric_limits<int>::max()) return std::nullopt;
    return numer;
}

bool CZEKAJ_NA_RESET(int slot) {
    // The window shows slot - 7, so slot 8 shows as 1. KSPRAWDZ runs once through the temporary
    // configuration. ONRKASY is then retried while it exits with 21 and kCzasResetu has not
    // elapsed, sleeping kKrokResetu between tries. Any other non-zero code, or 21 at the end of
    // that time, is reported.
    const std::string k = biezacy_katalog();
    auto linia = linia_sprawdzarki(k, slot);
    if (!linia) return false;
    KonfiguracjaP p(k, *linia);
    OknoUrzadzen okno({"OCZEKIWANIE NA RESET SPRAWDZARKI NR " + std::to_string(slot - 7)});
    wejscie(k, "WEJSCIE.TXT", slot, {});
    narzedzie(k, "KSPRAWDZ.EXE", "WEJSCIE.TXT", {}, "SERWK_P.TXT");
    const std::uint64_t od = sys::ticks_ms();
    int kod = narzedzie(k, "ONRKASY.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT", "SERWK_P.TXT");
    // A checker that is still starting does not answer (21): asked again.
    while (kod == 21 && sys::ticks_ms() - od < kCzasResetu) {
        sys::sleep_ms(kKrokResetu);
        kod = narzedzie(k, "ONRKASY.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT", "SERWK_P.TXT");
    }
    if (kod != 0) {
        blad_nr(S("Wystąpił błąd resetowania sprawdzarki:"_mz), kod);
        return false;
    }
    return true;
}

bool NAPRAW_PREDKOSC(int slot) {
    // Returns true at once unless the configured speed is 19200. Otherwise it reads the checker's
    // number through the 9600 configuration, then sends "6\t1" with ZBAJTY to the device that
    // number names. The temporary files are removed on every return.
    const std::string k = biezacy_katalog();
    auto linia = linia_sprawdzarki(k, slot);
    if (!linia) return false;
    if (predkosc_linii(*linia) != "19200") return true;
    KonfiguracjaP p(k, *linia);
    const std::string n = std::to_string(slot - 7);
    const std::string blad = S("Wystąpił błąd ustawiania prędkości"_mz);
    std::string numer;
    {
        OknoUrzadzen okno({S("SPRAWDZANIE PRĘDKOŚCI NA SPRAWDZARCE NR "_mz) + n});
        wejscie(k, "WEJSCIE.TXT", slot, {});
        int kod = narzedzie(k, "ONRKASY.EXE", "WEJSCIE.TXT", "WYJSCIE.TXT", "SERWK_P.TXT");
        if (kod != 0) {
            blad_nr(blad, kod);
            return false;
        }
        const auto n = numer_sprawdzarki(core::linie_pliku(sys::resolve_path(k + "WYJSCIE.TXT")));
        if (!n) {
            // Code 23 is reported when the output gives no number in range.
            blad_nr(blad, 23);
            return false;
        }
        numer = *n;
    }
    OknoUrzadzen okno({S("ZMIANA PRĘDKOŚCI NA SPRAWDZARCE NR "_mz) + n});
    std::string l9600 = linia_9600(*linia);
    // The line is keyed by the number that was read instead of the slot: number "3" with
    // "$8\tCOM1:9600:8" gives "$3\tCOM1:9600:8".
    p.zapisz("$" + numer + l9600.substr(l9600.find('\t')));
    wejscie(k, "WEJSCIE.TXT", static_cast<int>(wartosc_cyfr(numer)), {"6\t1"});
    int kod = narzedzie(k, "ZBAJTY.EXE", "WEJSCIE.TXT", {}, "SERWK_P.TXT");
    if (kod != 0) {
        blad_nr(blad, kod);
        return false;
    }
    return true;
}

bool NAPRAW_SPRAWDZARKE(int slot) {
    // Each step runs only after the previous one succeeded, and any failure returns false after
    // its message. The window marks the current step with "->" in place of its first two spaces.
    const std::string k = biezacy_katalog();
    auto& r = core::rs();
    const std::vector<std::string> kroki{Z("   RESETOWANIE SPRAWDZARKI"), Z("   ZAPIS KARTOTEK DO SPRAWDZARKI"),
                                         Z("   ZAPIS BARKOD=OW DO SPRAWDZARKI")};
    OknoUrzadzen okno({"PODMIANA BAZY TOWAROWEJ SPRAWDZARKI", kroki[0], kroki[1], kroki[2]});
    okno.linia(1, "->" + kroki[0].substr(2));

    // 1. The reset, its end and the speed.
    wejscie(k, "WEJSCIE.TXT", slot, {});
    // This first KSPRAWDZ goes through SERWKONF.TXT; CZEKAJ_NA_RESET then runs it again through
    // the temporary configuration.
    if (int kod = narzedzie(k, "KSPRAWDZ.EXE", "WEJSCIE.TXT"); kod != 0) {
        BLEDY(kod, 0, "NAPRAW_SPRAWDZARKE", __LINE__);
        return false;
    }
    if (!CZEKAJ_NA_RESET(slot) || !NAPRAW_PREDKOSC(slot)) return false;

    // 2. The device number.
    wejscie(k, "PWEJSCIE.TXT", slot, {std::to_string(slot)});
    // Sets the device number to the slot itself.
    if (int kod = narzedzie(k, "ZNRKASY.EXE", "PWEJSCIE.TXT"); kod != 0) {
        blad_nr(S("Wystąpił błąd ustawiania numeru"_mz), kod);
        return false;
    }

    // 3. Every card, completed on the way, its flag for this checker cleared.
    okno.linia(1, kroki[0]);
    okno.linia(2, "->" + kroki[1].substr(2));
    const std::string zapis_towarow = S("Wystąpił błąd zapisywania towarów"_mz);
    KontekstRekordu kx = kontekst_sklepu();
    auto& wa = core::obszary();
    int bylo = wa.selected();
    wa.select(0);
    int obszar = wa.selected();
    if (!core::OTWORZ_DBF(k + r.KARTOTEKA, true, 5, {.alias = "KARTY_NAPRAW"})) {
        wa.select(bylo);
        return false;
    }
    xbase::Table* t = wa.table();
    t->set_order(0);
    std::vector<std::string> rekordy;
    std::vector<std::uint32_t> wyslane;
    const std::string flaga = "K_" + std::to_string(slot);
    for (t->go_top(); !t->eof(); t->skip()) {
        std::string kod = ALLTRIM(pole_karty(*t, "KOD"));
        // Only cards whose code has a digit value up to max_plu are sent. Each card is completed
        // in place under its lock: an empty KOD_KASA takes KOD, a zero CENA_KASA takes CENA_D, and
        // SKROT_2 is adjusted. A failed lock ends the run before anything is sent, leaving the
        // earlier cards already completed.
        if (t->deleted() || kod.empty() || wartosc_cyfr(kod) > kx.max_plu) continue;
        if (!core::CHRON_REK(5)) {
            wa.close(obszar);
            wa.select(bylo);
            return false;
        }
        if (ALLTRIM(pole_karty(*t, "KOD_KASA")).empty()) t->set_text(t->field_index("KOD_KASA"), kod);
        int f_ck = t->field_index("CENA_KASA"), f_cd = t->field_index("CENA_D");
        if (f_ck >= 0 && f_cd >= 0 && t->scaled(f_ck) == 0) t->set_scaled(f_ck, t->scaled(f_cd));
        if (int f = t->field_index("SKROT_2"); f >= 0) t->set_text(f, core::DOSTOSUJ_NAZWE(t->text(f)));
        core::ODBLOK();
        // The record is built from the updated fields, and its first character is dropped before
        // wejscie prefixes its "$".
        rekordy.push_back(rekord_sprawdzarki(karta_kasy(*t, kx.tab_vatu), kx).substr(1));
        wyslane.push_back(t->recno());
    }
    wa.close(obszar);
    wa.select(bylo);
    if (!wejscie(k, "PWEJSCIE.TXT", slot, rekordy)) {
        blad_nr(zapis_towarow, 6);
        return false;
    }
    if (int kod = narzedzie(k, "ZBPTOWAR.EXE", "PWEJSCIE.TXT", "PWYJSCIE.TXT"); kod != 0) {
        blad_nr(zapis_towarow, kod);
        return false;
    }
    // The checker holds the cards now: only then are their flags for it cleared.
    if (!ustaw_flagi(k + r.KARTOTEKA, "KARTY_NAPRAW", wyslane, flaga, " ")) return false;

    // 4. The additional barcodes that go to the devices.
    okno.linia(2, kroki[1]);
    okno.linia(3, "->" + kroki[2].substr(2));
    std::vector<std::string> kody;
    std::vector<std::uint32_t> wyslane_kody;
    wa.select(0);
    obszar = wa.selected();
    if (sys::file_exists(sys::resolve_path(k + "KODY.DBF")) &&
        core::OTWORZ_DBF(k + "KODY", true, 5, {.alias = "KODY_NAPRAW"})) {
        xbase::Table* kt = wa.table();
        kt->set_order(0);
        int f_fl = kt->field_index(flaga);
        for (kt->go_top(); !kt->eof(); kt->skip()) {
            std::string z = ALLTRIM(pole_karty(*kt, "KOD_Z")), kk = ALLTRIM(pole_karty(*kt, "KOD_K"));
            // A row is sent only when W_KASIE is "d", KOD_Z is set and KOD_K passes KOD_ELZAB, as
            // the line "KOD_Z\tKOD_K". Record numbers are kept only when the table has the flag
            // field.
            if (kt->deleted() || ALLTRIM(pole_karty(*kt, "W_KASIE")) != "d" || z.empty() || !core::KOD_ELZAB(kk))
                continue;
            if (f_fl >= 0) wyslane_kody.push_back(kt->recno());
            kody.push_back(z + "\t" + kk);
        }
        wa.close(obszar);
    }
    wa.select(bylo);
    // ZDBARKOD runs even when KODY.DBF is missing or no row qualifies; its input then holds only
    // the header lines.
    wejscie(k, "PWEJSCIE.TXT", slot, kody);
    if (int kod = narzedzie(k, "ZDBARKOD.EXE", "PWEJSCIE.TXT"); kod != 0) {
        blad_nr(zapis_towarow, kod);
        return false;
    }
    // Sent rows are marked "*" only after ZDBARKOD succeeded.
    if (!wyslane_kody.empty() && !ustaw_flagi(k + "KODY", "KODY_NAPRAW", wyslane_kody, flaga, "*")) return false;
    okno.linia(3, kroki[2]);
    core::KOMUNIK({"PODMIANA BAZY TOWAROWEJ SPRAWDZARKI", Z("ZOSTA=LA ZAKO=NCZONA.")}, "W+/B");
    return true;
}

void NAPRAW2_TOWARY() {
    // Only devices for which sprawdzarka() holds are considered. With more than one, the chooser
    // offers two entries: answer 1 or 2 picks the first or second checker found, and 0 cancels.
    if (!pytanie_tn({S("PEŁNA PODMIANA BAZY TOWAROWEJ SPRAWDZARKI."_mz), S("OPERACJA MOŻE TRWAĆ KILKANAŚCIE MINUT !"_mz)}))
        return;
    const std::string k = biezacy_katalog();
    auto lista = listy_urzadzen(k);
    if (!lista) return;
    std::vector<int> sprawdzarki;
    for (const auto& u : lista->kasy)
        if (u.sprawdzarka()) sprawdzarki.push_back(u.slot);
    if (sprawdzarki.empty()) {
        core::KOMUNIK({"Brak zdefiniowanych sprawdzarek", "na tym sklepie !!!"});
        return;
    }
    int slot = sprawdzarki.front();
    if (sprawdzarki.size() > 1) {
        int w = core::maly_wybor(" PODMIANA BAZY TOWAROWEJ SPRAWDZARKI", {" INFORMATOR 1 ", " INFORMATOR 2 "});
        if (w == 0) return;
        slot = sprawdzarki[static_cast<std::size_t>(w - 1)];
    }
    std::vector<Blad> bledy;
    {
        OknoUrzadzen okno({"ANALIZA KARTOTEK ..."});
        bledy = bledne_kartoteki(k);
    }
    // Any faulty card stops the run before the checker is touched; the analysis window is closed
    // before the list appears.
    if (!bledy.empty()) {
        pokaz_bledy(bledy);
        core::KOMUNIK({"POPRAW DANE O TOWARACH", S("I PONÓW OPERACJĘ"_mz)});
        return;
    }
    NAPRAW_SPRAWDZARKE(slot);
}

}  // namespace torva::devices
