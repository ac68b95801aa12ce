// The holiday notebook of a shop: the chain's holidays (SWIETA in the
// working directory) and, for each holiday, the shop's notes of each year
// (SWIETA_I in the shop's directory). Both tables are made when missing.
#pragma once

namespace torva::store {

// The notebook of the current shop (rs().SCIEZKA): the list of holidays,
// F2 adds one, F8 corrects its name, Enter opens its years; in the years F2
// adds one, F8 corrects one, Enter edits the year's note.
void INFO();

}  // namespace torva::store
