/*
 * Holds the one RunState of the process behind rs(), created on first use. reset first renews the
 * work areas and releases presence, then puts a fresh state in place. Any reference taken from
 * rs() before a reset then refers to the destroyed state.
 */
#include "core/run_state.h"

#include "core/presence.h"
#include "core/table_access.h"

#include <memory>

namespace torva::core {
namespace {
std::unique_ptr<RunState>& instance() {
    static std::unique_ptr<RunState> state = std::make_unique<RunState>();
    return state;
}
}  // namespace

RunState& rs() { return *instance(); }

void RunState::reset() {
    nowe_obszary();
    zwolnij_obecnosc();
    instance() = std::make_unique<RunState>();
}

}  // namespace torva::core
