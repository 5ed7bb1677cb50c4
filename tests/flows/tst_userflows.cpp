// The whole program as its user meets it. The real application object runs in a home folder of
// its own (XDG folders inside it, no D-Bus session bus, no display), creates a new encrypted
// database, and finds its web site on a server on 127.0.0.1. Its windows run on the offscreen
// platform (one 1440 x 900 screen, frames 2 px wide) and are driven only through key, mouse
// and drop events and the event loop. The flows run in order and build on each other: flow 1
// meets a first start, flow 8 quits and starts the program binary a second time on the same
// home.
//
// Message boxes go through the program's dialogs seam and are answered by rule.

// Mouse events travel through the window, as the platform's do: context menus, grabs, modal
// blocking.
#define QTEST_QPA_MOUSE_HANDLING

#include "app/App.h"
#include "app/QuitHook.h"
#include "app/AppVersion.h"
#include "app/EasyPrefs.h"
#include "app/MainWindowHost.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/winWelcome.h"
#include "controls/IntelliButton.h"
#include "controls/KListbox.h"
#include "controls/OKCancelControl.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/kCheckbox.h"
#include "editor/field/CustomEditField.h"
#include "framework/Dialogs.h"
#include "framework/SpecialFolders.h"
#include "framework/UpDownArrows.h"
#include "online/ErrWin.h"
#include "online/Snipplr.h"
#include "tests/support/EventLoop.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/ProxyEnvironment.h"
#include "windows/editing/winDroppedFiles.h"
#include "windows/editing/winEditCategory.h"
#include "windows/editing/winNewCategory.h"
#include "windows/editing/winNewEditSnippet.h"
#include "windows/main/SnippetListbox.h"
#include "windows/main/TopBarControls.h"
#include "windows/main/ccSnipDetails.h"
#include "windows/main/winMain.h"
#include "windows/tools/winKSearch.h"
#include "windows/tools/winPreferences.h"
#include "windows/tools/winShellApp.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <signal.h>

namespace {

// Waits for a condition with room for a loaded machine and the sanitizer build: the first
// editor loads every definition, a start reads the whole database.
constexpr int kWaitMs = 20000;

bool spinUntil(const std::function<bool()> &done, int timeoutMs = kWaitMs)
{
    return testsupport::spinUntil(done, timeoutMs);
}

// ---- the home folder ---------------------------------------------------------------------------

// A home of the program's own, made before the application object reads any of it; the
// environment it sets is also the one the second start (flow 8) inherits.
struct FlowHome {
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
    QString config() const { return path(QStringLiteral(".config")); }
    QString prefs() const { return config() + QLatin1Char('/') + QLatin1String(EasyPrefs::kBundleIdentifier); }
    // The database folder the user picks at the first start: a name beyond ASCII.
    QString dbFolder() const { return path(QStringLiteral("Snippets ü")); }

