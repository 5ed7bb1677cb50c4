// SmartSplitter: the model, the one-time set-up and the attachment of controls.

#include "controls/splitter/SmartSplitter.h"

#include "controls/splitter/CanvasSmartSplitterDebugger.h"
#include "framework/Controls.h"
#include "framework/Dialogs.h"
#include "framework/Exception.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

using fw::Kind;
using fw::RectControl;

namespace {

// The dimple's grey maps, in percent, row after row; -1 leaves the pixel alone.
const char *const kDimpleRows[5] = {"-1,49, 9,48,-1,", "48, 2,22,29,56,", "11,37,64,75,65,", "57,64,100,100,83,",
                                    "-1,75,96,84,-1"};
// The disabled look uses the same layout as the map above, and its corners are left alone too.
const char *const kDimpleRowsDisabled[5] = {"-1,62,42,62,-1,", "61,38,48,51,65,", "44,57,71,76,72,",
                                            "67,70,88,89,80,", "-1,77,87,81,-1"};

// Tolerance of "lies against the bar" and of an embedded control's far edge.
constexpr int kNear = 5;

// The texts are joined with no separator of their own, so each row but the last has to end in a
// comma. Without it, the last number of one row and the first of the next would merge into one
// field and shift the rest of the map.
QString joined(const char *const rows[5])
{
    QString text;
    for (int i = 0; i < 5; ++i)
        text += QString::fromLatin1(rows[i]);
    return text;
}

} // namespace

SmartSplitter::SmartSplitter(QWidget *parent) : fw::Canvas(parent)
{
}

// Covers a bar that is destroyed without its window having closed it first. If the window did call
// Event_Close, the closed flag makes this call do nothing, so Close is raised once.
SmartSplitter::~SmartSplitter()
{
    Event_Close();
}

void SmartSplitter::Event_Close()
{
    if (closed)
        return;
    // Set before the signal goes out, so a Close handler that ends up here again returns at once.
    closed = true;
    unAttachAllControls();
    debugCanvas = nullptr;
    emit Close();
}

// Rounds to the nearest of 256 steps and clamps, so sums such as a base grey plus a lift cannot
// leave the range: 0.58 gives 147.9, hence 148, and anything above 1 gives 255.
QColor SmartSplitter::grey(double v)
{
    const int c = std::clamp(int(std::lround(v * 255)), 0, 255);
    return QColor(c, c, c);
}

// Field n, counted from 1, goes to column (n - 1) % 5 + 1 and row (n - 1) / 5 + 1, so field 7
// lands in [2][2]. Percent become fractions and -1 becomes -0.01, which is still negative and so
// still marks a pixel to skip. Text that is no number reads as 0, which is black. With fewer than
// 25 fields the remaining cells keep their values.
void SmartSplitter::parseDimpleMap(const QString &text, double map[6][6])
{
    const QStringList fields = text.split(QLatin1Char(','));
    for (int n = 1; n <= 25 && n <= fields.size(); ++n)
        map[(n - 1) % 5 + 1][(n - 1) / 5 + 1] = fields[n - 1].trimmed().toDouble() / 100.0;
}

// Callers may use the result without a null test, because a missing window ends in the exception.
QWidget *SmartSplitter::hostWindow() const
{
    QWidget *host = RectControl(const_cast<SmartSplitter *>(this)).Window();
    if (!host)
        throw fw::NilObjectException(QStringLiteral("The splitter stands on no window."));
    return host;
}

// Depends on isVertical, as do the other axis helpers below, so none of them gives a meaningful
// result until set-up has fixed the orientation.
int SmartSplitter::windowSize() const
{
    const RectControl host(hostWindow());
    return isVertical ? host.Width() : host.Height();
}

int SmartSplitter::barPosition() const
{
    const RectControl bar(const_cast<SmartSplitter *>(this));
    return isVertical ? bar.Left() : bar.Top();
}

int SmartSplitter::thickness() const
{
    const RectControl bar(const_cast<SmartSplitter *>(this));
    return isVertical ? bar.Width() : bar.Height();
}

