#include "windows/editing/winNewEditSnippet.h"

#include "app/BackgroundWrite.h"
#include "app/EasyPrefs.h"
#include "app/MainWindowHost.h"
#include "app/mSnippet.h"
#include "app/modAlwaysOnTop.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "app/QuitHook.h"
#include "app/SnippetList.h"
#include "controls/IntelliCanvas.h"
#include "controls/IntelliTextArea.h"
#include "controls/LabelButton.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "controls/kCheckbox.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Canvas.h"
#include "framework/DialogButtons.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"
#include "framework/Exception.h"
#include "framework/Fonts.h"
#include "framework/Menus.h"
#include "framework/SpecialFolders.h"
#include "windows/editing/DisclosureArrow.h"
#include "windows/editing/EditMenuBar.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <utility>

#include <memory>
#include <optional>

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");
const QString kAttachCaption = QStringLiteral("Click to attach a file");
const QString kDeleteAttachment = QStringLiteral("Delete Attachement");
const QString kBoundsKey = QStringLiteral("editSnip");

// A save of this many bytes of code and attachment or more is written off the window's
// thread: writing it would hold the window for more than a moment.
constexpr qsizetype kBackgroundSaveBytes = qsizetype(1) << 20;

constexpr int kBoxOpenHeight = 182;
constexpr int kBoxClosedHeight = 15;
// The end of a live resize: no further size change for this long.
constexpr int kResizeEndMs = 250;

QPointer<winNewEditSnippet> &current()
{
    static QPointer<winNewEditSnippet> window;
    return window;
}

using modBazaDeDate::connection;

using modBazaDeDate::errorText;

void setTextColors(QWidget *w, const QColor &text, const QColor &base)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Base, base);
    w->setPalette(p);
}

QLabel *boxLabel(const QString &text, Qt::Alignment alignment, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(alignment | Qt::AlignVCenter);
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, QColor(0x3C, 0x3C, 0x3C));
    label->setPalette(p);
    return label;
}

QLineEdit *textField(const QString &cue, int maxLength, QWidget *parent)
{
    auto *field = new QLineEdit(parent);
    field->setPlaceholderText(cue);
    field->setMaxLength(maxLength);
    setTextColors(field, QColor(0x0F, 0x0F, 0x0F), QColor(0xFC, 0xFC, 0xFC));
    return field;
}

QComboBox *popup(QWidget *parent)
{
    auto *combo = new QComboBox(parent);
    QFont font = combo->font();
    font.setPixelSize(11);
    combo->setFont(font);
    return combo;
}

IntelliCanvas *panel(QWidget *parent)
{
    auto *canvas = new IntelliCanvas(parent);
    canvas->Theme = 10;
    canvas->Gradient = false;
    canvas->BackColor1 = 0xF5F6F7;
    canvas->BackColor2 = 0xF5F6F7;
    canvas->BorderColor = 0xE2E3E4;
    canvas->setFocusPolicy(Qt::NoFocus);
    return canvas;
}

// A field holds a loaded value whole, even one longer than what may be typed.
void setWholeText(QLineEdit *field, const QString &text)
{
    if (text.size() > field->maxLength())
        field->setMaxLength(int(text.size()));
    field->setText(text);
}

} // namespace

winNewEditSnippet *winNewEditSnippet::openEditor(bool editMode, const std::function<void(winNewEditSnippet &)> &prefill)
{
    if (modExtra::pWinNewEditVisible)
        return nullptr;
    mSnippet::pSnippetEditMode = editMode;
    auto *window = new winNewEditSnippet;
    current() = window;
    window->Open();
    window->show();
    window->activateWindow();
    if (prefill)
        prefill(*window);
    modExtra::pWinNewEditVisible = true;
    return window;
}

winNewEditSnippet *winNewEditSnippet::existing()
{
    return current();
}

