#pragma once
// The RMS of each whole stretch of one channel, for comparing renders stretch by stretch.
#include <cmath>
#include <cstddef>
#include <vector>

inline std::vector<double> stretchRms(const std::vector<float>& channel, size_t stretch) {
    std::vector<double> rms;
    for (size_t start = 0; start + stretch <= channel.size(); start += stretch) {
        double sum = 0.0;
        for (size_t i = start; i < start + stretch; ++i) sum += static_cast<double>(channel[i]) * channel[i];
        rms.push_back(std::sqrt(sum / static_cast<double>(stretch)));
    }
    return rms;
}
