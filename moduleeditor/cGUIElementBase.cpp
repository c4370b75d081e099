/*
 * Builds the control view of each panel element and keeps it placed on the page. A subclass
 * constructor makes its view and passes it to adopt(), which hands ownership to the page and
 * leaves the element a raw pointer with a serial. On layout the owning panel calls place(), which
 * picks frame and alpha and leaves the move to moveTo(), at once the first time and animated
 * later. The detail background goes through placeBackground() instead, but shares moveTo() and its
 * remembered target.
 */
#include "moduleeditor/cGUIElementBase.h"

#include <QPainter>

#include "editor/GUIOscilloscope.h"
#include "moduleeditor/GUIButton.h"
#include "moduleeditor/GUIKnob.h"
#include "moduleeditor/GUIRadioButtons.h"
#include "moduleeditor/GUISlider.h"
#include "moduleeditor/GUIValueButton.h"
#include "moduleeditor/PanelDecorations.h"
#include "moduleeditor/PanelViewFactories.h"
#include "moduleeditor/cGUIModulBase.h"

using morv::ui::View;

cGUIElementBase::cGUIElementBase(View* page, cGUIModulBase* panel, int id, int id2, const QRectF& frame,
                                 int onlyUnfolded)
    : module(panel),
      parameter(id),
      parameter2(id2),
      frameFolded(frame),
      frameUnfolded(frame),
      unfoldedOnly(onlyUnfolded),
      parentView(page) {}

// The page owns the view and may have destroyed it before this element goes, so the liveness check
// has to come before superview() reads through the pointer. A view made without a page is freed by
// m_ownView after this body.
cGUIElementBase::~cGUIElementBase() {
    // The view leaves the page with its element (its MIDI binding and animations go with it).
    if (view && morv::ui::viewIsAlive(view, m_viewSerial) && view->superview()) view->removeFromSuperview();
}

void cGUIElementBase::adopt(std::unique_ptr<RootView> control, bool visible) {
    if (!control) return;
    control->setHidden(!visible);
    // Remembers whether the control takes touches by itself, because place() overwrites the flag
    // and must not switch touch on for a control that came without it.
    m_interactive = control->isUserInteractionEnabled();
    // The raw pointer and the serial are taken before the move below leaves control empty.
    view = control.get();
    m_viewSerial = morv::ui::viewSerial(view);
    if (parentView)
        parentView->addSubview(std::move(control));
    else
        m_ownView = std::move(control);  // no page: the element keeps its view itself
}

void cGUIElementBase::drawOutline(QPainter& painter, double dx, double dy) {
    painter.save();
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 1), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(frameFolded.translated(dx, dy));
    painter.restore();
}

void cGUIElementBase::moveTo(const QRectF& target, float alpha, bool immediate) {
    if (!view) return;
    if (immediate) {
        view->setFrame(target);
        view->setAlpha(alpha);
    } else if (target != m_targetFrame || alpha != m_targetAlpha) {
        // The completion captures the view and not this, so it does not touch the element, which
        // may be gone by the time the fade ends.
        RootView* v = view;
        // A view that has faded out is hidden, so it neither draws nor takes a touch; the
        // completion dies with the view, and a newer placement interrupts it (false).
        view->animate(cGUIModulBase::kPlaceSeconds, {target, alpha}, [v, alpha](bool finished) {
            if (finished && alpha == 0) v->setHidden(true);
        });
    }
    // Recorded for immediate moves too, so the next layout with the same frame and alpha starts no
    // animation. The initial alpha of -1 matches neither 0 nor 1, so a first call is not mistaken
    // for a repeat.
    m_targetFrame = target;
    m_targetAlpha = alpha;
}

// Places but does not unhide: the panel clears the hidden flag before calling, or a control
// adopted hidden would stay out of sight.
void cGUIElementBase::place(bool hidden, bool folded, float x) {
    if (!view) return;
    // A folded frame at x 36 in a panel laid out at x 200 gives a target at x 236.
    const QRectF target = (folded ? frameFolded : frameUnfolded).translated(double(x), 0);
    const float alpha = hidden ? 0.0f : 1.0f;
    view->setUserInteractionEnabled(m_interactive && !hidden);
    // The control has not been laid out yet, so it appears in place instead of sliding in from the
    // frame it was built with.
    if (firstPlacement) {
        moveTo(target, alpha, true);
        // An immediate move runs no completion, so the hiding that a finished fade would do
        // happens here.
        if (hidden) view->setHidden(true);
        firstPlacement = false;
        return;
    }
    moveTo(target, alpha, false);
}

// ---------------------------------------------------------------- kinds

cGUIElementHeader::cGUIElementHeader(View* page, cGUIModulBase* panel, const QString& title,
                                     const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, panel, 0, 0, frame, onlyUnfolded), text(title) {
    adopt(std::make_unique<GUIHeader>(frame, panel, title));
}

cGUIElementValueButton::cGUIElementValueButton(View* page, int id, const QStringList& buttonLabels,
                                               const std::vector<int>& buttonValues, const QRectF& frame,
                                               int onlyUnfolded)
    : cGUIElementBase(page, nullptr, id, 0, frame, onlyUnfolded), labels(buttonLabels), values(buttonValues) {
    adopt(std::make_unique<GUIValueButton>(id, frame, labels, values));
}

cGUIElementKnob::cGUIElementKnob(View* page, int id, bool bipolar, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, id, bipolar ? 1 : 0, frame, onlyUnfolded) {
    // The polarity also stays readable on the element, as 1 or 0 in parameter2.
    adopt(std::make_unique<GUIKnob>(id, frame, bipolar));
}

