/*
 * Shows popovers, form sheets and alerts as child widgets stacked over the canvas's window. Each
 * present call builds a root widget, wraps it in a Layer and pushes it, so the last layer is the
 * one on top; dismiss() takes that one off again and then runs its callback. Popovers get their
 * place from placePopover(), both when they open and when their content asks for another size. An
 * event filter on the canvas sees presses before the canvas does and uses them to close a popover
 * on top. Qt's parent links own the widgets, and the layers hold only guarded pointers to them.
 */
#include "platform/ui/WidgetPresenter.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTouchEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/ui/Canvas.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetStyle.h"

namespace morv::ui {

using namespace widget_style;

namespace {
// The popover's panel: a rounded box with an arrow towards its source. Its content fills the
// box whatever geometry the content had before.
class PopoverFrame : public QWidget {
  public:
    // Takes over `content` as a child, so deleting the frame deletes the content too. The minimum
    // size is cleared because the layout would otherwise refuse to shrink the content to the place
    // it was given.
    PopoverFrame(QWidget* parent, const WidgetPresenter::Placement& where, QWidget* content)
        : QWidget(parent) {
        m_layout = new QVBoxLayout(this);
        m_layout->setSpacing(0);
        content->setParent(this);
        content->setMinimumSize(0, 0);
        m_layout->addWidget(content);
        setAttribute(Qt::WA_TranslucentBackground);
        place(where);
    }

    // Grows the content rectangle by the arrow's depth on the arrow's side and reserves the same
    // strip as a layout margin, so the content keeps exactly the rectangle that was computed.
    // Content at (19, 82) sized 200 x 300 with the arrow up gives a frame at (19, 70) sized 200 x
    // 312. Can be called again at any time to move the popover.
    void place(const WidgetPresenter::Placement& where) {
        const int a = WidgetPresenter::kArrowSize;
        QRect frame = where.content;
        QMargins margins;
        switch (where.arrow) {
            case kArrowUp:
                frame.setTop(frame.top() - a);
                margins.setTop(a);
                break;
            case kArrowDown:
                frame.setBottom(frame.bottom() + a);
                margins.setBottom(a);
                break;
            case kArrowLeft:
                frame.setLeft(frame.left() - a);
                margins.setLeft(a);
                break;
            default:
                frame.setRight(frame.right() + a);
                margins.setRight(a);
                break;
        }
        m_layout->setContentsMargins(margins);
        setGeometry(frame);
        m_arrow = where.arrow;
        // The tip arrives in window coordinates but is painted in the frame's own: (119, 70) in
        // the frame above becomes (100, 0).
        m_tip = where.tip - frame.topLeft();
        // Asked for explicitly, since the arrow can change while the geometry stays the same, and
        // then setGeometry alone would not repaint.
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const int a = WidgetPresenter::kArrowSize;
        QRectF box = rect();
        QPolygonF arrow;
        const QPointF t = m_tip;
        switch (m_arrow) {
            case kArrowUp:
                box.setTop(a);
                // The arrow's base reaches one pixel into the box, so the two shapes overlap
                // instead of merely touching. The other sides do the same.
                arrow << QPointF(t.x() - a, a + 1) << QPointF(t.x(), 0) << QPointF(t.x() + a, a + 1);
                break;
            case kArrowDown:
                box.setBottom(height() - a);
                arrow << QPointF(t.x() - a, box.bottom() - 1) << QPointF(t.x(), height())
                      << QPointF(t.x() + a, box.bottom() - 1);
                break;
            case kArrowLeft:
                box.setLeft(a);
                arrow << QPointF(a + 1, t.y() - a) << QPointF(0, t.y()) << QPointF(a + 1, t.y() + a);
                break;
            default:
                box.setRight(width() - a);
                arrow << QPointF(box.right() - 1, t.y() - a) << QPointF(width(), t.y())
                      << QPointF(box.right() - 1, t.y() + a);
                break;
        }
        QPainterPath path;
        const double r = WidgetPresenter::kCornerRadius;
        path.addRoundedRect(box, r, r);
        path.addPolygon(arrow);
        path = path.simplified();
        p.fillPath(path, panelBackground());
        p.strokePath(path, QPen(separator(), 1));
    }

  private:
    QVBoxLayout* m_layout;
    PopoverArrow m_arrow = kArrowUp;
    QPoint m_tip;
};

// The dimmed layer under a form sheet or an alert: it takes every click.
class DimLayer : public QWidget {
  public:
    explicit DimLayer(QWidget* parent) : QWidget(parent) { setGeometry(parent->rect()); }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, 100)); }
    // Accepting the event stops Qt from passing it on to the parent, which is the window
    // underneath.
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
};

