// Reviewing frames: the difference picture, the report page, golden updates
// without churn and the listing of unused goldens.
#include "run/report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/state.h"
#include "frames/files.h"
#include "frames/frame_diff.h"
#include "frames/pbm.h"
#include "lcd/lcd.h"
#include "runner/run_script.h"

namespace fs = std::filesystem;

namespace {

using Dots = std::vector<uint8_t>;

// A frame is one byte a dot, row by row, kLcdWidth dots across; all zero is an unlit screen.
Dots Blank() { return Dots(kLcdWidth * kLcdHeight, 0); }

// The index is y * kLcdWidth + x, with no bounds check, so x and y must lie on the screen.
void Dot(Dots& dots, int x, int y) { dots[static_cast<std::size_t>(y * kLcdWidth + x)] = 1; }

// Three bytes a pixel in row order, so pixel (x, y) starts at (y * width + x) * 3; with width 10,
// pixel (2, 1) starts at byte 36.
Rgb PixelAt(const RgbImage& img, int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(img.width) +
                            static_cast<std::size_t>(x)) *
                           3;
    return {img.rgb[at], img.rgb[at + 1], img.rgb[at + 2]};
}

// The centre of dot (x, y) in a panel: 0 expected, 1 actual, 2 difference.
Rgb DotColour(const RgbImage& img, int panel, int x, int y) {
    // Dots are kDiffScale pixels square from the panel's origin, so adding half a scale samples
    // the middle of the dot rather than its edge.
    return PixelAt(img, DiffPanelX(panel) + x * kDiffScale + kDiffScale / 2,
                   DiffPanelY() + y * kDiffScale + kDiffScale / 2);
}

bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

}  // namespace

