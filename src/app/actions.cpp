#include "app/actions.h"

#include <QAction>
#include <QWidget>

QAction* MakeAction(QWidget* window, const char* name, const QString& text,
                    const QList<QKeySequence>& keys) {
    auto* action = new QAction(text, window);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // Only an action with keys joins the window: its list is the shortcuts.
    if (!keys.isEmpty()) window->addAction(action);
    return action;
}
