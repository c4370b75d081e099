#pragma once
// CInstrumentLibrary: the instruments of the shared container's folder "instruments".
//
// It lists them for the browsers and for stepping, loads one by file or by name into the
// sound or into one timbre, saves, moves, renames and deletes instrument files, creates
// folders, steps to the next or previous sound, answers MIDI program and bank changes and
// picks random sounds. It keeps the names and folders of both timbres. The sound itself is
// read and written by the engine, through InstrumentLibraryHost.
//
// Every operation runs on the main thread. Names and folders that reach it from outside
// never lead a write or a delete out of "instruments", and a load that reads nothing
// reports failure and leaves the names as they were.
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "library/InstrumentLibraryHost.h"

class CArpeggioLibrary;

class CInstrumentLibrary {
  public:
    static constexpr int kInstrumentVersion = 302;
    static constexpr const char* kInstrumentExtension = ".morv";
    static constexpr const char* kLegacyExtension = ".fxp";
    // Random sounds need a library of at least this many files.
    static constexpr size_t kRandomMinimum = 17;
    // Sub-folders deeper than this are not listed (and a listing always ends).
    static constexpr int kMaxFolderDepth = 32;

    // How a move or rename ended: the target was new, an existing target was replaced, or
    // nothing was saved.
    enum class SaveResult { Failed, Created, Replaced };

    // `arpeggios` (may be null) receives the arpeggio names that loading a sound sets.
    explicit CInstrumentLibrary(InstrumentLibraryHost& host, CArpeggioLibrary* arpeggios = nullptr);

    // --- start-up ---
    // Creates the shared container (with its parents) and the five library folders, and
    // copies the factory content (copyFactoryContent). When the container cannot be made,
    // nothing is copied or loaded: the engine keeps playing the sound it has. False then.
    bool initAfterFirstStart(const std::filesystem::path& content);
    // Copies what the library lacks of the factory content, rebuilds the lists and, when
    // there was no list before, loads the first preset: only after all content (the
    // wavetables too) is in place, so that sound finds what it needs.
    void copyFactoryContent(const std::filesystem::path& content);
    // Loads the first entry of presetsContentAll that loads; false when none does.
    bool loadFirstInstrument();

    // --- lists ---
    // Rebuilds the lists of every sound, holding soundAccess() (the plugin window's browser
    // rebuilds them on its own thread while a program change walks them).
    void loadAllPresets();
    // Entries of "instruments/" + folder (folders and hidden files too), sorted by urlSort,
    // kept in instrumentsList. A folder that would leave the library lists nothing.
    const std::vector<std::filesystem::path>& loadInstruments(const std::string& folder);

    // --- loading ---
    // Loads "instruments/" + name + ".morv", or when that fails + ".fxp".
    bool loadInstrument(const std::string& name) { return _loadInstrument(name); }
    bool _loadInstrument(const std::string& name);
    // Loads an instrument file into the sound (into timbre B when B is edited and the file
    // is not an import). True only when a sound was read.
    bool loadInstrumentFromURL(const std::filesystem::path& url, bool imported);
    bool loadInstrumentFromURL4TimbreA(const std::filesystem::path& url);
    bool loadInstrumentFromURL4TimbreB(const std::filesystem::path& url);

