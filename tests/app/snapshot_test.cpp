// Save snapshot and Load snapshot in the window: a window's run goes on
// identically in the scenario runner and in a fresh window, loading puts the
// controls and the stepping back as they were, and a bad file changes nothing.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <cstring>
#include <nlohmann/json.hpp>

#include "../hashing_host.h"
#include "app/pace.h"
#include "app/scenario_player_ui.h"
#include "app/snapshot_ui.h"
#include "app/widgets.h"
#include "core/fields.h"
#include "window_fixture.h"

namespace {

using Json = nlohmann::json;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// The snapshot without the clock, which in the window is real time.
Json WithoutClock(const QString& path) {
    Json doc = Json::parse(ReadAll(path).toStdString(), nullptr, false);
    if (doc.is_object()) doc.erase("clock");
    return doc;
}

// The first field whose value differs, or "" when none does. Field by field:
// the padding between fields is not state, and an optimiser may leave anything
// there.
QString DifferingField(const InstrumentState& a, const InstrumentState& b) {
    for (int i = 0; i < kFieldCount; ++i) {
        const FieldInfo& f = kFields[i];
        std::size_t bytes = f.count;
        if (f.type == FieldType::U32 || f.type == FieldType::I32) bytes *= 4;
        if (f.type == FieldType::Screen) bytes *= sizeof(ScreenFn);
        const auto* p = reinterpret_cast<const unsigned char*>(&a) + f.offset;
        const auto* q = reinterpret_cast<const unsigned char*>(&b) + f.offset;
        if (std::memcmp(p, q, bytes) != 0) return QString::fromLatin1(f.name);
    }
    return {};
}

}  // namespace

class SnapshotTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fx.finish(); }

    void aWindowRunGoesOnInTheRunner();
    void aWindowRunGoesOnInAFreshWindow();
    void loadingPutsTheControlsBack();
    void loadingResumesInTheLoadedPowerState_data();
    void loadingResumesInTheLoadedPowerState();
    void theClockKeepsItsPhase();
    void aSnapshotSavedWhilePlayingGoesOnInTheRunner_data();
    void aSnapshotSavedWhilePlayingGoesOnInTheRunner();
    void aScenarioKeepsTheTimersThroughALoad_data();
    void aScenarioKeepsTheTimersThroughALoad();
    void aBadFileChangesNothing_data();
    void aBadFileChangesNothing();
    void theMenuOffersBothWithTheirOwnKeys();

private:
    SnapshotUi& ui() { return *fx.form->findChild<SnapshotUi*>(QStringLiteral("SnapshotUi")); }
    QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // ON, the splash, passes with both sliders moved and KeyFast ticked.
    void runAWhile();
    // The same events the runner's `kGoOn` script below gives.
    void goOn();
    void save(const char* name);

    WindowFixture fx;
    QTemporaryDir dir;
};

// Events in the script's words, so the runner can be given the same ones.
static const char kGoOn[] =
    "key right\n"
    "step 3\n"
    "tick 25\n"
    "key enter\n"
    "step 2\n"
    "key cw\n"
    "step 4\n";

void SnapshotTest::init() {
    QVERIFY(dir.isValid());
    fx.start();
    // The tests deliver every tick themselves.
    fx.form->scheduler().tickTimer()->stop();
}

void SnapshotTest::runAWhile() {
    TForm1& f = *fx.form;
    f.powerOn();
    fx.steps(81);
    f.TrackBar2->setValue(3100);
    f.TrackBar1->setValue(4000);
    f.CheckBox3->setChecked(true);
    for (int i = 0; i < 30; ++i) {
        Timer1Timer();
        fx.steps(1);
    }
    QCOMPARE(seq.power, Power::Running);
}

void SnapshotTest::goOn() {
    fx.form->keyInput(KeyRight);
    fx.steps(3);
    for (int i = 0; i < 25; ++i) Timer1Timer();
    fx.form->keyInput(KeyEnter);
    fx.steps(2);
    fx.form->keyInput(KeyKnobCw);
    fx.steps(4);
}

void SnapshotTest::save(const char* name) {
    QString error;
    QVERIFY2(ui().saveSnapshot(file(name), error), qPrintable(error));
}

