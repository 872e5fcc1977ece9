// The status bar at the window's fixed size: whatever it shows in the
// busiest moments a user meets, every word of it fits, none cut off.
#include <QLabel>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include "app/fly_readout.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/session_recorder.h"
#include "app/status_label.h"
#include "window_fixture.h"

// Each test function, and each data row of everythingShownFits, gets a new window from fx, shown
// on screen, so the status bar has been laid out by the time whatIsCutOff reads its children's
// geometry.
class StatusTest : public QObject {
    Q_OBJECT

private slots:
    // The form must be shown and exposed: children of a hidden window report isVisible() false, so
    // whatIsCutOff would skip every one of them and find nothing to report.
    void init() {
        fx.start();
        fx.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.form.get()));
    }
    // finish() drops the window and then the features, so the next init() builds both again from a
    // reset program.
    void cleanup() { fx.finish(); }

    void everythingShownFits_data();
    void everythingShownFits();
    void longMessagesFit();

private:
    // Each visible widget of the bar whole, inside the bar, none over another.
    static QString whatIsCutOff(QStatusBar* bar);
    WindowFixture fx;
    // Holds the long-named scenario and recording files that everythingShownFits writes;
    // QTemporaryDir removes the folder when the test object is destroyed.
    QTemporaryDir dir;
};

// Returns an empty string when everything fits; otherwise one line per problem, joined by
// newlines, so QVERIFY2 can print the whole list.
QString StatusTest::whatIsCutOff(QStatusBar* bar) {
    QStringList cut;
    QList<QRect> taken;
    // Only the bar's direct children are measured; anything nested inside one of them is judged by
    // that child's own rectangle.
    for (QWidget* w : bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!w->isVisible() || w->inherits("QSizeGrip") || w->inherits("QStatusBarPrivate"))
            continue;
        const QRect at = w->geometry();
        QString text;
        // The size hint is the default need; for labels it is replaced by the exact width of the
        // text plus a margin on each side, e.g. a text 180 px wide with margin 2 needs 184 px.
        int needed = w->sizeHint().width();
        // This branch comes before the QLabel one, so a StatusLabel is always measured on
        // shownText(), never by the QLabel branch.
        if (auto* shorter = dynamic_cast<StatusLabel*>(w)) {
            text = shorter->shownText();
            needed = shorter->fontMetrics().horizontalAdvance(text) + 2 * shorter->margin();
        } else if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            needed = label->fontMetrics().horizontalAdvance(text) + 2 * label->margin();
        } else if (auto* button = qobject_cast<QToolButton*>(w)) {
            text = button->text();
        }
        // A widget with no text is skipped unless it is a combo box, which is always checked
        // against its size hint.
        if (text.isEmpty() && !w->inherits("QComboBox")) continue;
        // right() is left + width - 1, so on a bar 621 px wide a widget at x 560 that is 62 px
        // wide has right() 621 and is reported as cut.
        if (at.width() < needed || at.right() >= bar->width() || at.left() < 0)
            cut << QStringLiteral("%1 '%2': %3 of %4 px at x %5")
                       .arg(w->objectName(), text)
                       .arg(at.width())
                       .arg(needed)
                       .arg(at.left());
        // Each widget is tested against every rectangle taken before it, so an overlap is reported
        // under the later widget's name.
        for (const QRect& other : taken)
            if (other.intersects(at)) cut << QStringLiteral("%1 overlaps").arg(w->objectName());
        taken << at;
    }
    return cut.join(QLatin1Char('\n'));
}

void StatusTest::everythingShownFits_data() {
    // The moment string picks one of the three branches of everythingShownFits.
    QTest::addColumn<QString>("moment");
    QTest::newRow("sliders apart from the channels, unpaced") << "apart";
    QTest::newRow("a scenario playing, a GIF recording") << "playing";
    QTest::newRow("a scenario stopped by the user") << "stopped";
    QTest::newRow("a scenario failed") << "failed";
    QTest::newRow("a session recording, typing in the pane") << "recording";
}

