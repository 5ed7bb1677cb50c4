// The multiple-files import sheet against a real encrypted database and real files: what each
// stored row holds, an insert refused half-way and the retry, Cancel, no category.

#include "tests/support/SnippetDatabase.h"

#include "app/modExtra.h"
#include "controls/OKCancelControl.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "windows/editing/winDroppedFiles.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <optional>

class TestWinDroppedFiles : public QObject {
    Q_OBJECT

    std::optional<testsupport::SnippetDatabase> fixture;
    std::unique_ptr<QWidget> mainWindow;

    static Database &db() { return testsupport::SnippetDatabase::db(); }
    static qint64 snippetCount() { return testsupport::SnippetDatabase::count("tblSnippets"); }
    QList<fw::MessageDialog> &messages() { return fixture->dialogs.shown; }

    QString dropped(const QString &name) const { return fixture->dir.filePath("drop/" + name); }

    // A file to drop, holding bytes.
    QString file(const QString &name, const QByteArray &bytes)
    {
        const QString path = dropped(name);
        QDir().mkpath(dropped({}));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            return {};
        return path;
    }

    static QStringList storedNames()
    {
        QStringList names;
        auto rows = db().select("SELECT Name FROM tblSnippets ORDER BY SnipID");
        for (; !rows->eof(); rows->moveNext())
            names << rows->field("Name").stringValue();
        return names;
    }

