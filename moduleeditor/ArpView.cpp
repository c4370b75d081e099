/*
 * Shows and edits the step pattern of the current timbre's arpeggiator in five lanes: tie, accent,
 * transpose, octave and key number. A press decides what the gesture does and stores it in flags,
 * the old value and the start point; moves then act on those, and a release opens the lane menu if
 * a label was tapped. Edits go straight into the arpeggiator's arrays, and drawRect reads them
 * back, so no copy of the pattern is kept here. Separately, a timer loop moves the play mark while
 * the arpeggiator is on.
 */
#include "moduleeditor/ArpView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "editor/sMenuItem.h"
#include "engine/iEngine.h"
#include "moduleeditor/GraphicEditorMenus.h"
#include "moduleeditor/MenuObjects.h"
#include "moduleeditor/ModuleEditorImages.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;
using morv::ui::Touches;

namespace {

constexpr int kSteps = CIPolyArpeggiator::kSteps;
// Twelve semitone rows, with +6 at the top and -5 at the bottom; row 6 from the top is transpose
// 0.
constexpr int kTopRow = 6, kBottomRow = -5;
// The key number lane uses the same rate, one number per 20 points, and it does not scale with the
// view.
constexpr double kOctavePerPoint = 0.05;  // 20 points of vertical drag per octave
const QColor kLaneFill = QColor::fromRgbF(0.8f, 0.2f, 0.2f, 0.7f);
const QColor kShade = QColor::fromRgbF(0, 0, 0, 0.4f);
const QColor kMarker = QColor::fromRgbF(1, 1, 0.7f, 1);

void fillRounded(QPainter& painter, const QRectF& r, double radius, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    painter.fillPath(path, colour);
}

void fillTriangle(QPainter& painter, const QRectF& r, bool pointsLeft) {
    QPainterPath path;
    if (pointsLeft) {
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left(), r.center().y());
        path.lineTo(r.right(), r.bottom());
    } else {
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.left(), r.bottom());
    }
    path.closeSubpath();
    painter.fillPath(path, kMarker);
}

}  // namespace

// ---------------------------------------------------------------- play mark

ArpMark::ArpMark(const QRectF& frame) : RootView(frame) {
    setOpaque(true);
}

void ArpMark::drawRect(QPainter& painter, const QRectF&) {
    painter.fillRect(bounds(), QColor::fromRgbF(1, 0.99f, 0.74f, 1));
}

// ---------------------------------------------------------------- life and geometry

ArpView::ArpView(const QRectF& frame) : RootView(frame) {
    registerModuleEditorImages();
    setOpaque(false);
    // The touch handlers keep the state of a single gesture and read only the first touch.
    setMultipleTouchEnabled(false);
    const double s = frame.width() / 1024.0;
    stepSize = QSizeF(28 * s, 18 * s);
    pitchSize = QSizeF(29 * s, 18 * s);
    // The lanes share the same left edge and width, from 70 to 998 in the 1024-wide measure. The
    // touch code relies on this when it finds the step of any lane through frameTie.
    frameTie = QRectF(70 * s, 6 * s, 928 * s, 24 * s);
    frameAccent = QRectF(70 * s, 36 * s, 928 * s, 24 * s);
    frameTranspose = QRectF(70 * s, 64 * s, 928 * s, 216 * s);
    frameOctave = QRectF(70 * s, 286 * s, 928 * s, 24 * s);
    frameOrder = QRectF(70 * s, 316 * s, 928 * s, 24 * s);
    // Labels are 30 high beside lanes of 24, so the accent label (36 to 66) overlaps the transpose
    // label (from 64) slightly. touchesBegan takes the first match, which gives the overlap to
    // accent.
    labelTie = QRectF(0, frameTie.y(), 70 * s, 30 * s);
    labelAccent = QRectF(0, frameAccent.y(), 70 * s, 30 * s);
    labelTranspose = QRectF(0, 64 * s, 70 * s, 216 * s);
    labelOctave = QRectF(0, frameOctave.y(), 70 * s, 30 * s);
    labelOrder = QRectF(0, frameOrder.y(), 70 * s, 30 * s);
    baseFrame = QRectF(QPointF(0, 0), frame.size());
    menu_base = labelTie;
    auto mark = std::make_unique<ArpMark>(QRectF(0, 6 * s, s, 280 * s));
    // Stays hidden until loopdisplay finds the arpeggiator running.
    mark->setHidden(true);
    m_ArpMark[size_t(arppart)] = addSubview(std::move(mark));
    performAfter(0.2, [this] { loopdisplay(); });
}

