// The content tool replaces its output folder as a whole: only a folder it wrote before, an
// empty one or a new one. A slip of the option (the recipes, a checkout, a home folder) is
// refused and leaves everything in it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/TempDir.h"
#include "tools/content/ContentBuilder.h"
#include "tools/content/RecipeText.h"

namespace fs = std::filesystem;

namespace {

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "keep me";
}

TEST(ContentOutput, ReplacesOnlyAFolderItWroteOrAnEmptyOne) {
    struct Case {
        const char* what;
        const char* output;   // below the scratch folder
        const char* present;  // a file there before the build ("" for none)
        bool built;
    };
    const Case cases[] = {
        {"a new folder", "out", "", true},
        {"an earlier build", "out", "out/instruments/Old.morv", true},
        {"the recipes themselves", "recipes", "recipes/instruments/Keep.txt", false},
        {"a folder inside the recipes", "recipes/out", "recipes/instruments/Keep.txt", false},
        {"a folder holding the recipes", ".", "recipes/instruments/Keep.txt", false},
        {"a folder with a file of someone else's", "out", "out/notes.txt", false},
        {"a file", "out", "out", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const fs::path recipes = dir.path() / "recipes";
        fs::create_directories(recipes);
        const fs::path output = dir.path() / c.output;
        const fs::path present = dir.path() / c.present;
        if (*c.present) touch(present);
        bool built = true;
        try {
            morv::content::buildContent(recipes, output);
        } catch (const morv::content::RecipeError&) {
            built = false;
        }
        EXPECT_EQ(built, c.built);
        if (c.built) {
            EXPECT_TRUE(fs::is_directory(output / "instruments"));
            if (*c.present) EXPECT_FALSE(fs::exists(present)) << "an earlier build is replaced";
        } else {
            EXPECT_TRUE(fs::exists(present)) << "a refused output keeps what it held";
        }
    }
}

}  // namespace
