// The live schedule a page runs in real time: fed in pieces of any size it
// gives what a script's `run` gives in one go, a new pace takes over from
// now, and unpaced the ticks keep to the clock while steps fill the time.
#include "scenario/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/sequence.h"
#include "core/state.h"
#include "hashing_host.h"
#include "scenario/state_json.h"

namespace {

struct CountingHost : HashingHost {
    int ticks = 0;
    void Tick() override {
        ++ticks;
        HashingHost::Tick();
    }
};

const auto kAlways = [] { return true; };

TEST(Pacer, FedInPiecesItGivesWhatRunGives) {
    const struct {
        int64_t pace, pieceUs;
    } rows[] = {{10, 1000}, {10, 16667}, {10, 250000}, {1, 33333}, {50, 7000}, {37, 100000}};
    for (const auto& row : rows) {
        SCOPED_TRACE("pace " + std::to_string(row.pace) + ", pieces of " +
                     std::to_string(row.pieceUs) + " us");
        const Played run = PlayHeadless(
            {"run.qtr", "", "slider alt 3200\non\nrun 7s " + std::to_string(row.pace) + "\n"});
        ASSERT_EQ(run.status, kExitPassed) << run.err;

        ResetProgram();
        HashingHost host;
        SetHost(&host);
        host.MoveSlider(Slider::Alt, 3200);
        Pacer pacer(host);
        pacer.SetPace(row.pace);
        pacer.PowerOn();
        for (int64_t until = row.pieceUs; pacer.Clock().nowUs < 7000000; until += row.pieceUs)
            pacer.Advance(std::min<int64_t>(until, 7000000), kAlways);
        SetHost(nullptr);
        EXPECT_EQ(pacer.Clock().nowUs, run.nowUs);
        EXPECT_EQ(host.frames, run.frames);
        EXPECT_EQ(StateJson(host), run.state);
    }
}

TEST(Pacer, ANewPaceTakesOverFromNow) {
    ResetProgram();
    HashingHost host;
    SetHost(&host);
    Pacer pacer(host);
    pacer.PowerOn();
    pacer.Advance(4050000, kAlways);  // the splash is over, between two passes
    ASSERT_EQ(seq.power, Power::Running);
    EXPECT_GT(pacer.Clock().NextStepUs(), 4050000);
    pacer.SetPace(50);
    EXPECT_EQ(pacer.Clock().NextStepUs(), 4070000);
    const uint64_t passes = seq.passes;
    pacer.Advance(5050000, kAlways);
    EXPECT_EQ(seq.passes, passes + 50);
    // The same pace again changes nothing.
    const int64_t next = pacer.Clock().NextStepUs();
    pacer.SetPace(50);
    EXPECT_EQ(pacer.Clock().NextStepUs(), next);
    SetHost(nullptr);
}

TEST(Pacer, UnpacedTheTicksKeepTheClockAndStepsFillTheTime) {
    ResetProgram();
    CountingHost host;
    SetHost(&host);
    Pacer pacer(host);
    pacer.SetPace(0);
    pacer.PowerOn();
    int allowed = 0;
    const auto upTo = [&allowed](int n) {
        allowed = n;
        return [&allowed] { return allowed-- > 0; };
    };
    EXPECT_EQ(pacer.Advance(1000000, upTo(500)), 500);
    EXPECT_EQ(host.ticks, 10);
    EXPECT_EQ(pacer.Clock().nowUs, 1000000);
    EXPECT_EQ(seq.power, Power::Running);
    EXPECT_EQ(seq.passes, 500u - 80u);
    // Paced again, the next pass falls one interval of the new pace from now.
    pacer.SetPace(10);
    EXPECT_EQ(pacer.Clock().NextStepUs(), 1100000);
    pacer.SetPace(0);
    // OFF ends the steps; the ticks go on.
    pacer.PowerOff();
    EXPECT_EQ(pacer.Advance(2000000, upTo(500)), 0);
    EXPECT_EQ(host.ticks, 20);
    EXPECT_EQ(seq.power, Power::Off);
    SetHost(nullptr);
}

TEST(Pacer, OffEndsThePacedStepsAndOnStartsTheSplashAgain) {
    ResetProgram();
    CountingHost host;
    SetHost(&host);
    Pacer pacer(host);
    pacer.PowerOn();
    pacer.Advance(5000000, kAlways);
    const std::size_t frames = host.frames.size();
    pacer.PowerOff();
    pacer.Advance(6000000, kAlways);
    EXPECT_EQ(seq.power, Power::Off);
    EXPECT_FALSE(pacer.Clock().stepsActive);
    EXPECT_LE(host.frames.size(), frames + 1);  // OFF comes at the end of the pass it meets
    EXPECT_EQ(host.ticks, 60);
    pacer.PowerOn();
    EXPECT_EQ(pacer.Clock().NextStepUs(), 6000000 + 1000000 / kSplashRate);
    pacer.Advance(6040000, kAlways);
    EXPECT_EQ(seq.power, Power::Splash);
    EXPECT_EQ(seq.splashFrames, 1);
    SetHost(nullptr);
}

}  // namespace
