/*
 * Lets the user settle which folder holds the database. The constructor builds and places the
 * controls, then runs Event_Open, which seeds f. Browse replaces f, and Continue checks it and
 * copies it into modSetari::Setari and the preference list. The label is drawn from
 * shownLocation_, so showLocation has to follow a change of f. Closing goes through closeEvent to
 * Event_Close, where continued_ decides whether the program quits.
 */
#include "app/winWelcome.h"

#include "app/EasyPrefs.h"
#include "app/FolderPath.h"
#include "app/MainWindowHost.h"
#include "app/QuitHook.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/Canvas.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/SpecialFolders.h"
#include "framework/WindowGeometry.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kPrompt = QStringLiteral("Please select a folder as the database location.");

QPointer<winWelcome> &current()
{
    // QPointer turns null when the window is destroyed, so instance() then builds a fresh window
    // instead of returning a dangling pointer.
    static QPointer<winWelcome> window;
    return window;
}

QLabel *makeLabel(QWidget *parent, const QString &text, bool multiLine, bool bold)
{
    auto *label = new QLabel(text, parent);
    // showLocation puts folder paths into such a label; plain text keeps a name with angle
    // brackets from being read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(multiLine);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

winWelcome *winWelcome::instance()
{
    // The pointer is set only after the constructor returns, so existing() still gives nullptr
    // while Event_Open runs.
    if (!current())
        current() = new winWelcome;
    return current();
}

winWelcome *winWelcome::existing()
{
    return current();
}

winWelcome::winWelcome()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      GroupBox1(new QGroupBox(QStringLiteral("Database Location"), this)),
      lblDBLocation(makeLabel(GroupBox1, kPrompt, true, false)),
      btnSelectFolder(new QPushButton(QStringLiteral("&Browse"), GroupBox1)),
      btnOK(new QPushButton(QStringLiteral("Continue"), this)),
      KolvaneLogoCanvas(new fw::Canvas(this)),
      Label2(makeLabel(this, QStringLiteral("Database Location Setup"), false, true)),
      Label3(makeLabel(this,
                       QStringLiteral("It looks that this is the first time you started Kolvane or you simply wish to "
                                      "change the location of the database where all your snippets will be stored."),
                       true, false))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Welcome to Kolvane"));
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(452, 281);
    const auto centre = [this] { move(fw::centredFrame(this, size(), fw::mainAvailableArea())); };
    centre();
    fw::placeAgainWhenFramed(this, centre);

    geometry_ = std::make_unique<fw::WindowGeometry>(this);
    geometry_->place(GroupBox1, {19, 122, 413, 100}, fw::LockNone);
    // Given in window coordinates although the parent is GroupBox1: with the group at 19,122 the
    // label lies 8,43 inside it.
    geometry_->place(lblDBLocation, {27, 165, 305, 20}, fw::LockLeft | fw::LockTop | fw::LockRight);
    geometry_->place(btnSelectFolder, {344, 164, 80, 22}, fw::LockBottom);
    geometry_->place(btnOK, {352, 239, 80, 22}, fw::LockBottom | fw::LockRight);
    geometry_->place(KolvaneLogoCanvas, {20, 14, 64, 64}, fw::LockLeft | fw::LockTop);
    geometry_->place(Label2, {96, 14, 336, 20}, fw::LockLeft | fw::LockTop | fw::LockRight);
    geometry_->place(Label3, {96, 46, 335, 64}, fw::LockLeft | fw::LockTop | fw::LockRight);

    KolvaneLogoCanvas->setFocusPolicy(Qt::NoFocus);
    // In a plain QWidget this does not make Return press the button as a QDialog would;
    // keyPressEvent does that.
    btnOK->setDefault(true);
    setTabOrder(btnSelectFolder, btnOK);

    // Through fw::guard: what a handler throws reaches the unhandled-exception step without
    // unwinding through Qt's frames.
    connect(btnSelectFolder, &QPushButton::clicked, this, fw::guard([this] { btnSelectFolder_Action(); }));
    connect(btnOK, &QPushButton::clicked, this, fw::guard([this] { btnOK_Action(); }));
    connect(KolvaneLogoCanvas, &fw::Canvas::Paint, this, &winWelcome::KolvaneLogoCanvas_Paint);

    // Runs last because showLocation elides the path to the label's width, which the placements
    // above determine.
    Event_Open();
}

// Defined here, where WindowGeometry.h is included: unique_ptr needs the complete type to delete
// it, and the header only declares it.
winWelcome::~winWelcome() = default;

