/*
 * Closes all work areas, or all but the named alias, then selects area 1.
 */
#include "core/close_data.h"

#include "core/table_access.h"
#include "xbase/work_area.h"

namespace torva::core {

void CLOSE_DATA(std::string_view alias) {
    if (alias.empty())
        obszary().close_all();
    else
        obszary().close_all_except(alias);
    obszary().select(1);
}

}  // namespace torva::core
