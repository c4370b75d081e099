#pragma once
// IAATransport: a small panel over the page with the transport of the JACK server the app
// plays into: rewind, play and record lights and the play position. It reads everything from
// the audio engine. Its touch operations are called by a window that gives priority views
// the first look at touches (CTTouchInterceptingWindow); the panel itself takes none.
#include <QImage>
#include <QRectF>
#include <QString>

#include "app/ui/CTTouchInterceptingWindow.h"
#include "editor/RootScrollView.h"

class AudioEngine;

// What the panel shows of the transport and does to it; AudioEngine in the app.
class TransportSource {
  public:
    virtual ~TransportSource() = default;
    virtual bool interAppConnected() = 0;
    virtual bool isPlayingIAA() = 0;
    // JACK's transport does not record: false unless a source says otherwise.
    virtual bool isRecording() { return false; }
    virtual void toggleInterAppPlay() = 0;
    virtual void toggleInterAppRecord() {}
    virtual void rewind() = 0;
    // JACK has no host to switch to.
    virtual void gotoHost() {}
    virtual QImage hostIcon() { return {}; }
    virtual std::string getPlayTimeString() = 0;
};

// The audio engine's transport as the panel's source.
class AudioEngineTransport : public TransportSource {
  public:
    explicit AudioEngineTransport(AudioEngine& audio) : m_audio(audio) {}
    bool interAppConnected() override;
    bool isPlayingIAA() override;
    void toggleInterAppPlay() override;
    void rewind() override;
    std::string getPlayTimeString() override;

  private:
    AudioEngine& m_audio;
};

class IAATransport : public RootScrollView, public TouchPriorityView {
  public:
    static constexpr double kFirstLoop = 0.2;
    static constexpr double kLoopInterval = 0.05;
    static constexpr double kBarHeight = 55;
    static constexpr double kPropagateBelow = 25;

    // At `point`, of the panel picture's size; `audio` is not owned.
    IAATransport(QPointF point, TransportSource& audio);

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchBegan(QPointF point) override;
    void touchEnded(QPointF point) override;
    // Whether a touch at the point goes on to the views below.
    bool propagateEventAtPoint(QPointF point) override;
    void loopdisplay();

    bool inRewind() const { return m_inRewind; }
    const QString& position() const { return m_position; }
    static QRectF rectRewind() { return {97, 0, 60, 55}; }
    static QRectF rectPlay() { return {157, 0, 60, 55}; }
    static QRectF rectRecord() { return {217, 0, 60, 55}; }
    static QRectF rectHost() { return {305, 0, 70, 55}; }

  private:
    TransportSource& m_audio;
    QString m_position;
    bool m_inRewind = false;
};

// Registers the panel's pictures ("IAA", "IAA-RewindOn", "IAA-PlayOn", "IAA-RecordOn").
void registerTransportImages();
