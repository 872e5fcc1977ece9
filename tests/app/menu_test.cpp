// The menu bar and the context menus: every action of the window in the bar
// with its shortcut, each feature's section in its menu, Quit through the
// window's own close, and context menus short enough for a small screen.
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>

#include "app/demo_mode.h"
#include "app/fly_dialog.h"
#include "app/lcd_window.h"
#include "app/pictures.h"
#include "app/scenario_player_ui.h"
#include "app/session_recorder.h"
#include "app/snapshot_ui.h"
#include "window_fixture.h"

namespace {
// Taller would not fit a 768-pixel screen with a panel and the window's
// title bar.
constexpr int kMostMenuHeight = 600;

// The QMenu shown by a right-click at `at` on `widget`, or null.
QMenu* MenuOpenedAt(QWidget* widget, QPoint at) {
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(w); menu && menu->isVisible()) return menu;
    return nullptr;
}
}  // namespace

class MenuTest : public QObject {
    Q_OBJECT

private slots:
    void init() { fx.start(); }
    void cleanup() { fx.finish(); }

    void theBarHasSixMenus();
    void everyContextActionIsInTheBarWithItsKeys();
    void eachSectionIsInItsMenu_data();
    void eachSectionIsInItsMenu();
    void quitClosesTheWindowAsItsCloseButtonDoes();
    void contextMenusFitASmallScreen();

private:
    WindowFixture fx;
};

void MenuTest::theBarHasSixMenus() {
    QStringList titles;
    for (const QAction* a : fx.form->menuBar()->actions()) titles << a->text();
    QCOMPARE(titles,
             (QStringList{"&File", "&View", "&Instrument", "&Scenario", "&Lessons", "&Help"}));
    // The bar reads at the desktop's size, not the controls' small type.
    QCOMPARE(fx.form->menuBar()->font(), QApplication::font(fx.form->menuBar()));
}

void MenuTest::everyContextActionIsInTheBarWithItsKeys() {
    QList<QAction*> bar;
    for (QAction* a : fx.form->menuBar()->actions()) bar << a << MenuActions(a->menu());
    int checked = 0;
    for (QAction* action : MenuActions(fx.form->contextMenu())) {
        if (action->isSeparator()) continue;
        const auto same = std::find_if(bar.cbegin(), bar.cend(), [action](const QAction* b) {
            return b->text() == action->text() && b->shortcuts() == action->shortcuts();
        });
        QVERIFY2(same != bar.cend(), qPrintable(action->text()));
        ++checked;
    }
    QVERIFY(checked > 30);
    // And every shortcut of the window has its entry in the bar.
    for (QAction* action : fx.form->actions())
        QVERIFY2(bar.contains(action), qPrintable(action->text()));
}

void MenuTest::eachSectionIsInItsMenu_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("menu");
    const struct {
        const char* action;
        WindowMenu menu;
    } rows[] = {
        {"QuitAction", WindowMenu::File},
        {"SaveSnapshotAction", WindowMenu::File},
        {"CopyLcdAction", WindowMenu::File},
        {"LcdWindowAction", WindowMenu::View},
        {"OnAction", WindowMenu::Instrument},
        {"KnobCwAction", WindowMenu::Instrument},
        {"KeyFastAction", WindowMenu::Instrument},
        {"FlyAction", WindowMenu::Instrument},
        {"OpenScenarioAction", WindowMenu::Scenario},
        {"RecordSessionAction", WindowMenu::Scenario},
        {"DemoAction", WindowMenu::Scenario},
        {"Lesson_02-qnh-millibars", WindowMenu::Lessons},
        {"KeyHelpAction", WindowMenu::Help},
        {"UserGuideAction", WindowMenu::Help},
    };
    for (const auto& row : rows)
        QTest::newRow(row.action) << QString::fromLatin1(row.action) << static_cast<int>(row.menu);
}

void MenuTest::eachSectionIsInItsMenu() {
    QFETCH(QString, action);
    QFETCH(int, menu);
    auto* wanted = fx.form->findChild<QAction*>(action);
    QVERIFY(wanted);
    for (int m = 0; m <= static_cast<int>(WindowMenu::Help); ++m)
        QCOMPARE(MenuActions(fx.form->menu(static_cast<WindowMenu>(m))).contains(wanted),
                 m == menu);
}

void MenuTest::quitClosesTheWindowAsItsCloseButtonDoes() {
    TForm1& form = *fx.form;
    QCOMPARE(form.QuitAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(form.menu(WindowMenu::File)->actions().constLast(), form.QuitAction);
    // A recording that cannot be written keeps the window open once.
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("session.qtr"));
    QString error;
    QVERIFY2(fx.features.recorder->start(target, error), qPrintable(error));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("session.qtr")));  // in the way of the file
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(form.isVisible());
    QVERIFY(!fx.features.recorder->recording());
    bool told = false;
    for (QMessageBox* box : form.findChildren<QMessageBox*>(QStringLiteral("ErrorBox"))) {
        told = told || box->text().contains(QStringLiteral("Close the window again"));
        box->close();
    }
    QVERIFY(told);
    QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(!form.isVisible());
}

void MenuTest::contextMenusFitASmallScreen() {
    TForm1& form = *fx.form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QMenu* face = MenuOpenedAt(form.clientArea(), {150, 60});
    QCOMPARE(face, form.contextMenu());
    face->hide();
    LcdWindow* lcd = form.showLcdWindow();
    QVERIFY(QTest::qWaitForWindowExposed(lcd));
    QMenu* onLcd = MenuOpenedAt(lcd, {20, 20});
    QVERIFY(onLcd);
    QVERIFY(onLcd != face);
    for (QMenu* menu : {face, onLcd}) {
        QList<QAction*> all = MenuActions(menu);
        for (QAction* a : all) {
            const QMenu* shown = a->menu() ? a->menu() : menu;
            QVERIFY2(shown->sizeHint().height() < kMostMenuHeight,
                     qPrintable(QStringLiteral("%1: %2 px")
                                    .arg(shown->title())
                                    .arg(shown->sizeHint().height())));
        }
        // Nothing is left out to make it short: every shortcut of the window.
        for (QAction* action : form.actions())
            QVERIFY2(all.contains(action), qPrintable(action->text()));
    }
    onLcd->hide();
    // The keys still work with the menus grouped.
    QCOMPARE(inst.pendingKey, KeyNone);
    QTest::keyClick(&form, Qt::Key_Down);
    QCOMPARE(inst.pendingKey, KeyKnobCw);
}

QTEST_MAIN(MenuTest)
#include "menu_test.moc"
