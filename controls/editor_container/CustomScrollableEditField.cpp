// The container as a whole: its children, the relays of the editor's events, the deferred
// selection change, the defaults, the focus ring and the geometric answers.

#include "controls/editor_container/CustomScrollableEditField.h"

#include "editor/field/CustomEditField.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Menus.h"
#include "framework/Timer.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// The constructor registers the children under these names and the accessors look them up by the
// same constants, so a name changed in one place only would make its lookup fail.
const QString kContentField = QStringLiteral("contentField");
const QString kVScrollBar = QStringLiteral("vScrollBar");
const QString kHScrollBar = QStringLiteral("hScrollBar");
const QString kSelChangeDeferrer = QStringLiteral("SelChangeDeferrer");

// The design size; the children's bounds are given for it and follow their locks from there.
constexpr int kDesignWidth = 208;
constexpr int kDesignHeight = 118;
constexpr int kBar = 16;

// How far outside the container the ring reaches, and the margin the parent repaints to
// erase it.
constexpr int kRingWidth = 3;
// Must not be smaller than kRingWidth, or the parent's repaint would miss the outer part of the
// ring.
constexpr int kEraseMargin = 8;

// The focus ring: a frame standing over the container's edge, open to the mouse, painting
// only the band outside the container's bounds.
class FocusRingFrame : public QWidget {
public:
    explicit FocusRingFrame(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("focusRing"));
        // The frame covers the whole container, so without this it would take the clicks meant for
        // the editor and the bars.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // The Active group is named so that the ring keeps its colour while the window is
        // inactive.
        QColor ring = palette().color(QPalette::Active, QPalette::Highlight);
        QPainterPath band;
        band.addRect(rect());
        band.addRect(rect().adjusted(kRingWidth, kRingWidth, -kRingWidth, -kRingWidth));
        // With odd-even filling a point inside both rectangles counts twice and stays empty. The
        // inner rectangle is the container's own area, because the frame is 3 pixels larger on
        // each side.
        band.setFillRule(Qt::OddEvenFill);
        p.fillPath(band, ring);
    }
};

// Clears a flag however the scope is left.
class FlagScope {
public:
    // Not made for nesting on one flag: the inner scope would set it to false at its end, not back
    // to true, while the outer one is still running.
    explicit FlagScope(bool &flag) : flag_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = false; }
    // A copy would clear the flag when it ended, before the original scope is over.
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &flag_;
};

} // namespace

