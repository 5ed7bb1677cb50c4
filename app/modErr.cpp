/*
 * Turns a caught exception into a readable error report and shows it. Display hands the full text
 * from reportText to an installed report window, or falls back to a shorter message box; both take
 * the message through messageOf, which masks secrets. The stack is supplied by the caller as
 * finished text: CleanStack makes its lines by passing raw frame names to CleanMangledFunction,
 * which leaves the type codes to ParseParams. The report window and the build stamp are the state
 * kept here, and each has a fallback while it is unset.
 */
#include "app/modErr.h"

#include "app/Database.h"
#include "app/modBazaDeDate.h"
#include "app/modExtra.h"
#include "app/modSetari.h"
#include "framework/Exception.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>

namespace modErr {

namespace {

const QString EOL = QStringLiteral("\n");

// The static is built on the first call, so the handler can be installed or tested at any time,
// even during start-up. It holds nothing until setReportWindow is called.
ReportWindow &reportWindow()
{
    static ReportWindow window;
    return window;
}

QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Frames of the start-up machinery: the entry point, the C library's start, the main routine,
// the application object's construction, and its event loop and dispatch.
bool isStartUpFrame(const QString &frameName)
{
    static const QStringList names{QStringLiteral("_start"), QStringLiteral("__libc_start_main"),
                                   QStringLiteral("main"),   QStringLiteral("App.App"),
                                   QStringLiteral("App.run"), QStringLiteral("App.notify")};
    // Compares only the part before the first '%', so a frame matches whatever parameter or result
    // codes follow its name.
    return names.contains(frameName.section(QLatin1Char('%'), 0, 0));
}

// The exception's message, lines ending in LF, with the program's secrets (the database key,
// the Snipplr API key) put out of sight wherever a message carried one. A key not read yet
// cannot be in a message, and the store is not asked for it here.
QString messageOf(const std::exception &e)
{
    auto *ours = dynamic_cast<const fw::Exception *>(&e);
    QString message = ours ? ours->message() : QString::fromUtf8(e.what());
    // CRLF must go before the lone CR: the other order would turn one CRLF into two line ends.
    message.replace(QLatin1String("\r\n"), EOL);
    message.replace(QLatin1Char('\r'), EOL);
    // An empty secret has to be skipped, because replacing an empty string would insert "(hidden)"
    // around each character of the message.
    for (const QString &secret : {QString::fromUtf8(modBazaDeDate::databaseKey()), modSetari::Setari.KnownSnipplrApi()})
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("(hidden)"));
    return message;
}

// A digit's value; any other character counts as 0.
int digitOf(QChar c)
{
    return c.isDigit() ? c.digitValue() : 0;
}

} // namespace

// The return after the report window matters: without it the message box would appear as well. The
// box leaves out the system and database blocks, and an empty message or stack adds no blank line
// to it.
void Display(const QString &location, const std::exception &e, const QString &stack)
{
    if (reportWindow()) {
        reportWindow()(reportText(location, e, stack));
        return;
    }
    const QString message = messageOf(e);
    QString explanation = QStringLiteral("Type: ") + fw::exceptionClassName(e);
    if (!message.isEmpty())
        explanation += EOL + message;
    if (!stack.isEmpty())
        explanation += EOL + stack;
    modExtra::MsgBoxExtra(QStringLiteral("Error location: ") + location, explanation, 2,
                          QStringLiteral("Houston we have a problem..."));
}

QString reportText(const QString &location, const std::exception &e, const QString &stack)
{
    return GetSysInfo() + EOL + GetDbInfo() + EOL + EOL + QStringLiteral("Error location: ") + location + EOL
        + QStringLiteral("Type: ") + fw::exceptionClassName(e) + EOL + QStringLiteral("Message: ") + messageOf(e) + EOL
        + stack;
}

