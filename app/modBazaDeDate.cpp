#include "app/modBazaDeDate.h"

#include "app/BackgroundWrite.h"
#include "app/LastAccessStamps.h"
#include "app/QuitHook.h"
#include "app/modErr.h"
#include "app/modExtra.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/SaveFile.h"
#include "framework/SpecialFolders.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSaveFile>
#include <QStringMatcher>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace modBazaDeDate {

std::shared_ptr<Database> KolvaneDB;
QString dbFile;
QString sql;
std::shared_ptr<RecordSet> rs;
std::shared_ptr<DatabaseRecord> dr;

Database &connection()
{
    if (!KolvaneDB)
        throw fw::NilObjectException(QStringLiteral("The database connection does not exist."));
    return *KolvaneDB;
}

QString errorText(const Database &db)
{
    return db.errorMessage() + QStringLiteral(" (") + QString::number(db.errorCode()) + QStringLiteral(")");
}

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");
const QString kSaveProblem = QStringLiteral("There was a problem saving the file to disk!");

// The key's one definition in the program.
const char *const kDefaultKey = "V362H8Jc";

// Linux has no lock flag: a file that is immutable, or that we cannot open for writing,
// is one the program cannot use.
bool isLocked(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return true;
    int flags = 0;
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    if (immutable)
        return true;
    const int wfd = ::open(native.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (wfd < 0)
        return true;
    ::close(wfd);
    return false;
}

bool isEmptyDatabase(Database &db)
{
    const auto pages = db.select(QStringLiteral("PRAGMA page_count"));
    return pages && !pages->eof() && pages->field(QStringLiteral("page_count")).integerValue() == 0;
}

void showPlainMessage(const QString &message)
{
    fw::MessageDialog d;
    d.message = message;
    fw::dialogs().showMessage(d);
}

// Writes the whole of data to path in one step, so a failure leaves no half file and an
// existing file stays as it was. False with the system's reason when it could not.
bool writeFile(const QString &path, const QByteArray &data, bool privateFile, QString &reason)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        reason = out.errorString();
        return false;
    }
    if (privateFile && ::fchmod(out.handle(), 0600) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        out.cancelWriting();
        return false;
    }
    // A failed write (a full disk) never reaches the rename.
    if (!fw::writeAll(out, data, &reason))
        return false;
    if (!out.commit()) {
        reason = out.errorString();
        return false;
    }
    return true;
}

// The save message, naming the file and why it could not be written.
void showSaveProblem(const QString &path, const QString &reason)
{
    fw::MessageDialog d;
    d.message = kSaveProblem;
    d.explanation = QStringLiteral("\"%1\" could not be written: %2").arg(path, reason);
    fw::dialogs().showMessage(d);
}

// Where an attachment to be opened goes: its base name inside the private folder.
// Empty when the name has no usable base name or the folder cannot be used.
QString attachmentPath(const QString &fileName)
{
    const QString base = QFileInfo(fileName).fileName();
    if (base.isEmpty() || base == QLatin1String(".") || base == QLatin1String("..")
        || base.contains(QLatin1Char('/')) || base.contains(QChar(0)))
        return {};
    const QString folder = attachmentFolder();
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(base);
    if (QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(folder))
        return {};
    return path;
}

} // namespace

QByteArray databaseKey()
{
    const QByteArray fromEnvironment = qgetenv("KOLVANE_DB_KEY");
    return fromEnvironment.isEmpty() ? QByteArray(kDefaultKey) : fromEnvironment;
}

