/*
 * Turns finger touches on a page into engine notes, bends and controller values, and paints the
 * key colours and star picture around them. touchesBegan enters a finger in m_Touches with the
 * note it plays, touchesMoved looks that entry up to bend or glide, and touchesEnded deletes it
 * and releases the stored note; the three share m_numTouches and the octave flags. Key geometry
 * comes from the keyboard view's layout, and drawRect also stores it as left edges in m_aKeyPos
 * for lookups by position. Redraws come from the touch handlers and from a timer that polls flags
 * set in the engine. Without an engine, touches do nothing and no picture is chosen.
 */
#include "app/ui/ViewLive.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "auhost/ui/ViewAU.h"
#include "editor/EnginePresenter.h"
#include "editor/KeyboardKeys.h"
#include "editor/MainView.h"
#include "editor/SettingsMenus.h"
#include "editor/SettingsObjects.h"
#include "editor/SettingsTableController.h"
#include "editor/ViewKeys.h"
#include "engine/ScaleTable.h"
#include "engine/iEngine.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/TextDrawing.h"

using morv::ui::Touch;
using morv::ui::Touches;

namespace {
// Pictures are numbered from 1, so 58 is itself a valid number and 0 is not.
constexpr int kUniverseCount = 58;
const QColor kHeldFill = QColor::fromRgbF(1, 1, 0.7, 1);
const QColor kPressedLabel = QColor::fromRgbF(1, 0, 0, 1);
// Keys of the live strip; in split mode the upper part's keys are red.
const QColor kKeyFill = QColor::fromRgbF(0.05, 0.1, 0.15, 1);
const QColor kUpperPartKeyFill = QColor::fromRgbF(0.4, 0.1, 0.1, 1);
constexpr int kSplitMode = 2;
// The star fields behind the page are drawn by our own picture generator at build time.
const QString kPictureCredit = QStringLiteral("Star fields: Morvaline");

// The credit line over the background picture's lower right corner.
class CreditLabel : public morv::ui::View {
  public:
    CreditLabel(const QRectF& frame, double fontSize) : View(frame), m_fontSize(fontSize) {
        setOpaque(false);
        // With interaction off, a finger on the label reaches the page instead of stopping here.
        setUserInteractionEnabled(false);
        setAlpha(0.5f);
    }
    void drawRect(QPainter& painter, const QRectF&) override {
        const morv::ui::TextStyle style{QStringLiteral("HelveticaNeue-Light"), m_fontSize,
                                        QColor::fromRgbF(1, 0.5, 0.5, 1)};
        // The text is measured first because it is set flush right: in a label 400 wide, a text
        // 120 wide starts at x = 280.
        const QSizeF size = morv::ui::measureText(kPictureCredit, style);
        morv::ui::drawText(painter, kPictureCredit,
                           {bounds().width() - size.width(), (bounds().height() - size.height()) / 2}, style);
    }

  private:
    double m_fontSize;
};

// Touches are known to the touch list by their finger, which stays theirs while they last.
CTouches::TouchHandle handleOf(const Touch* touch) {
    // The finger number is widened to pointer size and carried as the handle's value; there is no
    // object behind it, so it may be compared but not dereferenced.
    return reinterpret_cast<CTouches::TouchHandle>(static_cast<intptr_t>(touch->finger));
}

// An octave button: on a pad a square that lights while held, on a phone a bare label that
// turns red while held.
class OctaveButton : public morv::ui::View {
  public:
    OctaveButton(const QRectF& frame, QString text, double fontSize, bool pad)
        : View(frame), m_text(std::move(text)), m_fontSize(fontSize), m_pad(pad) {
        setOpaque(false);
        // The button doesn't handle its own touches. The page tests the finger against the
        // button's rectangle and calls setHeld, which only changes the look.
        setUserInteractionEnabled(false);
    }
    void setHeld(bool held) {
        // Returning early on an unchanged state lets releaseButtons call this for every lifted
        // finger without causing repaints.
        if (held == m_held) return;
        m_held = held;
        setNeedsDisplay();
    }
    void drawRect(QPainter& painter, const QRectF&) override {
        QColor text = Qt::white;
        if (m_held && m_pad) {
            QPainterPath path;
            path.addRoundedRect(bounds().adjusted(2, 2, -2, -2), 2, 2);
            painter.fillPath(path, kHeldFill);
            text = Qt::black;
        } else if (m_held) {
            text = kPressedLabel;
        }
        morv::ui::drawTextCentred(painter, m_text, bounds(), {QStringLiteral("Helvetica-Light"), m_fontSize, text});
    }

