// Recordings of the LCD: which frames a timeline keeps and for how long, how
// their times become GIF delays, and that the GIF holds exactly those frames.
#include "frames/gif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frames/files.h"
#include "frames/timeline.h"
#include "gif_decode.h"

namespace fs = std::filesystem;

namespace {

// A frame told apart by its letter; every byte differs, so a wrong dot order
// or scale shows.
LcdFrame Frame(char name) {
    LcdFrame frame;
    // Byte i is i * 37 + letter * 11, kept to eight bits: for 'A' (65), byte 0 is 715 - 512 = 203
    // and byte 1 is 240. Two letters at most 25 apart differ by 11 * k mod 256 in every byte,
    // which is never zero, so their frames never share a byte.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<uint8_t>(i * 37 + static_cast<unsigned char>(name) * 11);
    return frame;
}

char NameOf(const LcdFrame& frame) {
    // Regenerates each of the 26 lettered frames and compares whole frames, so a frame that
    // matches none, such as one mixed from two letters, reads as '?' and makes the described text
    // differ.
    for (char name = 'A'; name <= 'Z'; ++name)
        if (frame == Frame(name)) return name;
    return '?';
}

// "A100 B40" reads as frames and numbers: a name, then a time or a duration.
std::vector<std::pair<char, int64_t>> Parse(const std::string& text) {
    std::vector<std::pair<char, int64_t>> items;
    std::istringstream in(text);
    std::string word;
    while (in >> word) items.push_back({word[0], std::stoll(word.substr(1))});
    return items;
}

// Back to "A100 B40": each frame's name and its duration or delay.
template <typename Item, typename Number>
std::string Describe(const std::vector<Item>& items, Number Item::*number) {
    std::string text;
    // Appended piece by piece: GCC 12 at -O3 sees a false overlap in operator+.
    for (const Item& item : items) {
        // A space goes only between items, so an empty list describes as "", matching the empty
        // expectations in the cases.
        if (!text.empty()) text += ' ';
        text += NameOf(item.frame);
        // The pointer to member picks which number is written: durationMs for timelines and
        // delayCs for planned images, with no unit in the text.
        text += std::to_string(item.*number);
    }
    return text;
}

// A test name from a case's description.
std::string CaseName(std::string what) {
    // Every character but a letter or digit becomes '_', because gtest accepts only letters,
    // digits and underscores in parameter names: "a brief flicker vanishes" becomes
    // "a_brief_flicker_vanishes".
    for (char& ch : what)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return what;
}

std::vector<ShownFrame> Shown(const std::string& text) {
    std::vector<ShownFrame> frames;
    // Each item becomes a ShownFrame holding its lettered frame, with the number as its duration
    // in milliseconds, in the order written.
    for (auto [name, ms] : Parse(text)) frames.push_back({Frame(name), ms});
    return frames;
}

struct TimelineCase {
    const char* what;
    // How far back the timeline keeps, in milliseconds; the cases with 0 show every frame from the
    // first, the 30000 ones only the last 30 s before nowMs.
    int64_t keepMs;
    const char* presented;  // frame and the time it was presented
    // The time Shown is asked at; the last frame lasts until then, or 0 ms when nowMs comes before
    // it, as in "now before the last frame".
    int64_t nowMs;
    const char* shown;  // frame and how long it was on the screen
};

class TimelineTest : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(TimelineTest, KeepsChangesWithTheirTimes) {
    const TimelineCase& c = GetParam();
    FrameTimeline timeline(c.keepMs);
    for (auto [name, ms] : Parse(c.presented)) {
        const LcdFrame frame = Frame(name);
        // Frames go in exactly as written, repeats and backward times included, so merging,
        // dropping and trimming are all the timeline's own work.
        timeline.Present(frame.data(), ms);
    }
    // In the clock case A runs from 100 to 500, B gets no time because C's 300 is earlier, so B is
    // dropped as too brief and C is counted from 500 to 800.
    EXPECT_EQ(Describe(timeline.Shown(c.nowMs), &ShownFrame::durationMs), c.shown);
}

// In "a brief frame gives way to the next", B's 10 ms go to C, giving A100 C100; in "a brief
// flicker vanishes", B's 5 ms go to the returning A, which joins the first A into A200. The 30 s
// cases cut the first kept frame at nowMs - keepMs: B from 30000 to 50000 becomes B20000.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineTest,
    ::testing::Values(
        TimelineCase{"nothing presented", 0, "", 500, ""},
        TimelineCase{"one frame lasts until now", 0, "A1000", 1750, "A750"},
        TimelineCase{"repeats are one frame", 0, "A0 A100 A200 B300 B400", 500, "A300 B200"},
        TimelineCase{"a frame back again is a change", 0, "A0 B100 A200", 300, "A100 B100 A100"},
        TimelineCase{"a brief frame gives way to the next", 0, "A0 B100 C110", 200, "A100 C100"},
        TimelineCase{"a brief flicker vanishes", 0, "A0 B100 A105", 200, "A200"},
        TimelineCase{"a brief first frame gives way", 0, "A0 B5", 100, "B100"},
        TimelineCase{"the clock going back counts as no time", 0, "A100 B500 C300", 800,
                     "A400 C300"},
        TimelineCase{"now before the last frame", 0, "A0 B100", 50, "A100 B0"},
        TimelineCase{"the last 30 s start inside a frame", 30000, "A0 B10000 C50000", 60000,
                     "B20000 C10000"},
        TimelineCase{"an old still frame fills the 30 s", 30000, "A0", 100000, "A30000"},
        TimelineCase{"a frame that ended as the 30 s began is gone", 30000, "A0 B30000", 60000,
                     "B30000"},
        TimelineCase{"less than 30 s kept whole", 30000, "A1000 B2000", 5000, "A1000 B3000"}),
    [](const auto& info) { return CaseName(info.param.what); });

