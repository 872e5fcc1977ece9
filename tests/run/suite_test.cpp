/*
 * Exercises qtr5-run test, which runs each script from program start in a child process, with -j
 * setting how many run at once. Each script's lines are printed in argument order, and one closing
 * tally ends err. The tests cover parallel output order, folder search and duplicate paths,
 * refusals made before anything runs, a killed child, JUnit XML validated by xmllint against a
 * schema, GitHub annotations, the HTML report and the coverage JSON. XmlText, GithubMessage and
 * GithubProperty are also checked on their own. Scripts are written into a scratch folder through
 * Suite.
 */
#include "run/suite.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "runner/run_script.h"

namespace {

// The schema is found under tests/run, reached from the scenarios folder that the build defines.
const std::string kSchema = std::string(QTR5_SCENARIOS_DIR) + "/../tests/run/junit.xsd";

// xmllint's verdict on `file` against the JUnit schema: its exit status, and
// what it said.
int CheckJunit(const std::string& file, std::string& said) {
    // 2>&1 sends xmllint's complaints down the same pipe, so said holds everything it printed.
    const std::string command = "xmllint --noout --schema '" + kSchema + "' '" + file + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) said += buffer;
    const int status = pclose(pipe);
    // Returns -1 when the process cannot be started or does not exit normally, otherwise xmllint's
    // exit status, where 0 means valid.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Scripts by name in a scratch folder.
struct Suite {
    ScratchDir dir;
    // Creates the parent folders, so names such as set/deeper/c.qtr can be added directly.
    std::string Add(const std::string& name, const std::string& text) {
        const std::string path = dir / name;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        Write(path, text);
        return path;
    }
};

// One script changes a setting and the count of hooks; the next expects
// program start. On their own both pass; as one session the second sees the
// first's state.
TEST(Suite, EachScriptStartsFromProgramStart) {
    Suite s;
    // The first script leaves qnh, the screen and the hook count away from their start values; the
    // second expects all of them at start.
    const std::string first = s.Add("a.qtr",
                                    "on\nrun 4s\nset qnh 900\nkey enter\npass 2\n"
                                    "expect currentScreen == ScreenMainMenu\n");
    const std::string second =
        s.Add("b.qtr",
              "expect qnh == 0\nexpect power == off\n"
              "expect hooks.SaveSettings == 0\nexpect currentScreen == null\n");
    // Under test each script starts fresh, so both pass.
    RunResult r = Main({"test", "-j", "1", first.c_str(), second.c_str()});
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_NE(r.err.find("2 passed, 0 failed\n"), std::string::npos) << r.err;

    // --session plays both scripts in one program, so the second script's first line finds qnh
    // 900.
    r = Main({"--session", "--quiet", first.c_str(), second.c_str()});
    EXPECT_EQ(r.status, kExitFailed);
    EXPECT_NE(r.err.find(second + ":1: expected qnh == 0, found 900"), std::string::npos) << r.err;
    // Without --session, plain scripts are a session still.
    EXPECT_EQ(Main({"--quiet", first.c_str(), second.c_str()}).err, r.err);
}

TEST(Suite, ClosingLineAndExitStatus) {
    Suite s;
    const std::string pass = s.Add("pass.qtr", "expect power == off\n");
    // fail breaks two expectations, error steps after turning the instrument off, and bad uses an
    // unknown command.
    const std::string fail = s.Add("fail.qtr", "expect power == running\nexpect passes == 1\n");
    const std::string error = s.Add("error.qtr", "on\nstep 100\noff\nstep\n");
    const std::string bad = s.Add("bad.qtr", "jump\n");
    // Any error gives kExitError, otherwise any failure gives kExitFailed; the error count is
    // shown only when nonzero, singular for one and plural for more.
    const struct {
        std::vector<std::string> scripts;
        int status;
        std::string closing;
    } cases[] = {
        {{pass}, kExitPassed, "1 passed, 0 failed\n"},
        {{pass, fail, pass}, kExitFailed, "1 passed, 1 failed\n"},
        {{fail, error}, kExitError, "0 passed, 1 failed, 1 error\n"},
        {{bad, error, pass}, kExitError, "1 passed, 0 failed, 2 errors\n"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> args = {"test"};
        for (const std::string& script : c.scripts) args.push_back(script.c_str());
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        // The ASSERT keeps substr from starting before the beginning of a short err.
        ASSERT_GE(r.err.size(), c.closing.size());
        EXPECT_EQ(r.err.substr(r.err.size() - c.closing.size()), c.closing) << r.err;
    }
    // Each script's own lines, the error named where it stopped.
    const RunResult r = Main({"test", fail.c_str(), error.c_str(), bad.c_str()});
    // A failing script gets a line for each failed expectation and then a count; a script that
    // stops on an error gets only its error line.
    EXPECT_EQ(r.err, fail + ":1: expected power == running, found off\n" + fail +
                         ":2: expected passes == 1, found 0\n" + fail +
                         ": 2 of 2 expectations failed\n" + error + ":4: the instrument is off\n" +
                         bad + ":1: unknown command 'jump'\n" + "0 passed, 1 failed, 2 errors\n");
    // --quiet drops the lines of each script, not the closing one.
    EXPECT_EQ(Main({"test", "--quiet", pass.c_str()}).err, "1 passed, 0 failed\n");
}

// Scripts printing many lines each, in parallel: each script's output is
// whole and in the order given, however the processes interleave.
TEST(Suite, ParallelOutputStaysTogetherInOrder) {
    Suite s;
    std::vector<std::string> scripts;
    std::string wantOut, wantErr;
    // Six scripts of 300 echo-and-pass pairs each; out must hold them script by script, in
    // argument order.
    for (int i = 0; i < 6; ++i) {
        std::string text = "on\n";
        // Appended, not "s" + ...: GCC 12 at -O3 sees a false overlap in operator+.
        std::string name = "s";
        name += std::to_string(i);
        name += ".qtr";
        for (int line = 0; line < 300; ++line) {
            text += "echo " + name + "-" + std::to_string(line) + "\npass\n";
            wantOut += name + "-" + std::to_string(line) + "\n";
        }
        // The later ones shorter, so they end first when run together.
        text += "run " + std::to_string(60 - 10 * i) + "s\nexpect power == running\n";
        scripts.push_back(s.Add(name, text));
        // Each script's summary counts its single expectation.
        wantErr += scripts.back() + ": 1 expectations held\n";
    }
    wantErr += "6 passed, 0 failed\n";
    // -j3 and -j6 run the scripts together and -j1 runs them one at a time; all three must give
    // the same out and err.
    for (const char* jobs : {"-j3", "-j6", "-j1"}) {
        std::vector<const char*> args = {"test", jobs};
        for (const std::string& script : scripts) args.push_back(script.c_str());
        const RunResult r = Main(args);
        EXPECT_EQ(r.status, kExitPassed) << jobs;
        EXPECT_EQ(r.out, wantOut) << jobs;
        EXPECT_EQ(r.err, wantErr) << jobs;
    }
}

TEST(Suite, FoldersAreSearchedInOrderAndBadPathsRefused) {
    Suite s;
    // Its help, alone and in the runner's.
    for (const auto& [args, head] :
         {std::pair{std::vector<const char*>{"test", "--help", "nothing.qtr"},
                    "usage: qtr5-run test [OPTIONS] PATH...\n"},
          std::pair{std::vector<const char*>{"--help"}, "usage: qtr5-run [--quiet]"}}) {
        // test --help prints the test usage without running the script named after it, and both
        // helps carry the --annotate line.
        const RunResult help = Main(args);
        EXPECT_EQ(help.status, kExitPassed);
        EXPECT_EQ(help.out.rfind(head, 0), 0u) << help.out;
        EXPECT_NE(help.out.find("  --annotate github  print a ::error"), std::string::npos);
    }
    // Added out of name order, with a deeper folder and a .txt file among them.
    s.Add("set/b.qtr", "echo b\n");
    s.Add("set/a.qtr", "echo a\n");
    s.Add("set/deeper/c.qtr", "echo c\n");
    s.Add("set/notes.txt", "echo never\n");
    const std::string a = s.dir / "set/a.qtr";
    // The folder's scripts come out as a, b, then c despite -j 2; a.qtr named again runs once, and
    // notes.txt is not a script.
    RunResult r = Main({"test", "-j", "2", (s.dir / "set").c_str(), a.c_str()});
    EXPECT_EQ(r.status, kExitPassed) << r.err;
    EXPECT_EQ(r.out, "a\nb\nc\n");  // a named twice runs once
    EXPECT_NE(r.err.find("3 passed, 0 failed"), std::string::npos);

    // The folder holds only a subfolder with a text file, so no .qtr script is found in it.
    std::filesystem::create_directories(s.dir / "empty/sub");
    s.Add("empty/sub/readme.txt", "not a script\n");
    const std::string missing = s.dir / "missing";
    const std::string empty = s.dir / "empty";
    // Each refused before anything runs: `a` prints nothing.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"test", missing}, "qtr5-run: no such script or folder: " + missing + "\n"},
        {{"test", a, empty}, "qtr5-run: no .qtr scripts in the folder " + empty + "\n"},
        {{"test", "-"},
         "qtr5-run: test reads no script from standard input; qtr5-run - plays "
         "one as a session\n"},
        {{"test"}, "qtr5-run: test needs a script or a folder of scripts\n"},
        {{"test", "-j", "0", a}, "qtr5-run: -j must be a whole number from 1 to 256, not 0\n"},
        {{"test", "-jx", a}, "qtr5-run: -j must be a whole number from 1 to 256, not x\n"},
        {{"test", "--jobs=257", a}, "qtr5-run: -j must be a whole number from 1 to 256, not 257\n"},
        {{"test", "-j", "2x", a}, "qtr5-run: -j must be a whole number from 1 to 256, not 2x\n"},
        {{"test", a, "-j"}, "qtr5-run: -j needs N\n"},
        {{"test", "--annotate", "gitlab", a},
         "qtr5-run: --annotate knows only github, not gitlab\n"},
        {{"test", "--junit=", a}, "qtr5-run: --junit needs a value, not an empty one\n"},
        {{"test", "--quiet=1", a}, "qtr5-run: --quiet takes no value\n"},
        {{"test", "--gif", "x.gif", a}, "qtr5-run: unknown option --gif for test\n"},
        {{"test", "--junit", s.dir.str(), a},
         "qtr5-run: cannot write " + s.dir.str() + ": it is a folder\n"},
        {{"test", "--coverage", empty, a},
         "qtr5-run: cannot write " + empty + ": it is a folder\n"},
    };
    // Every refusal must come before running: where a.qtr is named it would echo "a", so out must
    // stay empty, and err is compared up to the pointer to test --help.
    for (const auto& c : cases) {
        std::vector<const char*> args;
        for (const std::string& arg : c.args) args.push_back(arg.c_str());
        r = Main(args);
        EXPECT_EQ(r.status, kExitError) << c.message;
        EXPECT_EQ(r.err.substr(0, r.err.find("qtr5-run test --help")), c.message);
        EXPECT_EQ(r.out, "");
    }
}

// JUnit that a CI server takes: valid against the schema, a test case per
// script, each failed expectation and each error in it.
TEST(Suite, JunitIsValidAndHoldsEveryFailure) {
    Suite s;
    const std::string pass = s.Add("cases/pass.qtr", "expect power == off\n");
    // The commLine value holds <, &, ", ' and >, each of which must be escaped inside the
    // failure's message attribute.
    const std::string fail = s.Add("cases/fail.qtr",
                                   "set commLine \"<&\\\"'>\"\nexpect commLine == \"ok\"\n"
                                   "expect passes == 3\n");
    const std::string error = s.Add("cases/error.qtr", "on\nstep 100\noff\nstep\n");
    // Length 9 takes the seven bytes of "echo a\n" and the two raw bytes, leaving off the final
    // newline, so the unknown command is the last line and has no end.
    const std::string bytes = s.Add("cases/bytes.qtr", std::string("echo a\n\x01\xff\n", 9));
    const std::string junit = s.dir / "out/junit.xml";
    const RunResult r = Main({"test", "--junit", junit.c_str(), pass.c_str(), fail.c_str(),
                              error.c_str(), bytes.c_str()});
    // error.qtr and bytes.qtr are script errors, so the suite ends kExitError.
    EXPECT_EQ(r.status, kExitError);
    std::string said;
    EXPECT_EQ(CheckJunit(junit, said), 0) << said;
    const std::string xml = Read(junit);
    // The classname is the scripts' folder with its leading slash dropped and every other slash
    // turned to a dot.
    std::string cls = (s.dir / "cases").substr(1);  // without the leading /
    std::replace(cls.begin(), cls.end(), '/', '.');
    // fail breaks two expectations yet failures is 1, so the counts are per script.
    for (const std::string& want : {
             std::string("<testsuite name=\"qtr5-run\""),
             std::string(" tests=\"4\" failures=\"1\" errors=\"2\""),
             "<testcase classname=\"" + cls + "\" name=\"pass\" time=\"",
             "<failure message=\"" + fail +
                 ":2: expected commLine == &quot;ok&quot;, found "
                 "&quot;&lt;&amp;\\&quot;&apos;&gt;&quot;\" "
                 "type=\"expectation\">",
             "<failure message=\"" + fail + ":3: expected passes == 3, found 0\"",
             "<error message=\"" + error + ":4: the instrument is off\" type=\"script error\">",
             "<error message=\"" + bytes + ":2: unknown command &apos;\\x01\\xFF&apos;\"",
         })
        EXPECT_NE(xml.find(want), std::string::npos) << want << "\n" << xml;

    // The schema is a real check: a case without its name is refused.
    std::string broken = xml;
    // 12 is the length of the text ` name="pass"` that is removed.
    broken.replace(broken.find(" name=\"pass\""), 12, "");
    Write(s.dir / "broken.xml", broken);
    said.clear();
    EXPECT_NE(CheckJunit(s.dir / "broken.xml", said), 0) << said;
}

// The processes this one started, as Linux lists them.
std::vector<pid_t> OwnChildren() {
    // Reads the children file of every thread under /proc/self/task, since each lists only the
    // children of its own task.
    std::vector<pid_t> pids;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream in(task.path() / "children");
        for (pid_t pid; in >> pid;) pids.push_back(pid);
    }
    return pids;
}