CustomScrollableEditField::CustomScrollableEditField(QWidget *parent) : fw::ContainerControl(parent)
{
    resize(kDesignWidth, kDesignHeight);
    // The bars take 16 pixels at the right and at the bottom: the editor gets 192 x 102, and a 16
    // x 16 corner is left that belongs to the container alone.
    const int innerWidth = kDesignWidth - kBar;
    const int innerHeight = kDesignHeight - kBar;

    // Locked on all four sides, the editor takes up any growth of the container.
    auto *field = controls().add(new CustomEditField(this), kContentField, {0, 0, innerWidth, innerHeight},
                                 fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    // Done before connectEditor, so a change these values cause in the editor is not relayed to
    // the window.
    applyEditorDesignValues(*field);
    // Until the window opens its controls, the editor opens on its first show.
    controls().setOpen(field, [field] { field->Event_Open(); });
    // The five edit commands go straight to the editor's actions, without an event of the
    // container, and each handler passes the action's answer on.
    fw::addMenuHandler(field, QStringLiteral("EditClear"), [field] { return field->_EditClear_Action(); });
    fw::addMenuHandler(field, QStringLiteral("EditCopy"), [field] { return field->_EditCopy_Action(); });
    fw::addMenuHandler(field, QStringLiteral("EditCut"), [field] { return field->_EditCut_Action(); });
    fw::addMenuHandler(field, QStringLiteral("EditPaste"), [field] { return field->_EditPaste_Action(); });
    fw::addMenuHandler(field, QStringLiteral("EditSelectAll"), [field] { return field->_EditSelectAll_Action(); });
    connectEditor(field);
    // The container never holds the keyboard focus itself: Tab and a click on its corner hand
    // it to the editor.
    setFocusProxy(field);

    const auto makeBar = [this](Qt::Orientation orientation, const QString &name, const QRect &bounds, int locks) {
        auto *bar = controls().add(new QScrollBar(orientation, this), name, bounds, locks);
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setSingleStep(1);
        bar->setPageStep(20);
        bar->setTracking(true); // the value is reported while the thumb is dragged
        // As everywhere on Linux, the bars take no focus: neither Tab nor a click on one
        // takes the keys from the editor.
        bar->setFocusPolicy(Qt::NoFocus);
        return bar;
    };
    // Locked at the right and at both ends, the bar keeps its width of 16, moves with the right
    // edge and grows with the editor's height.
    QScrollBar *v = makeBar(Qt::Vertical, kVScrollBar, {innerWidth, 0, kBar, innerHeight},
                            fw::LockTop | fw::LockRight | fw::LockBottom);
    // Connected after makeBar has set range and value, so that the setup cannot scroll the editor.
    connect(v, &QScrollBar::valueChanged, this, fw::guard([this](int value) { vScrollBar_ValueChanged(value); }));
    // Here the height stays at 16 and the width follows the editor.
    QScrollBar *h = makeBar(Qt::Horizontal, kHScrollBar, {0, innerHeight, innerWidth, kBar},
                            fw::LockLeft | fw::LockRight | fw::LockBottom);
    connect(h, &QScrollBar::valueChanged, this, fw::guard([this](int value) { hScrollBar_ValueChanged(value); }));

    auto *timer = controls().add(new fw::Timer(this), kSelChangeDeferrer);
    // Stays off until contentField_SelChanged arms it for a single shot; the period of 0 adds no
    // wait of its own.
    timer->setMode(fw::Timer::ModeOff);
    timer->setPeriod(0);
    connect(timer, &fw::Timer::Action, this, &CustomScrollableEditField::SelChangeDeferrer_Action);
}

CustomScrollableEditField::~CustomScrollableEditField()
{
    // The ring is a child of the container's parent, so it would not be destroyed along with the
    // container. Deleting null does nothing, which covers a ring that was never needed.
    delete focusRing.data();
    // The editor closes while the container can still relay its Close.
    if (CustomEditField *field = contentField()) {
        // Left to the QWidget base, the editor would be destroyed after this class's own members,
        // while its callbacks still point here.
        field->Event_Close();
        delete field;
    }
}

// Gives the editor its look before it opens. A value of the second group lasts only until
// contentField_Open calls SetDefaults, which sets each of them again: the caret goes from 0x515151
// to 0x000000, for example, and the left margin offset from 4 to 12. A lasting change to one of
// these therefore belongs in SetDefaults; the first group is not touched there.
void CustomScrollableEditField::applyEditorDesignValues(CustomEditField &field)
{
    // Kept after opening.
    field.enableLineFoldingSetting = false;
    field.HighlightBlocksOnMouseOverGutter = true;
    field.IndentPixels = 16;
    field.setIndentVisually(false);
    field.setKeepEntireTextIndented(false);
    field.RightScrollMargin = 150;
    // Replaced by the defaults when the editor opens.
    field.AutoCloseBrackets = false;
    field.AutocompleteAppliesStandardCase = false;
    field.AutoIndentNewLines = true;
    field.setBackColor(0xFFFFFF);
    field.setBorder(false);
    field.setBorderColor(0x888888);
    field.BracketHighlightColor = 0xB5D4A8;
    field.setCaretColor(0x515151);
    field.ClearHighlightedRangesOnTextChange = true;
    field.setDirtyLinesColor(0x515151);
    field.setDisplayDirtyLines(false);
    field.setDisplayInvisibleCharacters(false);
    field.setDisplayLineNumbers(true);
    field.setDisplayRightMarginMarker(false);
    field.EnableAutocomplete = false;
    field.setEnableLineFoldings(false);
    field.setGutterBackgroundColor(0xF1F1F1);
    field.setGutterSeparationLineColor(0xB8B8B8);
    field.HighlightMatchingBrackets = true;
    field.HighlightMatchingBracketsMode = 1;
    field.setLeftMarginOffset(4);
    field.setLineNumbersColor(0xBBBBBB);
    field.setLineNumbersTextFont(QStringLiteral("Arial"));
    field.setLineNumbersTextSize(10);
    field.setReadOnly(false);
    field.setRightMarginAtPixel(0);
    field.setTextColor(0x101010);
    field.setTextFont(QStringLiteral("System"));
    field.setTextSelectionColor(0xFFEAE6);
    field.setTextSize(11);
    field.setThickInsertionPoint(true);
}

// Wires up two kinds of relay. Plain notifications are signals and are connected to a slot; events
// that need an answer are callable members of the editor, filled with lambdas that return the
// window's result. The lambdas hold this without any tie to the container's lifetime, so the
// editor must not outlive it, which the destructor ensures by deleting the editor first.
void CustomScrollableEditField::connectEditor(CustomEditField *field)
{
    using Self = CustomScrollableEditField;
    connect(field, &CustomEditField::TextChanged, this, &Self::contentField_TextChanged);
    connect(field, &CustomEditField::SelChanged, this, &Self::contentField_SelChanged);
    // color is taken by reference all the way through, so that what the window writes arrives in
    // the editor.
    field->UseBackgroundColorForLine = [this](int32_t line, Color &color) {
        return contentField_UseBackgroundColorForLine(line, color);
    };
    connect(field, &CustomEditField::GotFocus, this, &Self::contentField_GotFocus);
    connect(field, &CustomEditField::LostFocus, this, &Self::contentField_LostFocus);
    connect(field, &CustomEditField::Open, this, &Self::contentField_Open);
    connect(field, &CustomEditField::EnableMenuItems, this, &Self::contentField_EnableMenuItems);
    field->KeyDown = [this](const QString &key) { return contentField_KeyDown(key); };
    field->AutocompleteOptionsForPrefix = [this](const std::u32string &prefix) {
        return contentField_AutocompleteOptionsForPrefix(prefix);
    };
    connect(field, &CustomEditField::Close, this, &Self::contentField_Close);
    connect(field, &CustomEditField::HighlightingComplete, this, &Self::contentField_HighlightingComplete);
    connect(field, &CustomEditField::LineCountChanged, this, &Self::contentField_LineCountChanged);
    connect(field, &CustomEditField::MaxLineLengthChanged, this, &Self::contentField_MaxLineLengthChanged);
    field->MouseDown = [this](int32_t x, int32_t y) { return contentField_MouseDown(x, y); };
    connect(field, &CustomEditField::MouseMove, this, &Self::contentField_MouseMove);
    connect(field, &CustomEditField::MouseUp, this, &Self::contentField_MouseUp);
    connect(field, &CustomEditField::ScrollValuesChanged, this, &Self::contentField_ScrollValuesChanged);
    field->ShouldTriggerAutocomplete = [this](const QString &key, bool hasOptions) {
        return contentField_ShouldTriggerAutocomplete(key, hasOptions);
    };
    connect(field, &CustomEditField::TextInserted, this, &Self::contentField_TextInserted);
    connect(field, &CustomEditField::TextRemoved, this, &Self::contentField_TextRemoved);
    connect(field, &CustomEditField::PaintAboveLine, this, &Self::contentField_PaintAboveLine);
    connect(field, &CustomEditField::PaintBelowLine, this, &Self::contentField_PaintBelowLine);
    connect(field, &CustomEditField::PaintOver, this, &Self::contentField_PaintOver);
    connect(field, &CustomEditField::VerticalScrollValueChanged, this, &Self::contentField_VerticalScrollValueChanged);
    connect(field, &CustomEditField::HorizontalScrollValueChanged, this,
            &Self::contentField_HorizontalScrollValueChanged);
    field->UseBookmarkIconForLine = [this](int32_t line) { return contentField_UseBookmarkIconForLine(line); };
    connect(field, &CustomEditField::GutterClicked, this, &Self::contentField_GutterClicked);
    connect(field, &CustomEditField::BlockCharsMatched, this, &Self::contentField_BlockCharsMatched);
    connect(field, &CustomEditField::PlaceholderSelected, this, &Self::contentField_PlaceholderSelected);
    connect(field, &CustomEditField::DragExit, this, &Self::contentField_DragExit);
    connect(field, &CustomEditField::KeyUp, this, &Self::contentField_KeyUp);
    connect(field, &CustomEditField::MouseEnter, this, &Self::contentField_MouseEnter);
    connect(field, &CustomEditField::MouseExit, this, &Self::contentField_MouseExit);
    field->ShouldDisplaySuggestionWindowAtPos = [this](int32_t &x, int32_t &y) {
        return contentField_ShouldDisplaySuggestionWindowAtPos(x, y);
    };
    field->ConstructContextualMenu = [this](QMenu *base, int32_t x, int32_t y) {
        return contentField_ConstructContextualMenu(base, x, y);
    };
}

// ---- children -----------------------------------------------------------------------------------

CustomEditField *CustomScrollableEditField::contentField() const
{
    // Looked up on each call and possibly null: callers test the result or go through editor().
    return controls().controlNamed<CustomEditField>(kContentField);
}

fw::Timer *CustomScrollableEditField::SelChangeDeferrer() const
{
    return controls().controlNamed<fw::Timer>(kSelChangeDeferrer);
}

QScrollBar *CustomScrollableEditField::vScrollBar() const
{
    return controls().controlNamed<QScrollBar>(kVScrollBar);
}

QScrollBar *CustomScrollableEditField::hScrollBar() const
{
    return controls().controlNamed<QScrollBar>(kHScrollBar);
}

// For code that cannot go on without the editor: a missing one becomes a NilObjectException here
// and not a null dereference at the caller. Code with a sensible answer for that case, such as
// HasFocus, uses contentField().
CustomEditField &CustomScrollableEditField::editor() const
{
    CustomEditField *field = contentField();
    if (!field)
        throw fw::NilObjectException(QStringLiteral("The editor container has no editor."));
    return *field;
}

CustomEditField *CustomScrollableEditField::TheEditField() const
{
    // The same lookup as contentField(), null included; unlike editor(), this does not throw.
    return contentField();
}

// ---- relays -------------------------------------------------------------------------------------

void CustomScrollableEditField::contentField_TextChanged()
{
    emit TextChanged();
}

// The editor's three values are not passed on. A deferred report comes later than the change, when
// they may be out of date, so the window has to read the selection itself.
void CustomScrollableEditField::contentField_SelChanged(int32_t, int32_t, int32_t)
{
    // Inside the container's own selection setters the caller hears of the change before the
    // setter returns; every other change waits for the end of the action that made it.
    if (mSettingSelection) {
        emit SelChanged();
        return;
    }
    if (fw::Timer *timer = SelChangeDeferrer())
        timer->setMode(fw::Timer::ModeSingle);
}

bool CustomScrollableEditField::contentField_UseBackgroundColorForLine(int32_t line, Color &color)
{
    // The handler's answer goes back to the editor unchanged, together with whatever it wrote to
    // color.
    return fw::raise(UseBackgroundColorForLine, line, color);
}

void CustomScrollableEditField::contentField_GotFocus()
{
    // The flag is set before the signal and the ring is updated after it, so a handler that
    // switches UseFocusRing already decides whether this focus gets a ring.
    mHasFocus = true;
    emit GotFocus();
    updateFocusRing();
}

void CustomScrollableEditField::contentField_LostFocus()
{
    // The reverse order of GotFocus: the ring is gone before the window hears of the loss, so a
    // handler that takes long or opens another window does not leave it standing.
    mHasFocus = false;
    updateFocusRing();
    emit LostFocus();
}

void CustomScrollableEditField::contentField_Open()
{
    editor().SetScrollbars(hScrollBar(), vScrollBar());
    // Comes before the Open signal, so that what the window sets in its Open handler wins. A value
    // the window sets earlier is overwritten here if it is one of the defaults.
    SetDefaults();
    emit Open();
}

void CustomScrollableEditField::contentField_EnableMenuItems()
{
    emit EnableMenuItems();
}

bool CustomScrollableEditField::contentField_KeyDown(const QString &key)
{
    return fw::raise(KeyDown, key);
}

// The shared pointer keeps the options alive after the handler that built them has returned.
std::shared_ptr<AutocompleteOptions>
CustomScrollableEditField::contentField_AutocompleteOptionsForPrefix(const std::u32string &prefix)
{
    return fw::raise(AutocompleteOptionsForPrefix, prefix);
}

void CustomScrollableEditField::contentField_Close()
{
    emit Close();
}

void CustomScrollableEditField::contentField_HighlightingComplete()
{
    emit HighlightingComplete();
}

void CustomScrollableEditField::contentField_LineCountChanged(int32_t count)
{
    emit LineCountChanged(count);
}

void CustomScrollableEditField::contentField_MaxLineLengthChanged(float width)
{
    emit MaxLineLengthChanged(width);
}

bool CustomScrollableEditField::contentField_MouseDown(int32_t x, int32_t y)
{
    return fw::raise(MouseDown, x, y);
}

void CustomScrollableEditField::contentField_MouseMove(int32_t x, int32_t y)
{
    emit MouseMove(x, y);
}

void CustomScrollableEditField::contentField_MouseUp(int32_t x, int32_t y)
{
    emit MouseUp(x, y);
}

void CustomScrollableEditField::contentField_ScrollValuesChanged()
{
    emit ScrollValuesChanged();
}

bool CustomScrollableEditField::contentField_ShouldTriggerAutocomplete(const QString &key, bool hasOptions)
{
    return fw::raise(ShouldTriggerAutocomplete, key, hasOptions);
}

void CustomScrollableEditField::contentField_TextInserted(int32_t offset, const std::u32string &text)
{
    emit TextInserted(offset, text);
}

void CustomScrollableEditField::contentField_TextRemoved(int32_t offset, const std::u32string &text)
{
    emit TextRemoved(offset, text);
}

// The connection is a direct call, so the window draws with g while the editor is still painting;
// a queued receiver would come too late to use it.
void CustomScrollableEditField::contentField_PaintAboveLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y,
                                                            int32_t width, int32_t height)
{
    emit PaintAboveLine(line, g, x, y, width, height);
}