// Unpaced, the picture may change on every pass; the memory kept for the last
// 30 s stays bounded all the same.
TEST(TimelineMemory, ThirtySecondsOfConstantChangeStayBounded) {
    FrameTimeline history(30000);
    LcdFrame frame{};
    for (int64_t ms = 0; ms < 120000; ++ms) {
        // Each pass flips one bit of the next byte, so every frame differs from the one before and
        // none is merged as a repeat: 120000 changes, one per millisecond.
        frame[static_cast<std::size_t>(ms % kFrameBytes)] ^= 1;
        history.Present(frame.data(), ms);
    }
    // The bound holds kept frames to one per kMinSpacingMs across the 30 s window, with two to
    // spare, even though a new picture arrives every millisecond.
    EXPECT_LE(history.Size(), static_cast<std::size_t>(30000 / FrameTimeline::kMinSpacingMs + 2));
    int64_t total = 0;
    for (const ShownFrame& f : history.Shown(120000)) total += f.durationMs;
    // The durations fill exactly the kept window: 120000 ms were presented, and only the last
    // 30000 before now remain.
    EXPECT_EQ(total, 30000);
}

// A recording hands frames over as it goes and keeps only the last two: what
// it handed over and what it shows at the end are the frames a timeline
// keeping everything shows, also where a brief last frame is replaced or a
// flicker dropped after others were handed over.
TEST(TimelineSettle, FramesHandedOverEarlyAreTheFramesShownAtTheEnd) {
    const struct {
        const char* presented;
        int64_t nowMs;
    } cases[] = {
        {"A0 B100 C200 B205 D300", 400},
        {"A0 B100 C200 D210 E220 F400", 500},
        {"A0 A50 B100 B150 A160 C500 C500 D500", 600},
        {"A0 B5 C10 D15 E20 F25", 30},
        {"A0 B100 C200 D300 C305 E400 F405", 405},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.presented);
        // whole keeps everything and is read only at the end, while settled hands frames over as
        // it goes; both see the same presents, so their results must agree.
        FrameTimeline whole, settled;
        std::vector<ShownFrame> handed;
        for (auto [name, ms] : Parse(c.presented)) {
            const LcdFrame frame = Frame(name);
            whole.Present(frame.data(), ms);
            settled.Present(frame.data(), ms);
            // Settle runs after every Present and hands frames over in time order through the
            // callback. In the first case C lasts 5 ms before B returns, so handing over C, or the
            // first B with its length fixed, would break the match.
            settled.Settle([&handed](const ShownFrame& shown) { handed.push_back(shown); });
            // Checked after every Present and Settle pair, also in the fourth case, where each
            // frame lasts only 5 ms before the next replaces it.
            EXPECT_LE(settled.Size(), 2u);
        }
        // What is left is read at nowMs and appended after the handed-over frames; the combined
        // list must equal the whole timeline's, which for the first case is "A100 B200 D100".
        for (const ShownFrame& shown : settled.Shown(c.nowMs)) handed.push_back(shown);
        EXPECT_EQ(Describe(handed, &ShownFrame::durationMs),
                  Describe(whole.Shown(c.nowMs), &ShownFrame::durationMs));
    }
}

