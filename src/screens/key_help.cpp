/*
 * Holds the table of what each key and knob direction does on each screen, and picks the row that
 * fits the instrument's current state. Every screen in the table has a Normal row. The setting
 * lists add an Editing row, and the main display adds an Alarm row. KeyHelpFor first chooses the
 * case from the state, then searches the table for that screen. KeyHelpCaseName gives the heading
 * text for a case.
 */
#include "screens/key_help.h"

#include <iterator>

#include "screens/screens.h"

namespace {
using enum KeyHelpCase;

// Shared by the lists whose rows are settings.
constexpr const char* kListUp = "cursor up (previous row)";
constexpr const char* kListDown = "cursor down (next row)";
// In the lists, left and counter-clockwise move up a row and right and clockwise move down. While
// editing, left and clockwise raise the value instead.
constexpr const char* kValueUp = "value up (next value)";
constexpr const char* kValueDown = "value down (previous value)";
constexpr const char* kStopEditing = "stop changing the value; it is already in use";
constexpr const char* kNothing = "nothing";
}  // namespace

// Each row is screen, case, title, then enter, left, right, knob clockwise and knob
// counter-clockwise. A second row for the same screen and case would never be found, because
// KeyHelpFor returns the first match.
const KeyHelp kKeyHelp[] = {
    {ScreenMain, Normal, "Main flight display", "open the MAIN MENU",
     "START or STOP FLIGHT (only while the flight log's FLIGHT row says MANUAL)",
     "show FLIGHT TIME and AIR DISTANCE", "QNH up", "QNH down"},
    {ScreenMain, Alarm, "Main flight display", "acknowledge the alarm; the key does nothing else",
     "acknowledge the alarm; the key does nothing else",
     "acknowledge the alarm; the key does nothing else",
     "acknowledge the alarm; the key does nothing else",
     "acknowledge the alarm; the key does nothing else"},
    {ScreenFlightStartStop, Normal, "START FLIGHT / STOP FLIGHT", "back to the main display",
     "START (or STOP) the flight, then back to the main display", "back to the main display",
     "back to the main display", "back to the main display"},
    {ScreenFlightInfo, Normal, "Flight time and air distance",
     "on DONE: back to the main display; on RESET AIR DIST: air distance to 0", "select DONE",
     "select RESET AIR DIST", "select RESET AIR DIST", "select DONE"},
    {ScreenMainMenu, Normal, "MAIN MENU",
     "open the item shown; EXIT MENU goes back to the main display", "previous item", "next item",
     "next item", "previous item"},
    {ScreenMaxValues, Normal, "MAX VALUES",
     "on DONE: back to the MAIN MENU; on RESET VALUES: maximum values cleared", "select DONE",
     "select RESET VALUES", "select RESET VALUES", "select DONE"},
    {ScreenLogMenu, Normal, "FLIGHT LOG",
     "on DONE: back to the MAIN MENU; VIEW LOG, ERASE LOG: open them; on a setting: change it",
     kListUp, kListDown, kListDown, kListUp},
    {ScreenLogMenu, Editing, "FLIGHT LOG", kStopEditing, kValueUp, kValueDown, kValueUp,
     kValueDown},
    {ScreenLogView, Normal, "FLIGHT LOG pages", "on the first page (DONE): back to FLIGHT LOG",
     "previous page", "next page", "next page", "previous page"},
    {ScreenLogErase, Normal, "ERASE FLIGHT LOG", "back to FLIGHT LOG, nothing erased",
     "ERASE: the log is erased, then DONE", "back to FLIGHT LOG, nothing erased", kNothing,
     kNothing},
    {ScreenLogBlocked, Normal, "FLIGHT LOG CANT BE VIEWED WHILE IN FLIGHT", "back to FLIGHT LOG",
     "back to FLIGHT LOG", "back to FLIGHT LOG", "back to FLIGHT LOG", "back to FLIGHT LOG"},
    {ScreenDisplaySetup, Normal, "DISP SETUP",
     "on DONE: back to the MAIN MENU; ADJ CONTRAST: open it; on a setting: change it", kListUp,
     kListDown, kListDown, kListUp},
    {ScreenDisplaySetup, Editing, "DISP SETUP", kStopEditing, kValueUp, kValueDown, kValueUp,
     kValueDown},
    {ScreenContrast, Normal, "CONTRAST", "back to DISP SETUP; the contrast is stored",
     "contrast up", "contrast down", "contrast up", "contrast down"},
    {ScreenAltSetup, Normal, "ALT SETUP", "on DONE: back to the MAIN MENU; on a setting: change it",
     kListUp, kListDown, kListDown, kListUp},
    {ScreenAltSetup, Editing, "ALT SETUP", kStopEditing, kValueUp, kValueDown, kValueUp,
     kValueDown},
    {ScreenAsiSetup, Normal, "ASI SETUP",
     "on DONE: back to the MAIN MENU; ZERO ASI: asks first; on a setting: change it", kListUp,
     kListDown, kListDown, kListUp},
    {ScreenAsiSetup, Editing, "ASI SETUP", kStopEditing,
     "value up (next value; speeds by 10 with KeyFast)",
     "value down (previous value; speeds by 10 with KeyFast)",
     "value up (next value; speeds by 10 with KeyFast)",
     "value down (previous value; speeds by 10 with KeyFast)"},
    {ScreenZeroAsiConfirm, Normal, "ARE YOU SURE YOU WANT TO ZERO THE AIR",
     "back to ASI SETUP, nothing zeroed", "ZERO: the airspeed sensor is zeroed, then DONE",
     "back to ASI SETUP, nothing zeroed", "back to ASI SETUP, nothing zeroed",
     "back to ASI SETUP, nothing zeroed"},
    {ScreenAdcValues, Normal, "ADC VALUES", "on DONE: back to the MAIN MENU", kNothing, kNothing,
     kNothing, kNothing},
    {ScreenCalibrate, Normal, "CALIBRATE",
     "on DONE: back to the MAIN MENU, settings stored; on a value: change it", kListUp, kListDown,
     kListDown, kListUp},
    {ScreenCalibrate, Editing, "CALIBRATE", kStopEditing, "value up by 1", "value down by 1",
     "value up by 1", "value down by 1"},
    {ScreenMessageDone, Normal, "MESSAGE DONE", "back to the screen it came from",
     "back to the screen it came from", "back to the screen it came from",
     "back to the screen it came from", "back to the screen it came from"},
};
// The row count is exported for code that walks the table from outside this file, where the
// array's size is not visible.
const std::size_t kKeyHelpCount = std::size(kKeyHelp);

