// The window program's command line, checked as a user meets it: the parser
// itself, and the qtr5 program run with bad values, without a display and
// with a screenshot it cannot write.
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/options.h"

namespace {

// What one run of the program left behind: its exit status, with -1 when it timed out or did not
// exit normally, and its standard output and error decoded in the local 8-bit encoding.
struct Outcome {
    int status;
    QString out;
    QString err;
};

// Runs qtr5 with `env` changed by `set` (a value of "" removes the variable).
Outcome RunProgram(const QStringList& args, const QList<QPair<QString, QString>>& set = {}) {
    // Starts from the test's own environment and forces the offscreen platform. A run therefore
    // never opens a window on a real display unless `set` removes or changes QT_QPA_PLATFORM.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The pairs are applied in order after the offscreen default, so a later pair for the same
    // name wins. An empty value removes the variable instead of setting it to an empty string,
    // which is how kNoDisplay clears the platform.
    for (const auto& [name, value] : set) {
        if (value.isEmpty())
            env.remove(name);
        else
            env.insert(name, value);
    }
    QProcess p;
    p.setProcessEnvironment(env);
    // QTR5_PROGRAM is a string macro holding the path of the built program, so the test runs that
    // binary rather than anything found on PATH.
    p.start(QStringLiteral(QTR5_PROGRAM), args);
    // Each run gets thirty seconds. A hung program is killed and then waited for, so no child
    // outlives the test. The -1 status and "timed out" text make any status comparison fail and
    // show why.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-1, {}, QStringLiteral("timed out")};
    }
    // A crash also yields -1, which differs from every exit code the tests expect (0, 1 or 2).
    // Both streams are read only once the process has finished.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// Clears the forced platform and both display variables, so the program sees neither X11 nor
// Wayland. Runs that must not depend on the machine's display use this list.
const QList<QPair<QString, QString>> kNoDisplay = {{QStringLiteral("QT_QPA_PLATFORM"), {}},
                                                   {QStringLiteral("DISPLAY"), {}},
                                                   {QStringLiteral("WAYLAND_DISPLAY"), {}}};

}  // namespace

// Some slots call the parser in process through ParseWindowOptions and DisplayAvailable; others
// start the built program as a child through RunProgram. Each slot ending in _data feeds rows to
// the slot of the same name without that suffix.
class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void goodOptionsAreTaken();
    void badValuesAreRefusedNamingTheOption_data();
    void badValuesAreRefusedNamingTheOption();
    void theDisplayIsNeededOnlyByAWindow();
    void helpAndVersionNeedNoDisplay();
    void theProgramRefusesBadValuesBeforeAnyWindow_data();
    void theProgramRefusesBadValuesBeforeAnyWindow();
    void withoutADisplayItSaysHowToRun();
    void aScreenshotThatCannotBeWrittenFails();
    void aScenarioThatIsAFifoIsRefusedAtOnce();
    void quitAfterPrintsThePassesItRan();
    void aPlayedScenarioEndsWithTheRunnersStatus();
    void aDemoPlaysRoundAfterRound();
};

