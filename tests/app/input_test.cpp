// The window's keyboard, wheel and painted knob, the context menu and the
// key help: each reaches the instrument through the same key events as the
// click areas, and stays silent where a control needs the keys itself.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include "app/face.h"
#include "app/key_help_window.h"
#include "app/widgets.h"
#include "screens/key_help.h"
#include "screens/screens.h"
#include "window_fixture.h"

// Registered so that these types can be used as columns with addColumn and QFETCH.
Q_DECLARE_METATYPE(Qt::Key)
Q_DECLARE_METATYPE(QList<int>)

class InputTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup() { fx.finish(); }

    void keysStoreTheirCode_data();
    void keysStoreTheirCode();
    void powerAndBoxShortcuts();
    void paneKeepsEveryKeyButF1();
    void arrowsStayWithTheInstrument_data();
    void arrowsStayWithTheInstrument();
    void paneSaysItHasTheKeysAndEscGivesThemBack();
    void wheelTurnsTheKnob_data();
    void wheelTurnsTheKnob();
    void wheelElsewhereDoesNothing();
    void keysShowOnTheFace_data();
    void keysShowOnTheFace();
    void offSaysWhatBecameOfTheInstrument_data();
    void offSaysWhatBecameOfTheInstrument();
    void paintedKnobHalves_data();
    void paintedKnobHalves();
    void keyHelpFollowsTheScreen();
    void keyHelpWindowFollowsByItself();
    void contextMenuOnFaceAndLcdOnly();
    void contextMenuListsEveryShortcut();
    void sectionsGoBeforeHelp();
    void tooltipsNameTheShortcut_data();
    void tooltipsNameTheShortcut();

private:
    // The key the instrument was given, cleared for the next one: '.' none,
    // 'c' knob clockwise, 'a' anticlockwise, else the code as a digit.
    static char takeKey();
    // formPos is in client-area coordinates; angle is the wheel delta in eighths of a degree,
    // pixel a pixel delta.
    void wheel(QPoint formPos, QPoint angle, QPoint pixel = {});

    WindowFixture fx;
};

// The window is shown and must be active before any test runs, so that key clicks and shortcuts
// reach it.
void InputTest::init() {
    fx.start();
    fx.form->show();
    fx.form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fx.form.get()));
}

char InputTest::takeKey() {
    // Reads the global pending key and clears it, so each check sees only the key given since the
    // previous call. Example: KeyLeft comes back as the character '0' + KeyLeft.
    const uint8_t key = inst.pendingKey;
    inst.pendingKey = KeyNone;
    if (key == KeyNone) return '.';
    if (key == KeyKnobCw) return 'c';
    if (key == KeyKnobCcw) return 'a';
    return static_cast<char>('0' + key);
}

