#include "editor/syntax/HighlightDefinition.h"

#include "editor/syntax/MatchGroups.h"
#include "editor/syntax/SyntaxFile.h"
#include "framework/CooperativeThread.h"
#include "framework/XmlNodes.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <cmath>

using namespace syntaxMatching;

HighlightDefinition::HighlightDefinition()
{
    scanner_.Options.DotMatchAll = true;
    auto whitespace = std::make_shared<HighlightContext>(false, false);
    whitespace->EntryRegEx = HighlightContext::WhitespaceRegEx;
    whitespace->Name = HighlightContext::WhitespaceName;
    addContext(std::move(whitespace));
}

void HighlightDefinition::setCaseSensitive(bool value)
{
    _caseSensitive = value;
    scanner_.Options.CaseSensitive = value;
}

void HighlightDefinition::addContext(std::shared_ptr<HighlightContext> context)
{
    if (!context)
        return;
    subContexts_.push_back(context);
    if (context != mPlaceholderContextDef)
        context->setPlaceholderContextDef(mPlaceholderContextDef);
    const std::u32string expression = context->ContextRegEx();
    syntaxMatching::appendAlternative(searchPattern_, subExpressionIndex_, subExpressionCount_, expression);
    fixSubExpressionCount(expression);
    scanner_.setSearchPattern(searchPattern_);
}

void HighlightDefinition::addSymbol(std::shared_ptr<SymbolsDefinition> kind)
{
    if (!kind)
        return;
    Symbols_.push_back(kind);
    syntaxMatching::appendAlternative(symbolPattern_, symbolIndex_, symbolCount_, kind->EntryRegex);
    fixSymbolCount(kind->EntryRegex);
    symbolScanner_.reset();
    idleSymbolScanners_.clear();
    ++symbolKindsAdded_;
}

void HighlightDefinition::fixSubExpressionCount(const std::u32string &expression)
{
    subExpressionCount_ += countCaptureGroups(expression);
}

void HighlightDefinition::fixSymbolCount(const std::u32string &expression)
{
    symbolCount_ += countCaptureGroups(expression);
}

void HighlightDefinition::appendTextSegment(Segments &segments, int offset, int length) const
{
    segments.append(offset, length, TextSegment::TypeText, DefaultColor, 0, false, false, false);
}

std::shared_ptr<HighlightContext>
HighlightDefinition::Highlight(const std::u32string &text, Segments &segments,
                               std::shared_ptr<HighlightContext> open)
{
    return Highlight(std::make_shared<const std::u32string>(text), segments, std::move(open));
}

std::shared_ptr<HighlightContext>
HighlightDefinition::Highlight(const std::shared_ptr<const std::u32string> &text,
                               Segments &segments,
                               std::shared_ptr<HighlightContext> open)
{
    std::shared_ptr<HighlightContext> result;
    int last = 0;
    std::optional<fw::RegExMatch> match;
    if (!open)
        match = scanner_.Search(text, 0);
    else
        scanner_.SearchStartPosition = 0; // the open context moves it past what it covers

    while (open || match) {
        std::shared_ptr<HighlightContext> context;
        if (open) {
            context = std::move(open);
            open.reset();
        } else {
            const int group = groupEqualToMatch(*match, *text);
            const int k = group == 0 ? 0 : positionOfGroup(subExpressionIndex_, group);
            if (k < 0)
                break; // a miscounted group: the rest becomes one segment
            context = subContexts_[size_t(k)];
        }
        const int start = match ? match->SubExpressionStart(0) : 0;
        const int length = match ? match->SubExpressionLength(0) : 0;
        if (start - last > 0)
            appendTextSegment(segments, last, start - last);

        if (context->isPlaceholder) {
            if (match) // never handed in as an open context, but a caller might
                HighlightContext::appendPlaceholder(*context, *match, 0, segments);
        } else if (context->highlight(text, 0, start, length, scanner_, segments))
            result = context;
        last = scanner_.SearchStartPosition;

        // Restarted in the same text object: the engine keeps its empty-match state and
        // moves past an empty match, so the loop ends.
        match = scanner_.Search(text, scanner_.SearchStartPosition);
    }

    if (int(text->size()) - last > 0)
        appendTextSegment(segments, last, int(text->size()) - last);
    return result;
}

namespace {

int toInt32(const fw::Variant &value)
{
    if (value.type() == fw::Variant::Type::Double) {
        const double d = value.toDouble();
        if (std::isnan(d))
            return 0;
        return int(std::clamp(std::round(d), double(INT_MIN), double(INT_MAX)));
    }
    return int(std::clamp<std::int64_t>(value.toInteger(), INT_MIN, INT_MAX));
}

} // namespace

