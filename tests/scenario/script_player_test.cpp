// The scenario player fed piece by piece, as the window feeds it real time:
// it must give exactly what the runner gives in one go, stop where it is
// told, and report failures and errors the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"
#include "frames/disk_files.h"
#include "frames/files.h"
#include "hashing_host.h"
#include "scenario/model_host.h"
#include "scenario/script.h"
#include "scenario/state_json.h"

namespace {

// Failures as SCRIPT:LINE: EXPECTED / FOUND.
std::vector<std::string> FailureLines(const Played& p) {
    std::vector<std::string> lines;
    for (const PlayFailure& f : p.failures)
        lines.push_back(f.script + ":" + std::to_string(f.line) + ": " + f.expected + " / " +
                        f.found);
    return lines;
}

ScriptSource Scenario(const std::string& name) {
    // Golden frames lie beside the script, also in a subfolder.
    const std::string path = std::string(QTR5_SCENARIOS_DIR) + "/" + name;
    ScriptSource s{name, path.substr(0, path.rfind('/')), {}};
    std::string why;
    EXPECT_TRUE(ReadWholeFile(path, s.text, why)) << why;
    return s;
}

TEST(ScenarioPlayer, PlayedInSlicesItGivesWhatItGivesInOneGo) {
    const char* const scenarios[] = {"runner-run-pacing.qtr", "menu-timeout.qtr",
                                     "power-on-while-running.qtr", "flight-minute.qtr",
                                     "sensor-alarm-lamp.qtr", "power-off-during-splash.qtr",
                                     // a glide keeps its plan across pieces
                                     "flights/circuit.qtr", "flights/qnh.qtr"};
    // Slices of simulated time and event budgets as a slow or busy window gives them.
    const struct {
        int64_t sliceUs, budget;
    } feeds[] = {{1000, 1}, {7000, 3}, {40000, 1000}, {1000000, 50}};
    for (const char* name : scenarios) {
        const ScriptSource script = Scenario(name);
        const Played whole = PlayHeadless(script, 0, 0);
        EXPECT_EQ(whole.status, kExitPassed) << name << "\n" << whole.err;
        for (const auto& feed : feeds) {
            const Played sliced = PlayHeadless(script, feed.sliceUs, feed.budget);
            SCOPED_TRACE(std::string(name) + " in slices of " + std::to_string(feed.sliceUs) +
                         " us, " + std::to_string(feed.budget) + " events");
            EXPECT_EQ(sliced.status, whole.status);
            EXPECT_EQ(sliced.frames, whole.frames);
            EXPECT_EQ(sliced.state, whole.state);
            EXPECT_EQ(sliced.nowUs, whole.nowUs);
        }
    }
}

TEST(ScenarioPlayer, FailuresAndErrorsAreTheSameInSlices) {
    const ScriptSource script{"f.qtr", "",
                              "on\npass 3\nexpect passes == 4\nrun 250ms\nexpect-pixel 0 0 1\n"
                              "expect asiLabel == \"5\"\nslider asi 5\nexpect asiLabel == 5\n"
                              "off\nstep\n"};
    const Played whole = PlayHeadless(script, 0, 0);
    const Played sliced = PlayHeadless(script, 30000, 2);
    EXPECT_EQ(whole.status, kExitError);  // the step after OFF
    const std::vector<std::string> failures = {"f.qtr:3: passes == 4 / 3",
                                               "f.qtr:5: pixel (0, 0) == 1 / 0",
                                               "f.qtr:6: asiLabel == \"5\" / \"0\""};
    EXPECT_EQ(FailureLines(whole), failures);
    EXPECT_EQ(FailureLines(sliced), failures);
    EXPECT_EQ(sliced.status, kExitError);
    EXPECT_NE(whole.err.find("f.qtr:10: the instrument is off"), std::string::npos) << whole.err;
    EXPECT_EQ(sliced.err, whole.err);
}

// Where a player fed up to a time stands: the clock, the line, the frames.
// A tick waits for its instant as a run does, and the clock goes on to the
// time given meanwhile, so a caller that feeds real time always sees it move.
TEST(ScenarioPlayer, StopsAtTheTimeItIsGiven) {
    const char* const inARun = "on\nrun 1s\nexpect splashFrames == 25\n";
    const char* const atATick = "on\nstep 2\ntick 3\nstep 1\n";
    const struct {
        const char* script;
        int64_t untilUs;
        int64_t nowUs;
        int line;
        int splashFrames;
        int blinkCount;  // ticks so far, below 11
    } cases[] = {
        {inARun, 0, 0, 2, 0, 0},
        {inARun, 39999, 39999, 2, 0, 0},
        {inARun, 40000, 40000, 2, 1, 0},
        {inARun, 100000, 100000, 2, 2, 1},
        {inARun, 480000, 480000, 2, 12, 4},
        {inARun, 1000000, 1000000, 0, 25, 10},
        {inARun, 5000000, 1000000, 0, 25, 10},
        {atATick, 0, 0, 3, 2, 0},
        {atATick, 99999, 99999, 3, 2, 0},
        {atATick, 100000, 100000, 3, 2, 1},
        {atATick, 250000, 250000, 3, 2, 2},
        {atATick, 300000, 300000, 0, 3, 3},
        {atATick, INT64_MAX, 300000, 0, 3, 3},
    };
    for (const auto& c : cases) {
        ResetProgram();
        ModelHost host;
        SetHost(&host);
        std::ostringstream out, err;
        ScenarioPlayer player(host, {}, out, err);
        ASSERT_TRUE(player.Load({{"t.qtr", "", c.script}}));
        player.Advance(c.untilUs);
        SetHost(nullptr);
        SCOPED_TRACE(std::string(c.script) + " to " + std::to_string(c.untilUs));
        EXPECT_EQ(player.NowUs(), c.nowUs);
        EXPECT_EQ(player.LineNumber(), c.line);
        EXPECT_EQ(seq.splashFrames, c.splashFrames);
        EXPECT_EQ(inst.blinkCount, c.blinkCount);
        EXPECT_EQ(player.Finished(), c.line == 0);
        EXPECT_EQ(player.Status(), kExitPassed);
    }
}

TEST(ScenarioPlayer, ABudgetStopsACountedCommandWhereItIs) {
    ResetProgram();
    struct : ModelHost {
        int ticks = 0;
        void Tick() override {
            ++ticks;
            ModelHost::Tick();
        }
    } host;
    SetHost(&host);
    std::ostringstream out, err;
    ScenarioPlayer player(host, {}, out, err);
    ASSERT_TRUE(player.Load({{"t.qtr", "", "on\nstep 10\ntick 30\npass 2\n"}}));
    // Each call: one command or up to `budget` events.
    const struct {
        int64_t budget;
        int line;
        int splashFrames;
        int ticks;
    } calls[] = {{1, 2, 0, 0}, {4, 2, 4, 0}, {6, 3, 10, 0}, {29, 3, 10, 29}, {2, 4, 10, 30}};
    for (const auto& c : calls) {
        player.Advance(INT64_MAX, c.budget);
        SCOPED_TRACE(c.budget);
        EXPECT_EQ(player.LineNumber(), c.line);
        EXPECT_EQ(seq.splashFrames, c.splashFrames);
        EXPECT_EQ(host.ticks, c.ticks);
    }
    EXPECT_TRUE(player.Advance(INT64_MAX, 60));  // the splash's 70 frames are not done
    player.Advance(INT64_MAX);
    SetHost(nullptr);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(seq.passes, 2u);
    EXPECT_EQ(player.NowUs(), 3000000);  // each tick moved it 100 ms; steps did not
}

// However little a call is given, it gets on: one event or command a call.
TEST(ScenarioPlayer, EveryCallGetsOn) {
    ResetProgram();
    ModelHost host;
    SetHost(&host);
    std::ostringstream out, err;
    ScenarioPlayer player(host, {}, out, err);
    ASSERT_TRUE(player.Load({{"t.qtr", "", "on\nstep 2\ntick 2\n"}}));
    int calls = 0;
    while (player.Advance(INT64_MAX, 0) && calls < 100) ++calls;
    SetHost(nullptr);
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(calls, 4);  // on; a step; a step; a tick; and the last tick ends it
    EXPECT_EQ(player.NowUs(), 200000);
}

TEST(ScenarioPlayer, AScriptErrorLeavesNothingToPlay) {
    ResetProgram();
    ModelHost host;
    std::ostringstream out, err;
    ScenarioPlayer player(host, {}, out, err);
    EXPECT_FALSE(player.Load({{"bad.qtr", "", "on\nkey up\npass 3\nstep x\n"}}));
    EXPECT_TRUE(player.Finished());
    EXPECT_EQ(player.Status(), kExitError);
    EXPECT_EQ(player.LineNumber(), 0);
    EXPECT_EQ(err.str(),
              "bad.qtr:2: unknown key 'up' (enter, cw, ccw, left or right)\n"
              "bad.qtr:4: count must be a whole number, not 'x'\n");
    EXPECT_FALSE(player.Advance(INT64_MAX));
    EXPECT_EQ(seq.power, Power::Off);  // nothing ran
}

// A host without streams gives its own sinks: they get what the streams
// get, each in its own, and a dump or an echo is flushed as it is written.
TEST(ScenarioPlayer, ItsOwnSinksGetWhatTheStreamsGet) {
    struct Sink : TextOut {
        std::string text;
        std::vector<std::size_t> flushedAt;
        void Write(const std::string& more) override { text += more; }
        void Flush() override { flushedAt.push_back(text.size()); }
    };
    const ScriptSource script{"s.qtr", "",
                              "echo one\non\nrun 4s\nexpect power == splash\ndump frame -\n"
                              "fly altitude 99999ft over 1s\necho two\n"};
    std::string streamed[2];
    Sink sinks[2];
    for (int pass = 0; pass < 2; ++pass) {
        ResetProgram();
        ModelHost host;
        SetHost(&host);
        std::ostringstream out, err;
        RunOptions options;
        std::unique_ptr<ScenarioPlayer> player =
            pass == 0 ? std::make_unique<ScenarioPlayer>(host, options, out, err)
                      : std::make_unique<ScenarioPlayer>(host, options, sinks[0], sinks[1]);
        ASSERT_TRUE(player->Load({script}));
        player->Advance(INT64_MAX);
        EXPECT_EQ(player->Status(), kExitFailed);
        SetHost(nullptr);
        if (pass == 0) {
            streamed[0] = out.str();
            streamed[1] = err.str();
        }
    }
    EXPECT_EQ(sinks[0].text, streamed[0]);
    EXPECT_EQ(sinks[1].text, streamed[1]);
    EXPECT_NE(sinks[1].text.find("s.qtr:4: "), std::string::npos) << sinks[1].text;
    // After "one\n", after the frame, after "two\n".
    ASSERT_EQ(sinks[0].flushedAt.size(), 3u);
    EXPECT_EQ(sinks[0].flushedAt[0], 4u);
    EXPECT_EQ(sinks[0].flushedAt[2], sinks[0].text.size());
    // A refused script says why in the sink.
    Sink out, err;
    ModelHost host;
    ScenarioPlayer refused(host, RunOptions{}, out, err);
    EXPECT_FALSE(refused.Load({{"bad.qtr", "", "jump\n"}}));
    EXPECT_EQ(err.text.rfind("bad.qtr:1: ", 0), 0u) << err.text;
}

}  // namespace

// A rejected script touches nothing: the run, which starts from program
// start, never begins.
TEST(ScenarioPlayer, ARejectedScriptLeavesTheStateAsItWas) {
    ResetProgram();
    inst.qnh = 123456;
    const ScriptSource script{"bad.qtr", "", "on\npass 3\npres enter\n"};
    std::ostringstream out, err;
    EXPECT_EQ(RunScripts({script}, RunOptions{}, out, err), kExitError);
    EXPECT_NE(err.str().find("bad.qtr:3: "), std::string::npos) << err.str();
    EXPECT_EQ(inst.qnh, 123456u);
    EXPECT_EQ(seq.power, Power::Off);
    EXPECT_EQ(out.str(), "");
    ResetProgram();
}
