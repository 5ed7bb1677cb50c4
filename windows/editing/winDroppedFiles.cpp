/*
 * Imports a list of files as snippets under one category and syntax. OK checks the choice and
 * starts a cooperative thread whose body is importFiles; that body takes paths from
 * modExtra::arDroppedFiles, inserts and commits each file, and yields so the window stays
 * responsive. The position stored_ and the list skipped_ live in the window, so they outlast a run
 * that stops on a failed insert. Closing first stops a running import and then empties the path
 * list.
 */
#include "windows/editing/winDroppedFiles.h"

#include "app/FileText.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "controls/IntelliCanvas.h"
#include "controls/OKCancelControl.h"
#include "framework/CooperativeThread.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>

namespace {

// The guarded pointer becomes null when the window is destroyed, which is how instance knows to
// make a new one.
QPointer<winDroppedFiles> &current()
{
    static QPointer<winDroppedFiles> window;
    return window;
}

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

// Holds a plain reference to the window, so it must not outlive it. The window owns it and
// releases it in its destructor.
class winDroppedFiles::Import : public fw::CooperativeThread {
public:
    explicit Import(winDroppedFiles &window) : window_(window) {}
    ~Import() override { Kill(); }

protected:
    void Event_Run() override { window_.importFiles(); }

private:
    winDroppedFiles &window_;
};

winDroppedFiles *winDroppedFiles::instance()
{
    if (!current()) {
        // The pointer is stored before Open runs, so code reached from Open already finds this
        // window through existing.
        current() = new winDroppedFiles;
        current()->Open();
    }
    return current();
}

winDroppedFiles *winDroppedFiles::existing()
{
    return current();
}

// The explanatory label is a child of the canvas, so the canvas has to be created first. The
// import object is made here but starts only with OK.
winDroppedFiles::winDroppedFiles()
    : fw::Window(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      IntelliCanvas1(new IntelliCanvas(this)),
      Label1(plainLabel(QStringLiteral("Kolvane has detected that you want to save multiple source-code files as "
                                       "snippets. To simplify the process, please select in which category you want "
                                       "to place your snippets and what type of syntax should I apply to them."),
                        IntelliCanvas1)),
      Label2(plainLabel(QStringLiteral("Category:"), this)),
      Label3(plainLabel(QStringLiteral("Syntax:"), this)),
      popCategories(new QComboBox(this)),
      popSyntaxes(new QComboBox(this)),
      OKCancelControl1(new OKCancelControl(this)),
      import_(std::make_unique<Import>(*this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Multiple files operation"));
    setFixedSize(441, 200);

    controls().add(IntelliCanvas1, QStringLiteral("IntelliCanvas1"), {0, 0, 441, 70});
    controls().add(Label1, QStringLiteral("Label1"), {20, 6, 401, 60}); // three lines of the default font
    controls().add(Label2, QStringLiteral("Label2"), {20, 82, 100, 20});
    controls().add(Label3, QStringLiteral("Label3"), {231, 82, 100, 20});
    controls().add(popCategories, QStringLiteral("popCategories"), {20, 114, 190, 20});
    controls().add(popSyntaxes, QStringLiteral("popSyntaxes"), {231, 114, 190, 20});
    controls().add(OKCancelControl1, QStringLiteral("OKCancelControl1"), {229, 146, 212, 54});

    Label1->setWordWrap(true);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    IntelliCanvas1->Theme = 10;
    IntelliCanvas1->Gradient = false;
    IntelliCanvas1->BackColor1 = 0xF5F6F7;
    IntelliCanvas1->BorderColor = 0xE2E3E4;
    IntelliCanvas1->BottomBorder = true;
    IntelliCanvas1->setFocusPolicy(Qt::NoFocus);
    setTabOrder(popCategories, popSyntaxes);

    connect(OKCancelControl1, &OKCancelControl::OKButtonClicked, this,
            fw::guard([this] { OKCancelControl1_OKButtonClicked(); }));
    connect(OKCancelControl1, &OKCancelControl::CancelButtonClicked, this,
            fw::guard([this] { OKCancelControl1_CancelButtonClicked(); }));
}

winDroppedFiles::~winDroppedFiles()
{
    // Its body works on this window's members.
    import_.reset();
}

void winDroppedFiles::Event_Open()
{
    modExtra::LoadCategories(popCategories);
    modExtra::LoadSyntaxes(popSyntaxes);
}

// At the end of a run importFiles calls close itself. That call comes from inside the cooperative
// thread, so the kill is left out there and the body can finish.
void winDroppedFiles::closeEvent(QCloseEvent *event)
{
    // Closed while importing: the import stops between two files.
    if (!fw::insideCooperativeThread())
        import_->Kill();
    // Emptied after the kill, because a running import still indexes into this list.
    modExtra::arDroppedFiles.clear();
    event->accept();
}

bool winDroppedFiles::importing() const
{
    return import_->State() == fw::CooperativeThread::Running;
}

// These lines share a list with the files importFiles cannot read, so one message reports both.
void winDroppedFiles::leaveOut(const QStringList &lines)
{
    skipped_ << lines;
}

void winDroppedFiles::OKCancelControl1_OKButtonClicked()
{
    // A second click during an import must not start the body again over the same position.
    if (importing())
        return;
    // Without a category the snippets would have none to belong to: store nothing.
    const QVariant category = popCategories->currentData();
    // A row without a tag, such as a separator, counts as no choice, just like an empty selection.
    if (popCategories->currentIndex() < 0 || !category.isValid()) {
        popCategories->setFocus();
        return;
    }
    if (!modBazaDeDate::KolvaneDB)
        throw fw::NilObjectException(QStringLiteral("The database connection does not exist."));
    import_->Run();
}

void winDroppedFiles::importFiles()
{
    // Both read once: the pop-ups stay usable while the import yields between files.
    const QVariant category = popCategories->currentData();
    const QString syntax = popSyntaxes->currentText();
    if (!modBazaDeDate::KolvaneDB)
        throw fw::NilObjectException(QStringLiteral("The database connection does not exist."));
    Database &db = *modBazaDeDate::KolvaneDB;

    // The position is a member and advances only after a file was stored or skipped. If the third
    // of five inserts fails, stored_ stays 2, and the next OK resumes at that file without
    // inserting the first two again.
    for (; stored_ < modExtra::arDroppedFiles.size(); ++stored_) {
        const QString path = modExtra::arDroppedFiles.at(stored_);
        // The title keeps the extension: a path ending in "src/main.cpp" gives "main.cpp".
        const QString name = modBazaDeDate::metSaveSAFESQL(QFileInfo(path).fileName().trimmed());
        QString code;
        bool readable = true;
        try {
            code = modBazaDeDate::metSaveSAFESQL(fileText::read(path));
        } catch (const fileText::ReadError &error) {
            skipped_ << error.userMessage();
            readable = false;
        }
        if (!readable) {
            fw::Yield(); // outside the handler: no switch happens while an exception is handled
            continue;
        }

        // A fresh record for each file, so no field value carries over from the one before.
        modBazaDeDate::dr = std::make_shared<DatabaseRecord>();
        // The clock is read once so that both dates of a new snippet are equal.
        const QDateTime now = QDateTime::currentDateTime();
        modBazaDeDate::dr->setInteger(QStringLiteral("CatID"), category.toLongLong());
        modBazaDeDate::dr->setText(QStringLiteral("Name"), name);
        modBazaDeDate::dr->setText(QStringLiteral("Content"), code);
        modBazaDeDate::dr->setText(QStringLiteral("Syntax"), syntax);
        modBazaDeDate::dr->setDate(QStringLiteral("DateCreated"), now);
        modBazaDeDate::dr->setDate(QStringLiteral("DateLastAccess"), now);
        db.insertRecord(QStringLiteral("tblSnippets"), *modBazaDeDate::dr);
        if (db.error()) {
            // The message takes its text and code from the database before the rollback, while
            // they still describe the failed insert.
            modExtra::MsgBoxExtra(QStringLiteral("We got an error while trying to add the snippet."),
                                  db.errorMessage() + QStringLiteral(" (") + QString::number(db.errorCode())
                                      + QStringLiteral(")"),
                                  1, QStringLiteral("Houston we have a problem..."));
            db.rollback();
            // Leaves without closing, so the path list, the position and the skipped lines are
            // kept for another OK.
            return;
        }
        // Committed before the yield: a Cancel handled during the yield finds this file already
        // stored.
        db.commit();
        // The window paints and answers between files.
        fw::Yield();
    }
    // Reached only when the whole list was worked through. The skipped lines are shown before the
    // window closes.
    if (!skipped_.isEmpty()) {
        fw::MessageDialog message;
        message.message = QStringLiteral("Some of the files were not imported.");
        message.explanation = skipped_.join(u'\n');
        skipped_.clear();
        fw::dialogs().showMessage(message);
    }
    close();
}

void winDroppedFiles::OKCancelControl1_CancelButtonClicked()
{
    close();
}
