// The stages joined on one thread: this file alone knows the reader and the writer.
#include "core/block_reader.h"
#include "core/extraction_pipeline.h"
#include "core/payload_writer.h"

namespace {

bool IsRunStopped(const ExtractionPipeline* pipeline) { return pipeline->status != StatusOk; }

bool SendReadProgress(ExtractionPipeline* pipeline, uint64_t done) {
    StatusEvent event{};
    event.kind = EventProgress;
    event.progress.done = done;
    event.progress.total = pipeline->dataLength;
    const Status answer = SendStatusEvent(pipeline, event);
    if (answer != StatusOk) pipeline->status = answer;
    return answer == StatusOk;
}

void WriteInflated(ExtractionPipeline* pipeline, const uint8_t* bytes, std::size_t count) {
    WritePayloadBytes(bytes, count, pipeline);
}

}  // namespace

const StageSeam InlineStageSeam = {ReadArchiveBytes, IsRunStopped, SendReadProgress, WriteInflated};
