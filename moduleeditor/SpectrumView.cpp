/*
 * Edits four spectrum arrays held by the engine: pages 0 and 1 are filter curves, pages 2 and 3
 * are partial levels drawn as bars. Strokes, presets, pastes and the dice write straight into the
 * array that pageData returns, and update then has the engine rebuild that page's spectrum. A
 * touch-down decides what the whole touch means: a page tab, a menu or a stroke. Menu choices come
 * back through menuItemSelected, which reads a row's number according to the menu and the kind of
 * page shown.
 */
#include "moduleeditor/SpectrumView.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/CFractalSubdivide.h"
#include "editor/DiceView.h"
#include "editor/sMenuItem.h"
#include "engine/SpectrumPresets.h"
#include "engine/iEngine.h"
#include "moduleeditor/GraphicEditorMenus.h"
#include "moduleeditor/HarmonicAxis.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::TextStyle;

namespace {

const QColor kFrameColour = QColor::fromRgbF(0.1, 0.18, 0.25, 1);
const QColor kGrey = QColor::fromRgbF(0.85, 0.85, 0.85, 1);
const QColor kGridColour = QColor::fromRgbF(0, 0, 0, 0.2);
const QColor kCurveColour = QColor::fromRgbF(1, 0, 0, 1);
const QColor kBarColour = QColor::fromRgbF(1, 0.2, 0.2, 1);
const char* const kFont = "Helvetica";

// Page numbers index this table and the column positions below it. On screen the tabs run in the
// order 0, 2, 1, 3 from left to right.
const char* const kPageTitles[4] = {"FILTER A", "FILTER B", "OSC A", "OSC B"};
// The x of each page's column, in eighths of the width.
constexpr double kPageColumnX[4] = {0.25, 0.5, 0.375, 0.625};

// The position in this table is the configuration's parameter value, so reordering the names would
// mislabel existing settings.
const char* const kConfigNames[] = {"6 OSC",     "6 OSC 1:2", "6 OSC 1:2:3", "6 OSC 1:2:3:4:5:6",
                                    "4 OSC 1:2", "3 OSC",     "2 OSC",       "2 OSC 1:2",
                                    "1 OSC",     "6 OSC MAJOR", "6 OSC MINOR"};
const char* const kGeneratorNames[] = {"Additive generator", "Walsh generator", "Wavelet generator",
                                       "Operator generator"};

// Menu rows of the filter pages' preset menu that are commands rather than curves.
enum FilterCommand { kCopyFilter = 51, kPasteFilter, kMakePeaks, kMakeNotches, kRandomizePage, kRandomizeAll };
// And of the partial pages' menu.
enum PartialCommand { kCopyPartials = 1001, kPastePartials, kPasteMirrored, kRandomizePartials };

// Leaves the painter with no pen and this colour as its brush, so code that draws lines afterwards
// has to set a pen first.
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    painter.drawRoundedRect(rect, radius, radius);
}

}  // namespace

// All areas are worked out once from the frame given here, and nothing in this class recomputes
// them for another size. A view 800 wide gets columns of 100 and an edit area of 792.
SpectrumView::SpectrumView(const QRectF& frame) : RootView(frame), m_random([] { return std::rand(); }) {
    setMultipleTouchEnabled(false);
    setOpaque(false);
    const double w = frame.width(), h = frame.height();
    m_topFrame = QRectF(0, 0, w, kBarHeight);
    m_spectrumFrame = QRectF(0, kBarHeight, w, h - 2 * kBarHeight);
    m_bottomFrame = QRectF(0, h - kBarHeight, w, kBarHeight);
    m_spectrumEditFrame = m_spectrumFrame.adjusted(4, 2, -4, -2);
    const double column = w / 8;
    m_rectConfig = QRectF(0, 0, column, kBarHeight);
    m_rectMenu = QRectF(0.875 * w, 0, column, kBarHeight);
    for (int p = 0; p < 4; ++p)
        m_pageColumns[p] = QRectF(kPageColumnX[p] * w, 0, column, kBarHeight).adjusted(1, 6, -1, -6);
    m_rectAlgo = QRectF(0.4 * w, h - kBarHeight, w / 5, kBarHeight);
    // The dice reports back with kDiceCommand, which setStateFor answers by randomizing the page
    // shown.
    m_Dice = addSubview(std::make_unique<DiceView>(QPointF(0.875 * w, h - 42), "dice", kDiceCommand));
    initWavePresets();
    m_page = 0;
}

