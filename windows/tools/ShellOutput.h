#pragma once
// The shell runner's output on its way to the screen.
//
// Bytes become text as they arrive: valid UTF-8 as such, and every byte that is not part of a
// valid sequence as its Latin-1 character, so nothing is lost to a replacement mark. A sequence
// cut at the end of one read is completed by the next; when the output ends inside one, its
// bytes are shown one by one. CR, LF and CR LF each become one LF, also when the CR and the LF
// arrive in two reads.
//
// A line that grows past kMaxLineChars characters (UTF-16 units) goes on on a new line, so a
// command that prints without line ends makes a view lay out only what each batch adds, not
// its whole line again. A break never falls inside a character (a surrogate pair, a UTF-8
// sequence) or between a CR and its LF: it is made on the decoded text, before the character
// that would not fit; a line of exactly kMaxLineChars characters ending in a line end gets none.
//
// A command may print without end, so only what could still be shown is kept: the text
// waiting to be taken is cut to its last kMaxLines lines and kMaxChars characters, and the cut
// is reported with the next take. The view applies the same limits to what it holds.

#include <QByteArray>
#include <QString>

class ShellOutput {
public:
    static constexpr int kMaxLines = 10000;
    static constexpr qsizetype kMaxChars = qsizetype(1) << 20; // 1 MiB of text
    static constexpr qsizetype kMaxLineChars = 10000;

    // Decodes the next piece of output.
    void add(const QByteArray &bytes);
    // The output has ended: a sequence still waiting for its bytes is shown byte by byte.
    void finish();
    // The text waiting to be shown, at most kMaxLines lines and kMaxChars characters; cut is
    // set when earlier text was dropped since the last take. With most, only up to that many
    // characters from its start (never half a surrogate pair); the rest waits.
    QString take(bool *cut = nullptr, qsizetype most = -1);
    bool isEmpty() const { return pending_.isEmpty(); }

private:
    void append(char32_t c);
    // Starts a new line when units more would not fit the current one.
    void makeRoom(qsizetype units);
    void keepTail();

    QByteArray carry_;   // the start of a sequence cut by the end of the last read
    bool afterCR_ = false; // the last character was a CR: an LF next is part of its line end
    qsizetype column_ = 0; // characters since the last line end, kept across takes
    QString pending_;
    bool cut_ = false;
};

// The position in text from which at most maxLines lines and maxChars characters remain
// (lines as a text view counts them: a text ending in a line end has an empty last line).
// Never between the two halves of a surrogate pair.
qsizetype tailStart(const QString &text, int maxLines, qsizetype maxChars);
