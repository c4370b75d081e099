#pragma once
// Helpers of the sound file tests: an engine with its library host, whole sounds in memory,
// and byte access by offset.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "library/EngineLibraryHost.h"
#include "platform/core/MainQueue.h"

namespace soundtest {

template <typename T>
T at(const std::string& bytes, size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}
template <typename T>
void put(std::string& bytes, size_t offset, T v) {
    std::memcpy(bytes.data() + offset, &v, sizeof v);
}
inline std::string tagAt(const std::string& bytes, size_t offset) {
    return bytes.substr(offset, 4);
}

// The first offset where two byte strings differ (readable where a whole comparison is not).
inline size_t firstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// An engine with the default sound in both timbres, and the host the libraries use.
struct SoundEngine {
    SoundEngine() { engine->m_MORV.newInstrument(); }
    ~SoundEngine() {
        engine.reset();
        morv::MainQueue::shared().clear();
    }
    CEngineMORV& synth() { return engine->m_MORV; }

    // ".morv" bytes of the current sound.
    std::string instrument() {
        std::string bytes(1 << 16, '\0');
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        EXPECT_TRUE(f.writeItem("mMRV") && f.writeInt(302) && host.writeInstrument(f));
        bytes.resize(f.position());
        return bytes;
    }
    // Reads ".morv" bytes as the instrument library does.
    bool read(std::string bytes,
              InstrumentLibraryHost::Target target = InstrumentLibraryHost::Target::Sound) {
        CUFile f;
        f.setMemory(bytes.data(), static_cast<unsigned>(bytes.size()));
        if (!f.takeItem("mMRV") || f.remaining() < 4) return false;
        const int version = f.readInt();
        return host.readInstrument(f, version, target);
    }

    std::unique_ptr<CEngine> engine = std::make_unique<CEngine>();
    CEngineLibraryHost host{*engine};
};

}  // namespace soundtest
