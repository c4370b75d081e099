/*
 * Builds the table that maps recipe names such as "osc1.wave" or "fx.delay.on" to the engine's
 * parameter ids. The constructor fills it in three passes, for synth, effects and arpeggiator,
 * taking a name from the tables here or from the engine's own label for the id. Names that
 * collide, and synth ids without a label, are collected as clashes for the caller to check before
 * using the table. The stored ids address the edited timbre; timbreId moves one to a given timbre
 * when a value is to be set there.
 */
#include "tools/content/ParameterNames.h"

#include <cctype>
#include <iterator>

#include "dsp/CIEffect.h"
#include "engine/CIModule.h"
#include "engine/CModMatrix.h"
#include "engine/iEngine.h"
#include "tools/content/RecipeText.h"

namespace morv::content {

namespace {

constexpr int kArpSub = 13;
// Slot i has its amount at 2500 + i and its source at 2700 + i, so the two ranges stay apart for
// up to 200 slots.
constexpr int kMatrixAmountId = 2500;
constexpr int kMatrixSourceId = 2700;

// A synth id of a module. `name` is null where the id's own label names it.
struct NamedId {
    const char* module;
    int id;
    const char* name;
};

// clang-format off
constexpr NamedId kSynthIds[] = {
    {"voice", 148, nullptr}, {"voice", 149, nullptr}, {"voice", 146, nullptr}, {"voice", 145, nullptr},
    {"voice", 267, "porta_mode"}, {"voice", 268, "porta_type"}, {"voice", 260, "key_sync"},
    {"voice", 344, nullptr}, {"voice", 340, "unison"}, {"voice", 341, nullptr}, {"voice", 2311, nullptr},
    {"voice", 338, nullptr}, {"voice", 272, "sample_divide"},

    {"osc1", 1, nullptr}, {"osc1", 2, "fm_idx"}, {"osc1", 151, "keytrack"}, {"osc1", 152, "pitch_mode"},
    {"osc1", 153, nullptr}, {"osc1", 154, nullptr}, {"osc1", 155, "wave"}, {"osc1", 156, "phase_type"},
    {"osc1", 261, nullptr}, {"osc1", 262, "ratio_fine"}, {"osc1", 356, "x6_mode"}, {"osc1", 357, nullptr},

    {"osc2", 3, nullptr}, {"osc2", 4, nullptr}, {"osc2", 159, "keytrack"}, {"osc2", 160, "pitch_mode"},
    {"osc2", 161, nullptr}, {"osc2", 162, nullptr}, {"osc2", 163, "wave"}, {"osc2", 164, "phase_type"},
    {"osc2", 166, "sync"}, {"osc2", 263, nullptr}, {"osc2", 264, "ratio_fine"}, {"osc2", 238, "fm_input"},

    {"osc3", 6, nullptr}, {"osc3", 168, "keytrack"}, {"osc3", 169, "pitch_mode"}, {"osc3", 170, nullptr},
    {"osc3", 171, nullptr}, {"osc3", 172, "wave"}, {"osc3", 173, "phase_type"}, {"osc3", 175, "sync"},
    {"osc3", 265, nullptr}, {"osc3", 266, "ratio_fine"}, {"osc3", 239, "fm_input"},

    {"mixer", 7, nullptr}, {"mixer", 8, nullptr}, {"mixer", 9, nullptr}, {"mixer", 10, nullptr},
    {"mixer", 11, nullptr}, {"mixer", 242, "input_1"}, {"mixer", 243, "input_2"}, {"mixer", 244, "input_3"},
    {"mixer", 245, "input_4"}, {"mixer", 246, "input_5"},

    {"ringmod", 240, "input_1"}, {"ringmod", 241, "input_2"}, {"ringmod", 345, "mode"},

    // The shaper's level is labelled "INPUT"; its input selection takes that name instead.
    {"shaper", 15, "level"}, {"shaper", 182, "table"}, {"shaper", 355, "mode"}, {"shaper", 248, "input"},

    {"karplus", 12, nullptr}, {"karplus", 13, nullptr}, {"karplus", 14, nullptr}, {"karplus", 59, nullptr},
    {"karplus", 177, "keytrack"}, {"karplus", 178, "pitch_mode"}, {"karplus", 179, "drum"},
    {"karplus", 180, nullptr}, {"karplus", 181, nullptr}, {"karplus", 2300, "damper"},
    {"karplus", 2301, "triple"}, {"karplus", 253, "input"}, {"karplus", 254, "loop_input"},

    // The shift control's label follows the filter type ("SHIFT" or "GRIT").
    {"filter1", 16, nullptr}, {"filter1", 17, nullptr}, {"filter1", 18, nullptr}, {"filter1", 19, "shift"},
    {"filter1", 229, "type"}, {"filter1", 230, nullptr}, {"filter1", 250, "input"},
    {"filter2", 32, nullptr}, {"filter2", 33, nullptr}, {"filter2", 34, nullptr}, {"filter2", 35, "shift"},
    {"filter2", 233, "type"}, {"filter2", 234, nullptr}, {"filter2", 257, "input"},

    {"formant", 22, nullptr}, {"formant", 23, nullptr}, {"formant", 24, nullptr}, {"formant", 25, nullptr},
    {"formant", 26, nullptr}, {"formant", 27, nullptr}, {"formant", 28, nullptr}, {"formant", 29, nullptr},
    {"formant", 30, nullptr}, {"formant", 31, nullptr}, {"formant", 327, "type"}, {"formant", 256, "input"},

    {"vocal", 361, nullptr}, {"vocal", 362, nullptr}, {"vocal", 363, nullptr}, {"vocal", 364, "type_1"},
    {"vocal", 365, "type_2"}, {"vocal", 237, "input"},

    {"amp", 20, nullptr}, {"amp", 21, nullptr}, {"amp", 60, nullptr}, {"amp", 62, nullptr},
    {"amp", 271, "limiter"}, {"amp", 255, "input"}, {"amp", 339, "blend_input"}, {"amp", 384, "left_input"},
    {"amp", 385, "right_input"},

    {"spectral", 323, "keytrack"}, {"spectral", 324, nullptr}, {"spectral", 63, nullptr},
    {"spectral", 58, nullptr}, {"spectral", 61, nullptr}, {"spectral", 64, nullptr},
    {"spectral", 329, nullptr}, {"spectral", 326, "pm_type"}, {"spectral", 330, "wave_a"},
    {"spectral", 331, "f_raster"}, {"spectral", 342, "wave_b"}, {"spectral", 343, "pm_sync"},

    {"mosc", 2400, nullptr}, {"mosc", 2401, nullptr}, {"mosc", 2402, nullptr}, {"mosc", 2403, nullptr},
    {"mosc", 2404, nullptr}, {"mosc", 2405, nullptr}, {"mosc", 2406, nullptr}, {"mosc", 2407, nullptr},
    {"mosc", 2408, nullptr}, {"mosc", 2409, nullptr}, {"mosc", 2410, "engine_source"},
    {"mosc", 2411, "timbre_source"}, {"mosc", 2412, "fm_source"}, {"mosc", 2413, "morph_source"},
    {"mosc", 2414, "harmonics_source"}, {"mosc", 2415, "trigger_source"}, {"mosc", 2416, "level_source"},
    {"mosc", 2417, "cv_source"},
};
// clang-format on

// The wavetable oscillators: oscillator 2 repeats oscillator 1's ids 20 higher.
constexpr NamedId kWavetableOscIds[] = {
    {"", 0, nullptr},      {"", 1, nullptr},        {"", 2, nullptr},     {"", 4, "keytrack"},
    {"", 5, "pitch_mode"}, {"", 6, nullptr},        {"", 7, nullptr},     {"", 8, "phase_type"},
    {"", 9, "sync"},       {"", 10, "fm_input"},    {"", 11, nullptr},    {"", 12, "ratio_fine"},
    {"", 13, "antialias"}, {"", 14, "interpolate"}, {"", 15, "quantize"},
};
// The ids in the table above are offsets from this base: "wt1.pitch_mode" is 2420 + 5 = 2425, and
// "wt2.pitch_mode" is 2420 + 20 + 5 = 2445.
constexpr int kWavetableOscBase = 2420;
constexpr int kWavetableOscStep = 20;

// Each LFO takes four ids in a row: lfo3 starts at 213 + 4 * 2 = 221 and ends at 224.
constexpr int kLfoBase = 213, kLfoStride = 4;
// Envelopes lie seven ids apart, so adsr2 starts at 185 + 7 = 192. Their punch values lie
// elsewhere, one id per envelope from 318, which makes adsr2's 319.
constexpr int kAdsrBase = 185, kAdsrStride = 7, kPunchBase = 318;

// "adsr1" gives "adsr_1_": the part of a label slug that repeats the module's own name.
std::string moduleSlugPrefix(const std::string& module) {
    std::string prefix;
    for (size_t i = 0; i < module.size(); ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(module[i])) != 0;
        // An underscore goes in wherever letters and digits meet, in either direction, to match
        // the way a slug separates the words of a label. A module without digits just gets the
        // closing underscore: "voice" gives "voice_".
        if (i > 0 && digit != (std::isdigit(static_cast<unsigned char>(module[i - 1])) != 0)) prefix += '_';
        prefix += module[i];
    }
    return prefix + "_";
}

std::string labelName(const std::string& module, const char* label) {
    std::string slug = slugOf(label);
    const std::string prefix = moduleSlugPrefix(module);
    // The prefix is removed only if something remains after it. For module "adsr1" a slug
    // "adsr_1_attack" becomes "attack", while "adsr_1" is shorter than the prefix and stays whole,
    // so the cut cannot produce an empty name.
    if (slug.size() > prefix.size() && slug.compare(0, prefix.size(), prefix) == 0)
        slug.erase(0, prefix.size());
    return slug;
}

// Pairs an effect's name in recipes with its sub-module number; addEffects finds the effect's
// other names by asking the engine for labels.
struct EffectModule {
    const char* name;
    int sub;
};
constexpr EffectModule kEffects[] = {
    {"distortion", CIEffect::kSubDistortion}, {"equalizer", CIEffect::kSubEqualizer},
    {"phaser", CIEffect::kSubPhaser},         {"flanger", CIEffect::kSubFlanger},
    {"delay", CIEffect::kSubDelay},           {"chorus", CIEffect::kSubChorus},
    {"reverb", CIEffect::kSubReverb},
};
// Every effect switches with value 0, which has no label; values past the last label are
// looked for up to here.
constexpr int kEffectValuesSearched = 32;
constexpr int kEditedEffects = CEngine::kModuleEffectsEdited;

}  // namespace

