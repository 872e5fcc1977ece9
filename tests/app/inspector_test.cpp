// The inspector: a live table of the instrument's fields, the window's items
// and the hook counts, with what changed marked; the instrument in words;
// pause, step and tick for the live instrument, resting while a scenario plays.
#include "app/inspector.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "app/scenario_player_ui.h"
#include "core/fields.h"
#include "scenario/probe.h"
#include "window_fixture.h"

// Every test gets a fixture started by init and finished by cleanup, so the instrument globals it
// reads (seq, inst, hookCalls) start fresh and change only through the fixture, the scheduler or
// the inspector's own controls.
class InspectorTest : public QObject {
    Q_OBJECT

private slots:
    // The inspector pointer is taken from the fixture's features after each start, and every test
    // reaches it through this field.
    void init() {
        fx.start();
        in = fx.features.inspector;
    }
    void cleanup() { fx.finish(); }

    void everyFieldWindowItemAndHookHasARow();
    void theTableFollowsTheInstrumentWhileShown();
    void whatChangedIsMarkedUntilARefreshWithoutIt();
    void pauseStopsStepsAndTicks();
    void stepAndTickEachAddExactlyOne();
    void theControlsRestWhileAScenarioPlays();
    void theWordsFollowTheInstrument();

private:
    WindowFixture fx;
    Inspector* in = nullptr;
    // Scratch folder for the scenario file written in theControlsRestWhileAScenarioPlays;
    // QTemporaryDir removes it with the test object.
    QTemporaryDir dir;

    // Reads the painted table rather than marked(): column 1 of the row counts as marked when its
    // background brush has any style but NoBrush, so this catches a mark that was kept but never
    // drawn.
    bool isMarkedOnScreen(const char* name) const {
        const int row = in->rowOf(QLatin1String(name));
        return in->Table->item(row, 1)->background().style() != Qt::NoBrush;
    }
};

// Each field, the five named window items and each hook under a "hooks." prefix must have a row;
// the final count then allows no rows beyond the three sums.
void InspectorTest::everyFieldWindowItemAndHookHasARow() {
    for (int i = 0; i < kFieldCount; ++i)
        QVERIFY2(in->rowOf(QLatin1String(kFields[i].name)) >= 0, kFields[i].name);
    for (const char* name : {"power", "lamp", "passes", "splashFrames", "asiSlider"})
        QVERIFY2(in->rowOf(QLatin1String(name)) >= 0, name);
    for (const char* hook : kHookNames) {
        const QString name = QStringLiteral("hooks.") + QLatin1String(hook);
        QVERIFY2(in->rowOf(name) >= 0, qPrintable(name));
    }
    QCOMPARE(in->Table->rowCount(), kFieldCount + kWindowItemCount + kHookCount);
}

void InspectorTest::theTableFollowsTheInstrumentWhileShown() {
    QAction* open = in->InspectorAction;
    QCOMPARE(open->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_I));
    QVERIFY(fx.form->actions().contains(open));
    open->trigger();
    QVERIFY(in->isVisible());
    QCOMPARE(in->valueOf(QStringLiteral("power")), QStringLiteral("off"));
    // Only the test's steps: the window's timers rest.
    fx.scheduler().hold(true);
    // The 3 expected below is the pass count after powerOnToMainLoop plus these two steps.
    fx.powerOnToMainLoop();
    fx.steps(2);
    // The timer's refresh, within a few of its periods.
    QTRY_COMPARE_WITH_TIMEOUT(in->valueOf(QStringLiteral("passes")), QStringLiteral("3"),
                              4 * Inspector::kRefreshMs);
    QCOMPARE(in->valueOf(QStringLiteral("power")), QStringLiteral("running"));
    QCOMPARE(in->valueOf(QStringLiteral("currentScreen")), QStringLiteral("ScreenMain"));
    // An empty commLine shows as two quote marks, which tells an empty string from a blank cell.
    QCOMPARE(in->valueOf(QStringLiteral("commLine")), QStringLiteral("\"\""));
    QCOMPARE(in->valueOf(QStringLiteral("hooks.SaveSettings")),
             QString::number(hookCalls[HookSaveSettings]));
    // logHours is one space-separated cell, so 23 spaces means 24 values.
    QCOMPARE(in->valueOf(QStringLiteral("logHours")).count(QLatin1Char(' ')), 23);
    QVERIFY(in->valueOf(QStringLiteral("frameBuffer")).endsWith(QStringLiteral("dark dots")));

    // Hidden, it reads nothing.
    open->trigger();
    QVERIFY(!in->isVisible());
    // Four steps while hidden: after three refresh periods the cell still reads 3, and showing it
    // again refreshes at once to 3 + 4 = 7 without waiting for the timer.
    fx.steps(4);
    QTest::qWait(3 * Inspector::kRefreshMs);
    QCOMPARE(in->valueOf(QStringLiteral("passes")), QStringLiteral("3"));
    open->trigger();
    QCOMPARE(in->valueOf(QStringLiteral("passes")), QStringLiteral("7"));
}

