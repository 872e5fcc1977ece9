#include <iostream>

#include "run/cli.h"

// The scenario runner; its command line is in qtr5_runcli, for the tests.
int main(int argc, char** argv) { return RunnerMain(argc, argv, std::cin, std::cout, std::cerr); }
