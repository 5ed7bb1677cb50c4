/*
 * Builds the toolbar's four items in display order, then puts two guards on the buttons. The
 * buttons must exist before widgetForAction can give the widgets whose tooltip events eventFilter
 * swallows. A handler on toggled checks "General" again whenever a click releases it. item() looks
 * through the toolbar's actions by the object names set here.
 */
#include "windows/tools/preferencesToolbar.h"

#include "framework/SpecialFolders.h"

#include <QAction>
#include <QEvent>
#include <QIcon>

namespace {

QAction *flexibleSpace(QToolBar *bar, const QString &name)
{
    // Both spacers expand alike, so they share the spare width and the buttons stay in the middle.
    auto *space = new QWidget(bar);
    space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QAction *item = bar->addWidget(space);
    item->setObjectName(name);
    return item;
}

QAction *pushButton(QToolBar *bar, const QString &name, const QString &caption, const QString &picture)
{
    QAction *item = bar->addAction(QIcon(fw::resourceFile(picture)), caption);
    item->setObjectName(name);
    item->setEnabled(true);
    return item;
}

} // namespace

preferencesToolbar::preferencesToolbar(QWidget *parent) : QToolBar(parent)
{
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(32, 32));
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolItem1 = flexibleSpace(this, QStringLiteral("ToolItem1"));
    GeneralButton = pushButton(this, QStringLiteral("GeneralButton"), QStringLiteral("General"),
                               QStringLiteral("settingsButton.png"));
    OtherSettingsButton = pushButton(this, QStringLiteral("OtherSettingsButton"), QStringLiteral("Other Settings"),
                                     QStringLiteral("extraSettings32x32.png"));
    ToolItem2 = flexibleSpace(this, QStringLiteral("ToolItem2"));
    // A button's tooltip comes back from its action at every change, so it is refused at
    // the button instead.
    for (QAction *button : {GeneralButton, OtherSettingsButton})
        widgetForAction(button)->installEventFilter(this);

    // "General" is drawn pushed for good; a click on it must not release it.
    GeneralButton->setCheckable(true);
    // Checking it again from the handler raises toggled(true), which the handler ignores, so the
    // two do not loop.
    GeneralButton->setChecked(true);
    connect(GeneralButton, &QAction::toggled, this, [this](bool on) {
        if (!on)
            GeneralButton->setChecked(true);
    });
}

bool preferencesToolbar::eventFilter(QObject *watched, QEvent *event)
{
    // True ends the event here, so the button never gets to show the tooltip.
    if (event->type() == QEvent::ToolTip)
        return true;
    return QToolBar::eventFilter(watched, event);
}

QAction *preferencesToolbar::item(const QString &name) const
{
    for (QAction *a : actions())
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return a;
    return nullptr;
}
