/*
 * Runs the `test` command: it parses the options, gathers the scripts, and plays each one in a
 * forked child that sends its whole ScriptResult back through a pipe in a length-prefixed
 * encoding. The parent keeps at most the job count of children going, polls their pipes, and after
 * a child's end of file reaps it and decodes its result. Results print strictly in script order,
 * each as soon as every earlier one is in. Then come the closing count and the merged coverage,
 * JUnit XML and report page, any failed write turning the exit status into an error.
 */
#include "run/suite.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#include "frames/disk_files.h"
#include "frames/files.h"
#include "run/report.h"
#include "scenario/coverage.h"
#include "scenario/script.h"

namespace fs = std::filesystem;

namespace {

// What one script's process hands back.
struct ScriptResult {
    std::string path;
    // Defaults to an error, so a result that no child ever filled in counts as one.
    int status = kExitError;
    // Wall-clock time of the play; it crosses the pipe as whole microseconds, so anything finer is
    // dropped.
    double seconds = 0;
    std::string out, err;  // what it printed, each whole
    std::vector<PlayFailure> failures;
    std::string coverage;  // Coverage::Encode, "" without --coverage
};

// The parsed command line; jobs stays 0 until SuiteMain replaces it with the core count when -j
// was not given.
struct SuiteRequest {
    int jobs = 0;
    bool quiet = false;
    bool updateGoldens = false;
    std::string junit, reportDir, coveragePath;
    bool annotate = false;
    std::vector<std::string> paths;
};

// ---- The result between processes: each field its length, a newline, its bytes.

void Put(std::string& to, const std::string& field) {
    to += std::to_string(field.size());
    to += '\n';
    to += field;
}
void Put(std::string& to, const std::vector<uint8_t>& bytes) {
    Put(to, std::string(bytes.begin(), bytes.end()));
}

// Reads Put's fields back in order from `at`. Once one field is malformed, ok stays false and
// every later read returns empty, so the caller checks ok once at the end. `text` is a reference
// and must outlive the reader.
struct Fields {
    const std::string& text;
    std::size_t at = 0;
    bool ok = true;

    std::string Next() {
        const std::size_t nl = text.find('\n', at);
        // A length needs one to twelve characters before its newline; an empty count or a missing
        // newline marks the input bad.
        if (!ok || nl == std::string::npos || nl == at || nl - at > 12) return Fail();
        const std::string count = text.substr(at, nl - at);
        if (count.find_first_not_of("0123456789") != std::string::npos) return Fail();
        const std::size_t size = std::stoull(count);
        // The count must fit in what is left after the newline: for "5\nhello", nl is 1, five
        // bytes remain, `at` moves to 7 and "hello" comes back.
        if (size > text.size() - nl - 1) return Fail();
        at = nl + 1 + size;
        return text.substr(nl + 1, size);
    }
    int Int() {
        const std::string s = Next();
        // At most nine digits keeps stoi in range, and a sign is refused, so only non-negative
        // numbers decode.
        if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) {
            Fail();
            return 0;
        }
        return std::stoi(s);
    }
    std::vector<uint8_t> Bytes() {
        const std::string s = Next();
        return {s.begin(), s.end()};
    }
    std::string Fail() {
        ok = false;
        return {};
    }
};

std::string Encode(const ScriptResult& r) {
    std::string s;
    Put(s, std::to_string(r.status));
    // Seconds go as whole microseconds: 1.5 becomes "1500000".
    Put(s, std::to_string(static_cast<long long>(r.seconds * 1e6)));
    Put(s, r.out);
    Put(s, r.err);
    Put(s, r.coverage);
    Put(s, std::to_string(r.failures.size()));
    for (const PlayFailure& f : r.failures) {
        Put(s, f.script);
        Put(s, std::to_string(f.line));
        Put(s, f.expected);
        Put(s, f.found);
        Put(s, f.message);
        Put(s, f.caption);
        Put(s, f.expectedFrame);
        Put(s, f.actualFrame);
        Put(s, f.actualText);
    }
    return s;
}

