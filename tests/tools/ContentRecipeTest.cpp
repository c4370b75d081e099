// The recipe side of the factory content tool: its text format, the readable parameter names
// taken from the synth's labels, values given as the editor's texts, arpeggio lanes and the
// wavetable synthesis.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "dsp/CIEffect.h"
#include "engine/iEngine.h"
#include "tests/dsp/FrequencyAnalysis.h"
#include "tools/content/ArpeggioRecipe.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/RecipeText.h"
#include "tools/content/SoundRecipe.h"
#include "tools/content/ValueResolver.h"
#include "tools/content/WavetableRecipe.h"

using namespace morv::content;

namespace {

// An error's message, or "" when `f` did not throw.
template <typename F>
std::string errorOf(F&& f) {
    // Only RecipeError is caught, so an exception of another type leaves the helper and fails the
    // test instead of passing for a recipe mistake. An error with an empty message could not be
    // told from no error, so callers compare with "" to ask whether anything was thrown.
    try {
        f();
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

// The order of the fields matters, since members are built as declared: names reads the engine,
// and recipe is built from names, values and arpeggios. Each test gets a new fixture, so settings
// made on the engine never carry over from one test to the next.
class Recipes : public ::testing::Test {
  protected:
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    ParameterNames names{*engine};
    ValueResolver values;
    // No test fills this map, so any arpeggio a sound recipe asks for is unknown here; the
    // "Nowhere" case relies on that.
    std::map<std::string, ArpeggioPattern> arpeggios;
    SoundRecipe recipe{names, values, arpeggios};

    // The name given to the parser is the one errors begin with, so the expected messages further
    // down start with "Test.recipe:".
    void build(const std::string& text) { recipe.build(*engine, parseRecipeText(text, "Test.recipe")); }
};

}  // namespace

TEST(RecipeText, SettingsCommentsAndErrorsWithTheirLine) {
    const auto lines = parseRecipeText("# a comment\n\nA.osc1.wave = SQUARE\n  B.amp.volume=0.4  \n", "x");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].name, "A.osc1.wave");
    EXPECT_EQ(lines[0].value, "SQUARE");
    EXPECT_EQ(lines[0].line, 3);
    EXPECT_EQ(lines[1].name, "B.amp.volume");
    EXPECT_EQ(lines[1].value, "0.4");

    // A " # " after a setting is a comment; a program number is not.
    const auto named = parseRecipeText("A.arpeggio = Bass #002  # the line\nB.x = 1 #\n", "y");
    // In "#002" a digit follows the hash directly, so it stays in the value; the later hash has a
    // space on both sides and starts the comment.
    EXPECT_EQ(named[0].value, "Bass #002");
    // This hash is the last character of its line, with no space after it, and is still cut off.
    EXPECT_EQ(named[1].value, "1");

    // rfind with position 0 can match only at the very start, so a result of 0 means the message
    // begins with the file and line; its wording is left open.
    EXPECT_EQ(errorOf([] {
                  parseRecipeText("mode = layer\nno equals sign\n", "Pad.recipe");
              }).rfind("Pad.recipe:2: ", 0),
              0u);
    EXPECT_NE(errorOf([] { parseRecipeText(" = 1\n", "x"); }), "");
}