void SnapshotTest::aWindowRunGoesOnInTheRunner() {
    runAWhile();
    save("cut.json");
    goOn();
    save("window.json");

    WriteAll(file("goon.qtr"),
             QByteArray("load state cut.json\n") + kGoOn + "save state runner.json\n");
    QProcess runner;
    runner.start(QStringLiteral(QTR5_RUNNER), {QStringLiteral("--quiet"), file("goon.qtr")});
    QVERIFY(runner.waitForFinished(30000));
    QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());

    const Json window = WithoutClock(file("window.json"));
    QVERIFY(window.is_object());
    QVERIFY2(WithoutClock(file("runner.json")) == window,
             qPrintable(QString::fromUtf8(ReadAll(file("runner.json")))));
}

void SnapshotTest::aWindowRunGoesOnInAFreshWindow() {
    runAWhile();
    save("cut.json");
    goOn();
    save("first.json");

    fx.finish();
    fx.start();
    fx.form->scheduler().tickTimer()->stop();
    QString error;
    QVERIFY2(ui().loadSnapshot(file("cut.json"), error), qPrintable(error));
    fx.form->scheduler().tickTimer()->stop();
    goOn();
    save("second.json");
    const Json first = WithoutClock(file("first.json"));
    QVERIFY(first.is_object());
    QVERIFY(WithoutClock(file("second.json")) == first);
}

void SnapshotTest::loadingPutsTheControlsBack() {
    runAWhile();
    TForm1& f = *fx.form;
    // A restart: the airspeed channel reads 0 while its slider stays at 4000.
    f.powerOn();
    fx.steps(85);
    const QRgb lamp = f.Shape1->colour();
    const uint64_t lines = f.host().commLines();
    InstrumentState saved;
    std::memcpy(&saved, &inst, sizeof inst);
    save("cut.json");

    // Everything elsewhere: a new run, other sliders and boxes.
    f.powerOn();
    fx.steps(20);
    f.TrackBar1->setValue(7);
    f.TrackBar2->setValue(8);
    f.CheckBox2->setChecked(true);
    f.CheckBox3->setChecked(false);
    f.Shape1->setColour(lamp == kLampBright ? kLampDark : kLampBright);

    QString error;
    QVERIFY2(ui().loadSnapshot(file("cut.json"), error), qPrintable(error));
    QCOMPARE(DifferingField(saved, inst), QString());
    QCOMPARE(f.TrackBar1->value(), 4000);
    QCOMPARE(f.TrackBar2->value(), 3100);
    QCOMPARE(f.Label13->text(), QStringLiteral("4000"));
    QCOMPARE(f.Label3->text(), QStringLiteral("3100"));
    QCOMPARE(inst.asiAdcInput, 0);  // the slider was set quietly, the channel loaded
    QVERIFY(!f.CheckBox2->isChecked());
    QVERIFY(!f.CalibrateAction->isChecked());
    QVERIFY(f.CheckBox3->isChecked());
    QVERIFY(f.KeyFastAction->isChecked());
    QCOMPARE(f.Shape1->colour(), lamp);
    QCOMPARE(f.host().commLines(), lines);
    // The LCD shows the snapshot's frame before any step.
    const QImage& picture = f.Image1->picture();
    for (int y = 0; y < kLcdHeight; ++y)
        for (int x = 0; x < kLcdWidth; ++x) {
            const bool dark = (inst.frameBuffer[(y / 8) * kLcdWidth + x] >> (y % 8)) & 1;
            QCOMPARE(picture.pixel(2 * x, 2 * y), dark ? kLcdDark : kLcdBackground);
        }
}

void SnapshotTest::loadingResumesInTheLoadedPowerState_data() {
    QTest::addColumn<int>("savedSteps");  // -1: never ON
    QTest::addColumn<bool>("offAfter");
    QTest::addColumn<int>("windowSteps");  // the window's run when it loads; -1 off
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("interval");
    QTest::newRow("running into a running window")
        << 90 << false << 100 << int(Power::Running) << 100;
    QTest::newRow("running into an off window") << 90 << false << -1 << int(Power::Running) << 100;
    QTest::newRow("splash into a running window") << 30 << false << 100 << int(Power::Splash) << 40;
    QTest::newRow("off into a running window") << 90 << true << 100 << int(Power::Off) << -1;
    QTest::newRow("never on into a splash") << -1 << false << 10 << int(Power::Off) << -1;
}

