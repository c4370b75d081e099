#pragma once
// Touch: one finger on a window, as views and recognisers see it.
//
// A finger keeps its number from the moment it lands until it lifts (the mouse is finger 1;
// a touch screen numbers its fingers from 1 in the order they land). Positions are kept in
// window points; each view converts them into its own.
#include <QPointF>
#include <vector>

namespace morv::ui {

class View;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

struct Touch {
    int finger = 1;
    TouchPhase phase = TouchPhase::Began;
    QPointF windowLocation;
    QPointF previousWindowLocation;
    QPointF startWindowLocation;
    double timestamp = 0.0;
    // The view the finger landed on (nullptr when it landed on nothing that takes touches).
    View* view = nullptr;

    QPointF locationIn(const View* view) const;
    QPointF previousLocationIn(const View* view) const;
};

// The touches of one event that belong to one view.
using Touches = std::vector<const Touch*>;

}  // namespace morv::ui