int SmartSplitter::axisPos(QWidget *control) const
{
    return isVertical ? RectControl(control).Left() : RectControl(control).Top();
}

int SmartSplitter::axisSize(QWidget *control) const
{
    return isVertical ? RectControl(control).Width() : RectControl(control).Height();
}

// With a range of 100 to 500, position 200 gives 0.25. A position outside the range gives a value
// below 0 or above 1, since nothing is clamped here.
double SmartSplitter::proportionAt(int position) const
{
    const int span = proportionMax - proportionMin;
    if (span == 0)
        return 0;
    return double(position - proportionMin) / double(span);
}

// Entries whose control has been destroyed stay in the list as null and are skipped. A null
// argument therefore gives -1 and never matches such a leftover entry.
int SmartSplitter::indexOf(const QWidget *control) const
{
    for (size_t i = 0; i < attachedControl.size(); ++i) {
        if (attachedControl[i] && attachedControl[i] == control)
            return int(i);
    }
    return -1;
}

// ---- set-up

void SmartSplitter::Event_Open()
{
    initializeSmartSplitter();
}

// The second flag matters because set-up itself calls setHandleType, attachNearbyControls and
// attach, and an Open handler may do so as well. Each of them starts by calling this method, which
// would otherwise recurse without end.
void SmartSplitter::initializeSmartSplitter()
{
    if (initializedSmartSplitter || initializingSmartSplitter)
        return;
    hostWindow(); // a bar on no window fails here, before any state changes
    initializingSmartSplitter = true;
    const RectControl bar(this);
    // The orientation comes first, because barPosition, windowSize and thickness below all choose
    // their axis by it.
    isVertical = bar.Width() < bar.Height();
    // These four flags record which limits were given by the user of the bar. They must be read
    // before the lines below fill in defaults, or a derived value would later pass for a chosen
    // one.
    maxLimitPropSet = MaxLimit != 0;
    minLimitPropSet = MinLimit != 0;
    maxLimitOffsetPropSet = MaxLimitOffset != 0;
    minLimitOffsetPropSet = MinLimitOffset != 0;
    positionAtOpen = barPosition();
    windowSizeAtOpen = windowSize();
    windowSizeLast = windowSizeAtOpen;
    setFocusPolicy(Qt::NoFocus); // no focus ring
    // This and doNotAttachEmbeddedControls are reset ahead of the Open signal, so an Open handler
    // is the earliest place where setting them has a lasting effect.
    showWarningsDialogs = false;
    // A negative offset is non-zero, so it counts as set and then becomes 0. That gives a way to
    // ask for no zone at all, whereas a plain 0 lets attach raise the offset.
    MaxLimitOffset = std::max(0, MaxLimitOffset);
    MinLimitOffset = std::max(0, MinLimitOffset);
    atMaxLimit = false;
    atMinLimit = false;
    doNotAttachEmbeddedControls = false;
    if (!minLimitPropSet)
        MinLimit = 9999;
    backgroundDark = true;
    colorLight = grey(0.58);
    colorLightDisabled = grey(0.63);
    colorMedium = grey(0.5);
    colorMediumDisabled = grey(0.55);
    colorDark = grey(0.42);
    colorDarkDisabled = grey(0.5);
    assignCursor();
    // The limit is a position of the bar's near edge, so its thickness is taken off: a bar 8 wide
    // in a window 600 wide may go to 592, where its far edge meets the window's edge.
    if (!maxLimitPropSet)
        MaxLimit = windowSize() - thickness();
    // Replaces whatever handleCount, handleDimple and handleLarge held before set-up with three
    // small dimples. An Open handler can still choose another type.
    setHandleType(3);
    parseDimpleMap(joined(kDimpleRows), dimplePixelValue);
    parseDimpleMap(joined(kDimpleRowsDisabled), dimplePixelValueDisabled);
    unAttachAllControls();
    emit Open();
    // One control attached by the Open handler is enough to turn the automatic search off.
    if (attachedControl.empty())
        attachNearbyControls();
    assignLimits();
    proportionValue = proportionAt(barPosition());
    proportionAtOpen = proportionValue;
    // Set last, so that enabledLook keeps returning the enabled look while set-up is still
    // running.
    initializedSmartSplitter = true;
    initializingSmartSplitter = false;
}