void SpectrumView::initWavePresets() {
    // Computed once for the life of the view. wavePreset uses the table without a null test, so it
    // has to exist before a menu can be opened.
    m_fPartialPreset = std::make_unique<spectrum_presets::WavePresetTable>(spectrum_presets::computeWavePresets());
}

QRectF SpectrumView::pageColumn(int page) const {
    return page >= 0 && page < 4 ? m_pageColumns[page] : QRectF();
}

void SpectrumView::setPage(int page) {
    if (page < 0 || page > 3) return;
    m_page = page;
    setNeedsDisplay();
}

QString SpectrumView::configName(float value) {
    // The finite test comes first because converting NaN or infinity to int is undefined.
    // Fractions are cut off: 2.7 selects entry 2, "6 OSC 1:2:3".
    const int n = std::isfinite(value) ? int(value) : -1;
    if (n < 0 || n >= int(std::size(kConfigNames))) return QStringLiteral("n/a");
    return QString::fromUtf8(kConfigNames[n]);
}

QString SpectrumView::generatorName(int page, float value) {
    const int n = std::isfinite(value) ? int(value) : -1;
    if (n >= 0 && n < int(std::size(kGeneratorNames))) return QString::fromUtf8(kGeneratorNames[n]);
    return page == 3 ? QStringLiteral("ALGO B: n/a") : QStringLiteral("ALGO A: n/a");
}

// Hands out the engine's own array, not a copy, so a write through it changes the spectrum data in
// place and needs an update of the same page afterwards. Null without an engine, which callers
// have to test.
float* SpectrumView::pageData(int page) const {
    return engine() ? engine()->m_MORV.getSpectrumData(page) : nullptr;
}

void SpectrumView::update(int page) {
    if (engine()) engine()->m_MORV.updateSpectrum(page);
}

// ---------------------------------------------------------------- drawing

void SpectrumView::drawRect(QPainter& painter, const QRectF&) {
    if (!engine()) return;
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kFrameColour, 4));
    painter.setBrush(Qt::NoBrush);
    // Inset by half of the 4-point pen, so the whole stroke lies inside the view.
    painter.drawRoundedRect(bounds().adjusted(2, 2, -2, -2), 5, 5);
    drawTop(painter);
    drawSpectrum(painter);
    drawBottom(painter);
}

void SpectrumView::drawTop(QPainter& painter) {
    fillRounded(painter, m_topFrame, 5, kFrameColour);
    const TextStyle text{kFont, kBarHeight / 3.0, kGrey};
    const QString config = configName(engine()->getValue(kConfig));
    const QSizeF size = morv::ui::measureText(config, text);
    morv::ui::drawText(painter, config,
                       QPointF(m_rectConfig.x() + 0.2 * m_rectConfig.width(), m_rectConfig.center().y() - size.height() / 2),
                       text);
    for (int p = 0; p < 4; ++p) {
        const bool current = p == m_page;
        if (current) fillRounded(painter, m_pageColumns[p], 5, kGrey);
        morv::ui::drawTextCentred(painter, QString::fromUtf8(kPageTitles[p]), m_pageColumns[p],
                                  TextStyle{kFont, kBarHeight / 3.0, current ? QColor(Qt::black) : kGrey});
    }
    const TextStyle glyph{kFont, kBarHeight / 1.5, kGrey};
    const QString menu = QString::fromUtf8("\u2630");
    const QSizeF g = morv::ui::measureText(menu, glyph);
    morv::ui::drawText(painter, menu,
                       QPointF(m_rectMenu.center().x() - g.width() / 2, m_rectMenu.bottom() - 1.25 * g.height()), glyph);
}