  private:
    QString m_text;
    double m_fontSize;
    bool m_pad;
    bool m_held = false;
};
}  // namespace

// Lays the page out from the screen size. On a pad 1000 high the keyboard starts at 750 and the
// picture ends there; on a phone it starts at 650 and the picture fills the whole page. The octave
// buttons are added after the keyboard, which keeps them on top of it. The subviews belong to the
// view tree; the members are plain pointers into it.
ViewLive::ViewLive(morv::SettingsSuite* settings) : m_settings(settings) {
    const double W = uiwidth(), H = uiheight();
    const float u = uiscale();
    setFrame(QRectF(0, 0, W, H));
    setMultipleTouchEnabled(true);
    setBackgroundColor(Qt::black);
    // -1000 marks a note that has no key on screen; getNoteFromPosition skips anything below -999.
    m_aKeyPos.fill(-1000);

    const bool pad = !isPhone();
    const double upper = pad ? 0.75 * H : 0.65 * H;
    const double lower = H - upper;
    m_pianoRect = QRectF(0, upper, W, lower);
    m_pictureRect = pad ? QRectF(0, 0, W, upper) : QRectF(0, 0, W, H);

    addSubview(std::make_unique<CreditLabel>(QRectF(0, m_pictureRect.height() - 20 * u, W - 10 * u, 10 * u), 9 * u));
    m_MainPage = addSubview(std::make_unique<MainView>(QRectF(0, 50 * u, W, upper - 50 * u), EditorProgram::App));
    // The page starts hidden, and drawRect reveals it on the first paint that finds page 1
    // selected.
    m_MainPage->setHidden(true);
    m_Keys = addSubview(std::make_unique<ViewKeys>(m_pianoRect, EditorProgram::App));

    if (pad) {
        // On a pad the buttons cover the keyboard's upper corners, which is why touchesBegan has
        // to keep a finger there from playing the key below. On a phone they sit just above the
        // keyboard.
        const double K = W / 24;
        m_octaveDown = QRectF(0, upper, K, 1.5 * K);
        m_octaveUp = QRectF(W - K, upper, K, 1.5 * K);
    } else {
        const double K = W / 18;
        m_octaveDown = QRectF(K, upper - K, K, K);
        m_octaveUp = QRectF(W - 2 * K, upper - K, K, K);
    }
    const double fontSize = 0.6 * (pad ? W / 24 : W / 18);
    addSubview(std::make_unique<OctaveButton>(m_octaveDown, QStringLiteral("<"), fontSize, pad));
    addSubview(std::make_unique<OctaveButton>(m_octaveUp, QStringLiteral(">"), fontSize, pad));

    setPage(1);
    setChannel(0);
    performAfter(kFirstLoop, [this] { loopdisplay(); });
}

ViewLive::~ViewLive() = default;

morv::SettingsSuite& ViewLive::settings() const { return m_settings ? *m_settings : morv::SettingsSuite::shared(); }

void ViewLive::setEngineAllSubviews(CEngine* engine) {
    RootView::setEngineAllSubviews(engine);
    // The picture's number is kept in the engine, so the first picture waits until one is set. A
    // later call with a picture already present leaves it alone.
    if (engine && !m_universe) randomUniverse();
}

void ViewLive::loopdisplay() {
    if (CEngine* e = engine()) {
        // exchange reads and clears a flag in one step, so a note arriving meanwhile is kept for
        // the next round. The second flag is read only when the first was clear; if both are set,
        // the second causes a redraw one round later.
        bool changed = e->m_bMIDINoteReceived.exchange(false);
        if (!changed) changed = e->m_bKeyboardChanged.exchange(false);
        if (changed && m_Keys) m_Keys->setNeedsDisplay();
    }
    performAfter(kLoopInterval, [this] { loopdisplay(); });
}

