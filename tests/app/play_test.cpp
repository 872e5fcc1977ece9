// Scenarios played in the window: the same outcome as the headless runner,
// frame for frame; errors before anything runs; pause, speed, take-over and
// a dropped file.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <sstream>

#include "../hashing_host.h"
#include "app/demo_mode.h"
#include "app/fly_dialog.h"
#include "app/scenario_player_ui.h"
#include "app/widgets.h"
#include "frames/files.h"
#include "scenario/script.h"
#include "scenario/state_json.h"
#include "window_fixture.h"

namespace {

// What one play of a scenario leaves behind: its exit status, a hash per presented frame in order,
// the final state as JSON text and the failures as text lines; the window and the headless runner
// are compared field by field.
struct Outcome {
    int status = 0;
    std::vector<uint64_t> frames;
    std::string state;
    QStringList failures;
};

// Formats each failure as "line: message" in the order given, so two runs' failures compare as
// plain string lists; no failures gives an empty list.
QStringList FailureLines(const std::vector<PlayFailure>& failures) {
    QStringList lines;
    for (const PlayFailure& f : failures)
        lines << QStringLiteral("%1: %2").arg(f.line).arg(QString::fromStdString(f.message));
    return lines;
}

// The runner's outcome for the same file, with the window's host put back after.
Outcome Headless(const QString& path, Host* windowHost) {
    // The script is named by its path, with its folder as the second member; ReadWholeFile fills
    // the text, and a read failure ends the whole test program through qFatal rather than failing
    // one row.
    ScriptSource script{path.toStdString(), QFileInfo(path).path().toStdString(), {}};
    std::string why;
    if (!ReadWholeFile(script.name, script.text, why)) qFatal("%s", why.c_str());
    const Played p = PlayHeadless(script, 0, 0, windowHost);
    return {p.status, p.frames, p.state, FailureLines(p.failures)};
}

// Joins the scenarios folder set at build time with a file name, e.g. "power-on.qtr" becomes that
// folder plus "/power-on.qtr"; the macro is pasted next to "/" as adjacent literals, so it must be
// a string literal.
QString Scenario(const char* name) {
    return QStringLiteral(QTR5_SCENARIOS_DIR "/") + QLatin1String(name);
}

}  // namespace

class PlayTest : public QObject {
    Q_OBJECT

private slots:
    // Each test gets a fresh window from the fixture, so the frame hook is connected after start,
    // once the form exists.
    void init() {
        fx.start();
        ui = fx.features.player;
        frames.clear();
        // Every presented frame appends its hash, so frames is the window's frame sequence,
        // compared with the headless runner's.
        connect(&fx.form->host(), &WindowHost::framePresented, this,
                [this] { frames.push_back(FrameHash()); });
    }
    void cleanup() { fx.finish(); }

    void aScenarioPlaysAsItRunsHeadless_data();
    void aScenarioPlaysAsItRunsHeadless();
    void failuresAreListedWithLineExpectedAndFound();
    void aScriptErrorIsReportedBeforeAnythingRuns();
    void pausedItWaitsAndPlaysOnAtItsSpeed();
    void theUsersInputTakesOver();
    void aDroppedScenarioPlays();
    void everyShortcutHasOneOwner();
    void thePaceBoxSaysTheScenarioSetsThePace();
    void theOutcomeLeavesTheStatusBar_data();
    void theOutcomeLeavesTheStatusBar();

private:
    WindowFixture fx;
    ScenarioPlayerUi* ui = nullptr;
    std::vector<uint64_t> frames;
    QTemporaryDir dir;

    // The temporary folder is a member, so it lasts for the whole test object and scripts written
    // by earlier tests are still there.
    QString writeScript(const char* name, const char* text) {
        return WriteTestFile(dir, name, text);
    }
    bool playToEnd(const QString& path) { return PlayToEnd(*ui, path); }
};

