// Snapshots: `save state` and `load state` go on exactly where a run stopped,
// on every screen and in every power state, also in a new process; a bad
// file is refused by name and field and changes nothing.
#include "scenario/snapshot.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"
#include "frames/disk_files.h"
#include "frames/files.h"
#include "runner/run_script.h"
#include "scenario/files.h"
#include "scenario/model_host.h"
#include "scenario/probe.h"
#include "scenario/state_file.h"
#include "screens/screens.h"

namespace {

using Json = nlohmann::ordered_json;

// Keys, the knob, passes, ticks and paced time: whatever the snapshot leaves
// out shows up in the dumps that follow.
constexpr char kGoOn[] =
    "run 2500ms\n"
    "key cw\n"
    "pass 2\n"
    "key enter\n"
    "run 1s 20\n"
    "tick 7\n"
    "key right\n"
    "pass 3\n"
    "key left\n"
    "run 750ms 3\n"
    "key ccw\n"
    "step 4\n";

// For an instrument that is off: time passes, then ON and a run.
constexpr char kGoOnFromOff[] =
    "tick 13\n"
    "run 3s\n"
    "key right\n"
    "on\n"
    "run 4s\n";

// Sliders, boxes and a few passes, so that nothing is at its start value.
constexpr char kWarmUp[] =
    "on\n"
    "slider alt 3000\n"
    "slider asi 900\n"
    "box keyfast on\n"
    "run 4050ms\n";  // between two ticks

// One round-trip scenario: a script that leads the program into some state, and the script that
// continues from it. The test runs both once straight through and once cut by a snapshot between
// them.
struct RoundTrip {
    std::string name;
    std::string reach;  // expectations in it check the state was reached
    // Most cases continue with kGoOn. The three off cases use kGoOnFromOff instead, which passes
    // time and then switches the instrument on.
    const char* goOn = kGoOn;
};

// Builds the scenarios: one per entry of kScreenNames, plus hand-written ones for splash, off,
// alarm, flight, editing and pending-input states. Each reach script ends with expect lines, so a
// case that failed to reach its state fails there rather than passing a trivial round trip.
std::vector<RoundTrip> RoundTrips() {
    std::vector<RoundTrip> cases;
    // Every screen the dispatcher knows, drawn once before the snapshot.
    for (int i = 0; i < kScreenNameCount; ++i) {
        // The table name serves three purposes: the case name, the value given to `set
        // currentScreen`, and the value the expect line checks.
        const std::string screen = kScreenNames[i].name;
        // `menuTimeout 30` and one pass draw the chosen screen before the cut. The warm-up before
        // them leaves sliders, boxes and time away from their start values.
        cases.push_back(
            {screen, std::string(kWarmUp) + "set currentScreen " + screen +
                         "\nset menuTimeout 30\npass 1\nexpect currentScreen == " + screen + "\n"});
    }
    // The expect lines pin the splash at 25 frames under paced time. The cut therefore falls
    // inside the splash, not before or after it.
    cases.push_back({"splash mid-way, paced",
                     "on\nslider alt 2000\nrun 1010ms\nexpect power == splash\n"
                     "expect splashFrames == 25\n"});
    cases.push_back({"splash mid-way, stepped", "on\nstep 40\nexpect splashFrames == 40\n"});
    // 80 frames is also the top of the range the reader accepts for run.splashFrames, as the
    // bad-file case "too many splash frames" shows.
    cases.push_back({"splash, last frame", "on\nstep 80\nexpect splashFrames == 80\n"});
    // Ticks carry the clock past steps due on the schedule, as a recorded session does.
    cases.push_back({"splash, ticked and stepped",
                     "on\nstep 3\ntick 2\nstep 1\ntick\nexpect splashFrames == 4\n"});
    // Nothing runs before the cut here. The snapshot holds the program exactly as it starts, with
    // power off.
    cases.push_back({"off at program start", "expect power == off\n", kGoOnFromOff});
    cases.push_back({"off after a run", std::string(kWarmUp) + "run 3s\noff\nexpect power == off\n",
                     kGoOnFromOff});
    // An OFF request given while already off, followed by ticks. The expect line checks that the
    // request counter was recorded, so the snapshot must carry it.
    cases.push_back(
        {"off requested while off", "off\ntick 3\nexpect powerOffRequest == 1\n", kGoOnFromOff});
    cases.push_back({"alarm, not yet acknowledged",
                     "on\nslider asi 4000\nrun 12s\nexpect alarmActive == 1\n"
                     "expect alarmAcknowledged == 0\n"});
    cases.push_back({"alarm, acknowledged",
                     "on\nslider asi 4000\nrun 12s\nkey enter\npass 1\n"
                     "expect alarmAcknowledged == 1\n"});
    cases.push_back({"in flight, logged",
                     std::string(kWarmUp) +
                         "set flightAutoDetect 1\nslider asi 2500\nrun 30s\nexpect inFlight == 1\n"
                         "expect flightLogged == 1\n"});
    cases.push_back({"a setting being changed, calibrate ticked",
                     std::string(kWarmUp) +
                         "box calibrate on\nset currentScreen ScreenCalibrate\nset menuTimeout 30\n"
                         "set menuItem 1\nset editMode 1\npass 1\nexpect calibrateEnabled == 1\n"});
    // The comm line holds bytes beyond ASCII, and a key is pressed with no pass after it. The
    // snapshot is therefore taken while a key is still pending.
    cases.push_back({"a key pending and text on the line",
                     std::string(kWarmUp) + "set commLine \"caf\xC3\xA9 au lait\"\nkey left\n"
                                            "expect pendingKey == 4\n"});
    return cases;
}

// Where two dumps part, with a little of each around it.
std::string FirstDifference(const std::string& a, const std::string& b) {
    // Scans for the first byte at which the strings differ. If one is a prefix of the other, the
    // scan stops at the shorter length, and that position counts as a difference too.
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    // "none" only when both strings have the same length and every byte matches. The test compares
    // against this exact word.
    if (at == a.size() && at == b.size()) return "none";
    // Shows up to 60 bytes before the split and 60 after. For at = 130, from = 70, and each
    // excerpt is bytes 70 to 189. For at = 20, from = 0. substr stops at the end of a shorter
    // string.
    const std::size_t from = at < 60 ? 0 : at - 60;
    return "at byte " + std::to_string(at) + ":\n  " + a.substr(from, 120) + "\n  " +
           b.substr(from, 120);
}

// One run straight through against the same run cut by a snapshot and
// continued from program start, as a new process starts.
TEST(Snapshot, ARunGoesOnExactlyAfterSaveAndLoad) {
    // One scratch directory serves every case. cut.json and again.json are overwritten by each
    // case in turn.
    ScratchDir dir;
    for (const RoundTrip& c : RoundTrips()) {
        SCOPED_TRACE(c.name);
        // The straight run dumps the state twice at the cut point. This matches the two dumps the
        // cut runs produce there: one before the save and one right after the load.
        const RunResult straight = RunText(
            c.reach + "dump state -\ndump state -\n" + c.goOn + "dump state -\n", dir.str());
        ASSERT_EQ(straight.status, kExitPassed) << straight.err;
        // This run ends with the save. Its only output for comparison is the dump taken just
        // before saving.
        const RunResult first = RunText(c.reach + "dump state -\nsave state cut.json\n", dir.str());
        ASSERT_EQ(first.status, kExitPassed) << first.err;
        // This run starts from program start and knows only the file. It saves again.json
        // immediately after the load, before any of the continuation runs.
        const RunResult second =
            RunText("load state cut.json\ndump state -\nsave state again.json\n" +
                        std::string(c.goOn) + "dump state -\n",
                    dir.str());
        ASSERT_EQ(second.status, kExitPassed) << second.err;
        // The first run's output followed by the second's must equal the straight run byte for
        // byte. This holds only if loading restored exactly what was saved and the continuation
        // then behaves identically.
        EXPECT_EQ(FirstDifference(first.out + second.out, straight.out), "none");
        // A file saved right after a load must be identical to the file that was loaded. Any field
        // the loader drops or alters shows up here.
        EXPECT_EQ(Read(dir / "again.json"), Read(dir / "cut.json"));
    }
}

// Wraps an argument in single quotes so that a path with spaces reaches the runner as one word.
std::string ShellQuote(const std::string& s) { return "'" + s + "'"; }

// Two qtr5-run processes: the second knows only the file.
TEST(Snapshot, ASecondProcessGoesOnFromTheFile) {
    ScratchDir dir;
    const std::string reach =
        "on\nslider asi 4000\nslider alt 2800\nrun 12s\nkey right\npass 1\n"
        "expect alarmActive == 1\n";
    // Three scripts: straight through, up to the save, and from the load onward. Both the straight
    // and second scripts end with state and frame dumps.
    Write(dir / "straight.qtr", reach + kGoOn + "dump state -\ndump frame -\n");
    Write(dir / "first.qtr", reach + "save state cut.json\n");
    Write(dir / "second.qtr",
          std::string("load state cut.json\n") + kGoOn + "dump state -\ndump frame -\n");
    // Each script runs in its own runner process with stdout redirected to a file. std::system
    // returning 0 means the shell and the runner both exited successfully.
    for (const char* name : {"straight", "first", "second"}) {
        const std::string command = ShellQuote(QTR5_RUNNER) + " --quiet " +
                                    ShellQuote(dir / (std::string(name) + ".qtr")) + " > " +
                                    ShellQuote(dir / (std::string(name) + ".out"));
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    const std::string straight = Read(dir / "straight.out");
    // Confirms the straight run really has the alarm active. Otherwise the comparison below could
    // match two uninteresting states.
    EXPECT_NE(straight.find("\"alarmActive\": 1"), std::string::npos) << straight;
    // The second process's dumps, state and frame both, must equal the straight run's exactly.
    EXPECT_EQ(Read(dir / "second.out"), straight);
}

// The file is for people too: indented, named, and the LCD drawn as rows of
// dots in reading order, as the frame shows it.
TEST(Snapshot, TheFileIsReadableAndShowsTheLcd) {
    ScratchDir dir;
    ASSERT_EQ(RunText("on\nslider alt 2500\nrun 6s\nsave state s.json\n", dir.str()).status,
              kExitPassed);
    // The dots FrameDots reports after the run are the reference the file's frameBuffer rows are
    // checked against.
    const std::vector<uint8_t> dots = FrameDots();
    const std::string text = Read(dir / "s.json");
    // rfind with position 0 is a starts-with test. It pins the two-space indentation and that
    // format and version come first, in that order.
    EXPECT_EQ(text.rfind("{\n  \"format\": \"qtr5-snapshot\",\n  \"version\": 1,\n", 0), 0u)
        << text.substr(0, 200);
    const Json doc = Json::parse(text);
    const Json& rows = doc["instrument"]["frameBuffer"];
    // frameBuffer is an array with one string per LCD row.
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(kLcdHeight));
    // FrameDots is row-major: dot (x, y) sits at index y * kLcdWidth + x. A set dot must appear as
    // '#' in the file and a clear one as '.'.
    for (int y = 0; y < kLcdHeight; ++y)
        for (int x = 0; x < kLcdWidth; ++x)
            ASSERT_EQ(rows[y].get<std::string>()[x],
                      dots[static_cast<std::size_t>(y * kLcdWidth + x)] ? '#' : '.')
                << "dot (" << x << ", " << y << ")";
    // These three values follow from the script: the main screen after the splash, power running
    // after 6 s, and the label of the alt slider set to 2500.
    EXPECT_EQ(doc["instrument"]["currentScreen"], "ScreenMain");
    EXPECT_EQ(doc["run"]["power"], "running");
    EXPECT_EQ(doc["window"]["altLabel"], "2500");
}

// ---- Bad files.

// The program's whole state, to see that a refused file changed nothing.
struct Everything {
    // Snapshots of the program's globals, inst, seq and the hook counters, next to the host and
    // clock the loader is given. Together they show whether a refused load touched anything.
    InstrumentState inst;
    Sequence seq;
    uint64_t hooks[kHookCount];
    ModelHost host;
    SimClock clock;

