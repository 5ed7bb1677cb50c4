// The small controls: the text button, the OK and Cancel pair, the link label, the text area's
// edit menu and the picture check box, on real widgets; the desktop's URL handler and beep
// through the fake desktop.

#include "controls/IntelliLinkLabel.h"
#include "controls/IntelliTextArea.h"
#include "controls/LabelButton.h"
#include "controls/OKCancelControl.h"
#include "controls/kCheckbox.h"
#include "framework/Desktop.h"
#include "framework/DialogButtons.h"
#include "framework/Graphics.h"
#include "framework/Window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <optional>

namespace {

// Delivers the event at once and directly to w, so hidden widgets and points outside w work too.
// As buttons pass what is held after the event: the pressed button on a press, none on a release.
void sendMouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons, modifiers);
    QApplication::sendEvent(w, &event);
}

// A press at press and its release at release (anywhere: the pressed widget gets it).
void click(QWidget *w, QPoint press, QPoint release, Qt::MouseButton button = Qt::LeftButton,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The modifiers go with both halves of the click, so a control may look at them on the press
    // or on the release and sees the same.
    sendMouse(w, QEvent::MouseButtonPress, press, button, button, modifiers);
    sendMouse(w, QEvent::MouseButtonRelease, release, button, Qt::NoButton, modifiers);
}

// Hover tests must not depend on the real pointer, so the entry is sent by hand with a fixed point
// inside the widget.
void enter(QWidget *w)
{
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(w->mapToGlobal(QPoint(2, 2))));
    QApplication::sendEvent(w, &event);
}