void ProgramTest::goodOptionsAreTaken() {
    // Mixes both spellings, "--name=value" and "--name value", and passes Qt's single-dash
    // "-platform" through into options.platform.
    const ParsedCommandLine p = ParseWindowOptions(
        {QStringLiteral("--pace=0"), QStringLiteral("--on"), QStringLiteral("--altitude"),
         QStringLiteral("4096"), QStringLiteral("--airspeed=0"), QStringLiteral("--screenshot"),
         QStringLiteral("s.png"), QStringLiteral("-platform"), QStringLiteral("offscreen")});
    QVERIFY2(p.run, qPrintable(p.err));
    QCOMPARE(p.options.pace, 0);
    QVERIFY(p.options.powerOn);
    QCOMPARE(p.options.altitude, 4096);
    QCOMPARE(p.options.airspeed, 0);
    QCOMPARE(p.options.screenshot, QStringLiteral("s.png"));
    QCOMPARE(p.options.quitAfterMs, 3000);  // a screenshot is taken on closing
    QCOMPARE(p.options.platform, QStringLiteral("offscreen"));
    // With no arguments: pace 10, altitude -1 (meaning none was given), no quit timer, speed 1, no
    // scenario and no closing at its end.
    const ParsedCommandLine plain = ParseWindowOptions({});
    QVERIFY(plain.run);
    QCOMPARE(plain.options.pace, 10);
    QCOMPARE(plain.options.altitude, -1);
    QCOMPARE(plain.options.quitAfterMs, -1);
    QCOMPARE(plain.options.play, QString());
    QCOMPARE(plain.options.speed, 1);
    QVERIFY(!plain.options.exitAtEnd);

    // A scenario named alone, or with --play; its speed; closing at its end.
    const struct {
        QStringList args;
        // Kept as a C string: "" compares equal to the empty QString the parser leaves when no
        // scenario is named.
        const char* play;
        int speed;
        bool exitAtEnd;
    } scenarios[] = {
        {{QStringLiteral("flight.qtr")}, "flight.qtr", 1, false},
        {{QStringLiteral("--speed"), QStringLiteral("max"), QStringLiteral("a b.qtr"),
          QStringLiteral("--exit")},
         "a b.qtr",
         0,
         true},
        {{QStringLiteral("--play=x.txt"), QStringLiteral("--speed=16")}, "x.txt", 16, false},
        {{QStringLiteral("--speed=4")}, "", 4, false},
    };
    // The rows show that a bare name is taken as the scenario, that "max" is stored as speed 0,
    // that a name containing a space stays one argument, and that a speed alone, with nothing to
    // play, is still accepted.
    for (const auto& c : scenarios) {
        const ParsedCommandLine q = ParseWindowOptions(c.args);
        QVERIFY2(q.run, qPrintable(q.err));
        QCOMPARE(q.options.play, QLatin1String(c.play));
        QCOMPARE(q.options.speed, c.speed);
        QCOMPARE(q.options.exitAtEnd, c.exitAtEnd);
    }

    // A demo, in the window or on the full-screen LCD, at a speed.
    const struct {
        QStringList args;
        const char* demo;
        bool fullScreen;
        int speed;
    } demos[] = {
        {{QStringLiteral("--demo"), QStringLiteral("circuit.qtr")}, "circuit.qtr", false, 1},
        {{QStringLiteral("--fullscreen"), QStringLiteral("--demo=a b.qtr"),
          QStringLiteral("--speed=2")},
         "a b.qtr",
         true,
         2},
    };
    // A demo never fills in play. Full screen is asked for only in the second row, together with a
    // demo.
    for (const auto& c : demos) {
        const ParsedCommandLine q = ParseWindowOptions(c.args);
        QVERIFY2(q.run, qPrintable(q.err));
        QCOMPARE(q.options.demo, QLatin1String(c.demo));
        QCOMPARE(q.options.fullScreen, c.fullScreen);
        QCOMPARE(q.options.speed, c.speed);
        QCOMPARE(q.options.play, QString());
    }

    // The control socket: given, or under $XDG_RUNTIME_DIR; a value only
    // when the next argument is neither an option nor a scenario.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // Fixes the runtime directory so the default socket is known: "/run/user/7" joined with
    // "qtr5.sock". The caller's value was saved just before and is put back at the end.
    qputenv("XDG_RUNTIME_DIR", "/run/user/7");
    const struct {
        QStringList args;
        const char* control;
        const char* play;
    } controls[] = {
        {{QStringLiteral("--control")}, "/run/user/7/qtr5.sock", ""},
        {{QStringLiteral("--control=/tmp/x/c.sock")}, "/tmp/x/c.sock", ""},
        {{QStringLiteral("--control"), QStringLiteral("c.sock")}, "c.sock", ""},
        {{QStringLiteral("--control"), QStringLiteral("--speed=max")}, "/run/user/7/qtr5.sock", ""},
        {{QStringLiteral("--control"), QStringLiteral("a.qtr")}, "/run/user/7/qtr5.sock", "a.qtr"},
        {{QStringLiteral("--on")}, "", ""},
    };
    // "--control" takes the next argument as its socket only when that argument is plain: "c.sock"
    // is taken, "--speed=max" stays an option, and "a.qtr" is left to be the scenario.
    for (const auto& c : controls) {
        const ParsedCommandLine q = ParseWindowOptions(c.args);
        QVERIFY2(q.run, qPrintable(q.err));
        QCOMPARE(q.options.control, QLatin1String(c.control));
        QCOMPARE(q.options.play, QLatin1String(c.play));
    }
    // With the variable unset and no socket given, the parser refuses with usage status 2. A
    // socket given explicitly still works without it.
    qunsetenv("XDG_RUNTIME_DIR");
    const ParsedCommandLine nowhere = ParseWindowOptions({QStringLiteral("--control")});
    QVERIFY(!nowhere.run);
    QCOMPARE(nowhere.status, 2);
    QVERIFY2(nowhere.err.startsWith(
                 QStringLiteral("qtr5: --control: no SOCKET given and XDG_RUNTIME_DIR is not set")),
             qPrintable(nowhere.err));
    QVERIFY(ParseWindowOptions({QStringLiteral("--control=/tmp/c.sock")}).run);
    // Restores the saved value only when it was non-empty; an unset variable stays unset after the
    // test.
    if (!runtime.isEmpty()) qputenv("XDG_RUNTIME_DIR", runtime);
}

