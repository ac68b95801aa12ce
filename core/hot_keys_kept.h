// A desk tool reached by a hot key keeps the console's hot keys as they were
// and takes its own keys out while it runs, so it does not start itself again
// from inside; they come back when the tool ends.
#pragma once

#include "console/console.h"

#include <initializer_list>
#include <utility>

namespace torva::core {

class SkrotyBez {
public:
    SkrotyBez(console::Console& c, std::initializer_list<int> bez) : c_(c), zachowane_(c.hot_keys()) {
        for (int k : bez) c_.set_hot_key(k, nullptr);
    }
    ~SkrotyBez() { c_.set_hot_keys(std::move(zachowane_)); }
    SkrotyBez(const SkrotyBez&) = delete;
    SkrotyBez& operator=(const SkrotyBez&) = delete;

private:
    console::Console& c_;
    console::HotKeys zachowane_;
};

}  // namespace torva::core
