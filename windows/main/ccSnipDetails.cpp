/*
 * Shows one snippet's details and acts on it through four buttons. The constructor builds and
 * styles the children, places them by design rectangle and locks, and connects them; the texts are
 * then written from outside, so the class itself only blanks them. The click handlers work on the
 * global record mSnippet::Snippet, which can outlive what the panel shows, so Copy and Edit first
 * compare its id with the selected list row. The attachment button works through two callbacks,
 * one filling its menu and one carrying out the choice.
 */
#include "windows/main/ccSnipDetails.h"

#include "app/FileTypes.h"
#include "app/MainWindowHost.h"
#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliLinkLabel.h"
#include "framework/Canvas.h"
#include "framework/Dialogs.h"
#include "framework/Graphics.h"
#include "framework/Label.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/winShellApp.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>

namespace {

const QColor kText(0x12, 0x12, 0x12);

QColor qColor(Color c)
{
    // Unpacks 0xRRGGBB one byte at a time: 0x006AC0 gives red 0, green 106 and blue 192.
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

// Styles a label and hands back the same pointer in its own type, so the constructor's initialiser
// list can create and style an IntelliLinkLabel or a fw::Label in one expression. Plain text
// format keeps markup in a snippet's title or tags from being interpreted.
template <class L>
L *label(L *l, int pixelSize, bool bold, Qt::Alignment alignment, bool multiLine)
{
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(alignment | Qt::AlignTop);
    l->setWordWrap(multiLine);
    QFont font = l->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    l->setFont(font);
    l->setTextColor(kText);
    l->setAttribute(Qt::WA_TranslucentBackground);
    return l;
}

IntelliButton *button(QWidget *parent, const QString &caption, const QString &icon, const QString &iconOver)
{
    auto *b = new IntelliButton(parent);
    b->Caption = caption;
    b->TextSize = 12;
    b->TextColor = 0x505050;
    b->TextColorOver = 0x006AC0;
    b->TransparentBG = true;
    b->Border = false;
    b->Theme = 0;
    b->RoundBorders = 0;
    b->TextBold = false;
    // A missing picture leaves the button with its caption only.
    b->Icon = QImage(fw::resourceFile(icon + QStringLiteral(".png")));
    b->IconOver = QImage(fw::resourceFile(iconOver + QStringLiteral(".png")));
    return b;
}

fw::Canvas *canvas(QWidget *parent)
{
    auto *c = new fw::Canvas(parent);
    c->setFocusPolicy(Qt::NoFocus);
    return c;
}

} // namespace

// The fields are const pointers, so each child must be created in the initialiser list, and C++
// runs that list in declaration order: RoundRectangle1 has to stay declared before txtNotes, which
// takes it as its parent.
ccSnipDetails::ccSnipDetails(QWidget *parent)
    : fw::ContainerControl(parent),
      RoundRectangle1(canvas(this)),
      txtNotes(new QPlainTextEdit(RoundRectangle1)),
      Label2(label(new fw::Label(QStringLiteral("DATE"), this), 10, false, Qt::AlignRight, false)),
      Label3(label(new fw::Label(QStringLiteral("LINK"), this), 10, false, Qt::AlignRight, false)),
      Label4(label(new fw::Label(QStringLiteral("TAGS"), this), 10, false, Qt::AlignRight, false)),
      lblTitle(label(new fw::Label(this), 13, true, Qt::AlignHCenter, false)),
      lblDate(label(new fw::Label(this), 11, false, Qt::AlignLeft, true)),
      lblLink(label(new IntelliLinkLabel(this), 11, false, Qt::AlignLeft, true)),
      lblTags(label(new fw::Label(this), 11, false, Qt::AlignLeft, true)),
      lineSeparator(canvas(this)),
      btnRunShellApp(button(this, QStringLiteral("Run Snippet"), QStringLiteral("shellAppButton"),
                            QStringLiteral("shellAppButton_Hover"))),
      btnFileArchive(button(this, QString(), QStringLiteral("fileArchive"), QStringLiteral("fileArchive_Hover"))),
      btnCopySnipContent(button(this, QStringLiteral("Copy Snippet"), QStringLiteral("copy"), QStringLiteral("copy_Hover"))),
      btnEditSnippet(button(this, QStringLiteral("Edit Snippet"), QStringLiteral("edit"), QStringLiteral("edit_Hover"))),
      lineSeparator1(canvas(this))
{
    setFocusPolicy(Qt::NoFocus);
    resize(754, 203);

    using namespace fw;
    controls().add(RoundRectangle1, QStringLiteral("RoundRectangle1"), {355, 45, 389, 100}, LockRight | LockBottom);
    // Given in the panel's coordinates although the frame is the parent: measured from the frame's
    // corner at 355, 45, the notes start 9 pixels in and 8 down, which leaves the rounded outline
    // visible around them.
    controls().add(txtNotes, QStringLiteral("txtNotes"), {364, 53, 370, 84}, LockLeft | LockTop | LockRight);
    controls().add(Label2, QStringLiteral("Label2"), {0, 51, 69, 20}, LockLeft | LockBottom);
    controls().add(Label3, QStringLiteral("Label3"), {0, 83, 69, 20}, LockLeft | LockBottom);
    controls().add(Label4, QStringLiteral("Label4"), {0, 116, 69, 20}, LockLeft | LockBottom);
    controls().add(lblTitle, QStringLiteral("lblTitle"), {20, 10, 714, 20}, LockLeft | LockTop | LockRight);
    controls().add(lblDate, QStringLiteral("lblDate"), {81, 53, 262, 20}, LockLeft | LockRight | LockBottom);
    controls().add(lblLink, QStringLiteral("lblLink"), {81, 85, 262, 33}, LockLeft | LockRight | LockBottom);
    controls().add(lblTags, QStringLiteral("lblTags"), {81, 117, 262, 27}, LockLeft | LockRight | LockBottom);
    controls().add(lineSeparator, QStringLiteral("lineSeparator"), {0, 156, 754, 2}, LockLeft | LockRight | LockBottom);
    controls().add(btnRunShellApp, QStringLiteral("btnRunShellApp"), {445, 171, 125, 20}, LockRight | LockBottom);
    controls().add(btnFileArchive, QStringLiteral("btnFileArchive"), {582, 171, 125, 20}, LockRight | LockBottom);
    controls().add(btnCopySnipContent, QStringLiteral("btnCopySnipContent"), {48, 171, 125, 20}, LockLeft | LockBottom);
    controls().add(btnEditSnippet, QStringLiteral("btnEditSnippet"), {185, 171, 125, 20}, LockLeft | LockBottom);
    controls().add(lineSeparator1, QStringLiteral("lineSeparator1"), {0, 34, 754, 1}, LockLeft | LockTop | LockRight);

    lblTitle->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblLink->NormalTextColor = QColor(0x0F, 0x0F, 0x0F);
    lblLink->HoverTextColor = QColor(0x00, 0x80, 0x40);

    // Fill first, outline second, or the white would cover the grey line. Both use the canvas's
    // present size, so the frame follows a resize.
    connect(RoundRectangle1, &fw::Canvas::Paint, this, [this](QPainter *g) {
        fw::QPainterGraphics graphics(*g);
        graphics.ForeColor = Qt::white;
        graphics.FillRoundRect(0, 0, RoundRectangle1->width(), RoundRectangle1->height(), 4, 4);
        graphics.ForeColor = QColor(0xB8, 0xB8, 0xB8);
        graphics.DrawRoundRect(0, 0, RoundRectangle1->width(), RoundRectangle1->height(), 4, 4);
    });

    txtNotes->setReadOnly(true);
    txtNotes->setFrameShape(QFrame::NoFrame);
    txtNotes->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtNotes->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette notes = txtNotes->palette();
    notes.setColor(QPalette::Base, Qt::white);
    notes.setColor(QPalette::Text, kText);
    txtNotes->setPalette(notes);

    connect(lineSeparator, &fw::Canvas::Paint, this, &ccSnipDetails::lineSeparator_Paint);
    connect(lineSeparator1, &fw::Canvas::Paint, this, &ccSnipDetails::lineSeparator1_Paint);
    connect(btnRunShellApp, &IntelliButton::Action, this, &ccSnipDetails::btnRunShellApp_Action);
    connect(btnFileArchive, &IntelliButton::Action, this, &ccSnipDetails::btnFileArchive_Action);
    connect(btnCopySnipContent, &IntelliButton::Action, this, &ccSnipDetails::btnCopySnipContent_Action);
    connect(btnEditSnippet, &IntelliButton::Action, this, &ccSnipDetails::btnEditSnippet_Action);
    btnFileArchive->ConstructContextualMenu = [this](QMenu *base, int x, int y) {
        return btnFileArchive_ConstructContextualMenu(base, x, y);
    };
    btnFileArchive->ContextualMenuAction = [this](QAction *item) { return btnFileArchive_ContextualMenuAction(item); };
}

// Puts the panel in its no-snippet state. The global record is left alone, so the buttons' state
// and showsSelectedSnippet are what keep Copy and Edit from acting on a snippet no longer shown.
void ccSnipDetails::CleanAllData()
{
    lblTitle->setText(QString());
    lblDate->setText(QString());
    lblLink->setText(QString());
    // The target is kept apart from the caption; without this the blank label would still hold the
    // previous snippet's link.
    lblLink->Link.clear();
    lblTags->setText(QString());
    txtNotes->setPlainText(QString());
    btnFileArchive->setVisible(false);
    btnRunShellApp->setVisible(false);
    btnCopySnipContent->setEnabled(false);
    btnEditSnippet->setEnabled(false);
}

void ccSnipDetails::Event_Open()
{
    CleanAllData();
    fw::ContainerControl::Event_Open();
}

void ccSnipDetails::paintEvent(QPaintEvent *)
{
    QPainter g(this);
    Event_Paint(&g);
}

void ccSnipDetails::Event_Paint(QPainter *g)
{
    if (!Border)
        return;
    fw::QPainterGraphics graphics(*g);
    graphics.ForeColor = qColor(BorderColor);
    graphics.FillRect(0, height() - 1, width(), 1);
}

void ccSnipDetails::paintSeparator(QPainter *g, int width)
{
    fw::QPainterGraphics graphics(*g);
    graphics.ForeColor = qColor(SeparatorColor);
    // Fills just the top pixel row, so lineSeparator, 2 high by design, draws the same thin line
    // as lineSeparator1.
    graphics.FillRect(0, 0, width, 1);
}

void ccSnipDetails::lineSeparator_Paint(QPainter *g)
{
    paintSeparator(g, lineSeparator->width());
}

void ccSnipDetails::lineSeparator1_Paint(QPainter *g)
{
    paintSeparator(g, lineSeparator1->width());
}

// Guards the Copy and Edit handlers. Ids below 1 count as no snippet. With no main window there is
// no list to compare with, so the loaded record counts as shown. Otherwise column 0 of the
// selected row must hold the id as text: for SnipID 42 the cell must read "42" once trimmed, and a
// row of -1 or a missing list gives false.
bool ccSnipDetails::showsSelectedSnippet() const
{
    if (mSnippet::Snippet.SnipID < 1)
        return false;
    MainWindowHost *host = MainWindowHost::existing();
    if (!host)
        return true;
    // The snippet list may have moved on (another category, the service's favourites) while
    // the record still holds the last snippet loaded.
    SnippetList *list = host->lstContinutFolder();
    const int row = host->snippetListIndex();
    return list && row >= 0 && list->cell(row, 0).trimmed() == QString::number(mSnippet::Snippet.SnipID);
}

void ccSnipDetails::btnCopySnipContent_Action()
{
    // The enabled state is tested here too, as the handler is public and can be called without a
    // click.
    if (!btnCopySnipContent->isEnabled() || !showsSelectedSnippet())
        return;
    modBazaDeDate::CopySnippetToClipboard(mSnippet::Snippet.SnipID);
}

void ccSnipDetails::btnEditSnippet_Action()
{
    if (!btnEditSnippet->isEnabled() || !showsSelectedSnippet())
        return;
    // The opener does nothing while an editor is open.
    winNewEditSnippet::openEditor(true);
}

void ccSnipDetails::btnRunShellApp_Action()
{
    // isHidden reads the button's own flag, unlike isVisible, which is also false while a parent
    // is hidden. An empty command leaves nothing to run.
    if (btnRunShellApp->isHidden() || mSnippet::Snippet.ShellCommand.isEmpty())
        return;
    winShellApp::instance()->ShowModalWithin(window());
}

void ccSnipDetails::btnFileArchive_Action()
{
    // The two attachment commands are offered on a contextual click only.
}

// The items are added on every call; the returned bool is what tells a contextual click from a
// plain one.
bool ccSnipDetails::btnFileArchive_ConstructContextualMenu(QMenu *base, int, int)
{
    base->addAction(QStringLiteral("Open File"));
    base->addAction(QStringLiteral("Save To Disk"));
    return btnFileArchive->IsContextualClick();
}

// Recognises the command by its caption, ignoring case, so the captions here and in
// btnFileArchive_ConstructContextualMenu must change together. A null item becomes an empty
// string, matches neither command and does nothing. The result is true in every case, even when no
// file was written.
bool ccSnipDetails::btnFileArchive_ContextualMenuAction(QAction *item)
{
    const QString choice = item ? item->text() : QString();
    const QString name = mSnippet::Snippet.AttachedFileName;
    if (choice.compare(QLatin1String("Open File"), Qt::CaseInsensitive) == 0) {
        // Written under its base name into the private folder, then opened.
        modBazaDeDate::StringToData(name, mSnippet::AttachedFileContent, QString(), 0);
    } else if (choice.compare(QLatin1String("Save To Disk"), Qt::CaseInsensitive) == 0) {
        // The dialog starts in Documents with the attachment's own name; a name with folders
        // in it must not steer the dialog elsewhere. Any file type may be chosen.
        const QString suggested =
            QDir(fw::specialFolder(fw::SpecialFolder::Documents)).filePath(QFileInfo(name).fileName());
        // For an attachment named "docs/plan.txt" the suggestion is plan.txt in Documents, while
        // the dialog's title keeps the whole name.
        const QString target = fw::dialogs().saveFile(
            QStringLiteral("Save ") + name + QStringLiteral(" to disk"), suggested, QString(),
            QStringLiteral("If the file already exists in the specified location, the existing file on disk will be overwriten!"));
        // An empty path means no place was chosen, and nothing is written.
        if (!target.isEmpty())
            modBazaDeDate::StringToData(name, mSnippet::AttachedFileContent, target, 1);
    }
    return true;
}
