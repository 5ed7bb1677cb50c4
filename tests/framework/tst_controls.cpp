// The control model: window coordinates, registries, kinds, locks and shadow sizes, opening
// order, presses, menus by name, default and cancel buttons, timers and the event dispatch.

#include "framework/Canvas.h"
#include "framework/ContainerControl.h"
#include "framework/Controls.h"
#include "framework/DialogButtons.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Menus.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <memory>
#include <stdexcept>

using fw::Kind;
using fw::RectControl;

// Stand-ins for the program's controls of the layers above, which the kind table names.
class KListbox : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
};
// Q_OBJECT gives the class a meta-object name of its own; without it className() would answer with
// the base class. The kinds test expects it to count as a RectControl and a Canvas, and as nothing
// more.
class SmartSplitter : public fw::Canvas {
    Q_OBJECT
public:
    using fw::Canvas::Canvas;
};
// Derives from plain QWidget, so nothing in its inheritance says canvas. The kinds test still
// expects Kind::Canvas, which means the answer has to come from the class name, and that name
// exists at run time only through Q_OBJECT.
class CustomEditField : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

namespace {

// A window that notes, in its own resize handler, where two of its controls stand.
class ResizeWindow : public fw::Window {
public:
    // Null switches the recording off, so the resizes that happen while a test builds its window
    // leave no trace in seen.
    QWidget *watchedA = nullptr;
    // Read without a check of its own once watchedA is set. Set both before the next resize event
    // can be delivered.
    QWidget *watchedB = nullptr;
    QStringList seen;

protected:
    // Takes its notes before calling the base handler, so an entry shows the positions as they
    // stood on entry. If the base call came first, layout done in that handler could no longer be
    // told from layout done before it.
    void resizeEvent(QResizeEvent *event) override
    {
        if (watchedA)
            seen << QStringLiteral("%1 a=%2,%3 b=%4,%5")
                        .arg(width())
                        .arg(RectControl(watchedA).Left())
                        .arg(RectControl(watchedA).Width())
                        .arg(RectControl(watchedB).Left())
                        .arg(RectControl(watchedB).Width());
        fw::Window::resizeEvent(event);
    }
};

// A canvas and a container that log their opening.
class LoggingCanvas : public fw::Canvas {
public:
    // The log is kept by reference, so the caller's list must outlive the canvas. The same holds
    // for the container and the window below, which hand one list on to all their children so that
    // a single sequence shows the whole order.
    LoggingCanvas(QWidget *parent, QStringList &log, QString name) : fw::Canvas(parent), log_(log), name_(std::move(name)) {}

protected:
    // Writes the name before handing over to the base, so the name comes ahead of anything the
    // base implementation sets off. The expected log relies on this: "a" stands before "a_Open".
    void Event_Open() override
    {
        log_ << name_;
        fw::Canvas::Event_Open();
    }

private:
    QStringList &log_;
    QString name_;
};

// A container with one canvas of its own, used to see how nested opening is ordered. The expected
// log has "inner" before "container", so the controls inside open before the container's own event
// runs.
class LoggingContainer : public fw::ContainerControl {
public:
    LoggingContainer(QWidget *parent, QStringList &log) : fw::ContainerControl(parent), log_(log)
    {
        // The size is the same 200 by 100 that LoggingWindow later places the container at, so the
        // placing does not resize it and no layout mixes into the opening test.
        resize(200, 100);
        controls().add(new LoggingCanvas(this, log_, QStringLiteral("inner")), QStringLiteral("inner"), {0, 0, 10, 10});
    }

protected:
    void Event_Open() override { log_ << QStringLiteral("container"); }

private:
    QStringList &log_;
};

// Registers a canvas, a container and another canvas in that order, then opens itself. The
// container sits in the middle so that the log tells whether its contents open in its turn or get
// put off until after "b".
class LoggingWindow : public fw::Window {
public:
    // Opening happens inside the constructor, so a virtual call made from here reaches this
    // class's Event_Open but would not reach one in a class derived from it. The log reference is
    // initialised first because the children are given it straight away.
    explicit LoggingWindow(QStringList &log) : log_(log)
    {
        resize(400, 300);
        auto *a = controls().add(new LoggingCanvas(this, log_, QStringLiteral("a")), QStringLiteral("a"), {0, 0, 10, 10});
        controls().add(new LoggingContainer(this, log_), QStringLiteral("cc"), {20, 0, 200, 100});
        auto *b = controls().add(new LoggingCanvas(this, log_, QStringLiteral("b")), QStringLiteral("b"), {0, 200, 10, 10});
        // Hooks set before opening are in place when the controls open.
        connect(a, &fw::Canvas::Open, this, [this] { log_ << QStringLiteral("a_Open"); });
        connect(b, &fw::Canvas::Open, this, [this] { log_ << QStringLiteral("b_Open"); });
        // Must stay the last step: the controls have to be registered and their Open signals
        // connected by now, or the log would lack their entries.
        Open();
    }

protected:
    void Event_Open() override { log_ << QStringLiteral("window"); }

private:
    QStringList &log_;
};

// Delivers a mouse event straight to the widget and returns after it has been handled, so the
// canvas need not be shown and no event loop has to run. As in Qt, buttons is the state after the
// event: a left release passes LeftButton as the button and NoButton as the buttons. sendEvent
// takes no ownership, so the event can live on the stack.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// The embedding parents a control can sit in; page 1 of a panel holds the control.
struct Embedding {
    // For a tab or page panel this is the panel itself, never the page, because Parent() is
    // expected to answer the panel and TabPanelIndex() the page.
    QWidget *parent;    // the registered control embedding it
    QWidget *qtParent;  // where the child widget goes
};

// Builds one of four embeddings under the window, which owns them through Qt's parent chain. For a
// group box or a canvas both members are the same widget; the panels differ in them. A name that
// matches none of the first three gives the page panel, so a misspelt row would quietly test that
// one.
Embedding makeEmbedding(const QString &kind, QWidget *window)
{
    if (kind == "group box") {
        auto *g = new QGroupBox(QStringLiteral("Group"), window);
        return {g, g};
    }
    if (kind == "canvas") {
        auto *c = new fw::Canvas(window);
        return {c, c};
    }
    if (kind == "tab panel") {
        auto *t = new QTabWidget(window);
        // An empty first page pushes the control's page to index 1. With a single page the
        // expected index would be 0, which a wrongly defaulted value could match by accident.
        t->addTab(new QWidget, QStringLiteral("One"));
        // Made without a parent because addTab takes the page over and reparents it into the tab
        // widget.
        auto *page = new QWidget;
        t->addTab(page, QStringLiteral("Two"));
        return {t, page};
    }
    auto *p = new QStackedWidget(window);
    p->addWidget(new QWidget);
    auto *page = new QWidget;
    p->addWidget(page);
    return {p, page};
}

} // namespace

