/*
 * Shows error reports in a single modal window. A report enters through the callback set by
 * install(), which asks instance() for the window and puts the text into EditField1. The guarded
 * pointer behind current() is the only record of that window: it is filled by instance() and
 * empties itself when the window is destroyed, so the next report builds a new one. The
 * constructor does all the layout and wiring, and both the button and the Return key end in
 * btnOK_Action().
 */
#include "online/ErrWin.h"

#include "app/modErr.h"
#include "controls/IntelliCanvas.h"
#include "framework/Desktop.h"
#include "framework/EventDispatch.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

// Returns a reference so that instance() can assign to it. The QPointer turns null when the window
// is deleted, so nobody has to reset it.
QPointer<ErrWin> &current()
{
    static QPointer<ErrWin> window;
    return window;
}

const QColor kText(0x42, 0x42, 0x42);

// PlainText keeps Qt from reading markup into the text. The colour goes to the WindowText role,
// the one QLabel draws with.
QLabel *label(QWidget *parent, const QString &text, const QColor &color, bool wrap)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(wrap);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, color);
    l->setPalette(palette);
    return l;
}

} // namespace

ErrWin *ErrWin::instance()
{
    // The owner is looked up before the new window exists, so the lookup cannot find the new
    // window itself. current() is set before show(), so a report arriving while the window is
    // being shown reuses it instead of building a second one.
    if (!current()) {
        // Whatever window was in use when the error came: the report stays in front of it,
        // on its screen.
        QWidget *owner = fw::ownerOfNewWindow();
        current() = new ErrWin(owner);
        fw::makeDialogOf(current(), owner);
        current()->show();
        // In front and with the keyboard (Return continues), as every modal window opens.
        current()->raise();
        current()->activateWindow();
    }
    return current();
}

ErrWin *ErrWin::existing()
{
    return current();
}

void ErrWin::install()
{
    // Nothing is built here. The window is made when a report comes, so its owner is the one in
    // use at that moment.
    modErr::setReportWindow([](const QString &text) { instance()->EditField1->setPlainText(text); });
}

// Members are initialised in the order the header declares them, not the order written here.
// IntelliCanvas1 must stay declared before Label2, which takes it as parent.
ErrWin::ErrWin(QWidget *owner)
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      IntelliCanvas1(new IntelliCanvas(this)),
      Label2(label(IntelliCanvas1, QStringLiteral("Error Caught!"), Qt::white, false)),
      Label1(label(this,
                   QStringLiteral("Unfortunetly this kind of errors happen sometimes. Don't worry, your Kolvane snippets "
                                  "database is safe and nothing was lost. If you want to get rid of this error in the "
                                  "future, please contact the developer and send him the bellow error stack and a small "
                                  "description of what you we're doing when you got the error."),
                   kText, true)),
      EditField1(new QPlainTextEdit(this)),
      CopyButton(new QPushButton(QStringLiteral("Copy to Clipboard"), this)),
      btnOK(new QPushButton(QStringLiteral("Continue"), this)),
      owner_(owner)
{
    // Deleting on close is what empties current(); a window merely hidden would go on being
    // returned by instance().
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("We've got an error!"));
    // Modality has to be set before show() to take effect. Unlike exec(), show() returns at once,
    // which lets the report callback fill in the text afterwards.
    setWindowModality(Qt::ApplicationModal);
    setMinimumSize(64, 64);
    setMaximumSize(32000, 32000);
    resize(595, 360);
    // Reads the size and the owner anew on each run, and owner_ is a QPointer, so an owner deleted
    // meanwhile is passed as null rather than dangling.
    const auto centre = [this] { move(fw::centredFrame(this, size(), fw::availableAreaOf(owner_))); };
    centre();
    fw::placeAgainWhenFramed(this, centre);

    // The rectangles are laid out for the 595 x 360 size set above. For example, EditField1 (14 +
    // 561) and btnOK (495 + 80) both end at 575, 20 short of the right edge, so a new default size
    // needs new numbers here.
    controls().add(IntelliCanvas1, QStringLiteral("IntelliCanvas1"), {0, 0, 595, 63},
                   fw::LockLeft | fw::LockTop | fw::LockRight);
    controls().add(Label2, QStringLiteral("Label2"), {14, 14, 594, 30}, fw::LockLeft | fw::LockTop);
    controls().add(Label1, QStringLiteral("Label1"), {14, 76, 561, 62}, fw::LockLeft | fw::LockTop | fw::LockRight);
    controls().add(EditField1, QStringLiteral("EditField1"), {14, 142, 561, 164},
                   fw::LockLeft | fw::LockTop | fw::LockRight | fw::LockBottom);
    controls().add(CopyButton, QStringLiteral("CopyButton"), {20, 318, 128, 22}, fw::LockLeft | fw::LockBottom);
    controls().add(btnOK, QStringLiteral("btnOK"), {495, 318, 80, 22}, fw::LockRight | fw::LockBottom);

    IntelliCanvas1->Theme = 5;
    IntelliCanvas1->BottomBorder = true;
    IntelliCanvas1->BackColor1 = 0xF0EFF1;
    IntelliCanvas1->BackColor2 = 0xAF1E00;
    IntelliCanvas1->BorderColor = 0xAF1E00;
    IntelliCanvas1->setFocusPolicy(Qt::NoFocus);

    QFont title = Label2->font();
    title.setPixelSize(18);
    title.setBold(true);
    Label2->setFont(title);

    EditField1->setReadOnly(true);
    // With no horizontal bar, long lines of the report can only be read because they wrap at the
    // widget's width.
    EditField1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    EditField1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lets Tab move on to the buttons instead of being kept by the text box.
    EditField1->setTabChangesFocus(true);
    QPalette palette = EditField1->palette();
    // Background and text colour are set together, so the report stays legible when the desktop
    // theme is dark.
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, kText);
    EditField1->setPalette(palette);

    btnOK->setDefault(true);
    setTabOrder(EditField1, btnOK);
    setTabOrder(btnOK, CopyButton);

    connect(CopyButton, &QPushButton::clicked, this, fw::guard([this] { CopyButton_Action(); }));
    connect(btnOK, &QPushButton::clicked, this, fw::guard([this] { btnOK_Action(); }));

    Open();
}

ErrWin::~ErrWin() = default;

void ErrWin::CopyButton_Action()
{
    QGuiApplication::clipboard()->setText(EditField1->toPlainText());
}

void ErrWin::btnOK_Action()
{
    close();
}

void ErrWin::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button, as in a dialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Only keys the focused child did not take arrive here. Using click() sends Return through
        // the same guarded connection as the mouse.
        btnOK->click();
        return;
    }
    fw::Window::keyPressEvent(event);
}