namespace {

int folderLockFd = -1;
QString lockedFolder; // canonical path of the folder whose lock is held
bool refusedDatabase = false;
// Why the last lock was refused when no other copy holds it: the lock file cannot be used.
QString lockProblem;

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

bool lockDatabaseFolder(const QString &dbFolder)
{
    const QString folder = QFileInfo(dbFolder).canonicalFilePath();
    lockProblem.clear();
    if (folderLockFd >= 0 && !folder.isEmpty() && folder == lockedFolder) {
        refusedDatabase = false;
        return true;
    }
    const QString lockPath = QDir(dbFolder).filePath(QStringLiteral("kv2.db.lock"));
    const QByteArray path = QFile::encodeName(lockPath);
    const auto refuse = [&](const QString &problem) {
        lockProblem = QStringLiteral("\"%1\" %2").arg(lockPath, problem);
        refusedDatabase = true;
        return false;
    };
    // Close-on-exec: a program started from the shell runner must not keep the lock alive.
    // Not following a link, and not waiting on a FIFO.
    const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
        struct stat st {};
        // Only a folder the user cannot write, with no lock file in it, is a read-only
        // database: nobody can have it open for writing through this program's lock.
        if (::lstat(path.constData(), &st) != 0 && errno == ENOENT
            && ::access(QFile::encodeName(dbFolder).constData(), W_OK) != 0) {
            refusedDatabase = false;
            return true;
        }
        // A lock file that is there is locked as well through a read-only opening.
        fd = ::open(path.constData(), O_RDONLY | flags);
    }
    if (fd < 0) {
        const int error = errno;
        return refuse(error == ELOOP ? QStringLiteral("is a symbolic link.")
                                     : QStringLiteral("cannot be opened: %1.").arg(systemReason(error)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("is not a regular file."));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            refusedDatabase = true;
            return false;
        }
        return refuse(QStringLiteral("cannot be locked: %1.").arg(systemReason(error)));
    }
    if (folderLockFd >= 0)
        ::close(folderLockFd);
    folderLockFd = fd;
    lockedFolder = folder;
    refusedDatabase = false;
    return true;
}

void reportDatabaseInUse(const QString &dbFolder)
{
    refusedDatabase = true;
    fw::MessageDialog d;
    d.icon = 1;
    d.title = kTitle;
    if (lockProblem.isEmpty()) {
        d.message = QStringLiteral("The snippet database is already open in another Kolvane window.");
        d.explanation = QStringLiteral("Use that window, or quit it before opening \"%1\" here.").arg(dbFolder);
        std::fprintf(stderr, "Kolvane: %s (%s)\n", d.message.toLocal8Bit().constData(),
                     QFile::encodeName(dbFolder).constData());
    } else {
        // Without the lock a second copy could open the same database and overwrite its edits.
        d.message = QStringLiteral("Kolvane cannot lock the snippet database.");
        d.explanation = lockProblem
            + QStringLiteral(" Without that lock another copy of Kolvane could change the same database at "
                             "the same time. Remove that file once no copy of Kolvane uses this database, "
                             "then start Kolvane again.");
        std::fprintf(stderr, "Kolvane: %s %s\n", d.message.toLocal8Bit().constData(),
                     lockProblem.toLocal8Bit().constData());
    }
    fw::dialogs().showMessage(d);
}

bool databaseInUseElsewhere()
{
    return refusedDatabase;
}

void DBInit(const QString &dbFolder)
{
    if (dbFolder.isEmpty())
        throw fw::NilObjectException(QStringLiteral("No database folder is set."));
    // Two copies on one file would each overwrite the other's edits without a word.
    if (!lockDatabaseFolder(dbFolder)) {
        reportDatabaseInUse(dbFolder);
        quitHook::quitProgram();
        return;
    }
    KolvaneDB = std::make_shared<Database>();
    dbFile = QDir(dbFolder).filePath(QStringLiteral("kv2.db"));
    const bool exists = QFileInfo::exists(dbFile);
    if (exists && isLocked(dbFile)) {
        modExtra::MsgBoxExtra(
            QStringLiteral("Kolvane has detected that the database file is locked and cannot continue."),
            QStringLiteral("Possible reasons for this error are: \n"
                           "An antivirus product is blocking the access to the database file;\n"
                           "Kolvane wasn't closed properly last time when it was used;"),
            2, kTitle);
        quitHook::quitProgram();
        return;
    }
    KolvaneDB->databaseFile = dbFile;
    KolvaneDB->encryptionKey = databaseKey();
    if (exists) {
        if (!KolvaneDB->connect())
            return;
        // An empty file is what an interrupted creation leaves (connecting has rolled back
        // a creation cut short): it is a new database still.
        if (isEmptyDatabase(*KolvaneDB))
            CreateDBSchema();
        UpdateDBSchema();
    } else {
        if (!KolvaneDB->createDatabaseFile())
            return;
        CreateDBSchema();
        UpdateDBSchema();
    }
    // While the program runs, the window's reads never wait for a write of another
    // connection (a large snippet's stamp or save): the write-ahead log, once the schema is
    // there, so an interrupted creation still leaves an empty file. A folder where its files
    // cannot be made keeps the rollback journal.
    if (KolvaneDB && KolvaneDB->isConnected())
        KolvaneDB->useWriteAheadLog(true);
}

