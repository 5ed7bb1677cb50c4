#pragma once
// The code editor as the windows place it: a container control holding the editor
// (contentField), a vertical and a horizontal 16-px scroll bar that the editor drives once it
// opens, and the timer SelChangeDeferrer. Windows treat the container as the editor: it
// re-raises the editor's events as its own and offers the editor's methods and properties
// under the same names, forwarding each call at once and keeping no copy of any value.
//
// Opening: the editor's Open hands the bars to the editor, runs SetDefaults, and only then
// raises the container's Open to the window, so whatever the window's handler sets stays.
// The window's design values for an instance go through the forwarded setters before that.
//
// Selection changes: the editor may report several per user action (a key, a click, an
// undo); the container raises one SelChanged after the action, from a 0 ms single-shot timer.
// Changes made through the container's own SelStart and SelLength setters are raised at once,
// before the setter returns.
//
// A missing editor (deleted by its owner) makes every forwarded call raise
// fw::NilObjectException; TheEditField answers null, and HasFocus and TopInWindow still answer.
//
// The focus ring, drawn while the editor has the focus and UseFocusRing is on, is a frame
// widget beside the container in its parent, just outside the container's bounds; it is
// erased by hiding it and having the parent repaint the bounds grown by 8 px on every side.
// The windows of this program turn it off.
//
// Main thread only.

#include "editor/model/Color.h"
#include "framework/ContainerControl.h"
#include "framework/Graphics.h" // the paint events pass graphics

#include <QImage>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AutocompleteOptions;
class CustomEditField;
class CustomEditFieldPrinter;
class DocumentSymbol;
class HighlightDefinition;
class QAction;
class QMenu;
class QScrollBar;
class TextLine;
class TextPlaceholder;

namespace fw {
class Timer;
} // namespace fw

class CustomScrollableEditField : public fw::ContainerControl {
    Q_OBJECT
public:
    explicit CustomScrollableEditField(QWidget *parent = nullptr);
    ~CustomScrollableEditField() override;

    // ---- children ---------------------------------------------------------------------------
    // The editor; null once its owner deleted it.
    CustomEditField *contentField() const;
    fw::Timer *SelChangeDeferrer() const;

    // The framework's property of the container: draw a focus ring while the editor has the
    // focus. Read at each focus change and each paint of the container.
    bool UseFocusRing = true;

    // ---- events with a result or by-reference arguments (empty = not handled) ---------------
    std::function<std::shared_ptr<AutocompleteOptions>(const std::u32string &prefix)>
        AutocompleteOptionsForPrefix;
    // Declared for the window's sake; nothing raises these two.
    std::function<bool(QMenu *base, int32_t x, int32_t y)> ConstructContextualMenu;
    std::function<bool(QAction *item)> ContextualMenuAction;
    std::function<bool(const QString &key)> KeyDown;
    std::function<bool(int32_t x, int32_t y)> MouseDown;
    std::function<bool(int32_t &x, int32_t &y)> ShouldDisplaySuggestionWindowAtPos;
    std::function<bool(const QString &key, bool hasOptions)> ShouldTriggerAutocomplete;
    std::function<bool(int32_t line, Color &color)> UseBackgroundColorForLine;
    std::function<const QImage *(int32_t line)> UseBookmarkIconForLine;

    // ---- forwarded methods ------------------------------------------------------------------
    void AddBookmark(int32_t line);
    void AppendText(std::u32string_view text);
    bool CanRedo() const;
    bool CanUndo() const;
    std::shared_ptr<DocumentSymbol> CaretSymbol() const;
    int32_t CharPosAtLineNum(int32_t line) const;
    int32_t CharPosAtXY(int32_t x, int32_t y);
    void ClearBookmark(int32_t line);
    void ClearBookmarks();
    void ClearDirtyLines();
    void ClearHighlightedCharacterRanges();
    void ClearLineIcons();
    void Copy();
    std::shared_ptr<::CustomEditFieldPrinter> CustomEditFieldPrinter(fw::Graphics *g);
    std::optional<std::vector<std::shared_ptr<DocumentSymbol>>> DocumentSymbols() const;
    int32_t Find(std::u32string_view what, bool ignoreCase, bool wrap, bool redraw, int32_t start);
    void FoldAllLines();
    void FoldBlockAtCaretPos();
    std::u32string GetLine(int32_t line) const;
    // The editor has the focus: it got it last and has not lost it since.
    bool HasFocus() const;
    void HighlightCharacterRange(int32_t start, int32_t length, Color color, bool rounded);
    void Insert(int32_t offset, std::u32string_view text);
    void InvalidateAllLines();
    void InvalidateLine(int32_t line);
    bool IsDirty() const;
    int32_t LineCount() const;
    QImage LineIcon(int32_t line) const;
    void setLineIcon(int32_t line, const QImage &icon);
    int32_t LineNumAtCharPos(int32_t offset) const;
    void Paste();
    void Redo();
    void Redraw();
    void ReHighlight();
    void ReindentText();
    void ReindentText(int32_t first, int32_t last);
    void ResetUndo();
    void ResetUndoDirtyFlag();
    bool Save(const QString &path, const QString &fileType, const QString &encoding);
    // Saves with the file type "Text".
    bool Save(const QString &path, const QString &encoding);
    void SelectAll();
    void SelectLine(int32_t line, bool redraw);
    // The program's editor look and behaviour, set on the editor in a fixed order. Runs when
    // the editor opens, before the container's Open reaches the window.
    virtual void SetDefaults();
    // Gives the keyboard focus to the editor; the container never keeps it.
    void SetFocus();
    std::shared_ptr<DocumentSymbol> SymbolAtLine(int32_t line) const;
    int32_t SymbolCount() const;
    // The editor itself; null when it is gone (no exception).
    CustomEditField *TheEditField() const;
    void ToggleLineFold(int32_t line);
    // The container's top edge in the coordinates of the window that shows it.
    int32_t TopInWindow() const;
    void Undo();
    void UnfoldAllLines();
    // The y of the line's top row (top) or of its last pixel row (!top) in the editor, scroll
    // taken into account; for a line beyond the text, the bottom edge of the last row; 0 for
    // a negative line or an empty table.
    int32_t VerticalOffset(int32_t line, bool top);
    void XYAtCharPos(int32_t offset, int32_t &x, int32_t &y);

