#pragma once
// The code editor control: a widget that draws itself and holds one text document in the text
// model (a GapBuffer and its LineManager, with undo), coloured by a background LineHighlighter,
// with a gutter, folding, bookmarks and a blinking caret. It tells its owner what happens
// through its events: Qt signals for those without a result, std::function members (empty =
// not handled, the control then takes its default) for those with a result or arguments by
// reference.
//
// Its owned objects come into being on first use (TextStorage brings the caret timer with it;
// lines registers the control for the line table's messages; highLighter starts a pass and
// registers for the highlighter's messages) and, but for the text storage, the undo manager
// and the dirty runs, are dropped by Event_Close. After Event_Close nothing is created again:
// the document then reads as empty (0 lines, "") and its setters do nothing.
//
// Life: nothing is drawn (IgnoreRepaint) from construction until the end of Event_Open, which
// runs at the first show or when the owner calls it; Event_Close runs when the owner calls it
// or at the latest when the control is destroyed.
//
// One class over several files by concern: CustomEditField.cpp (properties, open and close,
// Qt events), CustomEditFieldDocument.cpp (text, definition, saving), CustomEditFieldRepaint.cpp
// (repaint requests, metrics, gutter pictures), CustomEditFieldView.cpp (positions, answers to
// the model, painting), CustomEditFieldCaretScroll.cpp (caret, focus, scrolling),
// CustomEditFieldSelection.cpp, CustomEditFieldEditing.cpp (text changes, undo, find, keys,
// clipboard), CustomEditFieldMouse.cpp, CustomEditFieldDrag.cpp (text drag and drop),
// CustomEditFieldFolding.cpp (folding, brackets), CustomEditFieldIndent.cpp,
// CustomEditFieldAutocomplete.cpp, CustomEditFieldMarks.cpp (bookmarks, icons, highlighted
// ranges, dirty lines, symbols). CustomEditFieldPrinter.h prints the text in blocks.
//
// Everything runs on the GUI thread; the highlighter's fiber calls InvalidateLine and sends its
// line messages from inside its own slices.

#include "editor/model/Color.h"
#include "editor/model/MessageReceiver.h"
#include "editor/model/UndoEditor.h"
#include "editor/syntax/LineHighlighterOwner.h"

#include <QByteArrayView>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AutocompleteOptions;
class CaretBlinker;
class CharSelection;
class CharSelectionManager;
class CustomEditFieldPrinter;
class DataRange;
class DocumentSymbol;
class GapBuffer;
class HighlightDefinition;
class LineHighlighter;
class LineManager;
class Message;
class ModifiedLineRangeManager;
class QAction;
class QFile;
class QMenu;
class QPainter;
class QScrollBar;
class TextLine;
class TextPlaceholder;
class TextSegment;
class UndoManager;
class QDrag;
class QDropEvent;
class QMimeData;

namespace fw {
class Dictionary;
class Graphics;
class QPainterGraphics;
} // namespace fw

