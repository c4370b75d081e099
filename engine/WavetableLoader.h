#pragma once
// WavetableLoader: how the synth reaches the files of the user wavetables.
//
// A sound names its wavetables by their path below the shared container's "wavetables"
// folder. The synth knows neither that folder nor the library; whoever owns them (the
// engine's wavetable library) installs itself here, and the synth's sound loader hands it
// each stored path. Main thread, or whichever thread loads sounds; never the render thread.
#include <string>

class WavetableLoader {
  public:
    virtual ~WavetableLoader() = default;
    // Loads the file at `relativePath` (below "wavetables") into wavetable `slot` (0 or 1) of
    // part slot `partSlot`. False, with that table as it was, when the path would leave the
    // folder or the file cannot be read as a wavetable.
    virtual bool loadPartWavetable(int slot, int partSlot, const std::string& relativePath) = 0;
};
