/*
 * Formats a frame position as clock text by turning it into whole milliseconds and splitting those
 * by integer division.
 */
#include "app/PlayTimeText.h"

#include <cmath>
#include <cstdio>

std::string playTimeString(double frames, double sampleRate, bool withMilliseconds) {
    const double wholeFrames = std::isfinite(frames) ? std::trunc(frames) : 0.0;
    // Written as !(x > 0.0) so that a NaN rate counts as zero too, which keeps the conversion to
    // an integer defined.
    const bool zero = !(wholeFrames > 0.0) || !(sampleRate > 0.0) || !std::isfinite(sampleRate);
    const double seconds = zero ? 0.0 : wholeFrames / sampleRate;
    // Milliseconds are rounded on the whole time, so 59.9996 s carries into the next second
    // and reads 01:00.000 instead of a thousandth millisecond.
    long long totalMillis = withMilliseconds ? std::llround(seconds * 1000.0)
                                             : static_cast<long long>(seconds) * 1000;
    // 3725.5 s is 3725500 ms: 500 ms and 3725 s, so 1 hour, 2 minutes and 5 seconds, shown as "
    // 1:02:05.500". Without milliseconds the fraction was cut off, not rounded.
    const long long millis = totalMillis % 1000;
    const long long s = totalMillis / 1000;
    const long long hours = s / 3600;
    const long long minutes = (s % 3600) / 60;
    const long long secs = s % 60;

    char text[64];
    if (hours > 0) {
        if (withMilliseconds) std::snprintf(text, sizeof text, "%2lld:%02lld:%02lld.%03lld", hours, minutes, secs, millis);
        else std::snprintf(text, sizeof text, "%2lld:%02lld:%02lld", hours, minutes, secs);
    } else {
        if (withMilliseconds) std::snprintf(text, sizeof text, "%02lld:%02lld.%03lld", minutes, secs, millis);
        else std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, secs);
    }
    return text;
}
