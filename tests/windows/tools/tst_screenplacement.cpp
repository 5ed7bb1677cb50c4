// Windows placed on the main screen when that screen does not start at the desktop's 0,0: the
// offscreen platform is given two screens, the main one to the right of and below the other.
// The search window at the bottom right corner, the clipboard monitor centred, and the screen
// edges' pointer, all in the main screen's own coordinates.

#include "tests/support/SnippetDatabase.h"

#include "app/modExtra.h"
#include "framework/Desktop.h"
#include "windows/tools/ActiveEdges.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

const QRect kMain(1280, 200, 1024, 768);
const QRect kOther(0, 0, 1280, 1024);

// The offscreen platform's screens, main screen first.
QByteArray screenConfiguration()
{
    const auto screen = [](const char *name, const QRect &r) {
        return QStringLiteral("{\"name\": \"%1\", \"x\": %2, \"y\": %3, \"width\": %4, \"height\": %5, "
                              "\"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}")
            .arg(QLatin1String(name))
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height())
            .toUtf8();
    };
    return "{\"screens\": [" + screen("main", kMain) + ", " + screen("other", kOther) + "]}";
}

} // namespace

class TestScreenPlacement : public QObject {
    Q_OBJECT

    std::optional<testsupport::SnippetDatabase> fixture;

private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::screens().size(), 2);
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), kMain);
        QCOMPARE(fw::desktop().mainScreenSize(), kMain.size());
        QCOMPARE(fw::desktop().mainScreenOrigin(), kMain.topLeft());
    }
    void init()
    {
        fixture.emplace();
        QVERIFY(fixture->isOpen());
    }
    void cleanup()
    {
        delete winKSearch::existing();
        delete winKMonitor::existing();
        fixture.reset();
    }

    void searchWindowGoesToTheMainScreensCorner()
    {
        winKSearch *w = winKSearch::instance();
        modExtra::WindowToBottomRight(w);
        QCOMPARE(w->geometry().topLeft(), kMain.topLeft() + QPoint(1024 - w->width() - 25, 768 - w->height() - 45));
        QVERIFY(kMain.contains(w->geometry()));
    }

    void clipboardMonitorIsCentredOnTheMainScreen()
    {
        winKMonitor *w = winKMonitor::instance();
        QCOMPARE(w->pos(), kMain.topLeft() + QPoint((1024 - w->width()) / 2, (768 - w->height()) / 2));
    }

    // The pointer at the main screen's right edge (the desktop's x 2303) brings the search
    // window to that screen's corner; at x 1279, the other screen's right edge, nothing.
    void rightEdgeOfTheMainScreen()
    {
        modSetari::Setari.ActiveEdgeMargin = 5;
        QCursor::setPos(kOther.topLeft() + QPoint(1279, 500));
        modExtra::ActiveEdges();
        QVERIFY(!winKSearch::existing());
        QCursor::setPos(kMain.topLeft() + QPoint(1023, 500));
        QCOMPARE(fw::desktop().pointerPosition(), QPoint(1023, 500));
        modExtra::ActiveEdges();
        winKSearch *w = winKSearch::existing();
        QVERIFY(w);
        QVERIFY(kMain.contains(w->geometry()));
    }
};

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(screenConfiguration()) < 0)
        return 2;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toUtf8());
    QApplication app(argc, argv);
    TestScreenPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_screenplacement.moc"
