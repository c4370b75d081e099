#pragma once
// What the instrument browsers and the arpeggio list hand back to whoever opened them: a
// picked sound to load, and the requests to save, add or share sounds. Only loading into
// the sound is required; the rest do nothing unless answered.
#include <filesystem>
#include <string>

class InstrumentAccessDelegate {
  public:
    virtual ~InstrumentAccessDelegate() = default;
    // Loads the instrument file into the sound.
    virtual void loadInstrument(const std::filesystem::path& url) = 0;
    // Loads the instrument file into timbre B.
    virtual void loadInstrumentB(const std::filesystem::path& /*url*/) {}
    // Opens the new-instrument dialog for a folder of the library ("" or "A/B/").
    virtual void addInstrument(const std::string& /*folder*/) {}
    // Opens the save dialog showing a folder of the library.
    virtual void saveInstrumentIntoFolder(const std::string& /*folder*/) {}
    virtual void shareInstruments() {}
    // Opens the save dialog of the current arpeggio.
    virtual void saveObject() {}
};
