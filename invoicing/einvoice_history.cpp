/*
 * The FAKTURY records of a period are read afresh by wpisy on every pass of each list, so a
 * sending or a merge shows at once in the next pass. EFAKTURY_ANALIZA_KSEF groups them by session
 * and counts those without a national number. ENTER opens one session's invoices in
 * EFAKTURY_OBSLUGA_WYSYLEK, where F2 sends through wyslij_ponownie and F8 merges the session's
 * status through EFAKTURY_UPO. The print walks the same entries, session after session, in the
 * overview's order.
 */
#include "invoicing/einvoice_history.h"

#include "console/console.h"
#include "console/keys.h"
#include "core/date_dialog.h"
#include "core/print_job.h"
#include "core/screen_kit.h"
#include "core/text_helpers.h"
#include "invoicing/einvoice_client.h"
#include "invoicing/einvoice_writer.h"
#include "sales/loyalty_kit.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "xbase/table.h"

#include <map>
#include <vector>

namespace torva::invoicing {

using namespace text::literals;
namespace key = console::key;

namespace {

// A std::string of the view, so the texts of the screen join string concatenations and lists of
// strings.
std::string M(std::string_view s) { return std::string(s); }

// One FAKTURY record as the lists show it; rekord is its record number, so an action can go back
// to the record itself.
struct Wpis {
    std::uint32_t rekord = 0;
    sys::Date data;
    char czy_v = 'V';
    std::string numer, sesja, element, status, nr_ksef;
};

// Blank when the table lacks the field, so an older table without the e-invoice fields reads as
// never sent.
std::string pole(const xbase::Table& t, const char* nazwa) {
    const int f = t.field_index(nazwa);
    return f < 0 ? std::string() : core::ALLTRIM(t.text(f));
}

// Walks the whole table from its top. A DATA that does not parse becomes a default Date and is
// compared with od and do_ like any other. The remaining fields are read only for the records that
// are kept.
std::vector<Wpis> wpisy(xbase::Table& t, sys::Date od, sys::Date do_) {
    std::vector<Wpis> out;
    for (t.go_top(); !t.eof(); t.skip()) {
        Wpis w;
        w.rekord = t.recno();
        w.data = sys::Date::parse(pole(t, "DATA")).value_or(sys::Date{});
        const std::string v = pole(t, "CZY_V");
        // An empty CZY_V becomes a space, which the lists and the print show as a blank column.
        w.czy_v = v.empty() ? ' ' : v[0];
        // Kind 'U' is always left out; both bounds of the period are inclusive.
        if (w.czy_v == 'U' || w.data < od || w.data > do_) continue;
        w.numer = pole(t, "NUMER");
        w.sesja = pole(t, "N_SESJI");
        w.element = pole(t, "N_ELEMENT");
        w.status = pole(t, "ESTATUS");
        w.nr_ksef = pole(t, "NR_KSEF");
        out.push_back(std::move(w));
    }
    return out;
}

// A number copied to the clipboard, or shown when there is none.
void kopiuj(const std::string& tytul, const std::string& numer) {
    // When do_schowka has no helper, the number itself is shown, so the operator can still copy it
    // by hand.
    if (do_schowka(numer)) core::KOMUNIK({tytul, M("ZOSTAŁ SKOPIOWANY DO SCHOWKA."_mz)}, "W+/B");
    else core::KOMUNIK({tytul, numer, M("SCHOWEK NIE JEST DOSTĘPNY"_mz)}, "W+/B");
}

// core::data_tekst takes a chrono year_month_day, so the Date's parts are passed through as they
// are.
std::string data_tekstu(const sys::Date& d) {
    return core::data_tekst(std::chrono::year_month_day{std::chrono::year(d.year),
                                                        std::chrono::month(static_cast<unsigned>(d.month)),
                                                        std::chrono::day(static_cast<unsigned>(d.day))});
}

// F8: the session's confirmations merged into its invoices.
void EFAKTURY_UPO(xbase::Table& t, const std::string& sesja, const std::string& nip) {
    // The group of unsent invoices has an empty session, so there is nothing to ask the service
    // for.
    if (sesja.empty()) {
        core::KOMUNIK({M("Potwierdzenia UPO można pobrać"_mz), M("tylko dla konkretnej sesji!"_mz)});
        return;
    }
    // wynik starts as the session's number and comes back holding the service's answer. When the
    // connection fails, nothing is merged.
    std::string wynik = sesja;
    if (!EFAKTURY_START_POLACZENIA(nip, {}, 0, &wynik)) return;
    EFAKTURY_SCAL_UPO(t, sesja, EFAKTURY_UPO_DO_TABLICY(wynik));
}

// F2: the invoice sent (again). True when the grouping changed. The header
// is read again here, not taken from the list; the sending decides once more
// under the header's lock.
bool wyslij_ponownie(xbase::Table& t, const Wpis& w, const std::string& nip) {
    // The list may be stale, so the state is decided from the header read again at its record.
    t.go(w.rekord);
    const StanEfaktury stan = stan_efaktury(t);
    if (stan == StanEfaktury::Przeslana) {
        core::KOMUNIK({M("FAKTURA ZOSTAŁA JUŻ PRZESŁANA DO KSEF!"_mz)});
        // An invoice already sent changes the grouping only when its stored session is no longer
        // the one the list showed.
        return pole(t, "N_SESJI") != w.sesja;
    }
    // Only kind, number and date go into the header, as far as EFAKTURY_NAZWA_PLIKU_XML needs
    // them. The XML must already have been written when the invoice was saved.
    NaglowekEfaktury n;
    n.czy_v = w.czy_v;
    n.numer = w.numer;
    n.data = w.data;
    const auto plik = EFAKTURY_NAZWA_PLIKU_XML(n);
    if (!sys::file_exists(plik)) {
        core::KOMUNIK({M("BRAK PLIKU XML FAKTURY !"_mz)});
        return false;
    }
    // A sending begun and never answered goes on without a word: the client
    // asks the service for it first.
    const bool ponownie = stan == StanEfaktury::Odrzucona;
    if (ponownie) {
        const int k = core::KOMUNIK({M("Ponownie przesłana faktura do XSEF"_mz), M("może zostać umieszczona w innej sesji"_mz),
                                     M("i tam bedzie można pobrać jej UPO."_mz), M("Kontynuować [T/N] ?"_mz)},
                                    "W+/B");
        if (k != 'T' && k != 't') return false;
        // The sending expects `faktury` positioned at the invoice's header, so the table goes back
        // to the record after the dialogue.
        t.go(w.rekord);
    }
    // The sending's result is not looked at: true sends the caller back to the overview, which
    // regroups from the table.
    EFAKTURY_START_POLACZENIA(nip, sys::resolve_path(plik), 1, nullptr, std::nullopt, &t, ponownie);
    return true;
}

// ENTER: the invoices of one session.
void EFAKTURY_OBSLUGA_WYSYLEK(xbase::Table& t, sys::Date od, sys::Date do_, const std::string& sesja,
                              const std::string& nip) {
    // wybor outlives the passes, so the cursor stays on the same row after an action.
    int wybor = 0;
    for (;;) {
        std::vector<Wpis> lista;
        for (auto& w : wpisy(t, od, do_))
            if (w.sesja == sesja) lista.push_back(std::move(w));
        std::vector<std::string> wiersze;
        for (const auto& w : lista)
            wiersze.push_back(" " + data_tekstu(w.data) + " " + std::string(1, w.czy_v) + " " + core::pad_right(w.numer, 10) +
                              " " + core::pad_right(w.status, 3) + " " + w.nr_ksef);
        const auto hint = core::PODPO("F2:Wysłanie faktury do KSEF :F5:Kopiuj numer :F8:Pobranie potwierdzeń:F10:Rezygnacja "_mz,
                                      true, true);
        const int k = sales::lojalnosc::lista(8, 2, 18, 77, M("    DATA    V  NUMER      STAT.  NUMER KSEF"_mz), wiersze, wybor,
                                   {key::F2, key::F5, key::F8});
        core::REST_EK(hint);
        // A key of 0 from the list is taken as leaving, like Esc and F10.
        if (k == key::Esc || k == key::F10 || k == 0) return;
        // F8 needs only the session, so it works even when the list is empty.
        if (k == key::F8) {
            EFAKTURY_UPO(t, sesja, nip);
            continue;
        }
        if (lista.empty()) continue;
        // The clamp keeps the cursor in range when the list has shrunk since the last pass.
        const Wpis& w = lista[static_cast<std::size_t>(std::clamp(wybor, 0, static_cast<int>(lista.size()) - 1))];
        if (k == key::F5) {
            if (w.nr_ksef.empty()) core::KOMUNIK({M("BRAK NUMERU KSEF FAKTURY !!!"_mz)});
            else kopiuj(M("NUMER KSEF WYBRANEJ FAKTURY"_mz), w.nr_ksef);
        } else if (k == key::F2) {
            // When the grouping has changed, the session list is stale, so control goes back to
            // the overview.
            if (wyslij_ponownie(t, w, nip)) return;
        }
    }
}

// The title is on row 0 and the page number from column 68; entries start on row 2.
void WYDRUK_WYSYLEK_DO_KSEF_TYTUL(int strona, sys::Date od, sys::Date do_) {
    core::druk_at(0, 0, M("WYSYŁKI DO KSEF W OKRESIE OD "_mz) + data_tekstu(od) + " DO " + data_tekstu(do_));
    core::druk_at(0, 68, "Strona nr " + std::to_string(strona));
}

// F2: the sendings of the period, session after session; 60 lines a page.
void WYDRUK_WYSYLEK_DO_KSEF(xbase::Table& t, sys::Date od, sys::Date do_, const std::vector<std::string>& sesje) {
    if (!core::DRUKARKA()) return;
    const auto wszystkie = wpisy(t, od, do_);
    int strona = 1, wiersz = 2;
    WYDRUK_WYSYLEK_DO_KSEF_TYTUL(strona, od, do_);
    const std::string kreska = "+" + std::string(12, '-') + "+---+" + std::string(12, '-') + "+-----+" + std::string(40, '-') + "+";
    // Prints on rows 2 to 59. Once 58 lines have filled a page, the next line ejects it, prints
    // the next page's title and lands on row 2.
    auto linia = [&](const std::string& s) {
        if (wiersz >= 60) {
            core::druk_eject();
            WYDRUK_WYSYLEK_DO_KSEF_TYTUL(++strona, od, do_);
            wiersz = 2;
        }
        core::druk_at(wiersz++, 0, s);
    };
    for (const auto& sesja : sesje) {
        linia("");
        // The empty session stands for the invoices never sent.
        linia(sesja.empty() ? M(" FAKTURY NIE WYSŁANE DO KSEF"_mz) : " SESJA: " + sesja);
        linia(kreska);
        linia(M("| DATA FAKT.  V    NUMER    STAT.             NUMER KSEF"_mz));
        linia(kreska);
        for (const auto& w : wszystkie) {
            if (w.sesja != sesja) continue;
            linia("| " + data_tekstu(w.data) + " | " + std::string(1, w.czy_v) + " | " + core::pad_right(w.numer, 10) +
                  " | " + core::pad_right(w.status, 3) + " | " + core::pad_right(w.nr_ksef, 38) + " |");
            // Checked after each invoice's row; when it is interrupted, the print ends at once
            // through KDRUK and the remaining sessions are not printed.
            if (core::PRZERWAC()) {
                core::KDRUK();
                return;
            }
        }
        linia(kreska);
    }
    core::KDRUK();
}

}  // namespace

// The map is ordered by session text, so the empty session of unsent invoices comes first. first
// counts the invoices, second those without a national number; razem and bez are the totals shown
// in the list's footer.
void EFAKTURY_ANALIZA_KSEF(xbase::Table& t, sys::Date od, sys::Date do_, const std::string& nip) {
    int wybor = 0;
    for (;;) {
        std::map<std::string, std::pair<int, int>> grupy;  // session -> invoices, without a national number
        int razem = 0, bez = 0;
        for (const auto& w : wpisy(t, od, do_)) {
            auto& g = grupy[w.sesja];
            ++g.first;
            ++razem;
            if (w.nr_ksef.empty()) {
                ++g.second;
                ++bez;
            }
        }
        // Also reached on a later pass when no record of the period is left.
        if (grupy.empty()) {
            core::KOMUNIK({M("BRAK FAKTUR W OKRESIE !"_mz)});
            return;
        }
        std::vector<std::string> sesje, wiersze;
        for (const auto& [s, g] : grupy) {
            sesje.push_back(s);
            wiersze.push_back(" " + core::pad_right(s.empty() ? M("FAKTURY NIE WYSŁANE DO KSEF"_mz) : s, 36) +
                              core::pad_left(std::to_string(g.first), 9) + core::pad_left(std::to_string(g.second), 9));
        }
        const auto hint = core::PODPO("ENTER:Lista faktur w danej sesji :F2:Wydruk  :F5:Kopiuj numer sesji :F10:Rezygnacja"_mz,
                                      true, true);
        const int k = sales::lojalnosc::lista(6, 8, 20, 71, M(" NUMER REFERENCYJNY SESJI                 FAKTURY  BEZ UPO"_mz),
                                   wiersze, wybor, {key::Enter, key::F2, key::F5},
                                   M(" RAZEM FAKTUR:"_mz) + std::string(32, ' ') + core::pad_left(std::to_string(razem), 9) +
                                       core::pad_left(std::to_string(bez), 9));
        core::REST_EK(hint);
        if (k == key::Esc || k == key::F10 || k == 0) return;
        // sesje holds the sessions in the same order as wiersze, so the clamped cursor picks the
        // session of the highlighted row.
        const std::string& sesja = sesje[static_cast<std::size_t>(std::clamp(wybor, 0, static_cast<int>(sesje.size()) - 1))];
        if (k == key::F5) {
            if (sesja.empty()) core::KOMUNIK({M("BRAK NUMERU SESJI !!!"_mz)});
            else kopiuj(M("NUMER WYBRANEJ SESJI"_mz), sesja);
        } else if (k == key::F2) {
            // The print covers every session of the period, not only the highlighted one.
            WYDRUK_WYSYLEK_DO_KSEF(t, od, do_, sesje);
        } else if (k == key::Enter) {
            EFAKTURY_OBSLUGA_WYSYLEK(t, od, do_, sesja, nip);
        }
    }
}

}  // namespace torva::invoicing
