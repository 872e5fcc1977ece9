// The window's menus: the menu bar above the client area and the right-click
// menu of the face and the LCD, which list the same actions, and what Help
// opens.
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "app/actions.h"
#include "app/help_viewer.h"
#include "app/pcmain.h"
#include "app/widgets.h"
#include "version.h"

namespace {
const struct {
    WindowMenu menu;
    const char* name;
    const char* title;  // & marks the Alt key
} kMenus[] = {{WindowMenu::File, "FileMenu", "&File"},
              {WindowMenu::View, "ViewMenu", "&View"},
              {WindowMenu::Instrument, "InstrumentMenu", "&Instrument"},
              {WindowMenu::Scenario, "ScenarioMenu", "&Scenario"},
              {WindowMenu::Lessons, "LessonsMenu", "&Lessons"},
              {WindowMenu::Help, "HelpMenu", "&Help"}};

QString PlainTitle(const QMenu* menu) {
    QString title = menu->title();
    return title.remove(QLatin1Char('&'));
}

// A title over several entries; one entry, or the menu's own name again,
// needs only a line (none at the top of a menu: Qt hides a leading one).
void InsertHeading(QMenu* menu, QAction* before, const QString& title, qsizetype entries) {
    if (entries > 1 && title != PlainTitle(menu))
        menu->insertSection(before, title);
    else
        menu->insertSeparator(before);
}
}  // namespace

void TForm1::createContextMenu() {
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("MenuBar"));
    // Menus read at the desktop's size, not the small type of the controls.
    menuBar_->setFont(QApplication::font(menuBar_));
    for (const auto& m : kMenus) {
        QMenu* menu = menuBar_->addMenu(QString::fromLatin1(m.title));
        menu->setObjectName(QString::fromLatin1(m.name));
        menus_[static_cast<std::size_t>(m.menu)] = menu;
    }

    QMenu* instrument = menu(WindowMenu::Instrument);
    instrument->addActions({OnAction, OffAction});
    instrument->addSeparator();
    instrument->addActions({EnterAction, LeftAction, RightAction, KnobCwAction, KnobCcwAction});
    instrument->addSeparator();
    instrument->addActions({CalibrateAction, KeyFastAction});

    QuitAction = MakeAction(this, "QuitAction", QStringLiteral("Quit"),
                            {QKeySequence(Qt::CTRL | Qt::Key_Q)});
    QuitAction->setMenuRole(QAction::QuitRole);
    // Through close(), so whatever may hold the window open (a recording
    // that cannot be written) is asked as for the close button.
    connect(QuitAction, &QAction::triggered, this, &QWidget::close);
    quitSeparator_ = menu(WindowMenu::File)->addSeparator();
    menu(WindowMenu::File)->addAction(QuitAction);

    QMenu* help = menu(WindowMenu::Help);
    help->addAction(KeyHelpAction);
    QAction* guide = help->addAction(QStringLiteral("User guide"));
    guide->setObjectName(QStringLiteral("UserGuideAction"));
    connect(guide, &QAction::triggered, this, &TForm1::openUserGuide);
    QAction* about = help->addAction(QStringLiteral("About QTR-5 simulator"));
    about->setObjectName(QStringLiteral("AboutAction"));
    connect(about, &QAction::triggered, this, &TForm1::showAbout);

    // The instrument's entries at hand, the rest one level down: short
    // enough for a small screen.
    contextMenu_ = new QMenu(this);
    contextMenu_->setObjectName(QStringLiteral("ContextMenu"));
    contextMenu_->addSection(QStringLiteral("Instrument"));
    contextMenu_->addActions(instrument->actions());
    contextEnd_ = contextMenu_->addSeparator();
    for (const WindowMenu m : {WindowMenu::File, WindowMenu::View, WindowMenu::Scenario,
                               WindowMenu::Lessons, WindowMenu::Help})
        contextMenu_->addMenu(menu(m));
}

void TForm1::addMenuSection(WindowMenu which, const QString& title,
                            const QList<QAction*>& actions) {
    QMenu* target = menu(which);
    QAction* before = which == WindowMenu::File ? quitSeparator_ : nullptr;
    InsertHeading(target, before, title, actions.size());
    target->insertActions(before, actions);
    if (which == WindowMenu::Instrument) {
        InsertHeading(contextMenu_, contextEnd_, title, actions.size());
        contextMenu_->insertActions(contextEnd_, actions);
    }
    // Shortcuts of a section work in the form as well as in the menu.
    for (QAction* action : actions)
        if (!action->shortcuts().isEmpty()) addAction(action);
}

bool TForm1::overFaceOrLcd(QPoint position) const {
    const QPoint at = client_->mapFrom(this, position);
    return Image2->geometry().contains(at) || Panel1->geometry().contains(at);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    if (!overFaceOrLcd(event->pos())) return QWidget::contextMenuEvent(event);
    event->accept();
    contextMenu_->popup(event->globalPos());
}

void TForm1::showAbout() {
    QMessageBox::about(
        this, QStringLiteral("About QTR-5 simulator"),
        QStringLiteral("<p><b>QTR-5 simulator %1</b></p>"
                       "<p>A desktop stand-in for the QTR-5 altimeter and airspeed indicator: "
                       "its keys, knob, LCD and lamp, with sliders for the two pressure "
                       "channels.</p>"
                       "<p>The face picture, the LCD fonts, the icons and the program icon are "
                       "our own work, drawn for this program, and are licensed with it.</p>")
            .arg(QStringLiteral(QTR5_VERSION)));
}

QString UserGuidePath() {
    const QString installed = QDir::cleanPath(QDir(QCoreApplication::applicationDirPath())
                                                  .filePath(QStringLiteral(QTR5_INSTALLED_GUIDE)));
    return QFileInfo::exists(installed) ? installed : QStringLiteral(QTR5_USER_GUIDE);
}

HelpViewer* TForm1::openUserGuide() {
    if (helpViewer_ == nullptr) helpViewer_ = new HelpViewer(this);
    // Read afresh when it opens: the guide may have been installed or edited
    // since; an open one keeps its page and place.
    if (!helpViewer_->isVisible()) {
        helpViewer_->showGuide(UserGuidePath());
        PlaceBesideForm(helpViewer_, this);
    }
    helpViewer_->show();
    helpViewer_->raise();
    helpViewer_->activateWindow();
    return helpViewer_;
}