CIPolyArpeggiator* ArpView::arpeggiator() const {
    CEngine* e = engine();
    if (!e) return nullptr;
    // Worked out anew on each call, so a change of timbre takes effect at the next touch, repaint
    // or loop pass. Keeping the pointer longer would go on editing the previous timbre.
    const int slot = e->m_MORV.rrprog + e->m_MORV.currentTimbre;
    if (slot < 0 || slot >= CEngineMORV::kParts) return nullptr;
    return &e->m_MORV.m_Arpeggiator[slot];
}

QRectF ArpView::laneFrame(int lane) const {
    switch (lane) {
        case kTie:
            return frameTie;
        case kAccent:
            return frameAccent;
        case kTranspose:
            return frameTranspose;
        case kOctave:
            return frameOctave;
        case kOrder:
            return frameOrder;
        default:
            return {};
    }
}

QRectF ArpView::labelFrame(int lane) const {
    switch (lane) {
        case kTie:
            return labelTie;
        case kAccent:
            return labelAccent;
        case kTranspose:
            return labelTranspose;
        case kOctave:
            return labelOctave;
        case kOrder:
            return labelOrder;
        default:
            return {};
    }
}

// The extra 1 matches the offset at which the cells are drawn. In the transpose lane, t = 6 lies
// half a row below the top and t = 0 lies 6.5 rows below it.
QPointF ArpView::cellCentre(int lane, int step, int t) const {
    const QRectF f = laneFrame(lane);
    const double x = f.x() + 1 + step * columnPitch() + stepSize.width() / 2;
    if (lane == kTranspose) return {x, f.y() + rowHeight() * (kTopRow - t + 0.5)};
    return {x, f.center().y()};
}

int ArpView::stepAt(const QRectF& lane, double x) const {
    // floor, not a plain cast, because a point just left of the lane gives about -0.2, which a
    // cast would turn into step 0.
    const double s = std::floor((x - lane.x()) / columnPitch());
    return s >= 0 && s < kSteps ? int(s) : -1;
}

// The result is not limited to the visible rows, so both callers clamp it. A point 2.3 rows below
// the lane's top gives 6 - 2 = 4.
int ArpView::transposeRow(double y) const {
    return kTopRow - int(std::floor((y - frameTranspose.y()) / rowHeight()));
}

// True to the right of the last active step and in the label column on the left. Touches there set
// the pattern length, which is why steps beyond the length cannot be edited.
bool ArpView::inLengthArea(QPointF p, const CIPolyArpeggiator& arp) const {
    const double s = scale();
    const double end = frameTie.x() + columnPitch() * arp.activeSteps();
    const QRectF right(end, 0, bounds().width(), 340 * s), left(0, 0, 70 * s, 340 * s);
    return right.contains(p) || left.contains(p);
}

// ---------------------------------------------------------------- play mark loop

void ArpView::loopdisplay() {
    CIPolyArpeggiator* arp = arpeggiator();
    if (!arp) return;
    ArpMark* mark = m_ArpMark[size_t(arppart)];
    if (arp->isOn()) {
        // The engine writes the step on the render thread, as one word.
        const int played = std::atomic_ref<int>(arp->m_iCurrStep).load(std::memory_order_relaxed);
        // Keeps the mark inside the lanes whatever the engine's counter holds at this moment.
        const int step = std::clamp(played, 0, kSteps - 1);
        const double x = frameTie.x() + 3 + columnPitch() * (step + 0.5) + (arppart - 1.5) * 2;
        QRectF f = mark->frame();
        f.moveCenter(QPointF(x, 170 * scale()));
        // The loop runs far more often than the step changes, so the frame is set only when it
        // really differs.
        if (f != mark->frame()) mark->setFrame(f);
        mark->setHidden(false);
    } else {
        mark->setHidden(true);
    }
    // Each pass schedules exactly one successor. A second direct call would start another chain
    // running beside the first.
    performAfter(0.02, [this] { loopdisplay(); });
}