void CreateDBSchema()
{
    static const char *const statements[] = {
        "begin transaction",
        "CREATE TABLE tblCategories (CatID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name TEXT(40) NOT NULL, "
        "DefSyntax TEXT(20) NOT NULL DEFAULT None, sID INTEGER);",
        "CREATE TABLE tblSnippets (SnipID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, CatID INTEGER NOT NULL, "
        "Name TEXT(150) NOT NULL, Content TEXT NOT NULL, Notes TEXT(500), Syntax TEXT(20) NOT NULL DEFAULT None, "
        "Tags TEXT(100), Url TEXT(150), ShellAppContent TEXT, AttachedFileName TEXT(25), AttachedFileContent BINARY, "
        "DateCreated TIMESTAMP NOT NULL, DateLastAccess TIMESTAMP NOT NULL);",
        "CREATE TABLE tblSmartCategories (SmartID INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, Name TEXT(50) NOT NULL, "
        "Command BLOB NOT NULL);",
        "CREATE INDEX categ_idx ON tblCategories (Name ASC);",
        "CREATE INDEX snip_idx ON tblSnippets (Name ASC, Tags ASC);",
        "CREATE INDEX smart_idx ON tblSmartCategories (Name ASC);",
    };
    Database &db = connection();
    for (const char *statement : statements) {
        sql = QString::fromLatin1(statement);
        db.execute(sql);
        if (db.error())
            break;
    }
    if (!db.error())
        db.commit();
    if (!db.error())
        return;

    const QString explanation = errorText(db);
    db.rollback();
    modExtra::MsgBoxExtra(QStringLiteral("There was a problem creating the database tables!"), explanation, 2, kTitle);
    db.close();
    QFile::remove(db.databaseFile);
    quitHook::quitProgram();
}

void UpdateDBSchema()
{
    connection().connect();
}

void DBClose()
{
    // Stamps and saves still on their way are written (or given up) before the program lets go.
    lastAccessStamps::finish();
    backgroundWrite::finish();
    if (KolvaneDB) {
        // The log is copied into the file and removed: the file left behind uses the rollback
        // journal again, as other programs and a read-only folder expect.
        if (KolvaneDB->isConnected())
            KolvaneDB->useWriteAheadLog(false);
        KolvaneDB->close();
    }
    // Closed: another copy may have the folder now.
    if (folderLockFd >= 0) {
        ::close(folderLockFd);
        folderLockFd = -1;
        lockedFolder.clear();
    }
}

bool DeleteSnippet(int snipID)
{
    if (!modExtra::ConfirmaStergere(QStringLiteral("Snippet")))
        return false;
    Database &db = connection();
    db.execute(QStringLiteral("begin transaction"));
    sql = QStringLiteral("DELETE FROM tblSnippets WHERE SnipID = ?");
    db.execute(sql, {snipID});
    if (!db.error())
        db.commit();
    if (!db.error())
        return true;
    const QString message = errorText(db);
    db.rollback();
    modExtra::MsgBoxExtra(message, QString(), 1, kTitle);
    return false;
}

void CopySnippetToClipboard(int snipID)
{
    Database &db = connection();
    if (!db.connect()) {
        modExtra::MsgBoxExtra(errorText(db), QString(), 1, kTitle);
        return;
    }
    sql = QStringLiteral("SELECT Content FROM tblSnippets WHERE SnipID = ?");
    rs = db.select(sql, {snipID});
    if (!rs)
        throw fw::NilObjectException(QStringLiteral("The snippet's code could not be read."));
    if (rs->eof())
        return;
    QString code = metLoadSAFESQL(rs->field(QStringLiteral("Content")).stringValue());
    code.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    code.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QGuiApplication::clipboard()->setText(code);
}

bool Vacuum(QString *failure)
{
    try {
        Database &db = connection();
        sql = QStringLiteral("vacuum");
        db.execute(sql);
        if (db.error() && failure)
            *failure = errorText(db);
        if (db.error())
            return false;
        // With the write-ahead log the smaller copy is in the log: it reaches the file now.
        if (!db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)")) && failure)
            *failure = errorText(db);
        return !db.error();
    } catch (const std::exception &e) {
        modErr::Display(QStringLiteral("Mod Vacuum"), e, QString());
        return false;
    }
}

