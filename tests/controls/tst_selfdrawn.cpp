// The themed panel and the self-drawn button: their looks read back as pixels from grab()
// away from glyphs, the properties the paint writes back, the button's press, hover and
// contextual menu as the holding window sees them, and its layout recorded exactly.

#include "controls/IntelliButton.h"
#include "controls/IntelliCanvas.h"
#include "framework/Window.h"

#include <QMenu>
#include <QtTest>

namespace {

// The mask drops alpha, so an opaque 0xFF007ACC reads as "007ACC". The zero padding to six digits
// keeps dark colours comparable with the expected texts.
QString hex(QRgb c)
{
    return QStringLiteral("%1").arg(c & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper();
}

// Every call paints the widget again through grab(). Besides reading the pixel it therefore runs
// the paint that writes properties back, which the checks after it rely on.
QString pixel(QWidget *w, int x, int y)
{
    return hex(w->grab().toImage().pixel(x, y));
}

QImage picture(int w, int h, QColor colour)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Sends the event straight to w, so the widget need not be shown or lie under the pointer. Here
// button is the one that changed, and buttons are those held afterwards: a press names its button
// in both, a release passes Qt::NoButton as buttons.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// A hover can't depend on where the real pointer is, so the entry is made by hand at 2,2 in the
// widget.
void enter(QWidget *w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(w, &event);
}

void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// A window that notes the keys that reach it.
class KeyWindow : public fw::Window {
public:
    QStringList keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys << event->text(); }
};

} // namespace

// Slots ending in _data supply rows to the slot of the same name, which runs once for each row.
// Widgets are built inside each test, so no property written back by a paint carries over.
class TestSelfDrawn : public QObject {
    Q_OBJECT

private slots:
    // ---- IntelliCanvas

