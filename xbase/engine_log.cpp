#include "xbase/engine_log.h"

#include <mutex>

namespace torva::xbase {
namespace {

std::mutex g_mutex;
LogSink g_sink;

}  // namespace

void set_log_sink(LogSink sink) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_sink = std::move(sink);
}

void log_line(std::string_view line) noexcept {
    try {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (g_sink) g_sink(line);
    } catch (...) {
        // The sink failed: the line is lost, the engine goes on.
    }
}

}  // namespace torva::xbase
