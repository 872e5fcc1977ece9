/*
 * Hands the whole command line to the shared runner for benchmarks, summaries or --count.
 */
#include "summary.h"

int main(int argc, char** argv) { return RunBenchmarksWithSummaries(argc, argv); }
