#pragma once
// Figures taken in fresh processes: the bench starts itself again as a probe for each run, the
// probe prints "name value" lines, and the bench keeps the min and the median of each figure.
// A shared machine is noisy, so the CPU time of the probe (user + sys, all its threads) is the
// figure to judge; its wall time and the machine's load are reported beside it.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

namespace bench {

// The monotonic clock, the same in every process of the machine.
inline qint64 monotonicNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The CPU time this process used so far, all threads, in milliseconds.
inline double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The peak resident size of this process (VmHWM) in megabytes; 0 when unknown.
inline double peakRssMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The one-minute load average.
inline double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// A probe's line.
inline void report(const char *name, double value)
{
    std::printf("%s %.3f\n", name, value);
    std::fflush(stdout);
}

struct ProbeResult {
    std::map<QByteArray, double> values;
    qint64 launchedNs = 0; // when the probe was started, on the monotonic clock
    QString error;
};

// Runs this program (or another build of it) with arguments and reads its "name value" lines;
// a line of another form, a crash or a non-zero exit is an error.
inline ProbeResult runProbe(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                            int timeoutMs = 300000, const QString &program = QString())
{
    ProbeResult r;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    r.launchedNs = monotonicNs();
    process.start();
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        r.error = QStringLiteral("the probe did not finish");
        return r;
    }
    for (const QByteArray &line : process.readAllStandardOutput().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        const double value = parts.size() == 2 ? parts[1].toDouble(&ok) : 0;
        if (!ok) {
            r.error = QString::fromUtf8(line);
            continue;
        }
        r.values[parts[0]] = value;
    }
    if (r.error.isEmpty() && (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0))
        r.error = QStringLiteral("the probe failed (exit %1): %2")
                      .arg(process.exitCode())
                      .arg(QString::fromUtf8(process.readAllStandardError()).trimmed().right(300));
    return r;
}

inline double minOf(std::vector<double> v)
{
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

inline double medianOf(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace bench