QByteArray DataToString(const QString &file)
{
    try {
        if (file.isEmpty())
            return {};
        QFile in(file);
        if (!in.exists())
            return {};
        const qint64 size = in.size();
        if (size > std::numeric_limits<qint32>::max() || !in.open(QIODevice::ReadOnly))
            return {};
        QByteArray data = in.read(size);
        if (data.size() != size)
            return {};
        return data;
    } catch (const std::exception &) {
        return {};
    }
}

namespace {

// Where attachments to be opened go: "Kolvane" in the user's runtime folder, which only the
// user can enter; without one, a folder named after the user inside the temporary folder,
// which other users can see and so is checked before use.
QString runtimeAttachmentFolder()
{
    const QString runtime = fw::specialFolder(fw::SpecialFolder::Runtime);
    if (runtime.isEmpty() || !QFileInfo(runtime).isDir())
        return {};
    return QDir::cleanPath(QDir(runtime).absoluteFilePath(QStringLiteral("Kolvane")));
}

QString temporaryAttachmentFolder()
{
    const QString temporary = fw::specialFolder(fw::SpecialFolder::Temporary);
    if (temporary.isEmpty())
        return {};
    return QDir::cleanPath(QDir(temporary).absoluteFilePath(QStringLiteral("Kolvane-%1").arg(::geteuid())));
}

// The folder itself, not a link planted under its name, and ours.
bool isOwnFolder(const QByteArray &native, struct stat &st)
{
    return ::lstat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// The per-user private folder, made when missing: ours, not a link, mode 0700. Empty when it
// cannot be used safely.
QString privateFolder()
{
    QString folder = runtimeAttachmentFolder();
    if (folder.isEmpty())
        folder = temporaryAttachmentFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    struct stat st {};
    if (!isOwnFolder(native, st))
        return {};
    if ((st.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return {};
    return folder;
}

// Each running copy writes its copies into a folder of its own inside the private folder and
// holds a lock on that folder while it runs, so a start or a quit of another copy (with
// Shift held, or on another database) never removes a copy that a running one has open.
QString runFolder;
int runFolderFd = -1;

int openFolder(const QByteArray &native)
{
    return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes what the program wrote into folder (files, and links planted there), then the
// folder when that left it empty. Nothing is followed out of it.
void removeFilesAndFolder(const QByteArray &folder)
{
    const QStringList entries = QDir(QFile::decodeName(folder))
                                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        const QByteArray path = folder + '/' + QFile::encodeName(entry);
        struct stat st {};
        if (::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            ::unlink(path.constData());
    }
    ::rmdir(folder.constData());
}

// Removes the copies of runs that have ended (folders whose lock nobody holds) and what an
// older version left loose in the private folder, then the folder when it is empty. Making a
// run's folder and this clearing take the private folder's own lock, so they never cross.
void removeEndedRuns(const QString &folder)
{
    if (folder.isEmpty())
        return;
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    if (!isOwnFolder(native, st))
        return;
    const int folderFd = openFolder(native);
    if (folderFd < 0)
        return;
    if (::flock(folderFd, LOCK_EX) == 0) {
        const QStringList entries =
            QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString &entry : entries) {
            const QByteArray path = native + '/' + QFile::encodeName(entry);
            struct stat entrySt {};
            if (::lstat(path.constData(), &entrySt) != 0)
                continue;
            if (!S_ISDIR(entrySt.st_mode)) {
                ::unlink(path.constData());
                continue;
            }
            if (entrySt.st_uid != ::geteuid() || QFile::decodeName(path) == runFolder)
                continue;
            const int runFd = openFolder(path);
            if (runFd < 0)
                continue;
            // Held: that copy is still running.
            if (::flock(runFd, LOCK_EX | LOCK_NB) == 0)
                removeFilesAndFolder(path);
            ::close(runFd);
        }
        ::rmdir(native.constData());
    }
    ::close(folderFd);
}

// Lets go of this run's folder with its copies.
void removeRunFolder()
{
    if (runFolder.isEmpty())
        return;
    removeFilesAndFolder(QFile::encodeName(runFolder));
    ::close(runFolderFd);
    runFolderFd = -1;
    runFolder.clear();
}

} // namespace

QString attachmentFolder()
{
    if (!runFolder.isEmpty()) {
        struct stat st {};
        if (QFileInfo(runFolder).path() == privateFolder() && isOwnFolder(QFile::encodeName(runFolder), st))
            return runFolder;
        // Another place now (a runtime folder came or went), or gone: the old one is left to
        // be cleared as a run that ended.
        ::close(runFolderFd);
        runFolderFd = -1;
        runFolder.clear();
    }
    // A copy that quits at the same moment may remove the private folder just before it is
    // locked here: it is then made anew.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QString folder = privateFolder();
        if (folder.isEmpty())
            return {};
        const QByteArray native = QFile::encodeName(folder);
        const int folderFd = openFolder(native);
        if (folderFd < 0)
            return {};
        struct stat held {};
        struct stat named {};
        if (::flock(folderFd, LOCK_EX) != 0 || ::fstat(folderFd, &held) != 0 || !isOwnFolder(native, named)
            || held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            ::close(folderFd);
            continue;
        }
        QByteArray path = native + "/run-XXXXXX";
        int runFd = -1;
        if (::mkdtemp(path.data())) {
            runFd = openFolder(path);
            if (runFd >= 0 && ::flock(runFd, LOCK_EX | LOCK_NB) != 0) {
                ::close(runFd);
                runFd = -1;
            }
            if (runFd < 0)
                ::rmdir(path.constData());
        }
        ::close(folderFd);
        if (runFd < 0)
            return {};
        runFolder = QFile::decodeName(path);
        runFolderFd = runFd;
        return runFolder;
    }
    return {};
}

void removeAttachmentCopies()
{
    removeRunFolder();
    // Both places: an earlier run may have had no runtime folder, or another one.
    removeEndedRuns(runtimeAttachmentFolder());
    removeEndedRuns(temporaryAttachmentFolder());
}

void StringToData(const QString &fileName, const QByteArray &data, const QString &file, int noLaunch)
{
    const bool toPrivateFolder = file.isEmpty();
    const QString target = toPrivateFolder ? attachmentPath(fileName) : file;
    if (toPrivateFolder && !target.isEmpty()) {
        // Replace whatever holds the name, a link included, rather than write through it.
        QFile::remove(target);
    }
    if (target.isEmpty()) {
        showSaveProblem(fileName, QStringLiteral("the private folder for opened attachments cannot be used"));
        return;
    }
    QString reason;
    if (!writeFile(target, data, toPrivateFolder, reason)) {
        showSaveProblem(target, reason);
        return;
    }
    if (noLaunch != 0)
        return;
    if (!QFileInfo::exists(target)) {
        showPlainMessage(kSaveProblem);
        return;
    }
    if (!fw::desktop().openUrl(QUrl::fromLocalFile(target))) {
        // No program on the desktop takes the file: said, not left to a line on stderr.
        fw::MessageDialog d;
        d.message = QStringLiteral("The file \"%1\" could not be opened.").arg(QFileInfo(target).fileName());
        d.explanation = QStringLiteral("No program on this desktop opens it. It was saved as \"%1\"; use Save To Disk "
                                       "to keep a copy where you choose.")
                            .arg(target);
        fw::dialogs().showMessage(d);
    }
}

QString mSanitizeSql(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

namespace {

// A block of characters that are all ASCII and no quote (when quotes are doubled) is one
// byte each: such blocks, most of a code's text, are copied without a test per character.
constexpr size_t kBlock = 16;

inline bool plainBlock(const char32_t *c, bool doubleQuotes)
{
    char32_t any = 0;
    bool quote = false;
    for (size_t k = 0; k < kBlock; ++k) {
        any |= c[k];
        quote |= c[k] == U'\'';
    }
    return any < 0x80 && !(doubleQuotes && quote);
}

#if defined(__SSE2__)
// The same test and copy for a block, four characters at a time.
inline bool copyPlainBlock(const char32_t *c, unsigned char *out, bool doubleQuotes)
{
    static_assert(kBlock == 16);
    const auto *in = reinterpret_cast<const __m128i *>(c);
    const __m128i a = _mm_loadu_si128(in), b = _mm_loadu_si128(in + 1);
    const __m128i d = _mm_loadu_si128(in + 2), e = _mm_loadu_si128(in + 3);
    const __m128i high = _mm_and_si128(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e)), _mm_set1_epi32(~0x7F));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) != 0xFFFF)
        return false;
    if (doubleQuotes) {
        const __m128i q = _mm_set1_epi32('\'');
        const __m128i quotes = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi32(a, q), _mm_cmpeq_epi32(b, q)),
                                            _mm_or_si128(_mm_cmpeq_epi32(d, q), _mm_cmpeq_epi32(e, q)));
        if (_mm_movemask_epi8(quotes) != 0)
            return false;
    }
    // Every value is below 0x80, so the narrowing packs never saturate.
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out),
                     _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e)));
    return true;
}
#else
inline bool copyPlainBlock(const char32_t *c, unsigned char *out, bool doubleQuotes)
{
    if (!plainBlock(c, doubleQuotes))
        return false;
    for (size_t j = 0; j < kBlock; ++j)
        out[j] = static_cast<unsigned char>(c[j]);
    return true;
}
#endif

} // namespace