struct PlanCase {
    const char* what;
    const char* shown;   // frame and milliseconds
    const char* images;  // frame and centiseconds
};

class PlanTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanTest, DelaysAddUpToTheTimeShown) {
    const PlanCase& c = GetParam();
    // Delays come from end times rounded to whole centiseconds, each the difference from the
    // previous end: A33 B33 C33 ends at 33, 66 and 99 ms, which round to 3, 7 and 10 cs, giving 3,
    // 4 and 3.
    EXPECT_EQ(Describe(PlanGifImages(Shown(c.shown)), &GifImage::delayCs), c.images);
}

// For A100 B5 C100, B is joined to A, which then ends at 105 ms (11 cs), and C ends at 205 ms (21
// cs), so 10. A700000 is 70000 cs, more than the 16-bit delay field holds, so it is written as
// 60000 then 10000 of the same frame; 655350 ms is exactly 65535 cs and stays one image.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlanTest,
    ::testing::Values(PlanCase{"nothing", "", ""},
                      PlanCase{"whole centiseconds", "A100 B40 C1000", "A10 B4 C100"},
                      PlanCase{"rounding carried from frame to frame", "A33 B33 C33", "A3 B4 C3"},
                      PlanCase{"half a centisecond rounds at the end time", "A15 B25", "A2 B2"},
                      PlanCase{"a short frame joins the one before", "A100 B5 C100", "A11 C10"},
                      PlanCase{"a short first frame joins the next", "A10 B100", "B11"},
                      PlanCase{"neighbours equal after a join become one", "A100 B5 A100", "A21"},
                      PlanCase{"all of it too short for one delay", "A5 B5", "B1"},
                      PlanCase{"nothing at all shown", "A0", "A0"},
                      PlanCase{"longer than a delay holds", "A700000 B100", "A60000 A10000 B10"},
                      PlanCase{"exactly the longest delay", "A655350", "A65535"}),
    [](const auto& info) { return CaseName(info.param.what); });

TEST(GifPlan, ShortFramesNeverOutliveTheRecording) {
    // Sixty frames of 7 ms each: some rounded down to one centisecond.
    std::vector<ShownFrame> frames;
    // The letters cycle A, B, C, so no neighbours are equal and merge. 60 * 7 ms is 420 ms, and
    // since end times rather than single delays are rounded, the delays must add to 42 cs while
    // none is below kGifMinDelayCs.
    for (int i = 0; i < 60; ++i) frames.push_back({Frame(static_cast<char>('A' + i % 3)), 7});
    int total = 0;
    for (const GifImage& image : PlanGifImages(frames)) {
        EXPECT_GE(image.delayCs, kGifMinDelayCs);
        total += image.delayCs;
    }
    EXPECT_EQ(total, 42);
}