// Sends the event to the deepest child under the point, or to the client area when there is none,
// so the widget that would receive a real wheel handles it. sendEvent delivers it at once, so its
// effect can be checked as soon as this returns.
void InputTest::wheel(QPoint at, QPoint angle, QPoint pixel) {
    QWidget* area = fx.form->clientArea();
    QWidget* target = area->childAt(at);
    if (target == nullptr) target = area;
    const QPointF local = target->mapFrom(area, QPointF(at));
    QWheelEvent event(local, area->mapToGlobal(QPointF(at)), pixel, angle, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void InputTest::keysStoreTheirCode_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<int>("code");
    // On a focused button or box the instrument's keys win: Space on a
    // focused ON must not restart the instrument.
    for (const char* focus : {"Form1", "Button1", "CheckBox3", "Button3"}) {
        const struct {
            Qt::Key key;
            int code;
        } rows[] = {{Qt::Key_Return, KeyEnter}, {Qt::Key_Enter, KeyEnter},
                    {Qt::Key_Space, KeyEnter},  {Qt::Key_Left, KeyLeft},
                    {Qt::Key_Right, KeyRight},  {Qt::Key_Down, KeyKnobCw},
                    {Qt::Key_Up, KeyKnobCcw}};
        for (const auto& row : rows)
            QTest::addRow("%s %s", focus, qPrintable(QKeySequence(row.key).toString()))
                << QString::fromLatin1(focus) << row.key << row.code;
    }
}

void InputTest::keysStoreTheirCode() {
    QFETCH(QString, focus);
    QFETCH(Qt::Key, key);
    QFETCH(int, code);
    QWidget* target =
        focus == QStringLiteral("Form1") ? fx.form.get() : fx.form->findChild<QWidget*>(focus);
    QVERIFY(target);
    target->setFocus();
    // Zeroed first so that reading 30 afterwards proves this key press set the menu timeout.
    inst.menuTimeout = 0;
    QTest::keyClick(target, key);
    QCOMPARE(inst.pendingKey, code);
    QCOMPARE(inst.menuTimeout, 30);
    // Space on a focused Button1 must not press ON, and on a focused CheckBox3 must not tick it;
    // both are checked for every row.
    QCOMPARE(seq.power, Power::Off);
    QVERIFY(!fx.form->CheckBox3->isChecked());
}

void InputTest::powerAndBoxShortcuts() {
    TForm1& form = *fx.form;
    // Ctrl+O starts the instrument in its splash with the step timer running; Ctrl+F then raises
    // an off request.
    QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(seq.power, Power::Splash);
    QVERIFY(form.scheduler().stepTimer()->isActive());
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(inst.powerOffRequest, 1);

    // Each box shortcut is pressed twice and must tick and then untick its box, leaving both
    // unticked for the mouse check below.
    for (auto [key, box] : {std::pair{Qt::Key_L, form.CheckBox2}, {Qt::Key_K, form.CheckBox3}}) {
        QTest::keyClick(&form, key, Qt::ControlModifier);
        QVERIFY(box->isChecked());
        QTest::keyClick(&form, key, Qt::ControlModifier);
        QVERIFY(!box->isChecked());
    }
    // Ticked by mouse, the menu's entry follows.
    fx.click(form.CheckBox2);
    // Ticking CheckBox2 with the mouse must also check CalibrateAction, so the menu entry and the
    // box show the same state.
    QVERIFY(form.CalibrateAction->isChecked());
}

// While the text pane has focus, typing, the arrows, Return, Space and the Ctrl shortcuts all stay
// in the pane and reach neither the instrument nor the boxes; only F1 still works.
void InputTest::paneKeepsEveryKeyButF1() {
    TForm1& form = *fx.form;
    form.Memo1->setFocus();
    QTest::keyClicks(form.Memo1, QStringLiteral("qnh"));
    for (Qt::Key key :
         {Qt::Key_Return, Qt::Key_Space, Qt::Key_Left, Qt::Key_Right, Qt::Key_Down, Qt::Key_Up})
        QTest::keyClick(form.Memo1, key);
    for (Qt::Key key : {Qt::Key_O, Qt::Key_L, Qt::Key_K})
        QTest::keyClick(form.Memo1, key, Qt::ControlModifier);
    QCOMPARE(inst.pendingKey, KeyNone);
    QCOMPARE(seq.power, Power::Off);
    QVERIFY(!form.CheckBox2->isChecked());
    QVERIFY(!form.CheckBox3->isChecked());
    // The Return and Space went into the text.
    QCOMPARE(form.Memo1->toPlainText(), QStringLiteral("qnh\n "));
    // F1 works even from the pane and opens the key help window.
    QTest::keyClick(form.Memo1, Qt::Key_F1);
    QVERIFY(form.keyHelp()->isVisible());

    // A click on the face or the LCD gives the keys back.
    for (QWidget* face : {static_cast<QWidget*>(form.Image2), static_cast<QWidget*>(form.Image1)}) {
        form.Memo1->setFocus();
        fx.click(face);
        QVERIFY(!form.Memo1->hasFocus());
        // Return goes to whatever holds focus afterwards, or to the form when nothing does.
        QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Return);
        QCOMPARE(inst.pendingKey, KeyEnter);
        inst.pendingKey = KeyNone;
    }
}

// However the mouse last used a slider or the pace box, the arrows move
// the instrument's keys and knob, never the control.
void InputTest::arrowsStayWithTheInstrument_data() {
    // Three controls, each used by click and by Tab, give six rows; a drag is added for the
    // altitude slider only.
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("use");
    for (const char* control : {"TrackBar1", "TrackBar2", "PaceBox"})
        for (const char* use : {"click", "tab"})
            QTest::addRow("%s by %s", control, use)
                << QString::fromLatin1(control) << QString::fromLatin1(use);
    QTest::addRow("slider dragged") << "TrackBar2"
                                    << "drag";
}