    void panelThemesAndBorders_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QString>("top");    // row 0
        QTest::addColumn<QString>("bottom"); // row 39
        QTest::newRow("0") << 0 << "E4E4E4" << "B8B8B8"; // 228 / 40 + 183 * 39 / 40, truncated
        QTest::newRow("1") << 1 << "F4F4F4" << "DADADA";
        QTest::newRow("2") << 2 << "68217A" << "68217A";
        QTest::newRow("3") << 3 << "007ACC" << "007ACC";
        QTest::newRow("4") << 4 << "0E639C" << "0E639C";
        // Row 39 of 40 takes 1/40 of the first colour and 39/40 of the second. Red is 32 / 40 + 64
        // * 39 / 40 = 63.2, cut to 63, which is 3F, so the last row stops just short of
        // BackColor2.
        QTest::newRow("10 with gradient") << 10 << "204060" << "3F5F7F";
    }
    void panelThemesAndBorders()
    {
        QFETCH(int, theme);
        QFETCH(QString, top);
        QFETCH(QString, bottom);
        IntelliCanvas panel;
        panel.resize(100, 40);
        // The gradient and both back colours are set for all rows, yet they show in the row of
        // theme 10 alone. The expected values of themes 0 to 4 thus also prove that those themes
        // ignore them.
        panel.Theme = theme;
        panel.Gradient = true;
        panel.BackColor1 = 0x204060;
        panel.BackColor2 = 0x406080;
        const QImage image = panel.grab().toImage();
        QCOMPARE(hex(image.pixel(50, 0)), top);
        QCOMPARE(hex(image.pixel(50, 39)), bottom);
    }

    void themeFiveStoresItsBorderColour()
    {
        IntelliCanvas panel;
        panel.resize(100, 40);
        panel.Theme = 5;
        panel.BorderColor = 0xAF1E00;
        panel.BottomBorder = true;
        // This first grab runs the paint that replaces the border colour set above. The property
        // check two lines down would fail if it came before it.
        QCOMPARE(pixel(&panel, 50, 10), QStringLiteral("CA5100"));
        QCOMPARE(pixel(&panel, 50, 39), QStringLiteral("CA5100"));
        QCOMPARE(panel.BorderColor, Color(0xCA5100));

        // The stored colour outlives the theme that stored it: under theme 10 the bottom line is
        // still CA5100, not the AF1E00 assigned at the start.
        panel.Theme = 10;
        panel.BackColor1 = 0x336699;
        QCOMPARE(pixel(&panel, 50, 38), QStringLiteral("336699"));
        QCOMPARE(pixel(&panel, 50, 39), QStringLiteral("CA5100"));
        panel.Gradient = false;
        panel.BackColor2 = 0xFF0000; // no effect without the gradient
        QCOMPARE(pixel(&panel, 50, 30), QStringLiteral("336699"));
    }

    void otherThemesDrawOnlyTheBorders()
    {
        IntelliCanvas panel;
        panel.resize(100, 40);
        panel.Theme = 20;
        panel.BorderColor = 0x123456;
        panel.LeftBorder = panel.TopBorder = panel.RightBorder = panel.BottomBorder = true;
        const QImage image = panel.grab().toImage();
        // One point in the middle of each side and two opposite corners, so a border line that
        // stops a pixel short at those corners is noticed.
        for (const QPoint &p : {QPoint(0, 20), QPoint(50, 0), QPoint(99, 20), QPoint(50, 39), QPoint(0, 0), QPoint(99, 39)})
            QCOMPARE(hex(image.pixel(p)), QStringLiteral("123456"));
        // Inside, only the window background that grab() puts under a top-level widget.
        const QString unpainted = hex(panel.palette().color(QPalette::Window).rgb());
        QCOMPARE(hex(image.pixel(50, 20)), unpainted);
        QCOMPARE(hex(image.pixel(1, 1)), unpainted);
    }

    void heightZeroPaintsNoGradient()
    {
        IntelliCanvas panel;
        panel.BottomBorder = true;
        IntelliButton button;
        button.Theme = 1;
        button.Caption = QStringLiteral("Run Snippet");
        // A gradient row is weighted by its position over the height, which leaves nothing to
        // divide by at height 0. Theme 5, which has a flat fill, must skip its fill as well.
        for (int theme : {0, 5, 10}) {
            fw::RecordingGraphics g;
            g.height = 0;
            panel.Theme = theme;
            panel.Gradient = true;
            panel.paintPanel(g, 100, 0);
            QCOMPARE(g.calls.size(), 1); // the border line only
            fw::RecordingGraphics b;
            b.height = 0;
            button.paintButton(b, 125, 0);
            // The button may still record its border and caption at height 0, so the check looks
            // for fills and does not count calls as the panel's does.
            QVERIFY(std::none_of(b.calls.begin(), b.calls.end(), [](const auto &c) { return c.op == "FillRect"; }));
        }
        // The same zero height on real widgets. Nothing is compared, since it is enough that both
        // grabs return.
        button.resize(125, 0);
        button.grab();
        panel.resize(100, 0);
        panel.grab();
    }

    // ---- IntelliButton

    void pressRaisesActionThenMouseDownAndIsNotClaimed_data()
    {
        QTest::addColumn<int>("button");
        QTest::newRow("left") << int(Qt::LeftButton);
        QTest::newRow("right") << int(Qt::RightButton);
    }
    void pressRaisesActionThenMouseDownAndIsNotClaimed()
    {
        const auto mouseButton = Qt::MouseButton(QTest::currentDataTag() == QByteArray("left") ? Qt::LeftButton : Qt::RightButton);
        fw::Window window;
        window.resize(200, 100);
        auto *b = window.controls().add(new IntelliButton(&window), QStringLiteral("btn"), {10, 10, 125, 20});
        QStringList log;
        // Each signal adds its name to one shared list, so the comparisons below check the order
        // of the signals as well as their number.
        connect(b, &IntelliButton::Action, [&] { log << QStringLiteral("Action"); });
        connect(b, &IntelliButton::MouseDown, [&] { log << QStringLiteral("MouseDown"); });
        connect(b, &fw::Canvas::MouseUp, [&] { log << QStringLiteral("MouseUp"); });
        connect(b, &fw::Canvas::MouseDrag, [&] { log << QStringLiteral("MouseDrag"); });
        sendMouse(b, QEvent::MouseButtonPress, {5, 5}, mouseButton, mouseButton);
        QCOMPARE(log, (QStringList{"Action", "MouseDown"}));
        // A move changes no button, so the held one is passed in buttons alone. Since the press
        // was not claimed, neither this drag nor the release after it may add to the log.
        sendMouse(b, QEvent::MouseMove, {8, 6}, Qt::NoButton, mouseButton);
        sendMouse(b, QEvent::MouseButtonRelease, {8, 6}, mouseButton, Qt::NoButton);
        QCOMPARE(log, (QStringList{"Action", "MouseDown"}));
    }

    void contextualMenuAndKeysReachTheWindow()
    {
        KeyWindow window;
        window.resize(200, 100);
        auto *b = window.controls().add(new IntelliButton(&window), QStringLiteral("btnOpenAttachement"), {10, 10, 125, 20});
        QStringList log;
        // Returning true lets the menu be shown. The coordinates are those of the click inside the
        // button, hence 7,4 in the log and not a place on the screen.
        b->ConstructContextualMenu = [&](QMenu *base, int x, int y) {
            log << QStringLiteral("build %1,%2").arg(x).arg(y);
            base->addAction(QStringLiteral("Open"));
            base->addAction(QStringLiteral("Save As..."));
            return true;
        };
        b->ContextualMenuAction = [&](QAction *item) {
            log << QStringLiteral("chose ") + item->text();
            return true;
        };
        // The popup and the key press further down need a window that is really on screen, unlike
        // the mouse tests that send events to hidden widgets.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The popup is closed by choosing its second item, so nothing waits on it; should that
        // fail, it is closed after a while.
        QTimer::singleShot(3000, [] {
            if (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
        });
        // Both timers must be started before the event is sent, because sendEvent does not return
        // while the menu is open. This one fires inside the menu's own event loop. A failed
        // QVERIFY here leaves the lambda alone, and the longer timer then ends the wait.
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            menu->setActiveAction(menu->actions().at(1));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(7, 4), b->mapToGlobal(QPoint(7, 4)));
        QApplication::sendEvent(b, &event);
        // By now the menu has closed and its choice has been handled, so the log can be compared
        // without waiting.
        QCOMPARE(log, (QStringList{"build 7,4", "chose Save As..."}));

        // The key goes to the button, which has no use for it, and arrives in the window that
        // holds it.
        QTest::keyClick(b, Qt::Key_A);
        QCOMPARE(window.keys, QStringList{"a"});
    }

    void hoverSwapsAndLeaveRestores_data()
    {
        QTest::addColumn<bool>("withIconOver");
        QTest::newRow("hover icon") << true;
        QTest::newRow("no hover icon") << false;
    }
    void hoverSwapsAndLeaveRestores()
    {
        QFETCH(bool, withIconOver);
        // Plain one-colour pictures let a single pixel tell which icon was drawn. Without a
        // caption a 16 x 16 icon is centred in 60 x 20, covering x 22 to 37 and y 2 to 17, so
        // 30,10 lies inside it.
        const QImage normal = picture(16, 16, Qt::red);
        const QImage over = picture(16, 16, Qt::green);
        IntelliButton b;
        b.resize(60, 20);
        b.ButtonColor = 0xFFFFFF;
        b.Border = true;
        b.BorderColor = 0x101010;
        b.BorderColorOver = 0x0000F0;
        b.TextColor = 0x505050;
        b.TextColorOver = 0x006AC0;
        b.Icon = normal;
        if (withIconOver)
            b.IconOver = over;
        QStringList log;
        // The handlers log the text colour as it is when the signal arrives. "enter 6ac0" proves
        // that the swap comes before MouseEnter, and "exit 505050" that the restoring comes before
        // MouseExit.
        connect(&b, &fw::Canvas::MouseEnter, [&] { log << QStringLiteral("enter %1").arg(b.TextColor, 0, 16); });
        connect(&b, &fw::Canvas::MouseExit, [&] { log << QStringLiteral("exit %1").arg(b.TextColor, 0, 16); });

        enter(&b);
        QCOMPARE(b.TextColor, Color(0x006AC0));
        QCOMPARE(b.BorderColor, Color(0x0000F0));
        QCOMPARE(b.Icon, withIconOver ? over : normal);
        QCOMPARE(pixel(&b, 30, 0), QStringLiteral("0000F0"));
        QCOMPARE(pixel(&b, 30, 10), withIconOver ? QStringLiteral("00FF00") : QStringLiteral("FF0000"));

        // Changes made while hovered give way to the values saved on entry.
        b.TextColor = 0x111111;
        const QImage other = picture(16, 16, Qt::blue);
        b.Icon = other;
        leave(&b);
        QCOMPARE(b.TextColor, Color(0x505050));
        QCOMPARE(b.BorderColor, Color(0x101010));
        // The icon is put back only if a hover icon had replaced it. Without one, entry and exit
        // leave Icon alone and the picture assigned during the hover stays, while the text and
        // border colours are restored in both rows.
        QCOMPARE(b.Icon, withIconOver ? normal : other);
        QCOMPARE(pixel(&b, 30, 0), QStringLiteral("101010"));
        QCOMPARE(log, (QStringList{"enter 6ac0", "exit 505050"}));
    }

    void cornersAndTheGradientAsThePaintStoresThem()
    {
        IntelliButton b;
        b.resize(60, 20);
        b.RoundBorders = -3;
        b.ButtonColor = 0x336699;
        // This paint also raises the negative radius to 0 and stores it, which the next check
        // reads.
        QCOMPARE(pixel(&b, 0, 0), QStringLiteral("336699")); // square corners
        QCOMPARE(b.RoundBorders, 0);

        b.RoundBorders = 10;
        b.BackgroundColorFade = true;
        b.TopColor = 0xFF0000;
        // One grab serves both the property and the pixels, so they describe the same paint. With
        // radius 10 and no theme set, the fade is switched off and the middle is flat ButtonColor,
        // with no trace of the red TopColor.
        const QImage image = b.grab().toImage();
        QCOMPARE(b.BackgroundColorFade, false);
        QCOMPARE(hex(image.pixel(30, 10)), QStringLiteral("336699"));
        QCOMPARE(hex(image.pixel(0, 0)), hex(b.palette().color(QPalette::Window).rgb())); // rounded away
    }

    void themeOnePreset()
    {
        IntelliButton b;
        b.resize(60, 20);
        b.Theme = 1;
        // These four values differ from the preset on purpose: after the paint they must be gone,
        // which shows that theme 1 overrides what the window has set.
        b.TransparentBG = true;
        b.TextColor = 0xFF0000;
        b.BorderColor = 0x00FF00;
        b.RoundBorders = 0;
        const QImage image = b.grab().toImage();
        QCOMPARE(b.TransparentBG, false);
        QCOMPARE(b.BackgroundColorFade, true);
        QCOMPARE(b.TopColor, Color(0xFFFFFF));
        QCOMPARE(b.BottomColor, Color(0xE9E7E6));
        QCOMPARE(b.TextColor, Color(0x212148));
        QCOMPARE(b.TextColorOver, Color(0x000100));
        QCOMPARE(b.Border, true);
        QCOMPARE(b.BorderColor, Color(0x928E8C));
        QCOMPARE(b.BorderColorOver, Color(0x686868));
        QCOMPARE(b.RoundBorders, 4);
        QCOMPARE(hex(image.pixel(30, 0)), QStringLiteral("928E8C"));
        // Row 1 of 20 is 19/20 top and 1/20 bottom colour. For red that is 255 * 19 / 20 + 233 /
        // 20 = 253.9, cut to 253 or FD. Row 10 mixes halves and gives 244 or F4. Rows 0 and 19
        // belong to the border.
        QCOMPARE(hex(image.pixel(30, 1)), QStringLiteral("FDFDFD"));
        QCOMPARE(hex(image.pixel(30, 10)), QStringLiteral("F4F3F2"));
        QCOMPARE(hex(image.pixel(30, 19)), QStringLiteral("928E8C"));

        // Hovered, the next paint puts the preset colours back.
        enter(&b);
        b.grab();
        QCOMPARE(b.TextColor, Color(0x212148));
        QCOMPARE(b.BorderColor, Color(0x928E8C));
    }

    void iconAndCaptionLayout_data()
    {
        QTest::addColumn<bool>("icon");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("expected");
        // Every character 7 wide, lines 13 high, ascent 10; the button is 125 x 20.
        QTest::newRow("icon and caption") << true << "Copy" << "picture 5,2 | text 26,13 Copy";
        // Without a caption the icon is centred at (125 - 16) / 2 = 54, but the empty text is
        // still drawn at its usual 26.
        QTest::newRow("icon alone") << true << "" << "picture 54,2 | text 26,13 ";
        QTest::newRow("caption alone") << false << "OK" << "text 55,13 OK";
        // Thirty characters measure 210 against a width of 125, and the caption then goes to 0,0
        // and no longer beside the icon.
        QTest::newRow("caption wider than the button")
            << true << "A caption that is far too wide" << "picture 5,2 | text 0,0 A caption that is far too wide";
        // Twenty-six characters without a space measure 182, so the text starts at the left edge,
        // but it keeps the baseline 13 of a single centred line.
        QTest::newRow("wide caption, one line high") << false << "Attachement_of_the_snippet" << "text 0,13 Attachement_of_the_snippet";
    }
    void iconAndCaptionLayout()
    {
        QFETCH(bool, icon);
        QFETCH(QString, caption);
        QFETCH(QString, expected);
        IntelliButton b;
        // Keeps the background fill out of the recording, so that the rows need to list the
        // picture and the text alone.
        b.TransparentBG = true;
        b.Caption = caption;
        b.TextFont = QStringLiteral("System");
        b.TextSize = 12;
        if (icon)
            b.Icon = picture(16, 16, Qt::black);
        fw::RecordingGraphics g;
        g.width = 125;
        g.height = 20;
        b.paintButton(g, 125, 20);
        QStringList seen;
        for (const auto &c : g.calls) {
            if (c.op == "DrawPicture")
                seen << QStringLiteral("picture %1,%2").arg(c.args[0]).arg(c.args[1]);
            else if (c.op == "DrawString")
                seen << QStringLiteral("text %1,%2 %3").arg(c.args[0]).arg(c.args[1]).arg(c.text);
            else
                seen << c.op;
        }
        QCOMPARE(seen.join(" | "), expected);
        // Every row ends with the text, even when the caption is empty, so the last call is the
        // one that carries the font.
        QCOMPARE(g.calls.last().font, QStringLiteral("System"));
        QCOMPARE(g.calls.last().size, 12);
    }
};

// Makes the QApplication that the widgets need, then runs the slots. The moc file is included
// below because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TestSelfDrawn)
#include "tst_selfdrawn.moc"
