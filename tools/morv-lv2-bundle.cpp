// morv-lv2-bundle: writes the Turtle of the LV2 bundle: manifest.ttl, the plugin's
// description from the exposed parameter table, and one pset:Preset file per factory sound,
// each holding the state a session saves after loading that sound.
//
//   morv-lv2-bundle --bundle DIR --content CONTENT
//
// The factory sounds are loaded from CONTENT through a library in $MORVALINE_HOME (the build
// points it at a folder of its own), in the order the plugin lists them.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "auhost/AUExposedParams.h"
#include "auhost/lv2/MorvalineLV2Uris.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"

namespace fs = std::filesystem;
using namespace morv::lv2;

namespace {

// Turtle prefixes hold only for the document that declares them, so each generated file starts
// with the whole list. Prefixes a file does not use do no harm.
constexpr const char* kPrefixes =
    "@prefix atom: <http://lv2plug.in/ns/ext/atom#> .\n"
    "@prefix doap: <http://usefulinc.com/ns/doap#> .\n"
    "@prefix log: <http://lv2plug.in/ns/ext/log#> .\n"
    "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"
    "@prefix midi: <http://lv2plug.in/ns/ext/midi#> .\n"
    "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
    "@prefix param: <http://lv2plug.in/ns/ext/parameters#> .\n"
    "@prefix pset: <http://lv2plug.in/ns/ext/presets#> .\n"
    "@prefix rdf: <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
    "@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .\n"
    "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
    "@prefix time: <http://lv2plug.in/ns/ext/time#> .\n"
    "@prefix ui: <http://lv2plug.in/ns/extensions/ui#> .\n"
    "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
    "@prefix work: <http://lv2plug.in/ns/ext/worker#> .\n"
    "@prefix xsd: <http://www.w3.org/2001/XMLSchema#> .\n\n";

// Packs three bytes into 24 bits and writes them as four characters of 6 bits each. An incomplete
// last group is filled with zero bits and marked with '=': the two bytes 4D 61 become "TWE=".
std::string base64(const std::vector<unsigned char>& bytes) {
    static const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final length: 5 bytes give (5 + 2) / 3 * 4 = 8 characters, with the division
    // rounding down.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t b0 = bytes[i];
        const uint32_t b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0;
        const uint32_t b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
        const uint32_t n = (b0 << 16) | (b1 << 8) | b2;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? kAlphabet[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? kAlphabet[n & 63] : '=';
    }
    return out;
}

// A Turtle string literal.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // A quote would end the literal and a backslash would start an escape, so both get a
        // backslash in front. A raw line break is not allowed in a literal with single quote marks
        // at its ends, hence the written \n.
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

// Describes the plugin to a host before its binary is loaded, so the ports listed here must agree
// with what the binary connects. LV2 numbers ports from 0 without gaps: the parameters come first,
// and kEventsPort, kLeftPort and kRightPort have to follow on from them.
std::string pluginTurtle() {
    std::ostringstream t;
    t << kPrefixes;
    t << "<" << kPluginUri << ">\n"
      << "    a lv2:Plugin , lv2:InstrumentPlugin ;\n"
      << "    doap:name " << quoted(kPluginName) << " ;\n"
      << "    doap:license <http://spdx.org/licenses/GPL-3.0-or-later> ;\n"
      << "    lv2:requiredFeature urid:map ;\n"
      << "    lv2:optionalFeature lv2:hardRTCapable , opts:options , log:log , work:schedule ;\n"
      << "    lv2:extensionData state:interface , work:interface ;\n"
      << "    opts:supportedOption param:sampleRate ;\n"
      << "    ui:ui <" << kUiUri << "> ;\n"
      << "    lv2:port ";
    // The port index is the parameter's place in the table, so reordering the table renumbers the
    // ports. The symbol is made from the name, and since hosts may store values by symbol,
    // renaming a parameter can detach saved values too.
    for (size_t i = 0; i < kAUExposedParamCount; ++i) {
        t << "[\n"
          << "        a lv2:InputPort , lv2:ControlPort ;\n"
          << "        lv2:index " << i << " ;\n"
          << "        lv2:symbol \"" << exposedParamSymbol(iAUExposedParam[i].name) << "\" ;\n"
          << "        lv2:name " << quoted(iAUExposedParam[i].name) << " ;\n"
          << "        lv2:default " << std::fixed << kAUParamInitial << " ;\n"
          << "        lv2:minimum " << kAUParamMin << " ;\n"
          << "        lv2:maximum " << kAUParamMax << "\n"
          << "    ] , ";
    }
    // The loop leaves the list open after a comma; this port continues it and the right output
    // closes it with the full stop.
    t << "[\n"
      << "        a lv2:InputPort , atom:AtomPort ;\n"
      << "        atom:bufferType atom:Sequence ;\n"
      << "        atom:supports midi:MidiEvent , time:Position ;\n"
      << "        lv2:designation lv2:control ;\n"
      << "        lv2:index " << kEventsPort << " ;\n"
      << "        lv2:symbol \"events\" ;\n"
      << "        lv2:name \"Events\"\n"
      << "    ] , [\n"
      << "        a lv2:OutputPort , lv2:AudioPort ;\n"
      << "        lv2:index " << kLeftPort << " ;\n"
      << "        lv2:symbol \"out_left\" ;\n"
      << "        lv2:name \"Left\"\n"
      << "    ] , [\n"
      << "        a lv2:OutputPort , lv2:AudioPort ;\n"
      << "        lv2:index " << kRightPort << " ;\n"
      << "        lv2:symbol \"out_right\" ;\n"
      << "        lv2:name \"Right\"\n"
      << "    ] .\n";
    // The two keys of our saved state, declared so that validators and hosts know them.
    t << "\n<" << kStateName << ">\n"
      << "    a rdf:Property ;\n"
      << "    rdfs:label \"sound name\" ;\n"
      << "    rdfs:range xsd:string .\n"
      << "\n<" << kStateBinary << ">\n"
      << "    a rdf:Property ;\n"
      << "    rdfs:label \"sound\" ;\n"
      << "    rdfs:comment \"The whole sound in the program's own binary format.\" ;\n"
      << "    rdfs:range xsd:base64Binary .\n";
    return t.str();
}

// What a preset needs in both places that mention it: the manifest uses the uri and the file, the
// preset's own file the rest along with the uri.
struct Preset {
    std::string uri;
    std::string label;
    // Relative to the bundle folder; it serves both as the path to write and as the link in the
    // manifest.
    std::string file;
    // The name the engine reports after loading, stored in the state; the label is only for
    // display.
    std::string name;
    std::vector<unsigned char> blob;
};

// The state uses the same two keys that pluginTurtle declares. The base64 text goes in without
// quoted, since its alphabet holds neither a quote nor a backslash.
std::string presetTurtle(const Preset& p) {
    std::ostringstream t;
    t << kPrefixes;
    t << "<" << p.uri << ">\n"
      << "    a pset:Preset ;\n"
      << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
      << "    rdfs:label " << quoted(p.label) << " ;\n"
      << "    state:state [\n"
      << "        <" << kStateName << "> " << quoted(p.name) << " ;\n"
      << "        <" << kStateBinary << "> \"" << base64(p.blob) << "\"^^xsd:base64Binary\n"
      << "    ] .\n";
    return t.str();
}

// Hosts read the manifest first and follow rdfs:seeAlso for details, so it only names the plugin,
// its window and the presets. The name morvaline.ttl has to match the file that main writes.
std::string manifestTurtle(const std::vector<Preset>& presets) {
    std::ostringstream t;
    t << kPrefixes;
    t << "<" << kPluginUri << ">\n"
      << "    a lv2:Plugin ;\n"
      << "    lv2:binary <" << kBinaryFile << "> ;\n"
      << "    rdfs:seeAlso <morvaline.ttl> .\n";
    // The window: a library of its own (the only one with Qt), embedded in the host's window.
    t << "\n<" << kUiUri << ">\n"
      << "    a ui:X11UI ;\n"
      << "    ui:binary <" << kUiBinaryFile << "> ;\n"
      << "    lv2:requiredFeature <http://lv2plug.in/ns/ext/instance-access> ;\n"
      << "    lv2:optionalFeature ui:parent , ui:resize , ui:idleInterface ;\n"
      << "    lv2:extensionData ui:idleInterface , ui:showInterface , ui:resize .\n";
    for (const Preset& p : presets) {
        t << "\n<" << p.uri << ">\n"
          << "    a pset:Preset ;\n"
          << "    lv2:appliesTo <" << kPluginUri << "> ;\n"
          << "    rdfs:seeAlso <" << p.file << "> .\n";
    }
    return t.str();
}

// Writes under a temporary name and renames it over the target, so a reader finds the old file or
// the complete new one. Returns false when writing or renaming fails.
bool writeFile(const fs::path& file, const std::string& text) {
    const fs::path aside = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename. The flush reports errors such as a
        // full disk while they can still stop it.
        std::ofstream out(aside, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out.flush()) return false;
    }
    std::error_code ec;
    fs::rename(aside, file, ec);
    return !ec;
}

