#include "editor/syntax/SyntaxFile.h"

#include "framework/Exception.h"

#include <charconv>
#include <cmath>
#include <string>

namespace syntaxFile {

bool isElementNamed(const fw::XmlNode &node, const QString &name)
{
    return node.isElement() && node.name.compare(name, Qt::CaseInsensitive) == 0;
}

bool isSkippedItem(const fw::XmlNode &node)
{
    if (node.type == fw::XmlNode::Type::Comment)
        return true;
    if (node.type != fw::XmlNode::Type::Text)
        return false;
    for (QChar c : node.value)
        if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
            return false;
    return true;
}

std::u32string elementText(const fw::XmlNode &element)
{
    if (element.children.isEmpty())
        throw fw::UnsupportedFormatException(QStringLiteral("The element %1 has no text.").arg(element.name));
    return element.children.first().value.toStdU32String();
}

double leadingNumber(const QString &text)
{
    // Leading blanks, a sign, digits with an optional fraction, an optional exponent.
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    std::string number;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            number += '-';
        ++i;
    }
    bool digits = false;
    auto takeDigits = [&] {
        while (i < n && text[i] >= u'0' && text[i] <= u'9') {
            number += char(text[i].unicode());
            digits = true;
            ++i;
        }
    };
    takeDigits();
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        takeDigits();
    }
    if (!digits)
        return 0;
    if (i + 1 < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (text[j] == u'+' || text[j] == u'-')
            exponent += char(text[j++].unicode());
        if (j < n && text[j] >= u'0' && text[j] <= u'9') {
            while (j < n && text[j] >= u'0' && text[j] <= u'9')
                exponent += char(text[j++].unicode());
            number += exponent;
        }
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    return error == std::errc() ? value : 0;
}

QString numberText(double value)
{
    const double whole = std::isfinite(value) ? std::round(value) : 0;
    return whole == 0 ? QStringLiteral("0") : QString::number(whole, 'f', 0);
}

Color readColor(const QString &value)
{
    qsizetype i = value.startsWith(u'#') ? 1 : 0;
    Color color = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        color = ((color << 4) | Color(digit)) & 0xFFFFFF;
    }
    return color;
}

QString colorText(Color color)
{
    return QLatin1Char('#') + QString::number(color, 16).toUpper();
}

void readStyles(const fw::XmlNode &element, bool &bold, bool &italic, bool &underline)
{
    auto read = [&](const char *name, bool &style) {
        const QString value = element.attribute(QLatin1String(name));
        if (!value.isEmpty())
            style = value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    };
    read("bold", bold);
    read("italic", italic);
    read("underline", underline);
}

void writeStyles(fw::XmlNode &element, bool bold, bool italic, bool underline)
{
    if (bold)
        element.setAttribute(QStringLiteral("bold"), QStringLiteral("true"));
    if (italic)
        element.setAttribute(QStringLiteral("italic"), QStringLiteral("true"));
    if (underline)
        element.setAttribute(QStringLiteral("underline"), QStringLiteral("true"));
}

fw::XmlNode textElement(const QString &name, const std::u32string &text)
{
    fw::XmlNode element = fw::XmlNode::element(name);
    element.children.append(fw::XmlNode::text(QString::fromStdU32String(text)));
    return element;
}

void IndentNode(fw::XmlNode &parent, fw::XmlNode node, int level, bool closing)
{
    // The platform's line end.
    const QString indentation = QStringLiteral("\n") + QString(level, u'\t');
    parent.children.append(fw::XmlNode::text(indentation));
    if (closing)
        node.children.append(fw::XmlNode::text(indentation));
    parent.children.append(std::move(node));
}

} // namespace syntaxFile
