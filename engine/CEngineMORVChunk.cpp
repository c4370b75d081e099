// The synth chunk "SYNT" of one part: written from the part's stored values and fields,
// read aside (SynthChunk) and applied through the synth's own setters, so that a loaded
// sound reaches tables, smoothers and the matrix exactly as live edits do.
#include <memory>

#include "engine/CEngineMORV.h"
#include "engine/SynthChunk.h"
#include "engine/SynthConversions.h"
#include "engine/WavetableLoader.h"
#include "engine/iEngine.h"
#include "library/CUFile.h"
#include "library/Utf8Text.h"

namespace {

constexpr int kMatrixAmountId = 2500;
constexpr int kMatrixSourceId = 2700;
constexpr int kMatrixDestinationId = 2900;
constexpr int kWavetablePathBytes = 256;
constexpr int kSineRasterId = 329;

// A harmonic level only counts from 2/128 up; below it the harmonic is left out of the curve.
constexpr float kAudibleHarmonicLevel = 2.0f / 128.0f;
constexpr int kCurveHarmonics = 254;

// The initial sound's editable shaper curve is not built from its values (which are all 0, and
// would build a flat, silent curve): a sound that never had its curve edited stores exactly
// that. Such a sound gets the initial curve back, so that it plays after a load as it did
// before it was saved.
bool isUntouchedHarmonicCurve(const sPart& part) {
    if (part.cWS_MODE != CTLShapes::kHarmonic) return false;
    for (int k = 1; k <= kCurveHarmonics; ++k) {
        if (part.cSHAPE_CUSTOM[CTLWaves::_Harmonics2Group(k)] > kAudibleHarmonicLevel) return false;
    }
    return true;
}

}  // namespace

int CEngineMORV::saveMORV(int, CUFile* file) {
    return file && writeSynthChunk(editedSlots(), *file) ? 1 : 0;
}

int CEngineMORV::loadMORV(int, CUFile* file, int version) {
    const Slots s = editedSlots();
    _initMatrixDestinations(s);
    if (!file) return 0;
    auto chunk = std::make_unique<morv::SynthChunk>();
    if (morv::readSynthChunk(*file, version, *chunk) != morv::ChunkRead::kRead) return 0;
    applySynthChunk(s, *chunk);
    return 1;
}

bool CEngineMORV::writeSynthChunk(Slots s, CUFile& file) {
    namespace conv = morv::conv;
    bool ok = file.writeItem("SYNT") && file.writeInt(morv::kSynthChunkVersion);
    for (int n = 0; n < morv::kSynthChunkEntries; ++n) {
        const morv::SynthChunkEntry& entry = morv::kSynthChunkList[n];
        const float v = _getValue(s, entry.id);
        ok = (entry.isInt ? file.writeInt(conv::toInt(v)) : file.writeFloat(v)) && ok;
        if (n == morv::kReservedAfterEntry)
            for (int i = 0; i < morv::kReservedFloats; ++i) ok = file.writeFloat(0.0f) && ok;
    }
    for (int i = 0; i < kMatrixSlots; ++i) {
        ok = file.writeFloat(_getValue(s, kMatrixAmountId + i)) && ok;
        ok = file.writeInt(conv::toInt(_getValue(s, kMatrixSourceId + i))) && ok;
        ok = file.writeInt(conv::toInt(_getValue(s, kMatrixDestinationId + i))) && ok;
    }
    for (int slot = 0; slot < 2; ++slot) {
        const std::string path = m_pEngine ? m_pEngine->wavetablePath[slot][s.timbre] : std::string();
        const CWavetable& table = wavetable[slot][s.part];
        ok = file.writeFixedText(morv::utf8Prefix(path, kWavetablePathBytes), kWavetablePathBytes) && ok;
        ok = file.writeInt(table.antialias ? 1 : 0) && ok;
        ok = file.writeInt(table.interpolate ? 1 : 0) && ok;
        ok = file.writeFloat(table.quval) && ok;
    }
    return morv::writeSynthChunkRows(file, p[s.part]) && ok;
}

