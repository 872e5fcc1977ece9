#include "app/window_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"

namespace {
void SetLabel(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}
}  // namespace

WindowHost::WindowHost(const WindowControls& controls, QObject* parent)
    : QObject(parent), c_(controls) {
    setObjectName(QStringLiteral("WindowHost"));
    scheduler_ = new StepScheduler(*this, this);
    connect(c_.on, &QPushButton::clicked, this, [this] { userPower(true); });
    connect(c_.off, &QPushButton::clicked, this, [this] { userPower(false); });
    // Connected after the start position is set: the labels read "0" until a move.
    for (const Slider which : {Slider::Asi, Slider::Alt})
        connect(slider(which), &QSlider::valueChanged, this,
                [this, which](int position) { sliderChanged(which, position); });
    for (const Box which : {Box::Calibrate, Box::KeyFast})
        connect(box(which), &QCheckBox::toggled, this, [this, which](bool ticked) {
            emit boxToggled(which, ticked);
            if (!driving_) emit hand();
        });
    SetHost(this);
}

QSlider* WindowHost::slider(Slider which) const {
    return which == Slider::Asi ? c_.asiSlider : c_.altSlider;
}
QLabel* WindowHost::label(Slider which) const {
    return which == Slider::Asi ? c_.asiLabel : c_.altLabel;
}
QCheckBox* WindowHost::box(Box which) const {
    return which == Box::Calibrate ? c_.calibrate : c_.keyFast;
}

WindowHost::~WindowHost() {
    if (CurrentHost() == this) SetHost(nullptr);
}

void WindowHost::sliderChanged(Slider which, int position) {
    (which == Slider::Asi ? TrackBar1Change : TrackBar2Change)(position);
    SetLabel(label(which), QString::number(position));
    emit sliderMoved(which, position);
    if (!driving_) emit hand();
}

void WindowHost::power(bool on) {
    on ? Button1Click() : Button2Click();
    emit powerPressed(on);
    scheduler_->powerPressed(on);
}

void WindowHost::userKey(KeyCode code) {
    if (code == KeyNone) return;
    Key(code);
    emit hand();
}

void WindowHost::userPower(bool on) {
    power(on);
    emit hand();
}

void WindowHost::touch() { emit hand(); }

void WindowHost::resetToStart() {
    scheduler_->halt();
    ResetProgram();
    for (const Slider which : {Slider::Asi, Slider::Alt}) {
        const QSignalBlocker quiet(slider(which));  // as created: no change sent
        slider(which)->setValue(1);
        SetLabel(label(which), QStringLiteral("0"));
    }
    {
        const QScopedValueRollback program(driving_, true);
        c_.calibrate->setChecked(false);
        c_.keyFast->setChecked(false);
    }
    c_.pane->clear();
    commStarted_ = false;
    commLines_ = 0;
    c_.lamp->setColour(kLampBright);
    SetViewVisible(true);
    c_.view->presentFrame(inst.frameBuffer);
    scheduler_->resetCounts();
}

bool WindowHost::instrumentStep() {
    // Within a step the view's hide and show only mark it: no event runs
    // between them that could show it hidden, and toggling the widget itself
    // costs round trips to the display server, two a pass. Its last word
    // reaches the widget when the step ends, also when the step throws.
    struct ViewAtStepEnd {
        WindowHost& host;
        explicit ViewAtStepEnd(WindowHost& h) : host(h) { host.stepping_ = true; }
        ~ViewAtStepEnd() {
            host.stepping_ = false;
            LcdView* view = host.c_.view;
            if (view->isHidden() == host.viewVisible_) view->setVisible(host.viewVisible_);
        }
    };
    const ViewAtStepEnd view(*this);
    return InstrumentStep();
}

void WindowHost::beginSlice() { slicing_ = true; }

void WindowHost::endSlice() {
    slicing_ = false;
    appendToPane(sliceLines_);
    sliceLines_.clear();
}