// ---------------------------------------------------------------- lane menu

void ArpView::openMenu() {
    // menu_base must already hold the tapped label's frame: it anchors the popover, and
    // tappedLabel later reads the lane from it.
    m_MenuID = kLaneMenu;
    const QString title = QString::fromStdString(MenuObjects().getTitleForMenu(m_MenuID));
    graphic_editor_menus::presentMenuPopover(*this, m_MenuID, title, menu_base);
}

void ArpView::menuItemSelected(const sMenuItem& row, int menu) {
    if (menu == kLaneMenu) applyLaneMenu(row.value, tappedLabel());
    setNeedsDisplay();
}

// Finds the lane again by comparing frames. This works because menu_base is a copy of one label
// frame and the five frames differ.
int ArpView::tappedLabel() const {
    for (int lane = kTie; lane < kNoLane; ++lane)
        if (labelFrame(lane) == menu_base) return lane;
    return kNoLane;
}

void ArpView::applyLaneMenu(int value, int lane) {
    CIPolyArpeggiator* arp = arpeggiator();
    if (!arp) return;
    using Op = void (CIPolyArpeggiator::*)();
    using Rotate = void (CIPolyArpeggiator::*)(bool);
    // One record per lane, in the lanes' order; records rather than arrays of member
    // pointers, which the sanitizer's bounds checks misread.
    struct LaneOps {
        Op randomise;
        Rotate rotate;
        Op reset;
    };
    static constexpr LaneOps kLanes[] = {
        {&CIPolyArpeggiator::randomizeTie, &CIPolyArpeggiator::rotateTie, &CIPolyArpeggiator::resetTie},
        {&CIPolyArpeggiator::randomizeAccent, &CIPolyArpeggiator::rotateAccent,
         &CIPolyArpeggiator::resetAccent},
        {&CIPolyArpeggiator::randomizeTranspose, &CIPolyArpeggiator::rotateTranspose,
         &CIPolyArpeggiator::resetTranspose},
        {&CIPolyArpeggiator::randomizeOctave, &CIPolyArpeggiator::rotateOctave,
         &CIPolyArpeggiator::resetOctave},
        {&CIPolyArpeggiator::randomizeOrder, &CIPolyArpeggiator::rotateOrder, &CIPolyArpeggiator::resetOrder},
    };
    // Catches a missing or extra row, but not two rows in the wrong order.
    static_assert(static_cast<int>(std::size(kLanes)) == kNoLane);
    const bool hasLane = lane >= kTie && lane < kNoLane;
    // Without a lane the single-lane entries do nothing, while those for all lanes still work.
    const LaneOps* ops = hasLane ? &kLanes[lane] : nullptr;
    switch (value) {
        case kRandomize:
            // -> binds tighter than ->*, so this picks the member pointer from the record first
            // and then calls it on the arpeggiator.
            if (ops) (arp->*ops->randomise)();
            break;
        case kRotateLeft:
            // The flag is the direction: true rotates left, false rotates right.
            if (ops) (arp->*ops->rotate)(true);
            break;
        case kRotateRight:
            if (ops) (arp->*ops->rotate)(false);
            break;
        case kRandomizeAll:
            arp->randomize();
            break;
        case kRotateLeftAll:
            arp->rotate(true);
            break;
        case kRotateRightAll:
            arp->rotate(false);
            break;
        case kResetLane:
            if (ops) (arp->*ops->reset)();
            break;
        case kResetAll:
        case kResetAllTracks:
            arp->reset();
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- forwarded messages

bool ArpView::isStateOnFor(int command) {
    ViewProtocol* up = asViewProtocol(superview());
    return up && up->isStateOnFor(command);
}

void ArpView::setStateFor(int command, bool state) {
    if (ViewProtocol* up = asViewProtocol(superview())) up->setStateFor(command, state);
}

void ArpView::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* up = asViewProtocol(superview())) up->updateParameter(id, gestureState, location);
}

