#pragma once
// printf-style diagnostics on stderr. Never call from the render thread.

namespace morv {

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Silences logLine (tests that provoke failures on purpose use it).
void setLogQuiet(bool quiet);

}  // namespace morv
