#pragma once
// ArpView: the step editor of the edited timbre's arpeggio. 32 columns in five lanes (tie,
// accent, transpose, octave, key order), the pattern's end marker and a play mark that
// follows the running step. The pattern lives in the arpeggiator, which the render thread
// reads while the editor writes: every edit is one store of a lane entry or of the length.
#include <QPointF>
#include <QRectF>
#include <array>

#include "editor/RootView.h"

class CIPolyArpeggiator;

// The play mark: a thin bar over the running step.
class ArpMark : public RootView {
  public:
    explicit ArpMark(const QRectF& frame);
    void drawRect(QPainter& painter, const QRectF& dirty) override;
};

class ArpView : public RootView {
  public:
    static constexpr int kLaneMenu = 115;
    enum Lane { kTie = 0, kAccent, kTranspose, kOctave, kOrder, kNoLane };
    // Lane menu values.
    enum LaneMenu {
        kRandomize = 0,
        kRotateLeft,
        kRotateRight,
        kRandomizeAll,
        kRotateLeftAll,
        kRotateRightAll,
        kResetLane,
        kResetAll,
        kResetAllTracks
    };

    explicit ArpView(const QRectF& frame);

    // The arpeggiator of the timbre under edit, nullptr without an engine.
    CIPolyArpeggiator* arpeggiator() const;
    const ArpMark* mark() const { return m_ArpMark[size_t(arppart)]; }
    QRectF laneFrame(int lane) const;
    QRectF labelFrame(int lane) const;
    double columnPitch() const { return pitchSize.width(); }
    double rowHeight() const { return pitchSize.height(); }
    // The centre of step k's cell in a lane (for the transpose lane, in the row of value t).
    QPointF cellCentre(int lane, int step, int t = 0) const;
    int menuID() const { return m_MenuID; }
    QRectF menuBase() const { return menu_base; }

    void loopdisplay();
    void openMenu();
    void menuItemSelected(const sMenuItem& row, int menu) override;
    void applyLaneMenu(int value, int lane);
    bool isStateOnFor(int command) override;
    void setStateFor(int command, bool state) override;
    void updateParameter(int id, int gestureState, QPointF location) override;

    void drawRect(QPainter& painter, const QRectF& dirty) override;
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;

  private:
    double scale() const { return bounds().width() / 1024.0; }
    bool inLengthArea(QPointF p, const CIPolyArpeggiator& arp) const;
    int stepAt(const QRectF& lane, double x) const;
    int transposeRow(double y) const;
    int tappedLabel() const;
    void dragValue(QPointF p, CIPolyArpeggiator& arp, int low, int high);
    void paintAt(QPointF p, CIPolyArpeggiator& arp);
    void drawLaneLabel(QPainter& painter, const char* text, double y) const;
    void drawTies(QPainter& painter, const CIPolyArpeggiator& arp) const;
    void drawAccents(QPainter& painter, const CIPolyArpeggiator& arp) const;
    void drawTransposes(QPainter& painter, const CIPolyArpeggiator& arp) const;
    void drawValues(QPainter& painter, const CIPolyArpeggiator& arp, int lane) const;
    void drawEnds(QPainter& painter, const CIPolyArpeggiator& arp) const;

    std::array<ArpMark*, 4> m_ArpMark{};
    QSizeF stepSize, pitchSize;
    QRectF frameTie, frameAccent, frameTranspose, frameOctave, frameOrder;
    QRectF labelTie, labelAccent, labelTranspose, labelOctave, labelOrder;
    QRectF baseFrame, menu_base;
    int m_MenuID = kLaneMenu;
    int arppart = 0;
    double firstXPos = 0;
    int firstStartStep = 0, firstEndStep = 0;
    bool inStartStep = false, inEndStep = false, inTieEdit = false, inAccentEdit = false;
    bool inNoteEdit = false, inOctaveEdit = false, inOrderEdit = false;
    bool inOctaveMoved = false, inOrderMoved = false, moveUpDown = false, wasSet = false;
    int wasValue = 0;
    bool inTieLabel = false, inAccentLabel = false, inTransposeLabel = false, inOctaveLabel = false,
         inOrderLabel = false;
    QPointF startLocation;
};