void SnapshotTest::loadingResumesInTheLoadedPowerState() {
    QFETCH(int, savedSteps);
    QFETCH(bool, offAfter);
    QFETCH(int, windowSteps);
    QFETCH(int, power);
    QFETCH(int, interval);
    TForm1& f = *fx.form;
    if (savedSteps >= 0) {
        f.powerOn();
        fx.steps(savedSteps);
    }
    if (offAfter) f.powerOff();
    save("cut.json");
    const uint8_t frames = seq.splashFrames;
    const uint64_t passes = seq.passes;

    fx.finish();
    fx.start();
    fx.form->scheduler().tickTimer()->stop();
    if (windowSteps >= 0) {
        fx.form->powerOn();
        fx.steps(windowSteps);
    }
    QString error;
    QVERIFY2(ui().loadSnapshot(file("cut.json"), error), qPrintable(error));
    QCOMPARE(int(seq.power), power);
    QCOMPARE(seq.splashFrames, frames);
    QCOMPARE(seq.passes, passes);
    QTimer& steps = *fx.form->scheduler().stepTimer();
    QCOMPARE(steps.isActive(), interval >= 0);
    if (interval < 0) return;
    // The next step within one interval, then the pace's own interval.
    QVERIFY(steps.interval() <= interval);
    fx.form->scheduler().runStep();
    QCOMPARE(steps.interval(), interval);
    QVERIFY(seq.splashFrames > frames || seq.passes > passes);
}

void SnapshotTest::theClockKeepsItsPhase() {
    // A runner's snapshot 30 ms before a tick and 70 ms before a step.
    WriteAll(file("clock.qtr"), "on\nrun 3370ms\nsave state clock.json\n");
    QProcess runner;
    runner.start(QStringLiteral(QTR5_RUNNER), {QStringLiteral("--quiet"), file("clock.qtr")});
    QVERIFY(runner.waitForFinished(30000));
    QVERIFY2(runner.exitCode() == 0, runner.readAllStandardError().constData());

    QString error;
    QVERIFY2(ui().loadSnapshot(file("clock.json"), error), qPrintable(error));
    TForm1& f = *fx.form;
    QVERIFY(f.scheduler().tickTimer()->isActive());
    QCOMPARE(f.scheduler().tickTimer()->interval(), 30);
    QCOMPARE(f.scheduler().stepTimer()->interval(),
             70);  // the first pass came at 3240 ms, then every 100
    const SimClock c = ui().clock();
    QVERIFY(c.nowUs >= 3370000 && c.nowUs < 3400000);
    // After the first tick, ticks come every 100 ms again and count on.
    QTRY_COMPARE_WITH_TIMEOUT(f.scheduler().tickTimer()->interval(), 100, 10000);
    QVERIFY(ui().clock().nowUs >= 3400000);
}

// Saved while a scenario plays, the snapshot holds the scenario's clock: the
// runner, given the rest of the scenario, goes on to the frames the window
// goes on to, also where steps and ticks fall on one instant.
void SnapshotTest::aSnapshotSavedWhilePlayingGoesOnInTheRunner_data() {
    QTest::addColumn<QByteArray>("scenario");
    QTest::addColumn<int>("saveAtMs");
    QTest::addColumn<QByteArray>("upTo");  // the scenario to there, for the runner
    QTest::addColumn<QByteArray>("rest");  // and from there
    QTest::newRow("in the splash") << QByteArray("on\nrun 5s\n") << 1234
                                   << QByteArray("on\nrun 1234ms\n") << QByteArray("run 3766ms\n");
    QTest::newRow("passes at the usual pace")
        << QByteArray("on\nrun 8s\n") << 5555 << QByteArray("on\nrun 5555ms\n")
        << QByteArray("run 2445ms\n");
    QTest::newRow("a pace that does not divide a second")
        << QByteArray("on\nrun 9s 3\n") << 6100 << QByteArray("on\nrun 6100ms 3\n")
        << QByteArray("run 2900ms 3\n");
    QTest::newRow("a second run at another pace")
        << QByteArray("on\nrun 4s\nrun 6s 7\n") << 6500 << QByteArray("on\nrun 4s\nrun 2500ms 7\n")
        << QByteArray("run 3500ms 7\n");
    QTest::newRow("steps asked for between runs")
        << QByteArray("on\nrun 4s\nstep 5\nrun 3s 30\n") << 5500
        << QByteArray("on\nrun 4s\nstep 5\nrun 1500ms 30\n") << QByteArray("run 1500ms 30\n");
    QTest::newRow("a fly at its own pace")
        << QByteArray("on\nrun 4s\nfly altitude 900m over 2s 7\nrun 2s 7\n") << 6500
        << QByteArray("on\nrun 4s\nfly altitude 900m over 2s 7\nrun 500ms 7\n")
        << QByteArray("run 1500ms 7\n");
    QTest::newRow("after a load state line")
        << QByteArray("on\nrun 3s\nsave state mid.json\nrun 1s 7\nload state mid.json\nrun 3s\n")
        << 4500
        << QByteArray(
               "on\nrun 3s\nsave state mid.json\nrun 1s 7\nload state mid.json\nrun 1500ms\n")
        << QByteArray("run 1500ms\n");
}

