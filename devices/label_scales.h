// Label scales: ELZAB scales (slots 6 and 7) through the register tools,
// EcoPrint scales through the outside transfer program YRNA, Dibal 500-series
// scales through the vendor's program VerurIdo and its control file CTRL.TXT.
// Weighed goods carry the register barcode "29" + a four-digit scale item
// number.
//
// YRNA and VerurIdo are taken from the settings TORVA_YRNA and
// TORVA_VERURIDO (a program path each; unset: none) and started detached with
// an argument vector, never from the data tree.
#pragma once

#include "core/decimal.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace torva::xbase {
class Table;
}

namespace torva::devices {

// One weighed goods card as the scale files take it.
struct TowarWagowy {
    std::string kod, kod_kasa, skrot, ster;
    core::Decimal cena;   // CENA_KASA, or CENA_D when that is zero
    int termin = 0;
    std::string numer() const { return kod_kasa.substr(2, 4); }  // the scale item number
};

// Is the card a weighed one: KOD_KASA "29" + 4 characters, code below MAX_PLU.
bool towar_wagowy(const xbase::Table& karty);
TowarWagowy czytaj_towar_wagowy(const xbase::Table& karty);
// The weighed goods of a shop in barcode order (blank-coded and deleted cards
// left out; `bez_n`: also cards with STER "N").
std::vector<TowarWagowy> towary_wagowe(const std::string& katalog, bool bez_n);

// The lines of the scale files (without CR LF).
std::string rekord_wagi_elzab(const TowarWagowy& t);
std::string rekord_eco_print(const TowarWagowy& t, bool yrna);
std::string rekord_dibal(const TowarWagowy& t, std::string_view numer_wagi);

std::string LICZBA_ECO_PRINT(const core::Decimal& liczba);  // "12,50"

// The settings: the program paths, empty when unset.
std::string program_yrna();
std::string program_verurido();

// " KOMUNIKACJA Z WAGAMI": the whole base to an ELZAB scale.
void LADUJ_WAGI();
// The current card of `karty` to every ELZAB scale of `wagi` (slots 6, 7).
void KOD_DO_WAG(const std::vector<int>& wagi, const xbase::Table& karty);

// The EcoPrint scales' addresses of a shop (KONFIGURACJA.TXT).
void KONF_ECO_PRINT(const std::string& katalog);
void TRANSMISJA_ECO_PRINT();
void BLEDY_DO_ECO_PRINT(const std::string& katalog);
// The lines of YRNA's log worth showing: its lines that are not blank, when
// it tells of an error ("Error" in its text); none otherwise.
std::vector<std::string> bledy_eco_print(const std::filesystem::path& log);
void SZCZEGOLY_ECO_PRINT(const std::vector<std::string>& linie);

// The Dibal scale number of a shop (DIBAL.WAG).
void KONF_DIBAL_500(const std::string& katalog);
// An odd number becomes the next even one (and is refused); true when even.
bool POPRAWNY_NUMER_DIBAL(std::string& numer);
void DIBAL_SERIA_500();

// The handshake's wait for VerurIdo to take the control file, in steps of
// 100 ms.
inline constexpr std::uint64_t kCzasCtrl = 5000;  // ms

}  // namespace torva::devices
