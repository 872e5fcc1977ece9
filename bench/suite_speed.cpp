// How much a second core gives a suite: `qtr5-run test -j 1` and `-j 2` over
// the project's scenarios, each timed the best of three, and the ratio of
// the two. A measurement, not a timed test; the goal is 1.7 on two cores.
//   qtr5-suite-bench [PATH...]   (default: scenarios/, the flights included)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalRatio = 1.7;
constexpr int kRounds = 3;

// Seconds the runner took, or -1 when it did not pass.
double TimeRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (error != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty()) paths = {QTR5_SOURCE_DIR "/scenarios"};
    std::printf("qtr5-run test --quiet -j N over");
    for (const std::string& p : paths) std::printf(" %s", p.c_str());
    std::printf("\n%u cores; the best of %d runs each\n\n", std::thread::hardware_concurrency(),
                kRounds);
    double best[2] = {1e9, 1e9};
    for (int round = 0; round < kRounds; ++round)
        for (int jobs = 1; jobs <= 2; ++jobs) {
            std::vector<std::string> args = {QTR5_RUNNER, "test", "--quiet",
                                             "-j" + std::to_string(jobs)};
            args.insert(args.end(), paths.begin(), paths.end());
            const double s = TimeRun(args);
            if (s < 0) {
                std::fprintf(stderr, "qtr5-suite-bench: the suite did not pass with -j %d\n", jobs);
                return 1;
            }
            best[jobs - 1] = std::min(best[jobs - 1], s);
        }
    const double ratio = best[0] / best[1];
    std::printf("%-6s %10s\n%-6s %10.3f\n%-6s %10.3f\n\n", "jobs", "seconds", "-j 1", best[0],
                "-j 2", best[1]);
    std::printf("-j 1 / -j 2: %.2f (goal >= %.1f on two cores)\n", ratio, kGoalRatio);
    return 0;
}
