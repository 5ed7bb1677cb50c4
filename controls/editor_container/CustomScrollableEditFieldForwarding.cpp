// The editor's methods and properties offered by the container: each call fetches the editor
// anew and passes arguments and results through unchanged. A missing editor raises
// NilObjectException (editor()).

#include "controls/editor_container/CustomScrollableEditField.h"

#include "editor/field/CustomEditField.h"
#include "editor/field/CustomEditFieldPrinter.h"
#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightDefinition.h"

// ---- methods ------------------------------------------------------------------------------------

void CustomScrollableEditField::AddBookmark(int32_t line) { editor().AddBookmark(line); }
// The text is only borrowed: the characters behind the view must stay alive until the call
// returns, and the container keeps no copy of them.
void CustomScrollableEditField::AppendText(std::u32string_view text) { editor().AppendText(text); }
bool CustomScrollableEditField::CanRedo() const { return editor().CanRedo(); }
bool CustomScrollableEditField::CanUndo() const { return editor().CanUndo(); }
// The pointer comes back just as the editor gives it, so test it for null before use. While a
// caller holds it, the symbol object stays alive whatever the editor does with its own references.
std::shared_ptr<DocumentSymbol> CustomScrollableEditField::CaretSymbol() const { return editor().CaretSymbol(); }
int32_t CustomScrollableEditField::CharPosAtLineNum(int32_t line) const { return editor().CharPosAtLineNum(line); }
// The coordinates are neither shifted nor scaled on the way, so the caller must supply them in the
// form the editor's CharPosAtXY expects; the container's own position is not allowed for here.
int32_t CustomScrollableEditField::CharPosAtXY(int32_t x, int32_t y) { return editor().CharPosAtXY(x, y); }
void CustomScrollableEditField::ClearBookmark(int32_t line) { editor().ClearBookmark(line); }
void CustomScrollableEditField::ClearBookmarks() { editor().ClearBookmarks(); }
void CustomScrollableEditField::ClearDirtyLines() { editor().ClearDirtyLines(); }
void CustomScrollableEditField::ClearHighlightedCharacterRanges() { editor().ClearHighlightedCharacterRanges(); }
void CustomScrollableEditField::ClearLineIcons() { editor().ClearLineIcons(); }
void CustomScrollableEditField::Copy() { editor().Copy(); }

// The method bears the same name as the class it returns. The leading :: picks the class at global
// scope, whatever the method's name hides. The Graphics pointer is handed on without a null check,
// and the container neither keeps nor deletes it.
std::shared_ptr<::CustomEditFieldPrinter> CustomScrollableEditField::CustomEditFieldPrinter(fw::Graphics *g)
{
    return editor().CustomEditFieldPrinter(g);
}

// No value and an empty list are two different answers, and both are passed on, so test the
// optional before reading the vector. The vector belongs to the caller, but its elements are
// shared pointers to the same symbol objects.
std::optional<std::vector<std::shared_ptr<DocumentSymbol>>> CustomScrollableEditField::DocumentSymbols() const
{
    return editor().DocumentSymbols();
}

// Three bools stand side by side, so swapping two of them still compiles. Keep this order in step
// with the editor's: Find(U"a", true, false, true, 0) ignores case, does not wrap, redraws and
// starts at 0.
int32_t CustomScrollableEditField::Find(std::u32string_view what, bool ignoreCase, bool wrap, bool redraw,
                                        int32_t start)
{
    return editor().Find(what, ignoreCase, wrap, redraw, start);
}

void CustomScrollableEditField::FoldAllLines() { editor().FoldAllLines(); }
void CustomScrollableEditField::FoldBlockAtCaretPos() { editor().FoldBlockAtCaretPos(); }
std::u32string CustomScrollableEditField::GetLine(int32_t line) const { return editor().GetLine(line); }

// Both start and length are int32_t and go on unchecked, so a swapped pair compiles without
// complaint and reaches the editor as it is.
void CustomScrollableEditField::HighlightCharacterRange(int32_t start, int32_t length, Color color, bool rounded)
{
    editor().HighlightCharacterRange(start, length, color, rounded);
}

