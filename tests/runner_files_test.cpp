/*
 * Unit tests for the runner: how a frame is written as plain PBM and as text, golden-frame checks,
 * dump commands, the state JSON, the command line, and how files are written and read. Frame tests
 * start from ResetProgram so earlier tests leave no drawn dots or global state behind. Script runs
 * go through RunText and Main from run_script.h, which capture exit status, output and errors as
 * strings. File tests work inside a ScratchDir and finish with Others, so a temporary file left
 * behind by a write shows up as a failure.
 */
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
#include "run/cli.h"
#include "runner/run_script.h"
#include "scenario/files.h"
#include "scenario/model_host.h"
#include "scenario/state_json.h"

namespace fs = std::filesystem;

namespace {

// Lines of FrameText without its border, split into characters.
std::vector<std::vector<std::string>> FrameCells() {
    std::vector<std::vector<std::string>> rows;
    // FrameText(FrameDots()) renders the current frame, and each line is split into one string per
    // displayed character so cells can be indexed by column.
    std::istringstream in(FrameText(FrameDots()));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        for (std::size_t i = 0; i < line.size();) {
            const auto lead = static_cast<unsigned char>(line[i]);
            // The length of a UTF-8 sequence comes from its lead byte: below 0x80 is one byte,
            // below 0xE0 two, below 0xF0 three, otherwise four. Box-drawing and block characters
            // are three bytes, so indexing raw bytes would not give columns.
            const std::size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            cells.push_back(line.substr(i, n));
            i += n;
        }
        rows.push_back(cells);
    }
    return rows;
}

class RunnerFrameTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgram(); }
};

