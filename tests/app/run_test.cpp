// Running the instrument in the window: ON, the splash, the main loop at its
// pace, OFF, ON again while running, and closing the window.
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "app/pace.h"
#include "app/widgets.h"
#include "screens/screens.h"
#include "window_fixture.h"

class RunTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fx.start(); }
    void cleanup() { fx.finish(); }

    void onRunsTheSplashThenTheMainLoop();
    void stepsFollowThePace_data();
    void stepsFollowThePace();
    void aNewPaceTakesEffectAtOnce();
    void offEndsTheMainLoopAndKeepsTheFrame();
    void offDuringTheSplashIsLost();
    void onWhileRunningRestartsInPlace();
    void commPaneGainsOneLinePerPass();
    void commPaneKeepsTheLastThousandLines();
    void commPaneKeepsWhatTheUserTyped_data();
    void commPaneKeepsWhatTheUserTyped();
    void unpacedRunDeliversEventsBetweenSteps();
    void unpacedSliceKeepsEveryPassLine_data();
    void unpacedSliceKeepsEveryPassLine();
    void unpacedSlicePaintsItsLastFrameOnce();
    void unpacedClickReachesTheInstrument();
    void theRateCountsPassesNotSplashFrames();
    void theViewIsHiddenWhileAPassDrawsWithoutTogglingTheWidget();
    void closingStopsTheInstrument_data();
    void closingStopsTheInstrument();

private:
    WindowFixture fx;
    QTimer& stepTimer() { return *fx.form->scheduler().stepTimer(); }
};

namespace {
// Counts the view widget's hide and show events.
class VisibilityEvents : public QObject {
public:
    int hides = 0;
    int shows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) ++hides;
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
};
}  // namespace

// The pass hides the view before drawing and shows it after; the widget only
// takes the last word at the step's end, so a pass costs no hide and show.
void RunTest::theViewIsHiddenWhileAPassDrawsWithoutTogglingTheWidget() {
    TForm1& form = *fx.form;
    form.show();
    fx.click(form.Button1);
    fx.steps(81);  // the splash and the first pass
    QCOMPARE(seq.power, Power::Running);
    VisibilityEvents events;
    form.Image1->installEventFilter(&events);
    int hiddenAtFrame = 0;
    const auto watch = QObject::connect(&form.host(), &WindowHost::framePresented, [&] {
        if (!form.host().viewVisible()) ++hiddenAtFrame;
    });
    fx.steps(20);
    QObject::disconnect(watch);
    QCOMPARE(hiddenAtFrame, 20);
    QCOMPARE(events.hides, 0);
    QCOMPARE(events.shows, 0);
    QVERIFY(form.host().viewVisible());
    QVERIFY(!form.Image1->isHidden());

    // Outside a step the widget follows at once.
    form.host().SetViewVisible(false);
    QVERIFY(form.Image1->isHidden());
    form.host().SetViewVisible(true);
    QVERIFY(!form.Image1->isHidden());
}

void RunTest::onRunsTheSplashThenTheMainLoop() {
    TForm1& form = *fx.form;
    fx.click(form.Button1);
    QCOMPARE(seq.power, Power::Splash);
    QVERIFY(stepTimer().isActive());
    QCOMPARE(stepTimer().interval(), 40);

    fx.steps(80);
    QCOMPARE(seq.power, Power::Splash);
    QCOMPARE(seq.splashFrames, 80);
    QVERIFY(!form.Image1->picture().isNull());
    QCOMPARE(form.Shape1->colour(), kLampBright);  // the splash leaves the lamp alone

    fx.steps(1);
    QCOMPARE(seq.power, Power::Running);
    QCOMPARE(seq.passes, 1u);
    QCOMPARE(form.Shape1->colour(), kLampDark);
    QVERIFY(!form.Image1->isHidden());
    QCOMPARE(stepTimer().interval(), 100);
}

