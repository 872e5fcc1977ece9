// What a window feature may ask of the window around it: a parent for its
// dialogs and actions, a section of the context menu, a place in the status
// bar, and a way to tell the user something. Features get this, the window's
// host and its step scheduler; never another class's widgets.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class LcdWindow;
class QAction;

class WindowShell {
public:
    virtual ~WindowShell() = default;

    // The parent of a feature's dialogs and small windows; its actions'
    // shortcuts work there.
    virtual QWidget* mainWindow() = 0;
    // A titled section of the context menu, before Help. The shortcuts of its
    // actions, also those in its submenus, work in the whole window.
    virtual void addMenuSection(const QString& title, const QList<QAction*>& actions) = 0;
    // After the widgets already in the status bar; the rate stays at its right.
    virtual void addStatusWidget(QWidget* widget) = 0;
    // A note in the status bar for timeoutMs (0: until the next one).
    virtual void showMessage(const QString& text, int timeoutMs) = 0;
    virtual QString message() const = 0;
    // Something the user asked for failed: said in the status bar and in a
    // message box that does not hold up the instrument.
    virtual void showError(const QString& title, const QString& text) = 0;
    // The whole window as the screen shows it.
    virtual QImage picture() = 0;
    // The LCD on its own, big: made and shown; lcdWindow() is null until then.
    virtual LcdWindow* showLcdWindow() = 0;
    virtual LcdWindow* lcdWindow() const = 0;
};