winNewEditSnippet::winNewEditSnippet()
    : cK(new CustomScrollableEditField(this)),
      topCanvas(panel(this)),
      btnSave(new fw::PushButton(QStringLiteral("Save"), topCanvas)),
      txtSnippetTitle(textField(QStringLiteral("Snippet Title"), 150, topCanvas)),
      canvasSnipDetailsBG(panel(this)),
      Label2(boxLabel(QStringLiteral("category"), Qt::AlignRight, canvasSnipDetailsBG)),
      cmbCategories(popup(canvasSnipDetailsBG)),
      lineSeparator(new fw::Canvas(canvasSnipDetailsBG)),
      Label3(boxLabel(QStringLiteral("syntax definition"), Qt::AlignRight, canvasSnipDetailsBG)),
      cmbSyntaxHighlight(popup(canvasSnipDetailsBG)),
      lineSeparator1(new fw::Canvas(canvasSnipDetailsBG)),
      Label4(boxLabel(QStringLiteral("tags (keywords)"), Qt::AlignRight, canvasSnipDetailsBG)),
      lineSeparator11(new fw::Canvas(canvasSnipDetailsBG)),
      Label5(boxLabel(QStringLiteral("url (website)"), Qt::AlignRight, canvasSnipDetailsBG)),
      Label6(boxLabel(QStringLiteral("notes"), Qt::AlignLeft, canvasSnipDetailsBG)),
      lineSeparator12(new fw::Canvas(canvasSnipDetailsBG)),
      lineSeparator121(new fw::Canvas(canvasSnipDetailsBG)),
      chkShellApp(new kCheckbox(canvasSnipDetailsBG)),
      btnShowCloseDetails(new DisclosureArrow(canvasSnipDetailsBG)),
      VS11TextFieldTags(textField(QStringLiteral("Empty. Add some..."), 100, canvasSnipDetailsBG)),
      VS11TextFieldLink(textField(QStringLiteral("Empty. Add some..."), 150, canvasSnipDetailsBG)),
      btnAttachedFile(new LabelButton(kAttachCaption, canvasSnipDetailsBG)),
      txtComments(new IntelliTextArea(canvasSnipDetailsBG)),
      toggleDetails_(new QShortcut(QKeySequence(Qt::Key_F4), this)),
      save_(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this)),
      resizeEnd_(new QTimer(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    // The bar first: the window's sizes below are those of the room under it.
    setMenuBar(new EditMenuBar(this));
    const int band = menuBarHeight();
    setWindowTitle(QStringLiteral("New Snippet"));
    setMinimumSize(812, 543 + band);
    setMaximumSize(32000, 32000);
    resize(812, 623 + band);

    using namespace fw;
    ControlHost &c = controls();
    c.add(cK, QStringLiteral("cK"), {3, 247, 805, 376}, LockLeft | LockTop | LockRight | LockBottom);
    c.add(topCanvas, QStringLiteral("topCanvas"), {0, 0, 812, 65}, LockLeft | LockTop | LockRight);
    c.add(btnSave, QStringLiteral("btnSave"), {712, 18, 80, 24}, LockTop | LockRight);
    c.add(txtSnippetTitle, QStringLiteral("txtSnippetTitle"), {20, 19, 680, 24}, LockLeft | LockTop | LockRight);
    c.add(canvasSnipDetailsBG, QStringLiteral("canvasSnipDetailsBG"), {20, 65, 772, 182}, LockLeft | LockTop | LockRight);
    c.add(Label2, QStringLiteral("Label2"), {32, 73, 107, 20}, LockLeft | LockBottom);
    c.add(cmbCategories, QStringLiteral("cmbCategories"), {169, 73, 169, 24}, LockLeft | LockBottom);
    c.add(lineSeparator, QStringLiteral("lineSeparator"), {30, 103, 421, 2}, LockLeft | LockBottom);
    c.add(Label3, QStringLiteral("Label3"), {32, 117, 107, 20}, LockLeft | LockBottom);
    c.add(cmbSyntaxHighlight, QStringLiteral("cmbSyntaxHighlight"), {169, 117, 169, 20}, LockLeft | LockBottom);
    c.add(lineSeparator1, QStringLiteral("lineSeparator1"), {30, 149, 421, 2}, LockLeft | LockBottom);
    c.add(Label4, QStringLiteral("Label4"), {32, 163, 107, 20}, LockLeft | LockBottom);
    c.add(lineSeparator11, QStringLiteral("lineSeparator11"), {30, 195, 421, 2}, LockLeft | LockBottom);
    c.add(Label5, QStringLiteral("Label5"), {32, 209, 107, 20}, LockLeft | LockBottom);
    c.add(Label6, QStringLiteral("Label6"), {463, 73, 41, 20}, LockLeft | LockBottom);
    c.add(lineSeparator12, QStringLiteral("lineSeparator12"), {463, 149, 321, 2}, LockLeft | LockRight | LockBottom);
    c.add(lineSeparator121, QStringLiteral("lineSeparator121"), {463, 195, 321, 2}, LockLeft | LockRight | LockBottom);
    // Wide enough for its caption, up to the attachment button.
    c.add(chkShellApp, QStringLiteral("chkShellApp"), {474, 163, 104, 20}, LockLeft | LockBottom);
    c.add(btnShowCloseDetails, QStringLiteral("btnShowCloseDetails"), {399, 237, 31, 10}, LockLeft | LockBottom);
    c.add(VS11TextFieldTags, QStringLiteral("VS11TextFieldTags"), {169, 162, 218, 20}, LockLeft | LockTop);
    c.add(VS11TextFieldLink, QStringLiteral("VS11TextFieldLink"), {169, 210, 218, 20}, LockLeft | LockTop);
    c.add(btnAttachedFile, QStringLiteral("btnAttachedFile"), {582, 163, 194, 20}, LockLeft | LockRight | LockBottom);
    c.add(txtComments, QStringLiteral("txtComments"), {516, 77, 268, 60}, LockLeft | LockRight | LockBottom);


    cK->UseFocusRing = false;
    cK->setFocusPolicy(Qt::StrongFocus);
    cK->setRighScrollMargin(0);

    btnSave->setDefault(true);
    connect(btnSave, &QPushButton::clicked, this, guard([this] { btnSave_Action(); }));

    connect(cmbSyntaxHighlight, &QComboBox::currentIndexChanged, this, guard([this] { cmbSyntaxHighlight_Change(); }));

    for (fw::Canvas *separator : {lineSeparator, lineSeparator1, lineSeparator11, lineSeparator12, lineSeparator121}) {
        separator->setFocusPolicy(Qt::NoFocus);
        connect(separator, &fw::Canvas::Paint, this, [this, separator](QPainter *g) { lineSeparator_Paint(separator, g); });
    }

    chkShellApp->Caption = QStringLiteral("ShellSnippet");
    chkShellApp->State = 0;
    chkShellApp->picChecked = QImage(fw::resourceFile(QStringLiteral("checkbox_yes.png")));
    chkShellApp->picUnchecked = QImage(fw::resourceFile(QStringLiteral("checkbox_no.png")));
    chkShellApp->BackgroundColor = QColor(0xF5, 0xF6, 0xF7);
    chkShellApp->TextColor = QColor(0x3C, 0x3C, 0x3C);
    chkShellApp->setFocusPolicy(Qt::StrongFocus);

    btnShowCloseDetails->MouseDown = [this](int x, int y) { return btnShowCloseDetails_MouseDown(x, y); };

    btnAttachedFile->setTextFormat(Qt::PlainText);
    btnAttachedFile->setWordWrap(false);
    btnAttachedFile->TextColorNormal = QColor(0x80, 0x80, 0x80);
    btnAttachedFile->TextColorHover = QColor(0x42, 0x42, 0x42);
    connect(btnAttachedFile, &LabelButton::Action, this, guard([this] { btnAttachedFile_Action(); }));
    btnAttachedFile->ConstructContextualMenu = [this](QMenu *base, int x, int y) {
        return btnAttachedFile_ConstructContextualMenu(base, x, y);
    };
    btnAttachedFile->ContextualMenuAction = [this](QAction *item) { return btnAttachedFile_ContextualMenuAction(item); };

    txtComments->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    txtComments->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextColors(txtComments, QColor(0x0F, 0x0F, 0x0F), QColor(0xFF, 0xFF, 0xFF));
    {
        QFont font = txtComments->font();
        font.setPixelSize(11);
        txtComments->setFont(font);
    }

    // Shortcuts of this window only: a held key acts once.
    toggleDetails_->setAutoRepeat(false);
    save_->setAutoRepeat(false);
    connect(toggleDetails_, &QShortcut::activated, this, guard([this] { ShowHideSnippetDetails(); }));
    connect(save_, &QShortcut::activated, this, guard([this] { metSaveSnippet(); }));

    resizeEnd_->setSingleShot(true);
    resizeEnd_->setInterval(kResizeEndMs);
    connect(resizeEnd_, &QTimer::timeout, this, guard([this] { Event_Resized(); }));

    // Tab order, once every control takes the focus it does: the header, then the box in
    // reading order (the notes last of it, as they take Tab as text; Ctrl+Tab leaves them),
    // then the code.
    const QList<QWidget *> tabOrder{txtSnippetTitle,   btnSave,     cmbCategories,     cmbSyntaxHighlight,
                                    VS11TextFieldTags, chkShellApp, btnAttachedFile,   VS11TextFieldLink,
                                    txtComments,       cK->TheEditField()};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    fw::bindMenus(menuBar(), this);
    AddMenuHandlers();
    // A disabled item takes no shortcut: Undo and Redo follow the editor as soon as it changes,
    // not only when a menu shows.
    connect(cK, &CustomScrollableEditField::TextChanged, this, [this] {
        QTimer::singleShot(0, this, guard([this] { Event_EnableMenuItems(); }));
    });
}

winNewEditSnippet::~winNewEditSnippet()
{
    // Gone without closing: no editor is open any more.
    if (!closed_ && current() == this) {
        mSnippet::pSnippetEditMode = false;
        modExtra::pWinNewEditVisible = false;
    }
}

CustomEditField &winNewEditSnippet::editor() const
{
    CustomEditField *field = cK->TheEditField();
    if (!field)
        throw fw::NilObjectException(QStringLiteral("The snippet editor has no code editor."));
    return *field;
}

QString winNewEditSnippet::code() const
{
    return cK->TheEditField() ? QString::fromStdU32String(cK->TheEditField()->Text()) : QString();
}

bool winNewEditSnippet::codeIsEmpty() const
{
    return !cK->TheEditField() || cK->TheEditField()->TextLength() == 0;
}

winNewEditSnippet::CodeDigest winNewEditSnippet::codeDigest() const
{
    CodeDigest digest;
    digest.high = 0x9e3779b97f4a7c15u;
    const CustomEditField *field = cK->TheEditField();
    if (!field)
        return digest;
    const int32_t length = field->TextLength();
    digest.length = length;
    // Chunks at fixed offsets, read in place, so that where the editor's gap lies does not
    // change the digest; only a chunk across the gap is copied.
    constexpr int32_t kChunk = 1 << 16;
    std::u32string joined;
    for (int32_t at = 0; at < length; at += kChunk) {
        const auto [front, back] = field->TextViews(at, std::min(kChunk, length - at));
        std::u32string_view chunk = front;
        if (!back.empty()) {
            joined.assign(front);
            joined += back;
            chunk = joined;
        }
        const size_t bytes = chunk.size() * sizeof(char32_t);
        digest.low = qHashBits(chunk.data(), bytes, digest.low);
        digest.high = qHashBits(chunk.data(), bytes, digest.high);
    }
    return digest;
}

void winNewEditSnippet::setCode(const QString &text)
{
    // Decoded straight into the editor's buffer: no UTF-32 copy of a large text on the way.
    if (cK->TheEditField())
        cK->TheEditField()->setText(QStringView(text));
}

// ---- opening and closing --------------------------------------------------------------------

void winNewEditSnippet::Event_Open()
{
    editMode_ = mSnippet::pSnippetEditMode;
    {
        MainWindowHost *main = MainWindowHost::existing();
        EasyPrefs::GetPrefWindow(kBoundsKey, this, main ? main->widget() : nullptr);
    }
    modAlwaysOnTop::OnTop(this, modSetari::Setari.AlwaysOnTop);

    const QString font = fw::installedFontOrFixed(modSetari::Setari.EditorFont());
    cK->setTextFont(font);
    cK->setTextSize(modSetari::Setari.EditorFontSize);
    editor().setReadOnly(false);
    cK->setAutoCloseBrackets(modSetari::Setari.AutoCloseBrackets);

    RefreshCategorii();
    RefreshSyntaxe();

    if (editMode_) {
        setWindowTitle(QStringLiteral("Snippet Edit Mode"));
        IncarcaDateleLaSnippet();
    } else {
        // Of rows named alike, the tree's own category.
        const QString shown = MainWindowHost::instance().selectedCategoryText();
        const int own = cmbCategories->findData(QVariant(qint32(mSnippet::pIDCategorieSelectata)));
        if (own >= 0 && cmbCategories->itemText(own).compare(shown, Qt::CaseInsensitive) == 0)
            cmbCategories->setCurrentIndex(own);
        else
            modExtra::PopupSetText(cmbCategories, shown);
    }

    QFont notesFont = txtComments->font();
    notesFont.setFamily(font);
    notesFont.setPixelSize(11);
    txtComments->setFont(notesFont);

    ShowHideSnippetDetails();
    // The first field of the tab order; the code editor, made first, would take it otherwise.
    txtSnippetTitle->setFocus(Qt::OtherFocusReason);
}

winNewEditSnippet::FormState winNewEditSnippet::formState() const
{
    FormState f;
    f.title = txtSnippetTitle->text();
    f.code = codeDigest();
    f.tags = VS11TextFieldTags->text();
    f.link = VS11TextFieldLink->text();
    f.notes = txtComments->toPlainText();
    f.syntax = cmbSyntaxHighlight->currentText();
    f.attachmentName = tempAttachedFileName;
    f.category = cmbCategories->currentData();
    f.shell = chkShellApp->State;
    f.attachment = tempAttachedFileContents.toByteArray();
    return f;
}

bool winNewEditSnippet::hasUnsavedChanges() const
{
    if (saved_)
        return formState() != *saved_;
    return !txtSnippetTitle->text().isEmpty() || !codeIsEmpty();
}

bool winNewEditSnippet::mayClose()
{
    // Nobody is there to answer a quit from a signal: it never waits.
    if (quitHook::quitIsUnattended() || !hasUnsavedChanges())
        return true;
    fw::MessageDialog question;
    question.icon = 1;
    question.title = windowTitle();
    question.message = QStringLiteral("Save changes to this snippet?");
    question.explanation = QStringLiteral("Your changes will be lost if you don't save them.");
    question.actionCaption = QStringLiteral("Save");
    question.alternateCaption = QStringLiteral("Discard");
    question.alternateVisible = true;
    question.cancelCaption = QStringLiteral("Cancel");
    question.cancelVisible = true;
    const QString answer = fw::dialogs().showMessage(question);
    if (answer == question.alternateCaption)
        return true;
    if (answer == question.actionCaption)
        return storeSnippet();
    return false; // Cancel, or the question closed without an answer
}

void winNewEditSnippet::closeEvent(QCloseEvent *event)
{
    if (saving_) {
        // The window closes by itself once the save is stored, and stays with its text when
        // it fails. A quit from a signal waits for the write, then goes.
        if (!quitHook::quitIsUnattended()) {
            event->ignore();
            return;
        }
        backgroundWrite::finish();
    }
    if (!closed_) {
        bool mayGo = false;
        fw::dispatch([&] { mayGo = mayClose(); });
        if (!mayGo) {
            event->ignore();
            return;
        }
        EasyPrefs::SetPrefWindow(kBoundsKey, this);
        mSnippet::pSnippetEditMode = false;
        modExtra::pWinNewEditVisible = false;
        closed_ = true;
        resizeEnd_->stop();
    }
    event->accept();
}

void winNewEditSnippet::moveEvent(QMoveEvent *event)
{
    fw::Window::moveEvent(event);
    if (isVisible() && !closed_)
        Event_Moved();
}

void winNewEditSnippet::resizeEvent(QResizeEvent *event)
{
    fw::Window::resizeEvent(event);
    // The size a window first shows with is no resize by the user.
    if (closed_ || !event->oldSize().isValid() || event->oldSize() == event->size())
        return;
    Event_Resizing();
    resizeEnd_->start();
}

void winNewEditSnippet::keyPressEvent(QKeyEvent *event)
{
    // Save is the default button: Return presses it when the focused control leaves the key.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        btnSave->click();
        return;
    }
    fw::Window::keyPressEvent(event);
}

