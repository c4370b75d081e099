#include "engine/CIScale.h"

#include <cmath>
#include <cstdio>

#include "library/CUFile.h"

namespace {

// Stored values are whole numbers carried as floats; 0.1 absorbs their rounding. Clamped in
// float first, so no value from a file or a host can overflow the conversion.
int storedIndex(float value, int highest) {
    const float v = value + 0.1f;
    if (!(v >= 0.0f)) return 0;
    if (v >= static_cast<float>(highest)) return highest;
    return static_cast<int>(v);
}

constexpr int kBaseNotes = 12;
constexpr unsigned kChunkBytes = 8;  // two floats after the tag

int indexOf(int64_t id) {
    return static_cast<int>(id & 0xFFF);
}

}  // namespace

CIScale::CIScale() = default;

int CIScale::positionOf(int note) const {
    // In 64 bits, so that no key, however far out of range, overflows on its way.
    const int p = static_cast<int>((int64_t{note} - m_BaseNote) % kBaseNotes);
    return p < 0 ? p + kBaseNotes : p;
}

int CIScale::transform(int note) const {
    const int i = positionOf(note);
    const int64_t mapped = int64_t{note} + currentScale().map[i] - i;
    return mapped < INT32_MIN ? INT32_MIN : static_cast<int>(mapped);
}

int CIScale::playableNote(int note) const {
    if (note < 0 || note > 127) return kNoNote;
    const int mapped = transform(note);
    return mapped < 0 || mapped > 127 ? kNoNote : mapped;
}

int CIScale::getRelKeyFromNote(int note) const {
    const sScale& scale = currentScale();
    const int degree = scale.map[positionOf(note)];
    for (int k = 0; k < scale.count; ++k)
        if (scale.degrees[k] == degree) return k;
    return 12;
}

void CIScale::applyScale(float value) {
    m_Scale = storedIndex(value, kScaleCount - 1);
    iparam[kIndexScale] = static_cast<float>(m_Scale);
}

void CIScale::applyBaseNote(float value) {
    m_BaseNote = static_cast<unsigned>(storedIndex(value, kBaseNotes - 1));
    iparam[kIndexBaseNote] = static_cast<float>(m_BaseNote);
}

int CIScale::setValue(int64_t id, float value) {
    if (std::isnan(value)) return 0;
    switch (indexOf(id)) {
        case kIndexScale:
            applyScale(value);
            return 1;
        case kIndexBaseNote:
            applyBaseNote(value);
            return 1;
        default:
            return 0;
    }
}

float CIScale::getValue(int64_t id) {
    return iparam[indexOf(id)];
}

void CIScale::setDefault(int64_t id) {
    const int index = indexOf(id);
    if (index == kIndexScale) applyScale(0.0f);
    if (index == kIndexBaseNote) applyBaseNote(0.0f);
}

int CIScale::incrValue(int64_t id) {
    switch (indexOf(id)) {
        case kIndexBaseNote:
            applyBaseNote(static_cast<float>((m_BaseNote + 1) % kBaseNotes));
            return 1;
        case kIndexScale:
            // Stepping walks the six everyday scales only (Chromatic to Blues minor); the
            // others are picked from the menu.
            applyScale(static_cast<float>((m_Scale + 1) % 6));
            return 1;
        default:
            return 0;
    }
}

const char* CIScale::getValueText(int64_t id) {
    switch (indexOf(id)) {
        case kIndexBaseNote:
            std::snprintf(sValueText, sizeof sValueText, "%s", saBaseNoteText[m_BaseNote]);
            return sValueText;
        case kIndexScale:
            std::snprintf(sValueText, sizeof sValueText, "%s - %s", saBaseNoteText[m_BaseNote],
                          currentScale().longName);
            return sValueText;
        default:
            sValueText[0] = 0;
            return sValueText;
    }
}

const char* CIScale::getLabelText(int64_t id) {
    switch (indexOf(id)) {
        case kIndexScale:
            return "Scale";
        case kIndexBaseNote:
            return "Base note";
        default:
            return "";
    }
}

int CIScale::save(CUFile* file) {
    if (!file) return 0;
    bool ok = file->writeItem("SCAL");
    ok = file->writeFloat(iparam[kIndexScale]) && ok;
    ok = file->writeFloat(iparam[kIndexBaseNote]) && ok;
    return ok ? 1 : 0;
}

int CIScale::load(CUFile* file) {
    if (!file || !file->takeItem("SCAL")) return 0;
    // A cut-off chunk is refused whole rather than read as zeros.
    if (file->remaining() < kChunkBytes) return 0;
    const float scale = file->readFloat();
    const float baseNote = file->readFloat();
    // A value that is not a number keeps the current setting.
    if (!std::isnan(scale)) applyScale(scale);
    if (!std::isnan(baseNote)) applyBaseNote(baseNote);
    return 1;
}
