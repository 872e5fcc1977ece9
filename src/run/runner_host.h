// The window as the runner models it: no pixels, only what a script can set
// or check (lamp, communication pane, sliders and labels, check boxes).
#pragma once

#include <cstdint>
#include <string>

#include "core/host.h"
#include "run/scenario_host.h"

class RunnerHost : public Host, public ScenarioHost {
public:
    // Program start, as the window is created.
    bool lampBright = true;
    uint64_t commLines = 0;
    int32_t asiSlider = 1;
    int32_t altSlider = 1;
    std::string asiLabel = "0";
    std::string altLabel = "0";
    bool calibrate = false;
    bool keyFast = false;
    bool viewVisible = true;

    // ScenarioHost
    void PowerOn() override;
    void PowerOff() override;
    void Key(KeyCode code) override { KeyHandler(code); }
    void MoveSlider(Slider which, int32_t position) override;
    void SetBox(Box which, bool ticked) override {
        (which == Box::Calibrate ? calibrate : keyFast) = ticked;
    }
    void Tick() override;
    bool Step() override;
    bool LampBright() const override { return lampBright; }
    uint64_t CommLines() const override { return commLines; }
    int32_t SliderPosition(Slider which) const override {
        return which == Slider::Asi ? asiSlider : altSlider;
    }
    std::string SliderLabel(Slider which) const override {
        return which == Slider::Asi ? asiLabel : altLabel;
    }
    bool BoxTicked(Box which) const override {
        return which == Box::Calibrate ? calibrate : keyFast;
    }
    bool ViewVisible() const override { return viewVisible; }

    // Host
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
