// The synth's side of the modulation matrix: the amount, source and destination ids of the
// 104 slots, their texts and labels, the slot destinations and fill sources, and the
// envelope test of the control tick.
#include <cmath>
#include <cstdio>

#include "engine/CEngineMORV.h"

namespace {

constexpr int kAmountBase = 2500;
constexpr int kSourceBase = 2700;
constexpr int kDestinationBase = 2900;
constexpr int kSlots = CModMatrix::kSlots;

// The order in which initMatrixDestinations sets the slots (the wavetable slots twice).
struct SlotRange {
    int first, last;
};
constexpr SlotRange kDestinationOrder[] = {{0, 13}, {92, 103}, {14, 91}, {92, 103}};

// The order of source ids in which initModDefaults fills empty slots.
constexpr SlotRange kFillOrder[] = {
    {2700, 2713}, {2792, 2803}, {2782, 2785}, {2718, 2722}, {2780, 2781}, {2715, 2715}, {2714, 2714},
    {2717, 2717}, {2716, 2716}, {2723, 2725}, {2728, 2728}, {2726, 2727}, {2729, 2731}, {2734, 2734},
    {2732, 2733}, {2735, 2744}, {2748, 2749}, {2745, 2747}, {2750, 2750}, {2772, 2779}, {2751, 2771},
};

}  // namespace

void CEngineMORV::_setMatrixValue(Slots s, int index, float x) {
    const int slot = (index - kAmountBase) % 200;
    if (slot < 0 || slot >= kSlots) return;
    CParam& amount = m_pMX_AMOUNT[s.timbre][slot];
    if (index < kSourceBase) {
        amount.set(x, mmx.MXSetAmount(this, s.part, slot, x), false);
        return;
    }
    const float depth = index < kDestinationBase ? mmx.MXSelectSource(this, s.part, slot, x)
                                                 : mmx.MXSelectDestination(this, s.part, slot, x);
    // The new pair may have another curve: its depth takes effect with the pair, so that
    // the slot sounds as it will after the sound is saved and read back.
    const float setting = iparam[s.part][kAmountBase + slot];
    amount.set(std::isfinite(setting) ? setting : 0.5f, depth, true);
}

float CEngineMORV::_matrixSetAmountSourceDest(Slots s, int slot, float amount, unsigned source,
                                              unsigned destination) {
    return mmx.MXSetAmountSourceDest(this, s.part, slot, amount, source, destination);
}

void CEngineMORV::_matrixAmountText(Slots s, int slot, float amount, char* out) {
    mmx.MXGetAmountText(this, s.part, slot, amount, out);
}

const char* CEngineMORV::_matrixSourceName(int source) {
    return CModMatrix::sourceName(source);
}

void CEngineMORV::_matrixAmountLabel(Slots s, int slot, char* out) {
    out[0] = 0;
    if (slot < 0 || slot >= kSlots) return;
    const char* source = CModMatrix::sourceName(CModMatrix::sourceNumber(iparam[s.part][kSourceBase + slot]));
    std::snprintf(out, kTextSize, "%s >>> %s", source[0] ? source : "no source",
                  CModMatrix::kSlotTable[slot].label);
}

const char* CEngineMORV::_matrixSourceTitle(int slot) {
    return slot >= 0 && slot < kSlots ? CModMatrix::kSlotTable[slot].title : "";
}

void CEngineMORV::_initMatrixDestinations(Slots s) {
    for (const SlotRange& r : kDestinationOrder) {
        for (int i = r.first; i <= r.last; ++i)
            _setValue(s, kDestinationBase + i, static_cast<float>(CModMatrix::kSlotTable[i].destination));
    }
}

void CEngineMORV::initMatrixDestinations() {
    _initMatrixDestinations(editedSlots());
}

void CEngineMORV::_initModDefault(Slots s, int id, int source) {
    if (_getValue(s, id) != 0.0f) return;
    _setValue(s, id - 200, 0.5f);
    _setValue(s, id, static_cast<float>(source));
}

void CEngineMORV::initModDefault(int id, int source) {
    _initModDefault(editedSlots(), id, source);
}

void CEngineMORV::_initModDefaults(Slots s) {
    for (const SlotRange& r : kFillOrder) {
        for (int id = r.first; id <= r.last; ++id) {
            const int fill = CModMatrix::kSlotTable[id - kSourceBase].fillSource;
            if (fill >= 0) _initModDefault(s, id, fill);
        }
    }
}

void CEngineMORV::initModDefaults() {
    _initModDefaults(editedSlots());
}

bool CEngineMORV::_isActiveADSR(int part, int source) const {
    if (part < 0 || part >= kParts || source < 0) return false;
    const float* raw = iparam[part];
    const uint32_t muted = static_cast<uint32_t>(p[part].cMUTEMODUL);
    for (int i = 0; i < kSlots; ++i) {
        if (CModMatrix::sourceNumber(raw[kSourceBase + i]) != source) continue;
        if (raw[kAmountBase + i] == 0.5f) continue;
        const int d = CModMatrix::destinationNumber(raw[kDestinationBase + i]);
        if (d >= 0 && (CModMatrix::iaMX_ModuleBits[d] & muted) == 0) return true;
    }
    return false;
}