// Shows the picture whose number the engine holds and draws a random one only when that number is
// out of range. A stored 12 stays 12, while 0 or 59 is replaced by a number from 1 to 58.
void ViewLive::randomUniverse() {
    CEngine* e = engine();
    if (!e) return;
    // This is a reference: a number drawn here is written back to the engine, and later calls find
    // it and show the same picture.
    int& number = e->m_MORV.universeIdx;
    // A number a sound file brought in is only trusted inside the set of pictures.
    if (number <= 0 || number > kUniverseCount) number = std::rand() % kUniverseCount + 1;
    if (m_universe) m_universe->removeFromSuperview();
    auto view = std::make_unique<UniverseView>(m_pictureRect, ViewAU::universeImage(number));
    UniverseView* raw = view.get();
    addSubview(std::move(view));
    // Behind everything else of the page.
    std::vector<morv::ui::View*> others;
    // The views are copied to a list first because bringSubviewToFront changes the order being
    // walked. Raising them in their old order keeps that order: A, B, C, picture becomes picture,
    // A, B, C.
    for (const auto& sub : subviews())
        if (sub.get() != raw) others.push_back(sub.get());
    for (morv::ui::View* v : others) bringSubviewToFront(v);
    m_universe = raw;
    setNeedsDisplay();
}

void ViewLive::newPresetView() {
    randomUniverse();
    if (m_MainPage) m_MainPage->update();
    setNeedsDisplay();
}

void ViewLive::setView(int view) {
    if (view != 1) return;
    m_LiveView = 1;
    setNeedsDisplay();
}

int ViewLive::getHelpID() {
    return page() == 1 && m_MainPage ? m_MainPage->getHelpID() : 0;
}

// Two commands are answered here and the rest go to the parent view, with false when the parent
// doesn't take commands.
bool ViewLive::isStateOnFor(int command) {
    if (command == kCommandMidiEdit) return midiEdit();
    if (command == kCommandBackgroundAudio) return engine() && engine()->m_BackgroundAudio;
    ViewProtocol* owner = asViewProtocol(superview());
    return owner && owner->isStateOnFor(command);
}

void ViewLive::setStateFor(int command, bool state) {
    if (command == kCommandKeyboardSettings) {
        openSettingsMenu();
    } else if (command == kCommandBackgroundAudio) {
        // This flips the current value and ignores `state`, so sending the command twice restores
        // the old setting.
        if (CEngine* e = engine()) e->m_BackgroundAudio = !e->m_BackgroundAudio;
    } else if (ViewProtocol* owner = asViewProtocol(superview())) {
        owner->setStateFor(command, state);
    }
}

void ViewLive::updateParameter(int id, int gestureState, QPointF location) {
    if (ViewProtocol* owner = asViewProtocol(superview())) owner->updateParameter(id, gestureState, location);
}

namespace {
// Opens a settings menu as a popover pointing at `anchor`, a rectangle in the owner's coordinates.
// Without a presenter nothing is built.
void presentSettings(RootView& owner, int menu, unsigned arrows, const QRectF& anchor) {
    morv::ui::Presenter* presenter = enginePresenter(owner.engine());
    if (!presenter) return;
    auto table = std::make_unique<SettingsTableController>(nullptr, menu, owner.engine());
    auto stack = SettingsTableController::inNavigationStack(std::move(table));
    stack->page(0)->setTitle(QString::fromStdString(SettingsObjects().getTitleForMenu(menu)));
    stack->setToolbarHidden(true);
    morv::ui::PopoverAnchor where;
    where.sourceView = &owner;
    where.sourceRect = anchor;
    where.arrows = arrows;
    presenter->presentPopover(std::move(stack), std::move(where));
}
}  // namespace

void ViewLive::openSettingsMenu() {
    presentSettings(*this, settings_menu::kKeyboard, morv::ui::kArrowDown, m_midiRect);
}

void ViewLive::openSettings() {
    presentSettings(*this, settings_menu::kSettings, morv::ui::kArrowAny, m_midiRect);
}

void ViewLive::closeSettings() {
    setNeedsDisplay();
    if (superview()) superview()->setNeedsDisplay();
}

void ViewLive::toggleMIDIEdit() {
    setMidiEdit(!midiEdit());
    setNeedsDisplay();
}

// ---------------------------------------------------------------- drawing

