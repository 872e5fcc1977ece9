// A separate window that shows the LCD as big as it fits, in whole-number
// scales, following every frame the main view shows. Made for teaching and
// projectors: the instrument's keys work here too, F11 fills the screen.
#pragma once

#include <QImage>
#include <QWidget>

#include "app/settings.h"
#include "core/state.h"

class QAction;
class QActionGroup;
class QMenu;
class QTimer;
class TForm1;

class LcdWindow : public QWidget {
    Q_OBJECT

public:
    // Reads its place, size and looks from the program's settings.
    explicit LcdWindow(TForm1* form);
    ~LcdWindow() override;

    // Logical pixels per dot: the largest whole number that fits the window.
    int scale() const { return scale_; }
    // The largest scale a window of this screen can take.
    int maxScale() const;
    // Resizes the window to show the LCD at `scale`, 1 to maxScale().
    void setScale(int scale);
    int look() const { return look_; }
    void setLook(int look);
    bool dotGap() const { return dotGap_; }
    void setDotGap(bool on);
    void setFullScreenOn(bool on);
    // What is painted: the LCD in device pixels, dot (x, y) in the cell at
    // (x, y) × cell(), its dot gap at the cell's right and bottom.
    const QImage& picture() const { return picture_; }
    int cell() const { return cell_; }
    // The alarm lamp above the LCD, as the host's lamp shows it.
    bool lampBright() const { return lampBright_; }
    QPoint lampCentre() const;
    // Writes the place, size and looks to the settings now.
    void saveSettings();

    QAction* BiggerAction;
    QAction* SmallerAction;
    QAction* DotGapAction;
    QAction* FullScreenAction;
    QAction* CloseAction;
    QActionGroup* LookGroup;
    QActionGroup* ScaleGroup;

public slots:
    // Paints the frame buffer again; called after every frame the main view shows.
    void showFrame();
    void setLamp(bool bright);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createActions();
    void fitOnScreen();
    void adoptFormShortcuts();
    void fillScaleMenu();
    void render();
    void scheduleSave();

    TForm1* form_;
    bool lampBright_ = true;
    QMenu* menu_;
    QMenu* scaleMenu_;
    QMenu* lookMenu_;
    QTimer* saveTimer_;
    QImage picture_;
    int scale_ = 1;
    int cell_ = 0;  // of picture_; 0 before the first render
    int look_ = 0;
    bool dotGap_ = false;
    // Saved on the way into full screen: what the settings keep meanwhile.
    QByteArray normalGeometry_;
    int normalScale_ = 1;
    uint8_t shown_[kFrameBytes] = {};
};
