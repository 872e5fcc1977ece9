/*
 * Reads and writes the values the window keeps between runs through QSettings under fixed keys.
 * Each value read is checked, so a damaged or older file yields a default instead of a value the
 * window cannot use. Bools are read as text, and only "true" counts. ResetSettings empties the
 * whole store and writes the empty store out at once.
 */
#include "app/settings.h"

#include <algorithm>

#include "app/lcd_window_layout.h"
#include "app/pace.h"

namespace {
const QString kPaceKey = QStringLiteral("window/pace");
const QString kLcdGeometryKey = QStringLiteral("lcd/geometry");
const QString kLcdScaleKey = QStringLiteral("lcd/scale");
const QString kLcdLookKey = QStringLiteral("lcd/look");
const QString kLcdDotGapKey = QStringLiteral("lcd/dotGap");
}  // namespace

int SavedPace(QSettings& settings, int fallback) {
    bool ok = false;
    // A value that is not a number (for example "abc") makes toInt clear ok, so the fallback is
    // returned.
    const int pace = settings.value(kPaceKey).toInt(&ok);
    // A hand-edited or older file may hold anything.
    if (!ok || std::find(kPaces.begin(), kPaces.end(), pace) == kPaces.end()) return fallback;
    return pace;
}

void SavePace(QSettings& settings, int pace) { settings.setValue(kPaceKey, pace); }

LcdWindowSettings SavedLcdWindow(QSettings& settings) {
    LcdWindowSettings lcd;
    const QVariant geometry = settings.value(kLcdGeometryKey);
    // Geometry is taken only when it was stored as bytes; anything else leaves it empty, so the
    // window sizes itself by scale.
    if (geometry.typeId() == QMetaType::QByteArray) lcd.geometry = geometry.toByteArray();
    bool ok = false;
    const int scale = settings.value(kLcdScaleKey).toInt(&ok);
    // A scale of 0, or one above kLcdMaxScale, leaves kLcdDefaultScale.
    if (ok && scale >= 1 && scale <= kLcdMaxScale) lcd.scale = scale;
    const int look = FindLcdLook(settings.value(kLcdLookKey).toString().toStdString());
    // A negative index means FindLcdLook did not recognise the key, so look stays 0.
    if (look >= 0) lcd.look = look;
    // Only the words a settings file writes for a bool; "1" or "yes" are damage.
    const QString gap = settings.value(kLcdDotGapKey).toString();
    lcd.dotGap = gap == QStringLiteral("true");
    return lcd;
}

void SaveLcdWindow(QSettings& settings, const LcdWindowSettings& lcd) {
    settings.setValue(kLcdGeometryKey, lcd.geometry);
    settings.setValue(kLcdScaleKey, lcd.scale);
    // The look is stored as its key text, which SavedLcdWindow turns back into an index with
    // FindLcdLook; lcd.look must be a valid index into kLcdLooks.
    settings.setValue(kLcdLookKey, QString::fromLatin1(kLcdLooks[lcd.look].key));
    settings.setValue(kLcdDotGapKey, lcd.dotGap);
}

bool LessonCompleted(QSettings& settings, const QString& name) {
    // Only the word a settings file writes for true; anything else is not done.
    return settings.value(QStringLiteral("lessons/") + name).toString() == QStringLiteral("true");
}

void SaveLessonCompleted(QSettings& settings, const QString& name) {
    // The bool is written as the word that LessonCompleted compares against.
    settings.setValue(QStringLiteral("lessons/") + name, true);
}

void ResetSettings(QSettings& settings) {
    settings.clear();
    // sync writes the cleared store out now rather than at some later point.
    settings.sync();
}