void InputTest::arrowsStayWithTheInstrument() {
    QFETCH(QString, control);
    QFETCH(QString, use);
    TForm1& form = *fx.form;
    auto* widget = form.findChild<QWidget*>(control);
    QVERIFY(widget);
    auto* slider = qobject_cast<QSlider*>(widget);
    auto* combo = qobject_cast<QComboBox*>(widget);
    if (use == QLatin1String("tab")) {
        widget->setFocus(Qt::TabFocusReason);
        QVERIFY(widget->hasFocus());
    } else if (use == QLatin1String("drag")) {
        // Presses 10 px in from the left edge at mid-height and drags 60 px right.
        const QPoint from(10, widget->height() / 2);
        QTest::mousePress(widget, Qt::LeftButton, {}, from);
        QTest::mouseMove(widget, from + QPoint(60, 0));
        QTest::mouseRelease(widget, Qt::LeftButton, {}, from + QPoint(60, 0));
        QVERIFY(!widget->hasFocus());
    } else {
        fx.click(widget);
        // A click on the pace box opens its popup, which is closed here so that it cannot take the
        // arrow keys.
        if (combo) combo->hidePopup();
        QVERIFY(!widget->hasFocus());
    }
    const int sliderBefore = slider ? slider->value() : 0;
    const int comboBefore = combo ? combo->currentIndex() : 0;
    // The arrows go to whatever holds focus after the control was used, which is where a user's
    // keys would go.
    QWidget* keys = form.focusWidget() ? form.focusWidget() : &form;
    const struct {
        Qt::Key key;
        char code;
    } arrows[] = {{Qt::Key_Left, '0' + KeyLeft},
                  {Qt::Key_Right, '0' + KeyRight},
                  {Qt::Key_Down, 'c'},
                  {Qt::Key_Up, 'a'}};
    for (const auto& arrow : arrows) {
        QTest::keyClick(keys, arrow.key);
        QCOMPARE(takeKey(), arrow.code);
    }
    // Values taken before the arrows must be unchanged, so neither the slider nor the pace box
    // used them.
    if (slider) QCOMPARE(slider->value(), sliderBefore);
    if (combo) QCOMPARE(combo->currentIndex(), comboBefore);
    // With the focus from Tab a slider still moves by its own page keys.
    if (slider && use == QLatin1String("tab")) {
        QTest::keyClick(slider, Qt::Key_PageUp);
        QCOMPARE(slider->value(), sliderBefore + slider->pageStep());
        QCOMPARE(takeKey(), '.');
    }
    // A click on the face takes the keyboard back from whatever held it.
    fx.click(form.Image2);
    // After a click on the face, focus must be on the form itself or nowhere.
    QCOMPARE(form.focusWidget() ? form.focusWidget() : &form, &form);
}

void InputTest::paneSaysItHasTheKeysAndEscGivesThemBack() {
    TForm1& form = *fx.form;
    // The typing label is hidden while the keys belong to the instrument, and appears as soon as
    // the pane takes focus.
    QVERIFY(!form.TypingLabel->isVisible());
    form.Memo1->setFocus(Qt::MouseFocusReason);
    QVERIFY(form.TypingLabel->isVisible());
    // The pace box stays in the bar while the user types.
    QVERIFY(form.PaceBox->isVisible());
    QTest::keyClick(form.Memo1, Qt::Key_Escape);
    QVERIFY(!form.Memo1->hasFocus());
    QVERIFY(!form.TypingLabel->isVisible());
    // Once Esc has taken focus from the pane, Return reaches the instrument again.
    QTest::keyClick(form.focusWidget() ? form.focusWidget() : &form, Qt::Key_Return);
    QCOMPARE(takeKey(), '0' + KeyEnter);
}

void InputTest::keysShowOnTheFace_data() {
    QTest::addColumn<QString>("by");
    // Keys come from a mouse click, the keyboard, or the host's Key call as a scenario gives them.
    for (const char* by : {"click", "keyboard", "scenario"}) QTest::addRow("%s", by) << by;
}

