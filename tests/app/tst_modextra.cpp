/*
 * Checks the modExtra helpers and the two file type filters: message and confirmation boxes, the
 * version text, combo box lookups, window placement and label fonts. Data-driven tests get their
 * rows from the function of the same name ending in _data, and QFETCH must use the column's exact
 * name and type. Fakes stand in for dialogs and the desktop and have to exist before the helper
 * runs; the dialog fake is given its answers first and afterwards asked what was shown. The
 * application version set by one test is global, so it is put back after each run.
 */
#include "app/AppVersion.h"
#include "app/FileTypes.h"
#include "app/modExtra.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Rows "Alpha" (tag 10), "Beta" (tag "b"), "Gamma" (no tag), "Delta" (tag 10 again).
void fill(QComboBox &popup)
{
    popup.addItem(QStringLiteral("Alpha"), 10);
    popup.addItem(QStringLiteral("Beta"), QStringLiteral("b"));
    popup.addItem(QStringLiteral("Gamma"));
    popup.addItem(QStringLiteral("Delta"), 10);
    // Adding the first row to an empty combo box selects it, so the selection is taken back to
    // none here. Tests that need another starting row set it after calling fill().
    popup.setCurrentIndex(-1);
}
} // namespace

class TestModExtra : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs this after each data row, not just after each function, so the stage set by one
    // row of getAppVersion() cannot reach the next test.
    void cleanup() { AppVersion::resetCurrent(); }

    // Icon 0 passes the explanation through unchanged, even when it is empty. Icons 1 and 2 add
    // the request to send the error: alone when there is no explanation, otherwise after a blank
    // line.
    void msgBoxExtra_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<QString>("shown");
        const QString send = QStringLiteral("Please send this error message to the developer.");
        QTest::newRow("note, empty") << 0 << QString() << QString();
        QTest::newRow("note, text") << 0 << QStringLiteral("Disk full") << QStringLiteral("Disk full");
        QTest::newRow("caution, empty") << 1 << QString() << send;
        QTest::newRow("caution, text") << 1 << QStringLiteral("Disk full") << QStringLiteral("Disk full\n\n") + send;
        QTest::newRow("stop, empty") << 2 << QString() << send;
        QTest::newRow("stop, text") << 2 << QStringLiteral("x (5)") << QStringLiteral("x (5)\n\n") + send;
    }
    void msgBoxExtra()
    {
        QFETCH(int, icon);
        QFETCH(QString, explanation);
        QFETCH(QString, shown);
        fw::FakeDialogs dialogs;
        modExtra::MsgBoxExtra(QStringLiteral("Something failed"), explanation, icon, QStringLiteral("Houston we have a problem..."));
        // QCOMPARE leaves the function on failure, so first() below is reached only when exactly
        // one dialog was recorded.
        QCOMPARE(dialogs.shown.size(), 1);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.icon, icon);
        QCOMPARE(d.title, QStringLiteral("Houston we have a problem..."));
        QCOMPARE(d.message, QStringLiteral("Something failed"));
        QCOMPARE(d.explanation, shown);
        QCOMPARE(d.actionCaption, QStringLiteral("OK"));
        QVERIFY(!d.cancelVisible);
        QVERIFY(!d.alternateVisible);
    }

    // The kind is compared without regard to case and appears in capitals in the message. Only a
    // category gets the longer warning about its subcategories and snippets.
    void confirmaStergere_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("explanation");
        QTest::addColumn<bool>("result");
        const QString catWarning = QStringLiteral("THIS ACTION CANNOT BE UNDONE AND IT WILL DELETE ALL THE SUBCATEGORIES (IF ANY) AND THE SNIPPETS CONTAINED!");
        const QString plain = QStringLiteral("This action cannot be undone.");
        QTest::newRow("snippet, delete") << "Snippet" << "Delete" << "ARE YOU SURE YOU WANT TO DELETE THE SELECTED SNIPPET?" << plain << true;
        QTest::newRow("snippet, cancel") << "Snippet" << "Cancel" << "ARE YOU SURE YOU WANT TO DELETE THE SELECTED SNIPPET?" << plain << false;
        // The empty answer stands for a dialog closed without a button. It must count as a
        // refusal, just like Cancel.
        QTest::newRow("snippet, closed") << "Snippet" << "" << "ARE YOU SURE YOU WANT TO DELETE THE SELECTED SNIPPET?" << plain << false;
        QTest::newRow("category") << "category" << "Delete" << "ARE YOU SURE YOU WANT TO DELETE THE SELECTED CATEGORY?" << catWarning << true;
        QTest::newRow("CaTeGoRy, cancel") << "CaTeGoRy" << "Cancel" << "ARE YOU SURE YOU WANT TO DELETE THE SELECTED CATEGORY?" << catWarning << false;
    }
    void confirmaStergere()
    {
        QFETCH(QString, what);
        QFETCH(QString, answer);
        QFETCH(QString, message);
        QFETCH(QString, explanation);
        QFETCH(bool, result);
        fw::FakeDialogs dialogs;
        // The answer has to be queued before the call, since ConfirmaStergere() returns its result
        // from the same call that shows the dialog.
        dialogs.messageAnswers << answer;
        QCOMPARE(modExtra::ConfirmaStergere(what), result);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.message, message);
        QCOMPARE(d.explanation, explanation);
        // Icon 1 is also the caution icon of MsgBoxExtra(), but here the explanation stays free of
        // the request to contact the developer.
        QCOMPARE(d.icon, 1);
        QCOMPARE(d.title, QString());
        QCOMPARE(d.actionCaption, QStringLiteral("Delete"));
        QCOMPARE(d.cancelCaption, QStringLiteral("Cancel"));
        QVERIFY(d.cancelVisible);
        QVERIFY(!d.alternateVisible);
    }

    void getAppVersion_data()
    {
        QTest::addColumn<int>("stage");
        QTest::addColumn<QString>("text");
        QTest::newRow("development") << 0 << "1.6.91 (Development Build)";
        QTest::newRow("alpha") << 1 << "1.6.91 (Alpha Build)";
        QTest::newRow("beta") << 2 << "1.6.91 (Beta Build)";
        QTest::newRow("final") << 3 << "1.6.91";
        // A stage outside 0 to 3 gives the bare number, the same text as a final build.
        QTest::newRow("unknown") << 7 << "1.6.91";
    }
    void getAppVersion()
    {
        QFETCH(int, stage);
        QFETCH(QString, text);
        AppVersion::setCurrent({1, 6, 91, stage});
        QCOMPARE(modExtra::GetAppVersion(), text);
    }

    void popupSetText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selected");
        QTest::newRow("exact") << "Beta" << 1;
        QTest::newRow("other case") << "gAMMA" << 2;
        // Nothing is selected beforehand, so -1 here means that a failed lookup left the selection
        // alone instead of falling back to row 0.
        QTest::newRow("no match keeps selection") << "Epsilon" << -1;
        QTest::newRow("empty text") << "" << -1;
    }
    void popupSetText()
    {
        QFETCH(QString, text);
        QFETCH(int, selected);
        QComboBox popup;
        fill(popup);
        // The spy is created after fill(), so the index changes made while filling are not
        // counted.
        QSignalSpy changed(&popup, &QComboBox::currentIndexChanged);
        modExtra::PopupSetText(&popup, text);
        QCOMPARE(popup.currentIndex(), selected);
        // A match must change the index exactly once; without a match no signal may be sent at
        // all.
        QCOMPARE(changed.size(), selected < 0 ? 0 : 1);
    }

    void removePopupMenuItem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QStringList>("left");
        const QStringList all{"Alpha", "Beta", "Gamma", "Delta"};
        QTest::newRow("text, other case") << QVariant(QStringLiteral("BETA")) << QStringList{"Alpha", "Gamma", "Delta"};
        QTest::newRow("no match") << QVariant(QStringLiteral("Zeta")) << all;
        // 10 is the tag of Alpha and Delta, yet all rows stay: removal compares the row text and
        // not the tag.
        QTest::newRow("number as text") << QVariant(10) << all;
    }
    void removePopupMenuItem()
    {
        QFETCH(QVariant, value);
        QFETCH(QStringList, left);
        QComboBox popup;
        fill(popup);
        // With this fifth row "BETA" matches twice, at rows 1 and 4. Row 1 goes and this one
        // stays, which is why it is added to the expected list in every case.
        popup.addItem(QStringLiteral("beta")); // only the first match goes
        left << QStringLiteral("beta");
        modExtra::RemovePopupMenuItem(&popup, value);
        QStringList texts;
        for (int i = 0; i < popup.count(); ++i)
            texts << popup.itemText(i);
        QCOMPARE(texts, left);
    }

    // Unlike PopupSetText() and RemovePopupMenuItem(), this lookup goes by tag, and a failed one
    // selects row 0 instead of keeping the selection.
    void setPopupMenuSelection_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("selected");
        QTest::newRow("number, first of two") << QVariant(10) << 0;
        QTest::newRow("number of another type") << QVariant(qint64(10)) << 0;
        QTest::newRow("text, other case") << QVariant(QStringLiteral("B")) << 1;
        QTest::newRow("no match selects row 0") << QVariant(99) << 0;
        // Gamma is the text of row 2, which has no tag. A comparison by text would give 2, so the
        // expected 0 shows the fallback.
        QTest::newRow("row text is not a tag") << QVariant(QStringLiteral("Gamma")) << 0;
    }
    void setPopupMenuSelection()
    {
        QFETCH(QVariant, value);
        QFETCH(int, selected);
        QComboBox popup;
        fill(popup);
        // Starting at row 3 makes a result of 0 a real change. Row 3 also carries tag 10, so for
        // that value the current row gets no preference over an earlier one.
        popup.setCurrentIndex(3);
        modExtra::SetPopupMenuSelection(&popup, value);
        QCOMPARE(popup.currentIndex(), selected);
    }

    void setPopupMenuSelectionMatchesObjectTags()
    {
        // The tags are pointers to these two objects, so they are compared by identity. The match
        // is expected at row 2, where the fallback to row 0 could not pass for it.
        QObject a, b;
        QComboBox popup;
        popup.addItem(QStringLiteral("None"));
        popup.addItem(QStringLiteral("A"), QVariant::fromValue(&a));
        popup.addItem(QStringLiteral("B"), QVariant::fromValue(&b));
        modExtra::SetPopupMenuSelection(&popup, QVariant::fromValue(&b));
        QCOMPARE(popup.currentIndex(), 2);
    }

    void setPosAndWindowToBottomRight()
    {
        fw::FakeDesktop desktop;
        desktop.screen = QSize(1440, 900);
        QWidget w;
        modExtra::SetPos(&w, 40, 30, 300, 200); // top before left
        QCOMPARE(w.geometry(), QRect(30, 40, 300, 200));
        modExtra::WindowToBottomRight(&w);
        // The size is kept and a margin of 25 is left at the right and 45 at the bottom: 1440 -
        // 300 - 25 = 1115 and 900 - 200 - 45 = 655.
        QCOMPARE(w.geometry(), QRect(1115, 655, 300, 200));
    }

    // Sizes are in pixels: 12 for an ordinary label, 13 for a bold one, 11 for one with word wrap.
    // The labels are children of the window and are deleted with it.
    void standardizeLabelsTextSize()
    {
        QWidget window;
        auto *plain = new QLabel(QStringLiteral("plain"), &window);
        auto *bold = new QLabel(QStringLiteral("bold"), &window);
        QFont f = bold->font();
        f.setBold(true);
        bold->setFont(f);
        auto *wrapped = new QLabel(QStringLiteral("several lines"), &window);
        wrapped->setWordWrap(true);
        wrapped->setFont(f); // word wrap wins over bold
        // This label sits one level deeper, inside a child widget, so a pass over the direct
        // children alone would miss it.
        auto *inner = new QLabel(QStringLiteral("inside"), new QWidget(&window));
        modExtra::StandardizeLabelsTextSize(&window);
        QCOMPARE(plain->font().pixelSize(), 12);
        QCOMPARE(bold->font().pixelSize(), 13);
        QCOMPARE(wrapped->font().pixelSize(), 11);
        QCOMPARE(inner->font().pixelSize(), 12);
        // Only the size may change; the bold style has to survive the new font.
        QVERIFY(bold->font().bold());
    }

    // The text filter looks at what follows the last dot of the file name, in any case:
    // "a.tar.xml" counts as xml.
    void fileTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("text");
        QTest::newRow("notes.txt") << "/home/u/notes.txt" << true;
        QTest::newRow("run.sh") << "/tmp/run.sh" << true;
        QTest::newRow("upper case") << "/tmp/MAIN.CPP" << true;
        QTest::newRow("last of several dots") << "/tmp/a.tar.xml" << true;
        QTest::newRow("notes.md") << "/home/u/notes.md" << false;
        QTest::newRow("no extension") << "/home/u/Makefile" << false;
        // The dot belongs to the folder, so the file itself has no extension and is refused.
        QTest::newRow("extension as folder") << "/home/u.txt/readme" << false;
    }
    void fileTypes()
    {
        QFETCH(QString, path);
        QFETCH(bool, text);
        QCOMPARE(FileTypes1::accepts(path), text);
        // The second filter takes each of these paths, including those the first one refuses.
        QVERIFY(FileTypes2::accepts(path));
    }

    void fileTypeSets()
    {
        QCOMPARE(FileTypes1::All(), QStringLiteral("text/plain;"));
        QCOMPARE(FileTypes2::All(), QStringLiteral("special/any;"));
    }
};

QTEST_MAIN(TestModExtra)
#include "tst_modextra.moc"
