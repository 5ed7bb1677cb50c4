#pragma once
// For window tests: a real snippet database in a temporary folder, opened by the stand-in
// main window, with scripted dialogs, a quit request that is only recorded, and the
// program's Resources folder and a private Documents folder for the syntax definitions.
// Make one per test function (std::optional in init, reset in cleanup).

#include "tests/app/FakeMainWindow.h"

#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"

#include <QTemporaryDir>
#include <QTest>

namespace testsupport {

class SnippetDatabase {
public:
    QTemporaryDir dir;
    fw::FakeDialogs dialogs;
    int quits = 0;

    SnippetDatabase()
    {
        quitHook::setQuitHandler([this] { ++quits; });
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir.filePath(QStringLiteral("Documents")));
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir.path());
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        MainWindowHost::instance();
    }

    ~SnippetDatabase()
    {
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
    }

    SnippetDatabase(const SnippetDatabase &) = delete;
    SnippetDatabase &operator=(const SnippetDatabase &) = delete;

    bool isOpen() const { return modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected(); }
    static Database &db() { return *modBazaDeDate::KolvaneDB; }
    static qint64 count(const QString &table)
    {
        return db().select(QStringLiteral("SELECT count(*) AS n FROM ") + table)->field(QStringLiteral("n")).integerValue();
    }
};

} // namespace testsupport
