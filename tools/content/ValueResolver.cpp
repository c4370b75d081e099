#include "tools/content/ValueResolver.h"

#include <initializer_list>

#include "engine/SynthChunk.h"
#include "engine/iEngine.h"

namespace morv::content {

namespace {

// Selections are whole numbers (waves, types, sources) or simple fractions of 1 (the
// arpeggiator's menus, switches). Continuous controls show one text for a range of values;
// the simplest value of the range is taken, so "+0 dB" gives 0.5, not the range's edge.
constexpr int kLargestSelection = 128;
constexpr int kDenominators[] = {2, 4, 8, 16, 32, 100, 1000};

// A sound file holds every continuous synth value within 0..1. A value outside may show the
// text asked for on the engine (an LFO rate of 2 falls back to "1/16") and still come back
// from the file as another (1, "4/1-"): the sound would change between the tool and the
// library.
bool keptBySoundFiles(const ParameterAddress& address, float value) {
    if (address.kind != ParameterAddress::Kind::Synth || (value >= 0.0f && value <= 1.0f)) return true;
    for (const SynthChunkEntry& entry : kSynthChunkList) {
        if (entry.id == address.editedId) return entry.isInt;
    }
    return true;
}

}  // namespace

bool ValueResolver::shows(CEngine& engine, int timbre, const ParameterAddress& address, float value,
                          const std::string& text) {
    engine.setValue(address.timbreId(timbre), value, false);
    return lowercase(trim(engine.getTimbreValueText(timbre, address.editedId))) == text;
}

float ValueResolver::resolve(CEngine& engine, int timbre, const ParameterAddress& address,
                             const RecipeLine& line) {
    float value = 0.0f;
    if (parseNumber(line.value, value)) {
        if (!keptBySoundFiles(address, value)) line.fail("\"" + line.name + "\" takes a value from 0 to 1");
        return value;
    }
    if (line.value.empty()) line.fail("\"" + line.name + "\" needs a value");
    const std::string text = lowercase(line.value);

    const auto key = std::make_pair(address.editedId, text);
    if (const auto it = m_found.find(key);
        it != m_found.end() && shows(engine, timbre, address, it->second, text))
        return it->second;
    const auto found = [&](float v) { return m_found[key] = v; };
    for (int v = 0; v <= kLargestSelection; ++v) {
        const float candidate = static_cast<float>(v);
        if (keptBySoundFiles(address, candidate) && shows(engine, timbre, address, candidate, text))
            return found(candidate);
    }
    for (int denominator : kDenominators) {
        for (int k = 1; k < denominator; ++k) {
            const float v = static_cast<float>(k) / static_cast<float>(denominator);
            if (shows(engine, timbre, address, v, text)) return found(v);
        }
    }
    if (text == "on") return 1.0f;
    if (text == "off") return 0.0f;
    line.fail("\"" + line.value + "\" is not a value of \"" + line.name + "\"");
}

}  // namespace morv::content
