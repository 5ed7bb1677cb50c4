// The splitter on real widgets: orientation, set-up and attachment, the limits, zones and
// proportion, moving the attached controls, the grip's pixels and cursors, the debug overlay,
// and the main window's two splitters rebuilt with stand-in controls.

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/ContainerControl.h"
#include "framework/Controls.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>

#include <cmath>
#include <functional>

using fw::RectControl;

namespace {

constexpr int LT = fw::LockLeft | fw::LockTop;
constexpr int All = fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom;

using Design = std::function<void(SmartSplitter *)>;

// A window whose controls the test places; the splitter opens when the test says so.
struct Bench {
    fw::Window window;

    explicit Bench(int w = 600, int h = 400) { window.resize(w, h); }

    template <class T>
    T *add(T *control, const QString &name, const QRect &r, int locks = LT)
    {
        return window.controls().add(control, name, r, locks);
    }
    QWidget *plain(const QString &name, const QRect &r, int locks = LT) { return add(new QWidget(&window), name, r, locks); }
    SmartSplitter *splitter(const QString &name, const QRect &r, const Design &design = {}, int locks = LT)
    {
        auto *s = add(new SmartSplitter(&window), name, r, locks);
        if (design)
            design(s);
        return s;
    }
    void open() { window.Open(); }
};

void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A drag of a vertical bar by dx steps, the coordinates relative to where the bar stands.
void press(SmartSplitter *s, int x = 1, int y = 5)
{
    sendMouse(s, QEvent::MouseButtonPress, {x, y}, Qt::LeftButton, Qt::LeftButton);
}
void dragTo(SmartSplitter *s, int x, int y = 5)
{
    sendMouse(s, QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
}
void release(SmartSplitter *s, int x = 1, int y = 5)
{
    sendMouse(s, QEvent::MouseButtonRelease, {x, y}, Qt::LeftButton, Qt::NoButton);
}

QList<QWidget *> attached(const SmartSplitter *s)
{
    QList<QWidget *> list;
    for (const auto &c : s->attachedControl)
        list << c.data();
    return list;
}

int indexIn(const SmartSplitter *s, const QWidget *w)
{
    return int(attached(s).indexOf(const_cast<QWidget *>(w)));
}

QString rgbAt(const QImage &image, int x, int y)
{
    return QColor(image.pixel(x, y)).name();
}

} // namespace

class TestSmartSplitter : public QObject {
    Q_OBJECT

private slots:
    // ---- orientation, set-up, attachment

    void orientationFromTheSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("vertical");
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
        connect(s, &SmartSplitter::Open, [&] {
            log << QStringLiteral("Open with %1 attached").arg(s->attachedControl.size());
            s->position(); // re-entry returns at once
        });
        // A public call before the framework's Open runs set-up there.
        QCOMPARE(s->position(), 190);
        b.open();
        s->behave();
        QCOMPARE(log, QStringList{"Open with 0 attached"});
        QCOMPARE(s->attachedControl.size(), size_t(2));
        QVERIFY(s->initializedSmartSplitter && !s->initializingSmartSplitter);
        QCOMPARE(s->MinLimit, 0 - 2); // left's edge less the thickness
        QCOMPARE(s->MaxLimit, 392);
        QCOMPARE(s->maxAttachedControl.data(), right);
    }