    static void clickOK(winDroppedFiles *w) { QTest::mouseClick(w->OKCancelControl1->RightButton(), Qt::LeftButton); }

    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init()
    {
        fixture.emplace();
        QVERIFY(fixture->isOpen());
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID) VALUES ('Two', 1)"));
        mainWindow = std::make_unique<QWidget>();
        mainWindow->show();
        modExtra::arDroppedFiles.clear();
    }

    void cleanup()
    {
        delete winDroppedFiles::existing();
        settle();
        mainWindow.reset();
        modExtra::arDroppedFiles.clear();
        fixture.reset();
    }

    void opensWithCategoriesAndSyntaxes()
    {
        winDroppedFiles *w = winDroppedFiles::instance();
        QCOMPARE(w->windowTitle(), QStringLiteral("Multiple files operation"));
        QCOMPARE(w->size(), QSize(441, 200));
        QCOMPARE(w->popCategories->count(), 2);
        QCOMPARE(w->popCategories->itemText(0), QStringLiteral("One"));
        QCOMPARE(w->popCategories->currentIndex(), 0);
        QCOMPARE(w->popSyntaxes->currentText(), QStringLiteral("None"));
        QVERIFY(w->popSyntaxes->findText(QStringLiteral("Python")) > 0);
        QCOMPARE(w->OKCancelControl1->RightButton()->text(), QStringLiteral("OK"));
    }

    void storesEveryFileInOrder()
    {
        modExtra::arDroppedFiles = {file(" b.txt ", "line 1\r\nline 2\r\n"), file("it's.txt", "it's\n"),
                                    file("c.txt", "caf\xc3\xa9\tx\rend")};
        winDroppedFiles *w = winDroppedFiles::instance();
        modExtra::PopupSetText(w->popCategories, QStringLiteral("Two"));
        modExtra::PopupSetText(w->popSyntaxes, QStringLiteral("Python"));
        QTimer::singleShot(0, w, [w] { clickOK(w); });
        w->ShowModalWithin(mainWindow.get());
        settle();

        QVERIFY(!winDroppedFiles::existing());
        QVERIFY(modExtra::arDroppedFiles.isEmpty());
        QVERIFY(messages().isEmpty());
        auto rows = db().select("SELECT *, CAST(Content AS BLOB) AS Bytes FROM tblSnippets ORDER BY SnipID");
        QCOMPARE(rows->recordCount(), 3);
        const QStringList names{"b.txt", "itsafe-single_quotess.txt", "c.txt"};
        const QList<QByteArray> contents{"line 1\r\nline 2\r\n", "itsafe-single_quotess\n", "caf\xc3\xa9\tx\rend"};
        for (int i = 0; i < 3; ++i, rows->moveNext()) {
            QCOMPARE(rows->field("Name").stringValue(), names[i]);
            QCOMPARE(rows->field("Bytes").value().toByteArray(), contents[i]);
            QCOMPARE(rows->field("CatID").integerValue(), 2);
            QCOMPARE(rows->field("Syntax").stringValue(), QStringLiteral("Python"));
            for (const char *column : {"Notes", "Tags", "Url", "ShellAppContent", "AttachedFileName", "AttachedFileContent"})
                QVERIFY2(rows->field(column).isNull(), column);
            QVERIFY(rows->field("DateCreated").dateValue().isValid());
            QCOMPARE(rows->field("DateLastAccess").stringValue(), rows->field("DateCreated").stringValue());
        }
    }

    void textThatIsNotUtf8IsTakenAsLatin1()
    {
        modExtra::arDroppedFiles = {file("latin.txt", "caf\xe9 \xff"), file("cut.txt", "ab\xc3")};
        winDroppedFiles *w = winDroppedFiles::instance();
        w->OKCancelControl1_OKButtonClicked();
        auto rows = db().select("SELECT CAST(Content AS BLOB) AS Bytes FROM tblSnippets ORDER BY SnipID");
        QCOMPARE(rows->field("Bytes").value().toByteArray(), QByteArray("caf\xc3\xa9 \xc3\xbf"));
        rows->moveNext();
        QCOMPARE(rows->field("Bytes").value().toByteArray(), QByteArray("ab\xc3\x83"));
    }

    void refusedInsertStopsAndRetryResumes()
    {
        for (int i = 1; i <= 5; ++i)
            modExtra::arDroppedFiles << file(QStringLiteral("f%1.txt").arg(i), QByteArray::number(i));
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE INSERT ON tblSnippets WHEN NEW.Name = 'f3.txt' "
                             "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        winDroppedFiles *w = winDroppedFiles::instance();
        w->show();
        clickOK(w);
        QCOMPARE(storedNames(), (QStringList{"f1.txt", "f2.txt"}));
        QCOMPARE(messages().size(), 1);
        const fw::MessageDialog &message = messages().first();
        QCOMPARE(message.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(message.message, QStringLiteral("We got an error while trying to add the snippet."));
        QCOMPARE(message.icon, 1);
        QVERIFY2(message.explanation.startsWith("refused ("), qPrintable(message.explanation));
        settle();
        QCOMPARE(winDroppedFiles::existing(), w);
        QVERIFY(w->isVisible());
        QCOMPARE(modExtra::arDroppedFiles.size(), 5);

        QVERIFY(db().execute("DROP TRIGGER refuse"));
        clickOK(w);
        QCOMPARE(storedNames(), (QStringList{"f1.txt", "f2.txt", "f3.txt", "f4.txt", "f5.txt"}));
        QCOMPARE(messages().size(), 1);
        settle();
        QVERIFY(!winDroppedFiles::existing());
    }

    void unreadableFileIsReportedAndResumed()
    {
        modExtra::arDroppedFiles = {file("a.txt", "a"), dropped("gone.txt"), file("z.txt", "z")};
        QStringList reports;
        struct Restore {
            std::function<void(std::exception_ptr)> previous = fw::unhandledExceptionHandler;
            ~Restore() { fw::unhandledExceptionHandler = previous; }
        } restore;
        fw::unhandledExceptionHandler = [&](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const fw::Exception &e) {
                reports << e.className();
            } catch (...) {
                reports << QStringLiteral("another error");
            }
        };
        winDroppedFiles *w = winDroppedFiles::instance();
        w->show();
        clickOK(w);
        QCOMPARE(reports, QStringList{"IOException"});
        QCOMPARE(storedNames(), QStringList{"a.txt"});
        QVERIFY(w->isVisible());
        QVERIFY(file("gone.txt", "back").size());
        clickOK(w);
        QCOMPARE(storedNames(), (QStringList{"a.txt", "gone.txt", "z.txt"}));
    }

    void cancelStoresNothing()
    {
        modExtra::arDroppedFiles = {file("a.txt", "a"), file("b.txt", "b")};
        winDroppedFiles *w = winDroppedFiles::instance();
        QTimer::singleShot(0, w, [w] { QTest::mouseClick(w->OKCancelControl1->LeftButton(), Qt::LeftButton); });
        w->ShowModalWithin(mainWindow.get());
        settle();
        QVERIFY(!winDroppedFiles::existing());
        QCOMPARE(snippetCount(), 0);
        QVERIFY(modExtra::arDroppedFiles.isEmpty());
    }

    void noCategoryStoresNothing()
    {
        QVERIFY(db().execute("DELETE FROM tblCategories"));
        modExtra::arDroppedFiles = {file("a.txt", "a"), file("b.txt", "b")};
        winDroppedFiles *w = winDroppedFiles::instance();
        w->show();
        QCOMPARE(w->popCategories->count(), 0);
        clickOK(w);
        QCOMPARE(snippetCount(), 0);
        QVERIFY(w->isVisible());
        QCOMPARE(w->focusWidget(), w->popCategories);
        QCOMPARE(modExtra::arDroppedFiles.size(), 2);
        QVERIFY(messages().isEmpty());
    }
};

QTEST_MAIN(TestWinDroppedFiles)
#include "tst_windroppedfiles.moc"
