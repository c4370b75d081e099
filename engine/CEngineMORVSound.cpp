// The sound container "MORV": both timbres of a sound (synth chunk, arpeggiator, effect
// host), the timbral settings, tempo and shuffle, and timbre B's name and folder.
//
// Loading never disturbs what sounds: the whole container is read before anything is
// applied, the new sound is built in the other buffer pair, and only then does that pair
// become current. A container that is missing, cut short or broken leaves the sounding pair,
// the timbral settings and the names as they were. (The effect hosts of the other pair, which
// at most still ring out the sound before last, take their chunks as they come; each chunk
// is taken whole or not at all.)
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/SynthChunk.h"
#include "engine/iEngine.h"
#include "library/ArpeggioFile.h"
#include "library/CUFile.h"

namespace {

constexpr int kArpOnOffId = 0xD000;  // "Arp": 0 switches the arpeggiator off
constexpr int kReservedFloats = 11;
// Timbral mode, split point, tempo, shuffle, picture number and the reserved floats.
constexpr unsigned kSettingsBytes = 5 * 4 + kReservedFloats * 4;
constexpr float kFallbackTempo = 120.0f;
constexpr float kSlowestTempo = 20.0f;
constexpr float kFastestTempo = 280.0f;

struct SoundSettings {
    int timbralMode = 0;
    int splitPoint = 60;
    float tempo = kFallbackTempo;
    float shuffle = 0.0f;
    int universeIdx = 0;
};

SoundSettings readSettings(CUFile& file) {
    SoundSettings s;
    s.timbralMode = file.readInt();
    s.splitPoint = file.readInt();
    s.tempo = file.readFloat();
    s.shuffle = file.readFloat();
    s.universeIdx = file.readInt();
    for (int i = 0; i < kReservedFloats; ++i) file.readFloat();

    // Mode 2 is stored by sounds of the morph that mode 3 replaced.
    s.timbralMode = s.timbralMode == 2 ? 3 : std::clamp(s.timbralMode, 0, 3);
    s.splitPoint = s.splitPoint == 0 ? 60 : std::clamp(s.splitPoint, 0, 127);
    s.tempo = std::isfinite(s.tempo) ? std::clamp(s.tempo, kSlowestTempo, kFastestTempo) : kFallbackTempo;
    s.shuffle = std::isfinite(s.shuffle) ? std::clamp(s.shuffle, 0.0f, 1.0f) : 0.0f;
    s.universeIdx = std::max(s.universeIdx, 0);
    return s;
}

// A counted text up to its first zero.
std::string textOf(const char* data, int length) {
    return std::string(data, strnlen(data, static_cast<size_t>(length)));
}

}  // namespace

struct CEngineMORV::TimbreRead {
    int version = 0;
    std::unique_ptr<morv::SynthChunk> synth = std::make_unique<morv::SynthChunk>();
    // The arpeggiator chunk, read by an arpeggiator of its own and written out again: what
    // the part's arpeggiator reads once the sound is known to be whole.
    unsigned char arp[CIPolyArpeggiator::kPresetArpBytes] = {};
    unsigned arpBytes = 0;
};

// ---------------------------------------------------------------- reading

// Reads one timbre's three chunks. The synth and arpeggiator chunks are held aside; the
// effect chunk goes to `effects`, which takes it whole or not at all. Each chunk must be
// there: a missing one would leave its first four bytes pending as a tag, and every field
// behind it would be misread.
bool CEngineMORV::readTimbre(CUFile& file, int version, TimbreRead& timbre, CIEffect* effects) {
    timbre.version = version;
    if (morv::readSynthChunk(file, version, *timbre.synth) != morv::ChunkRead::kRead) return false;

    file.readItem();
    if (!file.itemIs("ARPG")) return false;
    auto arpeggiator = std::make_unique<CIPolyArpeggiator>();
    if (!arpeggiator->load(0, &file, version)) return false;
    CUFile copy;
    copy.setMemory(timbre.arp, sizeof timbre.arp);
    if (!arpeggiator->save(0, &copy)) return false;
    timbre.arpBytes = copy.position();

    file.readItem();
    if (!file.itemIs(CIEffect::kTag) && !file.itemIs(CIEffect::kOlderTag)) return false;
    return effects && effects->load(&file, version) == 1;
}

void CEngineMORV::applyTimbre(Slots s, TimbreRead& timbre) {
    applySynthChunk(s, *timbre.synth);
    CUFile arp;
    arp.setMemory(timbre.arp, timbre.arpBytes);
    m_Arpeggiator[s.part].loadFromPreset(0, &arp, timbre.version);
}

