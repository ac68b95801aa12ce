/*
 * Works out how often tag builds report progress, and builds a table's tags one after another
 * through the table engine, passing each build's progress on together with the table's record
 * count. progress_interval gives a record interval that build_tags can take as `every`.
 */
#include "store/tag_build.h"

#include <algorithm>

#include "core/key_functions.h"

namespace torva::store {

std::uint64_t progress_interval(const TableSpec& table, std::uint64_t records) {
    const bool main_goods = table.file == "MA{n}" || (table.home == Home::Root && table.file == "MA");
    // The max keeps the interval at 1 or more, because build_tags treats 0 as no progress: with 2
    // records, 2 / 3 is 0, so 1 is returned.
    if (main_goods) return std::max<std::uint64_t>(1, records / 3);
    constexpr std::uint64_t kBarCells = 28;
    std::uint64_t every = 2;
    // The last step whose 28 calls still fit is kept: with 3000 records, 100 * 28 = 2800 fits but
    // 500 * 28 = 14000 does not, so the result is 100.
    for (std::uint64_t step : {10, 20, 30, 100, 500, 1000})
        if (step * kBarCells <= records) every = step;
    return every;
}

void build_tags(xbase::Table& table, const std::vector<Tag>& tags, std::uint64_t every,
                const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    // A function-local static runs zarejestruj_funkcje_kluczy only once per process, before the
    // first create_tag.
    static const bool functions_known = (core::zarejestruj_funkcje_kluczy(), true);
    (void)functions_known;
    const std::uint64_t total = table.record_count();
    for (const Tag& tag : tags) {
        xbase::TagOptions options;
        options.condition = tag.condition;
        options.unique = tag.unique;
        options.descending = tag.descending;
        if (progress && every > 0) {
            options.progress_every = every;
            // The lambda captures `progress` and `total` by reference, so it is valid only during
            // this build's create_tag call.
            options.progress = [&](std::uint64_t done) { progress(done, total); };
        }
        table.create_tag(tag.name, tag.key, options);
    }
    table.set_order(0);
}

}  // namespace torva::store
