#include "core/inflate_stage.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "core/bounded_queue.h"
#include "core/second_thread.h"

unsigned long InflateStagesStarted = 0;

namespace {

// A buffer's entries, back to back: a 4-byte count and that many inflated bytes, or a zero
// count and the 8-byte done of a progress event.
constexpr std::size_t CountBytes = 4;
constexpr std::size_t MarkBytes = CountBytes + 8;

static_assert(HandOnLimit + CountBytes <= InflateStageBufferSize, "a run fits a buffer");

struct StageBuffer {
    std::size_t used;
    bool last;  // the stage's last entries: InflatePayload has returned
    uint8_t bytes[InflateStageBufferSize];
};

}  // namespace

struct InflateStage {
    ExtractionPipeline* pipeline;
    PipelineStep inflate;   // run on the stage's thread
    StageLink kept;         // the link the stage stands in front of, replayed into
    BoundedQueue* buffers;  // InflateStageBuffers StageBuffers
    SecondThread* thread;

    // The stage's side; ending is read once the thread has been joined.
    StageBuffer* filling;  // null: none taken yet
    Status ending;
};

namespace {

// Room for `need` more bytes in the buffer being filled, handing it over and taking the next
// when it has too little. False once the run thread has stopped the stage.
bool MakeRoom(InflateStage* stage, std::size_t need) {
    if (IsBoundedQueueStopped(stage->buffers)) return false;
    if (stage->filling != nullptr && InflateStageBufferSize - stage->filling->used >= need) {
        return true;
    }
    if (stage->filling != nullptr) PostFilledSlot(stage->buffers);
    stage->filling = nullptr;
    uint8_t* slot = TakeFreeSlot(stage->buffers);
    if (slot == nullptr) return false;
    stage->filling = new (slot) StageBuffer;
    stage->filling->used = 0;
    stage->filling->last = false;
    return true;
}

void PutCount(InflateStage* stage, uint32_t count) {
    std::memcpy(stage->filling->bytes + stage->filling->used, &count, CountBytes);
    stage->filling->used += CountBytes;
}

bool QueueProgressMark(InflateStage* stage, uint64_t done) {
    if (!MakeRoom(stage, MarkBytes)) return false;
    PutCount(stage, 0);
    std::memcpy(stage->filling->bytes + stage->filling->used, &done, sizeof done);
    stage->filling->used += sizeof done;
    return true;
}

// Each run in one entry, as the inflater hands it on: the writer then gets the same calls
// (a run of content goes to the file in one write) as inline.
void QueueOutput(InflateStage* stage, const uint8_t* bytes, std::size_t count) {
    if (count == 0 || !MakeRoom(stage, CountBytes + count)) return;
    PutCount(stage, static_cast<uint32_t>(count));
    std::memcpy(stage->filling->bytes + stage->filling->used, bytes, count);
    stage->filling->used += count;
}

// The stage's thread: the inline run's inflating, into the queue.
void RunStage(void* record) {
    InflateStage* stage = static_cast<InflateStage*>(record);
    stage->ending = stage->inflate(stage->pipeline);
    if (MakeRoom(stage, 0)) {
        stage->filling->last = true;
        PostFilledSlot(stage->buffers);
    }
}

// One buffer's entries, in order, until the run's status is set. False when it was.
bool ReplayBuffer(const InflateStage* stage, const StageBuffer* buffer) {
    ExtractionPipeline* pipeline = stage->pipeline;
    for (std::size_t at = 0; at < buffer->used && pipeline->status == StatusOk;) {
        uint32_t count;
        std::memcpy(&count, buffer->bytes + at, CountBytes);
        at += CountBytes;
        if (count == 0) {
            uint64_t done;
            std::memcpy(&done, buffer->bytes + at, sizeof done);
            at += sizeof done;
            ReportProgressThrough(stage->kept, pipeline, done);
        } else {
            HandOnThrough(stage->kept, pipeline, buffer->bytes + at, count);
            at += count;
        }
    }
    return pipeline->status == StatusOk;
}

// Replays the queue to its last entry, or until the run's status is set.
void ReplayQueue(InflateStage* stage) {
    for (;;) {
        const StageBuffer* buffer =
            std::launder(reinterpret_cast<const StageBuffer*>(TakeFilledSlot(stage->buffers)));
        const bool goOn = ReplayBuffer(stage, buffer) && !buffer->last;
        // Inflated archive data: wiped before the stage may fill the buffer again.
        GiveBackSlot(stage->buffers, offsetof(StageBuffer, bytes) + buffer->used);
        if (!goOn) return;
    }
}

void FreeStage(InflateStage* stage) {
    FreeBoundedQueue(stage->buffers);  // inflated archive data, wiped
    delete stage;
}

// The seam while the stage runs: on its thread, the reader and the inflater queue what the
// kept link would have been given; the input and its blocks still come through the kept link.
InflateStage* StageOf(void* state) { return static_cast<InflateStage*>(state); }

bool IsStageStopped(const ExtractionPipeline*, void* state) {
    return IsBoundedQueueStopped(StageOf(state)->buffers);
}

bool QueueReadProgress(ExtractionPipeline*, uint64_t done, void* state) {
    return QueueProgressMark(StageOf(state), done);
}

void QueueInflated(ExtractionPipeline*, const uint8_t* bytes, std::size_t count, void* state) {
    QueueOutput(StageOf(state), bytes, count);
}

std::size_t PassPullOn(ExtractionPipeline* pipeline, uint8_t* destination, std::size_t capacity,
                       bool* endOfData, void* state) {
    return PullThrough(StageOf(state)->kept, pipeline, destination, capacity, endOfData);
}

void PassNextBlockOn(ExtractionPipeline* pipeline, void* state) {
    NextBlockThrough(StageOf(state)->kept, pipeline);
}

const StageSeam StagedSeam = {
    .pull = PassPullOn,
    .isStopped = IsStageStopped,
    .reportProgress = QueueReadProgress,
    .handOn = QueueInflated,
    .nextBlock = PassNextBlockOn,
};

}  // namespace

InflateStage* StartInflateStage(ExtractionPipeline* pipeline, PipelineStep inflate) {
    InflateStage* stage = new (std::nothrow) InflateStage{};
    if (stage == nullptr) return nullptr;
    stage->pipeline = pipeline;
    stage->inflate = inflate;
    stage->buffers = CreateBoundedQueue(InflateStageBuffers, sizeof(StageBuffer));
    if (stage->buffers != nullptr) {
        // Before the thread starts, which reads it.
        stage->kept = pipeline->stages;
        pipeline->stages = {&StagedSeam, stage};
        stage->thread = StartSecondThread(RunStage, stage);
        if (stage->thread == nullptr) pipeline->stages = stage->kept;
    }
    if (stage->thread == nullptr) {
        FreeStage(stage);
        return nullptr;
    }
    ++InflateStagesStarted;
    return stage;
}

Status FinishInflateStage(InflateStage* stage) {
    ReplayQueue(stage);
    // Ended already when the queue did; otherwise at the stage's next entry or wait.
    StopBoundedQueue(stage->buffers);
    JoinSecondThread(stage->thread);
    stage->pipeline->stages = stage->kept;
    const Status ending = stage->ending;
    FreeStage(stage);
    return ending;
}
