/*
 * Empties the output folder and rebuilds it from the recipes, with one engine shared by arpeggios
 * and sounds. The order matters: wavetables are written first because each sound is checked
 * against the files on disk, and arpeggios are read before the sounds because SoundRecipe takes
 * the finished patterns by name. A ContentSummary passes through the steps and collects what was
 * written. An error leaves as an exception, so a failed build can leave a partly filled output.
 */
#include "tools/content/ContentBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>

#include "engine/iEngine.h"
#include "library/ArpeggioFile.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/EngineLibraryHost.h"
#include "library/TaggedFileSave.h"
#include "tools/content/ArpeggioRecipe.h"
#include "tools/content/ParameterNames.h"
#include "tools/content/RecipeText.h"
#include "tools/content/SoundRecipe.h"
#include "tools/content/ValueResolver.h"
#include "tools/content/WavetableRecipe.h"

namespace morv::content {

namespace fs = std::filesystem;

namespace {

// The library saves into the shared container: while the content is built, the container is
// the output folder, whose folders carry the same names.
class ContainerOverride {
  public:
    // The environment belongs to the whole process, so the old value is copied before it is
    // overwritten and put back on destruction, also when a recipe throws.
    explicit ContainerOverride(const fs::path& folder) {
        if (const char* old = std::getenv("MORVALINE_HOME")) m_old = old;
        setenv("MORVALINE_HOME", folder.c_str(), 1);
    }
    ~ContainerOverride() {
        if (m_old) {
            setenv("MORVALINE_HOME", m_old->c_str(), 1);
        } else {
            unsetenv("MORVALINE_HOME");
        }
    }