// Dots (0, 0), (113, 63) and (5, 9) cover both corners and one inner dot, so a swapped axis or an
// off-by-one in the round trip changes the result.
TEST_F(RunnerFrameTest, PbmRoundTripsTheFrameAndNamesWhatIsWrongWithABadOne) {
    LcdPutPixel(0, 0, 1);
    LcdPutPixel(113, 63, 1);
    LcdPutPixel(5, 9, 1);
    const std::string pbm = PbmText(FrameDots());
    EXPECT_EQ(pbm.substr(0, 12), "P1\n114 64\n1 ");
    // The header "P1\n114 64\n" is 10 bytes, and each of the 114 dots in a row is followed by one
    // separator, so 10 + 64 × 228 = 14602 bytes. The first dot is set, which is why the header is
    // followed by "1 ".
    EXPECT_EQ(pbm.size(), 10u + 64u * (114u * 2u));
    std::vector<uint8_t> dots;
    std::string error;
    ASSERT_TRUE(ParsePbm(pbm, dots, error)) << error;
    EXPECT_EQ(dots, FrameDots());
    // Every plain header of the right size: leading zeros, comments wherever
    // spacing may be, dots without spaces.
    for (const char* header : {"P1 # made by hand\n114 64\n", "P1 0114 064 ", "P1#c\n114#c\n64#c\n",
                               "P1\t114\r\n64\n# dots follow\n"}) {
        // 7296 is 114 × 64 dots. Here 7295 zeros and a final "1" are run together with no spaces,
        // so only the last dot, (113, 63), is set.
        ASSERT_TRUE(ParsePbm(header + std::string(7295, '0') + "1", dots, error))
            << header << ": " << error;
        EXPECT_EQ(dots[7295], 1) << header;
        EXPECT_EQ(dots[0], 0) << header;
    }

    // Each bad case is one full frame of 7296 dots with a single fault. The parser must name that
    // exact fault, including the dot count where it stopped.
    const std::string blank(7296, '0');
    const struct {
        std::string text;
        const char* error;
    } bad[] = {
        {"P4\n114 64\n" + blank, "not a plain PBM (it must start with P1)"},
        {"P1\n64 114\n" + blank, "size 64 x 114, not 114 x 64"},
        {"P1\n114 64\n" + blank.substr(1), "it ends after 7295 of 7296 dots"},
        {"P1\n114 064x\n" + blank, "size 114 x 064x, not 114 x 64"},
        {"P1\n-114 64\n" + blank, "size -114 x 64, not 114 x 64"},
        {"P1\n114\n", "size 114 x , not 114 x 64"},
        {"P1\n114 64\n2" + blank.substr(1), "after 0 of 7296 dots, '2' is not 0 or 1"},
        {"P1\n114 64\n00 1\x01" + blank, "after 3 of 7296 dots, '\\x01' is not 0 or 1"},
        {"P1\n114 64\n" + blank + " 0 1", "it has 7298 dots, not 7296"},
        {"P1\n114 64\n" + blank + " x", "after its 7296 dots, 'x' is not 0 or 1"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(ParsePbm(b.text, dots, error)) << b.error;
        // The message is compared whole, so a change to any error wording in ParsePbm must also be
        // made here.
        EXPECT_EQ(error, b.error);
    }
}

// One text cell shows two columns and two rows of dots. Setting (2, 0) and (2, 1) fills the left
// half of the second cell, which is expected to show "▌".
TEST_F(RunnerFrameTest, TextShowsTwoByTwoDotsACharacterInsideABorder) {
    LcdPutPixel(0, 0, 1);     // top left of the first cell
    LcdPutPixel(113, 63, 1);  // bottom right of the last cell
    LcdPutPixel(2, 0, 1);     // second cell: its left column, both rows
    LcdPutPixel(2, 1, 1);
    const auto rows = FrameCells();
    // 64 dot rows become 32 text rows, and 114 dot columns become 57 cells; the border adds one
    // row or cell on each side, giving 34 × 59.
    ASSERT_EQ(rows.size(), 34u);
    for (const auto& row : rows) ASSERT_EQ(row.size(), 59u);
    EXPECT_EQ(rows[0][0], "┌");
    EXPECT_EQ(rows[1][0], "│");
    EXPECT_EQ(rows[1][1], "▘");
    EXPECT_EQ(rows[1][2], "▌");
    EXPECT_EQ(rows[1][3], " ");
    // Dot (113, 63) lies in the last inner cell, text row 32, column 57. It is that cell's
    // bottom-right dot, so the cell shows "▗".
    EXPECT_EQ(rows[32][57], "▗");
    EXPECT_EQ(rows[33][58], "┘");
}

TEST(RunnerGolden, MissingThenWrittenThenMismatchedThenMatchedAgain) {
    ScratchDir dir;
    const std::string golden = dir / "frames/dot.pbm";
    const std::string actual = dir / "frames/dot.actual.pbm";
    const std::string diff = dir / "frames/dot.diff.png";
    // The buffer stores eight rows per byte across 114 columns. Byte 119 is page 1, column 5, and
    // value 2 is bit 1, so the dot is at x 5, y 8 + 1 = 9.
    const std::string script = "set frameBuffer[119] 2\nexpect-frame frames/dot.pbm\n";

    // Without a golden file the check fails and the error suggests --update-goldens; nothing is
    // created yet.
    RunResult r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "t1.qtr:2: no golden frame " + golden +
                         ": run with --update-goldens to create it from this frame\n");

    // With updateGoldens the same script passes and writes the golden file, including its frames
    // directory.
    RunOptions update;
    update.updateGoldens = true;
    r = RunText(script, dir.str(), update);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    std::vector<uint8_t> dots;
    std::string error;
    ASSERT_TRUE(ParsePbm(Read(golden), dots, error)) << error;
    EXPECT_EQ(dots[9 * 114 + 5], 1) << "byte 119 bit 1 is dot (5, 9)";

    // 0x81 in byte 0 sets bits 0 and 7 of column 0, so dots (0, 0) and (0, 7) are set. That makes
    // 2 dots differ from the golden, the first in row order being (0, 0).
    r = RunText("set frameBuffer[119] 2\nset frameBuffer[0] 0x81\nexpect-frame frames/dot.pbm\n",
                dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "t1.qtr:3: frame differs from " + golden +
                         " in 2 dots, first at (0, 0): expected 0, found 1; wrote " + actual +
                         " and " + diff + "\n");
    // A PNG file starts with byte 0x89 followed by "PNG", so bytes 1 to 3 identify the written
    // difference picture.
    EXPECT_EQ(Read(diff).substr(1, 3), "PNG");
    ASSERT_TRUE(ParsePbm(Read(actual), dots, error)) << error;
    EXPECT_EQ(dots[0], 1);
    EXPECT_EQ(dots[7 * 114], 1);
    EXPECT_EQ(dots[9 * 114 + 5], 1);

    // The golden frame matches again, and the runner must delete the .actual.pbm and .diff.png
    // from the earlier mismatch.
    r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_FALSE(fs::exists(actual)) << "a match clears the stale actual frame";
    EXPECT_FALSE(fs::exists(diff)) << "and the stale difference picture";

    // A golden that does not parse is reported as unusable, using the parser's own message,
    // instead of being compared or overwritten.
    Write(golden, "P1\n114 63\n");
    r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_NE(r.err.find("golden frame " + golden + " is unusable: size 114 x 63"),
              std::string::npos)
        << r.err;
}

