/*
 * Builds and runs the plugin's page: a background picture, the editor, an optional keyboard strip
 * with two octave squares, the menu and the edit window, all stacked as subviews. Layout and
 * changes of the keyboard setting lead to setStateFor, which calls buildPage when no page stands;
 * nothing is laid out until an engine is set. A timed loop turns marks set in the engine into
 * redraws of the keys. Touches on the strip become notes, bends and controller values in the
 * engine, and the touch list remembers which note each finger holds so that its release ends the
 * right one.
 */
#include "auhost/ui/ViewAU.h"

#include <QFile>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "auhost/ui/UniverseImages.h"
#include "editor/KeyboardKeys.h"
#include "editor/MainView.h"
#include "editor/ViewEditWindow.h"
#include "editor/ViewKeys.h"
#include "editor/ViewMenu.h"
#include "engine/ScaleTable.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/TextDrawing.h"
#include "platform/ui/UiContext.h"

using morv::ui::Touch;
using morv::ui::Touches;

namespace {
// Shared by all pages of the process. While it is empty, pictures are drawn instead of loaded.
QString g_universeFolder;

const QColor kPressed = QColor::fromRgbF(1, 0, 0, 1);
const QColor kReleased = QColor::fromRgbF(1, 1, 1, 1);

// Touches are known to the touch list by their finger, which stays theirs while they last.
CTouches::TouchHandle handleOf(const Touch* touch) {
    // The finger's number itself travels in the pointer type; it is no address and must not be
    // dereferenced.
    return reinterpret_cast<CTouches::TouchHandle>(static_cast<intptr_t>(touch->finger));
}
}  // namespace

// ---------------------------------------------------------------- pictures and labels

UniverseView::UniverseView(const QRectF& frame, QImage image) : View(frame), m_image(std::move(image)) {
    setUserInteractionEnabled(false);
    // The picture is scaled to cover the view, so whatever hangs over the edges has to be cut off.
    setClipsToBounds(true);
}