// Ends the hover begun by enter(), again without moving the pointer.
void leave(QWidget *w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// The look of a label as the user sees it.
QString look(const fw::Label *label)
{
    // Gives texts such as "#378937 underlined hand" or "#505050 arrow". The underline part brings
    // its own leading space, so nothing doubles when it is missing. Any cursor other than the
    // pointing hand reads as "arrow".
    return QStringLiteral("%1%2 %3")
        .arg(label->TextColor().name(), label->Underline() ? QStringLiteral(" underlined") : QString(),
             label->cursor().shape() == Qt::PointingHandCursor ? QStringLiteral("hand") : QStringLiteral("arrow"));
}

// Separators become "-", so that one list comparison covers the items, their order and the
// dividing lines.
QStringList menuTexts(const QMenu &menu)
{
    QStringList texts;
    for (const QAction *a : menu.actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

// The match is exact, letter case included, and the first hit wins. A null result means that the
// menu has no such item, and callers have to handle it.
QAction *itemNamed(const QMenu &menu, const QString &text)
{
    for (QAction *a : menu.actions()) {
        if (a->text() == text)
            return a;
    }
    return nullptr;
}

// Chooses the item text in the next contextual menu that opens, so that its modal loop ends;
// any menu still open after a second is closed.
void chooseInNextMenu(const QString &text)
{
    // Must be called before the event that opens the menu, since that event does not return until
    // the menu is closed. The zero timer then fires inside the menu's loop. The text is captured
    // by value because this function has returned long before.
    QTimer::singleShot(0, [text] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        if (QAction *item = itemNamed(*menu, text)) {
            // The item is made current first, because Return triggers the current one. This takes
            // the same way as a user's choice and closes the menu.
            menu->setActiveAction(item);
            QTest::keyClick(menu, Qt::Key_Return);
        } else {
            // Without the wanted item the menu is closed with no choice, which lets the test go on
            // and fail at its own comparison instead of hanging.
            menu->close();
        }
    });
    // Covers a popup that the first timer missed, for instance because it was not open yet or was
    // no QMenu.
    QTimer::singleShot(1000, [] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
}

// Lays out the tag, then width, height and depth as big-endian 32-bit numbers, then the pixels: 16
// bytes of header with a four-letter tag, so a 1 x 1 picture takes 20. The sizes are not checked
// against the pixels, which is how the tests make truncated and absurd pictures.
QByteArray rawPicture(qint32 width, qint32 height, qint32 depth, const QByteArray &pixels, const QByteArray &tag = "KPIC")
{
    QByteArray bytes = tag;
    for (qint32 v : {width, height, depth}) {
        char be[4];
        // Written byte by byte in a fixed order, so the result does not depend on the machine: a
        // width of 2 becomes 00 00 00 02.
        qToBigEndian(v, be);
        bytes.append(be, 4);
    }
    return bytes + pixels;
}

// A single colour is enough to recognise a picture by one pixel, and the side length serves as its
// name in the recorded drawing calls.
QImage filled(int size, QColor color)
{
    QImage picture(size, size, QImage::Format_ARGB32);
    picture.fill(color);
    return picture;
}

} // namespace

// The controls are built anew in each test. The system clipboard is the state the tests share, and
// init() empties it for each of them.
class TestSmallControls : public QObject {
    Q_OBJECT

    static std::optional<QImage> StrToPic(const QByteArray &text) { return kCheckbox::StrToPic(text); }

private slots:
    // Runs before each test and before each data row, so text copied by an earlier one can't make
    // a later check pass.
    void init() { QGuiApplication::clipboard()->clear(); }

    // Windows pick out controls by kind. The text area is told from a single-line field by
    // isMultiLine, and the pair counts as a plain RectControl even though it holds two push
    // buttons.
    void kindsAsTheWindowsTestThem()
    {
        LabelButton button;
        IntelliLinkLabel link;
        IntelliTextArea area;
        kCheckbox box;
        OKCancelControl pair;
        QVERIFY(fw::isA(&button, fw::Kind::Label));
        QVERIFY(fw::isA(&link, fw::Kind::Label));
        QVERIFY(fw::isA(&area, fw::Kind::EditField));
        QVERIFY(fw::isMultiLine(&area));
        QVERIFY(fw::isA(&box, fw::Kind::Canvas));
        QVERIFY(fw::isA(&pair, fw::Kind::RectControl));
        QVERIFY(!fw::isA(&pair, fw::Kind::PushButton));
    }

    // ---- LabelButton

    void labelButtonColours()
    {
        fw::Window window;
        auto *button = window.controls().add(new LabelButton(QStringLiteral("Click to attach a file"), &window),
                                             QStringLiteral("btnAttachedFile"), {10, 10, 150, 20});
        // Three different colours, so the check after opening can tell that the label took
        // TextColorNormal and dropped the colour set directly.
        button->setTextColor(QColor(0x3C3C3C));
        button->TextColorNormal = QColor(0x808080);
        button->TextColorHover = QColor(0x424242);
        int opens = 0;
        connect(button, &fw::Label::Open, [&] { ++opens; });
        // Opening the window is what applies TextColorNormal. The label changes its colour during
        // this step but raises no Open signal of its own.
        window.Open();
        QCOMPARE(button->TextColor(), QColor(0x808080));
        QCOMPARE(opens, 0); // the window gets no Open from it

        enter(button);
        QCOMPARE(button->TextColor(), QColor(0x424242));
        // A colour the window sets lasts until the next exit; a new hover colour shows at the
        // next entry.
        button->setTextColor(Qt::red);
        button->TextColorHover = QColor(0x111111);
        QCOMPARE(button->TextColor(), QColor(Qt::red));
        // The exit goes to TextColorNormal whatever colour was showing. The red set during the
        // hover is neither kept nor remembered.
        leave(button);
        QCOMPARE(button->TextColor(), QColor(0x808080));
        // The hover colour is read at the entry, so the 111111 assigned during the last hover
        // appears now.
        enter(button);
        QCOMPARE(button->TextColor(), QColor(0x111111));
    }

    void labelButtonActsOnThePress()
    {
        LabelButton button(QStringLiteral("Close"));
        button.resize(60, 20);
        QStringList log;
        connect(&button, &LabelButton::Action, [&] { log << QStringLiteral("Action"); });
        // Press and release are sent apart, so that the log can be read between them: the action
        // has already happened while the button is still down.
        sendMouse(&button, QEvent::MouseButtonPress, {5, 5}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(log, QStringList{"Action"});
        sendMouse(&button, QEvent::MouseButtonRelease, {5, 5}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(log, QStringList{"Action"});
        // Any button, anywhere in the label.
        click(&button, {50, 15}, {50, 15}, Qt::RightButton);
        QCOMPARE(log, (QStringList{"Action", "Action"}));
    }

    void labelButtonContextualMenuReachesTheWindow()
    {
        LabelButton button(QStringLiteral("Click to attach a file"));
        button.resize(150, 20);
        QStringList log;
        button.ConstructContextualMenu = [&](QMenu *base, int x, int y) {
            log << QStringLiteral("build %1,%2").arg(x).arg(y);
            // Because the builder answers false, no menu loop starts and sendEvent returns at
            // once. The test therefore needs neither a shown label nor a timer to close a popup.
            return false; // nothing shown
        };
        button.ContextualMenuAction = [&](QAction *item) {
            log << QStringLiteral("act ") + item->text();
            return true;
        };
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(7, 9), button.mapToGlobal(QPoint(7, 9)));
        QApplication::sendEvent(&button, &event);
        QAction remove(QStringLiteral("Remove attachment"));
        // The choice is handed over directly, as the menu would do it. The result is what the
        // window's handler returned, here true.
        QVERIFY(button.chooseContextualMenuItem(&remove));
        QCOMPARE(log, (QStringList{"build 7,9", "act Remove attachment"}));
    }

    // ---- OKCancelControl

    void okCancelPairAfterOpening()
    {
        fw::Window window;
        window.resize(400, 200);
        auto *field = window.controls().add(new QLineEdit(&window), QStringLiteral("txt"), {10, 10, 200, 22});
        auto *pair = window.controls().add(new OKCancelControl(&window), QStringLiteral("OKCancelControl1"),
                                           {180, 140, 212, 54});
        QStringList log;
        // The handler runs while the buttons still have their first captions, and the log records
        // those. The captions it sets do not last, because the pair assigns its own after the Open
        // signal.
        connect(pair, &OKCancelControl::Open, [&] {
            log << pair->LeftButton()->text() + "|" + pair->RightButton()->text();
            pair->LeftButton()->setText(QStringLiteral("Save"));
            pair->RightButton()->setText(QStringLiteral("Discard"));
        });
        connect(pair, &OKCancelControl::CancelButtonClicked, [&] { log << QStringLiteral("cancel"); });
        connect(pair, &OKCancelControl::OKButtonClicked, [&] { log << QStringLiteral("ok"); });
        window.Open();

        QCOMPARE(log, QStringList{"OK|Cancel"});
        // The left button is the one that cancels and the right one accepts, the reverse of the
        // captions they carried during Open.
        QCOMPARE(pair->LeftButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(pair->RightButton()->text(), QStringLiteral("OK"));
        QVERIFY(fw::isCancelButton(pair->LeftButton()));
        QVERIFY(fw::isDefaultButton(pair->RightButton()));
        QVERIFY(!fw::isDefaultButton(pair->LeftButton()));
        // Where they were designed, in window coordinates too.
        QCOMPARE(pair->LeftButton()->geometry(), QRect(20, 14, 80, 22));
        QCOMPARE(pair->RightButton()->geometry(), QRect(112, 14, 80, 22));
        // The wrapper measures from the pair's own corner. It reports 20 although the pair itself
        // starts at 180 in the window.
        QCOMPARE(fw::RectControl(pair->LeftButton()).Left(), 20);
        QCOMPARE(fw::RectControl(pair->RightButton()).Top(), 14);
        // Tab moves from Cancel to OK, following their places from left to right.
        QCOMPARE(pair->LeftButton()->nextInFocusChain(), pair->RightButton());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Drops the entry made by Open, so the list below holds nothing but clicks and keys.
        log.clear();
        QTest::mouseClick(pair->LeftButton(), Qt::LeftButton);
        QTest::mouseClick(pair->RightButton(), Qt::LeftButton);
        field->setFocus();
        // The focus is in the text field and not in the pair. Escape and Return must still find
        // the cancel and the default button of the window, and they add the second "cancel" and
        // "ok".
        QTest::keyClick(field, Qt::Key_Escape);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(log, (QStringList{"cancel", "ok", "cancel", "ok"}));
    }

    void linuxFixRaisesLowControlsOnce()
    {
        OKCancelControl pair;
        auto *label = pair.controls().add(new QLabel(QStringLiteral("note"), &pair), QStringLiteral("lbl"), {0, 0, 20, 12});
        auto *field = pair.controls().add(new QLineEdit(&pair), QStringLiteral("txt"), {0, 40, 20, 12});
        // The pair stands alone here, so no window opens it, and the test has to do that step
        // before it calls LinuxFix.
        pair.openControl();
        pair.LinuxFix();
        // Reads the geometry afresh on each call, as y and height for the left button, the right
        // button, the label and the field in turn. The y values show that nothing is moved.
        const auto heights = [&] {
            return QStringLiteral("%1,%2 %3,%4 %5,%6 %7,%8")
                .arg(pair.LeftButton()->y()).arg(pair.LeftButton()->height())
                .arg(pair.RightButton()->y()).arg(pair.RightButton()->height())
                .arg(label->y()).arg(label->height())
                .arg(field->y()).arg(field->height());
        };
        // The buttons go from 22 to 28 and the label from 12 to 28, so the height is set and not
        // increased by a fixed amount. The line edit keeps its 12.
        QCOMPARE(heights(), QStringLiteral("14,28 14,28 0,28 40,12"));
        // A second call finds the controls already at 28 and changes nothing, so it does no harm
        // to run the step twice.
        pair.LinuxFix();
        QCOMPARE(heights(), QStringLiteral("14,28 14,28 0,28 40,12"));
    }

    // ---- IntelliLinkLabel

    void linkLabelWithoutLink()
    {
        // The fake is made before the controls and outlives them, and it records what would
        // otherwise reach the real desktop.
        fw::FakeDesktop desktop;
        fw::Window window;
        auto *label = window.controls().add(new IntelliLinkLabel(QStringLiteral("no link"), &window),
                                            QStringLiteral("lnk"), {0, 0, 100, 20});
        window.Open();
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));
        // With an empty Link the hover leaves colour, underline and cursor as they are, so the
        // label does not look clickable.
        enter(label);
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));
        click(label, {5, 5}, {5, 5});
        leave(label);
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));
        QCOMPARE(desktop.openedUrls.size(), 0);
        // An empty Link is ignored silently. A Link of blanks, by contrast, is refused with a beep
        // in the rows further down.
        QCOMPARE(desktop.beeps, 0);

        // "Copy Link" is offered all the same, and copies an empty text.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QMenu base;
        QVERIFY(label->buildContextualMenu(&base, 0, 0));
        QCOMPARE(menuTexts(base), QStringList{"Copy Link"});
        QVERIFY(label->chooseContextualMenuItem(base.actions().first()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    void linkLabelWithLink()
    {
        fw::FakeDesktop desktop;
        fw::Window window;
        auto *label = window.controls().add(new IntelliLinkLabel(QStringLiteral("Example"), &window),
                                            QStringLiteral("lnk"), {0, 0, 100, 20});
        // The link is in place before the window opens, yet the label still opens with its plain
        // look: the hover and not the link brings the underline.
        label->Link = QStringLiteral("https://example.org");
        window.Open();
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));
        enter(label);
        QCOMPARE(look(label), QStringLiteral("#378937 underlined hand"));
        leave(label);
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));

        // A left release opens it, also outside the label; a contextual click never does.
        click(label, {5, 5}, {300, 200});
        QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl("https://example.org")});
        click(label, {5, 5}, {5, 5}, Qt::RightButton);
        // A left click with the Meta modifier counts as a contextual click, like the right button
        // above, so the number of opened links stays at one.
        click(label, {5, 5}, {5, 5}, Qt::LeftButton, Qt::MetaModifier);
        QCOMPARE(desktop.openedUrls.size(), 1);

        QMenu base;
        QVERIFY(label->buildContextualMenu(&base, 0, 0));
        QVERIFY(label->chooseContextualMenuItem(base.actions().first()));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.org"));
        // Another item is answered and does nothing.
        QAction other(QStringLiteral("Open"));
        // Emptied so that the check can tell whether the foreign item copied the link. The answer
        // is true all the same.
        QGuiApplication::clipboard()->clear();
        QVERIFY(label->chooseContextualMenuItem(&other));
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());

        // The look follows Link as it is at each entry and exit; a click opens the link of now.
        enter(label);
        label->Link.clear();
        // With the link gone by the time of the exit, the label skips its restoring step and the
        // hover look stays behind.
        leave(label);
        QCOMPARE(look(label), QStringLiteral("#378937 underlined hand"));
        enter(label);
        // Assigning a link changes no look by itself. The following exit finds a link again and
        // only then puts the plain look back.
        label->Link = QStringLiteral("https://example.org/new");
        QCOMPARE(look(label), QStringLiteral("#378937 underlined hand"));
        leave(label);
        QCOMPARE(look(label), QStringLiteral("#505050 arrow"));
        click(label, {5, 5}, {5, 5});
        QCOMPARE(desktop.openedUrls.last(), QUrl("https://example.org/new"));
    }

    void linkLabelOpensOnlyWebAndMailLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // empty: refused with a beep
        QTest::newRow("https") << "https://example.org/a?b=c" << "https://example.org/a?b=c";
        QTest::newRow("http") << "http://example.org" << "http://example.org";
        QTest::newRow("ftp") << "ftp://ftp.example.org/pub" << "ftp://ftp.example.org/pub";
        QTest::newRow("mailto") << "mailto:someone@example.org" << "mailto:someone@example.org";
        // The scheme is compared without regard to case, and the opened address carries it in
        // small letters.
        QTest::newRow("scheme in capitals") << "HTTPS://example.org" << "https://example.org";
        QTest::newRow("host name") << "example.org/page" << "http://example.org/page";
        QTest::newRow("host and port") << "localhost:8080/x" << "http://localhost:8080/x";
        QTest::newRow("file link") << "file:///etc/passwd" << "";
        // Paths have no scheme either, so the rule for bare host names must not catch them: a
        // leading slash, tilde or dot is refused.
        QTest::newRow("absolute path") << "/etc/passwd" << "";
        QTest::newRow("home path") << "~/bin/tool" << "";
        QTest::newRow("relative path") << "./tool" << "";
        QTest::newRow("other scheme") << "javascript:alert(1)" << "";
        // Having a host is not enough, since the scheme itself must be one of those accepted in
        // the rows above.
        QTest::newRow("other scheme with host") << "smb://server/share" << "";
        // An accepted scheme is not enough either. After the three slashes the host is empty, and
        // what remains is a path.
        QTest::newRow("web scheme without host") << "http:///etc/passwd" << "";
        QTest::newRow("blank") << "   " << "";
    }
    void linkLabelOpensOnlyWebAndMailLinks()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        // A new fake for each row, so its lists and its beep count start empty.
        fw::FakeDesktop desktop;
        IntelliLinkLabel label(QStringLiteral("link"));
        label.resize(100, 20);
        label.Link = link;
        click(&label, {5, 5}, {5, 5});
        if (opened.isEmpty()) {
            // A refused link must do both: open nothing and beep once. An accepted one is compared
            // as a whole list, which also rules out opening it twice.
            QCOMPARE(desktop.openedUrls.size(), 0);
            QCOMPARE(desktop.beeps, 1);
        } else {
            QCOMPARE(desktop.openedUrls, QList<QUrl>{QUrl(opened)});
            QCOMPARE(desktop.beeps, 0);
        }
    }

    void linkLabelContextualClickShowsItsMenu()
    {
        fw::FakeDesktop desktop;
        IntelliLinkLabel label(QStringLiteral("link"));
        label.resize(100, 20);
        label.Link = QStringLiteral("https://example.org/menu");
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        // Has to come before the event below, which blocks until the menu is closed.
        chooseInNextMenu(QStringLiteral("Copy Link"));
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), label.mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(&label, &event);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.org/menu"));
        // Neither the click that opened the menu nor the choice made in it may follow the link.
        QCOMPARE(desktop.openedUrls.size(), 0);
    }

    // ---- IntelliTextArea

    void textAreaMenuItems()
    {
        IntelliTextArea area;
        // The items are the same with and without text. The menu does not depend on whether there
        // is anything to cut or select.
        for (const QString &text : {QString(), QStringLiteral("some text")}) {
            area.setPlainText(text);
            QMenu base;
            QVERIFY(area.buildContextualMenu(&base, 0, 0));
            QCOMPARE(menuTexts(base), (QStringList{"Cut", "Copy", "Paste", "-", "Select All"}));
            QVERIFY(base.actions().at(3)->isSeparator());
        }
    }

    void textAreaMenuActions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selEnd");
        QTest::addColumn<QString>("clipboard"); // "<picture>": a picture only
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("textAfter");
        QTest::addColumn<QString>("clipboardAfter");
        // Positions 0 to 3 cover "a", the line break and "b". The break before "c" is outside the
        // selection and remains.
        QTest::newRow("cut two lines") << "a\nb\nc" << 0 << 3 << "x" << QStringList{"Cut"} << "\nc" << "a\nb";
        // Cutting an empty selection leaves the text alone but still writes to the clipboard, so
        // the former "x" is lost.
        QTest::newRow("cut nothing selected") << "abc" << 1 << 1 << "x" << QStringList{"Cut"} << "abc" << "";
        QTest::newRow("copy") << "a\nb" << 0 << 3 << "x" << QStringList{"Copy"} << "a\nb" << "a\nb";
        // No item of the menu is spelled this way, so the test hands over an action of its own.
        // The area goes by the text of the item and ignores its case.
        QTest::newRow("copy, any letter case") << "abc" << 1 << 2 << "x" << QStringList{"cOPY"} << "abc" << "b";
        // "bc" is replaced, and both CR LF and a lone CR turn into single line breaks in the text.
        // The clipboard keeps its original line ends.
        QTest::newRow("paste over the selection") << "abcd" << 1 << 3 << "X\r\nY\rZ" << QStringList{"Paste"}
                                                  << "aX\nY\nZd" << "X\r\nY\rZ";
        QTest::newRow("paste at the caret") << "ab" << 1 << 1 << "Z" << QStringList{"Paste"} << "aZb" << "Z";
        // If the clipboard has no text, the selected "ab" must survive: the paste may not delete
        // the selection before it knows that there is something to insert.
        QTest::newRow("paste with no text") << "abc" << 0 << 2 << "<picture>" << QStringList{"Paste"} << "abc"
                                            << "<picture>";
        // The items act one after the other on the same area, so Cut works on what Select All has
        // just selected, not on the caret at 1.
        QTest::newRow("select all, cut") << "one\ntwo" << 1 << 1 << "x" << QStringList{"Select All", "Cut"} << ""
                                         << "one\ntwo";
        // Choosing the separator is answered with true like the other items, but touches neither
        // text nor clipboard.
        QTest::newRow("separator") << "abc" << 0 << 3 << "x" << QStringList{"-"} << "abc" << "x";
    }
    void textAreaMenuActions()
    {
        QFETCH(QString, text);
        QFETCH(int, selStart);
        QFETCH(int, selEnd);
        QFETCH(QString, clipboard);
        QFETCH(QStringList, items);
        QFETCH(QString, textAfter);
        QFETCH(QString, clipboardAfter);

        const auto setClipboard = [](const QString &content) {
            if (content == "<picture>")
                QGuiApplication::clipboard()->setImage(filled(4, Qt::red));
            else
                QGuiApplication::clipboard()->setText(content);
        };
        const auto clipboardContent = [] {
            // The placeholder is returned only for a picture without any text. An empty clipboard
            // gives an empty string, as the row that cuts nothing expects.
            const QMimeData *data = QGuiApplication::clipboard()->mimeData();
            if (data && !data->hasText() && data->hasImage())
                return QStringLiteral("<picture>");
            return QGuiApplication::clipboard()->text();
        };

        IntelliTextArea area;
        area.setPlainText(text);
        QTextCursor cursor = area.textCursor();
        cursor.setPosition(selStart);
        // Moving to the end with the anchor kept selects the range. If both positions are equal
        // there is a caret and no selection.
        cursor.setPosition(selEnd, QTextCursor::KeepAnchor);
        // textCursor() returned a copy, so the selection does not count until it is set back.
        area.setTextCursor(cursor);
        setClipboard(clipboard);
        for (const QString &name : items) {
            QMenu base;
            area.buildContextualMenu(&base, 0, 0);
            // A separator can't be found by name, so it is taken by its place: index 3, after Cut,
            // Copy and Paste.
            QAction *item = name == "-" ? base.actions().at(3) : itemNamed(base, name);
            if (!item) {
                QAction other(name);
                QVERIFY(area.chooseContextualMenuItem(&other));
            } else {
                QVERIFY(area.chooseContextualMenuItem(item));
            }
        }
        QCOMPARE(area.toPlainText(), textAfter);
        QCOMPARE(clipboardContent(), clipboardAfter);
    }

    // ---- kCheckbox

    void checkBoxPress_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("after");
        QTest::newRow("unchecked") << 0 << 1;
        QTest::newRow("checked") << 1 << 0;
        // A press swaps 0 and 1. Any other state, here 2, raises Action but stays as it is.
        QTest::newRow("other") << 2 << 2;
    }
    void checkBoxPress()
    {
        QFETCH(int, state);
        QFETCH(int, after);
        kCheckbox box;
        box.resize(120, 20);
        box.State = state;
        QList<int> seen;
        // The handler notes the state it sees. The row for 0 expects a 0 here and a 1 afterwards,
        // so Action comes before the flip and a window reads the old state in it.
        connect(&box, &kCheckbox::Action, [&] { seen << box.State; });
        sendMouse(&box, QEvent::MouseButtonPress, {3, 3}, Qt::LeftButton, Qt::LeftButton);
        QCOMPARE(seen, QList<int>{state});
        QCOMPARE(box.State, after);
        sendMouse(&box, QEvent::MouseButtonRelease, {3, 3}, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(box.State, after);
    }

    void checkBoxPaint_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("checkedSize");   // 0: not set
        QTest::addColumn<int>("uncheckedSize"); // 0: not set
        QTest::addColumn<QString>("drawn");     // DrawPicture x,y size, then the caption's x,y
        // The picture is centred at (20 - 14) / 2 = 3, and the caption starts 4 to the right of
        // it, at 14 + 4 = 18.
        QTest::newRow("checked 14") << 1 << 14 << 14 << "picture 0,3 14 | caption 18,12";
        // An odd rest is cut: (20 - 15) / 2 = 2.5 becomes 2.
        QTest::newRow("checked 15") << 1 << 15 << 15 << "picture 0,2 15 | caption 19,12";
        // The checked picture's size decides the places in both states, so the caption does not
        // jump when the box is pressed. By its own size of 18 the unchecked picture would be at y
        // 1 and the caption at 22.
        QTest::newRow("unchecked, placed by the checked") << 0 << 14 << 18 << "picture 0,3 18 | caption 18,12";
        // State 2 draws no picture, but the caption keeps the room for it.
        QTest::newRow("other state") << 2 << 14 << 14 << "caption 18,12";
        // A picture that is not set counts as size 0, so y is 20 / 2 = 10 and the caption moves to
        // 0 + 4. The drawing call is still made, with an empty picture.
        QTest::newRow("no checked picture") << 1 << 0 << 14 << "picture 0,10 0 | caption 4,12";
        QTest::newRow("no unchecked picture") << 0 << 14 << 0 << "picture 0,3 0 | caption 18,12";
    }
    void checkBoxPaint()
    {
        QFETCH(int, state);
        QFETCH(int, checkedSize);
        QFETCH(int, uncheckedSize);
        QFETCH(QString, drawn);
        kCheckbox box;
        box.State = state;
        box.Caption = QStringLiteral("ShellSnippet");
        box.BackgroundColor = QColor(0xF5F6F7);
        box.TextColor = QColor(0x3C3C3C);
        box.TextBold = true;
        if (checkedSize)
            box.picChecked = filled(checkedSize, Qt::blue);
        if (uncheckedSize)
            box.picUnchecked = filled(uncheckedSize, Qt::green);
        fw::RecordingGraphics g;
        g.width = 120;
        g.height = 20;
        box.paintOn(g);

        QStringList parts;
        // The background has to be the first call and cover the whole area, as a later fill would
        // paint over the picture and caption.
        QCOMPARE(g.calls.first().op, QStringLiteral("FillRect"));
        QCOMPARE(g.calls.first().args, (QList<int>{0, 0, 120, 20}));
        QCOMPARE(g.calls.first().color, QColor(0xF5F6F7));
        // Other calls are passed over, so the rows fix the picture and the caption but leave room
        // for further drawing.
        for (const fw::RecordingGraphics::Call &call : g.calls) {
            if (call.op == "DrawPicture")
                parts << QStringLiteral("picture %1,%2 %3").arg(call.args[0]).arg(call.args[1]).arg(call.pictureSize.height());
            if (call.op == "DrawString") {
                parts << QStringLiteral("caption %1,%2").arg(call.args[0]).arg(call.args[1]);
                QCOMPARE(call.text, QStringLiteral("ShellSnippet"));
                QCOMPARE(call.color, QColor(0x3C3C3C));
                QVERIFY(call.bold);
                QCOMPARE(call.size, 12);
            }
        }
        QCOMPARE(parts.join(" | "), drawn);
    }

    void checkBoxPaintsOnScreen()
    {
        kCheckbox box;
        box.resize(120, 20);
        box.BackgroundColor = QColor(0xF5F6F7);
        box.picChecked = filled(14, Qt::blue);
        box.picUnchecked = filled(14, Qt::green);
        box.State = 1;
        QImage shown = box.grab().toImage();
        // A picture 14 high in a box of 20 covers rows 3 to 16. Rows 2 and 17, just outside, must
        // show the background, which pins both edges.
        QCOMPARE(shown.pixelColor(5, 2), QColor(0xF5F6F7));
        QCOMPARE(shown.pixelColor(5, 3), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(5, 16), QColor(Qt::blue));
        QCOMPARE(shown.pixelColor(5, 17), QColor(0xF5F6F7));
        // Missing pictures paint as empty ones, without an error.
        box.picChecked = QImage();
        box.picUnchecked = QImage();
        // Both states are painted, since each one uses a different picture. The point 2,10 would
        // lie inside a picture if there were one.
        for (int state : {0, 1}) {
            box.State = state;
            shown = box.grab().toImage();
            QCOMPARE(shown.pixelColor(2, 10), QColor(0xF5F6F7));
        }
    }

    void strToPic_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QSize>("size"); // invalid: none
        // One whole pixel of four bytes, used both raw and as base64, so the two rows differ in
        // the encoding alone.
        const QByteArray onePixel = rawPicture(1, 1, 32, QByteArray("\x40\x11\x22\x33", 4));
        QTest::newRow("empty") << QByteArray() << QSize();
        QTest::newRow("other tag") << rawPicture(1, 1, 32, QByteArray(4, 'a'), "XPIC") << QSize();
        // Just the tag, with no sizes after it. The decoder has to check the length before it
        // reads the numbers.
        QTest::newRow("header only") << QByteArray("KPIC") << QSize();
        QTest::newRow("width 0") << rawPicture(0, 1, 32, QByteArray(4, 'a')) << QSize();
        QTest::newRow("depth 0") << rawPicture(1, 1, 0, QByteArray(4, 'a')) << QSize();
        QTest::newRow("negative height") << rawPicture(1, -1, 32, QByteArray(4, 'a')) << QSize();
        QTest::newRow("1 x 1") << onePixel << QSize(1, 1);
        // The tag is accepted in either letter case.
        QTest::newRow("tag in small letters") << rawPicture(1, 1, 32, QByteArray(4, 'a'), "kpic") << QSize(1, 1);
        // The whole picture, header included, is encoded. The text then no longer begins with the
        // tag and must be decoded before it is recognised.
        QTest::newRow("base64") << onePixel.toBase64() << QSize(1, 1);
        QTest::newRow("2 x 3") << rawPicture(2, 3, 32, QByteArray(24, '\0')) << QSize(2, 3);
        // Two by two pixels of four bytes need 16 bytes, and 12 are given. No partial picture is
        // returned.
        QTest::newRow("truncated") << rawPicture(2, 2, 32, QByteArray(12, 'a')) << QSize();
        QTest::newRow("truncated base64") << rawPicture(2, 2, 32, QByteArray(12, 'a')).toBase64() << QSize();
        // These sides ask for 100000 * 100000 * 4 = 40,000,000,000 bytes, beyond 32 bits. The size
        // must be refused before any memory is taken for it.
        QTest::newRow("100000 x 100000") << rawPicture(100000, 100000, 32, QByteArray(64, 'a')) << QSize();
        // All 4 * 16385 bytes are there, so the length of the side and not missing data is the
        // reason for the refusal.
        QTest::newRow("a side too long") << rawPicture(16385, 1, 32, QByteArray(4 * 16385, 'a')) << QSize();
        // Here even a signed 64-bit byte count overflows: both sides are just under 2^31, so their
        // product times 4 comes close to 2^64.
        QTest::newRow("largest int32 sides") << rawPicture(0x7FFFFFFF, 0x7FFFFFFF, 32, QByteArray(64, 'a')) << QSize();
    }
    void strToPic()
    {
        QFETCH(QByteArray, text);
        QFETCH(QSize, size);
        const std::optional<QImage> picture = StrToPic(text);
        // A default QSize is invalid, which stands for "no picture" in the rows. The size itself
        // is compared only when there is one.
        QCOMPARE(picture.has_value(), size.isValid());
        if (picture)
            QCOMPARE(picture->size(), size);
    }

    void strToPicPixels()
    {
        // Row by row: the first byte of each pixel is the mask's grey (alpha = 255 - grey).
        const QByteArray pixels("\x00\x11\x22\x33" "\xFF\x44\x55\x66" "\x40\x77\x88\x99" "\x80\x01\x02\x03", 16);
        // Raw and base64 input must give the same pixels. The length of 16 is passed above because
        // the data begins with a zero byte, which would otherwise end the string at once.
        for (const QByteArray &text : {rawPicture(2, 2, 32, pixels), rawPicture(2, 2, 32, pixels).toBase64()}) {
            const std::optional<QImage> picture = StrToPic(text);
            QVERIFY(picture);
            QCOMPARE(picture->pixel(0, 0), qRgba(0x11, 0x22, 0x33, 255));
            // Grey FF means fully transparent, yet the colour 445566 is still there. The picture
            // must not be stored with premultiplied colours, which would turn it to black.
            QCOMPARE(picture->pixel(1, 0), qRgba(0x44, 0x55, 0x66, 0));
            // This pixel comes third in the data and lies at x 0, y 1, which confirms the order by
            // rows. Its alpha is 255 - 64 = 191.
            QCOMPARE(picture->pixel(0, 1), qRgba(0x77, 0x88, 0x99, 255 - 0x40));
            QCOMPARE(picture->pixel(1, 1), qRgba(0x01, 0x02, 0x03, 255 - 0x80));
        }
    }
};

// Widgets need a QApplication, and the macro creates it before it runs the slots. The generated
// moc code is included at the end because the test class is declared in this .cpp.
QTEST_MAIN(TestSmallControls)
#include "tst_smallcontrols.moc"
