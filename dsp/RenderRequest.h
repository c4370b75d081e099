#pragma once
// Requests that the editing thread leaves for the render thread (clear a line, apply a new
// length, switch a mode), taken once at the start of a block.
//
// Most blocks find no request. A plain load looks first, so the render thread pays for the
// atomic exchange (a locked instruction, dozens of them per block over the four effect hosts)
// only when a request is waiting; one set after the look is taken next block.
#include <atomic>

namespace morv::fx {

// True once for each request set on the flag.
inline bool takeRequest(std::atomic<bool>& flag) {
    return flag.load(std::memory_order_acquire) && flag.exchange(false, std::memory_order_acquire);
}

// The waiting request (and clears it), or `none`.
template <typename T>
T takeRequest(std::atomic<T>& request, T none) {
    if (request.load(std::memory_order_acquire) == none) return none;
    return request.exchange(none, std::memory_order_acquire);
}

}  // namespace morv::fx
