#pragma once
// One kind of document symbol that a syntax definition declares (the functions or classes of
// a language): a free-text Type and the expression that matches one symbol of the kind in a
// line. The definition combines the kinds' expressions (HighlightDefinition::addSymbol) and
// scans lines with them (HighlightDefinition::ScanSymbols).
//
// File form (see SyntaxFile.h): <symbol type="..."><entryRegEx>...</entryRegEx></symbol>.

#include <string>

namespace fw {
struct XmlNode;
}

class SymbolsDefinition {
public:
    std::u32string Type;
    std::u32string EntryRegex;

    // Fills this kind from a symbol element: Type from its attribute type, EntryRegex from
    // the text of its last entryRegEx child (other children are ignored). An entryRegEx
    // without text raises fw::UnsupportedFormatException.
    void loadFromXmlNode(const fw::XmlNode &node);
    // Appends this kind to parent as a symbol element laid out at depth level; type is
    // always written, entryRegEx only when not empty.
    void appendToXMLNode(fw::XmlNode &parent, int level) const;
};
