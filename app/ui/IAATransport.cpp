/*
 * Paints the transport panel, registers the pictures it is built from and turns touches into calls
 * on its TransportSource. A timer chain keeps asking for a redraw, and each drawing of the visible
 * panel reads the source afresh, so the lights and the time follow the transport without being
 * notified. Touches act on the source or slide the content by one bar height; the vertical content
 * offset decides between the two and also which touches pass through.
 */
#include "app/ui/IAATransport.h"

#include <QPainter>
#include <QPainterPath>
#include <mutex>

#include "app/AudioEngine.h"
#include "platform/ui/Images.h"
#include "platform/ui/TextDrawing.h"

namespace {
constexpr QSizeF kPanelSize(380, 55);
constexpr QSizeF kLightSize(46, 45);
const QColor kText = QColor::fromRgbF(1, 0.92, 0.8, 1);

// The three transport symbols, centred in a square of `size`.
void drawSymbol(QPainter& p, int which, QSizeF size, const QColor& colour) {
    // For the 46 by 45 lights this gives a centre of (23, 22.5) and r = 12.6, so the play triangle
    // runs from x = 12.92 to 35.6.
    const double cx = size.width() / 2, cy = size.height() / 2, r = size.height() * 0.28;
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    QPainterPath path;
    if (which == 0) {  // rewind: a bar and a triangle pointing left
        p.drawRect(QRectF(cx - r, cy - r, r * 0.3, 2 * r));
        path.moveTo(cx - r * 0.6, cy);
        path.lineTo(cx + r, cy - r);
        path.lineTo(cx + r, cy + r);
    } else if (which == 1) {  // play: a triangle pointing right
        path.moveTo(cx - r * 0.8, cy - r);
        path.lineTo(cx + r, cy);
        path.lineTo(cx - r * 0.8, cy + r);
    } else {  // record: a dot
        path.addEllipse(QPointF(cx, cy), r * 0.9, r * 0.9);
    }
    path.closeSubpath();
    p.drawPath(path);
}

void drawPanel(QPainter& p, QSizeF size) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    // Inset by half the pen's width, so the one-unit outline drawn on this path is not cut off at
    // the picture's edge.
    body.addRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    p.fillPath(body, QColor::fromRgbF(0.08, 0.09, 0.12, 0.92));
    p.setPen(QPen(QColor::fromRgbF(0.4, 0.4, 0.45, 1), 1));
    p.drawPath(body);
    const QColor idle = QColor::fromRgbF(0.55, 0.55, 0.6, 1);
    for (int i = 0; i < 3; ++i) {
        p.save();
        // Gives x = 104, 164 and 224, the places where drawRect() lays the lit pictures over these
        // idle symbols; the two must change together.
        p.translate(104 + 60 * i, 5);
        drawSymbol(p, i, kLightSize, idle);
        p.restore();
    }
    p.setPen(QPen(QColor::fromRgbF(0.3, 0.3, 0.35, 1), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(326, 6, 43, 43), 6, 6);
}

void drawLight(QPainter& p, QSizeF size, int which, const QColor& colour) {
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath glow;
    glow.addRoundedRect(QRectF(QPointF(0, 0), size), 6, 6);
    p.fillPath(glow, QColor::fromRgbF(colour.redF(), colour.greenF(), colour.blueF(), 0.25));
    drawSymbol(p, which, size, colour);
}
}  // namespace

void registerTransportImages() {
    static std::once_flag once;
    std::call_once(once, [] {
        morv::ui::registerImage(QStringLiteral("IAA"), kPanelSize, drawPanel);
        morv::ui::registerImage(QStringLiteral("IAA-RewindOn"), kLightSize,
                                [](QPainter& p, QSizeF s) { drawLight(p, s, 0, QColor::fromRgbF(1, 0.85, 0.3, 1)); });
        morv::ui::registerImage(QStringLiteral("IAA-PlayOn"), kLightSize,
                                [](QPainter& p, QSizeF s) { drawLight(p, s, 1, QColor::fromRgbF(0.3, 1, 0.4, 1)); });
        morv::ui::registerImage(QStringLiteral("IAA-RecordOn"), kLightSize,
                                [](QPainter& p, QSizeF s) { drawLight(p, s, 2, QColor::fromRgbF(1, 0.25, 0.2, 1)); });
    });
}