TEST(GifEncode, EveryScaleHoldsTheFramesDotForDot) {
    // 120, 40 and 2000 ms must become 12, 4 and 200 cs at every scale tried, and each image must
    // equal its whole frame.
    const std::vector<ShownFrame> frames = Shown("A120 B40 C2000");
    const GifStyle base;
    for (const int scale : {1, 2, 4, 8}) {
        SCOPED_TRACE(scale);
        GifStyle style = base;
        style.scale = scale;
        std::string bytes, error;
        ASSERT_TRUE(EncodeGif(frames, style, bytes, error)) << error;
        EXPECT_EQ(bytes.substr(0, 6), "GIF89a");
        const DecodedGif gif = DecodeGif(bytes);
        ASSERT_TRUE(gif.ok) << gif.error;
        // Every dot becomes a scale by scale square, so scale 8 gives 912 by 512 for the 114 by 64
        // screen.
        EXPECT_EQ(gif.width, kLcdWidth * scale);
        EXPECT_EQ(gif.height, kLcdHeight * scale);
        EXPECT_TRUE(gif.loops);
        ASSERT_EQ(gif.canvas.size(), frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(gif.canvas[i], ExpectedCanvas(frames[i].frame.data(), scale)) << i;
        EXPECT_EQ(gif.delaysCs, (std::vector<int>{12, 4, 200}));
    }
}

TEST(GifEncode, TwoColoursDarkAndBackground) {
    GifStyle style;
    style.dark = {1, 2, 3};
    style.background = {250, 240, 230};
    std::string bytes, error;
    ASSERT_TRUE(EncodeGif(Shown("A100"), style, bytes, error)) << error;
    const DecodedGif gif = DecodeGif(bytes);
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.palette.size(), 2u);
    // Index 0 is the background and index 1 the dark colour, the same indexes ExpectedCanvas gives
    // a clear dot and a set dot.
    EXPECT_EQ((std::vector<int>{gif.palette[0].Red, gif.palette[0].Green, gif.palette[0].Blue}),
              (std::vector<int>{250, 240, 230}));
    EXPECT_EQ((std::vector<int>{gif.palette[1].Red, gif.palette[1].Green, gif.palette[1].Blue}),
              (std::vector<int>{1, 2, 3}));
}

TEST(GifEncode, RefusesWhatItCannotWrite) {
    struct Case {
        int scale;
        const char* frames;
        const char* message;
    };
    // Only 1, 2, 4 and 8 are accepted; 0, 3 and 16 each fail with the scale named, and with a good
    // scale an empty frame list fails with its own message.
    for (const Case& c : {Case{0, "A100", "the scale must be 1, 2, 4 or 8, not 0"},
                          Case{3, "A100", "the scale must be 1, 2, 4 or 8, not 3"},
                          Case{16, "A100", "the scale must be 1, 2, 4 or 8, not 16"},
                          Case{2, "", "no frames to write"}}) {
        GifStyle style;
        style.scale = c.scale;
        std::string bytes = "old", error;
        EXPECT_FALSE(EncodeGif(Shown(c.frames), style, bytes, error));
        EXPECT_EQ(error, c.message);
    }
}

class GifFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's with a unique suffix and creates the folder, so each test
        // starts in its own empty directory, which TearDown removes with everything inside.
        char templ[] = "/tmp/qtr5-gif-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // Reads raw bytes; a file that cannot be opened reads as an empty string.
        return {std::istreambuf_iterator<char>(in), {}};
    }
    fs::path dir;
};

TEST_F(GifFileTest, WritesAWholeFileThatDecodes) {
    const fs::path path = dir / "flight.gif";
    std::string error;
    // A500 B500 becomes two images of 50 cs each.
    ASSERT_TRUE(WriteGif(path.string(), Shown("A500 B500"), GifStyle{}, error)) << error;
    const DecodedGif gif = DecodeGif(read(path));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(gif.delaysCs, (std::vector<int>{50, 50}));
    // Nothing else is left in the folder: the temporary was renamed.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(GifFileTest, AFailureNamesThePathAndKeepsTheOldFile) {
    const fs::path kept = dir / "kept.gif";
    std::ofstream(kept) << "old";
    fs::create_directory(dir / "folder.gif");
    struct Case {
        fs::path path;
        const char* frames;
        std::string message;
    };
    for (const Case& c :
         {Case{kept, "", "cannot write " + kept.string() + ": no frames to write"},
          Case{dir / "folder.gif", "A100",
               "cannot write " + (dir / "folder.gif").string() + ": it is a directory"},
          Case{dir / "missing" / "x.gif", "A100",
               "cannot write " + (dir / "missing" / "x.gif").string() +
                   ": No such file or directory"}}) {
        std::string error;
        // Each error starts with "cannot write <path>: " and then the reason: the encoder's
        // message for no frames, "it is a directory" for a folder in the way, and the system's
        // text for a missing parent folder.
        EXPECT_FALSE(WriteGif(c.path.string(), Shown(c.frames), GifStyle{}, error));
        EXPECT_EQ(error, c.message);
    }
    // kept.gif was the target of the first failing case and still holds its old bytes.
    EXPECT_EQ(read(kept), "old");
}

