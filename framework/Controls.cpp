/*
 * Keeps each host's controls in creation order and gives their geometry in host coordinates. One
 * index shared by all hosts leads from a control to its record, which its ControlHost owns;
 * RectControl stores only the widget and looks the rest up on each call. A size change, made by
 * setBounds or reported by a Qt resize event, is turned into a delta against the last size seen
 * and handed to followParent, whose own resizing goes through setBounds again and so reaches
 * nested controls. A control has to sit inside its host before it is added with bounds.
 */
#include "framework/Controls.h"

#include "framework/Exception.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace fw {

// ---- kinds ---------------------------------------------------------------------------------

namespace {

// Kinds are combined as a mask because a class can be of several: QLabel is StaticText (3) and
// Label (4), so its row holds 8 | 16 = 24.
constexpr unsigned bit(Kind k)
{
    return 1u << unsigned(k);
}

struct KindRow {
    const char *className; // as Qt's meta-object names it
    unsigned kinds;
};

// Every class's kind, in one place. A class not listed takes the kind of its nearest listed
// base; a widget listed nowhere is only a RectControl. The program's own controls live in
// higher layers and are named here rather than included.
const KindRow kKinds[] = {
    // The program's controls.
    {"CustomEditField", bit(Kind::Canvas)}, // the code editor
    {"IntelliButton", bit(Kind::Canvas)},
    {"IntelliCanvas", bit(Kind::Canvas)},
    {"kCheckbox", bit(Kind::Canvas)},
    {"SmartSplitter", bit(Kind::Canvas)},
    {"CanvasSmartSplitterDebugger", bit(Kind::Canvas)},
    {"KListbox", bit(Kind::Listbox)},
    // The framework's own.
    {"fw::Canvas", bit(Kind::Canvas)},
    {"fw::ContainerControl", 0}, // a RectControl of no specific kind
    // Qt's widgets as the old framework's classes.
    {"QLabel", bit(Kind::StaticText) | bit(Kind::Label)},
    {"QLineEdit", bit(Kind::EditField)},                    // text field
    {"QTextEdit", bit(Kind::EditField)},                    // text area (multi-line)
    {"QPlainTextEdit", bit(Kind::EditField)},               // text area (multi-line)
    {"QAbstractItemView", bit(Kind::Listbox)},
    {"QPushButton", bit(Kind::PushButton)},
    {"QCheckBox", bit(Kind::CheckBox)},
    {"QRadioButton", bit(Kind::RadioButton)},
    {"QComboBox", bit(Kind::PopupMenu)},                    // an editable one is a ComboBox
    {"QGroupBox", bit(Kind::GroupBox)},
    {"QTabWidget", bit(Kind::TabPanel)},
    {"QStackedWidget", bit(Kind::PagePanel)},
};

std::optional<unsigned> kindsOf(const QObject *control)
{
    // Goes from the object's own class towards QObject and stops at the first listed name, so a
    // QListWidget ends at the QAbstractItemView row. The row found is the whole answer: kinds of
    // bases further up are not added. A class without Q_OBJECT reports the name of its base and
    // cannot be matched by its own.
    for (const QMetaObject *mo = control->metaObject(); mo; mo = mo->superClass()) {
        for (const KindRow &row : kKinds) {
            if (qstrcmp(mo->className(), row.className) == 0)
                return row.kinds;
        }
    }
    return std::nullopt;
}

} // namespace

bool isA(const QObject *control, Kind kind)
{
    if (!control || !control->isWidgetType())
        return false;
    if (kind == Kind::RectControl)
        return true;
    // Whether a combo box is editable can change at run time, so it is asked here before the
    // table. An editable one is then a ComboBox and no longer a PopupMenu.
    if (auto *combo = qobject_cast<const QComboBox *>(control); combo && combo->isEditable())
        return kind == Kind::ComboBox;
    const std::optional<unsigned> kinds = kindsOf(control);
    return kinds && (*kinds & bit(kind));
}

bool isMultiLine(const QObject *control)
{
    // The table decides first: a class listed under another kind answers false here even if it
    // derives from a Qt text widget.
    if (!isA(control, Kind::EditField) && !isA(control, Kind::StaticText))
        return false;
    if (qobject_cast<const QTextEdit *>(control) || qobject_cast<const QPlainTextEdit *>(control))
        return true;
    if (auto *label = qobject_cast<const QLabel *>(control))
        return label->wordWrap();
    return false;
}