// The first marker of markers matches the line: its value, else nothing. The expression keeps
// the engine's defaults: case ignored, a dot stops at line ends.
std::optional<fw::Variant> HighlightDefinition::firstMarkerMatch(const fw::Dictionary &markers,
                                                                 MarkerExpression &cache,
                                                                 std::u32string_view lineText) const
{
    if (markers.count() == 0)
        return std::nullopt;
    const fw::Variant &key = markers.key(0);
    const QString marker = key.toString();
    if (!cache.made || marker != cache.marker) {
        cache.expression = fw::RegEx();
        cache.expression.setSearchPattern(marker.toStdU32String());
        cache.marker = marker;
        cache.made = true;
    }
    if (!cache.expression.matches(lineText))
        return std::nullopt;
    return markers.value(key);
}

int HighlightDefinition::IsBlockStart(std::u32string_view lineText) const
{
    const auto indent = firstMarkerMatch(blockStartDef, blockStartExpression_, lineText);
    return indent ? toInt32(*indent) : 0;
}

bool HighlightDefinition::IsBlockEnd(std::u32string_view lineText) const
{
    return firstMarkerMatch(blockEndDef, blockEndExpression_, lineText).has_value();
}

int HighlightDefinition::IsLineContinuation(std::u32string_view lineText) const
{
    const auto indent = firstMarkerMatch(lineContinuationDef, lineContinuationExpression_, lineText);
    return indent ? toInt32(*indent) : 0;
}

int HighlightDefinition::LineContinuationIndent() const
{
    if (lineContinuationDef.count() == 0)
        return 0;
    return toInt32(lineContinuationDef.value(lineContinuationDef.key(0)));
}

bool HighlightDefinition::SupportsCodeBlocks() const
{
    return blockStartDef.count() > 0 && blockEndDef.count() > 0;
}

std::vector<std::shared_ptr<HighlightContext>> HighlightDefinition::Contexts() const
{
    std::vector<std::shared_ptr<HighlightContext>> out;
    for (const auto &context : subContexts_)
        if (!equalIgnoringCase(context->Name, HighlightContext::WhitespaceName))
            out.push_back(context);
    return out;
}

std::vector<std::u32string> HighlightDefinition::Keywords() const
{
    std::vector<std::u32string> out;
    for (const auto &context : subContexts_)
        context->ListKeywords(out);
    std::sort(out.begin(), out.end());
    return out;
}

std::u32string HighlightDefinition::syntaxRegEx() const
{
    std::u32string out = U"(";
    for (size_t i = 0; i < subContexts_.size(); ++i) {
        if (i > 0)
            out += U'|';
        out += subContexts_[i]->ContextRegEx();
    }
    return out + U')';
}

std::shared_ptr<fw::Dictionary> HighlightDefinition::ScanSymbols(const std::u32string &text) const
{
    if (symbolPattern_.empty())
        return nullptr;
    return ScanSymbols(std::make_shared<const std::u32string>(text), int32_t(text.size()));
}

