// The clipboard monitor on the offscreen platform, with the platform's own clipboard and a
// real database behind the snippet editor it opens.

#include "../../app/FakeMainWindow.h"

#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/KListbox.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "framework/Timer.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/tools/winKMonitor.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList rows(const KListbox &list)
{
    QStringList out;
    for (int i = 0; i < list.ListCount(); ++i)
        out << list.Cell(i, 0);
    return out;
}

// Puts text on the clipboard; "<picture>" puts an image without any text.
void copy(const QString &what)
{
    if (what == QLatin1String("<picture>")) {
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QGuiApplication::clipboard()->setImage(image);
    } else {
        QGuiApplication::clipboard()->setText(what);
    }
}

} // namespace

class TestWinKMonitor : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    std::optional<fw::FakeDialogs> dialogs;

    static winKMonitor *open()
    {
        return winKMonitor::instance();
    }

    static void closeEditor()
    {
        if (winNewEditSnippet *editor = winNewEditSnippet::existing())
            editor->close();
        settle();
    }

    void doubleClickRow(winKMonitor *w, int row)
    {
        KListbox &list = *w->lstContinutFolder;
        const QPoint at = row >= 0 ? list.visualItemRect(list.rowItem(row)).center()
                                   : QPoint(10, list.viewport()->height() - 5);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    void initTestCase()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
    }

    void init()
    {
        dir.emplace();
        dialogs.emplace();
        QDir(dir->path()).mkpath(QStringLiteral("Documents"));
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath(QStringLiteral("Documents")));
        quitHook::setQuitHandler([] { QFAIL("the program was asked to quit"); });
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        modSetari::Setari.setEditorFont(QStringLiteral("DejaVu Sans Mono"));
        modSetari::Setari.EditorFontSize = 12;
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        MainWindowHost::instance();
        QGuiApplication::clipboard()->clear();
    }

    void cleanup()
    {
        closeEditor();
        if (winKMonitor::existing())
            delete winKMonitor::existing();
        settle();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        modExtra::pWinNewEditVisible = false;
        dialogs.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Documents, QString());
        dir.reset();
    }

    void window()
    {
        winKMonitor *w = open();
        QVERIFY(w->isVisible());
        QCOMPARE(winKMonitor::instance(), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("Clipboard Monitor Utility"));
        QCOMPARE(w->size(), QSize(282, 352));
        QCOMPARE(w->minimumSize(), QSize(209, 233));
        QCOMPARE(w->maximumWidth(), 500);
        QCOMPARE(w->lstContinutFolder->geometry(), QRect(0, 0, 282, 352));
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")});
        QCOMPARE(w->timerMonitorClipboard->Mode(), int(fw::Timer::ModeMultiple));
        QCOMPARE(w->timerMonitorClipboard->Period(), 1500);
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
        // The list fills the window as it grows.
        w->resize(400, 500);
        QCOMPARE(w->lstContinutFolder->geometry(), QRect(0, 0, 400, 500));
    }

    void tickListsClipboard()
    {
        copy(QStringLiteral("already there"));
        winKMonitor *w = open();
        QTRY_COMPARE_WITH_TIMEOUT(rows(*w->lstContinutFolder), QStringList{QStringLiteral("already there")}, 4000);
        copy(QStringLiteral("next"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(*w->lstContinutFolder),
                                  (QStringList{QStringLiteral("already there"), QStringLiteral("next")}), 4000);
    }

    void passes_data()
    {
        QTest::addColumn<QStringList>("copied"); // one pass after each
        QTest::addColumn<QStringList>("listed");

        QTest::newRow("product name") << QStringList{"Kolvane", "KOLVANE"} << QStringList{};
        QTest::newRow("letter case") << QStringList{"abc", "ABC"} << QStringList{"abc"};
        QTest::newRow("seen before") << QStringList{"x", "y", "x"} << QStringList{"x", "y"};
        QTest::newRow("same text twice") << QStringList{"x", "x"} << QStringList{"x"};
        QTest::newRow("picture") << QStringList{"<picture>"} << QStringList{};
        QTest::newRow("picture between") << QStringList{"a", "<picture>", "b"} << QStringList{"a", "b"};
        QTest::newRow("lines") << QStringList{"one\ntwo\r\nthree"} << QStringList{"one\ntwo\r\nthree"};
    }
    void passes()
    {
        QFETCH(QStringList, copied);
        QFETCH(QStringList, listed);
        winKMonitor *w = open();
        for (const QString &c : copied) {
            copy(c);
            w->timerMonitorClipboard_Action();
        }
        QCOMPARE(rows(*w->lstContinutFolder), listed);
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")} + listed);
        QCOMPARE(w->lstContinutFolder->ListIndex(), -1);
    }

    void reopeningStartsEmpty()
    {
        copy(QStringLiteral("abc"));
        winKMonitor *w = open();
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{QStringLiteral("abc")});
        w->close();
        settle();
        QVERIFY(!winKMonitor::existing());

        w = open();
        QCOMPARE(w->lstContinutFolder->ListCount(), 0);
        QCOMPARE(w->aArray, QStringList{QStringLiteral("kolvane")});
        w->timerMonitorClipboard_Action();
        QCOMPARE(rows(*w->lstContinutFolder), QStringList{QStringLiteral("abc")});
    }

    void doubleClickOpensEditor()
    {
        winKMonitor *w = open();
        for (const QString &c : {QStringLiteral("first"), QStringLiteral("int main()\n{\n}\n")}) {
            copy(c);
            w->timerMonitorClipboard_Action();
        }

        // An editor is open: nothing happens.
        winNewEditSnippet *editor = winNewEditSnippet::openEditor(false);
        QVERIFY(editor);
        doubleClickRow(w, 1);
        QCOMPARE(winNewEditSnippet::existing(), editor);
        QCOMPARE(editor->code(), QString());
        closeEditor();
        QVERIFY(!modExtra::pWinNewEditVisible);

        // Otherwise a new editor holds the row's text, whole.
        doubleClickRow(w, 1);
        editor = winNewEditSnippet::existing();
        QVERIFY(editor);
        QVERIFY(modExtra::pWinNewEditVisible);
        QCOMPARE(editor->windowTitle(), QStringLiteral("New Snippet"));
        QCOMPARE(editor->code(), QStringLiteral("int main()\n{\n}\n"));
        QCOMPARE(w->lstContinutFolder->ListCount(), 2); // the row stays
    }

    void doubleClickWithoutRow()
    {
        winKMonitor *w = open();
        doubleClickRow(w, -1);
        QVERIFY(winNewEditSnippet::existing());
        QCOMPARE(winNewEditSnippet::existing()->code(), QString());
    }
};

QTEST_MAIN(TestWinKMonitor)
#include "tst_winkmonitor.moc"