bool AudioEngineTransport::interAppConnected() { return m_audio.interAppConnected(); }
bool AudioEngineTransport::isPlayingIAA() { return m_audio.isPlayingIAA(); }
void AudioEngineTransport::toggleInterAppPlay() { m_audio.toggleInterAppPlay(); }
void AudioEngineTransport::rewind() { m_audio.rewind(); }
std::string AudioEngineTransport::getPlayTimeString() { return m_audio.getPlayTimeString(); }

IAATransport::IAATransport(QPointF point, TransportSource& audio) : m_audio(audio) {
    registerTransportImages();
    const QImage panel = loadImage(QStringLiteral("IAA"));
    const QSizeF size = panel.deviceIndependentSize();
    setFrame(QRectF(point, size));
    // One bar height taller than the frame: 55 + 55 = 110, which leaves room for the offset of 55
    // that touchBegan() sets.
    setContentSize(QSizeF(size.width(), size.height() + kBarHeight));
    setScrollEnabled(false);
    setUserInteractionEnabled(false);
    setOpaque(false);
    performAfter(kFirstLoop, [this] { loopdisplay(); });
}

// Each run schedules the next, about 20 a second, so an extra call from outside would start a
// second chain beside the first.
void IAATransport::loopdisplay() {
    setNeedsDisplay();
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

void IAATransport::drawRect(QPainter& painter, const QRectF&) {
    if (isHidden()) return;
    painter.drawImage(QPointF(0, 0), loadImage(QStringLiteral("IAA")));
    const QImage icon = m_audio.hostIcon();
    if (!icon.isNull()) painter.drawImage(QRectF(326, 6, 43, 43), icon);
    if (m_inRewind) painter.drawImage(QPointF(104, 5), loadImage(QStringLiteral("IAA-RewindOn")));
    if (m_audio.isPlayingIAA()) painter.drawImage(QPointF(164, 5), loadImage(QStringLiteral("IAA-PlayOn")));
    if (m_audio.isRecording()) painter.drawImage(QPointF(224, 5), loadImage(QStringLiteral("IAA-RecordOn")));
    // Kept for position(), which therefore tells the time last drawn and stands still while the
    // panel is hidden.
    m_position = QString::fromStdString(m_audio.getPlayTimeString());
    morv::ui::drawText(painter, m_position, QPointF(10, 15), {QStringLiteral("Helvetica-Light"), 18, kText});
}

void IAATransport::touchBegan(QPointF point) {
    // The buttons answer only at offset 0; with the panel slid, a touch does nothing but bring it
    // back.
    const double offset = contentOffset().y();
    if (offset != 0 || point.y() > kBarHeight) {
        // The panel's lower part (below its bar) slides it up and back.
        setContentOffset(QPointF(0, offset != 0 ? 0 : kBarHeight));
    } else if (rectRewind().contains(point)) {
        // QRectF::contains() includes the edges, so x = 157, which the rewind and play areas
        // share, counts as rewind because that area is tested first.
        m_audio.rewind();
        m_inRewind = true;
    } else if (rectPlay().contains(point)) {
        m_audio.toggleInterAppPlay();
    } else if (rectRecord().contains(point)) {
        m_audio.toggleInterAppRecord();
    } else if (rectHost().contains(point)) {
        m_audio.gotoHost();
    }
    setNeedsDisplay();
}

void IAATransport::touchEnded(QPointF) {
    if (contentOffset().y() == 0) m_inRewind = false;
    setNeedsDisplay();
}

bool IAATransport::propagateEventAtPoint(QPointF point) {
    if (!m_audio.interAppConnected()) return true;
    const double offset = contentOffset().y();
    // At offset 0 the panel takes each touch offered to it. Slid by 55, it lets points with y
    // above 55 + 25 = 80 go on.
    return point.y() > offset + kPropagateBelow && offset > 0;
}