void winNewEditSnippet::Event_Moved()
{
    EasyPrefs::SetPrefWindow(kBoundsKey, this);
}

void winNewEditSnippet::Event_Resizing()
{
    AdjustShowCloseHandlerPos();
}

void winNewEditSnippet::Event_Resized()
{
    EasyPrefs::SetPrefWindow(kBoundsKey, this);
    // From the box's width alone, as during the resize; half pixels are dropped.
    fw::RectControl arrow(btnShowCloseDetails);
    arrow.setLeft(int(fw::RectControl(canvasSnipDetailsBG).Width() / 2.0 - arrow.Width() / 2.0));
}

void winNewEditSnippet::AdjustShowCloseHandlerPos()
{
    fw::RectControl(btnShowCloseDetails).setLeft(int(fw::RectControl(canvasSnipDetailsBG).Width() / 2.0 - 5));
}

// ---- pop-ups and the details box ------------------------------------------------------------

void winNewEditSnippet::RefreshCategorii()
{
    modExtra::LoadCategories(cmbCategories);
}

void winNewEditSnippet::RefreshSyntaxe()
{
    cmbSyntaxHighlight->clear();
    cmbSyntaxHighlight->addItem(QStringLiteral("None"));

    if (!editMode_) {
        // By the category's id, as names may repeat; the id counts only while the tree still
        // shows that category selected (it outlives an emptied selection).
        Database &db = connection();
        if (db.connect()) {
            modBazaDeDate::sql = QStringLiteral("SELECT * FROM tblCategories WHERE CatID = ?");
            modBazaDeDate::rs = db.select(modBazaDeDate::sql, {QVariant(qint64(mSnippet::pIDCategorieSelectata))});
            if (modBazaDeDate::rs && !modBazaDeDate::rs->eof()) {
                const QString name = modBazaDeDate::metLoadSAFESQL(modBazaDeDate::rs->field(QStringLiteral("Name")).stringValue());
                if (name.compare(MainWindowHost::instance().selectedCategoryText(), Qt::CaseInsensitive) == 0)
                    Syntaxa = modBazaDeDate::rs->field(QStringLiteral("DefSyntax")).stringValue();
            }
            if (db.error()) {
                const QString code = QString::number(db.errorCode());
                modExtra::MsgBoxExtra(errorText(db) + QStringLiteral("\nError Code: ") + code, QString(), 1, kTitle);
            }
        }
    }

    int selected = 0;
    modExtra::forEachSyntaxDefinition([this, &selected](std::shared_ptr<HighlightDefinition> definition) {
        const QString name = QString::fromStdU32String(definition->Name);
        if (!Syntaxa.isEmpty() && name.compare(Syntaxa, Qt::CaseInsensitive) == 0)
            selected = cmbSyntaxHighlight->count();
        cmbSyntaxHighlight->addItem(name, QVariant::fromValue(std::move(definition)));
    });
    cmbSyntaxHighlight->setCurrentIndex(selected);
}