// Qt Test runs the private slots as tests and calls init and cleanup around them, for each data
// row anew. Slots ending in _data only supply the rows for the test of the same name. The list of
// reported exceptions is the one state the tests share, and init empties it.
class TestControls : public QObject {
    Q_OBJECT

    QList<std::exception_ptr> reported;

private slots:
    void init()
    {
        reported.clear();
        // Keeps the exception as a pointer instead of handling it, so a test can count the reports
        // first and rethrow them later to see their types. The lambda captures this test object,
        // which is why cleanup takes the handler out again.
        fw::unhandledExceptionHandler = [this](std::exception_ptr e) { reported << e; };
    }
    void cleanup() { fw::unhandledExceptionHandler = nullptr; }

    void embeddedControlsUseWindowCoordinates_data()
    {
        QTest::addColumn<QString>("parentKind");
        QTest::addColumn<int>("page");
        // The page column is -1 where the parent has no pages, and the index of the control's page
        // otherwise.
        QTest::newRow("group box") << "group box" << -1;
        QTest::newRow("canvas") << "canvas" << -1;
        QTest::newRow("tab panel") << "tab panel" << 1;
        QTest::newRow("page panel") << "page panel" << 1;
    }
    void embeddedControlsUseWindowCoordinates()
    {
        QFETCH(QString, parentKind);
        QFETCH(int, page);
        fw::Window window;
        window.resize(400, 300);
        const Embedding e = makeEmbedding(parentKind, &window);
        window.controls().add(e.parent, QStringLiteral("holder"), {100, 50, 200, 150});
        // A tab panel places its pages below its tabs once it is shown.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *child = new QPushButton(QStringLiteral("x"), e.qtParent);
        child->setGeometry(10, 10, 30, 20);
        child->show();
        // The rectangle handed to add counts from the window's corner, while the child's geometry
        // counts from its Qt parent. In the group box at 100,50 the child at 10,10 becomes 110,60,
        // so registering it should leave it exactly where it already is.
        window.controls().add(child, QStringLiteral("child"), child->geometry().translated(e.qtParent->mapTo(&window, QPoint())));
        const QPoint placed(RectControl(child).Left(), RectControl(child).Top());
        // Lets pending layout run between noting the placed position and reading it again, so a
        // late shift by Qt would show up as a difference from placed.
        QApplication::processEvents();

        RectControl c(child);
        // Where Qt really shows it, counted from the window's corner.
        const QPoint shown = child->mapTo(&window, QPoint());
        QCOMPARE(c.Left(), shown.x());
        QCOMPARE(c.Top(), shown.y());
        QCOMPARE(QPoint(c.Left(), c.Top()), placed);
        // Fixed numbers hold only where the control sits directly in its holder: 100 + 10 and 50 +
        // 10. Inside a panel the page's offset is up to Qt, so there the comparison with mapTo has
        // to do.
        if (e.parent == e.qtParent) {
            QCOMPARE(c.Left(), 110);
            QCOMPARE(c.Top(), 60);
        }
        QCOMPARE(c.Parent(), e.parent);
        QCOMPARE(c.TabPanelIndex(), page);
        QCOMPARE(c.Window(), &window);
        // A control placed straight on the window has no parent control. The answer is null and
        // not the window, which is what Window() is for.
        QCOMPARE(RectControl(e.parent).Parent(), nullptr);

        // Setting a window coordinate has to move the child by the same distance in its own
        // parent: Left grows by 10, so the child's x goes from 10 to 20. Below, Top shrinks by 5
        // and y goes from 10 to 5.
        c.setLeft(c.Left() + 10);
        QCOMPARE(child->x(), 20);
        QCOMPARE(c.Left(), shown.x() + 10);
        c.setTop(c.Top() - 5);
        QCOMPARE(child->y(), 5);
    }

    void placingPutsTheControlAtWindowCoordinates()
    {
        fw::Window window;
        window.resize(400, 300);
        auto *box = window.controls().add(new QGroupBox(&window), QStringLiteral("box"), {100, 50, 200, 150});
        auto *button = window.controls().add(new QPushButton(box), QStringLiteral("button"), {120, 60, 30, 20});
        // The box's corner is taken off the window coordinates: 120 - 100 = 20 and 60 - 50 = 10.
        QCOMPARE(button->geometry(), QRect(20, 10, 30, 20));
        RectControl(button).setLeft(130);
        QCOMPARE(button->x(), 30);
        // Moving the box leaves the button's x at 30 within it, so its window coordinate becomes
        // 150 + 30 = 180 without anything being set on the button.
        RectControl(box).setLeft(150);
        QCOMPARE(RectControl(button).Left(), 180); // embedded controls move with their parent
    }

