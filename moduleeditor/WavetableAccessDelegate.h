#pragma once
// What the wavetable browser hands back to the wavetable display that opened it: a picked
// file to load, and the request to import audio files into the folder the browser shows.
#include <filesystem>
#include <string>

#include "editor/InstrumentAccessDelegate.h"

class WavetableAccessDelegate : public InstrumentAccessDelegate {
  public:
    // The browser lists no sounds: nothing to load into the sound.
    void loadInstrument(const std::filesystem::path& /*url*/) override {}
    virtual void loadWavetable(const std::filesystem::path& url) = 0;
    // `folder` is below "wavetables": "" or "A/B/".
    virtual void addWavetables(const std::string& folder) = 0;
};
