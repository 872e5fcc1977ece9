/*
 * Builds one fixed list of coverage items and marks them while a CoveringHost passes events on to
 * the host it wraps. The items come from the screen-name table, the key-help table, the row lists
 * below and the unit name tables, so an item's index is its group's start plus an offset. Every
 * event handler forwards first, and PowerOn also looks before forwarding; Seen then marks power,
 * alarm and units from the state record. Step also compares the state before and after a pass to
 * mark the screen drawn, the key handled and the row selected or acted on. Coverage counts can be
 * summed, encoded as text, summarized by group or written as JSON.
 */
#include "scenario/coverage.h"

#include <cstddef>
#include <sstream>

#include "core/sequence.h"
#include "core/state.h"
#include "lcd/lcd.h"
#include "scenario/script.h"
#include "scenario/state_json.h"
#include "screens/key_help.h"
#include "screens/screens.h"

namespace {

// A row of a list the cursor walks (menuItem): a setting the keys change in
// edit mode, or an action Enter takes.
struct Row {
    const char* label;
    // True rows count as "changed" when a key other than Enter is handled in edit mode; false rows
    // count as "entered" when Enter is handled outside edit mode.
    bool setting;
};

// One entry for each screen that has a cursor list. ListOf finds it by screen function and stops
// at the first match, so a screen listed twice would use only its first entry.
struct RowList {
    ScreenFn screen;
    std::vector<Row> rows;  // by menuItem
};

// The lists as the screens draw them (src/screens, src/sensors), rows in
// menuItem order; coverage_test checks each label against the screen.
const std::vector<RowList>& RowLists() {
    // Built once, on first call. The order of lists and rows fixes the numbering of the row items,
    // and Decode checks only how many counts there are, so counts encoded under another order
    // would be misread.
    static const std::vector<RowList> lists = {
        {ScreenMainMenu,
         {{"EXIT MENU", false},
          {"MAXIMUM VALUES", false},
          {"FLIGHT LOG", false},
          {"DISPLAY SETUP", false},
          {"ALTITUDE SETUP", false},
          {"AIRSPEED SETUP", false},
          {"ADC VALUES", false},
          {"CALIBRATE", false}}},
        {ScreenFlightInfo, {{"DONE", false}, {"RESET AIR DIST", false}}},
        {ScreenMaxValues, {{"DONE", false}, {"RESET VALUES", false}}},
        {ScreenAsiSetup,
         {{"DONE", false},
          {"ZERO ASI", false},
          {"ASI DISP", true},
          {"LOW ALARM", true},
          {"LOW ALM", true},
          {"HIGH ALARM", true},
          {"HIGH ALM", true},
          {"ASI UNIT", true},
          {"ASI FILT", true},
          {"DIST ZERO", true},
          {"POS", true}}},
        {ScreenAltSetup, {{"DONE", false}, {"ALT UNIT", true}, {"QNH UNIT", true}, {"POS", true}}},
        {ScreenDisplaySetup, {{"DONE", false}, {"ADJ CONTRAST", false}, {"BACKLIGHT", true}}},
        {ScreenLogMenu,
         {{"DONE", false},
          {"VIEW LOG", false},
          {"ERASE LOG", false},
          {"HOUR FRACT", true},
          {"FLIGHT", true},
          {"FLIGHT T/O", true}}},
        {ScreenCalibrate, {{"DONE", false}, {"ALT", true}, {"ASI", true}}},
    };
    return lists;
}

// Seen adds the Power value to the group's start, so these names follow the enum's order.
constexpr const char* kPowerNames[] = {"off", "splash", "running"};
// Seen computes the offset: 0 for none, 1 or 2 for high raised or acknowledged, 3 or 4 for low
// raised or acknowledged.
constexpr const char* kAlarmNames[] = {"none", "high raised", "high acknowledged", "low raised",
                                       "low acknowledged"};
// Key codes 1 to kKeys; key k sits at offset k - 1 in each key-help entry's block.
constexpr int kKeys = 5;  // KeyEnter to KeyRight

// Where each group starts in CoverageItems(), and the units' tables.
struct Layout {
    // Groups are appended in this order: screens, keys, rows, power, alarms, units.
    std::vector<CoverageItem> items;
    // screens stays 0 because the screen items come first.
    std::size_t screens = 0, keys = 0, power = 0, alarms = 0, altUnits = 0, qnhUnits = 0,
                speedUnits = 0, tasNames = 0;
    // A row's "selected" item is at first + 2 * menuItem and its "changed" or "entered" item
    // follows it; Step relies on this pairing.
    std::vector<std::size_t> rows;  // each list's first row item; two items a row

