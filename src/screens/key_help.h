// What each key and the knob does on each screen, in the instrument's own
// words: one table the window's help and the user guide are both made from.
#pragma once

#include <cstddef>

#include "core/state.h"

// Which table of a screen applies.
enum class KeyHelpCase : unsigned char {
    Normal,   // the screen as it opens
    Editing,  // a setup row's value being changed (editMode 1)
    Alarm,    // the main display with an alarm not yet acknowledged
};

struct KeyHelp {
    ScreenFn screen;
    KeyHelpCase when;
    const char* title;  // the screen as the user sees it
    // What each control does; every screen names all five.
    const char* enter;
    const char* left;
    const char* right;
    const char* knobCw;
    const char* knobCcw;
};

extern const KeyHelp kKeyHelp[];
extern const std::size_t kKeyHelpCount;

// The table for the screen and state the instrument is in now; nullptr when
// no screen is current (before the first power-on).
const KeyHelp* KeyHelpFor(const InstrumentState& state);

// The text that says when a case applies, for headings: "" for Normal.
const char* KeyHelpCaseName(KeyHelpCase when);
