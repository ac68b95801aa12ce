// What the price changes of a period were worth against each shop's margin
// and sales (receipts items 19 to 21): 1 price reductions, 2 price changes,
// 3 automatic reductions, over the shops whose communication is configured,
// with a shop's documents and their positions, and the value broken down by
// statistical group or by supplier with the goods behind each row. It only
// reads.
#pragma once

namespace torva::statistics {

void DOWODY_PRZECEN(int rodzaj);

}  // namespace torva::statistics
