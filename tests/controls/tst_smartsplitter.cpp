// The splitter on real widgets: orientation, set-up and attachment, the limits, zones and
// proportion, moving the attached controls, the grip's pixels and cursors, the debug overlay,
// and the main window's two splitters rebuilt with stand-in controls.

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/ContainerControl.h"
#include "framework/Controls.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>
#include <functional>

using fw::RectControl;

namespace {

// The default for Bench controls. With left and top locked a control keeps its place and size when
// the window changes, so a change seen afterwards comes from the splitter.
constexpr int LT = fw::LockLeft | fw::LockTop;
constexpr int All = fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom;

using Design = std::function<void(SmartSplitter *)>;

// A window whose controls the test places; the splitter opens when the test says so.
struct Bench {
    // Parent of the controls made below, so Qt's parent and child ownership deletes them together
    // with the Bench. The tests keep bare pointers and must not use them after it.
    fw::Window window;

    // The width matters even where nothing lies beyond the bar: the maximum is then the window's
    // width less the bar's thickness, for instance 802 - 2 = 800 in theProportionFollowsTheWindow.
    explicit Bench(int w = 600, int h = 400) { window.resize(w, h); }

    // The control must already have its parent. The rectangle counts from the window's corner even
    // for a control nested in a box or page, and the pointer comes back with its own type.
    template <class T>
    T *add(T *control, const QString &name, const QRect &r, int locks = LT)
    {
        return window.controls().add(control, name, r, locks);
    }
    // For tests that need something lying against the bar for its edges, without checking that its
    // width follows the bar.
    QWidget *plain(const QString &name, const QRect &r, int locks = LT) { return add(new QWidget(&window), name, r, locks); }
    // A list resizes with the bar.
    QWidget *list(const QString &name, const QRect &r, int locks = LT) { return add(new QListWidget(&window), name, r, locks); }
    // The design callback runs after the bar is registered and before set-up, like values stored
    // with a form. It should write fields, not call methods: a public call would run set-up at
    // once, before later controls exist.
    SmartSplitter *splitter(const QString &name, const QRect &r, const Design &design = {}, int locks = LT)
    {
        auto *s = add(new SmartSplitter(&window), name, r, locks);
        if (design)
            design(s);
        return s;
    }
    // Set-up looks for neighbours at this point at the latest, so the controls have to be added
    // first. Tests that need an active window call show() in addition.
    void open() { window.Open(); }
};

// sendEvent delivers before it returns, so a test can check the result on the next line and the
// window need not be shown. The global position is worked out at each call, because the bar moves
// under the pointer during a drag.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A drag of a vertical bar by dx steps, the coordinates relative to where the bar stands.
void press(SmartSplitter *s, int x = 1, int y = 5)
{
    // The default x of 1 is the reference for the drags that follow: dragTo(s, 21) after it means
    // 20 steps to the right.
    sendMouse(s, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, Qt::LeftButton);
}
void dragTo(SmartSplitter *s, int x, int y = 5)
{
    // A move event carries no button of its own; the held left button in the last argument is what
    // marks it as a drag.
    sendMouse(s, QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
}
void release(SmartSplitter *s, int x = 1, int y = 5)
{
    // The held buttons are empty because Qt reports the state after the event. The place of the
    // release does not move the bar: it stays where the last dragTo left it.
    sendMouse(s, QEvent::MouseButtonRelease, {x, y}, Qt::LeftButton, Qt::NoButton);
}

// Keeps the splitter's own order, so an index into this list also fits its parallel lists such as
// attachedControlShouldMove and attachedControlShouldResize.
QList<QWidget *> attached(const SmartSplitter *s)
{
    QList<QWidget *> list;
    for (const auto &c : s->attachedControl)
        list << c.data();
    return list;
}

// Gives -1 for a control that is not attached, so check the result before using it as an index.
// The const_cast only matches the list's element type; the widget is compared, not changed.
int indexIn(const SmartSplitter *s, const QWidget *w)
{
    return int(attached(s).indexOf(const_cast<QWidget *>(w)));
}

// Returns "#rrggbb" without alpha. The coordinates are image pixels, which match widget pixels at
// a device pixel ratio of 1.
QString rgbAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y)).name();
}

// The main window's layout with stand-ins of the same kinds: lists for the themed lists,
// container controls for the editor container and the details panel, canvases for the
// self-drawn controls, a plain frame for the rounded rectangle.
class MainLayout : public fw::Window {
public:
    QListWidget *lstContinutFolder, *lstCategorii;
    QStackedWidget *pagePanelCodeEditor;
    fw::ContainerControl *cK, *SnippetDetails;
    fw::Canvas *ExtraInfoButton, *topBar, *canvasSearchIcon, *Logo_Canvas, *facebook_Canvas, *twitter_Canvas,
        *uservoice_Canvas;
    QFrame *frameSearch;
    QLineEdit *txtSearchField;
    QComboBox *cmbSyntaxHighlight;
    SmartSplitter *SplitterVertical, *SplitterHorizontal;
    // Filled by resizeEvent with each bar's position just before its behave(), so a test can see
    // both the order of the calls and what the locks alone had done.
    QStringList behaved;

    MainLayout()
    {
        // The window has to stay unshown until both splitters exist, since resizeEvent uses them.
        // Qt holds back the resize event of a hidden widget until it is shown.
        resize(900, 768);
        constexpr int LTR = fw::LockLeft | fw::LockTop | fw::LockRight;
        constexpr int LTB = fw::LockLeft | fw::LockTop | fw::LockBottom;
        constexpr int TR = fw::LockTop | fw::LockRight;
        auto &c = controls();
        // The order of the add calls is the order in which the splitters list their controls, so
        // moving a line changes the expected lists. The right edge, 192 + 709 = 901, lies one
        // pixel outside the window and becomes the vertical bar's maximum.
        lstContinutFolder = c.add(new QListWidget(this), "lstContinutFolder", {192, 63, 709, 180}, LTR);
        // Ends at 189, one pixel short of the bar at 190. That gap is kept when the bar moves: at
        // 232 this list is 231 wide.
        lstCategorii = c.add(new QListWidget(this), "lstCategorii", {0, 0, 189, 768}, LTB);
        // Starts 2 px below the horizontal bar (245 + 1 = 246), within the 4 px that still count
        // as lying against it.
        pagePanelCodeEditor = c.add(new QStackedWidget(this), "pagePanelCodeEditor", {192, 248, 709, 520}, All);
        // Made without a parent because addWidget takes ownership. As the first page it becomes
        // the current one.
        auto *page = new QWidget;
        pagePanelCodeEditor->addWidget(page);
        pagePanelCodeEditor->addWidget(new QWidget);
        cK = new fw::ContainerControl(page);
        // The container gets its size before the editor goes in, so that 707 x 315 fills it
        // exactly and the locks on four sides start with no gap.
        cK->resize(707, 315);
        // This goes into the container's own control list, with coordinates from the container's
        // corner. It is therefore not among the window's controls, and neither bar lists it.
        cK->controls().add(new QPlainTextEdit(cK), "contentField", {0, 0, 707, 315}, All);
        // The parent is the page, but the rectangle is in window coordinates: 453 + 315 = 768, the
        // window's bottom. Locked on four sides, it gives up height when the page panel shrinks.
        c.add(cK, "cK", {192, 453, 707, 315}, All);
        // Has no bottom lock, unlike cK, so it keeps its 203 px of height when the horizontal bar
        // moves the panel.
        SnippetDetails = c.add(new fw::ContainerControl(page), "SnippetDetails", {193, 248, 707, 203}, LTR);
        // Locked to the top right: its right edge, 890, stays 10 px from the window's, so a window
        // of 1100 puts it at 1070.
        ExtraInfoButton = c.add(new fw::Canvas(page), "ExtraInfoButton", {870, 258, 20, 20}, TR);
        SplitterVertical = c.add(new SmartSplitter(this), "SplitterVertical", {190, 0, 2, 768}, LTB);
        // Lies above the window, with its bottom at -57 + 20 = -37, and starts 37 px past the
        // vertical bar. That keeps it out of both bars' lists.
        cmbSyntaxHighlight = c.add(new QComboBox(this), "cmbSyntaxHighlight", {229, -57, 31, 20}, LTR);
        cmbSyntaxHighlight->setVisible(false);
        // Registered with a name and no rectangle. It stands in the window's control list between
        // real widgets, and neither bar may pick it up.
        c.add(new fw::Timer(this), "ActiveEdgesTimer");
        topBar = c.add(new fw::Canvas(this), "topBar", {192, 0, 708, 60}, LTR);
        // A child of topBar placed in window coordinates. The vertical bar lists it along with
        // topBar's other direct children, but not the icon and field inside it.
        frameSearch = c.add(new QFrame(topBar), "frameSearch", {379, 19, 370, 24}, LTR);
        canvasSearchIcon = c.add(new fw::Canvas(frameSearch), "canvasSearchIcon", {730, 24, 16, 19},
                                 fw::LockTop | fw::LockRight | fw::LockBottom);
        txtSearchField = c.add(new QLineEdit(frameSearch), "txtSearchField", {382, 23, 348, 19}, All);
        Logo_Canvas = c.add(new fw::Canvas(topBar), "Logo_Canvas", {201, 13, 162, 37}, LT);
        facebook_Canvas = c.add(new fw::Canvas(topBar), "facebook_Canvas", {761, 13, 37, 37}, TR);
        twitter_Canvas = c.add(new fw::Canvas(topBar), "twitter_Canvas", {802, 13, 37, 37}, TR);
        uservoice_Canvas = c.add(new fw::Canvas(topBar), "uservoice_Canvas", {843, 13, 37, 37}, TR);
        SplitterHorizontal = c.add(new SmartSplitter(this), "SplitterHorizontal", {192, 245, 708, 1}, LTR);

        // Both bars stop at the edge of their zones instead of snapping onto the limit. The values
        // are written to the fields, so set-up has not run yet.
        for (SmartSplitter *s : {SplitterVertical, SplitterHorizontal}) {
            s->Border = false;
            s->Transparent = false;
            s->ShowHandle = false;
            s->StopAtMinOffset = true;
            s->StopAtMaxOffset = true;
        }
        SplitterVertical->BackgroundColor = QColor(0xB8, 0xB8, 0xB8);
        // Offsets other than 0 matter here: a designed 0 would be enlarged at set-up to suit the
        // attached lists.
        SplitterVertical->MinLimitOffset = 30;
        SplitterVertical->MaxLimitOffset = 60;
        // Makes behave() move this bar when the window's width changes. The horizontal one is left
        // without it and stays at 245.
        SplitterVertical->StayProportional = true;
        SplitterHorizontal->BackgroundColor = QColor(0xE2, 0xE3, 0xE4);
        SplitterHorizontal->MinLimitOffset = 25;
        SplitterHorizontal->MaxLimitOffset = 85;
        // The controls around the horizontal bar wait for the release; during the drag the bar
        // moves alone.
        SplitterHorizontal->DisableLiveDrag = true;
        // Comes last, because set-up reads the design values above and attaches the controls that
        // exist by then.
        Open();
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The framework applies the locks first. The bars then correct a layout that already fits
        // the new size; the other way round the locks would shift what the bars had just placed.
        fw::Window::resizeEvent(event);
        behaved << QStringLiteral("horizontal at %1").arg(SplitterHorizontal->position());
        SplitterHorizontal->behave();
        behaved << QStringLiteral("vertical at %1").arg(SplitterVertical->position());
        // Runs after the horizontal bar, which is itself attached to this one: when the vertical
        // bar moves, it also shifts and resizes SplitterHorizontal.
        SplitterVertical->behave();
    }
};

