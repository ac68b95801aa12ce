/*
 * Lets the operator order the shop's returnable packaging (goods cards whose RODZAJT is "O"),
 * saves that order in OPAK.DBF and sends it to each Posnet register. OPAKOWANIA_POSNET loads the
 * cards, takes their saved positions, then runs a list chooser in a loop. The chooser's key
 * handler records the requested move, save or exit in the Stan that stan() points at, and the loop
 * applies it and redraws the list. stan() must point at the live Stan only while the chooser runs,
 * because the handler receives nothing but integers.
 */
#include "sales/packaging_order.h"

#include "catalogue/table_use.h"
#include "console/chooser.h"
#include "console/console.h"
#include "console/keys.h"
#include "core/codepages.h"
#include "core/decimal.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/device_boxes.h"
#include "devices/goods_posnet.h"
#include "devices/goods_record.h"
#include "devices/posnet.h"
#include "devices/tool_files.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace torva::sales {

using namespace torva::text::literals;
using catalogue::pole;
namespace fs = std::filesystem;

namespace {

// One packaging card: its code, name, register short name and CENA_D price, its place in the saved
// order, and its record number in the goods cards (shown in the list).
struct Opakowanie {
    std::string kod, nazwa, skrot_2;
    core::Decimal cena;
    int pozycja = 99;  // in the saved order; 99 not yet in it
    std::uint32_t rekord = 0;
};

// What the handler asked the screen to do.
enum class Akcja { Nic, Wyzej, Nizej, Zapisz, Koniec };

// State shared between the screen loop and the key handler; biezaca is the chooser's 1-based entry
// on which the requested action applies.
struct Stan {
    std::vector<Opakowanie> lista;
    Akcja akcja = Akcja::Nic;
    int poprzednia = 0;  // the entry current before the last key
    int biezaca = 1;
};

// A function-local static pointer, null outside the screen, because the chooser's handler
// signature cannot carry a context.
Stan*& stan() {
    static Stan* s = nullptr;
    return s;
}

// One list row: code right-aligned in 5, name padded to 30, price at 10.2, saved position and
// record number; the caller keeps its first 56 characters.
std::string wiersz(const Opakowanie& o) {
    const std::string k("│"_mz);
    return core::pad_left(core::ALLTRIM(o.kod), 5) + k + core::pad_right(o.nazwa, 30) + k + o.cena.str(10, 2) +
           "  " + core::pad_left(std::to_string(o.pozycja), 2) + core::pad_left(std::to_string(o.rekord), 7);
}

// The saved order: code -> position (1, 2, ...).
std::map<long long, int> zapisana_kolejnosc(const std::string& plik) {
    // Codes are compared by their digit value (wartosc_cyfr), so a code stored with different
    // padding still matches; a repeated code keeps its first position.
    std::map<long long, int> m;
    // No OPAK.DBF yet means an empty map, and every item stays at position 99.
    if (!sys::file_exists(sys::resolve_path(plik + ".DBF"))) return m;
    catalogue::UzycieTabeli t("OPAK", plik);
    if (!t.ok()) return m;
    // Positions count only undeleted records, in the table's record sequence: the third undeleted
    // record gets position 3.
    int n = 0;
    for (t.t().go_top(); !t.t().eof(); t.t().skip())
        if (!t.t().deleted()) m.emplace(devices::wartosc_cyfr(pole(t.t(), "KOD")), ++n);
    return m;
}

bool zapisz_kolejnosc(const std::string& plik, const std::vector<Opakowanie>& lista) {
    const fs::path p = sys::resolve_path(plik + ".DBF");
    // Made anew beside the old one, which it replaces whole.
    const fs::path nowy = p.parent_path() / "OPAK.NEW";
    std::error_code ec;
    // A leftover OPAK.NEW from an earlier failed save is removed first; the error code is not
    // checked here.
    sys::remove_file(nowy, ec);
    try {
        auto t = xbase::Table::create(nowy, {{"KOD", 'C', 5, 0}});
        for (const auto& o : lista) {
            t.table->append_blank();
            t.table->set_text(0, core::pad_left(core::ALLTRIM(o.kod), 5));
        }
        t.table->close();
    } catch (const std::exception& e) {
        core::KOMUNIK({std::string("NIE ZAPISANO KOLEJNOŚCI OPAKOWAŃ"_mz), e.what()});
        return false;
    }
    // The old file is only replaced once the new one is fully written and closed; any failure
    // leaves the previous order in place and is reported.
    sys::rename_replace(nowy, p, ec);
    if (ec) {
        core::KOMUNIK({std::string("NIE ZAPISANO KOLEJNOŚCI OPAKOWAŃ"_mz), ec.message()});
        return false;
    }
    return true;
}

// The list to every Posnet register of the shop; stops at the first failure.
void wyslij(const std::vector<Opakowanie>& lista, const devices::ListyUrzadzen& l) {
    // Registers that are not Posnet are skipped; a failed init or a failed record ends the whole
    // send, so later registers keep their old list.
    for (const auto& u : l.kasy) {
        if (!u.posnet()) continue;
        devices::OknoUrzadzen okno({std::string("Przesyłanie opakowań do kasy nr "_mz) + std::to_string(u.slot)});
        if (!devices::INICJUJ_POSNET(devices::kasa_posnet(u))) return;
        const devices::PosnetUchwyt h = core::rs().HLOCALDEVICE;
        // Every packaging record on the register is cleared first; the status is element 1 of the
        // reply, and any nonzero status stops the records that follow.
        long st = std::atol(devices::ELEMENT(devices::POSNET_KASUJ_WSZYSTKIE_OPAK(h), 1).c_str());
        long rekord = 0;
        for (const auto& o : lista) {
            if (st != 0) break;
            std::string kod = core::ALLTRIM(o.kod);
            // The register's name is the code padded with dots to 5 characters, a space, and the
            // trimmed SKROT_2, passed through POL with the arguments 2 and 5.
            std::string nazwa = core::POL(core::pad_right(kod, 5, '.') + " " + core::ALLTRIM(o.skrot_2), 2, 5);
            // Records are numbered 1, 2, ... in list order, and the price goes as whole
            // hundredths: 0.50 is sent as "50".
            st = std::atol(devices::ELEMENT(devices::POSNET_ZAPIS_OPAK(h, ++rekord, nazwa, kod,
                                                                       std::to_string(o.cena.in(2))),
                                            1)
                               .c_str());
        }
        // The connection is closed before the status is checked, so an error report never leaves
        // the register open.
        devices::ZAKONCZ_POSNET();
        if (st != 0) {
            devices::BLEDY_POSNET(st, 0, "OPAKOWANIA_POSNET");
            return;
        }
    }
}

}  // namespace

