// Stages chain on the seam: each one, put over a stage of the test's own, passes on to it exactly
// what it does not handle itself, always with that stage's state, and once its thread has ended
// that stage is the one installed again; the run comes out as it does inline.
#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <string>

#include "core/block_read_ahead.h"
#include "core/inflate_stage.h"
#include "core/payload_inflater.h"
#include "tests/core/extraction_harness.h"

namespace {

// The stage beneath: counts what reaches it, by function, then does what the run itself does.
// Its functions are called from the stages' threads too, hence the atomics.
struct Below {
    std::atomic<long> pulls{0};
    std::atomic<long> stopQuestions{0};
    std::atomic<long> progressReports{0};
    std::atomic<long> handOns{0};
    std::atomic<long> blocks{0};
    std::atomic<long> strangeStates{0};  // calls that came with another stage's state
};

Below* TheBelow = nullptr;

// The counter of a call, or of a call with the wrong state.
std::atomic<long>& Count(void* state, std::atomic<long> Below::*counter) {
    return state == TheBelow ? TheBelow->*counter : TheBelow->strangeStates;
}

constexpr StageLink Inline = {&InlineStageSeam, nullptr};

std::size_t Pull(ExtractionPipeline* pipeline, uint8_t* destination, std::size_t capacity,
                 bool* endOfData, void* state) {
    ++Count(state, &Below::pulls);
    return PullThrough(Inline, pipeline, destination, capacity, endOfData);
}

bool IsStopped(const ExtractionPipeline* pipeline, void* state) {
    ++Count(state, &Below::stopQuestions);
    return IsStoppedThrough(Inline, pipeline);
}

bool ReportProgress(ExtractionPipeline* pipeline, uint64_t done, void* state) {
    ++Count(state, &Below::progressReports);
    return ReportProgressThrough(Inline, pipeline, done);
}

void HandOn(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count, void* state) {
    ++Count(state, &Below::handOns);
    HandOnThrough(Inline, pipeline, bytes, count);
}

void NextBlock(ExtractionPipeline* pipeline, void* state) {
    ++Count(state, &Below::blocks);
    NextBlockThrough(Inline, pipeline);
}

const StageSeam BelowSeam = {
    .pull = Pull,
    .isStopped = IsStopped,
    .reportProgress = ReportProgress,
    .handOn = HandOn,
    .nextBlock = NextBlock,
};

// Which stages are put over the test's, and which of its functions they leave to it.
struct Case {
    const char* stages;
    bool readAhead;
    bool inflateStage;
    bool stopQuestionsReach;  // the inflate stage answers these from its own stop
    bool blocksReach;         // the read-ahead loads them from its queue
};

class StageChainTest : public ExtractionTest {
   protected:
    FixtureArchive archive;
    ArchiveTrailer trailer{};

    StageChainTest() {
        // Noise, so that the data runs to many blocks and progress events.
        std::mt19937 random(25);
        Bytes payload;
        for (int i = 0; i < 12; ++i) {
            Bytes content(static_cast<std::size_t>(3000 * i));
            for (uint8_t& byte : content) byte = static_cast<uint8_t>(random());
            const Bytes record = FileRecord("f" + std::to_string(i), content);
            payload.insert(payload.end(), record.begin(), record.end());
        }
        archive.data = ZlibCompress(payload, 1);
        trailer = WriteFixtureArchive(archivePath, archive);
    }

    // Inflates the archive with the stages of c over the test's and returns how it went.
    Status RunThrough(const Case& c, RecordingHandler* recorder, Below* below) {
        const FixtureKey key(archive);
        ManualPipeline manual(archivePath, trailer, key.get(), recorder, output);
        ExtractionPipeline* pipeline = &manual.pipeline;
        pipeline->stages = {&BelowSeam, below};
        BlockReadAhead* readAhead = nullptr;
        if (c.readAhead) {
            readAhead = StartBlockReadAhead(pipeline);
            EXPECT_NE(readAhead, nullptr);
        }
        const Status ending = c.inflateStage ? InflateOnStage(pipeline) : InflatePayload(pipeline);
        StopBlockReadAhead(pipeline, readAhead);
        EXPECT_EQ(pipeline->stages.seam, &BelowSeam);
        EXPECT_EQ(pipeline->stages.state, below);
        EXPECT_EQ(pipeline->status, StatusOk);
        return ending;
    }
};

TEST_F(StageChainTest, EachStagePassesOnWhatItLeavesWithTheStateOfTheStageBelow) {
    const Case cases[] = {
        {"none", false, false, true, true},
        {"the read-ahead", true, false, true, false},
        {"the inflate stage", false, true, false, true},
        {"the inflate stage over the read-ahead", true, true, false, false},
    };
    RecordingHandler inlineRecorder;
    Below inlineBelow;
    TheBelow = &inlineBelow;
    ASSERT_EQ(RunThrough(cases[0], &inlineRecorder, &inlineBelow), StatusOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stages);
        RecordingHandler recorder;
        Below below;
        TheBelow = &below;
        EXPECT_EQ(RunThrough(c, &recorder, &below), StatusOk);
        EXPECT_EQ(below.strangeStates, 0);
        // The input, the progress and the output always end up beneath: every stage passes
        // them on, one at a time or replayed, so the events are the inline run's.
        EXPECT_EQ(below.pulls, inlineBelow.pulls);
        EXPECT_EQ(below.progressReports, inlineBelow.progressReports);
        EXPECT_EQ(below.handOns, inlineBelow.handOns);
        EXPECT_EQ(recorder.events.size(), inlineRecorder.events.size());
        EXPECT_EQ(below.stopQuestions, c.stopQuestionsReach ? inlineBelow.stopQuestions.load() : 0);
        EXPECT_EQ(below.blocks, c.blocksReach ? inlineBelow.blocks.load() : 0);
    }
    TheBelow = nullptr;
    EXPECT_GT(inlineBelow.progressReports, 2);
    EXPECT_GT(inlineBelow.handOns, 12);
}

}  // namespace
