/*
 * Reads the qtr5-run command line and picks one path: a leading test hands the rest to the suite
 * runner, --help, --man and --version print and exit, --serve runs the control protocol on
 * standard input and output, --unused-goldens lists goldens, and otherwise the scripts are read
 * and run. Options come from one table, kOptions, whose rows both store a value into a Request and
 * give --help and the manual page their option list through Program. Frame hashes and the GIF
 * attach to RunOptions::frameShown, and a report tees the error stream. All checks on option
 * values and combinations come before any script is read.
 */
#include "run/cli.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "frames/disk_files.h"
#include "frames/files.h"
#include "frames/gif.h"
#include "run/report.h"
#include "run/serve.h"
#include "run/suite.h"
#include "scenario/script.h"
#include "usage/program_help.h"

// The project's version, given by the build; a build without it says so.
#include "version.h"

namespace {

// For -, the whole of standard input is taken and no directory is set; for a path, dir is its
// parent directory, which is empty for a bare file name. A failed read puts the reason in error
// and returns false.
bool ReadScript(const std::string& arg, std::istream& in, ScriptSource& script,
                std::string& error) {
    if (arg == "-") {
        script.name = "<stdin>";
        script.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    script.name = arg;
    script.dir = std::filesystem::path(arg).parent_path().string();
    std::string why;
    if (ReadWholeFile(arg, script.text, why)) return true;
    error = "cannot read " + arg + ": " + why;
    return false;
}

// Copies what is written to two streams: the report keeps the errors the
// terminal shows.
class TeeBuf : public std::streambuf {
public:
    TeeBuf(std::ostream& a, std::ostream& b) : a_(a), b_(b) {}

protected:
    int overflow(int c) override {
        // An eof argument carries no character: nothing is written, and a non-eof value reports
        // success.
        if (c == traits_type::eof()) return traits_type::not_eof(c);
        const char ch = static_cast<char>(c);
        a_.write(&ch, 1);
        b_.write(&ch, 1);
        return c;
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        // No buffer is set, so blocks pass straight through to both streams in written order; n is
        // returned whatever either stream does.
        a_.write(s, n);
        b_.write(s, n);
        return n;
    }

private:
    std::ostream& a_;
    std::ostream& b_;
};

int RunWithReport(const std::vector<ScriptSource>& scripts, RunOptions options,
                  const std::string& dir, std::ostream& out, std::ostream& err) {
    RunReport report;
    for (const ScriptSource& s : scripts) report.scripts.push_back(s.name);
    std::ostringstream said;
    TeeBuf tee(err, said);
    std::ostream both(&tee);
    // RunScripts fills in the failures and writes its errors through the tee, so the terminal and
    // the saved text get the same lines.
    report.status = RunScripts(scripts, options, out, both, &report.failures);
    // The error text is kept only for a run stopped by an error, where it explains the stop.
    if (report.status == kExitError) report.errors = said.str();
    std::string error;
    // A report that cannot be written turns any run status into kExitError.
    if (!WriteReport(dir, report, error)) {
        err << "qtr5-run: " << error << "\n";
        return kExitError;
    }
    return report.status;
}

// Goldens in `dir` (not the runner's own .actual.pbm) that no script names.
int ListUnusedGoldens(const std::string& dir, const std::vector<ScriptSource>& scripts,
                      std::ostream& out, std::ostream& err) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        err << "qtr5-run: " << dir << " is not a directory\n";
        return kExitError;
    }
    std::vector<fs::path> used;
    bool ok = true;
    for (const ScriptSource& s : scripts) {
        std::vector<std::string> paths;
        // The call comes before && ok, so every script is still checked and its paths gathered
        // after one fails.
        ok = GoldenPaths(s, paths, err) && ok;
        // weakly_canonical on both sides lets a golden named through ../ or a relative path match
        // its directory entry.
        for (const std::string& p : paths) used.push_back(fs::weakly_canonical(p, ec));
    }
    if (!ok) return kExitError;
    std::vector<std::string> unused;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        const std::string name = e.path().filename().string();
        // Skips anything that is not a regular .pbm file, and names like a.actual.pbm that end in
        // the runner's 11-character .actual.pbm.
        if (!e.is_regular_file() || e.path().extension() != ".pbm" ||
            (name.size() > 11 && name.compare(name.size() - 11, 11, ".actual.pbm") == 0))
            continue;
        if (std::find(used.begin(), used.end(), fs::weakly_canonical(e.path(), ec)) == used.end())
            unused.push_back(e.path().string());
    }
    // Directory order is unspecified; sorting makes the list the same on every run.
    std::sort(unused.begin(), unused.end());
    for (const std::string& u : unused) out << u << "\n";
    // 1 when any golden is unused, 0 when none is.
    return unused.empty() ? kExitPassed : kExitFailed;
}

