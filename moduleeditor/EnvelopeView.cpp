/*
 * Shows one of four envelope pages of the current part and turns touches into edits of it. Each
 * operation fetches a new record of that part from the engine, so a change of part is picked up by
 * the next draw or touch, and the selected point's index is kept in the engine too. A touch going
 * down chooses one gesture and stores its start values; later moves feed that gesture until the
 * next touch goes down. Drawing and hit testing share the same mapping between time, level and
 * screen, built from the laid-out rectangle plus a scroll offset and a visible span. The sync
 * ruler also stores the grid step that snapping uses, so edits snap to the grid last drawn.
 */
#include "moduleeditor/EnvelopeView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "editor/EnginePresenter.h"
#include "editor/sMenuItem.h"
#include "engine/FloatToInt.h"
#include "engine/iEngine.h"
#include "moduleeditor/EnvelopePresets.h"
#include "moduleeditor/EnvelopePresetMenu.h"
#include "platform/ui/NavigationStack.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;

namespace {

constexpr int kVoices = CEngineMORV::kVoices;
// Ruler lines drawn at most: a span that floating point can no longer step through (an axis
// scrolled very far) must not keep the loop going.
constexpr int kMaxRulerLines = 4000;
// There is no bottom margin for the pad here: layoutSublayers takes it from the height of the
// switches.
constexpr double kPadMarginTop = 40, kPadMarginSide = 20;
constexpr double kPhoneMarginTop = 20, kPhoneMarginSide = 10, kPhoneMarginBottom = 25, kPhoneTimebar = 17;

const QColor kSegmentColour = QColor::fromRgbF(0.5, 0.75, 1, 1);
const QColor kSelectedColour = QColor::fromRgbF(1, 1, 0.7, 1);
const QColor kTextColour = QColor::fromRgbF(1, 1, 0.7, 1);
const QColor kSegmentTextColour = QColor::fromRgbF(1, 0.92, 0.8, 1);

// Asked before a point is drawn, because std::clamp hands a NaN back unchanged and onCanvas alone
// would let it through.
bool finite(QPointF p) {
    return std::isfinite(p.x()) && std::isfinite(p.y());
}

// Far outside the view a line is as good as straight; coordinates of points scrolled or
// stored far away are held to a range the painter's arithmetic is sure to serve.
QPointF onCanvas(QPointF p) {
    constexpr double kFar = 100000.0;
    return {std::clamp(p.x(), -kFar, kFar), std::clamp(p.y(), -kFar, kFar)};
}

// Truncation toward zero of a screen coordinate that may be out of any range.
double truncated(double x) {
    // A ruler line a fraction left of the edge, at -0.7 say, becomes 0 and is still drawn; from -1
    // on it counts as outside.
    return double(morv::truncToInt(x));
}

void fillRounded(QPainter& painter, const QRectF& rect, const QColor& colour) {
    QPainterPath path;
    path.addRoundedRect(rect, 5, 5);
    painter.fillPath(path, colour);
}

// Leaves the painter with neither pen nor brush, so a path stroked afterwards needs its own pen
// set first.
void disc(QPainter& painter, QPointF centre, double radius, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawEllipse(centre, radius, radius);
    painter.setBrush(Qt::NoBrush);
}

// Flat caps end the stroke exactly at a and b, so ruler ticks and markers don't stick out past
// their ends.
void line(QPainter& painter, QPointF a, QPointF b, const QColor& colour, double width = 1.0) {
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::FlatCap));
    painter.drawLine(a, b);
}

// The sync ruler's table: above which span (in 128th notes) which grid is used, in grid steps
// of sixteenths.
struct SyncRow {
    // A strict bound: a span of exactly 256 is not above 256 and falls through to the row for 64.
    double above;
    float sixteenths;
    // How far the running count grows from one grid line to the next.
    int count;
    // Every how many grid lines a label stands. It also divides the running count to give the
    // number shown.
    int labelEvery;
    // 0 asks for whole-number labels, anything else for fractions. In the row for 512, four steps
    // of 2 sixteenths make 8 sixteenths, which is one half and reads "1/2".
    int denominator;
};
// Must stay sorted from the largest span down, since syncRulerGrid takes the first row whose bound
// is exceeded.
constexpr SyncRow kSyncRows[] = {
    {262144, 1024, 256, 4, 0}, {131072, 512, 128, 4, 0}, {65536, 256, 64, 4, 0}, {32768, 128, 32, 4, 0},
    {16384, 64, 16, 4, 0},     {8192, 32, 8, 4, 0},      {4096, 16, 4, 4, 0},   {2048, 8, 2, 4, 0},
    {1024, 4, 1, 4, 0},        {512, 2, 1, 4, 2},        {256, 1, 1, 4, 4},     {64, 0.5f, 1, 4, 8},
    {32, 0.25f, 1, 4, 16},     {16, 0.125f, 1, 4, 32},   {8, 0.125f, 1, 2, 64},
};
// Used when no row matches, that is for spans of 8 and less.
constexpr SyncRow kSyncFinest = {0, 0.125f, 1, 1, 128};

}  // namespace

// ---------------------------------------------------------------- life

EnvelopeView::EnvelopeView(const QRectF& frame) : RootView(frame) {
    // The gesture flags and start values describe a single drag, so a second finger would have
    // nowhere to keep its state.
    setMultipleTouchEnabled(false);
    setOpaque(false);
    // Fills the geometry fields at once, so that they hold values before the first draw or touch.
    layoutSublayers();
    performAfter(0.2, [this] { loopdisplay(); });
}

EnvelopeView::~EnvelopeView() = default;

void EnvelopeView::setPage(unsigned page) {
    // A page out of range falls back to page 0. The selected index is left alone and may exceed
    // the new page's point count, which is why its users compare it with segments() first.
    m_iEnvPage = page < 4 ? int(page) : 0;
    setNeedsDisplay();
}

void EnvelopeView::loopdisplay() {
    // The periodic redraw is what lets the voice discs travel. The timer is set again even while
    // the view is hidden, so that drawing resumes by itself once the view is shown.
    if (!isHidden()) setNeedsDisplay();
    performAfter(0.05, [this] { loopdisplay(); });
}

// Null without an engine. The result points into the engine object, so it lives no longer than the
// engine does.
CEngineMORV* EnvelopeView::synth() const {
    CEngine* e = engine();
    return e ? &e->m_MORV : nullptr;
}

