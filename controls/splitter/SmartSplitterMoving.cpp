// SmartSplitter: press, drag and release, the limits, moves and carrying them over to the
// attached controls.

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "controls/splitter/SmartSplitter.h"
#include "framework/Controls.h"
#include "framework/Convert.h"
#include "framework/Dialogs.h"
#include "framework/EventDispatch.h"

#include <algorithm>
#include <cmath>

using fw::RectControl;

// ---- mouse

bool SmartSplitter::Event_MouseDown(int x, int y)
{
    if (conceal)
        return false;
    // The drag that follows clamps against these limits, so they are brought up to date with the
    // attached controls and the window before it starts.
    assignLimits();
    mouseDownTriggered = true;
    mouseDownX = x;
    mouseDownY = y;
    // Kept for Event_MouseUp: with DisableLiveDrag the bar moves alone, and the controls are
    // carried over by the whole distance on release.
    positionAtMouseDown = barPosition();
    refreshDebugCanvas(true);
    fw::raise(MouseDown, x, y); // the window cannot refuse the press
    return true;
}

void SmartSplitter::Event_MouseDrag(int x, int y)
{
    // Coordinates are relative to where the bar stands now: the distance from the grab point.
    moveDistance(isVertical ? x - mouseDownX : y - mouseDownY, false);
    if (debugCanvas)
        debugCanvas->markSplitter(this, MinLimit, MaxLimit, isVertical);
    emit MouseDrag(x, y);
}

void SmartSplitter::Event_MouseUp(int x, int y)
{
    if (DisableLiveDrag) {
        const int total = barPosition() - positionAtMouseDown;
        adjustAttachedControls(total, false);
        emit Moved(total);
    }
    mouseDownTriggered = false;
    if (DisableLiveDrag)
        window()->update(); // the drag outline and the controls' old places
    refreshDebugCanvas(true);
    emit MouseUp(x, y);
}

void SmartSplitter::Event_MouseEnter()
{
    assignCursor();
    emit MouseEnter();
}

// ---- limits and moves

void SmartSplitter::assignLimits()
{
    if (MinLimit == 9999)
        MinLimit = 0;
    if (minAttachedControl) {
        // The bar may reach the near edge of this control: a control at 100 and a bar 8 thick give
        // 92, where the bar ends at 100.
        proportionMin = axisPos(minAttachedControl) - thickness();
        if (!minLimitPropSet)
            MinLimit = proportionMin;
    }
    const int now = windowSize();
    // With a control, the maximum is its far edge, so 300 with size 200 gives 500. Without one it
    // moves with the window: a MaxLimit of 700 becomes 750 when the window grows from 800 to 850,
    // unless maxLimitPropSet holds it.
    if (maxAttachedControl)
        proportionMax = axisPos(maxAttachedControl) + axisSize(maxAttachedControl);
    else
        proportionMax = MaxLimit + (now - windowSizeLast); // the limit follows the window
    if (!maxLimitPropSet)
        MaxLimit = proportionMax;
    windowSizeLast = now;
}

// Moves the bar by distance, or with relayout fits it to the present limits again. The target is
// snapped and clamped first; the bar moves before its controls, because adjustAttachedControls
// reads the bar's new place.
void SmartSplitter::moveDistance(int distance, bool relayout)
{
    initializeSmartSplitter();
    if (MinLimit == 9999)
        MinLimit = 0;
    const int c = barPosition();
    // A proportional relayout ignores the distance passed in: with a range of 100 to 500, a
    // proportion of 0.25 and the bar at 150, the target is 200 and the distance 50.
    if (relayout && StayProportional)
        distance = fw::toInt32(proportionMin + double(proportionMax - proportionMin) * proportionValue - c);
    // Wide, so a request far out of range cannot overflow before it is clamped.
    long long p = (long long)c + distance;

    // Below half the offset the bar collapses onto the limit, from there on it stops at the full
    // offset: with MinLimit 0 and offset 100, 40 becomes 0 and 60 becomes 100. A relayout keeps a
    // collapsed bar collapsed unless StopAtMinOffset is set.
    const bool nearMin = p < MinLimit + MinLimitOffset / 2.0 || (atMinLimit && relayout);
    if (nearMin && !StopAtMinOffset) {
        atMinLimit = true;
        p = MinLimit;
    } else {
        atMinLimit = false;
        if (p < MinLimit + MinLimitOffset)
            p = MinLimit + MinLimitOffset;
    }
    const bool nearMax = p > MaxLimit - MaxLimitOffset / 2.0 || (atMaxLimit && relayout);
    if (nearMax && !StopAtMaxOffset) {
        atMaxLimit = true;
        p = MaxLimit;
    } else {
        atMaxLimit = false;
        if (p > MaxLimit - MaxLimitOffset)
            p = MaxLimit - MaxLimitOffset;
    }
    if (p < MinLimit)
        p = MinLimit;
    if (p > MaxLimit)
        p = MaxLimit;

    distance = int(p - c);
    proportionValue = std::clamp(proportionAt(int(p)), 0.0, 1.0);
    // A relayout goes on even without movement, since centring and visibility also depend on the
    // limits and the parent.
    if (distance == 0 && !relayout)
        return;
    RectControl bar(this);
    if (isVertical)
        bar.setLeft(bar.Left() + distance);
    else
        bar.setTop(bar.Top() + distance);
    if (mouseDownTriggered && Debug && debugCanvas)
        debugCanvas->clearP();
    // With live dragging off, a plain move leaves the controls alone, and Event_MouseUp or
    // setPosition carries them over; a relayout in that mode moves them at once but emits no
    // Moved.
    if (!DisableLiveDrag) {
        adjustAttachedControls(distance, relayout);
        emit Moved(distance);
    } else if (relayout) {
        adjustAttachedControls(distance, true);
    }
}

