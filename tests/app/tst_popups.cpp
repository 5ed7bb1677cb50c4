// The category and syntax pop-ups, filled from a real encrypted database and from real
// definition files in stand-in Resources and Documents folders.

#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

namespace {

// Builds a small definition with one context that matches "k". Its Contexts() therefore holds one
// entry, while a definition written without contexts holds none, which lets a test tell two files
// of the same name apart.
QString definitionText(const QString &name)
{
    return QStringLiteral("<highlightDefinition version=\"1.2\"><name>%1</name>"
                          "<contexts><highlightContext name=\"k\"><entryRegEx>k</entryRegEx></highlightContext>"
                          "</contexts></highlightDefinition>")
        .arg(name);
}

// A failed open marks the test as failed but returns only from this helper, so the caller runs on.
void write(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QStringList rows(const QComboBox &popup)
{
    QStringList out;
    for (int i = 0; i < popup.count(); ++i)
        out << popup.itemText(i);
    return out;
}

// A row whose tag holds no definition, such as "None", gives a null pointer here, so callers check
// the result before they use it.
std::shared_ptr<HighlightDefinition> definitionAt(const QComboBox &popup, int row)
{
    return popup.itemData(row).value<std::shared_ptr<HighlightDefinition>>();
}

} // namespace

// Each test gets its own temporary folder, recorded dialogs and quit count. The special folders,
// the quit handler and the database in modBazaDeDate are global, so init() points them at this
// test and cleanup() puts them back. Without that, one test's files or categories would reach the
// next.
class TestPopups : public QObject {
    Q_OBJECT

    std::optional<QTemporaryDir> dir;
    // Optional so that init() can make a new recorder for each test and cleanup() can end it at a
    // chosen moment.
    std::optional<fw::FakeDialogs> dialogs;
    int quits = 0;

    QString resources() const { return dir->filePath("Resources"); }
    QString userFolder() const { return dir->filePath("Documents/Kolvane"); }

private slots:
    void init()
    {
        // The folder comes first because resources() and userFolder() build their paths from it.
        dir.emplace();
        dialogs.emplace();
        quits = 0;
        // A quit is only counted, so the test process goes on and can check what happened. The
        // handler holds this object, which is why cleanup() replaces it with an empty one.
        quitHook::setQuitHandler([this] { ++quits; });
        QDir().mkpath(resources());
        QDir().mkpath(userFolder());
        fw::setSpecialFolder(fw::SpecialFolder::Resources, resources());
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir->filePath("Documents"));
    }

