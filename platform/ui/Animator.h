#pragma once
// Animator: frame and alpha animations of views, stepped by the run loop.
//
// An animation moves a view's frame and/or alpha from where they are to a target over a
// duration (linear or ease-in-out) and then calls its completion with true. A new animation
// of the same property of the same view takes over; the one it replaces completes with
// false. A view that goes takes its animations along without calling their completions.
#include <QRectF>
#include <functional>
#include <optional>
#include <vector>

namespace morv::ui {

class RunLoop;
class View;

enum class Curve { Linear, EaseInOut, EaseIn };

struct AnimationTarget {
    std::optional<QRectF> frame;
    std::optional<float> alpha;
};

class Animator {
  public:
    explicit Animator(RunLoop& loop) : m_loop(loop) {}

    void animate(View& view, double duration, AnimationTarget target,
                 std::function<void(bool)> completion = {}, Curve curve = Curve::EaseInOut);
    bool active() const { return !m_animations.empty(); }
    bool isAnimating(const View& view) const;

    void step(double now);
    void forgetOwner(const void* owner);

  private:
    struct Animation {
        View* view;
        double start;
        double duration;
        Curve curve;
        QRectF fromFrame, toFrame;
        float fromAlpha, toAlpha;
        bool frame, alpha;
        std::function<void(bool)> completion;
    };
    RunLoop& m_loop;
    std::vector<Animation> m_animations;
};

}  // namespace morv::ui
