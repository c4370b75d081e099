/*
 * Turns the lines of an arpeggio recipe into an ArpeggioPattern and writes that pattern into an
 * engine's arpeggiator. Reading sorts the lines into step count, lanes and named settings, and
 * compares lane lengths once the whole recipe is known. Applying sends the settings through the
 * engine under the target timbre's ids, then fills the arpeggiator's step arrays directly. It
 * indexes the lanes without a check of its own, so it depends on the lengths that reading has
 * enforced.
 */
#include "tools/content/ArpeggioRecipe.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/CIPolyArpeggiator.h"
#include "engine/iEngine.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/ValueResolver.h"

namespace morv::content {

namespace {

constexpr int kLongestOctaveShift = 4;
constexpr int kMostKeys = 16;
constexpr int kWidestTranspose = 48;

// The member pointer lets one loop parse, range-check and store whichever lane a line names. A new
// lane needs a row here and a line in applyArpeggio.
struct Lane {
    const char* name;
    std::vector<float> ArpeggioPattern::*values;
    float low;
    float high;
};
constexpr float kRest = static_cast<float>(CIPolyArpeggiator::kRest);
const Lane kLanes[] = {
    {"ties", &ArpeggioPattern::ties, 0.0f, 1.0f},
    {"accents", &ArpeggioPattern::accents, 0.0f, 1.0f},
    {"transpose", &ArpeggioPattern::transpose, -kWidestTranspose, kWidestTranspose},
    {"order", &ArpeggioPattern::order, 0.0f, kMostKeys},
    {"octave", &ArpeggioPattern::octave, -kLongestOctaveShift, kLongestOctaveShift},
};

bool isWhole(float v) {
    return std::floor(v) == v;
}

}  // namespace

ArpeggioPattern readArpeggioRecipe(const std::string& name, const std::vector<RecipeLine>& lines,
                                   const ParameterNames& names, ValueResolver& values, CEngine& engine) {
    ArpeggioPattern pattern;
    pattern.name = name;
    for (const RecipeLine& line : lines) {
        const std::string key = lowercase(line.name);
        if (key == "steps") {
            float steps = 0.0f;
            if (!parseNumber(line.value, steps) || !isWhole(steps) || steps < 1 ||
                steps > CIPolyArpeggiator::kSteps)
                line.fail("steps must be a whole number from 1 to " +
                          std::to_string(CIPolyArpeggiator::kSteps));
            pattern.steps = static_cast<int>(steps);
            continue;
        }
        const Lane* lane = nullptr;
        for (const Lane& l : kLanes)
            if (key == l.name) lane = &l;
        if (lane) {
            std::vector<float> v = parseNumberList(line, kRest);
            if (v.empty() || v.size() > static_cast<size_t>(CIPolyArpeggiator::kSteps))
                line.fail("a lane holds 1 to 32 steps");
            for (float x : v) {
                // A rest is a marker, not an interval, so it skips the range check, and does so in
                // the transpose lane alone.
                const bool rest = lane->values == &ArpeggioPattern::transpose && x == kRest;
                if (!rest && (!isWhole(x) || x < lane->low || x > lane->high))
                    line.fail("step value " + std::to_string(x) + " is outside " + lane->name + "'s range");
            }
            pattern.*(lane->values) = std::move(v);
            continue;
        }
        const ParameterAddress* address = names.find("arp." + key);
        // The address is dereferenced below, so this relies on fail not returning.
        if (!address || address->kind != ParameterAddress::Kind::Arpeggiator)
            line.fail("unknown arpeggio setting \"" + line.name + "\"");
        pattern.settings.emplace_back(address->editedId, values.resolve(engine, 0, *address, line));
    }
    // Lengths are compared after the last line because "steps" may stand below the lanes. Without
    // a "steps" line the count stays 8, so a lane of 7 values is refused; a lane left out passes.
    for (const Lane& lane : kLanes) {
        const auto& v = pattern.*(lane.values);
        if (!v.empty() && v.size() != static_cast<size_t>(pattern.steps))
            throw RecipeError(name + ": lane \"" + lane.name + "\" has " + std::to_string(v.size()) +
                              " steps, the pattern " + std::to_string(pattern.steps));
    }
    return pattern;
}

void applyArpeggio(const ArpeggioPattern& pattern, CEngine& engine, int timbre) {
    for (const auto& [id, value] : pattern.settings) {
        const ParameterAddress address{ParameterAddress::Kind::Arpeggiator, id};
        engine.setValue(address.timbreId(timbre), value, false);
    }
    CEngineMORV& synth = engine.m_MORV;
    CIPolyArpeggiator* arp = synth.arpeggiatorOf(synth.rrprog + timbre);
    if (!arp) return;
    arp->reset();
    arp->iLength = static_cast<int16_t>(pattern.steps);
    for (int i = 0; i < pattern.steps; ++i) {
        // A lane left out reads as 0 at each step: no tie, no accent, no transposition, every held
        // key, no octave shift.
        const auto at = [&](const std::vector<float>& lane) { return lane.empty() ? 0.0f : lane[i]; };
        arp->baTie[i] = at(pattern.ties) > 0.5f;
        arp->baAccent[i] = at(pattern.accents) > 0.5f;
        arp->iaTranspose[i] = static_cast<int16_t>(at(pattern.transpose));
        arp->iaOrder[i] = static_cast<int16_t>(at(pattern.order));
        arp->iaOctave[i] = static_cast<int16_t>(at(pattern.octave));
    }
    // Clearing the field and copying at most its size less one keeps the name zero-terminated; a
    // longer name is cut.
    std::memset(arp->m_sArpeggioName, 0, sizeof arp->m_sArpeggioName);
    std::memcpy(arp->m_sArpeggioName, pattern.name.data(),
                std::min(pattern.name.size(), sizeof arp->m_sArpeggioName - 1));
}

}  // namespace morv::content
