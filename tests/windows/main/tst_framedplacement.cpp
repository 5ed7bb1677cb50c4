// Window placement on a real X server with a window manager (Xvfb and openbox, started by the
// test): the manager adds a border only after the window is shown, and centring and keeping a
// window on the screen must count it. The offscreen platform has no border, so these cases
// need the real thing; without Xvfb and openbox the program is skipped.

#include "WinMainFixture.h"
#include "tests/support/XDesktop.h"

#include "app/EasyPrefs.h"
#include "app/winWelcome.h"
#include "windows/main/winAbout.h"
#include "windows/main/winMain.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QtTest>


namespace {

bool framed(const QWidget *w)
{
    return testsupport::framedOnScreen(w);
}

} // namespace

class TestFramedPlacement : public QObject {
    Q_OBJECT

    WinMainFixture fx;

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    // The real screen, and folders and settings of the test's own.
    void init()
    {
        fx.setUp();
        fx.desktop->screen = QGuiApplication::primaryScreen()->size();
        fx.desktop->available = {available()};
    }
    void cleanup() { fx.tearDown(); }

    void centredWindowsCountTheFrame_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("About") << QStringLiteral("About");
        QTest::newRow("Welcome") << QStringLiteral("Welcome");
    }

    // Centred by the frame: the border the manager adds is split evenly, not put below.
    void centredWindowsCountTheFrame()
    {
        QFETCH(QString, window);
        QPointer<QWidget> w;
        if (window == QLatin1String("About"))
            w = winAbout::instance();
        else
            w = winWelcome::instance();
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w && framed(w), 20000);
        const QRect area = available();
        QTRY_VERIFY2_WITH_TIMEOUT(
            w && std::abs(w->frameGeometry().center().y() - area.center().y()) <= 1
                && std::abs(w->frameGeometry().center().x() - area.center().x()) <= 1,
            qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                           .arg(w->frameGeometry().x())
                           .arg(w->frameGeometry().y())
                           .arg(w->frameGeometry().width())
                           .arg(w->frameGeometry().height())
                           .arg(area.width())
                           .arg(area.height())),
            20000);
        w->close();
        delete w.data();
    }

    // Stored bounds past the screen's corner bring the whole frame back, title bar and lower
    // border included.
    void storedBoundsKeepTheWholeFrameOnScreen()
    {
        EasyPrefs::SetPrefString(QStringLiteral("mainPos"), QStringLiteral("5000,4000,700,500"));
        winMain *w = fx.open();
        QVERIFY(w);
        QTRY_VERIFY_WITH_TIMEOUT(framed(w), 20000);
        QTRY_VERIFY2_WITH_TIMEOUT(available().contains(w->frameGeometry())
                                      && w->frameGeometry().bottomRight() == available().bottomRight(),
                                  qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                 .arg(w->frameGeometry().x())
                                                 .arg(w->frameGeometry().y())
                                                 .arg(w->frameGeometry().width())
                                                 .arg(w->frameGeometry().height())),
                                  20000);
    }
};

int main(int argc, char **argv)
{
    return testsupport::runOnXDesktop(argc, argv, {}, [](int argc, char **argv) {
        TestFramedPlacement test;
        return QTest::qExec(&test, argc, argv);
    });
}

#include "tst_framedplacement.moc"
