#include "sys/fault.h"

#include <atomic>

namespace torva::sys {

namespace {
std::atomic<FaultHook> g_hook{nullptr};
}

FaultHook set_fault_hook(FaultHook hook) { return g_hook.exchange(hook); }

void fault_point(std::string_view point, const std::filesystem::path& file) {
    if (FaultHook h = g_hook.load(std::memory_order_relaxed)) h(point, file);
}

}  // namespace torva::sys
