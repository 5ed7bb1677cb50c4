#include "app/modExtra.h"

#include "app/AppVersion.h"
#include "app/FileText.h"
#include "app/QuitHook.h"
#include "app/modBazaDeDate.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/CooperativeThread.h"
#include "framework/Desktop.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"
#include "framework/SpecialFolders.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QStringDecoder>
#include <QWidget>

#include <map>
#include <sys/stat.h>

namespace modExtra {

QStringList arDroppedFiles;
bool pWinNewEditVisible = false;

namespace {
const QString kSendToDeveloper = QStringLiteral("Please send this error message to the developer.");

template <class T>
T *required(T *object, const char *what)
{
    if (!object)
        throw fw::NilObjectException(QString::fromLatin1(what));
    return object;
}

bool sameTag(const QVariant &tag, const QVariant &value)
{
    const bool tagIsText = tag.typeId() == QMetaType::QString;
    const bool valueIsText = value.typeId() == QMetaType::QString;
    if (tagIsText && valueIsText)
        return tag.toString().compare(value.toString(), Qt::CaseInsensitive) == 0;
    return tag == value;
}
// Tells the user that the definition file was left out, and why.
void refuseSyntaxDefinition(const QString &path, QString reason)
{
    // A reason in a sentence of its own continues this one.
    if (reason.size() > 1 && reason[0].isUpper() && reason[1].isLower())
        reason[0] = reason[0].toLower();
    if (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    fw::MessageDialog message;
    message.message = QStringLiteral("The syntax definition %1 was not loaded: %2.")
                          .arg(QDir::toNativeSeparators(path), reason);
    fw::dialogs().showMessage(message);
}

// A definition file that is a FIFO, a device or huge must not hold the window up: it is read
// like a dropped file. Such a file, and one refused by a limit (not UTF-8, nested too deep,
// expressions too large to search), is named in a message with the reason.
std::shared_ptr<HighlightDefinition> loadSyntaxDefinition(const QString &path)
{
    QByteArray bytes;
    try {
        bytes = fileText::readBytes(path, kMaxSyntaxDefinitionBytes);
    } catch (const fileText::ReadError &error) {
        refuseSyntaxDefinition(path, error.reason());
        return nullptr;
    }
    // Stateless: a sequence cut at the end is an error too. A byte-order mark is dropped.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (utf8.hasError()) {
        refuseSyntaxDefinition(path, QStringLiteral("it is not valid UTF-8 text"));
        return nullptr;
    }
    auto definition = std::make_shared<HighlightDefinition>();
    if (!definition->LoadFromXml(text)) {
        // A file the format itself rejects (not XML, a newer version) is left out as before;
        // one refused by a limit of ours would otherwise vanish without a reason.
        if (definition->refusedByLimit())
            refuseSyntaxDefinition(path, definition->loadError());
        return nullptr;
    }
    definition->sourceFile = path;
    return definition;
}

} // namespace

void MsgBoxExtra(const QString &message, const QString &explanation, int icon, const QString &title)
{
    fw::MessageDialog d;
    d.icon = icon;
    d.title = title;
    d.message = message;
    d.actionCaption = QStringLiteral("OK");
    d.cancelVisible = false;
    d.alternateVisible = false;
    if (icon == 1 || icon == 2)
        d.explanation = explanation.isEmpty() ? kSendToDeveloper
                                              : explanation + QStringLiteral("\n\n") + kSendToDeveloper;
    else
        d.explanation = explanation;
    fw::dialogs().showMessage(d);
}

bool ConfirmaStergere(const QString &what)
{
    fw::MessageDialog d;
    d.icon = 1;
    d.message = (QStringLiteral("Are you sure you want to delete the selected ") + what + QStringLiteral("?")).toUpper();
    d.explanation = what.compare(QLatin1String("category"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("This action cannot be undone and it will delete all the subcategories (if any) and the snippets contained!").toUpper()
        : QStringLiteral("This action cannot be undone.");
    d.actionCaption = QStringLiteral("Delete");
    d.cancelCaption = QStringLiteral("Cancel");
    d.cancelVisible = true;
    d.alternateVisible = false;
    const QString pressed = fw::dialogs().showMessage(d);
    return pressed.compare(QLatin1String("Delete"), Qt::CaseInsensitive) == 0;
}

QString GetAppVersion()
{
    const AppVersion::Numbers &v = AppVersion::current();
    QString text = QStringLiteral("%1.%2.%3").arg(v.major).arg(v.minor).arg(v.nonRelease);
    switch (v.stage) {
    case AppVersion::Development: text += QStringLiteral(" (Development Build)"); break;
    case AppVersion::Alpha: text += QStringLiteral(" (Alpha Build)"); break;
    case AppVersion::Beta: text += QStringLiteral(" (Beta Build)"); break;
    default: break;
    }
    return text;
}

// The loops below would yield to cooperative threads after each row; they run on the
// main thread outside any fiber, where yielding does nothing.

void PopupSetText(QComboBox *popup, const QString &text)
{
    required(popup, "PopupSetText: no pop-up");
    for (int i = 0; i < popup->count(); ++i) {
        if (popup->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            popup->setCurrentIndex(i);
            return;
        }
    }
}

void RemovePopupMenuItem(QComboBox *popup, const QVariant &value)
{
    required(popup, "RemovePopupMenuItem: no pop-up");
    const QString text = value.toString();
    for (int i = 0; i < popup->count(); ++i) {
        if (popup->itemText(i).compare(text, Qt::CaseInsensitive) == 0) {
            popup->removeItem(i);
            return;
        }
    }
}

void SetPopupMenuSelection(QComboBox *popup, const QVariant &value)
{
    required(popup, "SetPopupMenuSelection: no pop-up");
    const int rows = popup->count();
    for (int i = 0; i < rows; ++i) {
        const QVariant tag = popup->itemData(i, Qt::UserRole);
        if (tag.isValid() && sameTag(tag, value)) {
            popup->setCurrentIndex(i);
            return;
        }
    }
    popup->setCurrentIndex(0);
}

void LoadCategories(QComboBox *popup)
{
    required(popup, "LoadCategories: no pop-up");
    Database &db = *required(modBazaDeDate::KolvaneDB.get(), "LoadCategories: no database connection");
    if (!db.connect()) {
        // Already quitting over a failure that was reported (a locked file): once is enough.
        if (!quitHook::quitRequested())
            MsgBoxExtra(QStringLiteral("We got an error while loading the categories."),
                        db.errorMessage() + QStringLiteral(" (") + QString::number(db.errorCode()) + QStringLiteral(")"),
                        1, QStringLiteral("Houston we have a problem..."));
        quitHook::quitProgram();
        return;
    }
    // A select that gives no record set is the nil-object error the program relies on.
    auto select = [&db](const QString &sql) -> RecordSet & {
        modBazaDeDate::sql = sql;
        modBazaDeDate::rs = db.select(sql);
        if (!modBazaDeDate::rs)
            throw fw::NilObjectException(QStringLiteral("The select gave no record set: ") + db.errorMessage());
        return *modBazaDeDate::rs;
    };
    if (select(QStringLiteral("SELECT * FROM tblCategories")).eof())
        return;
    popup->clear();
    RecordSet &rows = select(QStringLiteral("SELECT * FROM tblCategories ORDER BY Name ASC"));
    while (!rows.eof()) {
        popup->addItem(modBazaDeDate::metLoadSAFESQL(rows.field(QStringLiteral("Name")).stringValue()),
                       QVariant(qint32(rows.field(QStringLiteral("CatID")).integerValue())));
        rows.moveNext();
        fw::Yield();
    }
    popup->setCurrentIndex(0);
}

namespace {

// A definition file as it was when it was last read: a change of any of these reads it again.
struct DefinitionFile {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    std::shared_ptr<HighlightDefinition> definition; // null: refused or not loadable

    bool sameAs(const struct stat &st) const
    {
        return device == st.st_dev && inode == st.st_ino && size == st.st_size
               && modified.tv_sec == st.st_mtim.tv_sec && modified.tv_nsec == st.st_mtim.tv_nsec
               && changed.tv_sec == st.st_ctim.tv_sec && changed.tv_nsec == st.st_ctim.tv_nsec;
    }
};

// Every definition file of the last listing, by path.
std::map<QString, DefinitionFile> loadedDefinitions;
int definitionReads = 0;

} // namespace

int syntaxDefinitionReads()
{
    return definitionReads;
}

void forEachSyntaxDefinition(const std::function<void(std::shared_ptr<HighlightDefinition>)> &use)
{
    const QString folders[] = {
        fw::specialFolder(fw::SpecialFolder::Resources),
        QDir(fw::specialFolder(fw::SpecialFolder::Documents)).filePath(QStringLiteral("Kolvane")),
    };
    // Parsing a large definition takes seconds: only a new or changed file is read; files no
    // longer listed are forgotten.
    std::map<QString, DefinitionFile> listed;
    for (const QString &folder : folders) {
        // Name order, so that of two definitions of one name the same one always comes first.
        // Every entry of the name is listed (a folder, a FIFO, a broken link), so that one that
        // cannot be read is named rather than passed over.
        const QFileInfoList items = QDir(folder).entryInfoList(
            QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QFileInfo &item : items) {
            if (!item.fileName().endsWith(QLatin1String(".lst"), Qt::CaseInsensitive))
                continue;
            const QString path = item.absoluteFilePath();
            const QByteArray native = QFile::encodeName(path);
            struct stat st {};
            // A link that leads nowhere (or round in a loop) is known by the link itself.
            const bool known = ::stat(native.constData(), &st) == 0 || ::lstat(native.constData(), &st) == 0;
            DefinitionFile entry;
            const auto earlier = loadedDefinitions.find(path);
            if (known && earlier != loadedDefinitions.end() && earlier->second.sameAs(st)) {
                entry = earlier->second;
            } else {
                ++definitionReads;
                entry.definition = loadSyntaxDefinition(path);
                if (known) {
                    entry.device = st.st_dev;
                    entry.inode = st.st_ino;
                    entry.size = st.st_size;
                    entry.modified = st.st_mtim;
                    entry.changed = st.st_ctim;
                }
                fw::Yield();
            }
            std::shared_ptr<HighlightDefinition> definition = entry.definition;
            // A file that could not be looked at is read again next time.
            if (known)
                listed[path] = std::move(entry);
            if (definition)
                use(std::move(definition));
        }
    }
    loadedDefinitions = std::move(listed);
}

void LoadSyntaxes(QComboBox *popup)
{
    required(popup, "LoadSyntaxes: no pop-up");
    popup->clear();
    popup->addItem(QStringLiteral("None"));
    forEachSyntaxDefinition([popup](std::shared_ptr<HighlightDefinition> definition) {
        popup->addItem(QString::fromStdU32String(definition->Name), QVariant::fromValue(std::move(definition)));
    });
    popup->setCurrentIndex(0);
}

void SetPos(QWidget *window, int top, int left, int width, int height)
{
    required(window, "SetPos: no window")->setGeometry(left, top, width, height);
}

void WindowToBottomRight(QWidget *window)
{
    required(window, "WindowToBottomRight: no window");
    const QSize screen = fw::desktop().mainScreenSize();
    const QPoint origin = fw::desktop().mainScreenOrigin();
    window->setGeometry(origin.x() + screen.width() - window->width() - 25,
                        origin.y() + screen.height() - window->height() - 45, window->width(), window->height());
}

void StandardizeLabelsTextSize(QWidget *window)
{
    required(window, "StandardizeLabelsTextSize: no window");
    for (QLabel *label : window->findChildren<QLabel *>()) {
        QFont font = label->font();
        font.setPixelSize(label->wordWrap() ? 11 : font.bold() ? 13 : 12);
        label->setFont(font);
    }
}

} // namespace modExtra
