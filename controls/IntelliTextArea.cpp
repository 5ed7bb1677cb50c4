/*
 * Adds a contextual menu and Ctrl+Tab focus movement to the plain-text editor. contextMenuEvent
 * shows the menu with two callbacks, one that fills it and one that carries out the choice; cut,
 * copy and paste go through SelText and setSelText, which convert line ends. Events and the menu
 * run inside fw::dispatch.
 */
#include "controls/IntelliTextArea.h"

#include "framework/EventDispatch.h"
#include "framework/Keys.h"
#include "framework/Menus.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextCursor>

namespace {

const QString kCut = QStringLiteral("Cut");
const QString kCopy = QStringLiteral("Copy");
const QString kPaste = QStringLiteral("Paste");
const QString kSelectAll = QStringLiteral("Select All");

// The item must not be null; the caller checks that first.
bool is(const QAction *item, const QString &text)
{
    return item->text().compare(text, Qt::CaseInsensitive) == 0;
}

} // namespace

IntelliTextArea::IntelliTextArea(QWidget *parent) : QPlainTextEdit(parent)
{
}

QString IntelliTextArea::SelText() const
{
    // The cursor ends each line of a selection with U+2029.
    QString text = textCursor().selectedText();
    text.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
    return text;
}

void IntelliTextArea::setSelText(const QString &text)
{
    QString lines = text;
    // CR LF pairs go first: replacing lone CRs before them would turn one line end into two.
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor cursor = textCursor();
    // insertText replaces the selection, so an empty text deletes it, which is how Cut removes
    // what it copied.
    cursor.insertText(lines);
    // textCursor() returned a copy; setting it back moves the visible insertion point behind the
    // new text.
    setTextCursor(cursor);
}

bool IntelliTextArea::Event_ConstructContextualMenu(QMenu *base, int, int)
{
    base->addAction(kCut);
    base->addAction(kCopy);
    base->addAction(kPaste);
    base->addSeparator(); // without text: a separator with text draws as a heading
    base->addAction(kSelectAll);
    return true;
}

bool IntelliTextArea::Event_ContextualMenuAction(QAction *item)
{
    if (!item || item->isSeparator())
        return true;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (is(item, kCut)) {
        // The copy must come before the removal, which empties the selection.
        clipboard->setText(SelText());
        setSelText(QString());
    } else if (is(item, kCopy)) {
        clipboard->setText(SelText());
    } else if (is(item, kPaste)) {
        const QMimeData *data = clipboard->mimeData();
        // Without this test, pasting when the clipboard holds no text, an image for example, would
        // delete the selection.
        if (data && data->hasText())
            setSelText(clipboard->text());
    } else if (is(item, kSelectAll)) {
        selectAll();
    }
    return true;
}

bool IntelliTextArea::event(QEvent *event)
{
    // The text takes Tab; Ctrl+Tab leaves it.
    if (event->type() == QEvent::KeyPress) {
        if (const int step = fw::ctrlTabStep(*static_cast<QKeyEvent *>(event))) {
            // Called on QWidget directly because QPlainTextEdit's own version refuses to move the
            // focus while Tab types into the text. A step of 0 means another key, which goes on to
            // the editor.
            QWidget::focusNextPrevChild(step > 0);
            return true;
        }
    }
    bool handled = true;
    fw::dispatch([&] { handled = QPlainTextEdit::event(event); });
    return handled;
}

void IntelliTextArea::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted so that the request does not go on to the parent widget as well.
    event->accept();
    fw::dispatch([&] {
        fw::showContextualMenu(
            this, event->globalPos(), [this](QMenu *base, int x, int y) { return buildContextualMenu(base, x, y); },
            [this](QAction *item) { return chooseContextualMenuItem(item); });
    });
}
