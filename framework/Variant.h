#pragma once
// A dynamically typed value: nil, a Boolean, an integer, a double, a text or a reference to
// an object. Values serve as dictionary keys and values, as message types and as message
// entries, so equality is the one the program relies on everywhere:
//   - nil equals only nil, a Boolean only a Boolean of the same value;
//   - numbers compare by value, an integer and a double included (1 == 1.0);
//   - texts compare without regard to case (simple case folding), and never equal a number;
//   - objects compare by identity (the same object, whatever pointer type it was given as).
// hash() agrees with this equality, so values can key hashed containers.
//
// A text is held as a QString (the text type of names, captions and keys); a std::u32string
// from the text model converts on the way in (and back with toU32String). A single char32_t
// is a number, like any other integral value.
//
// Object references. Anything a Variant can point to derives from fw::Object (a bare
// polymorphic root) or from QObject. Two ways to refer to one:
//   - Variant(std::shared_ptr<T>) holds a strong reference: the object lives at least as long
//     as the value. This is the normal form for model objects (lines, symbols, definitions,
//     dictionaries, messages and their senders), which live in shared_ptrs.
//   - Variant(T *) holds no ownership. For a QObject the reference is guarded: once the object
//     is destroyed, toObject() answers nullptr. For an fw::Object it is the caller's promise
//     that the object outlives every use of toObject(); equality never dereferences it.
// Identity is the address of the complete object, so a reference made through a base class
// pointer equals one made through the derived class.

#include <QPointer>
#include <QString>

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <variant>

namespace fw {

// The root of everything a Variant refers to by shared_ptr or raw pointer (besides QObjects).
class Object {
public:
    virtual ~Object() = default;
};

class Variant {
public:
    enum class Type { Nil, Boolean, Integer, Double, Text, Object };

    Variant() = default;
    Variant(const Variant &) = default;
    Variant(Variant &&) = default;
    Variant &operator=(const Variant &) = default;
    // An integer put over an integer is a plain store: a message's line changes for every
    // line coloured.
    Variant &operator=(Variant &&other) noexcept(std::is_nothrow_move_assignable_v<Data>)
    {
        auto *to = std::get_if<std::int64_t>(&data_);
        const auto *from = std::get_if<std::int64_t>(&other.data_);
        if (to && from)
            *to = *from;
        else
            data_ = std::move(other.data_);
        return *this;
    }
    ~Variant() = default;
    Variant(std::nullptr_t) {}
    Variant(bool b) : data_(b) {}
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    Variant(I i) : data_(static_cast<std::int64_t>(i)) {}
    Variant(double d) : data_(d) {}
    Variant(const QString &s) : data_(s) {}
    Variant(const char *s) : data_(QString::fromUtf8(s)) {}
    Variant(const std::u32string &s);
    Variant(const char32_t *s) : Variant(std::u32string(s)) {}

    template <class T>
        requires std::derived_from<T, Object>
    Variant(std::shared_ptr<T> p)
    {
        if (p) {
            ObjectRef r;
            r.identity = dynamic_cast<const void *>(p.get());
            r.object = p.get();
            r.owner = std::move(p);
            data_ = std::move(r);
        }
    }

    // A non-owning reference; see the header comment. A pointer to anything else does not
    // compile (rather than silently turning into a Boolean).
    template <class T>
    Variant(T *p)
    {
        static_assert(std::is_base_of_v<Object, T> || std::is_base_of_v<QObject, T>,
                      "a Variant refers only to fw::Object or QObject descendants");
        if (!p)
            return;
        ObjectRef r;
        r.identity = dynamic_cast<const void *>(p);
        if constexpr (std::is_base_of_v<Object, T>)
            r.object = const_cast<std::remove_const_t<T> *>(p);
        if constexpr (std::is_base_of_v<QObject, T>)
            r.qobject = const_cast<std::remove_const_t<T> *>(p);
        data_ = std::move(r);
    }

    Type type() const { return static_cast<Type>(data_.index()); }
    bool isNil() const { return type() == Type::Nil; }
    bool isNumber() const { return type() == Type::Integer || type() == Type::Double; }

    // Conversions: a number converts to the other number kind; anything else gives the
    // empty value of the requested kind (False, 0, "").
    bool toBool() const;
    // An integer is read in place: message codes and line numbers are read for every line.
    std::int64_t toInteger() const
    {
        if (const auto *i = std::get_if<std::int64_t>(&data_))
            return *i;
        return otherToInteger();
    }
    double toDouble() const;
    // A text for diagnostics as well: numbers in decimal, Booleans "True"/"False", nil "",
    // an object its class name.
    QString toString() const;
    std::u32string toU32String() const;

    // The object referred to, when it is (or derives from) T; nullptr otherwise, and for a
    // guarded QObject reference once the object is gone.
    template <class T>
    T *toObject() const
    {
        auto *r = std::get_if<ObjectRef>(&data_);
        if (!r)
            return nullptr;
        if constexpr (std::is_base_of_v<Object, T>) {
            if (r->object)
                return dynamic_cast<T *>(r->object);
        }
        if constexpr (std::is_base_of_v<QObject, T>) {
            if (r->qobject)
                return dynamic_cast<T *>(r->qobject.data());
        }
        return nullptr;
    }

    // The shared owner, when the value was made from a shared_ptr to a T (or a descendant).
    template <class T>
        requires std::derived_from<T, Object>
    std::shared_ptr<T> toShared() const
    {
        auto *r = std::get_if<ObjectRef>(&data_);
        return r ? std::dynamic_pointer_cast<T>(r->owner) : nullptr;
    }

    // The object's identity (address of the complete object); nullptr when not an object.
    const void *identity() const
    {
        const auto *r = std::get_if<ObjectRef>(&data_);
        return r ? r->identity : nullptr;
    }

    std::size_t hash() const;
    friend bool operator==(const Variant &a, const Variant &b);

private:
    std::int64_t otherToInteger() const;

    struct ObjectRef {
        const void *identity = nullptr;
        Object *object = nullptr;           // set for fw::Object descendants
        QPointer<QObject> qobject;          // set for QObject descendants (guarded)
        std::shared_ptr<Object> owner;      // set for strong references
    };
    // The order matches Type.
    using Data = std::variant<std::monostate, bool, std::int64_t, double, QString, ObjectRef>;
    Data data_;
};

struct VariantHash {
    std::size_t operator()(const Variant &v) const { return v.hash(); }
};

} // namespace fw
