#pragma once
// A small XML node tree. Reading (parseXml, over QXmlStreamReader) keeps the nodes the way
// the program's file readers expect them (Qt's DOM differs on two points):
//   - The XML declaration is not a node. Comments, processing instructions and a document
//     type declaration before the root element are children of the document, in order.
//   - Whitespace-only text between elements is not a node, so indentation does not matter;
//     whitespace-only text that is the whole content of an element is kept, so
//     <string> </string> holds one text node " ".
// Text runs next to each other become one text node; a CDATA section is a node of its own.
// Entities are resolved; nothing is trimmed. Elements nested deeper than kMaxXmlDepth (or the
// limit a reader gives) are refused while reading, so no reader of the tree recurses deeper than that; a tree of any
// depth (one built in code) is destroyed without recursion.
//
// Writing (writeXml) puts out exactly the nodes of the tree, attributes in their order (Qt's
// DOM writes attributes in hash order), and no whitespace of its own: layout is the caller's
// text nodes.

#include "framework/Exception.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace fw {

struct XmlNode {
    enum class Type { Document, Element, Text, CData, Comment, ProcessingInstruction, DocumentType };

    Type type = Type::Document;
    // An element's or processing instruction's name as written (prefix included);
    // "#text", "#cdata-section", "#comment", "#document", "#doctype" for the others.
    QString name;
    // The text of a text, CDATA or comment node, a processing instruction's data, a
    // document type declaration's text; empty for elements and the document.
    QString value;
    QList<std::pair<QString, QString>> attributes; // in document order

    QList<XmlNode> children;

    XmlNode() = default;
    XmlNode(const XmlNode &) = default;
    XmlNode(XmlNode &&) noexcept = default;
    XmlNode &operator=(const XmlNode &) = default;
    XmlNode &operator=(XmlNode &&) noexcept = default;
    // Takes the subtree apart level by level: no recursion whatever its depth.
    ~XmlNode();

    static XmlNode element(const QString &elementName);
    static XmlNode text(const QString &textValue);

    bool isElement() const { return type == Type::Element; }
    // A text node of spaces, tabs and line ends only: the layout a writer puts between elements.
    bool isLayoutText() const;
    // Sets the attribute, keeping its place when it is there already.
    void setAttribute(const QString &attributeName, const QString &attributeValue);
    // The attribute's value, matched by exact name; empty when absent.
    QString attribute(const QString &attributeName) const;
    // Whether the attribute is present.
    bool hasAttribute(const QString &attributeName) const;
};

// The deepest nesting of elements parseXml accepts (the root element is depth 1).
constexpr int kMaxXmlDepth = 256;

// Raised by parseXml for elements nested deeper than its limit; caught as any other
// UnsupportedFormatException, and reported as one.
class XmlTooDeepException : public UnsupportedFormatException {
public:
    using UnsupportedFormatException::UnsupportedFormatException;
};

// Parses a whole document; the result is the document node. Text that is not well-formed
// XML, or elements nested deeper than maxDepth, raise UnsupportedFormatException with
// the parser's message and position (XmlTooDeepException for the depth).
XmlNode parseXml(const QString &text, int maxDepth = kMaxXmlDepth);
// The same over the document's bytes, read in the encoding its declaration (or byte order
// mark) names, UTF-8 when it names none. An encoding the platform cannot decode is an error
// like any other.
XmlNode parseXml(const QByteArray &bytes, int maxDepth = kMaxXmlDepth);

// The node as XML text, without a declaration. In text "&", "<" and ">" are escaped, and CR
// as a character reference so that it survives reading; in attribute values also the quote,
// tab, LF and CR. A character that XML cannot hold (a control character other than tab, LF
// and CR, a lone surrogate, U+FFFE, U+FFFF), and an element or attribute name that is no XML
// name (the empty one included), raise UnsupportedFormatException.
QString writeXml(const XmlNode &node);

} // namespace fw
