// Inflate on a stage of its own: taken by a run wherever decryption runs ahead, and, wherever
// the run stops (the handler at any event, the disk at any call), the handler sees exactly the
// events the inline run sends, and the disk gets exactly its calls and bytes.
#include "core/inflate_stage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "core/payload_inflater.h"
#include "core/second_thread.h"
#include "tests/core/extraction_harness.h"
#include "tests/support/failing_disk.h"

namespace {

// Files of noise between files of text, and one large enough that the queue goes round more
// than once: progress events fall inside files, between them and inside headers.
Bytes StagePayload() {
    std::mt19937 random(15);
    std::vector<Bytes> records = {DirectoryRecord("d")};
    for (int i = 0; i < 48; ++i) {
        Bytes content(static_cast<std::size_t>(random() % 16000));
        for (uint8_t& byte : content) byte = static_cast<uint8_t>(i % 3 != 1 ? random() : i);
        records.push_back(FileRecord("d/f" + std::to_string(i), content));
    }
    Bytes large(3 * InflateStageBuffers * InflateStageBufferSize);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i / 97);
    records.push_back(FileRecord("large", large));
    records.push_back(FileRecord("d/last", ToBytes("the end")));
    Bytes payload;
    for (const Bytes& record : records) payload.insert(payload.end(), record.begin(), record.end());
    return payload;
}

struct StageRun {
    Status status = StatusOk;
    std::vector<RecordedEvent> events;
    DiskFaultCounts disk;
};

using Driver = Status (*)(ExtractionPipeline*);

bool SameEvents(const std::vector<RecordedEvent>& a, const std::vector<RecordedEvent>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.kind == y.kind && x.path == y.path && x.code == y.code && x.done == y.done &&
               x.total == y.total;
    });
}

class InflateStageTest : public ExtractionTest {
   protected:
    FixtureArchive archive;
    ArchiveTrailer trailer{};

    InflateStageTest() {
        archive.data = ZlibCompress(StagePayload(), 1);
        trailer = WriteFixtureArchive(archivePath, archive);
    }

    // One run of driver, the handler answering ErrorUserAbort at event number stopAtEvent
    // (1-based; 0: never) and the disk failing as planned.
    StageRun Drive(Driver driver, int stopAtEvent, const DiskFaultPlan& plan) {
        const FixtureKey key(archive);
        RecordingHandler recorder;
        recorder.answer = [&](const StatusEvent&) {
            return static_cast<int>(recorder.events.size()) == stopAtEvent ? ErrorUserAbort : 0;
        };
        PlanDiskFaults(plan);
        StageRun run;
        {
            ManualPipeline manual(archivePath, trailer, key.get(), &recorder, output);
            manual.pipeline.fileSystem = &FailingDisk;
            const Status ending = driver(&manual.pipeline);
            if (ending != StatusOk) FailPipeline(&manual.pipeline, ending, "archive");
            run.status = manual.pipeline.status;
        }
        run.disk = DiskFaultsSoFar();
        run.events = recorder.events;
        return run;
    }

    void ExpectSameRuns(int stopAtEvent, const DiskFaultPlan& plan, const std::string& what) {
        const StageRun inline_ = Drive(InflatePayload, stopAtEvent, plan);
        const unsigned long stagesBefore = InflateStagesStarted;
        const StageRun staged = Drive(InflateOnStage, stopAtEvent, plan);
        EXPECT_EQ(InflateStagesStarted, stagesBefore + 1) << what;
        EXPECT_EQ(staged.status, inline_.status) << what;
        EXPECT_TRUE(SameEvents(staged.events, inline_.events))
            << what << ": " << staged.events.size() << " events, inline " << inline_.events.size();
        EXPECT_EQ(staged.disk.calls, inline_.disk.calls) << what;
        EXPECT_EQ(staged.disk.bytesWritten, inline_.disk.bytesWritten) << what;
        EXPECT_EQ(staged.disk.injected, inline_.disk.injected) << what;
    }
};

TEST_F(InflateStageTest, RunsTakeTheStageWhereDecryptionRunsAhead) {
    const unsigned long stagesBefore = InflateStagesStarted;
    ASSERT_EQ(ExtractArchive(archive), StatusOk);
    const unsigned long expected = UsableProcessorCount() > 1 ? 1 : 0;
    EXPECT_EQ(InflateStagesStarted - stagesBefore, expected)
        << UsableProcessorCount() << " processors";
}

TEST_F(InflateStageTest, StopsWhereTheInlineRunStops) {
    const StageRun whole = Drive(InflatePayload, 0, DiskFaultPlan{});
    ASSERT_EQ(whole.status, StatusOk);
    int progressEvents = 0;
    for (const RecordedEvent& event : whole.events) progressEvents += event.kind == EventProgress;
    ASSERT_GT(progressEvents, 40);                         // events inside the queue's rounds
    ASSERT_GT(whole.events.size() - progressEvents, 40u);  // items and collisions
    ExpectSameRuns(0, DiskFaultPlan{}, "the whole run");

    // The handler stops the run at each event in turn: every progress event, which the reader
    // sends, and every item and collision, which the writer sends.
    for (std::size_t k = 1; k <= whole.events.size(); ++k) {
        ExpectSameRuns(static_cast<int>(k), DiskFaultPlan{}, "stop at event " + std::to_string(k));
    }
    // The disk fails each call of the run in turn: the writer stops it.
    const long injectedBefore = DiskFaultsInjectedEver();
    for (long call = 0; call < whole.disk.calls; ++call) {
        DiskFaultPlan plan;
        plan.failCall = call;
        ExpectSameRuns(0, plan, "disk call " + std::to_string(call) + " fails");
    }
    EXPECT_EQ(DiskFaultsInjectedEver() - injectedBefore, 2 * whole.disk.calls);
}

}  // namespace
