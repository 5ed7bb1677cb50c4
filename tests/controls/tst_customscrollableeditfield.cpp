// The editor container on the real editor: layout, the opening order with the defaults, the
// deferred selection change, the relays, the scroll bars, the focus ring, the geometric
// answers and a container whose editor is gone.

#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/ContainerControl.h"
#include "framework/Controls.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"
#include "framework/SystemSettings.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Setup = std::function<void(CustomScrollableEditField &)>;

// A window placing one container the way the program's windows do: the instance's own values
// go through the container before it opens, and the window handles the container's Open.
class HostWindow : public fw::Window {
public:
    explicit HostWindow(const Setup &instanceValues = {}, QRect bounds = {20, 30, 500, 300})
    {
        resize(bounds.right() + 60, bounds.bottom() + 60);
        cK = controls().add(new CustomScrollableEditField(this), QStringLiteral("cK"), bounds);
        if (instanceValues)
            instanceValues(*cK);
        elsewhere = controls().add(new QLineEdit(this), QStringLiteral("txtElsewhere"),
                                   {0, bounds.bottom() + 20, 100, 24});
        connect(cK, &CustomScrollableEditField::Open, this, [this] {
            ++opened;
            if (onOpen)
                onOpen();
        });
    }

    // Shows the window and waits until it has the focus.
    bool showActive()
    {
        show();
        activateWindow();
        return QTest::qWaitForWindowActive(this);
    }

    CustomEditField &field() { return *cK->TheEditField(); }
    QScrollBar *bar(const char *name) { return cK->controls().controlNamed<QScrollBar>(QString::fromLatin1(name)); }

    CustomScrollableEditField *cK = nullptr;
    QLineEdit *elsewhere = nullptr;
    std::function<void()> onOpen;
    int opened = 0;
    int contextMenus = 0;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        ++contextMenus;
        event->accept();
    }
};

std::u32string linesOf(int n, int longest = 1)
{
    std::u32string text(std::size_t(longest), U'x');
    for (int i = 1; i < n; ++i)
        text += U"\nx";
    return text;
}

// Placeholders [[label]].
std::shared_ptr<HighlightDefinition> placeholderDefinition()
{
    auto d = std::make_shared<HighlightDefinition>();
    d->LoadFromXml(QStringLiteral("<highlightDefinition version=\"1.2\"><name>T</name>"
                                  "<placeholders>\\[\\[(\\w+)\\]\\]</placeholders>"
                                  "<contexts defaultColor=\"#0\" caseSensitive=\"no\"></contexts></highlightDefinition>"));
    return d;
}

QRect boundsOf(QWidget *w)
{
    const fw::RectControl c(w);
    return {c.Left(), c.Top(), c.Width(), c.Height()};
}

} // namespace

class TestCustomScrollableEditField : public QObject {
    Q_OBJECT