// The preset's label: the sound's name without its folders.
std::string labelOf(const std::string& name) {
    // "Factory/Bass/Sub Growl #002" becomes "Sub Growl #002"; a name without a slash stays whole.
    const size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Loads each sound in turn into one engine and takes the state from there, so a preset holds what
// the engine itself would save. Sounds that cannot be loaded or saved are reported and left out,
// without stopping the rest.
std::vector<Preset> factoryPresets(const fs::path& content) {
    auto engine = std::make_unique<CEngine>();
    CInstrumentLibrary& library = engine->library();
    library.initAfterFirstStart(content);
    library.loadAllPresets();
    std::vector<Preset> presets;
    // A copy, so nothing that happens to the library's list during a load can disturb the loop.
    const std::vector<std::string> names = library.presetsContentAll;
    for (size_t i = 0; i < names.size(); ++i) {
        if (!library.loadInstrument(names[i])) {
            std::fprintf(stderr, "morv-lv2-bundle: cannot load %s\n", names[i].c_str());
            continue;
        }
        Preset p;
        // The number is the place in the library's list, not in the result: if sound 3 fails, the
        // URIs go from 2 to 4 and the later ones keep theirs. A sound added further up the list
        // moves every URI after it.
        p.uri = kPresetUriPrefix + std::to_string(i);
        p.label = labelOf(names[i]);
        // The number keeps file names apart even when two labels turn into the same symbol.
        p.file = "presets/" + std::to_string(i) + "-" + exposedParamSymbol(p.label.c_str()) + ".ttl";
        p.name = engine->presetName;
        p.blob = engine->savePresetToNSData();
        // An empty result means that the sound could not be stored as a state.
        if (p.blob.empty()) {
            std::fprintf(stderr, "morv-lv2-bundle: %s does not fit a state\n", names[i].c_str());
            continue;
        }
        presets.push_back(std::move(p));
        morv::MainQueue::shared().clear();
    }
    return presets;
}

}  // namespace

