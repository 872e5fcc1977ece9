// What a window feature may ask of the window around it: a parent for its
// dialogs and actions, a section of a menu, a place in the status bar, and a
// way to tell the user something. Features get this, the window's
// host and its step scheduler; never another class's widgets.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

class LcdWindow;
class QAction;

// The menus of the window's menu bar, left to right.
enum class WindowMenu { File, View, Instrument, Scenario, Lessons, Help };

// The menu a section belongs in when its feature does not say: by its title,
// and View (the other windows and looks) for a title it does not know.
inline WindowMenu MenuForSection(const QString& title) {
    static const struct {
        const char* title;
        WindowMenu menu;
    } kKnown[] = {{"Pictures and recordings", WindowMenu::File},
                  {"Snapshot", WindowMenu::File},
                  {"Instrument", WindowMenu::Instrument},
                  {"Fly", WindowMenu::Instrument},
                  {"Scenario", WindowMenu::Scenario},
                  {"Demo", WindowMenu::Scenario},
                  {"Lessons", WindowMenu::Lessons},
                  {"Help", WindowMenu::Help}};
    for (const auto& known : kKnown)
        if (title == QLatin1String(known.title)) return known.menu;
    return WindowMenu::View;
}

class WindowShell {
public:
    virtual ~WindowShell() = default;

    // The parent of a feature's dialogs and small windows; its actions'
    // shortcuts work there.
    virtual QWidget* mainWindow() = 0;
    // A titled section at the end of `menu` in the menu bar, and so in the
    // context menu, which lists the same menus. The shortcuts of its actions,
    // also those in its submenus, work in the whole window.
    virtual void addMenuSection(WindowMenu menu, const QString& title,
                                const QList<QAction*>& actions) = 0;
    // The same, in the menu its title suggests.
    void addMenuSection(const QString& title, const QList<QAction*>& actions) {
        addMenuSection(MenuForSection(title), title, actions);
    }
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
