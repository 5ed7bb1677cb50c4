#pragma once
// What a control asks of the user's system settings and the keyboard at this moment: the
// double-click interval, the modifier keys held now, the colour of selected text and the
// width of a printed page. Tests install a fake. (The beep and the tick counter are the
// Desktop's; the Resources folder is a special folder.)

#include <QColor>
#include <QRgb>
#include <Qt>
#include <QtGlobal>

namespace fw {

class SystemSettings {
public:
    virtual ~SystemSettings() = default;
    virtual int doubleClickInterval() = 0;                 // milliseconds
    virtual Qt::KeyboardModifiers keyboardModifiers() = 0; // held now, not at the last event
    virtual QRgb highlightColor() = 0;                     // background of selected text
    virtual int pageWidth() = 0; // points (1/72 inch) of the default paper, margins included
};

// The settings in use: the real ones unless a test installed others.
SystemSettings &systemSettings();
void setSystemSettings(SystemSettings *s); // not owned; nullptr restores the real ones

class QtSystemSettings : public SystemSettings {
public:
    int doubleClickInterval() override;
    Qt::KeyboardModifiers keyboardModifiers() override;
    QRgb highlightColor() override;
    // A4, or US Letter where the locale measures in inches.
    int pageWidth() override;
};

// Installs itself while it lives; every answer is a field the test sets.
class FakeSystemSettings : public SystemSettings {
public:
    FakeSystemSettings();
    ~FakeSystemSettings() override;

    int doubleClick = 400;
    Qt::KeyboardModifiers modifiers;
    QRgb highlight = qRgb(0x33, 0x66, 0xCC);
    int page = 612;

    int doubleClickInterval() override { return doubleClick; }
    Qt::KeyboardModifiers keyboardModifiers() override { return modifiers; }
    QRgb highlightColor() override { return highlight; }
    int pageWidth() override { return page; }

private:
    SystemSettings *previous_;
};

} // namespace fw
