#pragma once
// ViewLive: the app's playing surface. A star-field picture, the performance page in the
// upper part and the on-screen keyboard below it with two octave buttons. Every finger on the
// keyboard plays a note of its own; with MPE each finger also gets a MIDI channel of its own
// (the finger number), so its bend and its height on the key move only its own note.
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <array>

#include "editor/RootView.h"
#include "engine/CTouches.h"

class MainView;
class UniverseView;
class ViewKeys;
namespace morv {
class SettingsSuite;
}

class ViewLive : public RootView {
  public:
    static constexpr double kFirstLoop = 0.2;
    static constexpr double kLoopInterval = 0.02;
    static constexpr int kHighestOffset = 84;
    static constexpr int kOctave = 12;
    static constexpr int kNoKey = 128;
    static constexpr int kCommandMidiEdit = 48;
    static constexpr int kCommandBackgroundAudio = 50;
    static constexpr int kCommandKeyboardSettings = 157;

    // `settings`: the suite "star-background-alpha" comes from (null: the shared one).
    explicit ViewLive(morv::SettingsSuite* settings = nullptr);
    ~ViewLive() override;

    void setEngineAllSubviews(CEngine* engine) override;
    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override { touchesEnded(touches); }

    void newPresetView();
    void randomUniverse();
    // Only 1 does anything: the live page shows its performance view.
    void setView(int view);
    int getView() const { return m_LiveView; }
    int getHelpID() override;
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;
    void updateCurrentView() override { setNeedsDisplay(); }
    void wakeup() override { setNeedsDisplay(); }
    void openSettingsMenu();
    void openSettings();
    void closeSettings();
    void toggleMIDIEdit();
    void loopdisplay();

    // Height on the keyboard as 0..1: the bottom fifth gives 0, the top fifth 1.
    float controlTransform(float y) const;
    // The note of the key under a point; negative where no key plays.
    int getNoteFromPoint(QPointF point) const;
    // -1 in the lowest hundredth of the page (the screen's edge), else getNoteFromPoint.
    int getNoteFromFirstPoint(QPointF point) const;
    // The first key whose drawn span holds x; kNoKey when none.
    int getNoteFromPosition(QPointF point) const;
    double getNearestNotePosition(QPointF point) const;
    static bool isBlackKey(int note);
    static double getBlackKeyDisplacement(int note);
    static int getNoteFromWhiteKey(int whiteKey);

    // --- what the page shows (tests read these) ---
    MainView* mainPage() const { return m_MainPage; }
    ViewKeys* keys() const { return m_Keys; }
    UniverseView* universe() const { return m_universe; }
    QRectF pianoRect() const { return m_pianoRect; }
    QRectF octaveDownRect() const { return m_octaveDown; }
    QRectF octaveUpRect() const { return m_octaveUp; }
    int heldKeys() const { return m_numTouches; }
    bool octaveDownHeld() const { return m_inOctaveDown; }
    bool octaveUpHeld() const { return m_inOctaveUp; }

  private:
    int keyboardChannel() const;
    // The channel a finger plays on: its own under MPE, the editor's channel otherwise.
    int channelFor(int finger) const;
    bool activeMPE() const;
    void recordKeyPositions();
    void releaseButtons();
    void stepOctave(int direction);
    morv::SettingsSuite& settings() const;

    morv::SettingsSuite* m_settings;
    MainView* m_MainPage = nullptr;
    ViewKeys* m_Keys = nullptr;
    UniverseView* m_universe = nullptr;
    CTouches m_Touches;
    int m_numTouches = 0;
    QRectF m_pianoRect;
    QRectF m_octaveDown;
    QRectF m_octaveUp;
    QRectF m_midiRect;
    QRectF m_pictureRect;
    bool m_inOctaveDown = false;
    bool m_inOctaveUp = false;
    int m_LiveView = 0;
    std::array<int, 129> m_aKeyPos{};
};
