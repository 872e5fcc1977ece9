// What the window keeps from one run to the next.
#pragma once

#include <QSettings>

// Where the program keeps them; other windows use the same store.
inline constexpr const char* kSettingsOrganisation = "qtr5";
inline constexpr const char* kSettingsApplication = "qtr5";

// The pace saved last time, or fallback when none was saved or it is not a
// pace the window offers.
int SavedPace(QSettings& settings, int fallback);
void SavePace(QSettings& settings, int pace);
// Forgets everything the program keeps.
void ResetSettings(QSettings& settings);
