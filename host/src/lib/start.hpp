#pragma once
// The start routine: the process entry calls it and nothing else.

namespace moxlin::host {

// Assembles the application, builds it on the platform's shell and runs the event loop; returns
// the exit code. A failure while building aborts the process with its reason on standard error.
int start(int argc, char** argv);

}  // namespace moxlin::host
