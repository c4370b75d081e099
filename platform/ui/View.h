#pragma once
// View: one rectangle of the retained view tree the editors are drawn with.
//
// A view has a frame in its parent's points, subviews in z-order (last on top), hidden,
// alpha, user interaction, and a drawRect that paints with a QPainter in the view's own
// points. It asks for a redraw with setNeedsDisplay, which reaches whatever shows the tree
// (the canvas). It takes touches with finger identity and the began/moved/ended/cancelled
// phases, can carry gesture recognisers, and makes delayed calls that die with it.
//
// A parent owns its subviews. Views are plain objects, so a page of hundreds stays cheap.
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Touch.h"

class QPainter;

namespace morv::ui {

class GestureRecognizer;
class UiContext;

class View {
  public:
    View();
    explicit View(const QRectF& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // --- tree ---
    View* superview() const { return m_superview; }
    const std::vector<std::unique_ptr<View>>& subviews() const { return m_subviews; }
    template <typename T>
    T* addSubview(std::unique_ptr<T> view) {
        T* raw = view.get();
        adopt(std::unique_ptr<View>(std::move(view)));
        return raw;
    }
    // Detaches the view from its parent and hands it back (nullptr for a root).
    std::unique_ptr<View> removeFromSuperview();
    void bringSubviewToFront(View* subview);
    View* rootView();
    bool isDescendantOf(const View* ancestor) const;

    // --- geometry ---
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF& frame);
    // The view's own rectangle; its origin is where the top-left corner of the view shows
    // (a scroll view moves it to scroll its content).
    QRectF bounds() const { return {m_boundsOrigin, m_frame.size()}; }
    void setBoundsOrigin(QPointF origin);
    QPointF convertToWindow(QPointF pointInSelf) const;
    QPointF convertFromWindow(QPointF windowPoint) const;
    QRectF convertRectToWindow(const QRectF& rectInSelf) const;

    // --- appearance ---
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    float alpha() const { return m_alpha; }
    void setAlpha(float alpha);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    std::optional<QColor> backgroundColor() const { return m_background; }
    void setBackgroundColor(std::optional<QColor> colour);
    bool clipsToBounds() const { return m_clips; }
    void setClipsToBounds(bool clips) { m_clips = clips; }

    // Paints the view's own content in its own points (bounds). Does nothing by default.
    virtual void drawRect(QPainter& painter, const QRectF& dirty);
    void setNeedsDisplay();
    // How many redraws this view asked for (the display loops' tests count them).
    int displayRequests() const { return m_displayRequests; }
    // The root calls this whenever something in its tree that shows asks for a redraw.
    void setDisplayHandler(std::function<void()> handler) { m_displayHandler = std::move(handler); }

    // --- touches ---
    bool isUserInteractionEnabled() const { return m_interaction; }
    void setUserInteractionEnabled(bool enabled) { m_interaction = enabled; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouch = enabled; }
    virtual bool pointInside(QPointF pointInSelf) const;
    // The deepest visible, interactive view under the point (in this view's points); hidden
    // views, views below 0.01 alpha and views without user interaction take no touch.
    virtual View* hitTest(QPointF pointInSelf);
    virtual void touchesBegan(const Touches& touches);
    virtual void touchesMoved(const Touches& touches);
    virtual void touchesEnded(const Touches& touches);
    virtual void touchesCancelled(const Touches& touches);

    GestureRecognizer* addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer);
    const std::vector<std::unique_ptr<GestureRecognizer>>& gestureRecognizers() const {
        return m_recognizers;
    }

    // --- time ---
    // Calls `call` after the delay unless the view has gone by then.
    RunLoop::Token performAfter(double seconds, std::function<void()> call);
    bool cancelDelayedCall(RunLoop::Token token);
    void cancelDelayedCalls();
    void animate(double duration, AnimationTarget target, std::function<void(bool)> completion = {},
                 Curve curve = Curve::EaseInOut);

    // The context of the window the view belongs to: the one its root was made under, or
    // the one the window gave its root.
    UiContext* context() const;
    void setContext(UiContext* context) { m_context = context; }

  private:
    void adopt(std::unique_ptr<View> view);
    // Has whatever shows the root paint it again, unless a view from this one up is hidden
    // (this one's own state aside when `evenIfHidden`): a view that does not show changes
    // nothing on the screen.
    void askRootToPaint(bool evenIfHidden);

    View* m_superview = nullptr;
    std::vector<std::unique_ptr<View>> m_subviews;
    std::vector<std::unique_ptr<GestureRecognizer>> m_recognizers;
    QRectF m_frame;
    QPointF m_boundsOrigin;
    bool m_hidden = false;
    float m_alpha = 1.0f;
    bool m_opaque = true;
    std::optional<QColor> m_background;
    bool m_clips = false;
    bool m_interaction = true;
    bool m_multipleTouch = false;
    int m_displayRequests = 0;
    std::function<void()> m_displayHandler;
    UiContext* m_context;
};

// Views are numbered as they are made, so whoever keeps a view's address (a finger on it) can
// tell whether that view still lives: 0 for a view that is gone.
uint64_t viewSerial(const View* view);
bool viewIsAlive(const View* view, uint64_t serial);

}  // namespace morv::ui
