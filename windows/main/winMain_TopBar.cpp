// The top bar: the quick-search field in its frame, the logo and the three link pictures.

#include "windows/main/winMain.h"

#include "app/WebSite.h"
#include "app/mSnippet.h"
#include "framework/Canvas.h"
#include "framework/Desktop.h"
#include "framework/Links.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/TopBarControls.h"

#include <QPainter>
#include <QUrl>

namespace {

// The whole picture stretched over the whole canvas.
void paintStretched(QPainter *g, const QWidget *canvas, const QImage &image)
{
    if (image.isNull())
        return;
    // Without this hint a scaled picture is drawn by nearest pixel and its edges turn jagged.
    g->setRenderHint(QPainter::SmoothPixmapTransform);
    // Width and height are scaled separately, so the proportions are not kept: a 37 x 37 picture
    // on a 74 x 37 canvas comes out twice as wide.
    g->drawImage(QRect(0, 0, canvas->width(), canvas->height()), image);
}

} // namespace

// Callers percent-encode whatever needs it before the call. Strict parsing repairs nothing: a raw
// space in the address gives an invalid QUrl.
void winMain::openPage(const QString &address)
{
    // Already encoded: taken as it stands, so what the system opens is exactly this text.
    fw::openOrTell(QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode));
}

// Meant to run once per window: a second run would double the connections, and one click on a link
// picture would then open its page twice. Handlers that answer with a bool are assigned as
// callbacks; the others are connected to signals.
void winMain::connectTopBarEvents()
{
    // These two callbacks only pass the opening on as the control's own Open signal, which reaches
    // the handlers through the connections made below.
    controls().setOpen(frameSearch_, [this] {
        emit frameSearch_->Open();
    });
    controls().setOpen(txtSearchField_, [this] {
        emit txtSearchField_->Open();
    });
    connect(frameSearch_, &RoundRectangle::Open, this, &winMain::frameSearch_Open);
    connect(canvasSearchIcon_, &fw::Canvas::Open, this, &winMain::canvasSearchIcon_Open);
    connect(canvasSearchIcon_, &fw::Canvas::Paint, this, [this](QPainter *g) {
        // A backdrop: the picture at its own size from the corner.
        const QImage &image = picture(QStringLiteral("searchIcon_16.png"));
        if (!image.isNull())
            g->drawImage(0, 0, image);
    });
    connect(txtSearchField_, &SearchField::Open, this, &winMain::txtSearchField_Open);
    connect(txtSearchField_, &SearchField::MouseEnter, this, &winMain::txtSearchField_MouseEnter);
    connect(txtSearchField_, &SearchField::MouseExit, this, &winMain::txtSearchField_MouseExit);
    connect(txtSearchField_, &SearchField::TextChange, this, &winMain::txtSearchField_TextChange);
    connect(txtSearchField_, &SearchField::KeyUp, this, &winMain::txtSearchField_KeyUp);
    txtSearchField_->KeyDown = [this](const QString &key) { return txtSearchField_KeyDown(key); };

    connect(Logo_Canvas_, &fw::Canvas::Paint, this, &winMain::Logo_Canvas_Paint);
    connect(facebook_Canvas_, &fw::Canvas::Paint, this, &winMain::facebook_Canvas_Paint);
    connect(twitter_Canvas_, &fw::Canvas::Paint, this, &winMain::twitter_Canvas_Paint);
    connect(uservoice_Canvas_, &fw::Canvas::Paint, this, &winMain::uservoice_Canvas_Paint);
    facebook_Canvas_->MouseDown = [this](int x, int y) { return facebook_Canvas_MouseDown(x, y); };
    twitter_Canvas_->MouseDown = [this](int x, int y) { return twitter_Canvas_MouseDown(x, y); };
    uservoice_Canvas_->MouseDown = [this](int x, int y) { return uservoice_Canvas_MouseDown(x, y); };
    connect(facebook_Canvas_, &fw::Canvas::MouseUp, this, &winMain::facebook_Canvas_MouseUp);
    connect(twitter_Canvas_, &fw::Canvas::MouseUp, this, &winMain::twitter_Canvas_MouseUp);
    connect(uservoice_Canvas_, &fw::Canvas::MouseUp, this, &winMain::uservoice_Canvas_MouseUp);
}