void winNewEditSnippet::cmbSyntaxHighlight_Change()
{
    const int row = cmbSyntaxHighlight->currentIndex();
    if (row < 0)
        return;
    auto definition = cmbSyntaxHighlight->itemData(row).value<std::shared_ptr<HighlightDefinition>>();
    if (definition == cK->SyntaxDefinition())
        return;
    const bool folding = definition && definition->SupportsCodeBlocks();
    cK->setSyntaxDefinition(std::move(definition));
    cK->setEnableLineFoldings(folding);
}

void winNewEditSnippet::ShowHideSnippetDetails()
{
    const bool open = !IsDetailsBoxVisible;
    btnShowCloseDetails->setFacing(open ? DisclosureArrow::FacingOpen : DisclosureArrow::FacingClosed);
    fw::RectControl box(canvasSnipDetailsBG);
    box.setHeight(open ? kBoxOpenHeight : kBoxClosedHeight);
    IsDetailsBoxVisible = open;
    const QList<QWidget *> inBox{Label2, Label3, Label4, Label5, Label6, cmbCategories, cmbSyntaxHighlight,
                                 VS11TextFieldTags, VS11TextFieldLink, txtComments, chkShellApp, btnAttachedFile,
                                 lineSeparator, lineSeparator1, lineSeparator11, lineSeparator12, lineSeparator121};
    for (QWidget *w : inBox)
        w->setVisible(open);
    // The editor fills the room below the box; its bottom stays where it was.
    fw::RectControl editorBounds(cK);
    const int bottom = editorBounds.Top() + editorBounds.Height();
    const int top = box.Top() + box.Height() + 2;
    editorBounds.setTop(top);
    editorBounds.setHeight(bottom - top);
}

