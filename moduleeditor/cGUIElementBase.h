#pragma once
// cGUIElementBase: one control of a panel. An element makes its control view when it is
// built, adds it to the page hidden, and places it on every layout: at its folded or its
// unfolded frame moved right by the panel's x, shown or faded out. The first placement is
// immediate, later ones animate; a placement whose target has not changed does nothing, so a
// page that redraws without changes re-places nothing.
//
// One subclass per kind of control; each stores what its control is made from.
#include <QColor>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <vector>

class QPainter;
class RootView;
class cGUIModulBase;
namespace morv::ui {
class View;
}

class cGUIElementBase {
  public:
    virtual ~cGUIElementBase();
    cGUIElementBase(const cGUIElementBase&) = delete;
    cGUIElementBase& operator=(const cGUIElementBase&) = delete;

    virtual void update(int /*what*/) {}
    // Strokes the folded frame, moved by (dx, dy), as a black outline.
    virtual void drawOutline(QPainter& painter, double dx, double dy);
    // Puts the view at its frame for the fold state, x points right; a hidden element fades to
    // alpha 0, takes no touches meanwhile and is hidden once the fade is over.
    virtual void place(bool hidden, bool folded, float x);

    cGUIModulBase* module = nullptr;
    int parameter = 0;
    int parameter2 = 0;
    QRectF frameFolded;
    QRectF frameUnfolded;
    bool disabled = false;
    int unfoldedOnly = 0;
    morv::ui::View* parentView = nullptr;
    RootView* view = nullptr;
    bool firstPlacement = true;

  protected:
    cGUIElementBase(morv::ui::View* page, cGUIModulBase* panel, int parameter, int parameter2,
                    const QRectF& frame, int unfoldedOnly);
    // Gives the control view to the page, hidden unless `visible`.
    void adopt(std::unique_ptr<RootView> control, bool visible = false);
    // Moves the view to the target now (first time) or over kPlaceSeconds; nothing when the
    // target is the one it already has or moves to.
    void moveTo(const QRectF& target, float alpha, bool immediate);

  private:
    std::unique_ptr<RootView> m_ownView;
    uint64_t m_viewSerial = 0;
    bool m_interactive = true;
    QRectF m_targetFrame;
    float m_targetAlpha = -1;
};

class cGUIElementHeader final : public cGUIElementBase {
  public:
    cGUIElementHeader(morv::ui::View* page, cGUIModulBase* panel, const QString& text, const QRectF& frame,
                      int unfoldedOnly);
    QString text;
};

class cGUIElementValueButton final : public cGUIElementBase {
  public:
    cGUIElementValueButton(morv::ui::View* page, int parameter, const QStringList& labels,
                           const std::vector<int>& values, const QRectF& frame, int unfoldedOnly);
    QStringList labels;
    std::vector<int> values;
};

class cGUIElementKnob final : public cGUIElementBase {
  public:
    cGUIElementKnob(morv::ui::View* page, int parameter, bool bipolar, const QRectF& frame, int unfoldedOnly);
};

class cGUIElementPButton final : public cGUIElementBase {
  public:
    cGUIElementPButton(morv::ui::View* page, int parameter, const QString& label, const QRectF& frame,
                       int unfoldedOnly);
    QString label;
};

class cGUIElementSlider final : public cGUIElementBase {
  public:
    cGUIElementSlider(morv::ui::View* page, int parameter, const QRectF& frame, int unfoldedOnly);
};

class cGUIElementMenu final : public cGUIElementBase {
  public:
    cGUIElementMenu(morv::ui::View* page, cGUIModulBase* panel, int parameter, const QRectF& frame,
                    int unfoldedOnly);
};

// The tinted background behind the panel's open dialog; it stays visible and is placed by
// placeBackground only.
class cGUIElementDetailBackground final : public cGUIElementBase {
  public:
    cGUIElementDetailBackground(morv::ui::View* page, cGUIModulBase* panel, const QString& text,
                                const QRectF& frame, int unfoldedOnly);
    // Keeps the view's y and height; a width of 2 or less first jumps to x. Collapsing fades
    // to alpha 0, otherwise to 1.
    void placeBackground(bool collapse, float width, float x);
    // The tint; unchanged colours are not set again.
    void setColour(const QColor& colour);
    QString text;
};

class cGUIElementLine final : public cGUIElementBase {
  public:
    cGUIElementLine(morv::ui::View* page, const QRectF& frame, int unfoldedOnly);
};

class cGUIElementWave final : public cGUIElementBase {
  public:
    cGUIElementWave(morv::ui::View* page, cGUIModulBase* panel, int parameter, const QRectF& frame,
                    int unfoldedOnly);
};

class cGUIElementButton final : public cGUIElementBase {
  public:
    cGUIElementButton(morv::ui::View* page, int command, const QString& label, const QRectF& frame,
                      int unfoldedOnly);
    int command;
    QString label;
};

class cGUIElementWavetable final : public cGUIElementBase {
  public:
    cGUIElementWavetable(morv::ui::View* page, cGUIModulBase* panel, int oscillator, const QRectF& frame,
                         int unfoldedOnly);
};

class cGUIElementSpectrum final : public cGUIElementBase {
  public:
    cGUIElementSpectrum(morv::ui::View* page, int index, const QRectF& frame, int unfoldedOnly);
};

class cGUIElementShape final : public cGUIElementBase {
  public:
    cGUIElementShape(morv::ui::View* page, cGUIModulBase* panel, int parameter, const QRectF& frame,
                     int unfoldedOnly);
};

// One trace of scope line `parameter`, or two when `parameter2` is above 0.
class cGUIElementOscilloscope final : public cGUIElementBase {
  public:
    cGUIElementOscilloscope(morv::ui::View* page, cGUIModulBase* panel, int parameter, int parameter2,
                            const QRectF& frame, int unfoldedOnly);
};

// Both frames become the frame the column chose (its height follows its labels).
class cGUIElementRadioButtons final : public cGUIElementBase {
  public:
    cGUIElementRadioButtons(morv::ui::View* page, cGUIModulBase* panel, int parameter,
                            const QStringList& labels, const QString& title, const QRectF& frame,
                            int unfoldedOnly);
    QStringList labels;
    QString title;
};

class cGUIElementHarmonics final : public cGUIElementBase {
  public:
    cGUIElementHarmonics(morv::ui::View* page, int parameter, const QRectF& frame, int unfoldedOnly);
};

class cGUIElementText final : public cGUIElementBase {
  public:
    cGUIElementText(morv::ui::View* page, const QString& text, const QRectF& frame, int unfoldedOnly);
    QString text;
};

// The envelope editor of envelope `parameter` (0 .. 3).
class cGUIElementMENV final : public cGUIElementBase {
  public:
    cGUIElementMENV(morv::ui::View* page, cGUIModulBase* panel, int envelope, const QRectF& frame,
                    int unfoldedOnly);
};