std::shared_ptr<fw::Dictionary> HighlightDefinition::ScanSymbols(const std::shared_ptr<const std::u32string> &text,
                                                                 int32_t length) const
{
    if (symbolPattern_.empty())
        return nullptr;
    if (!symbolScanner_) {
        // Compiled once (the engine's defaults: case ignored, a dot stops at line ends); each
        // scan works on a copy, which shares the compiled code, so the long combined pattern
        // is not looked up again for every line. A search of the empty text compiles it (an
        // invalid pattern raises here, at the first scan); the empty match it may leave
        // behind only bars an empty match, which names no symbol anyway.
        fw::RegEx prototype;
        prototype.setSearchPattern(symbolPattern_);
        prototype.Search(std::u32string());
        symbolScanner_ = std::make_shared<const fw::RegEx>(std::move(prototype));
    }
    // A scanner of the pool, given back however the scan ends. Before it goes back it searches
    // the empty text, as the compiled one did: that leaves it in the same state, and lets go
    // of the line's text.
    std::unique_ptr<fw::RegEx> scanner;
    if (idleSymbolScanners_.empty()) {
        scanner = std::make_unique<fw::RegEx>(*symbolScanner_);
    } else {
        scanner = std::move(idleSymbolScanners_.back());
        idleSymbolScanners_.pop_back();
    }
    struct GiveBack {
        const HighlightDefinition &definition;
        std::unique_ptr<fw::RegEx> &scanner;
        const int kinds;
        ~GiveBack()
        {
            if (kinds != definition.symbolKindsAdded_)
                return;
            try {
                scanner->Search(std::shared_ptr<const std::u32string>(), 0);
                definition.idleSymbolScanners_.push_back(std::move(scanner));
            } catch (...) {
                // Dropped: the next scan makes another.
            }
        }
    } giveBack{*this, scanner, symbolKindsAdded_};
    fw::RegEx &expression = *scanner;
    const std::shared_ptr<const std::u32string> shared = text ? text : std::make_shared<const std::u32string>();
    // The first length characters, searched as a text of their own.
    const int32_t n = int32_t(std::clamp<int64_t>(length, 0, int64_t(shared->size())));
    const std::u32string_view part = std::u32string_view(*shared).substr(0, size_t(n));
    std::shared_ptr<fw::Dictionary> symbols; // made with the first symbol: most lines have none
    int k = 0; // kind of the current match; kept when no group tells
    for (auto match = expression.Search(shared, 0, n, 0); match;
         match = expression.Search(shared, 0, n, expression.SearchStartPosition)) {
        if (const int group = groupEqualToMatch(*match, part))
            k = positionOfGroup(symbolIndex_, group);
        if (k < 0)
            break;
        const std::u32string name = trimmed(part.substr(size_t(match->SubExpressionStart(0)),
                                                        size_t(match->SubExpressionLength(0))));
        if (!name.empty()) {
            if (!symbols)
                symbols = std::make_shared<fw::Dictionary>();
            symbols->setValue(fw::Variant(name),
                              fw::Variant(std::make_shared<DocumentSymbol>(
                                  name, match->SubExpressionStart(0), Symbols_[size_t(k)]->Type)));
        }
        fw::Yield();
    }
    return symbols;
}

// ---- The file ----------------------------------------------------------------------------

