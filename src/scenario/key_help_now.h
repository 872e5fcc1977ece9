// What the keys do on the screen shown now, in the words every host shows:
// the window's key help and the page's are both made from this.
#pragma once

#include <string>
#include <vector>

struct KeyHelpRow {
    const char* key;      // the scenario's word: "enter", "left", ...
    const char* control;  // as a person names it: "centre key", ...
    const char* action;
};

struct KeyHelpNow {
    std::string heading;           // the screen's title, or that the instrument is off or starting
    std::string note;              // when the table applies, or what to do; may be ""
    std::vector<KeyHelpRow> rows;  // the five controls; none while off or starting
};

KeyHelpNow CurrentKeyHelp();
