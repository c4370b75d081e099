#pragma once
// dspkit::BufferAllocator: hands out segments of a fixed block of work memory (a voice's row),
// front to back. Engines take their delay lines and scratch buffers from it in Init, so no
// engine allocates at render time.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dspkit {

class BufferAllocator {
public:
    BufferAllocator() = default;
    BufferAllocator(void* memory, size_t size) { Init(memory, size); }

    void Init(void* memory, size_t size) {
        start_ = static_cast<uint8_t*>(memory);
        ptr_ = start_;
        free_ = size;
        size_ = size;
    }

    // Back to the start: every engine of a voice may use the whole block, since only one of
    // them sounds at a time.
    void Free() {
        ptr_ = start_;
        free_ = size_;
    }

    // n elements of T, or nullptr (and no change) when they do not fit. The position is first
    // rounded up to T's alignment, so float and 16-bit views of the same row stay aligned
    // whatever was taken before them.
    template <typename T>
    T* Allocate(size_t n) {
        const size_t misalign = reinterpret_cast<uintptr_t>(ptr_) % alignof(T);
        const size_t pad = misalign ? alignof(T) - misalign : 0;
        if (n > (SIZE_MAX - pad) / sizeof(T)) return nullptr;
        const size_t bytes = pad + n * sizeof(T);
        if (bytes > free_) return nullptr;
        T* result = reinterpret_cast<T*>(ptr_ + pad);
        ptr_ += bytes;
        free_ -= bytes;
        return result;
    }

    // Zeroes the whole block, so that an engine never finds another engine's bytes in it.
    void ClearMemory() {
        if (start_) std::memset(start_, 0, size_);
    }

    size_t free() const { return free_; }
    size_t size() const { return size_; }
    const void* start() const { return start_; }

private:
    uint8_t* ptr_ = nullptr;
    uint8_t* start_ = nullptr;
    size_t free_ = 0;
    size_t size_ = 0;
};

}  // namespace dspkit