bool winNewEditSnippet::btnShowCloseDetails_MouseDown(int, int)
{
    ShowHideSnippetDetails();
    return false;
}

void winNewEditSnippet::lineSeparator_Paint(fw::Canvas *separator, QPainter *g)
{
    g->setPen(QColor(0xE9, 0xE9, 0xE9));
    g->drawLine(0, 0, separator->width() - 1, 0);
}

// ---- loading and saving ---------------------------------------------------------------------

void winNewEditSnippet::IncarcaDateleLaSnippet()
{
    const strucSnippet &s = mSnippet::Snippet;
    editedSnipID_ = s.SnipID;
    QString title = s.Name, content = s.Content, tags = s.Tags, link = s.URL, notes = s.Notes;
    QString shell = s.ShellCommand, syntax = s.Syntax, attachmentName = s.AttachedFileName;
    // When the row cannot be read the record stands in for it: its attachment's bytes go with
    // its name, so that a save keeps them.
    QVariant attachment = attachmentName.isEmpty() ? QVariant() : QVariant(mSnippet::AttachedFileContent);
    qint32 catID = s.CatID;

    // The record may hold shortened values, and no attachment bytes: the row holds them whole.
    // Not when the main window read the record from this row and nothing was written through
    // the connection since: the row still holds what the record does, and a large snippet's
    // code is not read, decoded and copied once more. A code the record left to the main
    // window's viewer is copied from there while the viewer still holds it; otherwise the row
    // is read.
    const CustomEditField *shown = nullptr;
    if (s.CodeInViewer) {
        MainWindowHost *main = MainWindowHost::existing();
        const CustomEditField *viewer = main && main->cK() ? main->cK()->TheEditField() : nullptr;
        if (viewer && viewer->TextGeneration() == s.CodeInViewer)
            shown = viewer;
    }
    Database &db = connection();
    const bool recordIsRow =
        s.ReadFromRow && (!s.CodeInViewer || shown) && db.connect() && db.changeMark() == s.ReadFromRow;
    // The row's code as it is stored, read in place: it is decoded and un-escaped straight
    // into the editor, with no other copy of a large text on the way.
    std::shared_ptr<RecordSet> rows;
    std::optional<QByteArrayView> storedCode;
    if (recordIsRow) {
        attachment = mSnippet::AttachedFileContent.isNull() ? QVariant() : QVariant(mSnippet::AttachedFileContent);
    } else if (db.connect()) {
        rows = db.select(QStringLiteral("SELECT * FROM tblSnippets WHERE SnipID = ?"), {QVariant(qint64(editedSnipID_))});
        if (rows && rows->recordCount() == 1) {
            auto text = [&rows](const char *column) { return rows->field(QLatin1String(column)).stringValue(); };
            title = modBazaDeDate::mDeSanitizeSql(text("Name"));
            storedCode = rows->field(QStringLiteral("Content")).bytesInPlace();
            content = storedCode ? QString() : modBazaDeDate::mDeSanitizeSql(text("Content"));
            tags = modBazaDeDate::mDeSanitizeSql(text("Tags"));
            link = modBazaDeDate::mDeSanitizeSql(text("Url"));
            notes = modBazaDeDate::mDeSanitizeSql(text("Notes"));
            shell = QString::fromUtf8(QByteArray::fromHex(text("ShellAppContent").toLatin1()));
            syntax = text("Syntax");
            catID = qint32(rows->field(QStringLiteral("CatID")).integerValue());
            attachmentName = text("AttachedFileName");
            attachment = rows->field(QStringLiteral("AttachedFileContent")).value();
        }
    }

    tempAttachedFileName = attachmentName;
    tempAttachedFileContents = attachment;
    setWholeText(txtSnippetTitle, title);
    setWholeText(VS11TextFieldTags, tags);
    setWholeText(VS11TextFieldLink, link);
    if (storedCode && cK->TheEditField())
        cK->TheEditField()->setUtf8Text(*storedCode, modBazaDeDate::deSanitizeInPlace);
    else if (recordIsRow && shown && cK->TheEditField())
        cK->TheEditField()->setTextOf(*shown);
    else
        setCode(content);
    content.clear(); // the editor holds it now; a large text is not kept twice
    storedCode.reset();
    rows.reset();
    txtComments->setPlainText(notes);
    modExtra::SetPopupMenuSelection(cmbCategories, QVariant(catID));
    modExtra::PopupSetText(cmbSyntaxHighlight, syntax);
    if (!shell.isEmpty())
        chkShellApp->State = 1;
    if (!tempAttachedFileName.isEmpty())
        showAttachment();
    saved_ = formState();
}