TEST(RecipeText, NumbersAndSlugs) {
    struct Case {
        const char* text;
        bool number;
        float value;
    };
    // The whole text has to be a plain decimal number. Reading just the front of "1/16" would give
    // 1, and strtof by itself would take "nan", "inf" and "0x10".
    const Case cases[] = {{"0.25", true, 0.25f}, {"-12", true, -12.0f}, {"1e-3", true, 0.001f},
                          {"1/16", false, 0},    {"+0 dB", false, 0},   {"nan", false, 0},
                          {"inf", false, 0},     {"0x10", false, 0},    {"", false, 0}};
    for (const Case& c : cases) {
        // No case expects -1, so a parser that returns true without storing a value is noticed.
        float v = -1.0f;
        EXPECT_EQ(parseNumber(c.text, v), c.number) << c.text;
        if (c.number) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(slugOf("ADSR 1 Attack"), "adsr_1_attack");
    // Leading characters that are not letters or digits vanish instead of leaving an underscore in
    // front.
    EXPECT_EQ(slugOf("# Voices"), "voices");
    // The arrow takes three bytes in UTF-8 and still becomes a single underscore.
    EXPECT_EQ(slugOf("MORPH A\u21D4B"), "morph_a_b");
}

TEST_F(Recipes, NamesComeFromTheLabelsAndAreUnique) {
    // The streamed message is evaluated only when the expectation fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(names.clashes().empty()) << names.clashes().front();
    struct Case {
        const char* name;
        int id;
    };
    // Label-derived names, each below its module, and the ones named by hand.
    const Case synth[] = {{"filter1.cutoff", 16}, {"filter2.reson", 33},    {"osc2.fm_idx", 4},
                          {"adsr1.attack", 186},  {"adsr4.release", 210},   {"lfo3.rate", 223},
                          {"lfo1.level", 214},    {"voice.voices", 344},    {"wt2.tbl_pos", 2442},
                          {"osc1.wave", 155},     {"amp.input", 255},       {"mx45.amount", 2545},
                          {"mx23.source", 2723},  {"mosc.lpg_colour", 2406}};
    for (const Case& c : synth) {
        const ParameterAddress* a = names.find(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->kind, ParameterAddress::Kind::Synth) << c.name;
        EXPECT_EQ(a->editedId, c.id) << c.name;
        // A synth parameter keeps its edited id in both timbres; the module part of the full id
        // selects the timbre.
        EXPECT_EQ(a->timbreId(1), CIModule::makeId(CEngine::kModuleTimbreB, 0, c.id)) << c.name;
    }
    const ParameterAddress* room = names.find("fx.reverb.room_size");
    ASSERT_NE(room, nullptr);
    EXPECT_EQ(room->timbreId(0), CIModule::makeId(CEngine::kModuleEffectsA, CIEffect::kSubReverb, 3));
    const ParameterAddress* mode = names.find("arp.mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->timbreId(1), CIModule::makeId(CEngine::kModuleTimbreB, 13, 1));
    EXPECT_EQ(names.find("filter1.nothing"), nullptr);
}

TEST_F(Recipes, ValuesMayBeTheEditorsTexts) {
    struct Case {
        const char* name;
        const char* text;
        float value;
    };
    // Results are the values the engine stores, not the numbers shown: "+0 dB" is 0.5 on the
    // volume's range and "Down" is 0.25, while a wave or filter type is a whole index.
    const Case cases[] = {{"osc1.wave", "SQUARE", 2.0f},       {"osc1.wave", "vocal a", 19.0f},
                          {"filter1.type", "24dB LP I", 0.0f}, {"filter1.type", "6dB HP", 8.0f},
                          {"mx23.source", "ADSR 2", 6.0f},     {"amp.input", "MIXER", 7.0f},
                          {"lfo1.wave", "S&H", 5.0f},          {"amp.volume", "+0 dB", 0.5f},
                          {"arp.mode", "Down", 0.25f},         {"fx.reverb.on", "on", 1.0f}};
    for (const Case& c : cases) {
        const RecipeLine line{"x", 1, c.name, c.text};
        EXPECT_FLOAT_EQ(values.resolve(*engine, 1, *names.find(c.name), line), c.value)
            << c.name << " = " << c.text;
    }
    // A text that depends on another setting is looked up in the sound as it stands.
    engine->setValue(names.find("lfo1.mode")->timbreId(0), 1.0f, false);  // "Tempo"
    const RecipeLine quarter{"x", 1, "lfo1.rate", "1/4"};
    const float rate = values.resolve(*engine, 0, *names.find("lfo1.rate"), quarter);
    // The text below is read back from the engine, so the resolved rate has to be stored first.
    engine->setValue(names.find("lfo1.rate")->timbreId(0), rate, false);
    // The engine pads its text with spaces, yet the recipe's bare "1/4" has to find it.
    EXPECT_STREQ(engine->getTimbreValueText(0, 215), "1/4    ");

    const RecipeLine wrong{"Lead.recipe", 7, "osc1.wave", "KAZOO"};
    EXPECT_EQ(errorOf([&] { values.resolve(*engine, 0, *names.find("osc1.wave"), wrong); }),
              "Lead.recipe:7: \"KAZOO\" is not a value of \"osc1.wave\"");
}

TEST_F(Recipes, ASoundSetsItsTimbresModeAndTempo) {
    build(
        "mode = layer\ntempo = 98\nA.osc1.wave = SQUARE\nB.filter1.cutoff = 0.25\nAB.amp.volume = 0.45\n"
        "A.wavetable1 = Analog/ARP 2600 saw.wav\n");
    CEngineMORV& synth = engine->m_MORV;
    EXPECT_EQ(synth.timbralMode, 1);
    EXPECT_FLOAT_EQ(engine->m_Clock.m_fTempo, 98.0f);
    EXPECT_EQ(synth.getTimbreValue(0, 155), 2.0f);
    // The "A." prefix leaves timbre B at its initial wave, just as "B." below leaves A's cutoff at
    // 0.5; "AB." sets both.
    EXPECT_EQ(synth.getTimbreValue(1, 155), 0.0f);
    EXPECT_FLOAT_EQ(synth.getTimbreValue(1, 16), 0.25f);
    EXPECT_FLOAT_EQ(synth.getTimbreValue(0, 16), 0.5f);
    EXPECT_FLOAT_EQ(synth.getTimbreValue(0, 20), 0.45f);
    EXPECT_FLOAT_EQ(synth.getTimbreValue(1, 20), 0.45f);
    EXPECT_EQ(engine->wavetablePath[0][0], "Analog/ARP 2600 saw.wav");
    EXPECT_EQ(recipe.wavetables().size(), 1u);

    // The next sound starts from the initial one again.
    build("");
    EXPECT_EQ(synth.timbralMode, 0);
    EXPECT_EQ(synth.getTimbreValue(0, 155), 0.0f);
    EXPECT_TRUE(engine->wavetablePath[0][0].empty());
}

TEST_F(Recipes, MistakesNameTheirFileAndLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"A.osc1.wav = SQUARE\n", "Test.recipe:1: unknown parameter \"A.osc1.wav\""},
        {"\nosc1.wave = SQUARE\n",
         "Test.recipe:2: unknown setting \"osc1.wave\" (timbre settings start with A., B. or AB.)"},
        {"mode = split\n", "Test.recipe:1: mode is single, layer or morph, not \"split\""},
        {"tempo = 900\n", "Test.recipe:1: tempo is a number of BPM from 20 to 280"},
        {"A.arpeggio = Nowhere\n", "Test.recipe:1: no factory arpeggio is named \"Nowhere\""},
        {"A.wavetable1 = ../../etc/passwd\n",
         "Test.recipe:1: a wavetable is a path inside the wavetables folder"},
        {"A.amp.volume =\n", "Test.recipe:1: \"A.amp.volume\" needs a value"},
    };
    // Messages are compared whole, so a change of wording in the tool needs the same change in
    // this table.
    for (const Case& c : cases) EXPECT_EQ(errorOf([&] { build(c.text); }), c.error) << c.text;
}

