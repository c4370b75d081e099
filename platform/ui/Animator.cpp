/*
 * Moves view frames and alphas along eased curves. animate records the start values and removes
 * the entries it fully displaces from m_animations; step sets each view to its place for the given
 * time and drops the entries that are done. For each view, at most one entry drives the frame and
 * one the alpha. Both gather completions in a local list and run them after their loops, since a
 * completion may call animate and change the vector.
 */
#include "platform/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/RunLoop.h"
#include "platform/ui/View.h"

namespace morv::ui {

namespace {
// The clamp keeps a late step from overshooting the target. Halfway, x = 0.5 gives 0.5 for Linear
// and EaseInOut but about 0.29 for EaseIn.
double ease(Curve curve, double x) {
    x = std::clamp(x, 0.0, 1.0);
    if (curve == Curve::Linear) return x;
    if (curve == Curve::EaseIn) return 1.0 - std::cos(x * M_PI / 2);
    return 0.5 - 0.5 * std::cos(x * M_PI);
}

QRectF mix(const QRectF& a, const QRectF& b, double f) {
    return {a.x() + (b.x() - a.x()) * f, a.y() + (b.y() - a.y()) * f, a.width() + (b.width() - a.width()) * f,
            a.height() + (b.height() - a.height()) * f};
}
}  // namespace

void Animator::animate(View& view, double duration, AnimationTarget target,
                       std::function<void(bool)> completion, Curve curve) {
    Animation a{&view,
                m_loop.now(),
                std::max(0.0, duration),
                curve,
                view.frame(),
                target.frame.value_or(view.frame()),
                view.alpha(),
                target.alpha.value_or(view.alpha()),
                target.frame.has_value(),
                target.alpha.has_value(),
                std::move(completion)};
    // Properties taken over by the new animation leave the older ones.
    std::vector<std::function<void(bool)>> interrupted;
    for (Animation& old : m_animations) {
        if (old.view != &view) continue;
        // An old entry moving both frame and alpha keeps its fade when only the frame is taken
        // over, and can still complete with true. One left with neither is erased below and
        // completes with false.
        if (a.frame) old.frame = false;
        if (a.alpha) old.alpha = false;
    }
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        if (it->view == &view && !it->frame && !it->alpha) {
            if (it->completion) interrupted.push_back(std::move(it->completion));
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
    m_animations.push_back(std::move(a));
    for (auto& done : interrupted) done(false);
}

bool Animator::isAnimating(const View& view) const {
    return std::any_of(m_animations.begin(), m_animations.end(),
                       [&](const Animation& a) { return a.view == &view; });
}

void Animator::step(double now) {
    std::vector<std::function<void(bool)>> finished;
    for (auto it = m_animations.begin(); it != m_animations.end();) {
        // A zero duration counts as finished, so its target is set on the next step, not inside
        // animate. The time passed in has to be on the clock of m_loop.now().
        const double x = it->duration > 0 ? (now - it->start) / it->duration : 1.0;
        const double f = ease(it->curve, x);
        if (it->frame) it->view->setFrame(mix(it->fromFrame, it->toFrame, f));
        if (it->alpha) it->view->setAlpha(float(it->fromAlpha + (it->toAlpha - it->fromAlpha) * f));
        if (x >= 1.0) {
            if (it->completion) finished.push_back(std::move(it->completion));
            it = m_animations.erase(it);
        } else {
            ++it;
        }
    }
    // Completions run last: they may start new animations.
    for (auto& done : finished) done(true);
}

void Animator::forgetOwner(const void* owner) {
    std::erase_if(m_animations, [&](const Animation& a) { return a.view == owner; });
}

}  // namespace morv::ui
