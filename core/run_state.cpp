#include "core/run_state.h"

#include <memory>

namespace torva::core {
namespace {
std::unique_ptr<RunState>& instance() {
    static std::unique_ptr<RunState> state = std::make_unique<RunState>();
    return state;
}
}  // namespace

RunState& rs() { return *instance(); }

void RunState::reset() { instance() = std::make_unique<RunState>(); }

}  // namespace torva::core