void CustomScrollableEditField::contentField_PaintBelowLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y,
                                                            int32_t width, int32_t height)
{
    emit PaintBelowLine(line, g, x, y, width, height);
}

void CustomScrollableEditField::contentField_PaintOver(fw::Graphics *g)
{
    emit PaintOver(g);
}

void CustomScrollableEditField::contentField_VerticalScrollValueChanged()
{
    emit VerticalScrollValueChanged();
}

void CustomScrollableEditField::contentField_HorizontalScrollValueChanged()
{
    emit HorizontalScrollValueChanged();
}

// A plain pointer passes no ownership: the image has to stay alive on the handler's side for as
// long as the editor uses it.
const QImage *CustomScrollableEditField::contentField_UseBookmarkIconForLine(int32_t line)
{
    return fw::raise(UseBookmarkIconForLine, line);
}

void CustomScrollableEditField::contentField_GutterClicked(int32_t line, int32_t x, int32_t y)
{
    emit GutterClicked(line, x, y);
}

void CustomScrollableEditField::contentField_BlockCharsMatched(const std::u32string &opening, int32_t openingOffset,
                                                               const std::u32string &closing, int32_t closingOffset)
{
    emit BlockCharsMatched(opening, openingOffset, closing, closingOffset);
}

void CustomScrollableEditField::contentField_PlaceholderSelected(const std::u32string &label, int32_t line,
                                                                 const std::shared_ptr<TextLine> &,
                                                                 const std::shared_ptr<TextPlaceholder> &, bool)
{
    // The window gets the line first and then the label, the other way round from the editor's
    // signal. The line object, the placeholder object and the flag stay behind.
    emit PlaceholderSelected(line, label);
}

