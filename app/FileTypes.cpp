/*
 * Holds two tables of file types and answers whether a path belongs to them. Each table is built
 * on first use and handed out by reference. The FileTypes1 test compares the path's extension with
 * its table, without opening the file; the FileTypes2 test looks at nothing.
 */
#include "app/FileTypes.h"

#include <QFileInfo>

namespace {

QString allOf(const QList<FileType> &types)
{
    QString text;
    for (const FileType &t : types)
        text += t.Name + u';';
    return text;
}

} // namespace

namespace FileTypes1 {

const QList<FileType> &types()
{
    static const QList<FileType> set{
        {QStringLiteral("text/plain"),
         QStringLiteral(".asc;.ascii;.asp;.bas;.bat;.bsh;.c;.class;.cp;.cpp;.cmd;.cs;.css;.h;.hp;.htm;"
                        ".html;.hpp;.i3;.java;.m2;.m3;.mak;.text;.txt;.sh;.nt;.shtml;.shtm;.xhtml;.ini;"
                        ".inf;.reg;.url;.js;.jsp;.pas;.inc;.pl;.pm;.plx;.php;.py;.pyw;.sql;.vb;.vbs;.xml"),
         QStringLiteral("TEXT"), QStringLiteral("????")},
    };
    return set;
}

QString All()
{
    return allOf(types());
}

bool accepts(const QString &path)
{
    // "notes.tar.GZ" gives "GZ"; "Makefile" and "notes." give an empty suffix and are refused.
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    // The dot is put back because the listed extensions carry it. Whole entries are compared, so
    // ".cp" matches its own entry and not ".cpp".
    const QString extension = u'.' + suffix;
    for (const FileType &t : types())
        for (const QString &e : t.Extensions.split(u';', Qt::SkipEmptyParts))
            if (e.compare(extension, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

} // namespace FileTypes1

namespace FileTypes2 {

const QList<FileType> &types()
{
    static const QList<FileType> set{
        {QStringLiteral("special/any"), QString(), QStringLiteral("????"), QStringLiteral("????")},
    };
    return set;
}

QString All()
{
    return allOf(types());
}

bool accepts(const QString &)
{
    return true;
}

} // namespace FileTypes2
