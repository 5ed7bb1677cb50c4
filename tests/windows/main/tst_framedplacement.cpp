// Window placement on a real X server with a window manager (Xvfb and openbox, started by the
// test): the manager adds a border only after the window is shown, and centring and keeping a
// window on the screen must count it. The offscreen platform has no border, so these cases
// need the real thing; without Xvfb and openbox they are skipped.

#include "WinMainFixture.h"

#include "app/EasyPrefs.h"
#include "app/winWelcome.h"
#include "windows/main/winAbout.h"
#include "windows/main/winMain.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QStandardPaths>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The X server and window manager of the run, when they could be started.
struct XDesktop {
    pid_t server = -1;
    pid_t manager = -1;
    std::string display;

    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty())
            return false;
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return false;
        // -displayfd: the server picks a free display and writes its number when it is ready.
        server = spawn({xvfb.toStdString(), "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x800x24",
                        "-nolisten", "tcp"},
                       pipeFds[1]);
        close(pipeFds[1]);
        char number[32] = {};
        ssize_t got = 0;
        for (ssize_t n; got < ssize_t(sizeof number) - 1 && (n = read(pipeFds[0], number + got, sizeof number - 1 - got)) > 0;) {
            got += n;
            if (number[got - 1] == '\n')
                break;
        }
        close(pipeFds[0]);
        if (server < 0 || got <= 0)
            return false;
        display = ":" + std::string(number, number[got - 1] == '\n' ? got - 1 : got);
        setenv("DISPLAY", display.c_str(), 1);
        manager = spawn({openbox.toStdString()}, -1);
        return manager > 0;
    }

    void stop()
    {
        for (pid_t pid : {manager, server}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
    }

    static pid_t spawn(const std::vector<std::string> &args, int keepFd)
    {
        const pid_t pid = fork();
        if (pid != 0)
            return pid;
        std::vector<char *> argv;
        for (const std::string &a : args)
            argv.push_back(const_cast<char *>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        execv(argv[0], argv.data());
        _exit(127);
    }
};

bool haveDesktop = false;

bool framed(const QWidget *w)
{
    return w->isVisible() && w->frameGeometry().size() != w->size();
}

} // namespace

class TestFramedPlacement : public QObject {
    Q_OBJECT

    WinMainFixture fx;

    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    void initTestCase()
    {
        if (!haveDesktop)
            QSKIP("Xvfb and openbox are needed for these cases");
        // The manager starts beside the test: its frame on a first window says it is running.
        // A window mapped while it starts may be passed over: shown again until it is framed.
        QWidget probe;
        probe.resize(100, 100);
        QElapsedTimer waited;
        waited.start();
        while (!framed(&probe) && waited.elapsed() < 60000) {
            probe.hide();
            probe.show();
            QTest::qWait(500);
        }
        QVERIFY2(framed(&probe), "openbox did not frame a window");
    }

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
    XDesktop x;
    haveDesktop = x.start();
    if (haveDesktop)
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result;
    {
        QApplication app(argc, argv);
        TestFramedPlacement test;
        result = QTest::qExec(&test, argc, argv);
    }
    x.stop();
    return result;
}

#include "tst_framedplacement.moc"
