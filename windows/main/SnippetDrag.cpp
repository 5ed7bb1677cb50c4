/*
 * Keeps one random mark for the run and recognises the program's own drag data by comparing bytes
 * with it.
 */
#include "windows/main/SnippetDrag.h"

#include <QRandomGenerator>

namespace snippetDrag {

QByteArray mark()
{
    static const QByteArray made = [] {
        QByteArray bytes(16, '\0');
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        // The 16 bytes become 32 hex digits.
        return bytes.toHex();
    }();
    return made;
}

bool isOwn(const QMimeData &data)
{
    return data.hasFormat(kMarkType) && data.data(kMarkType) == mark();
}

} // namespace snippetDrag
