#include "moduleeditor/EnvelopeRecord.h"

#include <algorithm>
#include <cmath>

#include "engine/FloatToInt.h"

namespace {

struct EnvelopeFields {
    float (sPart::*time)[sPart::kEnvelopePoints];
    float (sPart::*level)[sPart::kEnvelopePoints];
    float (sPart::*slope)[sPart::kEnvelopePoints];
    float sPart::*loopSlope;
    int32_t sPart::*segments;
    float sPart::*loop;
    float sPart::*end;
    int32_t sPart::*sync;
    int32_t sPart::*fix;
    int32_t sPart::*free;  // null for envelope 1, which always has its own grid
};

constexpr EnvelopeFields kFields[4] = {
    {&sPart::cENV_TIME, &sPart::cENV1_LEVEL, &sPart::cENV1_SLOPE, &sPart::cENV1_LSLOPE, &sPart::cENV_SEGMENTS,
     &sPart::cENV_LOOP, &sPart::cENV_END, &sPart::cENV_SYNC, &sPart::cENV_FIX, nullptr},
    {&sPart::cENV2_TIME, &sPart::cENV2_LEVEL, &sPart::cENV2_SLOPE, &sPart::cENV2_LSLOPE, &sPart::cENV2_SEGMENTS,
     &sPart::cENV2_LOOP, &sPart::cENV2_END, &sPart::cENV2_SYNC, &sPart::cENV2_FIX, &sPart::cENV2_FREE},
    {&sPart::cENV3_TIME, &sPart::cENV3_LEVEL, &sPart::cENV3_SLOPE, &sPart::cENV3_LSLOPE, &sPart::cENV3_SEGMENTS,
     &sPart::cENV3_LOOP, &sPart::cENV3_END, &sPart::cENV3_SYNC, &sPart::cENV3_FIX, &sPart::cENV3_FREE},
    {&sPart::cENV4_TIME, &sPart::cENV4_LEVEL, &sPart::cENV4_SLOPE, &sPart::cENV4_LSLOPE, &sPart::cENV4_SEGMENTS,
     &sPart::cENV4_LOOP, &sPart::cENV4_END, &sPart::cENV4_SYNC, &sPart::cENV4_FIX, &sPart::cENV4_FREE},
};

constexpr int kPoints = EnvelopeRecord::kPoints;

bool inList(int index) {
    return index >= 0 && index < kPoints;
}

// A free flag as the control tick reads it: any value but 0 gives the envelope its own grid.
bool runsFree(const sPart& part, int page) {
    return page > 0 && part.*kFields[page].free != 0;
}

}  // namespace

EnvelopeRecord::EnvelopeRecord(sPart& part, int page) : m_part(part), m_page(page >= 0 && page < 4 ? page : 0) {}

int EnvelopeRecord::gridPage() const {
    return runsFree(m_part, m_page) ? m_page : 0;
}

// --- reads ---

float EnvelopeRecord::time(int index) const {
    return inList(index) ? (m_part.*kFields[gridPage()].time)[index] : 0.0f;
}

int EnvelopeRecord::segments() const {
    return std::clamp(m_part.*kFields[gridPage()].segments, 0, kPoints);
}

int EnvelopeRecord::loop() const {
    return std::clamp(morv::truncToInt(m_part.*kFields[gridPage()].loop), 0, kPoints - 1);
}

int EnvelopeRecord::end() const {
    return std::clamp(morv::truncToInt(m_part.*kFields[gridPage()].end), 0, kPoints - 1);
}

int EnvelopeRecord::sync() const {
    return m_part.*kFields[gridPage()].sync != 0 ? 1 : 0;
}

int EnvelopeRecord::fix() const {
    return m_part.*kFields[gridPage()].fix != 0 ? 1 : 0;
}

float EnvelopeRecord::level(int index) const {
    return inList(index) ? (m_part.*kFields[m_page].level)[index] : 0.0f;
}

float EnvelopeRecord::slope(int index) const {
    return inList(index) ? (m_part.*kFields[m_page].slope)[index] : 0.0f;
}

float EnvelopeRecord::loopSlope() const {
    return m_part.*kFields[m_page].loopSlope;
}

EnvelopeRecord::Content EnvelopeRecord::content() const {
    Content c;
    c.fix = fix();
    c.segments = segments();
    c.sync = sync();
    c.loop = loop();
    c.end = end();
    c.loopSlope = loopSlope();
    for (int k = 0; k < kPoints; ++k) {
        c.times[size_t(k)] = time(k);
        c.levels[size_t(k)] = level(k);
        c.slopes[size_t(k)] = slope(k);
    }
    return c;
}

// --- single stores ---

void EnvelopeRecord::setTime(int index, float value) {
    if (inList(index)) (m_part.*kFields[gridPage()].time)[index] = value;
    stored();
}

void EnvelopeRecord::setLevel(int index, float value) {
    if (inList(index)) (m_part.*kFields[m_page].level)[index] = value;
    stored();
}

void EnvelopeRecord::setSlope(int index, float value) {
    if (inList(index)) (m_part.*kFields[m_page].slope)[index] = value;
    stored();
}

void EnvelopeRecord::setLoopSlope(float value) {
    m_part.*kFields[m_page].loopSlope = value;
    stored();
}

void EnvelopeRecord::setSegments(int count) {
    m_part.*kFields[gridPage()].segments = std::clamp(count, 0, kPoints);
    stored();
}

void EnvelopeRecord::setLoop(int index) {
    m_part.*kFields[gridPage()].loop = static_cast<float>(index);
    stored();
}

void EnvelopeRecord::setEnd(int index) {
    m_part.*kFields[gridPage()].end = static_cast<float>(index);
    stored();
}