// Mirrors Encode field by field. The text is accepted only if every field parsed, nothing follows
// the last one and the status is within the runner's range; r may be partly filled when false
// comes back.
bool Decode(const std::string& text, ScriptResult& r) {
    Fields in{text};
    r.status = in.Int();
    const std::string us = in.Next();
    // A microsecond count that is empty, longer than fifteen digits or not all digits yields zero
    // seconds without marking the text bad.
    r.seconds =
        us.empty() || us.size() > 15 || us.find_first_not_of("0123456789") != std::string::npos
            ? 0
            : static_cast<double>(std::stoll(us)) / 1e6;
    r.out = in.Next();
    r.err = in.Next();
    r.coverage = in.Next();
    const int failures = in.Int();
    // Checking ok on each pass means a large count on truncated input stops at the first bad
    // field.
    for (int i = 0; in.ok && i < failures; ++i) {
        PlayFailure f;
        f.script = in.Next();
        f.line = in.Int();
        f.expected = in.Next();
        f.found = in.Next();
        f.message = in.Next();
        f.caption = in.Next();
        f.expectedFrame = in.Bytes();
        f.actualFrame = in.Bytes();
        f.actualText = in.Next();
        r.failures.push_back(std::move(f));
    }
    return in.ok && in.at == text.size() && r.status >= kExitPassed && r.status <= kExitError;
}

// ---- One script, in a process of its own.

// Plays the script from program start, as `qtr5-run SCRIPT` does.
ScriptResult PlayOne(const std::string& path, const SuiteRequest& request) {
    ScriptResult r;
    r.path = path;
    const auto start = std::chrono::steady_clock::now();
    ScriptSource script{path, fs::path(path).parent_path().string(), {}};
    std::ostringstream out, err;
    // An unreadable script is an error for this script alone; the rest of the suite still plays.
    if (std::string why; !ReadWholeFile(path, script.text, why)) {
        err << "qtr5-run: cannot read " << path << ": " << why << "\n";
        r.status = kExitError;
    } else {
        DiskFiles files;
        Coverage coverage;
        RunOptions options;
        options.quiet = request.quiet;
        options.updateGoldens = request.updateGoldens;
        options.files = &files;
        // Coverage is collected only when a coverage file was asked for; otherwise r.coverage
        // stays empty and the parent skips it.
        if (!request.coveragePath.empty()) options.coverage = &coverage;
        // Output goes to string streams, so the parent can print each script's lines whole and in
        // order.
        r.status = RunScripts({script}, options, out, err, &r.failures);
        if (!request.coveragePath.empty()) r.coverage = coverage.Encode();
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.out = out.str();
    r.err = err.str();
    return r;
}

// Loops until every byte is written, since one pipe write may take only part. EINTR retries; any
// other failure or a zero-byte write gives false.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// One running child: its pid, the read end of its pipe, its position in the script list and the
// encoded result read so far.
struct Child {
    pid_t pid = -1;
    int fd = -1;
    std::size_t index = 0;
    std::string bytes;
};

// A forked copy of this process runs the script: the instrument is one
// record per process, so scripts in parallel need processes of their own.
std::optional<Child> Start(std::size_t index, const std::string& path, const SuiteRequest& request,
                           std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return std::nullopt;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        error = std::string("cannot start a process: ") + std::strerror(errno);
        close(fds[0]);
        close(fds[1]);
        return std::nullopt;
    }
    // The child closes the read end, sends its encoded result, and exits with 3 when the write
    // failed, which Finish treats as no result.
    if (pid == 0) {
        close(fds[0]);
        const bool written = WriteAll(fds[1], Encode(PlayOne(path, request)));
        // _exit: the parent's buffered output and exit handlers are not ours to run.
        _exit(written ? 0 : 3);
    }
    // The parent must close its write end, or the read end would never reach end of file and the
    // child would never be finished.
    close(fds[1]);
    return Child{pid, fds[0], index, {}};
}

