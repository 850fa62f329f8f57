#include "tools/qra/progress_meter.h"

#include <gtest/gtest.h>

namespace {

TEST(QraProgress, ByteCountsInBinaryUnits) {
    const struct {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KiB"},
        {1536, "1.5 KiB"},
        {20000000, "19.1 MiB"},
        {uint64_t{3} << 30, "3.0 GiB"},
        {~uint64_t{0}, "16.0 EiB"},
    };
    for (const auto& c : cases) EXPECT_EQ(ByteCount(c.bytes), c.text) << c.bytes;
}

TEST(QraProgress, TheLineShowsDoneOfTotalRateAndTimeLeft) {
    EXPECT_EQ(ProgressLine(10 << 20, 40 << 20, 2.0),
              " 25%  10.0 MiB of 40.0 MiB  5.0 MiB/s  0:06 left");
    EXPECT_EQ(ProgressLine(1, 7201, 1.0), "  0%  1 B of 7.0 KiB  1 B/s  2:00:00 left");
    // Nothing done yet: no rate to tell the time left from.
    EXPECT_EQ(ProgressLine(0, 40 << 20, 0.0), "  0%  0 B of 40.0 MiB");
}

TEST(QraProgress, RedrawnAtMostTenTimesASecond) {
    ProgressMeter meter;
    meter.startSeconds = 100;
    EXPECT_FALSE(ProgressRedraw(&meter, 0, 1000, 100.0).empty());
    EXPECT_TRUE(ProgressRedraw(&meter, 100, 1000, 100.05).empty());
    EXPECT_TRUE(ProgressRedraw(&meter, 200, 1000, 100.099).empty());
    const std::string next = ProgressRedraw(&meter, 300, 1000, 100.11);
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next[0], '\r');
    EXPECT_NE(next.find(" 30%"), std::string::npos) << next;
}

TEST(QraProgress, TheEndIsNeverDrawn) {
    // The last progress of every run, failed ones included, reports done == total.
    ProgressMeter meter;
    EXPECT_TRUE(ProgressRedraw(&meter, 1000, 1000, 5.0).empty());
    EXPECT_TRUE(ProgressRedraw(&meter, 0, 0, 5.0).empty());
    EXPECT_TRUE(ProgressErase(&meter).empty());
}

TEST(QraProgress, AShorterLineCoversALongerOneAndEraseBlanksIt) {
    ProgressMeter meter;
    const std::string longer = ProgressRedraw(&meter, 1, 2, 1.0);
    const std::string shorter = ProgressRedraw(&meter, 0, uint64_t{5} << 30, 2.0);
    EXPECT_EQ(shorter.size(), longer.size()) << "padded over the longer line";
    const std::size_t shown = ProgressLine(0, uint64_t{5} << 30, 1.0).size();
    EXPECT_EQ(ProgressErase(&meter), "\r" + std::string(shown, ' ') + "\r");
    EXPECT_TRUE(ProgressErase(&meter).empty()) << "erased once";
}

TEST(QraProgress, TheSummaryNamesFilesFoldersBytesAndSeconds) {
    EXPECT_EQ(RunSummary(12, 5, 99614720, 1.44),
              "qra: 12 files, 5 folders, 95.0 MiB (99614720 bytes) in 1.4 s\n");
    EXPECT_EQ(RunSummary(1, 1, 1, 0.0), "qra: 1 file, 1 folder, 1 B (1 byte) in 0.0 s\n");
}

}  // namespace
