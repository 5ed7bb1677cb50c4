// The new-category and modify-category sheets on the offscreen platform, against a real
// encrypted database, real syntax definition files and scripted dialogs.

#include "tests/app/FakeMainWindow.h"

#include "app/QuitHook.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/OKCancelControl.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <optional>

namespace {

// Title of the dialogs for a refused INSERT and for a refused UPDATE alike.
const QString kProblem = QStringLiteral("Houston we have a problem...");
// Stands alone as the explanation when an update fails, but follows the database's error text and
// a blank line when an insert fails.
const QString kDeveloper = QStringLiteral("Please send this error message to the developer.");

// A failed QVERIFY leaves only the function it stands in. Here and in the other helpers it marks
// the test as failed, yet the caller runs on.
void writeDefinition(const QString &path, const QString &name)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("<highlightDefinition version=\"1.2\"><name>%1</name>"
                           "<contexts><highlightContext name=\"k\"><entryRegEx>k</entryRegEx></highlightContext>"
                           "</contexts></highlightDefinition>")
                .arg(name)
                .toUtf8());
}

// The popup's texts from top to bottom. The blank row between MAIN and the categories counts too,
// as "".
QStringList rows(const QComboBox *popup)
{
    QStringList out;
    for (int i = 0; i < popup->count(); ++i)
        out << popup->itemText(i);
    return out;
}

// The data behind the same rows, index for index: -1 for MAIN, an invalid variant for the blank
// row, the CatID for a category.
QVariantList tags(const QComboBox *popup)
{
    QVariantList out;
    for (int i = 0; i < popup->count(); ++i)
        out << popup->itemData(i);
    return out;
}

// One category row as stored: name, parent (NULL as an invalid variant) and default syntax.
struct Stored {
    // As the column holds it, so a quote may appear doubled or as a token, unlike the text a sheet
    // shows.
    QString name;
    QVariant parent;
    QString syntax;
};

} // namespace

// Drives both sheets through their own widgets and checks the outcome in the table, the recorded
// dialogs and the main window's refresh count. A test usually fills the tree, opens a sheet,
// presses OK (the right button) or Cancel (the left one), then calls settle. A QPointer that has
// become null means the sheet closed; one still set means it stayed open. init and cleanup give
// each test, and each data row, a new folder and database, so category numbers start at 1 again.
class TestCategoryWindows : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    std::optional<fw::FakeDialogs> dialogs;
    // Belongs to MainWindowHost, not to the test: cleanup deletes it through the host and the next
    // init sets this pointer anew. Its refreshes member counts the tree rebuilds.
    FakeMainWindow *main = nullptr;

    Database &db() { return *modBazaDeDate::KolvaneDB; }

    // Writes straight to the table, past the sheets. The name is bound as it stands, so "O''Neil"
    // keeps both quote characters in the row; an empty parent variant becomes NULL, a root.
    void addCategory(const QString &storedName, const QVariant &parent, const QString &syntax = QStringLiteral("None"))
    {
        QVERIFY(db().execute("INSERT INTO tblCategories (Name, sID, DefSyntax) VALUES (?, ?, ?)", {storedName, parent, syntax}));
    }

    // A(1) root, B(2) under A, C(3) under B, D(4) root, O''Neil(5) root with SQL, Orphan(6) whose
    // parent row does not exist.
    void fillTree()
    {
        // The order matters: CatID is left to the database, and the parent numbers here and the
        // ids in the tests count on 1 to 6 in this sequence.
        addCategory("A", {});
        addCategory("B", 1);
        addCategory("C", 2);
        addCategory("D", {});
        addCategory("O''Neil", {}, "SQL");
        addCategory("Orphan", 99);
    }

    // Reads the table in CatID order, which storedRow needs to turn an id into a list position.
    QList<Stored> stored()
    {
        QList<Stored> out;
        auto rs = db().select("SELECT Name, sID, DefSyntax FROM tblCategories ORDER BY CatID");
        for (; rs && !rs->eof(); rs->moveNext()) {
            // NULL is asked for first, so a root comes out as an invalid variant and cannot be
            // confused with a numeric parent.
            const auto parent = rs->field("sID");
            out << Stored{rs->field("Name").stringValue(), parent.isNull() ? QVariant() : QVariant(parent.integerValue()),
                          rs->field("DefSyntax").stringValue()};
        }
        return out;
    }

    // Takes the id as a position (CatID 2 is index 1), which holds only while the ids run from 1
    // without a gap. After a row is deleted from the middle, later ids would miss their rows. An
    // id out of range gives an empty Stored, so a comparison fails instead of reading past the
    // list.
    Stored storedRow(int catID)
    {
        const QList<Stored> all = stored();
        return catID >= 1 && catID <= all.size() ? all[catID - 1] : Stored{};
    }

    // create takes no id: the sheet learns its category from this global, which must therefore be
    // set first. cleanup puts it back to 0.
    winEditCategory *modify(int catID)
    {
        mSnippet::pIDCategorieSelectata = catID;
        return winEditCategory::create();
    }

    // A sheet that closes is destroyed by a deferred delete, which waits for the event loop.
    // Delivering those events here lets the tests see at once whether their QPointer became null.
    static void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Fills the form as the user would (an empty location keeps the selected one) and presses OK.
    static void submit(CategoryForm *form, const QString &typed, const QString &location, const QString &syntax)
    {
        if (!location.isEmpty())
            modExtra::PopupSetText(form->popCategories, location);
        modExtra::PopupSetText(form->cmbSyntaxHighlight, syntax);
        form->txtCategoryName->setText(typed);
        // The form may be gone once settle has run, so callers hold it in a QPointer and nothing
        // here touches it afterwards.
        form->OKCancelControl1->RightButton()->click();
        settle();
    }

    // The row as stored after a successful OK, which rebuilt the tree once and said nothing.
    void expectStored(int catID, const QString &name, const QVariant &parent, const QString &syntax)
    {
        // Exactly one rebuild: none would leave the tree stale, and a second would be needless
        // work.
        QCOMPARE(main->refreshes, 1);
        const Stored row = storedRow(catID);
        QCOMPARE(row.name, name);
        QCOMPARE(row.parent, parent);
        QCOMPARE(row.syntax, syntax);
        QVERIFY(dialogs->shown.isEmpty());
    }