bool scrollBarShown(const QObject *control, Qt::Orientation orientation)
{
    if (!isA(control, Kind::EditField) && !isA(control, Kind::Listbox))
        return false;
    auto *area = qobject_cast<const QAbstractScrollArea *>(control);
    if (!area)
        return false;
    const Qt::ScrollBarPolicy policy =
        orientation == Qt::Horizontal ? area->horizontalScrollBarPolicy() : area->verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOff)
        return false;
    if (policy == Qt::ScrollBarAlwaysOn)
        return true;
    const QScrollBar *bar = orientation == Qt::Horizontal ? area->horizontalScrollBar() : area->verticalScrollBar();
    // Only the as-needed policy gets here. Visibility is asked relative to the area, so the answer
    // does not depend on the window being shown already.
    return bar && bar->isVisibleTo(area);
}

// ---- registry ------------------------------------------------------------------------------

struct ControlHost::Record {
    ControlHost *host = nullptr;
    // A plain pointer, which the destroyed connection keeps from outliving the control.
    QObject *control = nullptr;
    QString name;
    // Set for controls added with bounds. These are known to be widgets, which followParent relies
    // on for its cast, and only these follow size changes.
    bool rect = false;
    int locks = LockNone;
    QSize lastSize;                // the size its embedded controls last followed
    std::function<void()> open;    // empty: the default opening
    QMetaObject::Connection destroyed;
};

namespace {

// Spans all hosts, which is how a control is kept from being registered twice. It does not own the
// records, so an entry has to leave the index before its record is freed.
QHash<const QObject *, ControlHost::Record *> &recordIndex()
{
    static QHash<const QObject *, ControlHost::Record *> index;
    return index;
}

// Dynamic properties on the widget itself, so shadows also work for a widget that has no record.
const char *const kShadowWidth = "_fw_shadowWidth";
const char *const kShadowHeight = "_fw_shadowHeight";

} // namespace

ControlHost::ControlHost(QWidget *host) : QObject(host), host_(host), size_(host->size())
{
    host->installEventFilter(this);
}

ControlHost::~ControlHost()
{
    // Controls may outlive the registry. Their index entries would then point to freed records,
    // and their destroyed signal would call into this object.
    for (const auto &r : records_) {
        recordIndex().remove(r->control);
        disconnect(r->destroyed);
    }
}

