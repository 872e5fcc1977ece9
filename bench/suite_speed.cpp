// How much a second core gives a suite: `qtr5-run test -j 1` and `-j 2` over
// the project's scenarios, each timed the best of ten, and the ratio of
// the two. A measurement, not a timed test; the goal is 1.7 on two cores.
// Also the most any order of the scripts could give on two cores, from the
// times the JUnit XML gives each script: a suite cannot end before its
// longest script does.
//   qtr5-suite-bench [PATH...]   (default: scenarios/, the flights included)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalRatio = 1.7;
constexpr int kRounds = 10;  // the machine is shared: the best of many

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

// Each script's seconds as the JUnit XML at `path` gives them.
std::vector<double> ScriptSeconds(const std::string& path) {
    std::ifstream in(path);
    const std::string xml{std::istreambuf_iterator<char>(in), {}};
    const std::regex testcase("<testcase [^>]* time=\"([0-9.]+)\"");
    std::vector<double> seconds;
    for (std::sregex_iterator it(xml.begin(), xml.end(), testcase), end; it != end; ++it)
        seconds.push_back(std::atof((*it)[1].str().c_str()));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> paths(argv + 1, argv + argc);
    if (paths.empty()) paths = {QTR5_SOURCE_DIR "/scenarios"};
    std::printf("qtr5-run test --quiet -j N over");
    for (const std::string& p : paths) std::printf(" %s", p.c_str());
    std::printf("\n%u cores; the best of %d runs each\n\n", std::thread::hardware_concurrency(),
                kRounds);
    char junit[] = "/tmp/qtr5-suite-bench-XXXXXX";
    const int fd = mkstemp(junit);
    if (fd < 0) {
        std::perror("qtr5-suite-bench: a scratch file");
        return 2;
    }
    close(fd);
    double best[2] = {1e9, 1e9};
    std::vector<double> seconds;  // each script's best, as -j 1 runs it
    // Each round times -j 1 and -j 2, then runs -j 1 again, untimed, for the
    // JUnit XML and its times of each script.
    for (int round = 0; round < kRounds; ++round)
        for (int run = 0; run < 3; ++run) {
            const int jobs = run == 1 ? 2 : 1;
            std::vector<std::string> args = {QTR5_RUNNER, "test", "--quiet",
                                             "-j" + std::to_string(jobs)};
            if (run == 2) args.insert(args.end(), {"--junit", junit});
            args.insert(args.end(), paths.begin(), paths.end());
            const double s = TimeRun(args);
            if (s < 0) {
                std::fprintf(stderr, "qtr5-suite-bench: the suite did not pass with -j %d\n", jobs);
                unlink(junit);
                return 1;
            }
            if (run < 2) {
                best[run] = std::min(best[run], s);
                continue;
            }
            const std::vector<double> these = ScriptSeconds(junit);
            if (seconds.empty()) seconds = these;
            for (std::size_t i = 0; i < seconds.size() && i < these.size(); ++i)
                seconds[i] = std::min(seconds[i], these[i]);
        }
    unlink(junit);
    const double ratio = best[0] / best[1];
    std::printf("%-6s %10s\n%-6s %10.3f\n%-6s %10.3f\n\n", "jobs", "seconds", "-j 1", best[0],
                "-j 2", best[1]);
    std::printf("-j 1 / -j 2: %.2f (goal >= %.1f on two cores)\n", ratio, kGoalRatio);
    if (!seconds.empty()) {
        double sum = 0, longest = 0;
        for (const double s : seconds) {
            sum += s;
            longest = std::max(longest, s);
        }
        std::printf(
            "%zu scripts, %.3f s of running them; the longest alone %.3f s: on two cores no "
            "order of them beats %.2f\n",
            seconds.size(), sum, longest, sum / std::max(longest, sum / 2));
    }
    return 0;
}
