#include "app/EasyPrefs.h"

#include "app/FileText.h"

#include "framework/Convert.h"
#include "framework/Desktop.h"
#include "framework/Exception.h"
#include "framework/SaveFile.h"
#include "framework/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QWidget>

#include <algorithm>

namespace EasyPrefs {

QStringList prefNames;
QStringList prefItems;
QString prefFile;
QString prefFileRefusal;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

int indexOf(const QString &name)
{
    for (int i = 0; i < prefNames.size(); ++i)
        if (prefNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The stored bounds come from a file anyone may have edited: the window's frame is kept whole
// on the available screen it overlaps most (else the main screen), narrowed to that screen
// but never below its minimum size. left and top place the frame, width and height are the
// client size; the answer is in the same terms. The frame's border is known only once the
// window is shown (before that it counts as none). Computed in 64 bits: the stored numbers
// may be extremes.
QRect onAvailableScreen(qint64 left, qint64 top, qint64 width, qint64 height, const QWidget *window)
{
    const QSize border = window->frameGeometry().size() - window->size();
    const qint64 bw = std::max(0, border.width()), bh = std::max(0, border.height());
    const QList<QRect> screens = fw::desktop().availableScreens();
    const auto overlap = [&](const QRect &s) -> qint64 {
        const qint64 w = std::min(left + width + bw, qint64(s.x()) + s.width()) - std::max(left, qint64(s.x()));
        const qint64 h = std::min(top + height + bh, qint64(s.y()) + s.height()) - std::max(top, qint64(s.y()));
        return w > 0 && h > 0 ? w * h : 0;
    };
    QRect area = screens.isEmpty() ? QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : screens.first();
    qint64 best = 0;
    for (const QRect &s : screens) {
        if (overlap(s) > best) {
            best = overlap(s);
            area = s;
        }
    }
    const auto fit = [](qint64 start, qint64 size, qint64 minimum, qint64 maximum, qint64 areaStart,
                        qint64 areaSize, qint64 &outStart, qint64 &outSize) {
        outSize = std::max(minimum, std::min({size, areaSize, maximum}));
        const qint64 last = areaStart + areaSize - outSize; // below areaStart when it does not fit
        outStart = last < areaStart ? areaStart : std::clamp(start, areaStart, last);
    };
    qint64 x, y, w, h;
    fit(left, width + bw, window->minimumWidth() + bw, qint64(window->maximumWidth()) + bw, area.x(), area.width(), x, w);
    fit(top, height + bh, window->minimumHeight() + bh, qint64(window->maximumHeight()) + bh, area.y(), area.height(), y, h);
    return QRect(int(x), int(y), int(w - bw), int(h - bh));
}

// Lines end at CR, LF or CR LF; a final line ending does not start another line.
QStringList splitLines(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

} // namespace

void InitPrefFile()
{
    InitPrefFolderFileMac(QString());
}

void InitPrefFolderFileMac(const QString &fileName)
{
    prefNames.clear();
    prefItems.clear();
    prefFileRefusal.clear();
    const QString name = fileName.isEmpty() ? QString::fromLatin1(kBundleIdentifier) : fileName;
    const QString folder = fw::specialFolder(fw::SpecialFolder::Preferences);
    prefFile = QDir(folder).filePath(name);

    QFile file(prefFile);
    if (file.exists()) {
        // A FIFO, a device or a huge file in its place would hold the start up for good.
        QByteArray bytes;
        try {
            bytes = fileText::readBytes(prefFile, kMaxPrefFileBytes);
        } catch (const fileText::ReadError &error) {
            prefFileRefusal = error.reason();
            return;
        }
        for (const QString &line : splitLines(QString::fromUtf8(bytes))) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq < 0) {
                prefNames << line;
                prefItems << QString();
            } else {
                prefNames << line.left(eq);
                prefItems << line.mid(eq + 1);
            }
        }
        return;
    }
    QDir().mkpath(folder);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, kOwnerOnly))
        file.close();
}

QString GetPrefString(const QString &name, const QString &def)
{
    const int i = indexOf(name);
    return i < 0 ? def : prefItems.at(i);
}

qint32 GetPrefNumber(const QString &name, qint32 def)
{
    return fw::toInt32(fw::leadingNumber(GetPrefString(name, QString::number(def))));
}

