/*
 * Installs the fault hook atomically and hands back the previous one for restoring.
 */
#include "sys/fault.h"

namespace torva::sys {

FaultHook set_fault_hook(FaultHook hook) { return detail::fault_hook.exchange(hook); }

}  // namespace torva::sys
