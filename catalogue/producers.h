// The producer register PRODUC.DBF of the root: each producer is known by
// the barcode prefixes of its goods (KOD: ":" + prefix + ":" + ... + ":",
// each prefix 7 or 8 characters, at most 10, none twice), with the import
// of a producer from a supplier's offer file and the statement of the
// deliveries of a producer's goods across the shops.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/decimal.h"

namespace torva::catalogue {

inline constexpr int kNajwiecejPrefiksow = 10;

// The prefixes of a KOD value, and the KOD value of a list (distinct,
// non-empty, at most ten, in their order; "" for none).
std::vector<std::string> prefiksy(std::string_view kod);
std::string zapis_prefiksow(const std::vector<std::string>& lista);

// The producer register (receipts submenu): list, delete, add, correct,
// import from OFERTA.TXT, and the delivery statement of marked prefixes.
// PRODUC.DBF is made when missing.
void DOST_PROD();

// A prefix may be empty or of 7 characters or more; a shorter one is refused
// with its message.
bool DOBRY_KOD_PROD(std::string_view prefiks);
// True when `plik` exists in `katalog`; otherwise the directory and
// "Brak pliku " + the name are shown.
bool JEST_PLIK(const std::filesystem::path& katalog, std::string_view plik);

// A producer read from an offer file: the name between the first and the
// second ":" of the first line; from every later line whose barcode (the
// text before its first ":") has 12 characters or more, its first 7
// characters, without repetition, until ten are collected.
struct ProducentOferty {
    std::string nazwa;
    std::vector<std::string> prefiksy;
};
ProducentOferty czytaj_oferte(const std::vector<std::string>& linie);
// The F7 import: asks the directory of OFERTA.TXT and appends the producer.
// Returns the new record or 0.
std::uint32_t WCZYTAJ_OFERTE();

// --- deliveries of a producer's goods ----------------------------------------------------

struct DostawaTowaru {
    std::string nazwa;  // register name, 19 characters
    core::Decimal ilosc, wartosc;
    std::string kod_kasa, prefiks;
};
struct DostawySklepu {
    std::string sklep;                    // shop name
    core::Decimal razem;
    std::vector<DostawaTowaru> towary;
};
// For every shop of the shop list whose turnover index exists: the
// receipts (RO "p") in [od, do_] from the shop's external suppliers of the
// cards whose barcode begins with one of the prefixes. Dates "yyyymmdd".
std::vector<DostawySklepu> dostawy_producenta(const std::vector<std::string>& prefiksy, const std::string& od,
                                              const std::string& do_);
// The statement: asks the period, computes and shows the result screens.
void LACZNIE_DOSTAWY(std::string_view producent, const std::vector<std::string>& prefiksy);

}  // namespace torva::catalogue
