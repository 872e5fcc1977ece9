// What assistive technology reads of the LCD view: the screen's text as the
// instrument drew it, in reading order, with the selected text said in words.
#pragma once

#include <QAccessibleWidget>
#include <QString>

#include "lcd/observer.h"

class LcdView;

// The frame's text lines top to bottom, then one line "selected: TEXT" for
// each screen line that holds text drawn light on dark (a selected row, a
// value being edited). Empty when the frame holds no text.
QString ScreenText(const TextObserver& observer = lcdText);

// Static text named "LCD" whose value and description are the view's text.
class LcdAccessible : public QAccessibleWidget {
public:
    explicit LcdAccessible(LcdView* view);
    QString text(QAccessible::Text t) const override;
};

// Makes Qt give every LcdView an LcdAccessible; once is enough, more is harmless.
void InstallLcdAccessible();
