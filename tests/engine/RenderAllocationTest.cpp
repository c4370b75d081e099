// The render thread allocates nothing: once warmed up, rendering blocks with notes, releases,
// the mod wheel, pitch bend and pressure in between allocates no memory.
//
// The test thread counts its allocations while it renders. Under the address sanitizer the
// sanitizer's allocation hook counts them, so that its own allocator keeps checking every
// new against its delete; in other builds this file replaces the global allocation functions
// of the engine test program with ones that count and pass to malloc and free.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/iEngine.h"

namespace {

thread_local bool tCounting = false;
std::atomic<long> gAllocations{0};

void count() {
    if (tCounting) gAllocations.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)

extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void countMalloc(const volatile void*, std::size_t) {
    count();
}
void ignoreFree(const volatile void*) {}
const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(countMalloc, ignoreFree);
}  // namespace

#else

namespace {

void* allocate(std::size_t size) {
    count();
    return std::malloc(size ? size : 1);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment) {
    count();
    const std::size_t a = static_cast<std::size_t>(alignment);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}

}  // namespace

// Every replacement is kept out of line, so that the compiler pairs each new with its delete
// instead of seeing the malloc and free inside.
[[gnu::noinline]] void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size);
}
[[gnu::noinline]] void* operator new(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

#endif

namespace {

// Plays a bar of notes and controller moves while rendering host buffers of an odd length.
void play(CEngine& engine, int bars) {
    float left[100], right[100];
    for (int bar = 0; bar < bars; ++bar) {
        for (int step = 0; step < 16; ++step) {
            const int note = 36 + (bar * 7 + step * 5) % 60;
            engine.noteOn(0, note, 60 + step * 4);
            engine.setController(0, 1, step / 15.0f, false);
            engine.setPitchbendFromMIDI(0, (step - 8) / 8.0f);
            engine.setChannelAftertouch(0, step / 16.0f);
            for (int b = 0; b < 20; ++b) engine.renderHostBuffer(left, right, 100);
            engine.noteOff(0, note, 40);
        }
    }
}

TEST(RenderAllocation, RenderingAllocatesNothingOnceWarm) {
    auto engine = std::make_unique<CEngine>();
    for (int timbre = 0; timbre < 2; ++timbre) {
        for (int mode : {0, 1, 2, 3}) {
            engine->m_MORV.timbralMode = mode;
            // Every module of both timbres on, so that every step of the voice runs.
            if (timbre == 1) engine->m_MORV.p[0].cMUTEMODUL = engine->m_MORV.p[1].cMUTEMODUL = 0;
            play(*engine, 1);  // warm-up
            gAllocations = 0;
            tCounting = true;
            play(*engine, 2);
            tCounting = false;
            EXPECT_EQ(gAllocations.load(), 0) << "mode " << mode << (timbre ? ", every module" : "");
        }
    }
}

// Arpeggios start and end their notes on the render thread.
TEST(RenderAllocation, PlayingArpeggiosAllocatesNothing) {
    auto engine = std::make_unique<CEngine>();
    for (CIPolyArpeggiator& arp : engine->m_MORV.m_Arpeggiator) {
        arp.setValue(0xD000, 1.0f);  // "Hold": released keys keep playing
        arp.setValue(0xD003, 0.0f);  // "1/32"
        arp.setValue(0xD004, 1.0f);  // gate: each note lasts until the next starts
        arp.iaOrder[3] = 0;          // a chord step
    }
    for (int mode : {0, 1, 2, 3}) {
        engine->m_MORV.timbralMode = mode;
        play(*engine, 1);
        gAllocations = 0;
        tCounting = true;
        play(*engine, 2);
        tCounting = false;
        EXPECT_EQ(gAllocations.load(), 0) << "mode " << mode;
        EXPECT_TRUE(std::any_of(std::begin(engine->m_bNoteIsOn), std::end(engine->m_bNoteIsOn),
                                [](bool on) { return on; }));
    }
}

TEST(RenderAllocation, TheCounterSeesAnAllocation) {
    gAllocations = 0;
    tCounting = true;
    auto block = std::make_unique<float[]>(32);
    tCounting = false;
    EXPECT_EQ(gAllocations.load(), 1);
}

}  // namespace
