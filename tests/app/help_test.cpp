// The Help section of the context menu: the About box names the version and
// whose the pictures are, and the user guide opens as the file it is.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>
#include <functional>

#include "version.h"
#include "window_fixture.h"

class HelpTest : public QObject {
    Q_OBJECT

public slots:
    void openedUrl(const QUrl& url) { opened << url; }

private slots:
    void init() {
        fx.start();
        fx.form->show();
        opened.clear();
    }
    void cleanup() {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        fx.finish();
    }

    void helpEntriesComeLast();
    void aboutNamesVersionAndArt();
    void userGuideOpensTheGuide();
    void userGuideNamedWhereNothingOpensIt();
    void anInstalledGuideComesFirst();

private:
    // The title and text of the message box `act` shows, which is then closed;
    // empty when it shows none.
    static QString BoxShownBy(const std::function<void()>& act);
    QAction* entry(const char* name) const;

    WindowFixture fx;
    QList<QUrl> opened;
};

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

QAction* HelpTest::entry(const char* name) const {
    for (QAction* action : fx.form->contextMenu()->actions())
        if (action->objectName() == QLatin1String(name)) return action;
    return nullptr;
}

void HelpTest::helpEntriesComeLast() {
    const QList<QAction*> menu = fx.form->contextMenu()->actions();
    const qsizetype help = menu.indexOf(fx.form->KeyHelpAction);
    QVERIFY(help > 0);
    QVERIFY(menu[help - 1]->isSeparator());
    QCOMPARE(menu[help - 1]->text(), QStringLiteral("Help"));
    QCOMPARE(menu.indexOf(entry("UserGuideAction")), help + 1);
    QCOMPARE(menu.indexOf(entry("AboutAction")), help + 2);
    QCOMPARE(menu.size(), help + 3);
}

void HelpTest::aboutNamesVersionAndArt() {
    QAction* about = entry("AboutAction");
    QVERIFY(about);
    const QString text = BoxShownBy([about] { about->trigger(); });
    QVERIFY2(text.startsWith(QStringLiteral("About QTR-5 simulator\n")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("QTR-5 simulator " QTR5_VERSION)), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("our own work")), qPrintable(text));
}

void HelpTest::userGuideOpensTheGuide() {
    QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openedUrl");
    QAction* guide = entry("UserGuideAction");
    QVERIFY(guide);
    // Handed to the desktop, no box in the way.
    QCOMPARE(BoxShownBy([guide] { guide->trigger(); }), QString());
    QCOMPARE(opened.size(), 1);
    const QUrl url = opened.first();
    QVERIFY(url.isLocalFile());
    QVERIFY(url.toLocalFile().endsWith(QStringLiteral("docs/user-guide.md")));
    QFile file(url.toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readLine().trimmed(), QByteArray("# QTR-5 simulator: user guide"));
}

void HelpTest::userGuideNamedWhereNothingOpensIt() {
    // The offscreen platform opens no documents, as a desktop without a
    // viewer for Markdown: the guide's place is shown instead.
    if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
        QSKIP("only the offscreen platform is known to open no documents");
    QAction* guide = entry("UserGuideAction");
    QVERIFY(guide);
    const QString text = BoxShownBy([guide] { guide->trigger(); });
    QVERIFY2(text.startsWith(QStringLiteral("User guide\n")), qPrintable(text));
    QVERIFY2(text.trimmed().endsWith(QStringLiteral("docs/user-guide.md")), qPrintable(text));
}

// Installed, the guide lies in the documentation folder beside the program's
// folder; the test plays that tree beside its own binary.
void HelpTest::anInstalledGuideComesFirst() {
    const QString installed = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                                  .filePath(QStringLiteral(QTR5_INSTALLED_GUIDE)));
    QVERIFY(!QFileInfo::exists(installed));
    QVERIFY(UserGuidePath().endsWith(QStringLiteral("docs/user-guide.md")));
    QVERIFY(QDir().mkpath(QFileInfo(installed).absolutePath()));
    QFile file(installed);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QCOMPARE(UserGuidePath(), installed);
    QVERIFY(file.remove());
}

QTEST_MAIN(HelpTest)
#include "help_test.moc"
