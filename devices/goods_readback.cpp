/*
 * Reads goods back from a shop's registers and price checkers and compares them with the goods
 * cards. Differences are collected in the BRAKI table and shown in a scrolling box. ODCZYT_TOW
 * picks the devices and a range. A whole list is handed to the detached program VESTRAND and
 * recorded in the run state. One group or one item is read here card by card, through the Posnet
 * library or the device tool, and each line is compared with its card. Once that program has
 * ended, odbierz_odczyt shows its KOMUNIK.QL message and its BRAKI table through BRAKI_W_KASIE,
 * then offers USUWAJ_ZBEDNE for the goods listed in KASUJEMY.TXT.
 */
#include "devices/goods_readback.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/codepages.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/goods_posnet.h"
#include "devices/goods_record.h"
#include "devices/goods_transfer.h"
#include "devices/posnet.h"
#include "devices/readback_compare.h"
#include "devices/register_settings.h"
#include "devices/session.h"
#include "devices/tool_errors.h"
#include "devices/tool_files.h"
#include "devices/tool_runner.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/process.h"
#include "sys/share.h"
#include "xbase/table.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace torva::devices {

using namespace torva::text::literals;
using catalogue::pole;
using catalogue::UzycieTabeli;
namespace fs = std::filesystem;

namespace {

// The alias under which BRAKI.DBF is opened, for the length of one device's read.
constexpr std::string_view kAliasBrakow = "BRAKI";

// Slots above 5 are numbered from slot - 7, so slot 8 shows as "1"; the labels call those devices
// "INF." rather than "KASA".
std::string nr_urzadzenia(int slot) { return std::to_string(slot > 5 ? slot - 7 : slot); }

// The whole file is read in binary; a file that cannot be opened yields an empty string.
std::string czytaj(const fs::path& p) {
    std::ifstream f(sys::resolve_path(p), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

core::RamkaOptions ramka_czerwona() {
    core::RamkaOptions o;
    o.colour = "GR+/R";
    return o;
}

void usun(const fs::path& p) {
    std::error_code ec;
    // Errors are collected in ec and ignored, so a missing file is not a failure.
    sys::remove_file(sys::resolve_path(p), ec);
}

// A choice of items in a small box; the item (1-based) or 0.
int wybor(int gora, int lewa, const std::vector<std::string>& pozycje, std::string_view podpowiedz) {
    int szer = 0;
    for (const auto& p : pozycje) szer = std::max(szer, static_cast<int>(p.size()));
    // One row per item plus two border rows, and a width that fits the longest item: three items
    // at row 5 give a box from row 5 to row 9.
    int dol = gora + static_cast<int>(pozycje.size()) + 1;
    core::SavedArea ramka = core::RAMKA(gora, lewa, dol, lewa + szer + 1);
    core::SavedArea hint = core::PODPO(podpowiedz, true, true);
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    int n = console::list_chooser({gora + 1, lewa + 1, dol - 1, lewa + szer}, pozycje, o);
    // The hint and the box are restored in the reverse order of saving, so the screen under both
    // comes back whole.
    core::REST_EK(hint);
    core::REST_EK(ramka);
    return n;
}

// The code typed for " TOWAR ": an internal code of fewer than 6 digits, or
// a barcode found in the shop's KODY. 0 when left or unknown (said).
int kod_towaru(xbase::Table& karty) {
    const core::RunState& r = core::rs();
    core::SavedArea ramka = core::RAMKA(10, 20, 12, 59);
    core::SavedArea hint = core::PODPO(std::string("Wpisz zakładowy lub kreskowy kod towaru"_mz), true, true);
    // Thirteen blanks for a field whose mask takes up to 13 digits.
    std::string kod(13, ' ');
    int wynik = 0;
    for (;;) {
        std::vector<console::Field> f{console::Field::character(11, 22, kod, "9999999999999")};
        f[0].label = "KOD TOWARU:";
        console::FormResult w = console::read_form(f);
        // Leaving returns 0, because wynik is reset after every failed attempt.
        if (w.last_key == console::key::Esc || w.last_key == console::key::F10) break;
        std::string k = core::ALLTRIM(kod);
        // Blank or all-zero input asks again without a message.
        if (k.empty() || wartosc_cyfr(k) == 0) continue;
        // Fewer than 6 characters are taken as the internal code ("123" gives 123). Longer input
        // is a barcode: it is padded to 13 and looked up in KODY by KOD_K, and that row's KOD_Z is
        // used.
        if (k.size() < 6) {
            wynik = static_cast<int>(wartosc_cyfr(k));
        } else {
            UzycieTabeli kody("KODY_O", r.SCIEZKA + "KODY");
            if (kody.ok() && kody.t().set_order("KOD_K") && kody.t().seek(core::pad_right(k, 13), false, true))
                wynik = static_cast<int>(wartosc_cyfr(pole(kody.t(), "KOD_Z")));
        }
        // The code must also have a card in the store's KO<NRMAG> order. ODCZYT_TOW takes the
        // table's current record right after this, so the found card must be the current one.
        if (wynik != 0 && catalogue::szukaj_kodu(karty, "KO" + std::to_string(r.NRMAG), wynik)) break;
        wynik = 0;
        core::KOMUNIK({"BRAK KARTOTEKI"});
    }
    core::REST_EK(hint);
    core::REST_EK(ramka);
    return wynik;
}

// The group chosen from GRUPY (number and full name); "" when left.
std::string grupa_towarow() {
    UzycieTabeli grupy("GRUPY_O", "GRUPY");
    if (!grupy.ok()) return {};
    std::vector<std::string> pozycje, numery;
    xbase::Table& t = grupy.t();
    for (t.go_top(); !t.eof(); t.skip()) {
        if (t.deleted()) continue;
        // numery runs parallel to pozycje, so the chosen item n maps back to numery[n-1].
        numery.push_back(core::ALLTRIM(pole(t, "NUMER")));
        pozycje.push_back(core::pad_left(numery.back(), 3) + " " + core::pad_right(pole(t, "PELNA_NAZ"), 24));
    }
    // A table with no usable groups gives "", the same as leaving.
    if (pozycje.empty()) return {};
    core::SavedArea ramka = core::RAMKA(4, 24, 19, 53);
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    int n = console::list_chooser({5, 25, 18, 52}, pozycje, o);
    core::REST_EK(ramka);
    return n == 0 ? std::string() : numery[static_cast<std::size_t>(n - 1)];
}

// Starts VESTRAND for the whole goods list of one device.
bool do_vestranda(const UrzadzenieKasowe& u) {
    core::RunState& r = core::rs();
    const std::string slot = std::to_string(u.slot);
    // An older KASUJEMY.TXT is removed before the start, because the collection offers to delete
    // whatever that file lists.
    usun(r.SCIEZKA + "KASUJEMY.TXT");
    std::error_code ec;
    fs::create_directories(sys::resolve_path("INFO"), ec);
    // Price checkers get "ODC.INF." with their shown number, and registers get "ODC.KASA" with the
    // raw slot.
    sys::write_whole("INFO/ODCZYT.KAS", u.slot > 5 ? "ODC.INF. " + nr_urzadzenia(u.slot) : "ODC.KASA " + slot,
                     sys::Flush::Cached);
    try {
        auto program = std::make_shared<sys::DetachedProcess>(sys::start_detached_watched(
            {program_vestrand(), "3", std::to_string(r.POLSKA_TYP), std::to_string(r.NRMAG), r.STACJA, slot,
             r.SCIEZKA}));
        // The run state keeps the directory, the slot and the process, which odbierz_odczyt later
        // receives as katalog and kasa.
        r.ZADANIA_KORVEL = {3, slot, r.SCIEZKA, program};
    } catch (const std::exception& e) {
        // On a failed start the INFO file is removed and true is returned, so nothing is left
        // waiting for collection.
        usun("INFO/ODCZYT.KAS");
        core::KOMUNIK({std::string("NIE MOŻNA URUCHOMIĆ PROGRAMU VESTRAND"_mz), e.what()});
        return true;
    }
    sys::sleep_ms(200);
    // False tells the register menu that the read was handed over.
    return false;
}

// The state of one device's read. ODCZYT_TOW resets the list, the count and the early-end flag
// before each device.
struct OdczytUrzadzenia {
    UrzadzenieKasowe u;
    KontekstRekordu kx;
    std::string katalog;
    std::vector<std::string> widoczne;  // the scrolling list
    int ile = 0;
    bool niepelny = false;  // the device's read ended early (an error, Esc)
};

void pokaz_odczyt(OdczytUrzadzenia& o, std::string_view linia) {
    if (!console::has_console()) return;
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    // The line's element 1 is the code, 2 the name, 9 the price and 3 the rate; element 5 gives
    // "S" when it is "0" and "W" otherwise, matching the "S/W" heading.
    std::string w = core::pad_right(ELEMENT(linia, 1), 6) + core::pad_right(core::POL(ELEMENT(linia, 2), 3, 2), 20) +
                    core::pad_left(core::ALLTRIM(ELEMENT(linia, 9)), 9) + " " + core::pad_right(ELEMENT(linia, 3), 3) +
                    (core::ALLTRIM(ELEMENT(linia, 5)) == "0" ? " S" : " W");
    o.widoczne.push_back(w);
    // Only the last 12 lines are kept, drawn on rows 6-17; the oldest line drops off. Without a
    // console nothing is drawn or counted.
    if (o.widoczne.size() > 12) o.widoczne.erase(o.widoczne.begin());
    for (std::size_t i = 0; i < o.widoczne.size(); ++i)
        s.put(6 + static_cast<int>(i), 16, core::pad_right(o.widoczne[i], 46), a);
    s.put(19, 16, std::string("Ilość towarów: "_mz) + std::to_string(++o.ile), a);
    console::console().refresh();
}

// Reads the cards of the range from one device into BRAKI. False when the
// whole operation is to end (a Posnet register that cannot be connected).
bool czytaj_urzadzenie(OdczytUrzadzenia& o, xbase::Table& karty, const std::string& alias_kart,
                       const std::vector<std::uint32_t>& rekordy, xbase::Table& braki) {
    const UrzadzenieKasowe& u = o.u;
    // A Posnet register keeps one connection for the whole range, closed after the loop; this
    // failed connection is the only case that returns false.
    if (u.posnet() && !INICJUJ_POSNET(kasa_posnet(u))) return false;
    for (std::uint32_t rec : rekordy) {
        // The keyboard is checked before each card, so Esc or F10 stops the read and marks it
        // incomplete.
        int k = core::INKEY_TRAP();
        if (k == console::key::Esc || k == console::key::F10) {
            o.niepelny = true;
            break;
        }
        karty.go(rec);
        KartaKasy karta = karta_kasy(karty, o.kx.tab_vatu);
        std::string linia;
        if (u.posnet()) {
            std::string kod = core::ALLTRIM(karta.kod);
            std::string w = opakowanie(karta) ? POSNET_ODCZYT_OPAK(core::rs().HLOCALDEVICE, kod)
                                              : POSNET_ODCZYT_PLU(core::rs().HLOCALDEVICE, wartosc_cyfr(kod));
            long st = std::atol(ELEMENT(w, 1).c_str());
            // A card missing on the device goes into BRAKI and the read continues; any other
            // status is shown and ends this device's read.
            if (st == kPosnetBrakRekordu) {
                brak_w_urzadzeniu(alias_kart, u, braki);
                continue;
            }
            if (st != 0) {
                BLEDY_POSNET(st, 0, "ODCZYT_TOW");
                o.niepelny = true;
                break;
            }
            // A packaging line is built from the answer together with the card and the shop
            // context, while a PLU line is built from the answer alone.
            linia = opakowanie(karta) ? linia_opak_posnet(w, &karta, o.kx) : linia_plu_posnet(w);
        } else {
            int wynik = odczytaj_towar(u, karta.kod, linia, o.katalog);
            // The tool's 202 and -1 are handled like Posnet's missing record: the card goes into
            // BRAKI.
            if (wynik == 202 || wynik == -1) {
                brak_w_urzadzeniu(alias_kart, u, braki);
                continue;
            }
            if (wynik != 0) {
                BLEDY(wynik, 0, "ODCZYT_TOW");
                o.niepelny = true;
                break;
            }
        }
        pokaz_odczyt(o, linia);
        porownaj_z_karta(alias_kart, linia, u, o.kx, braki, kNoweCenyZirezu);
    }
    // The connection is closed after an early break too. True is returned even then; only
    // o.niepelny records that the read was cut short.
    if (u.posnet()) ZAKONCZ_POSNET();
    return true;
}

}  // namespace

std::string program_vestrand() {
    // A set but empty TORVA_VESTRAND falls back to "vestrand".
    const char* p = std::getenv("TORVA_VESTRAND");
    return p && *p ? std::string(p) : std::string("vestrand");
}

bool ODCZYT_TOW() {
    core::RunState& r = core::rs();
    const std::string katalog = biezacy_katalog();
    std::optional<ListyUrzadzen> listy = listy_urzadzen(katalog);
    // Returns true because nothing was handed over.
    if (!listy) return true;
    if (listy->kasy.empty()) {
        core::KOMUNIK({std::string("SKLEP NIE MA KAS ANI SPRAWDZAREK"_mz)});
        return true;
    }
    std::vector<UrzadzenieKasowe> urzadzenia = listy->kasy;
    bool wszystkie_urzadzenia = false;
    // With several devices, item 1 means all of them and item n means device n-2 (item 2 is the
    // first device). With a single device, no question is asked.
    if (urzadzenia.size() > 1) {
        std::vector<std::string> p{" WSZYSTKIE "};
        for (const auto& u : urzadzenia)
            p.push_back(u.slot > 5 ? "  INF.   " + nr_urzadzenia(u.slot) + " " : "  KASA   " + nr_urzadzenia(u.slot) + " ");
        int n = wybor(5, 33, p, std::string("Wskaż kasę do odczytu listy towarów, F10 - Rezygnacja i powrót"_mz));
        if (n == 0) return true;
        if (n == 1) wszystkie_urzadzenia = true;
        else urzadzenia = {urzadzenia[static_cast<std::size_t>(n - 2)]};
    }
    int zakres = wybor(5, 33, {" WSZYSTKIE ", "   GRUPA   ", "   TOWAR   "},
                       std::string("Wskaż zakres towarów do odczytu, F10 - Rezygnacja i powrót"_mz));
    if (zakres == 0) return true;
    if (zakres == 1) {
        // The whole list can be read only through VESTRAND, and only for one device.
        if (wszystkie_urzadzenia) {
            core::KOMUNIK({std::string("ODCZYT WSZYSTKICH TOWARÓW W TLE"_mz), std::string("JEST MOŻLIWY TYLKO DLA JEDNEJ KASY"_mz)});
            return true;
        }
        return do_vestranda(urzadzenia[0]);
    }

    OdczytUrzadzenia o;
    o.kx = kontekst_sklepu();
    o.katalog = katalog;
    const std::string alias_kart = r.KARTOTEKA;
    UzycieTabeli karty(alias_kart, r.SCIEZKA + r.KARTOTEKA);
    if (!karty.ok()) return true;
    xbase::Table& t = karty.t();
    std::vector<std::uint32_t> rekordy;
    if (zakres == 3) {
        if (kod_towaru(t) == 0) return true;
        // kod_towaru left the card table on the found card, so its record number is taken here.
        rekordy.push_back(t.recno());
    } else {
        std::string grupa = grupa_towarow();
        if (grupa.empty()) return true;
        // Group reading scans every card in natural order and keeps the undeleted cards whose
        // NUMER equals the chosen group.
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip())
            if (!t.deleted() && core::ALLTRIM(pole(t, "NUMER")) == grupa) rekordy.push_back(t.recno());
    }
    // Cards with a zero code or with STER "N" are never read.
    std::erase_if(rekordy, [&](std::uint32_t rec) {
        t.go(rec);
        return wartosc_cyfr(pole(t, "KOD")) == 0 || core::ALLTRIM(pole(t, "STER")) == "N";
    });

    const fs::path plik_brakow = sys::resolve_path("BRAKI.DBF");
    for (const UrzadzenieKasowe& u : urzadzenia) {
        // BRAKI.DBF lies in the directory every station shares: another
        // station reading goods back at this moment holds it.
        if (sys::is_held(plik_brakow)) {
            core::KOMUNIK({std::string("ODCZYT LISTY TOWARÓW WYKONUJE INNA STACJA"_mz), std::string("SPRÓBUJ PONOWNIE PÓŹNIEJ"_mz)});
            break;
        }
        // utworz_braki leaves BRAKI's work area selected, which the next line relies on; the
        // previous area is then reselected for the card table.
        int obszar = core::obszary().selected();
        if (!utworz_braki(plik_brakow, kAliasBrakow)) {
            core::KOMUNIK({std::string("BŁĄD OTWARCIA PLIKU BRAKI.DBF"_mz)});
            break;
        }
        xbase::Table& braki = *core::obszary().table();
        core::obszary().select(obszar);
        o.u = u;
        o.widoczne.clear();
        o.ile = 0;
        o.niepelny = false;
        core::SavedArea ramka = core::RAMKA(3, 14, 20, 63);
        if (console::has_console()) {
            auto& s = console::console().screen();
            console::Attr a = console::parse_colour("W+/B");
            s.put(3, 20, u.slot > 5 ? std::string(" LISTA TOWARÓW W INF.    "_mz) + nr_urzadzenia(u.slot) + " "
                                    : std::string(" LISTA TOWARÓW W KASIE   "_mz) + nr_urzadzenia(u.slot) + " ", a);
            s.put(4, 16, "KOD   NAZWA                    CENA VAT S/W", a);
        }
        bool dalej = czytaj_urzadzenie(o, t, alias_kart, rekordy, braki);
        core::REST_EK(ramka);
        // BRAKI_W_KASIE works on the selected area. No directory is given, so here it neither
        // offers F2 nor erases any file.
        core::obszary().select(kAliasBrakow);
        braki.go_top();
        if (braki.record_count() > 0) {
            BRAKI_W_KASIE(std::to_string(u.slot), true);
        } else if (!o.niepelny) {
            // A read that ended early compared too little to say so.
            core::KOMUNIK({std::string("LISTY TOWARÓW SĄ ZGODNE"_mz), "F10 - Kontynuacja"}, "W+/B");
        }
        core::obszary().select(kAliasBrakow);
        // BRAKI is closed and deleted after each device, so the next device starts empty and other
        // stations find the file free again.
        core::obszary().close();
        usun(plik_brakow);
        core::obszary().select(alias_kart);
        // Only a Posnet register that could not be connected ends the loop early.
        if (!dalej) break;
    }
    sys::sleep_ms(500);
    return true;
}

void BRAKI_W_KASIE(std::string_view slot, bool, std::string_view tryb, const std::string& sciezka) {
    xbase::Table* t = core::obszary().table();
    if (!t) return;
    // Slots above 5 appear in the title as "INF." with number slot - 7.
    int nr = std::atoi(std::string(slot).c_str());
    // LADUJ_BRAKI: the rows of the list, with their descriptions.
    std::vector<std::string> wiersze, opisy;
    // Deleted rows are skipped; wiersze and opisy stay parallel, so item n's description is
    // opisy[n-1].
    for (t->go_top(); !t->eof(); t->skip()) {
        if (t->deleted()) continue;
        const std::string k("│"_mz);
        wiersze.push_back(core::pad_right(pole(*t, "KOD"), 5) + k + core::pad_right(pole(*t, "KOD_KASA"), 13) + k +
                          core::pad_right(pole(*t, "SKROT"), 18) + k + core::pad_right(pole(*t, "OPERACJA"), 11));
        opisy.push_back(core::ALLTRIM(pole(*t, "OPIS")));
    }
    // An empty table shows nothing and returns before the end, so KASUJEMY.TXT is kept.
    if (wiersze.empty()) return;
    // F2 is offered only when a directory is given and its KASUJEMY.TXT exists.
    const bool kasowanie = !sciezka.empty() && sys::file_exists(sciezka + "KASUJEMY.TXT");
    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(4, 9, 20, 70);
    auto& s = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    std::string tytul = std::string(nr > 5 ? std::string("RÓŻNICE POMIĘDZY INF. NR. "_mz) : std::string("RÓŻNICE POMIĘDZY KASĄ NR. "_mz)) +
            std::to_string(nr > 5 ? nr - 7 : nr) + ", A KOMPUTEREM";
    // The title is centred within the 60 columns inside the box.
    s.put(5, 10 + (60 - static_cast<int>(tytul.size())) / 2, tytul, a);
    s.put(6, 11, std::string(" PLU │ KOD KRESK.  │ NAZWA            │ OPERACJA"_mz), a);
    core::SavedArea hint = core::PODPO(kasowanie ? std::string("F10 - Kontynuacja, F2 - Likwidacja zbędnych kodów z kasy"_mz)
                                                 : " F10 - Kontynuacja",
                                       true, true);
    bool zachowaj = false;
    console::ListChooserOptions o;
    o.colours = "W+/B,N/W";
    // PRZEG_B: the description of the current row below the list; F2
    // (with a deletion list) and F10/Esc leave.
    o.handler_fn = [&](int mode, int item, int) {
        // Rows 14-18 are cleared on every call. A row's own description comes first; without one,
        // the text depends on tryb.
        for (int w = 14; w <= 18; ++w) s.put(w, 10, std::string(60, ' '), a);
        const std::string& opis = item >= 1 ? opisy[static_cast<std::size_t>(item - 1)] : std::string();
        if (!opis.empty()) {
            s.put(15, 12, std::string("OPIS POWSTAŁEGO BŁĘDU:"_mz), a);
            s.put(16, 12, opis, console::parse_colour("GR+/B"));
        } else if (tryb == "2") {
            s.put(15, 12, std::string("KONIECZNIE USUŃ WYMIENIONE TOWARY"_mz), a);
            s.put(16, 12, std::string("RĘCZNIE Z KASY FISKALNEJ"_mz), a);
        } else {
            s.put(15, 12, std::string("KONIECZNIE WYKONAJ WYMIENIONE OPERACJE"_mz), a);
            s.put(16, 12, std::string("W CELU UJEDOLICENIA BAZY TOWAROWEJ !!!"_mz), a);
        }
        // Keys are handled only in Exception mode; every other call just redraws the description.
        if (mode != console::chooser::Exception) return static_cast<int>(console::chooser::GoOn);
        int k = console::console().last_key();
        if (k == console::key::F10 || k == console::key::Esc) return static_cast<int>(console::chooser::Leave);
        if (k == console::key::F2 && kasowanie) {
            zachowaj = true;
            return static_cast<int>(console::chooser::Leave);
        }
        return static_cast<int>(console::chooser::GoOn);
    };
    console::list_chooser({7, 10, 12, 69}, wiersze, o);
    core::REST_EK(hint);
    core::REST_EK(ekran);
    // The file is erased on every exit except F2, so USUWAJ_ZBEDNE finds it only after F2.
    if (!sciezka.empty() && !zachowaj) usun(sciezka + "KASUJEMY.TXT");
}

void USUWAJ_ZBEDNE(const std::string& sciezka, std::string_view slot) {
    const fs::path plik = sys::resolve_path(sciezka + "KASUJEMY.TXT");
    if (!sys::file_exists(plik)) return;
    if (!pytanie_tn({std::string("LIKWIDACJA ZBĘDNYCH KODÓW Z KASY FISKALNEJ"_mz), std::string("JEST MOŻLIWA TYLKO PO RAPORCIE FISKALNYM"_mz)}))
        return;
    // The device is looked up by slot in that directory's device lists; an unknown slot ends
    // without a word.
    int nr = std::atoi(std::string(slot).c_str());
    std::optional<ListyUrzadzen> listy = listy_urzadzen(sciezka);
    if (!listy) return;
    ListyUrzadzen jedno;
    for (const auto& u : listy->kasy)
        if (u.slot == nr) jedno.kasy.push_back(u);
    if (jedno.kasy.empty()) return;
    const UrzadzenieKasowe& u = jedno.kasy[0];
    if (u.posnet()) {
        // A Posnet register: its counters and its goods through the library.
        long st = KSPROP_POSNET(kasa_posnet(u));
        // A failing KSPROP_POSNET status stops the deletion before anything is removed.
        if (st != 0) return;
        std::vector<TowarDoUsuniecia> towary;
        std::ifstream f(plik, std::ios::binary);
        for (std::string l; std::getline(f, l);)
            if (!l.empty() && l[0] == '$') towary.push_back({core::ALLTRIM(ELEMENT(l, 1)), {}});
        usun_towary_posnet(u, towary);
        return;
    }
    // Other devices get their counters cleared and then KTOWAR.EXE run on KASUJEMY.TXT, while a
    // waiting window is shown.
    if (!CZYSC_LICZNIKI(jedno)) return;
    OknoUrzadzen okno({std::string("LIKWIDACJA ZBĘDNYCH KODÓW Z KASY - CZEKAJ.."_mz)});
    int wynik = URUCHOM_NARZEDZIE({"KTOWAR.EXE", "KASUJEMY.TXT", ""}, sciezka);
    if (wynik != 0) BLEDY(wynik, 0, "USUWAJ_ZBEDNE");
}

bool PODAJ_KOMUNIKAT(const std::string& sciezka) {
    const fs::path plik = sys::resolve_path(sciezka + "KOMUNIK.QL");
    if (!sys::file_exists(plik)) return false;
    std::string t = czytaj(plik);
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    if (!t.empty() && console::has_console()) {
        std::vector<std::string> linie(1);
        for (char c : t) {
            if (c == ':') linie.emplace_back();
            else linie.back() += c;
        }
        if (linie.size() > 20) linie.resize(20);
        // At most 20 lines, each cut to 40 columns and centred. The box is the line count plus 3
        // rows high, centred on 25 rows: 2 lines give a height of 5 starting at row 10.
        int wys = static_cast<int>(linie.size()) + 3;
        int gora = (25 - wys) / 2;
        core::SavedArea ramka = core::RAMKA(gora, 19, gora + wys, 60, ramka_czerwona());
        auto& s = console::console().screen();
        console::Attr a = console::parse_colour("GR+/R");
        for (std::size_t i = 0; i < linie.size(); ++i) {
            std::string l = linie[i].substr(0, 40);
            s.put(gora + 1 + static_cast<int>(i), 20 + (40 - static_cast<int>(l.size())) / 2, l, a);
        }
        s.put(gora + wys - 1, 20 + (40 - 17) / 2, "F10 - Kontynuacja", a);
        // Only F10 or Esc closes the message.
        for (;;) {
            int k = console::console().wait_key(-1);
            if (k == console::key::F10 || k == console::key::Esc) break;
        }
        core::REST_EK(ramka);
    }
    // The file is erased whether or not it was shown, including when there is no console.
    usun(plik);
    return true;
}

void odbierz_odczyt(const core::RunState::ZadanieKorvel& z) {
    const std::string& p = z.katalog;
    if (!PODAJ_KOMUNIKAT(p))
        core::KOMUNIK({std::string("ODCZYT LISTY TOWARÓW Z KASY NR "_mz) + z.kasa, std::string("NIE ZOSTAŁ ZAKOŃCZONY"_mz)});
    if (sys::file_exists(p + "BRAKI.DBF")) {
        auto& o = core::obszary();
        int poprzedni = o.selected();
        // BRAKI is opened in a free work area as S_BRAKI and closed before USUWAJ_ZBEDNE. Since
        // BRAKI_W_KASIE erases KASUJEMY.TXT unless F2 was pressed, the deletion is offered only
        // after F2.
        o.select(0);
        core::OpcjeOtwarcia op;
        op.alias = "S_BRAKI";
        if (core::OTWORZ_DBF(p + "BRAKI", true, 5, op)) {
            BRAKI_W_KASIE(z.kasa, false, {}, p);
            o.select("S_BRAKI");
            o.close();
            USUWAJ_ZBEDNE(p, z.kasa);
        }
        // The work area selected before the collection is restored.
        o.select(poprzedni);
    }
    KONIEC_POL();
}

}  // namespace torva::devices
