#include "dsp/CWavetable.h"

#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <limits>
#include <new>

#include "platform/core/HostClock.h"
#include "platform/fft/RealFFT.h"

namespace {

using sTable = CWavetable::sTable;

template <typename T>
std::unique_ptr<T[]> tryAllocateArray(size_t count) {
    return std::unique_ptr<T[]>(new (std::nothrow) T[count]);
}

// An empty table with the cycle settings of 2^ld-sample waves and room for `numWT` of them
// at every level; null when the memory is not there.
std::unique_ptr<sTable> allocateTable(unsigned ld, unsigned numWT) {
    std::unique_ptr<sTable> table(new (std::nothrow) sTable());
    if (!table) return nullptr;
    table->ldCycleSize = ld;
    table->cycleSize = 1u << ld;
    table->maskCycleSize = table->cycleSize - 1;
    table->numMipMap = 2 * ld - 1;
    table->numWT = numWT;
    const size_t floats = static_cast<size_t>(table->numMipMap) * table->cycleSize * numWT;
    table->m_Samples = tryAllocateArray<float>(floats);
    if (!table->m_Samples) return nullptr;
    return table;
}

// Reads up to `waves` waves of n samples, taking the first channel of interleaved frames.
// Returns the number of whole waves read: a file shorter than its header says yields fewer,
// and nothing unread is ever kept.
unsigned readWaves(SNDFILE* file, unsigned n, unsigned waves, int channels, float* out) {
    auto frames = tryAllocateArray<float>(static_cast<size_t>(n) * static_cast<size_t>(channels));
    if (!frames) return 0;
    unsigned read = 0;
    for (; read < waves; ++read) {
        if (sf_readf_float(file, frames.get(), n) != static_cast<sf_count_t>(n)) break;
        float* wave = out + static_cast<size_t>(read) * n;
        // A sample that is no number (a damaged float file) would spread through the wave's
        // filtered copies and leave the whole table silent NaN: it reads as silence.
        for (unsigned i = 0; i < n; ++i) {
            const float x = frames[static_cast<size_t>(i) * channels];
            wave[i] = std::isfinite(x) ? x : 0.0f;
        }
    }
    return read;
}

// Fills levels 1 and up with low-passed copies of the level-0 waves. Each wave is transformed
// once; every level then zeroes its bins from that spectrum.
bool buildLevels(sTable& table) {
    const unsigned n = table.cycleSize;
    morv::RealFFT fft(table.ldCycleSize);
    if (!fft.valid()) return false;
    auto spectrum = tryAllocateArray<std::complex<float>>(fft.bins());
    auto work = tryAllocateArray<std::complex<float>>(fft.bins());
    if (!spectrum || !work) return false;
    const float gain = 1.0f / static_cast<float>(n);
    for (unsigned w = 0; w < table.numWT; ++w) {
        fft.forward(table.wave(0, w), spectrum.get());
        float cutoff = CWavetable::kFirstCutoff;
        for (unsigned level = 1; level < table.numMipMap; ++level) {
            std::copy(spectrum.get(), spectrum.get() + fft.bins(), work.get());
            CWavetable::zeroAboveCutoff(work.get(), n, cutoff);
            float* out = table.wave(level, w);
            fft.inverse(work.get(), out);
            for (unsigned i = 0; i < n; ++i) out[i] *= gain;
            cutoff *= CWavetable::kCutoffStep;
        }
    }
    return true;
}

// Leading decimal digits of `text`, saturating far above any valid cycle length; -1 when
// there are none.
long leadingNumber(const std::string& text) {
    long value = -1;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        value = std::min<long>((value < 0 ? 0 : value) * 10 + (c - '0'), 1'000'000);
    }
    return value;
}

float clampUnit(float x) {
    if (!(x >= 0.0f)) return 0.0f;  // NaN too
    return x > 1.0f ? 1.0f : x;
}

}  // namespace

