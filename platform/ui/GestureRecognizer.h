#pragma once
// Gesture recognisers: tap, long press, pan and pinch over a view's touches.
//
// A recogniser watches the touches that land on its view or inside it. When it recognises
// its gesture it calls its action; while it has recognised, the view's own touches are
// cancelled (cancelsTouchesInView), as a view under a scrolling finger expects.
#include <QPointF>
#include <functional>
#include <vector>

#include "platform/ui/RunLoop.h"
#include "platform/ui/Touch.h"

namespace morv::ui {

class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized };

class GestureRecognizer {
  public:
    using Action = std::function<void(GestureRecognizer&)>;
    explicit GestureRecognizer(Action action) : m_action(std::move(action)) {}
    virtual ~GestureRecognizer();
    GestureRecognizer(const GestureRecognizer&) = delete;
    GestureRecognizer& operator=(const GestureRecognizer&) = delete;

    View* view() const { return m_view; }
    GestureState state() const { return m_state; }
    bool cancelsTouchesInView() const { return m_cancelsTouches; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouches = cancels; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // True while the gesture holds the view's touches (recognised and not yet over).
    bool hasRecognized() const;
    // Asked before the gesture begins; while it answers false the gesture waits (and asks
    // again on the next move), leaving the touch to the view under the finger.
    void setShouldBegin(std::function<bool(const Touch&)> ask) { m_shouldBegin = std::move(ask); }
    bool mayBegin(const Touch& touch) const { return !m_shouldBegin || m_shouldBegin(touch); }
    // Where the gesture is, in the view's points (the first finger's position).
    QPointF locationInView() const;

    // The dispatcher feeds every touch of the view's area through these.
    void touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled(const Touch& touch);
    // After all fingers have lifted, the next gesture starts fresh.
    void resetIfFinished();

  protected:
    virtual void began(const Touch& touch) = 0;
    virtual void moved(const Touch& touch) = 0;
    virtual void ended(const Touch& touch) = 0;
    virtual void cancelled(const Touch& touch);
    void setState(GestureState state);
    const std::vector<Touch>& fingers() const { return m_fingers; }
    static constexpr double kSlop = 10.0;  // points a finger may wander and still tap or hold

  private:
    friend class View;
    void attach(View* view) { m_view = view; }
    View* m_view = nullptr;
    Action m_action;
    std::function<bool(const Touch&)> m_shouldBegin;
    GestureState m_state = GestureState::Possible;
    bool m_cancelsTouches = true;
    bool m_enabled = true;
    std::vector<Touch> m_fingers;  // the fingers now down, last known positions
};

// One finger that lands and lifts without wandering, within half a second.
class TapGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    static constexpr double kMaxDuration = 0.5;

  protected:
    void began(const Touch& touch) override;
    void moved(const Touch& touch) override;
    void ended(const Touch& touch) override;

  private:
    double m_start = 0.0;
};

// One finger held still for minimumPressDuration: Began, then Changed while it moves and
// Ended when it lifts.
class LongPressGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    ~LongPressGestureRecognizer() override;
    double minimumPressDuration = 0.5;

  protected:
    void began(const Touch& touch) override;
    void moved(const Touch& touch) override;
    void ended(const Touch& touch) override;
    void cancelled(const Touch& touch) override;

  private:
    void stopTimer();
    RunLoop::Token m_timer = 0;
    QPointF m_start;
};

// A finger that moves: Began once it has wandered past the slop, Changed as it goes, Ended
// when it lifts. translation() is the way travelled from where it landed.
class PanGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    QPointF translation() const { return m_translation; }

  protected:
    void began(const Touch& touch) override;
    void moved(const Touch& touch) override;
    void ended(const Touch& touch) override;

  private:
    int m_finger = 0;
    QPointF m_start;
    QPointF m_translation;
};

// Two fingers: scale() is their distance over the distance they started at.
class PinchGestureRecognizer : public GestureRecognizer {
  public:
    using GestureRecognizer::GestureRecognizer;
    double scale() const { return m_scale; }

  protected:
    void began(const Touch& touch) override;
    void moved(const Touch& touch) override;
    void ended(const Touch& touch) override;

  private:
    double spread() const;
    double m_startSpread = 0.0;
    double m_scale = 1.0;
};

}  // namespace morv::ui
