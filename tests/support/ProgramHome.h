#pragma once
// Test helper: a private home for one run of the kolvane program as a child process. Its
// configuration, data, cache and runtime folders are temporary, and nothing of the desktop
// session (display, D-Bus, plug-in and data paths) reaches the child.

#include "app/EasyPrefs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>

namespace testsupport {

struct ProgramHome {
    QTemporaryDir dir;
    QString config = dir.filePath(".config");
    QString runtime = dir.filePath("runtime");
    QString dbFolder = dir.filePath("db");
    QString prefs = config + "/" + EasyPrefs::kBundleIdentifier;

    ProgramHome()
    {
        QDir().mkpath(config);
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS",
                                 "XDG_DATA_DIRS", "QT_PLUGIN_PATH", "QT_QPA_GENERIC_PLUGINS"})
            env.remove(QString::fromLatin1(name));
        env.insert("HOME", dir.path());
        env.insert("XDG_CONFIG_HOME", config);
        env.insert("XDG_DATA_HOME", dir.filePath(".local/share"));
        env.insert("XDG_CACHE_HOME", dir.filePath(".cache"));
        env.insert("XDG_RUNTIME_DIR", runtime);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }
    void writePrefs(const QByteArray &text) const
    {
        QFile f(prefs);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    QByteArray prefsText() const
    {
        QFile f(prefs);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Sends signal to a running program and checks that it ends in order: a normal exit with
// status 0. The caller returns when QTest::currentTestFailed().
inline void endWithSignal(QProcess &program, int signal)
{
    QCOMPARE(program.state(), QProcess::Running);
    ::kill(pid_t(program.processId()), signal);
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

} // namespace testsupport
