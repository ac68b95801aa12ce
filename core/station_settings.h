// The work station's settings: its record of POLSKA.DBF in the root, one
// record per station, found by the station's own name.
#pragma once

#include "xbase/dbf_file.h"

#include <string_view>
#include <vector>

namespace torva::core {

// The structure of POLSKA.DBF.
const std::vector<xbase::FieldSpec>& struktura_polska();

// Opens (creating or upgrading it when needed) POLSKA.DBF, finds or appends
// this station's record and loads its settings into the run state: the code
// pages, printer mode and kind, grey level, offset, laser flag, the sibling
// systems' directories, the carrier drives and the date format. The table's
// file time is kept. False when the table cannot be opened or upgraded (the
// start cannot go on). `pierwsza`: a table of the first installation.
bool POL_T(std::string_view pierwsza = "MA.DBF");

}  // namespace torva::core