void SnapshotTest::aSnapshotSavedWhilePlayingGoesOnInTheRunner() {
    QFETCH(QByteArray, scenario);
    QFETCH(int, saveAtMs);
    QFETCH(QByteArray, upTo);
    QFETCH(QByteArray, rest);
    // The scenario's own state file, where both runs find it.
    for (QByteArray* text : {&scenario, &upTo})
        text->replace("mid.json", QFile::encodeName(file("mid.json")));
    WriteAll(file("flight.qtr"), scenario);
    ScenarioPlayerUi& player = *fx.features.player;
    QVERIFY(player.open(file("flight.qtr")));
    player.playFor(saveAtMs);
    QCOMPARE(player.player()->NowUs(), int64_t{saveAtMs} * 1000);
    save("playing.json");
    const Json saved = Json::parse(ReadAll(file("playing.json")).toStdString(), nullptr, false);
    QVERIFY(saved.is_object());
    QVERIFY(seq.power != Power::Off);
    QVERIFY(saved["clock"]["stepsActive"].get<bool>());

    std::vector<uint64_t> window;
    connect(&fx.host(), &WindowHost::framePresented, this,
            [&window] { window.push_back(FrameHash()); });
    player.playFor(24 * 3600 * 1000);
    QCOMPARE(player.state(), ScenarioPlayerUi::State::Finished);
    QCOMPARE(player.status(), kExitPassed);
    const std::string windowState = StateJson(fx.host());
    disconnect(&fx.host(), &WindowHost::framePresented, this, nullptr);

    const std::string runner =
        "load state " + file("playing.json").toStdString() + "\n" + rest.toStdString();
    const Played replay = PlayHeadless({"rest.qtr", "", runner}, 0, 0, &fx.host());
    QVERIFY2(replay.status == kExitPassed, replay.err.c_str());
    QVERIFY(!window.empty());
    QCOMPARE(replay.frames.size(), window.size());
    QVERIFY(replay.frames == window);
    QCOMPARE(QString::fromStdString(replay.state), QString::fromStdString(windowState));

    // The clock itself is the runner's to the microsecond, where the steps
    // fall and how they are counted.
    const std::string cut = upTo.toStdString() + "save state " + file("runner.json").toStdString();
    QCOMPARE(PlayHeadless({"cut.qtr", "", cut}, 0, 0, &fx.host()).status, kExitPassed);
    const Json headless = Json::parse(ReadAll(file("runner.json")).toStdString(), nullptr, false);
    QVERIFY(headless.is_object());
    QCOMPARE(QString::fromStdString(saved["clock"].dump()),
             QString::fromStdString(headless["clock"].dump()));
}

void SnapshotTest::aScenarioKeepsTheTimersThroughALoad_data() {
    QTest::addColumn<bool>("paused");
    QTest::newRow("paused") << true;
    QTest::newRow("playing") << false;
}

