// The user guide inside the program: its Markdown shown with its pictures,
// its links followed, and a plain message when it is not there. A desktop
// without a Markdown viewer still shows it.
#pragma once

#include <QWidget>

class QLabel;
class QTextBrowser;
class QTextDocument;
class QToolButton;
class QUrl;

class HelpViewer : public QWidget {
    Q_OBJECT

public:
    explicit HelpViewer(QWidget* form);
    // Shows the guide at `path` from its top, or why it cannot. False when
    // it is not there.
    bool showGuide(const QString& path);
    QTextBrowser* text() const { return text_; }
    // The note under the page: a link that leads nowhere, say.
    QLabel* note() const { return note_; }

private:
    void follow(const QUrl& link);
    void loaded();

    QTextBrowser* text_;
    QToolButton* back_;
    QLabel* note_;
};

// Anchors on every heading, named as the guide's links name them
// ("Scenarios: play and record" is #scenarios-play-and-record).
void AnchorHeadings(QTextDocument& document);
QString HeadingAnchor(const QString& heading);