// Rows are the named scenarios plus each .qtr file directly in the flights folder; if that folder
// has none, the run stops with qFatal instead of quietly passing with no flight rows.
void PlayTest::aScenarioPlaysAsItRunsHeadless_data() {
    QTest::addColumn<QString>("path");
    for (const char* name :
         {"power-on.qtr", "splash-key.qtr", "power-on-while-running.qtr", "input-sliders.qtr",
          "input-boxes.qtr", "timer-ticks.qtr", "runner-run-pacing.qtr", "menu-timeout.qtr",
          "runner-golden-frame.qtr", "sensor-alarm-lamp.qtr", "setup-asi-alarm-speeds.qtr",
          "flight-minute.qtr"})
        QTest::newRow(name) << Scenario(name);
    // Every flight, as the runner's suite runs them.
    const QDir flights(Scenario("flights"));
    const QStringList names = flights.entryList({QStringLiteral("*.qtr")}, QDir::Files);
    if (names.isEmpty()) qFatal("no flights in %s", qPrintable(flights.path()));
    for (const QString& name : names)
        QTest::addRow("flights/%s", qPrintable(name)) << flights.filePath(name);
}

// The window is disturbed first (slider at 1700, a box checked, powered on, five steps), so equal
// outcomes show that playing resets it to the state it had when created.
void PlayTest::aScenarioPlaysAsItRunsHeadless() {
    QFETCH(QString, path);
    // The window has been used before: playing starts from the window as created.
    fx.form->TrackBar2->setValue(1700);
    fx.form->CheckBox3->setChecked(true);
    fx.form->powerOn();
    fx.steps(5);
    frames.clear();
    QVERIFY(playToEnd(path));
    // The window's outcome is captured before Headless runs, because Headless plays on the same
    // host.
    const Outcome window{ui->status(), frames, StateJson(fx.form->host()),
                         FailureLines(ui->player()->Failures())};
    const Outcome headless = Headless(path, &fx.form->host());
    QCOMPARE(window.status, headless.status);
    // Both runs must pass as well as agree, so equal failure lists cannot hide two matching
    // failures.
    QCOMPARE(window.status, kExitPassed);
    QCOMPARE(window.failures, headless.failures);
    // Sizes are compared first so a count mismatch prints both numbers; the vectors are then
    // checked whole.
    QCOMPARE(window.frames.size(), headless.frames.size());
    QVERIFY(window.frames == headless.frames);
    QCOMPARE(QString::fromStdString(window.state), QString::fromStdString(headless.state));
    // Played out, the window is the user's again.
    QVERIFY(fx.form->scheduler().tickTimer()->isActive());
    QVERIFY(!fx.form->scheduler().held());
}

void PlayTest::failuresAreListedWithLineExpectedAndFound() {
    const QString path =
        writeScript("f.qtr",
                    "on\npass 3\nexpect passes == 4\nexpect-pixel 0 0 1\n"
                    "slider asi 5\nexpect asiLabel == \"6\"\nexpect lamp == dark\n");
    QVERIFY(playToEnd(path));
    const Outcome headless = Headless(path, &fx.form->host());
    QCOMPARE(ui->status(), kExitFailed);
    QCOMPARE(FailureLines(ui->player()->Failures()), headless.failures);
    const struct {
        const char *line, *expected, *found;
    } rows[] = {{"f.qtr:3", "passes == 4", "3"},
                {"f.qtr:4", "pixel (0, 0) == 1", "0"},
                {"f.qtr:6", "asiLabel == \"6\"", "\"5\""}};
    QTreeWidget* list = ui->results()->failures();
    QCOMPARE(list->topLevelItemCount(), static_cast<int>(std::size(rows)));
    // The results list must hold the failures in script order, with location, expectation and
    // found value in columns 0, 1 and 2.
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QCOMPARE(list->topLevelItem(i)->text(0), QLatin1String(rows[i].line));
        QCOMPARE(list->topLevelItem(i)->text(1), QLatin1String(rows[i].expected));
        QCOMPARE(list->topLevelItem(i)->text(2), QLatin1String(rows[i].found));
    }
    QVERIFY(ui->results()->isVisible());
    QVERIFY2(ui->ProgressLabel->text().contains(QStringLiteral("failed: 3 of 4")),
             qPrintable(ui->ProgressLabel->text()));
}