// ---- heuristics

bool SmartSplitter::controlCommonlyHasEmbeddedControls(QWidget *control) const
{
    for (Kind k : {Kind::TabPanel, Kind::PagePanel, Kind::GroupBox, Kind::Canvas, Kind::Rectangle, Kind::EditField,
                   Kind::Listbox}) {
        if (fw::isA(control, k))
            return true;
    }
    return false;
}

// The first match decides. Check boxes, radio buttons, edit fields and popup menus have a value of
// their own only beside a vertical bar; with a horizontal bar they fall through to 2. attach
// stores the result, and setAttachedControlMinSizeVisible can replace it.
int SmartSplitter::suggestMinSizeControlShouldBeVisible(QWidget *control) const
{
    if (fw::isA(control, Kind::Listbox))
        return 20;
    if ((fw::isA(control, Kind::CheckBox) || fw::isA(control, Kind::RadioButton)) && isVertical)
        return 18;
    if (fw::isA(control, Kind::EditField) && isVertical)
        return 20;
    if (fw::isA(control, Kind::PopupMenu) && isVertical)
        return 18;
    if (fw::isA(control, Kind::GroupBox) || fw::isA(control, Kind::PagePanel) || fw::isA(control, Kind::TabPanel))
        return 28;
    return 2;
}

// The width of the offset zone that a control asks for. A kind whose inner conditions fail goes on
// to the later tests: a list box beside a horizontal bar gets 66 with a horizontal scroll bar
// shown, and the final 30 without one.
int SmartSplitter::suggestOffsetSizeForControl(QWidget *control) const
{
    if (fw::isA(control, Kind::TabPanel))
        return 140;
    if (fw::isA(control, Kind::GroupBox) || fw::isA(control, Kind::PagePanel))
        return 100;
    if (fw::isA(control, Kind::Listbox)) {
        if (isVertical)
            return 86;
        if (fw::scrollBarShown(control, Qt::Horizontal))
            return 66;
    }
    if (fw::isA(control, Kind::EditField)) {
        if (isVertical)
            return fw::scrollBarShown(control, Qt::Vertical) ? 80 : 60;
        if (fw::isMultiLine(control) && fw::scrollBarShown(control, Qt::Horizontal))
            return 46;
    }
    if ((fw::isA(control, Kind::CheckBox) || fw::isA(control, Kind::RadioButton)) && isVertical)
        return 60;
    if ((fw::isA(control, Kind::PopupMenu) || fw::isA(control, Kind::StaticText)) && isVertical)
        return 40;
    return 30;
}

bool SmartSplitter::suggestWhetherControlShouldResize(QWidget *control) const
{
    // A splitter parallel to this one keeps its thickness. Its orientation is worked out from its
    // size, because its own isVertical stays false until its set-up has run.
    if (auto *other = qobject_cast<SmartSplitter *>(control)) {
        const RectControl o(other);
        if ((o.Width() < o.Height()) == isVertical)
            return false;
    }
    const RectControl c(control);
    // Being locked to both edges along the bar's axis means the control already stretches with its
    // window, so this test comes before those by kind.
    if (isVertical ? (c.LockLeft() && c.LockRight()) : (c.LockTop() && c.LockBottom()))
        return true;
    if (fw::isA(control, Kind::Separator) || fw::isA(control, Kind::Rectangle) || fw::isA(control, Kind::Placard))
        return true;
    if (fw::isA(control, Kind::ImageWell) || fw::isA(control, Kind::Canvas) || fw::isA(control, Kind::Listbox))
        return true;
    if (fw::isA(control, Kind::EditField) && (isVertical || fw::isMultiLine(control)))
        return true;
    if (fw::isA(control, Kind::StaticText) && !isVertical && fw::isMultiLine(control))
        return true;
    if (fw::isA(control, Kind::PopupMenu) && isVertical)
        return true;
    if (fw::isA(control, Kind::GroupBox) || fw::isA(control, Kind::PagePanel) || fw::isA(control, Kind::TabPanel))
        return true;
    return false;
}

