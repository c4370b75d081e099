/*
 * Connects the editor page to the audio unit and its engine. The page and the unit may arrive in
 * either order; once both are there, the views get the engine and the engine gets this controller
 * to report to. Refresh requests only raise flags, which takePendingWork() later turns into page
 * calls. Edits go to the host through the writer, while menu choices go to the engine, the audio
 * unit and the stored settings. detach() undoes the connection, after which most calls find a null
 * pointer and do nothing.
 */
#include "auhost/ui/AudioUnitViewController.h"

#include <cstdio>

#include "auhost/AUExposedParams.h"
#include "auhost/Morv_AUAudioUnit.h"
#include "auhost/ui/ViewAU.h"
#include "editor/ScaleNames.h"
#include "engine/iEngine.h"
#include "platform/core/Log.h"
#include "platform/core/SettingsSuite.h"
#include "platform/ui/NavigationStack.h"

namespace {
constexpr int kScaleId = 0x700000;
constexpr int kBaseNoteId = 0x700001;
// Rows from this value on are commands of their menus, not values.
constexpr int kFirstCommandRow = 1000;
// Indexed by semitones above C, so 9 is A.
constexpr const char* kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
// Values of the channel setting beyond the plain channel numbers; the menu text shows them as MPE
// Master 1 and 16.
constexpr int kMPEMasterLow = 20;
constexpr int kMPEMasterHigh = 21;

// The pattern must hold exactly one %ld to match the long. Text beyond 63 characters is cut off by
// snprintf.
std::string format(const char* pattern, long value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}
}  // namespace

AudioUnitViewController::AudioUnitViewController(ParameterWriter writer, morv::SettingsSuite* settings)
    : m_writer(std::move(writer)), m_settings(settings) {}

// The engine is released only if it still reports to this controller, so one that registered later
// keeps its place. After detach() there is no unit, hence no engine to reach, and nothing happens
// here.
AudioUnitViewController::~AudioUnitViewController() {
    // The engine outlives the window: it must not report to a controller that is gone.
    if (CEngine* e = getEngine(); e && e->viewController == this) e->setViewController(nullptr);
}

// A suite passed to the constructor is held by pointer and must outlive the controller; with null,
// the shared one is used.
morv::SettingsSuite& AudioUnitViewController::settings() const {
    return m_settings ? *m_settings : morv::SettingsSuite::shared();
}

CEngine* AudioUnitViewController::getEngine() const { return m_audioUnit ? m_audioUnit->getEngine() : nullptr; }

void AudioUnitViewController::setAudioUnit(Morv_AUAudioUnit* unit) {
    m_audioUnit = unit;
    morv::logLine("AudioUnitViewController createAudioUnitWithComponentDescription\n");
    if (m_MainPage && m_audioUnit) connectViewWithAU();
}

void AudioUnitViewController::viewDidLoad(ViewAU* page) {
    m_MainPage = page;
    if (m_MainPage && m_audioUnit) connectViewWithAU();
}

// Callers have checked that the page exists. The views get the engine first, so that the redraw
// and the layout that follow already find it.
void AudioUnitViewController::connectViewWithAU() {
    CEngine* engine = getEngine();
    m_MainPage->setEngineAllSubviews(engine);
    if (engine) engine->setViewController(this);
    m_connected = true;
    m_MainPage->setNeedsDisplay();
    // The page lays itself out for the window it is in now that it has its engine.
    m_MainPage->layoutSublayersOfLayer();
}

void AudioUnitViewController::detach() {
    // This has to come before the unit is cleared, because getEngine() reaches the engine through
    // m_audioUnit.
    if (CEngine* e = getEngine(); e && e->viewController == this) e->setViewController(nullptr);
    m_audioUnit = nullptr;
    m_MainPage = nullptr;
    m_presenter = nullptr;
    m_writer = nullptr;
    m_connected = false;
}

void AudioUnitViewController::viewWillAppear() {
    if (m_MainPage) m_MainPage->viewWillAppear();
}

void AudioUnitViewController::viewDidDisappear() {
    if (m_MainPage) m_MainPage->viewDidDisappear();
}

// Without a page the flags stay raised, so the requests wait until there is one.
void AudioUnitViewController::takePendingWork() {
    if (!m_MainPage) return;
    // exchange() reads and clears the flag in one step before the page is called. Several requests
    // thus fold into one call, and a request made during that call is kept for the next turn.
    if (m_newPresetPending.exchange(false)) m_MainPage->newPresetView();
    if (m_updatePending.exchange(false)) m_MainPage->updateCurrentView();
}

// Exposed parameters have the lowest port numbers, so this test leaves out the event and audio
// ports. The value is not used; the event only asks for a refresh.
void AudioUnitViewController::portEvent(uint32_t port, float) {
    if (port < kAUExposedParamCount) updateView();
}

// Only a flag is set here, so the caller never enters the page's code itself.
void AudioUnitViewController::updateView() { m_updatePending.store(true); }
void AudioUnitViewController::updateCurrentView() { m_updatePending.store(true); }
void AudioUnitViewController::newPresetView() { m_newPresetPending.store(true); }

void AudioUnitViewController::updateParam(int id, float value, uint64_t, int eventType) {
    // Only value changes reach the host; the start and end of a touch say nothing new.
    if (eventType != 0 || !m_writer) return;
    // The host knows a parameter by its position in this table, the engine by its id. The search
    // turns the id into that address; an id that is not in the table is not exposed and goes
    // nowhere.
    for (uint32_t address = 0; address < kAUExposedParamCount; ++address) {
        if (iAUExposedParam[address].engineId != uint32_t(id)) continue;
        m_writer(address, value);
        return;
    }
}

