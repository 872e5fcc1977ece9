/*
 * Shows a Markdown guide in a QTextBrowser that follows its own links instead of letting the
 * browser do it. showGuide loads the file, or an HTML page saying where it was looked for. Every
 * change of source, including a step back, reaches loaded, which anchors the headings and titles
 * the window. follow resolves each clicked link against the page shown, then hands web links to
 * the desktop, switches to another local Markdown page, or only scrolls when the link stays on the
 * same page.
 */
#include "app/help_viewer.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Only a .md or .markdown suffix counts, in any case; every other local file is reported in the
// note as not here.
bool IsPage(const QUrl& url) {
    const QString suffix = QFileInfo(url.path()).suffix().toLower();
    return suffix == QLatin1String("md") || suffix == QLatin1String("markdown");
}
}  // namespace

// Lowercases the heading, keeps letters, digits, '_' and '-', turns each space into '-' and drops
// the rest: "Scenarios: play and record" loses its colon and becomes "scenarios-play-and-record";
// two spaces in a row give two hyphens.
QString HeadingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.toLower()) {
        if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-'))
            anchor += c;
        else if (c == QLatin1Char(' '))
            anchor += QLatin1Char('-');
    }
    return anchor;
}

void AnchorHeadings(QTextDocument& document) {
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Headings with no text are skipped. Selecting the whole block and merging the format adds
        // the anchor name without undoing the heading's own bold or size.
        if (block.blockFormat().headingLevel() == 0 || block.text().isEmpty()) continue;
        QTextCursor cursor(block);
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorNames({HeadingAnchor(block.text())});
        cursor.mergeCharFormat(format);
    }
}

HelpViewer::HelpViewer(QWidget* form) : QWidget(form, Qt::Window) {
    setObjectName(QStringLiteral("HelpViewer"));
    setWindowTitle(QStringLiteral("User guide"));
    text_ = new QTextBrowser(this);
    text_->setObjectName(QStringLiteral("GuideText"));
    // Links are ours to follow: a page of the guide's folder here, the web in
    // the desktop's browser, a missing one named in the note.
    text_->setOpenLinks(false);
    // anchorClicked reaches follow only because the browser no longer opens links itself.
    // sourceChanged fires for setSource and for backward alike, so a page gone back to is anchored
    // again.
    connect(text_, &QTextBrowser::anchorClicked, this, &HelpViewer::follow);
    connect(text_, &QTextBrowser::sourceChanged, this, &HelpViewer::loaded);
    back_ = new QToolButton(this);
    back_->setObjectName(QStringLiteral("GuideBack"));
    back_->setText(QStringLiteral("Back"));
    back_->setToolTip(QStringLiteral("Back to the page before (Alt+Left)"));
    back_->setEnabled(false);
    connect(back_, &QToolButton::clicked, text_, &QTextBrowser::backward);
    // The back button is enabled exactly while the browser has history to go back to.
    connect(text_, &QTextBrowser::backwardAvailable, back_, &QToolButton::setEnabled);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("GuideNote"));
    note_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* bar = new QHBoxLayout;
    bar->addWidget(back_);
    bar->addWidget(note_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(text_);
    resize(760, 680);
}

bool HelpViewer::showGuide(const QString& path) {
    note_->clear();
    // Clearing the history keeps Back from leading into a guide shown earlier.
    text_->clearHistory();
    if (!QFileInfo(path).isFile()) {
        setWindowTitle(QStringLiteral("User guide not found"));
        // The path is HTML-escaped, so characters such as '<' or '&' in it show as typed.
        text_->setHtml(QStringLiteral("<h2>The user guide is not there</h2>"
                                      "<p>It was looked for at</p><p><tt>%1</tt></p>"
                                      "<p>It is installed with the program, in its documentation "
                                      "folder, and lies in the source tree as "
                                      "<tt>docs/user-guide.md</tt>.</p>")
                           .arg(path.toHtmlEscaped()));
        return false;
    }
    // An absolute file URL lets relative links and pictures resolve against the guide's folder.
    // MarkdownResource makes the file parse as Markdown whatever its suffix.
    text_->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()),
                     QTextDocument::MarkdownResource);
    return true;
}

// Every page that loads, also one gone back to, gets its anchors and names
// the window after its first heading.
void HelpViewer::loaded() {
    AnchorHeadings(*text_->document());
    // The first heading block names the window; a page without headings leaves the previous title.
    for (QTextBlock block = text_->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() == 0) continue;
        setWindowTitle(block.text());
        break;
    }
}

void HelpViewer::follow(const QUrl& link) {
    // Resolving against the current source turns "other.md#part" into a file beside the page
    // shown.
    const QUrl url = text_->source().resolved(link);
    if (!url.isLocalFile()) {
        QDesktopServices::openUrl(url);
        return;
    }
    QUrl page = url;
    // Fragments are stripped before comparing, so a link to another anchor on the same page only
    // scrolls and does not reload it.
    page.setFragment({});
    QUrl shown = text_->source();
    shown.setFragment({});
    if (page != shown) {
        // A missing file or one that is not Markdown leaves the page as it is and names the file
        // in the note.
        if (!IsPage(page) || !QFileInfo(page.toLocalFile()).isFile()) {
            note_->setText(QStringLiteral("%1 is not here: it comes with the source tree")
                               .arg(QFileInfo(page.toLocalFile()).fileName()));
            return;
        }
        text_->setSource(page, QTextDocument::MarkdownResource);
    }
    note_->clear();
    // The fragment is scrolled to by the name AnchorHeadings gave it.
    if (url.hasFragment()) text_->scrollToAnchor(url.fragment());
}
