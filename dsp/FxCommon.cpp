/*
 * Reads and writes an effect's floats through a CUFile, reporting failure as false.
 */
#include "dsp/FxCommon.h"

#include "library/CUFile.h"

namespace morv::fx {

bool readFloats(CUFile* file, float* out, int count) {
    if (count < 0 || file->remaining() < static_cast<uint64_t>(count) * 4u) return false;
    for (int i = 0; i < count; ++i) out[i] = file->readFloat();
    return true;
}

bool writeItem(CUFile* file, const char* tag, const float* values, int count) {
    bool ok = file->writeItem(tag);
    // The write stands before ok, so later values are still attempted after a failure.
    for (int i = 0; i < count; ++i) ok = file->writeFloat(values[i]) && ok;
    return ok;
}

}  // namespace morv::fx