// Returns 2 when a folder is missing from the command line, 1 when no sound loads or a file cannot
// be written, and 0 otherwise.
int main(int argc, char** argv) {
    fs::path bundle, content;
    // Arguments are read in pairs of option and value. Unknown pairs are passed over, and an
    // option left without its value is not looked at.
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--bundle") bundle = argv[i + 1];
        else if (arg == "--content") content = argv[i + 1];
    }
    if (bundle.empty() || content.empty()) {
        std::fprintf(stderr, "usage: %s --bundle DIR --content CONTENT\n", argv[0]);
        return 2;
    }
    std::error_code ec;
    fs::remove_all(bundle / "presets", ec);  // presets of sounds that are gone go too
    // The error code is not checked here: without the folder the writes below fail and are
    // reported there.
    fs::create_directories(bundle / "presets", ec);
    const std::vector<Preset> presets = factoryPresets(content);
    // Stops before any Turtle is written, so the bundle does not get a manifest without presets.
    if (presets.empty()) {
        std::fprintf(stderr, "morv-lv2-bundle: no factory sound in %s\n", content.c_str());
        return 1;
    }
    bool ok = writeFile(bundle / "morvaline.ttl", pluginTurtle());
    // writeFile stands to the left of && so that every file is still tried after one has failed.
    // The manifest comes last because it points to all the others.
    for (const Preset& p : presets) ok = writeFile(bundle / p.file, presetTurtle(p)) && ok;
    ok = writeFile(bundle / "manifest.ttl", manifestTurtle(presets)) && ok;
    if (!ok) {
        std::fprintf(stderr, "morv-lv2-bundle: cannot write into %s\n", bundle.c_str());
        return 1;
    }
    std::printf("morv-lv2-bundle: %zu presets in %s\n", presets.size(), bundle.c_str());
    return 0;
}
