// What the engine has to say that no caller can be told: a lock that would
// not come off while a failed operation was being undone, an index that
// could not be written while its table was being destroyed. Errors reach
// callers as exceptions; these lines go to a sink that a program points at
// its run log. There is none by default: the engine never writes to the
// terminal.
#pragma once

#include <functional>
#include <string_view>

namespace torva::xbase {

using LogSink = std::function<void(std::string_view line)>;

// Sets the sink (empty: lines are dropped). Set it at the start of the run.
void set_log_sink(LogSink sink);
// Hands a line to the sink; never throws.
void log_line(std::string_view line) noexcept;

}  // namespace torva::xbase
