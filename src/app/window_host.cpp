#include "app/window_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/pcmain.h"
#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"

namespace {
QSlider* SliderOf(const TForm1& form, Slider which) {
    return which == Slider::Asi ? form.TrackBar1 : form.TrackBar2;
}
QLabel* LabelOf(const TForm1& form, Slider which) {
    return which == Slider::Asi ? form.Label13 : form.Label3;
}
QCheckBox* BoxOf(const TForm1& form, Box which) {
    return which == Box::Calibrate ? form.CheckBox2 : form.CheckBox3;
}

void SetLabel(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

// A program moves a control: its signals still run, but they are not the user's hand.
class Driving {
public:
    explicit Driving(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~Driving() { flag_ = was_; }
    Driving(const Driving&) = delete;
    Driving& operator=(const Driving&) = delete;

private:
    bool& flag_;
    bool was_;
};
}  // namespace

WindowHost::WindowHost(TForm1& form) : QObject(&form), form_(form) {
    setObjectName(QStringLiteral("WindowHost"));
    scheduler_ = new StepScheduler(*this, this);
    connect(form.Button1, &QPushButton::clicked, this, [this] { userPower(true); });
    connect(form.Button2, &QPushButton::clicked, this, [this] { userPower(false); });
    // Connected after the start position is set: the labels read "0" until a move.
    for (const Slider which : {Slider::Asi, Slider::Alt})
        connect(SliderOf(form, which), &QSlider::valueChanged, this,
                [this, which](int position) { sliderChanged(which, position); });
    for (const Box which : {Box::Calibrate, Box::KeyFast})
        connect(BoxOf(form, which), &QCheckBox::toggled, this, [this, which](bool ticked) {
            emit boxToggled(which, ticked);
            if (!driving_) emit hand();
        });
    SetHost(this);
}

WindowHost::~WindowHost() {
    if (CurrentHost() == this) SetHost(nullptr);
}

void WindowHost::sliderChanged(Slider which, int position) {
    (which == Slider::Asi ? TrackBar1Change : TrackBar2Change)(position);
    SetLabel(LabelOf(form_, which), QString::number(position));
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
        const QSignalBlocker quiet(SliderOf(form_, which));  // as created: no change sent
        SliderOf(form_, which)->setValue(1);
        SetLabel(LabelOf(form_, which), QStringLiteral("0"));
    }
    {
        const Driving program(driving_);
        form_.CheckBox2->setChecked(false);
        form_.CheckBox3->setChecked(false);
    }
    form_.Memo1->clear();
    commStarted_ = false;
    commLines_ = 0;
    form_.Shape1->setColour(kLampBright);
    SetViewVisible(true);
    form_.Image1->presentFrame(inst.frameBuffer);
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
            LcdView* view = host.form_.Image1;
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
    const int kept = form_.Memo1->maximumBlockCount();
    if (sliceLines_.size() >= 2 * kept) sliceLines_.remove(0, kept);
}

// One edit for all the lines: the pane lays its text out once, not once a line.
void WindowHost::appendToPane(const QStringList& lines) {
    if (lines.isEmpty()) return;
    QPlainTextEdit* pane = form_.Memo1;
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

bool WindowHost::CalibrateTicked() { return form_.CheckBox2->isChecked(); }
bool WindowHost::KeyFastTicked() { return form_.CheckBox3->isChecked(); }
void WindowHost::SetLamp(bool bright) { form_.Shape1->setColour(bright ? kLampBright : kLampDark); }
void WindowHost::SetViewVisible(bool visible) {
    viewVisible_ = visible;
    if (!stepping_) form_.Image1->setVisible(visible);
}
void WindowHost::PresentFrame() {
    form_.Image1->presentFrame(inst.frameBuffer);
    emit framePresented();
}

void WindowHost::PowerOn() { power(true); }
void WindowHost::PowerOff() { power(false); }
void WindowHost::Key(KeyCode code) {
    KeyEvent(code);
    emit keyGiven(code);
}
void WindowHost::MoveSlider(Slider which, int32_t position) {
    const Driving program(driving_);
    SliderOf(form_, which)->setValue(position);
}
void WindowHost::SetBox(Box which, bool ticked) {
    const Driving program(driving_);
    BoxOf(form_, which)->setChecked(ticked);
}
void WindowHost::Tick() { scheduler_->tick(); }
bool WindowHost::Step() { return scheduler_->runStep(); }
bool WindowHost::LampBright() const { return form_.Shape1->colour() == kLampBright; }
int32_t WindowHost::SliderPosition(Slider which) const { return SliderOf(form_, which)->value(); }
std::string WindowHost::SliderLabel(Slider which) const {
    return LabelOf(form_, which)->text().toStdString();
}
bool WindowHost::BoxTicked(Box which) const { return BoxOf(form_, which)->isChecked(); }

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
        const QSignalBlocker quiet(SliderOf(form_, which));
        SliderOf(form_, which)->setValue(position);
    }
    SetLabel(form_.Label13, QString::fromStdString(h.asiLabel));
    SetLabel(form_.Label3, QString::fromStdString(h.altLabel));
    {
        // The boxes' own signals keep their menu actions in step.
        const Driving program(driving_);
        form_.CheckBox2->setChecked(h.calibrate);
        form_.CheckBox3->setChecked(h.keyFast);
    }
    SetLamp(h.lampBright);
    commLines_ = h.commLines;
    // The loaded frame at once, not at the next step.
    PresentFrame();
    SetViewVisible(h.viewVisible);
}
