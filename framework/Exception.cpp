/*
 * Turns the call stack at the moment an exception is made into readable frame texts.
 * captureStack() collects return addresses, keeps those in its own object file, names each through
 * ExecutableSymbols or else the dynamic symbol, and passes the demangled name to frameForm(). That
 * function takes the signature apart as text: it first rewrites spellings whose brackets would
 * mislead a depth count, then finds parameters, return type and name path, and leaves the types to
 * typeCode() and valueCode(), which call each other.
 */
#include "framework/Exception.h"

#include <QFile>
#include <QRegularExpression>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <typeinfo>
#include <vector>

namespace fw {

namespace {

// The demangler allocates with malloc, hence std::free as the deleter. A name it can't parse comes
// back as it stands, so the C symbol "main" stays "main".
QString demangle(const char *name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void *)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && out ? QString::fromUtf8(out.get()) : QString::fromUtf8(name);
}

// Depth of brackets of every kind at each step of a scan.
struct Depth {
    // Goes below zero when a text is scanned from its end, as frameForm() does. Kinds aren't told
    // apart, so the lone '>' of "operator->" would upset the count if it weren't replaced first.
    int n = 0;
    void step(QChar c)
    {
        if (c == QLatin1Char('<') || c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{'))
            ++n;
        else if (c == QLatin1Char('>') || c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}'))
            --n;
    }
};

// Splits text at sep where no bracket is open.
QStringList splitTopLevel(const QString &text, const QString &sep)
{
    QStringList parts;
    Depth depth;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (depth.n == 0 && QStringView(text).mid(i).startsWith(sep)) {
            parts << text.mid(start, i - start);
            // Lands on the separator's last character, and the loop's ++i moves past it. Split at
            // "::", "a::b<c::d>" gives "a" and "b<c::d>".
            i += sep.size() - 1;
            start = i + 1;
            continue;
        }
        depth.step(text[i]);
    }
    parts << text.mid(start);
    return parts;
}

// "std::vector<int, std::allocator<int> >" to "std::vector" and its arguments.
QString withoutTemplateArguments(const QString &name, QStringList *arguments = nullptr)
{
    const qsizetype open = name.indexOf(QLatin1Char('<'));
    if (open < 0)
        return name;
    if (arguments) {
        const qsizetype close = name.lastIndexOf(QLatin1Char('>'));
        if (close > open)
            *arguments = splitTopLevel(name.mid(open + 1, close - open - 1), QStringLiteral(","));
    }
    QString out;
    Depth depth;
    for (QChar c : name) {
        const int before = depth.n;
        depth.step(c);
        // Both tests are needed to drop the brackets themselves: an opening one has only before at
        // 0, a closing one only depth.n. "std::map<K, V>::iterator" becomes "std::map::iterator".
        if (before == 0 && depth.n == 0)
            out += c;
    }
    return out.trimmed();
}

QString dotted(const QString &cppName)
{
    QStringList parts;
    for (const QString &part : splitTopLevel(withoutTemplateArguments(cppName), QStringLiteral("::")))
        parts << withoutTemplateArguments(part.trimmed());
    return parts.join(QLatin1Char('.'));
}

QString stripTrailing(QString text, const QString &word)
{
    text = text.trimmed();
    // A letter or digit before word makes it the tail of a longer name: "int const" loses its
    // const, "Fooconst" keeps it.
    while (text.endsWith(word) && (text.size() == word.size() || !text[text.size() - word.size() - 1].isLetterOrNumber()))
        text = text.left(text.size() - word.size()).trimmed();
    return text;
}

QString withoutQualifiers(QString type)
{
    type = stripTrailing(stripTrailing(type, QStringLiteral("const")), QStringLiteral("volatile"));
    for (const QString &lead : {QStringLiteral("const "), QStringLiteral("volatile ")})
        while (type.startsWith(lead))
            type = type.mid(lead.size()).trimmed();
    // Needed a second time: "char const volatile" ends in const only once volatile has gone.
    return stripTrailing(type, QStringLiteral("const"));
}

QString typeCode(QString type);

// The code of a type that is neither a reference nor a pointer.
QString valueCode(const QString &type)
{
    static const QHash<QString, QString> builtin{
        {QStringLiteral("bool"), QStringLiteral("b")},
        {QStringLiteral("char"), QStringLiteral("i1")},
        {QStringLiteral("signed char"), QStringLiteral("i1")},
        {QStringLiteral("unsigned char"), QStringLiteral("u1")},
        {QStringLiteral("short"), QStringLiteral("i2")},
        {QStringLiteral("unsigned short"), QStringLiteral("u2")},
        {QStringLiteral("char16_t"), QStringLiteral("u2")},
        {QStringLiteral("int"), QStringLiteral("i4")},
        {QStringLiteral("wchar_t"), QStringLiteral("i4")},
        {QStringLiteral("unsigned int"), QStringLiteral("u4")},
        {QStringLiteral("char32_t"), QStringLiteral("u4")},
        {QStringLiteral("long"), QStringLiteral("i8")},
        {QStringLiteral("long long"), QStringLiteral("i8")},
        {QStringLiteral("unsigned long"), QStringLiteral("u8")},
        {QStringLiteral("unsigned long long"), QStringLiteral("u8")},
        {QStringLiteral("float"), QStringLiteral("f4")},
        {QStringLiteral("double"), QStringLiteral("f8")},
        {QStringLiteral("QColor"), QStringLiteral("c")},
        {QStringLiteral("Color"), QStringLiteral("c")},
        {QStringLiteral("QString"), QStringLiteral("s")},
        {QStringLiteral("QByteArray"), QStringLiteral("s")},
        {QStringLiteral("QStringView"), QStringLiteral("s")},
        {QStringLiteral("QLatin1String"), QStringLiteral("s")},
        {QStringLiteral("QAnyStringView"), QStringLiteral("s")},
        {QStringLiteral("QStringList"), QStringLiteral("A1s")},
    };
    if (type.contains(QLatin1String("(*)")) || type.contains(QLatin1String("(&)")))
        return QStringLiteral("p"); // a function's address
    if (type.isEmpty() || type == QLatin1String("void"))
        return QStringLiteral("v");
    if (const auto it = builtin.constFind(type); it != builtin.constEnd())
        return it.value();
    QStringList arguments;
    const QString name = withoutTemplateArguments(type, &arguments);
    static const QStringList strings{QStringLiteral("std::__cxx11::basic_string"), QStringLiteral("std::basic_string"),
                                     QStringLiteral("std::basic_string_view")};
    if (strings.contains(name))
        return QStringLiteral("s");
    static const QStringList arrays{QStringLiteral("std::vector"), QStringLiteral("QList"), QStringLiteral("QVector")};
    // Only the first argument is the element type; a following std::allocator is dropped. Nesting
    // works through the recursion: a std::vector of std::vector<int> gives "A1A1i4".
    if (arrays.contains(name) && !arguments.isEmpty())
        return QStringLiteral("A1") + typeCode(arguments.first());
    // Other names become objects, enumerations too, because the text alone doesn't tell them from
    // classes: "fw::Window" gives "o<fw.Window>".
    if (!name.isEmpty() && (name[0].isLetter() || name[0] == QLatin1Char('_')) && !name.contains(QLatin1Char('(')))
        return QStringLiteral("o<") + dotted(name) + QStringLiteral(">");
    return QStringLiteral("v");
}

// The report's code of one C++ parameter type: a reference to something that may change
// is by reference, pointers to classes are objects, C strings are strings.
QString typeCode(QString type)
{
    type = stripTrailing(stripTrailing(type.trimmed(), QStringLiteral("const")), QStringLiteral("volatile"));
    bool byRef = false;
    // Tested before the single '&', which would match as well. An rvalue reference is coded as its
    // value: "QString&&" gives "s".
    if (type.endsWith(QLatin1String("&&"))) {
        type.chop(2);
    } else if (type.endsWith(QLatin1Char('&'))) {
        type.chop(1);
        type = type.trimmed();
        const bool constant = type.endsWith(QLatin1String(" const")) || type.startsWith(QLatin1String("const "));
        // A const that starts a pointer type belongs to what is pointed at, so "const char*&"
        // still lets the callee change the pointer and gives "&s", whereas "QString const&" gives
        // plain "s".
        byRef = !constant || type.endsWith(QLatin1Char('*'));
    }
    type = withoutQualifiers(type);
    QString code;
    if (type.endsWith(QLatin1Char('*'))) {
        type.chop(1);
        const QString pointee = withoutQualifiers(type);
        const QString inner = valueCode(pointee);
        if (pointee == QLatin1String("char"))
            code = QStringLiteral("s");
        else if (inner.startsWith(QLatin1String("o<")))
            code = inner;
        else
            code = QStringLiteral("p");
    } else {
        code = valueCode(type);
    }
    return byRef ? QLatin1Char('&') + code : code;
}

// What the report's reader takes for its markers is left out of names made from C++.
QString withoutMarkers(QString name)
{
    for (QChar marker : {QLatin1Char('%'), QLatin1Char('$'), QLatin1Char('='), QLatin1Char('*'), QLatin1Char('#')})
        name.remove(marker);
    return name;
}

// Frames the report leaves out, by the name part of their frame form: library templates
// instantiated in the program, moc's glue, and the framework's dispatch and exception
// machinery.
bool isMachinery(const QString &form)
{
    // Matches the finished form, where a template's return type no longer precedes the name, so
    // "^" meets the name itself. An exception class outside namespace fw, or one whose name
    // doesn't end in Exception, isn't matched here, so its constructor can show up as a frame.
    static const QRegularExpression machinery(QStringLiteral(
        R"(^(?:std|__gnu_cxx|QtPrivate)\.|^fw\.(?:dispatch|guard|captureStack)(?:[.%]|$)|^fw\.\w*Exception\.|\.qt_(?:static_)?metacall%)"));
    return machinery.match(form).hasMatch();
}

// The functions of the running executable by its full symbol table, which also names what
// the dynamic one leaves out (functions in anonymous namespaces, lambdas, the compiler's local
// clones). Read once, on the first capture; empty when the file holds no symbol table.
class ExecutableSymbols {
public:
    static const ExecutableSymbols &get()
    {
        // A local static is initialised once even when several threads throw at the same time. It
        // lives until the program exits, which keeps the pointers from nameAt() valid.
        static ExecutableSymbols symbols;
        return symbols;
    }