// Only fw::Exception carries a stack, so any other exception gives an empty list. Frames that
// CleanMangledFunction answers with an empty string are dropped.
QStringList CleanStack(const std::exception &e)
{
    QStringList lines;
    if (auto *ours = dynamic_cast<const fw::Exception *>(&e)) {
        for (const QString &frame : ours->stack()) {
            const QString line = CleanMangledFunction(frame);
            if (!line.isEmpty())
                lines << line;
        }
    }
    return lines;
}

// Expects name%result%parameters. For example "Window1.Open%b%o<Window1>s" gives the words
// "Window1" and "string"; the first equals the class part of the name and is removed, leaving
// "Function Window1.Open( string ) as boolean".
QString CleanMangledFunction(const QString &frameName)
{
    if (isStartUpFrame(frameName))
        return {};
    const QStringList fields = frameName.split(QLatin1Char('%'));
    // Empty fields still count, so "Name%%" passes and becomes "Sub Name()", while a plain symbol
    // without both separators is dropped.
    if (fields.size() < 3)
        return {};
    QString name = fields[0];

    // A result code that gives no word (a variant, a pointer) is taken as no result.
    QString returnWord;
    if (!fields[1].isEmpty()) {
        const QStringList words = ParseParams(fields[1]);
        if (!words.isEmpty())
            returnWord = words.last();
    }
    QStringList params = ParseParams(fields[2]);

    // Markers on a routine whose parameters give no word have nothing to mark.
    if (name.contains(QLatin1Char('$'))) {
        // With a '$' the first parameter is the extended object, so it is labelled and kept, even
        // when it has the same name as the module.
        if (!params.isEmpty())
            params.first().prepend(QStringLiteral("extends "));
        name.remove(QLatin1Char('$'));
    } else if (!params.isEmpty()
               && params.first().compare(name.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive) == 0) {
        params.removeFirst(); // the object of a class's own method
    }
    if (name.contains(QLatin1Char('='))) {
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("assigns "));
        name.remove(QLatin1Char('='));
    }
    if (name.contains(QLatin1Char('*'))) {
        // Runs after the '=' step, so a last parameter with both markers reads "paramarray assigns
        // ...".
        if (!params.isEmpty())
            params.last().prepend(QStringLiteral("paramarray "));
        name.remove(QLatin1Char('*'));
    }
    QString kind;
    if (name.contains(QLatin1Char('#'))) {
        // The '#' marker decides the kind even when there is a result; the "as" part is still
        // added below.
        kind = QStringLiteral("Event");
        name.remove(QLatin1Char('#'));
    } else {
        kind = returnWord.isEmpty() ? QStringLiteral("Sub") : QStringLiteral("Function");
    }

    QString line = kind + QLatin1Char(' ') + name;
    line += params.isEmpty() ? QStringLiteral("()") : QStringLiteral("( ") + params.join(QStringLiteral(", ")) + QStringLiteral(" )");
    if (!returnWord.isEmpty())
        line += QStringLiteral(" as ") + returnWord;
    return line;
}

