// A real definition driving the text model's lines: the open context is carried from one
// line to the next and the segments land in the lines.
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/HighlightContext.h"
#include "editor/syntax/HighlightDefinition.h"

#include <QtTest>

// The segments are the line's own; a test line reads them.
struct ReadableLine : TextLine {
    using TextLine::TextLine;
    using TextLine::words;
};

class TestLineHighlighting : public QObject {
    Q_OBJECT
private slots:
    void blockCommentCarriedAcrossLines()
    {
        constexpr Color kComment = 0x008000;
        constexpr Color kDefault = 0x000001;
        auto comment = std::make_shared<HighlightContext>(false, true);
        comment->Name = U"comment";
        comment->HighlightColor = kComment;
        comment->StartRegEx = U"/\\*";
        comment->EndRegEx = U"\\*/";
        auto definition = std::make_shared<HighlightDefinition>();
        definition->DefaultColor = kDefault;
        definition->addContext(comment);

        auto buffer = std::make_shared<GapBuffer>();
        const std::u32string text = U"a /* b\nc */ d\ne";
        buffer->setText(text);
        LineManager lines(buffer, 4);
        lines.setText(int32_t(text.size()));
        QCOMPARE(lines.Count(), 3);

        std::vector<ReadableLine> own;
        for (int i = 0; i < lines.Count(); ++i) {
            const auto l = lines.getLine(i);
            own.emplace_back(l->StartOffset(), l->Length(), l->delimiterLength, 4, 0, -1);
        }
        std::shared_ptr<HighlightContext> open;
        std::vector<std::shared_ptr<HighlightContext>> contexts;
        for (ReadableLine &line : own) {
            open = line.Highlight(definition.get(), *buffer, open, kDefault);
            contexts.push_back(open);
        }
        QCOMPARE(contexts[0], comment);     // "/*" left open at the end of line 0
        QCOMPARE(contexts[1], nullptr);     // closed by "*/" on line 1
        QCOMPARE(contexts[2], nullptr);

        // Line 1 starts inside the comment: "c */" is comment-coloured, "d" is not.
        const auto &words = own[1].words;
        QVERIFY(!words.empty());
        QCOMPARE(words.front()->Offset, 0);
        QCOMPARE(words.front()->TextColor, kComment);
        QCOMPARE(words.back()->Type, TextSegment::TypeLineEnd); // its own LF, not the added CR
        bool plainD = false;
        for (const auto &w : words)
            if (w->Offset == 5 && w->Length() == 1)
                plainD = w->TextColor == kDefault;
        QVERIFY(plainD);
    }
};

QTEST_MAIN(TestLineHighlighting)
#include "tst_linehighlighting.moc"