    // The mangled name of the function holding address, or nullptr.
    const char *nameAt(const void *address) const
    {
        if (!ready_)
            return nullptr;
        const quintptr at = reinterpret_cast<quintptr>(address) - bias_;
        // Finds the first function that starts after the address, so the one before it is the only
        // candidate and its size decides. With functions at 0x1000 (size 0x20) and 0x1040, 0x1010
        // finds the first, while 0x1030 lies in the gap and finds none.
        auto it = std::upper_bound(functions_.begin(), functions_.end(), at,
                                   [](quintptr a, const Function &f) { return a < f.start; });
        if (it == functions_.begin())
            return nullptr;
        --it;
        return at < it->start + it->size ? names_.constData() + it->name : nullptr;
    }

private:
    struct Function {
        quintptr start;
        quintptr size;
        qsizetype name; // offset into names_
    };

    // An early return leaves ready_ false; nameAt() then answers nullptr and captureStack() falls
    // back on dladdr()'s name. Range checks subtract from size rather than add offset and length,
    // because the sum of two large values could wrap round.
    ExecutableSymbols()
    {
        QFile file(QStringLiteral("/proc/self/exe"));
        if (!file.open(QIODevice::ReadOnly))
            return;
        const auto size = quint64(file.size());
        const auto *data = reinterpret_cast<const char *>(file.map(0, file.size()));
        if (!data || size < sizeof(Elf64_Ehdr) || std::memcmp(data, ELFMAG, SELFMAG) != 0 || data[EI_CLASS] != ELFCLASS64)
            return;
        Elf64_Ehdr header;
        std::memcpy(&header, data, sizeof header);
        if (header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff > size
            || quint64(header.e_shnum) * sizeof(Elf64_Shdr) > size - header.e_shoff)
            return;
        auto section = [&](quint64 i) {
            Elf64_Shdr s;
            std::memcpy(&s, data + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
            return s;
        };
        for (quint64 i = 0; i < header.e_shnum; ++i) {
            const Elf64_Shdr table = section(i);
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header.e_shnum || table.sh_entsize != sizeof(Elf64_Sym)
                || table.sh_offset > size || table.sh_size > size - table.sh_offset)
                continue;
            const Elf64_Shdr strings = section(table.sh_link);
            if (strings.sh_offset > size || strings.sh_size > size - strings.sh_offset || strings.sh_size == 0)
                continue;
            // Copied because the mapping ends with the local QFile. The added zero ends the last
            // name even if the table doesn't.
            names_ = QByteArray(data + strings.sh_offset, qsizetype(strings.sh_size));
            names_.append('\0');
            for (quint64 at = 0; at + sizeof(Elf64_Sym) <= table.sh_size; at += sizeof(Elf64_Sym)) {
                Elf64_Sym symbol;
                std::memcpy(&symbol, data + table.sh_offset + at, sizeof symbol);
                // Functions imported from libraries have the value 0 and no code here. The name
                // check keeps each stored offset inside names_.
                if (ELF64_ST_TYPE(symbol.st_info) == STT_FUNC && symbol.st_value != 0 && symbol.st_name < strings.sh_size)
                    functions_.push_back({quintptr(symbol.st_value), quintptr(symbol.st_size), qsizetype(symbol.st_name)});
            }
            break;
        }
        std::sort(functions_.begin(), functions_.end(), [](const Function &a, const Function &b) { return a.start < b.start; });
        // Where the executable was loaded: this very function's address against its symbol.
        const auto self = reinterpret_cast<quintptr>(&ExecutableSymbols::get);
        for (const Function &f : functions_) {
            const char *name = names_.constData() + f.name;
            static constexpr char kGet[] = "ExecutableSymbols3getEv"; // not a ".cold" part of it
            const size_t length = std::strlen(name);
            if (length >= sizeof kGet - 1 && std::strcmp(name + length - (sizeof kGet - 1), kGet) == 0) {
                // In a position-independent executable symbols count from the load address: with
                // get() at 0x555555555a00 and its symbol at 0x1a00, bias_ is 0x555555554000.
                // Without this match no address can be translated, so ready_ is set only here.
                bias_ = self - f.start;
                ready_ = true;
                break;
            }
        }
    }