// The part is the sum of two engine fields, and a sum outside 0 to kParts - 1 gives no record.
// Callers have to test the result, or run where an earlier test has already been made.
std::optional<EnvelopeRecord> EnvelopeView::record() const {
    CEngineMORV* s = synth();
    if (!s) return std::nullopt;
    const int slot = s->currentTimbre + s->rrprog;
    if (slot < 0 || slot >= CEngineMORV::kParts) return std::nullopt;
    return EnvelopeRecord(s->p[slot], m_iEnvPage);
}

// -1 means that no point is selected, or that there is no engine to ask.
int EnvelopeView::nearestPoint() const {
    const CEngineMORV* s = synth();
    return s ? s->m_iNearestPoint : -1;
}

void EnvelopeView::setNearestPoint(int index) {
    if (CEngineMORV* s = synth()) s->m_iNearestPoint = index;
}

// ---------------------------------------------------------------- geometry

void EnvelopeView::layoutSublayers() {
    const double w = bounds().width(), h = bounds().height();
    // Remembered so that ensureLayout can tell whether the bounds have changed since.
    m_laidOutSize = bounds().size();
    envelopeFrame = QRectF(0, 0, w, h);
    MENVELOPE_DX = float(w);
    MENVELOPE_DY = float(h);
    ENVSWITCH_WIDTH = float(w / 10);
    ENVSWITCH_HEIGHT = float(h / 12);
    ENVSWITCH_MENU = float(w - 2 * ENVSWITCH_WIDTH);
    ENVSWITCH_INSERT = float(w - ENVSWITCH_WIDTH);
    INFO_X = 0;
    INFO_Y = ENVSWITCH_HEIGHT / 5;
    // The info columns are laid out on a scale of 550 units that fills the space left of the two
    // switches. With a width of 1375 that space is 1100, f is 2, and the time column starts at
    // 460.
    const float f = (float(w) - 2 * ENVSWITCH_WIDTH) / 550.0f;
    INFO_FIXSLIDE = INFO_X;
    INFO_SYNC = INFO_X + 65 * f;
    INFO_SEGMENT = INFO_X + 140 * f;
    INFO_TIME = INFO_X + 230 * f;
    INFO_TIMEDELTA = INFO_X + 300 * f;
    INFO_TIMEDELTA_2 = INFO_X + 360 * f;
    INFO_LEVEL = INFO_X + 370 * f;
    INFO_LEVEL_2 = INFO_X + 430 * f;
    INFO_SLOPE = INFO_X + 440 * f;
    INFO_SLOPE_2 = INFO_X + 500 * f;
    if (!isPhone()) {
        ACTIVERECT_OFFSET_L = ACTIVERECT_OFFSET_R = float(kPadMarginSide);
        ACTIVERECT_OFFSET_T = float(kPadMarginTop);
        // The time bar is 8 lower than this offset, which leaves a gap of 8 between the envelope
        // and the bar. The phone's 25 and 17 give the same gap.
        ACTIVERECT_OFFSET_B = ENVSWITCH_HEIGHT;
        TIMEBAR_DY = ENVSWITCH_HEIGHT - 8;
    } else {
        ACTIVERECT_OFFSET_L = ACTIVERECT_OFFSET_R = float(kPhoneMarginSide);
        ACTIVERECT_OFFSET_T = float(kPhoneMarginTop);
        ACTIVERECT_OFFSET_B = float(kPhoneMarginBottom);
        TIMEBAR_DY = float(kPhoneTimebar);
    }
    TIMEBAR_OFFSET_Y = float(h) - TIMEBAR_DY;
    ACTIVERECT_ENVWIDTH = float(w) - (ACTIVERECT_OFFSET_L + ACTIVERECT_OFFSET_R);
    // The top of this rectangle stands for level 1 and the bottom for level 0; its width shows
    // m_fEditScale of time.
    m_ActiveRect = QRectF(ACTIVERECT_OFFSET_L, ACTIVERECT_OFFSET_T, ACTIVERECT_ENVWIDTH,
                          h - (ACTIVERECT_OFFSET_T + ACTIVERECT_OFFSET_B));
}

void EnvelopeView::ensureLayout() {
    // Called at the start of both drawing and touch handling, so that neither works with columns
    // and rectangles of an earlier size.
    if (bounds().size() != m_laidOutSize) layoutSublayers();
}

float EnvelopeView::infoColumn(int column) const {
    const std::array<float, 10> columns = {INFO_FIXSLIDE, INFO_SYNC,   INFO_SEGMENT, INFO_TIME,  INFO_TIMEDELTA,
                                           INFO_TIMEDELTA_2, INFO_LEVEL, INFO_LEVEL_2, INFO_SLOPE, INFO_SLOPE_2};
    return column >= 0 && column < 10 ? columns[size_t(column)] : 0.0f;
}

void EnvelopeView::setEditScale(float scale) {
    // A scale that is not finite is dropped and the old one stays; clamping alone would let a NaN
    // through into every later division.
    if (std::isfinite(scale)) m_fEditScale = std::clamp(scale, kMinEditScale, kMaxEditScale);
}

QPointF EnvelopeView::pointFor(float t, float v) const {
    // At least 1, so that a view without width still gives usable numbers here and in timeAt,
    // which divides by it.
    const double width = std::max<double>(ACTIVERECT_ENVWIDTH, 1.0);
    // With a width of 600, an offset of 1 and a span of 4, time 2 lands 150 right of the
    // rectangle's edge. Level 0.75 lands a quarter of the height below its top.
    return {m_ActiveRect.x() + width * (double(t) - m_fEditOffset) / m_fEditScale,
            m_ActiveRect.y() + (1.0 - double(v)) * m_ActiveRect.height()};
}

float EnvelopeView::timeAt(float x) const {
    const double width = std::max<double>(ACTIVERECT_ENVWIDTH, 1.0);
    // The inverse of pointFor: 150 right of the edge, with offset 1, span 4 and width 600, gives
    // time 2 again. Places left of the rectangle can give negative times, which callers must
    // limit.
    return float(m_fEditOffset + (double(x) - m_ActiveRect.x()) * m_fEditScale / width);
}

float EnvelopeView::levelAt(float y) const {
    const double height = m_ActiveRect.height() > 0 ? m_ActiveRect.height() : 1.0;
    // Not limited to 0 to 1: a touch above the rectangle gives more than 1, so callers clamp
    // before they store.
    return float(1.0 - (double(y) - m_ActiveRect.y()) / height);
}

// ---------------------------------------------------------------- rules

