// A scripted input device for a started program, loaded by Qt as a generic plugin
// (QT_PLUGIN_PATH and QT_QPA_GENERIC_PLUGINS=kolvanedriver): once the main window lists a
// snippet it clicks the first row as the user would, then prints the texts of the main
// window's pop-ups on standard output whenever they change ("pop-ups: a|b|..."). A message
// box is printed ("message: text") and answered with its default button. With
// KOLVANE_DRIVER_SHIFT=1 in the environment the Shift key is down from the start on, as when
// the user holds it while the program starts. With KOLVANE_DRIVER_KEEP_MESSAGES=1 a message
// box is printed once and left open.

#include <QApplication>
#include <QComboBox>
#include <QGenericPlugin>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

namespace {

QWidget *shownMainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && qstrcmp(window->metaObject()->className(), "winMain") == 0)
            return window;
    return nullptr;
}

class Driver : public QObject {
public:
    Driver()
    {
        // Made while the application is: the key is down before the program looks at it.
        if (qEnvironmentVariableIntValue("KOLVANE_DRIVER_SHIFT") == 1)
            qt_handleKeyEvent(nullptr, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
        // The program is still being made: look for its window from the event loop.
        connect(&timer_, &QTimer::timeout, this, &Driver::step);
        timer_.start(50);
    }

private:
    void step()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QMessageBox *>(top);
            if (!box || !box->isVisible() || !box->defaultButton())
                continue;
            if (printedBoxes_.contains(box))
                continue;
            std::printf("message: %s\n", qPrintable(box->text()));
            std::fflush(stdout);
            if (qEnvironmentVariableIntValue("KOLVANE_DRIVER_KEEP_MESSAGES") == 1) {
                printedBoxes_ << box;
                continue;
            }
            box->defaultButton()->click();
            return;
        }
        QWidget *window = shownMainWindow();
        if (!window)
            return;
        if (!clicked_) {
            for (QTreeWidget *list : window->findChildren<QTreeWidget *>()) {
                if (qstrcmp(list->metaObject()->className(), "SnippetListbox") != 0 || list->topLevelItemCount() == 0)
                    continue;
                const QRect row = list->visualItemRect(list->topLevelItem(0));
                if (row.isEmpty())
                    return;
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
                clicked_ = true;
            }
            return;
        }
        QStringList texts;
        for (QComboBox *popup : window->findChildren<QComboBox *>())
            texts << popup->currentText();
        if (texts == printed_)
            return;
        printed_ = texts;
        std::printf("pop-ups: %s\n", qPrintable(texts.join(u'|')));
        std::fflush(stdout);
    }

    QTimer timer_;
    bool clicked_ = false;
    QStringList printed_;
    QList<QPointer<QMessageBox>> printedBoxes_;
};

} // namespace

class ProgramDriverPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "ProgramDriver.json")
public:
    QObject *create(const QString &, const QString &) override { return new Driver; }
};

#include "ProgramDriver.moc"
