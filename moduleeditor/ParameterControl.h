#pragma once
// ParameterControl: what every parameter control of the module editor shares.
//
// A control is bound to one parameter id and reads and writes it through the engine, never
// asking the engine to refresh the editor (it redraws itself and tells its superview). A
// double tap resets the parameter. It can learn a MIDI controller and be moved by it, tells
// its superview what the finger does, reports gestures to the host (the plugin's editor
// only) and keeps a drag apart from a scroll of the page.
//
// MIDI reaches a control on the thread that decodes MIDI (the render thread in the plugin):
// the control's binding writes the engine with plain stores and hands the redraw to the main
// queue without allocating or locking. The map holds the binding, a member of its own, not
// the control: a control that goes away unbinds it (the map waits until no MIDI call into
// it is running) before the binding goes, so no MIDI call ever meets a control or a binding
// part-way through its destruction.
#include <QPointF>
#include <QString>
#include <atomic>

#include "editor/MIDILearn.h"
#include "editor/RootView.h"
#include "platform/core/MainQueue.h"

class QPainter;

// A value provider that stands in for the engine (its values are in control units).
class ParameterDelegate {
  public:
    virtual ~ParameterDelegate() = default;
    virtual float getValueForPID(int id) = 0;
    virtual void setValueForPID(float value, int id) = 0;
    virtual bool activeForPID(int id) = 0;
    virtual void setDefaultValueforPID(int id) = 0;
    virtual QString getLabelTextForPID(int id) = 0;
    virtual QString getValueTextForPID(int id) = 0;
};

// The gesture states controls send their superview and the event types reported to the host.
enum GestureReport { kGestureChange = 0, kGestureBegin = 1, kGestureEnd = 2 };

class ParameterControl : public RootView {
  public:
    ParameterControl(int parameter, const QRectF& frame);
    ~ParameterControl() override;

    int parameter() const { return m_midi.parameter.load(std::memory_order_relaxed); }
    // Binds the control to another id. A control already registered with the MIDI learn map
    // gives up its own slots of the old id and takes the slots of the new one, so the old
    // id's controller no longer moves it.
    virtual void setParameter(int id);

    // The control owns the current drag, so the page must not scroll it away.
    bool inDragging() const { return inTouch; }
    bool isFirstMove() const { return firstMove; }

    // The plugin's editor reports control gestures to its host; the app's sends none.
    static void setHostGestureReports(bool on);
    static bool hostGestureReports();

    // --- MIDI learn ---
    // Binds the control to the controllers already learned for its id (done by its first
    // drawing with an engine).
    void registerMIDILearn();
    bool midiLearnPending() const { return initMIDILearn; }
    // What the MIDI learn map binds for this control.
    MIDILearnControl* midiLearnControl() { return &m_midi; }

    // The learned controller as the MIDI-learn overlay writes it; empty when none is learned.
    QString midiOverlayText() const;

    ParameterDelegate* delegate() const { return m_delegate; }
    void setDelegate(ParameterDelegate* delegate) { m_delegate = delegate; }

    void touchesCancelled(const morv::ui::Touches& touches) override;

    // How many taps this touch-down makes: 2 when it follows a tap on the control within
    // kDoubleTapSeconds and kTapSlop points.
    static constexpr double kDoubleTapSeconds = 0.35;
    static constexpr double kTapSlop = 10.0;

  protected:
    // The engine value a MIDI controller's full travel stands for (1 unless set).
    void setMIDIRange(double range) { m_midi.range.store(range, std::memory_order_relaxed); }

    // Engine access through the id (C1-C3). Without an engine: 0 and empty texts.
    float engineValue() const;
    QString engineValueText() const;
    QString engineLabelText() const;
    void writeValue(float value);
    void resetToDefault();

    // MIDI learn: the map of the engine, learning on this control, and the overlay pieces.
    MIDILearn* midiMap() const;
    void startLearning();
    bool isLearning() const;
    // channel * 128 + controller of this control's first slot, or -1.
    int learnedController() const;
    // How the control writes a learned controller: "ch<channel>:cc<controller>" (buttons).
    virtual QString midiControllerText(int code) const;
    // Fills the overlay green while this control learns, else red.
    void drawLearnState(QPainter& painter, const QRectF& rect, double cornerRadius) const;
    // The controller text in Helvetica-Bold 12 on its dark green box, two points around it.
    static void drawControllerTag(QPainter& painter, const QString& text, QPointF topLeft);
    // The sliders' own overlay: the view darkened, a light disc while learning, and the
    // controller as "channel.controller".
    void drawSliderLearnOverlay(QPainter& painter) const;

    // Superview notifications.
    void notifyTouched();
    void notifyGesture(int state, QPointF location);
    void notifyParameterDisplay();
    // Host gesture report with the engine's host time (plugin only, with a view controller).
    void reportGesture(float value, GestureReport type);

    // Touch bookkeeping: taps and the first-move rule of the drag.
    int tapCountAtBegin(const morv::ui::Touch& touch);
    void noteTouchEnd(const morv::ui::Touch& touch);
    // While the first move is pending: a move wider than k times its height gives up the
    // drag and is ignored (false); the first one that passes ends the test.
    bool passFirstMove(QPointF location, double k);

    bool inTouch = false;
    bool firstMove = false;
    QPointF startLocation;

  private:
    // The control as the MIDI thread sees it: everything a controller move needs, readable
    // from that thread.
    class MIDIBinding final : public MIDILearnControl {
      public:
        MIDIBinding(ParameterControl& owner, int id);
        // A learned controller moved (MIDI thread): the value 0..1 is scaled to the control's
        // engine range and written; the redraw follows on the main thread.
        void setValueFromMIDI(float value) override;
        // Unbinds from the map and drops a redraw still waiting (main thread).
        void leave();

        std::atomic<int> parameter;
        std::atomic<double> range{1.0};
        std::atomic<CEngine*> engine{nullptr};

      private:
        static void redraw(void* control);
        morv::RealtimeTask m_redrawTask;
    };

    MIDIBinding m_midi;
    bool initMIDILearn = true;
    ParameterDelegate* m_delegate = nullptr;
    // The last tap: when it ended and where it landed (window points).
    double m_lastTapEnd = -1.0;
    QPointF m_lastTapLocation;
};
