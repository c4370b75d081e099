#pragma once
// EnvelopeView: the graphic editor of one multi-segment envelope (MEG 1 to 4) of the edited
// part.
//
// It draws the envelope as points joined by bent segments over a time ruler (seconds, or bars
// and fractions when the envelope runs in sync), a bar of read-outs and switches on top, and
// a dot for every sounding voice where that voice's envelope is. Points are dragged, segments
// bent by their handles, points inserted and deleted in insert/delete mode, the time axis
// zoomed and scrolled on the ruler, and the selected point's time, level and slope tracked
// by vertical drags on the read-outs. Presets, copy and paste come from its menu.
//
// It edits the part record in place (see EnvelopeRecord for how a write keeps the record
// whole for the control tick). The selected point lives in the engine, shared by all four
// envelope views.
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <optional>

#include "editor/RootView.h"
#include "moduleeditor/EnvelopeRecord.h"

class CEngineMORV;
class QPainter;

class EnvelopeView : public RootView {
  public:
    // The shortest and the longest time span the axis shows.
    static constexpr float kMinEditScale = 0.02f;
    static constexpr float kMaxEditScale = 2500.0f;
    // Squared hit radius of points and handles.
    static constexpr float kHitRadius2Insert = 256.0f;
    static constexpr float kHitRadius2 = 16000.0f;

    explicit EnvelopeView(const QRectF& frame);
    EnvelopeView(const QRectF& frame, unsigned page) : EnvelopeView(frame) { setPage(page); }
    ~EnvelopeView() override;

    // Selects the envelope 0..3 (anything else is envelope 1).
    void setPage(unsigned page);
    int envPage() const { return m_iEnvPage; }
    // The module page's scroll view leaves this view's touches to it.
    bool inDragging() const { return true; }

    // --- geometry (recomputed when the size changes) ---
    void layoutSublayers();
    QRectF activeRect() const { return m_ActiveRect; }
    float switchWidth() const { return ENVSWITCH_WIDTH; }
    float switchHeight() const { return ENVSWITCH_HEIGHT; }
    float menuSwitchX() const { return ENVSWITCH_MENU; }
    float insertSwitchX() const { return ENVSWITCH_INSERT; }
    float timebarY() const { return TIMEBAR_OFFSET_Y; }
    float infoColumn(int column) const;  // 0 FIXSLIDE .. 9 SLOPE_2, in the order of the bar

    // --- time axis ---
    float editOffset() const { return m_fEditOffset; }
    float editScale() const { return m_fEditScale; }
    void setEditOffset(float offset) { m_fEditOffset = offset; }
    void setEditScale(float scale);
    float quantTime() const { return m_fQuantTime; }
    bool firstDrawPending() const { return bFirstDraw; }
    // Screen position of time t and level v, and back.
    QPointF pointFor(float t, float v) const;
    float timeAt(float x) const;
    float levelAt(float y) const;

    // --- rulers, as rules the drawing follows ---
    // The free ruler's step for a span.
    static float freeRulerStep(float span);
    struct SyncGrid {
        float step;       // grid step e in envelope time
        int count;        // count increment g per step
        int labelEvery;   // label interval h in grid steps
        int denominator;  // 0: labels count bars ("%d"), else "%d/%d" over this
    };
    static SyncGrid syncRulerGrid(float span, float sixteenth);
    // The label of a major sync line whose count is K.
    static QString syncLabel(const SyncGrid& grid, long long count);

    // The handle a segment from p into q with slope s is bent through (truncated to whole
    // points).
    static QPoint segmentHandle(QPointF p, QPointF q, float slope);

    // --- state ---
    bool insertDeleteMode() const { return m_bInsertDelete; }
    void setInsertDeleteMode(bool on) { m_bInsertDelete = on; }
    // The selected point (-1: none), shared with the other envelope views through the engine.
    int nearestPoint() const;
    void setNearestPoint(int index);
    // The edited part's envelope of this page (nothing without an engine).
    std::optional<EnvelopeRecord> record() const;