float EnvelopeView::freeRulerStep(float span) {
    // A span of no length has no step: the axis never shows less than the shortest span.
    double f = std::isfinite(span) ? std::max(double(span), double(kMinEditScale)) / 10.0 : kMinEditScale / 10.0;
    // A tenth of the span is split into f, from 1 up to below 10, and a power of ten g. A span of
    // 30 gives f = 3 and g = 1, hence a step of 2 and 15 intervals across the view.
    double g = 1.0;
    while (f >= 10.0) {
        f /= 10.0;
        g *= 10.0;
    }
    while (f < 1.0) {
        f *= 10.0;
        g /= 10.0;
    }
    // Rounding to 1, 2 or 5 times a power of ten keeps the number of intervals between 7.5 and 20.
    return float(f < 1.5 ? g : (f < 4.0 ? 2.0 * g : 5.0 * g));
}

EnvelopeView::SyncGrid EnvelopeView::syncRulerGrid(float span, float sixteenth) {
    // The span in 128th notes, an eighth of a sixteenth each. With a sixteenth of 0.125 and a span
    // of 4 this is 256, so the row for 64 applies and the step is 0.0625.
    const double d = double(span) / (double(sixteenth) / 8.0);
    const SyncRow* row = &kSyncFinest;
    for (const SyncRow& r : kSyncRows)
        if (d > r.above) {
            row = &r;
            break;
        }
    return {row->sixteenths * sixteenth, row->count, row->labelEvery, row->denominator};
}

QString EnvelopeView::syncLabel(const SyncGrid& grid, long long count) {
    // The lower limit of 1 guards the division. With four lines to a label and a denominator of 4,
    // count 12 reads "3/4"; fractions are not reduced, so count 8 reads "2/4".
    const long long n = count / std::max(grid.labelEvery, 1);
    if (grid.denominator == 0) return QString::asprintf("%lld", n);
    return QString::asprintf("%lld/%d", n, grid.denominator);
}

QPoint EnvelopeView::segmentHandle(QPointF p, QPointF q, float slope) {
    // Slope 0 puts the handle midway; 1 puts it at the corner with q's x and p's y, -1 at the
    // opposite corner. From (0, 100) to (100, 0) a slope of 0.5 gives (75, 75). A slope that is
    // not finite counts as 0.
    const double s = std::isfinite(slope) ? std::clamp(double(slope), -1.0, 1.0) : 0.0;
    const double x = ((1 - s) * p.x() + (1 + s) * q.x()) / 2;
    const double y = ((1 + s) * p.y() + (1 - s) * q.y()) / 2;
    return {morv::truncToInt(x), morv::truncToInt(y)};
}

// ---------------------------------------------------------------- accessors of the page

float EnvelopeView::_getTime(int index) const {
    // This accessor and those that follow fetch their own record on each call. Without one, the
    // reading ones return 0 and the writing ones do nothing.
    const auto r = record();
    return r ? r->time(index) : 0.0f;
}
void EnvelopeView::_setTime(int index, float value) {
    if (auto r = record()) r->setTime(index, value);
}
int EnvelopeView::_getSegments() const {
    const auto r = record();
    return r ? r->segments() : 0;
}
int EnvelopeView::_getLoop() const {
    const auto r = record();
    return r ? r->loop() : 0;
}
int EnvelopeView::_getEnd() const {
    const auto r = record();
    return r ? r->end() : 0;
}
int EnvelopeView::_getSync() const {
    const auto r = record();
    return r ? r->sync() : 0;
}
int EnvelopeView::_getFix() const {
    const auto r = record();
    return r ? r->fix() : 0;
}
void EnvelopeView::_setSegments(int count) {
    if (auto r = record()) r->setSegments(count);
}
void EnvelopeView::_setLoop(int index) {
    if (auto r = record()) r->setLoop(index);
}
void EnvelopeView::_setEnd(int index) {
    if (auto r = record()) r->setEnd(index);
}
void EnvelopeView::_setSync(int on) {
    if (auto r = record()) r->setSync(on);
}
void EnvelopeView::_setFix(int on) {
    if (auto r = record()) r->setFix(on);
}

bool EnvelopeView::_Insert(float t, float v, int index) {
    auto r = record();
    // index names the point that the new one follows, so the new point is selected at index + 1. A
    // refused insert leaves the selection as it was.
    if (!r || !r->insert(t, v, index)) return false;
    setNearestPoint(index + 1);
    return true;
}

bool EnvelopeView::_Delete(int index) {
    // The selection is not touched here; insertOrDelete clears it after a successful removal.
    auto r = record();
    return r && r->remove(index);
}

// ---------------------------------------------------------------- presets and clipboard

void EnvelopeView::openPresetMenu() {
    CEngine* e = engine();
    morv::ui::Presenter* presenter = enginePresenter(e);
    if (!presenter) return;
    std::unique_ptr<morv::ui::NavigationStack> menu = makeEnvelopePresetMenu(*this, e);
    if (!menu) return;
    menu->page(0)->setTitle(QStringLiteral("Envelopes"));
    menu->setToolbarHidden(true);
    morv::ui::PopoverAnchor anchor;
    // Anchored to the "MENU" switch in the superview's points, which keeps its touches.
    const QRectF menuSwitch(ENVSWITCH_MENU, 0, ENVSWITCH_WIDTH, ENVSWITCH_HEIGHT);
    if (View* parent = superview()) {
        anchor.sourceView = parent;
        // Subtracting the parent's bounds origin makes the rectangle relative to the parent's
        // visible corner, which matters when that origin is not zero.
        anchor.sourceRect = menuSwitch.translated(frame().topLeft() - parent->bounds().topLeft());
        anchor.passthroughViews.push_back(parent);
    } else {
        anchor.sourceView = this;
        anchor.sourceRect = menuSwitch;
    }
    anchor.arrows = morv::ui::kArrowAny;
    // The menu may outlive the view: closing its dialog through the parent takes the view along.
    anchor.dismissed = [this, serial = morv::ui::viewSerial(this)] {
        if (morv::ui::viewIsAlive(this, serial)) setNeedsDisplay();
    };
    // Has to be the last step, since both the menu and the anchor are moved away here.
    presenter->presentPopover(std::move(menu), std::move(anchor));
}

void EnvelopeView::menuItemSelected(const sMenuItem& row, int) {
    constexpr int kCopy = 1001, kPaste = 1002;
    // Values below 1000 are preset numbers, while copy and paste use numbers above them. Any other
    // value only causes a redraw.
    if (row.value < 1000)
        preset(row.value);
    else if (row.value == kPaste)
        paste_clipboard();
    else if (row.value == kCopy)
        copy_clipboard();
    setNeedsDisplay();
}

