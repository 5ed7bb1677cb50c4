#pragma once
// SmartSplitter: a thin bar a window places between two panes. Dragging it moves, resizes,
// centres or hides the controls attached to it, within a lowest and a highest position, with
// offset zones next to those limits where the bar stops or snaps onto the limit, and
// optionally at a fixed proportion of its range when the window is resized (behave).
//
// Orientation is fixed at set-up from the bar's size: narrower than high is vertical (moves
// along X, its position is Left), anything else horizontal (moves along Y, position Top).
// The side with the smaller coordinates is the minimum side.
//
// Set-up (initializeSmartSplitter) runs once: at the framework's Open, or at the first public
// call before it. It raises Open after emptying the attachment lists; when the Open handler
// attached nothing, the controls lying against the bar (same parent, same page, within 5 px)
// are attached, together with the controls embedded in them.
//
// Closing (Event_Close, run once: when the window calls it as it closes, at the latest when the
// bar is destroyed) detaches everything, lets go of the overlay and raises Close.
//
// The attached controls are referenced, never owned; the seven per-control lists are
// parallel and always of equal length. Everything runs on the GUI thread.
//
// Split over files: SmartSplitter.cpp (model, set-up, attachment), SmartSplitterMoving.cpp
// (press, drag, limits, moves), SmartSplitterDrawing.cpp (grip and cursor),
// CanvasSmartSplitterDebugger.cpp (the overlay and the two methods that drive it).

#include "framework/Canvas.h"
#include "framework/Variant.h"

#include <QColor>
#include <QPointer>

#include <vector>

class CanvasSmartSplitterDebugger;

namespace fw {
class Graphics;
}

class SmartSplitter : public fw::Canvas {
    Q_OBJECT
public:
    explicit SmartSplitter(QWidget *parent = nullptr);
    ~SmartSplitter() override;

    // Design-time properties.
    QColor BackgroundColor{0xF0, 0xEF, 0xF1};
    bool Border = true;
    QColor BorderColor{0xCE, 0xD1, 0xD7};
    bool DisableLiveDrag = false;
    bool doNotAttachEmbeddedControls = false; // set-up clears it
    int handleCount = 0;
    bool handleDimple = false;
    bool handleLarge = false;
    int MaxLimit = 0;       // 0 at set-up: derived
    int MaxLimitOffset = 0; // 0 at set-up: raised by attachment
    int MinLimit = 0;       // 0 at set-up: derived; 9999 means "no minimum yet"
    int MinLimitOffset = 0;
    bool ShowHandle = true;
    bool showWarningsDialogs = false; // set-up clears it
    bool StayProportional = false;
    bool StopAtMaxOffset = false;
    bool StopAtMinOffset = false;
    bool Transparent = true;

    // ---- attachment (SmartSplitter.cpp)
    void attach(QWidget *control);
    void attachNearbyControls();
    void setAttachedControlMinSizeVisible(QWidget *control, int size);
    void setAttachedControlNormallyVisible(QWidget *control, bool flag);
    void setAttachedControlShouldCenter(QWidget *control, bool flag);
    void setAttachedControlShouldMove(QWidget *control, bool flag);
    void setAttachedControlShouldResize(QWidget *control, bool flag);
    void setMinAttachedControl(QWidget *control, bool keepOutermost);
    void setMaxAttachedControl(QWidget *control, bool keepOutermost);
    void unAttach(QWidget *control, bool quiet);
    void unAttachAllControls();

    // ---- moving (SmartSplitterMoving.cpp)
    // Re-derives the limits and re-applies the position; the window calls it when resized.
    void behave();
    // Moves the bar by at most distance within limits and zones; relayout re-applies the layout.
    void moveDistance(int distance, bool relayout);
    int position();
    double proportion();
    void resetPosition();
    void setConceal(bool value);
    void setMaxLimit(int value);
    void setMaxLimitOffset(int value);
    void setMaxLimitOffset(QWidget *control);
    void setMinLimit(int value);
    void setMinLimitOffset(int value);
    void setMinLimitOffset(QWidget *control);
    void setPosition(int value);
    // Expects a Double; values outside 0..1 are accepted and clamped by the move.
    void setProportion(const fw::Variant &value);

