// The control as a whole: construction, its properties, open and close, the owned objects and
// the Qt events that become the control's handlers.

#include "editor/field/CustomEditField.h"

#include "editor/field/CaretBlinker.h"
#include "editor/model/CharSelectionManager.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/MessageCenter.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/UndoManager.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Graphics.h"
#include "framework/Keys.h"
#include "framework/SystemSettings.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>

QPointer<CustomEditField> CustomEditField::mCurrentfocusedfield;
QPointer<CustomEditField> CustomEditField::DragSource;

CustomEditField::CustomEditField(QWidget *parent) : QWidget(parent)
{
    // The control paints every pixel itself, from its back buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt reports pointer moves only while a button is held, and Event_MouseMove
    // would not hear of plain hovering.
    setMouseTracking(true);
    setAcceptDrops(true);
    mIgnorerepaint = true;
}

CustomEditField::~CustomEditField()
{
    // Closes a control its owner left open, and does nothing on one already closed. Close is then
    // emitted while the control's members still exist.
    Event_Close();
    // The painter on the measuring picture ends before the picture.
    tmpGraphics.reset();
    tmpPainter.reset();
}

// ---- life -------------------------------------------------------------------------------------

void CustomEditField::Event_Open()
{
    if (opened || closed)
        return;
    // Set before Open is raised, so a handler that calls Event_Open again returns at once.
    opened = true;
    mIgnorerepaint = true;
    emit Open();
    if (mTextFont.isEmpty())
        setTextFont(QStringLiteral("System"));
    if (mTextSize == 0)
        setTextSize(11);
    setCursor(Qt::IBeamCursor);
    cursorIsIbeam = true;
    CalculateMaxVerticalSB();
    CalculateMaxHorizontalSB();
    enableBlinker(hasFocus && mSelLength == 0);
    mIgnorerepaint = false;
    if (mTextselectioncolor == 0x000000)
        setTextSelectionColor(fw::systemSettings().highlightColor() & 0xFFFFFF);
}

void CustomEditField::Event_Close()
{
    if (closed)
        return;
    // Set first: from here TextStorage, lines and highLighter create nothing, so a call made
    // during the teardown cannot bring back what is being dropped.
    closed = true;
    // Off the bus before the senders go, so their last messages do not reach a half-closed
    // control.
    MessageCenter::unregisterReceiver(this);
    // A running highlighter is stopped before it is destroyed, and it goes before the line table
    // it works on.
    if (mHighlighter && mHighlighter->State() == fw::CooperativeThread::Running)
        mHighlighter->Kill();
    mHighlighter.reset();
    caretBlinker.reset();
    mLines.reset();
    if (mCurrentfocusedfield == this)
        mCurrentfocusedfield = nullptr;
    emit Close();
}

// ---- owned objects ------------------------------------------------------------------------------

GapBuffer *CustomEditField::TextStorage()
{
    // The caret timer comes with the buffer, and starts as it is made. Event_Close leaves the
    // buffer in place, so one made earlier is still returned afterwards.
    if (!mTextstorage && !closed) {
        mTextstorage = std::make_shared<GapBuffer>();
        caretBlinker = std::make_unique<CaretBlinker>(this);
    }
    return mTextstorage.get();
}

LineManager *CustomEditField::lines()
{
    if (!mLines && !closed) {
        // Called for its effect: LineManager is given mTextstorage, which could be null without
        // it.
        TextStorage();
        mLines = std::make_shared<LineManager>(mTextstorage, mTabwidth);
        MessageCenter::registerForMessage(this, fw::Variant(mLines.get()));
    }
    return mLines.get();
}

LineHighlighter *CustomEditField::highLighter()
{
    if (!mHighlighter && !closed) {
        auto definition = mSyntaxDefinition;
        // These three calls make sure that the shared objects exist, since the constructor is
        // handed the members themselves and not the results of the calls.
        modifiedLines();
        TextStorage();
        lines();
        mHighlighter = std::make_unique<LineHighlighter>(this, definition, mModifiedlines, mTextstorage, mLines);
        mHighlighter->Priority = 10;
        MessageCenter::registerForMessage(this, fw::Variant(static_cast<fw::Object *>(mHighlighter.get())));
    }
    return mHighlighter.get();
}

