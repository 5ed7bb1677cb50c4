/*
 * Decodes output bytes that arrive in pieces as UTF-8 and keeps only the tail that fits the line
 * and character limits. Text gathers in pending_ with line ends turned into "\n" and overlong
 * lines broken, until take hands it out. Call finish after the last add, since the bytes of an
 * incomplete sequence wait in carry_ until then.
 */
#include "windows/tools/ShellOutput.h"

#include <algorithm>

qsizetype tailStart(const QString &text, int maxLines, qsizetype maxChars)
{
    qsizetype start = std::max<qsizetype>(0, text.size() - maxChars);
    // After the maxLines-th line end from the end, when there are that many. Only line ends
    // after start can move it: text beyond the limits is not looked at.
    const QChar *units = text.constData();
    int found = 0;
    // A final line end counts too: with maxLines 2, "a\nb\n" keeps "b\n" and "a\nb\nc" keeps
    // "b\nc".
    for (qsizetype i = text.size() - 1; maxLines > 0 && i >= start; --i) {
        if (units[i] == u'\n' && ++found == maxLines) {
            start = i + 1;
            break;
        }
    }
    // A cut inside a surrogate pair drops the orphaned low half as well.
    if (start > 0 && start < text.size() && text.at(start).isLowSurrogate())
        ++start;
    return start;
}

void ShellOutput::makeRoom(qsizetype units)
{
    if (column_ + units <= kMaxLineChars)
        return;
    pending_ += u'\n';
    column_ = 0;
}

void ShellOutput::append(char32_t c)
{
    if (c == U'\r') {
        pending_ += u'\n';
        afterCR_ = true;
        column_ = 0;
        return;
    }
    // CR has already ended the line, so an LF right after it adds nothing, even when it comes with
    // the next add.
    const bool lineEndDone = c == U'\n' && afterCR_;
    afterCR_ = false;
    if (lineEndDone)
        return;
    if (c == U'\n') {
        pending_ += u'\n';
        column_ = 0;
        return;
    }
    const qsizetype units = c < 0x10000 ? 1 : 2;
    makeRoom(units);
    column_ += units;
    if (c < 0x10000) {
        pending_ += QChar(char16_t(c));
    } else {
        pending_ += QChar(QChar::highSurrogate(c));
        pending_ += QChar(QChar::lowSurrogate(c));
    }
}

void ShellOutput::add(const QByteArray &bytes)
{
    const QByteArray data = carry_.isEmpty() ? bytes : carry_ + bytes;
    carry_.clear();
    const auto *p = reinterpret_cast<const uchar *>(data.constData());
    const qsizetype n = data.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar b = p[i];
        if (b < 0x80) {
            if (b == '\r' || b == '\n') {
                append(b);
                ++i;
                continue;
            }
            // A run of plain ASCII goes in at once.
            qsizetype j = i + 1;
            while (j < n && p[j] < 0x80 && p[j] != '\r' && p[j] != '\n')
                ++j;
            // The run bypasses append, so the CR mark is cleared here; otherwise a later LF would
            // be swallowed.
            afterCR_ = false;
            while (i < j) {
                makeRoom(1);
                // makeRoom(1) has left at least one free column, so each pass moves forward.
                const qsizetype piece = std::min(j - i, kMaxLineChars - column_);
                pending_.append(QLatin1StringView(data.constData() + i, piece));
                column_ += piece;
                i += piece;
            }
            continue;
        }
        // The length of the sequence b starts, and the range of its second byte, which rules
        // out overlong forms, surrogates and code points past U+10FFFF.
        int length = 0;
        char32_t c = 0;
        uchar low = 0x80, high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            c = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            c = b & 0x0F;
            if (b == 0xE0)
                low = 0xA0;
            else if (b == 0xED)
                high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            c = b & 0x07;
            if (b == 0xF0)
                low = 0x90;
            else if (b == 0xF4)
                high = 0x8F;
        }
        int k = 1;
        bool valid = length > 0;
        // E2 82 AC builds up as 0x2, 0x82, 0x20AC.
        for (; valid && k < length && i + k < n; ++k) {
            const uchar next = p[i + k];
            if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF))
                valid = false;
            else
                c = (c << 6) | (next & 0x3F);
        }
        // Only the first byte is used up and decoding resumes at the next one, so C3 41 still
        // yields the "A".
        if (!valid) {
            append(b); // the byte as its Latin-1 character
            ++i;
        } else if (k < length) {
            carry_ = data.mid(i); // the rest comes with the next read
            break;
        } else {
            append(c);
            i += length;
        }
    }
    // Trimming waits for twice the limit, so that long output does not shift the buffer at every
    // add.
    if (pending_.size() > 2 * kMaxChars)
        keepTail();
}

void ShellOutput::finish()
{
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    for (const char b : std::as_const(carry_))
        append(uchar(b));
    carry_.clear();
    keepTail();
}

void ShellOutput::keepTail()
{
    const qsizetype start = tailStart(pending_, kMaxLines, kMaxChars);
    if (start == 0)
        return;
    pending_.remove(0, start);
    cut_ = true;
}

QString ShellOutput::take(bool *cut, qsizetype most)
{
    keepTail();
    if (cut)
        *cut = cut_;
    cut_ = false;
    // A negative most takes everything; otherwise the remainder stays in pending_ for the next
    // call, and a surrogate pair is not split.
    if (most >= 0 && pending_.size() > most) {
        qsizetype n = most;
        if (n > 0 && pending_.at(n - 1).isHighSurrogate())
            --n;
        QString text = pending_.left(n);
        pending_.remove(0, n);
        return text;
    }
    QString text = std::move(pending_);
    pending_.clear();
    return text;
}
