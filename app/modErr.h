#pragma once
// The error report: a plain-text account of an exception that reached the program's last
// line of defence (system, program version and build date, the database file, where it was
// caught, the exception's class and its readable call stack). Display builds it and hands it
// to the report window, which the online layer installs at start-up; until then (and in
// programs without it) a stop message box shows the location, the class and the stack.
// Nothing is sent anywhere. No state is kept between calls.
//
// Lines end with LF. Layout:
//   System Information:
//   Operating System: <system name> <kernel version>
//   Kolvane Version: <modExtra::GetAppVersion>
//   Kolvane Build Date: <yyyy-MM-dd HH:mm:ss>
//   Database location: <absolute path of the database file>
//   Database Exists: Yes|No
//   Database Writable: Yes|No
//   Database Readable: Yes|No        (only when the file exists)
//   <empty line>
//   Error location: <location>
//   Type: <class of the exception>
//   Message: <the exception's message, the program's secrets left out>
//   <the stack text, unchanged>

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

namespace modErr {

// Reports an exception caught at location; stack is the caller's stack text, used unchanged.
// Returns at once: the report window does not wait for the user.
void Display(const QString &location, const std::exception &e, const QString &stack);

// The report's text, as Display shows it.
QString reportText(const QString &location, const std::exception &e, const QString &stack);

// One readable line per frame of the exception's captured stack (fw::Exception::stack()),
// innermost first, frames whose line is empty left out. Exceptions that carry no stack give
// an empty list.
QStringList CleanStack(const std::exception &e);

// One frame "Name.Path%<result codes>%<parameter codes>" as a line such as
// "Function modErr.ParseParams( string ) as string()"; "" for a frame of the start-up
// machinery or one with fewer than three "%" fields. Markers in the name: "$" an extension
// (first word "extends "), "=" a setter ("assigns " on the last word), "*" a parameter array
// ("paramarray "), "#" an event. A class's own method loses its object parameter.
QString CleanMangledFunction(const QString &frameName);

// The words of a run of type codes (see framework/Exception.h): "&A1s" gives "byref string()",
// "A2i4" "int32(,)"; unknown codes give no word.
QStringList ParseParams(const QString &codes);

// The first four lines of the report (no line end after the last).
QString GetSysInfo();
// The database lines: four when the file exists, three when it does not (no line end after
// the last). The file is the one the connection modBazaDeDate::KolvaneDB was set up with; it
// is not opened. Without a connection the location is empty.
QString GetDbInfo();

// The program's build date and time, "yyyy-MM-dd HH:mm:ss": the time its executable was
// linked, as the executable's link stamp gives it (see kolvane_link_stamp), else the time
// the running executable's file was written.
QString buildDateTime();
// Called by the link stamp compiled into the executable.
void setBuildDateTime(const QString &dateTime);

// Shows a report's text; installed by the layer that owns the report window.
using ReportWindow = std::function<void(const QString &text)>;
// Installs the window; an empty one restores the message box.
void setReportWindow(ReportWindow window);

} // namespace modErr
