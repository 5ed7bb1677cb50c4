/*
 * Answers settings queries through one replaceable object: systemSettings() returns the installed
 * one and falls back to the Qt-backed instance while the pointer is null.
 */
#include "framework/SystemSettings.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPageSize>
#include <QPalette>

namespace fw {

namespace {
QtSystemSettings realSettings;
SystemSettings *current = nullptr;
} // namespace

SystemSettings &systemSettings()
{
    return current ? *current : realSettings;
}

void setSystemSettings(SystemSettings *s)
{
    current = s;
}

int QtSystemSettings::doubleClickInterval()
{
    return QApplication::doubleClickInterval();
}

Qt::KeyboardModifiers QtSystemSettings::keyboardModifiers()
{
    return QGuiApplication::queryKeyboardModifiers();
}

QRgb QtSystemSettings::highlightColor()
{
    return QGuiApplication::palette().color(QPalette::Highlight).rgb();
}

int QtSystemSettings::pageWidth()
{
    // Any system other than metric selects Letter, 612 points wide; A4 gives 595.
    const bool inches = QLocale().measurementSystem() != QLocale::MetricSystem;
    return QPageSize(inches ? QPageSize::Letter : QPageSize::A4).sizePoints().width();
}

// Remembers the object installed before it, so nested fakes must be destroyed in reverse order of
// construction.
FakeSystemSettings::FakeSystemSettings() : previous_(current)
{
    setSystemSettings(this);
}

FakeSystemSettings::~FakeSystemSettings()
{
    setSystemSettings(previous_);
}

} // namespace fw