    std::unique_ptr<fw::FakeSystemSettings> system;

private slots:
    void init()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, KOLVANE_SOURCE_DIR "/resources");
        system = std::make_unique<fw::FakeSystemSettings>();
    }
    void cleanup() { system.reset(); }

    // The editor fills the container but a 16-px band on the right and at the bottom, where the
    // bars stand; the corner stays empty. The locks keep this at any size.
    void layoutFollowsTheContainer_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("500x300") << QSize(500, 300);
        QTest::newRow("640x480") << QSize(640, 480);
        QTest::newRow("design size") << QSize(208, 118);
    }
    void layoutFollowsTheContainer()
    {
        QFETCH(QSize, size);
        HostWindow window;
        window.Open();
        const auto check = [&](int w, int h) {
            QCOMPARE(boundsOf(&window.field()), QRect(0, 0, w - 16, h - 16));
            QCOMPARE(boundsOf(window.bar("vScrollBar")), QRect(w - 16, 0, 16, h - 16));
            QCOMPARE(boundsOf(window.bar("hScrollBar")), QRect(0, h - 16, w - 16, 16));
            QCOMPARE(window.bar("vScrollBar")->orientation(), Qt::Vertical);
            QCOMPARE(window.bar("hScrollBar")->orientation(), Qt::Horizontal);
        };
        check(500, 300);
        fw::RectControl(window.cK).setBounds(20, 30, size.width(), size.height());
        check(size.width(), size.height());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        check(size.width(), size.height());
        QCOMPARE(window.cK->contentField(), window.cK->TheEditField());
        QCOMPARE(window.cK->SelChangeDeferrer()->Mode(), int(fw::Timer::ModeOff));
        QCOMPARE(window.cK->SelChangeDeferrer()->Period(), 0);
    }

    // Bars, then the defaults, then the window's Open handler, then the editor finishes
    // opening: what the handler sees and what stays afterwards.
    void openingOrder_data()
    {
        QTest::addColumn<int>("handlerSize");
        QTest::addColumn<bool>("handlerEditable");
        QTest::addColumn<int>("sizeAfter");
        QTest::newRow("handler leaves the size") << 0 << false << 11;
        QTest::newRow("handler sets 13") << 13 << false << 13;
        QTest::newRow("handler makes it editable") << 0 << true << 11;
    }
    void openingOrder()
    {
        QFETCH(int, handlerSize);
        QFETCH(bool, handlerEditable);
        QFETCH(int, sizeAfter);
        HostWindow window([](CustomScrollableEditField &c) {
            c.setRighScrollMargin(0);
            c.UseFocusRing = false;
            c.setTabWidth(8);           // the defaults set it again
            c.setDisplayLineNumbers(false);
        });
        CustomEditField &field = window.field();
        QCOMPARE(field.TextSize(), 11); // the editor's design value, until the defaults
        QVERIFY(!field.ReadOnly());

        QStringList seen;
        window.onOpen = [&] {
            seen << QStringLiteral("ReadOnly %1").arg(field.ReadOnly())
                 << QStringLiteral("TabWidth %1").arg(window.cK->TabWidth())
                 << QStringLiteral("LeftMarginOffset %1").arg(window.cK->LeftMarginOffset())
                 << QStringLiteral("TextSize %1").arg(window.cK->TextSize())
                 << QStringLiteral("TextSelectionColor %1").arg(window.cK->TextSelectionColor(), 0, 16)
                 << QStringLiteral("HighlightMatchingBracketsMode %1").arg(window.cK->HighlightMatchingBracketsMode())
                 << QStringLiteral("DisplayLineNumbers %1").arg(window.cK->DisplayLineNumbers())
                 << QStringLiteral("RighScrollMargin %1").arg(window.cK->RighScrollMargin());
            if (handlerSize)
                field.setTextSize(handlerSize);
            if (handlerEditable)
                field.setReadOnly(false);
        };
        window.Open();
        QCOMPARE(window.opened, 1);
        QCOMPARE(seen, (QStringList{QStringLiteral("ReadOnly 1"), QStringLiteral("TabWidth 4"),
                                    QStringLiteral("LeftMarginOffset 12"), QStringLiteral("TextSize 0"),
                                    QStringLiteral("TextSelectionColor 3399ff"),
                                    QStringLiteral("HighlightMatchingBracketsMode 0"),
                                    QStringLiteral("DisplayLineNumbers 1"), QStringLiteral("RighScrollMargin 0")}));

        QCOMPARE(window.cK->TextSize(), sizeAfter);
        QCOMPARE(window.cK->TextFont(), QStringLiteral("System"));
        QCOMPARE(window.cK->TextSelectionColor(), Color(0x3399FF));
        QCOMPARE(field.ReadOnly(), !handlerEditable);
        QCOMPARE(window.cK->RighScrollMargin(), 0);
        QCOMPARE(field.RightScrollMargin, 0);
        // The aids the defaults turn on, and the editor's design values that opening keeps.
        QVERIFY(window.cK->AutoIndentNewLines());
        QVERIFY(window.cK->HighlightMatchingBrackets());
        QVERIFY(!window.cK->ThickInsertionPoint());
        QCOMPARE(field.BracketHighlightColor, Color(0xFFFF00));
        QCOMPARE(field.IndentPixels, 16);
        QVERIFY(field.HighlightBlocksOnMouseOverGutter);

        // Opening again (the framework showing the window) changes nothing.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.opened, 1);
        QCOMPARE(window.cK->TextSize(), sizeAfter);
    }

    // The window's Open handler already finds the bars in the editor's hands.
    void barsHandedOverBeforeTheWindowsHandler()
    {
        HostWindow window;
        int vertical = -1;
        int horizontal = -1;
        window.onOpen = [&] {
            std::u32string text = linesOf(200, 3000);
            window.field().setTextSize(13);
            window.field().setText(text);
            window.field().setScrollPosition(50);
            window.field().setScrollPositionX(40);
            vertical = window.bar("vScrollBar")->value();
            horizontal = window.bar("hScrollBar")->value();
        };
        window.Open();
        QCOMPARE(vertical, 50);
        QCOMPARE(horizontal, 40);
    }

    // Moving a bar scrolls the editor; the editor moves the bar when the caret leaves the view.
    void scrollBarsAndEditorMoveTogether()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(linesOf(200, 3000));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar *v = window.bar("vScrollBar");
        QScrollBar *h = window.bar("hScrollBar");
        QVERIFY(v->maximum() > 0);

        QSignalSpy scrolled(window.cK, &CustomScrollableEditField::VerticalScrollValueChanged);
        v->setValue(v->maximum());
        QCOMPARE(window.cK->ScrollPosition(), v->maximum());
        QCOMPARE(window.cK->ScrollPosition() + window.cK->MaxVisibleLines(), 200); // the last page
        QCOMPARE(scrolled.count(), 1);

        v->setValue(0);
        QCOMPARE(window.cK->ScrollPosition(), 0);
        window.cK->setSelStart(window.cK->CharPosAtLineNum(150));
        QVERIFY(v->value() > 0);
        QCOMPARE(v->value(), window.cK->ScrollPosition());
        QVERIFY(window.cK->ScrollPosition() <= 150);
        QVERIFY(150 < window.cK->ScrollPosition() + window.cK->MaxVisibleLines());

        QVERIFY(h->isEnabled());
        h->setValue(30);
        QCOMPARE(window.cK->ScrollPositionX(), 30);
    }

    // Changes made while one event is handled give one SelChanged, once that event is over.
    void selectionChangesAreDeferredToOne()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"0123456789 abcdefghij");
        QSignalSpy changed(window.cK, &CustomScrollableEditField::SelChanged);
        int startSeen = -1;
        connect(window.cK, &CustomScrollableEditField::SelChanged, this, [&] { startSeen = window.cK->SelStart(); });

        bool ran = false;
        QTimer::singleShot(0, this, [&] {
            window.field().setSelStart(1);
            window.field().setSelStart(2);
            window.field().setSelStart(3);
            QCOMPARE(changed.count(), 0);
            ran = true;
        });
        QTRY_VERIFY(ran);
        QTRY_COMPARE(changed.count(), 1);
        QCOMPARE(startSeen, 3);
        QTest::qWait(20);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(window.cK->SelChangeDeferrer()->Mode(), int(fw::Timer::ModeOff));
    }

    // The container's own setters report at once, each its own change, and leave nothing
    // waiting; a notification already waiting still comes.
    void selectionSettersReportAtOnce()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"0123456789 abcdefghij");
        QTest::qWait(10);
        QSignalSpy changed(window.cK, &CustomScrollableEditField::SelChanged);

        window.cK->setSelStart(5);
        QCOMPARE(changed.count(), 1);
        window.cK->setSelLength(3);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(window.cK->SelStart(), 5);
        QCOMPARE(window.cK->SelLength(), 3);
        QCOMPARE(window.cK->SelChangeDeferrer()->Mode(), int(fw::Timer::ModeOff));
        window.cK->setSelStart(5); // the selection changes again: a caret at 5
        QCOMPARE(changed.count(), 3);
        window.cK->setSelStart(5); // nothing changes: nothing raised
        QCOMPARE(changed.count(), 3);
        QTest::qWait(20);
        QCOMPARE(changed.count(), 3);

        window.field().setSelStart(1); // waits for the event loop
        window.cK->setSelStart(7);
        QCOMPARE(changed.count(), 4);
        QTRY_COMPARE(changed.count(), 5);

        // The caret property takes the deferred road.
        window.cK->setCaretPos(2);
        QCOMPARE(changed.count(), 5);
        QTRY_COMPARE(changed.count(), 6);
    }

    // A handler that throws inside a setter does not leave later changes reported at once.
    void selectionSetterFailureClearsTheFlag()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"0123456789");
        int raised = 0;
        bool fail = true;
        connect(window.cK, &CustomScrollableEditField::SelChanged, this, [&] {
            ++raised;
            if (fail)
                throw fw::OutOfBoundsException(QStringLiteral("handler failed"));
        });
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, window.cK->setSelStart(4));
        QCOMPARE(raised, 1);
        fail = false;
        window.field().setSelStart(6);
        QCOMPARE(raised, 1);
        QTRY_COMPARE(raised, 2);
    }

    // The editor's placeholder selection reaches the window as (line index, label).
    void placeholderSelectedGivesLineAndLabel()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"a b\nc [[name]] d\n[[id]]");
        QSignalSpy complete(window.cK, &CustomScrollableEditField::HighlightingComplete);
        window.cK->setSyntaxDefinition(placeholderDefinition());
        QVERIFY(complete.count() > 0 || complete.wait(5000));
        QStringList seen;
        connect(window.cK, &CustomScrollableEditField::PlaceholderSelected, this,
                [&](int32_t line, const std::u32string &label) {
                    seen << QStringLiteral("%1 %2").arg(line).arg(QString::fromStdU32String(label));
                });
        window.cK->setSelStart(window.cK->CharPosAtLineNum(1) + 4);
        QCOMPARE(seen, QStringList{QStringLiteral("1 name")});
    }

    // A window's KeyDown answering True takes the key from the editor.
    void keyDownHookDecides_data()
    {
        QTest::addColumn<int>("hook"); // -1 none, 0 answers False, 1 answers True
        QTest::addColumn<QString>("text");
        QTest::newRow("no handler") << -1 << "abc";
        QTest::newRow("answers False") << 0 << "abc";
        QTest::newRow("answers True") << 1 << "bc";
    }
    void keyDownHookDecides()
    {
        QFETCH(int, hook);
        QFETCH(QString, text);
        HostWindow window;
        window.onOpen = [&] { window.field().setReadOnly(false); };
        window.Open();
        window.cK->setText(U"bc");
        QStringList keys;
        if (hook >= 0)
            window.cK->KeyDown = [&](const QString &key) {
                keys << key;
                return hook == 1;
            };
        QVERIFY(window.showActive());
        window.cK->SetFocus();
        QTRY_VERIFY(QApplication::focusWidget() == &window.field());
        QTest::keyClick(&window.field(), Qt::Key_A);
        QCOMPARE(QString::fromStdU32String(window.cK->Text()), text);
        if (hook >= 0)
            QCOMPARE(keys, QStringList{QStringLiteral("a")});
    }

    // A window's colour for a line reaches the editor's painting.
    void lineBackgroundFromTheWindow()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"one\ntwo\nthree");
        window.cK->UseBackgroundColorForLine = [](int32_t line, Color &color) {
            if (line != 1)
                return false;
            color = 0x00FF00;
            return true;
        };
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QImage image = window.field().grab().toImage();
        const int x = window.field().width() - 20;
        const int y1 = window.cK->VerticalOffset(1, true) + window.cK->TextHeight() / 2;
        const int y0 = window.cK->VerticalOffset(0, true) + window.cK->TextHeight() / 2;
        QCOMPARE(QColor(image.pixel(x, y1)), QColor(0, 255, 0));
        QCOMPARE(QColor(image.pixel(x, y0)), QColor(255, 255, 255));
    }

    // The ring shows after the window's GotFocus handler and is gone before its LostFocus
    // handler; with UseFocusRing off nothing is drawn, and HasFocus answers all the same.
    void focusRing_data()
    {
        QTest::addColumn<bool>("useRing");
        QTest::newRow("ring on") << true;
        QTest::newRow("ring off") << false;
    }
    void focusRing()
    {
        QFETCH(bool, useRing);
        HostWindow window([&](CustomScrollableEditField &c) { c.UseFocusRing = useRing; });
        window.Open();
        window.elsewhere->setFocus(); // the editor has never had the focus
        QVERIFY(window.showActive());
        QTRY_VERIFY(window.elsewhere->hasFocus());
        QVERIFY(CustomEditField::CurrentFocusedField() != &window.field());

        // Just outside the container's left edge, and well away from it.
        const QPoint ringPixel(window.cK->x() - 2, window.cK->y() + 100);
        const QPoint farPixel(window.cK->x() - 12, window.cK->y() + 100);
        const auto ringDrawn = [&] {
            const QImage image = window.grab().toImage();
            return image.pixel(ringPixel) != image.pixel(farPixel);
        };
        QVERIFY(!ringDrawn());

        QStringList log;
        connect(window.cK, &CustomScrollableEditField::GotFocus, this, [&] {
            log << QStringLiteral("GotFocus ring %1 HasFocus %2").arg(ringDrawn()).arg(window.cK->HasFocus());
        });
        connect(window.cK, &CustomScrollableEditField::LostFocus, this, [&] {
            log << QStringLiteral("LostFocus ring %1 HasFocus %2").arg(ringDrawn()).arg(window.cK->HasFocus());
        });
        window.cK->SetFocus();
        QTRY_COMPARE(log.size(), 1);
        QCOMPARE(ringDrawn(), useRing);
        QVERIFY(window.cK->HasFocus());
        window.elsewhere->setFocus();
        QTRY_COMPARE(log.size(), 2);
        QVERIFY(!ringDrawn());
        QVERIFY(!window.cK->HasFocus());
        QCOMPARE(log, (QStringList{QStringLiteral("GotFocus ring 0 HasFocus 0"),
                                   QStringLiteral("LostFocus ring 0 HasFocus 0")}));
        if (!useRing)
            QVERIFY(!window.findChild<QWidget *>(QStringLiteral("focusRing")));
    }

    // The editor's own Edit menu handlers answer for the container.
    void editMenuItemsReachTheEditor()
    {
        HostWindow window;
        window.Open();
        window.cK->setText(U"select me");
        QVERIFY(window.showActive());
        window.cK->SetFocus();
        QTRY_VERIFY(QApplication::focusWidget() == &window.field());
        QVERIFY(fw::menuItemAction(&window, QStringLiteral("EditSelectAll")));
        QCOMPARE(window.cK->SelStart(), 0);
        QCOMPARE(window.cK->SelLength(), 9);
    }

    void topInWindow()
    {
        HostWindow window;
        QCOMPARE(window.cK->TopInWindow(), 30);

        fw::Window nested;
        nested.resize(600, 600);
        auto *outer = nested.controls().add(new fw::ContainerControl(&nested), QStringLiteral("outer"),
                                            {0, 100, 500, 450});
        auto *inner = outer->controls().add(new fw::ContainerControl(outer), QStringLiteral("inner"), {0, 50, 400, 300});
        auto *cK = inner->controls().add(new CustomScrollableEditField(inner), QStringLiteral("cK"), {0, 30, 300, 200});
        QCOMPARE(cK->TopInWindow(), 180);

        CustomScrollableEditField alone;
        alone.move(5, 12);
        QCOMPARE(alone.TopInWindow(), 12);
    }

    // With rows 15 px high, no scrolling and no folding, on a three-line text.
    void verticalOffset_data()
    {
        QTest::addColumn<int>("line");
        QTest::addColumn<bool>("top");
        QTest::addColumn<int>("expected");
        QTest::newRow("negative line") << -1 << true << 0;
        QTest::newRow("line 0 top") << 0 << true << 0;
        QTest::newRow("line 0 bottom") << 0 << false << 14;
        QTest::newRow("line 2 top") << 2 << true << 30;
        QTest::newRow("beyond the text") << 7 << false << 45;
        QTest::newRow("beyond the text, top") << 7 << true << 45;
    }
    void verticalOffset()
    {
        QFETCH(int, line);
        QFETCH(bool, top);
        QFETCH(int, expected);
        HostWindow window;
        window.Open();
        window.cK->setText(U"a\nb\nc");
        window.cK->setTextHeight(14);
        QCOMPARE(window.cK->TextHeight(), 15);
        QCOMPARE(window.cK->VerticalOffset(line, top), expected);
    }

    // A right click brings the window no contextual-menu event, and the container's own menu
    // events are never raised.
    void rightClickReachesNoWindow()
    {
        HostWindow window;
        int constructed = 0;
        window.cK->ConstructContextualMenu = [&](QMenu *, int32_t, int32_t) {
            ++constructed;
            return true;
        };
        window.Open();
        window.cK->setText(U"text");
        QVERIFY(window.showActive());
        // The editor's own menu is modal, so only a right press reaches it here; the menu event
        // itself goes to the container's corner.
        QTest::mousePress(&window.field(), Qt::RightButton, Qt::NoModifier, QPoint(40, 5));
        QTest::mouseRelease(&window.field(), Qt::RightButton, Qt::NoModifier, QPoint(40, 5));
        QContextMenuEvent corner(QContextMenuEvent::Mouse, QPoint(495, 295), window.cK->mapToGlobal(QPoint(495, 295)));
        QApplication::sendEvent(window.cK, &corner);
        QCOMPARE(window.contextMenus, 0);
        QCOMPARE(constructed, 0);
    }

    // Once the editor is gone: TheEditField is null, HasFocus and TopInWindow still answer,
    // the rest raises NilObjectException (and a failed selection setter leaves no flag behind).
    void missingEditor_data()
    {
        QTest::addColumn<std::function<void(CustomScrollableEditField &)>>("call");
        QTest::addColumn<bool>("raises");
        using Call = std::function<void(CustomScrollableEditField &)>;
        QTest::newRow("HasFocus") << Call([](CustomScrollableEditField &c) { QVERIFY(!c.HasFocus()); }) << false;
        QTest::newRow("TopInWindow") << Call([](CustomScrollableEditField &c) { QCOMPARE(c.TopInWindow(), 30); }) << false;
        QTest::newRow("VerticalOffset(-1)") << Call([](CustomScrollableEditField &c) { QCOMPARE(c.VerticalOffset(-1, true), 0); })
                                            << false;
        QTest::newRow("Copy") << Call([](CustomScrollableEditField &c) { c.Copy(); }) << true;
        QTest::newRow("Text") << Call([](CustomScrollableEditField &c) { c.Text(); }) << true;
        QTest::newRow("SelStart setter") << Call([](CustomScrollableEditField &c) { c.setSelStart(1); }) << true;
        QTest::newRow("SelLength setter") << Call([](CustomScrollableEditField &c) { c.setSelLength(1); }) << true;
        QTest::newRow("SetDefaults") << Call([](CustomScrollableEditField &c) { c.SetDefaults(); }) << true;
        QTest::newRow("SetFocus") << Call([](CustomScrollableEditField &c) { c.SetFocus(); }) << true;
        QTest::newRow("VerticalOffset(0)") << Call([](CustomScrollableEditField &c) { c.VerticalOffset(0, true); }) << true;
        QTest::newRow("RighScrollMargin") << Call([](CustomScrollableEditField &c) { c.setRighScrollMargin(3); }) << true;
        QTest::newRow("Save") << Call([](CustomScrollableEditField &c) { c.Save(QStringLiteral("/tmp/x"), QString()); })
                              << true;
    }
    void missingEditor()
    {
        QFETCH(std::function<void(CustomScrollableEditField &)>, call);
        QFETCH(bool, raises);
        HostWindow window;
        window.Open();
        QSignalSpy closed(window.cK, &CustomScrollableEditField::Close);
        delete window.cK->TheEditField();
        QCOMPARE(closed.count(), 1);
        QVERIFY(!window.cK->TheEditField());
        QVERIFY(!window.cK->contentField());
        if (raises)
            QVERIFY_THROWS_EXCEPTION(fw::NilObjectException, call(*window.cK));
        else
            call(*window.cK);
        // The bars and the timer remain; moving a bar now fails as any other call does.
        QVERIFY(window.bar("vScrollBar"));
        QVERIFY(window.cK->SelChangeDeferrer());
    }

    // Save with an encoding only writes the text as the three-argument form does.
    void saveForwards()
    {
        QTemporaryDir dir;
        HostWindow window;
        window.Open();
        window.cK->setText(U"line one\nline two");
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        QVERIFY(window.cK->Save(path, QString()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("line one\nline two"));
        QVERIFY(!window.cK->IsDirty());
    }
};

QTEST_MAIN(TestCustomScrollableEditField)
#include "tst_customscrollableeditfield.moc"
