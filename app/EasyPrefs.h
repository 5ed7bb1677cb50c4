#pragma once
// The preference file: lines of name "=" value, read once at start into two parallel
// lists, changed only in memory while the program runs and written back once at quit.
// Names compare without regard to case; the first entry of a name wins; every entry,
// duplicates and malformed lines included, is written back in list order.

#include <QString>
#include <QStringList>

class QWidget;

namespace EasyPrefs {

// Names the preference file, and the service under which the credential store keeps
// the program's secrets.
inline constexpr char kBundleIdentifier[] = "org.kolvane.Kolvane";

extern QStringList prefNames; // entry names, in file order, new names appended
extern QStringList prefItems; // entry values, parallel to prefNames
extern QString prefFile;      // absolute path of the preference file
// Why the preference file was not read at start (empty when it was read or made): it is not
// a regular file, is larger than kMaxPrefFileBytes, or cannot be read. The program then runs
// with the defaults, and WritePrefFile leaves that file as it is.
extern QString prefFileRefusal;
inline constexpr qint64 kMaxPrefFileBytes = qint64(1) * 1024 * 1024;

// Loads the file named by the bundle identifier from the preferences folder.
void InitPrefFile();
// Empties the lists and loads the file of that name (empty: the bundle identifier) from
// the preferences folder; a missing file is created empty, readable by its owner only. The
// file is opened without waiting and read only when it is a regular file of at most
// kMaxPrefFileBytes (see prefFileRefusal).
void InitPrefFolderFileMac(const QString &fileName);

// Value of the first entry of that name, even when empty; def when there is none.
QString GetPrefString(const QString &name, const QString &def);
// The value's leading decimal number (truncated to a 32-bit integer, out-of-range values
// clamped); a value without one reads as 0.
qint32 GetPrefNumber(const QString &name, qint32 def);
// True exactly when the value is "true" in any case.
bool GetPrefBoolean(const QString &name, bool def);
// Moves and sizes window from the stored "left,top,width,height": the top-left corner of the
// window's frame (title bar included) and the size of its client area, so that numbers
// stored by SetPrefWindow read back unchanged. Sizes below the window's minimum become the
// minimum; left or top below -3000 (off every screen) become 300 and half the main screen's
// height. Then the whole frame is kept on an available screen: the one it overlaps most,
// else the main screen; a window larger than that screen is narrowed to it, never below its
// minimum size. With nothing stored the window keeps its size and is centred on centreOn
// (its frame) when that is a shown window, else on the main screen's available area.
void GetPrefWindow(const QString &name, QWidget *window, const QWidget *centreOn = nullptr);

// Sets the first entry of that name (its spelling kept), or appends one.
void SetPrefString(const QString &name, const QString &value);
void SetPrefNumber(const QString &name, qint32 value);
void SetPrefBoolean(const QString &name, bool value);
// Stores the window's bounds (its frame's top-left corner and its client size); with no
// window, removes the entry.
void SetPrefWindow(const QString &name, const QWidget *window);
// Removes every entry of that name.
void DeletePref(const QString &name);

// Replaces the file by the list, atomically, readable by its owner only. Returns false
// when the file could not be written (the old file then stays as it was), with the
// system's reason in failure when one is given; also when the file was refused at start,
// which is then left untouched.
bool WritePrefFile(QString *failure = nullptr);

} // namespace EasyPrefs
