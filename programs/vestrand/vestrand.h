// VESTRAND: the run's settings, the read-back of one device's goods list and
// additional barcodes through the register tools (TOWARMAX, ODBARKOD: their
// output read while it grows) or a Posnet register's read contexts, the
// comparison with the cards, and the files left for ZIREZU: BRAKI.DBF,
// KASUJEMY.TXT, KOMUNIK.QL; the progress line INFO/ODCZYT.KAS while it
// runs; table-opening failures in BLEDY/DBF.LOG.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace torva::vestrand {

// The whole run for the six arguments {task, code page, shop number,
// station, device slot, shop directory}; the exit status (1 after a
// run-time error).
int MAIN(const std::vector<std::string>& argumenty);

// The read-back of the device set up by MAIN (the current shop's directory
// and the slot); what it found is in the files.
void ODCZYT_TOW(int slot);

// Appends to <dir>BLEDY/DBF.LOG: today (yyyymmdd), two blanks, the time and
// " -------------", then the text, each line ended with CR LF.
void LOG_DBF(std::string_view tekst);

}  // namespace torva::vestrand