void WindowHost::AppendCommLine(const char* line) {
    // Counted as the pass makes it, also when the pane takes it at a slice's end.
    ++commLines_;
    if (!slicing_) {
        appendToPane({QString::fromLatin1(line)});
        return;
    }
    sliceLines_.append(QString::fromLatin1(line));
    // The pane keeps its last lines; older ones need not wait for it.
    const int kept = c_.pane->maximumBlockCount();
    if (sliceLines_.size() >= 2 * kept) sliceLines_.remove(0, kept);
}

// One edit for all the lines: the pane lays its text out once, not once a line.
void WindowHost::appendToPane(const QStringList& lines) {
    if (lines.isEmpty()) return;
    QPlainTextEdit* pane = c_.pane;
    const int kept = pane->maximumBlockCount();
    QScrollBar* bar = pane->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextDocument* document = pane->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    qsizetype first = 0;
    if (lines.size() >= kept) {
        // Every line the pane held would drop off the top.
        first = lines.size() - kept;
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

bool WindowHost::CalibrateTicked() { return c_.calibrate->isChecked(); }
bool WindowHost::KeyFastTicked() { return c_.keyFast->isChecked(); }
void WindowHost::SetLamp(bool bright) { c_.lamp->setColour(bright ? kLampBright : kLampDark); }
void WindowHost::SetViewVisible(bool visible) {
    viewVisible_ = visible;
    if (!stepping_) c_.view->setVisible(visible);
}
void WindowHost::PresentFrame() {
    c_.view->presentFrame(inst.frameBuffer);
    emit framePresented();
}

void WindowHost::PowerOn() { power(true); }
void WindowHost::PowerOff() { power(false); }
void WindowHost::Key(KeyCode code) {
    KeyEvent(code);
    emit keyGiven(code);
}
void WindowHost::MoveSlider(Slider which, int32_t position) {
    const QScopedValueRollback program(driving_, true);
    slider(which)->setValue(position);
}
void WindowHost::SetBox(Box which, bool ticked) {
    const QScopedValueRollback program(driving_, true);
    box(which)->setChecked(ticked);
}
void WindowHost::Tick() { scheduler_->tick(); }
bool WindowHost::Step() { return scheduler_->runStep(); }
bool WindowHost::LampBright() const { return c_.lamp->colour() == kLampBright; }
int32_t WindowHost::SliderPosition(Slider which) const { return slider(which)->value(); }
std::string WindowHost::SliderLabel(Slider which) const {
    return label(which)->text().toStdString();
}
bool WindowHost::BoxTicked(Box which) const { return box(which)->isChecked(); }

HostModel WindowHost::Model() const {
    HostModel h;
    h.lampBright = LampBright();
    h.commLines = commLines_;
    h.asiSlider = SliderPosition(Slider::Asi);
    h.altSlider = SliderPosition(Slider::Alt);
    h.asiLabel = SliderLabel(Slider::Asi);
    h.altLabel = SliderLabel(Slider::Alt);
    h.calibrate = BoxTicked(Box::Calibrate);
    h.keyFast = BoxTicked(Box::KeyFast);
    h.viewVisible = viewVisible_;
    return h;
}

void WindowHost::RestoreModel(const HostModel& h) {
    const std::pair<Slider, int32_t> sliders[] = {{Slider::Asi, h.asiSlider},
                                                  {Slider::Alt, h.altSlider}};
    for (const auto& [which, position] : sliders) {
        const QSignalBlocker quiet(slider(which));
        slider(which)->setValue(position);
    }
    SetLabel(c_.asiLabel, QString::fromStdString(h.asiLabel));
    SetLabel(c_.altLabel, QString::fromStdString(h.altLabel));
    {
        // The boxes' own signals keep their menu actions in step.
        const QScopedValueRollback program(driving_, true);
        c_.calibrate->setChecked(h.calibrate);
        c_.keyFast->setChecked(h.keyFast);
    }
    SetLamp(h.lampBright);
    commLines_ = h.commLines;
    // The loaded frame at once, not at the next step.
    PresentFrame();
    SetViewVisible(h.viewVisible);
}
