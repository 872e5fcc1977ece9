/*
 * Runs scripts from text in a scratch folder and checks the files they leave: golden frames for
 * expect-frame, and the frames and state that dump writes. RunText names its script t1.qtr and
 * resolves relative paths against the folder it is given, so each reported path is that folder
 * joined with the script's path. The last test builds the state JSON straight from the globals and
 * a ModelHost, then checks field order, value formats and escaping.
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

TEST(RunnerGolden, MissingThenWrittenThenMismatchedThenMatchedAgain) {
    ScratchDir dir;
    const std::string golden = dir / "frames/dot.pbm";
    const std::string actual = dir / "frames/dot.actual.pbm";
    const std::string diff = dir / "frames/dot.diff.png";
    const std::string script = "set frameBuffer[119] 2\nexpect-frame frames/dot.pbm\n";

    // Without --update-goldens, a missing golden makes the run fail rather than error, and the
    // message says how to create the golden.
    RunResult r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "t1.qtr:2: no golden frame " + golden +
                         ": run with --update-goldens to create it from this frame\n");

    RunOptions update;
    update.updateGoldens = true;
    r = RunText(script, dir.str(), update);
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    std::vector<uint8_t> dots;
    std::string error;
    ASSERT_TRUE(ParsePbm(Read(golden), dots, error)) << error;
    // Dots are laid out row by row, 114 to a row, so dot (x, y) is at index y * 114 + x.
    EXPECT_EQ(dots[9 * 114 + 5], 1) << "byte 119 bit 1 is dot (5, 9)";

    // Setting byte 0 to 0x81 adds dots (0, 0) and (0, 7), as the checks on the actual frame show.
    // That makes two dots differ, and the first in scan order is (0, 0).
    r = RunText("set frameBuffer[119] 2\nset frameBuffer[0] 0x81\nexpect-frame frames/dot.pbm\n",
                dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err, "t1.qtr:3: frame differs from " + golden +
                         " in 2 dots, first at (0, 0): expected 0, found 1; wrote " + actual +
                         " and " + diff + "\n");
    EXPECT_EQ(Read(diff).substr(1, 3), "PNG");
    ASSERT_TRUE(ParsePbm(Read(actual), dots, error)) << error;
    EXPECT_EQ(dots[0], 1);
    EXPECT_EQ(dots[7 * 114], 1);
    EXPECT_EQ(dots[9 * 114 + 5], 1);

    r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    // A matching run deletes the actual frame and the difference picture left by the earlier
    // mismatch.
    EXPECT_FALSE(fs::exists(actual)) << "a match clears the stale actual frame";
    EXPECT_FALSE(fs::exists(diff)) << "and the stale difference picture";

    // A header for 114 x 63 is refused as unusable instead of being compared, because a frame has
    // 64 rows.
    Write(golden, "P1\n114 63\n");
    r = RunText(script, dir.str());
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_NE(r.err.find("golden frame " + golden + " is unusable: size 114 x 63"),
              std::string::npos)
        << r.err;
}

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
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    // IHDR: 4 pixels a dot.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x01\xc8\0\0\x01\0", 8));
    EXPECT_EQ(Read(dir / "out.json"), r.out);
    EXPECT_EQ(r.out.back(), '\n');
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << "one line";

    // A failed write is an error that stops the script at that line, so "after" is never echoed,
    // and the missing folders are not created.
    r = RunText("echo before\ndump frame no/such/dir/x.pbm\necho after\n", dir.str());
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err.rfind("t1.qtr:2: cannot write " + (dir / "no/such/dir/x.pbm") + ": ", 0), 0u)
        << r.err;
    EXPECT_EQ(r.out, "before\n");
    EXPECT_FALSE(fs::exists(dir / "no"));
}

TEST(RunnerDump, StateJsonListsEveryFieldInRecordOrderWithItsOwnType) {
    // StateJson reads the globals and the host directly, so the test resets the program and sets
    // fields by hand instead of through a script.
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
    // Each key is searched for from where the previous one was found. A key that is missing or out
    // of kFields order stops the test.
    for (int i = 0; i < kFieldCount; ++i) {
        std::string key = "\"";  // appended: GCC 12 at -O3 sees a false overlap in "\"" + ...
        key += kFields[i].name;
        key += "\": ";
        const std::size_t next = json.find(key, at);
        ASSERT_NE(next, std::string::npos) << kFields[i].name << " in order";
        at = next;
    }
    // Adding 16 skips the key and the opening quote. The buffer is written as lowercase hex, two
    // digits per byte, so byte 911 starts 1822 characters in and is followed by the closing quote.
    const std::size_t fb = json.find("\"frameBuffer\": \"") + 16;
    EXPECT_EQ(json.substr(fb, 4), "ab00");
    EXPECT_EQ(json.substr(fb + 1822, 3), "80\"");
    EXPECT_NE(json.find("\"logHours\": [0, 0, "), std::string::npos);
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

}  // namespace
