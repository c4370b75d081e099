// A value the content tool picks for a recipe must be one a sound file keeps: otherwise the
// factory sound plays one way while it is built and another once the library loads it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/iEngine.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/RecipeText.h"
#include "tools/content/ValueResolver.h"

using namespace morv::content;

namespace {

struct Resolver {
    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    ParameterNames names{*engine};
    ValueResolver values;

    float resolve(const char* name, const char* text) {
        return values.resolve(*engine, 0, *names.find(name), RecipeLine{"Gate.recipe", 3, name, text});
    }
};

std::string errorOf(Resolver& r, const char* name, const char* text) {
    try {
        r.resolve(name, text);
    } catch (const RecipeError& e) {
        return e.what();
    }
    return "";
}

// A tempo-synced rate of 2 shows "1/16" only through the note-length fallback; a file holds it
// as 1, which is "4/1-".
TEST(ValueResolverRange, TextsOfContinuousValuesResolveWithinWhatAFileKeeps) {
    Resolver r;
    r.engine->setValue(r.names.find("lfo4.mode")->timbreId(0), 1.0f, false);  // "Tempo"
    const float rate = r.resolve("lfo4.rate", "1/16");
    EXPECT_GE(rate, 0.0f);
    EXPECT_LE(rate, 1.0f);
    r.engine->setValue(r.names.find("lfo4.rate")->timbreId(0), rate, false);
    EXPECT_STREQ(r.engine->getTimbreValueText(0, 227), "1/16   ");
    // Selections stored as whole numbers still resolve to them.
    EXPECT_EQ(r.resolve("osc1.wave", "SQUARE"), 2.0f);
}

TEST(ValueResolverRange, NumbersOutsideWhatAFileKeepsAreMistakes) {
    Resolver r;
    EXPECT_EQ(errorOf(r, "lfo4.rate", "2"), "Gate.recipe:3: \"lfo4.rate\" takes a value from 0 to 1");
    EXPECT_EQ(errorOf(r, "lfo4.rate", "0.25"), "");
    EXPECT_EQ(errorOf(r, "osc1.wave", "19"), "");
}

}  // namespace
