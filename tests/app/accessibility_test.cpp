// A screen reader's view of the window: the LCD reads as the text it shows,
// the selected text said in words, a change told once it settles, and every
// control named.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QSlider>
#include <vector>

#include "app/key_help_window.h"
#include "app/widgets.h"
#include "window_fixture.h"

namespace {

// Longer than the view waits between readings of the screen.
constexpr int kSettleMs = 600;

}  // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        fx.start();
        fx.form->show();
    }
    void cleanup() { fx.finish(); }

    void theViewReadsWhatTheScreenShows();
    void aChangeIsToldOnceAndNoChangeNever();
    void everyControlHasAName();
    void theKeyHelpReadsAsLines();

private:
    QAccessibleInterface* view() const {
        return QAccessible::queryAccessibleInterface(fx.form->Image1);
    }
    QString spoken() const { return view()->text(QAccessible::Value); }
    // The text the view reads once the last frame has had time to be read.
    QString settled() {
        QTest::qWait(kSettleMs);
        return spoken();
    }
    // Each widget clicked, with steps for the instrument to draw the result.
    void press(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            fx.click(w);
            fx.steps(2);
        }
    }
    // Qt passes the events on only while a screen reader listens, which it
    // never does offscreen: the view counts what it told.
    int told() const { return fx.form->Image1->changesTold(); }

    WindowFixture fx;
};

// Each case goes on from the screen the one before left.
void AccessibilityTest::theViewReadsWhatTheScreenShows() {
    QAccessibleInterface* lcd = view();
    QVERIFY(lcd);
    QCOMPARE(lcd->text(QAccessible::Name), QStringLiteral("LCD"));
    QCOMPARE(lcd->role(), QAccessible::StaticText);

    fx.powerOnToMainLoop();
    const QString main = settled();
    QVERIFY2(main.contains(QStringLiteral("\n1013mB")), qPrintable(main));
    QVERIFY2(!main.contains(QStringLiteral("selected")), qPrintable(main));
    QCOMPARE(lcd->text(QAccessible::Description), main);

    const QString log = QStringLiteral(
        "FLIGHT LOG\n*** DONE ***\nVIEW LOG\nERASE LOG\nHOUR FRACT: MIN\nFLIGHT: MANUAL\n");
    struct Case {
        const char* name;
        std::vector<QWidget*> widgets;
        QString text;
    };
    TForm1& f = *fx.form;
    const Case cases[] = {
        {"main menu", {f.Image5}, QStringLiteral("MAIN MENU\nEXIT\nMENU")},
        {"a menu, its first row selected",
         {f.Button3, f.Button3, f.Image5},
         log + QStringLiteral("selected: *** DONE ***")},
        {"its second row selected", {f.Button3}, log + QStringLiteral("selected: VIEW LOG")},
        {"a value being edited",
         {f.Button3, f.Button3, f.Button3, f.Image5},
         log + QStringLiteral("selected: MANUAL")},
    };
    for (const Case& c : cases) {
        for (QWidget* w : c.widgets) press({w});
        const QString text = settled();
        QVERIFY2(text == c.text, qPrintable(QStringLiteral("%1: %2").arg(c.name, text)));
    }
}

void AccessibilityTest::aChangeIsToldOnceAndNoChangeNever() {
    fx.powerOnToMainLoop();
    settled();
    const int before = told();
    QVERIFY(before > 0);
    // Passes that draw the same screen tell nothing.
    fx.steps(50);
    settled();
    QCOMPARE(told(), before);
    // A change is told once, with steps going on after it.
    press({fx.form->Image5});
    fx.steps(20);
    settled();
    QCOMPARE(told(), before + 1);
    QVERIFY(spoken().startsWith(QStringLiteral("MAIN MENU")));
    // Changes in quick succession are told together, as the last of them.
    TForm1& f = *fx.form;
    press({f.Button3, f.Button3, f.Image5, f.Button3});
    settled();
    QCOMPARE(told(), before + 2);
    QVERIFY(spoken().endsWith(QStringLiteral("selected: VIEW LOG")));
}

void AccessibilityTest::everyControlHasAName() {
    fx.form->keyHelp()->show();
    for (QWidget* top :
         {static_cast<QWidget*>(fx.form.get()), static_cast<QWidget*>(fx.form->keyHelp())}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(top)) continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            QVERIFY(a);
            // Containers say nothing of their own; what they hold does.
            const QAccessible::Role role = a->role();
            // So does a label with nothing to say now (a status note between notes).
            if (role == QAccessible::StaticText && a->text(QAccessible::Value).isEmpty() &&
                qobject_cast<QLabel*>(w) && qobject_cast<QLabel*>(w)->text().isEmpty())
                continue;
            if (role == QAccessible::Client || role == QAccessible::Pane ||
                role == QAccessible::Grouping || role == QAccessible::MenuBar ||
                role == QAccessible::StatusBar || role == QAccessible::ScrollBar)
                continue;
            QVERIFY2(!a->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(w->objectName() + QLatin1Char(' ') + w->metaObject()->className()));
        }
    }
    const std::pair<QWidget*, const char*> named[] = {
        {fx.form->Image3, "Left key"},
        {fx.form->Image5, "Centre key"},
        {fx.form->Image6, "Right key"},
        {fx.form->Knob, "Knob"},
        {fx.form->TrackBar2, "Altitude channel"},
        {fx.form->TrackBar1, "Airspeed channel"},
    };
    for (const auto& [w, name] : named)
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name),
                 QString::fromLatin1(name));
}

void AccessibilityTest::theKeyHelpReadsAsLines() {
    fx.powerOnToMainLoop();
    KeyHelpWindow* help = fx.form->keyHelp();
    help->refresh();
    auto* label = help->findChild<QLabel*>(QStringLiteral("KeyHelpText"));
    QVERIFY(label);
    const QString name = QAccessible::queryAccessibleInterface(label)->text(QAccessible::Name);
    const QStringList lines = name.split(u'\n');
    QVERIFY2(lines.size() == 6, qPrintable(name));
    QVERIFY2(lines[1].startsWith(
                 QStringLiteral("centre key (Return, Enter, Space): open the MAIN MENU")),
             qPrintable(name));
    QVERIFY2(!name.contains(u'<'), qPrintable(name));
}

QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