void SpectrumView::drawSpectrum(QPainter& painter) {
    // Grid and data are both placed in the inset edit frame, the same one the edit methods use to
    // turn a finger position into a band or harmonic.
    const QRectF& f = m_spectrumEditFrame;
    painter.setPen(QPen(kGridColour, 1));
    for (double c : harmonic_axis::kGridColumns)
        painter.drawLine(QPointF(f.x() + c * f.width(), f.top()), QPointF(f.x() + c * f.width(), f.bottom()));
    for (double r : harmonic_axis::kGridRows)
        painter.drawLine(QPointF(f.left(), f.y() + r * f.height()), QPointF(f.right(), f.y() + r * f.height()));
    if (m_page >= 2) {
        drawHarmonics(painter);
        return;
    }
    const float* data = pageData(m_page);
    if (!data) return;
    // The curve starts at the frame's left edge with the first band's level.
    const double x0 = f.x(), y0 = f.y(), w = f.width(), h = f.height();
    // Level 1 lies 3 points below the frame's top and level 0 lies 1 point below its bottom.
    auto yOf = [&](float v) { return y0 + (h - 2) * (1 - v) + 3; };
    QPainterPath path;
    bool started = false;
    for (int j = 0; j < kFilterBands; ++j) {
        // A negative level marks a band with no point: the line runs straight from the band before
        // it to the one after.
        if (data[j] < 0) continue;
        // Each point stands at the right end of its band's share of the width, so the last band
        // reaches the frame's right edge.
        const QPointF p(x0 + (j + 1) * w / kFilterBands, yOf(data[j]));
        if (!started) {
            // Only band 0 gets a start point at the left edge, which makes a level first segment;
            // if it is skipped, the curve begins at the first band that has a level.
            path.moveTo(j == 0 ? QPointF(x0, p.y()) : p);
            started = true;
        }
        path.lineTo(p);
    }
    painter.strokePath(path, QPen(kCurveColour, 1.5));
}

std::vector<int> SpectrumView::barOffsets() const {
    // Indexed by harmonic: the bar's distance in points from the left edge, or -1 for no bar.
    // Entry 0 keeps its -1.
    std::vector<int> offsets(harmonic_axis::kHarmonics, -1);
    const double w = m_spectrumEditFrame.width();
    // Harmonic 1 stands 10 points in; later bars only where they pass the last one drawn.
    int last = 10;
    offsets[1] = last;
    for (int n = 2; n < harmonic_axis::kHarmonics; ++n) {
        const int offset = harmonic_axis::offsetOf(n, w);
        // Bars that would land on one already drawn are dropped: after a bar at 10, an offset of
        // 10 is skipped and one of 17 is kept.
        if (offset <= last) continue;
        offsets[size_t(n)] = offset;
        last = offset;
    }
    return offsets;
}

void SpectrumView::drawHarmonics(QPainter& painter) {
    const float* slots = pageData(m_page);
    if (!slots) return;
    const QRectF& f = m_spectrumEditFrame;
    const std::vector<int> offsets = barOffsets();
    painter.setPen(QPen(kBarColour, 2, Qt::SolidLine, Qt::FlatCap));
    for (int n = 1; n < harmonic_axis::kHarmonics; ++n) {
        if (offsets[size_t(n)] < 0) continue;
        const double x = f.x() + offsets[size_t(n)];
        // Clamped so that a level above 1 cannot push its bar out of the top of the frame. A level
        // of 0.25 fills the lowest quarter.
        const float v = std::clamp(harmonic_axis::shownLevel(slots, n), 0.0f, 1.0f);
        painter.drawLine(QPointF(x, f.y() + f.height() * (1 - v) + 2), QPointF(x, f.y() + f.height() + 2));
    }
}

void SpectrumView::drawBottom(QPainter& painter) {
    fillRounded(painter, m_bottomFrame, 5, kFrameColour);
    // The filter pages have no generator to choose, so they show an empty bar; openAlgoMenu makes
    // the same test, so a touch there opens nothing.
    if (m_page < 2) return;
    const QRectF button = m_rectAlgo.adjusted(5, 5, -5, -5);
    fillRounded(painter, button, 12, kGrey);
    const float v = engine()->getValue(m_page == 2 ? kAlgoA : kAlgoB);
    morv::ui::drawTextCentred(painter, generatorName(m_page, v), button, TextStyle{kFont, kBarHeight / 3.0, kFrameColour});
}

// ---------------------------------------------------------------- touches

void SpectrumView::touchesBegan(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    inTouch = true;
    firstMove = true;
    startLocation = p;
    dragValues = false;
    // Clears the tab remembered from the previous touch, which touchesEnded would otherwise act
    // on.
    new_page = -1;
    if (m_topFrame.contains(p)) {
        for (int page = 0; page < 4; ++page)
            if (m_pageColumns[page].contains(p)) new_page = page;
        // The page is not switched yet. That waits for the lift in touchesEnded, so sliding off
        // the tab calls it off.
        if (new_page >= 0) return;
        if (m_rectMenu.contains(p))
            openPresetMenu();
        else if (m_rectConfig.contains(p))
            openConfigMenu();
        return;
    }
    if (m_bottomFrame.contains(p)) {
        if (m_rectAlgo.contains(p)) openAlgoMenu();
        return;
    }
    // Must be set before editAt, which does nothing without it. This first call stores only the
    // starting point, so a tap changes no level.
    dragValues = true;
    editAt(p, true);
    setNeedsDisplay();
}

