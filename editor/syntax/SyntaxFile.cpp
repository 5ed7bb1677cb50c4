/*
 * Translates between XML nodes and the text, colour, style and number values of a syntax
 * definition, and lays out the elements being written. The functions keep no state, so order
 * matters only to a caller building a tree: IndentNode takes its node by value, so an element has
 * to hold all its content before it is passed on. Missing text and oversized expressions end in
 * exceptions, while an unreadable colour just yields the digits read so far.
 */
#include "editor/syntax/SyntaxFile.h"

#include "editor/syntax/HighlightContext.h"
#include "framework/Exception.h"

#include <cmath>
#include <string>

namespace syntaxFile {

bool isElementNamed(const fw::XmlNode &node, const QString &name)
{
    return node.isElement() && node.name.compare(name, Qt::CaseInsensitive) == 0;
}

bool isSkippedItem(const fw::XmlNode &node)
{
    return node.type == fw::XmlNode::Type::Comment || node.isLayoutText();
}

void checkExpressionSize(const QString &where, int groups, size_t length)
{
    // Reaching a limit exactly still passes. Groups are tested first, so an expression over both
    // limits is reported for its groups.
    if (groups > HighlightContext::MaxGroups)
        throw ExpressionTooLargeException(
            QStringLiteral("More than %1 capture groups in %2 (each context counts as one, besides the groups of "
                           "its own expression).")
                .arg(HighlightContext::MaxGroups).arg(where));
    if (length > HighlightContext::MaxExpressionLength)
        throw ExpressionTooLargeException(QStringLiteral("More than %1 characters of expressions in %2.")
                                                 .arg(qulonglong(HighlightContext::MaxExpressionLength)).arg(where));
}

std::u32string elementText(const fw::XmlNode &element)
{
    if (element.children.isEmpty())
        throw fw::UnsupportedFormatException(QStringLiteral("The element %1 has no text.").arg(element.name));
    return element.children.first().value.toStdU32String();
}

QString numberText(double value)
{
    // NaN and infinities are written as 0. A value such as -0.4 rounds to negative zero, which
    // equals 0 and so gives "0" rather than "-0".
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
        // Each digit pushes the earlier ones up four bits and the mask drops what passes 24:
        // "#1234567" ends as 0x234567. Short forms are not widened, so "#FFF" is 0x000FFF.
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
    // An off style is left out rather than written as "false", so readStyles restores the same
    // flags only when the caller's flags start out false.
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
    // The closing text must come after node's other children and before node is moved into parent.
    if (closing)
        node.children.append(fw::XmlNode::text(indentation));
    parent.children.append(std::move(node));
}

} // namespace syntaxFile