    std::vector<Function> functions_;
    QByteArray names_;
    quintptr bias_ = 0;
    bool ready_ = false;
};

} // namespace

QString frameForm(const QString &demangledName)
{
    QString text = demangledName.trimmed();
    static const QRegularExpression clone(QStringLiteral(R"(\s*\[clone [^\]]*\])"));
    static const QRegularExpression abiTag(QStringLiteral(R"(\[abi:[^\]]*\])"));
    static const QRegularExpression lambda(QStringLiteral(R"(\{lambda\([^{}]*\)#\d+\})"));
    static const QRegularExpression unnamed(QStringLiteral(R"(\{unnamed type#\d+\})"));
    static const QRegularExpression callOperator(QStringLiteral(R"(\boperator\s*\(\))"));
    static const QRegularExpression symbolOperator(QStringLiteral(R"(\boperator\s*(?:\[\]|[-+*/%^&|~!=<>,]+))"));
    // These rewrites must come before any depth count, as they take out brackets that enclose
    // neither parameters nor template arguments: "operator<<" becomes "operator", and
    // "Foo::operator()(int)" becomes "Foo::operator_call(int)".
    text.remove(clone);
    text.remove(abiTag);
    text.replace(QStringLiteral("(anonymous namespace)::"), QString());
    text.replace(lambda, QStringLiteral("lambda"));
    text.replace(unnamed, QStringLiteral("unnamed"));
    text.replace(callOperator, QStringLiteral("operator_call"));
    text.replace(symbolOperator, QStringLiteral("operator"));

    // Qualifiers of a member function after its parameters.
    for (;;) {
        // Repeats until a round changes nothing, since one ending can hide another: for "f()
        // const&" the first round drops only the '&', the second the const.
        const QString before = text;
        for (const QString &q : {QStringLiteral("const"), QStringLiteral("volatile"), QStringLiteral("noexcept")})
            text = stripTrailing(text, q);
        while (text.endsWith(QLatin1Char('&')))
            text = text.chopped(1).trimmed();
        if (text == before)
            break;
    }
    if (!text.endsWith(QLatin1Char(')')))
        return withoutMarkers(dotted(text)); // a C symbol: no fields

    Depth depth;
    qsizetype open = -1;
    // Scans backwards for the '(' that matches the last ')', so inner brackets aren't mistaken for
    // it: "f(void (*)(int))" has the parameters "void (*)(int)".
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        depth.step(text[i]);
        if (depth.n == 0) {
            open = i;
            break;
        }
    }
    if (open <= 0)
        return {};
    const QString parameters = text.mid(open + 1, text.size() - open - 2).trimmed();
    QString head = text.left(open).trimmed();

