/*
 * Checks that a parameter tree reports set values to its observer only for addresses it holds, and
 * answers other addresses with 0 or "?".
 */
#include <gtest/gtest.h>

#include "platform/au/AUParameterTree.h"

TEST(AUParameterTree, UnknownAddressesAreIgnoredAndTextsGoToTheCallersBuffer) {
    AUParameterTree tree({{0, "a", "a", 0.0f, 1.0f, 1.0f}});
    // Lies outside the parameter's range, so an unwanted observer call would show.
    float stored = -1.0f;
    tree.setImplementorValueObserver([&](const AUParameter&, float v) { stored = v; });
    tree.setValue(7, 0.5f);
    EXPECT_EQ(stored, -1.0f);
    tree.setValue(0, 0.25f);
    EXPECT_EQ(stored, 0.25f);
    EXPECT_EQ(tree.value(7), 0.0f);
    char buf[8];
    tree.stringFromValue(7, nullptr, buf, sizeof buf);
    EXPECT_STREQ(buf, "?");
}
