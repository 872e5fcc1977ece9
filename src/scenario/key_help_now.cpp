/*
 * Builds the key help for the screen shown now from the global power state: a fixed message while
 * off or starting, otherwise the title, case name and five control rows of KeyHelpFor(inst).
 */
#include "scenario/key_help_now.h"

#include "core/sequence.h"
#include "core/state.h"
#include "screens/key_help.h"

KeyHelpNow CurrentKeyHelp() {
    if (seq.power == Power::Off) return {"The instrument is off.", "ON (Ctrl+O) starts it.", {}};
    // The splash leaves help null, as does KeyHelpFor finding no entry, and both read as starting.
    const KeyHelp* help = seq.power == Power::Running ? KeyHelpFor(inst) : nullptr;
    if (help == nullptr)
        return {"The instrument is starting.", "The keys take effect on the main display.", {}};
    return {help->title,
            KeyHelpCaseName(help->when),
            {{"enter", "centre key", help->enter},
             {"left", "left key", help->left},
             {"right", "right key", help->right},
             {"cw", "knob clockwise", help->knobCw},
             {"ccw", "knob anticlockwise", help->knobCcw}}};
}