// Blends the field into its frame by giving its background the frame's fill colour. The colour is
// read once, so a later change of FillColor needs this run again.
void winMain::txtSearchField_Open()
{
    QPalette palette = txtSearchField_->palette();
    // QColor::fromRgb ignores the alpha byte, so a fill such as 0xFFFFFF, whose top byte is zero,
    // still gives an opaque background.
    palette.setColor(QPalette::Base, QColor::fromRgb(QRgb(frameSearch_->FillColor)));
    txtSearchField_->setPalette(palette);
    txtSearchField_->setPlaceholderText(QStringLiteral("Search (CTRL + F)"));
}

// The visible border belongs to the frame, so the pointer entering the field recolours the frame
// and queues its repaint.
void winMain::txtSearchField_MouseEnter()
{
    frameSearch_->BorderColor = 0xCBC5A9;
    frameSearch_->update();
}

void winMain::txtSearchField_MouseExit()
{
    frameSearch_->BorderColor = 0xC6C6C6;
    frameSearch_->update();
}

bool winMain::txtSearchField_KeyDown(const QString &)
{
    // Gives the same answer for every key; Escape and Return are acted on in txtSearchField_KeyUp.
    return false;
}

void winMain::txtSearchField_TextChange()
{
    // No search while typing: Return searches.
}

// Escape (27) empties the field and reloads the list; Return (13) puts the search into the same
// list. Return in an empty field does nothing, so after a search it is Escape that brings the
// snippets back. The text is not trimmed: a lone space counts as a search.
void winMain::txtSearchField_KeyUp(const QString &key)
{
    if (key == QChar(27)) {
        txtSearchField_->setText(QString());
        mSnippet::LoadSnippets(lstContinutFolder_);
    } else if (key == QChar(13) && !txtSearchField_->text().isEmpty()) {
        mSnippet::searchSnippet(0, txtSearchField_->text(), lstContinutFolder_);
    }
}

void winMain::frameSearch_Open()
{
}

// Empty, but connectTopBarEvents connects to it, so the two can only be removed together.
void winMain::canvasSearchIcon_Open()
{
}

void winMain::Logo_Canvas_Paint(QPainter *g)
{
    paintStretched(g, Logo_Canvas_, picture(QStringLiteral("inApp-Logo.png")));
}

void winMain::facebook_Canvas_Paint(QPainter *g)
{
    paintStretched(g, facebook_Canvas_, picture(QStringLiteral("facebook_37.png")));
}

void winMain::twitter_Canvas_Paint(QPainter *g)
{
    paintStretched(g, twitter_Canvas_, picture(QStringLiteral("twitter_37.png")));
}

void winMain::uservoice_Canvas_Paint(QPainter *g)
{
    paintStretched(g, uservoice_Canvas_, picture(QStringLiteral("uservoice_37.png")));
}

// Each press is taken, so the release comes back to the same picture wherever it happens.
bool winMain::facebook_Canvas_MouseDown(int, int)
{
    return true;
}

bool winMain::twitter_Canvas_MouseDown(int, int)
{
    return true;
}

bool winMain::uservoice_Canvas_MouseDown(int, int)
{
    return true;
}

// The page opens on release, and the position is ignored: a press on the picture let go elsewhere
// still opens it.
void winMain::facebook_Canvas_MouseUp(int, int)
{
    openPage(webSite::facebookAddress() + QStringLiteral("/Kolvane"));
}

void winMain::twitter_Canvas_MouseUp(int, int)
{
    const QString status = QStringLiteral("I'm using Kolvane to store and manage my code snippets - ") + webSite::address();
    // The status is encoded exactly once, here: a space becomes %20, and the address's ":" and "/"
    // become %3A and %2F. Encoding it again would turn %20 into %2520. The encoded bytes are pure
    // ASCII, so fromLatin1 loses nothing.
    openPage(webSite::twitterAddress() + QStringLiteral("/?status=") + QString::fromLatin1(QUrl::toPercentEncoding(status)));
}

void winMain::uservoice_Canvas_MouseUp(int, int)
{
    openPage(webSite::feedbackSite() + QStringLiteral("/"));
}