// A whole number from `low` to `high`, nothing else in the text.
bool ParseWhole(const std::string& text, int low, int high, int& value) {
    // Six digits at most keeps stoi within int; no sign or space passes, so -1 and ' 2' fail
    // before the range is checked, while 0012 reads as 12.
    if (text.empty() || text.size() > 6 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // value is set even when it then falls outside low to high and false is returned.
    value = std::stoi(text);
    return value >= low && value <= high;
}

// style keeps GifStyle's defaults unless --gif-scale sets its scale; speed 1 plays at simulated
// time.
struct GifRequest {
    std::string path;
    GifStyle style;
    int speed = 1;
};

// A GIF that cannot be written is refused before a long run is wasted on it.
bool GifPathUsable(const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    // Only two things are checked: the path is not a directory, and its parent, if it names one,
    // exists. Filesystem errors go to ec and read as not a directory.
    if (fs::is_directory(path, ec))
        error = "cannot write " + path + ": it is a directory";
    else if (!parent.empty() && !fs::is_directory(parent, ec))
        error = "cannot write " + path + ": no such directory " + parent.string();
    return error.empty();
}

// Runs the scripts as `run` does, recording the frames shown on a clock
// `speed` times faster into a GIF as they come, so a run of any length takes
// no more memory. A run stopped by an error gets no GIF: it would show only
// part of the story.
int RunWithGif(const GifRequest& gif, RunOptions options,
               const std::function<int(const RunOptions&)>& run, std::ostream& err) {
    GifRecorder recorder(gif.path, gif.style);
    int64_t endMs = 0;
    // Simulated microseconds to GIF milliseconds, sped up: at speed 10, usPerMs is 10000, so a
    // frame shown at 2,500,000 us lands at 250 ms.
    const int64_t usPerMs = 1000 * static_cast<int64_t>(gif.speed);
    // An earlier frameShown, such as the hash collector, is kept and called first. Both lambdas
    // capture locals by reference, which holds because run returns before they go out of scope.
    const auto before = options.frameShown;
    options.frameShown = [&](const uint8_t* frame, int64_t nowUs) {
        if (before) before(frame, nowUs);
        recorder.Present(frame, nowUs / usPerMs);
    };
    // endMs stays 0 if the run never reports its end.
    options.ended = [&](int64_t nowUs) { endMs = nowUs / usPerMs; };
    const int status = run(options);
    if (status == kExitError) {
        err << "qtr5-run: " << gif.path << " not written: the run stopped at an error\n";
        return status;
    }
    if (recorder.Empty()) {
        err << "qtr5-run: " << gif.path << " not written: no frame was shown (is there an on?)\n";
        return kExitError;
    }
    std::string error;
    if (!recorder.Finish(endMs, error)) {
        err << "qtr5-run: " << error << "\n";
        return kExitError;
    }
    return status;
}

// Everything the command line asks for.
struct Request {
    RunOptions options;
    std::string reportDir, unusedDir, hashesPath;
    GifRequest gif;
    // Scale and speed stay text until every option is read, so they can be refused without --gif
    // and checked in one place.
    std::optional<std::string> gifScale, gifSpeed;
    bool help = false;
    bool version = false;
    bool man = false;
    bool serve = false;
    int given = 0;  // options, for --serve, which goes alone
};

// One row per long option: the parser finds it by name, Program lists it, and apply stores the
// value.
struct OptionRow {
    const char* name;       // without the dashes
    const char* valueName;  // nullptr: a switch without a value
    const char* help;
    // False with `error` set when the value cannot be taken.
    bool (*apply)(Request&, const std::string& value, std::string& error);
};

// An empty name would quietly mean no report, no GIF or the current
// directory: refused instead.
bool Named(const char* option, const char* what, const std::string& value, std::string& slot,
           std::string& error) {
    // E.g. --report= or --report '' reaches here with an empty value.
    if (value.empty()) {
        error = std::string(option) + " needs a " + what + ", not an empty name";
        return false;
    }
    slot = value;
    return true;
}

// The options, in the order --help and the manual page list them.
const OptionRow kOptions[] = {
    {"quiet", nullptr, "no progress or summary lines (echo and dumps still print)",
     [](Request& r, const std::string&, std::string&) { return r.options.quiet = true; }},
    {"update-goldens", nullptr,
     "expect-frame rewrites a golden whose dots changed (or a missing one) and passes; equal "
     "goldens are left alone",
     [](Request& r, const std::string&, std::string&) { return r.options.updateGoldens = true; }},
    {"report", "DIR",
     "writes DIR/index.html: every failure, each failed frame as expected, actual and "
     "difference pictures",
     [](Request& r, const std::string& v, std::string& e) {
         return Named("--report", "DIR", v, r.reportDir, e);
     }},
    {"gif", "FILE",
     "writes an animated GIF of every frame shown, each lasting its simulated time, from the "
     "first frame to the end",
     [](Request& r, const std::string& v, std::string& e) {
         return Named("--gif", "FILE", v, r.gif.path, e);
     }},
    {"gif-scale", "N", "each dot N x N pixels in the GIF: 1, 2 (default), 4 or 8",
     [](Request& r, const std::string& v, std::string&) {
         // Only kept as text here; RunnerMain checks it after every option is read.
         r.gifScale = v;
         return true;
     }},
    {"gif-speed", "N",
     "the GIF plays N times faster than simulated time (1 to 1000, default 1); frames shorter "
     "than 20 ms then merge",
     [](Request& r, const std::string& v, std::string&) {
         r.gifSpeed = v;
         return true;
     }},
    {"frame-hashes", "FILE",
     "writes a hash of every frame shown to FILE, one a line (16 hex digits), to compare two "
     "hosts' runs frame by frame",
     [](Request& r, const std::string& v, std::string& e) {
         return Named("--frame-hashes", "FILE", v, r.hashesPath, e);
     }},
    {"unused-goldens", "DIR",
     "runs nothing: lists the .pbm files in DIR that no SCRIPT's expect-frame names; exit 1 if "
     "there are any",
     [](Request& r, const std::string& v, std::string& e) {
         return Named("--unused-goldens", "DIR", v, r.unusedDir, e);
     }},
    {"session", nullptr,
     "the scripts as one continued session, state, time and counts carrying over (also "
     "without it; see qtr5-run test for scripts on their own)",
     [](Request&, const std::string&, std::string&) { return true; }},
    {"serve", nullptr,
     "runs no SCRIPT: serves the control protocol on standard input and output, one JSON "
     "request a line (docs/protocol.md)",
     [](Request& r, const std::string&, std::string&) { return r.serve = true; }},
    {"help", nullptr, "print the options and exit",
     [](Request& r, const std::string&, std::string&) { return r.help = true; }},
    {"version", nullptr, "the program's name and version",
     [](Request& r, const std::string&, std::string&) { return r.version = true; }},
};

// What --help and the manual page say, the options from the table above.
ProgramHelp Program() {
    // Built on each call; the options it lists are the rows of kOptions, the same table the parser
    // searches.
    ProgramHelp p;
    p.name = "qtr5-run";
    p.summary = "run the QTR-5 instrument from scenario scripts, without a window";
    p.synopsis = {
        "[--quiet] [--update-goldens] [--report DIR] SCRIPT...",
        "--unused-goldens DIR SCRIPT...",
        "--gif FILE.gif [--gif-scale N] [--gif-speed N] SCRIPT...",
        "test [OPTIONS] PATH...",
        "--serve",
    };
    p.description =
        "Runs the instrument without a window, driven by scenario scripts (- reads standard "
        "input). Several scripts run one after another in one program: state, time and counts "
        "carry over, as if they were one script (--session says so explicitly); callers that "
        "split a story into scripts rely on that. Every script is checked before anything "
        "runs. qtr5-run test runs each script on its own instead.";
    // A switch gets an empty value name.
    for (const OptionRow& row : kOptions)
        p.options.push_back(
            {std::string("--") + row.name, row.valueName ? row.valueName : "", row.help});
    p.sections = {
        {"Suites", SuiteHelp()},
        {"Commands", std::string("One a line; a # that begins a word starts a comment.\n\n")
                         .append(CommandSummary())},
        {"Names for set, expect and dump state",
         "  every instrument field: qnh, menuTimeout, logHours[3], frameBuffer[911], ...\n"
         "  commLine \"text\" (\"\" for empty); currentScreen, returnScreen: ScreenMain, ..., "
         "null\n"
         "  window (expect only): lamp bright|dark, power off|splash|running, commLines,\n"
         "  asiSlider, altSlider, asiLabel, altLabel (text), calibrate on|off, keyFast on|off,\n"
         "  passes, splashFrames, hooks.NAME (calls since program start, e.g.\n"
         "  hooks.SaveSettings). Text, screens and words compare only with == and !=.\n"},
        {"Time",
         "run and tick move the clock (step and pass do not). Timer ticks fall on every "
         "multiple of 100 ms, and tick moves the clock to the next; after ON, splash frames come "
         "every 40 ms and main-loop passes PACE "
         "a second (1 to 1000, default 10): the same pacing as the window. A tick goes before a "
         "step due at the same instant."},
        {"Files",
         "Files named in a script are relative to the script's directory (for -, the current "
         "one). Messages name SCRIPT:LINE."},
        {"Exit status",
         "0 every expectation held; 1 some failed (the script goes on); 2 a script error "
         "(nothing runs) or a run-time error (the run stops there).\n\n"
         "The full description is docs/scenarios.md in the source tree."},
    };
    p.seeAlso = {"qtr5(1)"};
    return p;
}

}  // namespace

