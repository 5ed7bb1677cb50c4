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

} // namespace

QString XmlNode::attribute(const QString &attributeName) const
{
    for (const auto &[key, value] : attributes)
        if (key == attributeName)
            return value;
    return {};
}

bool XmlNode::hasAttribute(const QString &attributeName) const
{
    for (const auto &entry : attributes)
        if (entry.first == attributeName)
            return true;
    return false;
}

XmlNode parseXml(const QString &text)
{
    QXmlStreamReader reader(text);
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
            XmlNode element;
            element.type = XmlNode::Type::Element;
            element.name = reader.qualifiedName().toString();
            for (const QXmlStreamAttribute &a : reader.attributes())
                element.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            open.append(std::move(element));
            break;
        }
        case QXmlStreamReader::EndElement: {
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
    if (reader.hasError())
        throw UnsupportedFormatException(QStringLiteral("%1 at line %2, column %3")
                                             .arg(reader.errorString())
                                             .arg(reader.lineNumber())
                                             .arg(reader.columnNumber()));
    return open.takeFirst();
}

} // namespace fw