// ---- attachment

void SmartSplitter::attach(QWidget *control)
{
    initializeSmartSplitter();
    if (!control || control == this || fw::isA(control, Kind::Line))
        return;
    const RectControl c(control);
    QWidget *parent = c.Parent();
    bool embedded = false;
    for (const QPointer<QWidget> &entry : attachedControl) {
        if (!entry)
            continue;
        // A control counts as embedded only if its parent is already in the list, so a container
        // has to be attached before the controls inside it.
        if (parent && entry == parent)
            embedded = true;
        // A duplicate is found before any list is changed, so ignoring it leaves the model as it
        // was.
        if (entry == control) {
            showWarning(QStringLiteral("The control '") + c.Name() + QStringLiteral("' is already attached to smartSplitter '") +
                        RectControl(this).Name() + QStringLiteral("'.   This attach request will be ignored."));
            return;
        }
    }

    // Controls on the minimum side never move: their near edge stays and at most their size
    // follows the bar. One that starts exactly at the bar's position belongs to the maximum side.
    const bool behind = axisPos(control) < barPosition();
    bool move = false;
    bool resize = false;
    if (behind) {
        if (!embedded) {
            resize = suggestWhetherControlShouldResize(control);
        } else {
            // An embedded control stretches only if it reaches its parent's far edge. With a
            // parent ending at 200, a child ending at 197 may resize, while one ending at 150
            // keeps its size.
            const int parentFar = axisPos(parent) + axisSize(parent);
            const int far = axisPos(control) + axisSize(control);
            resize = std::abs(parentFar - far) < kNear ? suggestWhetherControlShouldResize(control) : false;
        }
    } else if (!embedded) {
        move = true;
        resize = suggestWhetherControlShouldResize(control);
    }
    // The seven lists are extended together, because one index stands for the same control in all
    // of them. The visibility stored is the one at this moment; setAttachedControlNormallyVisible
    // corrects it for a control that is only hidden for now.
    attachedControl.emplace_back(control);
    attachedControlNormallyVisible.push_back(c.Visible());
    attachedControlShouldCenter.push_back(false);
    attachedControlMinSizeVisible.push_back(suggestMinSizeControlShouldBeVisible(control));
    attachedControlBehind.push_back(behind);
    attachedControlShouldMove.push_back(move);
    attachedControlShouldResize.push_back(resize);
    if (behind)
        setMinAttachedControl(control, true);
    else
        setMaxAttachedControl(control, true);

    // The zone grows to the largest request on its side and does not shrink here: a list box
    // beside a vertical bar asks for 86, and a canvas attached after it, asking for 30, leaves it
    // at 86.
    const int offset = suggestOffsetSizeForControl(control);
    if (behind && !minLimitOffsetPropSet)
        MinLimitOffset = std::max(MinLimitOffset, offset);
    if (!behind && !maxLimitOffsetPropSet)
        MaxLimitOffset = std::max(MaxLimitOffset, offset);

    // Runs after the container has been entered in the lists, so the recursive calls find it there
    // and treat its children as embedded. Nested containers are reached the same way.
    if (!doNotAttachEmbeddedControls && controlCommonlyHasEmbeddedControls(control)) {
        const fw::ControlHost *host = fw::ControlHost::of(hostWindow());
        for (int j = 0; host && j <= host->ControlCount() - 1; ++j) {
            auto *w = qobject_cast<QWidget *>(host->Control(j));
            if (w && RectControl(w).Parent() == control)
                attach(w);
        }
    }
}

