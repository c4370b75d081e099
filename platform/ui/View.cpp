/*
 * Implements the view tree: ownership, coordinates, redraw requests, hit testing and delayed
 * calls. Parents own their children, and the root stands for the window, so redraw requests and
 * context lookups climb to it. A table of live views lets code that kept an address find out
 * whether the view still exists. Time-based work goes to the main RunLoop with the view as its
 * owner, and the destructor cancels it there.
 */
#include "platform/ui/View.h"

#include <algorithm>
#include <unordered_map>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/UiContext.h"

namespace morv::ui {

namespace {
// Live views and their serials (main thread only).
std::unordered_map<const View*, uint64_t>& liveViews() {
    // Never destroyed, so views that go at exit still find it.
    static auto* views = new std::unordered_map<const View*, uint64_t>;
    return *views;
}
// Starts at 1 because 0 means a view that is gone.
uint64_t g_nextSerial = 1;
}  // namespace

// Looks the address up without reading through it, so a pointer to a destroyed view may be passed.
uint64_t viewSerial(const View* view) {
    auto it = liveViews().find(view);
    return it == liveViews().end() ? 0 : it->second;
}

// The address alone is not enough, since a new view can be made where an old one was: if serial 5
// went and serial 9 now sits at its address, asking for 5 answers false.
bool viewIsAlive(const View* view, uint64_t serial) {
    return serial != 0 && viewSerial(view) == serial;
}

QPointF Touch::locationIn(const View* view) const {
    return view ? view->convertFromWindow(windowLocation) : windowLocation;
}

QPointF Touch::previousLocationIn(const View* view) const {
    return view ? view->convertFromWindow(previousWindowLocation) : previousWindowLocation;
}

View::View() : View(QRectF()) {}

View::View(const QRectF& frame) : m_frame(frame), m_context(&UiContext::current()) {
    liveViews()[this] = g_nextSerial++;
}

// The view leaves the table first, so it already counts as gone while its subviews are being
// destroyed.
View::~View() {
    liveViews().erase(this);
    RunLoop::main().cancelOwnedBy(this);
    // Subviews go first, while their parent is still whole.
    m_subviews.clear();
}

void View::adopt(std::unique_ptr<View> view) {
    if (!view) return;
    view->m_superview = this;
    m_subviews.push_back(std::move(view));
    setNeedsDisplay();
}

// The returned pointer is the view's only owner, so a caller that ignores it destroys the view.
std::unique_ptr<View> View::removeFromSuperview() {
    if (!m_superview) return nullptr;
    View* parent = m_superview;
    auto& siblings = parent->m_subviews;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& v) { return v.get() == this; });
    // Ownership is taken out before the erase, which would otherwise delete this view in the
    // middle of its own method.
    std::unique_ptr<View> self = std::move(*it);
    siblings.erase(it);
    m_superview = nullptr;
    parent->setNeedsDisplay();
    return self;
}

void View::bringSubviewToFront(View* subview) {
    auto it =
        std::find_if(m_subviews.begin(), m_subviews.end(), [&](const auto& v) { return v.get() == subview; });
    if (it == m_subviews.end()) return;
    // The others keep their order: bringing B forward in A B C D gives A C D B.
    std::rotate(it, it + 1, m_subviews.end());
    setNeedsDisplay();
}

View* View::rootView() {
    View* v = this;
    while (v->m_superview) v = v->m_superview;
    return v;
}

// A view counts as its own descendant.
bool View::isDescendantOf(const View* ancestor) const {
    for (const View* v = this; v; v = v->m_superview)
        if (v == ancestor) return true;
    return false;
}

void View::setFrame(const QRectF& frame) {
    if (frame == m_frame) return;
    m_frame = frame;
    setNeedsDisplay();
    // The parent's request gets through even when this view is hidden and its own request stops
    // here.
    if (m_superview) m_superview->setNeedsDisplay();
}

void View::setBoundsOrigin(QPointF origin) {
    if (origin == m_boundsOrigin) return;
    m_boundsOrigin = origin;
    setNeedsDisplay();
}

