// The preferences window on the offscreen platform, against a stand-in main window whose
// viewer is a real code editor and whose category tree is rebuilt from the settings.

#include "../../app/FakeMainWindow.h"

#include "app/EasyPrefs.h"
#include "app/modSetari.h"
#include "controls/OKCancelControl.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "framework/ContainerControl.h"
#include "framework/CredentialStore.h"
#include "framework/Dialogs.h"
#include "framework/UpDownArrows.h"
#include "windows/tools/preferencesToolbar.h"
#include "windows/tools/winPreferences.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <optional>

namespace {

// A main window whose tree ends with "Snipplr Favorites" while a key is set, and which logs
// the calls the preferences window makes of it.
class TreeMainWindow : public FakeMainWindow {
public:
    TreeMainWindow() : FakeMainWindow(false) {}
    QStringList tree{QStringLiteral("All Categories"), QStringLiteral("One")};
    QStringList log;

    // Rebuilds the rows from the current settings and drops both selections, so the preferences
    // window has to select the category and the snippet again afterwards.
    void RefreshCategorii() override
    {
        FakeMainWindow::RefreshCategorii();
        tree = {QStringLiteral("All Categories"), QStringLiteral("One")};
        if (modSetari::Setari.HasSnipplrApi())
            tree << QStringLiteral("Snipplr Favorites");
        categoryRow = -1;
        snippetRow = -1;
        log << QStringLiteral("refresh");
    }
    void setCategoryListIndex(int row) override
    {
        // A row past the end of the tree selects nothing, as -1. The log still takes the row that
        // was asked for.
        FakeMainWindow::setCategoryListIndex(row < tree.size() ? row : -1);
        log << QStringLiteral("category %1").arg(row);
    }
    void setSnippetListIndex(int row) override
    {
        FakeMainWindow::setSnippetListIndex(row);
        log << QStringLiteral("snippet %1").arg(row);
    }
    // The rows' ids: "All Categories" -1, the favourites -2, a category its CatID.
    qint64 idOf(int row) const
    {
        if (row < 0 || row >= tree.size())
            return 0;
        // In this small tree a category's row number equals its CatID: "One" is row 1 with id 1.
        // The favourites row has no CatID and is told by its text. 0 stands for no row.
        return row == 0 ? -1 : tree[row] == QStringLiteral("Snipplr Favorites") ? -2 : row;
    }
    qint64 selectedCategoryId() override { return idOf(categoryRow); }
    void selectCategoryById(qint64 id) override
    {
        // Stays -1 when no row has the id, for instance -2 after the favourites row has gone, or
        // when the id is 0 for no selection.
        int row = -1;
        for (int i = 0; i < tree.size(); ++i)
            if (id != 0 && idOf(i) == id)
                row = i;
        // Calls the base class rather than the override above, so the log gets one entry "category
        // id n" and no additional "category n".
        FakeMainWindow::setCategoryListIndex(row);
        log << QStringLiteral("category id %1").arg(id);
    }
};

// The name of the entry in the credential store. The tests also check that this name does not get
// into the preference file.
const QString kKeyName = QStringLiteral("snipplrApiKey");

// Counts the events of one type that reach a widget (before the widget's own filters).
class EventCounter : public QObject {
public:
    // The filter lasts as long as this object, since Qt drops a filter when it is destroyed. The
    // count belongs to the caller and has to outlive the counter.
    EventCounter(QWidget *watched, QEvent::Type type, int *count) : type_(type), count_(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type_)
            ++*count_;
        // Lets the event through, so the widget still reacts as usual and is merely observed.
        return false;
    }

private:
    QEvent::Type type_;
    int *count_;
};

