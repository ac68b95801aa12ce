// The recorder's one job, shared by the programs that stand in for others:
// appends one line to the file named by the environment variable
// TORVA_RECORDER_FILE with the working directory and the arguments,
// separated by TAB. With TORVA_RECORDER_COPY set, the file of that name
// (relative to the working directory) is appended after the line as well,
// between lines "<<<" and ">>>", so a test sees what the program saw. With
// TORVA_RECORDER_FDS set, one line is appended to the file it names: what
// each descriptor above 2 that the program was started with leads to, TAB
// between, so a test sees which files were inherited. 0 when recorded, 2
// when the record could not be written.
#pragma once

namespace torva::sim {

int record_run(int argc, char** argv);

}  // namespace torva::sim
