#include "app/pcmain.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMoveEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QSlider>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include "app/face.h"
#include "app/fly_readout.h"
#include "app/lcd_window.h"
#include "app/pace.h"
#include "app/pictures.h"
#include "app/snapshot_ui.h"
#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"

TForm1* Form1 = nullptr;

namespace {
constexpr int kClientWidth = 621;
constexpr int kClientHeight = 404;
constexpr int kMemoLines = 1000;
// Unpaced, steps run back to back for about one frame of a 60 Hz screen
// between two turns of the event loop.
constexpr int kUnpacedSliceMs = 16;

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
    slider->setRange(0, 4096);
    slider->setValue(1);
    slider->setTickPosition(QSlider::NoTicks);
    return slider;
}

QString PaceName(int pace) {
    if (pace == 0) return QStringLiteral("unpaced");
    return pace == 1 ? QStringLiteral("1 pass/s") : QStringLiteral("%1 passes/s").arg(pace);
}
}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), pace_(static_cast<int>(kDefaultPace)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Nimbolux Ovalis QTR-5"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Narrow enough for "Airspeed" to end before its value label.
    QFont small(QStringLiteral("DejaVu Sans"));
    small.setPixelSize(10);
    setFont(small);
    setFixedSize(kClientWidth, kClientHeight);
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());

    createControls();
    createStatusBar();
    new SliderReadout(this);
    arrangeTabOrder();
    createInput();
    pictures_ = new Pictures(this);

    StepTimer = new QTimer(this);
    StepTimer->setObjectName(QStringLiteral("StepTimer"));
    StepTimer->setTimerType(Qt::PreciseTimer);
    connect(StepTimer, &QTimer::timeout, this, &TForm1::stepTimerFired);

    // The instrument's time base runs from creation, whether it is on or off.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [] { Timer1Timer(); });
    Timer1->start(100);

    rateTimer_ = new QTimer(this);
    connect(rateTimer_, &QTimer::timeout, this, &TForm1::updateRate);
    rateTimer_->start(1000);
    rateClock_.start();

    new SnapshotUi(this);

    SetHost(this);
    Form1 = this;
}

TForm1::~TForm1() {
    haltInstrument();
    if (CurrentHost() == this) SetHost(nullptr);
    if (Form1 == this) Form1 = nullptr;
}

void TForm1::createControls() {
    Image2 = Place(new QLabel(this), "Image2", 0, 0, 310, 310);
    Image2->setPixmap(QPixmap::fromImage(DrawInstrumentFace()));
    Image2->setScaledContents(true);

    Label13 = PlaceLabel(this, "Label13", "0", 392, 48);
    Shape1 = Place(new Lamp(this), "Shape1", 143, 17, 24, 24);
    Image3 = Place(new ClickArea(this, [this] { keyInput(KeyLeft); }), "Image3", 65, 234, 49, 49);
    Image5 = Place(new ClickArea(this, [this] { keyInput(KeyEnter); }), "Image5", 131, 246, 49, 49);
    Image6 = Place(new ClickArea(this, [this] { keyInput(KeyRight); }), "Image6", 196, 234, 49, 49);
    Label1 = PlaceLabel(this, "Label1", "Airspeed", 344, 48);
    Label2 = PlaceLabel(this, "Label2", "Altitude", 344, 16);
    Label3 = PlaceLabel(this, "Label3", "0", 392, 16);

    Button1 = Place(new QPushButton(QStringLiteral("ON"), this), "Button1", 24, 328, 129, 49);
    connect(Button1, &QPushButton::clicked, this, &TForm1::powerOn);
    Button2 = Place(new QPushButton(QStringLiteral("OFF"), this), "Button2", 176, 328, 137, 49);
    connect(Button2, &QPushButton::clicked, this, &TForm1::powerOff);

    // Connected after the start position is set: the labels read "0" until a move.
    TrackBar1 = PlaceSlider(this, "TrackBar1", 416, 48);
    connect(TrackBar1, &QSlider::valueChanged, this, [this](int position) {
        TrackBar1Change(position);
        Label13->setText(QString::number(position));
        Label13->adjustSize();
    });

    StatusBar1 = Place(new QStatusBar(this), "StatusBar1", 0, 385, 621, 19);
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setContentsMargins(4, 0, 6, 0);

    Panel1 = Place(new Panel(this), "Panel1", 40, 92, 231, 135);
    Image1 = Place(new LcdView(Panel1), "Image1", 1, 1, LcdView::kWidth, LcdView::kHeight);

    CheckBox2 =
        Place(new QCheckBox(QStringLiteral("Calibrate"), this), "CheckBox2", 360, 80, 97, 17);
    CheckBox3 = Place(new QCheckBox(QStringLiteral("KeyFast"), this), "CheckBox3", 472, 80, 97, 17);

    TrackBar2 = PlaceSlider(this, "TrackBar2", 416, 8);
    connect(TrackBar2, &QSlider::valueChanged, this, [this](int position) {
        TrackBar2Change(position);
        Label3->setText(QString::number(position));
        Label3->adjustSize();
    });

    Button3 = Place(new QPushButton(QStringLiteral("Clockwise"), this), "Button3", 0, 285, 59, 25);
    connect(Button3, &QPushButton::clicked, this, [this] { keyInput(KeyKnobCw); });
    Button4 =
        Place(new QPushButton(QStringLiteral("AntiClockwise"), this), "Button4", 237, 286, 75, 25);
    connect(Button4, &QPushButton::clicked, this, [this] { keyInput(KeyKnobCcw); });

    GroupBox1 = Place(new QGroupBox(QStringLiteral(" Communication Window  "), this), "GroupBox1",
                      313, 100, 304, 285);
    Memo1 = Place(new QPlainTextEdit(GroupBox1), "Memo1", 2, 15, 300, 268);
    // Old lines drop off the top; the limit also turns off the undo history.
    Memo1->setMaximumBlockCount(kMemoLines);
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
    connect(PaceBox, &QComboBox::currentIndexChanged, this,
            [this](int index) { setPace(PaceBox->itemData(index).toInt()); });
    RateLabel = new QLabel(StatusBar1);
    RateLabel->setObjectName(QStringLiteral("RateLabel"));
    StatusBar1->addWidget(paceLabel);
    StatusBar1->addWidget(PaceBox);
    StatusBar1->addPermanentWidget(RateLabel);
    updateRate();
}

