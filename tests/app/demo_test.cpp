// The demo: a flight played round after round, quietly; the visitor's first
// key, click or wheel turn gives them the instrument, between rounds too;
// the shortcut plays it again; a broken file does not loop.
#include <QLabel>
#include <QPlainTextEdit>
#include <QSlider>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/demo_mode.h"
#include "app/lcd_window.h"
#include "app/scenario_player_ui.h"
#include "app/widgets.h"
#include "window_fixture.h"

// Holds a fresh WindowFixture for each test, started in init and finished in cleanup; player and
// demo are read from fx.features after each start, so they are used only between init and cleanup.
class DemoTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The fixture is started before the features are read, so the pointers below point at what
        // this start set up.
        fx.start();
        player = fx.features.player;
        demo = fx.features.demo;
    }
    void cleanup() { fx.finish(); }

    void itPlaysRoundAfterRoundQuietly();
    void theVisitorsInputGivesThemTheInstrument();
    void betweenRoundsAnInputStopsTheNextOne();
    void theShortcutPlaysItAgainInFullScreen();
    void aBrokenFlightDoesNotLoop();

private:
    WindowFixture fx;
    ScenarioPlayerUi* player = nullptr;
    DemoMode* demo = nullptr;
    QTemporaryDir dir;

    // Writes a script into the scratch folder and returns its path; if the file cannot be opened,
    // the whole run ends with qFatal rather than handing back a path with nothing in it.
    QString writeScript(const char* name, const char* text) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        f.write(text);
        return path;
    }
    // The round ended by the visitor, the window running on its own.
    void checkHandedOver(const char* what) {
        // `what` is the failure message, so a failing check names the input or step that led to
        // it.
        QVERIFY2(demo->state() == DemoMode::State::Paused, what);
        QVERIFY2(player->state() == ScenarioPlayerUi::State::Stopped, what);
        // The tick timer running and the scheduler not held mean the window's own time goes on
        // after the visitor takes over.
        QVERIFY2(fx.form->scheduler().tickTimer()->isActive(), what);
        QVERIFY2(!fx.form->scheduler().held(), what);
        QVERIFY2(demo->ResumeAction->isEnabled(), what);
        // The failure message here is the status bar's actual text rather than `what`, so a wrong
        // message is shown as it stands.
        QVERIFY2(fx.form->StatusBar1->currentMessage().startsWith(QStringLiteral("Demo paused")),
                 qPrintable(fx.form->StatusBar1->currentMessage()));
    }
};

void DemoTest::itPlaysRoundAfterRoundQuietly() {
    // One expectation fails: a stand goes on all the same.
    const QString path = writeScript("round.qtr", "on\npass 3\nexpect passes == 4\n");
    player->setSpeed(0);
    QVERIFY(demo->start(path, false));
    QCOMPARE(demo->rounds(), 1);
    // The second round begins even though the first one failed.
    QVERIFY(QTest::qWaitFor([this] { return demo->rounds() == 2; }, 10000));
    // Each round starts from the window as created.
    QCOMPARE(player->state(), ScenarioPlayerUi::State::Playing);
    QVERIFY(QTest::qWaitFor([this] { return player->state() == ScenarioPlayerUi::State::Finished; },
                            10000));
    // A count of 3, not 6, shows that the second round began from the window as created and not
    // from where the first round ended.
    QCOMPARE(seq.passes, 3u);
    QCOMPARE(player->status(), kExitFailed);
    // The failed round does not bring up the results panel; the demo stays quiet.
    QVERIFY(!player->results()->isVisible());
    QCOMPARE(demo->state(), DemoMode::State::Playing);
}

