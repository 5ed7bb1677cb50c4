#include "editor/field/CustomEditFieldPrinter.h"

#include "editor/field/CustomEditField.h"
#include "editor/model/DataRange.h"
#include "editor/model/GapBuffer.h"
#include "editor/model/LineManager.h"
#include "framework/Exception.h"
#include "framework/Graphics.h"

#include <algorithm>

namespace {
QColor toQColor(Color colour)
{
    return QColor::fromRgb(QRgb(colour));
}
} // namespace

CustomEditFieldPrinter::CustomEditFieldPrinter(fw::Graphics *g, std::shared_ptr<GapBuffer> storage,
                                               std::shared_ptr<LineManager> lines, Color defaultColor,
                                               bool displayInvisible)
    : defaultColor(defaultColor), displayInvisible(displayInvisible), g(g), lines(std::move(lines)),
      TextStorage(std::move(storage))
{
}

int32_t CustomEditFieldPrinter::DrawBlock(int32_t left, int32_t top, int32_t width, int32_t height,
                                          const DataRange *range, bool wrap, bool lineNumbers)
{
    if (!g)
        return -1;
    int32_t first = 0;
    int32_t last = (lines ? lines->Count() : 0) - 1;
    if (range) {
        first = range->Offset;
        last = range->Offset + range->Length();
    }

    // As wide as the last number with a dot, whatever the number of digits of the others.
    const int32_t numberWidth =
        lineNumbers ? fw::toInt32(g->StringWidth(QString::number(int64_t(last) + 1) + QLatin1Char('.')) + 4) : 0;
    const int32_t textX = left + numberWidth;
    const int32_t ascent = g->TextAscent();
    int32_t baseline = top + ascent;

    // Indexes without a line are skipped, so the walk need not go past the existing ones.
    const int32_t end = std::min(last, lines && TextStorage ? lines->Count() - 1 : -1);
    for (int32_t i = std::max(first, 0); i <= end; ++i) {
        const auto line = lines->getLine(i);
        if (!line)
            continue;
        const int32_t rows = line->PrinterPaint(*TextStorage, *g, textX, baseline, width - numberWidth, defaultColor,
                                                displayInvisible, wrap);
        if (lineNumbers) {
            const QColor saved = g->ForeColor;
            const QString number = QString::number(int64_t(i) + 1);
            g->ForeColor = toQColor(kLineNumberColor);
            g->DrawString(number, textX - g->StringWidth(number + QLatin1Char('.')) - 2, baseline);
            // The separator runs beside all of the line's rows.
            g->ForeColor = toQColor(kSeparatorColor);
            g->FillRect(textX - 2, baseline - ascent, 1, rows * g->TextHeight());
            g->ForeColor = saved;
        }
        baseline += rows * g->TextHeight();
        // Tested after drawing: the next row would not fit in the block or on the page.
        if (baseline > top + height || baseline > g->Height())
            return i;
    }
    return last;
}

std::shared_ptr<CustomEditFieldPrinter> CustomEditField::CustomEditFieldPrinter(fw::Graphics *g)
{
    if (!g)
        throw fw::NilObjectException(QStringLiteral("CustomEditFieldPrinter needs a graphics to draw on."));
    // "System" is the desktop's own font, which the application font already is.
    g->TextFont = mTextFont.compare(QStringLiteral("System"), Qt::CaseInsensitive) == 0 ? QString() : mTextFont;
    g->TextSize = mTextSize;
    g->Bold = false;
    g->Italic = false;
    g->Underline = false;
    TextStorage();
    lines();
    return std::make_shared<::CustomEditFieldPrinter>(g, mTextstorage, mLines, mTextColor,
                                                      mDisplayInvisibleCharacters);
}
