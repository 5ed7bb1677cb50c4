#pragma once
// The error report's entry points that low modules call. This is the least working form:
// Display shows a stop message box with the location, the exception's class, its message
// and the stack text. The error report window lives in a higher layer; when it is built it
// takes over Display's body (through a handler installed at start-up), keeping these names.

#include <QString>
#include <QStringList>
#include <exception>

namespace modErr {

// One readable line per frame of the exception's captured stack, innermost first; frames
// without a name are left out. Exceptions that carry no stack give an empty list.
QStringList CleanStack(const std::exception &e);

// Reports an exception caught at location; stack is the caller's stack text, used unchanged.
void Display(const QString &location, const std::exception &e, const QString &stack);

} // namespace modErr