// Called by the chooser on each key; returns Leave to make the chooser return (the screen loop
// then acts on s.akcja) or GoOn to keep browsing.
int OBSLUGA_OPAKOWANIA_POSNET(int tryb, int pozycja, int) {
    Stan& s = *stan();
    int k = console::console().last_key();
    int przed = s.poprzednia;
    s.poprzednia = pozycja;
    s.biezaca = pozycja;
    // The chooser moves to the first or last entry on Home and End: the
    // entry that was current then moves by one instead.
    if (tryb == console::chooser::Idle && przed > 0 && przed != pozycja) {
        if (k == console::key::Home) {
            s.biezaca = przed;
            s.akcja = Akcja::Wyzej;
            return console::chooser::Leave;
        }
        if (k == console::key::End) {
            s.biezaca = przed;
            s.akcja = Akcja::Nizej;
            return console::chooser::Leave;
        }
    }
    // F5, F10 and Esc are only handled when the chooser passes a key it does not handle itself
    // (the Exception mode).
    if (tryb != console::chooser::Exception) return console::chooser::GoOn;
    if (k == console::key::F5) {
        s.akcja = Akcja::Zapisz;
        return console::chooser::Leave;
    }
    if (k == console::key::F10 || k == console::key::Esc) {
        s.akcja = Akcja::Koniec;
        return console::chooser::Leave;
    }
    return console::chooser::GoOn;
}

