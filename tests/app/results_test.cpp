// The results window of a scenario played in the window: wide enough for its
// columns, the errors of a script that did not play, nothing popping up for
// a pass, the pictures of a frame that differed, and a double click that
// opens a frame's pictures large or the script at its line.
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTreeWidget>

#include "app/scenario_player_ui.h"
#include "frames/frame_diff.h"
#include "frames/pbm.h"
#include "lcd/lcd.h"
#include "window_fixture.h"

class ResultsTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fx.start();
        ui = fx.features.player;
        fx.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(fx.form.get()));
    }
    void cleanup() { fx.finish(); }

    void aPassDoesNotPopUp();
    void aScriptErrorListsItsLinesAndOpensTheScript();
    void theWindowIsWideEnoughForItsColumns();
    void aFrameThatDiffersIsShown_data();
    void aFrameThatDiffersIsShown();

private:
    ScenarioResults& results() const { return *ui->results(); }
    QString writeFile(const char* name, const QByteArray& text) {
        return WriteTestFile(dir, name, text);
    }
    bool playToEnd(const QString& path) { return PlayToEnd(*ui, path); }
    // The window a double click on row `row` opened, of the given kind.
    template <typename W>
    W* openedBy(int row) {
        QTreeWidgetItem* item = results().failures()->topLevelItem(row);
        if (item == nullptr) return nullptr;
        emit results().failures()->itemDoubleClicked(item, 0);
        for (W* w : results().findChildren<W*>())
            if (w->isWindow() && w->isVisible()) return w;
        return nullptr;
    }

    WindowFixture fx;
    ScenarioPlayerUi* ui = nullptr;
    QTemporaryDir dir;
};

void ResultsTest::aPassDoesNotPopUp() {
    QVERIFY(playToEnd(writeFile("good.qtr", "on\npass 3\nexpect passes == 3\n")));
    QCOMPARE(ui->status(), kExitPassed);
    QVERIFY(!results().isVisible());
    QVERIFY2(ui->ProgressLabel->isVisible() &&
                 ui->ProgressLabel->text().contains(QStringLiteral("good.qtr passed")),
             qPrintable(ui->ProgressLabel->text()));
    // A failure afterwards does bring it up.
    QVERIFY(playToEnd(writeFile("bad.qtr", "on\npass 3\nexpect passes == 4\n")));
    QVERIFY(results().isVisible());
}

void ResultsTest::aScriptErrorListsItsLinesAndOpensTheScript() {
    const QString path = writeFile("bad.qtr", "on\nkey up\npass 3\nslider wing 3\n");
    QVERIFY(!ui->open(path));
    QVERIFY(results().isVisible());
    QTreeWidget* list = results().failures();
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Error"));
    QCOMPARE(list->topLevelItemCount(), 2);
    const struct {
        const char *place, *says;
    } rows[] = {{"bad.qtr:2", "unknown key 'up'"}, {"bad.qtr:4", "wing"}};
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list->topLevelItem(i)->text(0), QLatin1String(rows[i].place));
        QVERIFY2(list->topLevelItem(i)->text(1).contains(QLatin1String(rows[i].says)),
                 qPrintable(list->topLevelItem(i)->text(1)));
    }
    // A double click shows the script at that line.
    auto* script = openedBy<QPlainTextEdit>(1);
    QVERIFY(script);
    QCOMPARE(script->textCursor().selectedText(), QStringLiteral("slider wing 3"));
    QCOMPARE(script->windowTitle(), QStringLiteral("bad.qtr line 4"));
    // The next scenario starts with a clean list and its usual columns.
    QVERIFY(playToEnd(writeFile("f.qtr", "on\npass 3\nexpect passes == 4\n")));
    QCOMPARE(list->topLevelItemCount(), 1);
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Expected"));
}

