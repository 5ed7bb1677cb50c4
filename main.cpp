// The kolvane program: the application object, with the main window as the window it opens.

#include "app/App.h"
#include "app/MainWindowHost.h"
#include "online/ErrWin.h"
#include "online/Snipplr.h"
#include "windows/main/winMain.h"

int main(int argc, char *argv[])
{
    App app(argc, argv);
    ErrWin::install();
    mSnippet::installSnipplrSender();
    MainWindowHost::setFactory([] { return winMain::instance(); });
    return app.run();
}
