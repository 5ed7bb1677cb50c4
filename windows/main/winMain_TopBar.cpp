// The top bar: the quick-search field in its frame, the logo and the three link pictures.

#include "windows/main/winMain.h"

#include "framework/Canvas.h"
#include "windows/main/TopBarControls.h"

void winMain::connectTopBarEvents()
{
}

void winMain::txtSearchField_Open()
{
}

void winMain::txtSearchField_MouseEnter()
{
}

void winMain::txtSearchField_MouseExit()
{
}

bool winMain::txtSearchField_KeyDown(const QString &)
{
    return false;
}

void winMain::txtSearchField_TextChange()
{
}

void winMain::txtSearchField_KeyUp(const QString &)
{
}

void winMain::frameSearch_Open()
{
}

void winMain::canvasSearchIcon_Open()
{
}

void winMain::Logo_Canvas_Paint(QPainter *)
{
}

void winMain::facebook_Canvas_Paint(QPainter *)
{
}

void winMain::twitter_Canvas_Paint(QPainter *)
{
}

void winMain::uservoice_Canvas_Paint(QPainter *)
{
}

bool winMain::facebook_Canvas_MouseDown(int, int)
{
    return true;
}

bool winMain::twitter_Canvas_MouseDown(int, int)
{
    return true;
}

bool winMain::uservoice_Canvas_MouseDown(int, int)
{
    return true;
}

void winMain::facebook_Canvas_MouseUp(int, int)
{
}

void winMain::twitter_Canvas_MouseUp(int, int)
{
}

void winMain::uservoice_Canvas_MouseUp(int, int)
{
}