    FlowHome()
    {
        for (const char *name : {".config", ".local/share", ".cache", "runtime", "Downloads", "Snippets ü"})
            QDir().mkpath(path(QString::fromUtf8(name)));
        QFile::setPermissions(path(QStringLiteral("runtime")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile screens(path(QStringLiteral("screens.json")));
        if (screens.open(QIODevice::WriteOnly))
            screens.write(R"({"windowFrameMargins": true, "screens": [{"name": "Flows", "x": 0, "y": 0,
                "width": 1440, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_DIRS", "KOLVANE_DB_KEY"})
            qunsetenv(name);
        qputenv("HOME", QFile::encodeName(dir.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(path(QStringLiteral(".local/share"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(path(QStringLiteral(".cache"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path(QStringLiteral("runtime"))));
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(path(QStringLiteral("screens.json"))));
    }

    QByteArray prefsText() const
    {
        QFile f(prefs());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The value of name=value in the preference file; empty when missing.
    QString pref(const QString &name) const
    {
        for (const QString &line : QString::fromUtf8(prefsText()).split(QLatin1Char('\n')))
            if (line.startsWith(name + QLatin1Char('=')))
                return line.mid(name.size() + 1);
        return {};
    }
};

// ---- the dialogs seam --------------------------------------------------------------------------

// Every message is recorded and answered by the flow's rule; one the rule does not expect is
// answered by its default button and kept as unexpected.
class FlowDialogs : public fw::FakeDialogs {
public:
    std::function<QString(const fw::MessageDialog &)> rule;
    QList<fw::MessageDialog> unexpected;

    QString showMessage(const fw::MessageDialog &dialog) override
    {
        const QString answer = rule ? rule(dialog) : QString();
        if (answer.isEmpty())
            unexpected << dialog;
        shown << dialog;
        return answer.isEmpty() ? dialog.actionCaption : answer;
    }
};

// The caption of the dialog's button that reads wanted ("&" marks ignored); empty when none does.
QString buttonReading(const fw::MessageDialog &d, const QString &wanted)
{
    const auto reads = [&wanted](const QString &caption) {
        return QString(caption).remove(QLatin1Char('&')).compare(wanted, Qt::CaseInsensitive) == 0;
    };
    if (reads(d.actionCaption))
        return d.actionCaption;
    if (d.alternateVisible && reads(d.alternateCaption))
        return d.alternateCaption;
    if (d.cancelVisible && reads(d.cancelCaption))
        return d.cancelCaption;
    return {};
}

const QString kSaveChanges = QStringLiteral("Save changes to this snippet?");

// ---- windows shown inside a modal loop ---------------------------------------------------------

// Runs act on the window that find gives once it shows, from the event loop: a modal window's
// own loop runs it while the key or click that opened the window has not returned yet. Gives up
// after the time-out and closes modal windows and pop-ups, so no wait hangs.
class WhenShown : public QObject {
public:
    WhenShown(std::function<QWidget *()> find, std::function<void(QWidget *)> act, int timeoutMs = 60000)
        : find_(std::move(find)), act_(std::move(act))
    {
        poll_.setInterval(10);
        connect(&poll_, &QTimer::timeout, this, [this] {
            QWidget *w = find_();
            if (!w || !w->isVisible() || !w->windowHandle() || !w->windowHandle()->isExposed())
                return;
            poll_.stop();
            limit_.stop();
            act_(w);
            ran_ = true;
        });
        limit_.setSingleShot(true);
        connect(&limit_, &QTimer::timeout, this, [this] {
            poll_.stop();
            gaveUp_ = true;
            while (QWidget *popup = QApplication::activePopupWidget())
                popup->close();
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        poll_.start();
        limit_.start(timeoutMs);
    }
    bool ran() const { return ran_; }
    bool gaveUp() const { return gaveUp_; }

private:
    std::function<QWidget *()> find_;
    std::function<void(QWidget *)> act_;
    QTimer poll_;
    QTimer limit_;
    bool ran_ = false;
    bool gaveUp_ = false;
};

template <typename T>
T *shownWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *t = qobject_cast<T *>(w); t && t->isVisible())
            return t;
    return nullptr;
}

QMenu *shownMenu()
{
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Clicks the menu's item of that text; false when it has none.
bool chooseMenuItem(QMenu *menu, const QString &text)
{
    for (QAction *item : menu->actions()) {
        if (item->text() == text && item->isEnabled()) {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
            return true;
        }
    }
    menu->close();
    return false;
}

// ---- keys and the mouse ------------------------------------------------------------------------

// The window the keyboard talks to: the one holding the focus, else the active one.
QWindow *keyboardWindow()
{
    QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget()->window() : QApplication::activeWindow();
    return w ? w->windowHandle() : nullptr;
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWindow *w = keyboardWindow())
        QTest::keyClick(w, key, modifiers);
    else
        qWarning("a key with no window to take it");
}

// Types text key by key (Latin-1 characters; "\n" is Return, "\t" Tab).
void type(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n'))
            press(Qt::Key_Return);
        else if (c == QLatin1Char('\t'))
            press(Qt::Key_Tab);
        else if (QWindow *w = keyboardWindow())
            QTest::sendKeyEvent(QTest::Click, w, c.unicode() < 0x80 ? QTest::asciiToKey(c.toLatin1()) : Qt::Key(c.toUpper().unicode()),
                                QString(c), Qt::NoModifier);
    }
}

// The window system makes the window active (a click on its frame).
bool activate(QWidget *window)
{
    window->activateWindow();
    return spinUntil([window] { return QApplication::activeWindow() == window; }, 10000);
}

// A click; as under a window manager, a click on a window that can take input activates it.
void click(QWidget *w, QPoint at = {}, Qt::MouseButton button = Qt::LeftButton)
{
    QWidget *window = w->window();
    QWidget *modal = QApplication::activeModalWidget();
    if (QApplication::activeWindow() != window && !QApplication::activePopupWidget() && (!modal || modal == window))
        activate(window);
    QTest::mouseClick(w, button, {}, at.isNull() ? w->rect().center() : at);
}

// True when inner's centre lies within a few pixels of outer's (frames; a window manager's title
// bar may shift it a little).
bool centredOn(const QRect &inner, const QRect &outer)
{
    return qAbs(inner.center().x() - outer.center().x()) <= 16 && qAbs(inner.center().y() - outer.center().y()) <= 16;
}

int rowReading(const KListbox *list, const QString &text, int column = 0)
{
    for (int row = 0; row < list->ListCount(); ++row)
        if (list->Cell(row, column) == text)
            return row;
    return -1;
}

QStringList cells(const KListbox *list, int column)
{
    QStringList out;
    for (int row = 0; row < list->ListCount(); ++row)
        out << list->Cell(row, column);
    return out;
}

QPoint rowCentre(KListbox *list, int row)
{
    return list->visualItemRect(list->rowItem(row)).center();
}

void clickRow(KListbox *list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    click(list->viewport(), rowCentre(list, row), button);
}

// ---- the database through the program's layer --------------------------------------------------

QStringList column(const QString &sql, const QVariantList &params = {})
{
    QStringList out;
    auto rows = modBazaDeDate::connection().select(sql, params);
    for (; rows && !rows->eof(); rows->moveNext())
        out << modBazaDeDate::metLoadSAFESQL(rows->field(QStringLiteral("v")).stringValue());
    return out;
}

QString value(const QString &sql, const QVariantList &params = {})
{
    return column(sql, params).value(0);
}

QString categoryId(const QString &name)
{
    for (const QString &row : column(QStringLiteral("SELECT CatID || '/' || Name AS v FROM tblCategories")))
        if (row.section(QLatin1Char('/'), 1) == name)
            return row.section(QLatin1Char('/'), 0, 0);
    return {};
}

QString snippetId(const QString &title)
{
    for (const QString &row : column(QStringLiteral("SELECT SnipID || '/' || Name AS v FROM tblSnippets")))
        if (row.section(QLatin1Char('/'), 1) == title)
            return row.section(QLatin1Char('/'), 0, 0);
    return {};
}

QString codeOf(const QString &title)
{
    return value(QStringLiteral("SELECT Content AS v FROM tblSnippets WHERE SnipID = ?"), {snippetId(title).toLongLong()});
}

// Every category and snippet as one sorted text, to compare two starts.
QStringList databaseRows()
{
    QStringList rows = column(QStringLiteral("SELECT 'c ' || CatID || ' ' || Name || ' ' || ifnull(sID, '-') AS v "
                                             "FROM tblCategories"))
        + column(QStringLiteral("SELECT 's ' || SnipID || ' ' || CatID || ' ' || Name || ' ' || Content AS v "
                                "FROM tblSnippets"));
    rows.sort();
    return rows;
}

// ---- paints of the code editor -------------------------------------------------------------------

// The rows each paint pass of an editor draws (PaintBelowLine is raised once per drawn row).
class PaintPasses : public QObject {
public:
    explicit PaintPasses(CustomEditField *field) : field_(field)
    {
        field->installEventFilter(this);
        connect(field, &CustomEditField::PaintBelowLine, this,
                [this](int32_t line, fw::Graphics *, int32_t, int32_t, int32_t, int32_t) {
                    if (!passes.empty())
                        passes.back().push_back(line);
                });
    }
    std::vector<std::vector<int>> passes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == field_ && event->type() == QEvent::Paint)
            passes.emplace_back();
        return false;
    }

private:
    CustomEditField *field_;
};

// ---- drags and drops -----------------------------------------------------------------------------

// The data of the drags a widget starts, copied before the drag object goes (the offscreen
// platform runs no drag: the object is deleted at once).
class DragCatcher : public QObject {
public:
    explicit DragCatcher(QObject *source) : source_(source) { source->installEventFilter(this); }
    std::unique_ptr<QMimeData> data;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == source_ && event->type() == QEvent::ChildAdded)
            static_cast<QChildEvent *>(event)->child()->installEventFilter(this);
        else if (event->type() == QEvent::DeferredDelete)
            if (auto *drag = qobject_cast<QDrag *>(watched); drag && drag->mimeData()) {
                data = std::make_unique<QMimeData>();
                for (const QString &format : drag->mimeData()->formats())
                    data->setData(format, drag->mimeData()->data(format));
            }
        return false;
    }

private:
    QObject *source_;
};

// A drop as the platform delivers it over target: enter, move, drop at the same point. True
// when the target took it.
bool dropOn(QWidget *target, QPoint at, const QMimeData &data)
{
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    if (!move.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// Whether the text at position shows inside the view's visible part.
bool inView(QPlainTextEdit *view, qsizetype position)
{
    if (position < 0)
        return false;
    QTextCursor at(view->document());
    at.setPosition(int(position));
    return view->viewport()->rect().contains(view->cursorRect(at).center());
}

QStringList linesOf(const QString &text)
{
    return text.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
}

const QString kGreeting = QStringLiteral("Grüße");
const QString kShellTitle = QStringLiteral("Two hundred lines");
const QString kCommand = QStringLiteral("printf 'a\\n%.0s' $(seq 200); exit 3");
const QString kCommandFailed = QStringLiteral("Command failed with exit code 3.");

} // namespace

class TestUserFlows : public QObject {
    Q_OBJECT

public:
    explicit TestUserFlows(FlowHome &home) : home_(home) {}

private:
    FlowHome &home_;
    std::optional<testsupport::LoopbackHttpServer> site_;
    std::optional<FlowDialogs> dialogs_;

    App *app() const { return static_cast<App *>(qApp); }
    winMain *mainWindow() const { return winMain::existing(); }
    KListbox *tree() const { return mainWindow()->lstCategorii(); }
    SnippetListbox *list() const { return mainWindow()->lstContinutFolder(); }
    CustomEditField *viewer() const { return mainWindow()->cK()->TheEditField(); }
    QString viewerText() const { return QString::fromStdU32String(viewer()->Text()); }
    int updateChecks() const
    {
        int n = 0;
        for (const auto &request : site_->requests)
            n += request.target.startsWith("/updates/") ? 1 : 0;
        return n;
    }

    // Selects the tree's row of that text with the mouse; the list follows.
    bool chooseCategory(const QString &text)
    {
        const int row = rowReading(tree(), text);
        if (row < 0)
            return false;
        clickRow(tree(), row);
        return spinUntil([this, text] { return mSnippet::pCategorieSelectata == modBazaDeDate::metSaveSAFESQL(text)
                                                   && tree()->Cell(tree()->ListIndex(), 0) == text; });
    }
    // Selects the list's row of that title with the mouse; the viewer shows its code.
    bool chooseSnippet(const QString &title)
    {
        const int row = rowReading(list(), title, 1);
        if (row < 0)
            return false;
        clickRow(list(), row);
        const QString id = list()->Cell(row, 0);
        return spinUntil([id] { return QString::number(mSnippet::Snippet.SnipID) == id; });
    }

    // Opens a new snippet's editor from the list with the Insert key; nullptr when the key
    // opened none.
    winNewEditSnippet *newSnippetEditor()
    {
        activate(mainWindow());
        click(list()->viewport(), QPoint(list()->viewport()->width() / 2, list()->viewport()->height() - 3));
        press(Qt::Key_Insert);
        winNewEditSnippet *editor = nullptr;
        spinUntil([&editor] { return (editor = shownWindow<winNewEditSnippet>()) != nullptr; }, kWaitMs);
        if (editor && !QTest::qWaitForWindowExposed(editor))
            return nullptr;
        return editor;
    }

    // Types the title, then the code key by key into the editor's code area.
    void typeSnippet(winNewEditSnippet *editor, const QString &title, const QString &code)
    {
        click(editor->txtSnippetTitle);
        type(title);
        click(editor->cK->TheEditField());
        type(code);
    }

    // Ctrl+S: the editor saves and closes.
    bool saveAndClose(winNewEditSnippet *editor)
    {
        QPointer<winNewEditSnippet> window = editor;
        activate(editor);
        press(Qt::Key_S, Qt::ControlModifier);
        return spinUntil([&window] { return !window || !window->isVisible(); }, 10000);
    }

    // The category sheet's keys: the name, then (when given) the parent typed into the Location
    // pop-up, then Return.
    static void fillCategorySheet(QWidget *window, const QString &name, const QString &parent, bool *nameFocused)
    {
        auto *sheet = static_cast<CategoryForm *>(window);
        if (nameFocused)
            *nameFocused = QApplication::focusWidget() == sheet->txtCategoryName;
        click(sheet->txtCategoryName);
        press(Qt::Key_A, Qt::ControlModifier);
        type(name);
        if (!parent.isEmpty()) {
            press(Qt::Key_Tab);
            type(parent);
        }
        press(Qt::Key_Return);
    }

private slots:
    void initTestCase()
    {
        testsupport::clearProxyEnvironment();
        site_.emplace();
        QVERIFY(site_->listening());
        const AppVersion::Numbers &v = AppVersion::current();
        const QByteArray running = QByteArray::number(v.major) + '.' + QByteArray::number(v.minor) + '.'
            + QByteArray::number(v.nonRelease);
        // The update list names the running version: nothing to offer.
        site_->handler = [running](const testsupport::HttpRequest &request) {
            if (request.target.startsWith("/updates/"))
                return testsupport::HttpResponse::plain(200, "<version>" + running + "</version>");
            return testsupport::HttpResponse::plain(404);
        };
        // What the user brings: the site (CI has no network) and brackets that close themselves.
        QFile prefs(home_.prefs());
        QVERIFY(prefs.open(QIODevice::WriteOnly));
        prefs.write("webSite=" + site_->url(QString()).toUtf8() + "\nautoCloseBrackets=true\n");
        prefs.close();
        fw::setSpecialFolder(fw::SpecialFolder::Resources, QStringLiteral(KOLVANE_RESOURCES));
        dialogs_.emplace();
    }

    void cleanup()
    {
        // Whatever a flow left open (after a failed check) does not trouble the next one.
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        QString report;
        if (ErrWin *error = ErrWin::existing()) {
            report = error->EditField1->toPlainText();
            error->close();
        }
        QStringList troubles;
        for (const fw::MessageDialog &d : dialogs_->unexpected)
            troubles << d.message + QStringLiteral(" / ") + d.explanation;
        dialogs_->unexpected.clear();
        dialogs_->shown.clear();
        dialogs_->rule = {};
        QVERIFY2(report.isEmpty(), qPrintable(QStringLiteral("error report: ") + report));
        QVERIFY2(troubles.isEmpty(), qPrintable(troubles.join(QLatin1Char('\n'))));
    }

    void cleanupTestCase()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // What closing left (hidden windows kept for reuse) goes too, parents first.
        QList<QPointer<QWidget>> left;
        for (QWidget *w : QApplication::topLevelWidgets())
            left << w;
        for (const QPointer<QWidget> &w : left)
            if (w && !w->parentWidget())
                delete w.data();
        modBazaDeDate::DBClose();
        dialogs_.reset();
        site_.reset();
        fw::setSpecialFolder(fw::SpecialFolder::Resources, {});
    }

    // 1. The first start: the database-folder window, a folder chosen, Continue, the main window.
    void flow1_firstStart()
    {
        app()->Event_Open();
        winWelcome *welcome = winWelcome::existing();
        QVERIFY(welcome);
        QVERIFY(QTest::qWaitForWindowExposed(welcome));
        QCOMPARE(welcome->windowTitle(), QStringLiteral("Welcome to Kolvane"));
        QCOMPARE(welcome->f, home_.path(QStringLiteral("Documents")));

        dialogs_->folderAnswers << home_.dbFolder();
        click(welcome->btnSelectFolder);
        QCOMPARE(welcome->f, home_.dbFolder());
        click(welcome->btnOK);
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow() && mainWindow()->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        QTRY_VERIFY_WITH_TIMEOUT(!winWelcome::existing(), kWaitMs);
        QCOMPARE(mainWindow()->windowTitle(), QStringLiteral("Kolvane"));
        QVERIFY(QFile::exists(home_.dbFolder() + QStringLiteral("/kv2.db")));
        // The update check asked the site named in the preferences.
        QTRY_COMPARE_WITH_TIMEOUT(updateChecks(), 1, kWaitMs);

        // A new database has no category: the tree shows no row, "All Categories" neither.
        QCOMPARE(tree()->ListCount(), 0);
        QCOMPARE(list()->ListCount(), 0);

        // No stored bounds: the window is centred on the screen's available area, frame included.
        const QRect screen = mainWindow()->screen()->availableGeometry();
        const QRect frame = mainWindow()->frameGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                        .arg(frame.width()).arg(frame.height())));
        QVERIFY(centredOn(frame, screen));
    }

    // 2. Categories: a new one, a nested one, one renamed, one deleted with its snippets.
    void flow2_categories()
    {
        QVERIFY(mainWindow());
        QVERIFY(activate(mainWindow()));
        click(tree()->viewport(), QPoint(20, tree()->viewport()->height() - 20));
        QCOMPARE(QApplication::focusWidget(), tree());

        // Insert in the tree: the new-category sheet.
        bool nameFocused = false;
        {
            WhenShown sheet([] { return shownWindow<winNewCategory>(); },
                            [&nameFocused](QWidget *w) { fillCategorySheet(w, QStringLiteral("Café"), {}, &nameFocused); });
            press(Qt::Key_Insert);
            QTRY_VERIFY_WITH_TIMEOUT(sheet.ran() || sheet.gaveUp(), kWaitMs);
            QVERIFY(!sheet.gaveUp());
        }
        QVERIFY(nameFocused);
        QTRY_COMPARE_WITH_TIMEOUT(cells(tree(), 0), (QStringList{"All Categories", "Café"}), kWaitMs);
        QCOMPARE(column(QStringLiteral("SELECT Name || '/' || ifnull(sID, '-') AS v FROM tblCategories")), QStringList{"Café/-"});

        // A nested one: Café selected, Insert, the name, Café as the location.
        QVERIFY(chooseCategory(QStringLiteral("Café")));
        {
            WhenShown sheet([] { return shownWindow<winNewCategory>(); },
                            [](QWidget *w) { fillCategorySheet(w, QStringLiteral("Scripts"), QStringLiteral("Café"), nullptr); });
            activate(mainWindow());
            click(tree()->viewport(), rowCentre(tree(), rowReading(tree(), QStringLiteral("Café"))));
            press(Qt::Key_Insert);
            QTRY_VERIFY_WITH_TIMEOUT(sheet.ran() || sheet.gaveUp(), kWaitMs);
            QVERIFY(!sheet.gaveUp());
        }
        const QString cafe = categoryId(QStringLiteral("Café"));
        QCOMPARE(value(QStringLiteral("SELECT ifnull(sID, '-') AS v FROM tblCategories WHERE Name = 'Scripts'")), cafe);
        // A double-click opens the folder.
        QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rowCentre(tree(), rowReading(tree(), QStringLiteral("Café"))));
        QTRY_COMPARE_WITH_TIMEOUT(cells(tree(), 0), (QStringList{"All Categories", "Café", "Scripts"}), kWaitMs);

        // One more root, renamed with F2.
        {
            WhenShown sheet([] { return shownWindow<winNewCategory>(); },
                            [](QWidget *w) { fillCategorySheet(w, QStringLiteral("Temp"), {}, nullptr); });
            activate(mainWindow());
            press(Qt::Key_N, Qt::ControlModifier);
            QTRY_VERIFY_WITH_TIMEOUT(sheet.ran() || sheet.gaveUp(), kWaitMs);
            QVERIFY(!sheet.gaveUp());
        }
        QTRY_VERIFY_WITH_TIMEOUT(rowReading(tree(), QStringLiteral("Temp")) > 0, kWaitMs);
        QVERIFY(chooseCategory(QStringLiteral("Temp")));
        const QString temp = categoryId(QStringLiteral("Temp"));
        {
            WhenShown sheet([] { return shownWindow<winEditCategory>(); },
                            [](QWidget *w) { fillCategorySheet(w, QStringLiteral("Old stuff"), {}, nullptr); });
            activate(mainWindow());
            click(tree()->viewport(), rowCentre(tree(), rowReading(tree(), QStringLiteral("Temp"))));
            press(Qt::Key_F2);
            QTRY_VERIFY_WITH_TIMEOUT(sheet.ran() || sheet.gaveUp(), kWaitMs);
            QVERIFY(!sheet.gaveUp());
        }
        QTRY_VERIFY_WITH_TIMEOUT(rowReading(tree(), QStringLiteral("Old stuff")) > 0, kWaitMs);
        QCOMPARE(categoryId(QStringLiteral("Old stuff")), temp);

        // A snippet in it, then Delete on the category: confirmed, gone with its snippets.
        QVERIFY(chooseCategory(QStringLiteral("Old stuff")));
        winNewEditSnippet *editor = newSnippetEditor();
        QVERIFY(editor);
        // The editor's first opening (no stored bounds): over the main window, frame on the screen.
        QVERIFY(editor->screen()->availableGeometry().contains(editor->frameGeometry()));
        QVERIFY(centredOn(editor->frameGeometry(), mainWindow()->frameGeometry()));
        typeSnippet(editor, QStringLiteral("leftover"), QStringLiteral("rm -rf build"));
        QVERIFY(saveAndClose(editor));
        QCOMPARE(value(QStringLiteral("SELECT CatID AS v FROM tblSnippets WHERE Name = 'leftover'")), temp);

        dialogs_->rule = [](const fw::MessageDialog &d) { return buttonReading(d, QStringLiteral("Delete")); };
        activate(mainWindow());
        click(tree()->viewport(), rowCentre(tree(), rowReading(tree(), QStringLiteral("Old stuff"))));
        QCOMPARE(QApplication::focusWidget(), tree());
        press(Qt::Key_Delete);
        QTRY_COMPARE_WITH_TIMEOUT(rowReading(tree(), QStringLiteral("Old stuff")), -1, kWaitMs);
        QCOMPARE(dialogs_->shown.size(), 1);
        QCOMPARE(dialogs_->shown.first().message, QStringLiteral("ARE YOU SURE YOU WANT TO DELETE THE SELECTED CATEGORY?"));
        QCOMPARE(categoryId(QStringLiteral("Old stuff")), QString());
        QCOMPARE(value(QStringLiteral("SELECT count(*) AS v FROM tblSnippets WHERE CatID = ?"), {temp.toLongLong()}),
                 QStringLiteral("0"));
        QCOMPARE(column(QStringLiteral("SELECT Name AS v FROM tblCategories ORDER BY CatID")), (QStringList{"Café", "Scripts"}));
    }

    // 3. Snippets: one typed into a new editor and saved, then edited and closed with its changes.
    void flow3_snippets()
    {
        QVERIFY(chooseCategory(QStringLiteral("Café")));
        winNewEditSnippet *editor = newSnippetEditor();
        QVERIFY(editor);
        QCOMPARE(editor->cmbCategories->currentText(), QStringLiteral("Café"));
        typeSnippet(editor, kGreeting, QStringLiteral("x = 1\ny = 2\nf(a[1])"));
        const QString typed = editor->code();
        QCOMPARE(typed, QStringLiteral("x = 1\ny = 2\nf(a[1])"));
        QVERIFY(saveAndClose(editor));
        QTRY_VERIFY_WITH_TIMEOUT(rowReading(list(), kGreeting, 1) >= 0, kWaitMs);
        QCOMPARE(codeOf(kGreeting), typed);
        QVERIFY(chooseSnippet(kGreeting));
        QCOMPARE(viewerText(), typed);

        // F2 edits it: a line typed at its start, then the window closed.
        activate(mainWindow());
        clickRow(list(), rowReading(list(), kGreeting, 1));
        QCOMPARE(QApplication::focusWidget(), list());
        press(Qt::Key_F2);
        QTRY_VERIFY_WITH_TIMEOUT((editor = shownWindow<winNewEditSnippet>()) != nullptr, kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Snippet Edit Mode"));
        QCOMPARE(editor->code(), typed);
        CustomEditField *code = editor->cK->TheEditField();
        click(code, QPoint(code->GutterWidth() + 1, 3));
        type(QStringLiteral("z = 0\n"));
        const QString edited = QStringLiteral("z = 0\n") + typed;
        QCOMPARE(editor->code(), edited);

        dialogs_->rule = [](const fw::MessageDialog &d) {
            return d.message == kSaveChanges ? buttonReading(d, QStringLiteral("Save")) : QString();
        };
        QPointer<winNewEditSnippet> window = editor;
        editor->windowHandle()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), kWaitMs);
        const bool asked = std::any_of(dialogs_->shown.cbegin(), dialogs_->shown.cend(),
                                       [](const fw::MessageDialog &d) { return d.message == kSaveChanges; });
        QVERIFY(asked);
        QCOMPARE(codeOf(kGreeting), edited);
        QVERIFY(chooseSnippet(kGreeting));
        QCOMPARE(viewerText(), edited);
    }

