// Entry point of ostrelkorvanta.
#include "mainwindow/program.h"

int main(int argc, char** argv) { return ostrelkorvantaMain(argc, argv); }
