#include "app/App.h"

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/FolderPath.h"
#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/QuitSignals.h"
#include "app/modBazaDeDate.h"
#include "app/modErr.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "app/winWelcome.h"
#include "framework/Desktop.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

App::App(int &argc, char **argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("Kolvane"));
    // The desktop matches the windows to the installed entry (and its icon) by this name.
    setDesktopFileName(QString::fromLatin1(EasyPrefs::kBundleIdentifier));
    setApplicationVersion(modExtra::GetAppVersion());
    quitHook::setQuitHandler([this] { Quit(); });
    // What the framework's event dispatch and the cooperative threads catch comes here.
    fw::unhandledExceptionHandler = [this](std::exception_ptr error) { reportEscaped(error); };
    fw::CooperativeThread::unhandledExceptionHandler = [this](std::exception_ptr error) { reportEscaped(error); };
    connect(this, &QCoreApplication::aboutToQuit, this, &App::closeOnce);
}

App::~App()
{
    quitSignals_.reset();
    quitHook::setQuitHandler({});
    fw::unhandledExceptionHandler = nullptr;
    fw::CooperativeThread::unhandledExceptionHandler = nullptr;
}

void App::Event_Close()
{
    // Another copy holds the database: its files, the preferences and the attachment copies
    // are left to it.
    if (modBazaDeDate::databaseInUseElsewhere())
        return;
    modSetari::SaveSettings(StageCode());
    // Quitting goes on: the old file stays whole, and the one line says why it is not new.
    QString failure;
    if (!EasyPrefs::WritePrefFile(&failure) && !EasyPrefs::prefFile.isEmpty())
        std::fprintf(stderr, "Kolvane: the preferences were not saved to %s: %s\n",
                     QFile::encodeName(EasyPrefs::prefFile).constData(), failure.toLocal8Bit().constData());
    modBazaDeDate::DBClose();
    // Decrypted copies of attachments do not outlive the run.
    modBazaDeDate::removeAttachmentCopies();
}

void App::Event_Open()
{
    setQuitOnLastWindowClosed(true);
    // Read only: the file is made here only when there is none, so no database is named.
    EasyPrefs::InitPrefFile();
    if (!EasyPrefs::prefFileRefusal.isEmpty())
        std::fprintf(stderr, "Kolvane: the preferences in %s were not read (%s); the defaults are used.\n",
                     QFile::encodeName(EasyPrefs::prefFile).constData(),
                     EasyPrefs::prefFileRefusal.toLocal8Bit().constData());

    // A copy already at work on the stored database is told before anything here changes a
    // file: the attachment copies it has open, its database and the preferences stay as they are.
    const bool shiftHeld = fw::desktop().shiftKeyDown();
    const QString location = EasyPrefs::GetPrefString(QStringLiteral("dbLocation"), QString());
    const QString folder = location.isEmpty() ? QString() : folderPath::fromLocation(location);
    if (!shiftHeld && !folder.isEmpty() && QFileInfo(folder).isDir() && !modBazaDeDate::lockDatabaseFolder(folder)) {
        modBazaDeDate::reportDatabaseInUse(folder);
        return;
    }

    // Copies left behind by a run that did not end in order; those of running copies stay.
    modBazaDeDate::removeAttachmentCopies();
    // This run's own folder is claimed now, so that the starts of other copies see it in use.
    modBazaDeDate::attachmentFolder();

    // The user's own syntax definitions live here; a failure is not reported.
    const QString documents = fw::specialFolder(fw::SpecialFolder::Documents);
    if (!documents.isEmpty())
        QDir().mkpath(QDir(documents).filePath(QStringLiteral("Kolvane")));

    modSetari::LoadSettings();

    if (shiftHeld) {
        winWelcome::instance()->show();
        return;
    }
    if (location.isEmpty()) {
        winWelcome::instance()->show();
        return;
    }
    if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
        MainWindowHost::instance().Show();
        return;
    }
    fw::MessageDialog notFound;
    notFound.message = QStringLiteral("The database file couldn't be found at the previous set location. "
                                      "Press OK and select a new location.");
    fw::dialogs().showMessage(notFound);
    winWelcome::instance()->show();
}

bool App::Event_UnhandledException(const std::exception &error)
{
    const QString stack = modErr::CleanStack(error).join(QLatin1Char('\n'));
    modErr::Display(QStringLiteral("General Exception"), error, stack);
    return true;
}

int App::StageCode() const
{
    return AppVersion::current().stage;
}

int App::run()
{
    if (!quitSignals_)
        quitSignals_ = std::make_unique<QuitSignals>([this] { quitSignalArrived(); });
    try {
        Event_Open();
    } catch (const std::exception &error) {
        if (!Event_UnhandledException(error))
            return 1;
    }
    // Without a window nothing would ever end the loop: the failure has been shown, so quit
    // the way the last window's closing would.
    bool windowOpen = false;
    for (const QWidget *widget : topLevelWidgets())
        windowOpen = windowOpen || (widget->isWindow() && widget->isVisible());
    // A quit asked for while the opening ran (a signal during the start-up update check) may
    // already have been handled by a local event loop, and exec() forgets it: ask again.
    if (!windowOpen || quitAsked_)
        Quit();
    inEventLoop_ = true;
    const int code = exec();
    inEventLoop_ = false;
    // A run refused its database did not start.
    return modBazaDeDate::databaseInUseElsewhere() ? 1 : code;
}

void App::quitSignalArrived()
{
    quitHook::quitUnattended();
    if (inEventLoop_ && !activeModalWidget())
        return;
    // A modal loop is running: a quit would only end that loop (before exec() not even that)
    // and leave the code below it to go on, or a message without an escape would refuse to
    // close. The windows close without questions, the close step runs (a refused run
    // writes nothing), and the process ends here.
    for (QWidget *window : topLevelWidgets())
        if (window->isVisible())
            window->close();
    closeOnce();
    std::fflush(nullptr);
    ::_exit(modBazaDeDate::databaseInUseElsewhere() ? 1 : 0);
}

void App::Quit()
{
    quitAsked_ = true;
    // Queued: the request may come from inside a window's close, or before the loop runs.
    QMetaObject::invokeMethod(this, &QCoreApplication::quit, Qt::QueuedConnection);
}

bool App::notify(QObject *receiver, QEvent *event)
{
    // What escapes here would unwind through the event loop; it is reported instead.
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportEscaped(std::current_exception());
    }
    return false;
}

void App::reportEscaped(std::exception_ptr error)
{
    // When the report itself fails, or is not handled, the program ends in order.
    bool handled = false;
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception &e) {
            handled = Event_UnhandledException(e);
        } catch (...) {
            handled = Event_UnhandledException(fw::Exception(QStringLiteral("An exception of unknown type.")));
        }
    } catch (...) {
    }
    if (!handled)
        Quit();
}

void App::closeOnce()
{
    if (closed_)
        return;
    closed_ = true;
    // Runs after the event loop: nothing above would catch what escapes.
    try {
        Event_Close();
    } catch (const std::exception &error) {
        try {
            Event_UnhandledException(error);
        } catch (...) {
        }
    }
}