void TForm1::arrangeTabOrder() {
    QWidget* const order[] = {Button1,   Button2, TrackBar1, CheckBox2, CheckBox3,
                              TrackBar2, Button3, Button4,   Memo1,     PaceBox};
    for (size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TForm1::setPace(int pace) {
    if (pace == pace_) return;
    pace_ = pace;
    const int index = PaceBox->findData(pace);
    if (index >= 0 && index != PaceBox->currentIndex()) PaceBox->setCurrentIndex(index);
    // A new pace takes effect from now, not at the next step.
    if (StepTimer->isActive()) StepTimer->start(StepIntervalMs(seq.power, pace_));
}

void TForm1::powerOn() {
    Button1Click();
    emit powerPressed(true);
    // A restart's splash frames are not counted as passes of the run before.
    stepsCounted_ = 0;
    rateClock_.restart();
    // The first step comes one interval after ON, also when ON restarts a run.
    if (!timersHeld_) StepTimer->start(StepIntervalMs(seq.power, pace_));
}

void TForm1::powerOff() {
    Button2Click();
    emit powerPressed(false);
    if (seq.power == Power::Off) StepTimer->stop();
}

void TForm1::runStep() {
    const Power before = seq.power;
    // Within a step the view's hide and show only mark it: no event runs
    // between them that could show it hidden, and toggling the widget itself
    // costs round trips to the display server, two a pass. Its last word
    // reaches the widget when the step ends, also when the step throws.
    struct ViewAtStepEnd {
        TForm1& form;
        explicit ViewAtStepEnd(TForm1& f) : form(f) { form.stepping_ = true; }
        ~ViewAtStepEnd() {
            form.stepping_ = false;
            if (form.Image1->isHidden() == form.viewVisible_)
                form.Image1->setVisible(form.viewVisible_);
        }
    };
    bool stepped = false;
    {
        const ViewAtStepEnd view(*this);
        stepped = InstrumentStep();
    }
    if (!stepped) {
        StepTimer->stop();
        return;
    }
    emit stepRan();
    if (before == Power::Running) {
        ++passesRun_;
        ++stepsCounted_;
    } else if (seq.power == Power::Running) {
        // The splash is over: the meters count passes from here.
        passesRun_ = 0;
        passClock_.start();
        stepsCounted_ = 0;
        rateClock_.restart();
    } else {
        ++stepsCounted_;
    }
    scheduleNextStep();
}

// Paced, one step a timeout. Unpaced, a slice of steps a timeout: the widgets
// repaint once a slice instead of once a pass (no screen shows more), and
// events, keys and clicks among them, still reach the instrument at the end of
// a step, between two slices.
void TForm1::stepTimerFired() {
    if (pace_ != 0)
        runStep();
    else
        runSlice(kUnpacedSliceMs);
}

void TForm1::runSlice(int budgetMs) {
    QElapsedTimer slice;
    slice.start();
    slicing_ = true;
    do runStep();
    while (pace_ == 0 && StepTimer->isActive() && !slice.hasExpired(budgetMs));
    slicing_ = false;
    appendToPane(sliceLines_);
    sliceLines_.clear();
}

double TForm1::passRate() const {
    if (seq.power != Power::Running || !passClock_.isValid()) return 0.0;
    const qint64 ms = passClock_.elapsed();
    return ms > 0 ? static_cast<double>(passesRun_) * 1000.0 / static_cast<double>(ms) : 0.0;
}

// A repeating timer keeps the pace exact on average; its interval changes only
// when the power state calls for another one.
void TForm1::scheduleNextStep() {
    if (seq.power == Power::Off || timersHeld_) {
        StepTimer->stop();
        return;
    }
    const int interval = StepIntervalMs(seq.power, pace_);
    if (!StepTimer->isActive() || StepTimer->interval() != interval) StepTimer->start(interval);
}

void TForm1::haltInstrument() {
    StepTimer->stop();
    if (seq.power != Power::Off) Button2Click();
}

void TForm1::holdTimers(bool held) {
    timersHeld_ = held;
    if (held) {
        Timer1->stop();
        StepTimer->stop();
        return;
    }
    Timer1->start(100);
    if (seq.power != Power::Off) StepTimer->start(StepIntervalMs(seq.power, pace_));
}

void TForm1::resetToStart() {
    haltInstrument();
    ResetProgram();
    for (auto [slider, label] : {std::pair{TrackBar1, Label13}, {TrackBar2, Label3}}) {
        const QSignalBlocker quiet(slider);  // as created: no change sent
        slider->setValue(1);
        label->setText(QStringLiteral("0"));
        label->adjustSize();
    }
    CheckBox2->setChecked(false);
    CheckBox3->setChecked(false);
    Memo1->clear();
    commStarted_ = false;
    commLines_ = 0;
    Shape1->setColour(kLampBright);
    SetViewVisible(true);
    Image1->presentFrame(inst.frameBuffer);
    passesRun_ = 0;
    stepsCounted_ = 0;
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

void TForm1::updateRate() {
    const qint64 ms = rateClock_.restart();
    measuredRate_ =
        ms > 0 ? static_cast<double>(stepsCounted_) * 1000.0 / static_cast<double>(ms) : 0.0;
    stepsCounted_ = 0;
    const QString rate = QString::number(measuredRate_, 'f', measuredRate_ < 100.0 ? 1 : 0);
    switch (seq.power) {
    case Power::Off: RateLabel->setText(QStringLiteral("off")); break;
    case Power::Splash:
        RateLabel->setText(QStringLiteral("measured: splash %1 frames/s").arg(rate));
        break;
    case Power::Running:
        RateLabel->setText(QStringLiteral("measured: %1 passes/s").arg(rate));
        break;
    }
}

void TForm1::AppendCommLine(const char* line) {
    // Counted as the pass makes it, also when the pane takes it at a slice's end.
    ++commLines_;
    if (!slicing_) {
        appendToPane({QString::fromLatin1(line)});
        return;
    }
    sliceLines_.append(QString::fromLatin1(line));
    // The pane keeps the last kMemoLines; older ones need not wait for it.
    if (sliceLines_.size() >= 2 * kMemoLines) sliceLines_.remove(0, kMemoLines);
}

// One edit for all the lines: the pane lays its text out once, not once a line.
void TForm1::appendToPane(const QStringList& lines) {
    if (lines.isEmpty()) return;
    QScrollBar* bar = Memo1->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextDocument* document = Memo1->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    qsizetype first = 0;
    if (lines.size() >= kMemoLines) {
        // Every line the pane held would drop off the top.
        first = lines.size() - kMemoLines;
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        commStarted_ = false;
    }
    cursor.movePosition(QTextCursor::End);
    for (qsizetype i = first; i < lines.size(); ++i) {
        // An empty document already holds one empty block: the first line goes there.
        if (commStarted_ || !document->isEmpty()) cursor.insertBlock();
        cursor.insertText(lines[i]);
        commStarted_ = true;
    }
    cursor.endEditBlock();
    if (followEnd) bar->setValue(bar->maximum());
}

bool TForm1::CalibrateTicked() { return CheckBox2->isChecked(); }
bool TForm1::KeyFastTicked() { return CheckBox3->isChecked(); }
void TForm1::SetLamp(bool bright) { Shape1->setColour(bright ? kLampBright : kLampDark); }
void TForm1::SetViewVisible(bool visible) {
    viewVisible_ = visible;
    if (!stepping_) Image1->setVisible(visible);
}
void TForm1::PresentFrame() {
    Image1->presentFrame(inst.frameBuffer);
    emit framePresented();
}