// A closed window is deleted through a posted event. Delivering those events at once makes
// existing() null right after a close instead of some time later.
void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class TestWinPreferences : public QObject {
    Q_OBJECT

    std::optional<fw::FakeCredentialStore> store;
    // The parent the preferences window is shown within, and the owner of the editor.
    std::optional<QWidget> mainWidget;
    // Not owned by this pointer: cleanup() deletes the object through MainWindowHost::existing().
    TreeMainWindow *main = nullptr;
    // A child of mainWidget, deleted together with it.
    CustomScrollableEditField *cK = nullptr;

    CustomEditField &viewer() { return *cK->TheEditField(); }

    // Hands out the one preferences window, creating it when there is none. The key field may
    // still be waiting for the store on return.
    winPreferences *open()
    {
        winPreferences *w = winPreferences::instance();
        w->ShowWithin(&*mainWidget);
        return w;
    }
    // Open, with the stored key in its field once the credential store has given it.
    winPreferences *openWithKey()
    {
        winPreferences *w = open();
        // On a timeout the macro executes a plain return, which a function with a result does not
        // allow; the lambda gives it a void function to leave. The window is returned even then,
        // with the failure recorded.
        [&] { QTRY_VERIFY_WITH_TIMEOUT(w->txtAPIKey->isEnabled(), 10000); }();
        return w;
    }

    // Settings as start-up leaves them: defaults, then the key from the store.
    void loadSettings(const QString &storedKey = {})
    {
        // Needs the store to exist already, which is why init() creates it first. Both the store
        // and the preferences are emptied, so nothing carries over from an earlier call.
        store->secrets.clear();
        if (!storedKey.isEmpty())
            store->secrets.insert(kKeyName, storedKey);
        EasyPrefs::prefNames.clear();
        EasyPrefs::prefItems.clear();
        // The preference file notes that the store holds a key, as quitting wrote it.
        if (!storedKey.isEmpty())
            EasyPrefs::SetPrefBoolean(QStringLiteral("snipplrKeyStored"), true);
        // Comes after the flag and the secret are in place, because it reads the settings from
        // them. The database location is set afterwards so that loading cannot replace it.
        modSetari::LoadSettings();
        modSetari::Setari.setLocatieDB(QStringLiteral("/home/user/Kolvane db"));
    }

    // Ignores case, since a family name is matched that way. An empty name gives the first family
    // installed, and an empty result means there is no other.
    static QString familyOtherThan(const QString &name)
    {
        for (const QString &f : QFontDatabase::families())
            if (f.compare(name, Qt::CaseInsensitive) != 0)
                return f;
        return {};
    }

private slots:
    void init()
    {
        // Has to stand before loadSettings(), which fills it.
        store.emplace();
        loadSettings();
        mainWidget.emplace();
        mainWidget->resize(800, 600);
        cK = new CustomScrollableEditField(&*mainWidget);
        cK->setGeometry(0, 0, 400, 300);
        cK->openControl();
        // 13 is a marker: fontSize() uses it to see whether the viewer's size was touched.
        viewer().setTextSize(13);
        main = new TreeMainWindow;
        main->parentWidget = &*mainWidget;
        main->viewer = cK;
        MainWindowHost::setFactory([] { return nullptr; });
    }

    void cleanup()
    {
        // The preferences window goes before the main window and the editor, because it works with
        // both of them.
        if (winPreferences::existing())
            delete winPreferences::existing();
        settle();
        delete MainWindowHost::existing();
        MainWindowHost::setFactory({});
        mainWidget.reset();
        store.reset();
        // keyTheStoreDoesNotGive() shortens this global timeout, and the other tests need the long
        // one back even if that test stopped halfway.
        modSetari::snipplrKeyTimeoutMs = 30000;
    }

    void opening_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("all on") << true;
        QTest::newRow("all off") << false;
    }
    void opening()
    {
        QFETCH(bool, on);
        strucSetari &s = modSetari::Setari;
        // Sets all six flags alike, so the loop over the boxes below can compare each with the
        // same value.
        s.AutoClipboard = s.SortType = s.SilentUpdate = s.AutoCloseBrackets = s.DisableSyntaxHighlight =
            s.EnableActiveEdges = on;
        s.ActiveEdgeMargin = 7;
        s.setSnipplrApi(QStringLiteral("secret"));
        // The opposite of the setting, so the viewer can only agree with it later if opening the
        // window passed it on.
        viewer().AutoCloseBrackets = !on;

        winPreferences *w = open();
        QCOMPARE(w->windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(w->contentArea->size(), QSize(452, 603));
        QCOMPARE(w->width(), 452);
        // QRect::bottom() is the last row inside the rectangle, so one is added to get the height.
        // The window ends exactly where its content does.
        QCOMPARE(w->height(), w->contentArea->geometry().bottom() + 1);
        QVERIFY(!(w->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(w->PagePanel1->currentIndex(), 0);
        QVERIFY(w->preferencesToolbar1->GeneralButton->isChecked());

        QCOMPARE(w->lblDatabaseLocation->text(), QStringLiteral("/home/user/Kolvane db"));
        // The path can be read but not edited here.
        QVERIFY(!(w->lblDatabaseLocation->textInteractionFlags() & Qt::TextEditable));
        QCOMPARE(w->txtAPIKey->text(), QStringLiteral("secret"));
        // The key is loaded in full but shown masked.
        QCOMPARE(w->txtAPIKey->echoMode(), QLineEdit::Password);
        QVERIFY(w->txtEditorFontSize->isReadOnly());

        for (QCheckBox *box : {w->chkAutoClipboard, w->chkSortSnippets, w->chkAutoCheckUpdates,
                               w->chkAutoCloseBrackets, w->chkDisableSH, w->chkActiveEdges})
            QVERIFY2(box->isChecked() == on, qPrintable(box->text()));
        QCOMPARE(w->txtActiveEdgesRegionMargin->isEnabled(), on);
        QCOMPARE(w->UpDownActiveEdgesMargin->isEnabled(), on);
        QCOMPARE(w->txtActiveEdgesRegionMargin->text(), QStringLiteral("7"));
        // The viewer takes the bracket setting as the box is set, also when unchanged.
        QCOMPARE(viewer().AutoCloseBrackets, on);

        // Text sizes: 11 wrapped, 13 bold, else 12; inside the group box too.
        QCOMPARE(w->Label23->font().pixelSize(), 11);
        QCOMPARE(w->Label27->font().pixelSize(), 11);
        QCOMPARE(w->lblDatabaseLocation->font().pixelSize(), 11);
        QCOMPARE(w->Label22->font().pixelSize(), 13);
        QCOMPARE(w->Label29->font().pixelSize(), 13);
        QCOMPARE(w->Label8->font().pixelSize(), 12);
        QCOMPARE(w->Label1->font().pixelSize(), 12);
        // A free-standing check box serves as the reference: these boxes keep the default size and
        // take none of the label sizes above.
        QCOMPARE(w->chkAutoClipboard->font().pixelSize(), QCheckBox().font().pixelSize());

        // Positions are in content coordinates, inside the pages and the group box too.
        QCOMPARE(fw::RectControl(w->popFonts).Left(), 134);
        QCOMPARE(fw::RectControl(w->popFonts).Top(), 428);
        QCOMPARE(fw::RectControl(w->txtAPIKey).Top(), 432);
        QCOMPARE(fw::RectControl(w->OKCancelControl1).Left(), 240);
        // Measures the real position on the content area, which must agree with what RectControl
        // reports, although the combo box sits inside nested containers.
        QCOMPARE(w->popFonts->mapTo(w->contentArea, QPoint(0, 0)), QPoint(134, 428));
    }

    void pages()
    {
        winPreferences *w = open();
        preferencesToolbar &bar = *w->preferencesToolbar1;
        bar.OtherSettingsButton->trigger();
        QCOMPARE(w->PagePanel1->currentIndex(), 1);
        // The page changes, but the check mark stays on the General button, whichever of the two
        // was triggered.
        QVERIFY(bar.GeneralButton->isChecked());
        QVERIFY(!bar.OtherSettingsButton->isChecked());
        // Both pages share one height, so switching does not resize the window.
        QCOMPARE(w->contentArea->height(), 603);
        bar.GeneralButton->trigger();
        QCOMPARE(w->PagePanel1->currentIndex(), 0);
        QVERIFY(bar.GeneralButton->isChecked());

        // A new window starts on "General" whatever page the last one showed.
        bar.OtherSettingsButton->trigger();
        w->close();
        // Without this the old window would still exist, and open() would show it again on its
        // last page.
        settle();
        QVERIFY(!winPreferences::existing());
        QCOMPARE(open()->PagePanel1->currentIndex(), 0);
    }

    // The arrows go up while the size is below 18 and down while it is above 10. A stored size
    // outside that range is not clamped but moves by one towards it: 25 goes down to 24 and 5 up
    // to 6, while 25 up does nothing.
    void fontSize_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expected"); // -1: nothing changes

        QTest::newRow("12 up") << 12 << true << 13;
        QTest::newRow("12 down") << 12 << false << 11;
        QTest::newRow("10 down") << 10 << false << -1;
        QTest::newRow("18 up") << 18 << true << -1;
        QTest::newRow("25 down") << 25 << false << 24;
        QTest::newRow("25 up") << 25 << true << -1;
        QTest::newRow("5 up") << 5 << true << 6;
    }
    void fontSize()
    {
        QFETCH(int, stored);
        QFETCH(bool, up);
        QFETCH(int, expected);
        modSetari::Setari.EditorFontSize = stored;
        winPreferences *w = open();
        // The stored size is shown as it is, even when it lies outside the range of the arrows.
        QCOMPARE(w->txtEditorFontSize->text(), QString::number(stored));
        QCOMPARE(viewer().TextSize(), 13); // opening leaves the viewer's size alone

        fw::UpDownArrows *arrows = w->EditorFontSizeUpDownArrows;
        (up ? arrows->UpButton() : arrows->DownButton())->click();
        // A refused step leaves the field and the setting at the stored size.
        const int now = expected < 0 ? stored : expected;
        QCOMPARE(w->txtEditorFontSize->text(), QString::number(now));
        QCOMPARE(modSetari::Setari.EditorFontSize, now);
        // The viewer takes the new size with an accepted step. After a refused one it still has
        // the 13 from init().
        QCOMPARE(viewer().TextSize(), expected < 0 ? 13 : expected);
    }

    // The margin goes from 0 to 20 and takes two digits. Typing "25" passes through 2 and is then
    // cut to 20; in "123" the 3 is refused and 12 remains; "ab" is refused entirely, so the
    // selected 12 stays.
    void marginTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("25") << "25" << "20";
        QTest::newRow("7") << "7" << "7";
        QTest::newRow("emptied") << "" << "0";
        QTest::newRow("letters refused") << "ab" << "12";
        QTest::newRow("third digit refused") << "123" << "12";
        // "\b" is a Backspace: the field reads "0" at once, and the next digit replaces it.
        QTest::newRow("emptied, then 5") << "\b5" << "5";
        // After the Backspace the field shows "0"; the 1 replaces it and the 5 is appended, giving
        // 15. In the next row the typed 0 leaves "0" and the 7 replaces it.
        QTest::newRow("emptied, then 1 and 5") << "\b15" << "15";
        QTest::newRow("emptied, then 0 and 7") << "\b07" << "7";
    }
    void marginTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        modSetari::Setari.EnableActiveEdges = true;
        // The field is disabled while active edges are off and would ignore the keys.
        modSetari::Setari.ActiveEdgeMargin = 12;
        winPreferences *w = open();
        // The field is on the second page, which has to be showing for it to take the focus.
        w->preferencesToolbar1->OtherSettingsButton->trigger();
        QLineEdit *field = w->txtActiveEdgesRegionMargin;
        field->setFocus();
        field->selectAll();
        // Typing over the selection replaces it; deleting the digits leaves "0" at once.
        if (typed.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        // Keys are sent one at a time, because the field corrects itself after each one and the
        // result depends on those steps.
        for (const QChar c : typed) {
            if (c == u'\b')
                QTest::keyClick(field, Qt::Key_Backspace);
            else
                QTest::keyClicks(field, QString(c));
        }
        QCOMPARE(field->text(), shown);
        // The setting follows the text during typing, without OK.
        QCOMPARE(modSetari::Setari.ActiveEdgeMargin, shown.toInt());
    }

    // Resting the pointer on a page button shows no tooltip (a control that has one shows it).
    void toolbarButtonsShowNoTooltip()
    {
        winPreferences *w = open();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        preferencesToolbar &bar = *w->preferencesToolbar1;
        bar.OtherSettingsButton->trigger();
        // First shows that a tooltip does appear for a control that has one. Without that, its
        // absence on the buttons would prove nothing.
        QTest::mouseMove(w->chkActiveEdges, QPoint(10, 5));
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 10000);
        QVERIFY(QToolTip::text().startsWith(QLatin1String("Simply move your cursor")));
        QToolTip::hideText();
        // Hiding takes a moment, and a tooltip still visible would spoil the check on the first
        // button.
        QTRY_VERIFY(!QToolTip::isVisible());

        for (QAction *item : {bar.GeneralButton, bar.OtherSettingsButton}) {
            QWidget *button = bar.widgetForAction(item);
            QVERIFY(button);
            int asked = 0;
            // Counts the requests for a tooltip, so the test knows that the pointer rested long
            // enough and that the button was asked, yet showed nothing.
            EventCounter counter(button, QEvent::ToolTip, &asked);
            QTest::mouseMove(button, button->rect().center());
            QTRY_VERIFY_WITH_TIMEOUT(asked > 0, 10000);
            QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
            // Leaves the button, so the next one starts its own wait for a tooltip.
            QTest::mouseMove(w->contentArea, QPoint(5, w->contentArea->height() - 5));
        }
    }

    // Opening clamps the stored margin before the arrow acts: 30 becomes 20 and one step down
    // gives 19, -4 becomes 0 and one step up gives 1. At 0 and 20 the outward step changes
    // nothing.
    void marginArrows_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<bool>("up");
        QTest::addColumn<int>("expected");
        QTest::newRow("30 opens as 20") << 30 << false << 19;
        QTest::newRow("-4 opens as 0") << -4 << true << 1;
        QTest::newRow("0 down") << 0 << false << 0;
        QTest::newRow("20 up") << 20 << true << 20;
        QTest::newRow("5 up") << 5 << true << 6;
    }
    void marginArrows()
    {
        QFETCH(int, stored);
        QFETCH(bool, up);
        QFETCH(int, expected);
        modSetari::Setari.EnableActiveEdges = true;
        modSetari::Setari.ActiveEdgeMargin = stored;
        winPreferences *w = open();
        const int opened = qBound(0, stored, 20);
        QCOMPARE(w->txtActiveEdgesRegionMargin->text(), QString::number(opened));
        // The clamped value is also written back to the settings on opening, before anything is
        // clicked.
        QCOMPARE(modSetari::Setari.ActiveEdgeMargin, opened);
        fw::UpDownArrows *arrows = w->UpDownActiveEdgesMargin;
        (up ? arrows->UpButton() : arrows->DownButton())->click();
        QCOMPARE(w->txtActiveEdgesRegionMargin->text(), QString::number(expected));
        QCOMPARE(modSetari::Setari.ActiveEdgeMargin, expected);
    }

    void activeEdgesEnablesMargin()
    {
        modSetari::Setari.ActiveEdgeMargin = 9;
        winPreferences *w = open();
        // Active edges are off by default, so the field opens disabled.
        QVERIFY(!w->txtActiveEdgesRegionMargin->isEnabled());
        w->chkActiveEdges->click();
        QVERIFY(modSetari::Setari.EnableActiveEdges);
        QVERIFY(w->txtActiveEdgesRegionMargin->isEnabled());
        QVERIFY(w->UpDownActiveEdgesMargin->isEnabled());
        w->chkActiveEdges->click();
        QVERIFY(!modSetari::Setari.EnableActiveEdges);
        QVERIFY(!w->txtActiveEdgesRegionMargin->isEnabled());
        QVERIFY(!w->UpDownActiveEdgesMargin->isEnabled());
        // Switching the feature on and off leaves the margin itself alone.
        QCOMPARE(modSetari::Setari.ActiveEdgeMargin, 9);
    }

    void fontList()
    {
        const QString family = familyOtherThan(QString());
        if (family.isEmpty())
            QSKIP("no font installed");
        const QString other = familyOtherThan(family);
        viewer().setTextFont(other);
        // Stores the name in a different case from the installed one. The window has to find the
        // family all the same and write back its proper spelling; a name already all in capitals
        // is lowered instead.
        modSetari::Setari.setEditorFont(family.toUpper() == family ? family.toLower() : family.toUpper());
        // No row has this index, so finding a valid one later shows that opening rewrote it.
        modSetari::Setari.EditorFontIndex = -7;

        winPreferences *w = open();
        QStringList shown;
        for (int i = 0; i < w->popFonts->count(); ++i)
            shown << w->popFonts->itemText(i);
        QStringList sorted = QFontDatabase::families();
        // The list is expected in order regardless of case, so the reference is sorted the same
        // way and not left as Qt returns it.
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        QCOMPARE(shown, sorted);

        const int row = int(shown.indexOf(family));
        QCOMPARE(w->popFonts->currentIndex(), row);
        QCOMPARE(modSetari::Setari.EditorFont(), family);
        QCOMPARE(modSetari::Setari.EditorFontIndex, row);
        QCOMPARE(viewer().TextFont(), family);

        // Another row: viewer and settings follow at once.
        if (!other.isEmpty()) {
            w->popFonts->setCurrentIndex(int(shown.indexOf(other)));
            QCOMPARE(viewer().TextFont(), other);
            QCOMPARE(modSetari::Setari.EditorFont(), other);
            QCOMPARE(modSetari::Setari.EditorFontIndex, int(shown.indexOf(other)));
        }
    }

    // A font that is not installed shows as the system's fixed-width font, which the list
    // selects, and which the settings and the viewer then take.
    void unknownFont()
    {
        // Gives the viewer a font of its own first, so the test can see it replaced.
        viewer().setTextFont(QStringLiteral("DejaVu Sans"));
        modSetari::Setari.setEditorFont(QStringLiteral("No Such Font Anywhere"));
        modSetari::Setari.EditorFontIndex = 3;
        winPreferences *w = open();
        // The name of the system's fixed font may be an alias such as "monospace". QFontInfo gives
        // the family that is really used, and that is the one the list can contain.
        const QString fixed = QFontInfo(QFontDatabase::systemFont(QFontDatabase::FixedFont)).family();
        QCOMPARE(w->popFonts->currentText(), fixed);
        QCOMPARE(modSetari::Setari.EditorFont(), fixed);
        QCOMPARE(modSetari::Setari.EditorFontIndex, w->popFonts->currentIndex());
        QCOMPARE(viewer().TextFont(), fixed);
    }

    // The number is the position of the matching setting in the fields array of the test below.
    void checkBoxesWriteAtOnce_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("field");
        QTest::newRow("auto clipboard") << "chkAutoClipboard" << 0;
        QTest::newRow("sort") << "chkSortSnippets" << 1;
        QTest::newRow("updates") << "chkAutoCheckUpdates" << 2;
        QTest::newRow("brackets") << "chkAutoCloseBrackets" << 3;
        QTest::newRow("highlighting") << "chkDisableSH" << 4;
        QTest::newRow("active edges") << "chkActiveEdges" << 5;
    }
    void checkBoxesWriteAtOnce()
    {
        QFETCH(QString, box);
        QFETCH(int, field);
        strucSetari &s = modSetari::Setari;
        bool *const fields[] = {&s.AutoClipboard, &s.SortType, &s.SilentUpdate, &s.AutoCloseBrackets,
                                &s.DisableSyntaxHighlight, &s.EnableActiveEdges};
        // Taken before the window opens, so each check is against the value as loaded.
        const bool before = *fields[field];
        winPreferences *w = open();
        auto *check = w->contentArea->controls().controlNamed<QCheckBox>(box);
        QVERIFY(check);
        // The active edges box is on the second page and can be clicked only while that page
        // shows.
        if (field == 5)
            w->preferencesToolbar1->OtherSettingsButton->trigger();
        // Aims near the left edge, at the indicator, since the box may be wider than its text.
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));
        QCOMPARE(*fields[field], !before);
        if (field == 3)
            QCOMPARE(viewer().AutoCloseBrackets, !before);

        w->OKCancelControl1->LeftButton()->click(); // Cancel
        settle();
        QVERIFY(!winPreferences::existing());
        // Cancel does not take a check box back, because the setting was written with the click.
        // It also leaves the main window alone, as the empty log shows.
        QCOMPARE(*fields[field], !before);
        QVERIFY(main->log.isEmpty());
    }

    void key_data()
    {
        QTest::addColumn<QString>("storedKey");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // in the settings and in the store ("" = none)
        QTest::addColumn<bool>("favorites");

        QTest::newRow("new key") << "" << "abc" << true << "abc" << true;
        QTest::newRow("key removed") << "abc" << "" << true << "" << false;
        // The field holds 50 characters, so 60 typed ones are cut to the first 50.
        QTest::newRow("long key cut") << "" << QString(60, QLatin1Char('k')) << true << QString(50, QLatin1Char('k'))
                                      << true;
        QTest::newRow("not trimmed") << "" << " a b " << true << " a b " << true;
        // With Cancel the tree is not rebuilt, so the last column is not looked at.
        QTest::newRow("cancel keeps") << "old" << "new" << false << "old" << false;
    }
    void key()
    {
        QFETCH(QString, storedKey);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QFETCH(bool, favorites);
        loadSettings(storedKey);

        // The field is disabled until the store has answered; typing earlier would be lost.
        winPreferences *w = openWithKey();
        QCOMPARE(w->txtAPIKey->text(), storedKey);
        w->preferencesToolbar1->OtherSettingsButton->trigger();
        w->txtAPIKey->setFocus();
        w->txtAPIKey->selectAll();
        // Removes the old key on its own, since the new text may be empty and would then replace
        // nothing.
        QTest::keyClick(w->txtAPIKey, Qt::Key_Backspace);
        QTest::keyClicks(w->txtAPIKey, typed);
        (ok ? w->OKCancelControl1->RightButton() : w->OKCancelControl1->LeftButton())->click();
        settle();
        QVERIFY(!winPreferences::existing());
        // Unlike the check boxes, the key is taken over by OK alone.
        QCOMPARE(modSetari::Setari.SnipplrApi(), expected);
        if (ok)
            QCOMPARE(main->tree.endsWith(QStringLiteral("Snipplr Favorites")), favorites);
        else
            QCOMPARE(main->refreshes, 0);

        // Quitting hands the key to the credential store, never to the preference file.
        modSetari::SaveSettings(3);
        QCOMPARE(store->secrets.value(kKeyName), expected);
        // value() gives an empty string for a missing entry too, so this tells a removed key from
        // one stored as empty.
        QCOMPARE(store->secrets.contains(kKeyName), !expected.isEmpty());
        QVERIFY(!EasyPrefs::prefNames.contains(kKeyName, Qt::CaseInsensitive));
        if (!expected.isEmpty())
            QVERIFY(!EasyPrefs::prefItems.contains(expected));
    }

    void okSelectsRowsAgain_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<int>("snippet");
        QTest::addColumn<qint64>("categoryId");
        QTest::addColumn<int>("categoryAfter");
        QTest::addColumn<int>("snippetAfter");
        QTest::newRow("rows") << 1 << 3 << qint64(1) << 1 << 3;
        QTest::newRow("all categories") << 0 << 0 << qint64(-1) << 0 << 0;
        QTest::newRow("none") << -1 << -1 << qint64(0) << -1 << -1;
        // Row 2 is the favourites row, which exists only while a key is set. OK with an empty key
        // removes it, so looking for id -2 selects nothing, while snippet row 0 is still set
        // again.
        QTest::newRow("favorites row gone") << 2 << 0 << qint64(-2) << -1 << 0;
    }
    void okSelectsRowsAgain()
    {
        QFETCH(int, category);
        QFETCH(int, snippet);
        QFETCH(qint64, categoryId);
        QFETCH(int, categoryAfter);
        QFETCH(int, snippetAfter);
        loadSettings(QStringLiteral("abc"));
        // Builds the tree with the favourites row at row 2. The log is cleared next, so it will
        // hold only the calls that OK makes.
        main->RefreshCategorii();
        main->log.clear();
        // Written directly instead of through the setters, which would add entries to the log.
        main->categoryRow = category;
        main->snippetRow = snippet;
        // Four rows, so that snippet row 3 of the first case exists.
        for (const char *id : {"7", "8", "9", "10"})
            main->list.addRow(QString::fromLatin1(id), QStringLiteral("t"), QStringLiteral("C"));

        winPreferences *w = openWithKey();
        w->txtAPIKey->clear();
        // Return anywhere in the window acts as OK.
        QTest::keyClick(w, Qt::Key_Return);
        settle();
        QVERIFY(!winPreferences::existing());
        // Found again by their ids, not by their old row numbers.
        QCOMPARE(main->log, (QStringList{QStringLiteral("refresh"), QStringLiteral("category id %1").arg(categoryId),
                                         QStringLiteral("snippet %1").arg(snippetAfter)}));
        QCOMPARE(main->categoryRow, categoryAfter);
    }

    // The keyring may wait on its unlock prompt for ever: the window opens and goes on, the
    // field waits for the key, closing the window drops the answer, and a store that does
    // not answer in time is told in a message; the stored key then stays as it is.
    void keyTheStoreDoesNotGive()
    {
        fw::FakeDialogs dialogs;
        loadSettings(QStringLiteral("abc"));
        // The store takes the request but does not answer it, like a keyring waiting for its
        // prompt.
        store->silent = true;
        // Loading the settings may have used the store already; from here on only the window's
        // requests count.
        store->calls.clear();
        modSetari::snipplrKeyTimeoutMs = 300;

        winPreferences *w = open();
        QVERIFY(!w->txtAPIKey->isEnabled());
        QVERIFY(w->txtAPIKey->text().isEmpty());
        QCOMPARE(store->calls, QStringList{QStringLiteral("read later snipplrApiKey")});
        w->close();
        settle();
        QVERIFY(!winPreferences::existing());
        // Twice the timeout of 300 ms. A request that had survived its window would have shown its
        // message by then.
        QTest::qWait(600);
        QVERIFY(dialogs.shown.isEmpty());

        w = open();
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.shown.size(), 1, 10000);
        QCOMPARE(dialogs.shown[0].message, QStringLiteral("The Snipplr API key could not be read."));
        // The time is told in whole seconds and not below one, so 300 ms reads as 1 second.
        QCOMPARE(dialogs.shown[0].explanation, QStringLiteral("The Secret Service did not answer within 1 second."));
        // After the failure the field can be used, so a new key could still be entered.
        QVERIFY(w->txtAPIKey->isEnabled());
        // OK with the field empty must not be taken as removing the key, because the stored key
        // was never shown. The checks below find it still in the settings and in the store.
        w->OKCancelControl1->RightButton()->click();
        settle();
        QVERIFY(modSetari::Setari.HasSnipplrApi());
        QVERIFY(main->tree.endsWith(QStringLiteral("Snipplr Favorites")));
        modSetari::SaveSettings(3);
        QCOMPARE(store->secrets.value(kKeyName), QStringLiteral("abc"));
        // One request for each of the two openings. Neither OK nor saving has asked the store for
        // the key again.
        QCOMPARE(store->calls, QStringList(2, QStringLiteral("read later snipplrApiKey")));

        // It answers at last: the next opening shows the key.
        store->silent = false;
        w = openWithKey();
        QCOMPARE(w->txtAPIKey->text(), QStringLiteral("abc"));
        // Still the one message from before: this opening got its answer and reported nothing.
        QCOMPARE(dialogs.shown.size(), 1);
    }

    void escapeCancels()
    {
        winPreferences *w = open();
        // Text that has not been confirmed. loadSettings() stored no key, so after Escape the
        // settings must still have none.
        w->txtAPIKey->setText(QStringLiteral("typed"));
        QTest::keyClick(w, Qt::Key_Escape);
        settle();
        QVERIFY(!winPreferences::existing());
        // No refresh and no selection: cancelling does not touch the main window.
        QVERIFY(main->log.isEmpty());
        QCOMPARE(modSetari::Setari.SnipplrApi(), QString());
    }
};

QTEST_MAIN(TestWinPreferences)
#include "tst_winpreferences.moc"
