#pragma once
// The transport's play position as the transport panel shows it: "mm:ss.mmm", with the hours
// in front (" h:mm:ss.mmm") from one hour on.
#include <string>

// `frames` into the timeline at `sampleRate`; a position or rate that is 0 (or not a number)
// reads "00:00.000".
std::string playTimeString(double frames, double sampleRate, bool withMilliseconds = true);
