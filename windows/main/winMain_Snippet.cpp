// Showing the selected snippet: reading its row, the details panel, the viewer's syntax and
// text, the last-access stamp and the automatic copy to the clipboard.

#include "windows/main/winMain.h"

#include "app/LastAccessStamps.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/IntelliButton.h"
#include "controls/IntelliLinkLabel.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/field/CustomEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Convert.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "online/Snipplr.h"
#include "windows/main/ccSnipDetails.h"

#include <QComboBox>
#include <QDateTime>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <cmath>
#include <limits>
#include <utility>

namespace {

const QString kTitle = QStringLiteral("Houston we have a problem...");

using modBazaDeDate::errorText;

bool showsSnipplrFavorites()
{
    return mSnippet::pCategorieSelectata.compare(QLatin1String("Snipplr Favorites"), Qt::CaseInsensitive) == 0;
}

// The snippet id a row's first cell shows (its whole part); 0 outside 1 .. the int32 maximum.
qint64 snippetIdOf(const QString &cell)
{
    const double number = std::trunc(fw::leadingNumber(cell));
    return number >= 1 && number <= std::numeric_limits<qint32>::max() ? qint64(number) : 0;
}

// A stored date as year-month-day; text that is no date is shown as stored.
QString dateText(RecordSet::Field field)
{
    const QDateTime date = field.dateValue();
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : field.stringValue();
}

// True while lstContinutFolder_Change runs: the selection changes it causes do not run it again.
bool inSnippetChange = false;

// The last-access stamps of the snippets shown, handed to the stamp writer once the viewer has
// painted: the writer's thread reads the whole row to rewrite it, and the window's first paint
// of a large snippet should not share the machine with that.
class AccessStamps : public QObject {
public:
    explicit AccessStamps(QWidget *viewer) : QObject(viewer), viewer_(viewer) { viewer->installEventFilter(this); }
    // A snippet shown just before the window closed still gets its stamp.
    ~AccessStamps() override { write(); }

    // The viewer under the main window's snippet view, made on first use.
    static AccessStamps &of(QWidget *viewer)
    {
        // By its class: the object has no meta-object of its own for findChild to tell it by.
        for (QObject *child : viewer->children())
            if (auto *stamps = dynamic_cast<AccessStamps *>(child))
                return *stamps;
        return *new AccessStamps(viewer);
    }

    void add(qint32 id, const QDateTime &when)
    {
        pending_.append({id, when});
        // A viewer that is not shown gets no paint to wait for.
        if (!viewer_->isVisible())
            writeSoon();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The filter sees the paint before it is done: the stamps follow it.
        if (watched == viewer_ && event->type() == QEvent::Paint && !pending_.isEmpty())
            writeSoon();
        return false;
    }

private:
    void writeSoon()
    {
        if (!queued_) {
            queued_ = true;
            QMetaObject::invokeMethod(this, &AccessStamps::write, Qt::QueuedConnection);
        }
    }
    // A failure leaves the snippet shown and is not reported, as before.
    void write()
    {
        queued_ = false;
        const auto stamps = std::exchange(pending_, {});
        if (!modBazaDeDate::KolvaneDB || !modBazaDeDate::KolvaneDB->isConnected())
            return;
        const Database &db = *modBazaDeDate::KolvaneDB;
        for (const auto &[id, when] : stamps)
            lastAccessStamps::stamp(db.databaseFile, db.encryptionKey, id, when);
    }

    QWidget *viewer_;
    QList<std::pair<qint32, QDateTime>> pending_;
    bool queued_ = false;
};

} // namespace

void winMain::connectSnippetEvents()
{
    connect(lstContinutFolder_, &QTreeWidget::itemSelectionChanged, this, &winMain::lstContinutFolder_Change);
    connect(cmbSyntaxHighlight_, &QComboBox::currentIndexChanged, this, &winMain::cmbSyntaxHighlight_Change);
}

