#pragma once
// A range of the document model: a start and a length (characters for text pieces and
// selections, line numbers for dirty-line runs). EndOffset is the first position after it;
// InRange includes the start and excludes the end. Nothing is enforced: negative values are
// stored as given.
//
// LengthChanged is an overridable hook rather than a Qt signal: ranges are the base of very
// many small objects (every segment of every line), and a QObject each would cost far more
// than the one virtual call a length change makes. A subclass that cares overrides it.

#include "framework/Variant.h"

#include <cstdint>

class DataRange : public fw::Object {
public:
    DataRange() : DataRange(0, 0) {}
    // Stores both directly: a new range raises no LengthChanged.
    DataRange(int32_t offset, int32_t length) : Offset(offset), mLength(length) {}

    // The start; setting it moves the range (EndOffset follows) and raises nothing.
    int32_t Offset;

    int32_t Length() const { return mLength; }
    // Stores the value, then runs LengthChanged when it differs from the one stored.
    void setLength(int32_t value)
    {
        if (value == mLength)
            return;
        mLength = value;
        LengthChanged();
    }
    int32_t EndOffset() const { return Offset + Length(); }

    virtual bool InRange(int32_t index) const
    {
        return Offset <= index && index < int64_t(Offset) + DataRange::Length();
    }

protected:
    // Runs synchronously inside setLength, after the new length is stored.
    virtual void LengthChanged() {}

private:
    int32_t mLength;
};