// Whoever gives a key, its cap on the face shows pressed for a moment, and
// the painted knob's index turns a detent a turn.
void InputTest::keysShowOnTheFace() {
    QFETCH(QString, by);
    TForm1& form = *fx.form;
    const struct {
        KeyCode code;
        ClickArea* area;
        Qt::Key key;
    } keys[] = {{KeyLeft, form.Image3, Qt::Key_Left},
                {KeyEnter, form.Image5, Qt::Key_Return},
                {KeyRight, form.Image6, Qt::Key_Right}};
    for (const auto& k : keys) {
        // No key cap may start pressed, or the pressed checks below would prove nothing.
        QVERIFY(!k.area->pressed());
        if (by == QLatin1String("click"))
            fx.click(k.area);
        else if (by == QLatin1String("keyboard"))
            QTest::keyClick(&form, k.key);
        else
            form.host().Key(k.code);
        QVERIFY2(k.area->pressed(), qPrintable(k.area->objectName()));
        // Only the key just given shows pressed.
        for (const auto& other : keys)
            if (other.area != k.area) QVERIFY(!other.area->pressed());
        // The cap must release by itself within QTRY's timeout, with no further input from the
        // test.
        QTRY_VERIFY(!k.area->pressed());
        // Cleared so the next key's check does not see this one.
        takeKey();
    }
    const double rest = form.Knob->indexDegrees();
    const QImage atRest = form.Knob->grab().toImage();
    const auto turn = [&](KeyCode code, Qt::Key key) {
        if (by == QLatin1String("click"))
            fx.click(code == KeyKnobCw ? form.Button3 : form.Button4);
        else if (by == QLatin1String("keyboard"))
            QTest::keyClick(&form, key);
        else
            form.host().Key(code);
    };
    // Clockwise, clockwise, anticlockwise leaves a net turn of one detent clockwise, so the index
    // stands one kKnobDetentDegrees past rest.
    turn(KeyKnobCw, Qt::Key_Down);
    turn(KeyKnobCw, Qt::Key_Down);
    turn(KeyKnobCcw, Qt::Key_Up);
    QCOMPARE(form.Knob->indexDegrees(), rest + kKnobDetentDegrees);
    // The painted image must differ from the one at rest, so the turn is drawn and not only
    // counted.
    QVERIFY(form.Knob->grab().toImage() != atRest);
    turn(KeyKnobCcw, Qt::Key_Up);
    // One more anticlockwise step brings the index back exactly to its rest angle.
    QCOMPARE(form.Knob->indexDegrees(), rest);
}

void InputTest::offSaysWhatBecameOfTheInstrument_data() {
    // 81 steps after ON reach the running instrument and 10 stay in the splash; each case is run
    // through the OFF button and through Ctrl+F, six rows in all.
    QTest::addColumn<int>("steps");  // after ON; -1: never on
    QTest::addColumn<bool>("shortcut");
    QTest::addColumn<QString>("says");
    for (const bool shortcut : {false, true}) {
        const char* how = shortcut ? "Ctrl+F" : "button";
        QTest::addRow("running, %s", how) << 81 << shortcut << "LCD keeps its last picture";
        QTest::addRow("in the splash, %s", how) << 10 << shortcut << "splash is lost";
        QTest::addRow("off, %s", how) << -1 << shortcut << "already off";
    }
}

void InputTest::offSaysWhatBecameOfTheInstrument() {
    QFETCH(int, steps);
    QFETCH(bool, shortcut);
    QFETCH(QString, says);
    TForm1& form = *fx.form;
    if (steps >= 0) {
        fx.click(form.Button1);
        fx.steps(steps);
    }
    // The message is cleared first, so a message left from ON cannot satisfy the check.
    form.showMessage(QString(), 0);
    if (shortcut)
        QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier);
    else
        fx.click(form.Button2);
    QVERIFY2(form.message().contains(says), qPrintable(form.message()));
}