void winMain::lstContinutFolder_Change()
{
    if (inSnippetChange)
        return;
    inSnippetChange = true;
    struct Reset {
        ~Reset() { inSnippetChange = false; }
    } reset;

    CustomEditField *viewer = cK_ ? cK_->TheEditField() : nullptr;
    const int row = lstContinutFolder_->ListIndex();
    const qint64 id = row < 0 ? 0 : snippetIdOf(lstContinutFolder_->Cell(row, 0));
    if (id < 1 || id > std::numeric_limits<qint32>::max()) {
        if (viewer)
            viewer->setText(std::u32string_view());
        SnippetDetails_->CleanAllData();
        return;
    }
    if (showsSnipplrFavorites()) {
        mSnippet::mSnipplr(2, QString::number(id), Snipplr_);
        return;
    }

    if (!modBazaDeDate::KolvaneDB)
        throw fw::NilObjectException(QStringLiteral("The database connection does not exist."));
    Database &db = *modBazaDeDate::KolvaneDB;
    if (!db.connect()) {
        modExtra::MsgBoxExtra(QStringLiteral("There was an error while connecting to the database."), errorText(db), 1,
                              kTitle);
        return;
    }
    modBazaDeDate::sql = QStringLiteral("SELECT * FROM tblSnippets WHERE SnipID = ?");
    modBazaDeDate::rs = db.select(modBazaDeDate::sql, {id});
    std::shared_ptr<RecordSet> rs = modBazaDeDate::rs;
    if (!rs || db.error()) {
        modExtra::MsgBoxExtra(QStringLiteral("Error while trying to load the snippet data.") + QString::number(db.errorCode()),
                              errorText(db), 1, kTitle);
        return;
    }
    if (rs->eof()) {
        // The row is gone (deleted elsewhere): nothing is shown and nothing is stamped.
        if (viewer)
            viewer->setText(std::u32string_view());
        SnippetDetails_->CleanAllData();
        return;
    }

    using modBazaDeDate::mDeSanitizeSql;
    strucSnippet &s = mSnippet::Snippet;
    s.SnipID = qint32(rs->field(QStringLiteral("SnipID")).integerValue());
    s.Name = mDeSanitizeSql(rs->field(QStringLiteral("Name")).stringValue());
    // The viewer reads the code from the row's bytes in place; the record keeps no copy of it.
    const std::optional<QByteArrayView> storedCode =
        viewer ? rs->field(QStringLiteral("Content")).bytesInPlace() : std::nullopt;
    s.Content = storedCode ? QString() : mDeSanitizeSql(rs->field(QStringLiteral("Content")).stringValue());
    s.CodeInViewer = 0;
    s.Tags = mDeSanitizeSql(rs->field(QStringLiteral("Tags")).stringValue());
    s.Syntax = rs->field(QStringLiteral("Syntax")).stringValue();
    s.URL = mDeSanitizeSql(rs->field(QStringLiteral("Url")).stringValue());
    s.Notes = mDeSanitizeSql(rs->field(QStringLiteral("Notes")).stringValue());
    s.ShellCommand =
        QString::fromUtf8(QByteArray::fromHex(rs->field(QStringLiteral("ShellAppContent")).stringValue().toLatin1()));
    s.DateCreated = dateText(rs->field(QStringLiteral("DateCreated")));
    s.DateLastAccess = dateText(rs->field(QStringLiteral("DateLastAccess")));
    s.CatID = qint32(rs->field(QStringLiteral("CatID")).integerValue());
    s.AttachedFileName = rs->field(QStringLiteral("AttachedFileName")).stringValue();
    const QVariant attachment = rs->field(QStringLiteral("AttachedFileContent")).value();
    mSnippet::AttachedFileContent = attachment.toByteArray();
    // The snippet editor takes the record for the row while nothing was written since; not
    // for an attachment stored as text, which the bytes would not give back as it was.
    s.ReadFromRow.reset();
    if (attachment.typeId() != QMetaType::QString)
        s.ReadFromRow = db.changeMark();

    ccSnipDetails *panel = SnippetDetails_;
    panel->btnCopySnipContent->setEnabled(true);
    panel->btnEditSnippet->setEnabled(true);
    if (!s.AttachedFileName.isEmpty()) {
        panel->btnFileArchive->setVisible(true);
        panel->btnFileArchive->Caption = s.AttachedFileName;
        panel->btnFileArchive->update();
    } else {
        panel->btnFileArchive->setVisible(false);
    }
    // Labels show plain text, so an ampersand needs no doubling.
    panel->lblTitle->setText(s.Name.toUpper());
    panel->lblDate->setText(s.DateCreated);
    panel->lblLink->setText(s.URL);
    panel->lblLink->Link = s.URL;
    panel->lblTags->setText(s.Tags);

    // The viewer gets its definition before its text.
    RefreshSyntaxe();
    if (viewer && storedCode) {
        const quint64 before = viewer->TextGeneration();
        viewer->setUtf8Text(*storedCode, modBazaDeDate::deSanitizeInPlace);
        if (viewer->TextGeneration() != before)
            s.CodeInViewer = viewer->TextGeneration();
        else // a viewer already closed takes no text: the record keeps the code
            s.Content = mDeSanitizeSql(rs->field(QStringLiteral("Content")).stringValue());
    } else if (viewer) {
        viewer->setText(QStringView(s.Content));
    }
    panel->btnRunShellApp->setVisible(!s.ShellCommand.isEmpty());
    panel->txtNotes->setPlainText(s.Notes);

    // The stamp is written off this thread after the viewer painted the snippet (see
    // AccessStamps and lastAccessStamps).
    rs->close();
    db.commit();
    if (viewer)
        AccessStamps::of(viewer).add(s.SnipID, QDateTime::currentDateTime());
    else
        lastAccessStamps::stamp(db.databaseFile, db.encryptionKey, s.SnipID, QDateTime::currentDateTime());

    if (modSetari::Setari.AutoClipboard)
        modBazaDeDate::CopySnippetToClipboard(s.SnipID);
}