void StatusTest::everythingShownFits() {
    QFETCH(QString, moment);
    TForm1& form = *fx.form;
    WindowHost& host = fx.host();
    // The widest readings: the channels at their ends, sliders elsewhere.
    fx.powerOnToMainLoop();
    // Sending each slider to an end and then to the middle, and then writing the inputs to 0 and
    // 4096 directly, leaves the sliders at 2200 and 3000 while the channels read their extremes.
    host.MoveSlider(Slider::Alt, 0);
    host.MoveSlider(Slider::Asi, 4096);
    host.MoveSlider(Slider::Alt, 2200);
    host.MoveSlider(Slider::Asi, 3000);
    inst.altAdcInput = 0;
    inst.asiAdcInput = 4096;
    // The inputs were written directly and not through the sliders, so the readout is refreshed by
    // hand before its text is checked.
    fx.features.readout->refresh();
    QVERIFY(fx.features.readout->text().contains(QLatin1String("sliders")));
    const QString longName = dir.filePath(QStringLiteral("cross-country-with-a-long-name.qtr"));
    if (moment == QLatin1String("apart")) {
        // Pace 0 and a seven-digit rate, passed to the form's showRate slot by name, set up the
        // unpaced moment.
        form.scheduler().setPace(0);
        QMetaObject::invokeMethod(&form, "showRate", Q_ARG(double, 123456.7));
    } else if (moment == QLatin1String("recording")) {
        QString error;
        // start() reports a failure through error, which QVERIFY2 prints.
        QVERIFY2(fx.features.recorder->start(longName, error), qPrintable(error));
        fx.features.pictures->GifAction->trigger();
        form.Memo1->setFocus(Qt::MouseFocusReason);
    } else {
        QFile f(longName);
        QVERIFY(f.open(QIODevice::WriteOnly));
        const QByteArray lines = moment == QLatin1String("failed")
                                     ? "on\npass 1\nexpect passes == 5\nexpect passes == 6\n"
                                     : "on\npass 1\n# a comment\n\n\n\nrun 600s\n";
        f.write(lines);
        f.close();
        ScenarioPlayerUi* player = fx.features.player;
        // Speed 0 plays the script as fast as possible.
        player->setSpeed(0);
        QVERIFY(player->open(longName));
        if (moment == QLatin1String("playing")) {
            fx.features.pictures->GifAction->trigger();
            QTRY_VERIFY(player->player()->LineNumber() >= 7);
        } else if (moment == QLatin1String("stopped")) {
            QTRY_VERIFY(player->player()->LineNumber() >= 7);
            player->stop();
        } else {
            QTRY_VERIFY(player->state() == ScenarioPlayerUi::State::Finished);
        }
    }
    // Lets pending layout and repaint events reach the bar before its geometry is read.
    QCoreApplication::processEvents();
    const QString cut = whatIsCutOff(form.StatusBar1);
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

// A note longer than the bar keeps both ends, and says all of it in the bar's tooltip.
void StatusTest::longMessagesFit() {
    TForm1& form = *fx.form;
    const QString text = QStringLiteral(
        "Could not save /home/pilot/Pictures/qtr5/a-very-long-folder-name/and-another/"
        "qtr5-2026-12-13-12-30-45.png: No space left on device");
    // The text is longer than the bar is wide, so it must come back shortened.
    form.showMessage(text, 0);
    const QString shown = form.StatusBar1->currentMessage();
    // The shown part must fit in what the bar leaves beside the rate label.
    QVERIFY(form.StatusBar1->fontMetrics().horizontalAdvance(shown) <
            form.StatusBar1->width() - form.RateLabel->width());
    QVERIFY(shown.startsWith(QLatin1String("Could not save")));
    QVERIFY(shown.endsWith(QLatin1String("No space left on device")));
    // Both the tooltip and message() keep the full text, not the shortened one.
    QCOMPARE(form.StatusBar1->toolTip(), text);
    QCOMPARE(form.message(), text);
    // A short one is shown as it is.
    form.showMessage(QStringLiteral("Saved a.png"), 0);
    QCOMPARE(form.StatusBar1->currentMessage(), QStringLiteral("Saved a.png"));
}

// QTEST_MAIN supplies main(), which builds the application and runs every private slot; the
// included .moc file is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(StatusTest)
#include "status_test.moc"
