// Benchmarks whose goals are ratios print them after the run, from the times
// the same run measured: one line each, what was compared and the goal.
#pragma once

#include <functional>
#include <map>
#include <string>

// Seconds per iteration of each benchmark that ran, by its full name; the
// fastest repetition where there are several.
struct Measured {
    double cpu;
    double real;
};
using Results = std::map<std::string, Measured>;

// A summary to print after the benchmarks; it looks up the names it needs
// and says nothing when they did not run (a --benchmark_filter left them out).
void AddSummary(std::function<void(const Results&)> summary);

// A piece of work whose instructions callgrind can count alone:
//   valgrind --tool=callgrind --toggle-collect=Qtr5Measured BENCH --count NAME N
// runs `setup` once, then `work` N times inside Qtr5Measured, then `teardown`.
void AddCountable(const std::string& name, std::function<void()> setup, void (*work)(),
                  std::function<void()> teardown = {});

// Google Benchmark's own main, then every summary; or, given --count, one
// countable piece of work and nothing else.
int RunBenchmarksWithSummaries(int argc, char** argv);

extern "C" void Qtr5Measured(void (*work)(), long count);