// Swaps the module part of the edited id and keeps its sub-module and index. Effects go to the
// effects module of the timbre, while synth and arpeggiator values share the timbre's own module.
// The timbre is simply added to the number of module A, so 0 is A and 1 the module after it; the
// range is not checked here.
int ParameterAddress::timbreId(int timbre) const {
    const int module =
        kind == Kind::Effect ? CEngine::kModuleEffectsA + timbre : CEngine::kModuleTimbreA + timbre;
    return CIModule::makeId(module, CIModule::subOf(editedId), CIModule::paramIndex(editedId));
}

ParameterNames::ParameterNames(CEngine& engine) {
    addSynth(engine);
    addEffects(engine);
    addArpeggiator(engine);
}

// The name is lowercased here but stored by add exactly as given, so a name in the tables above
// must be lower case or it can never be found. The pointer leads into the table and must not
// outlive this object. An unknown name gives null.
const ParameterAddress* ParameterNames::find(const std::string& name) const {
    const auto it = m_names.find(lowercase(name));
    return it == m_names.end() ? nullptr : &it->second;
}

void ParameterNames::add(const std::string& name, ParameterAddress address) {
    // emplace leaves an existing entry alone, so the first address keeps the name and the second
    // is only reported as a clash.
    if (!m_names.emplace(name, address).second) m_clashes.push_back(name);
}