    void containerKeepsItsOwnRegistry()
    {
        fw::Window window;
        window.resize(400, 300);
        auto *before = window.controls().add(new QPushButton(&window), QStringLiteral("before"), {0, 0, 10, 10});
        auto *container = new fw::ContainerControl(&window);
        // The container gets its final size before its controls are added, and the window later
        // places it at the same 208 by 118. Their positions therefore stay as given, with no lock
        // coming into play.
        container->resize(208, 118);
        auto *inner = container->controls().add(new QLineEdit(container), QStringLiteral("contentField"), {5, 6, 100, 20});
        auto *innerBox = container->controls().add(new QGroupBox(container), QStringLiteral("innerBox"), {0, 30, 100, 50});
        auto *deep = container->controls().add(new QCheckBox(innerBox), QStringLiteral("deep"), {10, 40, 50, 20});
        window.controls().add(container, QStringLiteral("cK"), {50, 40, 208, 118});
        auto *after = window.controls().add(new QPushButton(&window), QStringLiteral("after"), {0, 200, 10, 10});

        // Coordinates inside a container count from the container's corner. The field answers 5,6
        // even though the container itself stands at 50,40 in the window, and Window() answers the
        // container for the same reason.
        QCOMPARE(RectControl(inner).Left(), 5);
        QCOMPARE(RectControl(inner).Top(), 6);
        QCOMPARE(RectControl(inner).Parent(), nullptr);
        QCOMPARE(RectControl(inner).Window(), container);
        // The check box lies in a group box at 0,30, so its y within that box is 10, yet Top still
        // counts from the container and answers 40.
        QCOMPARE(RectControl(deep).Top(), 40);
        QCOMPARE(RectControl(deep).Parent(), innerBox);
        QCOMPARE(RectControl(deep).Window(), container);
        QCOMPARE(RectControl(container).Window(), &window);
        QCOMPARE(RectControl(container).Left(), 50);

        // Not shown yet, yet visible as far as the controls are concerned.
        QVERIFY(RectControl(inner).Visible());
        RectControl(inner).setVisible(false);
        QVERIFY(!RectControl(inner).Visible());

        // The container counts as one control of the window, and its three inner controls belong
        // to its own registry. Code that walks the window's controls or looks up a name there will
        // not find them unless it also asks the container.
        QCOMPARE(window.controls().ControlCount(), 3);
        QCOMPARE(window.controls().Control(0), before);
        QCOMPARE(window.controls().Control(1), container);
        QCOMPARE(window.controls().Control(2), after);
        QCOMPARE(window.controls().controlNamed(QStringLiteral("contentField")), nullptr);
        QCOMPARE(container->controls().ControlCount(), 3);
        QCOMPARE(container->controls().controlNamed<QLineEdit>(QStringLiteral("contentField")), inner);
        // A control belongs to the host it was added to. The container has a registry of its own
        // but is itself held by the window's, so the two lookups give different hosts.
        QCOMPARE(fw::ControlHost::holding(inner), &container->controls());
        QCOMPARE(fw::ControlHost::holding(container), &window.controls());
    }

    void registryKeepsCreationOrderAndNames()
    {
        fw::Window window;
        window.resize(400, 300);
        auto *panel = new QStackedWidget(&window);
        auto *page = new QWidget;
        panel->addWidget(page);
        // Embedded controls are created after their parent here, but before a later sibling.
        auto *first = window.controls().add(new QLabel(&window), QStringLiteral("lblFirst"), {0, 0, 10, 10});
        // The panel was constructed before the label but is registered after it, and the expected
        // order has the label first. The order of the add calls decides, not the order of
        // construction.
        window.controls().add(panel, QStringLiteral("PagePanel1"), {0, 20, 200, 100});
        auto *inPage = window.controls().add(new QLineEdit(page), QStringLiteral("txtInPage"), {5, 25, 50, 20});
        // Added without a rectangle, since a timer has no place on the window. It still takes a
        // position in the registry, index 3 here.
        auto *timer = window.controls().add(new fw::Timer(&window), QStringLiteral("tmrPoll"));
        auto *last = window.controls().add(new QPushButton(&window), QStringLiteral("btnLast"), {0, 200, 10, 10});

        QList<QObject *> order;
        for (int i = 0; i < window.controls().ControlCount(); ++i)
            order << window.controls().Control(i);
        QCOMPARE(order, (QList<QObject *>{first, panel, inPage, timer, last}));
        // Names are found whatever their case, although Name() gives back the spelling used when
        // adding.
        QCOMPARE(window.controls().controlNamed(QStringLiteral("TXTINPAGE")), inPage);
        QCOMPARE(window.controls().controlNamed<fw::Timer>(QStringLiteral("tmrPoll")), timer);
        // A control that exists under the name but has another type gives null, the same answer as
        // an unknown name. The caller cannot tell the two apart from the result.
        QCOMPARE(window.controls().controlNamed<QPushButton>(QStringLiteral("tmrPoll")), nullptr);
        QCOMPARE(window.controls().controlNamed(QStringLiteral("missing")), nullptr);
        QCOMPARE(RectControl(inPage).Name(), QStringLiteral("txtInPage"));
        // With five controls the valid indexes are 0 to 4. Both the first index past the end and a
        // negative one throw instead of answering null.
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, window.controls().Control(5));
        QVERIFY_THROWS_EXCEPTION(fw::OutOfBoundsException, window.controls().Control(-1));

