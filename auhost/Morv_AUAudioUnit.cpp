/*
 * Sets up the audio unit around one engine and answers the host's questions about parameters,
 * presets and session state. Construction loads the last state, applies the settings over it, then
 * builds the parameter tree and the preset list from what the engine now holds. Parameter reads
 * and writes pass through callbacks that turn a tree address into an engine id. Factory presets
 * load through the library, while session state travels as a name plus a binary blob. The sample
 * position and the musical context prepared here are used by the render call.
 */
#include "auhost/Morv_AUAudioUnit.h"

#include <cmath>
#include <cstdio>

#include "library/CInstrumentLibrary.h"
#include "platform/core/Folders.h"
#include "platform/core/Log.h"
#include "platform/core/MainQueue.h"
#include "platform/core/SettingsSuite.h"

namespace {

constexpr int kDefaultPolyphony = 128;
constexpr int kDefaultBendRange = 48;
constexpr int kConcertPitchLow = 415;
constexpr int kConcertPitchHigh = 450;
constexpr int kConcertPitchDefault = 440;
constexpr int kKeyQuantizeId = 0xC00004;

std::string textOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Whether bytes are well-formed UTF-8 (a name that is not reads as no name).
bool isUtf8(const std::vector<uint8_t>& bytes) {
    // Decodes one code point per turn. C3 A9, for example, starts with 3 and becomes (3 << 6) |
    // 0x29 = 0xE9, and i moves on by two.
    size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t c = bytes[i];
        size_t more = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            more = 1, cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2, cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            more = 3, cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + more, so a sequence cut off by the end of the
        // data is refused before it is read.
        if (i + more >= bytes.size()) return false;
        for (size_t k = 1; k <= more; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        // Smallest code point that needs 1, 2 or 3 continuation bytes. C0 80 decodes to 0, below
        // 0x80, so this overlong form is refused, as are surrogates such as ED A0 80 (0xD800).
        static constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kLeast[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace

Morv_AUAudioUnit::Morv_AUAudioUnit(const Options& options) : m_engine(std::make_unique<CEngine>()) {
    AVAudioFormat format;
    format.sampleRate = options.sampleRate;
    // The qualified call skips this class's override, so audioFormat stays empty until a format
    // arrives through that override.
    AUAudioUnit::shouldChangeToFormat(format);
    m_iSamplePos = 0;

    m_engine->m_DocumentsProgram = kProgramName;
    m_engine->loadState(CEngine::lastStatePath(kProgramName), &m_engine->library(), options.contentFolder);
    m_engine->setViewController(nullptr);

    // Comes after loadState, so a stored keyquantize switch is applied over the loaded state, and
    // before the three setters below, which need the fields it fills.
    readSettings(options.settings ? *options.settings : morv::SettingsSuite::shared());
    m_engine->setMaxVoices(static_cast<int>(max_polyphony));
    m_engine->setConcertPitch(static_cast<int>(pitchstandard));
    m_engine->setMPEBendRange(static_cast<int>(midi_pitchbendrange));

    // The tree must exist before installImplementorBlocks, which dereferences it.
    buildParameterTree();
    _currentFactoryPresetIndex = 0;
    // loadState has listed the library.
    const std::vector<std::string>& names = m_engine->library().presetsContentAll;
    _presets.reserve(names.size());
    // The preset number is its index in the list; currentPreset relies on this when it uses the
    // number as a subscript.
    for (size_t i = 0; i < names.size(); ++i) _presets.push_back({static_cast<int64_t>(i), names[i]});
    installImplementorBlocks();
    setMaximumFramesToRender(512);
    // Only beats from 0 up are passed to the clock, so -1 matches none of them and the first valid
    // beat is always sent.
    lastBeatPosition = -1.0;
}

Morv_AUAudioUnit::~Morv_AUAudioUnit() = default;

void Morv_AUAudioUnit::readSettings(morv::SettingsSuite& settings) {
    midi_channel = settings.integer("midi_channel");
    midi_pitchbendrange = settings.integer("midi_pitchbendrange");
    pitchstandard = settings.integer("pitchstandard");
    max_polyphony = settings.integer("max_polyphony");
    // Checked apart from the first-run defaults below: a stored 0 or 460 becomes 440 and is
    // written back, while 415 and 450 themselves are kept.
    if (pitchstandard < kConcertPitchLow || pitchstandard > kConcertPitchHigh) {
        pitchstandard = kConcertPitchDefault;
        settings.setInteger("pitchstandard", kConcertPitchDefault);
    }
    // Zero polyphony marks a suite that has not been filled in, so the whole set of defaults is
    // written, replacing the bend range just read. Any other value leaves these settings alone.
    if (max_polyphony == 0) {
        max_polyphony = kDefaultPolyphony;
        midi_pitchbendrange = kDefaultBendRange;
        settings.setInteger("max_polyphony", kDefaultPolyphony);
        settings.setInteger("midi_channel", 0);
        settings.setInteger("midi_pitchbendrange", kDefaultBendRange);
        settings.setInteger("backgroundaudio", 0);
        settings.setInteger("MIDIClockSync", 0);
        settings.setNumber("star-background-alpha", 1.0);
        settings.setBoolean("keyboard-show", true);
    }
    // The settings menu's switch stores it; never switched, the engine's own default stays.
    if (settings.has("keyquantize"))
        m_engine->setValue(kKeyQuantizeId, settings.integer("keyquantize") != 0 ? 1.0f : 0.0f, false);
}

void Morv_AUAudioUnit::buildParameterTree() {
    std::vector<AUParameter> parameters;
    for (size_t row = 0; row < kAUExposedParamCount; ++row) {
        AUParameter p;
        // exposedParamId uses the address as a table subscript, so it must equal the row: address
        // 2 leads to 0x200011, "A Filter resonance".
        p.address = row;
        p.identifier = p.displayName = iAUExposedParam[row].name;
        p.minValue = kAUParamMin;
        p.maxValue = kAUParamMax;
        p.value = kAUParamInitial;
        parameters.push_back(std::move(p));
    }
    _parameterTree = std::make_unique<AUParameterTree>(std::move(parameters));
}

void Morv_AUAudioUnit::installImplementorBlocks() {
    // The callbacks keep a bare pointer. That holds because m_engine is declared before
    // _parameterTree, so the tree and its callbacks are destroyed first.
    CEngine* engine = m_engine.get();
    _parameterTree->setImplementorValueObserver([engine](const AUParameter& p, float value) {
        const int64_t id = exposedParamId(p.address);
        if (id >= 0) engine->setValue(static_cast<int>(id), value, false);
    });
    _parameterTree->setImplementorValueProvider([engine](const AUParameter& p) {
        // The value comes from the engine, so sound loads and MIDI changes show up without being
        // copied into the tree.
        const int64_t id = exposedParamId(p.address);
        return id >= 0 ? engine->getValue(static_cast<int>(id)) : 0.0f;
    });
    // The text shows the engine's current value, whatever value the host asks about.
    _parameterTree->setImplementorStringFromValueCallback(
        [engine](const AUParameter& p, const float*, char* buf, size_t capacity) {
            const int64_t id = exposedParamId(p.address);
            if (id < 0) {
                std::snprintf(buf, capacity, "?");
            } else if ((id >> 20) == CEngine::kModuleSynth) {
                engine->m_MORV.writeValueText(static_cast<int>(id), buf, capacity);
            } else {
                buf[0] = 0;  // the engine keeps no texts of its own for the timbre and effect modules
            }
        });
}

bool Morv_AUAudioUnit::shouldChangeToFormat(const AVAudioFormat& format) {
    // A format the base class refuses leaves the previously accepted one in place.
    if (!AUAudioUnit::shouldChangeToFormat(format)) return false;
    audioFormat = format;
    return true;
}

bool Morv_AUAudioUnit::allocateRenderResources() {
    if (!AUAudioUnit::allocateRenderResources()) return false;
    const float rate = static_cast<float>(outputFormat().sampleRate);
    m_engine->setSampleRate(rate);
    // Fetched once here and kept, since applyMusicalContext calls it at the start of each render
    // call and does nothing when it is empty.
    _musicalContext = musicalContextBlock();
    return true;
}

void Morv_AUAudioUnit::deallocateRenderResources() { AUAudioUnit::deallocateRenderResources(); }

// ---------------------------------------------------------------- presets

std::optional<AUAudioUnitPreset> Morv_AUAudioUnit::currentPreset() {
    // Negative numbers are custom presets and are returned as stored. Otherwise the factory index
    // decides, so entry 0 is reported before anything has been chosen.
    if (_currentPreset && _currentPreset->number < 0) {
        morv::logLine("Returning Current Custom Preset: %ld, %s\n", static_cast<long>(_currentPreset->number),
                      _currentPreset->name.c_str());
        return _currentPreset;
    }
    morv::logLine("Returning Current Factory Preset: %ld\n", static_cast<long>(_currentFactoryPresetIndex));
    // An empty or shrunken list holds no current factory preset.
    if (_currentFactoryPresetIndex < 0 || static_cast<size_t>(_currentFactoryPresetIndex) >= _presets.size())
        return std::nullopt;
    return _presets[static_cast<size_t>(_currentFactoryPresetIndex)];
}

void Morv_AUAudioUnit::setCurrentPreset(const std::optional<AUAudioUnitPreset>& preset) {
    if (!preset) {
        morv::logLine("nil passed to setCurrentPreset!");
        return;
    }
    if (preset->number < 0) {
        if (preset->name.empty()) {
            morv::logLine("setCurrentPreset not set! - invalid AUAudioUnitPreset\n");
            return;
        }
        // Only the selection is recorded; no sound is loaded on this path, and the factory index
        // keeps its last value.
        _currentPreset = preset;
        morv::logLine("currentPreset Custom: %ld, %s\n", static_cast<long>(preset->number), preset->name.c_str());
        return;
    }
    // The sound is loaded by the name in this list, not by the name the host passed. A number that
    // matches no entry falls out of the loop and changes nothing.
    for (const AUAudioUnitPreset& factory : _presets) {
        if (factory.number != preset->number) continue;
        // A preset whose sound did not load does not become the current one.
        if (!m_engine->library().loadInstrument(factory.name)) {
            morv::logLine("currentPreset Factory: %ld, %s not loaded\n", static_cast<long>(factory.number),
                          factory.name.c_str());
            return;
        }
        // Setting parameter 0 to its own value tells the host and every observer that the
        // sound changed.
        _parameterTree->setValue(0, _parameterTree->value(0));
        _currentPreset = *preset;
        _currentFactoryPresetIndex = factory.number;
        morv::logLine("currentPreset Factory: %ld, %s\n", static_cast<long>(factory.number), factory.name.c_str());
        return;
    }
}

// ---------------------------------------------------------------- full state

AUFullState Morv_AUAudioUnit::fullState() {
    AUFullState state;
    const std::string& name = m_engine->presetName;
    state["Name"] = std::vector<uint8_t>(name.begin(), name.end());
    const std::vector<unsigned char> blob = m_engine->savePresetToNSData();
    state["Binary"] = std::vector<uint8_t>(blob.begin(), blob.end());
    // The base class's entries come last and win.
    for (auto& [key, value] : AUAudioUnit::fullState()) state[key] = std::move(value);
    return state;
}

bool Morv_AUAudioUnit::setFullState(const AUFullState& state) {
    const auto binary = state.find("Binary");
    // Without the blob the call fails before the engine is touched. A missing or malformed name is
    // no failure: the sound loads with an empty name.
    if (binary == state.end()) return false;
    std::string name;
    const auto nameEntry = state.find("Name");
    if (nameEntry != state.end() && isUtf8(nameEntry->second)) name = textOf(nameEntry->second);
    return m_engine->loadPresetFromNSData(binary->second.data(), binary->second.size(), name);
}