    // --- saving and files ---
    // Writes the sound as presetFolder + name + ".morv"; the names change only on success.
    bool saveInstrument(const std::string& name);
    // Saves under a new folder and name; a rename or a move deletes the old file, once the
    // new one is safely written. A copy (both differ) or a replaced target keeps it.
    SaveResult moveInstrument(const std::string& folder, const std::string& name);
    // Saves a copy under a folder and name and keeps the current file whatever the names;
    // the sound then goes on as the copy.
    SaveResult copyInstrument(const std::string& folder, const std::string& name);
    // Deletes a file of the library; files elsewhere are never deleted.
    bool removeFileFromURL(const std::filesystem::path& url);
    // What a folder holds, counted through every sub-folder; links are counted as files and
    // never followed.
    struct FolderContents {
        size_t files = 0;
        size_t folders = 0;
    };
    static FolderContents folderContents(const std::filesystem::path& folder);
    // Deletes a sub-folder of "instruments" with everything in it. Links inside are removed
    // as links and never followed; "instruments" itself, a link to a folder and anything
    // outside the library are refused. True when the folder is gone.
    static bool removeFolderFromURL(const std::filesystem::path& url);
    // Creates "instruments/" + parent + name (one level).
    bool createFolder(const std::string& name, const std::string& parent);
    // Starts a new sound from the synth's initial sound.
    bool newInstrument(const std::string& name, const std::optional<std::string>& folder);
    // The sound's names, as a state record brought them back, name its file when that file is
    // there: a move then leaves no copy of it behind, as before the restart.
    void adoptFileOfNames();

    // --- stepping ---
    // The steps and random sounds hold soundAccess() (a plugin's window takes them on its own
    // thread), as loadAllPresets does; their caller must not hold it.
    bool loadNextInstrument() { return step(+1); }
    bool loadPrevInstrument() { return step(-1); }
    bool selectMIDIProgram(int program);
    void selectMIDIBank(int bank);
    // True when a new sound (or new wavetables) came.
    bool randomizePreset();
    // In the plugin, whole sounds change on several threads: the worker answers program changes,
    // the host saves and restores the state, the window steps and draws random sounds. Each
    // holds this, so that they come one at a time: a step rebuilds the very lists that a
    // program change walks. Never taken on the render thread.
    std::mutex& soundAccess() { return m_soundAccess; }
    // The generator random sounds draw from (the C library's rand() unless a test sets one).
    void setRandomSource(std::function<int()> source) { m_random = std::move(source); }

    // The folder a loaded file gives its timbre: its path below "instruments", each
    // component followed by "/" (for files elsewhere, below their nearest "instruments").
    static std::string folderOf(const std::filesystem::path& file);
    static std::filesystem::path instrumentsFolder();

    // --- the lists and names, as the engine has always kept them ---
    std::vector<std::filesystem::path> instrumentsList;
    std::vector<std::string> presetsContentAll;
    std::vector<std::filesystem::path> presetsAllURLs;
    std::vector<std::filesystem::path> presetsFolderURLs;
    std::vector<std::filesystem::path> presetsFactoryURLs;
    std::string presetPrintName = "default";
    std::string presetPrintNameB = "default B";
    int presetCategory = 0;
    std::string presetName = "default";
    std::string presetNameB = "default B";
    std::string presetFolder;
    std::string presetFolderB;
    int lastMIDIProgramChange = -1;

    // The sound's names and arpeggio names, taken and put back around work that may change them.
    struct Names {
        std::string name, printName, folder, nameB, printNameB, folderB, arpeggio, arpeggioB;
    };
    Names names() const;
    void restore(const Names& names);

  private:
    // The file the playing sound was loaded from or last saved to, with the names it had then.
    // A move deletes that file only while the names still match: a new sound, an import or a
    // sound whose names were set another way may share a name with a file it did not come from.
    struct SoundFile {
        std::filesystem::path file;
        std::string folder, name;
    };
    void rememberSoundFile(const std::filesystem::path& file) { m_soundFile = {file, presetFolder, presetName}; }
    void forgetSoundFile() { m_soundFile = {}; }
    std::filesystem::path fileToMoveFrom() const;
    SoundFile m_soundFile;


    bool readFile(const std::filesystem::path& url, InstrumentLibraryHost::Target target);
    void setEmbeddedArpeggioName(int timbre);
    void walk(const std::filesystem::path& folder, const std::filesystem::path& root, int depth);
    bool step(int direction);
    // loadAllPresets for a caller that holds soundAccess().
    void listAllPresets();
    unsigned draw();

    InstrumentLibraryHost& m_host;
    CArpeggioLibrary* m_pArpeggios;
    std::function<int()> m_random;
    std::mutex m_soundAccess;
};