// The child's result; a child that died or said nothing sensible is an error.
ScriptResult Finish(Child& child, const std::string& path) {
    close(child.fd);
    int wstatus = 0;
    // Retries waitpid when a signal interrupts it, so an interrupted wait does not leave the child
    // unreaped.
    while (waitpid(child.pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    ScriptResult r;
    r.path = path;
    // A result counts only when the child exited normally with 0 and its bytes decode.
    if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0 && Decode(child.bytes, r)) return r;
    // Starts from a fresh result because a failed Decode may already have filled some fields.
    r = ScriptResult{};
    r.path = path;
    r.status = kExitError;
    // A killed child names its signal. Any other case, such as exit 3 or bytes that fail to
    // decode, says no result came back.
    r.err = path + ": the run stopped: " +
            (WIFSIGNALED(wstatus) ? std::string("killed by signal ") + strsignal(WTERMSIG(wstatus))
                                  : std::string("no result came back"));
    r.err += "\n";
    return r;
}

// ---- What the suite writes.

std::vector<std::string> Lines(const std::string& text) {
    // Splits on newlines and drops empty lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

// The error lines of a script that stopped: what it printed that is not a
// failed expectation (a stopped script prints no summary line).
std::vector<std::string> ErrorLines(const ScriptResult& r) {
    std::vector<std::string> errors;
    for (const std::string& line : Lines(r.err)) {
        const bool failure =
            std::any_of(r.failures.begin(), r.failures.end(), [&](const PlayFailure& f) {
                return line == f.script + ":" + std::to_string(f.line) + ": " + f.message;
            });
        if (!failure) errors.push_back(line);
    }
    return errors;
}

// "NAME:LINE: message" as its line and message; line 0 when it names none.
std::pair<int, std::string> WhereIn(const std::string& line, const std::string& name) {
    const std::string head = name + ":";
    // rfind at position 0 is a prefix test.
    if (line.rfind(head, 0) == 0) {
        const std::size_t colon = line.find(':', head.size());
        const std::string number = line.substr(head.size(), colon - head.size());
        if (colon != std::string::npos && !number.empty() && number.size() < 9 &&
            number.find_first_not_of("0123456789") == std::string::npos) {
            const std::size_t text = line.find_first_not_of(' ', colon + 1);
            return {std::stoi(number), text == std::string::npos ? "" : line.substr(text)};
        }
    }
    return {0, line};
}

// Each failure gives one annotation. A script that stopped with an error adds one per error line,
// with its line number when the line begins with the script's path.
std::string Annotations(const ScriptResult& r) {
    std::string s;
    const auto add = [&](int line, const std::string& message) {
        // The path is escaped as a property, so a ':' or ',' in it cannot end the file= field.
        s += "::error file=" + GithubProperty(r.path);
        if (line > 0) s += ",line=" + std::to_string(line);
        s += "::" + GithubMessage(message) + "\n";
    };
    for (const PlayFailure& f : r.failures) add(f.line, f.message);
    if (r.status == kExitError)
        for (const std::string& line : ErrorLines(r)) {
            const auto [number, message] = WhereIn(line, r.path);
            add(number, message);
        }
    return s;
}

std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

// "scenarios/flights/circuit.qtr": class scenarios.flights, name circuit.
std::pair<std::string, std::string> CaseNames(const std::string& path) {
    std::string folder = fs::path(path).parent_path().generic_string();
    while (folder.rfind("./", 0) == 0) folder.erase(0, 2);
    while (!folder.empty() && folder[0] == '/') folder.erase(0, 1);
    std::replace(folder.begin(), folder.end(), '/', '.');
    return {folder.empty() ? "qtr5-run" : folder, fs::path(path).stem().string()};
}

std::string JunitXml(const std::vector<ScriptResult>& results, double seconds,
                     const std::string& timestamp) {
    // Each script adds 1 to the count its status matches.
    int failed = 0, errors = 0;
    for (const ScriptResult& r : results) {
        failed += r.status == kExitFailed;
        errors += r.status == kExitError;
    }
    // host is zeroed past "localhost" and gethostname is given one byte less, so the last byte
    // stays a terminator even when the name is cut. A failed or empty answer falls back to
    // "localhost".
    char host[256] = "localhost";
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') std::strcpy(host, "localhost");
    // The same tests, failures, errors and time attributes go on testsuites and on its one
    // testsuite.
    const std::string counts = " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                               std::to_string(failed) + "\" errors=\"" + std::to_string(errors) +
                               "\" time=\"" + Seconds(seconds) + "\"";
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"qtr5-run\"" +
                    counts + ">\n  <testsuite name=\"qtr5-run\" id=\"0\" package=\"qtr5-run\"" +
                    counts + " skipped=\"0\" timestamp=\"" + timestamp + "\" hostname=\"" +
                    XmlText(host) + "\">\n    <properties/>\n";
    for (const ScriptResult& r : results) {
        const auto [classname, name] = CaseNames(r.path);
        x += "    <testcase classname=\"" + XmlText(classname) + "\" name=\"" + XmlText(name) +
             "\" time=\"" + Seconds(r.seconds) + "\"";
        std::string body;
        for (const PlayFailure& f : r.failures) {
            const std::string where = f.script + ":" + std::to_string(f.line);
            // The location and message fill both the attribute and the body. Expected and found
            // follow in the body only when either is present.
            body += "      <failure message=\"" + XmlText(where + ": " + f.message) +
                    "\" type=\"expectation\">" + XmlText(where + ": " + f.message);
            if (!f.expected.empty() || !f.found.empty())
                body += XmlText("\nexpected: " + f.expected + "\nfound: " + f.found);
            body += "</failure>\n";
        }
        // An erroring script gets one error element: its body holds every error line, its message
        // attribute the last one, or "error" when none is left.
        if (r.status == kExitError) {
            std::string lines;
            for (const std::string& line : ErrorLines(r)) lines += line + "\n";
            const std::vector<std::string> all = ErrorLines(r);
            body += "      <error message=\"" + XmlText(all.empty() ? "error" : all.back()) +
                    "\" type=\"script error\">" + XmlText(lines) + "</error>\n";
        }
        // A script with no failures and no error closes its testcase at once.
        x += body.empty() ? "/>\n" : ">\n" + body + "    </testcase>\n";
    }
    return x + "    <system-out/>\n    <system-err/>\n  </testsuite>\n</testsuites>\n";
}

// The current time in UTC, without a zone suffix.
std::string Timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return text;
}

// ---- The command line of `test`.

// 1 to 256, nothing else in the text.
bool JobCount(const std::string& text, int& jobs) {
    const char* end = text.data() + text.size();
    // at == end rejects trailing text: "4" passes, while "4x", " 4" and "0" fail.
    const auto [at, error] = std::from_chars(text.data(), end, jobs);
    return error == std::errc() && at == end && jobs >= 1 && jobs <= 256;
}

// A row of the option table, used both to recognise options and to print help.
struct SuiteOption {
    const char* name;       // as typed, dashes included
    const char* valueName;  // nullptr: a switch
    const char* help;
};

// The order here is the order of the help table; --jobs is accepted as -j but has no row.
const SuiteOption kSuiteOptions[] = {
    {"-j", "N", "run N scripts at a time (1 to 256; default: the number of cores)"},
    {"--junit", "FILE",
     "also write JUnit XML: a test case per script, a failure per failed "
     "expectation (SCRIPT:LINE and the message), script errors as errors"},
    {"--annotate", "github",
     "print a ::error file=SCRIPT,line=N::message line per failure and "
     "error, which GitHub shows on the script's line"},
    {"--report", "DIR",
     "write DIR/index.html: a section per script (with --coverage, the "
     "coverage too)"},
    {"--coverage", "FILE",
     "write what the suite reached of the instrument as JSON: screens, "
     "keys on each screen, list rows, power and alarm states, units; "
     "and what it never reached"},
    {"--quiet", nullptr, "no line per script; the closing line stays"},
    {"--update-goldens", nullptr, "as for a session"},
};

// Sets `slot` from the option's value; false with a message when refused.
bool TakeOption(const std::string& name, const std::string& value, SuiteRequest& r,
                std::string& error) {
    // Only the two switches may come without a value, so "--junit=" is refused here.
    if (value.empty() && name != "--quiet" && name != "--update-goldens") {
        error = name + " needs a value, not an empty one";
        return false;
    }
    if (name == "-j" || name == "--jobs") {
        if (JobCount(value, r.jobs)) return true;
        error = "-j must be a whole number from 1 to 256, not " + value;
        return false;
    }
    if (name == "--annotate") {
        // The assignment yields true.
        if (value == "github") return r.annotate = true;
        error = "--annotate knows only github, not " + value;
        return false;
    }
    if (name == "--junit") r.junit = value;
    if (name == "--report") r.reportDir = value;
    if (name == "--coverage") r.coveragePath = value;
    if (name == "--quiet") r.quiet = true;
    if (name == "--update-goldens") r.updateGoldens = true;
    return true;
}

// Walks args left to right. Non-options are paths, "--" makes everything after it a path, and
// --help or -h ends parsing at once with success whatever follows. An option's value comes after
// '=', glued to -j, or from the next argument.
bool ParseSuite(const std::vector<std::string>& args, SuiteRequest& r, bool& help,
                std::string& error) {
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // A lone "-" is kept as a path so CollectScripts can refuse it with its own message.
        if (optionsEnd || a == "-" || a.rfind("-", 0) != 0) {
            r.paths.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            return true;
        }
        std::string name = a, value;
        bool hasValue = false;
        // "-j4" splits into -j and 4, while "-j=4" falls to the '=' branch with the same result;
        // "-jx" reaches JobCount and is refused there.
        if (a.rfind("-j", 0) == 0 && a.size() > 2 && a[2] != '=') {
            name = "-j";  // -j4
            value = a.substr(2);
            hasValue = true;
        } else if (const std::size_t eq = a.find('='); eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
            hasValue = true;
        }
        // --jobs has no table row, so row is the end iterator for it and is never dereferenced
        // while jobs is true.
        const bool jobs = name == "--jobs";
        const auto row = std::find_if(std::begin(kSuiteOptions), std::end(kSuiteOptions),
                                      [&](const SuiteOption& o) { return name == o.name; });
        if (row == std::end(kSuiteOptions) && !jobs) {
            error = "unknown option " + a + " for test";
            return false;
        }
        const bool takesValue = jobs || row->valueName != nullptr;
        if (!takesValue && hasValue) {
            error = name + " takes no value";
            return false;
        }
        // A missing attached value takes the next argument, even one that starts with a dash:
        // "--junit --quiet" writes JUnit to a file named --quiet.
        if (takesValue && !hasValue) {
            if (i + 1 == args.size()) {
                error = name + " needs " + (jobs ? "N" : row->valueName);
                return false;
            }
            value = args[++i];
        }
        if (!TakeOption(name, value, r, error)) return false;
    }
    // Checked after the loop, so options may come before or after the paths.
    if (r.paths.empty()) {
        error = "test needs a script or a folder of scripts";
        return false;
    }
    return true;
}

