/*
 * Monitors today's sales of the shops on the link list. odswiez_sklepy fills each shop's row after
 * switching to that shop: it takes today's record of GODZINY when that record is complete, and
 * otherwise counts today's receipt lines of HISTORIA, the whole day the first time and only the
 * appended records afterwards. oznacz_zmienione compares each shop's HISTORIA size and GODZINY
 * write time with those stored at the last read, so that only changed rows are read again.
 * LACZNIE_ZIREZU shows the list and refreshes it whenever no key is pressed for 3 s; in continuous
 * mode ("T") it also runs the shops' readings every chosen number of minutes and holds a .AKT
 * marker for other stations. The band screens fold the 24 hour slots into bands through
 * pasmo_slotu.
 */
#include "statistics/current_sales.h"

#include "console/colour.h"
#include "console/console.h"
#include "console/form.h"
#include "console/keys.h"
#include "core/close_data.h"
#include "core/date_dialog.h"
#include "core/dates.h"
#include "core/presence.h"
#include "core/run_state.h"
#include "core/screen_kit.h"
#include "core/shops.h"
#include "core/table_access.h"
#include "core/text_helpers.h"
#include "devices/sales_readback.h"
#include "devices/sales_view.h"
#include "sales/shop_sales.h"
#include "statistics/accent_list.h"
#include "statistics/report_kit.h"
#include "statistics/shop_loop.h"
#include "statistics/shop_records.h"
#include "sys/clock.h"
#include "sys/files.h"
#include "sys/mazovia.h"
#include "sys/share.h"
#include "xbase/table.h"
#include "xbase/work_area.h"

#include <algorithm>
#include <fstream>

