// The common entry of both programs: the real screen, clock and process
// starts around a task run. The exit code is 0 when the task ran: callers
// judge the run by the files it leaves; 1 when an error stopped it (said on
// the standard error and in peldar.log).
#pragma once

#include "programs/peldar/task.h"

namespace torva::peldar {

int program_entry(int argc, char** argv,
                  void (*task)(const std::vector<std::string>&, Surroundings&));

}  // namespace torva::peldar