void SpectrumView::touchesMoved(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Sideways travel counts a quarter: from the start point, 40 across and 9 down is refused
    // because 10 exceeds 9, while 40 across and 10 down goes on.
    if (firstMove) {
        // A first move that is mostly sideways belongs to the page's scrolling, not to us.
        if (std::fabs(p.x() - startLocation.x()) / 4 > std::fabs(p.y() - startLocation.y())) {
            inTouch = false;
            return;
        }
        firstMove = false;
    }
    // Only a stroke in the curve area edits, and only then is there anything to rebuild.
    if (!dragValues || !pageData(m_page)) return;
    editAt(p, false);
    // Rebuilt at each step of the stroke, so the engine follows the drawing before the finger
    // lifts.
    update(m_page);
    setNeedsDisplay();
}

void SpectrumView::touchesEnded(const morv::ui::Touches& touches) {
    if (touches.empty()) return;
    const QPointF p = touches.front()->locationIn(this);
    // Needs the lift on the same tab that was pressed, and a drag that was not given up as a
    // scroll.
    if (inTouch && new_page >= 0 && m_pageColumns[new_page].contains(p)) m_page = new_page;
    inTouch = false;
    firstMove = false;
    // A stroke leaves new_page at -1, so m_page is still the page that was edited.
    if (dragValues) update(m_page);
    setNeedsDisplay();
}

void SpectrumView::touchesCancelled(const morv::ui::Touches&) {
    inTouch = false;
    firstMove = false;
    // Levels already drawn are kept and rebuilt, not rolled back. A pressed tab is dropped, since
    // the page is not switched here.
    if (dragValues) update(m_page);
    dragValues = false;
    setNeedsDisplay();
}

void SpectrumView::editAt(QPointF p, bool first) {
    // The edit methods use the page's array without a null test of their own and rely on this one.
    if (!dragValues || !pageData(m_page)) return;
    if (m_page < 2)
        editFilter(p, first);
    else
        editPartials(p, first);
}

void SpectrumView::editFilter(QPointF p, bool first) {
    float* bands = pageData(m_page);
    const QRectF& f = m_spectrumEditFrame;
    // Maps the frame onto 0..127 in both directions, with 127 at the top: half the width gives
    // band 63, and a quarter of the height down gives 95. The clamp lets a finger outside the
    // frame go on editing the edge.
    m_iX = std::clamp(int((p.x() - f.x()) * 127 / f.width()), 0, 127);
    m_iY = std::clamp(int(127 - (p.y() - f.y()) * 127 / f.height()), 0, 127);
    if (!first) {
        // Handled apart because the interpolation below would divide by a distance of zero.
        if (m_iX == m_iLastHarmonic) {
            bands[m_iX] = float(m_iY) / 127;
        } else {
            // Always from the left end, so a line drawn either way gives the same bands.
            const bool rightwards = m_iX > m_iLastHarmonic;
            const int xa = rightwards ? m_iLastHarmonic : m_iX, ya = rightwards ? m_iLastValue : m_iY;
            const int xb = rightwards ? m_iX : m_iLastHarmonic, yb = rightwards ? m_iY : m_iLastValue;
            // Fills the bands between two touch events, so a fast stroke leaves no gaps. From band
            // 10 at 100 to band 14 at 20, band 12 gets 60, stored as 60/127 or about 0.47.
            for (int i = xa; i <= xb; ++i)
                bands[i] = (float(ya) + float(yb - ya) * float(i - xa) / float(xb - xa)) / 127;
        }
    }
    // Remembered even on the first call, where it sets the start of the line and replaces whatever
    // the last stroke, perhaps on another page, left here.
    m_iLastHarmonic = m_iX;
    m_iLastValue = m_iY;
}