    // 4. Search: the quick search and Escape; the advanced search, and Copy on its row.
    void flow4_search()
    {
        QVERIFY(chooseCategory(QStringLiteral("All Categories")));
        const int all = value(QStringLiteral("SELECT count(*) AS v FROM tblSnippets")).toInt();
        QTRY_COMPARE_WITH_TIMEOUT(list()->ListCount(), all, kWaitMs);
        QVERIFY(all >= 1);

        click(mainWindow()->txtSearchField());
        type(kGreeting + QLatin1Char('\n'));
        QTRY_COMPARE_WITH_TIMEOUT(cells(list(), 1), QStringList{kGreeting}, kWaitMs);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(list()->ListCount(), all, kWaitMs);
        QCOMPARE(mainWindow()->txtSearchField()->text(), QString());

        activate(mainWindow());
        press(Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
        winKSearch *search = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((search = winKSearch::existing()) && search->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(search));
        QVERIFY(search->screen()->availableGeometry().contains(search->frameGeometry()));
        QVERIFY(centredOn(search->frameGeometry(), mainWindow()->frameGeometry()));
        QVERIFY(activate(search));
        QCOMPARE(QApplication::focusWidget(), search->txtSearchField);
        type(kGreeting);
        QTRY_COMPARE_WITH_TIMEOUT(cells(search->lstContinutFolder, 0), QStringList{kGreeting}, kWaitMs);

        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        {
            WhenShown menu(shownMenu, [](QWidget *m) { chooseMenuItem(static_cast<QMenu *>(m), QStringLiteral("Copy to Clipboard")); });
            clickRow(search->lstContinutFolder, 0, Qt::RightButton);
            QTRY_VERIFY_WITH_TIMEOUT(menu.ran() || menu.gaveUp(), kWaitMs);
            QVERIFY(!menu.gaveUp());
        }
        QCOMPARE(QGuiApplication::clipboard()->text(), codeOf(kGreeting));
        search->windowHandle()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!winKSearch::existing(), kWaitMs);
    }

