#pragma once
// A symbol found in a line: its name (the matched text without surrounding white space), its
// offset in characters (relative to the line in a line's symbols, absolute in the editor's
// document-wide lists) and the Type of the kind that matched.
//
// A line's symbols are an fw::Dictionary from Name (a text key, compared without regard to
// case, in the order first found) to a Variant holding a std::shared_ptr<DocumentSymbol>, or
// nil (nullptr) when the line holds none.

#include "framework/Variant.h"

#include <cstdint>
#include <string>

class DocumentSymbol : public fw::Object {
public:
    DocumentSymbol(std::u32string name, int32_t offset, std::u32string type)
        : Name(std::move(name)), Offset(offset), Type(std::move(type))
    {
    }

    std::u32string Name;
    int32_t Offset;
    std::u32string Type;
};
