// The user's hand: every control the user touches says so once, and nothing
// a program drives (a scenario, a glide, a reset) does, or the player, the Fly
// dialog and the demo would give the instrument back to themselves.
#include <QAction>
#include <QCheckBox>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

#include "app/fly_dialog.h"
#include "app/scenario_player_ui.h"
#include "app/widgets.h"
#include "window_fixture.h"

class HandTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fx.start(); }
    void cleanup() { fx.finish(); }

    void onlyTheUsersInputIsAHand();
    void aFlyMoveTakesTheInstrumentFromAScenario();

private:
    WindowFixture fx;
};

void HandTest::onlyTheUsersInputIsAHand() {
    TForm1& form = *fx.form;
    WindowHost& host = fx.host();
    const struct {
        const char* name;
        std::function<void()> input;
        bool hand;
    } inputs[] = {
        {"a key on the face", [&] { fx.click(form.Image6); }, true},
        {"the knob button", [&] { fx.click(form.Button3); }, true},
        {"ON", [&] { fx.click(form.Button1); }, true},
        {"OFF by its shortcut", [&] { form.OffAction->trigger(); }, true},
        {"a slider", [&] { form.TrackBar1->setValue(700); }, true},
        {"a box", [&] { fx.click(form.CheckBox3); }, true},
        {"a box by its menu entry", [&] { form.CalibrateAction->trigger(); }, true},
        {"a visitor's key anywhere", [&] { host.touch(); }, true},
        {"a scenario's key", [&] { host.Key(KeyRight); }, false},
        {"a scenario's ON", [&] { host.PowerOn(); }, false},
        {"a scenario's slider", [&] { host.MoveSlider(Slider::Alt, 2100); }, false},
        {"a scenario's box", [&] { host.SetBox(Box::KeyFast, !host.BoxTicked(Box::KeyFast)); },
         false},
        {"a scenario's tick and step", [&] { host.Tick(), host.Step(); }, false},
        {"a reset with boxes ticked", [&] { host.resetToStart(); }, false},
    };
    for (const auto& i : inputs) {
        QSignalSpy hands(&host, &WindowHost::hand);
        i.input();
        QVERIFY2(hands.size() == (i.hand ? 1 : 0),
                 qPrintable(QStringLiteral("%1: %2 hands").arg(i.name).arg(hands.size())));
    }
}

// Moving the sliders from the dialog is the user's hand too: a scenario that
// plays stops, and the glide's own moves afterwards do not stop the glide.
void HandTest::aFlyMoveTakesTheInstrumentFromAScenario() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.qtr"));
    QFile script(path);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("on\nrun 600s\n");
    script.close();
    ScenarioPlayerUi& player = *fx.features.player;
    QVERIFY(player.open(path));
    player.playFor(5000);  // past the splash: the settings are loaded
    QCOMPARE(player.state(), ScenarioPlayerUi::State::Playing);

    QString error;
    QVERIFY2(fx.features.fly->glide(QStringLiteral("3000ft"), QString(), 2, error),
             qPrintable(error));
    QCOMPARE(player.state(), ScenarioPlayerUi::State::Stopped);
    QVERIFY(!fx.scheduler().held());
    QVERIFY(fx.features.fly->gliding());
    const int start = fx.host().SliderPosition(Slider::Alt);
    fx.steps(3);
    QVERIFY(fx.features.fly->gliding());
    // To the end, not stopped on the way by the moves it makes.
    QTest::qWait(2100);
    fx.steps(1);
    QVERIFY(!fx.features.fly->gliding());
    QVERIFY2(!fx.features.fly->note().startsWith(QStringLiteral("Glide stopped")),
             qPrintable(fx.features.fly->note()));
    QVERIFY(fx.host().SliderPosition(Slider::Alt) != start);
}

QTEST_MAIN(HandTest)
#include "hand_test.moc"
