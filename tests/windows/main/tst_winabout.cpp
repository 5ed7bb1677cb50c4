// The About window: its controls as designed, the version and the link it shows, the link
// opened through the desktop's URL handler, and a fresh window on each request after closing.

#include "WinMainFixture.h"

#include "windows/main/winAbout.h"

#include "controls/IntelliLinkLabel.h"
#include "framework/Canvas.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>

namespace {

// Kept in encoded form because it is compared with the label's raw Link, the fully encoded opened
// URL and the clipboard text. Decoding %2B to a bare plus sign in any of the three would fail the
// match.
const QString kLink =
    QStringLiteral("https://www.kolvane.org/?utm_source=Software&utm_medium=About%2BWindow&utm_campaign=Kolvane");

// Does nothing when no window is open, so a test may close its window itself and cleanup() can
// still call this. The QPointer turns null once the object is destroyed, and QTRY_VERIFY keeps the
// event loop running until then, which lets a deferred deletion happen.
void closeAbout()
{
    QPointer<winAbout> window = winAbout::existing();
    if (!window)
        return;
    window->close();
    QTRY_VERIFY(!window);
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and each data row, so every case
// starts with no About window left over from the one before.
class TestWinAbout : public QObject {
    Q_OBJECT

    WinMainFixture f;

private slots:
    void init()
    {
        // The window's logo is one of the program's pictures; no database is needed.
        f.setUp({.database = false, .bundledResources = true});
        // Set before any test creates the window, since the version label is expected to read
        // "1.6.2 (Beta Build)".
        AppVersion::setCurrent({1, 6, 2, AppVersion::Beta});
    }
    void cleanup()
    {
        // A test that fails midway leaves its window open, and instance() would hand that same
        // window to the next test. It is closed while the fixture is still set up.
        closeAbout();
        f.tearDown();
    }

    // Centred on the main screen's available area, which need not start at 0,0; a frame
    // larger than the area starts at its top left corner.
    void centredOnTheAvailableArea_data()
    {
        QTest::addColumn<QRect>("area");
        QTest::addColumn<QPoint>("place");
        // Integer division drops the half pixel: 1158 / 2 = 579 and 655 / 2 = 327.
        QTest::newRow("whole screen") << QRect(0, 0, 1440, 900) << QPoint((1440 - 282) / 2, (900 - 245) / 2);
        QTest::newRow("left of and above the origin, panels off")
            << QRect(-1280, -200, 1280, 976) << QPoint(-1280 + (1280 - 282) / 2, -200 + (976 - 245) / 2);
        QTest::newRow("panel at the top") << QRect(0, 40, 1440, 860) << QPoint((1440 - 282) / 2, 40 + (860 - 245) / 2);
        // Plain centring would give 10 + (200 - 282) / 2 = -31 across, putting the left edge
        // outside the area.
        QTest::newRow("smaller than the window") << QRect(10, 20, 200, 100) << QPoint(10, 20);
    }
    void centredOnTheAvailableArea()
    {
        QFETCH(QRect, area);
        QFETCH(QPoint, place);
        // Must precede instance(), because the position is checked without showing the window. The
        // second screen is there to prove that only the first entry counts.
        f.desktop->available = {area, QRect(2000, 0, 800, 600)};
        winAbout *w = winAbout::instance();
        QCOMPARE(w->pos(), place);
        closeAbout();
    }

    void windowAsDesigned()
    {
        winAbout *w = winAbout::instance();
        QCOMPARE(winAbout::instance(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("About Kolvane"));
        QCOMPARE(w->size(), QSize(282, 245));
        // Equal minimum and maximum sizes mean the user cannot resize the window.
        QCOMPARE(w->minimumSize(), w->maximumSize());
        const Qt::WindowFlags flags = w->windowFlags();
        QVERIFY(flags & Qt::WindowCloseButtonHint);
        QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w->pos(), QPoint((1440 - 282) / 2, (900 - 245) / 2));

        QStringList names;
        for (int i = 0; i < w->controls().ControlCount(); ++i)
            names << w->controls().nameOf(w->controls().Control(i));
        // List comparison is sensitive to order, so this pins the sequence of the controls as well
        // as their names.
        QCOMPARE(names, (QStringList{"IntelliLinkLabel1", "Label2", "lblVersion", "Logo_Canvas1", "lblTitle"}));
        // The wide labels leave 20 pixels on both sides (20 + 242 + 20 = 282), and the logo is
        // centred at (282 - 64) / 2 = 109. Label2 ends at 182 + 22 = 204, overlapping the link by
        // one pixel.
        QCOMPARE(w->IntelliLinkLabel1->geometry(), QRect(20, 203, 242, 22));
        QCOMPARE(w->Label2->geometry(), QRect(20, 182, 242, 22));
        QCOMPARE(w->lblVersion->geometry(), QRect(20, 114, 242, 22));
        QCOMPARE(w->Logo_Canvas1->geometry(), QRect(109, 14, 64, 64));
        QCOMPARE(w->lblTitle->geometry(), QRect(20, 90, 242, 20));

        QCOMPARE(w->lblTitle->text(), QStringLiteral("Kolvane"));
        QCOMPARE(w->lblTitle->font().pixelSize(), 14);
        QVERIFY(w->lblTitle->font().bold());
        QVERIFY(w->lblTitle->autoFillBackground());
        QCOMPARE(w->lblVersion->text(), QStringLiteral("1.6.2 (Beta Build)"));
        QCOMPARE(w->lblVersion->font().pixelSize(), 11);
        QVERIFY(!w->Label2->text().isEmpty());
        QCOMPARE(w->Label2->palette().color(QPalette::WindowText), QColor(0x686868));
        // The cast gives the braced list a single element type, without which the loop would not
        // compile.
        for (const QLabel *label : {static_cast<QLabel *>(w->IntelliLinkLabel1), w->Label2, w->lblVersion, w->lblTitle})
            QVERIFY(label->alignment() & Qt::AlignHCenter);

        IntelliLinkLabel *link = w->IntelliLinkLabel1;
        QCOMPARE(link->text(), QStringLiteral("Visit official website for news and updates"));
        QCOMPARE(link->Link, kLink);
        QCOMPARE(link->font().pixelSize(), 11);
        QCOMPARE(link->TextColor(), QColor(0x686868));
        QCOMPARE(link->HoverTextColor, QColor(0x378937));
        QCOMPARE(w->Logo_Canvas1->focusPolicy(), Qt::NoFocus);
    }

    void logoFillsItsCanvas()
    {
        winAbout *w = winAbout::instance();
        // grab() renders the widget even though the window has not been shown.
        const QImage drawn = w->Logo_Canvas1->grab().toImage();
        QCOMPARE(drawn.size(), QSize(64, 64));
        // A point near the top edge, halfway across, is green only if the picture reaches that
        // far; a grey background has equal red and green and fails.
        const QColor middle = drawn.pixelColor(32, 6);
        QVERIFY2(middle.alpha() == 255 && middle.green() > middle.red() + 60, qPrintable(middle.name()));
    }

    void linkOpensAndCopiesTheWebSite()
    {
        IntelliLinkLabel *link = winAbout::instance()->IntelliLinkLabel1;
        QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(f.desktop->openedUrls.size(), 1);
        QCOMPARE(f.desktop->openedUrls.first().toString(QUrl::FullyEncoded), kLink);

        QMenu base;
        // The menu is filled and its item chosen by direct calls, so no popup has to be opened and
        // waited on.
        QVERIFY(link->buildContextualMenu(&base, 0, 0));
        QCOMPARE(base.actions().size(), 1);
        QCOMPARE(base.actions().first()->text(), QStringLiteral("Copy Link"));
        link->chooseContextualMenuItem(base.actions().first());
        QCOMPARE(QGuiApplication::clipboard()->text(), kLink);
    }

    void shownModallyWithoutWaiting()
    {
        QWidget main;
        main.resize(300, 200);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        winAbout *w = winAbout::instance();
        // Has to return at once: a call that waited for the window to close would never reach the
        // checks below.
        w->ShowModalWithin(&main);
        QVERIFY(w->isVisible());
        QCOMPARE(w->windowModality(), Qt::WindowModal);
        QCOMPARE(w->parentWidget(), &main);
        QVERIFY(w->isWindow());
        // Shown, the frame's border is known and the frame is what is centred.
        const QSize frame = w->frameGeometry().size();
        QCOMPARE(w->pos(), QPoint((1440 - frame.width()) / 2, (900 - frame.height()) / 2));
        QCOMPARE(QApplication::activeModalWidget(), w);
        // Closed before main goes out of scope, as main is now the parent and its destructor would
        // delete the window.
        closeAbout();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void freshWindowAfterClosing()
    {
        QPointer<winAbout> first = winAbout::instance();
        // Without an owner the window blocks the whole application instead of one window.
        first->ShowModalWithin(nullptr);
        QCOMPARE(first->windowModality(), Qt::ApplicationModal);
        // The altered text marks this instance. Comparing addresses would prove little, since a
        // new window may be allocated where the old one was.
        first->IntelliLinkLabel1->setText(QStringLiteral("changed"));
        closeAbout();
        QVERIFY(!first);
        QCOMPARE(winAbout::existing(), nullptr);
        winAbout *second = winAbout::instance();
        QVERIFY(second);
        QCOMPARE(second->IntelliLinkLabel1->text(), QStringLiteral("Visit official website for news and updates"));
        QCOMPARE(second->lblVersion->text(), QStringLiteral("1.6.2 (Beta Build)"));
    }
};

// Supplies a main() that creates the QApplication widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestWinAbout)
#include "tst_winabout.moc"
