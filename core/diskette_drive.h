// The diskette drive for copying: the operator picks drive A or B (only A
// when the station has no drive B among its drives).
#pragma once

namespace torva::core {

// Leaves the chosen drive in the run state's DROGA: "A", "B", or "" when the
// operator left with F10 or Esc.
void KTORA_ST();

}  // namespace torva::core