void PlayTest::aScriptErrorIsReportedBeforeAnythingRuns() {
    TForm1& form = *fx.form;
    form.TrackBar2->setValue(1234);
    form.powerOn();
    fx.steps(3);
    const QString path = writeScript("bad.qtr", "on\nkey up\npass 3\n");
    QVERIFY(!ui->open(path));
    QCOMPARE(ui->status(), kExitError);
    QCOMPARE(ui->state(), ScenarioPlayerUi::State::Finished);
    QVERIFY2(ui->results()->messages()->toPlainText().contains(
                 path + QStringLiteral(":2: unknown key 'up'")),
             qPrintable(ui->results()->messages()->toPlainText()));
    QCOMPARE(ui->ProgressLabel->text(), QStringLiteral("bad.qtr: script error, nothing ran"));
    // The window is as it was, and runs on.
    QCOMPARE(form.TrackBar2->value(), 1234);
    QCOMPARE(seq.splashFrames, 3);
    QVERIFY(form.scheduler().tickTimer()->isActive());
    QVERIFY(form.scheduler().stepTimer()->isActive());
    // A file that does not exist ends with the same error status as a bad script.
    QVERIFY(!ui->open(dir.filePath(QStringLiteral("missing.qtr"))));
    QCOMPARE(ui->status(), kExitError);
}

// Paused, the scenario's clock and the splash both stand still through a 150 ms wait; playFor(250)
// at speed 2 then advances 250 ms × 2 = 500 ms, i.e. 500000 µs on the microsecond clock.
void PlayTest::pausedItWaitsAndPlaysOnAtItsSpeed() {
    TForm1& form = *fx.form;
    const QString path = writeScript("p.qtr", "on\nrun 10s\nexpect passes > 0\n");
    ui->setSpeed(2);
    QVERIFY(ui->open(path));
    ui->pause();
    QCOMPARE(ui->state(), ScenarioPlayerUi::State::Paused);
    // While a scenario has the instrument, the window's own timers rest.
    QVERIFY(!form.scheduler().tickTimer()->isActive());
    QVERIFY(!form.scheduler().stepTimer()->isActive());
    const int64_t at = ui->player()->NowUs();
    const int frames = seq.splashFrames;
    QTest::qWait(150);
    QCOMPARE(ui->player()->NowUs(), at);
    QCOMPARE(seq.splashFrames, frames);
    // 250 ms of real time at 2 x is half a second of the scenario.
    ui->playFor(250);
    QCOMPARE(ui->player()->NowUs(), at + 500000);
    QVERIFY2(ui->ProgressLabel->text().startsWith(QStringLiteral("Paused at p.qtr:2")),
             qPrintable(ui->ProgressLabel->text()));
    // Resumed at 16x, it runs to the end of "run 10s", leaving the clock at exactly 10000000 µs.
    ui->resume();
    ui->setSpeed(16);
    QVERIFY(QTest::qWaitFor([this] { return ui->state() == ScenarioPlayerUi::State::Finished; },
                            30000));
    QCOMPARE(ui->status(), kExitPassed);
    QCOMPARE(ui->player()->NowUs(), 10000000);
}

// While a scenario runs, the pace box shows a "scenario" entry and is disabled; after stop, that
// entry is removed and the window's own pace of 20 is back in both the box and the scheduler.
void PlayTest::thePaceBoxSaysTheScenarioSetsThePace() {
    TForm1& form = *fx.form;
    form.scheduler().setPace(20);
    QVERIFY(ui->open(writeScript("fast.qtr", "on\nrun 60s 240\n")));
    QCOMPARE(form.PaceBox->currentText(), QStringLiteral("scenario"));
    QVERIFY(!form.PaceBox->isEnabled());
    ui->stop();
    // Handed back, the window runs at its own pace again, and the box says it.
    QCOMPARE(form.PaceBox->currentData().toInt(), 20);
    QCOMPARE(form.PaceBox->findText(QStringLiteral("scenario")), -1);
    QVERIFY(form.PaceBox->isEnabled());
    QCOMPARE(form.scheduler().pace(), 20);
}

void PlayTest::theOutcomeLeavesTheStatusBar_data() {
    QTest::addColumn<QString>("end");
    QTest::newRow("failed") << "failed";
    QTest::newRow("stopped") << "stopped";
}