const KeyHelp* KeyHelpFor(const InstrumentState& state) {
    if (state.currentScreen == nullptr) return nullptr;
    KeyHelpCase when = Normal;
    // The alarm test comes first, so on the main display an unacknowledged alarm wins over
    // editMode. Any other screen with editMode set asks for its Editing row.
    if (state.currentScreen == ScreenMain && state.alarmActive != 0 && state.alarmAcknowledged == 0)
        when = Alarm;
    else if (state.editMode != 0)
        when = Editing;
    // One pass both returns an exact match and remembers the screen's Normal row. A screen with no
    // row for the wanted case, such as ScreenContrast, which has no Editing row, falls back to
    // Normal. A screen missing from the table gives nullptr.
    const KeyHelp* normal = nullptr;
    for (const KeyHelp& help : kKeyHelp) {
        if (help.screen != state.currentScreen) continue;
        if (help.when == when) return &help;
        if (help.when == Normal) normal = &help;
    }
    // A screen without an editing table ignores editMode.
    return normal;
}

const char* KeyHelpCaseName(KeyHelpCase when) {
    switch (when) {
    case Editing: return "while a value is being changed";
    case Alarm: return "while an alarm is not yet acknowledged";
    case Normal: break;
    }
    // Normal gets an empty heading, as does any value outside the three named cases.
    return "";
}