void InputTest::wheelTurnsTheKnob_data() {
    QTest::addColumn<QPoint>("where");
    QTest::addColumn<QList<int>>("deltas");
    // For these rows the angle delta is zero and only the pixel delta is sent.
    QTest::addColumn<bool>("pixels");   // only a pixel delta, as some touchpads send
    QTest::addColumn<QString>("keys");  // what each event left, in order
    // Points are in client-area coordinates; 120 eighths of a degree is one wheel detent, and one
    // detent gives one knob step.
    const QPoint face(150, 180), lcd(150, 150), knob(262, 44), key(155, 270);
    QTest::newRow("detent down is clockwise") << face << QList<int>{-120} << false << "c";
    QTest::newRow("detent up is anticlockwise") << face << QList<int>{120} << false << "a";
    QTest::newRow("over the LCD") << lcd << QList<int>{-120, 120} << false << "ca";
    QTest::newRow("over the knob") << knob << QList<int>{-120} << false << "c";
    QTest::newRow("over a key area") << key << QList<int>{120} << false << "a";
    // -40 four times: the sum reaches -120 on the third event, which gives 'c', and the fourth
    // leaves -40 waiting, hence "..c.".
    QTest::newRow("fine steps add up") << face << QList<int>{-40, -40, -40, -40} << false << "..c.";
    // -100 gives nothing; the next reaches -200 for one 'c' with -80 left, then -180 gives a 'c'
    // with -60 left, hence ".cc".
    QTest::newRow("remainders carry") << face << QList<int>{-100, -100, -100} << false << ".cc";
    // After -90, a +60 throws the -90 away instead of netting it to -30, and the next +60 reaches
    // 120 for an 'a'; netting would have given "...".
    QTest::newRow("turning back starts afresh")
        << face << QList<int>{-90, 60, 60} << false << "..a";
    // Four pixel deltas of 30 give one anticlockwise step, on the fourth event.
    QTest::newRow("pixel deltas add up") << lcd << QList<int>{30, 30, 30, 30} << true << "...a";
}

void InputTest::wheelTurnsTheKnob() {
    QFETCH(QPoint, where);
    QFETCH(QList<int>, deltas);
    QFETCH(bool, pixels);
    QFETCH(QString, keys);
    QString got;
    for (const int d : deltas) {
        if (pixels)
            wheel(where, {}, {0, d});
        else
            wheel(where, {0, d});
        // The key is taken after each event, so the string shows which event produced a step.
        got += QLatin1Char(takeKey());
    }
    QCOMPARE(got, keys);
}

void InputTest::wheelElsewhereDoesNothing() {
    // The labels' row on the right: no face, no LCD.
    wheel({360, 70}, {0, -120});
    QCOMPARE(inst.pendingKey, KeyNone);
    // A slider under the wheel moves itself, not the knob.
    const int before = fx.form->TrackBar1->value();
    // Over a slider, the wheel moves the slider by itself and gives the instrument no key.
    wheel(fx.form->TrackBar1->geometry().center(), {0, 120});
    QCOMPARE(inst.pendingKey, KeyNone);
    QVERIFY(fx.form->TrackBar1->value() != before);
}

void InputTest::paintedKnobHalves_data() {
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("code");
    // dx is measured from the knob's centre: any point right of it turns clockwise and any point
    // left of it anticlockwise.
    QTest::newRow("right half") << 12 << int{KeyKnobCw};
    QTest::newRow("just right of centre") << 1 << int{KeyKnobCw};
    QTest::newRow("left half") << -12 << int{KeyKnobCcw};
    QTest::newRow("just left of centre") << -2 << int{KeyKnobCcw};
}

void InputTest::paintedKnobHalves() {
    QFETCH(int, dx);
    QFETCH(int, code);
    QWidget* knob = fx.form->Knob;
    // The knob widget's centre must be the face's knob centre, so that dx is measured from the
    // painted centre.
    QCOMPARE(QRectF(knob->geometry()).center(), kFaceKnobCentre);
    QWidget* area = fx.form->clientArea();
    const QPoint centre = kFaceKnobCentre.toPoint();
    // Nothing may cover the knob at its centre, or the click would reach another widget.
    QCOMPARE(area->childAt(centre), knob);
    QTest::mouseClick(knob, Qt::LeftButton, {}, knob->mapFrom(area, centre) + QPoint(dx, 0));
    QCOMPARE(inst.pendingKey, code);
    // A right button is for the menu, not the knob.
    inst.pendingKey = KeyNone;
    // Cleared first, so a left-button key from the click above cannot pass for the right button.
    QTest::mouseClick(knob, Qt::RightButton);
    QCOMPARE(inst.pendingKey, KeyNone);
}

