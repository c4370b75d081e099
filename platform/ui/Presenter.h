#pragma once
// Presenter: what shows the editor's popovers, form sheets and alerts on behalf of the
// program that hosts the editor.
//
// The app's main window controller and the plugin's view controller each implement it (most
// simply by keeping a WidgetPresenter over their canvas); editor code reaches it through the
// engine's view controller and never cares which program it runs in. Presentations stack:
// dismiss() closes the one on top. Tests implement it with a recorder.
#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace morv::ui {

class NavigationStack;
class View;

// The sides of the source rectangle a popover's arrow may point from (where the arrow is,
// not where the popover goes: "up" puts the popover below the source).
enum PopoverArrow : unsigned {
    kArrowUp = 1,
    kArrowDown = 2,
    kArrowLeft = 4,
    kArrowRight = 8,
    kArrowAny = 15,
};

struct PopoverAnchor {
    // The rectangle the popover points at, in the source view's own points.
    View* sourceView = nullptr;
    QRectF sourceRect;
    unsigned arrows = kArrowAny;
    // Views that keep taking touches while the popover shows; a touch anywhere else outside
    // the popover closes it.
    std::vector<View*> passthroughViews;
    // Called once when the popover closes, whoever closed it.
    std::function<void()> dismissed;
};

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    QString title;
    AlertActionStyle style = AlertActionStyle::Default;
    // Runs after the alert has closed.
    std::function<void()> handler;
};

struct Alert {
    QString title;
    QString message;
    std::vector<AlertAction> actions;
};

class Presenter {
  public:
    virtual ~Presenter() = default;

    // Shows the stack in a popover next to the anchor. The content always fills its
    // popover, whatever frame it was given; its size is the stack's preferred content size,
    // kept inside the window.
    virtual void presentPopover(std::unique_ptr<NavigationStack> content, PopoverAnchor anchor) = 0;
    // Shows the stack centred over the dimmed window; only the stack's own buttons close it.
    virtual void presentFormSheet(std::unique_ptr<NavigationStack> content,
                                  std::function<void()> dismissed = {}) = 0;
    // Shows the alert centred over the dimmed window; each button closes it, then runs its
    // handler.
    virtual void presentAlert(Alert alert) = 0;
    // Closes the presentation on top (nothing when none shows).
    virtual void dismiss() = 0;
    virtual bool isPresenting() const = 0;
};

}  // namespace morv::ui
