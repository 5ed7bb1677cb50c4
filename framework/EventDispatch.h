#pragma once
// Where Qt hands an event or a signal to the program's code, and how the program's handlers
// are raised.
//
// Qt's own frames are built without exception support: an exception that unwinds through them
// skips their destructors and loses what they own. So every place where Qt calls into a
// handler of ours runs the handler through dispatch(), which passes whatever it throws to the
// application's unhandled-exception step and returns normally; the event is then taken as
// handled. The framework's own widgets (Canvas, ContainerControl, Window) dispatch each Qt
// event they receive this way; a handler connected to a signal of a plain Qt widget is wrapped
// with guard(). Inside the program's own code an exception travels as usual, so a caller that
// expects one can still catch it.
//
// Events with a result or arguments by reference are std::function members; raise() calls
// one, and an unset hook answers the result type's empty value (False, 0, null).

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace fw {

// The application's unhandled-exception step. When none is installed, the error is logged.
extern std::function<void(std::exception_ptr)> unhandledExceptionHandler;

// Hands error to unhandledExceptionHandler; never throws.
void reportUnhandledException(std::exception_ptr error) noexcept;

// Runs handler; what it throws goes to the unhandled-exception step. True when it returned
// normally.
template <class Handler>
bool dispatch(Handler &&handler) noexcept
{
    try {
        std::forward<Handler>(handler)();
        return true;
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return false;
    }
}

// Wraps handler for a connection to a Qt signal: it takes the signal's arguments, or none,
// and runs through dispatch().
template <class Handler>
auto guard(Handler handler)
{
    return [handler = std::move(handler)](auto &&...args) mutable {
        dispatch([&] {
            if constexpr (std::is_invocable_v<Handler &, decltype(args)...>)
                std::invoke(handler, std::forward<decltype(args)>(args)...);
            else
                std::invoke(handler);
        });
    };
}

// Raises an event hook: an unset hook answers R's empty value (False, 0, null). Inside a
// widget's members write fw::raise (QWidget::raise hides it).
template <class R, class... Params, class... Args>
R raise(const std::function<R(Params...)> &hook, Args &&...args)
{
    if (!hook) {
        if constexpr (std::is_void_v<R>)
            return;
        else
            return R{};
    }
    return hook(std::forward<Args>(args)...);
}

} // namespace fw