void InputTest::keyHelpFollowsTheScreen() {
    KeyHelpWindow* help = fx.form->keyHelp();
    // The help is refreshed by hand here; the next test checks that the window follows on its own.
    help->refresh();
    // While off, no screen is shown and the text says the instrument is off.
    QVERIFY(help->shown() == nullptr);
    QVERIFY(help->text().contains(QStringLiteral("off")));

    fx.powerOnToMainLoop();
    help->refresh();
    QVERIFY(help->shown());
    QVERIFY(help->shown()->screen == ScreenMain);
    QCOMPARE(help->shown()->when, KeyHelpCase::Normal);
    QVERIFY(help->text().contains(QStringLiteral("open the MAIN MENU")));
    QVERIFY(help->text().contains(QStringLiteral("Return, Enter, Space")));
    QVERIFY(help->text().contains(QStringLiteral("Down, wheel down")));

    // Through the keys as a user would: the menu, ALTITUDE SETUP, its first value.
    auto press = [this](Qt::Key key) {
        QTest::keyClick(fx.form.get(), key);
        fx.steps(1);
    };
    press(Qt::Key_Return);
    help->refresh();
    QVERIFY(help->shown()->screen == ScreenMainMenu);
    // Four Downs and Return reach ALTITUDE SETUP from the main menu; the next Down and Return
    // start editing its first value.
    for (int i = 0; i < 4; ++i) press(Qt::Key_Down);
    press(Qt::Key_Return);
    QVERIFY(inst.currentScreen == ScreenAltSetup);
    press(Qt::Key_Down);
    help->refresh();
    QCOMPARE(help->shown()->when, KeyHelpCase::Normal);
    press(Qt::Key_Return);
    QCOMPARE(inst.editMode, 1);
    help->refresh();
    QVERIFY(help->shown()->screen == ScreenAltSetup);
    QCOMPARE(help->shown()->when, KeyHelpCase::Editing);
    QVERIFY(help->text().contains(QStringLiteral("value up")));

    // A flight started at 0 mph raises the low-speed alarm; the next key only
    // acknowledges it.
    press(Qt::Key_Return);  // editing ends
    press(Qt::Key_Up);      // DONE
    press(Qt::Key_Return);  // the menu, on ALTITUDE SETUP
    for (int i = 0; i < 4; ++i) press(Qt::Key_Up);
    press(Qt::Key_Return);  // EXIT MENU
    QVERIFY(inst.currentScreen == ScreenMain);
    // The two Lefts and a further step leave the low-speed alarm active, and the help switches to
    // the alarm case.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    fx.steps(1);
    QCOMPARE(inst.alarmActive, 1);
    help->refresh();
    QCOMPARE(help->shown()->when, KeyHelpCase::Alarm);
    QVERIFY(help->text().contains(QStringLiteral("acknowledge the alarm")));
    // The Right key only acknowledges the alarm, after which the help goes back to the normal
    // case.
    press(Qt::Key_Right);
    QCOMPARE(inst.alarmAcknowledged, 1);
    help->refresh();
    QCOMPARE(help->shown()->when, KeyHelpCase::Normal);
}

void InputTest::keyHelpWindowFollowsByItself() {
    QTest::keyClick(fx.form.get(), Qt::Key_F1);
    KeyHelpWindow* help = fx.form->keyHelp();
    QVERIFY(help->isVisible());
    QVERIFY(help->isWindow());
    fx.powerOnToMainLoop();
    // No refresh is called here: the window shown with F1 must update by itself, within QTRY's
    // timeout.
    QTRY_VERIFY(help->shown() && help->shown()->screen == ScreenMain);
    fx.form->keyInput(KeyRight);
    fx.steps(1);
    QTRY_VERIFY(help->shown()->screen == ScreenFlightInfo);
}

void InputTest::contextMenuOnFaceAndLcdOnly() {
    TForm1& form = *fx.form;
    QMenu* menu = form.contextMenu();
    const struct {
        QPoint at;
        bool opens;
    } rows[] = {{{150, 180}, true}, {{150, 150}, true}, {{89, 258}, true}, {{360, 70}, false}};
    QWidget* area = form.clientArea();
    for (const auto& row : rows) {
        QWidget* target = area->childAt(row.at);
        if (target == nullptr) target = area;
        const QPoint local = target->mapFrom(area, row.at);
        // The event is built as a mouse context-menu event and sent directly to the widget under
        // the point.
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
        QApplication::sendEvent(target, &event);
        QCOMPARE(menu->isVisible(), row.opens);
        menu->hide();
    }
}

