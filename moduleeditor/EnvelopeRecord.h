#pragma once
// EnvelopeRecord: one multi-segment envelope of a part record as the envelope editor sees it.
//
// Levels and slopes always belong to the envelope itself; its time grid (times, point count,
// loop, end, sync and fix) is envelope 1's unless the envelope runs free. Every read is held
// to what the 64-entry lists can serve, so a stored sound with wild counts or indices never
// makes the editor read or write outside them.
//
// The control tick reads the same fields on the render thread while the editor writes them,
// with no lock. So every write here is a run of single 32-bit stores ordered such that each
// store turns one well-formed envelope into another: the count never covers a slot that has
// not been written, times stay in order, and loop and end keep pointing at the same point
// while points move under them. A block that runs between two stores sees either the envelope
// before the edit, the one after it, or one of these well-formed steps in between, never a
// torn list. (A point is two words, time and level, so a step may show a point that has one
// of them already and not yet the other; it still is an envelope of ordered points.)
#include <array>
#include <cstdint>
#include <functional>

#include "engine/sPart.h"

class EnvelopeRecord {
  public:
    static constexpr int kPoints = sPart::kEnvelopePoints;

    // The whole content of an envelope, as presets and the clipboard hold it.
    struct Content {
        int32_t fix = 0;
        int32_t segments = 0;
        int32_t sync = 0;
        int32_t loop = 0;
        int32_t end = 0;
        float loopSlope = 0.0f;
        std::array<float, kPoints> times{};
        std::array<float, kPoints> levels{};
        std::array<float, kPoints> slopes{};
    };

    // `page` is the envelope 0..3; anything else is taken as 0.
    EnvelopeRecord(sPart& part, int page);

    int page() const { return m_page; }
    // The envelope whose time grid this one uses: itself when it runs free (or is envelope 1),
    // else 0.
    int gridPage() const;

    // --- reads, held to the lists ---
    float time(int index) const;  // 0 outside 0..63
    int segments() const;         // 0..64
    int loop() const;             // the stored float truncated, held to 0..63
    int end() const;              // the same
    int sync() const;             // 0 or 1
    int fix() const;              // 0 or 1
    float level(int index) const;  // 0 outside 0..63
    float slope(int index) const;  // 0 outside 0..63
    float loopSlope() const;
    Content content() const;

    // --- single stores ---
    void setTime(int index, float value);  // ignored outside 0..63
    void setLevel(int index, float value);
    void setSlope(int index, float value);
    void setLoopSlope(float value);
    void setSegments(int count);  // held to 0..64
    void setLoop(int index);
    void setEnd(int index);
    void setSync(int on);
    void setFix(int on);

    // --- edits made of ordered stores ---
    // Moves every point from `index` on by `delta` (the later ones first when moving right,
    // the earlier ones first when moving left, so the times stay in order throughout).
    void shiftTimes(int index, float delta);
    // A point of time t and level v after point `after` (-1: a new first point), slope 0.
    // Nothing when the envelope already has 64 points or `after` is outside -1..count-1.
    // Returns whether a point was inserted.
    bool insert(float t, float v, int after);
    // Removes point `index`. Nothing with 2 points or fewer or an index outside the points.
    bool remove(int index);
    // Replaces the whole envelope (a preset or the clipboard).
    void replace(const Content& c);

    // Called after every single store (tests watch each state a block could see).
    void setStoreWatch(std::function<void()> watch) { m_watch = std::move(watch); }

  private:
    void stored() const {
        if (m_watch) m_watch();
    }
    // The level and slope lists that move with the time grid when points come and go: the
    // envelope's own when it runs free, else envelope 1's and every envelope's that follows it.
    int movingPages(std::array<int, 4>& pages) const;
    void copyPoint(int to, int from, const std::array<int, 4>& pages, int count);
    // Before slot `slot` is overwritten by the point below or above it: a loop or end index
    // on it moves to `next`, where the same point also sits now.
    void followPoint(int slot, int next);

    sPart& m_part;
    int m_page;
    std::function<void()> m_watch;
};
