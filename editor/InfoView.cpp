/*
 * Shows the number of sounding voices and the processor load as a line of text. A timer requests a
 * redraw every half second, and drawRect reads the engine's current values each time, so nothing
 * is cached between draws.
 */
#include "editor/InfoView.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/iEngine.h"
#include "platform/ui/TextDrawing.h"

namespace {
QColor rgb(double r, double g, double b) {
    return QColor::fromRgbF(float(r), float(g), float(b));
}
}  // namespace

InfoView::InfoView(QPointF at) {
    const float s = uiscale();
    setFrame(isPhone() ? QRectF(at, QSizeF(60 * s, 40 * s)) : QRectF(at, QSizeF(100 * s, 50 * s)));
    setOpaque(false);
    // Touches are not meant for this label.
    setUserInteractionEnabled(false);
    performAfter(0.2, [this] { loopdisplay(); });
}

void InfoView::loopdisplay() {
    setNeedsDisplay();
    performAfter(0.5, [this] { loopdisplay(); });
}

int InfoView::soundingVoices(const CEngine& engine) {
    // A voice counts as sounding while its mute counter is below 100.
    return int(std::count_if(std::begin(engine.m_MORV.iVSVoiceMuteCounter),
                             std::end(engine.m_MORV.iVSVoiceMuteCounter),
                             [](int counter) { return counter < 100; }));
}

std::string InfoView::infoText(int voices, float load) {
    char text[64];
    // 12 voices at a load of 0.07 give " 12 | 7 %"; the padding keeps the text from shifting as
    // digits change.
    std::snprintf(text, sizeof text, "%3d | %-2.0f%%", voices, double(load) * 100.0);
    return text;
}

void InfoView::drawRect(QPainter& painter, const QRectF&) {
    CEngine* e = engine();
    if (!e) return;
    // Relaxed order is enough for a lone number that is only displayed.
    const float load = e->cpu_load.load(std::memory_order_relaxed);
    const std::string text = infoText(soundingVoices(*e), load);
    morv::ui::drawTextCentred(painter, QString::fromStdString(text),
                              QRectF(0, 0, frame().width(), frame().height()),
                              {QStringLiteral("HelveticaNeue-Light"), 10.0 * uiscale(),
                               load > kHighLoad ? rgb(1, 0.3, 0.3) : QColor(Qt::white)});
}
