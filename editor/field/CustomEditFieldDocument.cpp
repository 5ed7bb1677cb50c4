// The control as a document: its whole text, its syntax definition, saving, lines and the
// status line.

#include "editor/field/CustomEditField.h"

#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/ModifiedLineRangeManager.h"
#include "editor/model/UndoManager.h"
#include "editor/model/UndoableReplace.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Dictionary.h"
#include "framework/Exception.h"
#include "framework/SaveFile.h"

#include <QSaveFile>
#include <QStringEncoder>

// Treats the control as one document: reads its text whole or by line, replaces it, swaps the
// syntax definition and saves to disk. The text setters differ only in how they fill the gap
// buffer: each hands setWholeText one function that builds the new text as a string and one that
// writes it into the buffer. setWholeText clears the selection and undo state first, then fills
// the buffer, rebuilds the line table and highlights. Text, TextViews and TextLength answer empty
// or zero once the control is closed or while it has no buffer.
std::u32string CustomEditField::Text() const
{
    if (closed || !mTextstorage)
        return {};
    return mTextstorage->getText(0, mTextstorage->Length());
}

// The text comes in two pieces, to be read one after the other. They point into the buffer, so use
// them before the next edit.
std::pair<std::u32string_view, std::u32string_view> CustomEditField::TextViews(int32_t offset, int32_t length) const
{
    if (closed || !mTextstorage)
        return {};
    return mTextstorage->views(offset, length);
}

void CustomEditField::setText(std::u32string_view s)
{
    setWholeText([s] { return std::u32string(s); }, [s](GapBuffer &buffer) { buffer.setText(s); });
}

void CustomEditField::setText(QStringView s)
{
    setWholeText([s] { return s.toString().toStdU32String(); }, [s](GapBuffer &buffer) { buffer.setText(s); });
}

// With an undo record wanted, fill runs twice, once on a scratch buffer and once on the real one,
// so rewrite must give the same result both times.
void CustomEditField::setUtf8Text(QByteArrayView utf8, const std::function<int32_t(char32_t *, int32_t)> &rewrite)
{
    const auto fill = [&](GapBuffer &buffer) {
        buffer.setUtf8Text(utf8);
        if (rewrite)
            buffer.rewriteInPlace(rewrite);
    };
    setWholeText(
        [&] {
            GapBuffer decoded;
            fill(decoded);
            return decoded.getText(0, decoded.Length());
        },
        fill);
}

void CustomEditField::setTextOf(const CustomEditField &source)
{
    // The views below point into the source's buffer, which the fill would overwrite while reading
    // it.
    if (&source == this)
        return;
    const auto views = source.TextViews(0, source.TextLength());
    const std::u32string_view first = views.first, second = views.second;
    setWholeText(
        [first, second] {
            std::u32string whole(first);
            whole += second;
            return whole;
        },
        [first, second](GapBuffer &buffer) { buffer.setText(first, second); });
}

void CustomEditField::newTextGeneration()
{
    // One counter serves every control, so two controls do not share a number and a changed number
    // means a changed text.
    static uint64_t last = 0;
    textGeneration = ++last;
}

void CustomEditField::setWholeText(const std::function<std::u32string()> &newText,
                                   const std::function<void(GapBuffer &)> &fill)
{
    if (closed)
        return;
    loadingDocument = true;
    mIgnorerepaint = true;
    mCaretline = 0;
    changeSelection(0, 0, false);
    autoClosers.clear();
    // The block frame belonged to the old text; the next paint draws without it.
    MouseOverBlock.reset();

    // A running highlighter is stopped before the buffer changes under it.
    LineHighlighter *highlighter = highLighter();
    if (highlighter->State() == fw::CooperativeThread::Running)
        highlighter->Kill();

    // disableReset works for one load only: the replacement becomes an undoable step instead of
    // emptying the history. Text() has to be read here, before fill overwrites the old text, and
    // newText is called in this branch alone, which spares other loads the extra copy.
    if (disableReset) {
        UndoMgr()->Push(std::make_shared<UndoableReplace>(this, 0, Text(), newText(), mCaretPos,
                                                          CurrentEventID));
        disableReset = false;
    } else {
        UndoMgr()->Reset();
    }
    modifiedLines()->Clear();
    fill(*TextStorage());
    newTextGeneration();
    // Only the length is passed, so the buffer must already hold the new text.
    lines()->setText(TextStorage()->Length());

    // A text with too many lines turns folding off but remembers that it was on; a later, shorter
    // text turns it back on.
    if (lines()->Count() > kLongTextLines) {
        if (mEnablelinefoldings)
            enableLineFoldingSetting = true;
        setEnableLineFoldings(false);
    } else if (enableLineFoldingSetting) {
        setEnableLineFoldings(true);
    }
    emit TextChanged();
    Highlight();
    InvalidateAllLines();
    mIgnorerepaint = false;
    loadingDocument = false;
    Redraw();
}

