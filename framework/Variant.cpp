/*
 * Converts, hashes and compares the values a Variant holds, choosing the branch by type(). The
 * conversions answer an empty value for a kind they do not cover instead of failing. Equality and
 * hash() form a pair: both use asInteger to match doubles with integers, and both ignore the case
 * of texts, so that equal values can be found in a hashed container. A change to one needs the
 * matching change in the other.
 */
#include "framework/Variant.h"

#include <QHash>
#include <QLocale>

#include <cmath>
#include <cxxabi.h>
#include <cstdlib>
#include <functional>
#include <typeinfo>

namespace fw {

namespace {

// __cxa_demangle allocates its result with malloc, hence std::free as the deleter; when it fails,
// the raw type name is returned.
QString className(const std::type_info &t)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(t.name());
}

// A double that holds a whole number in the integer range compares (and hashes) as that integer.
bool asInteger(double d, std::int64_t &out)
{
    // The range test is negated as a whole so that NaN fails it, and it runs before the cast,
    // which is undefined outside the range. The upper bound is exclusive because 2^63 is one past
    // the largest integer.
    if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0) || std::trunc(d) != d)
        return false;
    out = static_cast<std::int64_t>(d);
    return true;
}

} // namespace

Variant::Variant(const std::u32string &s)
    : data_(QString::fromUcs4(s.data(), static_cast<qsizetype>(s.size())))
{
}

bool Variant::toBool() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(data_);
    case Type::Integer: return std::get<std::int64_t>(data_) != 0;
    case Type::Double: return std::get<double>(data_) != 0.0;
    default: return false;
    }
}

std::int64_t Variant::otherToInteger() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(data_) ? 1 : 0;
    case Type::Double: {
        const double d = std::get<double>(data_);
        if (std::isnan(d))
            return 0;
        // The literal rounds to 2^63 as a double, so this catches exactly the values too large to
        // cast.
        if (d >= 9223372036854775807.0)
            return INT64_MAX;
        if (d <= -9223372036854775808.0)
            return INT64_MIN;
        return static_cast<std::int64_t>(d);
    }
    default: return 0;
    }
}

double Variant::toDouble() const
{
    switch (type()) {
    case Type::Boolean: return std::get<bool>(data_) ? 1.0 : 0.0;
    case Type::Integer: return static_cast<double>(std::get<std::int64_t>(data_));
    case Type::Double: return std::get<double>(data_);
    default: return 0.0;
    }
}

QString Variant::toString() const
{
    switch (type()) {
    case Type::Nil: return {};
    case Type::Boolean: return std::get<bool>(data_) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Integer: return QString::number(std::get<std::int64_t>(data_));
    case Type::Double: return QString::number(std::get<double>(data_), 'g', QLocale::FloatingPointShortest);
    case Type::Text: return std::get<QString>(data_);
    case Type::Object: {
        const ObjectRef &r = std::get<ObjectRef>(data_);
        if (r.object)
            return className(typeid(*r.object));
        if (r.qobject)
            return className(typeid(*r.qobject));
        return QStringLiteral("QObject"); // a guarded object that is gone
    }
    }
    return {};
}

std::u32string Variant::toU32String() const
{
    return toString().toStdU32String();
}

std::size_t Variant::hash() const
{
    switch (type()) {
    case Type::Nil: return 0;
    case Type::Boolean: return std::get<bool>(data_) ? 1 : 2;
    case Type::Integer: return std::hash<std::int64_t>()(std::get<std::int64_t>(data_));
    case Type::Double: {
        const double d = std::get<double>(data_);
        std::int64_t i = 0;
        // 1.0 must hash like the integer 1, because the two compare equal; 1.5 has no integer
        // partner and takes the double hash.
        if (asInteger(d, i))
            return std::hash<std::int64_t>()(i);
        return std::hash<double>()(d);
    }
    case Type::Text: return qHash(std::get<QString>(data_).toCaseFolded());
    // The stored address is hashed, not the guarded pointer, so a key keeps its hash after the
    // object is destroyed.
    case Type::Object: return std::hash<const void *>()(std::get<ObjectRef>(data_).identity);
    }
    return 0;
}

bool operator==(const Variant &a, const Variant &b)
{
    using T = Variant::Type;
    const T ta = a.type();
    const T tb = b.type();
    if (a.isNumber() && b.isNumber()) {
        if (ta == T::Integer && tb == T::Integer)
            return std::get<std::int64_t>(a.data_) == std::get<std::int64_t>(b.data_);
        if (ta == T::Double && tb == T::Double)
            return std::get<double>(a.data_) == std::get<double>(b.data_);
        // Mixed: equal only when the double holds exactly that whole number.
        const std::int64_t i = std::get<std::int64_t>(ta == T::Integer ? a.data_ : b.data_);
        // The integer is not converted to double, which would round: 9007199254740993 would turn
        // into 9007199254740992 and equal that double.
        const double d = std::get<double>(ta == T::Double ? a.data_ : b.data_);
        std::int64_t di = 0;
        return asInteger(d, di) && di == i;
    }
    if (ta != tb)
        return false;
    switch (ta) {
    case T::Nil: return true;
    case T::Boolean: return std::get<bool>(a.data_) == std::get<bool>(b.data_);
    case T::Text:
        return std::get<QString>(a.data_).compare(std::get<QString>(b.data_), Qt::CaseInsensitive) == 0;
    case T::Object: return a.identity() == b.identity();
    default: return false;
    }
}

} // namespace fw
