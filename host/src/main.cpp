/*
 * Entry point that hands the command line to start and returns its exit code.
 */
#include "lib/start.hpp"

int main(int argc, char** argv) { return moxlin::host::start(argc, argv); }
