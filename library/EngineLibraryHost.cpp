/*
 * Forwards the libraries' requests to the engine and its synth, m_MORV, and keeps timbre B's names
 * in step with the sound that was read. A load into a single timbre goes straight to the synth and
 * sets no names here. A whole-sound load hands the synth a callback that ends the old notes, and
 * writes timbre B's names only after it succeeded. writeInstrument takes those names from the same
 * place, the attached library or else the engine.
 */
#include "library/EngineLibraryHost.h"

#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"

namespace {

// Bits of cMUTEMODUL that mute wavetable oscillators 1 and 2.
constexpr int32_t kWavetableOscMutes = (1 << 16) | (1 << 17);

}  // namespace

bool CEngineLibraryHost::readInstrument(CUFile& file, int version, Target target) {
    CEngineMORV& synth = m_engine.m_MORV;
    if (target == Target::TimbreA) return synth.loadTimbre(file, version, 0);
    if (target == Target::TimbreB) return synth.loadTimbre(file, version, 1);

    // The callback below captures only `this`, so rrprog is looked up when the synth calls it, not
    // when the load starts.
    CEngineMORV::TimbreBNames namesB;
    // The notes of the sound being replaced end once the new one is read, before it sounds.
    const bool read =
        synth.loadSound(file, version, namesB, [this] { m_engine.allRRNotesOff(m_engine.m_MORV.rrprog); });
    if (!read) return false;
    if (m_pLibrary) {
        CInstrumentLibrary& lib = *m_pLibrary;
        // Without a stored timbre B, the name comes from presetName as it stands now: with "Pad"
        // there, both B names become "Pad". Name A therefore has to be set before the read for the
        // fallback to match the new sound.
        lib.presetNameB = lib.presetPrintNameB = namesB.stored ? namesB.name : lib.presetName;
        lib.presetFolderB = namesB.stored ? namesB.folder : lib.presetFolder;
    } else {
        m_engine.presetNameB = m_engine.presetPrintNameB = namesB.stored ? namesB.name : m_engine.presetName;
        m_engine.presetFolderB = namesB.stored ? namesB.folder : m_engine.presetFolder;
    }
    return true;
}

bool CEngineLibraryHost::readLegacyPreset(CUFile& file, Target target) {
    CEngineMORV& synth = m_engine.m_MORV;
    if (target == Target::TimbreA) return synth.loadOrgPresetIntoTimbre(file, 0);
    if (target == Target::TimbreB) return synth.loadOrgPresetIntoTimbre(file, 1);
    if (!synth.loadOrgPreset(&file, 0, [this] { m_engine.allRRNotesOff(m_engine.m_MORV.rrprog); })) return false;
    // A legacy preset has one program: timbre B is a copy and takes timbre A's names.
    if (m_pLibrary) {
        CInstrumentLibrary& lib = *m_pLibrary;
        lib.presetNameB = lib.presetPrintNameB = lib.presetName;
        lib.presetFolderB = lib.presetFolder;
    } else {
        m_engine.presetNameB = m_engine.presetPrintNameB = m_engine.presetName;
        m_engine.presetFolderB = m_engine.presetFolder;
    }
    return true;
}

bool CEngineLibraryHost::writeInstrument(CUFile& file) {
    const std::string& nameB = m_pLibrary ? m_pLibrary->presetNameB : m_engine.presetNameB;
    const std::string& folderB = m_pLibrary ? m_pLibrary->presetFolderB : m_engine.presetFolderB;
    return m_engine.m_MORV.saveSound(file, nameB, folderB);
}

void CEngineLibraryHost::resetToInitialSound() {
    m_engine.m_MORV.newInstrument();
}

int CEngineLibraryHost::currentTimbre() const {
    return m_engine.m_MORV.currentTimbre;
}

void CEngineLibraryHost::setCurrentTimbre(int timbre) {
    // Other values are ignored: currentTimbre is added to rrprog to pick a part, so a 2 would
    // reach beyond the current pair.
    if (timbre == 0 || timbre == 1) m_engine.m_MORV.currentTimbre = timbre;
}

int CEngineLibraryHost::timbralMode() const {
    return m_engine.m_MORV.timbralMode;
}

void CEngineLibraryHost::restartMasterFade() {
    m_engine.masterEnvelope = 1.0f;
    m_engine.masterDecay = 1.0f;
}

void CEngineLibraryHost::postNewPresetView() {
    m_engine.newPresetView();
}
void CEngineLibraryHost::postUpdateView() {
    m_engine.updateView();
}
void CEngineLibraryHost::midiControllerReceived() {
    m_engine.m_bMIDIControllerReceived = true;
}

void CEngineLibraryHost::switchForRandomSound() {
    m_engine.m_MORV.seamlessSwitch();
    m_engine.m_MORV.universeIdx = 0;
}

bool CEngineLibraryHost::editedPartUsesWavetables() const {
    const CEngineMORV& synth = m_engine.m_MORV;
    // The two bits make 65536 + 131072 = 196608. With only bit 16 set the masked value is 65536,
    // which differs, so the result is true; it is false only when both are muted.
    const int32_t mutes = synth.p[synth.rrprog + synth.currentTimbre].cMUTEMODUL & kWavetableOscMutes;
    return mutes != kWavetableOscMutes;
}

void CEngineLibraryHost::setRandomWavetable() {
    m_engine.setRandomWavetable();
}

CIPolyArpeggiator* CEngineLibraryHost::editedArpeggiator() {
    CEngineMORV& synth = m_engine.m_MORV;
    // The result goes with the part edited at the time of the call; a change of rrprog or
    // currentTimbre calls for a new lookup.
    return synth.arpeggiatorOf(synth.rrprog + synth.currentTimbre);
}