// The scripts the paths name: files as given, folders searched for *.qtr
// (subfolders too), each folder's sorted; a script named twice runs once.
bool CollectScripts(const std::vector<std::string>& paths, std::vector<std::string>& scripts,
                    std::string& error) {
    // seen holds weakly canonical forms, so "a.qtr" and "./a.qtr" are the same script, and the
    // spelling met first is the one run.
    std::vector<fs::path> seen;
    const auto add = [&](const fs::path& p) {
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(p, ec);
        if (std::find(seen.begin(), seen.end(), canonical) != seen.end()) return;
        seen.push_back(canonical);
        scripts.push_back(p.string());
    };
    for (const std::string& path : paths) {
        std::error_code ec;
        if (path == "-") {
            error = "test reads no script from standard input; qtr5-run - plays one as a session";
            return false;
        }
        // status with an error_code does not throw; a missing path reports not-found, and the
        // whole command is refused.
        const fs::file_status status = fs::status(path, ec);
        if (!fs::exists(status)) {
            error = "no such script or folder: " + path;
            return false;
        }
        if (!fs::is_directory(status)) {
            add(path);
            continue;
        }
        std::vector<fs::path> found;
        fs::recursive_directory_iterator it(path, ec), end;
        // increment(ec) stops the walk at the first unreadable entry, and ec then refuses the
        // command.
        for (; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".qtr" && it->is_regular_file(ec))
                found.push_back(it->path());
        if (ec) {
            error = "cannot read the folder " + path + ": " + ec.message();
            return false;
        }
        if (found.empty()) {
            error = "no .qtr scripts in the folder " + path;
            return false;
        }
        // Each folder's scripts are sorted on their own, while the paths keep their command-line
        // order.
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found) add(p);
    }
    return true;
}

