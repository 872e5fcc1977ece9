/*
 * Maps the scenario host's requests onto the window's handlers. A slider move stores the position
 * and its label text first and only then calls that slider's change handler.
 */
#include "scenario/model_host.h"

#include "core/sequence.h"

void ModelHost::PowerOn() { Button1Click(); }
void ModelHost::PowerOff() { Button2Click(); }
void ModelHost::Tick() { Timer1Timer(); }
bool ModelHost::Step() { return InstrumentStep(); }

void ModelHost::MoveSlider(Slider which, int32_t position) {
    int32_t& at = which == Slider::Asi ? asiSlider : altSlider;
    // An unchanged position returns here, so the change handler runs only on a real move.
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
void ModelHost::AppendCommLine(const char*) { ++commLines; }