void winNewEditSnippet::btnSave_Action()
{
    metSaveSnippet();
}

void winNewEditSnippet::focusControl(QWidget *control)
{
    if (control->parentWidget() == canvasSnipDetailsBG && !IsDetailsBoxVisible)
        ShowHideSnippetDetails();
    control->setFocus(Qt::OtherFocusReason);
}

void winNewEditSnippet::metSaveSnippet()
{
    if (closed_)
        return;
    // A save off the window's thread closes the window itself once it is stored.
    if (storeSnippet())
        close();
}

bool winNewEditSnippet::storeSnippet()
{
    if (closed_ || saving_)
        return false;
    if (txtSnippetTitle->text().isEmpty()) {
        focusControl(txtSnippetTitle);
        return false;
    }
    if (cmbCategories->currentText().isEmpty()) {
        focusControl(cmbCategories);
        return false;
    }
    if (codeIsEmpty()) {
        cK->SetFocus();
        return false;
    }
    const bool stored = editMode_ ? metModificaSnippet(editedSnipID_) : metAdaugaSnippet();
    if (!stored || saving_)
        return false; // the message said why, and what was typed stays; or the save goes on
    afterStored(formState());
    return true;
}

bool winNewEditSnippet::isSaving() const
{
    return saving_;
}

void winNewEditSnippet::afterStored(const FormState &state, bool reloadList)
{
    saved_ = state;
    // The main window's record no longer stands for the row when it was this one.
    if (editMode_ && mSnippet::Snippet.SnipID == editedSnipID_)
        mSnippet::Snippet.ReadFromRow.reset();
    if (reloadList)
        mSnippet::LoadSnippets(MainWindowHost::instance().lstContinutFolder());
}

namespace {

// The code's stored form (mSanitizeSql's) and, for a shell snippet, its hex form, read from
// the editor's buffer in place.
struct StoredCode {
    QByteArray content, shell;
};

StoredCode storedCode(const CustomEditField &field, bool shell)
{
    const auto [front, back] = field.TextViews(0, field.TextLength());
    StoredCode out;
    out.content = modBazaDeDate::utf8Of({front, back}, true);
    if (shell)
        out.shell = modBazaDeDate::utf8Of({front, back}, false).toHex().toUpper();
    return out;
}

} // namespace

