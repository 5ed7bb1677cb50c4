// Reports when a started program first paints its snippet list. Qt loads it as a generic
// plugin (QT_PLUGIN_PATH, QT_QPA_GENERIC_PLUGINS=kolvanestartupwatch:<list>:<rows>) into the
// program and into the floor alike, so both are timed by the same code and carry the same
// extra load. <list> is the class name or the object name of the list (a QTreeWidget),
// <rows> the number of rows it must hold when it is first painted.
//
// At that paint it prints "cold <monotonic ns>" and "cpu <ms of user + sys>" and ends the
// process at once; a list painted with another number of rows prints "rows <n>" and ends it
// with status 2.

#include <QApplication>
#include <QEvent>
#include <QGenericPlugin>
#include <QTreeWidget>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

class Watch : public QObject {
public:
    Watch(const QString &list, int rows) : list_(list), rows_(rows) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *tree = qobject_cast<QTreeWidget *>(watched->parent());
        if (!tree || watched != tree->viewport()
            || (tree->objectName() != list_ && QLatin1String(tree->metaObject()->className()) != list_))
            return false;
        const qint64 paintedAt =
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        const double cpu = double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3
            + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        const int rows = tree->topLevelItemCount();
        if (rows != rows_) {
            std::printf("rows %d\n", rows);
            std::fflush(stdout);
            std::_Exit(2);
        }
        std::printf("cold %lld\ncpu %.3f\n", static_cast<long long>(paintedAt), cpu);
        std::fflush(stdout);
        std::_Exit(0);
    }

private:
    QString list_;
    int rows_;
};

} // namespace

class StartupWatchPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "StartupWatch.json")
public:
    QObject *create(const QString &, const QString &specification) override
    {
        const QStringList parts = specification.split(QLatin1Char(':'));
        if (parts.size() != 2 || parts[1].toInt() <= 0) {
            std::fprintf(stderr, "kolvanestartupwatch: give <list>:<rows>\n");
            std::_Exit(4);
        }
        return new Watch(parts[0], parts[1].toInt());
    }
};

#include "StartupWatch.moc"