class CustomEditField : public QWidget,
                        public MessageReceiver,
                        public UndoEditor,
                        public LineHighlighterOwner {
    Q_OBJECT
public:
    // Texts of more lines than this are shown without folding.
    static constexpr int32_t kLongTextLines = 15000;

    explicit CustomEditField(QWidget *parent = nullptr);
    ~CustomEditField() override;

    // ---- life -------------------------------------------------------------------------------
    // Raises Open, then fills what the owner left empty (font "System", size 11, the system
    // highlight colour for selections) and lets painting start. Runs once; later calls and
    // calls after Event_Close do nothing.
    void Event_Open();
    // Unregisters from the bus, stops and drops the highlighter, the caret timer and the line
    // table, leaves CurrentFocusedField when it is this control, then raises Close. Runs once.
    void Event_Close();
    bool isOpen() const { return opened && !closed; }
    bool isClosed() const { return closed; }

    // ---- plain properties (no side effect) --------------------------------------------------
    bool AutoCloseBrackets = false;
    bool AutocompleteAppliesStandardCase = true;
    bool AutoIndentNewLines = true;
    Color BracketHighlightColor = 0xFFFF00;
    bool ClearHighlightedRangesOnTextChange = true;
    // One shot: the next Text assignment becomes an undoable step instead of resetting undo.
    bool disableReset = false;
    bool EnableAutocomplete = false;
    // Folding was on when a long text switched it off; a later short text switches it back on.
    bool enableLineFoldingSetting = false;
    bool HighlightBlocksOnMouseOverGutter = false;
    bool HighlightMatchingBrackets = true;
    int32_t HighlightMatchingBracketsMode = 0;
    int32_t IndentPixels = 16;
    std::shared_ptr<fw::Dictionary> MouseOverBlock;
    int32_t RightScrollMargin = 150;

    // ---- properties with a setter that acts -------------------------------------------------
    Color BackColor() const { return mBackColor; }
    void setBackColor(Color value);
    bool Border() const { return mDrawFrame; }
    void setBorder(bool value);
    Color BorderColor() const { return mFrameColor; }
    void setBorderColor(Color value);
    Color CaretColor() const { return mCaretColor; }
    void setCaretColor(Color value);
    int32_t CaretPos() const override { return mCaretPos; }
    void setCaretPos(int32_t value);
    Color DirtyLinesColor() const { return mDirtylinescolor; }
    void setDirtyLinesColor(Color value);
    bool DisplayDirtyLines() const { return mDisplaydirtylines; }
    void setDisplayDirtyLines(bool value);
    bool DisplayInvisibleCharacters() const { return mDisplayInvisibleCharacters; }
    void setDisplayInvisibleCharacters(bool value);
    bool DisplayLineNumbers() const { return mDisplayLineNumbers; }
    void setDisplayLineNumbers(bool value);
    bool DisplayRightMarginMarker() const { return mDisplayrightmarginmarker; }
    void setDisplayRightMarginMarker(bool value);
    bool EnableLineFoldings() const override { return mEnablelinefoldings; }
    void setEnableLineFoldings(bool value);
    Color GutterBackgroundColor() const { return mGutterBackgroundColor; }
    void setGutterBackgroundColor(Color value);
    Color GutterSeparationLineColor() const { return mGutterSeparationLineColor; }
    void setGutterSeparationLineColor(Color value);
    bool IgnoreRepaint() const { return mIgnorerepaint; }
    void setIgnoreRepaint(bool value) { mIgnorerepaint = value; }
    bool IndentVisually() const override { return mIndentVisually; }
    void setIndentVisually(bool value);
    bool KeepEntireTextIndented() const override { return mKeepEntireTextIndented; }
    void setKeepEntireTextIndented(bool value) { mKeepEntireTextIndented = value; }
    int32_t LeftMarginOffset() const { return mLeftMarginOffset; }
    void setLeftMarginOffset(int32_t value);
    Color LineNumbersColor() const { return mLineNumbersColor; }
    void setLineNumbersColor(Color value);
    QString LineNumbersTextFont() const { return mLinenumberstextfont; }
    void setLineNumbersTextFont(const QString &value);
    int32_t LineNumbersTextSize() const { return mLinenumberstextsize; }
    void setLineNumbersTextSize(int32_t value);
    bool ReadOnly() const { return mReadOnly; }
    void setReadOnly(bool value);
    int32_t RightMarginAtPixel();
    void setRightMarginAtPixel(int32_t value);
    int32_t ScrollPosition() const { return mscrollPosition; }
    void setScrollPosition(int32_t value);
    int32_t ScrollPositionX() const { return mScrollPositionX; }
    void setScrollPositionX(int32_t value);
    int32_t SelLength() const { return mSelLength; }
    void setSelLength(int32_t value);
    int32_t SelStart() const { return mSelStart; }
    void setSelStart(int32_t value) override;
    std::u32string SelText() const;
    void setSelText(std::u32string_view text);
    std::shared_ptr<HighlightDefinition> SyntaxDefinition() const { return mSyntaxDefinition; }
    void setSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition);
    int32_t TabWidth() const { return mTabwidth; }
    void setTabWidth(int32_t n);
    std::u32string Text() const;
    // Text from offset, read in place: the part before the gap and the part after it, valid
    // until the text changes. Clamped to the text.
    std::pair<std::u32string_view, std::u32string_view> TextViews(int32_t offset, int32_t length) const;
    void setText(std::u32string_view s);
    // The same from UTF-16, decoded straight into the buffer: a large text is not copied whole
    // on its way in.
    void setText(QStringView s);
    // The same from UTF-8 (see GapBuffer::setUtf8Text), with rewrite, when given, run over the
    // decoded text in place before anything reads it (see GapBuffer::rewriteInPlace).
    void setUtf8Text(QByteArrayView utf8, const std::function<int32_t(char32_t *, int32_t)> &rewrite = {});
    // The text of source, cell for cell.
    void setTextOf(const CustomEditField &source);
    // Taken anew, from one count for all controls, by every change of the text made through
    // the control (setting it whole or an edit): while it stays, the text is the same.
    uint64_t TextGeneration() const { return textGeneration; }
    Color TextColor() const { return mTextColor; }
    void setTextColor(Color value);
    QString TextFont() const { return mTextFont; }
    void setTextFont(const QString &name);
    int32_t TextHeight();
    void setTextHeight(int32_t value) { mTextHeight = value; }
    Color TextSelectionColor() const { return mTextselectioncolor; }
    void setTextSelectionColor(Color value);
    int32_t TextSize() const { return mTextSize; }
    void setTextSize(int32_t n);
    bool ThickInsertionPoint() const { return mThickInsertionPoint; }
    void setThickInsertionPoint(bool value) { mThickInsertionPoint = value; }
    std::shared_ptr<ModifiedLineRange> VisibleLineRange() override;
    void setVisibleLineRange(std::shared_ptr<ModifiedLineRange> range) { mVisibleLineRange = std::move(range); }

    // ---- read-only properties ---------------------------------------------------------------
    int32_t CaretLine() const override { return mCaretline; }
    int32_t GutterWidth() { return LineNumOffset(); }
    int32_t MaxVisibleLines();
    QString Stats() const;
    int32_t TextLength() const override;

    // ---- shared (one for every control) -----------------------------------------------------
    static CustomEditField *CurrentFocusedField() { return mCurrentfocusedfield.data(); }
    static QPointer<CustomEditField> DragSource;
    // Gutter pictures from the Resources folder, loaded on first read and kept; nullptr while
    // the file cannot be loaded (the next read tries again).
    static const QImage *BlockStartImage();
    static const QImage *BlockEndImage();
    static const QImage *BlockFoldedImage();
    static const QImage *BookmarkImage();
    // One red, partly see-through pixel, stretched into the right-margin line.
    static const QImage *RightMarginLineImage();

    // ---- document ---------------------------------------------------------------------------
    // Writes Text to path through a save file: false for an empty path, a file that cannot be
    // opened, or an encoding (a Qt codec name; empty = UTF-8) that cannot hold the text; a
    // failure while writing raises fw::Exception and keeps the old file and the dirty state.
    bool Save(const QString &path, const QString &fileType, const QString &encoding = {});
    bool Save(const QString &path) { return Save(path, QStringLiteral("Text")); }
    // The line's text with its delimiter; "" outside the lines.
    std::u32string GetLine(int32_t line) const;
    int32_t LineCount() const override;
    std::u32string LineDelimiter() const;

    // ---- repaint requests -------------------------------------------------------------------
    // Asks for one paint pass (marks no line).
    void Redraw();
    void InvalidateLine(int32_t line) override;
    void InvalidateAllLines() { InvalidateLine(-1); }
    // The lines the next pass draws anew (-1: a full refresh was asked for).
    const std::map<int32_t, bool> &invalidLines() const { return mInvalidlines; }
    bool fullRefresh = false;

    // ---- positions and pixels ---------------------------------------------------------------
    void XYAtCharPos(int32_t offset, int32_t &x, int32_t &y);
    void XYAtCharPos(int32_t offset, int32_t line, int32_t &x, int32_t &y);
    // Offset under a control point; -1 when no line is there.
    int32_t CharPosAtXY(int32_t x, int32_t y);
    int32_t LineNumAtCharPos(int32_t offset) const;
    // Offset of the line's first character; -1 for no such line.
    int32_t CharPosAtLineNum(int32_t line) const;
    int32_t CaretColumn() const;

    // ---- reacting to the model --------------------------------------------------------------
    void receiveMessage(const std::shared_ptr<Message> &msg) override;
    // Starts the highlighter when it is not running.
    void Highlight();
    // Every line highlighted again.
    void ReHighlight();

    // ---- caret and focus --------------------------------------------------------------------
    void RedrawCaret();
    // Behaves as if the control had lost the focus (the keyboard focus stays where it is).
    void loseFocus();

    // ---- scrolling --------------------------------------------------------------------------
    // The container's bars; either may be null.
    void SetScrollbars(QScrollBar *horizontal, QScrollBar *vertical);

    // ---- selection --------------------------------------------------------------------------
    void SelectAll();
    void SelectLine(int32_t line, bool redraw);

    // ---- text changes and undo --------------------------------------------------------------
    void Replace_private(int32_t offset, int32_t length, std::u32string_view text, int32_t eventID,
                         bool keepSelection, bool noBracketHighlight) override;
    void Remove_private(int32_t offset, int32_t length, bool moveCaret) override;
    void Insert(int32_t offset, std::u32string_view text) override;
    void AppendText(std::u32string_view text);
    int32_t CurrentUndoEventID() const { return CurrentEventID; }
    void DisableUndoHandling();
    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    bool IsDirty() const;
    bool IsUndoing() const override;
    void ResetUndo();
    void ResetUndoDirtyFlag();

    // ---- find -------------------------------------------------------------------------------
    // Selects the next occurrence from start (negative: the end of the selection); the new
    // SelStart, or -1.
    int32_t Find(std::u32string_view what, bool ignoreCase, bool wrap, bool redraw, int32_t start);

    // ---- clipboard and Edit menu ------------------------------------------------------------
    void Copy();
    void Paste();
    bool _EditClear_Action();
    bool _EditCopy_Action();
    bool _EditCut_Action();
    bool _EditPaste_Action();
    bool _EditSelectAll_Action();
    // The Edit-menu item of that name (EditCut, EditCopy, EditPaste, EditClear,
    // EditSelectAll); false for any other item, which the window then handles itself.
    bool editMenuAction(const QString &itemName);
    // The contextual menu: Cut, Copy, Paste, Clear, a separator and Select All appended to
    // base, all enabled whatever the state; true (show it). The chosen item's command by its
    // text; true.
    bool Event_ConstructContextualMenu(QMenu *base, int32_t x, int32_t y);
    bool Event_ContextualMenuAction(QAction *item);

    // ---- folding ----------------------------------------------------------------------------
    void ToggleLineFold(int32_t line);
    void FoldBlockAtCaretPos();
    void FoldAllLines();
    void UnfoldAllLines();
    int32_t OpeningBlockLineForLine(int32_t line) const;

    // ---- indentation ------------------------------------------------------------------------
    void ReindentText();
    void ReindentText(int32_t first, int32_t last);

    // ---- autocomplete and placeholders ------------------------------------------------------
    // Enters the first placeholder after the caret, from the top of the text again after the
    // last; placeholders on lines hidden by folding are passed over. None: nothing changes.
    void SelectNextPlaceholder();

    // ---- bookmarks and line icons -----------------------------------------------------------
    // Set and cleared only by the owner. A bookmark is a line number (any number) and stays on
    // it whatever the text does; an icon belongs to the line object, moves with it and goes
    // when the model replaces it (a new Text). Icons of lines that do not exist read null and
    // are not set.
    void AddBookmark(int32_t line);
    void ClearBookmark(int32_t line);
    void ClearBookmarks();
    bool LineHasBookmark(int32_t line);
    std::vector<int32_t> BookmarkList();
    QImage LineIcon(int32_t line) const;
    void setLineIcon(int32_t line, const QImage &picture);
    void ClearLineIcons();

    // ---- highlighted ranges and dirty lines -------------------------------------------------
    // A coloured background over start .. start + length, cut at the end of the text; a start
    // outside the text or a length of 0 or less adds nothing. Ranges keep their offsets across
    // edits; every edit drops them all while ClearHighlightedRangesOnTextChange is on (a new
    // Text does not). Marks the range's lines for the next paint without asking for one.
    void HighlightCharacterRange(int32_t start, int32_t length, Color color, bool rounded);
    void ClearHighlightedCharacterRanges();
    void ClearDirtyLines();

    // ---- document symbols -------------------------------------------------------------------
    // Every symbol of the recorded lines, as new objects with absolute offsets, in the order
    // the lines were recorded; nullopt until the highlighter has found the first symbol.
    std::optional<std::vector<std::shared_ptr<DocumentSymbol>>> DocumentSymbols() const;
    // The number of lines recorded as holding symbols (not the number of symbols).
    int32_t SymbolCount() const;
    // The line's own first symbol, or that of the declaration of the nearest enclosing block
    // that has one (a copy, offset absolute); null outside the lines or when there is none.
    std::shared_ptr<DocumentSymbol> SymbolAtLine(int32_t line) const;
    std::shared_ptr<DocumentSymbol> CaretSymbol() const;

    // ---- printing ---------------------------------------------------------------------------
    // Sets g to the editor font (plain) and answers a printer over this control's text.
    // Raises NilObjectException for a null g.
    std::shared_ptr<::CustomEditFieldPrinter> CustomEditFieldPrinter(fw::Graphics *g);

    // ---- events with a result or by-reference arguments (empty = not handled) ---------------
    std::function<std::shared_ptr<AutocompleteOptions>(const std::u32string &prefix)>
        AutocompleteOptionsForPrefix;
    std::function<bool(QMenu *base, int32_t x, int32_t y)> ConstructContextualMenu;
    std::function<bool(const QString &key)> KeyDown;
    std::function<bool(int32_t x, int32_t y)> MouseDown;
    std::function<bool(int32_t &x, int32_t &y)> ShouldDisplaySuggestionWindowAtPos;
    std::function<bool(const QString &key, bool hasOptions)> ShouldTriggerAutocomplete;
    std::function<bool(int32_t line, Color &color)> UseBackgroundColorForLine;
    std::function<const QImage *(int32_t line)> UseBookmarkIconForLine;

