#pragma once
// A real main window over a throw-away encrypted database, with the dialog fake, a desktop
// that records the URLs it is asked to open, and Resources and Documents folders of the
// test's own (syntax definitions copied from the bundled ones).

#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "windows/main/winMain.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

struct WinMainFixture {
    std::optional<QTemporaryDir> dir;
    std::optional<QTemporaryDir> resources;
    std::optional<QTemporaryDir> documents;
    std::optional<QTemporaryDir> runtime;
    std::optional<fw::FakeDialogs> dialogs;
    std::optional<fw::FakeDesktop> desktop;
    int quits = 0;

    // Prepares everything but the window; fill the database, then call open().
    void setUp(bool snipplrKey = false)
    {
        dir.emplace();
        resources.emplace();
        documents.emplace();
        runtime.emplace();
        dialogs.emplace();
        desktop.emplace();
        quits = 0;
        quitHook::setQuitHandler([this] { ++quits; });
        for (const char *file : {"C.lst", "Python.lst", "SQL.lst"})
            QFile::copy(QStringLiteral(KOLVANE_SOURCE_DIR "/resources/") + file, resources->filePath(file));
        fw::setSpecialFolder(fw::SpecialFolder::Resources, resources->path());
        fw::setSpecialFolder(fw::SpecialFolder::Documents, documents->path());
        fw::setSpecialFolder(fw::SpecialFolder::Runtime, runtime->path());
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.EditorFontSize = 12;
        if (snipplrKey)
            modSetari::Setari.setSnipplrApi(QStringLiteral("key"));
        mSnippet::Snippet = strucSnippet{};
        mSnippet::AttachedFileContent.clear();
        mSnippet::pCategorieSelectata.clear();
        mSnippet::pIDCategorieSelectata = 0;
        modExtra::pWinNewEditVisible = false;
        mSnippet::pSnippetEditMode = false;
        // The database exists before the window opens, so a test can fill it first.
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

    void tearDown()
    {
        if (QPointer<winMain> w = winMain::existing()) {
            w->close();
            delete w.data();
        }
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        for (auto folder : {fw::SpecialFolder::Resources, fw::SpecialFolder::Documents, fw::SpecialFolder::Runtime})
            fw::setSpecialFolder(folder, {});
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