void winWelcome::Event_Open()
{
    modExtra::StandardizeLabelsTextSize(this);
    const QString location = modSetari::Setari.LocatieDB();
    // A location that is no absolute path proposes nothing.
    f = location.isEmpty() ? fw::specialFolder(fw::SpecialFolder::Documents) : folderPath::fromLocation(location);
    if (!f.isEmpty())
        showLocation(f);
}

void winWelcome::Event_Close()
{
    if (!continued_)
        quitHook::quitProgram();
}

void winWelcome::btnSelectFolder_Action()
{
    fw::FolderDialog dialog;
    dialog.actionCaption = QStringLiteral("Select");
    dialog.title = QStringLiteral("Select a folder for Kolvane database");
    dialog.prompt = QStringLiteral("Select a folder where you want Kolvane to store your snipepts database.");
    dialog.initialFolder = !modSetari::Setari.LocatieDB().isEmpty() && !f.isEmpty()
        ? f
        : fw::specialFolder(fw::SpecialFolder::Documents);
    const QString chosen = fw::dialogs().selectFolder(dialog);
    // Cancelled: the proposal stays.
    if (chosen.isEmpty())
        return;
    // Makes the path absolute and tidies it, so "/data/a/../b/" becomes "/data/b".
    const QString path = QDir::cleanPath(QFileInfo(chosen).absoluteFilePath());
    if (!isStorableLocation(path))
        return;
    f = path;
    showLocation(f);
}

void winWelcome::btnOK_Action()
{
    // Checked again because f may come from the stored location through Event_Open and not from
    // Browse. An empty f passes this test and is caught by the next one.
    if (!isStorableLocation(f))
        return;
    const QFileInfo folder(f);
    if (f.isEmpty() || !folder.isDir() || !folder.isWritable()) {
        modExtra::MsgBoxExtra(
            QStringLiteral("The specified path is not writable and Kolvane won't be able to create/save the database in that folder."),
            QStringLiteral("Please select a new folder."), 0, QStringLiteral("Folder not writable"));
        return;
    }
    modSetari::Setari.setLocatieDB(f);
    EasyPrefs::SetPrefString(QStringLiteral("dbLocation"), modSetari::Setari.LocatieDB());
    MainWindowHost::instance().Show();
    // Must be set before close(), which runs closeEvent at once; Event_Close would otherwise quit
    // the program. If Show() throws, the flag stays false and the window stays open.
    continued_ = true;
    close();
}

// A folder named "a", line feed, "b" would end its preference line after "a" and leave "b" as a
// line of its own. An empty path counts as storable.
bool winWelcome::isStorableLocation(const QString &path)
{
    // The location is stored as one name=value line of the preference file.
    if (!path.contains(QLatin1Char('\n')) && !path.contains(QLatin1Char('\r')))
        return true;
    modExtra::MsgBoxExtra(
        QStringLiteral("The path of this folder contains a line break, and Kolvane cannot store it as the database location."),
        QStringLiteral("Please select another folder, or rename this one."), 0, QStringLiteral("Folder not usable"));
    return false;
}

void winWelcome::showLocation(const QString &path)
{
    // The whole path is kept because the label's text may be shortened; widening the window can
    // then bring back what was cut.
    shownLocation_ = path;
    lblDBLocation->setToolTip(path);
    elideLocation();
}

void winWelcome::elideLocation()
{
    // Without a proposed folder the label holds kPrompt, and returning here keeps that prompt
    // through a resize.
    if (shownLocation_.isEmpty())
        return;
    // One line within the label: the start and the end of the path stay readable.
    const int width = lblDBLocation->contentsRect().width();
    lblDBLocation->setText(lblDBLocation->fontMetrics().elidedText(shownLocation_, Qt::ElideMiddle, width));
}

void winWelcome::KolvaneLogoCanvas_Paint(QPainter *g)
{
    const QImage &logo = kolvane64NLogo();
    if (logo.isNull())
        return;
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    g->drawImage(QRect(0, 0, KolvaneLogoCanvas->width(), KolvaneLogoCanvas->height()), logo);
}

const QImage &winWelcome::kolvane64NLogo()
{
    // Loaded once per process; a failed load is kept too, so the canvas then stays without a
    // picture until the program restarts.
    static const QImage logo(fw::resourceFile(QStringLiteral("kolvane-1024N_128x128-32.png")));
    return logo;
}

void winWelcome::closeEvent(QCloseEvent *event)
{
    event->accept();
    Event_Close();
}

void winWelcome::resizeEvent(QResizeEvent *event)
{
    // Has to come before elideLocation, which measures the label at its new width.
    geometry_->windowResized(size());
    elideLocation();
    QWidget::resizeEvent(event);
}

void winWelcome::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button, as in a dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && btnOK->isEnabled()) {
        btnOK->click();
        return;
    }
    QWidget::keyPressEvent(event);
}
