// One run of a collector transfer program: the task from the command line,
// the port from `KOLEKTOR.CFG`, the step log `peldar.log`, and the task.
//
// Tasks: 1 send the team file, 3 send the goods base, 5 fetch the collector's
// data once, 2 collect stocktaking sheets until the stop marker appears (RUX
// runs once for its instruction screen and once per sheet), 10 (dock
// collectors only) start the collector vendor's download program.
#pragma once

#include "programs/peldar/session.h"

#include <functional>
#include <string>
#include <vector>

namespace torva::peldar {

enum class Collector { Pt630, Dock };

// What a run needs from its surroundings.
struct Surroundings {
    Screen& screen;
    std::function<void(int ms)> pause;
    // Runs a program (argument vector) and waits for it; returns an error
    // text, empty on success.
    std::function<std::string(const std::vector<std::string>& argv)> run_and_wait;
    // Starts a program and does not wait for it; returns an error text.
    std::function<std::string(const std::vector<std::string>& argv)> start;
};

// `args` are the command-line arguments after the program name.
void ZADANIE_KOLEKTORA_U(const std::vector<std::string>& args, Surroundings& env);
void ZADANIE_KOLEKTORA(const std::vector<std::string>& args, Surroundings& env);

// A stop-marker name given on the command line must be a plain file name.
bool plain_file_name(std::string_view name);

}  // namespace torva::peldar
