// Clicks and keys on one very long line, through real mouse and key events on a shown control:
// a click lands on the character under the mouse wherever on the line it is, the caret's x
// agrees with a fresh measurement of the line cut at the caret, the line is measured once and
// not all at once, and a key anywhere on the line splits and measures only the part it
// changed, also for the clicks and End after it.

#include "editor/field/CustomEditField.h"
#include "editor/model/LineManager.h"
#include "editor/model/TextLine.h"
#include "editor/syntax/DocumentSymbol.h"
#include "editor/syntax/HighlightDefinition.h"
#include "editor/syntax/LineHighlighter.h"
#include "framework/Desktop.h"
#include "framework/Graphics.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"

#include "../../support/EventLoop.h"

#include <QFileInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

using testsupport::spinUntil;

const QString kFont = QStringLiteral("DejaVu Sans Mono");
constexpr int kSize = 12;

std::shared_ptr<HighlightDefinition> cppDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
        return nullptr;
    return definition;
}

// Pieces in turn, each a head, its turn's number and a tail, until the line has n characters.
std::u32string cycledLine(int n, const std::vector<std::pair<std::u32string, std::u32string>> &pieces)
{
    std::u32string line;
    line.reserve(size_t(n) + 64);
    for (size_t i = 0; int(line.size()) < n; ++i) {
        const auto &[head, tail] = pieces[i % pieces.size()];
        line += head + QString::number(i).toStdU32String() + tail;
    }
    return line;
}

// One line of about n characters: words, numbers, C++ tokens, CJK letters (another font)
// and letters with combining marks, spaces between; no tabs and no comments, so that every
// character is measured as itself in the regular style.
std::u32string longLine(int n)
{
    std::u32string line = cycledLine(n, {{U"\u6f22\u5b57", U" "},
                                         {U"cafe\u0301", U" "},
                                         {U"int f", U"(x); "},
                                         {U"word", U" "},
                                         {U"word", U" "},
                                         {U"word", U" "}});
    line.resize(size_t(n));
    return line;
}

class Field : public CustomEditField {
public:
    using CustomEditField::highLighter;
    using CustomEditField::lines;
    using CustomEditField::XposForOffset;

    int keysHandled = 0;

    bool shown()
    {
        setTextFont(kFont);
        setTextSize(kSize);
        resize(800, 300);
        show();
        activateWindow();
        setFocus();
        return QTest::qWaitForWindowExposed(this);
    }

    bool settled()
    {
        return spinUntil(
            [this] {
                LineHighlighter *h = highLighter();
                return !h || h->State() == fw::CooperativeThread::NotRunning;
            },
            120000);
    }

    bool type(const QString &text, int key = Qt::Key_unknown)
    {
        const int handled = keysHandled;
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, {}, text));
        QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyRelease, key, {}, text));
        return spinUntil([&] { return keysHandled > handled; }, 10000);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        CustomEditField::keyPressEvent(event);
        ++keysHandled;
    }
};

// The widths of text's first offsets[i] characters (offsets ascending), measured afresh with
// QFontMetricsF: the cut line is measured in pieces that end after a space (this font shapes
// nothing across a space), the last piece up to the cut.
std::vector<double> freshWidths(const std::u32string &text, const std::vector<int32_t> &offsets)
{
    QFont font(kFont);
    font.setPixelSize(kSize);
    const QFontMetricsF metrics(font);
    const auto measure = [&](size_t from, size_t to) {
        return metrics.horizontalAdvance(QString::fromUcs4(text.data() + from, qsizetype(to - from)));
    };
    std::vector<double> widths;
    size_t start = 0;
    double sum = 0;
    for (const int32_t offset : offsets) {
        for (;;) {
            size_t end = text.find(U' ', std::min(start + 2048, text.size()));
            if (end == std::u32string::npos || end + 1 > size_t(offset))
                break;
            sum += measure(start, end + 1);
            start = end + 1;
        }
        widths.push_back(sum + measure(start, size_t(offset)));
    }
    return widths;
}

// A C++ line of about n characters: declarations that name symbols, comments and strings.
std::u32string cppLine(int n)
{
    return cycledLine(n, {{U"int f", U"(x); "},
                          {U"/* note ", U" */ "},
                          {U"s = \"t", U"\"; "},
                          {U"class C", U" { }; "},
                          {U"word", U" "}});
}