QByteArray utf8Of(std::initializer_list<std::u32string_view> parts, bool doubleQuotes)
{
    // One pass: the array starts at a byte a character and grows in place when the text
    // needs more (a large array is remapped, not copied); what it never used stays untouched.
    qsizetype characters = 0;
    for (std::u32string_view part : parts)
        characters += qsizetype(part.size());
    QByteArray out;
    out.resize(characters + characters / 16 + 64);
    qsizetype written = 0;
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    auto *end = p + out.size();
    // Room for one more block of the longest characters.
    const auto room = [&](qsizetype charactersLeft) {
        if (end - p >= qsizetype(kBlock) * 4)
            return;
        written = p - reinterpret_cast<unsigned char *>(out.data());
        out.resize(out.size() + std::max<qsizetype>(charactersLeft / 8, 0) + qsizetype(kBlock) * 4 + 4096);
        p = reinterpret_cast<unsigned char *>(out.data()) + written;
        end = reinterpret_cast<unsigned char *>(out.data()) + out.size();
    };
    const auto put = [&p, doubleQuotes](char32_t c) {
        if (c < 0x80) {
            *p++ = static_cast<unsigned char>(c);
            if (doubleQuotes && c == U'\'')
                *p++ = '\'';
            return;
        }
        if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            c = 0xFFFD;
        if (c < 0x800) {
            *p++ = static_cast<unsigned char>(0xC0 | (c >> 6));
        } else if (c < 0x10000) {
            *p++ = static_cast<unsigned char>(0xE0 | (c >> 12));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        } else {
            *p++ = static_cast<unsigned char>(0xF0 | (c >> 18));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        }
        *p++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    };
    qsizetype left = characters;
    for (std::u32string_view part : parts) {
        size_t k = 0;
        for (; k + kBlock <= part.size(); k += kBlock, left -= qsizetype(kBlock)) {
            room(left);
            const char32_t *c = part.data() + k;
            if (copyPlainBlock(c, p, doubleQuotes)) {
                p += kBlock;
                continue;
            }
            for (size_t j = 0; j < kBlock; ++j)
                put(c[j]);
        }
        for (; k < part.size(); ++k, --left) {
            room(left);
            put(part[k]);
        }
    }
    out.resize(p - reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

QString metSaveSAFESQL(const QString &text)
{
    QString out = text;
    return out.replace(QLatin1Char('\''), QLatin1String("safe-single_quotes"));
}

namespace {

// Whether the ASCII letters at text[at] spell token (lower case) in any case.
bool spellsAt(const QChar *text, qsizetype left, QLatin1String token)
{
    if (left < token.size())
        return false;
    for (qsizetype k = 0; k < token.size(); ++k) {
        const char16_t want = uchar(token.data()[k]);
        if ((text[k].unicode() | 0x20) != want && text[k].unicode() != want)
            return false;
    }
    return true;
}

// False only when text surely holds neither a quote nor a quote token: an ASCII text is read
// once; a text with other characters is left to the full searches (their case folding
// reaches beyond ASCII).
bool mayHoldQuoteForm(const QString &text)
{
    const QChar *c = text.constData();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= 0x80 || u == u'\'')
            return true;
        const char16_t lower = u | 0x20;
        if ((lower == u's' && spellsAt(c + i, n - i, QLatin1String("safe-single_quotes")))
            || (lower == u'a' && spellsAt(c + i, n - i, QLatin1String("apostrofulaches"))))
            return true;
    }
    return false;
}

} // namespace