namespace torva::statistics {

using namespace text::literals;
using core::Decimal;

namespace {

namespace key = console::key;

const std::string kKreskaMon(std::string("│"_mz));

console::Attr kolor_mon(const char* k) { return console::parse_colour(k); }

// A field missing from the table (index below 0) reads as a default Decimal, so older table
// layouts do not fail.
Decimal liczba_mon(const xbase::Table& t, int f) { return f < 0 ? Decimal() : Decimal::from_field(t, f); }

std::uint64_t rozmiar_historii(const std::string& sciezka) {
    std::error_code ec;
    const auto p = sys::resolve_path(sciezka + "HISTORIA.DBF");
    const auto n = std::filesystem::file_size(p, ec);
    // 0 when the file cannot be measured; oznacz_zmienione treats a size of 0 as unknown rather
    // than as a change.
    return ec ? 0 : n;
}

// GODZINY.DBF's last change, to the file system's own precision: the
// import rewrites today's record in place, the size staying the same.
std::int64_t zmiana_godzin(const std::string& sciezka) {
    std::error_code ec;
    const auto t = std::filesystem::last_write_time(sys::resolve_path(sciezka + "GODZINY.DBF"), ec);
    // 0 on error; a missing GODZINY.DBF therefore keeps comparing equal to a stored 0.
    return ec ? 0 : static_cast<std::int64_t>(t.time_since_epoch().count());
}

// A change this recent may be followed, within the file system clock's
// tick, by another that leaves the time as it is.
bool swieza_zmiana(std::int64_t zmiana) {
    using Zegar = std::filesystem::file_time_type::clock;
    // Both values are counts in the file clock's own ticks, so one second is converted into those
    // ticks before comparing. A time of 0, meaning unread, is never fresh.
    const auto teraz = static_cast<std::int64_t>(Zegar::now().time_since_epoch().count());
    const auto sekunda = std::chrono::duration_cast<Zegar::duration>(std::chrono::seconds(1)).count();
    return zmiana != 0 && teraz - zmiana < sekunda;
}

enum class OtwarcieMon { BezIndeksu, ZIndeksemCicho, ZIndeksem };

// A shop table opened shared with its index, quietly, in a free area; or,
// `bez_indeksu`, read-only without its index files, to be read in record
// order: reading an index file at every open costs more than the lines read.
// Such an open writes nothing (nor could it: the file is open for reading
// only), leaves the other stations' writes and appends free, and does not
// wait: a table held exclusively keeps the shop's figures until the next
// refresh, as any table that does not open.
// With its index quietly, a missing index file gives nothing and sets
// `brak_indeksu`; with its index (not quietly), it is said as any open says it.
xbase::Table* otworz_mon(const std::string& plik, const std::string& alias, OtwarcieMon jak, bool* brak_indeksu = nullptr) {
    auto& wa = core::obszary();
    // Any table still open under the alias is closed first, so each call starts from a fresh open.
    if (int a = wa.area_of(alias)) wa.close(a);
    wa.select(0);
    const auto dbf = sys::resolve_path(plik + ".DBF");
    // A missing table gives nothing, without a message.
    if (!sys::file_exists(dbf)) return nullptr;
    if (jak == OtwarcieMon::BezIndeksu) {
        if (core::INDEKSOWANIE(core::rs().SCIEZKA)) return nullptr;
        xbase::TableOptions o;
        o.shared = true;
        o.read_only = true;
        o.open_index = false;
        return wa.use(dbf, o, alias) == sys::OpenStatus::Ok ? bez_usunietych(wa.table()) : nullptr;
    }
    // The quiet mode checks for missing files before opening, instead of letting the open report
    // them.
    if (jak == OtwarcieMon::ZIndeksemCicho && !brak_pliku_tabeli(plik).empty()) {
        if (brak_indeksu) *brak_indeksu = true;
        return nullptr;
    }
    core::OpcjeOtwarcia o = jak == OtwarcieMon::ZIndeksemCicho ? core::otwarcie_w_tle() : core::OpcjeOtwarcia{};
    o.alias = alias;
    o.indeks = true;
    return otworz_raport(plik, o);
}

void zamknij_mon(const std::string& alias) {
    auto& wa = core::obszary();
    if (int a = wa.area_of(alias)) wa.close(a);
}

// Clears the figures and also the incremental state of the history count (receipt keys, record
// count and last record bytes), so the next history read counts the whole day again. The shop's
// identity and the z_historii flag are left alone.
void zeruj(SklepMonitora& s) {
    s.sprzedaz = Decimal(0, 2);
    s.karty = Decimal(0, 2);
    s.ile_kart = s.klienci = 0;
    s.godzina.clear();
    s.sprzedaz_slotu.fill(Decimal(0, 2));
    s.klienci_slotu.fill(0);
    s.paragony.clear();
    s.rekordy = 0;
    s.ostatni_rekord.clear();
}

enum class Godziny { Brak, Wziete, Niepelne };

// Today's record of GODZINY with a last receipt time. The table is read
// without its index, from its last record back: the day's first import
// appends the day's record, so today's is among the last ones; a table
// without it (a year of records, a few hundred) is read through, which
// costs less than opening its index.
// The import writes the time at each receipt and the day's sums at the end
// of each register file: a record with a time whose customers are none, or
// fewer than the shop's figures already count, is caught in between and is
// not taken (Niepelne).
Godziny z_godzin(SklepMonitora& s, const std::string& dzis) {
    // Opened afresh and closed at the end of each call, so the table is never held between
    // refreshes.
    xbase::Table* g = otworz_mon(core::rs().SCIEZKA + "GODZINY", "G_MON", OtwarcieMon::BezIndeksu);
    if (!g) return Godziny::Brak;
    const int fd = g->field_or_throw("DATA");
    bool dzisiejszy = false;
    // Stops at the first record from the end with today's date. With an empty table the loop does
    // not run; after record 1 the unsigned counter reaches 0 and the loop ends.
    for (std::uint32_t r = g->record_count(); r >= 1 && !dzisiejszy; --r) {
        g->go(r);
        dzisiejszy = !g->eof() && !g->deleted() && g->raw(fd) == dzis;
    }
    Godziny jest = Godziny::Brak;
    if (dzisiejszy) {
        const std::string godz = core::ALLTRIM(g->text(g->field_or_throw("GODZINA")));
        const long klienci = liczba_mon(*g, g->field_index("KLIENCI_24")).in(0);
        // When the record has a time but 110 customers while the row already counts 120, it is
        // Niepelne and the figures already held stay. A record with an empty time is Brak, as if
        // there were no record.
        if (!godz.empty() && (klienci <= 0 || klienci < s.klienci)) {
            jest = Godziny::Niepelne;
        } else if (!godz.empty()) {
            jest = Godziny::Wziete;
            // The record replaces the figures completely. Clearing z_historii below makes the next
            // history count start from the whole day.
            zeruj(s);
            s.sprzedaz = liczba_mon(*g, g->field_index("GODZINA_24"));
            s.klienci = klienci;
            s.karty = liczba_mon(*g, g->field_index("KARTY"));
            s.ile_kart = liczba_mon(*g, g->field_index("ILE_KART")).in(0);
            s.godzina = godz;
            for (int k = 0; k < 24; ++k) {
                // Slot k comes from the fields GODZINA_k and KLIENCI_k for k from 0 to 23; a
                // missing field counts as zero.
                s.sprzedaz_slotu[static_cast<std::size_t>(k)] = liczba_mon(*g, g->field_index("GODZINA_" + std::to_string(k)));
                s.klienci_slotu[static_cast<std::size_t>(k)] = liczba_mon(*g, g->field_index("KLIENCI_" + std::to_string(k))).in(0);
            }
            s.z_historii = false;
        }
    }
    zamknij_mon("G_MON");
    return jest;
}

// The fields of HISTORIA that the count reads.
struct PolaHistorii {
    int data, kasa, godzina, paragon, ster, wartosc, karta;
    // A missing field throws, so a history without any of these fields cannot be counted.
    explicit PolaHistorii(const xbase::Table& h)
        : data(h.field_or_throw("DATA")),
          kasa(h.field_or_throw("KASA")),
          godzina(h.field_or_throw("GODZINA")),
          paragon(h.field_or_throw("PARAGON")),
          ster(h.field_or_throw("STER")),
          wartosc(h.field_or_throw("WARTOSC")),
          karta(h.field_or_throw("KARTA")) {}
};

// One of today's receipt lines (not deleted) into the shop's figures: the
// first line of a receipt (register, receipt number and time) counts a
// customer in its slot, the first card line of a receipt a card receipt;
// a line with an empty STER adds its value.
void licz_linie(SklepMonitora& s, const xbase::Table& h, const PolaHistorii& f) {
    const std::string_view lg = h.raw(f.godzina);
    std::string klucz;
    klucz.reserve(16);
    // A receipt is identified by register, receipt number and time taken together; the same
    // receipt number at another register or time counts as another customer.
    klucz.append(h.raw(f.kasa)).append(h.raw(f.paragon)).append(lg);
    const auto [it, nowy] = s.paragony.try_emplace(std::move(klucz), false);
    // The slot, 1 to 24, becomes an index from 0 to 23.
    const auto slot = static_cast<std::size_t>(slot_godziny(lg) - 1);
    if (nowy) {
        ++s.klienci;
        ++s.klienci_slotu[slot];
        // The latest time is kept by comparing texts, which orders correctly for fixed-width hhmm:
        // "0905" is later than "0859".
        if (std::string godz = core::ALLTRIM(lg); godz > s.godzina) s.godzina = std::move(godz);
    }
    const bool karta = h.raw(f.karta) == "*";
    // The map's flag marks a receipt already counted as a card receipt, so a receipt with several
    // card lines adds 1 to ile_kart only once.
    if (karta && !it->second) {
        it->second = true;
        ++s.ile_kart;
    }
    // Only lines with an empty STER add value, to the day, to the slot and, when paid by card, to
    // the card sum.
    if (core::ALLTRIM(h.raw(f.ster)).empty()) {
        const Decimal w = liczba_mon(h, f.wartosc);
        s.sprzedaz += w;
        s.sprzedaz_slotu[slot] += w;
        if (karta) s.karty += w;
    }
}

// The whole of today from the history, on its index of receipts: today's
// lines up to record `n` (those appended since the count of records are
// left to the next refresh).
void cala_historia(SklepMonitora& s, xbase::Table& h, const std::string& dzis, std::uint32_t n) {
    zeruj(s);
    const PolaHistorii f(h);
    linie_dnia(h, dzis, [&](const xbase::Table& x) {
        // Records past `n` are skipped so that the count matches the `rekordy` and
        // `ostatni_rekord` stored after it.
        if (x.recno() <= n) licz_linie(s, x, f);
    });
}

// The lines appended since the last count, records rekordy + 1 to `n` in
// record order, today's of them counted.
void nowe_linie(SklepMonitora& s, xbase::Table& h, const std::string& dzis, std::uint32_t n) {
    const PolaHistorii f(h);
    // Starts just after the last counted record. A table shorter than expected ends the loop at
    // end of file.
    for (std::uint32_t r = s.rekordy + 1; r <= n; ++r) {
        h.go(r);
        if (h.eof()) break;
        if (!h.deleted() && h.raw(f.data) == dzis) licz_linie(s, h, f);
    }
}

// Today's receipt lines of the history. The first count reads the whole day
// on the index; a later one only the records appended since, in record
// order without the index, unless the history was packed meanwhile (its
// oldest lines removed: fewer records, or the last record counted is no
// longer where it was), which the whole day is then counted again for.
bool z_historii(SklepMonitora& s, const std::string& dzis) {
    // The incremental path is taken only after a whole-day count of at least one record.
    if (s.z_historii && s.rekordy > 0) {
        xbase::Table* h = otworz_mon(core::rs().SCIEZKA + "HISTORIA", "H_MON", OtwarcieMon::BezIndeksu);
        if (!h) return false;
        const std::uint32_t n = h->record_count();
        // The record at the old count must still hold the bytes stored for it. After a pack that
        // removed 20 old lines, 1000 counted records may have become 980 (n < rekordy) or be
        // shifted, and either way the whole day is counted again.
        bool na_miejscu = n >= s.rekordy;
        if (na_miejscu) {
            h->go(s.rekordy);
            na_miejscu = !h->eof() && h->record_bytes() == s.ostatni_rekord;
        }
        if (na_miejscu) {
            nowe_linie(s, *h, dzis, n);
            // The last record's bytes and the count are moved forward only when records were
            // appended.
            if (n > s.rekordy) {
                h->go(n);
                s.ostatni_rekord = std::string(h->record_bytes());
                s.rekordy = n;
            }
            zamknij_mon("H_MON");
            return true;
        }
        zamknij_mon("H_MON");
    }
    // The whole-day count needs the index; a missing index file sets brak_indeksu on the row
    // instead of giving a message.
    xbase::Table* h = otworz_mon(core::rs().SCIEZKA + "HISTORIA", "H_MON", OtwarcieMon::ZIndeksemCicho, &s.brak_indeksu);
    if (!h) {
        zamknij_mon("H_MON");
        return false;
    }
    const std::uint32_t n = h->record_count();
    cala_historia(s, *h, dzis, n);
    s.z_historii = true;
    s.rekordy = n;
    // With no records, `ostatni_rekord` stays as cleared by the count and `rekordy` stays 0, so
    // the next call counts the whole day again.
    if (n > 0) {
        h->go(n);
        s.ostatni_rekord = std::string(h->record_bytes());
    }
    zamknij_mon("H_MON");
    return true;
}

std::string czas_pokaz(const std::string& hhmm) {
    // "0905" becomes "09:05"; anything other than 4 characters shows as 5 blanks.
    return hhmm.size() == 4 ? hhmm.substr(0, 2) + ":" + hhmm.substr(2) : std::string(5, ' ');
}

}  // namespace

// A full hour ends its own slot, and any minute after it starts the next: "0900" is slot 9, "0901"
// slot 10, "2359" slot 24 and "0000" slot 1. A short time is zero-padded on the left first, so
// "905" becomes "0905", slot 10.
int slot_godziny(std::string_view hhmm) {
    std::string t = core::ALLTRIM(hhmm);
    if (t.size() < 4) t = core::pad_left(t, 4, '0');
    const int hh = std::clamp((t[0] - '0') * 10 + (t[1] - '0'), 0, 23);
    const bool pelna = t[2] == '0' && t[3] == '0';
    return pelna ? std::max(hh, 1) : hh + 1;
}

// Slots 1 to 6 (up to 6:00) share band 1; slot 7 is band 2, up to slot 24 as band 19.
int pasmo_slotu(int slot) { return slot <= 6 ? 1 : slot - 5; }

std::string etykieta_pasma(int pasmo) {
    if (pasmo <= 1) return "   do    6.00";
    const int do_ = pasmo + 5;
    // Band 2 gives do_ = 7, labelled " 6.01 -  7.00".
    return core::pad_left(std::to_string(do_ - 1), 2) + ".01 - " + core::pad_left(std::to_string(do_), 2) + ".00";
}

// One row per shop of the link list, in that list's order, with every figure zero.
std::vector<SklepMonitora> sklepy_monitora() {
    std::vector<SklepMonitora> out;
    for (const SklepPetli& s : sklepy_listy(ListaSklepow::Lacznosc)) {
        SklepMonitora m;
        m.numer = s.numer;
        m.nazwa = s.nazwa;
        m.pozycja = s.pozycja;
        out.push_back(std::move(m));
    }
    return out;
}

void odswiez_sklepy(std::vector<SklepMonitora>& sklepy, const std::string& dzis, std::optional<std::size_t> jeden) {
    const int byl = core::rs().NRMAG;
    for (std::size_t i = 0; i < sklepy.size(); ++i) {
        SklepMonitora& s = sklepy[i];
        // With `jeden` given, only that row is considered.
        if (jeden && *jeden != i) continue;
        if (!s.odswiez) continue;
        // The mark is cleared before reading, so a shop that cannot be switched to or read is not
        // tried again until oznacz_zmienione marks it.
        s.odswiez = false;
        // ZMIENNE switches the current shop, and SCIEZKA below is taken after it; the shop in use
        // before is restored at the end.
        if (!core::ZMIENNE(s.numer)) continue;
        const std::string& sciezka = core::rs().SCIEZKA;
        // The size and write time are taken before reading, so a change made during the read
        // differs from them at the next check and causes another read.
        const std::uint64_t rozmiar = rozmiar_historii(sciezka);
        const std::int64_t zmiana = zmiana_godzin(sciezka);
        s.ponow = false;
        s.brak_indeksu = false;
        const Godziny g = z_godzin(s, dzis);
        bool wziete = g == Godziny::Wziete;
        // A GODZINY record written within the last second may be rewritten without its time
        // changing, so the row is read again at the next check.
        if (wziete && swieza_zmiana(zmiana)) s.ponow = true;
        if (g == Godziny::Niepelne) {
            // The last whole figures stay; without any, today's history counts.
            s.ponow = true;
            // When the row already holds customers, those figures stay as they are; a row still
            // empty is counted from the history instead.
            wziete = s.klienci > 0 || z_historii(s, dzis);
        } else if (!wziete) {
            wziete = z_historii(s, dzis);
        }
        // Without its history index the row is zeroed, and wiersz_monitora marks it with "!".
        if (s.brak_indeksu) zeruj(s);
        // A failed read keeps the old baseline, so the row is marked again at every check for as
        // long as the files differ from it.
        if (wziete || s.brak_indeksu) {
            s.rozmiar = rozmiar;
            s.zmiana_godzin = zmiana;
        }
    }
    if (byl > 0) core::ZMIENNE(byl);
}

// Sums every shop. The latest time is the largest text, as in licz_linie; brak_indeksu and the
// incremental fields stay at their defaults.
SklepMonitora razem(const std::vector<SklepMonitora>& sklepy) {
    SklepMonitora r;
    for (const auto& s : sklepy) {
        r.sprzedaz += s.sprzedaz;
        r.karty += s.karty;
        r.ile_kart += s.ile_kart;
        r.klienci += s.klienci;
        r.godzina = std::max(r.godzina, s.godzina);
        for (std::size_t k = 0; k < 24; ++k) {
            r.sprzedaz_slotu[k] += s.sprzedaz_slotu[k];
            r.klienci_slotu[k] += s.klienci_slotu[k];
        }
    }
    return r;
}

std::string wiersz_monitora(const SklepMonitora& s) {
    const Decimal klienci = Decimal::whole(s.klienci);
    // The fields fall exactly into kKolumnyMonitora's spans, 1 to 70 counting the separators: name
    // 1–19, sales 21–30, cards 32–39, card count 41–48, customers 50–56, basket 58–64, time 66–70.
    // The zero-padded list position ends the text.
    return (s.brak_indeksu ? "!" : " ") + core::pad_right(s.nazwa, 19).substr(0, 19) + kKreskaMon + devices::obraz_z(s.sprzedaz, "999 999.99") + kKreskaMon +
           devices::obraz_z(s.karty, "99999.99") + kKreskaMon + devices::obraz_z(Decimal::whole(s.ile_kart), "9999999 ") + kKreskaMon +
           devices::obraz_z(klienci, "999999 ") + kKreskaMon + devices::obraz_z(Decimal::divide(s.sprzedaz, klienci, 2), "9999.99") +
           kKreskaMon + czas_pokaz(s.godzina) + core::pad_left(std::to_string(s.pozycja), 5, '0');
}

bool oznacz_zmienione(std::vector<SklepMonitora>& sklepy) {
    bool jest = false;
    for (auto& s : sklepy) {
        // Each shop is checked through its own directory without switching to it, which is cheaper
        // than a refresh.
        const std::string sciezka = "S_" + s.numer + "/";
        const std::uint64_t r = rozmiar_historii(sciezka);
        // A row is marked when a retry was asked for, when a known history size (above 0) differs,
        // or when GODZINY's write time differs.
        if (s.ponow || (r > 0 && r != s.rozmiar) || zmiana_godzin(sciezka) != s.zmiana_godzin) {
            s.odswiez = true;
            jest = true;
        }
    }
    return jest;
}

std::optional<DzienPasmami> LADUJ_DANE(const std::vector<SklepMonitora>& sklepy, const std::string& data) {
    DzienPasmami d;
    const int byl = core::rs().NRMAG;
    bool ok = true;
    for (const auto& s : sklepy) {
        // A shop that cannot be switched to is left out, so the result may have fewer rows than
        // `sklepy`.
        if (!core::ZMIENNE(s.numer)) continue;
        xbase::Table* g = otworz_mon(core::rs().SCIEZKA + "GODZINY", "G_DZIEN", OtwarcieMon::ZIndeksem);
        // A shop whose GODZINY does not open aborts the whole day, and nothing is returned.
        if (!g) {
            ok = false;
            break;
        }
        std::array<Decimal, kPasma> sp{};
        std::array<long, kPasma> kl{};
        // A shop without a record of that day still gets its row of zeros.
        if (rekord_dnia(*g, data))
            for (int k = 1; k <= 24; ++k) {
                const std::size_t b = static_cast<std::size_t>(pasmo_slotu(k) - 1);
                // Slot k takes the fields GODZINA_(k-1) and KLIENCI_(k-1) and adds them to its
                // band.
                sp[b] += liczba_mon(*g, g->field_index("GODZINA_" + std::to_string(k - 1)));
                kl[b] += liczba_mon(*g, g->field_index("KLIENCI_" + std::to_string(k - 1))).in(0);
            }
        zamknij_mon("G_DZIEN");
        d.nazwy.push_back(s.nazwa);
        d.sprzedaz.push_back(sp);
        d.klienci.push_back(kl);
    }
    if (byl > 0) core::ZMIENNE(byl);
    if (!ok) return std::nullopt;
    return d;
}

std::vector<std::string> wiersze_pasm(const std::array<Decimal, kPasma>& sprzedaz, const std::array<long, kPasma>& klienci) {
    std::vector<std::string> w;
    for (int b = 1; b <= kPasma; ++b) {
        const Decimal s = sprzedaz[static_cast<std::size_t>(b - 1)], k = Decimal::whole(klienci[static_cast<std::size_t>(b - 1)]);
        w.push_back(etykieta_pasma(b) + kKreskaMon + devices::obraz_z(s, "9 999 999.99") + kKreskaMon +
                    devices::obraz_z(k, "9999999") + kKreskaMon + devices::obraz_z(Decimal::divide(s, k, 2), "9999.99"));
    }
    return w;
}

// Times in seconds. When a reading ends at 1000 with a 5-minute period, the next is due at 1300.
// If the refresh after it only ends at 1350, the next reading is set to 1370, so readings never
// start late in a burst.
std::int64_t nastepny_odczyt(std::int64_t koniec_odczytu, std::int64_t koniec_odswiezania, int okres_minut) {
    const std::int64_t nastepny = koniec_odczytu + static_cast<std::int64_t>(okres_minut) * 60;
    return koniec_odswiezania > nastepny ? koniec_odswiezania + 20 : nastepny;
}

std::optional<Znacznik> odczyt_innej_stacji() {
    std::vector<std::filesystem::path> pliki;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec)) {
        std::string n = e.path().filename().string();
        std::string u = n;
        std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        // The extension is matched in upper case, so ".akt" is found as well.
        if (u.size() > 4 && u.substr(u.size() - 4) == ".AKT") pliki.push_back(e.path());
    }
    std::sort(pliki.begin(), pliki.end());
    std::optional<Znacznik> out;
    for (const auto& p : pliki) {
        // A marker that erase_if_free removes is skipped. The loop keeps going after a marker has
        // been read, so every other marker gets that same attempt.
        if (sys::erase_if_free(p)) continue;
        if (out) continue;
        std::ifstream f(p, std::ios::binary);
        std::string t((std::istreambuf_iterator<char>(f)), {});
        // The marker's layout as ZnacznikOdczytu::pisz writes it: the station in the first 8
        // characters, the time after them.
        out = Znacznik{core::ALLTRIM(t.substr(0, std::min<std::size_t>(8, t.size()))), t.size() > 8 ? core::ALLTRIM(t.substr(8)) : ""};
    }
    return out;
}