TEST_F(Recipes, ArpeggioLanesReachTheArpeggiator) {
    // Each lane has one entry a step, four here. In transpose "r" is a rest; in accents "x" is on
    // and "." is off.
    const auto lines = parseRecipeText(
        "mode = Down\nclock = 1/8\nsteps = 4\ntranspose = 0 r 7 12\naccents = x . . x\noctave = 0 0 1 -1\n",
        "a");
    const ArpeggioPattern pattern = readArpeggioRecipe("Test", lines, names, values, *engine);
    applyArpeggio(pattern, *engine, 1);
    // The offset from rrprog must match the timbre given to applyArpeggio, here 1, or the test
    // reads the other timbre's arpeggiator.
    CIPolyArpeggiator& arp = *engine->m_MORV.arpeggiatorOf(engine->m_MORV.rrprog + 1);
    EXPECT_EQ(arp.iLength, 4);
    EXPECT_EQ(arp.iaTranspose[1], CIPolyArpeggiator::kRest);
    EXPECT_EQ(arp.iaTranspose[3], 12);
    EXPECT_TRUE(arp.baAccent[0]);
    EXPECT_FALSE(arp.baAccent[1]);
    EXPECT_EQ(arp.iaOctave[3], -1);
    EXPECT_STREQ(arp.getValueText(0xD001), "Down");
    EXPECT_STREQ(arp.m_sArpeggioName, "Test");

    // Among these are three transpose entries for four steps, too many steps, and an octave out of
    // range in a lane whose length does fit.
    const char* broken[] = {"steps = 4\ntranspose = 0 1 2\n", "steps = 40\n", "octave = 9\nsteps = 1\n",
                            "transpose = 0 x\n", "swing = 3\n"};
    for (const char* text : broken)
        EXPECT_NE(
            errorOf([&] { readArpeggioRecipe("B", parseRecipeText(text, "b"), names, values, *engine); }), "")
            << text;
}

