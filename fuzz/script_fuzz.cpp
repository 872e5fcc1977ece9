// libFuzzer target of the scenario reader. Any bytes are checked as a script:
// a rejected script must name SCRIPT:LINE: in every message, say each in one
// readable line and run nothing; an accepted one must say nothing while it is
// checked. An accepted script that is cheap and touches no files is also run.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "core/sequence.h"
#include "core/state.h"
#include "scenario/probe.h"
#include "scenario/script.h"

namespace {

constexpr const char kName[] = "fuzz.qtr";
// Main-loop passes, timer ticks and milliseconds an accepted script may cost.
constexpr long kRunBudget = 2000;
constexpr uint32_t kSentinel = 0x5A5A5A5Au;

[[noreturn]] void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "script fuzz: %s\n---\n%s\n---\n", what, detail.c_str());
    std::abort();
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Every message is "fuzz.qtr:N: text" with N a line of the script.
void CheckMessages(const std::string& err, std::size_t scriptLines, const char* when) {
    for (const std::string& m : SplitLines(err)) {
        const std::string prefix = std::string(kName) + ":";
        if (m.rfind(prefix, 0) != 0) Fail(when, "a message without SCRIPT:LINE:\n" + err);
        std::size_t at = prefix.size(), digits = 0;
        unsigned long number = 0;
        while (at < m.size() && std::isdigit(static_cast<unsigned char>(m[at])) && digits < 9) {
            number = number * 10 + static_cast<unsigned long>(m[at] - '0');
            ++at, ++digits;
        }
        if (digits == 0 || number < 1 || number > scriptLines || m.compare(at, 2, ": ") != 0)
            Fail(when, "a message names no line of the script:\n" + m);
        if (m.size() == at + 2) Fail(when, "a message says nothing:\n" + m);
        if (!IsReadableLine(m)) Fail(when, "a message is not one readable line:\n" + m);
    }
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) {
        if (w[0] == '#') break;
        words.push_back(w);
    }
    return words;
}

bool SmallNumber(const std::string& w, long& n) {
    if (w.empty() || w.size() > 3 || w.find_first_not_of("0123456789") != std::string::npos)
        return false;
    n = std::stol(w);
    return true;
}

// Conservative: commands that write no files and read none, with small counts
// in plain digits; anything unusual is simply not run. The reader's own check
// has passed before this is asked.
bool CheapAndHarmless(const std::vector<std::string>& lines) {
    long cost = 0;
    for (const std::string& line : lines) {
        const std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        const std::string& c = w[0];
        long n = 1;
        if (c == "tick" || c == "step" || c == "pass") {
            if (w.size() > 1 && !SmallNumber(w[1], n)) return false;
            cost += n;
        } else if (c == "on") {
            cost += 80;  // the splash comes before any pass
        } else if (c == "run") {
            if (w.size() < 2) return false;
            const std::string& d = w[1];
            if (d.size() < 3 || d.compare(d.size() - 2, 2, "ms") != 0 ||
                !SmallNumber(d.substr(0, d.size() - 2), n))
                return false;
            long pace = 0;
            if (w.size() > 2 && !SmallNumber(w[2], pace)) return false;
            cost += n + 1;
        } else if (c == "dump") {
            if (w.size() != 2 || w[1] != "state" || line.find('"') != std::string::npos)
                return false;
        } else if (c != "off" && c != "key" && c != "slider" && c != "box" && c != "set" &&
                   c != "expect" && c != "expect-pixel" && c != "echo") {
            return false;
        }
        if (cost > kRunBudget) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    ScriptSource script{kName, "", std::string(reinterpret_cast<const char*>(data), size)};
    const std::vector<std::string> lines = SplitLines(script.text);

    // The check alone: GoldenPaths reads and checks every line and runs nothing.
    std::ostringstream checkErr;
    std::vector<std::string> goldens;
    const bool accepted = GoldenPaths(script, goldens, checkErr);
    if (accepted && !checkErr.str().empty())
        Fail("an accepted script gave messages", checkErr.str());
    if (!accepted && checkErr.str().empty()) Fail("a rejected script gave no message", script.text);
    CheckMessages(checkErr.str(), lines.size(), "check");

    RunOptions options;
    options.quiet = true;
    std::ostringstream out, err;
    if (!accepted) {
        // Whatever runs begins from program start, which would wipe the sentinel.
        ResetProgram();
        ResetSequence();
        inst.qnh = kSentinel;
        const int status = RunScripts({script}, options, out, err);
        if (status != kExitError) Fail("a rejected script did not exit 2", script.text);
        if (inst.qnh != kSentinel || !out.str().empty() || seq.power != Power::Off)
            Fail("a rejected script ran", script.text);
        if (err.str() != checkErr.str())
            Fail("the run's messages differ from the check's", err.str() + "\n" + checkErr.str());
        return 0;
    }
    if (!goldens.empty() || !CheapAndHarmless(lines)) return 0;
    const int status = RunScripts({script}, options, out, err);
    if (status != kExitPassed && status != kExitFailed && status != kExitError)
        Fail("an unknown exit status", std::to_string(status));
    if ((status == kExitPassed) != err.str().empty())
        Fail("the messages do not match the exit status", err.str());
    CheckMessages(err.str(), lines.size(), "run");
    return 0;
}