ControlHost *ControlHost::of(const QWidget *host)
{
    // Only direct children are searched; a deeper search could return the registry of a container
    // inside host.
    return host ? host->findChild<ControlHost *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

ControlHost *ControlHost::holding(const QObject *control)
{
    const Record *r = recordIndex().value(control);
    return r ? r->host : nullptr;
}

ControlHost::Record *ControlHost::recordOf(const QObject *control) const
{
    Record *r = recordIndex().value(control);
    // A control registered with another host counts as unknown here.
    return r && r->host == this ? r : nullptr;
}

ControlHost::Record &ControlHost::addRecord(QObject *control, const QString &name)
{
    // Both checks come before any change, so a refused control leaves the registry and the index
    // as they were.
    if (!control)
        throw NilObjectException(QStringLiteral("A nil control cannot be added to a window."));
    if (recordIndex().contains(control))
        throw Exception(QStringLiteral("The control \"%1\" belongs to a window already.").arg(name));
    auto r = std::make_unique<Record>();
    r->host = this;
    r->control = control;
    r->name = name;
    // The control is already being torn down when this runs, so remove uses the pointer only as a
    // key.
    r->destroyed = connect(control, &QObject::destroyed, this, [this, control] { remove(control); });
    // The record has its own heap allocation, so this pointer stays valid when records_ grows or
    // loses other entries.
    recordIndex().insert(control, r.get());
    records_.push_back(std::move(r));
    return *records_.back();
}

void ControlHost::addObject(QObject *control, const QString &name)
{
    addRecord(control, name);
}

void ControlHost::addRect(QWidget *control, const QString &name, const QRect &bounds, int locks)
{
    // Coordinates are mapped through the Qt parents up to the host, which needs the host to be an
    // ancestor. A nil control passes this test and is refused by addRecord.
    if (control && !host_->isAncestorOf(control))
        throw Exception(QStringLiteral("The control \"%1\" is not inside its window.").arg(name));
    // The first control's bounds are given for the host's size of now.
    if (std::none_of(records_.begin(), records_.end(), [](const auto &r) { return r->rect; }))
        size_ = QSize(RectControl(host_).Width(), RectControl(host_).Height());
    Record &r = addRecord(control, name);
    r.rect = true;
    r.locks = locks;
    // Set before setBounds so that placing the control counts as no size change: with bounds 100
    // wide, controlSizeChanged finds 100 - 100 = 0 and the controls embedded in it stay put.
    r.lastSize = bounds.size();
    control->installEventFilter(this);
    RectControl(control).setBounds(bounds.x(), bounds.y(), bounds.width(), bounds.height());
}

void ControlHost::remove(QObject *control)
{
    const auto it = std::find_if(records_.begin(), records_.end(), [control](const auto &r) { return r->control == control; });
    if (it == records_.end())
        return;
    recordIndex().remove(control);
    records_.erase(it);
}

int ControlHost::ControlCount() const
{
    return int(records_.size());
}

QObject *ControlHost::Control(int index) const
{
    if (index < 0 || index >= ControlCount())
        throw OutOfBoundsException(QStringLiteral("Control index %1 is out of bounds.").arg(index));
    return records_[size_t(index)]->control;
}

QObject *ControlHost::controlNamed(const QString &name) const
{
    // Names are not checked for duplicates when added; the control created first wins.
    for (const auto &r : records_) {
        if (r->name.compare(name, Qt::CaseInsensitive) == 0)
            return r->control;
    }
    return nullptr;
}

QString ControlHost::nameOf(const QObject *control) const
{
    const Record *r = recordOf(control);
    return r ? r->name : QString();
}

void ControlHost::setOpen(QObject *control, std::function<void()> open)
{
    // Does nothing for a control not registered here. An empty function brings the default opening
    // back.
    if (Record *r = recordOf(control))
        r->open = std::move(open);
}

void ControlHost::openControls()
{
    // Opening may add or remove controls: walk a snapshot, skipping those gone meanwhile.
    std::vector<QPointer<QObject>> order;
    // Controls added while this pass runs are not opened by it.
    for (const auto &r : records_)
        order.emplace_back(r->control);
    for (const QPointer<QObject> &control : order) {
        if (!control)
            continue;
        // Looked up afresh for each control, because a handler that ran earlier may have removed
        // the record.
        Record *r = recordOf(control);
        if (!r)
            continue;
        if (r->open)
            r->open();
        else if (auto *openable = dynamic_cast<Openable *>(control.data()))
            openable->openControl();
    }
}

bool ControlHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        // A container placed in a window is watched by two registries: its own sees it as the
        // host, the window's sees it as a control.
        if (watched == host_)
            hostSizeChanged();
        else if (auto *w = qobject_cast<QWidget *>(watched))
            controlSizeChanged(w);
    }
    // The event is only observed and goes on to the widget.
    return false;
}

void ControlHost::hostSizeChanged()
{
    const QSize now(RectControl(host_).Width(), RectControl(host_).Height());
    const int dw = now.width() - size_.width();
    const int dh = now.height() - size_.height();
    // Stored before the controls follow, so each change is applied once: growing from 400 to 450
    // gives dw = 50, and a resize event arriving later for the same size gives 0.
    size_ = now;
    if (dw != 0 || dh != 0)
        followParent(nullptr, dw, dh);
}

void ControlHost::controlSizeChanged(QWidget *control)
{
    Record *r = recordOf(control);
    if (!r || !r->rect)
        return;
    // Read through RectControl so that shadow sizes count: a control going from 10 to -5 passes on
    // -15, and the way back passes on +15.
    const QSize now(RectControl(control).Width(), RectControl(control).Height());
    const int dw = now.width() - r->lastSize.width();
    const int dh = now.height() - r->lastSize.height();
    r->lastSize = now;
    if (dw != 0 || dh != 0)
        followParent(control, dw, dh);
}

