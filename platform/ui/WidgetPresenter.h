#pragma once
// WidgetPresenter: the Presenter of a window that shows its views on a canvas.
//
// Every presentation is a child widget of the canvas's own window, never a window of its
// own, so a popover lands where it points both in the app's window and inside a plugin
// window that a host embeds (where the window system would place a separate popup window
// relative to the host, not to the plugin). A popover sits next to its anchor and is kept
// inside the window; a tap on the canvas outside it closes it unless the tap lands on one of
// its pass-through views, which then gets the tap as usual. Form sheets and alerts dim the
// window and take every click until they close.
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>
#include <vector>

#include "platform/ui/Presenter.h"

class QWidget;

namespace morv::ui {

class Canvas;

class WidgetPresenter : public Presenter {
  public:
    static constexpr int kArrowSize = 12;
    static constexpr int kMargin = 6;
    static constexpr int kCornerRadius = 10;
    static constexpr int kFormSheetWidth = 540;
    static constexpr int kFormSheetHeight = 620;
    static constexpr int kAlertWidth = 270;

    // `canvas` shows the views that popovers point at; the presenter must not outlive it.
    explicit WidgetPresenter(Canvas& canvas);
    ~WidgetPresenter() override;
    WidgetPresenter(const WidgetPresenter&) = delete;
    WidgetPresenter& operator=(const WidgetPresenter&) = delete;

    void presentPopover(std::unique_ptr<NavigationStack> content, PopoverAnchor anchor) override;
    void presentFormSheet(std::unique_ptr<NavigationStack> content, std::function<void()> dismissed = {}) override;
    void presentAlert(Alert alert) override;
    void dismiss() override;
    bool isPresenting() const override { return !m_layers.empty(); }

    // The widget of the presentation on top (the popover's or sheet's frame, the alert's
    // box), in the window's coordinates; nullptr when none shows.
    QWidget* topPanel() const;
    // Where a popover goes, in window coordinates: the rectangle of its content (of `size`
    // at most, kept inside the window), the side its arrow takes and the arrow's tip.
    struct Placement {
        QRect content;
        PopoverArrow arrow = kArrowUp;
        QPoint tip;
    };
    static Placement placePopover(QSize size, QRect anchor, unsigned arrows, QSize window);

  private:
    struct Layer {
        QPointer<QWidget> root;   // what goes when the layer closes
        QPointer<QWidget> panel;  // the visible panel
        bool popover = false;
        std::vector<View*> passthrough;
        std::vector<uint64_t> passthroughSerials;
        std::function<void()> dismissed;
    };
    class ClickFilter;
    QWidget& window() const;
    void push(Layer layer);
    // Whether a press at a canvas point should close the popover on top.
    bool pressClosesPopover(QPointF canvasPoint) const;

    Canvas& m_canvas;
    std::vector<Layer> m_layers;
    ClickFilter* m_filter;
};

}  // namespace morv::ui
