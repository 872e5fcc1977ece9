// qtr5-run --gif: the GIF of a run holds the frames the run showed, each
// lasting its simulated time (compressed by --gif-speed), and a GIF that
// cannot be made is refused with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <string>
#include <vector>

#include "frames/files.h"
#include "frames/gif.h"
#include "frames/pbm.h"
#include "gif_decode.h"
#include "lcd/lcd.h"
#include "runner/run_script.h"

namespace fs = std::filesystem;

namespace {

// The main screen for three seconds, then the next screen for two: the
// frames change only where a key is pressed, and each is dumped.
const char kTwoScreens[] =
    "on\n"
    "pass\n"
    "run 3s\n"
    "dump frame first.pbm\n"
    "key right\n"
    "run 2s\n"
    "dump frame second.pbm\n";
// The sum of the script's two runs: 3 s plus 2 s.
constexpr int kTwoScreensMs = 5000;

// Palette indexes of a dumped frame (dots row by row) at a scale.
std::vector<uint8_t> CanvasOfPbm(const std::string& path, int scale) {
    // An empty dots vector (a parse failure) skips the loop and returns an all-zero canvas; the
    // EXPECT above has already recorded that failure.
    std::vector<uint8_t> dots;
    std::string error;
    EXPECT_TRUE(ParsePbm(Read(path), dots, error)) << path << ": " << error;
    const int width = kLcdWidth * scale;
    std::vector<uint8_t> canvas(static_cast<std::size_t>(width * kLcdHeight * scale));
    // Each dot is repeated over a scale × scale block; at scale 2, canvas pixel (5, 3) takes dot
    // (2, 1).
    for (int y = 0; y < kLcdHeight * scale && !dots.empty(); ++y)
        for (int x = 0; x < width; ++x)
            canvas[static_cast<std::size_t>(y * width + x)] =
                dots[static_cast<std::size_t>((y / scale) * kLcdWidth + x / scale)];
    return canvas;
}

std::vector<std::string> Entries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    // Sorted, so a listing can be compared with a fixed list whatever order the directory yields.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(RunnerGif, HoldsTheFramesShownForTheirSimulatedTime) {
    struct Case {
        int scale;
        int speed;
    };
    // Scales 1, 2, 4 and 8 are all used, and speeds from 1 to 40 compress the 5 s run.
    const Case cases[] = {{2, 1}, {1, 2}, {4, 5}, {8, 1}, {2, 40}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + " speed " + std::to_string(c.speed));
        ScratchDir dir;
        const std::string script = dir / "two.qtr";
        const std::string gifPath = dir / "two.gif";
        Write(script, kTwoScreens);
        const std::string scale = std::to_string(c.scale), speed = std::to_string(c.speed);
        const RunResult r = Main({"--quiet", "--gif", gifPath.c_str(), "--gif-scale", scale.c_str(),
                                  "--gif-speed", speed.c_str(), script.c_str()});
        ASSERT_EQ(r.status, kExitPassed) << r.err;
        EXPECT_EQ(r.err, "");

        const DecodedGif gif = DecodeGif(Read(gifPath));
        ASSERT_TRUE(gif.ok) << gif.error;
        EXPECT_EQ(gif.width, kLcdWidth * c.scale);
        EXPECT_EQ(gif.height, kLcdHeight * c.scale);
        // The screen changes only at the key, so the GIF holds exactly two images.
        ASSERT_EQ(gif.canvas.size(), 2u);
        EXPECT_EQ(gif.canvas[0], CanvasOfPbm(dir / "first.pbm", c.scale));
        EXPECT_EQ(gif.canvas[1], CanvasOfPbm(dir / "second.pbm", c.scale));
        EXPECT_NE(gif.canvas[0], gif.canvas[1]);
        // The first screen stays until a pass after the key draws the next,
        // within two passes (200 ms): the key waits for the pump that ends
        // a pass.
        const int firstMs = 3000 / c.speed;
        EXPECT_GE(gif.delaysCs[0] * 10, firstMs);
        EXPECT_LE(gif.delaysCs[0] * 10, firstMs + 200 / c.speed + 10);
        // The total rounds milliseconds to the nearest centisecond: at speed 40, 5000 / 40 = 125
        // ms gives (125 + 5) / 10 = 13.
        EXPECT_EQ(std::accumulate(gif.delaysCs.begin(), gif.delaysCs.end(), 0),
                  (kTwoScreensMs / c.speed + 5) / 10);
    }
}

