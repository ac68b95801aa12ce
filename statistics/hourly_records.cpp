/*
 * Walks a shop's hourly table over a date range and hands each live record in the range to a
 * callback, in date order. When the date tag can be set, the walk seeks the first day. It reads
 * under a read batch renewed every kPartiaGodzin records and stops at the first later date.
 * Otherwise every record is scanned, and those in range are collected with their record numbers,
 * sorted by date and revisited. PorzadekDat keeps the previous controlling order for the walk and
 * restores it on every exit, including an exception. rekord_dnia uses the walk to put the table on
 * a single day.
 */
#include "statistics/hourly_records.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torva::statistics {

namespace {

// Records read under one read lock of the index.
constexpr std::size_t kPartiaGodzin = 2000;

// Sets the date tag for the walk and gives the order back afterwards.
class PorzadekDat {
public:
    explicit PorzadekDat(xbase::Table& g) : g_(g), byl_(g.order()) { jest_ = g.set_order("GODZINY"); }
    ~PorzadekDat() { g_.set_order(byl_); }
    PorzadekDat(const PorzadekDat&) = delete;
    PorzadekDat& operator=(const PorzadekDat&) = delete;
    bool jest() const { return jest_; }

private:
    xbase::Table& g_;
    int byl_;
    bool jest_ = false;
};

}  // namespace

void dni_godzin(xbase::Table& g, std::string_view od, std::string_view do_,
                const std::function<void(const sys::Date&, const xbase::Table&)>& dzien) {
    const int fd = g.field_or_throw("DATA");
    PorzadekDat porzadek(g);
    if (porzadek.jest()) {
        std::optional<xbase::Table::ReadBatch> partia;
        std::size_t n = 0;
        for (g.seek(od, true); !g.eof(); g.skip(), ++n) {
            // At every 2000th step the old batch is dropped before a new one is taken, so the read
            // lock is released and taken again; n counts deleted records too.
            if (n % kPartiaGodzin == 0) {
                partia.reset();
                partia.emplace(g);
            }
            const std::string_view d = g.raw(fd);
            if (d > do_) break;
            if (g.deleted() || d < od) continue;
            if (const auto data = sys::Date::parse(d)) dzien(*data, g);
        }
        return;
    }
    // No date tag: the days of the period gathered and taken in date order.
    std::vector<std::pair<std::string, std::uint32_t>> rekordy;
    for (g.go_top(); !g.eof(); g.skip()) {
        const std::string_view d = g.raw(fd);
        if (g.deleted() || d < od || d > do_) continue;
        rekordy.emplace_back(std::string(d), g.recno());
    }
    // stable_sort keeps records of one date in record order, as the indexed walk gives them.
    std::stable_sort(rekordy.begin(), rekordy.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [d, r] : rekordy) {
        g.go(r);
        if (const auto data = sys::Date::parse(d)) dzien(*data, g);
    }
}

bool rekord_dnia(xbase::Table& g, std::string_view dzien) {
    std::uint32_t rekord = 0;
    dni_godzin(g, dzien, dzien, [&](const sys::Date&, const xbase::Table& t) {
        if (rekord == 0) rekord = t.recno();
    });
    if (rekord == 0) {
        g.go(g.record_count() + 1);
        return false;
    }
    g.go(rekord);
    return true;
}

}  // namespace torva::statistics
