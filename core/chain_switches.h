// The chain switches kept in the root's PARAMETR.DBF that an operator sets
// from the menu.
#pragma once

namespace torva::core {

// The meaning of the goods card's minimum and maximum: quantities of stock or
// days of sales. A choice of the other meaning is written to PARAMETR.DBF's
// WG_ROTACJI ("*" for days of sales) under a record lock, and the run state's
// WG_ROTACJI follows the stored value. Esc, F10, or a table that cannot be
// opened or locked leave the table and the run state as they were.
void JAK_ZAMAWIAC();

}  // namespace torva::core
