// The application object. The one QApplication of this program is an App (see main below),
// so notify(), the quit hook and the close step at the end of the event loop are the real ones.

#include "FakeMainWindow.h"

#include "app/App.h"
#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "app/winWelcome.h"
#include "framework/CooperativeThread.h"
#include "framework/CredentialStore.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"
#include "tests/support/FileAttributes.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace {

const QString kNotFound = QStringLiteral(
    "The database file couldn't be found at the previous set location. Press OK and select a new location.");

// A main window with the opening the program's has so far: database, then the snippet list.
class ListingMainWindow : public QWidget, public MainWindowHost {
public:
    ListingMainWindow()
    {
        modSetari::dbFolder = folderPath::fromLocation(modSetari::Setari.LocatieDB());
        modBazaDeDate::DBInit(modSetari::dbFolder);
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        mSnippet::LoadSnippets(&list);
    }
    void Show() override { show(); }
    SnippetList *lstContinutFolder() override { return &list; }
    XMLRPC::Client *Snipplr() override { return nullptr; }
    QWidget *widget() override { return this; }
    CustomScrollableEditField *cK() override { return nullptr; }
    void RefreshCategorii() override {}
    QString selectedCategoryText() override { return {}; }
    int categoryListIndex() override { return -1; }
    void setCategoryListIndex(int) override {}
    int snippetListIndex() override { return -1; }
    void setSnippetListIndex(int) override {}
    qint64 selectedCategoryId() override { return 0; }
    void selectCategoryById(qint64) override {}
    FakeSnippetList list;
};

QList<QWidget *> visibleWindows()
{
    QList<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}

// A window that stores its bounds when it closes, as the program's windows do.
class BoundsWindow : public QWidget {
protected:
    void closeEvent(QCloseEvent *event) override
    {
        EasyPrefs::SetPrefWindow(QStringLiteral("mainPos"), this);
        QWidget::closeEvent(event);
    }
};

// Qt's Gui and Widgets libraries are built without exception support: an exception on its way
// from a handler to App::notify skips the destructors of their frames, and what those own is
// lost (QApplication::notify's copy of a mouse event, for one). Nothing above those frames can
// free it; allocations made in this scope are left out of the leak check.
struct QtFramesLeakOnThrow {
#if defined(__SANITIZE_ADDRESS__)
    QtFramesLeakOnThrow() { __lsan_disable(); }
    ~QtFramesLeakOnThrow() { __lsan_enable(); }
#endif
};

} // namespace

class TestApp : public QObject {
    Q_OBJECT

    App *app() const { return static_cast<App *>(qApp); }

    std::optional<QTemporaryDir> root;
    std::optional<fw::FakeDialogs> dialogs;
    std::optional<fw::FakeDesktop> desktop;
    std::optional<fw::FakeCredentialStore> store;
    int quits = 0;

    QString documents() const { return root->filePath("Documents"); }
    QString prefPath() const { return root->filePath(QStringLiteral("prefs/") + EasyPrefs::kBundleIdentifier); }
    QString dbFolder() const { return root->filePath("db"); }

