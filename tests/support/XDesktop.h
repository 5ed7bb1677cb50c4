#pragma once
// A real X server with a window manager for the cases the offscreen platform cannot show (a
// window manager's border, activation by a click, stacking, monitors): Xvfb and openbox, started
// by the test program itself. runOnXDesktop starts them, makes the program use them, and runs
// the cases; where either is missing or does not start, it says SKIP and returns kSkipCode, which
// the program's CTest entry takes as skipped (SKIP_RETURN_CODE).
//
// With two monitors asked for, one wide screen is split into a left and a right monitor with
// xrandr (RandR monitors; Xvfb cannot place two screens side by side), the left one primary.
// Without xrandr the screen stays whole: a program that needs two monitors says SKIP first.
//
// Real input goes through xdotool (XTest): the window manager sees the click as a user's.

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

constexpr int kSkipCode = 77;

struct XDesktop {
    struct Options {
        int width = 1280;
        int height = 800;
        bool twoMonitors = false;
    };

    pid_t server = -1;
    pid_t manager = -1;
    std::string display;
    QString why; // what was missing or failed, when start() answers false

    bool start(const Options &how)
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        if (xvfb.isEmpty() || openbox.isEmpty()) {
            why = QStringLiteral("Xvfb and openbox are needed");
            return false;
        }
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            why = QStringLiteral("no pipe");
            return false;
        }
        // -displayfd: the server picks a free display and writes its number when it is ready.
        // -noreset: monitors set before the first lasting client are kept.
        const std::string size = std::to_string(how.width) + "x" + std::to_string(how.height) + "x24";
        server = spawn({xvfb.toStdString(), "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", size,
                        "-nolisten", "tcp", "-noreset"},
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
        if (server < 0 || got <= 0) {
            why = QStringLiteral("Xvfb did not start");
            return false;
        }
        display = ":" + std::string(number, number[got - 1] == '\n' ? got - 1 : got);
        setenv("DISPLAY", display.c_str(), 1);
        if (how.twoMonitors)
            splitIntoMonitors(how.width, how.height);
        manager = spawn({openbox.toStdString()}, -1);
        if (manager <= 0) {
            why = QStringLiteral("openbox did not start");
            return false;
        }
        return true;
    }

    void stop()
    {
        for (pid_t pid : {manager, server}) {
            if (pid > 0) {
                kill(pid, SIGTERM);
                waitpid(pid, nullptr, 0);
            }
        }
        manager = server = -1;
    }

    bool managerRunning()
    {
        return manager > 0 && waitpid(manager, nullptr, WNOHANG) == 0;
    }

    // Left and right halves as monitors, the screen's own output on the left one, which is
    // primary.
    static void splitIntoMonitors(int width, int height)
    {
        const QString xrandr = QStandardPaths::findExecutable(QStringLiteral("xrandr"));
        if (xrandr.isEmpty())
            return;
        const std::string half = std::to_string(width / 2) + "/300x" + std::to_string(height) + "/200";
        run({xrandr.toStdString(), "--setmonitor", "left", half + "+0+0", "screen"});
        run({xrandr.toStdString(), "--setmonitor", "right", half + "+" + std::to_string(width / 2) + "+0", "none"});
        run({xrandr.toStdString(), "--output", "screen", "--primary"});
    }

    // Runs a program to its end; true when it exits 0.
    static bool run(const std::vector<std::string> &args)
    {
        const pid_t pid = spawn(args, -1);
        int status = 0;
        return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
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

inline bool framedOnScreen(const QWidget *w)
{
    return w->isVisible() && w->frameGeometry().size() != w->size();
}

// Real pointer and keys through XTest; false when xdotool is not there or failed.
inline bool xdotool(const QStringList &args)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (tool.isEmpty())
        return false;
    std::vector<std::string> argv{tool.toStdString()};
    for (const QString &a : args)
        argv.push_back(a.toStdString());
    return XDesktop::run(argv);
}

inline bool haveXdotool()
{
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

// A real click at a point on the desktop.
inline bool realClick(QPoint global)
{
    return xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()),
                    QString::number(global.y()), QStringLiteral("click"), QStringLiteral("1")});
}

// A real key (an X key name: "a", "Escape", "Return") to whatever window has the keyboard.
inline bool realKey(const QString &name)
{
    return xdotool({QStringLiteral("key"), name});
}

// Starts the X desktop, runs cases(argc, argv) in a QApplication on it, and stops it again.
// Without the desktop, or when the manager never frames a window, the program says SKIP and
// returns kSkipCode.
inline int runOnXDesktop(int argc, char **argv, const XDesktop::Options &how,
                         const std::function<int(int, char **)> &cases)
{
    XDesktop x;
    if (!x.start(how)) {
        x.stop();
        std::printf("SKIP: %s\n", qPrintable(x.why));
        return kSkipCode;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result;
    {
        QApplication app(argc, argv);
        // The manager starts beside the program: its frame on a first window says it runs. A
        // window mapped while it starts may be passed over: shown again until it is framed.
        bool framed = false;
        {
            QWidget probe;
            probe.resize(100, 100);
            QElapsedTimer waited;
            waited.start();
            while (!(framed = framedOnScreen(&probe)) && waited.elapsed() < 60000 && x.managerRunning()) {
                probe.hide();
                probe.show();
                QTest::qWait(500);
            }
        }
        if (!framed && !x.managerRunning()) {
            std::printf("SKIP: openbox did not start\n");
            result = kSkipCode;
        } else if (!framed) {
            std::printf("FAIL: openbox did not frame a window\n");
            result = 1;
        } else {
            result = cases(argc, argv);
        }
    }
    x.stop();
    return result;
}

} // namespace testsupport
