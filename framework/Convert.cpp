#include "framework/Convert.h"

#include <QString>

namespace fw {

double leadingNumber(const QString &text)
{
    const qsizetype n = text.size();
    const auto digitAt = [&](qsizetype i) { return i < n && text.at(i) >= u'0' && text.at(i) <= u'9'; };
    qsizetype start = 0;
    while (start < n && (text.at(start) == u' ' || (text.at(start) >= u'\t' && text.at(start) <= u'\r')))
        ++start;
    qsizetype i = start;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool digits = false;
    for (; digitAt(i); ++i)
        digits = true;
    if (i < n && text.at(i) == u'.') {
        for (++i; digitAt(i); ++i)
            digits = true;
    }
    if (!digits)
        return 0;
    // An exponent counts only with a digit: "5e" and "5e+" read as 5.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        if (digitAt(j)) {
            while (digitAt(j))
                ++j;
            i = j;
        }
    }
    // Read in the C locale whatever the user's; beyond the range it gives an infinity.
    return QStringView(text).mid(start, i - start).toDouble();
}

} // namespace fw