void ViewLive::drawRect(QPainter& painter, const QRectF&) {
    // The setting is read on every paint, so a changed value takes effect at the next redraw
    // without any notification.
    if (m_universe) m_universe->setAlpha(float(settings().number("star-background-alpha")));
    if (page() == 1) {
        // The display request is made only on the change from hidden to shown. Made on every
        // paint, it would keep asking for the next one.
        if (m_MainPage && m_MainPage->isHidden()) {
            m_MainPage->setHidden(false);
            m_MainPage->setNeedsDisplay();
        }
    } else if ((page() == 0 || page() == 2) && m_MainPage) {
        m_MainPage->setHidden(true);
    }
    if (!isPhone()) drawKeyFills(painter);
    // The stored edges are only as fresh as the last paint, so a changed layout has to be redrawn
    // before position lookups follow it.
    recordKeyPositions();
    // The keyboard, a subview, is painted right after the page in this same pass: asking for
    // its display from here would have the window repaint itself without end.
}

// The keys' fills under the keyboard view, which draws their separators, markers and labels
// on top: in split mode the keys that play the upper part stand out.
void ViewLive::drawKeyFills(QPainter& painter) {
    CEngine* e = engine();
    if (!m_Keys || !e) return;
    const KeyboardLayout layout = m_Keys->layout();
    // Every key gets an equal share of the strip, and 0.95 of it is filled: 1000 wide with a range
    // of 25 gives shares of 40, fills of 38 and gaps of 2.
    const double w = layout.width / layout.range;
    const bool split = e->m_MORV.timbralMode == kSplitMode;
    painter.save();
    painter.setClipRect(m_pianoRect, Qt::IntersectClip);
    for (const KeyboardKey& key : keyboardKeys(layout)) {
        // The split point itself belongs to the upper part: with a split at 60, note 60 is red and
        // 59 is not.
        const bool upper = split && key.active() && key.note >= e->m_MORV.timbralSplitPoint;
        QPainterPath path;
        path.addRoundedRect(QRectF(m_pianoRect.left() + key.x, m_pianoRect.top(), 0.95 * w, m_pianoRect.height()), 2,
                            2);
        painter.fillPath(path, upper ? kUpperPartKeyFill : kKeyFill);
    }
    painter.restore();
}

// The keyboard view draws the key strip; the page keeps each key's left edge for the note
// lookups by position.
void ViewLive::recordKeyPositions() {
    // Clearing first matters after an octave step, when notes that left the screen would otherwise
    // keep their old edges.
    m_aKeyPos.fill(-1000);
    if (!m_Keys || !engine()) return;
    for (const KeyboardKey& key : keyboardKeys(m_Keys->layout()))
        if (key.active() && key.note < kNoKey - 1) m_aKeyPos[size_t(key.note)] = int(key.x);
}

// ---------------------------------------------------------------- keys

float ViewLive::controlTransform(float y) const {
    const double height = m_pianoRect.height();
    if (!(height > 0)) return 0.0f;
    // With the strip's top at 750 and a height of 250, y = 875 is halfway up: (0.5 - 0.2) / 0.6 =
    // 0.5. At y = 800 the height is 0.8, which gives 1, and at y = 950 it is 0.2, which gives 0.
    const double v = ((m_pianoRect.top() + height - y) / height - 0.2) / 0.6;
    return float(std::clamp(v, 0.0, 1.0));
}

// The result also indexes the engine's per-channel keyboard offsets, so it has to stay within 0 to
// 15.
int ViewLive::keyboardChannel() const { return std::clamp(channel(), 0, 15); }

bool ViewLive::activeMPE() const {
    CEngine* e = engine();
    return e && e->viewController && e->viewController->activeMPE();
}

int ViewLive::channelFor(int finger) const {
    // Under MPE, finger numbers above 15 share channel 15.
    return activeMPE() ? std::clamp(finger, 0, 15) : keyboardChannel();
}

int ViewLive::getNoteFromPoint(QPointF point) const {
    if (!m_Keys || !engine()) return kNoNote;
    const KeyboardLayout layout = m_Keys->layout();
    // Only x counts here. A caller that cares whether the point lies on the keyboard must test the
    // rectangle itself, as touchesBegan does.
    return keyboardNote(layout, keyboardKeyAt(layout, point.x() - m_pianoRect.left()));
}

int ViewLive::getNoteFromFirstPoint(QPointF point) const {
    // Only the start of a touch is filtered this way; touchesMoved uses getNoteFromPoint, so a
    // finger may slide into the edge zone and go on playing.
    if (point.y() > 0.99 * frame().height()) return -1;
    return getNoteFromPoint(point);
}