    // Copies the current globals and the given host and clock. It takes them at one moment so that
    // a later call can be compared with it.
    static Everything Now(const ModelHost& host, const SimClock& clock) {
        Everything e{};
        // inst is copied as raw bytes, and operator== compares those bytes. Any byte a failed load
        // wrote into it would therefore show.
        std::memcpy(&e.inst, &::inst, sizeof ::inst);
        e.seq = ::seq;
        std::memcpy(e.hooks, hookCalls, sizeof hookCalls);
        e.host = host;
        e.clock = clock;
        return e;
    }
    // inst and the hook counters are compared as whole byte blocks. Sequence, host and clock are
    // compared field by field, using only the fields listed here.
    bool operator==(const Everything& o) const {
        return std::memcmp(&inst, &o.inst, sizeof inst) == 0 && seq.power == o.seq.power &&
               seq.frameCounter == o.seq.frameCounter && seq.titlePos == o.seq.titlePos &&
               seq.modelPos == o.seq.modelPos && seq.splashFrames == o.seq.splashFrames &&
               seq.passes == o.seq.passes && std::memcmp(hooks, o.hooks, sizeof hooks) == 0 &&
               host.lampBright == o.host.lampBright && host.commLines == o.host.commLines &&
               host.asiSlider == o.host.asiSlider && host.altSlider == o.host.altSlider &&
               host.asiLabel == o.host.asiLabel && host.altLabel == o.host.altLabel &&
               host.calibrate == o.host.calibrate && host.keyFast == o.host.keyFast &&
               host.viewVisible == o.host.viewVisible && clock.nowUs == o.clock.nowUs &&
               clock.stepsActive == o.clock.stepsActive && clock.anchorUs == o.clock.anchorUs &&
               clock.rate == o.clock.rate && clock.count == o.clock.count;
    }
};

// A message as a failed check prints it: short, whatever it holds.
std::string Shown(const std::string& error) {
    // Cuts the message to 300 bytes and writes it as a JSON string. The replace handler
    // substitutes invalid UTF-8 instead of throwing, so a failing check can always print the
    // message.
    return Json(error.substr(0, 300)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A refusal names the file first and is one short readable line.
void ExpectOneSafeLine(const std::string& error, const std::string& file) {
    // The message must start with the path followed by ": ".
    EXPECT_EQ(error.rfind(file + ": ", 0), 0u) << Shown(error);
    EXPECT_TRUE(IsReadableLine(error)) << Shown(error);
    // Bounds the length: the path, the two-byte separator, and at most kMaxSnapshotMessage more.
    // An echoed half-megabyte field name must therefore be shortened.
    EXPECT_LE(error.size(), file.size() + 2 + kMaxSnapshotMessage) << Shown(error);
}

// The good file's text with one value written anew, as a hand could.
std::string WithValue(std::string text, const std::string& key, const std::string& value) {
    // Finds the first `"key": ` in the pretty-printed text. A missing key fails the check and
    // returns the text unchanged.
    const std::size_t at = text.find("\"" + key + "\": ");
    EXPECT_NE(at, std::string::npos) << key;
    if (at == std::string::npos) return text;
    // Skips the two quotes, the colon and the space. For key "qnh", the match `"qnh": ` is 7 bytes
    // long, so from = at + 3 + 4.
    const std::size_t from = at + key.size() + 4;
    // The old value ends at the next comma or line break. Only that span is replaced, so the new
    // value may be text no JSON writer would produce.
    const std::size_t end = text.find_first_of(",\n", from);
    return text.replace(from, end - from, value);
}

// Each test gets a good snapshot file. It also gets a program, host and clock deliberately left in
// a state different from that file, so that any partial load would be visible.
class SnapshotBadFile : public ::testing::Test {
protected:
    void SetUp() override {
        // A good file from one run, then the program somewhere else entirely.
        ASSERT_EQ(RunText(std::string(kWarmUp) + "save state good.json\n", dir.str()).status,
                  kExitPassed);
        good = Json::parse(Read(dir / "good.json"));
        // A second run, with no directory given, moves the program's globals far from the good
        // file.
        ASSERT_EQ(RunText("on\nslider alt 1234\nrun 9s 5\nkey enter\ntick 3\n").status,
                  kExitPassed);
        // The test's own host differs from the good file in slider, box, comm-line count and lamp.
        host.MoveSlider(Slider::Alt, 1234);
        host.calibrate = true;
        host.commLines = 77;
        host.lampBright = false;
        // The clock is put into stepped mode at 8 s, records one step, and then moves its present
        // to 9 s. The clock fields being compared therefore all carry values.
        clock.nowUs = 8000000;
        clock.StartSteps();
        clock.Stepped(8040000, 5);
        clock.nowUs = 9000000;
    }

    ScratchDir dir;
    Json good;
    ModelHost host;
    SimClock clock;
    DiskFiles files;
};

// Each case either edits the parsed good file or supplies raw text. Every refusal must name the
// file and field, fit one safe line, and leave the program unchanged.
TEST_F(SnapshotBadFile, IsRefusedByFileAndFieldAndChangesNothing) {
    using Edit = void (*)(Json&);
    const struct {
        const char* what;
        Edit edit;         // on the good file; nullptr: `text` is the file
        const char* text;  // or this text
        const char* message;
    } cases[] = {
        {"not JSON", nullptr, "state of the instrument\n",
         "not JSON: parse error at line 1, column 1: syntax error while parsing value"},
        {"cut short", nullptr, "{\"format\": \"qtr5-snapshot\", \"version\": 1, \"instr",
         "not JSON: parse error at line 1, column 49"},
        {"empty", nullptr, "", "not JSON: parse error at line 1, column 1"},
        {"an array", nullptr, "[1, 2]\n", "not a snapshot: the file holds array"},
        {"another format", [](Json& j) { j["format"] = "qtr4-snapshot"; }, nullptr,
         "field format: \"qtr4-snapshot\" is not a QTR-5 snapshot"},
        {"no format", [](Json& j) { j.erase("format"); }, nullptr, "field format: missing"},
        {"a newer version", [](Json& j) { j["version"] = 2; }, nullptr,
         "field version: 2 is not a version this program reads (1)"},
        {"version as text", [](Json& j) { j["version"] = "1"; }, nullptr,
         "field version: \"1\" is not a version"},
        {"no version", [](Json& j) { j.erase("version"); }, nullptr, "field version: missing"},
        {"a field missing", [](Json& j) { j["instrument"].erase("qnh"); }, nullptr,
         "field instrument.qnh: missing"},
        {"a section missing", [](Json& j) { j.erase("window"); }, nullptr, "field window: missing"},
        {"a section of the wrong kind", [](Json& j) { j["clock"] = Json::array(); }, nullptr,
         "field clock: an object {...}, not array"},
        {"a run counter missing", [](Json& j) { j["run"].erase("passes"); }, nullptr,
         "field run.passes: missing"},
        {"a hook missing", [](Json& j) { j["hooks"].erase("WriteFlightLog"); }, nullptr,
         "field hooks.WriteFlightLog: missing"},
        {"an unknown field", [](Json& j) { j["instrument"]["qnhh"] = 1; }, nullptr,
         "field instrument.qnhh: unknown field"},
        {"an unknown section", [](Json& j) { j["extra"] = Json::object(); }, nullptr,
         "field extra: unknown field"},
        {"uint8 too large", [](Json& j) { j["instrument"]["contrast"] = 256; }, nullptr,
         "field instrument.contrast: 256 is out of range (0 to 255)"},
        {"uint8 negative", [](Json& j) { j["instrument"]["menuItem"] = -1; }, nullptr,
         "field instrument.menuItem: -1 is out of range (0 to 255)"},
        {"int8 too small", [](Json& j) { j["instrument"]["altCalOffset"] = -129; }, nullptr,
         "field instrument.altCalOffset: -129 is out of range (-128 to 127)"},
        {"uint32 too large", [](Json& j) { j["instrument"]["qnh"] = 4294967296; }, nullptr,
         "field instrument.qnh: 4294967296 is out of range (0 to 4294967295)"},
        {"uint32 negative", [](Json& j) { j["instrument"]["distanceSum"] = -1; }, nullptr,
         "field instrument.distanceSum: -1 is out of range (0 to 4294967295)"},
        {"int32 too large", [](Json& j) { j["instrument"]["altitude"] = 2147483648; }, nullptr,
         "field instrument.altitude: 2147483648 is out of range (-2147483648 to 2147483647)"},
        {"beyond 64 bits", [](Json& j) { j["instrument"]["altitude"] = 18446744073709551615u; },
         nullptr, "field instrument.altitude: 18446744073709551615 is out of range"},
        {"a fraction", [](Json& j) { j["instrument"]["menuItem"] = 2.5; }, nullptr,
         "field instrument.menuItem: a whole number (0 to 255), not 2.5"},
        {"a number as text", [](Json& j) { j["instrument"]["menuItem"] = "3"; }, nullptr,
         "field instrument.menuItem: a whole number (0 to 255), not \"3\""},
        {"a boolean for a number", [](Json& j) { j["instrument"]["editMode"] = true; }, nullptr,
         "field instrument.editMode: a whole number (0 to 255), not true"},
        {"an array element too large", [](Json& j) { j["instrument"]["logHours"][3] = 300; },
         nullptr, "field instrument.logHours[3]: 300 is out of range (0 to 255)"},
        {"an array too short", [](Json& j) { j["instrument"]["logMinutes"].erase(23); }, nullptr,
         "field instrument.logMinutes: an array of 24 numbers, not [0,"},
        {"an array as a number", [](Json& j) { j["instrument"]["logMinutes"] = 0; }, nullptr,
         "field instrument.logMinutes: an array of 24 numbers, not 0"},
        {"a frame row short", [](Json& j) { j["instrument"]["frameBuffer"][5] = "..."; }, nullptr,
         "field instrument.frameBuffer[5]: a row of 114 dots '#' and '.', not \"...\""},
        {"a frame dot neither dark nor clear",
         [](Json& j) { j["instrument"]["frameBuffer"][63] = std::string(113, '.') + "o"; }, nullptr,
         "field instrument.frameBuffer[63]: dot 113 is \"o\", not '#' or '.'"},
        {"a frame row missing", [](Json& j) { j["instrument"]["frameBuffer"].erase(0); }, nullptr,
         "field instrument.frameBuffer: an array of 64 rows of 114 dots, not 63 rows"},
        {"an unknown screen", [](Json& j) { j["instrument"]["currentScreen"] = "ScreenNowhere"; },
         nullptr, "field instrument.currentScreen: unknown screen \"ScreenNowhere\""},
        {"a screen as a number", [](Json& j) { j["instrument"]["returnScreen"] = 5; }, nullptr,
         "field instrument.returnScreen: a screen's name or null, not 5"},
        {"a line too long", [](Json& j) { j["instrument"]["commLine"] = std::string(50, 'x'); },
         nullptr, "field instrument.commLine: holds at most 49 characters, not 50"},
        {"a line beyond Latin-1", [](Json& j) { j["instrument"]["commLine"] = "5 \xE2\x82\xAC"; },
         nullptr, "field instrument.commLine: only Latin-1 characters fit"},
        {"a line with a zero byte",
         [](Json& j) { j["instrument"]["commLine"] = std::string("a\0b", 3); }, nullptr,
         "field instrument.commLine: a zero byte ends the text"},
        {"an unknown power state", [](Json& j) { j["run"]["power"] = "on"; }, nullptr,
         "field run.power: \"off\", \"splash\" or \"running\", not \"on\""},
        {"too many splash frames", [](Json& j) { j["run"]["splashFrames"] = 81; }, nullptr,
         "field run.splashFrames: 81 is out of range (0 to 80)"},
        {"a negative hook count", [](Json& j) { j["hooks"]["BacklightOn"] = -1; }, nullptr,
         "field hooks.BacklightOn: -1 is out of range (0 to 18446744073709551615)"},
        {"a slider beyond its end", [](Json& j) { j["window"]["asiSlider"] = 4097; }, nullptr,
         "field window.asiSlider: 4097 is out of range (0 to 4096)"},
        {"a label that no slider shows", [](Json& j) { j["window"]["altLabel"] = "12a"; }, nullptr,
         "field window.altLabel: a slider position as text, \"0\" to \"4096\", not \"12a\""},
        {"a label with a leading zero", [](Json& j) { j["window"]["asiLabel"] = "0900"; }, nullptr,
         "field window.asiLabel: a slider position as text"},
        {"a label beyond the slider", [](Json& j) { j["window"]["asiLabel"] = "5000"; }, nullptr,
         "field window.asiLabel: a slider position as text"},
        {"an unknown lamp colour", [](Json& j) { j["window"]["lamp"] = "red"; }, nullptr,
         "field window.lamp: \"dark\" or \"bright\", not \"red\""},
        {"a box as a number", [](Json& j) { j["window"]["calibrate"] = 1; }, nullptr,
         "field window.calibrate: true or false, not 1"},
        {"a negative clock", [](Json& j) { j["clock"]["nowUs"] = -1; }, nullptr,
         "field clock.nowUs: -1 is out of range (0 to 9007199254740991)"},
        {"no steps a second", [](Json& j) { j["clock"]["stepRate"] = 0; }, nullptr,
         "field clock.stepRate: 0 is out of range (1 to 1000)"},
        {"a frame row with a character of two bytes",
         [](Json& j) { j["instrument"]["frameBuffer"][2] = "\xC3\xA9" + std::string(112, '.'); },
         nullptr, "field instrument.frameBuffer[2]: dot 0 is \"\xC3\xA9\", not '#' or '.'"},
        {"a screen name cut by a zero byte",
         [](Json& j) { j["instrument"]["currentScreen"] = std::string("ScreenMain\0junk", 15); },
         nullptr, "field instrument.currentScreen: unknown screen \"ScreenMain\\x00junk\""},
        {"a quote cut inside a character",
         [](Json& j) {
             // Thirty two-byte characters, 60 bytes in all. The expected message holds all thirty
             // followed by the closing quote.
             std::string name;
             for (int i = 0; i < 30; ++i) name += "\xC3\xA9";
             j["instrument"]["currentScreen"] = name;
         },
         nullptr,
         "unknown screen "
         "\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"
         "\xC3\xA9"
         "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\""},
        {"a field's name with a line break and a zero byte",
         [](Json& j) { j["window"][std::string("lamp\n\0x", 7)] = 1; }, nullptr,
         "field window.lamp\\n\\x00x: unknown field"},
        {"a field's name of half a megabyte",
         [](Json& j) { j["run"][std::string(500000, 'k')] = 1; }, nullptr,
         "field run.kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk...: unknown field"},
        {"an array nested within the limit as the format",
         [](Json& j) { j["format"] = Json::parse("[[[[[[[[[[1]]]]]]]]]]"); }, nullptr,
         "field format: [[...]] is not a QTR-5 snapshot"},
        {"a long array as a number",
         [](Json& j) { j["instrument"]["menuItem"] = std::vector<int>(100000, 7); }, nullptr,
         "field instrument.menuItem: a whole number (0 to 255), not [7, 7, 7, 7, 7, 7, 7, 7, 7, "
         "7, 7, 7, 7, 7, ...]"},
        {"the next step before the present",
         [](Json& j) {
             // Stepped mode with anchor 1000000, rate 10 and 39 steps counted. The next step,
             // 1000000 + 39 s / 10 = 4900000, lies before nowUs 5000000, so the clock is refused
             // as a whole.
             j["clock"]["stepsActive"] = true;
             j["clock"]["nowUs"] = 5000000;
             j["clock"]["stepAnchorUs"] = 1000000;
             j["clock"]["stepRate"] = 10;
             j["clock"]["stepCount"] = 39;
         },
         nullptr,
         "field clock: the next step (stepAnchorUs + stepCount s / stepRate, 4900000) lies "
         "before nowUs (5000000)"},
    };
    // Taken once before the loop. Every refusal is compared with this same state, so a change made
    // by any earlier case also fails.
    const Everything before = Everything::Now(host, clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // With no text given, the string starts empty and is replaced by the edited file below.
        std::string text = c.text ? c.text : "";
        if (c.edit) {
            Json edited = good;
            c.edit(edited);
            // Edited files are written indented two spaces, in the same layout the good file had.
            text = edited.dump(2);
        }
        Write(dir / "bad.json", text);
        std::string error;
        EXPECT_FALSE(LoadStateFile(dir / "bad.json", host, clock, files, error));
        ExpectOneSafeLine(error, dir / "bad.json");
        // Messages are matched as substrings. This lets a case give only a prefix, such as "not
        // [0,", where the full text would be long.
        EXPECT_NE(error.find(c.message), std::string::npos) << Shown(error);
        EXPECT_TRUE(Everything::Now(host, clock) == before);
    }
    // The same good file is taken whole.
    std::string error;
    // The unedited good file must load. After that the state must differ from before, which shows
    // the refusals were not caused by a loader that changes nothing.
    ASSERT_TRUE(LoadStateFile(dir / "good.json", host, clock, files, error)) << error;
    EXPECT_FALSE(Everything::Now(host, clock) == before);
    // 3000 comes from `slider alt 3000` in kWarmUp. The label and the ADC input in inst must both
    // carry it.
    EXPECT_EQ(host.altLabel, "3000");
    EXPECT_EQ(inst.altAdcInput, 3000);
}

// Text no JSON library writes: numbers past a double, nesting, bytes that
// are not UTF-8, files far larger than a snapshot. Each is refused in one
// safe line, not with an abort, a stack overflow or a megabyte of message.
TEST_F(SnapshotBadFile, ATextNoProgramWritesIsRefusedInOneSafeLine) {
    // Every case below starts from the good file's indented text and replaces one value with raw
    // text.
    const std::string text = good.dump(2);
    // 100,000 opening brackets. Used for the format value and, closed again, as a number.
    const std::string deep(100000, '[');
    const struct {
        const char* what;
        std::string text;
        const char* message;
    } cases[] = {
        {"a number too large for a double", WithValue(text, "menuItem", "1e400"),
         "field instrument.menuItem: number overflow parsing '1e400'"},
        {"a negative number too large for a double", WithValue(text, "qnh", "-1e999"),
         "field instrument.qnh: number overflow parsing '-1e999'"},
        {"100,000 levels as the format", WithValue(text, "format", deep),
         "nested deeper than 16 levels at line 2, column 28, not a snapshot"},
        {"100,000 levels as a number",
         WithValue(text, "menuItem", deep + "0" + std::string(100000, ']')),
         "nested deeper than 16 levels at line"},
        {"a byte that is not UTF-8 where the parser stops",
         WithValue(text, "commLine", "\"ab\xFF\""), "not JSON: parse error at line"},
        {"a string of a megabyte left open",
         WithValue(text, "commLine", "\"" + std::string(1000000, 'x')),
         "not JSON: parse error at line"},
        {"a DEL byte in the parser's excerpt", WithValue(text, "commLine", "\x7F"), "\\x7F'"},
        {"over a mebibyte", text + std::string(kMaxSnapshotBytes, ' '),
         "larger than 1 MiB, not a snapshot"},
    };
    // As in the previous test, all refusals are compared with one state taken before the loop.
    const Everything before = Everything::Now(host, clock);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(dir / "bad.json", c.text);
        std::string error;
        EXPECT_FALSE(LoadStateFile(dir / "bad.json", host, clock, files, error));
        ExpectOneSafeLine(error, dir / "bad.json");
        EXPECT_NE(error.find(c.message), std::string::npos) << Shown(error);
        EXPECT_TRUE(Everything::Now(host, clock) == before);
    }
}

// A FIFO that never ends is read only to just past the limit, and refused.
TEST_F(SnapshotBadFile, AnEndlessPipeIsReadOnlyToTheLimit) {
    // A named pipe in the scratch directory stands in for the snapshot path.
    const std::string fifo = dir / "endless.json";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Ignored, so that writing after the reader has closed the pipe returns an error in the writer
    // instead of ending the test process. The old handler is restored below.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    std::size_t written = 0;
    std::thread writer([&] {
        // Opening the FIFO for writing blocks until LoadStateFile opens it for reading.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        if (fd < 0) return;
        const std::string block(65536, ' ');
        // Bounded, so that a reader without a limit fails instead of hanging.
        while (written < (std::size_t{64} << 20)) {
            const ssize_t n = ::write(fd, block.data(), block.size());
            if (n <= 0) break;
            written += static_cast<std::size_t>(n);
        }
        ::close(fd);
    });
    std::string error;
    // The load must give up once past the size limit, while the writer is still able to write
    // more.
    EXPECT_FALSE(LoadStateFile(fifo, host, clock, files, error));
    // Joined after the load returns. This relies on the writer's next write failing once the
    // reader has closed its end.
    writer.join();
    std::signal(SIGPIPE, oldPipe);
    EXPECT_EQ(error, fifo + ": larger than 1 MiB, not a snapshot");
    // The writer stops well under its 64 MiB bound. Less than 4 MiB written shows the reader
    // closed the pipe soon after the limit.
    EXPECT_LT(written, std::size_t{4} << 20);
}

// A hand-edited file that says one thing twice is not guessed at.
TEST_F(SnapshotBadFile, AFieldGivenTwiceIsRefused) {
    // Writes the good file as indented text.
    std::string text = good.dump(2);
    const std::string qnh = "\"qnh\": ";
    // Inserts a second qnh just before the first one. The object then holds `"qnh": 1013000,
    // "qnh": ...`, which a parsed Json could not express.
    text.insert(text.find(qnh), qnh + "1013000, ");
    Write(dir / "twice.json", text);
    const Everything before = Everything::Now(host, clock);
    std::string error;
    EXPECT_FALSE(LoadStateFile(dir / "twice.json", host, clock, files, error));
    // The full message is checked: the path, the field, and "given twice".
    EXPECT_EQ(error, dir / "twice.json" + ": field instrument.qnh: given twice");
    EXPECT_TRUE(Everything::Now(host, clock) == before);
}

// Counters that pass the int64 maximum, and a clock near its own: a run goes
// on from them, and what it saves loads again; the runner stops a run that
// would carry the clock past the limit instead of saving a file no one reads.
void ClockAt(Json& j, int64_t at) {
    j["clock"]["nowUs"] = at;
    j["clock"]["stepAnchorUs"] = at;
    j["clock"]["stepCount"] = 1;
}

TEST_F(SnapshotBadFile, WhatARunSavesAtTheLimitsLoadsAgain) {
    // Half a second, 500000 µs, below the clock's limit. Every clock case here starts from this
    // value.
    const int64_t nearEnd = kMaxClockUs - 500000;
    const struct {
        const char* what;
        // Each edit receives nearEnd. ClockAt uses it as the clock position; the pass-counter
        // edits ignore it.
        void (*edit)(Json&, int64_t nearEnd);
        const char* script;
        // A substring expected in after.json. The pass cases add 3: int64 max + 3 =
        // 9223372036854775810, and uint64 max + 3 wraps to 2.
        const char* saved;  // in after.json
    } cases[] = {
        {"passes beyond the int64 maximum",
         [](Json& j, int64_t) { j["run"]["passes"] = std::numeric_limits<int64_t>::max(); },
         "pass 3\n", "\"passes\": 9223372036854775810"},
        {"passes wrapping at the uint64 maximum",
         [](Json& j, int64_t) { j["run"]["passes"] = std::numeric_limits<uint64_t>::max(); },
         "pass 3\n", "\"passes\": 2\n"},
        {"the clock half a second before its limit", ClockAt, "run 500ms\n",
         "\"nowUs\": 9007199254740991"},
        {"the last ticks before the clock's limit", ClockAt, "tick 5\n",
         "\"nowUs\": 9007199254700000"},
    };
    // Each case edits a copy of the good file, so the edits do not accumulate across cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Json edited = good;
        c.edit(edited, nearEnd);
        Write(dir / "edge.json", edited.dump(2));
        // Load, continue, save, then load again. The final load proves the reader accepts what the
        // run wrote at these limits.
        const RunResult r = RunText("load state edge.json\n" + std::string(c.script) +
                                        "save state after.json\nload state after.json\n",
                                    dir.str());
        EXPECT_EQ(r.status, kExitPassed) << r.err;
        EXPECT_NE(Read(dir / "after.json").find(c.saved), std::string::npos);
    }
    // 501 ms is one millisecond more than the half second left. The runner must refuse at the run
    // line instead of saving.
    const RunResult past =
        RunText("load state edge.json\nrun 501ms\nsave state past.json\n", dir.str());
    EXPECT_EQ(past.status, kExitError);
    EXPECT_NE(past.err.find("t1.qtr:2: the simulated clock would pass its limit of "
                            "9007199254740991 us (285 years); it is at 9007199254240991"),
              std::string::npos)
        << past.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "past.json"));
    // A tick that would fall beyond the limit stops the run before any of its ticks.
    const RunResult pastTick =
        RunText("load state edge.json\nexpect blinkCount == 0\ntick 6\nexpect blinkCount == 0\n",
                dir.str());
    EXPECT_EQ(pastTick.status, kExitError);
    EXPECT_NE(pastTick.err.find("t1.qtr:3: the simulated clock would pass its limit of "
                                "9007199254740991 us (285 years); it is at 9007199254240991"),
              std::string::npos)
        << pastTick.err;
}

