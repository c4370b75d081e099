// morv-content: builds the factory content folder (instruments, arpeggios, wavetables,
// templates) from the recipes under content/. The build runs it; run it by hand to see what a
// recipe change does:
//
//   morv-content --recipes content --output build/share/morvaline/content [--report]
//
// --report renders a note of every sound and prints its level, brightness and envelope.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "platform/core/Folders.h"
#include "tools/content/ContentBuilder.h"
#include "tools/content/RecipeText.h"
#include "tools/content/SoundCheck.h"

namespace {

void printUsage(const char* program) {
    std::printf(
        "usage: %s --recipes DIR --output DIR [--report]\n"
        "Builds the Morvaline factory content from its recipes.\n\n"
        "  --recipes DIR   the recipe folder (content/ of the repository)\n"
        "  --output DIR    the content folder to write: a new or empty folder, or one this tool\n"
        "                  wrote before (replaced as a whole)\n"
        "  --report        render every sound and print its level, brightness and envelope\n",
        program);
}

// Prints one row per sound with its distance to the initial sound and to its closest neighbour. A
// small distance to either points to a sound that adds little to the set.
void report(const std::filesystem::path& output, const morv::content::ContentSummary& summary) {
    using morv::content::SoundCheck;
    // The initial sound, stored and loaded as the factory sounds are.
    auto reference = std::make_unique<CEngine>();
    reference->m_MORV.newInstrument();
    const auto initialFile = morv::sharedContainer() / "initial.morv";
    morv::content::saveSoundFile(*reference, initialFile);
    // Should the stored initial sound not render, a default SoundCheck takes its place and the
    // vs.init column is measured against that.
    const SoundCheck initial = morv::content::renderInstrumentFile(initialFile).value_or(SoundCheck{});
    std::filesystem::remove(initialFile);
    std::vector<std::pair<std::string, SoundCheck>> checks;
    for (const std::string& name : summary.instruments) {
        // A sound that does not load is named above the table and takes no part in the search for
        // neighbours.
        if (auto check = morv::content::renderInstrument(output, name)) {
            checks.emplace_back(name, *check);
        } else {
            std::printf("%-44s does not load\n", name.c_str());
        }
    }
    std::printf("%-44s %7s %7s %7s %8s %5s %6s %s\n", "sound", "peak", "rms", "attack", "centroid", "tail",
                "vs.init", "nearest");
    for (const auto& [name, check] : checks) {
        // Each sound is compared with all the others, so the work grows with the square of their
        // number. On a tie the earlier sound stays, and a lone sound has no neighbour and shows a
        // dash.
        float nearest = 1e9f;
        std::string nearestName;
        for (const auto& [other, otherCheck] : checks) {
            const float d = morv::content::fingerprintDistance(check, otherCheck);
            if (other != name && d < nearest) nearest = d, nearestName = other;
        }
        std::printf("%-44s %7.1f %7.1f %5.0fms %6.0fHz %5.2f %6.1f ", name.c_str(), check.peakDb, check.rmsDb,
                    check.attackMs, check.centroidHz, check.tailRatio,
                    morv::content::fingerprintDistance(check, initial));
        if (nearestName.empty()) {
            std::printf("    -\n");
        } else {
            std::printf("%5.1f %s\n", nearest, nearestName.c_str());
        }
    }
}

}  // namespace

// Returns 0 on success or help, 2 for a wrong command line and 1 when the scratch folder or the
// build fails.
int main(int argc, char** argv) {
    std::filesystem::path recipes, output;
    bool wantReport = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            printUsage(argv[0]);
            return 0;
        }
        if (arg == "--report") {
            // An option that needs a folder but stands last fails the i + 1 test and ends in the
            // unknown option branch. Given twice, the later folder counts.
            wantReport = true;
        } else if ((arg == "--recipes" || arg == "--output") && i + 1 < argc) {
            (arg == "--recipes" ? recipes : output) = argv[++i];
        } else {
            std::fprintf(stderr, "%s: unknown option %s (see --help)\n", argv[0], arg.c_str());
            return 2;
        }
    }
    if (recipes.empty() || output.empty()) {
        printUsage(argv[0]);
        return 2;
    }
    // Engines keep their MIDI map in the shared container: while the tool runs, that is a
    // scratch folder of its own, never the user's.
    std::string scratch = (std::filesystem::temp_directory_path() / "morv-content-XXXXXX").string();
    // mkdtemp replaces the six X in place, so it needs the string's own writable buffer;
    // afterwards scratch holds the real path.
    if (!mkdtemp(scratch.data())) {
        std::fprintf(stderr, "morv-content: no scratch folder\n");
        return 1;
    }
    // Has to happen before the first engine is made. The 1 overrides a MORVALINE_HOME that is
    // already set, but only for this process and its children.
    setenv("MORVALINE_HOME", scratch.c_str(), 1);
    // Called by hand on every way out from here on. The error code keeps a failed removal from
    // throwing, which would hide the real result.
    const auto removeScratch = [&scratch] {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    };
    try {
        setGlobalSampleRate(48000.0f);
        const auto summary = morv::content::buildContent(recipes, output);
        std::printf("factory content: %zu instruments, %zu arpeggios, %zu wavetables in %s\n",
                    summary.instruments.size(), summary.arpeggios.size(), summary.wavetables.size(),
                    output.c_str());
        // Runs while the scratch folder still exists, because the report stores its initial sound
        // in the shared container.
        if (wantReport) report(output, summary);
    } catch (const morv::content::RecipeError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        removeScratch();
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morv-content: %s\n", e.what());
        removeScratch();
        return 1;
    }
    removeScratch();
    return 0;
}
