/*
 * Passes formatted text to stderr unless the atomic quiet flag is set; callers supply the newline
 * themselves.
 */
#include "platform/core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace morv {

namespace {
std::atomic<bool> g_quiet{false};
}

void setLogQuiet(bool quiet) { g_quiet = quiet; }

void logLine(const char* format, ...) {
    if (g_quiet) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
}

}  // namespace morv
