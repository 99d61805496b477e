// tunaloo: the game in a window, or headless from a script (see desktop/program.h).
#include "desktop/program.h"

int main(int argc, char** argv) { return desktop::main(argc, argv); }
