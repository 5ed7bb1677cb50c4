#pragma once
// A real main window over a throw-away encrypted database, with the dialog fake, a desktop
// that records the URLs it is asked to open, an in-memory credential store, and Resources,
// Documents and Runtime folders of the test's own (syntax definitions copied from the bundled
// ones). Programs that test one of the main window's parts alone use it for the same
// surroundings.

#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/CredentialStore.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "windows/main/winMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

struct WinMainFixture {
    // What a program's cases need around the window.
    struct Options {
        // The Snipplr key in the settings; empty: none.
        QString snipplrKey{};
        // The database made before the window opens, so a test can fill it first; off, the
        // window's own opening makes it (or meets what the test left in its folder).
        bool database = true;
        // The program's own resources, pictures included, in place of the test's folder.
        bool bundledResources = false;
    };

    std::optional<QTemporaryDir> dir;
    std::optional<QTemporaryDir> resources;
    std::optional<QTemporaryDir> documents;
    std::optional<QTemporaryDir> runtime;
    std::optional<fw::FakeDialogs> dialogs;
    std::optional<fw::FakeDesktop> desktop;
    std::optional<fw::FakeCredentialStore> credentials;
    int quits = 0;

    // Prepares everything but the window; fill the database, then call open().
    void setUp() { setUp(Options{}); }
    void setUp(const Options &how)
    {
        dir.emplace();
        documents.emplace();
        runtime.emplace();
        dialogs.emplace();
        desktop.emplace();
        credentials.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        if (how.bundledResources) {
            fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
        } else {
            resources.emplace();
            for (const char *file : {"C.lst", "Python.lst", "SQL.lst"})
                QFile::copy(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file, resources->filePath(file));
            fw::setSpecialFolder(fw::SpecialFolder::Resources, resources->path());
        }
        fw::setSpecialFolder(fw::SpecialFolder::Documents, documents->path());
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime->path());
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.EditorFontSize = 12;
        modSetari::Setari.setSnipplrApi(how.snipplrKey);
        // The window opens where it opens with nothing stored.
        EasyPrefs::DeletePref(QStringLiteral("mainPos"));
        mSnippet::Snippet = strucSnippet{};
        mSnippet::AttachedFileContent.clear();
        mSnippet::pCategorieSelectata.clear();
        mSnippet::pIDCategorieSelectata = 0;
        modExtra::pWinNewEditVisible = false;
        modExtra::arDroppedFiles.clear();
        mSnippet::pSnippetEditMode = false;
        if (how.database)
            modBazaDeDate::DBInit(dir->path());
    }

    Database &db() { return *modBazaDeDate::KolvaneDB; }

    winMain *open()
    {
        winMain *w = winMain::instance();
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            return nullptr;
        return w;
    }

    // Runs what was posted, deletions first.
    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Closes a window that goes when closed, and waits until it has.
    static void closeWindow(QWidget *window)
    {
        QPointer<QWidget> watched(window);
        if (watched)
            watched->close();
        QTRY_VERIFY(watched.isNull());
    }

    // Every shown window but the main one closed, an editor's unsaved changes dropped.
    void closeOtherWindows()
    {
        QList<QPointer<QWidget>> tops;
        for (QWidget *top : QApplication::topLevelWidgets())
            tops << top;
        for (const QPointer<QWidget> &top : tops) {
            if (top && top != winMain::existing() && top->isVisible()) {
                if (dialogs)
                    dialogs->messageAnswers = {QStringLiteral("Discard")};
                top->close();
            }
        }
        settle();
    }

    void tearDown()
    {
        // A test's own quit handler may hold its locals: closing the windows must not reach it.
        quitHook::setQuitHandler([this] { ++quits; });
        closeOtherWindows();
        if (QPointer<winMain> w = winMain::existing()) {
            w->close();
            delete w.data();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        modExtra::pWinNewEditVisible = false;
        mSnippet::pSnippetEditMode = false;
        AppVersion::resetCurrent();
        for (auto folder : {fw::SpecialFolder::Resources, fw::SpecialFolder::Documents, fw::SpecialFolder::Runtime})
            fw::setSpecialFolder(folder, {});
        credentials.reset();
        desktop.reset();
        dialogs.reset();
        runtime.reset();
        documents.reset();
        resources.reset();
        dir.reset();
    }

    bool exec(const QString &sql, const QVariantList &params = {})
    {
        const bool ok = db().execute(sql, params);
        if (!ok)
            qWarning() << sql << db().errorMessage();
        return ok;
    }

    QStringList column(const QString &sql, const QVariantList &params = {})
    {
        QStringList out;
        auto rows = db().select(sql, params);
        for (; rows && !rows->eof(); rows->moveNext())
            out << rows->field(QStringLiteral("v")).stringValue();
        return out;
    }
};