bool winNewEditSnippet::writeSnippet(std::function<bool(Database &)> work, qsizetype bytes, bool update,
                                     std::unique_ptr<backgroundWrite::Opening> opening)
{
    // What went wrong, told as before; false when nothing was stored.
    auto report = [update](const backgroundWrite::Outcome &outcome) {
        if (!outcome.ok) {
            modExtra::MsgBoxExtra(update ? QStringLiteral("We got an error while trying to modify the snippet.")
                                         : QStringLiteral("We got an error while trying to add the snippet."),
                                  outcome.message + QStringLiteral(" (") + QString::number(outcome.code)
                                      + QStringLiteral(")"),
                                  1, kTitle);
            return false;
        }
        if (update && outcome.rowsChanged == 0) {
            modExtra::MsgBoxExtra(QStringLiteral("The snippet could not be saved: it no longer exists in the database."),
                                  QString(), 0, kTitle);
            return false;
        }
        return true;
    };
    Database &db = connection();
    if (bytes < kBackgroundSaveBytes && !opening)
        return report(backgroundWrite::runHere(db, work));

    // A large save is written over a connection of its own while the window goes on; the
    // form stays as it is being stored until the outcome is known.
    setSaving(true);
    const FormState state = formState();
    if (!opening)
        opening = std::make_unique<backgroundWrite::Opening>(db.databaseFile, db.encryptionKey);
    opening->run(std::move(work), this, [this, report, state](const backgroundWrite::Outcome &outcome) {
        // Closed by a quit that waited for the write: nothing to tell.
        if (closed_)
            return;
        setSaving(false);
        if (!report(outcome)) {
            restoreShownCode();
            return;
        }
        releasedShown_ = false;
        // The window goes at once; the main window's list, whose read goes through the whole
        // row, is read again right after.
        afterStored(state, false);
        close();
        QTimer::singleShot(0, QCoreApplication::instance(), [] {
            if (MainWindowHost *main = MainWindowHost::existing())
                mSnippet::LoadSnippets(main->lstContinutFolder());
        });
    });
    return true;
}

void winNewEditSnippet::setSaving(bool on)
{
    saving_ = on;
    topCanvas->setEnabled(!on);
    canvasSnipDetailsBG->setEnabled(!on);
    menuBar()->setEnabled(!on);
    editor().setReadOnly(on);
    cK->setEnabled(!on);
}

std::unique_ptr<backgroundWrite::Opening> winNewEditSnippet::openWriterForLongCode()
{
    // At least a byte a character: a code this long is written off the window's thread, and
    // the writer's connection opens while the code is encoded.
    if (editor().TextLength() < kBackgroundSaveBytes)
        return nullptr;
    const Database &db = connection();
    return std::make_unique<backgroundWrite::Opening>(db.databaseFile, db.encryptionKey);
}

void winNewEditSnippet::releaseShownCode(qint32 snipID)
{
    // The main window's viewer holds its own copy of this snippet's code, which the save
    // replaces, and the list is read again once it is stored, which empties the viewer. With
    // a long code the viewer is emptied now instead, so its copy is not held beside the
    // stored form while the save runs.
    const strucSnippet &s = mSnippet::Snippet;
    MainWindowHost *main = MainWindowHost::existing();
    if (!main || !editMode_ || s.SnipID != snipID || !s.CodeInViewer || editor().TextLength() < kBackgroundSaveBytes)
        return;
    const CustomEditField *viewer = main->cK() ? main->cK()->TheEditField() : nullptr;
    if (viewer && viewer->TextGeneration() == s.CodeInViewer) {
        main->setSnippetListIndex(-1);
        releasedShown_ = true;
    }
}

void winNewEditSnippet::restoreShownCode()
{
    if (!std::exchange(releasedShown_, false))
        return;
    MainWindowHost *main = MainWindowHost::existing();
    SnippetList *list = main ? main->lstContinutFolder() : nullptr;
    if (!list || main->snippetListIndex() >= 0)
        return;
    const QString id = QString::number(editedSnipID_);
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->cell(row, 0) == id) {
            main->setSnippetListIndex(row);
            return;
        }
    }
}

bool winNewEditSnippet::metAdaugaSnippet()
{
    using modBazaDeDate::mSanitizeSql;
    std::unique_ptr<backgroundWrite::Opening> opening = openWriterForLongCode();
    const StoredCode stored = storedCode(editor(), chkShellApp->State == 1);
    const QDateTime now = QDateTime::currentDateTime();

    // A record of its own: the global one would keep a large code alive after the save.
    DatabaseRecord r;
    r.setInteger(QStringLiteral("CatID"), cmbCategories->currentData().toInt());
    r.setText(QStringLiteral("Name"), mSanitizeSql(txtSnippetTitle->text()));
    r.setUtf8Text(QStringLiteral("Content"), stored.content);
    r.setText(QStringLiteral("Notes"), mSanitizeSql(txtComments->toPlainText()));
    r.setText(QStringLiteral("Syntax"), cmbSyntaxHighlight->currentText());
    r.setText(QStringLiteral("Tags"), mSanitizeSql(VS11TextFieldTags->text()));
    r.setText(QStringLiteral("Url"), mSanitizeSql(VS11TextFieldLink->text()));
    r.setUtf8Text(QStringLiteral("ShellAppContent"), stored.shell);
    r.setDate(QStringLiteral("DateCreated"), now);
    r.setDate(QStringLiteral("DateLastAccess"), now);
    const QByteArray attachment = tempAttachedFileContents.toByteArray();
    if (!tempAttachedFileName.isEmpty()) {
        r.setText(QStringLiteral("AttachedFileName"), tempAttachedFileName);
        r.setBinary(QStringLiteral("AttachedFileContent"), attachment);
    }

    auto work = [r = std::move(r)](Database &db) {
        return db.insertRecord(QStringLiteral("tblSnippets"), r) && db.commit();
    };
    return writeSnippet(std::move(work), stored.content.size() + attachment.size(), false, std::move(opening));
}

