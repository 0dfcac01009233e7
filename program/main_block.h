// The program's main block: the foundation's start, the data module, the main thread's
// loop until SIGINT or SIGTERM, then the stop and the normal-exit flag.
#pragma once

namespace program {

// Runs the whole program; answers the exit status: 0 after a stop by signal, 1 when the
// receiver could not start (what had started is stopped first).
int RunMainBlock(int argc, char** argv);

}  // namespace program
