// The kolvane program. The main window is not built yet: a plain stand-in takes its place,
// opens the database the way the main window will and lists every snippet, offers the About
// window from its Help menu, and says that the rest is still to come.

#include "app/App.h"
#include "app/EasyPrefs.h"
#include "app/FolderPath.h"
#include "app/MainWindowHost.h"
#include "app/SnippetList.h"
#include "app/mSnippet.h"
#include "app/modBazaDeDate.h"
#include "app/modSetari.h"
#include "framework/Menus.h"
#include "windows/main/winAbout.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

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
        auto *note = new QLabel(QStringLiteral("Kolvane's main window is not built yet: there are no categories, "
                                               "no viewer and no menus here. The database is open, and every "
                                               "snippet in it is listed below."),
                                this);
        note->setTextFormat(Qt::PlainText);
        note->setWordWrap(true);
        list_ = new PlainSnippetList(this);
        layout->addWidget(note);
        layout->addWidget(list_);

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

protected:
    void closeEvent(QCloseEvent *event) override
    {
        EasyPrefs::SetPrefWindow(QStringLiteral("mainPos"), this);
        event->accept();
    }

private:
    PlainSnippetList *list_;
};

} // namespace

int main(int argc, char *argv[])
{
    App app(argc, argv);
    MainWindowHost::setFactory([] { return new StandInMainWindow; });
    return app.run();
}
