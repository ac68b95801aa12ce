/*
 * Spells an amount of grosze in Polish words for invoices. SLOWNIE splits the amount into złote
 * and grosze. number_words spells each part by millions, thousands and units, and group_words
 * spells one group of up to three digits from the four tables. plural_form picks the noun form
 * after each count, and every word carries its own trailing blank.
 */
#include "core/amount_words.h"

#include "sys/mazovia.h"

#include <array>
#include <string_view>

namespace torva::core {
namespace {

using namespace text::literals;

const std::array<std::string_view, 10> kHundreds = {
    "", "sto "_mz, "dwieście "_mz, "trzysta "_mz, "czterysta "_mz, "pięćset "_mz,
    "sześćset "_mz, "siedemset "_mz, "osiemset "_mz, "dziewięćset "_mz};
const std::array<std::string_view, 10> kTens = {
    "", "", "dwadzieścia "_mz, "trzydzieści "_mz, "czterdzieści "_mz, "pięćdziesiąt "_mz,
    "sześćdziesiąt "_mz, "siedemdziesiąt "_mz, "osiemdziesiąt "_mz, "dziewięćdziesiąt "_mz};
const std::array<std::string_view, 10> kTeens = {
    "dziesięć "_mz, "jedenaście "_mz, "dwanaście "_mz, "trzynaście "_mz, "czternaście "_mz,
    "piętnaście "_mz, "szesnaście "_mz, "siedemnaście "_mz, "osiemnaście "_mz, "dziewiętnaście "_mz};
const std::array<std::string_view, 10> kUnits = {
    "", "jeden "_mz, "dwa "_mz, "trzy "_mz, "cztery "_mz, "pięć "_mz,
    "sześć "_mz, "siedem "_mz, "osiem "_mz, "dziewięć "_mz};

// 0: exactly one, 1: "few" (last digit 2-4, tens digit not 1), 2: "many".
int plural_form(std::int64_t n) {
    if (n == 1) return 0;
    // Example: 12 has last digit 2 but tens 1, so it gives "many" (tysięcy). 23 gives "few", and
    // 21 gives "many", since only exactly 1 takes form 0.
    int last = static_cast<int>(n % 10), tens = static_cast<int>(n / 10 % 10);
    return last >= 2 && last <= 4 && tens != 1 ? 1 : 2;
}

// n must be 0..999. kTens is blank at 0 and 1 because 10-19 come from kTeens, and zero adds
// nothing.
void group_words(std::string& out, int n) {
    out += kHundreds[n / 100];
    int rest = n % 100;
    if (rest >= 10 && rest < 20) {
        out += kTeens[rest - 10];
    } else {
        out += kTens[rest / 10];
        out += kUnits[rest % 10];
    }
}

// A whole number in words, each word followed by a blank.
void number_words(std::string& out, std::int64_t n) {
    static const std::array<std::string_view, 3> kMillion = {"milion "_mz, "miliony "_mz, "milionów "_mz};
    static const std::array<std::string_view, 3> kThousand = {"tysiąc "_mz, "tysiące "_mz, "tysięcy "_mz};
    // Millions above 999 are spelled by recursion, so 1500 millions read as "jeden tysiąc pięćset
    // milionów".
    std::int64_t millions = n / 1000000;
    int thousands = static_cast<int>(n / 1000 % 1000);
    int units = static_cast<int>(n % 1000);
    if (millions > 0) {
        number_words(out, millions);
        out += kMillion[plural_form(millions)];
    }
    if (thousands > 0) {
        group_words(out, thousands);
        out += kThousand[plural_form(thousands)];
    }
    if (units > 0) group_words(out, units);
}

}  // namespace

std::string SLOWNIE(std::int64_t grosze, bool bez_naglowka) {
    std::string out;
    if (!bez_naglowka) out += "SŁOWNIE : "_mz;
    if (grosze < 0) out += "minus ";
    // Negating through unsigned keeps the most negative value from overflowing.
    std::uint64_t amount = grosze < 0 ? 0 - static_cast<std::uint64_t>(grosze) : static_cast<std::uint64_t>(grosze);
    auto zl = static_cast<std::int64_t>(amount / 100);
    auto gr = static_cast<std::int64_t>(amount % 100);
    // number_words writes nothing for zero, so the word is added here and plural_form(0) picks
    // złotych. Example: 1234567 gives zl 12345 ("dwanaście tysięcy trzysta czterdzieści pięć
    // złotych") and gr 67.
    if (zl == 0) out += "zero ";
    number_words(out, zl);
    static const std::array<std::string_view, 3> kZloty = {"złoty"_mz, "złote"_mz, "złotych"_mz};
    static const std::array<std::string_view, 3> kGrosz = {"grosz"_mz, "grosze"_mz, "groszy"_mz};
    out += kZloty[plural_form(zl)];
    if (gr == 0) return out + " zero groszy";
    out += ' ';
    number_words(out, gr);
    out += kGrosz[plural_form(gr)];
    return out;
}

}  // namespace torva::core
