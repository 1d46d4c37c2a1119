// The entry routine: start-up, then the polling loop until the process ends.
#pragma once

namespace tekro {

// Echoes the command line and the object-type codes, reads the global
// parameters, connects, reads the metadata, creates the logging client and
// polls for plans. Returns only when the polling loop ends the process
// normally; a failure is thrown as an error value, and configuration faults
// stop the process (exit 101).
void tekro_main(int argc, char** argv);

}  // namespace tekro