std::optional<Lacze> zajete_lacze() {
    if (!sys::file_exists(sys::resolve_path("LACZA.DBF"))) return std::nullopt;
    {
        auto wy = xbase::Table::open(sys::resolve_path("LACZA.DBF"), {.shared = false, .open_index = false});
        // The braces end the exclusive open before the same file is opened shared.
        if (wy.table) return std::nullopt;  // nobody has it open: no link is held
    }
    auto t = xbase::Table::open(sys::resolve_path("LACZA.DBF"), {.shared = true, .read_only = false, .open_index = false}).table;
    if (!t) return std::nullopt;
    std::optional<Lacze> out;
    for (t->go_top(); !t->eof() && !out; t->skip()) {
        // A record that can be locked is held by nobody and is unlocked again; the first record
        // that cannot be locked is the link in use, and the scan stops there.
        if (t->lock_record() == xbase::LockStatus::Ok) {
            t->unlock_all();
            continue;
        }
        const int fv = t->field_index("VEDUV"), fs = t->field_index("STACJA");
        // Missing VEDUV or STACJA fields give empty texts.
        out = Lacze{fv < 0 ? "" : core::ALLTRIM(t->text(fv)), fs < 0 ? "" : core::ALLTRIM(t->text(fs))};
    }
    t->unlock_all();
    t->close();
    return out;
}

}  // namespace torva::statistics

