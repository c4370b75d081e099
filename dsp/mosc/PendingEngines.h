#pragma once
// NOT YET BUILT: the speech, string, modal and drum engines (7 and 11 to 15). They hold their
// places in the registry, with their names and gains, so that engine indices and names are
// final; until their models are written each renders silence and takes no work memory.
#include <algorithm>

#include "dsp/mosc/Engine.h"

namespace mosc {

class SilentEngine : public Engine {
public:
    void Init(dspkit::BufferAllocator* /*allocator*/) override {}
    void Reset() override {}
    void Render(const EngineParameters& /*parameters*/, float* out, float* aux, size_t size,
                bool* /*already_enveloped*/) override {
        std::fill(out, out + size, 0.0f);
        std::fill(aux, aux + size, 0.0f);
    }
};

// Not yet built: renders silence.
class SpeechEngine : public SilentEngine {};
// Not yet built: renders silence.
class StringEngine : public SilentEngine {};
// Not yet built: renders silence.
class ModalEngine : public SilentEngine {};
// Not yet built: renders silence.
class BassDrumEngine : public SilentEngine {};
// Not yet built: renders silence.
class SnareDrumEngine : public SilentEngine {};
// Not yet built: renders silence.
class HiHatEngine : public SilentEngine {};

}  // namespace mosc