    void anOpenHookThatAttachesStopsTheAutomaticAttachment()
    {
        Bench b;
        auto *left = b.plain("left", {0, 0, 188, 300});
        b.plain("right", {192, 0, 200, 300});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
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
        QTest::newRow("right edge 5 px off") << QRect(85, 150, 100, 20) << "window" << false << true;
        QTest::newRow("left edge at the far side") << QRect(192, 150, 100, 20) << "window" << true << false;
        QTest::newRow("left edge 4 px past") << QRect(196, 150, 100, 20) << "window" << true << false;
        QTest::newRow("left edge 5 px past") << QRect(197, 150, 100, 20) << "window" << false << false;
        QTest::newRow("top 4 px below the bottom") << QRect(90, 304, 100, 20) << "window" << true << true;
        QTest::newRow("top 5 px below the bottom") << QRect(90, 305, 100, 20) << "window" << false << true;
        QTest::newRow("bottom 4 px above the top") << QRect(90, 76, 100, 20) << "window" << true << true;
        QTest::newRow("spanning the bar") << QRect(192, 0, 100, 400) << "window" << true << false;
        QTest::newRow("another parent") << QRect(90, 150, 100, 20) << "other parent" << false << true;
        QTest::newRow("same page") << QRect(90, 150, 100, 20) << "same page" << true << true;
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
            controlParent = box;
        } else if (where.endsWith("page")) {
            auto *pages = b.add(new QStackedWidget(&b.window), "pages", {0, 0, 600, 400}, All);
            auto *first = new QWidget;
            auto *second = new QWidget;
            pages->addWidget(first);
            pages->addWidget(second);
            barParent = first;
            controlParent = where == "same page" ? first : second;
        }
        auto *c = b.add(new QPushButton(controlParent), "control", control);
        auto *s = b.add(new SmartSplitter(barParent), "bar", {190, 100, 2, 200});
        b.open();
        QCOMPARE(indexIn(s, c) >= 0, expected);
        if (expected)
            QCOMPARE(bool(s->attachedControlBehind[size_t(indexIn(s, c))]), behind);
    }

    void attachIgnoresNilItselfAndDoubles()
    {
        fw::FakeDialogs dialogs;
        Bench b;
        auto *c = b.plain("c", {0, 0, 100, 100});
        auto *s = b.splitter("bar", {300, 0, 2, 100});
        b.open();
        s->attach(nullptr);
        s->attach(s);
        s->attach(c);
        s->attach(c);
        QCOMPARE(attached(s), QList<QWidget *>{c});
        QCOMPARE(s->attachedControlMinSizeVisible.size(), size_t(1));
        QCOMPARE(dialogs.shown.size(), 0);
    }

    void designOffsetsAndTheListboxZone_data()
    {
        QTest::addColumn<int>("design");
        QTest::addColumn<int>("expected");
        QTest::newRow("designed 0 grows") << 0 << 86;
        QTest::newRow("designed 30 kept") << 30 << 30;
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
        QCOMPARE(attached(s), (QList<QWidget *>{box, far, near, rbox, inside}));
        const std::vector<bool> move{false, false, false, true, false};
        const std::vector<bool> resize{true, true, false, true, false};
        QCOMPARE(s->attachedControlShouldMove, move);
        QCOMPARE(s->attachedControlShouldResize, resize);
        QCOMPARE(s->MinLimitOffset, 100);
        QCOMPARE(s->MaxLimitOffset, 100);
        QCOMPARE(s->attachedControlMinSizeVisible[0], 28);

        // Removing the box takes its children along, silently; the outermost controls stay.
        fw::FakeDialogs dialogs;
        s->showWarningsDialogs = true;
        s->unAttach(box, false);
        QCOMPARE(attached(s), (QList<QWidget *>{rbox, inside}));
        QCOMPARE(s->minAttachedControl.data(), box);
        QCOMPARE(dialogs.shown.size(), 0);
        QCOMPARE(s->attachedControlShouldResize.size(), size_t(2));
    }

    void anotherSplitterResizesOnlyAcrossTheBar_data()
    {
        QTest::addColumn<QRect>("other");
        QTest::addColumn<bool>("resize");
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
        QVERIFY(i >= 0);
        QCOMPARE(bool(s->attachedControlShouldResize[size_t(i)]), resize);
    }

    void theWarningTextsExactly()
    {
        fw::FakeDialogs dialogs;
        Bench b;
        auto *c = b.plain("txtName", {0, 0, 188, 300});
        auto *loose = b.plain("lblLoose", {500, 0, 10, 10});
        auto *s = b.splitter("SplitterVertical", {190, 0, 2, 300});
        auto *empty = b.splitter("SplitterEmpty", {590, 350, 2, 10});
        b.open();
        QCOMPARE(attached(empty), QList<QWidget *>{});
        s->showWarningsDialogs = true;
        empty->showWarningsDialogs = true;
        const double before = empty->proportion();
        s->attach(c);
        s->setAttachedControlShouldMove(loose, true);
        s->setAttachedControlMinSizeVisible(nullptr, 5);
        s->unAttach(loose, false);
        s->unAttach(loose, true); // quiet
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
        s->attach(c);
        QCOMPARE(dialogs.shown.size(), 7);
    }

    void centreAndResizeExcludeEachOther()
    {
        Bench b;
        auto *c = b.add(new QListWidget(&b.window), "lst", {0, 0, 188, 300});
        auto *s = b.splitter("bar", {190, 0, 2, 300});
        b.open();
        s->setAttachedControlShouldCenter(c, true);
        QVERIFY(s->attachedControlShouldCenter[0] && !s->attachedControlShouldResize[0]);
        s->setAttachedControlShouldResize(c, true);
        QVERIFY(!s->attachedControlShouldCenter[0] && s->attachedControlShouldResize[0]);
    }
};

QTEST_MAIN(TestSmartSplitter)
#include "tst_smartsplitter.moc"