void InputTest::contextMenuListsEveryShortcut() {
    TForm1& form = *fx.form;
    // Submenus list theirs too.
    const QList<QAction*> listed = MenuActions(form.contextMenu());
    for (QAction* action : form.actions()) {
        QVERIFY2(listed.contains(action), qPrintable(action->text()));
        QVERIFY2(!action->shortcuts().isEmpty(), qPrintable(action->text()));
    }
    // One ellipsis for "asks before it acts", the typographic one.
    for (const QAction* action : listed)
        QVERIFY2(!action->text().contains(QStringLiteral("...")), qPrintable(action->text()));
    // Every one does what its key does.
    form.KnobCcwAction->trigger();
    // Triggering the menu action gives the same pending key as the Up arrow.
    QCOMPARE(inst.pendingKey, KeyKnobCcw);
}

// A section whose feature names no menu goes where its title says, else in
// View; either way it is in the context menu before Help, its keys working.
void InputTest::sectionsGoBeforeHelp() {
    TForm1& form = *fx.form;
    const struct {
        const char* title;
        WindowMenu menu;
        Qt::Key key;
    } rows[] = {{"Inspector", WindowMenu::View, Qt::Key_1},
                {"Snapshot", WindowMenu::File, Qt::Key_2},
                {"Demo", WindowMenu::Scenario, Qt::Key_3}};
    for (const auto& row : rows) {
        bool triggered = false;
        auto* extra = new QAction(QStringLiteral("Extra"), &form);
        extra->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | row.key));
        connect(extra, &QAction::triggered, this, [&triggered] { triggered = true; });
        // The section goes to the menu named in its row, and in the context menu it sits after
        // KeyFastAction and before KeyHelpAction.
        form.addMenuSection(QString::fromLatin1(row.title), {extra});
        QVERIFY2(form.menu(row.menu)->actions().contains(extra), row.title);
        const QList<QAction*> listed = MenuActions(form.contextMenu());
        QVERIFY2(listed.indexOf(extra) > listed.indexOf(form.KeyFastAction), row.title);
        QVERIFY2(listed.indexOf(extra) < listed.indexOf(form.KeyHelpAction), row.title);
        // Ctrl+Alt with the row's digit must fire the action, so the shortcut works once the
        // section is added.
        QTest::keyClick(&form, row.key, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY2(triggered, row.title);
    }
}

void InputTest::tooltipsNameTheShortcut_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("names");
    // NativeText gives the shortcut in the platform's own wording, which is how the tooltips are
    // expected to show it.
    const QString ctrl = QKeySequence(Qt::CTRL).toString(QKeySequence::NativeText);
    QTest::newRow("ON") << "Button1"
                        << QKeySequence(Qt::CTRL | Qt::Key_O).toString(QKeySequence::NativeText);
    QTest::newRow("OFF") << "Button2"
                         << QKeySequence(Qt::CTRL | Qt::Key_F).toString(QKeySequence::NativeText);
    QTest::newRow("left key") << "Image3"
                              << "Left";
    QTest::newRow("centre key") << "Image5"
                                << "Return";
    QTest::newRow("right key") << "Image6"
                               << "Right";
    QTest::newRow("Clockwise") << "Button3"
                               << "Down";
    QTest::newRow("AntiClockwise") << "Button4"
                                   << "Up";
    QTest::newRow("painted knob") << "Knob"
                                  << "Down";
    QTest::newRow("Calibrate")
        << "CheckBox2" << QKeySequence(Qt::CTRL | Qt::Key_L).toString(QKeySequence::NativeText);
    QTest::newRow("KeyFast")
        << "CheckBox3" << QKeySequence(Qt::CTRL | Qt::Key_K).toString(QKeySequence::NativeText);
    QTest::newRow("face") << "Image2"
                          << "F1";
    QTest::newRow("altitude slider") << "TrackBar2"
                                     << "Page Up";
    // For the text pane the tooltip names no key but says the shortcuts rest while typing.
    QTest::newRow("pane") << "Memo1"
                          << "shortcuts rest";
}

void InputTest::tooltipsNameTheShortcut() {
    QFETCH(QString, control);
    QFETCH(QString, names);
    auto* widget = fx.form->findChild<QWidget*>(control);
    QVERIFY(widget);
    // Containment, not equality, so a tooltip may also say what the control does.
    QVERIFY2(widget->toolTip().contains(names), qPrintable(widget->toolTip()));
}

QTEST_MAIN(InputTest)
#include "input_test.moc"