void ProgramTest::badValuesAreRefusedNamingTheOption_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    // Crosses the three numeric options with seven bad values: letters, trailing junk, an
    // exponent, a fraction, a negative, an overflow and an empty value, giving 21 rows. Only the
    // prefix "qtr5: --NAME " is checked, since the reason differs by value.
    const char* const numeric[] = {"altitude", "airspeed", "quit-after"};
    const char* const bad[] = {"abc", "10x", "1e3", "4096.5", "-5", "99999999999", ""};
    for (const char* option : numeric)
        for (const char* value : bad)
            QTest::addRow("--%s=%s", option, value)
                << QStringList{QStringLiteral("--%1=%2").arg(option, value)}
                << QStringLiteral("qtr5: --%1 ").arg(option);
    // Here the value is a separate argument, and the whole message, quoted value included, is
    // checked, because the list of accepted paces is fixed.
    for (const char* value : bad)
        QTest::addRow("--pace %s", value)
            << QStringList{QStringLiteral("--pace"), QString::fromLatin1(value)}
            << QStringLiteral("qtr5: --pace takes 1, 2, 5, 10, 20, 50 or 0, not '%1'").arg(value);
    // 3 is a whole number but not in the list, so it gets the same refusal as the malformed
    // values.
    QTest::newRow("pace 3") << QStringList{QStringLiteral("--pace=3")}
                            << QStringLiteral("qtr5: --pace takes 1, 2, 5, 10, 20, 50 or 0");
    // The slider's range ends at 4096, so one past it is refused for range, not for format.
    QTest::newRow("slider 4097") << QStringList{QStringLiteral("--altitude=4097")}
                                 << QStringLiteral(
                                        "qtr5: --altitude 4097 is out of range (0 to "
                                        "4096)");
    // 99999999999 exceeds a 32-bit int (2147483647), yet the message reports it as out of range
    // with the digits as given.
    QTest::newRow("huge") << QStringList{QStringLiteral("--airspeed=99999999999")}
                          << QStringLiteral("qtr5: --airspeed 99999999999 is out of range");
    QTest::newRow("not whole") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("1e3")}
                               << QStringLiteral(
                                      "qtr5: --quit-after takes a whole number (0 to "
                                      "86400000), not '1e3'");
    // An option that takes a value, given as the last argument with nothing after it.
    QTest::newRow("no value") << QStringList{QStringLiteral("--altitude")}
                              << QStringLiteral("qtr5: --altitude needs a value (N)");
    QTest::newRow("switch with value")
        << QStringList{QStringLiteral("--on=1")} << QStringLiteral("qtr5: --on takes no value");
    QTest::newRow("unknown") << QStringList{QStringLiteral("--fast")}
                             << QStringLiteral("qtr5: unknown option '--fast'");
    // A single-dash argument other than "-platform" is not treated as an option but refused as an
    // unexpected argument.
    QTest::newRow("single dash") << QStringList{QStringLiteral("-x")}
                                 << QStringLiteral("qtr5: unexpected argument '-x'");
    // Unlike "a.qtr" in the rows further on, a bare "notes.txt" is not taken as a scenario. It is
    // refused as an extra argument, and a .txt file plays only through --play.
    QTest::newRow("extra") << QStringList{QStringLiteral("--on"), QStringLiteral("notes.txt")}
                           << QStringLiteral("qtr5: unexpected argument 'notes.txt'");
    // Only one bare name is taken, so the second is the one reported.
    QTest::newRow("two scenarios") << QStringList{QStringLiteral("a.qtr"), QStringLiteral("b.qtr")}
                                   << QStringLiteral("qtr5: unexpected argument 'b.qtr'");
    QTest::newRow("two --play") << QStringList{QStringLiteral("--play=a.qtr"),
                                               QStringLiteral("--play=b.qtr")}
                                << QStringLiteral(
                                       "qtr5: one scenario at a time: 'a.qtr' and 'b.qtr'");
    QTest::newRow("empty play") << QStringList{QStringLiteral("--play=")}
                                << QStringLiteral("qtr5: --play needs a scenario file");
    // Speed accepts only 1, 2, 4, 8, 16 or "max". "0" is refused even though max is stored as 0.
    for (const char* speed : {"3", "0", "32", "fast", ""})
        QTest::addRow("speed %s", speed)
            << QStringList{QStringLiteral("--speed=%1").arg(QLatin1String(speed))}
            << QStringLiteral("qtr5: --speed takes 1, 2, 4, 8, 16 or max, not '%1'").arg(speed);
    // --exit alone is refused because there is no scenario whose end would close the window.
    QTest::newRow("exit alone") << QStringList{QStringLiteral("--exit")}
                                << QStringLiteral("qtr5: --exit needs a scenario to play");
    // Each starting state conflicts with a scenario. The expected name drops any "=value", so
    // "--altitude=5" is reported as "--altitude".
    for (const char* start : {"--on", "--altitude=5", "--airspeed=5"})
        QTest::addRow("%s with a scenario", start)
            << QStringList{QLatin1String(start), QStringLiteral("a.qtr")}
            << QStringLiteral("qtr5: %1 and a scenario do not go together")
                   .arg(QString::fromLatin1(start).section(QLatin1Char('='), 0, 0));
    QTest::newRow("empty demo") << QStringList{QStringLiteral("--demo=")}
                                << QStringLiteral("qtr5: --demo needs a scenario file");
    QTest::newRow("two demos") << QStringList{QStringLiteral("--demo=a.qtr"),
                                              QStringLiteral("--demo=b.qtr")}
                               << QStringLiteral("qtr5: one demo at a time: 'a.qtr' and 'b.qtr'");
    QTest::newRow("demo and play")
        << QStringList{QStringLiteral("--demo=a.qtr"), QStringLiteral("b.qtr")}
        << QStringLiteral(
               "qtr5: a demo and a scenario to play do not go together: 'a.qtr' and "
               "'b.qtr'");
    QTest::newRow("fullscreen alone") << QStringList{QStringLiteral("--fullscreen")}
                                      << QStringLiteral("qtr5: --fullscreen goes with a demo");
    // For --exit a demo does not count as a scenario to play, yet "--on" with a demo gets the
    // scenario message.
    QTest::newRow("demo and exit")
        << QStringList{QStringLiteral("--demo=a.qtr"), QStringLiteral("--exit")}
        << QStringLiteral("qtr5: --exit needs a scenario to play");
    QTest::newRow("--on with a demo")
        << QStringList{QStringLiteral("--on"), QStringLiteral("--demo=a.qtr")}
        << QStringLiteral("qtr5: --on and a scenario do not go together");
    // Unlike a bare "--control", "--control=" gives an explicit empty value, which is refused
    // instead of falling back to the default socket.
    QTest::newRow("empty control") << QStringList{QStringLiteral("--control=")}
                                   << QStringLiteral("qtr5: --control= needs a value");
    QTest::newRow("empty shot") << QStringList{QStringLiteral("--screenshot=")}
                                << QStringLiteral("qtr5: --screenshot needs a file name");
}