// Every other entry of the folder: a temporary left beside a file shows here.
std::vector<fs::path> Beside(const fs::path& dir, const fs::path& file) {
    std::vector<fs::path> others;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path() != file) others.push_back(e.path());
    return others;
}

// Two hundred frames, a new picture every 40 ms: well over a block of bytes.
constexpr int kRecordedFrames = 200;
constexpr int64_t kFrameMs = 40;
void PresentMany(GifRecorder& recorder) {
    // Frame i is letter i mod 26, presented at i * 40 ms, so neighbours always differ and nothing
    // merges; the last frame comes at 7960 ms.
    for (int i = 0; i < kRecordedFrames; ++i)
        recorder.Present(Frame(static_cast<char>('A' + i % 26)).data(), i * kFrameMs);
}

TEST_F(GifFileTest, ARecordingGoesToDiskAsItGoesAndAppearsWholeAtTheEnd) {
    const fs::path path = dir / "long.gif";
    std::ofstream(path) << "old";
    GifRecorder recorder(path.string(), GifStyle{});
    PresentMany(recorder);
    // Before the end the old file stands, and the frames so far already sit
    // in a temporary beside it rather than in memory.
    EXPECT_EQ(read(path), "old");
    const std::vector<fs::path> temporary = Beside(dir, path);
    ASSERT_EQ(temporary.size(), 1u);
    // rfind from position 0 matches only at the start, so this checks that the temporary's name
    // begins with ".long.gif.".
    EXPECT_EQ(temporary[0].filename().string().rfind(".long.gif.", 0), 0u) << temporary[0];
    EXPECT_GT(fs::file_size(temporary[0]), 0u);

    std::string error;
    // Finishing at 8000 ms gives the last frame its full 40 ms, so the file must match EncodeGif
    // of 200 frames of 40 ms byte for byte, with no temporary left beside it.
    ASSERT_TRUE(recorder.Finish(kRecordedFrames * kFrameMs, error)) << error;
    std::vector<ShownFrame> frames;
    for (int i = 0; i < kRecordedFrames; ++i)
        frames.push_back({Frame(static_cast<char>('A' + i % 26)), kFrameMs});
    std::string whole;
    ASSERT_TRUE(EncodeGif(frames, GifStyle{}, whole, error)) << error;
    EXPECT_TRUE(read(path) == whole) << "the recording differs from the GIF made at once";
    EXPECT_EQ(Beside(dir, path), std::vector<fs::path>{});
}

TEST_F(GifFileTest, ARecordingDroppedOrFailedLeavesNothingBehind) {
    const fs::path kept = dir / "kept.gif";
    std::ofstream(kept) << "old";
    {
        // Destroyed without Finish: kept.gif must stay untouched and the temporary this recorder
        // filled must not remain.
        GifRecorder dropped(kept.string(), GifStyle{});
        PresentMany(dropped);
    }
    EXPECT_EQ(read(kept), "old");
    EXPECT_EQ(Beside(dir, kept), std::vector<fs::path>{});

    const fs::path missing = dir / "missing" / "x.gif";
    const struct {
        fs::path path;
        int frames;
        std::string message;
    } cases[] = {
        {kept, 0, "cannot write " + kept.string() + ": no frames to write"},
        {missing, kRecordedFrames,
         "cannot write " + missing.string() + ": No such file or directory"},
    };
    for (const auto& c : cases) {
        GifRecorder recorder(c.path.string(), GifStyle{});
        for (int i = 0; i < c.frames; ++i)
            recorder.Present(Frame(static_cast<char>('A' + i % 26)).data(), i * kFrameMs);
        std::string error;
        // With no frames, Finish fails with the encoder's message; with a missing folder, all
        // frames are presented first and the failure comes from Finish with the system's text.
        EXPECT_FALSE(recorder.Finish(c.frames * kFrameMs, error));
        EXPECT_EQ(error, c.message);
    }
    EXPECT_EQ(read(kept), "old");
    EXPECT_EQ(Beside(dir, kept), std::vector<fs::path>{});
}

}  // namespace
