/*
 * Turns the window program's arguments into WindowOptions, or into text to print and an exit
 * status to return. Each option is one row of a table holding its name, its value's name, its help
 * text and a function that applies the value. The same table feeds --help and the manual page, so
 * a new row shows up in both. ParseWindowOptions walks the arguments left to right, works out how
 * each row's value is taken, applies it, and then checks how the options combine. DisplayAvailable
 * and NoDisplayMessage let main refuse to start before Qt is started when no display can be
 * opened.
 */
#include "app/options.h"

#include <algorithm>
#include <functional>

#include "app/control_server.h"
#include "app/pace.h"
#include "fly/inverse.h"
#include "usage/program_help.h"
#include "version.h"

namespace {

// The help below names the sliders' end as text.
static_assert(kSliderMax == 4096);
// 24 × 60 × 60 × 1000 ms is the upper bound for --quit-after, which also keeps the value well
// inside int.
constexpr int kMaxQuitAfterMs = 86400000;  // a day

// A whole decimal number from min to max; else why not, naming the option.
bool WholeNumber(const QString& option, const QString& value, int min, int max, int& out,
                 QString& error) {
    const QString range = QStringLiteral(" (%1 to %2)").arg(min).arg(max);
    // Only ASCII digits pass, so a sign, a space or "+5" is refused here with the "whole number"
    // message before toLongLong ever sees it.
    const bool digits = !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
    if (!digits) {
        error = QStringLiteral("--%1 takes a whole number%2, not '%3'")
                    .arg(option, range, value.left(40));
        return false;
    }
    bool ok = false;
    // A value longer than 12 characters is treated as out of range without being parsed, so
    // toLongLong cannot overflow; with -1 and ok still false, the check below refuses it.
    const qlonglong n = value.size() > 12 ? -1 : value.toLongLong(&ok);
    if (!ok || n < min || n > max) {
        error = QStringLiteral("--%1 %2 is out of range%3").arg(option, value.left(40), range);
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// A scenario file for `option`, given once.
bool OneScenario(const QString& option, const QString& what, const QString& value, QString& slot,
                 QString& error) {
    if (value.isEmpty()) {
        error = QStringLiteral("--%1 needs a scenario file").arg(option);
        return false;
    }
    // The slot is filled once: a second --play, or a second --demo, is refused, and both names are
    // quoted, each cut to 40 characters.
    if (!slot.isEmpty()) {
        error = QStringLiteral("one %1 at a time: '%2' and '%3'")
                    .arg(what, slot.left(40), value.left(40));
        return false;
    }
    slot = value;
    return true;
}

struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a switch without a value
    const char* help;
    // apply receives the options to fill, the value (empty for a switch) and an error to set; when
    // it returns false, the whole command line is refused with that error.
    std::function<bool(WindowOptions&, const QString& value, QString& error)> apply;
    // The value may be left out (then "" is applied); it is the next
    // argument only when that is no option and no scenario.
    bool valueOptional = false;
};

// One row an option: later options slot in here.
const std::vector<OptionRow>& Rows() {
    // A function-local static, built on the first call and then shared by parsing, --help and the
    // manual page.
    static const std::vector<OptionRow> rows = {
        {"pace", "N", "passes per second: 1, 2, 5, 10, 20, 50, or 0 for unpaced (10)",
         [](WindowOptions& o, const QString& v, QString& e) {
             int pace = 0;
             // WholeNumber catches non-digits and values past 50; the list check then catches
             // in-range values that are not a pace, such as 3. Both get this one message, which
             // replaces WholeNumber's.
             if (!WholeNumber(QStringLiteral("pace"), v, 0, 50, pace, e) ||
                 std::find(kPaces.begin(), kPaces.end(), pace) == kPaces.end()) {
                 e = QStringLiteral("--pace takes 1, 2, 5, 10, 20, 50 or 0, not '%1'")
                         .arg(v.left(40));
                 return false;
             }
             o.pace = pace;
             o.paceGiven = true;
             return true;
         }},
        {"reset-settings", nullptr,
         "forget the pace and the window settings kept from earlier runs",
         [](WindowOptions& o, const QString&, QString&) { return o.resetSettings = true; }},
        {"on", nullptr, "press ON at start",
         [](WindowOptions& o, const QString&, QString&) { return o.powerOn = true; }},
        {"altitude", "N", "altitude slider position, 0 to 4096",
         [](WindowOptions& o, const QString& v, QString& e) {
             return WholeNumber(QStringLiteral("altitude"), v, 0, kSliderMax, o.altitude, e);
         }},
        {"airspeed", "N", "airspeed slider position, 0 to 4096",
         [](WindowOptions& o, const QString& v, QString& e) {
             return WholeNumber(QStringLiteral("airspeed"), v, 0, kSliderMax, o.airspeed, e);
         }},
        {"quit-after", "MS", "close after MS milliseconds and print the measured passes/s",
         [](WindowOptions& o, const QString& v, QString& e) {
             return WholeNumber(QStringLiteral("quit-after"), v, 0, kMaxQuitAfterMs, o.quitAfterMs,
                                e);
         }},
        {"screenshot", "FILE",
         "save the window as an image on closing (with --quit-after, default 3000 ms)",
         [](WindowOptions& o, const QString& v, QString& e) {
             // Reached with an empty value only as "--screenshot=", because a missing value after
             // the option is refused before apply is called.
             if (v.isEmpty()) {
                 e = QStringLiteral("--screenshot needs a file name");
                 return false;
             }
             o.screenshot = v;
             return true;
         }},
        {"play", "FILE", "play the scenario FILE in the window (or give FILE.qtr alone)",
         [](WindowOptions& o, const QString& v, QString& e) {
             return OneScenario(QStringLiteral("play"), QStringLiteral("scenario"), v, o.play, e);
         }},
        {"speed", "N|max", "scenario speed: 1, 2, 4, 8 or 16 times real time, or max (1)",
         [](WindowOptions& o, const QString& v, QString& e) {
             static const char* const speeds[] = {"1", "2", "4", "8", "16", "max"};
             for (const char* speed : speeds)
                 if (v == QLatin1String(speed)) {
                     // "max" is stored as speed 0; the others can go through toInt because only
                     // the listed digit strings reach this line.
                     o.speed = v == QLatin1String("max") ? 0 : v.toInt();
                     return true;
                 }
             e = QStringLiteral("--speed takes 1, 2, 4, 8, 16 or max, not '%1'").arg(v.left(40));
             return false;
         }},
        {"exit", nullptr, "close when the scenario ends, with qtr5-run's exit status",
         [](WindowOptions& o, const QString&, QString&) { return o.exitAtEnd = true; }},
        {"demo", "FILE",
         "play the scenario FILE over and over, until a key or a click gives the instrument "
         "to the user",
         [](WindowOptions& o, const QString& v, QString& e) {
             return OneScenario(QStringLiteral("demo"), QStringLiteral("demo"), v, o.demo, e);
         }},
        {"fullscreen", nullptr, "with --demo: show it on the LCD window in full screen",
         [](WindowOptions& o, const QString&, QString&) { return o.fullScreen = true; }},
        {"control", "[SOCKET]",
         "serve the control protocol on the local socket SOCKET, mode 0600 (default "
         "$XDG_RUNTIME_DIR/qtr5.sock)",
         [](WindowOptions& o, const QString& v, QString& e) {
             // With no value, ControlServer::defaultPath supplies the path; when it returns an
             // empty path, the error it set gets the option's name in front.
             o.control = v.isEmpty() ? ControlServer::defaultPath(e) : v;
             if (!o.control.isEmpty()) return true;
             e = QStringLiteral("--control: ") + e;
             return false;
         },
         true},
    };
    return rows;
}

// What --help and the manual page say, the options from the table above.
ProgramHelp Program() {
    ProgramHelp p;
    p.name = "qtr5";
    p.summary = "the QTR-5 simulator window";
    p.synopsis = {"[OPTION]... [FILE.qtr]"};
    p.description =
        "The QTR-5 simulator window: the instrument's LCD, its keys, knob and alarm lamp, and "
        "sliders for its two pressure sensors. A scenario file named alone (FILE.qtr) is played "
        "as with --play.";
    // Rows are listed in table order, followed by the options that ParseWindowOptions handles by
    // itself.
    for (const OptionRow& row : Rows())
        p.options.push_back(
            {std::string("--") + row.name, row.valueName ? row.valueName : "", row.help});
    p.options.push_back({"-platform", "NAME", "Qt's platform, e.g. offscreen"});
    p.options.push_back({"--help", "", "print the options and exit"});
    p.options.push_back({"--version", "", "the program's version"});
    p.sections = {{"Exit status",
                   "With --exit, the status is the scenario's: 0 every expectation held, 1 some "
                   "failed, 2 a script error. Without it: 0 closed normally; 1 an error ended it; "
                   "2 a bad command line or no display."}};
    p.seeAlso = {"qtr5-run(1)"};
    return p;
}

QString Usage() { return QString::fromStdString(UsageText(Program())); }

// Status 2 is "a bad command line" in the exit-status section; the reason, the usage and a pointer
// to --help go to standard error, and run stays false.
ParsedCommandLine Refuse(const QString& why) {
    ParsedCommandLine p;
    p.status = 2;
    p.err = QStringLiteral("qtr5: ") + why + QStringLiteral("\n") + Usage() +
            QStringLiteral("qtr5 --help tells more.\n");
    return p;
}

}  // namespace

ParsedCommandLine ParseWindowOptions(const QStringList& args) {
    ParsedCommandLine p;
    // --help, --man and --version return as soon as they are reached, so "qtr5 --help --bogus"
    // prints the help, while "qtr5 --bogus --help" is refused.
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            p.out = QString::fromStdString(HelpText(Program()));
            return p;
        }
        // The manual page, made by the build from the table as --help is.
        if (a == QLatin1String("--man")) {
            p.out = QString::fromStdString(ManPage(Program(), QTR5_VERSION));
            return p;
        }
        if (a == QLatin1String("--version")) {
            p.out = QStringLiteral("qtr5 " QTR5_VERSION "\n");
            return p;
        }
        if (a == QLatin1String("-platform")) {
            // Spelled with one dash; its value is always the next argument, even one that starts
            // with "-".
            if (i + 1 == args.size()) return Refuse(QStringLiteral("-platform needs a NAME"));
            p.options.platform = args[++i];
            continue;
        }
        // One scenario may be named alone, as a file manager opens it.
        if (!a.startsWith(QLatin1Char('-')) && a.endsWith(QLatin1String(".qtr")) &&
            p.options.play.isEmpty()) {
            p.options.play = a;
            continue;
        }
        if (!a.startsWith(QLatin1String("--")))
            return Refuse(QStringLiteral("unexpected argument '%1'").arg(a.left(40)));
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // The name is the text between "--" and the first "=", or everything after "--" when there
        // is no "="; for "--pace=5", eq is 6, name "pace" and value "5".
        const QString name = a.mid(2, eq < 0 ? -1 : eq - 2);
        const auto row = std::find_if(Rows().begin(), Rows().end(), [&name](const OptionRow& r) {
            return name == QLatin1String(r.name);
        });
        if (row == Rows().end())
            return Refuse(QStringLiteral("unknown option '%1'").arg(a.left(40)));
        QString value;
        if (row->valueName == nullptr) {
            if (eq >= 0) return Refuse(QStringLiteral("--%1 takes no value").arg(name));
        } else if (eq >= 0) {
            value = a.mid(eq + 1);
            // For an optional value, "--control=" is refused, because an empty value stands for
            // the default. A required value written as "--x=" reaches apply empty.
            if (value.isEmpty() && row->valueOptional)
                return Refuse(QStringLiteral("--%1= needs a value; leave out the = for the default")
                                  .arg(name));
        } else if (row->valueOptional) {
            // An optional value takes the next argument only if it neither starts with "-" nor
            // ends in .qtr. So "--control game.qtr" uses the default socket and plays game.qtr.
            if (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1Char('-')) &&
                !args[i + 1].endsWith(QLatin1String(".qtr")))
                value = args[++i];
        } else if (i + 1 < args.size()) {
            // A required value takes the next argument whatever it is: "--altitude --on" hands
            // "--on" to WholeNumber, which refuses it.
            value = args[++i];
        } else {
            return Refuse(QStringLiteral("--%1 needs a value (%2)").arg(name, row->valueName));
        }
        QString error;
        if (!row->apply(p.options, value, error)) return Refuse(error);
    }
    // The combination checks run after every argument has been read, so the order of options on
    // the line does not change them.
    if (!p.options.demo.isEmpty() && !p.options.play.isEmpty())
        return Refuse(QStringLiteral("a demo and a scenario to play do not go together: '%1' "
                                     "and '%2'")
                          .arg(p.options.demo.left(40), p.options.play.left(40)));
    if (p.options.fullScreen && p.options.demo.isEmpty())
        return Refuse(QStringLiteral("--fullscreen goes with a demo (--demo FILE)"));
    if (p.options.exitAtEnd && p.options.play.isEmpty())
        return Refuse(QStringLiteral("--exit needs a scenario to play (--play FILE)"));
    // A scenario or a demo starts from the window as created, so presetting power or a slider is
    // refused; for example, "--play f.qtr --on" exits with status 2.
    if (!p.options.play.isEmpty() || !p.options.demo.isEmpty()) {
        // A scenario starts from the window as created.
        const struct {
            bool given;
            const char* name;
        } starts[] = {{p.options.powerOn, "--on"},
                      {p.options.altitude >= 0, "--altitude"},
                      {p.options.airspeed >= 0, "--airspeed"}};
        for (const auto& start : starts)
            if (start.given)
                return Refuse(QStringLiteral("%1 and a scenario do not go together: the "
                                             "scenario starts from the window as created")
                                  .arg(QLatin1String(start.name)));
    }
    // A screenshot alone makes the window close after 3000 ms so that the image gets written; a
    // --quit-after given explicitly is kept.
    if (!p.options.screenshot.isEmpty() && p.options.quitAfterMs < 0) p.options.quitAfterMs = 3000;
    p.run = true;
    return p;
}

bool DisplayAvailable(const QString& platform, bool hasX11Display, bool hasWaylandDisplay) {
    // Only the part before the first ':' names the platform; for example, "wayland-egl:x" is
    // checked as "wayland-egl".
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    // No platform chosen, or xcb, is accepted with either an X11 or a Wayland display; names other
    // than these and the wayland family are assumed to need none.
    if (name.isEmpty() || name == QLatin1String("xcb")) return hasX11Display || hasWaylandDisplay;
    if (name.startsWith(QLatin1String("wayland"))) return hasWaylandDisplay;
    return true;
}

// main prints this and returns 2 when DisplayAvailable is false, before the Qt application is
// created.
QString NoDisplayMessage() {
    return QStringLiteral(
        "qtr5: no display to open the window on (DISPLAY is not set); run it "
        "under X with xvfb-run -a qtr5, or without a window system with "
        "QT_QPA_PLATFORM=offscreen\n");
}
