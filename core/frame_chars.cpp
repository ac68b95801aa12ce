/*
 * Moves frame characters between two code-page families, pages 1 and 2 against every other page:
 * each byte of one ten-character set becomes the byte at the same index of the other.
 */
#include "core/frame_chars.h"

#include "core/run_state.h"
#include "sys/mazovia.h"

namespace torva::core {

using namespace torva::text::literals;

namespace {
// Same places, two families.
constexpr std::string_view kDoubleSet = "╒═╕╛╘╧╤╪╞╡"_mz;
constexpr std::string_view kSingleSet = "┌─┐┘└┴┬┼├┤"_mz;

bool double_family(int cp) { return cp == 1 || cp == 2; }
}  // namespace

std::string U_L(std::string_view text, std::optional<int> from_page, int to) {
    int from = from_page ? *from_page : rs().POLSKA_TYP;
    std::string out(text);
    // Same family (1 to 2, 3 to 5): there is nothing to swap.
    if (double_family(from) == double_family(to)) return out;
    std::string_view src = double_family(from) ? kDoubleSet : kSingleSet;
    std::string_view dst = double_family(from) ? kSingleSet : kDoubleSet;
    for (char& c : out) {
        auto at = src.find(c);
        if (at != std::string_view::npos) c = dst[at];
    }
    return out;
}

}  // namespace torva::core