    // ---- forwarded properties ---------------------------------------------------------------
    bool AutoCloseBrackets() const;
    void setAutoCloseBrackets(bool value);
    bool AutocompleteAppliesStandardCase() const;
    void setAutocompleteAppliesStandardCase(bool value);
    bool AutoIndentNewLines() const;
    void setAutoIndentNewLines(bool value);
    bool Border() const;
    void setBorder(bool value);
    Color BorderColor() const;
    void setBorderColor(Color value);
    Color CaretColor() const;
    void setCaretColor(Color value);
    int32_t CaretPos() const;
    void setCaretPos(int32_t value);
    bool ClearHighlightedRangesOnTextChange() const;
    void setClearHighlightedRangesOnTextChange(bool value);
    Color DirtyLinesColor() const;
    void setDirtyLinesColor(Color value);
    bool DisplayDirtyLines() const;
    void setDisplayDirtyLines(bool value);
    bool DisplayInvisibleCharacters() const;
    void setDisplayInvisibleCharacters(bool value);
    bool DisplayLineNumbers() const;
    void setDisplayLineNumbers(bool value);
    bool DisplayRightMarginMarker() const;
    void setDisplayRightMarginMarker(bool value);
    bool EnableAutocomplete() const;
    void setEnableAutocomplete(bool value);
    bool EnableLineFoldings() const;
    void setEnableLineFoldings(bool value);
    Color GutterBackgroundColor() const;
    void setGutterBackgroundColor(Color value);
    Color GutterSeparationLineColor() const;
    void setGutterSeparationLineColor(Color value);
    int32_t GutterWidth() const;
    bool HighlightMatchingBrackets() const;
    void setHighlightMatchingBrackets(bool value);
    int32_t HighlightMatchingBracketsMode() const;
    void setHighlightMatchingBracketsMode(int32_t value);
    int32_t LeftMarginOffset() const;
    void setLeftMarginOffset(int32_t value);
    Color LineNumbersColor() const;
    void setLineNumbersColor(Color value);
    QString LineNumbersTextFont() const;
    void setLineNumbersTextFont(const QString &value);
    int32_t LineNumbersTextSize() const;
    void setLineNumbersTextSize(int32_t value);
    int32_t MaxVisibleLines() const;
    // The editor's RightScrollMargin, under the name the windows know.
    int32_t RighScrollMargin() const;
    void setRighScrollMargin(int32_t value);
    int32_t RightMarginAtPixel() const;
    void setRightMarginAtPixel(int32_t value);
    int32_t ScrollPosition() const;
    void setScrollPosition(int32_t value);
    int32_t ScrollPositionX() const;
    void setScrollPositionX(int32_t value);
    // Both setters raise SelChanged at once, before they return, when the selection changes.
    int32_t SelLength() const;
    void setSelLength(int32_t value);
    int32_t SelStart() const;
    void setSelStart(int32_t value);
    std::u32string SelText() const;
    void setSelText(std::u32string_view text);
    QString Stats() const;
    std::shared_ptr<HighlightDefinition> SyntaxDefinition() const;
    void setSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition);
    int32_t TabWidth() const;
    void setTabWidth(int32_t value);
    std::u32string Text() const;
    void setText(std::u32string_view text);
    Color TextColor() const;
    void setTextColor(Color value);
    QString TextFont() const;
    void setTextFont(const QString &name);
    int32_t TextHeight() const;
    void setTextHeight(int32_t value);
    int32_t TextLength() const;
    Color TextSelectionColor() const;
    void setTextSelectionColor(Color value);
    int32_t TextSize() const;
    void setTextSize(int32_t value);
    bool ThickInsertionPoint() const;
    void setThickInsertionPoint(bool value);