// Relative dump paths are resolved against the directory given with the script. With no file name,
// dump state prints to standard output.
TEST(RunnerDump, WritesFilesNextToTheScriptAndNothingWhenItCannot) {
    ScratchDir dir;
    RunResult r = RunText(
        "set frameBuffer[0] 1\n"
        "dump frame out.pbm\n"
        "dump frame out.png\n"
        "dump state out.json\n"
        "dump state\n",
        dir.str());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(Read(dir / "out.pbm"), PbmText(FrameDots()));
    const std::string png = Read(dir / "out.png");
    ASSERT_GT(png.size(), 24u);
    // These eight bytes are the standard PNG signature.
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: 4 pixels a dot.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\xc8\0\0\x01\0", 8));
    // The state written to a file and the state printed must be identical byte for byte.
    EXPECT_EQ(Read(dir / "out.json"), r.out);
    EXPECT_EQ(r.out.back(), '\n');
    // The printed state is a single line: its first newline is its last character.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";

    // A failed dump stops the script with kExitError: "after" is never echoed, and the missing
    // directories are not created.
    r = RunText("echo before\ndump frame no/such/dir/x.pbm\necho after\n", dir.str());
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err.rfind("t1.qtr:2: cannot write " + (dir / "no/such/dir/x.pbm") + ": ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(RunnerDump, StateJsonListsEveryFieldInRecordOrderWithItsOwnType) {
    // inst is global program state, so it is reset before specific fields are set directly and
    // read back through StateJson.
    ResetProgram();
    inst.frameBuffer[0] = 0xAB;
    inst.frameBuffer[911] = 0x80;
    inst.logHours[23] = 7;
    inst.altCalOffset = -3;
    inst.currentScreen = nullptr;
    std::strcpy(inst.commLine, "q\"b\\s\x01\xe9");
    ModelHost host;
    host.asiLabel = "12";
    host.keyFast = true;
    const std::string json = StateJson(host);

    std::size_t at = 0;
    // Searching for each key only from where the previous key was found checks both that every
    // field in kFields appears and that they appear in kFields order.
    for (int i = 0; i < kFieldCount; ++i) {
        std::string key = "\"";  // appended: GCC 12 at -O3 sees a false overlap in "\"" + ...
        key += kFields[i].name;
        key += "\": ";
        const std::size_t next = json.find(key, at);
        ASSERT_NE(next, std::string::npos) << kFields[i].name << " in order";
        at = next;
    }
    // The frame buffer is written as a hex string, two characters per byte. 0xAB followed by 0x00
    // gives "ab00", and the last byte, index 911, starts at offset 2 × 911 = 1822, followed by the
    // closing quote.
    const std::size_t fb = json.find("\"frameBuffer\": \"") + 16;
    EXPECT_EQ(json.substr(fb, 4), "ab00");
    EXPECT_EQ(json.substr(fb + 1822, 3), "80\"");
    EXPECT_NE(json.find("\"logHours\": [0, 0, "), std::string::npos);
    // Index 23 holds the last logHours element, so the 7 is followed directly by "]" and then the
    // next field, logMinutes.
    EXPECT_NE(json.find(", 7], \"logMinutes\""), std::string::npos);
    EXPECT_NE(json.find("\"altCalOffset\": -3,"), std::string::npos);
    EXPECT_NE(json.find("\"currentScreen\": null, \"returnScreen\": null"), std::string::npos);
    EXPECT_NE(json.find("\"commLine\": \"q\\\"b\\\\s\\u0001\\u00e9\""), std::string::npos) << json;
    EXPECT_NE(json.find("}, \"window\": {\"power\": \"off\", \"lamp\": \"bright\", "
                        "\"commLines\": 0, \"asiSlider\": 1, \"altSlider\": 1, "
                        "\"asiLabel\": \"12\", \"altLabel\": \"0\", \"calibrate\": false, "
                        "\"keyFast\": true, \"passes\": 0, \"splashFrames\": 0}, \"hooks\": "
                        "{\"SaveSettings\": 0, \"MaxValuesResetHook\": 0, "),
              std::string::npos)
        << json;
    EXPECT_TRUE(json.ends_with("\"AlarmOutputOff\": 0}}")) << json;
}

// The command line around RunScripts.
TEST(RunnerCommandLine, OptionsScriptsAndStandardInput) {
    ScratchDir dir;
    const std::string first = dir / "first.qtr";
    const std::string bad = dir / "bad.qtr";
    Write(first, "echo first\non\npass\n");
    Write(bad, "echo bad\nexpect nothing == 1\n");

    RunResult r = Main({"--help"});
    EXPECT_EQ(r.status, kExitPassed);
    EXPECT_EQ(r.out.rfind("usage: qtr5-run [--quiet] [--update-goldens] [--report DIR] SCRIPT...\n"
                          "       qtr5-run --unused-goldens DIR SCRIPT...\n",
                          0),
              0u);
    EXPECT_NE(r.out.find("expect-frame FILE.pbm"), std::string::npos);
    EXPECT_NE(r.out.find("--gif-speed N"), std::string::npos);
    EXPECT_NE(r.out.find("  --version "), std::string::npos);
    // The version as the build gives it, and nothing runs.
    r = Main({"--version", first.c_str()});
    EXPECT_EQ(r.status, kExitPassed);
    // The version is checked only for shape, digits separated by dots, so a new version number
    // does not break the test; no script runs.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("qtr5-run [0-9]+(\\.[0-9]+)+\n"))) << r.out;
    EXPECT_EQ(r.err, "");

    EXPECT_EQ(Main({}).status, kExitError);
    r = Main({"--fast", first.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err.rfind("qtr5-run: unknown option --fast\n", 0), 0u);
    // Standard input can be consumed only once, so naming "-" twice is refused.
    r = Main({"-", "-"});
    EXPECT_EQ(r.err, "qtr5-run: standard input (-) can be read only once\n");
    r = Main({(dir / "none.qtr").c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err, "qtr5-run: cannot read " + (dir / "none.qtr") + ": no such file\n");

    // Scripts run in order from one program start, after all are checked.
    r = Main({"--quiet", first.c_str(), "-"}, "expect passes == 1\necho second\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, "first\nsecond\n");
    EXPECT_EQ(r.err, "");
    // Every script is parsed before any runs. The unknown field in bad.qtr gives kExitError, and
    // first.qtr never prints "first".
    r = Main({first.c_str(), bad.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, bad + ":2: unknown field 'nothing'\n");

    // Without --quiet, a summary line for each script.
    r = Main({"-"}, "expect passes == 0\nexpect power == on\n");
    // Without --quiet, a summary line follows any failed expectation. The second script fails one
    // of two expectations and exits with kExitFailed.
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
    // The script expects passes == 2 after a single pass and its golden file is empty, so each run
    // below ends with kExitFailed. This shows the options still take effect when a script fails.
    Write(script, "on\npass\nexpect passes == 2\nexpect-frame golden/used.pbm\n");
    fs::create_directory(dir / "golden");
    Write(dir / "golden/used.pbm", "");
    Write(dir / "golden/spare.pbm", "");
    const std::string report = "--report=" + dir / "report";
    const std::string gif = "--gif=" + dir / "s.gif";
    const std::string unused = "--unused-goldens=" + dir / "golden";
    RunResult r = Main({"--quiet", report.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    EXPECT_TRUE(fs::is_regular_file(dir / "report/index.html"));
    r = Main({gif.c_str(), "--gif-scale=4", "--gif-speed=2", "--quiet", script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    EXPECT_GT(fs::file_size(dir / "s.gif"), 0u);
    r = Main({unused.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    // --unused-goldens prints each file in the directory that no script's expect-frame names; here
    // only spare.pbm is printed.
    EXPECT_EQ(r.out, dir / "golden/spare.pbm" + "\n");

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
    for (const auto& c : refused) {
        std::vector<const char*> args = c.args;
        args.push_back(script.c_str());
        r = Main(args);
        EXPECT_EQ(r.status, kExitError) << c.err;
        // Only the text before "usage:" is compared, so the usage text that may follow the refusal
        // does not matter here.
        EXPECT_EQ(r.err.substr(0, r.err.find("usage:")), c.err);
        EXPECT_EQ(r.out, "");
    }
}

// What else lies in a directory besides the given names: a temporary file
// left behind would show here.
std::vector<std::string> Others(const ScratchDir& dir, const std::vector<std::string>& known) {
    // Directory entries are compared by file name only; the order of the result is whatever
    // directory_iterator gives.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir.str())) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

using Strings = std::vector<std::string>;

TEST(RunnerFiles, ASymlinkIsFollowedAndKept) {
    ScratchDir dir;
    Write(dir / "real.json", "old");
    // The link target is relative, so it resolves inside the scratch directory.
    fs::create_symlink("real.json", dir / "link.json");
    // A dangling link is written through: the dump creates its target, later.json, and the link
    // itself is kept.
    fs::create_symlink("later.json", dir / "dangling.json");
    const RunResult r = RunText("dump state link.json\ndump state dangling.json\n", dir.str());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    for (const char* link : {"link.json", "dangling.json"})
        EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
    EXPECT_EQ(Read(dir / "real.json").rfind("{\"instrument\"", 0), 0u);
    EXPECT_EQ(Read(dir / "later.json"), Read(dir / "real.json"));
    EXPECT_EQ(Others(dir, {"real.json", "link.json", "dangling.json", "later.json"}), Strings{});

    // A link that points to itself cannot be resolved, and WriteWholeFile reports the ELOOP error
    // text.
    fs::create_symlink("loop.json", dir / "loop.json");
    std::string error;
    EXPECT_FALSE(WriteWholeFile(dir / "loop.json", "x", false, error));
    EXPECT_EQ(error, "cannot write " + (dir / "loop.json") + ": " + std::strerror(ELOOP));
}

TEST(RunnerFiles, FifosAndDevicesAreWrittenInPlace) {
    ScratchDir dir;
    const std::string fifo = dir / "fifo.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    std::string received;
    // Opening a FIFO for writing blocks until a reader opens it, so the reader must be running in
    // another thread before the dump.
    std::thread reader([&] { received = Read(fifo); });
    RunResult r = RunText("dump state fifo.json\n", dir.str());
    reader.join();
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_EQ(received.rfind("{\"instrument\"", 0), 0u) << received.substr(0, 40);

    // As /dev/stdout names standard output: the kernel's link to a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string piped;
    std::thread pipeReader([&] {
        char buffer[4096];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            piped.append(buffer, static_cast<std::size_t>(n));
    });
    // The dump goes to the pipe's write end through /proc. That end is closed afterwards so the
    // reader sees end of file and its loop ends.
    r = RunText("dump state /proc/self/fd/" + std::to_string(fds[1]) + "\n");
    ::close(fds[1]);
    pipeReader.join();
    ::close(fds[0]);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(piped.rfind("{\"instrument\"", 0), 0u) << piped.substr(0, 40);

    // A node of the null device of our own, never the system's.
    const std::string null = dir / "null";
    // Device 1, 3 is the Linux null device. Creating the node usually needs privilege, so the test
    // is skipped if that fails.
    if (mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    r = RunText("dump state null\ndump frame null.pbm\n", dir.str());
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_TRUE(fs::is_character_file(null));
    EXPECT_EQ(Others(dir, {"fifo.json", "null", "null.pbm"}), Strings{});
}

TEST(RunnerFiles, ANeighbourPartFileIsLeftAlone) {
    ScratchDir dir;
    // A file with the name a writer might give its temporary file already exists. The dump must
    // leave its contents untouched.
    Write(dir / "out.pbm.part", "mine");
    const RunResult r = RunText("dump frame out.pbm\n", dir.str());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(Read(dir / "out.pbm.part"), "mine");
    EXPECT_EQ(Read(dir / "out.pbm"), PbmText(FrameDots()));
    EXPECT_EQ(Others(dir, {"out.pbm", "out.pbm.part"}), Strings{});
}

TEST(RunnerFiles, ReadOnlyFilesAndDirectoriesAreRefusedByTheirGivenName) {
    ScratchDir dir;
    Write(dir / "locked.json", "keep");
    // Only read permission remains, so the dump must be refused with "it is read-only" and the
    // file kept as it is.
    fs::permissions(dir / "locked.json", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir / "folder.pbm");
    const struct {
        const char* line;
        std::string message;
    } cases[] = {
        {"dump state locked.json", "cannot write " + (dir / "locked.json") + ": it is read-only"},
        {"dump frame folder.pbm", "cannot write " + (dir / "folder.pbm") + ": it is a directory"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunText(std::string(c.line) + "\n", dir.str());
        EXPECT_EQ(r.status, kExitError) << c.line;
        EXPECT_EQ(r.err, "t1.qtr:1: " + c.message + "\n");
    }
    EXPECT_EQ(Read(dir / "locked.json"), "keep");
    EXPECT_TRUE(fs::is_directory(dir / "folder.pbm"));
    EXPECT_EQ(Others(dir, {"locked.json", "folder.pbm"}), Strings{});
}

TEST(RunnerFiles, ReplacingKeepsTheModeAndNewFilesFollowTheUmask) {
    ScratchDir dir;
    Write(dir / "shared.json", "old");
    ::chmod((dir / "shared.json").c_str(), 0664);
    // With umask 027, a new file gets 0666 & ~027 = 0640. A replaced file keeps its existing 0664.
    // The umask is restored before any assertion can return early.
    const mode_t saved = ::umask(027);
    std::string error;
    const bool replaced = WriteWholeFile(dir / "shared.json", "new", false, error);
    const bool created = WriteWholeFile(dir / "fresh.json", "new", false, error);
    ::umask(saved);
    ASSERT_TRUE(replaced && created) << error;
    struct stat st;
    ASSERT_EQ(::stat((dir / "shared.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    ASSERT_EQ(::stat((dir / "fresh.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(RunnerFiles, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    ScratchDir dir;
    Write(dir / "big.json", "old");
    // A file-size limit makes the write itself fail, even for root.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // When a write exceeds RLIMIT_FSIZE, SIGXFSZ would kill the test process. Ignoring the signal
    // makes the write fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // 16 bytes is less than the 1000 bytes written, so the write itself fails, not the open.
    tiny.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string error;
    const bool written = WriteWholeFile(dir / "big.json", std::string(1000, 'x'), false, error);
    // The limit and the handler are restored before the EXPECT checks, so the rest of the run is
    // not affected by them.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, "cannot write " + (dir / "big.json") + ": " + std::strerror(EFBIG));
    EXPECT_EQ(Read(dir / "big.json"), "old");
    EXPECT_EQ(Others(dir, {"big.json"}), Strings{});
}

TEST(RunnerFiles, TwoWritersBothSucceedAndTheLastWinsWhole) {
    ScratchDir dir;
    const std::string path = dir / "race.pbm";
    // The two contents differ in length, so a mix of the two files or a partly written file cannot
    // equal either one.
    const std::string a(200000, 'a'), b(300000, 'b');
    std::atomic<int> failures{0};
    const auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 50; ++i) {
            std::string error;
            if (!WriteWholeFile(path, bytes, false, error)) ++failures;
        }
    };
    std::thread first(writer, std::cref(a)), second(writer, std::cref(b));
    // Whatever a reader finds meanwhile is one whole file.
    for (int i = 0; i < 50; ++i) {
        std::string bytes, error;
        // A read may find no file yet before the first write finishes; only reads that succeed are
        // checked.
        if (ReadWholeFile(path, bytes, error)) {
            EXPECT_TRUE(bytes == a || bytes == b) << bytes.size();
        }
    }
    first.join();
    second.join();
    EXPECT_EQ(failures, 0);
    const std::string last = Read(path);
    EXPECT_TRUE(last == a || last == b) << last.size();
    EXPECT_EQ(Others(dir, {"race.pbm"}), Strings{});
}

TEST(RunnerFiles, ScriptsFromPipesAndFifosAreReadToTheEnd) {
    ScratchDir dir;
    // The script is far larger than a typical pipe buffer, so it is only read completely if the
    // reader loops until end of file.
    const std::string script = "echo " + std::string(100000, 'p') + "\necho end\n";
    const std::string fifo = dir / "script.qtr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << std::strerror(errno);
    // Opening a FIFO blocks until both ends are open, so the writer runs in its own thread while
    // Main reads.
    std::thread fifoWriter([&] { std::ofstream(fifo) << script; });
    RunResult r = Main({"--quiet", fifo.c_str()});
    fifoWriter.join();
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    // Removing the leading "echo " (5 bytes) leaves the 100000 p's that the first line prints.
    EXPECT_EQ(r.out, script.substr(5, 100000) + "\nend\n");

    // As a process substitution names it: /proc/self/fd/N of a pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // write may accept only part of the data, so the loop continues from where the last call
    // stopped. Closing the write end then gives Main end of file.
    std::thread pipeWriter([&] {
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

    // A directory given as a script is refused with kExitError and a message saying it is a
    // directory.
    r = Main({dir.str().c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err, "qtr5-run: cannot read " + dir.str() + ": it is a directory\n");
}

}  // namespace
