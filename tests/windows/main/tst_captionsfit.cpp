// Every window of the program at its design size, with the default font as this run resolves
// it: each label, button and check box caption fits the room its control gives it. Self-drawn
// controls are measured against the place their paint puts the caption.

#include "WinMainFixture.h"

#include "controls/IntelliButton.h"
#include "controls/KListbox.h"
#include "controls/kCheckbox.h"
#include "framework/Graphics.h"
#include "online/ErrWin.h"
#include "online/winUpdate.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/winAbout.h"
#include "windows/tools/winKMonitor.h"
#include "windows/tools/winKSearch.h"
#include "windows/tools/winPreferences.h"
#include "windows/tools/winShellApp.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionButton>

namespace {

// Labels a control in the failure report. Controls without an object name fall back to their class
// name, so a cut caption can still be traced to a kind of control.
QString where(const QWidget *control)
{
    QString name = control->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(control->metaObject()->className());
    return name;
}

// The width the text needs with the widget's own font, line by line.
int widest(const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    // The longest line decides the width. Empty text splits into one empty line and so needs 0
    // pixels.
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// A caption's text as drawn: "&&" shows one ampersand, a single "&" marks a mnemonic.
QString shownCaption(QString text)
{
    // The order matters: "&&" is parked on a private-use character before the single ampersands
    // are removed, otherwise both halves of the pair would go too. "Save && &Close" becomes "Save
    // & Close", which is the text that takes up room.
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove(u'&');
    text.replace(QChar(0xE000), u'&');
    return text;
}

// How wide a self-drawn caption is with the drawing settings its paint uses.
int drawnWidth(const QString &text, const QString &face, int size, bool bold)
{
    // Nothing is painted here; the one-pixel image just gives the painter a device to measure
    // fonts against.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    fw::QPainterGraphics g(painter);
    g.TextFont = face.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0 ? QString() : face;
    g.TextSize = size;
    g.Bold = bold;
    // Rounded up, so a caption 40.2 pixels wide needs 41 and does not pass as fitting in 40.
    return int(std::ceil(g.StringWidth(text)));
}

// Every cut caption of the window's shown controls, as "control: needs n, has m".
QStringList cutCaptions(QWidget *window)
{
    QStringList cut;
    // An exact fit is no cut: needs 80, has 80 passes, while needs 81 is reported. For
    // word-wrapped labels the two numbers are heights, for the other controls widths.
    const auto report = [&](QWidget *control, const QString &text, int needs, int has) {
        if (needs > has)
            cut << QStringLiteral("%1 \"%2\": needs %3, has %4").arg(where(control), text).arg(needs).arg(has);
    };
    // The search goes through all levels of children. A control that matches none of the branches
    // below is passed over without a report.
    for (QWidget *control : window->findChildren<QWidget *>()) {
        // Visibility is asked relative to the window, so controls on the hidden page of a stack
        // are skipped. That is why the preferences appear twice in the data, once per page.
        if (!control->isVisibleTo(window) || control->width() <= 0)
            continue;
        if (auto *label = qobject_cast<QLabel *>(control)) {
            // A label set to rich text is skipped, because its text holds markup and measuring
            // that would count characters that are not drawn.
            const QString text = label->textFormat() == Qt::RichText ? QString() : label->text();
            if (text.isEmpty())
                continue;
            // The contents rectangle already leaves out the frame; the label's margin comes off
            // each side as well. A contents width of 100 with a margin of 4 leaves 92.
            const QRect room = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(),
                                                              -label->margin());
            // QLabel uses a negative indent to mean that none was set, so it counts as 0 here
            // instead of widening the room.
            const int indent = label->indent() > 0 ? label->indent() : 0;
            // A wrapping label runs out of height, not width. Its text is laid out in the
            // available width inside a rectangle far taller than needed, and the resulting height
            // is compared with the room.
            if (label->wordWrap()) {
                const QRect needed = QFontMetrics(label->font()).boundingRect(
                    QRect(0, 0, room.width() - indent, 100000), Qt::TextWordWrap | int(label->alignment()), text);
                report(control, text, needed.height(), room.height());
            } else {
                report(control, text, widest(label->font(), text), room.width() - indent);
            }
        } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
            if (check->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(check);
            option.text = check->text();
            // The style knows how much its indicator and spacing take, so the room is what it
            // leaves for the caption, not the width of the whole check box.
            const QRect room = check->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
            report(control, check->text(), widest(check->font(), shownCaption(check->text())), room.width());
        } else if (auto *button = qobject_cast<QPushButton *>(control)) {
            if (button->text().isEmpty())
                continue;
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            option.icon = button->icon();
            option.iconSize = button->iconSize();
            const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
            int needs = widest(button->font(), shownCaption(button->text()));
            // The icon shares the contents rectangle with the text, so its width and a gap of 4
            // count as needed: text of 60 with a 16 pixel icon needs 80.
            if (!button->icon().isNull())
                needs += button->iconSize().width() + 4;
            report(control, button->text(), needs, room.width());
        } else if (auto *box = qobject_cast<QGroupBox *>(control)) {
            // The title is compared with the full width of the box, with 16 pixels added for what
            // surrounds it: a title of 84 just fits a box of 100.
            if (!box->title().isEmpty())
                report(control, box->title(), widest(box->font(), shownCaption(box->title())) + 16, box->width());
        } else if (auto *mark = qobject_cast<kCheckbox *>(control)) {
            if (mark->Caption.isEmpty())
                continue;
            // Drawn after the picture and 4 pixels.
            const int start = mark->picChecked.width() + 4;
            // A control 120 wide with a 16 pixel picture starts its caption at 20 and leaves 100.
            // The caption is measured as it stands, without the mnemonic handling used for the Qt
            // controls.
            report(control, mark->Caption, drawnWidth(mark->Caption, mark->TextFont, mark->TextSize, mark->TextBold),
                   mark->width() - start);
        } else if (auto *intelli = qobject_cast<IntelliButton *>(control)) {
            if (intelli->Caption.isEmpty())
                continue;
            // Centred, or after the icon and 10 pixels.
            const int start = intelli->Icon.isNull() ? 0 : intelli->Icon.width() + 10;
            // With a 24 pixel icon the caption starts at 34, so a button 100 wide leaves 66;
            // without an icon the whole width counts.
            report(control, intelli->Caption,
                   drawnWidth(intelli->Caption, intelli->TextFont, intelli->TextSize, intelli->TextBold),
                   intelli->width() - start);
        }
    }
    return cut;
}

} // namespace

