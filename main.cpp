// The kolvane program. The main window is not built yet: a plain stand-in takes its place,
// opens the database the way the main window will, lists every snippet, shows the selected
// snippet's code read-only in the code viewer with the syntax it names, offers the About
// window from its Help menu, and says that the rest is still to come.

#include "app/App.h"
#include "app/Database.h"
#include "app/EasyPrefs.h"
#include "app/FolderPath.h"
#include "app/MainWindowHost.h"
#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "controls/editor_container/CustomScrollableEditField.h"
#include "editor/syntax/HighlightDefinition.h"
#include "framework/Menus.h"
#include "online/ErrWin.h"
#include "online/Snipplr.h"
#include "windows/main/winAbout.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

class PlainSnippetList : public QTreeWidget, public SnippetList {
public:
    explicit PlainSnippetList(QWidget *parent) : QTreeWidget(parent)
    {
        setColumnCount(3);
        setHeaderLabels({QStringLiteral("ID"), QStringLiteral("Title"), QStringLiteral("Syntax")});
        setRootIsDecorated(false);
    }
    void clear() override { QTreeWidget::clear(); }
    void addRow(const QString &snipID, const QString &title, const QString &syntax) override
    {
        new QTreeWidgetItem(this, {snipID, title, syntax});
    }
    int rowCount() const override { return topLevelItemCount(); }
    QString cell(int row, int column) const override
    {
        const QTreeWidgetItem *item = topLevelItem(row);
        return item ? item->text(column) : QString();
    }
};

class StandInMainWindow : public QWidget, public MainWindowHost {
public:
    StandInMainWindow()
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle(QStringLiteral("Kolvane"));
        setMinimumSize(400, 300);
        resize(640, 480);
        auto *layout = new QVBoxLayout(this);
        auto *note = new QLabel(QStringLiteral("Kolvane's main window is not built yet: there are no categories "
                                               "and no menus here. The database is open, every snippet in it is "
                                               "listed below, and the selected one's code is shown under the list."),
                                this);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        list_ = new PlainSnippetList(this);
        viewer_ = new CustomScrollableEditField(this);
        viewer_->UseFocusRing = false;
        viewer_->setRighScrollMargin(0);
        layout->addWidget(note);
        layout->addWidget(list_, 1);
        layout->addWidget(viewer_, 2);
        viewer_->openControl();
        modExtra::forEachSyntaxDefinition(
            [this](std::shared_ptr<HighlightDefinition> definition) { syntaxes_.push_back(std::move(definition)); });
        connect(list_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { showSnippet(item); });

        auto *menuBar = new QMenuBar(this);
        QMenu *help = menuBar->addMenu(QStringLiteral("&Help"));
        fw::addMenuItem(help, QStringLiteral("HelpAboutKolvane"), QStringLiteral("&About Kolvane"))
            ->setMenuRole(QAction::AboutRole);
        layout->setMenuBar(menuBar);
        fw::bindMenus(menuBar, this);
        fw::addMenuHandler(this, QStringLiteral("HelpAboutKolvane"), [this] {
            winAbout::instance()->ShowModalWithin(this);
            return true;
        });

        // The opening, as far as the main window's parts exist.
        EasyPrefs::GetPrefWindow(QStringLiteral("mainPos"), this);
        modSetari::dbFolder = folderPath::fromLocation(modSetari::Setari.LocatieDB());
        modBazaDeDate::DBInit(modSetari::dbFolder);
        mSnippet::pCategorieSelectata = QStringLiteral("All Categories");
        mSnippet::LoadSnippets(list_);
    }

    void Show() override
    {
        show();
        raise();
        activateWindow();
    }
    SnippetList *lstContinutFolder() override { return list_; }
    XMLRPC::Client *Snipplr() override { return nullptr; }
    QWidget *widget() override { return this; }
    CustomScrollableEditField *cK() override { return nullptr; }
    void RefreshCategorii() override {}
    QString selectedCategoryText() override { return QStringLiteral("All Categories"); }
    int categoryListIndex() override { return -1; }
    void setCategoryListIndex(int) override {}
    int snippetListIndex() override { return -1; }
    void setSnippetListIndex(int) override {}

protected:
    void closeEvent(QCloseEvent *event) override
    {
        EasyPrefs::SetPrefWindow(QStringLiteral("mainPos"), this);
        event->accept();
    }

private:
    // The selected snippet's code in the viewer, highlighted by the syntax of its name.
    void showSnippet(QTreeWidgetItem *item)
    {
        QString code;
        std::shared_ptr<HighlightDefinition> syntax;
        if (item && modBazaDeDate::KolvaneDB && modBazaDeDate::KolvaneDB->connect()) {
            const auto rs = modBazaDeDate::KolvaneDB->select(
                QStringLiteral("SELECT Content FROM tblSnippets WHERE SnipID = ?"), {item->text(0).toInt()});
            if (rs && !rs->eof())
                code = modBazaDeDate::metLoadSAFESQL(rs->field(QStringLiteral("Content")).stringValue());
            for (const auto &definition : syntaxes_) {
                if (QString::fromStdU32String(definition->Name).compare(item->text(2), Qt::CaseInsensitive) == 0) {
                    syntax = definition;
                    break;
                }
            }
        }
        viewer_->setText(code.toStdU32String());
        viewer_->setSyntaxDefinition(syntax);
    }

    PlainSnippetList *list_;
    CustomScrollableEditField *viewer_;
    std::vector<std::shared_ptr<HighlightDefinition>> syntaxes_;
};

} // namespace

int main(int argc, char *argv[])
{
    App app(argc, argv);
    ErrWin::install();
    mSnippet::installSnipplrSender();
    MainWindowHost::setFactory([] { return new StandInMainWindow; });
    return app.run();
}