    // ---- grip (SmartSplitterDrawing.cpp)
    // 0 automatic, 1 small bars, 2 large bars, 3 small dimples, 4 one large dimple; any
    // other value: no grip elements.
    void setHandleType(int type);

    // ---- debug overlay (CanvasSmartSplitterDebugger.cpp)
    void setDebug(bool on);

    // The control closes; runs once.
    void Event_Close();

    // ---- the model, read by the overlay and by tests
    bool initializedSmartSplitter = false;
    bool initializingSmartSplitter = false;
    bool isVertical = false;
    bool maxLimitPropSet = false;
    bool minLimitPropSet = false;
    bool maxLimitOffsetPropSet = false;
    bool minLimitOffsetPropSet = false;
    QPointer<QWidget> minAttachedControl;
    QPointer<QWidget> maxAttachedControl;
    bool atMinLimit = false;
    bool atMaxLimit = false;
    int positionAtOpen = 0;
    int windowSizeAtOpen = 0;
    int windowSizeLast = 0;
    int proportionMin = 0;
    int proportionMax = 0;
    double proportionValue = 0;
    double proportionAtOpen = 0;
    bool mouseDownTriggered = false;
    int mouseDownX = 0;
    int mouseDownY = 0;
    int positionAtMouseDown = 0;
    bool conceal = false;
    bool backgroundDark = false;
    QColor colorLight, colorLightDisabled, colorMedium, colorMediumDisabled, colorDark, colorDarkDisabled;
    // Indices 1..5 used: [column][row]; a negative value leaves the pixel untouched.
    double dimplePixelValue[6][6] = {};
    double dimplePixelValueDisabled[6][6] = {};
    bool closed = false;
    bool Debug = false;
    QPointer<CanvasSmartSplitterDebugger> debugCanvas;

    std::vector<QPointer<QWidget>> attachedControl;
    std::vector<bool> attachedControlBehind;
    std::vector<int> attachedControlMinSizeVisible;
    std::vector<bool> attachedControlNormallyVisible;
    std::vector<bool> attachedControlShouldCenter;
    std::vector<bool> attachedControlShouldMove;
    std::vector<bool> attachedControlShouldResize;

    // The grey of HSV value v (hue and saturation 0).
    static QColor grey(double v);
    // Fills a 5 x 5 grey map (indices 1..5) from its comma-separated texts.
    static void parseDimpleMap(const QString &text, double map[6][6]);

signals:
    void Close();
    void Moved(int distance);

protected:
    void Event_Open() override;
    void Event_Paint(QPainter *g) override;
    bool Event_MouseDown(int x, int y) override;
    void Event_MouseDrag(int x, int y) override;
    void Event_MouseUp(int x, int y) override;
    void Event_MouseEnter() override;

private:
    void initializeSmartSplitter();
    bool controlCommonlyHasEmbeddedControls(QWidget *control) const;
    int suggestMinSizeControlShouldBeVisible(QWidget *control) const;
    int suggestOffsetSizeForControl(QWidget *control) const;
    bool suggestWhetherControlShouldResize(QWidget *control) const;
    void warningForControlNotAttached(QWidget *control, const QString &methodName);
    bool warningIfNonAttached(const QString &methodName);
    void showWarning(const QString &text);
    int indexOf(const QWidget *control) const;

    void adjustAttachedControls(int distance, bool relayout);
    void assignLimits();

    void drawHandle(fw::Graphics &g);
    void drawBar(fw::Graphics &g, int x, int y);
    void drawDimple(fw::Graphics &g, int x, int y);
    void assignCursor();
    bool enabledLook() const;

    void refreshDebugCanvas(bool clear);

    // The host (window or container) the bar stands on; NilObjectException when none.
    QWidget *hostWindow() const;
    // The host's size along the bar's axis.
    int windowSize() const;
    int barPosition() const;
    int thickness() const;
    int axisPos(QWidget *control) const;
    int axisSize(QWidget *control) const;
    // (position - proportionMin) / span, 0 when the span is 0.
    double proportionAt(int position) const;
};
