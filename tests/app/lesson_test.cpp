// Lessons in the window: the Lessons menu lists the built-in lessons; a
// lesson waits for the user's keys at the window's own pace, gives its hint
// after a key that did not do the step, plays a step in front of the user on
// Show me, and is remembered in the settings once completed.
#include "scenario/lesson.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include "app/inspector.h"
#include "app/lesson_panel.h"
#include "app/settings.h"
#include "app/widgets.h"
#include "window_fixture.h"

namespace {
// Each wait below returns as soon as its condition holds, so this bound only matters when a test
// is about to fail.
constexpr int kWaitMs = 30000;
}

// A fresh window is built for every test in init and torn down in cleanup, so state never passes
// from one test to the next through the fixture.
class LessonTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The temporary directory must exist before it is handed to UseScratchSettings.
        QVERIFY(config.isValid());
        UseScratchSettings(config);
    }
    void init() {
        // Before the window: its menu reads the marks when it is made.
        QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
        // Every test starts from the marks ResetSettings leaves, so a lesson remembered by
        // aLessonDoneByKeysIsRemembered does not show as checked in a later test.
        ResetSettings(settings);
        fx.start();
        // The panel pointer is taken again after each start, because the one from the previous
        // window went with that window.
        panel = fx.features.lessons;
        fx.form->show();
        // Key clicks are sent only once the form is on screen.
        QVERIFY(QTest::qWaitForWindowExposed(fx.form.get()));
    }
    void cleanup() { fx.finish(); }

    void theMenuListsEveryLessonByItsTitle();
    void aLessonDoneByKeysIsRemembered();
    void aWrongKeyBringsTheHint();
    void showMeDoesEachStepInFrontOfTheUser();
    void skipGoesOnButDoesNotCount();
    void aScenarioEndsTheLessonTheInspectorsPauseDoesNot();

private:
    QTemporaryDir config;
    WindowFixture fx;
    LessonPanel* panel = nullptr;

    // Linear search by lesson name; gives -1 when no lesson has that name.
    int indexOf(const char* name) const {
        for (int i = 0; i < panel->lessons().size(); ++i)
            if (panel->lessons()[i].name == QLatin1String(name)) return i;
        return -1;
    }
    // A step of 0 accepts any step. lesson() is checked first because it is null until a lesson
    // starts and again after one ends. For example, waitFor(Waiting, 2) holds only once the second
    // step is waiting.
    bool waitFor(Lesson::State state, int step = 0) {
        return QTest::qWaitFor(
            [&] {
                return panel->lesson() && panel->lesson()->state() == state &&
                       (step == 0 || panel->lesson()->Step() == step);
            },
            kWaitMs);
    }
    // A key on the keyboard, as a user presses it, and the pass that takes it.
    bool press(Qt::Key key, QWidget* where = nullptr) {
        QTest::keyClick(where ? where : fx.form.get(), key);
        // Returns false if the key is still pending after kWaitMs, so later checks see the effect
        // of the key.
        return QTest::qWaitFor([] { return inst.pendingKey == KeyNone; }, kWaitMs);
    }
    bool remembered(const char* name) const {
        QSettings settings(QString::fromLatin1(kSettingsOrganisation),
                           QString::fromLatin1(kSettingsApplication));
        // Reads through a new QSettings object with the same names the window uses.
        return LessonCompleted(settings, QLatin1String(name));
    }
};