void ParameterNames::addSynth(CEngine& engine) {
    // A fixed name wins over the engine's label. The tables give one where a label would not do,
    // for instance because it changes with the filter type.
    const auto addId = [&](const std::string& module, int id, const char* name) {
        const std::string leaf = name ? std::string(name) : labelName(module, engine.getLabelText(id));
        if (leaf.empty()) {
            // An id without a label would otherwise vanish from the table unnoticed. Recording it
            // among the clashes, as in "voice.<id 148 has no label>", makes buildContent stop on
            // it.
            m_clashes.push_back(module + ".<id " + std::to_string(id) + " has no label>");
            return;
        }
        add(module + "." + leaf, {ParameterAddress::Kind::Synth, id});
    };
    for (const NamedId& n : kSynthIds) addId(n.module, n.id, n.name);
    for (int w = 0; w < 2; ++w) {
        const std::string module = "wt" + std::to_string(w + 1);
        for (const NamedId& n : kWavetableOscIds)
            addId(module, kWavetableOscBase + kWavetableOscStep * w + n.id, n.name);
    }
    // One round names LFO n + 1 and envelope n + 1 together, as there are four of each.
    for (int n = 0; n < 4; ++n) {
        const std::string lfo = "lfo" + std::to_string(n + 1);
        const int base = kLfoBase + kLfoStride * n;
        addId(lfo, base, "wave");
        addId(lfo, base + 1, nullptr);
        addId(lfo, base + 2, nullptr);
        addId(lfo, base + 3, "mode");

        const std::string adsr = "adsr" + std::to_string(n + 1);
        const int a = kAdsrBase + kAdsrStride * n;
        // Offsets 0 to 4 are named by their labels and offset 6 is the trigger; offset 5 gets no
        // name, so recipes cannot reach it.
        for (int k = 0; k < 5; ++k) addId(adsr, a + k, nullptr);
        addId(adsr, a + 6, "trigger");
        addId(adsr, kPunchBase + n, "punch");
    }
    // Matrix slots by number: their labels name the destination, which several slots share.
    for (int i = 0; i < CModMatrix::kSlots; ++i) {
        // Slots count from 0, unlike the oscillators, LFOs and envelopes: "mx0" has its amount at
        // 2500 and its source at 2700.
        const std::string slot = "mx" + std::to_string(i);
        add(slot + ".amount", {ParameterAddress::Kind::Synth, kMatrixAmountId + i});
        add(slot + ".source", {ParameterAddress::Kind::Synth, kMatrixSourceId + i});
    }
}

