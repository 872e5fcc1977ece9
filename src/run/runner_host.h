// The window as the runner models it: no pixels, only what a script can set
// or check (lamp, communication pane, sliders and labels, check boxes).
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "snapshot/snapshot.h"

enum class Slider : uint8_t { Asi, Alt };

// The modelled controls are a snapshot's host part (lamp, pane line count,
// sliders, labels, boxes, view), at program start as the window is created.
class RunnerHost : public Host, public HostModel {
public:
    // A slider dragged to `position`: its label and its channel follow. As in
    // the window, a slider left where it stands sends no change.
    void MoveSlider(Slider which, int32_t position);

    void AppendCommLine(const char* line) override;
    bool CalibrateTicked() override { return calibrate; }
    bool KeyFastTicked() override { return keyFast; }
    void SetLamp(bool bright) override { lampBright = bright; }
    void SetViewVisible(bool visible) override { viewVisible = visible; }
    // The frame stays in inst.frameBuffer; scripts read it from there.
    void PresentFrame() override {}
    // Script events run between steps, as if delivered in this pump.
    void PumpMessages() override {}
};
