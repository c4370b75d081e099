#pragma once
// CWavetableLibrary: the user wavetables of the shared container's folder "wavetables", as the
// engine offers them: lists for the browsers, and the choice of a file for wavetable slot 0
// or 1 of the timbre being edited (by file, by relative path, next, previous, at random).
//
// A file is named by its relative path below "wavetables" ("Analog/saw.wav"). The path of the
// file that plays in a slot is recorded per timbre in the engine's `wavetablePath`, which the
// synth chunk stores with the sound. A folder component "tableN" (N from 64 to 4096) makes the
// files below it load with cycles of N samples.
//
// Paths from sound files and host state never lead out of "wavetables", and a file that does
// not load leaves both the playing table and the recorded path as they were. Main thread.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/WavetableLoader.h"

class CEngineMORV;
class CWavetable;

class CWavetableLibrary : public WavetableLoader {
  public:
    static constexpr const char* kFolderName = "wavetables";
    // The factory collection of single-cycle waveforms. Random choices prefer tables outside
    // it; its name is compared over these four characters, without regard to case.
    static constexpr const char* kWaveformCollection = "Core";
    // Picks a random choice makes before it takes a table of the collection all the same.
    static constexpr int kRandomPicks = 6;
    // Sub-folders deeper than this are not listed (and a listing always ends).
    static constexpr int kMaxFolderDepth = 32;

    // `paths` is the engine's wavetablePath: [slot][timbre].
    CWavetableLibrary(CEngineMORV& synth, std::string (&paths)[2][2]);

    static std::filesystem::path wavetablesFolder();
    // The relative path of `url` below "wavetables" (below the container's folder, else below
    // the first component named so); empty when there is none or it is not a safe path.
    static std::string relativePathOf(const std::filesystem::path& url);

    // Entries of "wavetables/" + folder, one level (folders and hidden files too), in browser
    // order; kept in wavetablesList. A folder that would leave "wavetables" lists nothing.
    const std::vector<std::filesystem::path>& loadWavetables(const std::string& folder);
    // Rebuilds wavetablesContentAll: every file below "wavetables", sorted without regard to case.
    void loadAllWavetables();

    // Loads the file at relative `path` into `slot` (0 or 1) of the edited timbre. A path that
    // would leave "wavetables" is refused.
    bool loadWavetable(unsigned short slot, const std::string& path);
    // Loads any audio file into `slot`; on success records its relative path for the edited
    // timbre (empty for a file outside "wavetables").
    bool loadWavetableFromURL(unsigned short slot, const std::filesystem::path& url);
    // Step through wavetablesContentAll from the slot's recorded path, wrapping at either
    // end, past files that do not load. A path not in the list starts at the first entry.
    bool loadNextWavetable(unsigned short slot) { return step(slot, +1); }
    bool loadPrevWavetable(unsigned short slot) { return step(slot, -1); }
    // Random tables for both slots, preferring tables outside the waveform collection. True
    // when at least one slot got a new table.
    bool setRandomWavetable();
    // Creates "wavetables/" + parent + name (one level); `parent` is "" or ends in "/".
    bool createWavetableFolder(const std::string& name, const std::string& parent);
    // Deletes a file, or a folder with everything in it, that lies in "wavetables" (links are
    // removed, never followed); "wavetables" itself and anything outside it are refused.
    bool removeEntry(const std::filesystem::path& url);

    // Copies an audio file the wavetable loader reads into "wavetables/" + folder, under its
    // own name. Refuses a file that is not such audio, a folder that would leave "wavetables",
    // a name that is not a plain file name, and a name already taken (nothing is replaced).
    // The copy is written aside and renamed, so no half-copied table is ever listed.
    struct ImportResult {
        std::filesystem::path file;  // the copy in the library
        std::string error;           // why it was refused (empty on success)
        bool ok() const { return error.empty(); }
    };
    ImportResult importAudioFile(const std::filesystem::path& source, const std::string& folder);

    // The generator random choices draw from (the C library's rand() unless a test sets one).
    void setRandomSource(std::function<int()> source) { m_random = std::move(source); }

    // The synth's sound loader: reads a stored path into the table of a part slot, whichever
    // pair it belongs to. Records nothing; the chunk keeps the path.
    bool loadPartWavetable(int slot, int partSlot, const std::string& relativePath) override;

    std::vector<std::filesystem::path> wavetablesList;
    std::vector<std::string> wavetablesContentAll;

  private:
    CWavetable& editedTable(unsigned short slot);
    std::string& editedPath(unsigned short slot);
    bool step(unsigned short slot, int direction);
    std::string randomPick();
    void walk(const std::filesystem::path& folder, const std::string& prefix, int depth);

    CEngineMORV& m_synth;
    std::string (&m_paths)[2][2];
    std::function<int()> m_random;
};