// What a line shows besides its text, and its symbols, as text to compare.
QString highlightingOf(const TextLine &line)
{
    QString out;
    const TextSegments &w = line.segments();
    for (int32_t k = 0; k < w.size(); ++k)
        out += QStringLiteral("%1+%2:%3:%4:%5%6%7 ")
                   .arg(w.Offset(k))
                   .arg(w.Length(k))
                   .arg(w.Type(k))
                   .arg(w.TextColor(k), 0, 16)
                   .arg(int(w.Bold(k)))
                   .arg(int(w.Italic(k)))
                   .arg(int(w.Underline(k)));
    out += QStringLiteral("| %1 %2%3 |")
               .arg(line.Context ? QString::fromStdU32String(line.Context->Name) : QStringLiteral("-"))
               .arg(int(line.isBlockStart))
               .arg(int(line.isBlockEnd));
    if (line.LineSymbols)
        for (const auto &entry : *line.LineSymbols)
            if (const auto *symbol = entry.value.toObject<DocumentSymbol>())
                out += QStringLiteral(" %1@%2:%3")
                           .arg(QString::fromStdU32String(symbol->Name))
                           .arg(symbol->Offset)
                           .arg(QString::fromStdU32String(symbol->Type));
    return out;
}

bool combining(char32_t c)
{
    return QChar::category(c) == QChar::Mark_NonSpacing;
}

} // namespace

class TestEditFieldLongLine : public QObject {
    Q_OBJECT

    std::unique_ptr<fw::FakeDesktop> desktop;
    std::unique_ptr<fw::FakeSystemSettings> system;

private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
        desktop = std::make_unique<fw::FakeDesktop>();
        desktop->tickCount = 5000;
        system = std::make_unique<fw::FakeSystemSettings>();
    }
    void cleanup()
    {
        system.reset();
        desktop.reset();
    }

    // Clicks 2 px inside the left and the right end of characters spread over the line, each
    // scrolled into view first, after keys typed at the line's start: the caret goes before
    // the character for the left end, after it for the right end, as the character's box
    // measured afresh on the cut line says; and the caret's x there is that fresh width.
    void clickLandsOnTheCharacterUnderTheMouse_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("100k plain") << 100'000 << false;
        QTest::newRow("100k C++") << 100'000 << true;
        QTest::newRow("1M plain") << 1'000'000 << false;
#if !defined(__SANITIZE_ADDRESS__)
        // Long for the sanitizer's build.
        QTest::newRow("1M C++") << 1'000'000 << true;
        QTest::newRow("5M plain") << 5'000'000 << false;
