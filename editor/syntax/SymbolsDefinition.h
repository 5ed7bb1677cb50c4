#pragma once
// One kind of document symbol that a syntax definition declares (the functions or classes of
// a language): a free-text Type and the expression that matches one symbol of the kind in a
// line. The definition combines the kinds' expressions (HighlightDefinition::addSymbol) and
// scans lines with them (HighlightDefinition::ScanSymbols).

#include <string>

class SymbolsDefinition {
public:
    std::u32string Type;
    std::u32string EntryRegex;
};