bool GetPrefBoolean(const QString &name, bool def)
{
    const QString text = GetPrefString(name, def ? QStringLiteral("true") : QStringLiteral("false"));
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

void GetPrefWindow(const QString &name, QWidget *window, const QWidget *centreOn)
{
    if (!window)
        throw fw::NilObjectException(QStringLiteral("GetPrefWindow: no window"));
    const int i = indexOf(name);
    if (i < 0) {
        // Nothing stored: the window keeps its size, and a place where its title bar shows.
        const QPointer<const QWidget> owner = centreOn;
        const auto centre = [window, owner] {
            const QSize frame = window->frameGeometry().size();
            QRect around;
            if (owner && owner != window && owner->isVisible())
                around = owner->frameGeometry();
            else {
                const QList<QRect> screens = fw::desktop().availableScreens();
                around = screens.isEmpty() ? QRect(QPoint(0, 0), fw::desktop().mainScreenSize()) : screens.first();
            }
            const QPoint centred(around.x() + (around.width() - frame.width()) / 2,
                                 around.y() + (around.height() - frame.height()) / 2);
            const QRect placed = onAvailableScreen(centred.x(), centred.y(), window->width(), window->height(), window);
            window->move(placed.topLeft());
            window->resize(placed.size());
        };
        centre();
        fw::placeAgainWhenFramed(window, centre);
        return;
    }
    const QStringList fields = prefItems.at(i).split(u',');
    const auto field = [&](int k) { return k < fields.size() ? fw::toInt32(fw::leadingNumber(fields.at(k))) : 0; };
    int left = field(0), top = field(1), width = field(2), height = field(3);
    if (height < window->minimumHeight())
        height = window->minimumHeight();
    if (width < window->minimumWidth())
        width = window->minimumWidth();
    if (top < -3000)
        top = fw::desktop().mainScreenSize().height() / 2;
    if (left < -3000)
        left = 300;
    // move() places the frame and resize() sizes the client area: what SetPrefWindow stores.
    const auto keep = [window, left, top, width, height] {
        const QRect placed = onAvailableScreen(left, top, width, height, window);
        window->move(placed.topLeft());
        window->resize(placed.size());
    };
    keep();
    fw::placeAgainWhenFramed(window, keep);
}

void SetPrefString(const QString &name, const QString &value)
{
    const int i = indexOf(name);
    if (i < 0) {
        prefNames << name;
        prefItems << value;
    } else {
        prefItems[i] = value;
    }
}

void SetPrefNumber(const QString &name, qint32 value)
{
    SetPrefString(name, QString::number(value));
}

void SetPrefBoolean(const QString &name, bool value)
{
    SetPrefString(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

void SetPrefWindow(const QString &name, const QWidget *window)
{
    if (!window) {
        DeletePref(name);
        return;
    }
    // The frame's corner, where the next opening's move() puts it back, and the client size.
    const QPoint corner = window->frameGeometry().topLeft();
    const QSize size = window->size();
    SetPrefString(name, QStringLiteral("%1,%2,%3,%4").arg(corner.x()).arg(corner.y()).arg(size.width()).arg(size.height()));
}

void DeletePref(const QString &name)
{
    for (int i = prefNames.size() - 1; i >= 0; --i) {
        if (prefNames.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            prefNames.removeAt(i);
            prefItems.removeAt(i);
        }
    }
}

bool WritePrefFile(QString *failure)
{
    const auto fail = [failure](const QString &reason) {
        if (failure)
            *failure = reason;
        return false;
    };
    if (prefFile.isEmpty())
        return fail(QStringLiteral("No preference file was loaded."));
    // What the user put there (a FIFO, a folder, a huge file) is theirs: never replaced by
    // the defaults of a run that could not read it.
    if (!prefFileRefusal.isEmpty())
        return fail(QStringLiteral("it was not read at start (%1) and is left as it is").arg(prefFileRefusal));
    QString text;
    for (int i = 0; i < prefNames.size(); ++i)
        text += prefNames.at(i) + u'=' + prefItems.at(i) + u'\n';
    QDir().mkpath(QFileInfo(prefFile).absolutePath());
    QSaveFile file(prefFile);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // The file may hold paths the user keeps private: owner only, also when it existed.
    file.setPermissions(kOwnerOnly);
    // A failed write (a full disk) must never replace the old file.
    QString reason;
    if (!fw::writeAll(file, text.toUtf8(), &reason))
        return fail(reason);
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace EasyPrefs