    // A template's signature starts with its return type.
    QString returnType;
    Depth headDepth;
    qsizetype split = -1;
    for (qsizetype i = 0; i < head.size(); ++i) {
        headDepth.step(head[i]);
        // The last space outside brackets wins, as a return type may contain spaces itself
        // ("unsigned long f<int>"). The space in "operator bool" belongs to the name.
        if (headDepth.n == 0 && head[i] == QLatin1Char(' ') && !head.left(i).endsWith(QLatin1String("operator")))
            split = i;
    }
    if (split > 0) {
        returnType = head.left(split);
        head = head.mid(split + 1);
    }

    QStringList names;
    for (QString part : splitTopLevel(head, QStringLiteral("::"))) {
        part = withoutTemplateArguments(part.trimmed());
        const qsizetype scope = part.indexOf(QLatin1Char('('));
        if (scope > 0)
            part = part.left(scope); // a function that encloses a lambda
        // The call operator adds nothing to a lambda's path:
        // "Foo::run(int)::{lambda()#1}::operator()() const" ends as "Foo.run.lambda%%".
        if (part == QLatin1String("operator_call") && !names.isEmpty() && names.last() == QLatin1String("lambda"))
            continue;
        names << part;
    }

    QString codes;
    if (!parameters.isEmpty() && parameters != QLatin1String("void"))
        for (const QString &parameter : splitTopLevel(parameters, QStringLiteral(",")))
            codes += parameter.trimmed() == QLatin1String("...") ? QStringLiteral("v") : typeCode(parameter);
    // typeCode() would give "v" for void, so void is left blank here, like a signature that shows
    // no return type. "bool fw::dispatch<X>(X&&)" gives "fw.dispatch%b%o<X>".
    const QString returnCode = returnType.isEmpty() || withoutQualifiers(returnType) == QLatin1String("void")
        ? QString()
        : typeCode(returnType);
    return withoutMarkers(names.join(QLatin1Char('.'))) + QLatin1Char('%') + returnCode + QLatin1Char('%') + codes;
}

