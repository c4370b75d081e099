/*
 * Draws the names of the edited timbre's arpeggio and sound, and turns touches into steps through
 * the arpeggio library or into popovers that list it. The views read the names from the engine at
 * every paint and keep no copy, so a change becomes visible once a redraw is requested. Both
 * popovers are built by ObjectTableController and handed to the engine's presenter, and nothing
 * opens when there is none. The name view's list calls back through a shared delegate, which the
 * view detaches in its destructor.
 */
#include "moduleeditor/ObjectSelector.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "editor/EnginePresenter.h"
#include "editor/InstrumentAccessDelegate.h"
#include "editor/ObjectTableController.h"
#include "editor/SaveDialogs.h"
#include "engine/iEngine.h"
#include "library/CArpeggioLibrary.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;
using morv::ui::Touches;

namespace {

// The list's callbacks: only the save request means anything here; the rest are the
// instrument browsers' and do nothing. The view clears the pointer when it goes.
class ArpeggioListDelegate : public InstrumentAccessDelegate {
  public:
    explicit ArpeggioListDelegate(ViewArpeggioName* view) : m_view(view) {}
    void loadInstrument(const std::filesystem::path&) override {}
    void saveObject() override {
        if (m_view) m_view->saveObject();
    }
    void forget() { m_view = nullptr; }

  private:
    // Not owned. It is null after forget(), and a save request then does nothing.
    ViewArpeggioName* m_view;
};

void fillTriangle(QPainter& painter, QPointF a, QPointF b, QPointF c, const QColor& colour) {
    QPainterPath path;
    path.moveTo(a);
    path.lineTo(b);
    path.lineTo(c);
    path.closeSubpath();
    painter.fillPath(path, colour);
}

}  // namespace

// ---------------------------------------------------------------- arpeggio name

ViewArpeggioName::ViewArpeggioName(const QRectF& rect)
    : RootView(rect), m_arpRect(rect), m_listDelegate(std::make_shared<ArpeggioListDelegate>(this)) {
    setOpaque(false);
}

ViewArpeggioName::~ViewArpeggioName() {
    // The cast holds because the constructor creates the delegate as an ArpeggioListDelegate and
    // nothing replaces it. Shared ownership lets the delegate outlive the view, so its pointer
    // back has to be cleared here.
    static_cast<ArpeggioListDelegate*>(m_listDelegate.get())->forget();
}

QString ViewArpeggioName::arpeggioName() const {
    CEngine* e = engine();
    if (!e) return {};
    // A nonzero currentTimbre selects timbre B's name, zero timbre A's.
    return QString::fromStdString(e->m_MORV.currentTimbre != 0 ? e->m_sArpeggioNameB : e->m_sArpeggioName);
}

void ViewArpeggioName::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    QPainterPath box;
    box.addRoundedRect(bounds(), 8, 8);
    painter.fillPath(box, QColor::fromRgbF(1, 0, 0, 0.3f));
    const QString name = arpeggioName();
    if (!name.isEmpty())
        morv::ui::drawText(
            painter, name, QPointF(10, 7),
            TextStyle{QStringLiteral("Helvetica-Light"), 14, QColor::fromRgbF(1, 1, 0.75f, 1)});
}

void ViewArpeggioName::touchesBegan(const Touches&) {
    openArpeggioList();
    setNeedsDisplay();
}

void ViewArpeggioName::openArpeggioList() {
    CEngine* e = engine();
    morv::ui::Presenter* presenter = enginePresenter(e);
    // The engine is used below without a test of its own, so this relies on a presenter being
    // returned only for a non-null engine.
    if (!presenter) return;
    auto stack = ObjectTableController::listFor(e, 0, this, m_listDelegate);
    if (stack->page(0)) stack->page(0)->setTitle(QString::fromStdString(e->arpeggios().getObjectIDName()));
    morv::ui::PopoverAnchor anchor;
    anchor.sourceView = superview() ? superview() : this;
    // The rectangle has to be in the source view's coordinates: m_arpRect is the frame given at
    // construction, in the parent's coordinates, while bounds() is in this view's own.
    anchor.sourceRect = superview() ? m_arpRect : bounds();
    anchor.arrows = morv::ui::kArrowAny;
    anchor.dismissed = [this] { setNeedsDisplay(); };
    presenter->presentPopover(std::move(stack), std::move(anchor));
}