// The offset comes before the text and is not clamped here; a negative one, or one past the end,
// is left to the editor.
void CustomScrollableEditField::Insert(int32_t offset, std::u32string_view text) { editor().Insert(offset, text); }
void CustomScrollableEditField::InvalidateAllLines() { editor().InvalidateAllLines(); }
void CustomScrollableEditField::InvalidateLine(int32_t line) { editor().InvalidateLine(line); }
bool CustomScrollableEditField::IsDirty() const { return editor().IsDirty(); }
int32_t CustomScrollableEditField::LineCount() const { return editor().LineCount(); }
// QImage is implicitly shared, so returning it by value is cheap, and painting on the returned
// image detaches it. To change the icon of a line, pass the new image to setLineIcon.
QImage CustomScrollableEditField::LineIcon(int32_t line) const { return editor().LineIcon(line); }
void CustomScrollableEditField::setLineIcon(int32_t line, const QImage &icon) { editor().setLineIcon(line, icon); }
// Takes a character offset and yields a line number, the reverse of CharPosAtLineNum. Both are
// plain int32_t, so the compiler will not catch one used for the other.
int32_t CustomScrollableEditField::LineNumAtCharPos(int32_t offset) const { return editor().LineNumAtCharPos(offset); }
void CustomScrollableEditField::Paste() { editor().Paste(); }
// CanRedo is not asked first, so a call with nothing to redo still reaches the editor. Undo is
// forwarded in the same way, without a look at CanUndo.
void CustomScrollableEditField::Redo() { editor().Redo(); }
void CustomScrollableEditField::Redraw() { editor().Redraw(); }
void CustomScrollableEditField::ReHighlight() { editor().ReHighlight(); }
void CustomScrollableEditField::ReindentText() { editor().ReindentText(); }
// This overload limits the work to the lines given by first and last. Their order is not checked
// or corrected here, nor are they compared with LineCount.
void CustomScrollableEditField::ReindentText(int32_t first, int32_t last) { editor().ReindentText(first, last); }
void CustomScrollableEditField::ResetUndo() { editor().ResetUndo(); }
void CustomScrollableEditField::ResetUndoDirtyFlag() { editor().ResetUndoDirtyFlag(); }

// The editor's bool is the only result handed back, so a caller that ignores it does not learn of
// a save reported as false.
bool CustomScrollableEditField::Save(const QString &path, const QString &fileType, const QString &encoding)
{
    return editor().Save(path, fileType, encoding);
}

// Shorthand for the form above with the file type fixed to "Text". The second argument is the
// encoding here but the file type there: Save(path, "UTF-8") reaches the editor as path, "Text",
// "UTF-8".
bool CustomScrollableEditField::Save(const QString &path, const QString &encoding)
{
    return editor().Save(path, QStringLiteral("Text"), encoding);
}

void CustomScrollableEditField::SelectAll() { editor().SelectAll(); }
void CustomScrollableEditField::SelectLine(int32_t line, bool redraw) { editor().SelectLine(line, redraw); }
std::shared_ptr<DocumentSymbol> CustomScrollableEditField::SymbolAtLine(int32_t line) const { return editor().SymbolAtLine(line); }
// Gives the number alone, where DocumentSymbols hands the caller a whole vector.
int32_t CustomScrollableEditField::SymbolCount() const { return editor().SymbolCount(); }
void CustomScrollableEditField::ToggleLineFold(int32_t line) { editor().ToggleLineFold(line); }
void CustomScrollableEditField::Undo() { editor().Undo(); }
void CustomScrollableEditField::UnfoldAllLines() { editor().UnfoldAllLines(); }

// The results go through the two references straight into the caller's variables. With no editor
// the exception comes before the inner call, so x and y keep their old values.
void CustomScrollableEditField::XYAtCharPos(int32_t offset, int32_t &x, int32_t &y)
{
    editor().XYAtCharPos(offset, x, y);
}

// ---- properties ---------------------------------------------------------------------------------

