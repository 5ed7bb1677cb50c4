/*
 * Builds the About window and keeps at most one alive through a guarded pointer. instance() makes
 * it on demand, the constructor lays it out and opens it, Event_Open fills in the version, and
 * ShowModalWithin attaches it to the asking window and shows it. Closing deletes the object, so
 * callers should fetch the pointer afresh and not keep it.
 */
#include "windows/main/winAbout.h"

#include "app/WebSite.h"
#include "app/modExtra.h"
#include "app/winWelcome.h"
#include "controls/IntelliLinkLabel.h"
#include "framework/Canvas.h"
#include "framework/Desktop.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>

namespace {

// QPointer turns null by itself when the window is destroyed, which is how instance() knows to
// build a new one after a close.
QPointer<winAbout> &current()
{
    static QPointer<winAbout> window;
    return window;
}

const QColor kGrey(0x68, 0x68, 0x68);

template <class L>
L *styled(L *label, int pixelSize, bool bold, const QColor &color)
{
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

} // namespace

winAbout *winAbout::instance()
{
    if (!current())
        current() = new winAbout;
    return current();
}

winAbout *winAbout::existing()
{
    return current();
}

winAbout::winAbout()
    : fw::Window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      IntelliLinkLabel1(styled(new IntelliLinkLabel(QStringLiteral("Visit official website for news and updates"), this),
                               11, false, kGrey)),
      Label2(styled(new QLabel(QStringLiteral("\u00A9 The Kolvane developers"), this), 11, false,
                    kGrey)),
      lblVersion(styled(new QLabel(this), 11, false, Qt::black)),
      Logo_Canvas1(new fw::Canvas(this)),
      lblTitle(styled(new QLabel(QStringLiteral("Kolvane"), this), 14, true, Qt::black))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Kolvane"));
    setFixedSize(282, 245);
    // On the screen of the window that asked for it, once it has one.
    const auto centre = [this] { move(fw::centredFrame(this, size(), fw::availableAreaOf(parentWidget()))); };
    centre();
    fw::placeAgainWhenFramed(this, centre);

    controls().add(IntelliLinkLabel1, QStringLiteral("IntelliLinkLabel1"), {20, 203, 242, 22});
    controls().add(Label2, QStringLiteral("Label2"), {20, 182, 242, 22});
    controls().add(lblVersion, QStringLiteral("lblVersion"), {20, 114, 242, 22});
    controls().add(Logo_Canvas1, QStringLiteral("Logo_Canvas1"), {109, 14, 64, 64});
    controls().add(lblTitle, QStringLiteral("lblTitle"), {20, 90, 242, 20});

    IntelliLinkLabel1->NormalTextColor = kGrey;
    IntelliLinkLabel1->HoverTextColor = QColor(0x37, 0x89, 0x37);
    IntelliLinkLabel1->Link = websiteLink();
    Logo_Canvas1->setFocusPolicy(Qt::NoFocus);
    lblTitle->setAutoFillBackground(true);
    connect(Logo_Canvas1, &fw::Canvas::Paint, this, &winAbout::Logo_Canvas1_Paint);

    // Last, because opening writes to lblVersion, which has to exist and be placed by then.
    Open();
}

winAbout::~winAbout() = default;

// An already visible window is only brought to the front. Otherwise the preparation comes before
// show(), since Qt does not apply a new modality to a window that is already visible.
void winAbout::ShowModalWithin(QWidget *parent)
{
    if (!isVisible()) {
        if (parent != parentWidget()) {
            // The flags are passed again because setParent without them would turn the window into
            // a child embedded in its parent.
            setParent(parent ? parent->window() : nullptr, windowFlags());
            move(fw::centredFrame(this, size(), fw::availableAreaOf(parent)));
        }
        fw::makeDialogOf(this, parent);
        setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    }
    show();
    raise();
    activateWindow();
}

void winAbout::Event_Open()
{
    lblVersion->setText(modExtra::GetAppVersion());
}

void winAbout::Logo_Canvas1_Paint(QPainter *g)
{
    // Without the picture the canvas stays empty.
    const QImage &logo = winWelcome::kolvane64NLogo();
    if (logo.isNull())
        return;
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    // Scales the picture to the canvas, 64 x 64 by design; the render hint above smooths the
    // scaling.
    g->drawImage(QRect(0, 0, Logo_Canvas1->width(), Logo_Canvas1->height()), logo);
}

QString winAbout::websiteLink()
{
    // %2B is an encoded plus sign, so the medium is read as "About+Window".
    return webSite::address() + QStringLiteral("?utm_source=Software&utm_medium=About%2BWindow&utm_campaign=Kolvane");
}