void EnvelopeRecord::setSync(int on) {
    m_part.*kFields[gridPage()].sync = on != 0 ? 1 : 0;
    stored();
}

void EnvelopeRecord::setFix(int on) {
    m_part.*kFields[gridPage()].fix = on != 0 ? 1 : 0;
    stored();
}

// --- ordered edits ---

void EnvelopeRecord::shiftTimes(int index, float delta) {
    const int n = segments();
    if (index < 0 || index >= n || delta == 0.0f || !std::isfinite(delta)) return;
    if (delta > 0.0f) {
        for (int k = n - 1; k >= index; --k) setTime(k, time(k) + delta);
    } else {
        for (int k = index; k < n; ++k) setTime(k, time(k) + delta);
    }
}

int EnvelopeRecord::movingPages(std::array<int, 4>& pages) const {
    if (gridPage() != 0) {
        pages[0] = m_page;
        return 1;
    }
    int count = 0;
    for (int p = 0; p < 4; ++p)
        if (!runsFree(m_part, p)) pages[size_t(count++)] = p;
    return count;
}

void EnvelopeRecord::copyPoint(int to, int from, const std::array<int, 4>& pages, int count) {
    setTime(to, time(from));
    for (int i = 0; i < count; ++i) {
        const EnvelopeFields& f = kFields[pages[size_t(i)]];
        (m_part.*f.level)[to] = (m_part.*f.level)[from];
        stored();
        (m_part.*f.slope)[to] = (m_part.*f.slope)[from];
        stored();
    }
}

void EnvelopeRecord::followPoint(int slot, int next) {
    if (loop() == slot) setLoop(next);
    if (end() == slot) setEnd(next);
}

bool EnvelopeRecord::insert(float t, float v, int after) {
    const int n = segments();
    if (n >= kPoints || after < -1 || after >= n) return false;
    const int oldLoop = loop(), oldEnd = end();
    std::array<int, 4> pages{};
    const int count = movingPages(pages);
    const int at = after + 1;

    if (at < n) {
        // The slot past the end gets a copy of the last point before the count covers it;
        // then every point from the top down moves up one slot, so at any moment one point
        // stands twice (a segment of no length) and none is missing.
        copyPoint(n, n - 1, pages, count);
        setSegments(n + 1);
        for (int k = n - 1; k > at; --k) {
            followPoint(k, k + 1);
            copyPoint(k, k - 1, pages, count);
        }
        followPoint(at, at + 1);
        // The new point starts as the copy of the one it goes before, which lies after its
        // predecessor; its time moves to t, then it takes its level and a straight segment.
        setTime(at, t);
    } else {
        setTime(at, t);
        setSegments(n + 1);
    }
    setLevel(at, v);
    setSlope(at, 0.0f);

    // Loop and end as the editor has always moved them; the stores above kept them on their
    // points, so this changes nothing for an ordinary envelope.
    int newLoop = oldLoop, newEnd = oldEnd;
    if (after < oldLoop) {
        ++newLoop;
        ++newEnd;
    } else if (after < oldEnd) {
        ++newEnd;
    }
    if (n == 3) {
        newLoop = 1;
        newEnd = 2;
    }
    setEnd(newEnd);
    setLoop(newLoop);
    return true;
}

bool EnvelopeRecord::remove(int index) {
    const int n = segments();
    if (n <= 2 || index < 0 || index >= n) return false;
    const int oldLoop = loop(), oldEnd = end();
    std::array<int, 4> pages{};
    const int count = movingPages(pages);
    // From the removed slot up, each slot takes the point above it: at any moment one point
    // stands twice and the others are in order. The count drops last, over the doubled top.
    for (int k = index; k < n - 1; ++k) {
        if (k > index) followPoint(k, k - 1);
        copyPoint(k, k + 1, pages, count);
    }
    if (index < n - 1) followPoint(n - 1, n - 2);
    int newLoop = oldLoop, newEnd = oldEnd;
    if (index < oldLoop) {
        --newLoop;
        --newEnd;
    } else if (oldEnd >= index) {
        --newEnd;
    }
    setLoop(std::max(newLoop, 0));
    setEnd(std::max(newEnd, 0));
    setSegments(n - 1);
    return true;
}

void EnvelopeRecord::replace(const Content& c) {
    const int n = segments();
    const int m = std::clamp(c.segments, 0, kPoints);
    auto writePoint = [&](int k) {
        setTime(k, c.times[size_t(k)]);
        setLevel(k, c.levels[size_t(k)]);
        setSlope(k, c.slopes[size_t(k)]);
    };
    // A shorter envelope drops its tail first; a longer one writes its new tail before the
    // count covers it.
    if (m < n) setSegments(m);
    // The points both envelopes show, in an order that keeps the times sorted at every store:
    // first those that move earlier, from the left; then those that move later, from the
    // right; then whatever is left (values that do not compare, such as NaN).
    const int shared = std::min(n, m);
    std::array<bool, kPoints> done{};
    for (int k = 0; k < shared; ++k)
        if (c.times[size_t(k)] < time(k)) {
            writePoint(k);
            done[size_t(k)] = true;
        }
    for (int k = shared - 1; k >= 0; --k)
        if (!done[size_t(k)] && c.times[size_t(k)] > time(k)) {
            writePoint(k);
            done[size_t(k)] = true;
        }
    for (int k = 0; k < kPoints; ++k)
        if (!done[size_t(k)]) writePoint(k);
    setLoopSlope(c.loopSlope);
    setFix(c.fix);
    setSync(c.sync);
    setLoop(c.loop);
    setEnd(c.end);
    if (m > n) setSegments(m);
}
