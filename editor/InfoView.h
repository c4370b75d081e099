#pragma once
// InfoView: the menu bar's status read-out, the number of sounding voices and the engine's
// load, redrawn every 0.5 s.
#include <string>

#include "editor/RootView.h"

class InfoView : public RootView {
  public:
    static constexpr float kHighLoad = 0.75f;  // above this the text turns red

    explicit InfoView(QPointF at);

    static int soundingVoices(const CEngine& engine);
    static std::string infoText(int voices, float load);

    void loopdisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};