// ---------------------------------------------------------------- touches

void ArpView::touchesBegan(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Every flag of the previous gesture is cleared here, since touchesEnded leaves most of them
    // set.
    inStartStep = inEndStep = inTieEdit = inAccentEdit = inNoteEdit = inOctaveEdit = inOrderEdit = false;
    inTieLabel = inAccentLabel = inTransposeLabel = inOctaveLabel = inOrderLabel = false;
    inOctaveMoved = inOrderMoved = true;
    moveUpDown = false;
    startLocation = p;
    // In the order of the lane numbers, because the loop uses the lane as index; touchesEnded
    // repeats the same order.
    bool* labelFlags[] = {&inTieLabel, &inAccentLabel, &inTransposeLabel, &inOctaveLabel, &inOrderLabel};
    for (int lane = kTie; lane < kNoLane; ++lane)
        if (labelFrame(lane).contains(p)) {
            *labelFlags[lane] = true;
            break;
        }
    CIPolyArpeggiator* arp = arpeggiator();
    if (!arp) return;
    if (inLengthArea(p, *arp)) {
        const int c = int((p.x() - frameTie.x()) / columnPitch());
        const int e = arp->activeSteps() - 1;
        // The nearer end of the pattern is taken. With 16 active steps a touch in column 20 is 20
        // from the start and 5 from the end, so it moves the end. With one active step the
        // distances are equal, and a negative column picks the start.
        const int toStart = std::abs(c), toEnd = std::abs(e - c);
        if (toStart < toEnd || (c < 0 && toStart == toEnd))
            inStartStep = true;
        else
            inEndStep = true;
        // The drag is measured from these values, so the end does not jump to the finger when the
        // touch begins.
        firstStartStep = 0;
        firstEndStep = e;
        firstXPos = p.x();
    } else if (int s = stepAt(frameTie, p.x()); s >= 0) {
        if (frameTie.contains(p)) {
            // Remembers the state before the press; the drag then writes the opposite into each
            // step it reaches, so one stroke either sets or clears.
            wasSet = arp->baTie[s];
            arp->baTie[s] = !wasSet;
            inTieEdit = true;
        } else if (frameAccent.contains(p)) {
            wasSet = arp->baAccent[s];
            arp->baAccent[s] = !wasSet;
            inAccentEdit = true;
        } else if (frameTranspose.contains(p)) {
            // Clamped so that a press on the lane's very edge still gives a row from -5 to 6.
            const int t = std::clamp(transposeRow(p.y()), kBottomRow, kTopRow);
            // Here wasSet means that the note was already on the pressed row. Such a press turns
            // the step into a rest; a press on another row moves the note there.
            wasSet = arp->iaTranspose[s] == t;
            arp->iaTranspose[s] = wasSet ? CIPolyArpeggiator::kRest : int16_t(t);
            inNoteEdit = true;
        } else if (frameOctave.contains(p)) {
            // A press alone changes nothing in this lane. The first direction of the drag decides
            // between changing the value and copying it sideways.
            wasValue = arp->iaOctave[s];
            inOctaveEdit = true;
            inOctaveMoved = false;
        } else if (frameOrder.contains(p)) {
            wasValue = arp->iaOrder[s];
            inOrderEdit = true;
            inOrderMoved = false;
        }
    }
    setNeedsDisplay();
}

// Always changes the step where the touch began, even if the finger drifts over a neighbour.
void ArpView::dragValue(QPointF p, CIPolyArpeggiator& arp, int low, int high) {
    const int s = stepAt(frameTie, startLocation.x());
    if (s < 0) return;
    // Measured from the value and point at the press, so small moves do not add up errors. Screen
    // y grows downwards, so moving up raises the value: from 0, 45 points up give 2.25, which
    // becomes 2.
    const int v = std::clamp(int(wasValue + (startLocation.y() - p.y()) * kOctavePerPoint), low, high);
    (inOctaveEdit ? arp.iaOctave : arp.iaOrder)[s] = int16_t(v);
    setNeedsDisplay();
}

