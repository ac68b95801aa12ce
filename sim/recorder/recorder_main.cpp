// Stands in for a program that another program starts (RUX, the collector
// vendor's download program): records its run (sim/recorder/record.h).
#include "sim/recorder/record.h"

int main(int argc, char** argv) { return torva::sim::record_run(argc, argv); }