void ViewArpeggioName::saveObject() {
    CEngine* e = engine();
    if (morv::ui::Presenter* presenter = enginePresenter(e))
        presenter->presentFormSheet(SaveArpeggioController::createWithEngine(e));
}

// ---------------------------------------------------------------- selector bar

ObjectView::ObjectView(const QRectF& rect) : ObjectView(-1, rect) {}

// Splits the bar into touch zones in its own coordinates. On a pad, a bar 300 wide gets the left
// arrow at 0 to 45, the popover zone at 45 to 255 and the right arrow at 255 to 300. On a phone of
// the same width the halves meet at 150 and the popover zone is empty, so no touch can land in it.
ObjectView::ObjectView(int part, const QRectF& rect) : RootView(rect), selector_frame(rect), m_iPart(part) {
    setOpaque(false);
    const double w = rect.width(), h = rect.height();
    if (isPhone()) {
        down_frame = QRectF(0, 0, w / 2, h);
        up_frame = QRectF(w / 2, 0, w / 2, h);
        popover_frame = QRectF();
    } else {
        down_frame = QRectF(0, 0, kArrowZone, h);
        up_frame = QRectF(w - kArrowZone, 0, kArrowZone, h);
        popover_frame = QRectF(kArrowZone, 0, w - 2 * kArrowZone, h);
    }
}

QString ObjectView::shownName() const {
    CEngine* e = engine();
    const std::string name = e ? e->arpeggios().getObjectName() : std::string();
    // The word "arpeggio" stands in both for a missing engine and for an empty name.
    return name.empty() ? QStringLiteral("arpeggio") : QString::fromStdString(name);
}

void ObjectView::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    const TextStyle style{QStringLiteral("Arial-BoldMT"), m_iSize, Qt::white};
    const QString name = shownName();
    // Centres the name 3 points right of the middle, but never starts left of the bar. With a bar
    // 200 wide, a text of 100 starts at 53; a text of 230 would start at -12 and is moved to 0.
    const double x = std::max(0.0, (bounds().width() - morv::ui::measureText(name, style).width()) / 2 + 3);
    morv::ui::drawText(painter, name, QPointF(x, 6), style);
    // The lit arrows: a small white triangle at each end.
    const double h = bounds().height(), mid = h / 2, size = std::min(10.0, h / 3);
    // With a height of 24, mid is 12 and size is 8, so the left arrow has its tip at (9, 12) and
    // its base from (17, 4) to (17, 20). The right arrow mirrors it.
    if (m_bLeftOn)
        fillTriangle(painter, QPointF(9, mid), QPointF(9 + size, mid - size), QPointF(9 + size, mid + size),
                     Qt::white);
    if (m_bRightOn) {
        const double r = selector_frame.width() - 9;
        fillTriangle(painter, QPointF(r, mid), QPointF(r - size, mid - size), QPointF(r - size, mid + size),
                     Qt::white);
    }
}

// The view is not opaque, so the parent, when there is one, is marked as well and what lies behind
// the name is painted again with it.
void ObjectView::redrawWithSuperview() {
    if (morv::ui::View* up = superview()) up->setNeedsDisplay();
    setNeedsDisplay();
}

void ObjectView::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Both lights go out before the zones are tested, so at most one arrow is lit after a touch.
    m_bLeftOn = m_bRightOn = false;
    CEngine* e = engine();
    // QRectF::contains counts the edges as inside, so the order of the tests decides a touch on a
    // shared edge: on a phone bar 200 wide, x = 100 steps forward.
    if (up_frame.contains(p)) {
        if (e) e->arpeggios().nextObject();
        m_bRightOn = true;
    } else if (down_frame.contains(p)) {
        if (e) e->arpeggios().prevObject();
        m_bLeftOn = true;
    } else if (popover_frame.contains(p)) {
        openPopup();
    }
    redrawWithSuperview();
}

