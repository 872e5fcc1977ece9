/*
 * Turns the runner's inputs into calls on the instrument's event handlers: each key, power switch,
 * timer tick, step and slider change goes to one handler. MoveSlider also keeps the slider's
 * stored position and label matching what it sent.
 */
#include "run/runner_host.h"

#include "core/sequence.h"

void KeyHandler(KeyCode code) {
    switch (code) {
    case KeyEnter: Image5Click(); break;
    case KeyKnobCw: Button3Click(); break;
    case KeyKnobCcw: Button4Click(); break;
    case KeyLeft: Image3Click(); break;
    case KeyRight: Image6Click(); break;
    // KeyNone calls no handler.
    case KeyNone: break;
    }
}

void RunnerHost::PowerOn() { Button1Click(); }
void RunnerHost::PowerOff() { Button2Click(); }
void RunnerHost::Tick() { Timer1Timer(); }
bool RunnerHost::Step() { return InstrumentStep(); }

void RunnerHost::MoveSlider(Slider which, int32_t position) {
    // A reference to the stored position, so the assignment below updates that slider.
    int32_t& at = which == Slider::Asi ? asiSlider : altSlider;
    if (at == position) return;
    at = position;
    if (which == Slider::Asi) {
        asiLabel = std::to_string(position);
        TrackBar1Change(position);
    } else {
        altLabel = std::to_string(position);
        TrackBar2Change(position);
    }
}

// The pane's text is not kept: scripts check the count, and commLine itself.
void RunnerHost::AppendCommLine(const char*) { ++commLines; }
