#pragma once
// MainView: the performance page, six stars over a stereo scope.
//
// Dragging a star sets one sound parameter of timbre A from the star's horizontal position
// and the same parameter of timbre B from its vertical position (B is 1 at the top); the
// white star sets A's master pitch along the bottom edge only. The stars follow the sound at
// every redraw. The plugin reports each drag to its host as automation of its parameters;
// the app only tells its read-out.
#include <QPointF>
#include <array>
#include <cstdint>
#include <random>

#include "editor/EditorProgram.h"
#include "editor/RootView.h"
#include "editor/StarHandle.h"

class GUIOscilloscope;

namespace morv::ui {
class GestureRecognizer;
enum class GestureState;
}  // namespace morv::ui

// What one star sets and how the plugin names it to its host.
struct StarTarget {
    int parameter;    // index of a timbre parameter, or the effect host's dry/wet id
    bool effectHost;  // the value lives in the timbre's effect host, not in the timbre
    bool onlyA;       // the vertical position sets nothing; the star stays on the bottom edge
    int hostIdA;      // host parameter of timbre A's value
    int hostIdB;      // host parameter of timbre B's value (unused when onlyA)
};

class MainView : public RootView {
  public:
    static constexpr int kDryWet = 0x619002;
    static constexpr std::array<StarTarget, StarHandle::kStars> kStarTargets = {{
        {148, false, true, 0x94, 0},                 // master pitch of A
        {20, false, false, 0x200014, 0x300014},      // amp volume
        {338, false, false, 0x200152, 0x300152},     // envelope time
        {kDryWet, true, false, 0x419002, 0x519002},  // effect dry/wet
        {16, false, false, 0x200010, 0x300010},      // filter cutoff
        {17, false, false, 0x200011, 0x300011},      // filter resonance
    }};
    static constexpr float kMargin = 25.0f;  // times uiscale: how close a star's centre comes to the edge

    // `seed` starts the page's own generator that scatters the stars before the first update.
    MainView(const QRectF& frame, EditorProgram program, uint32_t seed = std::random_device{}());

    EditorProgram program() const { return m_program; }
    StarHandle* star(int number) const;
    GUIOscilloscope* scope() const { return m_scope; }
    int dragStar() const { return m_dragStar; }

    // Places every star from the engine's values.
    void update();
    // Places a star at a value pair (clamped to 0..1); numbers outside 0..5 are ignored.
    void updateStar(int number, float x, float y);
    // A point back to values, clamped to 0..1; 0 when the page is too small to move in.
    float getXValueFromCenter(QPointF point) const;
    float getYValueFromCenter(QPointF point) const;
    void setXYValueFromCenter(QPointF) {}
    // The star nearest the point; on equal distances the lower number.
    int nearestStar(QPointF point) const;

    // The pan gesture, by its state, at the finger's position in this view.
    void drag(morv::ui::GestureState state, QPointF finger);
    void drawRect(QPainter& painter, const QRectF& dirty) override;

  private:
    // The room a centre moves in; not positive on a page of 50 u or less.
    float spanX() const;
    float spanY() const;
    void writeStar(int number, float x, float y);
    void reportStar(int number, float x, float y);

    EditorProgram m_program;
    std::array<StarHandle*, StarHandle::kStars> m_star{};
    GUIOscilloscope* m_scope = nullptr;
    int m_dragStar = -1;
    QPointF m_dragOffset;
    std::mt19937 m_random;
};
