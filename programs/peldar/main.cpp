// PELDAR: file transfer with data collectors in their communication dock.
#include "programs/peldar/entry.h"
#include "programs/peldar/task.h"

int main(int argc, char** argv) {
    return torva::peldar::program_entry(argc, argv, torva::peldar::ZADANIE_KOLEKTORA);
}