bool winNewEditSnippet::metModificaSnippet(qint32 snipID)
{
    using modBazaDeDate::mSanitizeSql;
    releaseShownCode(snipID);
    std::unique_ptr<backgroundWrite::Opening> opening = openWriterForLongCode();
    const StoredCode stored = storedCode(editor(), chkShellApp->State == 1);
    // Every column the form holds, in one statement: the row is not read first, so a large
    // code is not read, kept and written back around the new one.
    const QVariantList values{
        mSanitizeSql(txtSnippetTitle->text().trimmed()),
        QVariant::fromValue(Utf8Text{stored.content}),
        mSanitizeSql(VS11TextFieldTags->text().trimmed()),
        cmbSyntaxHighlight->currentText(),
        mSanitizeSql(VS11TextFieldLink->text().trimmed()),
        mSanitizeSql(txtComments->toPlainText().trimmed()),
        tempAttachedFileName,
        tempAttachedFileContents,
        QVariant::fromValue(Utf8Text{stored.shell}),
        qint64(cmbCategories->currentData().toInt()),
        qint64(snipID),
    };
    auto work = [values](Database &db) {
        return db.execute(QStringLiteral("UPDATE tblSnippets SET Name = ?, Content = ?, Tags = ?, Syntax = ?, Url = ?, "
                                         "Notes = ?, AttachedFileName = ?, AttachedFileContent = ?, ShellAppContent = ?, "
                                         "CatID = ? WHERE SnipID = ?"),
                          values)
            && db.commit();
    };
    return writeSnippet(std::move(work), stored.content.size() + tempAttachedFileContents.toByteArray().size(), true,
                        std::move(opening));
}

// ---- the attachment -------------------------------------------------------------------------

void winNewEditSnippet::showAttachment()
{
    QFont font = btnAttachedFile->font();
    font.setBold(!tempAttachedFileName.isEmpty());
    btnAttachedFile->setFont(font);
    btnAttachedFile->setText(tempAttachedFileName.isEmpty() ? kAttachCaption : tempAttachedFileName);
}

void winNewEditSnippet::btnAttachedFile_Action()
{
    if (btnAttachedFile->IsContextualClick())
        return; // the contextual menu follows
    const QString path = fw::dialogs().openFile(QString(), QString());
    if (path.isEmpty())
        return;
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    QByteArray bytes;
    bool read = file.open(QIODevice::ReadOnly);
    if (read) {
        bytes = file.readAll();
        read = file.error() == QFileDevice::NoError;
    }
    if (!read) {
        // Keep what was attached rather than a name without its content.
        modExtra::MsgBoxExtra(QStringLiteral("The file could not be attached."),
                              name + QStringLiteral(": ") + file.errorString(), 0, kTitle);
        return;
    }
    tempAttachedFileName = name;
    tempAttachedFileContents = bytes;
    showAttachment();
}

bool winNewEditSnippet::btnAttachedFile_ConstructContextualMenu(QMenu *base, int, int)
{
    base->addAction(kDeleteAttachment);
    return true;
}

bool winNewEditSnippet::btnAttachedFile_ContextualMenuAction(QAction *item)
{
    if (item && item->text().compare(kDeleteAttachment, Qt::CaseInsensitive) == 0) {
        tempAttachedFileContents = QByteArray();
        tempAttachedFileName.clear();
        showAttachment();
    }
    return true;
}

// ---- the Edit menu --------------------------------------------------------------------------

void winNewEditSnippet::AddMenuHandlers()
{
    // Every command acts on the code editor, whichever control of the window has the focus.
    for (const char *name : {"EditClear", "EditCopy", "EditCut", "EditPaste", "EditSelectAll"}) {
        const QString item = QString::fromLatin1(name);
        fw::addMenuHandler(this, item, [this, item] {
            if (!saving_)
                editor().editMenuAction(item);
            return true;
        });
    }
    // While a save runs the code stays as it is being stored.
    fw::addMenuHandler(this, QStringLiteral("EditUndo"), [this] {
        if (!saving_)
            cK->Undo();
        return true;
    });
    fw::addMenuHandler(this, QStringLiteral("EditRedo"), [this] {
        if (!saving_)
            cK->Redo();
        return true;
    });
    fw::setEnableMenuItems(this, [this] { Event_EnableMenuItems(); });
}

void winNewEditSnippet::Event_EnableMenuItems()
{
    if (!menuBar())
        return;
    if (QAction *undo = fw::menuItemNamed(menuBar(), QStringLiteral("EditUndo")))
        undo->setEnabled(cK->CanUndo());
    if (QAction *redo = fw::menuItemNamed(menuBar(), QStringLiteral("EditRedo")))
        redo->setEnabled(cK->CanRedo());
}