// ---------------------------------------------------------------------------
// The screens.

namespace torva::statistics {

namespace {

// The column spans of the monitor's rows and how each sorts: the shop
// column keeps the shop order, sales to basket descending by their text
// (ties in shop order), the time ascending.
const std::vector<KolumnaListy> kKolumnyMonitora{
    {1, 19},
    {21, 10, Porzadek::Malejaco},
    {32, 8, Porzadek::Malejaco},
    {41, 8, Porzadek::Malejaco},
    {50, 7, Porzadek::Malejaco},
    {58, 7, Porzadek::Malejaco},
    {66, 5, Porzadek::Rosnaco},
};

// The totals line, laid out like wiersz_monitora's columns from sales onward, without a name or
// time.
std::string wiersz_sum(const SklepMonitora& r) {
    const Decimal k = Decimal::whole(r.klienci);
    return devices::obraz_z(r.sprzedaz, "999 999.99") + kKreskaMon + devices::obraz_z(r.karty, "99999.99") + kKreskaMon +
           devices::obraz_z(Decimal::whole(r.ile_kart), "9999999 ") + kKreskaMon + devices::obraz_z(k, "999999 ") + kKreskaMon +
           devices::obraz_z(Decimal::divide(r.sprzedaz, k, 2), "9999.99");
}

// One band view (P_J_D and POKAZ_GODZINAMI): the 19 bands, their running
// sums from the top to the cursor, Enter handed back.
int lista_pasm(const std::vector<std::string>& wiersze, const std::string& tytul, const std::array<Decimal, kPasma>& sp,
               const std::array<long, kPasma>& kl, std::vector<int> klawisze, int* kursor_pasma = nullptr) {
    auto& ekran = console::console().screen();
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    core::RAMKA(0, 18, 23, 61, ro);
    ekran.put(0, 20, tytul, kolor_mon("GR+/B"));
    ekran.put(1, 19, std::string("  OKRES CZASU│    SPRZEDAŻ│KLIENCI│ KOSZYK"_mz), kolor_mon("B/W*"));
    // The day's totals under the running sums.
    Decimal dzien(0, 2);
    long klienci_dnia = 0;
    for (std::size_t i = 0; i < kPasma; ++i) {
        dzien += sp[i];
        klienci_dnia += kl[i];
    }
    ekran.put(22, 19,
              std::string("Dzień razem  "_mz) + kKreskaMon + devices::obraz_z(dzien, "9 999 999.99") + kKreskaMon +
                  devices::obraz_z(Decimal::whole(klienci_dnia), "9999999") + kKreskaMon +
                  devices::obraz_z(Decimal::divide(dzien, Decimal::whole(klienci_dnia), 2), "9999.99"),
              kolor_mon("GR+/B"));
    UkladListy u;
    u.gora = 2;
    u.lewa = 19;
    u.wierszy = kPasma;
    u.szerokosc = 42;
    // The time column keeps the band order; the figure columns can be sorted descending.
    u.kolumny = {{0, 13, Porzadek::Lista}, {14, 12, Porzadek::Malejaco, true}, {27, 7, Porzadek::Malejaco, true},
                 {35, 7, Porzadek::Malejaco, true}};
    u.do_poz_wiersz = 21;
    u.do_poz_kolumna = 19;
    u.kolor_do_poz = "GR+/B";
    // Sums the rows whose indexes the list passes, that is, the bands from the top down to the
    // cursor, and shows their count, sales, customers and basket.
    u.do_poz = [&](const std::vector<std::size_t>& w) {
        Decimal s(0, 2);
        long k = 0;
        for (std::size_t i : w) {
            s += sp[i];
            k += kl[i];
        }
        return "Do poz." + core::pad_left(std::to_string(w.size()), 3) + "   " + kKreskaMon + devices::obraz_z(s, "9 999 999.99") +
               kKreskaMon + devices::obraz_z(Decimal::whole(k), "9999999") + kKreskaMon +
               devices::obraz_z(Decimal::divide(s, Decimal::whole(k), 2), "9999.99");
    };
    u.klawisze = std::move(klawisze);
    ListaAkcentowana l(u, wiersze);
    const int k = l.przegladaj();
    // The cursor's band is reported as a 1-based band number.
    if (kursor_pasma) *kursor_pasma = static_cast<int>(l.biezacy()) + 1;
    return k;
}

// DZIEN_GODZINAMI / POKAZ_GODZINAMI: today by bands from the monitor's totals.
void POKAZ_GODZINAMI(const std::vector<SklepMonitora>& sklepy) {
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    const SklepMonitora r = razem(sklepy);
    std::array<Decimal, kPasma> sp{};
    std::array<long, kPasma> kl{};
    // Each of the 24 slot totals of all shops is added into its band.
    for (int k = 1; k <= 24; ++k) {
        sp[static_cast<std::size_t>(pasmo_slotu(k) - 1)] += r.sprzedaz_slotu[static_cast<std::size_t>(k - 1)];
        kl[static_cast<std::size_t>(pasmo_slotu(k) - 1)] += r.klienci_slotu[static_cast<std::size_t>(k - 1)];
    }
    core::PODPO("F10:Koniec");
    lista_pasm(wiersze_pasm(sp, kl), std::string(" SPRZEDAŻ DZISIAJ "_mz), sp, kl, {});
}

// P_J_D_S: the shops' figures of one band of the day.
void P_J_D_S(const DzienPasmami& d, int pasmo) {
    for (;;) {
        std::vector<std::string> w;
        // The shown band's index, 0 to 18.
        const std::size_t b = static_cast<std::size_t>(pasmo - 1);
        for (std::size_t i = 0; i < d.nazwy.size(); ++i) {
            Decimal dzien(0, 2);
            long kd = 0;
            // The shop's whole day, summed over every band, is shown beside the band's own
            // figures.
            for (std::size_t x = 0; x < kPasma; ++x) {
                dzien += d.sprzedaz[i][x];
                kd += d.klienci[i][x];
            }
            const Decimal k = Decimal::whole(d.klienci[i][b]);
            w.push_back(" " + core::pad_right(d.nazwy[i], 19).substr(0, 19) + kKreskaMon + devices::obraz_z(d.sprzedaz[i][b], "999 999.99") +
                        kKreskaMon + devices::obraz_z(k, "99999") + kKreskaMon + devices::obraz_z(Decimal::divide(d.sprzedaz[i][b], k, 2), "9999.99") +
                        kKreskaMon + devices::obraz_z(dzien, "9 999 999.99") + kKreskaMon + devices::obraz_z(Decimal::whole(kd), "999999"));
        }
        core::ZachowanyObszar zapis(0, 0, 24, 79);
        core::RamkaOptions ro;
        ro.colour = "B/W*";
        ro.shadow = true;
        core::RAMKA(3, 2, 21, 77, ro);
        console::console().screen().put(3, 4, " " + core::ALLTRIM(etykieta_pasma(pasmo)) + " ", kolor_mon("GR+/B"));
        core::PODPO(std::string("+:Następny okres :-:Poprzedni okres :F10:Powrót"_mz));
        UkladListy u;
        u.gora = 5;
        u.lewa = 3;
        u.wierszy = 15;
        u.szerokosc = 74;
        u.kolumny = {{1, 19}, {21, 10, Porzadek::Malejaco, true}, {32, 5, Porzadek::Malejaco, true},
                     {38, 7, Porzadek::Malejaco, true}, {46, 12, Porzadek::Malejaco, true}, {59, 6, Porzadek::Malejaco, true}};
        u.klawisze = {'+', '-'};
        ListaAkcentowana l(u, w);
        const int k = l.przegladaj();
        // Moves one band per key and redraws; at band 1 or 19 the key only beeps. Any other key
        // leaves.
        if (k == '+' && pasmo < kPasma) ++pasmo;
        else if (k == '-' && pasmo > 1) --pasmo;
        else if (k == '+' || k == '-') core::TON();
        else return;
    }
}

// POKAZ_JEDEN_DZIEN: a day before today by bands over the monitored shops.
void POKAZ_JEDEN_DZIEN(const std::vector<SklepMonitora>& sklepy) {
    core::ZachowanyObszar zapis(0, 0, 24, 79);
    const sys::Date dzis = sys::today();
    // The day asked for starts as yesterday.
    sys::Date d = dzis.plus_days(-1);
    {
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::ZachowanyObszar pudlo(4, 30, 7, 50);
        core::RAMKA(4, 30, 6, 48, ro);
        console::console().screen().put(4, 32, " DATA ZEST. ", kolor_mon("W+/B"));
        for (;;) {
            std::vector<console::Field> f{console::Field::day(5, 34, d)};
            if (!console::read_form(f).saved) return;
            // Only a non-empty date before today is taken; otherwise a beep and the date is asked
            // for again. Leaving the form without saving leaves the screen.
            if (!d.empty() && d < dzis) break;
            core::TON();
        }
    }
    for (;;) {
        // The figures are loaded again for each day shown, and a shop whose GODZINY does not open
        // ends the screen.
        const auto dane = LADUJ_DANE(sklepy, d.text());
        if (!dane) return;
        std::array<Decimal, kPasma> sp{};
        std::array<long, kPasma> kl{};
        for (std::size_t i = 0; i < dane->nazwy.size(); ++i)
            for (std::size_t b = 0; b < kPasma; ++b) {
                sp[b] += dane->sprzedaz[i][b];
                kl[b] += dane->klienci[i][b];
            }
        const auto cd = core::STOD(d.text());
        const std::string tytul = " " + core::ALLTRIM(core::DNI_T()[static_cast<std::size_t>(d.weekday())]) + " " +
                                  (cd ? core::data_tekst(*cd) : d.text()) + " ";
        core::PODPO(std::string("ENTER:Sklepy  :+-:Inny dzień  :F10:Koniec"_mz));
        int pasmo = 1;
        // `pasmo` receives the band under the cursor, which Enter then opens by shop.
        const int k = lista_pasm(wiersze_pasm(sp, kl), tytul, sp, kl, {key::Enter, '+', '-'}, &pasmo);
        if (k == key::Enter) {
            P_J_D_S(*dane, pasmo);
        } else if (k == '+') {
            // Moves forward only while the day stays before today; backward there is no limit.
            if (d.plus_days(1) < dzis) d = d.plus_days(1);
            else core::TON();
        } else if (k == '-') {
            d = d.plus_days(-1);
        } else {
            return;
        }
    }
}

// The marker of a station in continuous mode, held between its readings.
class ZnacznikOdczytu {
public:
    // Any marker held before is removed first. The new file holds the station name (8 characters)
    // and the next reading time. It is kept open after being shared for reading, so other stations
    // can read it but erase_if_free cannot remove it while this station holds it.
    void pisz(const std::string& czas) {
        zamknij();
        const auto p = std::filesystem::path(core::rs().STACJA + ".AKT");
        auto r = sys::open_file(p, sys::Access::ReadWrite, sys::Share::Exclusive, true);
        if (!r.file.is_open()) return;
        const std::string t = core::pad_right(core::rs().XSTACJA, 8).substr(0, 8) + czas;
        r.file.truncate(0);
        r.file.write_at(0, t);
        sys::share_for_reading(r.file);
        plik_ = std::move(r.file);
    }
    // The file is closed before it is removed, so the marker disappears whenever the station stops
    // holding it, including in the destructor.
    void zamknij() {
        if (!plik_.is_open()) return;
        const auto p = plik_.path();
        plik_.close();
        std::error_code ec;
        sys::remove_file(p, ec);
    }
    ~ZnacznikOdczytu() { zamknij(); }

private:
    sys::File plik_;
};

std::string hh_mm_ss(std::int64_t s) {
    // Wraps into one day, negative values included: 90061 becomes 3661, "01:01:01".
    s = ((s % 86400) + 86400) % 86400;
    char b[9];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60));
    return b;
}