void ObjectView::touchesEnded(const Touches&) {
    // The arrow stays lit for kReleaseDelay after the touch ends, so that a short tap is still
    // seen.
    performAfter(kReleaseDelay, [this] { touchReleased(); });
}

void ObjectView::touchReleased() {
    m_bLeftOn = m_bRightOn = false;
    setNeedsDisplay();
}

void ObjectView::updateViews() {
    redrawWithSuperview();
}

void ObjectView::closePopup() {
    redrawWithSuperview();
}

void ObjectView::openPopup() {
    // The empty popover zone stops touches on a phone, but openPopup is public, so direct calls
    // need this test.
    if (isPhone()) return;
    CEngine* e = engine();
    morv::ui::Presenter* presenter = enginePresenter(e);
    if (!presenter) return;
    // The popup's object kind is the arpeggio list.
    e->m_PopupObjectID = 0;
    e->m_PopupObjectSource = 0;
    auto list = std::make_unique<ObjectTableController>(0, this, e);
    // The list is filled and titled before it is moved into the stack, because the local pointer
    // is empty afterwards.
    list->updateData();
    list->setTitle(QString::fromStdString(e->arpeggios().getObjectIDName()));
    auto stack = ObjectTableController::inNavigationStack(std::move(list));
    stack->setToolbarHidden(true);
    morv::ui::PopoverAnchor anchor;
    anchor.sourceView = superview() ? superview() : this;
    // popover_frame is relative to this view, so it is shifted by the view's origin for the
    // parent: with the bar at (10, 5), a zone starting at (45, 0) becomes (55, 5).
    anchor.sourceRect = superview() ? popover_frame.translated(frame().topLeft()) : popover_frame;
    anchor.arrows = morv::ui::kArrowAny;
    anchor.dismissed = [this] { setNeedsDisplay(); };
    presenter->presentPopover(std::move(stack), std::move(anchor));
}

// ---------------------------------------------------------------- sound name

ViewPresetName::ViewPresetName(const QRectF& rect) : RootView(rect) {
    setOpaque(false);
    setUserInteractionEnabled(false);
}

void ViewPresetName::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    const double w = bounds().width(), h = bounds().height();
    const bool timbreB = e->m_MORV.currentTimbre != 0;
    if (!timbreB) {
        // The arrows scale with the height. For h = 40, b is 16 and t is 12, so the left arrow
        // spans x 8 to 24 and y 12 to 28 with its tip at y 20, and the right one is its mirror
        // image at the other end.
        const double b = 0.4 * h, t = 0.3 * h;
        const QColor arrow = QColor::fromRgbF(1, 1, 1, 0.5f);
        fillTriangle(painter, QPointF(w - 1.5 * b, t), QPointF(w - 0.5 * b, t + 0.5 * b),
                     QPointF(w - 1.5 * b, t + b), arrow);
        fillTriangle(painter, QPointF(0.5 * b, t + 0.5 * b), QPointF(1.5 * b, t), QPointF(1.5 * b, t + b),
                     arrow);
    }
    const QString name = QString::fromStdString(timbreB ? e->presetPrintNameB : e->presetPrintName);
    const QColor colour = timbreB ? QColor::fromRgbF(0.7f, 1, 0.7f, 1) : Qt::white;
    painter.save();
    // A long name is cut 30 points from either side instead of running over the arrows; at a width
    // of 200 it shows between 30 and 170. The save and restore around it keep the clip from
    // affecting later painting.
    painter.setClipRect(QRectF(30, 7, w - 60, h));
    morv::ui::drawText(painter, name, QPointF(30, 7), TextStyle{QStringLiteral("Helvetica"), 14, colour});
    painter.restore();
}
