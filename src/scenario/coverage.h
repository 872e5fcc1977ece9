// How much of the instrument a run reached: the screens shown, the keys each
// screen handled, the rows of the lists selected and changed, the power and
// alarm states and the units seen. Read from the state record around each
// event a host delivers, never from inside the instrument; what was never
// reached comes from the instrument's own tables (screen names, key help)
// and the row table here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scenario/scenario_host.h"

// One thing that can be reached, in one group.
struct CoverageItem {
    const char* group;  // "screens", "keys", "rows", "power", "alarms", "units"
    std::string where;  // the screen (and its case) or the subject; "" when none
    std::string what;   // the screen, key, row, state or unit
};

// Every item, in a fixed order: the same list in every process, so counts
// line up index by index.
const std::vector<CoverageItem>& CoverageItems();

// For each item, how many runs reached it: one run gives 0 or 1 each; a
// suite adds its scripts' together.
struct Coverage {
    std::vector<uint32_t> reached = std::vector<uint32_t>(CoverageItems().size(), 0);

    void Add(const Coverage& other);
    // One number an item, separated by spaces, to pass between processes.
    std::string Encode() const;
    // False when `text` is not one number for each item.
    bool Decode(const std::string& text);
    // The counts as JSON: each group with its items and runs, and its
    // unreached ones by name.
    std::string Json(int runs) const;
    // Each group as "reached of total", then its unreached items.
    struct GroupSummary {
        const char* group;
        int reached = 0;
        int total = 0;
        std::vector<std::string> unreached;  // "where: what", or "what"
    };
    std::vector<GroupSummary> Summary() const;
};

// A host in front of another that marks what each event reaches, and hands
// every event on unchanged.
class CoveringHost : public ScenarioHost {
public:
    CoveringHost(ScenarioHost& inner, Coverage& coverage) : inner_(inner), coverage_(coverage) {}

    void PowerOn() override;
    void PowerOff() override;
    void Key(KeyCode code) override;
    void MoveSlider(Slider which, int32_t position) override;
    void SetBox(Box which, bool ticked) override;
    void Tick() override;
    bool Step() override;

    bool LampBright() const override { return inner_.LampBright(); }
    uint64_t CommLines() const override { return inner_.CommLines(); }
    int32_t SliderPosition(Slider which) const override { return inner_.SliderPosition(which); }
    std::string SliderLabel(Slider which) const override { return inner_.SliderLabel(which); }
    bool BoxTicked(Box which) const override { return inner_.BoxTicked(which); }
    bool ViewVisible() const override { return inner_.ViewVisible(); }
    HostModel Model() const override { return inner_.Model(); }
    void RestoreModel(const HostModel& model) override { inner_.RestoreModel(model); }

private:
    void Seen();  // power, alarm and units after any event
    ScenarioHost& inner_;
    Coverage& coverage_;
};