// Every refusal means no run, status 2 for a usage error, the expected prefix on err and nothing
// on out.
void ProgramTest::badValuesAreRefusedNamingTheOption() {
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const ParsedCommandLine p = ParseWindowOptions(args);
    QVERIFY(!p.run);
    QCOMPARE(p.status, 2);
    QVERIFY2(p.err.startsWith(message), qPrintable(p.err));
    QCOMPARE(p.out, QString());
}

// Each row is (platform, X11 present, Wayland present, expected). An empty platform is satisfied
// by either display; "xcb" needs X11; "wayland" is not satisfied by X11; "wayland-egl" counts
// Wayland; offscreen and "minimal" with an option after ':' need none.
void ProgramTest::theDisplayIsNeededOnlyByAWindow() {
    const struct {
        const char* platform;
        bool x11, wayland, available;
    } cases[] = {
        {"", false, false, false},         {"", true, false, true},
        {"", false, true, true},           {"xcb", false, false, false},
        {"xcb", true, false, true},        {"wayland", false, false, false},
        {"wayland", true, false, false},   {"wayland-egl", false, true, true},
        {"offscreen", false, false, true}, {"minimal:enable_fonts", false, false, true},
    };
    for (const auto& c : cases)
        QVERIFY2(DisplayAvailable(QString::fromLatin1(c.platform), c.x11, c.wayland) == c.available,
                 c.platform);
}