CWavetable::CWavetable() = default;

CWavetable::~CWavetable() {
    delete m_table.load(std::memory_order_acquire);
}

// ---------------------------------------------------------------- loading

namespace {

// log2 of the wave length a table of `cycleLength` plays (0: the default), rounded down to a
// power of two; 0 when no table plays that length.
unsigned ldCycleSizeOf(unsigned cycleLength) {
    if (cycleLength == 0) return CWavetable::kDefaultLdCycleSize;
    if (cycleLength < CWavetable::kMinCycleLength || cycleLength > CWavetable::kMaxCycleLength) return 0;
    return static_cast<unsigned>(std::bit_width(cycleLength)) - 1;
}

}  // namespace

bool CWavetable::takesFile(unsigned cycleLength, int channels, int64_t frames) {
    // The header is outside input: a wave needs a whole cycle of frames and a sane channel count.
    const unsigned ld = ldCycleSizeOf(cycleLength);
    return ld != 0 && channels >= 1 && channels <= kMaxChannels && frames >= (int64_t{1} << ld);
}

bool CWavetable::load(const std::string& path, unsigned cycleLength) {
    if (path.empty()) return false;
    const unsigned ld = ldCycleSizeOf(cycleLength);
    if (ld == 0) return false;

    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) return false;
    if (!takesFile(cycleLength, info.channels, info.frames)) {
        sf_close(file);
        return false;
    }
    const sf_count_t cycle = sf_count_t{1} << ld;
    const unsigned n = 1u << ld;
    const auto claimed = static_cast<unsigned>(std::min<sf_count_t>(info.frames / cycle, kMaxWaves));
    // Level 0 first, so the table is sized by the waves that really arrived, not by the header.
    auto level0 = tryAllocateArray<float>(static_cast<size_t>(claimed) * n);
    const unsigned waves = level0 ? readWaves(file, n, claimed, info.channels, level0.get()) : 0;
    sf_close(file);
    if (waves == 0) return false;
    std::unique_ptr<sTable> table = allocateTable(ld, waves);
    if (!table) return false;
    std::copy(level0.get(), level0.get() + static_cast<size_t>(waves) * n, table->m_Samples.get());
    level0.reset();
    table->m_iNumFrames =
        static_cast<int>(std::min<sf_count_t>(info.frames, std::numeric_limits<int>::max()));
    table->m_iNumChannels = info.channels;
    table->m_fSampleRate = static_cast<float>(info.samplerate);
    if (!buildLevels(*table)) return false;
    setMipMapTable(*table);

    publish(std::move(table), morv::hostClockNow());
    m_bLoaded.store(true);
    wasLoaded.store(true);
    return true;
}

void CWavetable::setMipMapTable(sTable& table) {
    std::fill(std::begin(table.iMMTOffset), std::end(table.iMMTOffset), 0u);
    const unsigned length = table.levelLength();
    const unsigned topLevel = table.numMipMap > 0 ? table.numMipMap - 1 : 0;
    auto levelStart = [&](unsigned level) { return std::min(level, topLevel) * length; };
    // Up to 1.5 cycle samples per output sample every harmonic fits; from there on each half
    // octave of speed drops to the next level.
    table.iMMTOffset[3] = levelStart(1);
    const unsigned last = std::min(table.cycleSize / 2, kMipTableSize);
    for (unsigned t = 4; t < last; ++t) {
        const auto level =
            static_cast<unsigned>(2.0 * std::log(static_cast<double>(t - 2)) / 0.6931471805599453);
        table.iMMTOffset[t] = levelStart(level);
    }
}

void CWavetable::zeroAboveCutoff(std::complex<float>* bins, unsigned n, float cutoff) {
    // DC and Nyquist are always kept; the comparison is in single precision, so 2048 * 0.35355338
    // (= 511.99997) keeps harmonic 511 and drops 512.
    for (unsigned k = 1; k < n / 2; ++k) {
        if (static_cast<float>(k) > static_cast<float>(n) * cutoff) bins[k] = 0.0f;
    }
}

