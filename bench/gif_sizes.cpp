// How small our GIFs are: makes the flights' GIFs of docs/images/flights as
// `make pictures` does (qtr5-run --gif), passes each through `gifsicle -O3`,
// and prints both sizes, their ratio and the totals. A measurement, not a
// timed test. Both GIFs must read back as the same pictures for the same
// times (identical neighbours merged on both sides); a difference fails.
//   qtr5-gif-bench [--keep DIR]   (DIR keeps the GIFs; otherwise a scratch folder)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gif_decode.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The goal: within this much of gifsicle's size, each GIF and in total.
constexpr double kGoalRatio = 1.1;

struct Flight {
    std::string name;
    std::string speed;
};

// "circuit 8 overspeed 2 ...", as tools/pictures.cmake lists them.
std::vector<Flight> Flights() {
    std::vector<Flight> flights;
    std::istringstream in(QTR5_FLIGHT_GIFS);
    Flight f;
    while (in >> f.name >> f.speed) flights.push_back(f);
    return flights;
}

// Runs a program found on the PATH and waits for it, its output dropped
// when `quiet`; -1 when it could not start, otherwise its exit status.
int Run(const std::vector<std::string>& args, bool quiet = false) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The pictures a GIF shows, each pixel as its colour, and for how long:
// identical neighbours become one, their delays added.
struct Shown {
    std::vector<std::vector<uint32_t>> pictures;
    std::vector<int> delaysCs;
    bool operator==(const Shown&) const = default;
};

bool ReadShown(const fs::path& path, Shown& shown, std::string& error) {
    const DecodedGif gif = DecodeGif(Read(path));
    if (!gif.ok) {
        error = path.string() + ": " + gif.error;
        return false;
    }
    for (std::size_t i = 0; i < gif.canvas.size(); ++i) {
        std::vector<uint32_t> picture;
        picture.reserve(gif.canvas[i].size());
        for (const uint8_t index : gif.canvas[i]) {
            if (index >= gif.palette.size()) {
                error = path.string() + ": a pixel outside the palette";
                return false;
            }
            const GifColorType c = gif.palette[index];
            picture.push_back(static_cast<uint32_t>(c.Red << 16 | c.Green << 8 | c.Blue));
        }
        if (!shown.pictures.empty() && shown.pictures.back() == picture) {
            shown.delaysCs.back() += gif.delaysCs[i];
            continue;
        }
        shown.pictures.push_back(std::move(picture));
        shown.delaysCs.push_back(gif.delaysCs[i]);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    fs::path dir;
    bool scratch = true;
    if (argc == 3 && std::strcmp(argv[1], "--keep") == 0) {
        dir = argv[2];
        scratch = false;
        std::error_code ec;
        fs::create_directories(dir, ec);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: qtr5-gif-bench [--keep DIR]\n");
        return 2;
    } else {
        char name[] = "/tmp/qtr5-gif-bench-XXXXXX";
        if (!mkdtemp(name)) {
            std::perror("qtr5-gif-bench: a scratch folder");
            return 2;
        }
        dir = name;
    }
    const std::vector<Flight> flights = Flights();
    if (flights.empty()) {
        std::fprintf(stderr, "qtr5-gif-bench: no flight GIFs found in tools/pictures.cmake\n");
        return 2;
    }

    const bool gifsicle = Run({"gifsicle", "--version"}, true) == 0;
    if (!gifsicle)
        std::printf(
            "gifsicle not found (scripts/install-deps.sh --measure installs it): "
            "our sizes only, no comparison\n\n");
    if (gifsicle)
        std::printf("%-14s %10s %14s %8s  %s\n", "GIF", "ours (B)", "gifsicle -O3", "ratio",
                    "pictures and delays");
    else
        std::printf("%-14s %10s\n", "GIF", "ours (B)");
    int status = 0;
    uintmax_t ours = 0, theirs = 0;
    double worst = 0;
    for (const Flight& f : flights) {
        const fs::path gif = dir / (f.name + ".gif");
        const fs::path optimised = dir / (f.name + ".gifsicle.gif");
        const std::string script =
            std::string(QTR5_SOURCE_DIR) + "/scenarios/flights/" + f.name + ".qtr";
        // As tools/pictures.cmake draws them: dots 2 x 2, sped up.
        if (Run({QTR5_RUNNER, "--quiet", "--gif", gif.string(), "--gif-scale", "2", "--gif-speed",
                 f.speed, script}) != 0) {
            std::fprintf(stderr, "qtr5-gif-bench: qtr5-run failed on %s\n", script.c_str());
            return 2;
        }
        const uintmax_t size = fs::file_size(gif);
        ours += size;
        if (!gifsicle) {
            std::printf("%-14s %10ju\n", f.name.c_str(), size);
            continue;
        }
        if (Run({"gifsicle", "-O3", gif.string(), "-o", optimised.string()}) != 0) {
            std::fprintf(stderr, "qtr5-gif-bench: gifsicle failed on %s\n", gif.c_str());
            return 2;
        }
        const uintmax_t other = fs::file_size(optimised);
        theirs += other;
        Shown a, b;
        std::string error;
        std::string verdict;
        if (!ReadShown(gif, a, error) || !ReadShown(optimised, b, error)) {
            verdict = "unreadable: " + error;
            status = 1;
        } else if (!(a == b)) {
            verdict = "DIFFERENT";
            status = 1;
        } else {
            verdict = "same (" + std::to_string(a.pictures.size()) + " pictures)";
        }
        const double ratio = static_cast<double>(size) / static_cast<double>(other);
        worst = std::max(worst, ratio);
        std::printf("%-14s %10ju %14ju %8.3f  %s\n", f.name.c_str(), size, other, ratio,
                    verdict.c_str());
    }
    if (gifsicle) {
        const double total = static_cast<double>(ours) / static_cast<double>(theirs);
        std::printf("%-14s %10ju %14ju %8.3f\n", "total", ours, theirs, total);
        std::printf(
            "\ngoal: within %.1f x of gifsicle -O3 on each GIF and in total: %s "
            "(worst %.3f)\n",
            kGoalRatio, worst <= kGoalRatio && total <= kGoalRatio ? "met" : "NOT met", worst);
    } else {
        std::printf("%-14s %10ju\n", "total", ours);
    }
    if (scratch)
        fs::remove_all(dir);
    else
        std::printf("the GIFs are in %s\n", dir.c_str());
    return status;
}