// A state the reader would refuse is not written down, and no file is left.
TEST(SnapshotCommands, WhatCouldNotBeLoadedIsNotSaved) {
    // One host and one clock per case, edited into a state the reader would refuse. The save must
    // fail with the reader's field message and must not create the file.
    ScratchDir dir;
    DiskFiles files;
    const struct {
        const char* what;
        void (*edit)(ModelHost&, SimClock&);
        const char* message;
    } cases[] = {
        {"a clock beyond its limit", [](ModelHost&, SimClock& c) { c.nowUs = kMaxClockUs + 1; },
         "field clock.nowUs: 9007199254740992 is beyond what a snapshot holds (0 to "
         "9007199254740991)"},
        {"the next step before the present",
         [](ModelHost&, SimClock& c) {
             // Stepped time starts at 2 s and the present then jumps to 3 s. The next step, which
             // the message gives as 2040000, now lies behind the present.
             c.nowUs = 2000000;
             c.StartSteps();
             c.nowUs = 3000000;
         },
         "field clock: the next step (stepAnchorUs + stepCount s / stepRate, 2040000) lies before "
         "nowUs (3000000)"},
        {"a label no slider shows", [](ModelHost& h, SimClock&) { h.altLabel = "12\n"; },
         "field window.altLabel: \"12\\n\" is no slider position"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host and clock for each case, so only the edited fields differ from the
        // defaults.
        ModelHost host;
        SimClock clock;
        c.edit(host, clock);
        std::string error;
        EXPECT_FALSE(SaveStateFile(dir / "s.json", host, clock, files, error));
        // Save errors start with "cannot save", then the path, then the same field wording the
        // loader uses.
        EXPECT_EQ(error, "cannot save " + dir / "s.json" + ": " + c.message);
        // Even when the state is refused, no partial file may be left behind.
        EXPECT_FALSE(std::filesystem::exists(dir / "s.json"));
    }
}

// Each script fails at one line. The error must name the script and line, and nothing after that
// line may run.
TEST(SnapshotCommands, ScriptErrorsNameTheLineAndTheFile) {
    ScratchDir dir;
    const struct {
        const char* script;
        const char* message;
    } cases[] = {
        {"save frame x.json\n", "t1.qtr:1: save what? 'state', not 'frame'"},
        {"load stat x.json\n", "t1.qtr:1: load what? 'state', not 'stat'"},
        {"save state\n", "t1.qtr:1: wrong number of arguments; usage: save state FILE"},
        {"echo ran\nload state none.json\necho not reached\n",
         "t1.qtr:2: cannot read DIR/none.json: no such file"},
        {"echo ran\nsave state no/such/dir/s.json\necho not reached\n",
         "t1.qtr:2: cannot write DIR/no/such/dir/s.json"},
        {"echo ran\nload state bad.json\necho not reached\n",
         "t1.qtr:2: DIR/bad.json: field instrument: missing"},
    };
    // A file with valid format and version but no sections. The first field reported missing is
    // instrument.
    Write(dir / "bad.json", "{\"format\": \"qtr5-snapshot\", \"version\": 1}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const RunResult r = RunText(c.script, dir.str());
        EXPECT_EQ(r.status, kExitError);
        std::string message = c.message;
        // Replaces every DIR in the expected message with the scratch directory's path.
        for (std::size_t at; (at = message.find("DIR")) != std::string::npos;)
            message.replace(at, 3, dir.str());
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // The echo after the failing line must not appear in the output.
        EXPECT_EQ(r.out.find("not reached"), std::string::npos);
    }
    // The failed save into no/such/dir created no directories.
    EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

// A screen reference the name table does not know cannot be written down,
// and then no file is left behind.
TEST(SnapshotCommands, AScreenWithoutANameIsNotSaved) {
    ScratchDir dir;
    // Starts from a known program state before changing a global directly.
    ResetProgram();
    // Sets the current screen to a drawing function. The name table has no name for it, so the
    // save must be refused.
    inst.currentScreen = DrawMainDisplay;
    ModelHost host;
    std::string error;
    DiskFiles files;
    // A default clock and a fresh host, so the screen is the only thing wrong.
    EXPECT_FALSE(SaveStateFile(dir / "s.json", host, SimClock{}, files, error));
    EXPECT_NE(error.find("field instrument.currentScreen: holds a screen without a name"),
              std::string::npos)
        << error;
    EXPECT_FALSE(std::filesystem::exists(dir / "s.json"));
    // Resets the globals again so that this screen value does not reach later tests.
    ResetProgram();
}

}  // namespace
