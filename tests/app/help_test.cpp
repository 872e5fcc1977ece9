// The Help menu: the About box names the version and whose the pictures are,
// and the user guide opens in a window of the program's own.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "app/help_viewer.h"
#include "version.h"
#include "window_fixture.h"

// Tests the Help menu's place in both menus, the About box, the user guide viewer with its links
// and anchors, and where the guide is looked for.
class HelpTest : public QObject {
    Q_OBJECT

public slots:
    // Registered with QDesktopServices by slot name, so it has to stay a public slot with this
    // signature; it records each URL the desktop would have opened.
    void openedUrl(const QUrl& url) { opened << url; }

private slots:
    void init() {
        fx.start();
        fx.form->show();
        // Cleared before each test, so a check for an empty list only sees URLs handed out during
        // that test.
        opened.clear();
    }
    void cleanup() {
        // Only the "file" handler is removed here; the test that sets an "https" handler removes
        // that one itself.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        fx.finish();
    }

    void helpEntriesComeLast();
    void aboutNamesVersionAndArt();
    void userGuideOpensInsideTheProgram();
    void linksOfTheGuideAreFollowed();
    void headingAnchorsAreTheGuidesLinks();
    void aMissingGuideIsSaidSo();
    void anInstalledGuideComesFirst();

private:
    // The title and text of the message box `act` shows, which is then closed;
    // empty when it shows none.
    static QString BoxShownBy(const std::function<void()>& act);
    QAction* entry(const char* name) const;

    WindowFixture fx;
    QList<QUrl> opened;
};

// A 10 ms timer looks for a visible QMessageBox among the top-level widgets while act runs,
// records its title and text joined by a newline, and accepts it so act can return. The timer can
// only fire while events are being processed during act, so an act that shows no box returns an
// empty string. If several boxes are seen, the last one's text is kept.
QString HelpTest::BoxShownBy(const std::function<void()>& act) {
    QString seen;
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, [&seen] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box == nullptr || !box->isVisible()) continue;
            seen = box->windowTitle() + QLatin1Char('\n') + box->text();
            box->accept();
        }
    });
    poll.start();
    act();
    poll.stop();
    return seen;
}

// Looks the entry up by object name in the Help menu; returns null when there is none, which the
// callers check with QVERIFY.
QAction* HelpTest::entry(const char* name) const {
    for (QAction* action : fx.form->menu(WindowMenu::Help)->actions())
        if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
}

// Help is the last menu of the bar and of the context menu.
void HelpTest::helpEntriesComeLast() {
    QMenu* help = fx.form->menu(WindowMenu::Help);
    // Help must be the last entry of both the menu bar and the context menu.
    QCOMPARE(fx.form->menuBar()->actions().constLast(), help->menuAction());
    QCOMPARE(fx.form->contextMenu()->actions().constLast(), help->menuAction());
    // The Help menu holds exactly these three entries, in this order.
    QCOMPARE(help->actions(), (QList<QAction*>{fx.form->KeyHelpAction, entry("UserGuideAction"),
                                               entry("AboutAction")}));
}

void HelpTest::aboutNamesVersionAndArt() {
    QAction* about = entry("AboutAction");
    QVERIFY(about);
    const QString text = BoxShownBy([about] { about->trigger(); });
    QVERIFY2(text.startsWith(QStringLiteral("About QTR-5 simulator\n")), qPrintable(text));
    // The version macro is joined to the literal when compiling, so the text must contain the same
    // version string the program was built with.
    QVERIFY2(text.contains(QStringLiteral("QTR-5 simulator " QTR5_VERSION)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("our own work")), qPrintable(text));
}

// Inside the program, whatever the desktop offers: the guide's own title,
// its pictures, and nothing handed to another program.
void HelpTest::userGuideOpensInsideTheProgram() {
    // Any file URL given to the desktop now lands in opened, so an empty list proves the guide was
    // not handed to another program.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
    QAction* guide = entry("UserGuideAction");
    QVERIFY(guide);
    QCOMPARE(BoxShownBy([guide] { guide->trigger(); }), QString());
    QVERIFY(opened.isEmpty());
    auto* viewer = fx.form->findChild<HelpViewer*>();
    QVERIFY(viewer);
    QVERIFY(viewer->isVisible());
    QVERIFY(viewer->isWindow());
    QCOMPARE(viewer->windowTitle(), QStringLiteral("QTR-5 simulator: user guide"));
    QVERIFY(viewer->text()->toPlainText().contains(QStringLiteral("Keyboard, wheel and menu")));
    QStringList pictures;
    QTextDocument* document = viewer->text()->document();
    // Walks every fragment of every block; each image fragment's resource must decode, whether the
    // document holds it as a QImage or as raw bytes.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat()) continue;
            const QString name = format.toImageFormat().name();
            const QVariant data = document->resource(QTextDocument::ImageResource, QUrl(name));
            QImage image = data.value<QImage>();
            if (image.isNull()) image = QImage::fromData(data.toByteArray());
            QVERIFY2(!image.isNull(), qPrintable(name));
            pictures << name;
        }
    QVERIFY2(pictures.contains(QStringLiteral("images/window.png")),
             qPrintable(pictures.join(' ')));
    // Shown again, it is the same window.
    guide->trigger();
    // Triggering the entry again reuses the existing viewer instead of creating another.
    QCOMPARE(fx.form->findChildren<HelpViewer*>().size(), 1);
}