TEST(RunnerGif, FramesCloserThanAViewerShowsMergeUnderCompression) {
    // The splash moves every 40 ms: at speed 1 each position is an image, at
    // speed 4 (10 ms apart) they merge, and the time from its first frame,
    // 40 ms after ON, still adds up.
    ScratchDir dir;
    const std::string script = dir / "splash.qtr";
    Write(script, "on\nrun 2s\n");
    std::vector<std::size_t> images;
    for (const char* speed : {"1", "4"}) {
        const std::string gifPath = dir / (std::string("splash-") + speed + ".gif");
        const RunResult r =
            Main({"--quiet", "--gif", gifPath.c_str(), "--gif-speed", speed, script.c_str()});
        ASSERT_EQ(r.status, kExitPassed) << r.err;
        const DecodedGif gif = DecodeGif(Read(gifPath));
        ASSERT_TRUE(gif.ok) << gif.error;
        // The total is counted from the first frame at 40 ms: 1960 ms gives 196 cs at speed 1 and
        // 49 cs at speed 4.
        EXPECT_EQ(std::accumulate(gif.delaysCs.begin(), gif.delaysCs.end(), 0),
                  (2000 - 40) / std::stoi(speed) / 10);
        for (int delay : gif.delaysCs) EXPECT_GE(delay, kGifMinDelayCs);
        images.push_back(gif.canvas.size());
    }
    EXPECT_GT(images[0], 10u);
    // Compression merges positions, so speed 4 yields fewer images than speed 1.
    EXPECT_LT(images[1], images[0]);
}