  private:
    // Empty when the variable was not set at all, which the destructor restores by unsetting it; a
    // variable set to an empty text is kept as such.
    std::optional<std::string> m_old;
};

std::string withoutExtension(const fs::path& relative) {
    fs::path p = relative;
    p.replace_extension();
    return p.generic_string();
}

void buildWavetables(const fs::path& source, const fs::path& target, ContentSummary& summary) {
    for (const fs::path& file : recipeFiles(source, ".wavetable")) {
        fs::path relative = fs::relative(file, source);
        relative.replace_extension(".wav");
        const WavetableRecipe recipe = readWavetableRecipe(readRecipeFile(file), relative);
        fs::create_directories((target / relative).parent_path());
        writeWavetable(target / relative, synthesiseWavetable(recipe));
        summary.wavetables.push_back(relative.generic_string());
    }
}

std::map<std::string, ArpeggioPattern> buildArpeggios(const fs::path& source, const fs::path& target,
                                                      CEngine& engine, const ParameterNames& names,
                                                      ValueResolver& values, ContentSummary& summary) {
    std::map<std::string, ArpeggioPattern> patterns;
    for (const fs::path& file : recipeFiles(source, ".arpeggio")) {
        const std::string name = withoutExtension(fs::relative(file, source));
        // A file in a subfolder gives a name with a slash, such as "up/Fast", and is refused.
        if (name.find('/') != std::string::npos)
            throw RecipeError(file.string() + ": arpeggios lie directly in their folder");
        ArpeggioPattern pattern = readArpeggioRecipe(name, readRecipeFile(file), names, values, engine);
        // The recipe sets just the values it names, so each pattern is applied to a new instrument
        // rather than on top of the one before.
        engine.m_MORV.newInstrument();
        applyArpeggio(pattern, engine, 0);
        CIPolyArpeggiator* arp = engine.m_MORV.arpeggiatorOf(engine.m_MORV.rrprog);
        const fs::path out = target / (name + ".arp");
        if (!arp || !morv::saveTaggedFile(out, [arp](CUFile& f) { return morv::saveArpeggio(*arp, f); }))
            throw RecipeError(out.string() + ": cannot be written");
        summary.arpeggios.push_back(name);
        patterns.emplace(name, std::move(pattern));
    }
    return patterns;
}

void buildInstruments(const fs::path& source, CEngine& engine, const SoundRecipe& recipe,
                      const fs::path& wavetables, ContentSummary& summary) {
    CEngineLibraryHost host(engine);
    CInstrumentLibrary library(host);
    host.setInstrumentLibrary(&library);
    for (const fs::path& file : recipeFiles(source, ".recipe")) {
        const fs::path relative = fs::relative(file, source);
        const std::string name = relative.stem().string();
        // For "Bass/Deep/Sub.recipe" the folder is "Bass/Deep/" and the name "Sub". The trailing
        // slash lets the two be joined as they are; a recipe at the top has an empty folder.
        const std::string folder =
            relative.has_parent_path() ? relative.parent_path().generic_string() + "/" : "";
        recipe.build(engine, readRecipeFile(file));
        // Checked before saving, so a sound that names a missing table stops the build instead of
        // being stored.
        for (const std::string& table : recipe.wavetables()) {
            if (!fs::is_regular_file(wavetables / table))
                throw RecipeError(file.string() + ": no factory wavetable \"" + table + "\"");
        }
        library.presetFolder = library.presetFolderB = folder;
        library.presetNameB = library.presetPrintNameB = name;
        if (!library.saveInstrument(name))
            throw RecipeError(file.string() + ": the sound could not be saved");
        summary.instruments.push_back(folder + name);
    }
}

// The folders a content folder holds: all this tool writes there, and all it replaces.
constexpr const char* kContentFolders[] = {"instruments", "arpeggios", "wavetables", "templates"};

// Compares whole path elements, not characters: "/a/b/c" is within "/a/b", "/a/bc" is not. A path
// counts as within itself.
bool within(const fs::path& inner, const fs::path& outer) {
    const auto [end, rest] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
    return end == outer.end();
}

// The output is replaced as a whole, so it must be a folder this tool wrote (or an empty or
// new one): a slip of the option (the recipes, the checkout, a home folder) would erase it.
void checkReplaceable(const fs::path& recipes, const fs::path& output) {
    // Resolves links and ".." and also accepts an output that does not exist yet. A path that
    // fails to resolve comes back empty and is refused below. Both directions are tested, since an
    // output around the recipes would erase them too.
    std::error_code ec;
    const fs::path out = fs::weakly_canonical(fs::absolute(output), ec);
    const fs::path in = fs::weakly_canonical(fs::absolute(recipes), ec);
    if (out.empty() || in.empty() || within(out, in) || within(in, out))
        throw RecipeError(output.string() + ": the output must lie apart from the recipes");
    // The status is that of the entry itself, not of a link's target, so a link to a folder is
    // refused as not being a folder.
    if (!fs::exists(fs::symlink_status(output, ec))) return;
    if (!fs::is_directory(fs::symlink_status(output, ec)))
        throw RecipeError(output.string() + ": the output is not a folder");
    for (fs::directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool ours = std::any_of(std::begin(kContentFolders), std::end(kContentFolders),
                                      [&name](const char* folder) { return name == folder; });
        if (!ours)
            throw RecipeError(output.string() + ": holds \"" + name +
                              "\", which this tool did not write; give a new or empty folder");
    }
    // A folder that could not be listed to its end is refused, not taken for an empty one.
    if (ec) throw RecipeError(output.string() + ": " + ec.message());
}

void copyTemplates(const fs::path& source, const fs::path& target) {
    fs::create_directories(target);
    if (fs::is_directory(source)) fs::copy(source, target, fs::copy_options::recursive);
}

}  // namespace

// A missing folder gives an empty list, so a recipe tree may leave out a kind of content. The
// extension must match exactly, including case, and sorting removes the dependence on the file
// system's listing order.
std::vector<fs::path> recipeFiles(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return files;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == extension) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

ContentSummary buildContent(const fs::path& recipes, const fs::path& output) {
    ContentSummary summary;
    // Must come before remove_all, which deletes the output with everything in it.
    checkReplaceable(recipes, output);
    std::error_code ec;
    fs::remove_all(output, ec);
    for (const char* folder : kContentFolders) fs::create_directories(output / folder);

    buildWavetables(recipes / "wavetables", output / "wavetables", summary);
    copyTemplates(recipes / "templates", output / "templates");

    auto engine = std::make_unique<CEngine>();
    const ParameterNames names(*engine);
    // A name given twice would silently reach the first of its two parameters, so the build stops
    // before a recipe is read.
    if (!names.clashes().empty()) throw RecipeError("parameter name given twice: " + names.clashes().front());
    ValueResolver values;
    const auto arpeggios =
        buildArpeggios(recipes / "arpeggios", output / "arpeggios", *engine, names, values, summary);

    // Needed by the library's saves alone; the steps above write to paths they are given. It lasts
    // until this function returns or throws.
    const ContainerOverride container(output);
    const SoundRecipe recipe(names, values, arpeggios);
    buildInstruments(recipes / "instruments", *engine, recipe, output / "wavetables", summary);
    return summary;
}

}  // namespace morv::content
