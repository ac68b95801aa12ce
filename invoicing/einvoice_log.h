// The day log of the e-invoices: EFAKTURY\LOGI\<yyyymmdd>.TXT in the working
// directory, appended, lines ended by CR LF. Never holds a token.
#pragma once

#include <filesystem>
#include <string_view>

namespace torva::invoicing {

// The log file of today.
std::filesystem::path plik_logu_efaktur();

// Appends one line (texts of the internal code page, or the service's answer
// as it came). False when the log cannot be written.
bool zapisz_w_logu_efaktur(std::string_view linia);

}  // namespace torva::invoicing