class TestCaptionsFit : public QObject {
    Q_OBJECT

    WinMainFixture f;

    static void settle()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    // Opens the named window at its design size; nullptr when it is not known.
    QWidget *openWindow(const QString &name)
    {
        // The main window is opened first whatever the name, so the other windows have it behind
        // them. If it is not exposed, the null result fails the case.
        winMain *main = f.open();
        if (!main)
            return nullptr;
        if (name == QLatin1String("main"))
            return main;
        if (name == QLatin1String("editor")) {
            // ShowHideSnippetDetails toggles, so it is called just when the box is hidden;
            // otherwise it would close the box and its captions would go unmeasured.
            winNewEditSnippet *w = winNewEditSnippet::openEditor(false);
            if (w && !w->IsDetailsBoxVisible)
                w->ShowHideSnippetDetails(); // the details box, as F4 opens it
            return w;
        }
        if (name == QLatin1String("new category")) {
            auto *w = winNewCategory::create();
            w->show();
            return w;
        }
        if (name == QLatin1String("modify category")) {
            // Row 0 is "All Categories"; row 1 is the category "One" inserted by init, which gives
            // the window a category to modify.
            main->lstCategorii()->setListIndex(1);
            auto *w = winEditCategory::create();
            w->show();
            return w;
        }
        if (name == QLatin1String("import sheet")) {
            auto *w = winDroppedFiles::instance();
            w->show();
            return w;
        }
        // This window and the monitor are returned without a show() here; captionsFit waits for
        // exposure, so one that stayed hidden would fail there.
        if (name == QLatin1String("search"))
            return winKSearch::instance();
        if (name == QLatin1String("monitor"))
            return winKMonitor::instance();
        if (name.startsWith(QLatin1String("preferences"))) {
            winPreferences *w = winPreferences::instance();
            // A name ending in "2" picks the second page, index 1; the other picks index 0.
            w->PagePanel1->setCurrentIndex(name.endsWith(QLatin1String("2")) ? 1 : 0);
            return w;
        }
        if (name == QLatin1String("shell runner")) {
            auto *w = winShellApp::instance();
            w->show();
            return w;
        }
        if (name == QLatin1String("About")) {
            auto *w = winAbout::instance();
            w->show();
            return w;
        }
        if (name == QLatin1String("error report")) {
            auto *w = ErrWin::instance();
            w->show();
            return w;
        }
        if (name == QLatin1String("update")) {
            auto *w = winUpdate::instance();
            w->show();
            return w;
        }
        // A misspelt name in the data fails the case instead of passing with nothing measured.
        return nullptr;
    }

private slots:
    void init()
    {
        // Must come before the Resources override below, since setUp points that folder at the
        // test's own. Both come before the window opens.
        f.setUp();
        // The program's own pictures: the self-drawn controls place their captions after them.
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_SOURCE_DIR "/resources"));
        QVERIFY(f.exec("INSERT INTO tblCategories (CatID, Name, DefSyntax, sID) VALUES (1, 'One', 'None', NULL)"));
    }
    void cleanup()
    {
        // Closed while the dialog fake still exists, because tearDown destroys it. The answer is
        // set afresh for each window, so one that an earlier window used up does not leave the
        // next without.
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top != winMain::existing() && top->isWindow() && top->isVisible()) {
                f.dialogs->messageAnswers = {QStringLiteral("Discard")};
                top->close();
            }
        }
        settle();
        // Closing need not delete a window. What survived is deleted here and below, so the next
        // row's instance() builds a new window at its design size.
        if (QPointer<winNewEditSnippet> editor = winNewEditSnippet::existing())
            delete editor.data();
        for (QWidget *w : std::initializer_list<QWidget *>{winKSearch::existing(), winKMonitor::existing(),
                                                           winPreferences::existing(), winShellApp::existing(),
                                                           winAbout::existing(), ErrWin::existing(),
                                                           winUpdate::existing(), winDroppedFiles::existing()})
            delete w;
        settle();
        f.tearDown();
    }

    void captionsFit_data()
    {
        QTest::addColumn<QString>("window");
        for (const char *name : {"main", "editor", "new category", "modify category", "import sheet", "search", "monitor",
                                 "preferences 1", "preferences 2", "shell runner", "About", "error report", "update"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void captionsFit()
    {
        QFETCH(QString, window);
        QWidget *w = openWindow(window);
        QVERIFY(w);
        QVERIFY(QTest::qWaitForWindowExposed(w));
        const QStringList cut = cutCaptions(w);
        // The failure message lists the window's cut captions together, one per line, so one run
        // shows them all.
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("\n"))));
    }
};

QTEST_MAIN(TestCaptionsFit)
#include "tst_captionsfit.moc"
