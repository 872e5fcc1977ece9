// The one way the window's parts make their menu and shortcut actions.
#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QWidget;

// An action of `window`, named for tests to find; its shortcuts work wherever
// the focus is in that window, also from a submenu.
QAction* MakeAction(QWidget* window, const char* name, const QString& text,
                    const QList<QKeySequence>& keys = {});
