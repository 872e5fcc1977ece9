// Recordings as scenarios: the runs of ticks and steps between events, and
// the commands that put a fresh runner where the window stood.
#include "scenario/recording.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "core/fields.h"
#include "core/sequence.h"
#include "core/state.h"
#include "gif_decode.h"
#include "runner/run_script.h"
#include "scenario/model_host.h"
#include "scenario/probe.h"
#include "scenario/script.h"

namespace {

// t a tick, s a step, k the event "key enter", f a flush.
std::string Write(const std::string& ops) {
    RecordingWriter w;
    std::string text;
    for (const char op : ops) {
        switch (op) {
        case 't': text += w.Tick(); break;
        case 's': text += w.Step(); break;
        case 'k': text += w.Event("key enter"); break;
        case 'f': text += w.Flush(); break;
        }
    }
    return text + w.Flush();
}

TEST(RecordingWriter, TicksAndStepsBecomeRunsInTheOrderTheyCame) {
    const struct {
        const char* ops;
        const char* text;
    } cases[] = {
        {"", ""},
        {"k", "key enter\n"},
        {"ttt", "tick 3\n"},
        {"tttss", "tick 3\nstep 2\n"},
        {"tstst", "tick 1\nstep 1\ntick 1\nstep 1\ntick 1\n"},
        {"ttkssk", "tick 2\nkey enter\nstep 2\nkey enter\n"},
        {"kk", "key enter\nkey enter\n"},
        {"ttftt", "tick 2\ntick 2\n"},  // a flush for safety splits a run, nothing more
        {"ff", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Write(c.ops), c.text) << c.ops;
}

TEST(RecordingWriter, AnEventMayHaveACommentLineBeforeIt) {
    RecordingWriter w;
    std::string text = w.Tick();
    text += w.Tick();
    text += w.Event("key cw", "the knob turned clockwise by the wheel");
    text += w.Event("off", "");
    EXPECT_EQ(text, "tick 2\n# the knob turned clockwise by the wheel\nkey cw\noff\n");
}

// The words a comment gives: a slider's position carried over, and a line
// that is no event left as it is.
TEST(RecordingWriter, EachEventHasItsWordsInTheWindow) {
    const struct {
        const char* command;
        const char* words;
    } cases[] = {
        {"key cw", "the knob turned clockwise"},
        {"key ccw", "the knob turned anticlockwise"},
        {"slider alt 4096", "the altitude slider to 4096"},
        {"box calibrate off", "Calibrate cleared"},
        {"tick 3", "tick 3"},
        {"on 2", "on 2"},
    };
    for (const auto& c : cases) EXPECT_EQ(EventInWords(c.command), c.words) << c.command;
}

TEST(RecordingWriter, ARunLongerThanACommandTakesSplits) {
    RecordingWriter w;
    std::string text;
    for (int i = 0; i < 2000001; ++i) text += w.Step();
    text += w.Flush();
    EXPECT_EQ(text, "step 1000000\nstep 1000000\nstep 1\n");
}

// Every instrument field and element but the frame buffer, as text.
std::vector<std::string> Fields() {
    std::vector<std::string> all;
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& f = kFields[i];
        if (std::string(f.name) == "frameBuffer") continue;
        const std::size_t n = f.type == FieldType::Text ? 1 : f.count;
        for (std::size_t e = 0; e < n; ++e)
            all.push_back(std::string(f.name) + "[" + std::to_string(e) +
                          "]=" + FormatValue(ReadFieldValue(f, e)));
    }
    return all;
}

std::string Controls(const ScenarioHost& h) {
    return std::to_string(h.SliderPosition(Slider::Asi)) + "/" + h.SliderLabel(Slider::Asi) + " " +
           std::to_string(h.SliderPosition(Slider::Alt)) + "/" + h.SliderLabel(Slider::Alt) + " " +
           (h.BoxTicked(Box::Calibrate) ? "C" : "-") + (h.BoxTicked(Box::KeyFast) ? "K" : "-");
}

// A window after a while, and a fresh runner given the start commands, must
// hold the same fields and controls.
TEST(RecordingStart, TheCommandsPutAFreshRunnerWhereTheWindowStood) {
    const struct {
        const char* name;
        void (*session)(ModelHost& h);
    } cases[] = {
        {"program start", [](ModelHost&) {}},
        {"a flight, then off",
         [](ModelHost& h) {
             h.MoveSlider(Slider::Alt, 2500);
             h.PowerOn();
             for (int i = 0; i < 81; ++i) h.Step();
             h.MoveSlider(Slider::Asi, 3000);
             h.SetBox(Box::KeyFast, true);
             h.Key(KeyRight);
             for (int i = 0; i < 300; ++i) {
                 h.Step();
                 if (i % 3 == 0) h.Tick();
             }
             inst.returnScreen = inst.currentScreen;
             h.PowerOff();
         }},
        {"a slider moved back to 1, calibrate on",
         [](ModelHost& h) {
             h.MoveSlider(Slider::Asi, 7);
             h.MoveSlider(Slider::Asi, 1);
             h.SetBox(Box::Calibrate, true);
             for (int i = 0; i < 25; ++i) h.Tick();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetProgram();
        ModelHost window;
        SetHost(&window);
        c.session(window);
        const std::vector<std::string> fields = Fields();
        const std::string controls = Controls(window);
        const std::string commands = StartStateCommands(window);

        ResetProgram();
        ModelHost replay;
        SetHost(&replay);
        std::ostringstream out, err;
        ScenarioPlayer player(replay, {}, out, err);
        ASSERT_TRUE(
            player.Load({{"start.qtr", "", RecordingHeader("1.0", "today", 10) + commands}}))
            << err.str() << commands;
        player.Advance(INT64_MAX);
        SetHost(nullptr);
        EXPECT_EQ(Fields(), fields) << commands;
        EXPECT_EQ(Controls(replay), controls) << commands;
    }
}

TEST(RecordingStart, OnlyWhatDiffersFromProgramStartIsWritten) {
    ResetProgram();
    ModelHost h;
    EXPECT_EQ(StartStateCommands(h), "set asiAdcInput 0\nset altAdcInput 0\n");
    h.MoveSlider(Slider::Asi, 9);
    h.MoveSlider(Slider::Asi, 1);
    inst.qnh = 1013250;
    inst.altCalOffset = -5;
    inst.logHours[3] = 7;
    inst.currentScreen = nullptr;
    EXPECT_EQ(StartStateCommands(h),
              "slider asi 0\nslider asi 1\nset logHours[3] 7\nset asiAdcInput 1\n"
              "set altAdcInput 0\nset altCalOffset -5\nset qnh 1013250\n");
}

TEST(RecordingStart, TheHeaderIsAComment) {
    EXPECT_EQ(RecordingHeader("1.2.3", "2024-05-01 10:00", 1),
              "# QTR-5 session recorded with qtr5 1.2.3 on 2024-05-01 10:00, pace 1 pass/s.\n"
              "# Replay it with qtr5-run FILE, or open it in the window.\n");
    EXPECT_NE(RecordingHeader("1", "d", 0).find("pace unpaced"), std::string::npos);
}

// The ticks carry a recording's time: a GIF of its replay lasts as long as
// the session, and shows the frames as they changed along the way.
TEST(RecordingReplay, AGifOfARecordingLastsAsLongAsTheSession) {
    // As the window writes it: ON, the splash at 25 frames a second and
    // passes at 10 a second among the timer's ticks, a key now and then.
    RecordingWriter w;
    std::string text = RecordingHeader("1.0", "today", 10) + w.Event("on");
    constexpr int kSessionMs = 6000;
    for (int ms = 1; ms <= kSessionMs; ++ms) {
        if (ms <= 3240 ? ms % 40 == 0 : ms % 100 == 50) text += w.Step();
        if (ms % 100 == 0) text += w.Tick();
        if (ms == 4020 || ms == 5020) text += w.Event("key right");
    }
    text += w.Flush();
    ScratchDir dir;
    ::Write(dir / "session.qtr", text);
    const std::string gifPath = dir / "session.gif";
    const std::string script = dir / "session.qtr";
    const RunResult r = Main({"--quiet", "--gif", gifPath.c_str(), script.c_str()});
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    const DecodedGif gif = DecodeGif(Read(gifPath));
    ASSERT_TRUE(gif.ok) << gif.error;
    EXPECT_EQ(std::accumulate(gif.delaysCs.begin(), gif.delaysCs.end(), 0), kSessionMs / 10);
    // The splash's frames, the main screen and the two after it.
    EXPECT_GT(gif.delaysCs.size(), 3u);
    EXPECT_TRUE(gif.canvas.front() != gif.canvas.back());
}

}  // namespace
