/*
 * Reads a symbol kind from an XML node, its type from an attribute and its expression from a child
 * element, and writes it back in the same shape.
 */
#include "editor/syntax/SymbolsDefinition.h"

#include "editor/syntax/SyntaxFile.h"
#include "framework/CooperativeThread.h"

using namespace syntaxFile;

void SymbolsDefinition::loadFromXmlNode(const fw::XmlNode &node)
{
    Type = node.attribute(QStringLiteral("type")).toStdU32String();
    // The last entryRegEx child wins; without one, EntryRegex keeps the value it had.
    for (const fw::XmlNode &child : node.children) {
        if (isElementNamed(child, QStringLiteral("entryRegEx")))
            EntryRegex = elementText(child);
        fw::Yield();
    }
}

void SymbolsDefinition::appendToXMLNode(fw::XmlNode &parent, int level) const
{
    fw::XmlNode symbol = fw::XmlNode::element(QStringLiteral("symbol"));
    symbol.setAttribute(QStringLiteral("type"), QString::fromStdU32String(Type));
    if (!EntryRegex.empty())
        IndentNode(symbol, textElement(QStringLiteral("entryRegEx"), EntryRegex), level + 1, false);
    IndentNode(parent, std::move(symbol), level, true);
}