    // --- accessors of the page, as the editor's edits use them ---
    float _getTime(int index) const;
    void _setTime(int index, float value);
    int _getSegments() const;
    int _getLoop() const;
    int _getEnd() const;
    int _getSync() const;
    int _getFix() const;
    void _setSegments(int count);
    void _setLoop(int index);
    void _setEnd(int index);
    void _setSync(int on);
    void _setFix(int on);
    bool _Insert(float t, float v, int index);
    bool _Delete(int index);

    // --- presets and clipboard ---
    void openPresetMenu();
    void menuItemSelected(const sMenuItem& row, int menu) override;
    void preset(int number);
    void copy_clipboard();
    void paste_clipboard();

    // --- display ---
    void loopdisplay();
    void drawRect(QPainter& painter, const QRectF& dirty) override;

    // --- touches ---
    void touchesBegan(const morv::ui::Touches& touches) override;
    void touchesMoved(const morv::ui::Touches& touches) override;
    void touchesEnded(const morv::ui::Touches& touches) override;
    void touchesCancelled(const morv::ui::Touches& touches) override;
    void _TransformPoint(bool down, QPointF p);

    // The gesture a touch down chose (tests read it).
    enum class Gesture { None, Point, Slope, TimeBase, TimeDelta, Level, SlopeTrack };
    Gesture gesture() const;

  private:
    CEngineMORV* synth() const;
    void ensureLayout();
    void touchDownInEditBand(QPointF p);
    void touchDownOnInfoBar(QPointF p);
    void touchDownOnSwitches(QPointF p);
    void insertOrDelete(QPointF p, int hit, int after);
    float snapped(float t) const;
    void dragPoint(QPointF p);
    void dragSlope(QPointF p);
    void dragTimeBase(QPointF p);
    void trackTimeDelta(QPointF p);
    // Sets the time of point i under the page's FIX/SLIDE mode.
    void moveTime(EnvelopeRecord& r, int i, float t);

    void drawFreeRuler(QPainter& painter);
    void drawSyncRuler(QPainter& painter);
    void drawEnvelope(QPainter& painter);
    void drawInfoBar(QPainter& painter);
    void drawVoices(QPainter& painter);

    // --- geometry ---
    QRectF envelopeFrame;
    QSizeF m_laidOutSize{-1, -1};
    float MENVELOPE_DX = 0, MENVELOPE_DY = 0;
    float ENVSWITCH_WIDTH = 0, ENVSWITCH_HEIGHT = 0, ENVSWITCH_MENU = 0, ENVSWITCH_INSERT = 0;
    float INFO_X = 0, INFO_Y = 0;
    float INFO_FIXSLIDE = 0, INFO_SYNC = 0, INFO_SEGMENT = 0, INFO_TIME = 0, INFO_TIMEDELTA = 0,
          INFO_TIMEDELTA_2 = 0, INFO_LEVEL = 0, INFO_LEVEL_2 = 0, INFO_SLOPE = 0, INFO_SLOPE_2 = 0;
    float ACTIVERECT_OFFSET_L = 0, ACTIVERECT_OFFSET_R = 0, ACTIVERECT_OFFSET_T = 0, ACTIVERECT_OFFSET_B = 0;
    float TIMEBAR_DY = 0, TIMEBAR_OFFSET_Y = 0, ACTIVERECT_ENVWIDTH = 0;
    QRectF m_ActiveRect;

    // --- time axis ---
    float m_fEditOffset = 0.0f;
    float m_fEditScale = 4.0f;
    float m_f16thTime = 0.125f;
    float m_fQuantTime = 0.125f;
    bool bFirstDraw = true;

    int m_iEnvPage = 0;

    // --- gesture ---
    bool m_bInsertDelete = false;
    bool m_bDragEnvelope = false, m_bDragSlope = false;
    bool m_bDragTimeBase = false, m_bDragTimeBaseX = false, m_bDragTimeBaseY = false;
    bool m_bTrackTimeDelta = false, m_bTrackValue = false, m_bTrackSlope = false;
    int m_iNearestSlopePoint = -1;
    bool m_bLoopSlope = false;
    int m_iXFirstAnchorPoint = 0, m_iXAnchorPoint = 0, m_iYAnchorPoint = 0, m_iYStart = 0;
    float m_fVStart = 0.0f, m_fVDelta = 0.0f;
    float m_fX = 0.0f, m_fY = 0.0f;
    QPointF startLocation;
    bool inTouch = false, firstMove = false;
};