QPointF View::convertToWindow(QPointF p) const {
    // Undoes each level's scroll, then adds its place in the parent. With a frame at (10, 20) and
    // a bounds origin of (0, 50), the point (5, 60) becomes (15, 30) one level up.
    for (const View* v = this; v; v = v->m_superview) p = p - v->m_boundsOrigin + v->m_frame.topLeft();
    return p;
}

QPointF View::convertFromWindow(QPointF p) const {
    // Walk from the root down to this view.
    std::vector<const View*> chain;
    for (const View* v = this; v; v = v->m_superview) chain.push_back(v);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        p = p - (*it)->m_frame.topLeft() + (*it)->m_boundsOrigin;
    return p;
}

QRectF View::convertRectToWindow(const QRectF& r) const {
    // Views are only shifted, never scaled or turned, so the size carries over.
    return {convertToWindow(r.topLeft()), r.size()};
}

void View::setHidden(bool hidden) {
    if (hidden == m_hidden) return;
    m_hidden = hidden;
    // Shown or hidden, the place where it is changes.
    ++m_displayRequests;
    // The view's own hidden flag is passed over, or hiding it would never clear it from the
    // screen; a hidden ancestor still stops the request.
    askRootToPaint(true);
}

void View::setAlpha(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    setNeedsDisplay();
}

void View::setBackgroundColor(std::optional<QColor> colour) {
    m_background = colour;
    setNeedsDisplay();
}

void View::drawRect(QPainter&, const QRectF&) {}

// The request is counted even when a hidden view keeps it from reaching the root.
void View::setNeedsDisplay() {
    ++m_displayRequests;
    askRootToPaint(false);
}

void View::askRootToPaint(bool evenIfHidden) {
    for (View* v = this;; v = v->m_superview) {
        if (v->m_hidden && !(evenIfHidden && v == this)) return;
        if (!v->m_superview) {
            // Only the root's handler is called; one set on a view with a parent stays silent.
            if (v->m_displayHandler) v->m_displayHandler();
            return;
        }
    }
}

bool View::pointInside(QPointF p) const {
    return bounds().contains(p);
}

View* View::hitTest(QPointF p) {
    // The test covers the whole subtree: a child reaching outside its parent's bounds gets no
    // touch there.
    if (m_hidden || m_alpha < 0.01f || !m_interaction || !pointInside(p)) return nullptr;
    // Back to front, so the topmost of overlapping siblings wins.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* child = it->get();
        const QPointF inChild = p - child->m_frame.topLeft() + child->m_boundsOrigin;
        if (View* hit = child->hitTest(inChild)) return hit;
    }
    return this;
}

// These defaults swallow the touch; it is not passed on to the parent.
void View::touchesBegan(const Touches&) {}
void View::touchesMoved(const Touches&) {}
void View::touchesEnded(const Touches&) {}
void View::touchesCancelled(const Touches&) {}

GestureRecognizer* View::addGestureRecognizer(std::unique_ptr<GestureRecognizer> recognizer) {
    recognizer->attach(this);
    m_recognizers.push_back(std::move(recognizer));
    return m_recognizers.back().get();
}

// The context is looked up now, not when the call runs, so a view not yet in a window's tree uses
// the context of its present root.
RunLoop::Token View::performAfter(double seconds, std::function<void()> call) {
    return RunLoop::main().performAfter(seconds, this, context(), std::move(call));
}

bool View::cancelDelayedCall(RunLoop::Token token) {
    return RunLoop::main().cancel(token);
}

void View::cancelDelayedCalls() {
    RunLoop::main().cancelOwnedBy(this);
}

void View::animate(double duration, AnimationTarget target, std::function<void(bool)> completion,
                   Curve curve) {
    RunLoop::main().animator().animate(*this, duration, target, std::move(completion), curve);
}

// A subview's own m_context is ignored while it has a parent.
UiContext* View::context() const {
    const View* v = this;
    while (v->m_superview) v = v->m_superview;
    return v->m_context;
}

}  // namespace morv::ui