ModifiedLineRangeManager *CustomEditField::modifiedLines()
{
    if (!mModifiedlines)
        mModifiedlines = std::make_shared<ModifiedLineRangeManager>();
    return mModifiedlines.get();
}

UndoManager *CustomEditField::UndoMgr()
{
    if (!mUndomgr)
        mUndomgr = std::make_unique<UndoManager>();
    return mUndomgr.get();
}

CharSelectionManager *CustomEditField::HighlightedRanges()
{
    if (!mHighlightedranges)
        mHighlightedranges = std::make_unique<CharSelectionManager>();
    return mHighlightedranges.get();
}

std::set<int32_t> &CustomEditField::BookmarkTable()
{
    return mBookmarktable;
}

// ---- properties ---------------------------------------------------------------------------------

void CustomEditField::setBackColor(Color value)
{
    mBackColor = value;
    // Marking and asking are separate steps: InvalidateAllLines names the lines to draw anew and
    // Redraw requests the pass. A setter that changes how lines look needs both.
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setBorder(bool value)
{
    mDrawFrame = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setBorderColor(Color value)
{
    mFrameColor = value;
    // The frame is not part of a line, so no line is marked; a changed border colour shows in
    // FrameLook, which has the whole control painted again.
    Redraw();
}

void CustomEditField::setCaretColor(Color value)
{
    mCaretColor = value;
    Redraw();
}

void CustomEditField::setCaretPos(int32_t value)
{
    // Assigning the present position leaves a selection alone; another position drops it, as the
    // new length is 0.
    if (value != mCaretPos)
        changeSelection(value, 0, false);
}

void CustomEditField::setDirtyLinesColor(Color value)
{
    mDirtylinescolor = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDisplayDirtyLines(bool value)
{
    mDisplaydirtylines = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDisplayInvisibleCharacters(bool value)
{
    mDisplayInvisibleCharacters = value;
    // Shown invisibles change the widths, so the column remembered for vertical caret moves is
    // dropped (-1 falls back on the caret) and the longest line is measured again.
    updateDesiredColumn(-1);
    measureLongestLineAgain();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDisplayLineNumbers(bool value)
{
    mDisplayLineNumbers = value;
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setDisplayRightMarginMarker(bool value)
{
    mDisplayrightmarginmarker = value;
    Redraw();
}

void CustomEditField::setEnableLineFoldings(bool value)
{
    // Folds are opened before folding goes off; otherwise their lines would stay hidden after the
    // switch. A null lines() means the control is closed.
    if (mEnablelinefoldings && !value && lines())
        lines()->unfoldAll();
    mEnablelinefoldings = value;
    // Zeroes the stored gutter width, whatever the argument, because folding changes what the
    // gutter has to hold.
    setLineNumOffset(0);
    updateDesiredColumn(-1);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setGutterBackgroundColor(Color value)
{
    mGutterBackgroundColor = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setGutterSeparationLineColor(Color value)
{
    mGutterSeparationLineColor = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setIndentVisually(bool value)
{
    // Assigning the same value must not re-indent, as that would cost the undo history.
    if (value == mIndentVisually)
        return;
    mIndentVisually = value;
    ReindentText();
    // After the re-indentation, so that steps it recorded go with the older ones, whose offsets
    // may no longer fit the text.
    ResetUndo();
}

void CustomEditField::setLeftMarginOffset(int32_t value)
{
    mLeftMarginOffset = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setLineNumbersColor(Color value)
{
    mLineNumbersColor = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setLineNumbersTextFont(const QString &value)
{
    mLinenumberstextfont = value;
    setLineNumOffset(0);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setLineNumbersTextSize(int32_t value)
{
    mLinenumberstextsize = value;
    setLineNumOffset(0);
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setReadOnly(bool value)
{
    mReadOnly = value;
    // Made editable again while it has the focus, it shows its caret again.
    if (value || hasFocus)
        enableBlinker(!value && mSelLength == 0);
}

void CustomEditField::setScrollPosition(int32_t value)
{
    changeScrollValues(mScrollPositionX, value);
    Redraw();
}

void CustomEditField::setScrollPositionX(int32_t value)
{
    changeScrollValues(value, mscrollPosition);
    Redraw();
}

void CustomEditField::setSelLength(int32_t value)
{
    changeSelection(mSelStart, value, false);
    Redraw();
}

void CustomEditField::setSelStart(int32_t value)
{
    changeSelection(value, 0, false);
    Redraw();
}

void CustomEditField::setTabWidth(int32_t n)
{
    if (n <= 0)
        n = 1;
    // Stored before lines() is called: a table made by that call is built with mTabwidth, one that
    // exists already is told below.
    mTabwidth = n;
    if (LineManager *table = lines())
        table->setTabWidth(n);
    updateDesiredColumn(-1);
    measureLongestLineAgain();
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setTextColor(Color value)
{
    mTextColor = value;
    InvalidateAllLines();
    Redraw();
}

void CustomEditField::setTextFont(const QString &name)
{
    if (name.compare(mTextFont, Qt::CaseInsensitive) == 0)
        return;
    mTextFont = name;
    // Cleared before the scroll ranges are calculated, so that they do not rest on the old font's
    // row height.
    mTextHeight = 0;
    measureLongestLineAgain();
    InvalidateAllLines();
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    Redraw();
}

void CustomEditField::setTextSelectionColor(Color value)
{
    // Black stands for the system highlight colour, whose low 24 bits are kept.
    mTextselectioncolor = value == 0x000000 ? Color(fw::systemSettings().highlightColor() & 0xFFFFFF) : value;
}

void CustomEditField::setTextSize(int32_t n)
{
    if (n == mTextSize)
        return;
    mTextSize = n;
    mTextHeight = 0;
    lastLongestLineLength = 0;
    lastLongestLinePixels = 0;
    measureLongestLineAgain();
    CalculateMaxHorizontalSB();
    CalculateMaxVerticalSB();
    InvalidateAllLines();
    Redraw();
}

// ---- Qt's events --------------------------------------------------------------------------------

// Tab and Backtab are keys of the text, not focus moves; a read-only control takes no text,
// and there they move the focus on, or a keyboard user could never leave it.
bool CustomEditField::focusNextPrevChild(bool next)
{
    return mReadOnly && QWidget::focusNextPrevChild(next);
}

void CustomEditField::showEvent(QShowEvent *event)
{
    // Opened before the base class handles the show, so the defaults and scroll ranges stand
    // before the first paint. Later shows find opened set and change nothing.
    Event_Open();
    QWidget::showEvent(event);
}

void CustomEditField::paintEvent(QPaintEvent *event)
{
    eventRegion = event->region();
    {
        QPainter painter(this);
        Event_Paint(painter);
    }
    eventRegion.reset();
    // What the pass changed outside the event's region (rows marked after the request) would
    // otherwise stay stale on screen.
    const QRegion missing = passChanged - passRegion;
    // Emptied for the next pass. When the event covered rows 3 and 4 and the pass changed 3 to 6,
    // rows 5 and 6 are asked for in another paint event.
    passChanged = QRegion();
    if (!missing.isEmpty())
        update(missing);
}

void CustomEditField::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    Event_GotFocus();
}

void CustomEditField::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    Event_LostFocus();
}

void CustomEditField::keyPressEvent(QKeyEvent *event)
{
    // Ctrl+Tab leaves the text, which takes Tab.
    if (const int step = fw::ctrlTabStep(*event)) {
        // QWidget's version is called by name, since the override above refuses to move the focus
        // while the control is editable.
        QWidget::focusNextPrevChild(step > 0);
        return;
    }
    const QString key = fw::keyString(*event);
    // A key that Event_KeyDown does not take goes to QWidget, which ignores it and so lets the
    // parent have it.
    if (key.isEmpty() || !Event_KeyDown(key))
        QWidget::keyPressEvent(event);
}

void CustomEditField::keyReleaseEvent(QKeyEvent *event)
{
    emit KeyUp(fw::keyString(*event));
    QWidget::keyReleaseEvent(event);
}

// The right button is the contextual click; the control's handlers know one button only.
void CustomEditField::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    // These two describe the press to the handlers for the length of this call, and are cleared
    // below so that nothing is left over for later code.
    mouseShift = event->modifiers() & Qt::ShiftModifier;
    mouseContextual = event->button() == Qt::RightButton;
    mousePressClaimed = Event_MouseDown(p.x(), p.y());
    mouseShift = false;
    mouseContextual = false;
    event->setAccepted(mousePressClaimed);
}

// Double and triple clicks are told apart on release, from the tick counts: Qt's double
// click is only the second press.
void CustomEditField::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends this in place of the second press; without the handover, the release after it would
    // find no claimed press and be dropped.
    mousePressEvent(event);
}

void CustomEditField::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint p = event->position().toPoint();
    if (event->buttons() == Qt::NoButton)
        Event_MouseMove(p.x(), p.y());
    else if (mousePressClaimed && (event->buttons() & Qt::LeftButton))
        Event_MouseDrag(p.x(), p.y());
}

void CustomEditField::mouseReleaseEvent(QMouseEvent *event)
{
    if (!mousePressClaimed || event->button() != Qt::LeftButton)
        return;
    // Cleared before the handler runs, so moves that arrive while it is at work are no longer
    // taken as drags.
    mousePressClaimed = false;
    const QPoint p = event->position().toPoint();
    Event_MouseUp(p.x(), p.y());
}

void CustomEditField::wheelEvent(QWheelEvent *event)
{
    const QPoint p = event->position().toPoint();
    // Units as the handler counts them, downwards and rightwards positive: a row (or 5 pixels
    // sideways) per notch of 120. Touchpads and fine wheels send fractions of a notch, or
    // pixels: what does not make a whole unit yet is kept for the next event, and dropped
    // when the direction turns.
    const auto carry = [](double &pending, double units) {
        if ((pending < 0 && units > 0) || (pending > 0 && units < 0))
            pending = 0;
        // Three events of a third of a row each leave 0.33, then 0.67 pending, and the third
        // returns 1 with about 0 left.
        pending += units;
        // A hair over, so that thirds of a row add up to a whole one.
        const double whole = std::trunc(pending + (pending < 0 ? -1e-9 : 1e-9));
        pending -= whole;
        return fw::toInt32(whole);
    };
    double rows = 0;
    double units = 0;
    if (const QPoint pixels = event->pixelDelta(); !pixels.isNull()) {
        // With rows 16 pixels high, a pixel delta of -40 is 2.5 rows down: 2 are scrolled and 0.5
        // waits.
        rows = -double(pixels.y()) / TextHeight();
        units = -double(pixels.x()) / 5;
    } else {
        rows = -double(event->angleDelta().y()) / 120;
        units = -double(event->angleDelta().x()) / 120;
    }
    const int32_t deltaX = carry(wheelUnitsPending, units);
    const int32_t deltaY = carry(wheelRowsPending, rows);
    if (!Event_MouseWheel(p.x(), p.y(), deltaX, deltaY))
        event->ignore();
}

void CustomEditField::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    const QPoint p = event->pos();
    if (Event_ConstructContextualMenu(&menu, p.x(), p.y())) {
        if (QAction *chosen = menu.exec(event->globalPos()))
            Event_ContextualMenuAction(chosen);
    }
    // Accepted even when no menu was shown, so that the parent does not open one of its own.
    event->accept();
}

void CustomEditField::dragEnterEvent(QDragEnterEvent *event)
{
    // Event_DragEnter answers true to refuse, and is asked only about data that acceptsDrop lets
    // through.
    if (!acceptsDrop(event->mimeData()) || Event_DragEnter()) {
        event->ignore();
        return;
    }
    acceptDropAction(*event);
}

void CustomEditField::dragMoveEvent(QDragMoveEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    const QPoint p = event->position().toPoint();
    if (Event_DragOver(p.x(), p.y())) {
        event->ignore();
        return;
    }
    acceptDropAction(*event);
}

void CustomEditField::dragLeaveEvent(QDragLeaveEvent *)
{
    emit DragExit();
}

void CustomEditField::dropEvent(QDropEvent *event)
{
    if (!acceptsDrop(event->mimeData())) {
        event->ignore();
        return;
    }
    // Decided before the drop, which may end the drag state.
    acceptDropAction(*event);
    // A drop that is not accepted, or carries no text, inserts nothing; the text is converted to
    // one cell per code point, as the document holds it.
    if (event->isAccepted() && event->mimeData()->hasText())
        Event_DropObject(event->mimeData()->text().toStdU32String());
}

void CustomEditField::enterEvent(QEnterEvent *)
{
    emit MouseEnter();
}

void CustomEditField::leaveEvent(QEvent *)
{
    // The block frame follows the pointer over the gutter; it goes when the pointer leaves.
    clearMouseOverBlock();
    emit MouseExit();
}