void DemoTest::theVisitorsInputGivesThemTheInstrument() {
    TForm1& form = *fx.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const struct {
        const char* name;
        std::function<void()> input;
    } inputs[] = {
        {"a letter key", [&] { QTest::keyClick(&form, Qt::Key_A); }},
        {"the right key", [&] { QTest::keyClick(&form, Qt::Key_Right); }},
        {"a click on the face", [&] { fx.click(form.Image2); }},
        {"a click on the LCD", [&] { fx.click(form.Image1); }},
        {"a click on the centre key", [&] { fx.click(form.Image5); }},
        {"a click on OFF", [&] { fx.click(form.Button2); }},
        {"Return", [&] { QTest::keyClick(&form, Qt::Key_Return); }},
        {"a slider touched", [&] { QTest::mousePress(form.TrackBar1, Qt::LeftButton); }},
        {"the wheel",
         [&] {
             // One notch of the wheel, an angle delta of -120, sent straight to the LCD image at
             // local point 5,5.
             QWheelEvent wheel(QPointF(5, 5), form.Image1->mapToGlobal(QPointF(5, 5)), QPoint(),
                               QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                               false);
             QApplication::sendEvent(form.Image1, &wheel);
         }},
    };
    // A 600-second run keeps the round going long enough for each input to land mid-round; for
    // each row the demo is started again, after the previous row paused it.
    const QString path = writeScript("long.qtr", "on\nrun 600s\n");
    for (const auto& i : inputs) {
        QVERIFY(demo->start(path, false));
        QTest::qWait(200);
        // A clock past zero after 200 ms shows the round is under way before the input comes.
        QVERIFY2(player->player()->NowUs() > 0, i.name);
        // Clearing the pending key means any key found afterwards can only come from the input
        // under test.
        inst.pendingKey = KeyNone;
        const int slider = form.TrackBar1->value();
        const Power power = seq.power;
        i.input();
        checkHandedOver(i.name);
        // The input that pauses does nothing else.
        QVERIFY2(inst.pendingKey == KeyNone, i.name);
        QVERIFY2(form.TrackBar1->value() == slider, i.name);
        QVERIFY2(seq.power == power, i.name);
        // The instrument goes on from where the round left it.
        QVERIFY2(form.scheduler().stepTimer()->isActive(), i.name);
        // Ends the press that the slider row makes, so it does not carry over into the next row.
        QTest::mouseRelease(form.TrackBar1, Qt::LeftButton);
        // The next input is the visitor's own.
        fx.click(form.Image5);
        // Once the demo has handed over, a click on the centre key reaches the instrument as
        // KeyEnter.
        QVERIFY2(inst.pendingKey == KeyEnter, i.name);
    }
}

void DemoTest::betweenRoundsAnInputStopsTheNextOne() {
    const QString path = writeScript("short.qtr", "on\npass 2\n");
    player->setSpeed(0);
    QVERIFY(demo->start(path, false));
    // Finished while the demo is still playing means the round is over and the demo is in the gap
    // before the next round.
    QVERIFY(QTest::qWaitFor([this] { return player->state() == ScenarioPlayerUi::State::Finished; },
                            10000));
    QTest::keyClick(fx.form.get(), Qt::Key_Up);
    QCOMPARE(demo->state(), DemoMode::State::Paused);
    // Waits longer than the gap, so a next round that was not stopped would have started by now.
    QTest::qWait(DemoMode::kRoundGapMs + 500);
    QCOMPARE(demo->rounds(), 1);
    QCOMPARE(player->state(), ScenarioPlayerUi::State::Finished);
}

void DemoTest::theShortcutPlaysItAgainInFullScreen() {
    TForm1& form = *fx.form;
    const QString path = writeScript("long.qtr", "on\nrun 600s\n");
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // The second argument set to true plays in the full-screen LCD window.
    QVERIFY(demo->start(path, true));
    QVERIFY(form.lcdWindow() != nullptr);
    QVERIFY(form.lcdWindow()->isFullScreen());
    QTest::qWait(200);
    // A key on the big LCD: the visitor gets the window with its controls.
    QTest::keyClick(form.lcdWindow(), Qt::Key_Down);
    checkHandedOver("key on the LCD");
    QVERIFY(!form.lcdWindow()->isFullScreen());
    // Ctrl+Shift+D starts the demo again: the round count goes to 2, the LCD is full screen again,
    // Resume is disabled and the status bar is cleared.
    QTest::keyClick(&form, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(demo->state(), DemoMode::State::Playing);
    QCOMPARE(demo->rounds(), 2);
    QCOMPARE(player->state(), ScenarioPlayerUi::State::Playing);
    QVERIFY(form.lcdWindow()->isFullScreen());
    QVERIFY(!demo->ResumeAction->isEnabled());
    QCOMPARE(form.StatusBar1->currentMessage(), QString());
}

void DemoTest::aBrokenFlightDoesNotLoop() {
    player->setSpeed(0);
    // A mistake in the file: nothing plays, the results say why.
    QVERIFY(!demo->start(writeScript("bad.qtr", "on\nkey up\n"), false));
    QCOMPARE(demo->state(), DemoMode::State::Off);
    QVERIFY(player->results()->isVisible());
    // The results panel is hidden here, so the check further down shows that the second failure
    // brings it up again.
    player->results()->hide();
    // An error while it plays ends the demo as well, shown.
    QVERIFY(demo->start(writeScript("off.qtr", "pass 1\n"), false));
    QVERIFY(QTest::qWaitFor([this] { return demo->state() == DemoMode::State::Off; }, 10000));
    QCOMPARE(player->status(), kExitError);
    QVERIFY2(player->results()->messages()->toPlainText().contains(
                 QStringLiteral("the instrument is off")),
             qPrintable(player->results()->messages()->toPlainText()));
    QVERIFY(player->results()->isVisible());
    // After a full gap, no second round has begun.
    QTest::qWait(DemoMode::kRoundGapMs + 300);
    QCOMPARE(demo->rounds(), 1);
}

QTEST_MAIN(DemoTest)
#include "demo_test.moc"
