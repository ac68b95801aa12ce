// The indexing of one shop directory at the size of a large shop: 200,000
// goods cards, 2,000,000 stock operations and 100,000 receipt lines, every
// tag of the shop rebuilt.
//
// The tree is filled once into a template directory (tables opened
// exclusive, no tags while filling) and copied afresh before each run, with
// the copy outside the timed part: the indexing purges and trims, so no run
// may see another's leftovers. The time reported is the whole indexing;
// `tag_share` is the part of it spent in the table engine's tag builds
// (timed through the indexing's tag-builder hook), `tag_s` the same in
// seconds. TORVA_BENCH_STORE_DIVISOR divides the three record counts (for a
// quick check at a smaller size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "store/creator.h"
#include "store/creators.h"
#include "store/index_journal.h"
#include "store/shop_indexing.h"
#include "store/tag_build.h"
#include "xbase/table.h"

namespace {

using namespace torva;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Reads the divisor from the environment. An unset variable, a zero, or text that strtoul cannot
// parse (it returns 0) all give 1, which keeps the full sizes. Example:
// TORVA_BENCH_STORE_DIVISOR=10 gives 20,000 cards, 200,000 operations and 10,000 receipt lines.
std::uint32_t divisor() {
    const char* e = std::getenv("TORVA_BENCH_STORE_DIVISOR");
    const unsigned long d = e ? std::strtoul(e, nullptr, 10) : 1;
    return d ? std::uint32_t(d) : 1u;
}

// These are fixed during static initialisation, so the variable must already be set when the
// program starts. The fills and the record-count check after each run all read these same values.
const std::uint32_t kCards = 200000 / divisor();
const std::uint32_t kOperations = 2000000 / divisor();
const std::uint32_t kReceiptLines = 100000 / divisor();

const store::Shop kShop{4};

store::Chain chain() {
    store::Chain c;
    c.shops = {kShop};
    c.shop_directories = {"S_4"};
    return c;
}

// The bench's scratch directory, erased at exit.
struct ScratchDir {
    // The process id in the name stops two bench processes from sharing or erasing each other's
    // directory. The constructor clears any leftover directory of the same name first.
    fs::path path = fs::temp_directory_path() / ("torva_bench_shopidx_" + std::to_string(::getpid()));
    ScratchDir() {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// A function-local static: the directory is made on first use and removed at program exit, after
// the template and the run directory are done with.
const fs::path& base_dir() {
    static ScratchDir d;
    return d.path;
}

// A bijection of 32-bit numbers: values spread without repeating.
std::uint32_t scramble(std::uint32_t i) { return i * 2654435761u ^ 0x5bd1e995u; }

// The 5-character goods code of card i (base 36, unique below 36^5).
std::string card_code(std::uint32_t i) {
    // The five places are filled from the right with fixed-width base-36 digits, so the codes sort
    // in the order of i. Example: i = 37 gives 37 % 36 = 1, then 1 % 36 = 1, so "00011".
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(5, '0');
    for (int k = 4; k >= 0; --k) {
        s[k] = digits[i % 36];
        i /= 36;
    }
    return s;
}

// A day of the two years before the bench's "today" as YYYYMMDD.
std::string day_text(std::uint32_t n) {
    // Day n is taken modulo 730: the first 365 days fall in 2025 and the rest in 2026. The month
    // is the 31-day block and the day of month repeats every 28, so every result is a valid date.
    // Example: n = 400 gives year 2026, in_year 35, month 2, day 8, so "20260208".
    const int day = int(n % 730);
    const int year = 2025 + day / 365;
    const int in_year = day % 365;
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", year, 1 + in_year / 31 % 12, 1 + in_year % 28);
    return b;
}

std::unique_ptr<xbase::Table> open_exclusive(const fs::path& shop_dir, const char* name) {
    auto opened =
        xbase::Table::open(store::table_file(shop_dir, *store::find_table(store::Home::Shop, name), kShop.number),
                           {false, false});
    if (opened.status != sys::OpenStatus::Ok) throw std::runtime_error(std::string("cannot open ") + name);
    return std::move(opened.table);
}

void fill_cards(xbase::Table& t) {
    const int kod = t.field_or_throw("KOD"), kod_kasa = t.field_or_throw("KOD_KASA"),
              nazwa = t.field_or_throw("NAZWA"), cena_d = t.field_or_throw("CENA_D"),
              cena_z = t.field_or_throw("CENA_Z"), numer = t.field_or_throw("NUMER"),
              skrot = t.field_or_throw("SKROT"), dostawca = t.field_or_throw("DOSTAWCA"),
              minimum = t.field_or_throw("MINIMUM"), ilosck2 = t.field_or_throw("ILOSCK2"),
              kod_prod = t.field_or_throw("KOD_PROD");
    char b[48];
    for (std::uint32_t i = 0; i < kCards; ++i) {
        const std::uint32_t s = scramble(i);
        t.append_blank();
        t.set_text(kod, card_code(i));
        // The number is "59" followed by eleven zero-padded digits: eight come from s and the last
        // is i's units digit. Its largest value, 999,999,999, still fits 32 bits.
        std::snprintf(b, sizeof b, "59%011u", s % 100000000u * 10u + i % 10u);
        t.set_text(kod_kasa, b);
        std::snprintf(b, sizeof b, "TOWAR %06u %u", s % 1000000u, i);
        t.set_text(nazwa, b);
        t.set_scaled(cena_d, std::int64_t(s % 9999900u));
        t.set_scaled(cena_z, std::int64_t(s / 7u % 9999900u));
        std::snprintf(b, sizeof b, "%03u", s % 1000u);
        t.set_text(numer, b);
        std::snprintf(b, sizeof b, "SKR %u", s % 50000u);
        t.set_text(skrot, b);
        std::snprintf(b, sizeof b, "D%04u", s % 300u);
        t.set_text(dostawca, b);
        t.set_scaled(minimum, std::int64_t(s % 20u));
        t.set_scaled(ilosck2, std::int64_t(s % 50000u));
        std::snprintf(b, sizeof b, "P%03u", s % 500u);
        t.set_text(kod_prod, b);
    }
    t.commit();
}

void fill_operations(xbase::Table& t) {
    const int kod = t.field_or_throw("KOD"), cena_d = t.field_or_throw("CENA_D"), dowod = t.field_or_throw("DOWOD"),
              tresc = t.field_or_throw("TRESC"), ilosc = t.field_or_throw("ILOSC"), data = t.field_or_throw("DATA"),
              cena_z = t.field_or_throw("CENA_Z"), ro = t.field_or_throw("RO"), lp = t.field_or_throw("LP"),
              kod_k = t.field_or_throw("KOD_K");
    // The two arrays pair by position, with PZ and MM as the 'p' kinds. Because kind = s / 11 % 5
    // indexes both, a row's RO always matches its TRESC.
    static const char* const kinds[] = {"VEDUV", "PZ", "WZ", "MM", "INW"};
    static const char* const sides[] = {"r", "p", "r", "p", "r"};
    char b[32];
    for (std::uint32_t i = 0; i < kOperations; ++i) {
        const std::uint32_t s = scramble(i);
        // card = s % kCards ties each operation to an existing card. CENA_D then equals that
        // card's CENA_D, since both are scramble(card) % 9999900.
        const std::uint32_t card = s % kCards;
        const std::uint32_t kind = s / 11u % 5u;
        t.append_blank();
        t.set_text(kod, card_code(card));
        t.set_scaled(cena_d, std::int64_t(scramble(card) % 9999900u));
        std::snprintf(b, sizeof b, "%03u", s % 1000u);
        t.set_text(dowod, b);
        t.set_text(tresc, kinds[kind]);
        t.set_scaled(ilosc, std::int64_t(s % 100000u));
        // At full size i / 2740 runs from 0 to 729, so dates rise with the record number and cover
        // both years. A divisor shortens the span of dates rather than spreading it.
        t.set_text(data, day_text(i / 2740u));  // days in the order of entry
        t.set_scaled(cena_z, std::int64_t(s / 7u % 9999900u));
        t.set_text(ro, sides[kind]);
        std::snprintf(b, sizeof b, "%04u", i % 10000u);
        t.set_text(lp, b);
        // Only 'p' rows get KOD_K. It is built exactly as fill_cards builds KOD_KASA, so it is the
        // card's own register code; 'r' rows leave it blank.
        if (sides[kind][0] == 'p') {
            std::snprintf(b, sizeof b, "59%011u", scramble(card) % 100000000u * 10u + card % 10u);
            t.set_text(kod_k, b);
        }
    }
    t.commit();
}

void fill_receipt_lines(xbase::Table& t) {
    const int kasa = t.field_or_throw("KASA"), data = t.field_or_throw("DATA"), godzina = t.field_or_throw("GODZINA"),
              kod = t.field_or_throw("KOD"), cena = t.field_or_throw("CENA"), ilosc = t.field_or_throw("ILOSC"),
              wartosc = t.field_or_throw("WARTOSC"), paragon = t.field_or_throw("PARAGON"),
              pozycja = t.field_or_throw("POZYCJA");
    char b[32];
    for (std::uint32_t i = 0; i < kReceiptLines; ++i) {
        const std::uint32_t s = scramble(i);
        const std::uint32_t card = s % kCards;
        // Four lines make one receipt, with POZYCJA 1 to 4. The receipt number picks the register
        // (1 to 3), the day and the time.
        const std::uint32_t receipt = i / 4u;
        t.append_blank();
        std::snprintf(b, sizeof b, "%u", 1u + receipt % 3u);
        t.set_text(kasa, b);
        // At full size the 25,000 receipts fall 200 to a day on days 300 to 424 of the range.
        // Hours run from 08 to 19, and the minute is receipt % 60.
        t.set_text(data, day_text(300u + receipt / 200u));
        std::snprintf(b, sizeof b, "%02u%02u", 8u + receipt / 60u % 12u, receipt % 60u);
        t.set_text(godzina, b);
        // KOD repeats the card's KOD_KASA as fill_cards writes it. The price uses a different
        // modulus from the card's CENA_D.
        std::snprintf(b, sizeof b, "59%011u", scramble(card) % 100000000u * 10u + card % 10u);
        t.set_text(kod, b);
        const std::int64_t price = std::int64_t(scramble(card) % 99900u);
        t.set_scaled(cena, price);
        t.set_scaled(ilosc, 1000);
        t.set_scaled(wartosc, price);
        std::snprintf(b, sizeof b, "%04u", receipt % 10000u);
        t.set_text(paragon, b);
        t.set_scaled(pozycja, std::int64_t(1u + i % 4u));
    }
    t.commit();
}

// The filled tree, made once.
const fs::path& template_root() {
    // The lambda runs once per process, so every iteration shares one template. Each fill's table
    // is a temporary that is destroyed at the end of its statement, before the next table is
    // opened.
    static fs::path root = [] {
        fs::path r = base_dir() / "template";
        const store::Chain c = chain();
        store::create_common_tables(r, c);
        store::create_shop_tables(r, r / "S_4", c, kShop, "SKL04");
        fill_cards(*open_exclusive(r / "S_4", "MA{n}"));
        fill_operations(*open_exclusive(r / "S_4", "OB{n}"));
        fill_receipt_lines(*open_exclusive(r / "S_4", "HISTORIA"));
        return r;
    }();
    return root;
}

void BM_ShopIndexing(benchmark::State& state) {
    const fs::path& tmpl = template_root();
    const fs::path work = base_dir() / "run";
    const store::Chain c = chain();
    double total_s = 0, tag_s = 0;
    for (auto _ : state) {
        // The old run directory is removed and the template copied afresh before the clock starts.
        // fs::copy with recursive creates work itself.
        fs::remove_all(work);
        fs::copy(tmpl, work, fs::copy_options::recursive);

        double tags_this_run = 0;
        store::ShopIndexingOptions options;
        options.today = {2026, 12, 13};
        options.station = "KASA1";
        // The indexing's tag builds go through this hook. It builds the same tags with an empty
        // progress callback and adds each duration to tags_this_run, which is captured by
        // reference for this iteration only.
        options.build_tags = [&](xbase::Table& t, const std::vector<store::Tag>& tags, std::uint64_t every) {
            const auto start = Clock::now();
            store::build_tags(t, tags, every, [](std::uint64_t, std::uint64_t) {});
            tags_this_run += std::chrono::duration<double>(Clock::now() - start).count();
        };
        // The journal is started before the clock, and the record-count check below runs after
        // seconds is taken, so only index_shop is timed.
        store::IndexJournal journal = store::IndexJournal::start(work, "S_4/");

        const auto start = Clock::now();
        const store::ShopIndexing r = store::index_shop(work, work / "S_4", c, kShop, journal, options);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!r.ok()) {
            state.SkipWithError(("indexing stopped at " + r.busy_table).c_str());
            break;
        }
        // The fixture is meant to survive the purges whole: a shrunken table
        // would make the figures meaningless.
        if (open_exclusive(work / "S_4", "MA{n}")->record_count() != kCards ||
            open_exclusive(work / "S_4", "OB{n}")->record_count() != kOperations ||
            open_exclusive(work / "S_4", "HISTORIA")->record_count() != kReceiptLines) {
            state.SkipWithError("the indexing dropped records of the fixture");
            break;
        }
        // A failed run breaks out before this point, so neither sum includes it. Tag time is added
        // only together with its run's whole time.
        state.SetIterationTime(seconds);
        total_s += seconds;
        tag_s += tags_this_run;
    }
    fs::remove_all(work);
    const double runs = double(state.iterations());
    // tag_share is the summed tag time over the summed whole time, and tag_s is the mean per
    // iteration (one, under Iterations(1)). Both are 0 when nothing ran; records is 2,300,000 at
    // full size.
    state.counters["tag_share"] = total_s > 0 ? tag_s / total_s : 0;
    state.counters["tag_s"] = runs > 0 ? tag_s / runs : 0;
    state.counters["records"] = double(kCards + kOperations + kReceiptLines);
}
BENCHMARK(BM_ShopIndexing)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