QString metLoadSAFESQL(const QString &text)
{
    // Most texts hold neither a doubled quote nor a token: they come back as they are, after
    // one pass over them (a listing reads thousands).
    if (!mayHoldQuoteForm(text))
        return text;
    static const QStringMatcher safeQuotes(u"safe-single_quotes", Qt::CaseInsensitive);
    static const QStringMatcher apostrophe(u"apostrofulaches", Qt::CaseInsensitive);
    if (!text.contains(QLatin1String("''")) && safeQuotes.indexIn(text) < 0 && apostrophe.indexIn(text) < 0)
        return text;
    QString out = text;
    out.replace(QLatin1String("''"), QLatin1String("'"));
    out.replace(QLatin1String("safe-single_quotes"), QLatin1String("'"), Qt::CaseInsensitive);
    out.replace(QLatin1String("apostrofulaches"), QLatin1String("'"), Qt::CaseInsensitive);
    return out;
}

QString mDeSanitizeSql(const QString &text)
{
    return metLoadSAFESQL(text);
}

namespace {
// For matching ASCII tokens as QString's case-insensitive search does: of the characters
// outside ASCII only the long s folds into one of their letters (the Kelvin sign folds to a
// "k", which they lack); any other stays outside ASCII and matches none.
char32_t foldedForToken(char32_t c)
{
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c | 0x20 : c;
    return c == 0x17F ? U's' : c;
}

// Where token (lower-case ASCII) next stands from at on, or -1: a Horspool search over the
// folded characters, so a long text is passed over a token's length at a time.
int32_t findToken(const char32_t *text, int32_t at, int32_t length, std::string_view token)
{
    const auto n = static_cast<int32_t>(token.size());
    std::array<uint8_t, 128> shift;
    shift.fill(uint8_t(n));
    for (int32_t k = 0; k + 1 < n; ++k)
        shift[uchar(token[size_t(k)])] = uint8_t(n - 1 - k);
    const char32_t last = uchar(token.back());
    for (; at + n <= length;) {
        const char32_t c = foldedForToken(text[at + n - 1]);
        if (c == last) {
            int32_t k = 0;
            while (k + 1 < n && foldedForToken(text[at + k]) == char32_t(uchar(token[size_t(k)])))
                ++k;
            if (k + 1 == n)
                return at;
        }
        at += c < 0x80 ? shift[c] : n;
    }
    return -1;
}

// Where "''" next stands from at on, or -1. Every second character is looked at: each pair
// holds one of them.
int32_t findDoubledQuote(const char32_t *text, int32_t at, int32_t length)
{
    for (int32_t k = at + 1; k < length; k += 2) {
        if (text[k] != U'\'')
            continue;
        if (text[k - 1] == U'\'')
            return k - 1;
        if (k + 1 < length && text[k + 1] == U'\'')
            return k;
    }
    return -1;
}

// Replaces each match (left to right, not overlapping) by a single quote, as QString::replace
// does, moving the text between matches down; returns the new length.
int32_t replaceByQuote(char32_t *text, int32_t length, int32_t matchLength,
                       const std::function<int32_t(int32_t)> &findFrom)
{
    int32_t match = findFrom(0);
    if (match < 0)
        return length;
    int32_t write = match;
    while (match >= 0) {
        text[write++] = U'\'';
        const int32_t read = match + matchLength;
        match = findFrom(read);
        const int32_t end = match < 0 ? length : match;
        std::memmove(text + write, text + read, size_t(end - read) * sizeof(char32_t));
        write += end - read;
    }
    return write;
}
} // namespace

int32_t deSanitizeInPlace(char32_t *text, int32_t length)
{
    // In metLoadSAFESQL's order: a token left by an earlier pass is not one the later pass
    // would have met.
    length = replaceByQuote(text, length, 2, [&](int32_t at) { return findDoubledQuote(text, at, length); });
    for (std::string_view token : {std::string_view("safe-single_quotes"), std::string_view("apostrofulaches")})
        length = replaceByQuote(text, length, int32_t(token.size()),
                                [&](int32_t at) { return findToken(text, at, length, token); });
    return length;
}

} // namespace modBazaDeDate