// The suite's report: a section per script, failures first in each.
bool WriteSuitePage(const SuiteRequest& request, const std::vector<ScriptResult>& results,
                    const Coverage* coverage, std::string& error) {
    // One RunReport per script, its errors built from the same ErrorLines as JUnit and the
    // annotations.
    std::vector<RunReport> sections;
    for (const ScriptResult& r : results) {
        RunReport section;
        section.scripts = {r.path};
        section.status = r.status;
        section.failures = r.failures;
        if (r.status == kExitError)
            for (const std::string& line : ErrorLines(r)) section.errors += line + "\n";
        sections.push_back(std::move(section));
    }
    return WriteSuiteReport(request.reportDir, sections, coverage, error);
}

}  // namespace

namespace {

// The length of the UTF-8 sequence at `at` when it is a character XML may
// hold (not overlong, no surrogate, not U+FFFE or U+FFFF, at most U+10FFFF);
// 0 otherwise, and for a single byte.
std::size_t XmlCharacter(const std::string& text, std::size_t at) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    // The lead byte sets the length: 110xxxxx is 2, 1110xxxx 3 and 11110xxx 4. ASCII, continuation
    // bytes and any other lead give 0.
    const std::size_t n = (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || at + n > text.size()) return 0;
    // 0x7F >> n keeps the lead byte's payload bits: 0x1F for 2, 0x0F for 3, 0x07 for 4.
    uint32_t code = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        code = code << 6 | (next & 0x3F);
    }
    // Smallest code for each length, refusing overlong forms: C3 A9 decodes to 0xE9 and passes,
    // while C0 80 decodes to 0, below 0x80, and fails.
    const uint32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool fits = code >= lowest[n] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF) &&
                      code != 0xFFFE && code != 0xFFFF;
    return fits ? n : 0;
}

}  // namespace