QStringList names(const SmartSplitter *s)
{
    QStringList list;
    for (const auto &c : s->attachedControl)
        list << RectControl(c).Name();
    return list;
}

// Reads through RectControl because geometry() counts from the parent, while the tests compare
// nested controls in window coordinates. It can also report a negative width, which a QWidget
// itself cannot have.
QString rect(QWidget *w)
{
    const RectControl c(w);
    return QStringLiteral("%1,%2 %3x%4").arg(c.Left()).arg(c.Top()).arg(c.Width()).arg(c.Height());
}

} // namespace

// Qt Test runs the private slots one after the other. A slot ending in _data fills the table for
// the slot it is named after, which then runs once per row. Each test builds its own window, so no
// layout carries over.
class TestSmartSplitter : public QObject {
    Q_OBJECT

private slots:
    // ---- orientation, set-up, attachment

    void orientationFromTheSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("vertical");
        // A bar is vertical when its width is less than its height. Equal sides fall to
        // horizontal, which the 10 x 10 and 9 x 10 rows pin down from both sides.
        QTest::newRow("10x10 is horizontal") << 10 << 10 << false;
        QTest::newRow("9x10 is vertical") << 9 << 10 << true;
        QTest::newRow("wide") << 300 << 2 << false;
    }
    void orientationFromTheSize()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(bool, vertical);
        Bench b;
        auto *s = b.splitter("bar", {100, 100, width, height});
        b.open();
        QCOMPARE(s->isVertical, vertical);
        QCOMPARE(s->cursor().shape(), vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        // Fixed at set-up, whatever the bar's size later.
        RectControl(s).setBounds(100, 100, 50, 3);
        // At 50 x 3 the bar that began as 9 x 10 is now wider than high, so working the
        // orientation out again here would turn it over.
        s->behave();
        QCOMPARE(s->isVertical, vertical);
    }

    void setUpRunsOnceAndRaisesOpenBeforeAttaching()
    {
        Bench b;
        b.plain("left", {0, 0, 188, 300});
        auto *right = b.plain("right", {192, 0, 200, 300});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        QStringList log;
        // The handler records how many controls are attached when Open is raised. Zero shows that
        // a handler can still change the bar or attach controls itself before the automatic
        // search.
        connect(s, &SmartSplitter::Open, [&] {
            log << QStringLiteral("Open with %1 attached").arg(s->attachedControl.size());
            s->position(); // re-entry returns at once
        });
        // A public call before the framework's Open runs set-up there.
        QCOMPARE(s->position(), 190);
        // Set-up has already run through position() above. A second run would add another line to
        // the log and fail the comparison below.
        b.open();
        s->behave();
        QCOMPARE(log, QStringList{"Open with 0 attached"});
        QCOMPARE(s->attachedControl.size(), size_t(2));
        QVERIFY(s->initializedSmartSplitter && !s->initializingSmartSplitter);
        QCOMPARE(s->MinLimit, 0 - 2); // left's edge less the thickness
        // The far edge of the right control, 192 + 200. With a control on that side, its edge
        // counts and not the window's width.
        QCOMPARE(s->MaxLimit, 392);
        QCOMPARE(s->maxAttachedControl.data(), right);
    }

    void anOpenHookThatAttachesStopsTheAutomaticAttachment()
    {
        Bench b;
        auto *left = b.plain("left", {0, 0, 188, 300});
        b.plain("right", {192, 0, 200, 300});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        // Attaching one control by hand is enough to switch the automatic search off: "right" lies
        // exactly against the bar at 192 and is still left out.
        connect(s, &SmartSplitter::Open, [&] { s->attach(left); });
        b.open();
        QCOMPARE(attached(s), QList<QWidget *>{left});
        QVERIFY(s->maxAttachedControl.isNull());
    }

    void attachesWhatLiesAgainstTheBar_data()
    {
        QTest::addColumn<QRect>("control");
        QTest::addColumn<QString>("where"); // "window", "other parent", "same page", "other page"
        QTest::addColumn<bool>("expected");
        QTest::addColumn<bool>("behind");
        // The bar: Left 190, Width 2, Top 100, Height 200 (bottom 300).
        QTest::newRow("right edge 4 px off") << QRect(86, 150, 100, 20) << "window" << true << true;
        // The right edge is 85 + 100 = 185, 5 px from the bar at 190. The row before it ends at
        // 186, and 4 px is the last distance accepted.
        QTest::newRow("right edge 5 px off") << QRect(85, 150, 100, 20) << "window" << false << true;
        QTest::newRow("left edge at the far side") << QRect(192, 150, 100, 20) << "window" << true << false;
        // On the far side the distance counts from the bar's other edge, 190 + 2 = 192, so 196 is
        // 4 px away and 197 is 5.
        QTest::newRow("left edge 4 px past") << QRect(196, 150, 100, 20) << "window" << true << false;
        QTest::newRow("left edge 5 px past") << QRect(197, 150, 100, 20) << "window" << false << false;
        QTest::newRow("top 4 px below the bottom") << QRect(90, 304, 100, 20) << "window" << true << true;
        // The tolerance applies along the bar too. The right edge is at 190 here, but the top at
        // 305 is 5 px below the bar's end at 300.
        QTest::newRow("top 5 px below the bottom") << QRect(90, 305, 100, 20) << "window" << false << true;
        QTest::newRow("bottom 4 px above the top") << QRect(90, 76, 100, 20) << "window" << true << true;
        // The control runs from 0 to 400 while the bar covers 100 to 300. Overlapping is enough;
        // neither end has to fall within the bar's length.
        QTest::newRow("spanning the bar") << QRect(192, 0, 100, 400) << "window" << true << false;
        QTest::newRow("another parent") << QRect(90, 150, 100, 20) << "other parent" << false << true;
        QTest::newRow("same page") << QRect(90, 150, 100, 20) << "same page" << true << true;
        // The same rectangle as the row before. Only the page differs, so position alone does not
        // attach a control.
        QTest::newRow("another page") << QRect(90, 150, 100, 20) << "other page" << false << true;
    }
    void attachesWhatLiesAgainstTheBar()
    {
        QFETCH(QRect, control);
        QFETCH(QString, where);
        QFETCH(bool, expected);
        QFETCH(bool, behind);
        Bench b;
        QWidget *barParent = &b.window;
        QWidget *controlParent = &b.window;
        if (where == "other parent") {
            // A box far from the bar: only the control inside it lies against the bar.
            auto *box = b.add(new QGroupBox(&b.window), "box", {0, 140, 101, 40});
            // The box ends at x 101, 89 px short of the bar, and is not attached. Its child
            // touches the bar but has another parent, so it stays out as well.
            controlParent = box;
        } else if (where.endsWith("page")) {
            auto *pages = b.add(new QStackedWidget(&b.window), "pages", {0, 0, 600, 400}, All);
            auto *first = new QWidget;
            auto *second = new QWidget;
            pages->addWidget(first);
            pages->addWidget(second);
            barParent = first;
            // The bar sits on the first page. Putting the control on the first or second page
            // changes its parent and nothing about its place.
            controlParent = where == "same page" ? first : second;
        }
        auto *c = b.add(new QPushButton(controlParent), "control", control);
        auto *s = b.add(new SmartSplitter(barParent), "bar", {190, 100, 2, 200});
        b.open();
        QCOMPARE(indexIn(s, c) >= 0, expected);
        // Without this check the -1 of a control that is not attached would become a huge index.
        // In those rows the value of "behind" is not used.
        if (expected)
            QCOMPARE(bool(s->attachedControlBehind[size_t(indexIn(s, c))]), behind);
    }

    void attachIgnoresNilItselfAndDoubles()
    {
        fw::FakeDialogs dialogs;
        Bench b;
        // Its right edge at 100 is far from the bar at 300, so set-up attaches nothing and the
        // list holds just what the calls below add.
        auto *c = b.plain("c", {0, 0, 100, 100});
        auto *s = b.splitter("bar", {300, 0, 2, 100});
        b.open();
        s->attach(nullptr);
        s->attach(s);
        s->attach(c);
        s->attach(c);
        QCOMPARE(attached(s), QList<QWidget *>{c});
        // The lists kept next to attachedControl must grow in step with it. An ignored second
        // attach that still added an entry here would shift the later indexes.
        QCOMPARE(s->attachedControlMinSizeVisible.size(), size_t(1));
        QCOMPARE(dialogs.shown.size(), 0);
    }

    void designOffsetsAndTheListboxZone_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("expected");
        // A designed 0 counts as "not chosen" and is raised because a list lies behind the bar.
        // The 30 in the next row is kept although it is smaller than 86.
        QTest::newRow("designed 0 grows") << 0 << 86;
        QTest::newRow("designed 30 kept") << 30 << 30;
        // A negative value is not treated like 0: it is cut to 0 and stays there instead of
        // growing to 86.
        QTest::newRow("negative becomes 0") << -5 << 0;
    }
    void designOffsetsAndTheListboxZone()
    {
        QFETCH(int, design);
        QFETCH(int, expected);
        Bench b;
        b.add(new QListWidget(&b.window), "lst", {0, 0, 188, 300});
        b.plain("other", {0, 0, 10, 10}); // not against the bar
        auto *s = b.splitter("bar", {190, 0, 2, 300}, [&](SmartSplitter *s) { s->MinLimitOffset = design; });
        b.open();
        QCOMPARE(s->MinLimitOffset, expected);
        QCOMPARE(s->attachedControlMinSizeVisible[0], 20);
        // The list lies behind the bar with its left edge fixed, so it changes width with the bar
        // and does not move.
        QVERIFY(s->attachedControlShouldResize[0]);
        QVERIFY(!s->attachedControlShouldMove[0]);
    }

    void aGroupBoxBringsItsChildrenInWindowOrder()
    {
        Bench b;
        auto *box = b.add(new QGroupBox(&b.window), "box", {0, 0, 188, 300});
        auto *far = b.add(new QListWidget(box), "far", {10, 20, 175, 50});  // far edge 185: 3 px from the box's
        auto *near = b.add(new QListWidget(box), "near", {10, 80, 170, 50}); // far edge 180: 8 px
        auto *rbox = b.add(new QGroupBox(&b.window), "rbox", {192, 0, 200, 300});
        auto *inside = b.add(new QListWidget(rbox), "inside", {200, 20, 190, 50});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        b.open();
        // Each box is followed at once by its own children. The flags below are compared by
        // position and depend on this order.
        QCOMPARE(attached(s), (QList<QWidget *>{box, far, near, rbox, inside}));
        // Only rbox moves by order of the splitter. Its child "inside" is carried along by it and
        // would be shifted twice if it had the flag as well.
        const std::vector<bool> move{false, false, false, true, false};
        // A child of the box follows the change of width when its edge nearly meets the box's:
        // "far" at 3 px does, "near" at 8 px does not.
        const std::vector<bool> resize{true, true, false, true, false};
        QCOMPARE(s->attachedControlShouldMove, move);
        QCOMPARE(s->attachedControlShouldResize, resize);
        QCOMPARE(s->MinLimitOffset, 100);
        QCOMPARE(s->MaxLimitOffset, 100);
        QCOMPARE(s->attachedControlMinSizeVisible[0], 28);

        // Removing the box takes its children along, silently; the outermost controls stay.
        fw::FakeDialogs dialogs;
        // Set-up switches the warnings off. They are on again here so that the empty dialog list
        // below really shows a silent removal.
        s->showWarningsDialogs = true;
        // The false asks for a warning if the control is not attached. The box is attached, so
        // none is due for it, nor for the two children that go with it.
        s->unAttach(box, false);
        QCOMPARE(attached(s), (QList<QWidget *>{rbox, inside}));
        QCOMPARE(s->minAttachedControl.data(), box);
        QCOMPARE(dialogs.shown.size(), 0);
        // Five entries less the box and its two children leave two. The flag lists have to shrink
        // together with the controls.
        QCOMPARE(s->attachedControlShouldResize.size(), size_t(2));
    }

    void anotherSplitterResizesOnlyAcrossTheBar_data()
    {
        QTest::addColumn<QRect>("other");
        QTest::addColumn<bool>("resize");
        // Resizing a bar that runs parallel would change its thickness. The crossing bar in the
        // next row is 300 long and can give up length instead.
        QTest::newRow("parallel") << QRect(192, 0, 2, 300) << false;
        QTest::newRow("crossing") << QRect(192, 150, 300, 2) << true;
    }
    void anotherSplitterResizesOnlyAcrossTheBar()
    {
        QFETCH(QRect, other);
        QFETCH(bool, resize);
        Bench b;
        auto *o = b.splitter("other", other);
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        b.open();
        const int i = indexIn(s, o);
        // Ends the test on failure, so the next line cannot index with -1.
        QVERIFY(i >= 0);
        QCOMPARE(bool(s->attachedControlShouldResize[size_t(i)]), resize);
    }

    void theWarningTextsExactly()
    {
        fw::FakeDialogs dialogs;
        Bench b;
        auto *c = b.plain("txtName", {0, 0, 188, 300});
        // Lies at 500, well away from both bars. It gives the calls below a real control that is
        // not attached.
        auto *loose = b.plain("lblLoose", {500, 0, 10, 10});
        auto *s = b.splitter("SplitterVertical", {190, 0, 2, 300});
        // No control lies against this bar, so its list stays empty, which is the case setPosition
        // and setProportion warn about.
        auto *empty = b.splitter("SplitterEmpty", {590, 350, 2, 10});
        b.open();
        QCOMPARE(attached(empty), QList<QWidget *>{});
        // Has to come after open(), because set-up clears the flag.
        s->showWarningsDialogs = true;
        empty->showWarningsDialogs = true;
        const double before = empty->proportion();
        // The calls from here on give their warnings in the order of the texts expected below. The
        // quiet unAttach and the last two setProportion calls add none, which leaves seven.
        s->attach(c);
        s->setAttachedControlShouldMove(loose, true);
        s->setAttachedControlMinSizeVisible(nullptr, 5);
        s->unAttach(loose, false);
        s->unAttach(loose, true); // quiet
        // With nothing attached the call is reported and dropped. The checks after the texts
        // confirm that position and proportion did not change.
        empty->setPosition(10);
        empty->setProportion(0.5);
        s->setProportion(fw::Variant(2));
        s->setProportion(fw::Variant(1)); // an integer 0 or 1 passes
        s->setProportion(fw::Variant("0.5")); // a text converts to the whole number 0: it passes

        QStringList texts;
        for (const fw::MessageDialog &m : dialogs.shown)
            texts << m.message;
        QCOMPARE(texts, (QStringList{
                            "The control 'txtName' is already attached to smartSplitter 'SplitterVertical'.   This attach "
                            "request will be ignored.",
                            "The control 'lblLoose' passed to the SmartSplitter 'SplitterVertical' method "
                            "'setAttachedControlShouldMove' has not been attached.\n\nControl must be attached BEFORE "
                            "calling this method.",
                            "The control passed to the SmartSplitter 'SplitterVertical' method "
                            "'setAttachedControlMinSizeVisible' is NIL.\n\nDon't go calling this method with nonexistent "
                            "controls!",
                            "The control 'lblLoose' passed to the SmartSplitter 'SplitterVertical' method 'unAttach' has not "
                            "been attached.\n\nControl must be attached BEFORE calling this method.",
                            "SmartSplitter 'SplitterEmpty' method 'setPosition' WARNING:\n\nAll controls should be attached "
                            "BEFORE calling this method.   Call will be ignored.",
                            "SmartSplitter 'SplitterEmpty' method 'setProportion' WARNING:\n\nAll controls should be "
                            "attached BEFORE calling this method.   Call will be ignored.",
                            "The value type passed to the SmartSplitter 'SplitterVertical' method 'setProportion' is not a "
                            "single or double.\n\nProportion must be referenced as a single or double - double is preferred "
                            "as that is how it is referenced internally.",
                        }));
        QCOMPARE(empty->position(), 590);
        QCOMPARE(empty->proportion(), before);
        // Set-up clears the flag: with it off, nothing is ever shown.
        s->showWarningsDialogs = false;
        // Repeats the very call that gave the first warning. The count stays at seven because the
        // flag is off.
        s->attach(c);
        QCOMPARE(dialogs.shown.size(), 7);
    }

    void centreAndResizeExcludeEachOther()
    {
        Bench b;
        auto *c = b.add(new QListWidget(&b.window), "lst", {0, 0, 188, 300});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        b.open();
        // The list starts out resizing, which set-up chose for it. Turning centring on has to
        // clear that flag, and the second half checks the opposite direction.
        s->setAttachedControlShouldCenter(c, true);
        QVERIFY(s->attachedControlShouldCenter[0] && !s->attachedControlShouldResize[0]);
        s->setAttachedControlShouldResize(c, true);
        QVERIFY(!s->attachedControlShouldCenter[0] && s->attachedControlShouldResize[0]);
    }

    // ---- limits, zones, proportion

    void zonesSnapOrStop_data()
    {
        QTest::addColumn<bool>("stopMin");
        QTest::addColumn<bool>("stopMax");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("request");
        QTest::addColumn<int>("expected");
        // MinLimit 0 with a zone of 25; MaxLimit 500 with a zone of 60.
        QTest::newRow("12 snaps onto 0") << false << false << 200 << 12 << 0;
        // The zone is split at its middle: twice 12 is 24, less than 25, and goes to the limit;
        // twice 13 is 26 and goes to the zone's edge.
        QTest::newRow("13 lands on 25") << false << false << 200 << 13 << 25;
        QTest::newRow("from 0, 12 stays on 0") << false << false << 0 << 12 << 0;
        // Starting on the limit changes nothing about the split. From 0, a request of 12 does not
        // move the bar and 13 takes it across the whole zone to 25.
        QTest::newRow("from 0, 13 goes to 25") << false << false << 0 << 13 << 25;
        // With the stop set the limit itself is out of reach, so a request below 25 ends at 25,
        // even one beyond the limit such as -40.
        QTest::newRow("stop: 12 gives 25") << true << false << 200 << 12 << 25;
        QTest::newRow("stop: -40 gives 25") << true << false << 200 << -40 << 25;
        QTest::newRow("stop: 24 gives 25") << true << false << 200 << 24 << 25;
        QTest::newRow("471 snaps onto 500") << false << false << 200 << 471 << 500;
        // The maximum's zone begins at 500 - 60 = 440 and its middle is 470. The middle itself
        // still goes to 440, one step more goes to 500.
        QTest::newRow("470 lands on 440") << false << false << 200 << 470 << 440;
        QTest::newRow("beyond the limit") << false << false << 200 << 9000 << 500;
        QTest::newRow("stop: 471 gives 440") << false << true << 200 << 471 << 440;
        QTest::newRow("inside the range") << false << false << 200 << 300 << 300;
    }
    void zonesSnapOrStop()
    {
        QFETCH(bool, stopMin);
        QFETCH(bool, stopMax);
        QFETCH(int, start);
        QFETCH(int, request);
        QFETCH(int, expected);
        Bench b(700, 300);
        // Too far from the bar to be attached by set-up. It is there because setPosition is
        // ignored by a bar with no controls.
        auto *c = b.plain("c", {600, 0, 50, 300});
        auto *s = b.splitter("bar", {start, 0, 2, 300}, [&](SmartSplitter *s) {
            s->StopAtMinOffset = stopMin;
            s->StopAtMaxOffset = stopMax;
        });
        b.open();
        s->attach(c);
        s->setMinLimit(0);
        s->setMaxLimit(500);
        s->setMinLimitOffset(25);
        s->setMaxLimitOffset(60);
        // Created after the limits and zones are set, so it counts signals from the one
        // setPosition call below.
        QSignalSpy moved(s, &SmartSplitter::Moved);
        s->setPosition(request);
        QCOMPARE(s->position(), expected);
        // The flag tells that the bar has snapped onto the limit. With the stop set the bar rests
        // on the zone's edge, and the flag stays false.
        QCOMPARE(s->atMinLimit, !stopMin && expected == 0);
        QCOMPARE(s->atMaxLimit, !stopMax && expected == 500);
        // A move that goes nowhere raises nothing.
        QCOMPARE(moved.size(), expected == start ? 0 : 1);
        // The signal carries the signed distance really moved, not the one asked for: 470 from 200
        // ends at 440 and reports 240, and 12 ends at 0 and reports -200.
        if (expected != start)
            QCOMPARE(moved.first().first().toInt(), expected - start);
    }

    void noMinimumYetReadsAsZero()
    {
        Bench b(700, 300);
        auto *c = b.plain("c", {600, 0, 50, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        s->attach(c);
        // Makes the result show both values: the minimum read as 0 plus the zone of 10. Without
        // the stop, -50 would snap onto 0.
        s->StopAtMinOffset = true;
        s->setMinLimit(9999);
        s->setMinLimitOffset(10);
        s->setPosition(-50);
        QCOMPARE(s->MinLimit, 0);
        QCOMPARE(s->position(), 10);
        // A limit set by hand holds against the controls behind the bar.
        Bench b2(700, 300);
        // This control starts at 0, so the limit found by set-up is -2. The 40 set below is
        // stricter and has to win over it.
        b2.plain("left", {0, 0, 198, 300});
        b2.plain("right", {202, 0, 300, 300});
        auto *t = b2.splitter("bar", {200, 0, 2, 300});
        b2.open();
        t->setMinLimit(40);
        // With no zone left, the bar can come to rest on the limit itself, and the drag ends at
        // exactly 40.
        t->setMinLimitOffset(0);
        press(t);
        dragTo(t, -300);
        release(t, -300);
        QCOMPARE(t->position(), 40);
    }

    void theProportionFollowsTheWindow()
    {
        Bench b(802, 300);
        // Starts at 2 so that the minimum, its left edge less the bar's 2 px, comes to 0. With 800
        // as the maximum, the bar at 200 stands at 200 / 800 = 0.25.
        auto *left = b.list("left", {2, 0, 196, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300}, [](SmartSplitter *s) { s->StayProportional = true; });
        b.open();
        QCOMPARE(s->proportionMin, 0);
        QCOMPARE(s->proportionMax, 800);
        QCOMPARE(s->proportion(), 0.25);
        RectControl(&b.window).setWidth(1002);
        // The plain window does not tell the bar about its new width, so the test does. A quarter
        // of the new range of 1000 gives 250, and the list grows by the same 50 px to 246.
        s->behave();
        QCOMPARE(s->proportionMax, 1000);
        QCOMPARE(s->position(), 250);
        QCOMPARE(RectControl(left).Width(), 246);
        // resetPosition goes back to the proportion of set-up.
        s->setPosition(500);
        // Moving to 500 changed the current proportion to one half. The quarter remembered from
        // set-up is what counts here, applied to the present range.
        s->resetPosition();
        QCOMPARE(s->position(), 250);
    }

    void aBarOnTheMaximumFollowsIt()
    {
        Bench b(600, 300);
        b.plain("left", {2, 0, 196, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        // Asks for more than the maximum. Nothing lies on the far side, so that is 600 - 2 = 598,
        // and the bar snaps onto it.
        s->setPosition(650);
        QCOMPARE(s->position(), 598);
        QVERIFY(s->atMaxLimit);
        RectControl(&b.window).setWidth(700);
        // A bar resting on the maximum keeps resting on it: 700 - 2 = 698. It does so without
        // StayProportional.
        s->behave();
        QCOMPARE(s->position(), 698);
        // Without the snap, the window's own locks and the zones decide.
        s->setPosition(300);
        RectControl(&b.window).setWidth(650);
        s->behave();
        QCOMPARE(s->position(), 300);
    }

    void setProportionClampsToTheStop()
    {
        Bench b(600, 300);
        b.plain("left", {2, 0, 196, 300});
        // Its far edge, 202 + 398 = 600, sets the maximum, so the bar can go to 600 - 50 and no
        // further.
        b.list("right", {202, 0, 398, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300}, [](SmartSplitter *s) {
            s->StopAtMaxOffset = true;
            s->MaxLimitOffset = 50;
        });
        b.open();
        s->setProportion(2.0);
        QCOMPARE(s->position(), 600 - 50);
        QVERIFY(s->proportion() <= 1);
        // Setting a proportion once does not make the bar keep it when the window is resized
        // later; that remains a separate setting.
        QVERIFY(!s->StayProportional);
        // A proportion that is not a number must still give a usable position. The minimum side
        // has no stop here, so the bar may end on the limit, 2 - 2 = 0.
        s->setProportion(std::nan(""));
        QCOMPARE(s->position(), 0); // short of the zone's middle: onto the minimum
        // An infinite value has to be held back before it becomes a pixel position. It ends at
        // 550, like the 2.0 above.
        s->setProportion(HUGE_VAL);
        QCOMPARE(s->position(), 550);
        // Closing lets go of every control, once.
        QSignalSpy closed(s, &SmartSplitter::Close);
        // Called twice on purpose: the second call must neither raise Close again nor touch
        // controls already let go.
        s->Event_Close();
        s->Event_Close();
        QCOMPARE(closed.size(), 1);
        QVERIFY(s->attachedControl.empty() && !s->maxAttachedControl);
    }

    void aZeroSpanGivesProportionZero()
    {
        // The window is as wide as the bar, so the maximum is 2 - 2 = 0 and equals the minimum.
        // The proportion would be 0 / 0 without special care.
        Bench b(2, 10);
        auto *s = b.splitter("bar", {0, 0, 2, 10});
        b.open();
        QCOMPARE(s->proportionMax, s->proportionMin);
        QCOMPARE(s->proportion(), 0.0);
        s->attach(s); // ignored
        s->behave();
        // Would catch a NaN, which could otherwise pass from the proportion into the position at
        // the next behave().
        QVERIFY(std::isfinite(s->proportion()));
        QCOMPARE(s->proportion(), 0.0);
        QCOMPARE(s->position(), 0);
    }

    // ---- moving the attached controls

    void withoutLiveDragOnlyTheBarMovesUntilRelease()
    {
        Bench b(600, 300);
        auto *left = b.list("left", {2, 0, 196, 300});
        auto *right = b.add(new QListWidget(&b.window), "right", {202, 0, 398, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300}, [](SmartSplitter *s) { s->DisableLiveDrag = true; });
        b.open();
        QSignalSpy moved(s, &SmartSplitter::Moved);
        QStringList events;
        // MouseDown is a hook with an answer, not a signal like the other two. It gives one entry
        // for the whole drag.
        s->MouseDown = [&](int x, int y) {
            events << QStringLiteral("down %1,%2").arg(x).arg(y);
            return false; // not used: the bar takes the press all the same
        };
        connect(s, &SmartSplitter::MouseDrag, [&](int x, int) { events << QStringLiteral("drag %1").arg(x); });
        connect(s, &SmartSplitter::MouseUp, [&](int x, int) { events << QStringLiteral("up %1").arg(x); });
        press(s);
        dragTo(s, 41);  // +40
        // The coordinates count from the bar's new place at 240, so 11 is 10 steps further and not
        // a return to 210.
        dragTo(s, 11);  // +10 from where the bar now stands
        QCOMPARE(s->position(), 250);
        QCOMPARE(RectControl(left).Width(), 196);
        QCOMPARE(RectControl(right).Left(), 202);
        QCOMPARE(moved.size(), 0);
        // The whole distance, 250 - 200 = 50, is applied now in one go: the left list grows from
        // 196 to 246, and the right one moves to 252 and drops from 398 to 348.
        release(s, 1);
        QCOMPARE(events, (QStringList{"down 1,5", "drag 41", "drag 11", "up 1"}));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toInt(), 50);
        QCOMPARE(RectControl(left).Width(), 246);
        QCOMPARE(RectControl(right).Left(), 252);
        QCOMPARE(RectControl(right).Width(), 348);

        // There and back: Moved once, with 0.
        moved.clear();
        press(s);
        dragTo(s, 31);
        // From 280 this goes back by 30 to 250. The two steps cancel out, so the release has
        // nothing to hand on to the controls.
        dragTo(s, -29);
        release(s, -29);
        // Unlike setPosition, which stays silent when nothing moves, the end of such a drag
        // reports once even for a distance of 0.
        QCOMPARE(moved.size(), 1);
        QCOMPARE(moved.first().first().toInt(), 0);
        QCOMPARE(RectControl(left).Width(), 246);

        // With live drag every step carries over.
        s->DisableLiveDrag = false;
        moved.clear();
        press(s);
        dragTo(s, 11);
        QCOMPARE(RectControl(left).Width(), 256);
        QCOMPARE(moved.size(), 1);
        release(s, 11);
        // With live drag the step itself has raised Moved, so the release must not report the
        // distance a second time.
        QCOMPARE(moved.size(), 1);
    }

    void aConcealedBarIgnoresPresses()
    {
        Bench b(600, 300);
        b.plain("left", {2, 0, 196, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        s->setConceal(true);
        int downs = 0;
        // Returns true, the answer of a handler that used the press. The count of 0 below shows
        // that it is not even asked while the bar is concealed.
        s->MouseDown = [&](int, int) { return bool(++downs); };
        QSignalSpy up(s, &SmartSplitter::MouseUp);
        press(s);
        dragTo(s, 40);
        release(s, 40);
        QCOMPARE(downs, 0);
        QCOMPARE(up.size(), 0);
        QCOMPARE(s->position(), 200);
        // If the press had set this flag, the move that follows would count as a drag.
        QVERIFY(!s->mouseDownTriggered);
    }

    void aCollapsedControlIsHiddenBeforeItsSizeIsWritten()
    {
        Bench b(600, 300);
        b.plain("left", {2, 0, 196, 300});
        auto *right = b.add(new QListWidget(&b.window), "right", {202, 0, 100, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        // Removes the zone at the maximum so that positions close to it, such as 292, can be
        // reached instead of snapping.
        s->setMaxLimitOffset(0);
        QList<int> widthsWhenHidden;
        // Records the width a control still has when it is told to hide. HideToParent is used
        // because it also arrives in a window that is not shown, where no ordinary hide event
        // would.
        struct Watch : QObject {
            QList<int> *log;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                if (e->type() == QEvent::HideToParent)
                    *log << RectControl(static_cast<QWidget *>(o)).Width();
                // The event must go on to the widget; returning true would swallow it.
                return false;
            }
        } watch;
        watch.log = &widthsWhenHidden;
        right->installEventFilter(&watch);

        s->setPosition(302); // snaps onto the maximum: the control's far edge
        QCOMPARE(s->position(), 302);
        // Still the old width of 100: the control disappears first, and its collapsed size is
        // written afterwards.
        QCOMPARE(widthsWhenHidden, QList<int>{100});
        // The far edge stays at 302 while the bar ends at 302 + 2 = 304, which leaves 302 - 304 =
        // -2. RectControl keeps this value, so the control can be restored later.
        QCOMPARE(RectControl(right).Width(), -2);
        QVERIFY(!RectControl(right).Visible());
        s->setPosition(292); // 8 px: shown only from its minimum visible size, 20
        QCOMPARE(RectControl(right).Width(), 8);
        QVERIFY(!RectControl(right).Visible());
        // The far edge is still known to be 302, so leaving the collapsed state gives back 302 -
        // 202 = 100 px.
        s->setPosition(200);
        QCOMPARE(RectControl(right).Left(), 202);
        QCOMPARE(RectControl(right).Width(), 100);
        QVERIFY(RectControl(right).Visible());

        // A control that is not normally visible stays hidden.
        s->setAttachedControlNormallyVisible(right, false);
        // Collapses the list and opens it again, the same way that made it reappear above. This
        // time the setting has to keep it hidden.
        s->setPosition(302);
        s->setPosition(200);
        QVERIFY(!RectControl(right).Visible());
    }

    void aCentredControlStaysClearOfTheBar_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pastTheBar");
        QTest::addColumn<bool>("visible");
        // Vertical bar at 200, 2 wide, MinLimit 0: centred between 2 and 200.
        QTest::newRow("vertical, flush") << true << 198 << 0 << true;
        // Centring 200 px around the middle of 2 and 200, which is 101, puts the control from 1 to
        // 201. One pixel past the bar is still accepted, two are not.
        QTest::newRow("vertical, 1 px past") << true << 200 << 1 << true;
        QTest::newRow("vertical, 2 px past") << true << 202 << 2 << false;
        // Horizontal bar at 200, 2 high: a tolerance of 2.
        QTest::newRow("horizontal, 2 px past") << false << 202 << 2 << true;
        // The middle is 101 again, so 206 px reach from -2 to 204, which is 4 past the bar and
        // beyond the tolerance of 2.
        QTest::newRow("horizontal, 4 px past") << false << 206 << 4 << false;
    }
    void aCentredControlStaysClearOfTheBar()
    {
        QFETCH(bool, vertical);
        QFETCH(int, size);
        QFETCH(int, pastTheBar);
        QFETCH(bool, visible);
        Bench b(600, 600);
        // The far edge starts exactly on the bar whatever the size, so set-up attaches the control
        // in every row.
        const QRect r = vertical ? QRect(200 - size, 0, size, 300) : QRect(0, 200 - size, 300, size);
        auto *c = b.plain("c", r);
        auto *s = b.splitter("bar", vertical ? QRect(200, 0, 2, 300) : QRect(0, 200, 300, 2));
        b.open();
        // The minimum found by set-up depends on the size (for 202 px it is -2 - 2 = -4). Fixing
        // it at 0 keeps the centre the same in all rows.
        s->setMinLimit(0);
        // Applies the centring at once; the position is read below without a behave() in between.
        s->setAttachedControlShouldCenter(c, true);
        const RectControl rc(c);
        QCOMPARE((vertical ? rc.Left() + rc.Width() : rc.Top() + rc.Height()) - 200, pastTheBar);
        QCOMPARE(rc.Visible(), visible);
    }

    void aControlOutsideItsParentIsHidden()
    {
        Bench b(600, 300);
        auto *box = b.add(new QGroupBox(&b.window), "box", {202, 0, 300, 300});
        auto *inner = b.add(new QPushButton(box), "inner", {210, 10, 280, 20});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        QCOMPARE(indexIn(s, inner), 1);
        // The box now runs from 222 to 502, and the button rides with it to 230. Its 280 px then
        // end at 510, outside the box.
        s->setPosition(220); // the box shrinks from the left: the button sticks out on the right
        QCOMPARE(RectControl(box).Width(), 280);
        QVERIFY(!RectControl(inner).Visible());
        s->setPosition(200);
        QVERIFY(RectControl(inner).Visible());
    }

    void aNestedBarOfTheSameOrientationReappliesItsLayout()
    {
        Bench b(800, 300);
        b.plain("left", {2, 0, 196, 300});
        auto *mid = b.list("mid", {202, 0, 296, 300});
        // At the start its range is 200 to 800, from the list's left edge less 2 to the far edge
        // of "right". It stands at 498, so its proportion is 298 / 600.
        auto *inner = b.splitter("inner", {498, 0, 2, 300}, [](SmartSplitter *s) { s->StayProportional = true; });
        b.plain("right", {500, 0, 300, 300});
        auto *outer = b.splitter("outer", {200, 0, 2, 300});
        b.open();
        QCOMPARE(indexIn(outer, inner), -1); // not against the outer bar
        outer->attach(inner);
        // The outer bar must not push the inner one by the same 20 px. The inner bar finds its own
        // place when its behave() is called.
        outer->setAttachedControlShouldMove(inner, false);
        QSignalSpy innerMoved(inner, &SmartSplitter::Moved);
        press(outer);
        dragTo(outer, 21);
        release(outer, 21);
        // The inner bar keeps its proportion of its new range (220 .. 800): 508, and the list
        // between the two bars, moved and shrunk by the outer bar, grows again by 10.
        QCOMPARE(inner->position(), 508);
        // 508 - 222 = 286. The outer bar alone would have left 276 px up to the inner bar's old
        // place at 498.
        QCOMPARE(RectControl(mid).Left(), 222);
        QCOMPARE(RectControl(mid).Width(), 286);
        QCOMPARE(innerMoved.size(), 1); // its behave ran once, after the drag step
    }

    // ---- grip and cursors

    void theDimpleMapsFromTheirTexts()
    {
        Bench b;
        auto *s = b.splitter("bar", {100, 0, 2, 300});
        b.open();
        const int enabled[5][5] = {{-1, 49, 9, 48, -1}, {48, 2, 22, 29, 56}, {11, 37, 64, 75, 65}, {57, 64, 100, 100, 83}, {-1, 75, 96, 84, -1}};
        const int disabled[5][5] = {{-1, 62, 42, 62, -1}, {61, 38, 48, 51, 65}, {44, 57, 71, 76, 72}, {67, 70, 88, 89, 80}, {-1, 77, 87, 81, -1}};
        // The tables above are written row by row as they appear, while the splitter's maps take
        // the column first and count from 1. The entries are hundredths: the 49 in row 1, column 2
        // is compared with dimplePixelValue[2][1] as 0.49.
        for (int row = 1; row <= 5; ++row) {
            for (int col = 1; col <= 5; ++col) {
                QCOMPARE(s->dimplePixelValue[col][row], enabled[row - 1][col - 1] / 100.0);
                QCOMPARE(s->dimplePixelValueDisabled[col][row], disabled[row - 1][col - 1] / 100.0);
            }
        }
        // These greys return in the pixel tests: light and medium in the large bars of handle type
        // 2 and the drag outline, dark in the small bars of type 1.
        QCOMPARE(s->colorLight.name(), QStringLiteral("#949494"));
        QCOMPARE(s->colorMedium.name(), QStringLiteral("#808080"));
        QCOMPARE(s->colorDark.name(), QStringLiteral("#6b6b6b"));
        QCOMPARE(s->colorDarkDisabled.name(), QStringLiteral("#808080"));
    }

    void styleThreeOnActiveAndInactiveWindows_data()
    {
        QTest::addColumn<bool>("active");
        QTest::addColumn<QStringList>("columns"); // column 0 and column 1 around a dimple centre
        QTest::newRow("active") << true << QStringList{"#adadad", "#707070", "#adadad", "#707070", "#4d4d4d", "#999999"};
        // Each channel is 0x33 higher than in the active row, for example 0xad + 0x33 = 0xe0 and
        // 0x4d + 0x33 = 0x80.
        QTest::newRow("inactive: lifted") << false << QStringList{"#e0e0e0", "#a3a3a3", "#e0e0e0", "#a3a3a3", "#808080", "#cccccc"};
    }
    void styleThreeOnActiveAndInactiveWindows()
    {
        QFETCH(bool, active);
        QFETCH(QStringList, columns);
        Bench b(400, 800);
        auto *s = b.splitter("bar", {190, 0, 2, 768}, [](SmartSplitter *s) {
            // An opaque fill without a border leaves exactly #102030 wherever no grip is drawn, so
            // untouched pixels can be checked too.
            s->Transparent = false;
            s->Border = false;
            s->BackgroundColor = QColor(0x10, 0x20, 0x30);
        });
        b.open();
        // A second top-level window that takes the activation away. The grip's colours depend on
        // whether the bar's own window is active.
        QWidget other;
        b.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&b.window));
        if (active) {
            b.window.activateWindow();
            // Activation arrives later from the window system. Grabbing before it would give the
            // lifted colours of an inactive window.
            QVERIFY(QTest::qWaitForWindowActive(&b.window));
        } else {
            other.resize(50, 50);
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
            QVERIFY(!b.window.isActiveWindow());
        }
        const QImage g = s->grab().toImage();
        // Three small dimples centred at x 1 and y 378, 384, 390, clipped to the bar's 2 px.
        for (int y : {378, 384, 390}) {
            QStringList seen;
            // Collects column 0 from top to bottom and then column 1, the order of the six colours
            // in the table. The third column of the dimple falls outside the bar.
            for (int dy = -1; dy <= 1; ++dy)
                seen << rgbAt(g, 0, y + dy);
            for (int dy = -1; dy <= 1; ++dy)
                seen << rgbAt(g, 1, y + dy);
            QCOMPARE(seen, columns);
        }
        // These rows lie between, above and below the dimples, and far from them. They must show
        // the fill, so the grip neither runs together nor spreads.
        for (int y : {376, 381, 387, 392, 10})
            QCOMPARE(rgbAt(g, 0, y), QStringLiteral("#102030"));
    }

    void handleTypes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("pixels"); // "x,y=#rrggbb", bg for the fill
        // The middle of the bar is 10,50. The small bars stand at x 8, 10 and 12 and run from y 45
        // to 55; one pixel further, at 44 and 56, the fill shows.
        QTest::newRow("1: three small bars at -2, 0, 2")
            << QSize(20, 100) << 1
            << QStringList{"8,45=#6b6b6b", "10,55=#6b6b6b", "12,50=#6b6b6b", "9,50=bg", "11,50=bg", "8,44=bg", "8,56=bg"};
        // Each large bar is two pixels wide, medium beside light, with a fill column between them
        // at x 4. The light column ends in a medium pixel at y 41 and 59.
        QTest::newRow("2: two large bars at -1, 2")
            << QSize(8, 100) << 2
            << QStringList{"2,50=#808080", "3,50=#949494", "4,50=bg", "5,50=#808080", "6,50=#949494", "3,41=#808080",
                           "3,59=#808080", "3,40=bg", "7,50=bg"};
        // The 5 x 5 map lies around 10,50, so 9,49 is column 2, row 2: 0.02 x 255 gives #050505.
        // Likewise 0.83 gives #d4d4d4 at 12,51. The corners are negative in the map and leave the
        // fill as it is.
        QTest::newRow("4: one large dimple from the map")
            << QSize(20, 100) << 4
            << QStringList{"8,48=bg", "9,49=#050505", "10,48=#171717", "10,51=#ffffff", "12,51=#d4d4d4", "8,52=bg"};
        // A square bar counts as horizontal, so the dimples follow x at 15 - 6, 15 and 15 + 6.
        QTest::newRow("3 on a square bar: dimples along x")
            << QSize(30, 30) << 3 << QStringList{"15,15=#4d4d4d", "21,15=#4d4d4d", "9,15=#4d4d4d", "15,21=bg"};
        QTest::newRow("7: no grip") << QSize(20, 100) << 7 << QStringList{"10,50=bg", "9,49=bg"};
    }
    void handleTypes()
    {
        QFETCH(QSize, size);
        QFETCH(int, type);
        QFETCH(QStringList, pixels);
        Bench b(400, 400);
        auto *s = b.splitter("bar", {100, 100, size.width(), size.height()}, [](SmartSplitter *s) {
            s->Transparent = false;
            s->Border = false;
            s->BackgroundColor = QColor(0x10, 0x20, 0x30);
        });
        b.open();
        b.window.show();
        b.window.activateWindow();
        // The expected greys are those of an active window, so the grab has to wait for the
        // activation.
        QVERIFY(QTest::qWaitForWindowActive(&b.window));
        s->setHandleType(type);
        const QImage g = s->grab().toImage();
        for (const QString &pixel : pixels) {
            const QStringList parts = pixel.split(QLatin1Char('='));
            const QStringList xy = parts[0].split(QLatin1Char(','));
            // The tables write "bg" for the fill, so the fill colour is named in just one place
            // besides the design.
            const QString expected = parts[1] == "bg" ? QStringLiteral("#102030") : parts[1];
            QVERIFY2(rgbAt(g, xy[0].toInt(), xy[1].toInt()) == expected,
                     qPrintable(pixel + " is " + rgbAt(g, xy[0].toInt(), xy[1].toInt())));
        }
    }

    void bordersAndTheDragOutline()
    {
        Bench b(400, 400);
        auto *s = b.splitter("bar", {100, 0, 20, 100}, [](SmartSplitter *s) {
            s->Transparent = false;
            s->BackgroundColor = QColor(0x10, 0x20, 0x30);
            s->BorderColor = QColor(0xCE, 0xD1, 0xD7);
            s->DisableLiveDrag = true;
        });
        b.list("right", {120, 0, 200, 100});
        b.open();
        // No grip, so the pixels below show the fill, the border and the outline alone.
        s->setHandleType(7);
        QImage g = s->grab().toImage();
        QCOMPARE(rgbAt(g, 0, 50), QStringLiteral("#ced1d7"));
        QCOMPARE(rgbAt(g, 19, 50), QStringLiteral("#ced1d7"));
        // A vertical bar has its border on the two long sides only; the top row in the middle
        // shows the fill.
        QCOMPARE(rgbAt(g, 10, 0), QStringLiteral("#102030"));
        // With DisableLiveDrag set, the press by itself switches the bar to its outline, before
        // any movement.
        press(s);
        g = s->grab().toImage();
        QCOMPARE(rgbAt(g, 10, 0), QStringLiteral("#808080")); // the outline, medium grey
        QCOMPARE(rgbAt(g, 10, 99), QStringLiteral("#808080"));
        QCOMPARE(rgbAt(g, 10, 50), s->palette().color(QPalette::Window).name()); // cleared inside
        QCOMPARE(rgbAt(g, 0, 50), QStringLiteral("#ced1d7")); // the border goes on top
        release(s);
        // The release has to restore the normal look, otherwise the outline would stay on the bar.
        g = s->grab().toImage();
        QCOMPARE(rgbAt(g, 10, 0), QStringLiteral("#102030"));
        // Concealed: fill and border, no grip and no outline.
        s->setHandleType(3);
        s->setConceal(true);
        press(s);
        g = s->grab().toImage();
        QCOMPARE(rgbAt(g, 10, 0), QStringLiteral("#102030"));
        // The middle is where a dimple of type 3 would be, and with the outline it would be
        // cleared to the window's colour. The plain fill rules out both.
        QCOMPARE(rgbAt(g, 10, 50), QStringLiteral("#102030"));
    }

    void cursors()
    {
        Bench b;
        auto *v = b.splitter("v", {100, 0, 2, 300});
        auto *h = b.splitter("h", {200, 100, 300, 2});
        b.open();
        QCOMPARE(v->cursor().shape(), Qt::SizeHorCursor);
        QCOMPARE(h->cursor().shape(), Qt::SizeVerCursor);
        QSignalSpy entered(v, &SmartSplitter::MouseEnter);
        v->setConceal(true);
        QVERIFY(v->testAttribute(Qt::WA_SetCursor)); // taken at the next mouse enter
        // The global position is the bar's left edge of 100 plus the local 1. The same event is
        // sent twice, for concealing and for showing again.
        QEnterEvent enter(QPointF(1, 1), QPointF(101, 1), QPointF(101, 1));
        QApplication::sendEvent(v, &enter);
        // Without a cursor of its own the widget shows its parent's, so a concealed bar no longer
        // hints that it can be dragged.
        QVERIFY(!v->testAttribute(Qt::WA_SetCursor));
        QCOMPARE(entered.size(), 1);
        v->setConceal(false);
        QApplication::sendEvent(v, &enter);
        QCOMPARE(v->cursor().shape(), Qt::SizeHorCursor);
    }

    // ---- debug overlay

    void theOverlayShowsRangeZonesAndLabels()
    {
        // Fixes the screen size that the overlay's picture takes, so the pixel positions do not
        // depend on the machine.
        fw::FakeDesktop desktop;
        desktop.screen = QSize(800, 800);
        fw::FakeDialogs dialogs;
        Bench b(800, 800);
        auto *overlay = b.add(new CanvasSmartSplitterDebugger(&b.window), "overlay", {0, 0, 10, 10});
        // No control is attached to this bar, so nothing replaces the limits given here, and the
        // range to draw runs from 150 to 600.
        auto *s = b.splitter("bar", {300, 0, 2, 768}, [](SmartSplitter *s) {
            s->MinLimit = 150;
            s->MaxLimit = 600;
            s->MinLimitOffset = 30;
            s->MaxLimitOffset = 60;
        });
        b.open();
        // The overlay was placed as 10 x 10; opening the window spreads it over the whole area, so
        // its pixels are window coordinates.
        QCOMPARE(overlay->geometry(), QRect(0, 0, 800, 800));
        s->setDebug(true);
        QVERIFY(s->Debug);
        QVERIFY(overlay->debug);
        QCOMPARE(overlay->picture().size(), QSize(800, 800));
        QCOMPARE(overlay->drawnBox(), QRect(150, 0, 450, 768));

        // Rendered without the window's background (which grab() paints first), so the
        // overlay's own alpha shows.
        QImage g(overlay->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage has undefined contents. Pixels the overlay leaves alone must read as alpha
        // 0.
        g.fill(Qt::transparent);
        overlay->render(&g, QPoint(), QRegion(), QWidget::DrawChildren);
        // Undoing the premultiplied form rounds the channels a little, which is why colours are
        // compared below with a tolerance of 2.
        g = g.convertToFormat(QImage::Format_ARGB32);
        struct Expect {
            QPoint at;
            QRgb rgb;
            int alpha;
        };
        const QRgb green = qRgb(0, 150, 0), blue = qRgb(0, 0, 150);
        // Lines have alpha 187, which is 255 - 0x44, the mask value the next test reads on a line.
        // The offset lines stand at 150 + 30 = 180 and 600 - 60 = 540.
        const Expect expected[] = {
            {{300, 10}, green, 187},  // box around the bar
            {{180, 100}, blue, 187},  // minimum offset line: x 180 ...
            {{180, 700}, blue, 187},  // ... down to 766 (where the range's edge covers it)
            {{181, 100}, 0, 0},       // the picture's 2 px pen, the mask's 1 px
            {{540, 200}, blue, 187},  // maximum offset line
            {{150, 300}, green, 187}, // range rectangle 150, 0, 450, 768
            {{599, 300}, green, 187},
            {{300, 767}, green, 187},
            {{374, 383}, green, 187}, // on the diagonal (170, 0) .. (578, 766)
            {{180, 373}, blue, 221},  // "minLOffset=30" box from 180, 373
            {{539, 384}, blue, 221},  // "maxLOffset=60" box ending at 540, 384
            {{150, 0}, green, 221},   // "minLimit=150" box at 150, 0
            {{599, 757}, green, 221}, // "maxLimit=600" box ending at 600, 757
            {{400, 600}, 0, 0},       // nothing drawn
            {{100, 100}, 0, 0},       // outside the drawn box
            {{700, 300}, 0, 0},
        };
        for (const Expect &e : expected) {
            const QRgb p = g.pixel(e.at);
            QVERIFY2(qAlpha(p) == e.alpha, qPrintable(QStringLiteral("alpha at %1,%2: %3").arg(e.at.x()).arg(e.at.y()).arg(qAlpha(p))));
            // A fully transparent pixel has no meaningful colour, so there the alpha check is
            // enough.
            if (e.alpha) {
                QVERIFY2(std::abs(qRed(p) - qRed(e.rgb)) <= 2 && std::abs(qGreen(p) - qGreen(e.rgb)) <= 2 &&
                             std::abs(qBlue(p) - qBlue(e.rgb)) <= 2,
                         qPrintable(QStringLiteral("colour at %1,%2: %3").arg(e.at.x()).arg(e.at.y()).arg(QColor(p).name())));
            }
        }
        // The label's text is light grey inside its box.
        bool text = false;
        // Where the letters fall depends on the font, so one light pixel inside the label is
        // enough. The blue of the box has a grey value of about 23, far below 150.
        for (int x = 181; x < 240 && !text; ++x) {
            for (int y = 374; y < 383 && !text; ++y)
                text = qGray(g.pixel(x, y)) > 150;
        }
        QVERIFY(text);
        QCOMPARE(dialogs.shown.size(), 0);

        // Switching off: the overlay no longer shows, the splitter forgets it.
        s->setDebug(false);
        QVERIFY(!overlay->debug);
        QVERIFY(!s->debugCanvas);
    }

    void anAttachedHiddenControlIsCrossed()
    {
        fw::FakeDesktop desktop;
        desktop.screen = QSize(600, 400);
        Bench b(600, 400);
        auto *overlay = b.add(new CanvasSmartSplitterDebugger(&b.window), "overlay", {0, 0, 10, 10});
        b.list("left", {2, 0, 196, 300});
        auto *right = b.list("right", {202, 0, 100, 300});
        auto *s = b.splitter("bar", {200, 0, 2, 300});
        b.open();
        s->setDebug(true);
        // Without the zone the bar can reach the far edge of the right list, 202 + 100 = 302, and
        // collapse it.
        s->setMaxLimitOffset(0);
        s->setPosition(302); // the list is collapsed and hidden
        QVERIFY(!RectControl(right).Visible());
        // setPosition cleared and redrew the bar; a behave marks the controls without clearing.
        s->behave();
        const QImage pic = overlay->picture();
        const QImage mask = overlay->pictureMask();
        // The shown list: a red box. The hidden one, now at 304 and -2 wide: no box, only the
        // cross, from (304, 0) to (300, 298) and back.
        QCOMPARE(QColor(pic.pixel(2, 150)).name(), QStringLiteral("#c80000"));
        QCOMPARE(QColor(pic.pixel(304, 0)).name(), QStringLiteral("#c80000"));
        QCOMPARE(QColor(pic.pixel(304, 298)).name(), QStringLiteral("#c80000"));
        // In the mask a low value makes the picture show and 0xFF hides it. The mask's line is one
        // pixel wide, so x 305 is already hidden although the picture's pen is wider.
        QCOMPARE(qGray(mask.pixel(304, 0)), 0x44);
        QCOMPARE(qGray(mask.pixel(305, 0)), 0xFF);
    }

    void debugWithoutAnOverlayOrMemory()
    {
        {
            fw::FakeDialogs dialogs;
            Bench b;
            auto *s = b.splitter("SplitterVertical", {100, 0, 2, 300});
            b.open();
            s->setDebug(true);
            // The flag must fall back to off, since there is nothing to draw on. The message
            // appears even though set-up has switched the warnings off.
            QVERIFY(!s->Debug);
            QCOMPARE(dialogs.shown.size(), 1);
            QCOMPARE(dialogs.shown[0].message,
                     QStringLiteral("SmartSplitter 'SplitterVertical' needs a CanvasSmartSplitterDebugger to be present in "
                                    "the window for debug mode to work."));
        }
        fw::FakeDesktop desktop;
        desktop.screen = QSize(0, 0); // no picture can be made
        fw::FakeDialogs dialogs;
        Bench b;
        auto *overlay = b.add(new CanvasSmartSplitterDebugger(&b.window), "overlay", {0, 0, 10, 10});
        auto *s = b.splitter("bar", {100, 0, 2, 300});
        b.open();
        s->setDebug(true);
        // A second try fails like the first, but the message must not come twice; the count below
        // stays at one.
        s->setDebug(true);
        s->behave();
        QVERIFY(overlay->picture().isNull());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].message,
                 QStringLiteral("CanvasSmartSplitterDebugger can not be initialized.   Not enough available memory."));
        // Painting has to work without a picture too, since the overlay remains a visible control
        // in the window.
        QVERIFY(!overlay->grab().isNull());
    }

    // ---- the main window's two splitters

    void theMainWindowsSplittersAttachWhatTheLayoutNeeds()
    {
        MainLayout w;
        QCOMPARE(names(w.SplitterVertical),
                 (QStringList{"lstContinutFolder", "lstCategorii", "pagePanelCodeEditor", "cK", "SnippetDetails",
                              "ExtraInfoButton", "topBar", "frameSearch", "Logo_Canvas", "facebook_Canvas",
                              "twitter_Canvas", "uservoice_Canvas", "SplitterHorizontal"}));
        // topBar is missing because it ends at 60, far above this bar at 245, and lstCategorii
        // lies beside the bar rather than above or below it.
        QCOMPARE(names(w.SplitterHorizontal), (QStringList{"lstContinutFolder", "pagePanelCodeEditor", "cK", "SnippetDetails", "ExtraInfoButton"}));
        // Min side resizes; max side moves and resizes; embedded controls go with their parent.
        const SmartSplitter *v = w.SplitterVertical;
        QCOMPARE(v->attachedControlBehind, (std::vector<bool>{false, true, false, false, false, false, false, false, false, false, false, false, false}));
        // The true entries are the list, the page panel, topBar and the crossing splitter, which
        // belong to the window itself. lstCategorii lies behind the bar and only resizes.
        QCOMPARE(v->attachedControlShouldMove, (std::vector<bool>{true, false, true, false, false, false, true, false, false, false, false, false, true}));
        QCOMPARE(v->attachedControlShouldResize, (std::vector<bool>{true, true, true, false, false, false, true, false, false, false, false, false, true}));
        QCOMPARE(v->MinLimit, -2);
        // 192 + 709 from the list and the page panel. topBar ends at 900, so the control reaching
        // furthest decides.
        QCOMPARE(v->MaxLimit, 901);
        QCOMPARE(v->MinLimitOffset, 30);
        QCOMPARE(v->MaxLimitOffset, 60);
        const SmartSplitter *h = w.SplitterHorizontal;
        QCOMPARE(h->attachedControlShouldMove, (std::vector<bool>{false, true, false, false, false}));
        QCOMPARE(h->attachedControlShouldResize, (std::vector<bool>{true, true, false, false, false}));
        // The list's top less the bar's thickness: 63 - 1. The maximum is the bottom of the page
        // panel, 248 + 520.
        QCOMPARE(h->MinLimit, 62);
        QCOMPARE(h->MaxLimit, 768);

        // The horizontal bar, dragged 50 down: nothing follows until the release.
        press(w.SplitterHorizontal, 100, 0);
        dragTo(w.SplitterHorizontal, 100, 50);
        QCOMPARE(w.SplitterHorizontal->position(), 295);
        QCOMPARE(rect(w.pagePanelCodeEditor), QStringLiteral("192,248 709x520"));
        release(w.SplitterHorizontal, 100, 0);
        QCOMPARE(rect(w.lstContinutFolder), QStringLiteral("192,63 709x230"));
        // The panel's top moves by 50 and its height gives up the same 50, so its bottom stays at
        // 768.
        QCOMPARE(rect(w.pagePanelCodeEditor), QStringLiteral("192,298 709x470"));
        QCOMPARE(rect(w.SnippetDetails), QStringLiteral("193,298 707x203"));
        // Inside the page the details panel keeps its height, and cK takes the whole loss: 453 +
        // 50 = 503 and 315 - 50 = 265.
        QCOMPARE(rect(w.cK), QStringLiteral("192,503 707x265"));
        QCOMPARE(rect(w.ExtraInfoButton), QStringLiteral("870,308 20x20"));
        QVERIFY(RectControl(w.cK).Visible() && RectControl(w.SnippetDetails).Visible());
        // It stops at its zones.
        press(w.SplitterHorizontal, 100, 0);
        dragTo(w.SplitterHorizontal, 100, -1000);
        release(w.SplitterHorizontal, 100, 0);
        QCOMPARE(w.SplitterHorizontal->position(), 62 + 25);
        QCOMPARE(RectControl(w.lstContinutFolder).Height(), 22); // its 2 px gap to the bar kept
    }

    void theVerticalSplitterKeepsItsProportionAsTheWindowWidens()
    {
        MainLayout w;
        const double before = w.SplitterVertical->proportion();
        // The bar at 190 is 192 px above the minimum of -2, in a range of 901 + 2 = 903.
        QCOMPARE(before, 192.0 / 903.0);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Showing the window can raise resize events of its own; their entries must not be taken
        // for the resize that follows.
        w.behaved.clear();
        w.resize(1100, 768);
        // The window system may apply a new size later, so these checks keep trying for a while
        // instead of reading once.
        QTRY_COMPARE(w.width(), 1100);
        QTRY_VERIFY(!w.behaved.isEmpty());
        QCOMPARE(w.behaved.first(), QStringLiteral("horizontal at 245"));
        // Range now -2 .. 1101: -2 + 1103 x 192 / 903 = 232.5.
        QCOMPARE(w.SplitterVertical->position(), 232);
        // The position is a whole pixel, so the proportion read back from it can be off by up to
        // one pixel in 1103.
        QVERIFY(std::abs(w.SplitterVertical->proportion() - before) < 1.0 / 1103);
        QCOMPARE(rect(w.lstCategorii), QStringLiteral("0,0 231x768"));
        // The left edge keeps its 2 px from the bar's start, 232 + 2 = 234. The right edge stays
        // one pixel outside the window at 1101, which leaves 867.
        QCOMPARE(rect(w.lstContinutFolder), QStringLiteral("234,63 867x180"));
        QCOMPARE(rect(w.pagePanelCodeEditor), QStringLiteral("234,248 867x520"));
        QCOMPARE(rect(w.cK), QStringLiteral("234,453 865x315"));
        QCOMPARE(rect(w.SnippetDetails), QStringLiteral("235,248 865x203"));
        QCOMPARE(rect(w.topBar), QStringLiteral("234,0 866x60"));
        QCOMPARE(rect(w.SplitterHorizontal), QStringLiteral("234,245 866x1"));
        // Carried by its lock to the top right, 870 + 200. The move of the vertical bar must not
        // be added to that.
        QCOMPARE(rect(w.ExtraInfoButton), QStringLiteral("1070,258 20x20"));
        QCOMPARE(RectControl(w.ExtraInfoButton).Visible(), true);
        QCOMPARE(w.SplitterHorizontal->position(), 245);

        // Back to 900: the same layout as at the start.
        w.resize(900, 768);
        // The proportion from the start, 192 / 903, gives exactly 190 again. Reading it back from
        // the whole-pixel 232 would give 189.57 instead.
        QTRY_COMPARE(w.SplitterVertical->position(), 190);
        QCOMPARE(rect(w.lstCategorii), QStringLiteral("0,0 189x768"));
        QCOMPARE(rect(w.lstContinutFolder), QStringLiteral("192,63 709x180"));
        QCOMPARE(rect(w.cK), QStringLiteral("192,453 707x315"));
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSmartSplitter)
#include "tst_smartsplitter.moc"
