/*
 * Routes a message to, in this order: an installed handler, the console message box, or standard
 * error as UTF-8.
 */
#include "core/notices.h"

#include "core/screen_kit.h"
#include "console/console.h"
#include "sys/mazovia.h"

#include <iostream>

namespace torva::core {
namespace {
// A function-local static, constructed on first use, so installing a handler works even before
// other statics are set up.
NoticeHandler& handler() {
    static NoticeHandler h;
    return h;
}
}  // namespace

// The old handler is moved out before the new one is stored, so the caller gets it back intact.
NoticeHandler ustaw_komunikaty(NoticeHandler h) {
    NoticeHandler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

void pokaz_komunikat(const std::vector<std::string>& lines) {
    if (handler()) {
        handler()(lines);
        return;
    }
    if (console::has_console()) {
        KOMUNIK(lines);
        return;
    }
    for (const auto& l : lines) std::cerr << text::mazovia_to_utf8(l) << '\n';
}

}  // namespace torva::core