#endif
    }
    void clickLandsOnTheCharacterUnderTheMouse()
    {
        QFETCH(int, length);
        QFETCH(bool, coloured);
        Field field;
        if (coloured) {
            const auto definition = cppDefinition();
            QVERIFY(definition);
            field.setSyntaxDefinition(definition);
        }
        field.setText(longLine(length));
        QVERIFY(field.shown());
        QVERIFY(field.settled());
        // Keys at the start: every later place moves, and its widths are measured anew.
        field.setSelStart(0);
        QVERIFY(field.type(QStringLiteral("a"), Qt::Key_A));
        QVERIFY(field.type(QStringLiteral("\u00e9")));
        QVERIFY(field.type(QString(), Qt::Key_Backspace));
        QVERIFY(field.settled());
        const std::u32string text = field.Text();
        QCOMPARE(text.substr(0, 2), std::u32string(U"a\u6f22"));

        // Places from the start to the end of the line, not on a combining mark and not just
        // before one.
        std::vector<int32_t> targets;
        const int32_t size = int32_t(text.size());
        for (int i = 0; i < 8; ++i) {
            int32_t j = std::min(size - 2, int32_t(int64_t(size - 2) * i / 7));
            while (j > 0 && (combining(text[size_t(j)]) || combining(text[size_t(j) + 1]) || text[size_t(j)] == U' '))
                --j;
            targets.push_back(j);
        }
        std::vector<int32_t> cuts;
        for (const int32_t j : targets) {
            cuts.push_back(j);
            cuts.push_back(j + 1);
        }
        const std::vector<double> fresh = freshWidths(text, cuts);

        const auto line = field.lines()->getLine(0);
        QVERIFY(line);
        for (size_t t = 0; t < targets.size(); ++t) {
            const int32_t j = targets[t];
            const double left = fresh[2 * t];
            const double right = fresh[2 * t + 1];
            QVERIFY2(right - left >= 6, qPrintable(QStringLiteral("character %1 is %2 px wide").arg(j).arg(right - left)));
            field.setScrollPositionX(std::max(0, int(left) - 400));
            QCoreApplication::processEvents();
            int x0 = 0;
            int y0 = 0;
            field.XYAtCharPos(0, x0, y0);
            const int y = y0 - field.TextHeight() / 2;
            for (const bool rightEnd : {false, true}) {
                const int x = x0 + (rightEnd ? int(right) - 2 : int(left) + 2);
                QVERIFY(x > 0 && x < field.width());
                desktop->tickCount += 10000; // no double click
                QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(x, y));
                const int32_t want = rightEnd ? j + 1 : j;
                QVERIFY2(field.SelStart() == want && field.SelLength() == 0,
                         qPrintable(QStringLiteral("a click at text x %1 (the %2 end of character %3 of %4) put the "
                                                   "caret at %5")
                                        .arg(x - x0)
                                        .arg(rightEnd ? "right" : "left")
                                        .arg(j)
                                        .arg(size)
                                        .arg(field.SelStart())));
            }
            const double caret = field.XposForOffset(*line, j) - line->indent;
            QVERIFY2(std::abs(caret - left) <= 0.5,
                     qPrintable(QStringLiteral("the caret's x at %1 is %2, measured afresh %3").arg(j).arg(caret).arg(left)));
        }
    }

    // A long line set as the text is measured once in all, not at once: setText and the first
    // paint measure a slice of it, the rest follows from the event loop (after its colouring,
    // with a definition), and the width the control ends with is the line's, measured afresh.
    // (setText measures one slice, kLongestLineSlice characters.)
    void longestLineIsMeasuredOnceInSlices_data()
    {
        QTest::addColumn<bool>("coloured");
        QTest::newRow("plain") << false;
        QTest::newRow("C++") << true;
    }
    void longestLineIsMeasuredOnceInSlices()
    {
        QFETCH(bool, coloured);
        Field field;
        if (coloured) {
            const auto definition = cppDefinition();
            QVERIFY(definition);
            field.setSyntaxDefinition(definition);
        }
        QVERIFY(field.shown());
        const std::u32string text = longLine(300'000);
        const double whole = freshWidths(text, {int32_t(text.size())}).front();
        double width = 0;
        connect(&field, &CustomEditField::MaxLineLengthChanged, this, [&](float w) { width = w; });
        const qint64 before = fw::QPainterGraphics::measuredUnits();
        field.setText(text);
        const qint64 first = fw::QPainterGraphics::measuredUnits() - before;
        QVERIFY2(first <= 20'000, qPrintable(QStringLiteral("%1 characters measured at once").arg(first)));
        QVERIFY(field.settled());
        QVERIFY2(spinUntil([&] { return std::abs(width - whole) <= 0.5; }, 60000),
                 qPrintable(QStringLiteral("the control's width %1, measured afresh %2").arg(width).arg(whole)));
        const qint64 all = fw::QPainterGraphics::measuredUnits() - before;
        QVERIFY2(all <= qint64(text.size()) * 5 / 4,
                 qPrintable(QStringLiteral("%1 characters measured for a line of %2").arg(all).arg(text.size())));
    }

    // Keys on a line that was shown to its end, at its end, start or middle: the line is split
    // again only around the key (without a definition), and what is measured for each key, and
    // then for End and for a click at the far end, is the part around the key and the view,
    // not the line: the widths past the key are moved along with the text. The click still
    // lands on the character under the mouse, and the caret's x is the fresh width.
    void keysMeasureTheEditedPart_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("coloured");
        QTest::newRow("plain end") << QStringLiteral("end") << false;
        QTest::newRow("plain start") << QStringLiteral("start") << false;
        QTest::newRow("plain middle") << QStringLiteral("middle") << false;
        QTest::newRow("C++ start") << QStringLiteral("start") << true;
        QTest::newRow("C++ middle") << QStringLiteral("middle") << true;
    }
    void keysMeasureTheEditedPart()
    {
        QFETCH(QString, place);
        QFETCH(bool, coloured);
        Field field;
        if (coloured) {
            const auto definition = cppDefinition();
            QVERIFY(definition);
            field.setSyntaxDefinition(definition);
        }
        field.setText(longLine(200'000));
        QVERIFY(field.shown());
        QVERIFY(field.settled());
        QVERIFY(field.type(QString(), Qt::Key_End));
        QVERIFY(field.settled());
        QVERIFY(spinUntil([&] { return field.ScrollPositionX() > 0; }, 10000));
        testsupport::spinFor(50);
        const int32_t at = place == QLatin1String("start") ? 0
            : place == QLatin1String("middle")             ? int32_t(field.Text().size() / 2)
                                                           : int32_t(field.Text().size());
        field.setSelStart(at);
        QVERIFY(field.settled());
        testsupport::spinFor(50);
        const auto measuredSince = [](qint64 before) { return fw::QPainterGraphics::measuredUnits() - before; };
        for (const QString &key : {QStringLiteral("x"), QStringLiteral("y"), QString()}) {
            const int64_t split = TextLine::plainSplitCharacters();
            const qint64 measured = fw::QPainterGraphics::measuredUnits();
            QVERIFY(key.isEmpty() ? field.type(key, Qt::Key_Backspace) : field.type(key, Qt::Key_X));
            QVERIFY(field.settled());
            testsupport::spinFor(50);
            const int64_t splitNow = TextLine::plainSplitCharacters() - split;
            QVERIFY2(coloured || splitNow <= 2 * TextLine::kMarkEvery,
                     qPrintable(QStringLiteral("key %1 split %2 characters again").arg(key).arg(splitNow)));
            QVERIFY2(measuredSince(measured) <= 8 * TextLine::kMarkEvery,
                     qPrintable(QStringLiteral("key %1 measured %2 characters").arg(key).arg(measuredSince(measured))));
        }
        const std::u32string text = field.Text();
        QCOMPARE(text.substr(size_t(at), 2), std::u32string(U"x") + longLine(200'000).substr(size_t(at), 1));

        // A click on a character near the far end, scrolled to first.
        int32_t j = int32_t(text.size()) - 8;
        while (combining(text[size_t(j)]) || combining(text[size_t(j) + 1]) || text[size_t(j)] == U' ')
            --j;
        const std::vector<double> fresh = freshWidths(text, {j, j + 1});
        qint64 measured = fw::QPainterGraphics::measuredUnits();
        field.setScrollPositionX(std::max(0, int(fresh[0]) - 400));
        QCoreApplication::processEvents();
        int x0 = 0;
        int y0 = 0;
        field.XYAtCharPos(0, x0, y0);
        desktop->tickCount += 10000;
        QTest::mouseClick(&field, Qt::LeftButton, {}, QPoint(x0 + int(fresh[0]) + 2, y0 - field.TextHeight() / 2));
        QCOMPARE(field.SelStart(), j);
        QVERIFY2(measuredSince(measured) <= 8 * TextLine::kMarkEvery,
                 qPrintable(QStringLiteral("the click measured %1 characters").arg(measuredSince(measured))));
        const auto line = field.lines()->getLine(0);
        QVERIFY(std::abs(field.XposForOffset(*line, j) - line->indent - fresh[0]) <= 0.5);

        // Another key there, then End.
        field.setSelStart(at);
        QVERIFY(field.type(QStringLiteral("x"), Qt::Key_X));
        QVERIFY(field.settled());
        testsupport::spinFor(50);
        field.setScrollPositionX(0);
        QCoreApplication::processEvents();
        measured = fw::QPainterGraphics::measuredUnits();
        QVERIFY(field.type(QString(), Qt::Key_End));
        QVERIFY(field.settled());
        testsupport::spinFor(50);
        QCOMPARE(field.SelStart(), int32_t(field.Text().size()));
        QVERIFY(field.ScrollPositionX() > 0);
        QVERIFY2(measuredSince(measured) <= 8 * TextLine::kMarkEvery,
                 qPrintable(QStringLiteral("End measured %1 characters").arg(measuredSince(measured))));
        const std::vector<double> whole = freshWidths(field.Text(), {int32_t(field.Text().size())});
        QVERIFY(std::abs(field.XposForOffset(*line, int32_t(field.Text().size())) - line->indent - whole[0]) <= 0.5);
    }

    // Keys on a long C++ line, where the walk after the edit may join the one before it: the
    // line then shows and names exactly what a control given the same text afresh does, and
    // where the key changes nothing further on, the walk stops soon after it.
    void keysHighlightAsTheWholeLine_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("keys"); // \b: Backspace, \x7f: Delete
        QTest::addColumn<bool>("joins");
        QTest::addColumn<QString>("lead"); // put before the line
        QTest::newRow("type at the start") << "start" << "x" << true << QString();
        QTest::newRow("delete at the start") << "start" << "\x7f" << true << QString();
        QTest::newRow("type in the middle") << "middle" << "q" << true << QString();
        QTest::newRow("open a comment at the start") << "start" << "/*" << true << QString();
        QTest::newRow("open a comment in the middle") << "middle" << "/*" << true << QString();
        QTest::newRow("close a comment inside one") << "comment" << "*/" << true << QString();
        QTest::newRow("delete a comment's opener") << "opener" << "\x7f" << true << QString();
        QTest::newRow("delete a comment's closer") << "closer" << "\x7f" << false << QString();
        QTest::newRow("open a string") << "middle" << "\"" << false << QString();
        QTest::newRow("close a string inside one") << "string" << "\"" << false << QString();
        QTest::newRow("a line comment at the start") << "start" << "//" << false << QString();
        QTest::newRow("type across a resume point") << "point" << "ab\b" << true << QString();
        QTest::newRow("delete across a resume point") << "after point" << "\b\b" << true << QString();
        // The whole line inside one comment: the resume points stand in its cover.
        QTest::newRow("in a comment: type at the start") << "start" << "x" << true << "// ";
        QTest::newRow("in a comment: type in the middle") << "middle" << "q" << true << "// ";
        QTest::newRow("in a comment: across a resume point") << "point" << "ab\b" << true << "// ";
        QTest::newRow("in a comment: keys at the end, then at the start") << "end, start" << "x" << true << "// ";
    }
    void keysHighlightAsTheWholeLine()
    {
        QFETCH(QString, place);
        QFETCH(QString, keys);
        QFETCH(bool, joins);
        QFETCH(QString, lead);
        Field field;
        const auto definition = cppDefinition();
        QVERIFY(definition);
        field.setSyntaxDefinition(definition);
        std::u32string line = lead.toStdU32String() + cppLine(40'000);
        field.setText(line);
        QVERIFY(field.shown());
        QVERIFY(field.settled());
        const auto textLine = field.lines()->getLine(0);
        QVERIFY(textLine->resumePoints() && textLine->resumePoints()->points.size() > 8);
        const size_t middle = line.size() / 2;
        int32_t at = 0;
        if (place == QLatin1String("middle"))
            at = int32_t(middle);
        else if (place == QLatin1String("comment"))
            at = int32_t(line.find(U"/* note", middle) + 3);
        else if (place == QLatin1String("opener"))
            at = int32_t(line.find(U"/*", middle));
        else if (place == QLatin1String("closer"))
            at = int32_t(line.find(U"*/", middle) + 1);
        else if (place == QLatin1String("string"))
            at = int32_t(line.find(U'"', middle) + 2);
        else if (place.endsWith(QLatin1String("point"))) {
            // Right at a resume point of the walk before the keys.
            const auto &points = textLine->resumePoints()->points;
            at = points[points.size() / 2].from + (place.startsWith(QLatin1String("after")) ? 1 : -1);
        }
        if (place.startsWith(QLatin1String("end"))) {
            // Keys at the end first: the points before them are those of the first walk.
            field.setSelStart(int32_t(line.size()));
            QVERIFY(field.settled());
            QVERIFY(field.type(QStringLiteral("z")));
            QVERIFY(field.settled());
            QVERIFY(field.type(QStringLiteral("z")));
            QVERIFY(field.settled());
            line = field.Text();
        }
        field.setSelStart(at);
        QVERIFY(field.settled());
        for (const QChar c : keys) {
            if (c == u'\b')
                QVERIFY(field.type(QString(), Qt::Key_Backspace));
            else if (c == QChar(0x7f))
                QVERIFY(field.type(QString(), Qt::Key_Delete));
            else
                QVERIFY(field.type(QString(c)));
            QVERIFY(field.settled());
        }
        const std::u32string text = field.Text();
        QVERIFY(text != line);
        if (joins) {
            QVERIFY2(textLine->highlightedTo() - at <= 4 * TextLine::kResumeEvery,
                     qPrintable(QStringLiteral("walked from %1 to %2").arg(at).arg(textLine->highlightedTo())));
            QVERIFY(textLine->symbolResume());
            const int32_t scanned = textLine->symbolResume()->joinedAt;
            QVERIFY2(scanned >= 0 && scanned - at <= 4 * TextLine::kResumeEvery,
                     qPrintable(QStringLiteral("symbols scanned from %1 to %2").arg(at).arg(scanned)));
        }

        Field fresh;
        fresh.setSyntaxDefinition(cppDefinition());
        fresh.setText(text);
        QVERIFY(fresh.shown());
        QVERIFY(fresh.settled());
        const QString have = highlightingOf(*textLine);
        const QString want = highlightingOf(*fresh.lines()->getLine(0));
        if (have != want) {
            qsizetype d = 0;
            while (d < have.size() && d < want.size() && have[d] == want[d])
                ++d;
            QFAIL(qPrintable(QStringLiteral("differs at %1: %2 / fresh: %3")
                                 .arg(d)
                                 .arg(have.mid(std::max<qsizetype>(d - 40, 0), 120))
                                 .arg(want.mid(std::max<qsizetype>(d - 40, 0), 120))));
        }
    }
};

QTEST_MAIN(TestEditFieldLongLine)
#include "tst_editfield_longline.moc"