bool CEngineMORV::loadSound(CUFile& file, int version, TimbreBNames& namesB,
                            const std::function<void()>& beforeSwitch) {
    if (!file.takeItem("MORV") || file.remaining() < 4) return false;
    file.readInt();
    file.setMarker();

    const int target = (rrprog + 2) % 4;
    TimbreRead a, b;
    if (!readTimbre(file, version, a, effectHost(target))) return false;
    if (file.remaining() < kSettingsBytes) return false;
    SoundSettings settings = readSettings(file);

    // Timbre B: its name, its folder and its chunks; without a name, timbre A once more.
    TimbreBNames names;
    int nameLength = 0;
    std::unique_ptr<char[]> name = file.remaining() >= 4 ? file.readString(&nameLength) : nullptr;
    if (name) {
        names.stored = true;
        names.name = textOf(name.get(), nameLength);
        if (!file.readString(names.folder)) return false;
        if (!readTimbre(file, version, b, effectHost(target + 1))) return false;
    } else {
        // A stored length that is negative or longer than the data is damage, not absence.
        if (nameLength != 0) return false;
        file.rewind2Marker();
        if (!readTimbre(file, version, b, effectHost(target + 1))) return false;
        settings.tempo = kFallbackTempo;
        settings.shuffle = 0.0f;
    }

    // The whole sound is read: build it in the other pair. Voices still ringing there are
    // what remains of the sound before last; they must not hear their part rewritten.
    initState(target);
    applyTimbre({target, 0}, a);
    applyTimbre({target + 1, 1}, b);
    m_Arpeggiator[target].setValue(kArpOnOffId, 0.0f);
    m_Arpeggiator[target + 1].setValue(kArpOnOffId, 0.0f);

    if (beforeSwitch) beforeSwitch();
    seamlessSwitch();
    timbralMode = settings.timbralMode;
    timbralSplitPoint = settings.splitPoint;
    universeIdx = settings.universeIdx;
    if (m_pEngine) {
        m_pEngine->m_Clock.setTempo(settings.tempo);
        m_pEngine->m_Clock.setShuffle(settings.shuffle);
    }
    namesB = std::move(names);
    return true;
}

bool CEngineMORV::loadTimbre(CUFile& file, int version, int timbre) {
    if (timbre != 0 && timbre != 1) return false;
    if (!file.takeItem("MORV") || file.remaining() < 4) return false;
    file.readInt();
    const Slots s = timbreSlots(timbre);
    TimbreRead read;
    // The effect chunk is the last of the three: when it is taken, the others read well.
    if (!readTimbre(file, version, read, effectHost(s.part))) return false;
    applyTimbre(s, read);
    return true;
}

int CEngineMORV::load(CUFile* file, int version) {
    TimbreBNames names;
    if (!file || !loadSound(*file, version, names)) return 0;
    if (m_pEngine) {
        CEngine& e = *m_pEngine;
        e.presetNameB = e.presetPrintNameB = names.stored ? names.name : e.presetName;
        e.presetFolderB = names.stored ? names.folder : e.presetFolder;
    }
    return 1;
}

int CEngineMORV::loadTimbreA(CUFile* file, int version) {
    return file && loadTimbre(*file, version, 0) ? 1 : 0;
}
int CEngineMORV::loadTimbreB(CUFile* file, int version) {
    return file && loadTimbre(*file, version, 1) ? 1 : 0;
}

// ---------------------------------------------------------------- writing

bool CEngineMORV::writeTimbre(Slots s, CUFile& file) {
    CIEffect* effects = effectHost(s.part);
    bool ok = writeSynthChunk(s, file);
    ok = m_Arpeggiator[s.part].save(0, &file) && ok;
    return effects && effects->save(&file) && ok;
}

bool CEngineMORV::saveSound(CUFile& file, const std::string& nameB, const std::string& folderB) {
    const float tempo = m_pEngine ? m_pEngine->m_Clock.m_fTempo : kFallbackTempo;
    const float shuffle = m_pEngine ? m_pEngine->m_Clock.m_fShuffle : 0.0f;
    bool ok = file.writeItem("MORV") && file.writeInt(0);
    ok = writeTimbre(timbreSlots(0), file) && ok;
    ok = file.writeInt(timbralMode) && ok;
    ok = file.writeInt(timbralSplitPoint) && ok;
    ok = file.writeFloat(tempo) && ok;
    ok = file.writeFloat(shuffle) && ok;
    ok = file.writeInt(universeIdx) && ok;
    for (int i = 0; i < kReservedFloats; ++i) ok = file.writeFloat(0.0f) && ok;
    ok = file.writeString(nameB) && ok;
    ok = file.writeString(folderB) && ok;
    ok = writeTimbre(timbreSlots(1), file) && ok;
    return ok && !file.writeFailed();
}

int CEngineMORV::save(CUFile* file) {
    if (!file) return 0;
    const std::string nameB = m_pEngine ? m_pEngine->presetNameB : std::string();
    const std::string folderB = m_pEngine ? m_pEngine->presetFolderB : std::string();
    return saveSound(*file, nameB, folderB) ? 1 : 0;
}

// ---------------------------------------------------------------- arpeggio files

CIPolyArpeggiator* CEngineMORV::arpeggiatorOf(int partSlot) {
    return partSlot >= 0 && partSlot < kParts ? &m_Arpeggiator[partSlot] : nullptr;
}

bool CEngineMORV::saveArpeggio(CUFile* file) {
    CIPolyArpeggiator* arp = arpeggiatorOf(editedSlots().part);
    return file && arp && morv::saveArpeggio(*arp, *file);
}

bool CEngineMORV::loadArpeggio(CUFile* file, int version) {
    CIPolyArpeggiator* arp = arpeggiatorOf(editedSlots().part);
    return arp && morv::loadArpeggio(*arp, file, version);
}
