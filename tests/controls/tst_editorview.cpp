// What the editor in its container shows, driven through posted keys, clicks and wheel turns
// on a shown window: the horizontal range reaches the end of the longest line, the right
// edge leaves the caret and the last characters in view, a caret placed right after a new
// text lands in the view, and the next paint after a change shows what a full repaint shows.

#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Controls.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"
#include "framework/Window.h"

#include "../support/EventLoop.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using testsupport::spinUntil;

// The bundled C++ definition, as the program loads it.
std::shared_ptr<HighlightDefinition> cppDefinition()
{
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(QFileInfo(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/CPP.lst"))))
        return nullptr;
    return definition;
}

// A window holding one container as the program's windows do: no scroll room past the
// longest line, the defaults of the container (a 12-px left margin).
class HostWindow : public fw::Window {
public:
    explicit HostWindow(QRect bounds = {10, 10, 500, 300})
    {
        resize(bounds.right() + 30, bounds.bottom() + 30);
        cK = controls().add(new CustomScrollableEditField(this), QStringLiteral("cK"), bounds);
        cK->setRighScrollMargin(0);
    }

    // Shows the window, gives the editor the focus and the text, and waits until the text is
    // coloured to its end.
    bool prepare(std::u32string_view text, bool readOnly = false, bool withDefinition = false)
    {
        show();
        activateWindow();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        field().setFocus();
        field().setReadOnly(readOnly);
        QSignalSpy complete(&field(), &CustomEditField::HighlightingComplete);
        cK->setText(text);
        if (withDefinition) {
            auto definition = cppDefinition();
            if (!definition)
                return false;
            field().setSyntaxDefinition(definition);
        }
        return spinUntil([&] { return complete.count() > 0; }, 20000);
    }

    CustomEditField &field() { return *cK->TheEditField(); }
    QScrollBar *bar(const char *name) { return cK->controls().controlNamed<QScrollBar>(QString::fromLatin1(name)); }

    // The control x of an offset on a line as the editor places it now.
    int xAt(int32_t offset)
    {
        int32_t x = 0;
        int32_t y = 0;
        field().XYAtCharPos(offset, field().LineNumAtCharPos(offset), x, y);
        return x;
    }
    // The left edge of the text area.
    int textLeft() { return field().GutterWidth(); }

    // What the next paint shows, the caret's pixels painted over (it blinks on every pass).
    QImage grabWithoutCaret()
    {
        QImage image = field().grab().toImage();
        int32_t x = 0;
        int32_t y = 0;
        field().XYAtCharPos(field().CaretPos(), field().CaretLine(), x, y);
        QPainter painter(&image);
        painter.fillRect(QRect(x - 1, y - field().TextHeight(), 2, field().TextHeight()), Qt::magenta);
        return image;
    }

    // Posts one key (press and release) to the editor and runs the loop until it is handled.
    bool key(int code, Qt::KeyboardModifiers mods = {}, const QString &text = {})
    {
        bool handled = false;
        auto connection = connect(&field(), &CustomEditField::KeyUp, this, [&] { handled = true; });
        system.modifiers = mods;
        QCoreApplication::postEvent(&field(), new QKeyEvent(QEvent::KeyPress, code, mods, text));
        QCoreApplication::postEvent(&field(), new QKeyEvent(QEvent::KeyRelease, code, mods, text));
        const bool done = spinUntil([&] { return handled; }, 10000);
        system.modifiers = {};
        disconnect(connection);
        return done;
    }
    bool type(QChar c) { return key(c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode() : c.unicode(), {}, QString(c)); }

    CustomScrollableEditField *cK = nullptr;
    fw::FakeSystemSettings system;
};

} // namespace

class TestEditorView : public QObject {
    Q_OBJECT

private slots:
    void init() { fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources"); }

    // ---- the horizontal range ---------------------------------------------------------------

    // End on the longest line shows its end, however the line's width is made up.
    void endOfTheLongestLineCanBeShown_data()
    {
        QTest::addColumn<QString>("line");
        const QString letters(4000, QLatin1Char('a'));
        QTest::newRow("letters, then tabs") << letters + QString(4000, QLatin1Char('\t'));
        QTest::newRow("narrow letters, then wide ones") << QString(4000, QLatin1Char('i')) + QString(3000, QChar(0x6F22));
        QTest::newRow("tabs before the cut, letters after") << QString(3000, QLatin1Char('\t')) + QString(3000, QChar(0xFC));
        QTest::newRow("a short line with tabs") << QStringLiteral("ü\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tEND");
    }
    void endOfTheLongestLineCanBeShown()
    {
        QFETCH(QString, line);
        HostWindow window;
        const std::u32string text = U"first ö\r\n" + line.toStdU32String() + U"\r\nlast";
        QVERIFY(window.prepare(text));
        window.cK->setSelStart(window.cK->CharPosAtLineNum(1));
        QVERIFY(window.key(Qt::Key_End));
        const int32_t end = window.cK->CharPosAtLineNum(1) + int32_t(line.size());
        QCOMPARE(window.cK->SelStart(), end);
        const int x = window.xAt(end);
        QVERIFY2(window.textLeft() < x && x < window.field().width(),
                 qPrintable(QStringLiteral("caret x %1, view %2 .. %3, bar %4 of %5")
                                .arg(x)
                                .arg(window.textLeft())
                                .arg(window.field().width())
                                .arg(window.bar("hScrollBar")->value())
                                .arg(window.bar("hScrollBar")->maximum())));
    }

    // ---- the right edge ---------------------------------------------------------------------

    // At the bar's maximum the longest line's last character is whole in the view; also a
    // line that fits but for the left margin can be scrolled to its end.
    void lastCharactersShownAtTheBarsMaximum_data()
    {
        QTest::addColumn<int>("length"); // 0: just too wide for the view
        QTest::newRow("400 characters") << 400;
        QTest::newRow("too wide by less than the left margin") << 0;
    }
    void lastCharactersShownAtTheBarsMaximum()
    {
        QFETCH(int, length);
        HostWindow window;
        if (length == 0) {
            // The first length whose end is past the right edge at no scroll.
            QVERIFY(window.prepare(U"über\r\n" + std::u32string(400, U'\u00e4'), true));
            const int32_t start = window.cK->CharPosAtLineNum(1);
            while (window.xAt(start + length) < window.field().width())
                ++length;
        }
        const std::u32string line = std::u32string(std::size_t(length) - 3, U'\u00e4') + U"END";
        QVERIFY(window.prepare(U"über\r\n" + line + U"\r\nzwei", true));
        QScrollBar *bar = window.bar("hScrollBar");
        QVERIFY(bar->isEnabled());
        bar->setValue(bar->maximum());
        QCOMPARE(window.cK->ScrollPositionX(), bar->maximum());
        const int32_t start = window.cK->CharPosAtLineNum(1);
        const int e = window.xAt(start + int32_t(line.size()) - 3);
        const int end = window.xAt(start + int32_t(line.size()));
        QVERIFY2(window.textLeft() <= e && end < window.field().width(),
                 qPrintable(QStringLiteral("\"END\" from %1 to %2, view %3 .. %4").arg(e).arg(end).arg(window.textLeft()).arg(window.field().width())));
    }

    // After every key the caret and the character before it are in the view, the moment the
    // key is handled and once the line is coloured.
    void caretAndCharacterBeforeItStayInView_data()
    {
        QTest::addColumn<bool>("withDefinition");
        QTest::newRow("C++") << true;
        QTest::newRow("no definition") << false;
    }
    void caretAndCharacterBeforeItStayInView()
    {
        QFETCH(bool, withDefinition);
        HostWindow window;
        std::u32string text = U"int größe = 1;\r\n";
        for (int i = 0; i < 9; ++i)
            text += U"double wärme_" + QString::number(i).toStdU32String() + U" = größe * 2.5 + ";
        text += U"0;\r\nint x;";
        QVERIFY(window.prepare(text, false, withDefinition));
        window.cK->setSelStart(window.cK->CharPosAtLineNum(1));
        QSignalSpy complete(&window.field(), &CustomEditField::HighlightingComplete);

        const auto check = [&](const QString &step) {
            const int32_t caret = window.cK->SelStart();
            const int x = window.xAt(caret);
            const int before = caret > window.cK->CharPosAtLineNum(window.field().CaretLine()) ? window.xAt(caret - 1) : x;
            return window.textLeft() <= before && x < window.field().width()
                ? QString()
                : QStringLiteral("%1: character before the caret at %2, caret at %3, view %4 .. %5")
                      .arg(step)
                      .arg(before)
                      .arg(x)
                      .arg(window.textLeft())
                      .arg(window.field().width());
        };
        QVERIFY(window.key(Qt::Key_End));
        QString failure = check(QStringLiteral("End"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        const QString typed = QStringLiteral("abc + wärme_0 * 3;");
        for (const QChar c : typed) {
            QVERIFY(window.type(c));
            failure = check(QStringLiteral("typed ") + c);
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        for (const int k : {int(Qt::Key_Backspace), int(Qt::Key_Backspace), int(Qt::Key_Home), int(Qt::Key_End)}) {
            QVERIFY(window.key(k));
            failure = check(QStringLiteral("key %1").arg(k, 0, 16));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        // From the right edge over the whole view to the left one and past it.
        window.cK->setSelStart(window.cK->CharPosAtLineNum(1) + 200);
        for (int i = 0; i < 100; ++i) {
            QVERIFY(window.key(Qt::Key_Left));
            failure = check(QStringLiteral("Left %1").arg(i));
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        QVERIFY(spinUntil([&] { return complete.count() > 0; }, 20000));
        failure = check(QStringLiteral("coloured"));
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }

    // ---- a caret placed after a new text ----------------------------------------------------

    // Placed before the new text, or the new height, was ever painted, the caret's row is in
    // the view: the rows are those of the view as it is, not those the last paint found.
    void caretPlacedBeforeThePaintIsInView_data()
    {
        using Place = std::function<void(CustomScrollableEditField &)>;
        QTest::addColumn<bool>("oneLineBefore"); // else the same text, the view made lower
        QTest::addColumn<Place>("place");
        const Place selStart = [](CustomScrollableEditField &c) { c.setSelStart(c.CharPosAtLineNum(80) + 2); };
        const Place find = [](CustomScrollableEditField &c) { QVERIFY(c.Find(U"Zeile 80 ", false, true, true, 0) >= 0); };
        const Place selectLine = [](CustomScrollableEditField &c) { c.SelectLine(80, true); };
        QTest::newRow("SelStart after a one-line text") << true << selStart;
        QTest::newRow("Find after a one-line text") << true << find;
        QTest::newRow("SelectLine after a one-line text") << true << selectLine;
        QTest::newRow("SelStart in a lower view") << false << selStart;
    }
    void caretPlacedBeforeThePaintIsInView()
    {
        using Place = std::function<void(CustomScrollableEditField &)>;
        QFETCH(bool, oneLineBefore);
        QFETCH(Place, place);
        std::u32string text;
        for (int i = 0; i < 100; ++i)
            text += U"Zeile " + QString::number(i).toStdU32String() + U" äöü\r\n";
        HostWindow window;
        int painted = 0;
        connect(&window.field(), &CustomEditField::PaintOver, this, [&](fw::Graphics *) { ++painted; });
        QVERIFY(window.prepare(oneLineBefore ? U"eine Zeile" : text));
        QVERIFY(spinUntil([&] { return painted > 0; }, 10000));

        if (oneLineBefore)
            window.cK->setText(text);
        else
            window.cK->resize(window.cK->width(), 6 * window.field().TextHeight());
        place(*window.cK);
        QCOMPARE(window.field().CaretLine(), 80);
        const int top = window.cK->ScrollPosition();
        QVERIFY2(top <= 80 && 80 < top + window.cK->MaxVisibleLines(),
                 qPrintable(QStringLiteral("rows %1 .. %2").arg(top).arg(top + window.cK->MaxVisibleLines() - 1)));
        QCOMPARE(window.bar("vScrollBar")->value(), top);
    }

    // ---- what the next paint shows ----------------------------------------------------------

    // After a change, the next paint shows what a repaint of every row shows. The caret,
    // which blinks on every pass, is left out of the comparison.
    void nextPaintShowsTheWholeChange_data()
    {
        using Change = std::function<bool(HostWindow &)>;
        QTest::addColumn<Change>("change");
        const auto click = [](HostWindow &w, int line, Qt::KeyboardModifiers mods) {
            const QPointF at(w.textLeft() + 40, (line - w.cK->ScrollPosition()) * w.field().TextHeight() + 4);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
                QCoreApplication::postEvent(&w.field(), new QMouseEvent(type, at, w.field().mapToGlobal(at), Qt::LeftButton,
                                                                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, mods));
            return spinUntil([&] { return w.field().CaretLine() == line || w.cK->SelLength() > 0; }, 10000);
        };
        QTest::newRow("caret down a line") << Change([](HostWindow &w) { return w.key(Qt::Key_Down); });
        QTest::newRow("caret up a line") << Change([](HostWindow &w) { return w.key(Qt::Key_Up); });
        QTest::newRow("caret to another line by a click") << Change([click](HostWindow &w) { return click(w, 7, {}); });
        QTest::newRow("a selection by Shift+Down") << Change([](HostWindow &w) { return w.key(Qt::Key_Down, Qt::ShiftModifier); });
        QTest::newRow("a selection by Shift+click") << Change([click](HostWindow &w) { return click(w, 8, Qt::ShiftModifier); });
        QTest::newRow("Fold All over a block without an end") << Change([](HostWindow &w) {
            w.cK->FoldAllLines();
            return true;
        });
        QTest::newRow("typing") << Change([](HostWindow &w) {
            QSignalSpy complete(&w.field(), &CustomEditField::HighlightingComplete);
            return w.type(QChar(0xFC)) && w.type(QLatin1Char('x')) && spinUntil([&] { return complete.count() > 0; }, 20000);
        });
        QTest::newRow("a Return") << Change([](HostWindow &w) {
            QSignalSpy complete(&w.field(), &CustomEditField::HighlightingComplete);
            return w.key(Qt::Key_Return, {}, QStringLiteral("\r")) && spinUntil([&] { return complete.count() > 0; }, 20000);
        });
        QTest::newRow("scrolling by the wheel") << Change([](HostWindow &w) {
            const QPointF at(w.textLeft() + 40, 30);
            QCoreApplication::postEvent(&w.field(), new QWheelEvent(at, w.field().mapToGlobal(at), QPoint(), QPoint(0, -360),
                                                                    Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            return spinUntil([&] { return w.cK->ScrollPosition() == 3; }, 10000);
        });
    }
    void nextPaintShowsTheWholeChange()
    {
        using Change = std::function<bool(HostWindow &)>;
        QFETCH(Change, change);
        HostWindow window;
        // "void g() {" opens a block that nothing closes.
        std::u32string text = U"int größe = 1;\r\nint ö = 2;\r\n\tint ü = 3;\r\nvoid g() {\r\n";
        for (int i = 4; i < 60; ++i)
            text += U"\tdouble wärme_" + QString::number(i).toStdU32String() + U" = " + QString::number(i).toStdU32String() + U".5;\r\n";
        QVERIFY(window.prepare(text, false, true));
        window.cK->setEnableLineFoldings(true);
        window.cK->setSelStart(window.cK->CharPosAtLineNum(2) + 3);
        QVERIFY(spinUntil([&] { return !window.field().grab().isNull(); }));

        QVERIFY(change(window));
        const QImage next = window.grabWithoutCaret();
        window.field().InvalidateAllLines();
        const QImage full = window.grabWithoutCaret();
        QCOMPARE(next.size(), full.size());
        if (next != full) {
            // The rows that differ.
            QStringList rows;
            for (int y = 0; y < next.height(); ++y) {
                for (int x = 0; x < next.width(); ++x) {
                    if (next.pixel(x, y) != full.pixel(x, y)) {
                        const int row = y / window.field().TextHeight() + window.cK->ScrollPosition();
                        if (!rows.contains(QString::number(row)))
                            rows << QString::number(row);
                        break;
                    }
                }
            }
            QFAIL(qPrintable(QStringLiteral("stale rows: ") + rows.join(QLatin1Char(' '))));
        }
    }
};

QTEST_MAIN(TestEditorView)
#include "tst_editorview.moc"
