/*
 * Converts between the values of the sound and the positions of the stars, in both directions. At
 * each redraw update() reads the engine and updateStar() places the stars; in a drag the pan
 * recognizer calls drag(), which turns the finger into x and y, writes them to the engine, reports
 * them and places the star. View y grows downwards while B's value grows upwards, so update(),
 * writeStar() and reportStar() each apply 1 - y and must stay in step.
 */
#include "editor/MainView.h"

#include <algorithm>
#include <cmath>

#include "editor/GUIOscilloscope.h"
#include "engine/iEngine.h"
#include "platform/ui/GestureRecognizer.h"

using morv::ui::GestureState;

namespace {
constexpr int kScopeLeft = 22;
constexpr int kScopeRight = 23;

float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
}  // namespace

MainView::MainView(const QRectF& frame, EditorProgram program, uint32_t seed)
    : RootView(frame), m_program(program), m_random(seed) {
    setOpaque(true);
    const double w = frame.width(), h = frame.height();
    // Added before the stars, which are to lie over it.
    m_scope =
        addSubview(std::make_unique<GUIOscilloscope>(kScopeLeft, kScopeRight, nullptr, QRectF(0, 0, w, h)));
    const float u = uiscale();
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (int n = 0; n < StarHandle::kStars; ++n) {
        const double r1 = unit(m_random), r2 = unit(m_random);
        // Scattered origins: with w = 1000 and u = 1, x runs from -25 up to 925. The same seed and
        // page size give the same scatter.
        const QPointF origin(r1 * (w - 50 * u) - 25 * u, r2 * (h - 50 * u) - 25 * u);
        m_star[size_t(n)] = addSubview(std::make_unique<StarHandle>(origin, n));
    }
    addGestureRecognizer(std::make_unique<morv::ui::PanGestureRecognizer>(
        [this](morv::ui::GestureRecognizer& r) { drag(r.state(), r.locationInView()); }));
}

// Gives null for -1, so drag() can test m_dragStar through it.
StarHandle* MainView::star(int number) const {
    return number >= 0 && number < StarHandle::kStars ? m_star[size_t(number)] : nullptr;
}

// One margin is taken off each side: a width of 850 at uiscale 1 leaves 800.
float MainView::spanX() const {
    return float(frame().width()) - 2 * kMargin * uiscale();
}

float MainView::spanY() const {
    return float(frame().height()) - 2 * kMargin * uiscale();
}

// The inverse of updateStar() within the margins: at width 850 and uiscale 1, x = 425 gives (425 -
// 25) / 800 = 0.5. The test on the span keeps a tiny page from dividing by zero.
float MainView::getXValueFromCenter(QPointF p) const {
    const float span = spanX();
    return span > 0 ? clamp01((float(p.x()) - kMargin * uiscale()) / span) : 0.0f;
}

float MainView::getYValueFromCenter(QPointF p) const {
    const float span = spanY();
    return span > 0 ? clamp01((float(p.y()) - kMargin * uiscale()) / span) : 0.0f;
}

void MainView::updateStar(int number, float x, float y) {
    StarHandle* s = star(number);
    // NaN has to be turned away here because clamp01() lets it through, and it would end up in the
    // frame.
    if (!s || std::isnan(x) || std::isnan(y)) return;
    const float u = uiscale();
    const QPointF centre(clamp01(x) * spanX() + kMargin * u, clamp01(y) * spanY() + kMargin * u);
    const QSizeF size = s->frame().size();
    // The frame is set by its top left corner, so half the size comes off the centre; the size
    // itself is kept.
    s->setFrame(QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size));
}

