#include "app/modSetari.h"

#include "app/EasyPrefs.h"
#include "app/WebSite.h"
#include "framework/CredentialStore.h"

#include "kolvane_version.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>

#include <utility>

#include <algorithm>
#include <limits>

namespace modSetari {

strucSetari Setari;
QString dbFolder;

namespace {

const QString kSnipplrKey = QStringLiteral("snipplrApiKey");

const QString kSnipplrKeyStored = QStringLiteral("snipplrKeyStored");

// The key as the store gave it; quit writes only a key that differs from it.
QString loadedSnipplrKey;
// The store holds a key, as far as the program knows: what the preference list said, then
// what the store answered or took.
bool keyInStore = false;

fw::CredentialStore &keyStore()
{
    fw::setCredentialService(QString::fromLatin1(EasyPrefs::kBundleIdentifier));
    return fw::credentialStore();
}

bool hasPref(const QString &name)
{
    for (const QString &n : EasyPrefs::prefNames)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Puts the key into the credential store; an empty key removes the entry. True when the
// store confirmed that it now holds exactly that.
bool putSnipplrKey(const QString &key)
{
    using Status = fw::CredentialStore::Status;
    fw::CredentialStore &store = keyStore();
    if (key.isEmpty()) {
        const Status s = store.remove(kSnipplrKey);
        return s == Status::Ok || s == Status::NotFound;
    }
    return store.store(kSnipplrKey, key) == Status::Ok;
}

// Moves a key found in the preference list into the credential store. The entry is
// removed only when the store took it, so a missing store never loses the key.
void migrateSnipplrKey()
{
    if (hasPref(kSnipplrKey) && putSnipplrKey(EasyPrefs::GetPrefString(kSnipplrKey, QString())))
        EasyPrefs::DeletePref(kSnipplrKey);
}

// The key in the store; a store that cannot be read gives none and leaves keyInStore as it was.
QString readStoredSnipplrKey()
{
    QString key;
    const fw::CredentialStore::Status status = keyStore().read(kSnipplrKey, key);
    if (status == fw::CredentialStore::Status::Ok)
        keyInStore = true;
    else if (status == fw::CredentialStore::Status::NotFound)
        keyInStore = false;
    loadedSnipplrKey = key;
    return key;
}

QString readSnipplrKey()
{
    migrateSnipplrKey();
    QString key = readStoredSnipplrKey();
    if (!key.isEmpty())
        return key;
    // The store could not take a key still in the list: use it for this run.
    key = EasyPrefs::GetPrefString(kSnipplrKey, QString());
    loadedSnipplrKey = key;
    return key;
}

void writeSnipplrKey(const strucSetari &settings)
{
    // Never read nor set: whatever the store holds stays.
    if (settings.HasSnipplrApi() && settings.KnownSnipplrApi().isEmpty())
        return;
    const QString key = settings.KnownSnipplrApi();
    // Unchanged: whatever the store holds stays, also when it could not be read.
    if (key == loadedSnipplrKey)
        return;
    // Once the store holds the current key, an older copy in the list has no reason to stay.
    if (putSnipplrKey(key)) {
        keyInStore = !key.isEmpty();
        EasyPrefs::DeletePref(kSnipplrKey);
    }
}

} // namespace

QByteArray utf8Prefix(const QString &text, int maxBytes)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = maxBytes;
    // Back up over the continuation bytes of a character that would be cut.
    while (cut > 0 && (uchar(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

namespace {

// The font list the preferences window offers is the installed families: the stored index
// points into it. Without a GUI there is no list, and only a negative index is mended.
int fontListSize()
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return std::numeric_limits<int>::max();
    return int(std::max<qsizetype>(QFontDatabase::families().size(), 1));
}

} // namespace

namespace {

void loadSnipplrKey()
{
    loadedSnipplrKey.clear();
    // An old list with the key in the clear: it moves to the store now.
    if (hasPref(kSnipplrKey)) {
        Setari.setSnipplrApi(readSnipplrKey());
        return;
    }
    if (hasPref(kSnipplrKeyStored)) {
        keyInStore = EasyPrefs::GetPrefBoolean(kSnipplrKeyStored, false);
    } else if (!EasyPrefs::prefNames.isEmpty()) {
        // Written by a version that did not say: the store is asked once.
        Setari.setSnipplrApi(readStoredSnipplrKey());
        return;
    } else {
        keyInStore = false;
    }
    Setari.setSnipplrApi(QString());
    if (keyInStore)
        Setari.setSnipplrApiStored();
}

} // namespace

void LoadSettings()
{
    using namespace EasyPrefs;
    // Numbers are kept within what the program can use: a file anyone may have edited must
    // not give a margin that overflows the edge arithmetic, or a font size the window refuses.
    Setari.ActiveEdgeMargin = std::clamp(GetPrefNumber(QStringLiteral("activeEdgeMargin"), 0), 0, 20);
    Setari.AutoClipboard = GetPrefBoolean(QStringLiteral("autoClipboard"), false);
    Setari.AutoCloseBrackets = GetPrefBoolean(QStringLiteral("autoCloseBrackets"), false);
    Setari.DisableSyntaxHighlight = GetPrefBoolean(QStringLiteral("disableSyntaxHighlight"), false);
    Setari.setEditorFont(GetPrefString(QStringLiteral("editorFontName"), QStringLiteral("Arial")));
    Setari.EditorFontIndex = std::clamp(GetPrefNumber(QStringLiteral("editorFontIndex"), 0), 0, fontListSize() - 1);
    Setari.EditorFontSize = std::clamp(GetPrefNumber(QStringLiteral("editorFontSize"), 12), 10, 18);
    Setari.EnableActiveEdges = GetPrefBoolean(QStringLiteral("enableActiveEdges"), false);
    Setari.EnableGlobalHotkeys = GetPrefBoolean(QStringLiteral("enableGlobalHotkeys"), false);
    Setari.setLocatieDB(GetPrefString(QStringLiteral("dbLocation"), QString()));
    Setari.CloseToTray = GetPrefBoolean(QStringLiteral("closeToTray"), true);
    Setari.AlwaysOnTop = GetPrefBoolean(QStringLiteral("alwaysOnTop"), true);
    Setari.SortType = GetPrefBoolean(QStringLiteral("sortType"), true);
    Setari.SilentUpdate = GetPrefBoolean(QStringLiteral("silentUpdate"), true);
    loadSnipplrKey();
    Setari.InfoPanelExpanded = GetPrefBoolean(QStringLiteral("infoPanelExpanded"), true);
}

void SaveSettings(int buildStage)
{
    using namespace EasyPrefs;
    SetPrefNumber(QStringLiteral("activeEdgeMargin"), Setari.ActiveEdgeMargin);
    SetPrefBoolean(QStringLiteral("autoClipboard"), Setari.AutoClipboard);
    SetPrefBoolean(QStringLiteral("autoCloseBrackets"), Setari.AutoCloseBrackets);
    SetPrefBoolean(QStringLiteral("disableSyntaxHighlight"), Setari.DisableSyntaxHighlight);
    SetPrefString(QStringLiteral("editorFontName"), Setari.EditorFont());
    SetPrefNumber(QStringLiteral("editorFontIndex"), Setari.EditorFontIndex);
    SetPrefNumber(QStringLiteral("editorFontSize"), Setari.EditorFontSize);
    SetPrefBoolean(QStringLiteral("enableActiveEdges"), Setari.EnableActiveEdges);
    SetPrefBoolean(QStringLiteral("enableGlobalHotkeys"), Setari.EnableGlobalHotkeys);
    SetPrefString(QStringLiteral("dbLocation"), Setari.LocatieDB());
    SetPrefBoolean(QStringLiteral("closeToTray"), Setari.CloseToTray);
    SetPrefBoolean(QStringLiteral("alwaysOnTop"), Setari.AlwaysOnTop);
    SetPrefBoolean(QStringLiteral("sortType"), Setari.SortType);
    SetPrefBoolean(QStringLiteral("silentUpdate"), buildStage != 3 || Setari.SilentUpdate);
    writeSnipplrKey(Setari);
    SetPrefBoolean(kSnipplrKeyStored, keyInStore);
    SetPrefBoolean(QStringLiteral("infoPanelExpanded"), Setari.InfoPanelExpanded);
}

int snipplrKeyTimeoutMs = 30000;

namespace {

struct KeyWaiter {
    QPointer<QObject> context;
    std::function<void(bool, const QString &)> then;
};
QList<KeyWaiter> keyWaiters;
// Lives while a question to the store is open; its going drops the answer and the time-out.
QObject *keyReader = nullptr;

void answerKeyWaiters(bool known, const QString &failure)
{
    const QList<KeyWaiter> waiters = std::exchange(keyWaiters, {});
    for (const KeyWaiter &waiter : waiters)
        if (waiter.context)
            waiter.then(known, failure);
}

} // namespace

void whenSnipplrKeyKnown(QObject *context, std::function<void(bool known, const QString &failure)> then)
{
    if (!Setari.SnipplrApiUnread()) {
        then(true, QString());
        return;
    }
    // One answer for each asker: a window that asks again meanwhile waits for the latest.
    auto waiter = std::find_if(keyWaiters.begin(), keyWaiters.end(),
                               [context](const KeyWaiter &w) { return w.context == context; });
    if (waiter != keyWaiters.end())
        waiter->then = std::move(then);
    else
        keyWaiters.append({QPointer<QObject>(context), std::move(then)});
    if (keyReader)
        return;
    QObject *reader = new QObject(QCoreApplication::instance());
    keyReader = reader;
    // A store that never answers leaves the reader to the application, which ends it.
    QTimer::singleShot(snipplrKeyTimeoutMs, reader, [reader] {
        if (keyReader != reader)
            return;
        keyReader = nullptr;
        const int seconds = (snipplrKeyTimeoutMs + 999) / 1000;
        answerKeyWaiters(false, QStringLiteral("The Secret Service did not answer within %1 %2.")
                                    .arg(seconds)
                                    .arg(seconds == 1 ? QStringLiteral("second") : QStringLiteral("seconds")));
    });
    keyStore().readLater(kSnipplrKey, reader,
                         [reader](fw::CredentialStore::Status status, const QString &key, const QString &error) {
                             using Status = fw::CredentialStore::Status;
                             const bool waited = keyReader == reader;
                             if (waited)
                                 keyReader = nullptr;
                             reader->deleteLater();
                             if (status == Status::Ok || status == Status::NotFound) {
                                 keyInStore = status == Status::Ok;
                                 loadedSnipplrKey = key;
                                 if (Setari.SnipplrApiUnread())
                                     Setari.setSnipplrApi(key);
                             }
                             // Late, after the time-out: the key is there for whoever waits now.
                             if (!waited) {
                                 if (!Setari.SnipplrApiUnread())
                                     answerKeyWaiters(true, QString());
                                 return;
                             }
                             if (status == Status::Ok || status == Status::NotFound)
                                 answerKeyWaiters(true, QString());
                             else
                                 answerKeyWaiters(false, QStringLiteral("The Secret Service could not give the key: %1")
                                                             .arg(error.isEmpty() ? QStringLiteral("no reason given.") : error));
                         });
}

QString SnipplrServer()
{
    const QString server = EasyPrefs::GetPrefString(QStringLiteral("snipplrServer"), QString());
    return server.isEmpty() ? QStringLiteral(KOLVANE_SNIPPLR_SERVER) : server;
}

QString WebSite()
{
    const QString site = EasyPrefs::GetPrefString(QStringLiteral("webSite"), QString());
    return site.isEmpty() ? webSite::address() : site;
}

} // namespace modSetari

void strucSetari::setLocatieDB(const QString &text)
{
    locatieDB_ = text.toUtf8();
}

void strucSetari::setEditorFont(const QString &text)
{
    editorFont_ = modSetari::utf8Prefix(text, kEditorFontBytes);
}

QString strucSetari::SnipplrApi() const
{
    return QString::fromUtf8(snipplrApi_);
}

void strucSetari::setSnipplrApi(const QString &text)
{
    snipplrApiUnread_ = false;
    snipplrApi_ = modSetari::utf8Prefix(text, kSnipplrApiBytes);
}

bool strucSetari::HasSnipplrApi() const
{
    return snipplrApiUnread_ || !snipplrApi_.isEmpty();
}

void strucSetari::setSnipplrApiStored()
{
    snipplrApi_.clear();
    snipplrApiUnread_ = true;
}
