// The window's keyboard, wheel, painted knob and tooltips. All of them end
// in keyInput or in the same slots as the window's buttons.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QWheelEvent>

#include "app/actions.h"
#include "app/face.h"
#include "app/key_help_window.h"
#include "app/lcd_window.h"
#include "app/pcmain.h"
#include "app/status_label.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "core/sequence.h"
#include "fly/inverse.h"

namespace {
// One detent of an ordinary wheel, in eighths of a degree.
constexpr int kWheelDetent = 120;

QString KeysOf(const QAction* action) {
    QStringList keys;
    for (const QKeySequence& key : action->shortcuts())
        keys << key.toString(QKeySequence::NativeText);
    return keys.join(QStringLiteral(", "));
}

QString Tip(const QString& what, const QAction* action, const QString& more = {}) {
    QString tip = QStringLiteral("%1 (%2)").arg(what, KeysOf(action));
    if (!more.isEmpty()) tip += QStringLiteral("\n") + more;
    return tip;
}

}  // namespace

void TForm1::keyInput(KeyCode code) { host_->userKey(code); }

void TForm1::createInput() {
    Knob = new KnobArea(client_, [this](KeyCode code) { keyInput(code); });
    // Keys and turns show on the face whoever gives them: the user, a
    // scenario or the demo.
    connect(host_, &WindowHost::keyGiven, this, [this](KeyCode code) {
        switch (code) {
        case KeyLeft: Image3->showPressed(); break;
        case KeyEnter: Image5->showPressed(); break;
        case KeyRight: Image6->showPressed(); break;
        case KeyKnobCw: Knob->turn(1); break;
        case KeyKnobCcw: Knob->turn(-1); break;
        default: break;
        }
    });

    EnterAction = MakeAction(this, "EnterAction", QStringLiteral("Centre key"),
                             {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space});
    LeftAction = MakeAction(this, "LeftAction", QStringLiteral("Left key"), {Qt::Key_Left});
    RightAction = MakeAction(this, "RightAction", QStringLiteral("Right key"), {Qt::Key_Right});
    KnobCwAction =
        MakeAction(this, "KnobCwAction", QStringLiteral("Knob clockwise"), {Qt::Key_Down});
    KnobCcwAction =
        MakeAction(this, "KnobCcwAction", QStringLiteral("Knob anticlockwise"), {Qt::Key_Up});
    OnAction =
        MakeAction(this, "OnAction", QStringLiteral("ON"), {QKeySequence(Qt::CTRL | Qt::Key_O)});
    OffAction =
        MakeAction(this, "OffAction", QStringLiteral("OFF"), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    CalibrateAction = MakeAction(this, "CalibrateAction", QStringLiteral("Calibrate"),
                                 {QKeySequence(Qt::CTRL | Qt::Key_L)});
    KeyFastAction = MakeAction(this, "KeyFastAction", QStringLiteral("KeyFast"),
                               {QKeySequence(Qt::CTRL | Qt::Key_K)});
    KeyHelpAction = MakeAction(this, "KeyHelpAction", QStringLiteral("Key help"), {Qt::Key_F1});

    connect(EnterAction, &QAction::triggered, this, [this] { keyInput(KeyEnter); });
    connect(LeftAction, &QAction::triggered, this, [this] { keyInput(KeyLeft); });
    connect(RightAction, &QAction::triggered, this, [this] { keyInput(KeyRight); });
    connect(KnobCwAction, &QAction::triggered, this, [this] { keyInput(KeyKnobCw); });
    connect(KnobCcwAction, &QAction::triggered, this, [this] { keyInput(KeyKnobCcw); });
    connect(OnAction, &QAction::triggered, this, &TForm1::powerOn);
    connect(OffAction, &QAction::triggered, this, [this] {
        noteOff();
        powerOff();
    });
    // The boxes stay the one place the main loop reads; the actions mirror them.
    for (auto [action, box] : {std::pair{CalibrateAction, CheckBox2}, {KeyFastAction, CheckBox3}}) {
        action->setCheckable(true);
        connect(action, &QAction::toggled, box, &QCheckBox::setChecked);
        connect(box, &QCheckBox::toggled, action, &QAction::setChecked);
    }
    connect(KeyHelpAction, &QAction::triggered, this, &TForm1::showKeyHelp);

    Button1->setToolTip(Tip(QStringLiteral("ON"), OnAction));
    Button2->setToolTip(Tip(QStringLiteral("OFF"), OffAction));
    Image3->setToolTip(Tip(QStringLiteral("Left key"), LeftAction));
    Image5->setToolTip(Tip(QStringLiteral("Centre key"), EnterAction));
    Image6->setToolTip(Tip(QStringLiteral("Right key"), RightAction));
    Button3->setToolTip(Tip(QStringLiteral("Knob clockwise"), KnobCwAction,
                            QStringLiteral("or the wheel down over the face or the LCD")));
    Button4->setToolTip(Tip(QStringLiteral("Knob anticlockwise"), KnobCcwAction,
                            QStringLiteral("or the wheel up over the face or the LCD")));
    Knob->setToolTip(QStringLiteral("Knob: click its right half to turn it clockwise (%1),\n"
                                    "its left half anticlockwise (%2), or use the wheel")
                         .arg(KeysOf(KnobCwAction), KeysOf(KnobCcwAction)));
    CheckBox2->setToolTip(Tip(QStringLiteral("Calibrate"), CalibrateAction));
    CheckBox3->setToolTip(
        Tip(QStringLiteral("KeyFast: speed settings in steps of 10"), KeyFastAction));
    const auto sliderTip = [](const QString& channel) {
        return QStringLiteral(
                   "%1 channel, 0 to %2\nThe arrow keys stay the instrument's; with the focus "
                   "from Tab, Page Up and Page Down move it")
            .arg(channel)
            .arg(kSliderMax);
    };
    TrackBar1->setToolTip(sliderTip(QStringLiteral("Airspeed")));
    TrackBar2->setToolTip(sliderTip(QStringLiteral("Altitude")));
    Image1->setToolTip(QStringLiteral("The wheel turns the knob; right-click for every shortcut"));
    Image2->setToolTip(QStringLiteral("Right-click for every shortcut; %1 shows what the keys do")
                           .arg(KeysOf(KeyHelpAction)));
    Memo1->setToolTip(
        QStringLiteral("Communication line. While you type here the instrument's "
                       "shortcuts rest; Esc, Tab or a click on the face gives them back"));
    PaceBox->setToolTip(QStringLiteral("Main-loop passes per second; kept for the next run"));

    // A focused pane keeps every key but F1. The sliders and the pace box take
    // the focus only from Tab, and never the arrows: those stay the
    // instrument's keys, however the mouse last used a control.
    Memo1->installEventFilter(this);
    for (QWidget* w : {static_cast<QWidget*>(TrackBar1), static_cast<QWidget*>(TrackBar2),
                       static_cast<QWidget*>(PaceBox)})
        w->setFocusPolicy(Qt::TabFocus);
    // The face and everything on it but the sliders, and the LCD, turn the knob.
    wheelTargets_ = {Image2,  Shape1,  Image3, Image5, Image6,
                     Button3, Button4, Knob,   Panel1, Image1};
    for (QObject* w : wheelTargets_) w->installEventFilter(this);

    const QString wheel = QStringLiteral(", wheel %1");
    keyHelp_ =
        new KeyHelpWindow(this, {KeysOf(EnterAction), KeysOf(LeftAction), KeysOf(RightAction),
                                 KeysOf(KnobCwAction) + wheel.arg(QStringLiteral("down")),
                                 KeysOf(KnobCcwAction) + wheel.arg(QStringLiteral("up"))});
    createContextMenu();

    LcdWindowAction = MakeAction(this, "LcdWindowAction", QStringLiteral("LCD window"),
                                 {QKeySequence(Qt::CTRL | Qt::Key_D)});
    connect(LcdWindowAction, &QAction::triggered, this, &TForm1::showLcdWindow);
    addMenuSection(QStringLiteral("View"), {LcdWindowAction});
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
    // A click on the face or the LCD gives the keys back to the instrument,
    // from whichever control had them.
    if (event->type() == QEvent::MouseButtonPress && wheelTargets_.contains(watched) &&
        focusWidget() != nullptr && focusWidget() != this)
        setFocus(Qt::MouseFocusReason);
    if (event->type() == QEvent::Wheel && wheelTargets_.contains(watched)) {
        turnKnobByWheel(*static_cast<QWheelEvent*>(event));
        event->accept();
        return true;
    }
    if (watched == Memo1) {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Every key but F1 is the pane's while the user types there.
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) {
                event->accept();
                return true;
            }
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                setFocus(Qt::OtherFocusReason);
                return true;
            }
            break;
        case QEvent::FocusIn: TypingLabel->show(); break;
        case QEvent::FocusOut: TypingLabel->hide(); break;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Wheel down turns the knob clockwise, as it moves a list down. Small steps
// of fine wheels and touchpads add up to whole detents; a turn back starts
// the count afresh, so a reversal answers at once.
void TForm1::turnKnobByWheel(const QWheelEvent& event) {
    int delta = event.angleDelta().y();
    if (delta == 0) delta = event.pixelDelta().y();
    if (delta == 0) return;
    if ((delta > 0) != (wheelRemainder_ > 0)) wheelRemainder_ = 0;
    wheelRemainder_ += delta;
    for (; wheelRemainder_ <= -kWheelDetent; wheelRemainder_ += kWheelDetent) keyInput(KeyKnobCw);
    for (; wheelRemainder_ >= kWheelDetent; wheelRemainder_ -= kWheelDetent) keyInput(KeyKnobCcw);
}

void TForm1::showKeyHelp() {
    if (!keyHelp_->isVisible()) {
        keyHelp_->refresh();
        keyHelp_->adjustSize();
        keyHelp_->placeBesideForm();
    }
    keyHelp_->show();
    keyHelp_->raise();
}

LcdWindow* TForm1::showLcdWindow() {
    if (lcdWindow_ == nullptr) lcdWindow_ = new LcdWindow(this);
    lcdWindow_->show();
    lcdWindow_->raise();
    lcdWindow_->activateWindow();
    return lcdWindow_;
}