void ControlHost::followParent(QWidget *parent, int dw, int dh)
{
    // Resizing can run handlers that add or remove controls, so the loop works on a snapshot of
    // guarded pointers.
    std::vector<QPointer<QWidget>> order;
    for (const auto &r : records_) {
        if (r->rect)
            order.emplace_back(static_cast<QWidget *>(r->control));
    }
    for (const QPointer<QWidget> &w : order) {
        if (!w)
            continue;
        RectControl c(w);
        // A control embedded in another one is left to that one's own size change; otherwise it
        // would follow the host as well and shift twice.
        if (c.Parent() != parent)
            continue;
        const int locks = c.Locks();
        // With dw = 50, a control 380 wide locked on both sides becomes 430 wide, and one locked
        // only on the right goes from Left 300 to 350. With only the left lock, or none, it stays
        // as it is. The new width goes through setBounds, so controls embedded in this one follow
        // in turn.
        if ((locks & LockLeft) && (locks & LockRight))
            c.setWidth(c.Width() + dw);
        else if (locks & LockRight)
            c.setLeft(c.Left() + dw);
        if ((locks & LockTop) && (locks & LockBottom))
            c.setHeight(c.Height() + dh);
        else if (locks & LockBottom)
            c.setTop(c.Top() + dh);
    }
}

// ---- one control ---------------------------------------------------------------------------

namespace {

ControlHost::Record *anyRecord(const QObject *control)
{
    return recordIndex().value(control);
}

// The widget whose coordinates Left and Top are in.
QWidget *hostWidgetOf(const QWidget *w)
{
    // The record is asked first and the walk below starts at the parent, so a container is placed
    // in the coordinates of the window around it, not in its own.
    if (ControlHost *h = ControlHost::holding(w))
        return h->widget();
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget()) {
        if (ControlHost::of(p) || p->isWindow())
            return p;
    }
    // Reached when w has no parent. Callers read w == host as a widget that stands on its own and
    // use its position directly.
    return const_cast<QWidget *>(w);
}

// Where host coordinates start in the host widget: below a window's menu bar (the window's
// contents margins), else at the widget's corner.
QPoint hostOrigin(const QWidget *host)
{
    return host->isWindow() ? host->contentsRect().topLeft() : QPoint();
}

// The origin of w's Qt parent in host coordinates.
QPoint originIn(const QWidget *w, QWidget *host)
{
    QWidget *parent = w->parentWidget();
    if (!parent || w == host)
        return {};
    // Subtracting this from a host position gives the position in the Qt parent. With a top margin
    // of 24 and a group box at widget y 124, the origin is 124 - 24 = 100, so Top 130 becomes y 30
    // in the box. Directly on the host it is 0 - 24 = -24, so Top 100 becomes y 124.
    return (parent == host ? QPoint(0, 0) : parent->mapTo(host, QPoint(0, 0))) - hostOrigin(host);
}

std::optional<int> shadow(const QWidget *w, const char *name)
{
    const QVariant v = w->property(name);
    return v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt;
}

void setShadow(QWidget *w, const char *name, int value)
{
    // An invalid QVariant removes the property, so a size of 1 or more clears an earlier shadow.
    // The shadow lets locks undo themselves: a width of 40 shrunk by 50 is kept as -10, and
    // growing by 50 gives 40 again.
    w->setProperty(name, value < 1 ? QVariant(value) : QVariant());
}

} // namespace

RectControl::RectControl(QWidget *widget) : w_(widget)
{
}

QWidget *RectControl::checked() const
{
    // Only nil is detected; the pointer does not notice deletion, so the widget must outlive this
    // object.
    if (!w_)
        throw NilObjectException(QStringLiteral("The control is nil."));
    return w_;
}

int RectControl::Left() const
{
    QWidget *w = checked();
    QWidget *host = hostWidgetOf(w);
    return w == host ? w->x() : w->mapTo(host, QPoint(0, 0)).x() - hostOrigin(host).x();
}

int RectControl::Top() const
{
    QWidget *w = checked();
    QWidget *host = hostWidgetOf(w);
    return w == host ? w->y() : w->mapTo(host, QPoint(0, 0)).y() - hostOrigin(host).y();
}

int RectControl::Width() const
{
    QWidget *w = checked();
    const std::optional<int> s = shadow(w, kShadowWidth);
    // The shadow counts only while the widget really is 0 wide. Once something else, such as a
    // layout, gives it a size, that size is returned.
    return s && w->width() == 0 ? *s : w->width();
}

