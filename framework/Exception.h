#pragma once
// Exceptions of the framework layer. Each captures the call stack where it was made,
// so the error report can show where things went wrong.

#include <QString>
#include <QStringList>
#include <exception>
#include <string>

namespace fw {

class Exception : public std::exception {
public:
    explicit Exception(QString message = {});
    ~Exception() override = default;

    // The exception's class name as the error report shows it ("NilObjectException").
    virtual QString className() const { return QStringLiteral("RuntimeException"); }

    const QString &message() const { return message_; }
    // Demangled frames, innermost first.
    const QStringList &stack() const { return stack_; }
    const char *what() const noexcept override { return what_.c_str(); }

private:
    QString message_;
    QStringList stack_;
    std::string what_;
};

#define KOLVANE_FW_EXCEPTION(Name)                                        \
    class Name : public Exception {                                       \
    public:                                                               \
        using Exception::Exception;                                       \
        QString className() const override { return QStringLiteral(#Name); } \
    };

KOLVANE_FW_EXCEPTION(NilObjectException)
KOLVANE_FW_EXCEPTION(OutOfBoundsException)
KOLVANE_FW_EXCEPTION(UnsupportedFormatException)
KOLVANE_FW_EXCEPTION(RegExException)
KOLVANE_FW_EXCEPTION(IOException)
KOLVANE_FW_EXCEPTION(KeyNotFoundException)
KOLVANE_FW_EXCEPTION(IllegalCastException)
KOLVANE_FW_EXCEPTION(ThreadAlreadyRunningException)

#undef KOLVANE_FW_EXCEPTION

// Class name of any exception: ours by className(), others by their demangled type.
QString exceptionClassName(const std::exception &e);

// Demangled frames of the current call stack, innermost first, without this function.
QStringList captureStack();

} // namespace fw