// When this call is the one that triggers set-up, set-up may already have attached the neighbours.
// The loop then meets them again and attach ignores them as duplicates.
void SmartSplitter::attachNearbyControls()
{
    initializeSmartSplitter();
    const fw::ControlHost *host = fw::ControlHost::of(hostWindow());
    if (!host)
        return;
    const RectControl bar(this);
    QWidget *barParent = bar.Parent();
    const bool onPages = barParent && (fw::isA(barParent, Kind::TabPanel) || fw::isA(barParent, Kind::PagePanel));
    for (int i = 0; i <= host->ControlCount() - 1; ++i) {
        auto *w = qobject_cast<QWidget *>(host->Control(i));
        if (!w || !fw::isA(w, Kind::RectControl))
            continue;
        const RectControl c(w);
        if (c.Parent() != barParent)
            continue;
        // Controls on different pages of one panel can share coordinates, so only those on the
        // bar's own page count as neighbours.
        if (onPages && bar.TabPanelIndex() != c.TabPanelIndex())
            continue;
        // Across the bar: its extent along the bar; along it: the edges facing the bar.
        const int bt = isVertical ? bar.Top() : bar.Left();
        const int bb = bt + (isVertical ? bar.Height() : bar.Width());
        const int ct = isVertical ? c.Top() : c.Left();
        const int cb = ct + (isVertical ? c.Height() : c.Width());
        // The three cases are a control that starts within the bar's extent, one that ends within
        // it, and one that spans it entirely. The extent is widened by 5: for a bar from 100 to
        // 300, a control starting at 303 still overlaps and one starting at 305 does not.
        const bool overlaps = (bt - kNear < ct && ct < bb + kNear) || (bt - kNear < cb && cb < bb + kNear) ||
                              (ct - kNear < bt && bb < cb + kNear);
        const int bl = barPosition();
        const int br = bl + thickness();
        // Gaps or overlaps of up to 4 pixels are accepted. A bar at 200 with thickness 8 takes a
        // control ending at 196, but not one starting at 213. A bar thinner than 5 pixels passes
        // this test against itself, and attach then drops it.
        const bool against = std::abs(bl - (axisPos(w) + axisSize(w))) < kNear || std::abs(br - axisPos(w)) < kNear;
        if (overlaps && against)
            attach(w);
    }
}

// ---- per-control settings

void SmartSplitter::setAttachedControlMinSizeVisible(QWidget *control, int size)
{
    const int i = indexOf(control);
    if (i < 0)
        return warningForControlNotAttached(control, QStringLiteral("setAttachedControlMinSizeVisible"));
    attachedControlMinSizeVisible[size_t(i)] = size;
}

void SmartSplitter::setAttachedControlNormallyVisible(QWidget *control, bool flag)
{
    const int i = indexOf(control);
    if (i < 0)
        return warningForControlNotAttached(control, QStringLiteral("setAttachedControlNormallyVisible"));
    attachedControlNormallyVisible[size_t(i)] = flag;
}

void SmartSplitter::setAttachedControlShouldCenter(QWidget *control, bool flag)
{
    const int i = indexOf(control);
    if (i < 0)
        return warningForControlNotAttached(control, QStringLiteral("setAttachedControlShouldCenter"));
    attachedControlShouldCenter[size_t(i)] = flag;
    // Centring and resizing exclude each other, so switching one on switches the other off.
    // Switching one off does not bring the other back.
    if (flag)
        attachedControlShouldResize[size_t(i)] = false;
    assignLimits();
    adjustAttachedControls(0, false);
}

void SmartSplitter::setAttachedControlShouldMove(QWidget *control, bool flag)
{
    const int i = indexOf(control);
    if (i < 0)
        return warningForControlNotAttached(control, QStringLiteral("setAttachedControlShouldMove"));
    attachedControlShouldMove[size_t(i)] = flag;
}

void SmartSplitter::setAttachedControlShouldResize(QWidget *control, bool flag)
{
    const int i = indexOf(control);
    if (i < 0)
        return warningForControlNotAttached(control, QStringLiteral("setAttachedControlShouldResize"));
    attachedControlShouldResize[size_t(i)] = flag;
    if (flag)
        attachedControlShouldCenter[size_t(i)] = false;
}

void SmartSplitter::setMinAttachedControl(QWidget *control, bool keepOutermost)
{
    initializeSmartSplitter();
    // Without keepOutermost the control is taken as it is, even null. With it, a control is also
    // accepted when the current one has been destroyed, because the QPointer is then null.
    if (!keepOutermost || !minAttachedControl) {
        minAttachedControl = control;
    } else if (control && axisPos(control) < axisPos(minAttachedControl)) {
        minAttachedControl = control;
    }
    refreshDebugCanvas(true);
}