void ProgramTest::helpAndVersionNeedNoDisplay() {
    // Under kNoDisplay no window could open, so status 0 shows that help is printed before any
    // display check. Every listed option must appear in the help output with its value name.
    Outcome r = RunProgram({QStringLiteral("--help")}, kNoDisplay);
    QCOMPARE(r.status, 0);
    for (const char* option :
         {"--pace N", "--on", "--altitude N", "--airspeed N", "--quit-after MS",
          "--screenshot FILE", "--demo FILE", "--fullscreen", "--version"})
        QVERIFY2(r.out.contains(QLatin1String(option)), option);
    r = RunProgram({QStringLiteral("--version")}, kNoDisplay);
    QCOMPARE(r.status, 0);
    // The version only has to start with "qtr5 " and contain at least one dot; the number itself
    // is not fixed.
    QVERIFY2(r.out.startsWith(QStringLiteral("qtr5 ")) && r.out.count(QLatin1Char('.')) >= 1,
             qPrintable(r.out));
}

void ProgramTest::theProgramRefusesBadValuesBeforeAnyWindow_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("value");
    // Runs the built program for 4 options times 6 values, 24 rows. The empty value of the
    // in-process list is left out, and pace is included here.
    for (const char* option : {"pace", "altitude", "airspeed", "quit-after"})
        for (const char* value : {"abc", "10x", "1e3", "4096.5", "-5", "99999999999"})
            QTest::addRow("--%s %s", option, value)
                << QString::fromLatin1(option) << QString::fromLatin1(value);
}