signals:
    void BlockCharsMatched(const std::u32string &opening, int32_t openingOffset,
                           const std::u32string &closing, int32_t closingOffset);
    void Close();
    void EnableMenuItems();
    void GotFocus();
    void GutterClicked(int32_t line, int32_t x, int32_t y);
    void HighlightingComplete();
    void HorizontalScrollValueChanged();
    void LineCountChanged(int32_t count);
    void LostFocus();
    void MaxLineLengthChanged(float width);
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    void Open();
    void PaintAboveLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width, int32_t height);
    void PaintBelowLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width, int32_t height);
    void PaintOver(fw::Graphics *g);
    void PlaceholderSelected(const std::u32string &label, int32_t line, std::shared_ptr<TextLine> lineObject,
                             std::shared_ptr<TextPlaceholder> placeholder, bool byDoubleClick);
    void ScrollValuesChanged();
    void SelChanged(int32_t line, int32_t column, int32_t length);
    void TextChanged();
    void TextInserted(int32_t offset, const std::u32string &text);
    void TextRemoved(int32_t offset, const std::u32string &text);
    void VerticalScrollValueChanged();
    // Qt events the control does not handle itself, passed on unchanged.
    void DragExit();
    void KeyUp(const QString &key);
    void MouseEnter();
    void MouseExit();