private slots:
    // The folders, definitions, settings and factory must be in place before instance() makes the
    // main window, since that step opens the database in the folder set here.
    void init()
    {
        dir.emplace();
        dialogs.emplace();
        quitHook::setQuitHandler([] {});
        QDir(dir->path()).mkpath("Resources");
        QDir(dir->path()).mkpath("Documents/Kolvane");
        writeDefinition(dir->filePath("Resources/Python.lst"), "Python");
        writeDefinition(dir->filePath("Resources/SQL.lst"), "SQL");
        fw::setSpecialFolder(fw::SpecialFolder::Resources, dir->filePath("Resources"));
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath("Documents"));
        // Starts from default settings, so nothing an earlier test changed carries over.
        modSetari::Setari = strucSetari{};
        modSetari::Setari.setLocatieDB(dir->path());
        MainWindowHost::setFactory([] { return new FakeMainWindow; });
        // The cast holds because the factory above makes a FakeMainWindow and cleanup has deleted
        // any earlier instance.
        main = static_cast<FakeMainWindow *>(&MainWindowHost::instance());
        QVERIFY(modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->isConnected());
    }

    // Runs after a failed test as well, when a sheet may still be open. Sheets go first, then the
    // main window, then the database and its recordsets, and last the temporary folder that holds
    // the database file.
    void cleanup()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<CategoryForm *>(w))
                delete w;
        settle();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        quitHook::setQuitHandler({});
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        modBazaDeDate::dr.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        mSnippet::pIDCategorieSelectata = 0;
        dialogs.reset();
        dir.reset();
    }

    // ---- the new-category sheet ------------------------------------------------------------

    void newFormOpensWithMainAndNone()
    {
        {
            QPointer<winNewCategory> empty = winNewCategory::create();
            // With no categories there is no blank row either, only MAIN.
            QCOMPARE(rows(empty->popCategories), QStringList{"MAIN"});
            QCOMPARE(empty->popCategories->currentIndex(), 0);
            delete empty;
        }
        fillTree();
        QPointer<winNewCategory> w = winNewCategory::create();
        QCOMPARE(w->windowTitle(), QStringLiteral("New Category"));
        // O''Neil in the table reads O'Neil here, and Orphan is listed although its parent 99 does
        // not exist.
        QCOMPARE(rows(w->popCategories), (QStringList{"MAIN", "", "A", "B", "C", "D", "O'Neil", "Orphan"}));
        QCOMPARE(tags(w->popCategories), (QVariantList{qint32(-1), QVariant(), 1, 2, 3, 4, 5, 6}));
        QCOMPARE(w->popCategories->currentText(), QStringLiteral("MAIN"));
        QCOMPARE(rows(w->cmbSyntaxHighlight), (QStringList{"None", "Python", "SQL"}));
        QCOMPARE(w->cmbSyntaxHighlight->currentIndex(), 0);
        QCOMPARE(w->txtCategoryName->text(), QString());
        QVERIFY(!w->nameRefused());
    }

    void newCategoryStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("parent");
        // The spaces are trimmed and the apostrophe becomes the token safe-single_quotes between O
        // and Neil. MAIN is stored as a NULL parent.
        QTest::newRow("root, trimmed, quote in token form")
            << "  O'Neil  " << "MAIN" << "None" << "Osafe-single_quotesNeil" << QVariant();
        QTest::newRow("below a category") << "Sub" << "B" << "SQL" << "Sub" << QVariant(2);
        // Names need not be unique: a second A is accepted, here below D, whose CatID is 4.
        QTest::newRow("a name that exists already") << "A" << "D" << "Python" << "A" << QVariant(4);
    }

    void newCategoryStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, location);
        QFETCH(QString, syntax);
        QFETCH(QString, name);
        QFETCH(QVariant, parent);
        fillTree();
        QPointer<winNewCategory> w = winNewCategory::create();
        submit(w, typed, location, syntax);
        QVERIFY(!w);
        // fillTree made rows 1 to 6, so the new one is 7.
        expectStored(7, name, parent, syntax);
    }

    // Three spaces count as no name: the sheet stays open, marks the field, gives it the focus and
    // writes nothing.
    void blankNameRefused()
    {
        QPointer<winNewCategory> w = winNewCategory::create();
        w->show();
        // The focus check further down needs a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(w));
        w->txtCategoryName->setText("   ");
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(w);
        QVERIFY(w->nameRefused());
        QCOMPARE(w->txtCategoryName->palette().color(QPalette::Text), QColor(QRgb(0xFFFFFF)));
        QCOMPARE(QApplication::focusWidget(), w->txtCategoryName);
        QVERIFY(stored().isEmpty());
        QCOMPARE(main->refreshes, 0);
        // Any key brings the normal colours back, also one that types nothing.
        QTest::keyClick(w->txtCategoryName, Qt::Key_Left);
        QVERIFY(!w->nameRefused());
        QCOMPARE(w->txtCategoryName->palette().color(QPalette::Base), QColor(QRgb(0xFFFFFF)));
    }

    void nameTakesFortyCharacters()
    {
        QPointer<winNewCategory> w = winNewCategory::create();
        // Typed key by key as a user would; the last five of the 45 are dropped.
        QTest::keyClicks(w->txtCategoryName, QString(45, QLatin1Char('x')));
        QCOMPARE(w->txtCategoryName->text(), QString(40, QLatin1Char('x')));
    }

    void helpChangesNothing()
    {
        fillTree();
        QPointer<winNewCategory> w = winNewCategory::create();
        w->txtCategoryName->setText("Keep");
        modExtra::PopupSetText(w->popCategories, "D");
        w->btnHelp211->click();
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message,
                 QStringLiteral("Every category can hold multiple subcategories and so on.\n"
                                "Leaving MAIN selected, means the new category will be a ROOT category.\n"
                                "If you want the new category to be a subcategory, select the parent category from the list."));
        QCOMPARE(dialogs->shown[0].actionCaption, QStringLiteral("OK"));
        QVERIFY(!dialogs->shown[0].cancelVisible);
        QVERIFY(w);
        QCOMPARE(w->txtCategoryName->text(), QStringLiteral("Keep"));
        QCOMPARE(w->popCategories->currentText(), QStringLiteral("D"));
        QCOMPARE(stored().size(), 6);
    }

    void insertErrorReportedAndClosed()
    {
        // The trigger makes SQLite refuse the INSERT with its constraint code 19, hence "refused
        // (19)" below. Unlike a failed update, a failed insert closes the sheet.
        QVERIFY(db().execute("CREATE TRIGGER refuse BEFORE INSERT ON tblCategories BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        QPointer<winNewCategory> w = winNewCategory::create();
        w->txtCategoryName->setText("New");
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(!w);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("We got an error while trying to add the new category."));
        QCOMPARE(dialogs->shown[0].explanation, QStringLiteral("refused (19)\n\n") + kDeveloper);
        QCOMPARE(dialogs->shown[0].icon, 1);
        QCOMPARE(dialogs->shown[0].title, kProblem);
        QCOMPARE(main->refreshes, 0);
        QVERIFY(stored().isEmpty());
    }

    void cancelWritesNothing()
    {
        QPointer<winNewCategory> w = winNewCategory::create();
        w->txtCategoryName->setText("Never");
        w->OKCancelControl1->LeftButton()->click();
        settle();
        QVERIFY(!w);
        QVERIFY(stored().isEmpty());
        QCOMPARE(main->refreshes, 0);
    }

    void shownModallyOverTheMainWindow()
    {
        QWidget parent;
        parent.show();
        main->parentWidget = &parent;
        QPointer<winNewCategory> w = winNewCategory::instance();
        QCOMPARE(winNewCategory::instance(), w.data());
        // ShowModalWithin blocks until the sheet closes, so the typing is queued beforehand and
        // runs inside the modal loop. Return acts as OK; without it the call would not come back.
        QTimer::singleShot(0, w, [&] {
            QVERIFY(w->isModal() || w->windowModality() == Qt::WindowModal);
            QTest::keyClicks(w->txtCategoryName, "Modal");
            QTest::keyClick(w->txtCategoryName, Qt::Key_Return);
        });
        w->ShowModalWithin(main->widget());
        settle();
        QVERIFY(!w);
        QVERIFY(!winNewCategory::existing());
        QCOMPARE(stored().size(), 1);
        QCOMPARE(stored()[0].name, QStringLiteral("Modal"));
        QCOMPARE(main->refreshes, 1);
    }

    // ---- the modify-category sheet ---------------------------------------------------------

    void modifyLeavesOutItselfAndBelow()
    {
        // B is category 2 and C lies below it. Neither may become B's parent, so both are missing
        // from the list, while A, the present parent, is selected.
        fillTree();
        QPointer<winEditCategory> w = modify(2);
        QCOMPARE(w->windowTitle(), QStringLiteral("Modify Category"));
        QCOMPARE(w->txtCategoryName->text(), QStringLiteral("B"));
        // The name starts out selected, so typing replaces it.
        QCOMPARE(w->txtCategoryName->selectedText(), QStringLiteral("B"));
        QCOMPARE(w->numeCategorieOrig, QStringLiteral("B"));
        QCOMPARE(rows(w->popCategories), (QStringList{"MAIN", "", "A", "D", "O'Neil", "Orphan"}));
        QCOMPARE(w->popCategories->currentText(), QStringLiteral("A"));
        QCOMPARE(w->cmbSyntaxHighlight->currentText(), QStringLiteral("None"));
    }

    void modifyStoresAtOnce_data()
    {
        QTest::addColumn<int>("catID");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("syntax");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("parent");
        QTest::newRow("renamed to the root") << 2 << "Bee" << "MAIN" << "Python" << "Bee" << QVariant();
        QTest::newRow("letter case only is a rename") << 1 << "a" << "MAIN" << "None" << "a" << QVariant();
        // Pressing OK without a change still closes the sheet and rebuilds the tree once, as
        // expectStored demands.
        QTest::newRow("nothing changed") << 3 << "C" << "B" << "None" << "C" << QVariant(2);
        QTest::newRow("moved below another tree") << 3 << " C " << "D" << "SQL" << "C" << QVariant(4);
        // Parent 99 is not in the list, so the sheet opens on MAIN and OK replaces the 99 with
        // NULL.
        QTest::newRow("missing parent becomes a root") << 6 << "Orphan" << "" << "None" << "Orphan" << QVariant();
    }

    void modifyStoresAtOnce()
    {
        QFETCH(int, catID);
        QFETCH(QString, typed);
        QFETCH(QString, location);
        QFETCH(QString, syntax);
        QFETCH(QString, name);
        QFETCH(QVariant, parent);
        fillTree();
        QPointer<winEditCategory> w = modify(catID);
        if (location.isEmpty())
            QCOMPARE(w->popCategories->currentText(), QStringLiteral("MAIN"));
        submit(w, typed, location, syntax);
        QVERIFY(!w);
        expectStored(catID, name, parent, syntax);
    }

    void quotedNameKeepsItsSyntax()
    {
        fillTree();
        QPointer<winEditCategory> w = modify(5);
        QCOMPARE(w->txtCategoryName->text(), QStringLiteral("O'Neil"));
        QCOMPARE(w->cmbSyntaxHighlight->currentText(), QStringLiteral("SQL"));
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(!w);
        const Stored row = storedRow(5);
        // A name typed anew would get the token form instead of the doubled quote.
        QCOMPARE(row.name, QStringLiteral("O''Neil")); // unchanged, so not rewritten
        QCOMPARE(row.syntax, QStringLiteral("SQL"));
    }

    void updateErrorChangesNothing()
    {
        fillTree();
        // Fires only for an UPDATE that sets sID. The name and syntax must then stay as they were
        // too, so the test shows that no part of a refused change is kept.
        QVERIFY(db().execute("CREATE TRIGGER frozen BEFORE UPDATE OF sID ON tblCategories "
                             "BEGIN SELECT RAISE(ABORT, 'frozen'); END"));
        QPointer<winEditCategory> w = modify(2);
        w->txtCategoryName->setText("Bee");
        modExtra::PopupSetText(w->cmbSyntaxHighlight, "SQL");
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(w);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("frozen (19)"));
        QCOMPARE(dialogs->shown[0].explanation, kDeveloper);
        QCOMPARE(dialogs->shown[0].icon, 2);
        QCOMPARE(dialogs->shown[0].title, kProblem);
        QCOMPARE(main->refreshes, 0);
        const Stored row = storedRow(2);
        QCOMPARE(row.name, QStringLiteral("B"));
        QCOMPARE(row.syntax, QStringLiteral("None"));
        QCOMPARE(row.parent, QVariant(1));
        // The sheet still works once the database takes the change.
        QVERIFY(db().execute("DROP TRIGGER frozen"));
        // Nothing is typed again: the open sheet still holds "Bee" from before the refusal.
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(!w);
        QCOMPARE(storedRow(2).name, QStringLiteral("Bee"));
    }

    void circularParentRefused()
    {
        fillTree();
        QPointer<winEditCategory> w = modify(1);
        QVERIFY(!rows(w->popCategories).contains("C"));
        // Offered anyway, as if the tree had changed after the sheet opened.
        w->popCategories->addItem("C", QVariant(qint32(3)));
        // C lies under B and B under A, so making C the parent of A would close a ring 1, 3, 2, 1.
        // The check on OK must catch what the list normally leaves out.
        w->popCategories->setCurrentIndex(w->popCategories->count() - 1);
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(w);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(storedRow(1).parent, QVariant());
        QCOMPARE(main->refreshes, 0);
    }

    void missingCategoryClosesTheSheet()
    {
        fillTree();
        QWidget parent;
        parent.show();
        // No row has CatID 77. The message appears while the sheet is being made, before it is
        // shown.
        QPointer<winEditCategory> w = modify(77);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("This category no longer exists."));
        QCOMPARE(dialogs->shown[0].icon, 1);
        w->ShowModalWithin(&parent); // returns by itself
        settle();
        QVERIFY(!w);
        QCOMPARE(stored().size(), 6);
        QCOMPARE(main->refreshes, 0);
    }

    void categoryDeletedWhileOpen()
    {
        fillTree();
        QPointer<winEditCategory> w = modify(4);
        // The row vanishes behind the open sheet, which notices only on OK. It then reports this
        // and closes, and the five remaining rows show that nothing was inserted in its place.
        QVERIFY(db().execute("DELETE FROM tblCategories WHERE CatID = 4"));
        w->txtCategoryName->setText("Gone");
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(!w);
        QCOMPARE(dialogs->shown.size(), 1);
        QCOMPARE(dialogs->shown[0].message, QStringLiteral("This category no longer exists."));
        QCOMPARE(stored().size(), 5);
        QCOMPARE(main->refreshes, 0);
    }
};

// Supplies main with a QApplication and runs the private slots as tests. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestCategoryWindows)
#include "tst_categorywindows.moc"
