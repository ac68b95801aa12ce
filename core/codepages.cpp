/*
 * Converts text between code pages, resolving the "=" escapes before the letters are carried
 * across.
 */
#include "core/codepages.h"

#include "core/run_state.h"
#include "sys/codepage.h"

namespace torva::core {

std::string POL(std::string_view t, std::optional<int> z, std::optional<int> na) {
    if (t.empty()) return {};
    int from = z.value_or(rs().POLSKA_TYP);
    int to = na.value_or(from);
    if (!text::valid_code_page(from) || !text::valid_code_page(to)) return std::string(t);
    // From code page 1 the escapes are resolved here: "=x" gives "z" and any other "=" is just
    // dropped, so "=a" gives "a".
    if (from == 1) {
        std::string out;
        out.reserve(t.size());
        for (std::size_t i = 0; i < t.size(); ++i) {
            if (t[i] != '=') {
                out.push_back(t[i]);
            } else if (i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
                out.push_back(t[i + 1] == 'x' ? 'z' : 'Z');
                ++i;
            }
        }
        return out;
    }
    // Same page and no escape: nothing would change, so the text is returned as it is.
    if (from == to && t.find('=') == std::string_view::npos) return std::string(t);
    auto src = static_cast<text::CodePage>(from);
    std::string expanded = text::expand_escapes(t, src);
    return text::convert_letters(expanded, src, static_cast<text::CodePage>(to));
}

}  // namespace torva::core
