// The window as a headless host models it: no pixels, only what a script can
// set or check (lamp, communication pane, sliders and labels, check boxes).
// The runner plays every script against it; tools and tests do too.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/host.h"
#include "core/sequence.h"
#include "scenario/scenario_host.h"
#include "scenario/snapshot.h"

// The modelled controls are a snapshot's host part (lamp, pane line count,
// sliders, labels, boxes, view), at program start as the window is created.
class ModelHost : public Host, public HostModel, public ScenarioHost {
public:
    // ScenarioHost
    void PowerOn() override;
    void PowerOff() override;
    void Key(KeyCode code) override { KeyEvent(code); }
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
    HostModel Model() const override { return *this; }
    void RestoreModel(const HostModel& model) override { static_cast<HostModel&>(*this) = model; }

    // Host
    void AppendCommLine(const char* line) override;
    bool CalibrateTicked() override { return calibrate; }
    bool KeyFastTicked() override { return keyFast; }
    // `lampSet`, when set, hears of each time the instrument sets the lamp.
    void SetLamp(bool bright) override {
        lampBright = bright;
        if (lampSet) lampSet(bright);
    }
    std::function<void(bool bright)> lampSet;
    void SetViewVisible(bool visible) override { viewVisible = visible; }
    // The frame stays in inst.frameBuffer; scripts read it from there, and
    // `presented`, when set, hears of each one as it is shown.
    void PresentFrame() override {
        if (presented) presented();
    }
    std::function<void()> presented;

    // Script events run between steps, as if delivered in this pump.
    void PumpMessages() override {}
};