void HelpTest::linksOfTheGuideAreFollowed() {
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openedUrl");
    HelpViewer* viewer = fx.form->openUserGuide();
    QTextBrowser* text = viewer->text();
    const QUrl guide = text->source();
    // The guide is shown from a local file, whose path the later source checks compare against.
    QVERIFY(guide.toLocalFile().endsWith(QStringLiteral("docs/user-guide.md")));
    // A heading of the guide, as its links name it.
    emit text->anchorClicked(QUrl(QStringLiteral("#scenarios-play-and-record")));
    QCOMPARE(text->source(), guide);
    QVERIFY(text->verticalScrollBar()->value() > 0);
    // Another page beside it, at its heading, and back.
    emit text->anchorClicked(QUrl(QStringLiteral("scenarios.md#snapshots")));
    QVERIFY2(text->source().toLocalFile().endsWith(QStringLiteral("docs/scenarios.md")),
             qPrintable(text->source().toString()));
    QVERIFY(text->toPlainText().contains(QStringLiteral("expect-frame")));
    QVERIFY(text->verticalScrollBar()->value() > 0);
    QVERIFY(text->isBackwardAvailable());
    text->backward();
    QCOMPARE(text->source(), guide);
    QCOMPARE(viewer->windowTitle(), QStringLiteral("QTR-5 simulator: user guide"));
    // A page that is not there is named, and the guide stays.
    emit text->anchorClicked(QUrl(QStringLiteral("missing-page.md")));
    QCOMPARE(text->source(), guide);
    QVERIFY2(viewer->note()->text().contains(QStringLiteral("missing-page.md")),
             qPrintable(viewer->note()->text()));
    // The web is the desktop's.
    emit text->anchorClicked(QUrl(QStringLiteral("https://example.org/")));
    QCOMPARE(opened, QList<QUrl>{QUrl(QStringLiteral("https://example.org/"))});
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

void HelpTest::headingAnchorsAreTheGuidesLinks() {
    // The rows show the rule: lower case, colons, commas and brackets dropped, spaces turned into
    // hyphens, while underscores and hyphens already there are kept, so "gifs_of a-run" becomes
    // "gifs_of-a-run".
    const struct {
        const char *heading, *anchor;
    } rows[] = {
        {"Scenarios: play and record", "scenarios-play-and-record"},
        {"Keyboard, wheel and menu", "keyboard-wheel-and-menu"},
        {"FLIGHT LOG, while a value is being changed", "flight-log-while-a-value-is-being-changed"},
        {"Pace and the flight clock", "pace-and-the-flight-clock"},
        {"gifs_of a-run", "gifs_of-a-run"},
        {"1100 ft (ALT)", "1100-ft-alt"}};
    for (const auto& row : rows)
        QCOMPARE(HeadingAnchor(QString::fromUtf8(row.heading)), QString::fromLatin1(row.anchor));
}

void HelpTest::aMissingGuideIsSaidSo() {
    HelpViewer viewer(fx.form.get());
    const QString missing = QDir::temp().filePath(QStringLiteral("no-such-folder/user-guide.md"));
    // showGuide returns false for a path that does not exist, and the window then names that path
    // instead of showing an empty page.
    QVERIFY(!viewer.showGuide(missing));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("User guide not found"));
    const QString text = viewer.text()->toPlainText();
    QVERIFY2(text.contains(QStringLiteral("The user guide is not there")), qPrintable(text));
    QVERIFY2(text.contains(missing), qPrintable(text));
    // Found again once it is there.
    QVERIFY(viewer.showGuide(UserGuidePath()));
    QCOMPARE(viewer.windowTitle(), QStringLiteral("QTR-5 simulator: user guide"));
}

// Installed, the guide lies in the documentation folder beside the program's
// folder; the test plays that tree beside its own binary.
void HelpTest::anInstalledGuideComesFirst() {
    // The installed location is relative to the test binary's folder and is cleaned so it compares
    // equal to what UserGuidePath returns.
    const QString installed = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                                  .filePath(QStringLiteral(QTR5_INSTALLED_GUIDE)));
    // The file must not exist beforehand, or the first comparison would not show that the
    // source-tree guide is the fallback.
    QVERIFY(!QFileInfo::exists(installed));
    QVERIFY(UserGuidePath().endsWith(QStringLiteral("docs/user-guide.md")));
    QVERIFY(QDir().mkpath(QFileInfo(installed).absolutePath()));
    QFile file(installed);
    // An empty file is enough, since only its existence decides which path UserGuidePath returns.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(UserGuidePath(), installed);
    // Removed again so later runs start without it; the folders made by mkpath are left in place.
    QVERIFY(file.remove());
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