void EnvelopeView::preset(int number) {
    const sEnvelopePreset* p = envelopePreset(number);
    auto r = record();
    // An unknown preset number or a missing part leaves the envelope and the axis unchanged.
    if (!p || !r) return;
    r->replace(p->content);
    // Makes the next draw fit the visible span to the new last point. The scroll offset stays
    // where it was.
    bFirstDraw = true;
}

void EnvelopeView::copy_clipboard() {
    const auto r = record();
    if (!r) return;
    // The clipboard is not a member of the view, so it does not change with the page or part, and
    // an envelope copied from one can be pasted into another.
    sEnvelopeClipboard& clipboard = envelopeClipboard();
    clipboard.content = r->content();
    clipboard.filled = true;
}

void EnvelopeView::paste_clipboard() {
    const sEnvelopeClipboard& clipboard = envelopeClipboard();
    auto r = record();
    // Until something has been copied, pasting leaves the envelope alone instead of replacing it
    // with empty content.
    if (!clipboard.filled || !r) return;
    r->replace(clipboard.content);
    bFirstDraw = true;
}

// ---------------------------------------------------------------- drawing

void EnvelopeView::drawRect(QPainter& painter, const QRectF&) {
    ensureLayout();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    fillRounded(painter, bounds(), Qt::black);
    const auto r = record();
    // Without a part only the black background is shown. The drawing methods called further down
    // use the record, and drawVoices the synth as well, without a test of their own, so they
    // depend on this return.
    if (!r) {
        painter.restore();
        return;
    }
    if (bFirstDraw) {
        // Fit the axis to the last point's time; an envelope of no length (or a time that is
        // not a number) keeps a span the rulers can step through.
        const int n = r->segments();
        const float last = n > 0 ? r->time(n - 1) : 0.0f;
        if (std::isfinite(last)) setEditScale(std::max(last, kMinEditScale));
        bFirstDraw = false;
    }
    // The ruler is drawn before the rest so that the curve, the info bar and the voice discs lie
    // on top of its lines.
    if (r->sync())
        drawSyncRuler(painter);
    else
        drawFreeRuler(painter);
    drawEnvelope(painter);
    drawInfoBar(painter);
    drawVoices(painter);
    painter.restore();
}

void EnvelopeView::drawFreeRuler(QPainter& painter) {
    const double w = bounds().width();
    fillRounded(painter, QRectF(0, TIMEBAR_OFFSET_Y, w, TIMEBAR_DY), QColor::fromRgbF(0.2, 0.36, 0.5, 1));
    const double step = freeRulerStep(m_fEditScale);
    const double tick = 0.33 * TIMEBAR_DY;
    // Decimals follow the step: 0.05 needs three places to tell neighbouring labels apart, 0.2 or
    // 0.5 needs one, and whole steps need none.
    const char* format = step < 0.1 ? "%1.3f" : (step < 1.0 ? "%1.1f" : "%1.0f");
    const TextStyle style{QStringLiteral("Helvetica-Light"), 9, Qt::white};
    // The multiple of the step nearest to the offset on the side of zero: offset 2.3 with step 0.5
    // starts at 2.0. For a negative offset the start lies to its right, which loses nothing
    // because negative times are skipped anyway.
    const double start = step * std::trunc(double(m_fEditOffset) / step);
    if (!std::isfinite(start) || start + step == start) return;  // an axis too far out to step through
    for (int i = 0; i < kMaxRulerLines; ++i) {
        // Multiplied out for each line rather than added up, so rounding errors do not build up
        // along the axis.
        const double u = start + i * step;
        const double x = truncated(ACTIVERECT_ENVWIDTH * (u - m_fEditOffset) / m_fEditScale);
        // x grows with i, so the first line past the right edge ends the loop.
        if (!(x < ACTIVERECT_ENVWIDTH)) break;
        // The small tolerance keeps the line for time 0 when rounding puts it slightly below zero.
        if (x < 0 || u < -0.001) continue;
        const double sx = m_ActiveRect.x() + x;
        line(painter, QPointF(sx, TIMEBAR_OFFSET_Y), QPointF(sx, TIMEBAR_OFFSET_Y + tick), Qt::white);
        const QString label = QString::asprintf(format, u);
        const QSizeF size = morv::ui::measureText(label, style);
        morv::ui::drawText(painter, label, QPointF(sx - size.width() / 2, TIMEBAR_OFFSET_Y + 1.2 * tick), style);
    }
}

void EnvelopeView::drawSyncRuler(QPainter& painter) {
    const double w = bounds().width();
    fillRounded(painter, QRectF(0, TIMEBAR_OFFSET_Y, w, TIMEBAR_DY), QColor::fromRgbF(1, 0.5, 0.5, 0.5));
    const SyncGrid grid = syncRulerGrid(m_fEditScale, m_f16thTime);
    // Kept for snapped(): zooming to another grid also changes the step to which edits snap.
    m_fQuantTime = grid.step;
    const double e = grid.step;
    const double major = e * grid.labelEvery;
    // Whole label distances that lie before the offset. Starting on a labelled line keeps the
    // pattern of major and minor lines in place while the axis scrolls.
    const long long n = morv::truncToInt(double(m_fEditOffset) / major);
    // How much the count grows between two labelled lines, so a count divisible by it marks a
    // major line.
    const long long every = (long long)grid.labelEvery * grid.count;
    const double first = double(n) * major;
    if (first + e == first) return;  // an axis too far out to step through
    const double tick = 0.33 * TIMEBAR_DY;
    const double top = m_ActiveRect.top(), bottom = m_ActiveRect.bottom();
    const TextStyle style{QStringLiteral("Helvetica-Light"), 8, Qt::white};
    // Faint lines go first and labelled ones second, so that no faint line crosses a label.
    for (int pass = 0; pass < 2; ++pass) {
        const bool majorPass = pass == 1;
        const QColor colour = majorPass ? QColor::fromRgbF(0.8, 1, 0.8, 0.4) : QColor::fromRgbF(1, 1, 1, 0.15);
        for (int i = 0; i < kMaxRulerLines; ++i) {
            const double c = first + i * e;
            // With four lines to a label, a count of 2 per line and n = 3, line i = 4 has the
            // count 24 + 8 = 32. That is divisible by 8, so the line is major, and its label is 32
            // / 4 = 8.
            const long long k = n * grid.labelEvery * grid.count + (long long)i * grid.count;
            const double x = truncated(ACTIVERECT_ENVWIDTH * (c - m_fEditOffset) / m_fEditScale);
            if (!(x < ACTIVERECT_ENVWIDTH)) break;
            const bool isMajor = k % every == 0;
            if (x < 0 || isMajor != majorPass || (majorPass && c < -0.001)) continue;
            const double sx = m_ActiveRect.x() + x;
            line(painter, QPointF(sx, top), QPointF(sx, bottom), colour);
            line(painter, QPointF(sx, TIMEBAR_OFFSET_Y), QPointF(sx, TIMEBAR_OFFSET_Y + tick), colour);
            if (!majorPass) continue;
            const QString label = syncLabel(grid, k);
            const QSizeF size = morv::ui::measureText(label, style);
            morv::ui::drawText(painter, label, QPointF(sx - size.width() / 2, TIMEBAR_OFFSET_Y + 1.2 * tick),
                               style);
        }
    }
}

