// The key-help table: every screen has one, the right case is picked from the
// state, and where it says a key does nothing the screen indeed ignores it.
#include "screens/key_help.h"

#include <cstring>

#include "screen_fixture.h"

namespace {
const char* Text(const KeyHelp& help, uint8_t key) {
    switch (key) {
    case KeyEnter: return help.enter;
    case KeyLeft: return help.left;
    case KeyRight: return help.right;
    case KeyKnobCw: return help.knobCw;
    case KeyKnobCcw: return help.knobCcw;
    default: return nullptr;
    }
}
constexpr uint8_t kKeys[] = {KeyEnter, KeyKnobCw, KeyKnobCcw, KeyLeft, KeyRight};
}  // namespace

class KeyHelpTest : public ScreenTest {};

TEST_F(KeyHelpTest, EveryScreenHasATableWithEveryKeyFilledIn) {
    for (int i = 0; i < kScreenNameCount; ++i) {
        inst.currentScreen = kScreenNames[i].fn;
        inst.editMode = 0;
        const KeyHelp* help = KeyHelpFor(inst);
        ASSERT_NE(help, nullptr) << kScreenNames[i].name;
        EXPECT_EQ(help->screen, kScreenNames[i].fn) << kScreenNames[i].name;
        EXPECT_EQ(help->when, KeyHelpCase::Normal) << kScreenNames[i].name;
    }
    for (std::size_t i = 0; i < kKeyHelpCount; ++i) {
        EXPECT_GT(std::strlen(kKeyHelp[i].title), 0u) << i;
        for (uint8_t key : kKeys) EXPECT_GT(std::strlen(Text(kKeyHelp[i], key)), 0u) << i;
    }
}

TEST_F(KeyHelpTest, CaseFollowsTheState) {
    const struct {
        ScreenFn screen;
        uint8_t editMode;
        uint8_t alarmActive;
        uint8_t alarmAcknowledged;
        KeyHelpCase expected;
    } cases[] = {
        {ScreenMain, 0, 0, 0, KeyHelpCase::Normal},
        {ScreenMain, 0, 1, 0, KeyHelpCase::Alarm},
        {ScreenMain, 0, 1, 1, KeyHelpCase::Normal},
        {ScreenAltSetup, 1, 0, 0, KeyHelpCase::Editing},
        {ScreenAltSetup, 0, 0, 0, KeyHelpCase::Normal},
        // Any non-zero editMode edits, as the lists treat it.
        {ScreenAsiSetup, 2, 0, 0, KeyHelpCase::Editing},
        // An alarm shows on the main display only; a menu keeps its keys.
        {ScreenMainMenu, 0, 1, 0, KeyHelpCase::Normal},
        // A screen without values ignores a stale editMode.
        {ScreenMaxValues, 1, 0, 0, KeyHelpCase::Normal},
    };
    for (const auto& c : cases) {
        inst.currentScreen = c.screen;
        inst.editMode = c.editMode;
        inst.alarmActive = c.alarmActive;
        inst.alarmAcknowledged = c.alarmAcknowledged;
        const KeyHelp* help = KeyHelpFor(inst);
        ASSERT_NE(help, nullptr) << NameOfScreen(c.screen);
        EXPECT_EQ(help->screen, c.screen) << NameOfScreen(c.screen);
        EXPECT_EQ(help->when, c.expected) << NameOfScreen(c.screen) << " edit " << int{c.editMode};
    }
}

TEST_F(KeyHelpTest, NoScreenBeforePowerOn) {
    inst.currentScreen = nullptr;
    EXPECT_EQ(KeyHelpFor(inst), nullptr);
}

// A key the table calls "nothing" leaves the whole state as it was.
TEST_F(KeyHelpTest, NothingMeansNothing) {
    int checked = 0;
    for (std::size_t i = 0; i < kKeyHelpCount; ++i) {
        const KeyHelp& help = kKeyHelp[i];
        for (uint8_t key : kKeys) {
            if (std::strcmp(Text(help, key), "nothing") != 0) continue;
            inst.currentScreen = help.screen;
            inst.editMode = help.when == KeyHelpCase::Editing ? 1 : 0;
            inst.pendingKey = KeyNone;
            Draw();  // the frame the key's pass draws too
            InstrumentState before;
            std::memcpy(&before, &inst, sizeof inst);
            Press(key);
            EXPECT_EQ(inst.pendingKey, KeyNone);
            inst.pendingKey = KeyNone;
            EXPECT_EQ(std::memcmp(&before, &inst, sizeof inst), 0)
                << NameOfScreen(help.screen) << " key " << int{key};
            std::memcpy(&inst, &before, sizeof inst);
            ++checked;
        }
    }
    // The table has such keys (ADC values, the erase question); a rename must not hide them.
    EXPECT_GT(checked, 0);
}
