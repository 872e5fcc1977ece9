#include "app/settings.h"

#include <algorithm>

#include "app/pace.h"

namespace {
const QString kPaceKey = QStringLiteral("window/pace");
}

int SavedPace(QSettings& settings, int fallback) {
    bool ok = false;
    const int pace = settings.value(kPaceKey).toInt(&ok);
    // A hand-edited or older file may hold anything.
    if (!ok || std::find(kPaces.begin(), kPaces.end(), pace) == kPaces.end()) return fallback;
    return pace;
}

void SavePace(QSettings& settings, int pace) { settings.setValue(kPaceKey, pace); }

void ResetSettings(QSettings& settings) {
    settings.clear();
    settings.sync();
}