void LessonTest::theMenuListsEveryLessonByItsTitle() {
    // The files are sorted by name, and the test expects the panel's lessons in the same order, so
    // action i belongs to file i.
    const QStringList files = QDir(QStringLiteral(QTR5_LESSONS_DIR))
                                  .entryList({QStringLiteral("*.qtr")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    QCOMPARE(panel->lessons().size(), files.size());
    const QList<QAction*> menu = MenuActions(fx.form->menu(WindowMenu::Lessons));
    for (int i = 0; i < files.size(); ++i) {
        QFile file(QDir(QStringLiteral(QTR5_LESSONS_DIR)).filePath(files[i]));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString title = QString::fromStdString(LessonTitle(file.readAll().toStdString()));
        // The file name is printed when a lesson file yields no title.
        QVERIFY2(!title.isEmpty(), qPrintable(files[i]));
        QAction* action = panel->LessonActions[i];
        QCOMPARE(action->text(), title);
        QVERIFY(menu.contains(action));
        // Nothing is checked yet, because init reset the marks.
        QVERIFY(!action->isChecked());
    }
}

void LessonTest::aLessonDoneByKeysIsRemembered() {
    const int qnh = indexOf("02-qnh-millibars");
    QVERIFY(qnh >= 0);
    // Starting the lesson from the menu action also shows the panel.
    panel->LessonActions[qnh]->trigger();
    QVERIFY(panel->isVisible());
    QVERIFY(waitFor(Lesson::State::Waiting, 1));
    // The user's turn: the window's own timers run the instrument.
    QVERIFY(!fx.scheduler().held());
    QCOMPARE(panel->ProgressLabel->text(), QStringLiteral("Step 1 of 2"));
    QVERIFY(panel->InstructionLabel->text().contains(QStringLiteral("1016mB")));
    QVERIFY(!panel->ExplanationLabel->text().isEmpty());
    // One Down press raises the QNH by one millibar: three take 1013250 to 1016250, the 1016mB the
    // instruction asks for.
    for (int i = 0; i < 3; ++i) QVERIFY(press(Qt::Key_Down));
    QVERIFY(waitFor(Lesson::State::Waiting, 2));
    QCOMPARE(panel->ProgressLabel->text(), QStringLiteral("Step 2 of 2"));
    for (int i = 0; i < 3; ++i) QVERIFY(press(Qt::Key_Up));
    QVERIFY(waitFor(Lesson::State::Finished));
    QVERIFY(panel->lesson()->Completed());
    QVERIFY(panel->ProgressLabel->text().startsWith(QStringLiteral("Lesson complete")));
    QVERIFY(panel->LessonActions[qnh]->isChecked());
    QVERIFY(remembered("02-qnh-millibars"));
    QVERIFY(!remembered("11-contrast"));
    // The window runs on under the user's hand.
    QVERIFY(!fx.scheduler().held());
    // A window opened later shows the mark.
    fx.finish();
    fx.start();
    panel = fx.features.lessons;
    QVERIFY(panel->LessonActions[qnh]->isChecked());
    QVERIFY(!panel->LessonActions[indexOf("11-contrast")]->isChecked());
}

void LessonTest::aWrongKeyBringsTheHint() {
    // Started directly rather than through the menu.
    panel->start(indexOf("02-qnh-millibars"));
    QVERIFY(waitFor(Lesson::State::Waiting, 1));
    QVERIFY(panel->HintLabel->isHidden());
    // The QNH down, not up; the keys work in the panel (a tool window of the
    // form) as in the form.
    panel->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(panel));
    QVERIFY(press(Qt::Key_Up, panel));
    QVERIFY(QTest::qWaitFor([&] { return panel->HintLabel->isVisible(); }, kWaitMs));
    QVERIFY(panel->HintLabel->text().contains(QStringLiteral("clockwise raises")));
    // A wrong key brings the hint but leaves the lesson on the same step.
    QCOMPARE(panel->lesson()->Step(), 1);
    // After the wrong Up press, four Down presses are needed: 1013 minus 1 is 1012, and four more
    // make 1016.
    for (int i = 0; i < 4; ++i) QVERIFY(press(Qt::Key_Down));
    QVERIFY(waitFor(Lesson::State::Waiting, 2));
    // A new step starts without a hint.
    QVERIFY(panel->HintLabel->isHidden());
}

void LessonTest::showMeDoesEachStepInFrontOfTheUser() {
    const int contrast = indexOf("11-contrast");
    panel->start(contrast);
    bool centreShown = false, knobNamed = false;
    // Each flag is ORed in on every keyGiven, because the pressed image and the label text last
    // only while a key is being given.
    connect(&fx.host(), &WindowHost::keyGiven, this, [&] {
        centreShown = centreShown || fx.form->Image5->pressed();
        knobNamed =
            knobNamed || panel->KeyLabel->text() == QStringLiteral("Pressed: knob clockwise");
    });
    // True only when the user's turn has come. A finished lesson also ends the wait, but it
    // returns false, which stops the loop.
    const auto turn = [&] {
        return QTest::qWaitFor(
                   [&] {
                       const Lesson::State s = panel->lesson()->state();
                       return s == Lesson::State::Waiting || s == Lesson::State::Finished;
                   },
                   kWaitMs) &&
               panel->lesson()->state() == Lesson::State::Waiting;
    };
    int steps = 0;
    // The cap of 10 keeps a lesson that never finishes from looping for ever.
    while (turn() && steps < 10) {
        const int step = panel->lesson()->Step();
        QVERIFY(panel->ShowMeButton->isEnabled());
        QTest::mouseClick(panel->ShowMeButton, Qt::LeftButton);
        // Played at real time, in front of the user, with the timers held.
        QCOMPARE(panel->lesson()->state(), Lesson::State::Showing);
        QVERIFY(fx.scheduler().held());
        QVERIFY(!panel->ShowMeButton->isEnabled());
        // The step counts as shown once the step number changes or the lesson finishes.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return panel->lesson()->Step() != step ||
                       panel->lesson()->state() == Lesson::State::Finished;
            },
            kWaitMs));
        ++steps;
    }
    QCOMPARE(panel->lesson()->state(), Lesson::State::Finished);
    // Show me was used exactly once for every step.
    QCOMPARE(steps, panel->lesson()->Steps());
    QVERIFY(panel->lesson()->Failures().empty());
    QVERIFY(panel->lesson()->Completed());
    // 40 is the contrast value left at the end of the played steps.
    QCOMPARE(inst.contrast, 40);
    QVERIFY(centreShown);
    QVERIFY(knobNamed);
    QVERIFY(remembered("11-contrast"));
    QVERIFY(panel->LessonActions[contrast]->isChecked());
}