void CustomScrollableEditField::contentField_DragExit()
{
    emit DragExit();
}

void CustomScrollableEditField::contentField_KeyUp(const QString &key)
{
    emit KeyUp(key);
}

void CustomScrollableEditField::contentField_MouseEnter()
{
    emit MouseEnter();
}

void CustomScrollableEditField::contentField_MouseExit()
{
    emit MouseExit();
}

// Both coordinates are references, so a position changed by the handler reaches the editor.
bool CustomScrollableEditField::contentField_ShouldDisplaySuggestionWindowAtPos(int32_t &x, int32_t &y)
{
    return fw::raise(ShouldDisplaySuggestionWindowAtPos, x, y);
}

// The editor builds its contextual menu itself; the container adds nothing.
bool CustomScrollableEditField::contentField_ConstructContextualMenu(QMenu *, int32_t, int32_t)
{
    return false;
}

// QScrollBar reports a change made by code as well as one made by the user, and stays silent when
// the value remains the same.
void CustomScrollableEditField::vScrollBar_ValueChanged(int value)
{
    editor().setScrollPosition(value);
}

void CustomScrollableEditField::hScrollBar_ValueChanged(int value)
{
    editor().setScrollPositionX(value);
}

// Runs later than the change that armed the timer, so a handler sees the selection as it is now,
// which need not be the one that change produced.
void CustomScrollableEditField::SelChangeDeferrer_Action()
{
    emit SelChanged();
}

