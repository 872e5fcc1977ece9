#include "app/pcmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

#include "app/face.h"
#include "app/lcd_window.h"
#include "app/pace.h"
#include "app/status_label.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "app/window_host.h"
#include "core/sequence.h"
#include "core/state.h"
#include "fly/inverse.h"

TForm1* Form1 = nullptr;

namespace {
constexpr int kClientWidth = 621;
constexpr int kClientHeight = 404;

template <typename W>
W* Place(W* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel* PlaceLabel(QWidget* parent, const char* name, const char* caption, int left, int top) {
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

QSlider* PlaceSlider(QWidget* parent, const char* name, int left, int top) {
    auto* slider = Place(new QSlider(Qt::Horizontal, parent), name, left, top, 201, 33);
    slider->setRange(0, kSliderMax);
    slider->setValue(1);
    slider->setTickPosition(QSlider::NoTicks);
    return slider;
}

// The pace box's entry while a scenario holds the timers.
constexpr int kScenarioPace = -1;

QString PaceName(int pace) {
    if (pace == 0) return QStringLiteral("unpaced");
    return pace == 1 ? QStringLiteral("1 pass/s") : QStringLiteral("%1 passes/s").arg(pace);
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Nimbolux Ovalis QTR-5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Narrow enough for "Airspeed" to end before its value label.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    setFont(small);
    // The controls keep their places in the client area; the menu bar is
    // added above it and the window grows by its height.
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    client_->setFixedSize(kClientWidth, kClientHeight);

    createControls();
    host_ = new WindowHost({Button1, Button2, TrackBar1, Label13, TrackBar2, Label3, CheckBox2,
                            CheckBox3, Shape1, Image1, Memo1},
                           this);
    createStatusBar();
    arrangeTabOrder();
    createInput();
    // What a screen reader says for the controls that show no text of their own.
    for (const auto& [widget, name] :
         std::initializer_list<std::pair<QWidget*, const char*>>{{Image3, "Left key"},
                                                                 {Image5, "Centre key"},
                                                                 {Image6, "Right key"},
                                                                 {Knob, "Knob"},
                                                                 {TrackBar2, "Altitude channel"},
                                                                 {TrackBar1, "Airspeed channel"},
                                                                 {Shape1, "Alarm lamp"},
                                                                 {Panel1, "LCD panel"},
                                                                 {Image2, "Instrument face"},
                                                                 {Memo1, "Communication pane"},
                                                                 {PaceBox, "Pace"}})
        widget->setAccessibleName(QString::fromLatin1(name));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    layout->addWidget(client_);
    setFixedSize(kClientWidth, kClientHeight + menuBar_->sizeHint().height());
    layout->activate();  // the controls are where they belong before it shows
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    Form1 = this;
}

TForm1::~TForm1() {
    haltInstrument();
    if (Form1 == this) Form1 = nullptr;
}

StepScheduler& TForm1::scheduler() const { return host_->scheduler(); }

void TForm1::haltInstrument() { host_->scheduler().halt(); }

void TForm1::powerOn() { host_->userPower(true); }
void TForm1::powerOff() { host_->userPower(false); }

// OFF leaves the last frame on the LCD and the lamp as it was, as the
// instrument does: the status bar says what OFF, about to act, will do.
void TForm1::noteOff() {
    switch (seq.power) {
    case Power::Running:
        showMessage(QStringLiteral("OFF: the instrument stops; the LCD keeps its last picture"),
                    kOffNoteMs);
        break;
    case Power::Splash:
        showMessage(QStringLiteral("OFF during the splash is lost: the main loop starts all "
                                   "the same"),
                    kOffNoteMs);
        break;
    case Power::Off:
        showMessage(QStringLiteral("The instrument is already off"), kOffNoteMs);
        break;
    }
}

void TForm1::createControls() {
    Image2 = Place(new QLabel(client_), "Image2", 0, 0, 310, 310);
    Image2->setPixmap(QPixmap::fromImage(DrawInstrumentFace()));
    Image2->setScaledContents(true);

    Label13 = PlaceLabel(client_, "Label13", "0", 392, 48);
    Shape1 = Place(new Lamp(client_), "Shape1", 143, 17, 24, 24);
    Image3 =
        Place(new ClickArea(client_, [this] { keyInput(KeyLeft); }), "Image3", 65, 234, 49, 49);
    Image5 =
        Place(new ClickArea(client_, [this] { keyInput(KeyEnter); }), "Image5", 131, 246, 49, 49);
    Image6 =
        Place(new ClickArea(client_, [this] { keyInput(KeyRight); }), "Image6", 196, 234, 49, 49);
    Label1 = PlaceLabel(client_, "Label1", "Airspeed", 344, 48);
    Label2 = PlaceLabel(client_, "Label2", "Altitude", 344, 16);
    Label3 = PlaceLabel(client_, "Label3", "0", 392, 16);

    Button1 = Place(new QPushButton(QStringLiteral("ON"), client_), "Button1", 24, 328, 129, 49);
    Button2 = Place(new QPushButton(QStringLiteral("OFF"), client_), "Button2", 176, 328, 137, 49);
    // Before the host's own handler: the note reads the power OFF meets.
    connect(Button2, &QPushButton::clicked, this, &TForm1::noteOff);

    TrackBar1 = PlaceSlider(client_, "TrackBar1", 416, 48);

    StatusBar1 = Place(new QStatusBar(client_), "StatusBar1", 0, 385, 621, 19);
    StatusBar1->setSizeGripEnabled(false);
    // The whole of a shortened note stays in the tooltip only while it shows.
    connect(StatusBar1, &QStatusBar::messageChanged, this, [this](const QString& shown) {
        if (shown.isEmpty()) StatusBar1->setToolTip(QString());
    });
    StatusBar1->setContentsMargins(4, 0, 6, 0);

    Panel1 = Place(new Panel(client_), "Panel1", 40, 92, 231, 135);
    Image1 = Place(new LcdView(Panel1), "Image1", 1, 1, LcdView::kWidth, LcdView::kHeight);

    CheckBox2 =
        Place(new QCheckBox(QStringLiteral("Calibrate"), client_), "CheckBox2", 360, 80, 97, 17);
    CheckBox3 =
        Place(new QCheckBox(QStringLiteral("KeyFast"), client_), "CheckBox3", 472, 80, 97, 17);

    TrackBar2 = PlaceSlider(client_, "TrackBar2", 416, 8);

    Button3 =
        Place(new QPushButton(QStringLiteral("Clockwise"), client_), "Button3", 0, 285, 59, 25);
    connect(Button3, &QPushButton::clicked, this, [this] { keyInput(KeyKnobCw); });
    Button4 = Place(new QPushButton(QStringLiteral("AntiClockwise"), client_), "Button4", 237, 286,
                    75, 25);
    connect(Button4, &QPushButton::clicked, this, [this] { keyInput(KeyKnobCcw); });

    GroupBox1 = Place(new QGroupBox(QStringLiteral(" Communication Window  "), client_),
                      "GroupBox1", 313, 100, 304, 285);
    Memo1 = Place(new QPlainTextEdit(GroupBox1), "Memo1", 2, 15, 300, 268);
    // The host drops the instrument's old lines; no undo history grows with them.
    Memo1->setUndoRedoEnabled(false);
    // Tab goes on to the next control, as the tab order says, not into the text.
    Memo1->setTabChangesFocus(true);
    // Opaque, so its repaint after every line does not repaint the group box
    // behind it; it fills with the same colour the box shows.
    Memo1->verticalScrollBar()->setAutoFillBackground(true);
}

void TForm1::createStatusBar() {
    auto* paceLabel = new QLabel(QStringLiteral("Pace"), StatusBar1);
    PaceBox = new QComboBox(StatusBar1);
    PaceBox->setObjectName(QStringLiteral("PaceBox"));
    for (const int pace : kPaces) PaceBox->addItem(PaceName(pace), pace);
    PaceBox->setCurrentIndex(PaceBox->findData(static_cast<int>(kDefaultPace)));
    PaceBox->setFixedHeight(15);  // the bar is 19 high and keeps 3 above
    StepScheduler& steps = scheduler();
    connect(PaceBox, &QComboBox::currentIndexChanged, this,
            [this, &steps](int index) { steps.setPace(PaceBox->itemData(index).toInt()); });
    connect(&steps, &StepScheduler::paceChanged, this, [this](int pace) {
        const int index = PaceBox->findData(pace);
        if (index >= 0 && index != PaceBox->currentIndex()) PaceBox->setCurrentIndex(index);
    });
    connect(&steps, &StepScheduler::rateMeasured, this, &TForm1::showRate);
    connect(PaceBox, &QComboBox::activated, this,
            [this](int index) { emit paceChosen(PaceBox->itemData(index).toInt()); });
    // A scenario gives its own steps at its own pace: the box says so, and
    // shows the window's pace again when the scenario hands the timers back.
    connect(&steps, &StepScheduler::heldChanged, this, [this, &steps](bool held) {
        const QSignalBlocker quiet(PaceBox);
        const int scenario = PaceBox->findData(kScenarioPace);
        if (held && scenario < 0) {
            PaceBox->addItem(QStringLiteral("scenario"), kScenarioPace);
            PaceBox->setCurrentIndex(PaceBox->count() - 1);
        } else if (!held && scenario >= 0) {
            PaceBox->removeItem(scenario);
            PaceBox->setCurrentIndex(PaceBox->findData(steps.pace()));
        }
        PaceBox->setEnabled(!held);
    });
    RateLabel = new StatusLabel(StatusBar1);
    RateLabel->setObjectName(QStringLiteral("RateLabel"));
    StatusBar1->addWidget(paceLabel);
    StatusBar1->addWidget(PaceBox);
    // A permanent widget: a note would hide the pace box while the user types.
    TypingLabel = new StatusLabel(StatusBar1);
    TypingLabel->setForms(
        {QStringLiteral("Typing in the pane: Esc ends"), QStringLiteral("Typing: Esc ends")});
    TypingLabel->setObjectName(QStringLiteral("TypingLabel"));
    TypingLabel->setToolTip(QStringLiteral(
        "The keyboard goes to the communication pane; Esc, Tab or a click on the face gives it "
        "back to the instrument"));
    TypingLabel->hide();
    StatusBar1->addPermanentWidget(TypingLabel);
    StatusBar1->addPermanentWidget(RateLabel);
    showRate(0.0);
}

void TForm1::arrangeTabOrder() {
    QWidget* const order[] = {Button1,   Button2, TrackBar1, CheckBox2, CheckBox3,
                              TrackBar2, Button3, Button4,   Memo1,     PaceBox};
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

// Centred by its frame, title bar included, once the frame is known.
void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (centred_) return;
    centred_ = true;
    centreByFrame();
    // A window manager adds its frame only after mapping, moving the window:
    // centre once more when the frame turns up, then leave the place to the user.
    frameAwaited_ = frameGeometry().size() == size();
    if (frameAwaited_) QTimer::singleShot(2000, this, [this] { frameAwaited_ = false; });
}

void TForm1::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (!frameAwaited_ || frameGeometry().size() == size()) return;
    frameAwaited_ = false;
    centreByFrame();
}

void TForm1::centreByFrame() {
    if (QScreen* s = screen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TForm1::closeEvent(QCloseEvent* event) {
    haltInstrument();
    // It keeps its place and looks for the next run as it closes.
    if (lcdWindow_) lcdWindow_->close();
    event->accept();
}

void TForm1::showRate(double measured) {
    const QString rate = QString::number(measured, 'f', measured < 100.0 ? 1 : 0);
    switch (seq.power) {
    case Power::Off: RateLabel->setForms({QStringLiteral("off")}); break;
    case Power::Splash:
        RateLabel->setForms({QStringLiteral("measured: splash %1 frames/s").arg(rate),
                             QStringLiteral("splash %1 frames/s").arg(rate)});
        break;
    case Power::Running:
        RateLabel->setForms({QStringLiteral("measured: %1 passes/s").arg(rate),
                             QStringLiteral("%1 passes/s").arg(rate)});
        break;
    }
}

void TForm1::addStatusWidget(QWidget* widget) { StatusBar1->addWidget(widget); }

// A note longer than the bar keeps both its ends; the bar's tooltip and
// message() keep all of it.
void TForm1::showMessage(const QString& text, int timeoutMs) {
    const int room = StatusBar1->contentsRect().width() - RateLabel->width() - 16;
    const QString shown = StatusBar1->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
    message_ = text;
    StatusBar1->setToolTip(shown == text ? QString() : text);
    StatusBar1->showMessage(shown, timeoutMs);
}

QString TForm1::message() const {
    return StatusBar1->currentMessage().isEmpty() ? QString() : message_;
}

// A box of its own: the instrument runs on while it is open.
void TForm1::showError(const QString& title, const QString& text) {
    showMessage(text, 0);
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("ErrorBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

QImage TForm1::picture() { return grab().toImage(); }
