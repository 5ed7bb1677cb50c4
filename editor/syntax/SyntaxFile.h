#pragma once
// Helpers of the syntax-definition file (".lst") shared by its reader and writer
// (HighlightDefinition, HighlightContext, SymbolsDefinition).
//
// Values as the file holds them:
//   - element names compare without regard to case, attribute names exactly; an absent
//     attribute reads as "";
//   - the text of an element is the value of its first child node, unchanged; an element
//     without child nodes has no text, which fails the load;
//   - numbers (version, indent) are the leading decimal number of the text, 0 when none;
//   - colours are hexadecimal RGB digits after an optional "#"; reading stops at the first
//     other character and keeps the low 24 bits; written as "#" and upper-case digits
//     without leading zeros (#FF is blue, #0 black);
//   - bold, italic, underline: absent or empty leaves the style as it is, otherwise it is on
//     exactly for "true" in any case; written as "true" only for a style that is on.

#include "editor/model/Color.h"
#include "framework/XmlNodes.h"

#include <QString>

#include <string>

namespace syntaxFile {

// An element whose name equals name without regard to case.
bool isElementNamed(const fw::XmlNode &node, const QString &name);
// A comment, or whitespace-only text (layout standing alone in an element): not an item
// of a list.
bool isSkippedItem(const fw::XmlNode &node);

// A definition whose expressions are too large to search within a slice: refused by our
// limit rather than by the file's format.
class ExpressionTooLargeException : public fw::UnsupportedFormatException {
public:
    using fw::UnsupportedFormatException::UnsupportedFormatException;
};

// Raises ExpressionTooLargeException, with words naming where (as in "the top-level
// contexts"), when an expression of that many capture groups and characters is over
// HighlightContext::MaxGroups or MaxExpressionLength.
void checkExpressionSize(const QString &where, int groups, size_t length);

// The element's text; raises fw::UnsupportedFormatException when it has no child node.
std::u32string elementText(const fw::XmlNode &element);

// An indent as written: rounded to a whole number ("0" for zero).
QString numberText(double value);

Color readColor(const QString &value);
QString colorText(Color color);

void readStyles(const fw::XmlNode &element, bool &bold, bool &italic, bool &underline);
// Adds bold, italic, underline = "true" for the styles that are on, in that order.
void writeStyles(fw::XmlNode &element, bool bold, bool italic, bool underline);

// An element holding one text node.
fw::XmlNode textElement(const QString &name, const std::u32string &text);

// The layout step: appends to parent a text node holding a line end and level tabs, then
// node; with closing, node first gets the same text as its last child. So every element
// starts on a line of its own, and one that holds elements ends on a line of its own.
void IndentNode(fw::XmlNode &parent, fw::XmlNode node, int level, bool closing);

} // namespace syntaxFile
