/*
 * Keeps a pointer to the one main window without owning it: the constructor registers the window,
 * the destructor clears the pointer, and instance() runs the installed factory when none is
 * registered.
 */
#include "app/MainWindowHost.h"

#include "framework/Exception.h"

namespace {
MainWindowHost::Factory &factory()
{
    static MainWindowHost::Factory f;
    return f;
}
MainWindowHost *current = nullptr;
} // namespace

void MainWindowHost::setFactory(Factory f)
{
    factory() = std::move(f);
}

MainWindowHost &MainWindowHost::instance()
{
    if (!current) {
        if (!factory())
            throw fw::NilObjectException(QStringLiteral("No main window can be made."));
        MainWindowHost *made = factory()();
        if (!current)
            current = made;
        if (!current)
            throw fw::NilObjectException(QStringLiteral("The main window was not made."));
    }
    return *current;
}

MainWindowHost *MainWindowHost::existing()
{
    return current;
}

MainWindowHost::MainWindowHost()
{
    // Registered at once, so that the window's opening can reach its own instance.
    if (!current)
        current = this;
}

MainWindowHost::~MainWindowHost()
{
    // A second window made while one is registered did not take its place, so its end must not
    // clear the pointer.
    if (current == this)
        current = nullptr;
}