// A script's process that dies says so, as that script's error; the suite
// goes on to its end.
TEST(Suite, AScriptWhoseProcessDiesIsAnError) {
    Suite s;
    const std::string pass = s.Add("pass.qtr", "expect power == off\n");
    // Its process waits on the FIFO for a script that never comes.
    const std::string fifo = s.dir / "waits.qtr";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    RunResult r{};
    std::thread suite([&] { r = Main({"test", "-j", "1", fifo.c_str(), pass.c_str()}); });
    std::vector<pid_t> children;
    // Polls every 10 ms for up to 5 s until a child appears; with -j 1 exactly one is expected.
    for (int i = 0; i < 500 && children.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        children = OwnChildren();
    }
    ASSERT_EQ(children.size(), 1u);
    // SIGKILL cannot be caught, and the suite reports it by the signal's name.
    kill(children[0], SIGKILL);
    suite.join();
    EXPECT_EQ(r.status, kExitError);
    // pass still runs after the kill, and the killed script counts as one error in the tally.
    EXPECT_EQ(r.err, fifo + ": the run stopped: killed by signal Killed\n" + pass +
                         ": 1 expectations held\n1 passed, 0 failed, 1 error\n");
}

// Whatever bytes a message quotes, the XML holds only characters XML allows.
TEST(Suite, XmlTextHoldsOnlyWhatXmlAllows) {
    // Markup characters become entities and tab and newline become numeric references; carriage
    // return, other control bytes and each byte of the malformed sequences become capital \x
    // escapes, while the one unmarked multibyte case passes unchanged.
    const struct {
        std::string text, xml;
    } cases[] = {
        {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
        {"tab\tline\nend\r", "tab&#9;line&#10;end\\x0D"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7F"},
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xa9", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xa9"},
        {"\xc3", "\\xC3"},                             // cut short
        {"\xc0\xaf", "\\xC0\\xAF"},                    // overlong
        {"\xed\xa0\x80", "\\xED\\xA0\\x80"},           // a surrogate
        {"\xef\xbf\xbe", "\\xEF\\xBF\\xBE"},           // U+FFFE
        {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(XmlText(c.text), c.xml) << c.text;
}

TEST(Suite, GithubAnnotations) {
    // A message escapes %, CR and LF; a property value also escapes the comma and colon that
    // separate the file= and line= parts.
    const struct {
        std::string text, message, property;
    } escapes[] = {
        {"plain", "plain", "plain"},
        {"50% of a\r\nline", "50%25 of a%0D%0Aline", "50%25 of a%0D%0Aline"},
        {"dir,with:colon", "dir,with:colon", "dir%2Cwith%3Acolon"},
    };
    for (const auto& e : escapes) {
        EXPECT_EQ(GithubMessage(e.text), e.message);
        EXPECT_EQ(GithubProperty(e.text), e.property);
    }

    Suite s;
    const std::string fail =
        s.Add("a,b/fail.qtr", "\nset commLine \"100%\"\nexpect commLine == \"99%\"\n");
    const std::string error = s.Add("a,b/error.qtr", "off\nstep\n");
    const RunResult r = Main({"test", "--annotate", "github", fail.c_str(), error.c_str()});
    EXPECT_EQ(r.status, kExitError);
    // Each failure or error becomes a ::error line on out with its file and line, and % in the
    // message becomes %25.
    EXPECT_EQ(r.out, "::error file=" + GithubProperty(fail) +
                         ",line=3::expected commLine == \"99%25\", found \"100%25\"\n"
                         "::error file=" +
                         GithubProperty(error) + ",line=2::the instrument is off\n")
        << r.out;
    EXPECT_NE(r.out.find("a%2Cb/fail.qtr"), std::string::npos);
}

TEST(Suite, ReportHasASectionPerScript) {
    Suite s;
    const std::string pass = s.Add("pass.qtr", "expect power == off\n");
    const std::string fail = s.Add("fail.qtr", "on\nrun 4s\nexpect-text \"1014mB\"\n");
    const std::string dir = s.dir / "report";
    // --coverage given with --report adds a coverage table to the page.
    const RunResult r = Main({"test", "--report", dir.c_str(), "--coverage",
                              (s.dir / "c.json").c_str(), pass.c_str(), fail.c_str()});
    EXPECT_EQ(r.status, kExitFailed) << r.err;
    const std::string page = Read(dir + "/index.html");
    // Sections are numbered s1 and s2 in argument order, and a passing script's paragraph has
    // class ok while a failing one's has class bad.
    for (const std::string& want :
         {std::string("1 passed, 1 failed"),
          "<h2 id=\"s1\"><code>" + pass + "</code></h2>\n<p class=\"ok\">",
          "<h2 id=\"s2\"><code>" + fail + "</code></h2>\n<p class=\"bad\">1 expectation failed",
          "<code>" + fail + ":3</code>", std::string("Coverage of the instrument"),
          std::string("<td>screens</td><td>1 of 17</td>")})
        EXPECT_NE(page.find(want), std::string::npos) << want << "\n" << page;
}

// A small suite whose reach is known by hand: each group's reached and
// never reached items, merged across its two scripts.
TEST(Suite, CoverageOfAKnownSuite) {
    Suite s;
    // The main display, its menu, the altitude page: a row changed, another
    // only passed over.
    const std::string menus =
        s.Add("menus.qtr",
              "on\nrun 4s\nkey enter\npass\nkey ccw\npass\nkey cw\npass\n"
              "key cw\npass\nkey cw\npass\nkey cw\npass\nkey enter\npass\n"
              "key right\npass\nkey enter\npass\nkey left\npass\n"
              "expect currentScreen == ScreenAltSetup\nexpect altUnit == 1\n");
    // Too fast: the high alarm raised and acknowledged, in km/h.
    const std::string alarm = s.Add("alarm.qtr",
                                    "on\nrun 4s\nset asiUnit 1\nset highAlarmSpeed 100\n"
                                    "set highAlarmOn 1\nslider asi 4000\nrun 1s\nkey cw\npass 2\n"
                                    "expect alarmAcknowledged == 1\n");
    const std::string json = s.dir / "coverage.json";
    RunResult r = Main({"test", "--coverage", json.c_str(), menus.c_str(), alarm.c_str()});
    ASSERT_EQ(r.status, kExitPassed) << r.err;
    const nlohmann::json c = nlohmann::json::parse(Read(json));
    EXPECT_EQ(c["runs"], 2);
    std::map<std::string, std::set<std::string>> reached;
    std::map<std::string, std::vector<std::string>> unreached;
    // For each group this rebuilds the reached items as "where: what xN", with N the number of
    // runs that reached them, and checks that reached plus unreached equals the total.
    for (const auto& g : c["groups"]) {
        for (const auto& item : g["items"]) {
            const std::string where = item["where"];
            if (item["runs"] != 0)
                reached[g["group"]].insert((where.empty() ? "" : where + ": ") +
                                           item["what"].get<std::string>() + " x" +
                                           std::to_string(item["runs"].get<int>()));
        }
        unreached[g["group"]] = g["unreached"].get<std::vector<std::string>>();
        EXPECT_EQ(g["reached"].get<int>() + g["unreached"].size(), g["total"].get<size_t>());
    }
    using Set = std::set<std::string>;
    // ScreenMain is reached by both runs; the other two screens only by menus.qtr.
    EXPECT_EQ(reached["screens"], (Set{"ScreenAltSetup x1", "ScreenMain x2", "ScreenMainMenu x1"}));
    EXPECT_EQ(reached["keys"],
              (Set{"ScreenMain: enter x1", "ScreenMain (alarm): cw x1", "ScreenMainMenu: enter x1",
                   "ScreenMainMenu: cw x1", "ScreenMainMenu: ccw x1", "ScreenAltSetup: right x1",
                   "ScreenAltSetup: enter x1", "ScreenAltSetup (editing): left x1"}));
    EXPECT_EQ(
        reached["rows"],
        (Set{"ScreenMainMenu: EXIT MENU selected x1", "ScreenMainMenu: MAXIMUM VALUES selected x1",
             "ScreenMainMenu: FLIGHT LOG selected x1", "ScreenMainMenu: DISPLAY SETUP selected x1",
             "ScreenMainMenu: ALTITUDE SETUP selected x1",
             "ScreenMainMenu: ALTITUDE SETUP entered x1", "ScreenAltSetup: DONE selected x1",
             "ScreenAltSetup: ALT UNIT selected x1", "ScreenAltSetup: ALT UNIT changed x1"}));
    // Both runs reach each power state.
    EXPECT_EQ(reached["power"], (Set{"off x2", "splash x2", "running x2"}));
    EXPECT_EQ(reached["alarms"], (Set{"none x2", "high raised x1", "high acknowledged x1"}));
    EXPECT_EQ(reached["units"],
              (Set{"altitude: ft x2", "altitude: m x1", "QNH: mB x2", "airspeed: mph x2",
                   "airspeed: km/h x1", "airspeed shown: IAS x2"}));
    using List = std::vector<std::string>;
    EXPECT_EQ(unreached["power"], List{});
    EXPECT_EQ(unreached["alarms"], (List{"low raised", "low acknowledged"}));
    EXPECT_EQ(unreached["units"], (List{"QNH: \"Hg", "airspeed: knots", "airspeed shown: TAS"}));
    // With three screens reached, fourteen remain unreached, and front gives the first of them in
    // the group's own order.
    EXPECT_EQ(unreached["screens"].size(), 14u);
    EXPECT_EQ(unreached["screens"].front(), "ScreenFlightStartStop");

    // Without --coverage nothing is written.
    std::filesystem::remove(json);
    // The JSON file removed above must not reappear after a run without --coverage.
    r = Main({"test", menus.c_str()});
    EXPECT_FALSE(std::filesystem::exists(json));
}

}  // namespace