void InspectorTest::whatChangedIsMarkedUntilARefreshWithoutIt() {
    fx.powerOnToMainLoop();
    in->refresh();
    // The first reading is all new: nothing stands out.
    QVERIFY(!in->marked(QStringLiteral("passes")));
    fx.steps(1);
    in->refresh();
    QVERIFY(in->marked(QStringLiteral("passes")));
    QVERIFY(isMarkedOnScreen("passes"));
    QVERIFY(!in->marked(QStringLiteral("menuItem")));
    QVERIFY(!isMarkedOnScreen("menuItem"));
    QVERIFY(!in->marked(QStringLiteral("blinkCount")));
    // A tick changes the timer's counters, not the passes.
    fx.scheduler().tick();
    in->refresh();
    QVERIFY(in->marked(QStringLiteral("blinkCount")));
    QVERIFY(!in->marked(QStringLiteral("passes")));
    QVERIFY(!isMarkedOnScreen("passes"));
    // Nothing new: the last changes stay marked, as after a step while paused.
    in->refresh();
    QVERIFY(in->marked(QStringLiteral("blinkCount")));
    // A key is marked in the field it lands in, and the frame by its dots.
    fx.host().userKey(KeyRight);
    in->refresh();
    QVERIFY(in->marked(QStringLiteral("pendingKey")));
    // Marks are replaced whenever a refresh finds some change, which is why blinkCount's mark is
    // gone here.
    QVERIFY(!in->marked(QStringLiteral("blinkCount")));
    fx.steps(2);  // the flight information screen
    in->refresh();
    QVERIFY(in->marked(QStringLiteral("frameBuffer")));
    QVERIFY(in->marked(QStringLiteral("currentScreen")));
}

void InspectorTest::pauseStopsStepsAndTicks() {
    fx.scheduler().setPace(50);
    fx.powerOnToMainLoop();
    QVERIFY(!in->StepButton->isEnabled());
    QVERIFY(!in->TickButton->isEnabled());
    fx.click(in->PauseButton);
    QVERIFY(in->paused());
    QVERIFY(fx.scheduler().held());
    QCOMPARE(in->PauseButton->text(), QStringLiteral("&Resume"));
    QVERIFY(in->StepButton->isEnabled());
    QVERIFY(in->TickButton->isEnabled());
    const uint64_t passes = seq.passes;
    const uint8_t blink = inst.blinkCount;
    // 400 ms with the scheduler held: neither the pass count nor the timer's blink counter may
    // move.
    QTest::qWait(400);
    QCOMPARE(seq.passes, passes);
    QCOMPARE(inst.blinkCount, blink);
    fx.click(in->PauseButton);
    QVERIFY(!in->paused());
    QVERIFY(!fx.scheduler().held());
    // After resuming, more than three new passes must come within 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(seq.passes > passes + 3, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(inst.blinkCount != blink, 2000);
    QVERIFY(!in->StepButton->isEnabled());
}

void InspectorTest::stepAndTickEachAddExactlyOne() {
    fx.click(in->PauseButton);
    // Paused before ON: the splash waits, a frame a step.
    fx.click(fx.form->Button1);
    // Paused, ON alone must not start the splash, so splashFrames stays 0.
    QTest::qWait(150);
    QCOMPARE(seq.splashFrames, 0);
    fx.click(in->StepButton);
    QCOMPARE(seq.splashFrames, 1);
    // With the clicked step that makes 81 steps: frames 1 to 80 of the splash, then pass 1.
    for (int i = 0; i < 80; ++i) in->stepOnce();
    QCOMPARE(seq.passes, uint64_t{1});
    // Each pass is expected to write exactly one comm line.
    const uint64_t comm = fx.host().commLines();
    fx.click(in->StepButton);
    QCOMPARE(seq.passes, uint64_t{2});
    QCOMPARE(fx.host().commLines(), comm + 1);
    QCOMPARE(in->valueOf(QStringLiteral("passes")), QStringLiteral("2"));
    QVERIFY(in->marked(QStringLiteral("passes")));

    const uint8_t slow = inst.slowTickCount;
    fx.click(in->TickButton);
    // slow + 1 is an int; the cast keeps the comparison right at the wrap, where 255 + 1 must read
    // 0.
    QCOMPARE(inst.slowTickCount, static_cast<uint8_t>(slow + 1));
    QCOMPARE(seq.passes, uint64_t{2});
    QVERIFY(in->marked(QStringLiteral("slowTickCount")));
    QVERIFY(!in->marked(QStringLiteral("passes")));
    // Still paused: 300 ms later neither the passes nor the tick counter may have moved.
    QTest::qWait(300);
    QCOMPARE(seq.passes, uint64_t{2});
    QCOMPARE(inst.slowTickCount, static_cast<uint8_t>(slow + 1));

    // Off, there is nothing to step; ticks still come.
    fx.click(fx.form->Button2);
    in->stepOnce();
    QCOMPARE(seq.power, Power::Off);
    QVERIFY(!in->StepButton->isEnabled());
    // Off, stepOnce does nothing and Step is disabled, but Tick stays enabled.
    QVERIFY(in->TickButton->isEnabled());
}