QString HighlightDefinition::bool2YN(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

bool HighlightDefinition::YN2Bool(const QString &text)
{
    return text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0;
}

bool HighlightDefinition::LoadFromXml(const QFileInfo &file)
{
    if (file.filePath().isEmpty())
        return false;
    QFile in(file.filePath());
    if (!in.open(QIODevice::ReadOnly)) // the XML parser reads every line end
        return false;
    const QByteArray bytes = in.readAll();
    in.close();
    QStringDecoder utf8(QStringDecoder::Utf8); // drops a byte-order mark
    return LoadFromXml(QString(utf8(bytes)));
}

bool HighlightDefinition::LoadFromXml(const QString &text)
{
    using namespace syntaxFile;
    // Every failure of the reader is a refused file. (A cooperative thread's kill is no
    // std::exception and passes.)
    try {
        const fw::XmlNode document = fw::parseXml(text);
        const fw::XmlNode &root = document.children.first(); // a well-formed text has one
        if (!isElementNamed(root, QStringLiteral("highlightDefinition")))
            return false;
        if (leadingNumber(root.attribute(QStringLiteral("version"))) > 1.2)
            return false;

        for (const fw::XmlNode &child : root.children) {
            if (isElementNamed(child, QStringLiteral("name"))) {
                Name = elementText(child);
            } else if (isElementNamed(child, QStringLiteral("blockStartMarker"))) {
                blockStartDef.setValue(fw::Variant(elementText(child)),
                                       fw::Variant(leadingNumber(child.attribute(QStringLiteral("indent")))));
            } else if (isElementNamed(child, QStringLiteral("blockEndMarker"))) {
                blockEndDef.setValue(fw::Variant(elementText(child)), fw::Variant());
            } else if (isElementNamed(child, QStringLiteral("lineContinuationMarker"))) {
                lineContinuationDef.setValue(fw::Variant(elementText(child)),
                                             fw::Variant(leadingNumber(child.attribute(QStringLiteral("indent")))));
            } else if (isElementNamed(child, QStringLiteral("symbols"))) {
                for (const fw::XmlNode &item : child.children) {
                    if (!item.isElement())
                        continue;
                    auto kind = std::make_shared<SymbolsDefinition>();
                    kind->loadFromXmlNode(item);
                    addSymbol(std::move(kind));
                    fw::Yield();
                }
            } else if (isElementNamed(child, QStringLiteral("placeholders"))) {
                readPlaceholders(child);
            } else if (isElementNamed(child, QStringLiteral("contexts"))) {
                readContexts(child);
            }
            fw::Yield();
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

void HighlightDefinition::readPlaceholders(const fw::XmlNode &node)
{
    using namespace syntaxFile;
    auto placeholders = std::make_shared<HighlightContext>(false, false);
    setPlaceholderContextDef(placeholders);
    placeholders->EntryRegEx = elementText(node);
    placeholders->isPlaceholder = true;
    placeholders->Name = U"Placeholders";
    const QString color = node.attribute(QStringLiteral("highlightColor"));
    if (!color.isEmpty())
        placeholders->HighlightColor = readColor(color);
    const QString background = node.attribute(QStringLiteral("backgroundColor"));
    if (!background.isEmpty())
        placeholders->setBackgroundColor(readColor(background));
    readStyles(node, placeholders->Bold, placeholders->Italic, placeholders->Underline);
    addContext(std::move(placeholders));
}

void HighlightDefinition::readContexts(const fw::XmlNode &node)
{
    using namespace syntaxFile;
    DefaultColor = readColor(node.attribute(QStringLiteral("defaultColor")));
    setCaseSensitive(YN2Bool(node.attribute(QStringLiteral("caseSensitive"))));
    for (const fw::XmlNode &item : node.children) {
        if (!item.isElement())
            continue;
        auto context = std::make_shared<HighlightContext>(CaseSensitive(), true);
        context->LoadFromXmlNode(item);
        addContext(std::move(context));
        fw::Yield();
    }
}

QString HighlightDefinition::ToXML() const
{
    using namespace syntaxFile;
    fw::XmlNode root = fw::XmlNode::element(QStringLiteral("highlightDefinition"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.2"));
    IndentNode(root, textElement(QStringLiteral("name"), Name), 1, false);

    auto appendMarker = [&](const QString &name, const fw::Dictionary &markers, bool indent) {
        const fw::Variant &key = markers.key(0);
        fw::XmlNode marker = textElement(name, key.toU32String());
        if (indent)
            marker.setAttribute(QStringLiteral("indent"), numberText(markers.value(key).toDouble()));
        IndentNode(root, std::move(marker), 1, false);
    };
    if (blockStartDef.count() > 0) {
        appendMarker(QStringLiteral("blockStartMarker"), blockStartDef, true);
        if (blockEndDef.count() > 0) // without one there is no end marker to write
            appendMarker(QStringLiteral("blockEndMarker"), blockEndDef, false);
    }
    if (lineContinuationDef.count() > 0)
        appendMarker(QStringLiteral("lineContinuationMarker"), lineContinuationDef, true);

    fw::XmlNode symbols = fw::XmlNode::element(QStringLiteral("symbols"));
    for (const auto &kind : Symbols_) {
        kind->appendToXMLNode(symbols, 2);
        fw::Yield();
    }
    IndentNode(root, std::move(symbols), 1, true);

    if (mPlaceholderContextDef) {
        const HighlightContext &p = *mPlaceholderContextDef;
        fw::XmlNode placeholders = textElement(QStringLiteral("placeholders"), p.EntryRegEx);
        placeholders.setAttribute(QStringLiteral("highlightColor"), colorText(p.HighlightColor));
        if (p.HasBackgroundColor())
            placeholders.setAttribute(QStringLiteral("backgroundColor"), colorText(p.BackgroundColor()));
        writeStyles(placeholders, p.Bold, p.Italic, p.Underline);
        IndentNode(root, std::move(placeholders), 1, false);
    }

    fw::XmlNode contexts = fw::XmlNode::element(QStringLiteral("contexts"));
    contexts.setAttribute(QStringLiteral("defaultColor"), colorText(DefaultColor));
    contexts.setAttribute(QStringLiteral("caseSensitive"), bool2YN(_caseSensitive));
    for (const auto &context : subContexts_) {
        if (context->isPlaceholder || equalIgnoringCase(context->Name, HighlightContext::WhitespaceName))
            continue;
        context->appendToXMLNode(contexts, 2);
        fw::Yield();
    }
    IndentNode(root, std::move(contexts), 1, true);

    fw::XmlNode document;
    IndentNode(document, std::move(root), 0, true);
    return fw::writeXml(document);
}

bool HighlightDefinition::SaveAsXml(const QFileInfo &file) const
{
    if (file.filePath().isEmpty())
        return false;
    // The text first: a definition that cannot be written leaves the old file alone.
    QByteArray bytes;
    try {
        bytes = ToXML().toUtf8();
    } catch (const std::exception &) {
        return false;
    }
    QSaveFile out(file.filePath());
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}
