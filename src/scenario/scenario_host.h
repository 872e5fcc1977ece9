// What a scenario drives and reads besides the instrument itself: the
// window's controls as the headless runner models them, or the real window.
// Events go through the same core handlers in both, so a scenario means the
// same wherever it plays.
#pragma once

#include <cstdint>
#include <string>

#include "core/state.h"

// The window as both hosts model it; the runner's start values are the
// window's at creation.
struct HostModel {
    bool lampBright = true;
    uint64_t commLines = 0;  // lines appended to the communication pane
    int32_t asiSlider = 1;
    int32_t altSlider = 1;
    std::string asiLabel = "0";
    std::string altLabel = "0";
    bool calibrate = false;
    bool keyFast = false;
    bool viewVisible = true;
};

enum class Slider : uint8_t { Asi, Alt };
enum class Box : uint8_t { Calibrate, KeyFast };

class ScenarioHost {
public:
    virtual ~ScenarioHost() = default;

    // Events, as the window's controls give them.
    virtual void PowerOn() = 0;          // the ON button
    virtual void PowerOff() = 0;         // the OFF button
    virtual void Key(KeyCode code) = 0;  // never KeyNone
    // A slider dragged to `position`: its label and its channel follow. A
    // slider left where it stands sends no change.
    virtual void MoveSlider(Slider which, int32_t position) = 0;
    virtual void SetBox(Box which, bool ticked) = 0;
    // One tick of the 100 ms timer.
    virtual void Tick() = 0;
    // One instrument step; false when the instrument is off and nothing ran.
    virtual bool Step() = 0;

    // What scripts read.
    virtual bool LampBright() const = 0;
    virtual uint64_t CommLines() const = 0;  // lines appended since program start
    virtual int32_t SliderPosition(Slider which) const = 0;
    virtual std::string SliderLabel(Slider which) const = 0;
    virtual bool BoxTicked(Box which) const = 0;
    virtual bool ViewVisible() const = 0;

    // The controls as a snapshot holds them, and their return from one:
    // `save state` and `load state` mean the same in both hosts.
    virtual HostModel Model() const = 0;
    virtual void RestoreModel(const HostModel& model) = 0;
};
