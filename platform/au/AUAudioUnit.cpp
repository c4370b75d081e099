/*
 * Gives a plugin's audio unit its default behaviour: it checks and stores the output format,
 * tracks render resources with a flag and remembers the current preset.
 */
#include "platform/au/AUAudioUnit.h"

#include <cmath>

bool AUAudioUnit::shouldChangeToFormat(const AVAudioFormat& format) {
    // NaN would pass the comparison with 0, so isfinite() has to catch it.
    if (!std::isfinite(format.sampleRate) || format.sampleRate <= 0.0) return false;
    if (format.channelCount < 1 || format.channelCount > 2) return false;
    // Stored only after both checks, so a refused format leaves the previous one in place.
    m_outputFormat = format;
    return true;
}

bool AUAudioUnit::allocateRenderResources() {
    m_allocated = true;
    return true;
}

void AUAudioUnit::deallocateRenderResources() { m_allocated = false; }

const std::vector<AUAudioUnitPreset>& AUAudioUnit::factoryPresets() const {
    static const std::vector<AUAudioUnitPreset> none;
    return none;
}

std::optional<AUAudioUnitPreset> AUAudioUnit::currentPreset() { return m_preset; }

void AUAudioUnit::setCurrentPreset(const std::optional<AUAudioUnitPreset>& preset) { m_preset = preset; }

AUFullState AUAudioUnit::fullState() { return {}; }

bool AUAudioUnit::setFullState(const AUFullState&) { return true; }
