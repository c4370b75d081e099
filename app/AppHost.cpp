#include "app/AppHost.h"

#include <cmath>
#include <cstdio>

#include "editor/ScaleNames.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/FirstStartSettings.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"

namespace {

// Menu ids of the app's settings.
constexpr int kMenuKey = 8010;
constexpr int kMenuScale = 8011;
constexpr int kMenuConcertPitch = 8012;
constexpr int kMenuSampleRate = 9007;
constexpr int kMenuMidiChannel = 9010;
constexpr int kMenuVoices = 9012;
constexpr int kMenuBendRange = 9013;
constexpr int kMenuArpMode = 111, kMenuArpTrigger = 112, kMenuArpClock = 113;
constexpr int kScaleId = 0x700000;
constexpr int kBaseKeyId = 0x700001;
constexpr int kKeyQuantizeId = 0xC00004;
// Row values above this are commands, not values.
constexpr int kLastValueRow = 999;

constexpr unsigned kMenuSampleRates[] = {96000, 88200, 48000, 44100};

constexpr const char* kKeyNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
std::string format(const char* pattern, long value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

}  // namespace

AppHost::AppHost() = default;

AppHost::~AppHost() {
    // Work posted to the main queue that names this host does nothing from now on.
    *m_alive = false;
    morv::MainQueue::shared().cancel(m_startToken);
    // The device stops before the engine it renders goes away.
    m_audioEngine.teardown();
    if (m_midi) m_midi->stop();
    if (m_engine) m_engine->setViewController(nullptr);
}

bool AppHost::launch(const Options& options) {
    m_options = options;
    m_settings = options.settings ? options.settings : &morv::SettingsSuite::shared();
    // 1. The audio engine and its device; the synth engine exists before the device's rate is
    //    passed on, and takes it before it renders anything.
    m_audioEngine.initWithTempo(120.0);
    m_audioEngine.setDelegate(this);
    m_engine = std::make_unique<CEngine>();
    m_midiInput = std::make_unique<AppMidiInput>(*m_engine);
    const bool audio = options.openAudio && m_audioEngine.setup(options.audio);
    // A device missing at launch is the window's to tell of; the stop notice is for an output
    // that played and was lost, and comes again only once one has played.
    m_audioStopped = options.openAudio && !audio;

    // 2. The engine's state (content folders, last state or the first sound), this host as
    //    its view controller.
    m_engine->loadState(CEngine::lastStatePath(options.program), &m_engine->library());
    m_engine->setViewController(this);

    // 3. Tempo sync: the session's tempo and enabled state come back on the main queue.
    morv::LinkSession& link = m_audioEngine.link();
    std::weak_ptr<bool> alive = m_alive;
    link.setTempoCallback([this, alive](double bpm) {
        if (auto on = alive.lock(); on && *on) updateSessionTempo(bpm);
    });
    link.setEnabledCallback([this, alive](bool enabled) {
        if (auto on = alive.lock(); on && *on) updateLinkEnabled(enabled);
    });

    // 4. Settings, with the one first-start rule both programs share.
    readSettings(*m_settings);
    m_midiInput->abletonLinkEnabled = link.isEnabled();

    // 5. Device MIDI: every source and the virtual destination "Morvaline".
    if (options.startMidi) {
        m_midi = std::make_unique<morv::MidiDevices>(options.midiApi);
        AppMidiInput* input = m_midiInput.get();
        if (!m_midi->start([input](std::span<const morv::MidiPacket> packets) { input->midiReceived(packets); })) {
            morv::logLine("MIDI input is not available: %s\n", m_midi->lastError().c_str());
        }
    }

    // 6. The output starts on the next turn of the main queue.
    if (audio) m_startToken = morv::MainQueue::shared().post([this] { m_audioEngine.start(); });
    return audio;
}

// ---------------------------------------------------------------- render thread

void AppHost::processBuffer(float* left, float* right, uint32_t count, double tempo, double ppq, bool muted) {
    CIMasterClock& clock = m_engine->m_Clock;
    double hostBeat = 0.0, hostTempo = 0.0;
    if (inIAA) {
        if (m_audioEngine.getIAABeat(hostBeat, hostTempo)) {
            clock.setTempo(static_cast<float>(hostTempo));
            if (hostBeat >= 0.0 && m_audioEngine.isPlayingIAA()) {
                clock.setExternalSync(true);
                clock.setPPQ(hostBeat - clock.ppq_per_sample * count);
            } else {
                clock.setExternalSync(false);
            }
        }
    } else if (tempo > 0.0 && m_audioEngine.isLinkEnabled()) {
        clock.setTempo(static_cast<float>(tempo));
        clock.setExternalSync(true);
        if (ppq >= 0.0) clock.setPPQ(ppq);
    } else {
        clock.setExternalSync(false);
    }
    m_engine->m_bMuteAudio = muted;
    m_engine->renderBuffer(nullptr, left, right, count);
    m_player.mix(left, right, count);
    for (uint32_t i = 0; i < count; ++i) {
        left[i] += kOutputOffset;
        right[i] += kOutputOffset;
    }
}

// ---------------------------------------------------------------- device

void AppHost::setSamplerate(double rate) {
    // The device is stopped whenever this is called: the engine has the stream's rate before
    // the first period at it. A recording that plays through the output keeps its speed.
    m_player.setOutputRate(rate);
    if (m_engine && !m_engine->setSampleRate(static_cast<float>(rate))) {
        morv::logLine("The audio device runs at %.0f Hz, which the engine cannot take\n", rate);
    }
}

bool AppHost::backgroundAudio() { return m_engine && m_engine->m_BackgroundAudio; }

void AppHost::audioDeviceProblem(const std::string& message, bool recovered) {
    m_lastMessage = recovered ? "The audio output was restarted after a problem: " + message
                              : "The audio output stopped: " + message;
    if (recovered) {
        m_audioStopped = false;
    } else if (!m_audioStopped) {
        m_audioStopped = true;
        m_audioStopNotice = "Morvaline lost its audio output: " + message +
                            ". It plays again by itself as soon as the device is back.";
    }
}

unsigned AppHost::sampleRateForMenuRow(int row) {
    return row >= 0 && row < 3 ? kMenuSampleRates[row] : 44100;
}

unsigned AppHost::selectSampleRate(unsigned rate) {
    // A silent app has no device rate to follow: the engine takes the chosen one.
    if (!m_audioEngine.output().isOpen()) {
        setSamplerate(rate);
        return rate;
    }
    const unsigned got = m_audioEngine.requestDeviceSampleRate(rate);
    if (got != rate) {
        m_lastMessage = "The audio device cannot run at " + std::to_string(rate) + " Hz; it stays at " +
                        std::to_string(got) + " Hz";
    }
    return got;
}

void AppHost::poll(uint64_t nowNanos) {
    constexpr uint64_t kRescanNanos = 2'000'000'000;
    const bool rescanDue = nowNanos - m_lastRescanNanos >= kRescanNanos;
    // A device that could not be opened again is tried on the rescan's cadence, not every poll.
    if (!m_audioEngine.awaitingDevice() || rescanDue) m_audioEngine.checkDevice();
    if (m_audioStopped && !m_audioEngine.awaitingDevice()) m_audioStopped = false;
    m_player.collect(m_audioEngine.running());
    if (!rescanDue) return;
    m_lastRescanNanos = nowNanos;
    if (m_midi) m_midi->rescan();
    m_audioEngine.connectTransport();
}

// ---------------------------------------------------------------- life cycle

void AppHost::applicationWillTerminate() { terminate(); }

void AppHost::applicationDidEnterBackground() {
    if (!m_audioEngine.isPlaying() && !backgroundAudio()) m_audioEngine.link().setActive(false);
    hibernate();
}

void AppHost::applicationWillEnterForeground() {}

void AppHost::applicationDidBecomeActive() { m_audioEngine.link().setActive(true); }

bool AppHost::terminate() { return m_engine && m_engine->saveLastState(); }

bool AppHost::hibernate() { return m_engine && m_engine->saveLastState(); }

// ---------------------------------------------------------------- settings

void AppHost::readSettings(morv::SettingsSuite& settings) {
    const bool firstStart = morv::applyFirstStartSettings(settings);
    (void)firstStart;
    m_midiInput->midi_input_channel = settings.integer("midi_input_channel");
    m_midiInput->midi_output_channel = 0;

    midi_pitchbendrange = settings.integer("midi_pitchbendrange");
    if (morv::correctedBendRange(midi_pitchbendrange) != midi_pitchbendrange) {
        midi_pitchbendrange = morv::correctedBendRange(midi_pitchbendrange);
        settings.setInteger("midi_pitchbendrange", midi_pitchbendrange);
    }
    m_engine->setMPEBendRange(midi_pitchbendrange);
    pitchstandard = settings.integer("pitchstandard");
    if (morv::correctedPitchStandard(pitchstandard) != pitchstandard) {
        pitchstandard = morv::correctedPitchStandard(pitchstandard);
        settings.setInteger("pitchstandard", pitchstandard);
    }
    applyConcertPitch(pitchstandard);

    max_polyphony = settings.integer("max_polyphony");
    m_engine->setMaxVoices(max_polyphony);
    m_engine->m_BackgroundAudio = settings.integer("backgroundaudio") != 0;
    m_engine->m_MIDIClockSync = settings.integer("MIDIClockSync") != 0;
    m_engine->m_ClockSync2Host = settings.integer("ClockSync2Host") != 0;
    // The settings menu's switch stores it; never switched, the engine's own default stays.
    if (settings.has("keyquantize"))
        m_engine->setValue(kKeyQuantizeId, settings.integer("keyquantize") != 0 ? 1.0f : 0.0f, false);
    m_audioEngine.link().setEnabled(settings.integer("ableton_link_enabled") != 0);
    // Never switched, the session's own default (shared start and stop) stays.
    if (settings.has("ableton_link_startstop"))
        m_audioEngine.link().enableStartStopSync(settings.integer("ableton_link_startstop") != 0);
}

void AppHost::applyConcertPitch(int hz) { m_engine->setConcertPitch(hz); }

void AppHost::setLinkEnabled(bool enabled) {
    m_settings->setInteger("ableton_link_enabled", enabled ? 1 : 0);
    m_audioEngine.link().setEnabled(enabled);
}

void AppHost::setLinkStartStopSyncEnabled(bool enabled) {
    m_settings->setInteger("ableton_link_startstop", enabled ? 1 : 0);
    m_audioEngine.link().enableStartStopSync(enabled);
}

void AppHost::menuItemSelected(int value, int menu) {
    morv::SettingsSuite& settings = *m_settings;
    switch (menu) {
        case kMenuKey:
            m_engine->setValue(kBaseKeyId, static_cast<float>(value), false);
            m_engine->updateView();
            return;
        case kMenuScale:
            m_engine->setValue(kScaleId, static_cast<float>(value), false);
            m_engine->updateView();
            return;
        case kMenuConcertPitch:
            pitchstandard = morv::correctedPitchStandard(value);
            applyConcertPitch(pitchstandard);
            settings.setInteger("pitchstandard", pitchstandard);
            return;
        case kMenuSampleRate:
            selectSampleRate(sampleRateForMenuRow(value));
            return;
        case kMenuMidiChannel:
            // Keys held on the old channel would never hear their release on the new one.
            settings.setInteger("midi_input_channel", value);
            m_midiInput->midiChannelConfigChanged(settings);
            return;
        case kMenuVoices:
            max_polyphony = value;
            m_engine->setMaxVoices(value);
            settings.setInteger("max_polyphony", value);
            return;
        case kMenuBendRange:
            midi_pitchbendrange = value;
            m_engine->setMPEBendRange(value);
            settings.setInteger("midi_pitchbendrange", value);
            return;
        case kMenuArpMode:
        case kMenuArpTrigger:
        case kMenuArpClock: {
            // The arpeggiator's mode, trigger and clock: a row's value is the entry it sets.
            static constexpr int kArpIds[] = {0xD001, 0xD002, 0xD003};
            m_engine->setSelectionValue(kArpIds[menu - kMenuArpMode], value);
            return;
        }
        default:
            if (value > kLastValueRow) return;
            m_engine->setValue(menu, static_cast<float>(value), false);
            m_engine->updateView();
            return;
    }
}

bool AppHost::isMenuItemSelected(int row, int menu) {
    switch (menu) {
        case kMenuKey: return row == static_cast<int>(m_engine->getValue(kBaseKeyId));
        case kMenuScale: return row == static_cast<int>(m_engine->getValue(kScaleId));
        case kMenuConcertPitch: return row == pitchstandard;
        case kMenuMidiChannel: return row == m_midiInput->midi_input_channel;
        case kMenuVoices: return row == max_polyphony;
        case kMenuBendRange: return row == midi_pitchbendrange;
        case kMenuSampleRate:
            return row >= 0 && row < 4 && m_engine->sampleRate() == static_cast<float>(kMenuSampleRates[row]);
        default: return false;
    }
}

std::string AppHost::getSelectedItemStringFromMenu(int menu) {
    switch (menu) {
        case kMenuKey: {
            const int key = static_cast<int>(m_engine->getValue(kBaseKeyId));
            return kKeyNames[((key % 12) + 12) % 12];
        }
        case kMenuScale: {
            // The scale menu's own names, so the read-out names the row that was picked.
            return scaleName(static_cast<int>(m_engine->getValue(kScaleId)));
        }
        case kMenuConcertPitch: return format("%ld Hz", pitchstandard);
        case kMenuSampleRate: {
            char text[32];
            std::snprintf(text, sizeof text, "%4.1f kHz", m_engine->sampleRate() / 1000.0);
            return text;
        }
        case kMenuMidiChannel: {
            const int channel = m_midiInput->midi_input_channel;
            if (channel == 0) return "OMNI";
            if (channel == AppMidiInput::kMPEMasterLow) return "MPE Master 1";
            if (channel == AppMidiInput::kMPEMasterHigh) return "MPE Master 16";
            return format("MIDI channel %ld", channel);
        }
        case kMenuVoices: return format("#voices %ld", max_polyphony);
        case kMenuBendRange: return format("%ld", midi_pitchbendrange);
        default: return {};
    }
}

// ---------------------------------------------------------------- tempo sync

void AppHost::proposeLinkTempo(double bpm) { m_audioEngine.setBpm(bpm); }

bool AppHost::activeMPE() { return m_midiInput && m_midiInput->activeMPE(); }

void AppHost::updateSessionTempo(double bpm) {
    m_engine->m_Clock.setTempo(static_cast<float>(bpm));
    m_engine->updateView();
}

void AppHost::updateLinkEnabled(bool enabled) { m_midiInput->abletonLinkEnabled = enabled; }

// ---------------------------------------------------------------- files

OpenedFileOutcome AppHost::openFile(const std::filesystem::path& file) {
    OpenedFileOutcome outcome = ::openFile(*m_engine, file, morv::sharedContainer());
    m_lastMessage = outcome.message;
    return outcome;
}