// Expects the bar to stand at its new place already, with distance telling how far it came. The
// attached-control lists are parallel: index i means the same control in each.
void SmartSplitter::adjustAttachedControls(int distance, bool relayout)
{
    const int barPos = barPosition();
    const int thick = thickness();
    const RectControl bar(this);
    for (size_t i = 0; i < attachedControl.size(); ++i) {
        QWidget *w = attachedControl[i];
        if (!w)
            continue;
        RectControl c(w);
        int pos = axisPos(w);
        int size = axisSize(w);
        const bool center = attachedControlShouldCenter[i];
        const bool move = attachedControlShouldMove[i];
        const bool resize = attachedControlShouldResize[i];
        if (attachedControlBehind[i]) {
            if (center) {
                // Centred between MinLimit + thick and the bar: with MinLimit 0, thick 8, the bar
                // at 200 and size 50 this is 4 + 100 - 25 = 79.
                pos = fw::toInt32(MinLimit + thick / 2.0 + (barPos - MinLimit) / 2.0 - size / 2.0);
            } else {
                if (move)
                    pos += distance;
                if (resize)
                    size += distance;
            }
        } else {
            if (center) {
                pos = fw::toInt32((barPos + thick) + (MaxLimit - barPos - thick) / 2.0 - size / 2.0);
            } else {
                // Move and resize together hold the far edge: 208 with size 292 and distance 30
                // becomes 238 with size 262, still ending at 500.
                if (move)
                    pos += distance;
                if (resize)
                    size -= distance;
            }
        }
        // Hidden before a size below 1 is written, so it never shows squeezed.
        if (size < 1 && c.Visible())
            c.setVisible(false);
        if (size != axisSize(w)) {
            if (isVertical)
                c.setWidth(size);
            else
                c.setHeight(size);
        }
        if (pos != axisPos(w)) {
            if (isVertical)
                c.setLeft(pos);
            else
                c.setTop(pos);
        }

        bool show = size >= attachedControlMinSizeVisible[i] && size >= 1;
        if (center || (!move && !resize)) {
            // A control that does not follow the bar must stay clear of it.
            if (isVertical) {
                if (attachedControlBehind[i] ? c.Left() + c.Width() > bar.Left() + 1 : c.Left() < bar.Left() + bar.Width() - 1)
                    show = false;
            } else {
                if (attachedControlBehind[i] ? c.Top() + c.Height() > bar.Top() + 2 : c.Top() < bar.Top() + bar.Height() - 2)
                    show = false;
            }
        }
        if (!qobject_cast<SmartSplitter *>(w)) {
            if (QWidget *parent = c.Parent()) {
                const RectControl pr(parent);
                if (c.Left() < pr.Left() || pr.Left() + pr.Width() < c.Left() + c.Width() || c.Top() < pr.Top() ||
                    pr.Top() + pr.Height() < c.Top() + c.Height())
                    show = false;
            }
        }
        if (show) {
            if (!c.Visible() && attachedControlNormallyVisible[i])
                c.setVisible(true);
        } else if (c.Visible()) {
            c.setVisible(false);
        }
        if (debugCanvas)
            debugCanvas->markControl(w);
    }
    // behave comes through here with relayout set, so the cascade to nested splitters ends after
    // one level.
    if (relayout)
        return;
    // A second pass, because nested splitters derive their limits from controls that the loop
    // above may have moved.
    for (size_t i = 0; i < attachedControl.size(); ++i) {
        auto *nested = qobject_cast<SmartSplitter *>(attachedControl[i].data());
        if (nested && nested->isVertical == isVertical)
            nested->behave();
    }
}