// ---- the container's own events -----------------------------------------------------------------

void CustomScrollableEditField::paintEvent(QPaintEvent *)
{
    // The container has no drawing of its own. A paint serves as the occasion to bring the ring in
    // line with the present geometry and with UseFocusRing, which may have changed since the last
    // focus event.
    updateFocusRing();
}

void CustomScrollableEditField::mousePressEvent(QMouseEvent *event)
{
    // An accepted event ends here; an ignored one would go on to the parent widget. This is mainly
    // for the free corner between the two bars.
    event->accept();
}

void CustomScrollableEditField::mouseDoubleClickEvent(QMouseEvent *event)
{
    event->accept();
}

void CustomScrollableEditField::wheelEvent(QWheelEvent *event)
{
    // A wheel turn that a child leaves unhandled arrives here, and stops instead of scrolling a
    // view around the container.
    event->accept();
}

void CustomScrollableEditField::contextMenuEvent(QContextMenuEvent *event)
{
    // Keeps a right click on the corner from opening a menu of the parent.
    event->accept();
}

// ---- defaults, focus and geometry ---------------------------------------------------------------

// The flag makes the editor's SelChanged, raised inside the call, reach the window at once. It
// is cleared however the call ends, so a failure cannot leave later changes reported at once.
void CustomScrollableEditField::setSelLength(int32_t value)
{
    // The object needs its name: an unnamed temporary would be destroyed at the end of this line
    // and clear the flag before the editor is called.
    const FlagScope setting(mSettingSelection);
    editor().setSelLength(value);
}