int RunnerMain(int argc, const char* const* argv, std::istream& in, std::ostream& out,
               std::ostream& err) {
    // A suite has its own command line.
    if (argc > 1 && std::string(argv[1]) == "test")
        return SuiteMain(std::vector<std::string>(argv + 2, argv + argc), out, err);
    // files lives on this frame and options.files points at it; every run below, and Serve,
    // returns before it goes.
    DiskFiles files;
    Request request;
    request.options.files = &files;
    std::vector<std::string> args;
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // A lone - is standard input, a script like any word not starting with -; after -- every
        // word is a script.
        if (optionsEnd || a == "-" || a.rfind("-", 0) != 0) {
            args.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnd = true;
            continue;
        }
        // --name=value is --name value, as in qtr5.
        const std::size_t eq = a.find('=');
        // -h is the only short form; any other single-dash word lacks the -- prefix and is refused
        // below as unknown.
        const std::string option = a == "-h" ? "--help" : a.substr(0, eq);
        // The manual page, made by the build from the table as --help is.
        if (a == "--man") {
            // Parsing stops here, so nothing after --man is read or checked.
            request.man = true;
            break;
        }
        const auto row =
            std::find_if(std::begin(kOptions), std::end(kOptions), [&](const OptionRow& r) {
                return option.starts_with("--") && option.substr(2) == r.name;
            });
        if (option.rfind("--", 0) != 0 || row == std::end(kOptions)) {
            err << "qtr5-run: unknown option " << a << "\n" << UsageText(Program());
            return kExitError;
        }
        std::string value;
        // A switch refuses =value. A valued option takes what follows =, possibly empty, or else
        // the next word whatever it looks like, so --gif --quiet names the file --quiet.
        if (row->valueName == nullptr) {
            if (eq != std::string::npos) {
                err << "qtr5-run: " << option << " takes no value\n" << UsageText(Program());
                return kExitError;
            }
        } else if (eq != std::string::npos) {
            value = a.substr(eq + 1);
        } else if (i + 1 < argc) {
            value = argv[++i];
        } else {
            // N gets an, while DIR and FILE get a.
            err << "qtr5-run: " << option << " needs " << (row->valueName[0] == 'N' ? "an " : "a ")
                << row->valueName << "\n"
                << UsageText(Program());
            return kExitError;
        }
        // Counted before apply and including --serve itself, so --serve alone leaves given at 1.
        ++request.given;
        if (std::string error; !row->apply(request, value, error)) {
            err << "qtr5-run: " << error << "\n";
            return kExitError;
        }
        // --help and --version answer at once, whatever follows them.
        if (request.help || request.version) break;
    }
    // At most one of help, version and man is ever set, since each ends the parse as soon as it is
    // seen.
    if (request.help) {
        out << HelpText(Program());
        return kExitPassed;
    }
    if (request.man) {
        out << ManPage(Program(), QTR5_VERSION);
        return kExitPassed;
    }
    if (request.version) {
        out << "qtr5-run " QTR5_VERSION "\n";
        return kExitPassed;
    }
    if (request.serve) {
        // Another option or any script given with --serve is refused.
        if (request.given > 1 || !args.empty()) {
            err << "qtr5-run: --serve goes alone: the client's requests say what to run\n";
            return kExitError;
        }
        return Serve(in, out, files);
    }
    if (args.empty()) {
        err << UsageText(Program()) << "qtr5-run --help tells more.\n";
        return kExitError;
    }
    // Standard input can feed only one ReadScript: two or more lone - are refused.
    if (std::count(args.begin(), args.end(), "-") > 1) {
        err << "qtr5-run: standard input (-) can be read only once\n";
        return kExitError;
    }
    // When both are given without --gif, only --gif-scale is named.
    if (request.gif.path.empty() && (request.gifScale || request.gifSpeed)) {
        err << "qtr5-run: " << (request.gifScale ? "--gif-scale" : "--gif-speed")
            << " needs --gif FILE.gif\n";
        return kExitError;
    }
    // ParseWhole keeps 1 to 8; scale & (scale - 1) is 0 only for powers of two, so 3, 5, 6 and 7
    // are refused: 6 & 5 is 4.
    if (request.gifScale && (!ParseWhole(*request.gifScale, 1, 8, request.gif.style.scale) ||
                             (request.gif.style.scale & (request.gif.style.scale - 1)) != 0)) {
        err << "qtr5-run: --gif-scale must be 1, 2, 4 or 8, not " << *request.gifScale << "\n";
        return kExitError;
    }
    if (request.gifSpeed && !ParseWhole(*request.gifSpeed, 1, 1000, request.gif.speed)) {
        err << "qtr5-run: --gif-speed must be a whole number from 1 to 1000, not "
            << *request.gifSpeed << "\n";
        return kExitError;
    }
    if (!request.gif.path.empty() && !request.unusedDir.empty()) {
        err << "qtr5-run: --gif and --unused-goldens do not go together: the second runs nothing\n";
        return kExitError;
    }
    // Checked before any script is read, so a bad GIF path costs no run.
    if (std::string error; !request.gif.path.empty() && !GifPathUsable(request.gif.path, error)) {
        err << "qtr5-run: " << error << "\n";
        return kExitError;
    }
    // Every script is read before anything runs; the first unreadable one ends with kExitError,
    // and nothing runs.
    std::vector<ScriptSource> scripts(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string error;
        if (!ReadScript(args[i], in, scripts[i], error)) {
            err << "qtr5-run: " << error << "\n";
            return kExitError;
        }
    }
    // --unused-goldens needs the scripts only for their golden paths; nothing runs.
    if (!request.unusedDir.empty()) return ListUnusedGoldens(request.unusedDir, scripts, out, err);
    // Takes the options as a parameter so RunWithGif can pass its own copy with the recorder's
    // hooks added.
    auto run = [&](const RunOptions& o) {
        return request.reportDir.empty() ? RunScripts(scripts, o, out, err)
                                         : RunWithReport(scripts, o, request.reportDir, out, err);
    };
    std::string hashes;
    // Set before the GIF wrapper copies the options; that copy keeps this hook and calls it before
    // recording.
    if (!request.hashesPath.empty())
        request.options.frameShown = [&](const uint8_t* frame, int64_t) {
            hashes += FrameHash(frame) + "\n";
        };
    const int status = request.gif.path.empty()
                           ? run(request.options)
                           : RunWithGif(request.gif, request.options, run, err);
    // The hashes file is written whatever the run's status, and a failure to write it replaces
    // that status with kExitError.
    if (std::string error;
        !request.hashesPath.empty() && !WriteWholeFile(request.hashesPath, hashes, false, error)) {
        err << "qtr5-run: " << error << "\n";
        return kExitError;
    }
    return status;
}