// Carries the stroke to the step under the finger. Ties and accents get the state chosen at the
// press, notes follow the finger's row or become rests, and octave and key number copy the first
// step's value.
void ArpView::paintAt(QPointF p, CIPolyArpeggiator& arp) {
    if (inLengthArea(p, arp)) return;
    const int s = stepAt(frameTie, p.x());
    if (s < 0) return;
    if (inTieEdit)
        arp.baTie[s] = !wasSet;
    else if (inAccentEdit)
        arp.baAccent[s] = !wasSet;
    else if (inNoteEdit)
        arp.iaTranspose[s] =
            wasSet ? CIPolyArpeggiator::kRest : int16_t(std::clamp(transposeRow(p.y()), kBottomRow, kTopRow));
    else if (inOctaveEdit)
        arp.iaOctave[s] = int16_t(wasValue);
    else if (inOrderEdit)
        arp.iaOrder[s] = int16_t(wasValue);
    else
        return;
    setNeedsDisplay();
}

void ArpView::touchesMoved(const Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // The first move cancels a label tap, so the lane menu opens only after a press and release
    // without one.
    inTieLabel = inAccentLabel = inTransposeLabel = inOctaveLabel = inOrderLabel = false;
    CIPolyArpeggiator* arp = arpeggiator();
    if (!arp) return;
    if (inStartStep) {
        // The pattern always starts at step 1: the marker only follows the finger.
        const double c = (p.x() - frameTie.x()) / columnPitch();
        if (c >= 1 && c < kSteps) setNeedsDisplay();
        return;
    }
    if (inEndStep) {
        // With a length of 16, firstEndStep is 15; dragging right by 2.5 columns gives 17, a
        // length of 18. Values outside the lane are ignored, so the length stays between 1 and
        // kSteps.
        const int n = int((p.x() - firstXPos) / columnPitch() + firstEndStep);
        if (n >= 0 && n < kSteps && arp->iLength != n + 1) {
            arp->iLength = int16_t(n + 1);
            setNeedsDisplay();
        }
        return;
    }
    // Compares the whole distance from the start point, not the last small move.
    const bool upDownMove = std::abs(p.y() - startLocation.y()) > std::abs(p.x() - startLocation.x());
    if (inOctaveEdit || inOrderEdit) {
        bool& moved = inOctaveEdit ? inOctaveMoved : inOrderMoved;
        if (!moved && upDownMove) moveUpDown = true;
        // Once vertical, the gesture stays so until release. The value is kept within -2 to 2 for
        // octaves and 0 to 8 for key numbers, and the return keeps neighbouring steps from being
        // painted.
        if (moveUpDown) {
            if (inOctaveEdit)
                dragValue(p, *arp, -2, 2);
            else
                dragValue(p, *arp, 0, 8);
            return;
        }
    }
    paintAt(p, *arp);
}

void ArpView::touchesEnded(const Touches&) {
    const bool* labelFlags[] = {&inTieLabel, &inAccentLabel, &inTransposeLabel, &inOctaveLabel,
                                &inOrderLabel};
    for (int lane = kTie; lane < kNoLane; ++lane)
        if (*labelFlags[lane]) {
            // Set before the menu opens, since it also tells menuItemSelected which lane was
            // meant.
            menu_base = labelFrame(lane);
            m_MenuID = kLaneMenu;
            openMenu();
            return;
        }
    // drawValues highlights the touched step while one of these is set, so they are cleared before
    // the repaint.
    inOctaveEdit = inOrderEdit = false;
    setNeedsDisplay();
}

// ---------------------------------------------------------------- drawing

void ArpView::drawLaneLabel(QPainter& painter, const char* text, double y) const {
    morv::ui::drawText(painter, QString::fromUtf8(text), QPointF(4, y),
                       TextStyle{QStringLiteral("Helvetica"), 14 * scale(), Qt::white});
}

