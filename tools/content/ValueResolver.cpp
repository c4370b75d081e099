#include "tools/content/ValueResolver.h"

#include <initializer_list>

#include "engine/iEngine.h"

namespace morv::content {

namespace {

// Selections are whole numbers (waves, types, sources) or simple fractions of 1 (the
// arpeggiator's menus, switches). Continuous controls show one text for a range of values;
// the simplest value of the range is taken, so "+0 dB" gives 0.5, not the range's edge.
constexpr int kLargestSelection = 128;
constexpr int kDenominators[] = {2, 4, 8, 16, 32, 100, 1000};

}  // namespace

bool ValueResolver::shows(CEngine& engine, int timbre, const ParameterAddress& address, float value,
                          const std::string& text) {
    engine.setValue(address.timbreId(timbre), value, false);
    return lowercase(trim(engine.getTimbreValueText(timbre, address.editedId))) == text;
}

float ValueResolver::resolve(CEngine& engine, int timbre, const ParameterAddress& address,
                             const RecipeLine& line) {
    float value = 0.0f;
    if (parseNumber(line.value, value)) return value;
    if (line.value.empty()) line.fail("\"" + line.name + "\" needs a value");
    const std::string text = lowercase(line.value);

    const auto key = std::make_pair(address.editedId, text);
    if (const auto it = m_found.find(key);
        it != m_found.end() && shows(engine, timbre, address, it->second, text))
        return it->second;
    const auto found = [&](float v) { return m_found[key] = v; };
    for (int v = 0; v <= kLargestSelection; ++v) {
        if (shows(engine, timbre, address, static_cast<float>(v), text)) return found(static_cast<float>(v));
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
