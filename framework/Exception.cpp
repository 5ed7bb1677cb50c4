#include "framework/Exception.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace fw {

namespace {

QString demangle(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// backtrace_symbols gives "binary(mangled+0x12) [0x...]": keep the demangled function.
QString frameName(const char *symbol)
{
    const QString s = QString::fromUtf8(symbol);
    const int open = s.indexOf(QLatin1Char('('));
    const int plus = s.indexOf(QLatin1Char('+'), open);
    if (open < 0 || plus <= open + 1)
        return {};
    return demangle(s.mid(open + 1, plus - open - 1).toUtf8().constData());
}

} // namespace

QStringList captureStack()
{
    void *frames[64];
    const int n = backtrace(frames, 64);
    std::unique_ptr<char *, void (*)(void *)> symbols(backtrace_symbols(frames, n), std::free);
    QStringList out;
    if (!symbols)
        return out;
    for (int i = 1; i < n; ++i) {
        const QString name = frameName(symbols.get()[i]);
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

Exception::Exception(QString message)
    : message_(std::move(message)), stack_(captureStack()), what_(message_.toStdString())
{
}

QString exceptionClassName(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->className();
    return demangle(typeid(e).name());
}

} // namespace fw