void ArpView::drawTies(QPainter& painter, const CIPolyArpeggiator& arp) const {
    const double s = scale(), p = columnPitch(), h = rowHeight(), cw = stepSize.width();
    painter.fillRect(frameTie, kLaneFill);
    drawLaneLabel(painter, "tie", frameTie.y() + 4);
    const QColor bracket = QColor::fromRgbF(1, 1, 0.6f, 1);
    for (int k = 0; k < kSteps; ++k) {
        if (!arp.baTie[k]) continue;
        // The bracket joins the middle of the previous step to the middle of this one. At scale 1
        // with columns 29 apart, step index 1 gets a bracket from 84 to 114, and the two step
        // centres lie at 85 and 114.
        const double x0 = 70 * s + 1 - 16 * s + k * p, y0 = frameTie.y() + 3 + 0.9 * h;
        painter.fillRect(QRectF(x0, y0 - 0.75 * h, 1, 0.75 * h), bracket);
        painter.fillRect(QRectF(x0 + cw + 1, y0 - 0.75 * h, 1, 0.75 * h), bracket);
        painter.fillRect(QRectF(x0, y0 - 0.75 * h, cw + 2, 1), bracket);
    }
    const TextStyle numbers{QStringLiteral("Helvetica"), 12 * s, QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1)};
    const int last = arp.activeSteps() - 1;
    for (int k = 0; k < kSteps; ++k) {
        // Numbers the first step, each fourth one and the last active one: a length of 14 shows 1,
        // 4, 8, 12, 14, 16 and so on.
        if (k != 0 && (k + 1) % 4 != 0 && k != last) continue;
        const double x = 70 * s + k * p + cw - 14 * s;
        morv::ui::drawTextCentred(painter, QString::number(k + 1),
                                  QRectF(x - p / 2, frameTie.y(), p, frameTie.height()), numbers);
    }
}

void ArpView::drawAccents(QPainter& painter, const CIPolyArpeggiator& arp) const {
    painter.fillRect(frameAccent, kLaneFill);
    drawLaneLabel(painter, "accent", frameAccent.y() + 4);
    for (int k = 0; k < kSteps; ++k)
        if (arp.baAccent[k])
            fillRounded(
                painter,
                QRectF(QPointF(frameAccent.x() + 1 + k * columnPitch(), frameAccent.y() + 3), stepSize), 2,
                QColor::fromRgbF(1, 0.4f, 0.4f, 1));
}

void ArpView::drawTransposes(QPainter& painter, const CIPolyArpeggiator& arp) const {
    // Six rows down is the row of transpose 0, so the label names the lane at its zero line.
    drawLaneLabel(painter, "transpose", frameTranspose.y() + 6 * rowHeight() + 2);
    const TextStyle style{QStringLiteral("Helvetica"), 12 * scale(), QColor::fromRgbF(0.1f, 0.1f, 0.1f, 1)};
    for (int k = 0; k < kSteps; ++k) {
        const int t = arp.iaTranspose[k];
        if (t <= -100) continue;
        // A transpose beyond the visible rows is drawn on the edge row, while its number still
        // shows the real value.
        const int row = kTopRow - std::clamp(t, kBottomRow, kTopRow);
        const QRectF cell(
            QPointF(frameTranspose.x() + 1 + k * columnPitch(), frameTranspose.y() + row * rowHeight()),
            stepSize);
        const bool recording = arp.inAutoRecord && k == arp.recordStep;
        fillRounded(painter, cell, 2,
                    recording ? QColor::fromRgbF(1, 0, 0, 0.8f) : QColor::fromRgbF(0.8f, 1, 0.5f, 1));
        // The number adds the octave lane, so transpose 3 with octave -1 reads -9 although the
        // cell stays on row +3. A sum of 0 leaves the cell without a number.
        const int shown = t + 12 * arp.iaOctave[k];
        if (shown != 0) morv::ui::drawTextCentred(painter, QString::asprintf("%+d", shown), cell, style);
    }
}