// "Stopped at..." and "failed: 1 of 1" say what became of the scenario for a
// while, then leave the bar; the results window keeps them.
void PlayTest::theOutcomeLeavesTheStatusBar() {
    // Two endings are checked: a script whose single expectation fails, and one stopped after 300
    // ms of a 60 s run.
    QFETCH(QString, end);
    if (end == QLatin1String("failed")) {
        QVERIFY(playToEnd(writeScript("f.qtr", "on\npass 1\nexpect passes == 2\n")));
    } else {
        QVERIFY(ui->open(writeScript("s.qtr", "on\nrun 60s\n")));
        ui->playFor(300);
        ui->stop();
    }
    QVERIFY(!ui->ProgressLabel->isHidden());
    auto* timer = ui->findChild<QTimer*>(QStringLiteral("OutcomeTimer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), ScenarioPlayerUi::kOutcomeShownMs);
    // Changing the interval of a running QTimer restarts it, so the label should hide about 20 ms
    // later instead of after kOutcomeShownMs.
    timer->setInterval(20);
    QTRY_VERIFY(ui->ProgressLabel->isHidden());
    // The next scenario's progress shows again.
    QVERIFY(ui->open(writeScript("n.qtr", "on\nrun 60s\n")));
    QVERIFY(!ui->ProgressLabel->isHidden());
}

// Each input is tried on a fresh copy of the same script, played for a second and paused; the
// input must stop the scenario and hand the timers back, with the step timer running only if the
// instrument is still powered.
void PlayTest::theUsersInputTakesOver() {
    TForm1& form = *fx.form;
    const struct {
        const char* name;
        std::function<void()> input;
    } inputs[] = {
        {"right key", [&] { fx.click(form.Image6); }},
        {"slider", [&] { form.TrackBar1->setValue(900); }},
        {"box", [&] { form.CheckBox2->setChecked(true); }},
        {"off", [&] { fx.click(form.Button2); }},
        {"stop action", [&] { ui->StopAction->trigger(); }},
    };
    for (const auto& i : inputs) {
        const QString path = writeScript("t.qtr", "on\nrun 60s\n");
        QVERIFY(ui->open(path));
        ui->playFor(1000);
        ui->pause();
        i.input();
        QVERIFY2(ui->state() == ScenarioPlayerUi::State::Stopped, i.name);
        QVERIFY2(form.scheduler().tickTimer()->isActive(), i.name);
        // The instrument goes on at the window's pace from where the scenario left it.
        QVERIFY2(form.scheduler().stepTimer()->isActive() == (seq.power != Power::Off), i.name);
        QVERIFY2(seq.splashFrames >= 25, i.name);
    }
}

// The text file must be refused at drag-enter and is never dropped; only the .qtr file is accepted
// and dropped, and it must play to a pass with exactly two passes.
void PlayTest::aDroppedScenarioPlays() {
    const QString path = writeScript("d.qtr", "on\npass 2\nexpect passes == 2\n");
    const struct {
        QString file;
        bool accepted;
    } drops[] = {{dir.filePath(QStringLiteral("notes.txt")), false}, {path, true}};
    ui->setSpeed(0);
    for (const auto& d : drops) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(d.file)});
        // The drop is sent only if the drag-enter was accepted, as it would be with a real drag.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(fx.form.get(), &enter);
        QCOMPARE(enter.isAccepted(), d.accepted);
        if (!d.accepted) continue;
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(fx.form.get(), &drop);
    }
    QVERIFY(QTest::qWaitFor([this] { return ui->state() == ScenarioPlayerUi::State::Finished; },
                            30000));
    QCOMPARE(ui->status(), kExitPassed);
    QCOMPARE(seq.passes, 2u);
}

// With every feature of the program in place, as main() builds it: a key two
// actions claim would do neither, Qt calls it ambiguous.
void PlayTest::everyShortcutHasOneOwner() {
    // Keyed by the text of each key sequence, so a key claimed by two actions collects both names;
    // the five feature keys must be present, and then every key must have exactly one owner, with
    // any clash reported as key and owners.
    QMap<QString, QStringList> owners;
    for (const QAction* action : fx.form->actions())
        for (const QKeySequence& key : action->shortcuts())
            owners[key.toString()] << action->objectName();
    // The features of this test are all there: play, record, fly, demo, pictures.
    for (const char* key :
         {"Ctrl+Shift+O", "Ctrl+Shift+E", "Ctrl+Shift+F", "Ctrl+Shift+D", "Ctrl+Shift+R"})
        QVERIFY2(owners.contains(QString::fromLatin1(key)), key);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it)
        QVERIFY2(it.value().size() == 1, qPrintable(it.key() + QStringLiteral(": ") +
                                                    it.value().join(QStringLiteral(", "))));
}

// QTEST_MAIN supplies main(), creating the application and running each private slot with its data
// rows.
QTEST_MAIN(PlayTest)
#include "frames/disk_files.h"
#include "play_test.moc"