void CWavetable::fft_lowpass(morv::RealFFT& fft, float cutoff, const float* input, unsigned n,
                             float* output) {
    if (fft.size() != n || !fft.valid()) {
        std::copy(input, input + n, output);
        return;
    }
    std::vector<std::complex<float>> bins(fft.bins());
    fft.forward(input, bins.data());
    zeroAboveCutoff(bins.data(), n, cutoff);
    fft.inverse(bins.data(), output);
    const float gain = 1.0f / static_cast<float>(n);
    for (unsigned i = 0; i < n; ++i) output[i] *= gain;
}

unsigned CWavetable::cycleLengthFromPath(const std::filesystem::path& path) {
    for (const auto& component : path) {
        const std::string name = component.string();
        if (name.size() < 5) continue;
        bool isTable = true;
        for (size_t i = 0; i < 5; ++i) {
            isTable = isTable && std::tolower(static_cast<unsigned char>(name[i])) == "table"[i];
        }
        if (!isTable) continue;
        const long length = leadingNumber(name.substr(5));
        if (length >= kMinCycleLength && length <= kMaxCycleLength) return static_cast<unsigned>(length);
    }
    return 0;
}

// ---------------------------------------------------------------- retiring old tables

void CWavetable::publish(std::unique_ptr<sTable> table, uint64_t nowNanos) {
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    // Numbered under the lock, so generations follow the order of the swaps even when two
    // threads load at once.
    table->generation = ++m_lastGeneration;
    sTable* old = m_table.exchange(table.release(), std::memory_order_acq_rel);
    if (old) m_retired.push_back({std::unique_ptr<sTable>(old), nowNanos});
    collect(nowNanos);
}

void CWavetable::collect(uint64_t nowNanos) {
    // A lookup that read a newer table than a retired one is sequenced after every lookup that
    // read the retired one; the acquire here makes those reads happen before the free.
    const uint64_t played = m_playedGeneration.load(std::memory_order_acquire);
    std::erase_if(m_retired, [=](const Retired& r) {
        return played > r.table->generation || (nowNanos >= r.since && nowNanos - r.since >= kGraceNanos);
    });
}

void CWavetable::releaseRetired(uint64_t nowNanos) {
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    collect(nowNanos);
}

size_t CWavetable::retiredCount() const {
    std::lock_guard<std::mutex> lock(m_retiredMutex);
    return m_retired.size();
}

// ---------------------------------------------------------------- lookups