int ViewLive::getNoteFromPosition(QPointF point) const {
    for (int n = 0; n < kNoKey - 1; ++n) {
        const int left = m_aKeyPos[size_t(n)];
        // A span excludes its left edge and includes its right one: with edges 100 for note 60 and
        // 140 for note 61, x = 140 still gives 60.
        if (left >= -999 && left < point.x() && point.x() <= m_aKeyPos[size_t(n) + 1]) return n;
    }
    return kNoKey;
}

double ViewLive::getNearestNotePosition(QPointF point) const {
    const int n = getNoteFromPosition(point);
    // Gives the left edge of the key found, or the point's own x when there is none.
    return n == kNoKey ? point.x() : m_aKeyPos[size_t(n)];
}

bool ViewLive::isBlackKey(int note) { return ViewKeys::isBlackKey(note); }
double ViewLive::getBlackKeyDisplacement(int note) { return ViewKeys::getBlackKeyDisplacement(note); }
int ViewLive::getNoteFromWhiteKey(int whiteKey) { return ViewKeys::getNoteFromWhiteKey(whiteKey); }

void ViewLive::releaseButtons() {
    for (const auto& sub : subviews())
        if (auto* button = dynamic_cast<OctaveButton*>(sub.get())) button->setHeld(false);
}

void ViewLive::stepOctave(int direction) {
    CEngine* e = engine();
    if (!e) return;
    uint32_t& offset = e->m_iKeyboardOffset[keyboardChannel()];
    // The offset is the engine's and may come from a stored state: keep it in the keyboard's range.
    const int current = std::clamp(int(std::min<uint32_t>(offset, kHighestOffset)), 0, kHighestOffset);
    // The stored value is capped while still unsigned, since a huge one could turn negative as an
    // int. Steps stop at the ends: 80 plus an octave gives 84, and 5 minus an octave gives 0.
    offset = uint32_t(std::clamp(current + direction * kOctave, 0, kHighestOffset));
    e->m_bKeyboardChanged = true;
    if (m_Keys) m_Keys->setNeedsDisplay();
}

void ViewLive::touchesBegan(const Touches& touches) {
    m_inOctaveDown = m_inOctaveUp = false;
    CEngine* e = engine();
    if (!e) return;
    for (const Touch* touch : touches) {
        const QPointF p = touch->locationIn(this);
        const bool onButton = m_octaveDown.contains(p) || m_octaveUp.contains(p);
        // An octave button responds only when no other finger is down. Its touch is not entered in
        // m_Touches, and touchesEnded relies on that: it steps only while the list is still empty.
        if (m_Touches.empty() && onButton) {
            const bool down = m_octaveDown.contains(p);
            (down ? m_inOctaveDown : m_inOctaveUp) = true;
            // The button is recognised by comparing frames, so its frame must stay equal to the
            // rectangle it was built from.
            for (const auto& sub : subviews())
                if (auto* button = dynamic_cast<OctaveButton*>(sub.get()); button && button->frame() == (down ? m_octaveDown : m_octaveUp))
                    button->setHeld(true);
            setNeedsDisplay();
            return;
        }
        // A button pressed while a key is held plays nothing.
        const int note = m_pianoRect.contains(p) && !onButton ? getNoteFromFirstPoint(p) : kNoNote;
        if (note < 0) {
            // A finger that plays nothing is still listed, with kind 0, so that its moves and its
            // end can be told from a key's. While it is down, the octave buttons don't respond.
            m_Touches.insertTouch(int(p.x()), int(p.y()), handleOf(touch), 0, 0, false);
            continue;
        }
        ++m_numTouches;
        // True when no other key is held; silent fingers don't count.
        const bool first = m_numTouches == 1;
        const int finger = m_Touches.insertTouch(int(p.x()), int(p.y()), handleOf(touch), note, CTouches::kKindKey, first);
        const bool mpe = activeMPE();
        const int ch = channelFor(finger);
        const float c = controlTransform(float(p.y()));
        // With velocity on, height sets loudness: halfway up gives int(0.5 * 127) = 63. Otherwise
        // each note gets 100.
        const int velocity = e->m_bKeyVelocity ? int(c * 127.0f) : 100;
        e->noteOn(ch, note, velocity);
        // Under MPE each finger resets the bend of its own channel. Otherwise the keys share one
        // channel, and only the first may reset it, since a later finger would pull the notes
        // already sounding back to pitch.
        if (mpe) {
            e->setPitchbend(ch, 0.0f);
            e->setController(ch, 74, c, true);
        } else if (first) {
            e->setPitchbend(ch, 0.0f);
            e->setController(ch, 1, c, false);
        }
    }
    setNeedsDisplay();
}