signals:
    // Open (the base class's signal) is raised once, from the editor's opening.
    void BlockCharsMatched(const std::u32string &opening, int32_t openingOffset, const std::u32string &closing,
                           int32_t closingOffset);
    void Close();
    void DragExit();
    // Declared for the window's sake; the editor never raises the event it would relay.
    void EnableMenuItems();
    void GotFocus();
    void GutterClicked(int32_t line, int32_t x, int32_t y);
    void HighlightingComplete();
    void HorizontalScrollValueChanged();
    void KeyUp(const QString &key);
    void LineCountChanged(int32_t count);
    void LostFocus();
    void MaxLineLengthChanged(float width);
    void MouseEnter();
    void MouseExit();
    void MouseMove(int32_t x, int32_t y);
    void MouseUp(int32_t x, int32_t y);
    void PaintAboveLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width, int32_t height);
    void PaintBelowLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width, int32_t height);
    void PaintOver(fw::Graphics *g);
    void PlaceholderSelected(int32_t line, const std::u32string &label);
    void ScrollValuesChanged();
    void SelChanged();
    void TextChanged();
    void TextInserted(int32_t offset, const std::u32string &text);
    void TextRemoved(int32_t offset, const std::u32string &text);
    void VerticalScrollValueChanged();

protected:
    // The container's own framework events do nothing and reach no window; the editor's
    // opening raises Open.
    void Event_Open() override {}
    void paintEvent(QPaintEvent *event) override;
    // A press, the wheel or a contextual click on the container's own area (the empty corner)
    // does nothing and goes no further.
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QScrollBar *vScrollBar() const;
    QScrollBar *hScrollBar() const;
    // contentField, or NilObjectException.
    CustomEditField &editor() const;

    // The editor's design values inside the container.
    static void applyEditorDesignValues(CustomEditField &field);
    void connectEditor(CustomEditField *field);

    // ---- relays of the editor's events ------------------------------------------------------
    void contentField_TextChanged();
    void contentField_SelChanged(int32_t line, int32_t column, int32_t length);
    bool contentField_UseBackgroundColorForLine(int32_t line, Color &color);
    void contentField_GotFocus();
    void contentField_LostFocus();
    void contentField_Open();
    void contentField_EnableMenuItems();
    bool contentField_KeyDown(const QString &key);
    std::shared_ptr<AutocompleteOptions> contentField_AutocompleteOptionsForPrefix(const std::u32string &prefix);
    void contentField_Close();
    void contentField_HighlightingComplete();
    void contentField_LineCountChanged(int32_t count);
    void contentField_MaxLineLengthChanged(float width);
    bool contentField_MouseDown(int32_t x, int32_t y);
    void contentField_MouseMove(int32_t x, int32_t y);
    void contentField_MouseUp(int32_t x, int32_t y);
    void contentField_ScrollValuesChanged();
    bool contentField_ShouldTriggerAutocomplete(const QString &key, bool hasOptions);
    void contentField_TextInserted(int32_t offset, const std::u32string &text);
    void contentField_TextRemoved(int32_t offset, const std::u32string &text);
    void contentField_PaintAboveLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
    void contentField_PaintBelowLine(int32_t line, fw::Graphics *g, int32_t x, int32_t y, int32_t width,
                                     int32_t height);
    void contentField_PaintOver(fw::Graphics *g);
    void contentField_VerticalScrollValueChanged();
    void contentField_HorizontalScrollValueChanged();
    const QImage *contentField_UseBookmarkIconForLine(int32_t line);
    void contentField_GutterClicked(int32_t line, int32_t x, int32_t y);
    void contentField_BlockCharsMatched(const std::u32string &opening, int32_t openingOffset,
                                        const std::u32string &closing, int32_t closingOffset);
    void contentField_PlaceholderSelected(const std::u32string &label, int32_t line,
                                          const std::shared_ptr<TextLine> &lineObject,
                                          const std::shared_ptr<TextPlaceholder> &placeholder, bool byDoubleClick);
    void contentField_DragExit();
    void contentField_KeyUp(const QString &key);
    void contentField_MouseEnter();
    void contentField_MouseExit();
    bool contentField_ShouldDisplaySuggestionWindowAtPos(int32_t &x, int32_t &y);
    bool contentField_ConstructContextualMenu(QMenu *base, int32_t x, int32_t y);

    void vScrollBar_ValueChanged(int value);
    void hScrollBar_ValueChanged(int value);
    void SelChangeDeferrer_Action();

    // ---- focus ring -------------------------------------------------------------------------
    void updateFocusRing();
    bool drawFocusRing(bool hasFocus);

    bool mHadFocus = false;
    bool mHasFocus = false;
    bool mSettingSelection = false;
    QPointer<QWidget> focusRing;
};