cGUIElementPButton::cGUIElementPButton(View* page, int id, const QString& buttonLabel, const QRectF& frame,
                                       int onlyUnfolded)
    : cGUIElementBase(page, nullptr, id, 0, frame, onlyUnfolded), label(buttonLabel) {
    adopt(std::make_unique<GUIButton>(id, frame, label));
}

cGUIElementSlider::cGUIElementSlider(View* page, int id, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, id, 0, frame, onlyUnfolded) {
    adopt(std::make_unique<GUISlider>(id, frame));
}

cGUIElementMenu::cGUIElementMenu(View* page, cGUIModulBase* panel, int id, const QRectF& frame,
                                 int onlyUnfolded)
    : cGUIElementBase(page, panel, id, 0, frame, onlyUnfolded) {
    adopt(makeSelectionView(id, panel, frame));
}

cGUIElementDetailBackground::cGUIElementDetailBackground(View* page, cGUIModulBase* panel,
                                                         const QString& name, const QRectF& frame,
                                                         int onlyUnfolded)
    : cGUIElementBase(page, panel, 0, 0, frame, onlyUnfolded), text(name) {
    adopt(std::make_unique<GUIDetailBackground>(frame, panel, name), true);
}

void cGUIElementDetailBackground::placeBackground(bool collapse, float width, float x) {
    if (!view) return;
    const QRectF now = view->frame();
    // A narrow target, such as the width 1 that a closing dialog passes, first moves the left edge
    // to x at the old width. With x 118 and an old width of 180, the view then shrinks from 180 to
    // 1 with its left edge held at 118.
    if (width <= 2) view->setFrame(QRectF(double(x), now.y(), now.width(), now.height()));
    moveTo(QRectF(double(x), now.y(), double(width), now.height()), collapse ? 0.0f : 1.0f, false);
}

void cGUIElementDetailBackground::setColour(const QColor& colour) {
    if (view && view->backgroundColor() != colour) view->setBackgroundColor(colour);
}

cGUIElementLine::cGUIElementLine(View* page, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, 0, 0, frame, onlyUnfolded) {
    adopt(std::make_unique<GUILine>(frame));
}

cGUIElementWave::cGUIElementWave(View* page, cGUIModulBase* panel, int id, const QRectF& frame,
                                 int onlyUnfolded)
    : cGUIElementBase(page, panel, id, 0, frame, onlyUnfolded) {
    adopt(makeWaveView(id, panel, frame));
}

cGUIElementButton::cGUIElementButton(View* page, int commandNumber, const QString& buttonLabel,
                                     const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, 0, 0, frame, onlyUnfolded), command(commandNumber), label(buttonLabel) {
    // The command number is kept in command while parameter stays 0, so elementForParameter() does
    // not see it.
    adopt(GUIButton::commandButton(command, frame, label));
}

cGUIElementWavetable::cGUIElementWavetable(View* page, cGUIModulBase* panel, int oscillator,
                                           const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, panel, oscillator, 0, frame, onlyUnfolded) {
    // parameter holds the oscillator number here, and elementForParameter() compares it like any
    // other id.
    adopt(makeWavetableView(oscillator, panel, frame));
}

cGUIElementSpectrum::cGUIElementSpectrum(View* page, int index, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, index, 0, frame, onlyUnfolded) {
    // The index is only stored in parameter; the view is made from the frame alone.
    adopt(makeSpectrumView(frame));
}

cGUIElementShape::cGUIElementShape(View* page, cGUIModulBase* panel, int id, const QRectF& frame,
                                   int onlyUnfolded)
    : cGUIElementBase(page, panel, id, 0, frame, onlyUnfolded) {
    adopt(makeShapeView(id, panel, frame));
}

cGUIElementOscilloscope::cGUIElementOscilloscope(View* page, cGUIModulBase* panel, int line, int line2,
                                                 const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, panel, line, line2, frame, onlyUnfolded) {
    // A line2 of 0 or below means no second trace: lines (2, 0) make a one-line scope and (2, 3) a
    // two-line one.
    if (line2 <= 0)
        adopt(std::make_unique<GUIOscilloscope>(line, nullptr, frame));
    else
        adopt(std::make_unique<GUIOscilloscope>(line, line2, nullptr, frame));
}

cGUIElementRadioButtons::cGUIElementRadioButtons(View* page, cGUIModulBase* panel, int id,
                                                 const QStringList& rowLabels, const QString& columnTitle,
                                                 const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, panel, id, 0, frame, onlyUnfolded), labels(rowLabels), title(columnTitle) {
    adopt(GUIRadioButtons::create(id, panel, frame, labels, title));
    // place() sets the view to these frames, so keeping the requested one would undo the size
    // chosen by create() at the first layout.
    if (view) frameFolded = frameUnfolded = view->frame();
}

cGUIElementHarmonics::cGUIElementHarmonics(View* page, int id, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, id, 0, frame, onlyUnfolded) {
    adopt(makeHarmonicsView(id, frame));
}

cGUIElementText::cGUIElementText(View* page, const QString& caption, const QRectF& frame, int onlyUnfolded)
    : cGUIElementBase(page, nullptr, 0, 0, frame, onlyUnfolded), text(caption) {
    adopt(std::make_unique<GUIText>(caption, frame));
}

cGUIElementMENV::cGUIElementMENV(View* page, cGUIModulBase* panel, int envelope, const QRectF& frame,
                                 int onlyUnfolded)
    : cGUIElementBase(page, panel, envelope, 0, frame, onlyUnfolded) {
    adopt(makeEnvelopeView(envelope, frame));
}