        // A control that goes away leaves the registry.
        delete first;
        // The later controls move up by one, so an index kept from before a deletion no longer
        // names the same control.
        QCOMPARE(window.controls().ControlCount(), 4);
        QCOMPARE(window.controls().Control(0), panel);
    }

    void kinds_data()
    {
        // Each row carries a factory and not a widget, so the control is made inside the test and
        // belongs to that test's own window.
        QTest::addColumn<std::function<QObject *(QWidget *)>>("make");
        QTest::addColumn<QList<Kind>>("kinds");
        QTest::addColumn<bool>("multiLine");
        using Make = std::function<QObject *(QWidget *)>;
        QTest::newRow("canvas") << Make([](QWidget *p) { return new fw::Canvas(p); })
                                << QList<Kind>{Kind::RectControl, Kind::Canvas} << false;
        QTest::newRow("splitter is a canvas") << Make([](QWidget *p) { return new SmartSplitter(p); })
                                              << QList<Kind>{Kind::RectControl, Kind::Canvas} << false;
        QTest::newRow("code editor is a canvas") << Make([](QWidget *p) { return new CustomEditField(p); })
                                                 << QList<Kind>{Kind::RectControl, Kind::Canvas} << false;
        QTest::newRow("themed list is a listbox") << Make([](QWidget *p) { return new KListbox(p); })
                                                  << QList<Kind>{Kind::RectControl, Kind::Listbox} << false;
        // A container is a RectControl but not a canvas, so code that treats canvases specially
        // must not expect to catch containers.
        QTest::newRow("container") << Make([](QWidget *p) { return new fw::ContainerControl(p); })
                                   << QList<Kind>{Kind::RectControl} << false;
        // The empty list means no to all kinds, RectControl included, because a timer is not a
        // widget.
        QTest::newRow("timer") << Make([](QWidget *p) { return new fw::Timer(p); }) << QList<Kind>{} << false;
        QTest::newRow("label") << Make([](QWidget *p) { return new QLabel(p); })
                               << QList<Kind>{Kind::RectControl, Kind::StaticText, Kind::Label} << false;
        QTest::newRow("wrapping label") << Make([](QWidget *p) {
            auto *l = new QLabel(p);
            l->setWordWrap(true);
            return l;
        }) << QList<Kind>{Kind::RectControl, Kind::StaticText, Kind::Label} << true;
        QTest::newRow("text field") << Make([](QWidget *p) { return new QLineEdit(p); })
                                    << QList<Kind>{Kind::RectControl, Kind::EditField} << false;
        QTest::newRow("text area") << Make([](QWidget *p) { return new QPlainTextEdit(p); })
                                   << QList<Kind>{Kind::RectControl, Kind::EditField} << true;
        QTest::newRow("push button") << Make([](QWidget *p) { return new QPushButton(p); })
                                     << QList<Kind>{Kind::RectControl, Kind::PushButton} << false;
        QTest::newRow("check box") << Make([](QWidget *p) { return new QCheckBox(p); })
                                   << QList<Kind>{Kind::RectControl, Kind::CheckBox} << false;
        QTest::newRow("radio button") << Make([](QWidget *p) { return new QRadioButton(p); })
                                      << QList<Kind>{Kind::RectControl, Kind::RadioButton} << false;
        QTest::newRow("pop-up menu") << Make([](QWidget *p) { return new QComboBox(p); })
                                     << QList<Kind>{Kind::RectControl, Kind::PopupMenu} << false;
        // The same Qt class as the row above. Only the editable flag makes it a ComboBox, and it
        // then stops being a PopupMenu, so the kind must be read from the control's state as well
        // as its class.
        QTest::newRow("combo box") << Make([](QWidget *p) {
            auto *c = new QComboBox(p);
            c->setEditable(true);
            return c;
        }) << QList<Kind>{Kind::RectControl, Kind::ComboBox} << false;
        QTest::newRow("list") << Make([](QWidget *p) { return new QListWidget(p); })
                              << QList<Kind>{Kind::RectControl, Kind::Listbox} << false;
        QTest::newRow("group box") << Make([](QWidget *p) { return new QGroupBox(p); })
                                   << QList<Kind>{Kind::RectControl, Kind::GroupBox} << false;
        QTest::newRow("tab panel") << Make([](QWidget *p) { return new QTabWidget(p); })
                                   << QList<Kind>{Kind::RectControl, Kind::TabPanel} << false;
        QTest::newRow("page panel") << Make([](QWidget *p) { return new QStackedWidget(p); })
                                    << QList<Kind>{Kind::RectControl, Kind::PagePanel} << false;
        QTest::newRow("plain widget") << Make([](QWidget *p) { return new QWidget(p); })
                                      << QList<Kind>{Kind::RectControl} << false;
    }
    void kinds()
    {
        QFETCH(std::function<QObject *(QWidget *)>, make);
        QFETCH(QList<Kind>, kinds);
        QFETCH(bool, multiLine);
        QWidget window;
        QObject *control = make(&window);
        // Asks about the whole range of kinds and not just the expected ones, so a wrong yes fails
        // as well as a wrong no. The bounds rely on RectControl being the lowest value and
        // PushButton the highest; a kind added outside them would go unchecked.
        for (int k = int(Kind::RectControl); k <= int(Kind::PushButton); ++k) {
            const Kind kind = Kind(k);
            if (fw::isA(control, kind) != kinds.contains(kind))
                QFAIL(qPrintable(QStringLiteral("kind %1 answered %2").arg(k).arg(fw::isA(control, kind))));
        }
        QCOMPARE(fw::isMultiLine(control), multiLine);
    }

    void scrollBarShown()
    {
        QWidget window;
        auto *area = new QPlainTextEdit(&window);
        // The window is never shown here, so the answers have to follow from the scroll bar policy
        // and not from a bar that is visible on screen.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QVERIFY(fw::scrollBarShown(area, Qt::Vertical));
        QVERIFY(!fw::scrollBarShown(area, Qt::Horizontal));
        auto *list = new QListWidget(&window);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        QVERIFY(fw::scrollBarShown(list, Qt::Horizontal));
        // A control without scroll bar policies answers false and is no error.
        QVERIFY(!fw::scrollBarShown(new QLineEdit(&window), Qt::Vertical));
        QVERIFY(!fw::scrollBarShown(new QPushButton(&window), Qt::Vertical));
    }

    void childrenFollowWhenCodeResizesTheirParent()
    {
        // A page panel holding an editor container, the way a splitter resizes it.
        fw::Window window;
        window.resize(800, 600);
        auto *panel = new QStackedWidget(&window);
        auto *page = new QWidget;
        panel->addWidget(page);
        window.controls().add(panel, QStringLiteral("PagePanel1"), {100, 100, 400, 300});
        auto *container = new fw::ContainerControl(page);
        container->resize(208, 118);
        // Locked on all four sides, so it stretches both ways with the container. The bar added
        // next lacks the left lock: it keeps its width and moves sideways, and stretches only in
        // height.
        auto *editor = container->controls().add(new CustomEditField(container), QStringLiteral("contentField"),
                                                 {0, 0, 192, 102}, fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
        auto *vBar = container->controls().add(new QWidget(container), QStringLiteral("vScrollBar"), {192, 0, 16, 102},
                                               fw::LockTop | fw::LockRight | fw::LockBottom);
        window.controls().add(container, QStringLiteral("cK"), {110, 120, 300, 200},
                              fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
        // Locked only to the right and bottom, the button keeps its size and moves with that
        // corner. The label below has no locks and has to stay put through all the resizing.
        auto *rightLocked = window.controls().add(new QPushButton(page), QStringLiteral("btn"), {450, 120, 40, 20},
                                                  fw::LockRight | fw::LockBottom);
        auto *fixed = window.controls().add(new QLabel(page), QStringLiteral("lbl"), {110, 350, 40, 20}, fw::LockNone);

        // Placing the container at its size already laid out its children.
        QCOMPARE(RectControl(editor).Width(), 284);
        QCOMPARE(RectControl(editor).Height(), 184);
        QCOMPARE(RectControl(vBar).Left(), 284);

        RectControl p(panel);
        // The panel gains 50 in width and then loses 30 in height. The change passes through two
        // levels: the container goes from 300 by 200 to 350 by 170, and the editor inside it from
        // 284 by 184 to 334 by 154. The values are read with no event processing between, so the
        // layout must be done by the time the setters return.
        p.setWidth(p.Width() + 50);
        p.setHeight(p.Height() - 30);
        QCOMPARE(RectControl(container).Width(), 350);
        QCOMPARE(RectControl(container).Height(), 170);
        QCOMPARE(RectControl(editor).Width(), 334);
        QCOMPARE(RectControl(editor).Height(), 154);
        QCOMPARE(RectControl(vBar).Left(), 334);
        QCOMPARE(RectControl(vBar).Height(), 154);
        QCOMPARE(RectControl(rightLocked).Left(), 500);
        // The button follows the lower right corner: 450 + 50 = 500 and 120 - 30 = 90.
        QCOMPARE(RectControl(rightLocked).Top(), 90);
        QCOMPARE(RectControl(fixed).Left(), 110);
        QCOMPARE(RectControl(fixed).Top(), 350);
    }

    void locksFollowTheWindowBeforeItsResizeHandler()
    {
        ResizeWindow window;
        window.resize(800, 600);
        auto *right = window.controls().add(new QPushButton(&window), QStringLiteral("btnRight"), {700, 10, 80, 22},
                                            fw::LockRight | fw::LockTop);
        auto *wide = window.controls().add(new QLineEdit(&window), QStringLiteral("txtWide"), {10, 50, 780, 22},
                                           fw::LockLeft | fw::LockRight);
        auto *none = window.controls().add(new QLabel(&window), QStringLiteral("lbl"), {10, 100, 50, 22});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(window.width(), 800);

        // Code changes sizes between resizes; the locks start from what code left.
        RectControl(wide).setWidth(500);
        RectControl(right).setLeft(650);
        window.watchedA = right;
        window.watchedB = wide;
        window.seen.clear();
        window.resize(900, 600);
        QTRY_COMPARE(window.width(), 900);
        // The resize event may arrive some time after the call, and more than one may come, hence
        // the waiting and the look at the last entry only.
        QTRY_VERIFY(!window.seen.isEmpty());
        QCOMPARE(window.seen.last(), QStringLiteral("900 a=750,80 b=10,600"));
        QCOMPARE(RectControl(none).Left(), 10);
        QCOMPARE(RectControl(none).Width(), 50);
    }

    void sizesBelowOneAreKept()
    {
        fw::Window window;
        window.resize(400, 300);
        auto *box = window.controls().add(new QGroupBox(&window), QStringLiteral("box"), {0, 0, 200, 100});
        auto *w = window.controls().add(new QLineEdit(box), QStringLiteral("txt"), {10, 10, 150, 20},
                                        fw::LockLeft | fw::LockRight);
        RectControl c(w);
        // The control remembers -5 while the Qt widget, which cannot be narrower than nothing,
        // shows 0. Code must read the size through RectControl to get the remembered value.
        c.setWidth(-5);
        QCOMPARE(c.Width(), -5);
        QCOMPARE(w->width(), 0);
        // The lock adds to the remembered width: -5 + 100 = 95. Starting from the widget's 0 would
        // give 100, and the control would come out wider after each trip through a small size.
        RectControl(box).setWidth(300); // +100
        QCOMPARE(c.Width(), 95);
        QCOMPARE(w->width(), 95);
        // 95 - 200 = -105, and the next step adds 100 to get back to -5. Because nothing is cut
        // off at zero, growing the box undoes shrinking it exactly.
        RectControl(box).setWidth(100); // -200
        QCOMPARE(c.Width(), -105);
        RectControl(box).setWidth(200); // +100: still nothing shown, still counted
        QCOMPARE(c.Width(), -5);
        QCOMPARE(w->width(), 0);
        c.setWidth(30);
        QCOMPARE(c.Width(), 30);
        QCOMPARE(w->width(), 30);
        c.setHeight(0);
        QCOMPARE(c.Height(), 0);
        // A size Qt gives the widget afterwards wins over the shadow.
        c.setWidth(-5);
        w->resize(40, 20);
        QCOMPARE(c.Width(), 40);
    }

    void controlsOpenInCreationOrderThenTheWindow()
    {
        QStringList log;
        LoggingWindow window(log);
        // Each canvas logs its own event and then its Open signal. The container's contents come
        // before the container, the container comes before "b", and the window is last, so a
        // window's Event_Open can count on its controls being open.
        QCOMPARE(log, (QStringList{"a", "a_Open", "inner", "container", "b", "b_Open", "window"}));
    }

    void unsetHooksAnswerEmptyValues()
    {
        std::function<bool(int, int)> mouseDown;
        std::function<QObject *(int)> picture;
        std::function<bool(int &, int &)> position;
        // Calling an empty std::function directly would throw std::bad_function_call. Through
        // raise, an unset hook answers the empty value of its return type, false or null, and
        // leaves arguments passed by reference as they were.
        QCOMPARE(fw::raise(mouseDown, 1, 2), false);
        QCOMPARE(fw::raise(picture, 3), nullptr);
        int x = 5, y = 6;
        QCOMPARE(fw::raise(position, x, y), false);
        QCOMPARE(x, 5);

        position = [](int &px, int &py) {
            px += 10;
            py = -1;
            return true;
        };
        // The references go through raise to the hook itself, so what it writes reaches the
        // caller: x goes from 5 to 15 and y from 6 to -1.
        QCOMPARE(fw::raise(position, x, y), true);
        QCOMPARE(x, 15);
        QCOMPARE(y, -1);
        QObject target;
        picture = [&](int) { return &target; };
        QCOMPARE(fw::raise(picture, 3), &target);
    }

    void onlyAClaimedPressGetsDragsAndTheRelease_data()
    {
        QTest::addColumn<bool>("claim");
        QTest::addColumn<QStringList>("expected");
        // The right button's press and release add no entries, and the drag at 9,9 still arrives
        // after them. The final move comes as a plain move because the press is over by then.
        QTest::newRow("claimed") << true << QStringList{"down 5,6", "drag 7,8", "drag 9,9", "up 9,9", "move 1,1"};
        // An unclaimed press still keeps plain moves away while the button is down: 7,8 and 9,9
        // appear neither as drags nor as moves. Only the move after the release is reported.
        QTest::newRow("unclaimed") << false << QStringList{"down 5,6", "move 1,1"};
    }
    void onlyAClaimedPressGetsDragsAndTheRelease()
    {
        QFETCH(bool, claim);
        QFETCH(QStringList, expected);
        fw::Canvas canvas;
        canvas.resize(50, 50);
        QStringList log;
        // The return value decides what follows. True claims the press, and with it the drags and
        // the release.
        canvas.MouseDown = [&](int x, int y) {
            log << QStringLiteral("down %1,%2").arg(x).arg(y);
            return claim;
        };
        connect(&canvas, &fw::Canvas::MouseDrag, [&](int x, int y) { log << QStringLiteral("drag %1,%2").arg(x).arg(y); });
        connect(&canvas, &fw::Canvas::MouseUp, [&](int x, int y) { log << QStringLiteral("up %1,%2").arg(x).arg(y); });
        connect(&canvas, &fw::Canvas::MouseMove, [&](int x, int y) { log << QStringLiteral("move %1,%2").arg(x).arg(y); });

        sendMouse(&canvas, QEvent::MouseButtonPress, {5, 6}, Qt::LeftButton, Qt::LeftButton);
        sendMouse(&canvas, QEvent::MouseMove, {7, 8}, Qt::NoButton, Qt::LeftButton);
        // Another button pressed and released meanwhile does not end the press.
        sendMouse(&canvas, QEvent::MouseButtonPress, {8, 8}, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        // The left button is still in the buttons argument, which is how the canvas can tell that
        // the press it is following goes on.
        sendMouse(&canvas, QEvent::MouseButtonRelease, {8, 8}, Qt::RightButton, Qt::LeftButton);
        sendMouse(&canvas, QEvent::MouseMove, {9, 9}, Qt::NoButton, Qt::LeftButton);
        sendMouse(&canvas, QEvent::MouseButtonRelease, {9, 9}, Qt::LeftButton, Qt::NoButton);
        sendMouse(&canvas, QEvent::MouseMove, {1, 1}, Qt::NoButton, Qt::NoButton);
        QCOMPARE(log, expected);
    }

    void contextualClick_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("contextual");
        QTest::newRow("left") << int(Qt::LeftButton) << int(Qt::NoModifier) << false;
        QTest::newRow("right") << int(Qt::RightButton) << int(Qt::NoModifier) << true;
        // On macOS Qt reports the Control key as MetaModifier, and Control with a click is the
        // contextual click there. The Command key arrives as ControlModifier, so the next row must
        // answer false.
        QTest::newRow("left with Meta") << int(Qt::LeftButton) << int(Qt::MetaModifier) << true;
        QTest::newRow("left with Ctrl") << int(Qt::LeftButton) << int(Qt::ControlModifier) << false;
        QTest::newRow("middle") << int(Qt::MiddleButton) << int(Qt::NoModifier) << false;
    }
    void contextualClick()
    {
        QFETCH(int, button);
        QFETCH(int, modifiers);
        QFETCH(bool, contextual);
        fw::Canvas canvas;
        // Starts as the opposite of the expected answer, so the test also fails when the handler
        // never runs.
        bool seen = !contextual;
        canvas.MouseDown = [&](int, int) {
            // Asked from inside the handler, where the press being handled is the current one.
            seen = canvas.IsContextualClick();
            return true;
        };
        const auto b = Qt::MouseButton(button);
        sendMouse(&canvas, QEvent::MouseButtonPress, {1, 1}, b, b, Qt::KeyboardModifiers(modifiers));
        QCOMPARE(seen, contextual);
        QCOMPARE(fw::isContextualClick(b, Qt::KeyboardModifiers(modifiers)), contextual);
    }

    void menuItemsGoToTheFocusedControlFirst()
    {
        fw::Window window;
        window.resize(300, 200);
        auto *editor = window.controls().add(new QPlainTextEdit(&window), QStringLiteral("editor"), {0, 0, 100, 100});
        auto *field = window.controls().add(new QLineEdit(&window), QStringLiteral("field"), {0, 120, 100, 20});
        QStringList log;
        bool editorHandles = true;
        // The handler's result says whether the item was dealt with: true ends the search, false
        // lets it go on to the window. The flag is captured by reference so the test can switch
        // between the two without adding another handler.
        fw::addMenuHandler(editor, QStringLiteral("EditCopy"), [&] {
            log << QStringLiteral("editor");
            return editorHandles;
        });
        fw::addMenuHandler(&window, QStringLiteral("EditCopy"), [&] {
            log << QStringLiteral("window");
            return true;
        });
        fw::addMenuHandler(&window, QStringLiteral("FileNewSnippet"), [&] {
            log << QStringLiteral("new");
            return true;
        });

        // The bar lives on the stack and is also a child of the window. It has to be declared
        // after the window so that it is destroyed first and leaves the window's children; in the
        // other order the window would delete a stack object.
        QMenuBar bar(&window);
        QMenu *edit = bar.addMenu(QStringLiteral("Edit"));
        QAction *copy = fw::addMenuItem(edit, QStringLiteral("EditCopy"), QStringLiteral("Copy"));
        // The last argument turns the automatic enabling off for this item, so it starts out
        // disabled whenever the menu is prepared and depends on a handler to enable it.
        QAction *undo = fw::addMenuItem(edit, QStringLiteral("EditUndo"), QStringLiteral("Undo"), {}, false);
        QMenu *file = bar.addMenu(QStringLiteral("File"));
        QAction *newSnippet = fw::addMenuItem(file, QStringLiteral("FileNewSnippet"), QStringLiteral("New"));
        fw::bindMenus(&bar, &window);
        QCOMPARE(fw::menuItemNamed(&bar, QStringLiteral("editundo")), undo);

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();
        QTRY_COMPARE(window.focusWidget(), editor);
        copy->trigger();
        QCOMPARE(log, QStringList{"editor"});
        editorHandles = false;
        log.clear();
        copy->trigger();
        // Both entries appear because the editor ran its handler and then declined. A handler that
        // returns false may already have had effects, and the window's handler runs on top of
        // them.
        QCOMPARE(log, (QStringList{"editor", "window"}));

        field->setFocus();
        QTRY_COMPARE(window.focusWidget(), field);
        log.clear();
        copy->trigger();
        newSnippet->trigger();
        QCOMPARE(log, (QStringList{"window", "new"}));
        // With no handler for the name at any level the answer is false, so the caller can tell
        // that nothing was done.
        QVERIFY(!fw::menuItemAction(&window, QStringLiteral("HelpAbout")));

        // Enabling: the automatic state, then the focused control's and the window's handlers.
        undo->setEnabled(true);
        copy->setEnabled(false);
        QStringList enablers;
        fw::setEnableMenuItems(field, [&] { enablers << QStringLiteral("field"); });
        fw::setEnableMenuItems(&window, [&] {
            enablers << QStringLiteral("window");
            // Checked inside the handler because the reset must already have happened here. Done
            // afterwards, it would wipe out what the handlers enable.
            QVERIFY(!undo->isEnabled());
            undo->setEnabled(true);
        });
        fw::enableMenuItems(edit, &window);
        QCOMPARE(enablers, (QStringList{"field", "window"}));
        QVERIFY(copy->isEnabled());
        QVERIFY(undo->isEnabled());
    }

    void contextualMenuBuildAndAct()
    {
        // The steps a control hands to showContextualMenu, run the way it runs them.
        QMenu base;
        QString chosen;
        const std::function<bool(QMenu *, int, int)> build = [](QMenu *menu, int, int) {
            menu->addAction(QStringLiteral("Copy Link"));
            return true;
        };
        const std::function<bool(QAction *)> act = [&](QAction *item) {
            chosen = item->text();
            return true;
        };
        QVERIFY(build(&base, 0, 0));
        QCOMPARE(base.actions().size(), 1);
        QVERIFY(act(base.actions().first()));
        QCOMPARE(chosen, QStringLiteral("Copy Link"));
        // A build that declines shows nothing, and nothing modal runs.
        QWidget w;
        // Returning false from the build step gives up the menu, and an empty build function on
        // the next line does the same. Both answer false at once; had a menu opened, the test
        // would wait for someone to close it.
        QVERIFY(!fw::showContextualMenu(&w, QPoint(), [](QMenu *, int, int) { return false; }, act));
        QVERIFY(!fw::showContextualMenu(&w, QPoint(), {}, act));
    }

    void returnAndEscapePressDefaultAndCancel()
    {
        fw::Window window;
        window.resize(300, 200);
        auto *field = window.controls().add(new QLineEdit(&window), QStringLiteral("txt"), {0, 0, 100, 20});
        auto *notes = window.controls().add(new QPlainTextEdit(&window), QStringLiteral("notes"), {0, 30, 100, 60});
        auto *ok = window.controls().add(new QPushButton(QStringLiteral("OK"), &window), QStringLiteral("ok"), {200, 160, 80, 22});
        auto *cancel = window.controls().add(new QPushButton(QStringLiteral("Cancel"), &window), QStringLiteral("cancel"),
                                             {100, 160, 80, 22});
        fw::setDefaultButton(ok, true);
        fw::setCancelButton(cancel, true);
        QVERIFY(fw::isDefaultButton(ok));
        QVERIFY(fw::isCancelButton(cancel));
        QStringList log;
        connect(ok, &QPushButton::clicked, [&] { log << QStringLiteral("ok"); });
        connect(cancel, &QPushButton::clicked, [&] { log << QStringLiteral("cancel"); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The keys are sent to the text field and not to the buttons, so the window has to pick
        // them up after the field leaves them unused. Return and the keypad's Enter both press the
        // default button.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(log, (QStringList{"ok", "ok", "cancel"}));

        // A control that uses Return keeps it.
        log.clear();
        // The text area takes Return as a line break, so the key goes no further and the default
        // button stays unpressed. The field in the same window shows the other case.
        QTest::keyClick(notes, Qt::Key_Return);
        QCOMPARE(log, QStringList{});
        QCOMPARE(notes->toPlainText(), QStringLiteral("\n"));
        // A disabled or hidden button has no role.
        ok->setEnabled(false);
        cancel->hide();
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(log, QStringList{});
        // Modified keys are not the dialog keys.
        ok->setEnabled(true);
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(log, QStringList{});
        fw::setDefaultButton(ok, false);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(log, QStringList{});
    }

    void timerModes()
    {
        fw::Timer timer;
        QCOMPARE(timer.Mode(), int(fw::Timer::ModeOff));
        int fired = 0;
        int modeInHandler = -1;
        connect(&timer, &fw::Timer::Action, [&] {
            ++fired;
            modeInHandler = timer.Mode();
        });
        timer.setPeriod(0);
        // Even with a period of 0 the action waits for the event loop, so the code after setMode
        // can finish its own work before the handler runs.
        timer.setMode(fw::Timer::ModeSingle);
        QCOMPARE(fired, 0); // never inside the call that started it
        QTRY_COMPARE(fired, 1);
        // A single-shot timer is already off when its handler runs. That order is what lets the
        // handler start it again; switching it off afterwards would undo the restart.
        QCOMPARE(modeInHandler, int(fw::Timer::ModeOff));
        QTest::qWait(20);
        QCOMPARE(fired, 1);

        timer.setMode(fw::Timer::ModeMultiple);
        // One firing is left from the single shot, so 4 means at least three repeats. The mode
        // seen by the handler stays ModeMultiple throughout.
        QTRY_VERIFY(fired >= 4);
        QCOMPARE(modeInHandler, int(fw::Timer::ModeMultiple));
        timer.setMode(fw::Timer::ModeOff);
        const int stopped = fired;
        QTest::qWait(20);
        QCOMPARE(fired, stopped);

        // A single-shot handler may start the timer again.
        fired = 0;
        // Connected second, so it runs after the counting handler and sees the new count. It
        // restarts the timer at 1 and 2 and lets it rest at 3, and the wait at the end shows that
        // no fourth firing follows.
        connect(&timer, &fw::Timer::Action, [&] {
            if (fired < 3)
                timer.setMode(fw::Timer::ModeSingle);
        });
        timer.setMode(fw::Timer::ModeSingle);
        QTRY_COMPARE(fired, 3);
        QTest::qWait(20);
        QCOMPARE(fired, 3);
    }

    void exceptionsInHandlersReachTheUnhandledStep()
    {
        fw::Window window;
        window.resize(300, 200);
        auto *canvas = window.controls().add(new fw::Canvas(&window), QStringLiteral("cnv"), {0, 0, 100, 100});
        auto *button = window.controls().add(new QPushButton(QStringLiteral("Go"), &window), QStringLiteral("btn"),
                                             {150, 0, 80, 22});
        int downs = 0;
        // Only the first press throws. The second claims normally, which shows that one failure
        // leaves the canvas in working order.
        canvas->MouseDown = [&](int, int) -> bool {
            if (++downs == 1)
                throw fw::NilObjectException(QStringLiteral("press"));
            return true;
        };
        int ups = 0;
        connect(canvas, &fw::Canvas::MouseUp, [&] { ++ups; });
        // The signal comes from a plain Qt button, so guard is wrapped around the handler to catch
        // what it throws. The throwing timer handler below is connected bare and is still expected
        // to be reported.
        connect(button, &QPushButton::clicked, &window, fw::guard([] { throw std::runtime_error("click"); }));
        fw::Timer timer;
        // A guarded handler that throws nothing must report nothing. If it did, the count after
        // the timer fires would go past 3.
        connect(&timer, &fw::Timer::Action, fw::guard([] {}));
        connect(&timer, &fw::Timer::Action, [] { throw fw::OutOfBoundsException(QStringLiteral("tick")); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        QTest::mouseClick(canvas, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(reported.size(), 1);
        // The exception came before MouseDown could return true, so the press counts as unclaimed
        // and its release raises no MouseUp.
        QCOMPARE(ups, 0); // the failed press claimed nothing
        QTest::mouseClick(canvas, Qt::LeftButton, {}, {5, 5});
        QCOMPARE(ups, 1); // and the canvas goes on working

        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(reported.size(), 2);

        timer.setPeriod(0);
        timer.setMode(fw::Timer::ModeSingle);
        QTRY_COMPARE(reported.size(), 3);

        QStringList classes;
        // An exception pointer does not show its type, so each one is rethrown and caught again to
        // name it. The framework's own exceptions are named without a namespace, while the
        // standard one keeps its std:: prefix.
        for (const std::exception_ptr &e : reported) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &error) {
                classes << fw::exceptionClassName(error);
            }
        }
        QCOMPARE(classes, (QStringList{"NilObjectException", "std::runtime_error", "OutOfBoundsException"}));

        // A window's own handler too.
        struct Failing : fw::Window {
            // The throw happens while Qt is delivering an event, so it has to be caught before it
            // passes back through Qt's own code. Reaching the handler set in init shows that the
            // window takes care of this itself.
            void resizeEvent(QResizeEvent *) override { throw fw::IOException(QStringLiteral("resize")); }
        } failing;
        failing.resize(100, 100);
        failing.show();
        QVERIFY(QTest::qWaitForWindowExposed(&failing));
        // At least four and not exactly four, because the window may receive more than one resize
        // event and each one throws.
        QTRY_VERIFY(reported.size() >= 4);
    }

    // A modal window over a parent: the caller waits until it closes, events keep arriving,
    // and only the parent is blocked.
    void showModalWithinWaitsForTheClose()
    {
        QWidget parent;
        parent.show();
        auto *sheet = new fw::Window;
        // The sheet deletes itself once closed, so it must be on the heap and must not be touched
        // after ShowModalWithin returns. The QPointer tells when it has gone.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<fw::Window> watched(sheet);
        // Another timer keeps firing while the caller waits; its third tick closes the sheet.
        int ticks = 0;
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *sheetParent = nullptr;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] {
            if (++ticks == 3) {
                // Modality and parent are read on the tick that closes the sheet, since only
                // during the wait is it both set up and still alive.
                modality = sheet->windowModality();
                sheetParent = sheet->parentWidget();
                sheet->close();
            }
        });
        ticker.start(5);
        // Does not return until the sheet has closed, but events are handled meanwhile; otherwise
        // the ticker could never reach its third tick and the call would hang.
        sheet->ShowModalWithin(&parent);
        ticker.stop();
        // Exactly three ticks: the wait ended with the close that the third one made, and no
        // further tick got in before the ticker was stopped.
        QCOMPARE(ticks, 3);
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(sheetParent, &parent);
        // Retried because deletion on close is put off to the event loop, so the sheet may still
        // exist when the call returns.
        QTRY_VERIFY(watched.isNull());

        // Destroyed instead of closed: the wait ends too.
        auto *other = new fw::Window;
        // Deletes the window without closing it, so the wait cannot depend on a close event alone.
        // The window is also the timer's context object, which drops the call if the window is
        // gone earlier.
        QTimer::singleShot(20, other, [other] { delete other; });
        // Works without a parent as well. There is no check after it because returning at all is
        // the result; a wait that missed the deletion would never end.
        other->ShowModalWithin(nullptr);
    }
};

// Supplies main with the application object that widgets need before they can be created, then
// runs the slots of the class above.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