void ProgramTest::theProgramRefusesBadValuesBeforeAnyWindow() {
    QFETCH(QString, option);
    QFETCH(QString, value);
    // No display either: a window would fail differently.
    const Outcome r = RunProgram({QStringLiteral("--") + option, value}, kNoDisplay);
    // Status 2 and the option name at the start of err show that the parse error came before any
    // window. err must also quote the value as given.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.startsWith(QStringLiteral("qtr5: --") + option + QLatin1Char(' ')),
             qPrintable(r.err));
    QVERIFY2(r.err.contains(value), qPrintable(r.err));
}

void ProgramTest::withoutADisplayItSaysHowToRun() {
    // With no arguments and no display, exactly one line goes to stderr, and it suggests both
    // xvfb-run and the offscreen platform.
    Outcome r = RunProgram({}, kNoDisplay);
    QCOMPARE(r.status, 2);
    QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    QVERIFY2(r.err.contains(QStringLiteral("xvfb-run -a qtr5")), qPrintable(r.err));
    QVERIFY2(r.err.contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")), qPrintable(r.err));
    // Asking for X by name without one is the same.
    r = RunProgram({QStringLiteral("-platform"), QStringLiteral("xcb")}, kNoDisplay);
    // Naming xcb explicitly with "-platform" under kNoDisplay gives the same usage status and
    // advice.
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("xvfb-run -a qtr5")), qPrintable(r.err));
}

void ProgramTest::aScreenshotThatCannotBeWrittenFails() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // None of the directories under the temporary one exist, so writing the screenshot when the
    // window closes fails.
    const QString missing = dir.filePath(QStringLiteral("no/such/dir/shot.png"));
    Outcome r =
        RunProgram({QStringLiteral("--quit-after=50"), QStringLiteral("--screenshot"), missing});
    // Status 1 marks a failure at run time, apart from status 2 for usage errors.
    QCOMPARE(r.status, 1);
    // Qt may warn first (about its runtime directory): the reason is the last line.
    QVERIFY2(r.err.contains(QStringLiteral("qtr5: cannot write the screenshot ") + missing +
                            QStringLiteral(": ")),
             qPrintable(r.err));
    // err must be longer than the fixed message plus the path, so something, the reason, follows
    // the ": ".
    QVERIFY(r.err.size() >
            QStringLiteral("qtr5: cannot write the screenshot : \n").size() + missing.size());

    // An unknown extension is refused at startup with status 2, before any window, so the file is
    // never created. No --quit-after is given, so ending this run depends on that refusal.
    const QString odd = dir.filePath(QStringLiteral("shot.xyz"));
    r = RunProgram({QStringLiteral("--screenshot"), odd});
    QCOMPARE(r.status, 2);
    QVERIFY2(r.err.contains(QStringLiteral("unknown image format")), qPrintable(r.err));
    QVERIFY(!QFile::exists(odd));

    // A writable path: status 0, and an image wider than 100 pixels shows that the window was
    // really drawn. err is printed if the check fails.
    const QString good = dir.filePath(QStringLiteral("shot.png"));
    r = RunProgram({QStringLiteral("--quit-after=50"), QStringLiteral("--screenshot"), good});
    QCOMPARE(r.status, 0);
    QVERIFY2(QImage(good).width() > 100, qPrintable(r.err));
}

// Nothing ever writes to it: read, it would hold the window for good.
void ProgramTest::aScenarioThatIsAFifoIsRefusedAtOnce() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("flight.qtr"));
    // mkfifo makes a named pipe readable and writable by its owner and returns 0 on success.
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    QElapsedTimer clock;
    clock.start();
    const Outcome r = RunProgram({QStringLiteral("--play"), fifo, QStringLiteral("--exit")});
    QCOMPARE(r.status, 2);
    QVERIFY2(
        r.err.contains(QStringLiteral("qtr5: cannot read %1: it is a FIFO, not a file").arg(fifo)),
        qPrintable(r.err));
    // The limit of 15 s is half of RunProgram's timeout, so the refusal has to come quickly, not
    // just before the child is killed.
    QVERIFY2(clock.elapsed() < 15000, qPrintable(QString::number(clock.elapsed())));
}

