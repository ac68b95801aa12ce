// Routines by name: screens name their key handlers and user functions as
// strings ("PUSTA", "KLAWISZE_DOK"), and the choosers call them through here.
// Names compare without regard to case. Each call signature has its own table.
//
//     register_routine<int(int, int, int)>("PUSTA", &PUSTA);
//     if (auto* f = find_routine<int(int, int, int)>("pusta")) (*f)(mode, item, row);
#pragma once

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace torva::console {

namespace detail {
inline std::string routine_key(std::string_view name) {
    std::string k(name);
    std::transform(k.begin(), k.end(), k.begin(), [](unsigned char c) { return std::toupper(c); });
    // a trailing "()" as screens sometimes write the name
    if (k.size() > 2 && k.compare(k.size() - 2, 2, "()") == 0) k.resize(k.size() - 2);
    return k;
}
template <class Sig>
std::map<std::string, std::function<Sig>>& routine_table() {
    static std::map<std::string, std::function<Sig>> table;
    return table;
}
}  // namespace detail

template <class Sig>
void register_routine(std::string_view name, std::function<Sig> routine) {
    detail::routine_table<Sig>()[detail::routine_key(name)] = std::move(routine);
}

// The routine of that name and signature, or nullptr.
template <class Sig>
const std::function<Sig>* find_routine(std::string_view name) {
    auto& t = detail::routine_table<Sig>();
    auto it = t.find(detail::routine_key(name));
    return it == t.end() ? nullptr : &it->second;
}

template <class Sig>
void unregister_routine(std::string_view name) {
    detail::routine_table<Sig>().erase(detail::routine_key(name));
}

}  // namespace torva::console