protected:
    // ---- Qt's events, turned into the control's handlers -------------------------------------
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

    // ---- the control's handlers of its canvas events -----------------------------------------
    void Event_GotFocus();
    void Event_LostFocus();
    void Event_Paint(QPainter &painter);
    bool Event_KeyDown(const QString &key);
    // True: the control takes the press, and the drags and the release that follow.
    bool Event_MouseDown(int32_t x, int32_t y);
    void Event_MouseDrag(int32_t x, int32_t y);
    void Event_MouseMove(int32_t x, int32_t y);
    void Event_MouseUp(int32_t x, int32_t y);
    bool Event_MouseWheel(int32_t x, int32_t y, int32_t deltaX, int32_t deltaY);
    // Drag enter and over answer false: the drag is accepted.
    bool Event_DragEnter();
    bool Event_DragOver(int32_t x, int32_t y);
    // Inserts text at DragTextPos and selects it; moves it instead when this control's own
    // text drag is under way.
    void Event_DropObject(const std::u32string &text);

    // ---- owned objects (lazy; nullptr after Event_Close) --------------------------------------
    GapBuffer *TextStorage();
    const GapBuffer *TextStorage() const { return mTextstorage.get(); }
    LineManager *lines();
    const LineManager *lines() const { return mLines.get(); }
    LineHighlighter *highLighter();
    ModifiedLineRangeManager *modifiedLines();
    UndoManager *UndoMgr();
    const UndoManager *UndoMgr() const { return mUndomgr.get(); }
    CharSelectionManager *HighlightedRanges();
    std::set<int32_t> &BookmarkTable();

    // ---- repaint and metrics ----------------------------------------------------------------
    // Invalidates the rectangle of the control (without erasing it).
    void redraw_private(int32_t x, int32_t y, int32_t width, int32_t height);
    // What the next pass changes on the control: the rows it draws anew, the caret and the
    // matched-bracket mark where they are and where they were; all of it when something drawn
    // over the whole control changed.
    QRegion repaintRegion();
    // Invalidates region. While the highlighter has work left, a request from outside it waits
    // for a short slice of it, run as soon as the events already queued are delivered (before
    // any other slice), so that a key's row is painted once, in its new colours.
    void requestRepaint(const QRegion &region);
    void releaseHeldRepaint();
    // The highlighter's slice before a held repaint: room for the rows on screen.
    static constexpr int kHeldSliceMs = 4;
    // The measuring picture's graphics, set to the editor font, plain.
    fw::Graphics &tmpPicture();
    int32_t LineNumOffset();
    void setLineNumOffset(int32_t) { mlineNumOffset = 0; }
    int32_t FoldingOffset();

    // ---- positions --------------------------------------------------------------------------
    double XposForOffset(TextLine &line, int32_t offset);
    int32_t offsetForXPos(TextLine &line, int32_t x);
    void updateDesiredColumn(int32_t offset);
    // Text x of the desired column (the caret's position while none is recorded).
    int32_t caretDesiredColumn();
    void getFieldXY(int32_t &x, int32_t &y) const;

    // ---- painting ---------------------------------------------------------------------------
    void DrawContents(QPainter &painter);
    // One repainted row: its gutter cell, background, ranges, events and text.
    void paintRow(fw::Graphics &g2, fw::Graphics *gutter, int32_t index, TextLine &line, double rowBottom,
                  int32_t textHeight, int32_t ascent, double textOrigin, const CharSelection &selection);
    // One range over row index (top, height) in the shape its place in the range gives it.
    void drawRange(fw::Graphics &g2, const CharSelection &range, int32_t index, int32_t top, int32_t rowHeight);
    // The gutter picture: made or replaced to fit, its background painted on a full refresh
    // or a scroll.
    void prepareGutter();
    void paintGutterCell(fw::Graphics &g, int32_t index, TextLine &line, double rowBottom, int32_t textHeight);
    // The darkened text area around MouseOverBlock, drawn onto the control.
    void paintMouseOverBlock(QPainter &painter);
    void PaintCaret(int32_t position, fw::Graphics &g);
    // Where PaintCaret draws the caret for position; empty when it draws none.
    QRect caretRect(int32_t position);
    // Where PaintHighlightedBlock draws its mark, with room for the pen.
    QRect bracketMarkRect();
    void enableBlinker(bool on);

    // ---- scrolling --------------------------------------------------------------------------
    void changeScrollValues(int32_t x, int32_t y);
    // The largest top row (may be below 0 with folding) and the largest horizontal scroll.
    int32_t maxScrollPosition();
    double maxScrollPositionX();
    void CalculateMaxHorizontalSB();
    void CalculateMaxVerticalSB();
    void PageUp();
    void PageDown();
    void ScrollHome();
    void ScrollEnd();
    void HandleVerticalMouseDrag(int32_t x, int32_t y);
    void HandleHorizontalMouseDrag(int32_t x, int32_t y);
    void ViewToCharPos(int32_t line, int32_t offset);
    void ViewToCharPos(int32_t offset);
    // The reactions to a changed line count and longest line (the events of the same names
    // are raised from here). The longest line is measured once for each state of it (its
    // text, segments and styles), from its width marks: one typed on since its colouring
    // waits for the colouring, which measures it (LineHighlighted), and one whose first
    // colouring is still to come is only estimated until then. A long line is measured a
    // slice at a time (kLongestLineSlice characters, each slice from the event loop), its
    // width estimated (on the wide side) from the part measured until the slices reach its
    // end; a position measured on it beyond the estimate (XposForOffset) widens it.
    void onLineCountChanged(int32_t count);
    void onMaxLineLengthChanged(int32_t lineIndex);
    static constexpr int32_t kLongestLineSlice = 16384;
    void measureLongestLine(TextLine &line);
    void setLongestLinePixels(double width);
    // A position on line measured at x: what it tells of the longest
    // line's width while that is an estimate.
    void noteLongestLineReach(const TextLine &line, double x);
    // Measures the longest line again after what changes every width (font, tab width,
    // invisibles).
    void measureLongestLineAgain();
    // The pixels the text needs across: the longest line, the gutter, the left margin and the
    // room right of the line's end (RightScrollMargin, at least the caret's width).
    double textExtent();
    // Line indexes that a paint pass of the view as it is now examines: the rows that fit,
    // the row cut at the bottom, and with folding the hidden lines among them.
    int32_t lineIndexesInView();
    // The line with segments for its present text: a line typed or deleted on since its last
    // colouring is coloured now, so that positions on it are those the next paint shows.
    std::shared_ptr<TextLine> currentLine(int32_t index);
    // The longest line as last measured (with lastLongestLineLength); empty when it must be
    // measured again.
    std::weak_ptr<TextLine> lastLongestLine;
    // Tick count of the last vertical step while a selection was dragged past an edge.
    qint64 lastDragTicks = 0;

    // ---- selection and text changes ---------------------------------------------------------
    void changeSelection(int32_t start, int32_t length, bool byDoubleClick);
    void HandleTextChanged();
    // Backspace (forward false) or Delete; word: the word before or after the caret.
    void DeleteChars(bool forward, bool word);
    // Widens start .. end so that neither splits a CR LF line end.
    void widenOverLineEnds(int32_t &start, int32_t &end) const;
    // The offset lies between the CR and the LF of a line end.
    bool splitsLineEnd(int32_t offset) const;
    // After an edit: a caret that the edit left between a CR and its LF goes on past the line
    // end, a selection takes the line end in.
    void keepOffLineEnds();
    // Characters a caret step from offset passes: 2 over a CR LF line end, else 1.
    int32_t caretStep(int32_t offset, bool forward) const;

    // ---- scanners ---------------------------------------------------------------------------
    static bool matchesRegex(std::u32string_view pattern, std::u32string_view text);
    static bool IsAlpha(std::u32string_view ch);
    static bool IsWhitespace(std::u32string_view ch);
    int32_t nextAlpha(int32_t pos) const;
    int32_t nextNonAlpha(int32_t pos) const;
    int32_t nextCharInSet(int32_t pos, std::u32string_view pattern) const;
    int32_t nextNonWhitespace(int32_t pos, int32_t limit) const;
    int32_t previousAlpha(int32_t pos) const;
    int32_t previousNonAlpha(int32_t pos) const;
    int32_t previousCharInSet(int32_t pos, std::u32string_view pattern) const;
    int32_t previousNonWhitespace(int32_t pos) const;

    // ---- keys -------------------------------------------------------------------------------
    bool HandleKeyDown(const QString &key);
    // The caret moves; shift extends the selection, option goes by word (left, right) or by
    // a page (up, down), command to the line's start or end (left, right) or to the text's
    // start or end (up, down).
    void moveCaretLeft(bool shift, bool option, bool command);
    void moveCaretRight(bool shift, bool option, bool command);
    void moveCaretUp(bool shift, bool option, bool command);
    void moveCaretDown(bool shift, bool option, bool command);
    // Home, End, Page Up and Page Down without Shift drop a selection first: the move starts
    // from its moving end.
    void collapseToMovingEnd();
    // To the text's start or end; shift selects from the anchor to there.
    void moveCaretToTextEdge(bool end, bool shift);
    // The undo grouping of keyboard edits: a typed character (typed) or a deletion opens a
    // new group when the last keyboard edit was of the other kind, no group is open, or the
    // group is older than 180 ticks.
    void openUndoGroup(bool typed);
    // Opens a new undo group: an id never equal to the last group's, even within one tick.
    void startUndoGroup();
    // Tick count when the open group began, and the id the last group got.
    qint64 undoGroupTicks = 0;
    int32_t lastUndoGroupID = 0;
    // The pairs whose closing bracket this control put after the caret, innermost last, as
    // the offsets of the opener and the closer; forgotten when the caret leaves its line or
    // a text is set.
    struct AutoClosedPair {
        int32_t opener;
        int32_t closer;
    };
    std::vector<AutoClosedPair> autoClosers;
    // Keeps the remembered pairs on their characters across an edit of length characters at
    // offset by one of newLength; a pair loses its memory when either bracket goes.
    void moveAutoClosers(int32_t offset, int32_t length, int32_t newLength);
    // A typed key: auto-closed brackets, the insertion, the indentation of the new line.
    void typeKey(std::u32string typed);
    void matchBracketAt(int32_t offset);
    void replayUndo(bool redo);
    void cutToClipboard();
    // The kind of the last keyboard edit: a typed character (true) or a deletion.
    bool typing = false;

    // ---- mouse, drag and drop ---------------------------------------------------------------
    // Double and triple clicks are recognised on release, from the tick counts.
    bool checkDoubleClick(int32_t x, int32_t y);
    bool checkTripleClick(int32_t x, int32_t y);
    void handleDoubleClick();
    void handleTripleClick();
    void HandleDragOnGutter(int32_t x, int32_t y);
    void HandleTextDrag(int32_t x, int32_t y);
    // Runs the drag and answers how it ended; blocks until the drop. Tests replace it to drop
    // without a real drag.
    virtual Qt::DropAction execDrag(QDrag &drag);
    // A drag that this control started is running: a drop here moves the text.
    bool ownTextDragUnderWay() const;
    bool acceptsDrop(const QMimeData *data) const;
    void acceptDropAction(QDropEvent &event) const;
    // The first 200 characters of the selection, a blank, then "..." when there were more.
    QString SelectedTextDragLabel() const;
    QImage SelectedTextDragImage();
    // The press being handled, as the Qt event told it: Shift held, a contextual click.
    bool mouseShift = false;
    bool mouseContextual = false;
    // The last press was taken: its drags and its release reach the handlers.
    bool mousePressClaimed = false;
    int32_t lastMouseDownX = 0;
    int32_t lastMouseDownY = 0;
    // Where the last release that went through the click tests was.
    int32_t lastMouseUpX = 0;
    int32_t lastMouseUpY = 0;
    bool isDoubleClick = false;
    // The line where the press began in the gutter; -1 after a press in the text.
    int32_t selectedLine = -1;
    // The press landed on the selection: a drag carries the text.
    bool DragTextOnDrag = false;

    // ---- folding, brackets, indentation -----------------------------------------------------
    void CreateMouseOverBlockHighlight(int32_t line);
    // Drops the block frame, repainting when there was one.
    void clearMouseOverBlock();
    // Wheel and touchpad movement not yet scrolled: rows down, wheel units right.
    double wheelRowsPending = 0;
    double wheelUnitsPending = 0;
    // A caret placed before the first paint, when nothing was known of the rows on screen:
    // the first paint brings it into view.
    bool caretIntoViewAtPaint = false;
    // The oval position or the one-pass background of the bracket at offset, by the mode.
    void markMatchedBracket(int32_t offset);
    static bool IsBlockChar(std::u32string_view s);
    // The match of the bracket at position, or -1. With a limit, only that many characters
    // are looked at; -2 when the match was not among them.
    int32_t NextBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match,
                          int32_t limit = INT32_MAX) const;
    int32_t PreviousBlockChar(std::u32string_view bracket, int32_t position, std::u32string &match,
                              int32_t limit = INT32_MAX) const;
    // How far the match of a typed bracket, or of one the caret passes, is looked for: a key in
    // a very large text does not wait for a walk to its end.
    static constexpr int32_t kTypedBracketReach = 1 << 18;
    static std::u32string Reverse(std::u32string_view s);
    void HighlightClosingBlock(std::u32string_view bracket, int32_t position);
    void HighlightOpeningBlock(std::u32string_view bracket, int32_t position);
    void PaintHighlightedBlock(fw::Graphics &g);
    bool IndentLine_private(int32_t line, bool replace);
    static std::u32string indentStr(int32_t n);
    void ReindentLinesFrom(int32_t first, int32_t last);
    // Opens an undo group for re-indenting when none is open.
    void openIndentUndoGroup();
    static int32_t leadingWhitespace(std::u32string_view text);
    // The line at index after an indentation edit, its block marks set again when the edit
    // made it anew (before = the line object before the edit).
    std::shared_ptr<TextLine> remarkBlocks(int32_t index, const std::shared_ptr<TextLine> &before);

    // ---- autocomplete -----------------------------------------------------------------------
    // The run of word characters and dots around the caret (length 0 between two others).
    std::shared_ptr<TextSegment> CurrentWord() const;
    // Asks the owner for completions of the current word (not for an empty word, a lone dot or
    // a caret at the word's start); true when some came back. Replaces the current options.
    bool fetchAutocompleteOptions();
    std::shared_ptr<AutocompleteOptions> CurrentAutocompleteOptions() const { return mCurrentAutocompleteOptions; }
    // Sets the grey suggestion after the caret from fresh options (leaves it alone when there
    // are none; the caller clears it first).
    void AutocompleteEOL();
    // The key path's trigger, for every key that is neither a deletion nor a caret or scroll
    // key: while EnableAutocomplete is on and the owner handles ShouldTriggerAutocomplete,
    // fetches the options, asks the owner, and on True runs AutocompleteManual. True when the
    // key was taken (the key path then types nothing and ends as for a handled key).
    bool offerKeyToAutocomplete(const QString &key);
    // Accepts the suggestion after the caret, or opens the suggestion window at the caret.
    void AutocompleteManual();
    void AutocompleteOptionSelected(const std::u32string &option);
    void AutocompleteCancelled(bool byKey);
    // Handles a message of the open suggestion window; false when msg is not one.
    bool receiveSuggestionWindowMessage(const std::shared_ptr<Message> &msg);
    void takeFocusBack();
    // What accepting the grey suggestion inserts.
    std::u32string OptionForTrailingSuggestion;

    // ---- symbols ----------------------------------------------------------------------------
    void LineHighlighted(int32_t line);
    // VisibleLineRange's run, read in place (no shared copy): it is looked at for every line
    // coloured.
    const ModifiedLineRange &visibleLines();
    void receiveHighlighterMessage(const Message &msg);
    void LineSymbolsRemoved(const fw::Variant &lines);

    // ---- private state shared by the concerns -----------------------------------------------
    bool hasFocus = false;
    bool CaretState = false;
    std::unique_ptr<CaretBlinker> caretBlinker;
    bool mRedrawCaret = false;
    int32_t linesOnScreen = 0;
    bool loadingDocument = false;
    int32_t CurrentEventID = 0;
    int32_t mCaretline = 0;
    int32_t mSelStart = 0;
    int32_t mSelLength = 0;
    int32_t lastLongestLineLength = 0;
    double lastLongestLinePixels = 0;
    // lastLongestLinePixels is an estimate that later slices make good; a slice is waiting.
    bool longestLineEstimated = false;
    bool longestLineSliceWaiting = false;
    bool cursorIsIbeam = true;
    std::shared_ptr<DataRange> DragTextSelection;
    int32_t DragTextPos = -1;
    // Only while HandleTextDrag runs the drag (DragSource alone may outlive a drag).
    bool textDragUnderWay = false;
    bool Dragging = false;
    std::shared_ptr<CharSelection> MatchingBlockHighlight;
    int32_t blockBeginPosX = -1;
    int32_t blockBeginPosY = -1;
    std::u32string trailingSuggestion;
    bool mRedrawEverything = false;
    std::shared_ptr<fw::Dictionary> CurrentDocumentSymbols;
    std::shared_ptr<AutocompleteOptions> mCurrentAutocompleteOptions;
    double keyDownTime = 0;
    double redrawTime = 0;
    // The offset whose x vertical caret moves keep; negative = the caret position.
    int32_t desiredColumnCharPos = 0;
    // The paint pass: the selection as the last pass drew it, the gutter picture and the
    // ScrollPosition its background was last painted for.
    std::shared_ptr<CharSelection> previouslyDrawnSelection;
    // What each row drawn since the last pass over the whole control showed of its line
    // (TextLine::lookDigest), by line index: a line coloured again as it was drawn needs no
    // repaint. Forgotten when lines move.
    std::unordered_map<int32_t, uint64_t> drawnLooks;
    // The row of the line on screen shows its line as it looks now.
    bool rowShowsLineAsItIs(int32_t line) const;
    QImage Gutter;
    int32_t lastDrawnTopLine = 0;
    // What a pass draws over the whole control; when it changes, all of the control is
    // painted again.
    struct FrameLook {
        QSize size;
        Color back = 0;
        int32_t gutterWidth = 0;
        bool border = false;
        Color borderColor = 0;
        int32_t marginX = -1; // the right-margin line's x; -1 = none
        bool overlay = false;
        bool operator==(const FrameLook &) const = default;
    };
    FrameLook frameLook();
    // The screen as the passes left it: the look, the caret and the bracket mark drawn onto
    // it (empty = none), the top of the area below the last row.
    std::optional<FrameLook> drawnLook;
    QRect drawnCaret;
    QRect drawnBracket;
    int32_t drawnBelow = -1;
    // The paint event's region during a pass; without one a pass shows the whole control.
    std::optional<QRegion> eventRegion;
    QRegion passRegion;
    // What the pass under way changed on the control.
    QRegion passChanged;
    // Repaint requests waiting for the highlighter's slice; whether their release is posted.
    QRegion heldRepaint;
    bool heldRepaintPosted = false;
    // Control x of the inline suggestion drawn after the caret (trailingSuggestion).
    int32_t AutocompleteSuggestionInsertionX = 0;
    // The open suggestion window; its messages are told from the line table's and the
    // highlighter's by this sender.
    QPointer<QObject> currentSuggestionWindow;
    int32_t lastClickTicks = -1000;

