// How long a client waits on the control protocol: starts `qtr5-run --serve`
// on two pipes, as a test client does, and times round trips of a key and
// the frame back (a `key` request, its reply, a `frame` request, its reply,
// each waited for before the next is sent). Prints the median, the mean and
// the slowest tenth per round trip. A measurement, not a timed test.
//   qtr5-serve-bench [ROUNDS]   (default 20000, after 1000 to warm up)
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr double kGoalUs = 100.0;
constexpr int kWarmUp = 1000;

class Served {
public:
    Served() {
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) Die("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(QTR5_RUNNER), const_cast<char*>("--serve"), nullptr};
        if (posix_spawn(&pid_, QTR5_RUNNER, &actions, nullptr, argv, environ) != 0)
            Die("cannot start " QTR5_RUNNER);
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        to_ = in[1];
        from_ = out[0];
    }
    ~Served() {
        close(to_);
        close(from_);
        waitpid(pid_, nullptr, 0);
    }

    // Sends one request line and reads its one reply line.
    const std::string& Ask(const std::string& request) {
        const std::string line = request + "\n";
        for (std::size_t at = 0; at < line.size();) {
            const ssize_t n = write(to_, line.data() + at, line.size() - at);
            if (n <= 0) Die("write");
            at += static_cast<std::size_t>(n);
        }
        reply_.clear();
        for (;;) {
            const std::size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                reply_.assign(buffer_, 0, end);
                buffer_.erase(0, end + 1);
                return reply_;
            }
            char chunk[65536];
            const ssize_t n = read(from_, chunk, sizeof chunk);
            if (n <= 0) Die("the runner ended");
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    [[noreturn]] static void Die(const char* what) {
        std::fprintf(stderr, "qtr5-serve-bench: %s\n", what);
        std::exit(1);
    }
    pid_t pid_ = 0;
    int to_ = -1, from_ = -1;
    std::string buffer_, reply_;
};

bool Ok(const std::string& reply) { return reply.find("\"ok\":true") != std::string::npos; }

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20000;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: qtr5-serve-bench [ROUNDS]\n");
        return 2;
    }
    Served served;
    served.Ask(R"({"id":0,"cmd":"on"})");
    served.Ask(R"({"id":0,"cmd":"wait-text \"1013mB\" within 10s"})");
    const char* const keys[] = {R"({"id":1,"cmd":"key cw"})", R"({"id":1,"cmd":"key ccw"})"};
    std::vector<double> us;
    us.reserve(static_cast<std::size_t>(rounds));
    std::size_t frameBytes = 0;
    for (int i = 0; i < kWarmUp + rounds; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const bool keyOk = Ok(served.Ask(keys[i % 2]));
        const std::string& frame = served.Ask(R"({"id":2,"cmd":"frame"})");
        const auto end = std::chrono::steady_clock::now();
        if (!keyOk || !Ok(frame)) {
            std::fprintf(stderr, "qtr5-serve-bench: a request failed: %s\n", frame.c_str());
            return 1;
        }
        frameBytes = frame.size();
        if (i >= kWarmUp)
            us.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    }
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double u : us) sum += u;
    const double median = us[us.size() / 2];
    std::printf("round trip (key, then frame as PBM, %zu bytes a reply), %d rounds:\n", frameBytes,
                rounds);
    std::printf("  median %.1f us, mean %.1f us, 90th percentile %.1f us\n", median,
                sum / static_cast<double>(us.size()), us[us.size() * 9 / 10]);
    std::printf("  goal: median under %.0f us: %s\n", kGoalUs,
                median < kGoalUs ? "met" : "NOT met");
    return 0;
}