    void writePrefs(const QByteArray &text)
    {
        QFile f(prefPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    QStringList prefLines()
    {
        QFile f(prefPath());
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<missing>")};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private slots:
    void init()
    {
        root.emplace();
        QDir(root->path()).mkpath("Documents");
        QDir(root->path()).mkpath("prefs");
        QDir(root->path()).mkpath("db");
        fw::setSpecialFolder(fw::SpecialFolder::Documents, documents());
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, root->filePath("prefs"));
        dialogs.emplace();
        desktop.emplace();
        store.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        modSetari::Setari = strucSetari{};
        modBazaDeDate::KolvaneDB.reset();
        FakeMainWindow::made = 0;
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
    }

    void cleanup()
    {
        delete winWelcome::existing();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        AppVersion::resetCurrent();
        quitHook::setQuitHandler([] { static_cast<App *>(qApp)->Quit(); });
        store.reset();
        desktop.reset();
        dialogs.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        fw::setSpecialFolder(fw::SpecialFolder::Preferences, {});
        root.reset();
    }

    // Runs first: every later exec() of this program would end in the close step too.
    void closeStepRunsOnceWhenTheLoopEnds()
    {
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
        modSetari::Setari.SortType = false;
        modSetari::Setari.setLocatieDB(dbFolder());
        modBazaDeDate::DBInit(dbFolder());
        QVERIFY(modBazaDeDate::KolvaneDB->isConnected());
        BoundsWindow window;
        // Stored as the frame's corner and the client size.
        window.resize(300, 200);
        window.move(120, 80);
        window.show();

        QTimer::singleShot(0, app(), &App::Quit);
        QCOMPARE(app()->exec(), 0);
        QVERIFY(!window.isVisible()); // the windows close before the settings are written
        const QStringList lines = prefLines();
        QVERIFY(lines.contains(QStringLiteral("sortType=false")));
        QVERIFY(lines.contains(QStringLiteral("dbLocation=") + dbFolder()));
        QVERIFY(lines.contains(QStringLiteral("mainPos=120,80,300,200")));
        QVERIFY(!modBazaDeDate::KolvaneDB->isConnected());

        // A second end of the loop runs nothing again.
        QVERIFY(QFile::remove(prefPath()));
        modBazaDeDate::DBInit(dbFolder());
        QTimer::singleShot(0, app(), &App::Quit);
        QCOMPARE(app()->exec(), 0);
        QVERIFY(!QFile::exists(prefPath()));
        QVERIFY(modBazaDeDate::KolvaneDB->isConnected());
    }

    void firstStartWithoutPreferenceFile()
    {
        app()->Event_Open();
        QVERIFY(app()->quitOnLastWindowClosed());
        QVERIFY(QFileInfo(documents() + "/Kolvane").isDir());
        QCOMPARE(prefLines(), QStringList());
        QVERIFY(modSetari::Setari.LocatieDB().isEmpty());
        QVERIFY(modSetari::Setari.SortType); // defaults read
        QVERIFY(winWelcome::existing() && winWelcome::existing()->isVisible());
        QCOMPARE(winWelcome::existing()->f, documents());
        QCOMPARE(FakeMainWindow::made, 0);
        QVERIFY(dialogs->shown.isEmpty());
    }

    void firstWindow_data()
    {
        QTest::addColumn<QString>("location"); // "<db>": an existing folder; "<gone>": deleted
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("message");
        QTest::addColumn<bool>("mainWindow");
        QTest::addColumn<QString>("proposal");
        QTest::newRow("folder without kv2.db") << "<db>" << false << false << true << "";
        QTest::newRow("folder deleted since") << "<gone>" << false << true << false << "<gone>";
        QTest::newRow("relative location") << "some/folder" << false << true << false << "";
        QTest::newRow("shift with a valid folder") << "<db>" << true << false << false << "<db>";
        QTest::newRow("shift without a location") << "" << true << false << false << "<documents>";
    }

    void firstWindow()
    {
        QFETCH(QString, location);
        QFETCH(bool, shift);
        QFETCH(bool, message);
        QFETCH(bool, mainWindow);
        QFETCH(QString, proposal);
        const QString gone = root->filePath("gone");
        auto expand = [&](QString s) {
            return s.replace("<db>", dbFolder()).replace("<gone>", gone).replace("<documents>", documents());
        };
        location = expand(location);
        proposal = expand(proposal);
        writePrefs("dbLocation=" + location.toUtf8() + "\n");
        desktop->shift = shift;

        app()->Event_Open();

        QCOMPARE(dialogs->shown.size(), message ? 1 : 0);
        if (message) {
            QCOMPARE(dialogs->shown[0].message, kNotFound);
            QCOMPARE(dialogs->shown[0].actionCaption, QStringLiteral("OK"));
            QVERIFY(!dialogs->shown[0].cancelVisible && !dialogs->shown[0].alternateVisible);
        }
        QCOMPARE(FakeMainWindow::made, mainWindow ? 1 : 0);
        QCOMPARE(QFile::exists(dbFolder() + "/kv2.db"), mainWindow);
        if (mainWindow) {
            QVERIFY(static_cast<FakeMainWindow *>(MainWindowHost::existing())->shown);
            QVERIFY(!winWelcome::existing());
            QVERIFY(modBazaDeDate::KolvaneDB->isConnected());
        } else {
            QVERIFY(winWelcome::existing() && winWelcome::existing()->isVisible());
            QCOMPARE(winWelcome::existing()->f, proposal);
        }
        QCOMPARE(modSetari::Setari.LocatieDB(), location); // kept until a new folder is confirmed
    }

    void closeStepWritesSettings_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<bool>("silentUpdate");
        QTest::addColumn<QString>("written");
        QTest::newRow("development, off") << 0 << false << "true";
        QTest::newRow("beta, off") << 2 << false << "true";
        QTest::newRow("final, off") << 3 << false << "false";
        QTest::newRow("final, on") << 3 << true << "true";
    }

    void closeStepWritesSettings()
    {
        QFETCH(int, stage);
        QFETCH(bool, silentUpdate);
        QFETCH(QString, written);
        AppVersion::setCurrent({1, 6, 1, stage});
        QCOMPARE(app()->StageCode(), stage);
        writePrefs("silentUpdate=true\n");
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
        modSetari::Setari.SilentUpdate = silentUpdate;
        modSetari::Setari.setSnipplrApi(QStringLiteral("k3y"));
        modBazaDeDate::DBInit(dbFolder());

        app()->Event_Close();

        const QStringList lines = prefLines();
        QCOMPARE(lines.first(), QStringLiteral("silentUpdate=") + written);
        QCOMPARE(lines.size(), 16);
        QVERIFY(lines.contains(QStringLiteral("snipplrKeyStored=true")));
        QCOMPARE(store->secrets.value(QStringLiteral("snipplrApiKey")), QStringLiteral("k3y"));
        QVERIFY(!modBazaDeDate::KolvaneDB->isConnected());
    }

    void closeStepWithoutDatabase()
    {
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
        app()->Event_Close(); // quitting from the folder window: nothing was opened
        QCOMPARE(prefLines().size(), 16);
    }

    // A start-up that ends without a window has shown why, and quits: no process is left
    // running with nothing on screen.
    void startWithoutWindowQuits_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("keyed database without tables") << "keyed" << "Error location: General Exception";
        QTest::newRow("locked database") << "locked"
                                         << "Kolvane has detected that the database file is locked and cannot continue.";
    }
    void startWithoutWindowQuits()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        const QString dbPath = dbFolder() + "/kv2.db";
        {
            Database db;
            db.databaseFile = dbPath;
            db.encryptionKey = modBazaDeDate::databaseKey();
            QVERIFY(db.createDatabaseFile());
            QVERIFY(db.execute(QStringLiteral("PRAGMA user_version = 1")));
        }
        if (file == "locked" && !testsupport::setImmutable(dbPath, true))
            QSKIP("this file system or user cannot set the immutable attribute");
        writePrefs("dbLocation=" + dbFolder().toUtf8() + "\n");
        MainWindowHost::setFactory([] { return new ListingMainWindow; });
        quitHook::setQuitHandler([this] {
            ++quits;
            app()->Quit();
        });