    // Each group's start is recorded before its items are pushed, so start plus offset always
    // lands inside that group.
    Layout() {
        for (int i = 0; i < kScreenNameCount; ++i)
            items.push_back({"screens", "", kScreenNames[i].name});
        keys = items.size();
        // Step indexes keys + entry * kKeys + key - 1, so each key-help entry gets one block of
        // five. For example, entry 2 with key 3 gives keys + 12.
        for (std::size_t h = 0; h < kKeyHelpCount; ++h) {
            std::string where = NameOfScreen(kKeyHelp[h].screen);
            if (kKeyHelp[h].when != KeyHelpCase::Normal)
                where += kKeyHelp[h].when == KeyHelpCase::Editing ? " (editing)" : " (alarm)";
            for (int k = 1; k <= kKeys; ++k)
                items.push_back({"keys", where, KeyWord(static_cast<KeyCode>(k))});
        }
        for (const RowList& list : RowLists()) {
            rows.push_back(items.size());
            for (const Row& row : list.rows) {
                // The even item of the pair: the cursor stood on this row during a pass.
                items.push_back(
                    {"rows", NameOfScreen(list.screen), std::string(row.label) + " selected"});
                // The odd item of the pair: the row was acted on, with a word chosen by the kind
                // of row.
                items.push_back({"rows", NameOfScreen(list.screen),
                                 std::string(row.label) + (row.setting ? " changed" : " entered")});
            }
        }
        power = Group("power", "", kPowerNames);
        alarms = Group("alarms", "", kAlarmNames);
        altUnits = Group("units", "altitude", altUnitNames);
        qnhUnits = Group("units", "QNH", qnhUnitNames);
        speedUnits = Group("units", "airspeed", speedUnitNames);
        tasNames = Group("units", "airspeed shown", iasTasNames);
    }
    template <std::size_t N, typename Name>
    std::size_t Group(const char* group, const char* where, const Name (&names)[N]) {
        const std::size_t first = items.size();
        for (const auto& name : names) items.push_back({group, where, name});
        return first;
    }
};

// A static local, built on first use and shared by every caller, so the item indices stay the same
// for the whole process.
const Layout& TheLayout() {
    static const Layout layout;
    return layout;
}

// The list shown on `screen`, or -1.
int ListOf(ScreenFn screen) {
    // A linear search comparing function pointers; -1 means the screen has no row list.
    const std::vector<RowList>& lists = RowLists();
    for (std::size_t i = 0; i < lists.size(); ++i)
        if (lists[i].screen == screen) return static_cast<int>(i);
    return -1;
}

// Sets the count to 1 rather than adding, so within one run an item counts at most once and Add
// across runs gives a count of runs.
void Mark(Coverage& c, std::size_t item) { c.reached[item] = 1; }

}  // namespace

const std::vector<CoverageItem>& CoverageItems() { return TheLayout().items; }

// Adds counts element by element over the shorter of the two vectors; entries beyond it in `other`
// are ignored.
void Coverage::Add(const Coverage& other) {
    for (std::size_t i = 0; i < reached.size() && i < other.reached.size(); ++i)
        reached[i] += other.reached[i];
}

// Empty reached gives an empty string; {0, 2, 1} gives "0 2 1".
std::string Coverage::Encode() const {
    std::string s;
    for (const uint32_t n : reached) {
        if (!s.empty()) s += ' ';
        s += std::to_string(n);
    }
    return s;
}

// Reads numbers until extraction fails. Text that stops before its end, such as at a word, leaves
// eof unset and is rejected. On any failure reached keeps its old counts.
bool Coverage::Decode(const std::string& text) {
    std::istringstream in(text);
    std::vector<uint32_t> counts;
    uint32_t n = 0;
    while (in >> n) counts.push_back(n);
    if (!in.eof() || counts.size() != reached.size()) return false;
    reached = counts;
    return true;
}

// Starts a new summary entry whenever the group name changes, so each group's items must be
// contiguous. The four unit tables share "units" and so merge into one entry, told apart by
// `where`. Names are compared as text, not as pointers.
std::vector<Coverage::GroupSummary> Coverage::Summary() const {
    std::vector<GroupSummary> groups;
    const std::vector<CoverageItem>& items = CoverageItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (groups.empty() || std::string(groups.back().group) != items[i].group)
            groups.push_back({items[i].group, 0, 0, {}});
        GroupSummary& g = groups.back();
        ++g.total;
        if (reached[i] != 0)
            ++g.reached;
        else
            g.unreached.push_back(items[i].where.empty() ? items[i].what
                                                         : items[i].where + ": " + items[i].what);
    }
    return groups;
}

// `i` runs across all items group by group. This matches because Summary's groups follow item
// order and their totals add up to the item count. `runs` is written as the caller gives it.
std::string Coverage::Json(int runs) const {
    const std::vector<CoverageItem>& items = CoverageItems();
    std::string s = "{\n  \"runs\": " + std::to_string(runs) + ",\n  \"groups\": [";
    std::size_t i = 0;
    for (const GroupSummary& g : Summary()) {
        s += std::string(i == 0 ? "" : ",") + "\n    {\"group\": " + JsonString(g.group) +
             ", \"reached\": " + std::to_string(g.reached) +
             ", \"total\": " + std::to_string(g.total) + ",\n     \"items\": [";
        for (int n = 0; n < g.total; ++n, ++i)
            s += std::string(n == 0 ? "" : ",") +
                 "\n       {\"where\": " + JsonString(items[i].where) +
                 ", \"what\": " + JsonString(items[i].what) +
                 ", \"runs\": " + std::to_string(reached[i]) + "}";
        s += "],\n     \"unreached\": [";
        for (std::size_t u = 0; u < g.unreached.size(); ++u)
            s += (u == 0 ? "" : ", ") + JsonString(g.unreached[u]);
        s += "]}";
    }
    return s + "\n  ]\n}\n";
}