TEST(FrameDiffImage, ShowsBothFramesAndColoursGainedLostAndSharedDots) {
    // The cases are a shared dot, a gained dot and a lost dot in the far corner, while (60, 40)
    // stays unlit in both frames.
    Dots expected = Blank(), actual = Blank();
    Dot(expected, 10, 5);  // shared
    Dot(actual, 10, 5);
    Dot(actual, 40, 20);     // gained
    Dot(expected, 113, 63);  // lost, in the far corner
    const RgbImage img = FrameDiffImage(expected, actual, "x.pbm: 2 dots differ");
    // The three panels sit side by side, so the width is where a fourth panel would start, less
    // its leading margin; the height adds one panel of scaled rows and a bottom margin to the top
    // offset.
    EXPECT_EQ(img.width, DiffPanelX(3) - kDiffMargin);
    EXPECT_EQ(img.height, DiffPanelY() + kLcdHeight * kDiffScale + kDiffMargin);

    // The expected and actual panels show the LCD's dark or light colour; the difference panel
    // picks shared, gained or lost, and light where neither frame has the dot.
    const struct {
        int x, y;
        Rgb expected, actual, difference;
    } cases[] = {
        {10, 5, kLcdDark, kLcdDark, kDiffShared},
        {40, 20, kLcdLight, kLcdDark, kDiffGained},
        {113, 63, kLcdDark, kLcdLight, kDiffLost},
        {60, 40, kLcdLight, kLcdLight, kLcdLight},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("dot " + std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_TRUE(Same(DotColour(img, 0, c.x, c.y), c.expected));
        EXPECT_TRUE(Same(DotColour(img, 1, c.x, c.y), c.actual));
        EXPECT_TRUE(Same(DotColour(img, 2, c.x, c.y), c.difference));
    }
    // A whole dot is its colour, to its edge pixels.
    EXPECT_TRUE(Same(PixelAt(img, DiffPanelX(2) + 40 * kDiffScale, DiffPanelY() + 20 * kDiffScale),
                     kDiffGained));
    // One pixel before dot (41, 21) on both axes is the bottom-right pixel of dot (40, 20), the
    // corner opposite the one checked above.
    EXPECT_TRUE(
        Same(PixelAt(img, DiffPanelX(2) + 41 * kDiffScale - 1, DiffPanelY() + 21 * kDiffScale - 1),
             kDiffGained));
}

TEST(FrameDiffImage, BoxesTheChangedDotsAndNothingElse) {
    Dots expected = Blank(), actual = Blank();
    // A single gained dot at (50, 30).
    Dot(actual, 50, 30);
    const RgbImage one = FrameDiffImage(expected, actual, "");
    // Two dots clear of the changed one on each side, inside the panel.
    EXPECT_TRUE(Same(PixelAt(one, DiffPanelX(2) + 48 * kDiffScale, DiffPanelY() + 30 * kDiffScale),
                     kDiffBox));
    // The pixel one before dot 53 is the right edge of dot 52; with dot 48 checked above, the box
    // frame spans two dots either side of dot 50 on this row.
    EXPECT_TRUE(
        Same(PixelAt(one, DiffPanelX(2) + 53 * kDiffScale - 1, DiffPanelY() + 30 * kDiffScale),
             kDiffBox));
    // Dot 49 lies inside the box but is unchanged, so it keeps the light colour.
    EXPECT_TRUE(Same(DotColour(one, 2, 49, 30), kLcdLight)) << "the box is a frame, not a fill";

    Dots same = Blank();
    Dot(same, 50, 30);
    // Identical frames, even with a lit dot, must leave no box colour anywhere; ASSERT stops at
    // the first hit, so a failure prints one position.
    const RgbImage none = FrameDiffImage(same, same, "");
    for (int y = 0; y < none.height; ++y)
        for (int x = 0; x < none.width; ++x)
            ASSERT_FALSE(Same(PixelAt(none, x, y), kDiffBox))
                << "no box without a change, at " << x << ", " << y;
}

TEST(FrameDiffImage, CaptionIsDrawnOnOneLineAndShrinksToFit) {
    // Scans from the top down to DiffPanelY() less one caption height and a margin, and returns
    // the rightmost column holding caption colour, or -1 if there is none.
    const auto inkedColumns = [](const RgbImage& img) {
        int right = -1;
        for (int y = 0; y < DiffPanelY() - TextHeight(kDiffCaptionScale) - kDiffMargin; ++y)
            for (int x = 0; x < img.width; ++x)
                if (Same(PixelAt(img, x, y), kDiffCaption)) right = std::max(right, x);
        return right;
    };
    const Dots blank = Blank();
    // An empty caption draws nothing.
    EXPECT_EQ(inkedColumns(FrameDiffImage(blank, blank, "")), -1);
    const std::string shortText(10, 'W');
    const int shortRight = inkedColumns(FrameDiffImage(blank, blank, shortText));
    EXPECT_GT(shortRight, kDiffMargin);
    // Ten wide letters fit at kDiffCaptionScale, so their ink ends within that text width past the
    // margin.
    EXPECT_LE(shortRight, kDiffMargin + TextWidth(shortText, kDiffCaptionScale, TextFont::Bold));
    // Too long at full size: drawn at half size, still inside the picture.
    const std::string longText(120, 'W');
    const RgbImage img = FrameDiffImage(blank, blank, longText);
    const int longRight = inkedColumns(img);
    EXPECT_GT(longRight, shortRight);
    // The bound uses the width at scale 1, so the long caption cannot have been drawn at
    // kDiffCaptionScale.
    EXPECT_LE(longRight, kDiffMargin + TextWidth(longText, 1, TextFont::Bold));
}

// Scripts and goldens in a scratch folder, run through the whole program.
class RunnerReviewTest : public ::testing::Test {
protected:
    void SetUp() override { ResetProgram(); }

    // Writes the text under the scratch folder and returns the full path, ready to pass to Main.
    std::string Script(const std::string& name, const std::string& text) {
        Write(dir / name, text);
        return dir / name;
    }
    // Writes the dots in PbmText's form, the same text the update test later compares goldens
    // against.
    std::string Golden(const std::string& name, const Dots& dots) {
        Write(dir / name, PbmText(dots));
        return dir / name;
    }
    // Runs the script with a report that ends in failure and reads its page.
    std::string FailedReport(const std::string& script) {
        // EXPECT rather than ASSERT, so the page is still read and returned when the status
        // differs.
        const RunResult r = Main({"--quiet", "--report", report.c_str(), script.c_str()});
        EXPECT_EQ(r.status, kExitFailed) << r.err;
        return Read(report + "/index.html");
    }

    // dir is declared before report, so it is built first and report can be made from it.
    ScratchDir dir;
    const std::string report = dir / "report";
};

TEST_F(RunnerReviewTest, ReportListsEachFailureWithItsFramePictures) {
    Dots corner = Blank();
    Dot(corner, 0, 0);
    Golden("golden/corner.pbm", corner);
    // Three failures of three kinds: a frame unlike its golden, a field check on qnh, and a golden
    // that does not exist.
    const std::string script = Script("fails.qtr",
                                      "set frameBuffer[0] 3\n"
                                      "expect-frame golden/corner.pbm\n"
                                      "expect qnh == 1\n"
                                      "expect-frame golden/missing.pbm\n");
    const std::string page = FailedReport(script);
    EXPECT_NE(page.find("3 expectations failed"), std::string::npos) << page;
    // Each failure is listed with its script and line inside a code element.
    for (const char* line : {":2</code> frame differs from", ":3</code> expected qnh == 1, found 0",
                             ":4</code> no golden frame"})
        EXPECT_NE(page.find(line), std::string::npos) << line << "\n" << page;
    // Pictures are numbered by failure, 01 and 02; substr(1, 3) reads the PNG signature, which
    // follows one leading byte.
    for (const char* file : {"01-expected.png", "01-actual.png", "01-diff.png", "02-actual.png"}) {
        EXPECT_NE(page.find(std::string("src=\"") + file + "\""), std::string::npos) << file;
        EXPECT_EQ(Read(report + "/" + file).substr(1, 3), "PNG") << file;
    }
    EXPECT_FALSE(fs::exists(report + "/02-expected.png")) << "no golden, no expected picture";
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

// Beside a failed frame's pictures, the text the screen showed, as the page's
// text and not as markup.
TEST_F(RunnerReviewTest, ReportShowsTheTextOfAFailedFrame) {
    Golden("blank.pbm", Blank());
    // The main display after ten seconds, checked against a blank golden.
    const std::string page =
        FailedReport(Script("main.qtr", "on\nrun 10s\nexpect-frame blank.pbm\nexpect qnh == 1\n"));
    // The running display's text is looked for on the page, and it must sit after the frame's
    // pictures and before the next failure's line.
    const std::size_t text = page.find("1013mB");
    ASSERT_NE(text, std::string::npos) << page;
    EXPECT_LT(page.find("01-actual.png"), text) << "after the frame's pictures";
    EXPECT_LT(text, page.find(":4</code>")) << "with its own failure";
    // No pre block follows the qnh failure, since a field check has no frame.
    EXPECT_EQ(page.find("<pre>", page.find(":4</code>")), std::string::npos)
        << "no text for a failure without a frame\n"
        << page;

    // A hand-built report goes straight to WriteReport, so its text can hold any characters.
    RunReport escaped;
    escaped.status = kExitFailed;
    PlayFailure f;
    f.script = "x.qtr";
    f.line = 1;
    f.actualFrame = Blank();
    f.actualText = "A<B & C\n<script>";
    escaped.failures.push_back(f);
    std::string error;
    ASSERT_TRUE(WriteReport(report, escaped, error)) << error;
    const std::string page2 = Read(report + "/index.html");
    // <, > and & are escaped, and the newline stays inside the pre element.
    EXPECT_NE(page2.find("<pre>A&lt;B &amp; C\n&lt;script&gt;</pre>"), std::string::npos) << page2;
    EXPECT_EQ(page2.find("<script"), std::string::npos);
}

TEST_F(RunnerReviewTest, ReportOfAPassingRunAndOfAScriptError) {
    const std::string good = Script("good.qtr", "expect qnh == 0\n");
    // A passing run still writes a page, and that page has no images.
    RunResult r = Main({"--quiet", "--report", report.c_str(), good.c_str()});
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    std::string page = Read(report + "/index.html");
    EXPECT_NE(page.find("Every expectation held."), std::string::npos) << page;
    EXPECT_EQ(page.find("<img"), std::string::npos);

    // The file name holds < and >, which appear escaped in the page's error line; frobnicate is
    // not a command, so the run stops on an error.
    const std::string bad = Script("bad<1>.qtr", "frobnicate\n");
    r = Main({"--quiet", "--report", report.c_str(), bad.c_str()});
    EXPECT_EQ(r.status, kExitError);
    page = Read(report + "/index.html");
    EXPECT_NE(page.find("The run stopped on an error"), std::string::npos) << page;
    EXPECT_NE(page.find("bad&lt;1&gt;.qtr:1: unknown command 'frobnicate'"), std::string::npos)
        << page;
    EXPECT_EQ(page.find("Every expectation held."), std::string::npos);

    // --report with nothing after it is refused, and its message starts err.
    r = Main({"--report"});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_EQ(r.err.rfind("qtr5-run: --report needs a DIR\n", 0), 0u);
}

TEST_F(RunnerReviewTest, UpdatingGoldensRewritesOnlyChangedOnes) {
    Dots corner = Blank();
    Dot(corner, 0, 0);
    // Equal dots, other spacing and a comment: left byte for byte as it is.
    std::string loose = "P1\n# hand-made\n114 64\n";
    // One character a dot with no line breaks inside the data; the dots equal the actual frame, so
    // the file must be kept although its text differs from PbmText.
    for (std::size_t i = 0; i < corner.size(); ++i) loose += corner[i] ? "1" : "0";
    loose += "\n";
    Write(dir / "same.pbm", loose);
    Golden("changed.pbm", Blank());
    // Stale .actual.pbm and .diff.png files beside a matching golden must be removed by the
    // update.
    Write(dir / "same.actual.pbm", "stale");
    Write(dir / "same.diff.png", "stale");
    // Dating same.pbm a day back means an unchanged time proves it was not rewritten with the same
    // bytes.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(24);
    fs::last_write_time(dir / "same.pbm", old);

    // The checks against PbmText(corner) below show that frameBuffer[0] 1 leaves the frame with
    // the corner dot.
    const std::string script = Script("update.qtr",
                                      "set frameBuffer[0] 1\n"
                                      "expect-frame same.pbm\n"
                                      "expect-frame changed.pbm\n"
                                      "expect-frame new/fresh.pbm\n");
    // With --update-goldens the run passes although changed.pbm differs and new/fresh.pbm does not
    // exist yet.
    const RunResult r = Main({"--update-goldens", script.c_str()});
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(Read(dir / "same.pbm"), loose);
    EXPECT_EQ(fs::last_write_time(dir / "same.pbm"), old);
    EXPECT_FALSE(fs::exists(dir / "same.actual.pbm"));
    EXPECT_FALSE(fs::exists(dir / "same.diff.png"));
    EXPECT_EQ(Read(dir / "changed.pbm"), PbmText(corner));
    EXPECT_EQ(Read(dir / "new/fresh.pbm"), PbmText(corner));
    // Only the changed and the new goldens are named on err.
    EXPECT_EQ(r.err.find("same.pbm"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("updated golden " + dir / "changed.pbm" + "\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("wrote new golden " + dir / "new/fresh.pbm" + "\n"), std::string::npos)
        << r.err;

    // An unusable golden is replaced too.
    Write(dir / "same.pbm", "P1\n3 3\n");
    // A header with no dots is not a usable golden, so it is rewritten.
    EXPECT_EQ(Main({"--quiet", "--update-goldens", script.c_str()}).status, kExitPassed);
    EXPECT_EQ(Read(dir / "same.pbm"), PbmText(corner));
}

TEST_F(RunnerReviewTest, UnusedGoldensAreListedAsTheRunResolvesPaths) {
    Golden("golden/used.pbm", Blank());
    Golden("golden/spare.pbm", Blank());
    Golden("golden/also-spare.pbm", Blank());
    // Neither the runner's .actual.pbm nor the .txt file counts as a golden, so neither is listed
    // as unused.
    Write(dir / "golden/used.actual.pbm", "the runner's own");
    Write(dir / "golden/notes.txt", "not a frame");
    // Paths are relative to each script's folder.
    const std::string first = Script("a/first.qtr", "expect-frame ../golden/used.pbm\n");
    const std::string second = Script("second.qtr", "on\nexpect-frame golden/./spare.pbm\n");
    const std::string golden = dir / "golden";

    // With only the first script, the two unreferenced goldens are listed in sorted order and the
    // status is failed.
    RunResult r = Main({"--unused-goldens", golden.c_str(), first.c_str()});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.out, dir / "golden/also-spare.pbm" + "\n" + dir / "golden/spare.pbm" + "\n");

    fs::remove(dir / "golden/also-spare.pbm");
    // Once every golden is referenced, the list is empty and the status is passed.
    r = Main({"--unused-goldens", golden.c_str(), first.c_str(), second.c_str()});
    EXPECT_EQ(r.status, kExitPassed) << r.out;
    EXPECT_EQ(r.out, "");

    // A golden path not ending in .pbm is a script error.
    const std::string bad = Script("bad.qtr", "expect-frame x.txt\n");
    r = Main({"--unused-goldens", golden.c_str(), bad.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_NE(r.err.find("bad.qtr:1: a golden frame is a .pbm file"), std::string::npos) << r.err;
    // A goldens folder that does not exist is refused.
    r = Main({"--unused-goldens", (dir / "nowhere").c_str(), first.c_str()});
    EXPECT_EQ(r.status, kExitError);
    EXPECT_NE(r.err.find("is not a directory"), std::string::npos) << r.err;
}
