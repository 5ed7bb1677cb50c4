/*
 * Turns a label into a link through its mouse events: entry and exit switch the look, the press is
 * claimed, and the release that follows opens Link. The contextual menu is built in one event and
 * its choice handled in another, matched by the item's text.
 */
#include "controls/IntelliLinkLabel.h"

#include "framework/Desktop.h"
#include "framework/Links.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

namespace {

// Both the item's label and the text its choice is compared with, so the two can't drift apart.
const QString kCopyLink = QStringLiteral("Copy Link");

} // namespace

IntelliLinkLabel::IntelliLinkLabel(QWidget *parent) : fw::Label(parent)
{
}

IntelliLinkLabel::IntelliLinkLabel(const QString &text, QWidget *parent) : fw::Label(text, parent)
{
}

bool IntelliLinkLabel::Event_ConstructContextualMenu(QMenu *base, int, int)
{
    base->addAction(kCopyLink);
    return true;
}

bool IntelliLinkLabel::Event_ContextualMenuAction(QAction *item)
{
    if (item && item->text().compare(kCopyLink, Qt::CaseInsensitive) == 0)
        QGuiApplication::clipboard()->setText(Link);
    return true;
}

bool IntelliLinkLabel::Event_MouseDown(int, int)
{
    // Claimed, so that the release of this click comes back here.
    return true;
}

void IntelliLinkLabel::Event_MouseEnter()
{
    if (Link.isEmpty())
        return;
    setCursor(Qt::PointingHandCursor);
    setTextColor(HoverTextColor);
    setUnderline(true);
}

void IntelliLinkLabel::Event_MouseExit()
{
    if (Link.isEmpty())
        return;
    setCursor(Qt::ArrowCursor);
    setTextColor(NormalTextColor);
    setUnderline(false);
}

void IntelliLinkLabel::Event_MouseUp(int, int)
{
    // The release that ends a contextual click arrives here too and must not open the link.
    if (Link.isEmpty() || IsContextualClick())
        return;
    const QUrl url = fw::webLink(Link);
    if (url.isValid())
        fw::openOrTell(url);
    else
        fw::desktop().beep();
}

void IntelliLinkLabel::Event_Open()
{
    // Applies the colour at opening, so a NormalTextColor set before then shows without a mouse
    // exit.
    setTextColor(NormalTextColor);
}
