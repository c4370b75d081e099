#pragma once
// The module page's small views that frame its panels: captions, title strips, separators,
// the shadow strip, the tinted background of an open dialog and a two-state marker.
#include <QString>

#include "editor/RootView.h"

class cGUIModulBase;

// A fixed caption, centred and bottom-aligned in its frame.
class GUIText : public RootView {
  public:
    GUIText(const QString& text, const QRectF& frame);
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    QRectF knob_frame;
    QString text;
};

// A panel's title strip. A tap on its left part folds or unfolds a module panel (closing
// the panel's dialog) or closes a dialog; any tap redraws the page, which lays it out again.
class GUIHeader : public RootView {
  public:
    GUIHeader(const QRectF& frame, cGUIModulBase* panel, const QString& name);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    cGUIModulBase* modul;
    QString moduleName;
};

// A separator line along the longer side of its frame.
class GUILine : public RootView {
  public:
    explicit GUILine(const QRectF& frame);
    bool isHorizontal() const { return m_bHorizontal; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    bool m_bHorizontal;
};

// The shadow strip along the top of the module page; it takes no touches.
class GUIShadow : public RootView {
  public:
    GUIShadow();
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};

// The tinted background behind an open dialog. It swallows touch-downs on the dialog's
// empty parts, so they do not reach the page.
class GUIDetailBackground : public RootView {
  public:
    GUIDetailBackground(const QRectF& frame, cGUIModulBase* panel, const QString& name);

  private:
    cGUIModulBase* modul;
    QString moduleName;
};

// A marker that is yellow when set and pale blue when not.
class LoopMark : public RootView {
  public:
    explicit LoopMark(const QRectF& rect);
    void setState(bool state);
    bool state() const { return m_state; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    bool m_state = false;
};