class AlertBox : public QWidget {
  public:
    // The corners outside the rounded box are left unpainted, and the dimmed layer shows through
    // them.
    explicit AlertBox(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 13, 13);
        p.fillPath(path, QColor(248, 248, 248));
    }
};

QLabel* alertLabel(const QString& text, const QString& font, double size, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(widgetFont(font, size));
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: black;"));
    label->setContentsMargins(16, 0, 16, 0);
    return label;
}
}  // namespace

// Watches the canvas for the start of a mouse press or a touch. Returning true uses the event up,
// so the press that closes a popover does not also act on the view below it; returning false lets
// the canvas handle it as usual.
class WidgetPresenter::ClickFilter : public QObject {
  public:
    explicit ClickFilter(WidgetPresenter& presenter) : m_presenter(presenter) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        QPointF at;
        // For a touch only the first point decides; later events of the same gesture pass through.
        if (event->type() == QEvent::MouseButtonPress)
            at = static_cast<QMouseEvent*>(event)->position();
        else if (event->type() == QEvent::TouchBegin && !static_cast<QTouchEvent*>(event)->points().isEmpty())
            at = static_cast<QTouchEvent*>(event)->points().front().position();
        else
            return false;
        if (!m_presenter.pressClosesPopover(at)) return false;
        m_presenter.dismiss();
        return true;
    }

  private:
    WidgetPresenter& m_presenter;
};

WidgetPresenter::WidgetPresenter(Canvas& canvas) : m_canvas(canvas), m_filter(new ClickFilter(*this)) {
    m_canvas.installEventFilter(m_filter);
}

// The filter goes first, so no press can reach a presenter that is half gone. A root the window
// has already deleted reads as null, and deleting null does nothing. The layers' dismissed
// callbacks are not run here.
WidgetPresenter::~WidgetPresenter() {
    m_canvas.removeEventFilter(m_filter);
    delete m_filter;
    for (Layer& layer : m_layers) delete layer.root.data();
}

QWidget& WidgetPresenter::window() const {
    return *m_canvas.window();
}

QWidget* WidgetPresenter::topPanel() const {
    return m_layers.empty() ? nullptr : m_layers.back().panel.data();
}

// Plain arithmetic on window coordinates, with no widget involved. In a 400 x 600 window, an
// anchor at (100, 50) sized 40 x 20 leaves 512 below and 32 above. Content of 200 x 300 with every
// side allowed therefore goes below, at (19, 82), with the tip at (119, 70), just under the
// anchor.
WidgetPresenter::Placement WidgetPresenter::placePopover(QSize size, QRect anchor, unsigned arrows,
                                                         QSize window) {
    const int a = kArrowSize, m = kMargin;
    // QRect::bottom() and right() name the last pixel inside the rectangle (69 for a top of 50 and
    // a height of 20), hence the extra 1 here and the + 1 further down.
    const int below = window.height() - anchor.bottom() - 1 - a - m;
    const int above = anchor.top() - a - m;
    const int right = window.width() - anchor.right() - 1 - a - m;
    const int left = anchor.left() - a - m;
    struct Option {
        PopoverArrow arrow;
        int room;
        bool vertical;
    };
    const Option options[] = {{kArrowUp, below, true},
                              {kArrowDown, above, true},
                              {kArrowLeft, right, false},
                              {kArrowRight, left, false}};
    // The first allowed side where the whole content fits, else the allowed side with most room.
    const Option* chosen = nullptr;
    // The order of the options is the order of preference. Only the axis pointing away from the
    // anchor is compared, as the other one is limited by the window, not by the side.
    for (const Option& o : options) {
        if (!(arrows & o.arrow)) continue;
        const int need = o.vertical ? size.height() : size.width();
        if (o.room >= need) {
            chosen = &o;
            break;
        }
        // Strictly greater, so of two sides with equal room the earlier one stays.
        if (!chosen || o.room > chosen->room) chosen = &o;
    }
    // Reached only when `arrows` names none of the four sides; the popover then goes below.
    if (!chosen) chosen = &options[0];

    Placement place;
    place.arrow = chosen->arrow;
    // Content too large for its place is shrunk: along the arrow's axis to the room on that side,
    // across it to the window less both margins. A height of 700 with 512 of room becomes 512. The
    // lower limit of 1 keeps the rectangle valid in a tiny window.
    const int w =
        std::max(1, std::min(size.width(), chosen->vertical ? window.width() - 2 * m : chosen->room));
    const int h =
        std::max(1, std::min(size.height(), chosen->vertical ? chosen->room : window.height() - 2 * m));
    const QPoint c = anchor.center();
    if (chosen->vertical) {
        // Centred on the anchor, then pushed back inside the margins: an anchor centre at 390 with
        // a width of 200 asks for 290 and gets 194 in a 400 wide window. The inner max keeps the
        // upper bound from falling below the lower one, which std::clamp does not allow.
        const int x = std::clamp(c.x() - w / 2, m, std::max(m, window.width() - m - w));
        const int y = chosen->arrow == kArrowUp ? anchor.bottom() + 1 + a : anchor.top() - a - h;
        place.content = QRect(x, std::max(m, y), w, h);
        const int tipX = std::clamp(c.x(), x + kCornerRadius + a, x + w - kCornerRadius - a);
        place.tip = QPoint(
            tipX, chosen->arrow == kArrowUp ? place.content.top() - a : place.content.bottom() + 1 + a);
    } else {
        const int y = std::clamp(c.y() - h / 2, m, std::max(m, window.height() - m - h));
        const int x = chosen->arrow == kArrowLeft ? anchor.right() + 1 + a : anchor.left() - a - w;
        place.content = QRect(std::max(m, x), y, w, h);
        const int tipY = std::clamp(c.y(), y + kCornerRadius + a, y + h - kCornerRadius - a);
        place.tip = QPoint(
            chosen->arrow == kArrowLeft ? place.content.left() - a : place.content.right() + 1 + a, tipY);
    }
    return place;
}