void SmartSplitter::setMaxAttachedControl(QWidget *control, bool keepOutermost)
{
    initializeSmartSplitter();
    if (!keepOutermost || !maxAttachedControl) {
        // The outermost control is judged by its far edge, not by its position: one at 210 with
        // size 300 reaches 510 and wins over one at 400 with size 50.
        maxAttachedControl = control;
    } else if (control && axisPos(control) + axisSize(control) > axisPos(maxAttachedControl) + axisSize(maxAttachedControl)) {
        maxAttachedControl = control;
    }
    refreshDebugCanvas(true);
}

void SmartSplitter::unAttach(QWidget *control, bool quiet)
{
    const int i = control ? indexOf(control) : -1;
    if (i < 0) {
        if (!quiet)
            warningForControlNotAttached(control, QStringLiteral("unAttach"));
        return;
    }
    // The entry is removed from all seven lists at the same index; leaving one out would give
    // every later control its neighbour's settings.
    const auto at = [i](auto &list) { list.erase(list.begin() + i); };
    at(attachedControl);
    at(attachedControlBehind);
    at(attachedControlMinSizeVisible);
    at(attachedControlNormallyVisible);
    at(attachedControlShouldCenter);
    at(attachedControlShouldMove);
    at(attachedControlShouldResize);
    if (controlCommonlyHasEmbeddedControls(control)) {
        // Asks for the window directly, because hostWindow() would throw for a bar that stands on
        // none.
        const fw::ControlHost *host = fw::ControlHost::of(RectControl(this).Window());
        for (int j = 0; host && j <= host->ControlCount() - 1; ++j) {
            auto *w = qobject_cast<QWidget *>(host->Control(j));
            // Quiet, since a child may never have been attached or may have been detached on its
            // own before.
            if (w && RectControl(w).Parent() == control)
                unAttach(w, true);
        }
    }
}

// Only the references are dropped: the controls keep their present place, size and visibility, and
// the limits and offsets keep their values.
void SmartSplitter::unAttachAllControls()
{
    attachedControl.clear();
    attachedControlBehind.clear();
    attachedControlMinSizeVisible.clear();
    attachedControlNormallyVisible.clear();
    attachedControlShouldCenter.clear();
    attachedControlShouldMove.clear();
    attachedControlShouldResize.clear();
    minAttachedControl = nullptr;
    maxAttachedControl = nullptr;
}

// ---- warnings

void SmartSplitter::showWarning(const QString &text)
{
    if (!showWarningsDialogs)
        return;
    fw::MessageDialog box;
    box.message = text;
    fw::dialogs().showMessage(box);
}

void SmartSplitter::warningForControlNotAttached(QWidget *control, const QString &methodName)
{
    const QString name = RectControl(this).Name();
    if (control)
        showWarning(QStringLiteral("The control '") + RectControl(control).Name() + QStringLiteral("' passed to the SmartSplitter '") +
                    name + QStringLiteral("' method '") + methodName + QStringLiteral("' has not been attached.") +
                    QStringLiteral("\n\nControl must be attached BEFORE calling this method."));
    else
        showWarning(QStringLiteral("The control passed to the SmartSplitter '") + name + QStringLiteral("' method '") + methodName +
                    QStringLiteral("' is NIL.") + QStringLiteral("\n\nDon't go calling this method with nonexistent controls!"));
}

// True tells the caller to give up, because there is nothing attached to work on. The answer is
// the same whether or not the dialog is shown.
bool SmartSplitter::warningIfNonAttached(const QString &methodName)
{
    if (!attachedControl.empty())
        return false;
    showWarning(QStringLiteral("SmartSplitter '") + RectControl(this).Name() + QStringLiteral("' method '") + methodName +
                QStringLiteral("' WARNING:\n\nAll controls should be attached BEFORE calling this method.   Call will be "
                               "ignored."));
    return true;
}
