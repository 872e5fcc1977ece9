// What the window keeps from one run to the next.
#pragma once

#include <QSettings>

#include "app/lcd_window_layout.h"

// Where the program keeps them; other windows use the same store.
inline constexpr const char* kSettingsOrganisation = "qtr5";
inline constexpr const char* kSettingsApplication = "qtr5";

// The pace saved last time, or fallback when none was saved or it is not a
// pace the window offers.
int SavedPace(QSettings& settings, int fallback);
void SavePace(QSettings& settings, int pace);
// The LCD window's place, size and looks. A value that is missing or that
// the window cannot use reads as the default.
struct LcdWindowSettings {
    QByteArray geometry;           // from QWidget::saveGeometry; empty when none was saved
    int scale = kLcdDefaultScale;  // used when no geometry was saved
    int look = 0;                  // index into kLcdLooks
    bool dotGap = false;
};
LcdWindowSettings SavedLcdWindow(QSettings& settings);
void SaveLcdWindow(QSettings& settings, const LcdWindowSettings& lcd);
// Whether the lesson `name` (its file's name without .qtr) was completed.
bool LessonCompleted(QSettings& settings, const QString& name);
void SaveLessonCompleted(QSettings& settings, const QString& name);
// Forgets everything the program keeps.
void ResetSettings(QSettings& settings);
