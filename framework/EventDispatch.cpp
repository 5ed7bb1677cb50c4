/*
 * An error goes to the installed handler or, with none, is rethrown here so the catch clauses can
 * log it by type. If the handler itself throws, that second exception is logged.
 */
#include "framework/EventDispatch.h"

#include "framework/Exception.h"

#include <QDebug>

namespace fw {

std::function<void(std::exception_ptr)> unhandledExceptionHandler;

void reportUnhandledException(std::exception_ptr error) noexcept
{
    try {
        if (unhandledExceptionHandler) {
            unhandledExceptionHandler(error);
            return;
        }
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning().noquote() << "Unhandled exception:" << exceptionClassName(e) << QString::fromUtf8(e.what());
    } catch (...) {
        qWarning("Unhandled exception of unknown type");
    }
}

} // namespace fw
