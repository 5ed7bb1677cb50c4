#pragma once
// The settings record: one global that start-up fills from the preference file, windows
// read and change directly, and quit writes back. The user's Snipplr key is kept in the
// credential store, never in the preference file.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QObject;

// The font and the Snipplr key have fixed widths in UTF-8 bytes; setting a longer text keeps
// the longest run of whole characters that fits. The database location is kept whole: a
// path cut short names another folder.
struct strucSetari {
    QString LocatieDB() const { return QString::fromUtf8(locatieDB_); }
    void setLocatieDB(const QString &text);
    bool SilentUpdate = false;
    bool CloseToTray = false;
    bool EnableGlobalHotkeys = false;
    QString EditorFont() const { return QString::fromUtf8(editorFont_); }
    void setEditorFont(const QString &text);
    qint32 EditorFontSize = 0;
    bool AutoCloseBrackets = false;
    // The key as far as it is known: empty while a key LoadSettings found stored has not been
    // read yet (modSetari::whenSnipplrKeyKnown reads it). Starting the program, and using it
    // without Snipplr, never reach the store (on a desktop without one, asking would start a
    // keyring that outlives us).
    QString SnipplrApi() const;
    // A key is stored and not read yet.
    bool SnipplrApiUnread() const { return snipplrApiUnread_; }
    void setSnipplrApi(const QString &text);
    // A key is set (or stored and not read yet); asks the credential store nothing.
    bool HasSnipplrApi() const;
    // The key as far as it is known without asking the store: empty while not read.
    QString KnownSnipplrApi() const { return QString::fromUtf8(snipplrApi_); }
    // The key is in the credential store, to be read when first asked for (LoadSettings).
    void setSnipplrApiStored();
    qint32 EditorFontIndex = 0;
    bool DisableSyntaxHighlight = false;
    bool EnableActiveEdges = false;
    qint32 ActiveEdgeMargin = 0;
    bool AutoClipboard = false;
    bool AlwaysOnTop = false;
    bool SortType = false;
    bool InfoPanelExpanded = false;

    static constexpr int kEditorFontBytes = 50;
    static constexpr int kSnipplrApiBytes = 50;

private:
    QByteArray locatieDB_;
    QByteArray editorFont_;
    QByteArray snipplrApi_;
    bool snipplrApiUnread_ = false;
};

namespace modSetari {

extern strucSetari Setari;
// Absolute path of the folder that holds the database file.
extern QString dbFolder;

// The first maxBytes bytes of text's UTF-8 form, without a character cut in two.
QByteArray utf8Prefix(const QString &text, int maxBytes);

// Reads the sixteen settings from the loaded preference list (EasyPrefs::InitPrefFile
// first), each with its default. The Snipplr key is not read: the entry "snipplrKeyStored"
// says whether the store holds one (a list written by a version without that entry has the
// store asked once). A "snipplrApiKey" entry left in the list by an older version moves into
// the credential store; it leaves the list only once the store has confirmed it holds the key. Numbers are kept within their range: the screen-edge margin
// 0 to 20, the editor font size 10 to 18, the font index within the installed font families.
void LoadSettings();
// Writes the sixteen settings into the preference list (EasyPrefs::WritePrefFile then
// writes the file), and "snipplrKeyStored". The Snipplr key goes to the credential store
// only, and only when it was read or set and differs from the key read: a key the store could not give at start (a locked
// keyring) is never overwritten or removed by the empty one the program ran with. Builds
// other than final (stage 3) always write "silentUpdate" as true.
void SaveSettings(int buildStage);

// Runs then(true, {}) once the Snipplr key is known (Setari.SnipplrApi()): at once when it
// is, else when the credential store has answered. The store is asked without waiting (its
// answer may wait on the keyring's unlock prompt), one question for every caller meanwhile.
// When the store fails, or gives no answer within snipplrKeyTimeoutMs, then runs with false
// and a plain text that says why, and the key stays unread (the next call asks again); an
// answer that comes later still fills the key. then never runs once context is destroyed; a
// context that asks again before the answer is answered once, through its latest then.
void whenSnipplrKeyKnown(QObject *context, std::function<void(bool known, const QString &failure)> then);
extern int snipplrKeyTimeoutMs;

// The Snipplr service's XML-RPC endpoint, a whole URL: the preference "snipplrServer" when
// the file holds one that is not empty, else the build's https address. Never written by
// SaveSettings.
QString SnipplrServer();
// The product's web site, scheme and host, where the update lists and pages live: the
// preference "webSite" when the file holds one that is not empty, else the build's https
// address (webSite::address). Never written by SaveSettings.
QString WebSite();

} // namespace modSetari
