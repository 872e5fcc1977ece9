/*
 * Drives the qtr5-run command line through Main. Main takes the arguments and optional
 * standard-input text, and returns the exit status with the captured standard output and error.
 * The tests cover help and version text, option parsing including the --name=value form, refusals
 * made before any script runs, reading scripts from FIFOs and from pipes named under
 * /proc/self/fd, and writing the --frame-hashes file. The hashes that file must hold are collected
 * by calling RunScripts in-process with a frameShown callback. One test checks FrameHash alone.
 */
#include "run/cli.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/fields.h"
#include "core/state.h"
#include "frames/files.h"
#include "frames/pbm.h"
#include "lcd/lcd.h"
#include "runner/run_script.h"
#include "scenario/files.h"
#include "scenario/model_host.h"
#include "scenario/script.h"
#include "scenario/state_json.h"

namespace fs = std::filesystem;

namespace {

// The command line around RunScripts.
TEST(RunnerCommandLine, OptionsScriptsAndStandardInput) {
    // Each test gets its own ScratchDir, and joining it with / gives a path string, so these
    // scripts live apart from other tests.
    ScratchDir dir;
    const std::string first = dir / "first.qtr";
    const std::string bad = dir / "bad.qtr";
    // first passes on its own; bad names an unknown field on its second line, which makes it a
    // script error rather than a failed expectation.
    Write(first, "echo first\non\npass\n");
    Write(bad, "echo bad\nexpect nothing == 1\n");

    RunResult r = Main({"--help"});
    EXPECT_EQ(r.status, kExitPassed);
    // rfind at position 0 can only match at the start, so this checks that the help begins with
    // the two usage lines while leaving the rest free.
    EXPECT_EQ(r.out.rfind("usage: qtr5-run [--quiet] [--update-goldens] [--report DIR] SCRIPT...\n"
                          "       qtr5-run --unused-goldens DIR SCRIPT...\n",
                          0),
              0u);
    // The rest of the help is checked only by substring, for a script command, a GIF option and
    // the version option.
    EXPECT_NE(r.out.find("expect-frame FILE.pbm"), std::string::npos);
    EXPECT_NE(r.out.find("--gif-speed N"), std::string::npos);
    EXPECT_NE(r.out.find("  --version "), std::string::npos);
    // The version as the build gives it, and nothing runs.
    r = Main({"--version", first.c_str()});
    EXPECT_EQ(r.status, kExitPassed);
    // The pattern takes any dotted number of two or more parts, and the script named after
    // --version is not run, so err stays empty.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("qtr5-run [0-9]+(\\.[0-9]+)+\n"))) << r.out;
    EXPECT_EQ(r.err, "");

    // No arguments at all is an error, not a request for help.
    EXPECT_EQ(Main({}).status, kExitError);
    r = Main({"--fast", first.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err.rfind("qtr5-run: unknown option --fast\n", 0), 0u);
    r = Main({"-", "-"});
    EXPECT_EQ(r.err, "qtr5-run: standard input (-) can be read only once\n");
    // A missing script is reported under the path exactly as it was given.
    r = Main({(dir / "none.qtr").c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err, "qtr5-run: cannot read " + (dir / "none.qtr") + ": no such file\n");

    // Scripts run in order from one program start, after all are checked.
    r = Main({"--quiet", first.c_str(), "-"}, "expect passes == 1\necho second\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, "first\nsecond\n");
    EXPECT_EQ(r.err, "");
    // bad is refused before first runs, so first's echo never reaches out, and the status is an
    // error rather than a failure.
    r = Main({first.c_str(), bad.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad + ":2: unknown field 'nothing'\n");

    // Without --quiet, a summary line for each script.
    r = Main({"-"}, "expect passes == 0\nexpect power == on\n");
    EXPECT_EQ(r.status, kExitError);
    r = Main({"-"}, "expect passes == 0\nexpect power == running\n");
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err,
              "<stdin>:2: expected power == running, found off\n"
              "<stdin>: 1 of 2 expectations failed\n");
}

// --name=value means --name value; an empty name, or a value for a switch,
// is refused before anything runs.
TEST(RunnerCommandLine, OptionValuesAfterAnEqualsSign) {
    ScratchDir dir;
    const std::string script = dir / "s.qtr";
    // The script refers to golden/used.pbm but not to spare.pbm, so --unused-goldens below lists
    // only spare.pbm; every run here ends kExitFailed, which shows the options were taken and the
    // script ran.
    Write(script, "on\npass\nexpect passes == 2\nexpect-frame golden/used.pbm\n");
    fs::create_directory(dir / "golden");
    Write(dir / "golden/used.pbm", "");
    Write(dir / "golden/spare.pbm", "");
    // Every option value is joined with = so that this test covers the --name=value form.
    const std::string report = "--report=" + dir / "report";
    const std::string gif = "--gif=" + dir / "s.gif";
    const std::string unused = "--unused-goldens=" + dir / "golden";
    RunResult r = Main({"--quiet", report.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "report/index.html"));
    // A scale of 4 and a speed of 2 lie inside the ranges named in the refusals below, and the GIF
    // must come out non-empty.
    r = Main({gif.c_str(), "--gif-scale=4", "--gif-speed=2", "--quiet", script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    EXPECT_GT(fs::file_size(dir / "s.gif"), 0u);
    r = Main({unused.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    EXPECT_EQ(r.out, dir / "golden/spare.pbm" + "\n");

    // Each refused set is followed by the valid script; err must match up to any usage text that
    // follows it, and out must stay empty.
    const struct {
        std::vector<const char*> args;
        std::string err;
    } refused[] = {
        {{"--report="}, "qtr5-run: --report needs a DIR, not an empty name\n"},
        {{"--report", ""}, "qtr5-run: --report needs a DIR, not an empty name\n"},
        {{"--gif="}, "qtr5-run: --gif needs a FILE, not an empty name\n"},
        {{"--unused-goldens="}, "qtr5-run: --unused-goldens needs a DIR, not an empty name\n"},
        {{gif.c_str(), "--gif-scale=3"}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not 3\n"},
        {{gif.c_str(), "--gif-speed="},
         "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not \n"},
        {{"--quiet=yes"}, "qtr5-run: --quiet takes no value\n"},
        {{"--update-goldens="}, "qtr5-run: --update-goldens takes no value\n"},
        {{"--reports=x"}, "qtr5-run: unknown option --reports=x\n"},
    };
    // Cases cover an empty value given after = and as a separate argument, an out-of-range scale,
    // an empty speed, a value given to a switch, and a name that only begins like a known option.
    for (const auto& c : refused) {
        std::vector<const char*> args = c.args;
        args.push_back(script.c_str());
        r = Main(args);
        EXPECT_EQ(r.status, kExitError) << c.err;
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
        EXPECT_EQ(r.out, "");
    }
}

TEST(RunnerFiles, ScriptsFromPipesAndFifosAreReadToTheEnd) {
    ScratchDir dir;
    // The 100000-character echo line is larger than a Linux pipe's default 64 KiB buffer, so the
    // test fails unless Main reads the FIFO to its end.
    const std::string script = "echo " + std::string(100000, 'p') + "\necho end\n";
    const std::string fifo = dir / "script.qtr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer runs on its own
    // thread while Main reads.
    std::thread fifoWriter([&] { std::ofstream(fifo) << script; });
    RunResult r = Main({"--quiet", fifo.c_str()});
    fifoWriter.join();
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    // substr(5, 100000) drops the leading "echo " and keeps the echoed text.
    EXPECT_EQ(r.out, script.substr(5, 100000) + "\nend\n");

    // As a process substitution names it: /proc/self/fd/N of a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread pipeWriter([&] {
        // The loop carries on after partial writes and stops on an error; closing the write end
        // gives Main its end of file.
        for (std::size_t at = 0; at < script.size();) {
            const ssize_t n = ::write(fds[1], script.data() + at, script.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        ::close(fds[1]);
    });
    const std::string procPath = "/proc/self/fd/" + std::to_string(fds[0]);
    r = Main({"--quiet", procPath.c_str()});
    pipeWriter.join();
    ::close(fds[0]);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, script.substr(5, 100000) + "\nend\n");

    // A directory is refused with its own reason instead of being read.
    r = Main({dir.str().c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err, "qtr5-run: cannot read " + dir.str() + ": it is a directory\n");
}

// --frame-hashes writes one line a frame shown, the hash of the frame as it
// was shown, also beside a GIF that hears the same frames; a file that
// cannot be written makes the run an error.
TEST(RunnerCommandLine, FrameHashesOneLineAFrameShown) {
    ScratchDir dir;
    const std::string script = dir / "s.qtr";
    const std::string text = "on\nstep 3\nrun 4s\nkey enter\npass 2\n";
    Write(script, text);
    std::string expected;
    RunOptions options;
    // The second callback argument is ignored; each frame's hash becomes one expected line.
    options.frameShown = [&](const uint8_t* frame, int64_t) {
        expected += FrameHash(frame) + "\n";
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunScripts({{"s.qtr", "", text}}, options, out, err), kExitPassed) << err.str();
    // More than 40 lines makes sure the comparison is not made on a near-empty run.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 40);

    const std::string hashes = dir / "hashes.txt";
    const std::string gif = dir / "s.gif";
    // Both argument sets must write the identical file, so adding --gif changes neither which
    // frames are shown nor their hashes.
    for (const std::vector<const char*>& args :
         {std::vector<const char*>{"--frame-hashes", hashes.c_str(), script.c_str()},
          {"--frame-hashes", hashes.c_str(), "--gif", gif.c_str(), script.c_str()}}) {
        // Removed first, so that a file left by the earlier run cannot satisfy the later one.
        fs::remove(hashes);
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, kExitPassed) << r.err;
        std::ifstream in(hashes);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
    }
    const std::string nowhere = dir / "nowhere/hashes.txt";
    const RunResult r = Main({"--frame-hashes", nowhere.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitError);
    // The match needs a newline before it, so the message is not the first thing on err.
    EXPECT_NE(r.err.find("\nqtr5-run: cannot write " + nowhere), std::string::npos) << r.err;
}

// Two frames that differ in one dot hash apart; the hash is 16 hex digits.
TEST(FrameHashes, OneDotChangesTheHash) {
    // An all-zero frame of kFrameBytes bytes gives the reference hash.
    uint8_t frame[kFrameBytes] = {};
    const std::string blank = FrameHash(frame);
    EXPECT_TRUE(std::regex_match(blank, std::regex("[0-9a-f]{16}"))) << blank;
    // One byte at the start, one inside and the last byte get their top bit set; clearing that bit
    // must bring back the blank hash, so the hash depends only on the frame's content.
    for (const int at : {0, 455, kFrameBytes - 1}) {
        frame[at] = 0x80;
        EXPECT_NE(FrameHash(frame), blank) << at;
        frame[at] = 0;
        EXPECT_EQ(FrameHash(frame), blank) << at;
    }
}

}  // namespace
