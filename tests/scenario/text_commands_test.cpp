// Scripts that read the screen's text: dump text, expect-text, expect-no-text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "hashing_host.h"
#include "runner/run_script.h"

namespace {

// Powered on and on the main display; QNH 1013 mB, the airspeed on top.
const std::string kOnMain = "on\npass 2\n";

// Both dumps print to the output, one with no target and one with "-": first the main display's
// three lines, then, after Enter opens the menu, the menu's three lines.
TEST(TextCommands, DumpTextPrintsTheLinesInReadingOrder) {
    const RunResult r = RunText(kOnMain + "dump text\nkey enter\npass 2\ndump text -\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, "0 IAS mph\n50860 ft\n1013mB\nMAIN MENU\nEXIT\nMENU\n");
}

// The JSON file is written into the directory passed to RunText. Its "lines" hold the trimmed text
// of each screen line, while "texts" keep each drawn text padded as drawn, with its position,
// size, font, inversion and how much of it is shown. For example, " MAIN MENU " in texts becomes
// "MAIN MENU" in lines.
TEST(TextCommands, DumpTextToJsonGivesEachTextInDetail) {
    const auto dir = std::filesystem::temp_directory_path() / "qtr5-text-dump";
    std::filesystem::create_directories(dir);
    const RunResult r = RunText(kOnMain + "key enter\npass 2\ndump text menu.json\n", dir.string());
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    std::ifstream in(dir / "menu.json");
    const nlohmann::json json = nlohmann::json::parse(in);
    EXPECT_EQ(json["lines"], nlohmann::json::parse(R"(["MAIN MENU","EXIT","MENU"])"));
    EXPECT_EQ(json["texts"][0], nlohmann::json::parse(R"({"text":" MAIN MENU ","x":13,"y":0,
        "width":88,"height":8,"font":"8x8","inverted":false,"shown":"whole"})"));
    // The fourth text is drawn in the icon font and carries its own text, which differs from the
    // "EXIT" and "MENU" words in lines.
    EXPECT_EQ(json["texts"][3]["text"], "exit menu");
    EXPECT_EQ(json["texts"][3]["font"], "icon");
    EXPECT_EQ(json["overflowed"], false);
    std::filesystem::remove_all(dir);
}

// Expectations match a single text or a run of texts on one line, narrowed by "at x y", "font" or
// "inverted". "ft" matches under both "font double" and "font 8x16". The key sequence opens the
// menu, turns clockwise twice and presses Enter, which leads to the inverted "*** DONE ***"
// message at 9 8.
TEST(TextCommands, ExpectationsThatHold) {
    const RunResult r = RunText(kOnMain +
                                "expect-text 1013mB\n"
                                "expect-text 1013 at 33 57 font 8x8\n"
                                "expect-text \"IAS mph\"\n"  // two texts on one line
                                "expect-text ft font double\n"
                                "expect-text ft font 8x16\n"
                                "expect-no-text \"MAIN MENU\"\n"
                                "expect-no-text 1013mB inverted\n"
                                "key enter\npass 2\nkey cw\npass 1\nkey cw\npass 1\n"
                                "key enter\npass 2\n"
                                "expect-text \"*** DONE ***\" inverted at 9 8\n"
                                "expect-no-text \"VIEW LOG\" inverted\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
}

TEST(TextCommands, AFailureShowsWhatTheScreenShows) {
    const RunResult r = RunText(kOnMain +
                                "expect-text 1013mB inverted\n"
                                "expect-text \"1013mB\" at 0 0\n"
                                "expect-text \"mph 0\"\n"
                                "expect-no-text IAS\n"
                                "expect-text ft font big\n"
                                "echo still running\n");
    EXPECT_EQ(r.status, kExitFailed);
    const std::string shows = "; the screen shows \"0 IAS mph\" \"50860 ft\" \"1013mB\"";
    EXPECT_EQ(r.err, "t1.qtr:3: expected text \"1013mB\" inverted" + shows +
                         "; \"1013mB\" is at 33 57 font 8x8\n"
                         "t1.qtr:4: expected text \"1013mB\" at 0 0" +
                         shows +
                         "; \"1013mB\" is at 33 57 font 8x8\n"
                         "t1.qtr:5: expected text \"mph 0\"" +
                         shows +
                         "\n"
                         "t1.qtr:6: expected no text \"IAS\"" +
                         shows +
                         "\n"
                         "t1.qtr:7: expected text \"ft\" font big" +
                         shows + "; \"ft\" is at 96 39 font double\n");
    EXPECT_EQ(r.out, "still running\n");
}

// Flattens each failure to "line: expected / found", so that a whole play and a sliced play can be
// compared as one vector.
std::vector<std::string> FailureLines(const Played& p) {
    std::vector<std::string> lines;
    for (const PlayFailure& f : p.failures)
        lines.push_back(std::to_string(f.line) + ": " + f.expected + " / " + f.found);
    return lines;
}

// A wait ends at the first step after which its condition holds, or at
// once when it already does; else time passes as `run` would pass it.
TEST(WaitCommands, AWaitStopsWhenItHoldsAndFailsAtTheDeadlineWithTheLastValue) {
    // The two passes in kOnMain satisfy the first wait at once, so passes stays 2. The second wait
    // runs three more passes, and the text wait after Enter ends at passes 7. In "wait-text within
    // within 500ms" the first "within" is the text sought. Each failed wait reports its deadline
    // together with the last screen or the last value, and the script carries on.
    const RunResult r = RunText(kOnMain +
                                "wait-until passes == 2 within 5s\n"
                                "expect passes == 2\n"
                                "wait-until passes >= 5 within 5s\n"
                                "expect passes == 5\n"
                                "key enter\n"
                                "wait-text \"MAIN MENU\" within 1s\n"
                                "expect passes == 7\n"
                                "wait-text within within 500ms\n"
                                "wait-until alarmActive == 1 within 1500ms 20\n"
                                "echo still running\n");
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_EQ(r.err,
              "t1.qtr:10: waited 500ms for text \"within\"; the screen shows \"MAIN MENU\" "
              "\"EXIT\" \"MENU\"\n"
              "t1.qtr:11: waited 1500ms for alarmActive == 1, found 0\n");
    EXPECT_EQ(r.out, "still running\n");
}

TEST(WaitCommands, AWaitThatNeverHoldsPassesTimeAsRunDoes) {
    // A wait that never holds must pass time exactly as run does with the same duration and
    // arguments, so both scripts dump the same state.
    const RunResult waited = RunText(kOnMain +
                                     "wait-until passes >= 500 within 2s 20\n"
                                     "wait-text nowhere within 1500ms\ndump state\n");
    const RunResult ran = RunText(kOnMain + "run 2s 20\nrun 1500ms\ndump state\n");
    EXPECT_EQ(waited.status, kExitFailed);
    EXPECT_EQ(waited.out, ran.out);
}

// A text belongs to the frame it was drawn in, and a wait ends on the same
// step, however the player is fed.
TEST(TextAndWaitCommands, PlayedInSlicesTheyGiveWhatTheyGiveInOneGo) {
    // Each case holds a script and the failures it must give, in the form made by FailureLines.
    const struct {
        std::string script;
        std::vector<std::string> failures;
    } cases[] = {
        {kOnMain + "expect-text 1013mB\nkey enter\nrun 300ms\n"
                   "expect-text \"MAIN MENU\"\nexpect-text 1013mB\n"
                   "key enter\nrun 1s\nexpect-no-text \"MAIN MENU\"\n"
                   "expect-text IAS\n",
         {"7: text \"1013mB\" / \"MAIN MENU\" \"EXIT\" \"MENU\""}},
        {kOnMain + "wait-until passes >= 4 within 5s\nkey enter\n"
                   "wait-text \"MAIN MENU\" within 2s 30\n"
                   "wait-until passes >= 1000 within 700ms\n"
                   "wait-text nowhere within 300ms\nexpect-text EXIT\n",
         {"6: passes >= 1000 / 13", "7: text \"nowhere\" / \"MAIN MENU\" \"EXIT\" \"MENU\""}},
    };
    // Each script is played in one go first. Slices of 0 us with budget 0 feed the whole script at
    // once.
    for (const auto& c : cases) {
        const ScriptSource script{"t.qtr", "", c.script};
        const Played whole = PlayHeadless(script, 0, 0);
        EXPECT_EQ(whole.status, kExitFailed) << whole.err;
        EXPECT_EQ(FailureLines(whole), c.failures);
        // Slices of 1000 us and 7000 us must give the same failures, frames, state and clock as
        // the whole play.
        for (const auto& [sliceUs, budget] : {std::pair<int64_t, int64_t>{1000, 1}, {7000, 3}}) {
            SCOPED_TRACE(c.script + " in slices of " + std::to_string(sliceUs) + " us");
            const Played sliced = PlayHeadless(script, sliceUs, budget);
            EXPECT_EQ(FailureLines(sliced), c.failures);
            EXPECT_EQ(sliced.frames, whole.frames);
            EXPECT_EQ(sliced.state, whole.state);
            EXPECT_EQ(sliced.nowUs, whole.nowUs);
        }
    }
}

}  // namespace
