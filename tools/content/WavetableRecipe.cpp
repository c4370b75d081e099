/*
 * Turns recipe lines into key spectra, adds up sines to make one run of samples from them, and
 * stores that run as a mono 24-bit WAV. The order is readWavetableRecipe, synthesiseWavetable,
 * writeWavetable, and only the recipe and then the sample vector pass between them. The reader
 * leaves at least one key and sorts the keys by position; the synthesis relies on both without
 * checking again. Faults in a line are reported through that line, faults of the whole table or of
 * the output file as a RecipeError.
 */
#include "tools/content/WavetableRecipe.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <sstream>

#include "dsp/CWavetable.h"

namespace morv::content {

namespace {

constexpr unsigned kDefaultCycle = 2048;
constexpr unsigned kMostWaves = 256;
constexpr float kPeak = 0.9f;
constexpr int kFileRate = 44100;

// Harmonics up to a quarter of the cycle: the synth's band limiting starts from there.
unsigned harmonicLimit(unsigned cycle, float asked) {
    // A cycle of 2048 allows 512 harmonics. Zero or less means that no count was asked for, and a
    // fraction is cut off, so 7.9 keeps 7.
    const unsigned limit = cycle / 4;
    if (asked <= 0.0f) return limit;
    return std::min(limit, static_cast<unsigned>(asked));
}

std::vector<float> shapeOf(const RecipeLine& line, unsigned cycle) {
    std::istringstream in(line.value);
    std::string shape;
    in >> shape;
    shape = lowercase(shape);
    std::vector<float> args;
    for (std::string token; in >> token;) {
        float v = 0.0f;
        if (!parseNumber(token, v)) line.fail("\"" + token + "\" is not a number");
        args.push_back(v);
    }
    // A missing argument takes its fallback. For a harmonic count that is 0, which harmonicLimit
    // reads as the full limit.
    const auto arg = [&](size_t i, float fallback) { return i < args.size() ? args[i] : fallback; };
    std::vector<float> h;
    const auto fill = [&](unsigned count, auto level) {
        h.assign(count, 0.0f);
        for (unsigned n = 1; n <= count; ++n) h[n - 1] = level(static_cast<float>(n));
    };
    constexpr float pi = std::numbers::pi_v<float>;
    if (shape == "sine") {
        h = {1.0f};
    } else if (shape == "saw") {
        fill(harmonicLimit(cycle, arg(0, 0)), [](float n) { return 1.0f / n; });
    } else if (shape == "square") {
        fill(harmonicLimit(cycle, arg(0, 0)),
             [](float n) { return static_cast<int>(n) % 2 ? 1.0f / n : 0.0f; });
    } else if (shape == "triangle") {
        fill(harmonicLimit(cycle, arg(0, 0)), [](float n) {
            // Odd harmonics fall with the square of n and change sign by turns: 1 for n = 1, -1/9
            // for n = 3, 1/25 for n = 5.
            const int k = static_cast<int>(n);
            return k % 2 ? ((k / 2) % 2 ? -1.0f : 1.0f) / (n * n) : 0.0f;
        });
    } else if (shape == "pulse") {
        const float width = arg(0, 0.25f);
        if (!(width > 0.0f && width < 1.0f)) line.fail("a pulse width lies between 0 and 1");
        // The width decides which harmonics vanish: at 0.25 the sine is practically zero for n =
        // 4, 8, 12 and so on.
        fill(harmonicLimit(cycle, arg(1, 0)), [width, pi](float n) { return std::sin(pi * n * width) / n; });
    } else if (shape == "formant") {
        const float centre = arg(0, 0), width = arg(1, 0);
        if (!(centre >= 1.0f && width > 0.0f))
            line.fail("formant needs a centre harmonic (>= 1) and a width");
        fill(harmonicLimit(cycle, arg(2, 0)), [centre, width](float n) {
            // Centre 6 and width 2 give about 1.04 at n = 6 and 0.64 at n = 8. The 0.25 / n part
            // keeps harmonics far from the bump from dropping to nothing.
            const float d = (n - centre) / width;
            return 0.25f / n + std::exp(-0.5f * d * d);
        });
    } else if (shape == "harmonics") {
        if (args.empty()) line.fail("harmonics needs the level of at least one harmonic");
        h = args;
        h.resize(std::min<size_t>(h.size(), harmonicLimit(cycle, 0)));
    } else {
        line.fail("unknown shape \"" + shape + "\"");
    }
    return h;
}

}  // namespace

WavetableRecipe readWavetableRecipe(const std::vector<RecipeLine>& lines,
                                    const std::filesystem::path& relativePath) {
    WavetableRecipe recipe;
    // The cycle is settled before any line is read, because shapeOf limits the harmonics by it.
    const unsigned asked = CWavetable::cycleLengthFromPath(relativePath);
    // The synth rounds a cycle length down to a power of two.
    recipe.cycle = kDefaultCycle;
    // For 1000, log2 is about 9.97, which gives 512. A length of 0 leaves the default in place.
    if (asked > 0)
        recipe.cycle = 1u << static_cast<unsigned>(std::floor(std::log2(static_cast<double>(asked))));
    for (const RecipeLine& line : lines) {
        const std::string name = lowercase(line.name);
        if (name == "waves") {
            float v = 0.0f;
            if (!parseNumber(line.value, v) || v < 1 || v > kMostWaves || std::floor(v) != v)
                line.fail("waves is a whole number from 1 to " + std::to_string(kMostWaves));
            recipe.waves = static_cast<unsigned>(v);
        } else if (name.compare(0, 4, "key ") == 0) {
            float position = 0.0f;
            if (!parseNumber(trim(name.substr(4)), position) || position < 0.0f || position > 1.0f)
                line.fail("a key's position lies from 0 to 1");
            recipe.keys.emplace_back(position, shapeOf(line, recipe.cycle));
        } else {
            line.fail("unknown wavetable setting \"" + line.name + "\"");
        }
    }
    if (recipe.keys.empty())
        throw RecipeError(relativePath.string() + ": a wavetable needs at least one key");
    // Stable, so two keys at one position keep their order in the recipe: the morph runs up to the
    // first of them and goes on from the second, a hard step in the table.
    std::stable_sort(recipe.keys.begin(), recipe.keys.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return recipe;
}

std::vector<float> synthesiseWavetable(const WavetableRecipe& recipe) {
    const unsigned n = recipe.cycle;
    std::vector<double> sine(n);
    // One period of a sine serves every harmonic: the k-th reads it k entries at a time and wraps
    // at n, so each harmonic closes exactly at the end of the cycle.
    for (unsigned i = 0; i < n; ++i) sine[i] = std::sin(2.0 * std::numbers::pi * i / n);

    std::vector<float> out(static_cast<size_t>(n) * recipe.waves, 0.0f);
    std::vector<double> wave(n);
    for (unsigned w = 0; w < recipe.waves; ++w) {
        // With 32 waves, wave 31 lands on position 1. A single wave takes position 0, which also
        // avoids a division by zero.
        const float position = recipe.waves > 1 ? static_cast<float>(w) / (recipe.waves - 1) : 0.0f;
        // The keys on either side of the position, and how far between them it lies.
        size_t upper = 0;
        while (upper < recipe.keys.size() && recipe.keys[upper].first < position) ++upper;
        // Before the first key or past the last, both indices end on the same key, so the span is
        // 0 and that key is used unchanged.
        const size_t lower = upper == 0 ? 0 : upper - 1;
        upper = std::min(upper, recipe.keys.size() - 1);
        const float span = recipe.keys[upper].first - recipe.keys[lower].first;
        const float t = span > 0.0f ? (position - recipe.keys[lower].first) / span : 0.0f;
        const auto& a = recipe.keys[lower].second;
        const auto& b = recipe.keys[upper].second;

        std::fill(wave.begin(), wave.end(), 0.0);
        const size_t harmonics = std::max(a.size(), b.size());
        for (size_t h = 0; h < harmonics; ++h) {
            // The shorter spectrum counts as zero beyond its end. Halfway from sine to saw the 2nd
            // harmonic is 0.5 * 0 + 0.5 * 0.5 = 0.25.
            const double level = (1.0 - t) * (h < a.size() ? a[h] : 0.0f) + t * (h < b.size() ? b[h] : 0.0f);
            if (level == 0.0) continue;
            const size_t k = h + 1;
            for (unsigned i = 0; i < n; ++i) wave[i] += level * sine[(k * i) % n];
        }
        double peak = 0.0;
        for (double v : wave) peak = std::max(peak, std::fabs(v));
        // A wave whose harmonics are all zero has no peak to scale by and stays silent.
        const double gain = peak > 0.0 ? kPeak / peak : 0.0;
        for (unsigned i = 0; i < n; ++i)
            out[static_cast<size_t>(w) * n + i] = static_cast<float>(wave[i] * gain);
    }
    return out;
}

void writeWavetable(const std::filesystem::path& file, const std::vector<float>& samples) {
    SF_INFO info{};
    info.samplerate = kFileRate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    SNDFILE* out = sf_open(file.c_str(), SFM_WRITE, &info);
    if (!out) throw RecipeError(file.string() + ": cannot be written (" + sf_strerror(nullptr) + ")");
    const sf_count_t frames = static_cast<sf_count_t>(samples.size());
    const bool written = sf_writef_float(out, samples.data(), frames) == frames;
    // sf_close stands first in the condition so that the handle is closed even after a short
    // write.
    if (sf_close(out) != 0 || !written) throw RecipeError(file.string() + ": writing failed");
}

}  // namespace morv::content
