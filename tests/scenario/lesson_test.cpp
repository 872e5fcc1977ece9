// Lessons: `say`, `await` and its solution block. Headless a lesson plays
// itself and checks each step; for a person the player stops at each await,
// and the Lesson a host drives waits for the user's keys, gives the hint,
// shows or skips a step.
#include "scenario/lesson.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "core/sequence.h"
#include "core/state.h"
#include "runner/run_script.h"
#include "scenario/model_host.h"
#include "screens/screens.h"

namespace {

// The QNH lesson in short: the instrument up, then two steps.
const char* const kQnhLesson =
    "# title: The QNH\n"                                 // 1
    "on\n"                                               // 2
    "pass 1\n"                                           // 3
    "say \"Turn the knob clockwise twice.\"\n"           // 4
    "await text 1015mB hint \"Clockwise raises it.\"\n"  // 5
    "solution\n"                                         // 6
    "  key cw\n"                                         // 7
    "  pass 2\n"                                         // 8
    "  key cw\n"                                         // 9
    "end\n"                                              // 10
    "say \"Open the menu.\"\n"                           // 11
    "await key enter on ScreenMain within 2s\n"          // 12
    "solution\n"                                         // 13
    "  key enter\n"                                      // 14
    "end\n";                                             // 15

// Each text is refused before it runs, with kExitError; the message is matched as a substring, so
// longer messages, such as the one for an await with no solution after it, still match.
TEST(LessonCheck, EveryMisplacedOrBadLineIsNamed) {
    const struct {
        const char* text;
        // A comment line between an await and its solution is allowed: that case fails only
        // because the block is never closed, at the solution's line.
        const char* message;
    } cases[] = {
        {"say\n", "t1.qtr:1: wrong number of arguments; usage: say \"TEXT\""},
        {"say \"\"\n", "t1.qtr:1: say what? a text in quotes"},
        {"say a b\n", "t1.qtr:1: wrong number of arguments; usage: say \"TEXT\""},
        {"await\n", "t1.qtr:1: wrong number of arguments; usage: await CONDITION"},
        {"await qnh ==\nsolution\nend\n", "t1.qtr:1: await what? FIELD OP VALUE"},
        {"await qnh ~ 5\nsolution\nend\n", "t1.qtr:1: unknown comparison '~'"},
        {"await screen\nsolution\nend\n", "t1.qtr:1: await screen needs a screen's name"},
        {"await screen ScreenNowhere\nsolution\nend\n", "t1.qtr:1: unknown screen 'ScreenNowhere'"},
        {"await key up\nsolution\nend\n", "t1.qtr:1: unknown key 'up'"},
        {"await key enter on\nsolution\nend\n", "t1.qtr:1: 'on' needs a screen's name"},
        {"await key enter on Nowhere\nsolution\nend\n", "t1.qtr:1: unknown screen 'Nowhere'"},
        {"await text\nsolution\nend\n", "t1.qtr:1: await text needs the text"},
        {"await text A bold\nsolution\nend\n", "t1.qtr:1: unexpected 'bold'"},
        {"await qnh == 5 hint\nsolution\nend\n", "t1.qtr:1: 'hint' needs a text in quotes"},
        {"await qnh == 5 within\nsolution\nend\n", "t1.qtr:1: 'within' needs a duration"},
        {"await qnh == 5 within 2\nsolution\nend\n", "t1.qtr:1: bad duration '2'"},
        {"await qnh == 5 hint a hint b\nsolution\nend\n", "t1.qtr:1: unexpected 'hint'"},
        {"await qnh == 5 within 1s 10 x\nsolution\nend\n", "t1.qtr:1: unexpected 'x'"},
        {"solution\nend\n", "t1.qtr:1: a solution block must follow an await"},
        {"echo a\nend\n", "t1.qtr:2: end without a solution block"},
        {"await qnh == 5\nkey cw\nsolution\nend\n", "t1.qtr:1: await needs its solution next"},
        {"await qnh == 5\n", "t1.qtr:1: await needs its solution next"},
        {"await qnh == 5\n# a comment\nsolution\nkey cw\n",
         "t1.qtr:3: the solution block is not closed: end it with a line 'end'"},
        {"await qnh == 5\nsolution\nawait qnh == 6\nsolution\nend\nend\n",
         "t1.qtr:3: an await cannot stand in a solution block (the solution block of line 2 is "
         "still open)"},
        {"await qnh == 5\nsolution\nsolution\nend\nend\n",
         "t1.qtr:3: a solution cannot stand in another"},
    };
    // Each case runs as its own script, so an error in one case cannot affect the next.
    for (const auto& c : cases) {
        const RunResult r = RunText(c.text);
        EXPECT_EQ(r.status, kExitError) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
}

// The solutions play in order: two clockwise turns take qnh from 1013250 to 1015250, the enter key
// opens ScreenMainMenu, and the later awaits, with empty solutions, only check the state those
// keys left.
TEST(LessonHeadless, EachSolutionPlaysThenItsConditionIsChecked) {
    // After the menu opens, 1013mB must leave the screen within 1s, qnh must still be 1015250, and
    // editMode must be 0.
    const RunResult r = RunText(std::string(kQnhLesson) +
                                "await screen ScreenMainMenu\nsolution\nend\n"
                                "await no-text 1013mB within 1s\nsolution\nend\n"
                                "await qnh == 1015250\nsolution\nend\n"
                                "expect editMode == 0\n");
    // kExitPassed means every await's condition held once its solution had played.
    EXPECT_EQ(r.status, kExitPassed) << r.err;
}

// A condition that still fails after its solution gives kExitFailed, unlike a badly written line's
// kExitError, and the message names the await's line, not the line of the solution's keys.
TEST(LessonHeadless, AFailingSolutionFailsWithItsAwaitsLine) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"on\npass 1\nawait screen ScreenMainMenu within 2s\nsolution\n  key cw\nend\n",
         "t1.qtr:3: waited 2s for currentScreen == ScreenMainMenu, found ScreenMain"},
        {"on\npass 1\nawait text \"MAIN MENU\" within 1s\nsolution\nend\n",
         "t1.qtr:3: waited 1s for text \"MAIN MENU\"; the screen shows"},
        {"on\npass 1\nawait key left on ScreenMain within 1s\nsolution\n  key enter\nend\n",
         "t1.qtr:3: waited 1s for key left on ScreenMain, found key enter on ScreenMain"},
        // The key was taken, but on another screen than the one asked.
        {"on\npass 1\nawait key enter on ScreenMainMenu within 1s\nsolution\n  key enter\nend\n",
         "t1.qtr:3: waited 1s for key enter on ScreenMainMenu, found key enter on ScreenMain"},
        {"on\npass 1\nawait key enter within 1s\nsolution\nend\n",
         "t1.qtr:3: waited 1s for key enter, found no key"},
    };
    // The message is matched as a prefix of the error text, so details that follow, such as the
    // screen's text, are left unchecked.
    for (const auto& c : cases) {
        const RunResult r = RunText(c.text);
        EXPECT_EQ(r.status, kExitFailed) << c.text;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.text << "\n" << r.err;
    }
}