void winMain::RefreshSyntaxe()
{
    QComboBox *popup = cmbSyntaxHighlight_;
    int selected = 0;
    {
        // The rows change silently; only the final selection reaches the viewer.
        const QSignalBlocker quiet(popup);
        popup->clear();
        popup->addItem(QStringLiteral("None"));
        popup->setCurrentIndex(-1);
        if (modSetari::Setari.DisableSyntaxHighlight) {
            // No row is selected, and the viewer shows plain text: keeping the definition of
            // an earlier snippet would colour this one by another language's rules.
            if (CustomEditField *viewer = cK_ ? cK_->TheEditField() : nullptr) {
                if (viewer->SyntaxDefinition())
                    viewer->setSyntaxDefinition(nullptr);
                viewer->setEnableLineFoldings(false);
            }
            return;
        }
        QString wanted = mSnippet::Snippet.Syntax;
        if (showsSnipplrFavorites()) {
            // The service names languages its own way; the record keeps the mapped name.
            mSnippet::SnipplrSnipet.language = mSnippet::snipplrSyntaxName(mSnippet::SnipplrSnipet.language);
            wanted = mSnippet::SnipplrSnipet.language;
        }
        modExtra::forEachSyntaxDefinition([&](std::shared_ptr<HighlightDefinition> definition) {
            const QString name = QString::fromStdU32String(definition->Name);
            // The last match wins: a user definition over a bundled one of the same name.
            if (name.compare(wanted, Qt::CaseInsensitive) == 0)
                selected = popup->count();
            popup->addItem(name, QVariant::fromValue(std::move(definition)));
        });
        popup->setCurrentIndex(-1);
    }
    popup->setCurrentIndex(selected);
}

void winMain::cmbSyntaxHighlight_Change()
{
    const int row = cmbSyntaxHighlight_->currentIndex();
    if (row < 0)
        return;
    CustomEditField *viewer = cK_ ? cK_->TheEditField() : nullptr;
    if (!viewer)
        return;
    auto definition = cmbSyntaxHighlight_->itemData(row).value<std::shared_ptr<HighlightDefinition>>();
    if (definition == viewer->SyntaxDefinition())
        return;
    viewer->setSyntaxDefinition(definition);
    viewer->setEnableLineFoldings(definition && definition->SupportsCodeBlocks());
}

void winMain::cmbSyntaxHighlight_Open()
{
}
