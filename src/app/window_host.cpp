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
#include <cstring>

#include "app/step_scheduler.h"
#include "app/widgets.h"
#include "core/sequence.h"
#include "core/state.h"
#include "lcd/observer.h"

namespace {
// Marks of the pane's lines: the instrument's may drop off the top, the
// user's own text never does.
constexpr int kInstrumentLine = 1;
constexpr int kTypedLine = 2;

void SetLabel(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}
}  // namespace

WindowHost::WindowHost(const WindowControls& controls, QObject* parent)
    : QObject(parent), c_(controls), heldLines_(kPaneLines) {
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
    // Whatever the user types or pastes is theirs to keep.
    connect(c_.pane->document(), &QTextDocument::contentsChange, this,
            [this](int position, int, int added) {
                if (appending_) return;
                // The user may have typed into or deleted lines of the instrument's.
                lineCountStale_ = true;
                if (added > 0) markTyped(position, position + added);
            });
    c_.pane->installEventFilter(this);
    SetHost(this);
}

bool WindowHost::eventFilter(QObject* watched, QEvent* event) {
    // Lines held while the user typed follow once the pane lets go of the keys.
    if (watched == c_.pane && event->type() == QEvent::FocusOut && !slicing_) appendHeldLines();
    return QObject::eventFilter(watched, event);
}

void WindowHost::markTyped(int from, int to) {
    QTextDocument* document = c_.pane->document();
    QTextBlock b = document->findBlock(from);
    // A new line begun at the end of a line leaves that line as it was.
    if (from == b.position() + b.length() - 1 &&
        document->characterAt(from) == QChar::ParagraphSeparator)
        b = b.next();
    for (; b.isValid() && b.position() <= to; b = b.next()) b.setUserState(kTypedLine);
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
    dropInstrumentLines(0);
    heldCount_ = 0;
    commLines_ = 0;
    SetLamp(true);
    SetViewVisible(true);
    framePending_ = false;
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
    // The view reads the screen's text out to assistive technology. A
    // scenario player switches the recording off when it goes: the next
    // step switches it on again (a test of a flag while it is on).
    if (!lcdText.on) SwitchTextObserver(true);
    return InstrumentStep();
}

void WindowHost::beginSlice() { slicing_ = true; }

void WindowHost::endSlice() {
    slicing_ = false;
    if (framePending_) {
        framePending_ = false;
        c_.view->presentFrame(sliceFrame_);
    }
    if (!c_.pane->hasFocus()) appendHeldLines();
}

void WindowHost::AppendCommLine(const char* line) {
    // Counted as the pass makes it, also when the pane takes it later.
    ++commLines_;
    // Copied as it is now, without a heap block: a slice makes one a pass.
    // The instrument's line fits: it is inst.commLine.
    CommLine& held = heldLines_[(heldFirst_ + heldCount_) % heldLines_.size()];
    std::strncpy(held.data(), line, held.size() - 1);
    held.back() = '\0';
    if (heldCount_ < heldLines_.size())
        ++heldCount_;
    else
        heldFirst_ = (heldFirst_ + 1) % heldLines_.size();  // the oldest made room
    // While the user types in the pane the lines wait, so they do not cut
    // into the text being typed.
    if (!slicing_ && !c_.pane->hasFocus()) appendHeldLines();
}

// One edit for all the lines, one text inserted: the pane lays its text out
// once, not once a line.
void WindowHost::appendHeldLines() {
    if (heldCount_ == 0) return;
    QPlainTextEdit* pane = c_.pane;
    QScrollBar* bar = pane->verticalScrollBar();
    const bool followEnd = bar->value() == bar->maximum();
    QTextDocument* document = pane->document();
    const QScopedValueRollback ours(appending_, true);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    // A full ring may have let lines go: the pane's older ones go too.
    if (heldCount_ == heldLines_.size()) dropInstrumentLines(0);
    cursor.movePosition(QTextCursor::End);
    // An empty document holds one empty block: the first line goes there.
    const bool newBlock = instrumentLines_ > 0 || !document->isEmpty() ||
                          document->firstBlock().userState() == kTypedLine;
    QByteArray text;
    text.reserve(static_cast<qsizetype>(heldCount_ * heldLines_[0].size()));
    for (size_t i = 0; i < heldCount_; ++i) {
        if (newBlock || i > 0) text += '\n';
        text += heldLines_[(heldFirst_ + i) % heldLines_.size()].data();
    }
    const int first = cursor.blockNumber() + (newBlock ? 1 : 0);
    cursor.insertText(QString::fromLatin1(text));
    for (QTextBlock b = document->findBlockByNumber(first); b.isValid(); b = b.next()) {
        b.setUserState(kInstrumentLine);
        ++instrumentLines_;
    }
    heldFirst_ = 0;
    heldCount_ = 0;
    cursor.endEditBlock();
    if (instrumentLines_ > kPaneLines) dropInstrumentLines(kPaneLines);
    if (followEnd) bar->setValue(bar->maximum());
}

// The oldest of the instrument's lines go, down to `keep` of them; the
// user's text stays where it is.
void WindowHost::dropInstrumentLines(int keep) {
    QTextDocument* document = c_.pane->document();
    const QScopedValueRollback ours(appending_, true);
    // Counted afresh only after the user edited the pane, not every pass.
    int count = instrumentLines_;
    if (lineCountStale_) {
        count = 0;
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            count += b.userState() == kInstrumentLine ? 1 : 0;
        lineCountStale_ = false;
    }
    int excess = count - keep;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    QTextBlock b = document->begin();
    while (excess > 0 && b.isValid()) {
        if (b.userState() != kInstrumentLine) {
            b = b.next();
            continue;
        }
        // A run of the instrument's lines in one removal; the block after the
        // run keeps its own mark.
        QTextBlock end = b;
        int run = 0;
        while (end.isValid() && end.userState() == kInstrumentLine && run < excess) {
            end = end.next();
            ++run;
        }
        cursor.setPosition(b.position());
        if (end.isValid()) {
            cursor.setPosition(end.position(), QTextCursor::KeepAnchor);
        } else {
            // The run ends the text: take the line break before it instead.
            cursor.setPosition(std::max(0, b.position() - 1));
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        cursor.removeSelectedText();
        excess -= run;
        count -= run;
        b = document->findBlock(cursor.position());
    }
    cursor.endEditBlock();
    instrumentLines_ = count;
    // All gone: the document's one remaining block is no line of the instrument.
    if (count == 0 && document->blockCount() == 1 &&
        document->firstBlock().userState() == kInstrumentLine)
        document->firstBlock().setUserState(-1);
}

bool WindowHost::CalibrateTicked() { return c_.calibrate->isChecked(); }
bool WindowHost::KeyFastTicked() { return c_.keyFast->isChecked(); }
void WindowHost::SetLamp(bool bright) {
    if (bright == LampBright()) return;
    c_.lamp->setColour(bright ? kLampBright : kLampDark);
    emit lampChanged(bright);
}
void WindowHost::SetViewVisible(bool visible) {
    viewVisible_ = visible;
    if (!stepping_) c_.view->setVisible(visible);
}
void WindowHost::PresentFrame() {
    if (slicing_) {
        // Unpaced, the slice's next pass replaces this frame before anyone
        // could see it: the view paints only the slice's last one, at its
        // end. Whoever listens still gets every frame.
        std::memcpy(sliceFrame_, inst.frameBuffer, sizeof sliceFrame_);
        framePending_ = true;
    } else {
        c_.view->presentFrame(inst.frameBuffer);
    }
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