// Valid multibyte characters are copied whole; everything else is taken one byte at a time.
// Newline and tab become character references, so they survive inside attribute values. A lone
// 0xFF byte becomes the four characters \xFF.
std::string XmlText(const std::string& text) {
    std::string s;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = XmlCharacter(text, i); n > 0) {
            s.append(text, i, n);
            i += n;
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(text[i++]);
        char hex[8];
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        case '\'': s += "&apos;"; break;
        case '\n': s += "&#10;"; break;
        case '\t': s += "&#9;"; break;
        default:
            // Besides C0 controls, this catches DEL (0x7F) and any high byte not part of a valid
            // sequence, so CR becomes \x0D.
            if (c < 0x20 || c >= 0x7F) {
                std::snprintf(hex, sizeof hex, "\\x%02X", c);
                s += hex;
            } else {
                s += static_cast<char>(c);
            }
        }
    }
    return s;
}

namespace {

// GitHub reads %XX escapes in a workflow command: the message needs %, CR
// and LF escaped, a property : and , as well.
std::string GithubEscaped(const std::string& text, bool property) {
    std::string s;
    for (const char c : text) {
        const bool escape =
            c == '%' || c == '\r' || c == '\n' || (property && (c == ':' || c == ','));
        if (!escape) {
            s += c;
            continue;
        }
        char hex[4];
        // hex holds "%XX" and its terminator: ':' in a property becomes %3A, ',' %2C, '%' %25, LF
        // %0A.
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        s += hex;
    }
    return s;
}

}  // namespace

