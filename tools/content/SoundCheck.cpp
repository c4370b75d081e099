#include "tools/content/SoundCheck.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <memory>
#include <numbers>

#include "engine/EngineGlobals.h"
#include "engine/iEngine.h"
#include "library/CInstrumentLibrary.h"
#include "library/CUFile.h"
#include "library/EngineLibraryHost.h"
#include "library/SharedContainer.h"
#include "library/TaggedFileSave.h"
#include "platform/core/Folders.h"
#include "platform/core/MainQueue.h"
#include "platform/fft/RealFFT.h"

namespace morv::content {

namespace {

constexpr unsigned kHostBuffer = 256;
constexpr unsigned kLog2Frame = 11;
constexpr unsigned kFrame = 1u << kLog2Frame;
constexpr int kBands = 20;
constexpr float kLowestBandHz = 50.0f;
constexpr float kHighestBandHz = 16000.0f;
// Band levels below this (relative to the loudest) are inaudible next to it: a floor keeps
// silence from deciding a comparison.
constexpr float kFloorDb = -70.0f;
constexpr float kEnvelopeWindowSeconds = 0.01f;
// The stretches of a rendered note, in seconds from its start; the last reaches to the end.
constexpr float kOnsetEnd = 0.1f;
constexpr float kEarlyEnd = 0.35f;
constexpr unsigned kSeed = 20261214;

float toDb(double power) {
    return static_cast<float>(10.0 * std::log10(std::max(power, 1e-20)));
}

// Average power spectrum of samples [from, to), in frames of kFrame (Hann window, half
// overlap); a stretch shorter than a frame is zero-padded.
std::vector<double> powerSpectrum(RealFFT& fft, const std::vector<float>& x, size_t from, size_t to) {
    std::vector<double> power(fft.bins(), 0.0);
    std::vector<float> frame(kFrame);
    std::vector<std::complex<float>> bins(fft.bins());
    int frames = 0;
    for (size_t start = from; start < to || frames == 0; start += kFrame / 2) {
        for (unsigned i = 0; i < kFrame; ++i) {
            const size_t at = start + i;
            const float w = 0.5f - 0.5f * std::cos(2.0f * std::numbers::pi_v<float> * i / kFrame);
            frame[i] = at < to ? x[at] * w : 0.0f;
        }
        fft.forward(frame.data(), bins.data());
        for (size_t b = 0; b < bins.size(); ++b) power[b] += std::norm(bins[b]);
        ++frames;
        if (start + kFrame >= to) break;
    }
    for (double& p : power) p /= frames;
    return power;
}

std::vector<float> bandLevels(const std::vector<double>& power, float rate) {
    std::vector<float> bands(kBands);
    const float ratio = std::pow(kHighestBandHz / kLowestBandHz, 1.0f / kBands);
    for (int b = 0; b < kBands; ++b) {
        const float lo = kLowestBandHz * std::pow(ratio, static_cast<float>(b));
        const float hi = lo * ratio;
        double sum = 0.0;
        for (size_t k = 0; k < power.size(); ++k) {
            const float f = static_cast<float>(k) * rate / kFrame;
            if (f >= lo && f < hi) sum += power[k];
        }
        bands[b] = toDb(sum);
    }
    return bands;
}

float centroidOf(const std::vector<double>& power, float rate) {
    double weighted = 0.0, total = 0.0;
    for (size_t k = 1; k < power.size(); ++k) {
        weighted += power[k] * static_cast<double>(k) * rate / kFrame;
        total += power[k];
    }
    return total > 0.0 ? static_cast<float>(weighted / total) : 0.0f;
}

double meanSquare(const std::vector<float>& x, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(x[i]) * x[i];
    return to > from ? sum / static_cast<double>(to - from) : 0.0;
}

}  // namespace

SoundCheck renderSound(CEngine& engine, const NotePlan& plan) {
    const float rate = SAMPLERATE;
    const size_t holdFrames = static_cast<size_t>(plan.holdSeconds * rate);
    const size_t totalFrames = holdFrames + static_cast<size_t>(plan.releaseSeconds * rate);
    std::vector<float> mono(totalFrames);
    std::vector<float> left(kHostBuffer), right(kHostBuffer);
    SoundCheck check;

    // Oscillator phases, noise and random modulation draw from the voices' generators, effects
    // from rand(): the same seed for every render makes a sound's numbers repeatable, so only
    // the sound itself tells two apart.
    std::srand(kSeed);
    engine.m_MORV.seedRandomDraws(kSeed);
    // A sound starts at full level, as after a load.
    engine.masterEnvelope = 1.0f;
    engine.masterDecay = 1.0f;
    for (int note : plan.notes) engine.noteOn(0, note, plan.velocity);
    bool released = false;
    for (size_t done = 0; done < totalFrames;) {
        if (!released && done >= holdFrames) {
            for (int note : plan.notes) engine.noteOff(0, note, 0);
            released = true;
        }
        const unsigned frames = static_cast<unsigned>(std::min<size_t>(kHostBuffer, totalFrames - done));
        engine.renderHostBuffer(left.data(), right.data(), frames);
        for (unsigned i = 0; i < frames; ++i) {
            if (!std::isfinite(left[i]) || !std::isfinite(right[i])) check.finite = false;
            check.peak = std::max({check.peak, std::fabs(left[i]), std::fabs(right[i])});
            mono[done + i] = 0.5f * (left[i] + right[i]);
        }
        done += frames;
    }
    if (!check.finite) return check;

    check.peakDb = 20.0f * std::log10(std::max(check.peak, 1e-10f));
    const double held = meanSquare(mono, 0, holdFrames);
    check.rmsDb = toDb(held);
    check.tailRatio =
        held > 0.0 ? static_cast<float>(std::sqrt(meanSquare(mono, holdFrames, totalFrames) / held)) : 0.0f;

    const size_t window = static_cast<size_t>(kEnvelopeWindowSeconds * rate);
    std::vector<double> envelope;
    for (size_t at = 0; at + window <= holdFrames; at += window)
        envelope.push_back(meanSquare(mono, at, at + window));
    const double loudest = envelope.empty() ? 0.0 : *std::max_element(envelope.begin(), envelope.end());
    for (size_t w = 0; w < envelope.size(); ++w) {
        if (envelope[w] >= 0.81 * loudest) {  // 90 % in amplitude
            check.attackMs = static_cast<float>(w * window) / rate * 1000.0f;
            break;
        }
    }

    RealFFT fft(kLog2Frame);
    check.centroidHz = centroidOf(powerSpectrum(fft, mono, 0, holdFrames), rate);
    const size_t edges[] = {0, static_cast<size_t>(kOnsetEnd * rate), static_cast<size_t>(kEarlyEnd * rate),
                            holdFrames, totalFrames};
    for (int s = 0; s < 4; ++s) {
        const auto bands = bandLevels(powerSpectrum(fft, mono, edges[s], edges[s + 1]), rate);
        check.fingerprint.insert(check.fingerprint.end(), bands.begin(), bands.end());
    }
    const float top = *std::max_element(check.fingerprint.begin(), check.fingerprint.end());
    for (float& level : check.fingerprint) level = std::max(level - top, kFloorDb);
    return check;
}

std::optional<SoundCheck> renderInstrumentFile(const std::filesystem::path& file, const NotePlan& plan) {
    auto engine = std::make_unique<CEngine>();
    CEngineLibraryHost host(*engine);
    CInstrumentLibrary library(host);
    host.setInstrumentLibrary(&library);
    const bool loaded = library.loadInstrumentFromURL(file, false);
    // The editor's refreshes that the load posted have nobody to reach here.
    morv::MainQueue::shared().clear();
    if (!loaded) return std::nullopt;
    return renderSound(*engine, plan);
}

std::optional<SoundCheck> renderInstrument(const std::filesystem::path& content, const std::string& name,
                                           const NotePlan& plan) {
    // A sound finds its wavetables in the shared container, as the programs' sounds do: give
    // it the content's own (never replacing a file), or it plays the fallback table.
    if (morv::ensureSharedContainer()) morv::copyFactoryFolder(content, morv::sharedContainer(), "wavetables");
    return renderInstrumentFile(content / "instruments" / (name + ".morv"), plan);
}

bool saveSoundFile(CEngine& engine, const std::filesystem::path& file) {
    CEngineLibraryHost host(engine);
    return morv::saveTaggedFile(file, [&host](CUFile& f) {
        return f.writeItem("mMRV") && f.writeInt(CInstrumentLibrary::kInstrumentVersion) &&
               host.writeInstrument(f);
    });
}

float fingerprintDistance(const SoundCheck& a, const SoundCheck& b) {
    const size_t n = std::min(a.fingerprint.size(), b.fingerprint.size());
    if (n == 0) return 0.0f;
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i) sum += std::fabs(a.fingerprint[i] - b.fingerprint[i]);
    return static_cast<float>(sum / static_cast<double>(n));
}

}  // namespace morv::content
