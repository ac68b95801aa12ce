// Joins two texts into one, for log lines and screen messages.
#pragma once

#include <string>
#include <string_view>

namespace torva::peldar {

inline std::string cat(std::string_view a, std::string_view b) {
    std::string s(a);
    s += b;
    return s;
}

}  // namespace torva::peldar