QStringList captureStack()
{
    // On a deeper stack the outermost frames are lost, not the ones nearest the error.
    void *frames[64];
    const int n = backtrace(frames, 64);
    // Only the program's own code: the object file this function lives in.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void *>(&captureStack), &self))
        return {};
    QStringList out;
    for (int i = 1; i < n; ++i) {
        Dl_info info{};
        // A return address may point just past its call, into the next function.
        const void *address = static_cast<char *>(frames[i]) - 1;
        if (!dladdr(address, &info) || info.dli_fbase != self.dli_fbase)
            continue;
        const char *symbol = ExecutableSymbols::get().nameAt(address);
        if (!symbol)
            symbol = info.dli_sname;
        if (!symbol)
            continue;
        const QString form = frameForm(demangle(symbol));
        if (!form.isEmpty() && !isMachinery(form))
            out << form;
    }
    return out;
}

// Members are initialised in declaration order, so what_ must come from message_, as the parameter
// has been moved from by then. Holding the converted text lets what() return a pointer that stays
// valid as long as the exception does.
Exception::Exception(QString message)
    : message_(std::move(message)), stack_(captureStack()), what_(message_.toStdString())
{
}

QString exceptionClassName(const std::exception &e)
{
    if (auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->className();
    // typeid looks through the reference to the actual type, so a std::runtime_error caught as
    // std::exception still reads "std::runtime_error".
    return demangle(typeid(e).name());
}

} // namespace fw