// The title is the text after "# title:" on the first such line, even after other lines; leading
// spaces and trailing spaces and carriage return are trimmed, "#title:" without the space does not
// count, and no title gives the empty string.
TEST(LessonTitle, IsTheFirstTitleCommentLine) {
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"# title: Set the QNH\non\n", "Set the QNH"},
        {"on\n  # title:   Spaces  \r\n# title: second\n", "Spaces"},
        {"#title: not quite\n", ""},
        {"# A comment\nsay \"no title\"\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LessonTitle(c.text), c.title) << c.text;
}

// A lesson for a person, played against the model of the window; the test
// is the user and the host's own timers.
struct Taught : ::testing::Test {
    // Declared before the lesson because members are built in declaration order, and the lesson is
    // constructed with this host.
    ModelHost host;
    Lesson lesson{host};
    // The fixture's own copy of the lesson's time; PlayToTheUser sets it and UserKey moves it on
    // by 100 ms for each host step.
    SimClock clock;

    // The program is reset and the host installed before the lesson loads, so each test starts
    // from program start at the first await, in the Waiting state.
    void SetUp() override {
        ResetProgram();
        SetHost(&host);
        std::string errors;
        ASSERT_TRUE(lesson.Load({"qnh.qtr", "", kQnhLesson}, errors)) << errors;
        lesson.Start();
        PlayToTheUser();
    }
    // Clears the host so nothing keeps pointing at this fixture's host once the fixture is
    // destroyed.
    void TearDown() override { SetHost(nullptr); }

    // Plays as fast as it goes until the user's turn or the end.
    void PlayToTheUser() {
        // The bound keeps a lesson that never waits or finishes from looping forever; the loop
        // stops at Waiting or Finished.
        for (int i = 0; i < 100000; ++i) {
            const Lesson::State s = lesson.state();
            if (s == Lesson::State::Waiting || s == Lesson::State::Finished) break;
            lesson.Advance(Lesson::kPlayAll, 1000);
        }
        // The user's turn continues from the time the lesson reached, not from zero.
        clock = lesson.Clock();
    }
    // The user's key, then the host's next steps as its timer gives them:
    // a frame shows a key's effect one pass after the pass that took it.
    bool UserKey(KeyCode code) {
        host.Key(code);
        lesson.KeyGiven(code);
        // Three host steps of 100 ms give the key's pass and the following pass that draws it;
        // Stepped is true once the await's condition holds, and after three steps without that,
        // the key did not do the step.
        for (int i = 0; i < 3; ++i) {
            host.Step();
            clock.nowUs += 100000;
            if (lesson.Stepped(clock)) return true;
        }
        return false;
    }
};