        bool hung = false;
        QTimer guard;
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, app(), [&] {
            hung = true;
            app()->Quit();
        });
        guard.start(10000);
        const int code = app()->run();
        testsupport::setImmutable(dbPath, false);

        QVERIFY(!hung);
        QCOMPARE(code, 0);
        QCOMPARE(dialogs->shown.size(), 1); // one message, the right one
        QCOMPARE(dialogs->shown[0].message, message);
        QVERIFY(visibleWindows().isEmpty());
    }

    // Decrypted attachment copies do not outlive the run, nor a run that ended badly.
    void attachmentCopiesRemovedAtQuitAndAtStart()
    {
        QTemporaryDir runtime;
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        const QString copies = runtime.filePath("Kolvane");
        modBazaDeDate::StringToData(QStringLiteral("notes.txt"), "decrypted", QString(), 1);
        QVERIFY(QFile::exists(modBazaDeDate::attachmentFolder() + "/notes.txt"));
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
        app()->Event_Close();
        QVERIFY(!QFileInfo::exists(copies));

        // A run that ended without its close step (its folder's lock went with it).
        const QString left = copies + "/run-left";
        QVERIFY(QDir().mkpath(left));
        QVERIFY(QFile(left + "/left.txt").open(QIODevice::WriteOnly));
        app()->Event_Open();
        QVERIFY(!QFileInfo::exists(left));
        // This run's own folder is made at start.
        QCOMPARE(QDir(copies).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(modBazaDeDate::attachmentFolder()).fileName()});
        modBazaDeDate::removeAttachmentCopies();
        QVERIFY(!QFileInfo::exists(copies));
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, {});
    }

    // Another copy holds the database folder's lock: one message, no window, and neither the
    // start nor the quit changes a file (preferences, database folder, attachment copies).
    // The lock is free again once its holder lets go.
    void databaseHeldByAnotherCopy_data()
    {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("stored folder, at start") << true;
        QTest::newRow("folder opened later") << false;
    }
    void databaseHeldByAnotherCopy()
    {
        QFETCH(bool, atStart);
        QTemporaryDir runtime;
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime.path());
        modBazaDeDate::StringToData(QStringLiteral("Notă.txt"), "deschis\r\n", QString(), 1);
        const QString copy = modBazaDeDate::attachmentFolder() + "/Notă.txt";
        QVERIFY(QFile::exists(copy));
        const QByteArray prefs = "dbLocation=" + dbFolder().toUtf8() + "\r\nsortType=false\r\n";
        writePrefs(prefs);
        // The other copy: a lock of its own on the file (flock locks belong to each opening).
        const QByteArray lockPath = QFile::encodeName(dbFolder() + "/kv2.db.lock");
        const int held = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        QVERIFY(held >= 0);
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

        if (atStart) {
            app()->Event_Open();
            QCOMPARE(FakeMainWindow::made, 0);
        } else {
            EasyPrefs::InitPrefFile();
            modSetari::LoadSettings();
            modBazaDeDate::DBInit(dbFolder());
            QCOMPARE(quits, 1);
        }
        QVERIFY(modBazaDeDate::databaseInUseElsewhere());
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("The snippet database is already open in another Kolvane window."));
        QVERIFY(visibleWindows().isEmpty());
        app()->Event_Close();
        QVERIFY(QFile::exists(copy));
        QFile f(prefPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), prefs);
        QCOMPARE(QDir(dbFolder()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kv2.db.lock")});

        ::close(held);
        QVERIFY(modBazaDeDate::lockDatabaseFolder(dbFolder()));
        QVERIFY(!modBazaDeDate::databaseInUseElsewhere());
        // Held now by this run, until the database is closed.
        const int other = ::open(lockPath.constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(other >= 0);
        QVERIFY(::flock(other, LOCK_EX | LOCK_NB) != 0);
        modBazaDeDate::DBClose();
        QCOMPARE(::flock(other, LOCK_EX | LOCK_NB), 0);
        ::close(other);
        modBazaDeDate::removeAttachmentCopies();
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, {});
    }

    // Quitting while the credential store has not answered for the Snipplr key: the waiting
    // window is gone and is never called, and the stored key is neither written nor removed.
    void quitWhileTheKeyIsUnanswered()
    {
        store->secrets.insert(QStringLiteral("snipplrApiKey"), QStringLiteral("kept"));
        store->silent = true;
        modSetari::snipplrKeyTimeoutMs = 300;
        writePrefs("snipplrKeyStored=true\n");
        EasyPrefs::InitPrefFile();
        modSetari::LoadSettings();
        bool called = false;
        {
            QWidget window;
            modSetari::whenSnipplrKeyKnown(&window, [&](bool, const QString &) { called = true; });
        }
        app()->Event_Close();
        QTest::qWait(600);
        modSetari::snipplrKeyTimeoutMs = 30000;
        QVERIFY(!called);
        QCOMPARE(store->calls, QStringList{QStringLiteral("read later snipplrApiKey")});
        QCOMPARE(store->secrets.value(QStringLiteral("snipplrApiKey")), QStringLiteral("kept"));
        QVERIFY(prefLines().contains(QStringLiteral("snipplrKeyStored=true")));
        QVERIFY(dialogs->shown.isEmpty());
    }

    void exceptionInHandlerIsReported()
    {
        // A handler connected through the framework's dispatch: the exception is caught before
        // it reaches Qt's frames, so nothing is lost on the way.
        QPushButton button(QStringLiteral("Throw"));
        int clicks = 0;
        connect(&button, &QPushButton::clicked, &button, fw::guard([&] {
                    ++clicks;
                    throw fw::NilObjectException(QStringLiteral("boom"));
                }));
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("Error location: General Exception"));
        QVERIFY(dialogs->shown[0].explanation.contains(QStringLiteral("NilObjectException")));
        // The window that raised it stays usable.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicks, 2);
        QCOMPARE(dialogs->shown.size(), 2);

        // A handler connected plainly: notify() catches what comes through Qt's frames.
        QPushButton plain(QStringLiteral("Plain"));
        connect(&plain, &QPushButton::clicked, [] { throw fw::IOException(QStringLiteral("plain click")); });
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        {
            [[maybe_unused]] const QtFramesLeakOnThrow qtFrames;
            QTest::mouseClick(&plain, Qt::LeftButton);
        }
        QCOMPARE(dialogs->shown.size(), 3);
        QVERIFY(dialogs->shown[2].explanation.contains(QStringLiteral("IOException")));

        // Inside a running loop: the loop goes on to the next event.
        QEventLoop loop;
        bool after = false;
        QTimer::singleShot(0, [] { throw std::runtime_error("plain"); });
        QTimer::singleShot(20, [&] {
            after = true;
            loop.quit();
        });
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        QVERIFY(after);
        QCOMPARE(dialogs->shown.size(), 4);
        QVERIFY(dialogs->shown[3].explanation.contains(QStringLiteral("runtime_error")));
        QCOMPARE(quits, 0);
    }

    void exceptionInThreadIsReported()
    {
        struct Failing : fw::CooperativeThread {
            void Event_Run() override { throw fw::RegExException(QStringLiteral("bad pattern")); }
        } thread;
        thread.Run();
        QTRY_COMPARE(dialogs->shown.size(), 1);
        QVERIFY(dialogs->shown[0].explanation.contains(QStringLiteral("RegExException")));
        QCOMPARE(thread.State(), fw::CooperativeThread::NotRunning);
        QCOMPARE(quits, 0);
    }

    // The desktop finds the installed entry, and so the icon, by the desktop file name; the
    // window class the entry names is the application name.
    void namesItsDesktopEntry()
    {
        QCOMPARE(QGuiApplication::desktopFileName(), QStringLiteral("org.kolvane.Kolvane"));
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Kolvane"));
    }
};

int main(int argc, char *argv[])
{
    App app(argc, argv);
    TestApp test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app.moc"