void CustomScrollableEditField::setSelStart(int32_t value)
{
    const FlagScope setting(mSettingSelection);
    editor().setSelStart(value);
}

// Runs on opening, from contentField_Open. A later call puts all of these values back, the
// window's own changes included.
void CustomScrollableEditField::SetDefaults()
{
    editor().setBackColor(0xFFFFFF);
    editor().setBorder(false);
    editor().setBorderColor(0x888888);
    editor().setCaretColor(0x000000);
    editor().setDirtyLinesColor(0xFF0080);
    editor().setDisplayDirtyLines(false);
    editor().setDisplayLineNumbers(true);
    editor().setDisplayRightMarginMarker(false);
    editor().setGutterBackgroundColor(0xE6E7E8);
    // The same colour as the gutter's background, so the separation line does not stand out.
    editor().setGutterSeparationLineColor(0xE6E7E8);
    editor().setLeftMarginOffset(12);
    editor().setLineNumbersColor(0x424242);
    editor().setRightMarginAtPixel(0);
    editor().setTextColor(0x000000);
    editor().setTextFont(QStringLiteral("System"));
    // 0: the editor takes 11 when it finishes opening, unless the window set a size.
    editor().setTextSize(0);
    editor().setTextSelectionColor(0x3399FF);
    editor().setThickInsertionPoint(false);
    editor().AutoCloseBrackets = false;
    editor().AutocompleteAppliesStandardCase = true;
    editor().AutoIndentNewLines = true;
    editor().ClearHighlightedRangesOnTextChange = true;
    editor().setDisplayInvisibleCharacters(false);
    editor().EnableAutocomplete = false;
    editor().setEnableLineFoldings(false);
    editor().HighlightMatchingBrackets = true;
    editor().HighlightMatchingBracketsMode = 0;
    editor().BracketHighlightColor = 0xFFFF00;
    editor().setLineNumbersTextFont(QStringLiteral("System"));
    editor().setLineNumbersTextSize(9);
    // Not among the design values, so this is the container's first setting of the tab width.
    editor().setTabWidth(4);
    // The design value was false: from opening on, the editor is read-only until the window
    // switches that off, in its Open handler at the earliest.
    editor().setReadOnly(true);
}

void CustomScrollableEditField::SetFocus()
{
    // mHasFocus is not set here. It follows the editor's GotFocus, which Qt delivers only once the
    // window is active.
    editor().setFocus(Qt::OtherFocusReason);
}

// Both signs must agree, so a window that asks from inside its GotFocus handler is still told
// false, although mHasFocus is already set.
bool CustomScrollableEditField::HasFocus() const
{
    if (!mHasFocus)
        return false;
    // The editor names itself the focused one only after its GotFocus has been handled.
    const CustomEditField *field = contentField();
    // Pointers are compared, so the focus in the editor of another container does not count.
    return field && CustomEditField::CurrentFocusedField() == field;
}

