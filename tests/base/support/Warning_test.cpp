// The warning helper: console lines, and collectors that keep them for the user.
#include "base/support/Warning.h"

#include "CaptureStdout.h"

#include <gtest/gtest.h>

#include <string>

TEST(Warning, PrintsOneLinePerMessageAndTheInnermostCollectorKeepsIt)
{
    CaptureStdout console;
    WarningCollector outer;
    warn("Sb::op", "%d faces", 3);
    {
        WarningCollector inner;
        warn(nullptr, "Error: %s", "no model\n");
        warn("", "%s", "plain");
        // A format without a line end gets one, even when its text brings its own.
        EXPECT_EQ(inner.messages(), "Error: no model\n\nplain\n");
    }
    warn("Sb::other", "%s", "");
    EXPECT_EQ(outer.messages(), "Sb::op: 3 faces\nSb::other: \n");
    // A long message is kept whole.
    const std::string longText(5000, 'x');
    {
        WarningCollector last;
        warn("W", "%s", longText.c_str());
        EXPECT_EQ(last.messages(), "W: " + longText + "\n");
    }
    // Every message is printed whether collected or not.
    EXPECT_EQ(console.stop(),
              "Sb::op: 3 faces\nError: no model\n\nplain\nSb::other: \nW: " + longText + "\n");
}

TEST(Warning, NothingIsPrintedOrCollectedWhileAMuteLives)
{
    CaptureStdout console;
    WarningCollector collector;
    warn("A", "before");
    {
        WarningMute outer;
        {
            WarningMute inner;
            warn("B", "inner");
        }
        warn("C", "outer"); // still muted by the outer one
    }
    warn("D", "after");
    EXPECT_EQ(collector.messages(), "A: before\nD: after\n");
    EXPECT_EQ(console.stop(), "A: before\nD: after\n");
}
