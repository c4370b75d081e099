/*
 * Builds a sound in an engine by resetting it and then applying the recipe lines in order, so a
 * later line can overwrite an earlier one. A line either sets something for the whole sound or
 * starts with a timbre prefix, which is cut off before the rest is looked up. The name table, the
 * value resolver and the arpeggios are held by reference and must outlive the recipe. A bad line
 * throws midway and leaves the engine with the lines before it applied.
 */
#include "tools/content/SoundRecipe.h"

#include <filesystem>

#include "engine/iEngine.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/ValueResolver.h"

namespace morv::content {

namespace {

// The timbral modes a sound can store. Mode 2 is read back as the morph (3) by every
// loader, so it is not offered.
struct TimbralMode {
    const char* name;
    int mode;
};
constexpr TimbralMode kModes[] = {{"single", 0}, {"layer", 1}, {"morph", 3}};

constexpr float kDefaultTempo = 120.0f;
// "Envelope Times": every factory sound starts from the neutral setting, as the initial sound
// has it (a stored 0 would read back as every envelope 17 times faster).
constexpr int kEnvelopeTimesId = 338;
constexpr float kNeutralEnvelopeTimes = 0.5f;
constexpr float kSlowestTempo = 20.0f;
constexpr float kFastestTempo = 280.0f;

struct TimbrePrefix {
    const char* prefix;
    int first;
    int last;
};
// `first` and `last` are timbre indexes, both included. The prefixes are lowercase because names
// are lowercased before they are compared.
constexpr TimbrePrefix kPrefixes[] = {{"ab.", 0, 1}, {"a.", 0, 0}, {"b.", 1, 1}};

// A wavetable path stays inside the wavetables folder.
bool isSafeRelativePath(const std::string& path) {
    const std::filesystem::path p(path);
    if (path.empty() || p.is_absolute()) return false;
    // Compares whole path components: "Analog/../x.wav" is refused, but "a..b.wav" passes.
    for (const auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

}  // namespace

SoundRecipe::SoundRecipe(const ParameterNames& names, ValueResolver& values,
                         const std::map<std::string, ArpeggioPattern>& arpeggios)
    : m_names(names), m_values(values), m_arpeggios(arpeggios) {}

void SoundRecipe::build(CEngine& engine, const std::vector<RecipeLine>& lines) const {
    // Mutable, so that this const method can refill it; it describes the latest build only.
    m_wavetables.clear();
    CEngineMORV& synth = engine.m_MORV;
    synth.newInstrument();
    synth.currentTimbre = 0;
    synth.timbralMode = 0;
    // Set before the lines run, so that a recipe line for the same parameter still wins.
    for (int t = 0; t < 2; ++t) synth.setTimbreValue(t, kEnvelopeTimesId, kNeutralEnvelopeTimes);
    // The engine may have held another sound, whose paths would otherwise remain where this recipe
    // names none.
    for (auto& slot : engine.wavetablePath)
        for (std::string& path : slot) path.clear();
    engine.m_Clock.setTempo(kDefaultTempo);
    engine.m_Clock.setShuffle(0.0f);
    for (const RecipeLine& line : lines) applyLine(engine, line);
}

void SoundRecipe::applyLine(CEngine& engine, const RecipeLine& line) const {
    const std::string name = lowercase(line.name);
    if (name == "mode") {
        for (const TimbralMode& m : kModes) {
            if (lowercase(line.value) == m.name) {
                engine.m_MORV.timbralMode = m.mode;
                return;
            }
        }
        line.fail("mode is single, layer or morph, not \"" + line.value + "\"");
    }
    if (name == "tempo") {
        float bpm = 0.0f;
        if (!parseNumber(line.value, bpm) || bpm < kSlowestTempo || bpm > kFastestTempo)
            line.fail("tempo is a number of BPM from 20 to 280");
        engine.m_Clock.setTempo(bpm);
        return;
    }
    for (const TimbrePrefix& p : kPrefixes) {
        const std::string prefix = p.prefix;
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // An "AB." line runs once per timbre, so its value is resolved twice and its wavetable
        // path is listed twice.
        for (int t = p.first; t <= p.last; ++t) applyTimbreLine(engine, line, t, name.substr(prefix.size()));
        return;
    }
    line.fail("unknown setting \"" + line.name + "\" (timbre settings start with A., B. or AB.)");
}

void SoundRecipe::applyTimbreLine(CEngine& engine, const RecipeLine& line, int timbre,
                                  const std::string& name) const {
    if (name == "wavetable1" || name == "wavetable2") {
        if (!isSafeRelativePath(line.value)) line.fail("a wavetable is a path inside the wavetables folder");
        // The wavetable number comes first, then the timbre: "B.wavetable2" writes [1][1].
        engine.wavetablePath[name == "wavetable1" ? 0 : 1][timbre] = line.value;
        m_wavetables.push_back(line.value);
        return;
    }
    if (name == "arpeggio") {
        // The value is looked up as written, so unlike setting names its case must match.
        const auto it = m_arpeggios.find(line.value);
        if (it == m_arpeggios.end()) line.fail("no factory arpeggio is named \"" + line.value + "\"");
        applyArpeggio(it->second, engine, timbre);
        return;
    }
    const ParameterAddress* address = m_names.find(name);
    if (!address) line.fail("unknown parameter \"" + line.name + "\"");
    // Resolved against the engine as the earlier lines left it, then written to the id of this
    // timbre rather than the edited one.
    const float value = m_values.resolve(engine, timbre, *address, line);
    engine.setValue(address->timbreId(timbre), value, false);
}

}  // namespace morv::content
