#pragma once
// ViewButton: the editor's command button.
//
// Touched, it sends its command number to its superview (setStateFor) and draws itself lit
// or dark from what the superview answers (isStateOnFor); what the command does is the
// superview's business. It draws two images, an on and an off text in a small rounded box
// (optionally turned a quarter turn), or a label under a bar.
#include <QImage>
#include <QString>

#include "editor/RootView.h"

class ViewButton : public RootView {
  public:
    // Image mode: both images through loadImage; the frame takes the on image's size.
    ViewButton(int command, const QString& imageOn, const QString& imageOff, QPointF at);
    // Text mode.
    ViewButton(int command, const QRectF& rect, const QString& onText, const QString& offText);
    // Label mode (always shows the state).
    ViewButton(int command, const QRectF& rect, const QString& label);

    bool showState() const { return m_showState; }
    void setShowState(bool on) { m_showState = on; }
    bool actionOnRelease() const { return m_actionOnRelease; }
    void setActionOnRelease(bool on) { m_actionOnRelease = on; }
    bool flipDraw() const { return m_flipDraw; }
    void setFlipDraw(bool on) { m_flipDraw = on; }
    bool flipDrawReverse() const { return m_flipDrawReverse; }
    void setFlipDrawReverse(bool on) { m_flipDrawReverse = on; }
    int delayedSelector() const { return m_delayedSelector; }
    void setDelayedSelector(int selector) { m_delayedSelector = selector; }

    int command() const { return m_Command; }
    bool inTouch() const { return bInTouch; }
    float textSize() const { return m_fTextSize; }
    QRectF buttonRect() const { return m_ButtonRect; }
    // Whether the button shows itself lit now.
    bool isLit();

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void drawRectFlipped(QPainter& painter, const QRectF& dirty, double angle);

    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;
    void delayedResponse() {}

  private:
    bool superviewStateOn();
    void sendState(bool state);
    void toggle();
    void redrawWithSuperview();
    void drawTextMode(QPainter& painter);
    void drawLabelMode(QPainter& painter);

    QImage buttonImageOn;
    QImage buttonImageOff;
    QString onText;
    QString offText;
    QString labelText;
    QRectF m_ButtonRect;
    int m_Command = 0;
    int m_delayedSelector = 0;
    bool m_showState = false;
    bool m_actionOnRelease = false;
    bool m_flipDraw = false;
    bool m_flipDrawReverse = false;
    bool bInTouch = false;
    bool bSelfDraw = false;
    bool bTextDraw = false;
    float m_fTextSize = 10.0f;
};