void ProgramTest::quitAfterPrintsThePassesItRan() {
    // Unpaced, the splash is done at once; well under a second of passes is measured.
    Outcome r = RunProgram(
        {QStringLiteral("--on"), QStringLiteral("--pace=0"), QStringLiteral("--quit-after=600")});
    QCOMPARE(r.status, 0);
    QVERIFY2(r.out.endsWith(QStringLiteral(" passes/s\n")), qPrintable(r.out));
    // The rate is the first space-separated word of the output. More than 10 passes a second shows
    // that the unpaced loop really ran.
    const double rate = r.out.section(QLatin1Char(' '), 0, 0).toDouble();
    QVERIFY2(rate > 10.0, qPrintable(r.out));
    // Off, nothing runs.
    r = RunProgram({QStringLiteral("--quit-after=100")});
    QCOMPARE(r.status, 0);
    // Without --on nothing runs, and the rate is printed with one decimal, so the output is
    // exactly "0.0 passes/s".
    QCOMPARE(r.out, QStringLiteral("0.0 passes/s\n"));
}

// Each row writes a scenario and plays it with --exit. Status is 0 when the expectations held, 1
// when one failed, and 2 for a bad count or a command while the instrument is off. Messages carry
// "file:line", for example "fail.qtr:3" for the failed expectation on the third line after two
// passes.
void ProgramTest::aPlayedScenarioEndsWithTheRunnersStatus() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const struct {
        const char* name;
        const char* text;
        const char* speed;
        int status;
        const char* said;
    } cases[] = {
        {"pass.qtr", "on\nrun 1s\nexpect splashFrames == 25\n", "16", 0,
         "pass.qtr: 1 expectations held"},
        {"fail.qtr", "on\npass 2\nexpect passes == 3\n", "max", 1,
         "fail.qtr:3: expected passes == 3, found 2"},
        {"error.qtr", "on\nstep 0\n", "max", 2,
         "error.qtr:2: count 0 is out of range (1 to 1000000)"},
        {"off.qtr", "pass 1\n", "max", 2, "off.qtr:1: the instrument is off"},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.name));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        const Outcome r = RunProgram(
            {path, QStringLiteral("--speed"), QLatin1String(c.speed), QStringLiteral("--exit")});
        // On failure, prints the scenario's name, the status it got and its stderr.
        QVERIFY2(
            r.status == c.status,
            qPrintable(
                QStringLiteral("%1: %2\n%3").arg(QLatin1String(c.name)).arg(r.status).arg(r.err)));
        QVERIFY2(r.err.contains(QLatin1String(c.said)), qPrintable(r.err));
    }
}

// The program loops a demo until it is closed: two rounds pass in a few
// seconds at the highest speed, each saying its outcome.
void ProgramTest::aDemoPlaysRoundAfterRound() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("stand.qtr"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("on\npass 2\nexpect passes == 2\n");
    f.close();
    // The window is closed by the 4500 ms timer, not by the demo, so status 0 follows and several
    // rounds have time to finish.
    const Outcome r = RunProgram({QStringLiteral("--demo"), path, QStringLiteral("--speed=max"),
                                  QStringLiteral("--quit-after=4500")});
    QCOMPARE(r.status, 0);
    const QString said = QStringLiteral("stand.qtr: 1 expectations held");
    // The count is only a lower bound, since how many rounds end within 4500 ms depends on how
    // fast the run goes.
    QVERIFY2(r.err.count(said) >= 2, qPrintable(r.err));
}

int main(int argc, char** argv) {
    // A QCoreApplication is enough: this process opens no window, because every window belongs to
    // a child started by RunProgram.
    QCoreApplication app(argc, argv);
    ProgramTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "program_test.moc"