int RectControl::Height() const
{
    QWidget *w = checked();
    const std::optional<int> s = shadow(w, kShadowHeight);
    return s && w->height() == 0 ? *s : w->height();
}

void RectControl::setLeft(int left)
{
    QWidget *w = checked();
    const QPoint origin = originIn(w, hostWidgetOf(w));
    // Moving leaves the size alone, so no locks need to be followed. Embedded controls move along
    // as Qt children.
    w->move(left - origin.x(), w->y());
}

void RectControl::setTop(int top)
{
    QWidget *w = checked();
    const QPoint origin = originIn(w, hostWidgetOf(w));
    w->move(w->x(), top - origin.y());
}

void RectControl::setWidth(int width)
{
    // Goes through setBounds for the shadow and the locks. Height() may return a shadow here,
    // which is thereby written back unchanged.
    setBounds(Left(), Top(), width, Height());
}

void RectControl::setHeight(int height)
{
    setBounds(Left(), Top(), Width(), height);
}

void RectControl::setBounds(int left, int top, int width, int height)
{
    QWidget *w = checked();
    QWidget *host = hostWidgetOf(w);
    const QPoint origin = w == host ? QPoint() : originIn(w, host);
    // The shadows must be in place before setGeometry, which can deliver a resize event at once;
    // the event filter then reads Width() and Height().
    setShadow(w, kShadowWidth, width);
    setShadow(w, kShadowHeight, height);
    if (w == host)
        w->setGeometry(left, top, std::max(0, width), std::max(0, height));
    else
        w->setGeometry(left - origin.x(), top - origin.y(), std::max(0, width), std::max(0, height));
    // Hidden widgets get their resize event only when shown: follow the new size now.
    if (ControlHost *h = ControlHost::holding(w))
        h->controlSizeChanged(w);
    // A widget that is itself a host also has its own controls follow, after those its outer
    // registry holds.
    if (ControlHost *own = ControlHost::of(w))
        own->hostSizeChanged();
}

int RectControl::Locks() const
{
    const ControlHost::Record *r = anyRecord(checked());
    return r ? r->locks : LockNone;
}

void RectControl::setLocks(int locks)
{
    // New locks take effect at the next size change; nothing moves now. A widget without a record
    // has no locks to set.
    if (ControlHost::Record *r = anyRecord(checked()))
        r->locks = locks;
}

bool RectControl::Visible() const
{
    // Qt counts the children of a window not yet shown as hidden; only an explicit hide is
    // the control's own.
    QWidget *w = checked();
    return !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide));
}

void RectControl::setVisible(bool visible)
{
    checked()->setVisible(visible);
}

QWidget *RectControl::Parent() const
{
    QWidget *w = checked();
    QWidget *host = hostWidgetOf(w);
    if (w == host)
        return nullptr;
    for (QWidget *p = w->parentWidget(); p && p != host; p = p->parentWidget()) {
        // Both tests matter: Qt's inner widgets have no record, and a control registered with a
        // different host is no Parent in this one.
        if (anyRecord(p) && hostWidgetOf(p) == host)
            return p;
    }
    return nullptr;
}

int RectControl::TabPanelIndex() const
{
    QWidget *w = checked();
    QWidget *parent = Parent();
    if (auto *tabs = qobject_cast<QTabWidget *>(parent)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // The control may lie several widgets deep in the page, hence the ancestor test.
            // Parent() gives the nearest registered control, so one inside a registered group box
            // on a page has the box as Parent and answers -1.
            if (tabs->widget(i) && tabs->widget(i)->isAncestorOf(w))
                return i;
        }
    } else if (auto *pages = qobject_cast<QStackedWidget *>(parent)) {
        for (int i = 0; i < pages->count(); ++i) {
            if (pages->widget(i) && pages->widget(i)->isAncestorOf(w))
                return i;
        }
    }
    return -1;
}

QWidget *RectControl::Window() const
{
    QWidget *w = checked();
    QWidget *host = hostWidgetOf(w);
    return host == w ? nullptr : host;
}

QString RectControl::Name() const
{
    const ControlHost::Record *r = anyRecord(checked());
    // A registered control answers with its registry name even if its Qt object name differs.
    return r ? r->name : checked()->objectName();
}

} // namespace fw