float CWavetable::getInterpolatedSample(uint32_t increment, uint32_t phase, float position, bool track) {
    const sTable* tab = m_table.load(std::memory_order_acquire);
    if (!tab) return 0.0f;  // a published table always has at least one wave

    const unsigned shift = kPhaseBits - tab->ldCycleSize;
    const unsigned i = (phase >> shift) & tab->maskCycleSize;
    const unsigned i2 = (i + 1) & tab->maskCycleSize;
    const float t = static_cast<float>(phase & ((1u << shift) - 1)) / static_cast<float>(1u << shift);

    const uint32_t mip = increment >> (shift - 1);
    const unsigned base =
        (antialias.load(std::memory_order_relaxed) && mip < kMipTableSize) ? tab->iMMTOffset[mip] : 0u;
    const float* level = tab->m_Samples.get() + base;
    auto S = [&](unsigned w) {
        const float* wave = level + static_cast<size_t>(w) * tab->cycleSize;
        return (1.0f - t) * wave[i] + t * wave[i2];
    };

    position = clampUnit(position);
    const unsigned numWT = tab->numWT;
    float value;
    if (interpolate.load(std::memory_order_relaxed)) {
        const float h = static_cast<float>(numWT - 1);
        const float scaled = position * h;
        const unsigned m = std::min(static_cast<unsigned>(scaled), numWT - 1);
        const float r = scaled - static_cast<float>(m);
        const unsigned m1 = m + 1 < numWT ? m + 1 : m;
        if (track) {
            visiblePOS.store(position, std::memory_order_relaxed);
            visibleWT.store(static_cast<unsigned>(h * position + 0.5f), std::memory_order_relaxed);
        }
        value = (1.0f - r) * S(m) + r * S(m1);
    } else {
        // Only even waves are played without interpolation.
        unsigned m = std::min(static_cast<unsigned>(position * static_cast<float>(numWT)), numWT - 1);
        m &= ~1u;
        if (track) {
            const float shown = static_cast<float>(m) / static_cast<float>(numWT);
            visiblePOS.store(shown, std::memory_order_relaxed);
            visibleWT.store(static_cast<unsigned>(static_cast<float>(numWT - 1) * shown + 0.5f),
                            std::memory_order_relaxed);
        }
        value = S(m);
    }

    float gain = 1.0f;
    if (windowed.load(std::memory_order_relaxed)) {
        const float s = std::sin(3.14159265f * static_cast<float>(i) / static_cast<float>(tab->cycleSize));
        gain = s * s;
    }
    // Done with `tab`: tell the loading side (a plain store on common hardware).
    m_playedGeneration.store(tab->generation, std::memory_order_release);
    const float steps = quval.load(std::memory_order_relaxed);
    if (steps > 0.0f) return gain * std::round(value * steps) / steps;
    return gain * value;
}

// ---------------------------------------------------------------- editor side

unsigned CWavetable::numWT() const {
    const sTable* tab = table();
    return tab ? tab->numWT : 0;
}

unsigned CWavetable::cycleSize() const {
    const sTable* tab = table();
    return tab ? tab->cycleSize : 1u << kDefaultLdCycleSize;
}

void CWavetable::setVisibleWT(float position) {
    visiblePOS.store(position);
    const unsigned waves = numWT();
    visibleWT.store(
        waves == 0 ? 0 : static_cast<unsigned>(static_cast<float>(waves - 1) * clampUnit(position) + 0.5f));
}

bool CWavetable::hasChanged() {
    const unsigned wave = visibleWT.load();
    const float position = visiblePOS.load();
    const bool changed = wave != lastWT || wasLoaded.load() || std::fabs(lastPOS - position) > 0.0001f;
    wasLoaded.store(false);
    lastWT = wave;
    lastPOS = position;
    return changed;
}

float CWavetable::getWaveValue(int wave, float x) const {
    const sTable* tab = table();
    if (!tab) return 0.0f;
    const double index = std::trunc((static_cast<double>(wave) + x) * tab->cycleSize);
    if (!(index >= 0.0) || index >= static_cast<double>(tab->levelLength())) return 0.0f;
    return tab->m_Samples[static_cast<size_t>(index)];
}

float CWavetable::getWaveValue(float x) const {
    const sTable* tab = table();
    if (!tab) return 0.0f;
    const unsigned i = std::min(static_cast<unsigned>(clampUnit(x) * static_cast<float>(tab->cycleSize)),
                                tab->maskCycleSize);
    const unsigned numWT = tab->numWT;
    const float position = clampUnit(visiblePOS.load());
    if (interpolate.load()) {
        const float scaled = position * static_cast<float>(numWT - 1);
        const unsigned m = std::min(static_cast<unsigned>(scaled), numWT - 1);
        const float r = scaled - static_cast<float>(m);
        const unsigned m1 = m + 1 < numWT ? m + 1 : m;
        return (1.0f - r) * tab->wave(0, m)[i] + r * tab->wave(0, m1)[i];
    }
    const unsigned m = std::min(static_cast<unsigned>(position * static_cast<float>(numWT)), numWT - 1);
    return tab->wave(0, m)[i];
}