void UniverseView::drawRect(QPainter& painter, const QRectF&) {
    if (m_image.isNull()) return;
    // Covers the view without distortion: 512 x 384 in a 960 x 600 view becomes 960 x 720, and
    // centring it leaves 60 points over at the top and at the bottom.
    const QSizeF size = m_image.deviceIndependentSize().scaled(bounds().size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(bounds().center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}

OctaveLabel::OctaveLabel(const QRectF& frame, QString text, double fontSize)
    : View(frame), m_text(std::move(text)), m_fontSize(fontSize) {
    setOpaque(false);
    // The page tests the octave squares itself in touchesBegan, so the label must not take the
    // touch.
    setUserInteractionEnabled(false);
}

void OctaveLabel::setColour(const QColor& colour) {
    m_colour = colour;
    setNeedsDisplay();
}

void OctaveLabel::drawRect(QPainter& painter, const QRectF&) {
    morv::ui::drawTextCentred(painter, m_text, bounds(), {QStringLiteral("Helvetica-Light"), m_fontSize, m_colour});
}

// ---------------------------------------------------------------- the page

ViewAU::ViewAU(morv::SettingsSuite* settings) : m_settings(settings) {
    setBackgroundColor(Qt::black);
    setMultipleTouchEnabled(true);
}

ViewAU::~ViewAU() = default;

morv::SettingsSuite& ViewAU::settings() const {
    return m_settings ? *m_settings : morv::SettingsSuite::shared();
}

void ViewAU::setUniverseFolder(const QString& folder) { g_universeFolder = folder; }

QImage ViewAU::universeImage(int number) {
    // The bundle's pictures have one pixel per point: a HiDPI window draws its own, as sharp
    // as the rest of the page.
    if (const double ratio = morv::ui::UiContext::current().devicePixelRatio(); ratio > 1)
        return makeUniverseImage(number, kUniverseImageSize, ratio);
    if (!g_universeFolder.isEmpty()) {
        QImage image(g_universeFolder + QStringLiteral("/") + universeImageName(number) + QStringLiteral(".png"));
        // A missing or unreadable file gives a null image and falls through to drawing the same
        // number.
        if (!image.isNull()) return image;
    }
    return makeUniverseImage(number);
}

int ViewAU::keyboardRange() const { return ViewKeys::liveKeyboardRange(); }

// The result indexes the engine's per-channel offsets, so it has to stay in 0..15: -1 becomes 0
// and 16 becomes 15.
int ViewAU::keyboardChannel() const { return std::clamp(channel(), 0, 15); }

void ViewAU::layoutSublayersOfLayer() {
    if (!engine()) return;
    const double w = std::trunc(frame().width());
    const double h = std::trunc(frame().height());
    // Compared with the size of the last build, not of the last layout, so many small steps of a
    // drag still add up to a rebuild.
    if (std::abs(w - m_realWidth) <= kRebuildSlack && std::abs(h - m_realHeight) <= kRebuildSlack) return;
    // Clearing m_MainView is what makes setStateFor build; with the old page standing it would
    // only show it again. The new sizes must be stored before that call because buildPage reads
    // them.
    tearDownPage();
    m_realWidth = w;
    m_realHeight = h;
    setUiwidth(float(w));
    setUiheight(float(h));
    setStateFor(kPageCommand, true);
}

// addSubview took ownership of the parts, so the members are plain pointers that must be nulled
// here: the other methods read null as "not built". The touch list is left alone, so a finger held
// across a rebuild can still end its note.
void ViewAU::tearDownPage() {
    // The display loop belongs to the page it redraws; the rebuild starts a new one.
    cancelDelayedCalls();
    for (morv::ui::View* v : std::initializer_list<morv::ui::View*>{
             m_Menu, m_EditWindow, m_MainView, m_Keys, m_universe, m_octaveUpLabel, m_octaveDownLabel})
        if (v) v->removeFromSuperview();
    m_Menu = nullptr;
    m_EditWindow = nullptr;
    m_MainView = nullptr;
    m_Keys = nullptr;
    m_universe = nullptr;
    m_octaveUpLabel = m_octaveDownLabel = nullptr;
}

bool ViewAU::isStateOnFor(int command) {
    return command >= kPageCommand && command <= kPageCommand + 2 && command == m_page + kPageCommand;
}

// Both arguments are ignored: each call leads to page 0, built if it is absent and otherwise just
// shown and redrawn.
void ViewAU::setStateFor(int, bool) {
    m_page = 0;
    if (m_MainView) {
        m_MainView->setHidden(false);
    } else {
        buildPage();
        ++m_builds;
    }
    m_MainView->setNeedsDisplay();
    if (m_Keys) m_Keys->setNeedsDisplay();
    setPage(m_page);
    if (m_Menu) {
        // The edit window is raised last so that it lies above the menu. It is created together
        // with the menu, so the test of m_Menu covers both.
        bringSubviewToFront(m_Menu);
        bringSubviewToFront(m_EditWindow);
    } else {
        const float u = uiscale();
        m_Menu = addSubview(std::make_unique<ViewMenu>());
        m_Menu->setEngineAllSubviews(engine());
        // Takes the strip just below the menu's height, over the top of the main view, and stays
        // hidden at first.
        m_EditWindow = addSubview(std::make_unique<ViewEditWindow>(QRectF(0, 50 * u, m_realWidth, 50 * u)));
        m_EditWindow->setEngineAllSubviews(engine());
        m_EditWindow->setHidden(true);
    }
    setNeedsDisplay();
    m_Menu->setNeedsDisplay();
}

void ViewAU::buildPage() {
    const bool keyboard = settings().boolean("keyboard-show");
    randomUniverse();
    const float u = uiscale();
    const double top = 50.0 * u;
    // With the keyboard shown, a height of 600 at scale 1 gives the main view 50 to 390 and the
    // keys 390 to 600.
    const double m = keyboard ? uiheight() * 0.65 : uiheight();
    const double k = keyboard ? uiheight() * 0.35 : 0.0;

    auto main = std::make_unique<MainView>(QRectF(0, top, m_realWidth, m - top), EditorProgram::Plugin);
    main->setEngineAllSubviews(engine());
    m_MainView = addSubview(std::move(main));
    // Without a keyboard this rectangle has no height and so contains no point, which keeps
    // touches from playing notes.
    m_pianoRect = QRectF(0, m, uiwidth(), k);
    if (keyboard) {
        m_Keys = addSubview(std::make_unique<ViewKeys>(m_pianoRect, EditorProgram::Plugin));
        m_Keys->setEngineAllSubviews(engine());
        // The octave squares are one key wide and sit right above the strip's two ends: 960 points
        // over 24 keys makes them 40 x 40.
        const double key = m_pianoRect.width() / keyboardRange();
        m_octaveDown = QRectF(m_pianoRect.left(), m_pianoRect.top() - key, key, key);
        m_octaveUp = QRectF(m_pianoRect.right() - key, m_pianoRect.top() - key, key, key);
        m_octaveDownLabel = addSubview(std::make_unique<OctaveLabel>(m_octaveDown, QStringLiteral("<"), key * 0.6));
        m_octaveUpLabel = addSubview(std::make_unique<OctaveLabel>(m_octaveUp, QStringLiteral(">"), key * 0.6));
    } else {
        m_Keys = nullptr;
        m_octaveDown = m_octaveUp = QRectF();
    }
    performAfter(kFirstLoop, [this] { loopdisplay(); });
}

void ViewAU::updateCurrentView() {
    const bool keyboard = settings().boolean("keyboard-show");
    // Whether m_Keys exists tells how the page was built, so a rebuild happens only when the
    // setting now differs from that.
    if (engine() && m_MainView && keyboard != (m_Keys != nullptr)) {
        tearDownPage();
        setStateFor(kPageCommand, true);
    }
    setNeedsDisplay();
}

void ViewAU::loopdisplay() {
    if (CEngine* e = engine()) {
        // exchange takes the mark and clears it in one step, so a note arriving meanwhile from
        // another thread is seen on the next turn.
        if (e->m_bMIDINoteReceived.exchange(false)) {
            if (m_Keys) m_Keys->setNeedsDisplay();
        } else if (e->m_bKeyboardChanged.exchange(false)) {
            if (m_Keys) m_Keys->setNeedsDisplay();
        }
    }
    // Each turn books the next one, even without an engine; cancelDelayedCalls in tearDownPage
    // ends the chain.
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

void ViewAU::randomUniverse() {
    CEngine* e = engine();
    if (!e) return;
    // A reference into the engine: a number picked below is stored there, so a rebuild after a
    // resize shows the same picture again.
    int& number = e->m_MORV.universeIdx;
    // A number a sound file brought in is only trusted inside the set of pictures.
    if (number <= 0 || number > kUniverseCount) number = std::rand() % kUniverseCount + 1;
    QImage image = universeImage(number);
    if (m_universe) {
        m_universe->removeFromSuperview();
        m_universe = nullptr;
    }
    auto view = std::make_unique<UniverseView>(QRectF(0, 0, m_realWidth, m_realHeight), std::move(image));
    UniverseView* raw = view.get();
    addSubview(std::move(view));
    // Behind everything else of the page.
    std::vector<morv::ui::View*> others;
    // Collected first because raising a view reorders the list being walked. Raising them in their
    // old order keeps their stacking among themselves.
    for (const auto& sub : subviews())
        if (sub.get() != raw) others.push_back(sub.get());
    for (morv::ui::View* v : others) bringSubviewToFront(v);
    m_universe = raw;
}

void ViewAU::newPresetView() {
    // The new preset may carry another picture number; the rest of the page stays and is only
    // refreshed.
    randomUniverse();
    if (m_MainView) m_MainView->update();
    setNeedsDisplay();
}

void ViewAU::updateParameter(int id, int gestureState, QPointF) {
    if (m_EditWindow) m_EditWindow->updateParameter(id, gestureState);
}

void ViewAU::drawRect(QPainter&, const QRectF&) {
    // The page paints nothing itself; a redraw is the moment it picks up the star brightness from
    // the settings, so a change shows after setNeedsDisplay.
    if (m_universe) m_universe->setAlpha(float(settings().number("star-background-alpha")));
}

// ---------------------------------------------------------------- keyboard

float ViewAU::controlTransform(float y) const {
    const double height = m_pianoRect.height();
    if (!(height > 0)) return 0.0f;
    // Measures height from the bottom of the keys: the lowest fifth gives 0, the highest fifth 1,
    // with a straight line between. For keys from 390 to 600, y = 495 is halfway up and gives (0.5
    // - 0.2) / 0.6 = 0.5.
    const double v = ((m_pianoRect.top() + height - y) / height - 0.2) / 0.6;
    return float(std::clamp(v, 0.0, 1.0));
}

int ViewAU::getNoteFromPoint(QPointF point) const {
    CEngine* e = engine();
    if (!e) return kNoNote;
    KeyboardLayout layout;
    layout.scale = e->m_Scale.m_Scale;
    layout.baseNote = int(e->m_Scale.m_BaseNote);
    layout.offset = int(std::min<uint32_t>(e->m_iKeyboardOffset[keyboardChannel()], 127));
    layout.range = keyboardRange();
    // Only x decides the key, so callers that care about height must test m_pianoRect themselves,
    // as touchesBegan does.
    layout.width = m_pianoRect.width();
    // The keys the keyboard draws are the keys a touch plays, inactive ones included.
    return keyboardNote(layout, keyboardKeyAt(layout, point.x() - m_pianoRect.left()));
}

void ViewAU::setLabelColours(const QColor& colour) {
    if (m_octaveDownLabel) m_octaveDownLabel->setColour(colour);
    if (m_octaveUpLabel) m_octaveUpLabel->setColour(colour);
}

void ViewAU::touchesBegan(const Touches& touches) {
    m_inOctaveDown = m_inOctaveUp = false;
    CEngine* e = engine();
    if (!e) return;
    for (const Touch* touch : touches) {
        const QPointF p = touch->locationIn(this);
        // An octave press counts only while no other finger is listed, and it is not listed
        // itself: touchesEnded relies on the list still being empty to accept it.
        if (m_Touches.empty() && m_octaveDown.contains(p) && m_octaveDownLabel) {
            m_inOctaveDown = true;
            m_octaveDownLabel->setColour(kPressed);
            setNeedsDisplay();
            break;
        }
        if (m_Touches.empty() && m_octaveUp.contains(p) && m_octaveUpLabel) {
            m_inOctaveUp = true;
            m_octaveUpLabel->setColour(kPressed);
            setNeedsDisplay();
            break;
        }
        const int note = m_pianoRect.contains(p) ? getNoteFromPoint(p) : kNoNote;
        if (note < 0) {
            // Fingers off the keys are listed too, which keeps the octave squares dead while they
            // are down.
            m_Touches.insertTouch(int(p.x()), int(p.y()), handleOf(touch), 0, 0, false);
            continue;
        }
        ++m_numTouches;
        const int ch = keyboardChannel();
        const bool first = m_numTouches == 1;
        m_Touches.insertTouch(int(p.x()), int(p.y()), handleOf(touch), note, CTouches::kKindKey, first);
        const float c = controlTransform(float(p.y()));
        // With key velocity on, the height of the press sets it: 0.5 gives 63. Otherwise it is
        // fixed at 100.
        const int velocity = e->m_bKeyVelocity ? int(c * 127.0f) : 100;
        e->noteOn(ch, note, velocity);
        // The first finger on the keys clears a bend left by an earlier slide and sets controller
        // 1; later fingers leave both alone.
        if (first) {
            e->setPitchbend(ch, 0.0f);
            e->setController(ch, 1, c, false);
        }
        e->setPolyAftertouch(note, c * c);
    }
}

void ViewAU::touchesMoved(const Touches& touches) {
    CEngine* e = engine();
    if (!e || !(m_pianoRect.width() > 0)) return;
    const int ch = keyboardChannel();
    const int range = keyboardRange();
    const int scale = std::clamp(e->m_Scale.m_Scale, 0, kScaleCount - 1);
    // At least 1, since the bend is divided by it.
    const int steps = std::max(1, int(saScale[scale].count));
    for (const Touch* touch : touches) {
        const CTouches::TouchHandle handle = handleOf(touch);
        int x0 = 0, y0 = 0, note = 0, kind = 0;
        // trackTouch selects the entry that the "Selected" calls here and below work on, so it has
        // to come first.
        if (!m_Touches.trackTouch(handle) || !m_Touches.getSelectedInitialPosition(x0, y0, note, kind)) continue;
        if (kind != CTouches::kKindKey) continue;
        const QPointF p = touch->locationIn(this);
        const double dx = p.x() - x0;
        // One key width bends by 1 in scale 0 and by 12 / steps in the others. At 960 points and
        // 24 keys, a slide of 40 points gives 1, or about 1.71 in a scale of 7 steps.
        const float bend = scale == 0 ? float(dx * range / m_pianoRect.width())
                                      : float(dx * range * 12.0 / (m_pianoRect.width() * steps));
        if (e->m_bKeyQuantize) {
            // Only a mostly sideways move changes the note, so sliding up and down for controller
            // 1 does not.
            if (std::abs(dx) > std::abs(p.y() - y0)) {
                const int under = getNoteFromPoint(p);
                const int glided = under < 0 ? note : int(e->getNoteFromScaled(uint16_t(under)) & 0xFFFF);
                if (glided != note) {
                    // The new note starts before the old one ends, leaving no gap between them.
                    e->noteOn(ch, glided, 100);
                    e->noteOff(ch, note, 0);
                    // touchesEnded sends the note off for the note stored here; with the old one
                    // kept, the glided note would sound on. The new starting point makes the next
                    // slide count from this key.
                    m_Touches.changeAttributesSelected(glided, CTouches::kKindKey);
                    m_Touches.changeInitialPositionSelected(int(p.x()), int(p.y()));
                }
            }
        } else {
            e->setPitchbend(ch, bend);
        }
        if (m_Touches.isFirstTouch(handle)) e->setController(ch, 1, controlTransform(float(p.y())), false);
    }
}

void ViewAU::touchesEnded(const Touches& touches) {
    CEngine* e = engine();
    if (!e) return;
    const int ch = keyboardChannel();
    for (const Touch* touch : touches) {
        const QPointF p = touch->locationIn(this);
        if (m_octaveDownLabel) {
            // From the first release on, each square reaches two key heights above the keys.
            const double key = m_pianoRect.width() / keyboardRange();
            m_octaveDown = QRectF(m_pianoRect.left(), m_pianoRect.top() - 2 * key, key, 2 * key);
            m_octaveUp = QRectF(m_pianoRect.right() - key, m_pianoRect.top() - 2 * key, key, 2 * key);
        }
        uint32_t& offset = e->m_iKeyboardOffset[ch];
        // An octave step needs press and release both inside the square with no finger listed.
        if (m_octaveDown.contains(p) && m_inOctaveDown && m_Touches.empty()) {
            m_inOctaveDown = false;
            // The offset is unsigned, so subtracting 12 from 5 would wrap to a huge value; it
            // stops at 0 instead.
            offset = offset >= 12 ? offset - 12 : 0;
            setNeedsDisplay();
            if (m_Keys) m_Keys->setNeedsDisplay();
            m_octaveDownLabel->setColour(kReleased);
            break;
        }
        if (m_octaveUp.contains(p) && m_inOctaveUp && m_Touches.empty()) {
            m_inOctaveUp = false;
            offset = std::min<uint32_t>(offset + 12, kHighestOffset);
            setNeedsDisplay();
            if (m_Keys) m_Keys->setNeedsDisplay();
            m_octaveUpLabel->setColour(kReleased);
            break;
        }
        // Any other release drops a pending octave press, such as a finger that slid off its
        // square.
        m_inOctaveDown = m_inOctaveUp = false;
        setLabelColours(kReleased);
        int note = 0, kind = 0;
        // Hands back the note the finger holds now, which after a glide is not the one it began
        // with.
        if (m_Touches.deleteTouch(handleOf(touch), note, kind)) {
            if (kind == CTouches::kKindKey) {
                m_numTouches = std::max(0, m_numTouches - 1);
                e->noteOff(ch, note, 0);
            }
        } else {
            setNeedsDisplay();
        }
    }
}

// A cancelled touch must still send its note off, or keys held while the plugin window hides would
// sound on.
void ViewAU::touchesCancelled(const Touches& touches) { touchesEnded(touches); }