std::int64_t teraz_s() {
    const auto t = sys::now();
    // Seconds counted from the day number, so differences stay right across midnight.
    return t.date.day_number() * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The station's modem record, needed only when a shop of the list is
// reached through a modem.
bool modem_wystarczy_mon(const std::vector<SklepMonitora>& sklepy) {
    // Passes the numbers of every listed shop to devices::modem_wystarczy.
    std::vector<std::string> n;
    for (const auto& s : sklepy) n.push_back(s.numer);
    return devices::modem_wystarczy(n);
}

}  // namespace

void LACZNIE_ZIREZU(std::string_view tryb) {
    // "T" selects continuous mode, with readings on a timer; any other value only watches.
    const bool staly = tryb == "T";
    auto& r = core::rs();
    const int byl = r.NRMAG;
    std::vector<SklepMonitora> sklepy = sklepy_monitora();
    // Continuous mode needs the modem record whenever a listed shop requires one.
    if (staly && !modem_wystarczy_mon(sklepy)) {
        core::KOMUNIK({"Z tego stanowiska odczyt", std::string("sprzedaży nie jest możliwy"_mz)});
        return;
    }
    int okres = 0;
    if (staly) {
        {
            // The period saved last time is the default; a missing or unreadable file leaves 0. It
            // is clamped to the 2-digit field, must be above 0, and is saved back.
            std::ifstream f("CZESTO.QL");
            f >> okres;
        }
        std::int64_t o = std::clamp(okres, 0, 99);
        core::RamkaOptions ro;
        ro.colour = "W+/B";
        ro.shadow = true;
        core::ZachowanyObszar pudlo(8, 20, 12, 60);
        core::RAMKA(8, 20, 11, 58, ro);
        auto& ekran = console::console().screen();
        ekran.put(8, 22, std::string(" STAŁE ODCZYTY SPRZEDAŻY "_mz), kolor_mon("W+/B"));
        ekran.put(10, 22, std::string(" CZĘSTOTLIWOŚĆ CO    MIN."_mz), kolor_mon("W+/B"));
        core::PODPO("Wpisana liczba określa co ile minut realizować połączenia modemowe"_mz);
        std::vector<console::Field> f{console::Field::numeric(10, 40, o, 0, "99")};
        f[0].valid = [&] { return o > 0; };
        if (!console::read_form(f).saved) return;
        okres = static_cast<int>(o);
        core::zapisz_plik("CZESTO.QL", std::to_string(okres));
    }
    core::ZachowanyObszar calosc(0, 0, 24, 79);
    auto& ekran = console::console().screen();
    ekran.fill({1, 0, 23, 79}, ' ', kolor_mon("W/N"));
    core::SROD(1, std::string(" SPRZEDAŻ BIEŻĄCA "_mz), core::SrodStyle::Shadowed);
    core::RamkaOptions ro;
    ro.colour = "B/W*";
    ro.shadow = true;
    ro.header_rule = 2;
    ro.footer_rule = 2;
    core::RAMKA(6, 3, 21, 75, ro);
    ekran.put(7, 4, std::string("       VEDUV        │  SPRZEDAŻ│NA KARTY│ILE KART│KLIENCI│ KOSZYK│GODZ."_mz), kolor_mon("B/W*"));
    core::PODPO("ENTER:Ten sklep :" + core::XCHR(26) + ":W prawo   :" + core::XCHR(27) +
                std::string(":W lewo    :F2:Inny dzień :F5:Godzinami :F10:Koniec"_mz));
    const std::string dzis = sys::today().text();
    // Every row is read once before the list is first drawn.
    odswiez_sklepy(sklepy, dzis);
    UkladListy u;
    u.gora = 9;
    u.lewa = 4;
    u.wierszy = 10;
    u.szerokosc = 71;
    u.kolumny = kKolumnyMonitora;
    u.pozycja_wiersz = 20;
    u.pozycja_kolumna = 5;
    u.do_poz_wiersz = 20;
    u.do_poz_kolumna = 24;
    u.kolor_do_poz = "GR+/B";
    u.do_poz = [&](const std::vector<std::size_t>&) { return wiersz_sum(razem(sklepy)); };
    u.klawisze = {key::Enter, key::F2, key::F5};
    // przegladaj returns after 3 s without a key, which drives the refresh branch below.
    u.czekaj = 3.0;
    auto wiersze = [&] {
        std::vector<std::string> w;
        for (const auto& s : sklepy) w.push_back(wiersz_monitora(s));
        return w;
    };
    ListaAkcentowana lista(u, wiersze());
    ZnacznikOdczytu znacznik;
    const std::int64_t start = teraz_s();
    // The first reading is due one period after start, and the first check of changed shops 30 s
    // after start.
    std::int64_t ostatni = start, nastepny = start + static_cast<std::int64_t>(okres) * 60, sprawdzenie = start + 30;
    bool pierwsze = true;
    std::string widziany_sklep;
    std::optional<core::SavedArea> komunikat;
    auto zdejmij = [&] {
        if (komunikat) core::REST_EK(*komunikat);
        komunikat.reset();
    };
    auto pokaz = [&](const std::string& a, const std::string& b) {
        zdejmij();
        core::RamkaOptions rk;
        rk.colour = "W+/R";
        komunikat = core::RAMKA(2, 52, 5, 77, rk);
        ekran.put(3, 53, core::pad_right(a, 24).substr(0, 24), kolor_mon("W+/R"));
        ekran.put(4, 53, core::pad_right(b, 24).substr(0, 24), kolor_mon("W+/R"));
    };
    for (;;) {
        const int k = lista.przegladaj();
        if (k == key::Esc || k == key::F10) break;
        if (k == key::Enter && !sklepy.empty()) {
            const SklepMonitora& s = sklepy[lista.biezacy()];
            core::ZachowanyObszar zapis(0, 0, 24, 79);
            ekran.put(0, 0, core::pad_right(" " + s.nazwa, 80), kolor_mon("GR+/RB"));
            // After the shop's sales screen, every work area it opened is closed.
            if (core::ZMIENNE(s.numer)) sales::SKLEP_("1", false);
            core::obszary().close_all();
            continue;
        }
        if (k == key::F2) {
            POKAZ_JEDEN_DZIEN(sklepy);
            continue;
        }
        if (k == key::F5) {
            POKAZ_GODZINAMI(sklepy);
            continue;
        }
        // No key for 3 s.
        const std::int64_t t = teraz_s();
        if (staly) {
            // The first check comes 30 s after start, then one check per period.
            if ((pierwsze && t >= start + 30) || t >= ostatni + static_cast<std::int64_t>(okres) * 60) {
                pierwsze = false;
                ostatni = t;
                if (oznacz_zmienione(sklepy)) odswiez_sklepy(sklepy, dzis);
            }
            if (t >= nastepny) {
                // The marker and the message are taken down while the readings run, so no stale
                // time is shown or offered to other stations.
                znacznik.zamknij();
                zdejmij();
                // CZYTAJ_PARAGONY after each shop read: its row anew.
                devices::ODCZYT_SKLEPOW(true, true, [&](const std::string& numer) {
                    // Each shop just read is refreshed and redrawn at once, without waiting for
                    // the end of all readings.
                    for (std::size_t i = 0; i < sklepy.size(); ++i)
                        if (sklepy[i].numer == numer) {
                            sklepy[i].odswiez = true;
                            odswiez_sklepy(sklepy, dzis, i);
                        }
                    lista.wiersze(wiersze());
                    lista.rysuj();
                });
                const std::int64_t koniec = teraz_s();
                // Shops changed by other means during the readings are refreshed too; the next
                // reading time is computed from when the readings ended and when this refresh
                // ended.
                oznacz_zmienione(sklepy);
                odswiez_sklepy(sklepy, dzis);
                nastepny = nastepny_odczyt(koniec, teraz_s(), okres);
                ostatni = teraz_s();
                pokaz(std::string("Następny odczyt"_mz), "o " + hh_mm_ss(nastepny));
                // The marker is written with the next reading's time, which other stations show
                // through odczyt_innej_stacji.
                znacznik.pisz(hh_mm_ss(nastepny));
            }
        } else {
            // Another station's marker takes precedence over a held link; when there is neither,
            // the message is taken down.
            if (auto z = odczyt_innej_stacji()) pokaz("Stacja " + z->stacja, "Odczyt o " + z->czas);
            else if (auto l = zajete_lacze()) {
                std::string nazwa = l->sklep;
                for (const auto& s : sklepy)
                    if (s.numer == l->sklep) nazwa = s.nazwa;
                pokaz(nazwa, "Odczytuje " + l->stacja);
                // When the link moves to a new shop, the next check is brought 60 s earlier, so
                // that shop's new figures show sooner.
                if (l->sklep != widziany_sklep) {
                    widziany_sklep = l->sklep;
                    sprawdzenie -= 60;
                }
            } else {
                zdejmij();
            }
            // Without readings of its own, the station checks for changed shops every 30 s.
            if (t >= sprawdzenie) {
                sprawdzenie = t + 30;
                if (oznacz_zmienione(sklepy)) odswiez_sklepy(sklepy, dzis);
            }
        }
        // Rows are rebuilt on every pass, so refreshed figures show at the list's next display.
        lista.wiersze(wiersze());
    }
    // On leaving, the message and the marker are removed, the data closed, and the shop in use
    // before restored.
    zdejmij();
    znacznik.zamknij();
    core::CLOSE_DATA();
    if (byl > 0) core::ZMIENNE(byl);
}

}  // namespace torva::statistics