int32_t CustomScrollableEditField::TopInWindow() const
{
    // The cast is needed because RectControl takes a non-const widget; only positions and the host
    // are read through it.
    int32_t top = fw::RectControl(const_cast<CustomScrollableEditField *>(this)).Top();
    QWidget *host = fw::RectControl(const_cast<CustomScrollableEditField *>(this)).Window();
    // Adds the tops of the nested containers until the host is no longer one. A field at 14 in a
    // container at 50, itself in a container at 10, gives 14 + 50 + 10 = 74. A null host ends the
    // loop too, since the cast of null is null.
    while (auto *container = qobject_cast<fw::ContainerControl *>(host)) {
        top += fw::RectControl(container).Top();
        host = fw::RectControl(container).Window();
    }
    return top;
}

int32_t CustomScrollableEditField::VerticalOffset(int32_t line, bool top)
{
    if (line < 0)
        return 0;
    int32_t x = 0;
    int32_t y = 0;
    // A negative offset is the editor's sign for a line it does not have.
    const int32_t offset = editor().CharPosAtLineNum(line);
    if (offset < 0) {
        // Beyond the text: the bottom edge of the last row, whatever was asked.
        const int32_t last = editor().CharPosAtLineNum(editor().LineCount() - 1);
        // Not even the last line has a position, so there is nothing to measure.
        if (last < 0)
            return 0;
        editor().XYAtCharPos(last, x, y);
        return y;
    }
    editor().XYAtCharPos(offset, x, y);
    // y is the row's bottom edge. With y = 40 and a text height of 15, the top is 25 and the
    // bottom answer is 39, the last pixel line inside the row.
    return top ? y - editor().TextHeight() : y - 1;
}

// Called on focus changes and on each paint. mHadFocus remembers that a ring is standing, so calls
// without focus return early and the parent is repainted once per ring. Switching UseFocusRing off
// while the editor has the focus leads to the erasing part as well.
void CustomScrollableEditField::updateFocusRing()
{
    if (UseFocusRing && mHasFocus) {
        // Repeated while the focus stays, which lets the ring follow a container that was moved or
        // resized.
        mHadFocus = drawFocusRing(true);
        return;
    }
    if (!mHadFocus)
        return;
    QWidget *parent = parentWidget();
    if (!parent)
        throw fw::NilObjectException(QStringLiteral("The editor container has no parent to erase its focus ring."));
    // Hidden and not deleted: drawFocusRing shows the same frame again at the next focus.
    if (focusRing)
        focusRing->hide();
    // The ring lies outside the container, so the parent has to repaint that area: for a container
    // of 208 x 118 at (20, 20) it is 224 x 134 from (12, 12).
    parent->update(geometry().adjusted(-kEraseMargin, -kEraseMargin, kEraseMargin, kEraseMargin));
    mHadFocus = false;
}

// The result is what mHadFocus is to hold: true once the ring stands. A missing parent throws even
// when no ring is asked for, because that test comes first.
bool CustomScrollableEditField::drawFocusRing(bool hasFocus)
{
    QWidget *parent = parentWidget();
    if (!parent)
        throw fw::NilObjectException(QStringLiteral("The editor container has no window to draw its focus ring in."));
    if (!hasFocus)
        return false;
    // A frame belongs to one parent and is clipped to it, so a container moved to another parent
    // gets a new one. On the first call there is no old frame and the delete does nothing.
    if (!focusRing || focusRing->parentWidget() != parent) {
        delete focusRing.data();
        focusRing = new FocusRingFrame(parent);
    }
    // The frame is a sibling of the container, so it uses the parent's coordinates: 208 x 118 at
    // (20, 20) gives 214 x 124 at (17, 17).
    const QRect ring = geometry().adjusted(-kRingWidth, -kRingWidth, kRingWidth, kRingWidth);
    if (focusRing->geometry() != ring)
        focusRing->setGeometry(ring);
    // isHidden asks about the frame itself; isVisible would also be false while the whole window
    // is hidden. Raising only when the frame comes up avoids restacking the siblings in each
    // paint.
    if (focusRing->isHidden()) {
        focusRing->show();
        focusRing->raise();
    }
    return true;
}
