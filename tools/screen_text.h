// The text the instrument's screen shows now, in reading order, for the
// atlas. Kept apart because the observer's names and the picture writer's
// names for fonts are the same.
#pragma once

#include <string>

std::string ScreenTextLines();