// A scenario holds the timers and gives every tick and step itself: a
// snapshot loaded meanwhile must not start them, nor add real time.
void SnapshotTest::aScenarioKeepsTheTimersThroughALoad() {
    QFETCH(bool, paused);
    runAWhile();
    save("cut.json");
    WriteAll(file("long.qtr"), "on\nrun 600s\n");
    ScenarioPlayerUi& player = *fx.features.player;
    QVERIFY(player.open(file("long.qtr")));
    player.playFor(1000);
    if (paused) player.pause();
    StepScheduler& steps = fx.scheduler();

    QString error;
    QVERIFY2(ui().loadSnapshot(file("cut.json"), error), qPrintable(error));
    QVERIFY(steps.held());
    QVERIFY(!steps.tickTimer()->isActive());
    QVERIFY(!steps.stepTimer()->isActive());
    const int64_t loadedUs = steps.clock().nowUs;
    const uint8_t blinks = inst.blinkCount;
    const uint8_t slowTicks = inst.slowTickCount;
    const uint64_t passes = seq.passes;
    QTest::qWait(250);
    QVERIFY(!steps.tickTimer()->isActive());
    QVERIFY(!steps.stepTimer()->isActive());
    QCOMPARE(player.state(),
             paused ? ScenarioPlayerUi::State::Paused : ScenarioPlayerUi::State::Playing);
    if (paused) {
        // Nothing moved the run while the scenario waited.
        QCOMPARE(inst.blinkCount, blinks);
        QCOMPARE(inst.slowTickCount, slowTicks);
        QCOMPARE(seq.passes, passes);
        QCOMPARE(steps.clock().nowUs, loadedUs);
    }

    // Taken over, the window runs on its own from the loaded run.
    player.stop();
    QVERIFY(!steps.held());
    QVERIFY(steps.tickTimer()->isActive());
    QCOMPARE(steps.stepTimer()->isActive(), seq.power != Power::Off);
}

void SnapshotTest::aBadFileChangesNothing_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("not JSON") << QByteArray("snapshot?") << QStringLiteral("not JSON: parse error");
    QTest::newRow("unknown screen")
        << QByteArray("instrument.currentScreen=\"ScreenElsewhere\"")
        << QStringLiteral("field instrument.currentScreen: unknown screen \"ScreenElsewhere\"");
    QTest::newRow("slider out of range")
        << QByteArray("window.altSlider=5000")
        << QStringLiteral("field window.altSlider: 5000 is out of range");
    QTest::newRow("wrong version")
        << QByteArray("version=7") << QStringLiteral("field version: 7 is not a version");
}

void SnapshotTest::aBadFileChangesNothing() {
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    runAWhile();
    save("good.json");
    // SECTION.NAME=VALUE edits the good file; anything else is the file.
    if (text.contains('=')) {
        Json doc = Json::parse(ReadAll(file("good.json")).toStdString());
        const QList<QByteArray> parts = text.split('=');
        Json* at = &doc;
        for (const QByteArray& key : parts[0].split('.')) at = &(*at)[key.toStdString()];
        *at = Json::parse(parts[1].toStdString());
        text = QByteArray::fromStdString(doc.dump(2));
    }
    WriteAll(file("bad.json"), text);

    TForm1& f = *fx.form;
    f.scheduler().setPace(20);
    InstrumentState before;
    std::memcpy(&before, &inst, sizeof inst);
    const Sequence seqBefore = seq;
    const uint64_t lines = f.host().commLines();
    QString error;
    QVERIFY(!ui().loadSnapshot(file("bad.json"), error));
    QVERIFY2(error.startsWith(file("bad.json") + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QCOMPARE(DifferingField(before, inst), QString());
    QCOMPARE(seq.passes, seqBefore.passes);
    QCOMPARE(seq.power, seqBefore.power);
    QCOMPARE(f.TrackBar1->value(), 4000);
    QCOMPARE(f.TrackBar2->value(), 3100);
    QCOMPARE(f.Label3->text(), QStringLiteral("3100"));
    QVERIFY(f.CheckBox3->isChecked());
    QCOMPARE(f.host().commLines(), lines);
    QVERIFY(f.scheduler().stepTimer()->isActive());
    QCOMPARE(f.scheduler().stepTimer()->interval(), 50);
}

void SnapshotTest::theMenuOffersBothWithTheirOwnKeys() {
    TForm1& f = *fx.form;
    const QList<QAction*> menu = MenuActions(f.contextMenu());
    QVERIFY(menu.contains(ui().SaveAction));
    QVERIFY(menu.contains(ui().LoadAction));
    QCOMPARE(ui().SaveAction->shortcut(), QKeySequence(Qt::Key_F5));
    QCOMPARE(ui().LoadAction->shortcut(), QKeySequence(Qt::Key_F9));
    // No other action of the window answers to the same keys.
    for (QAction* mine : {ui().SaveAction, ui().LoadAction})
        for (QAction* other : f.findChildren<QAction*>())
            if (other != mine)
                QVERIFY2(!other->shortcuts().contains(mine->shortcut()),
                         qPrintable(other->objectName()));
}

QTEST_MAIN(SnapshotTest)
#include "snapshot_test.moc"
