/*
 * Tests the dialogs, the special folders and the exceptions of the framework. The real dialogs
 * block in a modal event loop, so each test first queues a zero timer whose handler, run inside
 * that loop, inspects the open window and presses a button; the checks on what was seen follow
 * once the call returns. The fake dialogs need no window: while one exists, fw::dialogs() returns
 * it, and it answers from a script and records what it was asked.
 */
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QLabel>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// Named so the captured stack can be checked for it.
[[gnu::noinline]] void raiseNilObject()
{
    // Being noinline keeps this function as a frame of its own on the stack, which the search for
    // its name relies on.
    throw fw::NilObjectException(QStringLiteral("nothing there"));
}

class TestDialogs : public QObject {
    Q_OBJECT
private slots:
    void realMessageShowsPlainTextAndReportsButton()
    {
        fw::MessageDialog d;
        d.message = QStringLiteral("<b>bold?</b>");
        d.explanation = QStringLiteral("<i>x</i>");
        d.cancelVisible = true;
        QStringList labelTexts;
        QList<Qt::TextFormat> formats;
        // Close the modal box from inside its own event loop, pressing Cancel.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            // Takes in every label of the box, however deeply nested, so the format check also
            // covers labels that hold neither of the two texts.
            for (QLabel *l : box->findChildren<QLabel *>()) {
                labelTexts << l->text();
                formats << l->textFormat();
            }
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QLatin1String("Cancel"))
                    b->click();
        });
        QCOMPARE(fw::QtDialogs().showMessage(d), QStringLiteral("Cancel"));
        QVERIFY(labelTexts.contains(QStringLiteral("<b>bold?</b>")));
        QVERIFY(labelTexts.contains(QStringLiteral("<i>x</i>")));
        // QLabel::text() returns the source string even for rich text, so the text checks alone
        // would pass with the tags rendered; the format shows that they appear as typed.
        for (Qt::TextFormat f : formats)
            QCOMPARE(f, Qt::PlainText);
    }

    void realFolderDialogShowsItsTextsAndReturnsTheChoice()
    {
        QTemporaryDir dir;
        // The folder to be chosen has to exist before the dialog opens, since the handler selects
        // it by path.
        QDir(dir.path()).mkpath(QStringLiteral("inner"));
        fw::FolderDialog d;
        d.title = QStringLiteral("Pick a folder");
        d.prompt = QStringLiteral("<b>Where</b> should it go?");
        d.actionCaption = QStringLiteral("Select");
        d.initialFolder = dir.path();
        QString title, prompt, accept, start;
        QTimer::singleShot(0, [&] {
            QWidget *frame = QApplication::activeModalWidget();
            QVERIFY(frame);
            // Whatever fails below, the dialog never stays open.
            auto closeAnyway = qScopeGuard([frame] { if (frame->isVisible()) frame->close(); });
            title = frame->windowTitle();
            // Direct children only: the file dialog inside the frame has labels of its own, which
            // a recursive search could return instead of the prompt.
            auto *label = frame->findChild<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
            QVERIFY(label);
            QCOMPARE(label->textFormat(), Qt::PlainText);
            prompt = label->text();
            auto *chooser = frame->findChild<QFileDialog *>();
            QVERIFY(chooser);
            start = chooser->directory().absolutePath();
            auto *box = chooser->findChild<QDialogButtonBox *>();
            QVERIFY(box);
            // Found by its standard role, not by its caption, because the caption is what the test
            // compares with actionCaption.
            QPushButton *choose = box->button(QDialogButtonBox::Open);
            QVERIFY(choose);
            accept = choose->text();
            chooser->selectFile(dir.filePath(QStringLiteral("inner")));
            choose->click();
        });
        const QString chosen = fw::QtDialogs().selectFolder(d);
        QCOMPARE(title, d.title);
        QCOMPARE(prompt, d.prompt);
        QCOMPARE(accept, d.actionCaption);
        QCOMPARE(start, dir.path());
        // The result is the selected subfolder, not the initial folder the dialog started in.
        QCOMPARE(chosen, dir.filePath(QStringLiteral("inner")));
    }

    void fakeAnswersFromScriptThenDefault()
    {
        fw::FakeDialogs fake;
        // One scripted answer for two calls: the first call uses up Cancel, the second finds the
        // script empty and gets the action caption, Delete.
        fake.messageAnswers << QStringLiteral("Cancel");
        fw::MessageDialog d;
        d.actionCaption = QStringLiteral("Delete");
        QCOMPARE(fw::dialogs().showMessage(d), QStringLiteral("Cancel"));
        QCOMPARE(fw::dialogs().showMessage(d), QStringLiteral("Delete"));
        QCOMPARE(fake.shown.size(), 2);
        fw::FolderDialog folder;
        folder.title = QStringLiteral("Pick");
        QCOMPARE(fw::dialogs().selectFolder(folder), QString());
        QCOMPARE(fake.folderDialogs.size(), 1);
        {
            // Fakes nest: the newest one answers, and its destruction at the end of the block puts
            // the outer one back.
            fw::FakeDialogs inner;
            QVERIFY(&fw::dialogs() == &inner);
        }
        QVERIFY(&fw::dialogs() == &fake);
    }

    void specialFolderOverride()
    {
        QTemporaryDir dir;
        fw::setSpecialFolder(fw::SpecialFolder::Documents, dir.path());
        QCOMPARE(fw::specialFolder(fw::SpecialFolder::Documents), dir.path());
        // An empty path removes the override. The real folder differs between machines, so the
        // check after it only asks that the temporary path is gone.
        fw::setSpecialFolder(fw::SpecialFolder::Documents, {});
        QVERIFY(fw::specialFolder(fw::SpecialFolder::Documents) != dir.path());
    }

    void exceptionCarriesClassNameAndStack()
    {
        try {
            raiseNilObject();
        } catch (const std::exception &e) {
            QCOMPARE(fw::exceptionClassName(e), QStringLiteral("NilObjectException"));
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("nothing there"));
            // The cast is reached only after the class name has matched, as a failed QCOMPARE
            // returns from the test.
            const auto &stack = static_cast<const fw::Exception &>(e).stack();
            QVERIFY(!stack.isEmpty());
            QVERIFY2(stack.join(QLatin1Char('\n')).contains(QStringLiteral("raiseNilObject")),
                     qPrintable(stack.join(QLatin1Char('\n'))));
        }
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