std::string GithubMessage(const std::string& text) { return GithubEscaped(text, false); }
std::string GithubProperty(const std::string& text) { return GithubEscaped(text, true); }

namespace {

constexpr const char* kSuiteIntro =
    "qtr5-run test [OPTIONS] PATH... plays every script from program start on its own, as its "
    "own test, in parallel processes; a PATH is a script or a folder searched for *.qtr "
    "(subfolders too, in sorted order). Each script's lines print together, in the order "
    "given; then N passed, M failed (and K errors). Exit 0 only when all passed, 1 when some "
    "failed, 2 on an error.";

// `line` with `text` after it, words wrapped at 80 columns, further lines
// indented to `indent`.
std::string Wrapped(std::string line, const std::string& text, std::size_t indent) {
    constexpr std::size_t kWidth = 80;
    std::string s;
    std::istringstream words(text);
    bool first = true;
    // Greedy fill: a word goes on the current line unless it would pass column 80.
    for (std::string word; words >> word; first = false) {
        // The first word of a line is never moved, so a long head or a long word may still pass 80
        // columns.
        if (!first && line.size() + 1 + word.size() > kWidth) {
            s += line + "\n";
            line = std::string(indent, ' ');
            // After a break, no space goes between the indent and the next word; the loop's
            // increment clears the flag after each word.
            first = true;
        }
        line += (first ? "" : " ") + word;
    }
    return s + line + "\n";
}

// The options as a table kept as written: the help from column 21.
std::string OptionTable() {
    // Each head is padded, or cut, to 21 columns, and wrapped lines are indented to match, so the
    // help texts line up: "  -j N" gets fifteen spaces after it.
    constexpr std::size_t kIndent = 21;
    std::string s;
    for (const SuiteOption& o : kSuiteOptions) {
        std::string head =
            "  " + std::string(o.name) + (o.valueName ? std::string(" ") + o.valueName : "");
        head.resize(kIndent, ' ');
        s += Wrapped(head, o.help, kIndent);
    }
    return s;
}

}  // namespace

// The intro is unwrapped here; SuiteMain's --help output wraps it itself and adds a usage line.
std::string SuiteHelp() { return std::string(kSuiteIntro) + "\n\n" + OptionTable(); }