// A star being dragged is placed here as well, so after a redraw it shows what the engine holds.
void MainView::update() {
    CEngine* e = engine();
    if (!e) return;
    CEngineMORV& synth = e->m_MORV;
    for (int n = 0; n < StarHandle::kStars; ++n) {
        const StarTarget& t = kStarTargets[size_t(n)];
        if (t.onlyA) {
            updateStar(n, synth.getTimbreValue(0, t.parameter), 1.0f);
        } else if (t.effectHost) {
            CIEffect* a = synth.effectHost(synth.rrprog);
            CIEffect* b = synth.effectHost(synth.rrprog + 1);
            // With either effect host missing the star stays where it is, since one of its
            // coordinates would be unknown.
            if (a && b) updateStar(n, a->getValue(t.parameter), 1.0f - b->getValue(t.parameter));
        } else {
            updateStar(n, synth.getTimbreValue(0, t.parameter), 1.0f - synth.getTimbreValue(1, t.parameter));
        }
    }
}

// Compares squared distances, which order the same way as the distances. There is no limit on the
// distance, so a drag that begins anywhere takes hold of some star.
int MainView::nearestStar(QPointF p) const {
    int best = -1;
    double bestDistance = 0;
    for (int n = 0; n < StarHandle::kStars; ++n) {
        const QPointF d = m_star[size_t(n)]->centre() - p;
        const double distance = d.x() * d.x() + d.y() * d.y();
        if (best < 0 || distance < bestDistance) {
            best = n;
            bestDistance = distance;
        }
    }
    return best;
}

// Needs an engine and a valid star number; drag() checks both before calling.
void MainView::writeStar(int number, float x, float y) {
    CEngineMORV& synth = engine()->m_MORV;
    const StarTarget& t = kStarTargets[size_t(number)];
    if (t.onlyA) {
        synth.setTimbreValue(0, t.parameter, x);
    } else if (t.effectHost) {
        if (CIEffect* a = synth.effectHost(synth.rrprog)) a->setValue(t.parameter, x);
        if (CIEffect* b = synth.effectHost(synth.rrprog + 1)) b->setValue(t.parameter, 1.0f - y);
    } else {
        synth.setTimbreValue(0, t.parameter, x);
        synth.setTimbreValue(1, t.parameter, 1.0f - y);
    }
}

// For x = 0.3 and y = 0.2 the host gets 0.3 for A and 0.8 for B, both with the same time, while
// updateXYParam() gets y unflipped.
void MainView::reportStar(int number, float x, float y) {
    CEngine* e = engine();
    EngineViewDelegate* controller = e->viewController;
    if (!controller) return;
    const StarTarget& t = kStarTargets[size_t(number)];
    const uint64_t time = e->hostTime;
    if (m_program == EditorProgram::Plugin) {
        controller->updateParam(t.hostIdA, x, time, 0);
        if (!t.onlyA) controller->updateParam(t.hostIdB, 1.0f - y, time, 0);
    }
    controller->updateXYParam(t.parameter, x, t.onlyA ? 0.0f : y, time, 0);
}

void MainView::drag(GestureState state, QPointF finger) {
    switch (state) {
        case GestureState::Began:
            m_dragStar = nearestStar(finger);
            // Keeps the star from jumping to the finger: a centre at 300 touched at 310 gives -10,
            // so a finger at 320 puts the centre at 310.
            m_dragOffset = m_star[size_t(m_dragStar)]->centre() - finger;
            break;
        case GestureState::Changed: {
            // Only a drag that began on a star moves one, and only on a page with room to
            // move in: a smaller page would turn every position into no number at all.
            if (!star(m_dragStar) || !engine() || spanX() <= 0 || spanY() <= 0) break;
            const QPointF p = finger + m_dragOffset;
            const float x = getXValueFromCenter(p);
            float y = getYValueFromCenter(p);
            if (kStarTargets[size_t(m_dragStar)].onlyA) y = 1.0f;
            writeStar(m_dragStar, x, y);
            reportStar(m_dragStar, x, y);
            updateStar(m_dragStar, x, y);
            break;
        }
        case GestureState::Ended:
        case GestureState::Cancelled:
        case GestureState::Failed:
            // Makes star(m_dragStar) null, so a Changed without a new Began moves nothing.
            m_dragStar = -1;
            break;
        default:
            break;
    }
    setNeedsDisplay();
}

void MainView::drawRect(QPainter&, const QRectF&) {
    // The stars are painted right after the page, each restarting a fade that was stopped.
    update();
}