void LessonTest::skipGoesOnButDoesNotCount() {
    const int qnh = indexOf("02-qnh-millibars");
    panel->start(qnh);
    QVERIFY(waitFor(Lesson::State::Waiting, 1));
    QTest::mouseClick(panel->SkipButton, Qt::LeftButton);
    // Skip carries out the step itself, which the QNH check below bears out.
    QVERIFY(waitFor(Lesson::State::Waiting, 2));
    // Skip did the step, so the next instruction holds.
    QCOMPARE(inst.qnh, 1016250u);
    // Restart puts the QNH back to its starting value and clears the skip count.
    QTest::mouseClick(panel->RestartButton, Qt::LeftButton);
    QVERIFY(waitFor(Lesson::State::Waiting, 1));
    QCOMPARE(inst.qnh, 1013250u);
    QCOMPARE(panel->lesson()->Skipped(), 0);
    QTest::mouseClick(panel->SkipButton, Qt::LeftButton);
    QVERIFY(waitFor(Lesson::State::Waiting, 2));
    QTest::mouseClick(panel->SkipButton, Qt::LeftButton);
    QVERIFY(waitFor(Lesson::State::Finished));
    // When every step is skipped, the lesson finishes but is neither completed nor remembered.
    QVERIFY(!panel->lesson()->Completed());
    QVERIFY(panel->ProgressLabel->text().contains(QStringLiteral("2 of 2 steps skipped")));
    QVERIFY(!remembered("02-qnh-millibars"));
    QVERIFY(!panel->LessonActions[qnh]->isChecked());
}

void LessonTest::aScenarioEndsTheLessonTheInspectorsPauseDoesNot() {
    panel->start(indexOf("02-qnh-millibars"));
    QVERIFY(waitFor(Lesson::State::Waiting, 1));
    fx.features.inspector->setPaused(true);
    // The short wait lets queued events run; the lesson must survive the pause.
    QTest::qWait(50);
    QVERIFY(panel->lesson());
    // Paused, the inspector's step still lets the lesson see the key.
    QTest::keyClick(fx.form.get(), Qt::Key_Down);
    // Three single passes through the paused inspector take one Down press: 1013250 becomes
    // 1014250, one millibar. The hint text is filled, since one press alone does not finish the
    // step.
    for (int i = 0; i < 3; ++i) fx.features.inspector->stepOnce();
    QCOMPARE(inst.qnh, 1014250u);
    QVERIFY(!panel->HintLabel->text().isEmpty());
    fx.features.inspector->setPaused(false);
    QTemporaryDir dir;
    // The scenario has two lines. Opening it through the player ends the lesson, leaving lesson()
    // null, and hides the panel.
    const QString path = WriteTestFile(dir, "s.qtr", "on\npass 1\n");
    QVERIFY(fx.features.player->open(path));
    QVERIFY(QTest::qWaitFor([&] { return panel->lesson() == nullptr; }, kWaitMs));
    QVERIFY(!panel->isVisible());
}

QTEST_MAIN(LessonTest)
#include "lesson_test.moc"
