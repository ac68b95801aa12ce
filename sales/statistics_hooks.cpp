/*
 * Holds one process-wide set of statistics views, made on first call and shared by every caller.
 */
#include "sales/statistics_hooks.h"

namespace torva::sales {

WidokiStatystyk& widoki_statystyk() {
    static WidokiStatystyk w;
    return w;
}

}  // namespace torva::sales