void CEngineMORV::applySynthChunk(Slots s, const morv::SynthChunk& chunk) {
    // The first layout lacks much of today's part (wavetable oscillators, ring modulator mode,
    // macro-oscillator patch, spectra, shaper curve, matrix slots 80 on): those start from the
    // initial sound, so that a file always reads the same whatever was loaded before.
    if (chunk.firstLayout) _initPreset(s);
    _initMatrixDestinations(s);
    for (int i = 0; i <= chunk.writeCount; ++i) {
        if (i == chunk.wavetableOscDefaultsAt) {
            _initWT(s, 0);
            _initWT(s, 1);
        }
        if (i < chunk.writeCount) _setValue(s, chunk.writes[i].id, chunk.writes[i].value);
    }
    for (int i = 0; i < chunk.matrixSlots && i < kMatrixSlots; ++i) {
        const morv::SynthChunk::MatrixSlot& slot = chunk.matrix[i];
        _setMXValue(s, kMatrixAmountId + i, slot.amount, slot.source, slot.destination);
    }
    for (int slot = 0; slot < 2; ++slot) {
        if (chunk.wavetable[slot].present) _applyStoredWavetable(s, slot, chunk.wavetable[slot]);
    }

    sPart& part = p[s.part];
    if (chunk.firstLayout) {
        morv::copyFirstLayoutRows(chunk.rows, part);
    } else {
        morv::copySynthChunkRows(chunk.rows, part);
    }
    _rebuildPartTables(s);
    _knobsFromRows(s);
    if (chunk.firstLayout) {
        _unshiftLadderFilters(s);
        _initModDefaults(s);
    }
    _updateSpectralTables(s);
    setAllImmediate(s.part);
    _initMatrixDestinations(s);
}

void CEngineMORV::_applyStoredWavetable(Slots s, int slot, const morv::StoredWavetable& stored) {
    // The path stays the sound's own, so saving it again keeps its wavetable even when the
    // file is not here (yet). A file that is missing or refused leaves the table as it was
    // and does not fail the sound.
    if (m_pEngine) m_pEngine->wavetablePath[slot][s.timbre] = stored.path;
    if (m_pWavetableLoader && !stored.path.empty()) m_pWavetableLoader->loadPartWavetable(slot, s.part, stored.path);
    CWavetable& table = wavetable[slot][s.part];
    table.antialias = stored.antialias;
    table.interpolate = stored.interpolate;
    table.quval = stored.quval;
}

void CEngineMORV::_knobsFromRows(Slots s) {
    // The sine raster is stored as its step (0..32), not as the knob's value.
    iparam[s.part][kSineRasterId] = static_cast<float>(p[s.part].cOSC808_PRASTER) / 32.0f;
}

void CEngineMORV::_rebuildPartTables(Slots s) {
    sPart& part = p[s.part];
    CTLWaves& waves = partTables[s.part].TLWaves;
    waves.RecalcWave(part.cOSC1_CUSTOM, CTLWaves::kOsc1WaveId);
    waves.RecalcWave(part.cOSC2_CUSTOM, CTLWaves::kOsc2WaveId);
    waves.RecalcWave(part.cOSC3_CUSTOM, CTLWaves::kOsc3WaveId);
    CTLShapes& shapes = partTables[s.part].TLShapes;
    if (isUntouchedHarmonicCurve(part)) {
        shapes.InitWaveShapes();
    } else {
        shapes.RecalcShape(part.cSHAPE_CUSTOM, part.cWS_MODE);
    }
}

void CEngineMORV::_unshiftLadderFilters(Slots s) {
    // Older sounds stored a shift for filter types that have none since; it is dropped.
    constexpr int kFirstLadderType = 6;
    sPart& part = p[s.part];
    if (part.cFLT_TYP >= kFirstLadderType) part.cFLT_SHIFT = 0.0f;
    if (part.cFLT2_TYP >= kFirstLadderType) part.cFLT2_SHIFT = 0.0f;
}
