// The one reader of each shop table the statistics read. Every report and
// every view under it takes its records through these, so that a deleted
// record (a day re-sent with fewer lines, a card removed, a document
// cancelled, not yet packed away) counts nowhere, and the same records give
// the same figures in the chain views and the shop views.
//
//   xbase::Table* g = tabela_sklepu("GODZINY");      // opened with its index
//   if (!g) return false;
//   dni_godzin(*g, "20260301", "20260331", [&](const sys::Date& d, const xbase::Table& t) {
//       sprzedaz += pole(t, "GODZINA_24");
//   });
//   obrot_karty(*ob, kod, "20260301", "20260331", [&](const xbase::Table& t) { ... });
//
// A reader walks a range of one of the table's tags: it seeks the first
// key and stops past the last, so that a period or a card costs what it
// holds, not the whole table. A table open without that tag is read through
// and its records of the range are taken in the tag's order all the same.
// The controlling order is left as it was; the record is not. Nothing may
// be written to the table while a reader walks it.
#pragma once

#include "sys/clock.h"
#include "xbase/table.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::statistics {

using Rekord = std::function<void(const xbase::Table&)>;

// The order in which a reader tells the records of a range: the tag's, or
// the records' own (the range's entries read from the index alone, then
// their records in the file's order: for a sum, which does not care, a
// range spread over the file costs least so).
enum class Kolejnosc { Klucza, Rekordow };

// A tag of a table and the character fields its key begins with: a range
// is written in those fields' bytes, joined (a date "20260301", a counterpart
// and a date "VEDUV20260301").
struct KluczTabeli {
    std::string tag;
    std::vector<std::string> pola;
};

// Tells `rekord` every live record whose key (its leading fields joined)
// lies from `od` to `do_`, both prefixes: the key is at least `od`, and its
// first bytes, as many as `do_` has, are at most `do_` (an empty `do_`: no
// end). In the tag's order, records of one key in record order; at most
// `najwiecej` of them. `przerwa`, when given, is called before the walk and
// then every so many records, with no lock of the table held: there the
// operator may open the table elsewhere (a plain browse) and the walk goes
// on where it stood.
void rekordy_zakresu(xbase::Table& t, const KluczTabeli& klucz, std::string_view od, std::string_view do_,
                     const Rekord& rekord, std::size_t najwiecej = static_cast<std::size_t>(-1),
                     const std::function<void()>& przerwa = {});

// A range of keys, as rekordy_zakresu takes it.
struct Zakres {
    std::string od, do_;
};

// The same for several ranges, walked in the order given (ascending keys
// cost least), under one read lock of the index per stretch of records
// rather than one a range; `rekord` is told the range's place in `zakresy`.
// In record order the records of all the ranges come in the file's order.
void rekordy_zakresow(xbase::Table& t, const KluczTabeli& klucz, const std::vector<Zakres>& zakresy,
                      const std::function<void(std::size_t, const xbase::Table&)>& rekord,
                      Kolejnosc kolejnosc = Kolejnosc::Klucza);

// ---- GODZINY: one record per day -------------------------------------------------

// The live records dated from `od` to `do_` (YYYYMMDD, both included) in date
// order, each with its date; records of one date in record order.
void dni_godzin(xbase::Table& g, std::string_view od, std::string_view do_,
                const std::function<void(const sys::Date&, const xbase::Table&)>& dzien);

// Puts the table on the live record of `dzien` (YYYYMMDD); false, at the
// end of the table, when the day has none.
bool rekord_dnia(xbase::Table& g, std::string_view dzien);

// DOBY: the day totals of the dates from `od` to `do_`, in date order.
void dni_dob(xbase::Table& d, std::string_view od, std::string_view do_, const Rekord& rekord);

// ---- the repricing logs PRZECENY and P_CZESC, by date ----------------------------

void przeceny_dni(xbase::Table& t, std::string_view od, std::string_view do_, const Rekord& rekord);
void czesciowe_przeceny_dni(xbase::Table& t, std::string_view od, std::string_view do_, const Rekord& rekord);

// ---- the turnover OB<n> of the current shop (rs().OBROT) --------------------------

// A card's rows dated from `od` to `do_`, by the main order (code + date);
// `kod` as the card holds it, which its rows carry.
void obrot_karty(xbase::Table& ob, std::string_view kod, std::string_view od, std::string_view do_,
                 const Rekord& rekord);