void RunTest::stepsFollowThePace_data() {
    QTest::addColumn<int>("pace");
    QTest::addColumn<int>("splashMs");
    QTest::addColumn<int>("passMs");
    QTest::newRow("1") << 1 << 40 << 1000;
    QTest::newRow("2") << 2 << 40 << 500;
    QTest::newRow("5") << 5 << 40 << 200;
    QTest::newRow("10") << 10 << 40 << 100;
    QTest::newRow("20") << 20 << 40 << 50;
    QTest::newRow("50") << 50 << 40 << 20;
    QTest::newRow("unpaced") << 0 << 0 << 0;
}

void RunTest::stepsFollowThePace() {
    QFETCH(int, pace);
    QFETCH(int, splashMs);
    QFETCH(int, passMs);
    TForm1& form = *fx.form;
    QCOMPARE(form.PaceBox->count(), static_cast<int>(kPaces.size()));
    QCOMPARE(form.scheduler().pace(), 10);
    form.PaceBox->setCurrentIndex(form.PaceBox->findData(pace));
    QCOMPARE(form.scheduler().pace(), pace);

    fx.click(form.Button1);
    QCOMPARE(stepTimer().interval(), splashMs);
    fx.steps(80);
    QCOMPARE(stepTimer().interval(), splashMs);
    fx.steps(1);
    QCOMPARE(seq.power, Power::Running);
    QCOMPARE(stepTimer().interval(), passMs);
    QVERIFY(stepTimer().isActive());
}

void RunTest::aNewPaceTakesEffectAtOnce() {
    TForm1& form = *fx.form;
    fx.powerOnToMainLoop();
    form.PaceBox->setCurrentIndex(form.PaceBox->findData(50));
    QVERIFY(stepTimer().isActive());
    QCOMPARE(stepTimer().interval(), 20);
    // Off, a pace change schedules nothing.
    fx.click(form.Button2);
    form.PaceBox->setCurrentIndex(form.PaceBox->findData(2));
    QVERIFY(!stepTimer().isActive());
}

void RunTest::offEndsTheMainLoopAndKeepsTheFrame() {
    TForm1& form = *fx.form;
    fx.powerOnToMainLoop();
    fx.steps(2);
    inst.frameBuffer[0] = 0x01;
    form.host().PresentFrame();
    const QImage last = form.Image1->picture().copy();
    const QRgb lamp = form.Shape1->colour();

    fx.click(form.Button2);
    QCOMPARE(seq.power, Power::Off);
    QVERIFY(!stepTimer().isActive());
    fx.steps(3);  // a stray step does nothing
    QCOMPARE(seq.passes, 3u);
    QCOMPARE(form.Image1->picture(), last);
    QCOMPARE(form.Shape1->colour(), lamp);
}

void RunTest::offDuringTheSplashIsLost() {
    TForm1& form = *fx.form;
    fx.click(form.Button1);
    fx.steps(10);
    fx.click(form.Button2);
    QCOMPARE(seq.power, Power::Splash);
    QVERIFY(stepTimer().isActive());
    fx.steps(71);
    QCOMPARE(seq.power, Power::Running);
    QCOMPARE(inst.powerOffRequest, 0);
}

void RunTest::onWhileRunningRestartsInPlace() {
    TForm1& form = *fx.form;
    fx.powerOnToMainLoop();
    fx.steps(5);
    inst.pendingKey = KeyLeft;
    form.PaceBox->setCurrentIndex(form.PaceBox->findData(1));
    QCOMPARE(stepTimer().interval(), 1000);

    fx.click(form.Button1);
    QCOMPARE(seq.power, Power::Splash);
    QCOMPARE(seq.splashFrames, 0);
    QCOMPARE(seq.passes, 0u);
    QCOMPARE(inst.pendingKey, 0);
    QVERIFY(stepTimer().isActive());
    QCOMPARE(stepTimer().interval(), 40);

    fx.steps(81);
    QCOMPARE(seq.power, Power::Running);
    QCOMPARE(seq.passes, 1u);
    // One run, not two stacked ones: a single OFF ends it.
    fx.click(form.Button2);
    QCOMPARE(seq.power, Power::Off);
    QVERIFY(!stepTimer().isActive());
}