bool CustomScrollableEditField::AutoCloseBrackets() const { return editor().AutoCloseBrackets; }
// Assigns a member of the editor directly, where setBorder and its like call a setter. Nothing in
// this forward asks for a repaint, and the same holds for the other properties written with an
// equals sign.
void CustomScrollableEditField::setAutoCloseBrackets(bool value) { editor().AutoCloseBrackets = value; }
bool CustomScrollableEditField::AutocompleteAppliesStandardCase() const { return editor().AutocompleteAppliesStandardCase; }
void CustomScrollableEditField::setAutocompleteAppliesStandardCase(bool value) { editor().AutocompleteAppliesStandardCase = value; }
bool CustomScrollableEditField::AutoIndentNewLines() const { return editor().AutoIndentNewLines; }
void CustomScrollableEditField::setAutoIndentNewLines(bool value) { editor().AutoIndentNewLines = value; }
bool CustomScrollableEditField::Border() const { return editor().Border(); }
// The border meant is the editor's; the container's own frame is not touched.
void CustomScrollableEditField::setBorder(bool value) { editor().setBorder(value); }
Color CustomScrollableEditField::BorderColor() const { return editor().BorderColor(); }
void CustomScrollableEditField::setBorderColor(Color value) { editor().setBorderColor(value); }
Color CustomScrollableEditField::CaretColor() const { return editor().CaretColor(); }
void CustomScrollableEditField::setCaretColor(Color value) { editor().setCaretColor(value); }
int32_t CustomScrollableEditField::CaretPos() const { return editor().CaretPos(); }
// The position is not compared with TextLength here, so an offset outside the text arrives at the
// editor unclamped.
void CustomScrollableEditField::setCaretPos(int32_t value) { editor().setCaretPos(value); }
bool CustomScrollableEditField::ClearHighlightedRangesOnTextChange() const { return editor().ClearHighlightedRangesOnTextChange; }
void CustomScrollableEditField::setClearHighlightedRangesOnTextChange(bool value) { editor().ClearHighlightedRangesOnTextChange = value; }
Color CustomScrollableEditField::DirtyLinesColor() const { return editor().DirtyLinesColor(); }
void CustomScrollableEditField::setDirtyLinesColor(Color value) { editor().setDirtyLinesColor(value); }
bool CustomScrollableEditField::DisplayDirtyLines() const { return editor().DisplayDirtyLines(); }
void CustomScrollableEditField::setDisplayDirtyLines(bool value) { editor().setDisplayDirtyLines(value); }
bool CustomScrollableEditField::DisplayInvisibleCharacters() const { return editor().DisplayInvisibleCharacters(); }
void CustomScrollableEditField::setDisplayInvisibleCharacters(bool value) { editor().setDisplayInvisibleCharacters(value); }
bool CustomScrollableEditField::DisplayLineNumbers() const { return editor().DisplayLineNumbers(); }
void CustomScrollableEditField::setDisplayLineNumbers(bool value) { editor().setDisplayLineNumbers(value); }
bool CustomScrollableEditField::DisplayRightMarginMarker() const { return editor().DisplayRightMarginMarker(); }
void CustomScrollableEditField::setDisplayRightMarginMarker(bool value) { editor().setDisplayRightMarginMarker(value); }
bool CustomScrollableEditField::EnableAutocomplete() const { return editor().EnableAutocomplete; }
void CustomScrollableEditField::setEnableAutocomplete(bool value) { editor().EnableAutocomplete = value; }
bool CustomScrollableEditField::EnableLineFoldings() const { return editor().EnableLineFoldings(); }
void CustomScrollableEditField::setEnableLineFoldings(bool value) { editor().setEnableLineFoldings(value); }
Color CustomScrollableEditField::GutterBackgroundColor() const { return editor().GutterBackgroundColor(); }
void CustomScrollableEditField::setGutterBackgroundColor(Color value) { editor().setGutterBackgroundColor(value); }
Color CustomScrollableEditField::GutterSeparationLineColor() const { return editor().GutterSeparationLineColor(); }
void CustomScrollableEditField::setGutterSeparationLineColor(Color value) { editor().setGutterSeparationLineColor(value); }
// Offered for reading only, as are MaxVisibleLines, SelLength, SelStart, Stats and TextLength:
// none of them has a setter among these forwards.
int32_t CustomScrollableEditField::GutterWidth() const { return editor().GutterWidth(); }
bool CustomScrollableEditField::HighlightMatchingBrackets() const { return editor().HighlightMatchingBrackets; }
void CustomScrollableEditField::setHighlightMatchingBrackets(bool value) { editor().HighlightMatchingBrackets = value; }
int32_t CustomScrollableEditField::HighlightMatchingBracketsMode() const { return editor().HighlightMatchingBracketsMode; }
// A member apart from HighlightMatchingBrackets: setting the mode does not switch the bool on or
// off, and the number is stored without a range check.
void CustomScrollableEditField::setHighlightMatchingBracketsMode(int32_t value) { editor().HighlightMatchingBracketsMode = value; }
int32_t CustomScrollableEditField::LeftMarginOffset() const { return editor().LeftMarginOffset(); }
void CustomScrollableEditField::setLeftMarginOffset(int32_t value) { editor().setLeftMarginOffset(value); }
Color CustomScrollableEditField::LineNumbersColor() const { return editor().LineNumbersColor(); }
void CustomScrollableEditField::setLineNumbersColor(Color value) { editor().setLineNumbersColor(value); }
QString CustomScrollableEditField::LineNumbersTextFont() const { return editor().LineNumbersTextFont(); }
void CustomScrollableEditField::setLineNumbersTextFont(const QString &value) { editor().setLineNumbersTextFont(value); }
int32_t CustomScrollableEditField::LineNumbersTextSize() const { return editor().LineNumbersTextSize(); }
void CustomScrollableEditField::setLineNumbersTextSize(int32_t value) { editor().setLineNumbersTextSize(value); }
int32_t CustomScrollableEditField::MaxVisibleLines() const { return editor().MaxVisibleLines(); }
// The container's property is spelt Righ and the editor's member Right. Callers of the container
// depend on the first spelling, so a rename has to cover the declaration, both accessors and their
// users.
int32_t CustomScrollableEditField::RighScrollMargin() const { return editor().RightScrollMargin; }
void CustomScrollableEditField::setRighScrollMargin(int32_t value) { editor().RightScrollMargin = value; }
int32_t CustomScrollableEditField::RightMarginAtPixel() const { return editor().RightMarginAtPixel(); }
void CustomScrollableEditField::setRightMarginAtPixel(int32_t value) { editor().setRightMarginAtPixel(value); }
int32_t CustomScrollableEditField::ScrollPosition() const { return editor().ScrollPosition(); }
// Reading the position, adding to it and setting it again takes two separate fetches of the
// editor, and either one can raise the exception.
void CustomScrollableEditField::setScrollPosition(int32_t value) { editor().setScrollPosition(value); }
int32_t CustomScrollableEditField::ScrollPositionX() const { return editor().ScrollPositionX(); }
void CustomScrollableEditField::setScrollPositionX(int32_t value) { editor().setScrollPositionX(value); }
int32_t CustomScrollableEditField::SelLength() const { return editor().SelLength(); }
int32_t CustomScrollableEditField::SelStart() const { return editor().SelStart(); }
std::u32string CustomScrollableEditField::SelText() const { return editor().SelText(); }
// Passing a temporary works, as in setSelText(SelText()): the string returned by the getter lives
// until the whole expression ends, so the view stays valid throughout the call.
void CustomScrollableEditField::setSelText(std::u32string_view text) { editor().setSelText(text); }
QString CustomScrollableEditField::Stats() const { return editor().Stats(); }
std::shared_ptr<HighlightDefinition> CustomScrollableEditField::SyntaxDefinition() const { return editor().SyntaxDefinition(); }

