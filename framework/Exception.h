#pragma once
// Exceptions of the framework layer. Each captures the call stack where it was made,
// so the error report can show where things went wrong.
//
// Frames are kept in the form the error report reads: "Name.Path%<result>%<parameters>",
// the dotted name of the routine and the codes of its result and parameter types (b boolean,
// s string, c color, i1..i8 and u1..u8 integers, f4 single, f8 double, o<Class> an object,
// A1<code> an array, & before a code by reference; anything else no word). A symbol gives no
// result type unless it is a template's; a C symbol ("main") has no fields at all.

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
    // Frames of the program's own code in the report's form, innermost first; library code,
    // the framework's dispatch and this exception's construction are left out.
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

// The frames of the current call stack as Exception::stack() keeps them, without this
// function.
QStringList captureStack();

// The report's form of one demangled C++ signature ("Foo::bar(int, QString const&)" gives
// "Foo.bar%%i4s"); lambdas read "lambda", template arguments and marker characters
// ("%$=*#") are left out.
QString frameForm(const QString &demangledName);

} // namespace fw