// Event types 0, 1 and 2 become gestures 1, 0 and 2. The range check must stay ahead of the table
// lookup. The point passed on is always (0, 0), whatever coordinates came in.
void AudioUnitViewController::updateXYParam(int id, float, float, uint64_t, int eventType) {
    static constexpr int kGestureOfEvent[3] = {1, 0, 2};
    if (eventType < 0 || eventType > 2 || !m_MainPage) return;
    m_MainPage->updateParameter(id, kGestureOfEvent[eventType], QPointF(0, 0));
}

// A row is marked when it equals the current value. Base note and scale live in the engine, so
// without one no row is marked there; the other menus compare with the stored settings and need no
// engine.
bool AudioUnitViewController::isMenuItemSelected(int row, int menu) {
    CEngine* e = getEngine();
    morv::SettingsSuite& s = settings();
    switch (menu) {
        case kMenuBaseNote: return e && row == int(e->getValue(kBaseNoteId));
        case kMenuScale: return e && row == int(e->getValue(kScaleId));
        case kMenuConcertPitch: return row == s.integer("pitchstandard");
        case kMenuMidiChannel: return row == s.integer("midi_channel");
        case kMenuVoices: return row == s.integer("max_polyphony");
        case kMenuBendRange: return row == s.integer("midi_pitchbendrange");
        default: return false;
    }
}

// Base note and scale are set only in the engine, so a choice without one is dropped. The pitch,
// channel, voice and bend choices are also stored as settings, even when there is no engine.
void AudioUnitViewController::menuItemSelected(int value, int parameterId) {
    CEngine* e = getEngine();
    morv::SettingsSuite& s = settings();
    switch (parameterId) {
        case kMenuBaseNote:
        case kMenuScale:
            if (!e) return;
            e->setValue(parameterId == kMenuScale ? kScaleId : kBaseNoteId, float(value), false);
            updateView();
            return;
        case kMenuConcertPitch:
            // The engine keeps pitches it can play; the setting stores what it took.
            s.setInteger("pitchstandard", e ? e->setConcertPitch(value) : value);
            return;
        case kMenuMidiChannel:
            s.setInteger("midi_channel", value);
            if (m_audioUnit) m_audioUnit->setMIDIChannel(value);
            return;
        case kMenuVoices:
            if (e) e->setMaxVoices(value);
            s.setInteger("max_polyphony", value);
            return;
        case kMenuBendRange:
            if (e) e->setMPEBendRange(value);
            s.setInteger("midi_pitchbendrange", value);
            return;
        default:
            // Any other menu id is taken as the engine's own parameter id. Row 999 would still be
            // set as a value, while 1000 and up are commands and must not reach setValue.
            if (value >= kFirstCommandRow || !e) return;
            e->setValue(parameterId, float(value), false);
            updateView();
            return;
    }
}

std::string AudioUnitViewController::getSelectedItemStringFromMenu(int menu) {
    CEngine* e = getEngine();
    morv::SettingsSuite& s = settings();
    switch (menu) {
        case kMenuBaseNote: {
            const int key = e ? int(e->getValue(kBaseNoteId)) : 0;
            // The double modulo keeps the index within 0 to 11 for negative keys too: 13 gives 1,
            // C#, and -1 gives -1 + 12 = 11, B.
            return kNoteNames[((key % 12) + 12) % 12];
        }
        case kMenuScale: return e ? scaleName(int(e->getValue(kScaleId))) : "";
        case kMenuConcertPitch: return format("%ld Hz", s.integer("pitchstandard"));
        case kMenuMidiChannel: {
            const long channel = s.integer("midi_channel");
            if (channel == 0) return "OMNI";
            if (channel == kMPEMasterLow) return "MPE Master 1";
            if (channel == kMPEMasterHigh) return "MPE Master 16";
            return format("MIDI channel %ld", channel);
        }
        case kMenuVoices: return format("#voices %ld", s.integer("max_polyphony"));
        case kMenuBendRange: return format("%ld", s.integer("midi_pitchbendrange"));
        default: return {};
    }
}

bool AudioUnitViewController::activeMPE() { return m_audioUnit && m_audioUnit->activeMPE(); }

// The content is owned by this call: it moves on to the presenter or, without one, is destroyed on
// return.
void AudioUnitViewController::presentPopover(std::unique_ptr<morv::ui::NavigationStack> content,
                                             morv::ui::PopoverAnchor anchor) {
    if (m_presenter) m_presenter->presentPopover(std::move(content), std::move(anchor));
}

// Without a presenter the sheet is dropped and this method does not call dismissed, so callers
// can't count on that callback.
void AudioUnitViewController::presentFormSheet(std::unique_ptr<morv::ui::NavigationStack> content,
                                               std::function<void()> dismissed) {
    if (m_presenter) m_presenter->presentFormSheet(std::move(content), std::move(dismissed));
}

void AudioUnitViewController::presentAlert(morv::ui::Alert alert) {
    if (m_presenter) m_presenter->presentAlert(std::move(alert));
}

void AudioUnitViewController::dismiss() {
    if (m_presenter) m_presenter->dismiss();
}

bool AudioUnitViewController::isPresenting() const { return m_presenter && m_presenter->isPresenting(); }
