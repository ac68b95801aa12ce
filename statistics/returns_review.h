// " ZWROTY REKLAMACJE": the value and number of returned receipt positions of
// a period per shop with communication, with a shop's positions, or one
// shop's returns printout.
#pragma once

namespace torva::statistics {

void PRZEG_ZWROTOW();

}  // namespace torva::statistics