void EnvelopeView::drawEnvelope(QPainter& painter) {
    const auto r = record();
    const int n = r->segments();
    if (n == 0) return;
    const int loop = r->loop(), end = r->end();
    const int selected = nearestPoint();
    const QRectF& rect = m_ActiveRect;
    // Has room for kPoints entries, so segments() must not report more than that.
    std::array<QPointF, EnvelopeRecord::kPoints> at;
    for (int k = 0; k < n; ++k) at[size_t(k)] = pointFor(r->time(k), r->level(k));

    painter.save();
    painter.setClipRect(rect);
    // The loop markers need at least four points and both indices inside the envelope; an index
    // beyond n would read an entry of the array that was not filled.
    if (n >= 4 && loop < n && end < n && finite(at[size_t(loop)]) && finite(at[size_t(end)])) {
        const QColor grey = QColor::fromRgbF(0.7, 0.7, 0.7, 1);
        const double lx = at[size_t(loop)].x(), ex = at[size_t(end)].x(), ey = at[size_t(end)].y();
        if (lx >= rect.left() && lx <= rect.right()) line(painter, {lx, rect.top()}, {lx, rect.bottom()}, grey);
        if (ex >= rect.left() && ex <= rect.right()) line(painter, {ex, rect.top()}, {ex, rect.bottom()}, grey);
        // Drawn at the end point's level, the level from which the loop's return starts. Either
        // end may be far off screen, hence the limit on both.
        line(painter, onCanvas({lx, ey}), onCanvas({ex, ey}), grey);
    }

    // The segments, walked from point 0 up to the first point right of the rectangle; the
    // segment into the selected point is drawn last, over the others.
    std::vector<QPoint> handles;
    QPainterPath plain, chosen;
    // A segment is drawn as two straight strokes that meet at its handle, so the slope shows as a
    // bend. Handles are collected for later, when the clipping is gone.
    auto segment = [&](QPointF from, QPointF to, float slope, bool isSelected) {
        if (!finite(from) || !finite(to)) return;
        const QPoint h = segmentHandle(from, to, slope);
        QPainterPath& path = isSelected ? chosen : plain;
        path.moveTo(onCanvas(from));
        path.lineTo(onCanvas(h));
        path.lineTo(onCanvas(to));
        handles.push_back(h);
    };
    for (int k = 1; k < n; ++k) {
        const QPointF from = at[size_t(k - 1)], to = at[size_t(k)];
        // A segment is left out only when both of its ends lie left of the rectangle.
        if (to.x() >= rect.left() || from.x() >= rect.left()) segment(from, to, r->slope(k), k == selected);
        // The way back through the loop gets a segment of its own, starting at the loop point's
        // time but at the end point's level. With loop 1 and end 3 it runs from there into point
        // 2, beside the ordinary segment from 1 to 2.
        if (k == loop + 1 && end - loop > 1 && end < n)
            segment(QPointF(at[size_t(loop)].x(), at[size_t(end)].y()), to, r->loopSlope(), false);
        // Relies on times that do not fall from point to point, so that whatever follows lies
        // further right still.
        if (to.x() > rect.right()) break;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kSegmentColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(plain);
    painter.setPen(QPen(kSelectedColour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chosen);
    painter.restore();

    // Drawn after the clipping is lifted, so a point right on the edge, such as one at level 0 or
    // 1, keeps its whole disc.
    for (int k = 0; k < n; ++k) {
        const QPointF p = at[size_t(k)];
        if (finite(p) && rect.contains(p))
            disc(painter, p, 4, k == selected ? QColor::fromRgbF(1, 0.3, 0.3, 1) : kSelectedColour);
    }
    for (const QPoint& h : handles)
        if (rect.contains(h)) disc(painter, h, 2, QColor::fromRgbF(0, 0, 0, 0.7));
}

void EnvelopeView::drawInfoBar(QPainter& painter) {
    const auto r = record();
    const double w = bounds().width();
    // The bar is 8 lower than the area that reacts to touches, so a touch just below a switch
    // still works it.
    const double barHeight = ENVSWITCH_HEIGHT - 8;
    fillRounded(painter, QRectF(0, 0, w, barHeight), QColor::fromRgbF(0.1, 0.18, 0.25, 1));
    const QRectF menuSwitch(ENVSWITCH_MENU, 0, ENVSWITCH_WIDTH - 2, barHeight);
    const QRectF insertSwitch(ENVSWITCH_INSERT, 0, ENVSWITCH_WIDTH - 2, barHeight);
    const QColor switchColour = QColor::fromRgbF(0.2, 0.32, 0.44, 1);
    fillRounded(painter, menuSwitch, switchColour);
    fillRounded(painter, insertSwitch, m_bInsertDelete ? QColor::fromRgbF(0.5, 0.7, 1, 1) : switchColour);

    TextStyle style{QStringLiteral("Helvetica-Light"), ENVSWITCH_HEIGHT / 3.5, kTextColour};
    // Shares one style and changes its colour on each call, so every call has to name the colour
    // it wants.
    auto text = [&](const QString& s, double x, const QColor& colour) {
        style.colour = colour;
        morv::ui::drawText(painter, s, QPointF(x, INFO_Y), style);
    };
    text(QStringLiteral("INS/DEL"), ENVSWITCH_INSERT + 12, m_bInsertDelete ? Qt::black : kTextColour);
    text(QStringLiteral("MENU"), ENVSWITCH_MENU + 14, kTextColour);
    text(r->fix() ? QStringLiteral("FIX") : QStringLiteral("SLIDE"), INFO_FIXSLIDE + 12, kTextColour);
    text(r->sync() ? QStringLiteral("SYNC") : QStringLiteral("FREE"), INFO_SYNC + 12, kTextColour);

    const int n = r->segments();
    const int i = nearestPoint();
    // The index may be left over from another page or a longer envelope, so it is checked against
    // the current count before any value is read.
    if (i >= 0 && i < n) {
        text(QString::asprintf("Segment: %d/%d", i, n - 1), INFO_SEGMENT, kSegmentTextColour);
        text(QString::asprintf("Time: %5.3f", double(r->time(i))), INFO_TIME, kTextColour);
        text(i > 0 ? QString::asprintf("Delta: %5.3f", double(r->time(i) - r->time(i - 1))) : QStringLiteral("Delta:"),
             INFO_TIMEDELTA, kTextColour);
        text(QString::asprintf("Level: %5.3f", double(r->level(i))), INFO_LEVEL, kTextColour);
        text(QString::asprintf("Slope: %5.3f", double(r->slope(i))), INFO_SLOPE, kTextColour);
    } else {
        if (m_iEnvPage > 0) text(QString::asprintf("Segment:   / %d", n), INFO_SEGMENT, kSegmentTextColour);
        text(QStringLiteral("Time:"), INFO_TIME, kTextColour);
        text(QStringLiteral("Delta:"), INFO_TIMEDELTA, kTextColour);
        text(QStringLiteral("Level:"), INFO_LEVEL, kTextColour);
        text(QStringLiteral("Slope:"), INFO_SLOPE, kTextColour);
    }
}

void EnvelopeView::drawVoices(QPainter& painter) {
    const CEngineMORV* s = synth();
    const auto r = record();
    for (int v = 0; v < kVoices; ++v) {
        float level = 0.0f, fraction = 0.0f;
        int segment = 0;
        // 0 ends the whole loop, so no later voice is asked; -1 skips just this voice. Any other
        // state draws a disc.
        const int state = s->getMEGValue(m_iEnvPage, v, &level, &segment, &fraction);
        if (state == 0) break;
        if (state == -1) continue;
        // After this limit time() is asked for indices from -1 up to kPoints, so it has to answer
        // for one beyond either end.
        segment = std::clamp(segment, 0, EnvelopeRecord::kPoints);
        const float t0 = r->time(segment - 1);
        // The voice's place between the two points: from 1.0 to 3.0 with a fraction of 0.25 the
        // disc stands at time 1.5.
        const float t = t0 + fraction * (r->time(segment) - t0);
        const QPointF p = pointFor(t, level);
        // The margin equals the disc's radius, so a voice is dropped only when its disc no longer
        // reaches into the view.
        if (!finite(p) || !bounds().adjusted(-8, -8, 8, 8).contains(p)) continue;
        // Red and blue run in opposite directions in steps of five while green runs in steps of
        // seven, so a colour repeats only after 35 voices.
        disc(painter, p, 8, QColor::fromRgbF(0.25 * (v % 5), (v % 7) / 6.0, 1 - 0.25 * (v % 5), 1));
    }
}

// ---------------------------------------------------------------- touches

void EnvelopeView::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    startLocation = p;
    inTouch = true;
    firstMove = true;
    _TransformPoint(true, p);
    setNeedsDisplay();
}

void EnvelopeView::touchesMoved(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Scrolling, time and level tracking start on any movement. The test for sideways movement
    // below therefore concerns drags of points and handles.
    const bool free = m_bDragTimeBase || m_bTrackTimeDelta || m_bTrackValue;
    if (!free && firstMove && !m_bTrackSlope) {
        // A gesture that starts sideways is not an edit yet; the next move is asked again.
        if (std::fabs(p.x() - startLocation.x()) / 4 > std::fabs(p.y() - startLocation.y())) {
            // Moving 12 across and 2 down gives 3 against 2 and is ignored, while 12 across and 4
            // down passes. The distance is always taken from the first touch, so a later move can
            // still pass.
            inTouch = false;
            return;
        }
        // Once a move has passed, the rest of the drag may go in any direction.
        firstMove = false;
    }
    inTouch = true;
    _TransformPoint(false, p);
    setNeedsDisplay();
}

void EnvelopeView::touchesEnded(const morv::ui::Touches&) {
    // The gesture flags stay set after the finger lifts, so gesture() still names the last gesture
    // until the next touch clears them.
    inTouch = false;
    firstMove = false;
    setNeedsDisplay();
}

void EnvelopeView::touchesCancelled(const morv::ui::Touches& touches) {
    // Edits are written while the finger moves, so a cancelled touch keeps what it has changed so
    // far.
    touchesEnded(touches);
}

// A loop segment's handle is reported as Slope too; m_bLoopSlope alone tells the two apart.
EnvelopeView::Gesture EnvelopeView::gesture() const {
    if (m_bDragEnvelope) return Gesture::Point;
    if (m_bDragSlope) return Gesture::Slope;
    if (m_bDragTimeBase) return Gesture::TimeBase;
    if (m_bTrackTimeDelta) return Gesture::TimeDelta;
    if (m_bTrackValue) return Gesture::Level;
    if (m_bTrackSlope) return Gesture::SlopeTrack;
    return Gesture::None;
}

void EnvelopeView::_TransformPoint(bool down, QPointF p) {
    // The columns and the rectangle must match the current bounds before the touch is compared
    // with them.
    ensureLayout();
    if (!record()) return;
    m_fX = float(p.x());
    m_fY = float(p.y());
    if (!down) {
        if (m_bDragEnvelope)
            dragPoint(p);
        else if (m_bDragSlope)
            dragSlope(p);
        else if (m_bDragTimeBase)
            dragTimeBase(p);
        else if (m_bTrackTimeDelta)
            trackTimeDelta(p);
        else if (m_bTrackValue || m_bTrackSlope) {
            auto r = record();
            const int i = nearestPoint();
            if (i < 0 || i >= r->segments()) return;
            // Each point of upward travel adds 0.01: a level of 0.2 with the finger 30 higher
            // becomes 0.5. Counting from the start value keeps rounding from piling up over many
            // moves.
            const float v = m_fVStart + float(m_iYStart - p.y()) * 0.01f;
            if (m_bTrackValue)
                r->setLevel(i, std::clamp(v, 0.0f, 1.0f));
            else
                r->setSlope(i, std::clamp(v, -1.0f, 1.0f));
        }
        return;
    }

    // All flags are cleared before a new gesture is chosen, so one left by the previous touch
    // cannot take over the moves of this one.
    m_bDragEnvelope = m_bDragSlope = m_bDragTimeBase = m_bDragTimeBaseX = m_bDragTimeBaseY = false;
    m_bTrackTimeDelta = m_bTrackValue = m_bTrackSlope = m_bLoopSlope = false;
    m_iNearestSlopePoint = -1;
    const double top = m_ActiveRect.top(), bottom = m_ActiveRect.bottom();
    if (p.y() > top - 4 && p.y() < bottom + 4) {
        touchDownInEditBand(p);
        // The switches grow with the view's height while the top margin is fixed, so their areas
        // can reach into this band. Without the return, a tap that has just edited a point could
        // also switch the mode off.
        if (m_bInsertDelete) return;
    } else if (p.y() >= bottom + 4) {
        m_bDragTimeBase = true;
        // The first anchor stays put for the whole drag and is the centre of zooming; the other
        // one follows the finger.
        m_iXFirstAnchorPoint = m_iXAnchorPoint = morv::truncToInt(p.x());
        m_iYAnchorPoint = morv::truncToInt(p.y());
    } else {
        touchDownOnInfoBar(p);
    }
    // The info columns react up to 500 of their 550 units, which is short of the switches, so one
    // touch cannot start a track and press a switch as well.
    touchDownOnSwitches(p);
}

void EnvelopeView::touchDownInEditBand(QPointF p) {
    auto r = record();
    // Cleared before the search, so a touch that hits nothing also removes the selection.
    setNearestPoint(-1);
    const int n = r->segments();
    double best = double(ACTIVERECT_ENVWIDTH) * ACTIVERECT_ENVWIDTH;
    int nearest = -1;
    // Becomes the index of the last point left of the touch, with n - 1 doubling as "not found
    // yet". If point 2 is the first one to the right, it is 1; a touch left of point 0 gives -1.
    int after = n - 1;
    std::array<QPointF, EnvelopeRecord::kPoints> at;
    for (int k = 0; k < n; ++k) {
        at[size_t(k)] = pointFor(r->time(k), r->level(k));
        if (after == n - 1 && at[size_t(k)].x() > p.x()) after = k - 1;
    }
    auto distance2 = [&](QPointF q) {
        const double dx = q.x() - p.x(), dy = q.y() - p.y();
        return dx * dx + dy * dy;
    };
    // On page 0 the first point cannot be hit, so it can be neither dragged nor deleted there.
    for (int k = m_iEnvPage == 0 ? 1 : 0; k < n; ++k) {
        const double d = distance2(at[size_t(k)]);
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    // Distances are compared as squares, which saves the root; both limits are therefore squares
    // as well.
    const double radius2 = m_bInsertDelete ? kHitRadius2Insert : kHitRadius2;
    const int hit = nearest >= 0 && best < radius2 ? nearest : -1;
    if (hit >= 0) setNearestPoint(hit);
    if (m_bInsertDelete) {
        insertOrDelete(p, hit, after);
        return;
    }

    // A handle closer than any point bends its segment.
    const int loop = r->loop(), end = r->end();
    // best carries on from the search over the points, so a handle wins only when it is strictly
    // closer than the nearest point.
    int handle = -1;
    for (int k = 1; k < n; ++k) {
        const double d = distance2(segmentHandle(at[size_t(k - 1)], at[size_t(k)], r->slope(k)));
        if (d < best) {
            best = d;
            handle = k;
            m_bLoopSlope = false;
            m_fVStart = r->slope(k);
        }
        // Has to match the condition in drawEnvelope, so that the loop segment's handle can be
        // grabbed exactly when it is drawn.
        if (k == loop + 1 && end - loop > 1 && end < n) {
            const QPointF from(at[size_t(loop)].x(), at[size_t(end)].y());
            const double dl = distance2(segmentHandle(from, at[size_t(k)], r->loopSlope()));
            if (dl < best) {
                best = dl;
                handle = k;
                m_bLoopSlope = true;
                m_fVStart = r->loopSlope();
            }
        }
    }
    if (handle >= 0 && best < radius2) {
        m_bDragSlope = true;
        m_iNearestSlopePoint = handle;
        // Selects the point in which the segment ends, replacing any point hit earlier, since a
        // slope belongs to that point.
        setNearestPoint(handle);
    } else {
        // The loop handle may have been the nearest and yet out of reach, so its flag is taken
        // back.
        m_bLoopSlope = false;
        if (nearestPoint() >= 0) m_bDragEnvelope = true;
    }
}

float EnvelopeView::snapped(float t) const {
    auto r = record();
    // Written as a negation so that a step of 0 or NaN also returns the time unchanged instead of
    // dividing by it.
    if (!r->sync() || !(m_fQuantTime > 0.0f)) return t;
    // Adds a half and cuts off, which rounds to the nearest step: with a step of 0.25, time 0.6
    // gives 2.9, then 2, and so 0.5.
    return m_fQuantTime * float(morv::truncToInt(t / m_fQuantTime + 0.5f));
}

void EnvelopeView::insertOrDelete(QPointF p, int hit, int after) {
    auto r = record();
    const int n = r->segments();
    if (hit < 0) {
        // Times never go below 0, and a snapped time stays between the new point's neighbours.
        float t = std::max(snapped(timeAt(float(p.x()))), 0.0f);
        // A new point must lie before the last one, so inserting never makes the envelope longer.
        if (!(n > 0 && t < r->time(n - 1))) return;
        // Snapping can carry the time past a neighbour. Between points at 0.30 and 0.40 with a
        // step of 0.25, a touch at 0.38 snaps to 0.5 and is brought back to 0.40.
        if (after >= 0) t = std::max(t, r->time(after));
        if (after + 1 < n) t = std::min(t, r->time(after + 1));
        const float v = std::clamp(levelAt(float(p.y())), 0.0f, 1.0f);
        _Insert(t, std::isfinite(v) ? v : 0.0f, after);
    } else if (hit != 0 && hit != n - 1 && n > 3) {
        // The first and last points are kept, and at least three points always remain. The
        // selection is cleared because its index would now name another point.
        if (_Delete(hit)) setNearestPoint(-1);
    }
}

void EnvelopeView::touchDownOnInfoBar(QPointF p) {
    auto r = record();
    const double x = p.x();
    const int n = r->segments();
    const int i = nearestPoint();
    const bool selected = i >= 0 && i < n;
    if (x <= 0) return;
    if (x < INFO_SYNC) {
        r->setFix(!r->fix());
    } else if (x < INFO_SEGMENT) {
        r->setSync(!r->sync());
    } else if (m_iEnvPage == 0 && x < INFO_TIME) {
        // On page 0 this column does nothing; on the other pages it falls through to the next
        // branch and tracks the time just as the time column does.
        return;
    } else if (x < INFO_TIMEDELTA_2) {
        // Point 0 has no predecessor and so no time difference to track.
        if (!selected || i < 1) return;
        m_bTrackTimeDelta = true;
        m_iYStart = morv::truncToInt(p.y());
        m_fVStart = r->time(i) - r->time(i - 1);
        // The gap between the two neighbours sets how fast the drag works, so closely spaced
        // points move in fine steps. The last point has no right neighbour and uses 20 instead.
        m_fVDelta = i < n - 1 ? r->time(i + 1) - r->time(i - 1) : 20.0f;
    } else if (x < INFO_LEVEL_2) {
        if (!selected) return;
        m_bTrackValue = true;
        m_iYStart = morv::truncToInt(p.y());
        m_fVStart = r->level(i);
    } else if (x < INFO_SLOPE_2) {
        if (!selected) return;
        m_bTrackSlope = true;
        m_iYStart = morv::truncToInt(p.y());
        m_fVStart = r->slope(i);
    }
}

void EnvelopeView::touchDownOnSwitches(QPointF p) {
    if (QRectF(ENVSWITCH_INSERT, 0, ENVSWITCH_WIDTH, ENVSWITCH_HEIGHT).contains(p))
        m_bInsertDelete = !m_bInsertDelete;
    else if (QRectF(ENVSWITCH_MENU, 0, ENVSWITCH_WIDTH, ENVSWITCH_HEIGHT).contains(p))
        openPresetMenu();
}

// With fix on, point i alone gets a new time, so callers must hold t at or below the next point's
// time. With it off the difference goes to shiftTimes, and callers set no upper limit.
void EnvelopeView::moveTime(EnvelopeRecord& r, int i, float t) {
    if (r.fix())
        r.setTime(i, t);
    else
        r.shiftTimes(i, t - r.time(i));
}

void EnvelopeView::dragPoint(QPointF p) {
    auto r = record();
    const int n = r->segments();
    const int i = nearestPoint();
    if (i < 0 || i >= n) return;
    float t = snapped(timeAt(float(p.x())));
    if (i != n - 1 && i != 0 && r->fix()) t = std::min(t, r->time(i + 1));
    // Point 0 stays at time 0 and can change only its level. Other points stop at their left
    // neighbour, which keeps the times in order.
    t = i == 0 ? 0.0f : std::max({t, r->time(i - 1), 0.0f});
    if (!std::isfinite(t)) return;
    moveTime(*r, i, t);
    const float v = std::clamp(levelAt(float(p.y())), 0.0f, 1.0f);
    if (std::isfinite(v)) r->setLevel(i, v);
}

void EnvelopeView::dragSlope(QPointF p) {
    auto r = record();
    const int n = r->segments();
    const int k = m_iNearestSlopePoint;
    if (k < 1 || k >= n) return;
    const double top = m_ActiveRect.top(), height = std::max(m_ActiveRect.height(), 1.0);
    // The upward travel since the touch began, as a share of the height: 30 up in a rectangle 300
    // high gives 0.1.
    const double rise = (1 - (p.y() - top) / height) - (1 - (startLocation.y() - top) / height);
    const float into = r->level(k);
    // The loop segment starts at the end point's level, just as it is drawn.
    const float from = m_bLoopSlope ? r->level(r->end()) : r->level(k - 1);
    // The sign makes the handle go the way the finger goes. On a rising segment of full height, 30
    // up out of 300 lowers the slope by 0.2 and lifts the handle by 30. Between equal levels the
    // handle cannot move up or down, so the slope is left alone.
    double factor = 0;
    if (into > from)
        factor = -2;
    else if (into < from)
        factor = 2;
    else
        return;
    const float slope = float(std::clamp(m_fVStart + rise * factor, -1.0, 1.0));
    if (m_bLoopSlope)
        r->setLoopSlope(slope);
    else
        r->setSlope(k, slope);
}

void EnvelopeView::dragTimeBase(QPointF p) {
    const int x = morv::truncToInt(p.x()), y = morv::truncToInt(p.y());
    // Differences in double: a touch far outside the window saturates its coordinates.
    const double dy = double(y) - m_iYAnchorPoint;
    // The first move decides between zooming and scrolling, and the choice holds until the next
    // touch goes down. When both distances are equal, scrolling wins.
    if (!m_bDragTimeBaseX && !m_bDragTimeBaseY) {
        if (std::fabs(dy) > std::fabs(double(x) - m_iXFirstAnchorPoint))
            m_bDragTimeBaseY = true;
        else
            m_bDragTimeBaseX = true;
    }
    const double width = std::max<double>(ACTIVERECT_ENVWIDTH, 1.0);
    if (m_bDragTimeBaseY) {
        // Zoom about the time under the finger's first place.
        const float anchorTime = timeAt(float(m_iXFirstAnchorPoint));
        // Moving down by 100 multiplies the span by e, about 2.72, and moving up divides it. Only
        // the travel since the last move counts here, and within the limits the steps multiply to
        // the same result as one long move.
        const float scale =
            std::clamp(float(m_fEditScale * std::exp(dy / 100.0)), kMinEditScale, kMaxEditScale);
        // With width 600, offset 0 and span 4, a finger 150 from the edge holds time 1; at span 8
        // the offset becomes 1 - 2 = -1. The anchor time must be worked out before offset and span
        // are overwritten.
        m_fEditOffset = float(anchorTime - (m_iXFirstAnchorPoint - m_ActiveRect.x()) * scale / width);
        m_fEditScale = scale;
    } else {
        const float offset = float(m_fEditOffset + (double(m_iXAnchorPoint) - x) * m_fEditScale / width);
        // Keeps the right edge from passing kMaxEditScale; there is no limit towards negative
        // times.
        m_fEditOffset = std::min(offset, kMaxEditScale - m_fEditScale);
    }
    // Both anchors follow the finger, so the next call measures only the new travel.
    m_iXAnchorPoint = x;
    m_iYAnchorPoint = y;
}

void EnvelopeView::trackTimeDelta(QPointF p) {
    auto r = record();
    const int n = r->segments();
    const int i = nearestPoint();
    if (i < 1 || i >= n) return;
    // With a starting difference of 0.5 and a range of 2, moving up by 100 adds 100 * 0.003 * 2 =
    // 0.6, so the point lands 1.1 after its predecessor. The time is not snapped to the grid here.
    float t = r->time(i - 1) + m_fVStart + float(morv::truncToInt(m_iYStart - p.y())) * 0.003f * m_fVDelta;
    // Only fixed points need this limit, and the last point has no right neighbour to stop at.
    if (r->fix() && i < n - 1) t = std::min(t, r->time(i + 1));
    t = std::max({t, r->time(i - 1), 0.0f});
    if (std::isfinite(t)) moveTime(*r, i, t);
}