void SmartSplitter::behave()
{
    initializeSmartSplitter();
    assignLimits();
    moveDistance(0, true);
    refreshDebugCanvas(false);
}

int SmartSplitter::position()
{
    initializeSmartSplitter();
    return barPosition();
}

double SmartSplitter::proportion()
{
    initializeSmartSplitter();
    return proportionValue;
}

void SmartSplitter::setPosition(int value)
{
    initializeSmartSplitter();
    if (warningIfNonAttached(QStringLiteral("setPosition")))
        return;
    // moveDistance leaves the controls behind when live dragging is off, so the distance the bar
    // really went, after clamping, is measured here.
    const int before = barPosition();
    moveDistance(value - barPosition(), false);
    if (DisableLiveDrag)
        adjustAttachedControls(barPosition() - before, true);
    refreshDebugCanvas(true);
}

void SmartSplitter::setProportion(const fw::Variant &value)
{
    initializeSmartSplitter();
    if (warningIfNonAttached(QStringLiteral("setProportion")))
        return;
    if (showWarningsDialogs && value.type() != fw::Variant::Type::Double && value.toInteger() != 0 &&
        value.toInteger() != 1) {
        showWarning(QStringLiteral("The value type passed to the SmartSplitter '") + RectControl(this).Name() +
                    QStringLiteral("' method 'setProportion' is not a single or double.") +
                    QStringLiteral("\n\nProportion must be referenced as a single or double - double is preferred as that is "
                                   "how it is referenced internally."));
        return;
    }
    // A value that is no number would put the bar nowhere: NaN counts as 0, infinities as
    // the ends of the range.
    const double v = value.toDouble();
    proportionValue = std::isfinite(v) ? v : (v > 0 ? 1.0 : 0.0);
    // A bar marked as collapsed would be held at its limit by the relayout, whatever the
    // proportion.
    atMinLimit = false;
    atMaxLimit = false;
    const bool stay = StayProportional;
    // Makes moveDistance take its target from proportionValue; otherwise the bar would stay put
    // and that value be overwritten from its old place.
    StayProportional = true;
    behave();
    StayProportional = stay;
    refreshDebugCanvas(true);
}

void SmartSplitter::resetPosition()
{
    initializeSmartSplitter();
    if (StayProportional) {
        setProportion(proportionAtOpen);
        return;
    }
    const RectControl bar(this);
    // A bar locked to the far side keeps its distance from there: at 600 in a window of 800 on
    // opening, it returns to 800 in a window of 1000.
    if (isVertical ? bar.LockRight() : bar.LockBottom())
        setPosition(windowSize() + positionAtOpen - windowSizeAtOpen);
    else
        setPosition(positionAtOpen);
}

void SmartSplitter::setConceal(bool value)
{
    initializeSmartSplitter();
    conceal = value;
    update();
}

void SmartSplitter::setMinLimit(int value)
{
    initializeSmartSplitter();
    MinLimit = value;
    // Otherwise assignLimits could derive the limit from the control again. The bar itself stays
    // where it is until the next move.
    minAttachedControl = nullptr;
    refreshDebugCanvas(true);
}

void SmartSplitter::setMaxLimit(int value)
{
    initializeSmartSplitter();
    MaxLimit = value;
    maxAttachedControl = nullptr;
    refreshDebugCanvas(true);
}

void SmartSplitter::setMinLimitOffset(int value)
{
    initializeSmartSplitter();
    MinLimitOffset = std::max(0, value);
    refreshDebugCanvas(true);
}

void SmartSplitter::setMaxLimitOffset(int value)
{
    initializeSmartSplitter();
    MaxLimitOffset = std::max(0, value);
    refreshDebugCanvas(true);
}

void SmartSplitter::setMinLimitOffset(QWidget *control)
{
    initializeSmartSplitter();
    assignLimits();
    // The bar then stops against the control's far edge: for a control at 0 of size 120 and
    // MinLimit -8 the offset is 128, a stop at 120.
    if (control)
        MinLimitOffset = axisPos(control) + axisSize(control) - MinLimit;
    refreshDebugCanvas(true);
}

void SmartSplitter::setMaxLimitOffset(QWidget *control)
{
    initializeSmartSplitter();
    assignLimits();
    if (control)
        MaxLimitOffset = MaxLimit + thickness() - axisPos(control);
    refreshDebugCanvas(true);
}