// Parse and collection errors return before anything is played. Otherwise every script runs, and
// the status is the worst of the scripts' results and the output files' writes.
int SuiteMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    SuiteRequest request;
    bool help = false;
    std::string error;
    if (!ParseSuite(args, request, help, error)) {
        err << "qtr5-run: " << error << "\nqtr5-run test --help tells more.\n";
        return kExitError;
    }
    if (help) {
        out << "usage: qtr5-run test [OPTIONS] PATH...\n"
            << Wrapped("", kSuiteIntro, 0) << "\n"
            << OptionTable();
        return kExitPassed;
    }
    std::vector<std::string> scripts;
    if (!CollectScripts(request.paths, scripts, error)) {
        err << "qtr5-run: " << error << "\n";
        return kExitError;
    }
    // A file that can never be written is refused before a long run is spent on it.
    for (const std::string* file : {&request.junit, &request.coveragePath}) {
        std::error_code ec;
        if (!file->empty() && fs::is_directory(*file, ec)) {
            err << "qtr5-run: cannot write " << *file << ": it is a folder\n";
            return kExitError;
        }
    }
    if (request.jobs == 0)
        request.jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    // The JUnit timestamp is taken once, before any script starts.
    const std::string timestamp = Timestamp();
    const auto start = std::chrono::steady_clock::now();

    // Started in order, printed in order as soon as every earlier one is done.
    std::vector<std::optional<ScriptResult>> results(scripts.size());
    std::vector<Child> running;
    std::size_t next = 0, printed = 0;
    // Prints from `printed` onward and stops at the first result not yet in, so a fast later
    // script waits for a slower earlier one: with results 0 and 2 in, only 0 prints.
    const auto print = [&] {
        for (; printed < results.size() && results[printed]; ++printed) {
            const ScriptResult& r = *results[printed];
            out << r.out;
            err << r.err;
            if (request.annotate) out << Annotations(r);
            out.flush();
            err.flush();
        }
    };
    // Runs until every result is printed. Each pass tops up the children, prints what is ready,
    // then waits on the running pipes.
    while (printed < results.size()) {
        while (running.size() < static_cast<std::size_t>(request.jobs) && next < scripts.size()) {
            std::optional<Child> child = Start(next, scripts[next], request, error);
            // A script whose child cannot start gets an error result at once, carrying the reason,
            // and the rest carry on.
            if (!child) {
                ScriptResult r;
                r.path = scripts[next];
                r.err = "qtr5-run: " + error + "\n";
                results[next] = r;
                ++next;
                continue;
            }
            running.push_back(std::move(*child));
            ++next;
        }
        print();
        // With nothing running, every remaining result is already in, so the next pass's print
        // ends the loop.
        if (running.empty()) continue;
        std::vector<pollfd> fds;
        // Every running pipe is read as data arrives, so no child is left blocked on a full pipe
        // while the parent waits on another; the timeout of -1 waits with no limit.
        for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
        // Should poll itself fail, plain reads still get every child's end, one at a time.
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
            for (pollfd& p : fds) p.revents = POLLIN;
        // Walks backwards so erasing entry i does not shift the entries still to visit; fds and
        // running share indices, and after an interrupted poll every revents is still 0.
        for (std::size_t i = fds.size(); i-- > 0;) {
            if (fds[i].revents == 0) continue;
            char buffer[65536];
            // Up to 64 KiB a read, so a large result arrives over many passes.
            const ssize_t n = read(running[i].fd, buffer, sizeof buffer);
            // An interrupted read is tried again on a later pass.
            if (n < 0 && errno == EINTR) continue;
            if (n > 0) {
                running[i].bytes.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            // End of file or a read error means the child is done: Finish closes its pipe, reaps
            // it and decodes it.
            results[running[i].index] = Finish(running[i], scripts[running[i].index]);
            running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    std::vector<ScriptResult> done;
    int passed = 0, failed = 0, errors = 0;
    // Every entry is set by now, since the loop ran until each one was printed.
    for (const std::optional<ScriptResult>& r : results) {
        done.push_back(*r);
        passed += r->status == kExitPassed;
        failed += r->status == kExitFailed;
        errors += r->status == kExitError;
    }
    // An error outweighs failures, and failures outweigh passes.
    int status = errors ? kExitError : failed ? kExitFailed : kExitPassed;
    // The closing count goes to err even under --quiet, with "error" singular for one.
    err << passed << " passed, " << failed << " failed";
    if (errors) err << ", " << errors << (errors == 1 ? " error" : " errors");
    err << "\n";

    std::optional<Coverage> coverage;
    if (!request.coveragePath.empty()) {
        coverage.emplace();
        // Each script's coverage is decoded and merged; one that is empty or does not decode adds
        // nothing.
        for (const ScriptResult& r : done) {
            Coverage one;
            if (!r.coverage.empty() && one.Decode(r.coverage)) coverage->Add(one);
        }
        // Json is given the number of scripts along with the merged coverage.
        if (!WriteWholeFile(request.coveragePath, coverage->Json(static_cast<int>(done.size())),
                            true, error)) {
            err << "qtr5-run: " << error << "\n";
            status = kExitError;
        }
    }
    // Each output file is attempted even after another has failed, and any failure makes the
    // status an error.
    if (!request.junit.empty() &&
        !WriteWholeFile(request.junit, JunitXml(done, seconds, timestamp), true, error)) {
        err << "qtr5-run: " << error << "\n";
        status = kExitError;
    }
    if (!request.reportDir.empty() &&
        !WriteSuitePage(request, done, coverage ? &*coverage : nullptr, error)) {
        err << "qtr5-run: " << error << "\n";
        status = kExitError;
    }
    return status;
}