void RunTest::commPaneGainsOneLinePerPass() {
    TForm1& form = *fx.form;
    std::strcpy(inst.commLine, "pass");
    fx.click(form.Button1);
    fx.steps(80);
    QCOMPARE(form.Memo1->toPlainText(), QString());
    fx.steps(1);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("pass"));
    fx.steps(2);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("pass\npass\npass"));

    // Empty lines count too: the pane still grows by one line a pass.
    inst.commLine[0] = '\0';
    fx.steps(2);
    QCOMPARE(form.Memo1->blockCount(), 5);
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("pass\npass\npass\n\n"));
}

void RunTest::commPaneKeepsTheLastThousandLines() {
    TForm1& form = *fx.form;
    // The first empty line must not vanish into the empty document's one block.
    form.host().AppendCommLine("");
    form.host().AppendCommLine("");
    QCOMPARE(form.Memo1->blockCount(), 2);

    for (int i = 2; i < 1005; ++i) form.host().AppendCommLine(QByteArray::number(i).constData());
    QCOMPARE(form.Memo1->blockCount(), 1000);
    QCOMPARE(form.Memo1->document()->firstBlock().text(), QStringLiteral("5"));
    QCOMPARE(form.Memo1->document()->lastBlock().text(), QStringLiteral("1004"));

    fx.powerOnToMainLoop();
    QCOMPARE(form.Memo1->blockCount(), 1000);
    QCOMPARE(form.Memo1->document()->firstBlock().text(), QStringLiteral("6"));
    QCOMPARE(form.Memo1->document()->lastBlock().text(), QString());
}

void RunTest::commPaneKeepsWhatTheUserTyped_data() {
    QTest::addColumn<QString>("after");  // what happens once the note is typed
    QTest::newRow("paced passes past the limit") << "paced";
    QTest::newRow("an unpaced slice of 2600 passes") << "unpaced";
    QTest::newRow("the window reset to program start") << "reset";
}

// A note typed between the instrument's lines outlives them, and lines made
// while the user types wait below the note instead of splitting it.
void RunTest::commPaneKeepsWhatTheUserTyped() {
    QFETCH(QString, after);
    TForm1& form = *fx.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (int i = 0; i < 10; ++i) form.host().AppendCommLine("old");
    form.Memo1->setFocus(Qt::MouseFocusReason);
    form.Memo1->moveCursor(QTextCursor::End);
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, QStringLiteral("climb 500"));
    form.host().AppendCommLine("while typing");
    QTest::keyClicks(form.Memo1, QStringLiteral(" fpm"));
    QTest::keyClick(form.Memo1, Qt::Key_Return);
    QTest::keyClicks(form.Memo1, QStringLiteral("QNH 1013"));
    QVERIFY(!form.Memo1->toPlainText().contains(QLatin1String("while typing")));
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QVERIFY(form.Memo1->toPlainText().endsWith(QLatin1String("QNH 1013\nwhile typing")));

    if (after == QLatin1String("paced")) {
        for (int i = 0; i < 1500; ++i) form.host().AppendCommLine("new");
    } else if (after == QLatin1String("unpaced")) {
        form.host().beginSlice();
        for (int i = 0; i < 2600; ++i) form.host().AppendCommLine("new");
        form.host().endSlice();
    } else {
        form.host().resetToStart();
    }
    const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    // The note is the user's own: whole, in its place before the newer lines.
    QCOMPARE(lines.indexOf(QStringLiteral("climb 500 fpm")) + 1,
             lines.indexOf(QStringLiteral("QNH 1013")));
    if (after == QLatin1String("reset")) {
        QCOMPARE(lines, QStringList({QStringLiteral("climb 500 fpm"), QStringLiteral("QNH 1013")}));
    } else {
        QCOMPARE(lines.size(), 1002);
        QCOMPARE(lines.count(QStringLiteral("new")), 1000);
        QCOMPARE(lines.first(), QStringLiteral("climb 500 fpm"));
    }
    // The instrument's lines go on as before.
    form.host().AppendCommLine("next");
    QCOMPARE(form.Memo1->document()->lastBlock().text(), QStringLiteral("next"));
}

