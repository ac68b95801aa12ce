// The figures of the day sales details, held in memory while the screen is
// up: hour slots per register and for the shop, receipts in value brackets,
// whole-zloty amounts and the receipts themselves.
//
// The day is read from HISTORIA in its order HISTORIA (date, register,
// receipt, time, position) once; each later count reads, per register, only
// what follows the register's last counted line. The register's last receipt
// is read again whole from its first line at every such count, so a receipt
// whose lines came in two imports counts once. Lines that land before the
// last counted one (a receipt verified in place, a receipt number that wraps
// round) are seen only by a count of the whole day (od_nowa). A deleted line
// counts nowhere, as in every report of the statistics.
#pragma once

#include "core/decimal.h"
#include "xbase/table.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace torva::sales {

using core::Decimal;

// Register slots: registers "1".."9" in slots 1..9, register "0" in slot 10,
// the whole shop in slot 11.
inline constexpr int kSlotSklepu = 11;
int slot_kasy(char kasa);
char kasa_slotu(int slot);

// One receipt: a run of consecutive lines of one register with the same
// receipt number, fiscal number and time.
struct ParagonDnia {
    char kasa = ' ';
    std::string paragon, fiskalny, godzina;  // as stored (C4 each)
    std::uint32_t pierwszy = 0;              // record of its first line
    std::vector<std::uint32_t> rekordy;      // its lines in the history's order
    Decimal sprzedaz{0, 2};  // lines that are not packaging
    Decimal kaucje{0, 2};    // packaging lines of positive value
    Decimal skup{0, 2};      // packaging lines of negative value, as a positive amount
    Decimal suma{0, 2};      // WARTOSC of all its lines
    int pozycje = 0;         // lines that are not packaging
    int godz() const;        // the hour: the first two digits of the time (0..23)
};

struct SlotGodziny {
    Decimal sprzedaz{0, 2}, kaucje{0, 2}, skup{0, 2};
    int paragony = 0;
    std::string pierwszy, ostatni;  // receipt numbers of the first and the last receipt
};

// A slot's 24 hours and, at 24, its day.
using GodzinyKasy = std::array<SlotGodziny, 25>;

// The 12 value brackets by their upper limits (the last takes everything above 50).
inline constexpr std::array<std::int64_t, 12> kGranicePrzedzialow{  // in grosze
    200, 500, 1000, 1500, 2000, 2500, 3000, 3500, 4000, 4500, 5000, 999999999900};
struct PrzedzialWartosci {
    int paragony = 0;
    Decimal wartosc{0, 2};
    std::vector<const ParagonDnia*> lista;        // in counting order
    std::array<int, kSlotSklepu + 1> kasy_ilosc{};  // per register slot
    std::array<Decimal, kSlotSklepu + 1> kasy_wartosc{};
};
// The bracket (0..11) of a receipt's sales value: the first whose limit is
// not below it; negative values fall in the first.
int przedzial_wartosci(Decimal sprzedaz);

struct KwotaZlotych {
    int paragony = 0;
    Decimal wartosc{0, 2};
};

class LiczenieDnia {
public:
    // `kasy`: the registers counted, as their digits.
    LiczenieDnia(std::string data, std::vector<char> kasy);

    // Counts from the history (its order HISTORIA is set and left set): the
    // first time the whole day, later only what follows each register's last
    // counted line. Returns whether anything new was read. `postep`, when
    // given, hears during a register's whole count how far it has come: the
    // register's place in `kasy` and 0..20 positions of its bar.
    using Postep = std::function<void(std::size_t kasa, int pozycje)>;
    bool licz(xbase::Table& historia, const Postep& postep = {});
    // Forgets the figures: the next licz counts the whole day again.
    void od_nowa();
    // The history's record count at the last count (0 before the first).
    std::uint32_t rekordy_przy_liczeniu() const { return rekordy_; }

    const std::string& data() const { return data_; }
    const std::vector<char>& kasy() const { return kasy_; }
    const GodzinyKasy& godziny(int slot) const { return godziny_[static_cast<std::size_t>(slot)]; }
    // Brackets 0..11 and, at 12, the per-register totals.
    const std::array<PrzedzialWartosci, 13>& przedzialy() const { return przedzialy_; }
    const std::map<long, KwotaZlotych>& kwoty() const { return kwoty_; }
    // Every receipt of the day, in the order date, time, register, receipt.
    std::vector<const ParagonDnia*> wg_czasu(int slot = kSlotSklepu) const;
    // The n latest receipts of the day (of one register's slot), the latest last.
    std::vector<const ParagonDnia*> ostatnie(std::size_t n, int slot = kSlotSklepu) const;

private:
    struct Kasa {
        char kasa;
        std::uint32_t ostatni = 0;            // last counted record, 0 before the first count
        std::vector<ParagonDnia> paragony;
    };
    bool licz_kase(xbase::Table& h, Kasa& k, const std::function<void(int)>& postep);
    void zbuduj();

    std::string data_;
    std::vector<char> kasy_;
    std::vector<Kasa> stan_;
    std::uint32_t rekordy_ = 0;
    std::array<GodzinyKasy, kSlotSklepu + 1> godziny_{};
    std::array<PrzedzialWartosci, 13> przedzialy_{};
    std::map<long, KwotaZlotych> kwoty_;
};

}  // namespace torva::sales