void CustomEditField::setSyntaxDefinition(std::shared_ptr<HighlightDefinition> definition)
{
    if (closed || definition == mSyntaxDefinition)
        return;
    mSyntaxDefinition = definition;
    lines()->unfoldAll();
    InvalidateAllLines();
    if (CurrentDocumentSymbols)
        CurrentDocumentSymbols->clear();
    modifiedLines()->Clear();

    LineHighlighter *highlighter = highLighter();
    if (highlighter->State() == fw::CooperativeThread::Running)
        highlighter->Kill();
    highlighter->definition = definition;
    lines()->MarkAllLinesAsChanged();
    VisibleLineRange()->setLength(-1);
    Highlight();

    // A null definition is allowed and means plain text; completion is then reported from here.
    if (!definition)
        emit HighlightingComplete();
}

// Answers false when nothing was written, and throws when writing or committing fails. The dirty
// marks are cleared only after the commit, so a failed save leaves the document modified.
bool CustomEditField::Save(const QString &path, const QString &, const QString &encoding)
{
    // The file type of the old platform means nothing here; the text decides the bytes.
    if (path.isEmpty() || closed)
        return false;
    const std::u32string text = Text();
    QStringEncoder encoder(encoding.isEmpty() ? "UTF-8" : encoding.toUtf8().constData());
    if (!encoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(QString::fromUcs4(text.data(), qsizetype(text.size())));
    // Checked before the file is opened: a euro sign saved as ISO-8859-1 answers false and leaves
    // the file as it was.
    if (encoder.hasError())
        return false;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A failed write (a full disk) keeps the old file.
    QString reason;
    if (!fw::writeAll(file, bytes, &reason))
        throw fw::IOException(QStringLiteral("Could not write %1: %2").arg(path, reason));
    if (!file.commit())
        throw fw::IOException(QStringLiteral("Could not write %1: %2").arg(path, file.errorString()));
    UndoMgr()->ResetDirtyFlag();
    ClearDirtyLines();
    return true;
}

QString CustomEditField::Stats() const
{
    const QString buffer = mTextstorage ? mTextstorage->Stats() : GapBuffer().Stats();
    return buffer + QStringLiteral("\nLast keydown (ms): ") + QString::number(keyDownTime / 1000) +
           QStringLiteral(", last redraw (ms): ") + QString::number(redrawTime / 1000) +
           QStringLiteral(" Sel start: ") + QString::number(mSelStart) + QStringLiteral(", Sel length: ") +
           QString::number(mSelLength) + QStringLiteral(", CaretPos:") + QString::number(mCaretPos);
}

std::u32string CustomEditField::GetLine(int32_t line) const
{
    const LineManager *table = lines();
    if (!table)
        return {};
    const auto item = table->getLine(line);
    if (!item)
        return {};
    // The length counts the line end, so a line "ab" closed by CR LF comes back as four
    // characters.
    return mTextstorage->getText(item->StartOffset(), item->Length());
}

int32_t CustomEditField::LineCount() const
{
    return mLines ? mLines->Count() : 0;
}

std::u32string CustomEditField::LineDelimiter() const
{
    return mLines ? mLines->lineEnding : std::u32string(U"\n");
}

int32_t CustomEditField::TextLength() const
{
    return (closed || !mTextstorage) ? 0 : mTextstorage->Length();
}
