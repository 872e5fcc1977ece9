/*
 * Keeps two registries that other benchmark files fill during static initialisation, and runs them
 * from one main. Without --count, Google Benchmark runs through a reporter that prints its usual
 * table and keeps each iteration's times by name. Every registered summary then reads those times.
 * With --count NAME N, only the named countable runs: setup once, work N times inside
 * Qtr5Measured, then teardown.
 */
#include "summary.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A function-local static, so registrations from other files' static initialisers find it built,
// whatever order the files initialise in.
std::vector<std::function<void(const Results&)>>& Summaries() {
    static std::vector<std::function<void(const Results&)>> summaries;
    return summaries;
}

struct Countable {
    std::function<void()> setup;
    void (*work)();
    std::function<void()> teardown;
};

// Keyed by name; registering a name twice keeps only the later one.
std::map<std::string, Countable>& Countables() {
    static std::map<std::string, Countable> countables;
    return countables;
}

// An unknown name, a count with trailing characters, or a count below 1 prints every known name
// and returns 2. The empty name and "0" always take this path.
int RunCountable(const char* name, const char* count) {
    const auto found = Countables().find(name);
    char* end = nullptr;
    const long n = std::strtol(count, &end, 10);
    if (found == Countables().end() || *end != '\0' || n < 1) {
        std::fprintf(stderr, "--count takes NAME N (N at least 1); NAME one of:\n");
        for (const auto& [known, countable] : Countables())
            std::fprintf(stderr, "  %s\n", known.c_str());
        return 2;
    }
    found->second.setup();
    Qtr5Measured(found->second.work, n);
    // The teardown may be empty, since it defaults to {}; setup is called unchecked.
    if (found->second.teardown) found->second.teardown();
    return 0;
}

// The console table as usual, and the times kept for the summaries.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    Results results;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Repetition aggregates such as mean or median are not iterations, and failed runs
            // carry no usable time, so both are left out.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            // Adjusted times come in the run's time unit; dividing by its multiplier gives
            // seconds, so 250 ns becomes 250 / 1e9 = 2.5e-7 s.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const Measured m{run.GetAdjustedCPUTime() / unit, run.GetAdjustedRealTime() / unit};
            // A name already present means another repetition, and the fastest of each time is
            // kept.
            const auto [at, fresh] = results.emplace(run.benchmark_name(), m);
            if (!fresh) {
                at->second.cpu = std::min(at->second.cpu, m.cpu);
                at->second.real = std::min(at->second.real, m.real);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

void AddSummary(std::function<void(const Results&)> summary) {
    Summaries().push_back(std::move(summary));
}

void AddCountable(const std::string& name, std::function<void()> setup, void (*work)(),
                  std::function<void()> teardown) {
    Countables()[name] = Countable{std::move(setup), work, std::move(teardown)};
}

int RunBenchmarksWithSummaries(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--count") == 0) {
        // Any --count without exactly NAME and N falls through to the usage listing.
        if (argc != 4) return RunCountable("", "0");
        return RunCountable(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Runs after Shutdown, in registration order, on whatever the filter let run.
    for (const auto& summary : Summaries()) summary(reporter.results);
    return 0;
}

// The C linkage keeps the name unmangled for callgrind's --toggle-collect, and noinline keeps the
// loop a separate function that can be toggled.
extern "C" __attribute__((noinline)) void Qtr5Measured(void (*work)(), long count) {
    for (long i = 0; i < count; ++i) work();
}