void SpectrumView::editPartials(QPointF p, bool first) {
    float* slots = pageData(m_page);
    const QRectF& f = m_spectrumEditFrame;
    const double h = f.height();
    m_iX = harmonic_axis::harmonicAt(p.x(), f.x(), f.width());
    // Measured in points up from the bottom, unlike the 0..127 of the filter pages, which is why
    // write divides by the height. In a frame 200 high, a finger 50 points below the top gives
    // 150, stored as 0.75.
    m_iY = std::clamp(int(h - (p.y() - f.y())), 0, int(h));
    // A frame without height would make that division fail, so nothing is written.
    if (!first && h > 0) {
        auto write = [&](int n, double value) {
            // Harmonic 0 has no group: slot 0 is not part of the spectrum.
            if (n >= 1) slots[harmonic_axis::groupOf(n)] = float(value / h);
        };
        if (m_iX == m_iLastHarmonic) {
            write(m_iX, m_iY);
        } else {
            const bool rightwards = m_iX > m_iLastHarmonic;
            // The ends are put in ascending order and the heights swapped along with them. From
            // harmonic 4 at 100 to harmonic 8 at 20, harmonic 6 gets 60, whichever way the finger
            // moved.
            const int xa = rightwards ? m_iLastHarmonic : m_iX, ya = rightwards ? m_iLastValue : m_iY;
            const int xb = rightwards ? m_iX : m_iLastHarmonic, yb = rightwards ? m_iY : m_iLastValue;
            // Later harmonics of a group overwrite earlier ones, whichever way the finger went.
            for (int n = xa; n <= xb; ++n) write(n, double(ya) + double(yb - ya) * (n - xa) / double(xb - xa));
        }
    }
    m_iLastHarmonic = m_iX;
    m_iLastValue = m_iY;
}

// ---------------------------------------------------------------- commands and menus

void SpectrumView::setStateFor(int command, bool) {
    if (command != kDiceCommand) return;
    // Rebuilds the page itself, so only the redraw is left to do here.
    randomize(m_page);
    setNeedsDisplay();
}

void SpectrumView::openPresetMenu() {
    // The two kinds of page have their own menus, and menuItemSelected reads the chosen number by
    // the page shown.
    const int menu = m_page < 2 ? kPresetMenuFilter : kPresetMenuPartials;
    graphic_editor_menus::presentMenuPopover(*this, menu, QStringLiteral("Spectrum presets"), m_rectMenu);
}

void SpectrumView::openConfigMenu() {
    graphic_editor_menus::presentMenuPopover(*this, kConfigMenu, QStringLiteral("Oscillator configuration"),
                                             m_rectConfig);
}

void SpectrumView::openAlgoMenu() {
    if (m_page < 2) return;
    // Stored now because the selection later brings only a row and a menu number, not the
    // oscillator the menu was opened for.
    algo_parameter = m_page == 2 ? kAlgoA : kAlgoB;
    graphic_editor_menus::presentMenuPopover(
        *this, kAlgoMenu, m_page == 2 ? QStringLiteral("Generator base OSC A") : QStringLiteral("Generator base OSC B"),
        m_rectAlgo);
}

// The generator and configuration menus are told apart by their number; another menu is taken as
// the preset menu of the page shown. Choices that change spectrum data are followed by an update,
// and the view is redrawn whatever was chosen. Without an engine the choice is dropped.
void SpectrumView::menuItemSelected(const sMenuItem& row, int menu) {
    CEngine* e = engine();
    if (!e) return;
    const int v = row.value;
    if (menu == kAlgoMenu) {
        e->setValue(algo_parameter, float(v), false);
        update(m_page);
    } else if (menu == kConfigMenu) {
        e->setValue(kConfig, float(v), false);
    } else if (m_page >= 2) {
        switch (v) {
            // Copying changes no level, so there is nothing to rebuild.
            case kCopyPartials: copy_partials(); break;
            case kPastePartials: paste_partials(); update(m_page); break;
            case kPasteMirrored: paste_partials_mirror(); update(m_page); break;
            case kRandomizePartials: randomize(m_page); break;  // rebuilds by itself
            // A number that is not a command is a preset's index, so a new command needs a number
            // that no preset row uses.
            default: wavePreset(v); update(m_page); break;
        }
    } else {
        switch (v) {
            case kCopyFilter: copy_filter(); break;
            case kPasteFilter: paste_filter(); update(m_page); break;
            case kMakePeaks: makePeaks(); update(m_page); break;
            case kMakeNotches: makeNotches(); update(m_page); break;
            // Both randomize commands call update themselves, so none follows here.
            case kRandomizePage: randomize(m_page); break;
            case kRandomizeAll: randomize_all(); break;
            default: filterPreset(v); update(m_page); break;
        }
    }
    setNeedsDisplay();
}

