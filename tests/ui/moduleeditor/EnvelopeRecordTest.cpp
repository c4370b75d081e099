// The envelope editor writes the part record while the control tick reads it. Every single
// store of an edit must leave an envelope the tick can run: its points in time order, and its
// loop and end on the point they meant before the edit or mean after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "moduleeditor/EnvelopePresets.h"
#include "moduleeditor/EnvelopeRecord.h"

namespace {

// Envelope 1 with six points, envelope 2 following its grid, envelope 3 on a grid of its own.
std::unique_ptr<sPart> sixPoints() {
    // Times are unevenly spaced, so a point that ends up at a wrong index also shows a wrong time.
    auto part = std::make_unique<sPart>();
    EnvelopeRecord r(*part, 0);
    const float times[] = {0, 0.5f, 1, 2, 3, 5};
    const float levels[] = {0, 1, 0.6f, 0.8f, 0.3f, 0};
    for (int k = 0; k < 6; ++k) {
        r.setTime(k, times[k]);
        r.setLevel(k, levels[k]);
        r.setSlope(k, -0.1f * float(k));
        // Envelope 2 gets the mirrored levels, 1 - level, so reading or moving the wrong
        // envelope's list shows up in the comparison.
        part->cENV2_LEVEL[k] = 1 - levels[k];
    }
    r.setSegments(6);
    // Loop on point 2 (time 1) and end on point 4 (time 3) leave points before, between and after
    // them for the edits to hit.
    r.setLoop(2);
    r.setEnd(4);
    part->cENV3_FREE = 1;
    return part;
}

struct Edit {
    const char* what;
    bool keepsLoopAndEnd;  // points move under loop and end (a replace sets them anew)
    std::function<void(EnvelopeRecord&)> apply;
};

}  // namespace

// Each edit runs twice from the same start. The first run, unwatched, gives the result to aim for;
// the second is checked after each single store, where the state must be runnable even though the
// edit is half done.
TEST(EnvelopeRecord, EveryStoreOfAnEditLeavesAWholeEnvelope) {
    const Edit edits[] = {
        {"insert after point 0", true, [](EnvelopeRecord& r) { r.insert(0.25f, 0.5f, 0); }},
        {"insert inside the loop", true, [](EnvelopeRecord& r) { r.insert(2.5f, 0.2f, 3); }},
        {"insert after the end", true, [](EnvelopeRecord& r) { r.insert(4, 0.2f, 4); }},
        {"insert a new first point", true, [](EnvelopeRecord& r) { r.insert(0, 0.1f, -1); }},
        {"append", true, [](EnvelopeRecord& r) { r.insert(6, 0.5f, 5); }},
        {"remove point 1", true, [](EnvelopeRecord& r) { r.remove(1); }},
        {"remove the loop point", true, [](EnvelopeRecord& r) { r.remove(2); }},
        {"remove the last point", true, [](EnvelopeRecord& r) { r.remove(5); }},
        {"slide later", true, [](EnvelopeRecord& r) { r.shiftTimes(2, 1.5f); }},
        {"slide earlier", true, [](EnvelopeRecord& r) { r.shiftTimes(2, -0.4f); }},
        {"replace by a longer envelope", false, [](EnvelopeRecord& r) { r.replace(envelopePreset(4)->content); }},
        {"replace by a shorter envelope", false, [](EnvelopeRecord& r) { r.replace(envelopePreset(0)->content); }},
        {"replace by a later envelope", false, [](EnvelopeRecord& r) { r.replace(envelopePreset(3)->content); }},
    };
    // Envelope 2 follows envelope 1's grid, so on page 1 an edit changes shared times together
    // with another envelope's levels.
    for (int page : {0, 1}) {
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(edit.what) + " on envelope " + std::to_string(page + 1));
            // What the edit makes, done once without watching.
            auto done = sixPoints();
            EnvelopeRecord after(*done, page);
            edit.apply(after);

            auto part = sixPoints();
            EnvelopeRecord r(*part, page);
            // Loop and end are compared by time, not by index. Inserting after point 0 moves the
            // loop from index 2 to 3, yet it must go on meaning the point at time 1 in between.
            const float loopBefore = r.time(r.loop()), endBefore = r.time(r.end());
            const float loopAfter = after.time(after.loop()), endAfter = after.time(after.end());
            // During an edit the count may take any value between old and new. Replacing six
            // points by preset 0, which has three, allows 3 to 6.
            const int lowest = std::min(r.segments(), after.segments());
            const int highest = std::max(r.segments(), after.segments());
            int stores = 0;
            // A failed ASSERT leaves only this lambda, so the edit still runs to its end and the
            // remaining stores are checked too.
            r.setStoreWatch([&] {
                ++stores;
                const int n = r.segments();
                ASSERT_GE(n, lowest);
                ASSERT_LE(n, highest);
                // Equal times pass, since two points at one time make a vertical step.
                for (int k = 1; k < n; ++k) ASSERT_LE(r.time(k - 1), r.time(k)) << "store " << stores << ", point " << k;
                if (edit.keepsLoopAndEnd) {
                    const float loop = r.time(r.loop()), end = r.time(r.end());
                    ASSERT_TRUE(loop == loopBefore || loop == loopAfter) << "store " << stores;
                    ASSERT_TRUE(end == endBefore || end == endAfter) << "store " << stores;
                }
            });
            edit.apply(r);
            // Without this a watch that was never called would let the whole case pass unchecked.
            EXPECT_GT(stores, 0);
            const EnvelopeRecord::Content got = r.content(), want = after.content();
            EXPECT_EQ(got.segments, want.segments);
            EXPECT_EQ(got.times, want.times);
            EXPECT_EQ(got.levels, want.levels);
            EXPECT_EQ(got.loop, want.loop);
            EXPECT_EQ(got.end, want.end);
        }
    }
}

// The count is held to 0..64 and the indices to 0..63, with fractions cut off (2.9 reads as 2) and
// a value that is no number read as 0. Indices are held to the list, not to the count: with no
// segments an end of 5 still reads as 5.
TEST(EnvelopeRecord, ReadsAreHeldToTheLists) {
    auto part = std::make_unique<sPart>();
    const struct {
        int32_t segments;
        float loop, end;
        int wantSegments, wantLoop, wantEnd;
    } cases[] = {
        {65, 70, -3, 64, 63, 0},
        {1000000, 1e9f, 2.9f, 64, 63, 2},
        {-1, std::numeric_limits<float>::quiet_NaN(), 5, 0, 0, 5},
    };
    for (const auto& c : cases) {
        // Written to the part directly, the way a stored sound would bring such values in, and
        // then read through the record.
        part->cENV_SEGMENTS = c.segments;
        part->cENV_LOOP = c.loop;
        part->cENV_END = c.end;
        const EnvelopeRecord r(*part, 0);
        EXPECT_EQ(r.segments(), c.wantSegments) << c.segments;
        EXPECT_EQ(r.loop(), c.wantLoop) << c.loop;
        EXPECT_EQ(r.end(), c.wantEnd) << c.end;
    }
    EnvelopeRecord r(*part, 0);
    // An index off either end of the list reads as 0 instead of touching neighbouring memory.
    EXPECT_EQ(r.time(-1), 0.0f);
    EXPECT_EQ(r.time(64), 0.0f);
    r.setTime(64, 1.0f);  // ignored
    r.setLevel(-1, 1.0f);
    EXPECT_EQ(EnvelopeRecord(*part, 7).page(), 0) << "an envelope number outside 0..3";
}