void ResultsTest::theWindowIsWideEnoughForItsColumns() {
    // Longer than the old fixed width, short enough for the test's small screen.
    const QByteArray longText(60, 'x');
    QVERIFY(playToEnd(writeFile(
        "wide.qtr", "on\npass 3\nslider asi 5\nexpect asiLabel == \"" + longText + "\"\n")));
    QVERIFY(results().isVisible());
    QTreeWidget* list = results().failures();
    QCOMPARE(list->topLevelItemCount(), 1);
    QTRY_VERIFY(list->header()->sectionSize(1) > 0);
    QCoreApplication::processEvents();
    // Every column whole, none cut off at the window's edge.
    QVERIFY2(list->header()->length() <= list->viewport()->width(),
             qPrintable(QStringLiteral("%1 > %2")
                            .arg(list->header()->length())
                            .arg(list->viewport()->width())));
    QVERIFY(list->topLevelItem(0)->text(1).contains(QLatin1String(longText)));
}

void ResultsTest::aFrameThatDiffersIsShown_data() {
    QTest::addColumn<bool>("golden");  // false: the golden cannot be read
    QTest::newRow("golden differs") << true;
    QTest::newRow("golden missing") << false;
}

void ResultsTest::aFrameThatDiffersIsShown() {
    QFETCH(bool, golden);
    const std::vector<uint8_t> blank(static_cast<std::size_t>(kLcdWidth * kLcdHeight), 0);
    if (golden) writeFile("blank.pbm", QByteArray::fromStdString(PbmText(blank)));
    // The missing golden's name differs: the other row leaves blank.pbm in the folder.
    QVERIFY(playToEnd(writeFile("frame.qtr", golden ? "on\npass 90\nexpect-frame blank.pbm\n"
                                                    : "on\npass 90\nexpect-frame none.pbm\n")));
    QCOMPARE(ui->status(), kExitFailed);
    QVERIFY(results().isVisible());
    const auto& failures = ui->player()->Failures();
    QCOMPARE(failures.size(), std::size_t{1});
    const std::vector<uint8_t>& actual = failures[0].actualFrame;
    const auto dark = static_cast<int>(std::find(actual.begin(), actual.end(), 1) - actual.begin());
    QVERIFY(dark < kLcdWidth * kLcdHeight);

    // Shown at once under the list, half size.
    const QImage picture = results().picture();
    QVERIFY(!picture.isNull());
    QVERIFY(results().pictureLabel()->isVisible());
    QCOMPARE(results().pictureLabel()->pixmap().size(), picture.size() / 2);
    const QPoint dot(dark % kLcdWidth * kDiffScale, dark / kLcdWidth * kDiffScale);
    if (golden) {
        // Expected, actual and difference, as the runner draws them: the
        // blank golden lost nothing, every dark dot is gained.
        QCOMPARE(picture.size(), QSize(DiffPanelX(3) - kDiffMargin,
                                       DiffPanelY() + kLcdHeight * kDiffScale + kDiffMargin));
        const QPoint inPanel(0, DiffPanelY());
        QCOMPARE(picture.pixelColor(dot + inPanel + QPoint(DiffPanelX(0), 0)),
                 QColor(kLcdLight.r, kLcdLight.g, kLcdLight.b));
        QCOMPARE(picture.pixelColor(dot + inPanel + QPoint(DiffPanelX(1), 0)),
                 QColor(kLcdDark.r, kLcdDark.g, kLcdDark.b));
        QCOMPARE(picture.pixelColor(dot + inPanel + QPoint(DiffPanelX(2), 0)),
                 QColor(kDiffGained.r, kDiffGained.g, kDiffGained.b));
    } else {
        // Nothing to compare with: the frame as it was.
        QCOMPARE(picture.size(), QSize(kLcdWidth * kDiffScale, kLcdHeight * kDiffScale));
        QCOMPARE(picture.pixelColor(dot), QColor(kLcdDark.r, kLcdDark.g, kLcdDark.b));
    }

    // A double click opens it full size.
    auto* large = openedBy<QScrollArea>(0);
    QVERIFY(large);
    auto* shown = qobject_cast<QLabel*>(large->widget());
    QVERIFY(shown);
    QCOMPARE(shown->pixmap().toImage().convertToFormat(picture.format()), picture);
}

QTEST_MAIN(ResultsTest)
#include "results_test.moc"
