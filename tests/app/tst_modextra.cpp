#include "app/AppVersion.h"
#include "app/modExtra.h"
#include "framework/Dialogs.h"

#include <QtTest>

class TestModExtra : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { AppVersion::resetCurrent(); }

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
        dialogs.messageAnswers << answer;
        QCOMPARE(modExtra::ConfirmaStergere(what), result);
        const fw::MessageDialog &d = dialogs.shown.first();
        QCOMPARE(d.message, message);
        QCOMPARE(d.explanation, explanation);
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
        QTest::newRow("unknown") << 7 << "1.6.91";
    }
    void getAppVersion()
    {
        QFETCH(int, stage);
        QFETCH(QString, text);
        AppVersion::setCurrent({1, 6, 91, stage});
        QCOMPARE(modExtra::GetAppVersion(), text);
    }
};

QTEST_MAIN(TestModExtra)
#include "tst_modextra.moc"
