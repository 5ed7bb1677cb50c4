#include "app/modSetari.h"

#include "app/EasyPrefs.h"
#include "app/WebSite.h"
#include "framework/CredentialStore.h"

#include "kolvane_version.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <limits>

namespace modSetari {

strucSetari Setari;
QString dbFolder;

namespace {

const QString kSnipplrKey = QStringLiteral("snipplrApiKey");

// The key as start-up read it; quit writes only a key that differs from it.
QString loadedSnipplrKey;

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

QString readSnipplrKey()
{
    migrateSnipplrKey();
    QString key;
    if (keyStore().read(kSnipplrKey, key) == fw::CredentialStore::Status::Ok)
        return key;
    // The store could not take a key still in the list: use it for this run.
    return EasyPrefs::GetPrefString(kSnipplrKey, QString());
}

void writeSnipplrKey(const QString &key)
{
    // Unchanged: whatever the store holds stays, also when it could not be read at start.
    if (key == loadedSnipplrKey)
        return;
    // Once the store holds the current key, an older copy in the list has no reason to stay.
    if (putSnipplrKey(key))
        EasyPrefs::DeletePref(kSnipplrKey);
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
    Setari.setSnipplrApi(readSnipplrKey());
    loadedSnipplrKey = Setari.SnipplrApi();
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
    writeSnipplrKey(Setari.SnipplrApi());
    SetPrefBoolean(QStringLiteral("infoPanelExpanded"), Setari.InfoPanelExpanded);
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

void strucSetari::setSnipplrApi(const QString &text)
{
    snipplrApi_ = modSetari::utf8Prefix(text, kSnipplrApiBytes);
}