void RunTest::unpacedRunDeliversEventsBetweenSteps() {
    TForm1& form = *fx.form;
    QCOMPARE(form.RateLabel->text(), QStringLiteral("off"));
    int ticks = 0;
    connect(form.scheduler().tickTimer(), &QTimer::timeout, this, [&ticks] { ++ticks; });
    form.scheduler().setPace(0);
    fx.click(form.Button1);
    QTRY_VERIFY_WITH_TIMEOUT(seq.power == Power::Running && seq.passes >= 100, 20000);
    // The time base keeps ticking between unpaced steps.
    const int before = ticks;
    QTRY_VERIFY(ticks >= before + 2);
    // The meter shows the passes it measured over a second of running.
    QTRY_VERIFY_WITH_TIMEOUT(form.RateLabel->text().endsWith(QLatin1String("passes/s")), 5000);
    QVERIFY(form.scheduler().measuredRate() > 0.0);
    fx.click(form.Button2);
    QCOMPARE(seq.power, Power::Off);
}

void RunTest::unpacedSliceKeepsEveryPassLine_data() {
    QTest::addColumn<int>("passes");
    QTest::newRow("a few lines after a full pane") << 30;
    QTest::newRow("more than the pane holds") << 1500;
    QTest::newRow("more than twice the pane") << 2600;
}

// The pane takes a slice's lines at its end: every pass's line, in order, and
// of a long slice the last thousand.
void RunTest::unpacedSliceKeepsEveryPassLine() {
    QFETCH(int, passes);
    TForm1& form = *fx.form;
    for (int i = 0; i < 995; ++i) form.host().AppendCommLine("before");
    // Each frame numbers the line of the pass after it; OFF after `passes`.
    int presented = 0;
    connect(&form.host(), &WindowHost::framePresented, this, [&] {
        ++presented;
        std::snprintf(inst.commLine, sizeof inst.commLine, "%d", presented);
        if (seq.power == Power::Running && seq.passes + 1 == static_cast<uint64_t>(passes))
            form.powerOff();
    });
    form.scheduler().setPace(0);
    fx.click(form.Button1);
    form.scheduler().runSlice(600000);
    QCOMPARE(seq.power, Power::Off);
    QCOMPARE(seq.passes, static_cast<uint64_t>(passes));

    const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 1000);
    const int kept = std::min(passes, 1000);
    for (int i = 0; i < 1000 - kept; ++i) QCOMPARE(lines[i], QStringLiteral("before"));
    // Pass k carries the number of the frame before it: 80 splash frames, k - 1 passes.
    for (int i = 0; i < kept; ++i) {
        const int pass = passes - kept + 1 + i;
        QCOMPARE(lines[1000 - kept + i], QString::number(80 + pass - 1));
    }
    QCOMPARE(form.Memo1->verticalScrollBar()->value(), form.Memo1->verticalScrollBar()->maximum());
}

