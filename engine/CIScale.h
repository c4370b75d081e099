#pragma once
// CIScale: bends every incoming key onto a scale.
//
// A key that is not a degree of the chosen scale, counted from the chosen base key, is
// lowered to the nearest degree below it. The engine maps every note-on and note-off
// through it (module 7 of the parameter ids: index 0 the scale, 1 the base key); the
// keyboard views read the same table to mark scale keys.
//
// Near the bottom of the key range the mapping can fall below key 0: callers use
// playableNote(), which reports such keys so that they are dropped.
#include <cstdint>

#include "engine/CIModule.h"
#include "engine/ScaleTable.h"

class CIScale : public CIModule {
public:
    static constexpr int kIndexScale = 0;
    static constexpr int kIndexBaseNote = 1;
    // What playableNote() gives for a key that must not sound.
    static constexpr int kNoNote = -1;

    CIScale();

    // The key on the scale; may leave 0..127 (or go negative) near the ends of the range.
    int transform(int note) const;
    // The key on the scale, or kNoNote when the key or its mapping lies outside 0..127.
    int playableNote(int note) const;
    // The index, in the scale's degree list, of the degree the key is lowered to.
    int getRelKeyFromNote(int note) const;

    // The engine calls these with the ids of module 7. The int overrides let a caller that
    // holds any module reach the same operations.
    int setValue(int64_t id, float value);
    float getValue(int64_t id);
    const char* getValueText(int64_t id);
    const char* getLabelText(int64_t id);
    void setDefault(int64_t id);
    int incrValue(int64_t id);

    int setValue(int id, float value) override { return setValue(static_cast<int64_t>(id), value); }
    float getValue(int id) override { return getValue(static_cast<int64_t>(id)); }
    const char* getValueText(int id) override { return getValueText(static_cast<int64_t>(id)); }
    const char* getLabelText(int id) override { return getLabelText(static_cast<int64_t>(id)); }
    void setDefault(int id) override { setDefault(static_cast<int64_t>(id)); }
    int incrValue(int id) override { return incrValue(static_cast<int64_t>(id)); }

    // The "SCAL" chunk: the scale index and the base key as floats.
    int load(CUFile* file) override;
    int save(CUFile* file) override;

    const sScale& currentScale() const { return saScale[m_Scale]; }

    // Always a row of saScale (0..kScaleCount-1) and a key 0..11: setters clamp.
    int m_Scale = 0;
    unsigned m_BaseNote = 0;

private:
    // The position of a key in the octave above the base key, 0..11.
    int positionOf(int note) const;
    void applyScale(float value);
    void applyBaseNote(float value);
};
