#pragma once
// ViewEditWindow: the value read-out, a band below the menu bar that shows the name and
// value of the parameter being changed, until 2 s after the last change.
#include <string>

#include "editor/RootView.h"

class ViewEditWindow : public RootView {
  public:
    static constexpr size_t kMaxTextBytes = 99;
    static constexpr double kHideDelay = 2.0;
    static constexpr int kMasterPitch = 148;  // always shows one value

    explicit ViewEditWindow(const QRectF& frame);

    // Gesture state 0 (change) or 1 (start) shows the window and restarts the 2 s until it
    // hides; 2 (end) only redraws; other states restart the 2 s without showing.
    void updateParameter(int id, int gestureState, QPointF location = {}) override;
    void hideWindow() { setHidden(true); }
    int parameter() const { return m_iParameter; }

    // The text shown for the current parameter (empty without an engine).
    std::string makeText();
    const std::string& text() const { return m_text; }
    void drawRect(QPainter& painter, const QRectF& dirty) override;

    // Cuts a UTF-8 text to at most `maxBytes` without splitting a character.
    static std::string cutUtf8(const std::string& text, size_t maxBytes);

  private:
    void scheduleHide();
    std::string m_text;
    int m_iParameter = 0;
    morv::ui::RunLoop::Token m_hide = 0;
};