// Within an unpaced slice the view keeps the picture it had: it paints once,
// at the slice's end, the slice's last frame. Whoever listens for frames (a
// GIF recording) still gets every one, splash frames and passes alike.
void RunTest::unpacedSlicePaintsItsLastFrameOnce() {
    TForm1& form = *fx.form;
    form.show();
    const QImage before = form.Image1->picture();
    std::vector<std::array<uint8_t, kFrameBytes>> frames;
    bool viewStayed = true;
    connect(&form.host(), &WindowHost::framePresented, this, [&] {
        frames.emplace_back();
        std::memcpy(frames.back().data(), inst.frameBuffer, kFrameBytes);
        viewStayed = viewStayed && form.Image1->picture() == before;
        if (seq.power == Power::Running && seq.passes + 1 == 20) form.powerOff();
    });
    form.scheduler().setPace(0);
    fx.click(form.Button1);
    form.scheduler().runSlice(600000);
    QCOMPARE(seq.passes, uint64_t{20});
    QCOMPARE(frames.size(), size_t{80 + 20});
    QVERIFY(viewStayed);
    // The splash moves: the first frame is not the last one the view shows.
    QVERIFY(frames.front() != frames.back());
    LcdView last(nullptr);
    last.presentFrame(frames.back().data());
    QCOMPARE(form.Image1->picture(), last.picture());
}

void RunTest::unpacedClickReachesTheInstrument() {
    TForm1& form = *fx.form;
    form.show();
    form.scheduler().setPace(0);
    fx.click(form.Button1);
    QTRY_VERIFY_WITH_TIMEOUT(seq.power == Power::Running && seq.passes >= 10, 20000);
    QVERIFY(inst.currentScreen == ScreenMain);
    // Queued as a window system's click is: only a turn of the event loop delivers it.
    const QPoint centre = form.Image6->rect().center();
    QCoreApplication::postEvent(
        form.Image6,
        new QMouseEvent(QEvent::MouseButtonPress, centre, form.Image6->mapToGlobal(centre),
                        Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QVERIFY(inst.currentScreen == ScreenMain);
    QTRY_VERIFY(inst.currentScreen == ScreenFlightInfo);
    QVERIFY(stepTimer().isActive());
}

void RunTest::theRateCountsPassesNotSplashFrames() {
    TForm1& form = *fx.form;
    // At one pass a second against 25 splash frames, any splash frame counted
    // as a pass would show at once.
    form.scheduler().setPace(1);
    fx.click(form.Button1);
    QTRY_VERIFY_WITH_TIMEOUT(seq.power == Power::Running, 6000);
    QCOMPARE(form.scheduler().passRate(), 0.0);  // no pass has run yet
    QTRY_VERIFY_WITH_TIMEOUT(form.RateLabel->text().endsWith(QLatin1String("passes/s")), 3000);
    QVERIFY2(form.scheduler().measuredRate() <= 2.0, qPrintable(form.RateLabel->text()));
    QTRY_VERIFY_WITH_TIMEOUT(seq.passes >= 2, 3000);
    QVERIFY2(form.scheduler().passRate() > 0.3 && form.scheduler().passRate() <= 2.0,
             qPrintable(QString::number(form.scheduler().passRate())));
}

void RunTest::closingStopsTheInstrument_data() {
    QTest::addColumn<bool>("inMainLoop");
    QTest::newRow("during the splash") << false;
    QTest::newRow("in the main loop") << true;
}

void RunTest::closingStopsTheInstrument() {
    QFETCH(bool, inMainLoop);
    TForm1& form = *fx.form;
    form.show();
    form.scheduler().setPace(0);
    fx.click(form.Button1);
    if (inMainLoop)
        QTRY_VERIFY_WITH_TIMEOUT(seq.power == Power::Running && seq.passes >= 3, 20000);
    else
        QTRY_VERIFY(seq.splashFrames >= 3);

    QVERIFY(form.close());
    QVERIFY(!stepTimer().isActive());
    const uint64_t passes = seq.passes;
    const uint8_t frames = seq.splashFrames;
    QTest::qWait(100);
    QCOMPARE(seq.passes, passes);
    QCOMPARE(seq.splashFrames, frames);
    if (inMainLoop) QCOMPARE(seq.power, Power::Off);

    fx.finish();
    QCOMPARE(CurrentHost(), nullptr);
    QCOMPARE(Form1, nullptr);
}

QTEST_MAIN(RunTest)
#include "run_test.moc"
