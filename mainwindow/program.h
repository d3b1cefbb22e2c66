// The whole program, as main() runs it: its answer is the exit code (a close that left a device
// call behind ends the process itself, with that code; see endProgram).
#pragma once

int ostrelkorvantaMain(int argc, char** argv);