void ParameterNames::addEffects(CEngine& engine) {
    // Ids are made for the edited effects module, where the labels are read as well; timbreId
    // later replaces that module.
    const auto hostId = [](int sub, int index) { return CIModule::makeId(kEditedEffects, sub, index); };
    const ParameterAddress::Kind kind = ParameterAddress::Kind::Effect;
    // The host's own values: its "FX" control is the dry/wet mix.
    add("fx." + slugOf(engine.getLabelText(hostId(CIEffect::kSubHost, CIEffect::kInputLevel))),
        {kind, hostId(CIEffect::kSubHost, CIEffect::kInputLevel)});
    add("fx." + slugOf(engine.getLabelText(hostId(CIEffect::kSubHost, CIEffect::kOutputGain))),
        {kind, hostId(CIEffect::kSubHost, CIEffect::kOutputGain)});
    add("fx.mix", {kind, hostId(CIEffect::kSubHost, CIEffect::kDryWet)});
    add("fx.on", {kind, hostId(CIEffect::kSubHost, CIEffect::kOnOff)});
    for (int position = 0; position < CIEffect::kSlots; ++position)
        add("fx.position" + std::to_string(position), {kind, hostId(CIEffect::kSubOrder, position)});

    for (const EffectModule& effect : kEffects) {
        const std::string module = std::string("fx.") + effect.name + ".";
        // Index 0 is named by hand because it has no label, and the search below therefore starts
        // at 1.
        add(module + "on", {kind, hostId(effect.sub, 0)});
        // Tries indexes 1 to 31 and passes over those without a label, which are not counted as
        // clashes here as they are in addSynth. Two equal labels within one effect would still
        // clash.
        for (int index = 1; index < kEffectValuesSearched; ++index) {
            const std::string label = slugOf(engine.getLabelText(hostId(effect.sub, index)));
            if (!label.empty()) add(module + label, {kind, hostId(effect.sub, index)});
        }
    }
    // Gives distortion's index 1 a fixed name. If the loop above found a label for it, both names
    // lead to the same id; a label that itself reads "type" would be reported as a clash.
    add("fx.distortion.type", {kind, hostId(CIEffect::kSubDistortion, 1)});
}

void ParameterNames::addArpeggiator(CEngine& engine) {
    const ParameterAddress::Kind kind = ParameterAddress::Kind::Arpeggiator;
    // Module 0 is a placeholder for the edited timbre: timbreId keeps just the sub-module and
    // index.
    const auto arpId = [](int index) { return CIModule::makeId(0, kArpSub, index); };
    // Value 0 ("Arp") switches it: Off, On or Hold; value 7 (unlabelled) is the key velocity.
    add("arp.state", {kind, arpId(0)});
    // Indexes 1 to 6 take their names from the engine, without a leading "arp_" where the label
    // repeats it. These are the names an arpeggio recipe writes without "arp.", which
    // readArpeggioRecipe puts in front.
    for (int index = 1; index < 7; ++index)
        add("arp." + labelName("arp", engine.getLabelText(arpId(index))), {kind, arpId(index)});
    add("arp.key_velocity", {kind, arpId(7)});
}

}  // namespace morv::content
