// " HISTORIA KOPIOWANIA DANYCH": when each computerised shop copied its data
// on a day and how long the copy took, with one shop's whole copy history.
#pragma once

namespace torva::statistics {

void P_KOPIE();

}  // namespace torva::statistics
