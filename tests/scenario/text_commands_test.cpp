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

TEST(TextCommands, DumpTextPrintsTheLinesInReadingOrder) {
    const RunResult r = RunText(kOnMain + "dump text\nkey enter\npass 2\ndump text -\n");
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, "0 IAS mph\n50860 ft\n1013mB\nMAIN MENU\nEXIT\nMENU\n");
}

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
    EXPECT_EQ(json["texts"][3]["text"], "exit menu");
    EXPECT_EQ(json["texts"][3]["font"], "icon");
    EXPECT_EQ(json["overflowed"], false);
    std::filesystem::remove_all(dir);
}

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

std::vector<std::string> FailureLines(const Played& p) {
    std::vector<std::string> lines;
    for (const PlayFailure& f : p.failures)
        lines.push_back(std::to_string(f.line) + ": " + f.expected + " / " + f.found);
    return lines;
}

// A text belongs to the frame it was drawn in, however the player is fed.
TEST(TextCommands, PlayedInSlicesTheyFindWhatTheyFindInOneGo) {
    const ScriptSource script{"t.qtr", "",
                              kOnMain +
                                  "expect-text 1013mB\nkey enter\nrun 300ms\n"
                                  "expect-text \"MAIN MENU\"\nexpect-text 1013mB\n"
                                  "key enter\nrun 1s\nexpect-no-text \"MAIN MENU\"\n"
                                  "expect-text IAS\n"};
    const Played whole = PlayHeadless(script, 0, 0);
    EXPECT_EQ(whole.status, kExitFailed) << whole.err;
    const std::vector<std::string> failures = {
        "7: text \"1013mB\" / \"MAIN MENU\" \"EXIT\" \"MENU\""};
    EXPECT_EQ(FailureLines(whole), failures);
    for (const auto& [sliceUs, budget] : {std::pair<int64_t, int64_t>{1000, 1}, {7000, 3}}) {
        const Played sliced = PlayHeadless(script, sliceUs, budget);
        EXPECT_EQ(FailureLines(sliced), failures) << sliceUs;
        EXPECT_EQ(sliced.frames, whole.frames);
    }
}

}  // namespace