// Loads the packaging cards, sorts them, then repeats list chooser rounds until F10 or Esc,
// applying one move or one save after each round.
void OPAKOWANIA_POSNET() {
    core::RunState& r = core::rs();
    const std::string katalog = devices::biezacy_katalog();
    std::optional<devices::ListyUrzadzen> listy = devices::listy_urzadzen(katalog);
    // Without the station's device lists the screen does not open at all.
    if (!listy) return;
    const std::string plik_opak = r.SCIEZKA + "OPAK";
    std::map<long long, int> zapisane = zapisana_kolejnosc(plik_opak);
    Stan s;
    {
        // The goods cards are opened in their own scope, so they are closed again before the
        // screen starts.
        catalogue::UzycieTabeli karty(r.KARTOTEKA, r.SCIEZKA + r.KARTOTEKA);
        if (!karty.ok()) return;
        xbase::Table& t = karty.t();
        t.set_order(0);
        for (t.go_top(); !t.eof(); t.skip()) {
            if (t.deleted() || core::ALLTRIM(pole(t, "RODZAJT")) != "O") continue;
            Opakowanie o;
            o.kod = pole(t, "KOD");
            o.nazwa = core::ALLTRIM(pole(t, "NAZWA"));
            o.skrot_2 = pole(t, "SKROT_2");
            // CENA_D is optional; without it the price keeps its default value.
            int f = t.field_index("CENA_D");
            if (f >= 0) o.cena = core::Decimal::from_field(t, f);
            o.rekord = t.recno();
            // Cards not in the saved order keep position 99, so they sort after every saved entry.
            if (auto it = zapisane.find(devices::wartosc_cyfr(o.kod)); it != zapisane.end()) o.pozycja = it->second;
            s.lista.push_back(o);
        }
    }
    // With no card of kind "O" there is nothing to order; only the message is shown.
    if (s.lista.empty()) {
        core::KOMUNIK({std::string("BRAK OPAKOWAŃ ZWROTNYCH."_mz)});
        return;
    }
    // Name order, then the saved positions (new items last).
    std::stable_sort(s.lista.begin(), s.lista.end(), [](const Opakowanie& a, const Opakowanie& b) { return a.nazwa < b.nazwa; });
    // The sort is stable, so items with the same position (above all the unplaced 99s) keep the
    // name order of the first sort.
    std::stable_sort(s.lista.begin(), s.lista.end(), [](const Opakowanie& a, const Opakowanie& b) { return a.pozycja < b.pozycja; });

    core::SavedArea ekran = core::SAVE_EK(0, 0, 24, 79);
    core::RAMKA(3, 10, 21, 69);
    auto& scr = console::console().screen();
    console::Attr a = console::parse_colour("W+/B");
    scr.put(3, 21, " KOLEJNOŚĆ OPAKOWAŃ NA KASACH POSNET "_mz, a);
    scr.put(4, 12, "  KOD│NAZWA                         │     CENA"_mz, a);
    core::SavedArea hint =
        core::PODPO("HOME:Pozycja wyżej :END:Pozycja niżej :F5:Zapisz i wyślij do kas:F10:Koniec i powrót"_mz, true, true);
    // The handler reads this Stan while list_chooser runs; it is reset to null before the screen
    // is restored.
    stan() = &s;
    int start = 1;
    for (;;) {
        std::vector<std::string> wiersze;
        for (const auto& o : s.lista) wiersze.push_back(wiersz(o).substr(0, 56));
        // Each round starts with no action and no previous entry, so a key from the last round
        // cannot act again.
        s.akcja = Akcja::Nic;
        s.poprzednia = 0;
        console::ListChooserOptions lo;
        lo.colours = "W+/B,N/W";
        lo.start = start;
        lo.handler_fn = OBSLUGA_OPAKOWANIA_POSNET;
        // The chooser returns when the handler says Leave; any other way out leaves the action at
        // Nic, which ends the loop.
        console::list_chooser({5, 12, 20, 67}, wiersze, lo);
        // biezaca is 1-based, so this is the list index of the entry the action applies to.
        std::size_t i = static_cast<std::size_t>(s.biezaca - 1);
        if (s.akcja == Akcja::Wyzej) {
            // The first entry cannot move up and the last cannot move down; the list is redrawn
            // unchanged and the cursor follows the entry's intended place.
            if (i > 0) std::swap(s.lista[i], s.lista[i - 1]);
            start = std::max(1, s.biezaca - 1);
        } else if (s.akcja == Akcja::Nizej) {
            if (i + 1 < s.lista.size()) std::swap(s.lista[i], s.lista[i + 1]);
            start = std::min(static_cast<int>(s.lista.size()), s.biezaca + 1);
        } else if (s.akcja == Akcja::Zapisz) {
            // Positions are renumbered from the current order before saving, so the redrawn rows
            // show 1, 2, ... from the top.
            for (std::size_t n = 0; n < s.lista.size(); ++n) s.lista[n].pozycja = static_cast<int>(n + 1);
            // The list goes to the registers only after the file was saved.
            if (zapisz_kolejnosc(plik_opak, s.lista)) wyslij(s.lista, *listy);
            start = s.biezaca;
        } else {
            break;
        }
    }
    stan() = nullptr;
    core::REST_EK(hint);
    core::REST_EK(ekran);
}

}  // namespace torva::sales