    // 5. Drops: a snippet row dragged onto another category; three files dropped on the window.
    void flow5_drops()
    {
        QVERIFY(chooseCategory(QStringLiteral("Café")));
        if (rowReading(tree(), QStringLiteral("Scripts")) < 0)
            QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, {}, rowCentre(tree(), rowReading(tree(), QStringLiteral("Café"))));
        QTRY_VERIFY_WITH_TIMEOUT(rowReading(tree(), QStringLiteral("Scripts")) > 0, kWaitMs);
        const int row = rowReading(list(), kGreeting, 1);
        QVERIFY(row >= 0);
        const QString id = list()->Cell(row, 0);

        // Pressed on the row and moved: the list starts its drag.
        DragCatcher drag(list());
        const QPoint from = rowCentre(list(), row);
        QTest::mousePress(list()->viewport(), Qt::LeftButton, {}, from);
        QTest::mouseMove(list()->viewport(), from + QPoint(0, 3 * QApplication::startDragDistance()));
        QTRY_VERIFY_WITH_TIMEOUT(drag.data, kWaitMs);
        QCOMPARE(drag.data->data(QStringLiteral("text")), id.toUtf8());
        // Released over Scripts.
        const QPoint over = rowCentre(tree(), rowReading(tree(), QStringLiteral("Scripts")));
        QCursor::setPos(tree()->viewport()->mapToGlobal(over));
        const bool taken = dropOn(tree()->viewport(), over, *drag.data);
        QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, over);
        QVERIFY(taken);
        const QString scripts = categoryId(QStringLiteral("Scripts"));
        QTRY_COMPARE_WITH_TIMEOUT(value(QStringLiteral("SELECT CatID AS v FROM tblSnippets WHERE SnipID = ?"), {id.toLongLong()}), scripts, kWaitMs);
        QCOMPARE(rowReading(list(), kGreeting, 1), -1);

