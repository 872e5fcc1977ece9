#include "app/lcd_accessible.h"

#include <algorithm>
#include <vector>

#include "app/widgets.h"

namespace {

// Drawn at the screen's edge, a box can wrap past 255: read as the routines place it.
int Signed(uint8_t v) { return static_cast<int8_t>(v); }

QAccessibleInterface* LcdFactory(const QString&, QObject* object) {
    // LcdView has no meta object of its own, so its key is QWidget's: ask the object.
    if (auto* view = dynamic_cast<LcdView*>(object)) return new LcdAccessible(view);
    return nullptr;
}

}  // namespace

QString ScreenText(const TextObserver& observer) {
    QString text = QString::fromLatin1(TextLines(observer));
    std::vector<const TextRecord*> selected;
    for (std::size_t i = 0; i < observer.count; ++i) {
        const TextRecord& r = observer.records[i];
        if (r.inverted && r.font != TextFont::Icon && r.shown != TextShown::None &&
            !QByteArray(r.text).trimmed().isEmpty())
            selected.push_back(&r);
    }
    std::stable_sort(selected.begin(), selected.end(),
                     [](const TextRecord* a, const TextRecord* b) {
                         if (Signed(a->y) != Signed(b->y)) return Signed(a->y) < Signed(b->y);
                         return Signed(a->x) < Signed(b->x);
                     });
    // The texts of one screen line that share a top make one selected line.
    for (std::size_t i = 0; i < selected.size(); ++i) {
        const bool sameLine = i > 0 && selected[i]->y == selected[i - 1]->y;
        text += sameLine ? QStringLiteral(" ") : QStringLiteral("selected: ");
        text += QString::fromLatin1(QByteArray(selected[i]->text).trimmed());
        if (i + 1 == selected.size() || selected[i + 1]->y != selected[i]->y) text += u'\n';
    }
    if (text.endsWith(u'\n')) text.chop(1);
    return text;
}

LcdAccessible::LcdAccessible(LcdView* view) : QAccessibleWidget(view, QAccessible::StaticText) {}

QString LcdAccessible::text(QAccessible::Text t) const {
    switch (t) {
    case QAccessible::Name: return QStringLiteral("LCD");
    case QAccessible::Value:
    case QAccessible::Description: return static_cast<const LcdView*>(widget())->spokenText();
    default: return QAccessibleWidget::text(t);
    }
}

void InstallLcdAccessible() {
    static const bool installed = [] {
        QAccessible::installFactory(LcdFactory);
        return true;
    }();
    (void)installed;
}