// The parameter is the container's own copy of the pointer, so moving it on saves a reference
// count change and leaves a pointer the caller passed by name intact. A null definition is not
// filtered out here.
void CustomScrollableEditField::setSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition)
{
    editor().setSyntaxDefinition(std::move(definition));
}

int32_t CustomScrollableEditField::TabWidth() const { return editor().TabWidth(); }
void CustomScrollableEditField::setTabWidth(int32_t value) { editor().setTabWidth(value); }
// The caller receives a string of its own; edits to it reach the editor only through setText. When
// just the length is needed, TextLength spares the caller that string.
std::u32string CustomScrollableEditField::Text() const { return editor().Text(); }
void CustomScrollableEditField::setText(std::u32string_view text) { editor().setText(text); }
Color CustomScrollableEditField::TextColor() const { return editor().TextColor(); }
void CustomScrollableEditField::setTextColor(Color value) { editor().setTextColor(value); }
QString CustomScrollableEditField::TextFont() const { return editor().TextFont(); }
void CustomScrollableEditField::setTextFont(const QString &name) { editor().setTextFont(name); }
int32_t CustomScrollableEditField::TextHeight() const { return editor().TextHeight(); }
// Set separately from TextSize: neither forward adjusts the other value, so a caller wanting both
// changed must make both calls.
void CustomScrollableEditField::setTextHeight(int32_t value) { editor().setTextHeight(value); }
int32_t CustomScrollableEditField::TextLength() const { return editor().TextLength(); }
Color CustomScrollableEditField::TextSelectionColor() const { return editor().TextSelectionColor(); }
void CustomScrollableEditField::setTextSelectionColor(Color value) { editor().setTextSelectionColor(value); }
int32_t CustomScrollableEditField::TextSize() const { return editor().TextSize(); }
void CustomScrollableEditField::setTextSize(int32_t value) { editor().setTextSize(value); }
bool CustomScrollableEditField::ThickInsertionPoint() const { return editor().ThickInsertionPoint(); }
void CustomScrollableEditField::setThickInsertionPoint(bool value) { editor().setThickInsertionPoint(value); }
