// The chain's current sales: today's sales of every shop whose
// communication is configured, refreshed from the shops' hourly sales and
// receipt history as readouts arrive; read-only at other stations, or with
// the station reading all shops' registers every given number of minutes.
#pragma once

#include "core/decimal.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace torva::statistics {

// The hour slot (1 to 24) of a receipt time "hhmm": hh + 1, but hh for a
// full hour (at least 1); slot k covers (k-1):01 to k:00 and is the pair
// GODZINA_<k-1>, KLIENCI_<k-1> of GODZINY.
int slot_godziny(std::string_view hhmm);

// The 19 bands of a day: band 1 slots 1 to 6 ("do 6.00"), bands 2 to 19 one
// slot each, 7 to 24.
inline constexpr int kPasma = 19;
int pasmo_slotu(int slot);
// The band's label as the day view writes it ("   do    6.00", " 6.01 -  7.00").
std::string etykieta_pasma(int pasmo);

// One shop of the monitor, or the totals.
struct SklepMonitora {
    std::string numer, nazwa;
    std::size_t pozycja = 0;           // its place in TAB_S, from 1
    core::Decimal sprzedaz{0, 2}, karty{0, 2};
    long ile_kart = 0, klienci = 0;
    std::string godzina;               // "hhmm" of the last receipt, "" when none
    std::uint64_t rozmiar = 0;         // HISTORIA.DBF's size at the last refresh
    std::int64_t zmiana_godzin = 0;    // GODZINY.DBF's last change seen at the last refresh
    bool odswiez = true;
    bool ponow = false;                // today's hourly record was caught half written: look again
    bool brak_indeksu = false;         // an index file is missing: the shop is left out, marked "!"
    std::array<core::Decimal, 24> sprzedaz_slotu{};
    std::array<long, 24> klienci_slotu{};

    // The count of today's history: every receipt counted (register,
    // receipt and time as stored) with whether a line of it was on a card,
    // so that lines of a receipt read at a later refresh join it; the
    // history's record count and the bytes of its last record at the last
    // count, which tell whether the lines above it are new.
    std::unordered_map<std::string, bool> paragony;
    std::uint32_t rekordy = 0;
    std::string ostatni_rekord;
    bool z_historii = false;           // the figures came from the history
};

// The shops of the monitor: the communication list in its order.
std::vector<SklepMonitora> sklepy_monitora();

// CZYTAJ_PARAGONY's figures: refreshes the shops whose flag is set (only
// shop `jeden` when given; its flag is cleared) for the day `dzis`. A shop
// whose tables do not open keeps its figures.
void odswiez_sklepy(std::vector<SklepMonitora>& sklepy, const std::string& dzis,
                    std::optional<std::size_t> jeden = std::nullopt);

// The totals over the shops.
SklepMonitora razem(const std::vector<SklepMonitora>& sklepy);

// The shop's row (its index in 5 digits at the end, not shown).
std::string wiersz_monitora(const SklepMonitora& s);

// Flags the shops whose HISTORIA.DBF has a size above 0 that differs from
// the one remembered, whose GODZINY.DBF changed since, and those caught in
// the middle of an import; true when some shop was flagged.
bool oznacz_zmienione(std::vector<SklepMonitora>& sklepy);

// One day of all monitored shops in bands (LADUJ_DANE): per band and shop
// the sales and customers from GODZINY; nothing when a table does not open.
struct DzienPasmami {
    std::vector<std::string> nazwy;
    // [shop][band]
    std::vector<std::array<core::Decimal, kPasma>> sprzedaz;
    std::vector<std::array<long, kPasma>> klienci;
};
std::optional<DzienPasmami> LADUJ_DANE(const std::vector<SklepMonitora>& sklepy, const std::string& data);

// The band rows of one day from slot figures (DZIEN_GODZINAMI).
std::vector<std::string> wiersze_pasm(const std::array<core::Decimal, kPasma>& sprzedaz, const std::array<long, kPasma>& klienci);

// The next reading of continuous mode: one period after the end of the last
// reading, or 20 s after a refresh that ended later than that.
std::int64_t nastepny_odczyt(std::int64_t koniec_odczytu, std::int64_t koniec_odswiezania, int okres_minut);

// The station and time of the first periodic-reading marker "*.AKT" of the
// working directory that another station holds; the markers nobody holds
// are erased.
struct Znacznik {
    std::string stacja, czas;
};
std::optional<Znacznik> odczyt_innej_stacji();

// The first shop link of LACZA.DBF held by a station: the shop number and
// the station; every probe lock is released at once.
struct Lacze {
    std::string sklep, stacja;
};
std::optional<Lacze> zajete_lacze();

// LACZNIE_ZIREZU: the monitor; "T" continuous, "F" view-only.
void LACZNIE_ZIREZU(std::string_view tryb);

}  // namespace torva::statistics