// Expects a live root. A child added to a window that is already visible stays hidden until it is
// shown, and raising it keeps the order on screen equal to the order in m_layers.
void WidgetPresenter::push(Layer layer) {
    layer.root->show();
    layer.root->raise();
    m_layers.push_back(std::move(layer));
}

void WidgetPresenter::presentPopover(std::unique_ptr<NavigationStack> content, PopoverAnchor anchor) {
    if (!content) return;
    // Without a source view this stays a null rectangle, and the popover is placed as if its
    // anchor were an empty one at the window's top left corner.
    QRect source;
    if (anchor.sourceView) {
        const QRectF inCanvas = anchor.sourceView->convertRectToWindow(anchor.sourceRect);
        // Two steps, from the view to the canvas and from the canvas to the window, because the
        // popover is a child of the window and the canvas may sit anywhere inside it.
        source = QRect(m_canvas.mapTo(&window(), inCanvas.topLeft().toPoint()), inCanvas.size().toSize());
    }
    const Placement place = placePopover(content->preferredSize(), source, anchor.arrows, window().size());
    content->setDismissHandler([this] { dismiss(); });
    // Kept as a plain pointer because the next line releases ownership to the frame, and the
    // resize handler still has to be set.
    NavigationStack* stack = content.get();
    auto* frame = new PopoverFrame(&window(), place, content.release());
    // A page pushed or popped asks for its own size; the popover follows, at the same source.
    stack->setResizeHandler([this, frame, source, arrows = anchor.arrows](QSize size) {
        // Uses the source rectangle captured at presentation, so the source view is not touched
        // again, but reads the window's size afresh. The frame can be captured as a bare pointer
        // because it is the stack's parent and owns it.
        frame->place(placePopover(size, source, arrows, window().size()));
    });
    Layer layer;
    layer.root = frame;
    layer.panel = frame;
    layer.popover = true;
    layer.passthrough = anchor.passthroughViews;
    // Each serial is stored at the same index as its view, so that pressClosesPopover() can check
    // whether the view still exists before it uses the pointer.
    for (View* v : layer.passthrough) layer.passthroughSerials.push_back(viewSerial(v));
    layer.dismissed = std::move(anchor.dismissed);
    push(std::move(layer));
}

void WidgetPresenter::presentFormSheet(std::unique_ptr<NavigationStack> content,
                                       std::function<void()> dismissed) {
    if (!content) return;
    auto* dim = new DimLayer(&window());
    // A margin on both sides: a 500 x 800 window leaves 488 x 788, so the sheet becomes 488 x 620
    // and is centred at (6, 90).
    const QSize room = window().size() - QSize(2 * kMargin, 2 * kMargin);
    const QSize size(std::min(kFormSheetWidth, room.width()), std::min(kFormSheetHeight, room.height()));
    content->setDismissHandler([this] { dismiss(); });
    NavigationStack* sheet = content.release();
    sheet->setParent(dim);
    sheet->setMinimumSize(0, 0);
    sheet->setGeometry(
        QRect(QPoint((dim->width() - size.width()) / 2, (dim->height() - size.height()) / 2), size));
    Layer layer;
    // The dimmed layer is the root because it owns the sheet; deleting it removes both.
    layer.root = dim;
    layer.panel = sheet;
    layer.dismissed = std::move(dismissed);
    push(std::move(layer));
}