    void cleanup()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        quitHook::setQuitHandler({});
        // The database is closed while its object and its file still exist; the pointers are
        // dropped next, and the folder with the file goes last.
        modBazaDeDate::DBClose();
        modBazaDeDate::KolvaneDB.reset();
        modBazaDeDate::rs.reset();
        dialogs.reset();
        dir.reset();
    }

    void loadSyntaxes()
    {
        // Written out of name order; read in name order.
        write(resources() + "/b.lst", definitionText("Bravo"));
        // The upper-case ending here and the mixed-case one of mine.Lst must both load: the ending
        // is matched without regard to case.
        write(resources() + "/A.LST", definitionText("Alpha"));
        // The root element is never closed, so this is not well-formed XML.
        write(resources() + "/broken.lst", "<highlightDefinition><name>Broken</name>");
        write(resources() + "/newer.lst", "<highlightDefinition version=\"2\"><name>Newer</name></highlightDefinition>");
        write(resources() + "/notes.txt", definitionText("Not a definition file"));
        // A folder with a definition file's ending passes the name filter but cannot be read as a
        // file. It is the one entry here that the user is told about.
        QDir().mkpath(resources() + "/folder.lst");
        write(userFolder() + "/mine.Lst", definitionText("Mine"));
        // Shares its name with the bundled b.lst but has no contexts. Both must stay in the list,
        // and the context count shows which is which.
        write(userFolder() + "/another.lst", "<highlightDefinition><name>Bravo</name></highlightDefinition>");

        QComboBox popup;
        // A row with a tag of its own, to show that loading clears the pop-up before filling it.
        popup.addItem("old row", 7);
        modExtra::LoadSyntaxes(&popup);
        QCOMPARE(rows(popup), (QStringList{"None", "Alpha", "Bravo", "Bravo", "Mine"}));
        QCOMPARE(popup.currentIndex(), 0);
        // "None" carries no tag, which sets it apart from a row with a definition.
        QVERIFY(!popup.itemData(0).isValid());
        for (int row = 1; row < popup.count(); ++row) {
            const auto definition = definitionAt(popup, row);
            QVERIFY(definition);
            QCOMPARE(QString::fromStdU32String(definition->Name), popup.itemText(row));
        }
        // The bundled Bravo comes before the user's.
        QCOMPARE(definitionAt(popup, 2)->Contexts().size(), size_t(1));
        QCOMPARE(definitionAt(popup, 3)->Contexts().size(), size_t(0));

        // The files left out are named with the reason, in name order.
        const auto told = [this] {
            // Keeps the text after the last slash, because the temporary folder's path differs on
            // each run: "<folder>/folder.lst was not loaded: ..." becomes "folder.lst was not
            // loaded: ...".
            QStringList out;
            for (const fw::MessageDialog &d : dialogs->shown)
                out << d.message.mid(d.message.lastIndexOf(QLatin1Char('/')) + 1);
            return out;
        };
        // The file that cannot be read is named; the ones the format rejects are left out quietly.
        const QStringList refused{"folder.lst was not loaded: not a regular file."};
        QCOMPARE(told(), refused);

        // Unchanged files are not read again (nor told again): a second pop-up shares the
        // loaded definitions.
        QComboBox other;
        modExtra::LoadSyntaxes(&other);
        QCOMPARE(rows(other), rows(popup));
        QCOMPARE(told(), refused);
        // Compares the pointers, not the contents: both pop-ups must hold the very same object,
        // which a second reading of the file would not give.
        QCOMPARE(definitionAt(other, 1), definitionAt(popup, 1));
        // The tag is found again by the pop-up helper.
        modExtra::SetPopupMenuSelection(&popup, popup.itemData(4));
        // Loading left row 0 current, so index 4 ("Mine") can only come from the helper finding
        // the tag.
        QCOMPARE(popup.currentIndex(), 4);
    }

    void loadSyntaxesWithoutFolders()
    {
        write(resources() + "/a.lst", definitionText("Alpha"));
        // Only the user's folder goes; the bundled definitions must still load without it.
        QVERIFY(QDir(userFolder()).removeRecursively());
        QComboBox popup;
        modExtra::LoadSyntaxes(&popup);
        QCOMPARE(rows(popup), (QStringList{"None", "Alpha"}));

        // This path was never created. The same pop-up is filled again, so "Alpha" from the first
        // load must also disappear.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, dir->filePath("missing"));
        modExtra::LoadSyntaxes(&popup);
        QCOMPARE(rows(popup), QStringList{"None"});
        QCOMPARE(popup.currentIndex(), 0);
    }

    void loadSyntaxesOfTheBundle()
    {
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
        QComboBox popup;
        modExtra::LoadSyntaxes(&popup);
        // "None" plus 16 bundled definitions; the user's folder is empty here. The number has to
        // follow when a definition is added to or removed from the resources.
        QCOMPARE(popup.count(), 17);
        QVERIFY(rows(popup).contains("C++"));
    }

    void loadCategories()
    {
        modBazaDeDate::DBInit(dir->path());
        Database &db = *modBazaDeDate::KolvaneDB;
        QVERIFY(db.isConnected());

        QComboBox popup;
        popup.addItem("kept", 99);
        popup.setCurrentIndex(0);
        // No categories: the pop-up stays as it was.
        modExtra::LoadCategories(&popup);
        QCOMPARE(rows(popup), QStringList{"kept"});
        QCOMPARE(popup.currentIndex(), 0);

        // The names are bound as parameters, so "don''t" is stored with both quotes and must be
        // shown with one. In the last name, the text between "it" and the final "s" stands for an
        // apostrophe, giving "it's". Inserted into an empty table, the five rows get the IDs 1 to
        // 5.
        for (const char *name : {"beta", "Alpha", "don''t", "Zeta", "itsafe-single_quotess"})
            QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES (?, NULL)", {QString::fromUtf8(name)}));
        // Filed under ID 1, "beta", and given ID 6 itself.
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('Sub', 1)"));
        modExtra::LoadCategories(&popup);
        // Sorted by the stored names, shown in display form; sub-categories in the same list.
        QCOMPARE(rows(popup), (QStringList{"Alpha", "Sub", "Zeta", "beta", "don't", "it's"}));
        QList<QVariant> tags;
        for (int i = 0; i < popup.count(); ++i)
            tags << popup.itemData(i);
        // The tags are the row IDs in display order: Alpha was inserted second, Sub sixth, Zeta
        // fourth, beta first. Capitals sort before small letters, so Zeta comes ahead of beta.
        QCOMPARE(tags, (QList<QVariant>{qint32(2), qint32(6), qint32(4), qint32(1), qint32(3), qint32(5)}));
        // Variants holding different integer types can compare equal, so the comparison above
        // would not notice a change of the tag's type.
        QCOMPARE(popup.itemData(0).typeId(), QMetaType::Int);
        QCOMPARE(popup.currentIndex(), 0);
        QCOMPARE(quits, 0);
        QVERIFY(dialogs->shown.isEmpty());
    }

    void loadCategoriesAfterFailedConnect()
    {
        modBazaDeDate::DBInit(dir->path());
        Database &db = *modBazaDeDate::KolvaneDB;
        // With a category stored, an unchanged pop-up cannot be put down to an empty table.
        QVERIFY(db.execute("INSERT INTO tblCategories (Name, sID) VALUES ('One', NULL)"));
        db.close();
        // The file was made with another key, so opening it again through this same object fails.
        db.encryptionKey = "wrong key";

        QComboBox popup;
        popup.addItem("kept", 99);
        modExtra::LoadCategories(&popup);
        QCOMPARE(quits, 1);
        QCOMPARE(rows(popup), QStringList{"kept"});
        QCOMPARE(dialogs->shown.size(), 1);
        const fw::MessageDialog &m = dialogs->shown.first();
        QCOMPARE(m.icon, 1);
        QCOMPARE(m.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(m.message, QStringLiteral("We got an error while loading the categories."));
        // The explanation carries the error text and code still held by the database object, so
        // they are compared before anything else uses it.
        QCOMPARE(m.explanation, db.errorMessage() + " (" + QString::number(db.errorCode()) + ")\n\n"
                                    + "Please send this error message to the developer.");
    }
};

QTEST_MAIN(TestPopups)
#include "tst_popups.moc"