TEST(RunnerGif, BadOptionsAndPathsAreRefusedBeforeAnythingRuns) {
    ScratchDir dir;
    const std::string script = dir / "s.qtr";
    // The script starts with echo, so an empty out shows that the script never ran.
    Write(script, "echo ran\non\npass\n");
    fs::create_directory(dir / "folder");
    const std::string gifPath = dir / "s.gif";
    const std::string missing = dir / "none/s.gif";
    const std::string folder = dir / "folder";
    const std::string here = dir.str();
    struct Case {
        std::vector<const char*> args;
        std::string err;
    };
    // Scales other than 1, 2, 4 or 8, and speeds outside 1 to 1000, are refused with the raw
    // argument echoed, including empty, suffixed and overflowing text.
    const Case cases[] = {
        {{"--gif-scale", "3"}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not 3\n"},
        {{"--gif-scale", "0"}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not 0\n"},
        {{"--gif-scale", "16"}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not 16\n"},
        {{"--gif-scale", "2x"}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not 2x\n"},
        {{"--gif-scale", ""}, "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not \n"},
        {{"--gif-speed", "0"},
         "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not 0\n"},
        {{"--gif-speed", "1001"},
         "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not 1001\n"},
        {{"--gif-speed", "-2"},
         "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not -2\n"},
        {{"--gif-speed", "99999999999"},
         "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not 99999999999\n"},
    };
    for (const Case& c : cases) {
        // Each bad option follows a valid --gif, so the error can come only from that option.
        std::vector<const char*> args = {"--gif", gifPath.c_str()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(script.c_str());
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, kExitError) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // These cases supply their own arguments: paths that cannot be written, --gif-scale or
    // --gif-speed without --gif, and --gif combined with --unused-goldens.
    const Case paths[] = {
        {{"--gif", missing.c_str()},
         "qtr5-run: cannot write " + missing + ": no such directory " + dir / "none" + "\n"},
        {{"--gif", folder.c_str()}, "qtr5-run: cannot write " + folder + ": it is a directory\n"},
        {{"--gif-scale", "2"}, "qtr5-run: --gif-scale needs --gif FILE.gif\n"},
        {{"--gif-speed", "2"}, "qtr5-run: --gif-speed needs --gif FILE.gif\n"},
        {{"--gif", gifPath.c_str(), "--unused-goldens", here.c_str()},
         "qtr5-run: --gif and --unused-goldens do not go together: the second runs nothing\n"},
    };
    for (const Case& c : paths) {
        std::vector<const char*> args = c.args;
        args.push_back(script.c_str());
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, kExitError) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    const RunResult r = Main({script.c_str(), "--gif"});
    EXPECT_EQ(r.status, kExitError);
    // A trailing --gif with no file must give this line first; rfind at 0 tests for a prefix only.
    EXPECT_EQ(r.err.rfind("qtr5-run: --gif needs a FILE\n", 0), 0u) << r.err;
    // None of the refused runs created a file beside the script and the folder.
    EXPECT_EQ(Entries(dir.str()), (std::vector<std::string>{"folder", "s.qtr"}));
}

TEST(RunnerGif, NothingIsWrittenWhenTheRunCannotMakeAWholeGif) {
    ScratchDir dir;
    const std::string gifPath = dir / "out.gif";
    struct Case {
        const char* what;
        std::string script;
        std::string err;  // the line about the GIF
    };
    // A run that shows no frame or stops at an error exits with an error, names the reason for the
    // missing GIF and writes nothing.
    const Case cases[] = {
        {"no frame", "echo dark\n", "qtr5-run: " + gifPath + " not written: no frame was shown"},
        {"script error", "on\npass\nbogus\n",
         "qtr5-run: " + gifPath + " not written: the run stopped at an error"},
        {"run-time error", "on\npass\noff\nstep\n",
         "qtr5-run: " + gifPath + " not written: the run stopped at an error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = dir / "s.qtr";
        Write(script, c.script);
        const RunResult r = Main({"--quiet", "--gif", gifPath.c_str(), script.c_str()});
        EXPECT_EQ(r.status, kExitError);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_EQ(Entries(dir.str()), (std::vector<std::string>{"s.qtr"}));
    }

    // A read-only GIF is found out only at the end: it keeps its old bytes
    // and no temporary is left beside it.
    const std::string script = dir / "s.qtr";
    Write(script, "on\npass\nrun 1s\n");
    Write(gifPath, "old");
    // The run itself passes; the write fails only at the end, against this read-only file.
    ASSERT_EQ(::chmod(gifPath.c_str(), 0444), 0);
    const RunResult r = Main({"--quiet", "--gif", gifPath.c_str(), script.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err, "qtr5-run: cannot write " + gifPath + ": it is read-only\n");
    EXPECT_EQ(Read(gifPath), "old");
    // Only the script and the untouched old GIF remain, with no temporary beside them.
    EXPECT_EQ(Entries(dir.str()), (std::vector<std::string>{"out.gif", "s.qtr"}));

    // A failed expectation still gets its GIF, and keeps its status.
    ASSERT_EQ(::chmod(gifPath.c_str(), 0644), 0);
    Write(script, "on\npass\nrun 1s\nexpect passes == 0\n");
    const RunResult failed = Main({"--quiet", "--gif", gifPath.c_str(), script.c_str()});
    EXPECT_EQ(failed.status, kExitFailed);
    const DecodedGif gif = DecodeGif(Read(gifPath));
    ASSERT_TRUE(gif.ok) << gif.error;
    // The whole 1 s of "run 1s" is covered: 100 centiseconds.
    EXPECT_EQ(std::accumulate(gif.delaysCs.begin(), gif.delaysCs.end(), 0), 100);
}
