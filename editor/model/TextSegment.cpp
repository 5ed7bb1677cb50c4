/*
 * Copies and cuts styled runs, and gives each measured font a small key. A font is looked up in a
 * program-wide table under a lock and added on first use; a segment then carries the key alone,
 * and name and size are read back through it. Cutting goes through the virtual Clone, so the rest
 * has the same class as the segment it came from.
 */
#include "editor/model/TextSegment.h"

#include <QHash>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Every (name, size) pair measured with so far; key 0 is ("", 0). Fonts are few, so the
// table only grows.
struct FontTable {
    // Guards both containers, which must change together: keys maps a pair to its index in fonts.
    std::mutex lock;
    std::vector<std::pair<QString, int32_t>> fonts{{QString(), 0}};
    QHash<std::pair<QString, int32_t>, uint32_t> keys{{{QString(), 0}, 0}};
};

FontTable &fontTable()
{
    static FontTable table;
    return table;
}

std::pair<QString, int32_t> fontOf(uint32_t key)
{
    FontTable &t = fontTable();
    std::lock_guard guard(t.lock);
    // Returned by value: once the lock is released, a push_back on another thread may move the
    // vector's storage.
    return t.fonts[key];
}

} // namespace

MeasuredFont::MeasuredFont(const QString &name, int32_t size)
{
    FontTable &t = fontTable();
    std::lock_guard guard(t.lock);
    auto font = std::make_pair(name, size);
    // The lookup minds case, so names that differ only in case get separate keys; sameSlow is what
    // treats them as equal.
    const auto found = t.keys.constFind(font);
    if (found != t.keys.constEnd()) {
        key_ = found.value();
        return;
    }
    key_ = uint32_t(t.fonts.size());
    t.fonts.push_back(font);
    t.keys.insert(std::move(font), key_);
}

QString MeasuredFont::name() const
{
    return fontOf(key_).first;
}

int32_t MeasuredFont::size() const
{
    return fontOf(key_).second;
}

bool MeasuredFont::sameSlow(const MeasuredFont &other) const
{
    const auto a = fontOf(key_);
    const auto b = fontOf(other.key_);
    return a.second == b.second && a.first.compare(b.first, Qt::CaseInsensitive) == 0;
}

TextSegment::TextSegment(int32_t offset, int32_t length, int32_t type, Color textColor,
                         Color backgroundColor, bool bold, bool italic, bool underline)
    : DataRange(offset, length)
    , BackgroundColor(backgroundColor)
    , TextColor(textColor)
    , Type(type)
    , Bold(bold)
    , HasBackgroundColor(backgroundColor != 0)
    , Italic(italic)
    , Underline(underline)
    , Width(-1)
{
}

std::shared_ptr<TextSegment> TextSegment::Clone() const
{
    auto copy = std::make_shared<TextSegment>(Offset, Length());
    copy->BackgroundColor = BackgroundColor;
    copy->Bold = Bold;
    copy->HasBackgroundColor = HasBackgroundColor;
    copy->Italic = Italic;
    copy->measuredWith = measuredWith;
    copy->TextColor = TextColor;
    copy->Type = Type;
    copy->Underline = Underline;
    copy->Width = Width;
    return copy;
}

std::shared_ptr<TextSegment> TextSegment::SplitAtLength(int32_t n)
{
    auto rest = Clone();
    rest->Offset = rest->Offset + n;
    // The rest's length must be set before this segment is shortened. Offset 10, length 5 and n 2
    // give 10/2 here and 12/3 in the rest.
    rest->setLength(Length() - n);
    rest->Width = -1;
    setLength(n);
    Width = -1;
    return rest;
}
