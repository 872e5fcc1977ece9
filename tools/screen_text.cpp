/*
 * Returns the observer's current screen text for the atlas tool.
 */
#include "screen_text.h"

#include "lcd/observer.h"

std::string ScreenTextLines() { return TextLines(); }