// ---------------------------------------------------------------- actions

void SpectrumView::copy_filter() {
    // The page test keeps the filter buffer to filter data. The buffer belongs to the view rather
    // than to a page, so a curve copied from one filter can be pasted into the other.
    if (const float* bands = pageData(m_page); bands && m_page < 2) std::copy_n(bands, kFilterBands, m_fFilterBuffer);
}

void SpectrumView::paste_filter() {
    if (float* bands = pageData(m_page); bands && m_page < 2) std::copy_n(m_fFilterBuffer, kFilterBands, bands);
}

void SpectrumView::copy_partials() {
    if (const float* slots = pageData(m_page); slots && m_page >= 2) std::copy_n(slots, kPartialSlots, m_fPartialBuffer);
}

// Writes the levels only; the caller has to follow with update, as with the other pastes, the
// presets and the peak and notch commands.
void SpectrumView::paste_partials() {
    if (float* slots = pageData(m_page); slots && m_page >= 2) std::copy_n(m_fPartialBuffer, kPartialSlots, slots);
}

void SpectrumView::paste_partials_mirror() {
    float* slots = pageData(m_page);
    if (!slots || m_page < 2) return;
    // The buffer itself stays in its copied order, so pasting mirrored twice gives the same
    // result, not the original back.
    for (int i = 0; i < kPartialSlots; ++i) slots[kPartialSlots - 1 - i] = m_fPartialBuffer[i];
}

void SpectrumView::makePeaks() {
    // Raises bands 0, 2, 4 and so on to full level and leaves the odd ones alone, so the existing
    // curve remains between the peaks.
    if (float* bands = pageData(m_page); bands && m_page < 2)
        for (int j = 0; j < kFilterBands; j += 2) bands[j] = 1;
}

void SpectrumView::makeNotches() {
    if (float* bands = pageData(m_page); bands && m_page < 2)
        for (int j = 0; j < kFilterBands; j += 2) bands[j] = 0;
}

void SpectrumView::filterPreset(int n) {
    float* bands = pageData(m_page);
    if (!bands || m_page >= 2) return;
    // Wraps any index into the table. In C++ the remainder of a negative number is negative, hence
    // the added count: -1 selects the last curve.
    const auto& curve = baSpectrumPresets[size_t(((n % morv::kSpectrumPresetCurves) + morv::kSpectrumPresetCurves) %
                                                 morv::kSpectrumPresetCurves)];
    // Scales the table's levels to the engine's, so that 127 becomes 1.
    for (int j = 0; j < kFilterBands; ++j) bands[j] = curve[size_t(j)] / 127.0f;
}

void SpectrumView::wavePreset(int n) {
    float* slots = pageData(m_page);
    if (!slots || m_page < 2) return;
    const int rows = spectrum_presets::kWavePresets;
    const auto& row = (*m_fPartialPreset)[size_t(((n % rows) + rows) % rows)];
    // Slots count from 1 and the preset's columns from 0, so column 0 goes to slot 1 and slot 0
    // keeps its value.
    for (int g = 1; g <= harmonic_axis::kLastSlot; ++g) slots[g] = row[size_t(g - 1)];
}

// Works on the array it is given, which need not be the page shown; randomize_all relies on that.
// The fractal runs in the view's own buffer, and the engine's array receives only the finished
// levels.
void SpectrumView::randomize(int array) {
    float* data = pageData(array);
    if (!data) return;
    CFractalSubdivide fractal(m_random);
    // The fractal fills exactly the values it is given, its right end included, so neither
    // buffer is read past its end.
    if (array < 2) {
        std::copy_n(data, kFilterBands, m_fFilterBuffer);
        fractal.apply(m_fFilterBuffer, 0, 1, kFilterBands);
        std::copy_n(m_fFilterBuffer, kFilterBands, data);
    } else {
        std::copy_n(data, kPartialSlots, m_fPartialBuffer);
        fractal.apply(m_fPartialBuffer, 0, 127, kPartialSlots);
        std::copy_n(m_fPartialBuffer, kPartialSlots, data);
    }
    // Part of this method so that the dice and both menu commands get their rebuild without a call
    // of their own.
    update(array);
}

void SpectrumView::randomize_all() {
    // Each of the four arrays is filled and rebuilt in turn, the filters first; the redraw is left
    // to the caller.
    for (int array = 0; array < 4; ++array) randomize(array);
}