// Power is marked in every state; alarm and units only while running. An active alarm counts as
// high when the speed is above the high limit and that limit is on, otherwise as low. For example,
// active, high and acknowledged gives 1 + 1 = 2.
void CoveringHost::Seen() {
    const Layout& l = TheLayout();
    Mark(coverage_, l.power + static_cast<std::size_t>(seq.power));
    if (seq.power != Power::Running) return;
    std::size_t alarm = 0;
    if (inst.alarmActive != 0) {
        const bool high = inst.airspeed > inst.highAlarmSpeed && inst.highAlarmOn == 1;
        alarm = (high ? 1 : 3) + (inst.alarmAcknowledged != 0 ? 1 : 0);
    }
    Mark(coverage_, l.alarms + alarm);
    // A value beyond a table, which only `set` can store, shows no unit.
    if (inst.altUnit < std::size(altUnitNames)) Mark(coverage_, l.altUnits + inst.altUnit);
    if (inst.qnhUnit < std::size(qnhUnitNames)) Mark(coverage_, l.qnhUnits + inst.qnhUnit);
    if (inst.asiUnit < std::size(speedUnitNames)) Mark(coverage_, l.speedUnits + inst.asiUnit);
    if (inst.asiTas < std::size(iasTasNames)) Mark(coverage_, l.tasNames + inst.asiTas);
}

// The state ON finds counts too: a run starts off, and nothing else may see it so.
void CoveringHost::PowerOn() {
    // Before forwarding, so a fresh run's off state is marked too.
    Seen();
    inner_.PowerOn();
    Seen();
}
void CoveringHost::PowerOff() {
    inner_.PowerOff();
    Seen();
}
void CoveringHost::Key(KeyCode code) {
    // Forwarded first, so Seen reads the state after the event.
    inner_.Key(code);
    Seen();
}
void CoveringHost::MoveSlider(Slider which, int32_t position) {
    inner_.MoveSlider(which, position);
    Seen();
}
void CoveringHost::SetBox(Box which, bool ticked) {
    inner_.SetBox(which, ticked);
    Seen();
}
void CoveringHost::Tick() {
    inner_.Tick();
    Seen();
}

// A main-loop pass draws the screen current at its start, with the cursor
// where it stood, and that screen handles the key waiting then: what the
// pass reached is read from the state before it.
bool CoveringHost::Step() {
    // A snapshot before the pass: the screen, key, cursor and edit mode that the pass acts on.
    const bool running = seq.power == Power::Running;
    const uint64_t passes = seq.passes;
    const ScreenFn screen = inst.currentScreen;
    const uint8_t key = inst.pendingKey;
    const uint8_t item = inst.menuItem;
    const bool editing = inst.editMode != 0;
    // Looked up before the pass, so the key help matches the screen and case that handle the
    // waiting key.
    const KeyHelp* help = running ? KeyHelpFor(inst) : nullptr;
    const bool stepped = inner_.Step();
    Seen();
    // No marks beyond Seen's if the instrument was not running, no pass ran (the count is
    // unchanged), or no screen was current.
    if (!running || seq.passes == passes || screen == nullptr) return stepped;
    const Layout& l = TheLayout();
    // A screen missing from the name table marks nothing here.
    for (int i = 0; i < kScreenNameCount; ++i)
        if (kScreenNames[i].fn == screen) Mark(coverage_, l.screens + static_cast<std::size_t>(i));
    // Handled means a real key (1 to kKeys) was waiting and the pass consumed it.
    const bool handled = key != KeyNone && key <= kKeys && inst.pendingKey == KeyNone;
    if (handled && help != nullptr)
        Mark(coverage_, l.keys + static_cast<std::size_t>(help - kKeyHelp) * kKeys + key - 1);
    const int list = ListOf(screen);
    if (list < 0) return stepped;
    const std::vector<Row>& rows = RowLists()[static_cast<std::size_t>(list)].rows;
    // A cursor outside the list marks no row.
    if (item >= rows.size()) return stepped;
    // For example, rows starting at 40 with item 3 give 46 for selected and 47 for the second
    // item.
    const std::size_t row = l.rows[static_cast<std::size_t>(list)] + 2u * item;
    Mark(coverage_, row);
    const Row& r = rows[item];
    // A setting changes only through a handled non-Enter key while editing.
    if (handled && r.setting && editing && key != KeyEnter) Mark(coverage_, row + 1);
    // An action is entered only through Enter outside edit mode.
    if (handled && !r.setting && !editing && key == KeyEnter) Mark(coverage_, row + 1);
    return stepped;
}