// The lesson stops at step 1 of 2 with the first say's text; no hint shows until a key has failed,
// and the qnh is untouched.
TEST_F(Taught, StopsAtEachAwaitWithItsInstruction) {
    EXPECT_EQ(lesson.Title(), "The QNH");
    EXPECT_EQ(lesson.state(), Lesson::State::Waiting);
    EXPECT_EQ(lesson.Step(), 1);
    EXPECT_EQ(lesson.Steps(), 2);
    EXPECT_EQ(lesson.Instruction(), "Turn the knob clockwise twice.");
    EXPECT_EQ(lesson.Hint(), "");
    // The solution's keys are not played for the user.
    EXPECT_EQ(inst.qnh, 1013250u);
    // The explanation describes the instrument, so its first line names the pass count.
    ASSERT_FALSE(lesson.Explanation().empty());
    EXPECT_NE(lesson.Explanation()[0].find("pass"), std::string::npos) << lesson.Explanation()[0];
}

// One clockwise turn leaves the qnh short of 1015mB, so the await's own hint appears; the second
// turn meets the condition.
TEST_F(Taught, TheUsersKeysDoTheStepsAndTheHintFollowsAKeyThatDidNot) {
    EXPECT_FALSE(UserKey(KeyKnobCw));
    // A key taken while the condition still fails brings the hint.
    EXPECT_EQ(lesson.Hint(), "Clockwise raises it.");
    EXPECT_TRUE(UserKey(KeyKnobCw));
    PlayToTheUser();
    EXPECT_EQ(lesson.Step(), 2);
    // Moving to the next step clears the hint.
    EXPECT_EQ(lesson.Hint(), "");
    EXPECT_EQ(lesson.Instruction(), "Open the menu.");
    // A key on the right screen, but the wrong key: the default hint.
    EXPECT_FALSE(UserKey(KeyKnobCcw));
    // The second await has no hint of its own, so a wrong key gives a default hint that begins
    // "Not yet"; rfind at position 0 checks that prefix.
    EXPECT_EQ(lesson.Hint().rfind("Not yet", 0), 0u) << lesson.Hint();
    EXPECT_TRUE(UserKey(KeyEnter));
    PlayToTheUser();
    EXPECT_EQ(lesson.state(), Lesson::State::Finished);
    EXPECT_TRUE(lesson.Completed());
    EXPECT_TRUE(lesson.Failures().empty());
}

// ShowMe plays the step's solution and stops on each key for Lesson::kShownKeyMs, so two keys take
// at least twice that; the factor 1000 turns milliseconds into the clock's microseconds.
TEST_F(Taught, ShowMePlaysTheSolutionAndSkipGoesOnWithoutCounting) {
    lesson.ShowMe(clock);
    EXPECT_EQ(lesson.state(), Lesson::State::Showing);
    // Shown at the host's pace: each key is followed by time to see it.
    const int64_t from = lesson.Clock().nowUs;
    // Advance runs the lesson's clock exactly up to the time asked, 100 ms here, and the shown
    // key's pause is not over yet.
    lesson.Advance(from + 100000);
    EXPECT_EQ(lesson.state(), Lesson::State::Showing);
    EXPECT_EQ(lesson.Clock().nowUs, from + 100000);
    for (int i = 0; i < 1000 && lesson.state() == Lesson::State::Showing; ++i)
        lesson.Advance(lesson.Clock().nowUs + 100000);
    EXPECT_GE(lesson.Clock().nowUs - from, 2 * Lesson::kShownKeyMs * 1000);
    EXPECT_EQ(inst.qnh, 1015250u);
    PlayToTheUser();
    EXPECT_EQ(lesson.Step(), 2);
    // Skip puts the instrument in the state the step's solution leaves, here ScreenMainMenu, and
    // counts the step as skipped, not completed.
    lesson.Skip(clock);
    EXPECT_EQ(lesson.state(), Lesson::State::Setting);
    PlayToTheUser();
    EXPECT_EQ(lesson.state(), Lesson::State::Finished);
    EXPECT_EQ(inst.currentScreen, ScreenByName("ScreenMainMenu"));
    EXPECT_EQ(lesson.Skipped(), 1);
    EXPECT_FALSE(lesson.Completed());
    // Restart: from program start again, nothing skipped.
    ResetProgram();
    lesson.Start();
    PlayToTheUser();
    EXPECT_EQ(lesson.Step(), 1);
    EXPECT_EQ(lesson.Skipped(), 0);
}

// A refused load reports each error with its file name, line and newline, and leaves the lesson
// Finished, so a host has nothing to play.
TEST(LessonLoad, ABadLessonIsRefusedWithItsErrors) {
    ModelHost host;
    Lesson lesson(host);
    std::string errors;
    EXPECT_FALSE(lesson.Load({"bad.qtr", "", "await qnh == 5\n"}, errors));
    EXPECT_EQ(errors,
              "bad.qtr:1: await needs its solution next: a line 'solution', the lines that do the "
              "step, then 'end'\n");
    EXPECT_EQ(lesson.state(), Lesson::State::Finished);
}

}  // namespace