void ViewLive::touchesMoved(const Touches& touches) {
    CEngine* e = engine();
    // The bend below divides by the keyboard's width.
    if (!e || !(m_pianoRect.width() > 0)) return;
    const int range = ViewKeys::liveKeyboardRange();
    // The scale number indexes saScale, so it is clamped to the table, and at least one step is
    // assumed to keep the division below valid.
    const int scale = std::clamp(e->m_Scale.m_Scale, 0, kScaleCount - 1);
    const int steps = std::max(1, int(saScale[scale].count));
    const bool mpe = activeMPE();
    for (const Touch* touch : touches) {
        const CTouches::TouchHandle handle = handleOf(touch);
        int x0 = 0, y0 = 0, note = 0, kind = 0;
        // trackTouch selects the entry that the following calls and selectedFinger refer to, so it
        // has to come first.
        if (!m_Touches.trackTouch(handle) || !m_Touches.getSelectedInitialPosition(x0, y0, note, kind)) continue;
        if (kind != CTouches::kKindKey) continue;
        const QPointF p = touch->locationIn(this);
        const int ch = channelFor(m_Touches.selectedFinger);
        const double dx = p.x() - x0;
        if (!e->m_bKeyQuantize) {
            // Moving one key's width bends by 1 in scale 0 and by 12 / steps in the others. With
            // width 1000, range 24 and dx = 125, that is three keys: 3.0 in scale 0, about 5.14 in
            // a seven-step scale.
            const float bend = scale == 0 ? float(dx * range / m_pianoRect.width())
                                          : float(dx * range * 12.0 / (m_pianoRect.width() * steps));
            e->setPitchbend(ch, bend);
        } else if (std::abs(dx) > std::abs(p.y() - y0)) {
            const int under = getNoteFromPoint(p);
            const int glided = under < 0 ? note : int(e->getNoteFromScaled(uint16_t(under)) & 0xFFFF);
            if (glided != note) {
                // The new note starts before the old one stops, leaving no gap without a held
                // note.
                e->noteOn(ch, glided, 100);
                e->noteOff(ch, note, 0);
                // The entry takes over the new note and position. Without this, touchesEnded would
                // release the note already stopped and leave the new one sounding.
                m_Touches.changeAttributesSelected(glided, CTouches::kKindKey);
                m_Touches.changeInitialPositionSelected(int(p.x()), int(p.y()));
            }
        }
        // Without MPE only the first finger drives controller 1; several fingers at different
        // heights on one channel would make it jump.
        if (mpe)
            e->setController(ch, 74, controlTransform(float(p.y())), false);
        else if (m_Touches.isFirstTouch(handle))
            e->setController(ch, 1, controlTransform(float(p.y())), false);
    }
}

void ViewLive::touchesEnded(const Touches& touches) {
    CEngine* e = engine();
    if (!e) return;
    for (const Touch* touch : touches) {
        const QPointF p = touch->locationIn(this);
        // The octave changes on release, and only if the finger is still on the button it pressed;
        // sliding off cancels the step.
        if (m_Touches.empty() && ((m_inOctaveDown && m_octaveDown.contains(p)) || (m_inOctaveUp && m_octaveUp.contains(p)))) {
            stepOctave(m_inOctaveDown ? -1 : 1);
            m_inOctaveDown = m_inOctaveUp = false;
            releaseButtons();
            setNeedsDisplay();
            if (!isPhone()) return;
        }
        m_inOctaveDown = m_inOctaveUp = false;
        releaseButtons();
        int note = 0, kind = 0;
        // The note comes from the list and not from the finger's position, so a key that was bent
        // or glided is released with the note that is really sounding.
        if (m_Touches.deleteTouch(handleOf(touch), note, kind) && kind == CTouches::kKindKey) {
            m_numTouches = std::max(0, m_numTouches - 1);
            e->noteOff(channelFor(m_Touches.selectedFinger), note, 0);
        }
    }
    setNeedsDisplay();
}