// The register sales ("VEDUV") of the cards `kody` dated from `od` to `do_`,
// each with the card's place in `kody` (a code given twice, with both), in
// record order: the rows found by the order SPRZEDAZ (code + date of the
// sales rows), or the main order where a tree lacks it; or those rows read
// through in the file's order from the period's first record, as
// obrot_okresu reads them, where that stretch holds no more than
// kWierszyNaKarte rows for each card, or where the cards are a
// kCzescKart-th or more of the `kart` cards of the register they come from
// (0: not known): their rows then lie on nearly every page of the stretch,
// which a seek of each card reads too, besides the pages of the order.
constexpr std::uint64_t kWierszyNaKarte = 128;
constexpr std::uint64_t kCzescKart = 10;
void sprzedaz_kart(xbase::Table& ob, const std::vector<std::string>& kody, std::string_view od, std::string_view do_,
                   const std::function<void(std::size_t, const xbase::Table&)>& rekord, std::size_t kart = 0);

// The rows of a counterpart (TRESC, five characters) from `od` to `do_`,
// by the order SS<n> (TRESC + DATA + RO + DOWOD + LP); `od` and `do_` may go
// on past the date with the kind and the document ("20260305" "c" "001").
void obrot_tresci(xbase::Table& ob, std::string_view tresc, std::string_view od, std::string_view do_,
                  const Rekord& rekord, Kolejnosc kolejnosc = Kolejnosc::Klucza);

// The rows dated from `od` to `do_` in record order: the turnover is written
// day by day, and its DATA order tells where the period's first day
// begins; the rows of other dates among them are passed over.
void obrot_okresu(xbase::Table& ob, std::string_view od, std::string_view do_, const Rekord& rekord);

// ---- the goods cards MA<n> of the current shop (rs().KARTOTEKA) -------------------

// The cards of the groups `grupy` (numbers in whatever form the register
// holds them), each with its group's place in `grupy` (the first place of
// a group given twice): found by the order WG_GRUP (number + name) under
// each form a card may hold the number in (core::formy_numeru); a register
// of no more than kKartPrzez records, or a tree without the order, read
// through instead: its few pages hold the cards of any groups spread over
// them, and the order's pages are not read besides. In no order the caller
// may count on.
constexpr std::uint32_t kKartPrzez = 4096;
void karty_grup(xbase::Table& ma, const std::vector<std::string>& grupy,
                const std::function<void(std::size_t, const xbase::Table&)>& karta);

// ---- the receipt lines HISTORIA ----------------------------------------------------

// The lines of a day by register, receipt and time (order HISTORIA).
void linie_dnia(xbase::Table& h, std::string_view dzien, const Rekord& rekord);
// The lines of a day from time `od` to `do_` ("hhmm", prefixes; `od` may go
// on past the time, `do_` empty to the day's end), by time, register and
// receipt (order PARAGONY); at most `najwiecej` of them.
void linie_godzin(xbase::Table& h, std::string_view dzien, std::string_view od, std::string_view do_,
                  const Rekord& rekord, std::size_t najwiecej = static_cast<std::size_t>(-1));
// The lines of a day of goods whose register code is `kod` (order H_10,
// date + code + time); an empty `kod`: every line of the day by code.
void linie_towaru(xbase::Table& h, std::string_view dzien, std::string_view kod, const Rekord& rekord);

// Whether a row's date differs from the row before's (the first row's
// does): a walk in record order finds a day's rows together and works out
// its date once. A date of eight bytes is compared as one word.
class InnaData {
public:
    bool operator()(std::string_view data) {
        bool inna;
        if (data.size() == 8) {
            std::uint64_t x;
            std::memcpy(&x, data.data(), 8);
            inna = pierwsza_ || x != przed8_;
            przed8_ = x;
        } else {
            inna = pierwsza_ || data != przed_;
            if (inna) przed_.assign(data);
        }
        pierwsza_ = false;
        return inna;
    }

private:
    std::uint64_t przed8_ = 0;
    std::string przed_;
    bool pierwsza_ = true;
};

// ---- the other tables of the shop ------------------------------------------------------

// PARAGONY: the value bands of the days from `od` to `do_` (DATA + KWOTA);
// `przerwa` as rekordy_zakresu takes it. A period spanning a quarter of the
// table's days or more is read through in the file's order instead (the
// days as they were written), which costs less than the tag's order.
void pasma_dni(xbase::Table& p, std::string_view od, std::string_view do_, const Rekord& rekord,
               const std::function<void()>& przerwa = {});
// KARTY_NR: the card receipts of the runs of days `dni` (date, time, ...),
// in record order.
void karty_dni(xbase::Table& k, const std::vector<Zakres>& dni, const Rekord& rekord);
// ZWROTY: the returned lines by their return date (ZWROT_ZW).
void zwroty_dni(xbase::Table& z, std::string_view od, std::string_view do_, const Rekord& rekord);
// DOWODY: the documents of a counterpart (KONTRAHENT, five characters) from
// `od` to `do_` (D_KONTRA: KONTRAHENT + DATA + RO + DOWOD).
void dowody_kontrahenta(xbase::Table& d, std::string_view kontrahent, std::string_view od, std::string_view do_,
                        const Rekord& rekord);

}  // namespace torva::statistics
