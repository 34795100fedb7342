// Command line and start of the program.
#include "shell/startup.h"

int main() { return 0; }