// Reads the codes one character at a time, with State remembering which code is waiting for its
// operand. Letters are matched without regard to case, and unknown characters in the Start state
// are skipped. For example "i4&a2s" gives "int32" and "byref string(,)".
QStringList ParseParams(const QString &codes)
{
    enum class State { Start, Int, UInt, Object, Float, Array };
    State state = State::Start;
    QStringList words;
    // Array and by-reference codes come before the type they describe, so the index of the next
    // word is noted here and the marks are applied once the words exist.
    QList<QPair<qsizetype, int>> arrays; // word position, dimension count
    QList<qsizetype> byRef;
    QString className;
    for (const QChar c : codes) {
        const QChar lower = c.toLower();
        switch (state) {
        case State::Start:
            if (lower == QLatin1Char('i'))
                state = State::Int;
            else if (lower == QLatin1Char('u'))
                state = State::UInt;
            else if (lower == QLatin1Char('o'))
                state = State::Object;
            else if (lower == QLatin1Char('f'))
                state = State::Float;
            else if (lower == QLatin1Char('a'))
                state = State::Array;
            else if (lower == QLatin1Char('b'))
                words << QStringLiteral("boolean");
            else if (lower == QLatin1Char('s'))
                words << QStringLiteral("string");
            else if (lower == QLatin1Char('c'))
                words << QStringLiteral("color");
            else if (c == QLatin1Char('&'))
                byRef << words.size();
            break;
        case State::Object:
            // The word is added only at the closing '>', so an object code cut short gives none.
            // The class name keeps its original case.
            if (c == QLatin1Char('>')) {
                words << className;
                className.clear();
                state = State::Start;
            } else if (c != QLatin1Char('<')) {
                className += c;
            }
            break;
        case State::Int:
        case State::UInt:
            // The digit is a size in bytes and the word shows bits: "i8" becomes "int64".
            words << (state == State::Int ? QStringLiteral("int") : QStringLiteral("uint")) + QString::number(8 * digitOf(c));
            state = State::Start;
            break;
        case State::Float:
            if (c == QLatin1Char('4'))
                words << QStringLiteral("single");
            else if (c == QLatin1Char('8'))
                words << QStringLiteral("double");
            // Any other size is consumed without giving a word.
            state = State::Start;
            break;
        case State::Array:
            arrays.append({words.size(), digitOf(c)});
            state = State::Start;
            break;
        }
    }
    // A position whose code gave no word has nothing to mark.
    for (const auto &[position, dimensions] : arrays)
        if (position < words.size())
            words[position] += QLatin1Char('(') + QString(qMax(dimensions - 1, 0), QLatin1Char(',')) + QLatin1Char(')');
    for (qsizetype position : byRef)
        if (position < words.size())
            words[position].prepend(QStringLiteral("byref "));
    return words;
}

QString GetSysInfo()
{
    const QString system = QSysInfo::prettyProductName() + QLatin1Char(' ') + QSysInfo::kernelVersion();
    return QStringLiteral("System Information:") + EOL + QStringLiteral("Operating System: ") + system + EOL
        + QStringLiteral("Kolvane Version: ") + modExtra::GetAppVersion() + EOL + QStringLiteral("Kolvane Build Date: ")
        + buildDateTime();
}

// Usable before a database is open: with no connection the path stays empty, and the block reports
// a blank location and "No" for both existence and writability.
QString GetDbInfo()
{
    const QString file = modBazaDeDate::KolvaneDB ? modBazaDeDate::KolvaneDB->databaseFile : QString();
    const QFileInfo info(file);
    QString block = QStringLiteral("Database location: ") + (file.isEmpty() ? QString() : info.absoluteFilePath());
    if (!file.isEmpty() && info.exists()) {
        block += EOL + QStringLiteral("Database Exists: Yes") + EOL + QStringLiteral("Database Writable: ")
            + yesNo(info.isWritable()) + EOL + QStringLiteral("Database Readable: ") + yesNo(info.isReadable());
    } else {
        block += EOL + QStringLiteral("Database Exists: No") + EOL + QStringLiteral("Database Writable: ")
            + yesNo(!file.isEmpty() && info.isWritable());
    }
    return block;
}

namespace {

QString &linkStamp()
{
    static QString stamp;
    return stamp;
}

} // namespace

// Prefers the stamp given to setBuildDateTime. Otherwise it uses the program file's modification
// time, which changes if the file is rewritten, and gives an empty string when that time is
// unknown.
QString buildDateTime()
{
    if (!linkStamp().isEmpty())
        return linkStamp();
    const QString program = QCoreApplication::applicationFilePath();
    const QDateTime written = program.isEmpty() ? QDateTime() : QFileInfo(program).lastModified();
    return written.isValid() ? written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

// An empty string brings back the fallback to the program file's time.
void setBuildDateTime(const QString &dateTime)
{
    linkStamp() = dateTime;
}

// Replaces any earlier handler; passing an empty one makes Display use the message box again.
void setReportWindow(ReportWindow window)
{
    reportWindow() = std::move(window);
}

} // namespace modErr
