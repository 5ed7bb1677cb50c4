/*
 * Turns XML text into a tree of XmlNode values and writes such a tree back as text. Both parseXml
 * overloads hand a QXmlStreamReader to parse(), which keeps the open elements on an explicit stack
 * and moves each one into its parent at its end tag; writeXml walks the finished tree recursively.
 * Malformed input, an invalid element or attribute name, and a character that escaping cannot
 * express end in an exception rather than a partial result. The XML declaration and blank text
 * between nodes are not kept in the tree, so the written text has neither.
 */
#include "framework/XmlNodes.h"

#include "framework/Exception.h"

#include <QXmlStreamReader>

namespace fw {

namespace {

bool isXmlWhitespace(const QString &text)
{
    for (QChar c : text)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

// Whitespace-only text beside other nodes is layout, not content.
void dropLayoutText(XmlNode &element)
{
    // An element whose children are all blank text keeps them: one holding just a space still has
    // it afterwards. With a child element between two spaces, both spaces go and the child stays.
    // CData counts as another node and is not removed, even when blank.
    bool onlyText = true;
    for (const XmlNode &child : element.children)
        if (child.type != XmlNode::Type::Text || !isXmlWhitespace(child.value))
            onlyText = false;
    if (onlyText)
        return;
    element.children.removeIf([](const XmlNode &child) {
        return child.type == XmlNode::Type::Text && isXmlWhitespace(child.value);
    });
}

XmlNode leaf(XmlNode::Type type, const QString &name, const QString &value)
{
    XmlNode node;
    node.type = type;
    node.name = name;
    node.value = value;
    return node;
}

// XML's Name production (XML 1.0, fifth edition).
bool isNameStart(char32_t c)
{
    return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || c == U'_' || c == U':'
        || (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF)
        || (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D)
        || (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF)
        || (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(char32_t c)
{
    return isNameStart(c) || c == U'-' || c == U'.' || (c >= U'0' && c <= U'9') || c == 0xB7
        || (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A name the text could not be read back with (an empty one included) is refused.
void checkName(const QString &name)
{
    // Checked as UTF-32 so that a character stored as two QChar units is tested as one code point.
    const std::u32string codes = name.toStdU32String();
    bool valid = !codes.empty() && isNameStart(codes.front());
    for (std::size_t i = 1; valid && i < codes.size(); ++i)
        valid = isNameChar(codes[i]);
    if (!valid)
        throw UnsupportedFormatException(QStringLiteral("\"%1\" is not a valid XML name.").arg(name));
}

// Escapes one text or attribute value; see writeXml.
void appendEscaped(QString &out, const QString &value, bool inAttribute)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const char16_t u = c.unicode();
        // A valid surrogate pair is copied whole here, so the surrogate test further down sees
        // lone halves only. The ++i consumes the second half.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        switch (u) {
        case u'&': out += QLatin1String("&amp;"); continue;
        case u'<': out += QLatin1String("&lt;"); continue;
        case u'>': out += QLatin1String("&gt;"); continue;
        // A parser turns a literal carriage return into a line feed, so it goes out as a character
        // reference to survive reading.
        case u'\r': out += QLatin1String("&#13;"); continue;
        default: break;
        }
        // Attribute values need more: a quote would end the value, and a parser normalises literal
        // tabs and line feeds to spaces. In element text these three stay as they are.
        if (inAttribute) {
            switch (u) {
            case u'"': out += QLatin1String("&quot;"); continue;
            case u'\t': out += QLatin1String("&#9;"); continue;
            case u'\n': out += QLatin1String("&#10;"); continue;
            default: break;
            }
        }
        // XML 1.0 has no way to write these characters, not even as references, so the value is
        // refused instead of losing them.
        if ((u < 0x20 && u != u'\t' && u != u'\n') || c.isSurrogate() || u == 0xFFFE || u == 0xFFFF)
            throw UnsupportedFormatException(
                QStringLiteral("The character U+%1 cannot be written in XML.").arg(int(u), 4, 16, QLatin1Char('0')));
        out += c;
    }
}

// Appends node and its subtree in document order. An exception from checkName or appendEscaped
// leaves out half written, so a caller must discard it, as writeXml does with its local string.
void write(QString &out, const XmlNode &node)
{
    switch (node.type) {
    case XmlNode::Type::Document:
        for (const XmlNode &child : node.children)
            write(out, child);
        break;
    case XmlNode::Type::Element:
        checkName(node.name);
        out += QLatin1Char('<') + node.name;
        for (const auto &[key, value] : node.attributes) {
            checkName(key);
            out += QLatin1Char(' ') + key + QLatin1String("=\"");
            appendEscaped(out, value, true);
            out += QLatin1Char('"');
        }
        if (node.children.isEmpty()) {
            out += QLatin1String("/>");
            break;
        }
        out += QLatin1Char('>');
        for (const XmlNode &child : node.children)
            write(out, child);
        out += QLatin1String("</") + node.name + QLatin1Char('>');
        break;
    case XmlNode::Type::Text:
        appendEscaped(out, node.value, false);
        break;
    case XmlNode::Type::CData:
        // A section cannot contain its own terminator, so a value holding one is split after the
        // two brackets: a]]>b becomes one section with a]] and a second with >b. The copy is
        // needed because replace changes the string in place.
        out += QLatin1String("<![CDATA[")
            + QString(node.value).replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"))
            + QLatin1String("]]>");
        break;
    case XmlNode::Type::Comment:
        out += QLatin1String("<!--") + node.value + QLatin1String("-->");
        break;
    case XmlNode::Type::ProcessingInstruction:
        out += QLatin1String("<?") + node.name;
        if (!node.value.isEmpty())
            out += QLatin1Char(' ') + node.value;
        out += QLatin1String("?>");
        break;
    case XmlNode::Type::DocumentType:
        // The value is the whole declaration as parse() took it from the reader, delimiters
        // included, so it is written unchanged.
        out += node.value;
        break;
    }
}

} // namespace

// Takes the tree apart with a work list instead of nested destructor calls, whose depth would
// follow that of the tree and could exhaust the stack.
XmlNode::~XmlNode()
{
    // Children shared with a copy belong to that copy too: its last owner takes them apart.
    if (children.isEmpty() || !children.isDetached())
        return;
    QList<XmlNode> pending;
    pending.swap(children);
    while (!pending.isEmpty()) {
        XmlNode node = std::move(pending.last());
        pending.removeLast();
        if (!node.children.isEmpty() && node.children.isDetached()) {
            for (XmlNode &child : node.children)
                pending.append(std::move(child));
        }
        // node goes here with nothing left below it (or only a shared list to let go of).
    }
}

XmlNode XmlNode::element(const QString &elementName)
{
    XmlNode node;
    node.type = Type::Element;
    node.name = elementName;
    return node;
}

XmlNode XmlNode::text(const QString &textValue)
{
    return leaf(Type::Text, QStringLiteral("#text"), textValue);
}

void XmlNode::setAttribute(const QString &attributeName, const QString &attributeValue)
{
    // Replacing keeps the attribute's position, which is the order in which write() puts
    // attributes out. Names are compared exactly, prefix and case included.
    for (auto &entry : attributes) {
        if (entry.first == attributeName) {
            entry.second = attributeValue;
            return;
        }
    }
    attributes.append({attributeName, attributeValue});
}

// An absent attribute and one with an empty value both read as an empty string; hasAttribute tells
// them apart.
QString XmlNode::attribute(const QString &attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return value;
    return {};
}

bool XmlNode::isLayoutText() const
{
    if (type != Type::Text)
        return false;
    for (QChar c : value)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

bool XmlNode::hasAttribute(const QString &attributeName) const
{
    for (const auto &entry : attributes)
        if (entry.first == attributeName)
            return true;
    return false;
}

namespace {

XmlNode parse(QXmlStreamReader &reader, int maxDepth)
{
    // Prefixes stay part of the names and namespace declarations arrive as ordinary attributes, so
    // write() can put both back without tracking namespaces.
    reader.setNamespaceProcessing(false);

    XmlNode document;
    document.name = QStringLiteral("#document");
    // The open elements, innermost last; the document at the bottom. Children are moved
    // into their parent when they end, so no pointer into a growing list is kept.
    QList<XmlNode> open;
    open.append(std::move(document));

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            // The stack includes the document: with maxDepth 2, the start of a second-level
            // element finds two entries and passes, while a third level finds three and throws.
            if (open.size() > maxDepth) // the document node and maxDepth elements
                throw XmlTooDeepException(QStringLiteral("Elements nested deeper than %1 at line %2, column %3")
                                                     .arg(maxDepth)
                                                     .arg(reader.lineNumber())
                                                     .arg(reader.columnNumber()));
            XmlNode element;
            element.type = XmlNode::Type::Element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.append(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement: {
            // Once the element is taken off, the last entry is its parent. Blank text can be
            // judged only now, when all the children are known.
            XmlNode element = open.takeLast();
            dropLayoutText(element);
            open.last().children.append(std::move(element));
            break;
        }
        case QXmlStreamReader::Characters: {
            if (open.size() == 1)
                break; // only whitespace can stand outside the root
            XmlNode &parent = open.last();
            if (reader.isCDATA()) {
                parent.children.append(leaf(XmlNode::Type::CData, QStringLiteral("#cdata-section"),
                                            reader.text().toString()));
            } else if (!parent.children.isEmpty() && parent.children.last().type == XmlNode::Type::Text) {
                // The reader may report one run of text in several pieces; joining them lets
                // dropLayoutText judge the run as a whole. A comment, element or CData in between
                // starts a new node.
                parent.children.last().value += reader.text();
            } else {
                parent.children.append(leaf(XmlNode::Type::Text, QStringLiteral("#text"), reader.text().toString()));
            }
            break;
        }
        case QXmlStreamReader::Comment:
            open.last().children.append(leaf(XmlNode::Type::Comment, QStringLiteral("#comment"),
                                             reader.text().toString()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            open.last().children.append(leaf(XmlNode::Type::ProcessingInstruction,
                                             reader.processingInstructionTarget().toString(),
                                             reader.processingInstructionData().toString()));
            break;
        case QXmlStreamReader::DTD:
            open.last().children.append(leaf(XmlNode::Type::DocumentType, QStringLiteral("#doctype"),
                                             reader.text().toString()));
            break;
        case QXmlStreamReader::EntityReference:
            // An entity the parser could not resolve: its text is unknown.
            throw UnsupportedFormatException(QStringLiteral("Unresolved entity &%1; at line %2, column %3")
                                                 .arg(reader.name())
                                                 .arg(reader.lineNumber())
                                                 .arg(reader.columnNumber()));
        default: // StartDocument (the declaration), EndDocument
            break;
        }
    }
    // The loop also ends on an error, with elements possibly still open, so this test must come
    // before the result is taken.
    if (reader.hasError()) {
        // The reader's own sentence ends with a full stop; the place is part of it.
        QString error = reader.errorString();
        if (error.endsWith(QLatin1Char('.')))
            error.chop(1);
        throw UnsupportedFormatException(QStringLiteral("%1 at line %2, column %3")
                                             .arg(error)
                                             .arg(reader.lineNumber())
                                             .arg(reader.columnNumber()));
    }
    return open.takeFirst();
}

} // namespace

XmlNode parseXml(const QString &text, int maxDepth)
{
    QXmlStreamReader reader(text);
    return parse(reader, maxDepth);
}

// Given bytes, the reader works out the encoding itself from a byte order mark or the XML
// declaration; the QString overload starts from decoded text.
XmlNode parseXml(const QByteArray &bytes, int maxDepth)
{
    QXmlStreamReader reader(bytes);
    return parse(reader, maxDepth);
}

QString writeXml(const XmlNode &node)
{
    QString out;
    write(out, node);
    return out;
}

} // namespace fw