TEST(WavetableRecipes, HarmonicsMorphAndCycleLength) {
    // Keys are positions from 0 to 1 across the table, not wave numbers: with three waves, wave 0
    // is the saw, wave 1 lies at 0.5 between the keys and wave 2 is the sine.
    const auto lines = parseRecipeText("waves = 3\nkey 0 = saw\nkey 1 = sine\n", "w");
    const WavetableRecipe recipe = readWavetableRecipe(lines, "Basic/Test.wav");
    EXPECT_EQ(recipe.cycle, 2048u);
    const std::vector<float> samples = synthesiseWavetable(recipe);
    ASSERT_EQ(samples.size(), 3u * 2048u);

    const auto levels = [&](unsigned wave) {
        // Wave 1, for example, covers samples 2048 to 4095.
        std::vector<double> cycle(samples.begin() + wave * 2048, samples.begin() + (wave + 1) * 2048);
        return spectrum::harmonics(cycle);
    };
    const auto saw = levels(0), middle = levels(1), sine = levels(2);
    // Harmonic n of a saw has 1/n of the fundamental's level. Dividing by the fundamental makes
    // the check independent of the table's overall level.
    EXPECT_NEAR(saw[2] / saw[1], 0.5, 1e-3);
    EXPECT_NEAR(saw[5] / saw[1], 0.2, 1e-3);
    EXPECT_LT(sine[2] / sine[1], 1e-3);
    // Half way, the upper harmonics stand at half the saw's share.
    EXPECT_NEAR(middle[3] / middle[1], (0.5 / 3.0) / 1.0, 1e-3);
    // The peak is held to 0.9, with a little room for rounding. ASSERT stops at the first sample
    // beyond it instead of reporting thousands.
    for (float s : samples) ASSERT_LE(std::fabs(s), 0.9001f);

    // The folder name sets the cycle length; "Basic" above names none and gets 2048.
    EXPECT_EQ(readWavetableRecipe(lines, "table1024/Organ.wav").cycle, 1024u);
    // 100 is not a power of two, so the cycle becomes 64, the nearest one below it.
    EXPECT_EQ(readWavetableRecipe(lines, "table100/Small.wav").cycle, 64u);
    // Refused in turn are a table without any key, an unknown shape and a key position past 1.
    EXPECT_NE(errorOf([] { readWavetableRecipe(parseRecipeText("waves = 2\n", "w"), "a.wav"); }), "");
    EXPECT_NE(errorOf([] { readWavetableRecipe(parseRecipeText("key 0 = kazoo\n", "w"), "a.wav"); }), "");
    EXPECT_NE(errorOf([] { readWavetableRecipe(parseRecipeText("key 2 = sine\n", "w"), "a.wav"); }), "");
}