void InspectorTest::theControlsRestWhileAScenarioPlays() {
    const QString path = dir.filePath(QStringLiteral("s.qtr"));
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("on\nrun 30s\n");
    }
    in->InspectorAction->trigger();
    // Paused before the scenario opens, so the test shows that playing a scenario ends an existing
    // pause.
    fx.click(in->PauseButton);
    ScenarioPlayerUi* player = fx.features.player;
    player->setSpeed(1);
    QVERIFY(player->open(path));
    // The scenario holds the timers now; the pause is over.
    QVERIFY(in->scenarioPlays());
    // The buttons change on the inspector's refresh, hence the wait of up to four periods.
    QTRY_VERIFY_WITH_TIMEOUT(!in->PauseButton->isEnabled(), 4 * Inspector::kRefreshMs);
    QVERIFY(!in->paused());
    QVERIFY(!in->PauseButton->isChecked());
    QVERIFY(!in->StepButton->isEnabled());
    QVERIFY(!in->TickButton->isEnabled());
    player->playFor(4000);
    const uint64_t passes = seq.passes;
    const uint8_t blink = inst.blinkCount;
    // While a scenario plays, stepOnce, tickOnce and setPaused must change nothing: the counters
    // stay put and paused() stays false.
    in->stepOnce();
    in->tickOnce();
    in->setPaused(true);
    QCOMPARE(seq.passes, passes);
    QCOMPARE(inst.blinkCount, blink);
    QVERIFY(!in->paused());
    // Paused, the scenario still holds them.
    player->pause();
    QTest::qWait(2 * Inspector::kRefreshMs);
    QVERIFY(!in->PauseButton->isEnabled());
    // stop releases the scheduler at once, but the Pause button comes back only on a later
    // refresh.
    player->stop();
    QVERIFY(!fx.scheduler().held());
    QTRY_VERIFY_WITH_TIMEOUT(in->PauseButton->isEnabled(), 4 * Inspector::kRefreshMs);
    fx.click(in->PauseButton);
    QVERIFY(in->paused());
    QVERIFY(in->StepButton->isEnabled());
}

void InspectorTest::theWordsFollowTheInstrument() {
    in->refresh();
    QCOMPARE(in->explanation(), QStringLiteral("Off: nothing runs until ON."));
    fx.click(fx.form->Button1);
    // Five steps after ON give the fifth splash frame.
    fx.steps(5);
    in->refresh();
    QVERIFY2(in->explanation().startsWith(QStringLiteral("Splash: 5 of 80")),
             qPrintable(in->explanation()));
    // 5 + 76 = 81 steps reach pass 1, and the 12 below bring it to 13.
    fx.steps(76);
    fx.host().MoveSlider(Slider::Asi, 1000);
    fx.steps(12);  // the FAST smoothing settles above the limit
    in->refresh();
    const QString words = in->explanation();
    QVERIFY2(words.startsWith(QStringLiteral("Running: pass 13 since ON, on ScreenMain.\n"
                                             "On the ground.\n")),
             qPrintable(words));
    QVERIFY(inst.airspeed > 80);
    // The alarm line echoes inst.airspeed, so only its being above 80 is fixed here, not its
    // value.
    QVERIFY2(words.contains(QStringLiteral("High-speed alarm: %1 mph is above the high limit of "
                                           "80 mph; not acknowledged")
                                .arg(inst.airspeed)),
             qPrintable(words));
    fx.host().userKey(KeyEnter);
    // One step lets the instrument take the pending Enter, which acknowledges the alarm.
    fx.steps(1);
    in->refresh();
    QVERIFY2(in->explanation().contains(QStringLiteral("; acknowledged: the lamp stays dark")),
             qPrintable(in->explanation()));
}

// QTEST_MAIN builds the application and runs each private slot; the .moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(InspectorTest)
#include "inspector_test.moc"