void ArpView::drawValues(QPainter& painter, const CIPolyArpeggiator& arp, int lane) const {
    const QRectF f = laneFrame(lane);
    const bool octave = lane == kOctave;
    painter.fillRect(f, kLaneFill);
    drawLaneLabel(painter, octave ? "octave" : "key no", f.y() + 4);
    const bool editing = octave ? inOctaveEdit : inOrderEdit;
    const double cellY = f.y() + (octave ? 3 : 2);
    // Marks the step where the touch began: blue once the drag is changing its value, green until
    // then or while copying sideways.
    if (editing) {
        if (int s = stepAt(f, startLocation.x()); s >= 0)
            painter.fillRect(
                QRectF(QPointF(f.x() + 1 + s * columnPitch(), cellY), stepSize),
                moveUpDown ? QColor::fromRgbF(0.2f, 0.2f, 0.5f, 1) : QColor::fromRgbF(0.2f, 0.5f, 0.2f, 1));
    }
    const TextStyle style{QStringLiteral("Helvetica"), 12 * scale(), QColor::fromRgbF(0.7f, 0.7f, 0.7f, 1)};
    for (int k = 0; k < kSteps; ++k) {
        const int v = octave ? arp.iaOctave[k] : arp.iaOrder[k];
        // Key number 0 is shown as "all"; octave 0 stays a plain 0.
        const QString text = !octave && v == 0 ? QStringLiteral("all") : QString::number(v);
        morv::ui::drawTextCentred(painter, text,
                                  QRectF(QPointF(f.x() + 1 + k * columnPitch(), cellY), stepSize), style);
    }
}

void ArpView::drawEnds(QPainter& painter, const CIPolyArpeggiator& arp) const {
    const double s = scale(), p = columnPitch(), height = bounds().height();
    const double inset = isPhone() ? 4 : 6;
    const int n = arp.activeSteps();
    const double endX = 70 * s + p * n;
    // Counting to 33 carries the shade one column past step 32, which covers the narrow strip at
    // the right edge.
    painter.fillRect(QRectF(endX, 0, p * (33 - n), height), kShade);
    fillTriangle(painter, QRectF(endX, 6 * s, p, frameTie.height()).adjusted(inset, inset, -inset, -inset),
                 true);
    painter.fillRect(QRectF(0, 0, 70 * s, height), kShade);
    // The start arrow sits in the column just left of step 1 and points right, facing the end
    // arrow.
    fillTriangle(painter,
                 QRectF(70 * s - p, 6 * s, p, frameTie.height()).adjusted(inset, inset, -inset, -inset),
                 false);
}

void ArpView::drawRect(QPainter& painter, const QRectF&) {
    CIPolyArpeggiator* arp = arpeggiator();
    if (!arp) return;
    const double s = scale(), p = columnPitch();
    painter.fillRect(bounds(), QColor::fromRgbF(1, 0.09f, 0.125f, 0.2f));
    painter.setPen(QPen(QColor::fromRgbF(0.3f, 0.3f, 0.3f, 1), 1));
    for (int k = 0; k < kSteps; ++k) {
        const float x = float(70 * s) + float(p) * (float(k) + 0.5f);
        painter.drawLine(QPointF(x, 25 * s), QPointF(x, 280 * s));
    }
    for (int r = 0; r < 12; ++r) {
        const double y = frameTranspose.y() + rowHeight() * (r + 0.5);
        painter.drawLine(QPointF(frameTranspose.left(), y), QPointF(frameTranspose.right(), y));
    }
    // The lanes come first and drawEnds after them, so that its translucent shade darkens the
    // inactive steps instead of being painted over.
    drawTies(painter, *arp);
    drawAccents(painter, *arp);
    drawTransposes(painter, *arp);
    drawValues(painter, *arp, kOctave);
    drawValues(painter, *arp, kOrder);
    drawEnds(painter, *arp);
    const QImage shadow = loadImage(QStringLiteral("kb_shadow_big"));
    if (!shadow.isNull()) painter.drawImage(QPointF(0, 0), shadow);
}
