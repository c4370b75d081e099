#pragma once
// Morv_AUAudioUnit: the plugin's audio unit. It holds the whole engine, shows the eleven
// exposed parameters to the host, lists the library's sounds as factory presets, keeps the
// sound in the host's session as its full state, and renders with the host's MIDI,
// parameter events and musical context (Morv_AUAudioUnitRender.cpp).
//
// Threads: render() and its MIDI decoding run on the host's render thread and neither
// allocate nor lock. Presets, state and parameter writes come from host threads; sound loads
// rely on the engine's switch to the other buffer pair. Work that must not run on the render
// thread (program changes load files) goes to the handler the host layer installs.
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "auhost/AUExposedParams.h"
#include "engine/iEngine.h"
#include "platform/au/AUAudioUnit.h"
#include "platform/au/AUParameterTree.h"

namespace morv {
class SettingsSuite;
}

class Morv_AUAudioUnit : public AUAudioUnit {
  public:
    struct Options {
        // The factory content to copy into the shared container (beside the plugin's bundle).
        std::filesystem::path contentFolder;
        // The settings suite; null: the shared container's.
        morv::SettingsSuite* settings = nullptr;
        // The host's sample rate at creation (tables are computed for it before any render).
        float sampleRate = 44100.0f;
    };
    // The Documents folder of the plugin: where "last.state" is looked for at start.
    static constexpr const char* kProgramName = "morvaline-plugin";
    // Events of calls that render nothing wait here for the next block.
    static constexpr size_t kHeldEventCapacity = 1024;

    explicit Morv_AUAudioUnit(const Options& options);
    ~Morv_AUAudioUnit() override;

    CEngine* getEngine() { return m_engine.get(); }
    AUParameterTree& parameterTree() { return *_parameterTree; }

    // --- format and render resources ---
    bool shouldChangeToFormat(const AVAudioFormat& format) override;
    bool allocateRenderResources() override;
    void deallocateRenderResources() override;

    // --- rendering and MIDI (render thread) ---
    int render(const AudioTimeStamp& timestamp, uint32_t frames, float* left, float* right,
               const AURenderEvent* events) override;
    void handleMIDIEvent(const AUMIDIEvent& event);
    // Program changes are handed here (on the render thread) to be served elsewhere; the
    // default posts them to the main queue.
    void setProgramChangeHandler(std::function<void(int program)> handler) { m_programChange = std::move(handler); }
    // The host starts the unit again (never during a render call): what it played before is
    // over, so events still held are dropped and the next render call silences every note.
    void reset();

    // --- MIDI settings ---
    // From the plugin window's thread. Keys held on the old channel would never hear their
    // release on the new one, so the next render call lets them all go.
    void setMIDIChannel(int64_t channel);
    bool activeMPE() const {
        const int64_t channel = midi_channel.load(std::memory_order_relaxed);
        return channel == 20 || channel == 21;
    }

    // --- presets and state (host threads) ---
    const std::vector<AUAudioUnitPreset>& factoryPresets() const override { return _presets; }
    std::optional<AUAudioUnitPreset> currentPreset() override;
    void setCurrentPreset(const std::optional<AUAudioUnitPreset>& preset) override;
    AUFullState fullState() override;
    bool setFullState(const AUFullState& state) override;

    // Settings as read at creation.
    int64_t maxPolyphony() const { return max_polyphony; }
    int64_t midiChannel() const { return midi_channel.load(std::memory_order_relaxed); }
    int64_t pitchStandard() const { return pitchstandard; }
    uint64_t samplePosition() const { return m_iSamplePos; }

  private:
    void readSettings(morv::SettingsSuite& settings);
    void buildParameterTree();
    void installImplementorBlocks();
    void applyMusicalContext();
    // Applies a host event now (parameter or MIDI); other kinds are skipped.
    void applyEvent(const AURenderEvent& event);
    void holdEvent(const AURenderEvent& event);
    void applyHeldEvents();

    std::optional<AVAudioFormat> audioFormat;
    MusicalContextBlock _musicalContext;
    double lastBeatPosition = -1.0;
    uint64_t m_iSamplePos = 0;
    std::optional<AUAudioUnitPreset> _currentPreset;
    int64_t _currentFactoryPresetIndex = 0;
    std::vector<AUAudioUnitPreset> _presets;
    int64_t max_polyphony = 0;
    // Written by the plugin window, read by the render thread.
    std::atomic<int64_t> midi_channel{0};
    // Set with a channel change; the render thread releases every held key before its next
    // block (it owns the engine's notes, so no other thread touches them).
    std::atomic<bool> m_releaseHeldNotes{false};
    // Set by reset(); the render thread silences every note before its next block.
    std::atomic<bool> m_silenceNotes{false};
    int64_t midi_pitchbendrange = 0;
    int64_t pitchstandard = 440;
    std::unique_ptr<CEngine> m_engine;
    std::unique_ptr<AUParameterTree> _parameterTree;

    std::function<void(int)> m_programChange;
    // A fixed ring of held events (copies: the host's list is gone after its call).
    std::array<AURenderEvent, kHeldEventCapacity> m_held{};
    size_t m_heldStart = 0;
    size_t m_heldCount = 0;
};
