// The way the helper routines show a short message box to the operator.
//
// The routines of this folder call `pokaz_komunikat`: without a handler of its
// own it is the screen kit's message box (KOMUNIK) on the current console, and
// the standard error stream when there is no console (unattended programs).
// Tests install a handler that records the lines.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace torva::core {

using NoticeHandler = std::function<void(const std::vector<std::string>& lines)>;

// Installs the handler (an empty one restores the default); returns the previous one.
NoticeHandler ustaw_komunikaty(NoticeHandler handler);

// Shows a message of Mazovia lines.
void pokaz_komunikat(const std::vector<std::string>& lines);

}  // namespace torva::core