void WidgetPresenter::presentAlert(Alert alert) {
    auto* dim = new DimLayer(&window());
    auto* box = new AlertBox(dim);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 20, 0, 0);
    layout->setSpacing(4);
    if (!alert.title.isEmpty())
        layout->addWidget(alertLabel(alert.title, QStringLiteral("Helvetica-Bold"), 17, box));
    QLabel* message = nullptr;
    if (!alert.message.isEmpty()) {
        message = alertLabel(alert.message, QStringLiteral("Helvetica"), 13, box);
        layout->addWidget(message);
    }
    layout->addSpacing(16);

    auto* buttons = new QWidget(box);
    // Two actions sit side by side, more stack up.
    QBoxLayout* row = alert.actions.size() == 2 ? static_cast<QBoxLayout*>(new QHBoxLayout(buttons))
                                                : static_cast<QBoxLayout*>(new QVBoxLayout(buttons));
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const bool sideBySide = alert.actions.size() == 2;
    for (AlertAction& action : alert.actions) {
        const bool second = sideBySide && &action != &alert.actions.front();
        auto* b = new QPushButton(action.title, buttons);
        b->setFlat(true);
        b->setFixedHeight(44);
        const bool cancel = action.style == AlertActionStyle::Cancel;
        b->setFont(widgetFont(cancel ? QStringLiteral("Helvetica-Bold") : QStringLiteral("Helvetica"), 17));
        const QColor colour = action.style == AlertActionStyle::Destructive ? destructive() : tint();
        b->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; border-top: 1px solid %2; %3 }")
                .arg(colour.name(), separator().name(),
                     second ? QStringLiteral("border-left: 1px solid %1;").arg(separator().name())
                            : QString()));
        // Closes the alert before the handler runs, so a handler that presents something new does
        // not have it closed at once. The button and this captured handler outlive the dismiss()
        // call, because the alert is deleted later, from the event loop.
        QObject::connect(b, &QPushButton::clicked, b, [this, handler = action.handler] {
            dismiss();
            if (handler) handler();
        });
        row->addWidget(b);
    }
    layout->addWidget(buttons);
    box->setFixedWidth(kAlertWidth);
    // As tall as its wrapped text at the alert's width: adjustSize would take the labels' height
    // hints for text on one long line, and a message of several lines was cut at both ends.
    int height =
        layout->hasHeightForWidth() ? layout->totalHeightForWidth(kAlertWidth) : box->sizeHint().height();
    // A message taller than the window has room for scrolls, so that the box and its buttons
    // stay inside the window (they were pushed out of it, out of reach).
    const int room = std::max(1, dim->height() - 2 * kMargin);
    // Only the message gives way; title and buttons keep their height. With a height of 900, room
    // for 588 and a message of 700, the scroll area gets 700 - 312 = 388, and the remaining 200
    // bring the box to exactly 588.
    if (height > room && message) {
        const int messageHeight = message->heightForWidth(kAlertWidth);
        auto* scroll = new QScrollArea(box);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidgetResizable(true);
        scroll->setStyleSheet(
            QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
        // replaceWidget hands back the old layout item, which the caller must delete; the label
        // itself survives. This has to come before setWidget, which gives the label a new parent
        // and so takes it out of this layout.
        delete layout->replaceWidget(message, scroll);
        scroll->setWidget(message);
        scroll->setFixedHeight(std::max(1, messageHeight - (height - room)));
        height = room;
    }
    box->resize(kAlertWidth, height);
    box->move((dim->width() - box->width()) / 2, (dim->height() - box->height()) / 2);

    Layer layer;
    layer.root = dim;
    layer.panel = box;
    push(std::move(layer));
}

// Closes only the layer on top, whichever kind it is, and does nothing when there is none. The
// layer is moved out of the stack first, so the callback at the end already sees the new state and
// may present again.
void WidgetPresenter::dismiss() {
    if (m_layers.empty()) return;
    Layer layer = std::move(m_layers.back());
    m_layers.pop_back();
    // Null if the window has already deleted the widget; the callback below runs all the same.
    if (layer.root) {
        layer.root->hide();
        // The click that closes it may come from inside it.
        layer.root->deleteLater();
    }
    if (layer.dismissed) layer.dismissed();
}

// Takes a point in canvas coordinates, the same space convertRectToWindow() answers in here. A
// sheet or an alert on top makes it false, even with a popover further down the stack.
bool WidgetPresenter::pressClosesPopover(QPointF canvasPoint) const {
    if (m_layers.empty() || !m_layers.back().popover) return false;
    const Layer& top = m_layers.back();
    for (size_t i = 0; i < top.passthrough.size(); ++i) {
        View* v = top.passthrough[i];
        // A view that has gone since the popover opened no longer lets presses through, and its
        // pointer is not followed.
        if (!viewIsAlive(v, top.passthroughSerials[i])) continue;
        if (v->convertRectToWindow(v->bounds()).contains(canvasPoint)) return false;
    }
    return true;
}

}  // namespace morv::ui