        // Three files from a file manager: the import sheet, Scripts chosen by typing, Return.
        const std::map<QString, QByteArray> files{
            {QStringLiteral("notes ü.txt"), "Ärger\r\nzwei Zeilen\r\n"},
            {QStringLiteral("query.sql"), "SELECT 1;\n"},
            {QStringLiteral("build.sh"), "make all\n"},
        };
        QList<QUrl> urls;
        for (const auto &[name, bytes] : files) {
            QFile f(home_.path(QStringLiteral("Downloads/") + name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            urls << QUrl::fromLocalFile(f.fileName());
        }
        QMimeData dropped;
        dropped.setUrls(urls);
        QString chosen;
        WhenShown sheet([] { return shownWindow<winDroppedFiles>(); }, [&chosen](QWidget *w) {
            auto *import = static_cast<winDroppedFiles *>(w);
            for (int tab = 0; tab < 8 && QApplication::focusWidget() != import->popCategories; ++tab)
                press(Qt::Key_Tab);
            type(QStringLiteral("Scripts"));
            chosen = import->popCategories->currentText();
            press(Qt::Key_Return);
        });
        activate(mainWindow());
        QVERIFY(dropOn(mainWindow(), QPoint(mainWindow()->width() / 2, mainWindow()->height() / 2), dropped));
        QTRY_VERIFY_WITH_TIMEOUT(sheet.ran() || sheet.gaveUp(), kWaitMs);
        QVERIFY(!sheet.gaveUp());
        QTRY_VERIFY_WITH_TIMEOUT(!shownWindow<winDroppedFiles>(), kWaitMs);
        QCOMPARE(chosen, QStringLiteral("Scripts"));
        for (const auto &[name, bytes] : files) {
            QCOMPARE(value(QStringLiteral("SELECT CatID AS v FROM tblSnippets WHERE Name = ?"), {name}), scripts);
            QCOMPARE(codeOf(name), QString::fromUtf8(bytes));
        }
        QVERIFY(chooseCategory(QStringLiteral("Scripts")));
        QStringList titles = cells(list(), 1);
        titles.sort();
        QCOMPARE(titles, (QStringList{kGreeting, "build.sh", "notes ü.txt", "query.sql"}));
        QVERIFY(chooseSnippet(QStringLiteral("notes ü.txt")));
        QCOMPARE(linesOf(viewerText()), (QStringList{"Ärger", "zwei Zeilen", ""}));
    }

    // 6. Preferences: a larger font, OK; the same category and snippet stay shown.
    void flow6_preferences()
    {
        QVERIFY(chooseCategory(QStringLiteral("All Categories")));
        QVERIFY(chooseSnippet(kGreeting));
        const QString shown = viewerText();
        QCOMPARE(viewer()->TextSize(), 12);
        const int rowHeight = viewer()->TextHeight();

        activate(mainWindow());
        press(Qt::Key_Comma, Qt::ControlModifier);
        winPreferences *prefs = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((prefs = winPreferences::existing()) && prefs->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(prefs));
        for (int step = 0; step < 4; ++step)
            click(prefs->EditorFontSizeUpDownArrows->UpButton());
        QCOMPARE(prefs->txtEditorFontSize->text(), QStringLiteral("16"));
        click(prefs->OKCancelControl1->RightButton());
        QTRY_VERIFY_WITH_TIMEOUT(!winPreferences::existing(), kWaitMs);

        QCOMPARE(viewer()->TextSize(), 16);
        QVERIFY(viewer()->TextHeight() > rowHeight);
        QTRY_COMPARE_WITH_TIMEOUT(tree()->Cell(tree()->ListIndex(), 0), QStringLiteral("All Categories"), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(list()->Cell(list()->ListIndex(), 1), kGreeting, kWaitMs);
        QCOMPARE(viewerText(), shown);
    }

    // 7. A shell snippet: pasted, marked, saved and run; its end is in view.
    void flow7_shellSnippet()
    {
        QVERIFY(chooseCategory(QStringLiteral("Café")));
        winNewEditSnippet *editor = newSnippetEditor();
        QVERIFY(editor);
        click(editor->txtSnippetTitle);
        type(kShellTitle);
        press(Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(editor->chkShellApp->isVisible(), kWaitMs);
        click(editor->chkShellApp);
        QCOMPARE(editor->chkShellApp->State, 1);
        // Copied from elsewhere, pasted: the brackets that close themselves stay out of it.
        QGuiApplication::clipboard()->setText(kCommand);
        click(editor->cK->TheEditField());
        press(Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(editor->code(), kCommand, kWaitMs);
        QVERIFY(saveAndClose(editor));

        QVERIFY(chooseSnippet(kShellTitle));
        IntelliButton *run = mainWindow()->SnippetDetails()->btnRunShellApp;
        QTRY_VERIFY_WITH_TIMEOUT(run->isVisible(), kWaitMs);
        QString output;
        bool lastLineInView = false;
        bool endInView = false;
        WhenShown runner([] { return shownWindow<winShellApp>(); }, [&](QWidget *w) {
            auto *shell = static_cast<winShellApp *>(w);
            QPlainTextEdit *view = shell->txtResult;
            spinUntil([view] { return view->toPlainText().contains(kCommandFailed); }, 60000);
            spinUntil([&] {
                const QString text = view->toPlainText();
                lastLineInView = inView(view, text.lastIndexOf(QStringLiteral("a\n")));
                endInView = inView(view, text.indexOf(kCommandFailed));
                return lastLineInView && endInView;
            }, 3000);
            output = view->toPlainText();
            QTest::keyClick(shell->windowHandle(), Qt::Key_Escape);
        });
        click(run);
        QTRY_VERIFY_WITH_TIMEOUT(runner.ran() || runner.gaveUp(), kWaitMs);
        QVERIFY(!runner.gaveUp());
        QTRY_VERIFY_WITH_TIMEOUT(!shownWindow<winShellApp>(), kWaitMs);
        QVERIFY2(output.startsWith(QStringLiteral("a\n").repeated(200)), qPrintable(output.left(200)));
        QVERIFY(output.endsWith(kCommandFailed));
        QVERIFY(lastLineInView);
        QVERIFY(endInView);
    }

    // 8. Quit in order, then the program binary on the same home; then the program again here.
    void flow8_secondStart()
    {
        const QStringList rows = databaseRows();
        const int snippets = value(QStringLiteral("SELECT count(*) AS v FROM tblSnippets")).toInt();
        QVERIFY(snippets >= 5);
        const QRect bounds = mainWindow()->geometry();

        // Ctrl+Q while the program's own event loop runs, as in the running program.
        QTimer::singleShot(0, mainWindow(), [this] {
            activate(mainWindow());
            press(Qt::Key_Q, Qt::ControlModifier);
        });
        bool timedOut = false;
        QTimer limit;
        limit.setSingleShot(true);
        connect(&limit, &QTimer::timeout, &limit, [&timedOut] {
            timedOut = true;
            QCoreApplication::exit(1);
        });
        limit.start(60000);
        const int exitCode = app()->exec();
        limit.stop();
        QVERIFY(!timedOut);
        QCOMPARE(exitCode, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!winMain::existing());
        QVERIFY(!modBazaDeDate::KolvaneDB->isConnected());
        const QString stored = home_.pref(QStringLiteral("mainPos"));
        QVERIFY2(stored.endsWith(QStringLiteral(",%1,%2").arg(bounds.width()).arg(bounds.height())), qPrintable(stored));
        QCOMPARE(home_.pref(QStringLiteral("editorFontSize")), QStringLiteral("16"));
        QCOMPARE(home_.pref(QStringLiteral("dbLocation")), home_.dbFolder());

        // The program binary, started and ended (SIGTERM) as a session would.
        const int checks = updateChecks();
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        program.start(QStringLiteral(KOLVANE_EXECUTABLE), {});
        QVERIFY(program.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(updateChecks() > checks || program.state() == QProcess::NotRunning, 60000);
        QCOMPARE(program.state(), QProcess::Running);
        ::kill(pid_t(program.processId()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(program.state() == QProcess::NotRunning, 30000);
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // It opened at the stored bounds, which it stored again unchanged.
        QCOMPARE(home_.pref(QStringLiteral("mainPos")), stored);

        // The program once more in this process: the same rows, the window at its bounds with
        // its frame on the screen, "All Categories" selected and every snippet listed. A new
        // process would start with no quit asked for: the hook is armed again as at start.
        quitHook::setQuitHandler([this] { app()->Quit(); });
        app()->Event_Open();
        QTRY_VERIFY_WITH_TIMEOUT(mainWindow() && mainWindow()->isVisible(), kWaitMs);
        QVERIFY(QTest::qWaitForWindowExposed(mainWindow()));
        QVERIFY(!winWelcome::existing());
        QCOMPARE(databaseRows(), rows);
        QCOMPARE(mainWindow()->geometry(), bounds);
        QVERIFY(mainWindow()->screen()->availableGeometry().contains(mainWindow()->frameGeometry()));
        QCOMPARE(tree()->ListIndex(), 0);
        QCOMPARE(tree()->Cell(0, 0), QStringLiteral("All Categories"));
        QTRY_COMPARE_WITH_TIMEOUT(list()->ListCount(), snippets, kWaitMs);
        QCOMPARE(viewer()->TextSize(), 16);
    }

    // 9. Typing as a user sees it: each key's row is drawn by the first paint after the key.
    void flow9_typedKeysShowAtOnce()
    {
        QVERIFY(mainWindow());
        const QString before = value(QStringLiteral("SELECT count(*) AS v FROM tblSnippets"));
        QVERIFY(chooseCategory(QStringLiteral("Café")));
        winNewEditSnippet *editor = newSnippetEditor();
        QVERIFY(editor);
        CustomEditField *code = editor->cK->TheEditField();
        click(code);
        QCOMPARE(QApplication::focusWidget(), code);

        PaintPasses paints(code);
        const QString keys = QStringLiteral("abc\ndé\nf");
        QStringList late;
        for (const QChar key : keys) {
            const size_t passesBefore = paints.passes.size();
            type(QString(key));
            const QString name = key == QLatin1Char('\n') ? QStringLiteral("Return") : QString(key);
            if (!spinUntil([&] { return paints.passes.size() > passesBefore; })) {
                late << name + QStringLiteral(" (no paint)");
                continue;
            }
            const std::vector<int> &drawn = paints.passes[passesBefore];
            if (std::find(drawn.begin(), drawn.end(), code->CaretLine()) == drawn.end())
                late << name;
        }
        QCOMPARE(editor->code(), keys);
        QVERIFY2(late.isEmpty(), qPrintable(QStringLiteral("rows not drawn by the first paint after: ") + late.join(QStringLiteral(", "))));

        // Closed without saving.
        dialogs_->rule = [](const fw::MessageDialog &d) {
            return d.message == kSaveChanges ? buttonReading(d, QStringLiteral("Discard")) : QString();
        };
        QPointer<winNewEditSnippet> window = editor;
        editor->windowHandle()->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), kWaitMs);
        QCOMPARE(value(QStringLiteral("SELECT count(*) AS v FROM tblSnippets")), before);
    }
};

int main(int argc, char **argv)
{
    FlowHome home;
    App app(argc, argv);
    ErrWin::install();
    mSnippet::installSnipplrSender();
    MainWindowHost::setFactory([] { return winMain::instance(); });
    TestUserFlows flows(home);
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&flows, argc, argv);
}

#include "tst_userflows.moc"
