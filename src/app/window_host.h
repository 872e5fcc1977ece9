// The window as the instrument and a scenario see it: the instrument's Host
// (lines into the pane, the lamp, the view, the boxes it reads) and the
// ScenarioHost a scenario or a glide drives. It talks to the form's controls
// on the form's behalf, and says who touched them: the user's hand, or a
// feature driving the instrument.
#pragma once

#include <QObject>
#include <array>
#include <vector>

#include "core/host.h"
#include "core/state.h"
#include "scenario/scenario_host.h"

class Lamp;
class LcdView;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class StepScheduler;

// The controls the host reads and drives; the form builds and places them.
struct WindowControls {
    QPushButton* on;
    QPushButton* off;
    QSlider* asiSlider;
    QLabel* asiLabel;
    QSlider* altSlider;
    QLabel* altLabel;
    QCheckBox* calibrate;
    QCheckBox* keyFast;
    Lamp* lamp;
    LcdView* view;
    QPlainTextEdit* pane;
};

class WindowHost : public QObject, public Host, public ScenarioHost {
    Q_OBJECT

public:
    // Becomes the instrument's host, with a step scheduler of its own.
    WindowHost(const WindowControls& controls, QObject* parent);
    ~WindowHost() override;

    StepScheduler& scheduler() const { return *scheduler_; }

    // The user's own inputs: each acts, then says so with hand().
    void userKey(KeyCode code);
    void userPower(bool on);
    // Input that reaches no control (a visitor's first key anywhere), also a hand.
    void touch();

    // The pane keeps the instrument's last lines, besides all the user typed.
    static constexpr int kPaneLines = 1000;

    // The window as at program start: instrument off and zeroed, sliders at 1
    // with their labels "0", boxes clear, lamp bright, the instrument's lines
    // gone from the pane (what the user typed there stays).
    void resetToStart();
    // Lines appended to the communication pane since program start.
    uint64_t commLines() const { return commLines_; }
    // What the instrument last asked of the view; the widget follows at the
    // end of each step.
    bool viewVisible() const { return viewVisible_; }

    // For the scheduler: one step with the view's last word at its end, and a
    // slice of steps whose lines reach the pane at its end.
    bool instrumentStep();
    void beginSlice();
    void endSlice();

    // Host
    void AppendCommLine(const char* line) override;
    bool CalibrateTicked() override;
    bool KeyFastTicked() override;
    void SetLamp(bool bright) override;
    void SetViewVisible(bool visible) override;
    void PresentFrame() override;
    void PumpMessages() override {}  // Qt's event loop runs between steps

    // ScenarioHost: through the controls, so labels, boxes and the view follow;
    // never the user's hand.
    void PowerOn() override;
    void PowerOff() override;
    void Key(KeyCode code) override;
    void MoveSlider(Slider which, int32_t position) override;
    void SetBox(Box which, bool ticked) override;
    void Tick() override;
    bool Step() override;
    bool LampBright() const override;
    uint64_t CommLines() const override { return commLines_; }
    int32_t SliderPosition(Slider which) const override;
    std::string SliderLabel(Slider which) const override;
    bool BoxTicked(Box which) const override;
    bool ViewVisible() const override { return viewVisible_; }
    // Sliders quietly: the channels come from the snapshot, not from a move.
    // The loaded frame shows at once; the pane's text stays, its count is taken.
    HostModel Model() const override;
    void RestoreModel(const HostModel& model) override;

signals:
    // After every frame the instrument presents: inst.frameBuffer holds it.
    // The view shows it at once, or in an unpaced slice at the slice's end,
    // when it paints the slice's last frame.
    void framePresented();
    // The lamp turned bright or dark.
    void lampChanged(bool bright);
    // Each input as the instrument receives it, whoever gave it.
    void keyGiven(KeyCode code);
    void powerPressed(bool on);
    void sliderMoved(Slider which, int position);
    void boxToggled(Box which, bool ticked);
    // The user's hand on the instrument: a key, ON, OFF, a slider or a box the
    // user touched, never a scenario or a glide. Whoever drives the instrument
    // gives it back.
    void hand();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void power(bool on);
    void markTyped(int from, int to);
    void dropInstrumentLines(int keep);
    void sliderChanged(Slider which, int position);
    void appendHeldLines();

    QSlider* slider(Slider which) const;
    QLabel* label(Slider which) const;
    QCheckBox* box(Box which) const;

    const WindowControls c_;
    StepScheduler* scheduler_;
    // A program, not the user, moves a control now: its signals still run,
    // but they are not the user's hand.
    bool driving_ = false;
    uint64_t commLines_ = 0;
    int instrumentLines_ = 0;      // the instrument's lines the pane shows
    bool lineCountStale_ = false;  // the user edited the pane since they were counted
    bool appending_ = false;       // the pane changes by the host's hand, not the user's
    // During an unpaced slice, or while the user types in the pane: the
    // passes' lines, taken into the pane at its end. The pane keeps no more
    // than its last kPaneLines, so no more wait: a ring, oldest at heldFirst_.
    bool slicing_ = false;
    using CommLine = std::array<char, sizeof inst.commLine>;
    std::vector<CommLine> heldLines_;
    size_t heldFirst_ = 0;
    size_t heldCount_ = 0;
    // The slice's last frame, which the view paints at the slice's end.
    uint8_t sliceFrame_[kFrameBytes] = {};
    bool framePending_ = false;
    bool stepping_ = false;    // inside a step: the view's visibility waits for its end
    bool viewVisible_ = true;  // what the instrument last asked of the view
};