private:
    // What both setText forms share: fill puts the new text into the buffer, newText gives it
    // whole (only for the undo step of a replace that keeps the history).
    void setWholeText(const std::function<std::u32string()> &newText, const std::function<void(GapBuffer &)> &fill);
    bool opened = false;
    bool closed = false;
    uint64_t textGeneration = 0;
    void newTextGeneration();

    Color mBackColor = 0x000000;
    bool mDrawFrame = false;
    Color mFrameColor = 0x000000;
    Color mCaretColor = 0x000000;
    int32_t mCaretPos = 0;
    Color mDirtylinescolor = 0xFF9999;
    bool mDisplaydirtylines = false;
    bool mDisplayInvisibleCharacters = false;
    bool mDisplayLineNumbers = false;
    bool mDisplayrightmarginmarker = false;
    bool mEnablelinefoldings = false;
    Color mGutterBackgroundColor = 0x000000;
    Color mGutterSeparationLineColor = 0x000000;
    bool mIgnorerepaint = false;
    bool mIndentVisually = false;
    bool mKeepEntireTextIndented = false;
    int32_t mLeftMarginOffset = 0;
    Color mLineNumbersColor = 0x000000;
    QString mLinenumberstextfont = QStringLiteral("System");
    int32_t mLinenumberstextsize = 9;
    bool mReadOnly = false;
    int32_t mRightmargin = 0;
    int32_t mscrollPosition = 0;
    int32_t mScrollPositionX = 0;
    std::shared_ptr<HighlightDefinition> mSyntaxDefinition;
    int32_t mTabwidth = 4;
    Color mTextColor = 0x000000;
    QString mTextFont;
    int32_t mTextHeight = 0;
    Color mTextselectioncolor = 0x000000;
    int32_t mTextSize = 0;
    bool mThickInsertionPoint = true;
    std::shared_ptr<ModifiedLineRange> mVisibleLineRange;
    int32_t mlineNumOffset = 0;
    std::map<int32_t, bool> mInvalidlines;

    std::shared_ptr<GapBuffer> mTextstorage;
    std::shared_ptr<LineManager> mLines;
    std::unique_ptr<LineHighlighter> mHighlighter;
    std::shared_ptr<ModifiedLineRangeManager> mModifiedlines;
    std::unique_ptr<UndoManager> mUndomgr;
    std::unique_ptr<CharSelectionManager> mHighlightedranges;
    std::set<int32_t> mBookmarktable;

    // The measuring picture and the painter kept open on it.
    std::unique_ptr<QImage> sharedTmpPicture;
    std::unique_ptr<QPainter> tmpPainter;
    std::unique_ptr<fw::QPainterGraphics> tmpGraphics;
    // The back buffer of the paint pass.
    QImage backBuffer;

    QPointer<QScrollBar> horizontalBar;
    QPointer<QScrollBar> verticalBar;

    static QPointer<CustomEditField> mCurrentfocusedfield;
};
