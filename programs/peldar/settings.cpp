/*
 * Returns the paths of the two outside programs as resolved by sys::outside_program.
 */
#include "programs/peldar/settings.h"

#include "sys/programs.h"

namespace torva::peldar {

std::string rux_program() { return sys::outside_program(sys::OutsideProgram::Rux); }
std::string download_program() { return sys::outside_program(sys::OutsideProgram::Dlookup); }

}  // namespace torva::peldar
